// The texts of session errors and the raising helper.
#include <gtest/gtest.h>
#include <vellumox/MyADO.h>

using vellumox::ComError;

namespace {

// Checks how ComError turns a code into text, which codes make TESTHR raise, and when the two
// report methods reach the installed reporter. Probe opens those methods to the tests, and the
// last test sets m_bConnected by hand, so nothing here needs a database.
TEST(ComErrorText, FollowsTheSystemRules) {
    struct Case {
        std::uint32_t code;
        const char* text;
    };
    // The IDispatch number is the code minus 0x80040200: 0x80040E14 gives 0xC14, which is 3092,
    // and 0x8004FFFF gives 65023.
    const Case cases[] = {
        {0x80020005u, "Type mismatch."},           {0x80004005u, "Unspecified error"},
        {0x80004003u, "Invalid pointer"},          {0x80040E14u, "IDispatch error #3092"},
        {0x80040201u, "IDispatch error #1"},       {0x8004FFFFu, "IDispatch error #65023"},
        {0x80040200u, "Unknown error 0x80040200"}, // difference 0: not an IDispatch error
        {0x800A0BCDu, "Unknown error 0x800A0BCD"}, {0x00000001u, "Unknown error 0x1"},
    };
    for (const Case& c : cases) {
        const ComError error(static_cast<std::int32_t>(c.code), "src", "desc");
        EXPECT_EQ(error.ErrorMessage(), c.text) << std::hex << c.code;
        EXPECT_EQ(error.Source(), "src");
        EXPECT_EQ(error.Description(), "desc");
    }
}

// The using declarations make these members public here, so the tests can call them directly.
struct Probe : MyADO {
    using MyADO::PrintComError;
    using MyADO::PrintProviderError;
    using MyADO::TESTHR;
};

TEST(Testhr, RaisesOnlyForNegativeCodes) {
    Probe session;
    EXPECT_NO_THROW(session.TESTHR(0));
    // The sign alone decides; a positive code passes like zero.
    EXPECT_NO_THROW(session.TESTHR(1));
    try {
        session.TESTHR(vellumox::kStatementFailed);
        FAIL() << "a negative code must raise";
    } catch (const ComError& error) {
        EXPECT_EQ(error.Error(), vellumox::kStatementFailed);
        EXPECT_EQ(error.Source(), "");
        EXPECT_EQ(error.Description(), "");
    }
}

TEST(Reports, ShowNothingWhileNotConnectedAndTheExactTextOnce) {
    Probe session;
    std::vector<std::string> texts;
    vellumox::Options options;
    options.reporter = [&texts](const std::string& text) { texts.push_back(text); };
    vellumox::SetOptions(session, options);
    const ComError error(vellumox::kStatementFailed, "Source.", "Description.");
    session.PrintComError(error);
    session.PrintProviderError();
    EXPECT_TRUE(texts.empty());

    session.m_bConnected = 1; // as after a sign-in; no connection object, so no provider errors
    session.PrintProviderError();
    session.PrintComError(error);
    ASSERT_EQ(texts.size(), 1u);
    // Code, message, source and description follow each other without separators, the code in
    // lower-case hex without 0x.
    EXPECT_EQ(texts[0], "Error\n80040e14IDispatch error #3092Source.Description.");
}

} // namespace
