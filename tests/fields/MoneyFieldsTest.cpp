/*
 * Exercises the money field between its text and its float member, in both directions. ReadMoney
 * and ShowMoney each put one line edit through DDX_Money on a form of their own, so no state
 * passes between calls except the member the caller hands over. The tests cover which texts are
 * accepted, how amounts are grouped and rounded, and that an amount shown and read back survives.
 * One value, kNoAmount, stands for an empty field, and several cases guard the amounts close to
 * it. The decimal point must also mean the same under every locale tried.
 */
#include "fields/DateFields.h"
#include "guimain/QtPrinters.h"
#include "platform/DataExchange.h"
#include "platform/RecordingMessageService.h"
#include "support/ScopedLocale.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>
#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace novarel;

using namespace fields;
using platform::CDataExchange;

namespace {
// Returns false when the exchange throws, and leaves the member as DDX_Money left it. The value
// the member comes in with matters: a text equal to what that value shows as does not change it.
bool ReadMoney(const QString& typed, float& member, QStringList* messages = nullptr) {
    platform::ScopedMessageRecorder recorder;
    QWidget form;
    QLineEdit edit(typed, &form);
    CDataExchange dx(&form, true);
    bool ok = true;
    try {
        DDX_Money(&dx, &edit, member);
    } catch (const platform::ExchangeFailure&) {
        ok = false;
    }
    if (messages)
        *messages = recorder->Texts();
    return ok;
}

// Takes the amount by value because DDX_Money wants a variable it can refer to; the caller's
// amount stays as it was.
QString ShowMoney(float member) {
    QWidget form;
    QLineEdit edit(&form);
    CDataExchange dx(&form, false);
    DDX_Money(&dx, &edit, member);
    return edit.text();
}
} // namespace

// The check looks at characters, not at their arrangement, so an empty text and a jumble such as
// "0123456789.+-" both pass.
TEST(MoneyField, IsNumericTextAllowsOnlyDigitsPointAndSigns) {
    EXPECT_TRUE(IsNumericText(""));
    EXPECT_TRUE(IsNumericText("0123456789.+-"));
    // The pound sign's bytes and the 5 are separate literals because a hex escape would otherwise
    // take the 5 as one more of its digits.
    for (const char* bad : {"1 234", "12a", "$1", "1,000", "1e5",
                            "\xc2\xa3"
                            "5"})
        EXPECT_FALSE(IsNumericText(QString::fromUtf8(bad))) << bad;
}

TEST(MoneyField, ReadingAcceptsDollarsAndGroupingAndRejectsOtherCharacters) {
    struct Case {
        const char* typed;
        bool ok;
        float value; // the member afterwards (start value 7 when rejected)
    };
    // Dollar signs and commas are dropped wherever they stand, so "$$1,0,0" reads as 100. The
    // leading number of the rest counts: "12.5.3" gives 12.5, while "+-5" has allowed characters
    // but no leading number and gives 0. An empty text is no amount, not zero.
    const Case cases[] = {
        {"$1,234.56", true, 1234.56f},
        {"1234.56", true, 1234.56f},
        {"", true, kNoAmount},
        {"-999", true, kNoAmount},
        {"12.5.3", true, 12.5f},
        {"5-", true, 5.0f},
        {"+-5", true, 0.0f},
        {"$$1,0,0", true, 100.0f},
        {".", true, 0.0f},
        {"1 234", false, 7.0f},
        {"12a", false, 7.0f},
        {"\xe2\x82\xac"
         "12",
         false, 7.0f},
    };
    for (const Case& c : cases) {
        // No accepted row gives 7, so a 7 afterwards means the member was not written.
        float member = 7.0f;
        QStringList messages;
        EXPECT_EQ(ReadMoney(QString::fromUtf8(c.typed), member, &messages), c.ok) << c.typed;
        EXPECT_EQ(member, c.value) << c.typed;
        EXPECT_EQ(messages, c.ok ? QStringList{} : QStringList{kInvalidNumberMessage}) << c.typed;
    }
}

TEST(MoneyField, ShowingGroupsAtMostTwiceAndReadsBackTheSameAmount) {
    struct Case {
        float amount;
        const char* shown;
    };
    // Two commas are the most a text gets: 1000000000 has its last six digits grouped and the
    // leading "1000" left whole.
    const Case cases[] = {
        {0.0f, "$0.00"},
        {123.0f, "$123.00"},
        {1234.5f, "$1,234.50"},
        {1234567.0f, "$1,234,567.00"},
        {123456792.0f, "$123,456,792.00"}, // 123456789 is not a float; this is its nearest
        {1000000000.0f, "$1000,000,000.00"},
        {12.345f, "$12.35"}, // rounded to whole cents (the float lies just above 12.345)
        {kNoAmount, ""},
    };
    for (const Case& c : cases) {
        const QString shown = ShowMoney(c.amount);
        EXPECT_EQ(shown, c.shown) << c.amount;
        float back = 7.0f;
        ASSERT_TRUE(ReadMoney(shown, back));
        // 12.345 is shown as "$12.35" and so reads back as 12.35, which is a different float.
        if (c.amount != 12.345f) {
            EXPECT_EQ(back, c.amount) << c.shown;
        }
    }
}

TEST(MoneyField, AmountsBeyondAnyIntegerStillShowAsDollarsAndCents) {
    // Any number of leading digits, then at most two groups of three, then exactly two decimals.
    const QRegularExpression shape(QStringLiteral("^\\$\\d+(,\\d{3}){0,2}\\.\\d{2}$"));
    float typed = 0;
    // As a float this is about 1e19, already above the largest signed 64-bit integer, about
    // 9.22e18. The other two amounts exceed the unsigned range as well.
    ASSERT_TRUE(ReadMoney("9999999999999999999", typed)); // 19 characters, the most a field keeps
    for (float amount : {typed, 3.4e38f, 1e20f}) {
        const QString shown = ShowMoney(amount);
        EXPECT_TRUE(shape.match(shown).hasMatch()) << shown.toStdString();
    }
    EXPECT_EQ(ShowMoney(1e20f), "$100000002004087,734,272.00"); // the float nearest 1e20
}

TEST(MoneyField, TypingMinus999ClearsTheField) {
    float member = 5.0f;
    ASSERT_TRUE(ReadMoney("-999", member));
    EXPECT_EQ(ShowMoney(member), "");
}

TEST(MoneyField, AnAmountThatIsNoNumberShowsAsNoAmount) {
    // A database real can hold these; none of them is an amount of dollars.
    for (float amount : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity()}) {
        // NaN compares unequal even to itself, so a plain comparison with kNoAmount does not catch
        // it.
        EXPECT_EQ(ShowMoney(amount), "") << amount;
        EXPECT_EQ(FormatMoney(amount), "") << amount;
    }
}

TEST(MoneyField, ReadingWhatTheFieldShowedGivesBackTheSameAmount) {
    struct Case {
        float amount;
        bool exact; // a whole number of cents: read back exactly
    };
    // Plain rounding would show -998.999 as -999.00, which reads back as no amount. It is shown a
    // cent away instead, as "-$998.99", and -999.004 as "-$999.01".
    const Case cases[] = {
        {1e16f, true}, // shown with more characters than a typed field keeps
        {1e20f, true},      {3.4e38f, true},    {123456789012.0f, true},
        {-1234.5f, true},   {-998.999f, false}, // shown near -999, which alone means no amount
        {-999.004f, false}, {-998.996f, false}, {0.004f, false},
    };
    for (const Case& c : cases) {
        const QString shown = ShowMoney(c.amount);
        // Starting from 7 makes the reading take its result from the text, as none of these
        // amounts shows as 7 does.
        float back = 7.0f;
        ASSERT_TRUE(ReadMoney(shown, back)) << shown.toStdString();
        EXPECT_NE(back, kNoAmount) << shown.toStdString();
        EXPECT_EQ(ShowMoney(back), shown) << c.amount;
        if (c.exact) {
            EXPECT_EQ(back, c.amount) << shown.toStdString();
        } else {
            // The bound is one cent plus a little for float rounding: -998.999 comes back as
            // -998.99, about 0.009 off.
            EXPECT_LE(std::fabs(static_cast<double>(back) - c.amount), 0.0101) << shown.toStdString();
        }
    }
    EXPECT_EQ(ShowMoney(-998.999f), "-$998.99");
    EXPECT_EQ(ShowMoney(-999.004f), "-$999.01");
}

TEST(MoneyField, AmountsReadAndShowTheSameUnderACommaDecimalLocale) {
    float amount = 0, plain = 0;
    bool read = false, readPlain = false;
    QString shown;
    {
        // In this locale the decimal sign is a comma, so a reading that followed it would stop at
        // the point and give 1234. The results are gathered inside the block and checked after it.
        const novarel::test::ScopedLocale german("de_DE.UTF-8");
        ASSERT_TRUE(german.Ok()) << "the locale de_DE.UTF-8 is missing; scripts/setup.sh makes it";
        read = ReadMoney("$1,234.56", amount);
        readPlain = ReadMoney("1234.56", plain);
        shown = ShowMoney(1234.56f);
    }

    EXPECT_TRUE(read);
    EXPECT_EQ(amount, 1234.56f); // not 1234: the cents are kept
    EXPECT_TRUE(readPlain);
    EXPECT_EQ(plain, 1234.56f);
    EXPECT_EQ(shown, "$1,234.56");
}

TEST(LeadingNumber, ReadsTheLeadingDecimalNumberUnderEveryLocale) {
    struct Case {
        const char* text;
        double value;
    };
    // An exponent without digits is left out, so "12e" is 12. "0x10" stops at the x and gives 0,
    // the words "inf" and "nan" are not numbers, and "1e999", beyond a double's range, gives 0
    // rather than infinity.
    const Case cases[] = {{"5021", 5021}, {" 913.5 -- Jones", 913.5},
                          {"-7abc", -7},  {"+2e3x", 2000},
                          {"12e", 12},    {".5", 0.5},
                          {"abc", 0},     {"", 0},
                          {"inf", 0},     {"nan", 0},
                          {"0x10", 0},    {"1e999", 0}};
    // The rows "913.5" and ".5" are the ones that would differ under a comma locale.
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        const novarel::test::ScopedLocale scoped(locale);
        ASSERT_TRUE(scoped.Ok()) << "the locale " << locale << " is missing; scripts/setup.sh makes it";
        for (const Case& c : cases)
            EXPECT_EQ(LeadingNumber(QString::fromLatin1(c.text)), c.value) << c.text << " under " << locale;
    }
}

TEST(MoneyField, AmountsLargerThanAnAmountCanHoldAreRefused) {
    float member = 7.0f;
    QStringList messages;
    // Forty nines are about 1e40, above a float's largest value of about 3.4e38. The refusal looks
    // the same as for a bad character: one message and the member unchanged.
    EXPECT_FALSE(ReadMoney(QString(40, QLatin1Char('9')), member, &messages));
    EXPECT_EQ(member, 7.0f);
    EXPECT_EQ(messages, QStringList{kInvalidNumberMessage});
}

TEST(MoneyField, AnAmountLeftAsShownKeepsWhatIsStoredAndAnEditedOneIsRead) {
    struct Case {
        float stored;
        const char* typed; // nullptr: the text as the field showed it
        float after;
    };
    // 81666.664 shows as "$81,666.66". That exact text keeps the stored float, but "81,666.66"
    // without the dollar sign is a different text and is read as 81666.66, the neighbouring float.
    const Case cases[] = {
        {81666.664f, nullptr, 81666.664f},    // more digits than cents: not rounded by a save
        {1234.5f, nullptr, 1234.5f},          // cents only
        {kNoAmount, nullptr, kNoAmount},      // no amount
        {81666.664f, "81,666.66", 81666.66f}, // typed as shown but not shown so: read as typed
        {81666.664f, "$90,000.00", 90000.0f}, // edited
        {81666.664f, "", kNoAmount},          // cleared
    };
    for (const Case& c : cases) {
        // The member must hold the stored amount before the reading, since the typed text is
        // judged against it.
        float member = c.stored;
        const QString typed = c.typed ? QString::fromUtf8(c.typed) : ShowMoney(c.stored);
        ASSERT_TRUE(ReadMoney(typed, member)) << typed.toStdString();
        EXPECT_EQ(member, c.after) << c.stored << " typed " << typed.toStdString();
    }
}
