/*
 * Tests the functions that carry a value between a variable and a Qt control, in the direction
 * given to CDataExchange: false shows the value, true reads it back. Most steps run through
 * Exchange, which turns a refusal into a plain false. Control and variable belong to the test, so
 * what one exchange shows, the next can read. A refusal can be checked in three ways: the failure
 * itself, the variable left as it was, and the message caught by a ScopedMessageRecorder, which is
 * made before the exchange that it listens to.
 */
#include "platform/DataExchange.h"

#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace novarel;

using namespace platform;

namespace {
// Runs one exchange step; true when it did not fail.
bool Exchange(bool save, const std::function<void(CDataExchange*)>& step) {
    // The form is empty, so no label names the controls under test and refusals come in their
    // general wording, such as "Please enter a number." A test about labels has to build its own
    // form.
    QWidget form;
    CDataExchange dx(&form, save);
    try {
        step(&dx);
    } catch (const ExchangeFailure&) {
        // Only a refusal ends here, and the rest of the step is skipped with it. Another kind of
        // exception passes through and fails the test.
        return false;
    }
    return true;
}
} // namespace

TEST(DataExchange, PlainTextsChangeTheirControlOnlyWhenTheTextDiffers) {
    QLineEdit edit;
    QPlainTextEdit memo;
    QLineEdit number;
    // The spies listen before the first showing, so the change from empty to the value is the one
    // signal they count; the second pass must add none.
    QSignalSpy editChanged(&edit, &QLineEdit::textChanged);
    QSignalSpy memoChanged(&memo, &QPlainTextEdit::textChanged);
    QSignalSpy numberChanged(&number, &QLineEdit::textChanged);
    QString value = "Smith";
    QString text = "Line one\nline two";
    float costCenter = 5021;
    for (int i = 0; i < 2; ++i)
        Exchange(false, [&](CDataExchange* dx) {
            DDX_Text(dx, &edit, value);
            DDX_Text(dx, &memo, text);
            DDX_Text(dx, &number, costCenter);
        });
    EXPECT_EQ(edit.text(), "Smith");
    EXPECT_EQ(memo.toPlainText(), text);
    EXPECT_EQ(number.text(), "5021");
    // Showing the same values again changes nothing, so nothing counts as an edit.
    EXPECT_EQ(editChanged.count(), 1);
    EXPECT_EQ(memoChanged.count(), 1);
    EXPECT_EQ(numberChanged.count(), 1);

    value = "Jones";
    // Setting the limit of 20 along with the new text raises no signal of its own: the count goes
    // from 1 to 2.
    Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value, 20); });
    EXPECT_EQ(editChanged.count(), 2);

    // The date and amount fields rewrite theirs on every showing.
    SetEditText(&edit, "Jones");
    EXPECT_EQ(editChanged.count(), 3);
}

TEST(DataExchange, MaximumLengthLimitsTypingAndRefusesLongerText) {
    ScopedMessageRecorder recorder;
    QLineEdit edit;
    QString value = "abc";
    ASSERT_TRUE(Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value, 5); }));
    edit.setFocus();
    // With the cursor at the end the keys append: "abc" leaves room for two of the four, so "d"
    // and "e" go in and "f" and "g" are dropped.
    edit.end(false);
    QTest::keyClicks(&edit, "defg");
    EXPECT_EQ(edit.text(), "abcde"); // typing stops at the limit

    // A longer text from the database is shown whole, not cut short, and refused when read.
    value = "abcdefg";
    ASSERT_TRUE(Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value, 5); }));
    EXPECT_EQ(edit.text(), "abcdefg");
    QString read = "old";
    // Seven characters against a limit of 5: the read fails and does not store a shortened text,
    // so the variable keeps "old".
    EXPECT_FALSE(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, read, 5); }));
    EXPECT_EQ(read, "old");
    EXPECT_EQ(recorder->Texts(), QStringList{"Please enter no more than 5 characters."});

    // The person may shorten it; once it fits, it can't grow again.
    edit.end(false);
    // Two Backspaces take "abcdefg" from 7 characters to 5, exactly the limit, so "xy" finds no
    // room.
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClicks(&edit, "xy");
    EXPECT_EQ(edit.text(), "abcde");
    // The limit is inclusive: a text of exactly 5 characters is read.
    EXPECT_TRUE(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, read, 5); }));
    EXPECT_EQ(read, "abcde");
}

TEST(DataExchange, MaximumLengthOfAMultiLineTextCutsWhatIsTypedOrPasted) {
    ScopedMessageRecorder recorder;
    QPlainTextEdit memo;
    QString value = "abc";
    ASSERT_TRUE(Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &memo, value, 6); }));
    memo.setFocus();
    memo.moveCursor(QTextCursor::End);
    // Three places are free after "abc": "def" fills them and "gh" is dropped.
    QTest::keyClicks(&memo, "defgh");
    EXPECT_EQ(memo.toPlainText(), "abcdef");
    memo.moveCursor(QTextCursor::Start);
    // The memo is already full, so the new characters are the ones to go, even at the start: the
    // result is "abcdef", not "XYZabc".
    memo.insertPlainText("XYZ"); // as a paste does
    EXPECT_EQ(memo.toPlainText(), "abcdef");
    memo.clear();
    memo.insertPlainText("0123456789");
    EXPECT_EQ(memo.toPlainText(), "012345");

    value = QString(9, QLatin1Char('w')); // from the database: shown whole, refused when read
    ASSERT_TRUE(Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &memo, value, 6); }));
    EXPECT_EQ(memo.toPlainText(), value);
    QString read;
    EXPECT_FALSE(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &memo, read, 6); }));
    EXPECT_EQ(recorder->Texts(), QStringList{"Please enter no more than 6 characters."});
}

TEST(DataExchange, MessagesNameTheFieldByItsLabel) {
    ScopedMessageRecorder recorder;
    // The labels must stand in the same form that the exchange is given, so this test does without
    // the Exchange helper.
    QWidget form;
    auto* label = new QLabel("Project &Title:", &form);
    auto* title = new QLineEdit(&form);
    label->setBuddy(title);
    auto* ccLabel = new QLabel("Cost Center:", &form);
    auto* cc = new QLineEdit("abc", &form);
    ccLabel->setBuddy(cc);
    // The name is taken from the label whose buddy is the edit, without the mnemonic's ampersand
    // and the closing colon.
    EXPECT_EQ(FieldLabel(&form, title), "Project Title");

    title->setText(QString(8, QLatin1Char('t')));
    CDataExchange dx(&form, true);
    QString value;
    float number = 0;
    EXPECT_THROW(DDX_Text(&dx, title, value, 5), ExchangeFailure);
    // A refusal leaves the exchange usable: the same dx goes on to the second field, and both
    // messages are recorded in order.
    EXPECT_THROW(DDX_Text(&dx, cc, number), ExchangeFailure);
    EXPECT_EQ(recorder->Texts(),
              (QStringList{"Project Title: please enter no more than 5 characters (it holds 8).",
                           "Cost Center: please enter a number."}));
}

TEST(DataExchange, NumbersShowWithSixSignificantDigitsAndReadBackAsTheSameValue) {
    struct Case {
        float value;
        const char* shown;
    };
    // Six digits are enough for 1234560, shown as 1.23456e+06. 812.37 has no exact float, but its
    // short text still reads back as the same float.
    const Case cases[] = {
        {5021.0f, "5021"},
        {0.0f, "0"},
        {123456.0f, "123456"},
        {1234560.0f, "1.23456e+06"},
        {812.5f, "812.5"},
        {-3.0f, "-3"},
        {1e20f, "1e+20"},
        {1234567.0f, "1234567"}, // six digits would read back as 1234570: another cost center
        {812.37f, "812.37"},
    };
    for (const Case& c : cases) {
        QLineEdit edit;
        float value = c.value;
        Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value); });
        EXPECT_EQ(edit.text(), c.shown) << c.value;
        // No case has the value -1, so a read that stored nothing would be noticed.
        float back = -1;
        EXPECT_TRUE(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, back); })) << c.shown;
        EXPECT_EQ(back, c.value) << c.shown;
    }
}

TEST(DataExchange, ANumberFieldTakesOneDecimalNumberAndAZeroWrittenAsOne) {
    struct Case {
        const char* text;
        bool ok;
        float value;
    };
    // Blanks and tabs around the number are accepted, a line break is not. A zero must start with
    // the digit 0: "0.0" and "00" pass, while ".0", "-0" and "+0" are refused, although ".5", "-7"
    // and "+12.5" are fine. "1e39" lies beyond the largest float, about 3.4e38, and is refused,
    // not read as infinity.
    const Case cases[] = {
        {"5021", true, 5021},    {" \t5021 \t", true, 5021},
        {"0", true, 0},          {"0.0", true, 0},
        {"00", true, 0},         {"+12.5", true, 12.5f},
        {"-7", true, -7},        {"1e3", true, 1000},
        {"2.5E-1", true, 0.25f}, {"5.", true, 5},
        {".5", true, 0.5f},      {"", false, 0},
        {" ", false, 0},         {".0", false, 0},
        {"-0", false, 0},        {"+0", false, 0},
        {"nan", false, 0},       {"inf", false, 0},
        {"-inf", false, 0},      {"abc", false, 0},
        {"12a", false, 0},       {"1 2", false, 0},
        {"1e", false, 0},        {"0x10", false, 0},
        {"1e39", false, 0},      {"5021\n", false, 0},
    };
    for (const Case& c : cases) {
        ScopedMessageRecorder recorder;
        QLineEdit edit;
        edit.setText(QString::fromLatin1(c.text));
        // 99 is no case's value: it must survive a refused read and be replaced by an accepted
        // one.
        float value = 99;
        EXPECT_EQ(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value); }), c.ok) << c.text;
        EXPECT_EQ(value, c.ok ? c.value : 99.0f) << c.text;
        EXPECT_EQ(recorder->Texts(), c.ok ? QStringList{} : QStringList{"Please enter a number."}) << c.text;
    }
}

TEST(DataExchange, NumbersThatDoNotParseFailWithTheFrameworkMessages) {
    struct Case {
        QString text;
        bool intOk;
        bool floatOk;
    };
    // "4.5" is not rounded to fit an int. "99999999999" is too large for a 32-bit int but within a
    // float's range, so only the integer read refuses it.
    const Case cases[] = {{"42", true, true}, {" -7 ", true, true},  {"4.5", false, true},
                          {"", false, false}, {"12a", false, false}, {"99999999999", false, true}};
    for (const Case& c : cases) {
        ScopedMessageRecorder recorder;
        QLineEdit edit(c.text);
        int i = 0;
        float f = 0;
        EXPECT_EQ(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, i); }), c.intOk)
            << c.text.toStdString();
        EXPECT_EQ(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, f); }), c.floatOk)
            << c.text.toStdString();
        // The integer read runs first, so its message comes first when both reads fail.
        QStringList expected;
        if (!c.intOk)
            expected << "Please enter an integer.";
        if (!c.floatOk)
            expected << "Please enter a number.";
        EXPECT_EQ(recorder->Texts(), expected);
    }
}

TEST(DataExchange, ComboTextSelectsFirstItemBeginningWithItIgnoringCase) {
    QComboBox combo;
    // Only an editable box can hold a text that is not in its list, as "Unknown PI" needs.
    combo.setEditable(true);
    combo.addItems({"Active", "Closed-Funded", "Closed-Not Funded", "Pending"});
    struct Case {
        QString value;
        int index;
        QString text;
    };
    // "closed" begins both item 1 and item 2, and the first wins; "CLOSED-N" is long enough to fit
    // item 2 alone.
    const Case cases[] = {{"closed", 1, "Closed-Funded"},
                          {"CLOSED-N", 2, "Closed-Not Funded"},
                          {"Pend", 3, "Pending"},
                          {"Unknown PI", -1, "Unknown PI"},
                          {"", -1, ""}}; // an empty text selects nothing
    for (const Case& c : cases) {
        QString value = c.value;
        Exchange(false, [&](CDataExchange* dx) { DDX_CBString(dx, &combo, value); });
        EXPECT_EQ(combo.currentIndex(), c.index) << c.value.toStdString();
        EXPECT_EQ(combo.currentText(), c.text);
        QString read;
        // Reading gives the text of the chosen item, not the value that was shown: "closed" comes
        // back as "Closed-Funded".
        Exchange(true, [&](CDataExchange* dx) { DDX_CBString(dx, &combo, read); });
        EXPECT_EQ(read, c.text);
    }
}
