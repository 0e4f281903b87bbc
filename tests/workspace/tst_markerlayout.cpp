// The layout of a retouch marker and its stored rectangle after a turn of the photo: the
// outline, and never the number label, stays on the part of the photo it was drawn over,
// read back from the turned photo's own pixels.
#include "fixtures.h"
#include "imageoperation.h"
#include "markstring.h"
#include "phototurn.h"
#include "turnmap.h"
#include "workspace/markerlayout.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Natural widths of a number label of one, two and three digits in the tool's font.
constexpr int kOneDigit = 53;
constexpr int kTwoDigits = 106;

// The tool's picture label at its smallest (a desktop of 800 x 600) and on a full HD
// desktop, as the tool lays itself out.
const QSize kSmallest(262, 458);
const QSize kFullScreen(1158, 842);

QString text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The rectangle of the picture label's pixels on the photo's pixels, the photo fitted
// and centred on a label of that size.
QRectF onPhoto(const QRect& onLabel, const QSize& photo, const QSize& label) {
    const QRect shown = TurnMap::fittedRect(photo, label);
    const double sx = double(photo.width()) / shown.width();
    const double sy = double(photo.height()) / shown.height();
    return QRectF((onLabel.x() - shown.x()) * sx, (onLabel.y() - shown.y()) * sy, onLabel.width() * sx,
                  onLabel.height() * sy);
}

QRect onLabel(const QRectF& onPhoto, const QSize& photo, const QSize& label) {
    const QRect shown = TurnMap::fittedRect(photo, label);
    const double sx = double(shown.width()) / photo.width();
    const double sy = double(shown.height()) / photo.height();
    return QRectF(shown.x() + onPhoto.x() * sx, shown.y() + onPhoto.y() * sy, onPhoto.width() * sx,
                  onPhoto.height() * sy)
        .toRect();
}

}  // namespace

class TestMarkerLayout : public QObject {
    Q_OBJECT

private slots:
    void partsOfAMarker_data();
    void partsOfAMarker();
    void storedRectangleRoundTrip_data();
    void storedRectangleRoundTrip();
    void turnedOutlineCoversItsBlock_data();
    void turnedOutlineCoversItsBlock();
    void noTurnKeepsTheMark();
};

void TestMarkerLayout::partsOfAMarker_data() {
    QTest::addColumn<QSize>("marker");
    QTest::addColumn<int>("numberWidth");
    QTest::addColumn<QRect>("number");
    QTest::addColumn<QRect>("shape");
    // As the tool has always laid a marker out (a box layout of margin 10 and spacing 5,
    // the outline expanding): stored marks look as they did.
    QTest::newRow("new square") << QSize(140, 95) << kOneDigit << QRect(10, 10, 53, 75)
                                << QRect(68, 10, 62, 75);
    QTest::newRow("new ellipse") << QSize(160, 80) << kOneDigit << QRect(10, 10, 53, 60)
                                 << QRect(68, 10, 82, 60);
    QTest::newRow("two digits, just room")
        << QSize(140, 95) << kTwoDigits << QRect(10, 10, 106, 75) << QRect(121, 10, 9, 75);
    QTest::newRow("outline at its least")
        << QSize(87, 118) << kOneDigit << QRect(10, 10, 53, 98) << QRect(68, 10, 9, 98);
    QTest::newRow("label gives way") << QSize(60, 50) << kOneDigit << QRect(10, 10, 26, 30)
                                     << QRect(41, 10, 9, 30);
    QTest::newRow("both give way") << QSize(30, 30) << kOneDigit << QRect(10, 10, 3, 10)
                                   << QRect(18, 10, 2, 10);
    QTest::newRow("smaller than its margins")
        << QSize(10, 10) << kOneDigit << QRect(10, 10, 0, 0) << QRect(15, 10, 0, 0);
}

void TestMarkerLayout::partsOfAMarker() {
    QFETCH(QSize, marker);
    QFETCH(int, numberWidth);
    QFETCH(QRect, number);
    QFETCH(QRect, shape);
    const MarkerLayout::Parts parts = MarkerLayout::parts(marker, numberWidth);
    QCOMPARE(parts.number, number);
    QCOMPARE(parts.shape, shape);
    QCOMPARE(MarkerLayout::shapeOf(QRect(QPoint(300, 200), marker), numberWidth), shape.translated(300, 200));
}

void TestMarkerLayout::storedRectangleRoundTrip_data() {
    QTest::addColumn<QRect>("shape");
    QTest::addColumn<int>("numberWidth");
    for (int width : {0, 1, 8, 9, 10, 62, 400}) {
        for (int numberWidth : {kOneDigit, kTwoDigits, 159})
            QTest::addRow("%d wide, label %d", width, numberWidth)
                << QRect(500, 300, width, 40) << numberWidth;
    }
    QTest::newRow("flat") << QRect(500, 300, 80, 0) << kOneDigit;
}

// Any outline is held exactly by the rectangle laid out around it.
void TestMarkerLayout::storedRectangleRoundTrip() {
    QFETCH(QRect, shape);
    QFETCH(int, numberWidth);
    const QRect stored = MarkerLayout::storedFor(shape, numberWidth);
    QCOMPARE(MarkerLayout::shapeOf(stored, numberWidth), shape);
    QCOMPARE(stored.bottom(), shape.bottom() + MarkerLayout::margin);
    QCOMPARE(stored.right(), shape.right() + MarkerLayout::margin);
}

void TestMarkerLayout::turnedOutlineCoversItsBlock_data() {
    QTest::addColumn<QSize>("label");
    QTest::addColumn<QSize>("photo");   // as the tool shows it before the turn
    QTest::addColumn<int>("degrees");   // the turn, clockwise
    QTest::addColumn<QRectF>("block");  // the red block, in fractions of the photo
    QTest::addColumn<int>("markSide");  // a marker this many label pixels square, or 0: over the block
    QTest::addColumn<int>("numberWidth");

    // The turns 全部转正 gives a photo of each camera tag; 旋转保存 gives the same three.
    const QList<QPair<QString, int>> turns{{"tag 6", ImageOperation::uprightDegrees(6)},
                                           {"tag 3", ImageOperation::uprightDegrees(3)},
                                           {"tag 8", ImageOperation::uprightDegrees(8)}};
    // Blocks off the centre and along each edge of the photo. On the smallest tool the
    // photo fills the label's width, and no outline can begin within its number label's
    // width of the label's left edge (a stored rectangle begins at 0 or later): the
    // blocks along the edges reach farther than that from their edge, so that whichever
    // edge a turn brings to the left an outline stands on their middle. A strip along an
    // edge shows what happens where none can: the outline is cut at the number label.
    const QList<QPair<QString, QRectF>> blocks{{"off the centre", QRectF(0.52, 0.18, 0.26, 0.2)},
                                               {"left edge", QRectF(0.0, 0.40, 0.6, 0.2)},
                                               {"right edge", QRectF(0.4, 0.40, 0.6, 0.2)},
                                               {"top edge", QRectF(0.40, 0.0, 0.25, 0.6)},
                                               {"bottom edge", QRectF(0.40, 0.4, 0.25, 0.6)},
                                               {"strip along the bottom", QRectF(0.3, 0.85, 0.4, 0.15)}};
    const QList<QPair<QString, QSize>> labels{{"smallest tool", kSmallest}, {"full screen", kFullScreen}};
    const QList<QPair<QString, QSize>> photos{{"high", QSize(640, 960)}, {"wide", QSize(960, 640)}};
    for (const auto& label : labels) {
        for (const auto& photo : photos) {
            for (const auto& turn : turns) {
                for (const auto& block : blocks) {
                    for (int side : {0, 24}) {
                        const QString name =
                            QStringLiteral("%1, %2 photo, %3, %4, %5")
                                .arg(label.first, photo.first, turn.first, block.first,
                                     side ? QStringLiteral("small mark") : QStringLiteral("large mark"));
                        QTest::newRow(qPrintable(name)) << label.second << photo.second << turn.second
                                                        << block.second << side << kOneDigit;
                    }
                }
            }
        }
    }
    QTest::newRow("two-digit number, smallest tool, tag 6")
        << kSmallest << QSize(640, 960) << 90 << QRectF(0.5, 0.2, 0.4, 0.3) << 0 << kTwoDigits;
    QTest::newRow("two-digit number, half turn")
        << kFullScreen << QSize(960, 640) << 180 << QRectF(0.1, 0.1, 0.3, 0.3) << 30 << kTwoDigits;
}

// A marker is drawn over a red block of a photo as the tool shows it, stored and read
// back as text, turned with the photo: its outline on the turned photo lies on the red
// block (at least 90 % of it red) and holds the block's centre, and it keeps its size
// where there is room for it.
void TestMarkerLayout::turnedOutlineCoversItsBlock() {
    QFETCH(QSize, label);
    QFETCH(QSize, photo);
    QFETCH(int, degrees);
    QFETCH(QRectF, block);
    QFETCH(int, markSide);
    QFETCH(int, numberWidth);

    QImage picture(photo, QImage::Format_RGB32);
    picture.fill(QColor(128, 128, 128));
    const QRectF blockOnPhoto(block.x() * photo.width(), block.y() * photo.height(),
                              block.width() * photo.width(), block.height() * photo.height());
    {
        QPainter painter(&picture);
        painter.fillRect(blockOnPhoto, Qt::red);
    }

    // The outline the user draws: a small square on the block's middle, or the block less
    // a tenth on each side; never nearer the label's left or top edge than the number
    // label and the margins let a stored marker come.
    const QRect blockOnLabel = onLabel(blockOnPhoto, photo, label);
    QRect drawn = markSide > 0 ? QRect(0, 0, markSide, markSide)
                               : QRect(0, 0, blockOnLabel.width() * 8 / 10, blockOnLabel.height() * 8 / 10);
    drawn.moveCenter(blockOnLabel.center());
    const int lead = MarkerLayout::margin + MarkerLayout::spacing + numberWidth;
    drawn.setLeft(qMax(drawn.left(), lead));
    drawn.setTop(qMax(drawn.top(), MarkerLayout::margin));
    const QRect stored = MarkerLayout::storedFor(drawn, numberWidth);
    QVERIFY2(stored.x() >= 0 && stored.y() >= 0, qPrintable(text(stored)));
    QVERIFY(blockOnLabel.contains(blockOnLabel.center()) && drawn.contains(blockOnLabel.center()));
    const QString wire = MarkString(stored, MarkString::Square, 1, "#ff0000", "去痘").toString();

    const QImage after = PhotoTurn::turned(picture, degrees);
    const QRect turned =
        MarkerLayout::turned(MarkString::parse(wire).rect(), numberWidth, label, photo, degrees);
    QVERIFY2(turned.x() >= 0 && turned.y() >= 0, qPrintable(text(turned)));
    const QString turnedWire = MarkString(turned, MarkString::Square, 1, "#ff0000", "去痘").toString();
    QCOMPARE(MarkString::parse(turnedWire).rect(), turned);

    const QRect outline = MarkerLayout::shapeOf(turned, numberWidth);
    const QRectF covered = onPhoto(outline, after.size(), label);
    const double share = fixtures::redShare(after, covered.toAlignedRect());
    const QPointF centre = QRectF(fixtures::redArea(after)).center();
    const QString where =
        QStringLiteral(
            "stored %1 (outline %2), turned %3 (outline %4 on the photo %5, %6 % red), "
            "block centre %7,%8")
            .arg(text(stored), text(drawn), text(turned), text(outline), text(covered.toRect()))
            .arg(qRound(share * 100))
            .arg(centre.x())
            .arg(centre.y());
    QVERIFY2(share >= 0.9, qPrintable(where));
    const QRect uncut = TurnMap::markRect(drawn, label, photo, degrees);
    const QPointF centreOnLabel = onLabel(QRectF(centre, QSizeF(1, 1)), after.size(), label).topLeft();
    if (centreOnLabel.x() > lead + 2) {
        QVERIFY2(covered.contains(centre), qPrintable(where));
    } else {
        // No outline can hold the centre: cut at the number label, keeping its right edge
        // (or moved right until its least width is left).
        QVERIFY2(outline.x() > uncut.x() && outline.right() >= uncut.right() - 1, qPrintable(where));
    }
    // Its size on the photo is what it was, turned, unless the label's edge cut it.
    const QRectF before = onPhoto(drawn, photo, label);
    const QSizeF expected = TurnMap::normalised(degrees) == 180 ? before.size() : before.size().transposed();
    const double tolerance = 3.0 * photo.width() / TurnMap::fittedRect(photo, label).width();
    QVERIFY2(
        covered.width() <= expected.width() + tolerance && covered.height() <= expected.height() + tolerance,
        qPrintable(where));
    if (uncut.x() >= lead && uncut.y() >= MarkerLayout::margin) {
        QVERIFY2(covered.width() >= expected.width() - tolerance &&
                     covered.height() >= expected.height() - tolerance,
                 qPrintable(where));
    }
}

// Without a turn (a full turn, or no photo to map on) the stored rectangle stays as it
// is, even one the tool could not lay out whole.
void TestMarkerLayout::noTurnKeepsTheMark() {
    const QRect stored(0, 0, 30, 30);
    QCOMPARE(MarkerLayout::turned(stored, kOneDigit, kSmallest, QSize(640, 960), 360), stored);
    QCOMPARE(MarkerLayout::turned(stored, kOneDigit, kSmallest, QSize(), 90), stored);
}

QTEST_MAIN(TestMarkerLayout)
#include "tst_markerlayout.moc"
