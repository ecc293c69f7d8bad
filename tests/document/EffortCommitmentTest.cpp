// Effort commitments: the one rule that reads a percent-effort text, what a person's rows add up to
// on current and pending projects, who is listed as over-committed, and the document reading every
// person's efforts on both engines, a range of people per call where the database offers it, else
// one person per call, the same rows either way.
#include "document/EffortCommitment.h"

#include "app/StoreTest.h"
#include "document/CDoc.h"
#include "document/EffortStore.h"
#include "guimain/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <vellumox/Session.h>

using namespace novarel;

namespace {

TEST(EffortRule, ReadsNumbersSumsAndNotesAndNeverTakesAnUnreadableTextAsZero) {
    struct Case {
        const char* text;
        bool readable;
        double percent;
        bool inKind;
    };
    const Case cases[] = {
        {"25", true, 25, false},      {"25%", true, 25, false},       {" 7.5 % ", true, 7.5, false},
        {"12.5", true, 12.5, false},  {"5 IK", true, 5, true},        {"5IK", true, 5, true},
        {"5+5", true, 10, false},     {"5+3IK", true, 8, true},       {"5+IK", true, 5, true},
        {"5% + 5%", true, 10, false}, {"10 in kind", true, 10, true}, {"10 summer", true, 10, false},
        {"150", true, 150, false},    {"0", true, 0, false},          {"", false, 0, false},
        {"   ", false, 0, false},     {"TBD", false, 0, false},       {"IK", false, 0, false},
        {"-5", false, 0, false},      {"5+", false, 0, false},        {"+5", false, 0, false},
        {"1,5", false, 0, false},     {"5 IK 5", false, 0, false},    {"5%%", false, 0, false},
        {"1e2", false, 0, false},     {"5..5", false, 0, false},
    };
    for (const Case& c : cases) {
        const EffortReading r = ReadEffort(QString::fromUtf8(c.text));
        EXPECT_EQ(r.readable, c.readable) << '"' << c.text << '"';
        EXPECT_DOUBLE_EQ(r.percent, c.percent) << '"' << c.text << '"';
        EXPECT_EQ(r.inKind, c.inKind) << '"' << c.text << '"';
    }
    EXPECT_DOUBLE_EQ(PersonMonths(25), 3.0);
    EXPECT_EQ(MonthsText(12.5), "1.5");
    EXPECT_EQ(PercentText(100.5), "100.5 %");
    EXPECT_EQ(PercentText(33.3 + 33.3 + 33.4), "100 %");
}

// Projects as the tree read them: two current (Active 0, Clinical 4), one pending (3), one closed.
const CommitmentProjects kProjects = {{1, {812, 0, "Airway"}},
                                      {2, {913, 4, "Sleep"}},
                                      {3, {300, 3, "Pending grant"}},
                                      {4, {400, 1, "Closed study"}}};

store::EffortRow Row(std::int32_t projectId, const char* percent) {
    store::EffortRow row;
    row.projectId = projectId;
    row.costCenter = kProjects.at(projectId).costCenter;
    row.percent = QString::fromUtf8(percent);
    return row;
}

CPersonRec Person(std::int32_t id, const char* name, std::int32_t status = 0) {
    CPersonRec p;
    p.PersId = id;
    p.FullName = QString::fromUtf8(name);
    p.Status = status;
    return p;
}

TEST(EffortCommitment, AddsCurrentAndPendingApartAndLeavesOtherProjectsOut) {
    const Commitment c = ComputeCommitment(
        {Row(4, "80"), Row(3, "20"), Row(2, "5+5 IK"), Row(1, "TBD"), Row(1, "33.3")}, kProjects);
    EXPECT_DOUBLE_EQ(c.current, 43.3);
    EXPECT_DOUBLE_EQ(c.pending, 20);
    EXPECT_DOUBLE_EQ(c.Total(true), 63.3);
    EXPECT_EQ(c.unreadable, 1);
    ASSERT_EQ(c.shares.size(), 4u); // the closed project's row takes no time
    EXPECT_EQ(SharesText(c, false), "812: TBD (unreadable); 812: 33.3 %; 913: 10 % IK");
    EXPECT_EQ(SharesText(c, true), "812: TBD (unreadable); 812: 33.3 %; 913: 10 % IK; 300: 20 % (pending)");
    // A row on a project the tree does not know (made since it was read) takes no time either.
    store::EffortRow unknown = Row(1, "50");
    unknown.projectId = 99;
    EXPECT_TRUE(ComputeCommitment({unknown}, kProjects).shares.empty());
}

TEST(EffortWatch, ListsPeopleAboveTheThresholdHighestFirstAndPendingOnlyWhenAsked) {
    const std::map<std::int32_t, CPersonRec> persons = {{1, Person(1, "Exactly, Hundred")},
                                                        {2, Person(2, "Over, Half")},
                                                        {3, Person(3, "Thirds, Three")},
                                                        {4, Person(4, "Pending, Pat")},
                                                        {5, Person(5, "Gone, Inactive", 1)}};
    const std::map<std::int32_t, std::vector<store::EffortRow>> efforts = {
        {1, {Row(1, "60"), Row(2, "40")}},
        {2, {Row(1, "50"), Row(2, "50.5 IK")}},
        {3, {Row(1, "33.3"), Row(2, "33.3"), Row(1, "33.4")}},
        {4, {Row(1, "90"), Row(3, "25")}},
        {5, {Row(1, "200")}},
        {6, {Row(1, "300")}}, // nobody in the person table
    };
    const auto names = [](const std::vector<WatchEffort>& rows) {
        QStringList out;
        for (const WatchEffort& r : rows)
            out << QStringLiteral("%1 %2").arg(r.fullName, PercentText(r.total));
        return out;
    };
    EXPECT_EQ(names(ComputeEffortWatch(efforts, persons, kProjects, {})), QStringList{"Over, Half 100.5 %"});
    EXPECT_EQ(names(ComputeEffortWatch(efforts, persons, kProjects, {100, true})),
              (QStringList{"Pending, Pat 115 %", "Over, Half 100.5 %"}));
    EXPECT_EQ(names(ComputeEffortWatch(efforts, persons, kProjects, {80, false})),
              (QStringList{"Over, Half 100.5 %", "Exactly, Hundred 100 %", "Thirds, Three 100 %",
                           "Pending, Pat 90 %"}));
    EXPECT_TRUE(OverCommitted(100.5, 100));
    EXPECT_FALSE(OverCommitted(33.3 + 33.3 + 33.4, 100));

    const auto rows = ComputeEffortWatch(efforts, persons, kProjects, {100, true});
    EXPECT_EQ(WatchEffortCsv(rows, true), "Person,Total %,Person-Months,Projects,Unreadable\r\n"
                                          "\"Pending, Pat\",115,13.8,812: 90 %; 300: 25 % (pending),0\r\n"
                                          "\"Over, Half\",100.5,12.1,812: 50 %; 913: 50.5 % IK,0\r\n");
}

// The document reads every active person's efforts, a slice at a time, and keeps a person's rows
// in step when they are read again (as the staff record does).
class EffortRead : public fixture::StoreTest {};

TEST_P(EffortRead, ReadsEveryPersonASliceAtATimeAndFollowsARowAddedSince) {
    const auto asthma = fixture::AddProject(ado, {913.0f, 0, "Smith, Anna", "Airway inflammation"});
    const auto sleep = fixture::AddProject(ado, {812.0f, 4, "Jones, Bea", "Sleep and memory"});
    const auto pending = fixture::AddProject(ado, {300.0f, 3, "Jones, Bea", "Pending grant"});
    std::vector<std::int32_t> people;
    for (int i = 0; i < 12; ++i) {
        const QString last = QStringLiteral("Person%1").arg(i);
        const auto id = fixture::AddPerson(ado, last, "Pat", QStringLiteral("p%1").arg(i));
        fixture::AddEffort(ado, asthma, id, last, i % 2 ? "60" : "40", "Key Personnel");
        fixture::AddEffort(ado, sleep, id, last, i % 3 ? "40" : "41", "Key Personnel");
        people.push_back(id);
    }
    CDoc doc;
    fixture::SignIn(doc.m_ADO, dove);
    doc.ReadEffortsByRange(1);
    doc.LoadPersonTable();
    for (std::int32_t status : {0, 4, 3})
        doc.FillStatusNode(status, QDate(2011, 1, 10));
    int changes = 0;
    QObject::connect(&doc, &CDoc::EffortsChanged, [&changes] { ++changes; });

    doc.StartEffortRead();
    const int total = doc.EffortReadTotal();
    EXPECT_GE(total, 12);
    int slices = 0;
    // A budget of nothing still reads one person per slice.
    while (doc.ContinueEffortRead(std::chrono::milliseconds(0))) {
        ++slices;
        EXPECT_EQ(doc.EffortReadCount(), slices);
        EXPECT_EQ(changes, 0); // the watch hears once, when all are read
    }
    EXPECT_EQ(slices + 1, total);
    EXPECT_TRUE(doc.EffortReadDone());
    EXPECT_FALSE(doc.EffortReadFailed());
    EXPECT_EQ(changes, 1);

    // 60 + 41 is over 100; 60 + 40 is exactly 100 and not (persons 1, 5, 7, 11); the rest are under.
    QStringList over;
    for (const WatchEffort& e : doc.EffortWatch({}))
        over << QStringLiteral("%1=%2").arg(e.fullName).arg(e.total);
    EXPECT_EQ(over, (QStringList{"Person3, Pat=101", "Person9, Pat=101"}));

    // A pending effort added since, read again for the person: the watch takes it up.
    fixture::AddEffort(ado, pending, people[2], "Person2", "25", "Key Personnel");
    const auto rows = store::LoadPersonEfforts(doc.m_ADO, people[2], store::EffortColumnsFull);
    ASSERT_TRUE(rows.Ok());
    doc.NotePersonEfforts(people[2], rows.Value());
    EXPECT_EQ(changes, 2);
    const Commitment c = doc.CommitmentOf(people[2]);
    EXPECT_DOUBLE_EQ(c.current, 80);
    EXPECT_DOUBLE_EQ(c.pending, 25);
    const auto withPending = doc.EffortWatch({100, true});
    ASSERT_EQ(withPending.size(), 3u);
    EXPECT_EQ(withPending.front().fullName, "Person2, Pat");
    EXPECT_DOUBLE_EQ(withPending.front().total, 105);
}

// Every person's rows as one text per person, so that a difference shows where it is.
std::vector<std::string> RowLines(const CDoc& doc) {
    std::vector<std::string> lines;
    for (const auto& [persId, rows] : doc.PersonEffortRows()) {
        QString line = QString::number(persId) + ':';
        for (const store::EffortRow& r : rows)
            line += QStringLiteral(" [%1|%2|%3|%4|%5|%6|%7|%8]")
                        .arg(r.peId)
                        .arg(static_cast<double>(r.costCenter), 0, 'g', 9)
                        .arg(r.position, r.percent)
                        .arg(r.projectId)
                        .arg(r.grantId)
                        .arg(r.start, r.finish);
        lines.push_back(line.toStdString());
    }
    return lines;
}

struct EffortPass {
    std::vector<std::string> rows;
    int total = 0, slices = 0, perPersonCalls = 0, rangeCalls = 0, changes = 0;
    std::vector<std::string> reports;
};

TEST_P(EffortRead, ARangeOfPeoplePerCallReadsTheRowsReadPersonByPerson) {
    const QDate today(2010, 3, 15);
    fixture::FillDemo(dove, 150, today);
    // Beside the demo's mix: a person on none, an inactive person inside a range (never read), and
    // rows of one person on a project that sorts before another's by cost center but after it by id.
    const auto late = fixture::AddProject(ado, {100.5f, 0, "Ng, Tam", "Late but first"});
    const auto alone = fixture::AddPerson(ado, "Alone", "Al", "alone");
    const auto gone = fixture::AddPerson(ado, "Gone", "Gil", "gone");
    fixture::AddEffort(ado, late, gone, "Gone", "50", "Key Personnel");
    fixture::Query(ado, "UPDATE pers SET Status = 1 WHERE PersId = " + std::to_string(gone));
    const auto mixed = fixture::AddPerson(ado, "Mixed", "Max", "mixed");
    const auto early = fixture::AddProject(ado, {99999.0f, 0, "Ng, Tam", "Early but last"});
    fixture::AddEffort(ado, early, mixed, "Mixed", "10", "Key Personnel");
    fixture::AddEffort(ado, late, mixed, "Mixed", "TBD", "Key Personnel");

    const auto pass = [&](int range) {
        EffortPass result;
        CDoc doc;
        auto options = vellumox::GetOptions(doc.m_ADO);
        options.odbcDriver = "PostgreSQL Unicode";
        options.reporter = [&](const std::string& text) { result.reports.push_back(text); };
        options.trace = [&](const std::string& command, std::size_t) {
            result.perPersonCalls += command == "uspLoadPEbyPersId";
            result.rangeCalls += command == store::kEffortsOfPersIdRange;
        };
        vellumox::SetOptions(doc.m_ADO, options);
        EXPECT_TRUE(doc.SignIn(QString::fromStdString(dove.server), QString::fromStdString(dove.user),
                               QString::fromStdString(dove.password)));
        doc.ReadEffortsByRange(range);
        doc.LoadPersonTable();
        for (std::int32_t status : {0, 4, 3, 1, 2, 5})
            doc.FillStatusNode(status, today);
        QObject::connect(&doc, &CDoc::EffortsChanged, [&result] { ++result.changes; });
        doc.StartEffortRead();
        result.total = doc.EffortReadTotal();
        // A budget of nothing reads one call's worth per slice.
        do
            ++result.slices;
        while (doc.ContinueEffortRead(std::chrono::milliseconds(0)));
        EXPECT_TRUE(doc.EffortReadDone());
        EXPECT_FALSE(doc.EffortReadFailed());
        EXPECT_EQ(doc.EffortReadCount(), doc.EffortReadTotal());
        result.rows = RowLines(doc);
        EXPECT_EQ(doc.PersonEffortRows().count(gone), 0u);
        EXPECT_EQ(doc.PersonEffortRows().at(alone).size(), 0u);
        EXPECT_EQ(SharesText(doc.CommitmentOf(mixed), true), "100.5: TBD (unreadable); 99999: 10 %");
        return result;
    };

    const EffortPass byPerson = pass(1);
    EXPECT_EQ(byPerson.rangeCalls, 0);
    EXPECT_EQ(byPerson.perPersonCalls, byPerson.total);
    EXPECT_EQ(byPerson.slices, byPerson.total);
    ASSERT_GT(byPerson.total, 40);
    EXPECT_EQ(static_cast<std::size_t>(byPerson.total), byPerson.rows.size());
    // Ranges of seven, the last one short; and the program's own, everyone in one call here.
    for (const int range : {7, CDoc::kEffortRange}) {
        const EffortPass byRange = pass(range);
        EXPECT_TRUE(byRange.reports.empty()) << byRange.reports.front();
        EXPECT_EQ(byRange.perPersonCalls, 0);
        EXPECT_EQ(byRange.rangeCalls, (byPerson.total + range - 1) / range) << range;
        EXPECT_EQ(byRange.slices, byRange.rangeCalls);
        EXPECT_EQ(byRange.changes, 1);
        EXPECT_EQ(byRange.rows, byPerson.rows) << range;
    }

    // A database made before the read of a range: read person by person, without a word.
    if (GetParam() == fixture::Engine::Embedded)
        fixture::Query(ado, "DELETE FROM vx_procedure WHERE name = 'uspLoadPEbyPersIdRange'");
    else
        novarel::test::RunPgSql("DROP FUNCTION usploadpebypersidrange(integer, integer)", "Dove");
    const EffortPass without = pass(CDoc::kEffortRange);
    EXPECT_TRUE(without.reports.empty()) << without.reports.front();
    EXPECT_EQ(without.rangeCalls, 0);
    EXPECT_EQ(without.perPersonCalls, byPerson.total);
    EXPECT_EQ(without.rows, byPerson.rows);
}

NOVAREL_ON_BOTH_ENGINES(EffortRead);

} // namespace
