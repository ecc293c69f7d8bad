// The process's memory after a large piece of work.
#pragma once

namespace novarel::platform {

// Gives memory that was freed back to the system (the allocator keeps freed memory for later by
// default, so a build that read a large result leaves the process that much larger for as long as it
// runs). Costs a walk over the heap: for after a large piece of work, not for every call.
void ReleaseFreedMemory();

// Keeps the allocator from holding on to what large blocks once used: without it, the first large
// block freed (a result of thousands of rows) raises the sizes above which blocks come from the
// system and go back to it at once, and from then on such memory stays with the process (a thread's
// own heap, the ODBC worker's, is never trimmed at all). Called once, before the first large read.
void ReturnLargeBlocksAtOnce();

} // namespace novarel::platform
