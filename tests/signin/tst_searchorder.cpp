// The order search window against the stand-in: the shop switch and the session it
// loads into Config, the hot keys, the seven search bodies, the order table, the
// repeated search of a reopened window, answers that come after the user went on, a
// search of a hundred thousand orders, and the sample studio's answers.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "formbody.h"
#include "hanglimit.h"
#include "signin/login.h"
#include "signin/orderrecord.h"
#include "signin/searchorder.h"
#include "signin/searchorderreply.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "studiodata.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <malloc.h>

#include <functional>
#include <memory>

Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Kept as plain ints because the hot key rows carry a modifier and a key through a QJsonArray, and
// hotKeys() reads both back with toInt().
const int kCtrl = int(Qt::ControlModifier);
const int kAlt = int(Qt::AltModifier);

// A shop switch reply in which every value differs from its neighbours, so a value read
// from the wrong key shows.
QJsonObject fullSwitchReply() {
    const QJsonObject shortkey{{"firkey3", "CTRL"}, {"seckey3", "D"}, {"firkey1", "F9"}};
    // sessionLoad_data() lists the Config value expected for these entries, so a value changed
    // here must be changed there too. sessionConversions() uses the same reply as its base and
    // replaces or removes one key at a time.
    const QJsonObject user{
        {"companyid", "301"},          {"MANAGER_ID", "5501"},    {"MANAGER_NAME", "李选片"},
        {"sample_del_effect", "2"},    {"xuanyangislock", "1"},   {"pay_code", "PAY-301"},
        {"photo_mode", "2"},           {"taipian_sorting", "3"},  {"is_del_design_photo", "1"},
        {"is_del_design_prompt", "0"}, {"isuposs", "1"},          {"full_screen_playback", "0"},
        {"display_number", "1"},       {"showmodelbutton", "0"},  {"showrawbutton", "1"},
        {"showdeletebutton", "0"},     {"showdesignbutton", "1"}, {"selectedbutton", "0"},
        {"notselectedbutton", "1"},    {"refreshbutton", "0"},    {"ishavejingxiuvideo", "1"},
        {"ishavetestvideo", "0"},      {"isdelwarn", "0"},        {"isrecoverwarn", "1"},
        {"isshowthumbname", "0"},      {"isprintdelwarn", "0"},   {"shortkey", shortkey}};
    // color and noeditps sit beside user, not inside it, and noeditps is a number while the flags
    // in user are the texts "1" and "0". sessionConversions() relies on this placing when it
    // decides which object to edit.
    return QJsonObject{
        {"code", "1"}, {"message", "ok"}, {"color", "#FF0000"}, {"noeditps", 1}, {"user", user}};
}

// Lets a data row name a Config member as text and read or write it as a QVariant, whatever its
// real type. A default-made Member has two empty functions.
struct Member {
    std::function<QVariant()> get;
    std::function<void(const QVariant&)> set;
};

// The lambdas capture the referenced QString itself, not the parameter, so they stay usable after
// this function returns for as long as that string lives. They are given only static members of
// Config, which last until the process ends.
Member text(QString& m) {
    return {[&m]() { return QVariant(m); }, [&m](const QVariant& v) { m = v.toString(); }};
}
// The getter returns a QVariant of type Bool, which stale() needs to tell a flag from a text.
Member flag(bool& m) {
    return {[&m]() { return QVariant(m); }, [&m](const QVariant& v) { m = v.toBool(); }};
}

// The keys are the names used in the member column of sessionLoad_data() and
// sessionConversions_data(). Looking up a name that is not here gives a Member with empty
// functions instead of an error. A new Config member needs an entry here before a row can name it.
QMap<QString, Member> members() {
    return {{"color", text(Config::color)},
            {"companyId", text(Config::companyId)},
            {"managerId", text(Config::managerId)},
            {"managerName", text(Config::managerName)},
            {"sampleDelEffect", text(Config::sampleDelEffect)},
            {"xuanyangIsLock", text(Config::xuanyangIsLock)},
            {"payCode", text(Config::payCode)},
            {"photoMode", text(Config::photoMode)},
            {"taipianSorting", text(Config::taipianSorting)},
            {"psEditable", flag(Config::psEditable)},
            {"isDelDesignPhoto", flag(Config::isDelDesignPhoto)},
            {"isDelDesignPrompt", flag(Config::isDelDesignPrompt)},
            {"isUpOss", flag(Config::isUpOss)},
            {"fullScreenPlayback", flag(Config::fullScreenPlayback)},
            {"displayNumber", flag(Config::displayNumber)},
            {"showModelButton", flag(Config::showModelButton)},
            {"showRawButton", flag(Config::showRawButton)},
            {"showDeleteButton", flag(Config::showDeleteButton)},
            {"showDesignButton", flag(Config::showDesignButton)},
            {"selectedButton", flag(Config::selectedButton)},
            {"notSelectedButton", flag(Config::notSelectedButton)},
            {"refreshButton", flag(Config::refreshButton)},
            {"isHaveJingxiuVideo", flag(Config::isHaveJingxiuVideo)},
            {"isHaveTestVideo", flag(Config::isHaveTestVideo)},
            {"isDelWarn", flag(Config::isDelWarn)},
            {"isRecoverWarn", flag(Config::isRecoverWarn)},
            {"isShowThumbName", flag(Config::isShowThumbName)},
            {"isPrintDelWarn", flag(Config::isPrintDelWarn)}};
}

// An opposite or stale value for a member, so that the load must write it.
QVariant stale(const QVariant& expected) {
    // The type of the expected value picks the wrong value to start from: an expected true becomes
    // false, an expected "301" becomes "stale". A load that skips the member then leaves a value
    // that cannot equal the expected one.
    return expected.type() == QVariant::Bool ? QVariant(!expected.toBool())
                                             : QVariant(QStringLiteral("stale"));
}

// Only the number and the lock differ between two orders, so replyReading() can check that equal
// texts share one string. The empty wname makes the customer name "王-李", with no gap for the
// missing part, and the two phones give "138/139". The lock is sent as the text "1" or "0", since
// OrderRecord takes the number 1 as unlocked.
QJsonObject orderJson(const QString& number, bool locked) {
    return QJsonObject{{"orderpayforkey", number},
                       {"islock", locked ? "1" : "0"},
                       {"storesname", "样片旗舰店"},
                       {"servicetimes", "2"},
                       {"bname", "王"},
                       {"wname", ""},
                       {"mname", "李"},
                       {"mphone", "138"},
                       {"wphone", "139"},
                       {"comboid", "套系A"},
                       {"order_price", "6999.00"},
                       {"sampledate", "2024-05-20"},
                       {"sampletime", "14:00"},
                       {"role12finish", "2024-05-21"},
                       {"role12", "选片师甲"},
                       {"role1", "摄影甲"},
                       {"role2", "化妆甲"},
                       {"role7", "对比甲"},
                       {"role8", "修片甲"},
                       {"role9", "精修甲"},
                       {"role10", "设计甲"}};
}

// Reads the captions from the model, in column order, so the check does not depend on which
// columns are scrolled into view.
QStringList headers(QTableView* view) {
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

// Gives the display text of each cell in row r, left to right. The row must exist; an index
// outside the model is invalid and yields empty texts, which then fail the comparison.
QStringList row(QTableView* view, int r) {
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->index(r, c).data().toString();
    return out;
}

// Finds a window that the program opened by itself, as happens after sign-in, where makeWindow()
// was not involved. It returns null while there is none, so the caller can poll it. It takes the
// first match, which is why windows of earlier rows must have been deleted by cleanup().
SearchOrder* openSearchWindow() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* w = qobject_cast<SearchOrder*>(top))
            return w;
    }
    return nullptr;
}

// Gives one column's display texts from top to bottom, so a comparison checks the number of rows
// and their order as well as their content.
QStringList column(QTableView* view, int c) {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared and calls a test once for each row
// of its _data slot, with init() and cleanup() around each row. The helpers below are not slots,
// so they are not run as tests.
class TestSearchOrder : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void shopSelection_data();
    void shopSelection();
    void shopSwitchBody();
    void sessionLoad_data();
    void sessionLoad();
    void sessionConversions_data();
    void sessionConversions();
    void shopSwitchFailures_data();
    void shopSwitchFailures();
    void hotKeys_data();
    void hotKeys();

    void searchModes_data();
    void searchModes();
    void emptyInputs_data();
    void emptyInputs();
    void replyFillsTable_data();
    void replyFillsTable();
    void builtFields_data();
    void builtFields();
    void noOrders_data();
    void noOrders();
    void failedSearchKeepsTable_data();
    void failedSearchKeepsTable();
    void reopenedWindowRepeatsSearch_data();
    void reopenedWindowRepeatsSearch();
    void columnWidths_data();
    void columnWidths();
    void n8ControlsAreEnabled();

    void criteriaChangedWhileAsking_data();
    void criteriaChangedWhileAsking();
    void lateSwitchOfAnotherShop();
    void replyReading_data();
    void replyReading();
    void longOrderList();

    void demoStudio_data();
    void demoStudio();

private:
    // The window has no parent. It is deleted by cleanup() through m_windows, so a test must not
    // delete it itself without leaving the QPointer to notice.
    SearchOrder* makeWindow();
    template <typename T>
    T* child(SearchOrder* w, const char* name) {
        // The lookup goes by object name, so the names in the window's form are part of what these
        // tests depend on. findChild() gives null for a name or type that does not match, and the
        // callers use the result at once.
        return w->findChild<T*>(name);
    }
    // Presses 检索 and waits until the search it leads to has been answered.
    void pressSearch(SearchOrder* w, int searchesBefore);
    // Waits until every reply the window asked for is gone and every reply read on a
    // worker has been handed to it: an answer still to come would have come by then.
    void settle(SearchOrder* w);

    // Replaced for each row, so request counts start from zero. demoStudio() empties it and runs a
    // service of its own, so code called from there must not use it.
    std::unique_ptr<StandInFixture> m_standIn;
    // Holds the message boxes shown during one row, by title and text, so a test can check both
    // that a box came and that none did.
    std::unique_ptr<BoxRecorder> m_boxes;
    // A QPointer turns null when its window is destroyed elsewhere, and deleting null does
    // nothing, so cleanup() cannot delete a window twice.
    QList<QPointer<SearchOrder>> m_windows;
};

void TestSearchOrder::initTestCase() {
    // Runs once, before the first data function, so that the reply type is registered at run time
    // when rows carry it as a column.
    qRegisterMetaType<standin::Reply>();
}

void TestSearchOrder::init() {
    // The sign-in that the window expects to find: a user and two shops whose names and ids match
    // by position, so index 1 is "城东分店" with id "15".
    Config::uid = "1001";
    Config::shopNames = QStringList{"样片旗舰店", "城东分店"};
    Config::shopIds = QStringList{"12", "15"};
    // With no kept shop the window starts on the first one, id "12". Tests of a reopened window
    // set a value after this and before they build the window.
    Config::shopId.clear();
    // The hot key table lives in Config and loads add to it, so without this reset a key set by
    // one row would still be there in the next.
    Config::resetHotKeys();
    m_boxes.reset(new BoxRecorder());
    m_standIn.reset(new StandInFixture());
    QVERIFY(m_standIn->isRunning());
    (*m_standIn)->route("loginnew", "switch_shop", [](const standin::Request&) {
        // The default shop switch brings just the ids that the searches are checked against: uid
        // "5501" and companyid "301". An answer given with script() is used for one request, after
        // which this one applies again; shopSwitchFailures() relies on that.
        return standin::Reply::ok(
            {{"user",
              QJsonObject{{"companyid", "301"}, {"MANAGER_ID", "5501"}, {"MANAGER_NAME", "李选片"}}}});
    });
    (*m_standIn)->route("order", "ordermessage", [](const standin::Request&) {
        // The default search lists one unlocked order, DD1, so a table with one row means that a
        // search has succeeded.
        return standin::Reply::ok({{"order", QJsonArray{orderJson("DD1", false)}}});
    });
}

void TestSearchOrder::cleanup() {
    // The windows go first, while the service they talk to is still there. This also runs after a
    // row that failed or returned early, so no window is left for openSearchWindow() to find in a
    // later row.
    for (const QPointer<SearchOrder>& w : qAsConst(m_windows))
        delete w.data();
    m_windows.clear();
    m_standIn.reset();
    m_boxes.reset();
}

SearchOrder* TestSearchOrder::makeWindow() {
    // The constructor already reads the shops and the kept shop from Config and writes the chosen
    // shop back, so a test has to set those before it calls this.
    auto* w = new SearchOrder(nullptr);
    m_windows << w;
    return w;
}

// searchesBefore is the number of ordermessage requests the service has had so far: 0 for the
// first press, 1 for the next. The checks return from this helper alone when they fail, and the
// calling test then carries on in a row already marked as failed.
void TestSearchOrder::pressSearch(SearchOrder* w, int searchesBefore) {
    child<QPushButton>(w, "searchButton")->click();
    // The count has to be checked as well as the button, because the button also comes back after
    // a failed shop switch, when no search was posted. A second request sent by mistake before
    // this point would not match either, as the count must be exactly one higher.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("ordermessage").size(), searchesBefore + 1, 5000);
    // The button is enabled again once the answer has been dealt with, so after this line the
    // table and Config can be checked without another wait.
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(w, "searchButton")->isEnabled(), 5000);
    QCOMPARE(child<QPushButton>(w, "searchButton")->text(), QString("检索"));
}

// ---- the shop switch ----

void TestSearchOrder::shopSelection_data() {
    QTest::addColumn<QString>("keptShop");
    QTest::addColumn<QStringList>("shopIds");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("shopId");
    QTest::newRow("first window") << "" << QStringList{"12", "15"} << 0 << "12";
    QTest::newRow("reopened window") << "15" << QStringList{"12", "15"} << 1 << "15";
    // A kept shop that is not among the ids falls back to the first, and Config::shopId is
    // rewritten from "99" to "12", so the box and the id that later requests send agree.
    QTest::newRow("kept shop unknown") << "99" << QStringList{"12", "15"} << 0 << "12";
    // With nothing to choose, the box has index -1, as an empty QComboBox does, and the shop id
    // stays an empty text.
    QTest::newRow("no shops") << "" << QStringList{} << -1 << "";
}

void TestSearchOrder::shopSelection() {
    QFETCH(QString, keptShop);
    QFETCH(QStringList, shopIds);
    QFETCH(int, index);
    QFETCH(QString, shopId);
    // These three are read when the window is built, so they come before makeWindow(). The names
    // are set to the ids just to keep both lists the same length.
    Config::shopId = keptShop;
    Config::shopIds = shopIds;
    Config::shopNames = shopIds;
    SearchOrder* w = makeWindow();
    QCOMPARE(child<QComboBox>(w, "comboBox_shops")->currentIndex(), index);
    QCOMPARE(Config::shopId, shopId);
    // The search starts in mode 2, the select date, whichever shop was chosen. That mode needs no
    // typed text, which is why many tests can press search without filling in anything.
    QCOMPARE(child<QComboBox>(w, "comboBox")->currentIndex(), 2);
    QVERIFY(Config::originalOnlyShops.contains("3169"));
}

void TestSearchOrder::shopSwitchBody() {
    SearchOrder* w = makeWindow();
    // The second shop is chosen so that the expected "15" differs from the "12" the window starts
    // with. A request that ignored the box would send "12".
    child<QComboBox>(w, "comboBox_shops")->setCurrentIndex(1);
    pressSearch(w, 0);

    const standin::Request sw = m_standIn->last("switch_shop");
    QCOMPARE(sw.m, QString("loginnew"));
    QCOMPARE(sw.queryValue("token"), Config::token);
    // The lists are compared in order, so the test fixes the sequence of the fields in the body
    // and not just their presence. The token is sent twice, in the query and again in the body.
    QCOMPARE(sw.fieldNames(), QStringList({"token", "uid", "shopid"}));
    QCOMPARE(sw.field("token"), Config::token);
    QCOMPARE(sw.field("uid"), QString("1001"));
    QCOMPARE(sw.field("shopid"), QString("15"));
    QCOMPARE(Config::shopId, QString("15"));
    // The search that follows uses the ids the switch brought.
    QCOMPARE(m_standIn->last("ordermessage").field("uid"), QString("5501"));
    QCOMPARE(m_standIn->last("ordermessage").field("companyid"), QString("301"));
}

void TestSearchOrder::sessionLoad_data() {
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("expected");
    // Not each flag keeps the sense of its key. The "1" of isrecoverwarn gives false and the "0"
    // of isdelwarn and of isshowthumbname gives true, while the "0" of isprintdelwarn gives false.
    // noeditps 1 turns psEditable off, and sorting "3" is stored as a caption.
    const QList<QPair<const char*, QVariant>> rows{{"color", "#FF0000"},
                                                   {"companyId", "301"},
                                                   {"managerId", "5501"},
                                                   {"managerName", "李选片"},
                                                   {"sampleDelEffect", "2"},
                                                   {"xuanyangIsLock", "1"},
                                                   {"payCode", "PAY-301"},
                                                   {"photoMode", "2"},
                                                   {"taipianSorting", "固定规则乱序"},
                                                   {"psEditable", false},
                                                   {"isDelDesignPhoto", true},
                                                   {"isDelDesignPrompt", false},
                                                   {"isUpOss", true},
                                                   {"fullScreenPlayback", false},
                                                   {"displayNumber", true},
                                                   {"showModelButton", false},
                                                   {"showRawButton", true},
                                                   {"showDeleteButton", false},
                                                   {"showDesignButton", true},
                                                   {"selectedButton", false},
                                                   {"notSelectedButton", true},
                                                   {"refreshButton", false},
                                                   {"isHaveJingxiuVideo", true},
                                                   {"isHaveTestVideo", false},
                                                   {"isDelWarn", true},
                                                   {"isRecoverWarn", false},
                                                   {"isShowThumbName", true},
                                                   {"isPrintDelWarn", false}};
    for (const auto& r : rows)
        QTest::newRow(r.first) << QString(r.first) << r.second;
}

// Every member the shop switch names is written from its own key.
void TestSearchOrder::sessionLoad() {
    QFETCH(QString, member);
    QFETCH(QVariant, expected);
    const Member m = members().value(member);
    // Catches a row whose name is missing from members(), where the lookup returned empty
    // functions that must not be called.
    QVERIFY(m.get);
    // The wrong value goes in right before the load. psEditable, for example, is expected to be
    // false and so starts as true, which means a load that never touches it fails here.
    m.set(stale(expected));
    SearchOrder::loadSession(fullSwitchReply());
    QCOMPARE(m.get(), expected);
}

void TestSearchOrder::sessionConversions_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");  // undefined: the key is missing
    QTest::addColumn<QString>("member");
    QTest::addColumn<QVariant>("before");
    QTest::addColumn<QVariant>("expected");
    // Undefined differs from a JSON null: here it tells the test to leave the key out of the reply
    // altogether.
    const QJsonValue missing(QJsonValue::Undefined);
    // The warning flags have three outcomes. "1" and "0" are written, and a missing key, another
    // text such as "2" or the number 1 leaves the member as it was. Each "keeps" row therefore
    // expects the value it started with.
    QTest::newRow("isdelwarn 1 clears")
        << "isdelwarn" << QJsonValue("1") << "isDelWarn" << QVariant(true) << QVariant(false);
    QTest::newRow("isdelwarn missing keeps")
        << "isdelwarn" << missing << "isDelWarn" << QVariant(true) << QVariant(true);
    QTest::newRow("isrecoverwarn other keeps")
        << "isrecoverwarn" << QJsonValue("2") << "isRecoverWarn" << QVariant(true) << QVariant(true);
    QTest::newRow("isshowthumbname 1 clears")
        << "isshowthumbname" << QJsonValue("1") << "isShowThumbName" << QVariant(true) << QVariant(false);
    QTest::newRow("isprintdelwarn 1 sets")
        << "isprintdelwarn" << QJsonValue("1") << "isPrintDelWarn" << QVariant(false) << QVariant(true);
    QTest::newRow("isprintdelwarn number keeps")
        << "isprintdelwarn" << QJsonValue(1) << "isPrintDelWarn" << QVariant(false) << QVariant(false);
    // "1", an unknown "7" and a missing key give the same caption, so creation date is the
    // fallback. "2" has its own caption here, and "3" is covered by sessionLoad_data(). The
    // starting "x" shows that the fallback is really written.
    QTest::newRow("sorting 1") << "taipian_sorting" << QJsonValue("1") << "taipianSorting" << QVariant("x")
                               << QVariant("创建日期排序");
    QTest::newRow("sorting 2") << "taipian_sorting" << QJsonValue("2") << "taipianSorting" << QVariant("x")
                               << QVariant("编号排序");
    QTest::newRow("sorting 7") << "taipian_sorting" << QJsonValue("7") << "taipianSorting" << QVariant("x")
                               << QVariant("创建日期排序");
    QTest::newRow("sorting missing") << "taipian_sorting" << missing << "taipianSorting" << QVariant("x")
                                     << QVariant("创建日期排序");
    // Unlike the warning flags, this one is written whatever arrives: it starts as true, and the
    // number 1, not being the text "1", turns it to false.
    QTest::newRow("flag as number") << "showrawbutton" << QJsonValue(1) << "showRawButton" << QVariant(true)
                                    << QVariant(false);
    // A missing text clears the member, so a manager's name from the shop before does not remain.
    QTest::newRow("text missing") << "MANAGER_NAME" << missing << "managerName" << QVariant("x")
                                  << QVariant("");
    // Only the number 1 turns editing off. 0, a missing key, the text "1" and 1.5 leave it on,
    // which fits QJsonValue::toInt(), as that gives its default for a text and for a number that
    // is not whole.
    QTest::newRow("noeditps 0") << "noeditps" << QJsonValue(0) << "psEditable" << QVariant(false)
                                << QVariant(true);
    QTest::newRow("noeditps missing")
        << "noeditps" << missing << "psEditable" << QVariant(false) << QVariant(true);
    QTest::newRow("noeditps 1") << "noeditps" << QJsonValue(1) << "psEditable" << QVariant(true)
                                << QVariant(false);
    QTest::newRow("noeditps text 1") << "noeditps" << QJsonValue("1") << "psEditable" << QVariant(false)
                                     << QVariant(true);
    QTest::newRow("noeditps 1.5") << "noeditps" << QJsonValue(1.5) << "psEditable" << QVariant(false)
                                  << QVariant(true);
}

void TestSearchOrder::sessionConversions() {
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(QString, member);
    QFETCH(QVariant, before);
    QFETCH(QVariant, expected);
    QJsonObject reply = fullSwitchReply();
    QJsonObject user = reply.value("user").toObject();
    // The reference picks the object that holds the key: reply for noeditps, user for the other
    // keys these rows use.
    QJsonObject& target = key == "noeditps" ? reply : user;
    target.remove(key);
    if (!value.isUndefined())
        target.insert(key, value);
    // toObject() gave a copy, so the edited user has to be put back, or the load would see the
    // original values. For noeditps this puts back the same content.
    reply.insert("user", user);

    const Member m = members().value(member);
    // Set just before the load because rows differ in what they prove: some need the old value to
    // survive, others need it to be replaced.
    m.set(before);
    SearchOrder::loadSession(reply);
    QCOMPARE(m.get(), expected);
}

void TestSearchOrder::shopSwitchFailures_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    // A refusal shows the service's message and an HTTP error shows the status on a second line. A
    // body that is not JSON shows no box, so there the button coming back is the only visible
    // sign.
    QTest::newRow("refused") << standin::Reply::fail("分店不存在") << QStringList{"查询订单错误：分店不存在"};
    QTest::newRow("http 502") << standin::Reply::httpError(502) << QStringList{"网络请求错误\n502"};
    QTest::newRow("not json") << standin::Reply::text("oops") << QStringList{};
}

// A failed switch changes nothing in Config and posts no search.
void TestSearchOrder::shopSwitchFailures() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, boxes);
    // A marker that a successful switch would replace with "5501".
    Config::managerId = "old";
    (*m_standIn)->script("loginnew", "switch_shop", reply);
    SearchOrder* w = makeWindow();
    child<QPushButton>(w, "searchButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("switch_shop").size(), 1, 5000);
    // In the row that expects no box this passes at once, perhaps before the answer has arrived.
    // The wait for the button below is what makes the later checks meaningful in that row.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), boxes, 5000);
    // 检索 is off until the switch has been answered, and comes back when it failed.
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(w, "searchButton")->isEnabled(), 5000);
    QCOMPARE(Config::managerId, QString("old"));
    // A second switch that succeeds leads to exactly one search: the failed one posted none.
    pressSearch(w, 0);
    // Compared again after the second press, so a box that came late, or one raised by the
    // successful switch and search, would show up here.
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE((*m_standIn)->requests("ordermessage").size(), 1);
}

void TestSearchOrder::hotKeys_data() {
    QTest::addColumn<QJsonArray>("loads");
    // slot number -> [modifier, key]; slots not named keep their built-in key.
    QTest::addColumn<QJsonObject>("expected");
    // Packs a slot's expected value as [modifier, key]; a modifier of 0 means a plain key.
    const auto hk = [](int modifier, int key) { return QJsonArray{modifier, key}; };

    // firkey3 with seckey3 lands in slot 5, as the numbers of the service are not the slot
    // numbers. Slot 10 is expected too because a load that names some key but not number 16
    // changes that slot from its built-in F7 to Ctrl+Z.
    QTest::newRow("ctrl combination")
        << QJsonArray{QJsonObject{{"firkey3", "CTRL"}, {"seckey3", "D"}}}
        << QJsonObject{{"5", hk(kCtrl, Qt::Key_D)}, {"10", hk(kCtrl, Qt::Key_Z)}};
    QTest::newRow("plain key") << QJsonArray{QJsonObject{{"firkey1", "F9"}}}
                               << QJsonObject{{"0", hk(0, Qt::Key_F9)}, {"10", hk(kCtrl, Qt::Key_Z)}};
    // Two loads in a row: the first puts Ctrl+A in slot 0, the second F9 alone. The modifier must
    // return to 0, or the slot would end as Ctrl+F9.
    QTest::newRow("plain key after a combination")
        << QJsonArray{QJsonObject{{"firkey1", "CTRL"}, {"seckey1", "A"}}, QJsonObject{{"firkey1", "F9"}}}
        << QJsonObject{{"0", hk(0, Qt::Key_F9)}, {"10", hk(kCtrl, Qt::Key_Z)}};
    // Both "0" and an empty text mean that the key is not set. Numbers 2 and 4 belong to slots 1
    // and 2, which keep F2 and F3.
    QTest::newRow("unset keeps") << QJsonArray{QJsonObject{{"firkey2", "0"}, {"firkey4", ""}}}
                                 << QJsonObject{{"1", hk(0, Qt::Key_F2)},
                                                {"2", hk(0, Qt::Key_F3)},
                                                {"10", hk(kCtrl, Qt::Key_Z)}};
    // An object with no entries is the case in which slot 10 keeps F7, so it does not get the
    // Ctrl+Z that the other loads without number 16 give it.
    QTest::newRow("empty object") << QJsonArray{QJsonObject{}} << QJsonObject{{"10", hk(0, Qt::Key_F7)}};
    QTest::newRow("firkey16 alt") << QJsonArray{QJsonObject{{"firkey16", "ALT"}, {"seckey16", "S"}}}
                                  << QJsonObject{{"10", hk(kAlt, Qt::Key_S)}};
    // Number 16 is treated differently from the rest: with "0" as its first part and "Q" as its
    // second it becomes Ctrl+Q, so Ctrl stands in for the modifier that was not set.
    QTest::newRow("firkey16 unset with key") << QJsonArray{QJsonObject{{"firkey16", "0"}, {"seckey16", "Q"}}}
                                             << QJsonObject{{"10", hk(kCtrl, Qt::Key_Q)}};
    QTest::newRow("firkey16 plain key") << QJsonArray{QJsonObject{{"firkey16", "F8"}, {"seckey16", "0"}}}
                                        << QJsonObject{{"10", hk(0, Qt::Key_F8)}};
    // A modifier on its own makes no usable combination, so slot 2 stays at F3 and does not become
    // Alt with no key.
    QTest::newRow("modifier without key keeps")
        << QJsonArray{QJsonObject{{"firkey4", "ALT"}, {"seckey4", ""}}}
        << QJsonObject{{"2", hk(0, Qt::Key_F3)}, {"10", hk(kCtrl, Qt::Key_Z)}};
    QTest::newRow("unknown key name keeps")
        << QJsonArray{QJsonObject{{"firkey5", "Escape"}}}
        << QJsonObject{{"6", hk(0, Qt::Key_F11)}, {"10", hk(kCtrl, Qt::Key_Z)}};

    // All sixteen numbers, each to a letter of its own: the service's numbering.
    QJsonObject all;
    // Odd numbers get Ctrl and even ones Alt, with letters from A to P. Number 3, for example, is
    // sent as CTRL and C, and number 4 as ALT and D, so two numbers swapped in the mapping would
    // differ in key.
    for (int j = 1; j <= 16; ++j) {
        all.insert(QString("firkey%1").arg(j), j % 2 ? "CTRL" : "ALT");
        all.insert(QString("seckey%1").arg(j), QString(QChar('A' + j - 1)));
    }
    // Indexed by the service's number, which starts at 1, so entry 0 is a filler and is not read.
    // The other entries use each slot from 0 to 15 once. Number 3 goes to slot 5 and number 16 to
    // slot 10.
    const int slotOf[17] = {-1, 0, 1, 5, 2, 6, 4, 3, 8, 9, 12, 13, 14, 15, 7, 11, 10};
    QJsonObject expected;
    for (int j = 1; j <= 16; ++j)
        expected.insert(QString::number(slotOf[j]), hk(j % 2 ? kCtrl : kAlt, Qt::Key_A + j - 1));
    QTest::newRow("all sixteen") << QJsonArray{all} << expected;
}

void TestSearchOrder::hotKeys() {
    QFETCH(QJsonArray, loads);
    QFETCH(QJsonObject, expected);
    // The loads are applied one after another to the same table, which init() has set to the
    // built-in keys.
    for (const QJsonValue& load : loads)
        SearchOrder::loadHotKeys(load.toObject());
    const Config::HotKeyTable defaults = Config::defaultHotKeys();
    // Slots that the row does not name are compared with their built-in keys, so a load that also
    // changes some other slot fails. A slot missing from the expected object reads as an empty
    // array, which is how it is told apart.
    for (int slot = 0; slot < Config::hotKeyCount; ++slot) {
        const QJsonArray want = expected.value(QString::number(slot)).toArray();
        const HotKey wanted = want.isEmpty() ? defaults[slot] : HotKey{want[0].toInt(), want[1].toInt()};
        // The message prints modifier and key in hexadecimal, so Ctrl+D appears as 4000000/44.
        QVERIFY2(Config::hotKeys[slot] == wanted, qPrintable(QString("slot %1: %2/%3, expected %4/%5")
                                                                 .arg(slot)
                                                                 .arg(Config::hotKeys[slot].modifier, 0, 16)
                                                                 .arg(Config::hotKeys[slot].key, 0, 16)
                                                                 .arg(wanted.modifier, 0, 16)
                                                                 .arg(wanted.key, 0, 16)));
    }
}

// ---- the order search ----

void TestSearchOrder::searchModes_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");  // of the field that carries the input or the date

    // The field order for the three modes that send typed text. In the rows below the type is the
    // mode index plus one, so mode 0 sends "1" and mode 6 sends "7".
    const QStringList byKey{"token", "uid", "shopid", "type", "orderpayforkey", "companyid"};
    // The blanks around the input are dropped, while the plus sign and the blank inside it must
    // reach the service unchanged.
    QTest::newRow("order number") << 0 << "  DD+20 1 " << byKey << "1"
                                  << "DD+20 1";
    QTest::newRow("shoot date") << 1 << ""
                                << QStringList{"token", "uid", "shopid", "type", "photodate", "companyid"}
                                << "2"
                                << "2024-05-20";
    // Modes 2, 3 and 4 send their date under the same field name, so the type alone tells them
    // apart. The place of uid differs as well: it comes before the date here and in mode 4, but
    // after it in mode 3.
    QTest::newRow("select date") << 2 << "" << QStringList{"token", "shopid",          "type",
                                                           "uid",   "selectphotodate", "companyid"}
                                 << "3"
                                 << "2024-05-20";
    QTest::newRow("reserve date") << 3 << "" << QStringList{"token",           "shopid", "type",
                                                            "selectphotodate", "uid",    "companyid"}
                                  << "4"
                                  << "2024-05-20";
    QTest::newRow("delivery date") << 4 << "" << QStringList{"token", "shopid",          "type",
                                                             "uid",   "selectphotodate", "companyid"}
                                   << "5"
                                   << "2024-05-20";
    QTest::newRow("name") << 5 << " 王 小+明 " << byKey << "6"
                          << "王 小+明";
    QTest::newRow("phone") << 6 << "138 0000" << byKey << "7"
                           << "138 0000";
}

void TestSearchOrder::searchModes() {
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(QStringList, fields);
    QFETCH(QString, type);
    QFETCH(QString, value);
    SearchOrder* w = makeWindow();
    child<QComboBox>(w, "comboBox_shops")->setCurrentIndex(1);
    child<QComboBox>(w, "comboBox")->setCurrentIndex(mode);
    child<QLineEdit>(w, "orderNumber")->setText(input);
    // The date is set in every mode, also in those that send text; the field list then shows that
    // it is left out there.
    child<QCalendarWidget>(w, "calendar")->setSelectedDate(QDate(2024, 5, 20));
    pressSearch(w, 0);

    const standin::Request sent = m_standIn->last("ordermessage");
    QCOMPARE(sent.fieldNames(), fields);
    QCOMPARE(sent.field("type"), type);
    // Names the field that holds the input: the typed text for modes 0, 5 and 6, the shoot date
    // for mode 1, and selectphotodate for modes 2 to 4.
    const QString carrier = mode == 0 || mode >= 5 ? "orderpayforkey"
                            : mode == 1            ? "photodate"
                                                   : "selectphotodate";
    QCOMPARE(sent.field(carrier), value);
    QCOMPARE(sent.field("token"), Config::token);
    QCOMPARE(sent.field("uid"), QString("5501"));
    QCOMPARE(sent.field("shopid"), QString("15"));
    QCOMPARE(sent.field("companyid"), QString("301"));
    // The window keeps the exact body it posted. A reopened window is given such a body to repeat,
    // so the kept copy has to match what was sent byte for byte.
    QCOMPARE(w->m_postData, sent.body);
    // Looks at the raw bytes because a bare plus sign in a form body is decoded as a blank. "DD+20
    // 1" must therefore go out as DD%2B20%201. The closing & is there because companyid follows.
    if (mode == 0)
        QVERIFY(sent.body.contains("&orderpayforkey=DD%2B20%201&"));
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(w->m_orderList.size(), 1);
}

void TestSearchOrder::emptyInputs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::newRow("order number") << 0 << ""
                                  << "请输入订单号";
    QTest::newRow("order number of blanks") << 0 << "   "
                                            << "请输入订单号";
    // A tab counts as blank too, so this input is empty after trimming.
    QTest::newRow("name of blanks") << 5 << " \t "
                                    << "请输入姓名";
    QTest::newRow("phone of blanks") << 6 << "  "
                                     << "请输入电话";
}

// The settings still load; only the search is refused.
void TestSearchOrder::emptyInputs() {
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(QString, message);
    // Cleared first, so that "5501" below can only come from the shop switch of this press.
    Config::managerId.clear();
    SearchOrder* w = makeWindow();
    child<QComboBox>(w, "comboBox")->setCurrentIndex(mode);
    child<QLineEdit>(w, "orderNumber")->setText(input);
    child<QPushButton>(w, "searchButton")->click();
    // The box is the last visible step of a refused search, so waiting for it means that the shop
    // switch has been answered and loaded.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 5000);

    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().text, message);
    QCOMPARE(Config::managerId, QString("5501"));
    QCOMPARE((*m_standIn)->requests("ordermessage").size(), 0);
    // With no search posted, no answer will come to bring the button back, so the refusal itself
    // has to restore it.
    QVERIFY(child<QPushButton>(w, "searchButton")->isEnabled());
    QCOMPARE(child<QPushButton>(w, "searchButton")->text(), QString("检索"));
}

void TestSearchOrder::replyFillsTable_data() {
    QTest::addColumn<QString>("comboName");
    QTest::addColumn<QString>("comboPrice");
    QTest::addColumn<int>("columns");
    QTest::addColumn<QString>("header6");
    // Sixteen columns are fixed and the two switches add one each. When both are on, the name
    // comes before the price, so column 6 is the name, the price or, with neither, the first date
    // column.
    QTest::newRow("both") << "1"
                          << "1" << 18 << "套系";
    QTest::newRow("name only") << "1"
                               << "0" << 17 << "套系";
    QTest::newRow("price only") << "0"
                                << "1" << 17 << "套系金额";
    // An empty switch counts as off, just as "0" does.
    QTest::newRow("neither") << ""
                             << "0" << 16 << "选片日期";
}

void TestSearchOrder::replyFillsTable() {
    QFETCH(QString, comboName);
    QFETCH(QString, comboPrice);
    QFETCH(int, columns);
    QFETCH(QString, header6);
    QJsonObject reply{{"code", "1"},
                      {"iscomboname", comboName},
                      {"iscomboprice", comboPrice},
                      {"photo_sort", "0"},
                      {"order", QJsonArray{orderJson("DD1", false), orderJson("DD2", true)}}};
    // The position in this list is the value sent, "0" to "13", so two switches stored in each
    // other's place would show. The list named stored below must keep the same order.
    const char* switches[] = {"showfurniturebutton", "showfabricationbutton",
                              "showcontrastbutton",  "showkjxway",
                              "showgoodtype",        "showiskxg",
                              "showbuyjx",           "showbuymd",
                              "showdbpxz",           "showdesign",
                              "showgivejx",          "showwzf",
                              "showsupport",         "showidphoto"};
    for (int i = 0; i < 14; ++i)
        reply.insert(switches[i], QString::number(i));
    (*m_standIn)->script("order", "ordermessage", standin::Reply::json(reply));
    // Starts at a value other than the "0" in the reply, so the later check proves that it was
    // written.
    Config::photoSort = 2;
    SearchOrder* w = makeWindow();
    child<QComboBox>(w, "comboBox")->setCurrentIndex(2);
    pressSearch(w, 0);

    auto* view = child<QTableView>(w, "tableView");
    QCOMPARE(view->model()->columnCount(), columns);
    QCOMPARE(view->model()->rowCount(), 2);
    QCOMPARE(headers(view).at(6), header6);
    QCOMPARE(headers(view).mid(0, 6),
             QStringList({"预约单号", "锁定状态", "所属门店", "服务次数", "客人姓名", "电话"}));
    // The last ten captions are found by counting from the end, since the optional columns shift
    // them: they start at column 6 with sixteen columns and at column 8 with eighteen.
    QCOMPARE(headers(view).mid(columns - 10),
             QStringList({"选片日期", "选片时段", "选片完成日期", "选片师", "摄影师", "化妆师", "样前对比片",
                          "样后修片", "精修", "设计"}));
    // Describes the second order, which is locked. The optional cells are added in the order the
    // table shows them, name before price.
    QStringList expected{"DD2", "已锁定", "样片旗舰店", "2", "王-李", "138/139"};
    if (comboName == "1")
        expected << "套系A";
    if (comboPrice == "1")
        expected << "6999.00";
    expected << "2024-05-20"
             << "14:00"
             << "2024-05-21"
             << "选片师甲"
             << "摄影甲"
             << "化妆甲"
             << "对比甲"
             << "修片甲"
             << "精修甲"
             << "设计甲";
    QCOMPARE(row(view, 1), expected);
    QCOMPARE(row(view, 0).at(1), QString("去锁定"));
    // An unlocked order has its lock cell coloured, while its text asks the user to lock it. The
    // colour is read from the model, so no painting is needed.
    const QModelIndex lockCell = view->model()->index(0, 1);
    QCOMPARE(lockCell.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(30, 144, 255));
    QCOMPARE(Qt::Alignment(view->model()->index(1, 4).data(Qt::TextAlignmentRole).toInt()), Qt::AlignCenter);
    QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);

    const QStringList stored{Config::showFurnitureButton, Config::showFabricationButton,
                             Config::showContrastButton,  Config::showKjxWay,
                             Config::showGoodType,        Config::showIsKxg,
                             Config::showBuyJx,           Config::showBuyMd,
                             Config::showDbpxz,           Config::showDesign,
                             Config::showGiveJx,          Config::showWzf,
                             Config::showSupport,         Config::showIdPhoto};
    for (int i = 0; i < 14; ++i)
        QCOMPARE(stored.at(i), QString::number(i));
    QCOMPARE(Config::photoSort, 0);
    // The records are kept in the same order as the table rows: record 1 is the locked DD2, which
    // is also row 1.
    QCOMPARE(w->m_orderList.size(), 2);
    QVERIFY(w->m_orderList[1].islock);
}

void TestSearchOrder::builtFields_data() {
    QTest::addColumn<QStringList>("names");   // bname, wname, mname
    QTest::addColumn<QStringList>("phones");  // mphone, wphone
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("phone");
    // Empty parts leave no separator behind: X, nothing and Z give "X-Z", and a single phone
    // stands without a slash. With no phone at all the text is empty.
    QTest::newRow("gap in the middle") << QStringList{"X", "", "Z"} << QStringList{"", "139"} << "X-Z"
                                       << "139";
    QTest::newRow("first only") << QStringList{"X", "", ""} << QStringList{"138", "139"} << "X"
                                << "138/139";
    QTest::newRow("last only") << QStringList{"", "", "Z"} << QStringList{"138", ""} << "Z"
                               << "138";
    QTest::newRow("all") << QStringList{"X", "Y", "Z"} << QStringList{"", ""} << "X-Y-Z"
                         << "";
}

void TestSearchOrder::builtFields() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, phones);
    QFETCH(QString, customer);
    QFETCH(QString, phone);
    // Parses one order directly, with no window or service. The keys left out here must give empty
    // texts, which role2 below shows.
    const OrderRecord r = OrderRecord::fromJson(QJsonObject{{"bname", names[0]},
                                                            {"wname", names[1]},
                                                            {"mname", names[2]},
                                                            {"mphone", phones[0]},
                                                            {"wphone", phones[1]},
                                                            {"dresser", "D"},
                                                            {"islock", 1}});
    QCOMPARE(r.customerName, customer);
    QCOMPARE(r.phone, phone);
    // "dresser" never stands in for "role2", and a lock flag that is not the text "1" is off.
    QCOMPARE(r.role2, QString());
    QVERIFY(!r.islock);
}

void TestSearchOrder::noOrders_data() {
    QTest::addColumn<QJsonValue>("orders");
    QTest::newRow("empty array") << QJsonValue(QJsonArray());
    QTest::newRow("not an array") << QJsonValue("none");
    QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined);
}

void TestSearchOrder::noOrders() {
    QFETCH(QJsonValue, orders);
    // The first search fills the table, so that the empty answer after it has something to clear.
    SearchOrder* w = makeWindow();
    pressSearch(w, 0);
    QCOMPARE(w->m_orderList.size(), 1);

    // The reply counts as successful in each row; what differs is the order value. An empty array,
    // a text and a missing key must be handled alike.
    QJsonObject reply{{"code", "1"}};
    if (!orders.isUndefined())
        reply.insert("order", orders);
    (*m_standIn)->script("order", "ordermessage", standin::Reply::json(reply));
    pressSearch(w, 1);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("提示"));
    QCOMPARE(m_boxes->last().text, QString("没有查询到任何订单"));
    QVERIFY(w->m_orderList.isEmpty());
    QCOMPARE(child<QTableView>(w, "tableView")->model()->rowCount(), 0);
    // The table loses its rows but keeps its sixteen fixed columns, because the reply switches on
    // neither optional one.
    QCOMPARE(child<QTableView>(w, "tableView")->model()->columnCount(), 16);
    // None of the replies in this test carries photo_sort, and Config must hold 2 afterwards.
    QCOMPARE(Config::photoSort, 2);
}

void TestSearchOrder::failedSearchKeepsTable_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("refused") << standin::Reply::fail("没有权限") << QStringList{"查询订单错误：没有权限"};
    // The code has to be the text "1". The number 1 counts as a refusal, and the message of the
    // reply is shown.
    QTest::newRow("numeric code") << standin::Reply::json(QJsonObject{{"code", 1}, {"message", "m"}})
                                  << QStringList{"查询订单错误：m"};
    QTest::newRow("http 500") << standin::Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    // Valid JSON that is not an object has no code or message to read, so no box is expected.
    QTest::newRow("array") << standin::Reply::json(QJsonArray{1, 2}) << QStringList{};
}

void TestSearchOrder::failedSearchKeepsTable() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, boxes);
    SearchOrder* w = makeWindow();
    pressSearch(w, 0);
    // Set between the two searches, so only the one that fails could overwrite it.
    Config::showDesign = "kept";

    (*m_standIn)->script("order", "ordermessage", reply);
    pressSearch(w, 1);
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE(w->m_orderList.size(), 1);
    QCOMPARE(column(child<QTableView>(w, "tableView"), 0), QStringList({"DD1"}));
    QCOMPARE(Config::showDesign, QString("kept"));
}

// A window reopened by the workspace shows the kept search at once. Its first press of
// 检索 runs that same search again after the shop switch while the inputs are as the
// window came; once the user has set criteria of their own, it searches those.
void TestSearchOrder::reopenedWindowRepeatsSearch_data() {
    QTest::addColumn<bool>("typed");  // the user sets criteria of their own before the first press
    QTest::newRow("inputs untouched") << false;
    QTest::newRow("new criteria typed") << true;
}

void TestSearchOrder::reopenedWindowRepeatsSearch() {
    QFETCH(bool, typed);
    // Set before the window is built, so the shop box comes up on shop 15, matching the kept body
    // below.
    Config::shopId = "15";
    SearchOrder* w = makeWindow();
    // Has the same fields in the same order as a search by order number, built from ids that the
    // default shop switch also brings.
    const QByteArray kept = FormBody()
                                .add("token", Config::token)
                                .add("uid", "5501")
                                .add("shopid", "15")
                                .add("type", "1")
                                .add("orderpayforkey", "DD1")
                                .add("companyid", "301")
                                .toByteArray();
    // A window takes over a kept search in this order: the body, then the flag, then the call to
    // repeatSearch(), which posts the body as it is.
    w->m_postData = kept;
    w->m_isRepeatSearch = true;
    w->repeatSearch();
    // Checked with no wait: a repeated search that the user did not ask for leaves the caption of
    // the button unchanged.
    QCOMPARE(child<QPushButton>(w, "searchButton")->text(), QString("检索"));
    QTRY_COMPARE_WITH_TIMEOUT(w->m_orderList.size(), 1, 5000);
    // The repeat goes out without a shop switch, as the body already holds the ids it needs.
    QCOMPARE((*m_standIn)->requests("switch_shop").size(), 0);
    QCOMPARE(m_standIn->last("ordermessage").body, kept);

    if (typed) {
        // What was typed is what the first press searches.
        child<QComboBox>(w, "comboBox_shops")->setCurrentIndex(0);
        // The mode is changed as well because the window starts on the select date, where the
        // typed number would not be sent.
        child<QComboBox>(w, "comboBox")->setCurrentIndex(0);
        child<QLineEdit>(w, "orderNumber")->setText("NEW");
        pressSearch(w, 1);
        QCOMPARE((*m_standIn)->requests("switch_shop").size(), 1);
        QCOMPARE(m_standIn->last("switch_shop").field("shopid"), QString("12"));
        QCOMPARE(m_standIn->last("ordermessage").field("orderpayforkey"), QString("NEW"));
        QCOMPARE(m_standIn->last("ordermessage").field("shopid"), QString("12"));
        // The flag is spent by the first press, whichever search that press ran.
        QVERIFY(!w->m_isRepeatSearch);
        return;
    }
    // Nothing changed: the first press switches the shop and lists the kept search again.
    pressSearch(w, 1);
    QCOMPARE((*m_standIn)->requests("switch_shop").size(), 1);
    QCOMPARE(m_standIn->last("switch_shop").field("shopid"), QString("15"));
    QCOMPARE(m_standIn->last("ordermessage").body, kept);
    QVERIFY(!w->m_isRepeatSearch);

    // With the flag gone, the inputs decide again. The shop box was not touched, so the search
    // still goes to shop 15.
    child<QComboBox>(w, "comboBox")->setCurrentIndex(0);
    child<QLineEdit>(w, "orderNumber")->setText("NEW");
    pressSearch(w, 2);
    QCOMPARE(m_standIn->last("ordermessage").field("orderpayforkey"), QString("NEW"));
    QCOMPARE(m_standIn->last("ordermessage").field("shopid"), QString("15"));
}

void TestSearchOrder::columnWidths_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QList<int>>("expected");  // columns 0 to 15; -1 keeps its width
    // At this width a value is given for each of the sixteen columns; at the wider one column 15
    // is left out of the result and so stays at -1.
    QTest::newRow("narrow") << 1000
                            << QList<int>{130, 43, 69, 43, 104, 78, 69, 73, 73, 73, 73, 73, 73, 73, 73, 73};
    QTest::newRow("wide") << 1234
                          << QList<int>{148, 61, 98, 61, 61, 148, 98, 92, 92, 92, 92, 92, 92, 92, 92, -1};
}

void TestSearchOrder::columnWidths() {
    QFETCH(int, width);
    QFETCH(QList<int>, expected);
    QList<int> got;
    for (int c = 0; c < 16; ++c)
        got << -1;
    // The function returns pairs of column and width and needs no window. Columns that it does not
    // mention keep the -1 filled in above.
    for (const auto& cw : SearchOrder::columnWidths(width))
        got[cw.first] = cw.second;
    QCOMPARE(got, expected);
}

// The transfer to N8 is offered (tested in tst_searchorder_n8). (Locking and opening
// orders are tested in tst_orderlock.)
void TestSearchOrder::n8ControlsAreEnabled() {
    SearchOrder* w = makeWindow();
    QVERIFY(child<QPushButton>(w, "pb_n8sync")->isEnabled());
    QVERIFY(child<QGroupBox>(w, "gb_n8")->isEnabled());
    QCOMPARE(child<QPushButton>(w, "pb_n8sync")->text(), QString("同步全部员工/产品到N8"));
}

// ---- answers that come after the user went on ----

void TestSearchOrder::settle(SearchOrder* w) {
    // The replies are children of the window, so an empty list means that the last one has been
    // handled and deleted. This has to come first, since a finished reply may still start a
    // worker.
    QTRY_VERIFY_WITH_TIMEOUT(w->findChildren<QNetworkReply*>().isEmpty(), 5000);
    // Waits for the worker threads, which may still be reading a body after its network reply is
    // gone.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    // A finished worker hands over its result as a queued call to the application object. This
    // delivers those calls now, so a late result has taken effect before the caller checks
    // anything.
    QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
}

void TestSearchOrder::criteriaChangedWhileAsking_data() {
    QTest::addColumn<QString>("held");    // the answer held while the user goes on
    QTest::addColumn<QString>("change");  // what the user changes meanwhile
    QTest::addColumn<QString>("next");    // what the next search lists; empty: the held one goes on
    // The expected text is number|type|shop, in the form the route below builds from the request.
    // "DDB002|1|12" is thus the new number, searched as an order number in the first shop.
    QTest::newRow("number typed while searching") << "ordermessage"
                                                  << "text"
                                                  << "DDB002|1|12";
    QTest::newRow("number typed while switching") << "switch_shop"
                                                  << "text"
                                                  << "DDB002|1|12";
    // Mode 5 sends type "6" while the typed number stays the same, so only the middle part differs
    // from the first search.
    QTest::newRow("mode changed while searching") << "ordermessage"
                                                  << "mode"
                                                  << "DDA001|6|12";
    QTest::newRow("shop chosen while switching") << "switch_shop"
                                                 << "shop"
                                                 << "DDA001|1|15";
    QTest::newRow("shop chosen while searching") << "ordermessage"
                                                 << "shop"
                                                 << "DDA001|1|15";
    // The order number mode reads no date: a date picked meanwhile changes nothing.
    QTest::newRow("date picked in the order number mode") << "ordermessage"
                                                          << "date"
                                                          << "";
}

// The user presses 检索 for DDA001 and, while its answer is on the way, changes what
// is searched. The answer must not list DDA001's orders (nor load its session) under
// the criteria now shown; 检索 comes back at once, and the next press lists what is shown.
void TestSearchOrder::criteriaChangedWhileAsking() {
    QFETCH(QString, held);
    QFETCH(QString, change);
    QFETCH(QString, next);
    // Each search lists one order named after what it asked: number|type|shop.
    (*m_standIn)->route("order", "ordermessage", [](const standin::Request& r) {
        // The listed order number repeats what was asked, so the table itself shows which request
        // its content belongs to.
        const QString asked = r.field("orderpayforkey") + "|" + r.field("type") + "|" + r.field("shopid");
        return standin::Reply::ok({{"order", QJsonArray{orderJson(asked, false)}}});
    });
    // Just the first answer is held back, until release("first"). The held switch carries the id
    // "5512", which the default switch does not send, so loading it by mistake could not be taken
    // for the later, correct load.
    if (held == "switch_shop") {
        (*m_standIn)
            ->script("loginnew", "switch_shop",
                     standin::Reply::ok({{"user", QJsonObject{{"MANAGER_ID", "5512"}}}}).heldUntil("first"));
    } else {
        (*m_standIn)
            ->script("order", "ordermessage",
                     standin::Reply::ok({{"order", QJsonArray{orderJson("DDA001|1|12", false)}}})
                         .heldUntil("first"));
    }
    Config::managerId = "old";
    SearchOrder* w = makeWindow();
    auto* button = child<QPushButton>(w, "searchButton");
    auto* table = child<QTableView>(w, "tableView");
    child<QComboBox>(w, "comboBox")->setCurrentIndex(0);
    child<QLineEdit>(w, "orderNumber")->setText("DDA001");
    button->click();
    // Waits until the service really holds the request, so the change below is made while the
    // answer is pending.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->heldCount(), 1, 5000);
    // No second search can go out before this one is done.
    QVERIFY(!button->isEnabled());
    QCOMPARE(button->text(), QString("检索中..."));

    if (change == "text")
        child<QLineEdit>(w, "orderNumber")->setText("DDB002");
    else if (change == "mode")
        child<QComboBox>(w, "comboBox")->setCurrentIndex(5);
    else if (change == "shop")
        child<QComboBox>(w, "comboBox_shops")->setCurrentIndex(1);
    else
        child<QCalendarWidget>(w, "calendar")->setSelectedDate(QDate(2024, 5, 20));

    // The date does not matter in this mode, so the running search is still the right one: the
    // button stays off, and the held answer is listed once it is released.
    if (next.isEmpty()) {
        QVERIFY(!button->isEnabled());
        (*m_standIn)->release("first");
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 5000);
        QCOMPARE(column(table, 0), QStringList{"DDA001|1|12"});
        return;
    }
    // Checked without waiting, since the change itself has to free the button while the old answer
    // is still held.
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QString("检索"));
    (*m_standIn)->release("first");
    // Gives the released answer every chance to arrive, so the empty table below means that it was
    // dropped and not that it was still on its way.
    settle(w);
    QCOMPARE(table->model()->rowCount(), 0);
    QVERIFY(w->m_orderList.isEmpty());
    // A held switch must not be loaded, so the marker stays. When the search was held, its switch
    // had already been answered, and the id is the default "5501".
    QCOMPARE(Config::managerId, held == "switch_shop" ? QString("old") : QString("5501"));
    // A switch that was dropped must not go on to its search, so there the count is 0. Otherwise
    // the held search itself is the only one.
    QCOMPARE((*m_standIn)->requests("ordermessage").size(), held == "switch_shop" ? 0 : 1);
    QCOMPARE(m_boxes->count(), 0);

    const int searches = (*m_standIn)->requests("ordermessage").size();
    pressSearch(w, searches);
    QCOMPARE(column(table, 0), QStringList{next});
    QCOMPARE(Config::managerId, QString("5501"));
}

// Shop 12's switch answers late, after the user chose shop 15 and listed its orders:
// the session (staff, company, lock right) must stay shop 15's, so a lock click goes
// out for shop 15 with shop 15's ids and right.
void TestSearchOrder::lateSwitchOfAnotherShop() {
    // Gives each shop its own company, manager and lock right, so a session mixed from two shops
    // would differ in at least one of the checked values.
    const auto session = [](const QString& shop) {
        const bool first = shop == "12";
        return QJsonObject{{"user", QJsonObject{{"companyid", first ? "3012" : "3015"},
                                                {"MANAGER_ID", first ? "5512" : "5515"},
                                                {"xuanyangislock", first ? "0" : "1"}}}};
    };
    (*m_standIn)->route("loginnew", "switch_shop", [session](const standin::Request& r) {
        return standin::Reply::ok(session(r.field("shopid")));
    });
    (*m_standIn)->script("loginnew", "switch_shop", standin::Reply::ok(session("12")).heldUntil("late"));
    (*m_standIn)->route("order", "lockchange", [](const standin::Request&) { return standin::Reply::ok(); });
    SearchOrder* w = makeWindow();
    auto* shops = child<QComboBox>(w, "comboBox_shops");
    shops->setCurrentIndex(0);
    child<QPushButton>(w, "searchButton")->click();
    // The switch of shop 12 has to be pending before the user moves on; otherwise the second
    // switch could take the held answer.
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->heldCount(), 1, 5000);

    shops->setCurrentIndex(1);
    // The count starts at 0 because the first press got no further than its switch.
    pressSearch(w, 0);
    QCOMPARE(m_standIn->last("ordermessage").field("shopid"), QString("15"));
    (*m_standIn)->release("late");
    settle(w);
    QCOMPARE(Config::shopId, QString("15"));
    QCOMPARE(Config::managerId, QString("5515"));
    QCOMPARE(Config::companyId, QString("3015"));
    QCOMPARE(Config::xuanyangIsLock, QString("1"));
    // The late answer must not start a search either; the one counted here belongs to shop 15.
    QCOMPARE((*m_standIn)->requests("ordermessage").size(), 1);

    auto* table = child<QTableView>(w, "tableView");
    // Raises the view's signal directly for row 0 and the lock column, so the test does not depend
    // on where the cell is on the screen.
    emit table->clicked(table->model()->index(0, 1));
    QCOMPARE(m_boxes->texts(), QStringList{"当前订单未锁定，去锁定！"});
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("lockchange").size(), 1, 5000);
    const standin::Request lock = m_standIn->last("lockchange");
    QCOMPARE(lock.field("shopid"), QString("15"));
    // The lock request sends the company id under the name superid.
    QCOMPARE(lock.field("superid"), QString("3015"));
    QCOMPARE(lock.field("uid"), QString("5515"));
}

void TestSearchOrder::replyReading_data() {
    QTest::addColumn<QByteArray>("body");
    // Held as an int, so the outcome type needs no registration as a column type.
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QString>("message");
    const QJsonArray two{orderJson("DD1", false), orderJson("DD2", true)};
    QTest::newRow("orders")
        << QJsonDocument(QJsonObject{{"code", "1"}, {"iscomboname", "1"}, {"order", two}}).toJson()
        << int(ReplyCheck::Ok) << QStringList{"DD1", "DD2"} << "";
    // A single order given as an object is not taken as a list: the reply is fine but holds no
    // orders.
    QTest::newRow("order not an array") << QByteArray(R"({"code":"1","order":{"orderpayforkey":"DD1"}})")
                                        << int(ReplyCheck::Ok) << QStringList{} << "";
    // A refusal ends the reading of orders, so the one in this body must not be handed on.
    QTest::newRow("refused") << QByteArray(
                                    R"({"code":"0","message":"没有权限","order":[{"orderpayforkey":"X"}]})")
                             << int(ReplyCheck::Refused) << QStringList{} << "没有权限";
    QTest::newRow("numeric code") << QByteArray(R"({"code":1,"message":"m"})") << int(ReplyCheck::Refused)
                                  << QStringList{} << "m";
    QTest::newRow("array") << QByteArray("[1,2]") << int(ReplyCheck::NotJson) << QStringList{} << "";
    // A body that breaks off inside the array counts as not JSON, although its code was readable.
    QTest::newRow("cut short") << QByteArray(R"({"code":"1","order":[)") << int(ReplyCheck::NotJson)
                               << QStringList{} << "";
}

// What the worker hands to the window: the outcome, the records in order, the
// top-level values without the order array, and one string for a text orders share.
void TestSearchOrder::replyReading() {
    QFETCH(QByteArray, body);
    QFETCH(int, outcome);
    QFETCH(QStringList, orders);
    QFETCH(QString, message);
    const SearchOrderReply reply = SearchOrderReply::read(body);
    QCOMPARE(int(reply.outcome), outcome);
    QStringList numbers;
    for (const OrderRecord& r : reply.orders)
        numbers << r.orderpayforkey;
    QCOMPARE(numbers, orders);
    QVERIFY(!reply.object.contains("order"));
    QCOMPARE(reply.object.value("message").toString(), message);
    if (orders.size() == 2) {
        QCOMPARE(reply.object.value("iscomboname").toString(), QString("1"));
        QVERIFY(reply.orders[1].islock);
        QCOMPARE(reply.orders[1].customerName, QString("王-李"));
        // Compares the addresses of the characters, not the text. Equal addresses mean that both
        // records share one buffer, which keeps the memory of a long list low.
        QVERIFY(reply.orders[0].storesname.constData() == reply.orders[1].storesname.constData());
    }
    // Told to stop, it hands nothing on.
    std::atomic<bool> stop{true};
    QJsonArray many;
    for (int i = 0; i < 3000; ++i)
        many.append(orderJson(QString::number(i), false));
    // The flag is already set when the reading begins, so 3000 well-formed orders must still give
    // an empty list, with cancelled telling it apart from a reply without orders.
    const SearchOrderReply stopped =
        SearchOrderReply::read(QJsonDocument(QJsonObject{{"code", "1"}, {"order", many}}).toJson(), &stop);
    QVERIFY(stopped.cancelled);
    QVERIFY(stopped.orders.isEmpty());
}

namespace {
// Bytes the process has taken from the heap and not given back, all threads.
qint64 heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    // glibc counts large blocks that it maps directly in hblkhd and the rest in uordblks, so both
    // are needed to see big arrays. The signed type lets the difference of two readings be
    // negative.
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

}  // namespace

// A search that lists a hundred thousand orders keeps the window responsive and costs
// well under a kilobyte per order; the table shows every order, and a click on its
// last row acts on that order.
void TestSearchOrder::longOrderList() {
    constexpr int kOrders = 100000;
    SearchOrder* w = makeWindow();
    w->resize(1200, 800);
    // Shown for real, so that laying out and painting the long list are part of what is measured.
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    pressSearch(w, 0);  // the first search sets up what every later one reuses
    settle(w);
    // The answer is made before the search, so only the window's work is measured.
    QJsonArray orders;
    for (int i = 0; i < kOrders; ++i)
        orders.append(studiodata::order(i));
    const standin::Reply answer = standin::Reply::ok({{"order", orders}});
    // Frees the source array before the first heap reading; freed later, it would hide part of
    // what the window takes.
    orders = QJsonArray();
    // Makes sure that the body stays below the limit for replies, so the test measures a long list
    // and not the handling of an oversized answer.
    QVERIFY(answer.body.size() < Net::kReplyLimit);
    (*m_standIn)->route("order", "ordermessage", [answer](const standin::Request&) { return answer; });
    (*m_standIn)->route("order", "lockchange", [](const standin::Request&) { return standin::Reply::ok(); });

    // Read after the answer has been built and stored in its route, so the body held by the
    // service is not counted as a cost of the window.
    const qint64 before = heapInUse();
    GuiStallProbe probe;
    probe.start();
    auto* button = child<QPushButton>(w, "searchButton");
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), 60000);
    // The work of the reader and the deletion of the network reply are finished before the heap is
    // read again, so buffers in passing do not count.
    settle(w);
    // Paints at once instead of waiting for the event loop, so the first painting of the filled
    // table falls within the time the probe watches.
    w->repaint();
    probe.stop();

    auto* table = child<QTableView>(w, "tableView");
    QCOMPARE(table->model()->rowCount(), kOrders);
    QCOMPARE(w->m_orderList.size(), kOrders);
    // The growth of the heap shared out over the orders. The bound of 1024 bytes below allows
    // about 102 MB for the whole list.
    const qint64 perOrder = (heapInUse() - before) / kOrders;
    qInfo() << "longest GUI stall" << probe.longestMs() << "ms;" << perOrder << "bytes per order";
    // How short the stalls are is the bench's to tell (bench_responsiveness); here the
    // window must not hang on the list.
    QVERIFY2(probe.longestMs() < 10000, qPrintable(QString::number(probe.longestMs())));
    QVERIFY2(perOrder < 1024, qPrintable(QString::number(perOrder)));

    const int last = kOrders - 1;
    // The last row shows order 99999, so the rows follow the order of the reply to the very end.
    QCOMPARE(row(table, last).mid(0, 6),
             QStringList({"DD0099999", "已锁定", "样片旗舰店", "1", "客99999", "13800099999"}));
    emit table->clicked(table->model()->index(last, 1));
    QCOMPARE(m_boxes->texts(), QStringList{"当前订单已锁定，去解锁！"});
    QTRY_COMPARE_WITH_TIMEOUT((*m_standIn)->requests("lockchange").size(), 1, 5000);
    // The id sent comes from the clicked record: 700000 + 99999 = 799999. A click mapped to
    // another row would send a different number.
    QCOMPARE(m_standIn->last("lockchange").field("order_photo_id"), QString::number(700000 + last));
}

// ---- the sample studio ----

void TestSearchOrder::demoStudio_data() {
    QTest::addColumn<int>("shop");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("input");
    // Days counted from today, because the sample orders are found on dates that move with the
    // current day. A fixed date here would stop matching.
    QTest::addColumn<int>("dayOffset");
    QTest::addColumn<QStringList>("orders");
    QTest::addColumn<QStringList>("locks");
    const QStringList today{"DD20240001", "DD20240002", "DD20240003"};
    QTest::newRow("select date today")
        << 0 << 2 << "" << 0 << today << QStringList{"去锁定", "已锁定", "去锁定"};
    // Typed in small letters and still found, so the sample service ignores case in order numbers.
    QTest::newRow("order number") << 0 << 0 << "dd20240002" << 0 << QStringList{"DD20240002"}
                                  << QStringList{"已锁定"};
    QTest::newRow("shoot date") << 0 << 1 << "" << -14 << QStringList{"DD20240001"} << QStringList{"去锁定"};
    QTest::newRow("reserve date") << 0 << 3 << "" << -40 << QStringList{"DD20240003"}
                                  << QStringList{"去锁定"};
    QTest::newRow("delivery date") << 0 << 4 << "" << 25 << QStringList{"DD20240004"}
                                   << QStringList{"去锁定"};
    QTest::newRow("name") << 0 << 5 << "李小红" << 0 << QStringList{"DD20240001"} << QStringList{"去锁定"};
    QTest::newRow("phone") << 0 << 6 << "13900003333" << 0 << QStringList{"DD20240002"}
                           << QStringList{"已锁定"};
    QTest::newRow("second shop") << 1 << 2 << "" << 0 << QStringList{"DE20240011"} << QStringList{"去锁定"};
}

// Signing in as the sample user and searching shows the sample orders.
void TestSearchOrder::demoStudio() {
    QFETCH(int, shop);
    QFETCH(int, mode);
    QFETCH(QString, input);
    QFETCH(int, dayOffset);
    QFETCH(QStringList, orders);
    QFETCH(QStringList, locks);
    // The service that init() started is stopped before the sample one starts, so only one is
    // running. From here on m_standIn is null, and the helpers that use it cannot be called.
    m_standIn.reset();
    StandInFixture demo(true);
    QVERIFY(demo.isRunning());
    QTemporaryDir work;
    const QString previous = QDir::currentPath();
    // Signing in runs in a temporary directory, so files written to relative paths do not end up
    // where the tests were started. The old directory is restored below, before the temporary one
    // is removed.
    QVERIFY(QDir::setCurrent(work.path()));
    // The user and the shops are cleared, so the values used below have to come from the sign-in
    // and not from init().
    Config::uid.clear();
    Config::shopNames.clear();
    Config::shopIds.clear();

    SearchOrder* w = nullptr;
    {
        // The sign-in window lives only within this block. The search window it opens must outlive
        // it, which is why w is declared outside.
        Login login;
        login.findChild<QLineEdit*>("username")->setText(standin::DemoStudio::userName());
        login.findChild<QLineEdit*>("password")->setText(standin::DemoStudio::password());
        login.findChild<QPushButton*>("okButton")->click();
        // The assignment is meant: the macro evaluates the expression again and again, and w keeps
        // the window from the round in which one was found.
        QTRY_VERIFY_WITH_TIMEOUT((w = openSearchWindow()), 5000);
    }
    QDir::setCurrent(previous);
    // This window was not built by makeWindow(), so it has to be added by hand for cleanup() to
    // delete it.
    m_windows << w;
    QCOMPARE(Config::uid, QString("1001"));

    child<QComboBox>(w, "comboBox_shops")->setCurrentIndex(shop);
    child<QComboBox>(w, "comboBox")->setCurrentIndex(mode);
    child<QLineEdit>(w, "orderNumber")->setText(input);
    child<QCalendarWidget>(w, "calendar")->setSelectedDate(QDate::currentDate().addDays(dayOffset));
    child<QPushButton>(w, "searchButton")->click();
    // Repeats the waits of pressSearch() against the sample service, because that helper counts
    // the requests of m_standIn.
    QTRY_COMPARE_WITH_TIMEOUT(demo->requests("ordermessage").size(), 1, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(child<QPushButton>(w, "searchButton")->isEnabled(), 5000);

    auto* view = child<QTableView>(w, "tableView");
    QCOMPARE(column(view, 0), orders);
    QCOMPARE(column(view, 1), locks);
    // The sixteen fixed columns plus the name and the price, so the sample service switches on
    // both optional ones.
    QCOMPARE(view->model()->columnCount(), 18);
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(Config::managerId, QString("5501"));
    // These keys come from the sample shop switch: the first is a combination it sets and the
    // second is the Ctrl+Z of slot 10, both in place after an ordinary search.
    QCOMPARE(Config::hotKeys[HotKeySlot::DesignAlbum], (HotKey{kCtrl, Qt::Key_D}));
    QCOMPARE(Config::hotKeys[HotKeySlot::ToggleRejectedSort], (HotKey{kCtrl, Qt::Key_Z}));
    // The position in the expected list is also the position in m_orderList, since column 0
    // matched above. Rows that do not list this order give -1 and skip the check.
    const int qc = orders.indexOf("DD20240003");
    if (qc >= 0)
        QVERIFY(w->m_orderList[qc].awaitsQualityControl());
}

// Provides main() with an application object and runs the slots. The include after it brings in
// the generated meta-object code, which is needed because the class with Q_OBJECT is defined in a
// source file and not in a header.
QTEST_MAIN(TestSearchOrder)
#include "tst_searchorder.moc"
