// The rule that ends a stopped transfer, with its real values (1024 bytes a second over
// 30 s, the transfer timeout of 30 s): an answer trickled a byte every ten seconds, and an
// upload the service takes a few hundred bytes a second of, end within a minute and a half
// as the network error; an upload over a line of one megabit a second, longer than the
// rule's window, arrives whole. The client's connections are set up as its start-up does.
#include "boxrecorder.h"
#include "config.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "slowtransfer.h"
#include "standinfixture.h"
#include "submission/uploadphotolistdialog_request.h"
#include "tcpnodelay.h"

#include <QElapsedTimer>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

class TestSlowTransfer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void slowLinesAtTheRealRule_data();
    void slowLinesAtTheRealRule();
};

void TestSlowTransfer::initTestCase() {
    TcpNoDelay::install();
    QCOMPARE(SlowTransfer::minRate(), qint64(1024));
    QCOMPARE(SlowTransfer::window(), 30000);
    QCOMPARE(Net::transferTimeout(), 30000);
}

void TestSlowTransfer::slowLinesAtTheRealRule_data() {
    QTest::addColumn<int>("answerEveryMs");  // the answer trickled a byte at a time; 0: at once
    QTest::addColumn<int>("fileBytes");      // an upload of this many bytes; 0: a form
    QTest::addColumn<int>("readRate");       // bytes a second the service reads an upload at
    QTest::addColumn<bool>("arrives");
    QTest::newRow("answer, a byte every 10 s") << 10000 << 0 << 0 << false;
    QTest::newRow("upload taken at 500 bytes a second") << 0 << 4000000 << 500 << false;
    QTest::newRow("upload over one megabit a second") << 0 << 5000000 << 125000 << true;
}

void TestSlowTransfer::slowLinesAtTheRealRule() {
    QFETCH(int, answerEveryMs);
    QFETCH(int, fileBytes);
    QFETCH(int, readRate);
    QFETCH(bool, arrives);
    BoxRecorder boxes;
    StandInFixture standIn;
    QVERIFY(standIn.isRunning());
    const QByteArray answer = R"({"code":"1","message":"ok","pad":")" + QByteArray(100, 'p') + R"("})";
    standin::Reply reply = standin::Reply::text(answer);
    if (answerEveryMs)
        reply.trickled(answerEveryMs);
    standIn->script("Publicapi", "upload", "plupload", reply);
    standIn->script("order", "getorderdescr", reply);
    standIn->readBodiesAt("plupload", readRate);

    QObject window;
    QElapsedTimer clock;
    clock.start();
    QNetworkReply* sent = nullptr;
    if (fileBytes) {
        auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType, &window);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QVariant(R"(form-data; name="file"; filename="a.jpg")"));
        file.setBody(QByteArray(fileBytes, 'j'));
        body->append(file);
        sent = Net::post(&window, uploadRequest(Config::urlPlupload), body);
    } else {
        sent = Net::postForm(&window, Config::urlGetOrderDescr, FormBody().add("token", Config::token));
    }
    QSignalSpy finished(sent, &QNetworkReply::finished);
    QVERIFY(sent->isFinished() || finished.wait(2 * kHangLimitMs));
    const qint64 took = clock.elapsed();
    qInfo() << "ended after" << took << "ms";
    if (arrives) {
        QCOMPARE(sent->error(), QNetworkReply::NoError);
        QCOMPARE(Net::takeAnswer(sent), answer);
        // Longer than the rule's window: the rule was applied, and the upload moved enough.
        QVERIFY2(took > SlowTransfer::window(), qPrintable(QString::number(took)));
        QCOMPARE(standIn->requests("plupload").size(), 1);
        QCOMPARE(standIn->requests("plupload").first().parts.first().data.size(), fileBytes);
        QVERIFY(ReplyCheck::checkNetwork(sent));
        QCOMPARE(boxes.count(), 0);
    } else {
        QCOMPARE(sent->error(), QNetworkReply::OperationCanceledError);
        // Qt's timers may fire a twentieth early.
        QVERIFY2(took >= 27000 && took < 90000, qPrintable(QString::number(took)));
        QVERIFY(!ReplyCheck::checkNetwork(sent));
        QCOMPARE(boxes.texts(), QStringList{answerEveryMs ? "网络请求错误\n200" : "网络请求错误\n"});
    }
}

QTEST_MAIN(TestSlowTransfer)
#include "tst_slowtransfer.moc"
