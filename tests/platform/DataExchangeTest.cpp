#include "platform/DataExchange.h"

#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

using namespace novarel;

using namespace platform;

namespace {
// Runs one exchange step; true when it did not fail.
bool Exchange(bool save, const std::function<void(CDataExchange*)>& step) {
    QWidget form;
    CDataExchange dx(&form, save);
    try {
        step(&dx);
    } catch (const ExchangeFailure&) {
        return false;
    }
    return true;
}
} // namespace

TEST(DataExchange, ShowingRaisesTheChangeNotificationEvenForTheSameText) {
    QLineEdit edit;
    QSignalSpy changed(&edit, &QLineEdit::textChanged);
    QString value = "Smith";
    Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value); });
    Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value); });
    EXPECT_EQ(edit.text(), "Smith");
    EXPECT_EQ(changed.count(), 2);
}

TEST(DataExchange, MaximumLengthLimitsTypingAndRefusesLongerText) {
    ScopedMessageRecorder recorder;
    QLineEdit edit;
    QString value = "abc";
    ASSERT_TRUE(Exchange(false, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value, 5); }));
    EXPECT_EQ(edit.maxLength(), 5);

    edit.setMaxLength(32767); // text set around the limit, as a paste through another path could
    edit.setText("abcdefg");
    EXPECT_FALSE(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value, 5); }));
    EXPECT_EQ(value, "abc");
    EXPECT_EQ(recorder->Texts(), QStringList{"Please enter no more than 5 characters."});

    edit.setText("abcde");
    EXPECT_TRUE(Exchange(true, [&](CDataExchange* dx) { DDX_Text(dx, &edit, value, 5); }));
    EXPECT_EQ(value, "abcde");
}

TEST(DataExchange, NumbersThatDoNotParseFailWithTheFrameworkMessages) {
    struct Case {
        QString text;
        bool intOk;
        bool floatOk;
    };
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
    combo.setEditable(true);
    combo.addItems({"Active", "Closed-Funded", "Closed-Not Funded", "Pending"});
    struct Case {
        QString value;
        int index;
        QString text;
    };
    const Case cases[] = {{"closed", 1, "Closed-Funded"},
                          {"CLOSED-N", 2, "Closed-Not Funded"},
                          {"Pend", 3, "Pending"},
                          {"Unknown PI", -1, "Unknown PI"}};
    for (const Case& c : cases) {
        QString value = c.value;
        Exchange(false, [&](CDataExchange* dx) { DDX_CBString(dx, &combo, value); });
        EXPECT_EQ(combo.currentIndex(), c.index) << c.value.toStdString();
        EXPECT_EQ(combo.currentText(), c.text);
        QString read;
        Exchange(true, [&](CDataExchange* dx) { DDX_CBString(dx, &combo, read); });
        EXPECT_EQ(read, c.text);
    }
}
