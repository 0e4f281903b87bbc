// A submit whose answer is lost on its way back, in the workspace of the sample order:
// the service stalls while it holds the submit (the client gives up after the transfer
// timeout) or takes the submit and never answers. The client then asks the service for
// the order's lock by the order search: locked, the submit went through and the run
// finishes as after the answer (the order locked, its sheet open); not locked, the user
// is told that the submit did not go through and submits again; no lock to be read, the
// user is told that the submit may have reached the service and how to see it.
#include "boxrecorder.h"
#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "signin/ordersearchbody.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/printemsinfo.h"
#include "submission/submitbody.h"
#include "submission/submitrun.h"
#include "submission/webviewwindow.h"
#include "submitform.h"
#include "workspace/selectphotoview.h"

#include <QJsonArray>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

namespace {
// The transfer timeout of the requests whose answer is to be lost.
const int kShortTimeout = 1000;
// The sample order's number and photo id.
const QString kNumber = QStringLiteral("DD20240001");
const QString kOrder = QStringLiteral("88001");

QStringList pairsOf(const Request& r) {
    QStringList out;
    for (const auto& field : r.fields)
        out << field.first + "=" + field.second;
    return out;
}

const QString kNotTaken = QStringLiteral(
    "提交未成功：网络请求错误\n服务器上的订单仍未锁定，本次提交尚未生效，可以再次提交选片结果。");
const QString kUnknown = QStringLiteral(
    "提交结果未知：网络请求错误\n"
    "本次提交可能已经送达服务器。请重新打开订单查看：订单已锁定即提交成功，未锁定时再次提交选片结果。");
}  // namespace

class TestSubmitLost : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lostAnswer_data();
    void lostAnswer();
    void lostAnswerOfLockedOrder();
    void submitThatNeverLeft();
    void lockOfAnswer_data();
    void lockOfAnswer();

private:
    standin::Server& server() { return m_service->server(); }
    // What the order search says of the sample order's lock now.
    QString searchedLock();

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<SelectPhotoView> m_workspace;
};

void TestSubmitLost::init() {
    Config::isLocked = false;
    if (QByteArray(QTest::currentTestFunction()) == "lockOfAnswer")
        return;
    QVERIFY(openSampleSession(m_service, m_boxes, true));
    Config::orderPayForKey = kNumber;
    m_workspace = openSampleWorkspace();
    QVERIFY(m_workspace);
}

void TestSubmitLost::cleanup() {
    Net::setTransferTimeout(0);
    if (m_service)
        server().resume();
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 30000);
    closeSampleWorkspace(m_workspace, m_service, m_boxes);
    Config::orderPayForKey.clear();
}

QString TestSubmitLost::searchedLock() {
    const QJsonObject answer = postAndWait(Config::urlOrderMessage, OrderSearch::byOrderNumber(kNumber));
    const QJsonArray orders = answer.value("order").toArray();
    return orders.size() == 1 ? orders.first().toObject().value("islock").toString() : QString("?");
}

void TestSubmitLost::lostAnswer_data() {
    QTest::addColumn<bool>("express");
    // How the answer is lost: "taken", the service stalls with the submit and takes it
    // once the client has given up; "unread", the same, and the client's question about
    // the lock is lost too; "dropped", the service takes the request and never answers,
    // nor does it keep the submit.
    QTest::addColumn<QString>("lost");

    QTest::newRow("selection, taken") << false << "taken";
    QTest::newRow("selection, lock unread") << false << "unread";
    QTest::newRow("selection, dropped") << false << "dropped";
    QTest::newRow("express, taken") << true << "taken";
    QTest::newRow("express, dropped") << true << "dropped";
}

void TestSubmitLost::lostAnswer() {
    QFETCH(bool, express);
    QFETCH(QString, lost);

    QPointer<SubmitandPrint> form = openFilledSubmitForm(m_workspace, express);
    QVERIFY(form);
    QPushButton* button = form->findChild<QPushButton*>(express ? "pushButtonEMS" : "pushButton_2");
    QCOMPARE(searchedLock(), QString("0"));
    server().clearRequests();
    if (express) {
        // The order's address is answered before the stall, which then meets the submit.
        const QJsonObject address = postAndWait(Config::urlGetOrderAddress, SubmitBody::orderFields());
        QCOMPARE(address.value("code").toString(), QString("1"));
        server().script("order", "getorderaddress", Reply::json(address).heldUntil("address"));
        m_boxes->answer(QMessageBox::No);  // 是否删除汰片？
    }
    if (lost == "dropped")
        server().script("order", "updategetphotodate2", Reply::silent());
    Net::setTransferTimeout(kShortTimeout);
    m_boxes->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    if (express) {
        QTRY_COMPARE_WITH_TIMEOUT(server().heldCount(), 1, 10000);
        if (lost != "dropped")
            server().pause();
        server().release("address");
    } else if (lost != "dropped") {
        server().pause();
    }
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("updategetphotodate2").size(), 1, 10000);
    // The questions after the submit wait as long as usual, but for a lock left unread.
    if (lost != "unread")
        Net::setTransferTimeout(0);

    // The submit's answer is lost; the client asks for the order's lock and says why.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("ordermessage").size(), 1, 30000);
    if (lost != "dropped")  // the question waits in the stalled service
        QCOMPARE(form->windowTitle(), QString("提交结果未知，正在查询订单状态..."));
    const Request search = server().requests("ordermessage").first();
    QCOMPARE(pairsOf(search),
             (QStringList{"token=" + Config::token, "uid=" + Config::managerId, "shopid=" + Config::shopId,
                          "type=1", "orderpayforkey=" + kNumber, "companyid=" + Config::companyId}));

    if (lost == "taken") {
        // The service goes on: it takes the submit first, then answers the question.
        server().resume();
        QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 30000);
        QVERIFY(form.isNull());
        QVERIFY(Config::isLocked);
        QVERIFY(!m_workspace->productDlg()->findChild<QPushButton*>("urgentButton")->isEnabled());
        if (express) {
            QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
            QCOMPARE(server().requests("printems").size(), 1);
        } else {
            QCOMPARE(topLevels<WebViewWindow>().size(), 1);
            QCOMPARE(server().requests("orderdetail").size(), 1);
        }
        // As after the answer: the selection empties the rejected folder as its form asks
        // (but for the photo a product uses), the express run asks.
        QCOMPARE(m_boxes->texts(), express ? QStringList{"是否删除汰片？"}
                                           : QStringList{"以下汰片已被产品使用，未删除：\nDSC_0012.jpg"});
        QTRY_COMPARE_WITH_TIMEOUT(server().requests("postrecord").size(), express ? 0 : 1, 10000);
        QCOMPARE(server().requests("updategetphotodate2").size(), 1);
        QCOMPARE(searchedLock(), QString("1"));
        return;
    }

    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 30000);
    QVERIFY(form);
    QCOMPARE(m_boxes->texts(), QStringList{lost == "unread" ? kUnknown : kNotTaken});
    QVERIFY(!Config::isLocked);
    QCOMPARE(form->windowTitle(), QString("提交打印"));
    QCOMPARE(form->stage, int(SubmitStage::Load));
    QVERIFY(button->isEnabled());
    QCOMPARE(topLevels<WebViewWindow>().size() + topLevels<PrintEmsInfo>().size(), 0);
    QCOMPARE(server().requests("orderdetail").size() + server().requests("printems").size(), 0);

    if (lost == "unread") {
        // What the box points to: once the service goes on, the order shows its lock.
        Net::setTransferTimeout(0);
        server().resume();
        QTRY_COMPARE_WITH_TIMEOUT(searchedLock(), QString("1"), 10000);
        QCOMPARE(server().requests("updategetphotodate2").size(), 1);
        return;
    }

    // The service never kept the submit: pressed again, it goes through.
    QCOMPARE(searchedLock(), QString("0"));
    if (express)
        m_boxes->answer(QMessageBox::No);
    m_boxes->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 10000);
    QVERIFY(Config::isLocked);
    QCOMPARE(topLevels<WebViewWindow>().size() + topLevels<PrintEmsInfo>().size(), 1);
    QCOMPARE(server().requests("updategetphotodate2").size(), 2);
    QCOMPARE(server().requests("ordermessage").size(), 2);  // the question and the check above
    QCOMPARE(searchedLock(), QString("1"));
}

// A submit of an order locked before: its lock tells nothing of the submit, so nothing
// is asked; the user is told the submit may have gone through and may submit again.
void TestSubmitLost::lostAnswerOfLockedOrder() {
    QPointer<SubmitandPrint> form = openFilledSubmitForm(m_workspace, false);
    QVERIFY(form);
    Config::isLocked = true;
    server().clearRequests();
    server().script("order", "updategetphotodate2", Reply::silent());
    Net::setTransferTimeout(kShortTimeout);
    m_boxes->clear();
    QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("updategetphotodate2").size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 30000);
    QCOMPARE(m_boxes->texts(),
             QStringList{"提交结果未知：网络请求错误\n"
                         "本次提交可能已经送达服务器。订单此前已锁定，可以再次提交选片结果。"});
    QVERIFY(form);
    QVERIFY(form->findChild<QPushButton*>("pushButton_2")->isEnabled());
    QCOMPARE(server().requests("ordermessage").size(), 0);
    QCOMPARE(server().requests("orderdetail").size(), 0);
    QVERIFY(!server().requests("updategetphotodate2").first().hasField("lastpic"));
}

// A submit that could not even reach the service (nothing listens) was not taken: the
// usual network error, and no question about the lock.
void TestSubmitLost::submitThatNeverLeft() {
    QPointer<SubmitandPrint> form = openFilledSubmitForm(m_workspace, false);
    QVERIFY(form);
    server().stop();
    m_boxes->clear();
    QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 30000);
    QCOMPARE(m_boxes->texts(), QStringList{"网络请求错误\n"});
    QVERIFY(form);
    QVERIFY(form->findChild<QPushButton*>("pushButton_2")->isEnabled());
    QVERIFY(!Config::isLocked);
}

// The lock is read only from the answer's entry for the run's order.
void TestSubmitLost::lockOfAnswer_data() {
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<int>("lock");

    const auto entry = [](const char* id, const char* lock) {
        return QJsonObject{{"order_photo_id", id}, {"islock", lock}};
    };
    const int locked = int(OrderSearch::Lock::Locked);
    const int unlocked = int(OrderSearch::Lock::Unlocked);
    const int unknown = int(OrderSearch::Lock::Unknown);
    QTest::newRow("locked") << QJsonObject{{"order", QJsonArray{entry("88001", "1")}}} << locked;
    QTest::newRow("unlocked") << QJsonObject{{"order", QJsonArray{entry("88001", "0")}}} << unlocked;
    QTest::newRow("another order locked")
        << QJsonObject{{"order", QJsonArray{entry("88002", "1"), entry("88001", "0")}}} << unlocked;
    QTest::newRow("not listed") << QJsonObject{{"order", QJsonArray{entry("88002", "1")}}} << unknown;
    QTest::newRow("no list") << QJsonObject{{"order", "88001"}} << unknown;
}

void TestSubmitLost::lockOfAnswer() {
    QFETCH(QJsonObject, answer);
    QFETCH(int, lock);
    QCOMPARE(int(OrderSearch::lockOf(answer, kOrder)), lock);
}

QTEST_MAIN(TestSubmitLost)
#include "tst_submitlost.moc"
