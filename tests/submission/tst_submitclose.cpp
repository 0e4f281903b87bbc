// A submit form closed while its submit is out, in the workspace of the sample order:
// the submit finishes all the same, so the order ends locked in the workspace, the
// rejected photos go or stay as the user asked and the order's sheet opens, whether the
// form went while the service held the submit's answer or the sheet's data, for the
// selection submit and for 快递单; and no second submit of the order starts from a new
// form while the first is still out. The workspace itself refuses to close while a
// submit is out, and closes as usual once it has finished.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "orderpaths.h"
#include "products/droplistwidget.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/printemsinfo.h"
#include "submission/submitbody.h"
#include "submission/submitrun.h"
#include "submission/webviewwindow.h"
#include "submitform.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {

// The rejected photo of the sample order that one of its products uses.
const QString kUsed = QStringLiteral("DSC_0012.jpg");

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// The window system's request to close a window (its close box), delivered as the
// platform delivers it: to the native window, which passes it to its widget.
void askToClose(QWidget* window) {
    QCloseEvent event;
    QCoreApplication::sendEvent(window->windowHandle(), &event);
}

}  // namespace

class TestSubmitClose : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closedWhileOut_data();
    void closedWhileOut();
    void secondSubmitWaitsForTheFirst();
    void workspaceStaysWhileOut_data();
    void workspaceStaysWhileOut();
    void closeAskedWhileEventsCome_data();
    void closeAskedWhileEventsCome();

private:
    standin::Server& server() { return m_service->server(); }
    // The workspace of the sample order with its products loaded.
    bool openWorkspace();
    // The submit form as the products panel opens it, loaded and filled so its checks pass.
    SubmitandPrint* openForm(bool express);
    // The workspace shows the order locked: no turn, no product photos added, no product edits.
    bool workspaceLocked() const;

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<SelectPhotoView> m_workspace;
};

void TestSubmitClose::init() {
    Config::isLocked = false;
    QVERIFY(openSampleSession(m_service, m_boxes, true));
    QVERIFY(openWorkspace());
}

void TestSubmitClose::cleanup() {
    closeSampleWorkspace(m_workspace, m_service, m_boxes);
}

bool TestSubmitClose::openWorkspace() {
    m_workspace = openSampleWorkspace();
    return m_workspace;
}

SubmitandPrint* TestSubmitClose::openForm(bool express) {
    return openFilledSubmitForm(m_workspace, express);
}

bool TestSubmitClose::workspaceLocked() const {
    PhotoView* view = m_workspace->photoView();
    ProductDlg* products = m_workspace->productDlg();
    for (const char* button : {"pb_proadd", "rotateSaveBtn", "BottomButton_AllPhotoForward"}) {
        if (view->findChild<QPushButton*>(button)->isEnabled())
            return false;
    }
    return Config::isLocked && !products->findChild<QPushButton*>("urgentButton")->isEnabled() &&
           products->photoList()->contextMenuPolicy() == Qt::NoContextMenu;
}

void TestSubmitClose::closedWhileOut_data() {
    QTest::addColumn<bool>("express");
    // The request whose answer the service holds while the form closes: the submit, or
    // the sheet's data asked once the submit was answered (order detail, express data).
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("escape");  // else the title bar's close
    // 是否删除汰片 ticked, or Yes to the express run's question.
    QTest::addColumn<bool>("remove");

    QTest::newRow("selection, submit out, remove") << false << "submit" << false << true;
    QTest::newRow("selection, submit out, keep, Escape") << false << "submit" << true << false;
    QTest::newRow("selection, order detail out, remove") << false << "sheet" << false << true;
    QTest::newRow("selection, order detail out, keep") << false << "sheet" << true << false;
    QTest::newRow("express, submit out, remove, Escape") << true << "submit" << true << true;
    QTest::newRow("express, submit out, keep") << true << "submit" << false << false;
    QTest::newRow("express, express data out, remove") << true << "sheet" << false << true;
}

void TestSubmitClose::closedWhileOut() {
    QFETCH(bool, express);
    QFETCH(QString, held);
    QFETCH(bool, escape);
    QFETCH(bool, remove);

    const QString rejected = OrderPaths::rejectedDir();
    const QStringList rejectedBefore = filesIn(rejected);
    QVERIFY(rejectedBefore.contains(kUsed));
    QVERIFY(rejectedBefore.size() > 1);
    QSignalSpy removedSpy(m_workspace->productDlg(), &ProductDlg::rejectedPhotosRemoved);

    QPointer<SubmitandPrint> form = openForm(express);
    QVERIFY(form);
    if (!express)
        form->findChild<QCheckBox*>("isdeletetpbtn")->setChecked(remove);
    if (held == "submit") {
        server().script("order", "updategetphotodate2",
                        Reply::ok({{"message", "提交成功"}}).heldUntil("held"));
    } else {
        // The sample studio's own answer, held.
        const QString url = express ? Config::urlPrintEms : Config::urlOrderDetail;
        const QJsonObject answer = postAndWait(url, SubmitBody::orderFields());
        QCOMPARE(answer.value("code").toString(), QString("1"));
        server().script(express ? "ordernew" : "order", express ? "printems" : "orderdetail",
                        Reply::json(answer).heldUntil("held"));
    }
    if (express)
        m_boxes->answer(remove ? QMessageBox::Yes : QMessageBox::No);
    m_boxes->clear();
    QTest::mouseClick(form->findChild<QPushButton*>(express ? "pushButtonEMS" : "pushButton_2"),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().heldCount(), 1, 10000);

    if (escape)
        QTest::keyClick(form, Qt::Key_Escape);
    else
        form->close();
    QTRY_VERIFY(form.isNull());
    QVERIFY(!Config::isLocked);
    QCOMPARE(topLevels<WebViewWindow>().size() + topLevels<PrintEmsInfo>().size(), 0);

    server().release("held");
    QTRY_VERIFY_WITH_TIMEOUT(workspaceLocked(), 10000);
    if (express) {
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<PrintEmsInfo>().size(), 1, 10000);
        QCOMPARE(topLevels<WebViewWindow>().size(), 0);
        QVERIFY(topLevels<PrintEmsInfo>().first()->isVisible());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 10000);
        QCOMPARE(topLevels<PrintEmsInfo>().size(), 0);
        QVERIFY(topLevels<WebViewWindow>().first()->isVisible());
    }
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);

    // The rejected photos, as the user asked, but for the one a product uses, which is
    // named in a box; a removal is logged and reaches the albums.
    QStringList boxes;
    if (express)
        boxes << "是否删除汰片？";
    if (remove)
        boxes << "以下汰片已被产品使用，未删除：\n" + kUsed;
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE(filesIn(rejected), remove ? QStringList{kUsed} : rejectedBefore);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("postrecord").size(), remove ? 1 : 0, 10000);
    QCOMPARE(removedSpy.count(), remove ? 1 : 0);
}

// The first form was closed while its submit was out; a second form opened meanwhile
// refuses to submit the order again until the first has finished, which it then does.
void TestSubmitClose::secondSubmitWaitsForTheFirst() {
    QPointer<SubmitandPrint> first = openForm(false);
    QVERIFY(first);
    server().script("order", "updategetphotodate2", Reply::ok({{"message", "提交成功"}}).heldUntil("held"));
    QTest::mouseClick(first->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().heldCount(), 1, 10000);
    first->close();
    QTRY_VERIFY(first.isNull());

    QPointer<SubmitandPrint> second = openForm(true);
    QVERIFY(second);
    m_boxes->clear();
    for (const char* button : {"pushButton_2", "pushButtonEMS"}) {
        QTest::mouseClick(second->findChild<QPushButton*>(button), Qt::LeftButton);
        QVERIFY(!second->isSubmitting());
        QVERIFY(second->findChild<QPushButton*>(button)->isEnabled());
    }
    QCOMPARE(m_boxes->texts(), (QStringList{"正在提交选片结果，请稍候", "正在提交选片结果，请稍候"}));
    QCOMPARE(server().requests("getorderaddress").size(), 0);
    second->close();
    QTRY_VERIFY(second.isNull());

    server().release("held");
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 10000);
    QVERIFY(workspaceLocked());
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
}

void TestSubmitClose::workspaceStaysWhileOut_data() {
    QTest::addColumn<bool>("express");
    // The request whose answer the service holds while the workspace is closed: the
    // submit, the sheet's data (order detail, express data) or the log of the removal.
    QTest::addColumn<QString>("held");
    QTest::addColumn<bool>("formOpen");  // the submit form still open, else closed before

    QTest::newRow("selection, submit out") << false << "submit" << false;
    QTest::newRow("selection, submit out, form open") << false << "submit" << true;
    QTest::newRow("selection, order detail out") << false << "sheet" << false;
    QTest::newRow("selection, removal log out") << false << "log" << false;
    QTest::newRow("express, submit out") << true << "submit" << false;
    QTest::newRow("express, express data out, form open") << true << "sheet" << true;
    QTest::newRow("express, removal log out") << true << "log" << false;
}

// The workspace closed while the service holds one answer of a submit that removes the
// rejected photos: the close is refused with a box and changes nothing, the submit
// finishes once the answer comes (the order locked, the rejected photos removed and the
// removal logged, the sheet open), and the workspace then closes as usual.
void TestSubmitClose::workspaceStaysWhileOut() {
    QFETCH(bool, express);
    QFETCH(QString, held);
    QFETCH(bool, formOpen);

    const QString rejected = OrderPaths::rejectedDir();
    const QStringList rejectedBefore = filesIn(rejected);
    QVERIFY(rejectedBefore.size() > 1);

    QPointer<SubmitandPrint> form = openForm(express);
    QVERIFY(form);
    if (!express)
        form->findChild<QCheckBox*>("isdeletetpbtn")->setChecked(true);
    if (held == "submit") {
        server().script("order", "updategetphotodate2",
                        Reply::ok({{"message", "提交成功"}}).heldUntil("held"));
    } else if (held == "sheet") {
        const QString url = express ? Config::urlPrintEms : Config::urlOrderDetail;
        const QJsonObject answer = postAndWait(url, SubmitBody::orderFields());
        QCOMPARE(answer.value("code").toString(), QString("1"));
        server().script(express ? "ordernew" : "order", express ? "printems" : "orderdetail",
                        Reply::json(answer).heldUntil("held"));
    } else {
        server().script("order", "postrecord", Reply::ok({}).heldUntil("held"));
    }
    if (express)
        m_boxes->answer(QMessageBox::Yes);  // 是否删除汰片？
    QTest::mouseClick(form->findChild<QPushButton*>(express ? "pushButtonEMS" : "pushButton_2"),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().heldCount(), 1, 10000);
    if (!formOpen) {
        // (A run that only waits for its log has ended, and closed its form itself.)
        if (form)
            form->close();
        QTRY_VERIFY(form.isNull());
    }
    // What stands while the answer is held: before the submit's answer nothing has
    // changed; the removal's log is sent once the files are gone. The order is locked
    // once the sheet's data has come: not while that or the submit is held, and, with
    // only the log held, when that answer has come (it is not ordered with the log's).
    const bool removedYet = held == "log" || (held == "sheet" && !express);
    QCOMPARE(filesIn(rejected), removedYet ? QStringList{kUsed} : rejectedBefore);
    if (held == "log")
        QTRY_VERIFY(Config::isLocked);
    else
        QVERIFY(!Config::isLocked);

    m_boxes->clear();
    QVERIFY(!m_workspace->close());
    QCoreApplication::processEvents();
    QVERIFY(m_workspace);
    QVERIFY(m_workspace->isVisible());
    QCOMPARE(m_boxes->texts(), QStringList{"正在提交选片结果，请稍候"});
    QVERIFY(m_boxes->last().hasParent);
    QCOMPARE(topLevels<SearchOrder>().size(), 0);
    QCOMPARE(filesIn(rejected), removedYet ? QStringList{kUsed} : rejectedBefore);

    server().release("held");
    QTRY_VERIFY_WITH_TIMEOUT(workspaceLocked(), 10000);
    if (express)
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<PrintEmsInfo>().size(), 1, 10000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("postrecord").size(), 1, 10000);
    QCOMPARE(filesIn(rejected), QStringList{kUsed});
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);

    // Once the submit has had its last answer the close asks as always, and closes.
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 10000);
    m_boxes->clear();
    m_boxes->answer(QMessageBox::Yes);
    QVERIFY(m_workspace->close());
    QCOMPARE(m_boxes->texts(), QStringList{"确认关闭选片系统？"});
    QTRY_VERIFY(m_workspace.isNull());
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
}

void TestSubmitClose::closeAskedWhileEventsCome_data() {
    // What happens while the question "确认关闭选片系统？" is up, before it is answered.
    QTest::addColumn<bool>("submitLeaves");  // the form's submit leaves and the form closes
    QTest::addColumn<bool>("closedAgain");   // closed again, as a blocked close box is let through
    QTest::addColumn<bool>("yes");           // the answer

    QTest::newRow("submit leaves, yes") << true << false << true;
    QTest::newRow("submit leaves, closed again, yes") << true << true << true;
    QTest::newRow("submit leaves, no") << true << false << false;
    QTest::newRow("closed again, no") << false << true << false;
    QTest::newRow("closed again, yes") << false << true << true;
}

// The question's own event loop lets anything happen before its answer is taken, as a
// real box does: a submit may leave, the window system may ask to close once more. A
// close asked meanwhile asks nothing more, and a submit that left meanwhile keeps the
// workspace open after the answer until the order is locked, the rejected photos are
// removed but for the used one, the removal is logged once and the sheet is open.
void TestSubmitClose::closeAskedWhileEventsCome() {
    QFETCH(bool, submitLeaves);
    QFETCH(bool, closedAgain);
    QFETCH(bool, yes);

    const QString rejected = OrderPaths::rejectedDir();
    const QStringList rejectedBefore = filesIn(rejected);
    QVERIFY(rejectedBefore.size() > 1);
    QPointer<SubmitandPrint> form = openForm(false);
    QVERIFY(form);
    form->findChild<QCheckBox*>("isdeletetpbtn")->setChecked(true);
    server().script("order", "updategetphotodate2", Reply::ok({{"message", "提交成功"}}).heldUntil("held"));

    // Boxes answered as a person answers a real one: the question only after what comes
    // while it is up.
    m_boxes.reset();
    QStringList shown;
    bool asked = false;
    bool submitOut = false;
    MsgBox::setHook([&](const MsgBox::Shown& box) {
        shown << box.text;
        // Later questions (a second one while the first is up among them) are answered Yes.
        if (box.text != QStringLiteral("确认关闭选片系统？") || asked)
            return box.defaultButton;
        asked = true;
        if (submitLeaves) {
            QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
            submitOut = QTest::qWaitFor([this]() { return server().heldCount() == 1; }, 10000);
            form->close();
        }
        if (closedAgain)
            m_workspace->close();
        return yes ? QMessageBox::Yes : QMessageBox::No;
    });
    auto restoreBoxes = qScopeGuard([this]() { m_boxes.reset(new BoxRecorder); });

    askToClose(m_workspace);
    QCOMPARE(submitOut, submitLeaves);
    QCOMPARE(server().heldCount(), submitLeaves ? 1 : 0);
    QStringList expected{"确认关闭选片系统？"};
    if (submitLeaves && yes)
        expected << "正在提交选片结果，请稍候";
    QCOMPARE(shown, expected);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (yes && !submitLeaves) {
        // Closed once, to one order search.
        QVERIFY(m_workspace.isNull());
        QCOMPARE(topLevels<SearchOrder>().size(), 1);
        return;
    }
    QVERIFY(m_workspace);
    QVERIFY(m_workspace->isVisible());
    QVERIFY(m_workspace->windowHandle() && m_workspace->windowHandle()->handle());
    QCOMPARE(topLevels<SearchOrder>().size(), 0);
    if (!submitLeaves)
        return;

    server().release("held");
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(workspaceLocked(), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("postrecord").size(), 1, 10000);
    QCOMPARE(filesIn(rejected), QStringList{kUsed});
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 10000);
    QCOMPARE(server().requests("postrecord").size(), 1);

    // Now the close asks once and closes.
    shown.clear();
    QVERIFY(m_workspace->close());
    QCOMPARE(shown, QStringList{"确认关闭选片系统？"});
    QTRY_VERIFY(m_workspace.isNull());
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
}

QTEST_MAIN(TestSubmitClose)
#include "tst_submitclose.moc"
