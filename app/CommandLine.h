// What the program answers on its command line before it needs a window: --help and --version,
// and an argument it does not know. Qt takes its own options (-platform, -style, ...) first.
#pragma once

#include <string>
#include <vector>

namespace novarel {

struct CommandLineAnswer {
    bool handled = false; // true: print the texts and end with exitStatus, no window
    int exitStatus = 0;
    std::string out;
    std::string err;
};

// Before Qt has seen the arguments (no display may be there): --help (-h) and --version (-v)
// wherever they stand. Anything else is left for after.
CommandLineAnswer AnswerBeforeQt(const std::vector<std::string>& args);

// After Qt has taken its own options: whatever remains is not the program's.
CommandLineAnswer AnswerAfterQt(const std::vector<std::string>& remaining);

} // namespace novarel
