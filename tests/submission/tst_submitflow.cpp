// The submit of the submit dialog against the stand-in: the bodies it posts from the
// loaded form, the checks that stop it before anything is sent, the express address
// check, one flow per press, the rejected photos removed after a submit (and only
// there), the order detail after the submit that locks the order and opens the
// production sheet, its failures, a late load answer, and the sample studio keeping
// what was submitted.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "express/settingemsdialog.h"
#include "fixtures.h"
#include "formbody.h"
#include "httprequest.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "products/productrows.h"
#include "samplesession.h"
#include "session.h"
#include "smalldisk.h"
#include "standinfixture.h"
#include "submitgolden.h"
#include "submission/SubmitandPrint.h"
#include "submission/rejectedremoval.h"
#include "submission/webviewwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

#include <sys/mount.h>

using standin::Reply;
using standin::Request;

// The tables of submitErrors and failedAfterSubmit carry a Reply as a column, and QTest keeps
// column values in a QVariant. That needs the metatype declared, at global scope and before the
// first addColumn<Reply>().
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// The merge is shallow: a key present in both takes the whole value from more, nested objects
// included. An override of shop_set therefore has to repeat the keys it wants to keep, as the
// "noTwoBuy" case does with iswyx. base is a copy, so the caller's object stays as it was.
QJsonObject with(QJsonObject base, const QJsonObject& more) {
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// A successful order detail of an open order, with the sheet's keys; changed by the overrides.
QJsonObject detailReply(const QJsonObject& orderOverrides = {}, const QJsonObject& rootOverrides = {}) {
    // The amounts fit each other, 800.00 + 400.50 = 1200.50, so the loaded form passes the sum
    // rule that is_two_buy "1" switches on. The counts (10, 1, 2, 3, 4, 5, 6, 8) and the slot ids
    // (31, 22, 12) differ, so two fields swapped in a body or on the sheet fail a comparison.
    const QJsonObject order{
        {"checktruing", "2030-06-07"},
        {"kanjinxiuarea", QJsonObject{{"timeTxt", "09:00-12:00"}, {"timeId", "31"}}},
        {"kanjingxiu_timearea", "09:00-12:00"},
        {"isurgenttime", "2030-06-10"},
        {"comparedate", "2030-06-05"},
        {"kanbanarea", QJsonObject{{"timeTxt", "13:30-17:30"}, {"timeId", "22"}}},
        {"kanban_timearea", "13:30-17:30"},
        {"t_movie_time", "2030-06-08"},
        {"activenumber", "10"},
        {"freephotonumber1", "1"},
        {"freephotonumber2", "2"},
        {"freephotonumber3", "3"},
        {"designnum", "4"},
        {"buynumber", "5"},
        {"yqnumber", "6"},
        {"one_price", "800.00"},
        {"two_price", "400.50"},
        {"twosales", "1200.50"},
        {"totaltwosales", "3600.00"},
        {"pickuptime", "2030-06-20"},
        {"getphotoarea", QJsonObject{{"timeTxt", "13:30-17:30"}, {"timeId", "12"}}},
        {"morephotonumber", "8"},
        {"isurgentphoto", "1"},
        {"kjxway", "2"},
        {"islook_effect", "2"},
        {"good_type", "3"},
        {"pickuptype", "0"},
        {"type", "0"},
        {"role12", "5502"},
        // What the production sheet prints.
        {"shopname", "样片旗舰店"},
        {"wname", "李小红"},
        {"mname", "王小明"},
        {"wphone", "13900002222"},
        {"mphone", "13800001111"},
        {"selectphoto", "王选片"},
        {"selectphotodate", "2030-06-01"},
        {"sampledate_timearea", "上午"},
        {"getphotodate_html", "2030-06-20"},
        {"pickuptime_timearea", "13:30-17:30"},
        {"pay_type", "微信"},
        {"order_price", "5999.00"},
        {"goodpnumber", "30"},
        {"sjrname", "李小红"},
        {"provinceid", QJsonObject{{"areaname", "广东省"}}},
        {"cityid", QJsonObject{{"areaname", "深圳市"}}},
        {"areaid", QJsonObject{{"areaname", "南山区"}}},
        {"address", "科技园路 8 号"},
        {"phototype", "3"},
    };
    // What lies outside the order object: shop rules, the consultants for the selector and the
    // service list. Order overrides are merged one level down, root overrides last, so a root
    // override of "order" would replace the merged order as a whole.
    const QJsonObject root{
        {"code", "1"},
        {"message", "ok"},
        {"order", with(order, orderOverrides)},
        {"shop_set", QJsonObject{{"iswyx", "1"}, {"is_two_buy", "1"}}},
        {"isxps", "1"},
        {"role12data", QJsonArray{QJsonObject{{"name", "李选片"}, {"id", "5501"}},
                                  QJsonObject{{"name", "王选片"}, {"id", "5502"}}}},
        {"isprintdelwarn", "1"},
        {"editfahuo", 1},
        {"editkanban", 1},
        {"editkanjingxiu", 1},
        {"servicetime", QJsonArray{QJsonObject{{"goods", QJsonArray{QJsonObject{{"id", "11"}}}},
                                               {"urgentgoods", QJsonArray{QJsonObject{{"id", "12"}}}},
                                               {"order_sample_infoservicetimes", "1"},
                                               {"role12name", "王选片"}}}},
        {"count_order_sample_infoservicetimes", "1"},
    };
    return with(root, rootOverrides);
}

// The body of the loaded form above, decoded, in order.
QStringList expectedBody() {
    // Starts from the shared golden body and puts in what this fixture makes of it.
    // lastrepairpic=3 is the two finished photos plus the one rejected, and the file lists are
    // joined with commas, with "&" and "+" in a name surviving the form encoding.
    return golden::edited(golden::selectionSubmit(), {"token=" + Config::token,
                                                      "order_photo_id=88001",
                                                      "order_sample_infoid=178001",
                                                      "lastpic=3",
                                                      "lastrepairpic=3",
                                                      "getphotodate=2030-06-20",
                                                      "t_movie_time=2030-06-08",
                                                      "CompareDate=2030-06-05",
                                                      "checktruing=2030-06-07",
                                                      "kjxway=2",
                                                      "finalpicpaths=a&b+婚纱.jpg,img_1.jpg",
                                                      "deletepicpaths=r1.jpg"});
}

// Keeps the fields in the order they arrived, so comparing two lists also catches a field that
// moved, was added or was sent twice.
QStringList pairsOf(const Request& r) {
    QStringList out;
    for (const auto& field : r.fields)
        out << field.first + "=" + field.second;
    return out;
}

// The name doubles as the id, which keeps messages that list products short. The picture list
// stays empty, so unless a test fills picpath no photo counts as used by a product.
Product product(const QString& name, const QString& amount, const QString& urgent) {
    Product p;
    p.id = name;
    p.goodname = name;
    p.goodamount = amount;
    p.isurgent = urgent;
    return p;
}

// Every file below a folder, relative to it, through the links too.
QStringList entriesBelow(const QString& folder) {
    // A link to a file is listed under the link's own name, and files behind a link to a folder
    // appear below that link. The list is sorted because QDirIterator promises no order, and a
    // missing folder gives an empty list.
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

}  // namespace

// The tests share one pattern: script the answers, open the dialog, press the button, wait for the
// flow to end or the dialog to vanish, then look at the recorded boxes, the requests and the disk.
// Answers scripted for the same action are used up in the order they were scripted, so the load's
// order detail has to come before the one that follows a submit. A submit answered with "stop
// here" ends the flow right after its body was recorded.
class TestSubmitFlow : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after each data row, not just once per test function,
    // so rows do not inherit each other's order or settings.
    void init();
    void cleanup();

    void bodies_data();
    void bodies();
    void noSelectorEntrySendsZero();
    void refusals_data();
    void refusals();
    void blankReviewButton_data();
    void blankReviewButton();
    void expressWithoutAddress_data();
    void expressWithoutAddress();
    void onePressOneFlow_data();
    void onePressOneFlow();
    void submitErrors_data();
    void submitErrors();

    void folderToEmpty_data();
    void folderToEmpty();
    void rejectedPhotos_data();
    void rejectedPhotos();
    void unremovableFilesNamedOnce();
    void usedPhotosKept_data();
    void usedPhotosKept();

    void afterSubmit();
    void failedAfterSubmit_data();
    void failedAfterSubmit();
    void lateLoadAnswerStaysLoad();
    void userWorkOutlivesLateLoad();
    void sampleStudioKeepsTheSubmit();

private:
    // The server belongs to m_service, so this can be used only after init has filled that
    // pointer.
    standin::Server& server() { return m_service->server(); }
    // Builds the dialog with the order detail answered by reply and waits until the
    // reply has been handled.
    void open(const QJsonObject& reply = detailReply());
    // Sends a real click, which a disabled button ignores. Tests that must reach the slot in spite
    // of that invoke it by name.
    void press() { QTest::mouseClick(button(), Qt::LeftButton); }
    // Looked up afresh through m_dialog, so it may be called only while the dialog lives. After a
    // successful submit the dialog is gone and m_dialog is null.
    QPushButton* button() { return m_dialog->findChild<QPushButton*>("pushButton_2"); }
    // Finds a widget by object name and type. A wrong name or type yields null, and the callers
    // use the result without a check, so a widget renamed in the form has to be renamed here as
    // well.
    template <typename T>
    T* child(const char* name) {
        return m_dialog->findChild<T*>(QString::fromLatin1(name));
    }
    // Waits until the dialog's submit flow has ended (or the dialog is gone).
    void waitFlowEnded() { QTRY_VERIFY_WITH_TIMEOUT(!m_dialog || !m_dialog->isSubmitting(), 10000); }
    // The rejected folder of the fixture order: r1.jpg, a hidden file, a subfolder with
    // a photo, a link to a folder outside the order and a link to a file outside it.
    void makeRejected();

    // Owns the server and the sample studio that answer the dialog's requests. Opened in init and
    // closed in cleanup, after the last request has ended.
    std::unique_ptr<StandInFixture> m_service;
    // Collects the message boxes, so a test can compare their texts, titles and number without
    // anyone pressing OK.
    std::unique_ptr<BoxRecorder> m_boxes;
    // Holds the order's folders and the folder outside the order. Resetting it removes everything
    // from disk, so it goes after the threads that may still read the photos.
    std::unique_ptr<QTemporaryDir> m_root;
    // A folder beside the order with a trailing slash, the target of the links made by
    // makeRejected. Its keep.jpg must survive every removal.
    QString m_outside;
    // Handed to fixtures::nextOrder for each row and not reset between them.
    int m_orders = 0;
    // A QPointer because the dialog deletes itself on closing. The pointer turning null is how the
    // tests notice that a submit went through to its end.
    QPointer<SubmitandPrint> m_dialog;
};

// Config, ProductData and ImageData are shared by the whole process, so everything a row may have
// changed is set again here, before any dialog is built.
void TestSubmitFlow::init() {
    QVERIFY(openSampleSession(m_service, m_boxes, true));
    Config::isLocked = false;
    Config::isPrintDelWarn = false;
    Config::photoType = "0";
    // All optional rows are shown, so their entry checks apply. The "hidden" case sets the same
    // list to "0", and a switch added here belongs there too.
    for (QString* s : {&Config::showKjxWay, &Config::showIsKxg, &Config::showGoodType, &Config::showBuyJx,
                       &Config::showBuyMd, &Config::showDbpxz, &Config::showDesign, &Config::showGiveJx,
                       &Config::showWzf, &Config::showIdPhoto, &Config::showSupport})
        *s = "1";
    // One ordinary and one urgent product, both with a count above zero: the count check passes,
    // and because not all are urgent the delivery date is part of the body.
    ProductData::m_products = {product("11", "1", "0"), product("12", "2", "1")};

    // The order: three raw photos, two finished ones (one with "&", "+" and Chinese in
    // its name), one rejected.
    m_root.reset(new QTemporaryDir);
    QVERIFY(m_root->isValid());
    // Sets up the order below the temporary folder. The photos after it are written through
    // OrderPaths, so this has to come first.
    const QString base = fixtures::nextOrder(m_root->path(), m_orders);
    QVERIFY(!base.isEmpty());
    for (const char* name : {"r1.jpg", "r2.jpg", "r3.jpg"})
        QVERIFY(fixtures::writeJpeg(OrderPaths::originalDir() + name));
    for (const QString& name : {QString("img_1.jpg"), QString("a&b+婚纱.jpg")})
        QVERIFY(fixtures::writeJpeg(OrderPaths::fineDir() + name));
    QVERIFY(fixtures::writeJpeg(OrderPaths::rejectedDir() + "r1.jpg"));
    // Inside the temporary folder, so it is cleaned up with it, but outside the order, so nothing
    // the submit does may touch it.
    m_outside = m_root->path() + "/outside/";
    QVERIFY(fixtures::writeJpeg(m_outside + "keep.jpg"));
    // Runs after the files are written, because the album is filled from what lies on disk.
    // cleanup empties the album again.
    ImageData::getInstance()->importImage(1);
}

// The order matters: windows first, then running requests, then worker threads, and only then the
// session, the album and the folder that those may still be using.
void TestSubmitFlow::cleanup() {
    // Deletes a dialog that a failed or refused submit left open. After a successful one the
    // pointer is null, and deleting null does nothing.
    delete m_dialog.data();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Sheets and address editors are windows of their own that outlive the dialog. Left open,
        // they would be counted by topLevels() in the next row.
        if (qobject_cast<WebViewWindow*>(w) || qobject_cast<SettingEMSDialog*>(w)) {
            // With the attribute off, close() does not schedule a deletion of its own beside the
            // explicit delete that follows.
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            w->close();
            delete w;
        }
    }
    // Requests may still be under way after the dialog is gone, such as the log entry for removed
    // photos. They have to end while their server still answers.
    QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, 10000);
    QThreadPool::globalInstance()->waitForDone();
    closeSampleSession(m_service, m_boxes);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    m_root.reset();
    Config::isLocked = false;
}

// For tests that need a loaded form. Those that hold the load answer back build the dialog
// themselves, since the wait at the end would time out.
void TestSubmitFlow::open(const QJsonObject& reply) {
    // Scripted before the dialog exists, because the dialog asks for the order on its own as it
    // comes up.
    server().script("order", "orderdetail", Reply::json(reply));
    m_dialog = new SubmitandPrint(nullptr);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    // The dialog's replies are its children until they have been handled, so finding none means
    // that the form is filled or that the load has failed.
    QTRY_VERIFY(m_dialog->findChildren<QNetworkReply*>().isEmpty());
}

// Adds to the r1.jpg that init wrote. The two links are the delicate part: a removal that followed
// them would delete keep.jpg outside the order.
void TestSubmitFlow::makeRejected() {
    const QString rejected = OrderPaths::rejectedDir();
    QVERIFY(fixtures::writeJpeg(rejected + ".hidden.jpg"));
    QVERIFY(fixtures::writeJpeg(rejected + "sub/r2.jpg"));
    QVERIFY(QFile::link(m_outside, rejected + "outside"));
    QVERIFY(QFile::link(m_outside + "keep.jpg", rejected + "link.jpg"));
}

// ---------------------------------------------------------------- the bodies

void TestSubmitFlow::bodies_data() {
    // Names the branch in bodies() that prepares the row. An empty name submits the form just as
    // it was loaded.
    QTest::addColumn<QString>("change");
    // The expected body: the loaded form's body with these keys dropped and these
    // fields given new values in place.
    QTest::addColumn<QStringList>("dropped");
    // Entries are "key=value" and take the place of the field with that key, so the expected order
    // does not move.
    QTest::addColumn<QStringList>("replaced");

    QTest::newRow("unlocked") << "" << QStringList() << QStringList();
    // A locked order leaves the two photo counts out altogether instead of sending them as zero.
    QTest::newRow("locked") << "locked" << QStringList{"lastpic", "lastrepairpic"} << QStringList();
    // With no ordinary product left there is nothing to fetch on a normal date, so both the date
    // and its slot id are left out.
    QTest::newRow("every product urgent")
        << "allUrgent" << QStringList{"getphotodate", "getphotoareaid"} << QStringList();
    // Product 11 is not urgent, so the date field still goes out, but empty, while the slot id is
    // left out. Compare the row above, where both are missing.
    QTest::newRow("some urgent, no delivery date")
        << "noDelivery" << QStringList{"getphotoareaid"} << QStringList{"getphotodate="};
    // Missing review dates are sent as "0", for date and slot alike, unlike the missing delivery
    // date, which is sent empty.
    QTest::newRow("no review dates") << "noReviews" << QStringList()
                                     << QStringList{"CompareDate=0", "kanbanareaid=0", "checktruing=0",
                                                    "kanjingxiuareaid=0"};
    // The date is known and only its slot has no id. Then the slot field is dropped, not sent as
    // "0", and the date stays.
    QTest::newRow("review dates without slot id")
        << "noReviewSlots" << QStringList{"kanbanareaid", "kanjingxiuareaid"} << QStringList();
    QTest::newRow("no 是否看效果 checked")
        << "noLookEffect" << QStringList() << QStringList{"islook_effect="};
    // Hiding rows changes only what the user sees. The values loaded from the order are sent all
    // the same, so nothing is dropped or replaced.
    QTest::newRow("rows hidden by the shop") << "hidden" << QStringList() << QStringList();
    QTest::newRow("express, with an address") << "express" << QStringList() << QStringList{"isems=2"};
    // A lone "." is sent as an empty amount and counts as nothing in the sum: 0 + 1200.50 equals
    // the loaded twosales of 1200.50, so the submit is not stopped.
    QTest::newRow("an amount of the order that is no amount")
        << "pointAmount" << QStringList() << QStringList{"one_price=", "two_price=1200.50"};
    // Selector index 1 gives 5501, the first consultant of role12data, so entry 0 is not one of
    // them. The typed 1200.5 goes out as typed, without a second decimal, and still equals 800.00
    // + 400.50.
    QTest::newRow("values changed in the form")
        << "typed" << QStringList() << QStringList{"morephotonumber=12", "twosales=1200.5", "role12=5501"};
}

void TestSubmitFlow::bodies() {
    QFETCH(QString, change);
    QFETCH(QStringList, dropped);
    QFETCH(QStringList, replaced);

    QJsonObject order;
    // Lock state, products and row switches are put in place before open(), so the dialog is built
    // and loaded with them.
    if (change == "locked")
        Config::isLocked = true;
    if (change == "allUrgent")
        ProductData::m_products = {product("11", "1", "1"), product("12", "1", "1")};
    if (change == "noDelivery")
        order = {{"pickuptime", ""}, {"getphotoarea", QJsonObject{}}};
    if (change == "noReviews")
        order = {{"comparedate", ""},
                 {"kanbanarea", QJsonObject{}},
                 {"checktruing", ""},
                 {"kanjinxiuarea", QJsonObject{}}};
    if (change == "noReviewSlots")
        order = {{"kanbanarea", QJsonObject{{"timeTxt", "13:30-17:30"}}},
                 {"kanjinxiuarea", QJsonObject{{"timeTxt", "09:00-12:00"}}}};
    if (change == "noLookEffect")
        order = {{"islook_effect", ""}};
    if (change == "express")
        order = {{"pickuptype", "2"}};
    if (change == "pointAmount")
        order = {{"one_price", "."}, {"two_price", "1200.50"}};
    if (change == "hidden") {
        for (QString* s : {&Config::showKjxWay, &Config::showIsKxg, &Config::showGoodType, &Config::showBuyJx,
                           &Config::showBuyMd, &Config::showDbpxz, &Config::showDesign, &Config::showGiveJx,
                           &Config::showWzf, &Config::showIdPhoto, &Config::showSupport})
            *s = "0";
    }
    open(detailReply(order));
    // Set after the load, since setText() is no user input and the order detail would otherwise
    // fill these fields over it.
    if (change == "typed") {
        child<QLineEdit>("buyBoardLineEdit")->setText("12");
        child<QLineEdit>("bcxppirce_lineEdit")->setText("1200.5");
        child<QComboBox>("comboBox_xps")->setCurrentIndex(1);
    }
    // Scripted for all rows, but used only by the express one. The request count further down
    // proves that a pick-up order never asks for an address.
    server().script("order", "getorderaddress", Reply::ok({{"orderaddress", QJsonObject{{"id", "7"}}}}));
    // The refusal leaves the body on record and stops the flow before photos are removed or the
    // order is asked for again.
    server().script("order", "updategetphotodate2", Reply::fail("stop here"));
    press();
    waitFlowEnded();
    QCOMPARE(m_boxes->texts(), QStringList{"提交打印错误：stop here"});
    QCOMPARE(server().requests("getorderaddress").size(), change == "express" ? 1 : 0);

    const QStringList expected = golden::edited(expectedBody(), replaced, dropped);
    const QList<Request> sent = server().requests("updategetphotodate2");
    QCOMPARE(sent.size(), 1);
    // Compares the complete list, so a superfluous field or a changed order fails as well as a
    // wrong value.
    QCOMPARE(pairsOf(sent.first()), expected);
    QCOMPARE(sent.first().header("Content-Type"), QString("application/x-www-form-urlencoded"));
}

// After a failed load the consultant list is empty: "0" goes out, not an empty id.
void TestSubmitFlow::noSelectorEntrySendsZero() {
    // The order is present in the answer, but code "0" marks it as failed, so neither the form nor
    // the consultant list is filled from it.
    open(detailReply({}, {{"code", "0"}, {"message", "订单不存在"}}));
    QCOMPARE(child<QComboBox>("comboBox_xps")->count(), 0);
    // The failed load leaves the amounts empty, and an empty selection amount would stop the
    // submit before it is sent.
    child<QLineEdit>("bcxppirce_lineEdit")->setText("100");
    // The count fields are empty too. With their rows switched off they are not checked, and the
    // flow gets as far as the body.
    Config::showBuyJx = Config::showDbpxz = Config::showBuyMd = "0";
    server().script("order", "updategetphotodate2", Reply::fail("stop here"));
    press();
    waitFlowEnded();
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    QCOMPARE(m_service->last("updategetphotodate2").field("role12"), QString("0"));
}

// ---------------------------------------------------------------- the checks

void TestSubmitFlow::refusals_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("message");  // empty: the submit goes out

    // A and B have count 0 and are named together without a separator, in list order; C, with
    // count 1, is skipped. That B is urgent makes no difference.
    QTest::newRow("two products with count 0") << "zeroCount"
                                               << "产品 AB 数量为0，请重新设置";
    // The field holds two spaces, not nothing, so the check has to ignore blanks.
    QTest::newRow("bought retouch count blank") << "bought"
                                                << "请输入购买精修张数！";
    QTest::newRow("comparison count empty") << "compared"
                                            << "请输入对比片选中张数！";
    QTest::newRow("micro-video date missing") << "movie"
                                              << "请选择微影像日期";
    QTest::newRow("selection amount empty") << "sales"
                                            << "请填写二销总额";
    // All three amounts are a lone ".". That counts as no amount, so the message is the one for an
    // empty field and not the one about the sum.
    QTest::newRow("amounts a point") << "points"
                                     << "请填写二销总额";
    QTest::newRow("raw count empty") << "raw"
                                     << "请填写购买毛底张数";
    // 100 + 50 = 150, but the selection amount says 149.
    QTest::newRow("amounts do not add up") << "149"
                                           << "当消金额加复购金额必须等于本次选片金额！";
    // None of these decimals has an exact binary form, so a plain comparison of doubles cannot be
    // relied on for 10.1 + 20.2 and 30.3. The amounts must still count as equal.
    QTest::newRow("10.1 + 20.2 = 30.3") << "cents"
                                        << "";
    // The same 100, 50 and 149 as above, now with is_two_buy "0" in the answer, go through.
    QTest::newRow("amounts not compared without the rule") << "noTwoBuy"
                                                           << "";
    // The only product has count 0, which would stop an order that is still open.
    QTest::newRow("locked order skips the entry checks") << "locked"
                                                         << "";
}

void TestSubmitFlow::refusals() {
    QFETCH(QString, change);
    QFETCH(QString, message);

    QJsonObject root;
    if (change == "zeroCount")
        ProductData::m_products = {product("A", "0", "0"), product("C", "1", "0"), product("B", "0", "1")};
    // The whole shop_set is replaced, so iswyx has to be given again although only is_two_buy
    // changes.
    if (change == "noTwoBuy")
        root = {{"shop_set", QJsonObject{{"iswyx", "1"}, {"is_two_buy", "0"}}}};
    if (change == "locked") {
        Config::isLocked = true;
        ProductData::m_products = {product("A", "0", "0")};
    }
    open(detailReply({}, root));
    if (change == "bought")
        child<QLineEdit>("buyBoardLineEdit")->setText("  ");
    if (change == "compared")
        child<QLineEdit>("yangQianLineEd")->clear();
    if (change == "movie")
        child<QPushButton>("pb_wyxdate")->setText("");
    if (change == "sales")
        child<QLineEdit>("bcxppirce_lineEdit")->clear();
    if (change == "raw")
        child<QLineEdit>("originPhotoNum")->clear();
    if (change == "149" || change == "noTwoBuy") {
        child<QLineEdit>("le_dxppirce")->setText("100");
        child<QLineEdit>("le_fgpirce")->setText("50");
        child<QLineEdit>("bcxppirce_lineEdit")->setText("149");
    }
    // Set as the order detail would, past the fields' validator.
    if (change == "points") {
        for (const char* amount : {"le_dxppirce", "le_fgpirce", "bcxppirce_lineEdit"})
            child<QLineEdit>(amount)->setText(".");
    }
    if (change == "cents") {
        child<QLineEdit>("le_dxppirce")->setText("10.1");
        child<QLineEdit>("le_fgpirce")->setText("20.2");
        child<QLineEdit>("bcxppirce_lineEdit")->setText("30.3");
    }
    // Remembered to show that a refusal leaves the user's entry alone, including the blanks of the
    // "bought" row.
    const QString before = child<QLineEdit>("buyBoardLineEdit")->text();
    server().script("order", "updategetphotodate2", Reply::fail("stop here"));
    press();
    waitFlowEnded();

    // No message expected means that the checks let the flow pass: the submit reached the server,
    // and the only box is the one for its scripted refusal.
    if (message.isEmpty()) {
        QCOMPARE(m_boxes->texts(), QStringList{"提交打印错误：stop here"});
        QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{message});
        QCOMPARE(m_boxes->last().title, QString("警告"));
        // The warning is shown without a parent window.
        QVERIFY(!m_boxes->last().hasParent);
        QCOMPARE(server().requests("updategetphotodate2").size(), 0);
        QCOMPARE(child<QLineEdit>("buyBoardLineEdit")->text(), before);
    }
    // Refused by a check or by the server, the dialog ends in the same state: button on, title
    // restored and stage still Load, so the next press starts from the beginning.
    QVERIFY(button()->isEnabled());
    QCOMPARE(m_dialog->windowTitle(), QString("提交打印"));
    QCOMPARE(m_dialog->stage, int(SubmitStage::Load));
}

void TestSubmitFlow::blankReviewButton_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    // The comparison is with the exact text. One more blank at the end, as in the next row, makes
    // it an ordinary button text that stays.
    QTest::newRow("exactly \" :00\" is cleared") << " :00"
                                                 << "";
    QTest::newRow("\" :00 \" is kept") << " :00 "
                                       << " :00 ";
}

// The review buttons are cleaned once the products pass, even when a count check then stops.
void TestSubmitFlow::blankReviewButton() {
    QFETCH(QString, text);
    QFETCH(QString, after);
    open();
    // Both buttons get the same text, and the empty count field then stops the flow, so whatever
    // changed on them was changed before the count checks and without anything being sent.
    child<QPushButton>("pushButton_checkBoardDate")->setText(text);
    child<QPushButton>("pushButton_preciseRepairDate")->setText(text);
    child<QLineEdit>("buyBoardLineEdit")->clear();
    press();
    waitFlowEnded();
    QCOMPARE(m_boxes->texts(), QStringList{"请输入购买精修张数！"});
    QCOMPARE(child<QPushButton>("pushButton_checkBoardDate")->text(), after);
    QCOMPARE(child<QPushButton>("pushButton_preciseRepairDate")->text(), after);
}

// Three successful answers without a usable address. They differ in shape, so the check may
// neither rely on the key being there nor on its value being an object.
void TestSubmitFlow::expressWithoutAddress_data() {
    QTest::addColumn<QJsonObject>("reply");
    QTest::newRow("empty address") << QJsonObject{{"orderaddress", QJsonObject{}}};
    QTest::newRow("no address key") << QJsonObject{};
    QTest::newRow("address not an object") << QJsonObject{{"orderaddress", QJsonArray{}}};
}

void TestSubmitFlow::expressWithoutAddress() {
    QFETCH(QJsonObject, reply);
    // Pick-up type "1" selects express here, as "2" does in other tests. The radio button is
    // checked first to make sure the address query will happen at all.
    open(detailReply({{"pickuptype", "1"}}));
    QVERIFY(child<QRadioButton>("radioButton_isEMS")->isChecked());
    server().script("order", "getorderaddress", Reply::ok(reply));
    press();
    // The address query takes a round trip, so the button has to go off at the press itself and
    // not only when the submit is sent.
    QVERIFY(!button()->isEnabled());
    waitFlowEnded();
    QCOMPARE(m_boxes->texts(), QStringList{"请输入快递信息"});
    // The editor opens as a window of its own after the box. The flow has ended by then, so the
    // user can enter the address and press again.
    const QList<SettingEMSDialog*> editors = topLevels<SettingEMSDialog>();
    QCOMPARE(editors.size(), 1);
    QVERIFY(editors.first()->isVisible());
    QVERIFY(editors.first()->isModal());
    QVERIFY(editors.first()->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(server().requests("updategetphotodate2").size(), 0);
    // The dialog's own query (the editor asks for the order's addresses too).
    const Request query = server().requests("getorderaddress").first();
    // Exact names in exact order, starting with the fields that identify the session and the
    // order.
    QCOMPARE(query.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "companyid", "uid", "order_sample_infoid"}));
    QVERIFY(button()->isEnabled());
}

void TestSubmitFlow::onePressOneFlow_data() {
    QTest::addColumn<bool>("express");
    QTest::newRow("pick-up") << false;
    QTest::newRow("express") << true;
}

// Two quick presses: one address query, one submit, one sheet.
void TestSubmitFlow::onePressOneFlow() {
    QFETCH(bool, express);
    open(detailReply({{"pickuptype", express ? "2" : "0"}}));
    // Held answers stop the flow at a known point, once during the address query and once during
    // the submit, so a second press can be tried in both phases.
    server().script("order", "getorderaddress",
                    Reply::ok({{"orderaddress", QJsonObject{{"id", "7"}}}}).heldUntil("address"));
    server().script("order", "updategetphotodate2", Reply::ok().heldUntil("submit"));
    // open() has used up the load's order detail, so this one answers the request that follows the
    // submit.
    server().script("order", "orderdetail", Reply::json(detailReply()));
    press();
    QVERIFY(!button()->isEnabled());
    // The button is off; a second press reaching the slot all the same starts nothing.
    press();
    // Calls the slot past the disabled button, so the flow's own guard is tested. The returned
    // true only says that the slot was found and called.
    QVERIFY(QMetaObject::invokeMethod(m_dialog, "on_pushButton_2_clicked"));
    if (express) {
        QTRY_COMPARE(server().requests("getorderaddress").size(), 1);
        server().release("address");
    }
    // The flow now waits for the submit's answer, and the slot is tried once more in this later
    // phase.
    QTRY_COMPARE(server().requests("updategetphotodate2").size(), 1);
    QVERIFY(!button()->isEnabled());
    QVERIFY(QMetaObject::invokeMethod(m_dialog, "on_pushButton_2_clicked"));
    server().release("submit");
    // The dialog deletes itself when the sheet has opened. Counting after that makes sure no later
    // step can add another request.
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);
    QCOMPARE(server().requests("getorderaddress").size(), express ? 1 : 0);
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    QCOMPARE(topLevels<WebViewWindow>().size(), 1);
    QCOMPARE(m_boxes->count(), 0);
}

void TestSubmitFlow::submitErrors_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("network error") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    QTest::newRow("refused") << Reply::fail("本单已提交") << QStringList{"提交打印错误：本单已提交"};
    // An answer that cannot be read brings no box, but the form must come back all the same.
    QTest::newRow("not JSON") << Reply::text("<html>") << QStringList();
}

// A failed submit restores the form and deletes nothing.
void TestSubmitFlow::submitErrors() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    open();
    // Ticked by the load's isprintdelwarn "1". Without this the surviving r1.jpg would prove
    // nothing, because nobody had asked for its removal.
    QVERIFY(child<QCheckBox>("isdeletetpbtn")->isChecked());
    server().script("order", "updategetphotodate2", reply);
    press();
    waitFlowEnded();
    QCOMPARE(m_boxes->texts(), boxes);
    QVERIFY(button()->isEnabled());
    QCOMPARE(m_dialog->windowTitle(), QString("提交打印"));
    QCOMPARE(m_dialog->stage, int(SubmitStage::Load));
    QVERIFY(QFile::exists(OrderPaths::rejectedDir() + "r1.jpg"));
    QCOMPARE(server().requests("postrecord").size(), 0);
    // The one request is the load. After a failed submit the order is not asked for again.
    QCOMPARE(server().requests("orderdetail").size(), 1);
    QVERIFY(!Config::isLocked);
}

// ---------------------------------------------------------------- the rejected photos

void TestSubmitFlow::folderToEmpty_data() {
    // Tests the choice of the folder on its own, without a dialog. The result is the folder with a
    // trailing slash, or an empty string when nothing may be emptied.
    QTest::addColumn<QString>("base");  // relative to the fixture root; "-" for none
    QTest::addColumn<bool>("emptied");
    QTest::newRow("the order's own folder") << "order/" << true;
    QTest::newRow("without trailing slash") << "order" << true;
    QTest::newRow("order base unset") << "-" << false;
    // A relative path would depend on the working directory of the process, so it is turned down
    // even though it names the same folder.
    QTest::newRow("relative order base") << "relative" << false;
    // Emptying through a link would delete files somewhere else, so a link is turned down although
    // the folder it points to exists.
    QTest::newRow("rejected folder is a link") << "linked/" << false;
    QTest::newRow("no rejected folder") << "bare/" << false;
}

void TestSubmitFlow::folderToEmpty() {
    QFETCH(QString, base);
    QFETCH(bool, emptied);
    const QString root = m_root->path() + "/";
    QVERIFY(QDir().mkpath(root + "order/汰片"));
    QVERIFY(QDir().mkpath(root + "linked"));
    QVERIFY(QDir().mkpath(root + "bare"));
    // The link leads to the valid folder of the first row, so being a link is the only reason left
    // for refusing it.
    QFile::link(root + "order/汰片", root + "linked/汰片");
    QString orderBase;
    if (base == "relative")
        orderBase = "order/";
    else if (base != "-")
        orderBase = root + base;
    const QString folder = RejectedRemoval::folderToEmpty(orderBase);
    QCOMPARE(folder, emptied ? root + "order/汰片/" : QString());
}

void TestSubmitFlow::rejectedPhotos_data() {
    // Removal needs both an open order and the ticked box. The last row shows that the lock wins
    // over the tick.
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("removed");
    QTest::newRow("unlocked, asked") << false << true << true;
    QTest::newRow("unlocked, not asked") << false << false << false;
    QTest::newRow("locked, asked") << true << true << false;
}

void TestSubmitFlow::rejectedPhotos() {
    QFETCH(bool, locked);
    QFETCH(bool, checked);
    QFETCH(bool, removed);
    makeRejected();
    // Confirms the starting point: the hidden file, the subfolder's photo and both links are
    // really seen, so a later difference comes from the submit.
    const QStringList all = entriesBelow(OrderPaths::rejectedDir());
    QCOMPARE(all, (QStringList{".hidden.jpg", "link.jpg", "outside/keep.jpg", "r1.jpg", "sub/r2.jpg"}));
    Config::isLocked = locked;
    // The tick is set through the shop's answer, as in real use, and not on the check box itself.
    open(detailReply({}, {{"isprintdelwarn", checked ? "1" : "0"}}));
    // Connected before the press. The spy keeps what it recorded after the dialog is gone, so it
    // can be read at the end.
    QSignalSpy gone(m_dialog.data(), &SubmitandPrint::rejectedPhotosRemoved);
    server().script("order", "updategetphotodate2", Reply::ok());
    server().script("order", "orderdetail", Reply::json(detailReply()));
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);

    const QStringList left = entriesBelow(OrderPaths::rejectedDir());
    // Links stay, and so does what lies behind them. The hidden file and the photo in the
    // subfolder go, while the subfolder itself remains, empty.
    const QStringList kept{"link.jpg", "outside/keep.jpg"};
    QCOMPARE(left, removed ? kept : all);
    QVERIFY(QDir(OrderPaths::rejectedDir() + "sub").exists());
    QVERIFY(QFile::exists(m_outside + "keep.jpg"));
    QCOMPARE(gone.size(), removed ? 1 : 0);
    // The log entry is a request of its own that may arrive after the dialog has closed, hence the
    // wait. It is sent once per removal, not once per photo.
    QTRY_COMPARE(server().requests("postrecord").size(), removed ? 1 : 0);
    if (removed) {
        QCOMPARE(
            m_service->last("postrecord").fieldNames(),
            (QStringList{"token", "order_photo_id", "shopid", "companyid", "uid", "order_sample_infoid"}));
    }
    QCOMPARE(m_boxes->count(), 0);
}

// Files that cannot go (here on a read-only disk mounted in the rejected folder) stay
// and are named together in one box; the others go and the removal is logged.
void TestSubmitFlow::unremovableFilesNamedOnce() {
    // Mounting a file system needs rights that not every machine grants, so the test is skipped
    // with the reason when it fails.
    SmallDisk disk;
    QString why;
    const QString mountPoint = OrderPaths::rejectedDir() + "ro";
    QVERIFY(QDir().mkpath(mountPoint));
    if (!disk.mount(1 << 20, &why, mountPoint))
        QSKIP(qPrintable(why));
    // Written while the disk still takes files; after the remount nothing can be added.
    for (const char* name : {"x1.jpg", "x2.jpg"})
        QVERIFY(fixtures::writeJpeg(mountPoint + "/" + name));
    // A read-only mount refuses deletion even to root, whom plain file permissions would not stop.
    QVERIFY2(::mount(nullptr, QFile::encodeName(mountPoint).constData(), nullptr, MS_REMOUNT | MS_RDONLY,
                     nullptr) == 0,
             "cannot remount read-only");

    open();
    server().script("order", "updategetphotodate2", Reply::ok());
    server().script("order", "orderdetail", Reply::json(detailReply()));
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    // The first line is the heading and each further line names one file, so two files that stayed
    // make three lines.
    const QStringList lines = m_boxes->last().text.split('\n');
    QCOMPARE(lines.value(0), QString("以下汰片未能删除："));
    QCOMPARE(QStringList(lines.mid(1)).size(), 2);
    // Named by the photos alone, not by the folders they lie in.
    for (const char* name : {"x1.jpg", "x2.jpg"})
        QVERIFY(lines.contains(QString(name)));
    // Files that cannot go do not stop the rest: the other photo is removed, the removal is logged
    // and the order is locked.
    QVERIFY(!QFile::exists(OrderPaths::rejectedDir() + "r1.jpg"));
    QTRY_COMPARE(server().requests("postrecord").size(), 1);
    QVERIFY(Config::isLocked);
}

void TestSubmitFlow::usedPhotosKept_data() {
    // Expected to be removed. An empty list also makes the test take r1.jpg away, leaving only
    // photos in use.
    QTest::addColumn<QStringList>("unused");  // besides r1.jpg, which no product uses either
    QTest::newRow("used and unused photos") << QStringList{"r2.jpg", "sub/r3.jpg"};
    QTest::newRow("only used photos") << QStringList();
}

// A photo a product lists stays in 汰片 whatever the letter case of its suffix on disk,
// is not named as deleted, and is named in the box; the others go and are logged.
void TestSubmitFlow::usedPhotosKept() {
    QFETCH(QStringList, unused);
    const QString rejected = OrderPaths::rejectedDir();
    const bool onlyUsed = unused.isEmpty();
    if (onlyUsed)
        QVERIFY(QFile::remove(rejected + "r1.jpg"));
    for (const QString& name : unused)
        QVERIFY(fixtures::writeJpeg(rejected + name));
    // Listed as DSC_0012.jpg by the second product; on disk with an upper-case suffix.
    for (const char* name : {"DSC_0012.JPG", "sub/used.jpg"})
        QVERIFY(fixtures::writeJpeg(rejected + name));
    // The content is compared later, so a file that was removed and created anew or rewritten
    // would be noticed.
    const QByteArray before = fixtures::readFile(rejected + "DSC_0012.JPG");
    // The product lists bare file names. "used.jpg" therefore has to match sub/used.jpg by name
    // alone, and "DSC_0012.jpg" the file ending in .JPG.
    ProductData::m_products[1].picpath = QStringList{"DSC_0012.jpg", "used.jpg"};

    open();
    QSignalSpy gone(m_dialog.data(), &SubmitandPrint::rejectedPhotosRemoved);
    server().script("order", "updategetphotodate2", Reply::ok());
    server().script("order", "orderdetail", Reply::json(detailReply()));
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);

    QCOMPARE(entriesBelow(rejected), (QStringList{"DSC_0012.JPG", "sub/used.jpg"}));
    QCOMPARE(fixtures::readFile(rejected + "DSC_0012.JPG"), before);
    const Request submit = server().requests("updategetphotodate2").first();
    // Photos in the subfolder are removed but not listed in the field: sub/r3.jpg is missing here.
    // The count below works the same way: 2 finished plus r1, r2 and DSC_0012 give 5, and with
    // only used photos 2 + 1 = 3.
    QCOMPARE(submit.field("deletepicpaths"), onlyUsed ? QString() : QString("r1.jpg,r2.jpg"));
    // Counted as before: the photos lie in the rejected folder and album.
    QCOMPARE(submit.field("lastrepairpic"), QString::number(2 + (onlyUsed ? 1 : 3)));
    // The box for what stayed names the used photos, and nothing else.
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().text.split('\n'),
             (QStringList{"以下汰片已被产品使用，未删除：", "DSC_0012.JPG", "used.jpg"}));
    // Only a removal is logged.
    QCOMPARE(gone.size(), onlyUsed ? 0 : 1);
    QTRY_COMPARE(server().requests("postrecord").size(), onlyUsed ? 0 : 1);
}

// ---------------------------------------------------------------- after the submit

void TestSubmitFlow::afterSubmit() {
    open();
    // Unticked, so that the two print options on the sheet differ: at the end the thumbnails must
    // be off and the finished area on.
    child<QCheckBox>("checkBox")->setChecked(false);
    QSignalSpy locked(m_dialog.data(), &SubmitandPrint::sendSetLocked);
    server().script("order", "updategetphotodate2", Reply::ok());
    // The count is "2" here and was "1" in the load, so the sheet showing 2 proves that it was
    // filled from this second answer.
    server().script("order", "orderdetail",
                    Reply::json(detailReply({{"kjxway", "2"}, {"phototype", "3"}},
                                            {{"count_order_sample_infoservicetimes", "2"}})));
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);
    QVERIFY(Config::isLocked);
    QCOMPARE(locked.size(), 1);
    // init set "0"; the order's phototype "3" becomes "1" here and is not copied as it stands.
    QCOMPARE(Config::photoType, QString("1"));
    // The load and the request after the submit.
    QCOMPARE(server().requests("orderdetail").size(), 2);

    const QList<WebViewWindow*> sheets = topLevels<WebViewWindow>();
    QCOMPARE(sheets.size(), 1);
    WebViewWindow* sheet = sheets.first();
    QVERIFY(sheet->isVisible());
    QVERIFY(sheet->windowState() & Qt::WindowMaximized);
    QVERIFY(sheet->testAttribute(Qt::WA_DeleteOnClose));
    // Province, city, district and street are joined without separators, in that order.
    QCOMPARE(sheet->recipientAddress, QString("广东省深圳市南山区科技园路 8 号"));
    // Date and time slot of the finished-photo review, followed by the way it is looked at, where
    // the order's kjxway "2" becomes 到店看.
    QCOMPARE(sheet->checktruing, QString("2030-06-07 09:00-12:00    看精修方式:到店看"));
    QCOMPARE(sheet->pay_type, QString("微信"));
    QCOMPARE(sheet->selectphotoname, QString("王选片"));
    QCOMPARE(sheet->selectphotodate, QString("2030-06-01 上午"));
    QCOMPARE(sheet->getphotodate, QString("2030-06-20 13:30-17:30"));
    QCOMPARE(sheet->comparedate, QString("2030-06-05 13:30-17:30"));
    QCOMPARE(sheet->urgentDate, QString("2030-06-10"));
    QCOMPARE(sheet->wname, QString("李小红"));
    QCOMPARE(sheet->shopname, QString("样片旗舰店"));
    QCOMPARE(sheet->morephotonumber, QString("8"));
    QCOMPARE(sheet->count_order_sample_infoservicetimes, QString("2"));
    QVERIFY(!sheet->printThumbnails);
    QVERIFY(sheet->printFinishedArea);
    QCOMPARE(sheet->serviceList.size(), 1);
    QCOMPARE(sheet->products.size(), 2);
    QCOMPARE(m_boxes->count(), 0);
}

void TestSubmitFlow::failedAfterSubmit_data() {
    // Failures after a submit that was accepted. The box must not read as if the submit had
    // failed, so the cause stands between a sentence that it went through and the advice to press
    // again.
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    // The submit went through: the box says so, and how to have the sheet.
    const QString went = "选片结果已提交成功，制作单未能打开：";
    const QString again = "\n再次点击“提交选片结果”即可打开制作单。";
    QTest::newRow("network error") << Reply::httpError(502)
                                   << QStringList{went + "网络请求错误\n502" + again};
    QTest::newRow("refused") << Reply::fail("忙") << QStringList{went + "查询订单信息错误：忙" + again};
    // With no cause to give, the sentence ends with a full stop instead of a colon. Unlike an
    // unreadable answer to the submit itself, this one does bring a box.
    QTest::newRow("not JSON") << Reply::text("<html>")
                              << QStringList{"选片结果已提交成功，制作单未能打开。" + again};
}

// The order detail after the submit fails: the dialog stays, and a new press submits again.
void TestSubmitFlow::failedAfterSubmit() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    open();
    server().script("order", "updategetphotodate2", Reply::ok());
    server().script("order", "orderdetail", reply);
    press();
    waitFlowEnded();
    QVERIFY(m_dialog);
    QCOMPARE(m_boxes->texts(), boxes);
    QVERIFY(m_dialog->isVisible());
    QVERIFY(button()->isEnabled());
    // The stage stays at AfterSubmit and the order stays unlocked until an order detail has been
    // read, which is what lets the next press through.
    QCOMPARE(m_dialog->stage, int(SubmitStage::AfterSubmit));
    QVERIFY(!Config::isLocked);
    QCOMPARE(topLevels<WebViewWindow>().size(), 0);

    // The earlier answers are used up. The new press runs the full flow, so both the submit and
    // the order detail need one more, and two submits are counted.
    server().script("order", "updategetphotodate2", Reply::ok());
    server().script("order", "orderdetail", Reply::json(detailReply()));
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);
    QCOMPARE(server().requests("updategetphotodate2").size(), 2);
    QVERIFY(Config::isLocked);
    QCOMPARE(topLevels<WebViewWindow>().size(), 1);
}

// The load answers only after the submit asked for the order again: it fills the form
// and nothing more; the answer to the submit's own request opens the sheet.
void TestSubmitFlow::lateLoadAnswerStaysLoad() {
    // The first script answers the load, the second the request after the submit. Both are held
    // under different names, so the test decides which of them arrives first.
    server().script("order", "orderdetail", Reply::json(detailReply()).heldUntil("load"));
    server().script("order", "updategetphotodate2", Reply::ok());
    server().script("order", "orderdetail", Reply::json(detailReply()).heldUntil("after"));
    m_dialog = new SubmitandPrint(nullptr);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    // Waits until the load request has reached the server. open() cannot be used, since it waits
    // for the very answer that is held here.
    QTRY_COMPARE(server().heldCount(), 1);
    // The form is still empty, so the amount is filled in and the count rows are switched off to
    // get past the entry checks.
    child<QLineEdit>("bcxppirce_lineEdit")->setText("100");
    Config::showBuyJx = Config::showDbpxz = Config::showBuyMd = "0";
    press();
    // Now both order details are waiting at once, the load and the one after the submit, which is
    // the situation under test.
    QTRY_COMPARE(server().heldCount(), 2);
    server().release("load");
    QTRY_COMPARE(server().heldCount(), 1);
    // The count 10 comes from activenumber, which shows that the late load was really handled
    // before the checks that nothing else happened.
    QTRY_COMPARE(child<QLineEdit>("giveBoardLineEdit")->text(), QString("10"));
    QVERIFY(m_dialog);
    QVERIFY(!Config::isLocked);
    QCOMPARE(topLevels<WebViewWindow>().size(), 0);
    // The late answer must not end the running flow: with the button on again, a second submit
    // could start.
    QVERIFY(!button()->isEnabled());
    QVERIFY(m_dialog->isSubmitting());

    server().release("after");
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);
    QVERIFY(Config::isLocked);
    QCOMPARE(topLevels<WebViewWindow>().size(), 1);
}

// The order detail answers only after the user has worked in the form: what the user
// typed, ticked, chose and picked stands, everything else is filled from the order, and a
// submit sends the user's work.
void TestSubmitFlow::userWorkOutlivesLateLoad() {
    // The order says not urgent, so the tick the user sets differs from it. With "1" a kept tick
    // could not be told from a loaded one.
    server().script("order", "orderdetail", Reply::json(detailReply({{"isurgentphoto", "0"}})).heldUntil("load"));
    m_dialog = new SubmitandPrint(nullptr);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    QTRY_COMPARE(server().heldCount(), 1);

    // Counts and amounts (7 + 3 = 10, as the shop's two-step sales ask).
    const QList<QPair<const char*, QString>> typed{{"originPhotoNum", "7"},
                                                   {"buyBoardLineEdit", "3"},
                                                   {"le_dxppirce", "7"},
                                                   {"le_fgpirce", "3"},
                                                   {"bcxppirce_lineEdit", "10"}};
    // Key presses instead of setText(), because only typing makes a line edit emit textEdited;
    // setText() looks the same as the program filling the field.
    for (const auto& field : typed)
        QTest::keyClicks(child<QLineEdit>(field.first), field.second);
    QTest::mouseClick(child<QCheckBox>("cb_urgent_photo"), Qt::LeftButton);
    QTest::mouseClick(child<QRadioButton>("radiobtn_wd"), Qt::LeftButton);
    // The pickers hand their choice over through these calls: date, time and slot id. The ids 41
    // and 42 differ from the order's 12 and 22, so the body shows whose choice was sent.
    m_dialog->selQujianSchedule({"2030-07-01", "09:00-12:00", "41"});
    m_dialog->selKanbanSchedule({"2030-06-25", "18:00-20:00", "42"});
    m_dialog->on_wyxDateSelected("2030-06-28");

    server().release("load");
    // This field was left alone, so its value marks the moment when the late order detail has been
    // filled in.
    QTRY_COMPARE(child<QLineEdit>("giveBoardLineEdit")->text(), QString("10"));
    for (const auto& field : typed)
        QCOMPARE(child<QLineEdit>(field.first)->text(), field.second);
    QVERIFY(child<QCheckBox>("cb_urgent_photo")->isChecked());
    QVERIFY(child<QRadioButton>("radiobtn_wd")->isChecked());
    QCOMPARE(child<QPushButton>("pushButton_fetchDate")->text(), QString("2030-07-01 09:00-12:00"));
    QCOMPARE(child<QPushButton>("pushButton_checkBoardDate")->text(), QString("2030-06-25 18:00-20:00"));
    QCOMPARE(child<QPushButton>("pb_wyxdate")->text(), QString("2030-06-28"));
    // What the user left alone comes from the order.
    QCOMPARE(child<QLineEdit>("yangQianLineEd")->text(), QString("6"));
    // One review date was picked and the other was not. The untouched one still takes the order's
    // date, so the protection works field by field.
    QCOMPARE(child<QPushButton>("pushButton_preciseRepairDate")->text(), QString("2030-06-07 09:00-12:00"));
    QCOMPARE(child<QComboBox>("comboBox_xps")->currentText(), QString("王选片"));
    QVERIFY(child<QCheckBox>("isdeletetpbtn")->isChecked());
    QVERIFY(button()->isEnabled());

    server().script("order", "updategetphotodate2", Reply::fail("忙"));
    press();
    waitFlowEnded();
    QCOMPARE(m_boxes->texts(), QStringList{"提交打印错误：忙"});
    const Request sent = m_service->last("updategetphotodate2");
    // Dates are checked together with their slot ids: keeping the user's date with the order's
    // slot would be wrong. kjxway is 3 for the radio button clicked above, while the order says 2.
    const QList<QPair<QString, QString>> expected{
        // The user's work.
        {"buynumber", "7"}, {"morephotonumber", "3"}, {"one_price", "7"}, {"two_price", "3"},
        {"twosales", "10"}, {"isurgentphoto", "1"}, {"kjxway", "3"}, {"getphotodate", "2030-07-01"},
        {"getphotoareaid", "41"}, {"CompareDate", "2030-06-25"}, {"kanbanareaid", "42"},
        {"t_movie_time", "2030-06-28"},
        // The order's.
        {"yqnumber", "6"}, {"activenumber", "10"}, {"checktruing", "2030-06-07"}, {"role12", "5502"}};
    // Only these fields are looked at, each by name, and a failure prints the name of the field
    // that differs.
    for (const auto& field : expected)
        QVERIFY2(sent.field(field.first) == field.second, qPrintable(field.first));
    QVERIFY(button()->isEnabled());
}

// The sample studio keeps the submitted values, locks the order and answers the next
// order detail with them: the sheet shows the consultant chosen in the form, the order's
// address as it was set before and the consumption statement as it was saved.
void TestSubmitFlow::sampleStudioKeepsTheSubmit() {
    // Nothing is scripted in this test, so the sample studio answers, and what it keeps from one
    // request shows in the next.
    standin::DemoStudio* studio = m_service->studio();
    QCOMPARE(studio->orderLockState("88001"), QString("0"));
    // Posts one form and waits for the answer. True only for code "1", so a refused preparation
    // fails here and not later on the sheet.
    const auto sent = [](const QString& url, const FormBody& body) {
        return postAndWait(url, body).value("code").toString() == "1";
    };
    // The fields common to the preparing requests. A copy is taken before the address id is added,
    // so the base stays free of it.
    const FormBody order = FormBody()
                               .add("token", Config::token)
                               .add("order_photo_id", Config::orderPhotoId)
                               .add("shopid", Config::shopId)
                               .add("companyid", Config::companyId);
    // The angle brackets are there for the sheet: the statement is kept as typed, but has to be
    // escaped in the HTML, where it would otherwise be read as a tag.
    const QString statement = QStringLiteral("加印 6寸 一张 <另付 30 元>");
    // A recipient who is not one of the couple, so the sheet cannot pass by printing the bride's
    // name and telephone instead.
    QVERIFY(sent(Config::urlSetOrderAddressIsOn, FormBody(order).add("id", "62")));  // 李芳
    QVERIFY(sent(Config::urlUpdateConsumptionStatement, ProductRequests::consumptionStatement(statement)));
    m_dialog = new SubmitandPrint(nullptr);
    m_dialog->setAttribute(Qt::WA_DeleteOnClose);
    m_dialog->show();
    QTRY_VERIFY(m_dialog->findChildren<QNetworkReply*>().isEmpty());
    // The values differ from those loaded, and 10.1 + 20.2 = 30.3 meets the sum rule, so the
    // submit is not stopped.
    child<QLineEdit>("buyBoardLineEdit")->setText("9");
    child<QLineEdit>("yangQianLineEd")->setText("3");
    child<QLineEdit>("le_dxppirce")->setText("10.1");
    child<QLineEdit>("le_fgpirce")->setText("20.2");
    child<QLineEdit>("bcxppirce_lineEdit")->setText("30.3");
    child<QComboBox>("comboBox_xps")->setCurrentIndex(2);
    child<QRadioButton>("rb_kxg_kxg")->setChecked(true);
    press();
    QTRY_VERIFY_WITH_TIMEOUT(m_dialog.isNull(), 10000);
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(studio->orderLockState("88001"), QString("1"));
    // Read from the studio directly, so this tests what the submit stored and not what the dialog
    // shows.
    const QJsonObject kept = studio->orderDetail("88001");
    QCOMPARE(kept.value("morephotonumber").toString(), QString("9"));
    QCOMPARE(kept.value("twosales").toString(), QString("30.3"));
    QCOMPARE(kept.value("islook_effect").toString(), QString("1"));
    QCOMPARE(kept.value("selectphoto").toString(), QString("王选片"));
    QCOMPARE(kept.value("islock").toString(), QString("1"));
    // The sheet shows the order as the submit left it.
    const QList<WebViewWindow*> sheets = topLevels<WebViewWindow>();
    QCOMPARE(sheets.size(), 1);
    WebViewWindow* sheet = sheets.first();
    QCOMPARE(sheet->morephotonumber, QString("9"));
    QCOMPARE(sheet->selectphoto, QString("王选片"));
    // The order has no baby's or other fourth name to print here: bname stays an empty string.
    QCOMPARE((QStringList{sheet->mname, sheet->mphone, sheet->wname, sheet->bname}),
             (QStringList{"王小明", "13800001111", "李小红", ""}));
    QCOMPARE((QStringList{sheet->sjrname, sheet->sjrphone, sheet->recipientAddress}),
             (QStringList{"李芳", "13700003333", "江苏省苏州市姑苏区人民路 1288 号 3 幢"}));
    QCOMPARE(sheet->consumption_statement, statement);
    const QString html = sheet->getHTMLString();
    // Checks the finished text and not just the sheet's members, including labels and spacing, so
    // a change to the layout of these lines has to be made here too.
    for (const QString& part :
         {QStringLiteral("选片师:   王选片"), QStringLiteral("选片师:王选片"),
          QStringLiteral("男士:   王小明"),
          QStringLiteral(
              "收件人姓名:   李芳    电话: 13700003333    地址：江苏省苏州市姑苏区人民路 1288 号 3 幢"),
          statement.toHtmlEscaped()})
        QVERIFY2(html.contains(part), qPrintable(part));
    // The consultant who was not chosen must not appear anywhere, as would happen if the sheet
    // listed the selector's entries.
    QVERIFY(!html.contains(QStringLiteral("李选片")));
    QVERIFY(Config::isLocked);
}

// Creates the QApplication that the widgets need and runs the slots. The .moc file is included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestSubmitFlow)
#include "tst_submitflow.moc"
