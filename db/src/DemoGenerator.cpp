#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <memory>
#include <novarel_db/DemoGenerator.h>
#include <novarel_db/DoveSession.h>
#include <set>
#include <string_view>

namespace novarel::db {

namespace {

// splitmix64: the same numbers on every platform and library, unlike <random>'s distributions.
class Random {
public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    std::uint64_t m_state;
};

// Days since 1970-01-01 <-> civil date (Howard Hinnant's algorithms).
long DaysFromCivil(int y, int m, int d) {
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

DemoDate CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

std::string Iso(long days) {
    const DemoDate date = CivilFromDays(days);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year % 10000, date.month % 100, date.day % 100);
    return text;
}

// The same calendar day n years earlier or later (Feb 29 becomes Feb 28).
long AddYears(long days, int years) {
    DemoDate date = CivilFromDays(days);
    date.year += years;
    if (date.month == 2 && date.day == 29)
        date.day = 28;
    return DaysFromCivil(date.year, date.month, date.day);
}

const std::array<std::string_view, 64> kFirstNames = {
    "James",   "Mary",      "Robert",  "Patricia", "John",        "Jennifer", "Michael", "Linda",
    "David",   "Elizabeth", "William", "Barbara",  "Richard",     "Susan",    "Joseph",  "Jessica",
    "Thomas",  "Sarah",     "Charles", "Karen",    "Christopher", "Lisa",     "Daniel",  "Nancy",
    "Matthew", "Betty",     "Anthony", "Margaret", "Mark",        "Sandra",   "Donald",  "Ashley",
    "Steven",  "Kimberly",  "Paul",    "Emily",    "Andrew",      "Donna",    "Joshua",  "Michelle",
    "Kenneth", "Carol",     "Kevin",   "Amanda",   "Brian",       "Melissa",  "George",  "Deborah",
    "Wei",     "Priya",     "Hiroshi", "Olga",     "Ahmed",       "Fatima",   "Carlos",  "Lucia",
    "Tomasz",  "Ingrid",    "Rajesh",  "Mei",      "Kwame",       "Amara",    "Sven",    "Aisha"};

const std::array<std::string_view, 80> kLastNames = {
    "Smith",     "Johnson",  "Williams",  "Brown",    "Jones",    "Garcia",   "Miller",     "Davis",
    "Rodriguez", "Martinez", "Hernandez", "Lopez",    "Gonzalez", "Wilson",   "Anderson",   "Thomas",
    "Taylor",    "Moore",    "Jackson",   "Martin",   "Lee",      "Perez",    "Thompson",   "White",
    "Harris",    "Sanchez",  "Clark",     "Ramirez",  "Lewis",    "Robinson", "Walker",     "Young",
    "Allen",     "King",     "Wright",    "Scott",    "Torres",   "Nguyen",   "Hill",       "Flores",
    "Green",     "Adams",    "Nelson",    "Baker",    "Hall",     "Rivera",   "Campbell",   "Mitchell",
    "Carter",    "Roberts",  "Chen",      "Patel",    "Kowalski", "Nakamura", "Okafor",     "Lindqvist",
    "Novak",     "Schmidt",  "Rossi",     "Dubois",   "Ivanova",  "O'Brien",  "McAllister", "Fitzgerald",
    "Haddad",    "Mensah",   "Sorensen",  "Yamamoto", "Khan",     "Gupta",    "Fischer",    "Weber",
    "Moreau",    "Silva",    "Costa",     "Larsen",   "Berg",     "Morgan",   "Reyes",      "Brooks"};

const std::array<std::string_view, 24> kTopics = {"Insulin Resistance",
                                                  "Tumor Angiogenesis",
                                                  "Cardiac Remodeling",
                                                  "Neural Plasticity",
                                                  "Bone Density Loss",
                                                  "Chronic Kidney Disease",
                                                  "Asthma Exacerbations",
                                                  "Hepatic Fibrosis",
                                                  "Sleep Apnea",
                                                  "Alzheimer's Disease",
                                                  "Breast Cancer Metastasis",
                                                  "Type 2 Diabetes",
                                                  "Prostate Cancer",
                                                  "Atrial Fibrillation",
                                                  "Major Depression",
                                                  "Childhood Obesity",
                                                  "Sepsis",
                                                  "Osteoarthritis",
                                                  "Multiple Sclerosis",
                                                  "HIV Latency",
                                                  "Influenza Immunity",
                                                  "Stroke Recovery",
                                                  "Opioid Use Disorder",
                                                  "Macular Degeneration"};

const std::array<std::string_view, 12> kApproaches = {"Mechanisms of",
                                                      "Genetic Determinants of",
                                                      "A Randomized Trial of Exercise in",
                                                      "Biomarkers for Early Detection of",
                                                      "Targeted Therapy for",
                                                      "Imaging Studies of",
                                                      "Inflammatory Pathways in",
                                                      "Epigenetic Regulation of",
                                                      "Community Intervention for",
                                                      "Metabolic Signaling in",
                                                      "Outcomes Research in",
                                                      "Novel Drug Delivery for"};

const std::array<std::string_view, 10> kPopulations = {
    "Older Adults",  "Rural Women",           "Veterans", "Adolescents",      "Hispanic Families",
    "a Mouse Model", "Primary Care Patients", "Twins",    "Cancer Survivors", "Preterm Infants"};

const std::array<std::string_view, 10> kSponsors = {"NIH/NCI",
                                                    "NIH/NHLBI",
                                                    "NIH/NIA",
                                                    "NIH/NIDDK",
                                                    "NIH/NIMH",
                                                    "NSF",
                                                    "American Heart Association",
                                                    "Department of Defense",
                                                    "Howard Hughes Medical Institute",
                                                    "American Cancer Society"};

const std::array<std::string_view, 8> kMechanisms = {"R01", "R21", "R03", "K23", "P30", "U01", "R34", "K01"};
const std::array<std::string_view, 8> kInstitutes = {"CA", "HL", "AG", "DK", "MH", "NS", "AI", "GM"};
const std::array<std::string_view, 6> kStreets = {"Maple Ave", "Oak St",    "Cedar Ln",
                                                  "Elm St",    "Park Blvd", "Lincoln Rd"};
const std::array<std::string_view, 8> kCities = {"Omaha",   "Lincoln",      "Council Bluffs", "Bellevue",
                                                 "Kearney", "Grand Island", "Norfolk",        "Fremont"};

// Grant statuses in a realistic mix, every one of them present.
const std::array<int, 20> kStatusMix = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 4, 4, 5, 5};

enum class Kind { Int, IdOrNone, Real, Text, Date };

struct Column {
    const char* name;
    Kind kind;
};

// Multi-row INSERTs through prepared text statements: one round trip per batch.
class Inserter {
public:
    Inserter(DoveSession& db, Dbms dbms, std::string table, std::vector<Column> columns)
        : m_db(db), m_dbms(dbms), m_table(std::move(table)), m_columns(std::move(columns)) {}

    // Rows are kept until Flush, which writes them in batches; the caller flushes the
    // tables parents first, so every foreign key holds when its row arrives.
    void Add(std::vector<SqlValue> row) {
        for (SqlValue& value : row)
            m_values.push_back(std::move(value));
        ++m_total;
    }

    void Flush() {
        const std::size_t width = m_columns.size();
        std::size_t done = 0;
        std::vector<SqlValue> batch;
        while (done < m_values.size()) {
            const std::size_t rows = std::min<std::size_t>(kBatch, (m_values.size() - done) / width);
            if (static_cast<int>(rows) != m_preparedRows) {
                m_sql = Statement(static_cast<int>(rows));
                m_preparedRows = static_cast<int>(rows);
            }
            batch.assign(m_values.begin() + static_cast<std::ptrdiff_t>(done),
                         m_values.begin() + static_cast<std::ptrdiff_t>(done + rows * width));
            m_db.Run(m_sql, batch);
            done += rows * width;
        }
        m_values.clear();
    }

    int Total() const { return m_total; }

private:
    static constexpr int kBatch = 100;

    std::string Marker(Kind kind) const {
        const bool pg = m_dbms == Dbms::PostgreSql;
        switch (kind) {
        case Kind::Int:
            return "?";
        case Kind::IdOrNone: // 0: none
            return "NULLIF(?, 0)";
        case Kind::Real: // -999: no amount
            return pg ? "CAST(NULLIF(CAST(? AS double precision), -999) AS real)" : "NULLIF(?, -999)";
        case Kind::Text:
            return "?";
        case Kind::Date: // '': no date
            return pg ? "CAST(NULLIF(?, '') AS date)" : "NULLIF(?, '')";
        }
        return "?";
    }

    std::string Statement(int rows) const {
        std::string names, row;
        for (const Column& column : m_columns) {
            names += (names.empty() ? "" : ", ") + std::string(column.name);
            row += (row.empty() ? "(" : ", ") + Marker(column.kind);
        }
        row += ")";
        std::string sql = "INSERT INTO " + m_table + " (" + names + ") VALUES ";
        for (int i = 0; i < rows; ++i)
            sql += (i ? ", " : "") + row;
        return sql;
    }

    DoveSession& m_db;
    Dbms m_dbms;
    std::string m_table;
    std::vector<Column> m_columns;
    std::vector<SqlValue> m_values;
    std::string m_sql;
    int m_preparedRows = -1, m_total = 0;
};

SqlValue T(std::string text) {
    return SqlValue::Text(std::move(text));
}
SqlValue I(int value) {
    return SqlValue::Int(value);
}
SqlValue F(float value) {
    return SqlValue::Float(value);
}

struct Person {
    int id;
    std::string last, first;
    std::string Full() const { return last + ", " + first; }
};

class Generation {
public:
    Generation(DoveSession& db, Dbms dbms, const DemoOptions& options)
        : m_db(db), m_dbms(dbms), m_options(options), m_random(options.seed),
          m_today(DaysFromCivil(options.today.year, options.today.month, options.today.day)) {}

    DemoCounts Run();
    // Deletes every row above the ids found when Run started, children first.
    void Undo();

private:
    int MaxId(const std::string& table, const std::string& column) {
        m_db.Run("SELECT coalesce(max(" + column + "), 0) AS m FROM " + table);
        return m_db.Session().GetIntField("m");
    }

    std::string TrainingDate() {
        const int kind = m_random.Below(10);
        if (kind == 0)
            return "1901-01-01"; // not applicable
        if (kind == 1)
            return "";
        return Iso(m_today - m_random.Between(0, 5 * 365));
    }

    void MakePersons(int count);
    void MakeSubjects(int count);
    void MakeProject(int index);
    void MakeApprovals(int projectId, int profile, const Person& pi, int& hs, int& animals);
    void MakeReleases(int projectId, long start);
    void Sequences();

    DoveSession& m_db;
    Dbms m_dbms;
    const DemoOptions& m_options;
    Random m_random;
    long m_today;
    DemoCounts m_counts;
    std::vector<Person> m_persons;
    std::array<int, 9> m_base{};
    bool m_started = false;
    std::set<std::string> m_userNames;
    int m_grantId = 0, m_projectId = 0, m_approvalId = 0, m_persId = 0, m_peId = 0, m_historyId = 0,
        m_subjectId = 0, m_firstSubject = 0, m_requestId = 0, m_releaseId = 0, m_protocol = 0;
    std::unique_ptr<Inserter> m_grants, m_projects, m_approvals, m_pers, m_pe, m_history, m_subjects,
        m_requests, m_releases, m_releaseSubjects;
};

void Generation::MakePersons(int count) {
    for (int i = 0; i < count; ++i) {
        Person person{++m_persId, std::string(m_random.Pick(kLastNames)),
                      std::string(m_random.Pick(kFirstNames))};
        std::string base;
        base += static_cast<char>(std::tolower(static_cast<unsigned char>(person.first[0])));
        for (char c : person.last)
            if (std::isalpha(static_cast<unsigned char>(c)))
                base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string user = base;
        for (int n = 2; !m_userNames.insert(user).second; ++n)
            user = base + std::to_string(n);
        const int status = m_random.Chance(80) ? 0 : m_random.Between(1, 3);
        const char* others = m_random.Chance(20) ? "HIPAA 2009; GCP refresher" : "";
        // Every fifth person's CITI training is "not applicable", besides the random ones.
        const std::string citi = i % 5 == 0 ? "1901-01-01" : TrainingDate();
        m_pers->Add({I(person.id), T(person.last), T(person.first), T(person.Full()), T(user), T(citi),
                     T(TrainingDate()), T(TrainingDate()), T(others), I(status)});
        m_persons.push_back(std::move(person));
    }
    m_counts.persons = count;
}

void Generation::MakeSubjects(int count) {
    m_firstSubject = m_subjectId + 1;
    for (int i = 0; i < count; ++i) {
        const std::string last(m_random.Pick(kLastNames));
        const std::string first(m_random.Pick(kFirstNames));
        const long birth = m_today - m_random.Between(6 * 365, 80 * 365);
        const bool child = birth > m_today - 18 * 365;
        const std::string parent =
            child ? std::string(m_random.Pick(kLastNames)) + ", " + std::string(m_random.Pick(kFirstNames))
                  : "";
        const std::string address =
            std::to_string(m_random.Between(100, 9999)) + " " + std::string(m_random.Pick(kStreets)) +
            (m_random.Chance(15) ? ", Apt " + std::to_string(m_random.Between(1, 40)) : "");
        char phone[16];
        std::snprintf(phone, sizeof phone, "402-%03d-%04d", m_random.Between(200, 999),
                      m_random.Between(0, 9999));
        const bool secondPhone = m_random.Chance(40);
        m_subjects->Add({I(++m_subjectId), T(last), T(first), T(parent), T(Iso(birth)), T(address),
                         T(std::string(m_random.Pick(kCities))), T("NE"), I(m_random.Between(68001, 69367)),
                         T(phone), T(m_random.Chance(50) ? "Home" : "Cell"),
                         T(secondPhone ? "402-555-0" + std::to_string(m_random.Between(100, 199)) : "0"),
                         T(secondPhone ? "Work" : ""),
                         T(m_random.Chance(70) ? std::string(1, static_cast<char>(std::tolower(first[0]))) +
                                                     "." + std::to_string(m_subjectId) + "@example.org"
                                               : ""),
                         T(m_random.Chance(50) ? "F" : "M"), T(m_random.Chance(60) ? "Phone" : "Mail")});
    }
    m_counts.subjects = count;
}

void Generation::MakeApprovals(int projectId, int profile, const Person& pi, int& hs, int& animals) {
    // Profiles, so that every currency state occurs: 0 IRB current, 1 IRB expired,
    // 2 IACUC current, 3 IACUC expired, 4 both current, 5 both expired, 6 exempt IRB,
    // 7 no approval, 8 IRB approved exactly a year ago (still current).
    const bool irb =
        profile == 0 || profile == 1 || profile == 4 || profile == 5 || profile == 6 || profile == 8;
    const bool iacuc = profile == 2 || profile == 3 || profile == 4 || profile == 5;
    hs = irb ? 1 : 0;
    animals = iacuc ? 1 : 0;
    auto write = [&](int type, long newest, int renewals, int yearsApart, const std::string& name) {
        char idNo[32];
        ++m_protocol;
        if (type == 0)
            std::snprintf(idNo, sizeof idNo, "%d-%03d-%02d", 100 + m_protocol % 900, m_protocol % 1000,
                          m_protocol % 97);
        else
            std::snprintf(idNo, sizeof idNo, "%02d-%03d-%02d", m_protocol % 100, m_protocol % 1000,
                          1 + m_protocol % 12);
        for (int r = renewals - 1; r >= 0; --r) {
            const long date = AddYears(newest, -r * yearsApart);
            const char* review = type == 0 ? (m_random.Chance(60) ? "Expedited" : "Full") : "";
            m_approvals->Add({I(++m_approvalId), I(projectId), I(type),
                              T(type == 0 ? "FWA 2958" : "A7162-05"), T(idNo), T(Iso(date)), T(name),
                              T(review)});
            ++m_counts.approvals;
        }
    };
    if (irb) {
        long newest;
        std::string name;
        if (profile == 8)
            newest = AddYears(m_today, -1);
        else if (profile == 1 || profile == 5)
            newest = AddYears(m_today, -1) - m_random.Between(1, 700);
        else if (profile == 6) {
            newest = m_today - m_random.Between(800, 2500);
            name = "Exempt";
        } else
            newest = m_today - m_random.Between(0, 364);
        if (name.empty() && m_random.Chance(10))
            name = pi.first + " " + pi.last;
        write(0, newest, m_random.Between(2, 5), 1, name);
    }
    if (iacuc) {
        const long newest = profile == 3 || profile == 5 ? AddYears(m_today, -3) - m_random.Between(1, 700)
                                                         : m_today - m_random.Between(0, 3 * 365 - 1);
        write(1, newest, m_random.Between(2, 3), 3, "");
    }
}

void Generation::MakeReleases(int projectId, long start) {
    const int subjects = m_subjectId - m_firstSubject + 1;
    if (m_random.Chance(18)) {
        for (int r = m_random.Between(1, 2); r > 0; --r) {
            const long when = std::min(m_today, start + m_random.Between(30, 900));
            m_requests->Add({I(++m_requestId), I(projectId),
                             T("Request " + std::to_string(m_requestId) + " - follow-up contacts"),
                             T(Iso(when)), I(m_random.Between(5, 40))});
        }
    }
    if (subjects > 0 && m_random.Chance(12)) {
        for (int r = m_random.Between(1, 2); r > 0; --r) {
            const int releaseId = ++m_releaseId;
            const long when = std::min(m_today, start + m_random.Between(60, 1200));
            m_releases->Add({I(releaseId), I(projectId),
                             T(r == 1 ? "Cohort recall" : "Survey wave " + std::to_string(r)), T(Iso(when))});
            std::set<int> chosen;
            const int want = std::min(subjects, m_random.Between(5, 25));
            while (static_cast<int>(chosen.size()) < want)
                chosen.insert(m_firstSubject + m_random.Below(subjects));
            for (int subject : chosen)
                m_releaseSubjects->Add({I(releaseId), I(subject)});
        }
    }
}

void Generation::MakeProject(int index) {
    const int status = kStatusMix[static_cast<std::size_t>(index % static_cast<int>(kStatusMix.size()))];
    const Person& pi =
        m_persons[static_cast<std::size_t>(m_random.Below(static_cast<int>(m_persons.size())))];
    const int projectId = ++m_projectId;
    const int years = m_random.Between(2, 5);
    long start;
    switch (status) {
    case 3:
        start = m_today + m_random.Between(60, 300);
        break; // pending: not begun
    case 1:
    case 2:
    case 5:
        start = m_today - m_random.Between(years * 365 + 30, years * 365 + 2000);
        break; // over
    default:
        start = m_today - m_random.Between(30, years * 365 - 30);
        break; // running
    }
    const long end = AddYears(start, years) - 1;
    long cyStart = start;
    while (AddYears(cyStart, 1) <= std::min(m_today, end))
        cyStart = AddYears(cyStart, 1);
    const long cyEnd = AddYears(cyStart, 1) - 1;

    // Most projects have a grant of their own; some share the previous project's grant.
    int grantId;
    if (m_grantId > 0 && m_random.Chance(8)) {
        grantId = m_grantId;
    } else {
        grantId = ++m_grantId;
        const std::string grantNo = std::string(m_random.Pick(kMechanisms)) + " " +
                                    std::string(m_random.Pick(kInstitutes)) +
                                    std::to_string(m_random.Between(100000, 199999));
        char yr[8];
        std::snprintf(yr, sizeof yr, "%02d", m_random.Between(1, years));
        m_grants->Add({I(grantId), T(grantNo), T(yr),
                       T(std::string(m_random.Pick(kApproaches)) + " " + std::string(m_random.Pick(kTopics))),
                       T(std::string(m_random.Pick(kSponsors))), I(status)});
        ++m_counts.grants;
    }

    const std::string title = std::string(m_random.Pick(kApproaches)) + " " +
                              std::string(m_random.Pick(kTopics)) + " in " +
                              std::string(m_random.Pick(kPopulations));
    const float total = static_cast<float>(m_random.Between(50, 3000) * 1000);
    const bool funded = status != 2 && status != 3;
    int hs = 0, animals = 0;
    MakeApprovals(projectId, index % 9, pi, hs, animals);
    const std::string description =
        "This project studies " + std::string(m_random.Pick(kTopics)) + " using " +
        (animals ? "animal models" : "clinical cohorts") +
        ". Aims: characterize risk factors, test an intervention, and share data.";
    m_projects->Add(
        {I(projectId),
         I(grantId),
         F(static_cast<float>(10000 + projectId)),
         I(status),
         T(pi.Full()),
         T(title),
         T(Iso(start)),
         T(Iso(end)),
         F(total),
         T(funded ? Iso(cyStart) : ""),
         T(funded ? Iso(cyEnd) : ""),
         F(funded ? total / static_cast<float>(years) : -999.0f),
         T(description),
         T(m_random.Chance(85) ? "None" : "Partial overlap with an R21 under review"),
         I(hs),
         I(animals),
         T(status == 3 || m_random.Chance(50) ? std::to_string(m_random.Between(10, 90) * 2 + 100) : ""),
         T(status == 3 || m_random.Chance(50) ? std::to_string(m_random.Between(1, 40)) : ""),
         T("FWA 2958"),
         T("A7162-05"),
         F(funded ? total * 1.5f : -999.0f),
         F(funded ? total : -999.0f),
         T(Iso(start - m_random.Between(120, 400)))});

    // Efforts: the PI and one to three others; some earlier effort has ended.
    static const std::array<std::string_view, 8> kPercents = {"5",  "10",   "15",  "20",
                                                              "25", "5 IK", "5+5", "2.5"};
    static const std::array<std::string_view, 2> kOthers = {"Co-Investigator", "Key Personnel"};
    std::set<int> onProject{pi.id};
    auto addEffort = [&](const Person& person, std::string_view position) {
        const long from = start + (position == "PI" ? 0 : m_random.Between(0, 200));
        const bool over = status == 1 || status == 2 || status == 5;
        if (over) {
            m_history->Add({I(++m_historyId), I(person.id), I(projectId), I(grantId),
                            T(std::string(m_random.Pick(kPercents))), T(std::string(position)), T(Iso(from)),
                            T(Iso(end))});
            ++m_counts.history;
            return;
        }
        if (m_random.Chance(30) && from + 200 < m_today) {
            // A change of percent: the earlier share is history, the current row starts after it.
            const long change = from + m_random.Between(100, 200);
            m_history->Add({I(++m_historyId), I(person.id), I(projectId), I(grantId),
                            T(std::string(m_random.Pick(kPercents))), T(std::string(position)), T(Iso(from)),
                            T(Iso(change - 1))});
            ++m_counts.history;
            m_pe->Add({I(++m_peId), I(person.id), I(projectId), I(grantId), T(person.last),
                       T(std::string(m_random.Pick(kPercents))), T(std::string(position)), T(Iso(change)),
                       T("")});
        } else {
            m_pe->Add({I(++m_peId), I(person.id), I(projectId), I(grantId), T(person.last),
                       T(std::string(m_random.Pick(kPercents))), T(std::string(position)), T(Iso(from)),
                       T("")});
        }
        ++m_counts.efforts;
    };
    addEffort(pi, "PI");
    for (int others = m_random.Between(1, 3); others > 0; --others) {
        const Person& person =
            m_persons[static_cast<std::size_t>(m_random.Below(static_cast<int>(m_persons.size())))];
        if (onProject.insert(person.id).second)
            addEffort(person, m_random.Pick(kOthers));
    }
    if (status != 3)
        MakeReleases(projectId, start);
}

void Generation::Undo() {
    if (!m_started)
        return;
    const std::array<std::pair<const char*, int>, 9> tables = {
        {{"DELETE FROM releasesubjects WHERE ReleaseId > ?", m_base[8]},
         {"DELETE FROM releases WHERE ReleaseId > ?", m_base[8]},
         {"DELETE FROM releaserequests WHERE RequestId > ?", m_base[7]},
         {"DELETE FROM PEHistory WHERE PEId > ?", m_base[5]},
         {"DELETE FROM pe WHERE PEId > ?", m_base[4]},
         {"DELETE FROM approvals WHERE ApprovalId > ?", m_base[2]},
         {"DELETE FROM projects WHERE ProjectId > ?", m_base[1]},
         {"DELETE FROM subjects WHERE SubjectId > ?", m_base[6]},
         {"DELETE FROM pers WHERE PersId > ?", m_base[3]}}};
    for (const auto& [sql, base] : tables) {
        try {
            m_db.Run(sql, {SqlValue::Int(base)});
        } catch (const DoveError&) {
        }
    }
    try {
        m_db.Run("DELETE FROM grants2 WHERE Grantid > ?", {SqlValue::Int(m_base[0])});
    } catch (const DoveError&) {
    }
}

void Generation::Sequences() {
    if (m_dbms != Dbms::PostgreSql)
        return; // AUTOINCREMENT follows explicit ids by itself
    // Explicit ids leave the identity sequences behind; move them past the highest id.
    static const std::array<std::pair<const char*, const char*>, 9> kKeys = {
        {{"grants2", "grantid"},
         {"projects", "projectid"},
         {"approvals", "approvalid"},
         {"pers", "persid"},
         {"pe", "peid"},
         {"pehistory", "peid"},
         {"subjects", "subjectid"},
         {"releaserequests", "requestid"},
         {"releases", "releaseid"}}};
    for (const auto& [table, column] : kKeys)
        m_db.Run(std::string("SELECT setval(pg_get_serial_sequence('") + table + "', '" + column +
                 "'), coalesce((SELECT max(" + column + ") FROM " + table + "), 0) + 1, false) AS s");
}

DemoCounts Generation::Run() {
    m_grantId = MaxId("grants2", "Grantid");
    m_projectId = MaxId("projects", "ProjectId");
    m_approvalId = MaxId("approvals", "ApprovalId");
    m_persId = MaxId("pers", "PersId");
    m_peId = MaxId("pe", "PEId");
    m_historyId = MaxId("PEHistory", "PEId");
    m_subjectId = MaxId("subjects", "SubjectId");
    m_requestId = MaxId("releaserequests", "RequestId");
    m_releaseId = MaxId("releases", "ReleaseId");
    m_base = {m_grantId,   m_projectId, m_approvalId, m_persId,   m_peId,
              m_historyId, m_subjectId, m_requestId,  m_releaseId};
    m_started = true;
    for (const std::string& name : m_db.Column("SELECT Username AS u FROM pers", "u"))
        m_userNames.insert(name);

    m_grants = std::make_unique<Inserter>(m_db, m_dbms, "grants2",
                                          std::vector<Column>{{"Grantid", Kind::Int},
                                                              {"GrantNo", Kind::Text},
                                                              {"YrFunded", Kind::Text},
                                                              {"GrantTitle", Kind::Text},
                                                              {"Source", Kind::Text},
                                                              {"Status", Kind::Int}});
    m_projects = std::make_unique<Inserter>(
        m_db, m_dbms, "projects",
        std::vector<Column>{
            {"ProjectId", Kind::Int},       {"GrantId", Kind::Int},          {"CC", Kind::Real},
            {"Status", Kind::Int},          {"PiName", Kind::Text},          {"ProjectTitle", Kind::Text},
            {"ProjectStart", Kind::Date},   {"ProjectEnd", Kind::Date},      {"TDir", Kind::Real},
            {"CYStart", Kind::Date},        {"CYEnd", Kind::Date},           {"CDir", Kind::Real},
            {"Description", Kind::Text},    {"Overlap", Kind::Text},         {"HS", Kind::Int},
            {"Animals", Kind::Int},         {"PriorityScore", Kind::Text},   {"Percentile", Kind::Text},
            {"HumanAssurance", Kind::Text}, {"AnimalAssurance", Kind::Text}, {"TFA", Kind::Real},
            {"DRFA", Kind::Real},           {"DateSub", Kind::Date}});
    m_approvals = std::make_unique<Inserter>(m_db, m_dbms, "approvals",
                                             std::vector<Column>{{"ApprovalId", Kind::Int},
                                                                 {"ProjectId", Kind::IdOrNone},
                                                                 {"Type", Kind::Int},
                                                                 {"Assurance", Kind::Text},
                                                                 {"IdNo", Kind::Text},
                                                                 {"ApprovalDate", Kind::Date},
                                                                 {"Name", Kind::Text},
                                                                 {"Review", Kind::Text}});
    m_pers = std::make_unique<Inserter>(m_db, m_dbms, "pers",
                                        std::vector<Column>{{"PersId", Kind::Int},
                                                            {"Lastname", Kind::Text},
                                                            {"Firstname", Kind::Text},
                                                            {"Fullname", Kind::Text},
                                                            {"Username", Kind::Text},
                                                            {"Citi", Kind::Date},
                                                            {"Nih", Kind::Date},
                                                            {"Review", Kind::Date},
                                                            {"Others", Kind::Text},
                                                            {"Status", Kind::Int}});
    m_pe = std::make_unique<Inserter>(m_db, m_dbms, "pe",
                                      std::vector<Column>{{"PEId", Kind::Int},
                                                          {"PersId", Kind::Int},
                                                          {"ProjectId", Kind::Int},
                                                          {"GrantId", Kind::Int},
                                                          {"LastName", Kind::Text},
                                                          {"PTime", Kind::Text},
                                                          {"PPosition", Kind::Text},
                                                          {"Start", Kind::Date},
                                                          {"Finish", Kind::Date}});
    m_history = std::make_unique<Inserter>(m_db, m_dbms, "PEHistory",
                                           std::vector<Column>{{"PEId", Kind::Int},
                                                               {"PersId", Kind::Int},
                                                               {"ProjectId", Kind::Int},
                                                               {"GrantId", Kind::Int},
                                                               {"PTime", Kind::Text},
                                                               {"PPosition", Kind::Text},
                                                               {"Start", Kind::Date},
                                                               {"EndDate", Kind::Date}});
    m_subjects = std::make_unique<Inserter>(m_db, m_dbms, "subjects",
                                            std::vector<Column>{{"SubjectId", Kind::Int},
                                                                {"LastName", Kind::Text},
                                                                {"FirstName", Kind::Text},
                                                                {"Parent", Kind::Text},
                                                                {"Birth", Kind::Date},
                                                                {"Address", Kind::Text},
                                                                {"City", Kind::Text},
                                                                {"State", Kind::Text},
                                                                {"Zip", Kind::Int},
                                                                {"Phone1", Kind::Text},
                                                                {"Phone1Type", Kind::Text},
                                                                {"Phone2", Kind::Text},
                                                                {"Phone2Type", Kind::Text},
                                                                {"Email", Kind::Text},
                                                                {"Sex", Kind::Text},
                                                                {"Contact", Kind::Text}});
    m_requests = std::make_unique<Inserter>(m_db, m_dbms, "releaserequests",
                                            std::vector<Column>{{"RequestId", Kind::Int},
                                                                {"ProjectId", Kind::Int},
                                                                {"Title", Kind::Text},
                                                                {"RequestDate", Kind::Date},
                                                                {"Subjects", Kind::Int}});
    m_releases = std::make_unique<Inserter>(m_db, m_dbms, "releases",
                                            std::vector<Column>{{"ReleaseId", Kind::Int},
                                                                {"ProjectId", Kind::Int},
                                                                {"Title", Kind::Text},
                                                                {"ReleaseDate", Kind::Date}});
    m_releaseSubjects =
        std::make_unique<Inserter>(m_db, m_dbms, "releasesubjects",
                                   std::vector<Column>{{"ReleaseId", Kind::Int}, {"SubjectId", Kind::Int}});

    const int projects = m_options.projects;
    MakePersons(std::max(12, projects * 3 / 10));
    MakeSubjects(std::max(30, projects / 2));
    for (int i = 0; i < projects; ++i)
        MakeProject(i);
    // An IRB approval or two that belong to no project, as the IRB register can write them.
    for (int i = 0; i < std::max(1, projects / 50); ++i) {
        m_approvals->Add({I(++m_approvalId), SqlValue::Int(0), I(0), T("FWA 2958"),
                          T("X-" + std::to_string(m_approvalId)), T(Iso(m_today - m_random.Between(0, 700))),
                          T(""), T("Expedited")});
        ++m_counts.approvals;
    }
    // Parents before children, so the foreign keys hold at every statement.
    for (Inserter* inserter :
         {m_grants.get(), m_pers.get(), m_subjects.get(), m_projects.get(), m_approvals.get(), m_pe.get(),
          m_history.get(), m_requests.get(), m_releases.get(), m_releaseSubjects.get()})
        inserter->Flush();
    m_counts.projects = projects;
    m_counts.efforts = m_pe->Total();
    m_counts.requests = m_requests->Total();
    m_counts.releases = m_releases->Total();
    Sequences();
    return m_counts;
}

} // namespace

DemoCounts DemoGenerator::Fill(DoveSession& session, Dbms dbms, const DemoOptions& options) {
    if (options.projects < 0)
        throw DoveError("the number of projects cannot be negative");
    Generation generation(session, dbms, options);
    if (session.Transactional()) {
        session.Begin();
        try {
            DemoCounts counts = generation.Run();
            session.Commit();
            return counts;
        } catch (...) {
            session.Rollback();
            throw;
        }
    }
    // Through ODBC every statement commits by itself: on an error the rows added are
    // removed again by their ids, which all lie above the highest ids found at the start.
    try {
        return generation.Run();
    } catch (...) {
        generation.Undo();
        throw;
    }
}

bool DemoGenerator::ParseDate(const std::string& text, DemoDate& date) {
    int m = 0, d = 0, y = 0;
    char s1 = 0, s2 = 0, extra = 0;
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c", &m, &s1, &d, &s2, &y, &extra) != 5)
        return false;
    if ((s1 != '/' && s1 != '-') || s2 != s1 || y < 1901 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    const DemoDate check = CivilFromDays(DaysFromCivil(y, m, d));
    if (check.day != d || check.month != m)
        return false;
    date = {y, m, d};
    return true;
}

DemoDate DemoGenerator::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace novarel::db
