// A submit in the workspace of the sample order while the service trickles answers a
// byte at a time, so that no transfer timeout ever fires: a trickled answer of the run
// itself (the submit, the order detail or the express data after it) ends the run once
// it has come too slowly for a whole window, with the network error box, and the
// workspace then closes as usual; answers trickled to other windows hold the submit back
// in no way.
#include "boxrecorder.h"
#include "config.h"
#include "httprequest.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "slowtransfer.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/printemsinfo.h"
#include "submission/submitbody.h"
#include "submission/submitrun.h"
#include "submission/webviewwindow.h"
#include "submitform.h"
#include "workspace/selectphotoview.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {
// The window over which these tests judge a request too slow, instead of half a minute.
const int kWindow = 2000;
// A trickled answer: a byte every 100 ms of a body padded to last several minutes.
Reply trickled(QJsonObject answer) {
    answer.insert("pad", QString(3000, 'x'));
    return Reply::json(answer).trickled(100);
}
}  // namespace

class TestSubmitDeadline : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void trickledAnswerEndsTheRun_data();
    void trickledAnswerEndsTheRun();
    void answersTrickledElsewhereHoldNoSubmit();

private:
    standin::Server& server() { return m_service->server(); }
    // The workspace, once every run is over, asks as always and closes.
    bool workspaceCloses();

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<SelectPhotoView> m_workspace;
};

void TestSubmitDeadline::init() {
    Config::isLocked = false;
    QVERIFY(openSampleSession(m_service, m_boxes, true));
    m_workspace = openSampleWorkspace();
    QVERIFY(m_workspace);
}

void TestSubmitDeadline::cleanup() {
    SlowTransfer::setWindow(0);
    closeSampleWorkspace(m_workspace, m_service, m_boxes);
}

bool TestSubmitDeadline::workspaceCloses() {
    if (!QTest::qWaitFor([]() { return !SubmitRun::anyOut(); }, 30000))
        return false;
    m_boxes->clear();
    m_boxes->answer(QMessageBox::Yes);
    if (!m_workspace->close() || m_boxes->texts() != QStringList{"确认关闭选片系统？"})
        return false;
    return QTest::qWaitFor([this]() { return m_workspace.isNull(); }, 30000) &&
           topLevels<SearchOrder>().size() == 1;
}

void TestSubmitDeadline::trickledAnswerEndsTheRun_data() {
    QTest::addColumn<bool>("express");
    // The request of the run whose answer the service trickles: the submit, or the
    // sheet's data asked once the submit was answered (order detail, express data).
    QTest::addColumn<QString>("trickled");

    QTest::newRow("selection, submit") << false << "submit";
    QTest::newRow("selection, order detail") << false << "sheet";
    QTest::newRow("express, submit") << true << "submit";
    QTest::newRow("express, express data") << true << "sheet";
}

void TestSubmitDeadline::trickledAnswerEndsTheRun() {
    QFETCH(bool, express);
    QFETCH(QString, trickled);
    SlowTransfer::setWindow(kWindow);

    QPointer<SubmitandPrint> form = openFilledSubmitForm(m_workspace, express);
    QVERIFY(form);
    QString action = "updategetphotodate2";
    if (trickled == "submit") {
        server().script("order", action, ::trickled(QJsonObject{{"code", "1"}, {"message", "提交成功"}}));
    } else {
        // The sample studio's own answer, trickled.
        const QString url = express ? Config::urlPrintEms : Config::urlOrderDetail;
        const QJsonObject answer = postAndWait(url, SubmitBody::orderFields());
        QCOMPARE(answer.value("code").toString(), QString("1"));
        action = express ? "printems" : "orderdetail";
        server().script(express ? "ordernew" : "order", action, ::trickled(answer));
    }
    const int before = server().requests(action).size();
    if (express)
        m_boxes->answer(QMessageBox::No);  // 是否删除汰片？
    m_boxes->clear();
    QTest::mouseClick(form->findChild<QPushButton*>(express ? "pushButtonEMS" : "pushButton_2"),
                      Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests(action).size(), before + 1, 30000);
    QElapsedTimer clock;
    clock.start();

    // Far less than the trickle would take (five minutes), and than the bound of a
    // minute and a half that the real window meets.
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 60000);
    QVERIFY2(clock.elapsed() >= kWindow - 500, qPrintable(QString::number(clock.elapsed())));
    const QStringList shown = m_boxes->texts();
    QVERIFY2(shown.filter(QRegularExpression("网络请求错误\n")).size() == 1, qPrintable(shown.join(" | ")));
    // The sheet's data never came, so no sheet opens; the service locked the order only
    // when it answered the submit.
    QCOMPARE(topLevels<WebViewWindow>().size() + topLevels<PrintEmsInfo>().size(), 0);
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    QVERIFY(workspaceCloses());
}

// Other windows' questions that the service trickles take none of the connections the
// submit needs: the submit leaves and its run finishes (the order locked, its sheet
// open) while they are still coming, and the workspace then closes.
void TestSubmitDeadline::answersTrickledElsewhereHoldNoSubmit() {
    // They stay under way for the whole test, however long a loaded machine takes.
    SlowTransfer::setWindow(10 * 60 * 1000);
    // Questions of their own, which the workspace does not ask.
    QObject elsewhere;
    for (int n = 0; n < 2; ++n) {
        server().script("order", "elsewhere", ::trickled(QJsonObject{{"code", "1"}}));
        Net::postForm(&elsewhere, Config::indexUrl + "g=ZembrakplusXYe&m=order&a=elsewhere",
                      FormBody().add("token", Config::token));
    }
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("elsewhere").size(), 2, 30000);

    QPointer<SubmitandPrint> form = openFilledSubmitForm(m_workspace, false);
    QVERIFY(form);
    QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    // Far less than the trickles take (five minutes).
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 40000);
    QVERIFY(Config::isLocked);
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    for (QNetworkReply* reply : elsewhere.findChildren<QNetworkReply*>())
        QVERIFY(reply->isRunning());
    QVERIFY(workspaceCloses());
}

QTEST_MAIN(TestSubmitDeadline)
#include "tst_submitdeadline.moc"
