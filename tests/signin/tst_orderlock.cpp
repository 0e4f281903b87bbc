// Locking, unlocking and opening an order from the search window, against the
// stand-in: the lock question and right, the lock body and the refresh after it, the
// failures of the lock reply, the quality-control refusal, the values an opened order
// puts into Config, and the hand-over to the workspace (shown before the search window
// goes, a running store check stopped first).
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "failurereply.h"
#include "httprequest.h"
#include "imagedata.h"
#include "samplesession.h"
#include "session.h"
#include "signin/orderrecord.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "workspace/selectphotoview.h"

#include <QComboBox>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

// QFETCH and addColumn store values in a QVariant, so the reply type must be declared before
// lockReply can use it as a data column.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Every identifier is built from id with its own prefix, so a value that lands in the wrong place
// shows up: "88002" gives the pay key "DD88002", orderid "788002" and sample info id "988002". The
// default pinguan and done values, both "0", let the order open without a refusal.
OrderRecord record(const QString& id, bool locked, const QString& pinguan = "0", const QString& done = "0") {
    OrderRecord r;
    r.order_photo_id = id;
    r.orderpayforkey = "DD" + id;
    r.islock = locked;
    r.ishavepinguan = pinguan;
    r.pinguanfinish = done;
    r.orderid = "7" + id;
    r.servicetimes = "2";
    r.shotdate = "2024-05-01";
    r.phototype = "1";
    r.imagebooktime = "2024-04-01";
    r.order_sample_infoid = "9" + id;
    // The six role texts all differ, so openedOrderValues notices when two roles are swapped on
    // the way into Config.
    r.role1 = "摄影";
    r.role2 = "化妆";
    r.role7 = "对比";
    r.role8 = "修片";
    r.role9 = "精修";
    r.role10 = "设计";
    return r;
}

// A store check that runs until it is asked to stop, and says when it has ended.
class EndlessCheck : public QThread {
public:
    // The parent makes the thread a child of the search window. The flag is only borrowed and must
    // outlive the thread.
    EndlessCheck(QObject* parent, std::atomic<bool>* ended) : QThread(parent), m_ended(ended) {}

protected:
    // The loop looks at the interruption flag about every 2 ms. The store is the last step, so a
    // true flag means that the loop has really ended, not just that a stop was requested.
    void run() override {
        while (!isInterruptionRequested())
            msleep(2);
        m_ended->store(true);
    }

private:
    std::atomic<bool>* m_ended;
};

}  // namespace

class TestOrderLock : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once, then init and cleanup around each data row, so each row
    // starts with a fresh session and no windows left from the row before.
    void initTestCase();
    void init();
    void cleanup();

    void lockClick_data();
    void lockClick();
    void lockReply_data();
    void lockReply();
    void lockWhileRequesting();
    void lockConsumesRepeatSearch();
    void lockToldBesideFailedSearch_data();
    void lockToldBesideFailedSearch();

    void qualityControlGate_data();
    void qualityControlGate();
    void openedOrderValues_data();
    void openedOrderValues();
    void workspaceBeforeSearchCloses();
    void runningCheckStoppedBeforeDestruction();
    void listOfAnotherShop_data();
    void listOfAnotherShop();
    void unansweredOpeningToldOnce();

    void demoLockChange();

private:
    // The caller gets a plain pointer. The window deletes itself when it closes, and cleanup
    // deletes it if a test ends earlier.
    SearchOrder* makeWindow(const QList<OrderRecord>& orders);
    QTableView* table(SearchOrder* w) { return w->findChild<QTableView*>("tableView"); }

    // The tests that need the sample studio replace this fixture with one built with true, which
    // also drops the routes that init installed. The box recorder stays the same through the whole
    // test.
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestOrderLock::initTestCase() {
    qRegisterMetaType<standin::Reply>();
}

void TestOrderLock::init() {
    // Config is static and keeps its values between tests. The lock right and the locked flag are
    // therefore set again here, because lockClick and the opening tests change them.
    Config::xuanyangIsLock = "1";
    Config::isLocked = false;
    // When this check fails, Qt Test skips the test function, so no test runs against half a
    // session.
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, SampleOrder()));
    (*m_standIn)->route("loginnew", "switch_shop", [](const standin::Request&) {
        // A refresh after a lock change switches the shop first, so this answer is part of nearly
        // every lock test. It repeats the right as "1", which keeps the lock column usable
        // afterwards.
        return standin::Reply::ok(
            {{"user", QJsonObject{{"companyid", "301"}, {"MANAGER_ID", "5501"}, {"xuanyangislock", "1"}}}});
    });
    (*m_standIn)->route("order", "ordermessage", [](const standin::Request&) {
        // A search always finds this single locked order. listOfAnotherShop waits for a list of
        // size 1, and lockReply relies on 501 still being locked after the refresh.
        return standin::Reply::ok(
            {{"order", QJsonArray{QJsonObject{{"order_photo_id", "501"}, {"islock", "1"}}}}});
    });
}

void TestOrderLock::cleanup() {
    // A failed check returns from a test at once and can leave windows open, so whatever is still
    // there is deleted here, not in the tests.
    for (SelectPhotoView* w : topLevels<SelectPhotoView>())
        delete w;
    for (SearchOrder* w : topLevels<SearchOrder>())
        delete w;
    // Windows closed with WA_DeleteOnClose are only queued for deletion. Sending these events now
    // destroys them before the session they belong to is closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeSampleSession(m_standIn, m_boxes);
    Config::isLocked = false;
}

// The list is put in directly and not searched for, so a test starts with no request sent and can
// count from zero. The list has to be set before the table is filled from it.
SearchOrder* TestOrderLock::makeWindow(const QList<OrderRecord>& orders) {
    auto* w = new SearchOrder(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->m_orderList = orders;
    w->fillOrderTable();
    w->show();
    return w;
}

// ---- lock and unlock ----

void TestOrderLock::lockClick_data() {
    // Only column 1 reacts to a click. Each row gives the clicked column, the right, the lock
    // state and the user's answer, then the boxes expected and the islock value that should be
    // sent.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("islock");  // "" when nothing is sent

    // The buttons are kept as int to match the column type, and lockClick casts them back to a
    // StandardButton.
    const int yes = QMessageBox::Yes;
    const int no = QMessageBox::No;
    QTest::newRow("another column") << 0 << "1" << false << yes << QStringList() << "";
    QTest::newRow("last column") << 17 << "1" << true << yes << QStringList() << "";
    // Without the right the refusal takes the place of the question, so the prepared answer is not
    // used and nothing is sent.
    QTest::newRow("no right") << 1 << "0" << false << yes << QStringList{"暂无操作权限"} << "";
    QTest::newRow("locked: unlock") << 1 << "1" << true << yes << QStringList{"当前订单已锁定，去解锁！"}
                                    << "0";
    QTest::newRow("unlocked: lock") << 1 << "1" << false << yes << QStringList{"当前订单未锁定，去锁定！"}
                                    << "1";
    // Only "0" refuses here. An empty right behaves like "1", and the question and the request
    // follow as usual.
    QTest::newRow("empty right grants")
        << 1 << "" << false << yes << QStringList{"当前订单未锁定，去锁定！"} << "1";
    // The question is still shown, but a No ends the click without a request.
    QTest::newRow("answer no") << 1 << "1" << true << no << QStringList{"当前订单已锁定，去解锁！"} << "";
}

void TestOrderLock::lockClick() {
    QFETCH(int, column);
    QFETCH(QString, right);
    QFETCH(bool, locked);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(QString, islock);

    Config::xuanyangIsLock = right;
    (*m_standIn)->route("order", "lockchange", [](const standin::Request&) { return standin::Reply::ok(); });
    // The click goes to the second order while the first stays unlocked. A handler that took the
    // wrong row would send 501 instead of 502 or, in the locked rows, ask the wrong question.
    SearchOrder* w = makeWindow({record("501", false), record("502", locked)});
    // The answer has to be in place before the click, because the question is asked and answered
    // while the signal is being handled.
    m_boxes->answer(QMessageBox::StandardButton(answer));
    emit table(w)->clicked(table(w)->model()->index(1, column));

    QCOMPARE(m_boxes->texts(), boxes);
    // The refusal and the question are different boxes, so the title, icon and buttons are checked
    // separately. The first text tells which of them was shown.
    if (!boxes.isEmpty() && boxes.first() == "暂无操作权限") {
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QCOMPARE(m_boxes->last().icon, QMessageBox::Information);
    } else if (!boxes.isEmpty()) {
        QCOMPARE(m_boxes->last().title, QString("修改锁定状态"));
        QCOMPARE(m_boxes->last().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(m_boxes->last().defaultButton, QMessageBox::Yes);
        QVERIFY(!m_boxes->last().hasParent);
    }

    if (islock.isEmpty()) {
        // A request would have been posted at once: no reply is pending.
        QCOMPARE(w->findChildren<QNetworkReply*>().size(), 0);
        QCOMPARE((*m_standIn)->requestCount(), 0);
        return;
    }
    // The lock change, then the shop switch and the search that show its result.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(), 1, 5000);
    // The search is the last request of the chain, so once it has arrived the list is complete and
    // its order can be checked by index.
    const QList<standin::Request> sent = (*m_standIn)->requests();
    QCOMPARE(sent.size(), 3);
    QCOMPARE(sent[0].a, QString("lockchange"));
    QCOMPARE(sent[0].m, QString("order"));
    // The list is compared in order, so this fixes the sequence of the body fields as well as
    // their names.
    QCOMPARE(sent[0].fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "superid", "uid", "islock"}));
    QCOMPARE(sent[0].field("token"), Config::token);
    QCOMPARE(sent[0].field("order_photo_id"), QString("502"));
    QCOMPARE(sent[0].field("shopid"), QString("12"));
    QCOMPARE(sent[0].field("superid"), QString("301"));
    QCOMPARE(sent[0].field("uid"), QString("5501"));
    // The field carries the wanted state, not the present one: a locked order sends "0" and an
    // unlocked one sends "1".
    QCOMPARE(sent[0].field("islock"), islock);
    QCOMPARE(sent[1].a, QString("switch_shop"));
    QCOMPARE(sent[2].a, QString("ordermessage"));
}

void TestOrderLock::lockReply_data() {
    // Only a successful reply starts a refresh. A refusal shows the service's text unchanged, "&"
    // included, and an HTTP error shows its status on a second line. A body that is not a JSON
    // object produces no box and no refresh.
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("refreshed");
    QTest::newRow("success") << standin::Reply::ok() << QStringList() << true;
    QTest::newRow("refused") << standin::Reply::fail("订单已提交&不可解锁")
                             << QStringList{"订单已提交&不可解锁"} << false;
    QTest::newRow("http 500") << standin::Reply::httpError(500) << QStringList{"网络请求错误\n500"} << false;
    QTest::newRow("not json") << standin::Reply::text("<html>busy</html>") << QStringList() << false;
    QTest::newRow("array") << standin::Reply::json(QJsonArray{1, 2}) << QStringList() << false;
}

void TestOrderLock::lockReply() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(bool, refreshed);

    (*m_standIn)->script("order", "lockchange", reply);
    SearchOrder* w = makeWindow({record("501", true)});
    // No answer is set here, so the click counts on the recorder answering the question with Yes.
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    // Handled once the window holds no reply: the lock reply is released after its
    // handler, and a refresh it starts goes out at once.
    QTRY_VERIFY_WITH_TIMEOUT(w->findChildren<QNetworkReply*>().isEmpty(), 5000);
    // On success the refresh is waited for, since its search follows the shop switch. In the other
    // rows a missing switch_shop is enough, because a refresh would begin with it.
    if (refreshed)
        QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(), 1, 5000);
    else
        QCOMPARE((*m_standIn)->requests("switch_shop").size(), 0);
    QStringList shown = m_boxes->texts();
    shown.removeFirst();  // the question
    QCOMPARE(shown, boxes);
    if (!boxes.isEmpty()) {
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QVERIFY(!m_boxes->last().hasParent);
    }
    // Whatever the reply, a later click may lock again.
    m_boxes->answer(QMessageBox::No);
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    QCOMPARE(m_boxes->last().text, QString("当前订单已锁定，去解锁！"));
}

void TestOrderLock::lockWhileRequesting() {
    (*m_standIn)->script("order", "lockchange", standin::Reply::ok().delayed(400));
    // The reply is held back for 400 ms, which leaves time for the second click while the first
    // change is still on its way.
    SearchOrder* w = makeWindow({record("501", false)});
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("lockchange").size(), 1, 5000);
    // The table still shows the old state: a second click must not send the same
    // change again.
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    // The count stays at 1 because the second click is dropped before the question, not merely
    // before the request.
    QCOMPARE(m_boxes->count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(), 1, 5000);
    // This is checked again after the refresh, so a change that was postponed instead of dropped
    // would also be found.
    QCOMPARE((*m_standIn)->requests("lockchange").size(), 1);
}

// A search window reopened by the workspace repeats the kept search after the first
// shop switch, also when that switch follows a lock change.
void TestOrderLock::lockConsumesRepeatSearch() {
    (*m_standIn)->route("order", "lockchange", [](const standin::Request&) { return standin::Reply::ok(); });
    // The key contains an encoded "&" (%26). Comparing the whole body byte for byte shows that the
    // kept search is sent as it is, without being decoded or rebuilt.
    const QByteArray kept = "token=t&uid=5501&shopid=12&type=1&orderpayforkey=DD%26kept&companyid=301";
    SearchOrder* w = makeWindow({record("501", false)});
    w->m_postData = kept;
    w->m_isRepeatSearch = true;
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(), 1, 5000);
    QCOMPARE((*m_standIn)->requests("ordermessage").first().body, kept);
    // The flag is good for one repeat only. If it stayed set, later searches would send the old
    // body again.
    QVERIFY(!w->m_isRepeatSearch);
}

// A lock click fails while a search of the same window fails alike: both are told, and
// the table keeps the state the service has.
void TestOrderLock::lockToldBesideFailedSearch_data() {
    QTest::addColumn<QString>("kind");  // "500", "503" or "stalled"
    for (const char* kind : {"500", "503", "stalled"})
        QTest::newRow(kind) << kind;
}

void TestOrderLock::lockToldBesideFailedSearch() {
    QFETCH(QString, kind);
    const bool stalled = kind == "stalled";
    if (stalled)
        Net::setTransferTimeout(300);
    // The guard also runs when a check returns early, so the short timeout cannot leak into the
    // tests that follow.
    const auto restore = qScopeGuard([]() { Net::setTransferTimeout(0); });
    (*m_standIn)->script("order", "ordermessage", failureReply(kind, "search"));
    (*m_standIn)->script("order", "lockchange", failureReply(kind, "lock"));
    SearchOrder* w = makeWindow({record("501", false)});
    // The cell text is remembered before anything fails, to show later that the failed lock did
    // not change the table.
    const QString shown = table(w)->model()->index(0, 1).data().toString();

    w->findChild<QPushButton*>("searchButton")->click();
    // Stalled, the lock leaves after the search, so that the search ends first.
    QTRY_COMPARE((*m_standIn)->requests("ordermessage").size(), 1);
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    QTRY_COMPARE((*m_standIn)->requests("lockchange").size(), 1);
    // Both requests are now unanswered and only the question has been shown, so a running search
    // does not block a lock click.
    QCOMPARE(m_boxes->texts(), QStringList{"当前订单未锁定，去锁定！"});

    (*m_standIn)->release("search");
    // The search failure must be told before the lock is released, which fixes the order of the
    // two. A stalled request ends by its timeout instead, so there the order comes from the time
    // of sending.
    if (!stalled)
        QTRY_COMPARE(m_boxes->count(), 2);
    (*m_standIn)->release("lock");
    // One question and two failures make three boxes. The two failure texts are identical, and
    // neither may be swallowed as a repeat of the other.
    QTRY_COMPARE(m_boxes->count(), 3);
    QTRY_VERIFY(w->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(m_boxes->texts().mid(1), QStringList({failureBox(kind), failureBox(kind)}));
    QCOMPARE(table(w)->model()->index(0, 1).data().toString(), shown);
    // The failed lock must not start a refresh, so the search of the button stays the only one.
    QCOMPARE((*m_standIn)->requests("ordermessage").size(), 1);
}

// ---- opening an order ----

void TestOrderLock::qualityControlGate_data() {
    // Of these rows only pinguan "1" together with finished "0" is refused. An empty finished
    // value does not count as unfinished, and without pinguan "1" the finished value does not
    // matter.
    QTest::addColumn<QString>("pinguan");
    QTest::addColumn<QString>("finished");
    QTest::addColumn<bool>("opens");
    QTest::newRow("awaiting quality control") << "1"
                                              << "0" << false;
    QTest::newRow("quality control passed") << "1"
                                            << "1" << true;
    QTest::newRow("quality control, finish empty") << "1"
                                                   << "" << true;
    QTest::newRow("no quality control") << "0"
                                        << "0" << true;
    QTest::newRow("no quality control, empty") << ""
                                               << "0" << true;
}

void TestOrderLock::qualityControlGate() {
    QFETCH(QString, pinguan);
    QFETCH(QString, finished);
    QFETCH(bool, opens);

    // The old fixture is destroyed first. With the second reset alone, the new one would be
    // constructed while the old one was still alive.
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    // This marker shows whether a refused order has touched Config.
    Config::orderPhotoId = "before";
    // The first order could always be opened, so a refusal can only come from the row that was
    // double-clicked. The QPointer turns null when the window is destroyed, which the end of the
    // test waits for.
    QPointer<SearchOrder> w = makeWindow({record("88001", false), record("88002", false, pinguan, finished)});
    // Any column of the row opens it, the lock column too.
    emit table(w)->doubleClicked(table(w)->model()->index(1, 1));

    if (!opens) {
        QCOMPARE(m_boxes->texts(), QStringList{"未经品管，请联系数码部！"});
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QCOMPARE(m_boxes->last().icon, QMessageBox::Information);
        QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QVERIFY(w->isVisible());
        QVERIFY(topLevels<SelectPhotoView>().isEmpty());
        QCOMPARE(Config::orderPhotoId, QString("before"));
        return;
    }
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    SelectPhotoView* workspace = topLevels<SelectPhotoView>().first();
    QVERIFY(workspace->isVisible());
    QVERIFY(workspace->isMaximized());
    QVERIFY(workspace->testAttribute(Qt::WA_DeleteOnClose));
    // The search window is already hidden when the double click returns, but its deletion waits
    // for the event loop. The handler can therefore finish while its window still exists.
    QVERIFY(!w->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);  // destroyed once the event loop runs
    QCOMPARE(Config::orderPhotoId, QString("88002"));
}

void TestOrderLock::listOfAnotherShop_data() {
    QTest::addColumn<QString>("failing");  // the request of the second search that fails
    QTest::addColumn<bool>("open");        // double click, else a click in the lock column
    // The second search can fail at the shop switch or at the search after it. Each failure is
    // tried with opening and with locking, since both must be refused.
    QTest::newRow("switch refused, open") << "switch_shop" << true;
    QTest::newRow("switch refused, lock") << "switch_shop" << false;
    QTest::newRow("search refused, open") << "ordermessage" << true;
    QTest::newRow("search refused, lock") << "ordermessage" << false;
}

// The orders listed were found in shop 12; a search in shop 15 then fails, so the list
// stays while the session has moved to shop 15. Opening or locking one of those orders
// would go out with the wrong shop: it is refused until a search lists shop 15's orders.
void TestOrderLock::listOfAnotherShop() {
    QFETCH(QString, failing);
    QFETCH(bool, open);
    // makeWindow is not used here: the list has to come from a real search, so that the window
    // knows which shop it belongs to.
    auto* w = new SearchOrder(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->findChild<QPushButton*>("searchButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->m_orderList.size(), 1, 5000);
    // click() does nothing on a disabled button, so the next search must wait until this one has
    // released the button.
    QTRY_VERIFY(w->findChild<QPushButton*>("searchButton")->isEnabled());

    const QString module = failing == "switch_shop" ? "loginnew" : "order";
    (*m_standIn)->route(module, failing, [](const standin::Request&) {
        return standin::Reply::fail("不可用");
    });
    (*m_standIn)->route("order", "lockchange", [](const standin::Request&) { return standin::Reply::ok(); });
    w->findChild<QComboBox*>("comboBox_shops")->setCurrentIndex(1);
    w->findChild<QPushButton*>("searchButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{"查询订单错误：不可用"}, 5000);
    // The session is in shop 15 even when the switch itself was refused, while the one order from
    // shop 12 is still listed. This mismatch is what the rest of the test is about.
    QCOMPARE(Config::shopId, QString("15"));
    QCOMPARE(w->m_orderList.size(), 1);

    // Taken after both searches, so the later comparison shows that the refused click sent nothing
    // at all.
    const int requestsBefore = (*m_standIn)->requestCount();
    Config::orderPhotoId = "before";
    if (open)
        emit table(w)->doubleClicked(table(w)->model()->index(0, 0));
    else
        emit table(w)->clicked(table(w)->model()->index(0, 1));
    QCOMPARE(m_boxes->last().text, QString("订单列表不属于当前分店，请重新检索"));
    QVERIFY(topLevels<SelectPhotoView>().isEmpty());
    QCOMPARE(Config::orderPhotoId, QString("before"));
    QCOMPARE((*m_standIn)->requestCount(), requestsBefore);

    // A search that succeeds in shop 15 lists its orders, which open again.
    (*m_standIn)->route(module, failing, [](const standin::Request&) {
        // The same reply serves whichever route failed before, so it carries an order list for the
        // search and a user object for the shop switch.
        return standin::Reply::ok(
            {{"order", QJsonArray{QJsonObject{{"order_photo_id", "601"}, {"islock", "0"}}}},
             {"user", QJsonObject{{"xuanyangislock", "1"}}}});
    });
    w->findChild<QPushButton*>("searchButton")->click();
    // The expected count depends on where the second search failed. If the search was refused, it
    // had reached the service, which makes 3 with the first and last ones. If the switch was
    // refused, no search followed it, which leaves 2.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(),
                              failing == "ordermessage" ? 3 : 2, 5000);
    QTRY_VERIFY(w->findChild<QPushButton*>("searchButton")->isEnabled());
    emit table(w)->doubleClicked(table(w)->model()->index(0, 0));
    // The earlier refusal is still recorded, so a count of 1 means that this double click did not
    // add another.
    QCOMPARE(m_boxes->texts().count("订单列表不属于当前分店，请重新检索"), 1);
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
}

void TestOrderLock::openedOrderValues_data() {
    QTest::addColumn<QString>("shop");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<QStringList>("boxes");
    // Shop 3169 opens in view mode 1 and shop 12 in mode 4. A locked order still opens, but a
    // notice is shown first.
    QTest::newRow("originals-only shop") << "3169" << false << 1 << QStringList();
    QTest::newRow("other shop") << "12" << false << 4 << QStringList();
    QTest::newRow("locked order") << "12" << true << 4
                                  << QStringList{"该订单已锁定，仅能查看选片结果，如需修改请先解锁"};
}

void TestOrderLock::openedOrderValues() {
    QFETCH(QString, shop);
    QFETCH(bool, locked);
    QFETCH(int, viewMode);
    QFETCH(QStringList, boxes);

    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    Config::shopIds = QStringList{"12", "3169"};
    Config::shopId = shop;
    // 0 is neither of the expected modes, so a mode left unset would be noticed.
    g_viewMode = 0;
    SearchOrder* w = makeWindow({record("88001", false), record("88002", locked)});
    // The body is recognisable by its values and must reach the workspace unchanged, because a
    // reopened search window repeats the search from it.
    const QByteArray body = "token=x&uid=5501&shopid=" + shop.toLatin1() + "&type=3";
    w->m_postData = body;
    emit table(w)->doubleClicked(table(w)->model()->index(1, 0));

    QCOMPARE(g_viewMode, viewMode);
    QCOMPARE(Config::isLocked, locked);
    QCOMPARE(Config::orderPhotoId, QString("88002"));
    QCOMPARE(Config::orderId, QString("788002"));
    QCOMPARE(Config::serviceTimes, QString("2"));
    QCOMPARE(Config::orderPayForKey, QString("DD88002"));
    QCOMPARE(Config::shotDate, QString("2024-05-01"));
    QCOMPARE(Config::photoType, QString("1"));
    QCOMPARE(Config::imageBookTime, QString("2024-04-01"));
    QCOMPARE(Config::orderSampleInfoId, QString("988002"));
    QCOMPARE(QStringList(
                 {Config::role1, Config::role2, Config::role7, Config::role8, Config::role9, Config::role10}),
             QStringList({"摄影", "化妆", "对比", "修片", "精修", "设计"}));
    QCOMPARE(m_boxes->texts(), boxes);

    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    SelectPhotoView* workspace = topLevels<SelectPhotoView>().first();
    QCOMPARE(workspace->m_postData, body);
    // The workspace receives the whole list and not just the opened order, in the same sequence.
    QCOMPARE(workspace->m_orderList.size(), 2);
    QCOMPARE(workspace->m_orderList.at(1).order_photo_id, QString("88002"));
    // The workspace reads the opened order from Config: its requests name it.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("getorderdescr").size(), 1, 5000);
    QCOMPARE(m_standIn->last("getorderdescr").field("order_photo_id"), QString("88002"));
    QCOMPARE(m_standIn->last("getorderdescr").field("order_sample_infoid"), QString("988002"));
}

// The search window is the only window; if it went before the workspace showed, the
// program would have no window left and end.
void TestOrderLock::workspaceBeforeSearchCloses() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    // The order is locked so that its notice appears, which gives the hook a moment to look at the
    // windows in the middle of the opening.
    SearchOrder* w = makeWindow({record("88001", true)});
    // Both flags start with the value that fails the test, so the checks also fail when the hook
    // is never called.
    bool searchVisibleAtLockBox = false;
    bool paneExistedAtLockBox = true;
    MsgBox::setHook([&](const MsgBox::Shown&) {
        searchVisibleAtLockBox = w->isVisible();
        paneExistedAtLockBox = false;
        // A workspace object may already exist at this point. What must not exist yet is a visible
        // one or one with a photo view.
        for (SelectPhotoView* v : topLevels<SelectPhotoView>())
            paneExistedAtLockBox = paneExistedAtLockBox || v->photoView() || v->isVisible();
        return QMessageBox::Yes;
    });
    emit table(w)->doubleClicked(table(w)->model()->index(0, 0));
    // The lock notice comes while the search window is still up, before any pane.
    QVERIFY(searchVisibleAtLockBox);
    QVERIFY(!paneExistedAtLockBox);
    QTRY_VERIFY_WITH_TIMEOUT(topLevels<SearchOrder>().isEmpty(), 5000);
    // The search window is gone by now, so a count of 0 means that another window was visible at
    // the moment it closed.
    QCOMPARE(lastClosed.count(), 0);
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    QVERIFY(topLevels<SelectPhotoView>().first()->isVisible());
}

void TestOrderLock::runningCheckStoppedBeforeDestruction() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    SearchOrder* w = makeWindow({record("88001", false)});
    std::atomic<bool> ended{false};
    // The check belongs to the window and would be deleted with it. Qt aborts the program when a
    // QThread is destroyed while still running, so the window has to stop the thread and wait for
    // it first.
    auto* check = new EndlessCheck(w, &ended);
    check->start();
    bool endedWhenDestroyed = false;
    // QObject emits destroyed before it deletes its children. The flag is thus read while the
    // thread object still exists, and it is true only if the thread was stopped earlier.
    connect(w, &QObject::destroyed, [&]() { endedWhenDestroyed = ended.load(); });
    QPointer<SearchOrder> guard(w);
    emit table(w)->doubleClicked(table(w)->model()->index(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 5000);
    QVERIFY(endedWhenDestroyed);
}

// Opening an order while the service takes its requests and never answers: each
// request of the opening ends at the transfer timeout, and the user is told once.
void TestOrderLock::unansweredOpeningToldOnce() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    // The requests of an opening, from one that the sample studio answers.
    SearchOrder* w = makeWindow({record("88001", false)});
    emit table(w)->doubleClicked(table(w)->model()->index(0, 0));
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    QPointer<SelectPhotoView> answered = topLevels<SelectPhotoView>().first();
    // The opening has settled when the workspace has no replies left and no HttpRequest is alive.
    // Both are checked because either kind may still be running.
    QTRY_VERIFY_WITH_TIMEOUT(
        answered->findChildren<QNetworkReply*>().isEmpty() && HttpRequest::liveCount() == 0, 10000);
    const QList<standin::Request> asked = (*m_standIn)->requests();
    // With fewer requests, a single box at the end would say little about several failures being
    // told once.
    QVERIFY(asked.size() >= 3);
    QCOMPARE(m_boxes->count(), 0);
    // The first workspace and its search window must be gone before the recorded requests are
    // cleared, so that nothing from the first opening mixes with the second.
    delete answered.data();
    QTRY_VERIFY(topLevels<SearchOrder>().isEmpty());
    (*m_standIn)->clearRequests();

    // Each request seen in the first opening gets a reply that waits for a release named "never".
    // This test does not give that release, so only the transfer timeout can end the request.
    for (const standin::Request& r : asked)
        (*m_standIn)->script(r.g, r.m, r.a, standin::Reply::ok().heldUntil("never"));
    Net::setTransferTimeout(500);
    const auto restore = qScopeGuard([]() { Net::setTransferTimeout(0); });
    w = makeWindow({record("88001", false)});
    emit table(w)->doubleClicked(table(w)->model()->index(0, 0));
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    SelectPhotoView* workspace = topLevels<SelectPhotoView>().first();
    QTRY_VERIFY_WITH_TIMEOUT(
        workspace->findChildren<QNetworkReply*>().isEmpty() && HttpRequest::liveCount() == 0, 10000);
    // All the timed-out requests together give one box. Its second line is empty because no HTTP
    // status arrived, whereas a 500 reply would put its number there.
    QCOMPARE(m_boxes->texts(), QStringList{"网络请求错误\n"});
    QCOMPARE(m_boxes->last().title, QString("警告"));
}

// The sample studio keeps a lock change for the next search.
void TestOrderLock::demoLockChange() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    standin::DemoStudio* studio = m_standIn->studio();
    QCOMPARE(studio->orderLockState("88001"), QString("0"));

    SearchOrder* w = makeWindow({record("88001", false)});
    emit table(w)->clicked(table(w)->model()->index(0, 1));
    // The search belongs to the refresh, which starts only after the lock reply was accepted, so
    // the studio's state can be read right after it.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(), 1, 5000);
    QCOMPARE(studio->orderLockState("88001"), QString("1"));
    // The one box is the question, so the change itself was not reported as an error.
    QCOMPARE(m_boxes->count(), 1);

    // Another shop's order is refused with the service's message.
    Config::shopId = "15";
    // Calling the method directly skips the question of a click, so the second box can only come
    // from the service's refusal.
    w->postQueryOrderDoLock(false, "88002");
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 2, 5000);
    QCOMPARE(m_boxes->last().text, QString("订单不属于当前门店"));
    QCOMPARE(studio->orderLockState("88002"), QString("1"));
}

// The test shows widgets, which need a QApplication, and this macro creates one because the Qt
// Widgets headers are included. The moc file comes after it because the Q_OBJECT class is defined
// in a source file and not in a header.
QTEST_MAIN(TestOrderLock)
#include "tst_orderlock.moc"
