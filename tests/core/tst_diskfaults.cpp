// Writes and moves on a disk that runs out of space and across file systems: every write
// path reports the failure and leaves the old file whole, and no move loses a photo.
// The test mounts its own small tmpfs disks (skipped where mounting is not allowed).
#include "fileoperation.h"
#include "fixtures.h"
#include "image.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "signin/login.h"
#include "smalldisk.h"
#include "submission/rejectedremoval.h"
#include "thumbnailthread.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/mount.h>

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool writeRaw(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A photo that compresses like a camera file: a few hundred KB at full quality.
QImage noisyPhoto(const QSize& size, quint32 seed) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(90, 140, 60));
    QRandomGenerator rng(seed);
    fixtures::addSensorNoise(image, rng, 40);
    return image;
}

QByteArray encode(const QImage& image, const char* format = "jpg", int quality = 100) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    writer.write(image);
    return bytes;
}

QStringList entries(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    names.removeAll(QStringLiteral(".filler"));
    return names;
}

}  // namespace

// Receives the crop preview job's failure.
class PreviewSink : public QObject {
    Q_OBJECT
public:
    QStringList failed;
signals:
    void done();
public slots:
    void cropPreviewFailed(QString name) {
        failed << name;
        emit done();
    }
};

class TestDiskFaults : public QObject {
    Q_OBJECT

private slots:
    void writeOnFullDisk_data();
    void writeOnFullDisk();
    void moveAcrossDisks_data();
    void moveAcrossDisks();
    void failedTurnLeavesNoCopyTurned();
    void rejectedRemovalKeepsUsedPhotos_data();
    void rejectedRemovalKeepsUsedPhotos();
};

// Each write path, with the disk full and with a few KB fewer free than the new file
// needs (the space then runs out in the last buffered write).
void TestDiskFaults::writeOnFullDisk_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("nearlyFull");
    for (const char* path : {"copy", "picture", "remembered user", "turned original", "crop preview"}) {
        QTest::addRow("%s, full", path) << QString::fromLatin1(path) << false;
        QTest::addRow("%s, nearly full", path) << QString::fromLatin1(path) << true;
    }
}

void TestDiskFaults::writeOnFullDisk() {
    QFETCH(QString, path);
    QFETCH(bool, nearlyFull);
    SmallDisk disk;
    QString why;
    if (!disk.mount(2 * 1024 * 1024, &why))
        QSKIP(qPrintable(why));
    QTemporaryDir elsewhere;
    const QString base = disk.path() + QStringLiteral("/order/");
    QVERIFY(QDir().mkpath(base + "成品"));
    QVERIFY(QDir().mkpath(base + "成品缩略图"));
    QVERIFY(QDir().mkpath(base + "成品缩略图100"));
    QVERIFY(QDir().mkpath(base + "成品缩略图2250"));
    QVERIFY(OrderPaths::setOrderBase(base));

    const QImage photo = noisyPhoto(QSize(600, 400), 7);
    QString target;               // the file that must stay whole
    qint64 newSize = 0;           // what the write would need
    std::function<bool()> write;  // true when the write path reports success
    if (path == "copy") {
        const QByteArray fresh = encode(photo);
        QVERIFY(writeRaw(elsewhere.path() + "/src.jpg", fresh));
        target = disk.path() + "/sheet/IMG_1.jpg";
        newSize = fresh.size();
        write = [&] { return FileOperation::copyFile(elsewhere.path() + "/src.jpg", target, true); };
    } else if (path == "picture") {
        target = base + "成品缩略图2250/IMG_1.jpg";
        newSize = encode(photo).size();
        write = [&] { return ImageOperation::saveImage(photo, target); };
    } else if (path == "remembered user") {
        target = disk.path() + "/userselect";
        newSize = 64;
        write = [&] { return Login::writeRememberedUser(target, QStringLiteral("新店员"), "secret", true); };
    } else if (path == "turned original") {
        target = base + "成品/IMG_1.jpg";
        newSize = encode(photo.transformed(QTransform().rotate(90))).size();
        QVERIFY(writeRaw(target, encode(photo)));
        write = [&] {
            Image image;
            image.setName(QStringLiteral("IMG_1.jpg"));
            image.setType(SELE);
            return ImageOperation::turnPhoto(
                       PhotoFiles(image),
                       [](const QImage& p) { return p.transformed(QTransform().rotate(90)); }, true)
                .isEmpty();
        };
    } else {
        // The preview is drawn from the 1000-pixel copy, which is there already.
        target = base + "crops/IMG_1.jpg";
        QVERIFY(writeRaw(base + "成品/IMG_1.jpg", encode(photo)));
        QVERIFY(QDir().mkpath(base + "crops"));
        Image image;
        image.setName(QStringLiteral("IMG_1.jpg"));
        image.setType(SELE);
        image.setRect(QRect(100, 100, 400, 300), false);
        QVERIFY(ImageOperation::saveImage(ImageOperation::scaledToFit(photo, 1000), image.thumbPath()));
        newSize = encode(ImageOperation::getWebViewThumbImage(PhotoFiles(image), 88)).size();
        write = [&, image] {
            PreviewSink sink;
            QSignalSpy spy(&sink, &PreviewSink::done);
            ThumbnailThread::start(nullptr, new ThumbnailThread(image, &sink, 88));
            QThreadPool::globalInstance()->waitForDone();
            QCoreApplication::processEvents();
            if (spy.isEmpty() && !spy.wait(2000))
                return true;  // no word of a failure
            return sink.failed != QStringList{"IMG_1.jpg"};
        };
    }
    // The old file, different from what the write would bring.
    QByteArray old = readAll(target);
    if (old == "<missing>") {
        old = QByteArray("an older file that must stay whole ").repeated(40);
        QVERIFY(writeRaw(target, old));
    }
    const QStringList before = entries(QFileInfo(target).absolutePath());

    QVERIFY(disk.fill(nearlyFull ? qMax<qint64>(0, newSize - 3000) : 0));
    QVERIFY2(!write(), "the write counted as done");
    QCOMPARE(readAll(target), old);
    QCOMPARE(entries(QFileInfo(target).absolutePath()), before);

    // With room again the same write goes through whole.
    disk.release();
    QVERIFY(write());
    QVERIFY(readAll(target) != old);
    if (path == "picture" || path == "turned original" || path == "crop preview")
        QVERIFY(!QImage::fromData(readAll(target)).isNull());
    if (path == "remembered user")
        QCOMPARE(Login::readRememberedUser(target).name, QStringLiteral("新店员"));
}

// A photo moved onto another disk, full, nearly full or with room, in both directions:
// the photo is always whole in exactly one place and nothing is left half-written.
void TestDiskFaults::moveAcrossDisks_data() {
    QTest::addColumn<bool>("toSmall");  // onto the small disk, or from it back to the large one
    QTest::addColumn<QString>("room");  // on the receiving disk: "full", "nearly full", "room"
    for (bool toSmall : {true, false}) {
        for (const char* room : {"full", "nearly full", "room"})
            QTest::addRow("%s, %s", toSmall ? "onto the other disk" : "back", room)
                << toSmall << QString(room);
    }
}

void TestDiskFaults::moveAcrossDisks() {
    QFETCH(bool, toSmall);
    QFETCH(QString, room);
    SmallDisk a;
    SmallDisk b;
    QString why;
    if (!a.mount(2 * 1024 * 1024, &why) || !b.mount(2 * 1024 * 1024, &why))
        QSKIP(qPrintable(why));
    SmallDisk& from = toSmall ? a : b;
    SmallDisk& to = toSmall ? b : a;
    const QByteArray bytes = encode(noisyPhoto(QSize(600, 400), 11));
    const QString src = from.path() + "/成品/IMG_1.jpg";
    const QString dst = to.path() + "/汰片/IMG_1.jpg";
    QVERIFY(writeRaw(src, bytes));
    QVERIFY(QDir().mkpath(to.path() + "/汰片"));
    if (room == "full")
        QVERIFY(to.fill(0));
    else if (room == "nearly full")
        QVERIFY(to.fill(bytes.size() - 3000));

    const bool moved = FileOperation::moveFile(src, dst, true);
    QCOMPARE(moved, room == "room");
    if (moved) {
        QCOMPARE(readAll(dst), bytes);
        QVERIFY(!QFileInfo::exists(src));
        QCOMPARE(entries(to.path() + "/汰片"), QStringList{"IMG_1.jpg"});
    } else {
        QCOMPARE(readAll(src), bytes);
        QCOMPARE(entries(to.path() + "/汰片"), QStringList());
        // Moving it back later finds no empty stand-in to put over the photo.
        to.release();
        QVERIFY(!FileOperation::moveFile(dst, src, true));
        QCOMPARE(readAll(src), bytes);
    }
}

// The original cannot be written (its album folder is a full disk), while the copies
// could be: none of them may show the turn that the original lacks.
void TestDiskFaults::failedTurnLeavesNoCopyTurned() {
    QTemporaryDir dir;
    const QString base = dir.path() + "/order/";
    QVERIFY(QDir().mkpath(base + "成品"));
    // The album folder is the small disk's mount point.
    SmallDisk album;
    QString why;
    if (!album.mount(1024 * 1024, &why, base + "成品"))
        QSKIP(qPrintable(why));
    for (const char* folder : {"成品缩略图", "成品缩略图100", "成品缩略图2250"})
        QVERIFY(QDir().mkpath(base + folder));
    QVERIFY(OrderPaths::setOrderBase(base));
    const QImage photo = noisyPhoto(QSize(640, 400), 3);
    QVERIFY(writeRaw(album.path() + "/IMG_1.jpg", encode(photo, "jpg", 90)));
    Image image;
    image.setName(QStringLiteral("IMG_1.jpg"));
    image.setType(SELE);
    QVERIFY(!ImageOperation::makeThumbnails(image, 100).isNull());
    QVERIFY(album.fill(0));

    const QByteArray original = readAll(album.path() + "/IMG_1.jpg");
    const QString error = ImageOperation::turnPhoto(
        PhotoFiles(image), [](const QImage& p) { return p.transformed(QTransform().rotate(90)); }, true);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(album.path() + "/IMG_1.jpg"), original);
    for (const QString& copy : {image.thumbPath(), image.thumb2250Path(), image.thumb100Path()}) {
        const QSize size = QImageReader(copy).size();
        QVERIFY2(!size.isValid() || size.width() > size.height(), qPrintable(copy));
    }
}

// The rejected folder is its own disk, full or read-only: the removal after a submit
// never touches a photo a product uses (its bytes stay, it is reported as kept, not as
// a failure), and a photo it cannot remove stays whole.
void TestDiskFaults::rejectedRemovalKeepsUsedPhotos_data() {
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("full disk") << false;
    QTest::newRow("read-only disk") << true;
}

void TestDiskFaults::rejectedRemovalKeepsUsedPhotos() {
    QFETCH(bool, readOnly);
    QTemporaryDir dir;
    const QString base = dir.path() + "/order/";
    QVERIFY(QDir().mkpath(base + "汰片"));
    SmallDisk rejected;
    QString why;
    if (!rejected.mount(1024 * 1024, &why, base + "汰片"))
        QSKIP(qPrintable(why));
    const QByteArray used = encode(noisyPhoto(QSize(320, 200), 5), "jpg", 90);
    const QByteArray unused = encode(noisyPhoto(QSize(320, 200), 6), "jpg", 90);
    QVERIFY(writeRaw(rejected.path() + "/DSC_0012.JPG", used));
    QVERIFY(writeRaw(rejected.path() + "/DSC_0013.jpg", unused));
    QVERIFY(rejected.fill(0));
    if (readOnly) {
        QVERIFY2(::mount(nullptr, QFile::encodeName(rejected.path()).constData(), nullptr,
                         MS_REMOUNT | MS_RDONLY, nullptr) == 0,
                 "cannot remount read-only");
    }

    const QString folder = RejectedRemoval::folderToEmpty(base);
    QCOMPARE(folder, base + "汰片/");
    Product framed;
    framed.picpath = QStringList{"DSC_0012.jpg"};
    const RejectedRemoval::Result result =
        RejectedRemoval::removeFiles(folder, ProductData::useTexts({framed}));
    const QString usedPath = QFileInfo(rejected.path() + "/DSC_0012.JPG").absoluteFilePath();
    const QString unusedPath = QFileInfo(rejected.path() + "/DSC_0013.jpg").absoluteFilePath();
    QCOMPARE(result.kept, QStringList{usedPath});
    QCOMPARE(readAll(usedPath), used);
    if (readOnly) {
        QCOMPARE(result.removed, QStringList());
        QVERIFY(result.failed.contains(unusedPath));
        QCOMPARE(readAll(unusedPath), unused);
    } else {
        QVERIFY(result.removed.contains(unusedPath));
        QCOMPARE(result.failed, QStringList());
        QVERIFY(!QFileInfo::exists(unusedPath));
    }
}

QTEST_MAIN(TestDiskFaults)
#include "tst_diskfaults.moc"
