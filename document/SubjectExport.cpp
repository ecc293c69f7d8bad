#include "SubjectExport.h"

#include <QStringView>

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
bool IsPhoneLike(const QString& text) {
    for (QChar c : text)
        if (!IsAsciiDigit(c) && !QStringView(u" ()[].-+/").contains(c))
            return false;
    return true;
}

QString WithoutCommas(QString text) {
    return text.remove(QLatin1Char(','));
}

// Phone numbers are written empty when the database holds exactly "0".
QString Phone(const QString& phone) {
    return phone == QLatin1String("0") ? QString() : phone;
}

QString Field(const QString& text) {
    return CsvField(NeutraliseFormula(text));
}

} // namespace

QString CsvField(const QString& text) {
    for (QChar c : text) {
        if (c == QLatin1Char(',') || c == QLatin1Char('"') || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n')) {
            QString quoted = text;
            quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
            return QLatin1Char('"') + quoted + QLatin1Char('"');
        }
    }
    return text;
}

QString NeutraliseFormula(const QString& text) {
    if (text.isEmpty())
        return text;
    const QChar first = text.front();
    bool formula = first == QLatin1Char('=') || first == QLatin1Char('@') || first == QLatin1Char('\t') ||
                   first == QLatin1Char('\r');
    if ((first == QLatin1Char('+') || first == QLatin1Char('-')) && text.size() > 1) {
        const QChar next = text.at(1);
        const bool numberLike = IsAsciiDigit(next) || next == QLatin1Char(' ') || IsBracket(next);
        // "+1 555 0100" stays; "-2+3+cmd|' /C calc'!A0" starts like a number but is not one.
        formula = !numberLike || !IsPhoneLike(text);
    }
    return formula ? QLatin1Char('\'') + text : text;
}

QString SubjectLine(const store::SubjectRow& s) {
    QString line;
    line.reserve(160);
    line += Field(s.firstName + QLatin1Char(' ') + s.lastName);
    line += QLatin1Char(',') + Field(WithoutCommas(s.parent));
    line += QLatin1Char(',') + Field(s.sex);
    line += QLatin1Char(',') + Field(s.birth);
    line += QLatin1Char(',') + Field(WithoutCommas(s.address));
    line += QLatin1Char(',') + Field(s.city);
    line += QLatin1Char(',') + Field(s.state);
    line += QLatin1String(",+") + QString::number(s.zip);
    line += QLatin1Char(',') + Field(Phone(s.phone1));
    line += QLatin1Char(',') + Field(s.phone1Type);
    line += QLatin1Char(',') + Field(Phone(s.phone2));
    line += QLatin1Char(',') + Field(s.phone2Type);
    line += QLatin1Char(',') + Field(s.email);
    line += QLatin1Char(',') + Field(s.contact);
    return line;
}

SubjectFile::SubjectFile(const QString& path) : m_file(path) {}

SubjectFile::~SubjectFile() {
    Discard();
}

bool SubjectFile::Open() {
    // Binary: the line ends are written as CR LF on every system.
    if (!m_file.open(QIODevice::WriteOnly))
        return false;
    Append(QString::fromLatin1(kSubjectHeader));
    return true;
}

void SubjectFile::Append(const QString& line) {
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
    Append(SubjectLine(subject));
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
    return m_file.commit();
}

void SubjectFile::Discard() {
    if (!m_file.isOpen())
        return;
    m_pending.clear();
    m_file.cancelWriting();
    m_file.commit();
}

ExportOutcome ExportSubjects(MyADO& ado, const std::vector<std::int32_t>& subjectIds, const QString& path,
                             const ExportProgress& progress) {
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
    if (!file.Commit())
        out.status = ExportStatus::WriteFailed;
    return out;
}

} // namespace novarel
