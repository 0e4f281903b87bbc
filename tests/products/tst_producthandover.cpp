// The products panel's hand-over to submission against the stand-in: the stock check
// and its body, the window its reply opens (upload list or submit form, by the order's
// lock and the user's upload setting), the products handed over, the refusals, the
// guard against a second check, the layout hand-over with its reload, and the sample
// studio's stock check.
#include "boxrecorder.h"
#include "config.h"
#include "express/setproexpress.h"
#include "fixtures.h"
#include "imagedata.h"
#include "products/droplistwidget.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/uploadphotolistdialog.h"

#include <QJsonDocument>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

using standin::Reply;
using standin::Request;

Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Rows: 0 album, 1 framed print, 2 a set with its two sub-products in rows 3 and 4.
const char* const kGoods = R"([
 {"id":"7001","goodname":"相册","goodtypeid":"33","goodamount":"1","stock":"9","isurgent":"0",
  "picpath":"DSC_0001.jpg|DSC_0002.jpg","sendtofactorytime":"0"},
 {"id":"7002","goodname":"框画","goodamount":"1","stock":"9","isurgent":"0","picpath":"DSC_0003.jpg",
  "sendtofactorytime":"0"},
 {"id":"7003","goodname":"套装","isexist":"1","isurgent":"0","sendtofactorytime":"0","son_good":[
   {"id":"7031","goodname":"摆台","isurgent":"0","sendtofactorytime":"0"},
   {"id":"7032","goodname":"钱包照","isurgent":"0","sendtofactorytime":"0"}]}
])";

enum Row { Album = 0, Framed = 1, Set = 2 };

QJsonArray goods() {
    return QJsonDocument::fromJson(QByteArray(kGoods)).array();
}

Reply goodsReply(const QJsonArray& list) {
    return Reply::ok({{"order", QJsonObject{{"ordergoods3", list}}}});
}

QStringList ids(const QList<Product>& products) {
    QStringList out;
    for (const Product& p : products)
        out << p.id;
    return out;
}

Product sentinel() {
    Product p;
    p.id = "earlier";
    return p;
}

}  // namespace

class TestProductHandOver : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void stockCheckBody();
    void opensByLockAndUpload_data();
    void opensByLockAndUpload();
    void failedCheck_data();
    void failedCheck();
    void handsOverPrintedProducts_data();
    void handsOverPrintedProducts();
    void oneCheckAtATime();
    void uploadListLeadsToForm_data();
    void uploadListLeadsToForm();
    void layoutHandOver_data();
    void layoutHandOver();
    void sampleStudioStock();
    void deliverySettingReachesThePanel();

private:
    ProductDlg* newPanel();
    void click(int row, int column);
    // Presses "提交选片结果".
    void submit();
    int checks() const { return m_standIn->server().requests("checkstock").size(); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<ProductDlg> m_panel;
    QJsonArray m_goods;
    double m_scale = 1.0;
};

void TestProductHandOver::initTestCase() {
    qRegisterMetaType<standin::Reply>();
    m_scale = g_uiScale;
    m_dir.reset(new QTemporaryDir());
    QVERIFY(m_dir->isValid());
    const QString base = fixtures::makeOrderFolder(
        m_dir->path() + "/order", {{"成品", {"DSC_0001.jpg", "DSC_0002.jpg", "DSC_0003.jpg"}}});
    QVERIFY(fixtures::makeAlbumFolders(base));
    ImageData::getInstance()->importImage(SELE);
    QCOMPARE(ImageData::getInstance()->getSeleImages().size(), 3);
}

void TestProductHandOver::init() {
    Config::isLocked = false;
    Config::isUpOss = false;
    g_uiScale = m_scale;
    ProductData::m_products.clear();
    ProductData::m_submitProducts.clear();
    m_goods = goods();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false));
    standin::Server& server = m_standIn->server();
    server.route("order", "ordergoods", [this](const Request&) { return goodsReply(m_goods); });
    server.route("order", "updatestock", [](const Request&) { return Reply::ok(); });
    server.route("order", "checkstock", [](const Request&) { return Reply::ok(); });
    // The submit form asks for the order's details as it opens.
    server.route("order", "orderdetail", [](const Request&) {
        return Reply::ok({{"order", QJsonObject{}}});
    });
}

void TestProductHandOver::cleanup() {
    // The panel closes the windows it opened.
    delete m_panel;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(topLevels<SubmitandPrint>().isEmpty());
    QVERIFY(topLevels<UploadPhotoListDialog>().isEmpty());
    closeSampleSession(m_standIn, m_boxes);
    g_uiScale = m_scale;
}

ProductDlg* TestProductHandOver::newPanel() {
    m_panel = new ProductDlg(nullptr);
    m_panel->resize(900, 700);
    m_panel->show();
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(m_panel->model()->rowCount(), m_goods.size() + 2, 5000); }();
    return m_panel;
}

void TestProductHandOver::click(int row, int column) {
    const QModelIndex index = m_panel->model()->index(row, column);
    QSignalSpy refilled(m_panel.data(), &ProductDlg::updateImage);
    m_panel->tableView()->setCurrentIndex(index);
    emit m_panel->tableView()->clicked(index);
    QTRY_COMPARE(refilled.count(), 1);
}

void TestProductHandOver::submit() {
    auto* button = m_panel->findChild<QPushButton*>("submitButton");
    QVERIFY(button && button->isEnabled());
    QCOMPARE(button->text(), QString("提交选片结果"));
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestProductHandOver::stockCheckBody() {
    newPanel();
    submit();
    QTRY_COMPARE(checks(), 1);
    const Request r = m_standIn->last("checkstock");
    QCOMPARE(r.m, QString("order"));
    QCOMPARE(r.fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    QCOMPARE(r.field("token"), Config::token);
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("companyid"), QString("301"));
    QCOMPARE(r.field("order_sample_infoid"), QString("178001"));
    QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
}

void TestProductHandOver::opensByLockAndUpload_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("upload");
    QTest::addColumn<bool>("uploadList");  // else the submit form
    QTest::newRow("open, no upload") << false << false << false;
    QTest::newRow("open, upload") << false << true << true;
    QTest::newRow("locked, no upload") << true << false << false;
    QTest::newRow("locked, upload") << true << true << false;
}

// The stock check's success opens one window: the upload list only for an open order
// whose user uploads; the form otherwise, sized by the UI scale and passing its lock on.
void TestProductHandOver::opensByLockAndUpload() {
    QFETCH(bool, locked);
    QFETCH(bool, upload);
    QFETCH(bool, uploadList);
    Config::isLocked = locked;
    Config::isUpOss = upload;
    g_uiScale = 1.5;
    newPanel();
    // "提交选片结果" stays usable on a locked order.
    submit();
    QTRY_VERIFY(!m_panel->handOverBusy());
    QCOMPARE(checks(), 1);
    QCOMPARE(m_boxes->count(), 0);
    QWidget* window = nullptr;
    if (uploadList) {
        QTRY_COMPARE(topLevels<UploadPhotoListDialog>().size(), 1);
        QVERIFY(topLevels<SubmitandPrint>().isEmpty());
        window = topLevels<UploadPhotoListDialog>().first();
    } else {
        QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
        QVERIFY(topLevels<UploadPhotoListDialog>().isEmpty());
        auto* form = topLevels<SubmitandPrint>().first();
        window = form;
        QCOMPARE(form->minimumSize(), QSize(1800, 450));
        QCOMPARE(form->maximumSize(), QSize(1800, 450));
        QSignalSpy locks(m_panel.data(), &ProductDlg::sendSetLocked);
        emit form->sendSetLocked();
        QCOMPARE(locks.count(), 1);
    }
    QVERIFY(window->isVisible());
    QVERIFY(window->isModal());
    QVERIFY(window->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!window->parentWidget());
}

void TestProductHandOver::failedCheck_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused") << Reply::fail("产品 相册 库存不足") << QStringList{"产品 相册 库存不足"};
    QTest::newRow("http 500") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    QTest::newRow("not JSON") << Reply::text("<html>") << QStringList{};
}

// A failed check shows its box alone, opens nothing and keeps the products handed
// over before; the button works again at once.
void TestProductHandOver::failedCheck() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    Config::isUpOss = true;
    newPanel();
    ProductData::m_submitProducts = {sentinel()};
    m_standIn->server().script("order", "checkstock", reply);
    submit();
    QTRY_VERIFY(!m_panel->handOverBusy());
    QCOMPARE(m_boxes->texts(), boxes);
    if (!boxes.isEmpty())
        QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(ids(ProductData::m_submitProducts), QStringList{"earlier"});
    QVERIFY(topLevels<SubmitandPrint>().isEmpty());
    QVERIFY(topLevels<UploadPhotoListDialog>().isEmpty());
    // The next press checks again.
    submit();
    QTRY_COMPARE(topLevels<UploadPhotoListDialog>().size(), 1);
    QCOMPARE(checks(), 2);
}

void TestProductHandOver::handsOverPrintedProducts_data() {
    QTest::addColumn<QList<int>>("cleared");  // rows whose 打印 box is cleared
    QTest::addColumn<QStringList>("handedOver");
    QTest::newRow("all printed") << QList<int>{} << QStringList{"7001", "7002", "7003", "7031", "7032"};
    QTest::newRow("album cleared") << QList<int>{Album} << QStringList{"7002", "7003", "7031", "7032"};
    // Sub-product rows have no box of their own and go along with a cleared set.
    QTest::newRow("every box cleared") << QList<int>{Album, Framed, Set} << QStringList{"7031", "7032"};
}

void TestProductHandOver::handsOverPrintedProducts() {
    QFETCH(QList<int>, cleared);
    newPanel();
    for (int row : cleared)
        click(row, 11);
    submit();
    QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
    QTEST(ids(ProductData::m_submitProducts), "handedOver");
    // Copies: the panel's products are not the list handed over.
    QCOMPARE(ProductData::m_products.size(), 5);
}

// Two quick presses send one check and open one window.
void TestProductHandOver::oneCheckAtATime() {
    newPanel();
    m_standIn->server().script("order", "checkstock", Reply::ok().heldUntil("check"));
    auto* button = m_panel->findChild<QPushButton*>("submitButton");
    submit();
    QVERIFY(!button->isEnabled());
    m_panel->on_submitButton_clicked();
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE(m_standIn->server().heldCount(), 1);
    m_standIn->server().release("check");
    QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
    QVERIFY(button->isEnabled());
    QCOMPARE(checks(), 1);
}

void TestProductHandOver::uploadListLeadsToForm_data() {
    QTest::addColumn<bool>("uploaded");
    QTest::newRow("upload succeeded") << true;
    QTest::newRow("list closed") << false;
}

// The submit form follows the upload list only through its success.
void TestProductHandOver::uploadListLeadsToForm() {
    QFETCH(bool, uploaded);
    Config::isUpOss = true;
    newPanel();
    submit();
    QTRY_COMPARE(topLevels<UploadPhotoListDialog>().size(), 1);
    QPointer<UploadPhotoListDialog> list = topLevels<UploadPhotoListDialog>().first();
    if (uploaded)
        emit list->upLoadSuccess();
    list->close();
    QTRY_VERIFY(list.isNull());
    QCOMPARE(topLevels<SubmitandPrint>().size(), uploaded ? 1 : 0);
    if (uploaded)
        QVERIFY(topLevels<SubmitandPrint>().first()->isModal());
}

void TestProductHandOver::layoutHandOver_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("reloadRefused");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("layout hand-over") << 1 << false << true << QStringList();
    QTest::newRow("synchronisation") << 2 << false << false << QStringList();
    QTest::newRow("layout hand-over, reload refused")
        << 1 << true << false << QStringList{"查询产品信息错误：订单不存在"};
}

// The stock update and a reload; only the layout hand-over checks the stock, once the
// reloaded products are in place, and hands those over.
void TestProductHandOver::layoutHandOver() {
    QFETCH(int, type);
    QFETCH(bool, reloadRefused);
    QFETCH(bool, checked);
    QFETCH(QStringList, boxes);
    newPanel();
    click(Album, 0);
    QCOMPARE(m_panel->photoList()->count(), 2);
    // The reload brings the list without the framed print; it is held until released.
    QJsonArray reloaded = m_goods;
    reloaded.removeAt(Framed);
    Reply reload = reloadRefused ? Reply::fail("订单不存在") : goodsReply(reloaded);
    auto released = std::make_shared<std::atomic<bool>>(false);
    auto checkedEarly = std::make_shared<std::atomic<bool>>(false);
    m_standIn->server().route("order", "checkstock", [released, checkedEarly](const Request&) {
        if (!*released)
            *checkedEarly = true;
        return Reply::ok();
    });
    m_standIn->server().script("order", "ordergoods", reload.heldUntil("reload"));
    standin::Server& server = m_standIn->server();
    const int loads = server.requests("ordergoods").size();

    m_panel->prepareSubmit(type);
    QCOMPARE(m_panel->photoList()->count(), 0);
    QTRY_COMPARE(server.requests("updatestock").size(), 1);
    QTRY_COMPARE(server.requests("ordergoods").size(), loads + 1);
    const Request stock = m_standIn->last("updatestock");
    QCOMPARE(stock.fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    // A press meanwhile is part of this hand-over, not a second one.
    if (type == 1)
        m_panel->on_submitButton_clicked();
    *released = true;
    server.release("reload");
    if (checked) {
        QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
        QCOMPARE(checks(), 1);
        QVERIFY(!*checkedEarly);
        QCOMPARE(ids(ProductData::m_submitProducts), QStringList({"7001", "7003", "7031", "7032"}));
    } else {
        QTRY_VERIFY(!m_panel->handOverBusy());
        if (boxes.isEmpty())
            QTRY_COMPARE(m_panel->model()->rowCount(), 4);
        else
            QTRY_COMPARE(m_boxes->texts(), boxes);
        // Nothing more is sent and nothing opens.
        const int before = server.requestCount();
        m_panel->queryProducts();
        QTRY_COMPARE(server.requestCount(), before + 1);
        QCOMPARE(checks(), 0);
        QVERIFY(topLevels<SubmitandPrint>().isEmpty());
        QVERIFY(topLevels<UploadPhotoListDialog>().isEmpty());
    }
    QVERIFY(m_panel->findChild<QPushButton*>("submitButton")->isEnabled());
}

// The sample studio checks each product's quantity against its stock.
void TestProductHandOver::sampleStudioStock() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    QVERIFY(m_standIn->isRunning());
    Config::isUpOss = true;
    m_panel = new ProductDlg(nullptr);
    m_panel->show();
    QTRY_VERIFY_WITH_TIMEOUT(m_panel->model()->rowCount() > 0, 5000);
    submit();
    QTRY_COMPARE(topLevels<UploadPhotoListDialog>().size(), 1);
    QPointer<UploadPhotoListDialog> list = topLevels<UploadPhotoListDialog>().first();
    list->close();
    QTRY_VERIFY(list.isNull());
    QCOMPARE(m_boxes->count(), 0);

    // More albums than the stock holds: refused with the service's words.
    m_panel->postNumber("7001", "25");
    QTRY_COMPARE(m_standIn->server().requests("updateordergoodnumber").size(), 1);
    submit();
    QTRY_COMPARE(m_boxes->texts(), QStringList{"库存不足：精修相册 30寸（库存 20，需要 25）"});
    QTRY_VERIFY(!m_panel->handOverBusy());
    QVERIFY(topLevels<UploadPhotoListDialog>().isEmpty());
    QVERIFY(topLevels<SubmitandPrint>().isEmpty());
}

// 设为快递 or 设为自取 in the submit form's delivery setting: the panel's 快递 column
// shows the service's new flags without waiting for another reload.
void TestProductHandOver::deliverySettingReachesThePanel() {
    newPanel();
    QCOMPARE(m_panel->model()->item(Framed, 13)->checkState(), Qt::Unchecked);
    submit();
    QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
    SubmitandPrint* form = topLevels<SubmitandPrint>().first();
    const int before = m_standIn->server().requests("ordergoods").size();
    QTest::mouseClick(form->findChild<QRadioButton*>("radioButton_isEMS"), Qt::LeftButton);
    QCOMPARE(topLevels<SetProExpress>().size(), 1);
    QPointer<SetProExpress> delivery = topLevels<SetProExpress>().first();
    // The setting's own load.
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), before + 1);
    QTRY_VERIFY(delivery->findChildren<QNetworkReply*>().isEmpty());
    const int loads = before + 1;

    // The address book has set 框画 to express at the service.
    QJsonObject framed = m_goods.at(Framed).toObject();
    framed.insert("isems", "1");
    m_goods.replace(Framed, framed);
    emit delivery->deliveryChanged();
    QTRY_COMPARE(m_standIn->server().requests("ordergoods").size(), loads + 1);
    QTRY_COMPARE(m_panel->model()->item(Framed, 13)->checkState(), Qt::Checked);
    QVERIFY(ProductData::m_products.at(Framed).isems);
    QCOMPARE(m_panel->model()->item(Album, 13)->checkState(), Qt::Unchecked);
    delete delivery;
}

QTEST_MAIN(TestProductHandOver)
#include "tst_producthandover.moc"
