// The two sheet windows against the stand-in: the production sheet's getorderpic body
// and reply, its whole chain on a fixture order (thumbnails, mark and design copies,
// barcode and QR pictures, renders, title), lost pictures and failed requests, two
// windows side by side, print and save with their file types, the ready-made sheet's
// script, both forms, and the express-fee sheet with its barcode; what a printed or PDF
// sheet reads, oversized data: pictures, the window keeping its own order when another
// is opened, and a used photo kept in the rejected album.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "fifofeeder.h"
#include "fileoperation.h"
#include "fixtures.h"
#include "httprequest.h"
#include "slowtransfer.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "logcapture.h"
#include "orderpaths.h"
#include "ownedwindow.h"
#include "products/productdata.h"
#include "session.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "submission/printemsinfo.h"
#include "submission/sheetaccess.h"
#include "submission/sheetdownload.h"
#include "submission/sheetfolders.h"
#include "submission/sheetoutput.h"
#include "submission/sheetpicture.h"
#include "submission/webviewwindow.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFontDatabase>
#include <QImage>
#include <QImageReader>
#include <QJsonDocument>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {

QByteArray pictureBytes(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray pictureBytes(const QColor& color, const QSize& size, const char* format) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(kHangLimitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QWebView* viewOf(QWidget* window) {
    return window->findChild<QWebView*>(QStringLiteral("webView"));
}

// The text of a frame and of every frame inside it.
QString allText(QWebFrame* frame) {
    QString text = frame->toPlainText();
    for (QWebFrame* child : frame->childFrames())
        text += QLatin1Char('\n') + allText(child);
    return text;
}

// Every request a sheet page made, by address, with how it ended.
// It stops listening when it goes: the window, going after it, ends its page's loads.
struct PageLoads {
    QMap<QString, QNetworkReply::NetworkError> ended;
    QMetaObject::Connection listening;
    explicit PageLoads(QWebView* view) {
        listening = QObject::connect(
            SheetNetworkAccess::of(view), &QNetworkAccessManager::finished, view,
            [this](QNetworkReply* reply) { ended.insert(reply->url().toString(), reply->error()); });
    }
    ~PageLoads() { QObject::disconnect(listening); }
    PageLoads(const PageLoads&) = delete;
    PageLoads& operator=(const PageLoads&) = delete;
    // How the request whose address ends with the text ended; -1 when none did.
    int endOf(const QString& tail) const {
        for (auto it = ended.begin(); it != ended.end(); ++it) {
            if (it.key().endsWith(tail))
                return int(it.value());
        }
        return -1;
    }
};

// Every file below a folder, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The pictures a PDF holds, by their size in pixels (pdfimages lists masks apart).
QList<QSize> pdfPictures(const QString& file) {
    QList<QSize> sizes;
    for (const QString& line : run("pdfimages", {"-list", file}).split('\n', Qt::SkipEmptyParts)) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        if (words.size() > 4 && words.at(2) == QLatin1String("image"))
            sizes << QSize(words.at(3).toInt(), words.at(4).toInt());
    }
    return sizes;
}

// A product of the order with its photos, as the products panel hands it to the sheet.
Product sheetProduct(const QString& id, const QString& name, const QStringList& photos) {
    Product product;
    product.id = id;
    product.goodname = name;
    product.isurgent = QStringLiteral("0");
    product.isPrint = true;
    product.isPrintThumb = true;
    product.picpath = photos;
    return product;
}

// The service list of one selection whose normal products are the given ids.
QString serviceWith(const QStringList& ids) {
    QJsonArray goods;
    for (const QString& id : ids)
        goods.append(QJsonObject{{"id", id}});
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{"goods", goods},
                                                                   {"urgentgoods", QJsonArray()},
                                                                   {"order_sample_infoservicetimes", "1"},
                                                                   {"role12name", "李选片"}}})
                                 .toJson(QJsonDocument::Compact));
}

// Restores the program-wide product lists and order values a test changed.
struct OrderValuesGuard {
    QList<Product> submitProducts = ProductData::m_submitProducts;
    QList<Product> products = ProductData::m_products;
    QString photoType = Config::photoType;
    ~OrderValuesGuard() {
        ProductData::m_submitProducts = submitProducts;
        ProductData::m_products = products;
        Config::photoType = photoType;
    }
};

const char kQrPath[] = "/pay/qr.png";

// Waits for the window's final title and its getorderpic request to be handled. The
// title comes with the first picture that ends, so the other may still be on its way.
#define WAIT_TITLE(window, title)                                                     \
    QTRY_COMPARE_WITH_TIMEOUT((window)->windowTitle(), QStringLiteral(title), 20000); \
    QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, 20000)

// As WAIT_TITLE, and every picture download of the window has ended: its reply is gone
// and its file written or given up.
#define WAIT_SHOWN(window, title) \
    WAIT_TITLE(window, title);    \
    QTRY_VERIFY_WITH_TIMEOUT((window)->findChildren<QNetworkReply*>().isEmpty(), 20000)

// Saving a PDF and printing lay the sheet out on a worker: the file is there once the
// work has ended and its result has reached the window.
void outputsDone() {
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
}

}  // namespace

class TstSheetWindows : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<StandInFixture> m_standin;
    QTemporaryDir m_root;
    int m_orders = 0;
    QByteArray m_barcode = pictureBytes(Qt::black, QSize(240, 60), "PNG");
    QByteArray m_qr = pictureBytes(Qt::darkBlue, QSize(150, 150), "PNG");

    standin::Server& server() { return m_standin->server(); }

    // A fresh order: finished photos under the given names, one marked copy, two design
    // photos with their small thumbnails.
    void makeOrder(const QStringList& finished) {
        const QString base = fixtures::nextOrder(m_root.path(), m_orders);
        QVERIFY(!base.isEmpty());
        for (const QString& name : finished)
            QVERIFY(fixtures::writeJpeg(OrderPaths::fineDir() + name, QSize(320, 240)));
        QVERIFY(fixtures::writeJpeg(OrderPaths::marksDir() + finished.value(0), QSize(320, 240)));
        for (const char* name : {"D1.jpg", "D2.jpg"}) {
            QVERIFY(fixtures::writeJpeg(OrderPaths::designDir() + name, QSize(320, 240)));
            QVERIFY(fixtures::writeJpeg(OrderPaths::designThumb100Dir() + name, QSize(200, 150)));
        }
        ImageData::getInstance()->importImage(1);
        QCOMPARE(ImageData::getInstance()->getSeleImages().size(), finished.size());
    }

    void scriptPictures() {
        server().script("order", "getbarcodegen", Reply::picture(m_barcode).inChunks(700));
        server().scriptPath(kQrPath, Reply::picture(m_qr).inChunks(500));
    }

    std::unique_ptr<WebViewWindow> newSheet() {
        auto window = std::make_unique<WebViewWindow>();
        window->orderpayforkey = QStringLiteral("DD20240001");
        window->shopname = QStringLiteral("样片旗舰店");
        window->servicetimes = QStringLiteral("1");
        window->show();
        return window;
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        QVERIFY(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty());
        m_standin = std::make_unique<StandInFixture>(true);
        QVERIFY(m_standin->isRunning());
        signInSampleUser();
        Config::orderPhotoId = QStringLiteral("88001");
        Config::orderSampleInfoId = QStringLiteral("178001");
        Config::payCode = m_standin->baseUrl() + QLatin1String(kQrPath);
    }

    void init() {
        server().clearScripts();
        server().clearRequests();
        SheetOutput::setSaveDialogHook(nullptr);
        SheetOutput::setPrintDialogHook(nullptr);
    }

    void cleanupTestCase() {
        QThreadPool::globalInstance()->waitForDone();
        m_standin.reset();
    }

    // ---- getorderpic ----

    void getorderpicBody_data() {
        QTest::addColumn<QStringList>("names");
        QTest::newRow("ascii") << QStringList{"IMG_0001.jpg", "IMG_0002.jpg"};
        QTest::newRow("chinese") << QStringList{"新娘外景01.jpg", "合影.jpg"};
        QTest::newRow("ampersand and blanks") << QStringList{"a&b c.jpg", "x=1 + y%.jpg"};
    }

    void getorderpicBody() {
        QFETCH(QStringList, names);
        makeOrder(names);
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        const standin::Request r = m_standin->last("getorderpic");
        QCOMPARE(r.method, QStringLiteral("POST"));
        QCOMPARE(r.fieldNames(),
                 (QStringList{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid",
                              "imgpath", "qrcodepath", "cpimgs", "sjimgs", "uid"}));
        QCOMPARE(r.field("token"), Config::token);
        QCOMPARE(r.field("order_photo_id"), QStringLiteral("88001"));
        QCOMPARE(r.field("uid"), QStringLiteral("5501"));
        // The finished album's names in album order, joined by the full-width comma.
        QStringList inAlbum;
        for (const Image& image : ImageData::getInstance()->getSeleImages())
            inAlbum << image.getName();
        QCOMPARE(inAlbum.size(), names.size());
        QCOMPARE(r.field("cpimgs"), inAlbum.join(QStringLiteral("，")));
        for (const QString& name : names)
            QVERIFY(inAlbum.contains(name));
        QCOMPARE(r.field("sjimgs"), QStringLiteral("D1.jpg，D2.jpg"));
        // The folder and the barcode file really used, in the window's own folder.
        QVERIFY(window->sheetDir().startsWith(OrderPaths::tempDir()));
        QCOMPARE(r.field("imgpath"), window->sheetDir());
        QCOMPARE(OrderPaths::sheetDir(), window->sheetDir());
        QCOMPARE(r.field("qrcodepath"), window->barcodeFile);
        QVERIFY(window->barcodeFile.startsWith(window->sheetDir() + "qrcode/"));
        QCOMPARE(fileBytes(window->barcodeFile).isEmpty(), false);
    }

    void getorderpicReply_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QList<QStringList>>("marks");
        QTest::addColumn<QString>("html");
        const QString readyMade = QStringLiteral("<html><body><p>现成制作单 DD20240001</p></body></html>");
        QTest::newRow("marks and html")
            << QJsonObject{{"orderpicdescr",
                            QJsonArray{QJsonObject{{"picname", "A.jpg"},
                                                   {"mark", QJsonArray{"1,2,3,4-0-1-#ff0000-提亮",
                                                                       "5,6,7,8-1-2-#00ff00-瘦脸"}}},
                                       QJsonObject{{"picname", "B.jpg"}, {"mark", QJsonArray{}}}}},
                           {"html", readyMade}}
            << QList<QStringList>{{"A.jpg", "1,2,3,4-0-1-#ff0000-提亮", "5,6,7,8-1-2-#00ff00-瘦脸"}}
            << readyMade;
        QTest::newRow("empty marks, no html")
            << QJsonObject{{"orderpicdescr",
                            QJsonArray{QJsonObject{{"picname", "A.jpg"}, {"mark", QJsonArray{}}}}}}
            << QList<QStringList>{} << QString();
        QTest::newRow("refused") << QJsonObject{{"code", "0"}, {"message", "无"}} << QList<QStringList>{}
                                 << QString();
    }

    void getorderpicReply() {
        QFETCH(QJsonObject, reply);
        QFETCH(QList<QStringList>, marks);
        QFETCH(QString, html);
        makeOrder({"A.jpg", "B.jpg"});
        scriptPictures();
        server().script("order", "getorderpic", Reply::json(reply));
        auto window = newSheet();
        window->samepleresulthtml = QStringLiteral("<p>from the submit dialog</p>");
        WAIT_SHOWN(window.get(), "明细制作单");
        QCOMPARE(window->picMarks, marks);
        QCOMPARE(window->samepleresulthtml, html);
        const QString shown = viewOf(window.get())->page()->mainFrame()->toPlainText();
        if (html.isEmpty())
            QVERIFY2(shown.contains("DD20240001") && !shown.contains("from the submit dialog"),
                     qPrintable(shown));
        else
            QVERIFY2(shown.contains(QStringLiteral("现成制作单")), qPrintable(shown));
    }

    // ---- the chain ----

    void chain() {
        makeOrder({"C1.jpg", "C2.JPG", "C3.jpg"});
        scriptPictures();
        auto window = newSheet();
        QCOMPARE(window->windowTitle(), QStringLiteral("正在生成制作单..."));
        QSignalSpy loads(viewOf(window.get()), &QWebView::loadFinished);
        WAIT_SHOWN(window.get(), "明细制作单");
        QTRY_COMPARE(loads.count(), 2);
        QThreadPool::globalInstance()->waitForDone();

        const QString sheet = window->sheetDir();
        for (const Image& image : ImageData::getInstance()->getSeleImages())
            QCOMPARE(QImageReader(sheet + image.getName()).size(), QSize(88, 88));
        QVERIFY(FileOperation::isFile(sheet + "marks/C1.jpg"));
        QVERIFY(FileOperation::isFile(sheet + "design/D1.jpg"));
        QVERIFY(FileOperation::isFile(sheet + "design/D2.jpg"));
        QCOMPARE(fileBytes(window->barcodeFile), m_barcode);
        QCOMPARE(fileBytes(window->qrcodeFile), m_qr);
        QVERIFY(window->qrcodeFile.endsWith("ravtek.png"));
        // The pictures are fetched by GET; the barcode address carries the production keys.
        const standin::Request barcode = m_standin->last("getbarcodegen");
        QCOMPARE(barcode.method, QStringLiteral("GET"));
        QStringList keys;
        for (const auto& q : barcode.query)
            keys << q.first;
        QCOMPARE(keys, (QStringList{"g", "m", "a", "order_photo_id", "shopid", "companyid", "serveshopid",
                                    "order_sample_infoid", "token"}));
        QCOMPARE(server().requestsTo(kQrPath).size(), 1);
        // The sheet shows the pictures of its own folder.
        const QString html = viewOf(window.get())->page()->mainFrame()->toHtml();
        QVERIFY(html.contains(
                    QUrl::fromLocalFile(window->barcodeFile).toString(QUrl::FullyEncoded).toHtmlEscaped()) ||
                html.contains(QUrl::fromLocalFile(window->barcodeFile).toString()));
    }

    void noQrWithoutPayCode() {
        makeOrder({"C1.jpg"});
        scriptPictures();
        const QString payCode = Config::payCode;
        Config::payCode.clear();
        auto window = newSheet();
        QSignalSpy loads(viewOf(window.get()), &QWebView::loadFinished);
        WAIT_SHOWN(window.get(), "明细制作单");
        Config::payCode = payCode;
        QCOMPARE(server().requestsTo(kQrPath).size(), 0);
        QCOMPARE(loads.count(), 1);
        QVERIFY(!QFileInfo::exists(window->qrcodeFile));
    }

    void failures_data() {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("barcodeKept");
        QTest::addColumn<bool>("qrKept");
        QTest::addColumn<bool>("networkBox");
        QTest::newRow("barcode 500") << "barcode500" << false << true << false;
        QTest::newRow("barcode connection closed") << "barcodeClosed" << false << true << false;
        QTest::newRow("qr held") << "qrHeld" << true << false << false;
        QTest::newRow("getorderpic 500") << "pic500" << true << true << true;
        QTest::newRow("getorderpic not json") << "picText" << true << true << false;
        QTest::newRow("getorderpic array") << "picArray" << true << true << false;
    }

    void failures() {
        QFETCH(QString, failure);
        QFETCH(bool, barcodeKept);
        QFETCH(bool, qrKept);
        QFETCH(bool, networkBox);
        BoxRecorder boxes;
        makeOrder({"C1.jpg"});
        if (failure == "barcode500")
            server().script("order", "getbarcodegen", Reply::httpError(500, "server error body"));
        else if (failure == "barcodeClosed")
            server().script("order", "getbarcodegen", Reply::closed());
        else
            server().script("order", "getbarcodegen", Reply::picture(m_barcode));
        if (failure == "qrHeld")
            server().scriptPath(kQrPath, Reply::picture(m_qr).heldUntil("qr"));
        else
            server().scriptPath(kQrPath, Reply::picture(m_qr));
        if (failure == "pic500")
            server().script("order", "getorderpic", Reply::httpError(500));
        else if (failure == "picText")
            server().script("order", "getorderpic", Reply::text("<html>oops</html>"));
        else if (failure == "picArray")
            server().script("order", "getorderpic", Reply::json(QJsonArray{1, 2}));

        auto window = newSheet();
        // A held QR picture does not end before the test releases it.
        WAIT_TITLE(window.get(), "明细制作单");
        QTRY_VERIFY(m_standin->last("getbarcodegen").method == "GET");
        if (failure == "qrHeld")
            QTRY_COMPARE(server().heldCount(), 1);
        else
            QTRY_VERIFY(!m_standin->server().requestsTo(kQrPath).isEmpty());
        const QString shown = viewOf(window.get())->page()->mainFrame()->toPlainText();
        QVERIFY2(shown.contains("DD20240001"), qPrintable(shown));
        if (failure.startsWith("pic"))
            QVERIFY(window->picMarks.isEmpty());
        else
            QVERIFY(!window->picMarks.isEmpty());  // the demo's saved mark
        QCOMPARE(boxes.count(), networkBox ? 1 : 0);
        if (networkBox)
            QCOMPARE(boxes.last().text, QStringLiteral("网络请求错误\n500"));
        // The picture files are whole or absent.
        if (barcodeKept)
            QTRY_COMPARE(fileBytes(window->barcodeFile), m_barcode);
        if (qrKept)
            QTRY_COMPARE(fileBytes(window->qrcodeFile), m_qr);
        if (!barcodeKept)
            QVERIFY(!QFileInfo::exists(window->barcodeFile));
        if (!qrKept)
            QVERIFY(!QFileInfo::exists(window->qrcodeFile));
        // No cut-off temporary file stays beside them.
        for (const QString& file : filesBelow(window->sheetDir() + "qrcode/"))
            QVERIFY2(file.endsWith(".jpg") || file.endsWith("ravtek.png"), qPrintable(file));
        if (failure == "qrHeld") {
            server().release("qr");
            QTRY_COMPARE(server().heldCount(), 0);
        }
        window.reset();
    }

    // ---- two windows ----

    void twoWindows() {
        makeOrder({"C1.jpg", "C2.jpg"});
        // A folder left by an earlier run goes; other things in the temporary folder stay.
        QVERIFY(OrderPaths::makeTempDir());
        const QString stale = OrderPaths::tempDir() + "1000/";
        QVERIFY(QDir().mkpath(stale + "qrcode"));
        QVERIFY(FileOperation::writeFile(OrderPaths::tempDir() + "keep.txt", "x"));

        scriptPictures();
        auto first = newSheet();
        WAIT_SHOWN(first.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(OrderPaths::tempDir() + "keep.txt"));
        const QString firstDir = first->sheetDir();
        const QStringList firstFiles = filesBelow(firstDir);
        QVERIFY(firstFiles.contains("C1.jpg"));
        const QByteArray firstThumb = fileBytes(firstDir + "C1.jpg");

        scriptPictures();
        auto second = newSheet();
        WAIT_SHOWN(second.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(second->sheetDir() != firstDir);
        QCOMPARE(OrderPaths::sheetDir(), second->sheetDir());
        QCOMPARE(filesBelow(firstDir), firstFiles);
        QCOMPARE(fileBytes(firstDir + "C1.jpg"), firstThumb);
        QCOMPARE(fileBytes(first->barcodeFile), m_barcode);

        // An express-fee sheet keeps its job's pictures and its barcode in its own folder.
        server().script("order", "getbarcodegen", Reply::picture(m_barcode));
        PrintEmsInfo express;
        WAIT_SHOWN(&express, "快递服务收费单");
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(express.barcodeFile.startsWith(express.sheetDir()));
        QCOMPARE(filesBelow(firstDir), firstFiles);

        const QString secondDir = second->sheetDir();
        second->close();
        QVERIFY(!QFileInfo::exists(secondDir));
        QCOMPARE(filesBelow(firstDir), firstFiles);
        express.close();
        QVERIFY(!QFileInfo::exists(express.sheetDir()));
        first->close();
        QVERIFY(!QFileInfo::exists(firstDir));
        QVERIFY(SheetFolders::owned().isEmpty());
    }

    // The sheet folders of another running instance are in use: a new production sheet
    // leaves them, and clears them only once their owner has let them go.
    void anotherInstanceKeepsItsFolder() {
        makeOrder({"C1.jpg"});
        QVERIFY(OrderPaths::makeTempDir());
        // Named apart from those of a test run beside this one.
        const QString name = "2000-" + QString::number(QCoreApplication::applicationPid());
        const QString other = OrderPaths::tempDir() + name + "/";
        QVERIFY(QDir().mkpath(other + "qrcode"));
        QVERIFY(FileOperation::writeFile(other + "C1.jpg", "x"));
        auto otherLock = std::make_unique<QLockFile>(OrderPaths::tempDir() + name + ".lock");
        otherLock->setStaleLockTime(0);
        QVERIFY(otherLock->tryLock(0));

        scriptPictures();
        auto first = newSheet();
        WAIT_SHOWN(first.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(fileBytes(other + "C1.jpg"), QByteArray("x"));
        const QString firstDir = first->sheetDir();
        QVERIFY(QFileInfo::exists(firstDir.chopped(1) + ".lock"));

        otherLock.reset();
        scriptPictures();
        auto second = newSheet();
        WAIT_SHOWN(second.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!QFileInfo::exists(other));
        QVERIFY(QFileInfo::exists(firstDir + "C1.jpg"));

        // A closed window lets its folder and its claim go.
        first.reset();
        second.reset();
        QVERIFY(!QFileInfo::exists(firstDir));
        QVERIFY(!QFileInfo::exists(firstDir.chopped(1) + ".lock"));
    }

    void closedBeforeTheJobReportsStartsNoDownload() {
        makeOrder({"C1.jpg"});
        server().script("order", "getorderpic", Reply::ok().heldUntil("pic"));
        auto window = newSheet();
        const QString folder = window->sheetDir();
        QTRY_COMPARE(server().heldCount(), 1);
        window->close();
        QVERIFY(!QFileInfo::exists(folder));
        server().release("pic");
        QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, 20000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCOMPARE(server().requests("getbarcodegen").size(), 0);
        QCOMPARE(server().requestsTo(kQrPath).size(), 0);
        QVERIFY(!QFileInfo::exists(folder));
    }

    // A sheet closed while its album answer trickles in takes the request along: no box
    // comes for it, also not when the answer is given up. A sheet left open beside it
    // shows when that is.
    void closedWhileAlbumAnswerTricklesShowsNoBox() {
        BoxRecorder boxes;
        makeOrder({"C1.jpg"});
        scriptPictures();
        const QJsonObject slow{{"code", "1"}, {"message", "ok"}, {"html", QString(4000, QLatin1Char('x'))}};
        server().script("order", "getorderpic", Reply::json(slow).trickled(20));
        server().script("order", "getorderpic", Reply::json(slow).trickled(20));
        Net::setTransferTimeout(500);
        SlowTransfer::setWindow(2500);
        const auto restore = qScopeGuard([]() {
            Net::setTransferTimeout(0);
            SlowTransfer::setWindow(0);
        });
        QPointer<WebViewWindow> closed = OwnedWindow::open(new WebViewWindow(nullptr), nullptr);
        closed->show();
        auto kept = newSheet();
        QNetworkReply* album = closed->findChild<QNetworkReply*>();
        QVERIFY(album);
        QSignalSpy trickling(album, &QNetworkReply::downloadProgress);
        QVERIFY(trickling.wait(kHangLimitMs));
        closed->close();
        QTRY_VERIFY(closed.isNull());
        // The open sheet's answer is given up and told; then no request is left.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.count(), 1, 20000);
        WAIT_SHOWN(kept.get(), "明细制作单");
        QCOMPARE(boxes.count(), 1);
        QVERIFY2(boxes.last().text.startsWith(QStringLiteral("网络请求错误\n")),
                 qPrintable(boxes.last().text));
        kept.reset();
    }

    // ---- print and save ----

    void save_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("pdfFilter");
        QTest::addColumn<QString>("written");  // empty: nothing
        QTest::addColumn<bool>("pdf");
        QTest::newRow("x.html") << "x.html" << false << "x.html" << false;
        QTest::newRow("x.pdf") << "x.pdf" << false << "x.pdf" << true;
        QTest::newRow("x.PDF") << "x.PDF" << false << "x.PDF" << true;
        QTest::newRow("x.htm under pdf") << "x.htm" << true << "x.htm" << false;
        QTest::newRow("xpdf, html filter") << "xpdf" << false << "xpdf.html" << false;
        QTest::newRow("xpdf, pdf filter") << "xpdf" << true << "xpdf.pdf" << true;
        QTest::newRow("x, html filter") << "x" << false << "x.html" << false;
        QTest::newRow("x, pdf filter") << "x" << true << "x.pdf" << true;
        QTest::newRow("cancel") << "" << false << "" << false;
    }

    void save() {
        QFETCH(QString, chosen);
        QFETCH(bool, pdfFilter);
        QFETCH(QString, written);
        QFETCH(bool, pdf);
        makeOrder({"C1.jpg"});
        scriptPictures();
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        QTemporaryDir out;
        QString caption, startPath, filter;
        SheetOutput::setSaveDialogHook(
            [&](QWidget*, const QString& c, const QString& dir, const QString& f, QString* selected) {
                caption = c;
                startPath = dir;
                filter = f;
                *selected = pdfFilter ? SheetOutput::pdfFilter() : SheetOutput::htmlFilter();
                return chosen.isEmpty() ? QString() : out.filePath(chosen);
            });
        const QString before = window->getHTMLString();
        window->findChild<QPushButton*>("saveButton")->click();
        outputsDone();
        const QString after = window->getHTMLString();
        QCOMPARE(caption, QStringLiteral("另存为"));
        QCOMPARE(startPath, QStringLiteral("./明细制作单"));
        QCOMPARE(filter, QStringLiteral("网页 (*.html);;PDF(*.pdf)"));
        if (written.isEmpty()) {
            QVERIFY(QDir(out.path()).entryList(QDir::Files).isEmpty());
            return;
        }
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{written});
        const QByteArray bytes = fileBytes(out.filePath(written));
        if (!pdf) {
            QVERIFY(bytes.startsWith("<HTML>"));
            QVERIFY(bytes == before.toUtf8() || bytes == after.toUtf8());
            return;
        }
        QVERIFY(bytes.startsWith("%PDF"));
        checkPdf(out.filePath(written));
    }

    void print_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("cancelled") << false;
    }

    void print() {
        QFETCH(bool, accept);
        makeOrder({"C1.jpg"});
        scriptPictures();
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        QTemporaryDir out;
        const QString file = out.filePath("printed.pdf");
        bool a4Portrait = false;
        SheetOutput::setPrintDialogHook([&](QWidget*, QPrinter* printer) {
            a4Portrait = printer->pageLayout().pageSize().id() == QPageSize::A4 &&
                         printer->pageLayout().orientation() == QPageLayout::Portrait;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            return accept;
        });
        window->findChild<QPushButton*>("pushButton_print")->click();
        outputsDone();
        QVERIFY(a4Portrait);
        QCOMPARE(QFileInfo::exists(file), accept);
        if (accept)
            checkPdf(file);
    }

    void saveFailureShowsBox_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("html") << "blocked.html"
                              << "failed to create HTML file";
        QTest::newRow("pdf") << "blocked.pdf"
                             << "PDF文件创建失败";
    }

    void saveFailureShowsBox() {
        QFETCH(QString, name);
        QFETCH(QString, text);
        BoxRecorder boxes;
        makeOrder({"C1.jpg"});
        server().script("order", "getorderpic", Reply::httpError(500));  // no chain needed
        auto window = newSheet();
        QTemporaryDir out;
        QVERIFY(QDir(out.path()).mkdir(name));  // a folder where the file must go
        SheetOutput::setSaveDialogHook([&](QWidget*, const QString&, const QString&, const QString&,
                                           QString*) { return out.filePath(name); });
        window->findChild<QPushButton*>("saveButton")->click();
        outputsDone();
        QCOMPARE(boxes.last().title, QStringLiteral("提示"));
        QCOMPARE(boxes.last().text, text);
        QVERIFY(QFileInfo(out.filePath(name)).isDir());
        QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, 20000);
        QThreadPool::globalInstance()->waitForDone();
    }

    // ---- the web view and the forms ----

    void readyMadeSheetScriptDoesNotRun() {
        makeOrder({"C1.jpg"});
        scriptPictures();
        server().script("order", "getorderpic",
                        Reply::ok({{"html",
                                    "<html><body><p>现成</p><script>document.write('SCRIPT-RAN');"
                                    "document.title='x';</script></body></html>"}}));
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        const QString shown = viewOf(window.get())->page()->mainFrame()->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("现成")));
        QVERIFY(!shown.contains("SCRIPT-RAN"));
        QVERIFY(viewOf(window.get())->title() != "x");
    }

    // A ready-made sheet that names a local file outside the window's sheet folder shows
    // nothing of it; the service's own pictures still load.
    void readyMadeSheetReadsNoLocalFile_data() {
        QTest::addColumn<QString>("markup");  // %1: the file's address
        QTest::addColumn<bool>("throughSheetFolder");
        QTest::newRow("iframe") << "<iframe src=\"%1\"></iframe>" << false;
        QTest::newRow("object") << "<object data=\"%1\" type=\"text/plain\"></object>" << false;
        QTest::newRow("meta refresh") << "<meta http-equiv=\"refresh\" content=\"0;url=%1\">" << false;
        QTest::newRow("embed") << "<embed src=\"%1\" type=\"text/plain\">" << false;
        QTest::newRow("iframe, up out of a sheet folder") << "<iframe src=\"%1\"></iframe>" << true;
    }

    void readyMadeSheetReadsNoLocalFile() {
        QFETCH(QString, markup);
        QFETCH(bool, throughSheetFolder);
        makeOrder({"C1.jpg"});
        scriptPictures();
        const QByteArray secret = "SECRET-TEXT-4711";
        QString file = m_root.path() + "/secret.txt";
        QString address = QUrl::fromLocalFile(file).toString();
        if (throughSheetFolder) {
            QVERIFY(OrderPaths::makeTempDir());
            file = OrderPaths::tempDir() + "secret-" + QString::number(QCoreApplication::applicationPid()) + ".txt";
            address = "file://" + OrderPaths::tempDir() + "1700000000000/../" + QFileInfo(file).fileName();
        }
        QVERIFY(fixtures::putFile(file, secret));
        for (int i = 0; i < 4; ++i)  // the sheet is shown once per picture download
            server().scriptPath("/pic/service.png", Reply::picture(m_qr));
        const QString picture = m_standin->baseUrl() + "/pic/service.png";
        server().script("order", "getorderpic",
                        Reply::ok({{"html", "<html><head>" + markup.arg(address) +
                                                "</head><body><p>现成制作单</p><img src=\"" + picture +
                                                "\">" + markup.arg(address) + "</body></html>"}}));
        auto window = newSheet();
        PageLoads loads(viewOf(window.get()));
        WAIT_SHOWN(window.get(), "明细制作单");
        // The page asked for the file, and the service's picture came.
        QTRY_VERIFY_WITH_TIMEOUT(loads.endOf(QFileInfo(file).fileName()) != -1, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(loads.endOf("/pic/service.png"), int(QNetworkReply::NoError), 20000);
        QCOMPARE(server().requestsTo("/pic/service.png").size() > 0, true);
        QTRY_VERIFY_WITH_TIMEOUT(!viewOf(window.get())->page()->mainFrame()->toPlainText().isEmpty(), 20000);
        const QString shown = allText(viewOf(window.get())->page()->mainFrame());
        QVERIFY2(!shown.contains(secret), qPrintable(shown));
        QVERIFY2(!viewOf(window.get())->page()->mainFrame()->toHtml().contains(secret), "in the page's HTML");
        QCOMPARE(loads.endOf(QFileInfo(file).fileName()), int(QNetworkReply::ContentAccessDenied));
        QCOMPARE(fixtures::readFile(file), secret);
        QFile::remove(file);
    }

    // The sheet's own pictures, in the window's folder, still load into the page.
    void ownPicturesLoad() {
        makeOrder({"C1.jpg", "C2.jpg"});
        scriptPictures();
        auto window = newSheet();
        PageLoads loads(viewOf(window.get()));
        WAIT_SHOWN(window.get(), "明细制作单");
        QTRY_COMPARE_WITH_TIMEOUT(loads.endOf(QFileInfo(window->qrcodeFile).fileName()), int(QNetworkReply::NoError),
                                  20000);
        QCOMPARE(loads.endOf(QFileInfo(window->barcodeFile).fileName()), int(QNetworkReply::NoError));
        QCOMPARE(loads.endOf("/C1.jpg"), int(QNetworkReply::NoError));
        QCOMPARE(loads.endOf("/C2.jpg"), int(QNetworkReply::NoError));
    }

    // The sheet's photo pictures are read once, all of them before the view's first load
    // begins; both loads then find them in memory, and the finished area shows every
    // picture at its own size (88 pixels), as read from the files.
    void picturesReadOnceBeforeTheFirstLoad() {
        QStringList names;
        for (int i = 0; i < 12; ++i)
            names << QStringLiteral("P%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        makeOrder(names);
        scriptPictures();
        auto window = newSheet();
        QWebView* view = viewOf(window.get());
        QMap<QString, int> reads;   // photo picture -> times it was read
        int readBeforeLoad = -1;   // photo pictures read when the first sheet load began
        // Listens until the counts above go: the window, going after them, ends its loads.
        QObject listener;
        QObject::connect(SheetNetworkAccess::of(view), &QNetworkAccessManager::finished, &listener,
                         [&](QNetworkReply* reply) {
                             const QString name = reply->url().fileName();
                             if (names.contains(name) && reply->error() == QNetworkReply::NoError)
                                 ++reads[name];
                         });
        QObject::connect(view, &QWebView::loadStarted, &listener, [&]() {
            if (readBeforeLoad < 0)
                readBeforeLoad = reads.size();
        });
        QSignalSpy loads(view, &QWebView::loadFinished);
        WAIT_SHOWN(window.get(), "明细制作单");
        QTRY_COMPARE(loads.count(), 2);
        QCOMPARE(readBeforeLoad, names.size());
        QCOMPARE(reads.keys(), names);
        for (int n : qAsConst(reads))
            QCOMPARE(n, 1);
        int shown = 0;
        for (const QWebElement& img : view->page()->mainFrame()->findAllElements(QStringLiteral("img"))) {
            if (!names.contains(QUrl(img.attribute(QStringLiteral("src"))).fileName()))
                continue;
            QCOMPARE(img.geometry().height(), 88);  // its width may take a rounding pixel
            ++shown;
        }
        QCOMPARE(shown, names.size());
        QThreadPool::globalInstance()->waitForDone();
    }

    // A picture body far beyond any barcode or QR code is dropped as it comes, never
    // held whole nor written; the sheet shows as for a lost picture.
    void hugePictureIsDropped_data() {
        QTest::addColumn<bool>("express");
        QTest::addColumn<bool>("withLength");
        QTest::newRow("production sheet, Content-Length") << false << true;
        QTest::newRow("production sheet, no length") << false << false;
        QTest::newRow("express-fee sheet, no length") << true << false;
    }

    void hugePictureIsDropped() {
        QFETCH(bool, express);
        QFETCH(bool, withLength);
        makeOrder({"C1.jpg"});
        QByteArray huge = m_barcode;
        huge.append(QByteArray(64 * 1024 * 1024 - huge.size(), '\0'));
        Reply reply = Reply::picture(huge);
        if (!withLength)
            reply.withoutLength();
        server().script("order", "getbarcodegen", reply);
        huge.clear();
        server().scriptPath(kQrPath, Reply::picture(m_qr));
        LogCapture log;
        std::unique_ptr<QMainWindow> window;
        QString barcodeFile, qrcodeFile, folder;
        if (express) {
            auto* sheet = new PrintEmsInfo;
            sheet->orderpayforkey = QStringLiteral("DD20240001");
            window.reset(sheet);
            window->show();
            WAIT_SHOWN(window.get(), "快递服务收费单");
            barcodeFile = sheet->barcodeFile;
            folder = sheet->sheetDir();
        } else {
            auto* sheet = newSheet().release();
            window.reset(sheet);
            WAIT_SHOWN(window.get(), "明细制作单");
            barcodeFile = sheet->barcodeFile;
            qrcodeFile = sheet->qrcodeFile;
            folder = sheet->sheetDir();
        }
        QThreadPool::globalInstance()->waitForDone();
        QVERIFY(!barcodeFile.isEmpty());
        QVERIFY(!QFileInfo::exists(barcodeFile));
        if (!express)
            QCOMPARE(fileBytes(qrcodeFile), m_qr);
        const QString shown = viewOf(window.get())->page()->mainFrame()->toPlainText();
        QVERIFY2(shown.contains("DD20240001"), qPrintable(shown));
        // Nothing in the folder comes near the body's size.
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            QVERIFY2(it.fileInfo().size() < SheetPictureDownload::kMaxBytes, qPrintable(it.filePath()));
        }
        // Stopped once past the limit: the progress reports never came near the whole body.
        QVERIFY(!log.linesWith("larger than").isEmpty());
        qint64 received = 0;
        for (const QString& line : log.linesWith(QStringLiteral("条形码："))) {
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            bool isNumber = false;
            const qint64 n = words.value(words.size() - 2).toLongLong(&isNumber);
            if (words.size() >= 3 && isNumber)
                received = qMax(received, n);
        }
        QVERIFY2(received <= SheetPictureDownload::kMaxBytes + 4 * 1024 * 1024, qPrintable(QString::number(received)));
    }

    // A sheet of 500 photos: the getorderpic body (about 9 KB of names) is taken and
    // answered, and the sheet lists every photo.
    void fiveHundredPhotoSheet() {
        const QString base = fixtures::nextOrder(m_root.path(), m_orders);
        QVERIFY(!base.isEmpty());
        const QByteArray jpeg = fixtures::jpegBytes(QSize(64, 48));
        QStringList names;
        for (int i = 0; i < 500; ++i) {
            names << QStringLiteral("新娘外景_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
            QVERIFY(fixtures::putFile(OrderPaths::fineDir() + names.last(), jpeg));
        }
        ImageData::getInstance()->importImage(1);
        QCOMPARE(ImageData::getInstance()->getSeleImages().size(), 500);
        scriptPictures();
        BoxRecorder boxes;
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        QCOMPARE(boxes.count(), 0);
        const standin::Request r = m_standin->last("getorderpic");
        QVERIFY(r.body.size() > 8 * 1024);
        QCOMPARE(r.field("cpimgs").split(QStringLiteral("，")).size(), 500);
        const QString shown = viewOf(window.get())->page()->mainFrame()->toPlainText();
        QVERIFY2(shown.contains(QStringLiteral("已选张数 （500张）")), qPrintable(shown.left(2000)));
        QVERIFY(shown.contains(names.first()) && shown.contains(names.last()));
        QThreadPool::globalInstance()->waitForDone();
    }

    void forms_data() {
        QTest::addColumn<bool>("express");
        QTest::newRow("production sheet") << false;
        QTest::newRow("express-fee sheet") << true;
    }

    void forms() {
        QFETCH(bool, express);
        makeOrder({"C1.jpg"});
        server().script("order", "getorderpic", Reply::ok());
        server().script("order", "getbarcodegen", Reply::picture(m_barcode));
        server().scriptPath(kQrPath, Reply::picture(m_qr));
        static QStringList warnings;
        warnings.clear();
        QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
                if (type != QtDebugMsg)
                    warnings << msg;
            });
        std::unique_ptr<QMainWindow> window;
        if (express)
            window = std::make_unique<PrintEmsInfo>();
        else
            window = std::make_unique<WebViewWindow>();
        qInstallMessageHandler(previous);
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
        QCOMPARE(window->objectName(), QString(express ? "PrintEmsInfo" : "WebViewWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("正在生成制作单..."));
        QVERIFY(window->windowState() & Qt::WindowMaximized);
        auto* print = window->findChild<QPushButton*>("pushButton_print");
        auto* save = window->findChild<QPushButton*>("saveButton");
        QVERIFY(print && save && viewOf(window.get()));
        QCOMPARE(print->text(), QStringLiteral("打印"));
        QCOMPARE(save->text(), QStringLiteral("另存为"));
        QCOMPARE(viewOf(window.get())->url(), QUrl("about:blank"));
        QWebSettings* settings = viewOf(window.get())->settings();
        QVERIFY(!settings->testAttribute(QWebSettings::JavascriptEnabled));
        QVERIFY(!settings->testAttribute(QWebSettings::PluginsEnabled));
        QVERIFY(!settings->testAttribute(QWebSettings::LocalStorageEnabled));
        QVERIFY(!settings->testAttribute(QWebSettings::OfflineWebApplicationCacheEnabled));
        // The buttons reach their slots: each asks its dialog.
        int asked = 0;
        QWidget* dialogParent = nullptr;
        QString startPath;
        SheetOutput::setSaveDialogHook(
            [&](QWidget* parent, const QString&, const QString& dir, const QString&, QString*) {
                ++asked;
                dialogParent = parent;
                startPath = dir;
                return QString();
            });
        SheetOutput::setPrintDialogHook([&](QWidget*, QPrinter*) {
            ++asked;
            return false;
        });
        save->click();
        print->click();
        QCOMPARE(asked, 2);
        QCOMPARE(dialogParent, window.get());
        QCOMPARE(startPath, QString(express ? "./快递服务收费单" : "./明细制作单"));
        window->show();
        if (express) {
            WAIT_SHOWN(window.get(), "快递服务收费单");
        } else {
            WAIT_SHOWN(window.get(), "明细制作单");
        }
        QThreadPool::globalInstance()->waitForDone();
    }

    // ---- the express-fee sheet ----

    void expressSheet_data() {
        QTest::addColumn<QString>("barcode");
        QTest::newRow("demo barcode") << "demo";
        QTest::newRow("barcode 500") << "500";
        QTest::newRow("connection closed") << "closed";
    }

    void expressSheet() {
        QFETCH(QString, barcode);
        makeOrder({"C1.jpg"});
        if (barcode == "500")
            server().script("order", "getbarcodegen", Reply::httpError(500, "oops"));
        else if (barcode == "closed")
            server().script("order", "getbarcodegen", Reply::closed());
        PrintEmsInfo window;
        window.orderpayforkey = QStringLiteral("DD20240001");
        window.servicetimes = QStringLiteral("1");
        window.selectername = QStringLiteral("李选片");
        window.show();
        WAIT_SHOWN(&window, "快递服务收费单");
        QThreadPool::globalInstance()->waitForDone();
        const standin::Request r = m_standin->last("getbarcodegen");
        QStringList keys;
        for (const auto& q : r.query)
            keys << q.first;
        QCOMPARE(keys, (QStringList{"g", "m", "a", "order_photo_id", "shopid", "superid",
                                    "order_sample_infoid", "token"}));
        QCOMPARE(r.queryValue("superid"), Config::companyId);
        QVERIFY(window.barcodeFile.startsWith(window.sheetDir()));
        if (barcode == "demo")
            QVERIFY(QImage::fromData(fileBytes(window.barcodeFile), "PNG").width() > 100);
        else
            QVERIFY(!QFileInfo::exists(window.barcodeFile));
        const QString shown = viewOf(&window)->page()->mainFrame()->toPlainText();
        QVERIFY(shown.contains(QStringLiteral("快递服务收费单")));
        QVERIFY(shown.contains(QStringLiteral("DD20240001-1")));
    }

    // ---- what a printed or PDF sheet reads ----

    // A picture named by the sheet that is no file of the window's sheet folder is never
    // read by a printout or a PDF: nothing of it reaches the output, and a FIFO or a huge
    // file never holds the GUI thread.
    void printedSheetReadsOnlyItsOwnPictures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("pdf");
        for (const char* kind : {"file address", "absolute path", "up out of a folder", "marked photo up and out",
                                 "FIFO", "512 MB sparse file"}) {
            QTest::addRow("%s, printed", kind) << QString(kind) << false;
            QTest::addRow("%s, PDF", kind) << QString(kind) << true;
        }
    }

    void printedSheetReadsOnlyItsOwnPictures() {
        QFETCH(QString, kind);
        QFETCH(bool, pdf);
        makeOrder({"C1.jpg"});
        scriptPictures();
        QVERIFY(OrderPaths::makeTempDir());
        // The victim: a picture of a size no sheet picture has.
        const QSize victimSize(37, 29);
        const QByteArray victim = pictureBytes(QColor(200, 30, 160), victimSize, "PNG");
        const QString pid = QString::number(QCoreApplication::applicationPid());
        QString file = m_root.path() + "/victim-" + pid + ".png";
        QString address = QUrl::fromLocalFile(file).toString();
        std::unique_ptr<FifoFeeder> fifo;
        if (kind == "FIFO") {
            file = m_root.path() + "/pipe-" + pid + ".png";
            fifo = std::make_unique<FifoFeeder>(file, victim);
            QVERIFY(fifo->isMade());
            address = QUrl::fromLocalFile(file).toString();
        } else if (kind == "512 MB sparse file") {
            file = m_root.path() + "/sparse-" + pid + ".png";
            QFile sparse(file);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QCOMPARE(sparse.write(victim), qint64(victim.size()));
            QVERIFY(sparse.resize(512 * 1024 * 1024));
            address = QUrl::fromLocalFile(file).toString();
        } else if (kind == "up out of a folder" || kind == "marked photo up and out") {
            file = OrderPaths::tempDir() + "victim-" + pid + ".png";
            QVERIFY(fixtures::putFile(file, victim));
            // A folder beside the sheet folders, so that the way up out of it exists.
            const QString beside = OrderPaths::tempDir() + "beside-" + pid + "/";
            QVERIFY(QDir().mkpath(beside));
            address = "file://" + beside + "../" + QFileInfo(file).fileName();
        } else {
            QVERIFY(fixtures::putFile(file, victim));
            if (kind == "absolute path")
                address = file;
        }
        if (kind == "marked photo up and out") {
            // The sheet folder's "marks/" is two levels below the temporary folder.
            server().script("order", "getorderpic",
                            Reply::ok({{"orderpicdescr",
                                        QJsonArray{QJsonObject{{"picname", "../../" + QFileInfo(file).fileName()},
                                                               {"mark", QJsonArray{"1,2,3,4-0-1-#ff0000-提亮"}}}}}}));
        } else {
            server().script("order", "getorderpic",
                            Reply::ok({{"html", "<html><body><p>现成制作单 DD20240001</p><img src=\"" + address +
                                                    "\"><p>尾</p></body></html>"}}));
        }
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();

        QTemporaryDir out;
        const QString output = out.filePath("sheet.pdf");
        SheetOutput::setPrintDialogHook([&](QWidget*, QPrinter* printer) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(output);
            return true;
        });
        SheetOutput::setSaveDialogHook(
            [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return output; });
        GuiStallProbe probe;
        probe.start();
        window->findChild<QPushButton*>(pdf ? "saveButton" : "pushButton_print")->click();
        outputsDone();
        probe.stop();
        // Laying a small sheet out takes well under a second; reading a huge file or waiting
        // on a FIFO holds the GUI thread far longer, even on a busy machine.
        QVERIFY2(probe.longestMs() < 8000, qPrintable(QString::number(probe.longestMs())));
        QVERIFY(fixtures::readFile(output).startsWith("%PDF"));
        const QString text = run("pdftotext", {"-enc", "UTF-8", output, "-"});
        QVERIFY2(text.contains("DD20240001"), qPrintable(text));
        const QList<QSize> pictures = pdfPictures(output);
        QVERIFY2(!pictures.contains(victimSize), "the victim's picture is in the output");
        if (fifo)
            QVERIFY(!fifo->wasOpened());
        if (kind != "FIFO")
            QFile::remove(file);
        QDir(OrderPaths::tempDir() + "beside-" + pid).removeRecursively();
    }

    // A data: picture beyond a sheet picture's bytes or pixels is a lost picture on screen,
    // in print and in the PDF alike; a small one shows everywhere.
    void oversizedDataPicturesAreLost_data() {
        QTest::addColumn<QByteArray>("big");
        QTest::addColumn<QSize>("bigSize");
        QByteArray padded = pictureBytes(Qt::green, QSize(41, 31), "PNG");
        padded.append(QByteArray(int(SheetPicture::kMaxBytes), '\0'));
        QImage bomb(5000, 5000, QImage::Format_Grayscale8);
        bomb.fill(0);
        QByteArray bombBytes;
        QBuffer buffer(&bombBytes);
        buffer.open(QIODevice::WriteOnly);
        bomb.save(&buffer, "PNG");
        QTest::newRow("too many pixels") << bombBytes << QSize(5000, 5000);
        QTest::newRow("too many bytes") << padded << QSize(41, 31);
    }

    void oversizedDataPicturesAreLost() {
        QFETCH(QByteArray, big);
        QFETCH(QSize, bigSize);
        makeOrder({"C1.jpg"});
        scriptPictures();
        const QSize smallSize(40, 30);
        const QString small = "data:image/png;base64," + pictureBytes(Qt::blue, smallSize, "PNG").toBase64();
        const QString bigAddress = "data:image/png;base64," + big.toBase64();
        big.clear();
        server().script("order", "getorderpic",
                        Reply::ok({{"html", "<html><body><p>现成制作单 DD20240001</p><img id=\"small\" src=\"" + small +
                                                "\"><img id=\"big\" src=\"" + bigAddress + "\"></body></html>"}}));
        auto window = newSheet();
        WAIT_SHOWN(window.get(), "明细制作单");
        QWebFrame* frame = viewOf(window.get())->page()->mainFrame();
        QTRY_COMPARE_WITH_TIMEOUT(frame->findFirstElement("#small").geometry().size(), smallSize, 20000);
        const QSize shownBig = frame->findFirstElement("#big").geometry().size();
        QVERIFY2(shownBig != bigSize && shownBig.width() < 100, qPrintable(QString("%1x%2").arg(shownBig.width()).arg(shownBig.height())));

        QTemporaryDir out;
        for (bool pdf : {true, false}) {
            const QString output = out.filePath(pdf ? "saved.pdf" : "printed.pdf");
            SheetOutput::setPrintDialogHook([&](QWidget*, QPrinter* printer) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(output);
                return true;
            });
            SheetOutput::setSaveDialogHook(
                [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return output; });
            window->findChild<QPushButton*>(pdf ? "saveButton" : "pushButton_print")->click();
            outputsDone();
            const QList<QSize> pictures = pdfPictures(output);
            QVERIFY2(pictures.contains(smallSize), qPrintable(output));
            QVERIFY2(!pictures.contains(bigSize), qPrintable(output));
        }
    }

    // A ready-made sheet's pictures, from the service or in data: addresses, meet one rule
    // on screen and in the PDF: a picture beyond a sheet picture's caps (pixels in its
    // header, scans, a data: address hidden after a comment a simpler reader would not
    // end) is a lost one and never decoded; any other is decoded off the GUI thread at the
    // size the page lays it out, at most a printed page wide where the page gives no size.
    void readyMadeSheetPicturesAreBounded_data() {
        QTest::addColumn<QString>("markup");  // %1: the picture's address
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<bool>("http");
        QTest::addColumn<QSize>("shown");    // on the page; invalid: a lost picture
        QTest::addColumn<QSize>("printed");  // in the PDF; invalid: not in it
        QImage huge(12000, 12000, QImage::Format_Grayscale8);
        huge.fill(0);
        const QByteArray hugePng = pictureBytes(huge, "PNG");
        huge = QImage();
        QImage bomb(5000, 5000, QImage::Format_Grayscale8);
        bomb.fill(0);
        const QByteArray bombPng = pictureBytes(bomb, "PNG");
        const QByteArray camera = fixtures::jpegBytes(QSize(4000, 3000));
        const QString img = QStringLiteral("<img id=\"p\" src=\"%1\">");
        QTest::newRow("http, 12000 x 12000 PNG") << img << hugePng << true << QSize() << QSize();
        QTest::newRow("http, camera picture") << img << camera << true << QSize(640, 480) << QSize();
        QTest::newRow("data:, camera picture")
            << img << camera << false << QSize(640, 480) << QSize(640, 480);
        QTest::newRow("data:, laid out 120 wide") << "<img id=\"p\" width=\"120\" src=\"%1\">" << camera
                                                  << false << QSize(120, 90) << QSize(120, 90);
        QTest::newRow("data:, after <!-->")
            << "<!-->" + img + "<!-- -->" << bombPng << false << QSize() << QSize();
        QTest::newRow("data:, after --!>")
            << "<!-- x --!>" + img + "<!-- -->" << bombPng << false << QSize() << QSize();
        QTest::newRow("data:, progressive JPEG, last scan 3000 times")
            << img << fixtures::progressiveJpeg(3000) << false << QSize() << QSize();
    }

    void readyMadeSheetPicturesAreBounded() {
        QFETCH(QString, markup);
        QFETCH(QByteArray, picture);
        QFETCH(bool, http);
        QFETCH(QSize, shown);
        QFETCH(QSize, printed);
        makeOrder({"C1.jpg"});
        scriptPictures();
        QString address = m_standin->baseUrl() + "/pic/sheet-picture";
        if (http) {
            for (int i = 0; i < 6; ++i)  // the sheet is shown once per picture download
                server().scriptPath("/pic/sheet-picture", Reply::picture(picture));
        } else {
            address = "data:image/png;base64," + picture.toBase64();
        }
        picture.clear();
        server().script("order", "getorderpic",
                        Reply::ok({{"html", "<html><body><p>现成制作单 DD20240001</p>" + markup.arg(address) +
                                                "<p>完</p></body></html>"}}));
        auto window = newSheet();
        QWebFrame* frame = viewOf(window.get())->page()->mainFrame();
        // The picture as laid out once a page of the whole sheet has loaded: by then it has
        // come or failed.
        QObject listener;
        QSize loaded;
        QObject::connect(viewOf(window.get()), &QWebView::loadFinished, &listener, [&](bool ok) {
            if (ok && !loaded.isValid() && frame->toPlainText().contains(QStringLiteral("完")))
                loaded = frame->findFirstElement("#p").geometry().size();
        });
        WAIT_SHOWN(window.get(), "明细制作单");
        QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("完")), 20000);
        if (shown.isValid()) {
            QTRY_COMPARE_WITH_TIMEOUT(frame->findFirstElement("#p").geometry().size(), shown, 20000);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(loaded.isValid(), 20000);
            const QSize lost = loaded;
            QVERIFY2(lost.width() < 100 && lost.height() < 100,
                     qPrintable(QString("%1x%2").arg(lost.width()).arg(lost.height())));
        }

        QTemporaryDir out;
        const QString output = out.filePath("saved.pdf");
        SheetOutput::setSaveDialogHook(
            [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return output; });
        window->findChild<QPushButton*>("saveButton")->click();
        outputsDone();
        const QList<QSize> pictures = pdfPictures(output);
        QVERIFY2(run("pdftotext", {"-enc", "UTF-8", output, "-"}).contains(QStringLiteral("现成制作单")),
                 qPrintable(output));
        if (printed.isValid())
            QVERIFY2(pictures.contains(printed), qPrintable(output));
        for (const QSize& size : pictures)
            QVERIFY2(size == printed || (size.width() < 100 && size.height() < 100),
                     "a picture beyond its caps");
    }

    // ---- the window's own order ----

    // A sheet window opened for one order, then another order opened before its marked
    // photos came: its pictures, its page, its print and its PDF are still of its order.
    void keepsItsOwnOrderWhenAnotherIsOpened() {
        OrderValuesGuard guard;
        makeOrder({"A1.jpg", "A2.jpg"});
        ProductData::m_submitProducts = {sheetProduct("501", QStringLiteral("甲的相册"), {"A1.jpg", "A2.jpg"})};
        ProductData::m_products = ProductData::m_submitProducts;
        Config::photoType = QStringLiteral("1");
        scriptPictures();
        server().script("order", "getorderpic", Reply::ok().heldUntil("pic"));
        auto window = newSheet();
        window->setServiceTimes(serviceWith({"501"}));
        window->bname = QStringLiteral("甲宝宝");
        const QString first = OrderPaths::orderBase();
        QTRY_COMPARE(server().heldCount(), 1);

        // The user opens another order meanwhile.
        makeOrder({"B1.jpg"});
        QVERIFY(OrderPaths::orderBase() != first);
        ProductData::m_submitProducts = {sheetProduct("501", QStringLiteral("乙的相框"), {"B1.jpg"})};
        ProductData::m_products = ProductData::m_submitProducts;
        Config::photoType = QStringLiteral("0");
        server().release("pic");
        WAIT_SHOWN(window.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();

        const QStringList files = filesBelow(window->sheetDir());
        QVERIFY2(files.contains("A1.jpg") && files.contains("A2.jpg") && files.contains("marks/A1.jpg"),
                 qPrintable(files.join(' ')));
        QVERIFY2(!files.contains("B1.jpg") && !files.contains("marks/B1.jpg"), qPrintable(files.join(' ')));
        // The PDF's text may break a cell's words over lines: blanks do not count.
        const auto isFirstOrder = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            return text.contains(QStringLiteral("甲的相册")) && text.contains("A2.jpg") &&
                   text.contains(QStringLiteral("甲宝宝")) && !text.contains(QStringLiteral("乙的相框")) &&
                   !text.contains("B1.jpg");
        };
        const QString shown = viewOf(window.get())->page()->mainFrame()->toPlainText();
        QVERIFY2(isFirstOrder(shown), qPrintable(shown));
        QVERIFY(isFirstOrder(window->getHTMLString()));

        QTemporaryDir out;
        for (bool pdf : {true, false}) {
            const QString output = out.filePath(pdf ? "saved.pdf" : "printed.pdf");
            SheetOutput::setPrintDialogHook([&](QWidget*, QPrinter* printer) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(output);
                return true;
            });
            SheetOutput::setSaveDialogHook(
                [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return output; });
            window->findChild<QPushButton*>(pdf ? "saveButton" : "pushButton_print")->click();
            outputsDone();
            const QString text = run("pdftotext", {"-enc", "UTF-8", output, "-"});
            QVERIFY2(isFirstOrder(text), qPrintable(text));
        }
    }

    // An express-fee sheet opened for one order, then another order opened before its
    // barcode came: its page, a later render, its print and its PDF list its own order's
    // express products only.
    void expressSheetKeepsItsOwnOrder() {
        OrderValuesGuard guard;
        const auto expressProduct = [](const QString& id, const QString& name) {
            Product product = sheetProduct(id, name, {});
            product.isems = true;
            product.goodamount = QStringLiteral("1");
            product.orderaddress.id = QStringLiteral("9");
            return product;
        };
        makeOrder({"A1.jpg"});
        ProductData::m_products = {expressProduct("601", QStringLiteral("甲的相册"))};
        server().script("order", "getbarcodegen", Reply::picture(m_barcode).heldUntil("barcode"));
        PrintEmsInfo window;
        window.orderpayforkey = QStringLiteral("DD20240001");
        window.show();
        QTRY_COMPARE(server().heldCount(), 1);

        // The user opens another order meanwhile.
        makeOrder({"B1.jpg"});
        ProductData::m_products = {expressProduct("602", QStringLiteral("乙的相框"))};
        server().release("barcode");
        WAIT_SHOWN(&window, "快递服务收费单");
        QThreadPool::globalInstance()->waitForDone();

        const auto isFirstOrder = [](QString text) {
            text.remove(QRegularExpression(QStringLiteral("\\s")));
            return text.contains(QStringLiteral("甲的相册")) && !text.contains(QStringLiteral("乙的相框"));
        };
        const QString shown = viewOf(&window)->page()->mainFrame()->toPlainText();
        QVERIFY2(isFirstOrder(shown), qPrintable(shown));
        QVERIFY(isFirstOrder(window.getHTMLString()));

        QTemporaryDir out;
        for (bool pdf : {true, false}) {
            const QString output = out.filePath(pdf ? "saved.pdf" : "printed.pdf");
            SheetOutput::setPrintDialogHook([&](QWidget*, QPrinter* printer) {
                printer->setOutputFormat(QPrinter::PdfFormat);
                printer->setOutputFileName(output);
                return true;
            });
            SheetOutput::setSaveDialogHook(
                [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return output; });
            window.findChild<QPushButton*>(pdf ? "saveButton" : "pushButton_print")->click();
            outputsDone();
            const QString text = run("pdftotext", {"-enc", "UTF-8", output, "-"});
            QVERIFY2(isFirstOrder(text), qPrintable(text));
        }
    }

    // A photo a product uses, kept in the rejected album on purpose, is on the sheet like
    // any other product photo: its sheet picture is made from the rejected album and
    // shows on screen and in the PDF.
    void usedPhotoInTheRejectedAlbumIsShown() {
        OrderValuesGuard guard;
        makeOrder({"C1.jpg"});
        QVERIFY(fixtures::writeJpeg(OrderPaths::rejectedDir() + "DSC_0012.JPG", QSize(320, 240), 0, false,
                                    QColor(220, 180, 40)));
        ImageData::getInstance()->importImage(1);
        ProductData::m_submitProducts = {
            sheetProduct("7002", QStringLiteral("实木框画 24寸"), {"C1.jpg", "DSC_0012.jpg"})};
        ProductData::m_products = ProductData::m_submitProducts;
        scriptPictures();
        LogCapture log;
        auto window = std::make_unique<WebViewWindow>();
        window->orderpayforkey = QStringLiteral("DD20240001");
        window->printFinishedArea = false;
        window->setServiceTimes(serviceWith({"7002"}));
        window->show();
        PageLoads loads(viewOf(window.get()));
        WAIT_SHOWN(window.get(), "明细制作单");
        QThreadPool::globalInstance()->waitForDone();
        // Nothing is amiss: no line calls the photo foreign to the finished album.
        const QString foreign = QStringLiteral("出错：网页中的照片不是来自成品！");
        QVERIFY2(log.linesWith(foreign).isEmpty(), qPrintable(log.linesWith(foreign).join('\n')));
        // A photo from neither album still gets its line.
        PhotoFiles design;
        design.name = QStringLiteral("D1.jpg");
        design.type = DESIGN;
        ImageOperation::getWebViewThumbImage(design, 88);
        QCOMPARE(log.linesWith(foreign).size(), 1);

        QCOMPARE(QImageReader(window->sheetDir() + "DSC_0012.jpg").size(), QSize(88, 88));
        QTRY_COMPARE_WITH_TIMEOUT(loads.endOf("/DSC_0012.jpg"), int(QNetworkReply::NoError), 20000);
        int shown = 0;
        for (const QWebElement& img : viewOf(window.get())->page()->mainFrame()->findAllElements("img")) {
            if (QUrl(img.attribute("src")).fileName() == QLatin1String("DSC_0012.jpg")) {
                QCOMPARE(img.attribute("width"), QStringLiteral("83"));
                // Shown at its width, give or take a rounding pixel: a picture, not a lost one.
                QTRY_VERIFY(qAbs(img.geometry().width() - 83) <= 1);
                ++shown;
            }
        }
        QCOMPARE(shown, 1);

        QTemporaryDir out;
        const QString output = out.filePath("sheet.pdf");
        SheetOutput::setSaveDialogHook(
            [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return output; });
        window->findChild<QPushButton*>("saveButton")->click();
        outputsDone();
        // Both photos of the product: their sheet pictures, not a lost-picture icon, each
        // decoded at the 83 pixels the strip shows it at (a picture cut by the page's foot
        // is drawn on both pages: each is counted once).
        QSet<QString> pictures;
        for (const QString& line : run("pdfimages", {"-list", output}).split('\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(' ', Qt::SkipEmptyParts);
            if (words.size() > 10 && words.at(2) == QLatin1String("image") && words.at(3) == "83" &&
                words.at(4) == "83")
                pictures.insert(words.at(10));
        }
        QCOMPARE(pictures.size(), 2);
    }

    // ---- the demo answers ----

    void demoAnswers() {
        // The barcode answers both key sets and refuses an address without a key.
        QNetworkAccessManager manager;
        auto get = [&](const QString& url) {
            QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
            QSignalSpy done(reply, &QNetworkReply::finished);
            done.wait(kHangLimitMs);
            reply->deleteLater();
            return qMakePair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
                             reply->readAll());
        };
        const QString base = Config::urlGetBarcodeGen + "&order_photo_id=88001&shopid=12";
        const auto production = get(base + "&companyid=301&serveshopid=12&order_sample_infoid=1&token=t");
        const auto express = get(base + "&superid=301&order_sample_infoid=1&token=t");
        const auto missing = get(base + "&companyid=301&order_sample_infoid=1&token=t");
        QCOMPARE(production.first, 200);
        QVERIFY(production.second.startsWith("\x89PNG"));
        QCOMPARE(express.second, production.second);
        QVERIFY(missing.first >= 400);
        // The demo user's pay code names a picture the stand-in serves.
        const auto pay = get(m_standin->baseUrl() + standin::DemoStudio::payCodePath());
        QCOMPARE(pay.first, 200);
        QVERIFY(!QImage::fromData(pay.second).isNull());
        // The order detail carries what the production sheet prints.
        const QJsonObject detail = m_standin.get()->studio()->sheetOrderDetail("88001");
        QCOMPARE(detail.value("order").toObject().value("shopname").toString(), QStringLiteral("样片旗舰店"));
        QVERIFY(!detail.value("servicetime").toArray().isEmpty());
    }

private:
    void checkPdf(const QString& file) {
        const QString info = run("pdfinfo", {file});
        QVERIFY2(info.contains("(A4)"), qPrintable(info));
        QVERIFY2(!info.contains("rotated") || info.contains("Page rot:     0"), qPrintable(info));
        const QString text = run("pdftotext", {"-enc", "UTF-8", file, "-"});
        QVERIFY2(text.contains(QStringLiteral("单号:")), qPrintable(text));
        QVERIFY2(text.contains("DD20240001"), qPrintable(text));
        const QString images = run("pdfimages", {"-list", file});
        QVERIFY2(images.split('\n', Qt::SkipEmptyParts).size() >= 3, qPrintable(images));
    }
};

QTEST_MAIN(TstSheetWindows)
#include "tst_sheetwindows.moc"
