// The current layout of Other Support as files a person sends: the PDF that Qt writes, read back by
// poppler's tools (every field in order, US Letter, one-inch margins, the font embedded, every page
// numbered), and the rich text, read by LibreOffice (the same fields in the same order). The PDF and
// a picture of its first page stay in <build>/screenshots for a person to look at.
#include "Programs.h"
#include "SupportFixture.h"
#include "guimain/QtPrinters.h"
#include "report/CurrentSupport.h"
#include "report/SupportStore.h"

#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using namespace novarel;

namespace {

// What a reader must find, in this order (blanks and line breaks count as one blank).
const QStringList kInOrder = {
    "Current and Pending Support",
    "Name: Smith, Anna",
    "Active",
    "1. " + fixture::kEscapeTitle,
    "Major goals: Fixture project",
    "Status: Active",
    "Project number: R01 HL000100",
    "Contact PD/PI: Jones, Bea",
    "Source of support: NIH",
    "Place of performance: Riverside Medical Research Institute",
    "Start and end: 07/2009 to 06/2014",
    "Total award, indirect costs included: $375,000",
    "Role: Co-Investigator, Consultant",
    "Effort: 25 %",
    "Year 1, 07/2009 to 06/2010: 3.0",
    "Year 5, 07/2013 to 06/2014: 3.0",
    "2. Sleep and memory",
    "Effort: 10 % in kind",
    "3. Clinical trial",
    "Pending",
    "1. Pending proposal",
    "Status: Pending",
    "Contributions in kind",
    "R01 HL000101, Sleep and memory: 10 % in kind, without salary; 1.2 person-months a year",
    "Overlap",
    "Shares the asthma cohort",
    "Signature:",
    "Date: 12/17/2026",
};

QString Flattened(QString text) {
    return text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
}

// The first of kInOrder that is missing or out of order; empty when all are there in order.
QString FirstOutOfOrder(const QString& text) {
    const QString flat = Flattened(text);
    qsizetype at = 0;
    for (const QString& expected : kInOrder) {
        const qsizetype found = flat.indexOf(Flattened(expected), at);
        if (found < 0)
            return expected;
        at = found + expected.size();
    }
    return {};
}

class CurrentSupportOutput : public testing::Test {
protected:
    void SetUp() override {
        dove = fixture::MakeEmbedded();
        MyADO ado;
        fixture::SignIn(ado, dove);
        const auto p = fixture::AddSupportProjects(ado);
        fixture::Query(ado, "UPDATE projects SET Overlap = 'Shares the asthma cohort with HL000101.', "
                            "TFA = 125000 WHERE ProjectId = " +
                                std::to_string(p.active));
        const auto entries =
            store::GatherSupport(ado, p.researcher, "Smith, Anna", {true, true, false, false, true});
        const auto details = store::ReadSupportDetails(ado, entries);
        ASSERT_TRUE(details.Ok());
        blocks = report::CurrentSupportBlocks(report::BuildCurrentSupport(
            "Smith, Anna", entries, *details, "Riverside Medical Research Institute", QDate(2026, 12, 17)));
    }

    QString Write(const QString& name, const std::function<bool(QSaveFile&)>& write) {
        const QString path = dir.filePath(name);
        QSaveFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(write(file));
        EXPECT_TRUE(file.commit());
        return path;
    }

    fixture::Dove dove;
    std::vector<report::Block> blocks;
    QTemporaryDir dir;
};

TEST_F(CurrentSupportOutput, ThePdfHoldsEveryFieldInOrderOnNumberedLetterPagesWithInchMargins) {
    const QString pdf = Write("current.pdf", [this](QSaveFile& file) {
        return report::WriteCurrentSupportPdf(file, blocks, "Current and Pending Support: Smith, Anna");
    });

    const QString text = fixture::RunProgram("pdftotext", {pdf, "-"});
    EXPECT_EQ(FirstOutOfOrder(text), QString()) << text.toStdString();

    const QString info = fixture::RunProgram("pdfinfo", {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression("Page size:\\s+612 x 792 pts \\(letter\\)")))
        << info.toStdString();
    const int pages = QRegularExpression("Pages:\\s+(\\d+)").match(info).captured(1).toInt();
    ASSERT_GE(pages, 2) << info.toStdString();
    // Every page numbered, as "Page n of m".
    for (int page = 1; page <= pages; ++page) {
        const QString one = fixture::RunProgram(
            "pdftotext", {"-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
        EXPECT_TRUE(one.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages))) << page;
    }
    // The font is in the file, so that the sponsor sees what was written.
    const QString fonts = fixture::RunProgram("pdffonts", {pdf});
    EXPECT_TRUE(fonts.contains(QRegularExpression("LiberationSans\\S*\\s.*\\syes\\s")))
        << fonts.toStdString();

    // Every word inside the inch of margin on each side; only the page numbers stand below the body.
    const QString boxes = fixture::RunProgram("pdftotext", {"-bbox", pdf, "-"});
    const QRegularExpression word(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>");
    int words = 0;
    for (auto it = word.globalMatch(boxes); it.hasNext();) {
        const auto m = it.next();
        ++words;
        const double xMin = m.captured(1).toDouble(), yMin = m.captured(2).toDouble();
        const double xMax = m.captured(3).toDouble(), yMax = m.captured(4).toDouble();
        EXPECT_GE(xMin, 71.5) << m.captured(5).toStdString();
        EXPECT_LE(xMax, 540.5) << m.captured(5).toStdString();
        EXPECT_GE(yMin, 71.5) << m.captured(5).toStdString();
        if (yMax > 720.5) { // the footer's line, in the bottom margin
            EXPECT_TRUE(QRegularExpression("^(Page|of|\\d+)$").match(m.captured(5)).hasMatch())
                << m.captured(5).toStdString();
        }
    }
    EXPECT_GT(words, 200);

    const QString folder = qEnvironmentVariable("NOVAREL_BINARY_DIR", QDir::tempPath()) + "/screenshots";
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::remove(folder + "/other_support_current.pdf");
    EXPECT_TRUE(QFile::copy(pdf, folder + "/other_support_current.pdf"));
    fixture::RunProgram("pdftoppm", {"-png", "-r", "80", "-f", "1", "-l", "1", "-singlefile", pdf,
                                     folder + "/other_support_current_page1"});
}

TEST_F(CurrentSupportOutput, TheRichTextOpensInAWordProcessorWithTheSameFieldsInOrder) {
    const QString rtf = Write("current.rtf", [this](QSaveFile& file) {
        const QByteArray text = report::CurrentSupportRtf(blocks);
        return file.write(text) == text.size();
    });
    const QString profile = QUrl::fromLocalFile(dir.filePath("profile")).toString();
    fixture::RunProgram("soffice", {"-env:UserInstallation=" + profile, "--headless", "--norestore",
                                    "--convert-to", "txt:Text (encoded):UTF8", "--outdir", dir.path(), rtf});
    const QString text = fixture::ReadText(dir.filePath("current.txt"));
    EXPECT_EQ(FirstOutOfOrder(text), QString()) << text.toStdString();
    // The title's backslash, braces and accent came through as written.
    EXPECT_TRUE(text.contains(fixture::kEscapeTitle)) << text.toStdString();
}

} // namespace
