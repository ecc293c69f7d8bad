#include "Memory.h"

#include <cstdlib> // defines __GLIBC__ on the GNU C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace novarel::platform {

void ReleaseFreedMemory() {
#if defined(__GLIBC__)
    // Every arena, the ODBC worker thread's too (the driver's copy of a result is made there).
    malloc_trim(0);
#endif
}

void ReturnLargeBlocksAtOnce() {
#if defined(__GLIBC__)
    // The allocator's own defaults, fixed: setting them turns its raising of them off.
    constexpr int kThreshold = 128 * 1024;
    mallopt(M_MMAP_THRESHOLD, kThreshold);
    mallopt(M_TRIM_THRESHOLD, kThreshold);
#endif
}

} // namespace novarel::platform
