// The current layout's two outputs from the same blocks: rich text, and a PDF that Qt lays out and
// writes itself.
#include "CurrentSupport.h"
#include "ReportText.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

namespace novarel::report {
namespace {

constexpr const char* kFontFamily = "Liberation Sans";
constexpr const char* kSignatureRule = "________________________________";

// Lays the blocks out. Block margins are given in pixels of 96 to the inch, which the layout scales
// to its paint device as it does fonts.
void FillDocument(QTextDocument& document, const std::vector<Block>& blocks, const QFont& font) {
    const auto points = [](double pt) { return pt * 96.0 / 72.0; };
    QTextCursor cursor(&document);
    bool first = true;
    for (const Block& b : blocks) {
        QTextBlockFormat block;
        QTextCharFormat plain;
        plain.setFont(font);
        QTextCharFormat strong = plain;
        strong.setFontWeight(QFont::Bold);
        switch (b.kind) {
        case Block::Title:
            block.setBottomMargin(points(8));
            strong.setFontPointSize(14);
            break;
        case Block::Heading:
            block.setTopMargin(points(14));
            block.setBottomMargin(points(4));
            strong.setFontPointSize(12);
            break;
        case Block::Subheading:
            block.setTopMargin(points(10));
            block.setBottomMargin(points(3));
            break;
        case Block::Field:
            block.setBottomMargin(points(2));
            break;
        case Block::Text:
            block.setBottomMargin(points(3));
            break;
        case Block::Signature:
            block.setTopMargin(points(36));
            break;
        }
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block);
        first = false;
        QString value = b.text;
        value.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
        switch (b.kind) {
        case Block::Title:
        case Block::Heading:
        case Block::Subheading:
            cursor.insertText(value, strong);
            break;
        case Block::Field:
            cursor.insertText(b.label + QStringLiteral(": "), strong);
            cursor.insertText(value, plain);
            break;
        case Block::Text:
            cursor.insertText(value, plain);
            break;
        case Block::Signature:
            cursor.insertText(b.label + QStringLiteral(": ") + QLatin1String(kSignatureRule) +
                                  QStringLiteral("    Date: ") + value,
                              plain);
            break;
        }
    }
}

QByteArray Rtf(const char* text) {
    return QByteArray(text);
}

} // namespace

QByteArray CurrentSupportRtf(const std::vector<Block>& blocks) {
    // US Letter (12240 x 15840 twips), one-inch margins (1440 twips), 11-point text; the footer
    // numbers the pages.
    QByteArray out =
        Rtf("{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n"
            "{\\fonttbl{\\f0\\fswiss\\fcharset0 ") +
        kFontFamily +
        Rtf(";}}\r\n"
            "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\widowctrl\r\n"
            "{\\footer\\pard\\qc\\f0\\fs18 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
            "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\r\n");
    for (const Block& b : blocks) {
        switch (b.kind) {
        case Block::Title:
            out += "\\pard\\plain\\f0\\fs28\\b\\sa160\\keepn " + RtfText(b.text) + "\\par\r\n";
            break;
        case Block::Heading:
            out += "\\pard\\plain\\f0\\fs24\\b\\sb280\\sa80\\keepn " + RtfText(b.text) + "\\par\r\n";
            break;
        case Block::Subheading:
            out += "\\pard\\plain\\f0\\fs22\\b\\sb200\\sa60\\keepn " + RtfText(b.text) + "\\par\r\n";
            break;
        case Block::Field:
            out += "\\pard\\plain\\f0\\fs22\\sa60 {\\b " + RtfText(b.label) + ":} " + RtfText(b.text) +
                   "\\par\r\n";
            break;
        case Block::Text:
            out += "\\pard\\plain\\f0\\fs22\\sa60 " + RtfText(b.text) + "\\par\r\n";
            break;
        case Block::Signature:
            out += "\\pard\\plain\\f0\\fs22\\sb720 " + RtfText(b.label) + ": " + kSignatureRule +
                   "\\tab Date: " + RtfText(b.text) + "\\par\r\n";
            break;
        }
    }
    out += "}\r\n";
    return out;
}

bool WriteCurrentSupportPdf(QIODevice& out, const std::vector<Block>& blocks, const QString& title) {
    QPdfWriter writer(&out);
    writer.setTitle(title);
    writer.setCreator(QStringLiteral("Novarel"));
    writer.setResolution(600);
    // The margins are drawn by hand, so that the page number can sit inside the bottom one.
    if (!writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF())))
        return false;
    const int dpi = writer.resolution();
    const QRect page = writer.pageLayout().fullRectPixels(dpi);
    const int inch = dpi;
    const QRectF body(inch, inch, page.width() - 2 * inch, page.height() - 2 * inch);

    QTextDocument document;
    document.documentLayout()->setPaintDevice(&writer);
    QFont font(QString::fromLatin1(kFontFamily));
    font.setPointSizeF(11);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    FillDocument(document, blocks, font);
    // Paginated: no line crosses from one page to the next.
    document.setPageSize(body.size());

    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    QFont footerFont = font;
    footerFont.setPointSizeF(9);
    const int pages = document.pageCount();
    for (int i = 0; i < pages; ++i) {
        if (i > 0 && !writer.newPage())
            return false;
        // Each block's lines that lie on this page, and only those: a block that runs on over the
        // page's end leaves nothing of its later lines here, not even unseen text.
        const QRectF onPage(0, i * body.height() + 1, body.width(), body.height() - 2);
        painter.save();
        painter.translate(body.left(), body.top() - i * body.height());
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QRectF bounds = document.documentLayout()->blockBoundingRect(block);
            if (bounds.bottom() < onPage.top() || bounds.top() > onPage.bottom())
                continue;
            // The layout knows its own place in the document.
            block.layout()->draw(&painter, QPointF(), {}, onPage);
        }
        painter.restore();
        painter.setFont(footerFont);
        const QRectF footer(body.left(), body.bottom() + inch / 3.0, body.width(), inch / 3.0);
        painter.drawText(footer, Qt::AlignHCenter | Qt::AlignTop,
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
    }
    return painter.end();
}

} // namespace novarel::report
