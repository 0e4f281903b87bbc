// Closing windows on a real X server (KESTRIMO_NEEDS_DISPLAY) managed by a window
// manager, as on a studio's desktop: the test starts its own Xvfb with openbox (and
// skips the cases that need it, saying so, when openbox is missing). The X connection
// must report no error while a window closes nor once the window below is active again:
// - the retouch-mark tool opened from the large view, closed with changes, its question
//   a real message box answered by a click;
// - the N8 transfer, the capacity calendar and the submit form, each opened as its
//   window opens it and closed once it is up and has loaded, at a person's pace.
// Every other X error still reaches Qt's handler and so the terminal.
#include "Calendar/schedulewidget.h"
#include "config.h"
#include "core/x11/modalhideguard.h"
#include "fixtures.h"
#include "imagedata.h"
#include "logcapture.h"
#include "manageddisplay.h"
#include "n8/n8syncbaseinfodialog.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "products/productdata.h"
#include "session.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "tempfolder.h"
#include "workspace/addfrontdlg.h"
#include "workspace/imageediter.h"
#include "workspace/photoview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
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
    TestClosingDialogs test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_closingdialogs.moc"
