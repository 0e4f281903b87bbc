// How network errors are told per user action, against the stand-in: the loads one action
// started together share one box per status; every request of its own is told, also when
// another request of the same window failed the same way while it was out; a follow-up
// joins its answer's action; what an action has told ends with it.
#include "boxrecorder.h"
#include "config.h"
#include "failurereply.h"
#include "formbody.h"
#include "httprequest.h"
#include "standinfixture.h"
#include "useraction.h"

#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

using standin::Reply;

namespace {

const QString kBox500 = QStringLiteral("网络请求错误\n500");
const QString kBox503 = QStringLiteral("网络请求错误\n503");
const QString kBoxStalled = QStringLiteral("网络请求错误\n");

// Posts the token form to url for owner; done counts the replies read through the shared
// reply path (ReplyCheck::check, as the windows read them). then runs in the handler, with
// the reply still readable, before it counts as done.
QNetworkReply* post(QObject* owner, const QString& url, int* done,
                    std::function<void(QNetworkReply*)> then = nullptr) {
    QNetworkReply* reply = Net::postForm(owner, url, FormBody().add("token", Config::token));
    QObject::connect(reply, &QNetworkReply::finished, owner, [reply, done, then]() {
        ReplyCheck::check(reply, QStringLiteral("前缀："));
        if (then)
            then(reply);
        ++*done;
    });
    return reply;
}

}  // namespace

class TestUserAction : public QObject {
    Q_OBJECT
private slots:
    void cleanup();

    void ownRequestToldBesideOtherFailures_data();
    void ownRequestToldBesideOtherFailures();
    void actionToldOncePerStatus();
    void followUpJoinsItsAnswersAction();
    void scopes();
};

void TestUserAction::cleanup() {
    Net::setTransferTimeout(0);
    QCOMPARE(Net::UserAction::current(), Net::UserAction::Tag());
}

// One window: a pane reloads (alone, or two loads of an opening) while the user's own
// request (a crop record) is out; both fail alike. The reload's failure is told once and
// the user's request is told as well. Without a reload, the user's request alone is told.
void TestUserAction::ownRequestToldBesideOtherFailures_data() {
    QTest::addColumn<QString>("kind");  // "500", "503" or "stalled"
    QTest::addColumn<int>("loads");     // the window's loads out meanwhile: 0, 1 alone, 2 an opening
    QTest::addColumn<bool>("helper");   // the user's request goes through HttpRequest
    QTest::addColumn<QStringList>("boxes");
    for (const QString kind : {"500", "503", "stalled"}) {
        const QString box = failureBox(kind);
        QTest::addRow("%s alone", qPrintable(kind)) << kind << 0 << false << QStringList{box};
        QTest::addRow("%s beside a reload", qPrintable(kind)) << kind << 1 << false << QStringList{box, box};
        QTest::addRow("%s beside an opening", qPrintable(kind))
            << kind << 2 << false << QStringList{box, box};
    }
    QTest::newRow("503 through the helper beside an opening")
        << "503" << 2 << true << QStringList{kBox503, kBox503};
    QTest::newRow("stalled through the helper beside a reload")
        << "stalled" << 1 << true << QStringList{kBoxStalled, kBoxStalled};
}

void TestUserAction::ownRequestToldBesideOtherFailures() {
    QFETCH(QString, kind);
    QFETCH(int, loads);
    QFETCH(bool, helper);
    QFETCH(QStringList, boxes);
    BoxRecorder recorder;
    StandInFixture standIn;
    const bool stalled = kind == "stalled";
    if (stalled)
        Net::setTransferTimeout(300);
    standIn->script("order", "ordergoods", failureReply(kind, "loads"));
    standIn->script("order", "getorderdescr", failureReply(kind, "loads"));
    standIn->script("order", "updateorderpic", failureReply(kind, "record"));

    // The window, its products pane and the large view each own their requests.
    QWidget window;
    QObject* pane = new QObject(&window);
    QObject* view = new QObject(&window);
    int loadsDone = 0;
    if (loads > 0) {
        const Net::UserAction opening;
        post(pane, Config::urlOrderGoods, &loadsDone);
        if (loads > 1)
            post(&window, Config::urlGetOrderDescr, &loadsDone);
    }
    // Stalled, the record leaves after the loads, so that they end first.
    QTRY_COMPARE(standIn->requestCount(), loads);

    int recordDone = 0;
    QPointer<HttpRequest> request;
    if (helper) {
        request = HttpRequest::startNetRequest(Config::urlUpdateOrderPic,
                                               FormBody().add("token", Config::token), false, view);
        connect(request.data(), &QObject::destroyed, [&recordDone]() { ++recordDone; });
    } else {
        post(view, Config::urlUpdateOrderPic, &recordDone);
    }
    QTRY_COMPARE(standIn->requestCount(), loads + 1);

    // The loads fail first, while the record is out; then the record.
    standIn->release("loads");
    QTRY_COMPARE(loadsDone, loads);
    if (!stalled)
        QCOMPARE(recorder.count(), loads > 0 ? 1 : 0);
    standIn->release("record");
    QTRY_COMPARE(recordDone, 1);
    QCOMPARE(recorder.texts(), boxes);
    QCOMPARE(recorder.last().title, QString("警告"));
    QCOMPARE(recorder.last().buttons,
             QMessageBox::StandardButtons(helper ? QMessageBox::Ok : QMessageBox::Yes));
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
}

// The loads of one action failing alike are told once; another status of the same action
// is told too; the next action is told again, since what an action told goes with it.
void TestUserAction::actionToldOncePerStatus() {
    BoxRecorder recorder;
    StandInFixture standIn;
    for (const char* action : {"ordergoods", "getorderdescr", "getorderpic"})
        standIn->script("order", action, Reply::httpError(503).heldUntil("opening"));
    standIn->script("order", "getpicpath", Reply::httpError(500).heldUntil("opening"));
    QWidget window;
    int done = 0;
    {
        const Net::UserAction opening;
        for (const QString* url : {&Config::urlOrderGoods, &Config::urlGetOrderDescr, &Config::urlGetOrderPic,
                                   &Config::urlGetPicPath})
            post(&window, *url, &done);
    }
    QTRY_COMPARE(standIn->requestCount(), 4);
    standIn->release("opening");
    QTRY_COMPARE(done, 4);
    QStringList told = recorder.texts();
    told.sort();
    QCOMPARE(told, (QStringList{kBox500, kBox503}));

    // The same window opens again: its failure is told anew.
    recorder.clear();
    standIn->script("order", "ordergoods", Reply::httpError(503));
    standIn->script("order", "getorderdescr", Reply::httpError(503));
    {
        const Net::UserAction opening;
        post(&window, Config::urlOrderGoods, &done);
        post(&window, Config::urlGetOrderDescr, &done);
    }
    QTRY_COMPARE(done, 6);
    QCOMPARE(recorder.texts(), QStringList{kBox503});
}

// A request sent from a failed answer (a quantity not taken reads the products again)
// joins that answer's action: one box for the user's one action. Sent from the answer
// without joining, it is an action of its own and told.
void TestUserAction::followUpJoinsItsAnswersAction() {
    BoxRecorder recorder;
    StandInFixture standIn;
    standIn->route("order", "updateordergoodnumber",
                   [](const standin::Request&) { return Reply::httpError(503); });
    standIn->route("order", "ordergoods", [](const standin::Request&) { return Reply::httpError(503); });
    QWidget window;
    for (const bool joins : {true, false}) {
        recorder.clear();
        int done = 0;
        post(&window, Config::urlUpdateOrderGoodNumber, &done, [&window, &done, joins](QNetworkReply* reply) {
            const Net::UserAction follow(joins ? Net::UserAction::of(reply) : Net::UserAction::Tag());
            post(&window, Config::urlOrderGoods, &done);
        });
        QTRY_COMPARE(done, 2);
        QCOMPARE(recorder.texts(), joins ? QStringList{kBox503} : (QStringList{kBox503, kBox503}));
    }
}

// An action opened inside another joins it; one opened on a tag, or on none, stands for
// that tag until it closes, and the one around it is open again after.
void TestUserAction::scopes() {
    StandInFixture standIn;
    QObject owner;
    QCOMPARE(Net::UserAction::current(), Net::UserAction::Tag());
    {
        const Net::UserAction outer;
        const Net::UserAction::Tag opened = Net::UserAction::current();
        QVERIFY(opened);
        {
            const Net::UserAction inner;
            QCOMPARE(Net::UserAction::current(), opened);
        }
        {
            const Net::UserAction own{Net::UserAction::Tag()};
            QCOMPARE(Net::UserAction::current(), Net::UserAction::Tag());
            QNetworkReply* reply = Net::postForm(&owner, Config::urlOrderGoods, FormBody());
            // A request posted outside any action is one of its own.
            QVERIFY(Net::UserAction::of(reply));
            QVERIFY(Net::UserAction::of(reply) != opened);
        }
        QCOMPARE(Net::UserAction::current(), opened);
        QNetworkReply* reply = Net::postForm(&owner, Config::urlOrderGoods, FormBody());
        QCOMPARE(Net::UserAction::of(reply), opened);
    }
    QCOMPARE(Net::UserAction::current(), Net::UserAction::Tag());
    qDeleteAll(owner.findChildren<QNetworkReply*>());
}

QTEST_MAIN(TestUserAction)
#include "tst_useraction.moc"
