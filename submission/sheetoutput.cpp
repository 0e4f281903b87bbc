#include "sheetoutput.h"

#include "core/fileoperation.h"
#include "core/logging.h"
#include "core/msgbox.h"
#include "submission/sheetaccess.h"
#include "submission/sheetpicture.h"

#include <QApplication>
#include <QBuffer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QTextDocument>
#include <QThreadPool>
#include <QWebPage>
#include <QWebSettings>
#include <QWebView>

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
    SheetDocument(const QString& sheetDir, const QHash<QUrl, QSize>& boxes) : m_sheetDir(sheetDir), m_boxes(boxes) {}

protected:
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource)
            return QVariant();
        auto it = m_pictures.constFind(name);
        if (it == m_pictures.constEnd()) {
            QImage picture = SheetPicture::loadForPrint(name, m_sheetDir, m_boxes.value(name), &m_budget);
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

void failed(QWidget* parent, const QString& text) {
    MsgBox::information(parent, QStringLiteral("提示"), text, QMessageBox::Ok);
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
    SheetPicture::CappedPage capped = SheetPicture::capPage(html);
    SheetDocument document(sheetDir, capped.boxes);
    document.setHtml(capped.html);
    capped = SheetPicture::CappedPage();
    document.print(device);
}

bool savePdf(QWidget* parent, const QString& fileName, const QString& html, const QString& sheetDir) {
    const QByteArray pdf = pdfOf(html, sheetDir);
    if (pdf.isEmpty() || !FileOperation::writeFile(fileName, pdf)) {
        failed(parent, QStringLiteral("failed to create PDF file"));
        return false;
    }
    return true;
}

void startSavePdf(QWidget* parent, const QString& fileName, const QString& html, const QString& sheetDir,
                  std::function<void(bool)> done) {
    QPointer<QWidget> owner(parent);
    QThreadPool::globalInstance()->start([owner, fileName, html, sheetDir, done]() {
        const QByteArray pdf = pdfOf(html, sheetDir);
        QMetaObject::invokeMethod(
            qApp,
            [owner, fileName, pdf, done]() {
                // The user asked for the file: it is written also when the window has closed.
                const bool saved = !pdf.isEmpty() && FileOperation::writeFile(fileName, pdf);
                if (!saved)
                    failed(owner, QStringLiteral("failed to create PDF file"));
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
