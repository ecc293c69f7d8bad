/*
 * Builds the form's report as raw RTF in two steps on the same device. CopyTemplate comes first
 * and writes a template that stops in the middle of a field inside the page header. WriteReport
 * then closes those groups, adds footer, numbering and entries, and ends with the brace that
 * closes the document. The constants are therefore fragments whose braces balance only in this
 * order. Fill puts the values into them unescaped, so document text has to pass through RtfText
 * first.
 */
#include "ReportWriter.h"

#include "ReportText.h"
#include "platform/MessageService.h"
#include "platform/Settings.h"

#include <QByteArrayList>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

namespace novarel::report {
namespace {

constexpr const char* kEol = "\r\n";

// The rest of the page header: it finishes the bullet field that the template opened, then the
// form's label and the researcher's name, underlined to the right margin.
constexpr const char* kHeaderBullet = R"rtf( 33 \\f "CommonBullets" \\s 12}{\fldrslt\f29\fs24}}})rtf";
constexpr const char* kHeaderBlanks = R"rtf({                                       })rtf";
constexpr const char* kHeaderLabel =
    R"rtf({\f1\fs16 Principal Investigator/Program Director (Last, first, middle):})rtf";
constexpr const char* kHeaderName = R"rtf({\f1\fs22\ul    \tab %s\tab })rtf";
// This group stays open until kHeaderEndRest, whose first brace closes it and whose second closes
// the header group that the template began.
constexpr const char* kHeaderEndStart = R"rtf({\fs16)rtf";
constexpr const char* kHeaderEndRest = R"rtf( \par }})rtf";
// The page footer of the form: bullet, "PHS 398/2590 (Rev. 05/01)", the page number,
// "Continuation Format Page", bullet.
constexpr const char* kFooter =
    R"rtf({\footer \pard\plain \ql \li0\ri0\widctlpar\brdrt\brdrs\brdrw10\brsp20 \tx5400\tqr\tx10800\faauto\adjustright\rin0\lin0\itap0 \f4\fs24\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 {{\field{\*\fldinst SYMBOL 43 \\f "CommonBullets" \\s 12}{\fldrslt\f29\fs24}}}{\fs20  }{ }{\f1\fs16 PHS 398/2590 (Rev. 05/01)\tab Page ___}{\field{\*\fldinst {\cs100\f1\fs16\ul  PAGE }}{\fldrslt {\cs100\f1\fs16\ul\lang1024\langfe1024\noproof 3}}}{\f1\fs16 ___\tab }{\b\f1\fs16 Continuation Format Page }{{\field{\*\fldinst SYMBOL 43 \\f "CommonBullets" \\s 12}{\fldrslt\f29\fs24}}}{\b\f1\fs16 \par }})rtf";
// List numbering for levels 1 to 9.
constexpr const char* kNumbering =
    R"rtf({\*\pnseclvl1\pnucrm\pnstart1\pnindent720\pnhang{\pntxta .}}{\*\pnseclvl2\pnucltr\pnstart1\pnindent720\pnhang{\pntxta .}}{\*\pnseclvl3\pndec\pnstart1\pnindent720\pnhang{\pntxta .}}{\*\pnseclvl4\pnlcltr\pnstart1\pnindent720\pnhang{\pntxta )}}{\*\pnseclvl5\pndec\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}}{\*\pnseclvl6\pnlcltr\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}}{\*\pnseclvl7\pnlcrm\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}}{\*\pnseclvl8\pnlcltr\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}}{\*\pnseclvl9\pnlcrm\pnstart1\pnindent720\pnhang{\pntxtb (}{\pntxta )}})rtf";
constexpr const char* kBodyStart =
    R"rtf(\pard\plain \ql \li0\ri0\sb240\sl-250\slmult0\nowidctlpar\tx90\tx4920\tx6480\tqr\tx10080\faauto\rin0\lin0\itap0 )rtf";

constexpr const char* kSectionStart =
    R"rtf({\f1\fs25\cf1 \par } \f4\fs24\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 {\b\f1\cf1 %s \par })rtf";
constexpr const char* kSpacer = R"rtf({\f1\fs25\cf1 \par })rtf";

// One entry: category word; grant (PI) and period and percent; source, amount and salary note;
// title; description and role.
constexpr const char* kEntryCategory =
    R"rtf(\pard \ql \li0\ri0\sb60\sl-250\slmult0\nowidctlpar\tx90\tx4920\tx6480\tqr\tx10080\faauto\rin0\lin0\itap0 {\b\f1\fs22\ul\cf1 %s}{\b\f1\fs28\cf1 \par })rtf";
// Takes grant, PI, start, finish and percent; the "%%" leaves one literal percent sign, so "10 IK"
// prints as "10 IK %".
constexpr const char* kEntryGrant =
    R"rtf(\pard \ql \li0\ri0\sl-250\slmult0\nowidctlpar\tx90\tx6480\tqr\tx10080\faauto\rin0\lin0\itap0 {\f1\fs22\cf1 %s (%s)}{\f1\fs20 \tab }{\f1\fs22\cf1 %s-%s}{\f1\fs20 \tab }{\f1\fs22\cf1 %s %% }{\f1\fs28\cf1 \par })rtf";
constexpr const char* kEntrySource =
    R"rtf(\pard \ql \li0\ri0\sl-250\slmult0\nowidctlpar\tx90\tx6480\tx7920\tqr\tx10080\faauto\rin0\lin0\itap0 {\f1\fs22\cf1 %s}{\f1\fs20 \tab }{\f1\fs22\cf1 %s\tab\tab %s}{\f1\fs28\cf1 \par })rtf";
constexpr const char* kEntryTitle =
    R"rtf(\pard \ql \li0\ri0\sl-250\slmult0\nowidctlpar\tx90\tx6480\tqr\tx10080\faauto\rin0\lin0\itap0 {\b\i\f1\fs22\cf1 %s}{\b\i\f1\fs28\cf1 \par })rtf";
constexpr const char* kEntryDescription =
    R"rtf(\pard\plain \s18\ql \li0\ri0\sl-250\slmult0\nowidctlpar\tx90\tx6480\tqr\tx10080\faauto\rin0\lin0\itap0 \f1\fs22\cf1\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 {%s\par Role:  %s}{\fs25 \par })rtf";

// Also closes the document's outermost group.
constexpr const char* kClosing = R"rtf({\fs22\loch\af30\hich\af30\dbch\af30\par }})rtf";

// The pattern with each "%s" replaced by the next value, in order, and "%%" written as "%".
QByteArray Fill(const char* pattern, const QByteArrayList& values = {}) {
    QByteArray out;
    qsizetype next = 0;
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            // Inserted text is not scanned again, so a "%s" inside a title stays as it is. Past
            // the end of the list value() gives an empty array, so a surplus "%s" simply vanishes.
            out += values.value(next++);
            ++p;
        } else if (p[0] == '%' && p[1] == '%') {
            out += '%';
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

} // namespace

QString DefaultTemplatePath() {
    const QDir program(QCoreApplication::applicationDirPath());
    const QString beside = program.filePath(QString::fromLatin1(kTemplateFileName));
    const QString installed = QDir::cleanPath(
        program.filePath(QStringLiteral("../share/novarel/") + QLatin1String(kTemplateFileName)));
    // The copy beside the program wins whenever it exists. For a program in /usr/bin without one,
    // /usr/share/novarel is tried; if that fails too, the path beside the program comes back and
    // the failure shows when CopyTemplate opens it.
    if (!QFileInfo::exists(beside) && QFileInfo::exists(installed))
        return installed;
    return beside;
}

QString TemplatePath() {
    const QString path = platform::Setting({}, QString::fromLatin1(kTemplateSetting)).toString();
    return path.isEmpty() ? DefaultTemplatePath() : path;
}

TemplateCopy CopyTemplate(QIODevice& report) {
    QFile source(TemplatePath());
    // Nothing has been written yet, so an unreadable template leaves the report as it was.
    if (!source.open(QIODevice::ReadOnly)) {
        platform::MessageBox(QString::fromLatin1(kNoTemplateMessage), platform::MessageKind::OkStop);
        return TemplateCopy::Unreadable;
    }
    // Line ends come out as CR LF whichever way the template was saved.
    const QByteArray content = source.readAll();
    QByteArray out;
    out.reserve(content.size() + content.size() / 32);
    char previous = 0;
    for (const char c : content) {
        // Looks at the last input byte, so "a\nb\r\n" becomes "a\r\nb\r\n": the first LF gets a CR
        // and the second already has one.
        if (c == '\n' && previous != '\r')
            out += '\r';
        out += c;
        previous = c;
    }
    // A short write counts as a failure, as does the -1 that write returns on an error.
    return report.write(out) == out.size() ? TemplateCopy::Copied : TemplateCopy::WriteFailed;
}

bool WriteReport(QIODevice& report, const QString& researcher, const std::vector<SupportEntry>& entries) {
    const QByteArray name = RtfText(researcher.toUpper());
    QByteArray out;
    out += Fill(kHeaderBullet);
    out += Fill(kHeaderBlanks);
    out += Fill(kHeaderLabel);
    out += Fill(kHeaderName, {name});
    out += Fill(kHeaderEndStart);
    out += kEol;
    out += Fill(kHeaderEndRest);
    out += Fill(kFooter);
    out += Fill(kNumbering);
    out += Fill(kBodyStart);
    out += kEol;

    // Empty at first, and CategoryWord never returns an empty word, so the first entry always
    // opens a section.
    QString previousWord;
    for (const SupportEntry& e : entries) {
        const QString word = CategoryWord(e.Category);
        const PercentText percent = PercentAndNote(e.Percent);
        // Only the entry directly before is compared. Active and clinical entries both read
        // ONGOING and share a section as neighbours, but with pending ones between them the report
        // opens ONGOING, PENDING and then ONGOING again.
        out += word != previousWord ? Fill(kSectionStart, {name}) : Fill(kSpacer);
        previousWord = word;
        out += Fill(kEntryCategory, {RtfText(word)});
        out += Fill(kEntryGrant, {RtfText(e.Grant), RtfText(PiText(e.PiName)), RtfText(e.Start),
                                  RtfText(e.Finish), RtfText(percent.percent)});
        // The note is empty unless the effort is in kind: "5+5 IK" prints as "10 IK" in the line
        // above and adds "(no salary support)" here.
        out += Fill(kEntrySource, {RtfText(e.Source), RtfText(AmountText(e.Amount)), RtfText(percent.note)});
        out += Fill(kEntryTitle, {RtfText(e.Title)});
        out += Fill(kEntryDescription, {RtfText(e.Description), RtfText(e.Role)});
    }
    // Needed even when there are no entries, since the template's outermost group is still open
    // here.
    out += Fill(kClosing);
    return report.write(out) == out.size();
}

} // namespace novarel::report
