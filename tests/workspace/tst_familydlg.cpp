// Room-effect templates without a GL context: the frame file (its path, its parsing
// and what counts as malformed), the fitted frame polygons and GL quads, and the
// template chooser listing a folder, skipping templates with a bad frame file,
// receiving its icons and handing on the chosen template.
#include "boxrecorder.h"
#include "demostudio.h"
#include "standinfixture.h"
#include "workspace/familydlg.h"
#include "workspace/openglwidget.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

namespace {

// A count line, then four "x,y" lines per frame in template pixels. This one is 300 x 200 with its
// top-left at (10, 20), which leaves room on every side of a 400 x 300 template.
const char* const kOneFrame = "1\n10,20\n10,220\n310,220\n310,20\n";

// Creates missing parent folders first, since QFile::open does not. An empty `data` still leaves a
// file of zero bytes and returns true, because 0 bytes written equals its size.
bool writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A null `frameFile` writes the picture alone, while an empty one would write an empty frame file.
// The default gives a valid single frame.
bool writeTemplate(const QString& path, const QColor& colour, const QByteArray& frameFile = kOneFrame) {
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(colour);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Lower-casing makes "A.JPG" compare like "a.jpg"; a suffix other than png or bmp is saved as
    // JPEG.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == "png" ? "PNG" : suffix == "bmp" ? "BMP" : "JPEG";
    return img.save(path, format) &&
           (frameFile.isNull() || writeFile(OpenGlWidget::frameFilePath(path), frameFile));
}

QStringList texts(QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Reads the middle pixel, where the picture lies even when white bands surround it. An item
// without an icon gives an invalid colour, so callers wait for the icon first.
QColor iconCentre(QListWidgetItem* item) {
    const QImage img = item->icon().pixmap(100, 100).toImage();
    return img.isNull() ? QColor() : img.pixelColor(img.width() / 2, img.height() / 2);
}

}  // namespace

// Qt Test runs the private slots in declaration order, once per row where a matching `_data` slot
// exists, with cleanup() after each run. The tests build their own folders and choosers, so they
// share only process-wide state such as the thread pool and the working folder.
class TestFamilyDlg : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void frameFilePath_data();
    void frameFilePath();
    void readFrames_data();
    void readFrames();
    void polygonsAndQuads_data();
    void polygonsAndQuads();

    void listsTemplatesOfAFolder();
    void missingFolder_data();
    void missingFolder();
    void refillDropsEarlierIcons();
    void demoTemplates();
    void roomViewWithoutDisplay();
};

// Jobs left in the global pool by one test would otherwise run on into the next.
void TestFamilyDlg::cleanup() {
    QThreadPool::globalInstance()->waitForDone();
}

void TestFamilyDlg::frameFilePath_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("frames");
    QTest::newRow("jpg") << "/t/模板/卧室/a.jpg"
                         << "/t/模板/卧室/a.txt";
    // The last dot alone starts the suffix: "a.b.jpg" keeps "a.b".
    QTest::newRow("two dots") << "/t/a.b.jpg"
                              << "/t/a.b.txt";
    QTest::newRow("upper-case suffix") << "/t/A.JPEG"
                                       << "/t/A.txt";
    // Here and in the next row the folder has a dot. Without a suffix on the file name, cutting
    // the path at its last dot would give "/t/v1.txt" instead of "/t/v1.2/bed.txt".
    QTest::newRow("dot in a folder") << "/t/v1.2/bed.png"
                                     << "/t/v1.2/bed.txt";
    QTest::newRow("no suffix") << "/t/v1.2/bed"
                               << "/t/v1.2/bed.txt";
}

void TestFamilyDlg::frameFilePath() {
    QFETCH(QString, picture);
    QFETCH(QString, frames);
    QCOMPARE(OpenGlWidget::frameFilePath(picture), frames);
}

void TestFamilyDlg::readFrames_data() {
    QTest::addColumn<QByteArray>("content");  // null: no file
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("count");

    QTest::newRow("one frame") << QByteArray(kOneFrame) << true << 1;
    // The BOM stands in its own literal because a hex escape runs on over following hex digits:
    // "\xBF2" would be read as one escape. The second frame's first corner, " 1 , 2 ", must come
    // out as (1, 2).
    QTest::newRow("windows line ends, BOM, spaces")
        << QByteArray(
               "\xEF\xBB\xBF"
               "2\r\n10,20\r\n10,220\r\n310,220\r\n310,20\r\n 1 , 2 \r\n1,9\r\n9,9\r\n9,1\r\n")
        << true << 2;
    // Zero frames is a valid file, unlike an empty one, which lacks the count line.
    QTest::newRow("no frames") << QByteArray("0\n") << true << 0;
    QTest::newRow("blank lines after") << QByteArray(kOneFrame) + "\n\n" << true << 1;
    QTest::newRow("count no number") << QByteArray("one\n10,20\n10,220\n310,220\n310,20\n") << false << 0;
    QTest::newRow("negative count") << QByteArray("-1\n") << false << 0;
    // A count of 2 needs eight corner lines and five are there. The first frame is complete, yet
    // none may be handed back.
    QTest::newRow("too few corner lines")
        << QByteArray("2\n10,20\n10,220\n310,220\n310,20\n1,1\n") << false << 0;
    QTest::newRow("corner without comma") << QByteArray("1\n10 20\n10,220\n310,220\n310,20\n") << false << 0;
    QTest::newRow("corner with text") << QByteArray("1\n10,20\nx,220\n310,220\n310,20\n") << false << 0;
    QTest::newRow("three numbers") << QByteArray("1\n10,20,30\n10,220\n310,220\n310,20\n") << false << 0;
    // QByteArray("") is empty but not null, so a file is written; the null value in the next row
    // means no file at all.
    QTest::newRow("empty file") << QByteArray("") << false << 0;
    QTest::newRow("missing file") << QByteArray() << false << 0;
}

void TestFamilyDlg::readFrames() {
    QFETCH(QByteArray, content);
    QFETCH(bool, ok);
    QFETCH(int, count);
    QTemporaryDir dir;
    const QString path = dir.filePath("frames.txt");
    if (!content.isNull())
        QVERIFY(writeFile(path, content));
    QList<TemplateFrame> frames;
    QString why;
    QCOMPARE(OpenGlWidget::readFrames(path, &frames, &why), ok);
    // The reason is filled exactly when reading fails.
    QCOMPARE(why.isEmpty(), ok);
    QCOMPARE(frames.size(), count);
    // Rows with a positive count begin with the corners of kOneFrame, so fixed values can be
    // compared whatever the row.
    if (count > 0) {
        // The four lines receive the photo's top-left, bottom-left, bottom-right, top-right.
        const TemplateFrame& f = frames.first();
        QCOMPARE(f.index, 0);
        QCOMPARE(f.topLeft, QPointF(10, 20));
        QCOMPARE(f.bottomLeft, QPointF(10, 220));
        QCOMPARE(f.bottomRight, QPointF(310, 220));
        QCOMPARE(f.topRight, QPointF(310, 20));
    }
    if (count > 1) {
        QCOMPARE(frames.at(1).index, 1);
        QCOMPARE(frames.at(1).topLeft, QPointF(1, 2));
        QCOMPARE(frames.at(1).topRight, QPointF(9, 1));
    }
}

void TestFamilyDlg::polygonsAndQuads_data() {
    QTest::addColumn<QSize>("widget");
    QTest::addColumn<QPolygon>("polygon");
    QTest::addColumn<double>("quadX");  // right edge of the template quad
    // Top edge of the template quad. GL coordinates span -1 to 1, so a centred quad's edge equals
    // drawn size divided by widget size.
    QTest::addColumn<double>("quadY");

    // A 400 x 300 template with the frame of kOneFrame.
    QTest::newRow("scale 2, no offset")
        << QSize(800, 600) << QPolygon({QPoint(20, 40), QPoint(20, 440), QPoint(620, 440), QPoint(620, 40)})
        << 1.0 << 1.0;
    // The scale is the smaller of 1000/400 = 2.5 and 600/300 = 2. The template is drawn 800 wide,
    // leaving (1000 - 800) / 2 = 100 on the left: x 10 becomes 10 * 2 + 100 = 120, and the quad
    // ends at 800/1000 = 0.8.
    QTest::newRow("scale 2, x offset 100")
        << QSize(1000, 600)
        << QPolygon({QPoint(120, 40), QPoint(120, 440), QPoint(720, 440), QPoint(720, 40)}) << 0.8 << 1.0;
    // Width limits the scale to 600/400 = 1.5, so the drawn height is 450 and the offset 75: y 20
    // becomes 20 * 1.5 + 75 = 105, and the quad reaches 450/600 = 0.75.
    QTest::newRow("scale 1.5, y offset 75")
        << QSize(600, 600) << QPolygon({QPoint(15, 105), QPoint(15, 405), QPoint(465, 405), QPoint(465, 105)})
        << 1.0 << 0.75;
}

void TestFamilyDlg::polygonsAndQuads() {
    QFETCH(QSize, widget);
    QFETCH(QPolygon, polygon);
    QFETCH(double, quadX);
    QFETCH(double, quadY);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath("f.txt"), kOneFrame));
    QList<TemplateFrame> frames;
    QVERIFY(OpenGlWidget::readFrames(dir.filePath("f.txt"), &frames));

    const QList<QPolygon> polygons = OpenGlWidget::computeFramePolygons(frames, widget, QSize(400, 300));
    QCOMPARE(polygons.size(), 1);
    QCOMPARE(polygons.first(), polygon);

    // computeTemplateQuad takes the drawn size, not the template's own, so the scale is applied
    // first.
    const double s = OpenGlWidget::fitScale(widget, QSize(400, 300));
    const GlQuad quad = OpenGlWidget::computeTemplateQuad(widget, 400 * s, 300 * s);
    // The corners run top-left, bottom-left, bottom-right, top-right, the same order as in the
    // frame file. Photo and template corners would mismatch if one order changed alone.
    QCOMPARE(quad, GlQuad({QPointF(-quadX, quadY), QPointF(-quadX, -quadY), QPointF(quadX, -quadY),
                           QPointF(quadX, quadY)}));
    // Input is a fraction of the widget with y downwards, output has y upwards: (0.25, 0.75) gives
    // 2 * 0.25 - 1 = -0.5 and 1 - 2 * 0.75 = -0.5.
    QCOMPARE(OpenGlWidget::toGlCoord(0, 0), QPointF(-1, 1));
    QCOMPARE(OpenGlWidget::toGlCoord(1, 1), QPointF(1, -1));
    QCOMPARE(OpenGlWidget::toGlCoord(0.25, 0.75), QPointF(-0.5, -0.5));
    // A template size that is not valid gives scale 0 and no polygons rather than a division by a
    // useless size.
    QCOMPARE(OpenGlWidget::fitScale(widget, QSize()), 0.0);
    QVERIFY(OpenGlWidget::computeFramePolygons(frames, widget, QSize()).isEmpty());
}

void TestFamilyDlg::listsTemplatesOfAFolder() {
    QTemporaryDir dir;
    const QString folder = dir.path() + "/模板/卧室/";
    // Written before "A.JPG" so that creation order differs from the expected list order.
    QVERIFY(writeTemplate(folder + "b.jpeg", Qt::red));
    QVERIFY(writeTemplate(folder + "A.JPG", Qt::green));
    QVERIFY(writeTemplate(folder + "c.png", Qt::blue));
    QVERIFY(writeTemplate(folder + "d.bmp", Qt::yellow));
    // Two frames, and a second dot in the name: the frame file is "e.a.txt".
    QVERIFY(writeTemplate(folder + "e.a.jpg", Qt::cyan, "2\n1,1\n1,9\n9,9\n9,1\n2,2\n2,8\n8,8\n8,2\n"));
    QVERIFY(writeTemplate(folder + "f.gif.txt.jpg", Qt::gray, "0\n"));  // no frames: still a template
    QVERIFY(writeFile(folder + "g.gif", "GIF89a"));                     // not a template picture
    QVERIFY(QDir().mkpath(folder + "h.jpg"));                           // a folder, not a picture
    QVERIFY(writeTemplate(folder + "i.jpg", Qt::red, QByteArray()));    // no frame file
    QVERIFY(writeTemplate(folder + "j.jpg", Qt::red, "1\n10,20\n"));    // malformed frame file
    QVERIFY(writeTemplate(folder + "k.jpg", Qt::red, "abc\n"));         // malformed count

    FamilyDlg chooser;
    BoxRecorder recorder;
    chooser.loadTemplates(folder);
    auto* list = chooser.findChild<QListWidget*>("listWidget");
    // The label shows the suffix in lower case ("A.JPG" is listed as "A.jpg"), while
    // templatePaths() keeps the spelling on disk. Labels and paths must stay in the same row
    // order.
    QCOMPARE(texts(list), QStringList({"A.jpg", "b.jpeg", "c.png", "d.bmp", "e.a.jpg", "f.gif.txt.jpg"}));
    QCOMPARE(chooser.templatePaths(),
             QStringList({folder + "A.JPG", folder + "b.jpeg", folder + "c.png", folder + "d.bmp",
                          folder + "e.a.jpg", folder + "f.gif.txt.jpg"}));
    // Skipped templates raise no message box.
    QCOMPARE(recorder.count(), 0);
    QCOMPARE(list->item(0)->toolTip(), QString("A.jpg"));
    QCOMPARE(list->item(0)->sizeHint(), QSize(100, 130));
    QCOMPARE(list->viewMode(), QListView::IconMode);
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);

    // Each item gets its icon from a background job: the picture on a white square.
    const QList<QColor> colours{Qt::green, Qt::red, Qt::blue, Qt::yellow};
    for (int i = 0; i < colours.size(); ++i) {
        // QTRY_VERIFY runs the event loop while it waits, which lets results from the worker reach
        // the GUI thread.
        QTRY_VERIFY(!list->item(i)->icon().isNull());
        const QColor centre = iconCentre(list->item(i));
        // JPEG is lossy, so a channel may be off by less than 40; the first two rows are JPEG
        // files.
        QVERIFY2(qAbs(centre.red() - colours.at(i).red()) < 40 &&
                     qAbs(centre.green() - colours.at(i).green()) < 40 &&
                     qAbs(centre.blue() - colours.at(i).blue()) < 40,
                 qPrintable(centre.name()));
    }
    chooser.updateThumbIcon(99, QPixmap(10, 10));  // a row that does not exist: ignored
    chooser.updateThumbIcon(-1, QPixmap(10, 10));

    // A double click hands on the template's full path.
    QString chosen;
    // The signal passes a non-const reference, so the lambda takes one too. Sender and receiver
    // live in one thread, so the call is direct and `chosen` is set before the emit returns.
    connect(&chooser, &FamilyDlg::sendFamilyBigPicPath, &chooser, [&](QString& path) { chosen = path; });
    // Row 2 must map to the third path, c.png.
    emit list->itemDoubleClicked(list->item(2));
    QCOMPARE(chosen, folder + "c.png");
}

void TestFamilyDlg::missingFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("missing") << "/nonexistent/模板/客厅/";
    // A relative path, as results when nothing stands before the room folder. The test creates
    // this very folder below its working folder.
    QTest::newRow("no template root") << "模板/其他/";
    QTest::newRow("empty") << "";
}

void TestFamilyDlg::missingFolder() {
    QFETCH(QString, folder);
    QTemporaryDir dir;
    // A template folder below the working folder is never taken for a missing root.
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    // A valid template, so a lookup relative to the working folder would list one row and show no
    // warning.
    QVERIFY(writeTemplate(dir.path() + "/模板/其他/a.jpg", Qt::red));

    FamilyDlg chooser;
    BoxRecorder recorder;
    chooser.loadTemplates(folder);
    // Restored before the comparisons, because a failing QCOMPARE leaves the function at once and
    // later tests would inherit the temporary folder.
    QDir::setCurrent(before);
    // The warning repeats the folder as it was passed in, even when it is empty.
    QCOMPARE(recorder.texts(), QStringList({"家具效果模板目录不存在!\n" + folder}));
    QCOMPARE(recorder.last().title, QString("警告"));
    QCOMPARE(chooser.findChild<QListWidget*>("listWidget")->count(), 0);
    QVERIFY(chooser.templatePaths().isEmpty());
}

// Switching the room type before the icons of the first folder arrived: no icon of
// the first folder lands on a row of the second.
void TestFamilyDlg::refillDropsEarlierIcons() {
    QTemporaryDir dir;
    // Six red pictures against three blue ones: rows 0 to 2 exist in both folders, so a late red
    // icon would have a row to land on.
    for (int i = 0; i < 6; ++i)
        QVERIFY(writeTemplate(dir.path() + QString("/first/%1.jpg").arg(i), Qt::red));
    for (int i = 0; i < 3; ++i)
        QVERIFY(writeTemplate(dir.path() + QString("/second/%1.png").arg(i), Qt::blue));
    FamilyDlg chooser;
    auto* list = chooser.findChild<QListWidget*>("listWidget");
    // Repeated because thread timing varies; from the second round on, the first folder also
    // replaces an already filled list.
    for (int round = 0; round < 5; ++round) {
        chooser.loadTemplates(dir.path() + "/first/");
        chooser.loadTemplates(dir.path() + "/second/");
        // Lets the jobs finish before this test runs the event loop again, so late results of both
        // folders can be waiting together.
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < 3; ++i)
            QTRY_VERIFY(!list->item(i)->icon().isNull());
        // An icon being present does not prove the last one has arrived. These extra passes let a
        // stale result show itself before the colours are compared.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::processEvents();
        // PNG keeps colours exactly, so no tolerance is needed here.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(iconCentre(list->item(i)), QColor(Qt::blue));
    }
}

// The demo's template root: every room type lists its pictures, none skipped.
void TestFamilyDlg::demoTemplates() {
    StandInFixture standIn(true);
    const QString root = standIn.studio()->templateRoot();
    // The room folder is appended by plain concatenation, so the root has to bring its own slash.
    QVERIFY(root.endsWith('/'));
    FamilyDlg chooser;
    BoxRecorder recorder;
    for (const char* room : {"模板/卧室/", "模板/客厅/", "模板/其他/"}) {
        const QString folder = root + QString::fromUtf8(room);
        const QStringList pictures =
            QDir(folder).entryList({"*.jpg", "*.jpeg", "*.png", "*.bmp"}, QDir::Files);
        QVERIFY2(pictures.size() >= 2, room);
        chooser.loadTemplates(folder);
        // Equal counts show that no picture was dropped for a missing or malformed frame file.
        QCOMPARE(chooser.templatePaths().size(), pictures.size());
        for (const QString& path : chooser.templatePaths()) {
            QList<TemplateFrame> frames;
            QVERIFY(OpenGlWidget::readFrames(OpenGlWidget::frameFilePath(path), &frames));
            // Stricter than the chooser, which also lists templates with zero frames.
            QVERIFY(!frames.isEmpty());
            // Corners are in picture pixels, so they are checked against the full picture size. An
            // unreadable picture has size 0 x 0 and fails the containment check.
            const QSize size = QImage(path).size();
            for (const TemplateFrame& f : frames)
                QVERIFY(
                    QRectF(QPointF(0, 0), size)
                        .contains(
                            QPolygonF({f.topLeft, f.topRight, f.bottomRight, f.bottomLeft}).boundingRect()));
        }
    }
    QCOMPARE(recorder.count(), 0);
}

// Without an X server the room view has no GL context (offscreen, as the large view's
// own checks run): loading a template and dropping a photo still work, nothing is drawn.
void TestFamilyDlg::roomViewWithoutDisplay() {
    QTemporaryDir dir;
    QVERIFY(writeTemplate(dir.path() + "/t.png", Qt::red));
    QImage photo(20, 20, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    {
        // The inner scope destroys the view before the temporary folder goes.
        OpenGlWidget view;
        view.resize(800, 600);
        view.show();
        QVERIFY(view.loadTemplate(dir.path() + "/t.png"));
        // value(0) yields an empty polygon when there are no frames, so the comparison fails
        // instead of indexing out of range. The view is twice the template's size, hence the
        // doubled corners.
        QCOMPARE(view.framePolygons().value(0),
                 QPolygon({QPoint(20, 40), QPoint(20, 440), QPoint(620, 440), QPoint(620, 40)}));
        // The mime data below stays empty, so the dropped photo has to come from the image set
        // here.
        view.setImage(photo);
        view.setDragging(true);
        QMimeData data;
        // The point (300, 200) lies inside the frame, which spans x 20 to 620 and y 40 to 440.
        // sendEvent delivers at once, so events on the stack are fine and the result can be
        // checked directly.
        QDragEnterEvent enter(QPoint(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &enter);
        QDropEvent drop(QPointF(300, 200), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &drop);
        QVERIFY(view.frameFilled(0));
        QVERIFY(view.framesShown());
        // Asks for a paint with the frame filled, the state in which drawing would need the absent
        // context.
        view.repaint();
    }
}

// Supplies main() with the application object that widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFamilyDlg)
#include "tst_familydlg.moc"
