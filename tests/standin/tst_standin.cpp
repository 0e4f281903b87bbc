// The stand-in itself: what it records and how scripted answers are served, since
// every request test relies on it.
#include "standinfixture.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>

class TestStandIn : public QObject {
    Q_OBJECT
private slots:
    void recordsQueryHeadersAndFields();
    void recordsMultipartParts();
    void scriptsComeBeforeRoutesInOrder();
    void scriptAfterTheRoutesWork_data();
    void scriptAfterTheRoutesWork();
    void delayedReply();
    void unknownActionIs404();
    void takesLargeBodies_data();
    void takesLargeBodies();
    void busyPortRefused();
    void freedPortTakenAgainAtOnce();
    void keepsConnectionsAndStopsAtOnce();
    void trickledReply();
    void pausedServiceWorksThroughItsQueue();
};

namespace {
QNetworkReply* post(QNetworkAccessManager& nam, const QString& url, const QByteArray& body) {
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    return nam.post(req, body);
}
// A file part's bytes: binary, with a NUL and a line that looks like a boundary.
const char kFileBytes[] = "\xFF\xD8\0jpeg\r\n--data";
QByteArray fileBytes() {
    return QByteArray(kFileBytes, sizeof kFileBytes - 1);
}
QByteArray finish(QNetworkReply* r) {
    QSignalSpy done(r, &QNetworkReply::finished);
    if (!r->isFinished())
        done.wait(kHangLimitMs);
    r->deleteLater();
    return r->readAll();
}
}  // namespace

void TestStandIn::recordsQueryHeadersAndFields() {
    StandInFixture s;
    s->route("order", "getpath", [](const standin::Request&) { return standin::Reply::ok(); });
    QNetworkAccessManager nam;
    finish(post(nam, s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=getpath&token=abc",
                "b=2&a=%E4%B8%AD+x&a=3"));
    const standin::Request r = s.last("getpath");
    QCOMPARE(r.method, QString("POST"));
    QCOMPARE(r.path, QString("/index.php"));
    QCOMPARE(r.m, QString("order"));
    QCOMPARE(r.queryValue("token"), QString("abc"));
    QCOMPARE(r.fieldNames(), QStringList({"b", "a", "a"}));
    QCOMPARE(r.field("a"), QString("中 x"));  // first of the two, "+" read as a space
    QCOMPARE(r.body, QByteArray("b=2&a=%E4%B8%AD+x&a=3"));
    QVERIFY(r.header("content-type").startsWith("application/x-www-form-urlencoded"));
}

void TestStandIn::recordsMultipartParts() {
    StandInFixture s;
    s->route("Publicapi", "upload", "plupload", [](const standin::Request&) { return standin::Reply::ok(); });
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart field;
    field.setRawHeader("Content-Disposition", "form-data; name=\"orderid\"");
    field.setBody("77");
    QHttpPart file;
    file.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"/照片/a b.jpg\"");
    file.setRawHeader("Content-Type", "image/jpeg");
    file.setRawHeader("X-Extra", "1");
    file.setBody(fileBytes());
    QHttpPart last;
    last.setRawHeader("Content-Disposition", "form-data; name=\"application\"");
    last.setBody("");
    multi->append(field);
    multi->append(file);
    multi->append(last);
    QNetworkAccessManager nam;
    QNetworkReply* reply =
        nam.post(QNetworkRequest(QUrl(s.baseUrl() + "/index.php?g=Publicapi&m=upload&a=plupload")), multi);
    multi->setParent(reply);
    finish(reply);
    const standin::Request r = s.last("plupload");
    // Parts in the order sent (not by name), each with its header lines as they came.
    QCOMPARE(r.parts.size(), 3);
    QCOMPARE(r.parts[0].name, QString("orderid"));
    QCOMPARE(r.parts[1].name, QString("file"));
    QCOMPARE(r.parts[2].name, QString("application"));
    QCOMPARE(r.fieldNames(), QStringList({"orderid", "application"}));
    QCOMPARE(r.field("orderid"), QString("77"));
    QCOMPARE(r.field("application"), QString(""));
    const standin::Part* p = r.part("file");
    QVERIFY(p);
    QCOMPARE(p->fileName, QString("/照片/a b.jpg"));
    QCOMPARE(p->contentType, QString("image/jpeg"));
    QCOMPARE(p->data, fileBytes());
    const standin::Pairs headers{
        {"Content-Disposition", "form-data; name=\"file\"; filename=\"/照片/a b.jpg\""},
        {"Content-Type", "image/jpeg"},
        {"X-Extra", "1"}};
    QCOMPARE(p->headers, headers);
    QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
    QVERIFY(r.body.contains(fileBytes()));
}

void TestStandIn::scriptsComeBeforeRoutesInOrder() {
    StandInFixture s;
    s->route("order", "lockchange", [](const standin::Request&) { return standin::Reply::text("route"); });
    s->script("order", "lockchange", standin::Reply::text("first"));
    s->script("order", "lockchange", standin::Reply::text("second"));
    QNetworkAccessManager nam;
    const QString url = s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=lockchange";
    QCOMPARE(finish(post(nam, url, "")), QByteArray("first"));
    QCOMPARE(finish(post(nam, url, "")), QByteArray("second"));
    QCOMPARE(finish(post(nam, url, "")), QByteArray("route"));
    QCOMPARE(s->requests("lockchange").size(), 3);
}

// A gateway's answer or a cut connection, scripted after the route's work or instead of
// it: the work is done only in the first case, and the client gets the script's answer
// either way, never the route's.
void TestStandIn::scriptAfterTheRoutesWork_data() {
    QTest::addColumn<bool>("afterRunning");
    QTest::addColumn<int>("status");  // 0: the connection is cut
    QTest::newRow("502 after the work") << true << 502;
    QTest::newRow("cut after the work") << true << 0;
    QTest::newRow("502 instead") << false << 502;
    QTest::newRow("cut instead") << false << 0;
}

void TestStandIn::scriptAfterTheRoutesWork() {
    QFETCH(bool, afterRunning);
    QFETCH(int, status);
    StandInFixture s;
    std::atomic<int> done{0};
    s->route("order", "updategetphotodate2", [&done](const standin::Request&) {
        ++done;
        return standin::Reply::ok();
    });
    standin::Reply reply = status ? standin::Reply::httpError(status, "gateway") : standin::Reply::closed();
    if (afterRunning)
        reply.afterRunning();
    s->script("order", "updategetphotodate2", reply);
    QNetworkAccessManager nam;
    const QString url = s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=updategetphotodate2";
    QNetworkReply* r = post(nam, url, "a=1");
    const QByteArray body = finish(r);
    QCOMPARE(done.load(), afterRunning ? 1 : 0);
    QVERIFY(r->error() != QNetworkReply::NoError);
    if (status) {
        QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status);
        QCOMPARE(body, QByteArray("gateway"));
    } else {
        QVERIFY(!body.contains("\"code\""));
    }
    // Sent once: the client does not send the request again on the cut.
    QCOMPARE(s->requests("updategetphotodate2").size(), 1);
    // The next request meets the route again.
    QCOMPARE(finish(post(nam, url, "a=2")), QByteArray(R"({"code":"1","message":"ok"})"));
    QCOMPARE(done.load(), afterRunning ? 2 : 1);
}

void TestStandIn::delayedReply() {
    StandInFixture s;
    s->script("order", "getpath", standin::Reply::ok().delayed(300));
    QNetworkAccessManager nam;
    QElapsedTimer t;
    t.start();
    finish(post(nam, s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=getpath", ""));
    QVERIFY(t.elapsed() >= 280);
}

void TestStandIn::unknownActionIs404() {
    StandInFixture s;
    QNetworkAccessManager nam;
    QNetworkReply* r = post(nam, s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=nothing", "");
    finish(r);
    QCOMPARE(r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

// A studio's long requests (a sheet of hundreds of photos, a long address or remark, a
// large photo) are taken whole, form and multipart alike, as the studio's server takes them.
void TestStandIn::takesLargeBodies_data() {
    QTest::addColumn<bool>("multipart");
    QTest::addColumn<int>("bytes");
    QTest::newRow("form, just over 8 KB") << false << 8 * 1024 + 1;
    QTest::newRow("form, 1 MB of Chinese text") << false << 1024 * 1024;
    QTest::newRow("multipart, 64 MB") << true << 64 * 1024 * 1024;
}

void TestStandIn::takesLargeBodies() {
    QFETCH(bool, multipart);
    QFETCH(int, bytes);
    StandInFixture s;
    s->route("order", "getorderpic", [](const standin::Request&) { return standin::Reply::ok(); });
    const QString url = s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=getorderpic";
    QNetworkAccessManager nam;
    QNetworkReply* reply = nullptr;
    QString text;
    QByteArray data;
    if (multipart) {
        data = QByteArray(bytes, '\xAB');
        auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart field;
        field.setRawHeader("Content-Disposition", "form-data; name=\"orderid\"");
        field.setBody("77");
        QHttpPart file;
        file.setRawHeader("Content-Disposition", "form-data; name=\"file\"; filename=\"a.jpg\"");
        file.setBody(data);
        multi->append(field);
        multi->append(file);
        reply = nam.post(QNetworkRequest(QUrl(url)), multi);
        multi->setParent(reply);
    } else {
        // "中" is 9 bytes percent-encoded.
        text = QString(bytes / 9 + 1, QChar(0x4E2D));
        reply = post(nam, url, "remark=" + QUrl::toPercentEncoding(text) + "&uid=5501");
    }
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || done.wait(120000));
    reply->deleteLater();
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->readAll(), QByteArray(R"({"code":"1","message":"ok"})"));
    const standin::Request r = s.last("getorderpic");
    if (multipart) {
        QCOMPARE(r.field("orderid"), QString("77"));
        const standin::Part* p = r.part("file");
        QVERIFY(p);
        QCOMPARE(p->data.size(), data.size());
        QVERIFY(p->data == data);
    } else {
        QVERIFY(r.body.size() > bytes);
        QCOMPARE(r.fieldNames(), QStringList({"remark", "uid"}));
        QCOMPARE(r.field("remark"), text);
        QCOMPARE(r.field("uid"), QString("5501"));
    }
}

// A second stand-in on a port that one already listens on does not start, so the demo's
// check finds the port in use instead of two servers sharing it; the first keeps
// answering every request.
void TestStandIn::busyPortRefused() {
    StandInFixture first;
    first->route("order", "getpath", [](const standin::Request&) { return standin::Reply::text("first"); });
    standin::Server second;
    second.route("ZembrakplusXYe", "order", "getpath",
                 [](const standin::Request&) { return standin::Reply::text("second"); });
    QVERIFY(!second.start(QStringLiteral("127.0.0.1"), first->port()));
    QNetworkAccessManager nam;
    const QString url = first.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=getpath";
    for (int i = 0; i < 8; ++i)
        QCOMPARE(finish(post(nam, url, "")), QByteArray("first"));
}

// A stand-in stopped after answering can be started again on its port at once, while
// the connections it closed still wait out their close.
void TestStandIn::freedPortTakenAgainAtOnce() {
    auto first = std::make_unique<standin::Server>();
    first->route("ZembrakplusXYe", "order", "getpath",
                 [](const standin::Request&) { return standin::Reply::text("first"); });
    QVERIFY(first->start());
    const int port = first->port();
    const QString url = first->baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=getpath";
    {
        QNetworkAccessManager nam;
        QCOMPARE(finish(post(nam, url, "")), QByteArray("first"));
    }
    first.reset();
    standin::Server again;
    again.route("ZembrakplusXYe", "order", "getpath",
                [](const standin::Request&) { return standin::Reply::text("again"); });
    QVERIFY(again.start(QStringLiteral("127.0.0.1"), port));
    QNetworkAccessManager nam;
    QCOMPARE(finish(post(nam, url, "")), QByteArray("again"));
}

// Requests one after the other come on one kept connection, a second client's on a
// connection of its own, each numbered in the order taken; stopping ends the idle kept
// connections at once instead of waiting out the idle limit, and lets an answer being
// given go out first.
void TestStandIn::keepsConnectionsAndStopsAtOnce() {
    standin::Server server;
    server.setIdleLimit(300);
    server.route("ZembrakplusXYe", "order", "getpath",
                 [](const standin::Request&) { return standin::Reply::text("kept"); });
    server.route("ZembrakplusXYe", "order", "slow",
                 [](const standin::Request&) { return standin::Reply::text("slow").delayed(300); });
    QVERIFY(server.start());
    const QString url = server.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=";
    QNetworkAccessManager first;
    QNetworkAccessManager second;
    for (int i = 0; i < 3; ++i)
        QCOMPARE(finish(post(first, url + "getpath", "")), QByteArray("kept"));
    QCOMPARE(finish(post(second, url + "getpath", "")), QByteArray("kept"));
    QCOMPARE(finish(post(first, url + "getpath", "")), QByteArray("kept"));
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.peakConnectionCount(), 2);
    QList<int> connections;
    for (const standin::Request& r : server.requests())
        connections << r.connection;
    QCOMPARE(connections, QList<int>({1, 1, 1, 2, 1}));

    // first idles on its connection; second's answer is on its way when the stop comes.
    QNetworkReply* slow = post(second, url + "slow", "");
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("slow").size(), 1, 5000);
    QElapsedTimer stopping;
    stopping.start();
    server.stop();
    // Far below the idle limit: only a stop that waited it out takes this long.
    QVERIFY2(stopping.elapsed() < 60000, qPrintable(QString::number(stopping.elapsed())));
    QCOMPARE(finish(slow), QByteArray("slow"));
}

// A trickled answer announces its whole length and comes a byte at a time, each after
// the pause asked for; stopping the server ends one still coming at once.
void TestStandIn::trickledReply() {
    standin::Server server;
    const QByteArray body = "{\"code\":\"1\"}";
    server.route("ZembrakplusXYe", "order", "getpath",
                 [body](const standin::Request&) { return standin::Reply::text(body).trickled(50); });
    server.route("ZembrakplusXYe", "order", "long", [](const standin::Request&) {
        return standin::Reply::text(QByteArray(1000, 'x')).trickled(1000);
    });
    QVERIFY(server.start());
    const QString url = server.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=";
    QNetworkAccessManager nam;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* reply = post(nam, url + "getpath", "");
    QList<qint64> received;
    connect(reply, &QNetworkReply::downloadProgress, [&received](qint64 got, qint64) { received << got; });
    QCOMPARE(finish(reply), body);
    QVERIFY2(clock.elapsed() >= (body.size() - 1) * 50, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toInt(), body.size());
    QVERIFY2(received.size() > 3, qPrintable(QString::number(received.size())));

    QNetworkReply* coming = post(nam, url + "long", "");
    QSignalSpy progress(coming, &QNetworkReply::downloadProgress);
    QVERIFY(progress.wait(kHangLimitMs));
    QElapsedTimer stopping;
    stopping.start();
    server.stop();
    // Far below the 1000 s the answer would take.
    QVERIFY2(stopping.elapsed() < 60000, qPrintable(QString::number(stopping.elapsed())));
    finish(coming);
    QVERIFY(coming->error() != QNetworkReply::NoError);
}

// A paused service records what comes and answers nothing; resumed, it chooses the
// answers one after the other in the order the requests came, so a question asked after
// a stalled submit sees what the submit changed.
void TestStandIn::pausedServiceWorksThroughItsQueue() {
    StandInFixture s;
    std::mutex mutex;
    QStringList handled;
    s->route("order", "step", [&](const standin::Request& r) {
        std::lock_guard<std::mutex> lock(mutex);
        handled << r.field("n");
        return standin::Reply::text(handled.join(',').toUtf8());
    });
    const QString url = s.baseUrl() + "/index.php?g=ZembrakplusXYe&m=order&a=step";
    s->pause();
    QNetworkAccessManager nam;
    QList<QNetworkReply*> replies;
    for (int n = 1; n <= 3; ++n) {
        replies << post(nam, url, "n=" + QByteArray::number(n));
        QTRY_COMPARE(s->requestCount(), n);
    }
    for (QNetworkReply* r : replies)
        QVERIFY(r->isRunning());
    {
        std::lock_guard<std::mutex> lock(mutex);
        QVERIFY(handled.isEmpty());
    }
    s->resume();
    QCOMPARE(finish(replies[0]), QByteArray("1"));
    QCOMPARE(finish(replies[1]), QByteArray("1,2"));
    QCOMPARE(finish(replies[2]), QByteArray("1,2,3"));
    // Resumed, a request is answered at once again.
    QCOMPARE(finish(post(nam, url, "n=4")), QByteArray("1,2,3,4"));
}

QTEST_GUILESS_MAIN(TestStandIn)
#include "tst_standin.moc"
