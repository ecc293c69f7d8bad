// The texts of the report: percents in kind, amounts, the PI text, the category words, and
// database text made safe for rich text.
#include "report/ReportText.h"

#include "guimain/QtPrinters.h"

#include <gtest/gtest.h>

using namespace novarel;
using namespace novarel::report;

// What is left after the trailing letters and blanks is added up: "5+3IK" becomes "5+3" and then
// "8". In "+5 IK" the empty part before the plus adds nothing.
TEST(ReportText, ReduceInKind) {
    const std::pair<const char*, const char*> cases[] = {
        {"10", "10"},     {"5 IK", "5"},  {"5IK", "5"}, {"5+3IK", "8"},
        {"5+5 IK", "10"}, {"IK", "IK"},   {"", ""},     {"10 IKK", "10"}, // every trailing I and K goes
        {"+5 IK", "5"},   {"5ik", "5ik"}, // only the capital letters say in kind
        {"IK 5", "IK 5"},                 // "IK" at the start does not count
    };
    for (const auto& [text, reduced] : cases)
        EXPECT_EQ(ReduceInKind(QString::fromLatin1(text)), QString::fromLatin1(reduced)) << text;
}

// Cents are cut off, not rounded: 1234.99 gives $1,234. A negative amount keeps its sign unless
// nothing is left of it, as with -0.5; exactly -999 means that there is no amount. 4294967296 is 2
// to the 32nd, one more than an unsigned 32-bit number holds.
TEST(ReportText, AmountsInWholeDollarsWithAtMostTwoSeparators) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "$0"},
        {999.0f, "$999"},
        {1000.0f, "$1,000"},
        {1234.99f, "$1,234"},
        {123456.0f, "$123,456"},
        {1234567.0f, "$1,234,567"},
        {4294967296.0f, "$4294,967,296"}, // ten digits: the first four stay together
        {-999.0f, "$0"},                  // no amount
        {-1234.5f, "-$1,234"},
        {-123.0f, "-$123"},
        {-0.5f, "$0"},
    };
    for (const auto& [amount, text] : cases)
        EXPECT_EQ(AmountText(amount), QString::fromLatin1(text)) << amount;
}

// The sum is made first and " IK" is put back after it: "5+5 IK" gives "10 IK" with the note. A
// bare "IK" has no number and gets no note.
TEST(ReportText, PercentAndSalaryNote) {
    const struct {
        const char* percent;
        const char* shown;
        const char* note;
    } cases[] = {
        {"25", "25", ""},
        {"5IK", "5 IK", "(no salary support)"},
        {"5+5 IK", "10 IK", "(no salary support)"},
        {"IK", "IK", ""},
    };
    for (const auto& c : cases) {
        const PercentText t = PercentAndNote(QString::fromLatin1(c.percent));
        EXPECT_EQ(t.percent, QString::fromLatin1(c.shown)) << c.percent;
        EXPECT_EQ(t.note, QString::fromLatin1(c.note)) << c.percent;
    }
}

// The PI is cut at the comma, and a name without one is kept whole.
TEST(ReportText, PiTextAndCategoryWords) {
    EXPECT_EQ(PiText("Smith, John"), "Smith");
    EXPECT_EQ(PiText("Smith John"), "Smith John");
    EXPECT_EQ(PiText(""), "");
    EXPECT_EQ(CategoryWord(0), "ONGOING");
    EXPECT_EQ(CategoryWord(4), "ONGOING");
    EXPECT_EQ(CategoryWord(3), "PENDING");
    EXPECT_EQ(CategoryWord(1), "COMPLETED");
    EXPECT_EQ(CategoryWord(-1), "COMPLETED");
}

TEST(ReportText, DatabaseTextIsEscapedForRichText) {
    const std::pair<QString, QByteArray> cases[] = {
        {"plain text, 50% (x)", "plain text, 50% (x)"},
        {"C:\\data {raw}", "C:\\\\data \\{raw\\}"},
        {QString::fromUtf8("caf\u00e9 N\u00fa\u00f1ez M\u00fcller"),
         "caf\\u233? N\\u250?\\u241?ez M\\u252?ller"},
        {QString::fromUtf8("\u20ac1 \u2014 \U0001F600"), "\\u8364?1 \\u8212? \\u-10179?\\u-8704?"},
        {"line one\r\nline two\nthree\tfour", "line one\\line line two\\line three\\tab four"},
        {QString(QChar(0x01)), "\\'01"},
    };
    for (const auto& [text, rtf] : cases)
        EXPECT_EQ(RtfText(text), rtf) << text.toStdString();
}
