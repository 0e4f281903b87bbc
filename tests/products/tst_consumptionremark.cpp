// The order's consumption statement: the products panel's 消费说明 query with its busy
// flag, and the window that edits and posts the statement, against the stand-in.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "products/consumptionremark.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

// Lets a Reply travel through QVariant, which addColumn<Reply> and QFETCH need. It has to stand
// outside the namespaces and before the first use.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Compared as a whole list with fieldNames(), so a changed order of the form fields fails as
// surely as a missing one. The update form is expected to carry these five and then the statement.
const QStringList kOrderFields{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"};

// Searches the application's top-level widgets, so it finds windows whoever created them. Hidden
// ones are left out, and the order of the result is not defined: first() is meaningful only while
// a single window is open.
QList<ConsumptionRemark*> openWindows() {
    QList<ConsumptionRemark*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* c = qobject_cast<ConsumptionRemark*>(w)) {
            if (c->isVisible())
                out << c;
        }
    }
    return out;
}

// Found by object name. A renamed widget gives null here, and the callers use the result
// unchecked.
QTextEdit* editor(ConsumptionRemark* w) {
    return w->findChild<QTextEdit*>("te");
}

QPushButton* submit(ConsumptionRemark* w) {
    return w->findChild<QPushButton*>("pb_submit");
}

}  // namespace

class TestConsumptionRemark : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<standin::Reply>(); }
    void init();
    void cleanup();

    void queryOpensOneWindow();
    void failedQueryFreesButton_data();
    void failedQueryFreesButton();
    void lockedPanel();
    void window_data();
    void window();
    void oneUpdateAtATime();
    void failedUpdateKeepsWindow_data();
    void failedUpdateKeepsWindow();
    void demoKeepsStatement();

private:
    ProductDlg* newPanel();
    ConsumptionRemark* newWindow(const QMap<QString, QString>& info);
    QList<Request> requests(const QString& action) const { return m_standIn->server().requests(action); }

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    // Becomes null by itself when a test deletes the panel early, as queryOpensOneWindow does, so
    // the delete in cleanup() then does nothing.
    QPointer<ProductDlg> m_panel;
};

// Static state outlives a test: lockedPanel leaves the lock set and products stay in the shared
// list, so both are reset before the session opens.
void TestConsumptionRemark::init() {
    Config::isLocked = false;
    ProductData::m_products.clear();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false));
    // A new panel asks for its goods when shown, and newPanel() waits for that request. An empty
    // list is enough for these tests.
    m_standIn->server().route("order", "ordergoods", [](const Request&) {
        return Reply::ok({{"order", QJsonObject{{"ordergoods3", QJsonArray()}}}});
    });
    // The standing answer. A scripted reply is used up by one request, after which this handler
    // answers; the failure tests build their successful second click on that.
    m_standIn->server().route("order", "getconsumption_statement", [](const Request&) {
        return Reply::ok({{"consumption_statement", "套系 3999 元\n加印 680 元"}});
    });
    m_standIn->server().route("order", "update_consumption_statement",
                              [](const Request&) { return Reply::ok(); });
}

// Runs after a failed test too, so it also removes windows the test never got to close. The loop
// walks a list taken beforehand, so deleting widgets does not disturb it.
void TestConsumptionRemark::cleanup() {
    for (ConsumptionRemark* w : openWindows())
        delete w;
    delete m_panel;
    closeSampleSession(m_standIn, m_boxes);
}

ProductDlg* TestConsumptionRemark::newPanel() {
    m_panel = new ProductDlg(nullptr);
    m_panel->show();
    [&]() { QTRY_COMPARE(requests("ordergoods").size(), 1); }();
    return m_panel;
}

// Without a parent nothing else deletes the window: it goes after an accepted update, or in
// cleanup(). Tests that submit keep a QPointer to see it go.
ConsumptionRemark* TestConsumptionRemark::newWindow(const QMap<QString, QString>& info) {
    auto* w = new ConsumptionRemark(nullptr);
    w->setInfo(info);
    w->show();
    return w;
}

// ---------------------------------------------------------------- the panel's query

void TestConsumptionRemark::queryOpensOneWindow() {
    // The 300 ms delay keeps the query pending, so the second click surely falls within it.
    m_standIn->server().script(
        "order", "getconsumption_statement",
        Reply::ok({{"consumption_statement", "套系 3999 元\n加印 680 元"}}).delayed(300));
    newPanel();
    auto* button = m_panel->findChild<QPushButton*>("pb_xfsm");
    QCOMPARE(button->text(), QString("消费说明"));
    QVERIFY(button->isEnabled());
    button->click();
    // No event loop runs between click and check, so the flag must be set inside the click itself.
    QVERIFY(m_panel->consumRequestBusy());
    button->click();
    QTRY_COMPARE(openWindows().size(), 1);
    QVERIFY(!m_panel->consumRequestBusy());
    // Two clicks, one request: the click made while busy was dropped, not queued.
    QCOMPARE(requests("getconsumption_statement").size(), 1);
    const Request r = requests("getconsumption_statement").first();
    QCOMPARE(r.fieldNames(), kOrderFields);
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    ConsumptionRemark* w = openWindows().first();
    QVERIFY(!w->parent());
    QVERIFY(!w->isModal());
    QCOMPARE(w->windowTitle(), QString("Morvane云"));
    QCOMPARE(editor(w)->toPlainText(), QString("套系 3999 元\n加印 680 元"));
    QCOMPARE(m_boxes->count(), 0);
    // The query runs again once answered: a second window for a second click.
    button->click();
    // The scripted reply is spent, so the standing route answers this query.
    QTRY_COMPARE(openWindows().size(), 2);
    // The windows are the order's: they close with its panel.
    QPointer<ConsumptionRemark> first = w;
    // The windows have no parent, so Qt's ownership alone would not close them with the panel. The
    // wait below allows for deferred deletion.
    delete m_panel;
    QTRY_VERIFY(first.isNull());
    QCOMPARE(openWindows().size(), 0);
}

void TestConsumptionRemark::failedQueryFreesButton_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused") << Reply::fail("订单不存在") << QStringList{"查询总体要求错误：订单不存在"};
    QTest::newRow("http 500") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    // An unreadable answer is expected to end quietly: the button is freed and no box appears.
    QTest::newRow("not JSON") << Reply::text("<html>") << QStringList{};
}

void TestConsumptionRemark::failedQueryFreesButton() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    m_standIn->server().script("order", "getconsumption_statement", reply);
    newPanel();
    auto* button = m_panel->findChild<QPushButton*>("pb_xfsm");
    button->click();
    // The click sets the flag at once, so this wait cannot pass before the reply has been handled.
    QTRY_VERIFY(!m_panel->consumRequestBusy());
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE(openWindows().size(), 0);
    button->click();
    QTRY_COMPARE(openWindows().size(), 1);
    // One failed and one answered query; a failure must not be repeated without a click.
    QCOMPARE(requests("getconsumption_statement").size(), 2);
}

void TestConsumptionRemark::lockedPanel() {
    Config::isLocked = true;
    newPanel();
    // Waits because the button may be disabled only after the panel is shown. The next check does
    // not wait, so both must be off by then.
    QTRY_VERIFY(!m_panel->findChild<QPushButton*>("pb_xfsm")->isEnabled());
    QVERIFY(!m_panel->findChild<QPushButton*>("requireButton")->isEnabled());
}

// ---------------------------------------------------------------- the window

// What the window shows for a statement and what it posts back for it unchanged.
void TestConsumptionRemark::window_data() {
    // hasKey tells a missing key from an empty value; both must give an empty editor.
    QTest::addColumn<bool>("hasKey");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no statement") << false << ""
                                  << "";
    QTest::newRow("empty statement") << true << ""
                                     << "";
    QTest::newRow("lines") << true << "套系：A 3999 元\n付款：定金 1000 元"
                           << "套系：A 3999 元\n付款：定金 1000 元";
    // The markup is lost for good: two paragraphs become two plain lines, &amp; becomes &, and
    // that plain text is what gets posted.
    QTest::newRow("html") << true << "<p>套系 <b>A</b></p><p>定金 &amp; 尾款</p>"
                          << "套系 A\n定金 & 尾款";
    // These characters have a meaning in form encoding, so the row fails if they are not escaped
    // on the way out.
    QTest::newRow("signs") << true << "a&b=c + 100% 中文"
                           << "a&b=c + 100% 中文";
}

void TestConsumptionRemark::window() {
    QFETCH(bool, hasKey);
    QFETCH(QString, statement);
    QFETCH(QString, shown);
    // Only two of the five order fields are given, yet all five are expected in the post, so the
    // window has to get the rest elsewhere.
    QMap<QString, QString> info{{"token", Config::token}, {"order_photo_id", "88001"}};
    if (hasKey)
        info.insert("consumption_statement", statement);
    ConsumptionRemark* w = newWindow(info);
    // The window deletes itself once the update is accepted, so w must not be used after the wait
    // on guard.
    QPointer<ConsumptionRemark> guard(w);
    QCOMPARE(w->size(), QSize(496, 489));
    QCOMPARE(w->findChild<QLabel*>("label")->text(), QString("消费说明"));
    QCOMPARE(submit(w)->text(), QString("提交"));
    QCOMPARE(editor(w)->placeholderText(), QString("请输入消费说明"));
    QCOMPARE(editor(w)->toPlainText(), shown);
    submit(w)->click();
    QVERIFY(w->isSubmitting());
    QTRY_VERIFY(guard.isNull());  // closed and deleted, without a box
    QCOMPARE(m_boxes->count(), 0);
    const Request r = m_standIn->last("update_consumption_statement");
    QCOMPARE(r.m, QString("order"));
    QCOMPARE(r.fieldNames(), QStringList(kOrderFields) << "consumption_statement");
    QCOMPARE(r.field("consumption_statement"), shown);
    QCOMPARE(r.field("companyid"), Config::companyId);
    QCOMPARE(r.field("order_sample_infoid"), QString("178001"));
}

void TestConsumptionRemark::oneUpdateAtATime() {
    m_standIn->server().script("order", "update_consumption_statement", Reply::ok().delayed(300));
    ConsumptionRemark* w = newWindow({{"consumption_statement", "旧"}});
    QPointer<ConsumptionRemark> guard(w);
    submit(w)->click();
    // Edited while the first update is pending. The request already holds 旧, the second click is
    // ignored, and the window closes without ever sending 新.
    editor(w)->setPlainText("新");
    submit(w)->click();
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(requests("update_consumption_statement").size(), 1);
    QCOMPARE(requests("update_consumption_statement").first().field("consumption_statement"), QString("旧"));
}

void TestConsumptionRemark::failedUpdateKeepsWindow_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused") << Reply::fail("无权修改") << QStringList{"查询总体要求错误：无权修改"};
    QTest::newRow("http 500") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    QTest::newRow("not JSON") << Reply::text("<html>") << QStringList{};
}

void TestConsumptionRemark::failedUpdateKeepsWindow() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    m_standIn->server().script("order", "update_consumption_statement", reply);
    ConsumptionRemark* w = newWindow({{"consumption_statement", "旧"}});
    QPointer<ConsumptionRemark> guard(w);
    editor(w)->setPlainText("第一次");
    submit(w)->click();
    QTRY_VERIFY(!w->isSubmitting());
    QCOMPARE(m_boxes->texts(), boxes);
    // A failed update must leave the window open with the typed text in it, so the user can try
    // again.
    QVERIFY(guard && w->isVisible());
    QCOMPARE(editor(w)->toPlainText(), QString("第一次"));
    editor(w)->setPlainText("第二次");
    submit(w)->click();
    QTRY_VERIFY(guard.isNull());
    // Collected in order of arrival: the retry must send the text as edited since, not repeat the
    // failed one.
    QStringList sent;
    for (const Request& r : requests("update_consumption_statement"))
        sent << r.field("consumption_statement");
    QCOMPARE(sent, QStringList({"第一次", "第二次"}));
}

// The sample studio answers a statement of several lines and keeps the edited one.
void TestConsumptionRemark::demoKeepsStatement() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    newPanel();
    m_panel->findChild<QPushButton*>("pb_xfsm")->click();
    QTRY_COMPARE(openWindows().size(), 1);
    ConsumptionRemark* w = openWindows().first();
    const QString text = editor(w)->toPlainText();
    // Two line breaks mean at least three lines.
    QVERIFY(text.count('\n') >= 2);
    for (const char* part : {"套系", "加印", "付款"})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
    editor(w)->setPlainText(text + "\n另：赠送 6寸 摆台 1 个");
    submit(w)->click();
    QTRY_COMPARE(openWindows().size(), 0);
    QCOMPARE(m_standIn->studio()->consumptionStatement("88001"), text + "\n另：赠送 6寸 摆台 1 个");
    // The production sheet prints the statement as saved.
    QCOMPARE(m_standIn->studio()
                 ->sheetOrderDetail("88001")
                 .value("order")
                 .toObject()
                 .value("consumption_statement")
                 .toString(),
             text + "\n另：赠送 6寸 摆台 1 个");
    // Reopening sends a new query, which shows that the saved text comes back through the server
    // and was not merely kept in the closed window.
    m_panel->findChild<QPushButton*>("pb_xfsm")->click();
    QTRY_COMPARE(openWindows().size(), 1);
    QCOMPARE(editor(openWindows().first())->toPlainText(), text + "\n另：赠送 6寸 摆台 1 个");
    QCOMPARE(m_boxes->count(), 0);
}

// Creates a full QApplication, which the widgets need.
QTEST_MAIN(TestConsumptionRemark)
#include "tst_consumptionremark.moc"
