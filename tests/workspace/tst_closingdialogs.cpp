// Closing windows on a real X server (KESTRIMO_NEEDS_DISPLAY) managed by a window
// manager, as on a studio's desktop: the test starts its own Xvfb with openbox (and
// skips the cases that need it, saying so, when openbox is missing). The X connection
// must report no error while a window closes nor once the window below is active again:
// - the retouch-mark tool opened from the large view, closed with changes, its question
//   a real message box answered by a click;
// - the N8 transfer, the capacity calendar and the submit form, each opened as its
//   window opens it and closed once it is up and has loaded, at a person's pace.
// Every other X error still reaches Qt's handler and so the terminal.
// - the workspace closed by its close box while "全部转正" turns its photos: the close
//   asks as ever, the batch stops after the photo being turned, and the photos turned
//   on disk are the ones whose records reached the web service.
// - a window's close box clicked while another progress window blocks it: the window
//   stays, and a box says why, once however often the box is clicked.
// - the workspace's close box clicked (once or twice) while the service holds the answer
//   of a submit whose form was closed: the close is refused, the submit finishes once the
//   service answers (the order locked, the rejected photos removed but for the used one,
//   the removal logged once, one sheet), and only then does the close box close.
#include "Calendar/schedulewidget.h"
#include "boxrecorder.h"
#include "config.h"
#include "core/x11/blockedclose.h"
#include "core/x11/modalhideguard.h"
#include "fileoperation.h"
#include "fixtures.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "logcapture.h"
#include "manageddisplay.h"
#include "n8/n8syncbaseinfodialog.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "progresswindow.h"
#include "samplesession.h"
#include "savingbox.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/submitrun.h"
#include "submission/webviewwindow.h"
#include "tempfolder.h"
#include "workspace/addfrontdlg.h"
#include "workspace/imageediter.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"
#include "workspace/turnrecords.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <QtTest>
#include <QtX11Extras/QX11Info>

#include <xcb/xcb.h>

#include <memory>

namespace {

// Why the cases that need a window manager are skipped; empty when openbox runs.
QString g_noWindowManager;

// Clicks the button of the next real message box once it is up and active, as a person
// would. (A box hidden before the X server has mapped it draws a late focus request
// from the platform plugin onto a window no longer there: not what this looks for.)
void answerNextBox(QMessageBox::StandardButton button, bool* answered) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, button, answered]() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || !box->isActiveWindow())
            return;
        poll->deleteLater();
        *answered = true;
        box->button(button)->click();
    });
    poll->start(20);
}

// Sends a request that the X server refuses, as the X platform plugin sends its own:
// unchecked, so that the error comes with the events.
void sendRefusedRequest(const QString& request) {
    xcb_connection_t* connection = QX11Info::connection();
    // An id of this client's that names no window.
    const xcb_window_t missing = xcb_generate_id(connection);
    if (request == "TranslateCoords") {
        const xcb_translate_coordinates_cookie_t cookie =
            xcb_translate_coordinates_unchecked(connection, missing, QX11Info::appRootWindow(), 0, 0);
        free(xcb_translate_coordinates_reply(connection, cookie, nullptr));
    } else if (request == "MapWindow") {
        xcb_map_window(connection, missing);
    } else if (request == "UnmapWindow") {
        xcb_unmap_window(connection, missing);
    } else {
        const xcb_get_geometry_cookie_t cookie = xcb_get_geometry_unchecked(connection, missing);
        free(xcb_get_geometry_reply(connection, cookie, nullptr));
    }
    xcb_flush(connection);
}

xcb_atom_t atomNamed(const char* name) {
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// What the window manager sends a window whose close box is clicked.
void clickCloseBox(QWidget* window) {
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atomNamed("WM_PROTOCOLS");
    event.data.data32[0] = atomNamed("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_connection_t* connection = QX11Info::connection();
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// The rejected photo of the sample order that one of its products uses.
const QString kUsed = QStringLiteral("DSC_0012.jpg");

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Answers each real message box once it is up and active, with its default button, as
// a person does, and notes its text and the window it is over.
class Person : public QObject {
public:
    Person() {
        connect(&m_poll, &QTimer::timeout, this, [this]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == m_answered || !box->isVisible() || !box->isActiveWindow())
                return;
            m_answered = box;
            m_texts << box->text();
            m_over << box->parentWidget();
            box->defaultButton()->click();
        });
        m_poll.start(20);
    }
    QStringList texts() const { return m_texts; }
    QList<QWidget*> over() const { return m_over; }

private:
    QTimer m_poll;
    QPointer<QMessageBox> m_answered;
    QStringList m_texts;
    QList<QWidget*> m_over;
};

}  // namespace

class TestClosingDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void markToolClosedAfterQuestion_data();
    void markToolClosedAfterQuestion();
    void dialogClosedAtPersonsPace_data();
    void dialogClosedAtPersonsPace();
    void otherXErrorsReported_data();
    void otherXErrorsReported();
    void workspaceClosedDuringUpright();
    void closeBlockedByProgressIsTold_data();
    void closeBlockedByProgressIsTold();
    void workspaceClosedWhileSubmitHeld_data();
    void workspaceClosedWhileSubmitHeld();

private:
    // Opens the dialog as its window does, waits until it is up and loaded, rests the
    // pointer on it and closes it.
    void openAndClose(const QString& dialog, const QString& closedBy);

private:
    std::unique_ptr<pvfix::Service> m_service;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestClosingDialogs::init() {
    m_service.reset(new pvfix::Service);
    m_dir.reset(new QTemporaryDir);
    const QString base = pvfix::makeOrder(m_dir->path(), {{"成品", {"a.jpg", "b.jpg"}}});
    QVERIFY(OrderPaths::setOrderBase(base));
    Config::photoSort = 0;
    Config::isLocked = false;
    g_viewMode = 4;
    ImageData::getInstance()->importImage(SELE);
}

void TestClosingDialogs::cleanup() {
    ImageData::getInstance()->clearAll();
    m_service.reset();
    QVERIFY(dropTemporaryDir(m_dir));
}

void TestClosingDialogs::markToolClosedAfterQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("not saved") << int(QMessageBox::No);
    QTest::newRow("saved") << int(QMessageBox::Yes);
}

void TestClosingDialogs::markToolClosedAfterQuestion() {
    QFETCH(int, answer);
    LogCapture log;
    PhotoView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.refreshCurrentPhoto();
    pvfix::waitLoads(&view);
    QTRY_COMPARE(view.editor()->name(), QString("a.jpg"));

    view.findChild<QPushButton*>("BottomButton_Remark")->click();
    QPointer<addFrontDlg> tool;
    QTRY_VERIFY((tool = qobject_cast<addFrontDlg*>(QApplication::activeModalWidget())));
    QVERIFY(QTest::qWaitForWindowExposed(tool));
    QTRY_VERIFY(tool->marksLoaded());
    tool->findChild<QAction*>("ellipse")->trigger();

    bool answered = false;
    answerNextBox(QMessageBox::StandardButton(answer), &answered);
    tool->close();
    QVERIFY(answered);
    // Unsaved it closes at once; saved, once the service has answered.
    QTRY_VERIFY_WITH_TIMEOUT(!tool, 10000);
    if (answer == QMessageBox::Yes)
        QCOMPARE(view.remarkedName(), QString("a.jpg"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    view.activateWindow();
    // Every request made so far has been answered by the X server, errors included.
    QApplication::sync();
    QCoreApplication::processEvents();
    QVERIFY2(log.linesWith("XCB error").isEmpty(), qPrintable(log.linesWith("XCB error").join('\n')));
}

void TestClosingDialogs::dialogClosedAtPersonsPace_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("closedBy");
    QTest::newRow("N8 transfer, title bar") << "n8"
                                            << "close";
    QTest::newRow("N8 transfer, Escape") << "n8"
                                         << "escape";
    QTest::newRow("capacity calendar, title bar") << "calendar"
                                                  << "close";
    QTest::newRow("capacity calendar, 清除") << "calendar"
                                             << "clearButton";
    QTest::newRow("capacity calendar, slot confirmed") << "calendar"
                                                       << "okButton";
    QTest::newRow("submit form, title bar") << "submit"
                                            << "close";
    QTest::newRow("submit form, Escape") << "submit"
                                         << "escape";
}

void TestClosingDialogs::dialogClosedAtPersonsPace() {
    QFETCH(QString, dialog);
    QFETCH(QString, closedBy);
    if (!g_noWindowManager.isEmpty())
        QSKIP(qPrintable("no window manager: " + g_noWindowManager));
    StandInFixture studio(true);
    QVERIFY(studio.isRunning());
    signInSampleUser();
    Config::orderPhotoId = "88001";
    Config::orderSampleInfoId = "178001";
    Config::isLocked = false;
    ProductData::m_products.clear();

    LogCapture log;
    // The window the dialog is opened from, active again once it has closed.
    QMainWindow owner;
    owner.resize(900, 600);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner));
    // The window manager takes the closed window's frame down while the client still
    // looks at the windows under the pointer: a race, so each dialog closes a few times.
    for (int round = 0; round < 4; ++round) {
        openAndClose(dialog, closedBy);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        // Every request made so far has been answered by the X server, errors included.
        QApplication::sync();
        QCoreApplication::processEvents();
        QVERIFY2(log.linesWith("XCB error").isEmpty(),
                 qPrintable(QString("round %1: ").arg(round) + log.linesWith("XCB error").join('\n')));
    }
}

void TestClosingDialogs::otherXErrorsReported_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("when");      // with no window hiding, while or just after a modal one hides
    QTest::addColumn<QString>("reported");  // what Qt's handler writes; empty for nothing
    QTest::newRow("TranslateCoords, no window hiding") << "TranslateCoords" << "alone" << "major code: 40";
    QTest::newRow("TranslateCoords, modal window hidden") << "TranslateCoords" << "after" << "major code: 40";
    QTest::newRow("MapWindow, no window hiding") << "MapWindow" << "alone" << "major code: 8";
    QTest::newRow("MapWindow, modal window hiding") << "MapWindow" << "during" << "major code: 8";
    QTest::newRow("GetGeometry, modal window hiding") << "GetGeometry" << "during" << "major code: 14";
    QTest::newRow("TranslateCoords, modal window hiding") << "TranslateCoords" << "during" << "";
}

// Only the walk's error while a modal window hides is kept from the terminal; the same
// error at another time and any other error at that time are reported as ever.
void TestClosingDialogs::otherXErrorsReported() {
    QFETCH(QString, request);
    QFETCH(QString, when);
    QFETCH(QString, reported);
    LogCapture log;
    QDialog dialog;
    dialog.resize(300, 200);
    if (when == "alone") {
        sendRefusedRequest(request);
    } else {
        dialog.setModal(true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        bool sent = false;
        if (when == "during") {
            // Runs after the guard has seen the window start to hide, before it has hidden.
            connect(dialog.windowHandle(), &QWindow::visibleChanged, &dialog, [&sent, request](bool visible) {
                if (!visible && !sent) {
                    sent = true;
                    sendRefusedRequest(request);
                }
            });
        }
        dialog.hide();
        if (when == "after") {
            // Before any answer to the hide's requests has been read.
            sendRefusedRequest(request);
            sent = true;
        }
        QVERIFY(sent);
    }
    // A last refused request whose error, once reported, tells that every error before it
    // has been handled.
    sendRefusedRequest("UnmapWindow");
    QTRY_VERIFY(!log.linesWith("major code: 10").isEmpty());
    QStringList errors = log.linesWith("XCB error");
    QVERIFY(errors.last().contains("major code: 10"));
    errors.removeLast();
    if (reported.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    } else {
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(reported), qPrintable(errors.first()));
    }
}

// The sample order's finished album holds four photos that a camera tag says to turn;
// each has a crop frame, so "全部转正" turns one photo at a time and waits for its
// frame to reach the web service, where the first one's is held. The close box of the
// workspace, clicked meanwhile under the modal progress window, asks the close's
// question once; answered yes, the batch turns no photo after the one it was at, and the
// workspace stays, with the box "正在保存照片，请稍候", until the held reply has come; then
// it closes, and that photo alone is turned on disk and has its frame at the web service.
void TestClosingDialogs::workspaceClosedDuringUpright() {
    StandInFixture studio(true);
    QVERIFY(studio.isRunning());
    BoxRecorder boxes;
    signInSampleUser();
    Config::orderPhotoId = "88001";
    Config::orderSampleInfoId = "178001";
    Config::isLocked = false;
    ProductData::m_products.clear();
    studio->route("order", "updateorderpic", [](const standin::Request&) {
        standin::Reply reply = standin::Reply::ok();
        reply.heldUntil("frame");
        return reply;
    });
    auto releaseHeld = qScopeGuard([&studio]() { studio->release("frame"); });

    QPointer<SelectPhotoView> workspace = new SelectPhotoView(nullptr);
    workspace->setAttribute(Qt::WA_DeleteOnClose);
    // The search the workspace was opened from, repeated when it closes.
    workspace->m_postData = "token=" + Config::token.toLatin1() +
                            "&shopid=12&type=3&uid=5501&selectphotodate=" +
                            QDate::currentDate().toString("yyyy-MM-dd").toLatin1() + "&companyid=301";
    workspace->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(workspace));
    QTRY_COMPARE_WITH_TIMEOUT(workspace->photoOperation()->tableModel()->rowCount(), 10, 10000);
    const QString order = OrderPaths::orderBase();
    QStringList tagged;
    ImageData* store = ImageData::getInstance();
    for (int i = 0; i < store->seleCount(); ++i) {
        Image* photo = store->iteratorAt(i, SeleAll);
        photo->setRect(QRect(100, 80, 300, 200), false);
        if (ImageOperation::needsTurn(ImageOperation::getDirection(photo->filePath())))
            tagged << photo->getName();
    }
    QCOMPARE(tagged.size(), 4);
    PhotoView* view = workspace->photoView();
    QPointer<TurnRecords> records = view->turnRecords();

    QTest::mouseClick(view->findChild<QPushButton*>("BottomButton_AllPhotoForward"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(studio->heldCount(), 1, 20000);
    QVERIFY(qobject_cast<ProgressWindow*>(QApplication::activeModalWidget()));
    QVERIFY(QTest::qWaitForWindowExposed(QApplication::activeModalWidget()));

    // The close stops the batch and waits, with its box, until the photo being turned has
    // its records followed; then the workspace goes.
    clickCloseBox(workspace);
    QTRY_VERIFY_WITH_TIMEOUT(savingBoxShown(), 10000);
    QVERIFY(workspace && workspace->isVisible());
    QCOMPARE(boxes.texts(), QStringList{"确认关闭选片系统？"});

    studio->release("frame");
    QTRY_VERIFY_WITH_TIMEOUT(workspace.isNull(), 20000);
    QVERIFY(!savingBoxShown());
    QTRY_COMPARE(QApplication::activeModalWidget(), nullptr);
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    QVERIFY(std::any_of(windows.begin(), windows.end(),
                        [](QWidget* w) { return qobject_cast<SearchOrder*>(w) && w->isVisible(); }));
    QTRY_VERIFY_WITH_TIMEOUT(records.isNull(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QStringList turned;
    for (const QString& name : qAsConst(tagged)) {
        const QString file = FileOperation::resolveCaseInsensitive(order + "成品/", name);
        if (!ImageOperation::needsTurn(ImageOperation::getDirection(file)))
            turned << name;
    }
    QStringList posted;
    for (const standin::Request& request : studio->requests("updateorderpic"))
        posted << request.field("picname");
    QCOMPARE(turned, QStringList{tagged.first()});
    QCOMPARE(posted, turned);
    QCOMPARE(boxes.texts(), QStringList{"确认关闭选片系统？"});
    QList<QPointer<SearchOrder>> searches;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* search = qobject_cast<SearchOrder*>(w))
            searches << search;
    }
    for (const QPointer<SearchOrder>& search : qAsConst(searches))
        delete search.data();
}

void TestClosingDialogs::closeBlockedByProgressIsTold_data() {
    QTest::addColumn<int>("clicks");
    QTest::newRow("one click") << 1;
    QTest::newRow("three clicks") << 3;
}

// The album panel's progress window, up while the icons of a newly opened order are
// made, blocks the workspace: its close box is not lost without a word.
void TestClosingDialogs::closeBlockedByProgressIsTold() {
    QFETCH(int, clicks);
    if (!g_noWindowManager.isEmpty())
        QSKIP(qPrintable(g_noWindowManager));
    QMainWindow window;
    window.setWindowTitle("选片");
    window.resize(800, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // As the album panel makes and shows it.
    ProgressWindow progress(nullptr);
    progress.setWindowModality(Qt::ApplicationModal);
    progress.show();
    progress.setProgress(10, 3);
    QVERIFY(QTest::qWaitForWindowExposed(&progress));
    QTRY_COMPARE(QApplication::activeModalWidget(), &progress);

    Person person;
    for (int i = 0; i < clicks; ++i)
        clickCloseBox(&window);
    QTRY_COMPARE(person.texts().size(), 1);
    QTRY_COMPARE(QApplication::activeModalWidget(), &progress);
    // The clicks were sent before the box was mapped, so the X server delivered them all
    // before the box became active and was answered: none is still to come.
    QCoreApplication::processEvents();
    QCOMPARE(person.texts(), QStringList{"正在更新照片，请稍候"});
    QCOMPARE(person.over(), QList<QWidget*>{&window});
    QVERIFY(window.isVisible());
    QVERIFY(progress.isVisible());
}

void TestClosingDialogs::workspaceClosedWhileSubmitHeld_data() {
    QTest::addColumn<int>("clicks");  // on the workspace's close box, back to back
    QTest::newRow("one click") << 1;
    QTest::newRow("two clicks") << 2;
}

void TestClosingDialogs::workspaceClosedWhileSubmitHeld() {
    QFETCH(int, clicks);
    if (!g_noWindowManager.isEmpty())
        QSKIP(qPrintable(g_noWindowManager));
    // The sample studio's order instead of this case's own.
    ImageData::getInstance()->clearAll();
    const QString ownOrder = OrderPaths::orderBase();
    std::unique_ptr<StandInFixture> service;
    std::unique_ptr<BoxRecorder> boxes;
    Config::isLocked = false;
    QVERIFY(openSampleSession(service, boxes, true));
    standin::Server& server = service->server();
    QPointer<SelectPhotoView> workspace = new SelectPhotoView(nullptr);
    auto cleanup = qScopeGuard([&]() {
        server.release("held");
        if (!boxes)
            boxes.reset(new BoxRecorder);
        // A window may take others along as it goes.
        QList<QPointer<QWidget>> made;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (qobject_cast<WebViewWindow*>(w) || qobject_cast<SubmitandPrint*>(w) ||
                qobject_cast<SearchOrder*>(w))
                made << w;
        }
        made << workspace.data();
        for (const QPointer<QWidget>& w : qAsConst(made))
            delete w.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        closeSampleSession(service, boxes);
        ProductData::m_products.clear();
        ProductData::m_submitProducts.clear();
        Config::isLocked = false;
    });
    workspace->setAttribute(Qt::WA_DeleteOnClose);
    workspace->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(workspace));
    QTRY_VERIFY_WITH_TIMEOUT(workspace->photoOperation()->tableModel()->rowCount() > 0 &&
                                 workspace->productDlg()->model()->rowCount() > 0 &&
                                 OrderPaths::orderBase() != ownOrder,
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);

    const QString rejected = OrderPaths::rejectedDir();
    QVERIFY(filesIn(rejected).size() > 1);

    workspace->productDlg()->uploadSuccessedSlot();
    QCOMPARE(topLevels<SubmitandPrint>().size(), 1);
    QPointer<SubmitandPrint> form = topLevels<SubmitandPrint>().first();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTRY_VERIFY_WITH_TIMEOUT(form->findChildren<QNetworkReply*>().isEmpty(), 10000);
    const QList<std::pair<const char*, const char*>> typed{
        {"buyBoardLineEdit", "2"},       {"yangQianLineEd", "1"},  {"originPhotoNum", "0"},
        {"bcxppirce_lineEdit", "300.5"}, {"le_dxppirce", "200.2"}, {"le_fgpirce", "100.3"}};
    for (const auto& field : typed)
        form->findChild<QLineEdit*>(field.first)->setText(field.second);
    form->findChild<QCheckBox*>("isdeletetpbtn")->setChecked(true);

    // Real boxes from here on, answered by clicks.
    boxes.reset();
    server.script("order", "updategetphotodate2",
                  standin::Reply::ok({{"message", "提交成功"}}).heldUntil("held"));
    QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 10000);
    clickCloseBox(form);
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 10000);

    Person person;
    for (int i = 0; i < clicks; ++i)
        clickCloseBox(workspace);
    QTRY_COMPARE_WITH_TIMEOUT(person.texts().size(), 1, 10000);
    server.release("held");
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("postrecord").size(), 1, 10000);
    QTRY_VERIFY(Config::isLocked);
    QCOMPARE(filesIn(rejected), QStringList{kUsed});
    QCOMPARE(server.requests("updategetphotodate2").size(), 1);
    QCOMPARE(person.texts(),
             (QStringList{"正在提交选片结果，请稍候", "以下汰片已被产品使用，未删除：\n" + kUsed}));
    QVERIFY(workspace && workspace->isVisible());
    QCOMPARE(topLevels<SearchOrder>().size(), 0);

    // Once the submit has had its last answer, the close box asks and closes.
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 10000);
    clickCloseBox(workspace);
    QTRY_VERIFY_WITH_TIMEOUT(workspace.isNull(), 10000);
    QCOMPARE(person.texts().mid(2), QStringList{"确认关闭选片系统？"});
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    QCOMPARE(server.requests("postrecord").size(), 1);
}

void TestClosingDialogs::openAndClose(const QString& dialog, const QString& closedBy) {
    QPointer<QDialog> shown;
    QPointer<ScheduleDialog> calendar;
    if (dialog == "n8") {
        // As the search window opens it.
        auto* n8 = new N8SyncBaseInfoDialog(nullptr);
        n8->m_shopId = Config::shopId;
        n8->setModal(true);
        shown = n8;
    } else if (dialog == "calendar") {
        // As the urgency window opens it.
        calendar =
            new ScheduleDialog(true, Config::urlGetDateDutyGetPhoto, Config::urlGetDateDutyGetPhotoarea2,
                               QString(), QString(), QString(), QStringLiteral("最大取件量"), nullptr);
        calendar->setWindowModality(Qt::ApplicationModal);
        // The receiver accepts the slot and closes the calendar, as the windows do.
        connect(calendar.data(), &ScheduleDialog::selectedScehduleSgnl, calendar.data(),
                [&calendar]() { calendar->close(); });
        shown = calendar.data();
    } else {
        // As the products panel opens it.
        auto* form = new SubmitandPrint(nullptr);
        form->setMinimumSize(1200, 300);
        form->setMaximumSize(1200, 300);
        form->setModal(true);
        shown = form;
    }
    shown->setAttribute(Qt::WA_DeleteOnClose);
    shown->show();
    shown->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(shown));
    // Up and loaded, as a person sees it before closing it.
    if (calendar) {
        auto* table = calendar->findChild<QTableWidget*>("slotTable");
        QTRY_VERIFY_WITH_TIMEOUT(table->rowCount() > 0, 10000);
        if (closedBy == "okButton") {
            auto* radio = qobject_cast<QRadioButton*>(table->cellWidget(0, 0));
            QVERIFY(radio);
            QTest::mouseClick(radio, Qt::LeftButton);
        }
    } else if (dialog == "submit") {
        QTRY_VERIFY_WITH_TIMEOUT(shown->findChildren<QNetworkReply*>().isEmpty(), 10000);
    }

    // The pointer rests on the dialog, as a person's does when clicking its button or
    // its title bar's close box.
    const QRect frame = shown->frameGeometry();
    const QPoint pointer = closedBy == "close" || closedBy == "escape"
                               ? QPoint(frame.right() - 12, frame.top() + 8)
                               : shown->findChild<QPushButton*>(closedBy)->mapToGlobal(QPoint(5, 5));
    QCursor::setPos(pointer);
    QTRY_COMPARE(QCursor::pos(), pointer);
    if (closedBy == "close") {
        shown->close();
    } else if (closedBy == "escape") {
        QTest::keyClick(shown, Qt::Key_Escape);
    } else {
        auto* button = shown->findChild<QPushButton*>(closedBy);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!shown, 10000);
}

int main(int argc, char** argv) {
    // The server and its window manager come before the application connects.
    ManagedDisplay display;
    if (!display.start())
        g_noWindowManager = display.reason();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // As the client's start-up installs it.
    ModalHideGuard::install();
    BlockedClose::install();
    TestClosingDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closingdialogs.moc"
