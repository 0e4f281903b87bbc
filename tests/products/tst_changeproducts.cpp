// The package-change window against the stand-in: the window itself, the order
// information and the payments, the three product tables and their actions, the
// change requests and the guard against a second one, the hand-over to the panel on
// 确认 or any other close, remarks (sent whole, to the product they were opened for,
// and undone when the service does not take them), the catalogue and replace windows
// opened from here, and the whole road from the products panel against the sample
// studio.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "httprequest.h"
#include "products/addnewproducts.h"
#include "products/changeproducts.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "products/productrequirement.h"
#include "products/replaceoldproduct.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTextEdit>
#include <QtTest>

#include <atomic>
#include <memory>

using standin::Reply;
using standin::Request;

// Lets a QVariant carry these types: handOver() takes the product list out of a spied signal, and
// remarkNotTaken_data() keeps a Reply in a table column.
Q_DECLARE_METATYPE(QList<Product>)
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// The package: 11 of this service (3), 12 of another, the set 13 with two sub-products;
// 14 taken out; 15 and the set 16 added during the selection.
const char* const kLists = R"({
 "ordergoods0":[
  {"id":"11","goodid":"20011","number":"XC-30","goodname":"相册","goodtype":"相册","factorykeyx":"F-11",
   "servicetime":"3","picpath":"a.jpg|b.jpg"},
  {"id":"12","number":"KH-24","goodname":"框画","servicetime":"2","picpath":"c.jpg"},
  {"id":"13","number":"TZ-01","goodname":"套装","servicetime":"3","isexist":"1",
   "son_good":[{"id":"131","goodname":"摆台","servicetime":"3"},{"id":"132","goodname":"钱包照","servicetime":"3"}]}],
 "ordergoods1":[{"id":"14","goodname":"婚纱照","goodtype":"照片","servicetime":"3","picpath":"d.jpg"}],
 "ordergoods2":[
  {"id":"15","goodname":"相片书","remarks":"加购","type":"4","servicetime":"3","picpath":"e.jpg"},
  {"id":"16","goodname":"框组","remarks":"","type":"4","isexist":"1","son_good":[{"id":"161","goodname":"主框"}]}]
})";

// The amounts are chosen for the two debts orderSide() checks: 1000 less 250.5 is 749.50, and 200
// less 250.5 is -50.50. photonumber is a JSON number while its neighbours are texts, which decides
// whether it is displayed.
const char* const kOrder = R"({
 "orderpayforkey":"DD20240001","ordertype":"婚纱照","servicetimes":"3","wname":"李小红","mname":"王小明",
 "bname":"王小宝","samplestarttime":"14","samplestartmin":"30","orderdisprice":"1000","order_total":"250.5",
 "twosales":"200","order_photo_total":"250.5","photonumber":120,"vipphotonumber":"30"})";

// A literal that fails to parse becomes an empty object. With empty lists, open() would then wait
// in vain for its five rows.
QJsonObject object(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Keeps the list's order, so comparing the ids also checks where sub-products and added products
// are placed.
QStringList idsOf(const QList<Product>& list) {
    QStringList out;
    for (const Product& p : list)
        out << p.id;
    return out;
}

QString cellText(QTableWidget* table, int row, int column) {
    const QTableWidgetItem* item = table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

// Sends a real mouse click to the viewport. The item is scrolled into view first because
// visualItemRect() is in viewport coordinates, and the centre of a hidden row would lie outside
// the part that takes the click.
void click(QTableWidget* table, int row, int column) {
    QTableWidgetItem* item = table->item(row, column);
    // On failure this returns from click() alone; the calling test runs on and fails at its next
    // check.
    QVERIFY2(item, "no item in the cell");
    table->scrollToItem(item);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(item).center());
}

}  // namespace

class TestChangeProducts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowItself();
    void orderSide_data();
    void orderSide();
    void orderInfoFailure();
    void tables();
    void changeRequests_data();
    void changeRequests();
    void busyGuard();
    void refusedChangeAllowsTheNext();
    void lateListsDropped();
    void handOver_data();
    void handOver();
    void remarkArrivesWhole();
    void remarkFollowsItsProduct();
    void remarkNotTaken_data();
    void remarkNotTaken();
    void catalogueAndReplaceWindows();
    void demoRoad();

private:
    ChangeProducts* open();
    // Looks the table up by object name on each call, so it needs an open window; an unknown name
    // gives null.
    QTableWidget* table(const char* name) const { return m_window->findChild<QTableWidget*>(name); }
    // Serves as the reload counter: 1 after the first open(), and one more for each time the lists
    // are fetched again.
    int loads() const { return m_standIn->server().requests("ordergoods2").size(); }
    // The route that answers ordergoods2 reads the lists under the same lock, so they can be
    // swapped while the window is open.
    void setLists(const QJsonObject& lists) {
        QMutexLocker lock(&m_mutex);
        m_lists = lists;
    }

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    // The window is deleted when it closes, and the QPointer then turns null. Tests wait for that
    // as the sign that the window is really gone.
    QPointer<ChangeProducts> m_window;
    QPointer<ProductDlg> m_panel;
    mutable QMutex m_mutex;
    QJsonObject m_lists;
    // Its route reads this without the lock, so it is changed before a window is opened and not
    // while a request may be under way.
    QJsonObject m_info;
    // Read by the ordergoods2 route while a test switches it, hence atomic.
    std::atomic<bool> m_holdReload{false};
};

void TestChangeProducts::initTestCase() {
    // QSignalSpy can record an argument only if its type is known to the meta-type system at run
    // time.
    qRegisterMetaType<QList<Product>>();
    qRegisterMetaType<standin::Reply>();
}

void TestChangeProducts::init() {
    Config::token = "0123456789abcdef0123456789abcdef";
    // Matches servicetime "3" of products 11 and 13, which therefore get action cells; 12 carries
    // "2" and gets none.
    Config::serviceTimes = "3";
    Config::photoType = "1";
    Config::isLocked = false;
    // windowItself() expects 1360 by 800, which is 85 % of this width and 80 % of this height.
    Config::screenWidth = 1600;
    Config::screenHeight = 1000;
    // These are static and would carry over from one test to the next; several tests compare the
    // pending names as a whole list.
    ProductData::m_pendingPicNames.clear();
    ProductData::m_products.clear();
    m_holdReload = false;
    setLists(object(kLists));
    m_info = QJsonObject{{"code", "1"},
                         {"order", object(kOrder)},
                         {"payfor", QJsonArray{QJsonObject{{"type", "定金"}, {"payfor", "1000.00"}},
                                               QJsonObject{{"type", "尾款"}, {"paymentname", "刷卡"}},
                                               QJsonObject{{"type", "二销"}, {"createtime", "2024-05-20"}}}}};
    // Has to succeed before the routes are set, since it fills m_standIn. If it fails, QVERIFY
    // leaves init() before the pointer is used.
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, sampleOrderWithId()));
    standin::Server& s = m_standIn->server();
    // The lists are read when a request arrives, so setLists() takes effect from the next load on.
    // The reply is built before it is held: a held one keeps the lists of its own time, which
    // lateListsDropped() depends on.
    s.route("order", "ordergoods2", [this](const Request&) {
        QMutexLocker lock(&m_mutex);
        Reply reply = Reply::ok({{"order", m_lists}});
        if (m_holdReload)
            reply.heldUntil("reload");
        return reply;
    });
    // The default answers. A script for the same action takes precedence over its route until the
    // scripts are cleared.
    s.route("order", "order_info", [this](const Request&) { return Reply::json(m_info); });
    s.route("order", "changegoods", [](const Request&) { return Reply::ok(); });
    s.route("order", "delgoods", [](const Request&) { return Reply::ok(); });
    s.route("order", "updategoodremarks", [](const Request&) { return Reply::ok(); });
    s.route("order", "searchgood", [](const Request&) { return Reply::ok({{"goods", QJsonArray()}}); });
}

void TestChangeProducts::cleanup() {
    // Waits for requests still under way, so that no answer reaches a window while it is being
    // deleted or slips into the next test.
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
    for (ProductRequirement* w : topLevels<ProductRequirement>())
        delete w;
    for (ReplaceOldProduct* w : topLevels<ReplaceOldProduct>())
        delete w;
    // Null if the window has already closed, and deleting null does nothing.
    delete m_window;
    delete m_panel;
    // Asked for only now, because the package window takes its own catalogue windows with it; a
    // list made before that delete would hold dangling pointers.
    for (AddNewProducts* w : topLevels<AddNewProducts>())
        delete w;
    closeSampleSession(m_standIn, m_boxes);
}

// Opens the window and returns once its first loads are answered. It waits for the five package
// rows of kLists (11, 12, 13 and the two parts of 13), so a test that wants other lists sets them
// after this call.
ChangeProducts* TestChangeProducts::open() {
    // Counted from here because a test may open more than one window, as orderInfoFailure() does.
    const int before = loads();
    m_window = new ChangeProducts(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
    // The QTRY macros contain a plain return, which would not compile in a function that returns a
    // pointer. A failed wait therefore ends the lambda only, and the window is still returned.
    [&]() {
        QTRY_COMPARE(loads(), before + 1);
        QTRY_COMPARE(m_window->findChild<QTableWidget*>("tableWidget")->rowCount(), 5);
        QTRY_COMPARE(HttpRequest::liveCount(), 0);
    }();
    return m_window;
}

// ---------------------------------------------------------------- the window

void TestChangeProducts::windowItself() {
    open();
    QCOMPARE(m_window->windowTitle(), QStringLiteral("增删改"));
    // The title bar offers no close button, but the window can still be closed by other means;
    // handOver() covers that case.
    QVERIFY(!(m_window->windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(m_window->size(), QSize(1360, 800));
    QCOMPARE(table("tableWidget")->columnCount(), 7);
    QCOMPARE(table("tableWidget_del")->columnCount(), 5);
    QCOMPARE(table("tableWidget_new")->horizontalHeaderItem(6)->text(), QStringLiteral("备注"));
    QCOMPARE(m_window->payTable()->horizontalHeaderItem(2)->text(), QStringLiteral("金额"));
    // Every request of the window was sent once, the order information without its token.
    const Request info = m_standIn->last("order_info");
    // The names are compared in the order sent, so a moved field fails as well as a missing one.
    QCOMPARE(info.fieldNames(),
             QStringList({"order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    QCOMPARE(info.queryValue("token"), Config::token);
    QCOMPARE(m_standIn->last("ordergoods2").fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
}

void TestChangeProducts::orderSide_data() {
    QTest::addColumn<QString>("photoType");
    QTest::newRow("baby photos") << "3";
    QTest::newRow("other photos") << "1";
}

void TestChangeProducts::orderSide() {
    QFETCH(QString, photoType);
    Config::photoType = photoType;
    open();
    // Three payments, one row each.
    QTRY_COMPARE(m_window->payTable()->rowCount(), 3);
    QCOMPARE(m_window->valueLabel(PackageChange::OrderNumber)->text(), QStringLiteral("DD20240001"));
    QCOMPARE(m_window->valueLabel(PackageChange::SampleTime)->text(), QStringLiteral("14:30"));
    // 1000 less 250.5, shown with two decimals.
    QCOMPARE(m_window->valueLabel(PackageChange::OrderDebt)->text(), QStringLiteral("749.50"));
    // 200 less 250.5: an overpaid amount stays negative and is not cut off at zero.
    QCOMPARE(m_window->valueLabel(PackageChange::SecondSalesDebt)->text(), QStringLiteral("-50.50"));
    QCOMPARE(m_window->valueLabel(PackageChange::PhotoCount)->text(), QString());  // a JSON number
    QCOMPARE(m_window->valueLabel(PackageChange::FinePhotoCount)->text(), QStringLiteral("30"));
    const bool baby = photoType == "3";
    // isVisible() is true only when the window itself is shown too, which open() has seen to.
    QCOMPARE(m_window->captionLabel(PackageChange::BabyName)->isVisible(), baby);
    QCOMPARE(m_window->valueLabel(PackageChange::BabyName)->isVisible(), baby);
    QVERIFY(m_window->captionLabel(PackageChange::WomanName)->isVisible());
    QCOMPARE(m_window->captionLabel(PackageChange::WomanName)->property("titleS").toBool(), true);

    QTableWidget* pay = m_window->payTable();
    // The payments fill different columns: type in 0, payfor in 2, paymentname in 3, createtime in
    // 4. Each of the three sample payments leaves some fields out, so the rows check different
    // cells.
    QCOMPARE(pay->item(0, 0)->text(), QStringLiteral("定金"));
    QCOMPARE(pay->item(0, 2)->text(), QStringLiteral("1000.00"));
    QCOMPARE(pay->item(1, 3)->text(), QStringLiteral("刷卡"));
    QCOMPARE(pay->item(2, 4)->text(), QStringLiteral("2024-05-20"));
    QCOMPARE(pay->item(2, 4)->textAlignment(), int(Qt::AlignCenter));
}

void TestChangeProducts::orderInfoFailure() {
    // The payments inside "order" are not read.
    m_info = QJsonObject{{"code", "0"},
                         {"order", QJsonObject{{"payfor", QJsonArray{QJsonObject{{"type", "x"}}}}}}};
    open();
    // A refused order still clears the table down to no rows, unlike the network error below.
    QCOMPARE(m_window->payTable()->rowCount(), 0);
    QCOMPARE(m_window->valueLabel(PackageChange::OrderDebt)->text(), QStringLiteral("0.00"));
    // open() overwrites m_window, so the first window has to go before the second one is made.
    delete m_window;

    // A network error leaves the five empty rows, and says so.
    m_standIn->server().script("order", "order_info", Reply::httpError(500));
    open();
    QCOMPARE(m_window->payTable()->rowCount(), 5);
    QCOMPARE(m_window->payTable()->item(0, 0), nullptr);
    // The recorder has run since init(), so this single text also shows that the answer with code
    // 0 raised no box.
    QCOMPARE(m_boxes->texts(), QStringList({"网络请求错误\n500"}));
}

// ---------------------------------------------------------------- the tables

void TestChangeProducts::tables() {
    open();
    QTableWidget* pkg = table("tableWidget");
    QCOMPARE(cellText(pkg, 0, 0), QStringLiteral("XC-30"));
    // The tool tip carries goodid, not the row's own id 11 that the requests use.
    QCOMPARE(pkg->item(0, 0)->toolTip(), QStringLiteral("20011"));
    QCOMPARE(cellText(pkg, 0, 1), QStringLiteral("3"));
    QCOMPARE(cellText(pkg, 0, 5), QStringLiteral("删除"));
    QCOMPARE(cellText(pkg, 0, 6), QStringLiteral("替换"));
    QCOMPARE(pkg->item(0, 5)->foreground().color(), QColor(139, 183, 218));
    // Another service: no actions.
    QCOMPARE(cellText(pkg, 1, 5), QStringLiteral("<none>"));
    QCOMPARE(cellText(pkg, 1, 6), QStringLiteral("<none>"));
    // The set itself is an ordinary top-level row and keeps its actions; only its parts lack them.
    QCOMPARE(cellText(pkg, 2, 5), QStringLiteral("删除"));
    // Sub-products: named with "-->", no service count, no actions.
    QCOMPARE(cellText(pkg, 3, 2), QStringLiteral("-->摆台"));
    QCOMPARE(cellText(pkg, 3, 1), QStringLiteral("<none>"));
    QCOMPARE(cellText(pkg, 4, 5), QStringLiteral("<none>"));

    QTableWidget* removed = table("tableWidget_del");
    // The removed and added tables have no column for the service count, so the name is in column
    // 1 here and in column 2 of the package table.
    QCOMPARE(removed->rowCount(), 1);
    QCOMPARE(cellText(removed, 0, 1), QStringLiteral("婚纱照"));
    QCOMPARE(cellText(removed, 0, 4), QStringLiteral("恢复"));

    QTableWidget* added = table("tableWidget_new");
    // 15, 16 and the part 161.
    QCOMPARE(added->rowCount(), 3);
    QCOMPARE(cellText(added, 0, 4), QStringLiteral("删除"));
    QCOMPARE(cellText(added, 0, 5), QStringLiteral("替换"));
    QCOMPARE(cellText(added, 0, 6), QStringLiteral("加购"));
    QCOMPARE(cellText(added, 2, 1), QStringLiteral("-->主框"));
    QCOMPARE(cellText(added, 2, 4), QStringLiteral("<none>"));
    QCOMPARE(cellText(added, 2, 6), QString());

    // A reload in which a top-level row turns into a sub-product row empties its cells.
    QJsonObject lists = object(kLists);
    QJsonArray package = lists.value("ordergoods0").toArray();
    package.removeAt(0);
    package.removeAt(0);
    // Only the set 13 is left, so the rows become 13, 131, 132. Row 1 held 12 with a service count
    // and now holds 131; a reload that only wrote new texts would leave the old count standing.
    lists.insert("ordergoods0", package);
    setLists(lists);
    m_window->on_newProducts();
    QTRY_COMPARE(pkg->rowCount(), 3);
    QCOMPARE(cellText(pkg, 1, 2), QStringLiteral("-->摆台"));
    QCOMPARE(cellText(pkg, 1, 1), QStringLiteral("<none>"));
    QCOMPARE(cellText(pkg, 1, 5), QStringLiteral("<none>"));
    // Clicks on rows without an action send nothing.
    click(pkg, 1, 2);
    // click() needs an item, and a part has none in its action columns, so its name cell is
    // clicked.
    click(table("tableWidget_new"), 2, 1);
    QCOMPARE(
        m_standIn->server().requests("changegoods").size() + m_standIn->server().requests("delgoods").size(),
        0);
}

void TestChangeProducts::changeRequests_data() {
    QTest::addColumn<QString>("tableName");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("pending");
    // Qt Test calls a _data function before init(), so Config::token cannot be relied on here. The
    // text has to equal the one init() sets.
    const QString t = "token=0123456789abcdef0123456789abcdef";
    // Removing and restoring share one action and differ in type, 1 against 2; an added product is
    // deleted through its own action without a type. picpath "a.jpg|b.jpg" is split at the bar
    // into two pending names.
    QTest::newRow("package 删除") << "tableWidget" << 0 << 5 << "changegoods"
                                  << QStringList({"order_sample_infoid=178001", t, "order_photo_id=88001",
                                                  "shopid=12", "uid=5501", "ordergoodsid=11", "type=1",
                                                  "companyid=301"})
                                  << QStringList({"a.jpg", "b.jpg"});
    QTest::newRow("removed 恢复") << "tableWidget_del" << 0 << 4 << "changegoods"
                                  << QStringList({"order_sample_infoid=178001", t, "order_photo_id=88001",
                                                  "shopid=12", "uid=5501", "ordergoodsid=14", "type=2",
                                                  "companyid=301"})
                                  << QStringList({"d.jpg"});
    QTest::newRow("added 删除") << "tableWidget_new" << 0 << 4 << "delgoods"
                                << QStringList({t, "order_photo_id=88001", "shopid=12", "uid=5501",
                                                "ordergoodsid=15", "companyid=301",
                                                "order_sample_infoid=178001"})
                                << QStringList({"e.jpg"});
}

void TestChangeProducts::changeRequests() {
    QFETCH(QString, tableName);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, pending);
    open();
    click(table(tableName.toUtf8().constData()), row, column);
    QTRY_COMPARE(m_standIn->server().requests(action).size(), 1);
    QStringList sent;
    const Request change = m_standIn->last(action);
    for (const auto& f : change.fields)
        sent << f.first + "=" + f.second;
    QCOMPARE(sent, fields);
    QCOMPARE(ProductData::m_pendingPicNames, pending);
    // The lists are loaded again, and the next change may go.
    QTRY_COMPARE(loads(), 2);
    // The guard is lifted only once the reload has been answered, which is later than the moment
    // the request is counted.
    QTRY_VERIFY(!m_window->isChangeBusy());
    QCOMPARE(m_boxes->count(), 0);
}

// The guard covers two stretches, the unanswered change and the unanswered reload after it. Each
// is held open in turn and clicked into, and at the end a single change request may have been
// sent.
void TestChangeProducts::busyGuard() {
    open();
    m_standIn->server().script("order", "changegoods", Reply::ok().heldUntil("change"));
    QTableWidget* pkg = table("tableWidget");
    click(pkg, 0, 5);
    // Makes sure the first change has reached the service before the next clicks are tried.
    QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    // While the change is unanswered another sends nothing, yet its photos are noted.
    click(pkg, 2, 5);
    click(table("tableWidget_del"), 0, 4);
    // The set 13 has no picpath and adds nothing, so only d.jpg of product 14 joins the first two
    // names.
    QTRY_COMPARE(ProductData::m_pendingPicNames, QStringList({"a.jpg", "b.jpg", "d.jpg"}));
    // ... and while its reload is unanswered too.
    m_holdReload = true;
    // The reload is set to be held before this release; the other way round it could be answered
    // at once, and the second stretch would never be seen.
    m_standIn->server().release("change");
    QTRY_COMPARE(loads(), 2);
    click(pkg, 0, 5);
    QVERIFY(m_window->isChangeBusy());
    // Affects later loads only; the one already held still needs its release.
    m_holdReload = false;
    m_standIn->server().release("reload");
    QTRY_VERIFY(!m_window->isChangeBusy());
    QCOMPARE(m_standIn->server().requests("changegoods").size(), 1);
    // The list is not freed of duplicates: the third click on product 11 adds a.jpg and b.jpg
    // again.
    QCOMPARE(ProductData::m_pendingPicNames, QStringList({"a.jpg", "b.jpg", "d.jpg", "a.jpg", "b.jpg"}));
}

void TestChangeProducts::refusedChangeAllowsTheNext() {
    open();
    m_standIn->server().script("order", "changegoods", Reply::fail("产品已发件，不可修改"));
    click(table("tableWidget"), 0, 5);
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QStringLiteral("警告"));
    QCOMPARE(m_boxes->last().text, QStringLiteral("修改产品错误：产品已发件，不可修改"));
    // A refusal ends the change without a reload, so it has to lift the guard itself; otherwise no
    // further change could be sent.
    QVERIFY(!m_window->isChangeBusy());
    QCOMPARE(loads(), 1);  // not reloaded
    // Brings the accepting route of init() back for the second try.
    m_standIn->server().clearScripts();
    click(table("tableWidget"), 0, 5);
    // Counts the refused request as well.
    QTRY_COMPARE(m_standIn->server().requests("changegoods").size(), 2);
    QTRY_COMPARE(loads(), 2);
}

// A load of the lists answered after a later one (the catalogue and the replace window
// each ask for one): the tables keep the later lists.
void TestChangeProducts::lateListsDropped() {
    open();
    m_holdReload = true;
    m_window->on_newProducts();
    // The first load must have arrived, and so have its old lists built in, before the lists are
    // swapped below.
    QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    m_holdReload = false;
    QJsonObject later = object(kLists);
    // Keeps product 11 alone, so one row means the later answer and five rows the earlier one.
    later.insert("ordergoods0", QJsonArray{later.value("ordergoods0").toArray().at(0)});
    setLists(later);
    m_window->on_newProducts();
    QTRY_COMPARE(table("tableWidget")->rowCount(), 1);
    m_standIn->server().release("reload");
    QTRY_COMPARE(m_standIn->server().heldCount(), 0);
    // Once no reply object is left, the window has dealt with the late answer. Without this wait
    // the next check could pass before that answer had any effect.
    QTRY_VERIFY(m_window->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(table("tableWidget")->rowCount(), 1);
    QCOMPARE(cellText(table("tableWidget"), 0, 0), QString("XC-30"));
    QCOMPARE(m_boxes->count(), 0);
}

void TestChangeProducts::handOver_data() {
    QTest::addColumn<bool>("byConfirm");
    QTest::newRow("确认") << true;
    QTest::newRow("closed by the window manager") << false;
}

void TestChangeProducts::handOver() {
    QFETCH(bool, byConfirm);
    open();
    // Attached before the close, because the signal is sent during it.
    QSignalSpy spy(m_window.data(), &ChangeProducts::changeAllProducts);
    if (byConfirm)
        QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    else
        m_window->close();
    QCOMPARE(spy.count(), 1);
    // The package comes first, then the added products, with the parts right after their set. The
    // removed product 14 is left out.
    QCOMPARE(idsOf(spy.at(0).at(0).value<QList<Product>>()),
             QStringList({"11", "12", "13", "131", "132", "15", "16", "161"}));
    // Deletion on close is deferred to the event loop, so it is waited for and not checked at
    // once.
    QTRY_VERIFY(!m_window);
}

// ---------------------------------------------------------------- remarks

void TestChangeProducts::remarkArrivesWhole() {
    open();
    click(table("tableWidget_new"), 0, 6);
    QTRY_COMPARE(topLevels<ProductRequirement>().size(), 1);
    ProductRequirement* editor = topLevels<ProductRequirement>().first();
    QCOMPARE(editor->windowModality(), Qt::ApplicationModal);
    auto* text = editor->findChild<QTextEdit*>("textEdit");
    QCOMPARE(text->toPlainText(), QStringLiteral("加购"));
    QVERIFY(!editor->findChild<QLineEdit*>("lineEdit_page")->isVisible());
    // These characters have a meaning in form encoding: a bare & would end the field and a bare +
    // would arrive as a space, so the remark comes through whole only if it is escaped.
    const QString remark = QStringLiteral("封面 A&B+C=烫金 100%");
    text->setPlainText(remark);
    QTest::mouseClick(editor->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    // The cell changes at once, before the service has answered.
    QCOMPARE(cellText(table("tableWidget_new"), 0, 6), remark);
    QTRY_COMPARE(m_standIn->server().requests("updategoodremarks").size(), 1);
    const Request r = m_standIn->last("updategoodremarks");
    QCOMPARE(r.fieldNames(),
             QStringList({"order_photo_id", "id", "remarks", "companyid", "order_sample_infoid"}));
    QCOMPARE(r.field("id"), QStringLiteral("15"));
    QCOMPARE(r.field("remarks"), remark);
    // The token travels in the address and is therefore absent from the field names above.
    QCOMPARE(r.queryValue("token"), Config::token);
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
    // Checked again after the answer, since a remark that is not taken gets undone at that point.
    QCOMPARE(cellText(table("tableWidget_new"), 0, 6), remark);
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(loads(), 1);  // no reload after a remark
}

void TestChangeProducts::remarkFollowsItsProduct() {
    open();
    click(table("tableWidget_new"), 1, 6);  // 16
    QTRY_COMPARE(topLevels<ProductRequirement>().size(), 1);
    ProductRequirement* editor = topLevels<ProductRequirement>().first();

    // Meanwhile a reload puts another added product in front of it.
    QJsonObject lists = object(kLists);
    QJsonArray added = lists.value("ordergoods2").toArray();
    // The rows become 17, 15, 16, 161, so row 1, where the editor was opened, now shows 15.
    added.prepend(QJsonObject{{"id", "17"}, {"goodname", "新品"}, {"remarks", "另一个"}});
    lists.insert("ordergoods2", added);
    setLists(lists);
    m_window->on_newProducts();
    QTRY_COMPARE(table("tableWidget_new")->rowCount(), 4);

    editor->findChild<QTextEdit*>("textEdit")->setPlainText("木纹框");
    QTest::mouseClick(editor->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    QTRY_COMPARE(m_standIn->server().requests("updategoodremarks").size(), 1);
    // The remark is tied to the product's id. Going by the row would have sent 15 and overwritten
    // its text.
    QCOMPARE(m_standIn->last("updategoodremarks").field("id"), QStringLiteral("16"));
    // The local variable hides the method of the same name from its own initialiser on, so this->
    // is needed.
    QTableWidget* table = this->table("tableWidget_new");
    QCOMPARE(cellText(table, 2, 6), QStringLiteral("木纹框"));  // 16, now on row 2
    QCOMPARE(cellText(table, 1, 6), QStringLiteral("加购"));    // 15 keeps its own
    QCOMPARE(cellText(table, 0, 6), QStringLiteral("另一个"));
}

void TestChangeProducts::remarkNotTaken_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused") << Reply::fail("不能修改") << QStringList({"添加备注失败，请重新尝试！"});
    QTest::newRow("network error") << Reply::httpError(502) << QStringList({"网络请求错误\n502"});
    // An answer that cannot be read undoes the remark as the others do, but no box is expected for
    // it.
    QTest::newRow("no JSON") << Reply::text("<html>oops</html>") << QStringList();
}

void TestChangeProducts::remarkNotTaken() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    open();
    m_standIn->server().script("order", "updategoodremarks", reply);
    click(table("tableWidget_new"), 0, 6);
    QTRY_COMPARE(topLevels<ProductRequirement>().size(), 1);
    ProductRequirement* editor = topLevels<ProductRequirement>().first();
    editor->findChild<QTextEdit*>("textEdit")->setPlainText("新备注");
    QTest::mouseClick(editor->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    // The new text is seen first, so the return to the old one below is a real undo and not a cell
    // that never changed.
    QCOMPARE(cellText(table("tableWidget_new"), 0, 6), QStringLiteral("新备注"));
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
    QTRY_COMPARE(cellText(table("tableWidget_new"), 0, 6), QStringLiteral("加购"));
    // The stored product has to go back too, or the next opening of the editor could start from
    // the rejected text.
    QCOMPARE(m_window->addedProducts().at(0).remarks, QStringLiteral("加购"));
    QCOMPARE(m_boxes->texts(), boxes);
    // Picks out the refusal: the network error has another status, and the unreadable answer
    // expects no box.
    if (!boxes.isEmpty() && reply.status == 200)
        QCOMPARE(m_boxes->last().title, QStringLiteral("提交失败"));
}

// ---------------------------------------------------------------- the windows opened here

void TestChangeProducts::catalogueAndReplaceWindows() {
    open();
    auto* addButton = m_window->findChild<QPushButton*>("newItemButton");
    QTest::mouseClick(addButton, Qt::LeftButton);
    // A second click opens a further window and does not bring the first one forward.
    QTest::mouseClick(addButton, Qt::LeftButton);
    QCOMPARE(topLevels<AddNewProducts>().size(), 2);
    QPointer<AddNewProducts> latest = m_window->addWindow();
    QPointer<AddNewProducts> earlier = topLevels<AddNewProducts>().at(0);
    // The order of the top-level windows is not fixed, so the earlier one is whichever is not
    // addWindow().
    if (earlier == latest)
        earlier = topLevels<AddNewProducts>().at(1);
    QTRY_COMPARE(m_standIn->server().requests("searchgood").size(), 2);
    // Closing either reloads the lists.
    earlier->close();
    // The first load came from open(), the second from this close.
    QTRY_COMPARE(loads(), 2);
    QTRY_VERIFY(!earlier);

    click(table("tableWidget"), 0, 6);  // 替换 of 11
    // The row's id, not its goodid 20011.
    QCOMPARE(ProductData::m_replaceOid, QStringLiteral("11"));
    QCOMPARE(topLevels<ReplaceOldProduct>().size(), 1);
    QPointer<ReplaceOldProduct> replace = topLevels<ReplaceOldProduct>().first();
    QVERIFY(replace->isModal());
    // Sent by hand in place of a real replacement, to show that the signal alone brings a reload.
    emit replace->refreshNewProducts();
    QTRY_COMPARE(loads(), 3);
    replace->close();
    QTRY_VERIFY(!replace);

    click(table("tableWidget_new"), 0, 5);  // 替换 of 15
    QCOMPARE(ProductData::m_replaceOid, QStringLiteral("15"));
    // The windows opened here go with the package window.
    QVERIFY(latest);
    // Deleted and not closed; the catalogue window still open and the replace window opened for 15
    // have to go along with it.
    delete m_window;
    QTRY_VERIFY(!latest);
    QTRY_VERIFY(topLevels<ReplaceOldProduct>().isEmpty());
}

// ---------------------------------------------------------------- against the sample studio

void TestChangeProducts::demoRoad() {
    // Needed apart from the next line: reset(new ...) builds the new fixture before it destroys
    // the old one, so the two would overlap.
    m_standIn.reset();  // the scripted service gives its URLs back first
    m_standIn.reset(new StandInFixture(true));
    // The sample studio's products belong to services 1 and 2, so the value "3" from init() would
    // leave the album without its actions.
    Config::serviceTimes = "1";
    m_panel = new ProductDlg(nullptr);
    QSignalSpy updates(m_panel.data(), &ProductDlg::updateImage);
    m_panel->show();
    QTRY_COMPARE(m_panel->model()->rowCount(), 7);
    QVERIFY(ProductData::useTexts(ProductData::m_products).contains("DSC_0001.jpg"));
    auto* change = m_panel->findChild<QPushButton*>("pushButton");
    QVERIFY(change->isEnabled());

    // Take the album, which holds photos, out of the package.
    QTest::mouseClick(change, Qt::LeftButton);
    QCOMPARE(topLevels<ChangeProducts>().size(), 1);
    m_window = topLevels<ChangeProducts>().first();
    QTRY_COMPARE(m_window->packageProducts().size(), 6);  // 7001 to 7004 and the set's two
    QTRY_COMPARE(m_window->payTable()->rowCount(), 3);
    QCOMPARE(m_window->valueLabel(PackageChange::OrderDebt)->text(), QStringLiteral("1400.00"));
    QTableWidget* pkg = table("tableWidget");
    QCOMPARE(cellText(pkg, 0, 2), QStringLiteral("精修相册 30寸"));
    QCOMPARE(cellText(pkg, 5, 5), QStringLiteral("<none>"));  // 7004 of the second service
    QCOMPARE(idsOf(m_window->removedProducts()), QStringList({"7009"}));
    click(pkg, 0, 5);
    // The taken-out album is listed behind 7009, which had been removed before.
    QTRY_COMPARE(idsOf(m_window->removedProducts()), QStringList({"7009", "7001"}));
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_window);
    // One row fewer than the seven at the start.
    QTRY_COMPARE(m_panel->model()->rowCount(), 6);
    QVERIFY(!idsOf(ProductData::m_products).contains("7001"));
    QVERIFY(!ProductData::useTexts(ProductData::m_products).contains("DSC_0001.jpg"));
    QVERIFY(!updates.isEmpty());
    // The album's photo is still named in the signal although no product uses it any longer.
    QVERIFY(updates.last().at(0).toStringList().contains("DSC_0001.jpg"));

    // Add a catalogue product: the panel lists it as a selection product.
    QTest::mouseClick(change, Qt::LeftButton);
    // first() finds the right window only because the previous one was seen to be gone above.
    m_window = topLevels<ChangeProducts>().first();
    QTRY_COMPARE(m_window->addedProducts().size(), 1);
    QTest::mouseClick(m_window->findChild<QPushButton*>("newItemButton"), Qt::LeftButton);
    QPointer<AddNewProducts> catalogue = m_window->addWindow();
    QTableWidget* goods = catalogue->findChild<QTableWidget*>("tableWidget");
    QTRY_COMPARE(goods->rowCount(), 22);  // 20 products, a set's two parts
    QCOMPARE(catalogue->findChild<QLabel*>("lb_allpage")->text(), QStringLiteral("/3"));
    // The add button is a widget set into the cell and not an item, so it is fetched with
    // cellWidget() and pressed directly.
    auto* button = qobject_cast<QPushButton*>(goods->cellWidget(1, 5));
    QVERIFY(button);
    // Read before the click, as it is looked for afterwards in the message, the added table and
    // the panel.
    const QString name = goods->item(1, 1)->text();
    button->click();
    // Waits for the service to accept the product; closing earlier could reload the lists without
    // it.
    QTRY_COMPARE(catalogue->findChild<QLabel*>("lb_message")->text(), name + " 提交成功...");
    catalogue->close();
    QTRY_COMPARE(m_window->addedProducts().size(), 2);
    QCOMPARE(cellText(table("tableWidget_new"), 1, 1), name);
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // The six products left after the album went, plus the new one, which stands last at index 6.
    QTRY_COMPARE(m_panel->model()->rowCount(), 7);
    QCOMPARE(m_panel->model()->item(6, 1)->text(), QStringLiteral("选片产品--") + name + "(0)");
    QCOMPARE(m_boxes->count(), 0);
}

// Widgets need a QApplication, which this main creates.
QTEST_MAIN(TestChangeProducts)
#include "tst_changeproducts.moc"
