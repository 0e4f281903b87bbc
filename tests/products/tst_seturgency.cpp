// The urgency window against the stand-in: the urgency of a list, the window's own
// reading of the package list and its table, the checks before a confirmation and the
// body posted, products sent to the factory, the window's list kept apart from the
// panel's, the replies and what survives them, the calendar, and the whole road
// against the sample studio.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "httprequest.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "products/seturgency.h"
#include "products/urgencyrules.h"
#include "products/urgencystate.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

// Needed to carry these types in a QVariant, which is how test columns store their values. The
// macro has to stand outside any namespace, before the first use of the type as a column.
Q_DECLARE_METATYPE(standin::Reply)
Q_DECLARE_METATYPE(QList<Product>)

namespace {

// The package list: 11 and 14 not urgent, 12 urgent, 13 urgent and sent to the factory.
const char* const kPackage = R"([
 {"id":"11","goodid":"20011","number":"XC-30","goodname":"相册","goodtype":"相册","goodamount":"2",
  "goodpnumber":"30","descr":"封面用全家福","isurgent":"0","sendtofactorytime":"0"},
 {"id":"12","number":"KH-24","goodname":"框画","goodtype":"框画","goodamount":"1","isurgent":"1",
  "sendtofactorytime":"0"},
 {"id":"13","number":"DK-40","goodname":"大框","goodtype":"框画","goodamount":"1","isurgent":"1",
  "sendtofactorytime":"2024-05-10 10:00:00"},
 {"id":"14","number":"BT-08","goodname":"摆台","goodtype":"摆台","goodamount":"3","isurgent":"0",
  "sendtofactorytime":"0"}
])";

// The panel's current list: a selection product first, then two of the package.
const char* const kCurrent = R"([
 {"id":"15","goodname":"相片书","type":"4","isurgent":"0","sendtofactorytime":"0"},
 {"id":"11","goodname":"相册","isurgent":"0","sendtofactorytime":"0"},
 {"id":"12","goodname":"框画","isurgent":"1","sendtofactorytime":"0"}
])";

// Text that does not parse becomes an empty array, which a test would see as an empty product
// list.
QJsonArray array(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).array();
}

// Dates are counted from today because the window and the sample studio deal with coming days; a
// fixed date would one day lie in the past.
QString day(int fromToday) {
    return QDate::currentDate().addDays(fromToday).toString(QStringLiteral("yyyy-MM-dd"));
}

// Builds the part of the order detail that the window reads: the date, and the slot as caption and
// id. Three empty strings stand for an order with no slot kept.
Reply detailReply(const QString& date, const QString& caption, const QString& id) {
    return Reply::ok(
        {{"order", QJsonObject{{"isurgenttime", date},
                               {"urgentdatearea", QJsonObject{{"timeTxt", caption}, {"timeId", id}}}}}});
}

// Sets only the fields the urgency rules look at. By default the product is neither sent to the
// factory nor a sub-product.
Product product(const QString& id, const QString& urgent, bool sent = false, bool sub = false) {
    Product p;
    p.id = id;
    p.isurgent = urgent;
    p.isSentToFactory = sent;
    p.hasParent = sub;
    return p;
}

// One "id:mark" text per product, such as "12:1", so one comparison checks membership, order and
// marks together and a failure prints all of them.
QStringList ids(const QList<Product>& list) {
    QStringList out;
    for (const Product& p : list)
        out << p.id + ":" + p.isurgent;
    return out;
}

}  // namespace

// The tests work on up to three lists: the package list the service sends, the window's own list,
// and the shared ProductData::m_products that belongs to the panel. Most open the window, act as
// the user would, and then compare the window's list, its table and the posted fields. init() sets
// the default answers and clears the shared state, and a test changes m_package, m_holdList or a
// scripted reply before the request it is meant for.
class TestSetUrgency : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void urgencyState_data();
    void urgencyState();
    void readsPackageList();
    void windowAndTable();
    void confirmation_data();
    void confirmation();
    void sentProducts();
    void sharedListStaysThePanels();
    void panelGoneClosesWindow();
    void emptyPackageList();
    void failures_data();
    void failures();
    void lateLoadsKeepTheUsersChoice_data();
    void lateLoadsKeepTheUsersChoice();
    void successClosesAndReloadsTwice();
    void returnDuringPostPostsOnce();
    void calendar();
    void demoRoad();
    void demoRefusals_data();
    void demoRefusals();

private:
    // A window opened on the current ProductData::m_products, both loads answered.
    SetUrgency* open();
    // A panel on kCurrent, loaded.
    ProductDlg* openPanel();
    // A click on the check box of a row, as the user makes it.
    void clickBox(int row);
    // Holds only what has arrived. To show that nothing was posted, call waitWindowQuiet() first,
    // or a post still on its way would be overlooked.
    QList<Request> posts() const { return m_standIn->server().requests("updategoodstatus2"); }
    // Waits until every request the window started has been answered and released: the
    // stand-in has then received all the window sent, so a count taken now is final.
    void waitWindowQuiet() const {
        // A window already gone counts as quiet, since its replies are its children and went with
        // it.
        QTRY_VERIFY(!m_window || m_window->findChildren<QNetworkReply*>().isEmpty());
    }

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    // Turns null when the window closes and deletes itself, which is what the tests wait for. A
    // test that opens a second window assigns this again.
    QPointer<SetUrgency> m_window;
    QPointer<ProductDlg> m_panel;
    // Read by the route at every request, so a change made here shows in the next load and not in
    // the window already filled.
    QJsonArray m_package;
    QString m_holdList;  // the package list is held under this key when set
};

void TestSetUrgency::initTestCase() {
    qRegisterMetaType<standin::Reply>();
}

// Runs before every row. The ProductData members are static and outlive a test, so they are
// cleared here; otherwise a date or list from one row would be found by the next.
void TestSetUrgency::init() {
    Config::isLocked = false;
    ProductData::m_products.clear();
    ProductData::m_urgentDate.clear();
    m_package = array(kPackage);
    m_holdList.clear();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false));
    standin::Server& s = m_standIn->server();
    // "ordergoods0" is the list the window reads and "ordergoods3" the one the panel shows. Both
    // come in the same reply, so one route serves the panel and the window. The products differ:
    // 15 is only in the panel's list, 13 and 14 only in the window's.
    s.route("order", "ordergoods", [this](const Request&) {
        Reply reply = Reply::ok({{"order", QJsonObject{{"ordergoods0", m_package},
                                                       {"ordergoods1", QJsonArray()},
                                                       {"ordergoods2", QJsonArray()},
                                                       {"ordergoods3", array(kCurrent)}}}});
        // Looked up at request time, so a test can let the first load through and hold only a
        // later one.
        if (!m_holdList.isEmpty())
            reply.heldUntil(m_holdList);
        return reply;
    });
    // The default order keeps a slot, 21, five days ahead. Tests that confirm without touching the
    // calendar rely on it.
    s.route("order", "orderdetail", [](const Request&) { return detailReply(day(5), "09:00-12:00", "21"); });
    s.route("order", "updategoodstatus2", [](const Request&) { return Reply::ok(); });
    s.route("order", "updategoodpicpath", [](const Request&) { return Reply::ok(); });
    // The timestamp asked for is given back in the reply.
    s.route("Getphoto", "getDateDutyGetPhoto", [](const Request& r) {
        return Reply::ok({{"timestamp", r.field("timestamp")}, {"android", QJsonArray()}});
    });
    // Two slots: 21 matches the one the order keeps, 22 is the other one a test can change to.
    s.route("Getphoto", "getDateDutyGetPhotoarea", [](const Request&) {
        return Reply::ok({{"levelDuty", QJsonArray{QJsonObject{{"id", "21"},
                                                               {"levelName", "09:00-12:00"},
                                                               {"title", "上午"},
                                                               {"number", "6"},
                                                               {"num", "1"}},
                                                   QJsonObject{{"id", "22"},
                                                               {"levelName", "13:30-17:30"},
                                                               {"title", "下午"},
                                                               {"number", "8"},
                                                               {"num", "2"}}}}});
    });
}

// Order matters: pending requests end first, then the windows and calendars left by a failed test
// go, then the panel, and the service last.
void TestSetUrgency::cleanup() {
    // The calendars' own requests are answered before their service goes.
    QTRY_COMPARE(HttpRequest::liveCount(), 0);
    // Searched among the top-level windows because m_window knows only the last one; a window
    // opened by the panel may never have been assigned to it.
    for (SetUrgency* w : topLevels<SetUrgency>())
        delete w;
    for (ScheduleDialog* d : topLevels<ScheduleDialog>())
        delete d;
    delete m_panel;
    closeSampleSession(m_standIn, m_boxes);
}

// Returns once the loads started by the window have been handled. The wait sits in a lambda
// because the QTRY macros contain a plain return, which does not compile in a function that
// returns a pointer. A failed wait is recorded, but this function still goes on.
SetUrgency* TestSetUrgency::open() {
    m_window = new SetUrgency(nullptr);
    m_window->setAttribute(Qt::WA_DeleteOnClose);
    m_window->show();
    // Both replies handled and released.
    [&]() { QTRY_VERIFY_WITH_TIMEOUT(m_window->findChildren<QNetworkReply*>().isEmpty(), 5000); }();
    return m_window;
}

ProductDlg* TestSetUrgency::openPanel() {
    m_panel = new ProductDlg(nullptr);
    m_panel->resize(900, 600);
    m_panel->show();
    // Three rows is the whole of kCurrent, so the list has loaded by then.
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(m_panel->model()->rowCount(), 3, 5000); }();
    return m_panel;
}

// Clicks the painted check box itself. A click elsewhere in the cell would not toggle it, so the
// style is asked where in the cell it draws the box.
void TestSetUrgency::clickBox(int row) {
    QTableWidget* table = m_window->findChild<QTableWidget*>("tableWidget");
    const QModelIndex index = table->model()->index(row, 0);
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.rect = table->visualRect(index);
    // The style lays out a check box only for an option that has this feature; without it there
    // would be no rectangle to click.
    option.features |= QStyleOptionViewItem::HasCheckIndicator;
    const QRect box = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    // visualRect() is in viewport coordinates, and so is the box worked out from it.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// ---------------------------------------------------------------- the urgency of a list

void TestSetUrgency::urgencyState_data() {
    QTest::addColumn<QList<Product>>("list");
    // Held as a plain int so that the column needs no further type registration; the result is
    // cast to match.
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("urgentIds");

    QTest::newRow("empty") << QList<Product>() << int(UrgencyState::None) << "";
    // Only "1" is urgent: an empty mark and "2" both count as not urgent.
    QTest::newRow("none") << QList<Product>{product("11", "0"), product("12", ""), product("13", "2")}
                          << int(UrgencyState::None) << "";
    QTest::newRow("all, in list order")
        << QList<Product>{product("11", "1"), product("12", "1"), product("13", "1")}
        << int(UrgencyState::All) << "11,12,13";
    // The ids follow the list and are not sorted: 13 comes before 12 because it stands first.
    QTest::newRow("some") << QList<Product>{product("13", "1"), product("11", "0"), product("12", "1")}
                          << int(UrgencyState::Some) << "13,12";
    QTest::newRow("a sent product counts")
        << QList<Product>{product("11", "1"), product("12", "1", true)} << int(UrgencyState::All) << "11,12";
    QTest::newRow("a sent product not urgent")
        << QList<Product>{product("11", "1"), product("12", "0", true)} << int(UrgencyState::Some) << "11";
    // Sub-products are counted like the others: 21 is not urgent, so the list is only partly
    // urgent, and 22 appears among the ids.
    QTest::newRow("sub-products count") << QList<Product>{product("20", "1"), product("21", "0", false, true),
                                                          product("22", "1", false, true)}
                                        << int(UrgencyState::Some) << "20,22";
}

void TestSetUrgency::urgencyState() {
    QFETCH(QList<Product>, list);
    QFETCH(int, state);
    QFETCH(QString, urgentIds);

    // Starts with a text that is no valid result, so a row expecting "" passes only if the
    // function really writes to it.
    QString got = "unset";
    QCOMPARE(int(urgencyStateOf(list, &got)), state);
    QCOMPARE(got, urgentIds);
    ProductData::m_products = list;
    // The same answer has to come from the variant that reads the shared list instead of taking
    // one.
    QCOMPARE(productUrgencyState(), state);

    // The window counts its own list the same way; with no package list of its own it
    // keeps the panel's, and its button is labelled from it.
    m_package = QJsonArray();
    // The empty package list leaves the window with its copy of the shared list set above, so each
    // row also tests the window.
    open();
    QCOMPARE(m_window->urgencyState(), state);
    QCOMPARE(m_window->urgentIds(), urgentIds);
    // The label offers what a click would do: only a list urgent throughout offers to cancel; an
    // empty, unmarked or partly marked one offers to mark all.
    QCOMPARE(m_window->findChild<QPushButton*>("allUrgencyButton")->text(),
             state == UrgencyState::All ? QStringLiteral("取消加急") : QStringLiteral("全套加急"));
}

void TestSetUrgency::readsPackageList() {
    // "ordergoods3" comes first in the reply and holds product 99, so a reader that took the first
    // list it met would be caught by the size below.
    const QJsonObject reply = QJsonDocument::fromJson(R"({"order":{
      "ordergoods3":[{"id":"99"}],
      "ordergoods0":[
        {"id":"11","goodid":"20011","number":"XC-30","goodname":"相册","goodsizename":"30寸","goodtype":"相册",
         "goodamount":"2","costing":"80","weight":"1.5","descr":"要求","isurgent":"1","goodpnumber":"30",
         "remarks":"加购","goodtypeid":"33","stock":"9","p_num":"4","sendtofactorytime":"0",
         "picpath":"a.jpg||b.jpg","orderaddress":{"name":"王小明","phone":"138","city":"杭州市","cityid":"3301"},
         "isexist":"1","son_good":[{"id":"111"}]},
        {"id":"12","goodamount":3,"isurgent":true,"picpath":""},
        {"id":"13","sendtofactorytime":"2024-05-10"}]}})")
                                  .object();
    const QList<Product> list = Urgency::readProducts(reply);
    QCOMPARE(list.size(), 3);  // no sub-product records, no other list
    const Product& a = list.at(0);
    // "goodamount" in the reply ends up in amount, which is why "2" stands in the place of the
    // amount here.
    QCOMPARE(QStringList({a.id, a.goodid, a.number, a.goodname, a.goodsizename, a.goodtype, a.amount,
                          a.costing, a.weight, a.descr, a.isurgent, a.goodpnumber, a.remarks}),
             QStringList({"11", "20011", "XC-30", "相册", "30寸", "相册", "2", "80", "1.5", "要求", "1", "30",
                          "加购"}));
    // The quantity is in amount; what this reading leaves out stays empty.
    QVERIFY(a.goodamount.isEmpty() && a.goodtypeid.isEmpty() && a.stock.isEmpty() && a.p_num.isEmpty());
    // The record had a "son_good" entry; this reading does not turn it into children.
    QVERIFY(a.children.isEmpty());
    // The picture text is cut at each '|', so the doubled one in "a.jpg||b.jpg" leaves an empty
    // entry in the middle. An empty text gives an empty list, as product 12 shows below.
    QCOMPARE(a.picpath, QStringList({"a.jpg", "", "b.jpg"}));
    QCOMPARE(a.orderaddress.name, QStringLiteral("王小明"));
    QCOMPARE(a.orderaddress.cityid, QStringLiteral("3301"));
    QVERIFY(!a.isSentToFactory);
    // Values that are no strings read as empty; a missing "sendtofactorytime" counts as sent.
    QVERIFY(list.at(1).amount.isEmpty() && list.at(1).isurgent.isEmpty() && list.at(1).picpath.isEmpty());
    QVERIFY(list.at(1).isSentToFactory);
    // A date without a time counts as sent too; in this data only "0" means not sent.
    QVERIFY(list.at(2).isSentToFactory);
}

// ---------------------------------------------------------------- the window

void TestSetUrgency::windowAndTable() {
    open();
    const Request products = m_standIn->last("ordergoods");
    // Names are compared in the order sent. The detail request below has "uid" in addition, the
    // product request does not.
    QCOMPARE(products.fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    const Request detail = m_standIn->last("orderdetail");
    QCOMPARE(detail.fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "uid", "order_sample_infoid"}));
    QCOMPARE(detail.field("uid"), QStringLiteral("5501"));

    QCOMPARE(m_window->windowTitle(), QStringLiteral("设置加急"));
    // Size, minimum and maximum are equal, so the user cannot resize the window.
    QCOMPARE(m_window->size(), QSize(782, 394));
    QCOMPARE(m_window->minimumSize(), QSize(782, 394));
    QCOMPARE(m_window->maximumSize(), QSize(782, 394));
    auto* field = m_window->findChild<QLineEdit*>("lineEdit");
    QVERIFY(field->isReadOnly());
    QCOMPARE(field->text(), day(5) + " 09:00-12:00");
    // The whole of it shows in the fixed field.
    QVERIFY(QFontMetrics(field->font()).horizontalAdvance(field->text()) < field->contentsRect().width());
    QCOMPARE(m_window->urgentAreaId(), QStringLiteral("21"));
    QCOMPARE(m_window->findChild<QLabel*>("label")->palette().color(QPalette::WindowText), QColor(Qt::red));

    QTableWidget* table = m_window->findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->rowCount(), 4);
    QStringList headers;
    for (int c = 0; c < table->columnCount(); ++c)
        headers << table->horizontalHeaderItem(c)->text() + "/" + QString::number(table->columnWidth(c));
    // Each entry is the header and its column width, so a moved column and a changed width both
    // show in one comparison.
    QCOMPARE(headers,
             QStringList({"加急/40", "编号/80", "名称/150", "类别/80", "数量/80", "P数/60", "制作要求/220"}));
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionMode(), QAbstractItemView::NoSelection);
    QStringList row0;
    for (int c = 1; c < 7; ++c)
        row0 << table->item(0, c)->text();
    QCOMPARE(row0, QStringList({"XC-30", "相册", "相册", "2", "30", "封面用全家福"}));
    // The cells are centred except the last column, whose long text keeps the default alignment,
    // 0.
    QCOMPARE(table->item(0, 1)->textAlignment(), int(Qt::AlignCenter));
    QCOMPARE(table->item(0, 6)->textAlignment(), 0);
    QList<int> checks;
    for (int r = 0; r < 4; ++r)
        checks << table->item(r, 0)->checkState();
    // Rows 1 and 2 are the products the service marks urgent, 12 and 13.
    QCOMPARE(checks, QList<int>({Qt::Unchecked, Qt::Checked, Qt::Checked, Qt::Unchecked}));
    // Product 13 is with the factory: its box shows the mark but cannot be toggled, unlike that of
    // product 12 in the row above it.
    QVERIFY(!(table->item(2, 0)->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(table->item(1, 0)->flags() & Qt::ItemIsUserCheckable);

    // The button lies over the date field: a click on the field opens the calendar.
    QCOMPARE(m_window->childAt(field->geometry().center()), m_window->findChild<QPushButton*>("pushButton"));
    // Clicks whatever lies on top at the middle of the field, as a user would, so it fails if the
    // field ever covers the button.
    QTest::mouseClick(m_window->childAt(field->geometry().center()), Qt::LeftButton);
    QVERIFY(m_window->scheduleDialog());
    QVERIFY(m_window->scheduleDialog()->isModal());
    QCOMPARE(m_window->scheduleDialog()->size(), QSize(1000, 450));

    // A click on a box marks the product at once in the window's list, and the button
    // follows: all four urgent reads "取消加急".
    m_window->scheduleDialog()->close();
    QPushButton* all = m_window->findChild<QPushButton*>("allUrgencyButton");
    QCOMPARE(all->text(), QStringLiteral("全套加急"));
    // Product 11 becomes urgent, which makes three of four; the label must not change yet.
    clickBox(0);
    QCOMPARE(m_window->products().at(0).isurgent, QStringLiteral("1"));
    QCOMPARE(all->text(), QStringLiteral("全套加急"));
    // Product 14 is the last one, so now all four are urgent and the label turns; unticking it
    // below turns it back.
    clickBox(3);
    QCOMPARE(all->text(), QStringLiteral("取消加急"));
    clickBox(3);
    QCOMPARE(m_window->products().at(3).isurgent, QStringLiteral("0"));
    QCOMPARE(all->text(), QStringLiteral("全套加急"));
    // Ticking changes only the window; nothing is sent before the confirmation.
    QCOMPARE(posts().size(), 0);
}

void TestSetUrgency::confirmation_data() {
    // When this is false the record of product 13 is replaced by one that is not urgent but still
    // counts as sent.
    QTest::addColumn<bool>("sentUrgent");   // the sent product 13 is urgent
    QTest::addColumn<QString>("detail");    // "kept", "none" (no slot kept) or "refused"
    QTest::addColumn<QString>("action");    // what the user does before confirming
    QTest::addColumn<QString>("box");       // the refusal, empty when the post goes out
    QTest::addColumn<QStringList>("sent");  // isall, ids, urgentdate, urgentdateareaid

    // The rows that are refused use this for "sent"; the test returns before it reads that column.
    const QStringList none;
    const QString chooseProducts = QStringLiteral("请选择要加急的产品");
    const QString chooseDate = QStringLiteral("请选择加急日期和时间段");
    // Products 12 and 13 are urgent in the package and 11 and 14 are not, so isall is "0" and the
    // ids are "12,13".
    QTest::newRow("some urgent with the kept slot") << true << "kept"
                                                    << ""
                                                    << "" << QStringList{"0", "12,13", day(5), "21"};
    // The button marks 11 and 14 as well, so isall becomes "1" and the ids name all four in list
    // order.
    QTest::newRow("every product urgent") << true << "kept"
                                          << "all"
                                          << "" << QStringList{"1", "11,12,13,14", day(5), "21"};
    // Unticking product 12 leaves nothing urgent while the date is still set, so the window asks
    // for products and not for a date.
    QTest::newRow("none urgent while a slot is kept") << false << "kept"
                                                      << "unmark" << chooseProducts << none;
    // The reverse: 12 and 13 are urgent but the order keeps no slot, so the date is asked for.
    QTest::newRow("urgent without a slot") << true << "none"
                                           << "" << chooseDate << none;
    QTest::newRow("urgent with an empty date field") << true << "refused"
                                                     << "" << chooseDate << none;
    // With no product urgent and no date the post goes out with empty fields; this is how the
    // urgency of an order is taken back.
    QTest::newRow("after the calendar's clear") << false << "kept"
                                                << "clear"
                                                << "" << QStringList{"0", "", "", ""};
    // Ticking product 11 after the clear makes a slot necessary again, and the clear has removed
    // it.
    QTest::newRow("cleared, then one marked again") << false << "kept"
                                                    << "clear+mark" << chooseDate << none;
    // A product in production keeps its urgency, so it still needs a date and slot.
    QTest::newRow("cleared with a sent product urgent") << true << "kept"
                                                        << "clear" << chooseDate << none;
}

void TestSetUrgency::confirmation() {
    QFETCH(bool, sentUrgent);
    QFETCH(QString, detail);
    QFETCH(QString, action);
    QFETCH(QString, box);

    // The whole record is replaced, so the name and the other fields of product 13 are empty here.
    // Its "2024" is enough to count as sent.
    if (!sentUrgent)
        m_package[2] = QJsonObject{{"id", "13"}, {"isurgent", "0"}, {"sendtofactorytime", "2024"}};
    // Scripted before open(), because opening the window is what sends the detail request.
    if (detail == "none")
        m_standIn->server().script("order", "orderdetail", detailReply("", "", ""));
    if (detail == "refused")
        m_standIn->server().script("order", "orderdetail", Reply::fail("无此订单"));
    open();
    // In the "refused" rows loading has already produced a box; the checks below are about the
    // confirmation only.
    m_boxes->clear();
    if (action == "all") {
        QTest::mouseClick(m_window->findChild<QPushButton*>("allUrgencyButton"), Qt::LeftButton);
    } else if (action == "unmark") {
        clickBox(1);
    } else if (action.startsWith("clear")) {
        QTest::mouseClick(m_window->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
        // The clear goes through the real button of the calendar, so the way back from the dialog
        // to the window is covered too.
        QTest::mouseClick(m_window->scheduleDialog()->findChild<QPushButton*>("clearButton"), Qt::LeftButton);
        QCOMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), QStringLiteral(" "));
        if (action == "clear+mark")
            clickBox(0);
    }
    // Kept to show that a refused confirmation does not change the shared date.
    const QString before = ProductData::m_urgentDate;
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);

    if (!box.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList{box});
        QCOMPARE(m_boxes->last().title, QStringLiteral("警告"));
        QVERIFY(!m_window->isPosting());
        QCOMPARE(m_window->windowTitle(), QStringLiteral("设置加急"));
        QCOMPARE(ProductData::m_urgentDate, before);
        // Waits for anything still under way, so that a count of zero posts is final.
        waitWindowQuiet();
        QCOMPARE(posts().size(), 0);
        return;
    }
    QFETCH(QStringList, sent);
    // The title and the button change within the click itself, before any reply, so they are
    // compared without waiting.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("正在上传..."));
    QVERIFY(!m_window->findChild<QPushButton*>("confirmButton")->isEnabled());
    // The shared date is written when the post starts, not when it succeeds. After a clear it is
    // empty.
    QCOMPARE(ProductData::m_urgentDate, sent.at(2));
    QTRY_COMPARE(posts().size(), 1);
    const Request post = posts().first();
    QCOMPARE(post.fieldNames(),
             QStringList({"token", "isall", "order_photo_id", "shopid", "urgentdate", "ids", "companyid",
                          "uid", "order_sample_infoid", "urgentdateareaid"}));
    // The four values of the row are followed by the order and user of the session, which are the
    // same in every row.
    QCOMPARE(QStringList({post.field("isall"), post.field("ids"), post.field("urgentdate"),
                          post.field("urgentdateareaid"), post.field("order_photo_id"), post.field("uid")}),
             sent + QStringList({"88001", "5501"}));
    QCOMPARE(post.field("token"), Config::token);
    QCOMPARE(m_boxes->count(), 0);
}

void TestSetUrgency::sentProducts() {
    open();
    QTableWidget* table = m_window->findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Checked);
    // A click on the box of a product already sent has to leave both the box and the list alone.
    clickBox(2);
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Checked);
    QCOMPARE(m_window->products().at(2).isurgent, QStringLiteral("1"));

    // Marked all, then unmarked all: the sent product keeps its mark, the list stays
    // partly urgent and the button follows the state before the click.
    QPushButton* all = m_window->findChild<QPushButton*>("allUrgencyButton");
    // Product 13 is urgent already, so marking the rest makes the whole list urgent.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(all->text(), QStringLiteral("取消加急"));
    // This click takes the mark off 11, 12 and 14, but 13 is sent and keeps it. The list is
    // therefore partly urgent, and the next click would mark all again.
    QTest::mouseClick(all, Qt::LeftButton);
    QCOMPARE(all->text(), QStringLiteral("全套加急"));
    QCOMPARE(ids(m_window->products()), QStringList({"11:0", "12:0", "13:1", "14:0"}));
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Checked);

    // The service's list again, the sent product marked or not.
    auto reloadSent = [this](const QString& urgent) {
        m_package[2] = QJsonObject{{"id", "13"}, {"isurgent", urgent}, {"sendtofactorytime", "2024"}};
        m_window->queryProducts();
        // Each call asks for the opposite of the mark product 13 has at that moment, so the
        // comparison can only hold once the new list has arrived.
        QTRY_COMPARE(m_window->products().at(2).isurgent, urgent);
    };
    // Unmarked sent products stay unmarked when all are marked.
    reloadSent("0");
    QTest::mouseClick(all, Qt::LeftButton);
    // Marking all passes over the sent product, so 13 stays at "0" though the other three are
    // marked.
    QCOMPARE(ids(m_window->products()), QStringList({"11:1", "12:1", "13:0", "14:1"}));

    // The calendar's clear leaves a sent urgent product as it is.
    reloadSent("1");
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    QTest::mouseClick(m_window->scheduleDialog()->findChild<QPushButton*>("clearButton"), Qt::LeftButton);
    // The clear takes the marks off everything that is not sent, and 13 keeps the one it came
    // with.
    QCOMPARE(ids(m_window->products()), QStringList({"11:0", "12:0", "13:1", "14:0"}));
    QCOMPARE(table->item(2, 0)->checkState(), Qt::Checked);
}

void TestSetUrgency::sharedListStaysThePanels() {
    openPanel();
    // The state before the window opens; the same three marks have to be there after the window
    // has been used.
    const QStringList panelList = ids(ProductData::m_products);
    QCOMPARE(panelList, QStringList({"15:0", "11:0", "12:1"}));

    QTest::mouseClick(m_panel->findChild<QPushButton*>("urgentButton"), Qt::LeftButton);
    // One click on the panel opens exactly one window, and that one is then taken into m_window.
    QCOMPARE(topLevels<SetUrgency>().size(), 1);
    m_window = topLevels<SetUrgency>().first();
    // The window begins with a copy of the panel's three products, so a size of four shows that
    // the package list has replaced it.
    QTRY_COMPARE(m_window->products().size(), 4);
    // Everything is marked and 14 unticked again, so the window's list differs from the panel's in
    // both members and marks.
    QTest::mouseClick(m_window->findChild<QPushButton*>("allUrgencyButton"), Qt::LeftButton);
    clickBox(3);
    QCOMPARE(ids(m_window->products()), QStringList({"11:1", "12:1", "13:1", "14:0"}));

    // The panel's list and rows are the panel's, and its photo post goes to the product
    // of the row shown.
    QCOMPARE(ids(ProductData::m_products), panelList);
    QCOMPARE(m_panel->model()->rowCount(), 3);
    // Row 0 is product 15 in the panel but 11 in the window. If the window wrote to the shared
    // list, the photos would be posted for the wrong product.
    m_panel->tableView()->setCurrentIndex(m_panel->model()->index(0, 0));
    QStringList names{"DSC_0001.jpg"};
    m_panel->setPicNames(names);
    m_panel->addPhotosFromView();
    QTRY_COMPARE(m_standIn->server().requests("updategoodpicpath").size(), 1);
    QCOMPARE(m_standIn->last("updategoodpicpath").field("id"), QStringLiteral("15"));
    // The names also land in the shared record of that same product.
    QCOMPARE(ProductData::m_products.at(0).picpath, names);

    // Closing the window reloads the panel once.
    const int loads = m_standIn->server().requests("ordergoods").size();
    m_window->close();
    QTRY_VERIFY(!m_window);
    // Closed without confirming, the window asks for a reload once. A confirmed change gives two,
    // as successClosesAndReloadsTwice() checks.
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), loads + 1);
}

void TestSetUrgency::panelGoneClosesWindow() {
    openPanel();
    QTest::mouseClick(m_panel->findChild<QPushButton*>("urgentButton"), Qt::LeftButton);
    m_window = topLevels<SetUrgency>().first();
    QTRY_COMPARE(m_window->products().size(), 4);
    // The order's panel goes (the order is closed): its urgency window goes with it and
    // can post nothing for the next order.
    waitWindowQuiet();
    // Taken when nothing is under way, so any later increase would come from the panel's end.
    const int loads = m_standIn->server().requests("ordergoods").size();
    delete m_panel;
    // The test never closes the window: deleting the panel alone has to remove it.
    QTRY_VERIFY(!m_window);
    // Gone with its network manager: nothing it started can still be on its way.
    QCOMPARE(m_standIn->server().requests("ordergoods").size(), loads);
    QCOMPARE(posts().size(), 0);
}

void TestSetUrgency::emptyPackageList() {
    // The shared list is filled by hand here, with one product sent and not urgent, so the copy
    // can be told from an empty list.
    ProductData::m_products = {product("31", "0"), product("32", "0", true), product("33", "1")};
    m_package = QJsonArray();
    open();
    QTableWidget* table = m_window->findChild<QTableWidget*>("tableWidget");
    // The window has a list of three, but the table stays empty until something makes it show
    // them.
    QCOMPARE(table->rowCount(), 0);

    // All/none acts on the window's copy of the panel's list and shows it.
    QTest::mouseClick(m_window->findChild<QPushButton*>("allUrgencyButton"), Qt::LeftButton);
    QCOMPARE(table->rowCount(), 3);
    // 31 becomes urgent, 33 was so already, and 32 is sent and stays as it was.
    QCOMPARE(ids(m_window->products()), QStringList({"31:1", "32:0", "33:1"}));
    // The marks went to the copy; the shared list still has the old ones.
    QCOMPARE(ids(ProductData::m_products), QStringList({"31:0", "32:0", "33:1"}));
}

// ---------------------------------------------------------------- replies

void TestSetUrgency::failures_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("box");

    // Network errors show the same text for every action, ending in the status code.
    const QString net = QStringLiteral("网络请求错误\n500");
    QTest::newRow("products: network error") << "ordergoods" << Reply::httpError(500) << net;
    QTest::newRow("products: refused")
        << "ordergoods" << Reply::fail("没有产品") << QStringLiteral("查询产品信息错误：没有产品");
    // An answer that is not JSON gives no box; the window just keeps what it had.
    QTest::newRow("products: not JSON") << "ordergoods" << Reply::text("<html>") << "";
    QTest::newRow("detail: network error") << "orderdetail" << Reply::httpError(500) << net;
    QTest::newRow("detail: refused") << "orderdetail" << Reply::fail("订单不存在")
                                     << QStringLiteral("查询订单信息错误：订单不存在");
    // Valid JSON, but an array where an object is expected: treated like an answer that is not
    // JSON.
    QTest::newRow("detail: not JSON") << "orderdetail" << Reply::json(QJsonArray{1}) << "";
    QTest::newRow("post: network error") << "updategoodstatus2" << Reply::httpError(500) << net;
    QTest::newRow("post: refused") << "updategoodstatus2" << Reply::fail("加急日期已满")
                                   << QStringLiteral("提交加急信息错误：加急日期已满");
    QTest::newRow("post: not JSON") << "updategoodstatus2" << Reply::text("oops") << "";
}

void TestSetUrgency::failures() {
    QFETCH(QString, action);
    QFETCH(Reply, reply);
    QFETCH(QString, box);

    // Gives the window something to copy, so that keeping the copy can be told from losing the
    // list.
    ProductData::m_products = {product("31", "1")};
    m_standIn->server().script("order", action, reply);
    // Failures while loading are complete once the window is open; the failed post needs the
    // longer part below.
    if (action != "updategoodstatus2") {
        open();
        QCOMPARE(m_boxes->texts(), box.isEmpty() ? QStringList() : QStringList{box});
        if (!box.isEmpty())
            QCOMPARE(m_boxes->last().title, QStringLiteral("警告"));
        if (action == "ordergoods") {
            // The table stays empty and the window keeps the copy of the panel's list.
            QCOMPARE(m_window->findChild<QTableWidget*>()->rowCount(), 0);
            QCOMPARE(ids(m_window->products()), QStringList{"31:1"});
            // The other load is not affected: with the products refused, the date is still there.
            QCOMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), day(5) + " 09:00-12:00");
        } else {
            QCOMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), QString());
            QVERIFY(m_window->urgentDate().isEmpty() && m_window->urgentAreaText().isEmpty() &&
                    m_window->urgentAreaId().isEmpty());
            // And the reverse: without the order detail the date, caption and id stay empty but
            // all four products are listed.
            QCOMPARE(m_window->findChild<QTableWidget*>()->rowCount(), 4);
        }
        return;
    }

    open();
    // Attached before the confirmation, to show further down that a failed post asks for no
    // reload.
    QSignalSpy reload(m_window.data(), &SetUrgency::refreshOriTable);
    QTest::mouseClick(m_window->findChild<QPushButton*>("allUrgencyButton"), Qt::LeftButton);
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    // Hands the choice straight to the slot the calendar normally calls, which also has to close
    // the open calendar.
    m_window->selJiajiSchedule(TimeSchedule{day(7), "13:30-17:30", "22"});
    QTRY_VERIFY(!m_window->scheduleDialog());
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(m_standIn->server().requests(action).size(), 1);
    // The request has arrived but its reply may not have been handled yet; the end of posting is
    // the sign for that.
    QTRY_VERIFY(!m_window->isPosting());
    QCOMPARE(m_boxes->texts(), box.isEmpty() ? QStringList() : QStringList{box});
    // Open, ready for another try, with the user's choices.
    QVERIFY(m_window->isVisible());
    QCOMPARE(reload.count(), 0);
    QCOMPARE(m_window->windowTitle(), QStringLiteral("设置加急"));
    QVERIFY(m_window->findChild<QPushButton*>("confirmButton")->isEnabled());
    QCOMPARE(ids(m_window->products()), QStringList({"11:1", "12:1", "13:1", "14:1"}));
    QCOMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), day(7) + " 13:30-17:30");
    // The shared date was written when the post started and is not taken back on failure.
    QCOMPARE(ProductData::m_urgentDate, day(7));
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // The second try gets the default success, so two posts have arrived in all and the window
    // closes.
    QTRY_COMPARE(posts().size(), 2);
    QTRY_VERIFY(!m_window);
}

// The package list and the kept date answer late, after the user went on: the boxes the
// user set and the date chosen stand, in the table and in what 确定 posts.
void TestSetUrgency::lateLoadsKeepTheUsersChoice_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("box");       // the refusal, empty when the post goes out
    QTest::addColumn<QStringList>("sent");  // isall, ids, urgentdate, urgentdateareaid
    QTest::addColumn<QStringList>("marks");

    const QStringList all{"11:1", "12:1", "13:1", "14:1"};
    // The button is pressed while the window knows only 11 and 12. Product 14 arrives later and
    // unmarked, yet has to be urgent: the choice is for the whole set and not just for the
    // products listed at the click.
    QTest::newRow("all and a new date before both loads")
        << "all+date"
        << "" << QStringList{"1", "11,12,13,14", day(7), "22"} << all;
    // Cleared in the calendar: only the sent product stays urgent, and it needs a slot.
    QTest::newRow("the calendar's clear before both loads")
        << "all+clear" << QStringLiteral("请选择加急日期和时间段") << QStringList()
        << QStringList{"11:0", "12:0", "13:1", "14:0"};
    // The package has 12 and 13 urgent and the user ticks 11 and 14 while the reload is held. The
    // reply still says "0" for both and must not undo that; the slot is the kept one, since it was
    // not touched.
    QTest::newRow("boxes ticked during a reload")
        << "reload+boxes"
        << "" << QStringList{"1", "11,12,13,14", day(5), "21"} << all;
}

void TestSetUrgency::lateLoadsKeepTheUsersChoice() {
    QFETCH(QString, action);
    QFETCH(QString, box);
    QFETCH(QStringList, marks);

    // The copy the window works with before the package list arrives, with two of the four
    // products and no marks.
    ProductData::m_products = {product("11", "0"), product("12", "0")};
    standin::Server& s = m_standIn->server();
    if (action == "reload+boxes") {
        open();
        // Set after open(), so the first load went through and only the reload below is held.
        m_holdList = "list";
        m_window->queryProducts();
        // Waits until the reload is really held, so that the ticks fall between the request and
        // its reply.
        QTRY_COMPARE(s.heldCount(), 1);
        clickBox(0);
        clickBox(3);
    } else {
        m_holdList = "list";
        // The detail reply is held under a key of its own, so the two loads can be let go one
        // after the other.
        s.script("order", "orderdetail", detailReply(day(5), "09:00-12:00", "21").heldUntil("detail"));
        // Built by hand because open() waits for both replies, and here neither comes before it is
        // released.
        m_window = new SetUrgency(nullptr);
        m_window->setAttribute(Qt::WA_DeleteOnClose);
        m_window->show();
        // Two held replies: the package list and the order detail. From here on the user acts
        // before either is known.
        QTRY_COMPARE(s.heldCount(), 2);
        // Both actions begin by marking all, so the clear that follows in one of them has marks to
        // take away.
        QTest::mouseClick(m_window->findChild<QPushButton*>("allUrgencyButton"), Qt::LeftButton);
        if (action == "all+date")
            m_window->selJiajiSchedule(TimeSchedule{day(7), "13:30-17:30", "22"});
        else
            m_window->selJiajiSchedule(TimeSchedule{"", "", ""});
        // The late detail brings day 5 and slot 21; the field checked below shows that it did not
        // replace the choice made before it.
        s.release("detail");
    }
    s.release("list");
    waitWindowQuiet();

    // For the clear, the list arrives with 12 urgent and has to lose that mark, while 13 is sent
    // and keeps it.
    QCOMPARE(ids(m_window->products()), marks);
    QTableWidget* table = m_window->findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->rowCount(), 4);
    // The boxes are compared row by row as well, because the list could be right while the table
    // still showed the marks from the reply.
    for (int row = 0; row < 4; ++row)
        QCOMPARE(table->item(row, 0)->checkState(),
                 marks.at(row).endsWith(":1") ? Qt::Checked : Qt::Unchecked);
    if (action != "reload+boxes") {
        const QString field = action == "all+date" ? day(7) + " 13:30-17:30" : QStringLiteral(" ");
        QCOMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), field);
    }

    m_boxes->clear();
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // The refused row ends here: after the clear product 13 is still urgent and has no slot, so no
    // post goes out.
    if (!box.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList{box});
        QCOMPARE(posts().size(), 0);
        return;
    }
    QFETCH(QStringList, sent);
    QTRY_COMPARE(posts().size(), 1);
    const Request post = posts().first();
    // Compared in the order of the "sent" column: isall, ids, date, slot id.
    QCOMPARE(QStringList({post.field("isall"), post.field("ids"), post.field("urgentdate"),
                          post.field("urgentdateareaid")}),
             sent);
    QCOMPARE(m_boxes->count(), 0);
}

void TestSetUrgency::successClosesAndReloadsTwice() {
    openPanel();
    QTest::mouseClick(m_panel->findChild<QPushButton*>("urgentButton"), Qt::LeftButton);
    m_window = topLevels<SetUrgency>().first();
    QTRY_COMPARE(m_window->products().size(), 4);
    // Products 12 and 13 are urgent, so confirming before the kept slot has loaded would be
    // refused for want of a date.
    QTRY_COMPARE(m_window->urgentAreaId(), QStringLiteral("21"));
    // Counted after the window's own load, so only reloads of the panel can add to it.
    const int loads = m_standIn->server().requests("ordergoods").size();
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_window);
    // Two more loads: one for the successful post and one for the closing window.
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), loads + 2);
    QCOMPARE(posts().size(), 1);
    // Joined into one text so that an unexpected box shows its words when the comparison fails.
    QCOMPARE(m_boxes->texts().join("|"), QString());
}

void TestSetUrgency::returnDuringPostPostsOnce() {
    open();
    // The delay keeps the post running while the key is pressed again.
    m_standIn->server().script("order", "updategoodstatus2", Reply::ok().delayed(400));
    m_window->activateWindow();
    // A key bound to the window works only while that window is active.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    QTest::keyClick(m_window, Qt::Key_Return);
    // Checked straight after the first key: the post has begun, so the next two presses fall into
    // it.
    QVERIFY(m_window->isPosting());
    QTest::keyClick(m_window, Qt::Key_Return);
    QTest::keyClick(m_window, Qt::Key_Return);
    QTRY_VERIFY(!m_window);
    QCOMPARE(posts().size(), 1);
    // The keypad's Enter is not bound.
    open();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // Qt gives the main Return key and the keypad's Enter different codes, so one can be bound
    // without the other.
    QTest::keyClick(m_window, Qt::Key_Enter, Qt::KeypadModifier);
    waitWindowQuiet();
    QVERIFY(!m_window->isPosting());
    // Still the single post of the first window; the count covers both windows.
    QCOMPARE(posts().size(), 1);
}

// ---------------------------------------------------------------- the calendar

void TestSetUrgency::calendar() {
    open();
    auto* field = m_window->findChild<QLineEdit*>("lineEdit");
    QPushButton* dateButton = m_window->findChild<QPushButton*>("pushButton");

    // It opens on the kept date with the kept slot: "确定" at once gives them back.
    QTest::mouseClick(dateButton, Qt::LeftButton);
    // The calendar deletes itself after a choice; the pointer turning null is what the waits below
    // look for.
    QPointer<ScheduleDialog> dialog = m_window->scheduleDialog();
    QCOMPARE(dialog->findChild<QCalendarWidget*>("calendar")->selectedDate(),
             QDate::currentDate().addDays(5));
    // Attached before the button is pressed, to catch the choice on its way to the window.
    QSignalSpy chosen(dialog.data(), &ScheduleDialog::selectedScehduleSgnl);
    // The slots come from the service after the calendar has opened, so confirming has to wait for
    // them.
    QTRY_COMPARE(dialog->findChild<QTableWidget*>("slotTable")->rowCount(), 2);
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QCOMPARE(chosen.count(), 1);
    // The spy stores each argument as a QVariant, so the schedule has to be taken out by its type.
    const TimeSchedule kept = chosen.first().first().value<TimeSchedule>();
    QCOMPARE(QStringList({kept.date, kept.name, kept.id}), QStringList({day(5), "09:00-12:00", "21"}));
    QTRY_VERIFY(!dialog);

    // Another day and slot: the field shows "date caption".
    QTest::mouseClick(dateButton, Qt::LeftButton);
    dialog = m_window->scheduleDialog();
    auto* calendar = dialog->findChild<QCalendarWidget*>("calendar");
    const QDate other = QDate::currentDate().addDays(9);
    calendar->setSelectedDate(other);
    // Setting the date from code does not make the widget emit clicked(), so the signal a mouse
    // click would give is sent by hand.
    emit calendar->clicked(other);
    QTRY_COMPARE(dialog->findChild<QTableWidget*>("slotTable")->rowCount(), 2);
    // The widget in the first column of row 1 picks the second slot, 13:30-17:30 with id 22.
    QTest::mouseClick(
        qobject_cast<QAbstractButton*>(dialog->findChild<QTableWidget*>("slotTable")->cellWidget(1, 0)),
        Qt::LeftButton);
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(field->text(), day(9) + " 13:30-17:30");
    QCOMPARE(m_window->urgentAreaId(), QStringLiteral("22"));

    // "清除" leaves a single space and no product urgent but the sent one.
    QTest::mouseClick(dateButton, Qt::LeftButton);
    dialog = m_window->scheduleDialog();
    QTest::mouseClick(dialog->findChild<QPushButton*>("clearButton"), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    QCOMPARE(field->text(), QStringLiteral(" "));
    // Product 12 came in urgent and loses its mark here, while 13 is with the factory and keeps
    // it.
    QCOMPARE(ids(m_window->products()), QStringList({"11:0", "12:0", "13:1", "14:0"}));
    QCOMPARE(m_boxes->count(), 0);
}

// ---------------------------------------------------------------- the sample studio

void TestSetUrgency::demoRoad() {
    m_standIn.reset();  // the scripted service gives its URLs back first
    // Done in two steps: in a single reset the new fixture would be built first and the old one,
    // destroyed after it, would then put its URLs back over the new ones. This fixture runs the
    // sample studio, whose data changes with what is posted.
    m_standIn.reset(new StandInFixture(true));
    // The panel's rows: 7001 album (urgent), 7002 framed, 7003 set with 7031 and 7032,
    // 7004 sent, 7005 selection product.
    m_panel = new ProductDlg(nullptr);
    m_panel->show();
    // Seven rows: five products and the two sub-products of 7003, each with a row of its own.
    QTRY_COMPARE(m_panel->model()->rowCount(), 7);
    QCOMPARE(m_panel->model()->item(1, 10)->text(), QStringLiteral("否"));

    QTest::mouseClick(m_panel->findChild<QPushButton*>("urgentButton"), Qt::LeftButton);
    m_window = topLevels<SetUrgency>().first();
    // The window shows the package list without sub-products, so it has five entries where the
    // panel has seven.
    QTRY_COMPARE(m_window->products().size(), 5);
    // The kept slot has to be in before the calendar is used, or a late reply could mix with the
    // choice.
    QTRY_VERIFY(!m_window->urgentAreaId().isEmpty());
    QTableWidget* table = m_window->findChild<QTableWidget*>("tableWidget");
    QCOMPARE(table->item(3, 0)->flags() & Qt::ItemIsUserCheckable, 0);  // 7004 sent
    QCOMPARE(table->item(0, 6)->text(), QStringLiteral("封面用全家福，内页按时间顺序"));
    clickBox(1);  // 7002
    clickBox(2);  // 7003

    // A day three days ahead, its first slot.
    QTest::mouseClick(m_window->findChild<QPushButton*>("pushButton"), Qt::LeftButton);
    QPointer<ScheduleDialog> dialog = m_window->scheduleDialog();
    auto* calendar = dialog->findChild<QCalendarWidget*>("calendar");
    const QDate chosenDay = QDate::currentDate().addDays(3);
    calendar->setSelectedDate(chosenDay);
    emit calendar->clicked(chosenDay);
    QTRY_VERIFY(dialog->findChild<QTableWidget*>("slotTable")->rowCount() >= 2);
    // The row count may come true on the slots of the day shown first, so the caption is waited
    // for as well.
    QTRY_COMPARE(dialog->findChild<QTableWidget*>("slotTable")->item(0, 1)->text(),
                 QStringLiteral("09:00-12:00"));
    // No slot is clicked here, and the field still has to show the one in the first row.
    QTest::mouseClick(dialog->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QTRY_VERIFY(!dialog);
    const QString field = chosenDay.toString("yyyy-MM-dd") + " 09:00-12:00";
    QCOMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), field);

    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_VERIFY(!m_window);
    QCOMPARE(m_boxes->texts().join("|"), QString());
    // 7001 was urgent from the start, and 7002 and 7003 were ticked above; 7004 is sent and not
    // urgent, so it is left out.
    QCOMPARE(m_standIn->last("updategoodstatus2").field("ids"), QStringLiteral("7001,7002,7003"));
    // The panel shows them urgent, the requirement in red.
    QTRY_COMPARE(m_panel->model()->item(1, 10)->text(), QStringLiteral("是"));
    QCOMPARE(m_panel->model()->item(0, 10)->text(), QStringLiteral("是"));
    QCOMPARE(m_panel->model()->item(2, 10)->text(), QStringLiteral("是"));
    QCOMPARE(m_panel->model()->item(1, 9)->foreground().color(), QColor(255, 0, 0));
    // Row 6 is 7005, a selection product that is not in the package list, so the confirmation does
    // not touch it.
    QCOMPARE(m_panel->model()->item(6, 10)->text(), QStringLiteral("否"));
    QCOMPARE(ProductData::m_urgentDate, chosenDay.toString("yyyy-MM-dd"));

    // Reopened, the window finds the date kept and the products marked.
    QTest::mouseClick(m_panel->findChild<QPushButton*>("urgentButton"), Qt::LeftButton);
    m_window = topLevels<SetUrgency>().first();
    QTRY_COMPARE(m_window->findChild<QLineEdit*>("lineEdit")->text(), field);
    // Read back from the studio, not remembered: this is a new window, and its marks come from
    // what the post stored.
    QTRY_COMPARE(ids(m_window->products()), QStringList({"7001:1", "7002:1", "7003:1", "7004:0", "7009:0"}));
    // The studio keeps the id of the slot as well as its caption.
    QCOMPARE(
        m_standIn.get()->studio()->orderDetail("88001").value("urgentdatearea").toObject().value("timeId"),
        QJsonValue("11"));
}

void TestSetUrgency::demoRefusals_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("slotId");
    QTest::addColumn<QString>("message");

    // Looks for a day from Monday to Thursday, beginning tomorrow. On a Thursday it passes Friday,
    // Saturday and Sunday and ends on Monday.
    QDate weekday = QDate::currentDate().addDays(1);
    while (weekday.dayOfWeek() >= 5)
        weekday = weekday.addDays(1);
    // The slot exists and only the day is wrong, so the message has to be about the date.
    QTest::newRow("yesterday") << day(-1) << "11"
                               << "加急日期不能早于今天";
    // The day is acceptable and the slot id unknown, so the message is about the slot.
    QTest::newRow("unknown slot") << day(3) << "99"
                                  << "加急日期没有该时间段";
    // Slot 13 is not offered on the weekday found above and is refused in the same words as an
    // unknown one.
    QTest::newRow("evening slot on a weekday") << weekday.toString("yyyy-MM-dd") << "13"
                                               << "加急日期没有该时间段";
}

void TestSetUrgency::demoRefusals() {
    QFETCH(QString, date);
    QFETCH(QString, slotId);
    QFETCH(QString, message);

    m_standIn.reset();  // the scripted service gives its URLs back first
    m_standIn.reset(new StandInFixture(true));
    // The studio's products before the attempt, to compare with afterwards.
    const QJsonObject before = m_standIn->studio()->orderGoods("88001");
    open();
    QTRY_COMPARE(m_window->products().size(), 5);
    clickBox(1);
    // Set directly and not through the calendar, so that the refusal is the studio's answer to the
    // values posted.
    m_window->selJiajiSchedule(TimeSchedule{date, "18:30-20:30", slotId});
    QTest::mouseClick(m_window->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, "提交加急信息错误：" + message);
    // The refused post must leave nothing behind, not even the mark for the product ticked above.
    QCOMPARE(m_standIn->studio()->orderGoods("88001"), before);
    QVERIFY(m_window->isVisible());
}

// The slots declared in the class are found through the generated file included below, which
// therefore has to follow the class.
QTEST_MAIN(TestSetUrgency)
#include "tst_seturgency.moc"
