#ifndef KESTRIMO_CORE_CONFIG_H
#define KESTRIMO_CORE_CONFIG_H

#include <QString>
#include <QStringList>

#include <array>

class QKeyEvent;

// The fixed slots of the hot-key table, in table order. Scoped, so that short names such as Delete or
// Next stay out of the global namespace; Config::hotKeys is indexed by a slot or by its number.
enum class HotKeySlot : int {
    RawAlbum = 0,             // show the raw album
    FinalAlbum = 1,           // show the finished album
    RejectedAlbum = 2,        // show the rejected album
    Produce = 3,              // open the products panel (finished album shown)
    ReloadThumb = 4,          // rebuild the thumbnails
    DesignAlbum = 5,          // show the design album
    SwitchView = 6,           // switch the view
    CycleSort = 7,            // next photo sort
    Delete = 8,               // move to the rejected album or delete
    Restore = 9,              // restore rejected photos
    ToggleRejectedSort = 10,  // toggle the order of the rejected album
    ToggleNames = 11,         // toggle names under thumbnails
    First = 12,               // first photo (full-screen view)
    Last = 13,                // last photo (full-screen view)
    Previous = 14,            // previous photo
    Next = 15                 // next photo
};

// One hot key in Qt values: modifier 0 (none), Qt::ControlModifier or Qt::AltModifier, and a Qt key code.
struct HotKey {
    int modifier = 0;
    int key = 0;

    // A slot without modifier matches its key whatever modifiers are held; a slot with a modifier
    // matches only when the held modifiers equal it.
    bool matches(int modifiers, int key) const;
    // The same for a key event. The keypad flag is not a held modifier and is ignored, so Ctrl with
    // an arrow key of the number pad matches a Ctrl+arrow slot too.
    bool matches(const QKeyEvent* event) const;

    bool operator==(const HotKey& other) const { return modifier == other.modifier && key == other.key; }
    bool operator!=(const HotKey& other) const { return !(*this == other); }
};

// The program's one store of settings and session values: static members only, read and written by
// every window on the GUI thread.
class Config {
public:
    Config() = delete;

    static constexpr int hotKeyCount = 16;

    // The sixteen hot keys in slot order.
    struct HotKeyTable {
        std::array<HotKey, hotKeyCount> keys;

        HotKey& operator[](HotKeySlot slot) { return keys[static_cast<std::size_t>(slot)]; }
        const HotKey& operator[](HotKeySlot slot) const { return keys[static_cast<std::size_t>(slot)]; }
        HotKey& operator[](int slot) { return keys[static_cast<std::size_t>(slot)]; }
        const HotKey& operator[](int slot) const { return keys[static_cast<std::size_t>(slot)]; }
        static constexpr int size() { return hotKeyCount; }
        HotKey* begin() { return keys.data(); }
        HotKey* end() { return keys.data() + hotKeyCount; }
        const HotKey* begin() const { return keys.data(); }
        const HotKey* end() const { return keys.data() + hotKeyCount; }
        bool operator==(const HotKeyTable& other) const { return keys == other.keys; }
    };

    // ---- compiled-in values ----
    static QString version;
    static QString serverUrl;  // scheme and host, without a trailing "/"
    static QString indexUrl;   // serverUrl + "/index.php?"
    static QString productGroup;
    static QString publicGroup;
    static QString token;
    static QString photoMode;  // "2": fixed order by name hash, else shuffled (when photoSort is 2)
    static QString color;      // text colour of the large and full-screen views

    // ---- sign-in ----
    static QString uid;
    static QStringList shopNames;
    static QStringList shopIds;
    static int screenWidth;
    static int screenHeight;
    static bool showN8Buttons;

    // ---- user and settings values of the shop switch ----
    static QString companyId;
    static QString managerId;
    static QString managerName;
    static QString xuanyangIsLock;
    static QString payCode;
    static QString sampleDelEffect;
    static QString taipianSorting;
    static bool fullScreenPlayback;
    static bool displayNumber;
    static bool showRawButton;
    static bool showDeleteButton;
    static bool showDesignButton;
    static bool showModelButton;
    static bool selectedButton;
    static bool notSelectedButton;
    static bool refreshButton;
    static bool isDelWarn;
    static bool isRecoverWarn;
    static bool isPrintDelWarn;
    static bool isShowThumbName;
    static bool isUpOss;
    static bool isHaveTestVideo;
    static bool isHaveJingxiuVideo;
    static bool psEditable;
    static bool isDelDesignPhoto;
    static bool isDelDesignPrompt;

    // ---- shop feature switches of the order search reply, kept as the reply's text ----
    static QString showFurnitureButton;
    static QString showFabricationButton;
    static QString showContrastButton;
    static QString showKjxWay;
    static QString showGoodType;
    static QString showIsKxg;
    static QString showBuyJx;
    static QString showBuyMd;
    static QString showDbpxz;
    static QString showDesign;
    static QString showGiveJx;
    static QString showWzf;
    static QString showSupport;
    static QString showIdPhoto;

    // ---- further session values ----
    static QString shopId;
    static QStringList originalOnlyShops;
    static int photoSort;  // 0 folder order, 1 by use count, 2 by photoMode
    static bool isLocked;

    // ---- the open order ----
    static QString orderPhotoId;
    static QString orderSampleInfoId;
    static QString orderId;
    static QString orderPayForKey;
    static QString serviceTimes;
    static QString imageBookTime;
    static QString shotDate;
    static QString photoType;
    static QString role1;
    static QString role2;
    static QString role7;
    static QString role8;
    static QString role9;
    static QString role10;

    // ---- hot keys, indexed by HotKeySlot ----
    static HotKeyTable hotKeys;

    // ---- the URL table ----
    static QString urlPlupload;
    static QString urlCheckUpdate;
    static QString urlLoginNew;
    static QString urlSwitchShop;
    static QString urlGetCutSize;
    static QString urlSystemGetPicPath;
    static QString urlGetN8Set;
    static QString urlGetPersons;
    static QString urlGetGoods;
    static QString urlGetDateDutyGetPhotos;
    static QString urlGetDateDutyGetPhotoarea;
    static QString urlGetKanbanMonth;
    static QString urlGetKanbanDay;
    static QString urlGetKanjinxiuMonth;
    static QString urlGetKanjinxiuDay;
    static QString urlGetDateDutyGetPhoto;
    static QString urlGetDateDutyGetPhotoarea2;
    static QString urlOrderMessage;
    static QString urlLockChange;
    static QString urlGetOrderDescr;
    static QString urlGetPicPath;
    static QString urlUpdateOrderPic;
    static QString urlPutMoveImg;
    static QString urlGetOrderPic;
    static QString urlGetOrderPicMark;
    static QString urlUpdateOrderPicMark;
    static QString urlGetPath;
    static QString urlSyncGoods;
    static QString urlOrderGoods;
    static QString urlOrderGoods2;
    static QString urlChangeGoods;
    static QString urlDelGoods;
    static QString urlOrderInfo;
    static QString urlUpdateGoodServiceTime;
    static QString urlUpdateGoodRemarks;
    static QString urlSearchGood;
    static QString urlAddGoodsPost;
    static QString urlReplaceGood;
    static QString urlUpdateOrderGoodPNumber;
    static QString urlUpdateOrderGoodPNumber2;
    static QString urlUpdateOrderGoodNumber;
    static QString urlUpdateOrderGoodPage;
    static QString urlUpdateGoodDescr;
    static QString urlUpdateOrderDescr;
    static QString urlUpdateGoodPicPath;
    static QString urlUpdateStock;
    static QString urlCheckStock;
    static QString urlGetConsumptionStatement;
    static QString urlUpdateConsumptionStatement;
    static QString urlUpdateGoodStatus2;
    static QString urlOrderDetail;
    static QString urlUpdateGetPhotoDate2;
    static QString urlGetGoodsAddress;
    static QString urlPostRecord;
    static QString urlGetBarcodeGen;
    static QString urlGetOrderAddress;
    static QString urlXpSelectMember;
    static QString urlGetCitys;
    static QString urlGetCitys2;
    static QString urlPostVideoRemark;
    static QString urlQueryVideoRemark;
    static QString urlPrintEms;
    static QString urlUpdateIsEms;
    static QString urlDelPhoto;
    static QString urlAddOrderAddressPost;
    static QString urlEditOrderAddressPost;
    static QString urlSetOrderAddressIsOn;
    static QString urlAddOrderGoodsAddress;
    static QString urlDelOrderAddress;
    static QString urlSetOrderGoodsEms;

    // 0 -> 1 -> 2 -> 0; any other value becomes 0.
    static void cyclePhotoSort();
    static int getPhotoSort();
    // An empty, non-null string for a null or empty argument, else a copy of it.
    static QString emptyIfNull(const QString& text);

    // The built-in hot keys (no modifier in any slot).
    static HotKeyTable defaultHotKeys();
    static void resetHotKeys();

    // Points the whole URL table at another web service (serverUrl, indexUrl and every URL).
    // The table is built once at start; only tests call this to reach their stand-in service.
    static void rebuildUrls(const QString& serverUrl);
};

extern double g_uiScale;    // UI scale factor for fixed pixel sizes
extern int g_viewMode;      // view mode of the photo pane, 0 to 5
extern int g_playInterval;  // slide-show interval in ms

#endif  // KESTRIMO_CORE_CONFIG_H
