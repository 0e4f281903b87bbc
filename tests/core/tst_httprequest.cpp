// Requests against the stand-in: body encoding, TLS settings, the helper's signals
// and the shared reply path of the windows.
#include "boxrecorder.h"
#include "config.h"
#include "currentreply.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "logcapture.h"
#include "slowtransfer.h"
#include "standinfixture.h"
#include "submission/uploadphotolistdialog_request.h"
#include "tcpnodelay.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QUrlQuery>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <mutex>

#include <QDir>
#include <QUdpSocket>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

// The stand-in's answer to the order action: "500" an HTTP error, "closed" a connection
// dropped without an answer, "refused" no server at all, anything else that body.
void answerWith(StandInFixture& standIn, const char* action, const QByteArray& reply) {
    if (reply == "500")
        standIn->script("order", action, standin::Reply::httpError(500));
    else if (reply == "closed")
        standIn->script("order", action, standin::Reply::closed());
    else if (reply == "refused")
        standIn.server().stop();
    else
        standIn->script("order", action, standin::Reply::text(reply));
}

// Posts the token form to url for window and waits for the reply to finish: the
// finished reply, or null when it did not.
QNetworkReply* postFinished(QObject& window, const QString& url) {
    QNetworkReply* r = Net::postForm(&window, url, FormBody().add("token", Config::token));
    QSignalSpy finished(r, &QNetworkReply::finished);
    return r->isFinished() || finished.wait(kHangLimitMs) ? r : nullptr;
}

}  // namespace

class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void bodyEncoding_data();
    void bodyEncoding();
    void asciiBodyIsByteIdentical();
    void debugTextMasksSecrets();
    void orderFields_data();
    void orderFields();
    void requestLogMasksSecrets();
    void tlsIsVerified();
    void helperReplies_data();
    void helperReplies();
    void inlineReplyPath_data();
    void inlineReplyPath();
    void networkOnlyCheck_data();
    void networkOnlyCheck();
    void lenientAndStrictVerdicts_data();
    void lenientAndStrictVerdicts();
    void maskedTexts_data();
    void maskedTexts();
    void unansweredRequestEndsAsNetworkError_data();
    void unansweredRequestEndsAsNetworkError();
    void oversizedReplyEndsAsNetworkError_data();
    void oversizedReplyEndsAsNetworkError();
    void failedRequestsLogNoSecrets_data();
    void failedRequestsLogNoSecrets();
    void connectionsSendWithoutDelay();
    void windowsOneAfterAnotherShareOneConnection_data();
    void windowsOneAfterAnotherShareOneConnection();
    void closedWindowDropsItsReply_data();
    void closedWindowDropsItsReply();
    void eachThreadHasItsOwnManager();
    void slowAnswersHoldNoOtherRequest_data();
    void slowAnswersHoldNoOtherRequest();
    void trickledAnswerEndsAsStopped_data();
    void trickledAnswerEndsAsStopped();
    void uploadEndsOnlyWhenItsBytesStop_data();
    void uploadEndsOnlyWhenItsBytesStop();

private:
    // Posts one form the way the windows do: through the helper or inline with the
    // shared reply path. Returns once the reply has been handled; errors collects
    // what the helper handed on as its error text.
    bool postAndWait(bool helper, const QString& url, const FormBody& body, QStringList* errors = nullptr);
};

void TestHttpRequest::bodyEncoding_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("ampersand and equals") << "a&b=c";
    QTest::newRow("plus and percent") << "1+1=2 100%";
    QTest::newRow("chinese") << "婚纱照 & 写真=好+";
    QTest::newRow("newline and quote") << "line1\nline2 \"q\"";
}

// Every value reaches the service decoded intact and the fields keep their order.
void TestHttpRequest::bodyEncoding() {
    QFETCH(QString, value);
    StandInFixture standIn;
    QVERIFY(standIn.isRunning());
    standIn->script("order", "updateorderdescr", standin::Reply::ok());

    FormBody body;
    body.add("token", Config::token).add("descr", value).add("shopid", "12").add("note", value + "!");
    QObject window;
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlUpdateOrderDescr, body, false, &window);
    QSignalSpy ok(req, &HttpRequest::netSuccessInfo);
    QVERIFY(ok.wait(kHangLimitMs));

    const standin::Request got = standIn.last("updateorderdescr");
    QCOMPARE(got.fieldNames(), QStringList({"token", "descr", "shopid", "note"}));
    QCOMPARE(got.field("descr"), value);
    QCOMPARE(got.field("note"), value + "!");
    QCOMPARE(got.field("token"), Config::token);
    QCOMPARE(got.header("Content-Type"), QString("application/x-www-form-urlencoded"));
    QCOMPARE(got.header("Content-Length").toInt(), got.body.size());
}

void TestHttpRequest::asciiBodyIsByteIdentical() {
    FormBody body;
    body.add("token", "abc123").add("shopid", "5").add("date", "2026-12-12").add("uid", 7);
    QCOMPARE(body.toByteArray(), QByteArray("token=abc123&shopid=5&date=2026-12-12&uid=7"));
}

void TestHttpRequest::debugTextMasksSecrets() {
    FormBody body;
    body.add("username", "li").add("password", "s3cret&x").add("token", "feedbeef").add("shopid", "5");
    const QString text = body.debugText();
    QVERIFY(!text.contains("s3cret"));
    QVERIFY(!text.contains("feedbeef"));
    QVERIFY(text.contains("username: li"));
    QVERIFY(text.contains("\n shopid: 5"));

    const QString masked = FormBody::masked(QString::fromUtf8(body.toByteArray()));
    QVERIFY(!masked.contains("s3cret"));
    QVERIFY(!masked.contains("feedbeef"));
    QVERIFY(masked.contains("shopid=5"));
    const QString url = FormBody::masked("http://h/index.php?g=x&m=y&a=z&token=feedbeef");
    QCOMPARE(url, QString("http://h/index.php?g=x&m=y&a=z&token=***"));
}

void TestHttpRequest::orderFields_data() {
    QTest::addColumn<QList<int>>("fields");
    QTest::addColumn<QByteArray>("body");
    using F = OrderField;
    QTest::newRow("album panel start")
        << QList<int>{int(F::Token), int(F::OrderPhotoId), int(F::ShopId), int(F::CompanyId),
                      int(F::OrderSampleInfoId)}
        << QByteArray(
               "token=tok&order_photo_id=op%261&shopid=7&companyid=%E5%85%AC%2B1&order_sample_infoid=s%3D2");
    QTest::newRow("same fields, another order")
        << QList<int>{int(F::OrderSampleInfoId), int(F::CompanyId), int(F::OrderPhotoId), int(F::ShopId)}
        << QByteArray("order_sample_infoid=s%3D2&companyid=%E5%85%AC%2B1&order_photo_id=op%261&shopid=7");
    QTest::newRow("uid is the staff member, superid the company")
        << QList<int>{int(F::Token), int(F::ShopId), int(F::SuperId), int(F::Uid)}
        << QByteArray("token=tok&shopid=7&superid=%E5%85%AC%2B1&uid=m9");
    QTest::newRow("design delete fields")
        << QList<int>{int(F::Uid), int(F::OrderId), int(F::Version), int(F::Token)}
        << QByteArray("uid=m9&orderid=o%2050&version=3.1.0&token=tok");
    QTest::newRow("none") << QList<int>{} << QByteArray();
}

// Each order field carries its own session value under its own key, in the order the
// request lists them, encoded once like any other value.
void TestHttpRequest::orderFields() {
    QFETCH(QList<int>, fields);
    QFETCH(QByteArray, body);
    const QString token = Config::token;
    Config::token = "tok";
    Config::managerId = "m9";
    Config::uid = "u-not-sent";
    Config::companyId = QString::fromUtf8("公+1");
    Config::shopId = "7";
    Config::orderId = "o 50";
    Config::orderPhotoId = "op&1";
    Config::orderSampleInfoId = "s=2";
    Config::version = "3.1.0";
    FormBody built;
    for (int f : fields)
        built.add(OrderField(f));
    QCOMPARE(built.toByteArray(), body);
    // The one-call start gives the same bytes, and a request's own field follows it.
    FormBody all;
    if (fields.size() >= 4) {
        all = FormBody::forOrder({OrderField(fields.at(0)), OrderField(fields.at(1)),
                                  OrderField(fields.at(2)), OrderField(fields.at(3))});
        all.add("picname", "a&b.jpg");
        QVERIFY(body.startsWith(all.toByteArray().left(all.toByteArray().indexOf("&picname="))));
        QVERIFY(all.toByteArray().endsWith("&picname=a%26b.jpg"));
    }
    Config::token = token;
}

namespace {
QStringList g_logged;
void collectLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_logged << message;
}
}  // namespace

// What the helper and the windows' requests actually write to the log: the URL and the
// body with the password and the token masked, the helper's body one field per line.
void TestHttpRequest::requestLogMasksSecrets() {
    StandInFixture standIn;
    standIn->script("loginnew", "switch_shop", standin::Reply::ok());
    standIn->script("loginnew", "do_login", standin::Reply::ok());
    const QString password = "pw&Geheim=1";
    g_logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectLog);

    QObject window;
    HttpRequest* req = HttpRequest::startNetRequest(
        Config::urlSwitchShop, FormBody().add("token", Config::token).add("shopid", "5").add("uid", "7"),
        false, &window);
    QNetworkReply* loginReply = Net::postForm(&window, Config::urlLoginNew,
                                              FormBody().add("username", "li").add("password", password));
    qInstallMessageHandler(previous);
    QSignalSpy ok(req, &HttpRequest::netSuccessInfo);
    QSignalSpy finished(loginReply, &QNetworkReply::finished);
    QVERIFY(ok.wait(kHangLimitMs));
    QVERIFY(finished.count() || finished.wait(kHangLimitMs));
    loginReply->deleteLater();

    const QString log = g_logged.join('\n');
    QVERIFY2(!log.contains(Config::token), qPrintable(log));
    QVERIFY2(!log.contains("Geheim") && !log.contains(QUrl::toPercentEncoding(password)), qPrintable(log));
    QVERIFY(g_logged.contains("Url: " + Config::urlSwitchShop.left(Config::urlSwitchShop.indexOf("&token=")) +
                              "&token=***"));
    QVERIFY(g_logged.contains("Paras:\ntoken: ***\n shopid: 5\n uid: 7"));
    QVERIFY(g_logged.contains("url== " + Config::urlLoginNew));
    QVERIFY(g_logged.contains("postData== username=li&password=***"));
    // The service still receives the real values.
    QCOMPARE(standIn.last("switch_shop").field("token"), Config::token);
    QCOMPARE(standIn.last("do_login").field("password"), password);
}

void TestHttpRequest::tlsIsVerified() {
    const QNetworkRequest req = Net::formRequest("https://example.invalid/index.php?g=a", 3);
    QCOMPARE(req.sslConfiguration().peerVerifyMode(), QSslSocket::AutoVerifyPeer);
    QCOMPARE(req.sslConfiguration().protocol(), QSsl::SecureProtocols);
    QCOMPARE(req.header(QNetworkRequest::ContentTypeHeader).toString(),
             QString("application/x-www-form-urlencoded"));
    // Every request gives up after 30 s without a byte either way.
    QCOMPARE(req.transferTimeout(), 30000);
    QNetworkRequest other(QUrl("https://example.invalid/pic.jpg"));
    Net::applyTls(other);
    QCOMPARE(other.transferTimeout(), 30000);
}

// What the helper signals and shows for each kind of answer.
void TestHttpRequest::helperReplies_data() {
    QTest::addColumn<int>("kind");  // 0 object, 1 array, 2 not json, 3 http 500, 4 refused
    QTest::addColumn<int>("successes");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("boxText");
    QTest::newRow("json object") << 0 << 1 << 0 << "";
    QTest::newRow("json array") << 1 << 0 << 0 << "";
    QTest::newRow("not json") << 2 << 0 << 1 << "";
    QTest::newRow("http 500") << 3 << 0 << 1 << QString("网络请求错误\n500");
    QTest::newRow("refused") << 4 << 0 << 1 << QString("网络请求错误\n");
}

void TestHttpRequest::helperReplies() {
    QFETCH(int, kind);
    QFETCH(int, successes);
    QFETCH(int, errors);
    QFETCH(QString, boxText);
    BoxRecorder boxes;
    StandInFixture standIn;
    switch (kind) {
        case 0:
            standIn->script("order", "getorderdescr", standin::Reply::json(QJsonObject{{"code", 1}}));
            break;
        case 1:
            standIn->script("order", "getorderdescr", standin::Reply::json(QJsonArray{1, 2}));
            break;
        case 2:
            standIn->script("order", "getorderdescr", standin::Reply::text("<html>oops</html>"));
            break;
        case 3:
            standIn->script("order", "getorderdescr", standin::Reply::httpError(500));
            break;
        case 4:
            standIn.server().stop();
            break;
    }
    QObject window;
    HttpRequest* req =
        HttpRequest::startNetRequest(Config::urlGetOrderDescr, FormBody().add("token", "t"), false, &window);
    QSignalSpy ok(req, &HttpRequest::netSuccessInfo);
    QSignalSpy err(req, &HttpRequest::netErrorInfo);
    QSignalSpy gone(req, &QObject::destroyed);
    QVERIFY(gone.wait(kHangLimitMs));  // the request object releases itself once handled
    QCOMPARE(ok.count(), successes);
    QCOMPARE(err.count(), errors);
    if (boxText.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QString("警告"));
        QCOMPARE(boxes.last().text, boxText);
        QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!boxes.last().hasParent);
    }
    if (successes)  // a numeric code is handed on; the receiver decides
        QCOMPARE(ok.first().first().toJsonObject().value("code").toInt(), 1);
}

void TestHttpRequest::inlineReplyPath_data() {
    QTest::addColumn<QByteArray>("reply");  // body, or "500" / "closed" / "refused"
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("boxText");
    QTest::newRow("success") << QByteArray(R"({"code":"1","message":"ok","data":[]})") << int(ReplyCheck::Ok)
                             << "";
    QTest::newRow("refused by service") << QByteArray(R"({"code":"0","message":"订单不存在"})")
                                        << int(ReplyCheck::Refused) << QString("查询订单错误：订单不存在");
    QTest::newRow("numeric code 1 is a failure") << QByteArray(R"({"code":1,"message":"数字"})")
                                                 << int(ReplyCheck::Refused) << QString("查询订单错误：数字");
    QTest::newRow("array") << QByteArray("[1,2]") << int(ReplyCheck::NotJson) << "";
    QTest::newRow("not json") << QByteArray("Fatal error") << int(ReplyCheck::NotJson) << "";
    QTest::newRow("http 500") << QByteArray("500") << int(ReplyCheck::NetworkError)
                              << QString("网络请求错误\n500");
    // The stand-in drops the connection after the status line: the status that came is shown.
    QTest::newRow("connection dropped mid-answer")
        << QByteArray("closed") << int(ReplyCheck::NetworkError) << QString("网络请求错误\n200");
    QTest::newRow("connection refused")
        << QByteArray("refused") << int(ReplyCheck::NetworkError) << QString("网络请求错误\n");
}

void TestHttpRequest::inlineReplyPath() {
    QFETCH(QByteArray, reply);
    QFETCH(int, outcome);
    QFETCH(QString, boxText);
    BoxRecorder boxes;
    StandInFixture standIn;
    answerWith(standIn, "ordermessage", reply);
    QObject window;
    QNetworkReply* r = postFinished(window, Config::urlOrderMessage);
    QVERIFY(r);
    QSignalSpy released(r, &QObject::destroyed);
    QJsonObject obj;
    QCOMPARE(int(ReplyCheck::check(r, "查询订单错误：", &obj)), outcome);
    QVERIFY(released.wait(kHangLimitMs));
    if (boxText.isEmpty()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().text, boxText);
        QCOMPARE(boxes.last().title, QString("警告"));
        QCOMPARE(boxes.last().defaultButton, QMessageBox::Yes);
    }
    if (outcome == ReplyCheck::Ok)
        QVERIFY(obj.value("data").isArray());
}

// A window that only cares whether its request got through: the service's answer,
// whatever its code, shows nothing; a failed request shows the network-error box.
void TestHttpRequest::networkOnlyCheck_data() {
    QTest::addColumn<QByteArray>("reply");  // body, or "500" / "refused"
    QTest::addColumn<bool>("reached");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("success") << QByteArray(R"({"code":"1"})") << true << QStringList();
    QTest::newRow("refused by service")
        << QByteArray(R"({"code":"0","message":"库存不足"})") << true << QStringList();
    QTest::newRow("not json") << QByteArray("Fatal error") << true << QStringList();
    QTest::newRow("http 500") << QByteArray("500") << false << QStringList{"网络请求错误\n500"};
    QTest::newRow("connection refused") << QByteArray("refused") << false << QStringList{"网络请求错误\n"};
}

void TestHttpRequest::networkOnlyCheck() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, reached);
    QFETCH(QStringList, boxes);
    BoxRecorder recorder;
    StandInFixture standIn;
    answerWith(standIn, "updatestock", reply);
    QObject window;
    QNetworkReply* r = postFinished(window, Config::urlUpdateStock);
    QVERIFY(r);
    QSignalSpy released(r, &QObject::destroyed);
    QCOMPARE(ReplyCheck::checkNetwork(r), reached);
    QVERIFY(released.wait(kHangLimitMs));
    QCOMPARE(recorder.texts(), boxes);
    if (!boxes.isEmpty()) {
        QCOMPARE(recorder.last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(recorder.last().defaultButton, QMessageBox::Yes);
    }
}

// The upload's lenient verdict beside the strict one every other window uses: what
// each accepts and, when the service refused, the message it keeps.
void TestHttpRequest::lenientAndStrictVerdicts_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("lenient");
    QTest::addColumn<bool>("strict");
    QTest::addColumn<QString>("message");
    const int ok = int(QNetworkReply::NoError);
    QTest::newRow("code text 1") << ok << QByteArray(R"({"code":"1"})") << true << true << "";
    QTest::newRow("code number 1") << ok << QByteArray(R"({"code":1})") << true << false << "";
    QTest::newRow("no code") << ok << QByteArray(R"({"message":"收到"})") << true << false << "";
    QTest::newRow("code text 0") << ok << QByteArray(R"({"code":"0","message":"订单已锁定"})") << false
                                 << false << "订单已锁定";
    QTest::newRow("code number 0") << ok << QByteArray(R"({"code":0})") << false << false << "";
    QTest::newRow("code 1.5") << ok << QByteArray(R"({"code":1.5})") << false << false << "";
    QTest::newRow("code true") << ok << QByteArray(R"({"code":true,"message":"x"})") << false << false << "x";
    QTest::newRow("code text 01") << ok << QByteArray(R"({"code":"01"})") << false << false << "";
    QTest::newRow("code null") << ok << QByteArray(R"({"code":null})") << false << false << "";
    QTest::newRow("array") << ok << QByteArray(R"([{"code":"1"}])") << false << false << "";
    QTest::newRow("not json") << ok << QByteArray("<html>ok</html>") << false << false << "";
    QTest::newRow("network error") << int(QNetworkReply::InternalServerError) << QByteArray(R"({"code":"1"})")
                                   << false << false << "";
}

void TestHttpRequest::lenientAndStrictVerdicts() {
    QFETCH(int, error);
    QFETCH(QByteArray, body);
    QString message;
    QTEST(ReplyCheck::lenientSuccess(QNetworkReply::NetworkError(error), body, &message), "lenient");
    QTEST(message, "message");
    QJsonObject obj;
    QTEST(
        error == QNetworkReply::NoError && ReplyCheck::parseObject(body, &obj) && ReplyCheck::isSuccess(obj),
        "strict");
}

bool TestHttpRequest::postAndWait(bool helper, const QString& url, const FormBody& body,
                                  QStringList* errors) {
    if (helper) {
        QObject window;
        HttpRequest* req = HttpRequest::startNetRequest(url, body, true, &window);
        QSignalSpy gone(req, &QObject::destroyed);
        if (errors)
            connect(req, &HttpRequest::netErrorInfo, [errors](const QString& e) { *errors << e; });
        return gone.wait(kHangLimitMs);
    }
    QObject window;
    QNetworkReply* r = Net::postForm(&window, url, body);
    QSignalSpy finished(r, &QNetworkReply::finished);
    if (!finished.wait(kHangLimitMs))
        return false;
    ReplyCheck::check(r, "出错了：");
    return true;
}

void TestHttpRequest::maskedTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("masked");
    QTest::newRow("url") << "http://h/index.php?g=x&a=z&token=feedbeef"
                         << "http://h/index.php?g=x&a=z&token=***";
    QTest::newRow("token first in the query") << "http://h/index.php?token=feedbeef&a=z"
                                              << "http://h/index.php?token=***&a=z";
    QTest::newRow("body") << "username=li&password=p%26w&version=3&token=feedbeef"
                          << "username=li&password=***&version=3&token=***";
    QTest::newRow("error text quoting the url")
        << "Error transferring http://h/index.php?a=z&token=feedbeef - server replied: Internal Server Error"
        << "Error transferring http://h/index.php?a=z&token=*** - server replied: Internal Server Error";
    QTest::newRow("upper case key") << "a=1&TOKEN=feedbeef"
                                    << "a=1&TOKEN=***";
    QTest::newRow("a key that only ends in token") << "mytoken=keep&token="
                                                   << "mytoken=keep&token=***";
}

void TestHttpRequest::maskedTexts() {
    QFETCH(QString, text);
    QFETCH(QString, masked);
    QCOMPARE(FormBody::masked(text), masked);
}

// A service that takes the request and never answers: the request ends after the
// transfer timeout as the network error every window handles.
void TestHttpRequest::unansweredRequestEndsAsNetworkError_data() {
    QTest::addColumn<bool>("helper");
    QTest::newRow("helper") << true;
    QTest::newRow("inline") << false;
}

void TestHttpRequest::unansweredRequestEndsAsNetworkError() {
    QFETCH(bool, helper);
    BoxRecorder boxes;
    StandInFixture standIn;
    standIn->script("order", "getorderdescr", standin::Reply::silent());
    Net::setTransferTimeout(400);
    const auto restore = qScopeGuard([]() { Net::setTransferTimeout(0); });

    QElapsedTimer clock;
    clock.start();
    QStringList errors;
    QVERIFY(postAndWait(helper, Config::urlGetOrderDescr, FormBody().add("token", Config::token), &errors));
    QVERIFY2(clock.elapsed() >= 350, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(standIn->requestCount(), 1);
    QCOMPARE(boxes.texts(), QStringList{"网络请求错误\n"});
    QCOMPARE(boxes.last().title, QString("警告"));
    QCOMPARE(errors.size(), helper ? 1 : 0);
    QCOMPARE(Net::transferTimeout(), 400);
}

// A failed request writes its error text to the log; the text quotes the URL, which
// may carry the token. Neither the token nor a password reaches any log line, nor the
// error text the helper hands on.
namespace {
// Requests whose URL carries the token, and the sign-in, whose body carries the password.
const QMap<QString, const QString*>& secretUrls() {
    static const QMap<QString, const QString*> urls{{"switch_shop", &Config::urlSwitchShop},
                                                    {"getorderpicmark", &Config::urlGetOrderPicMark},
                                                    {"updateorderpicmark", &Config::urlUpdateOrderPicMark},
                                                    {"putMoveImg", &Config::urlPutMoveImg},
                                                    {"get_kanban_month", &Config::urlGetKanbanMonth},
                                                    {"do_login", &Config::urlLoginNew}};
    return urls;
}
}  // namespace

void TestHttpRequest::failedRequestsLogNoSecrets_data() {
    QTest::addColumn<bool>("helper");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("failure");  // 0 http 500, 1 not found, 2 never answered, 3 not json
    for (bool helper : {true, false}) {
        for (const QString& action : secretUrls().keys()) {
            for (int failure : {0, 1, 2, 3})
                QTest::addRow("%s %s %d", helper ? "helper" : "inline", qPrintable(action), failure)
                    << helper << action << failure;
        }
    }
}

void TestHttpRequest::failedRequestsLogNoSecrets() {
    QFETCH(bool, helper);
    QFETCH(QString, action);
    QFETCH(int, failure);
    BoxRecorder boxes;
    StandInFixture standIn;
    const QString url = *secretUrls().value(action);  // pointed at the stand-in by now
    const QString module = QUrlQuery(QUrl(url)).queryItemValue("m");
    const standin::Reply replies[] = {standin::Reply::httpError(500), standin::Reply::httpError(404),
                                      standin::Reply::silent(), standin::Reply::text("<b>Fatal</b>")};
    standIn->script(module, action, replies[failure]);
    // Only the unanswered request waits for the timeout; a short one would also cut off
    // a request that a loaded machine has not yet sent.
    Net::setTransferTimeout(failure == 2 ? 3000 : 0);
    const auto restore = qScopeGuard([]() { Net::setTransferTimeout(0); });

    const QString password = "Geheim-pw";
    QStringList errors;
    LogCapture log;
    QVERIFY(postAndWait(helper, url,
                        FormBody().add("token", Config::token).add("password", password).add("shopid", "12"),
                        &errors));
    QCOMPARE(standIn.last(action).field("token"), Config::token);
    const QString all = log.lines().join('\n') + '\n' + errors.join('\n');
    QVERIFY2(!all.contains(Config::token), qPrintable(all));
    QVERIFY2(!all.contains(password), qPrintable(all));
    QCOMPARE(boxes.count(), failure == 3 ? 0 : 1);
    // The error text is still logged whole, only the secrets are masked.
    if (failure < 2)
        QVERIFY2(!log.linesWith("server replied").isEmpty(), qPrintable(all));
}

// A reply far larger than any answer of the service (a page or a file sent by mistake) is
// dropped once past the limit and ends as the network error, read no further.
void TestHttpRequest::oversizedReplyEndsAsNetworkError_data() {
    QTest::addColumn<bool>("helper");
    QTest::newRow("helper") << true;
    QTest::newRow("inline") << false;
}

void TestHttpRequest::oversizedReplyEndsAsNetworkError() {
    QFETCH(bool, helper);
    BoxRecorder boxes;
    StandInFixture standIn;
    QByteArray page(int(Net::kReplyLimit) + 4 * 1024 * 1024, ' ');
    page.prepend(R"({"code":"1","message":"ok","data":")");
    page.append(R"("})");
    standIn->script("order", "getorderdescr", standin::Reply::text(page));

    QStringList errors;
    QVERIFY(postAndWait(helper, Config::urlGetOrderDescr, FormBody().add("token", Config::token), &errors));
    // The status is shown when it came before the abort (on a busy machine it may not).
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.startsWith("网络请求错误\n"), qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().title, QString("警告"));
    QCOMPARE(errors.size(), helper ? 1 : 0);
}

namespace {
// TCP_NODELAY of every open socket of this process connected to the given loopback port.
QList<int> noDelayOfConnectionsTo(int port) {
    QList<int> flags;
    const QStringList fds = QDir("/proc/self/fd").entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : fds) {
        const int fd = name.toInt();
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) != 0 || peer.sin_family != AF_INET ||
            ntohs(peer.sin_port) != port)
            continue;
        int on = 0;
        socklen_t size = sizeof on;
        if (getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &size) == 0)
            flags << on;
    }
    return flags;
}
}  // namespace

// A request's last piece is not held back for the server's acknowledgement of the piece
// before: the connections the client opens to the service have Nagle's delay off, and a
// datagram socket still connects as before.
void TestHttpRequest::connectionsSendWithoutDelay() {
    // As the client's start-up does.
    TcpNoDelay::install();
    StandInFixture standIn;
    standIn->script("order", "getorderdescr", standin::Reply::ok().heldUntil("nodelay"));
    QObject window;
    QNetworkReply* reply =
        Net::postForm(&window, Config::urlGetOrderDescr, FormBody().add("token", Config::token));
    QTRY_COMPARE_WITH_TIMEOUT(standIn->heldCount(), 1, 5000);
    const QList<int> flags = noDelayOfConnectionsTo(standIn->port());
    standIn->release("nodelay");
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || finished.wait(kHangLimitMs));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    reply->deleteLater();
    QVERIFY(!flags.isEmpty());
    for (int on : flags)
        QVERIFY(on != 0);

    QUdpSocket udp;
    udp.connectToHost(QHostAddress::LocalHost, quint16(standIn->port()));
    QVERIFY(udp.waitForConnected(kHangLimitMs));
}

namespace {

// How a window asks the service in the tests below.
enum Asking { Inline, Helper, Current, Download };

// A window with a question of its own kind (CurrentReply), as the search windows have.
class AskingWindow : public QObject {
public:
    CurrentReply question;
};

// Sends the order detail question for window in the given way; handled counts the
// answers that reached the window.
void ask(Asking how, AskingWindow* window, int* handled) {
    switch (how) {
        case Inline: {
            QNetworkReply* reply =
                Net::postForm(window, Config::urlGetOrderDescr, FormBody().add("token", Config::token));
            QObject::connect(reply, &QNetworkReply::finished, window, [reply, handled]() {
                ReplyCheck::check(reply, "查询订单错误：");
                ++*handled;
            });
            break;
        }
        case Helper: {
            HttpRequest* request = HttpRequest::startNetRequest(
                Config::urlGetOrderDescr, FormBody().add("token", Config::token), false, window);
            QObject::connect(request, &HttpRequest::netSuccessInfo, window, [handled]() { ++*handled; });
            QObject::connect(request, &HttpRequest::netErrorInfo, window, [handled]() { ++*handled; });
            break;
        }
        case Current: {
            QNetworkReply* reply =
                Net::postForm(window, Config::urlGetOrderDescr, FormBody().add("token", Config::token));
            window->question.send(reply, window, nullptr, [handled](QNetworkReply* r) {
                ReplyCheck::check(r, "查询订单错误：");
                ++*handled;
            });
            break;
        }
        case Download: {
            QNetworkRequest request(QUrl(Config::serverUrl + "/pic/a.png"));
            Net::applyTls(request);
            QNetworkReply* reply = Net::get(window, request);
            QObject::connect(reply, &QNetworkReply::finished, window, [reply, handled]() {
                reply->deleteLater();
                ++*handled;
            });
            break;
        }
    }
}

void answerEveryWay(StandInFixture& standIn) {
    standIn->route("order", "getorderdescr", [](const standin::Request&) { return standin::Reply::ok(); });
    standIn->routePath("/pic/a.png",
                       [](const standin::Request&) { return standin::Reply::picture("\x89PNG"); });
}

}  // namespace

// Windows that ask one after another, each gone before the next asks, and in any of the
// ways the client asks, reuse the connections kept to the service: their requests go
// through the thread's one manager, which outlives the windows and keeps its connections
// between them. Qt's pool may still replace a kept connection: on a machine several
// times oversubscribed the client was seen to close an idle kept connection after an
// answer now and then and open another for the next request (no request lost or sent
// twice), so the reuse is shown over each row's requests asked twice over, not request
// by request.
void TestHttpRequest::windowsOneAfterAnotherShareOneConnection_data() {
    QTest::addColumn<QList<int>>("ways");
    QTest::newRow("inline, helper, current") << QList<int>{Inline, Helper, Current};
    QTest::newRow("helper, download, inline") << QList<int>{Helper, Download, Inline};
    QTest::newRow("download, current, helper") << QList<int>{Download, Current, Helper};
}

void TestHttpRequest::windowsOneAfterAnotherShareOneConnection() {
    QFETCH(QList<int>, ways);
    BoxRecorder boxes;
    // The manager forgets the earlier tests' servers: one of them may have had the port
    // the server below takes, and a connection left from it is not this test's.
    Net::serviceManager()->clearConnectionCache();
    // A server that keeps an idle connection long enough for a loaded machine.
    StandInFixture standIn(false, QString(), 30);
    answerEveryWay(standIn);
    const QList<int> asked = ways + ways;
    for (int how : asked) {
        auto window = std::make_unique<AskingWindow>();
        int handled = 0;
        ask(Asking(how), window.get(), &handled);
        const QNetworkReply* reply = window->findChild<QNetworkReply*>();
        QVERIFY(reply);
        QCOMPARE(reply->manager(), Net::serviceManager());
        QTRY_COMPARE_WITH_TIMEOUT(handled, 1, kHangLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window->findChildren<QNetworkReply*>().isEmpty(), kHangLimitMs);
    }
    QCOMPARE(standIn->requestCount(), asked.size());
    // A window's request went over a connection an earlier window's request had opened,
    // all but now and then: six requests over at most two connections.
    QSet<int> used;
    QString seen;
    for (const standin::Request& r : standIn->requests()) {
        used << r.connection;
        seen += QString(" %1:%2").arg(r.connection).arg(r.path + r.a);
    }
    QVERIFY2(used.size() <= 2, qPrintable(seen));
    // Never a second connection beside the kept one.
    QVERIFY2(standIn->peakConnectionCount() == 1, qPrintable(QString::number(standIn->peakConnectionCount()) + seen));
    QCOMPARE(boxes.count(), 0);
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
}

// A window closed while its question is out takes the reply along: the request is
// aborted, its late answer reaches no one and shows nothing, and the next window is
// answered as usual.
void TestHttpRequest::closedWindowDropsItsReply_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("inline") << int(Inline);
    QTest::newRow("helper") << int(Helper);
    QTest::newRow("current question") << int(Current);
    QTest::newRow("download") << int(Download);
}

void TestHttpRequest::closedWindowDropsItsReply() {
    QFETCH(int, how);
    BoxRecorder boxes;
    StandInFixture standIn;
    standIn->script("order", "getorderdescr", standin::Reply::ok().heldUntil("late"));
    standIn->scriptPath("/pic/a.png", standin::Reply::picture("\x89PNG").heldUntil("late"));
    answerEveryWay(standIn);

    auto window = std::make_unique<AskingWindow>();
    int handled = 0;
    ask(Asking(how), window.get(), &handled);
    const QPointer<QNetworkReply> reply = window->findChild<QNetworkReply*>();
    QVERIFY(reply);
    QTRY_COMPARE_WITH_TIMEOUT(standIn->heldCount(), 1, 5000);
    window.reset();
    QVERIFY(reply.isNull());
    standIn->release("late");

    // The next window's answer comes after the late one was sent.
    auto next = std::make_unique<AskingWindow>();
    int nextHandled = 0;
    ask(Asking(how), next.get(), &nextHandled);
    QTRY_COMPARE_WITH_TIMEOUT(nextHandled, 1, 5000);
    QCOMPARE(handled, 0);
    QCOMPARE(boxes.count(), 0);
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
}

// A worker thread asks through a manager of its own, made on that thread, which goes
// when the thread ends.
void TestHttpRequest::eachThreadHasItsOwnManager() {
    StandInFixture standIn;
    answerEveryWay(standIn);
    QNetworkAccessManager* gui = Net::serviceManager();
    QCOMPARE(Net::serviceManager(), gui);
    QCOMPARE(gui->thread(), QThread::currentThread());

    QThread thread;
    auto* worker = new QObject;
    worker->moveToThread(&thread);
    connect(&thread, &QThread::finished, worker, &QObject::deleteLater);
    QPointer<QNetworkAccessManager> own;
    std::atomic<int> error{-1};
    thread.start();
    QMetaObject::invokeMethod(worker, [worker, &own, &error]() {
        own = Net::serviceManager();
        QNetworkReply* reply = Net::postForm(worker, Config::urlGetOrderDescr, FormBody().add("token", "t"));
        QObject::connect(reply, &QNetworkReply::finished, worker, [reply, &error]() {
            reply->deleteLater();
            error = int(reply->error());
        });
    });
    QTRY_COMPARE_WITH_TIMEOUT(error.load(), int(QNetworkReply::NoError), 5000);
    QVERIFY(own);
    QVERIFY(own.data() != gui);
    thread.quit();
    QVERIFY(thread.wait(kHangLimitMs));
    QVERIFY(own.isNull());
    QCOMPARE(Net::serviceManager(), gui);
}

namespace {

// The order's folder path, answered slowly: held until the test ends, or trickled a byte
// a second, far longer than any bound below.
void answerSlowly(StandInFixture& standIn, const QString& slow) {
    standIn->route("order", "getpath", [slow](const standin::Request&) {
        if (slow == "held")
            return standin::Reply::ok().heldUntil("never");
        return standin::Reply::ok({{"path", QString(600, 'x')}}).trickled(1000);
    });
}

// A multipart body with one file part, as an upload posts it.
QHttpMultiPart* uploadBody(QObject* owner, int fileBytes) {
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType, owner);
    QHttpPart file;
    file.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QVariant(R"(form-data; name="file"; filename="a.jpg")"));
    file.setBody(QByteArray(fileBytes, 'j'));
    body->append(file);
    return body;
}

}  // namespace

// Answers that come slowly, held by the service or trickled a byte at a time, hold no
// other request back: requests asked at once are all sent at once, up to Qt's own limit
// of connections per server, and another window is answered as soon as the service
// answers it, in any of the ways the client asks.
void TestHttpRequest::slowAnswersHoldNoOtherRequest_data() {
    QTest::addColumn<QString>("slow");
    QTest::newRow("held") << "held";
    QTest::newRow("trickled") << "trickled";
}

void TestHttpRequest::slowAnswersHoldNoOtherRequest() {
    QFETCH(QString, slow);
    BoxRecorder boxes;
    Net::serviceManager()->clearConnectionCache();
    StandInFixture standIn(false, QString(), 30);
    answerSlowly(standIn, slow);
    answerEveryWay(standIn);

    auto slowWindow = std::make_unique<QObject>();
    const int slowOnes = 5;  // one connection of the six left for the other window
    for (int n = 0; n < slowOnes; ++n)
        Net::postForm(slowWindow.get(), Config::urlGetPath, FormBody().add("token", Config::token));
    QTRY_COMPARE_WITH_TIMEOUT(standIn->requests("getpath").size(), slowOnes, 10000);

    for (int how : {Inline, Helper, Current, Download}) {
        AskingWindow window;
        int handled = 0;
        ask(Asking(how), &window, &handled);
        QTRY_COMPARE_WITH_TIMEOUT(handled, 1, 10000);
    }
    QCOMPARE(boxes.count(), 0);
    for (QNetworkReply* reply : slowWindow->findChildren<QNetworkReply*>())
        QVERIFY(reply->isRunning());
    // Never more connections at once than Qt's pool keeps per server. (Over the whole test
    // there may be one more: Qt now and then replaces a kept connection, as above.)
    QString seen;
    for (const standin::Request& r : standIn->requests())
        seen += QString(" %1:%2").arg(r.connection).arg(r.path + r.a);
    QVERIFY2(standIn->peakConnectionCount() <= 6,
             qPrintable(QString::number(standIn->peakConnectionCount()) + seen));
}

// An answer trickled a byte at a time never leaves the connection idle for the transfer
// timeout; the request still ends once less than the rule's rate has come over a whole
// window, as the network error every window shows, whichever way it was asked.
void TestHttpRequest::trickledAnswerEndsAsStopped_data() {
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("shown");  // network error boxes
    QTest::newRow("inline") << int(Inline) << 1;
    QTest::newRow("helper") << int(Helper) << 1;
    QTest::newRow("current question") << int(Current) << 1;
    QTest::newRow("download") << int(Download) << 0;
}

void TestHttpRequest::trickledAnswerEndsAsStopped() {
    QFETCH(int, how);
    QFETCH(int, shown);
    BoxRecorder boxes;
    StandInFixture standIn;
    // 20 bytes a second, against the rule's 1024.
    const QByteArray page = R"({"code":"1","message":")" + QByteArray(100000, 'x') + R"("})";
    standIn->script("order", "getorderdescr", standin::Reply::text(page).trickled(50));
    standIn->scriptPath("/pic/a.png", standin::Reply::picture("\x89PNG" + page).trickled(50));
    const int window = 1500;
    SlowTransfer::setWindow(window);
    const auto restore = qScopeGuard([]() { SlowTransfer::setWindow(0); });
    QCOMPARE(SlowTransfer::window(), window);
    QCOMPARE(SlowTransfer::minRate(), qint64(1024));

    AskingWindow asking;
    QElapsedTimer clock;
    clock.start();
    int handled = 0;
    ask(Asking(how), &asking, &handled);
    QPointer<QNetworkReply> reply = asking.findChild<QNetworkReply*>();
    QVERIFY(reply);
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    qint64 received = 0;
    connect(reply, &QNetworkReply::downloadProgress, &asking,
            [&](qint64 bytes, qint64) { received = bytes; });
    connect(reply, &QNetworkReply::finished, &asking, [&]() { error = reply->error(); });
    // Far less than the trickle would take, which is more than an hour.
    QTRY_COMPARE_WITH_TIMEOUT(handled, 1, 30000);
    QVERIFY2(clock.elapsed() >= window, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(error, QNetworkReply::OperationCanceledError);
    // It was coming, and not idle.
    QVERIFY(received > 0);
    QCOMPARE(boxes.count(), shown);
    if (shown) {
        QCOMPARE(boxes.last().text, QString("网络请求错误\n200"));
        QCOMPARE(boxes.last().title, QString("警告"));
    }
    QCOMPARE(standIn->requestCount(), 1);
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
    QCOMPARE(Net::transferTimeout(), 30000);
}

// A file upload ends with its answer for as long as its bytes go out at the rule's rate,
// however many windows that takes; one that goes out slower than that, or moves nothing
// for the transfer timeout, ends as a network error. The service reads the body at a set
// rate; the client, its socket buffers full, can send it no faster.
void TestHttpRequest::uploadEndsOnlyWhenItsBytesStop_data() {
    QTest::addColumn<int>("readRate");  // bytes a second the service reads the body at; 0 at once
    QTest::addColumn<int>("fileBytes");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<int>("transferTimeout");
    QTest::addColumn<bool>("arrives");
    // 10 KB a second over two seconds is the rule below. The paced upload goes out a hundred
    // times faster than the rule asks, and outlasts several windows even when the socket
    // buffers take megabytes at once: a busy machine that lets the service read only a
    // fiftieth of its pace still keeps it. The trickle is a fifth of the rule's rate.
    QTest::newRow("paced over several windows") << 1000000 << 16000000 << true << 30000 << true;
    QTest::newRow("trickled below the rule") << 2000 << 6000000 << true << 30000 << false;
    QTest::newRow("sent, then no answer") << 0 << 64 * 1024 << false << 2000 << false;
}

void TestHttpRequest::uploadEndsOnlyWhenItsBytesStop() {
    QFETCH(int, readRate);
    QFETCH(int, fileBytes);
    QFETCH(bool, answered);
    QFETCH(int, transferTimeout);
    QFETCH(bool, arrives);
    // As the client's start-up does: what counts as sent is what the line took.
    TcpNoDelay::install();
    StandInFixture standIn;
    const QByteArray answer = R"({"code":"1","message":"上传成功"})";
    standIn->script("Publicapi", "upload", "plupload",
                    answered ? standin::Reply::text(answer) : standin::Reply::silent());
    standIn->readBodiesAt("plupload", readRate);
    const int window = answered ? 2000 : 30000;
    SlowTransfer::setWindow(window);
    SlowTransfer::setMinRate(answered ? 10000 : 0);
    Net::setTransferTimeout(transferTimeout);
    const auto restore = qScopeGuard([]() {
        SlowTransfer::setWindow(0);
        SlowTransfer::setMinRate(0);
        Net::setTransferTimeout(0);
    });

    QObject sender;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply =
        Net::post(&sender, uploadRequest(Config::urlPlupload), uploadBody(&sender, fileBytes));
    qint64 sent = 0;
    // An aborted upload reports 0 at its end.
    connect(reply, &QNetworkReply::uploadProgress, &sender,
            [&](qint64 bytes, qint64) { sent = qMax(sent, bytes); });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || finished.wait(kHangLimitMs));
    if (arrives) {
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(Net::takeAnswer(reply), answer);
        QVERIFY2(clock.elapsed() > 3 * window, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(standIn->requests("plupload").size(), 1);
        QCOMPARE(standIn->requests("plupload").first().parts.first().data.size(), fileBytes);
    } else {
        QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        // Qt's timers may fire a twentieth early.
        QVERIFY2(clock.elapsed() >= qMin(window, transferTimeout) * 9 / 10,
                 qPrintable(QString::number(clock.elapsed())));
        // The trickle was ended while its bytes still went out; the silent answer by the
        // transfer timeout, long before the rule's window.
        if (answered)
            QVERIFY2(sent > 0 && sent < fileBytes, qPrintable(QString::number(sent)));
        else
            QVERIFY2(clock.elapsed() < window, qPrintable(QString::number(clock.elapsed())));
    }
}

QTEST_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
