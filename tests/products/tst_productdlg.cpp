// The products panel against the stand-in: the products load and the table it fills,
// the clicks on the table with the express request, the hot key, and the photo list:
// drops, additions, "照片已存在", delete, cut and paste, stale icons, item sizes and
// the order of the photo-list posts.
#include "boxrecorder.h"
#include "columnfit.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "overlapprobe.h"
#include "products/droplistwidget.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QAction>
#include <QJsonDocument>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

// Needed for the test columns that hold a prepared reply, and placed at global scope because the
// macro specialises a template of Qt there.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Rows: 0 album (category "33", no "isurgent"), 1 framed print, 2 a set with its two
// sub-products in rows 3 and 4, 5 a product sent to the factory, 6 a selection product.
const char* const kGoods = R"([
 {"id":"7001","number":"XC-30","goodname":"相册","goodtype":"相册","goodtypeid":"33","goodpnumber":"30",
  "p_num":"4","goodpagenumber":"15","goodamount":"1","stock":"9","descr":"封面用全家福",
  "picpath":"DSC_0001.jpg|DSC_0005.JPG","sendtofactorytime":"0","type":"1"},
 {"id":"7002","number":"KH-24","goodname":"框画","goodtypeid":"12","goodpnumber":"20","p_num":"2",
  "goodpagenumber":"3","isurgent":"0","isems":"1","descr":"木框","picpath":"DSC_0002.jpg",
  "sendtofactorytime":"0"},
 {"id":"7003","goodname":"套装","isexist":"1","isurgent":"0","sendtofactorytime":"0","son_good":[
   {"id":"7031","goodname":"摆台","isurgent":"0","sendtofactorytime":"0"},
   {"id":"7032","goodname":"钱包照","type":"4","isurgent":"1","sendtofactorytime":"0"}]},
 {"id":"7004","goodname":"大框","isurgent":"0","picpath":"DSC_0003.jpg","sendtofactorytime":"2024-05-10"},
 {"id":"7005","goodname":"相片书","type":"4","isurgent":"0","sendtofactorytime":"0"}
])";

// The numbers serve both as table rows and as indexes into ProductData::m_products, which run in
// parallel. A change to the order of kGoods has to be made here as well.
enum Row { Album = 0, Framed = 1, Set = 2, SubFirst = 3, SubSecond = 4, Sent = 5, Chosen = 6 };

// Parsed anew on each call, so a test can change its own m_goods without touching the next one's.
QJsonArray goods() {
    return QJsonDocument::fromJson(QByteArray(kGoods)).array();
}

// The panel's table is filled from "ordergoods3"; the other three lists are sent empty.
Reply goodsReply(const QJsonArray& list) {
    return Reply::ok({{"order", QJsonObject{{"ordergoods0", QJsonArray()},
                                            {"ordergoods1", QJsonArray()},
                                            {"ordergoods2", QJsonArray()},
                                            {"ordergoods3", list}}}});
}

QPixmap solid(const QColor& color) {
    QPixmap pix(100, 100);
    pix.fill(color);
    return pix;
}

// Reads one pixel from the middle of the icon, away from its edges, which is enough to tell the
// plain colours of solid() apart.
QColor centreOf(const QListWidgetItem* item) {
    return item->icon().pixmap(100, 100).toImage().pixelColor(50, 50);
}

}  // namespace

class TestProductDlg : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    // ---- the products and the table ----
    void loadBody();
    void table();
    void emptyOrMissingList_data();
    void emptyOrMissingList();
    void failedLoadKeepsTable_data();
    void failedLoadKeepsTable();
    void reloadKeepsPrintChoices();
    void clickTable_data();
    void clickTable();
    void expressFailureReloads_data();
    void expressFailureReloads();
    void hotKey_data();
    void hotKey();
    void lockState();
    void lateReloadKeepsTheUsersChanges_data();
    void lateReloadKeepsTheUsersChanges();

    // ---- the photo list ----
    void dropAppendsAndPosts();
    void addRefusals_data();
    void addRefusals();
    void existingPhotos();
    void cutAndPaste();
    void deleteByKey_data();
    void deleteByKey();
    void deleteOrCutWithoutRow_data();
    void deleteOrCutWithoutRow();
    void iconsAndUnknownNames();
    void staleIcons();
    void itemSizes_data();
    void itemSizes();
    void postsOneAtATime();

private:
    // A panel on the scripted list, loaded.
    ProductDlg* newPanel();
    // A click on a cell, with the single-click handling done.
    void click(int row, int column);
    // Drops the names on the photo list, as the workspace's selection provider gives them.
    void drop(const QStringList& names);
    int m_selectionAsked = 0;  // calls of the selection provider
    QStringList column(int c) const;
    // The requests of the current test only, since init() opens a new session each time.
    QList<Request> picPosts() const { return m_standIn->server().requests("updategoodpicpath"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    // A QPointer becomes null when the panel is deleted, so cleanup() can delete it without asking
    // whether the test made one.
    QPointer<ProductDlg> m_panel;
    // Read by the "ordergoods" route at each request: a change made here shows in the panel only
    // after its next load.
    QJsonArray m_goods;
    QString m_holdGoods;  // the products reply is held under this key when set
};

void TestProductDlg::initTestCase() {
    qRegisterMetaType<standin::Reply>();
    m_dir.reset(new QTemporaryDir());
    QVERIFY(m_dir->isValid());
    // Six finished photos and one rejected one. "DSC_0005.JPG" has an upper-case suffix for the
    // tests that look photos up by key, and "DSC_0009.jpg" lies only in the rejected folder.
    const QString base = fixtures::makeOrderFolder(
        m_dir->path() + "/order",
        {{"成品",
          {"DSC_0001.jpg", "DSC_0002.jpg", "DSC_0003.jpg", "DSC_0004.jpg", "DSC_0005.JPG", "婚纱 & 一.jpg"}},
         {"汰片", {"DSC_0009.jpg"}}});
    QVERIFY(fixtures::makeAlbumFolders(base));
    // The image data is a single shared instance, so it is loaded once and serves every test. The
    // check below expects the six finished photos and not the rejected one.
    ImageData::getInstance()->importImage(SELE);
    QCOMPARE(ImageData::getInstance()->getSeleImages().size(), 6);
}

void TestProductDlg::init() {
    // The settings and the product list are static and outlive a panel. Without this reset a lock,
    // a hot key or the products of one test would still be there in the next.
    Config::isLocked = false;
    Config::isShowThumbName = false;
    Config::resetHotKeys();
    ProductData::m_products.clear();
    ProductData::m_pendingPicNames.clear();
    m_goods = goods();
    m_holdGoods.clear();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false));
    // The handler runs for each request and builds the reply from m_goods as it is then. A reply
    // held back therefore carries the list from the time of the request, not from the time of its
    // release.
    m_standIn->server().route("order", "ordergoods", [this](const Request&) {
        Reply reply = goodsReply(m_goods);
        if (!m_holdGoods.isEmpty())
            reply.heldUntil(m_holdGoods);
        return reply;
    });
    // The two changing requests succeed by default. A test that needs another answer scripts it
    // for the next request or puts its own route in place.
    m_standIn->server().route("order", "updategoodpicpath", [](const Request&) { return Reply::ok(); });
    m_standIn->server().route("ordernew", "updateisems", [](const Request&) { return Reply::ok(); });
}

void TestProductDlg::cleanup() {
    delete m_panel;
    closeSampleSession(m_standIn, m_boxes);
}

ProductDlg* TestProductDlg::newPanel() {
    m_panel = new ProductDlg(nullptr);
    m_panel->resize(900, 700);
    m_panel->show();
    // The macro leaves its function with a plain "return" on failure, which a function returning a
    // pointer does not allow, so it sits in a lambda. After a timeout the test is marked as
    // failed, but the panel is still returned. A test that changes m_goods before this call must
    // keep it at seven rows.
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(m_panel->model()->rowCount(), 7, 5000); }();
    return m_panel;
}

void TestProductDlg::click(int row, int column) {
    const QModelIndex index = m_panel->model()->index(row, column);
    // The spy has to exist before the click. updateImage is emitted when the photo list has been
    // filled for the row, so it marks the end of the click handling.
    QSignalSpy refilled(m_panel.data(), &ProductDlg::updateImage);
    // Emitting clicked() alone would not move the current row as a real click does, so it is set
    // first. Going through the index also works for cells that are scrolled out of view.
    m_panel->tableView()->setCurrentIndex(index);
    emit m_panel->tableView()->clicked(index);
    // A failure here leaves click() only; the calling test is marked as failed but runs on.
    QTRY_COMPARE(refilled.count(), 1);
    QCOMPARE(m_panel->listRow(), row);
}

void TestProductDlg::drop(const QStringList& names) {
    // The names are captured by value and each call is counted, so that addRefusals() can show
    // that a refused drop does not even ask for the selection.
    m_panel->setSelectionProvider([this, names]() {
        ++m_selectionAsked;
        return names;
    });
    QWidget* viewport = m_panel->photoList()->viewport();
    QMimeData mime;
    mime.setText(names.join(','));
    const QPoint pos = viewport->rect().center();
    // The viewport has to accept the drag before the drop is sent. Both events point to the mime
    // data on the stack, which lives until the end of this function.
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent dropped(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns after the event has been handled, so callers can check the product and
    // the list at once; only the post and the icons have to be waited for.
    QApplication::sendEvent(viewport, &dropped);
    m_panel->setSelectionProvider(nullptr);
}

QStringList TestProductDlg::column(int c) const {
    QStringList out;
    for (int r = 0; r < m_panel->model()->rowCount(); ++r) {
        const QStandardItem* item = m_panel->model()->item(r, c);
        out << (item ? item->text() : QStringLiteral("<none>"));
    }
    return out;
}

// ---------------------------------------------------------------- the products and the table

void TestProductDlg::loadBody() {
    newPanel();
    const Request r = m_standIn->last("ordergoods");
    QCOMPARE(r.m, QString("order"));
    // The names are compared with their order, so moving a field in the request fails here too.
    QCOMPARE(r.fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    QCOMPARE(r.field("token"), Config::token);
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("companyid"), QString("301"));
    QCOMPARE(r.field("order_sample_infoid"), QString("178001"));
}

void TestProductDlg::table() {
    newPanel();
    QStandardItemModel* model = m_panel->model();
    QCOMPARE(model->columnCount(), 17);
    QCOMPARE(model->horizontalHeaderItem(13)->text(), QString("快递"));
    // The name column fits its texts, at most its set width (a longer name shows whole
    // in its tool tip).
    QTableView* table = m_panel->tableView();
    // Waited for, as the width may be set only after the rows are in. The expected value is the
    // smaller of 200 scaled pixels and the width the texts need.
    QTRY_COMPARE(table->columnWidth(1), qMin(int(200 * g_uiScale), ColumnFit::neededWidth(table, 1)));
    QCOMPARE(ProductData::m_products.size(), 7);

    // The number in brackets counts the photos: the album lists two names and shows (2). "-->"
    // marks a sub-product and comes before "选片产品--", which marks a product of type "4".
    QCOMPARE(column(1), QStringList({"相册(2)", "框画(1)", "套装(0)", "-->摆台(0)", "-->选片产品--钱包照(0)",
                                     "大框(1)", "选片产品--相片书(0)"}));
    // Page counts only for the category "33".
    QCOMPARE(column(6), QStringList({"30", "", "", "", "", "", ""}));
    // The framed print has "p_num" 2 and "goodpagenumber" 3 as well, but its category is "12", so
    // its cells stay empty.
    QCOMPARE(column(7), QStringList({"4", "", "", "", "", "", ""}));
    QCOMPARE(column(8), QStringList({"15", "", "", "", "", "", ""}));
    // A missing "isurgent" reads as urgent; sub-products show nothing there.
    QCOMPARE(column(10), QStringList({"是", "否", "否", "", "", "否", "否"}));
    QCOMPARE(model->item(Album, 9)->foreground().color(), QColor(255, 0, 0));
    QVERIFY(model->item(Framed, 9)->foreground().color() != QColor(255, 0, 0));
    // The second sub-product carries "isurgent" of "1" itself, and still its column 10 is blank
    // and this cell is not red.
    QVERIFY(model->item(SubSecond, 9)->foreground().color() != QColor(255, 0, 0));
    // Only row 5 has a real "sendtofactorytime"; the other rows carry "0".
    QCOMPARE(column(14), QStringList({"否", "否", "否", "否", "否", "是", "否"}));
    QCOMPARE(model->item(Sent, 14)->foreground().color(), QColor(255, 0, 0));
    // Check boxes on product rows only, not user-checkable.
    for (int c : {11, 12, 13}) {
        // A sub-product has no item at all in these columns, not merely an unchecked box, so code
        // that reads the cells has to allow for null.
        QVERIFY(!model->item(SubFirst, c));
        QVERIFY(!model->item(SubSecond, c));
        QStandardItem* box = model->item(Album, c);
        QVERIFY(box && box->text().isEmpty());
        // The panel switches the flags itself when a cell is clicked, so the view must not be able
        // to toggle the box on its own.
        QVERIFY(!(box->flags() & Qt::ItemIsUserCheckable));
        QCOMPARE(box->textAlignment(), Qt::Alignment(Qt::AlignCenter));
    }
    // The framed print comes with "isems" of "1" and the album without the key. The print box of
    // the album is on although its entry says nothing about printing.
    QCOMPARE(model->item(Framed, 13)->checkState(), Qt::Checked);
    QCOMPARE(model->item(Album, 13)->checkState(), Qt::Unchecked);
    QCOMPARE(model->item(Album, 11)->checkState(), Qt::Checked);
    QCOMPARE(ProductData::m_products.at(SubFirst).parent_goodname, QString("套装"));
}

void TestProductDlg::emptyOrMissingList_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("empty") << QByteArray(R"({"code":"1","order":{"ordergoods3":[]}})");
    // This reply has a product in "ordergoods0", which shows that another list is not taken in
    // place of the absent "ordergoods3".
    QTest::newRow("missing") << QByteArray(R"({"code":"1","order":{"ordergoods0":[{"id":"1"}]}})");
    QTest::newRow("no order") << QByteArray(R"({"code":"1"})");
}

void TestProductDlg::emptyOrMissingList() {
    QFETCH(QByteArray, body);
    newPanel();
    // The scripted reply answers the next load only; the route with the full list serves the loads
    // before and after it.
    m_standIn->server().script("order", "ordergoods", Reply::text(body));
    const int before = m_standIn->server().requests("ordergoods").size();
    m_panel->on_newUrgency();
    // A reply with code "1" but without products empties the table and the product list. A failed
    // load, in contrast, keeps them.
    QTRY_COMPARE(m_panel->model()->rowCount(), 0);
    QCOMPARE(m_standIn->server().requests("ordergoods").size(), before + 1);
    // The columns have to survive the emptying, as the next load fills the same table.
    QCOMPARE(m_panel->model()->columnCount(), 17);
    QVERIFY(ProductData::m_products.isEmpty());
    QCOMPARE(m_boxes->count(), 0);
}

void TestProductDlg::failedLoadKeepsTable_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("http 500") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    QTest::newRow("refused") << Reply::fail("订单不存在") << QStringList{"查询产品信息错误：订单不存在"};
    // A body that is no JSON object is dropped without a box, whereas an HTTP error and a refusal
    // each give one.
    QTest::newRow("not JSON") << Reply::text("<html>") << QStringList{};
    QTest::newRow("array") << Reply::json(QJsonArray{1}) << QStringList{};
}

void TestProductDlg::failedLoadKeepsTable() {
    QFETCH(Reply, reply);
    newPanel();
    m_standIn->server().script("order", "ordergoods", reply);
    const int before = m_standIn->server().requests("ordergoods").size();
    m_panel->on_newProducts({});
    // This shows only that the request has arrived. That the reply was handled is seen below, by
    // its box or by the result of one more load.
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), before + 1);
    QFETCH(QStringList, boxes);
    if (!boxes.isEmpty()) {
        QTRY_COMPARE(m_boxes->texts(), boxes);
    } else {
        // A reload after it shows the reply was handled and left no trace.
        m_goods.removeLast();
        m_panel->on_newUrgency();
        QTRY_COMPARE(m_panel->model()->rowCount(), 6);
        QCOMPARE(m_boxes->count(), 0);
        return;
    }
    // After a failed load the old rows and products must still be there, so the user can work on.
    QCOMPARE(m_panel->model()->rowCount(), 7);
    QCOMPARE(ProductData::m_products.size(), 7);
    QCOMPARE(m_panel->model()->item(Album, 1)->text(), QString("相册(2)"));
}

// The user's 打印 and 缩略图 choices survive a reload; new products start checked.
void TestProductDlg::reloadKeepsPrintChoices() {
    newPanel();
    // One click turns the album's print flag off and the next one the framed print's thumbnail
    // flag, so that each flag is followed separately through the reload.
    click(Album, 11);
    click(Framed, 12);
    QCOMPARE(ProductData::m_products.at(Album).isPrint, false);
    QCOMPARE(ProductData::m_products.at(Framed).isPrintThumb, false);
    // A copy of the album under a new id goes to the front and moves every other product down one
    // row. The choices therefore have to follow the product's id: the album's is now expected in
    // row 1, the framed print's in row 2.
    QJsonObject added = m_goods.at(0).toObject();
    added.insert("id", "7100");
    m_goods.prepend(added);
    m_panel->on_newUrgency();
    QTRY_COMPARE(m_panel->model()->rowCount(), 8);
    QCOMPARE(ProductData::m_products.at(0).id, QString("7100"));
    QVERIFY(ProductData::m_products.at(0).isPrint && ProductData::m_products.at(0).isPrintThumb);
    QCOMPARE(ProductData::m_products.at(1).isPrint, false);
    QCOMPARE(m_panel->model()->item(1, 11)->checkState(), Qt::Unchecked);
    QCOMPARE(ProductData::m_products.at(2).isPrintThumb, false);
    QCOMPARE(m_panel->model()->item(2, 12)->checkState(), Qt::Unchecked);
    // The framed print lost only its thumbnail flag, so its print flag must have stayed on.
    QVERIFY(ProductData::m_products.at(2).isPrint);
}

void TestProductDlg::clickTable_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("print");  // the product's flags after the click
    QTest::addColumn<bool>("thumb");
    QTest::addColumn<bool>("express");
    QTest::addColumn<QString>("typeId");  // the express request's typeid, empty for none

    // Each case runs on an open and on a locked order. The lock matters only to the express flag;
    // the print and thumbnail choices are switched either way.
    for (bool locked : {false, true}) {
        const char* l = locked ? "locked" : "open";
        QTest::addRow("%s: print", l) << int(Album) << 11 << locked << false << true << false << "";
        QTest::addRow("%s: thumbnail", l) << int(Album) << 12 << locked << true << false << false << "";
        // The album starts without the flag. Open, the click sets it and sends the typeid "1";
        // locked, it stays off and nothing is sent.
        QTest::addRow("%s: express on", l)
            << int(Album) << 13 << locked << true << true << !locked << (locked ? "" : "1");
        // The framed print starts with the flag set, so the expected value equals the lock: false
        // after a click on an open order, true on a locked one. Taking the flag off sends "2".
        QTest::addRow("%s: express off", l)
            << int(Framed) << 13 << locked << true << true << locked << (locked ? "" : "2");
        // A product already sent to the factory takes no change, in its print choice as little as
        // in its express flag.
        QTest::addRow("%s: sent print", l) << int(Sent) << 11 << locked << true << true << false << "";
        QTest::addRow("%s: sent express", l) << int(Sent) << 13 << locked << true << true << false << "";
        QTest::addRow("%s: sub-row print", l) << int(SubFirst) << 11 << locked << true << true << false << "";
        QTest::addRow("%s: sub-row express", l)
            << int(SubFirst) << 13 << locked << true << true << false << "";
        QTest::addRow("%s: name", l) << int(Album) << 1 << locked << true << true << false << "";
    }
}

void TestProductDlg::clickTable() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, locked);
    QFETCH(QString, typeId);
    // Set before the panel is built, so that the panel is locked from its start.
    Config::isLocked = locked;
    newPanel();
    click(row, column);
    const Product& p = ProductData::m_products.at(row);
    QTEST(p.isPrint, "print");
    QTEST(p.isPrintThumb, "thumb");
    QTEST(p.isems, "express");
    // The cells show the flags.
    if (!p.hasParent) {
        QCOMPARE(m_panel->model()->item(row, 11)->checkState(), p.isPrint ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(m_panel->model()->item(row, 12)->checkState(), p.isPrintThumb ? Qt::Checked : Qt::Unchecked);
        QCOMPARE(m_panel->model()->item(row, 13)->checkState(), p.isems ? Qt::Checked : Qt::Unchecked);
    } else {
        // The cells of a sub-product must still be without items after the click.
        QVERIFY(!m_panel->model()->item(row, 11) && !m_panel->model()->item(row, 13));
    }
    if (typeId.isEmpty()) {
        QCOMPARE(m_standIn->server().requests("updateisems").size(), 0);
        return;
    }
    QTRY_COMPARE(m_standIn->server().requests("updateisems").size(), 1);
    const Request r = m_standIn->last("updateisems");
    QCOMPARE(r.m, QString("ordernew"));
    QCOMPARE(r.fieldNames(),
             QStringList({"token", "ordergoodid", "typeid", "companyid", "order_sample_infoid"}));
    // The request names the single product by its id, along with the typeid that says whether the
    // flag goes on or off.
    QCOMPARE(r.field("ordergoodid"), p.id);
    QCOMPARE(r.field("typeid"), typeId);
    QCOMPARE(r.field("order_sample_infoid"), QString("178001"));
}

void TestProductDlg::expressFailureReloads_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("box");
    QTest::newRow("refused") << Reply::fail("已结算") << "提交数量错误：已结算";
    QTest::newRow("http 502") << Reply::httpError(502) << "网络请求错误\n502";
}

// A refused or failed express change shows the service's flags again.
void TestProductDlg::expressFailureReloads() {
    QFETCH(Reply, reply);
    newPanel();
    m_standIn->server().script("ordernew", "updateisems", reply);
    // Counted before the click, as the failed change is expected to cause exactly one further
    // load.
    const int loads = m_standIn->server().requests("ordergoods").size();
    click(Album, 13);
    // The flag is set at once, before the answer comes in; that is why a refusal needs the reload
    // to take it back.
    QVERIFY(ProductData::m_products.at(Album).isems);
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), loads + 1);
    // The reloaded album has no "isems" key, so the flag is false again. The change the service
    // refused must not be kept in the way lateReloadKeepsTheUsersChanges() expects for a good one.
    QTRY_COMPARE(ProductData::m_products.at(Album).isems, false);
    QCOMPARE(m_panel->model()->item(Album, 13)->checkState(), Qt::Unchecked);
    QFETCH(QString, box);
    QCOMPARE(m_boxes->texts(), QStringList{box});
}

void TestProductDlg::hotKey_data() {
    QTest::addColumn<int>("modifier");
    QTest::addColumn<int>("pressedKey");
    QTest::addColumn<int>("pressedModifiers");
    QTest::addColumn<bool>("switches");
    // With no modifier set, F11 switches the view whether or not Shift is held. With Ctrl set the
    // held modifiers must match exactly, so neither F11 alone nor Ctrl+Shift+F11 does.
    QTest::newRow("F11") << 0 << int(Qt::Key_F11) << int(Qt::NoModifier) << true;
    QTest::newRow("Shift+F11 on a key without modifier")
        << 0 << int(Qt::Key_F11) << int(Qt::ShiftModifier) << true;
    QTest::newRow("F10") << 0 << int(Qt::Key_F10) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl set: F11 alone")
        << int(Qt::ControlModifier) << int(Qt::Key_F11) << int(Qt::NoModifier) << false;
    QTest::newRow("Ctrl set: Ctrl+F11")
        << int(Qt::ControlModifier) << int(Qt::Key_F11) << int(Qt::ControlModifier) << true;
    QTest::newRow("Ctrl set: Ctrl+Shift+F11") << int(Qt::ControlModifier) << int(Qt::Key_F11)
                                              << int(Qt::ControlModifier | Qt::ShiftModifier) << false;
}

void TestProductDlg::hotKey() {
    QFETCH(int, modifier);
    QFETCH(int, pressedKey);
    QFETCH(int, pressedModifiers);
    // Set before the panel is made; init() puts the default keys back for the next test.
    Config::hotKeys[HotKeySlot::SwitchView] = HotKey{modifier, int(Qt::Key_F11)};
    newPanel();
    QSignalSpy switched(m_panel.data(), &ProductDlg::changeView);
    // A QDialog closes on Escape by default, and Return can press its default button. The spy on
    // finished notices either way of closing.
    QSignalSpy finished(m_panel.data(), &QDialog::finished);
    QTest::keyClick(m_panel.data(), Qt::Key(pressedKey), Qt::KeyboardModifiers(pressedModifiers));
    QFETCH(bool, switches);
    QCOMPARE(switched.count(), switches ? 1 : 0);
    // Escape and Return never close the pane.
    QTest::keyClick(m_panel.data(), Qt::Key_Escape);
    QTest::keyClick(m_panel.data(), Qt::Key_Return);
    QVERIFY(m_panel->isVisible());
    QCOMPARE(finished.count(), 0);
}

void TestProductDlg::lockState() {
    newPanel();
    // A cut comes first so that there is something to paste. Without it the paste action would be
    // disabled anyway, and the check at the end would say nothing about the lock.
    click(Album, 0);
    m_panel->photoList()->selectAll();
    m_panel->cutImgAction();
    QTRY_COMPARE(picPosts().size(), 1);
    QCOMPARE(m_panel->photoList()->contextMenuPolicy(), Qt::CustomContextMenu);
    // On an open order applyLockState() must leave the context menu in place.
    m_panel->applyLockState();
    QCOMPARE(m_panel->photoList()->contextMenuPolicy(), Qt::CustomContextMenu);
    Config::isLocked = true;
    QSignalSpy locked(m_panel.data(), &ProductDlg::sendSetLocked);
    // The slot passes the lock on by a signal; the widgets change in applyLockState(), which is
    // called separately here.
    m_panel->onSetLocked();
    QCOMPARE(locked.count(), 1);
    m_panel->applyLockState();
    QCOMPARE(m_panel->photoList()->contextMenuPolicy(), Qt::NoContextMenu);
    QCOMPARE(m_panel->photoList()->movement(), QListView::Static);
    for (const char* name : {"pushButton", "requireButton", "urgentButton", "pb_xfsm"})
        QVERIFY(!m_panel->findChild<QPushButton*>(name)->isEnabled());
    // A locked order keeps its photo lists: the table menu offers no paste.
    m_panel->showTableMouseRightButton(QPoint());
    QVERIFY(!m_panel->pasteAction()->isEnabled());
    // Closed by hand, since the menu is still open when the call above returns.
    m_panel->tableMenu()->close();
}

// A reload answered with the service's list as it was before the user went on: the
// photos assigned or removed and the express flag set meanwhile stand, in the panel
// and in the next post of the product's photos.
void TestProductDlg::lateReloadKeepsTheUsersChanges_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");  // the product's photos after the late answer
    QTest::addColumn<QString>("next");   // the photo-list post after one more drop

    // The held reload still lists one photo for the framed print. The two dropped ones must stay,
    // giving three, and the next drop must add a fourth to them.
    QTest::newRow("two photos dropped") << "drop" << int(Framed) << "DSC_0002.jpg|DSC_0004.jpg|婚纱 & 一.jpg"
                                        << "DSC_0002.jpg|DSC_0004.jpg|婚纱 & 一.jpg|DSC_0003.jpg";
    // The reload leaves after the drop, but the service has not answered its post yet.
    QTest::newRow("two photos dropped, their post unanswered")
        << "drop, post held" << int(Framed) << "DSC_0002.jpg|DSC_0004.jpg|婚纱 & 一.jpg"
        << "DSC_0002.jpg|DSC_0004.jpg|婚纱 & 一.jpg|DSC_0003.jpg";
    // The first item of the album is deleted, which leaves "DSC_0005.JPG". If the late answer won,
    // "DSC_0001.jpg" would come back, and the next post would store it again.
    QTest::newRow("a photo deleted") << "delete" << int(Album) << "DSC_0005.JPG"
                                     << "DSC_0005.JPG|DSC_0003.jpg";
    QTest::newRow("express set off") << "express" << int(Framed) << "DSC_0002.jpg"
                                     << "DSC_0002.jpg|DSC_0003.jpg";
}

void TestProductDlg::lateReloadKeepsTheUsersChanges() {
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(QString, shown);
    QFETCH(QString, next);

    newPanel();
    if (action == "drop, post held") {
        // Here the order of events is turned round: the post is held and the reload is answered
        // while it waits. In the other rows the reload is held and the user's change is made
        // during the wait.
        m_standIn->server().script("order", "updategoodpicpath", Reply::ok().heldUntil("post"));
        click(row, 0);
        drop({"DSC_0004.jpg", "婚纱 & 一.jpg"});
        QTRY_COMPARE(m_standIn->server().heldCount(), 1);
        m_panel->on_newUrgency();
        QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), 2);
        // The reload's reply is gone by now, so its list has been dealt with before the photos are
        // compared.
        QTRY_COMPARE(m_panel->findChildren<QNetworkReply*>().size(), 1);  // the post alone
        QCOMPARE(ProductData::m_products.at(row).picpath.join('|'), shown);
        m_standIn->server().release("post");
        QTRY_COMPARE(m_standIn->server().heldCount(), 0);
        QCOMPARE(picPosts().first().field("picpath"), shown);
    } else {
        // From here on the route holds its answers under this key, so the reload stays open with
        // the list as it was before the user's change.
        m_holdGoods = "reload";
        m_panel->on_newUrgency();
        QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    }
    if (action == "express") {
        // Framed has the flag set in the service's list, so this click takes it off.
        click(row, 13);
        QTRY_COMPARE(m_standIn->server().requests("updateisems").size(), 1);
    } else if (action != "drop, post held") {
        click(row, 0);
        if (action == "drop") {
            drop({"DSC_0004.jpg", "婚纱 & 一.jpg"});
        } else {
            m_panel->photoList()->item(0)->setSelected(true);
            m_panel->deleteAction()->trigger();
        }
        QTRY_COMPARE(picPosts().size(), 1);
        QCOMPARE(picPosts().first().field("picpath"), shown);
    }
    // Cleared before the release, so that a later load is not held under a key nobody releases
    // again.
    m_holdGoods.clear();
    m_standIn->server().release("reload");
    QTRY_COMPARE(m_standIn->server().heldCount(), 0);
    // The replies are descendants of the panel and are deleted after use. When none is left, the
    // late answer has been handled and the checks below see its effect.
    QTRY_VERIFY(m_panel->findChildren<QNetworkReply*>().isEmpty());

    QCOMPARE(ProductData::m_products.at(row).picpath.join('|'), shown);
    // The count is written anew and not added to the old text: exactly one bracket, and for three
    // photos the name ends in "(3)".
    QCOMPARE(m_panel->model()->item(row, 1)->text().count('('), 1);
    QVERIFY(m_panel->model()->item(row, 1)->text().endsWith(QString("(%1)").arg(shown.split('|').size())));
    // The express flag: 框画 came with it set; the user's click took it off.
    QCOMPARE(ProductData::m_products.at(Framed).isems, action != "express");
    QCOMPARE(m_panel->model()->item(Framed, 13)->checkState(),
             action == "express" ? Qt::Unchecked : Qt::Checked);

    // The next assignment sends the user's list with it.
    const int posts = picPosts().size();
    click(row, 0);
    QCOMPARE(m_panel->photoList()->count(), shown.split('|').size());
    drop({"DSC_0003.jpg"});
    QTRY_COMPARE(picPosts().size(), posts + 1);
    // A post carries the whole list of the product and not just the new name. A change lost in the
    // panel would therefore be lost at the service as well.
    QCOMPARE(picPosts().last().field("picpath"), next);
}

// ---------------------------------------------------------------- the photo list

void TestProductDlg::dropAppendsAndPosts() {
    newPanel();
    click(Framed, 0);
    // Made after the click, whose own updateImage must not be counted.
    QSignalSpy changed(m_panel.data(), &ProductDlg::updateImage);
    drop({"DSC_0004.jpg", "婚纱 & 一.jpg"});
    // The dropped names go behind the existing one, in the order in which they were dropped.
    QCOMPARE(ProductData::m_products.at(Framed).picpath,
             QStringList({"DSC_0002.jpg", "DSC_0004.jpg", "婚纱 & 一.jpg"}));
    QCOMPARE(m_panel->photoList()->count(), 3);
    QCOMPARE(m_panel->photoList()->item(2)->toolTip(), QString("婚纱 & 一.jpg"));
    QCOMPARE(m_panel->model()->item(Framed, 1)->text(), QString("框画(3)"));
    // The panel remembers the names of this drop alone, without the photo the product already had.
    QCOMPARE(m_panel->picNames(), QStringList({"DSC_0004.jpg", "婚纱 & 一.jpg"}));
    QCOMPARE(changed.count(), 1);
    // For an addition the signal carries the full new list. For a delete it carries the removed
    // names, as deleteByKey() shows.
    QCOMPARE(changed.first().first().toStringList(), ProductData::m_products.at(Framed).picpath);

    QTRY_COMPARE(picPosts().size(), 1);
    const Request r = picPosts().first();
    // Unlike the products load, the post also has the user's "uid", the product's "id" and the
    // names joined by "|".
    QCOMPARE(r.fieldNames(), QStringList({"token", "order_photo_id", "shopid", "uid", "id", "companyid",
                                          "order_sample_infoid", "picpath"}));
    QCOMPARE(r.field("id"), QString("7002"));
    QCOMPARE(r.field("uid"), QString("5501"));
    QCOMPARE(r.field("picpath"), QString("DSC_0002.jpg|DSC_0004.jpg|婚纱 & 一.jpg"));
    // The appended photos get their icons.
    QTRY_VERIFY(!m_panel->photoList()->item(2)->icon().isNull());
    QTRY_VERIFY(!m_panel->photoList()->item(1)->icon().isNull());
}

void TestProductDlg::addRefusals_data() {
    QTest::addColumn<int>("row");  // -1: no current row
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("no row") << -1 << QStringList{"请选择一项产品"};
    QTest::newRow("sent") << int(Sent) << QStringList{"产品已发件，不可修改"};
    // A set refuses photos without a box, unlike the other two cases.
    QTest::newRow("set") << int(Set) << QStringList{};
}

// Drops, additions from the large view and pastes are refused alike; nothing changes
// and nothing is sent.
void TestProductDlg::addRefusals() {
    QFETCH(int, row);
    QFETCH(QStringList, boxes);
    newPanel();
    click(Framed, 0);
    // The photos are cut first so that the paste below has names to work with; it is then refused
    // because of the row and not for want of names.
    m_panel->photoList()->selectAll();
    m_panel->cutImgAction();
    QTRY_COMPARE(picPosts().size(), 1);
    if (row >= 0)
        click(row, 0);
    else
        m_panel->on_newUrgency();  // a reload loses the table's current row
    QTRY_COMPARE(m_panel->tableView()->currentIndex().row(), row);
    // The copy keeps its values when the panel changes m_products, so the two can be compared
    // afterwards.
    const QList<Product> before = ProductData::m_products;
    m_boxes->clear();
    m_selectionAsked = 0;
    // Three ways of adding follow: a drop, the addition from the large view, which takes the names
    // set just before it, and a paste of the cut names.
    drop({"DSC_0004.jpg"});
    QStringList names{"DSC_0004.jpg"};
    m_panel->setPicNames(names);
    m_panel->addPhotosFromView();
    m_panel->tbCopyAction();
    // The refusal comes before the selection is asked for, so the provider must not have been
    // called.
    QCOMPARE(m_selectionAsked, 0);
    QStringList expected;
    // Each of the three attempts shows the same box, so the sent product gives its text three
    // times and the set none.
    for (int i = 0; i < 3; ++i)
        expected << boxes;
    QCOMPARE(m_boxes->texts(), expected);
    for (int r = 0; r < before.size(); ++r)
        QCOMPARE(ProductData::m_products.at(r).picpath, before.at(r).picpath);
    // Only the cut was posted; a late post would come before this reload's answer.
    m_panel->on_newUrgency();
    // With a row clicked this is the second load after the panel's first. Without a row there was
    // one more, made above to lose the current row, so it is the third.
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), row >= 0 ? 2 : 3);
    QCOMPARE(picPosts().size(), 1);
}

void TestProductDlg::existingPhotos() {
    newPanel();
    click(Album, 0);
    m_boxes->clear();
    // "DSC_0005.jpg" counts as present although the product lists "DSC_0005.JPG", as the suffix is
    // compared without regard to case. The box shows the names as dropped, each followed by a
    // comma.
    drop({"DSC_0001.jpg", "DSC_0005.jpg"});
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("照片已存在"));
    QCOMPARE(m_boxes->last().text, QString("以下照片在该产品中已存在\nDSC_0001.jpg,DSC_0005.jpg,"));
    // The product keeps its own spelling of the name; the dropped one does not replace it.
    QCOMPARE(ProductData::m_products.at(Album).picpath, QStringList({"DSC_0001.jpg", "DSC_0005.JPG"}));
    QCOMPARE(m_panel->photoList()->count(), 2);
    // The unchanged list is still posted.
    QTRY_COMPARE(picPosts().size(), 1);
    QCOMPARE(picPosts().first().field("picpath"), QString("DSC_0001.jpg|DSC_0005.JPG"));
    // A mix: only the new name is added.
    m_boxes->clear();
    drop({"DSC_0004.jpg", "DSC_0001.jpg"});
    QCOMPARE(m_boxes->last().text, QString("以下照片在该产品中已存在\nDSC_0001.jpg,"));
    QCOMPARE(ProductData::m_products.at(Album).picpath,
             QStringList({"DSC_0001.jpg", "DSC_0005.JPG", "DSC_0004.jpg"}));
}

// Cut from the first product, paste into the second, then into a third.
void TestProductDlg::cutAndPaste() {
    newPanel();
    click(Album, 0);
    m_panel->photoList()->item(1)->setSelected(true);  // "DSC_0005.JPG"
    m_panel->showMouseRightButton(QPoint());
    QVERIFY(m_panel->deleteAction()->isEnabled() && m_panel->cutAction()->isEnabled());
    // Nothing has been cut yet, so there is nothing to paste.
    QVERIFY(!m_panel->pasteAction()->isEnabled());
    m_panel->photoMenu()->close();
    m_panel->cutAction()->trigger();
    // The cut takes the photo out of the product at once and remembers its name; it does not wait
    // for a paste.
    QCOMPARE(m_panel->cutPicNames(), QStringList{"DSC_0005.JPG"});
    QCOMPARE(ProductData::m_products.at(Album).picpath, QStringList{"DSC_0001.jpg"});
    QCOMPARE(m_panel->photoList()->count(), 1);

    click(Framed, 0);
    m_panel->showTableMouseRightButton(QPoint());
    QVERIFY(m_panel->pasteAction()->isEnabled());
    m_panel->tableMenu()->close();
    m_panel->pasteAction()->trigger();
    // The second paste shows that the first did not use up the cut names.
    click(Chosen, 0);
    m_panel->pasteAction()->trigger();
    QCOMPARE(ProductData::m_products.at(Framed).picpath, QStringList({"DSC_0002.jpg", "DSC_0005.JPG"}));
    QCOMPARE(ProductData::m_products.at(Chosen).picpath, QStringList{"DSC_0005.JPG"});
    // The photo list belongs to the row clicked last, which holds just the pasted photo.
    QCOMPARE(m_panel->photoList()->count(), 1);
    QCOMPARE(m_panel->model()->item(Chosen, 1)->text(), QString("选片产品--相片书(1)"));
    QCOMPARE(m_panel->cutPicNames(), QStringList{"DSC_0005.JPG"});
    // Pasting again into the same product only warns.
    m_boxes->clear();
    m_panel->pasteAction()->trigger();
    QCOMPARE(m_boxes->texts(), QStringList{"以下照片在该产品中已存在\nDSC_0005.JPG,"});
    // The four are the cut from the album, the paste into the framed print and two for the last
    // product, where the repeated paste is posted although it changed nothing.
    QTRY_COMPARE(picPosts().size(), 4);
    // Posts of different products do not wait for each other: compared in any order.
    QStringList posted;
    for (const Request& r : picPosts())
        posted << r.field("id") + ":" + r.field("picpath");
    posted.sort();
    QCOMPARE(posted, QStringList({"7001:DSC_0001.jpg", "7002:DSC_0002.jpg|DSC_0005.JPG", "7005:DSC_0005.JPG",
                                  "7005:DSC_0005.JPG"}));
}

void TestProductDlg::deleteByKey_data() {
    QTest::addColumn<QString>("entries");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("left");
    QTest::newRow("upper-case suffix") << "DSC_0001.jpg|DSC_0005.JPG" << 1 << "DSC_0001.jpg";
    QTest::newRow("lower-case suffix") << "DSC_0001.jpg|DSC_0005.JPG" << 0 << "DSC_0005.JPG";
    // Item 2 is selected, but the entry that goes is the first one with the same key:
    // "DSC_0005.JPG" at index 0. That leaves "DSC_0002.jpg|DSC_0005.jpg".
    QTest::newRow("listed twice: one goes")
        << "DSC_0005.JPG|DSC_0002.jpg|DSC_0005.jpg" << 2 << "DSC_0002.jpg|DSC_0005.jpg";
}

void TestProductDlg::deleteByKey() {
    QFETCH(QString, entries);
    QFETCH(int, selected);
    QJsonObject album = m_goods.at(0).toObject();
    album.insert("picpath", entries);
    // Replaced before the panel is made, so its first load already brings the changed album.
    m_goods.replace(0, album);
    newPanel();
    click(Album, 0);
    m_panel->photoList()->item(selected)->setSelected(true);
    QSignalSpy changed(m_panel.data(), &ProductDlg::updateImage);
    m_panel->deleteAction()->trigger();
    QFETCH(QString, left);
    QCOMPARE(ProductData::m_products.at(Album).picpath.join('|'), left);
    QCOMPARE(m_panel->photoList()->count(), left.split('|').size());
    // The signal names the photo as the selected item shows it, which in the last case is
    // "DSC_0005.jpg", although the entry removed is spelt "DSC_0005.JPG".
    QCOMPARE(changed.first().first().toStringList(), QStringList{entries.split('|').at(selected)});
    QTRY_COMPARE(picPosts().size(), 1);
    QCOMPARE(picPosts().first().field("picpath"), left);
}

void TestProductDlg::deleteOrCutWithoutRow_data() {
    QTest::addColumn<bool>("cut");
    QTest::newRow("delete") << false;
    QTest::newRow("cut") << true;
}

// After a reload the list may still show photos while no row is current.
void TestProductDlg::deleteOrCutWithoutRow() {
    QFETCH(bool, cut);
    newPanel();
    click(Album, 0);
    m_panel->on_newUrgency();
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), 2);
    // The reload fills the table anew and so loses its current row, while the photo list still
    // shows the album's two photos.
    QTRY_COMPARE(m_panel->tableView()->currentIndex().row(), -1);
    QCOMPARE(m_panel->photoList()->count(), 2);
    m_panel->photoList()->selectAll();
    m_boxes->clear();
    if (cut)
        m_panel->cutImgAction();
    else
        m_panel->deletePhoto();
    QCOMPARE(m_boxes->texts(), QStringList{"请选择一项产品"});
    // A refused cut must not remember the names, or a later paste would add photos that were never
    // taken out of their product.
    QVERIFY(m_panel->cutPicNames().isEmpty());
    QCOMPARE(ProductData::m_products.at(Album).picpath.size(), 2);
    QCOMPARE(m_panel->photoList()->count(), 2);
    // Nothing was posted: the next request the service sees is this reload.
    m_panel->on_newUrgency();
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), 3);
    QCOMPARE(picPosts().size(), 0);
}

// Known photos get their icons, found by key, in the finished album or in the rejected
// one (a used photo may be kept there); a name neither holds keeps an item without one.
void TestProductDlg::iconsAndUnknownNames() {
    QJsonObject album = m_goods.at(0).toObject();
    // Four cases by position: found in spite of the upper-case suffix, in neither album, found,
    // and found among the rejected photos.
    album.insert("picpath", "DSC_0005.JPG|DSC_0099.jpg|DSC_0001.jpg|DSC_0009.jpg");
    m_goods.replace(0, album);
    newPanel();
    click(Album, 0);
    QCOMPARE(m_panel->photoList()->count(), 4);
    QTRY_VERIFY(!m_panel->photoList()->item(0)->icon().isNull());
    QTRY_VERIFY(!m_panel->photoList()->item(2)->icon().isNull());
    QTRY_VERIFY(!m_panel->photoList()->item(3)->icon().isNull());
    // After the pool has finished, the results still queued for this thread are delivered. Only
    // then does an empty icon mean that there is none and not that it is late.
    m_panel->iconPool()->waitForDone();
    QCoreApplication::processEvents();
    QVERIFY(m_panel->photoList()->item(1)->icon().isNull());
    QCOMPARE(m_panel->photoList()->item(1)->toolTip(), QString("DSC_0099.jpg"));
}

void TestProductDlg::staleIcons() {
    QJsonObject album = m_goods.at(0).toObject();
    // Three photos, so that after the first one is deleted there is still an item 1, now showing
    // another photo.
    album.insert("picpath", "DSC_0001.jpg|DSC_0005.JPG|DSC_0002.jpg");
    m_goods.replace(0, album);
    newPanel();
    click(Album, 0);
    // The icons of the first fill have to be in place before any are set by hand, or a late one
    // could paint over the test colours.
    m_panel->iconPool()->waitForDone();
    QTRY_VERIFY(!m_panel->photoList()->item(2)->icon().isNull());
    QTRY_VERIFY(!m_panel->photoList()->item(1)->icon().isNull());

    // A result for another row, or past the end of the list, changes nothing.
    m_panel->updateThumbIcon(Framed, 0, solid(Qt::red), SELE);
    m_panel->updateThumbIcon(Album, 3, solid(Qt::red), SELE);
    QVERIFY(centreOf(m_panel->photoList()->item(0)) != QColor(Qt::red));
    // The matching case: the row is the one shown and the item exists, so the icon is taken.
    m_panel->updateThumbIcon(Album, 1, solid(Qt::green), SELE);
    QCOMPARE(centreOf(m_panel->photoList()->item(1)), QColor(Qt::green));

    // A result of the fill before a delete never lands on the refilled row, whose
    // item 1 is now another photo.
    const QList<ProductIconSink*> sinks = m_panel->findChildren<ProductIconSink*>();
    // One sink receives the results of one fill.
    QCOMPARE(sinks.size(), 1);
    // The QPointer notices the deletion of the sink. The plain pointer beside it is only for the
    // queued call.
    QPointer<ProductIconSink> old = sinks.first();
    ProductIconSink* late = old.data();
    const QPixmap red = solid(Qt::red);
    // The call is queued on the old sink and waits for the event loop, as a result from a worker
    // thread would. Qt drops queued calls to an object that is destroyed before they are
    // delivered.
    QVERIFY(QMetaObject::invokeMethod(
        late, [late, red]() { late->updateThumbIcon(Album, 1, red, SELE); }, Qt::QueuedConnection));
    m_panel->photoList()->item(0)->setSelected(true);
    m_panel->deletePhoto();
    // The delete refills the list and must remove the old sink at once. If it were still alive,
    // the red icon would land on item 1, which now shows "DSC_0002.jpg".
    QVERIFY(old.isNull());
    QCOMPARE(m_panel->photoList()->count(), 2);
    QCOMPARE(m_panel->photoList()->item(1)->toolTip(), QString("DSC_0002.jpg"));
    QTRY_VERIFY(!m_panel->photoList()->item(1)->icon().isNull());
    m_panel->iconPool()->waitForDone();
    // Gives the queued call its chance to run, so that the check below proves it was dropped and
    // not merely pending.
    QCoreApplication::processEvents();
    QVERIFY(centreOf(m_panel->photoList()->item(1)) != QColor(Qt::red));

    // Within one fill an icon lands only on the item of its photo.
    ProductIconSink* sink = m_panel->findChildren<ProductIconSink*>().first();
    sink->updateThumbIcon(Album, 0, solid(Qt::blue), SELE);
    QCOMPARE(centreOf(m_panel->photoList()->item(0)), QColor(Qt::blue));
    // Stands for an item that has come to show another photo. The sink was filled for a different
    // name at this place, so the red icon is refused and the blue one stays.
    m_panel->photoList()->item(0)->setToolTip("DSC_0002.jpg");
    sink->updateThumbIcon(Album, 0, solid(Qt::red), SELE);
    QCOMPARE(centreOf(m_panel->photoList()->item(0)), QColor(Qt::blue));
}

void TestProductDlg::itemSizes_data() {
    QTest::addColumn<bool>("names");
    QTest::addColumn<QSize>("refilled");
    QTest::addColumn<QSize>("appended");
    // With names shown, an item of a refill is 10 pixels taller than one appended by a drop; with
    // names hidden the two sizes are the same.
    QTest::newRow("names shown") << true << QSize(100, 130) << QSize(100, 120);
    QTest::newRow("names hidden") << false << QSize(100, 101) << QSize(100, 101);
}

void TestProductDlg::itemSizes() {
    QFETCH(bool, names);
    Config::isShowThumbName = names;
    newPanel();
    click(Album, 0);
    // The drop adds one item without refilling the list, so items 0 and 1 keep the size from the
    // refill and item 2 has the appended one.
    drop({"DSC_0003.jpg"});
    QListWidget* list = m_panel->photoList();
    QCOMPARE(list->count(), 3);
    QTEST(list->item(0)->sizeHint(), "refilled");
    QTEST(list->item(2)->sizeHint(), "appended");
    QCOMPARE(list->item(1)->text(), names ? QString("DSC_0005.JPG") : QString());
    QCOMPARE(list->item(2)->text(), names ? QString("DSC_0003.jpg") : QString());
    // The tool tip holds the name even when the text under the icon is left out; other code finds
    // the photo of an item by it.
    QCOMPARE(list->item(2)->toolTip(), QString("DSC_0003.jpg"));
    QCOMPARE(list->item(2)->textAlignment(), int(Qt::AlignBottom));
}

// Two drops onto one product while the first post is unanswered: the second waits and
// then sends the whole list, so the service keeps the newest list.
void TestProductDlg::postsOneAtATime() {
    // The first answer is slow: the second drop comes while it is on its way.
    OverlapProbe probe;
    m_standIn->server().route("order", "updategoodpicpath", probe.handler());
    newPanel();
    click(Framed, 0);
    drop({"DSC_0003.jpg"});
    QTRY_COMPARE(picPosts().size(), 1);
    drop({"DSC_0004.jpg"});
    // Two drops arrive during the wait, but they share a single second post, which carries all
    // four names.
    drop({"DSC_0001.jpg"});
    QTRY_COMPARE(picPosts().size(), 2);
    QCOMPARE(picPosts().at(0).field("picpath"), QString("DSC_0002.jpg|DSC_0003.jpg"));
    QCOMPARE(picPosts().at(1).field("picpath"),
             QString("DSC_0002.jpg|DSC_0003.jpg|DSC_0004.jpg|DSC_0001.jpg"));
    // At no time were two posts for this product open together, so an older list cannot arrive
    // after a newer one and replace it.
    QCOMPARE(probe.most(), 1);
    // The waiting post was sent once: a third request would come before this reload.
    m_panel->on_newUrgency();
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), 2);
    QTRY_COMPARE(m_panel->model()->rowCount(), 7);
    QCOMPARE(picPosts().size(), 2);
}

// The panel is a widget and the icons are pixmaps, so this test needs the main that creates a
// QApplication.
QTEST_MAIN(TestProductDlg)
#include "tst_productdlg.moc"
