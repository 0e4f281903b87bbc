// Saving a turn given in the large view, as the free function the view runs on its pool:
// the original and its three copies come out turned by the angle, the red corner of the
// fixture photo where the turn puts it; no turn, a full turn or no name writes nothing;
// a photo that cannot be read is refused with its name; and the picture turn is exact
// for angles past a full turn or below zero.
#include "fixtures.h"
#include "image.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "phototurn.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The corners of a picture of that size: the fixture's red quarter lies in one of them.
enum Corner { TopLeft, TopRight, BottomRight, BottomLeft };

QRect cornerQuarter(const QSize& size, int corner) {
    const int w = size.width() / 4;
    const int h = size.height() / 4;
    const int right = size.width() - w;
    const int bottom = size.height() - h;
    switch (corner) {
        case TopRight:
            return QRect(right, 0, w, h);
        case BottomRight:
            return QRect(right, bottom, w, h);
        case BottomLeft:
            return QRect(0, bottom, w, h);
        default:
            return QRect(0, 0, w, h);
    }
}

QList<QByteArray> contents(const QStringList& files) {
    QList<QByteArray> bytes;
    for (const QString& f : files)
        bytes << fixtures::readFile(f);
    return bytes;
}

}  // namespace

class TestPhotoTurn : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_orderNo = 0;

    // A finished photo "IMG_1.jpg", spelled "IMG_1.JPG" on disk, with its three copies,
    // each with the red top-left quarter; the sizes of the original and its copies.
    static QList<QSize> sizes() { return {QSize(64, 48), QSize(40, 30), QSize(80, 60), QSize(20, 16)}; }
    static QStringList paths(const PhotoFiles& photo) {
        return {photo.albumDir + QStringLiteral("IMG_1.JPG"), photo.thumbPath, photo.thumb2250Path,
                photo.thumb100Path};
    }
    PhotoFiles newPhoto() {
        const QString base = fixtures::nextOrder(m_dir.path(), m_orderNo);
        if (base.isEmpty() || !OrderPaths::setOrderBase(base))
            return PhotoFiles();
        Image image;
        image.setName(QStringLiteral("IMG_1.jpg"));
        image.setType(SELE);
        const PhotoFiles photo(image);
        const QStringList files = paths(photo);
        for (int i = 0; i < files.size(); ++i) {
            if (!fixtures::writeJpeg(files.at(i), sizes().at(i)))
                return PhotoFiles();
        }
        return photo;
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void save_data() {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("quarter");
        QTest::addColumn<int>("corner");  // where the red top-left quarter goes
        QTest::newRow("90") << 90 << true << int(TopRight);
        QTest::newRow("180") << 180 << false << int(BottomRight);
        QTest::newRow("270") << 270 << true << int(BottomLeft);
        QTest::newRow("-90") << -90 << true << int(BottomLeft);
        QTest::newRow("450") << 450 << true << int(TopRight);
        QTest::newRow("-540") << -540 << false << int(BottomRight);
    }
    void save() {
        QFETCH(int, degrees);
        QFETCH(bool, quarter);
        QFETCH(int, corner);
        const PhotoFiles photo = newPhoto();
        QVERIFY(!photo.name.isEmpty());

        const PhotoTurn::Saved saved = PhotoTurn::save(photo, degrees);
        QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
        QVERIFY(saved.written);
        QCOMPARE(saved.name, QStringLiteral("IMG_1.jpg"));
        QCOMPARE(saved.degrees, degrees);
        QCOMPARE(saved.before, QSize(64, 48));

        // The original and every copy, each turned the same way; the original replaced
        // under its own spelling, no second file beside it.
        const QStringList files = paths(photo);
        for (int i = 0; i < files.size(); ++i) {
            const QImage turned(files.at(i));
            const QSize size = quarter ? sizes().at(i).transposed() : sizes().at(i);
            QCOMPARE(turned.size(), size);
            const QRect red = fixtures::redArea(turned);
            QVERIFY2(fixtures::nearRect(red, cornerQuarter(size, corner), 2), qPrintable(files.at(i)));
        }
        QCOMPARE(QDir(photo.albumDir).entryList(QDir::Files), QStringList{QStringLiteral("IMG_1.JPG")});
    }

    void nothingToTurn_data() {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<bool>("named");
        QTest::newRow("no turn") << 0 << true;
        QTest::newRow("full turn") << 360 << true;
        QTest::newRow("two turns back") << -720 << true;
        QTest::newRow("no name") << 90 << false;
    }
    void nothingToTurn() {
        QFETCH(int, degrees);
        QFETCH(bool, named);
        PhotoFiles photo = newPhoto();
        QVERIFY(!photo.name.isEmpty());
        const QList<QByteArray> before = contents(paths(photo));
        if (!named)
            photo.name.clear();

        const PhotoTurn::Saved saved = PhotoTurn::save(photo, degrees);
        QVERIFY(!saved.written);
        QVERIFY(saved.error.isEmpty());
        QCOMPARE(contents(paths(photo)), before);
    }

    // A photo gone from its folder: the refusal names it, and nothing is written, not
    // even the copies its record points to.
    void unreadablePhotoIsRefused() {
        PhotoFiles photo = newPhoto();
        QVERIFY(!photo.name.isEmpty());
        const QList<QByteArray> before = contents(paths(photo));
        photo.name = QStringLiteral("gone.jpg");

        const PhotoTurn::Saved saved = PhotoTurn::save(photo, 90);
        QVERIFY(!saved.written);
        QVERIFY2(saved.error.contains(QStringLiteral("gone.jpg")), qPrintable(saved.error));
        QVERIFY(!saved.before.isValid());
        QVERIFY(!QFileInfo::exists(photo.filePath()));
        QCOMPARE(contents(paths(photo)), before);
    }

    // Quarter and half turns are exact whatever the angle's form: no blur, no growth.
    void turnedPicture_data() {
        QTest::addColumn<int>("degrees");
        QTest::addColumn<int>("equivalent");
        QTest::newRow("450") << 450 << 90;
        QTest::newRow("-90") << -90 << 270;
        QTest::newRow("-180") << -180 << 180;
        QTest::newRow("720") << 720 << 0;
    }
    void turnedPicture() {
        QFETCH(int, degrees);
        QFETCH(int, equivalent);
        QImage picture(3, 2, QImage::Format_RGB32);
        const QList<QRgb> colours{qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255),
                                  qRgb(255, 255, 0), qRgb(0, 255, 255), qRgb(255, 0, 255)};
        for (int i = 0; i < colours.size(); ++i)
            picture.setPixel(i % 3, i / 3, colours.at(i));
        const QImage expected =
            equivalent == 0 ? picture
                            : picture.transformed(QTransform().rotate(equivalent), Qt::FastTransformation);
        QCOMPARE(PhotoTurn::turned(picture, degrees), expected);
        QVERIFY(PhotoTurn::turned(QImage(), degrees).isNull());
    }
};

QTEST_MAIN(TestPhotoTurn)
#include "tst_phototurn.moc"
