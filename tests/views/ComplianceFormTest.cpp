// The "Compliance" tab on a fixture database and a fixed day: the icons of the two lists, adding,
// editing and deleting approvals through the approval dialog, and what the form keeps of the user's
// typing.
#include "app/CNovarelApp.h"
#include "app/DoveFixture.h"
#include "app/LoginScript.h"
#include "app/Settle.h"
#include "document/CDoc.h"
#include "guimain/QtPrinters.h"
#include "guimain/Screenshot.h"
#include "guimain/Widgets.h"
#include "platform/Clock.h"
#include "platform/Layout.h"
#include "platform/RecordingMessageService.h"
#include "platform/ScriptedDialogRunner.h"
#include "views/CMainFrame.h"
#include "views/CViewFormCompliance.h"
#include "views/CViewTreeProject.h"
#include "views/TreeImages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;
using namespace novarel::test;

namespace {
// The day every approval is measured against.
const QDate kToday(2011, 1, 10);
// The whole message is compared, so a change of wording in the dialog has to be made here too.
const char* kInvalidDate = "Error: Invalid Date - use MM/DD/YYYY or MM-DD-YYYY format.";

// One command as the session's trace hook reports it: the stored procedure's name and how many
// parameters went with it.
struct Call {
    std::string command;
    std::size_t parameters;
};

// Two sessions meet on one embedded database. admin seeds it and later reads back what was stored;
// doc->m_ADO is the application's own session and the only one traced, so the seeding and the
// checks made through admin never show up in calls.
class ComplianceFormTest : public testing::Test {
protected:
    // The order matters: the rows and the day are in place before InitInstance starts the
    // application, and the trace goes on last, once the start-up reads have settled.
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        fixture::SignIn(admin, dove);
        const auto smith = fixture::AddProject(admin, {812, 0, "Smith, Anna"});
        fixture::AddApproval(admin, smith, 0, "IRB-1Y", "01/10/2010");
        // One day earlier than the row above, so the pair sits on both sides of the one-year
        // limit: on 01/10/2011 the first is exactly a year old and this one a year and a day.
        fixture::AddApproval(admin, smith, 0, "IRB-1Y1D", "01/09/2010");
        fixture::AddApproval(admin, smith, 0, "IRB-EX", "01/05/2001", "Exempt");
        fixture::AddApproval(admin, smith, 0, "IRB-NODATE", "");
        fixture::AddApproval(admin, smith, 1, "AN-2Y", "01/10/2009");
        // With the row above this brackets the longer limit of type 1 without touching it: two
        // years is still current, three years and a day is not.
        fixture::AddApproval(admin, smith, 1, "AN-3Y1D", "01/09/2008");
        fixture::AddApproval(admin, smith, 1, "AN-NODATE", "");
        const auto jones = fixture::AddProject(admin, {913, 0, "Jones, Bea"});
        // Two rows alike in number and date, and a third one day later, let the delete test tell
        // which entries one deletion takes.
        fixture::AddApproval(admin, jones, 0, "DUP", "06/01/2010");
        fixture::AddApproval(admin, jones, 0, "DUP", "06/01/2010");
        fixture::AddApproval(admin, jones, 0, "DUP", "06/02/2010");
        // The row id is kept because Stored returns it as the first part of its text. This project
        // starts without approvals.
        empty = fixture::AddProject(admin, {100, 0, "None, Nora"});
        // Entered out of alphabetical order, so that the sorted Name list cannot come from the
        // order of insertion.
        fixture::AddPerson(admin, "Smith", "Anna", "asmith");
        fixture::AddPerson(admin, "Lee", "Chris", "clee");
        fixture::AddPerson(admin, "Adams", "Zoe", "zadams");

        today = std::make_unique<platform::ScopedToday>(kToday);
        // This script answers the login only and ends with SetUp; tests that open a dialog install
        // their own.
        platform::ScopedDialogScript login;
        fixture::ScriptLogin(*login, dove);
        ASSERT_TRUE(app.InitInstance());
        test::SettleBackgroundReads(app); // the calls recorded are the test's own
        doc = app.Doc();
        form = app.MainFrame()->ComplianceForm();
        app.MainFrame()->TabWindow()->setCurrentWidget(form);
        // The options are read, changed and set again, so everything the application configured
        // besides the trace stays as it was.
        auto options = vellumox::GetOptions(doc->m_ADO);
        options.trace = [this](const std::string& command, std::size_t n) { calls.push_back({command, n}); };
        vellumox::SetOptions(doc->m_ADO, options);
    }

    // Type 0 is the IRB list and 1 the IACUC list, the same numbers as in the approvals table.
    QTreeWidget* List(int type) const { return form->List(type); }

    // Returns the first row with this number, or null. The date counts only when given and is
    // compared as displayed text, so "1/15/2010" does not match "01/15/2010".
    QTreeWidgetItem* Row(int type, const QString& idNo, const QString& date = {}) const {
        QTreeWidget* list = List(type);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == idNo &&
                (date.isEmpty() || list->topLevelItem(i)->text(1) == date))
                return list->topLevelItem(i);
        return nullptr;
    }

    // Clicks the row as a person would.
    void Select(int type, const QString& idNo, const QString& date = {}) {
        // A failed assertion leaves only this helper, not the test that called it; here it keeps
        // the null row from being used below.
        QTreeWidgetItem* item = Row(type, idNo, date);
        ASSERT_NE(item, nullptr) << idNo.toStdString();
        // Item views take mouse events on their viewport, and visualItemRect gives its position in
        // the viewport's coordinates.
        QTest::mouseClick(List(type)->viewport(), Qt::LeftButton, {},
                          List(type)->visualItemRect(item).center());
    }

    // Projects sit two levels down, under a status item. The exact comparison of floats holds
    // because the tests use whole cost centres such as 100 and 812.
    QTreeWidgetItem* TreeItem(float cc) const {
        QTreeWidgetItem* root = app.MainFrame()->Tree()->Root();
        for (int s = 0; s < root->childCount(); ++s)
            for (int i = 0; i < root->child(s)->childCount(); ++i)
                if (root->child(s)->child(i)->data(0, RoleCostCenter).toFloat() == cc)
                    return root->child(s)->child(i);
        return nullptr;
    }

    // Loads a project the way a user does, through the tree, where other tests call LoadProject
    // directly. The cost centre must exist, since the item is used without a null check.
    void ClickInTree(float cc) {
        CViewTreeProject* tree = app.MainFrame()->Tree();
        QTreeWidgetItem* item = TreeItem(cc);
        // An item under a collapsed parent or outside the visible part has no usable rectangle to
        // click, so it is expanded and scrolled to first.
        item->parent()->setExpanded(true);
        tree->scrollToItem(item);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(item).center());
        // Proves that the click reached the item and the document followed it.
        ASSERT_EQ(doc->m_Project.CostCenter, cc);
    }

    // Counts exact names since the last calls.clear(), or since SetUp where a test never clears.
    int Count(const std::string& command) const {
        return static_cast<int>(
            std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.command == command; }));
    }

    // What the database holds for the approval: project|type|assurance|date|name|review.
    QString Stored(const QString& idNo) {
        // Joining with a NULL would make the whole text NULL, hence the coalesce on the two
        // columns that may hold one. Callers cut the result with section('|', ...), counting from
        // 0: the date is part 3, the name 4 and the review 5. No matching row gives an empty
        // string.
        return fixture::Query(admin,
                              "SELECT coalesce(ProjectId, -1) || '|' || Type || '|' || Assurance || '|' || "
                              "coalesce(ApprovalDate, '') || '|' || Name || '|' || Review AS v "
                              "FROM approvals WHERE IdNo = '" +
                                  idNo.toStdString() + "'");
    }

    // The approval dialog's fields.
    static QLineEdit& Field(QDialog& d, const char* name) { return Child<QLineEdit>(d, name); }
    static QComboBox& Combo(QDialog& d, const char* name) { return Child<QComboBox>(d, name); }
    // Goes through real key events, not setEditText, so the combo reacts as to a user. An empty
    // text still clears the field, because the old content is deleted before anything is typed.
    static void TypeInCombo(QDialog& d, const char* name, const QString& text) {
        QComboBox& combo = Combo(d, name);
        combo.setFocus(Qt::OtherFocusReason);
        combo.lineEdit()->selectAll();
        QTest::keyClick(combo.lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(combo.lineEdit(), text);
    }

    fixture::Dove dove;
    MyADO admin;
    // Database id of the project with cost centre 100, which is a different number from the cost
    // centre itself.
    std::int32_t empty = -1;
    // Declared before app and therefore destroyed after it: the fixed day holds for the
    // application's whole life.
    std::unique_ptr<platform::ScopedToday> today;
    CNovarelApp app;
    // doc and form are borrowed from app and set only once InitInstance has succeeded.
    CDoc* doc = nullptr;
    CViewFormCompliance* form = nullptr;
    std::vector<Call> calls;
};

// QIcon has no comparison of its own, so both icons are rendered at 16 by 16 and compared pixel by
// pixel.
bool SameIcon(const QIcon& icon, const char* file) {
    return icon.pixmap(16, 16).toImage() ==
           QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(file))).pixmap(16, 16).toImage();
}
} // namespace

TEST_F(ComplianceFormTest, EachApprovalShowsWhetherItIsStillCurrent) {
    doc->LoadProject(812);
    struct Case {
        int type;
        const char* idNo;
        bool current;
    };
    const Case cases[] = {
        {0, "IRB-1Y", true},      // exactly one year old, as the database returns it (zero-padded)
        {0, "IRB-1Y1D", false},   // a year and a day
        {0, "IRB-EX", true},      // "Exempt", whatever its date
        {0, "IRB-NODATE", false}, // no date
        {1, "AN-2Y", true},       // IACUC: two years old
        {1, "AN-3Y1D", false},    // three years and a day
        {1, "AN-NODATE", false},
    };
    // Four and three rows show that the seven approvals were split by type and none was dropped
    // for lacking a date.
    EXPECT_EQ(List(0)->topLevelItemCount(), 4);
    EXPECT_EQ(List(1)->topLevelItemCount(), 3);
    for (const Case& c : cases) {
        QTreeWidgetItem* item = Row(c.type, c.idNo);
        ASSERT_NE(item, nullptr) << c.idNo;
        // The role holds 1 for current and 0 for not current in both lists; only the picture
        // differs by type, which is why the icon is checked separately.
        EXPECT_EQ(item->data(0, CViewFormCompliance::RoleImage).toInt(), c.current ? 1 : 0) << c.idNo;
        const char* icon = c.type == 0 ? (c.current ? "green_circle" : "red_circle")
                                       : (c.current ? "blue_square" : "yellow_square");
        EXPECT_TRUE(SameIcon(item->icon(0), icon)) << c.idNo;
    }
    EXPECT_EQ(Row(0, "IRB-EX")->text(1), "01/05/2001");
    EXPECT_EQ(Row(0, "IRB-EX")->text(2), "Exempt");
    EXPECT_EQ(Row(0, "IRB-EX")->text(3), "Full");
    EXPECT_EQ(Row(0, "IRB-NODATE")->text(1), "");

    for (int type : {0, 1}) {
        QTreeWidget* list = List(type);
        ASSERT_EQ(list->columnCount(), 4);
        EXPECT_EQ(list->headerItem()->text(0), "Protocol No.");
        EXPECT_EQ(list->headerItem()->text(1), "Approval Date");
        EXPECT_EQ(list->headerItem()->text(2), "Name (if other than PI)");
        EXPECT_EQ(list->headerItem()->text(3), "Review");
        // At least the widths asked for; wider where the title would not fit the font.
        EXPECT_GE(list->header()->sectionSize(0), 80);
        EXPECT_GE(list->header()->sectionSize(3), 120);
    }
    // The same two numbers are written with new approvals: this one for type 0, the other for type
    // 1.
    EXPECT_EQ(Child<QLineEdit>(*form, "humanAssuranceEdit").text(), "FWA 2958");
    EXPECT_EQ(Child<QLineEdit>(*form, "animalAssuranceEdit").text(), "A7162-05");
    // Filling the fields from the database must not count as an edit by the user.
    EXPECT_EQ(doc->m_bModified, 0);
}

// Follows one date through its three forms: typed and listed as "1/15/2010", stored as
// "2010-01-15", and listed as "01/15/2010" after a reload.
TEST_F(ComplianceFormTest, AnApprovalJustAddedKeepsItsTypedDateAndItsIconUntilReloaded) {
    ClickInTree(100);
    EXPECT_EQ(TreeItem(100)->data(0, RoleImage).toInt(), IMG_NO_APPROVALS);
    calls.clear();
    platform::ScopedDialogScript script;
    QStringList names;
    // The handler runs while the click on the Add button below is being processed, with the dialog
    // open. What has to be compared afterwards is copied out through the captured names.
    script->When("CComplianceDlg", [&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Compliance");
        EXPECT_FALSE(Field(d, "protocolNoEdit").isReadOnly());
        QComboBox& review = Combo(d, "reviewCombo");
        ASSERT_EQ(review.count(), 3);
        EXPECT_EQ((QStringList{review.itemText(0), review.itemText(1), review.itemText(2)}),
                  (QStringList{"Full", "Expedited", ""}));
        Type(d, "protocolNoEdit", "NEW-1");
        // Read by position, "1/15/2010" would be the 5th of January: expired on this day.
        Type(d, "approvalDateEdit", "1/15/2010");
        // Typing sets the focus first, and the focus fills the list, so the items are read only
        // after this step.
        TypeInCombo(d, "nameCombo", "Lee, Chris");
        QComboBox& name = Combo(d, "nameCombo");
        for (int i = 0; i < name.count(); ++i)
            names << name.itemText(i);
        TypeInCombo(d, "reviewCombo", "Expedited");
        Press(d, QDialogButtonBox::Ok);
    });
    Click(*form, "irbAddButton");
    EXPECT_EQ(script->LeftOpen(), QStringList{});
    // The Name list offers the person table, sorted.
    EXPECT_EQ(names, (QStringList{"Adams, Zoe", "Lee, Chris", "Smith, Anna"}));

    QTreeWidgetItem* added = Row(0, "NEW-1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(1), "1/15/2010");
    EXPECT_EQ(added->data(0, CViewFormCompliance::RoleImage).toInt(), 1);
    // The document keeps the typed form as well, not the padded one.
    EXPECT_EQ(doc->m_Project.IRBApprovalDates, QStringList{"1/15/2010"});
    // The tree icon goes from "no approvals" to "all current" without the project being loaded
    // again.
    EXPECT_EQ(TreeItem(100)->data(0, RoleImage).toInt(), IMG_ALL_CURRENT);
    EXPECT_EQ(Count("uspWriteNewCert"), 1);
    // front() is the first command since calls.clear(), so a command with another parameter count
    // running ahead of the write would fail here.
    EXPECT_EQ(calls.front().parameters, 7u);
    EXPECT_EQ(Stored("NEW-1"), QString("%1|0|FWA 2958|2010-01-15|Lee, Chris|Expedited").arg(empty));
    // Adding an approval writes it at once; the project itself is not edited.
    EXPECT_EQ(doc->m_bModified, 0);

    doc->LoadProject(100);
    added = Row(0, "NEW-1");
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->text(1), "01/15/2010");
    EXPECT_EQ(added->data(0, CViewFormCompliance::RoleImage).toInt(), 1);
}

TEST_F(ComplianceFormTest, ANameChosenFromTheListIsKeptAndWritten) {
    ClickInTree(100);
    platform::ScopedDialogScript script;
    QString shown;
    script->When("CComplianceDlg", [&](QDialog& d) {
        Type(d, "protocolNoEdit", "NEW-2");
        Type(d, "approvalDateEdit", "06/01/2010");
        QComboBox& name = Combo(d, "nameCombo");
        // Picks an entry from the drop-down instead of typing it, which takes another path through
        // the combo than the test above.
        ChooseFromList(name, "Lee, Chris");
        EXPECT_FALSE(name.view()->isVisible());
        shown = name.currentText();
        Press(d, QDialogButtonBox::Ok);
    });
    Click(*form, "irbAddButton");
    EXPECT_EQ(script->LeftOpen(), QStringList{});
    EXPECT_EQ(shown, "Lee, Chris");
    // Parts 0 to 4 leave out the review, which this test does not set.
    EXPECT_EQ(Stored("NEW-2").section('|', 0, 4), QString("%1|0|FWA 2958|2010-06-01|Lee, Chris").arg(empty));
}

TEST_F(ComplianceFormTest, EditingKeepsTheProtocolNumberAndChangesTheRest) {
    doc->LoadProject(812);
    Select(0, "IRB-1Y1D");
    calls.clear();
    platform::ScopedDialogScript script;
    script->When("CComplianceDlg", [](QDialog& d) {
        // The number is fixed once an approval exists; when adding, the same field accepts typing.
        EXPECT_TRUE(Field(d, "protocolNoEdit").isReadOnly());
        EXPECT_EQ(Field(d, "protocolNoEdit").text(), "IRB-1Y1D");
        EXPECT_EQ(Field(d, "approvalDateEdit").text(), "01/09/2010");
        EXPECT_EQ(Combo(d, "reviewCombo").currentText(), "Full");
        Type(d, "approvalDateEdit", "01/10/2010");
        TypeInCombo(d, "nameCombo", "Smith, Anna");
        // Clears the review, which is why the stored text checked below ends in a bare bar.
        TypeInCombo(d, "reviewCombo", "");
        Press(d, QDialogButtonBox::Ok);
    });
    Click(*form, "irbEditButton");
    EXPECT_EQ(script->Opened(), QStringList{"CComplianceDlg"});
    EXPECT_EQ(Count("uspUpdateCert"), 1);
    // Still four rows: the edited approval replaces its old entry and is not appended.
    EXPECT_EQ(List(0)->topLevelItemCount(), 4);
    QTreeWidgetItem* edited = Row(0, "IRB-1Y1D");
    ASSERT_NE(edited, nullptr);
    EXPECT_EQ(edited->text(1), "01/10/2010");
    EXPECT_EQ(edited->text(2), "Smith, Anna");
    EXPECT_EQ(edited->text(3), "");
    // One day made the difference: 01/09/2010 had lapsed, while 01/10/2010 is exactly a year old
    // and still current.
    EXPECT_EQ(edited->data(0, CViewFormCompliance::RoleImage).toInt(), 1);
    EXPECT_EQ(Stored("IRB-1Y1D").section('|', 3), "2010-01-10|Smith, Anna|");

    // A double click edits the row under the pointer; Cancel writes nothing.
    script->When("CComplianceDlg", [](QDialog& d) {
        EXPECT_EQ(Field(d, "protocolNoEdit").text(), "AN-2Y");
        Press(d, QDialogButtonBox::Cancel);
    });
    QTreeWidget* iacuc = List(1);
    const QPoint at = iacuc->visualItemRect(Row(1, "AN-2Y")).center();
    // A plain click comes first, as with a real mouse, so the double click lands on a row that is
    // already selected.
    QTest::mouseClick(iacuc->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(iacuc->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(script->Opened(), (QStringList{"CComplianceDlg", "CComplianceDlg"}));
    // Still the single update from the first half, since calls was not cleared in between.
    EXPECT_EQ(Count("uspUpdateCert"), 1);
}

TEST_F(ComplianceFormTest, DeletingRemovesEveryEntryOfTheSameNumberAndDateWithoutAQuestion) {
    doc->LoadProject(913);
    ASSERT_EQ(List(0)->topLevelItemCount(), 3);
    // Two rows match; the first is selected, and its twin has to go with it.
    Select(0, "DUP", "06/01/2010");
    platform::ScopedMessageRecorder recorder;
    calls.clear();
    Click(*form, "irbDeleteButton");
    EXPECT_TRUE(recorder->Texts().isEmpty());
    // One call removes both twins, so the deletion works on number and date and not on a single
    // row.
    EXPECT_EQ(Count("uspDeleteCert"), 1);
    ASSERT_EQ(List(0)->topLevelItemCount(), 1);
    EXPECT_EQ(List(0)->topLevelItem(0)->text(1), "06/02/2010");
    // The document's list shrinks from three entries to one together with the displayed list; the
    // reload below shows that the database agrees.
    EXPECT_EQ(doc->m_Project.IRBIdNos, QStringList{"DUP"});
    doc->LoadProject(913);
    EXPECT_EQ(List(0)->topLevelItemCount(), 1);
}

TEST_F(ComplianceFormTest, EditAndDeleteWithoutASelectionAskForOne) {
    doc->LoadProject(812);
    platform::ScopedDialogScript script;
    const char* buttons[] = {"irbEditButton", "irbDeleteButton", "iacucEditButton", "iacucDeleteButton"};
    for (const char* button : buttons) {
        // A new recorder for each button, so each one must produce its own single message.
        platform::ScopedMessageRecorder recorder;
        Click(*form, button);
        EXPECT_EQ(recorder->Texts(), QStringList{"Please Make A Selection"}) << button;
        ASSERT_EQ(recorder->Messages().size(), 1u);
        EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::OkStop);
    }
    // Showing the lists again forgets the row last selected.
    Select(1, "AN-NODATE");
    // This delete succeeds and shows the list again, so the next press finds no selection although
    // the user never cleared it.
    Click(*form, "iacucDeleteButton");
    platform::ScopedMessageRecorder recorder;
    Click(*form, "iacucDeleteButton");
    EXPECT_EQ(recorder->Texts(), QStringList{"Please Make A Selection"});
    EXPECT_TRUE(script->Opened().isEmpty());
    // calls was never cleared, so this covers the whole test: of all the presses only the one with
    // a selected row reached the database.
    EXPECT_EQ(Count("uspDeleteCert"), 1);
    EXPECT_EQ(List(1)->topLevelItemCount(), 2);
}

TEST_F(ComplianceFormTest, AnInvalidDateWritesNothingUntilCorrectedThenWritesOnce) {
    doc->LoadProject(100);
    calls.clear();
    platform::ScopedDialogScript script;
    script->When("CComplianceDlg", [this](QDialog& d) {
        Type(d, "protocolNoEdit", "AN-NEW");
        // Dates are read month first, so 13 is no valid month even though the text would make
        // sense read day first.
        Type(d, "approvalDateEdit", "13/1/2010");
        platform::ScopedMessageRecorder recorder;
        Press(d, QDialogButtonBox::Ok);
        EXPECT_EQ(recorder->Texts(), QStringList{kInvalidDate});
        EXPECT_TRUE(d.isVisible());
        // The focus returns to the faulty field, ready for the correction.
        EXPECT_EQ(QApplication::focusWidget(), &Field(d, "approvalDateEdit"));
        EXPECT_EQ(Count("uspWriteNewCert"), 0);
        Type(d, "approvalDateEdit", "1/5/2010");
        Press(d, QDialogButtonBox::Ok);
        EXPECT_FALSE(d.isVisible());
        // The same recorder is still active, so the list would have grown if the second OK had
        // complained as well.
        EXPECT_TRUE(recorder->Texts() == QStringList{kInvalidDate});
    });
    Click(*form, "iacucAddButton");
    EXPECT_EQ(Count("uspWriteNewCert"), 1);
    // The closing bars stand for an empty name and an empty review: the dialog does not fill in
    // either by itself.
    EXPECT_EQ(Stored("AN-NEW"), QString("%1|1|A7162-05|2010-01-05||").arg(empty));
    ASSERT_NE(Row(1, "AN-NEW"), nullptr);
    EXPECT_EQ(Row(1, "AN-NEW")->text(1), "1/5/2010");
    EXPECT_EQ(doc->m_Project.IACUCIdNos, QStringList{"AN-NEW"});
}

TEST_F(ComplianceFormTest, AFailedWriteIsToldAndTheApprovalStaysInTheListAndTheTree) {
    // Giving the stored procedure a body that names a missing table makes the write fail inside
    // the database, while the session stays connected and the dialog behaves as usual.
    fixture::Query(admin, "UPDATE vx_procedure SET body = 'SELECT * FROM no_such_table' WHERE name = "
                          "'uspWriteNewCert'");
    ClickInTree(100);
    platform::ScopedMessageRecorder recorder;
    platform::ScopedDialogScript script;
    script->When("CComplianceDlg", [](QDialog& d) {
        Type(d, "protocolNoEdit", "X-1");
        Type(d, "approvalDateEdit", "01/01/2009");
        Press(d, QDialogButtonBox::Ok);
    });
    Click(*form, "irbAddButton");
    ASSERT_GE(recorder->Texts().size(), 2); // the session's own report, then ours
    EXPECT_EQ(recorder->Texts().back(), "Error on Database Write!!!");
    EXPECT_EQ(recorder->Messages().back().kind, platform::MessageKind::OkStop);
    ASSERT_NE(Row(0, "X-1"), nullptr);
    // 01/01/2009 is more than two years back, so the icon says expired. The status comes from the
    // date alone and does not depend on the write.
    EXPECT_EQ(Row(0, "X-1")->data(0, CViewFormCompliance::RoleImage).toInt(), 0);
    EXPECT_EQ(doc->m_Project.IRBIdNos, QStringList{"X-1"});
    EXPECT_EQ(TreeItem(100)->data(0, RoleImage).toInt(), IMG_IRB_EXPIRED);
    // The list, the document and the tree now show an approval that the database does not hold.
    EXPECT_TRUE(Stored("X-1").isEmpty());
}

TEST_F(ComplianceFormTest, TheListsAreSetUpOnceAcrossFileNew) {
    doc->LoadProject(812);
    // A width that set-up would not choose, so a second set-up of the columns would show as a
    // changed width below.
    List(0)->header()->resizeSection(2, 200); // the user widens a column
    app.OnFileNew();
    for (int type : {0, 1}) {
        // Adding the headers a second time would raise this above four.
        EXPECT_EQ(List(type)->columnCount(), 4);
        EXPECT_EQ(List(type)->topLevelItemCount(), 0);
    }
    EXPECT_EQ(List(0)->header()->sectionSize(2), 200);
    EXPECT_EQ(Child<QLineEdit>(*form, "humanAssuranceEdit").text(), "FWA 2958");
    EXPECT_EQ(doc->m_bModified, 0);
}

TEST_F(ComplianceFormTest, TypedAssuranceNumbersEditTheProjectAndSurviveEditAndDelete) {
    doc->LoadProject(913);
    EXPECT_EQ(doc->m_bModified, 0);
    Type(*form, "humanAssuranceEdit", "FWA 9999");
    Type(*form, "animalAssuranceEdit", "A0000-01");
    EXPECT_EQ(doc->m_bModified, 1);
    // Asks the views to copy their fields into the document; until then typed text lives only in
    // the form.
    doc->UpdateAllViews(nullptr, HINT_STORE_PROJECT);
    EXPECT_EQ(doc->m_Project.HumanAssurance, "FWA 9999");
    EXPECT_EQ(doc->m_Project.AnimalAssurance, "A0000-01");

    // Showing the lists again after a delete or an edit keeps what was typed.
    Type(*form, "humanAssuranceEdit", "FWA 7777");
    Select(0, "DUP", "06/02/2010");
    Click(*form, "irbDeleteButton");
    EXPECT_EQ(List(0)->topLevelItemCount(), 2);
    EXPECT_EQ(Child<QLineEdit>(*form, "humanAssuranceEdit").text(), "FWA 7777");
    Type(*form, "animalAssuranceEdit", "A0000-02");
    // No date given, so this takes the first DUP row that is left. The dialog is then confirmed
    // unchanged, because only the redisplay after an edit matters here.
    Select(0, "DUP");
    platform::ScopedDialogScript script;
    script->When("CComplianceDlg", [](QDialog& d) { Press(d, QDialogButtonBox::Ok); });
    Click(*form, "irbEditButton");
    EXPECT_EQ(script->Opened(), QStringList{"CComplianceDlg"});
    EXPECT_EQ(Child<QLineEdit>(*form, "animalAssuranceEdit").text(), "A0000-02");
    EXPECT_EQ(doc->m_bModified, 1);
}

TEST_F(ComplianceFormTest, ARightClickOnTheFormOpensFindProject) {
    platform::ScopedDialogScript script;
    script->When("CFindProjectDlg", [](QDialog& d) { d.reject(); });
    QSignalSpy find(form, &CViewFormCompliance::FindProjectRequested);
    auto& group = Child<QGroupBox>(*form, "irbGroup");
    QTest::mouseClick(&group, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_EQ(find.count(), 0);
    // The point lies near the group's corner, on the form's own background and not on one of the
    // controls inside.
    QTest::mouseClick(&group, Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(find.count(), 1);
    EXPECT_EQ(script->Opened(), QStringList{"CFindProjectDlg"});
    QTest::mouseClick(List(0)->viewport(), Qt::RightButton, {}, QPoint(4, 4));
    EXPECT_EQ(find.count(), 1); // the lists are not the form's background
    EXPECT_EQ(script->Opened().size(), 1);
}

TEST_F(ComplianceFormTest, NameListIsRefilledOnFocusAndKeepsTheTypedText) {
    doc->LoadProject(812);
    platform::ScopedDialogScript script;
    script->When("CComplianceDlg", [](QDialog& d) {
        QComboBox& name = Combo(d, "nameCombo");
        name.setEditText("Someone, Not Listed");
        // The focus has to leave the combo and come back, because gaining it is what refills the
        // list.
        Field(d, "approvalDateEdit").setFocus(Qt::OtherFocusReason);
        name.setFocus(Qt::OtherFocusReason);
        // Three and not six: refilling replaces the entries. The typed name is not among them and
        // still has to survive.
        EXPECT_EQ(name.count(), 3);
        EXPECT_EQ(name.currentText(), "Someone, Not Listed");
        Press(d, QDialogButtonBox::Cancel);
    });
    Click(*form, "irbAddButton");
    EXPECT_EQ(script->Opened(), QStringList{"CComplianceDlg"});
    EXPECT_EQ(Count("uspWriteNewCert"), 0);
}

TEST_F(ComplianceFormTest, Screenshots) {
    CMainFrame* frame = app.MainFrame();
    frame->showNormal();
    frame->resize(1280, 800);
    ClickInTree(812);
    Select(0, "IRB-EX");
    // Lets pending layout and paint events run before the window is measured and pictured.
    QTest::qWait(50);
    EXPECT_EQ(novarel::test::LayoutFaults(*frame), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame, "compliance_tab"));

    platform::ScopedDialogScript script;
    script->When("CComplianceDlg", [&](QDialog& d) {
        QTest::qWait(20);
        EXPECT_EQ(novarel::test::LayoutFaults(d), QStringList{});
        EXPECT_TRUE(novarel::test::SaveScreenshot(d, "compliance_dialog"));
        Press(d, QDialogButtonBox::Cancel);
    });
    Click(*form, "irbEditButton");
    EXPECT_EQ(script->Opened(), QStringList{"CComplianceDlg"});
}

// The demo program's data: a project whose approvals were renewed shows current and lapsed ones,
// and the register lists the approvals of the last two years. Pictures for a person to look at.
TEST(ComplianceOnDemoData, ShowsRenewedApprovalsAndTheRegister) {
    auto dove = fixture::MakeEmbedded();
    fixture::FillDemo(dove, 120);
    CNovarelApp app;
    // Lives for the whole test, because it answers the login here and the register dialog at the
    // end.
    platform::ScopedDialogScript script;
    fixture::ScriptLogin(*script, dove);
    ASSERT_TRUE(app.InitInstance());
    CMainFrame* frame = app.MainFrame();
    frame->showNormal();
    frame->resize(1280, 800);
    CViewFormCompliance* form = frame->ComplianceForm();
    frame->TabWindow()->setCurrentWidget(form);

    // The first project whose two lists together show a current and an expired approval.
    bool mixed = false;
    QTreeWidgetItem* root = frame->Tree()->Root();
    // Both loops stop as soon as mixed is set, which leaves the project found on display for the
    // picture.
    for (int s = 0; s < root->childCount() && !mixed; ++s) {
        QTreeWidgetItem* status = root->child(s);
        status->setExpanded(true);
        for (int i = 0; i < status->childCount() && !mixed; ++i) {
            // Making the item current loads its project into the form, so the lists read below
            // belong to it.
            frame->Tree()->setCurrentItem(status->child(i));
            QSet<int> images;
            for (int list = 0; list < 2; ++list)
                for (int r = 0; r < form->List(list)->topLevelItemCount(); ++r)
                    images
                        << form->List(list)->topLevelItem(r)->data(0, CViewFormCompliance::RoleImage).toInt();
            // The set keeps distinct values and the role is either 0 or 1, so two entries mean
            // that both kinds occur, whichever list they come from.
            mixed = images.size() == 2;
        }
    }
    ASSERT_TRUE(mixed);
    QTest::qWait(50);
    EXPECT_EQ(novarel::test::LayoutFaults(*frame), QStringList{});
    EXPECT_TRUE(novarel::test::SaveScreenshot(*frame, "compliance_tab_demo"));

    int rows = 0;
    // The row count is taken while the dialog is open and checked after trigger() has returned.
    script->When("CIrbListDlg", [&](QDialog& d) {
        d.resize(640, 480);
        rows = Child<QTreeWidget>(d, "irbList").topLevelItemCount();
        QTest::qWait(20);
        EXPECT_EQ(novarel::test::LayoutFaults(d), QStringList{});
        EXPECT_TRUE(novarel::test::SaveScreenshot(d, "irb_register_demo"));
        Press(d, QDialogButtonBox::Ok);
    });
    frame->Action(CMainFrame::ID_IRB)->trigger();
    // Starting from 0, this also fails when the register dialog never opened.
    EXPECT_GT(rows, 0);
}
