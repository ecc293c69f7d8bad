#include "fields/DateFields.h"

#include "guimain/QtPrinters.h"
#include "platform/Clock.h"
#include "platform/DataExchange.h"
#include "platform/RecordingMessageService.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

using namespace novarel;

using namespace fields;
using platform::CDataExchange;

namespace {
struct Read {
    bool ok;
    QString member;
    QStringList messages;
};

Read ReadDate(const QString& typed, bool na) {
    platform::ScopedMessageRecorder recorder;
    QWidget form;
    auto* edit = new QLineEdit(&form);
    edit->setMaxLength(32767);
    edit->setText(typed);
    QString member = "old";
    CDataExchange dx(&form, true);
    bool ok = true;
    try {
        na ? DDX_DateNA(&dx, edit, member) : DDX_Date(&dx, edit, member);
    } catch (const platform::ExchangeFailure&) {
        ok = false;
    }
    return {ok, member, recorder->Texts()};
}
} // namespace

TEST(DateField, ReadingValidatesAndKeepsTheTextAsTyped) {
    struct Case {
        const char* typed;
        bool valid;
        const char* stored; // nullptr: as typed
    };
    const Case cases[] = {
        {"2/28/2009", true, nullptr},
        {"2/29/2008", true, nullptr}, // a leap year
        {"2/29/2000", true, nullptr},
        {"12/31/2030", true, nullptr},
        {"06/30/2031", true, nullptr}, // a five-year grant that starts in 2026
        {"12/31/2099", true, nullptr},
        {"12-1-1900", true, nullptr},
        {"1\\15\\2030", true, nullptr},
        {"01//05///2010", true, nullptr}, // runs of separators are one break
        {"/1/2/2000", true, nullptr},     // leading separators skipped
        {"1/2/2000/7", true, nullptr},    // fourth token ignored
        {"1a/2b/2000", true, nullptr},    // conversion stops at the letters
        {" 3/ 4/ 2001", true, nullptr},   // leading blanks allowed
        {"", true, nullptr},
        {"1/1/1899", false, nullptr},
        {"1/1/2100", false, nullptr},
        {"13/1/2000", false, nullptr},
        {"0/1/2000", false, nullptr},
        {"1/32/2000", false, nullptr},
        {"2/31/2009", false, nullptr}, // a day the month does not have: the database would refuse it
        {"2/29/2009", false, nullptr},
        {"2/29/1900", false, nullptr}, // 1900 was no leap year
        {"4/31/2010", false, nullptr},
        {"11-31-2010", false, nullptr},
        {"1/5/10", false, nullptr}, // two-digit years are not expanded
        {"1/5", false, nullptr},
        {"a/b/c", false, nullptr},
        {"NA", false, nullptr},                                     // only the NA field knows it
        {"01/02/2000xxxxxxxxxxxxxxx", true, "01/02/2000xxxxxxxxx"}, // 25 typed, 19 kept
    };
    for (const Case& c : cases) {
        const Read r = ReadDate(c.typed, false);
        const QString stored = c.stored ? c.stored : c.typed;
        EXPECT_EQ(r.ok, c.valid) << c.typed;
        EXPECT_EQ(r.member, stored) << c.typed; // the text is stored even when it fails
        EXPECT_EQ(r.messages, c.valid ? QStringList{} : QStringList{kInvalidDateMessage}) << c.typed;
    }
}

TEST(DateField, NotApplicableInAnyCaseStoresTheFixedDateAndShowsNA) {
    for (const char* typed : {"na", "Na", "NA", "nA"}) {
        const Read r = ReadDate(typed, true);
        EXPECT_TRUE(r.ok) << typed;
        EXPECT_EQ(r.member, kNotApplicable) << typed;
    }
    // Other dates behave as in a plain date field.
    EXPECT_FALSE(ReadDate("N/A", true).ok);
    EXPECT_EQ(ReadDate("1/1/1901", true).member, "1/1/1901");

    QWidget form;
    QLineEdit edit(&form);
    CDataExchange show(&form, false);
    QString member = kNotApplicable;
    DDX_DateNA(&show, &edit, member);
    EXPECT_EQ(edit.text(), "NA");
    member = "1/1/1901"; // only the exact text means not applicable
    DDX_DateNA(&show, &edit, member);
    EXPECT_EQ(edit.text(), "1/1/1901");
    DDX_Date(&show, &edit, member = kNotApplicable);
    EXPECT_EQ(edit.text(), kNotApplicable);
}

TEST(DateCurrent, ExactlyOnePeriodBackIsCurrentOneDayMoreIsNot) {
    platform::ScopedToday today(QDate(2010, 12, 15));
    struct Case {
        const char* date;
        int years;
        int current;
    };
    const Case cases[] = {
        {"12/15/2009", 1, 1}, {"12/14/2009", 1, 0}, {"12/15/2007", 3, 1}, {"12/14/2007", 3, 0},
        {"01/01/2011", 1, 1}, {"11/30/2009", 1, 0}, {"12/16/2009", 1, 1}, {"02/29/2008", 3, 1},
        {"NA", 1, 0},         {"NA", 3, 0},         {"", 1, 0},           {"", 3, 0},
        {"na", 1, 0},       // read by position: month 0, year 0
        {"1/5/2010", 1, 1}, // by position: month 1, day 0, year 2010
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDateCurrent(c.date, c.years), c.current) << c.date << " +" << c.years;
}

TEST(DateCurrent, FollowsTheReplaceableClock) {
    {
        platform::ScopedToday today(QDate(2010, 12, 15));
        EXPECT_EQ(IsDateCurrent("12/15/2009", 1), 1);
    }
    {
        platform::ScopedToday tomorrow(QDate(2010, 12, 16));
        EXPECT_EQ(IsDateCurrent("12/15/2009", 1), 0);
    }
}

// The watch lists a date by its last current day; the icons ask IsDateCurrent. Over every day of
// three years, for dates that exist and dates read by position that do not, the two must agree.
TEST(DateCurrent, LastCurrentDayAgreesWithTheCurrencyCheckOnEveryDay) {
    const char* dates[] = {"12/15/2009", "02/29/2008", "02/29/2009", "04/31/2009", "13/05/2009",
                           "00/10/2009", "05/00/2009", "01/00/2009", "1/5/2010",   "12/31/2009",
                           "01/01/2010", "na",         "NA",         "",           "99/99/2009"};
    for (const char* date : dates)
        for (const int years : {1, 3}) {
            const std::optional<QDate> until = CurrentUntil(date, years);
            for (QDate day(2009, 1, 1); day <= QDate(2013, 12, 31); day = day.addDays(1)) {
                const bool current = IsDateCurrent(date, years, day) != 0;
                ASSERT_EQ(until.has_value() && day <= *until, current)
                    << date << " +" << years << " on " << day.toString(Qt::ISODate).toStdString();
            }
        }
    EXPECT_EQ(CurrentUntil("02/29/2008", 1), QDate(2009, 2, 28));
    EXPECT_EQ(CurrentUntil("12/15/2009", 1), QDate(2010, 12, 15));
    EXPECT_FALSE(CurrentUntil("", 1));
    EXPECT_FALSE(CurrentUntil("NA", 3));
}
