// The program's own command line: what it answers before a display is needed, and what it
// refuses once Qt has taken its options.
#include "app/CommandLine.h"

#include <NovarelVersion.h>
#include <gtest/gtest.h>

namespace {

using novarel::AnswerAfterQt;
using novarel::AnswerBeforeQt;

// Each row goes through AnswerBeforeQt alone, so no row depends on an earlier one. Position does
// not matter until "--", after which "--help" is an ordinary argument and stays unanswered.
TEST(CommandLine, HelpAndVersionAreAnsweredWhereverTheyStandButNotAfterTheEndOfOptions) {
    const std::string version = std::string("novarel ") + NOVAREL_VERSION + "\n";
    struct Case {
        std::vector<std::string> args;
        bool handled;
        std::string outStart;
    };
    const std::vector<Case> cases = {
        {{"--version"}, true, version},
        {{"-v"}, true, version},
        {{"-platform", "offscreen", "--help"}, true, "novarel - "},
        {{"-h"}, true, "novarel - "},
        {{"--help", "--version"}, true, "novarel - "}, // the first one asked wins
        {{"--", "--help"}, false, ""},
        {{"-platform", "offscreen"}, false, ""}, // Qt's own: left for Qt
        {{}, false, ""},
    };
    for (const Case& c : cases) {
        const auto answer = AnswerBeforeQt(c.args);
        // back() on an empty vector is undefined, so the row without arguments gets a label of its
        // own.
        const std::string label = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(answer.handled, c.handled) << label;
        EXPECT_EQ(answer.exitStatus, 0) << label;
        // Compares a prefix as long as outStart: "novarel - " checks ten characters of the help,
        // and an empty outStart compares nothing.
        EXPECT_EQ(answer.out.substr(0, c.outStart.size()), c.outStart) << label;
        EXPECT_TRUE(answer.err.empty()) << label;
    }
    const auto help = AnswerBeforeQt({"--help"});
    for (const char* word : {"Usage:", "EmbeddedFolder", "OdbcDriver", "novarel-db(1)"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
}

// With no arguments left over there is nothing to refuse. Otherwise the status is 2, standard
// output stays empty, and the error text must quote the unknown option and point to the help.
TEST(CommandLine, AnArgumentQtDidNotTakeEndsTheProgramWithStatusTwo) {
    EXPECT_FALSE(AnswerAfterQt({}).handled);
    const auto answer = AnswerAfterQt({"--servr", "x"});
    EXPECT_TRUE(answer.handled);
    EXPECT_EQ(answer.exitStatus, 2);
    EXPECT_TRUE(answer.out.empty());
    EXPECT_NE(answer.err.find("\"--servr\""), std::string::npos) << answer.err;
    EXPECT_NE(answer.err.find("novarel --help"), std::string::npos) << answer.err;
}

} // namespace
