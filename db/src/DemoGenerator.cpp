/*
 * Fills a Dove database with invented grants, projects, persons and subjects, and parses and
 * supplies the dates that go with them. Fill opens one transaction and hands over to a Generation,
 * which draws content from a seeded Random and counts dates as day numbers from 1970. Rows go out
 * through one Inserter per table; parents are flushed first because their new ids go into the rows
 * that refer to them. Persons and subjects are therefore made before projects, and a project's
 * grant before the project. Absent values travel as sentinels (0, -999, empty text) that the
 * INSERT turns into NULL.
 */
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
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
    // The seed is the whole state, so two Randoms with one seed give the same sequence. An extra
    // draw shifts whatever is drawn after it, so adding or removing a call changes the data made
    // from there on.
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    // The state moves by a fixed odd step, which takes it through all 2^64 values before it
    // repeats; the shifts and multiplications then scatter neighbouring states. The arithmetic is
    // unsigned, so its wrap-around is well defined.
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be positive: zero would divide by zero. The result lies in 0 to n - 1; the remainder
    // favours small values by an amount too tiny to matter for tables of this size.
    int Below(int n) { return static_cast<int>(Next() % static_cast<std::uint64_t>(n)); }
    // Both ends are included: Between(5, 40) calls Below(36) and adds 5, giving 5 to 40. high must
    // not be less than low.
    int Between(int low, int high) { return low + Below(high - low + 1); }
    // Below(100) gives 0 to 99, so 0 percent never holds and 100 percent holds every time. One
    // number is drawn in either case.
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, std::size_t N> const T& Pick(const std::array<T, N>& items) {
        return items[static_cast<std::size_t>(Below(static_cast<int>(N)))];
    }

private:
    std::uint64_t m_state;
};

// Days since 1970-01-01 <-> civil date (Howard Hinnant's algorithms).
long DaysFromCivil(int y, int m, int d) {
    // Counting the year from March puts the leap day at its end, so January and February belong to
    // the year before. For 1970-01-01 y becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 - 719468 is 0, the first day of the count.
    y -= m <= 2;
    // An era is 400 years or 146097 days, after which the calendar repeats. Integer division
    // rounds towards zero, so a negative year is lowered by 399 first to round down instead.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // (153 * month + 2) / 5 gives the days before a month counted from March as 0. d is not
    // checked against the month's length: a day past its end runs on into the next month, which
    // ParseDate uses to detect impossible dates.
    const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// The inverse of DaysFromCivil: the same shift to a year that begins in March, then era, year,
// month and day are peeled off in turn.
DemoDate CivilFromDays(long z) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Takes out the leap days before dividing by 365. The last day of an era, doe 146096, gives
    // (146096 - 100 + 4 - 1) / 365 = 399; a plain division by 365 would give 400, a year outside
    // the era.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March, so 0 to 9 are March to December and 10 and 11 are January and
    // February. Those two fall in the next civil year, hence the one added to the year below.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (m <= 2)), m, d};
}

// The remainders leave ordinary dates as they are and bound the number of digits, so the text fits
// its 16 bytes. Date columns are bound in this form.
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
    // The day is lowered even when the target is a leap year: 2024-02-29 plus 4 years is
    // 2028-02-28. Without this, 2023-02-29 would run on to March 1.
    if (date.month == 2 && date.day == 29)
        date.day = 28;
    return DaysFromCivil(date.year, date.month, date.day);
}

// Person stores positions in this table and in kLastNames as one byte, so neither may grow past
// 256 entries. The stated size must match the list: missing entries would become empty names.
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

// An approach is followed directly by an entry of kTopics, and in project titles by " in " and an
// entry of kPopulations, so the texts must read on from one another.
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

// Decides the placeholder that Marker writes for a column, and with it which sentinel stands for
// NULL. Int and Text have none: a 0 or an empty text in such a column is stored as it is.
enum class Kind { Int, IdOrNone, Real, Text, Date };

struct Column {
    const char* name;
    Kind kind;
};

// Multi-row INSERTs through prepared text statements: one round trip per batch. Rows wait in a
// batch of at most kBatch; a table whose ids the caller needs is flushed by the caller, which
// gets the ids the database gave, in the order the rows were added.
class Inserter {
public:
    // Also the size of a chunk of projects. A full batch of projects binds 22 columns times 100
    // rows, 2200 parameters in one statement; databases limit that number, so raise this with
    // care.
    static constexpr std::size_t kBatch = 100;

    // Rows must later bring their values in the order of columns, and columns must not be empty,
    // because Rows divides by its size. An empty key means that no ids are returned and that Add
    // may flush by itself.
    Inserter(DoveSession& db, Dbms dbms, std::string table, std::vector<Column> columns, std::string key = {})
        : m_db(db), m_dbms(dbms), m_table(std::move(table)), m_columns(std::move(columns)),
          m_key(std::move(key)) {}

    // Rows of a table without a key to return go out whenever a batch is full; the caller adds
    // parents before children, so every foreign key holds when its row arrives.
    void Add(std::vector<SqlValue> row) {
        // Values of all waiting rows lie in one flat list, in the order the statement binds them.
        // A row with a value too few or too many would shift the rows after it into the wrong
        // columns.
        for (SqlValue& value : row)
            m_values.push_back(std::move(value));
        ++m_total;
        // A table with a key is not flushed here, since the ids would be lost; its caller must
        // keep to kBatch rows and call Flush itself.
        if (m_key.empty() && Rows() >= kBatch)
            Flush();
    }

    // Writes the waiting rows; returns their new ids (when the table has a key to return).
    std::vector<int> Flush() {
        // Stays empty for a table without a key, and when nothing waits. An INSERT with no rows
        // would not be valid SQL, so that case ends before a statement is built.
        std::vector<int> ids;
        const std::size_t rows = Rows();
        if (rows == 0)
            return ids;
        // The SQL text depends only on the number of rows, so full batches share one text and it
        // is rebuilt only when the count changes. With 250 rows it is built for the first 100,
        // reused for the second 100 and built again for the last 50.
        if (static_cast<int>(rows) != m_preparedRows) {
            m_sql = Statement(static_cast<int>(rows));
            m_preparedRows = static_cast<int>(rows);
        }
        if (m_key.empty()) {
            m_db.Run(m_sql, m_values);
        } else {
            // Runs the INSERT and reads the key column of the rows that RETURNING gives back, as
            // text.
            for (const std::string& id : m_db.Column(m_sql, m_key, m_values))
                ids.push_back(std::stoi(id));
            // Callers pair ids with their rows by position, so a missing id would tie children to
            // the wrong parent. The exception makes Fill roll back.
            if (ids.size() != rows)
                throw DoveError("the database gave " + std::to_string(ids.size()) + " ids for " +
                                std::to_string(rows) + " new rows of " + m_table);
            // Ids grow in the order the rows were inserted, within this transaction's batch.
            std::sort(ids.begin(), ids.end());
        }
        // Reached only after the statement has succeeded. When it throws, the waiting values stay,
        // but the transaction is rolled back and the Inserter goes away with its Generation.
        m_values.clear();
        return ids;
    }

    // Counts rows handed to Add, written or still waiting, so a flush does not change it.
    // MakeReleases relies on that to number its requests.
    int Total() const { return m_total; }

private:
    std::size_t Rows() const { return m_values.size() / m_columns.size(); }

    // A sentinel is bound like any other value and becomes NULL inside the database, so one
    // statement text serves rows with and without a value. PostgreSQL needs the casts because
    // NULLIF on a text parameter yields text, which a date column does not accept.
    std::string Marker(Kind kind) const {
        const bool pg = m_dbms == Dbms::PostgreSql;
        switch (kind) {
        case Kind::Int:
            return "?";
        case Kind::IdOrNone: // 0: none
            return "NULLIF(?, 0)";
        // -999 is a whole number that float and double both hold exactly, so the comparison in
        // NULLIF is reliable. A real amount must never be -999.
        case Kind::Real: // -999: no amount
            return pg ? "CAST(NULLIF(CAST(? AS double precision), -999) AS real)" : "NULLIF(?, -999)";
        case Kind::Text:
            return "?";
        case Kind::Date: // '': no date
            return pg ? "CAST(NULLIF(?, '') AS date)" : "NULLIF(?, '')";
        }
        return "?";
    }

    // Two rows of releasesubjects give "INSERT INTO releasesubjects (ReleaseId, SubjectId) VALUES
    // (?, ?), (?, ?)"; a table with a key gets " RETURNING " and the key's name at the end. Table
    // and column names are joined in as text, so they must come from the program itself, never
    // from input.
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
        if (!m_key.empty())
            sql += " RETURNING " + m_key;
        return sql;
    }

    // Held by reference: the session must outlive the Inserter.
    DoveSession& m_db;
    Dbms m_dbms;
    std::string m_table;
    std::vector<Column> m_columns;
    std::string m_key;
    std::vector<SqlValue> m_values;
    std::string m_sql;
    // The starting -1 matches no row count, so the first flush that has rows builds the statement.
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

// A person as the generator keeps it: a few bytes, so that memory stays small at any size.
struct Person {
    // 0 until MakePersons has flushed the person's batch; only then does the person enter
    // m_persons.
    int id = 0;
    std::uint8_t last = 0, first = 0; // indices into kLastNames and kFirstNames
    std::string Last() const { return std::string(kLastNames[last]); }
    std::string First() const { return std::string(kFirstNames[first]); }
    std::string Full() const { return Last() + ", " + First(); }
};

// Approval profiles in believable shares, as the tree shows them by the program's rule (an IRB
// approval current for a year, an IACUC one for three; any expired row marks the project):
// most projects current, some expired, some without approvals. Weights out of 100.
enum class Approvals {
    IrbCurrent,
    IrbYearAgo,
    IacucCurrent,
    BothCurrent,
    Exempt,
    IrbExpired,
    IacucExpired,
    BothExpired,
    IrbExpiredIacucCurrent,
    IrbCurrentIacucExpired,
    None
};
// The weights add up to 100, the range DrawApprovals draws from. Keep that sum: with less, the
// remainder falls to None; with more, the last entries are drawn less often than they say or not
// at all.
const std::array<std::pair<Approvals, int>, 11> kApprovalMix = {{{Approvals::IrbCurrent, 30},
                                                                 {Approvals::IrbYearAgo, 2},
                                                                 {Approvals::IacucCurrent, 12},
                                                                 {Approvals::BothCurrent, 10},
                                                                 {Approvals::Exempt, 5},
                                                                 {Approvals::IrbExpired, 10},
                                                                 {Approvals::IacucExpired, 5},
                                                                 {Approvals::BothExpired, 3},
                                                                 {Approvals::IrbExpiredIacucCurrent, 3},
                                                                 {Approvals::IrbCurrentIacucExpired, 2},
                                                                 {Approvals::None, 18}}};

// Names the profiles without an IRB approval, whereas HasIacuc names those with an IACUC one. A
// profile added to the enum therefore counts as IRB and not as IACUC until these two are changed.
bool HasIrb(Approvals a) {
    return a != Approvals::IacucCurrent && a != Approvals::IacucExpired && a != Approvals::None;
}
bool HasIacuc(Approvals a) {
    return a == Approvals::IacucCurrent || a == Approvals::BothCurrent || a == Approvals::IacucExpired ||
           a == Approvals::BothExpired || a == Approvals::IrbExpiredIacucCurrent ||
           a == Approvals::IrbCurrentIacucExpired;
}

// What one project will be, drawn before the database gives its grant's and its own id.
struct ProjectPlan {
    // years is the project's length, from which its end and its yearly amount follow.
    int status = 0, years = 0;
    std::size_t pi = 0; // index into the persons
    int newGrant = -1;  // index of its new grant in the chunk; -1: the previous project's grant
    // Day numbers. Both ends are included: end and cyEnd are the last day, not the day after it.
    long start = 0, end = 0, cyStart = 0, cyEnd = 0;
    Approvals approvals = Approvals::None;
    // Filled in the column order that Run gives m_projects and emptied by MakeProjects, which
    // moves the values out.
    std::vector<SqlValue> row; // the project's columns after ProjectId and GrantId
};

// Holds one run: the random sequence, the ids made so far and the rows still waiting. Run creates
// the inserters before it calls the Make methods, which use them without a check.
class Generation {
public:
    // Does no database work, so Fill may construct it before the transaction begins. It keeps
    // references to the session and the options, and both must outlive it.
    Generation(DoveSession& db, Dbms dbms, const DemoOptions& options)
        : m_db(db), m_dbms(dbms), m_options(options), m_random(options.seed),
          m_today(DaysFromCivil(options.today.year, options.today.month, options.today.day)) {}

    DemoCounts Run();

private:
    // Projects are made in chunks: their grants, then the projects, then what hangs on them.
    static constexpr int kChunk = static_cast<int>(Inserter::kBatch);

    // One in ten is not applicable, one in ten is empty and so stored as NULL, and the rest fall
    // within the last five years, today included.
    std::string TrainingDate() {
        const int kind = m_random.Below(10);
        if (kind == 0)
            return "1901-01-01"; // not applicable
        if (kind == 1)
            return "";
        return Iso(m_today - m_random.Between(0, 5 * 365));
    }

    Approvals DrawApprovals() {
        // Walks the weights until the number falls inside one. A pick of 35 passes IrbCurrent (35
        // - 30 = 5) and IrbYearAgo (5 - 2 = 3) and stops at IacucCurrent, since 3 is less than 12.
        int pick = m_random.Below(100);
        for (const auto& [profile, weight] : kApprovalMix) {
            if (pick < weight)
                return profile;
            pick -= weight;
        }
        return Approvals::None;
    }

    void MakePersons(int count);
    void MakeSubjects(int count);
    void MakeProjects(int first, int count);
    ProjectPlan PlanProject(int index, int& grantsInChunk);
    void MakeApprovals(int projectId, Approvals profile, const Person& pi);
    void MakeEfforts(int projectId, int grantId, const ProjectPlan& plan);
    void MakeReleases(int projectId, long start);

    DoveSession& m_db;
    Dbms m_dbms;
    const DemoOptions& m_options;
    Random m_random;
    long m_today;
    DemoCounts m_counts;
    std::vector<Person> m_persons;
    // Only subjects of this run are listed, so releases never refer to subjects that were there
    // before.
    std::vector<int> m_subjects; // ids of the subjects made
    // Starts with the user names already in the database and grows with each new person, which
    // keeps new names distinct from both.
    std::set<std::string> m_userNames;
    // m_lastGrantId is the grant that a project without its own takes over; it survives from chunk
    // to chunk. m_protocol is one running number for IRB and IACUC approvals together.
    int m_lastGrantId = 0, m_protocol = 0;
    // A float holds whole numbers exactly up to 16777216, so cost centers stay distinct below
    // that.
    float m_firstCostCenter = 10001;
    std::unique_ptr<Inserter> m_grants, m_projects, m_approvals, m_pers, m_pe, m_history, m_subjectRows,
        m_requests, m_releases, m_releaseSubjects;
};

// Makes persons in batches and gives them their ids by position. count must be positive when
// projects follow, because a project draws its PI from m_persons.
void Generation::MakePersons(int count) {
    for (int done = 0; done < count;) {
        std::vector<Person> batch;
        // The batch is capped here because pers has a key and Add will not flush it. done runs on
        // across batches.
        for (; done < count && batch.size() < Inserter::kBatch; ++done) {
            Person person;
            person.last = static_cast<std::uint8_t>(m_random.Below(static_cast<int>(kLastNames.size())));
            person.first = static_cast<std::uint8_t>(m_random.Below(static_cast<int>(kFirstNames.size())));
            const std::string last = person.Last(), first = person.First();
            std::string base;
            // The user name is the first initial and the letters of the last name in lower case,
            // without punctuation: James O'Brien becomes jobrien. The casts to unsigned char
            // matter because the character functions are undefined for negative values.
            base += static_cast<char>(std::tolower(static_cast<unsigned char>(first[0])));
            for (char c : last)
                if (std::isalpha(static_cast<unsigned char>(c)))
                    base += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string user = base;
            // insert reports whether the name was new, so test and reservation are one step. If
            // jsmith is taken, jsmith2 is tried, then jsmith3 and so on.
            for (int n = 2; !m_userNames.insert(user).second; ++n)
                user = base + std::to_string(n);
            const int status = m_random.Chance(80) ? 0 : m_random.Between(1, 3);
            const char* others = m_random.Chance(20) ? "HIPAA 2009; GCP refresher" : "";
            // Every fifth person's CITI training is "not applicable", besides the random ones.
            const std::string citi = done % 5 == 0 ? "1901-01-01" : TrainingDate();
            // Values in braces are evaluated from left to right, so the two TrainingDate calls
            // draw in column order.
            m_pers->Add({T(last), T(first), T(person.Full()), T(user), T(citi), T(TrainingDate()),
                         T(TrainingDate()), T(others), I(status)});
            batch.push_back(person);
        }
        const std::vector<int> ids = m_pers->Flush();
        // Flush has checked that there is one id per row and returns them in the order of
        // insertion, so ids[i] belongs to batch[i].
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i].id = ids[i];
            m_persons.push_back(batch[i]);
        }
    }
    m_counts.persons = count;
}

void Generation::MakeSubjects(int count) {
    for (int done = 0; done < count;) {
        for (std::size_t rows = 0; done < count && rows < Inserter::kBatch; ++done, ++rows) {
            const std::string last(m_random.Pick(kLastNames));
            const std::string first(m_random.Pick(kFirstNames));
            // Ages run from 6 to 80 years of 365 days. A subject younger than 18 such years, 6570
            // days, is a child and gets a parent's name; for adults no parent is drawn.
            const long birth = m_today - m_random.Between(6 * 365, 80 * 365);
            const bool child = birth > m_today - 18 * 365;
            const std::string parent = child ? std::string(m_random.Pick(kLastNames)) + ", " +
                                                   std::string(m_random.Pick(kFirstNames))
                                             : "";
            const std::string address =
                std::to_string(m_random.Between(100, 9999)) + " " + std::string(m_random.Pick(kStreets)) +
                (m_random.Chance(15) ? ", Apt " + std::to_string(m_random.Between(1, 40)) : "");
            char phone[16];
            std::snprintf(phone, sizeof phone, "402-%03d-%04d", m_random.Between(200, 999),
                          m_random.Between(0, 9999));
            // Without a second phone the number is stored as "0" and its type as empty text, not
            // as NULL. Where there is one, its last four digits run from 0100 to 0199.
            const bool secondPhone = m_random.Chance(40);
            // The email carries done + 1, so two subjects of one run never share an address; three
            // in ten have none.
            m_subjectRows->Add(
                {T(last), T(first), T(parent), T(Iso(birth)), T(address),
                 T(std::string(m_random.Pick(kCities))), T("NE"), I(m_random.Between(68001, 69367)), T(phone),
                 T(m_random.Chance(50) ? "Home" : "Cell"),
                 T(secondPhone ? "402-555-0" + std::to_string(m_random.Between(100, 199)) : "0"),
                 T(secondPhone ? "Work" : ""),
                 T(m_random.Chance(70) ? std::string(1, static_cast<char>(std::tolower(first[0]))) + "." +
                                             std::to_string(done + 1) + "@example.org"
                                       : ""),
                 T(m_random.Chance(50) ? "F" : "M"), T(m_random.Chance(60) ? "Phone" : "Mail")});
        }
        for (int id : m_subjectRows->Flush())
            m_subjects.push_back(id);
    }
    m_counts.subjects = count;
}

// Writes at most one IRB approval (type 0) and one IACUC approval (type 1), dated so that the
// profile holds on m_today. For None nothing is written.
void Generation::MakeApprovals(int projectId, Approvals profile, const Person& pi) {
    // One approval per protocol, as the register holds it after its latest review.
    auto write = [&](int type, long date, const std::string& name) {
        // Both number forms derive from the running protocol number. Protocol 1 is "101-001-01" as
        // an IRB approval and "01-001-02" as an IACUC one.
        char idNo[32];
        ++m_protocol;
        if (type == 0)
            std::snprintf(idNo, sizeof idNo, "%d-%03d-%02d", 100 + m_protocol % 900, m_protocol % 1000,
                          m_protocol % 97);
        else
            std::snprintf(idNo, sizeof idNo, "%02d-%03d-%02d", m_protocol % 100, m_protocol % 1000,
                          1 + m_protocol % 12);
        const char* review = type == 0 ? (m_random.Chance(60) ? "Expedited" : "Full") : "";
        m_approvals->Add({I(projectId), I(type), T(type == 0 ? "FWA 2958" : "A7162-05"), T(idNo),
                          T(Iso(date)), T(name), T(review)});
        ++m_counts.approvals;
    };
    const bool irbExpired = profile == Approvals::IrbExpired || profile == Approvals::BothExpired ||
                            profile == Approvals::IrbExpiredIacucCurrent;
    const bool iacucExpired = profile == Approvals::IacucExpired || profile == Approvals::BothExpired ||
                              profile == Approvals::IrbCurrentIacucExpired;
    if (HasIrb(profile)) {
        long date;
        std::string name;
        if (profile == Approvals::IrbYearAgo) {
            date = AddYears(m_today, -1); // current today, expired tomorrow
        } else if (irbExpired) {
            // At least one day older than the last date that still counts as current, so the
            // approval has expired by today.
            date = AddYears(m_today, -1) - m_random.Between(1, 700);
        } else if (profile == Approvals::Exempt) {
            // Older than a year like an expired one; the name "Exempt" is what tells it apart.
            // Setting the name also keeps the PI's name from being written over it below.
            date = m_today - m_random.Between(800, 2500);
            name = "Exempt";
        } else {
            date = m_today - m_random.Between(0, 364);
        }
        if (name.empty() && m_random.Chance(10))
            name = pi.First() + " " + pi.Last();
        write(0, date, name);
    }
    if (HasIacuc(profile)) {
        // The current range ends at 1094 days, less than any three calendar years, so leap days
        // cannot push it over the limit. The expired range begins one day before the date three
        // years ago.
        const long date = iacucExpired ? AddYears(m_today, -3) - m_random.Between(1, 700)
                                       : m_today - m_random.Between(0, 3 * 365 - 1);
        write(1, date, "");
    }
}

// Adds release requests for about 18 percent of the projects and, drawn separately, releases with
// their subjects for about 12 percent. MakeProjects does not call it for pending projects, whose
// start lies in the future.
void Generation::MakeReleases(int projectId, long start) {
    const int subjects = static_cast<int>(m_subjects.size());
    if (m_random.Chance(18)) {
        for (int r = m_random.Between(1, 2); r > 0; --r) {
            // Limited to today, so nothing is requested in the future: a project begun 40 days ago
            // with a draw of 300 gets today's date.
            const long when = std::min(m_today, start + m_random.Between(30, 900));
            // Total is read before Add counts this row, so the first request is number 1. The
            // numbers run on over all projects of the run.
            m_requests->Add(
                {I(projectId),
                 T("Request " + std::to_string(m_requests->Total() + 1) + " - follow-up contacts"),
                 T(Iso(when)), I(m_random.Between(5, 40))});
        }
    }
    // The check on subjects comes first: with none, Below(0) would divide by zero.
    if (subjects > 0 && m_random.Chance(12)) {
        // The subjects chosen for a release wait here, because their rows need the release id that
        // only Flush supplies. Position i matches the i-th release added.
        std::vector<std::set<int>> chosenSets;
        for (int r = m_random.Between(1, 2); r > 0; --r) {
            const long when = std::min(m_today, start + m_random.Between(60, 1200));
            m_releases->Add({I(projectId), T(r == 1 ? "Cohort recall" : "Survey wave " + std::to_string(r)),
                             T(Iso(when))});
            std::set<int> chosen;
            // The set drops duplicates, so the loop runs until enough different subjects are
            // found. Without the limit to the number of subjects it could never end.
            const int want = std::min(subjects, m_random.Between(5, 25));
            while (static_cast<int>(chosen.size()) < want)
                chosen.insert(m_subjects[static_cast<std::size_t>(m_random.Below(subjects))]);
            chosenSets.push_back(std::move(chosen));
        }
        // Flushed for each project, which leaves the table's batch empty; the ids returned here
        // are therefore exactly those of this project's releases.
        const std::vector<int> releaseIds = m_releases->Flush();
        for (std::size_t i = 0; i < releaseIds.size(); ++i)
            for (int subject : chosenSets[i])
                m_releaseSubjects->Add({I(releaseIds[i]), I(subject)});
        m_counts.releases += static_cast<int>(releaseIds.size());
    }
}

// Draws a project completely but gives it no ids. Its only outside effect on the tables is the
// grant row it queues in m_grants; MakeProjects must flush that before it builds the project rows.
// index counts over the whole run, grantsInChunk only within the chunk.
ProjectPlan Generation::PlanProject(int index, int& grantsInChunk) {
    ProjectPlan plan;
    plan.status = kStatusMix[static_cast<std::size_t>(index % static_cast<int>(kStatusMix.size()))];
    plan.pi = static_cast<std::size_t>(m_random.Below(static_cast<int>(m_persons.size())));
    plan.years = m_random.Between(2, 5);
    // The start is placed by status so that the end fits. An ended project of 2 years began at
    // least 760 days ago and so has ended; a running one began 30 to 700 days ago and still has
    // time left.
    switch (plan.status) {
    case 3:
        plan.start = m_today + m_random.Between(60, 300);
        break; // pending: not begun
    case 1:
    case 2:
    case 5:
        plan.start = m_today - m_random.Between(plan.years * 365 + 30, plan.years * 365 + 2000);
        break; // over
    default:
        plan.start = m_today - m_random.Between(30, plan.years * 365 - 30);
        break; // running
    }
    // The last day, not the anniversary: two years from 2024-03-01 end on 2026-02-28.
    plan.end = AddYears(plan.start, plan.years) - 1;
    plan.cyStart = plan.start;
    // Moves to the project year that holds today, or to the last one if the project is over. With
    // a start of 2022-07-01, three years and today 2024-03-15, one step leads to 2023-07-01 and
    // cyEnd becomes 2024-06-30. A pending project stays in its first year.
    while (AddYears(plan.cyStart, 1) <= std::min(m_today, plan.end))
        plan.cyStart = AddYears(plan.cyStart, 1);
    plan.cyEnd = AddYears(plan.cyStart, 1) - 1;

    // Most projects have a grant of their own; some share the previous project's grant.
    if ((index > 0 || m_lastGrantId > 0) && m_random.Chance(8)) {
        plan.newGrant = -1;
    } else {
        // The position of the row queued just below, valid only if m_grants was empty when the
        // chunk began. A project that shares a grant queues nothing, so the grant keeps the status
        // of the project it was made for.
        plan.newGrant = grantsInChunk++;
        const std::string grantNo = std::string(m_random.Pick(kMechanisms)) + " " +
                                    std::string(m_random.Pick(kInstitutes)) +
                                    std::to_string(m_random.Between(100000, 199999));
        char yr[16];
        std::snprintf(yr, sizeof yr, "%02d", m_random.Between(1, plan.years));
        m_grants->Add({T(grantNo), T(yr),
                       T(std::string(m_random.Pick(kApproaches)) + " " + std::string(m_random.Pick(kTopics))),
                       T(std::string(m_random.Pick(kSponsors))), I(plan.status)});
        ++m_counts.grants;
    }

    const Person& pi = m_persons[plan.pi];
    const std::string title = std::string(m_random.Pick(kApproaches)) + " " +
                              std::string(m_random.Pick(kTopics)) + " in " +
                              std::string(m_random.Pick(kPopulations));
    const float total = static_cast<float>(m_random.Between(50, 3000) * 1000);
    // Statuses 2 and 3 carry no money: their current-year dates go out as empty text and their
    // amounts as -999, both stored as NULL. The planned total is kept.
    const bool funded = plan.status != 2 && plan.status != 3;
    plan.approvals = DrawApprovals();
    const bool animals = HasIacuc(plan.approvals);
    const std::string description =
        "This project studies " + std::string(m_random.Pick(kTopics)) + " using " +
        (animals ? "animal models" : "clinical cohorts") +
        ". Aims: characterize risk factors, test an intervention, and share data.";
    // Must hold exactly the columns of m_projects after GrantId, in that order; nothing but the
    // order ties a value to its column. A funded total of 600000 over 3 years gives CDir 200000,
    // TFA 900000 and DRFA 600000. Pending projects always get a score and a percentile, the others
    // half of the time.
    plan.row = {
        F(m_firstCostCenter + static_cast<float>(index)),
        I(plan.status),
        T(pi.Full()),
        T(title),
        T(Iso(plan.start)),
        T(Iso(plan.end)),
        F(total),
        T(funded ? Iso(plan.cyStart) : ""),
        T(funded ? Iso(plan.cyEnd) : ""),
        F(funded ? total / static_cast<float>(plan.years) : -999.0f),
        T(description),
        T(m_random.Chance(85) ? "None" : "Partial overlap with an R21 under review"),
        I(HasIrb(plan.approvals) ? 1 : 0),
        I(animals ? 1 : 0),
        T(plan.status == 3 || m_random.Chance(50) ? std::to_string(m_random.Between(10, 90) * 2 + 100) : ""),
        T(plan.status == 3 || m_random.Chance(50) ? std::to_string(m_random.Between(1, 40)) : ""),
        T("FWA 2958"),
        T("A7162-05"),
        F(funded ? total * 1.5f : -999.0f),
        F(funded ? total : -999.0f),
        T(Iso(plan.start - m_random.Between(120, 400)))};
    return plan;
}

void Generation::MakeEfforts(int projectId, int grantId, const ProjectPlan& plan) {
    // Efforts: the PI and one to three others; some earlier effort has ended.
    static const std::array<std::string_view, 8> kPercents = {"5",  "10",   "15",  "20",
                                                              "25", "5 IK", "5+5", "2.5"};
    static const std::array<std::string_view, 2> kOthers = {"Co-Investigator", "Key Personnel"};
    const Person& pi = m_persons[plan.pi];
    // A person appears once per project. One drawn again is skipped without a replacement, so a
    // project may end up with fewer others than were drawn.
    std::set<int> onProject{pi.id};
    auto addEffort = [&](const Person& person, std::string_view position) {
        // The PI begins with the project, the others up to 200 days later. That stays inside the
        // project, which lasts at least two years.
        const long from = plan.start + (position == "PI" ? 0 : m_random.Between(0, 200));
        const bool over = plan.status == 1 || plan.status == 2 || plan.status == 5;
        // A finished project has only history rows, closed on its last day; nothing goes to pe.
        if (over) {
            m_history->Add({I(person.id), I(projectId), I(grantId), T(std::string(m_random.Pick(kPercents))),
                            T(std::string(position)), T(Iso(from)), T(Iso(plan.end))});
            ++m_counts.history;
            return;
        }
        long begins = from;
        // The change comes at most 200 days after from, so this check puts the start of the
        // current row before today. It also keeps a pending project, whose dates lie ahead, from
        // getting history.
        if (m_random.Chance(30) && from + 200 < m_today) {
            // A change of percent: the earlier share is history, the current row starts after it.
            begins = from + m_random.Between(100, 200);
            // The earlier share ends the day before the new one begins, so the two neither overlap
            // nor leave a gap.
            m_history->Add({I(person.id), I(projectId), I(grantId), T(std::string(m_random.Pick(kPercents))),
                            T(std::string(position)), T(Iso(from)), T(Iso(begins - 1))});
            ++m_counts.history;
        }
        // The empty finish is stored as NULL: this effort is still open.
        m_pe->Add({I(person.id), I(projectId), I(grantId), T(person.Last()),
                   T(std::string(m_random.Pick(kPercents))), T(std::string(position)), T(Iso(begins)),
                   T("")});
        ++m_counts.efforts;
    };
    addEffort(pi, "PI");
    for (int others = m_random.Between(1, 3); others > 0; --others) {
        const Person& person =
            m_persons[static_cast<std::size_t>(m_random.Below(static_cast<int>(m_persons.size())))];
        if (onProject.insert(person.id).second)
            addEffort(person, m_random.Pick(kOthers));
    }
}

// Works in passes, because ids exist only after a flush: plan the projects and queue their grants,
// write the grants, write the projects with their grant ids, then add what refers to the projects.
// count must not exceed kChunk, so that grants and projects each fit in one batch.
void Generation::MakeProjects(int first, int count) {
    std::vector<ProjectPlan> plans;
    int grantsInChunk = 0;
    for (int i = 0; i < count; ++i)
        plans.push_back(PlanProject(first + i, grantsInChunk));
    const std::vector<int> grantIds = m_grants->Flush();
    std::vector<int> projectGrant;
    for (ProjectPlan& plan : plans) {
        // With new grant positions 0, -1, 1 and returned ids 501 and 502, the projects get grants
        // 501, 501 and 502. A -1 at the start of a chunk takes the last grant of the chunk before.
        if (plan.newGrant >= 0)
            m_lastGrantId = grantIds[static_cast<std::size_t>(plan.newGrant)];
        projectGrant.push_back(m_lastGrantId);
        // GrantId is the first column of m_projects, so it goes in before the planned values.
        std::vector<SqlValue> row{I(m_lastGrantId)};
        for (SqlValue& value : plan.row)
            row.push_back(std::move(value));
        m_projects->Add(std::move(row));
    }
    const std::vector<int> projectIds = m_projects->Flush();
    for (std::size_t i = 0; i < plans.size(); ++i) {
        MakeApprovals(projectIds[i], plans[i].approvals, m_persons[plans[i].pi]);
        MakeEfforts(projectIds[i], projectGrant[i], plans[i]);
        // Status 3 is pending: a project that has not begun has released nothing.
        if (plans[i].status != 3)
            MakeReleases(projectIds[i], plans[i].start);
    }
}

DemoCounts Generation::Run() {
    // New cost centers follow the highest one there; every id comes from the database.
    m_db.Run("SELECT coalesce(max(CC), 10000) AS m FROM projects");
    // With no projects the query gives 10000 and the first cost center is 10001; with a highest
    // one of 10250 it is 10251. Rounding down keeps the new ones whole when the highest has a
    // fraction.
    m_firstCostCenter = std::floor(m_db.Session().GetFloatField("m")) + 1;
    for (const std::string& name : m_db.Column("SELECT Username AS u FROM pers", "u"))
        m_userNames.insert(name);

    // The column lists from here on fix the order in which the Make methods must pass their
    // values. Tables given a key as last argument are flushed by the code that needs the ids; the
    // others flush themselves when full.
    m_grants = std::make_unique<Inserter>(m_db, m_dbms, "grants2",
                                          std::vector<Column>{{"GrantNo", Kind::Text},
                                                              {"YrFunded", Kind::Text},
                                                              {"GrantTitle", Kind::Text},
                                                              {"Source", Kind::Text},
                                                              {"Status", Kind::Int}},
                                          "Grantid");
    m_projects = std::make_unique<Inserter>(m_db, m_dbms, "projects",
                                            std::vector<Column>{{"GrantId", Kind::Int},
                                                                {"CC", Kind::Real},
                                                                {"Status", Kind::Int},
                                                                {"PiName", Kind::Text},
                                                                {"ProjectTitle", Kind::Text},
                                                                {"ProjectStart", Kind::Date},
                                                                {"ProjectEnd", Kind::Date},
                                                                {"TDir", Kind::Real},
                                                                {"CYStart", Kind::Date},
                                                                {"CYEnd", Kind::Date},
                                                                {"CDir", Kind::Real},
                                                                {"Description", Kind::Text},
                                                                {"Overlap", Kind::Text},
                                                                {"HS", Kind::Int},
                                                                {"Animals", Kind::Int},
                                                                {"PriorityScore", Kind::Text},
                                                                {"Percentile", Kind::Text},
                                                                {"HumanAssurance", Kind::Text},
                                                                {"AnimalAssurance", Kind::Text},
                                                                {"TFA", Kind::Real},
                                                                {"DRFA", Kind::Real},
                                                                {"DateSub", Kind::Date}},
                                            "ProjectId");
    // ProjectId is IdOrNone here because an approval may stand without a project: 0 is stored as
    // NULL.
    m_approvals = std::make_unique<Inserter>(m_db, m_dbms, "approvals",
                                             std::vector<Column>{{"ProjectId", Kind::IdOrNone},
                                                                 {"Type", Kind::Int},
                                                                 {"Assurance", Kind::Text},
                                                                 {"IdNo", Kind::Text},
                                                                 {"ApprovalDate", Kind::Date},
                                                                 {"Name", Kind::Text},
                                                                 {"Review", Kind::Text}});
    m_pers = std::make_unique<Inserter>(m_db, m_dbms, "pers",
                                        std::vector<Column>{{"Lastname", Kind::Text},
                                                            {"Firstname", Kind::Text},
                                                            {"Fullname", Kind::Text},
                                                            {"Username", Kind::Text},
                                                            {"Citi", Kind::Date},
                                                            {"Nih", Kind::Date},
                                                            {"Review", Kind::Date},
                                                            {"Others", Kind::Text},
                                                            {"Status", Kind::Int}},
                                        "PersId");
    m_pe = std::make_unique<Inserter>(m_db, m_dbms, "pe",
                                      std::vector<Column>{{"PersId", Kind::Int},
                                                          {"ProjectId", Kind::Int},
                                                          {"GrantId", Kind::Int},
                                                          {"LastName", Kind::Text},
                                                          {"PTime", Kind::Text},
                                                          {"PPosition", Kind::Text},
                                                          {"Start", Kind::Date},
                                                          {"Finish", Kind::Date}});
    m_history = std::make_unique<Inserter>(m_db, m_dbms, "PEHistory",
                                           std::vector<Column>{{"PersId", Kind::Int},
                                                               {"ProjectId", Kind::Int},
                                                               {"GrantId", Kind::Int},
                                                               {"PTime", Kind::Text},
                                                               {"PPosition", Kind::Text},
                                                               {"Start", Kind::Date},
                                                               {"EndDate", Kind::Date}});
    m_subjectRows = std::make_unique<Inserter>(m_db, m_dbms, "subjects",
                                               std::vector<Column>{{"LastName", Kind::Text},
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
                                                                   {"Contact", Kind::Text}},
                                               "SubjectId");
    m_requests = std::make_unique<Inserter>(m_db, m_dbms, "releaserequests",
                                            std::vector<Column>{{"ProjectId", Kind::Int},
                                                                {"Title", Kind::Text},
                                                                {"RequestDate", Kind::Date},
                                                                {"Subjects", Kind::Int}});
    m_releases = std::make_unique<Inserter>(
        m_db, m_dbms, "releases",
        std::vector<Column>{{"ProjectId", Kind::Int}, {"Title", Kind::Text}, {"ReleaseDate", Kind::Date}},
        "ReleaseId");
    m_releaseSubjects =
        std::make_unique<Inserter>(m_db, m_dbms, "releasesubjects",
                                   std::vector<Column>{{"ReleaseId", Kind::Int}, {"SubjectId", Kind::Int}});

    // 100 projects bring 30 persons and 50 subjects. The minimums of 12 and 30 hold even for 0
    // projects, so such a run still adds persons, subjects and one approval.
    const int projects = m_options.projects;
    MakePersons(std::max(12, projects * 3 / 10));
    MakeSubjects(std::max(30, projects / 2));
    for (int first = 0; first < projects; first += kChunk)
        MakeProjects(first, std::min(kChunk, projects - first));
    // An IRB approval or two that belong to no project, as the IRB register can write them.
    for (int i = 0; i < std::max(1, projects / 50); ++i) {
        // Takes its number from the same counter as the other approvals, with a prefix of its own.
        // 250 projects bring five of these.
        m_approvals->Add({SqlValue::Int(0), I(0), T("FWA 2958"), T("X-" + std::to_string(++m_protocol)),
                          T(Iso(m_today - m_random.Between(0, 700))), T(""), T("Expedited")});
        ++m_counts.approvals;
    }
    // Sends the last partial batches of the tables without a key. The rows they refer to are
    // already written, since the tables with a key were flushed as their ids were needed. Without
    // this step up to 99 rows per table would be lost silently.
    for (Inserter* inserter :
         {m_approvals.get(), m_pe.get(), m_history.get(), m_requests.get(), m_releaseSubjects.get()})
        inserter->Flush();
    m_counts.projects = projects;
    m_counts.requests = m_requests->Total();
    return m_counts;
}

} // namespace

// The entry point: checks the request before touching the database, then runs the generation as a
// whole. The counts are returned only after the commit has succeeded.
DemoCounts DemoGenerator::Fill(DoveSession& session, Dbms dbms, const DemoOptions& options) {
    if (options.projects < 0)
        throw DoveError("the number of projects cannot be negative");
    if (!session.Transactional())
        throw DoveError("demo data is written in one transaction, which this database cannot hold");
    Generation generation(session, dbms, options);
    // One transaction: on an error nothing is added, and nobody else's rows are touched.
    session.Begin();
    // A failed commit is handled like a failed insert: roll back, then pass the original exception
    // on to the caller.
    try {
        DemoCounts counts = generation.Run();
        session.Commit();
        return counts;
    } catch (...) {
        session.Rollback();
        throw;
    }
}

// Reads month, day and year, in that order, separated by two slashes or two dashes. date is
// written only on success, so a caller's earlier value survives a false.
bool DemoGenerator::ParseDate(const std::string& text, DemoDate& date) {
    int m = 0, d = 0, y = 0;
    char s1 = 0, s2 = 0, extra = 0;
    // Five conversions mean that the sixth found nothing, so the text ends right after the year.
    // "3/15/2024" gives 5; "3/15/2024x" gives 6 and is refused, as is a text with a part missing.
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c", &m, &s1, &d, &s2, &y, &extra) != 5)
        return false;
    if ((s1 != '/' && s1 != '-') || s2 != s1 || y < 1901 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    // Converting there and back exposes days that the month does not have: 2/30/2023 returns as
    // March 2 and is refused, while 2/29/2024 returns unchanged.
    const DemoDate check = CivilFromDays(DaysFromCivil(y, m, d));
    if (check.day != d || check.month != m)
        return false;
    date = {y, m, d};
    return true;
}

DemoDate DemoGenerator::Today() {
    // The date follows the machine's time zone, not UTC. localtime_r fills a buffer of the
    // caller's, so threads do not share a result; its years count from 1900 and its months from 0.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

} // namespace novarel::db
