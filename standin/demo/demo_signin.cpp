// Sign-in, update check, shop switch and order search of the sample studio.
#include "demostudio.h"

#include <QDate>
#include <QMutexLocker>

namespace standin {

namespace {

// The uid that do_login hands out and switch_shop expects back. The order search checks a
// different id, the "5501" that sampleUser() sends as MANAGER_ID, so the two are not
// interchangeable.
const char* const kUid = "1001";
// Shop ids appear in three places that must agree: the shop list of do_login, the check in
// switch_shop and the "shopid" of each sample order, which matches() compares. A shop added to
// only one of them could be offered but refused, or accepted but without orders.
const char* const kShopMain = "12";
const char* const kShopEast = "15";

// The staff member's values and rights as the shop switch answers them.
QJsonObject sampleUser(const QString& shopId) {
    // Hot keys as the web service sends them: firkey/seckey 1 to 16 by the service's
    // numbering; "0" leaves the client's built-in key.
    QJsonObject shortkey{{"firkey1", "F1"},   {"seckey1", "0"},  {"firkey2", "F2"},    {"seckey2", "0"},
                         {"firkey3", "CTRL"}, {"seckey3", "D"},  {"firkey4", "F3"},    {"seckey4", "0"},
                         {"firkey5", "F11"},  {"seckey5", "0"},  {"firkey6", "F5"},    {"seckey6", "0"},
                         {"firkey7", "F4"},   {"seckey7", "0"},  {"firkey8", "0"},     {"seckey8", "0"},
                         {"firkey9", "0"},    {"seckey9", "0"},  {"firkey10", "0"},    {"seckey10", "0"},
                         {"firkey11", "0"},   {"seckey11", "0"}, {"firkey12", "0"},    {"seckey12", "0"},
                         {"firkey13", "0"},   {"seckey13", "0"}, {"firkey14", "F12"},  {"seckey14", "0"},
                         {"firkey15", "F8"},  {"seckey15", "0"}, {"firkey16", "CTRL"}, {"seckey16", "Z"}};
    // Flags go out as strings, "1" or "0", not as JSON booleans or numbers. MANAGER_ID has to stay
    // equal to the uid that ordermessage checks. The "pay_code" text here is only a starting
    // value: switch_shop replaces it with the picture's address before answering.
    return QJsonObject{{"companyid", "301"},
                       {"MANAGER_ID", "5501"},
                       {"MANAGER_NAME", "李选片"},
                       {"shopid", shopId},
                       {"sample_del_effect", "1"},
                       {"xuanyangislock", "1"},
                       {"pay_code", "KESTRIMO-DEMO-PAY-301"},
                       {"photo_mode", "2"},
                       {"taipian_sorting", "1"},
                       {"is_del_design_photo", "1"},
                       {"is_del_design_prompt", "1"},
                       {"isuposs", "1"},
                       {"full_screen_playback", "1"},
                       {"display_number", "1"},
                       {"showmodelbutton", "1"},
                       {"showrawbutton", "1"},
                       {"showdeletebutton", "1"},
                       {"showdesignbutton", "1"},
                       {"selectedbutton", "1"},
                       {"notselectedbutton", "1"},
                       {"refreshbutton", "1"},
                       {"ishavejingxiuvideo", "1"},
                       {"ishavetestvideo", "1"},
                       {"isdelwarn", "0"},
                       {"isrecoverwarn", "0"},
                       {"isshowthumbname", "0"},
                       {"isprintdelwarn", "1"},
                       {"shortkey", shortkey}};
}

// Zero-padded ISO form, as in 2024-03-05. The date searches in matches() compare these strings as
// they are, so a request sending 2024-3-5 would find nothing. An invalid date gives an empty
// string.
QString day(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// One order of the sample studio: the man and the woman each with a phone (either may
// be empty). "shopid", "bookdate" and "deliverydate" are the stand-in's own keys for the
// shop, the reservation date and the delivery date.
QJsonObject order(const QString& shopId, const QString& shopName, const QString& number,
                  const QString& photoId, const QString& man, const QString& mphone, const QString& woman,
                  const QString& wphone, bool locked, const QString& pinguan, const QString& pinguanDone,
                  const QDate& shot, const QDate& sample, const QDate& booked, const QDate& delivery,
                  bool selectionDone) {
    // The two further ids are derived from the photo id: 88001 gives orderid 158001 and
    // order_sample_infoid 178001. The photo id must therefore be numeric, since toInt() yields 0
    // for other text and such orders would share the same derived ids. selectionDone sets the
    // consultant and the finish date together, so neither appears without the other.
    return QJsonObject{{"shopid", shopId},
                       {"storesname", shopName},
                       {"orderpayforkey", number},
                       {"order_photo_id", photoId},
                       {"orderid", QString::number(photoId.toInt() + 70000)},
                       {"order_sample_infoid", QString::number(photoId.toInt() + 90000)},
                       {"islock", locked ? "1" : "0"},
                       {"servicetimes", "1"},
                       // No sample order is a children's order (phototype "3"), so none
                       // names a baby.
                       {"bname", ""},
                       {"wname", woman},
                       {"mname", man},
                       {"mphone", mphone},
                       {"wphone", wphone},
                       {"comboid", "婚纱经典套系A"},
                       {"combotypeid", "3"},
                       {"order_price", "6999.00"},
                       {"role1", "张摄影"},
                       {"role2", "陈化妆"},
                       {"dresser", "陈化妆"},
                       {"role7", "周对比"},
                       {"role8", "吴修片"},
                       {"role9", "郑精修"},
                       {"role10", "王设计"},
                       {"role12", selectionDone ? "李选片" : ""},
                       {"role12finish", selectionDone ? day(sample) : ""},
                       {"shotdate", day(shot)},
                       {"sampledate", day(sample)},
                       {"sampletime", "14:00-16:00"},
                       {"selectphotodate", day(sample)},
                       {"phototype", "1"},
                       {"imagebooktime", day(booked)},
                       {"ishavepinguan", pinguan},
                       {"pinguanfinish", pinguanDone},
                       {"photo_sort", "0"},
                       {"bookdate", day(booked)},
                       {"deliverydate", day(delivery)}};
}

// Dates are counted from the day of the call, so the list suits whatever day the demo starts, but
// they do not move on while it runs. On that day a selection-date search for today finds 88001,
// 88002 and 88003 in the first shop and only 88011 in the second. Keep order_photo_id unique:
// orderRecord() returns the first record that has it.
QJsonArray sampleOrders() {
    const QDate today = QDate::currentDate();
    const QString main = QStringLiteral("样片旗舰店");
    const QString east = QStringLiteral("城东分店");
    return QJsonArray{
        // Open for selection today.
        order(kShopMain, main, "DD20240001", "88001", "王小明", "13800001111", "李小红", "13900002222", false,
              "0", "0", today.addDays(-14), today, today.addDays(-60), today.addDays(20), false),
        // Already locked after its selection.
        order(kShopMain, main, "DD20240002", "88002", "赵大伟", "", "孙丽", "13900003333", true, "1", "1",
              today.addDays(-20), today, today.addDays(-75), today.addDays(10), true),
        // Quality control not passed yet: the order cannot be opened.
        order(kShopMain, main, "DD20240003", "88003", "", "", "周静", "13700004444", false, "1", "0",
              today.addDays(-7), today, today.addDays(-40), today.addDays(30), false),
        // Quality control passed, selection tomorrow.
        order(kShopMain, main, "DD20240004", "88004", "钱一", "13600005555", "吴二", "13600006666", false,
              "1", "1", today.addDays(-10), today.addDays(1), today.addDays(-50), today.addDays(25), false),
        // The second shop.
        order(kShopEast, east, "DE20240011", "88011", "冯晓", "13500007777", "", "", false, "0", "0",
              today.addDays(-5), today, today.addDays(-30), today.addDays(15), false),
        order(kShopEast, east, "DE20240012", "88012", "陈一", "13500008888", "林二", "13500009999", true, "0",
              "0", today.addDays(-30), today.addDays(-2), today.addDays(-90), today.addDays(3), true),
    };
}

// Whether an order answers the search of one mode.
bool matches(const QJsonObject& o, const Request& r) {
    // The shop is tested before the mode, so no search reaches into another shop, not even one for
    // a full order number.
    if (o.value("shopid").toString() != r.field("shopid"))
        return false;
    // The mode picks both the order's value and the request field it is compared with.
    const QString type = r.field("type");
    const QString key = r.field("orderpayforkey");
    // An empty text must be refused here, because every string contains the empty one and a blank
    // search would list all orders of the shop. The test is a case-sensitive substring match.
    const auto has = [&o](const char* field, const QString& text) {
        return !text.isEmpty() && o.value(QLatin1String(field)).toString().contains(text);
    };
    // The whole number is needed, in either case: "dd20240001" finds DD20240001, while "DD2024"
    // finds nothing.
    if (type == "1")
        return !key.isEmpty() && o.value("orderpayforkey").toString().compare(key, Qt::CaseInsensitive) == 0;
    if (type == "2")
        return o.value("shotdate").toString() == r.field("photodate");
    // This mode and the next two all read the request's "selectphotodate"; only the type tells
    // whether it means the selection, reservation or delivery date.
    if (type == "3")
        return o.value("sampledate").toString() == r.field("selectphotodate");
    if (type == "4")
        return o.value("bookdate").toString() == r.field("selectphotodate");
    if (type == "5")
        return o.value("deliverydate").toString() == r.field("selectphotodate");
    // Part of a name is enough: in the first shop "李" finds 88001 through the woman's name. Staff
    // names in the role values are not searched.
    if (type == "6")
        return has("bname", key) || has("wname", key) || has("mname", key);
    // Part of a number will do, such as the last four digits: "2222" finds 88001 through the
    // woman's phone.
    if (type == "7")
        return has("mphone", key) || has("wphone", key);
    // An unknown or missing type matches nothing, so the client gets an empty list and not an
    // error.
    return false;
}

}  // namespace

void DemoStudio::installSignin(Server& server) {
    {
        // The lock is held only for the seeding and released before the routes are registered.
        QMutexLocker lock(&m_mutex);
        // Orders already present are kept, so a repeated call does not put the sample list over
        // them.
        if (m_orders.isEmpty())
            m_orders = sampleOrders();
    }

    server.route("Publicapi", "Version", "check_update", [](const Request&) {
        // The demo never offers an update.
        return Reply::json(QJsonObject{{"code", "0"}, {"message", "已是最新版本"}});
    });

    // The handler captures no object, so the user name, the password and, in switch_shop, the
    // picture path have to come from static functions.
    server.route("loginnew", "do_login", [](const Request& r) {
        if (r.field("username") != userName() || r.field("password") != password())
            return Reply::fail("用户名或密码错误");
        return Reply::ok({{"uid", kUid},
                          {"shop_data", QJsonArray{QJsonObject{{"name", "样片旗舰店"}, {"id", kShopMain}},
                                                   QJsonObject{{"name", "城东分店"}, {"id", kShopEast}}}}});
    });

    // The chosen shop is not stored on this side; the order search takes its shopid from its own
    // request.
    server.route("loginnew", "switch_shop", [](const Request& r) {
        if (r.field("uid") != kUid)
            return Reply::fail("用户不存在");
        const QString shop = r.field("shopid");
        if (shop != kShopMain && shop != kShopEast)
            return Reply::fail("分店不存在");
        // A fresh object per request, so changing it affects no other reply. The address is built
        // from the request's Host header, which includes a non-default port, and from
        // payCodePath(), the same path installSheets() registers for the picture. That path brings
        // its own leading slash.
        QJsonObject user = sampleUser(shop);
        // The payment QR-code picture on the address the client signed in to.
        user.insert("pay_code", QStringLiteral("http://") + r.header("Host") + payCodePath());
        return Reply::ok({{"color", "#FFFFFF"}, {"noeditps", 0}, {"user", user}});
    });

    // The uid expected here is the MANAGER_ID from the switch_shop reply, so a client has to
    // switch to a shop before it can search.
    server.route("order", "ordermessage", [this](const Request& r) {
        if (r.field("uid") != "5501")
            return Reply::fail("用户不存在");
        QJsonArray found;
        {
            // Held for the scan alone. The matches are collected as values in a separate array, so
            // the reply can be built after the lock is released.
            QMutexLocker lock(&m_mutex);
            for (const QJsonValue& value : qAsConst(m_orders)) {
                if (matches(value.toObject(), r))
                    found.append(value);
            }
        }
        // An empty result is still a successful reply, with an empty "order" array.
        QJsonObject reply{{"order", found}, {"photo_sort", "0"}, {"iscomboname", "1"}, {"iscomboprice", "1"}};
        for (const char* key :
             {"showfurniturebutton", "showfabricationbutton", "showcontrastbutton", "showkjxway",
              "showgoodtype", "showiskxg", "showbuyjx", "showbuymd", "showdbpxz", "showdesign", "showgivejx",
              "showwzf", "showsupport", "showidphoto"})
            reply.insert(QLatin1String(key), "1");
        return Reply::ok(reply);
    });
}

}  // namespace standin
