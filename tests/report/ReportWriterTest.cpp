// Writing the report: the exact bytes after the template, the template copy, and database text
// that cannot break the document.
#include "report/ReportWriter.h"

#include "guimain/QtPrinters.h"
#include "platform/RecordingMessageService.h"
#include "platform/Settings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace novarel;

namespace {

// Raw bytes, not decoded text, because line ends and escapes must match exactly. A missing file
// throws, so it cannot pass for an empty expectation.
QByteArray Golden(const char* name) {
    QFile file(qEnvironmentVariable("NOVAREL_SOURCE_DIR") + "/tests/report/golden/" + name);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(std::string("no golden file ") + name);
    return file.readAll();
}

// Gives only what follows the template. The result is not a document by itself: it also closes
// groups that the template opened, so its braces do not balance alone.
QByteArray Written(const QString& researcher, const std::vector<SupportEntry>& entries) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(report::WriteReport(buffer, researcher, entries));
    return buffer.data();
}

SupportEntry Entry(int category, const QString& grant, const QString& pi, const QString& start,
                   const QString& finish, const QString& percent, const QString& source, float amount,
                   const QString& title, const QString& description, const QString& role) {
    SupportEntry e;
    e.Category = category;
    e.Grant = grant;
    e.PiName = pi;
    e.Start = start;
    e.Finish = finish;
    e.Percent = percent;
    e.Source = source;
    e.Amount = amount;
    e.Title = title;
    e.Description = description;
    e.Role = role;
    return e;
}

// Sets ReportTemplate for the life of the object.
struct ScopedTemplate {
    explicit ScopedTemplate(const QString& path) {
        platform::OpenSettings()->setValue(report::kTemplateSetting, path);
    }
    // Removes the setting instead of restoring an earlier value, so two of these must not be
    // nested.
    ~ScopedTemplate() { platform::OpenSettings()->remove(report::kTemplateSetting); }
};

QString SourceTemplate() {
    return qEnvironmentVariable("NOVAREL_SOURCE_DIR") + "/resources/report/OtherSupportTemplate.rtf";
}

// The group depth after each byte of a rich-text document: an escaped brace or backslash is text.
std::vector<int> Depths(const QByteArray& rtf) {
    std::vector<int> depths;
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // An escape takes two bytes and adds two entries, so the result has one entry per byte and
        // can be indexed like the text. The four bytes {\{} give 1, 1, 1, 0: the middle brace is
        // text and does not count.
        if (rtf[i] == '\\' && i + 1 < rtf.size())
            depths.push_back(depth), ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}')
            --depth;
        depths.push_back(depth);
    }
    return depths;
}

} // namespace

// A section starts whenever the category word differs from that of the entry before. Categories 0,
// 3, 4 read ONGOING, PENDING, ONGOING, so there are three sections; entries are written in the
// order given and not regrouped.
TEST(ReportWriter, ThreeSectionsForOngoingPendingOngoingWithTheNameInUpperCase) {
    const std::vector<SupportEntry> entries = {
        Entry(0, "R01 HL000100-2009", "Jones, Bea", "07/01/2009", "06/30/2014", "25", "NIH", 1234567.0f,
              "Airway study", "Looks at airways.", "Co-Investigator"),
        Entry(3, "R21 HL000300-2010", "Smith", "", "", "5+5 IK", "NIH", -999.0f, "Pending proposal",
              "NO DESCRIPTION", "PI"),
        Entry(4, "U01-2011", "Lee, Chris", "01/01/2011", "12/31/2012", "IK", "Foundation", 1234.99f, "Trial",
              "d", "Investigator"),
    };
    const QByteArray written = Written("smith, anna", entries);
    EXPECT_EQ(written, Golden("three_sections.rtf"));
    EXPECT_EQ(written.count("{\\b\\f1\\cf1 SMITH, ANNA \\par }"), 3);
    // The only lower-case "smith" given is the researcher's, so finding one would mean that the
    // name was written somewhere without being put in upper case.
    EXPECT_FALSE(written.contains("smith"));
}

TEST(ReportWriter, AReportWithoutEntriesIsTheHeaderAndTheClosing) {
    EXPECT_EQ(Written("Smith, Anna", {}), Golden("no_entries.rtf"));
}

// Categories 0 and 4 share the word ONGOING, so `a` and `b` stand in one section with a spacer
// between them, and `c` starts the second.
TEST(ReportWriter, EntriesOfOneCategoryShareTheirSectionStart) {
    const auto a = Entry(0, "A-1", "P", "", "", "1", "S", 1, "T1", "D", "R");
    const auto b = Entry(4, "B-1", "P", "", "", "1", "S", 1, "T2", "D", "R"); // clinical: ONGOING too
    const auto c = Entry(1, "C-1", "P", "", "", "1", "S", 1, "T3", "D", "R");
    const QByteArray written = Written("X", {a, b, c});
    EXPECT_EQ(written.count("{\\b\\f1\\cf1 X \\par }"), 2);
    EXPECT_EQ(written.count("{\\f1\\fs25\\cf1 \\par }"), 3); // two in section starts, one spacer
}

TEST(ReportWriter, DatabaseTextCannotBreakTheDocument) {
    auto e =
        Entry(0, "R01 {X}-2009", QString::fromUtf8("N\u00fa\u00f1ez, Jos\u00e9"), "07/01/2009", "06/30/2014",
              "10", "NIH", 100.0f, QString::fromUtf8("Airway {remodeling} in C:\\asthma caf\u00e9 study"),
              "Ends on a lone brace }", QString::fromUtf8("Co-Investigator \u2014 lead"));
    const QByteArray written = Written(QString::fromUtf8("n\u00fa\u00f1ez, jos\u00e9"), {e});
    EXPECT_TRUE(
        written.contains("{\\b\\i\\f1\\fs22\\cf1 Airway \\{remodeling\\} in C:\\\\asthma caf\\u233? study}"));
    EXPECT_TRUE(written.contains("{\\f1\\fs22\\cf1 R01 \\{X\\}-2009 (N\\u250?\\u241?ez)}"));
    EXPECT_TRUE(written.contains("{Ends on a lone brace \\}\\par Role:  Co-Investigator \\u8212? lead}"));
    // The name in upper case, accents and all, in the header and the section start.
    EXPECT_EQ(written.count("N\\u218?\\u209?EZ, JOS\\u201?"), 2);
    // The cast matters: where char is signed, a byte beyond ASCII is negative and would pass a
    // plain comparison with 0x80.
    for (const char byte : written)
        ASSERT_LT(static_cast<unsigned char>(byte), 0x80u) << "a byte beyond ASCII";

    // With the template, every group opened is closed, the last one at the very end.
    ScopedTemplate use(SourceTemplate());
    QBuffer document;
    document.open(QIODevice::WriteOnly);
    ASSERT_EQ(report::CopyTemplate(document), report::TemplateCopy::Copied);
    document.write(written);
    const std::vector<int> depths = Depths(document.data());
    ASSERT_FALSE(depths.empty());
    EXPECT_EQ(depths.back(), 0);
    // Depth 0 before the last byte would mean that the outermost group had closed early, and a
    // reader would take the document to end there.
    EXPECT_GT(*std::min_element(depths.begin(), depths.end() - 1), 0);
}

// The report's bytes continue the template in mid-field and refer to its fonts, colours and styles
// by number. A template edited or saved again by a word processor can lose either, so both are
// checked here.
TEST(ReportWriter, TheTemplateDefinesWhatTheReportUsesAndEndsInTheHeadersBulletField) {
    QFile file(SourceTemplate());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray rtf = file.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    for (const char* definition : {"{\\f1\\", "{\\f4\\", "{\\f29\\", "{\\f30\\",
                                   "{\\colortbl;\\red0\\green0\\blue0;}", "{\\*\\cs100 ", "{\\s18"})
        EXPECT_TRUE(rtf.contains(definition)) << definition;
    EXPECT_TRUE(rtf.contains("CommonBullets;}"));
    EXPECT_TRUE(rtf.endsWith("{{\\field{\\*\\fldinst SYMBOL"));
    // Open at the end: the document, the header, and the bullet's two groups and its field.
    const int headerAt = rtf.lastIndexOf("{\\header");
    ASSERT_GT(headerAt, 0);
    EXPECT_EQ(Depths(rtf.left(headerAt)).back(), 1);
    // WriteReport has to close exactly these five groups, so a change in this number needs a
    // matching change there.
    EXPECT_EQ(Depths(rtf).back(), 5);
}

TEST(ReportWriter, TheTemplateIsCopiedWithCrLfLineEnds) {
    QTemporaryDir dir;
    QFile source(dir.filePath("template.rtf"));
    ASSERT_TRUE(source.open(QIODevice::WriteOnly));
    // Mixed line ends on purpose: a lone LF gains a CR, while a CR LF already there stays as it
    // is.
    source.write("{\\rtf1 one\ntwo\r\nthree\n");
    // Closed first so that the bytes are in the file before CopyTemplate opens it by name.
    source.close();
    ScopedTemplate use(source.fileName());
    platform::ScopedMessageRecorder recorder;
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    ASSERT_EQ(report::CopyTemplate(copy), report::TemplateCopy::Copied);
    EXPECT_EQ(copy.data(), QByteArray("{\\rtf1 one\r\ntwo\r\nthree\r\n"));
    EXPECT_TRUE(recorder->Messages().empty());
}

// CopyTemplate shows the message itself and writes nothing to the target; a caller needs only the
// result to know that it should stop.
TEST(ReportWriter, AnUnreadableTemplateIsSaidAndNothingIsCopied) {
    QTemporaryDir dir;
    ScopedTemplate use(dir.filePath("missing.rtf"));
    platform::ScopedMessageRecorder recorder;
    QBuffer copy;
    copy.open(QIODevice::WriteOnly);
    EXPECT_EQ(report::CopyTemplate(copy), report::TemplateCopy::Unreadable);
    EXPECT_TRUE(copy.data().isEmpty());
    ASSERT_EQ(recorder->Messages().size(), 1u);
    EXPECT_EQ(recorder->Messages()[0].text, "Unable to open source file!");
    EXPECT_EQ(recorder->Messages()[0].kind, platform::MessageKind::OkStop);
}

TEST(ReportWriter, WithoutASettingTheTemplateInstalledBesideTheProgramIsUsed) {
    // Relies on no template setting being left over, which is why the tests that set one also
    // remove it.
    EXPECT_EQ(report::TemplatePath(), report::DefaultTemplatePath());
    EXPECT_EQ(report::DefaultTemplatePath(),
              QCoreApplication::applicationDirPath() + QStringLiteral("/OtherSupportTemplate.rtf"));
    ScopedTemplate use("/elsewhere/template.rtf");
    EXPECT_EQ(report::TemplatePath(), "/elsewhere/template.rtf");
}
