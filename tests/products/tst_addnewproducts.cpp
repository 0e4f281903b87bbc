// The catalogue window against the stand-in: the first search and the keyword sent
// whole, the paging buttons, a type click, the reading of a reply (stock rule, page
// total, types, sets, an empty result), the adds with their status line and guard,
// and closing with and without an add under way.
#include "boxrecorder.h"
#include "config.h"
#include "httprequest.h"
#include "products/addnewproducts.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QComboBox>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <atomic>
#include <memory>

using standin::Reply;
using standin::Request;

Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Three types; a product out of stock, a set of two whose second part is out of stock
// too, and one in stock.
const char* const kPage = R"({"code":"1","isstock":"1","total_page":3,
 "goodtype":[{"id":"33","name":"相册"},{"id":"12","name":"框画"},{"id":"15","name":"摆台"}],
 "goods":[
  {"id":"30001","goodnumber":"XC-001","goodname":"精修相册 10寸","goodtype":"相册","factorykeyx":"F-XC-001","stock":"0"},
  {"id":"30015","goodnumber":"KH-003","goodname":"三联框画组合","goodtype":"框画","stock":"8","isexist":"1",
   "son_good":[{"id":"30101","goodname":"主框","stock":"8"},{"id":"30102","goodname":"副框","stock":"0"}]},
  {"id":"30020","goodnumber":"BT-001","goodname":"水晶摆台 6寸","goodtype":"摆台","stock":"5"}]})";

// Parses anew on each call, so a test can change or remove a key in its own copy without touching
// the page the others get.
QJsonObject object(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

}  // namespace

class TestAddNewProducts : public QObject {
    Q_OBJECT
private slots:
    // searchFailures_data() and addOutcomes_data() have Reply columns, and Qt Test stores column
    // values by meta type; this goes with the declaration at the top.
    void initTestCase() { qRegisterMetaType<standin::Reply>(); }
    void init();
    void cleanup();

    void firstSearch();
    void keywordSearchesForItself_data();
    void keywordSearchesForItself();
    void paging_data();
    void paging();
    void typeClickKeepsThePage();
    void lateSearchAnswerIsDropped_data();
    void lateSearchAnswerIsDropped();
    void reading();
    void stockRuleKeptWithoutIsstock();
    void emptyResult();
    void searchFailures_data();
    void searchFailures();
    void add();
    void addOutcomes_data();
    void addOutcomes();
    void closing();
    void closingDuringAnAdd();

private:
    AddNewProducts* open();
    QList<Request> searches() const { return m_standIn->server().requests("searchgood"); }
    QList<Request> adds() const { return m_standIn->server().requests("addgoods_post"); }
    // Finds widgets by object name. A widget renamed in the window, or asked for with the wrong
    // type, gives null here.
    template <typename T>
    T* child(const char* name) const {
        return m_window->findChild<T*>(name);
    }
    // Column 5 holds the 添加 button as a cell widget. Null means that the row has no button, which
    // is how the tests check the stock rule.
    QPushButton* addButton(int row) const {
        return qobject_cast<QPushButton*>(child<QTableWidget>("tableWidget")->cellWidget(row, 5));
    }
    // Clicks a paging button and waits for its search's answer.
    void page(const char* button);

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<AddNewProducts> m_window;
};

void TestAddNewProducts::init() {
    Config::token = "0123456789abcdef0123456789abcdef";
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, sampleOrderWithId()));
    // Each search gets the same page whatever it asks for. The paging tests therefore judge the
    // page number in the request, not the content of the answer.
    m_standIn->server().route("order", "searchgood",
                              [](const Request&) { return Reply::json(object(kPage)); });
    m_standIn->server().route("order", "addgoods_post", [](const Request&) { return Reply::ok(); });
}

void TestAddNewProducts::cleanup() {
    // Null when the window has already deleted itself after closing, and deleting null does
    // nothing. A window still there goes before the session it uses.
    delete m_window;
    closeSampleSession(m_standIn, m_boxes);
}

AddNewProducts* TestAddNewProducts::open() {
    m_window = new AddNewProducts(nullptr);
    m_window->show();
    // QTRY_COMPARE expands to a plain return on failure, which a method returning a pointer cannot
    // hold, so the waits sit in a function of their own. A timeout leaves only that function: the
    // test is marked as failed, but open() still returns the window.
    [&]() {
        QTRY_COMPARE(searches().size(), 1);
        // kPage has three products, and the set adds its two parts: row 0 is the album, row 1 the
        // set, rows 2 and 3 its parts, row 4 the 水晶摆台.
        QTRY_COMPARE(child<QTableWidget>("tableWidget")->rowCount(), 5);
    }();
    return m_window;
}

void TestAddNewProducts::page(const char* button) {
    const int before = searches().size();
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    QTRY_COMPARE(searches().size(), before + 1);
    QTRY_VERIFY(m_window->findChildren<QNetworkReply*>().isEmpty());
}

void TestAddNewProducts::firstSearch() {
    open();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("新增产品"));
    const Request r = searches().first();
    QStringList sent;
    for (const auto& f : r.fields)
        sent << f.first + "=" + f.second;
    // The list fixes the order of the fields as well. "goodtypeid" and "keyword" are sent empty,
    // not left out, when nothing is chosen or typed.
    QCOMPARE(sent, QStringList({"token=" + Config::token, "shopid=12", "companyid=301", "page=1",
                                "page_number=20", "goodtypeid=", "order_photo_id=88001", "orderid=158001",
                                "searchtype=1", "keyword="}));
}

void TestAddNewProducts::keywordSearchesForItself_data() {
    QTest::addColumn<int>("combo");
    QTest::addColumn<QString>("keyword");
    QTest::addColumn<QString>("searchtype");
    // Unescaped, "&" would end the field, "+" would turn into a space and "%" would start an
    // escape. The combo index and the "searchtype" sent differ by one: 0 gives "1", 1 gives "2".
    QTest::newRow("name with & and +") << 0 << "A&B+C=1"
                                       << "1";
    QTest::newRow("chinese code") << 1 << "框画 24寸%"
                                  << "2";
}

void TestAddNewProducts::keywordSearchesForItself() {
    QFETCH(int, combo);
    QFETCH(QString, keyword);
    QFETCH(QString, searchtype);
    open();
    child<QComboBox>("comboBox")->setCurrentIndex(combo);
    child<QLineEdit>("lineEdit")->setText(keyword);
    QCOMPARE(searches().size(), 1);  // typing starts nothing
    // Return searches, as the button does.
    QTest::keyClick(child<QLineEdit>("lineEdit"), Qt::Key_Return);
    QTRY_COMPARE(searches().size(), 2);
    QCOMPARE(searches().last().field("keyword"), keyword);
    QCOMPARE(searches().last().field("searchtype"), searchtype);
    QTest::mouseClick(child<QPushButton>("searchButton"), Qt::LeftButton);
    QTRY_COMPARE(searches().size(), 3);
    QCOMPARE(searches().last().field("keyword"), keyword);
}

void TestAddNewProducts::paging_data() {
    // "field" is the text in the page field before the click; "sent" is the page that must be
    // asked for and then shown in the field. The page total is 3, from kPage.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<QString>("sent");
    QTest::newRow("<< on page 1") << "1" << QByteArray("pb_prepage") << "1";
    QTest::newRow("<< on page 3") << "3" << QByteArray("pb_prepage") << "2";
    QTest::newRow(">> on page 2") << "2" << QByteArray("pb_nextpage") << "3";
    // Going forward wraps around: with page 3 of 3 in the field, the next page is 1, whereas going
    // back from page 1 stays at 1.
    QTest::newRow(">> on the last page") << "3" << QByteArray("pb_nextpage") << "1";
    // An empty field behaves like page 0: one forward gives 1, and going back stops at 1.
    QTest::newRow(">> on an empty field") << "" << QByteArray("pb_nextpage") << "1";
    QTest::newRow("<< on an empty field") << "" << QByteArray("pb_prepage") << "1";
    QTest::newRow("|<") << "3" << QByteArray("pb_firstpage") << "1";
    QTest::newRow(">|") << "1" << QByteArray("pb_lastpage") << "3";
}

void TestAddNewProducts::paging() {
    QFETCH(QString, field);
    QFETCH(QByteArray, button);
    QFETCH(QString, sent);
    open();
    QCOMPARE(child<QLabel>("lb_allpage")->text(), QStringLiteral("/3"));
    // The buttons start from the text in the field, not from the page last searched, so setting
    // the text is enough to stand on a page.
    child<QLineEdit>("le_numpage")->setText(field);
    page(button.constData());
    QCOMPARE(searches().last().field("page"), sent);
    QCOMPARE(child<QLineEdit>("le_numpage")->text(), sent);
}

void TestAddNewProducts::typeClickKeepsThePage() {
    open();
    QListWidget* types = child<QListWidget>("typeListWidget");
    // 全部 comes first, followed by the three types of the reply, so item(2) is the reply's second
    // type, 框画 with id 12.
    QCOMPARE(types->count(), 4);
    QCOMPARE(types->item(0)->text(), QStringLiteral("全部"));
    QVERIFY(types->item(0)->isSelected());
    child<QLineEdit>("le_numpage")->setText("3");
    // The click goes to the viewport because that is the widget in an item view that gets the
    // mouse events, and visualItemRect() is in its coordinates.
    QTest::mouseClick(types->viewport(), Qt::LeftButton, {}, types->visualItemRect(types->item(2)).center());
    QTRY_COMPARE(searches().size(), 2);
    QCOMPARE(searches().last().field("goodtypeid"), QStringLiteral("12"));
    QCOMPARE(searches().last().field("page"), QStringLiteral("3"));
    QTRY_VERIFY(m_window->findChildren<QNetworkReply*>().isEmpty());
    // The rebuilt list selects the chosen type again.
    QTRY_VERIFY(types->item(2)->isSelected());
    QVERIFY(!types->item(0)->isSelected());

    // A type the new list lacks: none is selected, the id stays for the next search.
    m_standIn->server().script(
        "order", "searchgood",
        Reply::ok({{"goodtype", QJsonArray{QJsonObject{{"id", "33"}, {"name", "相册"}}}},
                   {"goods", object(kPage).value("goods")}}));
    page("pb_firstpage");
    // 全部 and the one type of the scripted reply.
    QCOMPARE(types->count(), 2);
    QVERIFY(types->selectedItems().isEmpty());
    QCOMPARE(m_window->goodTypeId(), QStringLiteral("12"));
    // The script was used up by the search before, so this one gets the full page again. What
    // matters is the id it sends, which comes from the window and not from a selected row.
    page("pb_firstpage");
    QCOMPARE(searches().last().field("goodtypeid"), QStringLiteral("12"));
}

// A search answered late, after the user asked for another page or type: the table,
// the page total and the types show the latest search, never the late one.
void TestAddNewProducts::lateSearchAnswerIsDropped_data() {
    QTest::addColumn<QString>("held");  // the search held at the stand-in: page/type
    QTest::addColumn<QString>("shown");
    // The first click asks for page 2, whose answer is held. The second click still goes on to
    // page 3, so the page field moves with the click and does not wait for the answer.
    QTest::newRow(">> twice") << "2/"
                              << "第3页/";
    // The search for type 12 on page 1 is held; 全部 then asks for page 1 with an empty type, which
    // the product name shows as nothing after the slash.
    QTest::newRow("a type, then 全部") << "1/12"
                                       << "第1页/";
}

void TestAddNewProducts::lateSearchAnswerIsDropped() {
    QFETCH(QString, held);
    QFETCH(QString, shown);

    // One product per answer, named after the page and type it answers; the held
    // search's answer also claims another page total.
    m_standIn->server().route("order", "searchgood", [held](const Request& r) {
        const QString asked = r.field("page") + "/" + r.field("goodtypeid");
        Reply reply = Reply::ok(
            {{"isstock", "1"},
             {"total_page", asked == held ? 9 : 3},
             {"goodtype", object(kPage).value("goodtype")},
             {"goods",
              QJsonArray{QJsonObject{{"id", "30001"},
                                     {"goodname", "第" + r.field("page") + "页/" + r.field("goodtypeid")},
                                     {"stock", "5"}}}}});
        if (asked == held)
            reply.heldUntil("late");
        return reply;
    });
    // open() is no use here: it waits for five rows, and these answers have one.
    m_window = new AddNewProducts(nullptr);
    m_window->show();
    QTableWidget* table = child<QTableWidget>("tableWidget");
    QTRY_COMPARE(table->rowCount(), 1);
    QListWidget* types = child<QListWidget>("typeListWidget");
    auto clickType = [types](int row) {
        QTest::mouseClick(types->viewport(), Qt::LeftButton, {},
                          types->visualItemRect(types->item(row)).center());
    };
    if (held.startsWith("2/"))
        QTest::mouseClick(child<QPushButton>("pb_nextpage"), Qt::LeftButton);
    else
        clickType(2);
    QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    if (held.startsWith("2/"))
        QTest::mouseClick(child<QPushButton>("pb_nextpage"), Qt::LeftButton);
    else
        clickType(0);
    // The first search, the held one and the latest.
    QTRY_COMPARE(searches().size(), 3);
    QTRY_COMPARE(table->item(0, 1)->text(), shown);
    m_standIn->server().release("late");
    QTRY_COMPARE(m_standIn->server().heldCount(), 0);
    // Without these two waits the checks below could pass simply because the late answer had not
    // arrived yet.
    QTRY_VERIFY(m_window->findChildren<QNetworkReply*>().isEmpty());

    QCOMPARE(table->rowCount(), 1);
    QCOMPARE(table->item(0, 1)->text(), shown);
    // Taking the late answer would show "/9" here.
    QCOMPARE(child<QLabel>("lb_allpage")->text(), QStringLiteral("/3"));
    // The character at index 1 of the name is the page: "3" in "第3页/".
    QCOMPARE(child<QLineEdit>("le_numpage")->text(), shown.mid(1, 1));
    QCOMPARE(m_window->goodTypeId(), QString());
    QCOMPARE(m_boxes->count(), 0);
}

void TestAddNewProducts::reading() {
    open();
    QTableWidget* table = child<QTableWidget>("tableWidget");
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("XC-001"));
    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("F-XC-001"));
    QCOMPARE(table->item(0, 4)->text(), QStringLiteral("0"));
    // Parts follow their set as rows of their own, marked by the arrow in front of the name.
    QCOMPARE(table->item(2, 1)->text(), QStringLiteral("-->主框"));
    QCOMPARE(table->item(3, 1)->text(), QStringLiteral("-->副框"));
    // Out of stock under the stock rule: no 添加, except on a sub-product.
    QVERIFY(!addButton(0));
    QVERIFY(addButton(1));
    QVERIFY(addButton(3));
    // The button carries the id and the name of its product. add() finds the same id in the
    // request and the same name in the status line.
    QCOMPARE(addButton(4)->property("itemid").toString(), QStringLiteral("30020"));
    QCOMPARE(addButton(4)->property("itemname").toString(), QStringLiteral("水晶摆台 6寸"));

    // Without the rule every row gets its button; the earlier missing one comes back.
    QJsonObject off = object(kPage);
    off.insert("isstock", "0");
    m_standIn->server().script("order", "searchgood", Reply::json(off));
    // Going to the first page serves here, and in the tests below, as a way to search again and
    // take up the scripted reply.
    page("pb_firstpage");
    QVERIFY(addButton(0));
    // With the rule again the button of an earlier result goes.
    m_standIn->server().script("order", "searchgood", Reply::json(object(kPage)));
    page("pb_firstpage");
    QVERIFY(!addButton(0));

    // A "total_page" sent as a string counts 0.
    QJsonObject text = object(kPage);
    text.insert("total_page", "3");
    m_standIn->server().script("order", "searchgood", Reply::json(text));
    page("pb_firstpage");
    QCOMPARE(child<QLabel>("lb_allpage")->text(), QStringLiteral("/0"));
    QCOMPARE(m_window->totalPage(), 0);
    // ">|" after it searches page 0.
    page("pb_lastpage");
    QCOMPARE(searches().last().field("page"), QStringLiteral("0"));
}

void TestAddNewProducts::stockRuleKeptWithoutIsstock() {
    open();
    QJsonObject none = object(kPage);
    none.remove("isstock");
    m_standIn->server().script("order", "searchgood", Reply::json(none));
    page("pb_firstpage");
    // The first answer switched the rule on. A reply without "isstock" leaves it as it was instead
    // of switching it off, so the album in row 0 still has no button.
    QVERIFY(m_window->isStock());
    QVERIFY(!addButton(0));
}

void TestAddNewProducts::emptyResult() {
    open();
    m_standIn->server().script(
        "order", "searchgood",
        Reply::ok(
            {{"isstock", "0"}, {"total_page", 0}, {"goodtype", QJsonArray()}, {"goods", QJsonArray()}}));
    page("pb_firstpage");
    QCOMPARE(m_boxes->texts(), QStringList({"没有查询到任何产品"}));
    QCOMPARE(m_boxes->last().title, QStringLiteral("提示"));
    QTableWidget* table = child<QTableWidget>("tableWidget");
    QCOMPARE(table->rowCount(), 5);  // the rows stay, blank
    // The cells are removed, not set to empty text, so item() gives null.
    QCOMPARE(table->item(1, 1), nullptr);
    QVERIFY(!addButton(1));
    // After an empty result goods() no longer matches what the table shows; its size does not tell
    // whether products are on display.
    QCOMPARE(m_window->goods().size(), 5);  // the list is kept
    // The reply's other values are taken.
    QVERIFY(!m_window->isStock());
    QCOMPARE(child<QLabel>("lb_allpage")->text(), QStringLiteral("/0"));
    // Only 全部 is left, since the reply's type list is empty.
    QCOMPARE(child<QListWidget>("typeListWidget")->count(), 1);
}

void TestAddNewProducts::searchFailures_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("network error") << Reply::httpError(500) << QStringList({"网络请求错误\n500"});
    QTest::newRow("refused") << Reply::fail("没有权限") << QStringList({"查询错误：没有权限"});
    // An answer that is no JSON is dropped without a box.
    QTest::newRow("no JSON") << Reply::text("oops") << QStringList();
}

void TestAddNewProducts::searchFailures() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    open();
    m_standIn->server().script("order", "searchgood", reply);
    page("pb_nextpage");
    QCOMPARE(m_boxes->texts(), boxes);
    // A failed search leaves the earlier result standing: rows, page total and buttons stay
    // usable.
    QCOMPARE(child<QTableWidget>("tableWidget")->rowCount(), 5);
    QCOMPARE(m_window->totalPage(), 3);
    QVERIFY(addButton(1));
}

void TestAddNewProducts::add() {
    open();
    m_standIn->server().script("order", "addgoods_post", Reply::ok().heldUntil("add"));
    addButton(4)->click();
    QLabel* status = child<QLabel>("lb_message");
    // Read straight after the click, so the status is set before the request is answered.
    QCOMPARE(status->text(), QStringLiteral("提交中..."));
    QTRY_COMPARE(adds().size(), 1);
    // While it is under way, 添加 posts nothing.
    addButton(1)->click();
    // Both another product and the same one are tried: the guard holds for the whole window, not
    // for one row.
    addButton(4)->click();
    QCOMPARE(status->text(), QStringLiteral("提交中..."));
    m_standIn->server().release("add");
    QTRY_COMPARE(status->text(), QStringLiteral("水晶摆台 6寸 提交成功..."));
    // Counted after the answer, so the two presses in between were dropped and not queued for
    // later.
    QCOMPARE(adds().size(), 1);
    const Request r = adds().first();
    QStringList sent;
    for (const auto& f : r.fields)
        sent << f.first + "=" + f.second;
    // "ids" is the text of a JSON array with the id as a string, even for a single product.
    QCOMPARE(sent,
             QStringList({"token=" + Config::token, "order_photo_id=88001", "order_sample_infoid=178001",
                          "uid=5501", "shopid=12", "ids=[\"30020\"]", "companyid=301", "ispage=1"}));
    // Adds go again; a sub-product is added by its own id.
    addButton(3)->click();
    QTRY_COMPARE(adds().size(), 2);
    // Row 3 is the set's second part. Its own id 30102 is sent, not 30015, the id of the set.
    QCOMPARE(adds().last().field("ids"), QStringLiteral("[\"30102\"]"));
    QTRY_COMPARE(status->text(), QStringLiteral("副框 提交成功..."));
    QCOMPARE(searches().size(), 1);  // the result is not searched again
}

void TestAddNewProducts::addOutcomes_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("boxes");
    // A refusal puts the service's message after the name, with two spaces between; the other two
    // failures use a fixed text. Only the answer that is no JSON raises no box.
    QTest::newRow("refused") << Reply::fail("库存不足") << "水晶摆台 6寸  库存不足"
                             << QStringList({"提交错误：库存不足"});
    QTest::newRow("network error") << Reply::httpError(503) << "水晶摆台 6寸 提交失败..."
                                   << QStringList({"网络请求错误\n503"});
    QTest::newRow("no JSON") << Reply::text("<html/>") << "水晶摆台 6寸 提交失败..." << QStringList();
}

void TestAddNewProducts::addOutcomes() {
    QFETCH(Reply, reply);
    QFETCH(QString, status);
    QFETCH(QStringList, boxes);
    open();
    m_standIn->server().script("order", "addgoods_post", reply);
    addButton(4)->click();
    QTRY_COMPARE(child<QLabel>("lb_message")->text(), status);
    QCOMPARE(m_boxes->texts(), boxes);
    // Adds work again.
    m_standIn->server().clearScripts();
    // The guard against a second add has to be lifted after a failure too, or 添加 would do nothing
    // from then on.
    addButton(4)->click();
    QTRY_COMPARE(adds().size(), 2);
}

void TestAddNewProducts::closing() {
    open();
    QSignalSpy refresh(m_window.data(), &AddNewProducts::refreshNewProducts);
    QTest::mouseClick(child<QPushButton>("submitButton"), Qt::LeftButton);
    QCOMPARE(refresh.count(), 1);
    // The window is only hidden at this point. Its deletion waits for the event loop, so m_window
    // can still be asked here.
    QVERIFY(!m_window->isVisible());
    QTRY_VERIFY(!m_window);  // nothing under way: it goes
}

void TestAddNewProducts::closingDuringAnAdd() {
    open();
    m_standIn->server().script("order", "addgoods_post", Reply::ok().heldUntil("add"));
    addButton(4)->click();
    QTRY_COMPARE(adds().size(), 1);
    QLabel* status = child<QLabel>("lb_message");
    QStringList statusAtRefresh;
    // Keeps the status text at each signal and so checks the order inside the window: the final
    // text must be set before the second signal is sent.
    connect(m_window.data(), &AddNewProducts::refreshNewProducts, this,
            [&]() { statusAtRefresh << status->text(); });
    m_window->close();
    QCOMPARE(statusAtRefresh, QStringList({"提交中..."}));  // at once, before the answer
    // The add under way keeps the closed window alive, which is why m_window and the label can
    // still be used.
    QCOMPARE(m_window->addsInFlight(), 1);
    m_standIn->server().release("add");
    // The answer still reaches the hidden window, sets its status line and asks for one
    // more reload; then the window goes.
    QTRY_COMPARE(statusAtRefresh.size(), 2);
    QCOMPARE(statusAtRefresh.last(), QStringLiteral("水晶摆台 6寸 提交成功..."));
    QTRY_VERIFY(!m_window);
}

QTEST_MAIN(TestAddNewProducts)
#include "tst_addnewproducts.moc"
