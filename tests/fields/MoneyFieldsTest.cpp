#include "fields/DateFields.h"
#include "guimain/QtPrinters.h"
#include "platform/DataExchange.h"
#include "platform/RecordingMessageService.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>
#include <gtest/gtest.h>

using namespace novarel;

using namespace fields;
using platform::CDataExchange;

namespace {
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

QString ShowMoney(float member) {
    QWidget form;
    QLineEdit edit(&form);
    CDataExchange dx(&form, false);
    DDX_Money(&dx, &edit, member);
    return edit.text();
}
} // namespace

TEST(MoneyField, IsNumericTextAllowsOnlyDigitsPointAndSigns) {
    EXPECT_TRUE(IsNumericText(""));
    EXPECT_TRUE(IsNumericText("0123456789.+-"));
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
        if (c.amount != 12.345f) {
            EXPECT_EQ(back, c.amount) << c.shown;
        }
    }
}

TEST(MoneyField, AmountsBeyondAnyIntegerStillShowAsDollarsAndCents) {
    const QRegularExpression shape(QStringLiteral("^\\$\\d+(,\\d{3}){0,2}\\.\\d{2}$"));
    float typed = 0;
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
