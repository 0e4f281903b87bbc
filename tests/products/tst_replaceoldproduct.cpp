// The replace dialog against the stand-in: empty at opening, the search and its
// refusals, a search without matches keeping the earlier result, the checks before a
// replacement, its body, and one replacement per click however often 提交 is pressed.
#include "boxrecorder.h"
#include "config.h"
#include "products/productdata.h"
#include "products/replaceoldproduct.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

using standin::Reply;
using standin::Request;

namespace {

// The second product carries a "son_good" record, which must not become a row: two products in,
// two rows out.
const char* const kGoods = R"({"code":"1","goods":[
 {"id":"30001","goodnumber":"XC-001","goodname":"精修相册 10寸","goodtype":"相册","factoryname":"杭州彩印厂",
  "goodsizename":"10寸"},
 {"id":"30002","goodnumber":"XC-002","goodname":"精修相册 12寸","goodtype":"相册","factoryname":"杭州彩印厂",
  "goodsizename":"12寸","isexist":"1","son_good":[{"id":"30101"}]}]})";

// Text that does not parse gives an empty object here, with no error raised.
QJsonObject object(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

}  // namespace

// Every test gets a new service and box recorder from init(), opens the dialog with open() and
// then works it through real clicks and keys. Results are read in three places: the table, the
// texts the recorder collected, and the requests the service received.
class TestReplaceOldProduct : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensEmpty();
    void search();
    void emptyKeywordSendsNothing();
    void noMatchKeepsTheResult();
    void searchRefused();
    void replace();
    void noRowSelected();
    void refusalKeepsItOpen();
    void doubleClickSendsOne();
    void lateSearchKeepsTheSelection_data();
    void lateSearchKeepsTheSelection();

private:
    ReplaceOldProduct* open();
    void searchFor(const QString& keyword);
    void selectRow(int row);
    template <typename T>
    T* child(const char* name) const {
        // Finds a widget by its object name and type, so renaming one in the dialog makes this
        // return null and the calling test fail on it. It needs open() to have run.
        return m_dialog->findChild<T*>(name);
    }
    // Returns what has arrived so far. A request just triggered may still be on its way, so tests
    // wait on the count first.
    QList<Request> searches() const { return m_standIn->server().requests("searchgood"); }
    QList<Request> replacements() const { return m_standIn->server().requests("replacegood"); }

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    // The dialog deletes itself when it closes; this pointer then turns null, and that is how the
    // tests see that it has gone.
    QPointer<ReplaceOldProduct> m_dialog;
};

// Runs before each test. The 7001 set here comes back as "oid" in the body replace() checks. A
// failed QVERIFY in init() makes Qt Test skip the test function, so no test works on a half-open
// session.
void TestReplaceOldProduct::init() {
    Config::token = "0123456789abcdef0123456789abcdef";
    ProductData::m_replaceOid = "7001";
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, sampleOrderWithId()));
    // These two routes are the default answers; a test that wants another one scripts it over
    // them.
    m_standIn->server().route("order", "searchgood",
                              [](const Request&) { return Reply::json(object(kGoods)); });
    m_standIn->server().route("order", "replacegood", [](const Request&) { return Reply::ok(); });
}

void TestReplaceOldProduct::cleanup() {
    // Null after a test in which the dialog closed itself, and deleting null does nothing. The
    // dialog goes before the session, so it does not outlive the service it talks to.
    delete m_dialog;
    closeSampleSession(m_standIn, m_boxes);
}

// Shown and not executed: exec() would block here, while show() returns and lets the test drive
// the dialog. It is on the heap because WA_DeleteOnClose deletes it.
ReplaceOldProduct* TestReplaceOldProduct::open() {
    m_dialog = new ReplaceOldProduct(nullptr);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->setWindowModality(Qt::ApplicationModal);
    m_dialog->show();
    return m_dialog;
}

// One complete search: it returns once the request has arrived and its reply has been handled and
// released. It compares with the count before the click, so a test can call it several times. It
// cannot be used for a held reply, since its second wait would run out.
void TestReplaceOldProduct::searchFor(const QString& keyword) {
    const int before = searches().size();
    child<QLineEdit>("lineEdit")->setText(keyword);
    QTest::mouseClick(child<QPushButton>("searchButton"), Qt::LeftButton);
    QTRY_COMPARE(searches().size(), before + 1);
    QTRY_VERIFY(m_dialog->findChildren<QNetworkReply*>().isEmpty());
}

void TestReplaceOldProduct::selectRow(int row) {
    QTableWidget* table = child<QTableWidget>("tableWidget");
    // Items are painted on the viewport and visualItemRect() is in its coordinates, so the click
    // goes there and not to the table itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(table->item(row, 1)).center());
    // Without this check a click that missed would show up later as a refused submit, far from its
    // cause.
    QVERIFY(table->item(row, 1)->isSelected());
}

void TestReplaceOldProduct::opensEmpty() {
    open();
    QCOMPARE(m_dialog->windowTitle(), QStringLiteral("替换产品"));
    QTableWidget* table = child<QTableWidget>("tableWidget");
    QCOMPARE(table->rowCount(), 0);
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text();
    QCOMPARE(headers, QStringList({"编号", "产品名称", "产品类别", "后期工厂", "尺寸"}));
    QVERIFY(!table->verticalHeader()->isVisible());
    // Opening alone must not ask the service for anything.
    QCOMPARE(m_standIn->server().requestCount(), 0);
}

void TestReplaceOldProduct::search() {
    open();
    // The combo box counts from 0 and the field sent from 1, so index 1 has to arrive as
    // searchtype=2.
    child<QComboBox>("comboBox")->setCurrentIndex(1);
    // '&' and '+' have meanings of their own in a form body; the keyword has to arrive with both
    // unchanged.
    searchFor("XC-0&1+相册");
    QStringList sent;
    // Kept in a named list because the loop runs over a member of its first element; a temporary
    // list would be destroyed before the loop body ran.
    const QList<Request> sentSearches = searches();
    for (const auto& f : sentSearches.first().fields)
        sent << f.first + "=" + f.second;
    QCOMPARE(sent,
             QStringList({"token=" + Config::token, "shopid=12", "companyid=301", "order_photo_id=88001",
                          "orderid=158001", "searchtype=2", "keyword=XC-0&1+相册"}));
    QTableWidget* table = child<QTableWidget>("tableWidget");
    QCOMPARE(table->rowCount(), 2);  // no sub-product rows
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("XC-002"));
    QCOMPARE(table->item(1, 3)->text(), QStringLiteral("杭州彩印厂"));
    QCOMPARE(table->item(1, 4)->text(), QStringLiteral("12寸"));
    QCOMPARE(table->item(1, 0)->textAlignment(), int(Qt::AlignCenter));
    // Return searches too.
    QTest::keyClick(child<QLineEdit>("lineEdit"), Qt::Key_Return);
    // The second search comes from the key alone; the keyword field was not touched in between.
    QTRY_COMPARE(searches().size(), 2);
    QCOMPARE(replacements().size(), 0);
}

void TestReplaceOldProduct::emptyKeywordSendsNothing() {
    open();
    QTest::mouseClick(child<QPushButton>("searchButton"), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList({"请输入搜索条件"}));
    QCOMPARE(m_boxes->last().title, QStringLiteral("警告"));
    // The refusal comes before the network: no request at all, not just no search.
    QCOMPARE(m_standIn->server().requestCount(), 0);
}

void TestReplaceOldProduct::noMatchKeepsTheResult() {
    open();
    searchFor("相册");
    selectRow(1);
    // The service answers with success and an empty list, which the dialog has to tell apart from
    // a refusal: another box title and text, and the rows stay.
    m_standIn->server().script("order", "searchgood", Reply::ok({{"goods", QJsonArray()}}));
    searchFor("没有");
    QCOMPARE(m_boxes->texts(), QStringList({"没有查询到任何产品"}));
    QCOMPARE(m_boxes->last().title, QStringLiteral("提示"));
    QCOMPARE(child<QTableWidget>("tableWidget")->rowCount(), 2);
    // The earlier row stays selected and usable.
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_COMPARE(replacements().size(), 1);
    // Row 1 of the first result is 30002, so the submit still works on the selection made before
    // the empty search.
    QCOMPARE(replacements().first().field("goodid"), QStringLiteral("30002"));
}

void TestReplaceOldProduct::searchRefused() {
    open();
    m_standIn->server().script("order", "searchgood", Reply::fail("没有权限"));
    searchFor("相册");
    // The service's own message follows a fixed prefix, so the user sees the reason it gave.
    QCOMPARE(m_boxes->texts(), QStringList({"查询错误：没有权限"}));
    QCOMPARE(child<QTableWidget>("tableWidget")->rowCount(), 0);
}

void TestReplaceOldProduct::replace() {
    open();
    searchFor("相册");
    selectRow(0);
    // Attached before the click so that the signal cannot be missed. The spy keeps what it
    // recorded after the dialog is deleted, so its count can still be read below.
    QSignalSpy refresh(m_dialog.data(), &ReplaceOldProduct::refreshNewProducts);
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_dialog);  // closed and gone
    // Exactly one refresh for one replacement; a second would reload the list behind the dialog
    // again for nothing.
    QCOMPARE(refresh.count(), 1);
    QCOMPARE(replacements().size(), 1);
    QStringList sent;
    const QList<Request> sentReplacements = replacements();
    for (const auto& f : sentReplacements.first().fields)
        sent << f.first + "=" + f.second;
    // The list is compared as a whole, so the order of the fields counts as well as their values.
    // "goodid" is the product chosen in row 0, "oid" the one it replaces.
    QCOMPARE(sent, QStringList({"token=" + Config::token, "order_photo_id=88001", "shopid=12", "goodid=30001",
                                "oid=7001", "uid=5501", "companyid=301", "order_sample_infoid=178001"}));
}

void TestReplaceOldProduct::noRowSelected() {
    open();
    // Clicked once on an empty table and once, after the search, on a filled table with no row
    // selected: both must give the same box and send nothing.
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    searchFor("相册");
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    QCOMPARE(m_boxes->texts(), QStringList({"请选择要替换的产品！", "请选择要替换的产品！"}));
    QCOMPARE(replacements().size(), 0);
}

void TestReplaceOldProduct::refusalKeepsItOpen() {
    open();
    m_standIn->server().script("order", "replacegood", Reply::fail("产品已发件，不可修改"));
    searchFor("相册");
    selectRow(0);
    QSignalSpy refresh(m_dialog.data(), &ReplaceOldProduct::refreshNewProducts);
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    // The box is the first visible sign that the refusal has been handled, so the state of the
    // dialog is checked only after it.
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, QStringLiteral("提交替换产品错误：产品已发件，不可修改"));
    QVERIFY(m_dialog && m_dialog->isVisible());
    QCOMPARE(refresh.count(), 0);
    // The button is disabled while a replacement runs, so a refusal has to enable it again or the
    // user could not retry.
    QVERIFY(child<QPushButton>("submitButton")->isEnabled());
    // Another try goes.
    m_standIn->server().clearScripts();
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_dialog);
    // Still one in total: the refused try did not emit, the second did.
    QCOMPARE(refresh.count(), 1);
}

void TestReplaceOldProduct::doubleClickSendsOne() {
    open();
    // Holding the reply keeps the replacement running for as long as the clicks below need,
    // whatever the speed of the machine.
    m_standIn->server().script("order", "replacegood", Reply::ok().heldUntil("replace"));
    searchFor("相册");
    selectRow(0);
    QSignalSpy refresh(m_dialog.data(), &ReplaceOldProduct::refreshNewProducts);
    QPushButton* submit = child<QPushButton>("submitButton");
    // The double click, the further click and the direct call to the slot are separate ways to ask
    // again; the disabled button stops clicks, but the direct call reaches the slot and has to be
    // turned away there.
    QTest::mouseDClick(submit, Qt::LeftButton);
    QTest::mouseClick(submit, Qt::LeftButton);
    m_dialog->clickSubmit();  // the click of a button that was already pressed
    QVERIFY(!submit->isEnabled());
    // Waits until the one request has reached the service; releasing before that would have
    // nothing to release.
    QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    m_standIn->server().release("replace");
    QTRY_VERIFY(!m_dialog);
    // Counted after the dialog has closed, when all the clicks have been dealt with.
    QCOMPARE(replacements().size(), 1);
    QCOMPARE(refresh.count(), 1);
}

// A search answered while the user went on (searched again, selected a row): the table
// shows the search last asked, and 提交 sends the product the user selected or none.
void TestReplaceOldProduct::lateSearchKeepsTheSelection_data() {
    QTest::addColumn<QString>("before");  // searched and answered first, its row selected
    QTest::addColumn<int>("beforeRow");
    QTest::addColumn<QString>("held");   // searched next, answered late
    QTest::addColumn<QString>("later");  // searched while held, answered, its row selected
    QTest::addColumn<int>("laterRow");
    QTest::addColumn<QString>("firstRow");  // the product shown first at the end
    QTest::addColumn<QString>("goodid");    // what 提交 sends, empty when it is refused

    // 甲 is asked first and held, 乙 is asked and answered meanwhile and its row 0 (701) selected.
    // When 甲 arrives it is out of date: the table must still start with 701 and 701 must be sent.
    QTest::newRow("a later search answered first") << "" << -1 << "甲"
                                                   << "乙" << 0 << "701"
                                                   << "701";
    // Row 1 of 乙 is 702. The late answer lists 702 before 701, so the selection has to follow the
    // product to row 0; keeping the row number would send 701.
    QTest::newRow("the selected product comes back elsewhere") << "乙" << 1 << "乙2"
                                                               << "" << -1 << "702"
                                                               << "702";
    // Row 0 of 甲 is 601, which 乙 does not contain. The selection has to be dropped, not left on
    // the product now in that row, and the submit is refused.
    QTest::newRow("the selected product is not in the new result") << "甲" << 0 << "乙"
                                                                   << "" << -1 << "701"
                                                                   << "";
}

void TestReplaceOldProduct::lateSearchKeepsTheSelection() {
    QFETCH(QString, before);
    QFETCH(int, beforeRow);
    QFETCH(QString, held);
    QFETCH(QString, later);
    QFETCH(int, laterRow);
    QFETCH(QString, firstRow);
    QFETCH(QString, goodid);

    // Two products per keyword, numbered as their ids; "乙2" lists 乙's in reverse.
    m_standIn->server().route("order", "searchgood", [held](const Request& r) {
        const QString keyword = r.field("keyword");
        // 甲 gives 601 and 602, while both 乙 and 乙2 give 701 and 702.
        QStringList ids = keyword == "甲" ? QStringList{"601", "602"} : QStringList{"701", "702"};
        if (keyword == "乙2")
            std::reverse(ids.begin(), ids.end());
        QJsonArray goods;
        // The name begins with the keyword and ends with the last digit of the id, so 702 found
        // through 乙 is 乙产品2. The wait further down recognises a result by that beginning.
        for (const QString& id : ids)
            goods.append(
                QJsonObject{{"id", id}, {"goodnumber", id}, {"goodname", keyword + "产品" + id.right(1)}});
        Reply reply = Reply::ok({{"goods", goods}});
        // Only the one keyword is held; the others are answered at once, which lets a later search
        // overtake it.
        if (keyword == held)
            reply.heldUntil("late");
        return reply;
    });
    open();
    QTableWidget* table = child<QTableWidget>("tableWidget");
    if (!before.isEmpty()) {
        searchFor(before);
        selectRow(beforeRow);
    }
    // Typed and clicked by hand because searchFor() waits for the reply to be released, and this
    // one is held.
    child<QLineEdit>("lineEdit")->setText(held);
    QTest::mouseClick(child<QPushButton>("searchButton"), Qt::LeftButton);
    QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    if (!later.isEmpty()) {
        child<QLineEdit>("lineEdit")->setText(later);
        QTest::mouseClick(child<QPushButton>("searchButton"), Qt::LeftButton);
        // The beginning of the name shows whose rows these are; two rows alone could belong to
        // either search.
        QTRY_VERIFY(table->rowCount() == 2 && table->item(0, 1)->text().startsWith(later));
        selectRow(laterRow);
    }
    m_standIn->server().release("late");
    // First the service lets the reply go, then the dialog finishes with it. Only after both can
    // the late answer have done any harm to the table.
    QTRY_COMPARE(m_standIn->server().heldCount(), 0);
    QTRY_VERIFY(m_dialog->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->item(0, 0)->text(), firstRow);

    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    // An empty goodid marks the row in which the submit has to be refused, so the test ends here
    // without waiting for a request.
    if (goodid.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList({"请选择要替换的产品！"}));
        QCOMPARE(replacements().size(), 0);
        return;
    }
    QTRY_COMPARE(replacements().size(), 1);
    QCOMPARE(replacements().first().field("goodid"), goodid);
    QCOMPARE(m_boxes->count(), 0);
}

// The class is declared in a .cpp file, so its generated meta-object code has to be included after
// it, below.
QTEST_MAIN(TestReplaceOldProduct)
#include "tst_replaceoldproduct.moc"
