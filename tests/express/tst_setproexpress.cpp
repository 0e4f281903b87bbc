// The product delivery setting against the stand-in: the table of a fixture order
// (sets with sub-products, products sent to the factory, selection products, page
// counts), the order of checked rows in what is sent and handed on, the print choices
// a reload keeps, late loads, and 设为自取 with its reload. Also the reading of rows
// and the print choices directly.
#include "boxrecorder.h"
#include "columnfit.h"
#include "config.h"
#include "demostudio.h"
#include "express/deliveryproducts.h"
#include "express/setexpressaddress.h"
#include "express/setproexpress.h"
#include "products/productdata.h"
#include "products/productrows.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

using standin::Reply;

namespace {

// Builds one product row in the shape the service sends, with each default held as a string, flags
// and amounts included. The id is worked into several fields, so a mixed-up cell shows which row
// it came from: id "4" gives "N-4", "F4", "要求4", "替4" and "授4".
QJsonObject product(const QString& id, const QString& name, const QJsonObject& more = QJsonObject()) {
    QJsonObject p{{"id", id},
                  {"number", "N-" + id},
                  {"goodname", name},
                  {"goodtype", "相册"},
                  {"goodtypeid", "12"},
                  {"factorykeyx", "F" + id},
                  {"isems", "0"},
                  {"goodamount", "1"},
                  {"stock", "9"},
                  {"goodpnumber", "30"},
                  {"p_num", "4"},
                  {"goodpagenumber", "15"},
                  {"descr", "要求" + id},
                  {"isurgent", "0"},
                  {"sendtofactorytime", "0"},
                  {"type", "1"},
                  {"isexist", "0"},
                  {"picpath", ""},
                  {"source_remarks", "替" + id},
                  {"auth_remark", "授" + id}};
    // QJsonObject::insert replaces the value of a key already there, so an extra wins over its
    // default: {"isems", "1"} turns the "0" above into "1". Keys without a default, such as
    // son_good or orderaddress, are simply added.
    for (auto it = more.begin(); it != more.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// Shared by rows 0 and 6, which differ in isems. The same block therefore has to show in the table
// for one and stay hidden for the other.
const QJsonObject kAddress{{"id", "61"},
                           {"province", "浙江省"},
                           {"city", "杭州市"},
                           {"county", "西湖区"},
                           {"address", "文三路 90 号"},
                           {"name", "王小明"},
                           {"phone", "13800001111"},
                           {"postcode", "310012"}};

// Rows: 0 album (33, urgent, express), 1 set, 2 and 3 its sub-products, 4 sent, 5 the
// selection product with three photos, 6 self pick-up with an address block.
QJsonArray fixtureGoods() {
    // Five entries become seven rows, because the two in son_good are laid out right after their
    // set. The resulting ids are 1, 2, 21, 22, 4, 5, 6. Tests address rows by these positions, so
    // an entry added in the middle shifts the numbers they use.
    return QJsonArray{
        product("1", "相册",
                {{"goodtypeid", "33"}, {"isurgent", "1"}, {"isems", "1"}, {"orderaddress", kAddress}}),
        product(
            "2", "套装",
            {{"isexist", "1"},
             {"son_good", QJsonArray{product("21", "摆台", {{"isurgent", "1"}}), product("22", "钱包照")}}}),
        product("4", "大框", {{"sendtofactorytime", "2024-05-10 10:00:00"}}),
        product("5", "相片书", {{"type", "4"}, {"goodtypeid", "33"}, {"picpath", "a.jpg|b.jpg|c.JPG"}}),
        product("6", "框画", {{"orderaddress", kAddress}}),
    };
}

// A reply wraps the list in "order", while DeliveryProducts::read is given the inner object that
// holds ordergoods3 directly.
Reply goodsReply(const QJsonArray& goods) {
    return Reply::ok({{"order", QJsonObject{{"ordergoods3", goods}}}});
}

}  // namespace

// Each test, and each data row of a test, runs between its own init and cleanup, so request counts
// and the order-wide lists don't carry over. Within one test the counts keep growing, which is why
// a reload is awaited as a second "ordergoods" request.
class TestSetProExpress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void readingRows();
    void fixtureTable_data();
    void fixtureTable();
    void checkingRows();
    void checkedOrderReachesBookAndService();
    void printChoiceSurvivesReload();
    void staleLoadDropped();
    void oneselfReloadsAndClearsChecks();
    void sampleStudioRoad();
    void loadFailures_data();
    void loadFailures();
    void columnsShowTheirTexts();
    void deliveryChangeIsTold_data();
    void deliveryChangeIsTold();

private:
    // Both are handed to openSampleSession in init and to closeSampleSession in cleanup; the tests
    // rely on them only between the two.
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;

    // Opens the window on the given goods and returns once they are loaded, or returns null when
    // the load didn't happen in time. Callers check the result before they touch a row.
    QPointer<SetProExpress> open(const QJsonArray& goods);
    // The cast gives null if the view is ever put on another kind of model, a sorting proxy for
    // example. The tests use the result unchecked.
    static QStandardItemModel* model(QWidget* w) {
        return qobject_cast<QStandardItemModel*>(w->findChild<QTableView*>("tableView")->model());
    }
    // Lists the checked rows from top to bottom, whatever order they were clicked in. The order of
    // clicking can only be seen in what is sent or handed to the address book.
    static QList<int> checkedRows(QWidget* w) {
        QList<int> rows;
        QStandardItemModel* m = model(w);
        for (int r = 0; r < m->rowCount(); ++r) {
            // Sub-product rows have no item at all in column 0, so the item is tested before its
            // state is read.
            if (m->item(r, 0) && m->item(r, 0)->checkState() == Qt::Checked)
                rows << r;
        }
        return rows;
    }
    // Emits the view's signal instead of moving a mouse, so the cell needn't be scrolled into
    // sight. It also means the item view's own handling of a click on a check box plays no part
    // here.
    static void click(QWidget* w, int row, int column = 2) {
        QTableView* view = w->findChild<QTableView*>("tableView");
        emit view->clicked(view->model()->index(row, column));
    }
    // Sends a real mouse click, which a disabled button ignores. The test of a double press on
    // pb_oneself depends on that.
    static void press(QWidget* w, const char* button) {
        QTest::mouseClick(w->findChild<QPushButton*>(button), Qt::LeftButton);
    }
    // A reply counts as open while it exists as a child of the widget, so this waits until the
    // replies are gone, not merely finished. It is true at once when nothing has been sent yet;
    // callers therefore wait first for the request to reach the server.
    static bool settled(QWidget* w) {
        return QTest::qWaitFor([w]() { return w->findChildren<QNetworkReply*>().isEmpty(); });
    }
    // Counts the requests for an action since the session began, with no regard to which window
    // sent them.
    int count(const QString& action) const { return m_service->server().requests(action).size(); }
};

void TestSetProExpress::init() {
    QVERIFY(openSampleSession(m_service, m_boxes, true, sampleOrderWithId()));
    // These lists are static and outlive every window. Rows left from an earlier test could hand
    // their print choices to the next load, so both start empty.
    ProductData::m_products.clear();
    ProductData::m_submitProducts.clear();
}

void TestSetProExpress::cleanup() {
    // A failed check returns from the test at once and leaves its windows open. They are deleted
    // here, before the session they work with is closed.
    for (SetExpressAddress* w : topLevels<SetExpressAddress>())
        delete w;
    for (SetProExpress* w : topLevels<SetProExpress>())
        delete w;
    closeSampleSession(m_service, m_boxes);
}

QPointer<SetProExpress> TestSetProExpress::open(const QJsonArray& goods) {
    // The reply is scripted before the window exists, because the window starts loading without
    // being asked. A later script would miss the first request.
    m_service->server().script("order", "ordergoods", goodsReply(goods));
    // The count is taken beforehand so that the wait below looks for one more request, not for a
    // fixed total.
    const int before = count("ordergoods");
    QPointer<SetProExpress> w = new SetProExpress(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(true);
    w->show();
    // The order of the two waits matters: settled alone could pass before the request is out. Once
    // it has arrived, settled waits for the reply to be handled, so the rows are in place on
    // return.
    if (!QTest::qWaitFor([&]() { return count("ordergoods") == before + 1; }) || !settled(w))
        return nullptr;
    return w;
}

// Reads the rows without a window or a server, so a failure here points at the reading and not at
// the table or the load.
void TestSetProExpress::readingRows() {
    const QList<Product> rows = DeliveryProducts::read(QJsonObject{{"ordergoods3", fixtureGoods()}});
    QCOMPARE(rows.size(), 7);
    QStringList ids, names;
    for (const Product& p : rows) {
        ids << p.id;
        names << ProductRows::nameText(p);
    }
    // A set's sub-products come directly after it and before the next product.
    QCOMPARE(ids, (QStringList{"1", "2", "21", "22", "4", "5", "6"}));
    // The number in brackets follows the pictures in picpath: an empty path gives 0,
    // "a.jpg|b.jpg|c.JPG" gives 3. A sub-product is marked with an arrow, and the row of type "4"
    // gets the selection prefix.
    QCOMPARE(names, (QStringList{"相册(0)", "套装(0)", "-->摆台(0)", "-->钱包照(0)", "大框(0)",
                                 "选片产品--相片书(3)", "框画(0)"}));
    QVERIFY(rows.at(2).hasParent);
    QCOMPARE(rows.at(2).parent_goodname, QString("套装"));
    // A sendtofactorytime of "0" means not sent, though the string isn't empty; the row with a
    // date and time counts as sent.
    QVERIFY(!rows.at(2).isSentToFactory);
    QVERIFY(rows.at(4).isSentToFactory);
    QVERIFY(rows.at(0).isems);
    QCOMPARE(rows.at(0).orderaddress.name, QString("王小明"));
    // Province, city, county and street are joined without separators: 浙江省 + 杭州市 + 西湖区 + 文三路 90 号.
    QCOMPARE(DeliveryProducts::addressText(rows.at(0)), QString("浙江省杭州市西湖区文三路 90 号"));
    // The service sends no print choice, so a freshly read row starts with both on. Choices made
    // earlier are brought back by the window's load, not by this reading.
    for (const Product& p : rows)
        QVERIFY(p.isPrint && p.isPrintThumb);
    QList<bool> checkable;
    for (const Product& p : rows)
        checkable << DeliveryProducts::isCheckable(p);
    // Rows 2 and 3 are out as sub-products, row 4 because it was sent to the factory. The set
    // itself, row 1, stays checkable.
    QCOMPARE(checkable, (QList<bool>{true, true, false, false, false, true, true}));
    // An answer without ordergoods3 reads as an empty list.
    QVERIFY(DeliveryProducts::read(QJsonObject()).isEmpty());
}

void TestSetProExpress::fixtureTable_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("cells");  // columns 1 to 19
    QTest::addColumn<QString>("check");      // "box", "none"
    // The one row with isems "1", so its name, phone, postcode and joined address fill columns 6
    // to 9. With goodtypeid "33" it shows the page figures 30, 4 and 15 as well.
    QTest::newRow("express album") << 0
                                   << QStringList{"N-1",         "相册(0)", "相册",
                                                  "F1",          "快递",    "王小明",
                                                  "13800001111", "310012",  "浙江省杭州市西湖区文三路 90 号",
                                                  "1",           "9",       "30",
                                                  "4",           "15",      "要求1",
                                                  "是",          "否",      "替1",
                                                  "授1"}
                                   << "box";
    // The fixture gives the set the same page figures as the album, but its goodtypeid is "12",
    // and columns 12 to 14 stay empty.
    QTest::newRow("set") << 1
                         << QStringList{"N-2", "套装(0)", "相册", "F2", "自取",  "",   "",   "",    "",   "1",
                                        "9",   "",        "",     "",   "要求2", "否", "否", "替2", "授2"}
                         << "box";
    // This row has isurgent "1" in the fixture, yet its urgent cell is expected empty, neither 是
    // nor 否. It is also the row kind without a check box.
    QTest::newRow("sub-product") << 2 << QStringList{"N-21",   "-->摆台(0)", "相册", "F21",  "自取", "", "",
                                                     "",       "",           "1",    "9",    "",     "", "",
                                                     "要求21", "",           "否",   "替21", "授21"}
                                 << "none";
    // A sent product still has a box in column 0. That it can't be checked shows only on a click,
    // which checkingRows covers.
    QTest::newRow("sent") << 4 << QStringList{"N-4",   "大框(0)", "相册", "F4",  "自取", "", "",
                                              "",      "",        "1",    "9",   "",     "", "",
                                              "要求4", "否",      "是",   "替4", "授4"}
                          << "box";
    // A selection product with goodtypeid "33" shows its page figures like an album does.
    QTest::newRow("selection product") << 5 << QStringList{"N-5",   "选片产品--相片书(3)",
                                                           "相册",  "F5",
                                                           "自取",  "",
                                                           "",      "",
                                                           "",      "1",
                                                           "9",     "30",
                                                           "4",     "15",
                                                           "要求5", "否",
                                                           "否",    "替5",
                                                           "授5"}
                                       << "box";
    // The data holds a full address, but isems is "0", so columns 6 to 9 are blank and the row
    // reads 自取.
    QTest::newRow("self pick-up keeps no address")
        << 6 << QStringList{"N-6", "框画(0)", "相册", "F6", "自取",  "",   "",   "",    "",   "1",
                            "9",   "",        "",     "",   "要求6", "否", "否", "替6", "授6"}
        << "box";
}

void TestSetProExpress::fixtureTable() {
    QFETCH(int, row);
    QFETCH(QStringList, cells);
    QFETCH(QString, check);
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    QStandardItemModel* m = model(w);
    QCOMPARE(m->rowCount(), 7);
    QCOMPARE(m->columnCount(), 20);
    QCOMPARE(m->horizontalHeaderItem(19)->text(), QString("授权备注(对外)"));
    QStringList shown;
    for (int c = 1; c < 20; ++c)
        shown << (m->item(row, c) ? m->item(row, c)->text() : QString("<none>"));
    QCOMPARE(shown, cells);
    // The item in column 0 exists exactly for rows with a box; where there is one, it starts
    // unchecked after a load.
    QCOMPARE(m->item(row, 0) != nullptr, check == "box");
    if (m->item(row, 0))
        QCOMPARE(m->item(row, 0)->checkState(), Qt::Unchecked);
    // The list starts at column 1, so index 15 is the text of column 16, and index 16 further down
    // is that of column 17.
    const bool urgent = cells.at(15) == "是";
    QCOMPARE(m->item(row, 15)->foreground().color() == QColor(255, 0, 0), urgent);
    QCOMPARE(m->item(row, 17)->foreground().color() == QColor(255, 0, 0), cells.at(16) == "是");
    // Every load replaces the order-wide lists with the rows and their print subset.
    QCOMPARE(ProductData::m_products.size(), 7);
    QCOMPARE(ProductData::m_submitProducts.size(), 7);
    // The comparison covers the order of the fields as well as their names, so a field moved in
    // the request fails here too.
    const standin::Request r = m_service->last("ordergoods");
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
}

void TestSetProExpress::checkingRows() {
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    // Neither click may leave a mark: one row has no box, the other has a box that doesn't
    // respond.
    click(w, 2);  // sub-product
    click(w, 4);  // sent
    QCOMPARE(checkedRows(w), QList<int>());
    // The clicked column makes no difference. Row 1 is checked through column 7 and unchecked
    // through column 0.
    click(w, 1, 7);
    QCOMPARE(checkedRows(w), QList<int>{1});
    click(w, 1, 0);
    QCOMPARE(checkedRows(w), QList<int>());
    // Selecting all follows the same rule as single clicks and passes over rows 2, 3 and 4.
    press(w, "pb_all_sel");
    QCOMPARE(checkedRows(w), (QList<int>{0, 1, 5, 6}));
    // Selecting all must not create an item where the row had none, or the sub-product would
    // suddenly show a box.
    QVERIFY(!model(w)->item(2, 0));
    press(w, "pb_cancel_allsel");
    QCOMPARE(checkedRows(w), QList<int>());
    // With nothing checked the window warns by itself and opens no address book. pb_oneself
    // behaves differently and does ask the service.
    press(w, "pb_express");
    QCOMPARE(m_boxes->texts(), QStringList{"请选择产品"});
    QCOMPARE(m_boxes->last().title, QString("温馨提示"));
    QCOMPARE(topLevels<SetExpressAddress>().size(), 0);
}

void TestSetProExpress::checkedOrderReachesBookAndService() {
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    // Row 5 is clicked before row 0 on purpose. Were the checks gathered from top to bottom, the
    // result would be "1,5" instead of the "5,1" expected below.
    click(w, 5);
    click(w, 0);
    press(w, "pb_express");
    const QList<SetExpressAddress*> books = topLevels<SetExpressAddress>();
    QCOMPARE(books.size(), 1);
    SetExpressAddress* book = books.first();
    // The book gets the plain product names, without the selection prefix and the picture count
    // that the table shows. Names and ids run in the same order.
    QCOMPARE(book->productNames, (QStringList{"相片书", "相册"}));
    QCOMPARE(book->productIds, (QStringList{"5", "1"}));
    QVERIFY(book->isModal());
    QVERIFY(book->testAttribute(Qt::WA_DeleteOnClose));
    // Closing the book without choosing an address leaves the checks alone, so the same two rows
    // are still there for pb_oneself.
    book->close();

    m_service->server().script("Order", "set_order_goods_ems", Reply::ok({{"message", "已设为自取"}}));
    m_service->server().script("order", "ordergoods", goodsReply(fixtureGoods()));
    press(w, "pb_oneself");
    QTRY_COMPARE(count("set_order_goods_ems"), 1);
    const standin::Request r = m_service->last("set_order_goods_ems");
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "shopid", "companyid", "order_photo_id", "orderid", "ordergoodsids"}));
    QCOMPARE(r.field("ordergoodsids"), QString("5,1"));
}

void TestSetProExpress::printChoiceSurvivesReload() {
    // The products panel has taken 相册 off the sheets and 相片书's thumbnails.
    ProductData::m_products = DeliveryProducts::read(QJsonObject{{"ordergoods3", fixtureGoods()}});
    // The choices are made before the window opens, so only its load can lose them. Indexes 0 and
    // 5 are the products with ids 1 and 5.
    ProductData::m_products[0].isPrint = false;
    ProductData::m_products[5].isPrintThumb = false;
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    QCOMPARE(ProductData::m_products.size(), 7);
    QVERIFY(!ProductData::m_products.at(0).isPrint);
    QVERIFY(!ProductData::m_products.at(5).isPrintThumb);
    // Switching off isPrint takes a row out of the submit list, so 7 rows leave 6 and the set with
    // id 2 moves to the front. The row without thumbnails stays in.
    QCOMPARE(ProductData::m_submitProducts.size(), 6);
    QCOMPARE(ProductData::m_submitProducts.first().id, QString("2"));
}

void TestSetProExpress::staleLoadDropped() {
    // The first load's reply comes after the reload's: the reload's rows stay.
    m_service->server().script("order", "ordergoods", goodsReply(fixtureGoods()).delayed(600));
    // Scripted replies are used in the order they were given: the first request gets the slow one,
    // the reload gets this quick one with a single row.
    m_service->server().script("order", "ordergoods", goodsReply(QJsonArray{product("8", "新框画")}));
    QPointer<SetProExpress> w = new SetProExpress(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // The first request must have arrived before the reload is triggered; otherwise it wouldn't be
    // certain which request takes the slow reply.
    QTRY_COMPARE(count("ordergoods"), 1);
    // The slot is called by name, and invokeMethod returns false if no such slot can be called, so
    // a renamed slot fails here.
    QVERIFY(QMetaObject::invokeMethod(w, "slt_proReload"));
    QTRY_COMPARE(count("ordergoods"), 2);
    // Waits until neither reply is left, so a late first answer has had its chance to overwrite
    // the rows before they are looked at.
    QVERIFY(settled(w));
    QCOMPARE(model(w)->rowCount(), 1);
    QCOMPARE(model(w)->item(0, 2)->text(), QString("新框画(0)"));
    QCOMPARE(ProductData::m_products.size(), 1);
    QCOMPARE(m_boxes->count(), 0);
}

void TestSetProExpress::oneselfReloadsAndClearsChecks() {
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    click(w, 0);
    click(w, 6);
    // After 相册 has gone to self pick-up the reload shows it so.
    QJsonArray after = fixtureGoods();
    // toObject gives a copy, so the changed album has to be put back into the array with replace.
    QJsonObject album = after.at(0).toObject();
    album.insert("isems", "0");
    after.replace(0, album);
    // The delay of 300 ms leaves time to see the button disabled and to press it again while the
    // request is still under way.
    m_service->server().script("Order", "set_order_goods_ems",
                               Reply::ok({{"message", "已设为自取"}}).delayed(300));
    m_service->server().script("order", "ordergoods", goodsReply(after));
    QPushButton* oneself = w->findChild<QPushButton*>("pb_oneself");
    press(w, "pb_oneself");
    QVERIFY(!oneself->isEnabled());
    // Falls on the disabled button. The single set_order_goods_ems request counted below shows
    // that it sent nothing.
    press(w, "pb_oneself");
    // One load from opening and one that follows the success.
    QTRY_COMPARE(count("ordergoods"), 2);
    QVERIFY(settled(w));
    QTRY_VERIFY(oneself->isEnabled());
    QCOMPARE(count("set_order_goods_ems"), 1);
    QCOMPARE(m_service->last("set_order_goods_ems").field("ordergoodsids"), QString("1,6"));
    QCOMPARE(m_boxes->last().title, QString("成功"));
    QCOMPARE(m_boxes->last().text, QString("已设为自取"));
    // The reload builds the rows anew and the earlier checks don't come back, unlike after a
    // failed load, where they stay.
    QCOMPARE(checkedRows(w), QList<int>());
    QCOMPARE(model(w)->item(0, 5)->text(), QString("自取"));
    // The album still carries its address block in the reloaded data; isems "0" alone empties the
    // cell.
    QCOMPARE(model(w)->item(0, 6)->text(), QString());
    // Nothing checked still asks the service, which decides.
    m_boxes->clear();
    // No reply is scripted this time, so the demo studio answers. It gets an empty ordergoodsids,
    // and its refusal appears under the title 警告.
    press(w, "pb_oneself");
    QTRY_COMPARE(count("set_order_goods_ems"), 2);
    QCOMPARE(m_service->last("set_order_goods_ems").field("ordergoodsids"), QString());
    QTRY_COMPARE(m_boxes->texts(), QStringList{"请选择产品"});
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QTRY_VERIFY(oneself->isEnabled());
    // A refusal changes nothing at the service, so no third load follows.
    QCOMPARE(count("ordergoods"), 2);
}

void TestSetProExpress::loadFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("box");
    // An empty box text in this table stands for no message at all, which the test turns into an
    // empty list.
    QTest::newRow("http 500") << 500 << QByteArray("x") << "网络请求错误\n500";
    QTest::newRow("refused") << 200 << QByteArray(R"({"code":"0","message":"订单不存在"})")
                             << "查询产品信息错误：订单不存在";
    // Valid JSON, but not an object. It is passed over without a message and still must not empty
    // the table.
    QTest::newRow("json array") << 200 << QByteArray("[]") << "";
}

void TestSetProExpress::loadFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, box);
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    // A checked row is set up first, so that the failed reload can be seen to keep the checks
    // along with the rows.
    click(w, 1);
    m_service->server().script("order", "ordergoods",
                               status == 200 ? Reply::text(body) : Reply::httpError(status, body));
    QVERIFY(QMetaObject::invokeMethod(w, "slt_proReload"));
    QTRY_COMPARE(count("ordergoods"), 2);
    QVERIFY(settled(w));
    QCOMPARE(m_boxes->texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(model(w)->rowCount(), 7);
    QCOMPARE(checkedRows(w), QList<int>{1});
    QCOMPARE(ProductData::m_products.size(), 7);
}

// A long factory number and address show whole; the code, with room to spare, gives
// it back; the free texts keep at most their set width.
void TestSetProExpress::columnsShowTheirTexts() {
    QJsonObject farAway = kAddress;
    farAway.insert("address", "文三路 90 号东部软件园创新大厦 B 座 1203 室");
    QJsonArray goods = fixtureGoods();
    QJsonObject album = goods.at(0).toObject();
    album.insert("factorykeyx", "F-XC-3030-0001");
    album.insert("orderaddress", farAway);
    // Three repeats make the text far wider than the column's limit, so the cut at 150 is really
    // put to the test.
    album.insert("descr", QString("封面用全家福，内页按时间顺序排列，烫金字").repeated(3));
    goods.replace(0, album);
    QPointer<SetProExpress> w = open(goods);
    QVERIFY(w);
    QTableView* view = w->findChild<QTableView*>("tableView");
    const QList<int> freeText{2, 15, 18, 19};
    // Only the entries for the free-text columns are read in the loop; the three checks after it
    // compare against the figures for columns 1, 4 and 9.
    const int set[20] = {40, 150, 150, 60, 60, 60,  100, 100, 80,  150,
                         40, 40,  40,  40, 40, 150, 40,  40,  150, 150};
    for (int c = 0; c < 20; ++c) {
        // A free-text column takes the smaller of its needed and set width, so a short text still
        // narrows it. Each other column gets exactly the needed width, above or below its set
        // figure.
        const int needed = ColumnFit::neededWidth(view, c);
        if (freeText.contains(c))
            QCOMPARE(view->columnWidth(c), qMin(needed, set[c]));
        else
            QCOMPARE(view->columnWidth(c), needed);
    }
    QVERIFY(view->columnWidth(4) > 60);
    QVERIFY(view->columnWidth(9) > 150);
    QVERIFY(view->columnWidth(1) < 150);
    QCOMPARE(view->columnWidth(15), 150);  // the long requirement is cut, whole in its tool tip
}

void TestSetProExpress::deliveryChangeIsTold_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("told");
    QTest::newRow("opened") << "" << 0;
    QTest::newRow("an address assigned in the book") << "express" << 1;
    QTest::newRow("set to self pick-up") << "oneself" << 1;
    QTest::newRow("self pick-up refused") << "refused" << 0;
}

// Whoever shows the order's products learns of a change of delivery made here.
void TestSetProExpress::deliveryChangeIsTold() {
    QFETCH(QString, action);
    QPointer<SetProExpress> w = open(fixtureGoods());
    QVERIFY(w);
    // The spy is attached after the first load, so only what happens from here on is counted.
    QSignalSpy changes(w.data(), &SetProExpress::deliveryChanged);
    click(w, 0);
    if (action == "express") {
        press(w, "pb_express");
        QCOMPARE(topLevels<SetExpressAddress>().size(), 1);
        // The book's signal is emitted by hand, which leaves the address list and the save out of
        // it; sampleStudioRoad goes the whole way.
        emit topLevels<SetExpressAddress>().first()->emit_reloadpro();
    } else if (!action.isEmpty()) {
        m_service->server().script(
            "Order", "set_order_goods_ems",
            action == "oneself" ? Reply::ok({{"message", "已设为自取"}}) : Reply::fail("已发件"));
        press(w, "pb_oneself");
        QTRY_COMPARE(count("set_order_goods_ems"), 1);
    }
    // A refused request leaves the total at 1, so this passes at once in that case. The settled
    // call after it then gives the refusal time to be handled before the signals are counted.
    QTRY_COMPARE(count("ordergoods"), 1 + (action == "express" || action == "oneself" ? 1 : 0));
    QVERIFY(settled(w));
    QFETCH(int, told);
    QCOMPARE(changes.count(), told);
}

void TestSetProExpress::sampleStudioRoad() {
    // The sample order as the studio answers it: two products get 李芳's address
    // through the address book; the table and the order-wide lists show it.
    const int before = count("ordergoods");
    // The window is created here and not through open, because open scripts a reply and this test
    // needs the studio's own goods.
    QPointer<SetProExpress> w = new SetProExpress(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    QTRY_COMPARE(count("ordergoods"), before + 1);
    QVERIFY(settled(w));
    // The pointer is kept across the reload, so the checks at the end also need the window to
    // refill its model instead of replacing it.
    QStandardItemModel* m = model(w);
    QVERIFY(m->rowCount() >= 2);
    QCOMPARE(m->item(0, 5)->text(), QString("自取"));
    click(w, 0);
    click(w, 1);
    press(w, "pb_express");
    QCOMPARE(topLevels<SetExpressAddress>().size(), 1);
    SetExpressAddress* book = topLevels<SetExpressAddress>().first();
    QTRY_COMPARE(count("getorderaddress"), 1);
    // The book owns its own replies, so it is waited for separately from the product window.
    QVERIFY(settled(book));
    QTableView* view = book->findChild<QTableView*>("tableView");
    emit view->clicked(view->model()->index(1, 2));  // 李芳
    QTest::mouseClick(book->findChild<QPushButton*>("pb_submit"), Qt::LeftButton);
    QTRY_COMPARE(count("ordergoods"), before + 2);
    QVERIFY(settled(w));
    QCOMPARE(m_service->last("add_ordergoods_address").field("order_address_id"), QString("62"));
    // Both checked rows must have changed, in the table and in both order-wide lists; rows and
    // list entries share the same positions here.
    for (int row : {0, 1}) {
        QCOMPARE(m->item(row, 5)->text(), QString("快递"));
        QCOMPARE(m->item(row, 6)->text(), QString("李芳"));
        QCOMPARE(m->item(row, 9)->text(), QString("江苏省苏州市姑苏区人民路 1288 号 3 幢"));
        QVERIFY(ProductData::m_products.at(row).isems);
        QCOMPARE(ProductData::m_submitProducts.at(row).orderaddress.name, QString("李芳"));
    }
    // Assigning an address doesn't close the book.
    QVERIFY(book->isVisible());
}

QTEST_MAIN(TestSetProExpress)
#include "tst_setproexpress.moc"
