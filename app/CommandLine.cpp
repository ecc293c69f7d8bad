/*
 * Answers the command line in two passes, each returning the texts and exit status for the caller
 * to print. The first pass looks for help and version requests among the raw arguments, before a
 * QApplication exists. The second gets what Qt left over and turns it into an error.
 */
#include "CommandLine.h"

#include <NovarelVersion.h>

namespace novarel {

namespace {

const char* const kHelp = R"(novarel - projects, grants and compliance approvals of a research office

Usage:
  novarel [QT-OPTION...]
  novarel --help | -h
  novarel --version | -v

Opens the sign-in. Leave Server empty for the embedded database: the file Dove.sqlite
in the folder of the setting EmbeddedFolder (by default
~/.local/share/Local AppWizard-Generated Applications/Novarel), which novarel-db
create makes. Any other server is reached through ODBC, with the driver named by the
setting OdbcDriver ("PostgreSQL Unicode" for PostgreSQL); HOST:PORT gives the port.

Settings: ~/.config/Local AppWizard-Generated Applications/Novarel.conf
Qt's own options work as in any Qt program, e.g. -platform offscreen or -style Fusion.
See novarel(1) and novarel-db(1).
)";

bool Is(const std::string& arg, const char* longName, const char* shortName) {
    return arg == longName || arg == shortName;
}

} // namespace

CommandLineAnswer AnswerBeforeQt(const std::vector<std::string>& args) {
    CommandLineAnswer answer;
    // The first match decides: "-v -h" prints the version. Unknown arguments are passed over,
    // since they may be Qt's own.
    for (const std::string& arg : args) {
        // Whatever follows "--" is not searched for options.
        if (arg == "--")
            break;
        if (Is(arg, "--help", "-h")) {
            answer.handled = true;
            answer.out = kHelp;
            return answer;
        }
        if (Is(arg, "--version", "-v")) {
            answer.handled = true;
            answer.out = std::string("novarel ") + NOVAREL_VERSION + "\n";
            return answer;
        }
    }
    return answer;
}

CommandLineAnswer AnswerAfterQt(const std::vector<std::string>& remaining) {
    CommandLineAnswer answer;
    if (remaining.empty())
        return answer;
    // Only the first leftover is named: "foo bar" reports "foo" on standard error, with exit
    // status 2.
    answer.handled = true;
    answer.exitStatus = 2;
    answer.err = "novarel: unknown argument \"" + remaining.front() + "\"\nTry novarel --help.\n";
    return answer;
}

} // namespace novarel
