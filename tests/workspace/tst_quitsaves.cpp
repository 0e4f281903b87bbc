// Quitting the program while a turn is being saved ("旋转保存" of a camera-sized photo
// that has a crop frame and marks, on a slowed share): the program itself runs in a
// child process (this test program started again as the client's start-up would run it,
// with its own event loop and exit handlers), and its last window closes 0, 1 or 2 s
// after the click. Every run ends with the photo, its copies and the web service telling
// the same story: the photo turned with its frame and marks sent. The program never
// crashes on its way out, and while it waits for the save, the box says so.
//
// The same for crop records: two frames confirmed on one photo in quick succession while
// the service takes 1.5 s to answer each, then the workspace closed or the program quit
// at once or half a second later. Both records reach the service, in the order the user
// confirmed them, and a record that fails is told before the window goes.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "markstring.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "savingbox.h"
#include "session.h"
#include "signin/searchorder.h"
#include "submitform.h"
#include "turnmap.h"
#include "unfinishedwork.h"
#include "viewmode.h"
#include "workspace/addfrontdlg.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"

#ifdef KESTRIMO_HAVE_FUSE3
#include "../bench/slowshare.h"
#endif

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

const char* const kChildFlag = "--quit-child";
const char* const kCropsChildFlag = "--quit-crops-child";
// How long the service takes to answer a crop record.
constexpr int kRecordDelayMs = 1500;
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

// Notes whether the box "正在保存照片，请稍候" has shown.
class SavingBoxWatch : public QObject {
public:
    explicit SavingBoxWatch(QObject* app) { app->installEventFilter(this); }
    bool shown() const { return m_shown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow() &&
            static_cast<QWidget*>(watched)->windowTitle() == UnfinishedWork::boxText())
            m_shown = true;
        return false;
    }

private:
    bool m_shown = false;
};

// Confirms two crop frames on the photo the large view shows, one right after the other:
// a 4:3 frame, then a circle.
void confirmTwoFrames(PhotoView* view) {
    view->onReceiveClipSize(4, 3, false);
    view->on_BottomButton_CommitClip_clicked();
    view->onReceiveClipSize(1, 1, true);
    view->on_BottomButton_CommitClip_clicked();
}

// The width-to-height ratio of the frame a crop record carries.
double frameRatio(const standin::Request& record) {
    return record.field("picwidth").toDouble() / record.field("picheight").toDouble();
}

// The two records confirmTwoFrames sent: a 4:3 rectangle, then a circle, both of photo
// name (each ratio to the pixel the frame's rounding leaves).
void checkTwoFrames(const QList<standin::Request>& records, const QString& name) {
    QCOMPARE(records.size(), 2);
    for (const standin::Request& record : records)
        QCOMPARE(record.field("picname"), name);
    QCOMPARE(records.at(0).field("pictype"), QString("0"));
    QVERIFY2(qAbs(frameRatio(records.at(0)) - 4.0 / 3.0) < 0.01, qPrintable(records.at(0).field("picwidth")));
    QCOMPARE(records.at(1).field("pictype"), QString("1"));
    QVERIFY2(qAbs(frameRatio(records.at(1)) - 1.0) < 0.01, qPrintable(records.at(1).field("picwidth")));
}

// Opens the sample order's workspace (openSampleWorkspace) as a search of today's orders
// opened it: the search its close repeats is one the service answers.
SelectPhotoView* openWorkspaceFromSearch() {
    SelectPhotoView* workspace = openSampleWorkspace();
    if (workspace)
        workspace->m_postData = "token=" + Config::token.toLatin1() +
                                "&shopid=12&type=3&uid=5501&selectphotodate=" +
                                QDate::currentDate().toString("yyyy-MM-dd").toLatin1() + "&companyid=301";
    return workspace;
}

// The workspace has closed: the search window it brought back has its repeated search
// answered, so every box of the close has shown.
void waitForRepeatedSearch() {
    QTRY_COMPARE(topLevels<SearchOrder>().size(), 1);
    SearchOrder* search = topLevels<SearchOrder>().first();
    QTRY_VERIFY(search->findChildren<QNetworkReply*>().isEmpty());
}

// ---- the program, in the child process ----

// What a child program saw, on its standard output: whether work was under way at the
// close, how long the program waited, whether the box showed, and the boxes' texts.
void printSeen(int underWay, qint64 waitedMs, bool boxShown, const BoxRecorder& boxes) {
    std::printf("underway %d\nwaited %lld\nbox %d\n", underWay, static_cast<long long>(waitedMs),
                boxShown ? 1 : 0);
    for (const QString& text : boxes.texts())
        std::printf("shown %s\n", qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    std::fflush(stdout);
}

// Shows the photo in the large view as the only window. Without crops, turns it a quarter
// and saves the turn; with crops, the album panel beside it (not a window) sends the crop
// records of two frames confirmed on it. Then closes the window after delay ms and
// writes what it saw (printSeen).
int runProgram(int argc, char** argv, bool crops) {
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
    BoxRecorder boxes;
    // The box is seen as it shows.
    const SavingBoxWatch watch(&app);

    std::unique_ptr<PhotoOperation> album;
    if (crops) {
        // The album panel loads first, its icons made and their progress window gone: the
        // large view is the last window.
        album = std::make_unique<PhotoOperation>();
        PhotoOperation* panel = album.get();
        if (!QTest::qWaitFor(
                [panel]() {
                    return !panel->shownList().isEmpty() && !panel->isFilling() &&
                           panel->iconDone() >= panel->iconTotal();
                },
                kHangLimitMs))
            return 6;
    } else {
        describePhoto();
        ImageData::getInstance()->importImage(SELE);
    }
    auto* view = new PhotoView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->m_currentType = SELE;
    view->resize(900, 600);
    view->show();
    view->refreshCurrentPhoto();
    if (!QTest::qWaitFor([view]() { return view->loadingLabel()->isHidden() && !view->image().isNull(); },
                         kHangLimitMs))
        return 4;

    if (crops) {
        QObject::connect(view, &PhotoView::sendClipChanged, album.get(),
                         &PhotoOperation::postCurrentClipInfo);
        confirmTwoFrames(view);
    } else {
        view->on_BottomButton_RotateClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        if (!view->isRotateSaving())
            return 5;
    }
    int underWay = -1;
    QElapsedTimer waited;
    QTimer::singleShot(delayMs, view, [view, &underWay, &waited]() {
        underWay = UnfinishedWork::count();
        waited.start();
        view->close();
    });
    const int code = app.exec();
    UnfinishedWork::finishBeforeExit();
    printSeen(underWay, waited.elapsed(), watch.shown(), boxes);
    return code;
}

}  // namespace

// What the child program wrote (printSeen).
struct ChildSeen {
    bool underWay = false;
    QStringList shown;  // the boxes' texts
    QString out;
};

// Runs this test program again as the child program args name, waits for it to end and
// reads what it saw. A wait long past the saving box's delay showed the box, and the box
// showed only while the program waited.
void runChild(const QStringList& args, ChildSeen* seen) {
    QProcess program;
    program.setProcessChannelMode(QProcess::SeparateChannels);
    QSignalSpy ended(&program, qOverload<int, QProcess::ExitStatus>(&QProcess::finished));
    program.start(QCoreApplication::applicationFilePath(), args);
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
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, qPrintable(err.right(4000)));
    QVERIFY2(program.exitCode() == 0, qPrintable(out + err.right(4000)));

    QMap<QString, QString> values;
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char(' '), 0, 0);
        const QString value = line.section(QLatin1Char(' '), 1);
        if (key == "shown")
            seen->shown << value;
        else
            values.insert(key, value);
    }
    seen->out = out;
    qInfo("under way at the close: %s, waited %s ms, box %s", qPrintable(values.value("underway")),
          qPrintable(values.value("waited")), qPrintable(values.value("box")));
    seen->underWay = values.value("underway").toInt() > 0;
    const qint64 waitedMs = values.value("waited").toLongLong();
    if (seen->underWay && waitedMs > UnfinishedWork::kBoxDelayMs + 1500)
        QCOMPARE(values.value("box"), QString("1"));
    if (!seen->underWay)
        QCOMPARE(values.value("box"), QString("0"));
}

class TestQuitSaves : public QObject {
    Q_OBJECT

private slots:
    void quitWhileTurnIsSaved_data();
    void quitWhileTurnIsSaved();
    void workspaceCloseWaitsForTurnSave();
    void workspaceCloseSendsQueuedCrops_data();
    void workspaceCloseSendsQueuedCrops();
    void quitSendsQueuedCrops_data();
    void quitSendsQueuedCrops();
    void workspaceCloseSendsQueuedTexts_data();
    void workspaceCloseSendsQueuedTexts();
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

    ChildSeen seen;
    runChild({kChildFlag, order, service.standIn.baseUrl(), QString::number(delayMs)}, &seen);
#ifdef KESTRIMO_HAVE_FUSE3
    share.unmount();
#endif
    if (QTest::currentTestFailed())
        return;
    const QStringList& shown = seen.shown;
    if (delayMs == 0)
        QVERIFY2(seen.underWay, qPrintable(seen.out));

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
    QPointer<SelectPhotoView> workspace = openWorkspaceFromSearch();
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
    waitForRepeatedSearch();
    QCOMPARE(boxes->count(), 1);
}

void TestQuitSaves::workspaceCloseSendsQueuedCrops_data() {
    QTest::addColumn<int>("closeAfterMs");
    // How the service answers the second record: "ok", "refused" or an HTTP status.
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("told");  // the box of the second record's failure
    QTest::newRow("close at once") << 0 << "ok"
                                   << "";
    QTest::newRow("close after 0.5 s") << 500 << "ok"
                                       << "";
    QTest::newRow("second refused") << 0 << "refused"
                                    << "提交裁剪信息错误：照片已锁定";
    QTest::newRow("second fails with 503, close after 0.5 s") << 500 << "503"
                                                              << "网络请求错误\n503";
}

// Two frames confirmed on one photo one right after the other, while the service takes
// 1.5 s to answer each record: the second waits for the first's answer. The workspace,
// closed (answered 是) then or half a second later, stays with the saving box until both
// have been answered, in the order they were confirmed; a failure is told first.
void TestQuitSaves::workspaceCloseSendsQueuedCrops() {
    QFETCH(int, closeAfterMs);
    QFETCH(QString, second);
    QFETCH(QString, told);
    std::unique_ptr<StandInFixture> service;
    std::unique_ptr<BoxRecorder> boxes;
    Config::isLocked = false;
    QVERIFY(openSampleSession(service, boxes, true));
    auto records = std::make_shared<std::atomic<int>>(0);
    (*service)->route("order", "updateorderpic", [records, second](const standin::Request&) {
        const bool isSecond = records->fetch_add(1) == 1;
        standin::Reply reply = standin::Reply::ok();
        if (isSecond && second == "refused")
            reply = standin::Reply::fail("照片已锁定");
        else if (isSecond && second != "ok")
            reply = standin::Reply::httpError(second.toInt());
        return reply.delayed(kRecordDelayMs);
    });
    QPointer<SelectPhotoView> workspace = openWorkspaceFromSearch();
    auto cleanup = qScopeGuard([&]() { closeSampleWorkspace(workspace, service, boxes); });
    QVERIFY(workspace);
    const SavingBoxWatch watch(qApp);
    PhotoView* view = workspace->photoView();
    QTRY_VERIFY(!view->image().isNull());
    const QString name = view->currentName();

    confirmTwoFrames(view);
    bool underWay = false;
    QElapsedTimer waited;
    const auto closeNow = [&]() {
        underWay = UnfinishedWork::count() > 0;
        waited.start();
        workspace->close();
    };
    if (closeAfterMs == 0)
        closeNow();
    else
        QTimer::singleShot(closeAfterMs, workspace, closeNow);
    QTRY_VERIFY(workspace.isNull());
    if (closeAfterMs == 0)
        QVERIFY(underWay);
    // A wait long past the box's delay showed the box; it is gone with the window.
    if (underWay && waited.elapsed() > UnfinishedWork::kBoxDelayMs + 1500)
        QVERIFY(watch.shown());
    QVERIFY(!savingBoxShown());
    checkTwoFrames((*service)->requests("updateorderpic"), name);
    waitForRepeatedSearch();
    QStringList expected{"确认关闭选片系统？"};
    if (!told.isEmpty())
        expected << told;
    QCOMPARE(boxes->texts(), expected);
}

void TestQuitSaves::quitSendsQueuedCrops_data() {
    QTest::addColumn<int>("delayMs");
    QTest::newRow("quit at once") << 0;
    QTest::newRow("quit after 0.5 s") << 500;
}

// The same two frames, and then the program's last window closes: the program ends only
// once both records have been answered, in order.
void TestQuitSaves::quitSendsQueuedCrops() {
    QFETCH(int, delayMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString order = dir.path() + "/order/";
    QVERIFY(fixtures::putFile(order + "成品/" + kName, fixtures::cameraLikeJpeg(QSize(1600, 1200), 5)));
    QVERIFY(QDir().mkpath(order + "汰片"));
    pvfix::Service service;
    service.setPicPath(order);
    service.standIn->route("order", "updateorderpic", [](const standin::Request&) {
        return standin::Reply::ok().delayed(kRecordDelayMs);
    });

    ChildSeen seen;
    runChild({kCropsChildFlag, order, service.standIn.baseUrl(), QString::number(delayMs)}, &seen);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(seen.underWay, qPrintable(seen.out));
    checkTwoFrames(service.requests("updateorderpic"), kName);
    QCOMPARE(seen.shown, QStringList());
}

void TestQuitSaves::workspaceCloseSendsQueuedTexts_data() {
    QTest::addColumn<QString>("action");  // what the products panel posts
    QTest::addColumn<QString>("field");   // the field that carries the text
    QTest::newRow("a product's requirement") << "updategooddescr"
                                             << "descr";
    QTest::newRow("the overall requirement") << "updateorderdescr"
                                             << "orderdescr";
}

// Two texts typed one after the other into the products panel while the service takes
// 1.5 s to answer: the second waits for the first's answer. The workspace closed at once
// stays until both have been answered, the text typed last reaching the service last.
void TestQuitSaves::workspaceCloseSendsQueuedTexts() {
    QFETCH(QString, action);
    QFETCH(QString, field);
    std::unique_ptr<StandInFixture> service;
    std::unique_ptr<BoxRecorder> boxes;
    Config::isLocked = false;
    QVERIFY(openSampleSession(service, boxes, true));
    (*service)->route("order", action,
                      [](const standin::Request&) { return standin::Reply::ok().delayed(kRecordDelayMs); });
    QPointer<SelectPhotoView> workspace = openWorkspaceFromSearch();
    auto cleanup = qScopeGuard([&]() { closeSampleWorkspace(workspace, service, boxes); });
    QVERIFY(workspace);
    ProductDlg* products = workspace->productDlg();
    const QString productId = ProductData::m_products.first().id;
    const QStringList texts{"背景换成白色", "背景换成白色 & 去痘"};
    for (const QString& text : texts) {
        if (action == "updategooddescr") {
            products->postProReq(productId, text);
        } else {
            ProductData::m_orderDescr = text;
            products->postAllProductReq();
        }
    }
    QVERIFY(!workspace->close());
    QTRY_VERIFY(workspace.isNull());
    QStringList sent;
    for (const standin::Request& request : (*service)->requests(action))
        sent << request.field(field);
    QCOMPARE(sent, texts);
    waitForRepeatedSearch();
    QCOMPARE(boxes->texts(), QStringList{"确认关闭选片系统？"});
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runProgram(argc, argv, false);
    if (argc > 1 && qstrcmp(argv[1], kCropsChildFlag) == 0)
        return runProgram(argc, argv, true);
    QApplication app(argc, argv);
    TestQuitSaves test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_quitsaves.moc"
