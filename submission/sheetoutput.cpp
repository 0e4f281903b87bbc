#include "sheetoutput.h"

#include "core/fileoperation.h"
#include "core/logging.h"
#include "core/msgbox.h"
#include "submission/sheetaccess.h"
#include "submission/sheethtml.h"
#include "submission/sheetpicture.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextTable>
#include <QThreadPool>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

#include <algorithm>
#include <memory>

namespace {

// What the web views keep of the pictures they have shown (encoded, and decoded for the
// part on screen), for all sheet windows together: enough for the pictures of a sheet of
// several thousand photos, so a sheet loaded again (each finished picture download
// renders it anew) takes its pictures from memory instead of reading every file again.
constexpr int kPictureCacheBytes = 48 * 1024 * 1024;

SheetOutput::SaveDialogHook& saveHook() {
    static SheetOutput::SaveDialogHook hook;
    return hook;
}

SheetOutput::PrintDialogHook& printHook() {
    static SheetOutput::PrintDialogHook hook;
    return hook;
}

// The document a printed sheet is laid out in. It loads its pictures by the rule of the
// page on screen: a data: address or a file of the window's own sheet folder, read without
// blocking and within the size of a sheet picture. Anything else (another local file, a
// FIFO, a resource of the client, a style sheet) is never read: a picture is then the
// lost-picture icon. It must be a picture, not nothing, since the layout would otherwise
// open the named file itself. Each address is read once per document.
// Each picture is decoded at the size the page lays it out, within the budget of one sheet.
class SheetDocument : public QTextDocument {
public:
    SheetDocument(const QString& sheetDir, const SheetPicture::CappedPage& page)
        : m_sheetDir(sheetDir), m_boxes(page.boxes), m_taken(page.pictures) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource)
            return QVariant();
        auto it = m_pictures.constFind(name);
        if (it == m_pictures.constEnd()) {
            const auto taken = m_taken.constFind(name.toString());
            QImage picture =
                taken != m_taken.constEnd()
                    ? SheetPicture::decodeShown(*taken, m_boxes.value(name), &m_budget, name.toString())
                    : SheetPicture::loadForPrint(name, m_sheetDir, m_boxes.value(name), &m_budget);
            if (picture.isNull())
                picture = lostPicture();
            it = m_pictures.insert(name, picture);
        }
        return *it;
    }

private:
    static QImage lostPicture() {
        QImage icon(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
        if (icon.isNull()) {
            icon = QImage(16, 16, QImage::Format_RGB32);
            icon.fill(Qt::lightGray);
        }
        return icon;
    }

    QString m_sheetDir;
    QHash<QUrl, QSize> m_boxes;
    QHash<QString, QByteArray> m_taken;  // the page's data: pictures, by the address in their place
    SheetPicture::Budget m_budget;
    QHash<QUrl, QImage> m_pictures;
};

// The sheet laid out on a worker, as an A4 portrait PDF at the sheets' 96 dots per inch;
// empty when it could not be made.
QByteArray pdfOf(const QString& html, const QString& sheetDir) {
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        writer.setResolution(96);
        SheetOutput::render(html, &writer, sheetDir);
    }
    return pdf.startsWith("%PDF") ? pdf : QByteArray();
}

// Whether a block holds the mark of a line kept with what follows it.
bool keptWithNext(const QTextBlock& block) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().anchorNames().contains(QLatin1String(SheetHtml::kKeepWithNext)))
            return true;
    }
    return false;
}

// The page (from 0) of a block's first line that shows something; -1 for a block without one.
int pageOfContent(QAbstractTextDocumentLayout* layout, const QTextBlock& block, qreal pageHeight) {
    const QTextLayout* lines = block.layout();
    if (!lines)
        return -1;
    const QString text = block.text();
    const qreal top = layout->blockBoundingRect(block).top() - lines->boundingRect().top();
    for (int i = 0; i < lines->lineCount(); ++i) {
        const QTextLine line = lines->lineAt(i);
        const QString shown = text.mid(line.textStart(), line.textLength());
        const bool blank = std::all_of(shown.cbegin(), shown.cend(), [](QChar c) {
            return c.isSpace() || c == QChar::LineSeparator || c == QChar::Nbsp;
        });
        if (!blank)
            return int((top + line.y()) / pageHeight);
    }
    return -1;
}

// The table cell that holds a position: its table and its row and column; no table outside one.
struct CellAt {
    QTextTable* table = nullptr;
    int row = -1, column = -1;
    bool operator==(const CellAt& o) const { return table == o.table && row == o.row && column == o.column; }
};
CellAt cellAt(QTextDocument* document, int position) {
    QTextCursor cursor(document);
    cursor.setPosition(position);
    CellAt at;
    at.table = cursor.currentTable();
    if (at.table) {
        const QTextTableCell cell = at.table->cellAt(position);
        at.row = cell.row();
        at.column = cell.column();
    }
    return at;
}

// The page on which what follows a block starts: the first block after it that shows
// something, with the next one when they share a table cell (a marked photo and its first
// note); -1 when nothing follows.
int pageOfWhatFollows(QTextDocument* document, const QTextBlock& block, qreal pageHeight) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    int page = -1;
    CellAt first;
    int found = 0;
    for (QTextBlock after = block.next(); after.isValid() && found < 2; after = after.next()) {
        const int at = pageOfContent(layout, after, pageHeight);
        if (at < 0)
            continue;
        const CellAt cell = cellAt(document, after.position());
        if (found == 1 && !(cell == first && cell.table))
            break;
        if (found == 0)
            first = cell;
        page = qMax(page, at);
        ++found;
    }
    return page;
}

// The frame of the sheet's top level (a table of the page) that holds a position.
QTextFrame* topFrameAt(QTextDocument* document, int position) {
    QTextCursor cursor(document);
    cursor.setPosition(position);
    QTextFrame* frame = cursor.currentFrame();
    while (frame && frame->parentFrame() && frame->parentFrame() != document->rootFrame())
        frame = frame->parentFrame();
    return frame && frame != document->rootFrame() ? frame : nullptr;
}

// The first line, from the top, marked to be kept with what follows it
// (SheetHtml::kKeepWithNext: a heading, the signatures above the QR code) that ends a page
// while what follows starts the next one; its table is then to start on a new page. Not
// found: position -1. The document is laid out on its pages.
struct SeparatedHeading {
    int position = -1;
    QTextFrame* frame = nullptr;  // the table to start on a new page
};
SeparatedHeading firstSeparatedHeading(QTextDocument* document) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const qreal pageHeight = document->pageSize().height();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        if (!keptWithNext(block))
            continue;
        const int own = pageOfContent(layout, block, pageHeight);
        const int next = pageOfWhatFollows(document, block, pageHeight);
        if (own < 0 || next <= own)
            continue;
        QTextFrame* frame = topFrameAt(document, block.position());
        if (!frame || (frame->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
            continue;  // already at the top of a page: nothing to gain
        return {block.position(), frame};
    }
    return SeparatedHeading();
}

// Where a cell's lines lie in the document: the top and bottom of its first line, and
// the bottom of its last; top -1 for a cell without lines.
struct Extent {
    qreal top = -1, firstBottom = -1, bottom = -1;
};
Extent extentOf(QAbstractTextDocumentLayout* layout, const QTextTableCell& cell) {
    Extent extent;
    for (QTextBlock block = cell.firstCursorPosition().block();
         block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || lines->lineCount() == 0)
            continue;
        const qreal at = layout->blockBoundingRect(block).top() - lines->boundingRect().top();
        if (extent.top < 0) {
            const QTextLine first = lines->lineAt(0);
            extent.top = at + first.y();
            extent.firstBottom = extent.top + first.height();
        }
        const QTextLine last = lines->lineAt(lines->lineCount() - 1);
        extent.bottom = qMax(extent.bottom, at + last.y() + last.height());
    }
    return extent;
}

// The first table cell, from the top, that starts at the foot of one page and ends on the
// next: a photo with its name below it, a marked photo with its notes, a product's row
// whose name or requirement runs over several lines. Its row is to be moved down by push:
// just enough for its first line to pass the foot of the page, so the layout starts the
// row on the next page, whole. Not found: position -1. A cell taller than a page (the
// frame around a whole table) is left as it is; the rows inside it are looked at.
struct SplitRow {
    int position = -1;
    QTextTable* table = nullptr;
    int row = -1;
    qreal push = 0;
    QTextFrame* breakBefore = nullptr;  // instead: the table to start on a new page
};
SplitRow firstSplitRow(QTextDocument* document) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const qreal pageHeight = document->pageSize().height();
    const QTextFrameFormat root = document->rootFrame()->frameFormat();
    const qreal pageBody = pageHeight - root.topMargin() - root.bottomMargin();
    QTextTable* lastTable = nullptr;
    int lastCellStart = -1;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        QTextTable* table = QTextCursor(block).currentTable();
        if (!table)
            continue;
        const QTextTableCell cell = table->cellAt(block.position());
        // A cell of several lines is looked at once.
        if (table == lastTable && cell.firstPosition() == lastCellStart)
            continue;
        lastTable = table;
        lastCellStart = cell.firstPosition();
        const Extent extent = extentOf(layout, cell);
        // Its last line passes the foot of the page it starts on (a line in the page's
        // bottom margin is not printed there either).
        const int page = int(extent.top / pageHeight);
        const qreal foot = (page + 1) * pageHeight - root.bottomMargin();
        if (extent.top < 0 || extent.bottom <= foot + 0.5 || extent.bottom - extent.top > pageBody)
            continue;
        SplitRow split;
        split.position = block.position();
        split.table = table;
        split.row = cell.row();
        split.push = qMax<qreal>(1, foot - extent.firstBottom + 1);
        return split;
    }
    return SplitRow();
}

// Where a table row's lines lie: the top and first-line bottom of its highest cell, and the
// bottom of its lowest; top -1 for a row without lines.
Extent extentOfRows(QAbstractTextDocumentLayout* layout, QTextTable* table, int first, int last) {
    Extent rows;
    for (int row = first; row <= last; ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            const Extent extent = extentOf(layout, cell);
            if (extent.top < 0)
                continue;
            if (row == first) {
                rows.top = rows.top < 0 ? extent.top : qMin(rows.top, extent.top);
                rows.firstBottom =
                    rows.firstBottom < 0 ? extent.firstBottom : qMin(rows.firstBottom, extent.firstBottom);
            }
            rows.bottom = qMax(rows.bottom, extent.bottom);
        }
    }
    return rows;
}

// The first package, from the top, that is split between two pages while it does not
// start its page. A package is its row, its items' rows beside a cell that spans them all
// (SheetHtml) and its own photo row below them. Its row is to be moved down by push, as a
// split row is (SplitRow), so the package starts the next page whole; one taller than a
// page starts a page and goes on over the next. Not found: position -1.
SplitRow firstSplitPackage(QTextDocument* document, QTextFrame* frame) {
    QAbstractTextDocumentLayout* layout = document->documentLayout();
    const qreal pageHeight = document->pageSize().height();
    const qreal topMargin = document->rootFrame()->frameFormat().topMargin();
    const qreal bottomMargin = document->rootFrame()->frameFormat().bottomMargin();
    const auto pageOf = [pageHeight](qreal y) { return int(y / pageHeight); };
    SplitRow found;
    for (QTextFrame* child : frame->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(child);
        const int headings = table ? table->format().headerRowCount() : 0;
        for (int row = headings; table && row + 1 < table->rows() && table->columns() >= 2; ++row) {
            const QTextTableCell spacer = table->cellAt(row + 1, 0);
            if (spacer.row() != row + 1 || spacer.rowSpan() < 2)
                continue;
            int last = row + spacer.rowSpan();
            // The package's own photos: one cell across the row below its items.
            if (last + 1 < table->rows() && table->cellAt(last + 1, 0).row() == last + 1 &&
                table->cellAt(last + 1, 0).columnSpan() >= table->columns() - 1)
                ++last;
            const Extent package = extentOfRows(layout, table, row, qMin(last, table->rows() - 1));
            if (package.top < 0)
                continue;
            const int page = pageOf(package.top);
            const qreal foot = (page + 1) * pageHeight - bottomMargin;
            if (package.bottom <= foot + 0.5)
                continue;
            SplitRow split;
            split.position = table->cellAt(row, 0).firstPosition();
            split.table = table;
            split.row = row;
            split.push = qMax<qreal>(1, foot - package.firstBottom + 1);
            if (row > 0) {
                // Already the first on its page: moved on, it would only leave a page blank.
                const Extent above = extentOfRows(layout, table, row - 1, row - 1);
                if (above.bottom >= 0 && pageOf(above.bottom - 0.5) < page)
                    continue;
            }
            if (row == headings) {
                // The table's first package: the table starts the next page with it, its
                // headings with it; a table that starts its page already stays.
                if (table->parentFrame() != document->rootFrame() ||
                    (table->frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore))
                    continue;
                const qreal top = layout->frameBoundingRect(table).top();
                if (top - pageOf(top) * pageHeight <= topMargin + 1)
                    continue;
                split.breakBefore = table;
            }
            if (found.position < 0 || split.position < found.position)
                found = split;
            break;
        }
        const SplitRow inner = firstSplitPackage(document, child);
        if (inner.position >= 0 && (found.position < 0 || inner.position < found.position))
            found = inner;
    }
    return found;
}

// The rows a table repeats at the top of each page it continues on: those down to its
// column headings (the grey row), when they are among its first rows.
void repeatHeadings(QTextFrame* frame) {
    for (QTextFrame* child : frame->childFrames()) {
        if (auto* table = qobject_cast<QTextTable*>(child)) {
            for (int row = 0; row < qMin(3, table->rows() - 1); ++row) {
                if (table->cellAt(row, 0).format().background().color() == QColor(0xcc, 0xcc, 0xcc)) {
                    QTextTableFormat format = table->format();
                    format.setHeaderRowCount(row + 1);
                    table->setFormat(format);
                    break;
                }
            }
        }
        repeatHeadings(child);
    }
}

// Moves a row down by its push, so that it starts the next page: the row above it grows by
// that much (each cell that ends there is padded at its foot), and the layout then starts
// the row on the next page, below the table's headings, at its own height. The table's
// first row is padded at its head instead.
void pushRow(const SplitRow& split) {
    const int above = split.row - 1;
    for (int column = 0; column < split.table->columns(); ++column) {
        QTextTableCell cell = split.table->cellAt(qMax(0, above), column);
        if (!cell.isValid() || cell.column() != column)
            continue;
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        if (above < 0) {
            format.setTopPadding(format.topPadding() + split.push);
        } else if (cell.row() + cell.rowSpan() - 1 == above) {
            format.setBottomPadding(format.bottomPadding() + split.push);
        } else {
            continue;
        }
        cell.setFormat(format);
    }
}

// Lays the document out on its pages so that a heading shares its page with what follows
// it, a table row stays whole and a package stays on one page (SeparatedHeading,
// SplitRow), and a table continued on a new page starts it with its
// headings. Each round mends the first place from the top, since what it moves moves all
// that follows; what lies above stays.
void keepTogether(QTextDocument* document) {
    repeatHeadings(document->rootFrame());
    int mended = -1;  // where the last round changed the document
    for (int round = 0; round < 4096; ++round) {
        // All that follows a change is laid out again: a table that repeats its headings
        // takes a height that depends on where it starts, which Qt's layout of the changed
        // part alone leaves as it was.
        if (mended >= 0)
            document->markContentsDirty(mended, document->characterCount() - mended);
        document->documentLayout()->documentSize();  // the whole layout
        const SeparatedHeading heading = firstSeparatedHeading(document);
        SplitRow row = firstSplitRow(document);
        const SplitRow package = firstSplitPackage(document, document->rootFrame());
        if (package.position >= 0 && (row.position < 0 || package.position < row.position))
            row = package;
        QTextFrame* changed = nullptr;
        if (row.position >= 0 && (heading.position < 0 || row.position < heading.position)) {
            if (row.breakBefore) {
                QTextFrameFormat format = row.breakBefore->frameFormat();
                format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
                row.breakBefore->setFrameFormat(format);
                changed = row.breakBefore;
            } else {
                pushRow(row);
                changed = topFrameAt(document, row.position);
            }
        } else if (heading.position >= 0) {
            QTextFrameFormat format = heading.frame->frameFormat();
            format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
            heading.frame->setFrameFormat(format);
            changed = heading.frame;
        } else {
            break;
        }
        mended = changed ? qMax(0, changed->firstPosition() - 1) : 0;
    }
}

// Prints the document as QTextDocument::print does (2 cm margins, the page number at the
// foot of each page), laid out first on the device's pages so that the lines kept with
// what follows them are placed on what is printed.
void printSheet(QTextDocument* document, QPagedPaintDevice* device) {
    // The painter is begun first: a device may settle its metrics when painting begins, and
    // the pages must be laid out as they are drawn.
    QPainter painter(device);
    if (!painter.isActive())
        return;
    const qreal dpiX = device->logicalDpiX();
    const qreal dpiY = device->logicalDpiY();
    const int marginX = int((2 / 2.54) * dpiX);
    const int marginY = int((2 / 2.54) * dpiY);
    document->documentLayout()->setPaintDevice(device);
    QTextFrameFormat root = document->rootFrame()->frameFormat();
    root.setLeftMargin(marginX);
    root.setRightMargin(marginX);
    root.setTopMargin(marginY);
    root.setBottomMargin(marginY);
    document->rootFrame()->setFrameFormat(root);
    const QSizeF page(device->width(), device->height());
    document->setPageSize(page);
    keepTogether(document);

    const QFont numberFont(document->defaultFont(), device);
    const QPointF numberAt(
        page.width() - marginX,
        page.height() - marginY + QFontMetrics(numberFont, device).ascent() + 5 * dpiY / 72.0);
    // No page after the last that shows something (a blank line after the QR code).
    int pages = document->pageCount();
    for (QTextBlock block = document->lastBlock(); block.isValid(); block = block.previous()) {
        const int last = pageOfContent(document->documentLayout(), block, page.height());
        if (last >= 0) {
            pages = qBound(1, last + 1, pages);
            break;
        }
    }
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            device->newPage();
        const QRectF view(0, i * page.height(), page.width(), page.height());
        painter.save();
        painter.translate(0, -view.top());
        painter.setClipRect(view);
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = view;
        context.palette.setColor(QPalette::Text, Qt::black);
        document->documentLayout()->draw(&painter, context);
        painter.restore();
        painter.setFont(numberFont);
        const QString number = QString::number(i + 1);
        painter.drawText(qRound(numberAt.x() - painter.fontMetrics().horizontalAdvance(number)),
                         qRound(numberAt.y()), number);
    }
}

void failed(QWidget* parent, const QString& text) {
    MsgBox::information(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
}

QString pdfFailed() {
    return QStringLiteral("PDF文件创建失败");
}

}  // namespace

namespace SheetOutput {

QString htmlFilter() {
    return QStringLiteral("网页 (*.html)");
}

QString pdfFilter() {
    return QStringLiteral("PDF(*.pdf)");
}

QString saveFilter() {
    return htmlFilter() + QStringLiteral(";;") + pdfFilter();
}

SaveTarget saveTarget(const QString& chosen, const QString& selectedFilter) {
    SaveTarget target;
    if (chosen.isEmpty())
        return target;
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    if (suffix == QLatin1String("pdf")) {
        target.format = Format::Pdf;
        target.fileName = chosen;
    } else if (suffix == QLatin1String("html") || suffix == QLatin1String("htm")) {
        target.format = Format::Html;
        target.fileName = chosen;
    } else if (selectedFilter == pdfFilter()) {
        target.format = Format::Pdf;
        target.fileName = chosen + QStringLiteral(".pdf");
    } else {
        target.format = Format::Html;
        target.fileName = chosen + QStringLiteral(".html");
    }
    return target;
}

SaveTarget askSaveTarget(QWidget* parent, const QString& startPath) {
    const QString caption = QStringLiteral("另存为");
    QString selected;
    const QString chosen =
        saveHook() ? saveHook()(parent, caption, startPath, saveFilter(), &selected)
                   : QFileDialog::getSaveFileName(parent, caption, startPath, saveFilter(), &selected);
    return saveTarget(chosen, selected);
}

bool saveHtml(QWidget* parent, const QString& fileName, const QString& html) {
    if (!FileOperation::writeFile(fileName, html.toUtf8())) {
        failed(parent, QStringLiteral("failed to create HTML file"));
        return false;
    }
    return true;
}

void prepareView(QWebView* view) {
    QWebSettings* settings = view->settings();
    settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
    settings->setAttribute(QWebSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebSettings::PluginsEnabled, false);
    settings->setAttribute(QWebSettings::JavaEnabled, false);
    view->page()->setNetworkAccessManager(new SheetNetworkAccess(view->page()));
    QWebSettings::setObjectCacheCapacities(0, kPictureCacheBytes, 2 * kPictureCacheBytes);
}

void show(QWebView* view, const QString& html) {
    SheetNetworkAccess::of(view)->show(view, html);
}

void render(const QString& html, QPagedPaintDevice* device, const QString& sheetDir) {
    SheetPicture::CappedPage capped = SheetPicture::capPage(html, QStringLiteral("sheet-picture"));
    SheetDocument document(sheetDir, capped);
    document.setHtml(capped.html);
    capped = SheetPicture::CappedPage();
    printSheet(&document, device);
}

bool savePdf(QWidget* parent, const QString& fileName, const QString& html, const QString& sheetDir) {
    const QByteArray pdf = pdfOf(html, sheetDir);
    if (pdf.isEmpty() || !FileOperation::writeFile(fileName, pdf)) {
        failed(parent, pdfFailed());
        return false;
    }
    return true;
}

void startSavePdf(QWidget* parent, const QString& fileName, const QString& html, const QString& sheetDir,
                  std::function<void(bool)> done) {
    QPointer<QWidget> owner(parent);
    QThreadPool::globalInstance()->start([owner, fileName, html, sheetDir, done]() {
        // The user asked for the file: it is written also when the window has closed. The
        // write waits on the disk (it syncs), so it is made here, not on the GUI thread.
        const QByteArray pdf = pdfOf(html, sheetDir);
        const bool saved = !pdf.isEmpty() && FileOperation::writeFile(fileName, pdf);
        QMetaObject::invokeMethod(
            qApp,
            [owner, saved, done]() {
                if (!saved)
                    failed(owner, pdfFailed());
                if (done)
                    done(saved);
            },
            Qt::QueuedConnection);
    });
}

void startRender(const QString& html, std::shared_ptr<QPrinter> printer, const QString& sheetDir,
                 std::function<void()> done) {
    QThreadPool::globalInstance()->start([html, printer, sheetDir, done]() {
        render(html, printer.get(), sheetDir);
        QMetaObject::invokeMethod(
            qApp,
            [printer, done]() {
                // The printer goes on the GUI thread, where it was made.
                if (done)
                    done();
            },
            Qt::QueuedConnection);
    });
}

bool print(QWidget* parent, const QString& html, const QString& sheetDir, std::function<void()> done) {
    auto printer = std::make_shared<QPrinter>(QPrinter::ScreenResolution);
    printer->setOutputFormat(QPrinter::NativeFormat);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    bool accepted = false;
    if (printHook()) {
        accepted = printHook()(parent, printer.get());
    } else {
        QPrintDialog dialog(printer.get(), parent);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted)
        return false;
    // Laid out and drawn on a worker: a sheet of many large pictures never holds the window.
    startRender(html, printer, sheetDir, std::move(done));
    return true;
}

void setSaveDialogHook(SaveDialogHook hook) {
    saveHook() = std::move(hook);
}

void setPrintDialogHook(PrintDialogHook hook) {
    printHook() = std::move(hook);
}

}  // namespace SheetOutput
