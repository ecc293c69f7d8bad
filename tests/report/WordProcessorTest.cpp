// The written report opened by a real word processor: LibreOffice (headless) converts a report of
// every kind of project to PDF and to text, and the pages hold what the report says. The PDF and
// a picture of its first page stay in <build>/screenshots for a person to look at.
#include "Programs.h"
#include "SupportFixture.h"
#include "guimain/QtPrinters.h"
#include "platform/Settings.h"
#include "report/ReportWriter.h"
#include "report/SupportStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace novarel;

TEST(WordProcessor, OpensAReportOfEveryKindAsAContinuationPage) {
    auto dove = fixture::MakeEmbedded();
    MyADO ado;
    fixture::SignIn(ado, dove);
    const auto p = fixture::AddSupportProjects(ado);
    const auto entries =
        store::GatherSupport(ado, p.researcher, "Smith, Anna", {true, true, true, true, true});
    ASSERT_EQ(entries.size(), 8u);

    QTemporaryDir dir;
    const QString rtf = dir.filePath("other_support.rtf");
    platform::OpenSettings()->setValue(report::kTemplateSetting,
                                       qEnvironmentVariable("NOVAREL_SOURCE_DIR") +
                                           "/resources/report/OtherSupportTemplate.rtf");
    {
        QSaveFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(report::CopyTemplate(file), report::TemplateCopy::Copied);
        ASSERT_TRUE(report::WriteReport(file, "smith, anna", entries));
        ASSERT_TRUE(file.commit());
    }
    platform::OpenSettings()->remove(report::kTemplateSetting);

    // A profile of its own, so that parallel runs and a person's own LibreOffice do not meet.
    const QString profile = QUrl::fromLocalFile(dir.filePath("profile")).toString();
    const QStringList common = {"-env:UserInstallation=" + profile, "--headless", "--norestore"};
    fixture::RunProgram("soffice", common + QStringList{"--convert-to", "pdf", "--outdir", dir.path(), rtf});
    fixture::RunProgram("soffice", common + QStringList{"--convert-to", "txt:Text (encoded):UTF8", "--outdir",
                                                        dir.path(), rtf});
    const QString pdf = dir.filePath("other_support.pdf");
    ASSERT_TRUE(QFile::exists(pdf));

    // The body as the word processor read it.
    const QString text = fixture::ReadText(dir.filePath("other_support.txt"));
    EXPECT_EQ(text.count("SMITH, ANNA"), 4) << text.toStdString(); // a section start per change of word
    for (const char* expected :
         {"ONGOING", "PENDING", "COMPLETED", "R01 HL000100-2009 (Jones)", "07/01/2009-06/30/2014", "20 %",
          "10 IK %", "(no salary support)", "$50,000", "$250,000", "18 %", "Sleep and memory"})
        EXPECT_TRUE(text.contains(expected)) << expected << "\n" << text.toStdString();
    // The word processor keeps the two blanks after "Role:", each as a narrow space and a blank.
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Role:[ \\x{2006}]{2,4}Co-Investigator"))), 3);
    EXPECT_LT(text.indexOf("PENDING"), text.indexOf("COMPLETED"));
    // The title with a backslash, braces and an accent came through as written.
    EXPECT_TRUE(text.contains(fixture::kEscapeTitle)) << text.toStdString();
    EXPECT_FALSE(text.contains("\\u233")) << text.toStdString();

    // The page as printed: header and footer of the form, the body.
    const QString pages = fixture::RunProgram("pdftotext", {"-layout", pdf, "-"});
    for (const char* expected :
         {"Principal Investigator/Program Director (Last, first, middle):", "SMITH, ANNA",
          "PHS 398/2590 (Rev. 05/01)", "Continuation Format Page", "Page", "ONGOING", "COMPLETED"})
        EXPECT_TRUE(pages.contains(expected)) << expected << "\n" << pages.toStdString();
    EXPECT_TRUE(pages.contains(fixture::kEscapeTitle)) << pages.toStdString();

    const QString folder = qEnvironmentVariable("NOVAREL_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::remove(folder + "/other_support_report.pdf");
    EXPECT_TRUE(QFile::copy(pdf, folder + "/other_support_report.pdf"));
    fixture::RunProgram("pdftoppm", {"-png", "-r", "80", pdf, folder + "/other_support_report"});
}
