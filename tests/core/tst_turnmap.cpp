// Crop frames and mark rectangles follow their photo through a turn: a red marker is drawn
// into a photo, the frame or the mark rectangle is laid over it, the photo is turned with
// the client's own turn (by its EXIF orientation, or by the painter's quarter turns as
// "旋转保存" saves them), and the turned rectangle must cover the marker on the turned
// picture, for every orientation and turn.
#include "fixtures.h"
#include "imageoperation.h"
#include "turnmap.h"

#include <QPainter>
#include <QTransform>
#include <QtTest>

namespace {

// A grey photo of that size with a red marker over rect (photo pixels).
QImage markedPhoto(const QSize& size, const QRect& marker) {
    QImage photo(size, QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    QPainter painter(&photo);
    painter.fillRect(marker, Qt::red);
    return photo;
}

QString text(const QRect& r) {
    return QStringLiteral("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The photo turned as the client turns it: "orientation" by ImageOperation::rotateImage
// ("全部转正"), "angle" as the painter's accumulated angle is saved ("旋转保存").
QImage turned(const QImage& photo, const QString& how, int value) {
    if (how == QLatin1String("orientation"))
        return ImageOperation::rotateImage(photo, value);
    return photo.transformed(QTransform().rotate(((value % 360) + 360) % 360), Qt::FastTransformation);
}

int degreesOf(const QString& how, int value) {
    return how == QLatin1String("orientation") ? ImageOperation::uprightDegrees(value) : value;
}

void addTurns() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("value");
    QTest::addColumn<QSize>("photo");
    QTest::addColumn<QRect>("marker");  // in photo pixels
    const QList<QPair<QSize, QRect>> photos{
        {QSize(640, 400), QRect(40, 30, 120, 90)},    // wide, marker top left
        {QSize(397, 601), QRect(250, 420, 90, 150)},  // high, odd sizes, marker bottom right
        {QSize(500, 500), QRect(10, 200, 300, 60)},   // square
    };
    for (const auto& photo : photos) {
        const QString size = QStringLiteral("%1x%2").arg(photo.first.width()).arg(photo.first.height());
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("orientation %d, %s", orientation, qPrintable(size))
                << "orientation" << orientation << photo.first << photo.second;
        for (int angle : {90, -90, 180, 270, -270, 450})
            QTest::addRow("saved turn %d, %s", angle, qPrintable(size))
                << "angle" << angle << photo.first << photo.second;
    }
}

}  // namespace

class TestTurnMap : public QObject {
    Q_OBJECT

private slots:
    void cropFrameFollowsPhoto_data() { addTurns(); }
    void cropFrameFollowsPhoto();
    void markFollowsPhoto_data();
    void markFollowsPhoto();
    void turnsComposeToNoTurn();
};

// The frame is kept in the pixels of the photo fitted into 1000 x 1000; after the turn it
// must cover the marker on the turned photo's 1000-pixel copy.
void TestTurnMap::cropFrameFollowsPhoto() {
    QFETCH(QString, how);
    QFETCH(int, value);
    QFETCH(QSize, photo);
    QFETCH(QRect, marker);
    const QImage before = markedPhoto(photo, marker);
    const QImage copyBefore = ImageOperation::scaledToFit(before, ImageOperation::mediumSide);
    const QRect frame = fixtures::redArea(copyBefore);
    QVERIFY(!frame.isEmpty());

    const QImage after = turned(before, how, value);
    const QImage copyAfter = ImageOperation::scaledToFit(after, ImageOperation::mediumSide);
    const QRect mapped = TurnMap::cropFrame(frame, photo, degreesOf(how, value));
    const QRect expected = fixtures::redArea(copyAfter);
    QVERIFY2(fixtures::nearRect(mapped, expected, 2), qPrintable(text(mapped) + " vs " + text(expected)));
    QCOMPARE(mapped.size().isEmpty(), false);
}

void TestTurnMap::markFollowsPhoto_data() {
    addTurns();
}

// A mark is kept in the pixels of the mark tool's picture label, the photo fitted and
// centred in it; the labels of a wide and of a high desktop.
void TestTurnMap::markFollowsPhoto() {
    QFETCH(QString, how);
    QFETCH(int, value);
    QFETCH(QSize, photo);
    QFETCH(QRect, marker);
    for (const QSize& label : {QSize(1150, 840), QSize(700, 930)}) {
        const QImage before = markedPhoto(photo, marker);
        const QRect mark = fixtures::redArea(fixtures::shownOnLabel(before, label));
        const QImage after = turned(before, how, value);
        const QRect mapped = TurnMap::markRect(mark, label, photo, degreesOf(how, value));
        const QRect expected = fixtures::redArea(fixtures::shownOnLabel(after, label));
        QVERIFY2(fixtures::nearRect(mapped, expected, 2),
                 qPrintable(QStringLiteral("label %1x%2: ").arg(label.width()).arg(label.height()) +
                            text(mapped) + " vs " + text(expected)));
    }
}

// Turning a frame by 90 and back, or four times by 90, gives the frame it was.
void TestTurnMap::turnsComposeToNoTurn() {
    const QSize photo(601, 397);
    const QRect frame(17, 40, 333, 222);
    const QSize turnedPhoto = TurnMap::turnedSize(photo, 90);
    QCOMPARE(TurnMap::cropFrame(TurnMap::cropFrame(frame, photo, 90), turnedPhoto, -90), frame);
    QRect round = frame;
    QSize size = photo;
    for (int i = 0; i < 4; ++i) {
        round = TurnMap::cropFrame(round, size, 90);
        size = TurnMap::turnedSize(size, 90);
    }
    QCOMPARE(round, frame);
    const QSize label(1150, 840);
    const QRect mark(300, 200, 140, 95);
    // The label's whole pixels may cost a mark a pixel on the way.
    const QRect back = TurnMap::markRect(TurnMap::markRect(mark, label, photo, 270), label, turnedPhoto, 90);
    QVERIFY2(fixtures::nearRect(back, mark, 1), qPrintable(text(back)));
    // An angle the client never turns by leaves the rectangle where it is.
    QCOMPARE(TurnMap::cropFrame(frame, photo, 45), frame);
}

QTEST_MAIN(TestTurnMap)
#include "tst_turnmap.moc"
