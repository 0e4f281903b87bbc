// A submit whose answer is lost on its way back, in the workspace of the sample order:
// the service stalls while it holds the submit (the client gives up after the transfer
// timeout), takes the submit and never answers, or a gateway answers for it. Right before
// the submit leaves, the client reads the order's record by the order search; after a
// lost answer it reads it again and compares what a submit writes into it (the
// consultant, the day the selection was done) with the first reading: marked by this
// submit, the run finishes as after the answer (the order locked, its sheet open);
// unmarked and unlocked, the user is told that the submit did not go through and submits
// again; anything else (locked without the marks, say by
// another machine's 锁定, or no record to read) is unknown: the user is told how to see
// it, and nothing is removed or opened as submitted.
#include "boxrecorder.h"
#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "orderpaths.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "signin/ordersearchbody.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/printemsinfo.h"
#include "submission/submitbody.h"
#include "submission/submitproof.h"
#include "submission/submitrun.h"
#include "submission/webviewwindow.h"
#include "submitform.h"
#include "workspace/selectphotoview.h"

#include <QCheckBox>
#include <QDir>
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
    "本次提交可能已经送达服务器。请重新检索该订单，查看选片完成日期：已是本次提交的日期即提交成功，"
    "否则可以再次提交选片结果（订单是否锁定不能说明提交结果）。");
// The one rejected photo a product of the sample order uses: a removal keeps it.
const QString kUsedRejected = QStringLiteral("DSC_0012.jpg");

// The photos of the open order's rejected folder, by name.
QStringList rejectedFiles() {
    QStringList names = QDir(OrderPaths::rejectedDir()).entryList(QDir::Files | QDir::Hidden);
    names.sort();
    return names;
}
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
    void lostAnswerJudgedByMarks_data();
    void lostAnswerJudgedByMarks();
    void verdictOfAnswer_data();
    void verdictOfAnswer();

private:
    standin::Server& server() { return m_service->server(); }
    // What the order search says of the sample order's lock now.
    QString searchedLock();
    // The sample order's record as the order search shows it now.
    QJsonObject searchedRecord();

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<SelectPhotoView> m_workspace;
};

void TestSubmitLost::init() {
    Config::isLocked = false;
    if (QByteArray(QTest::currentTestFunction()) == "verdictOfAnswer")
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

QJsonObject TestSubmitLost::searchedRecord() {
    const QJsonObject answer = postAndWait(Config::urlOrderMessage, OrderSearch::byOrderNumber(kNumber));
    const QJsonArray orders = answer.value("order").toArray();
    return orders.size() == 1 ? orders.first().toObject() : QJsonObject();
}

QString TestSubmitLost::searchedLock() {
    const QJsonObject record = searchedRecord();
    return record.isEmpty() ? QString("?") : record.value("islock").toString();
}

void TestSubmitLost::lostAnswer_data() {
    QTest::addColumn<bool>("express");
    // How the answer is lost: "taken", the service stalls with the submit and takes it
    // once the client has given up; "unread", the same, and the client's question about
    // the order's record is lost too; "dropped", the service takes the request and never
    // answers, nor does it keep the submit.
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
    // The order's record read right before the submit leaves is answered; held until the
    // service stalls, which then meets the submit.
    const QJsonObject record = postAndWait(Config::urlOrderMessage, OrderSearch::byOrderNumber(kNumber));
    QCOMPARE(record.value("code").toString(), QString("1"));
    QCOMPARE(searchedLock(), QString("0"));
    server().script("order", "ordermessage", Reply::json(record).heldUntil("before"));
    server().clearRequests();
    if (express)
        m_boxes->answer(QMessageBox::No);  // 是否删除汰片？
    if (lost == "dropped")
        server().script("order", "updategetphotodate2", Reply::silent());
    m_boxes->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().heldCount(), 1, 10000);
    QCOMPARE(server().requests("ordermessage").size(), 1);
    QCOMPARE(server().requests("updategetphotodate2").size(), 0);
    Net::setTransferTimeout(kShortTimeout);
    if (lost != "dropped")
        server().pause();
    server().release("before");
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("updategetphotodate2").size(), 1, 10000);
    // The questions after the submit wait as long as usual, but for a record left unread.
    if (lost != "unread")
        Net::setTransferTimeout(0);

    // The submit's answer is lost; the client asks for the order's record again and says
    // why. Both questions are the order search by the order's number.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("ordermessage").size(), 2, 30000);
    if (lost != "dropped")  // the question waits in the stalled service
        QCOMPARE(form->windowTitle(), QString("提交结果未知，正在查询订单状态..."));
    for (const Request& search : server().requests("ordermessage")) {
        QCOMPARE(
            pairsOf(search),
            (QStringList{"token=" + Config::token, "uid=" + Config::managerId, "shopid=" + Config::shopId,
                         "type=1", "orderpayforkey=" + kNumber, "companyid=" + Config::companyId}));
    }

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
    // Before and after the lost submit, the check above, and before the second submit.
    QCOMPARE(server().requests("ordermessage").size(), 4);
    QCOMPARE(searchedLock(), QString("1"));
}

// A submit of an order locked before: counted as submitted already, it may leave no mark
// of its own, so nothing is asked, before or after; the user is told the submit may have
// gone through and may submit again.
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

// The sample order, open and unlocked in this workspace, is submitted, and the answer
// is lost: a gateway answers 502 or 504 itself, or the connection is cut; either without
// the service having done the submit, or after it (the work done, its answer lost).
// Meanwhile another machine may have locked the order through the search window, or
// submitted it itself after this form opened. Only the marks of this submit in the
// order's record prove it, against the record as it was right before the submit left;
// the lock alone never does.
void TestSubmitLost::lostAnswerJudgedByMarks_data() {
    QTest::addColumn<bool>("express");  // 快递单 instead of 提交选片结果
    QTest::addColumn<bool>("lockedElsewhere");
    QTest::addColumn<int>("status");  // the gateway's status; 0: the connection is cut
    QTest::addColumn<bool>("ran");    // the service did the submit before its answer was lost
    // The order's record before the submit, which the run reads by the order search right
    // before the submit leaves: "read", as the form's order detail showed it; "no detail
    // marks", the same, the detail leaving the marks out; "unread", that search fails;
    // "submitted elsewhere", another machine submitted the order (its marks set, the
    // order locked) after the form had opened.
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("expected");  // "done", "not taken", "unknown"

    QTest::newRow("locked elsewhere, 502") << false << true << 502 << false << "read"
                                           << "unknown";
    QTest::newRow("locked elsewhere, 504") << false << true << 504 << false << "read"
                                           << "unknown";
    QTest::newRow("locked elsewhere, cut") << false << true << 0 << false << "read"
                                           << "unknown";
    QTest::newRow("unlocked, 502") << false << false << 502 << false << "read"
                                   << "not taken";
    QTest::newRow("unlocked, cut") << false << false << 0 << false << "read"
                                   << "not taken";
    QTest::newRow("ran, then cut") << false << false << 0 << true << "read"
                                   << "done";
    QTest::newRow("ran, then 504") << false << false << 504 << true << "read"
                                   << "done";
    QTest::newRow("locked elsewhere, ran, then 502") << false << true << 502 << true << "read"
                                                     << "done";
    QTest::newRow("detail without marks, ran, then cut") << false << false << 0 << true << "no detail marks"
                                                         << "done";
    QTest::newRow("detail without marks, locked elsewhere, 502")
        << false << true << 502 << false << "no detail marks"
        << "unknown";
    QTest::newRow("detail without marks, unlocked, cut") << false << false << 0 << false << "no detail marks"
                                                         << "not taken";
    QTest::newRow("marks unread, ran, then cut") << false << false << 0 << true << "unread"
                                                 << "unknown";
    QTest::newRow("express, locked elsewhere, 502") << true << true << 502 << false << "read"
                                                    << "unknown";
    QTest::newRow("express, ran, then cut") << true << false << 0 << true << "read"
                                            << "done";
    QTest::newRow("submitted elsewhere, 502") << false << false << 502 << false << "submitted elsewhere"
                                              << "unknown";
    QTest::newRow("submitted elsewhere, cut") << false << false << 0 << false << "submitted elsewhere"
                                              << "unknown";
    QTest::newRow("express, submitted elsewhere, 504")
        << true << false << 504 << false << "submitted elsewhere"
        << "unknown";
}

void TestSubmitLost::lostAnswerJudgedByMarks() {
    QFETCH(bool, express);
    QFETCH(bool, lockedElsewhere);
    QFETCH(int, status);
    QFETCH(bool, ran);
    QFETCH(QString, before);
    QFETCH(QString, expected);

    if (before == "no detail marks") {
        // An order detail without the marks: the run does not need them.
        QJsonObject detail = postAndWait(Config::urlOrderDetail, SubmitBody::orderFields());
        QJsonObject order = detail.value("order").toObject();
        QVERIFY(order.contains("role12finish"));
        order.remove("role12finish");
        detail.insert("order", order);
        server().script("order", "orderdetail", Reply::json(detail));
    }
    QPointer<SubmitandPrint> form = openFilledSubmitForm(m_workspace, express);
    QVERIFY(form);
    QPushButton* button = form->findChild<QPushButton*>(express ? "pushButtonEMS" : "pushButton_2");
    QVERIFY(form->findChild<QCheckBox*>("isdeletetpbtn")->isChecked());
    if (express)
        m_boxes->answer(QMessageBox::Yes);  // 是否删除汰片？, asked only once the submit is proven
    const QStringList rejected = rejectedFiles();
    QCOMPARE(rejected.size(), 6);
    QVERIFY(rejected.contains(kUsedRejected));
    QCOMPARE(searchedRecord().value("role12finish").toString(), QString());

    if (lockedElsewhere) {
        // Another machine's 锁定 in the search window.
        const FormBody lock = FormBody::forOrder({OrderField::Token})
                                  .add("order_photo_id", kOrder)
                                  .add(OrderField::ShopId)
                                  .add(OrderField::SuperId)
                                  .add(OrderField::Uid)
                                  .add("islock", "1");
        QCOMPARE(postAndWait(Config::urlLockChange, lock).value("code").toString(), QString("1"));
        QCOMPARE(searchedLock(), QString("1"));
    }
    const bool submittedElsewhere = before == "submitted elsewhere";
    if (submittedElsewhere) {
        // Another machine's submit of the order, with another consultant, after this form
        // opened: the order is marked and locked on the service, not in this client.
        const FormBody submit =
            FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                                OrderField::CompanyId, OrderField::Uid})
                .add("role12", "5502");
        QCOMPARE(postAndWait(Config::urlUpdateGetPhotoDate2, submit).value("code").toString(), QString("1"));
        const QJsonObject marked = searchedRecord();
        QCOMPARE(marked.value("role12").toString(), QString("王选片"));
        QVERIFY(!marked.value("role12finish").toString().isEmpty());
        QCOMPARE(marked.value("islock").toString(), QString("1"));
    }
    QVERIFY(!Config::isLocked);
    if (before == "unread")
        server().script("order", "ordermessage", Reply::httpError(500));
    Reply lost = status ? Reply::httpError(status, "<html><body>gateway</body></html>") : Reply::closed();
    if (ran)
        lost.afterRunning();
    server().script("order", "updategetphotodate2", lost);
    server().clearRequests();
    m_boxes->clear();
    QTest::mouseClick(button, Qt::LeftButton);
    // 快递单 asks for the order's address before its run starts.
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("updategetphotodate2").size(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 30000);

    // One submit left, once; the record was read right before it, and after it when there
    // was something to compare with.
    QStringList asked;
    for (const Request& r : server().requests()) {
        if (r.a == "ordermessage" || r.a == "updategetphotodate2")
            asked << r.a;
    }
    QStringList expectedAsked{"ordermessage", "updategetphotodate2"};
    if (before != "unread")
        expectedAsked << "ordermessage";
    QCOMPARE(asked, expectedAsked);
    QCOMPARE(searchedRecord().value("role12finish").toString().isEmpty(), !ran && !submittedElsewhere);

    if (expected == "done") {
        // As after the answer: the rejected photos but the used one removed and logged,
        // the order locked, the sheet open, the form closed.
        QVERIFY(form.isNull());
        QVERIFY(Config::isLocked);
        QStringList told{"以下汰片已被产品使用，未删除：\n" + kUsedRejected};
        if (express)
            told.prepend("是否删除汰片？");
        QCOMPARE(m_boxes->texts(), told);
        QCOMPARE(rejectedFiles(), QStringList{kUsedRejected});
        QCOMPARE(topLevels<WebViewWindow>().size(), express ? 0 : 1);
        QCOMPARE(topLevels<PrintEmsInfo>().size(), express ? 1 : 0);
        QCOMPARE(server().requests(express ? "printems" : "orderdetail").size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server().requests("postrecord").size(), 1, 10000);
        QCOMPARE(searchedLock(), QString("1"));
        return;
    }

    // Not proven: nothing removed, no sheet, the order not locked here, the form ready
    // to submit again.
    QCOMPARE(m_boxes->texts(), QStringList{expected == "unknown" ? kUnknown : kNotTaken});
    QCOMPARE(rejectedFiles(), rejected);
    QVERIFY(form);
    QVERIFY(!Config::isLocked);
    QVERIFY(m_workspace->productDlg()->findChild<QPushButton*>("urgentButton")->isEnabled());
    QCOMPARE(form->windowTitle(), QString("提交打印"));
    QCOMPARE(form->stage, int(SubmitStage::Load));
    QVERIFY(button->isEnabled());
    QCOMPARE(topLevels<WebViewWindow>().size() + topLevels<PrintEmsInfo>().size(), 0);
    QCOMPARE(server().requests("orderdetail").size() + server().requests("printems").size() +
                 server().requests("postrecord").size(),
             0);
    QCOMPARE(searchedLock(), QString(lockedElsewhere || ran || submittedElsewhere ? "1" : "0"));
}

// The verdict on a lost submit from the order search's answers right before it left and
// after its answer was lost; the search names the consultant ("role12").
void TestSubmitLost::verdictOfAnswer_data() {
    QTest::addColumn<QJsonObject>("before");  // the search's answer before; {} for no reading
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<int>("verdict");

    const auto entry = [](const char* id, const char* lock, const char* consultant, const char* finished) {
        return QJsonObject{
            {"order_photo_id", id}, {"islock", lock}, {"role12", consultant}, {"role12finish", finished}};
    };
    const auto answer = [](const QJsonArray& orders) {
        return QJsonObject{{"code", "1"}, {"order", orders}};
    };
    // The sample order's record before, unlocked, with these marks.
    const auto marks = [&](const char* consultant, const char* finished) {
        return answer({entry("88001", "0", consultant, finished)});
    };
    const int done = int(SubmitProof::Verdict::Done);
    const int notDone = int(SubmitProof::Verdict::NotDone);
    const int unknown = int(SubmitProof::Verdict::Unknown);
    const QJsonObject unmarked = marks("", "");

    QTest::newRow("finished and locked")
        << unmarked << answer({entry("88001", "1", "", "2026-12-14")}) << done;
    QTest::newRow("finished, not locked")
        << unmarked << answer({entry("88001", "0", "", "2026-12-14")}) << done;
    QTest::newRow("consultant named") << unmarked << answer({entry("88001", "1", "李选片", "")}) << done;
    QTest::newRow("locked alone") << unmarked << answer({entry("88001", "1", "", "")}) << unknown;
    QTest::newRow("neither") << unmarked << answer({entry("88001", "0", "", "")}) << notDone;
    QTest::newRow("finished before, again another day")
        << marks("李选片", "2026-12-01") << answer({entry("88001", "1", "李选片", "2026-12-14")}) << done;
    QTest::newRow("finished before, unchanged, locked")
        << marks("李选片", "2026-12-14") << answer({entry("88001", "1", "李选片", "2026-12-14")}) << unknown;
    QTest::newRow("finished before, unchanged, unlocked")
        << marks("李选片", "2026-12-14") << answer({entry("88001", "0", "李选片", "2026-12-14")}) << notDone;
    QTest::newRow("another consultant now")
        << marks("李选片", "2026-12-14") << answer({entry("88001", "1", "王选片", "2026-12-14")}) << done;
    QTest::newRow("consultant cleared")
        << marks("李选片", "2026-12-14") << answer({entry("88001", "1", "", "2026-12-14")}) << unknown;
    QTest::newRow("another order marked")
        << unmarked << answer({entry("88002", "1", "王选片", "2026-12-14"), entry("88001", "1", "", "")})
        << unknown;
    QTest::newRow("only another order listed")
        << unmarked << answer({entry("88002", "1", "王选片", "2026-12-14")}) << unknown;
    QTest::newRow("no list") << unmarked << QJsonObject{{"code", "1"}, {"order", "88001"}} << unknown;
    QTest::newRow("no reading before")
        << QJsonObject() << answer({entry("88001", "1", "王选片", "2026-12-14")}) << unknown;
    QTest::newRow("before, only another order listed")
        << answer({entry("88002", "0", "", "")}) << answer({entry("88001", "1", "王选片", "2026-12-14")})
        << unknown;
    QTest::newRow("before, no list") << QJsonObject{{"code", "1"}, {"order", "88001"}}
                                     << answer({entry("88001", "1", "", "2026-12-14")}) << unknown;
}

void TestSubmitLost::verdictOfAnswer() {
    QFETCH(QJsonObject, before);
    QFETCH(QJsonObject, answer);
    QFETCH(int, verdict);
    const SubmitProof::Marks marks = SubmitProof::marksOf(before, kOrder);
    QCOMPARE(int(SubmitProof::verdictOf(marks, answer, kOrder)), verdict);
}

QTEST_MAIN(TestSubmitLost)
#include "tst_submitlost.moc"
