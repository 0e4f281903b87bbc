// What a sheet page may load: its own folder's files, the service's http(s) pictures
// and self-contained data, nothing else of the machine; and the sheet pictures
// themselves: what a printout reads, which data: addresses a page keeps, which photos get
// a sheet picture. The page's downloads from the service end when they stop making
// progress.
#include "fifofeeder.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "slowtransfer.h"
#include "standinfixture.h"
#include "submission/sheetaccess.h"
#include "submission/sheetpicture.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

namespace {

QByteArray png(const QSize& size, QImage::Format format = QImage::Format_RGB32, const QColor& color = Qt::red) {
    QImage image(size, format);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QString dataAddress(const QByteArray& bytes, const char* type = "image/png") {
    return QStringLiteral("data:%1;base64,").arg(QLatin1String(type)) + QString::fromLatin1(bytes.toBase64());
}

// A small PNG followed by padding: a picture that decodes, with more bytes than a sheet picture.
QByteArray paddedPng() {
    static const QByteArray bytes = png(QSize(41, 31)) + QByteArray(int(SheetPicture::kMaxBytes), '\0');
    return bytes;
}

// A PNG of 5000 x 5000 black pixels: a few kilobytes that decode to 25 megapixels.
QByteArray pixelBomb() {
    static const QByteArray bytes = png(QSize(5000, 5000), QImage::Format_Grayscale8, Qt::black);
    return bytes;
}

// A string's characters written as decimal character references.
QString asReferences(const QString& text) {
    QString out;
    for (const QChar c : text)
        out += QStringLiteral("&#%1;").arg(c.unicode());
    return out;
}

}  // namespace

class TstSheetAccess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_sheet;  // the sheet folder, ending in "/"

    static bool put(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

    // "@" in a case stands for the sheet folder, "^" for the folder above it.
    QUrl expand(QString text) const {
        text.replace(QLatin1Char('@'), m_sheet);
        text.replace(QLatin1Char('^'), m_root.path() + QLatin1Char('/'));
        return QUrl(text);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_sheet = m_root.path() + QStringLiteral("/1700000000000/");
        QVERIFY(QDir().mkpath(m_sheet + "qrcode"));
        QVERIFY(QDir().mkpath(m_sheet + "marks"));
        QVERIFY(QDir().mkpath(m_root.path() + "/1700000000000-1"));
        QVERIFY(put(m_sheet + "P1.jpg"));
        QVERIFY(put(m_sheet + "新娘 01.jpg"));
        QVERIFY(put(m_sheet + "marks/A.jpg"));
        QVERIFY(put(m_sheet + "qrcode/1700000000000.jpg"));
        QVERIFY(put(m_root.path() + "/secret.txt"));
        QVERIFY(put(m_root.path() + "/1700000000000-1/P1.jpg"));
        // A link inside the folder to a file outside it, and a linked folder.
        QVERIFY(QFile::link(m_root.path() + "/secret.txt", m_sheet + "link.jpg"));
        QVERIFY(QFile::link(m_root.path() + "/1700000000000-1", m_sheet + "other"));
    }

    void mayLoad_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("sheet thumbnail") << "file://@P1.jpg" << true;
        QTest::newRow("percent-encoded Chinese name")
            << QUrl::fromLocalFile(m_sheet + "新娘 01.jpg").toString(QUrl::FullyEncoded) << true;
        QTest::newRow("barcode, doubled slash") << "file://@qrcode//1700000000000.jpg" << true;
        QTest::newRow("marked copy") << "file://@marks/A.jpg" << true;
        QTest::newRow("localhost host") << "file://localhost@P1.jpg" << true;
        QTest::newRow("missing file in the folder") << "file://@nothing.jpg" << false;
        QTest::newRow("the folder itself") << "file://@" << false;
        QTest::newRow("file outside") << "file://^secret.txt" << false;
        QTest::newRow("system file") << "file:///etc/passwd" << false;
        QTest::newRow("dot-dot out of the folder") << "file://@../secret.txt" << false;
        QTest::newRow("encoded dot-dot") << "file://@%2E%2E/secret.txt" << false;
        QTest::newRow("sibling folder with the same prefix") << "file://^1700000000000-1/P1.jpg" << false;
        QTest::newRow("link to a file outside") << "file://@link.jpg" << false;
        QTest::newRow("through a linked folder") << "file://@other/P1.jpg" << false;
        QTest::newRow("share host") << "file://server@P1.jpg" << false;
        QTest::newRow("qrc resource") << "qrc:/Image/logo.png" << false;
        QTest::newRow("qrc short") << "qrc:///" << false;
        QTest::newRow("ftp") << "ftp://example.com/a.jpg" << false;
        QTest::newRow("no scheme") << "P1.jpg" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("service picture http") << "http://studio.example.com/uploads/qr.png" << true;
        QTest::newRow("service picture https") << "https://studio.example.com/index.php?a=getbarcodegen" << true;
        QTest::newRow("data picture") << "data:image/png;base64,iVBORw0KGgo=" << true;
        QTest::newRow("about blank") << "about:blank" << true;
    }

    void mayLoad() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(SheetAccess::mayLoad(expand(url), m_sheet), allowed);
    }

    void noFolderNoLocalFile_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << QString();
        QTest::newRow("gone") << QStringLiteral("/nonexistent/1700000000000/");
    }

    void noFolderNoLocalFile() {
        QFETCH(QString, folder);
        QVERIFY(!SheetAccess::mayLoad(expand("file://@P1.jpg"), folder));
        QVERIFY(!SheetAccess::mayLoad(QUrl("file:///"), folder));
        QVERIFY(SheetAccess::mayLoad(QUrl("http://studio.example.com/a.png"), folder));
    }

    // Which data: addresses a page keeps: each one that holds a small picture stays as it
    // is, any other is emptied, wherever the markup hides it; the page's text stays.
    void capDataAddresses_data() {
        QTest::addColumn<QString>("html");  // %1: the address
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("kept");
        const QString small = dataAddress(png(QSize(40, 30)));
        const QString bomb = dataAddress(pixelBomb());
        const QString img = QStringLiteral("<p>x</p><img src=\"%1\"><p>y</p>");
        QTest::newRow("small picture") << img << small << true;
        QTest::newRow("small picture, percent-encoded")
            << img << QString("data:image/png," + QString::fromLatin1(png(QSize(8, 8)).toPercentEncoding())) << true;
        QTest::newRow("small picture, upper-case scheme") << img << QString(small).replace(0, 4, "DATA") << true;
        QTest::newRow("too many pixels") << img << bomb << false;
        QTest::newRow("too many bytes") << img << dataAddress(paddedPng()) << false;
        QTest::newRow("header beyond any camera")
            << img << dataAddress(fixtures::headerBomb(60000, 60000), "image/jpeg") << false;
        QTest::newRow("a page, not a picture")
            << "<iframe src=\"%1\"></iframe>" << dataAddress("<img src='" + bomb.toLatin1() + "'>", "text/html")
            << false;
        QTest::newRow("a vector picture") << img << dataAddress("<svg xmlns='http://www.w3.org/2000/svg'/>", "image/svg+xml")
                                          << false;
        QTest::newRow("single quotes") << "<img src='%1'>" << bomb << false;
        QTest::newRow("unquoted") << "<img src=%1>" << bomb << false;
        QTest::newRow("blank before, lines inside") << "<img src=\"  %1\">" << QString(bomb).insert(40, "\n ") << false;
        QTest::newRow("srcset") << "<img srcset=\"a.png 1x, %1 2x\">" << bomb << false;
        QTest::newRow("style attribute") << "<div style=\"background:url(%1)\"></div>" << bomb << false;
        QTest::newRow("style attribute, quoted by reference")
            << "<div style=\"background:url(&quot;%1&quot;)\"></div>" << bomb << false;
        QTest::newRow("style sheet") << "<style>td{background-image:url('%1')}</style><td>x</td>" << bomb << false;
        QTest::newRow("scheme as character references")
            << img << asReferences("data:") + bomb.mid(5) << false;
        QTest::newRow("scheme as hexadecimal references") << img << "&#x64;&#x61;ta&colon;" + bomb.mid(5) << false;
        QTest::newRow("scheme as CSS escapes") << "<div style=\"background:url(%1)\"></div>"
                                               << "\\64 \\61 ta:" + bomb.mid(5) << false;
        // Comments end where a browser ends them, however they are spelled.
        QTest::newRow("after an empty comment <!-->") << "<!--><img src=\"%1\"><!-- -->" << bomb << false;
        QTest::newRow("after an empty comment <!--->") << "<!---><img src=\"%1\"><!-- -->" << bomb << false;
        QTest::newRow("after a comment ended by --!>")
            << "<!-- x --!><img src=\"%1\"><!-- -->" << bomb << false;
        QTest::newRow("after a comment in a quoted value")
            << "<p title=\"<!--\"><img src=\"%1\"><p>-->" << bomb << false;
        QTest::newRow("progressive JPEG, scans repeated")
            << img << dataAddress(fixtures::progressiveJpeg(3000), "image/jpeg") << false;
        QTest::newRow("progressive JPEG")
            << img << dataAddress(fixtures::progressiveJpeg(0), "image/jpeg") << true;
        QTest::newRow("in the page's text") << "<p>metadata: %1</p>" << bomb << true;
        QTest::newRow("in a comment") << "<!-- %1 --><p>x</p>" << bomb << true;
        QTest::newRow("word ending in data") << "<img alt=\"metadata:%1\" src=\"a.png\">" << bomb.mid(5) << true;
    }

    void capDataAddresses() {
        QFETCH(QString, html);
        QFETCH(QString, address);
        QFETCH(bool, kept);
        const QString page = html.arg(address);
        const QString capped = SheetPicture::capDataAddresses(page);
        if (kept) {
            QCOMPARE(capped, page);
            return;
        }
        QCOMPARE(capped, html.arg(QStringLiteral("data:,")));
    }

    // A page's data: pictures taken out for the page's own loader: each one that stays has
    // a short address of the given scheme, the same for the same picture, with its payload
    // and the size its img element lays it out at; one that is no sheet picture is emptied.
    void capPageTakesPicturesOut() {
        const QByteArray small = png(QSize(40, 30));
        const QString page =
            QStringLiteral(
                "<img width=\"120\" src=\"%1\"><div style=\"background:url(%2)\"></div>"
                "<img height=\"50%\" src=\"%2\"><img width=\"9\" src=\"a.png\">"
                "<img src=\"a.png\"><img src=\"%3\">")
                .arg(dataAddress(small), dataAddress(png(QSize(8, 8))), dataAddress(pixelBomb()));
        const SheetPicture::CappedPage capped = SheetPicture::capPage(page, QStringLiteral("sheet-picture"));
        QCOMPARE(capped.pictures.size(), 2);
        const QString key = capped.pictures.key(small);
        QVERIFY(key.startsWith(QLatin1String("sheet-picture:///")));
        QCOMPARE(capped.html.count(key), 1);
        QCOMPARE(capped.html.count(capped.pictures.key(png(QSize(8, 8)))), 2);
        QVERIFY(!capped.html.contains(QLatin1String("base64")));
        QVERIFY(capped.html.endsWith(QLatin1String("<img src=\"data:,\">")));
        QCOMPARE(capped.boxes.value(QUrl(key)), QSize(120, 0));
        // A size in per cent is no size in pixels; a picture also shown at its own size keeps it.
        QCOMPARE(capped.boxes.size(), 1);
    }

    // What a sheet picture may be: a JPEG's scans are counted from its markers, and one
    // with more than a sheet's share of them is no sheet picture, however small.
    void jpegScans_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("scans");  // counted up to the limit and one more
        QTest::addColumn<bool>("picture");
        const QByteArray progressive = fixtures::progressiveJpeg(0);
        const int own = SheetPicture::jpegScanCount(progressive);
        QVERIFY(own > 1);
        QTest::newRow("baseline") << fixtures::jpegBytes(QSize(64, 48)) << 1 << true;
        QTest::newRow("progressive") << progressive << own << true;
        QTest::newRow("progressive, at the limit")
            << fixtures::progressiveJpeg(SheetPicture::kMaxScans - own) << SheetPicture::kMaxScans << true;
        QTest::newRow("progressive, one past the limit")
            << fixtures::progressiveJpeg(SheetPicture::kMaxScans - own + 1) << SheetPicture::kMaxScans + 1
            << false;
        QTest::newRow("last scan 3000 times")
            << fixtures::progressiveJpeg(3000) << SheetPicture::kMaxScans + 1 << false;
        QTest::newRow("no JPEG") << png(QSize(8, 8)) << 0 << true;
        QTest::newRow("cut after the start") << QByteArray("\xFF\xD8\xFF", 3) << 0 << false;
    }

    void jpegScans() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, scans);
        QFETCH(bool, picture);
        QVERIFY(bytes.size() < SheetPicture::kMaxBytes);
        QCOMPARE(SheetPicture::jpegScanCount(bytes), scans);
        QCOMPARE(SheetPicture::isSheetPicture(bytes), picture);
        QElapsedTimer timer;
        timer.start();
        const QImage shown = SheetPicture::decodeShown(bytes, QSize(), nullptr, QString());
        QCOMPARE(!shown.isNull(), picture);
        QVERIFY2(timer.elapsed() < 5000, "a refused picture is never decoded");
    }

    // A sheet picture is decoded at the size its page lays it out, never larger than it is
    // and never longer than a page without a size, keeping its shape.
    void decodedAtTheShownSize_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("shown");
        QTest::newRow("width given") << QSize(4000, 3000) << QSize(120, 0) << QSize(120, 90);
        QTest::newRow("height given") << QSize(3000, 4000) << QSize(0, 150) << QSize(112, 150);
        QTest::newRow("both given") << QSize(4000, 1000) << QSize(150, 150) << QSize(150, 37);
        QTest::newRow("no size, camera picture") << QSize(4096, 2731) << QSize() << QSize(640, 426);
        QTest::newRow("no size, tall picture") << QSize(1000, 3000) << QSize() << QSize(213, 640);
        QTest::newRow("no size, small picture") << QSize(88, 59) << QSize() << QSize(88, 59);
        QTest::newRow("box larger than the picture") << QSize(300, 200) << QSize(600, 0) << QSize(300, 200);
    }

    void decodedAtTheShownSize() {
        QFETCH(QSize, size);
        QFETCH(QSize, box);
        QFETCH(QSize, shown);
        const QByteArray jpeg = fixtures::jpegBytes(size);
        QCOMPARE(SheetPicture::decodeShown(jpeg, box, nullptr, QString()).size(), shown);
        QCOMPARE(SheetPicture::decodeShown(png(size), box, nullptr, QString()).size(), shown);
    }

    // One sheet's pictures share one budget: a picture that would pass it is refused, one
    // asked for again costs nothing more, and the budget is shared by the copies given to
    // the threads that decode.
    void sheetBudget() {
        const QByteArray picture = fixtures::jpegBytes(QSize(1000, 1000));
        SheetPicture::Budget budget(1000000, 1LL << 40, 1LL << 40);  // room for two shown pictures
        SheetPicture::Budget copy = budget;
        QVERIFY(!SheetPicture::decodeShown(picture, QSize(), &budget, "a").isNull());
        QVERIFY(!SheetPicture::decodeShown(picture, QSize(), &copy, "a").isNull());
        QVERIFY(!SheetPicture::decodeShown(picture, QSize(), &copy, "b").isNull());
        QVERIFY(SheetPicture::decodeShown(picture, QSize(), &budget, "c").isNull());
        QVERIFY(!SheetPicture::decodeShown(picture, QSize(100, 0), &budget, "d").isNull());
        SheetPicture::Budget decoding(1LL << 40, 1500000, 1LL << 40);  // the work of one decode
        QVERIFY(!SheetPicture::decodeShown(picture, QSize(10, 0), &decoding, "a").isNull());
        QVERIFY(SheetPicture::decodeShown(picture, QSize(10, 0), &decoding, "b").isNull());
        SheetPicture::Budget bytes(1LL << 40, 1LL << 40, picture.size() + 10);
        QVERIFY(!SheetPicture::decodeShown(picture, QSize(10, 0), &bytes, "a").isNull());
        QVERIFY(SheetPicture::decodeShown(picture, QSize(10, 0), &bytes, "b").isNull());
    }

    // What a printout reads: a data: address or a file of the sheet folder holding a small
    // picture; nothing else, and never by waiting on a FIFO or reading a huge file.
    void loadForPrint_data() {
        QTest::addColumn<QString>("file");  // in the sheet folder unless "^" (the folder above) starts it
        QTest::addColumn<QByteArray>("content");  // "fifo": a FIFO; "sparse": a 512 MB sparse file
        QTest::addColumn<QString>("address");     // "@": the file's address; else as given
        QTest::addColumn<QSize>("shown");         // invalid: a lost picture
        const QByteArray picture = png(QSize(37, 29));
        QTest::newRow("sheet picture") << "own.png" << picture << "@" << QSize(37, 29);
        QTest::newRow("sheet picture with a .jpg name") << "qrcode/1.jpg" << picture << "@" << QSize(37, 29);
        QTest::newRow("file outside") << "^victim.png" << picture << "@" << QSize();
        QTest::newRow("path up out of the folder") << "^victim.png" << picture << "up" << QSize();
        QTest::newRow("link to a file outside") << "link.png" << picture << "@" << QSize();
        QTest::newRow("FIFO in the folder") << "pipe.png" << QByteArray("fifo") << "@" << QSize();
        QTest::newRow("FIFO outside") << "^pipe.png" << QByteArray("fifo") << "@" << QSize();
        QTest::newRow("512 MB sparse file") << "sparse.png" << QByteArray("sparse") << "@" << QSize();
        QTest::newRow("too many pixels") << "bomb.png" << pixelBomb() << "@" << QSize();
        QTest::newRow("not a picture") << "page.html" << QByteArray("<p>text</p>") << "@" << QSize();
        QTest::newRow("data: picture") << "" << QByteArray() << dataAddress(picture) << QSize(37, 29);
        QTest::newRow("data: too many pixels") << "" << QByteArray() << dataAddress(pixelBomb()) << QSize();
        QTest::newRow("data: too many bytes") << "" << QByteArray() << dataAddress(paddedPng()) << QSize();
        QTest::newRow("qrc resource") << "" << QByteArray()
                                      << "qrc:/qt-project.org/styles/commonstyle/images/file-16.png" << QSize();
        QTest::newRow("relative name") << "" << QByteArray() << "own.png" << QSize();
    }

    void loadForPrint() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, address);
        QFETCH(QSize, shown);
        QTemporaryDir root;
        const QString sheet = root.path() + "/1700000000000/";
        QVERIFY(QDir().mkpath(sheet + "qrcode"));
        QVERIFY(fixtures::putFile(root.path() + "/victim.png", png(QSize(37, 29))));
        QVERIFY(QFile::link(root.path() + "/victim.png", sheet + "link.png"));
        const QString path = file.startsWith('^') ? root.path() + "/" + file.mid(1) : sheet + file;
        std::unique_ptr<FifoFeeder> fifo;
        if (content == "fifo") {
            fifo = std::make_unique<FifoFeeder>(path, png(QSize(37, 29)));
            QVERIFY(fifo->isMade());
        } else if (content == "sparse") {
            QFile sparse(path);
            QVERIFY(sparse.open(QIODevice::WriteOnly));
            QVERIFY(sparse.write(png(QSize(37, 29))) > 0);
            QVERIFY(sparse.resize(512 * 1024 * 1024));
        } else if (!file.isEmpty() && !QFileInfo(path).isSymLink()) {
            QVERIFY(fixtures::putFile(path, content));
        }
        QUrl url;
        if (address == "@")
            url = QUrl::fromLocalFile(path);
        else if (address == "up")
            url = QUrl::fromLocalFile(sheet + "qrcode/../../" + QFileInfo(path).fileName());
        else
            url = QUrl(address);
        QElapsedTimer clock;
        clock.start();
        const QImage picture = SheetPicture::loadForPrint(url, sheet);
        // Held, not merely slow on a busy machine: a FIFO or a huge file would take far longer.
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        if (shown.isValid())
            QCOMPARE(picture.size(), shown);
        else
            QVERIFY2(picture.isNull(), "a lost picture");
        if (fifo)
            QVERIFY(!fifo->wasOpened());
    }

    // Measuring a marked photo on the share never waits on a FIFO nor follows a link.
    void headerSizeOfUntrustedFiles() {
        QTemporaryDir root;
        QVERIFY(fixtures::writeJpeg(root.path() + "/a.jpg", QSize(320, 240)));
        QCOMPARE(SheetPicture::headerSize(root.path() + "/a.jpg"), QSize(320, 240));
        QVERIFY(QFile::link(root.path() + "/a.jpg", root.path() + "/link.jpg"));
        QVERIFY(!SheetPicture::headerSize(root.path() + "/link.jpg").isValid());
        QVERIFY(!SheetPicture::headerSize(root.path()).isValid());
        QVERIFY(!SheetPicture::headerSize(root.path() + "/missing.jpg").isValid());
        FifoFeeder fifo(root.path() + "/pipe.jpg", fixtures::jpegBytes(QSize(64, 48)));
        QVERIFY(fifo.isMade());
        QVERIFY(!SheetPicture::headerSize(root.path() + "/pipe.jpg").isValid());
        QVERIFY(!fifo.wasOpened());
    }

    void isPlainName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plain");
        QTest::newRow("photo") << "DSC_0012.jpg" << true;
        QTest::newRow("Chinese with blanks") << "新娘 外景.jpg" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("up and out") << "../../victim.png" << false;
        QTest::newRow("dot-dot alone") << ".." << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("subfolder") << "marks/a.jpg" << false;
        QTest::newRow("Windows path") << "..\\..\\a.jpg" << false;
    }

    void isPlainName() {
        QFETCH(QString, name);
        QFETCH(bool, plain);
        QCOMPARE(SheetPicture::isPlainName(name), plain);
    }

    // The photos with a sheet picture: the finished album, then the photos products use
    // that are not in it, taken from the rejected album, each once.
    void sheetPhotos_data() {
        QTest::addColumn<QStringList>("finished");
        QTest::addColumn<QStringList>("submitted");  // photos of a submitted product; "child:" a sub-product's
        QTest::addColumn<QStringList>("listed");     // photos of a product of the order's list
        QTest::addColumn<QStringList>("expected");   // name/album
        QTest::newRow("all finished") << QStringList{"A.jpg", "B.jpg"} << QStringList{"A.jpg"} << QStringList{"B.jpg"}
                                      << QStringList{"A.jpg/1", "B.jpg/1"};
        QTest::newRow("kept in the rejected album")
            << QStringList{"A.jpg"} << QStringList{"A.jpg", "DSC_0012.JPG"} << QStringList{}
            << QStringList{"A.jpg/1", "DSC_0012.jpg/2"};
        QTest::newRow("sub-product and the order's list, once each")
            << QStringList{} << QStringList{"child:R1.jpg", "R2.jpg"} << QStringList{"R1.jpg", "R3.jpg"}
            << QStringList{"R2.jpg/2", "R1.jpg/2", "R3.jpg/2"};
        QTest::newRow("a path is no photo") << QStringList{} << QStringList{"sub/R1.jpg", "..\\x.jpg"}
                                            << QStringList{} << QStringList{"R1.jpg/2"};
    }

    void sheetPhotos() {
        QFETCH(QStringList, finished);
        QFETCH(QStringList, submitted);
        QFETCH(QStringList, listed);
        QFETCH(QStringList, expected);
        QList<Image> album;
        for (const QString& name : finished) {
            Image photo;
            photo.setType(SELE);
            photo.setName(name);
            album << photo;
        }
        Product submittedProduct, child, listedProduct;
        for (const QString& name : submitted) {
            if (name.startsWith("child:"))
                child.picpath << name.mid(6);
            else
                submittedProduct.picpath << name;
        }
        submittedProduct.children << child;
        listedProduct.picpath = listed;
        QStringList got;
        for (const Image& photo : SheetPicture::sheetPhotos(album, {submittedProduct}, {listedProduct}))
            got << photo.getName() + "/" + QString::number(photo.getType());
        QCOMPARE(got, expected);
    }

    // The page's downloads from the service end as every request to it does: a picture
    // trickled below the rule's rate once a whole window has passed, one that never comes
    // by the transfer timeout, long before the rule's window; one paced at a steady rate
    // above the rule arrives whole, though it takes several windows.
    void serviceDownloadsEndWhenStopped_data() {
        QTest::addColumn<QString>("sent");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("error");
        QTest::newRow("trickled") << "trickled" << 1000 << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("never answered") << "silent" << 0 << int(QNetworkReply::OperationCanceledError);
        QTest::newRow("paced") << "paced" << 1000 << int(QNetworkReply::NoError);
    }

    void serviceDownloadsEndWhenStopped() {
        QFETCH(QString, sent);
        QFETCH(int, window);
        QFETCH(int, error);
        StandInFixture standIn;
        QVERIFY(standIn.isRunning());
        // A picture of 300 KB: trickled, a byte every 20 ms; paced, over three seconds.
        const QByteArray picture = png(QSize(41, 31)) + QByteArray(300000, '\0');
        standin::Reply reply = standin::Reply::picture(picture);
        if (sent == "trickled")
            reply.trickled(20);
        else if (sent == "paced")
            reply.paced(100000);
        else
            reply = standin::Reply::silent();
        standIn->scriptPath("/pic/sheet.png", reply);
        const int transferTimeout = 1500;
        SlowTransfer::setWindow(window);
        Net::setTransferTimeout(transferTimeout);
        const auto restore = qScopeGuard([]() {
            SlowTransfer::setWindow(0);
            Net::setTransferTimeout(0);
        });

        SheetNetworkAccess access;
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* got = access.get(QNetworkRequest(QUrl(standIn.baseUrl() + "/pic/sheet.png")));
        QSignalSpy finished(got, &QNetworkReply::finished);
        QVERIFY(got->isFinished() || finished.wait(kHangLimitMs));
        const qint64 took = clock.elapsed();
        QCOMPARE(int(got->error()), error);
        if (sent == "paced") {
            QVERIFY2(took > 2 * window, qPrintable(QString::number(took)));
            QCOMPARE(QImage::fromData(got->readAll()).size(), QSize(41, 31));
        } else {
            // Qt's timers may fire a twentieth early.
            const int limit = window ? window : transferTimeout;
            // Before the rule's real window would have ended it.
            QVERIFY2(took >= limit * 9 / 10 && took < 30000, qPrintable(QString::number(took)));
        }
        QCOMPARE(standIn->requestsTo("/pic/sheet.png").size(), 1);
        // The manager takes the ended reply along, as a sheet window that closes.
    }

    // A load of another method than GET goes to the service with the page's body, which
    // the load keeps a copy of (the page's own goes with the reply handed to the page),
    // and its answer comes back as it came.
    void serviceLoadOfAnyMethod() {
        StandInFixture standIn;
        QVERIFY(standIn.isRunning());
        standIn->scriptPath("/pic/form", standin::Reply::text("answered"));
        const QByteArray sent = "note=%E5%A5%BD&n=1";
        auto access = std::make_unique<SheetNetworkAccess>();
        QNetworkRequest request(QUrl(standIn.baseUrl() + "/pic/form"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        QPointer<QNetworkReply> got;
        {
            QBuffer page;
            page.setData(sent);
            page.open(QIODevice::ReadOnly);
            got = access->post(request, &page);
        }
        QSignalSpy finished(got.data(), &QNetworkReply::finished);
        QVERIFY(got->isFinished() || finished.wait(kHangLimitMs));
        QCOMPARE(got->error(), QNetworkReply::NoError);
        QCOMPARE(got->operation(), QNetworkAccessManager::PostOperation);
        QCOMPARE(got->readAll(), QByteArray("answered"));
        const QList<standin::Request> requests = standIn->requestsTo("/pic/form");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QString("POST"));
        QCOMPARE(requests.first().body, sent);
    }

    // A sheet window that closes while the page's pictures still come takes their
    // downloads along, and they end.
    void managerGoesWithDownloadsUnderWay() {
        StandInFixture standIn;
        QVERIFY(standIn.isRunning());
        const QByteArray picture = png(QSize(41, 31)) + QByteArray(300000, '\0');
        for (int i = 0; i < 3; ++i)
            standIn->scriptPath("/pic/sheet.png", standin::Reply::picture(picture).paced(50000));
        auto access = std::make_unique<SheetNetworkAccess>();
        QList<QPointer<QNetworkReply>> replies;
        for (int i = 0; i < 3; ++i)
            replies << access->get(QNetworkRequest(QUrl(standIn.baseUrl() + "/pic/sheet.png")));
        QTRY_COMPARE_WITH_TIMEOUT(standIn->requestsTo("/pic/sheet.png").size(), 3, kHangLimitMs);
        QVERIFY(!replies.first()->isFinished());
        access.reset();
        for (const QPointer<QNetworkReply>& reply : replies)
            QVERIFY(reply.isNull());
        // Nothing of them is left for the event loop to deliver.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

QTEST_GUILESS_MAIN(TstSheetAccess)
#include "tst_sheetaccess.moc"
