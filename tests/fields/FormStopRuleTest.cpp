/*
 * Runs a small form through UpdateData, which calls DoDataExchange in both directions: true reads
 * the fields into the members, false shows the members in the fields. The exchange goes field by
 * field in one fixed order, so a reading that fails leaves the members before the failing field
 * new and those after it old. The members start with known values, so that one left alone can be
 * told from one that was read.
 */
#include "fields/DateFields.h"
#include "guimain/QtPrinters.h"
#include "platform/Layout.h"
#include "platform/RecordingMessageService.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace novarel;

using namespace platform;

namespace {
// A small form with four fields exchanged in a fixed order.
class Form : public CFormViewBase {
public:
    Form() {
        auto* layout = new QVBoxLayout(this);
        for (QLineEdit** e : {&name, &start, &amount, &finish}) {
            *e = new QLineEdit(this);
            layout->addWidget(*e);
        }
    }
    void OnUpdate(CView*, int) override {}
    // The order of these calls is what the stop rule rests on: a field that fails throws out of
    // this method, so the calls below it do not run.
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Text(pDX, name, m_name);
        fields::DDX_Date(pDX, start, m_start);
        fields::DDX_Money(pDX, amount, m_amount);
        fields::DDX_Date(pDX, finish, m_finish);
    }

    QLineEdit* name;
    QLineEdit* start;
    QLineEdit* amount;
    QLineEdit* finish;
    QString m_name = "old name";
    QString m_start = "1/1/2000";
    float m_amount = 10.0f;
    QString m_finish = "2/2/2002";
};
} // namespace

TEST(FormExchange, ReadingStopsAtTheFirstFailingField) {
    struct Case {
        const char* start;
        const char* amount;
        const char* message;
        bool failsAtStart;
    };
    // Both rows hold the bad amount "12x". The second also has day 33, and just the date's message
    // may appear, as the amount is then not reached.
    const Case cases[] = {
        {"3/3/2003", "12x", fields::kInvalidNumberMessage, false},
        {"3/33/2003", "12x", fields::kInvalidDateMessage, true},
    };
    for (const Case& c : cases) {
        ScopedMessageRecorder recorder;
        Form form;
        // Qt gives keyboard focus within the active window, so without the wait focusWidget()
        // could be null below.
        form.show();
        QApplication::setActiveWindow(&form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.name->setText("new name");
        form.start->setText(c.start);
        form.amount->setText(c.amount);
        form.finish->setText("4/4/2004");
        // Focus starts on a field that reads well, so finding it elsewhere afterwards shows that
        // the failure moved it.
        form.name->setFocus();

        EXPECT_FALSE(form.UpdateData(true));
        EXPECT_EQ(recorder->Texts(), QStringList{c.message});
        EXPECT_EQ(recorder->Messages()[0].kind, MessageKind::OkStop);
        EXPECT_EQ(form.m_name, "new name");   // before the failure: read
        EXPECT_EQ(form.m_start, c.start);     // a failing date keeps the failed text
        EXPECT_EQ(form.m_amount, 10.0f);      // failed or not reached: unchanged
        EXPECT_EQ(form.m_finish, "2/2/2002"); // after the failure: kept
        QLineEdit* failing = c.failsAtStart ? form.start : form.amount;
        EXPECT_EQ(QApplication::focusWidget(), failing);
        // A date field's whole text is selected; an amount field's is not.
        EXPECT_EQ(failing->selectedText(), c.failsAtStart ? QString(c.start) : QString());
    }
}

TEST(FormExchange, ShowingThenReadingGivesTheSameMembers) {
    Form form;
    form.m_amount = 1234.5f;
    ASSERT_TRUE(form.UpdateData(false));
    EXPECT_EQ(form.amount->text(), "$1,234.50");
    EXPECT_EQ(form.start->text(), "1/1/2000");
    ASSERT_TRUE(form.UpdateData(true));
    EXPECT_EQ(form.m_amount, 1234.5f);
    EXPECT_EQ(form.m_name, "old name");
}

TEST(FormExchange, ChildControlsFollowTheFormsEnabledState) {
    Form form;
    form.setEnabled(false);
    EXPECT_FALSE(form.amount->isEnabled());
    form.setEnabled(true);
    EXPECT_TRUE(form.amount->isEnabled());
}
