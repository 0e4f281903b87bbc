// Program settings: the compiled-in values, the URL table, the photo sort, the hot-key table.
#include "config.h"

#include <QKeyEvent>
#include <QRegularExpression>
#include <QSet>
#include <QtTest>

namespace {

// The .test ending is reserved and belongs to no real host. The port is there so that the rows
// show it surviving in the built addresses. There is no slash at the end because expectedUrls()
// adds "/index.php?" itself.
const QString kTestServer = QStringLiteral("https://studio.example.test:8443");

// Pairs one address in Config with the text it must have. member points at the live static string,
// not a copy, so it shows whatever the last rebuild wrote; its pointer value also identifies the
// address when urlTableIsComplete() looks for duplicates.
struct UrlRow {
    const char* name;
    const QString* member;
    QString expected;
};

// Every address of the web service as it must read, written out by hand. B is the base with the
// product group, T the token suffix.
QVector<UrlRow> expectedUrls() {
    // Ends in "?" with no parameter yet. The two Publicapi rows add their own group to it, while
    // the others start from B.
    const QString index = kTestServer + QStringLiteral("/index.php?");
    const QString B = index + QStringLiteral("g=ZembrakplusXYe");
    // Taken from Config instead of being written out, so a new token needs no change here;
    // compiledValues() checks its form. Only rows ending in T expect the token, so adding it to
    // another address makes that row fail.
    const QString T = QStringLiteral("&token=") + Config::token;
    // Letter case matters in these rows: the module appears as order and Order, and as ordernew
    // and Ordernew, and QCOMPARE tells them apart. Making the spelling uniform here would break
    // the match with Config.
    return {
        {"urlPlupload", &Config::urlPlupload, index + "g=Publicapi&m=upload&a=plupload"},
        {"urlCheckUpdate", &Config::urlCheckUpdate, index + "g=Publicapi&m=Version&a=check_update"},
        {"urlLoginNew", &Config::urlLoginNew, B + "&m=loginnew&a=do_login"},
        {"urlSwitchShop", &Config::urlSwitchShop, B + "&m=loginnew&a=switch_shop" + T},
        {"urlGetCutSize", &Config::urlGetCutSize, B + "&m=systemset&a=getcutsize"},
        {"urlSystemGetPicPath", &Config::urlSystemGetPicPath, B + "&m=systemset&a=getpicpath"},
        {"urlGetN8Set", &Config::urlGetN8Set, B + "&m=n8&a=getn8set"},
        {"urlGetPersons", &Config::urlGetPersons, B + "&m=n8&a=getpersons"},
        {"urlGetGoods", &Config::urlGetGoods, B + "&m=n8&a=getgoods"},
        {"urlGetDateDutyGetPhotos", &Config::urlGetDateDutyGetPhotos,
         B + "&m=Getphoto&a=getDateDutyGetPhotos" + T},
        {"urlGetDateDutyGetPhotoarea", &Config::urlGetDateDutyGetPhotoarea,
         B + "&m=Getphoto&a=getDateDutyGetPhotoarea" + T},
        {"urlGetKanbanMonth", &Config::urlGetKanbanMonth, B + "&m=Getphoto&a=get_kanban_month" + T},
        {"urlGetKanbanDay", &Config::urlGetKanbanDay, B + "&m=Getphoto&a=get_kanban_day" + T},
        {"urlGetKanjinxiuMonth", &Config::urlGetKanjinxiuMonth, B + "&m=Getphoto&a=get_kanjinxiu_month" + T},
        {"urlGetKanjinxiuDay", &Config::urlGetKanjinxiuDay, B + "&m=Getphoto&a=get_kanjinxiu_day" + T},
        {"urlGetDateDutyGetPhoto", &Config::urlGetDateDutyGetPhoto,
         B + "&m=Getphoto&a=getDateDutyGetPhoto" + T},
        {"urlGetDateDutyGetPhotoarea2", &Config::urlGetDateDutyGetPhotoarea2,
         B + "&m=Getphoto&a=getDateDutyGetPhotoarea" + T},
        {"urlOrderMessage", &Config::urlOrderMessage, B + "&m=order&a=ordermessage"},
        {"urlLockChange", &Config::urlLockChange, B + "&m=order&a=lockchange"},
        {"urlGetOrderDescr", &Config::urlGetOrderDescr, B + "&m=order&a=getorderdescr"},
        {"urlGetPicPath", &Config::urlGetPicPath, B + "&m=order&a=getpicpath"},
        {"urlUpdateOrderPic", &Config::urlUpdateOrderPic, B + "&m=order&a=updateorderpic"},
        {"urlPutMoveImg", &Config::urlPutMoveImg, B + "&m=order&a=putMoveImg" + T},
        {"urlGetOrderPic", &Config::urlGetOrderPic, B + "&m=order&a=getorderpic"},
        {"urlGetOrderPicMark", &Config::urlGetOrderPicMark, B + "&m=order&a=getorderpicmark" + T},
        {"urlUpdateOrderPicMark", &Config::urlUpdateOrderPicMark, B + "&m=order&a=updateorderpicmark" + T},
        {"urlGetPath", &Config::urlGetPath, B + "&m=order&a=getpath"},
        {"urlSyncGoods", &Config::urlSyncGoods, B + "&m=order&a=syncgoods"},
        {"urlOrderGoods", &Config::urlOrderGoods, B + "&m=order&a=ordergoods"},
        {"urlOrderGoods2", &Config::urlOrderGoods2, B + "&m=order&a=ordergoods2"},
        {"urlChangeGoods", &Config::urlChangeGoods, B + "&m=order&a=changegoods"},
        {"urlDelGoods", &Config::urlDelGoods, B + "&m=order&a=delgoods"},
        {"urlOrderInfo", &Config::urlOrderInfo, B + "&m=order&a=order_info" + T},
        {"urlUpdateGoodServiceTime", &Config::urlUpdateGoodServiceTime,
         B + "&m=order&a=update_good_servicetime" + T},
        {"urlUpdateGoodRemarks", &Config::urlUpdateGoodRemarks, B + "&m=order&a=updategoodremarks" + T},
        {"urlSearchGood", &Config::urlSearchGood, B + "&m=order&a=searchgood"},
        {"urlAddGoodsPost", &Config::urlAddGoodsPost, B + "&m=order&a=addgoods_post"},
        {"urlReplaceGood", &Config::urlReplaceGood, B + "&m=order&a=replacegood"},
        {"urlUpdateOrderGoodPNumber", &Config::urlUpdateOrderGoodPNumber,
         B + "&m=order&a=updateordergoodpnumber"},
        {"urlUpdateOrderGoodPNumber2", &Config::urlUpdateOrderGoodPNumber2,
         B + "&m=order&a=updateordergoodpnumber2"},
        {"urlUpdateOrderGoodNumber", &Config::urlUpdateOrderGoodNumber,
         B + "&m=order&a=updateordergoodnumber"},
        {"urlUpdateOrderGoodPage", &Config::urlUpdateOrderGoodPage, B + "&m=order&a=updateordergoodpage"},
        {"urlUpdateGoodDescr", &Config::urlUpdateGoodDescr, B + "&m=order&a=updategooddescr"},
        {"urlUpdateOrderDescr", &Config::urlUpdateOrderDescr, B + "&m=order&a=updateorderdescr"},
        {"urlUpdateGoodPicPath", &Config::urlUpdateGoodPicPath, B + "&m=order&a=updategoodpicpath"},
        {"urlUpdateStock", &Config::urlUpdateStock, B + "&m=order&a=updatestock"},
        {"urlCheckStock", &Config::urlCheckStock, B + "&m=order&a=checkstock"},
        {"urlGetConsumptionStatement", &Config::urlGetConsumptionStatement,
         B + "&m=order&a=getconsumption_statement"},
        {"urlUpdateConsumptionStatement", &Config::urlUpdateConsumptionStatement,
         B + "&m=order&a=update_consumption_statement"},
        {"urlUpdateGoodStatus2", &Config::urlUpdateGoodStatus2, B + "&m=order&a=updategoodstatus2"},
        {"urlOrderDetail", &Config::urlOrderDetail, B + "&m=order&a=orderdetail"},
        {"urlUpdateGetPhotoDate2", &Config::urlUpdateGetPhotoDate2, B + "&m=order&a=updategetphotodate2"},
        {"urlGetGoodsAddress", &Config::urlGetGoodsAddress, B + "&m=order&a=getgoodsaddress"},
        {"urlPostRecord", &Config::urlPostRecord, B + "&m=order&a=postrecord" + T},
        {"urlGetBarcodeGen", &Config::urlGetBarcodeGen, B + "&m=order&a=getbarcodegen"},
        {"urlGetOrderAddress", &Config::urlGetOrderAddress, B + "&m=order&a=getorderaddress"},
        {"urlXpSelectMember", &Config::urlXpSelectMember, B + "&m=order&a=xpselect_member"},
        {"urlGetCitys", &Config::urlGetCitys, B + "&m=order&a=get_citys" + T},
        {"urlGetCitys2", &Config::urlGetCitys2, B + "&m=order&a=get_citys2" + T},
        {"urlPostVideoRemark", &Config::urlPostVideoRemark, B + "&m=order&a=postvideoremark" + T},
        {"urlQueryVideoRemark", &Config::urlQueryVideoRemark, B + "&m=order&a=queryvideoremark" + T},
        {"urlPrintEms", &Config::urlPrintEms, B + "&m=ordernew&a=printems"},
        {"urlUpdateIsEms", &Config::urlUpdateIsEms, B + "&m=ordernew&a=updateisems"},
        {"urlDelPhoto", &Config::urlDelPhoto, B + "&m=Ordernew&a=del_photo"},
        {"urlAddOrderAddressPost", &Config::urlAddOrderAddressPost, B + "&m=Order&a=add_orderaddress_post"},
        {"urlEditOrderAddressPost", &Config::urlEditOrderAddressPost,
         B + "&m=Order&a=edit_orderaddress_post"},
        {"urlSetOrderAddressIsOn", &Config::urlSetOrderAddressIsOn, B + "&m=Order&a=set_orderaddress_ison"},
        {"urlAddOrderGoodsAddress", &Config::urlAddOrderGoodsAddress,
         B + "&m=Order&a=add_ordergoods_address"},
        {"urlDelOrderAddress", &Config::urlDelOrderAddress, B + "&m=Order&a=del_orderaddress"},
        {"urlSetOrderGoodsEms", &Config::urlSetOrderGoodsEms, B + "&m=Order&a=set_order_goods_ems"},
    };
}

}  // namespace

// Checks the static settings in Config, which the tests share and change in place. Qt Test runs
// the slots in the order they are declared, so compiledValues() must stay first: urlTable_data()
// and later tests call rebuildUrls(), which replaces the server address and the URLs made from it.
// cleanup() puts back the hot keys and the photo sort but not the addresses, so a test that needs
// a certain base has to rebuild the table itself.
class TestConfig : public QObject {
    Q_OBJECT

private slots:
    void compiledValues();
    void urlTable_data();
    void urlTable();
    void urlTableIsComplete();
    void photoareaUrlsAreEqual();
    void rebuildTakesBaseWithoutTrailingSlash();
    void cyclePhotoSort_data();
    void cyclePhotoSort();
    void emptyIfNull_data();
    void emptyIfNull();
    void hotKeyDefaults_data();
    void hotKeyDefaults();
    void hotKeyMatching_data();
    void hotKeyMatching();
    void resetHotKeysRestoresDefaults();
    void cleanup();

private:
    // Copied when the test object is constructed, before any slot runs, so it keeps the
    // compiled-in address after rebuildUrls() has overwritten Config::serverUrl.
    QString m_compiledServer = Config::serverUrl;
};

// Runs first, before any test points the table elsewhere: the table is built at start from the
// compiled-in address, after the token.
void TestConfig::compiledValues() {
    // Written out on purpose: raising the program's version means changing this line too.
    QCOMPARE(Config::version, QStringLiteral("1.7.4"));
    QVERIFY(!Config::serverUrl.isEmpty());
    // A slash at the end would give "//index.php?" in the addresses built from this base.
    QVERIFY(!Config::serverUrl.endsWith('/'));
    QCOMPARE(Config::indexUrl, Config::serverUrl + "/index.php?");
    QCOMPARE(Config::productGroup, QStringLiteral("g=ZembrakplusXYe"));
    QCOMPARE(Config::publicGroup, QStringLiteral("g=Publicapi"));
    // Checks only the form, 32 lowercase hex digits, and prints the token if it doesn't fit.
    QVERIFY2(QRegularExpression("^[0-9a-f]{32}$").match(Config::token).hasMatch(), qPrintable(Config::token));
    QCOMPARE(Config::urlLoginNew, Config::indexUrl + "g=ZembrakplusXYe&m=loginnew&a=do_login");
    // An address built before the token had its value would end in a bare "&token=" and fail here.
    QCOMPARE(Config::urlSwitchShop,
             Config::indexUrl + "g=ZembrakplusXYe&m=loginnew&a=switch_shop&token=" + Config::token);
    QCOMPARE(Config::photoMode, QStringLiteral("0"));
    QCOMPARE(Config::color, QStringLiteral("#FFFFFF"));
    QCOMPARE(Config::photoSort, 0);
    QCOMPARE(Config::isLocked, false);
    // These globals lie outside Config and cleanup() doesn't reset them, so a test that changes
    // one must restore it.
    QCOMPARE(g_uiScale, 1.0);
    QCOMPARE(g_viewMode, 4);
    QCOMPARE(g_playInterval, 2500);
}

void TestConfig::urlTable_data() {
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
    // Must come before the loop, because the rows copy the texts as they are at that moment. The
    // table stays on the test server after this function.
    Config::rebuildUrls(kTestServer);
    for (const UrlRow& row : expectedUrls()) {
        // *row.member copies the string into the row, so a later rebuild can't alter what
        // urlTable() compares.
        QTest::newRow(row.name) << *row.member << row.expected;
    }
}

void TestConfig::urlTable() {
    QFETCH(QString, actual);
    QFETCH(QString, expected);
    QCOMPARE(actual, expected);
}

void TestConfig::urlTableIsComplete() {
    // Only the pointers are used here, so it doesn't matter which base the table was last built
    // from.
    const QVector<UrlRow> rows = expectedUrls();
    // A new address in Config needs a row in expectedUrls() and both of these counts raised by
    // one.
    QCOMPARE(rows.size(), 70);
    // A set keeps equal pointers once. If a copied row still named its neighbour's member, there
    // would be 70 rows but only 69 members, and the second count would fail.
    QSet<const QString*> members;
    for (const UrlRow& row : rows) {
        members.insert(row.member);
    }
    QCOMPARE(members.size(), 70);
}

// Two separate members hold the same address, so a change to one must be made to the other. Their
// equality is checked with the test base and again with the compiled-in one.
void TestConfig::photoareaUrlsAreEqual() {
    Config::rebuildUrls(kTestServer);
    QCOMPARE(Config::urlGetDateDutyGetPhotoarea, Config::urlGetDateDutyGetPhotoarea2);
    // Also moves the table back to the compiled-in server, using the saved copy because
    // Config::serverUrl holds the test address by now.
    Config::rebuildUrls(m_compiledServer);
    QCOMPARE(Config::urlGetDateDutyGetPhotoarea, Config::urlGetDateDutyGetPhotoarea2);
}

void TestConfig::rebuildTakesBaseWithoutTrailingSlash() {
    Config::rebuildUrls(QStringLiteral("http://127.0.0.1:40404/"));
    QCOMPARE(Config::serverUrl, QStringLiteral("http://127.0.0.1:40404"));
    QCOMPARE(Config::indexUrl, QStringLiteral("http://127.0.0.1:40404/index.php?"));
    QCOMPARE(Config::urlDelPhoto,
             QStringLiteral("http://127.0.0.1:40404/index.php?g=ZembrakplusXYe&m=Ordernew&a=del_photo"));
}

// One step goes 0, 1, 2 and back to 0. The numbers outside that range, 5 and -1, also lead to 0,
// so the next step from them starts the cycle properly.
void TestConfig::cyclePhotoSort_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("folder order -> use count") << 0 << 1;
    QTest::newRow("use count -> re-ordered") << 1 << 2;
    QTest::newRow("re-ordered -> folder order") << 2 << 0;
    QTest::newRow("out of range 5") << 5 << 0;
    QTest::newRow("negative") << -1 << 0;
}

void TestConfig::cyclePhotoSort() {
    QFETCH(int, from);
    QFETCH(int, to);
    // Written straight into the setting, so each row starts from its own value and not from where
    // the row before it ended.
    Config::photoSort = from;
    Config::cyclePhotoSort();
    QCOMPARE(Config::photoSort, to);
    // The getter must give the same number as the field itself.
    QCOMPARE(Config::getPhotoSort(), to);
}

void TestConfig::emptyIfNull_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("null") << QString() << QString("");
    QTest::newRow("empty") << QString("") << QString("");
    QTest::newRow("text") << QString("IMG_1.jpg") << QString("IMG_1.jpg");
    // A blank is text like any other: it is neither trimmed nor treated as empty.
    QTest::newRow("blank kept") << QString(" ") << QString(" ");
}

void TestConfig::emptyIfNull() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    const QString result = Config::emptyIfNull(input);
    QCOMPARE(result, expected);
    // QCOMPARE can't see this, since Qt treats a null QString and an empty one as equal. Without
    // this line the "null" row would pass even if the null string came back unchanged.
    QVERIFY(!result.isNull());
}

void TestConfig::hotKeyDefaults_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("key");
    // The int() casts are needed because Qt Test checks a value's type against its column, and an
    // enum value isn't an int there. The number column fixes each slot's place in the table, so
    // inserting a slot in the middle of the enum fails the rows after it.
    QTest::newRow("RawAlbum") << int(HotKeySlot::RawAlbum) << 0 << int(Qt::Key_F1);
    QTest::newRow("FinalAlbum") << int(HotKeySlot::FinalAlbum) << 1 << int(Qt::Key_F2);
    QTest::newRow("RejectedAlbum") << int(HotKeySlot::RejectedAlbum) << 2 << int(Qt::Key_F3);
    QTest::newRow("Produce") << int(HotKeySlot::Produce) << 3 << int(Qt::Key_F4);
    QTest::newRow("ReloadThumb") << int(HotKeySlot::ReloadThumb) << 4 << int(Qt::Key_F5);
    QTest::newRow("DesignAlbum") << int(HotKeySlot::DesignAlbum) << 5 << int(Qt::Key_F6);
    QTest::newRow("SwitchView") << int(HotKeySlot::SwitchView) << 6 << int(Qt::Key_F11);
    QTest::newRow("CycleSort") << int(HotKeySlot::CycleSort) << 7 << int(Qt::Key_F12);
    QTest::newRow("Delete") << int(HotKeySlot::Delete) << 8 << int(Qt::Key_Delete);
    QTest::newRow("Restore") << int(HotKeySlot::Restore) << 9 << int(Qt::Key_Return);
    // This slot and ToggleNames share F7 by default, so a key alone doesn't identify one slot, and
    // code that looks up a key must know which of the two applies.
    QTest::newRow("ToggleRejectedSort") << int(HotKeySlot::ToggleRejectedSort) << 10 << int(Qt::Key_F7);
    QTest::newRow("ToggleNames") << int(HotKeySlot::ToggleNames) << 11 << int(Qt::Key_F7);
    QTest::newRow("First") << int(HotKeySlot::First) << 12 << int(Qt::Key_Up);
    QTest::newRow("Last") << int(HotKeySlot::Last) << 13 << int(Qt::Key_Down);
    QTest::newRow("Previous") << int(HotKeySlot::Previous) << 14 << int(Qt::Key_Left);
    QTest::newRow("Next") << int(HotKeySlot::Next) << 15 << int(Qt::Key_Right);
}

void TestConfig::hotKeyDefaults() {
    QFETCH(int, slot);
    QFETCH(int, number);
    QFETCH(int, key);
    QCOMPARE(slot, number);
    // Stands before the indexing below: QCOMPARE leaves the function when it fails, so a table
    // that is too short is reported and not read past its end.
    QCOMPARE(Config::hotKeys.size(), 16);
    QCOMPARE(Config::hotKeys[slot].key, key);
    // 0 is Qt::NoModifier. In hotKeyMatching() such a slot accepts its key with other modifiers
    // held as well.
    QCOMPARE(Config::hotKeys[slot].modifier, 0);
}

void TestConfig::hotKeyMatching_data() {
    QTest::addColumn<int>("slotModifier");  // -1: keep the default of slot 0
    QTest::addColumn<int>("slotKey");
    QTest::addColumn<int>("eventModifiers");
    QTest::addColumn<int>("eventKey");
    QTest::addColumn<bool>("matches");

    // Held as int because joining the Qt enum values with | would give a flags object, which
    // doesn't fit the int columns.
    const int none = Qt::NoModifier;
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    const int keypad = Qt::KeypadModifier;
    const int f1 = Qt::Key_F1;

    QTest::newRow("default F1, plain F1") << -1 << 0 << none << f1 << true;
    // A slot without a modifier ignores the ones held down, so Ctrl+F1 still triggers plain F1.
    QTest::newRow("default F1, Ctrl+F1") << -1 << 0 << ctrl << f1 << true;
    QTest::newRow("default F1, Ctrl+Alt+Shift+F1") << -1 << 0 << (ctrl | alt | shift) << f1 << true;
    QTest::newRow("default F1, F2") << -1 << 0 << none << int(Qt::Key_F2) << false;
    QTest::newRow("Ctrl+F1, plain F1") << ctrl << f1 << none << f1 << false;
    QTest::newRow("Ctrl+F1, Ctrl+F1") << ctrl << f1 << ctrl << f1 << true;
    // A slot with a modifier wants exactly that set: an extra Shift is refused, just as a missing
    // Ctrl is two rows above.
    QTest::newRow("Ctrl+F1, Ctrl+Shift+F1") << ctrl << f1 << (ctrl | shift) << f1 << false;
    QTest::newRow("Ctrl+F1, Alt+F1") << ctrl << f1 << alt << f1 << false;
    QTest::newRow("Ctrl+F1, Ctrl+F2") << ctrl << f1 << ctrl << int(Qt::Key_F2) << false;
    QTest::newRow("Alt+D, Alt+D") << alt << int(Qt::Key_D) << alt << int(Qt::Key_D) << true;
    // Qt adds KeypadModifier to keys from the number pad. That bit must not count as an extra
    // modifier, or Ctrl+Left from there would be refused like Ctrl+Shift+F1.
    QTest::newRow("Ctrl+Left, Ctrl+Left on the number pad")
        << ctrl << int(Qt::Key_Left) << (ctrl | keypad) << int(Qt::Key_Left) << true;
}

void TestConfig::hotKeyMatching() {
    QFETCH(int, slotModifier);
    QFETCH(int, slotKey);
    QFETCH(int, eventModifiers);
    QFETCH(int, eventKey);
    QFETCH(bool, matches);

    Config::resetHotKeys();
    // For -1 the slot keeps F1 without a modifier, and the row's slotKey of 0 is never used.
    if (slotModifier >= 0) {
        Config::hotKeys[HotKeySlot::RawAlbum] = HotKey{slotModifier, slotKey};
    }
    const HotKey& slot = Config::hotKeys[HotKeySlot::RawAlbum];
    // The event is built here and handed over directly, so no window or keyboard focus is
    // involved.
    const QKeyEvent event(QEvent::KeyPress, eventKey, Qt::KeyboardModifiers(eventModifiers));
    QCOMPARE(slot.matches(&event), matches);
    // The form taking two numbers must agree with the event form, but it is compared only when the
    // keypad bit is absent; that bit is tested through the event alone.
    if (!(eventModifiers & Qt::KeypadModifier)) {
        QCOMPARE(slot.matches(eventModifiers, eventKey), matches);
    }
}

void TestConfig::resetHotKeysRestoresDefaults() {
    Config::hotKeys[HotKeySlot::Delete] = HotKey{int(Qt::ControlModifier), int(Qt::Key_D)};
    // 12 is HotKeySlot::First, reached by its plain number this time.
    Config::hotKeys[12] = HotKey{0, int(Qt::Key_Home)};
    // Makes sure the two edits took effect; otherwise the equality after the reset would prove
    // nothing.
    QVERIFY(!(Config::hotKeys == Config::defaultHotKeys()));
    Config::resetHotKeys();
    QVERIFY(Config::hotKeys == Config::defaultHotKeys());
    // Compared with written-out keys as well, because equality with defaultHotKeys() would also
    // hold if the edits had changed the defaults themselves.
    QCOMPARE(Config::hotKeys[HotKeySlot::Delete].key, int(Qt::Key_Delete));
    QCOMPARE(Config::hotKeys[HotKeySlot::First].key, int(Qt::Key_Up));
}

// Qt Test calls this after each test function and after each data row, even a failed one, so
// changed hot keys or a changed sort don't reach the next case.
void TestConfig::cleanup() {
    Config::resetHotKeys();
    Config::photoSort = 0;
}

// Starts a QCoreApplication only, so the test runs without a display; a QKeyEvent can be made
// without one.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"
