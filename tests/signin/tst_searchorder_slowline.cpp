// An order search over a slow line: an answer of ten megabytes that the service sends at
// one megabit a second (some 80 s) keeps coming all the while, so it arrives whole and
// fills the table, with no box. A test of its own, so that it runs beside the others.
#include "boxrecorder.h"
#include "config.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "studiodata.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {
// One megabit a second.
const int kLineRate = 125000;
const int kAnswerBytes = 10 * 1000 * 1000;
}  // namespace

class TestSearchOrderSlowLine : public QObject {
    Q_OBJECT
private slots:
    void largeAnswerOverSlowLineArrivesWhole();
};

void TestSearchOrderSlowLine::largeAnswerOverSlowLineArrivesWhole() {
    Config::uid = "1001";
    Config::shopNames = QStringList{"样片旗舰店", "城东分店"};
    Config::shopIds = QStringList{"12", "15"};
    Config::shopId.clear();
    Config::resetHotKeys();
    BoxRecorder boxes;
    StandInFixture standIn;
    QVERIFY(standIn.isRunning());
    standIn->route("loginnew", "switch_shop", [](const standin::Request&) {
        return standin::Reply::ok(
            {{"user",
              QJsonObject{{"companyid", "301"}, {"MANAGER_ID", "5501"}, {"MANAGER_NAME", "李选片"}}}});
    });
    const int perOrder = QJsonDocument(studiodata::order(0)).toJson(QJsonDocument::Compact).size() + 1;
    const int count = kAnswerBytes / perOrder + 1;
    QJsonArray orders;
    for (int i = 0; i < count; ++i)
        orders.append(studiodata::order(i));
    standin::Reply answer = standin::Reply::ok({{"order", orders}});
    orders = QJsonArray();
    QVERIFY2(answer.body.size() >= kAnswerBytes && answer.body.size() < Net::kReplyLimit,
             qPrintable(QString::number(answer.body.size())));
    standIn->script("order", "ordermessage", answer.paced(kLineRate));

    SearchOrder window(nullptr);
    auto* button = window.findChild<QPushButton*>("searchButton");
    QVERIFY(button);
    QElapsedTimer clock;
    clock.start();
    button->click();
    QTRY_COMPARE_WITH_TIMEOUT(standIn->requests("ordermessage").size(), 1, kHangLimitMs);
    // The line takes 80 s; the bound only catches a hang.
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 3 * kHangLimitMs);
    const qint64 took = clock.elapsed();
    qInfo() << "the answer took" << took << "ms";
    QVERIFY2(took >= qint64(answer.body.size()) * 1000 / kLineRate - 2000, qPrintable(QString::number(took)));
    QCOMPARE(boxes.texts(), QStringList());
    auto* table = window.findChild<QTableView*>("tableView");
    QVERIFY(table);
    QTRY_COMPARE(table->model()->rowCount(), count);
    QCOMPARE(window.m_orderList.size(), count);
    QCOMPARE(table->model()->index(count - 1, 0).data().toString(),
             QString("DD%1").arg(count - 1, 7, 10, QChar('0')));
}

QTEST_MAIN(TestSearchOrderSlowLine)
#include "tst_searchorder_slowline.moc"
