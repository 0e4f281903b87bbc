// The image helpers: thumbnail files and their sizes, EXIF orientation and turns, and
// the overlays of icons and sheet pictures, checked on pixels.
#include "fileoperation.h"
#include "fixtures.h"
#include "image.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "phototurn.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>
#include <vector>

namespace {

void put16le(QByteArray& out, quint16 v) {
    out += char(v & 0xff);
    out += char(v >> 8);
}
void put32le(QByteArray& out, quint32 v) {
    put16le(out, quint16(v & 0xffff));
    put16le(out, quint16(v >> 16));
}

// A JPEG whose EXIF IFD0 holds no orientation, while the bytes of an orientation entry
// with value 6 (tag 0x0112 in little-endian order) stand further on in the EXIF block,
// at an even offset of the file: data outside IFD0 that merely looks like the tag.
QByteArray decoyJpeg() {
    const QByteArray jpeg = fixtures::jpegBytes(QSize(64, 48));
    QByteArray tiff("II");
    put16le(tiff, 42);
    put32le(tiff, 8);
    put16le(tiff, 1);       // IFD0: one entry, the resolution unit
    put16le(tiff, 0x0128);  // ResolutionUnit
    put16le(tiff, 3);       // SHORT
    put32le(tiff, 1);
    put16le(tiff, 2);
    put16le(tiff, 0);
    put32le(tiff, 0);  // no next IFD
    // Maker data after the IFD; the segment header before the TIFF block is 2 + 2 + 2 + 6
    // bytes, so pad to put the fake entry at an even file offset.
    QByteArray maker("maker note ");
    if ((2 + 4 + 6 + tiff.size() + maker.size()) % 2)
        maker += ' ';
    tiff += maker;
    put16le(tiff, 0x0112);
    put16le(tiff, 3);
    put32le(tiff, 1);
    put16le(tiff, 6);
    put16le(tiff, 0);

    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment;
    segment += char(0xFF);
    segment += char(0xE1);
    segment += char((app1.size() + 2) >> 8);
    segment += char((app1.size() + 2) & 0xff);
    return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

// What a scan of the first 1998 bytes for the tag's byte pair would answer.
int pairScanOrientation(const QByteArray& bytes) {
    for (int i = 0; i + 1 < qMin(bytes.size(), 1998); i += 2) {
        const uchar a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
        if (a == 0x12 && b == 0x01 && i + 8 < bytes.size())
            return uchar(bytes[i + 8]);
        if (a == 0x01 && b == 0x12 && i + 9 < bytes.size())
            return uchar(bytes[i + 9]);
    }
    return 1;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool isRed(QRgb c) {
    return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

bool near(QRgb c, const QColor& want, int tolerance) {
    return qAbs(qRed(c) - want.red()) <= tolerance && qAbs(qGreen(c) - want.green()) <= tolerance &&
           qAbs(qBlue(c) - want.blue()) <= tolerance;
}

QImage solid(const QSize& size, const QColor& color) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    return img;
}

const QColor frameColor(32, 45, 98);

// How a picture lies: upright or on its side, and the corner its red marker is in (0 top
// left, 1 top right, 2 bottom right, 3 bottom left). Each quarter turn moves the marker one
// corner on, so two pictures lie alike only when both agree.
QString lie(const QImage& picture) {
    if (picture.isNull())
        return QStringLiteral("<none>");
    const QRect red = fixtures::redArea(picture);
    if (red.isEmpty())
        return QStringLiteral("<no marker>");
    const bool right = red.center().x() > picture.width() / 2;
    const bool bottom = red.center().y() > picture.height() / 2;
    const int corner = bottom ? (right ? 2 : 3) : (right ? 1 : 0);
    return QStringLiteral("%1 corner %2")
        .arg(picture.width() >= picture.height() ? QStringLiteral("wide") : QStringLiteral("tall"))
        .arg(corner);
}

// Each of the photo's three copies lying as the photo itself now does; empty when they all
// do, else what differs.
QString copiesAgainstPhoto(const Image& image) {
    const QString want = lie(QImage(image.filePath()));
    QStringList wrong;
    for (const QString& copy : {image.thumb2250Path(), image.thumbPath(), image.thumb100Path()}) {
        const QString got = lie(QImage(copy));
        if (got != want)
            wrong << QFileInfo(QFileInfo(copy).path()).fileName() + QStringLiteral(": ") + got;
    }
    return wrong.isEmpty() ? QString() : QStringLiteral("photo %1, copies %2").arg(want, wrong.join(", "));
}

// Spins on the calling thread for about the given time: the offset at which a job starts.
void spinFor(qint64 nanoseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.nsecsElapsed() < nanoseconds) {
    }
}

// Threads kept busy for as long as the object lives, as other programs keep a studio's
// machine busy.
class BusyLoops {
public:
    explicit BusyLoops(int count) {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back(QThread::create([this]() {
                volatile quint64 n = 0;
                while (!m_stop.load())
                    n = n + 1;
            }));
            m_threads.back()->start();
        }
    }
    ~BusyLoops() {
        m_stop = true;
        for (auto& thread : m_threads)
            thread->wait();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::unique_ptr<QThread>> m_threads;
};

}  // namespace

class TestImageOperation : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_base;
    int m_orderNo = 0;

    // A fresh order folder for each test function that writes files.
    void newOrder() {
        m_base = fixtures::nextOrder(m_dir.path(), m_orderNo);
        QVERIFY(!m_base.isEmpty());
    }

    static Image photo(const QString& name, int album = All) {
        Image image;
        image.setName(name);
        image.setType(album);
        return image;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // ---- turning an original ----

    // Which originals are turned and which refused, and what happens to the files.
    void turnPhoto_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("turned");
        QTest::addColumn<QString>("reason");
        QTest::newRow("whole") << "whole" << true << "";
        QTest::newRow("with colour profile") << "icc" << true << "";
        QTest::newRow("cut off") << "cut" << false << "不完整或已损坏";
        QTest::newRow("damaged inside") << "damaged" << false << "不完整或已损坏";
        QTest::newRow("link inside the order") << "link inside" << false << "是一个链接";
        QTest::newRow("link outside the order") << "link outside" << false << "是一个链接";
        QTest::newRow("folder linked from outside") << "folder outside" << false << "不在订单文件夹中";
        QTest::newRow("header claims 20000 x 20000") << "bomb" << false << "尺寸过大";
    }
    void turnPhoto() {
        QFETCH(QString, kind);
        QFETCH(bool, turned);
        QFETCH(QString, reason);
        newOrder();
        QVERIFY(OrderPaths::setOrderBase(m_base));
        const QString outside = m_dir.path() + QStringLiteral("/outside%1/").arg(m_orderNo);
        QVERIFY(QDir().mkpath(outside));
        const QString path = OrderPaths::fineDir() + "IMG_1.jpg";
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(QColor(200, 60, 40));
        if (kind == "icc")
            picture.setColorSpace(QColorSpace::AdobeRgb);
        QByteArray jpeg;
        {
            QBuffer buffer(&jpeg);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(picture.save(&buffer, "jpg", 90));
        }
        QString file = path;  // the file whose bytes must stay or change
        if (kind == "cut") {
            jpeg.chop(jpeg.size() / 3);
        } else if (kind == "damaged") {
            // Scan data replaced by a marker the decoder does not expect.
            const int scan = jpeg.indexOf(QByteArray("\xff\xda", 2));
            QVERIFY(scan > 0);
            for (int i = scan + 20; i < scan + 40; ++i)
                jpeg[i] = char(0xff);
        } else if (kind == "bomb") {
            jpeg = fixtures::headerBomb(20000, 20000);
        }
        if (kind == "link inside") {
            file = OrderPaths::fineDir() + "real.jpg";
            QVERIFY(writeFile(file, jpeg));
            QVERIFY(QFile::link(file, path));
        } else if (kind == "link outside") {
            file = outside + "IMG_1.jpg";
            QVERIFY(writeFile(file, jpeg));
            QVERIFY(QFile::link(file, path));
        } else if (kind == "folder outside") {
            // The album folder itself is a link to a folder outside the order.
            QVERIFY(QDir(OrderPaths::fineDir()).removeRecursively());
            QVERIFY(QFile::link(outside, OrderPaths::fineDir().chopped(1)));
            file = outside + "IMG_1.jpg";
            QVERIFY(writeFile(file, jpeg));
        } else {
            QVERIFY(writeFile(path, jpeg));
        }
        const Image image = photo(QStringLiteral("IMG_1.jpg"), SELE);
        QVERIFY(ImageOperation::saveImage(QImage(20, 15, QImage::Format_RGB32), image.thumb2250Path()));

        const QString error = ImageOperation::turnPhoto(
            PhotoFiles(image), [](const QImage& p) { return p.transformed(QTransform().rotate(90)); }, true);
        if (!turned) {
            QVERIFY2(error.contains("IMG_1.jpg") && error.contains(reason), qPrintable(error));
            QCOMPARE(readBytes(file), jpeg);
            QCOMPARE(QImageReader(image.thumb2250Path()).size(), QSize(20, 15));
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QImage result(path);
        QCOMPARE(result.size(), QSize(48, 64));
        QCOMPARE(QImageReader(image.thumb2250Path()).size(), QSize(15, 20));
        if (kind == "icc")
            QCOMPARE(result.colorSpace(), QColorSpace(QColorSpace::AdobeRgb));
    }

    // ---- copies follow the photo's latest version ----

    // A writer of copies reads the photo, and a turn is saved before its copies go in: at
    // the moment they are made (the photo changed before they are written), and right after
    // the photo was found unchanged (it changes while they are written). The reload's job
    // writes all three, an icon job the missing ones, a sheet job the 1000-pixel one; in
    // every case the copies left lie as the turned photo does.
    void copiesOfAnOlderVersionNeverStay_data() {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("step");
        const QList<QPair<const char*, int>> steps{{"changed before", ImageOperation::CopiesMade},
                                                   {"changed while written", ImageOperation::CopiesChecked}};
        for (const char* writer : {"reload", "icon", "sheet"}) {
            for (const auto& step : steps)
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(writer, step.first)))
                    << QString(writer) << step.second;
        }
    }
    void copiesOfAnOlderVersionNeverStay() {
        QFETCH(QString, writer);
        QFETCH(int, step);
        newOrder();
        const Image image = photo(QStringLiteral("IMG_3.jpg"), SELE);
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(640, 480)));
        QVERIFY(!ImageOperation::makeThumbnails(image, 100).isNull());
        QVERIFY2(copiesAgainstPhoto(image).isEmpty(), qPrintable(copiesAgainstPhoto(image)));
        if (writer == "icon")
            QVERIFY(QFile::remove(image.thumb100Path()) && QFile::remove(image.thumbPath()));
        if (writer == "sheet")
            QVERIFY(QFile::remove(image.thumbPath()));

        const PhotoFiles files(image);
        QString turnError = QStringLiteral("<not turned>");
        bool turning = false;
        ImageOperation::setCopyStepHook([&](ImageOperation::CopyStep at, const QString& name) {
            if (at != step || name != files.name || turning || turnError != "<not turned>")
                return;
            turning = true;
            const PhotoTurn::Saved saved = PhotoTurn::save(files, 90);
            turnError = saved.written ? QString() : saved.error + QStringLiteral("<not written>");
            turning = false;
        });
        if (writer == "reload")
            ImageOperation::makeThumbnailsImage(files, 100);
        else if (writer == "icon")
            ImageOperation::getThumbImage(files, 100);
        else
            ImageOperation::getWebViewThumbImage(files, 88);
        ImageOperation::setCopyStepHook(nullptr);

        QCOMPARE(turnError, QString());
        QCOMPARE(lie(QImage(image.filePath())), QStringLiteral("tall corner 1"));
        QVERIFY2(copiesAgainstPhoto(image).isEmpty(), qPrintable(copiesAgainstPhoto(image)));
    }

    // A reload's icon job and a saved turn of one photo, started at random offsets from each
    // other beside busy loops, round after round: whatever the interleaving, every copy
    // ends lying as the photo does.
    void reloadAndTurnAtRandomOffsets() {
        newOrder();
        const Image image = photo(QStringLiteral("DSC_9.jpg"), SELE);
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(800, 600)));
        QVERIFY(!ImageOperation::makeThumbnails(image, 100).isNull());
        const PhotoFiles files(image);
        const quint32 seed = QRandomGenerator::global()->generate();
        QRandomGenerator random(seed);
        const BusyLoops busy(2);

        // The offsets spread over the time a turn takes here and now.
        QElapsedTimer timer;
        timer.start();
        QVERIFY(PhotoTurn::save(files, 90).written);
        QVERIFY(!ImageOperation::makeThumbnailsImage(files, 100).isNull());
        const qint64 span = qMax<qint64>(timer.nsecsElapsed(), 1000000);

        constexpr int rounds = 120;
        for (int round = 0; round < rounds; ++round) {
            const qint64 turnOffset = qint64(random.bounded(double(span)));
            const qint64 reloadOffset = qint64(random.bounded(double(span)));
            std::atomic<int> ready{0};
            PhotoTurn::Saved saved;
            std::unique_ptr<QThread> turn(QThread::create([&]() {
                ++ready;
                while (ready.load() < 2) {
                }
                spinFor(turnOffset);
                saved = PhotoTurn::save(files, 90);
            }));
            std::unique_ptr<QThread> reload(QThread::create([&]() {
                ++ready;
                while (ready.load() < 2) {
                }
                spinFor(reloadOffset);
                ImageOperation::makeThumbnailsImage(files, 100);
            }));
            turn->start();
            reload->start();
            QVERIFY(turn->wait());
            QVERIFY(reload->wait());
            QVERIFY2(saved.written, qPrintable(saved.error));
            const QString wrong = copiesAgainstPhoto(image);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("round %1 (seed %2, turn at %3 us, reload at %4 us): %5")
                                    .arg(round)
                                    .arg(seed)
                                    .arg(turnOffset / 1000)
                                    .arg(reloadOffset / 1000)
                                    .arg(wrong)));
        }
    }

    // ---- thumbnail files ----

    void thumbnailSizeChain_data() {
        QTest::addColumn<QSize>("photoSize");
        QTest::addColumn<QSize>("large");
        QTest::addColumn<QSize>("medium");
        QTest::addColumn<QSize>("small");
        QTest::newRow("500x400 enlarged")
            << QSize(500, 400) << QSize(2250, 1800) << QSize(1000, 800) << QSize(200, 160);
        QTest::newRow("800x600 cut to integers")
            << QSize(800, 600) << QSize(2250, 1687) << QSize(1000, 749) << QSize(200, 149);
        QTest::newRow("4500x3000 reduced-scale decode")
            << QSize(4500, 3000) << QSize(2250, 1500) << QSize(1000, 666) << QSize(200, 133);
        QTest::newRow("portrait 3000x4500")
            << QSize(3000, 4500) << QSize(1500, 2250) << QSize(666, 1000) << QSize(133, 200);
    }
    void thumbnailSizeChain() {
        QFETCH(QSize, photoSize);
        QFETCH(QSize, large);
        QFETCH(QSize, medium);
        QFETCH(QSize, small);
        newOrder();
        const Image image = photo(QStringLiteral("p.jpg"));
        QVERIFY(fixtures::writeJpeg(image.filePath(), photoSize));

        const QPixmap icon = ImageOperation::makeThumbnails(image, 100);
        QCOMPARE(icon.size(), QSize(100, 100));

        const QList<QPair<QString, QSize>> copies{
            {image.thumb2250Path(), large}, {image.thumbPath(), medium}, {image.thumb100Path(), small}};
        for (const auto& copy : copies) {
            QImageReader reader(copy.first);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            QCOMPARE(reader.size(), copy.second);
            // Not turned or mirrored: the photo's red corner stays at the top left.
            const QImage img = reader.read();
            QVERIFY(isRed(img.pixel(2, 2)));
            QVERIFY(!isRed(img.pixel(img.width() - 3, img.height() - 3)));
        }
    }

    void thumbnailsOfAPhotoSpelledWithUpperCaseSuffix() {
        newOrder();
        QVERIFY(
            fixtures::writeJpeg(OrderPaths::originalDir() + QStringLiteral("IMG_7.JPG"), QSize(400, 300)));
        const Image image = photo(QStringLiteral("IMG_7.jpg"));
        QVERIFY(!ImageOperation::getThumb(image, 100).isNull());
        // Thumbnails are keyed by the name with a lower-case suffix.
        QCOMPARE(QImageReader(image.thumb100Path()).size(), QSize(200, 149));
        QVERIFY(QFileInfo::exists(image.thumbPath()));
        QVERIFY(QFileInfo::exists(image.thumb2250Path()));
    }

    void missingPhotoWritesNothing() {
        newOrder();
        const Image image = photo(QStringLiteral("gone.jpg"));
        QVERIFY(ImageOperation::makeThumbnails(image, 100).isNull());
        QVERIFY(!QFileInfo::exists(image.thumb2250Path()));
        QVERIFY(!QFileInfo::exists(image.thumbPath()));
        QVERIFY(!QFileInfo::exists(image.thumb100Path()));
    }

    void getThumbReadsTheSmallCopy() {
        newOrder();
        // No photo file at all: the icon comes from the existing 200-pixel copy.
        const Image image = photo(QStringLiteral("s.jpg"), SELE);
        QVERIFY(solid(QSize(200, 150), Qt::green).save(image.thumb100Path(), "JPEG", 100));
        const QImage icon = ImageOperation::getThumb(image, 100).toImage();
        QCOMPARE(icon.size(), QSize(100, 100));
        QVERIFY(near(icon.pixel(50, 50), Qt::green, 30));
        QVERIFY(!QFileInfo::exists(image.thumbPath()));
        QVERIFY(!QFileInfo::exists(image.thumb2250Path()));
    }

    void getThumbMakesOnlyTheMissingCopies() {
        newOrder();
        const Image image = photo(QStringLiteral("m.jpg"));
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(800, 600)));
        QVERIFY(solid(QSize(30, 20), Qt::blue).save(image.thumb2250Path(), "JPEG", 100));
        const QByteArray kept = [&] {
            QFile f(image.thumb2250Path());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();

        QVERIFY(!ImageOperation::getThumb(image, 100).isNull());
        QFile f(image.thumb2250Path());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), kept);
        // The 1000-pixel copy is made from the photo, the small one from that copy.
        QCOMPARE(QImageReader(image.thumbPath()).size(), QSize(1000, 750));
        QCOMPARE(QImageReader(image.thumb100Path()).size(), QSize(200, 150));
        QVERIFY(isRed(QImage(image.thumb100Path()).pixel(2, 2)));
    }

    void webViewThumbHasNoBadge() {
        newOrder();
        Image image = photo(QStringLiteral("w.jpg"), SELE);
        image.setUses(QStringLiteral("用1用2"));
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(1600, 1200)));
        QCOMPARE(ImageOperation::getWebViewThumb(image, 88).size(), QSize(88, 88));
        QCOMPARE(QImageReader(image.thumbPath()).size(), QSize(1000, 750));
        // Now from the 1000-pixel copy just made.
        const QImage sheet =
            ImageOperation::getWebViewThumb(image, 88).toImage().convertToFormat(QImage::Format_RGB32);
        const QImage copy(image.thumbPath());
        const auto overlay = [&](int uses) {
            return ImageOperation::drawOverlay(copy, image.getRect(), 88, false, uses)
                .convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(sheet, overlay(0));
        QVERIFY(sheet != overlay(2));
    }

    void saveImageReplacesWhole() {
        newOrder();
        const QString path = m_base + QStringLiteral("x.jpg");
        QVERIFY(ImageOperation::saveImage(solid(QSize(40, 30), Qt::red), path));
        QVERIFY(ImageOperation::saveImage(solid(QSize(20, 10), Qt::blue), path));
        QCOMPARE(QImageReader(path).size(), QSize(20, 10));
        QCOMPARE(QDir(m_base).entryList(QStringList{QStringLiteral("x.jpg*")}, QDir::Files).size(), 1);
        // A folder standing where the file must go: nothing is written, failure is told.
        const QString blocked = m_base + QStringLiteral("blocked.jpg");
        QVERIFY(QDir().mkpath(blocked));
        QVERIFY(!ImageOperation::saveImage(solid(QSize(20, 10), Qt::blue), blocked));
        QVERIFY(QFileInfo(blocked).isDir());
        QVERIFY(!ImageOperation::saveImage(QImage(), m_base + QStringLiteral("null.jpg")));
        QVERIFY(!QFileInfo::exists(m_base + QStringLiteral("null.jpg")));
    }

    // A batch keeps the folders it opened; a copy folder removed meanwhile (the copies
    // reloaded) is opened again, so the copy lands in the folder now there, and a link put in
    // its place is refused as any link is.
    void batchFollowsACopyFolderMadeAgain_data() {
        QTest::addColumn<bool>("link");
        QTest::newRow("folder made again") << false;
        QTest::newRow("link in its place") << true;
    }
    void batchFollowsACopyFolderMadeAgain() {
        QFETCH(bool, link);
        newOrder();
        const QString copies = OrderPaths::thumbDir();
        const ShareBatch batch(m_base);
        QVERIFY(ImageOperation::saveImageInside(batch, solid(QSize(40, 30), Qt::red),
                                                copies + QStringLiteral("a.jpg")));
        QVERIFY(QDir(copies).removeRecursively());
        const QString elsewhere = m_dir.path() + QStringLiteral("/elsewhere%1/").arg(m_orderNo);
        QVERIFY(QDir().mkpath(elsewhere));
        if (link)
            QVERIFY(QFile::link(elsewhere, copies.chopped(1)));
        else
            QVERIFY(QDir().mkpath(copies));
        QCOMPARE(ImageOperation::saveImageInside(batch, solid(QSize(40, 30), Qt::blue),
                                                 copies + QStringLiteral("b.jpg")),
                 !link);
        QCOMPARE(QFileInfo(copies + QStringLiteral("b.jpg")).isFile(), !link);
        QVERIFY(QDir(elsewhere).isEmpty());
        // The batch reads through the folder it holds now, as a new one would.
        const QImage read = ImageOperation::loadImageInside(batch, copies + QStringLiteral("b.jpg"));
        QCOMPARE(read.isNull(), link);
    }

    // ---- orientation ----

    void getDirection_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("orientation");
        const QSize size(64, 48);
        for (int o : {6, 3, 8}) {
            QTest::addRow("%d little-endian", o) << fixtures::jpegBytes(size, o, false) << o;
            QTest::addRow("%d big-endian", o) << fixtures::jpegBytes(size, o, true) << o;
        }
        QTest::newRow("mirrored 2 reported as is") << fixtures::jpegBytes(size, 2, true) << 2;
        QTest::newRow("no EXIF") << fixtures::jpegBytes(size) << 1;
        QTest::newRow("decoy outside IFD0") << decoyJpeg() << 1;
        QTest::newRow("not a picture") << QByteArray("just some text, 0x12 0x01 nothing") << 1;
    }
    void getDirection() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, orientation);
        newOrder();
        const QString path = m_base + QStringLiteral("o.jpg");
        QVERIFY(writeFile(path, bytes));
        QCOMPARE(ImageOperation::getDirection(path), orientation);
        if (QByteArray(QTest::currentDataTag()).startsWith("decoy"))
            QCOMPARE(pairScanOrientation(bytes), 6);  // the decoy does fool a byte scan
    }

    void getDirectionOfMissingFile() {
        QCOMPARE(ImageOperation::getDirection(m_dir.path() + QStringLiteral("/nothing.jpg")), 1);
    }

    void rotateImage_data() {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("redCorner");  // 0 or 1 per axis: left/top or right/bottom
        QTest::newRow("1 unchanged") << 1 << QSize(64, 48) << QPoint(0, 0);
        QTest::newRow("6 clockwise") << 6 << QSize(48, 64) << QPoint(1, 0);
        QTest::newRow("3 half turn") << 3 << QSize(64, 48) << QPoint(1, 1);
        QTest::newRow("8 counter-clockwise") << 8 << QSize(48, 64) << QPoint(0, 1);
        QTest::newRow("2 unchanged") << 2 << QSize(64, 48) << QPoint(0, 0);
    }
    void rotateImage() {
        QFETCH(int, orientation);
        QFETCH(QSize, size);
        QFETCH(QPoint, redCorner);
        QImage source;
        QVERIFY(source.loadFromData(fixtures::jpegBytes(QSize(64, 48))));
        const QImage turned = ImageOperation::rotateImage(source, orientation);
        QCOMPARE(turned.size(), size);
        const int x = redCorner.x() ? turned.width() - 3 : 2;
        const int y = redCorner.y() ? turned.height() - 3 : 2;
        QVERIFY(isRed(turned.pixel(x, y)));
        QVERIFY(!isRed(turned.pixel(turned.width() - 1 - x, turned.height() - 1 - y)));
    }

    // ---- overlays ----

    void padToSquare_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("photo");
        QTest::newRow("200x150") << QSize(200, 150) << QRect(1, 26, 198, 148);
        QTest::newRow("150x200") << QSize(150, 200) << QRect(26, 1, 148, 198);
        QTest::newRow("square") << QSize(100, 100) << QRect(1, 1, 98, 98);
    }
    void padToSquare() {
        QFETCH(QSize, size);
        QFETCH(QRect, photo);
        const QImage square = ImageOperation::padToSquare(solid(size, Qt::green));
        const int side = qMax(size.width(), size.height());
        QCOMPARE(square.size(), QSize(side, side));
        // The photo's corners, and the pixels just beside it.
        for (const QPoint& p : {photo.topLeft(), photo.topRight(), photo.bottomLeft(), photo.bottomRight()})
            QVERIFY2(near(square.pixel(p), Qt::green, 8),
                     qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        if (photo.top() > 2) {
            QCOMPARE(square.pixel(side / 2, photo.top() - 1), qRgb(255, 255, 255));
            QCOMPARE(square.pixel(side / 2, photo.bottom() + 1), qRgb(255, 255, 255));
        }
        if (photo.left() > 2) {
            QCOMPARE(square.pixel(photo.left() - 1, side / 2), qRgb(255, 255, 255));
            QCOMPARE(square.pixel(photo.right() + 1, side / 2), qRgb(255, 255, 255));
        }
        // A black border two pixels wide around the square, under the photo where they meet.
        for (int i = 0; i < side; ++i) {
            for (const QPoint& p :
                 {QPoint(i, 0), QPoint(i, 1), QPoint(0, i), QPoint(1, i), QPoint(i, side - 1),
                  QPoint(i, side - 2), QPoint(side - 1, i), QPoint(side - 2, i)}) {
                if (!photo.contains(p))
                    QCOMPARE(square.pixel(p), qRgb(0, 0, 0));
            }
        }
        QVERIFY(ImageOperation::padToSquare(QImage()).isNull());
    }

    void drawUseBadge_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("width");
        QTest::newRow("0 draws nothing") << 0 << 0;
        QTest::newRow("1") << 1 << 7;
        QTest::newRow("10") << 10 << 7;
        QTest::newRow("11") << 11 << 12;
        QTest::newRow("100") << 100 << 12;
        QTest::newRow("101") << 101 << 20;
    }
    void drawUseBadge() {
        QFETCH(int, count);
        QFETCH(int, width);
        const QImage white = solid(QSize(100, 80), Qt::white);
        const QImage badged = ImageOperation::drawUseBadge(white, count);
        if (width == 0) {
            QCOMPARE(badged, white);
            return;
        }
        // The badge's top edge: x = 6 up to its outline at 6 + width, 13 pixels above the
        // picture's bottom edge.
        const int top = 80 - 13;
        QCOMPARE(badged.pixel(5, top), qRgb(255, 255, 255));
        QVERIFY(qRed(badged.pixel(6, top)) < 20);
        QVERIFY(qRed(badged.pixel(6 + width, top)) < 20);
        QCOMPARE(badged.pixel(7 + width, top), qRgb(255, 255, 255));
        QCOMPARE(badged.pixel(6, top - 1), qRgb(255, 255, 255));
        // Filled dark, with the count written in red somewhere inside.
        QVERIFY(near(badged.pixel(7, 79), QColor(5, 5, 5), 4));
        bool red = false;
        for (int x = 6; x <= 6 + width && !red; ++x)
            for (int y = top; y < 80 && !red; ++y)
                red = qRed(badged.pixel(x, y)) > 120 && qGreen(badged.pixel(x, y)) < 100;
        QVERIFY(red);
    }

    void mapRect_data() {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QSize>("to");
        QTest::addColumn<QRect>("mapped");
        QTest::newRow("1000x800 to 200x160")
            << QSize(1000, 800) << QRect(100, 50, 300, 200) << QSize(200, 160) << QRect(20, 10, 60, 40);
        QTest::newRow("cut toward zero")
            << QSize(1000, 749) << QRect(333, 333, 333, 333) << QSize(200, 149) << QRect(66, 66, 66, 66);
        QTest::newRow("enlarged") << QSize(100, 80) << QRect(1, 1, 3, 3) << QSize(250, 200)
                                  << QRect(2, 2, 7, 7);
    }
    void mapRect() {
        QFETCH(QSize, from);
        QFETCH(QRect, rect);
        QFETCH(QSize, to);
        QFETCH(QRect, mapped);
        QCOMPARE(ImageOperation::mapRect(QImage(from, QImage::Format_RGB32), rect,
                                         QImage(to, QImage::Format_RGB32)),
                 mapped);
    }

    void mapRectToSize() {
        const QImage big(2000, 1600, QImage::Format_RGB32);
        QCOMPARE(ImageOperation::mapRectToSize(big, QRect(200, 100, 400, 300), 1000),
                 QRect(100, 50, 200, 150));
        QCOMPARE(ImageOperation::mapRectToSize(QImage(), QRect(200, 100, 400, 300), 1000), QRect());
    }

    void drawCropFrame_data() {
        QTest::addColumn<bool>("ellipse");
        QTest::newRow("rectangle") << false;
        QTest::newRow("ellipse") << true;
    }
    void drawCropFrame() {
        QFETCH(bool, ellipse);
        const QRect frame(10, 10, 50, 30);
        const QImage out = ImageOperation::drawCropFrame(solid(QSize(100, 80), Qt::white), frame, ellipse);
        QCOMPARE(out.pixel(10, 25), QColor(frameColor).rgb());              // left edge, middle
        QCOMPARE(out.pixel(35, 10), QColor(frameColor).rgb());              // top edge, middle
        QCOMPARE(out.pixel(35, 25), qRgb(255, 255, 255));                   // not filled
        QCOMPARE(out.pixel(10, 10) == QColor(frameColor).rgb(), !ellipse);  // the corner
    }

    // The mapped frame lands on the mounted icon; the default frame of a photo without a
    // crop is not drawn, nor the empty frame the web service sends for none.
    void drawOverlay_data() {
        QTest::addColumn<QRect>("crop");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("frame 300x200 at (100, 50)") << QRect(100, 50, 300, 200) << true;
        QTest::newRow("real frame at the origin") << QRect(0, 0, 300, 200) << true;
        QTest::newRow("default frame") << Image().getRect() << false;
        QTest::newRow("empty frame from the service") << QRect(0, 0, 0, 0) << false;
    }
    void drawOverlay() {
        QFETCH(QRect, crop);
        QFETCH(bool, drawn);
        const QImage icon =
            ImageOperation::drawOverlay(solid(QSize(200, 160), Qt::white), crop, 200, false, 0);
        QCOMPARE(icon.size(), QSize(200, 200));
        // Picture coordinates (20, 10) to (80, 50) for the first frame, mounted at (1, 21)
        // at a scale of 198/200.
        int framePixels = 0;
        for (int y = 21; y < 21 + 158; ++y)
            for (int x = 2; x < 198; ++x)
                framePixels += near(icon.pixel(x, y), frameColor, 60) ? 1 : 0;
        QCOMPARE(framePixels > 0, drawn);
        if (drawn && crop.left() == 100) {
            QVERIFY(near(icon.pixel(1 + 20, 21 + 30), frameColor, 60));
            QVERIFY(near(icon.pixel(1 + 50, 21 + 10), frameColor, 60));
            QCOMPARE(icon.pixel(1 + 50, 21 + 30), qRgb(255, 255, 255));
        }
    }

    void drawOverlayScalesDownOnly() {
        QCOMPARE(
            ImageOperation::drawOverlay(solid(QSize(200, 160), Qt::white), QRect(), 100, false, 3).size(),
            QSize(100, 100));
        QCOMPARE(ImageOperation::drawOverlay(solid(QSize(60, 40), Qt::white), QRect(), 100, false, 0).size(),
                 QSize(60, 60));
        QVERIFY(ImageOperation::drawOverlay(QImage(), QRect(), 100, false, 3).isNull());
    }

    void shadeOutsideCrop_data() {
        QTest::addColumn<int>("album");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<bool>("ellipse");
        QTest::addColumn<bool>("shaded");
        QTest::newRow("finished, 20x100") << int(SELE) << QRect(30, 10, 20, 100) << false << false;
        QTest::newRow("finished, 100x20") << int(SELE) << QRect(30, 10, 100, 20) << false << false;
        QTest::newRow("finished, 21x21") << int(SELE) << QRect(30, 30, 21, 21) << false << true;
        QTest::newRow("finished, ellipse") << int(SELE) << QRect(30, 30, 60, 60) << true << true;
        QTest::newRow("raw album") << int(All) << QRect(30, 30, 60, 60) << false << false;
    }
    void shadeOutsideCrop() {
        QFETCH(int, album);
        QFETCH(QRect, frame);
        QFETCH(bool, ellipse);
        QFETCH(bool, shaded);
        const QImage white = solid(QSize(160, 140), Qt::white);
        const QImage out = ImageOperation::shadeOutsideCrop(album, white, frame, ellipse);
        if (!shaded) {
            QCOMPARE(out, white);
            return;
        }
        // Black at alpha 180 over white leaves 75.
        QVERIFY(near(out.pixel(5, 5), QColor(75, 75, 75), 3));
        QVERIFY(near(out.pixel(150, 130), QColor(75, 75, 75), 3));
        QCOMPARE(out.pixel(frame.center()), qRgb(255, 255, 255));
        // The corner of the frame lies outside an ellipse.
        QCOMPARE(near(out.pixel(frame.left() + 2, frame.top() + 2), QColor(75, 75, 75), 3), ellipse);
    }
};

QTEST_MAIN(TestImageOperation)
#include "tst_imageoperation.moc"
