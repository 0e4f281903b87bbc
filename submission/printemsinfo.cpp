/*
 * Shows, prints and saves the express fee sheet of one order. The constructor makes the window's
 * folder and starts the picture job; onFinishSaveThumb then starts the barcode download, whose
 * finished signal leads to renderSheet. The HTML is built anew from the members for each display,
 * print and save, so they must be written before the first render. m_orderKept fixes the product
 * list, and m_closed stops late results from acting on a closed window.
 */
#include "printemsinfo.h"

#include "ui_printemsinfo.h"

#include "core/config.h"
#include "core/imagedata.h"
#include "core/thumbnailthread.h"
#include "products/productdata.h"
#include "submission/sheetaccess.h"
#include "submission/sheetdownload.h"
#include "submission/sheetfolders.h"
#include "submission/sheetoutput.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QShowEvent>

PrintEmsInfo::PrintEmsInfo(QWidget* parent)
    : QMainWindow(parent),
      ui(new Ui_PrintEmsInfo),
      m_barcode(new SheetPictureDownload(QStringLiteral("条形码："), this)) {
    ui->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    setWindowTitle(QStringLiteral("正在生成制作单..."));
    // Built here from the current Config values, so the address stays with this order even if
    // another is opened before the download starts.
    barcodeUrl = Config::urlGetBarcodeGen + QStringLiteral("&order_photo_id=") + Config::orderPhotoId +
                 QStringLiteral("&shopid=") + Config::shopId + QStringLiteral("&superid=") +
                 Config::companyId + QStringLiteral("&order_sample_infoid=") + Config::orderSampleInfoId +
                 QStringLiteral("&token=") + Config::token;
    SheetOutput::prepareView(ui->webView);
    connect(m_barcode, &SheetPictureDownload::finished, this, &PrintEmsInfo::renderSheet);

    // The job's pictures and the barcode stay in a folder of this window's own, so a
    // production sheet open beside it keeps its pictures.
    m_sheetDir = SheetFolders::create(QDateTime::currentMSecsSinceEpoch(), false);
    // File addresses are refused while no folder is set, so this must precede the first render.
    // The view's page must already use a SheetNetworkAccess, or of returns null.
    SheetNetworkAccess::of(ui->webView)->setSheetDir(m_sheetDir);
    ThumbnailThread::start(
        nullptr, new ThumbnailThread(ImageData::getInstance()->getSeleImages(), this, 88, m_sheetDir));
}

PrintEmsInfo::~PrintEmsInfo() {
    // Covers a window destroyed without being closed; after a close, release gets the same path a
    // second time.
    SheetFolders::release(m_sheetDir);
    delete ui;
}

void PrintEmsInfo::setProducts(const QList<Product>& list) {
    products = list;
}

void PrintEmsInfo::onFinishSaveThumb() {
    if (m_closed)
        return;
    // Without a folder there is nowhere to store the barcode, so the download is skipped and the
    // sheet is shown at once.
    if (m_sheetDir.isEmpty()) {
        renderSheet();
        return;
    }
    barcodeFile = m_sheetDir + QString::number(QDateTime::currentMSecsSinceEpoch()) + QStringLiteral(".jpg");
    download(barcodeUrl, barcodeFile);
}

void PrintEmsInfo::download(const QString& url, const QString& savePath) {
    m_barcode->start(url, savePath, this, &PrintEmsInfo::onReadyRead, &PrintEmsInfo::onDownloadProgress,
                     &PrintEmsInfo::replyFinished);
}

void PrintEmsInfo::onReadyRead() {
    m_barcode->readAvailable();
}

void PrintEmsInfo::onDownloadProgress(qint64 bytesSent, qint64 bytesTotal) {
    m_barcode->progress(bytesSent, bytesTotal);
}

void PrintEmsInfo::replyFinished(QNetworkReply* reply) {
    m_barcode->finish(reply);
}

void PrintEmsInfo::keepOrder() {
    // The first call wins; taking the list again could bring in the products of an order opened
    // later.
    if (m_orderKept)
        return;
    m_orderKept = true;
    m_orderProducts = ProductData::m_products;
}

void PrintEmsInfo::showEvent(QShowEvent* event) {
    keepOrder();
    QMainWindow::showEvent(event);
}

void PrintEmsInfo::renderSheet() {
    if (m_closed)
        return;
    // The pictures may be ready before the window is first shown, so the list is fixed here as
    // well as in showEvent.
    keepOrder();
    SheetOutput::show(ui->webView, getHTMLString());
}

void PrintEmsInfo::on_webView_loadFinished(bool ok) {
    // After a failed load the window keeps the title it had.
    if (ok)
        setWindowTitle(QStringLiteral("快递服务收费单"));
}

ExpressSheetInput PrintEmsInfo::sheetInput() const {
    ExpressSheetInput in;
    in.info = info;
    in.selectername = selectername;
    in.orderpayforkey = orderpayforkey;
    in.servicetimes = servicetimes;
    in.urgentDate = urgentDate;
    in.emsdescr = emsdescr;
    in.products = m_orderKept ? m_orderProducts : ProductData::m_products;
    return in;
}

QString PrintEmsInfo::getHTMLString() const {
    return SheetHtml::expressSheet(sheetInput(), QDateTime::currentDateTime());
}

void PrintEmsInfo::on_pushButton_print_clicked() {
    keepOrder();
    printHtml(getHTMLString());
}

void PrintEmsInfo::printHtml(const QString& html) {
    SheetOutput::print(this, html);
}

void PrintEmsInfo::on_saveButton_clicked() {
    keepOrder();
    const SheetOutput::SaveTarget target =
        SheetOutput::askSaveTarget(this, QStringLiteral("./快递服务收费单"));
    // An empty name means there is no target, so nothing is written.
    if (target.fileName.isEmpty())
        return;
    if (target.format == SheetOutput::Format::Pdf)
        savePdfFile(target.fileName);
    else
        saveHtmlFile(target.fileName);
}

bool PrintEmsInfo::saveHtmlFile(const QString& fileName) {
    return SheetOutput::saveHtml(this, fileName, getHTMLString());
}

bool PrintEmsInfo::savePdfFile(const QString& fileName) {
    // Laid out on a worker; the file is written, or the failure shown, when it is done.
    SheetOutput::startSavePdf(this, fileName, getHTMLString(), QString());
    // True says just that the save was started; its outcome is not known yet. The HTML was already
    // built for the call, so later changes to the members do not reach this PDF.
    return true;
}

void PrintEmsInfo::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // A refused close leaves the window in use, so its folder must stay.
    if (!event->isAccepted())
        return;
    // Set before the folder goes, so a picture job or download that ends later returns early
    // instead of starting a download or rendering.
    m_closed = true;
    SheetFolders::release(m_sheetDir);
}
