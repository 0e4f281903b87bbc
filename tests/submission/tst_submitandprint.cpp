// The submit dialog against the stand-in: the form and its object names, what
// construction hides and counts, the order-detail request and the filling of the form
// from its reply (and the failures of that reply), the locked form, and the review and
// delivery dates with the calendars they open.
#include "Calendar/schedulewidget.h"
#include "boxrecorder.h"
#include "calendarpicker.h"
#include "config.h"
#include "demostudio.h"
#include "fixtures.h"
#include "httprequest.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "products/urgencystate.h"
#include "samplesession.h"
#include "session.h"
#include "settle.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/SubmitandPrintRules.h"
#include "tempfolder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

// Registers Reply with Qt's meta type system so that it can be a column type: failedLoad_data adds
// a Reply column and failedLoad fetches it back by that type.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// A message handler is a plain function pointer and can hold no state, so recordMessages collects
// into this list. formObjects clears it before it installs the handler.
QStringList g_messages;

void recordMessages(QtMsgType, const QMessageLogContext&, const QString& message) {
    g_messages << message;
}

// Dates are counted from today, so the cases stay valid on whatever day the tests run: day(0) is
// today, day(-1) yesterday. The year-first format also makes text order equal to date order, which
// demoOrderDetail uses when it compares a kept date with today.
QString day(int offset) {
    return QDate::currentDate().addDays(offset).toString("yyyy-MM-dd");
}

// Gives the first second of a day in local time, the form in which the order detail carries its
// retouch review bounds. midnight(3) is 00:00 three days from now.
qint64 midnight(int offset) {
    return QDateTime(QDate::currentDate().addDays(offset), QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// Works on its own copy of base, so the caller's object stays as it was. A key of more replaces
// the same key or is added. The merge is one level deep: an override of shop_set with only
// is_two_buy drops iswyx, because the inner object is replaced whole.
QJsonObject with(QJsonObject base, const QJsonObject& more) {
    for (auto it = more.begin(); it != more.end(); ++it)
        base.insert(it.key(), it.value());
    return base;
}

// A successful order detail: an open order with every value set, changed by the overrides.
QJsonObject detailReply(const QJsonObject& orderOverrides = {}, const QJsonObject& rootOverrides = {}) {
    // The eight counts all differ (10, 1, 2, 3, 4, 5, 6, 8), as do the four amounts, so a value
    // that lands in the wrong field makes loadFillsTheForm fail. Keep them distinct when adding
    // one.
    const QJsonObject order{
        {"min_kjxts", double(midnight(3))},
        {"max_kjxts", double(midnight(30))},
        {"kjx_msg", "看精修日期须在三天后一个月内"},
        {"checktruing", day(7)},
        {"kanjinxiuarea", QJsonObject{{"timeTxt", "09:00-12:00"}, {"timeId", "31"}}},
        {"isurgenttime", day(10)},
        {"comparedate", day(5)},
        {"kanbanarea", QJsonObject{{"timeTxt", "13:30-17:30"}, {"timeId", "22"}}},
        {"t_movie_time", day(8)},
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
        {"pickuptime", day(20)},
        {"getphotoarea", QJsonObject{{"timeTxt", "13:30-17:30"}, {"timeId", "12"}}},
        {"morephotonumber", "8"},
        {"isurgentphoto", "1"},
        {"kjxway", "1"},
        {"islook_effect", "2"},
        {"good_type", "3"},
        {"pickuptype", "2"},
        {"type", "1"},
        {"role12", "5502"},
    };
    // The JSON types matter here. The code is the text "1", and failedLoad shows that a number 1
    // is refused; the three edit flags are numbers, and loadDateButtons shows that a text "1"
    // reads as 0. Root overrides are merged last, so an override of "order" would replace the
    // merged order whole.
    const QJsonObject root{
        {"code", "1"},
        {"message", "ok"},
        {"order", with(order, orderOverrides)},
        {"shop_set", QJsonObject{{"iswyx", "1"}, {"is_two_buy", "1"}}},
        {"isxps", "1"},
        {"role12data", QJsonArray{QJsonObject{{"name", "李选片"}, {"id", "5501"}},
                                  QJsonObject{{"name", "王选片"}, {"id", "5502"}},
                                  QJsonObject{{"name", "刘选片"}, {"id", "5503"}}}},
        {"isprintdelwarn", "1"},
        {"editfahuo", 1},
        {"editkanban", 1},
        {"editkanjingxiu", 1},
    };
    return with(root, rootOverrides);
}

// Sets only the two values the urgency tests look at, the id and the urgent flag; everything else
// in the product keeps its default.
Product product(const QString& id, const QString& urgent) {
    Product p;
    p.id = id;
    p.isurgent = urgent;
    return p;
}

// Makes one product per character, with ids counting up from 11. "101" gives products 11, 12 and
// 13 with the flags "1", "0" and "1"; an empty text gives an empty list.
QList<Product> products(const QString& urgentFlags) {
    QList<Product> list;
    for (int i = 0; i < urgentFlags.size(); ++i)
        list << product(QString::number(11 + i), urgentFlags.mid(i, 1));
    return list;
}

// Maps a switch name to the address of the Config member, so that a data row can pick by text
// which switch it writes. A name that is not in the map gives a null pointer, and the callers
// write through the result directly, so each new switch has to be entered here first.
QString* shopSwitch(const QString& name) {
    static const QMap<QString, QString*> switches{
        {"showKjxWay", &Config::showKjxWay},     {"showIsKxg", &Config::showIsKxg},
        {"showGoodType", &Config::showGoodType}, {"showBuyJx", &Config::showBuyJx},
        {"showBuyMd", &Config::showBuyMd},       {"showDbpxz", &Config::showDbpxz},
        {"showDesign", &Config::showDesign},     {"showGiveJx", &Config::showGiveJx},
        {"showWzf", &Config::showWzf},           {"showIdPhoto", &Config::showIdPhoto},
        {"showSupport", &Config::showSupport}};
    return switches.value(name);
}

// The names repeat the keys of the map in shopSwitch. A switch added only to the map would not be
// set back between tests and would carry its value from one test into the next.
void setAllShopSwitches(const QString& value) {
    for (const char* name : {"showKjxWay", "showIsKxg", "showGoodType", "showBuyJx", "showBuyMd", "showDbpxz",
                             "showDesign", "showGiveJx", "showWzf", "showIdPhoto", "showSupport"})
        *shopSwitch(name) = value;
}

}  // namespace

// QtTest runs each private slot as a test: initTestCase once, then init and cleanup around every
// data row, with the rows coming from the slot of the same name ending in _data. A test sets
// Config, ProductData and the folders first, then builds the dialog, then compares its widgets and
// kept values with the expected ones.
class TestSubmitandPrint : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void formObjects_data();
    void formObjects();
    void shopSwitchesHideRows_data();
    void shopSwitchesHideRows();
    void urgencyState_data();
    void urgencyState();
    void urgencyHidesDateRow_data();
    void urgencyHidesDateRow();
    void namesAndCountsFromTheOrderFolders();
    void rejectedNamesNeverThroughLink_data();
    void rejectedNamesNeverThroughLink();
    void typedFields_data();
    void typedFields();

    void requestBody();
    void loadFillsTheForm();
    void loadDateButtons_data();
    void loadDateButtons();
    void loadChoices_data();
    void loadChoices();
    void lockedOrderLeavesOnlyPrintOptions();
    void failedLoad_data();
    void failedLoad();
    void loadForAnotherOrderIsDropped();

    void deliveryDate_data();
    void deliveryDate();
    void layoutReviewDate();
    void retouchReviewDate_data();
    void retouchReviewDate();
    void microVideoDate();
    void calendarsAskTheirOwnActions_data();
    void calendarsAskTheirOwnActions();
    void disabledButtonOpensNoCalendar();
    void demoOrderDetail();

private:
    // Builds the dialog (the order detail answered with reply, or left to the route),
    // shows it and waits until the reply has been handled.
    SubmitandPrint* open(const Reply& reply = Reply::json(detailReply()));
    // Only constructs the dialog, without scripting a reply, showing it or waiting. Tests use it
    // when they look at the state right after construction or need to act before the reply comes
    // in.
    SubmitandPrint* build();
    void waitHandled(SubmitandPrint* dlg);
    ScheduleDialog* openCalendar(const char* button);
    // Finds a child of the current dialog by type and object name. The callers use the result
    // directly, so the warning puts the name of an object that was not found into the test log
    // first.
    template <typename T>
    T* child(const QString& name) {
        T* w = m_dialog->findChild<T*>(name);
        if (!w)
            qWarning("no child %s", qPrintable(name));
        return w;
    }

    // Filled by openSampleSession in init and handed to closeSampleSession in cleanup, so each
    // data row gets its own service and its own message box recorder.
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    // Set only by the test that needs real order folders. As a member it outlives the test
    // function, so cleanup can delete the dialog first and the folder after it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // The dialog is built without a parent, so the test owns it. The guarded pointer turns null
    // when the dialog is deleted, which lets demoOrderDetail delete it midway and cleanup delete
    // whatever is left.
    QPointer<SubmitandPrint> m_dialog;
};

// The meta type is registered by name so that the calendar's signal argument can also travel
// through queued connections. The font check comes first because loadFillsTheForm measures Chinese
// captions: without a font for them the widths would say nothing about the real text.
void TestSubmitandPrint::initTestCase() {
    qRegisterMetaType<TimeSchedule>("TimeSchedule");
    QVERIFY(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty());
}

void TestSubmitandPrint::init() {
    // The sample studio answers the calendars; the other tests script the order detail.
    static const QSet<QByteArray> withStudio{"deliveryDate",
                                             "layoutReviewDate",
                                             "retouchReviewDate",
                                             "calendarsAskTheirOwnActions",
                                             "disabledButtonOpensNoCalendar",
                                             "demoOrderDetail"};
    // currentTestFunction gives the name of the function without the row tag, so one entry in the
    // set covers all rows of a test. A new test that opens a calendar on the sample studio has to
    // be entered in the set.
    const bool demo = withStudio.contains(QTest::currentTestFunction());
    QVERIFY(openSampleSession(m_service, m_boxes, demo));
    // Gives each scripted test a full, successful order detail by default. A test that wants
    // another answer scripts it before it builds the dialog, as open and failedLoad do.
    if (!demo)
        m_service->server().route("order", "orderdetail",
                                  [](const Request&) { return Reply::json(detailReply()); });
    m_service->server().route("Probe", "probe", "flush", [](const Request&) { return Reply::ok(); });
    // These settings are static and outlive a test, and the dialog reads them while it is
    // constructed. They are therefore put back here, before any test body runs, and a test that
    // needs another value sets it before calling build.
    Config::isLocked = false;
    Config::isPrintDelWarn = false;
    setAllShopSwitches("1");
    // One urgent and one ordinary product make the state "some", the one in which both the
    // delivery and the urgent date row are shown. shopSwitchesHideRows depends on this: with "11"
    // or "00" one of those rows would be hidden as well and its comparison would fail.
    ProductData::m_products = products("10");
    ProductData::m_urgentDate.clear();
    // Points at a folder that is not meant to exist, so names and counts do not pick up files left
    // on the machine. Only namesAndCountsFromTheOrderFolders sets a real one.
    OrderPaths::setOrderBase(QDir::tempPath() + "/no-such-order-folder-submit/");
    ImageData::getInstance()->clearAll();
}

void TestSubmitandPrint::cleanup() {
    // The calendars are collected first and deleted afterwards. Guarded pointers are used because
    // deleting one window can take others with it; such an entry is then null, and deleting null
    // does nothing.
    QList<QPointer<QWidget>> calendars;
    // Calendars are dialogs and so count as top-level windows even when another widget is their
    // parent, which is why this list finds them. A test that stopped halfway can leave one open.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<ScheduleDialog*>(w))
            calendars << w;
    }
    qDeleteAll(calendars);
    // Goes before the service is closed, so that no dialog is left to receive the end of its
    // connection. If the test has deleted the dialog already, the pointer is null and this does
    // nothing.
    delete m_dialog.data();
    if (m_service->studio()) {
        // The calendars' own requests are answered before the service stops, so no late
        // network error reaches the next test.
        m_service->server().script("Probe", "probe", "flush", Reply::ok().delayed(50));
        QObject asker;
        HttpRequest* probe = HttpRequest::startNetRequest(
            m_service->baseUrl() + "/index.php?g=Probe&m=probe&a=flush", QByteArray(), false, &asker);
        // The spy is attached before the event loop runs again, so the answer cannot arrive
        // unnoticed. The wait ends with the signal or, at the latest, after kHangLimitMs, and then
        // the check fails.
        QSignalSpy flushed(probe, &HttpRequest::netSuccessInfo);
        QVERIFY(flushed.wait(kHangLimitMs));
    }
    closeSampleSession(m_service, m_boxes);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    QVERIFY(dropTemporaryDir(m_dir));
}

// The constructor already reads the switches, the product list and the folders, so everything a
// test wants to change has to be set before this call. A second call only overwrites the pointer;
// delete the earlier dialog first, as demoOrderDetail does.
SubmitandPrint* TestSubmitandPrint::build() {
    m_dialog = new SubmitandPrint(nullptr);
    return m_dialog;
}

// A network reply is found below the dialog as long as its request is being handled, so an empty
// list means the answer has been dealt with. It is also empty before a request goes out, so call
// this only once the dialog has been built. On a timeout the macro returns from this helper alone;
// the failure is recorded and the calling test runs on.
void TestSubmitandPrint::waitHandled(SubmitandPrint* dlg) {
    QTRY_VERIFY(dlg->findChildren<QNetworkReply*>().isEmpty());
}

// The reply is scripted before the dialog is built, because the request can go out as early as
// construction. The dialog is shown before the wait, so that tests using the result can check
// visibility, click buttons and measure widths.
SubmitandPrint* TestSubmitandPrint::open(const Reply& reply) {
    m_service->server().script("order", "orderdetail", reply);
    SubmitandPrint* dlg = build();
    dlg->show();
    waitHandled(dlg);
    return dlg;
}

// Clicks the button as a user would, so a disabled button opens nothing. The pointer comes from
// the dialog itself and is null when no calendar is open. Callers keep it in a QPointer, since the
// calendar deletes itself when it closes.
ScheduleDialog* TestSubmitandPrint::openCalendar(const char* button) {
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
    return m_dialog->scheduleDialog.data();
}

// ---------------------------------------------------------------- the form

void TestSubmitandPrint::formObjects_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("caption");

    // The caption column is compared for labels, buttons and group boxes. For line edits and combo
    // boxes it is left empty and not looked at, so only their name and class are checked.
    const QList<QStringList> rows{
        {"label_fetchgoods", "QLabel", "发货日期:"},
        {"pushButton_fetchDate", "QPushButton", ""},
        {"label_urgency", "QLabel", "加急日期:"},
        {"pushButton_urgentDate", "QPushButton", ""},
        {"label_2", "QLabel", "看版日期:"},
        {"pushButton_checkBoardDate", "QPushButton", ""},
        {"label_preciseRepair", "QLabel", "看精修日期:"},
        {"pushButton_preciseRepairDate", "QPushButton", ""},
        {"lab_wyx", "QLabel", "微影像日期"},
        {"pb_wyxdate", "QPushButton", ""},
        {"gb_kjxway", "QGroupBox", "看精修方式"},
        {"radiobtn_wd", "QRadioButton", "未定"},
        {"radiobtn_zxk", "QRadioButton", "在线看"},
        {"radiobtn_ddk", "QRadioButton", "到店看"},
        {"kxggroupbox", "QGroupBox", "是否看效果"},
        {"rb_kxg_wd", "QRadioButton", "未定"},
        {"rb_kxg_kxg", "QRadioButton", "看效果"},
        {"rb_kxg_bkxg", "QRadioButton", "不看效果"},
        {"gb_cplx", "QGroupBox", "产品类型"},
        {"rb_cplx_wqr", "QRadioButton", "未确认"},
        {"rb_cplx_cjx", "QRadioButton", "纯精修"},
        {"rb_cplx_ycp", "QRadioButton", "有产品"},
        {"lb_giveBoardLineEdit", "QLabel", "赠送精修张数:"},
        {"giveBoardLineEdit", "QLineEdit", ""},
        {"lb_buyBoardLineEdit", "QLabel", "购买精修张数:"},
        {"buyBoardLineEdit", "QLineEdit", ""},
        {"lb_originPhotoNum", "QLabel", "购买毛底张数:"},
        {"originPhotoNum", "QLineEdit", ""},
        {"lb_cardLineEdit", "QLabel", "--证件照:"},
        {"cardLineEdit", "QLineEdit", ""},
        {"lb_tradeLineEdit", "QLabel", "--商家赞助:"},
        {"tradeLineEdit", "QLineEdit", ""},
        {"lb_yangQianLineEd", "QLabel", "对比片选中张数:"},
        {"yangQianLineEd", "QLineEdit", ""},
        {"lb_designnumLineEdit", "QLabel", "设计版:"},
        {"designnumLineEdit", "QLineEdit", ""},
        {"lb_blessLineEdit", "QLabel", "--微祝福:"},
        {"blessLineEdit", "QLineEdit", ""},
        {"label_13", "QLabel", "选片师"},
        {"comboBox_xps", "QComboBox", ""},
        {"label_3", "QLabel", "二销总额:"},
        {"secondSumLineEdit", "QLineEdit", ""},
        {"lb_dxprice", "QLabel", "当消金额"},
        {"le_dxppirce", "QLineEdit", ""},
        {"lb_fgprice", "QLabel", "复购金额"},
        {"le_fgpirce", "QLineEdit", ""},
        {"label_12", "QLabel", "本次选片金额"},
        {"bcxppirce_lineEdit", "QLineEdit", ""},
        {"isdeletetpbtn", "QCheckBox", "是否删除汰片"},
        {"cb_urgent_photo", "QCheckBox", "是否存在加急照片"},
        {"checkBox_chengpin", "QCheckBox", "是否打印成品区域"},
        {"checkBox", "QCheckBox", "是否打印缩略图片"},
        {"groupBox_2", "QGroupBox", ""},
        {"radioButton", "QRadioButton", "全部自取"},
        {"radioButton_isPartEMS", "QRadioButton", "部分快递"},
        {"radioButton_isEMS", "QRadioButton", "快递"},
        {"groupBox", "QGroupBox", ""},
        {"radioButton_part", "QRadioButton", "部分选片完成"},
        {"radioButton_all", "QRadioButton", "全部选片完成"},
        {"pushButton_thumbnail", "QPushButton", "成品缩略图"},
        {"pushButtonEMS", "QPushButton", "快递单"},
        {"pushButton_2", "QPushButton", "提交选片结果"},
    };
    for (const QStringList& row : rows)
        QTest::newRow(qPrintable(row.at(0))) << row.at(0) << row.at(1) << row.at(2);
}

// Every object the dialog's parts address exists with its class and caption, and the
// form connects its slots without a complaint.
void TestSubmitandPrint::formObjects() {
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QString, caption);

    g_messages.clear();
    // The handler is installed only around the construction, when the form connects its slots by
    // name. It is put back before the first check: a failing check returns from the function and
    // would otherwise leave the recorder in place for the tests that follow.
    const QtMessageHandler previous = qInstallMessageHandler(recordMessages);
    build();
    qInstallMessageHandler(previous);
    for (const QString& message : qAsConst(g_messages))
        QVERIFY2(!message.contains("No matching signal") && !message.contains("connectSlotsByName"),
                 qPrintable(message));

    QCOMPARE(m_dialog->windowTitle(), QString("提交打印"));
    // Equal minimum and maximum sizes make the window fixed. loadFillsTheForm relies on that when
    // it checks that the dates and captions fit their widgets.
    QCOMPARE(m_dialog->minimumSize(), QSize(1200, 300));
    QCOMPARE(m_dialog->maximumSize(), QSize(1200, 300));

    QWidget* w = m_dialog->findChild<QWidget*>(name);
    QVERIFY2(w, qPrintable(name));
    // inherits also accepts a class derived from the named one, so a widget may be replaced by a
    // specialised subclass without a change in the table.
    QVERIFY(w->inherits(qPrintable(className)));
    // Push buttons, radio buttons and check boxes share QAbstractButton, so a single branch reads
    // the text of all three. A group box carries its caption as a title and needs its own branch;
    // line edits and combo boxes match none of them.
    if (auto* label = qobject_cast<QLabel*>(w))
        QCOMPARE(label->text(), caption);
    else if (auto* button = qobject_cast<QAbstractButton*>(w))
        QCOMPARE(button->text(), caption);
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        QCOMPARE(group->title(), caption);
}

void TestSubmitandPrint::shopSwitchesHideRows_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("widgets");
    QTest::addColumn<bool>("hidden");

    const QList<QPair<QString, QStringList>> rows{
        {"showKjxWay", {"gb_kjxway"}},
        {"showIsKxg", {"kxggroupbox"}},
        {"showGoodType", {"gb_cplx"}},
        {"showBuyJx", {"lb_buyBoardLineEdit", "buyBoardLineEdit"}},
        {"showBuyMd", {"lb_originPhotoNum", "originPhotoNum"}},
        {"showDbpxz", {"lb_yangQianLineEd", "yangQianLineEd"}},
        {"showDesign", {"lb_designnumLineEdit", "designnumLineEdit"}},
        {"showGiveJx", {"lb_giveBoardLineEdit", "giveBoardLineEdit"}},
        {"showWzf", {"lb_blessLineEdit", "blessLineEdit"}},
        {"showIdPhoto", {"lb_cardLineEdit", "cardLineEdit"}},
        {"showSupport", {"lb_tradeLineEdit", "tradeLineEdit"}},
    };
    // Three rows per switch, 33 in all. The empty value stands next to "1" because a shop may have
    // no value set for a switch, and the row must then still be shown.
    for (const auto& row : rows) {
        QTest::newRow(qPrintable(row.first + " 0")) << row.first << "0" << row.second << true;
        QTest::newRow(qPrintable(row.first + " empty")) << row.first << "" << row.second << false;
        QTest::newRow(qPrintable(row.first + " 1")) << row.first << "1" << row.second << false;
    }
}

// A shop switch "0" hides its row and nothing else; "" and "1" keep it.
void TestSubmitandPrint::shopSwitchesHideRows() {
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, widgets);
    QFETCH(bool, hidden);

    *shopSwitch(key) = value;
    // The switch is written before this call because the dialog decides on the rows while it is
    // built. It need not be shown: isHidden reports whether a widget itself was hidden, not
    // whether its window is on the screen.
    build();
    // These three are hidden whatever the switches say, so they count as hidden in each row of the
    // table.
    const QStringList always{"pushButton_thumbnail", "radioButton_isPartEMS", "groupBox"};
    for (QWidget* w : m_dialog->findChildren<QWidget*>()) {
        // Skips widgets without a name and the inner parts Qt creates for its own controls, whose
        // names start with "qt_". The table can say nothing about either.
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        // Compares every named widget, not just the two of the row, so a switch that hides too
        // much is caught as well. For "showBuyJx 0" exactly five are expected to be hidden: the
        // three above plus lb_buyBoardLineEdit and buyBoardLineEdit.
        const bool expected =
            always.contains(w->objectName()) || (hidden && widgets.contains(w->objectName()));
        QVERIFY2(w->isHidden() == expected, qPrintable(w->objectName()));
    }
}

void TestSubmitandPrint::urgencyState_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("ids");

    QTest::newRow("empty") << "" << int(UrgencyState::None) << "";
    QTest::newRow("none") << "000" << int(UrgencyState::None) << "";
    QTest::newRow("all") << "111" << int(UrgencyState::All) << "11,12,13";
    QTest::newRow("some") << "101" << int(UrgencyState::Some) << "11,13";
    QTest::newRow("one of one") << "1" << int(UrgencyState::All) << "11";
    // The products are 11 with "1", 12 with "x" and 13 with "2". Only the exact text "1" counts as
    // urgent, so the state is "some" and the ids are just "11".
    QTest::newRow("other texts are not urgent") << "1x2" << int(UrgencyState::Some) << "11";
}

void TestSubmitandPrint::urgencyState() {
    QFETCH(QString, flags);
    QFETCH(int, state);
    QFETCH(QString, ids);

    // Starts with a text that no row expects, so the two rows with no urgent product also prove
    // that the function empties the string and does not leave the old content standing.
    QString urgentIds = "stale";
    QCOMPARE(int(urgencyStateOf(products(flags), &urgentIds)), state);
    QCOMPARE(urgentIds, ids);
    // The second function takes no list and reads the shared one in ProductData, so the same flags
    // are stored there to check that both give the same state.
    ProductData::m_products = products(flags);
    QCOMPARE(productUrgencyState(), state);
}

void TestSubmitandPrint::urgencyHidesDateRow_data() {
    QTest::addColumn<QString>("flags");
    QTest::addColumn<bool>("deliveryShown");
    QTest::addColumn<bool>("urgentShown");

    // With no urgent product the urgent row is hidden; with only urgent ones the delivery row is
    // hidden instead. An empty product list counts as none urgent, so the delivery date stays
    // reachable.
    QTest::newRow("none urgent") << "00" << true << false;
    QTest::newRow("no products") << "" << true << false;
    QTest::newRow("all urgent") << "11" << false << true;
    QTest::newRow("some urgent") << "01" << true << true;
}

void TestSubmitandPrint::urgencyHidesDateRow() {
    QFETCH(QString, flags);
    QFETCH(bool, deliveryShown);
    QFETCH(bool, urgentShown);

    ProductData::m_products = products(flags);
    build();
    QCOMPARE(!child<QLabel>("label_fetchgoods")->isHidden(), deliveryShown);
    QCOMPARE(!child<QPushButton>("pushButton_fetchDate")->isHidden(), deliveryShown);
    QCOMPARE(!child<QLabel>("label_urgency")->isHidden(), urgentShown);
    QCOMPARE(!child<QPushButton>("pushButton_urgentDate")->isHidden(), urgentShown);
    // Holds in all four cases: the urgent date button only displays a date and takes no click,
    // even when its row is shown.
    QVERIFY(!child<QPushButton>("pushButton_urgentDate")->isEnabled());
}

// The names and counts the submit sends are taken from the albums and folders once,
// when the dialog is built.
void TestSubmitandPrint::namesAndCountsFromTheOrderFolders() {
    m_dir.reset(new QTemporaryDir);
    const QString base = fixtures::makeOrderFolder(
        m_dir->path() + "/order", {{"照片", {"DSC_1.jpg", "DSC_2.jpg", "DSC_3.JPG", "DSC_4.jpg"}},
                                   {"成品", {"DSC_1.jpg", "DSC_3.JPG"}},
                                   {"汰片", {"IMG_1.JPG", "b.jpg"}}});
    // Thumbs.db here and readme.txt below are files that are not photos. The counts of 2 expected
    // for both folders show that neither is taken in.
    QFile thumbs(base + "汰片/Thumbs.db");
    QVERIFY(thumbs.open(QIODevice::WriteOnly));
    thumbs.close();
    QFile notPhoto(base + "成品/readme.txt");
    QVERIFY(notPhoto.open(QIODevice::WriteOnly));
    notPhoto.close();
    // The order of steps matters: the folder is set first, then the album is read from it, and
    // only then is the dialog built, because construction takes the names and counts once.
    QVERIFY(OrderPaths::setOrderBase(base));
    ImageData::getInstance()->importImage(SELE);
    Config::isPrintDelWarn = true;

    build();
    // The rejected names come out in lower case and sorted: IMG_1.JPG and b.jpg become
    // "b.jpg,img_1.jpg". The finished names below keep the case of their base name and only the
    // ending is lowered, so DSC_3.JPG becomes DSC_3.jpg.
    QCOMPARE(m_dialog->rejectedFileNames, QString("b.jpg,img_1.jpg"));
    QCOMPARE(m_dialog->rawPhotoCount, 4);
    QCOMPARE(m_dialog->finishedCount, 2);
    QCOMPARE(m_dialog->rejectedCount, 2);
    QCOMPARE(m_dialog->finishedAndRejectedCount, 2 + 2);
    QCOMPARE(m_dialog->finishedNames, QString("DSC_1.jpg,DSC_3.jpg"));
    QCOMPARE(m_dialog->finishedFileCount, 2);
    // The box is checked because Config::isPrintDelWarn was set before the build. The event loop
    // has not run yet, so the order detail's own isprintdelwarn has had no part in it.
    QVERIFY(child<QCheckBox>("isdeletetpbtn")->isChecked());

    // A change of the folders afterwards does not reach the dialog.
    QVERIFY(fixtures::writeJpeg(base + "汰片/c.jpg"));
    // Lets the order detail arrive and fill the form after the new file was written. The unchanged
    // names show that neither the file nor the fill makes the dialog read the folder again.
    waitHandled(m_dialog);
    QCOMPARE(m_dialog->rejectedFileNames, QString("b.jpg,img_1.jpg"));
}

// The rejected files the submit names as deleted are the order's own: a 汰片 that is a
// link out of the order names none of the files where it points, and a link or a folder
// in 汰片 is no photo.
void TestSubmitandPrint::rejectedNamesNeverThroughLink_data() {
    QTest::addColumn<bool>("folderLinked");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("汰片 linked out of the order") << true << QStringList();
    QTest::newRow("a link and a folder in 汰片") << false << QStringList{"b.JPG"};
}

void TestSubmitandPrint::rejectedNamesNeverThroughLink() {
    QFETCH(bool, folderLinked);
    QFETCH(QStringList, names);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + "/order/";
    const QString own = dir.path() + "/own/";
    // own lies beside the order folder, not inside it. Both have to exist before the links are
    // made, as one row links to the folder itself and the other to the photo in it.
    QVERIFY(QDir().mkpath(own) && QDir().mkpath(base));
    QVERIFY(fixtures::writeJpeg(own + "a.jpg"));
    if (folderLinked) {
        QVERIFY(QFile::link(own, base + "汰片"));
    } else {
        // A folder whose name ends like a photo, so a check of the ending alone would take it for
        // one. With the real b.JPG and the link a.jpg beside it, only b.JPG may be listed.
        QVERIFY(QDir().mkpath(base + "汰片/folder.jpg"));
        QVERIFY(fixtures::writeJpeg(base + "汰片/b.JPG"));
        QVERIFY(QFile::link(own + "a.jpg", base + "汰片/a.jpg"));
    }
    // Calls the rule directly, without a dialog. The name comes back as "b.JPG" with its case
    // kept; the lower case seen in the dialog's rejectedFileNames is therefore not made here.
    QCOMPARE(SubmitRules::rejectedJpgNames(base), names);
}

void TestSubmitandPrint::typedFields_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // One typed text covers all refused kinds at once: from "1a2-3.4 5" the letter, the minus
    // sign, the point and the blank drop out, and the digits remain as 12345.
    for (const char* count : {"buyBoardLineEdit", "originPhotoNum", "yangQianLineEd", "giveBoardLineEdit",
                              "blessLineEdit", "cardLineEdit", "tradeLineEdit", "designnumLineEdit"})
        QTest::newRow(count) << count << "1a2-3.4 5"
                             << "12345";
    // Each key is judged against the text so far. In "1.2.3" the first point is taken, the second
    // refused, and the 3 becomes the second decimal: 1.23. In "1200.505" the last 5 would be a
    // third decimal and is dropped. A point needs a digit before it, so "." gives nothing and ".5"
    // gives 5.
    for (const char* amount : {"bcxppirce_lineEdit", "le_dxppirce", "le_fgpirce"}) {
        QTest::newRow(qPrintable(QString(amount) + " decimals")) << amount << "1200.505"
                                                                 << "1200.50";
        QTest::newRow(qPrintable(QString(amount) + " exponent")) << amount << "1e5"
                                                                 << "15";
        QTest::newRow(qPrintable(QString(amount) + " sign")) << amount << "-30,5"
                                                             << "305";
        QTest::newRow(qPrintable(QString(amount) + " second point")) << amount << "1.2.3"
                                                                     << "1.23";
        QTest::newRow(qPrintable(QString(amount) + " point alone")) << amount << "."
                                                                    << "";
        QTest::newRow(qPrintable(QString(amount) + " leading point")) << amount << ".5"
                                                                      << "5";
        QTest::newRow(qPrintable(QString(amount) + " blank")) << amount << " 7"
                                                              << "7";
    }
}

// Counts take digits only; amounts plain decimals with at most two decimals.
void TestSubmitandPrint::typedFields() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    build();
    m_dialog->show();
    auto* edit = m_dialog->findChild<QLineEdit*>(field);
    QVERIFY(edit);
    edit->setFocus();
    // Sends the text key by key, as a user types it, so a refused key leaves the text as it was
    // and the next one is tried on that. Setting the whole text at once would not exercise this.
    QTest::keyClicks(edit, typed);
    QCOMPARE(edit->text(), shown);
}

// ---------------------------------------------------------------- the order detail

void TestSubmitandPrint::requestBody() {
    m_service->server().route("order", "orderdetail",
                              [](const Request&) { return Reply::json(detailReply()); });
    open(Reply::json(detailReply()));
    const Request r = m_service->last("orderdetail");
    QCOMPARE(r.method, QString("POST"));
    QCOMPARE(r.g, QString("ZembrakplusXYe"));
    QCOMPARE(r.header("Content-Type"), QString("application/x-www-form-urlencoded"));
    // The fields are compared as a whole, so an added or dropped one fails too. The ids are those
    // of the sample session opened in init; only the token is read from Config.
    QCOMPARE(r.fields, standin::Pairs({{"token", Config::token},
                                       {"order_photo_id", "88001"},
                                       {"shopid", "12"},
                                       {"companyid", "301"},
                                       {"uid", "5501"},
                                       {"order_sample_infoid", "178001"}}));
    // Building, showing and filling the dialog ask for the order detail exactly once.
    QCOMPARE(m_service->server().requests("orderdetail").size(), 1);
}

// A full reply fills every field, choice and kept date.
void TestSubmitandPrint::loadFillsTheForm() {
    SubmitandPrint* dlg = open();
    QCOMPARE(m_boxes->count(), 0);

    // Pairs each field with its value in detailReply. The names do not match, so follow the
    // values: activenumber "10" goes to giveBoardLineEdit, freephotonumber1 "1" to blessLineEdit,
    // yqnumber "6" to yangQianLineEd and morephotonumber "8" to buyBoardLineEdit.
    const QList<QPair<const char*, QString>> fields{{"giveBoardLineEdit", "10"},
                                                    {"blessLineEdit", "1"},
                                                    {"cardLineEdit", "2"},
                                                    {"tradeLineEdit", "3"},
                                                    {"designnumLineEdit", "4"},
                                                    {"originPhotoNum", "5"},
                                                    {"yangQianLineEd", "6"},
                                                    {"buyBoardLineEdit", "8"},
                                                    {"le_dxppirce", "800.00"},
                                                    {"le_fgpirce", "400.50"},
                                                    {"bcxppirce_lineEdit", "1200.50"},
                                                    {"secondSumLineEdit", "3600.00"}};
    for (const auto& f : fields)
        QCOMPARE(child<QLineEdit>(f.first)->text(), f.second);

    // A date with a slot is shown as the day, a blank and the slot's caption. The urgent date and
    // the pb_wyxdate date have no slot and show the day alone.
    QCOMPARE(child<QPushButton>("pushButton_fetchDate")->text(), day(20) + " 13:30-17:30");
    QCOMPARE(child<QPushButton>("pushButton_checkBoardDate")->text(), day(5) + " 13:30-17:30");
    QCOMPARE(child<QPushButton>("pushButton_preciseRepairDate")->text(), day(7) + " 09:00-12:00");
    QCOMPARE(child<QPushButton>("pushButton_urgentDate")->text(), day(10));
    QCOMPARE(child<QPushButton>("pb_wyxdate")->text(), day(8));
    // The urgent date is kept in ProductData, not in the dialog, so it outlives the form. That is
    // why init clears it before each test.
    QCOMPARE(ProductData::m_urgentDate, day(10));

    // Each kept date is three texts: day, slot caption and slot id. Delivery and layout review
    // share the caption 13:30-17:30 but differ in the id, 12 against 22, so a mix-up of the two
    // still shows.
    QCOMPARE(QStringList({dlg->currentDateTxt, dlg->currentTimeTxt, dlg->currentTimeID}),
             QStringList({day(20), "13:30-17:30", "12"}));
    QCOMPARE(QStringList({dlg->kanbanDateTxt, dlg->kanbanTimeTxt, dlg->kanbanTimeID}),
             QStringList({day(5), "13:30-17:30", "22"}));
    QCOMPARE(QStringList({dlg->kanjingxiuDateTxt, dlg->kanjingxiuTimeTxt, dlg->kanjingxiuTimeID}),
             QStringList({day(7), "09:00-12:00", "31"}));
    QCOMPARE(dlg->minKjxts, midnight(3));
    QCOMPARE(dlg->maxKjxts, midnight(30));
    QCOMPARE(dlg->kjxMsg, QString("看精修日期须在三天后一个月内"));
    QCOMPARE(dlg->isWyx, QString("1"));
    QCOMPARE(dlg->isTwoBuy, QString("1"));
    for (const char* name : {"lb_dxprice", "le_dxppirce", "lb_fgprice", "le_fgpirce"})
        QVERIFY2(child<QWidget>(name)->isVisible(), name);

    auto* selector = child<QComboBox>("comboBox_xps");
    QVERIFY(selector->isEnabled());
    // The three people of role12data follow a first entry 请选择 with the id "0", which makes four.
    // Names and ids are parallel lists: role12 "5502" stands at index 2, and so does 王选片.
    QCOMPARE(selector->count(), 4);
    QCOMPARE(selector->currentText(), QString("王选片"));
    QCOMPARE(dlg->selectorIds, QStringList({"0", "5501", "5502", "5503"}));
    QCOMPARE(dlg->selectorNames, QStringList({"请选择", "李选片", "王选片", "刘选片"}));

    // The choices follow from the codes in detailReply: kjxway 1 is online, islook_effect 2 is no
    // effect, good_type 3 is not confirmed, pickuptype 2 is express and type 1 is a partly
    // finished selection.
    QVERIFY(child<QCheckBox>("cb_urgent_photo")->isChecked());
    QVERIFY(child<QCheckBox>("isdeletetpbtn")->isChecked());
    QVERIFY(child<QRadioButton>("radiobtn_zxk")->isChecked());
    QVERIFY(child<QRadioButton>("rb_kxg_bkxg")->isChecked());
    QVERIFY(child<QRadioButton>("rb_cplx_wqr")->isChecked());
    QVERIFY(child<QRadioButton>("radioButton_isEMS")->isChecked());
    QVERIFY(child<QRadioButton>("radioButton_part")->isChecked());
    for (const char* name :
         {"pushButton_fetchDate", "pushButton_checkBoardDate", "pushButton_preciseRepairDate", "pb_wyxdate",
          "buyBoardLineEdit", "pushButton_2"})
        QVERIFY2(child<QWidget>(name)->isEnabled(), name);
    QCOMPARE(dlg->windowTitle(), QString("提交打印"));

    // In the fixed window a date with its slot and every date caption show whole.
    for (const char* name :
         {"pushButton_fetchDate", "pushButton_checkBoardDate", "pushButton_preciseRepairDate"}) {
        auto* button = child<QPushButton>(name);
        // The size hint is the width the whole text needs. The comparison has meaning only because
        // open has shown the dialog, so its layout has given the widgets their real widths.
        QVERIFY2(button->sizeHint().width() <= button->width(), name);
    }
    for (const char* name :
         {"label_fetchgoods", "label_urgency", "label_2", "label_preciseRepair", "lab_wyx"}) {
        auto* label = child<QLabel>(name);
        QVERIFY2(label->sizeHint().width() <= label->width(), name);
    }
}

namespace {
// The three kept dates of the order detail: button, date key, slot key, edit flag key.
const QMap<QString, QStringList> kDateKinds{
    {"delivery", {"pushButton_fetchDate", "pickuptime", "getphotoarea", "editfahuo"}},
    {"layout", {"pushButton_checkBoardDate", "comparedate", "kanbanarea", "editkanban"}},
    {"retouch", {"pushButton_preciseRepairDate", "checktruing", "kanjinxiuarea", "editkanjingxiu"}},
};
}  // namespace

void TestSubmitandPrint::loadDateButtons_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QJsonValue>("flag");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");

    // A fixed day, long past, is enough here: loading shows a kept date as it is and does not hold
    // it against today, unlike a choice made in the calendar.
    const QString d = "2024-05-01";
    // Five rows for each of the three kinds, followed by three single rows for the case in which
    // the kinds differ.
    for (const QString& kind : kDateKinds.keys()) {
        // Starts a row with its tag and its first column, the kind, and returns the row, so the
        // calls below go on directly with the date column.
        const auto row = [&kind](const char* tag) -> QTestData& {
            return QTest::newRow(qPrintable(kind + " " + tag)) << kind;
        };
        // Shows the rule for locking: the edit flag is 0, yet the button stays enabled because no
        // slot has been kept. The text ends in a blank, since the day and an empty caption are
        // joined with one; with no day at all, as in the next row, it stays empty.
        row("date without slot") << d << ""
                                 << "" << QJsonValue(0) << d + " " << true;
        row("nothing kept") << ""
                            << ""
                            << "" << QJsonValue(0) << "" << true;
        row("kept slot, flag 1") << d << "上午"
                                 << "11" << QJsonValue(1) << d + " 上午" << true;
        // A kept slot and the flag 0 together disable the button; the row above differs only in
        // the flag and leaves it enabled.
        row("kept slot, flag 0") << d << "上午"
                                 << "11" << QJsonValue(0) << d + " 上午" << false;
        row("flag as text reads 0") << d << "上午"
                                    << "11" << QJsonValue("1") << d + " 上午" << false;
    }
    // The delivery button follows the slot caption, the review buttons the slot id.
    QTest::newRow("delivery id without caption") << "delivery" << d << ""
                                                 << "11" << QJsonValue(0) << d + " " << true;
    QTest::newRow("layout id without caption") << "layout" << d << ""
                                               << "21" << QJsonValue(0) << d + " " << false;
    QTest::newRow("retouch id without caption") << "retouch" << d << ""
                                                << "31" << QJsonValue(0) << d + " " << false;
}

void TestSubmitandPrint::loadDateButtons() {
    QFETCH(QString, kind);
    QFETCH(QString, date);
    QFETCH(QString, caption);
    QFETCH(QString, id);
    QFETCH(QJsonValue, flag);
    QFETCH(QString, text);
    QFETCH(bool, enabled);

    const QStringList keys = kDateKinds.value(kind);
    // The day and the slot are overrides of the order, while the edit flag belongs to the root of
    // the reply. The other two kinds keep their full values from detailReply.
    open(Reply::json(
        detailReply({{keys.at(1), date}, {keys.at(2), QJsonObject{{"timeTxt", caption}, {"timeId", id}}}},
                    {{keys.at(3), flag}})));
    QCOMPARE(child<QPushButton>(keys.at(0))->text(), text);
    QCOMPARE(child<QPushButton>(keys.at(0))->isEnabled(), enabled);
}

void TestSubmitandPrint::loadChoices_data() {
    QTest::addColumn<QJsonObject>("order");
    QTest::addColumn<QJsonObject>("root");
    QTest::addColumn<QStringList>("checked");
    QTest::addColumn<QStringList>("unchecked");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QString>("bought");

    QTest::newRow("codes 3")  // the first button of each group
        << QJsonObject{{"kjxway", "3"}, {"islook_effect", "3"}, {"good_type", "3"}} << QJsonObject{}
        << QStringList{"radiobtn_wd", "rb_kxg_wd", "rb_cplx_wqr"} << QStringList{} << "王选片"
        << "8";
    // The pickup type 1 checks the same express button that type 2 checks in loadFillsTheForm.
    QTest::newRow("codes 2")
        << QJsonObject{{"kjxway", "2"}, {"islook_effect", "2"}, {"good_type", "2"}, {"pickuptype", "1"}}
        << QJsonObject{} << QStringList{"radiobtn_ddk", "rb_kxg_bkxg", "rb_cplx_ycp", "radioButton_isEMS"}
        << QStringList{} << "王选片"
        << "8";
    // 到店看 is what the form has checked before any reply, as failedLoad shows, so an unknown kjxway
    // leaves it. The effect and product groups start with nothing checked and stay so. good_type
    // is the number 2 here, not the text "2", and so is not recognised.
    QTest::newRow("unknown codes keep 到店看 and check nothing else")
        << QJsonObject{{"kjxway", "5"},
                       {"islook_effect", ""},
                       {"good_type", 2},
                       {"pickuptype", "0"},
                       {"type", "2"}}
        << QJsonObject{} << QStringList{"radiobtn_ddk", "radioButton", "radioButton_all"}
        << QStringList{"rb_kxg_wd", "rb_kxg_kxg", "rb_kxg_bkxg", "rb_cplx_wqr", "rb_cplx_cjx", "rb_cplx_ycp"}
        << "王选片"
        << "8";
    // With no matching id the selection stays on the first entry, 请选择. An empty bought count is
    // shown as "0", unlike a negative one, which leaves the field empty in the next row.
    QTest::newRow("no selector match, empty bought count")
        << QJsonObject{{"role12", "9999"}, {"morephotonumber", ""}} << QJsonObject{} << QStringList{}
        << QStringList{} << "请选择"
        << "0";
    QTest::newRow("negative bought count leaves the field")
        << QJsonObject{{"morephotonumber", "-1"}} << QJsonObject{} << QStringList{} << QStringList{}
        << "王选片"
        << "";
    QTest::newRow("bought count that is no number")
        << QJsonObject{{"morephotonumber", "abc"}} << QJsonObject{} << QStringList{} << QStringList{}
        << "王选片"
        << "0";
    QTest::newRow("delete warning off, no urgent photos")
        << QJsonObject{{"isurgentphoto", "0"}} << QJsonObject{{"isprintdelwarn", "0"}} << QStringList{}
        << QStringList{"isdeletetpbtn", "cb_urgent_photo"} << "王选片"
        << "8";
    // Both entries carry the id 5502 that the order asks for. The search does not stop at the
    // first match, so 甲 is replaced by 乙.
    QTest::newRow("a later match of the selector wins")
        << QJsonObject{}
        << QJsonObject{{"role12data", QJsonArray{QJsonObject{{"name", "甲"}, {"id", "5502"}},
                                                 QJsonObject{{"name", "乙"}, {"id", "5502"}}}}}
        << QStringList{} << QStringList{} << "乙"
        << "8";
}

void TestSubmitandPrint::loadChoices() {
    QFETCH(QJsonObject, order);
    QFETCH(QJsonObject, root);
    QFETCH(QStringList, checked);
    QFETCH(QStringList, unchecked);
    QFETCH(QString, selector);
    QFETCH(QString, bought);

    // The dialog starts with the delete box checked, so the row with isprintdelwarn "0" proves
    // that the reply takes the check away and not that it was never set.
    Config::isPrintDelWarn = true;
    open(Reply::json(detailReply(order, root)));
    for (const QString& name : checked)
        QVERIFY2(m_dialog->findChild<QAbstractButton*>(name)->isChecked(), qPrintable(name));
    for (const QString& name : unchecked)
        QVERIFY2(!m_dialog->findChild<QAbstractButton*>(name)->isChecked(), qPrintable(name));
    QCOMPARE(child<QComboBox>("comboBox_xps")->currentText(), selector);
    QCOMPARE(child<QLineEdit>("buyBoardLineEdit")->text(), bought);
}

// After the fill of a locked order only the two print options and the two bottom
// buttons take input; a shop without two-step sales hides the amounts it needs not.
void TestSubmitandPrint::lockedOrderLeavesOnlyPrintOptions() {
    Config::isLocked = true;
    // The override replaces shop_set whole. This call has to come before the next line, where a
    // local list named open hides the method of that name for the rest of the function.
    open(Reply::json(detailReply({}, {{"isxps", "0"}, {"shop_set", QJsonObject{{"is_two_buy", "0"}}}})));
    const QStringList open{"checkBox_chengpin", "checkBox", "pushButtonEMS", "pushButton_2"};
    int inputs = 0;
    for (QWidget* w : m_dialog->findChildren<QWidget*>()) {
        const bool input =
            qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w);
        // isVisibleTo asks whether a widget would show within the dialog, which leaves out rows
        // and groups that are hidden. Inner parts of Qt's own controls are skipped by their name
        // prefix.
        if (!input || !w->isVisibleTo(m_dialog) || w->objectName().startsWith("qt_"))
            continue;
        ++inputs;
        QVERIFY2(w->isEnabled() == open.contains(w->objectName()), qPrintable(w->objectName()));
    }
    // Guards against an empty check: if the loop above skipped every widget, it would pass without
    // having compared anything.
    QVERIFY(inputs > 20);
    for (const char* name : {"lb_dxprice", "le_dxppirce", "lb_fgprice", "le_fgpirce"})
        QVERIFY2(child<QWidget>(name)->isHidden(), name);
    QCOMPARE(m_dialog->isTwoBuy, QString("0"));
}

void TestSubmitandPrint::failedLoad_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");

    QTest::newRow("code 0") << Reply::json(QJsonObject{{"code", "0"}, {"message", "订单不存在"}})
                            << QStringList{"查询订单信息错误：订单不存在"};
    // The reply is otherwise a complete, valid detail, so the number 1 in place of the text "1" is
    // the only reason for it to count as an error.
    QTest::newRow("code as number") << Reply::json(with(detailReply(), {{"code", 1}, {"message", "坏"}}))
                                    << QStringList{"查询订单信息错误：坏"};
    QTest::newRow("http 500") << Reply::httpError(500) << QStringList{"网络请求错误\n500"};
    // An answer that is no JSON object, here a page of text and below an array, fills nothing and
    // opens no message box, unlike a refusal or an HTTP error.
    QTest::newRow("no json") << Reply::text("<html>busy</html>") << QStringList{};
    QTest::newRow("json array") << Reply::json(QJsonArray{1, 2}) << QStringList{};
}

// A failed load leaves the form unfilled with the title and the submit button restored.
void TestSubmitandPrint::failedLoad() {
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);

    Reply delayed = reply;
    // The delay of 200 ms keeps the answer away while the test sets the busy title and disables
    // the button. Without a busy state to undo, the checks for the restored title and button would
    // prove nothing.
    m_service->server().script("order", "orderdetail", delayed.delayed(200));
    build();
    m_dialog->show();
    // As while a submit is under way.
    m_dialog->setWindowTitle("正在提交...");
    child<QPushButton>("pushButton_2")->setEnabled(false);
    waitHandled(m_dialog);

    QCOMPARE(m_boxes->texts(), boxes);
    for (const MsgBox::Shown& box : m_boxes->shown()) {
        QCOMPARE(box.title, QString("警告"));
        QCOMPARE(box.defaultButton, QMessageBox::Yes);
        QVERIFY(!box.hasParent);
    }
    QCOMPARE(m_dialog->windowTitle(), QString("提交打印"));
    QVERIFY(child<QPushButton>("pushButton_2")->isEnabled());
    // These checks show an untouched form: an empty selector without even the 请选择 entry, empty
    // fields, no kept date. radiobtn_ddk is checked because the form starts that way.
    QCOMPARE(child<QComboBox>("comboBox_xps")->count(), 0);
    QCOMPARE(child<QLineEdit>("buyBoardLineEdit")->text(), QString());
    QCOMPARE(child<QPushButton>("pushButton_fetchDate")->text(), QString());
    QVERIFY(child<QRadioButton>("radiobtn_ddk")->isChecked());
    QVERIFY(m_dialog->currentDateTxt.isEmpty());
    QCOMPARE(ProductData::m_urgentDate, QString());
}

// The order detail answers after another order has been opened: the answer is not this
// form's any more and fills nothing, silently.
void TestSubmitandPrint::loadForAnotherOrderIsDropped() {
    m_service->server().script("order", "orderdetail", Reply::json(detailReply()).heldUntil("load"));
    build();
    m_dialog->show();
    // The request must have reached the service before the order is changed; otherwise it could
    // still go out for the new order and its answer would rightly fill the form.
    QTRY_COMPARE(m_service->server().heldCount(), 1);
    const QString asked = Config::orderPhotoId;
    Config::orderPhotoId = "88002";
    m_service->server().release("load");
    waitHandled(m_dialog);
    // Put back before the checks, since a failing check returns at once and would skip this line.
    Config::orderPhotoId = asked;
    QCOMPARE(m_service->server().requests("orderdetail").size(), 1);
    QCOMPARE(child<QLineEdit>("giveBoardLineEdit")->text(), QString());
    QCOMPARE(child<QComboBox>("comboBox_xps")->count(), 0);
    QCOMPARE(ProductData::m_urgentDate, QString());
    QCOMPARE(m_boxes->count(), 0);
}

// ---------------------------------------------------------------- the dates

void TestSubmitandPrint::deliveryDate_data() {
    QTest::addColumn<QString>("urgent");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("refusal");

    // Two rules apply to a chosen day: not before today and not before the urgent date, with both
    // limits themselves allowed. Yesterday with an urgent date breaks both, and the message about
    // today is the one shown. Clearing passes without either check.
    QTest::newRow("today") << "" << day(0) << "";
    QTest::newRow("yesterday") << "" << day(-1) << "发货日期不得早于当前日期";
    QTest::newRow("no urgent date, later") << "" << day(40) << "";
    QTest::newRow("equal to the urgent date") << day(10) << day(10) << "";
    QTest::newRow("before the urgent date") << day(10) << day(9) << "发货日期不得早于加急日期";
    QTest::newRow("yesterday with an urgent date") << day(10) << day(-1) << "发货日期不得早于当前日期";
    QTest::newRow("cleared") << day(10) << ""
                             << "";
}

// A delivery choice from the calendar is kept or refused; a refused one keeps the
// earlier choice and the calendar open for another.
void TestSubmitandPrint::deliveryDate() {
    QFETCH(QString, urgent);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);

    open(Reply::json(detailReply({{"isurgenttime", urgent}})));
    // The guarded pointer turns null when the calendar deletes itself, which is how the test tells
    // a closed calendar from one left open.
    QPointer<ScheduleDialog> calendar = openCalendar("pushButton_fetchDate");
    QVERIFY(calendar && calendar->isVisible());
    QCOMPARE(calendar->minimumSize(), QSize(1000, 600));

    if (chosen.isEmpty())
        calendar->cancelBtnAction();  // "清除": empty choice, the calendar closes itself
    else
        emit calendar->selectedScehduleSgnl(TimeSchedule{chosen, "下午", "12"});

    if (refusal.isEmpty()) {
        QCOMPARE(m_boxes->count(), 0);
        // Deletion after closing waits for the event loop, so the pointer is polled and not
        // checked at once.
        QTRY_VERIFY(calendar.isNull());
        const QString caption = chosen.isEmpty() ? QString() : QString("下午");
        QCOMPARE(QStringList({m_dialog->currentDateTxt, m_dialog->currentTimeTxt, m_dialog->currentTimeID}),
                 QStringList({chosen, caption, chosen.isEmpty() ? QString() : QString("12")}));
        QCOMPARE(child<QPushButton>("pushButton_fetchDate")->text(),
                 chosen.isEmpty() ? QString() : chosen + " 下午");
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{refusal});
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QVERIFY(calendar && calendar->isVisible());
        // day(20) and slot 12 are the values the order detail brought in, so the refused choice
        // has overwritten neither the kept date nor the button text.
        QCOMPARE(m_dialog->currentDateTxt, day(20));
        QCOMPARE(m_dialog->currentTimeID, QString("12"));
        QCOMPARE(child<QPushButton>("pushButton_fetchDate")->text(), day(20) + " 13:30-17:30");
    }
}

// The layout review takes any day unchecked; clearing empties it.
void TestSubmitandPrint::layoutReviewDate() {
    open();
    QPointer<ScheduleDialog> calendar = openCalendar("pushButton_checkBoardDate");
    QVERIFY(calendar);
    emit calendar->selectedScehduleSgnl(TimeSchedule{day(-5), "上午", "21"});
    QTRY_VERIFY(calendar.isNull());
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(QStringList({m_dialog->kanbanDateTxt, m_dialog->kanbanTimeTxt, m_dialog->kanbanTimeID}),
             QStringList({day(-5), "上午", "21"}));
    QCOMPARE(child<QPushButton>("pushButton_checkBoardDate")->text(), day(-5) + " 上午");

    // The first calendar is gone by now, so the click opens a new one. It starts from a date that
    // was chosen by hand, and clearing must empty all three kept texts as well as the button.
    calendar = openCalendar("pushButton_checkBoardDate");
    QVERIFY(calendar);
    calendar->cancelBtnAction();
    QTRY_VERIFY(calendar.isNull());
    QCOMPARE(QStringList({m_dialog->kanbanDateTxt, m_dialog->kanbanTimeTxt, m_dialog->kanbanTimeID}),
             QStringList({"", "", ""}));
    QCOMPARE(child<QPushButton>("pushButton_checkBoardDate")->text(), QString());
}

void TestSubmitandPrint::retouchReviewDate_data() {
    QTest::addColumn<bool>("bounds");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("refusal");

    const QString msg = "看精修日期须在三天后一个月内";
    // The bounds are midnight(3) and midnight(30), and both count as allowed. A chosen day is
    // judged by its midnight: day 3 equals the lower bound and passes, day 2 is 24 hours or so too
    // early, day 31 as much too late.
    QTest::newRow("earliest day") << true << msg << day(3) << "";
    QTest::newRow("latest day") << true << msg << day(30) << "";
    QTest::newRow("day before the earliest") << true << msg << day(2) << msg;
    QTest::newRow("day after the latest") << true << msg << day(31) << msg;
    // Both bounds are 0 in this row, so the midnight of a present day lies above the upper one and
    // is refused. Clearing is still possible, as the last row shows, because an empty choice is
    // not checked against the bounds.
    QTest::newRow("no bounds refuse every day") << false << msg << day(3) << msg;
    // When the order brings no message of its own, the dialog falls back to its own wording. Day 1
    // is used because it lies before the lower bound.
    QTest::newRow("no message of the order") << true << "" << day(1) << "看精修日期不在可选时间范围内";
    QTest::newRow("cleared without bounds") << false << msg << ""
                                            << "";
}

void TestSubmitandPrint::retouchReviewDate() {
    QFETCH(bool, bounds);
    QFETCH(QString, message);
    QFETCH(QString, chosen);
    QFETCH(QString, refusal);

    QJsonObject order{{"kjx_msg", message}};
    if (!bounds) {
        order.insert("min_kjxts", 0);
        order.insert("max_kjxts", 0);
    }
    open(Reply::json(detailReply(order)));
    QPointer<ScheduleDialog> calendar = openCalendar("pushButton_preciseRepairDate");
    QVERIFY(calendar);
    if (chosen.isEmpty())
        calendar->cancelBtnAction();
    else
        emit calendar->selectedScehduleSgnl(TimeSchedule{chosen, "下午", "32"});

    auto* button = child<QPushButton>("pushButton_preciseRepairDate");
    if (refusal.isEmpty()) {
        QCOMPARE(m_boxes->count(), 0);
        QTRY_VERIFY(calendar.isNull());
        const QStringList kept{m_dialog->kanjingxiuDateTxt, m_dialog->kanjingxiuTimeTxt,
                               m_dialog->kanjingxiuTimeID};
        if (chosen.isEmpty()) {
            QCOMPARE(kept, QStringList({"", "", ""}));
            QCOMPARE(button->text(), QString());
        } else {
            QCOMPARE(kept, QStringList({chosen, "下午", "32"}));
            QCOMPARE(button->text(), chosen + " 下午");
        }
    } else {
        QCOMPARE(m_boxes->texts(), QStringList{refusal});
        // The calendar stays open after a refusal so that another day can be picked straight away.
        QVERIFY(calendar && calendar->isVisible());
        // The earlier choice is still the one kept.
        QCOMPARE(QStringList(
                     {m_dialog->kanjingxiuDateTxt, m_dialog->kanjingxiuTimeTxt, m_dialog->kanjingxiuTimeID}),
                 QStringList({day(7), "09:00-12:00", "31"}));
        QCOMPARE(button->text(), day(7) + " 09:00-12:00");
    }
}

void TestSubmitandPrint::microVideoDate() {
    open();
    QTest::mouseClick(child<QPushButton>("pb_wyxdate"), Qt::LeftButton);
    // The dialog keeps no pointer of its own that the test uses here; the picker is looked up as
    // its child. After the first one has been deleted, the same search finds only the new one.
    QPointer<CalendarPicker> picker = m_dialog->findChild<CalendarPicker*>();
    QVERIFY(picker && picker->isVisible());
    QCOMPARE(picker->windowTitle(), QString("选择微影像日期"));
    QVERIFY(picker->isModal());
    QTest::mouseClick(picker->findChild<QPushButton*>("pushButton"), Qt::LeftButton);  // 确认: today
    QTRY_VERIFY(picker.isNull());
    // Confirming without touching the picker gives today, although the order had brought day(8).
    QCOMPARE(child<QPushButton>("pb_wyxdate")->text(), day(0));

    QTest::mouseClick(child<QPushButton>("pb_wyxdate"), Qt::LeftButton);
    picker = m_dialog->findChild<CalendarPicker*>();
    QVERIFY(picker);
    QTest::mouseClick(picker->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);  // 清除
    QTRY_VERIFY(picker.isNull());
    QCOMPARE(child<QPushButton>("pb_wyxdate")->text(), QString());
}

void TestSubmitandPrint::calendarsAskTheirOwnActions_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("monthAction");
    QTest::addColumn<QString>("dayAction");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<QString>("capacity");

    // The day and the slot of each row repeat what detailReply keeps for that date, because the
    // test expects exactly these to be chosen in the calendar that opens.
    QTest::newRow("delivery") << "pushButton_fetchDate"
                              << "getDateDutyGetPhotos"
                              << "getDateDutyGetPhotoarea" << day(20) << "12"
                              << "最大取件量";
    QTest::newRow("layout review") << "pushButton_checkBoardDate"
                                   << "get_kanban_month"
                                   << "get_kanban_day" << day(5) << "22"
                                   << "最大看版量";
    QTest::newRow("retouch review") << "pushButton_preciseRepairDate"
                                    << "get_kanjinxiu_month"
                                    << "get_kanjinxiu_day" << day(7) << "31"
                                    << "最大看精修量";
}

// Each date button opens the capacity calendar on its own actions, with the kept day
// and slot chosen.
void TestSubmitandPrint::calendarsAskTheirOwnActions() {
    QFETCH(QString, button);
    QFETCH(QString, monthAction);
    QFETCH(QString, dayAction);
    QFETCH(QString, date);
    QFETCH(QString, slot);
    QFETCH(QString, capacity);

    // The order detail is scripted even though this test runs with the sample studio; only the
    // calendar's requests are left to the studio. The list of requests is then cleared, so what
    // follows counts the calendar's traffic alone.
    open();
    m_service->server().clearRequests();
    QPointer<ScheduleDialog> calendar = openCalendar(qPrintable(button));
    QVERIFY(calendar && calendar->isVisible() && calendar->isModal());
    QVERIFY(calendar->testAttribute(Qt::WA_DeleteOnClose));

    const QDate kept = QDate::fromString(date, "yyyy-MM-dd");
    QTRY_VERIFY(!m_service->server().requests(dayAction).isEmpty());
    QTRY_VERIFY(!m_service->server().requests(monthAction).isEmpty());
    // The month is sent without a leading zero, so May 2024 is "2024-5", while the day below goes
    // out in the full form, "2024-05-01".
    QCOMPARE(m_service->last(monthAction).field("month"),
             QString("%1-%2").arg(kept.year()).arg(kept.month()));
    QCOMPARE(m_service->last(dayAction).field("day"), date);
    const QStringList others = QStringList{"getDateDutyGetPhotos", "get_kanban_month", "get_kanjinxiu_month"};
    // The other two month actions must not have been asked, which proves that the calendar was set
    // up for its own kind of date and not for all of them.
    for (const QString& other : others) {
        if (other != monthAction)
            QVERIFY2(m_service->server().requests(other).isEmpty(), qPrintable(other));
    }
    auto* table = calendar->findChild<QTableWidget*>();
    QVERIFY(table);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), capacity);

    // Confirming at once hands the kept day and slot back.
    QTRY_VERIFY(table->rowCount() > 0);
    // Filled by the connection below. The rows of the table are awaited first, since the kept slot
    // can only be handed back once the slots of the day have been loaded.
    QList<TimeSchedule> got;
    connect(calendar.data(), &ScheduleDialog::selectedScehduleSgnl, this,
            [&got](TimeSchedule s) { got << s; });
    calendar->didBtnAction();
    QCOMPARE(got.size(), 1);
    QCOMPARE(got.first().date, date);
    QCOMPARE(got.first().id, slot);
}

// A date button disabled by the order's lock opens no calendar.
void TestSubmitandPrint::disabledButtonOpensNoCalendar() {
    Config::isLocked = true;
    open();
    m_service->server().clearRequests();
    // Taken before the clicks as the level to settle back to. A request set off by a click would
    // raise it, and waitUntilSettled gives such a request time to show before the count of zero is
    // checked.
    const int requests = HttpRequest::liveCount();
    for (const char* name :
         {"pushButton_fetchDate", "pushButton_checkBoardDate", "pushButton_preciseRepairDate", "pb_wyxdate"})
        QTest::mouseClick(child<QPushButton>(name), Qt::LeftButton);
    QVERIFY(m_dialog->scheduleDialog.isNull());
    QVERIFY(m_dialog->findChild<CalendarPicker*>() == nullptr);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<ScheduleDialog*>(w));
    QVERIFY(waitUntilSettled(m_dialog, requests));
    QCOMPARE(m_service->server().requestCount(), 0);
}

// The sample studio's order detail fills the dialog: the open order editable with its
// kept delivery and layout-review slots, the locked one with every date kept and locked.
void TestSubmitandPrint::demoOrderDetail() {
    build();
    m_dialog->show();
    waitHandled(m_dialog);
    QCOMPARE(m_boxes->count(), 0);
    const QDate today = QDate::currentDate();
    // The expected values are those of the studio's own order 88001, not of detailReply. Its
    // urgent date and review bounds use the same offsets from today: 10, 3 and 30 days.
    QCOMPARE(m_dialog->kanbanTimeID, QString("21"));
    QVERIFY(!m_dialog->currentDateTxt.isEmpty());
    QCOMPARE(m_dialog->currentTimeID, QString("12"));
    QCOMPARE(ProductData::m_urgentDate, day(10));
    QCOMPARE(m_dialog->minKjxts, midnight(3));
    QCOMPARE(m_dialog->maxKjxts, midnight(30));
    QVERIFY(!m_dialog->kjxMsg.isEmpty());
    QCOMPARE(m_dialog->isTwoBuy, QString("1"));
    QVERIFY(child<QPushButton>("pushButton_fetchDate")->isEnabled());
    // No person has been chosen for the open order, so the selector stands on its first entry,
    // although the list of people has been loaded.
    QCOMPARE(child<QComboBox>("comboBox_xps")->currentText(), QString("请选择"));
    QVERIFY(child<QComboBox>("comboBox_xps")->count() > 2);
    // Needed before the next build, which overwrites the pointer: the old dialog has no parent and
    // would stay behind with nothing to delete it.
    delete m_dialog.data();

    // The locked order's edit flags alone keep its kept dates from changing.
    Config::orderPhotoId = "88002";
    build();
    m_dialog->show();
    waitHandled(m_dialog);
    QCOMPARE(m_boxes->count(), 0);
    for (const char* name :
         {"pushButton_fetchDate", "pushButton_checkBoardDate", "pushButton_preciseRepairDate"}) {
        // Trimmed because a date button joins day and caption with a blank, so a text of blanks
        // alone must not pass as a date.
        QVERIFY2(!child<QPushButton>(name)->text().trimmed().isEmpty(), name);
        QVERIFY2(!child<QPushButton>(name)->isEnabled(), name);
    }
    QCOMPARE(m_dialog->kanbanTimeID, QString("22"));
    QCOMPARE(m_dialog->kanjingxiuTimeID, QString("31"));
    // A comparison of texts is enough, as both sides are written year first with two-digit months
    // and days.
    QVERIFY(m_dialog->kanjingxiuDateTxt >= today.toString("yyyy-MM-dd"));
    QCOMPARE(child<QComboBox>("comboBox_xps")->currentText(), QString("李选片"));
    QCOMPARE(m_service->studio()->orderDetail("88002").value("role12").toString(), QString("5501"));

    // Another shop's order is refused with the detail prefix.
    delete m_dialog.data();
    Config::shopId = "15";
    build();
    // The dialog is not shown this time, yet its request goes out and the refusal still opens a
    // box: loading depends on the construction, not on the window being visible.
    waitHandled(m_dialog);
    QCOMPARE(m_boxes->last().text, QString("查询订单信息错误：订单不属于当前门店"));
}

// Supplies main with a QApplication, which the widgets need, and runs the slots of the class. The
// include after it brings in the meta-object code for a class declared in a source file, without
// which its slots would not link.
QTEST_MAIN(TestSubmitandPrint)
#include "tst_submitandprint.moc"
