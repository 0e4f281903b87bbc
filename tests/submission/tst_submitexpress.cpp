// The delivery choice and the "快递单" flow of the submit dialog against the stand-in:
// the express body as sent, the runs that end on a box (no address, refusals, failed
// replies), a locked order that only fetches the sheet, the question about the
// rejected photos, the values that reach the express-fee sheet, one run per press,
// and the sample studio's road from "快递" to the open sheet.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "express/expressaddress.h"
#include "express/setexpressaddress.h"
#include "express/setproexpress.h"
#include "express/settingemsdialog.h"
#include "fixtures.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "products/productrows.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/expresssheetdata.h"
#include "submission/printemsinfo.h"
#include "tempfolder.h"

#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Pairs;
using standin::Reply;
using standin::Request;

namespace {

// Dates are counted from today, so the fixtures stay in the future whenever the tests run: day(20)
// is the delivery date and day(10) the urgent date. Expected values are built with the same call
// and need no fixed dates.
QString day(int offset) {
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd");
}

// Works on its own copy of base, so the caller's object keeps its values. A key in both takes the
// value from more, and the replacement is shallow: overriding "getphotoarea" replaces the whole
// nested object, both timeTxt and timeId.
QJsonObject with(QJsonObject base, const QJsonObject& more) {
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// The order detail of an open express order without review dates; the overrides
// change its "order".
QJsonObject detail(const QJsonObject& overrides = {}) {
    // The amounts have to add up for a submit to leave: one_price 800 plus two_price 400.5 equals
    // twosales 1200.50. A test that changes one of the three without the others ends on the
    // amounts box instead.
    const QJsonObject order{
        {"activenumber", "10"},
        {"freephotonumber1", "1"},
        {"freephotonumber2", "2"},
        {"freephotonumber3", "3"},
        {"designnum", "4"},
        {"buynumber", "5"},
        {"yqnumber", "6"},
        {"morephotonumber", "8"},
        {"one_price", "800"},
        {"two_price", "400.5"},
        {"twosales", "1200.50"},
        {"pickuptime", day(20)},
        {"getphotoarea", QJsonObject{{"timeTxt", "13:30-17:30"}, {"timeId", "12"}}},
        {"isurgenttime", day(10)},
        {"isurgentphoto", "1"},
        {"kjxway", "1"},
        {"islook_effect", "2"},
        {"good_type", "3"},
        {"pickuptype", "2"},
        {"role12", "5502"},
        {"max_kjxts", 4102444800.0},
    };
    // Overrides reach "order" and nothing beside it. A test that needs another shop_set has to
    // insert it into the returned object, as the "movie" case does.
    return QJsonObject{{"code", "1"},
                       {"order", with(order, overrides)},
                       {"shop_set", QJsonObject{{"iswyx", "0"}, {"is_two_buy", "1"}}},
                       {"isxps", "1"},
                       {"role12data", QJsonArray{QJsonObject{{"name", "李选片"}, {"id", "5501"}},
                                                 QJsonObject{{"name", "王选片"}, {"id", "5502"}}}},
                       {"editfahuo", 1},
                       {"editkanban", 1},
                       {"editkanjingxiu", 1}};
}

// A non-empty object is what counts as an address. The same object wrapped in an array serves as a
// negative case in noAddress_data.
const QJsonObject kAddress{{"id", "61"}, {"name", "王小明"}, {"province", "浙江省"}};

// An empty goods list still leaves the key "ordergoods" in the reply. The case where the key is
// absent has to remove it afterwards, as sheetWithoutProducts does.
QJsonObject sheetReply(const QJsonArray& goods) {
    return QJsonObject{{"code", "1"},
                       {"selectername", "王选片"},
                       {"selecterphon", "13800138000"},
                       {"emsdescr", "快递费到付"},
                       {"orderaddress", QJsonObject{{"postcode", "310012"},
                                                    {"address", "文三路 90 号"},
                                                    {"provincename", "浙江省"},
                                                    {"cityname", "杭州市"},
                                                    {"countyname", "西湖区"}}},
                       {"order", QJsonObject{{"mname", "张先生"},
                                             {"wname", "李小红"},
                                             {"mphone", "13700000001"},
                                             {"wphone", "13900000002"},
                                             {"orderpayforkey", "DD20240001"},
                                             {"comboname", "婚纱经典套系A"},
                                             {"servicetimes", "2"}}},
                       {"ordergoods", goods}};
}

// The defaults, one piece and not urgent, pass the count check of an open order. Amount and
// urgency are strings, as in the service's data, so "0" is the value that trips the check.
Product product(const QString& id, const QString& name, const QString& amount = "1",
                const QString& urgent = "0") {
    Product p;
    p.id = id;
    p.goodname = name;
    p.goodamount = amount;
    p.isurgent = urgent;
    return p;
}

// The switches are static members of Config and outlast a test, so init sets them anew each time.
// They are written before the dialog is built.
void setShopSwitches(const QString& value) {
    for (QString* s : {&Config::showKjxWay, &Config::showIsKxg, &Config::showGoodType, &Config::showBuyJx,
                       &Config::showBuyMd, &Config::showDbpxz, &Config::showDesign, &Config::showGiveJx,
                       &Config::showWzf, &Config::showIdPhoto, &Config::showSupport})
        *s = value;
}

}  // namespace

// Each test prepares its replies, builds the dialog with open() or build(), queues the answers for
// the boxes it expects, calls press() and waits in runEnded() before it looks at requests, boxes
// and windows. The order matters because a box is answered from the queue the moment it is shown.
// All but sampleStudioRoad run against the routes set in init; that one uses the sample studio's
// own replies. The lock, the product lists and the image list are process-wide, so init and
// cleanup both reset them.
class TestSubmitExpress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void readSheetData();
    void expressBody_data();
    void expressBody();
    void noAddress_data();
    void noAddress();
    void lockedOrderFetchesOnlyTheSheet();
    void rejectedPhotosQuestion_data();
    void rejectedPhotosQuestion();
    void sheetValues();
    void sheetWithoutProducts_data();
    void sheetWithoutProducts();
    void runEndsOnABox_data();
    void runEndsOnABox();
    void newPressAfterFailedSheetSubmitsAgain();
    void doublePressRunsOneFlow();
    void choiceReadAtThePress();
    void deliveryRadios();
    void sampleStudioRoad();

private:
    // Builds the dialog over the scripted order detail and waits until it is filled.
    SubmitandPrint* open(const QJsonObject& detailReply = detail());
    // Builds the dialog over the order detail the service answers.
    SubmitandPrint* build();
    void press();
    // The run has ended: the dialog closed, or no request of it left and "快递单" back.
    bool runEnded();
    // Counts all requests for the action since this test's service started, those from loading a
    // window included. Where loads come before the step under test, compare with a count taken
    // earlier, as sampleStudioRoad does for "ordergoods".
    int count(const QString& action) const { return m_service->server().requests(action).size(); }
    // findChild gives null for an unknown name and the callers use the result at once, so the
    // names must match the object names in the dialog's form. It also needs a living m_dialog.
    template <typename T>
    T* child(const char* name) {
        return m_dialog->findChild<T*>(name);
    }
    // A one-entry "orderaddress" (the default) or what a test set.
    QJsonValue m_address;
    // The "printems" route reads this when the request arrives, so a test may replace it after
    // init and before the press.
    QJsonObject m_sheet;

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    // Set only by the tests that need real photo files; it owns the folder on disk, which has to
    // last until the run has ended.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Turns null when the dialog deletes itself on closing, which is how the tests tell a finished
    // run from one that left the form open.
    QPointer<SubmitandPrint> m_dialog;
    // Belongs to the test and not to the dialog, so the number of lock announcements can still be
    // read once the dialog is gone.
    std::unique_ptr<QSignalSpy> m_locked;
};

// Order counts here: the session is opened first because the routes are set on the service it
// creates, and the statics are set before a test builds the dialog that reads them.
void TestSubmitExpress::init() {
    // currentTestFunction() returns a plain C string; comparing it with a QByteArray compares the
    // text, where two char pointers would compare addresses.
    const bool demo = QTest::currentTestFunction() == QByteArray("sampleStudioRoad");
    QVERIFY(openSampleSession(m_service, m_boxes, demo, sampleOrderWithId()));
    m_address = kAddress;
    m_sheet = sheetReply({QJsonObject{{"getgooddate", day(20)}}});
    if (!demo) {
        standin::Server& s = m_service->server();
        // Routes answer as often as they are asked. A reply queued with script() goes before the
        // route and is used up by one request, so a scripted failure is followed by the normal
        // answer on the next press.
        s.route("order", "orderdetail", [](const Request&) { return Reply::json(detail()); });
        // The lambda reads m_address at the time of the request. noAddress relies on this, since
        // it changes the address after init has set the route.
        s.route("order", "getorderaddress", [this](const Request&) {
            return Reply::ok({{"orderaddress", m_address}});
        });
        s.route("order", "updategetphotodate2", [](const Request&) {
            return Reply::ok({{"samepleresulthtml", "<p>sheet</p>"}});
        });
        s.route("ordernew", "printems", [this](const Request&) { return Reply::json(m_sheet); });
        s.route("order", "postrecord", [](const Request&) { return Reply::ok(); });
        // Answers the load of the delivery setting that "快递" opens, with an empty product list;
        // deliveryRadios counts these requests.
        s.route("order", "ordergoods", [](const Request&) {
            return Reply::ok({{"order", QJsonObject{{"ordergoods3", QJsonArray()}}}});
        });
    }
    // These statics keep what the previous test left, for example a lock set by a completed run,
    // and a locked order would skip the submit altogether.
    Config::isLocked = false;
    Config::isPrintDelWarn = false;
    setShopSwitches("1");
    // Both lists start out equal. The entry checks look at m_products while the sheet takes
    // m_submitProducts, so a test that wants to tell them apart, such as sheetValues, sets each
    // one.
    ProductData::m_products = {product("11", "相册"), product("12", "框画")};
    ProductData::m_submitProducts = ProductData::m_products;
    ProductData::m_urgentDate.clear();
    // No test creates this folder, so by default there are no photo files and no rejected photos
    // on disk. Tests that need files set the base again to a folder of their own.
    OrderPaths::setOrderBase(QDir::tempPath() + "/no-such-order-folder-express/");
    ImageData::getInstance()->clearAll();
}

// Runs after a failed test as well, when windows may still be open at any stage. They are deleted
// outright instead of closed, so nothing of them is left for the next test's topLevels() counts.
void TestSubmitExpress::cleanup() {
    for (PrintEmsInfo* w : topLevels<PrintEmsInfo>())
        delete w;
    for (SettingEMSDialog* w : topLevels<SettingEMSDialog>())
        delete w;
    for (SetExpressAddress* w : topLevels<SetExpressAddress>())
        delete w;
    for (SetProExpress* w : topLevels<SetProExpress>())
        delete w;
    // Deleting through the QPointer does nothing when the dialog has already closed and deleted
    // itself. The windows go before the session, because their replies come from the service it
    // ends.
    delete m_dialog.data();
    m_locked.reset();
    closeSampleSession(m_service, m_boxes);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    ProductData::m_submitProducts.clear();
    Config::isLocked = false;
    // The folder goes last, after the windows and the image list that refer to its files, and a
    // folder that can't be removed fails the test.
    QVERIFY(dropTemporaryDir(m_dir));
}

// The reply is queued before the dialog exists because the dialog asks for the order detail by
// itself while it is being built and shown; queued later, it would be left for some other request.
SubmitandPrint* TestSubmitExpress::open(const QJsonObject& detailReply) {
    m_service->server().script("order", "orderdetail", Reply::json(detailReply));
    return build();
}

// Also used alone when the service is to give its own order detail. The dialog is returned, but
// the tests mostly reach it through m_dialog, which notices its deletion.
SubmitandPrint* TestSubmitExpress::build() {
    m_dialog = new SubmitandPrint(nullptr);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before the dialog is shown, so a lock announced while the order detail loads would
    // be counted too and spoil the exact counts in the tests.
    m_locked.reset(new QSignalSpy(m_dialog.data(), &SubmitandPrint::sendSetLocked));
    m_dialog->show();
    // Replies are children of the dialog, so none left means the detail has been handled. A
    // timeout only warns; the test goes on and fails at its own checks.
    if (!QTest::qWaitFor([this]() { return m_dialog->findChildren<QNetworkReply*>().isEmpty(); }))
        qWarning("the order detail was not handled");
    return m_dialog;
}

// A real click, so a disabled button ignores it. It returns while the run still waits for replies;
// call runEnded() before checking results.
void TestSubmitExpress::press() {
    QTest::mouseClick(child<QPushButton>("pushButtonEMS"), Qt::LeftButton);
}

// Both conditions are needed for an open dialog: between two requests of one run there can be a
// moment without a reply, while the button is still disabled. The null check comes first because
// child() uses the dialog. False means the wait ran out.
bool TestSubmitExpress::runEnded() {
    return QTest::qWaitFor([this]() {
        return !m_dialog || (m_dialog->findChildren<QNetworkReply*>().isEmpty() &&
                             child<QPushButton>("pushButtonEMS")->isEnabled());
    });
}

// ---------------------------------------------------------------- the sheet data

void TestSubmitExpress::readSheetData() {
    // Reads the replies without a dialog or service. An address counts only as a non-empty object.
    QVERIFY(ExpressData::hasOrderAddress(QJsonObject{{"orderaddress", kAddress}}));
    // An empty object, an array, a string and a missing key are all refused. Putting an Undefined
    // value into a QJsonObject leaves the key out, which makes the last case "missing".
    for (const QJsonValue& none : {QJsonValue(QJsonObject()), QJsonValue(QJsonArray{1}), QJsonValue("61"),
                                   QJsonValue(QJsonValue::Undefined)})
        QVERIFY(!ExpressData::hasOrderAddress(QJsonObject{{"orderaddress", none}}));

    // read() starts from a given record and overwrites what the reply holds, so this preset date
    // shows whether the goods supplied one.
    EmsRecord start;
    start.getgooddate = "kept";
    const ExpressSheetValues v = ExpressSheetData::read(
        sheetReply({QJsonObject{{"getgooddate", "2026-01-05"}}, QJsonObject{{"getgooddate", "2026-02-07"}}}),
        start);
    // The names are joined as wname, then mname, with " / " between them, and the phones in the
    // same order. With 2026-01-05 and 2026-02-07 in the goods, the second entry's date is kept.
    QCOMPARE(v.info.customerNames, QString("李小红 / 张先生"));
    QCOMPARE(v.info.customerPhones, QString("13900000002 / 13700000001"));
    QCOMPARE(v.info.getgooddate, QString("2026-02-07"));
    QCOMPARE(v.info.provincename + v.info.cityname + v.info.countyname + v.info.address + v.info.postcode,
             QString("浙江省杭州市西湖区文三路 90 号310012"));
    QCOMPARE(QStringList(
                 {v.selectername, v.selecterphon, v.emsdescr, v.orderpayforkey, v.comboname, v.servicetimes}),
             QStringList({"王选片", "13800138000", "快递费到付", "DD20240001", "婚纱经典套系A", "2"}));
    QVERIFY(v.hasGoods);

    // No entries: the date stays as it was; values of another type read as empty.
    QJsonObject odd = sheetReply({});
    // A number is not turned into text: selectername 7 reads as empty, not as "7". An empty first
    // name still keeps the separator, which gives " / " before the second.
    odd.insert("selectername", 7);
    odd.insert("order", QJsonObject{{"wname", QJsonArray()}, {"mname", "张先生"}});
    const ExpressSheetValues empty = ExpressSheetData::read(odd, start);
    QVERIFY(!empty.hasGoods);
    QCOMPARE(empty.info.getgooddate, QString("kept"));
    QCOMPARE(empty.selectername, QString());
    QCOMPARE(empty.info.customerNames, QString(" / 张先生"));
}

// ---------------------------------------------------------------- the express body

void TestSubmitExpress::expressBody_data() {
    // The overrides go into the detail's "order". Each character of urgentFlags is one product's
    // urgency, so "00" makes neither product urgent and "11" makes both.
    QTest::addColumn<QJsonObject>("overrides");
    QTest::addColumn<QString>("urgentFlags");
    QTest::addColumn<Pairs>("tail");  // the fields after "lastrepairpic"

    // The tail has 19 pairs. The photo fields follow from the folder that expressBody makes: one
    // file in 成品 gives finalpicnum 1, two in 汰片 give deletepicnum 2.
    QTest::newRow("no review dates") << QJsonObject() << "00"
                                     << Pairs{{"getphotodate", day(20)},
                                              {"getphotoareaid", "12"},
                                              {"CompareDate", "0"},
                                              {"kanbanareaid", "0"},
                                              {"type", "0"},
                                              {"isurgentphoto", "1"},
                                              {"isems", "2"},
                                              {"finalpicpaths", "A&B+1.jpg"},
                                              {"finalpicnum", "1"},
                                              {"deletepicpaths", "x&y+1.jpg,照片2.jpg"},
                                              {"deletepicnum", "2"},
                                              {"twosales", "1200.50"},
                                              {"one_price", "800"},
                                              {"two_price", "400.5"},
                                              {"checktruing", "0"},
                                              {"kanjingxiuareaid", "0"},
                                              {"isurgentphoto", "1"},
                                              {"role12", "5502"},
                                              {"fwqlc_num", "1"}};

    // Every product urgent: no delivery date; review dates with and without a slot id;
    // a micro-video date.
    const QJsonObject dated{
        {"comparedate", day(5)},  {"kanbanarea", QJsonObject{{"timeTxt", "09:00-12:00"}, {"timeId", "21"}}},
        {"checktruing", day(7)},  {"kanjinxiuarea", QJsonObject{{"timeTxt", "09:00-12:00"}}},
        {"t_movie_time", day(8)}, {"isurgentphoto", "0"}};
    // Against the first row the tail goes from 19 pairs to 17: getphotodate and getphotoareaid
    // drop out with no product left that isn't urgent, kanjingxiuareaid drops out because its slot
    // has no timeId, and t_movie_time is added in front.
    QTest::newRow("all urgent, dated") << dated << "11"
                                       << Pairs{{"t_movie_time", day(8)},
                                                {"CompareDate", day(5)},
                                                {"kanbanareaid", "21"},
                                                {"type", "0"},
                                                {"isurgentphoto", "0"},
                                                {"isems", "2"},
                                                {"finalpicpaths", "A&B+1.jpg"},
                                                {"finalpicnum", "1"},
                                                {"deletepicpaths", "x&y+1.jpg,照片2.jpg"},
                                                {"deletepicnum", "2"},
                                                {"twosales", "1200.50"},
                                                {"one_price", "800"},
                                                {"two_price", "400.5"},
                                                {"checktruing", day(7)},
                                                {"isurgentphoto", "0"},
                                                {"role12", "5502"},
                                                {"fwqlc_num", "1"}};
}

// The express submit's fields as the service decodes them, in order: "&", "+" and
// Chinese names intact, "=0" pairs for missing review dates, "isurgentphoto" twice,
// "isems" 2, and no "good_type", "islook_effect" or "kjxway".
void TestSubmitExpress::expressBody() {
    QFETCH(QJsonObject, overrides);
    QFETCH(QString, urgentFlags);
    QFETCH(Pairs, tail);

    m_dir.reset(new QTemporaryDir);
    // The names are chosen for the form encoding: "&" and "+" have a meaning of their own there
    // and would split or change a name sent raw. 照片2.JPG is expected in the body as 照片2.jpg, with
    // its ending in lower case.
    const QString base =
        fixtures::makeOrderFolder(m_dir->path() + "/order", {{"照片", {"DSC_1.jpg", "A&B+1.jpg"}},
                                                             {"成品", {"A&B+1.jpg"}},
                                                             {"汰片", {"x&y+1.jpg", "照片2.JPG"}}});
    // The base is set before the import, which is given no path of its own. With the two steps
    // swapped, the photo lists would not come from this folder.
    QVERIFY(OrderPaths::setOrderBase(base));
    ImageData::getInstance()->importImage(SELE);
    ProductData::m_products = {product("11", "相册", "1", urgentFlags.left(1)),
                               product("12", "框画", "1", urgentFlags.mid(1, 1))};

    open(detail(overrides));
    press();
    QVERIFY(runEnded());
    QCOMPARE(count("updategetphotodate2"), 1);

    // The 16 fields that both rows share, ending at "lastrepairpic"; the row's tail follows, which
    // makes 35 pairs for the first row and 33 for the second.
    Pairs expected{{"token", Config::token},  {"order_photo_id", "88001"},
                   {"shopid", "12"},          {"morephotonumber", "8"},
                   {"activenumber", "10"},    {"freephotonumber1", "1"},
                   {"freephotonumber2", "2"}, {"freephotonumber3", "3"},
                   {"buynumber", "5"},        {"yqnumber", "6"},
                   {"designnum", "4"},        {"companyid", "301"},
                   {"uid", "5501"},           {"order_sample_infoid", "178001"},
                   {"lastpic", "2"},          {"lastrepairpic", "3"}};
    expected << tail;
    // Compared as a list of pairs, since a map would lose both the order and the second
    // "isurgentphoto". The loop runs to the longer list and value() gives an empty pair past the
    // end, so a missing or an extra field fails as well.
    const Pairs sent = m_service->last("updategetphotodate2").fields;
    for (int i = 0; i < qMax(sent.size(), expected.size()); ++i)
        QCOMPARE(sent.value(i), expected.value(i));
}

// ---------------------------------------------------------------- runs that end early

void TestSubmitExpress::noAddress_data() {
    // The four rows mix both lock states with the shapes that are no address: an empty object, a
    // missing key, and an array even though it holds a valid address.
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QJsonValue>("address");

    QTest::newRow("open, empty object") << false << QJsonValue(QJsonObject());
    QTest::newRow("locked, empty object") << true << QJsonValue(QJsonObject());
    QTest::newRow("open, missing") << false << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("locked, an array") << true << QJsonValue(QJsonArray{kAddress});
}

// Without an address the run stops at the editor, for a locked order too: nothing is
// submitted and no sheet is fetched.
void TestSubmitExpress::noAddress() {
    QFETCH(bool, locked);
    QFETCH(QJsonValue, address);

    // Set after init, which clears the lock, and before the dialog is built.
    Config::isLocked = locked;
    m_address = address;
    open();
    press();
    QVERIFY(runEnded());
    QCOMPARE(m_boxes->texts(), QStringList{"请输入快递信息"});
    QCOMPARE(m_boxes->last().title, QString("警告"));
    // The editor is modal but does not block the caller: press() has returned while it is still on
    // screen. cleanup deletes it, as nobody closes it here.
    const QList<SettingEMSDialog*> editors = topLevels<SettingEMSDialog>();
    QCOMPARE(editors.size(), 1);
    QVERIFY(editors.first()->isModal());
    QVERIFY(editors.first()->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(editors.first()->isVisible());
    QCOMPARE(count("updategetphotodate2") + count("printems"), 0);
    QCOMPARE(m_locked->count(), 0);
    // A run that stops at the address neither sets nor clears the lock, and announces nothing.
    QCOMPARE(Config::isLocked, locked);
    QVERIFY(m_dialog && m_dialog->isVisible());
}

// A locked order goes from its address straight to the sheet: no entry checks (a
// product counted 0 passes), no submit, no question about the rejected photos; the
// lock is announced after the address and again after the sheet data.
void TestSubmitExpress::lockedOrderFetchesOnlyTheSheet() {
    Config::isLocked = true;
    // On an open order a count of 0 ends the run on a box, as the "zero" case shows, so getting
    // through to the sheet proves that the check was skipped.
    ProductData::m_products = {product("11", "相册", "0")};
    open();
    press();
    QVERIFY(runEnded());
    QCOMPARE(count("getorderaddress"), 1);
    QCOMPARE(count("updategetphotodate2"), 0);
    QCOMPARE(count("printems"), 1);
    QCOMPARE(count("postrecord"), 0);
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(m_locked->count(), 2);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
    QTRY_VERIFY(!m_dialog);
}

void TestSubmitExpress::rejectedPhotosQuestion_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("removed");

    QTest::newRow("yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("no") << int(QMessageBox::No) << false;
}

// The sheet asks whether to delete the rejected photos: Yes empties the rejected
// folder and logs it, No keeps the files and logs nothing; the order is locked and
// the sheet opens either way.
void TestSubmitExpress::rejectedPhotosQuestion() {
    QFETCH(int, answer);
    QFETCH(bool, removed);

    // b.jpg lies in both 照片 and 汰片, so there is one rejected photo to ask about and one file whose
    // fate shows which answer was taken.
    m_dir.reset(new QTemporaryDir);
    const QString base = fixtures::makeOrderFolder(m_dir->path() + "/order",
                                                   {{"照片", {"a.jpg", "b.jpg"}}, {"汰片", {"b.jpg"}}});
    QVERIFY(OrderPaths::setOrderBase(base));
    ImageData::getInstance()->importImage(SELE);
    open();
    // Queued before the press, because the question comes up in the middle of the run, while
    // runEnded() is waiting.
    m_boxes->answer(QMessageBox::StandardButton(answer));
    press();
    QVERIFY(runEnded());
    QCOMPARE(m_boxes->texts(), QStringList{"是否删除汰片？"});
    const MsgBox::Shown asked = m_boxes->last();
    QCOMPARE(asked.title, QString());
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.defaultButton, QMessageBox::Yes);
    QCOMPARE(QFile::exists(base + "汰片/b.jpg"), !removed);
    // The log request is not part of what runEnded() waits for: once the dialog is gone it may
    // still be on its way, hence the retry.
    QTRY_COMPARE(count("postrecord"), removed ? 1 : 0);
    QVERIFY(Config::isLocked);
    // One announcement for an order locked by this run, against two for an order that was locked
    // beforehand.
    QCOMPARE(m_locked->count(), 1);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
    QTRY_VERIFY(!m_dialog);
}

// ---------------------------------------------------------------- the sheet

// The sheet gets the reply's values, the last delivery date of the goods, the urgent
// date the dialog shows and a copy of the submitted products as they stand when it opens.
void TestSubmitExpress::sheetValues() {
    m_sheet = sheetReply({QJsonObject{{"getgooddate", day(20)}}, QJsonObject{{"getgooddate", day(21)}}});
    // m_products holds two products and m_submitProducts one, so the single 框画 on the sheet shows
    // which list it was copied from. The products are set before open(), which needs them for the
    // urgent date.
    ProductData::m_products = {product("11", "相册", "1", "1"), product("12", "框画")};
    ProductData::m_submitProducts = {product("12", "框画")};
    open();
    m_boxes->answer(QMessageBox::No);
    press();
    QVERIFY(runEnded());
    QTRY_VERIFY(!m_dialog);
    const QList<PrintEmsInfo*> sheets = topLevels<PrintEmsInfo>();
    QCOMPARE(sheets.size(), 1);
    PrintEmsInfo* sheet = sheets.first();
    QVERIFY(sheet->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->windowState() & Qt::WindowMaximized);
    // The goods carry day(20) and day(21) in that order, and the second is taken. The urgent date
    // checked further down is day(10), from isurgenttime in the order detail and not from the
    // sheet's reply.
    QCOMPARE(sheet->info.getgooddate, day(21));
    QCOMPARE(sheet->info.customerNames, QString("李小红 / 张先生"));
    QCOMPARE(sheet->info.customerPhones, QString("13900000002 / 13700000001"));
    QCOMPARE(sheet->info.address, QString("文三路 90 号"));
    QCOMPARE(sheet->info.countyname, QString("西湖区"));
    QCOMPARE(sheet->selectername, QString("王选片"));
    QCOMPARE(sheet->selecterphon, QString("13800138000"));
    QCOMPARE(sheet->emsdescr, QString("快递费到付"));
    QCOMPARE(sheet->orderpayforkey, QString("DD20240001"));
    QCOMPARE(sheet->comboname, QString("婚纱经典套系A"));
    QCOMPARE(sheet->servicetimes, QString("2"));
    QCOMPARE(sheet->urgentDate, day(10));
    QCOMPARE(sheet->products.size(), 1);
    QCOMPARE(sheet->products.first().goodname, QString("框画"));
}

void TestSubmitExpress::sheetWithoutProducts_data() {
    QTest::addColumn<QJsonValue>("goods");
    QTest::addColumn<bool>("locked");

    QTest::newRow("empty, locked before") << QJsonValue(QJsonArray()) << true;
    QTest::newRow("missing, locked before") << QJsonValue(QJsonValue::Undefined) << true;
    QTest::newRow("empty, submitted now") << QJsonValue(QJsonArray()) << false;
}

// No goods: the notice alone, no express-fee sheet; the submit itself is done, so the
// order is locked and the form closes.
void TestSubmitExpress::sheetWithoutProducts() {
    QFETCH(QJsonValue, goods);
    QFETCH(bool, locked);

    // Starts from a reply that is complete except for its goods, so the notice can have no other
    // cause. The undefined case then removes the key itself.
    m_sheet = sheetReply({});
    if (goods.isUndefined())
        m_sheet.remove("ordergoods");
    Config::isLocked = locked;
    open();
    m_boxes->answer(QMessageBox::No);
    press();
    QVERIFY(runEnded());
    QStringList boxes{"没有查询到任何产品"};
    // An open order is asked about the rejected photos before the notice about the products; a
    // locked one goes straight to the notice.
    if (!locked)
        boxes.prepend("是否删除汰片？");
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE(m_boxes->last().title, QString("提示"));
    QCOMPARE(count("updategetphotodate2"), locked ? 0 : 1);
    QCOMPARE(count("printems"), 1);
    QVERIFY(Config::isLocked);
    // Not an exact number, because the lock is announced a different number of times for an order
    // locked before than for one submitted now.
    QVERIFY(m_locked->count() >= 1);
    QTRY_VERIFY(!m_dialog);
    // A sheet that was created and then handed to deleteLater() would still be among the top-level
    // windows; handling the deferred deletions first keeps it out of the count.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 0);
}

// ---------------------------------------------------------------- boxes and failures

void TestSubmitExpress::runEndsOnABox_data() {
    // "setup" is a keyword that runEndsOnABox turns into a changed detail, a scripted reply or an
    // edited field. The request counts tell how far the run came: {1, 0, 0} stopped after the
    // address, {1, 1, 0} at the submit.
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("requests");  // getorderaddress, updategetphotodate2, printems

    QTest::newRow("self pick-up") << "pickup"
                                  << "请选择快递，请重新设置" << QList<int>{0, 0, 0};
    QTest::newRow("address refused") << "address refused"
                                     << "查询快递信息错误：无权查看" << QList<int>{1, 0, 0};
    QTest::newRow("address unreachable") << "address 500"
                                         << "网络请求错误\n500" << QList<int>{1, 0, 0};
    // Both products are set to 0 and their names stand in the text one after the other with
    // nothing between them: 相册 and 框画 give "相册框画".
    QTest::newRow("count 0") << "zero"
                             << "产品 相册框画 数量为0，请重新设置" << QList<int>{1, 0, 0};
    QTest::newRow("bought retouch missing") << "bought"
                                            << "请输入购买精修张数！" << QList<int>{1, 0, 0};
    QTest::newRow("compared missing") << "compared"
                                      << "请输入对比片选中张数！" << QList<int>{1, 0, 0};
    QTest::newRow("micro-video date missing") << "movie"
                                              << "请选择微影像日期" << QList<int>{1, 0, 0};
    QTest::newRow("raw count missing") << "raw"
                                       << "请填写购买毛底张数" << QList<int>{1, 0, 0};
    // 800 plus 400.5 is 1200.50 and the total is set to 1200.49, so the comparison has to be exact
    // to the cent.
    QTest::newRow("amounts differ by a cent")
        << "amounts"
        << "当消金额加复购金额必须等于本次选片金额！" << QList<int>{1, 0, 0};
    QTest::newRow("submit refused") << "submit refused"
                                    << "提交打印错误：订单已锁定" << QList<int>{1, 1, 0};
    QTest::newRow("submit unreachable") << "submit 500"
                                        << "网络请求错误\n500" << QList<int>{1, 1, 0};
    // The submit went through: the box says so.
    QTest::newRow("sheet refused") << "sheet refused"
                                   << "选片结果已提交成功，快递服务收费单未能打开：订单产品查询错误无数据\n"
                                      "再次点击“快递单”即可打开。"
                                   << QList<int>{1, 1, 1};
}

// Each box ends the run: the dialog stays open and unlocked, "快递单" comes back and
// the title is "提交打印".
void TestSubmitExpress::runEndsOnABox() {
    QFETCH(QString, setup);
    QFETCH(QString, text);
    QFETCH(QList<int>, requests);

    // Everything chosen here has to be in place before open(), apart from the two cases that edit
    // a field of the filled form.
    standin::Server& s = m_service->server();
    QJsonObject overrides;
    if (setup == "pickup")
        overrides.insert("pickuptype", "0");
    else if (setup == "address refused")
        s.script("order", "getorderaddress", Reply::fail("无权查看"));
    else if (setup == "address 500")
        s.script("order", "getorderaddress", Reply::httpError(500));
    else if (setup == "zero")
        ProductData::m_products = {product("11", "相册", "0"), product("12", "框画", "0")};
    else if (setup == "raw")
        overrides.insert("buynumber", "");
    else if (setup == "amounts")
        overrides.insert("twosales", "1200.49");
    else if (setup == "submit refused")
        s.script("order", "updategetphotodate2", Reply::fail("订单已锁定"));
    else if (setup == "submit 500")
        s.script("order", "updategetphotodate2", Reply::httpError(500));
    else if (setup == "sheet refused")
        s.script("ordernew", "printems", Reply::fail("无数据"));
    // shop_set lies beside "order", out of reach of the overrides, so the micro-video case changes
    // the finished reply. With iswyx "1" the date is asked for, and this order has none.
    QJsonObject reply = detail(overrides);
    if (setup == "movie")
        reply.insert("shop_set", QJsonObject{{"iswyx", "1"}, {"is_two_buy", "1"}});
    open(reply);
    // Loading the detail fills these fields, so they are emptied after open(). Blanks alone count
    // as no entry.
    if (setup == "bought")
        child<QLineEdit>("buyBoardLineEdit")->setText("  ");
    if (setup == "compared")
        child<QLineEdit>("yangQianLineEd")->clear();

    press();
    QVERIFY(runEnded());
    QCOMPARE(m_boxes->texts(), QStringList{text});
    QCOMPARE(m_boxes->last().title, QString("警告"));
    // Compared as one list, so a request sent after the failing step fails the test just as a
    // missing one does.
    QCOMPARE((QList<int>{count("getorderaddress"), count("updategetphotodate2"), count("printems")}),
             requests);
    QVERIFY(m_dialog && m_dialog->isVisible());
    QCOMPARE(m_dialog->windowTitle(), QString("提交打印"));
    QVERIFY(child<QPushButton>("pushButtonEMS")->isEnabled());
    // Holds for the refused sheet too, although its submit was accepted: the lock is set once the
    // sheet's data has come.
    QCOMPARE(Config::isLocked, false);
    QCOMPARE(m_locked->count(), 0);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 0);
    QCOMPARE(topLevels<SettingEMSDialog>().size(), 0);
}

// The selection submitted before a failed sheet request is submitted again by the
// next press, which then opens the sheet.
void TestSubmitExpress::newPressAfterFailedSheetSubmitsAgain() {
    // Fails the first sheet request alone; the second press gets the normal reply from the route.
    m_service->server().script("ordernew", "printems", Reply::httpError(500));
    open();
    press();
    QVERIFY(runEnded());
    QCOMPARE(m_boxes->texts(), QStringList{"选片结果已提交成功，快递服务收费单未能打开：网络请求错误\n500\n"
                                           "再次点击“快递单”即可打开。"});
    // The failed sheet leaves the dialog at the stage after the submit, with the submit's HTML
    // stored. The order is still not locked, so the next press takes the open order's road and
    // submits a second time.
    QCOMPARE(m_dialog->stage, int(SubmitStage::AfterSubmit));
    QCOMPARE(m_dialog->samepleresulthtml, QString("<p>sheet</p>"));
    QVERIFY(!Config::isLocked);

    // Queued for the second run. The first one ended before the question about the rejected photos
    // was reached, as its list of boxes shows.
    m_boxes->answer(QMessageBox::No);
    press();
    QVERIFY(runEnded());
    QCOMPARE(count("updategetphotodate2"), 2);
    QCOMPARE(count("printems"), 2);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
    QTRY_VERIFY(!m_dialog);
}

// ---------------------------------------------------------------- one run at a time

// Presses while a run is under way (the address query held) start nothing: one query,
// one submit, one sheet.
void TestSubmitExpress::doublePressRunsOneFlow() {
    open();
    m_service->server().script("order", "getorderaddress",
                               Reply::ok({{"orderaddress", kAddress}}).heldUntil("address"));
    press();
    // Waits until the address request is held at the service, so the extra presses fall for
    // certain inside the run.
    QTRY_COMPARE(m_service->server().heldCount(), 1);
    QVERIFY(!child<QPushButton>("pushButtonEMS")->isEnabled());
    press();
    // The disabled button swallows the second click, so the slot is also called directly: it has
    // to refuse a second run by itself. The QVERIFY tells that the slot was found under this name.
    QVERIFY(QMetaObject::invokeMethod(m_dialog, "on_pushButtonEMS_clicked"));
    m_boxes->answer(QMessageBox::No);
    m_service->server().release("address");
    QVERIFY(runEnded());
    QCOMPARE(count("getorderaddress"), 1);
    QCOMPARE(count("updategetphotodate2"), 1);
    QCOMPARE(count("printems"), 1);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
}

// "全部自取" chosen while the express submit runs changes nothing in the run that
// "快递" started: its sheet is fetched and opens.
void TestSubmitExpress::choiceReadAtThePress() {
    open();
    // Held at the submit, when "isems" has already been sent but the step to the sheet is still to
    // come. A run that read the radios again at that point would see "全部自取" and fetch no sheet.
    m_service->server().script("order", "updategetphotodate2",
                               Reply::ok({{"samepleresulthtml", ""}}).heldUntil("submit"));
    press();
    QTRY_COMPARE(m_service->server().heldCount(), 1);
    QCOMPARE(m_dialog->windowTitle(), QString("正在提交..."));
    QTest::mouseClick(child<QRadioButton>("radioButton"), Qt::LeftButton);
    QVERIFY(child<QRadioButton>("radioButton")->isChecked());
    m_boxes->answer(QMessageBox::No);
    m_service->server().release("submit");
    QVERIFY(runEnded());
    QCOMPARE(m_service->last("updategetphotodate2").field("isems"), QString("2"));
    QCOMPARE(count("printems"), 1);
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
}

// ---------------------------------------------------------------- the radios

// "快递" opens the delivery setting, modal and sized, also when it is checked
// already; "全部自取" opens nothing. Loading the order's detail checks a radio
// without opening anything.
void TestSubmitExpress::deliveryRadios() {
    open();
    // The detail's pickuptype "2" checks this radio. It was set by code and not by a click, so no
    // delivery setting is open yet.
    QVERIFY(child<QRadioButton>("radioButton_isEMS")->isChecked());
    QVERIFY(child<QRadioButton>("radioButton_isPartEMS")->isHidden());
    QCOMPARE(topLevels<SetProExpress>().size(), 0);

    // The radio is already checked, so this click does not change its state. The setting therefore
    // has to open on the click itself and not on a toggle.
    QTest::mouseClick(child<QRadioButton>("radioButton_isEMS"), Qt::LeftButton);
    QCOMPARE(topLevels<SetProExpress>().size(), 1);
    SetProExpress* setting = topLevels<SetProExpress>().first();
    QVERIFY(setting->isModal());
    QVERIFY(setting->isVisible());
    QVERIFY(setting->testAttribute(Qt::WA_DeleteOnClose));
    // The minimum size grows with the UI scale and is cut to whole pixels: a scale of 1.25 gives
    // 1250 by 750.
    QCOMPARE(setting->minimumSize(), QSize(int(1000 * g_uiScale), int(600 * g_uiScale)));
    QTRY_COMPARE(count("ordergoods"), 1);
    setting->close();
    QTRY_COMPARE(topLevels<SetProExpress>().size(), 0);

    QTest::mouseClick(child<QRadioButton>("radioButton"), Qt::LeftButton);
    QVERIFY(!child<QRadioButton>("radioButton_isEMS")->isChecked());
    // mouseClick hands the event straight to the radio, so the modal setting opened by the first
    // click does not hold up the second, and two settings are open afterwards.
    QTest::mouseClick(child<QRadioButton>("radioButton_isEMS"), Qt::LeftButton);
    QTest::mouseClick(child<QRadioButton>("radioButton_isEMS"), Qt::LeftButton);
    QCOMPARE(topLevels<SetProExpress>().size(), 2);
    QCOMPARE(m_boxes->count(), 0);
}

// ---------------------------------------------------------------- the sample studio

// The sample order's road: "快递" opens the delivery setting, two products get 李芳's
// address through the address book, the order-wide lists hold it, and "快递单"
// submits, locks the order and opens the express-fee sheet, which lists both products
// under that address, and the set flagged for express in the products panel with its
// parts under the order's own address.
void TestSubmitExpress::sampleStudioRoad() {
    // Undoes what init prepared for the scripted tests. The product lists have to start empty,
    // since their filling is what shows below that the delivery setting has loaded.
    setShopSwitches("");
    ProductData::m_products.clear();
    ProductData::m_submitProducts.clear();
    // The set goes by express from the products panel, before any address was given.
    QCOMPARE(
        postAndWait(Config::urlUpdateIsEms, ProductRequests::isEms("7003", "1")).value("code").toString(),
        QString("1"));
    build();
    // Nothing was pressed yet; here the call just waits until the dialog is idle and its button
    // enabled.
    QVERIFY(runEnded());
    QVERIFY(m_boxes->texts().isEmpty());

    QTest::mouseClick(child<QRadioButton>("radioButton_isEMS"), Qt::LeftButton);
    QCOMPARE(topLevels<SetProExpress>().size(), 1);
    SetProExpress* setting = topLevels<SetProExpress>().first();
    // No reply left is not enough by itself, as that also holds before a request is sent; the
    // filled product list shows that the load was handled.
    QTRY_VERIFY(setting->findChildren<QNetworkReply*>().isEmpty() && !ProductData::m_products.isEmpty());
    QTableView* table = setting->findChild<QTableView*>("tableView");
    // The signal is emitted by hand, so the cells need not be laid out or visible. Rows 0 and 1
    // are picked, the two products that are to share one address.
    emit table->clicked(table->model()->index(0, 2));
    emit table->clicked(table->model()->index(1, 2));
    QTest::mouseClick(setting->findChild<QPushButton*>("pb_express"), Qt::LeftButton);
    QCOMPARE(topLevels<SetExpressAddress>().size(), 1);
    SetExpressAddress* book = topLevels<SetExpressAddress>().first();
    QTRY_VERIFY(book->findChildren<QNetworkReply*>().isEmpty() &&
                book->findChild<QTableView*>("tableView")->model()->rowCount() == 2);
    QTableView* addresses = book->findChild<QTableView*>("tableView");
    emit addresses->clicked(addresses->model()->index(1, 2));  // 李芳
    // The products were loaded before, so the number is noted first. One more load after the
    // address is given is the proof that the setting reloads its list.
    const int loads = count("ordergoods");
    QTest::mouseClick(book->findChild<QPushButton*>("pb_submit"), Qt::LeftButton);
    QTRY_COMPARE(count("ordergoods"), loads + 1);
    // First the reload must have been sent, then answered. Waiting for the answer alone could pass
    // before the request had left, and the loop below would read the old products.
    QTRY_VERIFY(setting->findChildren<QNetworkReply*>().isEmpty());
    for (int row : {0, 1}) {
        QVERIFY(ProductData::m_products.at(row).isems);
        QCOMPARE(ProductData::m_submitProducts.at(row).orderaddress.name, QString("李芳"));
    }
    book->close();
    setting->close();
    QTRY_COMPARE(topLevels<SetProExpress>().size(), 0);

    // Forgets earlier boxes, so the comparison after the run sees the boxes of the run and no
    // others.
    m_boxes->clear();
    m_boxes->answer(QMessageBox::No);
    press();
    QVERIFY(runEnded());
    QVERIFY2(m_boxes->texts() == QStringList{"是否删除汰片？"}, qPrintable(m_boxes->texts().join("|")));
    QCOMPARE(count("updategetphotodate2"), 1);
    QCOMPARE(m_service->last("updategetphotodate2").field("isems"), QString("2"));
    QVERIFY(Config::isLocked);
    // Asks the studio behind the service as well, because Config::isLocked shows only the client's
    // side of the lock.
    QCOMPARE(m_service->studio()->orderLockState("88001"), QString("1"));
    QCOMPARE(topLevels<PrintEmsInfo>().size(), 1);
    PrintEmsInfo* sheet = topLevels<PrintEmsInfo>().first();
    QCOMPARE(sheet->info.customerNames, QString("李小红 / 王小明"));
    QCOMPARE(sheet->info.customerPhones, QString("13900002222 / 13800001111"));
    QCOMPARE(sheet->info.address, QString("文三路 90 号"));  // the order's default address
    QCOMPARE(sheet->products.size(), ProductData::m_submitProducts.size());
    // Each product keeps its own address on the sheet, while the sheet's info holds the address of
    // the order as a whole; the two differ here on purpose of the check.
    QCOMPARE(sheet->products.at(1).orderaddress.name, QString("李芳"));
    // The sheet finishes loading after it has opened, and its title tells when. The HTML is read
    // after that, with a long limit for a slow machine.
    QTRY_COMPARE_WITH_TIMEOUT(sheet->windowTitle(), QString("快递服务收费单"), 30000);
    const QString html = sheet->getHTMLString();
    QVERIFY(html.contains("人民路 1288 号 3 幢"));
    // The name is escaped the same way as in the sheet's HTML; a name with "&" or "<" would not be
    // found in its raw form.
    QVERIFY(html.contains(ProductData::m_products.at(0).goodname.toHtmlEscaped()));
    // The set went to the order's address with its parts, each with a row of its own.
    QVERIFY(html.contains("文三路 90 号"));
    // The totals 2 and 3 belong to the two address groups, so a part counted under the wrong
    // address would change them. QVERIFY2 names the row that was not found.
    for (const char* row : {"<td align=\"left\">亲子套装-水晶摆台 8寸</td>",
                            "<td align=\"left\">亲子套装-钱包照 3寸</td>", "产品总数:2件", "产品总数:3件"})
        QVERIFY2(html.contains(QString::fromUtf8(row)), row);
    QTRY_VERIFY(!m_dialog);
}

// Creates the QApplication and runs the slots in the order declared, with init and cleanup around
// each data row, so every row starts with a fresh service and dialog.
QTEST_MAIN(TestSubmitExpress)
#include "tst_submitexpress.moc"
