// The package change of the sample orders, on the order goods store that the products
// area keeps: the three lists of the change window (ordergoods2), taking a package
// product out and putting it back (changegoods), deleting an added product
// (delgoods), an added product's remark (updategoodremarks), the order's information
// with its payments (order_info), the shop's catalogue (searchgood) and adding
// (addgoods_post) and replacing (replacegood) from it. The current list
// ("ordergoods3") follows every change: the package without the products taken out
// of it, then the added products. So what the client changes here is what the order
// goods answer next.
#include "demostudio.h"

#include <QJsonDocument>
#include <QMutexLocker>
#include <QSet>

namespace standin {

namespace {

// The number of catalogue products on one page of searchReply's answer; both the page count and
// the slice taken are worked out from it.
constexpr int kPageSize = 20;

// A missing key or a value that is not a JSON string reads as an empty text. That is why the
// records here keep ids, counts and flags as strings: a stock stored as the number 0 would not
// equal "0".
QString text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// The shop's catalogue: 45 products in four types, one of them a set of two.
QJsonArray catalogueTypes() {
    // The ids and names must agree with the type lines in catalogue(), since searchReply compares
    // the requested goodtypeid with the one in each product.
    return QJsonArray{
        QJsonObject{{"id", "33"}, {"name", "相册"}}, QJsonObject{{"id", "12"}, {"name", "框画"}},
        QJsonObject{{"id", "15"}, {"name", "摆台"}}, QJsonObject{{"id", "16"}, {"name", "照片"}}};
}

// Builds one catalogue record. The id here is the shop's id of the goods; orderProduct later
// copies it to goodid, because a product in an order has an id of its own.
QJsonObject catalogueProduct(int id, const QString& code, const QString& name, const QString& type,
                             const QString& typeId, const QString& size, const QString& stock) {
    return QJsonObject{{"id", QString::number(id)},
                       {"goodnumber", code},
                       {"goodname", name},
                       {"goodtype", type},
                       {"goodtypeid", typeId},
                       {"goodsizename", size},
                       {"factoryname", "杭州彩印厂"},
                       {"factorykeyx", "F-" + code},
                       {"stock", stock},
                       {"isexist", "0"}};
}

// The list is built on the first call and only read afterwards. The static's initialisation is
// thread-safe in C++, so callers need no lock for it.
const QJsonArray& catalogue() {
    static const QJsonArray goods = [] {
        struct Line {
            const char* typeId;
            const char* type;
            const char* prefix;
            // Each name is combined with each size of its line, so the four lines give 12 + 12 +
            // 12 + 9 = 45 products.
            QStringList names;
            QList<int> sizes;
        };
        const QList<Line> lines = {
            {"33", "相册", "XC", {"精修相册", "水晶相册", "皮质相册", "杂志册"}, {10, 12, 16}},
            {"12", "框画", "KH", {"实木框画", "油画框", "无框画", "挂画"}, {12, 16, 24}},
            {"15", "摆台", "BT", {"水晶摆台", "木质摆台", "亚克力摆台"}, {6, 7, 8, 10}},
            {"16", "照片", "ZP", {"钱包照", "冲印照片", "证件照"}, {3, 5, 6}}};
        QJsonArray all;
        int id = 30001;
        // The id and n run on through all types, while serial starts again at 1 for each type. The
        // fourth album, for instance, has id 30004 and code XC-004, but the first framed picture
        // has id 30013 and code KH-001.
        int n = 0;
        for (const Line& line : lines) {
            int serial = 1;
            for (const QString& name : line.names) {
                for (int size : line.sizes) {
                    const QString code = QStringLiteral("%1-%2")
                                             .arg(QLatin1String(line.prefix))
                                             .arg(serial++, 3, 10, QLatin1Char('0'));
                    // A few are out of stock.
                    const QString stock = n % 9 == 4 ? QStringLiteral("0") : QString::number(5 + n % 17);
                    // The stock depends on n alone: n = 4 gives "0" because 4 % 9 is 4, so id
                    // 30005 is out of stock, while n = 5 gives 5 + 5 = "10".
                    all.append(catalogueProduct(id++, code, QStringLiteral("%1 %2寸").arg(name).arg(size),
                                                QString::fromUtf8(line.type), QString::fromUtf8(line.typeId),
                                                QStringLiteral("%1寸").arg(size), stock));
                    ++n;
                }
            }
        }
        // The framed set: a large frame with two small ones.
        QJsonObject set = all.at(14).toObject();
        // Position 14 is the third framed picture, id 30015 and code KH-003. It keeps those and
        // its 24寸 size; only the name, the set flag, the stock and the sub-products change. Adding
        // or reordering names or sizes ahead of it would turn another product into the set.
        set.insert("goodname", "三联框画组合");
        set.insert("isexist", "1");
        set.insert("stock", "8");
        // The sub-products have ids beyond the 30001 to 30045 of the main list, so catalogueEntry
        // can tell them apart.
        set.insert(
            "son_good",
            QJsonArray{catalogueProduct(30101, "KH-101", "三联框画 主框 24寸", "框画", "12", "24寸", "8"),
                       catalogueProduct(30102, "KH-102", "三联框画 副框 12寸", "框画", "12", "12寸", "16")});
        // toObject gave a copy, so the changed set has to be written back into the array.
        all.replace(14, set);
        return all;
    }();
    return goods;
}

// The catalogue product (or sub-product) with this id; empty when none.
QJsonObject catalogueEntry(const QString& id) {
    // Looks at a product first and then at its sub-products, so a part of the set, such as 30101,
    // can also be added to an order on its own.
    for (const QJsonValue& value : catalogue()) {
        const QJsonObject p = value.toObject();
        if (text(p, "id") == id)
            return p;
        for (const QJsonValue& sub : p.value("son_good").toArray())
            if (text(sub.toObject(), "id") == id)
                return sub.toObject();
    }
    return QJsonObject();
}

// An order product made from a catalogue product.
QJsonObject orderProduct(const QJsonObject& entry, const QString& id, const QString& serviceTime,
                         const QString& type) {
    // The caller supplies a fresh order product id, while goodid keeps the link to the catalogue.
    // The quantity starts at 1 and sendtofactorytime at "0", which isSent reads as not yet sent.
    // The entry's son_good is not copied.
    QJsonObject p{{"id", id},
                  {"goodid", text(entry, "id")},
                  {"number", text(entry, "goodnumber")},
                  {"goodname", text(entry, "goodname")},
                  {"goodtype", text(entry, "goodtype")},
                  {"goodtypeid", text(entry, "goodtypeid")},
                  {"goodsizename", text(entry, "goodsizename")},
                  {"goodamount", "1"},
                  {"stock", text(entry, "stock")},
                  {"isurgent", "0"},
                  {"isems", "0"},
                  {"isexist", text(entry, "isexist")},
                  {"type", type},
                  {"descr", ""},
                  {"picpath", ""},
                  {"factoryname", text(entry, "factoryname")},
                  {"factorykeyx", text(entry, "factorykeyx")},
                  {"servicetime", serviceTime},
                  {"source_remarks", ""},
                  {"auth_remark", ""},
                  {"goodremark", ""},
                  {"remarks", ""},
                  {"sendtofactorytime", "0"},
                  {"orderaddress", QJsonObject{}}};
    // Albums (type 33) alone get page counts, as the sample orders' albums have them.
    if (text(entry, "goodtypeid") == QLatin1String("33")) {
        p.insert("goodpnumber", "20");
        p.insert("goodpagenumber", "10");
    }
    return p;
}

// Searches the top level only: the id of a sub-product gives -1, so a set is taken out, deleted or
// replaced as a whole.
int indexOf(const QJsonArray& list, const QString& id) {
    for (int i = 0; i < list.size(); ++i)
        if (text(list.at(i).toObject(), "id") == id)
            return i;
    return -1;
}

QSet<QString> idsOf(const QJsonArray& list) {
    QSet<QString> ids;
    for (const QJsonValue& value : list)
        ids.insert(text(value.toObject(), "id"));
    return ids;
}

// Only the text "0" means not sent. A record without the key reads as empty and so counts as sent,
// which is why orderProduct fills it in.
bool isSent(const QJsonObject& p) {
    return text(p, "sendtofactorytime") != QLatin1String("0");
}

// The package as the change window lists it: without the products taken out of it.
QJsonArray packageNow(const QJsonObject& goods) {
    // ordergoods0 keeps the full package and ordergoods1 holds copies of what was taken out, so
    // the present package is the difference. In the first sample order 7009 is in both lists,
    // which leaves 7001, 7002, 7003 and 7004 in their old order.
    const QSet<QString> removed = idsOf(goods.value("ordergoods1").toArray());
    QJsonArray package;
    for (const QJsonValue& value : goods.value("ordergoods0").toArray())
        if (!removed.contains(text(value.toObject(), "id")))
            package.append(value);
    return package;
}

// The current list after a change of the package or of the added products.
void rebuildCurrent(QJsonObject& goods) {
    // ordergoods3 is derived from the other three lists and written afresh, so every change to one
    // of them must be stored in goods before this is called. Otherwise the old state is what gets
    // listed.
    QJsonArray current = packageNow(goods);
    for (const QJsonValue& value : goods.value("ordergoods2").toArray())
        current.append(value);
    goods.insert("ordergoods3", current);
}

// Sets a key of the product (or sub-product) with this id in every list; false when no
// list holds it.
bool setEverywhere(QJsonObject& goods, const QString& id, const char* key, const QString& value) {
    bool found = false;
    // The lists hold separate copies of a product, so the search goes on after a match. As
    // ordergoods3 is changed here too, no rebuildCurrent is needed afterwards.
    for (const char* name : {"ordergoods0", "ordergoods1", "ordergoods2", "ordergoods3"}) {
        QJsonArray list = goods.value(name).toArray();
        for (int i = 0; i < list.size(); ++i) {
            QJsonObject p = list.at(i).toObject();
            if (text(p, "id") == id) {
                p.insert(key, value);
                found = true;
            }
            // Qt's JSON values are copied on reading, so a change has to be written back level by
            // level: sub-product, product, list and then goods.
            QJsonArray subs = p.value("son_good").toArray();
            for (int s = 0; s < subs.size(); ++s) {
                QJsonObject sub = subs.at(s).toObject();
                if (text(sub, "id") == id) {
                    sub.insert(key, value);
                    subs.replace(s, sub);
                    found = true;
                }
            }
            // A product without sub-products must not gain an empty son_good key.
            if (!subs.isEmpty())
                p.insert("son_good", subs);
            list.replace(i, p);
        }
        goods.insert(name, list);
    }
    return found;
}

QJsonObject searchReply(const Request& r) {
    const QString keyword = r.field("keyword");
    // Search type "2" looks in the product code, and any other value looks in the name. With "2"
    // the keyword "kh" finds KH-001, as case is ignored.
    const QString byCode = r.field("searchtype") == QLatin1String("2") ? "goodnumber" : "goodname";
    const QString typeId = r.field("goodtypeid");
    QJsonArray found;
    for (const QJsonValue& value : catalogue()) {
        const QJsonObject p = value.toObject();
        // An empty type or keyword does not filter, so a request with neither lists the whole
        // catalogue.
        if (!typeId.isEmpty() && text(p, "goodtypeid") != typeId)
            continue;
        if (!keyword.isEmpty() && !p.value(byCode).toString().contains(keyword, Qt::CaseInsensitive))
            continue;
        found.append(p);
    }
    // Rounds up: 45 products give (45 + 19) / 20 = 3 pages, and no match gives 0.
    const int total = (found.size() + kPageSize - 1) / kPageSize;
    // A missing or unreadable page number becomes 0 and then 1. Page 3 of 45 products covers
    // positions 40 to 44, and a page past the end gives an empty list.
    const int page = qMax(1, r.field("page").toInt());
    QJsonArray goods;
    for (int i = (page - 1) * kPageSize; i < found.size() && i < page * kPageSize; ++i)
        goods.append(found.at(i));
    return QJsonObject{
        {"isstock", "1"}, {"total_page", total}, {"goodtype", catalogueTypes()}, {"goods", goods}};
}

}  // namespace

// Registers the change window's answers. Handlers that touch m_orderGoods hold m_mutex while they
// do, since the products area works on the same store. installProducts fills that store; an order
// that is not in it is refused.
void DemoStudio::installPackage(Server& server) {
    server.route("order", "ordergoods2", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_orderGoods.constFind(r.field("order_photo_id"));
        if (it == m_orderGoods.constEnd())
            return Reply::fail("订单不存在");
        return Reply::ok({{"order", QJsonObject{{"ordergoods0", packageNow(it.value())},
                                                {"ordergoods1", it.value().value("ordergoods1")},
                                                {"ordergoods2", it.value().value("ordergoods2")}}}});
    });

    server.route("order", "changegoods", [this](const Request& r) {
        // "1" takes a product out of the package and "2" puts it back.
        const QString type = r.field("type");
        if (type != QLatin1String("1") && type != QLatin1String("2"))
            return Reply::fail("操作类型错误");
        QMutexLocker lock(&m_mutex);
        auto it = m_orderGoods.find(r.field("order_photo_id"));
        if (it == m_orderGoods.end())
            return Reply::fail("订单不存在");
        QJsonObject& goods = it.value();
        const QString id = r.field("ordergoodsid");
        QJsonArray removed = goods.value("ordergoods1").toArray();
        if (type == QLatin1String("1")) {
            // Searching the present package, not ordergoods0, refuses a product that is already
            // out, so it cannot enter ordergoods1 twice.
            const QJsonArray package = packageNow(goods);
            const int at = indexOf(package, id);
            if (at < 0)
                return Reply::fail("套系内没有该产品");
            if (isSent(package.at(at).toObject()))
                return Reply::fail("产品已发件，不可修改");
            removed.append(package.at(at));
        } else {
            const int at = indexOf(removed, id);
            if (at < 0)
                return Reply::fail("该产品不在去掉的产品中");
            // Dropping the entry is enough to put the product back: ordergoods0 never lost it, so
            // it returns to its old place. Putting 7009 back in the first sample order makes the
            // current list 7001, 7002, 7003, 7004, 7009, 7005.
            removed.removeAt(at);
        }
        goods.insert("ordergoods1", removed);
        rebuildCurrent(goods);
        return Reply::ok({{"message", "修改成功"}});
    });

    server.route("order", "delgoods", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        auto it = m_orderGoods.find(r.field("order_photo_id"));
        if (it == m_orderGoods.end())
            return Reply::fail("订单不存在");
        QJsonArray added = it.value().value("ordergoods2").toArray();
        // Only added products can be deleted here; the id of a package product is not found and is
        // refused.
        const int at = indexOf(added, r.field("ordergoodsid"));
        if (at < 0)
            return Reply::fail("产品不存在");
        if (isSent(added.at(at).toObject()))
            return Reply::fail("产品已发件，不可修改");
        added.removeAt(at);
        it.value().insert("ordergoods2", added);
        rebuildCurrent(it.value());
        return Reply::ok({{"message", "删除成功"}});
    });

    server.route("order", "updategoodremarks", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        auto it = m_orderGoods.find(r.field("order_photo_id"));
        if (it == m_orderGoods.end())
            return Reply::fail("订单不存在");
        if (!setEverywhere(it.value(), r.field("id"), "remarks", r.field("remarks")))
            return Reply::fail("产品不存在");
        return Reply::ok({{"message", "保存成功"}});
    });

    server.route("order", "order_info", [this](const Request& r) {
        const QJsonObject o = orderRecord(r.field("order_photo_id"));
        if (o.isEmpty())
            return Reply::fail("订单不存在");
        // Names, dates and roles come from the order record, some under another key, such as
        // s2_name from comboid. The prices and photo counts are the same for every order.
        const QJsonObject order{{"orderpayforkey", text(o, "orderpayforkey")},
                                {"ordertype", "婚纱照"},
                                {"servicetimes", text(o, "servicetimes")},
                                {"wname", text(o, "wname")},
                                {"mname", text(o, "mname")},
                                {"bname", text(o, "bname")},
                                {"s2_name", text(o, "comboid")},
                                {"shopname", text(o, "storesname")},
                                {"booktime", text(o, "imagebooktime")},
                                {"role1", text(o, "role1")},
                                {"role2", text(o, "role2")},
                                {"role5", "赵引逗"},
                                {"selectphotodate", text(o, "selectphotodate")},
                                {"samplestarttime", "14"},
                                {"samplestartmin", "30"},
                                {"role12", text(o, "role12")},
                                {"role8", text(o, "role8")},
                                {"role9", text(o, "role9")},
                                {"role10", text(o, "role10")},
                                {"order_price", "6999.00"},
                                {"orderdisprice", "6599.00"},
                                {"order_total", "5199.00"},
                                {"twosales", "1200.00"},
                                {"order_photo_total", "520.50"},
                                {"photonumber", "120"},
                                {"vipphotonumber", "30"},
                                {"enternum", "40"}};
        auto payment = [](const char* type, const char* name, const char* amount, const char* payType,
                          const char* time) {
            return QJsonObject{{"type", type},       {"paymentname", name}, {"payfor", amount},
                               {"paytype", payType}, {"createtime", time},  {"servicetimes", "1"}};
        };
        // The first two payments add up to the order_total of 5199.00, and firstStatement names
        // the same two, so a change to one has to be made in the others.
        const QJsonArray payfor{payment("定金", "微信", "1000.00", "套系款", "2024-04-02 10:12:00"),
                                payment("尾款", "刷卡", "4199.00", "套系款", "2024-05-06 15:40:00"),
                                payment("二销", "支付宝", "679.50", "二销款", "2024-05-20 16:05:00")};
        return Reply::ok({{"order", order}, {"payfor", payfor}});
    });

    server.route("order", "searchgood", [](const Request& r) { return Reply::ok(searchReply(r)); });

    server.route("order", "addgoods_post", [this](const Request& r) {
        // The field is a JSON array of id strings, such as ["30001","30015"]. Text that is not
        // valid JSON gives an empty array and is refused as if nothing was chosen; a bare number
        // reads as an empty id and matches no product.
        const QJsonArray ids = QJsonDocument::fromJson(r.field("ids").toUtf8()).array();
        if (ids.isEmpty())
            return Reply::fail("请选择产品");
        const QString serviceTime = text(orderRecord(r.field("order_photo_id")), "servicetimes");
        QMutexLocker lock(&m_mutex);
        auto it = m_orderGoods.find(r.field("order_photo_id"));
        if (it == m_orderGoods.end())
            return Reply::fail("订单不存在");
        // The additions collect in a copy that is stored only after the loop, so one bad id
        // refuses the whole request: ["30001","30005"] adds nothing, because 30005 has no stock.
        // Order product ids drawn before the refusal are simply skipped.
        QJsonArray added = it.value().value("ordergoods2").toArray();
        for (const QJsonValue& value : ids) {
            const QJsonObject entry = catalogueEntry(value.toString());
            if (entry.isEmpty())
                return Reply::fail("产品不存在");
            if (text(entry, "stock") == QLatin1String("0"))
                return Reply::fail(text(entry, "goodname") + "库存不足");
            // An id listed twice gives two order products, each with its own order id.
            QJsonObject p = orderProduct(entry, QString::number(m_nextOrderGoodsId++), serviceTime, "4");
            // Sub-products need order ids of their own, because remarks and other changes find
            // them by id. Adding the set 30015 uses three ids in a row: one for the set and two
            // for its parts.
            QJsonArray subs;
            for (const QJsonValue& sub : entry.value("son_good").toArray())
                subs.append(
                    orderProduct(sub.toObject(), QString::number(m_nextOrderGoodsId++), serviceTime, "4"));
            if (!subs.isEmpty())
                p.insert("son_good", subs);
            added.append(p);
        }
        it.value().insert("ordergoods2", added);
        rebuildCurrent(it.value());
        return Reply::ok({{"message", "添加成功"}});
    });

    server.route("order", "replacegood", [this](const Request& r) {
        const QJsonObject entry = catalogueEntry(r.field("goodid"));
        if (entry.isEmpty())
            return Reply::fail("产品不存在");
        QMutexLocker lock(&m_mutex);
        auto it = m_orderGoods.find(r.field("order_photo_id"));
        if (it == m_orderGoods.end())
            return Reply::fail("订单不存在");
        QJsonObject& goods = it.value();
        // oid is the order product to replace, while goodid is a catalogue id.
        const QString oid = r.field("oid");
        const QSet<QString> removed = idsOf(goods.value("ordergoods1").toArray());
        // Only the package and the added products are edited, as the current list is rebuilt from
        // them. A package product that has been taken out is passed over and ends in the refusal
        // below.
        for (const char* name : {"ordergoods0", "ordergoods2"}) {
            QJsonArray list = goods.value(name).toArray();
            const int at = indexOf(list, oid);
            if (at < 0 || removed.contains(oid))
                continue;
            const QJsonObject old = list.at(at).toObject();
            if (isSent(old))
                return Reply::fail("产品已发件，不可修改");
            // The replacement gets a new order id, so the old one is no longer found in the
            // current list. Service time and type carry over, which keeps a package product marked
            // as one; quantity and requirement text start from orderProduct's defaults.
            QJsonObject p = orderProduct(entry, QString::number(m_nextOrderGoodsId++),
                                         text(old, "servicetime"), text(old, "type"));
            // The photos chosen for the old product stay with its replacement.
            p.insert("picpath", old.value("picpath"));
            p.insert("source_remarks", "替换原产品：" + text(old, "goodname"));
            // Replacing in place keeps the product's position in the list.
            list.replace(at, p);
            goods.insert(name, list);
            rebuildCurrent(goods);
            return Reply::ok({{"message", "替换成功"}});
        }
        return Reply::fail("产品不存在");
    });
}

}  // namespace standin
