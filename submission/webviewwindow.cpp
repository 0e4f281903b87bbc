#include "webviewwindow.h"

#include "ui_webviewwindow.h"

#include "core/config.h"
#include "core/formbody.h"
#include "core/httprequest.h"
#include "core/imagedata.h"
#include "core/logging.h"
#include "core/orderpaths.h"
#include "core/thumbnailthread.h"
#include "products/productdata.h"
#include "submission/orderpicreply.h"
#include "submission/sheetaccess.h"
#include "submission/sheetdownload.h"
#include "submission/sheetfolders.h"
#include "submission/sheetoutput.h"
#include "submission/sheetpicture.h"

#include <QCloseEvent>
#include <QShowEvent>
#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>
#include <QApplication>

namespace {

constexpr int kSheetThumbSize = 88;

// The photos' file names joined by the full-width comma.
QString joinedNames(const QList<Image>& album) {
    QStringList names;
    names.reserve(album.size());
    for (const Image& image : album)
        names << image.getName();
    return names.join(QStringLiteral("，"));
}

}  // namespace

WebViewWindow::WebViewWindow(QWidget* parent)
    : QMainWindow(parent),
      ui(new Ui_WebViewWindow),
      m_barcode(new SheetPictureDownload(QStringLiteral("条形码："), this)),
      m_qrcode(new SheetPictureDownload(QStringLiteral("二维码："), this)) {
    ui->setupUi(this);
    setWindowState(Qt::WindowMaximized);
    setWindowTitle(QStringLiteral("正在生成制作单..."));
    iniData();
    SheetOutput::prepareView(ui->webView);
    barcodeUrl = Config::urlGetBarcodeGen + QStringLiteral("&order_photo_id=") + Config::orderPhotoId +
                 QStringLiteral("&shopid=") + Config::shopId + QStringLiteral("&companyid=") +
                 Config::companyId + QStringLiteral("&serveshopid=") + Config::shopId +
                 QStringLiteral("&order_sample_infoid=") + Config::orderSampleInfoId +
                 QStringLiteral("&token=") + Config::token;
    // Every download ends in a render, so a lost picture never leaves the sheet blank.
    connect(m_barcode, &SheetPictureDownload::finished, this, &WebViewWindow::renderSheet);
    connect(m_qrcode, &SheetPictureDownload::finished, this, &WebViewWindow::renderSheet);
    httpPicMarks();
}

WebViewWindow::~WebViewWindow() {
    // Its hidden page uses the view's manager, which goes with the form.
    delete m_warmer;
    releaseFolder();
    delete ui;
}

void WebViewWindow::iniData() {
    printThumbnails = true;
    printFinishedArea = true;
    // Kept as plain text: the sheet escapes it and breaks its lines.
    requirement = ProductData::m_orderDescr;
}

void WebViewWindow::setServiceTimes(const QString& text) {
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    serviceList = doc.isArray() ? doc.array() : QJsonArray();
}

void WebViewWindow::setProductList(const QList<Product>& list) {
    products = list;
}

void WebViewWindow::httpPicMarks() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    // A folder of this window's own; folders left behind by closed windows go, those of
    // open windows stay.
    m_sheetDir = SheetFolders::create(ms, true);
    // The page reads no local file but this window's own pictures.
    SheetNetworkAccess::of(ui->webView)->setSheetDir(m_sheetDir);
    if (!m_sheetDir.isEmpty()) {
        OrderPaths::setSheetDir(m_sheetDir);
        const QString stamp = QString::number(ms);
        barcodeFile =
            m_sheetDir + QStringLiteral("qrcode/") + QStringLiteral("/") + stamp + QStringLiteral(".jpg");
        qrcodeFile = m_sheetDir + QStringLiteral("qrcode/") + QStringLiteral("/") + stamp +
                     QStringLiteral("ravtek") + QStringLiteral(".png");
    }

    ImageData* store = ImageData::getInstance();
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                                        OrderField::CompanyId, OrderField::OrderSampleInfoId});
    body.add(QStringLiteral("imgpath"), m_sheetDir)
        .add(QStringLiteral("qrcodepath"), barcodeFile)
        .add(QStringLiteral("cpimgs"), joinedNames(store->getSeleImages()))
        .add(QStringLiteral("sjimgs"), joinedNames(store->getDesignImages()))
        .add(OrderField::Uid);

    HttpRequest* request = HttpRequest::startNetRequest(Config::urlGetOrderPic, body, false, this);
    connect(request, &HttpRequest::netSuccessInfo, this, &WebViewWindow::replyPicMarkHttp);
    // A request that failed or answered no JSON object still makes the sheet, without
    // marked photos: the request object goes once it has been handled, either way.
    connect(request, &QObject::destroyed, this, [this]() {
        if (!m_jobStarted)
            startSheetJob();
    });
    qCDebug(lcSubmission).noquote() << "url_query_picinfo===" << FormBody::masked(Config::urlGetOrderPic);
    qCDebug(lcSubmission).noquote() << "postData===" << body.debugText();
}

// The answer is read on the pool: a ready-made sheet may be tens of megabytes. The sheet
// job starts once it has been read.
void WebViewWindow::replyPicMarkHttp(QJsonObject jsonInfo) {
    m_readingAnswer = true;
    QPointer<WebViewWindow> self(this);
    QThreadPool::globalInstance()->start([self, jsonInfo]() mutable {
        const OrderPicReply::Contents contents = OrderPicReply::read(jsonInfo);
        jsonInfo = QJsonObject();
        QMetaObject::invokeMethod(
            qApp,
            [self, contents]() {
                if (self)
                    self->picAnswerRead(contents);
            },
            Qt::QueuedConnection);
    });
}

void WebViewWindow::picAnswerRead(const OrderPicReply::Contents& contents) {
    m_readingAnswer = false;
    picMarks.append(contents.picMarks);
    samepleresulthtml = contents.html;
    startSheetJob();
}

WebViewWindow::OrderCopy WebViewWindow::OrderCopy::ofOpenOrder() {
    OrderCopy copy;
    copy.submitProducts = ProductData::m_submitProducts;
    copy.products = ProductData::m_products;
    copy.finishedAlbum = ImageData::getInstance()->getSeleImages();
    copy.photos = SheetPicture::sheetPhotos(copy.finishedAlbum, copy.submitProducts, copy.products);
    copy.marksDir = OrderPaths::marksDir();
    copy.photoType = Config::photoType;
    copy.payCode = Config::payCode;
    return copy;
}

void WebViewWindow::keepOrder() {
    if (m_orderKept)
        return;
    m_orderKept = true;
    m_order = OrderCopy::ofOpenOrder();
    // Every photo a printed product uses gets its sheet picture, also one kept in "汰片/".
    m_job.reset(new ThumbnailThread(m_order.photos, this, kSheetThumbSize, m_sheetDir));
}

void WebViewWindow::showEvent(QShowEvent* event) {
    keepOrder();
    QMainWindow::showEvent(event);
}

void WebViewWindow::startSheetJob() {
    if (m_jobStarted || m_closed || m_readingAnswer)
        return;
    m_jobStarted = true;
    keepOrder();
    ThumbnailThread::start(nullptr, m_job.release());
}

void WebViewWindow::onFinishSaveThumb() {
    if (m_closed)
        return;
    if (m_sheetDir.isEmpty()) {
        // Nowhere to keep the pictures: the sheet goes without them.
        renderSheet();
        return;
    }
    warmPictures();
    download(barcodeUrl, barcodeFile);
    if (!m_order.payCode.isEmpty())
        download1(m_order.payCode, qrcodeFile);
}

// The sheet pictures of the order's photos are read into the view's memory while the
// barcode and QR code are fetched; the sheet is shown once they are there
// (SheetPictureWarmer). A ready-made sheet, or one without pictures, shows none of them.
void WebViewWindow::warmPictures() {
    if (!samepleresulthtml.isEmpty() || !printThumbnails)
        return;
    const QList<Image>& photos = m_order.photos;
    if (photos.isEmpty())
        return;
    QStringList pictures;
    pictures.reserve(photos.size());
    for (const Image& photo : photos)
        pictures << SheetHtml::pictureSrc(m_sheetDir + photo.getName());
    if (!m_warmer) {
        m_warmer = new SheetPictureWarmer(SheetNetworkAccess::of(ui->webView), this);
        connect(m_warmer, &SheetPictureWarmer::finished, this, &WebViewWindow::showWaitingSheet);
    }
    m_warmer->start(pictures);
}

void WebViewWindow::showWaitingSheet() {
    if (m_closed || m_waiting.isEmpty() || (m_warmer && m_warmer->isRunning()))
        return;
    // One load after the other, as the downloads ended: the next when this one has loaded.
    SheetOutput::show(ui->webView, m_waiting.takeFirst());
}

void WebViewWindow::download(const QString& url, const QString& savePath) {
    m_barcode->start(url, savePath, this, &WebViewWindow::onReadyRead, &WebViewWindow::onDownloadProgress,
                     &WebViewWindow::replyFinished);
}

void WebViewWindow::download1(const QString& url, const QString& savePath) {
    m_qrcode->start(url, savePath, this, &WebViewWindow::onReadyRead1, &WebViewWindow::onDownloadProgress1,
                    &WebViewWindow::replyFinished1);
}

void WebViewWindow::onReadyRead() {
    m_barcode->readAvailable();
}

void WebViewWindow::onReadyRead1() {
    m_qrcode->readAvailable();
}

void WebViewWindow::onDownloadProgress(qint64 bytesSent, qint64 bytesTotal) {
    m_barcode->progress(bytesSent, bytesTotal);
}

void WebViewWindow::onDownloadProgress1(qint64 bytesSent, qint64 bytesTotal) {
    m_qrcode->progress(bytesSent, bytesTotal);
}

void WebViewWindow::replyFinished(QNetworkReply* reply) {
    m_barcode->finish(reply);
}

void WebViewWindow::replyFinished1(QNetworkReply* reply) {
    m_qrcode->finish(reply);
}

// The sheet is built on the pool from a copy of what it prints, gathered here; the
// view gets it in slices. Renders asked for while one is being built come after it, in
// order, each from the data of its own moment.
void WebViewWindow::renderSheet() {
    if (m_closed)
        return;
    if (m_building) {
        m_buildAgain = true;
        return;
    }
    m_building = true;
    keepOrder();
    QPointer<WebViewWindow> self(this);
    const ProductionSheetInput input = sheetInput();
    const QDateTime now = QDateTime::currentDateTime();
    QThreadPool::globalInstance()->start([self, input, now]() {
        const QString html = SheetHtml::productionSheet(input, now);
        QMetaObject::invokeMethod(
            qApp,
            [self, html]() {
                if (self)
                    self->sheetBuilt(html);
            },
            Qt::QueuedConnection);
    });
}

void WebViewWindow::sheetBuilt(const QString& html) {
    m_building = false;
    if (m_closed)
        return;
    if (m_warmer && m_warmer->isRunning())
        m_waiting << html;
    else
        SheetOutput::show(ui->webView, html);
    if (m_buildAgain) {
        m_buildAgain = false;
        renderSheet();
    }
}

void WebViewWindow::on_webView_loadFinished(bool ok) {
    if (ok)
        setWindowTitle(QStringLiteral("明细制作单"));
    showWaitingSheet();
}

ProductionSheetInput WebViewWindow::sheetInput() const {
    const OrderCopy order = m_orderKept ? m_order : OrderCopy::ofOpenOrder();
    ProductionSheetInput in;
    in.shopname = shopname;
    in.orderpayforkey = orderpayforkey;
    in.servicetimes = servicetimes;
    in.count = count;
    in.bname = bname;
    in.bsex = bsex;
    in.birthday = birthday;
    in.mname = mname;
    in.mphone = mphone;
    in.wname = wname;
    in.wphone = wphone;
    in.mmail = mmail;
    in.wmail = wmail;
    in.s2_name = s2_name;
    in.mssid = mssid;
    in.servershopid = servershopid;
    in.booktime = booktime;
    in.photodate = photodate;
    in.selectphotodate = selectphotodate;
    in.checktruing = checktruing;
    in.comparedate = comparedate;
    in.getphotodate = getphotodate;
    in.urgentDate = urgentDate;
    in.booksuccess = booksuccess;
    in.wxname = wxname;
    in.tuiguangname = tuiguangname;
    in.selectphoto = selectphoto;
    in.selectphotoname = selectphotoname;
    in.yqnumber = yqnumber;
    in.goodpnumber = goodpnumber;
    in.vipphotonumber = vipphotonumber;
    in.yx_number = yx_number;
    in.role1 = role1;
    in.role17 = role17;
    in.role2 = role2;
    in.role3 = role3;
    in.role16 = role16;
    in.role4 = role4;
    in.order_price = order_price;
    in.totaltwosales = totaltwosales;
    in.dept = dept;
    in.pay_type = pay_type;
    in.tiaose = tiaose;
    in.tiaoxiu = tiaoxiu;
    in.sheji = sheji;
    in.role6name = role6name;
    in.role9name = role9name;
    in.buynumber = buynumber;
    in.activenumber = activenumber;
    in.morephotonumber = morephotonumber;
    in.designnum = designnum;
    in.sjrname = sjrname;
    in.sjrphone = sjrphone;
    in.recipientAddress = recipientAddress;
    in.count_order_sample_infoservicetimes = count_order_sample_infoservicetimes;
    in.requirement = requirement;
    in.consumption_statement = consumption_statement;
    in.terms_of_service = terms_of_service;
    in.printThumbnails = printThumbnails;
    in.printFinishedArea = printFinishedArea;
    in.serviceList = serviceList;
    in.samepleresulthtml = samepleresulthtml;
    in.picMarks = picMarks;
    in.submitProducts = order.submitProducts;
    in.products = order.products;
    in.finishedAlbum = order.finishedAlbum;
    in.sheetDir = m_sheetDir;
    in.marksDir = order.marksDir;
    in.barcodeFile = barcodeFile;
    in.qrcodeFile = qrcodeFile;
    in.photoType = order.photoType;
    in.payCode = order.payCode;
    return in;
}

QString WebViewWindow::getHTMLString() const {
    return SheetHtml::productionSheet(sheetInput(), QDateTime::currentDateTime());
}

void WebViewWindow::on_pushButton_print_clicked() {
    keepOrder();
    printHtml(getHTMLString());
}

void WebViewWindow::printHtml(const QString& html) {
    SheetOutput::print(this, html, m_sheetDir);
}

void WebViewWindow::on_saveButton_clicked() {
    keepOrder();
    const SheetOutput::SaveTarget target = SheetOutput::askSaveTarget(this, QStringLiteral("./明细制作单"));
    if (target.fileName.isEmpty())
        return;
    if (target.format == SheetOutput::Format::Pdf)
        savePdfFile(target.fileName);
    else
        saveHtmlFile(target.fileName);
}

bool WebViewWindow::saveHtmlFile(const QString& fileName) {
    return SheetOutput::saveHtml(this, fileName, getHTMLString());
}

bool WebViewWindow::savePdfFile(const QString& fileName) {
    // Laid out on a worker; the file is written, or the failure shown, when it is done.
    SheetOutput::startSavePdf(this, fileName, getHTMLString(), m_sheetDir);
    return true;
}

void WebViewWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (!event->isAccepted())
        return;
    m_closed = true;
    releaseFolder();
}

void WebViewWindow::releaseFolder() {
    SheetFolders::release(m_sheetDir);
}
