// Quitting the program while a turn is being saved ("旋转保存" of a camera-sized photo
// that has a crop frame and marks, on a slowed share): the program itself runs in a
// child process (this test program started again as the client's start-up would run it,
// with its own event loop and exit handlers), and its last window closes 0, 1 or 2 s
// after the click. Every run ends with the photo, its copies and the web service telling
// the same story: the photo turned with its frame and marks sent. The program never
// crashes on its way out, and while it waits for the save, the box says so.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "markstring.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "samplesession.h"
#include "savingbox.h"
#include "session.h"
#include "signin/searchorder.h"
#include "submitform.h"
#include "turnmap.h"
#include "unfinishedwork.h"
#include "viewmode.h"
#include "workspace/addfrontdlg.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"

#ifdef KESTRIMO_HAVE_FUSE3
#include "../bench/slowshare.h"
#endif

#include <QApplication>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

const char* const kChildFlag = "--quit-child";
const QString kName = QStringLiteral("u1.jpg");
const QSize kPhoto(6000, 4000);  // 24 megapixels
// The crop frame, in the photo fitted into 1000 x 1000.
const QRect kFrame(100, 80, 500, 300);
// The wait the slowed share adds to each of its operations.
constexpr int kShareDelayUs = 20000;

QSize fitted(const QSize& size, int side) {
    return size.scaled(side, side, Qt::KeepAspectRatio);
}

PhotoFiles photoFiles() {
    Image image;
    image.setName(kName);
    image.setType(SELE);
    return PhotoFiles(image);
}

// The photo's record as the service described it when the order opened: a frame and a
// mark summary.
void describePhoto() {
    Image described;
    described.setName(kName);
    described.setRemark(QStringLiteral("已有1个标注"));
    described.setRect(kFrame, false);
    ImageData::m_orderPicDescr = {described};
}

// ---- the program, in the child process ----

// Shows the photo in the large view as the only window, turns it a quarter and saves the
// turn, then closes the window after delay ms. Writes what it saw to the standard
// output: whether work was under way at the close, whether the box showed, how long the
// program waited, and the texts of the boxes shown.
int runProgram(int argc, char** argv) {
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString order = args.value(2);
    const QString url = args.value(3);
    const int delayMs = args.value(4).toInt();

    Config::rebuildUrls(url);
    Config::uid = QStringLiteral("1001");
    Config::shopId = QStringLiteral("12");
    Config::companyId = QStringLiteral("301");
    Config::orderPhotoId = QStringLiteral("88001");
    Config::orderSampleInfoId = QStringLiteral("178001");
    Config::isLocked = false;
    g_viewMode = 4;
    if (!OrderPaths::setOrderBase(order))
        return 3;
    describePhoto();
    BoxRecorder boxes;

    // The box is seen as it shows.
    bool boxShown = false;
    struct BoxWatch : QObject {
        bool* shown;
        explicit BoxWatch(bool* s) : shown(s) {}
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->isWindow() &&
                static_cast<QWidget*>(watched)->windowTitle() == UnfinishedWork::boxText())
                *shown = true;
            return false;
        }
    } watch(&boxShown);
    app.installEventFilter(&watch);

    ImageData::getInstance()->importImage(SELE);
    auto* view = new PhotoView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->m_currentType = SELE;
    view->resize(900, 600);
    view->show();
    view->refreshCurrentPhoto();
    if (!QTest::qWaitFor([view]() { return view->loadingLabel()->isHidden() && !view->image().isNull(); },
                         kHangLimitMs))
        return 4;

    view->on_BottomButton_RotateClockWise_clicked();
    view->on_rotateSaveBtn_clicked();
    if (!view->isRotateSaving())
        return 5;
    int underWay = -1;
    QElapsedTimer waited;
    QTimer::singleShot(delayMs, view, [view, &underWay, &waited]() {
        underWay = UnfinishedWork::count();
        waited.start();
        view->close();
    });
    const int code = app.exec();
    UnfinishedWork::finishBeforeExit();
    std::printf("underway %d\nwaited %lld\nbox %d\n", underWay, static_cast<long long>(waited.elapsed()),
                boxShown ? 1 : 0);
    for (const QString& text : boxes.texts())
        std::printf("shown %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
    return code;
}

}  // namespace

class TestQuitSaves : public QObject {
    Q_OBJECT

private slots:
    void quitWhileTurnIsSaved_data();
    void quitWhileTurnIsSaved();
    void workspaceCloseWaitsForTurnSave();
};

void TestQuitSaves::quitWhileTurnIsSaved_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("marksRefused");  // the service refuses the turned marks
    QTest::newRow("quit at once") << 0 << false;
    QTest::newRow("quit after 1 s") << 1000 << false;
    QTest::newRow("quit after 2 s") << 2000 << false;
    QTest::newRow("quit at once, marks refused") << 0 << true;
}

void TestQuitSaves::quitWhileTurnIsSaved() {
    QFETCH(int, delayMs);
    QFETCH(bool, marksRefused);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString backing = dir.path() + "/backing/";
    QString order = backing;
    // The photo, its three copies, as the order's folder holds them.
    QVERIFY(fixtures::putFile(backing + "成品/" + kName, fixtures::cameraLikeJpeg(kPhoto, 24)));
    QVERIFY(OrderPaths::setOrderBase(backing));
    {
        const PhotoFiles files = photoFiles();
        QVERIFY(fixtures::writeJpeg(files.thumb2250Path, fitted(kPhoto, ImageOperation::largeSide)));
        QVERIFY(fixtures::writeJpeg(files.thumbPath, fitted(kPhoto, ImageOperation::mediumSide)));
        QVERIFY(fixtures::writeJpeg(files.thumb100Path, fitted(kPhoto, ImageOperation::smallSide)));
    }
    QVERIFY(QDir().mkpath(backing + "汰片"));

#ifdef KESTRIMO_HAVE_FUSE3
    // The order on a slowed share, where the save takes a while.
    SlowShare share;
    const QString mountPoint = dir.path() + "/share";
    QVERIFY(QDir().mkpath(mountPoint));
    QString why;
    if (share.mount(backing, mountPoint, &why)) {
        share.setDelayUs(kShareDelayUs);
        order = mountPoint + "/";
    } else {
        qInfo("the order stays on the local disk: %s", qPrintable(why));
    }
#endif

    pvfix::Service service;
    const QSize label = addFrontDlg::pictureLabelSize();
    const QString markText = MarkString(QRect(40, 40, 120, 80), 1, 1, "#ff0000", "去痘").toString();
    service.standIn->route("order", "getorderpicmark", [markText](const standin::Request&) {
        return standin::Reply::ok({{"mark", QJsonArray{markText}}});
    });
    if (marksRefused)
        service.standIn->route("order", "updateorderpicmark",
                               [](const standin::Request&) { return standin::Reply::fail("标注已锁定"); });

    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QSignalSpy ended(&program, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    program.start(QCoreApplication::applicationFilePath(),
                  {kChildFlag, order, service.standIn.baseUrl(), QString::number(delayMs)});
    QVERIFY(program.waitForStarted(kHangLimitMs));
    if (!ended.wait(kHangLimitMs)) {
        // A hang is a finding: every thread's stack before it ends.
        QProcess::execute(
            "gdb", {"-p", QString::number(program.processId()), "-batch", "-ex", "thread apply all bt"});
        program.kill();
        program.waitForFinished();
        QFAIL("the program did not end");
    }
    const QString out = QString::fromLocal8Bit(program.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(program.readAllStandardError());
#ifdef KESTRIMO_HAVE_FUSE3
    share.unmount();
#endif
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(err.right(4000)));
    QVERIFY2(program.exitCode() == 0, qPrintable(out + err.right(4000)));

    // What the program saw.
    QMap<QString, QString> seen;
    QStringList shown;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const QString value = line.section(QLatin1Char(' '), 1);
        if (key == "shown")
            shown << value;
        else
            seen.insert(key, value);
    }
    qInfo("under way at the close: %s, waited %s ms, box %s", qPrintable(seen.value("underway")),
          qPrintable(seen.value("waited")), qPrintable(seen.value("box")));
    const bool underWay = seen.value("underway").toInt() > 0;
    const qint64 waitedMs = seen.value("waited").toLongLong();
    // A wait long past the box's delay showed the box; a box showed only while it waited.
    if (underWay && waitedMs > UnfinishedWork::kBoxDelayMs + 1500)
        QCOMPARE(seen.value("box"), QString("1"));
    if (!underWay)
        QCOMPARE(seen.value("box"), QString("0"));
    if (delayMs == 0)
        QVERIFY2(underWay, qPrintable(out));

    // The photo and its copies: all turned.
    const PhotoFiles files = photoFiles();
    const QSize turned = kPhoto.transposed();
    QCOMPARE(QImageReader(files.filePath()).size(), turned);
    QCOMPARE(QImageReader(files.thumb2250Path).size(), fitted(turned, ImageOperation::largeSide));
    QCOMPARE(QImageReader(files.thumbPath).size(), fitted(turned, ImageOperation::mediumSide));
    QCOMPARE(QImageReader(files.thumb100Path).size(), fitted(turned, ImageOperation::smallSide));

    // The service: the turned frame, the marks read and, unless refused, saved turned.
    const QList<standin::Request> frames = service.requests("updateorderpic");
    QCOMPARE(frames.size(), 1);
    const standin::Request& frame = frames.first();
    QCOMPARE(frame.field("picname"), kName);
    // A quarter turn swaps the frame's width and height.
    QCOMPARE(frame.field("picwidth").toInt(), kFrame.height());
    QCOMPARE(frame.field("picheight").toInt(), kFrame.width());
    QCOMPARE(service.requests("getorderpicmark").size(), 1);
    QCOMPARE(service.requests("updateorderpicmark").size(), 1);
    QVERIFY(QFileInfo(backing + "crops/" + kName).isFile());
    if (marksRefused) {
        // Told before the program ended, naming the photo.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().contains(kName) && shown.first().contains("标注已锁定"),
                 qPrintable(shown.first()));
        QVERIFY(!QFileInfo(backing + "marks/" + kName).exists());
    } else {
        QCOMPARE(shown, QStringList());
        const QSize marked = QImageReader(backing + "marks/" + kName).size();
        QCOMPARE(marked, TurnMap::fittedRect(turned, label).size());
    }
}

// The workspace closed (answered 是) while a turn is being saved stays, with the box,
// until the save has ended; then it goes and the order search shows again.
void TestQuitSaves::workspaceCloseWaitsForTurnSave() {
    std::unique_ptr<StandInFixture> service;
    std::unique_ptr<BoxRecorder> boxes;
    Config::isLocked = false;
    QVERIFY(openSampleSession(service, boxes, true));
    QPointer<SelectPhotoView> workspace = openSampleWorkspace();
    auto cleanup = qScopeGuard([&]() { closeSampleWorkspace(workspace, service, boxes); });
    QVERIFY(workspace);
    PhotoView* view = workspace->photoView();
    QTRY_VERIFY(!view->image().isNull());
    const Image shown = ImageData::getInstance()->getCurrentImage();
    const QString path = PhotoFiles(shown).filePath();
    const QSize before = QImageReader(path).size();
    QVERIFY(before.isValid() && before.width() != before.height());

    // The save waits behind a job that holds the save's one thread.
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    view->savePool()->start([gate, started]() {
        started->release();
        gate->tryAcquire(1, kHangLimitMs);
    });
    started->acquire();
    auto releaseGate = qScopeGuard([gate]() { gate->release(); });
    view->on_BottomButton_RotateClockWise_clicked();
    view->on_rotateSaveBtn_clicked();
    QVERIFY(view->isRotateSaving());

    QVERIFY(!workspace->close());
    QCOMPARE(boxes->texts(), QStringList{"确认关闭选片系统？"});
    QTRY_VERIFY(savingBoxShown());
    QVERIFY(workspace->isVisible());
    // Asked again meanwhile: nothing more is asked, the workspace still waits.
    QVERIFY(!workspace->close());
    QCOMPARE(boxes->count(), 1);

    gate->release();
    releaseGate.dismiss();
    QTRY_VERIFY(workspace.isNull());
    QVERIFY(!savingBoxShown());
    QCOMPARE(QImageReader(path).size(), before.transposed());
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    QCOMPARE(boxes->count(), 1);
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runProgram(argc, argv);
    QApplication app(argc, argv);
    TestQuitSaves test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitsaves.moc"
