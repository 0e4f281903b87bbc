// The search window's side of the transfer to N8: the stores' request, the store check
// on its worker, the question about unreachable stores and the dialog it opens.
#include "boxrecorder.h"
#include "config.h"
#include "n8/n8syncbaseinfodialog.h"
#include "serverpath.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "tempfolder.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Reply;

Q_DECLARE_METATYPE(standin::Reply)

namespace {

// The caption doubles as the test's view of the window's state: this text means that no request or
// check is running.
const char* const kIdle = "同步全部员工/产品到N8";
const char* const kChecking = "同步全部员工/产品到N8,解析数据中,请稍后...";

QJsonObject store(const QString& name, const QString& path) {
    return {{"id", name.toLower()}, {"name", name}, {"n8path", path}};
}

}  // namespace

class TestSearchOrderN8 : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;

    // The directory is really created, because a store counts as reachable only when its path
    // exists.
    QString folder(const QString& name) {
        const QString path = m_dir->path() + "/" + name;
        QDir().mkpath(path);
        return path;
    }
    static QPushButton* syncButton(SearchOrder* w) { return w->findChild<QPushButton*>("pb_n8sync"); }
    // The dialogs are separate top-level windows that outlive the SearchOrder of the test, so they
    // are deleted here and do not show up in the next test's topLevels() list.
    static void closeDialogs() {
        for (auto* d : topLevels<N8SyncBaseInfoDialog>())
            delete d;
    }

private slots:
    void init();
    void cleanup();

    void slotIsFoundByName();
    void storesDecideWhatOpens_data();
    void storesDecideWhatOpens();
    void failedRequestLeavesButtonIdle_data();
    void failedRequestLeavesButtonIdle();
    void doubleClickSendsOneRequest();
    void closingMidCheckCallsNothing();
    void settingsBodyIsSentByteForByte();
};

void TestSearchOrderN8::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, SampleOrder()));
    // The path is set through a static call and outlasts the test, so cleanup has to reset it.
    ServerPath::setConfigFile(m_dir->path() + "/kestrimo.ini");
}

// The order matters: dialogs go first, while the session they were opened in still stands, and the
// folder goes last, once nothing points into it.
void TestSearchOrderN8::cleanup() {
    closeDialogs();
    closeSampleSession(m_standIn, m_boxes);
    ServerPath::setConfigFile(QString());
    QVERIFY(dropTemporaryDir(m_dir));
}

void TestSearchOrderN8::slotIsFoundByName() {
    // indexOfMethod gives -1 for an unknown signature. A slot called by name is not checked by the
    // compiler, so a changed name or parameter type would otherwise surface only at run time.
    QVERIFY(SearchOrder::staticMetaObject.indexOfMethod("slt_n8stores(QJsonArray,QString)") >= 0);
}

void TestSearchOrderN8::storesDecideWhatOpens_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("opens");
    // In the mixed case A exists, E has an empty path and X a missing one, so the question names
    // "E,X". Yes goes on with A alone, No opens nothing.
    QTest::newRow("unreachable, 确定同步")
        << "mixed" << int(QMessageBox::Yes) << "E,X 的N8路径和本机不在同一局域网不能同步到N8" << true;
    QTest::newRow("unreachable, 取消")
        << "mixed" << int(QMessageBox::No) << "E,X 的N8路径和本机不在同一局域网不能同步到N8" << false;
    // An answer of 0 is QMessageBox::NoButton and means that no answer is prepared for the
    // recorder.
    QTest::newRow("all reachable") << "reachable" << 0 << QString() << true;
    QTest::newRow("none reachable") << "unreachable" << 0
                                    << "没有门店的N8服务路径在和本机在同一局域网中,不能同步到N8！" << false;
    // A reply without the stores key must end like a list with no reachable store, not in silence.
    QTest::newRow("no stores key") << "nokey" << 0
                                   << "没有门店的N8服务路径在和本机在同一局域网中,不能同步到N8！" << false;
}

void TestSearchOrderN8::storesDecideWhatOpens() {
    QFETCH(QString, kind);
    QFETCH(int, answer);
    QFETCH(QString, box);
    QFETCH(bool, opens);
    const QJsonObject a = store("A", folder("A"));
    const QJsonObject b = store("B", folder("B"));
    QJsonArray stores{a, b};
    if (kind == "mixed")
        stores = {a, store("E", ""), store("X", m_dir->path() + "/missing")};
    if (kind == "unreachable")
        stores = {store("E", "")};
    QJsonObject reply{{"stores", stores}};
    if (kind == "nokey")
        reply = QJsonObject();
    (*m_standIn)->route("n8", "getn8set", [reply](const standin::Request&) { return Reply::ok(reply); });
    if (answer)
        m_boxes->answer(QMessageBox::StandardButton(answer));

    SearchOrder window;
    syncButton(&window)->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_standIn->server().requests("getn8set").size(), 1, 10000);
    // Either result ends the wait: a box for the question or the refusal, a dialog when all stores
    // are reachable.
    QTRY_VERIFY_WITH_TIMEOUT(m_boxes->count() == 1 || !topLevels<N8SyncBaseInfoDialog>().isEmpty(), 10000);
    QCOMPARE(syncButton(&window)->text(), QString(kIdle));

    const standin::Request r = m_standIn->last("getn8set");
    // QStringList compares by position, so the order of the fields is checked along with their
    // names.
    QCOMPARE(r.fieldNames(), (QStringList{"token", "shopid", "uid"}));
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("uid"), QString("1001"));  // the sign-in user id, not the staff id

    if (box.isEmpty()) {
        QCOMPARE(m_boxes->count(), 0);
    } else {
        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().text, box);
        QVERIFY(!m_boxes->last().hasParent);
        // Both boxes have no parent, but only the refusal has a title; the question has its own
        // captions on Yes and No.
        if (kind == "mixed") {
            QCOMPARE(m_boxes->last().title, QString());
            QCOMPARE(m_boxes->last().captions.value(QMessageBox::Yes), QString("确定同步"));
            QCOMPARE(m_boxes->last().captions.value(QMessageBox::No), QString("取消"));
        } else {
            QCOMPARE(m_boxes->last().title, QString("温馨提示"));
        }
    }
    const QList<N8SyncBaseInfoDialog*> dialogs = topLevels<N8SyncBaseInfoDialog>();
    QCOMPARE(dialogs.size(), opens ? 1 : 0);
    if (opens) {
        N8SyncBaseInfoDialog* dialog = dialogs.first();
        // Only the reachable stores are handed on, as whole objects in their old order: A for the
        // mixed case, A and B when both exist.
        QCOMPARE(dialog->m_stores, (kind == "mixed" ? QJsonArray{a} : QJsonArray{a, b}));
        QCOMPARE(dialog->m_shopId, QString("12"));
        QVERIFY(dialog->isModal());
        // The dialog deletes itself on close, so a pointer to it must not be kept past that.
        QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
        QVERIFY(dialog->isVisible());
    }
}

void TestSearchOrderN8::failedRequestLeavesButtonIdle_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("HTTP 500") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    QTest::newRow("code 0") << Reply::fail("没有N8设置") << QStringList{"没有N8设置"};
    // An answer that is not JSON brings no box at all, unlike the other two failures.
    QTest::newRow("not JSON") << Reply::text("<html>") << QStringList{};
}

// The scripted reply serves the first click and the route the second, so one test sees the failure
// and the recovery after it.
void TestSearchOrderN8::failedRequestLeavesButtonIdle() {
    QFETCH(Reply, reply);
    (*m_standIn)->script("n8", "getn8set", reply);
    (*m_standIn)->route("n8", "getn8set", [this](const standin::Request&) {
        return Reply::ok({{"stores", QJsonArray{store("A", m_dir->path())}}});
    });
    SearchOrder window;
    syncButton(&window)->click();
    // Both conditions are needed: the request count alone is met while the answer is still on its
    // way. For the row that expects no box, this wait is what makes the comparison of boxes below
    // meaningful.
    QTRY_VERIFY_WITH_TIMEOUT(window.findChildren<QNetworkReply*>().isEmpty() &&
                                 m_standIn->server().requests("getn8set").size() == 1,
                             10000);
    QFETCH(QStringList, boxes);
    QTRY_COMPARE(m_boxes->texts(), boxes);
    QCOMPARE(syncButton(&window)->text(), QString(kIdle));
    QVERIFY(topLevels<N8SyncBaseInfoDialog>().isEmpty());
    // The next click asks again.
    syncButton(&window)->click();
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<N8SyncBaseInfoDialog>().size(), 1, 10000);
}

// The answer is held back for 100 ms, so the second click falls while the first request is still
// open.
void TestSearchOrderN8::doubleClickSendsOneRequest() {
    (*m_standIn)->route("n8", "getn8set", [this](const standin::Request&) {
        return Reply::ok({{"stores", QJsonArray{store("A", m_dir->path())}}}).delayed(100);
    });
    SearchOrder window;
    syncButton(&window)->click();
    syncButton(&window)->click();
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<N8SyncBaseInfoDialog>().size(), 1, 10000);
    QCOMPARE(m_standIn->server().requests("getn8set").size(), 1);
}

// Five thousand missing paths keep the worker busy long enough for the window to be destroyed in
// the middle of the check.
void TestSearchOrderN8::closingMidCheckCallsNothing() {
    QJsonArray stores;
    for (int i = 0; i < 5000; ++i)
        stores.append(store(QString("S%1").arg(i), m_dir->path() + QString("/missing/%1").arg(i)));
    (*m_standIn)->route("n8", "getn8set", [stores](const standin::Request&) {
        return Reply::ok({{"stores", stores}});
    });
    auto window = std::make_unique<SearchOrder>();
    syncButton(window.get())->click();
    // The checking caption appears only after the reply has come, so from here on the worker has
    // the stores.
    QTRY_COMPARE_WITH_TIMEOUT(syncButton(window.get())->text(), QString(kChecking), 10000);
    window.reset();  // stops and waits for the check
    // A result the worker had queued before it stopped would be delivered here; it must open
    // neither a box nor a dialog.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_boxes->count(), 0);
    QVERIFY(topLevels<N8SyncBaseInfoDialog>().isEmpty());
}

// What the service receives for the N8 settings, byte for byte: the three fields in
// this order, the sign-in user id as uid.
void TestSearchOrderN8::settingsBodyIsSentByteForByte() {
    (*m_standIn)->route("n8", "getn8set", [](const standin::Request&) {
        return Reply::ok({{"stores", QJsonArray()}});
    });
    SearchOrder window;
    syncButton(&window)->click();
    // An empty store list still ends in a box, which gives the test something to wait for.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QCOMPARE(m_standIn->server().requests("getn8set").size(), 1);
    QCOMPARE(m_standIn->last("getn8set").body, "token=" + Config::token.toUtf8() + "&shopid=12&uid=1001");
}

QTEST_MAIN(TestSearchOrderN8)
#include "tst_searchorder_n8.moc"
