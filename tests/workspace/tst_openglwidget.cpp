// The room view with a real GL context (KESTRIMO_NEEDS_DISPLAY: runs on the shared
// Xvfb with Mesa): a template rendered with a dropped photo in its frame, the photo's
// corners on the frame's corners; drops inside, outside and without a photo; a second
// template; overlapping frames; and templates skipped for a bad picture or frame file.
#include "windowtitles.h"
#include "workspace/openglwidget.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QColor kWall(120, 120, 120);

bool writeFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A 400 x 300 template picture of one colour and its frame file.
QString writeTemplate(const QString& dir, const QString& name, const QByteArray& frames,
                      const QColor& colour = kWall) {
    const QString path = dir + "/" + name;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(colour);
    if (!img.save(path, "PNG"))
        return QString();
    if (!frames.isNull() && !writeFile(OpenGlWidget::frameFilePath(path), frames))
        return QString();
    return path;
}

// A photo whose four quarters have their own colours.
QImage quarteredPhoto() {
    QImage img(200, 100, QImage::Format_RGB32);
    QPainter p(&img);
    p.fillRect(0, 0, 100, 50, Qt::red);        // top-left
    p.fillRect(100, 0, 100, 50, Qt::green);    // top-right
    p.fillRect(0, 50, 100, 50, Qt::blue);      // bottom-left
    p.fillRect(100, 50, 100, 50, Qt::yellow);  // bottom-right
    return img;
}

// Drops something at pos; returns whether the drop was accepted.
bool drop(OpenGlWidget& view, const QPoint& pos) {
    QMimeData data;
    data.setText("dsc_0001.jpg");
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &enter);
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &event);
    return event.isAccepted();
}

QImage rendered(OpenGlWidget& view) {
    view.updateGL();
    return view.grabFrameBuffer();
}

bool near(const QColor& a, const QColor& b) {
    return qAbs(a.red() - b.red()) < 30 && qAbs(a.green() - b.green()) < 30 && qAbs(a.blue() - b.blue()) < 30;
}

#define QCOMPARE_COLOUR(actual, expected) \
    QVERIFY2(near(actual, expected),      \
             qPrintable(QString("%1 instead of %2").arg(actual.name(), QColor(expected).name())))

}  // namespace

class TestOpenGlWidget : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rendersPhotoInFrame();
    void dropsOutsideOrWithoutPhotoIgnored();
    void secondTemplateStartsEmpty();
    void overlappingFramesFirstWins();
    void followsResize();
    void badTemplatesSkipped_data();
    void badTemplatesSkipped();
    void neverTitledForm();

private:
    QTemporaryDir* m_dir = nullptr;
    OpenGlWidget* m_view = nullptr;
};

void TestOpenGlWidget::init() {
    m_dir = new QTemporaryDir;
    m_view = new OpenGlWidget;
    m_view->resize(800, 600);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QVERIFY(m_view->isValid());
}

void TestOpenGlWidget::cleanup() {
    delete m_view;
    delete m_dir;
}

void TestOpenGlWidget::rendersPhotoInFrame() {
    OpenGlWidget& view = *m_view;
    const QString path = writeTemplate(m_dir->path(), "bed.png", "1\n10,20\n10,220\n310,220\n310,20\n");
    QVERIFY(view.loadTemplate(path));
    QCOMPARE(view.textureCount(), 2);
    QVERIFY(!view.framesShown());

    // The template fills the view (scale 2) and the frame is not drawn yet.
    QImage shot = rendered(view);
    QCOMPARE(shot.size(), QSize(800, 600));
    QCOMPARE_COLOUR(shot.pixelColor(300, 200), kWall);
    QCOMPARE_COLOUR(shot.pixelColor(700, 500), kWall);
    QCOMPARE(view.framePolygons().first(),
             QPolygon({QPoint(20, 40), QPoint(20, 440), QPoint(620, 440), QPoint(620, 40)}));

    view.setImage(quarteredPhoto());
    view.setDragging(true);
    QVERIFY(!drop(view, QPoint(300, 200)));  // laid into the frame, the drop itself unaccepted
    QVERIFY(view.framesShown());
    QVERIFY(view.frameFilled(0));

    shot = rendered(view);
    // The photo's corners lie on the frame's corners: (20, 40) top-left ... (620, 40) top-right.
    QCOMPARE_COLOUR(shot.pixelColor(40, 60), QColor(Qt::red));
    QCOMPARE_COLOUR(shot.pixelColor(600, 60), QColor(Qt::green));
    QCOMPARE_COLOUR(shot.pixelColor(40, 420), QColor(Qt::blue));
    QCOMPARE_COLOUR(shot.pixelColor(600, 420), QColor(Qt::yellow));
    QCOMPARE_COLOUR(shot.pixelColor(700, 300), kWall);  // outside the frame
    QCOMPARE_COLOUR(shot.pixelColor(10, 10), kWall);

    // A frame dropped on again takes the new photo.
    QImage plain(50, 50, QImage::Format_RGB32);
    plain.fill(Qt::magenta);
    view.setImage(plain);
    drop(view, QPoint(100, 100));
    shot = rendered(view);
    QCOMPARE_COLOUR(shot.pixelColor(40, 60), QColor(Qt::magenta));
    QCOMPARE_COLOUR(shot.pixelColor(600, 420), QColor(Qt::magenta));
}

void TestOpenGlWidget::dropsOutsideOrWithoutPhotoIgnored() {
    OpenGlWidget& view = *m_view;
    QVERIFY(view.loadTemplate(writeTemplate(m_dir->path(), "t.png", "1\n10,20\n10,220\n310,220\n310,20\n")));
    view.setImage(quarteredPhoto());

    drop(view, QPoint(300, 200));  // no photo ready yet
    QVERIFY(!view.framesShown());
    QVERIFY(!view.frameFilled(0));

    view.setDragging(true);
    drop(view, QPoint(700, 200));  // outside every frame
    QVERIFY(!view.framesShown());
    QVERIFY(!view.frameFilled(0));
    QCOMPARE_COLOUR(rendered(view).pixelColor(300, 200), kWall);
}

// A second template shows without frames, and takes a drop only after a photo was
// handed over again.
void TestOpenGlWidget::secondTemplateStartsEmpty() {
    OpenGlWidget& view = *m_view;
    QVERIFY(view.loadTemplate(writeTemplate(m_dir->path(), "a.png", "1\n10,20\n10,220\n310,220\n310,20\n")));
    view.setImage(quarteredPhoto());
    view.setDragging(true);
    drop(view, QPoint(300, 200));
    QVERIFY(view.framesShown());

    const QColor other(200, 170, 120);
    QVERIFY(view.loadTemplate(
        writeTemplate(m_dir->path(), "b.png",
                      "2\n0,0\n0,100\n100,100\n100,0\n200,100\n200,200\n300,200\n300,100\n", other)));
    QCOMPARE(view.textureCount(), 3);
    QVERIFY(!view.framesShown());
    QVERIFY(!view.isDragging());
    QCOMPARE(view.currentFrame(), 0);
    QImage shot = rendered(view);
    QCOMPARE_COLOUR(shot.pixelColor(100, 100), other);

    drop(view, QPoint(500, 300));
    QVERIFY(!view.framesShown());
    view.setDragging(true);
    drop(view, QPoint(500, 300));  // the second frame: (400, 200) to (600, 400)
    QCOMPARE(view.currentFrame(), 1);
    QVERIFY(view.frameFilled(1));
    QVERIFY(!view.frameFilled(0));
    shot = rendered(view);
    QCOMPARE_COLOUR(shot.pixelColor(420, 220), QColor(Qt::red));
    QCOMPARE_COLOUR(shot.pixelColor(100, 100), QColor(Qt::white));  // a frame without a photo
}

void TestOpenGlWidget::overlappingFramesFirstWins() {
    OpenGlWidget& view = *m_view;
    QVERIFY(view.loadTemplate(writeTemplate(
        m_dir->path(), "o.png", "2\n0,0\n0,200\n200,200\n200,0\n100,100\n100,300\n300,300\n300,100\n")));
    view.setImage(quarteredPhoto());
    view.setDragging(true);
    drop(view, QPoint(300, 300));  // inside both
    QCOMPARE(view.currentFrame(), 0);
    QVERIFY(view.frameFilled(0));
    QVERIFY(!view.frameFilled(1));
    drop(view, QPoint(500, 500));  // only in the second
    QCOMPARE(view.currentFrame(), 1);
    QVERIFY(view.frameFilled(1));
}

void TestOpenGlWidget::followsResize() {
    OpenGlWidget& view = *m_view;
    QVERIFY(view.loadTemplate(writeTemplate(m_dir->path(), "r.png", "1\n10,20\n10,220\n310,220\n310,20\n")));
    view.resize(1000, 600);
    QTRY_COMPARE(view.size(), QSize(1000, 600));
    const QImage shot = rendered(view);
    QCOMPARE(view.framePolygons().first(),
             QPolygon({QPoint(120, 40), QPoint(120, 440), QPoint(720, 440), QPoint(720, 40)}));
    QCOMPARE(view.templateQuad().last(), QPointF(0.8, 1.0));
    QCOMPARE_COLOUR(shot.pixelColor(50, 300), QColor(Qt::black));  // beside the fitted template
    QCOMPARE_COLOUR(shot.pixelColor(150, 300), kWall);
    view.setImage(quarteredPhoto());
    view.setDragging(true);
    drop(view, QPoint(130, 60));
    QVERIFY(view.framesShown());
    drop(view, QPoint(110, 60));  // left of the moved frame
    QCOMPARE_COLOUR(rendered(view).pixelColor(140, 60), QColor(Qt::red));
}

void TestOpenGlWidget::badTemplatesSkipped_data() {
    QTest::addColumn<QByteArray>("frames");  // null: no frame file
    QTest::addColumn<bool>("badPicture");
    QTest::newRow("no frame file") << QByteArray() << false;
    QTest::newRow("count no number") << QByteArray("x\n") << false;
    QTest::newRow("short file") << QByteArray("1\n10,20\n10,220\n") << false;
    QTest::newRow("negative count") << QByteArray("-4\n") << false;
    QTest::newRow("corner no pair") << QByteArray("1\n10;20\n10,220\n310,220\n310,20\n") << false;
    QTest::newRow("picture unreadable") << QByteArray("1\n10,20\n10,220\n310,220\n310,20\n") << true;
}

// A template that cannot be shown properly is skipped: the view keeps the template,
// frames and photos it showed.
void TestOpenGlWidget::badTemplatesSkipped() {
    QFETCH(QByteArray, frames);
    QFETCH(bool, badPicture);
    OpenGlWidget& view = *m_view;
    QVERIFY(
        view.loadTemplate(writeTemplate(m_dir->path(), "good.png", "1\n10,20\n10,220\n310,220\n310,20\n")));
    view.setImage(quarteredPhoto());
    view.setDragging(true);
    drop(view, QPoint(300, 200));

    QString bad = writeTemplate(m_dir->path(), "bad.png", frames, Qt::cyan);
    QVERIFY(!bad.isEmpty());
    if (badPicture)
        QVERIFY(writeFile(bad, "not a picture"));
    QVERIFY(!view.loadTemplate(bad));
    QCOMPARE(view.frames().size(), 1);
    QVERIFY(view.framesShown());
    QVERIFY(view.isDragging());
    const QImage shot = rendered(view);
    QCOMPARE_COLOUR(shot.pixelColor(40, 60), QColor(Qt::red));
    QCOMPARE_COLOUR(shot.pixelColor(700, 500), kWall);
}

// Made without a parent and then put into a scroll area, as the large view does: the
// native window it got on the way has no title the form designer left ("Form", "Dialog").
void TestOpenGlWidget::neverTitledForm() {
    QScrollArea area;
    auto* view = new OpenGlWidget();
    view->winId();
    area.setWidget(view);
    area.resize(500, 400);
    area.show();
    QVERIFY(QTest::qWaitForWindowExposed(&area));
    QVERIFY(view->windowHandle());
    QVERIFY2(windowsWithDesignerTitle().isEmpty(), qPrintable(windowsWithDesignerTitle().join(", ")));
}

QTEST_MAIN(TestOpenGlWidget)
#include "tst_openglwidget.moc"
