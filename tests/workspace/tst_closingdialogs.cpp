// Closing a window that asks first, on a real X server (KESTRIMO_NEEDS_DISPLAY): the
// retouch-mark tool opened from the large view, closed with changes, its question a
// real message box answered by a click. The X connection must report no error on the
// way, neither while the tool and its box close nor once the view is active again.
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "logcapture.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "workspace/addfrontdlg.h"
#include "workspace/imageediter.h"
#include "workspace/photoview.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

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

}  // namespace

class TestClosingDialogs : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void markToolClosedAfterQuestion_data();
    void markToolClosedAfterQuestion();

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
    m_dir.reset();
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

QTEST_MAIN(TestClosingDialogs)
#include "tst_closingdialogs.moc"
