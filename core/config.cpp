/*
 * Holds the program-wide state as static members of Config, together with the hot keys and the
 * addresses of the web service. The members are initialized from top to bottom, and kUrlsBuilt
 * comes after them: its initializer calls rebuildUrls, which joins server, group, module, action
 * and, where asked, token into each target of kUrlTable. The same call with another server
 * replaces the addresses later. They are finished texts, so a changed token or group shows in them
 * only after the next rebuildUrls. hotKeys starts from defaultHotKeys, and resetHotKeys goes back
 * to it.
 */
#include "config.h"

#include <QKeyEvent>

#ifndef KESTRIMO_SERVER_URL
#error "KESTRIMO_SERVER_URL (the web service's scheme and host) must be defined by the build"
#endif
#ifndef KESTRIMO_API_TOKEN
#error "KESTRIMO_API_TOKEN (the fixed API token) must be defined by the build"
#endif

// ---- hot keys ----

bool HotKey::matches(int modifiers, int pressedKey) const {
    if (pressedKey != key) {
        return false;
    }
    // Modifier 0 means that held keys do not matter: a slot of {0, Qt::Key_F5} answers to F5 and
    // to Ctrl+F5 alike. Any other value must equal the whole held set, so a slot asking for Ctrl
    // is not met by Ctrl+Shift.
    return modifier == 0 || modifiers == modifier;
}

bool HotKey::matches(const QKeyEvent* event) const {
    if (!event) {
        return false;
    }
    // Qt reports keys of the number pad, and on macOS the arrow keys, with KeypadModifier. Left
    // in, it would spoil the exact comparison for a slot that has a modifier.
    const int held = static_cast<int>(event->modifiers() & ~Qt::KeypadModifier);
    return matches(held, event->key());
}

// ---- program-wide variables ----

double g_uiScale = 1.0;
int g_viewMode = 4;
int g_playInterval = 2500;

// ---- compiled-in values ----
// The definitions below run in this order at start, so the token exists before the URL table is
// built at the end of this file.

QString Config::version = QStringLiteral("1.7.4");
// The build has to define the macro with its quotes, as QStringLiteral takes only a string
// literal. rebuildUrls stores the value again without trailing slashes.
QString Config::serverUrl = QStringLiteral(KESTRIMO_SERVER_URL);
// Derived from serverUrl by rebuildUrls; a value assigned by hand lasts only until the next call.
QString Config::indexUrl;
// Both groups carry their "g=" already, because rebuildUrls puts them directly after the question
// mark that ends indexUrl.
QString Config::productGroup = QStringLiteral("g=ZembrakplusXYe");
QString Config::publicGroup = QStringLiteral("g=Publicapi");
// Goes into the addresses as it stands, without percent-encoding, so it may hold only characters
// that a query value allows.
QString Config::token = QStringLiteral(KESTRIMO_API_TOKEN);
QString Config::photoMode = QStringLiteral("0");
QString Config::color = QStringLiteral("#FFFFFF");

// ---- sign-in ----

QString Config::uid;
QStringList Config::shopNames;
QStringList Config::shopIds;
int Config::screenWidth = 0;
int Config::screenHeight = 0;
bool Config::showN8Buttons = false;

// ---- user and settings values ----

QString Config::companyId;
QString Config::managerId;
QString Config::managerName;
QString Config::xuanyangIsLock;
QString Config::payCode;
QString Config::sampleDelEffect;
QString Config::taipianSorting;
// Bools and numbers with constant values are set before any initializer that runs code, so their
// place among the definitions does not matter, unlike that of the strings.
bool Config::fullScreenPlayback = false;
bool Config::displayNumber = false;
bool Config::showRawButton = false;
bool Config::showDeleteButton = false;
bool Config::showDesignButton = false;
bool Config::showModelButton = false;
bool Config::selectedButton = false;
bool Config::notSelectedButton = false;
bool Config::refreshButton = false;
bool Config::isDelWarn = false;
bool Config::isRecoverWarn = false;
bool Config::isPrintDelWarn = false;
bool Config::isShowThumbName = false;
bool Config::isUpOss = false;
bool Config::isHaveTestVideo = false;
bool Config::isHaveJingxiuVideo = false;
bool Config::psEditable = false;
bool Config::isDelDesignPhoto = false;
bool Config::isDelDesignPrompt = false;

// ---- shop feature switches ----

QString Config::showFurnitureButton;
QString Config::showFabricationButton;
QString Config::showContrastButton;
QString Config::showKjxWay;
QString Config::showGoodType;
QString Config::showIsKxg;
QString Config::showBuyJx;
QString Config::showBuyMd;
QString Config::showDbpxz;
QString Config::showDesign;
QString Config::showGiveJx;
QString Config::showWzf;
QString Config::showSupport;
QString Config::showIdPhoto;

// ---- further session values ----

QString Config::shopId;
QStringList Config::originalOnlyShops;
// cyclePhotoSort moves this through 0, 1 and 2.
int Config::photoSort = 0;
bool Config::isLocked = false;

// ---- the open order ----

QString Config::orderPhotoId;
QString Config::orderSampleInfoId;
QString Config::orderId;
QString Config::orderPayForKey;
QString Config::serviceTimes;
QString Config::imageBookTime;
QString Config::shotDate;
QString Config::photoType;
QString Config::role1;
QString Config::role2;
QString Config::role7;
QString Config::role8;
QString Config::role9;
QString Config::role10;

// ---- hot keys ----

Config::HotKeyTable Config::defaultHotKeys() {
    // The braces give each slot a defined start value, so one that is not listed below does not
    // hold leftovers. In each pair the modifier comes first, then the key.
    HotKeyTable table{};
    table[HotKeySlot::RawAlbum] = {0, Qt::Key_F1};
    table[HotKeySlot::FinalAlbum] = {0, Qt::Key_F2};
    table[HotKeySlot::RejectedAlbum] = {0, Qt::Key_F3};
    table[HotKeySlot::Produce] = {0, Qt::Key_F4};
    table[HotKeySlot::ReloadThumb] = {0, Qt::Key_F5};
    table[HotKeySlot::DesignAlbum] = {0, Qt::Key_F6};
    table[HotKeySlot::SwitchView] = {0, Qt::Key_F11};
    table[HotKeySlot::CycleSort] = {0, Qt::Key_F12};
    table[HotKeySlot::Delete] = {0, Qt::Key_Delete};
    // Key_Return is the main Enter key. The one on the number pad has its own code, Key_Enter, and
    // does not match this slot.
    table[HotKeySlot::Restore] = {0, Qt::Key_Return};
    // F7 is given to this slot and to ToggleNames, and HotKey::matches says yes for both. Whoever
    // handles the key has to choose between them by something other than the key.
    table[HotKeySlot::ToggleRejectedSort] = {0, Qt::Key_F7};
    table[HotKeySlot::ToggleNames] = {0, Qt::Key_F7};
    table[HotKeySlot::First] = {0, Qt::Key_Up};
    table[HotKeySlot::Last] = {0, Qt::Key_Down};
    table[HotKeySlot::Previous] = {0, Qt::Key_Left};
    table[HotKeySlot::Next] = {0, Qt::Key_Right};
    return table;
}

// defaultHotKeys builds a new table on each call, so changes made to hotKeys never reach the
// defaults.
Config::HotKeyTable Config::hotKeys = Config::defaultHotKeys();

void Config::resetHotKeys() {
    // Replaces the table as a whole; no changed key survives.
    hotKeys = defaultHotKeys();
}

// ---- the URL table ----

QString Config::urlPlupload;
QString Config::urlCheckUpdate;
QString Config::urlLoginNew;
QString Config::urlSwitchShop;
QString Config::urlGetCutSize;
// Shares the action getpicpath with urlGetPicPath but belongs to the module systemset, so the two
// addresses differ.
QString Config::urlSystemGetPicPath;
QString Config::urlGetN8Set;
QString Config::urlGetPersons;
QString Config::urlGetGoods;
QString Config::urlGetDateDutyGetPhotos;
QString Config::urlGetDateDutyGetPhotoarea;
QString Config::urlGetKanbanMonth;
QString Config::urlGetKanbanDay;
QString Config::urlGetKanjinxiuMonth;
QString Config::urlGetKanjinxiuDay;
QString Config::urlGetDateDutyGetPhoto;
// Its row names the same module and action as urlGetDateDutyGetPhotoarea, so both hold the same
// text. In urlOrderGoods2, by contrast, the 2 is part of the action.
QString Config::urlGetDateDutyGetPhotoarea2;
QString Config::urlOrderMessage;
QString Config::urlLockChange;
QString Config::urlGetOrderDescr;
QString Config::urlGetPicPath;
QString Config::urlUpdateOrderPic;
QString Config::urlPutMoveImg;
QString Config::urlGetOrderPic;
QString Config::urlGetOrderPicMark;
QString Config::urlUpdateOrderPicMark;
QString Config::urlGetPath;
QString Config::urlSyncGoods;
QString Config::urlOrderGoods;
QString Config::urlOrderGoods2;
QString Config::urlChangeGoods;
QString Config::urlDelGoods;
QString Config::urlOrderInfo;
QString Config::urlUpdateGoodServiceTime;
QString Config::urlUpdateGoodRemarks;
QString Config::urlSearchGood;
QString Config::urlAddGoodsPost;
QString Config::urlReplaceGood;
QString Config::urlUpdateOrderGoodPNumber;
QString Config::urlUpdateOrderGoodPNumber2;
QString Config::urlUpdateOrderGoodNumber;
QString Config::urlUpdateOrderGoodPage;
QString Config::urlUpdateGoodDescr;
QString Config::urlUpdateOrderDescr;
QString Config::urlUpdateGoodPicPath;
QString Config::urlUpdateStock;
QString Config::urlCheckStock;
QString Config::urlGetConsumptionStatement;
QString Config::urlUpdateConsumptionStatement;
QString Config::urlUpdateGoodStatus2;
QString Config::urlOrderDetail;
QString Config::urlUpdateGetPhotoDate2;
QString Config::urlGetGoodsAddress;
QString Config::urlPostRecord;
QString Config::urlGetBarcodeGen;
QString Config::urlGetOrderAddress;
QString Config::urlXpSelectMember;
QString Config::urlGetCitys;
QString Config::urlGetCitys2;
QString Config::urlPostVideoRemark;
QString Config::urlQueryVideoRemark;
QString Config::urlPrintEms;
QString Config::urlUpdateIsEms;
// The only row with the module "Ordernew"; urlPrintEms and urlUpdateIsEms use "ordernew", and the
// spellings must not be evened out.
QString Config::urlDelPhoto;
QString Config::urlAddOrderAddressPost;
QString Config::urlEditOrderAddressPost;
QString Config::urlSetOrderAddressIsOn;
QString Config::urlAddOrderGoodsAddress;
QString Config::urlDelOrderAddress;
QString Config::urlSetOrderGoodsEms;

namespace {

// Scoped enums do not convert into each other, so a row with its group and token swapped fails to
// compile.
enum class Group { Product, Public };
enum class Token { No, Yes };

// One row: the member that receives the address and the parts it is made of. The row owns nothing;
// it points to static members and string literals. As those are constants, the table is ready
// before any initializer runs code, and kUrlsBuilt can rely on it.
struct UrlEntry {
    QString* target;
    Group group;
    const char* module;  // case-sensitive: "order", "Order", "ordernew" and "Ordernew" differ
    const char* action;
    Token token;
};

// Every address of the web service: indexUrl + group + "&m=" module + "&a=" action [+ "&token=" token].
const UrlEntry kUrlTable[] = {
    {&Config::urlPlupload, Group::Public, "upload", "plupload", Token::No},
    {&Config::urlCheckUpdate, Group::Public, "Version", "check_update", Token::No},

    {&Config::urlLoginNew, Group::Product, "loginnew", "do_login", Token::No},
    {&Config::urlSwitchShop, Group::Product, "loginnew", "switch_shop", Token::Yes},

    {&Config::urlGetCutSize, Group::Product, "systemset", "getcutsize", Token::No},
    {&Config::urlSystemGetPicPath, Group::Product, "systemset", "getpicpath", Token::No},

    {&Config::urlGetN8Set, Group::Product, "n8", "getn8set", Token::No},
    {&Config::urlGetPersons, Group::Product, "n8", "getpersons", Token::No},
    {&Config::urlGetGoods, Group::Product, "n8", "getgoods", Token::No},

    {&Config::urlGetDateDutyGetPhotos, Group::Product, "Getphoto", "getDateDutyGetPhotos", Token::Yes},
    {&Config::urlGetDateDutyGetPhotoarea, Group::Product, "Getphoto", "getDateDutyGetPhotoarea", Token::Yes},
    {&Config::urlGetKanbanMonth, Group::Product, "Getphoto", "get_kanban_month", Token::Yes},
    {&Config::urlGetKanbanDay, Group::Product, "Getphoto", "get_kanban_day", Token::Yes},
    {&Config::urlGetKanjinxiuMonth, Group::Product, "Getphoto", "get_kanjinxiu_month", Token::Yes},
    {&Config::urlGetKanjinxiuDay, Group::Product, "Getphoto", "get_kanjinxiu_day", Token::Yes},
    {&Config::urlGetDateDutyGetPhoto, Group::Product, "Getphoto", "getDateDutyGetPhoto", Token::Yes},
    {&Config::urlGetDateDutyGetPhotoarea2, Group::Product, "Getphoto", "getDateDutyGetPhotoarea", Token::Yes},

    {&Config::urlOrderMessage, Group::Product, "order", "ordermessage", Token::No},
    {&Config::urlLockChange, Group::Product, "order", "lockchange", Token::No},
    {&Config::urlGetOrderDescr, Group::Product, "order", "getorderdescr", Token::No},
    {&Config::urlGetPicPath, Group::Product, "order", "getpicpath", Token::No},
    {&Config::urlUpdateOrderPic, Group::Product, "order", "updateorderpic", Token::No},
    {&Config::urlPutMoveImg, Group::Product, "order", "putMoveImg", Token::Yes},
    {&Config::urlGetOrderPic, Group::Product, "order", "getorderpic", Token::No},
    {&Config::urlGetOrderPicMark, Group::Product, "order", "getorderpicmark", Token::Yes},
    {&Config::urlUpdateOrderPicMark, Group::Product, "order", "updateorderpicmark", Token::Yes},
    {&Config::urlGetPath, Group::Product, "order", "getpath", Token::No},
    {&Config::urlSyncGoods, Group::Product, "order", "syncgoods", Token::No},

    {&Config::urlOrderGoods, Group::Product, "order", "ordergoods", Token::No},
    {&Config::urlOrderGoods2, Group::Product, "order", "ordergoods2", Token::No},
    {&Config::urlChangeGoods, Group::Product, "order", "changegoods", Token::No},
    {&Config::urlDelGoods, Group::Product, "order", "delgoods", Token::No},
    {&Config::urlOrderInfo, Group::Product, "order", "order_info", Token::Yes},
    {&Config::urlUpdateGoodServiceTime, Group::Product, "order", "update_good_servicetime", Token::Yes},
    {&Config::urlUpdateGoodRemarks, Group::Product, "order", "updategoodremarks", Token::Yes},
    {&Config::urlSearchGood, Group::Product, "order", "searchgood", Token::No},
    {&Config::urlAddGoodsPost, Group::Product, "order", "addgoods_post", Token::No},
    {&Config::urlReplaceGood, Group::Product, "order", "replacegood", Token::No},
    {&Config::urlUpdateOrderGoodPNumber, Group::Product, "order", "updateordergoodpnumber", Token::No},
    {&Config::urlUpdateOrderGoodPNumber2, Group::Product, "order", "updateordergoodpnumber2", Token::No},
    {&Config::urlUpdateOrderGoodNumber, Group::Product, "order", "updateordergoodnumber", Token::No},
    {&Config::urlUpdateOrderGoodPage, Group::Product, "order", "updateordergoodpage", Token::No},
    {&Config::urlUpdateGoodDescr, Group::Product, "order", "updategooddescr", Token::No},
    {&Config::urlUpdateOrderDescr, Group::Product, "order", "updateorderdescr", Token::No},
    {&Config::urlUpdateGoodPicPath, Group::Product, "order", "updategoodpicpath", Token::No},
    {&Config::urlUpdateStock, Group::Product, "order", "updatestock", Token::No},
    {&Config::urlCheckStock, Group::Product, "order", "checkstock", Token::No},
    {&Config::urlGetConsumptionStatement, Group::Product, "order", "getconsumption_statement", Token::No},
    {&Config::urlUpdateConsumptionStatement, Group::Product, "order", "update_consumption_statement",
     Token::No},
    {&Config::urlUpdateGoodStatus2, Group::Product, "order", "updategoodstatus2", Token::No},

    {&Config::urlOrderDetail, Group::Product, "order", "orderdetail", Token::No},
    {&Config::urlUpdateGetPhotoDate2, Group::Product, "order", "updategetphotodate2", Token::No},
    {&Config::urlGetGoodsAddress, Group::Product, "order", "getgoodsaddress", Token::No},
    {&Config::urlPostRecord, Group::Product, "order", "postrecord", Token::Yes},
    {&Config::urlGetBarcodeGen, Group::Product, "order", "getbarcodegen", Token::No},
    {&Config::urlGetOrderAddress, Group::Product, "order", "getorderaddress", Token::No},
    {&Config::urlXpSelectMember, Group::Product, "order", "xpselect_member", Token::No},
    {&Config::urlGetCitys, Group::Product, "order", "get_citys", Token::Yes},
    {&Config::urlGetCitys2, Group::Product, "order", "get_citys2", Token::Yes},
    {&Config::urlPostVideoRemark, Group::Product, "order", "postvideoremark", Token::Yes},
    {&Config::urlQueryVideoRemark, Group::Product, "order", "queryvideoremark", Token::Yes},

    {&Config::urlPrintEms, Group::Product, "ordernew", "printems", Token::No},
    {&Config::urlUpdateIsEms, Group::Product, "ordernew", "updateisems", Token::No},

    {&Config::urlDelPhoto, Group::Product, "Ordernew", "del_photo", Token::No},

    {&Config::urlAddOrderAddressPost, Group::Product, "Order", "add_orderaddress_post", Token::No},
    {&Config::urlEditOrderAddressPost, Group::Product, "Order", "edit_orderaddress_post", Token::No},
    {&Config::urlSetOrderAddressIsOn, Group::Product, "Order", "set_orderaddress_ison", Token::No},
    {&Config::urlAddOrderGoodsAddress, Group::Product, "Order", "add_ordergoods_address", Token::No},
    {&Config::urlDelOrderAddress, Group::Product, "Order", "del_orderaddress", Token::No},
    {&Config::urlSetOrderGoodsEms, Group::Product, "Order", "set_order_goods_ems", Token::No},
};

// Stops the build when a row is added or lost unnoticed. It counts rows and does not look at their
// targets, so each member still has to be checked for a row of its own.
static_assert(sizeof(kUrlTable) / sizeof(kUrlTable[0]) == 70, "the web service has 70 addresses");

}  // namespace

void Config::rebuildUrls(const QString& newServerUrl) {
    // Works on a copy, since the argument is a const reference and may be serverUrl itself, as in
    // the call at start.
    QString base = newServerUrl;
    // The path added below begins with a slash, so "host/" would otherwise give
    // "host//index.php?". All trailing slashes go, and an empty text ends the loop at once.
    while (base.endsWith(QLatin1Char('/'))) {
        base.chop(1);
    }
    serverUrl = base;
    indexUrl = serverUrl + QStringLiteral("/index.php?");
    // Overwrites the members one after another without a lock, so call it while no other thread
    // reads them. Copies of an address taken earlier keep the old server.
    for (const UrlEntry& entry : kUrlTable) {
        // For urlSwitchShop this yields indexUrl, productGroup and "&m=loginnew&a=switch_shop";
        // its row has Token::Yes, so "&token=" and the token follow. QLatin1String reads one byte
        // as one character, which suits the plain ASCII names of the table.
        QString url = indexUrl + (entry.group == Group::Public ? publicGroup : productGroup) +
                      QStringLiteral("&m=") + QLatin1String(entry.module) + QStringLiteral("&a=") +
                      QLatin1String(entry.action);
        if (entry.token == Token::Yes) {
            url += QStringLiteral("&token=") + token;
        }
        *entry.target = url;
    }
}

namespace {
// Builds indexUrl and the URL table once at start, after every member above exists.
[[maybe_unused]] const bool kUrlsBuilt = (Config::rebuildUrls(Config::serverUrl), true);
}  // namespace

// ---- small helpers ----

void Config::cyclePhotoSort() {
    // The order is 0, 1, 2 and back to 0. The default branch takes 2 and also any value out of
    // range, so a wrong number is back in the cycle after one step.
    switch (photoSort) {
        case 0:
            photoSort = 1;
            break;
        case 1:
            photoSort = 2;
            break;
        default:
            photoSort = 0;
            break;
    }
}

int Config::getPhotoSort() {
    return photoSort;
}

QString Config::emptyIfNull(const QString& text) {
    // isEmpty is true for null and empty texts alike, so both leave as the same non-null empty
    // text; anything else passes unchanged, blanks included.
    if (text.isEmpty()) {
        return QStringLiteral("");  // empty, and not null
    }
    return text;
}
