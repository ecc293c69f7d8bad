#include "SubjectExport.h"

#include "platform/SaveFile.h"

#include <QFile>
#include <QStringView>
#include <vellumox/Session.h>

namespace novarel {
namespace {

// Enough lines to make each write worth a system call.
constexpr qsizetype kWriteChunk = 64 * 1024;

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool IsBracket(QChar c) {
    return QStringView(u"()[]").contains(c);
}

// Digits, blanks, brackets and the punctuation of phone numbers and plain numbers: nothing a
// spreadsheet formula could call a function or another program with.
bool IsPhoneLike(QStringView text) {
    for (QChar c : text)
        if (!IsAsciiDigit(c) && !QStringView(u" ()[].-+/").contains(c))
            return false;
    return true;
}

bool IsFormula(QStringView text) {
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    if (first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t') ||
        first == QLatin1Char('\r'))
        return true;
    if ((first != QLatin1Char('+') && first != QLatin1Char('-')) || text.size() == 1)
        return false;
    const QChar next = text.at(1);
    const bool numberLike = IsAsciiDigit(next) || next == QLatin1Char(' ') || IsBracket(next);
    // "+1 555 0100" stays; "-2+3+cmd|' /C calc'!A0" starts like a number but is not one.
    return !numberLike || !IsPhoneLike(text);
}

bool NeedsQuotes(QStringView text) {
    for (QChar c : text)
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return true;
    return false;
}

// Appends the text as one field: neutralised when it looks like a formula, quoted when it needs it.
// Built in place: the export writes thousands of lines.
void AppendField(QString& line, QStringView text, bool neutralise = true) {
    const bool quoted = NeedsQuotes(text);
    if (quoted)
        line += QLatin1Char('"');
    if (neutralise && IsFormula(text))
        line += QLatin1Char('\'');
    if (quoted) {
        for (QChar c : text) {
            if (c == QLatin1Char('"'))
                line += QLatin1Char('"');
            line += c;
        }
        line += QLatin1Char('"');
    } else {
        line += text;
    }
}

void AppendWithoutCommas(QString& line, const QString& text) {
    if (!text.contains(QLatin1Char(','))) {
        AppendField(line, text);
        return;
    }
    AppendField(line, QString(text).remove(QLatin1Char(',')));
}

// Phone numbers are written empty when the database holds exactly "0".
QStringView Phone(const QString& phone) {
    return phone == QLatin1String("0") ? QStringView() : QStringView(phone);
}

void AppendSubjectLine(QString& line, const store::SubjectRow& s) {
    QString name;
    name.reserve(s.firstName.size() + 1 + s.lastName.size());
    name += s.firstName;
    name += QLatin1Char(' ');
    name += s.lastName;
    AppendField(line, name);
    line += QLatin1Char(',');
    AppendWithoutCommas(line, s.parent);
    line += QLatin1Char(',');
    AppendField(line, s.sex);
    line += QLatin1Char(',');
    AppendField(line, s.birth);
    line += QLatin1Char(',');
    AppendWithoutCommas(line, s.address);
    line += QLatin1Char(',');
    AppendField(line, s.city);
    line += QLatin1Char(',');
    AppendField(line, s.state);
    line += QLatin1String(",+");
    line += QString::number(s.zip);
    line += QLatin1Char(',');
    AppendField(line, Phone(s.phone1));
    line += QLatin1Char(',');
    AppendField(line, s.phone1Type);
    line += QLatin1Char(',');
    AppendField(line, Phone(s.phone2));
    line += QLatin1Char(',');
    AppendField(line, s.phone2Type);
    line += QLatin1Char(',');
    AppendField(line, s.email);
    line += QLatin1Char(',');
    AppendField(line, s.contact);
}

} // namespace

QString CsvField(const QString& text) {
    if (!NeedsQuotes(text))
        return text;
    QString field;
    AppendField(field, text, false);
    return field;
}

QString NeutraliseFormula(const QString& text) {
    return IsFormula(text) ? QLatin1Char('\'') + text : text;
}

QString SubjectLine(const store::SubjectRow& subject) {
    QString line;
    AppendSubjectLine(line, subject);
    return line;
}

SubjectFile::SubjectFile(const QString& path) : m_file(path) {}

SubjectFile::~SubjectFile() {
    Discard();
}

bool SubjectFile::Open() {
    // Binary: the line ends are written as CR LF on every system.
    if (!platform::OpenPrivate(m_file))
        return false;
    Append(QString::fromLatin1(kSubjectHeader));
    return true;
}

void SubjectFile::Append(QStringView line) {
    m_pending += line.toUtf8();
    m_pending += "\r\n";
}

bool SubjectFile::Flush() {
    if (m_failed)
        return false;
    if (!m_pending.isEmpty() && m_file.write(m_pending) != m_pending.size())
        m_failed = true;
    m_pending.clear();
    return !m_failed;
}

bool SubjectFile::Add(const store::SubjectRow& subject) {
    if (m_failed)
        return false;
    m_line.resize(0); // keeps its room for the next line
    AppendSubjectLine(m_line, subject);
    Append(m_line);
    return m_pending.size() < kWriteChunk || Flush();
}

bool SubjectFile::Commit() {
    if (!m_file.isOpen())
        return false;
    if (!Flush()) {
        m_file.cancelWriting();
        m_file.commit(); // closes the file and removes the temporary one
        return false;
    }
    return platform::CommitSaveFile(m_file);
}

void SubjectFile::Discard() {
    if (!m_file.isOpen())
        return;
    m_pending.clear();
    m_file.cancelWriting();
    m_file.commit();
}

ExportOutcome ExportSubjects(MyADO& ado, const std::vector<std::int32_t>& subjectIds, const QString& path,
                             const ExportProgress& progress, const ExportRecord& record) {
    ExportOutcome out;
    SubjectFile file(path);
    if (!file.Open()) {
        out.status = ExportStatus::OpenFailed;
        return out;
    }
    const int total = static_cast<int>(subjectIds.size());
    int done = 0;
    for (std::int32_t id : subjectIds) {
        const Loaded<store::SubjectRow> subject = store::LoadSubject(ado, id);
        // A file without the subjects that could not be read would pass for the whole release.
        if (subject.IsFailed()) {
            out.status = ExportStatus::ReadFailed;
            return out;
        }
        if (subject.Ok()) {
            if (!file.Add(*subject)) {
                out.status = ExportStatus::WriteFailed;
                return out;
            }
            ++out.lines;
        }
        ++done;
        if (progress && !progress(done, total)) {
            out.status = ExportStatus::Cancelled;
            return out;
        }
    }
    if (!record) {
        if (!file.Commit())
            out.status = ExportStatus::WriteFailed;
        return out;
    }
    // The record and the file land together: a file without its record would be a disclosure no log
    // tells of, a record without its file one that did not happen.
    vellumox::WriteUnit unit(ado);
    if (!unit.Active() || !record(out.lines)) {
        out.status = ExportStatus::NotRecorded;
        return out; // the unit rolls back, the file is discarded
    }
    if (!file.Commit()) {
        out.status = ExportStatus::WriteFailed;
        return out;
    }
    if (!unit.Commit()) {
        QFile::remove(path); // the record is gone: so is the file
        out.status = ExportStatus::NotRecorded;
    }
    return out;
}

} // namespace novarel
