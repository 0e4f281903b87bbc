// The photo painter: fitting, zoom, drag limits and quarter turns of the plain photo;
// crop frames started, moved and resized inside the picture and converted to and from
// the 1000-pixel crop space; frames of zero or negative proportions; the pair and grid
// comparisons with superseded and pending loads; and the rewrite of a turned photo.
#include "imagedata.h"
#include "orderpaths.h"
#include "workspace/imageediter.h"

#include <QDir>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// The two colours lie far apart in red (40 against 230) and green (160 against 20), so near() with
// its default tolerance of 40 cannot take one for the other. Both have a grey value above 90,
// which lets turnedPictureShownWhole tell them from the black background.
const QColor kBody(40, 160, 60);
const QColor kCorner(230, 20, 20);

// A picture of one colour with a marked top-left corner, so turns can be told apart.
QImage picture(const QSize& size, const QColor& body = kBody) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(body);
    QPainter p(&img);
    // The mark takes an eighth of each side, cut to whole pixels and at least 1: a 400 x 300
    // picture gets 50 x 37. The sample points of the tests are chosen to fall inside or outside
    // this share, so changing the eighth moves what they hit.
    p.fillRect(QRect(0, 0, qMax(1, size.width() / 8), qMax(1, size.height() / 8)), kCorner);
    return img;
}

// Sends the event straight to the widget and returns after it was handled, so neither the real
// cursor nor the event loop takes part and points outside the widget are allowed. As Qt does it, a
// move names no button of its own and reports the pressed ones only through held.
void mouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// Press at from, move through the points (painting after each step, as the event loop
// would), release at the last point.
void drag(ImageEditer& e, const QPoint& from, const QList<QPoint>& path) {
    mouse(&e, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (const QPoint& p : path) {
        mouse(&e, QEvent::MouseMove, p, Qt::LeftButton);
        e.grab();
    }
    // The release reports no held button any more. It repeats the last point, or the press point
    // when the path is empty, so it adds no distance of its own.
    mouse(&e, QEvent::MouseButtonRelease, path.isEmpty() ? from : path.last(), Qt::NoButton);
}

// Compares channel by channel, because scaling and JPEG saving shift colours a little: (75, 130,
// 60) is near kBody with differences of 35, 30 and 0. Callers that must notice a darkened picture
// pass 10 instead.
bool near(const QColor& a, const QColor& b, int tolerance = 40) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

QColor pixel(const QImage& img, const QPoint& p) {
    return img.pixelColor(p);
}

// Owns a painter that is already shown at the wanted size when the picture arrives, and deletes it
// at the end of the test's scope. The arrow reaches the painter's methods, and &*e gives the
// pointer that signal spies need. photoType defaults to 1, the album in which the surroundings of
// a crop are darkened.
struct Editor {
    std::unique_ptr<ImageEditer> e{new ImageEditer};
    Editor(const QSize& widget, const QImage& pic, int photoType = 1, const QRect& crop = QRect(),
           bool ellipse = false) {
        e->resize(widget);
        e->show();
        e->setImage(pic, "photo.jpg", crop, photoType, ellipse);
    }
    ImageEditer* operator->() { return e.get(); }
    ImageEditer& operator*() { return *e; }
};

// Creates the folder first, since QImage::save does not. The format follows from the suffix, so
// the same call writes the PNG files whose colours must stay exact and the JPEG files of the
// rotation tests. A folder that cannot be made shows up as a failed save.
bool writePicture(const QString& path, const QImage& img) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    return img.save(path, nullptr, 95);
}

}  // namespace

// Qt Test runs the private slots in their declared order, a test with a _data partner once for
// each row. The tests share the process-wide ImageData and the folder m_dir, so the album is set
// again before every run and the file names differ from test to test.
class TestImageEditer : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanupTestCase();

    void fitsAndCentres_data();
    void fitsAndCentres();
    void zoomSteps_data();
    void zoomSteps();
    void dragLimits_data();
    void dragLimits();
    void quarterTurns();
    void turnedPictureShownWhole_data();
    void turnedPictureShownWhole();

    void frameStart_data();
    void frameStart();
    void noFrameForZeroProportions_data();
    void noFrameForZeroProportions();
    void frameMoves_data();
    void frameMoves();
    void frameResizes_data();
    void frameResizes();
    void cursorZones_data();
    void cursorZones();
    void cropSpaceRoundTrip_data();
    void cropSpaceRoundTrip();
    void darkensOutsideOnlyInFinishedAlbum();

    void pairComparison_data();
    void pairComparison();
    void supersededPairLoadIgnored();
    void newPictureDropsPendingComparison();
    void destroyedWhileLoading();
    void gridComparison();
    void supersededGridIgnored();

    void rotationSave();
    void rotationSaveWithoutTurnRewritesNothing_data();
    void rotationSaveWithoutTurnRewritesNothing();

private:
    // The folder is deleted together with the test object, after the last test, so pictures
    // written by one test stay readable for loads that outlive it.
    QTemporaryDir m_dir;
    QString bigPicturePath();
    // Stays empty until bigPicturePath() is first called, and then serves the later callers.
    QString m_bigPath;
};

// Runs before every test and every data row. pairComparison switches the album of the shared
// ImageData, and without this reset the tests after it would see their pictures placed by the
// wrong album.
void TestImageEditer::init() {
    ImageData::getInstance()->setType(SELE, 0);
}

// Tasks of the global pool may still be running when the last test ends. They are waited for here,
// while the application object and the files in m_dir still exist.
void TestImageEditer::cleanupTestCase() {
    QThreadPool::globalInstance()->waitForDone();
}

// Builds the file on first use and returns the same path afterwards, so the costly drawing and
// encoding of 12 million pixels happens once for the tests that need a slow load.
QString TestImageEditer::bigPicturePath() {
    // A picture that takes the loader a while, so a later, small load ends first.
    if (m_bigPath.isEmpty()) {
        m_bigPath = m_dir.filePath("big.jpg");
        QImage big(4000, 3000, QImage::Format_RGB32);
        big.fill(QColor(20, 20, 200));
        QPainter p(&big);
        // The squares give the encoder and decoder varied content to work on. The remainders keep
        // them inside the picture: x is at most 3899 and y at most 2899, so a square 100 wide ends
        // before 4000 and 3000. For i = 50 the square starts at (950, 150).
        for (int i = 0; i < 200; ++i)
            p.fillRect(QRect((i * 97) % 3900, (i * 61) % 2900, 100, 100), QColor::fromHsv(i % 360, 200, 200));
        // The painter has to let go of the picture before it is saved.
        p.end();
        big.save(m_bigPath, "JPEG", 95);
    }
    return m_bigPath;
}

// ---- plain photo ----

void TestImageEditer::fitsAndCentres_data() {
    QTest::addColumn<QSize>("pic");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QRect>("placed");

    QTest::newRow("same shape, enlarged") << QSize(400, 300) << QSize(800, 600) << QRect(0, 0, 800, 600);
    // The width is the tighter side: 1000 x 500 becomes 800 x 400, and the 200 free rows are split
    // into 100 above and 100 below.
    QTest::newRow("wide") << QSize(1000, 500) << QSize(800, 600) << QRect(0, 100, 800, 400);
    QTest::newRow("tall") << QSize(300, 600) << QSize(800, 600) << QRect(250, 0, 300, 600);
    // The free width of 800 - 601 = 199 does not halve evenly. The left margin is cut to 99 and
    // the right one gets 100.
    QTest::newRow("odd remainder") << QSize(601, 600) << QSize(800, 600) << QRect(99, 0, 601, 600);
}

void TestImageEditer::fitsAndCentres() {
    QFETCH(QSize, pic);
    QFETCH(QSize, widget);
    QFETCH(QRect, placed);
    Editor e(widget, picture(pic));
    // The grab paints the widget at once, so the sizes and places read below belong to a finished
    // paint.
    const QImage shown = e->grab().toImage();
    QCOMPARE(e->paintMode(), 0);
    QCOMPARE(e->displayImage().size(), placed.size());
    QCOMPARE(e->imageRectInWidget(), placed);
    QVERIFY(near(pixel(shown, placed.center()), kBody));
    QVERIFY(near(pixel(shown, placed.topLeft() + QPoint(2, 2)), kCorner));
    // The pixel just before the picture is looked at only where there is a margin; at 0 it would
    // lie outside the grabbed image.
    if (placed.left() > 0)
        QCOMPARE(pixel(shown, QPoint(placed.left() - 1, placed.center().y())), QColor(Qt::black));
    if (placed.top() > 0)
        QCOMPARE(pixel(shown, QPoint(placed.center().x(), placed.top() - 1)), QColor(Qt::black));

    // At the fitted step the picture follows the widget's size.
    e->resize(widget / 2);
    e->grab();
    // A 1000 x 500 picture in the halved widget of 400 x 300 must now measure 400 x 200. The
    // expected size is computed from the source picture, not from the one shown before.
    QCOMPARE(e->displayImage().size(), pic.scaled(widget / 2, Qt::KeepAspectRatio));
}

void TestImageEditer::zoomSteps_data() {
    QTest::addColumn<int>("ins");
    QTest::addColumn<int>("outs");
    QTest::addColumn<int>("step");

    // The steps in come before the steps out, and the result stays between 0 and 7 after each of
    // them. Nine in end at 7, and four in with six out end at 0 rather than -2.
    QTest::newRow("one in") << 1 << 0 << 1;
    QTest::newRow("to the top") << 7 << 0 << 7;
    QTest::newRow("past the top") << 9 << 0 << 7;
    QTest::newRow("in and out") << 3 << 1 << 2;
    QTest::newRow("out at the bottom") << 0 << 2 << 0;
    QTest::newRow("back to fitted") << 4 << 6 << 0;
}

void TestImageEditer::zoomSteps() {
    QFETCH(int, ins);
    QFETCH(int, outs);
    QFETCH(int, step);
    const QSize widget(800, 600);
    Editor e(widget, picture(QSize(1600, 1200)));
    for (int i = 0; i < ins; ++i)
        e->zoomIn();
    for (int i = 0; i < outs; ++i)
        e->zoomOut();
    QCOMPARE(e->zoomStep(), step);
    const double factor = std::pow(1.25, step);
    // The box is cut to whole pixels before the picture is fitted into it. At step 3 the factor is
    // 1.953125, so 800 x 600 gives 1562 x 1171 and the 4 : 3 picture becomes 1561 x 1171. Rounding
    // the box instead would change the expected size.
    const QSize box(int(factor * widget.width()), int(factor * widget.height()));
    QCOMPARE(e->displayImage().size(), QSize(1600, 1200).scaled(box, Qt::KeepAspectRatio));
    if (step == 7)
        QCOMPARE(factor, 4.76837158203125);

    // Outside the plain mode neither button does anything.
    e->startRectClip(1, 1);
    // The size is taken after the frame has started, because entering the crop mode may itself
    // change what is displayed. The zoom step, in contrast, is expected to survive that change of
    // mode untouched.
    const QSize clipped = e->displayImage().size();
    e->zoomIn();
    e->zoomOut();
    QCOMPARE(e->zoomStep(), step);
    QCOMPARE(e->displayImage().size(), clipped);
}

void TestImageEditer::dragLimits_data() {
    QTest::addColumn<QSize>("pic");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<int>("zoomIns");
    QTest::addColumn<int>("turns");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("pan");

    QTest::newRow("fitting picture stays")
        << QSize(400, 300) << QSize(800, 600) << 0 << 0 << QPoint(120, 90) << QPoint(0, 0);
    // Step 3: 800 x 600 fits into 1562 x 1171 as 1561 x 1171: overflow 761 x 571.
    QTest::newRow("zoomed, within") << QSize(800, 600) << QSize(800, 600) << 3 << 0 << QPoint(100, -50)
                                    << QPoint(100, -50);
    // The picture can be moved by half its overflow to either side, cut to whole pixels: 761 / 2
    // gives 380 and 571 / 2 gives 285. The drag of 1000 is far beyond both, so only the limits
    // remain.
    QTest::newRow("zoomed, to the edges")
        << QSize(800, 600) << QSize(800, 600) << 3 << 0 << QPoint(1000, -1000) << QPoint(380, -285);
    // A landscape turned a quarter fits the wide widget whole at the fitted step.
    QTest::newRow("turned, fitting") << QSize(1600, 800) << QSize(800, 400) << 0 << 1 << QPoint(50, 500)
                                     << QPoint(0, 0);
    // Step 3 turned: the widget's 1562 x 781 holds the picture as 390 x 781, 381 higher.
    QTest::newRow("zoomed and turned, down")
        << QSize(1600, 800) << QSize(800, 400) << 3 << 1 << QPoint(50, 500) << QPoint(0, 190);
    // The limits hold for each direction by itself. The turned picture is 390 wide in an 800 wide
    // widget, so the -30 across is dropped, while the -120 lies within the 190 allowed upwards and
    // is taken whole.
    QTest::newRow("zoomed and turned, up")
        << QSize(1600, 800) << QSize(800, 400) << 3 << 1 << QPoint(-30, -120) << QPoint(0, -120);
}

void TestImageEditer::dragLimits() {
    QFETCH(QSize, pic);
    QFETCH(QSize, widget);
    QFETCH(int, zoomIns);
    QFETCH(int, turns);
    QFETCH(QPoint, delta);
    QFETCH(QPoint, pan);
    Editor e(widget, picture(pic));
    for (int i = 0; i < zoomIns; ++i)
        e->zoomIn();
    for (int i = 0; i < turns; ++i)
        e->rotateClockWise();
    // Paints once after zooming and turning, so the drag starts from the picture as it is now laid
    // out.
    e->grab();
    const QPoint start(400, 200);
    // In two moves, painted in between, and a third one the release applies.
    drag(*e, start, {start + delta / 2, start + delta});
    QCOMPARE(e->pan(), pan);

    const QImage shown = e->grab().toImage();
    const QSize d = e->displayImage().size();
    // Repeats the painter's placement: centred first, then shifted by the pan. For the drag to the
    // edges this gives x = (800 - 1561) / 2 + 380 = 0 and y = (600 - 1171) / 2 - 285 = -570.
    const QPoint origin((widget.width() - d.width()) / 2 + pan.x(),
                        (widget.height() - d.height()) / 2 + pan.y());
    // A zoomed picture must leave no gap at any side of the widget. In the example above the lower
    // edge is at -570 + 1171 = 601, just past the 600 of the widget. Pictures no wider than the
    // widget are let through, as they cannot cover it.
    QVERIFY(QRect(origin, d).contains(QRect(QPoint(0, 0), widget)) || d.width() <= widget.width());
    QVERIFY(near(pixel(shown, QPoint(widget.width() / 2, widget.height() / 2)), kBody));
}

void TestImageEditer::quarterTurns() {
    // A square widget makes the turn visible in the size: the 2 : 1 picture is 800 x 400 lying and
    // 400 x 800 standing, where it covers the columns from 200 to 599.
    Editor e(QSize(800, 800), picture(QSize(400, 200)));
    e->grab();
    QCOMPARE(e->displayImage().size(), QSize(800, 400));

    e->rotateClockWise();
    QCOMPARE(e->getAngle(), 90);
    QImage shown = e->grab().toImage();
    QCOMPARE(e->displayImage().size(), QSize(400, 800));
    // The marked top-left corner is now top-right.
    QVERIFY(near(pixel(shown, QPoint(600 - 5, 5)), kCorner));
    QVERIFY(near(pixel(shown, QPoint(200 + 5, 5)), kBody));

    for (int i = 0; i < 3; ++i)
        e->rotateAntiClockWise();
    // Turns add up with their sign: 90 - 3 * 90 = -180. The picture lies again as 800 x 400 in the
    // rows 200 to 599, so its marked corner is now at the bottom right.
    QCOMPARE(e->getAngle(), -180);
    shown = e->grab().toImage();
    QVERIFY(near(pixel(shown, QPoint(800 - 5, 600 - 5)), kCorner));  // upside down

    e->zoomIn();  // the turn is kept when zooming
    QCOMPARE(e->displayImage().size(), QSize(1000, 500));
    e->setImage(picture(QSize(400, 200)), "next.jpg", QRect(), 1, false);
    // A new picture starts unturned and fitted, whatever was done to the one before it.
    QCOMPARE(e->getAngle(), 0);
    for (int i = 0; i < 5; ++i)
        e->rotateClockWise();
    e->grab();
    // The angle is not reduced to one full turn: five quarters read 450, although the picture
    // stands as it does after 90. Code that uses the angle has to take the remainder itself.
    QCOMPARE(e->getAngle(), 450);
    QCOMPARE(e->displayImage().size(), QSize(400, 800));  // an exact quarter turn
    e->setImage(picture(QSize(400, 200)), "next.jpg", QRect(), 1, false);
    QCOMPARE(e->zoomStep(), 0);
    QCOMPARE(e->name(), QString("next.jpg"));
}

void TestImageEditer::turnedPictureShownWhole_data() {
    QTest::addColumn<QSize>("pic");
    QTest::addColumn<int>("turns");  // quarter turns, clockwise when positive
    QTest::addColumn<int>("zoomIns");
    QTest::addColumn<QRect>("shown");    // where the picture lies in the 800 x 400 widget
    QTest::addColumn<QPoint>("corner");  // a pixel of the marked corner, where it lies now
    // Turned, the picture is 800 x 1600 and fits the 400 rows as 200 x 400, with (800 - 200) / 2 =
    // 300 free columns on the left. Its mark is then 25 wide and 50 high at the top right, from x
    // = 475 on, which is where (490, 10) lies.
    QTest::newRow("landscape, right")
        << QSize(1600, 800) << 1 << 0 << QRect(300, 0, 200, 400) << QPoint(490, 10);
    QTest::newRow("landscape, left") << QSize(1600, 800) << -1 << 0 << QRect(300, 0, 200, 400)
                                     << QPoint(310, 390);
    QTest::newRow("landscape, half") << QSize(1600, 800) << 2 << 0 << QRect(0, 0, 800, 400)
                                     << QPoint(790, 390);
    // Three quarters to the right look the same as one to the left, hence the same place and
    // corner as in that row. Only the angle differs, 270 against -90.
    QTest::newRow("landscape, three quarters")
        << QSize(1600, 800) << 3 << 0 << QRect(300, 0, 200, 400) << QPoint(310, 390);
    // A portrait turned fills the wide widget.
    QTest::newRow("portrait, right") << QSize(600, 1200) << 1 << 0 << QRect(0, 0, 800, 400)
                                     << QPoint(790, 10);
    // Zoomed after the turn: 1.25 times the turned picture that fits, still turned.
    QTest::newRow("landscape, right, zoomed")
        << QSize(1600, 800) << 1 << 1 << QRect(275, -50, 250, 500) << QPoint(520, 5);
}

// Turned, the picture is painted whole in its turned shape, centred; zoomed, it keeps
// the turn.
void TestImageEditer::turnedPictureShownWhole() {
    QFETCH(QSize, pic);
    QFETCH(int, turns);
    QFETCH(int, zoomIns);
    QFETCH(QRect, shown);
    QFETCH(QPoint, corner);
    const QSize widget(800, 400);
    Editor e(widget, picture(pic));
    e->grab();
    for (int i = 0; i < qAbs(turns); ++i) {
        if (turns > 0)
            e->rotateClockWise();
        else
            e->rotateAntiClockWise();
    }
    for (int i = 0; i < zoomIns; ++i)
        e->zoomIn();
    QCOMPARE(e->getAngle(), turns * 90);
    const QImage grabbed = e->grab().toImage();
    // Grows to the smallest rectangle around all pixels that are not nearly black. A picture that
    // was cut off, shifted or left in its old shape gives a different rectangle, which a few
    // sample points could miss.
    QRect painted;
    for (int y = 0; y < grabbed.height(); ++y) {
        for (int x = 0; x < grabbed.width(); ++x) {
            if (qGray(grabbed.pixel(x, y)) > 20)
                painted |= QRect(x, y, 1, 1);
        }
    }
    // Only the part inside the widget can be seen. The zoomed row lies at (275, -50, 250, 500), of
    // which (275, 0, 250, 400) is painted.
    QCOMPARE(painted, shown & QRect(QPoint(0, 0), widget));
    QCOMPARE(e->displayImage().size(), shown.size());
    QVERIFY(near(pixel(grabbed, corner), kCorner));
    QVERIFY(near(pixel(grabbed, shown.center()), kBody));
}

// ---- crop frames ----

void TestImageEditer::frameStart_data() {
    QTest::addColumn<QSize>("pic");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QRect>("frame");

    // Widget 800 x 600; a 2 : 1 picture is placed at (0, 100, 800, 400).
    QTest::newRow("square on landscape") << QSize(1200, 600) << 1 << 1 << QRect(200, 100, 400, 400);
    // The frame is the largest one of its proportion that fits the placed picture, centred in it.
    // With the height of 400 the width is 400 * 5 / 7 = 285, cut, and the left edge is (800 - 285)
    // / 2 = 257.
    QTest::newRow("5 by 7") << QSize(1200, 600) << 5 << 7 << QRect(257, 100, 285, 400);
    QTest::newRow("7 by 5") << QSize(1200, 600) << 7 << 5 << QRect(120, 100, 560, 400);
    // Here the width is the limit: 800 / 4 = 200 high, so the frame starts (400 - 200) / 2 = 100
    // below the picture's upper edge, at 200.
    QTest::newRow("4 by 1, full width") << QSize(1200, 600) << 4 << 1 << QRect(0, 200, 800, 200);
    // A picture with an odd remainder: the full-width frame lies on the picture.
    QTest::newRow("full width, odd place") << QSize(601, 600) << 3 << 1 << QRect(99, 200, 601, 200);
    QTest::newRow("portrait picture") << QSize(300, 600) << 1 << 1 << QRect(250, 150, 300, 300);
}

void TestImageEditer::frameStart() {
    QFETCH(QSize, pic);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QRect, frame);
    // Both shapes share the same frame arithmetic; they differ in the paint mode, 1 or 4, and in
    // the stored shape, 0 or 1.
    for (bool ellipse : {false, true}) {
        Editor e(QSize(800, 600), picture(pic));
        e->zoomIn();  // zoom, drag and turn do not apply to a frame
        e->rotateClockWise();
        if (ellipse)
            e->startEllipseClip(w, h);
        else
            e->startRectClip(w, h);
        QCOMPARE(e->paintMode(), ellipse ? 4 : 1);
        QCOMPARE(e->clipShape(), ellipse ? 1 : 0);
        QCOMPARE(e->frame(), frame);
        // The ratio is height by width, so 5 by 7 gives 1.4. Swapping the two would turn tall
        // frames into wide ones when resizing.
        QCOMPARE(e->frameRatio(), double(h) / w);
        QVERIFY(e->imageRectInWidget().contains(e->frame()));
        const QImage shown = e->grab().toImage();
        QCOMPARE(pixel(shown, frame.topLeft() + QPoint(3, 3)), QColor(Qt::red));  // corner dot
    }
}

void TestImageEditer::noFrameForZeroProportions_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("ellipse");

    QTest::newRow("cancel 0 x 0 ellipse") << 0 << 0 << true;
    QTest::newRow("zero width") << 0 << 7 << false;
    QTest::newRow("zero height") << 5 << 0 << false;
    QTest::newRow("negative width") << -3 << 4 << true;
    QTest::newRow("negative height") << 4 << -1 << false;
    QTest::newRow("both negative") << -2 << -2 << false;
}

// A proportion with a side of 0 or less shows the picture without a frame: nothing to
// drag, nothing darkened, and a null crop record.
void TestImageEditer::noFrameForZeroProportions() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, ellipse);
    Editor e(QSize(800, 600), picture(QSize(1200, 600)));
    // Starting from a real frame shows that the invalid proportion removes it, and not merely that
    // none was made.
    e->startRectClip(3, 2);  // a frame before: it goes
    if (ellipse)
        e->startEllipseClip(w, h);
    else
        e->startRectClip(w, h);
    // The paint mode changes even though no frame exists, so the mode alone does not tell whether
    // there is something to drag; hasFrame() does.
    QCOMPARE(e->paintMode(), ellipse ? 4 : 1);
    QVERIFY(!e->hasFrame());
    QVERIFY(e->frame().isNull());
    QVERIFY(e->clipRectInImage().isNull());
    QCOMPARE(e->clipShape(), ellipse ? 1 : 0);

    // The press lies in the middle of the picture, where the earlier 3 : 2 frame could have been
    // gripped. A leftover of it would give a zone other than 0.
    drag(*e, QPoint(400, 300), {QPoint(420, 320), QPoint(10, 10)});
    QCOMPARE(e->dragZone(), 0);
    QVERIFY(e->frame().isNull());
    const QImage shown = e->grab().toImage();
    QVERIFY(near(pixel(shown, QPoint(10, 110)), kCorner));  // the picture, undarkened
    QVERIFY(near(pixel(shown, QPoint(400, 300)), kBody));
    QVERIFY(shown.pixelColor(400, 300) != QColor(Qt::red));  // no centre mark
}

void TestImageEditer::frameMoves_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<QPoint>("topLeft");

    // Picture at (0, 100, 800, 400). Square frame (200, 100, 400, 400); 4 : 1 frame (0, 200, 800, 200).
    QTest::newRow("right") << 1 << 1 << QPoint(100, 0) << QPoint(300, 100);
    // The frame stops at 399, where its last column is 798, one before the picture's last column
    // 799. At the left edge it goes all the way to 0.
    QTest::newRow("against the right edge") << 1 << 1 << QPoint(1000, 0) << QPoint(399, 100);
    QTest::newRow("against the left edge") << 1 << 1 << QPoint(-1000, 0) << QPoint(0, 100);
    // A frame as high as the picture has no room to move down, so only the 30 to the right remain.
    QTest::newRow("full height stays on the picture") << 1 << 1 << QPoint(30, 50) << QPoint(230, 100);
    QTest::newRow("narrow frame up") << 8 << 1 << QPoint(-1000, -1000) << QPoint(0, 100);
    // The 8 : 1 frame is 800 x 100. It stops with its top at 399 and its last row at 498, one
    // before the picture's last row, as at the right edge.
    QTest::newRow("narrow frame to the bottom") << 8 << 1 << QPoint(0, 1000) << QPoint(0, 399);
    QTest::newRow("full width stays on the picture") << 4 << 1 << QPoint(60, 20) << QPoint(0, 220);
}

void TestImageEditer::frameMoves() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QPoint, delta);
    QFETCH(QPoint, topLeft);
    Editor e(QSize(800, 600), picture(QSize(1200, 600)));
    e->startRectClip(w, h);
    const QSize size = e->frame().size();
    // The spy is set up after the frame has started, so only signals of the drag are counted.
    QSignalSpy grey(&*e, &ImageEditer::updateGreyImage);
    const QPoint grip = e->frame().center();
    drag(*e, grip, {grip + delta / 3, grip + delta});
    QCOMPARE(e->frame().topLeft(), topLeft);
    QCOMPARE(e->frame().size(), size);
    QVERIFY(e->imageRectInWidget().contains(e->frame()));
    // Press, two moves and release bring two signals in all. The count is the same when the second
    // move finds the frame already at its limit.
    QCOMPARE(grey.size(), 2);
}

void TestImageEditer::frameResizes_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QPoint>("grip");
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<QRect>("frame");

    // Picture at (0, 100, 800, 400); square frame (200, 100, 400, 400), corners (200, 100) and (599, 499).
    QTest::newRow("bottom-right in") << 1 << 1 << QPoint(599, 499) << QList<QPoint>{{499, 399}}
                                     << QRect(200, 100, 299, 299);
    // The size comes from the distance between cursor and opposite corner, not from the way
    // covered since the press. From (200, 100) the cursor is 500 across and 250 down, and the
    // square takes the smaller 250. That the press was 2 pixels off the corner plays no part.
    QTest::newRow("bottom-right, tighter side wins")
        << 1 << 1 << QPoint(597, 497) << QList<QPoint>{{700, 350}} << QRect(200, 100, 250, 250);
    // A frame shrunk to nothing is not lost while the button is held: the next point, (300, 200),
    // opens it again to 100 x 100 from the same anchor.
    QTest::newRow("past the anchor, then back")
        << 1 << 1 << QPoint(599, 499) << QList<QPoint>{{150, 50}, {300, 200}} << QRect(200, 100, 100, 100);
    QTest::newRow("past the anchor: 0 x 0 at it")
        << 1 << 1 << QPoint(599, 499) << QList<QPoint>{{150, 50}} << QRect(200, 100, 0, 0);
    // The opposite corner pixel (599, 499) stays where it is. The cursor is 299 and 249 away from
    // it, so the side is 249 and the upper left corner is 599 - 249 + 1 = 351 and 499 - 249 + 1 =
    // 251.
    QTest::newRow("top-left in") << 1 << 1 << QPoint(200, 100) << QList<QPoint>{{300, 250}}
                                 << QRect(351, 251, 249, 249);
    // The cursor is held to the picture, whose top row is 100. The height left is 499 - 100 = 399,
    // which also limits the width.
    QTest::newRow("top-left beyond the picture")
        << 1 << 1 << QPoint(205, 105) << QList<QPoint>{{-50, -50}} << QRect(201, 101, 399, 399);
    QTest::newRow("top-right") << 1 << 1 << QPoint(599, 100) << QList<QPoint>{{450, 300}}
                               << QRect(200, 301, 199, 199);
    // The anchor is the top-right corner (599, 100). The cursor is 199 across and 200 down from
    // it, so the side is 199 and the left edge is 599 - 199 + 1 = 401.
    QTest::newRow("bottom-left") << 1 << 1 << QPoint(200, 499) << QList<QPoint>{{400, 300}}
                                 << QRect(401, 100, 199, 199);
    // 1 : 2 frame (300, 100, 200, 400): the width follows the height.
    QTest::newRow("tall frame keeps its proportion")
        << 1 << 2 << QPoint(499, 499) << QList<QPoint>{{480, 300}} << QRect(300, 100, 100, 200);
    // 1 : 2000000000, a frame 0 wide (400, 100, 0, 400): the height follows the cursor.
    QTest::newRow("extreme proportion")
        << 1 << 2000000000 << QPoint(400, 499) << QList<QPoint>{{300, 450}} << QRect(400, 100, 0, 350);
}

void TestImageEditer::frameResizes() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QPoint, grip);
    QFETCH(QList<QPoint>, path);
    QFETCH(QRect, frame);
    for (bool ellipse : {false, true}) {
        Editor e(QSize(800, 600), picture(QSize(1200, 600)));
        if (ellipse)
            e->startEllipseClip(w, h);
        else
            e->startRectClip(w, h);
        drag(*e, grip, path);
        QCOMPARE(e->frame(), frame);
        // A frame without width or height is excused, because QRect::contains refuses a null
        // rectangle even when its corner lies inside.
        QVERIFY(e->frame().isEmpty() || e->imageRectInWidget().contains(e->frame()));
    }
}

void TestImageEditer::cursorZones_data() {
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<int>("zone");
    QTest::addColumn<int>("cursor");

    // Square frame (200, 100, 400, 400).
    QTest::newRow("inside") << QPoint(400, 300) << 1 << int(Qt::SizeAllCursor);
    // A corner reacts on both sides of the frame's edge, so this point above the frame still grips
    // it. Up to 9 pixels off count in these rows: (191, 491) is 9 and 8 away from the corner (200,
    // 499).
    QTest::newRow("top-left") << QPoint(205, 95) << 2 << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << QPoint(590, 108) << 3 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << QPoint(191, 491) << 4 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-right") << QPoint(605, 505) << 5 << int(Qt::SizeFDiagCursor);
    QTest::newRow("ten off is no corner") << QPoint(610, 505) << 0 << int(Qt::ArrowCursor);
    // The outermost line of the frame does not belong to the inside; away from the corners it
    // offers nothing to grip.
    QTest::newRow("on the edge") << QPoint(200, 300) << 0 << int(Qt::ArrowCursor);
    QTest::newRow("outside") << QPoint(100, 300) << 0 << int(Qt::ArrowCursor);
}

void TestImageEditer::cursorZones() {
    QFETCH(QPoint, at);
    QFETCH(int, zone);
    QFETCH(int, cursor);
    Editor e(QSize(800, 600), picture(QSize(1200, 600)));
    e->startRectClip(1, 1);
    QSignalSpy moves(&*e, &ImageEditer::sendMouseMove);
    // No button is held, so zone and cursor must follow from hovering alone. The signal carries
    // the position in widget coordinates, not relative to the picture or the frame.
    mouse(&*e, QEvent::MouseMove, at, Qt::NoButton);
    QCOMPARE(e->dragZone(), zone);
    QCOMPARE(int(e->cursor().shape()), cursor);
    QCOMPARE(moves.size(), 1);
    QCOMPARE(moves.first(), QVariantList({at.x(), at.y()}));
}

void TestImageEditer::cropSpaceRoundTrip_data() {
    QTest::addColumn<QSize>("pic");
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QPoint>("move");
    QTest::addColumn<QRect>("record");  // empty: only checked by the way back

    // Display 1000 x 500 equals the crop space; the source is twice as large.
    QTest::newRow("exact") << QSize(2000, 1000) << QSize(1000, 500) << 1 << 1 << QPoint(0, 0)
                           << QRect(250, 0, 500, 500);
    // One display pixel is one unit of the crop space here, so a move of 100 to the left shows
    // unchanged in the record: 250 becomes 150.
    QTest::newRow("exact, moved") << QSize(2000, 1000) << QSize(1000, 500) << 1 << 1 << QPoint(-100, 0)
                                  << QRect(150, 0, 500, 500);
    QTest::newRow("small picture") << QSize(400, 300) << QSize(800, 600) << 5 << 7 << QPoint(37, 0)
                                   << QRect();
    QTest::newRow("big portrait") << QSize(3000, 4500) << QSize(900, 700) << 7 << 5 << QPoint(0, 41)
                                  << QRect();
    QTest::newRow("odd sizes") << QSize(1333, 777) << QSize(1021, 613) << 3 << 2 << QPoint(-55, 13)
                               << QRect();
}

// A frame taken as a crop record and handed back with the photo lies where it was drawn.
void TestImageEditer::cropSpaceRoundTrip() {
    QFETCH(QSize, pic);
    QFETCH(QSize, widget);
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QPoint, move);
    QFETCH(QRect, record);
    for (bool ellipse : {false, true}) {
        Editor e(widget, picture(pic));
        if (ellipse)
            e->startEllipseClip(w, h);
        else
            e->startRectClip(w, h);
        const QPoint grip = e->frame().center();
        drag(*e, grip, {grip + move});
        // The same frame is read twice: in pixels of the displayed picture, for the comparison at
        // the end, and in the crop space, the form in which it is handed back.
        const QRect drawn = e->frameInImage();
        const QRect stored = e->clipRectInImage();
        const int shape = e->clipShape();
        QCOMPARE(shape, ellipse ? 1 : 0);
        if (!record.isEmpty())
            QCOMPARE(stored, record);
        QVERIFY(QRect(QPoint(0, 0), pic.scaled(1000, 1000, Qt::KeepAspectRatio)).contains(stored));

        e->setImage(picture(pic), "photo.jpg", stored, 1, shape == 1);
        // After setImage the crop is held in pixels of the source picture. It is mapped to the
        // displayed size, so that it can be compared with the frame as it was drawn.
        const QRect back = ImageOperation::mapRect(pic, e->cropRect(), e->displayImage().size());
        // Each conversion cuts to whole pixels of the smallest of the three pictures.
        const int smallest = qMin(pic.width(), pic.scaled(1000, 1000, Qt::KeepAspectRatio).width());
        // One lost pixel of the smallest picture may span several on the display. For 400 x 300
        // shown as 800 x 600 that is 800 / 400 = 2, plus 1 for the last cut, so 3 are allowed.
        const int tolerance = 1 + int(std::ceil(double(e->displayImage().width()) / smallest));
        QVERIFY2(std::abs(back.left() - drawn.left()) <= tolerance &&
                     std::abs(back.top() - drawn.top()) <= tolerance &&
                     std::abs(back.width() - drawn.width()) <= tolerance &&
                     std::abs(back.height() - drawn.height()) <= tolerance,
                 qPrintable(QString("drawn %1,%2 %3x%4, back %5,%6 %7x%8")
                                .arg(drawn.left())
                                .arg(drawn.top())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(back.left())
                                .arg(back.top())
                                .arg(back.width())
                                .arg(back.height())));
    }
}

void TestImageEditer::darkensOutsideOnlyInFinishedAlbum() {
    for (int album : {0, 1, 3}) {
        // The plain photo with its stored crop, then a new frame.
        Editor e(QSize(1000, 500), picture(QSize(2000, 1000)), album, QRect(250, 0, 500, 500));
        QImage shown = e->grab().toImage();
        const QColor outside = pixel(shown, QPoint(100, 250));
        QVERIFY(near(pixel(shown, QPoint(500, 250)), kBody));
        // The crop covers the columns 250 to 749, so column 100 is outside. The narrow tolerance
        // of 10 is needed because a slightly darkened kBody could still pass with 40.
        QCOMPARE(near(outside, kBody, 10), album != 1);

        e->startEllipseClip(1, 1);  // ellipse (250, 0, 500, 500)
        shown = e->grab().toImage();
        // The point is inside the square around the ellipse but 240 across and 240 down from its
        // centre, about 339 away where the radius is 250. It tells an elliptical cut-out from a
        // rectangular one.
        QCOMPARE(near(pixel(shown, QPoint(260, 10)), kBody, 10), album != 1);  // outside the ellipse
        QVERIFY(near(pixel(shown, QPoint(450, 250)), kBody, 10));
    }
}

// ---- comparisons ----

void TestImageEditer::pairComparison_data() {
    QTest::addColumn<int>("album");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("loadedAt");  // position of the loaded picture, -1 none

    // Position 0 is painted left and 1 right. In the raw album the photo on screen takes the left
    // side and the file from disk the right; in the finished album it is the other way round.
    QTest::newRow("raw album: raw left") << 0 << true << 2 << 1;
    QTest::newRow("finished album: raw left") << 1 << true << 2 << 0;
    QTest::newRow("rejected album: nothing") << 2 << true << 0 << -1;
    QTest::newRow("design album: nothing") << 3 << true << 0 << -1;
    // A counterpart that cannot be loaded keeps its entry with a null picture, so its half stays
    // black and the current photo does not move to the other side.
    QTest::newRow("missing counterpart") << 1 << false << 2 << 0;
}

void TestImageEditer::pairComparison() {
    QFETCH(int, album);
    QFETCH(bool, exists);
    QFETCH(int, entries);
    QFETCH(int, loadedAt);
    const QColor other(30, 60, 220);
    const QString path =
        m_dir.filePath(QString("counterpart_%1.png").arg(QTest::currentDataTag()).replace(' ', '_'));
    if (exists)
        QVERIFY(writePicture(path, picture(QSize(300, 300), other)));
    // The sides are chosen by the album in ImageData, so it is set before the comparison starts.
    // The photoType given to the painter stays at its default of 1 in every row.
    ImageData::getInstance()->setType(album, 0);

    Editor e(QSize(800, 400), picture(QSize(300, 300)));
    e->startCompare(path);
    QCOMPARE(e->paintMode(), 0);  // until the counterpart is there
    QTRY_COMPARE(e->paintMode(), 2);
    QCOMPARE(e->compareImages().size(), entries);
    const QImage shown = e->grab().toImage();
    if (entries == 0) {
        QCOMPARE(shown.pixelColor(200, 200), QColor(Qt::black));
        QCOMPARE(shown.pixelColor(600, 200), QColor(Qt::black));
        return;
    }
    QCOMPARE(e->compareImages().at(loadedAt).isNull(), !exists);
    QVERIFY(near(e->compareImages().at(1 - loadedAt).pixelColor(150, 150), kBody));
    // Each side is fitted into its half against the middle: 400 x 400 squares.
    const QColor left = pixel(shown, QPoint(200, 60));  // away from the centred texts
    const QColor right = pixel(shown, QPoint(600, 60));
    const QColor loadedColour = exists ? other : QColor(Qt::black);
    QVERIFY(near(loadedAt == 0 ? left : right, loadedColour));
    QVERIFY(near(loadedAt == 0 ? right : left, kBody));
}

// A comparison asked for again before the first load ends shows only the second.
void TestImageEditer::supersededPairLoadIgnored() {
    const QString small = m_dir.filePath("small_counterpart.png");
    QVERIFY(writePicture(small, picture(QSize(200, 200), QColor(200, 200, 30))));
    Editor e(QSize(800, 400), picture(QSize(300, 300)));
    // The large file ends after the small one. If its late result were accepted, it would replace
    // the 200 x 200 picture checked below.
    e->startCompare(bigPicturePath());
    e->startCompare(small);
    QTRY_COMPARE(e->paintMode(), 2);
    // Waits until the replaced load has ended too, and then lets the event loop deliver what it
    // may have queued. Checking earlier would pass without having tested the late result.
    QTRY_COMPARE(e->runningCompareLoads(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(e->compareImages().size(), 2);
    QCOMPARE(e->compareImages().at(0).size(), QSize(200, 200));
}

// A new picture ends the comparison: a load still running for the old one is ignored.
void TestImageEditer::newPictureDropsPendingComparison() {
    Editor e(QSize(800, 400), picture(QSize(300, 300)));
    e->startCompare(bigPicturePath());
    e->setImage(picture(QSize(500, 300)), "next.jpg", QRect(), 1, false);
    QTRY_COMPARE(e->runningCompareLoads(), 0);
    // Gives a result queued by the ended load its chance to arrive before the mode and the
    // pictures are checked.
    QCoreApplication::processEvents();
    QCOMPARE(e->paintMode(), 0);
    QVERIFY(e->compareImages().isEmpty());
}

// The painter destroyed during a load neither waits for its loaders nor ends the
// program (a running thread destroyed under it would): they end on their own.
void TestImageEditer::destroyedWhileLoading() {
    for (int i = 0; i < 3; ++i) {
        // The QPointer turns null when the painter is deleted, which confirms below that it is
        // really gone while its loads may still be running.
        QPointer<ImageEditer> editor = new ImageEditer;
        editor->resize(400, 300);
        editor->setImage(picture(QSize(300, 300)), "a.jpg", QRect(), 1, false);
        editor->startCompare(bigPicturePath());
        if (i > 0)
            editor->startCompare(bigPicturePath());  // one superseded load still running too
        delete editor.data();
        QVERIFY(editor.isNull());
        // Runs the pending events, among them any that the loaders sent, with the painter already
        // deleted.
        QCoreApplication::processEvents();
    }
}

void TestImageEditer::gridComparison() {
    QStringList paths;
    const QList<QColor> colours{Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan};
    for (int i = 0; i < colours.size(); ++i) {
        paths << m_dir.filePath(QString("grid_%1.png").arg(i));
        QImage img(300, 300, QImage::Format_RGB32);
        img.fill(colours.at(i));
        QVERIFY(img.save(paths.last()));
    }
    paths << m_dir.filePath("grid_missing.png");

    Editor e(QSize(900, 600), picture(QSize(300, 300)));
    e->startMultiCompare(paths.mid(0, 5));
    // The cells are reserved at once, one for each path, and filled as the loads end. Their order
    // therefore follows the paths and not the order in which the files are read.
    QCOMPARE(e->compareImages().size(), 5);
    QCOMPARE(e->paintMode(), 0);  // the plain photo stays until the first result
    // The mode changes with the first result, so it alone would let the test go on with empty
    // cells; the second condition waits for the rest.
    QTRY_VERIFY(e->paintMode() == 2 && std::none_of(e->compareImages().begin(), e->compareImages().end(),
                                                    [](const QImage& i) { return i.isNull(); }));
    // Five pictures in 3 x 3 cells of 300 x 200, row by row; the last four cells empty.
    QImage shown = e->grab().toImage();
    for (int i = 0; i < 5; ++i) {
        const QPoint centre((i % 3) * 300 + 150, (i / 3) * 200 + 100);
        QCOMPARE(shown.pixelColor(centre), colours.at(i));
    }
    for (int i = 5; i < 9; ++i)
        QCOMPARE(shown.pixelColor((i % 3) * 300 + 150, (i / 3) * 200 + 100), QColor(Qt::black));
    // The first point lies on the line between the upper two rows, the second on the line between
    // the first two columns, down in the empty third row. The lines are thus drawn through empty
    // cells as well.
    QCOMPARE(shown.pixelColor(450, 200), QColor(Qt::darkGray));  // a grid line
    QCOMPARE(shown.pixelColor(300, 500), QColor(Qt::darkGray));

    // Two photos are shown as a pair; a missing one keeps its place empty.
    e->startMultiCompare({paths.at(1), paths.at(5)});
    // The missing file leaves a null picture whether its load has failed or has not yet run, so
    // the loads are waited for before the empty place is taken as a result.
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE(e->compareImages().size(), 2);
    QTRY_VERIFY(!e->compareImages().at(0).isNull());
    shown = e->grab().toImage();
    QCOMPARE(shown.pixelColor(300, 300), QColor(Qt::green));  // 300 x 300 against the middle
    QCOMPARE(shown.pixelColor(600, 300), QColor(Qt::black));
}

// Results of a grid comparison replaced by another never land in the new one's cells.
void TestImageEditer::supersededGridIgnored() {
    QStringList first;
    QStringList second;
    for (int i = 0; i < 4; ++i) {
        // Both lists have four files, so a red result that came late would have a blue cell of the
        // same number to land in.
        first << m_dir.filePath(QString("first_%1.png").arg(i));
        second << m_dir.filePath(QString("second_%1.png").arg(i));
        QImage img(100, 100, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(first.last()));
        img.fill(Qt::blue);
        QVERIFY(img.save(second.last()));
    }
    Editor e(QSize(400, 400), picture(QSize(300, 300)));
    // Which load ends first varies from run to run, so the replacement is repeated to meet more
    // than one order.
    for (int round = 0; round < 5; ++round) {
        e->startMultiCompare(first);
        e->startMultiCompare(second);
        QThreadPool::globalInstance()->waitForDone();
        QTRY_VERIFY(std::none_of(e->compareImages().begin(), e->compareImages().end(),
                                 [](const QImage& i) { return i.isNull(); }));
        // All cells may be filled while results of the first list are still queued. These passes
        // deliver them before the colours are checked.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        for (const QImage& img : e->compareImages())
            QCOMPARE(img.pixelColor(50, 50), QColor(Qt::blue));
    }
}

// ---- the rotation save ----

void TestImageEditer::rotationSave() {
    QTemporaryDir order;
    QVERIFY(OrderPaths::setOrderBase(order.path()));
    // The original is spelled in upper case on disk; the thumbnails use the key.
    QVERIFY(writePicture(OrderPaths::fineDir() + "IMG_1.JPG", picture(QSize(64, 48))));
    QVERIFY(writePicture(OrderPaths::fineThumbDir() + "IMG_1.jpg", picture(QSize(40, 30))));
    QVERIFY(writePicture(OrderPaths::fineThumb2250Dir() + "IMG_1.jpg", picture(QSize(80, 60))));
    QVERIFY(writePicture(OrderPaths::fineThumb100Dir() + "IMG_1.jpg", picture(QSize(20, 15))));
    QVERIFY(writePicture(OrderPaths::fineDir() + "img_2.jpg", picture(QSize(64, 48))));
    ImageData::getInstance()->importImage(SELE);
    // The list holds the name with a small suffix although the file on disk is written in
    // capitals. The save has to find the real file from that key.
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), QString("IMG_1.jpg"));

    // The photo is captured when the save starts; a later page turn does not change it.
    const PhotoFiles files = ImageEditer::currentPhotoFiles();
    ImageData::getInstance()->next();

    ImageEditer editor;
    QSignalSpy done(&editor, &ImageEditer::rotateFinished);
    // 450 degrees is one full turn and a quarter, so the 64 x 48 original must end as 48 x 64. The
    // signal is expected directly after the call, without waiting, because the save does its work
    // before it returns.
    editor.updateImageLib(0, 90 + 360, files);
    QCOMPARE(done.size(), 1);

    const QImage original(OrderPaths::fineDir() + "IMG_1.JPG");
    QCOMPARE(original.size(), QSize(48, 64));
    QVERIFY(near(original.pixelColor(47 - 2, 2), kCorner));  // turned clockwise
    QVERIFY(editor.rotateError().isEmpty());
    // Every copy shows the turn of its original.
    QCOMPARE(QImage(OrderPaths::fineThumbDir() + "IMG_1.jpg").size(), QSize(30, 40));
    QCOMPARE(QImage(OrderPaths::fineThumb2250Dir() + "IMG_1.jpg").size(), QSize(60, 80));
    QCOMPARE(QImage(OrderPaths::fineThumb100Dir() + "IMG_1.jpg").size(), QSize(15, 20));
    // The page has been turned to this photo before the save, so its unchanged size shows that the
    // captured files were used and not the current ones.
    QCOMPARE(QImage(OrderPaths::fineDir() + "img_2.jpg").size(), QSize(64, 48));
    QVERIFY(!QFileInfo::exists(OrderPaths::fineDir() + "IMG_1.jpg"));  // no second file

    // Direction 1 goes with a negative angle, as direction 0 goes with a positive one. Turning
    // back also shows that the same captured PhotoFiles can serve more than one save.
    editor.updateImageLib(1, -90, files);  // anticlockwise back
    QCOMPARE(QImage(OrderPaths::fineDir() + "IMG_1.JPG").size(), QSize(64, 48));
    // Two originals are still all there is in the folder, so neither a second spelling nor a
    // leftover of the rewriting stays behind.
    QCOMPARE(QDir(OrderPaths::fineDir()).entryList(QDir::Files).size(), 2);

    // A photo that cannot be read is left as it is; the save still reports its end.
    PhotoFiles missing = files;
    // The copy gets the name and thumbnail paths of a photo that does not exist, so that the
    // failing save is not pointed at the files checked above.
    missing.name = "gone.jpg";
    missing.thumbPath = OrderPaths::fineThumbDir() + "gone.jpg";
    missing.thumb2250Path = OrderPaths::fineThumb2250Dir() + "gone.jpg";
    editor.updateImageLib(0, 90, missing);
    // This is the third save on the same editor, and the failed one reports its end like the two
    // before it. Whoever waits for the signal has to read rotateError() to learn how it went.
    QCOMPARE(done.size(), 3);
    QVERIFY(!QFileInfo::exists(missing.filePath()));
    QVERIFY2(editor.rotateError().contains("gone.jpg"), qPrintable(editor.rotateError()));
}

void TestImageEditer::rotationSaveWithoutTurnRewritesNothing_data() {
    QTest::addColumn<int>("direction");
    QTest::addColumn<int>("angle");
    QTest::newRow("no turn") << 0 << 0;
    // -360 leaves the picture as it was, so it counts as no turn although the angle is not 0.
    QTest::newRow("full turn") << 1 << -360;
    // Only the directions 0 and 1 save; with 2 the angle of 90 is ignored.
    QTest::newRow("other direction") << 2 << 90;
}

void TestImageEditer::rotationSaveWithoutTurnRewritesNothing() {
    QFETCH(int, direction);
    QFETCH(int, angle);
    QTemporaryDir order;
    QVERIFY(OrderPaths::setOrderBase(order.path()));
    QVERIFY(writePicture(OrderPaths::fineDir() + "a.jpg", picture(QSize(64, 48))));
    QFile file(OrderPaths::fineDir() + "a.jpg");
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The bytes are compared and not the picture, because encoding a JPEG again may change the
    // file even where the picture looks the same.
    const QByteArray before = file.readAll();
    file.close();
    // The album and the name are all that is set here, so the paths come from these two and no
    // import of the order is needed.
    Image image;
    image.setType(SELE);
    image.setName("a.jpg");

    ImageEditer editor;
    QSignalSpy done(&editor, &ImageEditer::rotateFinished);
    editor.updateImageLib(direction, angle, PhotoFiles(image));
    // The end is reported even when there was nothing to rewrite, so a caller waiting for the
    // signal is not left hanging.
    QCOMPARE(done.size(), 1);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
}

// Supplies main() with the application object that widgets need. The class is declared in this
// source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestImageEditer)
#include "tst_imageediter.moc"
