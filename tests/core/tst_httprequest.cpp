// Requests against the stand-in: body encoding, TLS settings, the helper's signals
// and the shared reply path of the windows.
#include "boxrecorder.h"
#include "config.h"
#include "httprequest.h"
#include "standinfixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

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
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlUpdateOrderDescr, body);
    QSignalSpy ok(req, &HttpRequest::netSuccessInfo);
    QVERIFY(ok.wait(5000));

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

    HttpRequest* req = HttpRequest::startNetRequest(
        Config::urlSwitchShop, FormBody().add("token", Config::token).add("shopid", "5").add("uid", "7"));
    QNetworkAccessManager nam;
    QNetworkReply* loginReply =
        Net::postForm(&nam, Config::urlLoginNew, FormBody().add("username", "li").add("password", password));
    qInstallMessageHandler(previous);
    QSignalSpy ok(req, &HttpRequest::netSuccessInfo);
    QSignalSpy finished(loginReply, &QNetworkReply::finished);
    QVERIFY(ok.wait(5000));
    QVERIFY(finished.count() || finished.wait(5000));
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
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlGetOrderDescr, FormBody().add("token", "t"));
    QSignalSpy ok(req, &HttpRequest::netSuccessInfo);
    QSignalSpy err(req, &HttpRequest::netErrorInfo);
    QSignalSpy gone(req, &QObject::destroyed);
    QVERIFY(gone.wait(5000));  // the request object releases itself once handled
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
    if (reply == "500")
        standIn->script("order", "ordermessage", standin::Reply::httpError(500));
    else if (reply == "closed")
        standIn->script("order", "ordermessage", standin::Reply::closed());
    else if (reply == "refused")
        standIn.server().stop();
    else
        standIn->script("order", "ordermessage", standin::Reply::text(reply));

    QNetworkAccessManager nam;
    QNetworkReply* r = Net::postForm(&nam, Config::urlOrderMessage, FormBody().add("token", Config::token));
    QSignalSpy finished(r, &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QSignalSpy released(r, &QObject::destroyed);
    QJsonObject obj;
    QCOMPARE(int(ReplyCheck::check(r, "查询订单错误：", &obj)), outcome);
    QVERIFY(released.wait(2000));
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

QTEST_MAIN(TestHttpRequest)
#include "tst_httprequest.moc"
