/*
 * Plays the delivery side of a sample order service in memory: an address book per order and, per
 * product, whether it is sent by express and to which address. The routes set up by install() read
 * and change both maps, setExpressFlag can fill in a delivery by itself, and applyDelivery writes
 * the stored deliveries into an order's product list. An address given to a product is marked with
 * is_use, after which it can be neither edited nor deleted, so the copy kept with the product
 * stays equal to the book. One mutex guards the maps and the id counter.
 */
#include "demo_express.h"

#include <QMutexLocker>
#include <QStringList>

namespace standin {

namespace {

struct Area {
    const char* id;
    const char* name;
    const char* parent;  // the province of a city, the city of a district; "" for a province
};

// A few real provinces with some of their cities and districts.
const Area kAreas[] = {
    {"110000", "北京市", ""},       {"330000", "浙江省", ""},       {"320000", "江苏省", ""},
    {"440000", "广东省", ""},       {"110100", "北京市", "110000"}, {"330100", "杭州市", "330000"},
    {"330200", "宁波市", "330000"}, {"320100", "南京市", "320000"}, {"320500", "苏州市", "320000"},
    {"440100", "广州市", "440000"}, {"440300", "深圳市", "440000"}, {"110101", "东城区", "110100"},
    {"110105", "朝阳区", "110100"}, {"330102", "上城区", "330100"}, {"330106", "西湖区", "330100"},
    {"330108", "滨江区", "330100"}, {"330203", "海曙区", "330200"}, {"330212", "鄞州区", "330200"},
    {"320102", "玄武区", "320100"}, {"320106", "鼓楼区", "320100"}, {"320506", "吴中区", "320500"},
    {"320508", "姑苏区", "320500"}, {"440104", "越秀区", "440100"}, {"440106", "天河区", "440100"},
    {"440304", "福田区", "440300"}, {"440305", "南山区", "440300"},
};

// An empty parent id gives the provinces, and an id without entries below it, such as a district,
// gives an empty array.
QJsonArray areasUnder(const QString& parent) {
    QJsonArray out;
    for (const Area& a : kAreas) {
        if (parent == QLatin1String(a.parent))
            out.append(QJsonObject{{"id", a.id}, {"areaname", QString::fromUtf8(a.name)}});
    }
    return out;
}

// The name of an area under its parent; empty for an id that is none of them.
QString areaName(const QString& id, const QString& parent) {
    // The parent has to match too, which lets save reject a mixed choice: 330106 under 330100 is
    // found, 330106 under 320100 is not.
    for (const Area& a : kAreas) {
        if (id == QLatin1String(a.id) && parent == QLatin1String(a.parent))
            return QString::fromUtf8(a.name);
    }
    return QString();
}

// Builds a book entry, looking the three names up from the ids so that they cannot disagree with
// them; an empty county id leaves an empty county name. The value ison is text while is_use is a
// number, and the readers depend on it: toInt() on a text value would give 0 and the address would
// count as free.
QJsonObject address(const QString& id, const QString& name, const QString& phone, const QString& postcode,
                    const QString& provinceId, const QString& cityId, const QString& countyId,
                    const QString& street, bool isDefault, int inUse) {
    return QJsonObject{{"id", id},
                       {"name", name},
                       {"phone", phone},
                       {"postcode", postcode},
                       {"address", street},
                       {"provinceid", provinceId},
                       {"cityid", cityId},
                       {"countyid", countyId},
                       {"province", areaName(provinceId, "")},
                       {"city", areaName(cityId, provinceId)},
                       {"county", areaName(countyId, cityId)},
                       {"ison", isDefault ? "1" : "0"},
                       {"is_use", inUse}};
}

int indexOfId(const QJsonArray& list, const QString& id) {
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).toObject().value("id").toString() == id)
            return i;
    }
    return -1;
}

// The address block a product carries in the order goods reply.
QJsonObject productAddress(const QJsonObject& a) {
    // Leaves out ison and is_use, which belong to the address book; a key missing from the source
    // comes out as an empty text.
    QJsonObject out;
    for (const char* key : {"id", "province", "provinceid", "city", "cityid", "county", "countyid", "address",
                            "name", "phone", "postcode"})
        out.insert(key, a.value(key).toString());
    return out;
}

// The address an order goes to: the default one, else the first; empty for none.
QJsonObject chosenAddress(const QJsonArray& list) {
    for (const QJsonValue& v : list) {
        if (v.toObject().value("ison").toString() == QLatin1String("1"))
            return v.toObject();
    }
    return list.isEmpty() ? QJsonObject() : list.first().toObject();
}

QStringList idList(const QString& joined) {
    QStringList ids;
    for (const QString& id : joined.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.trimmed();
    return ids;
}

}  // namespace

DemoExpress::DemoExpress() {
    // The first sample order: a default address that a product uses and a free one.
    QJsonArray first;
    first.append(address("61", "王小明", "13800001111", "310012", "330000", "330100", "330106",
                         "文三路 90 号", true, 1));
    first.append(address("62", "李芳", "13700003333", "215000", "320000", "320500", "320508",
                         "人民路 1288 号 3 幢", false, 0));
    m_addresses.insert("88001", first);
    // An empty book still makes 88002 a known order: getorderaddress answers it with an empty
    // list, while an id missing from m_addresses is refused.
    m_addresses.insert("88002", QJsonArray());
}

QJsonArray DemoExpress::addresses(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    return m_addresses.value(orderPhotoId);
}

QJsonObject DemoExpress::delivery(const QString& orderPhotoId, const QString& orderGoodsId) const {
    QMutexLocker lock(&m_mutex);
    return m_delivery.value(orderPhotoId).value(orderGoodsId);
}

// Stores the express flag for one product. An existing entry gets the new flag, and its own
// address decides instead of the hasAddress argument. When express is wanted and no address is
// there, the order's chosen address is marked as used and stored with the product: for order 88001
// as first set up and a product without an entry, that is address 61. Nothing is stored for a
// product without an entry if express is off or the caller says it has an address.
void DemoExpress::setExpressFlag(const QString& orderPhotoId, const QString& orderGoodsId, bool isEms,
                                 bool hasAddress) {
    QMutexLocker lock(&m_mutex);
    QMap<QString, QJsonObject>& given = m_delivery[orderPhotoId];
    auto it = given.find(orderGoodsId);
    if (it != given.end()) {
        // Turning express off keeps the stored address, so turning it on again finds it and does
        // not pick another one.
        it.value().insert("isems", isEms ? "1" : "0");
        hasAddress = !it.value().value("orderaddress").toObject().isEmpty();
    }
    if (!isEms || hasAddress)
        return;
    auto book = m_addresses.find(orderPhotoId);
    if (book == m_addresses.end())
        return;
    const QJsonObject chosen = chosenAddress(book.value());
    if (chosen.isEmpty())
        return;
    QJsonArray& list = book.value();
    QJsonObject inUse = chosen;
    inUse.insert("is_use", 1);
    // The book entry has to be replaced, since chosen is a copy; without this the address could
    // still be deleted while a product uses it.
    list.replace(indexOfId(list, chosen.value("id").toString()), inUse);
    given.insert(orderGoodsId, QJsonObject{{"isems", "1"}, {"orderaddress", productAddress(inUse)}});
}

// Copies the stored deliveries into ordergoods3 and the son_good lists inside it. A part with an
// entry of its own keeps that one, a part without one takes the entry of the set it belongs to,
// and where there is neither the product is left as it came.
void DemoExpress::applyDelivery(const QString& orderPhotoId, QJsonObject& order) const {
    QMutexLocker lock(&m_mutex);
    const QMap<QString, QJsonObject> given = m_delivery.value(orderPhotoId);
    if (given.isEmpty())
        return;
    // The delivery of p (its own, else the fallback's); a null object when neither has one.
    auto apply = [&given](QJsonObject& p, const QJsonObject& fallback) {
        const auto it = given.constFind(p.value("id").toString());
        const QJsonObject delivery = it == given.constEnd() ? fallback : it.value();
        if (!delivery.isEmpty()) {
            p.insert("isems", delivery.value("isems"));
            p.insert("orderaddress", delivery.value("orderaddress"));
        }
        return delivery;
    };
    QJsonArray current = order.value("ordergoods3").toArray();
    for (int i = 0; i < current.size(); ++i) {
        QJsonObject p = current.at(i).toObject();
        const QJsonObject setDelivery = apply(p, QJsonObject());
        QJsonArray subs = p.value("son_good").toArray();
        for (int k = 0; k < subs.size(); ++k) {
            QJsonObject sub = subs.at(k).toObject();
            apply(sub, setDelivery);
            subs.replace(k, sub);
        }
        // Only a product that came with son_good gets the list back; otherwise the key would
        // appear on plain products.
        if (p.contains("son_good"))
            p.insert("son_good", subs);
        current.replace(i, p);
    }
    order.insert("ordergoods3", current);
}

QJsonObject DemoExpress::orderAddress(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    return chosenAddress(m_addresses.value(orderPhotoId));
}

// Takes no lock itself, so the caller has to hold m_mutex while it reads the book.
QJsonObject DemoExpress::addressReply(const QString& orderPhotoId) const {
    const QJsonArray list = m_addresses.value(orderPhotoId);
    return QJsonObject{
        {"orderaddress", chosenAddress(list)}, {"orderaddress_list", list}, {"provinces", areasUnder("")}};
}

// Registers the handlers, some of which capture this, so the object has to outlive the server's
// use of them. Those that touch the maps hold m_mutex across both check and change, which keeps an
// address from vanishing between the two.
void DemoExpress::install(Server& server) {
    // Asked with or without "uid" (the submit dialog sends it).
    server.route("order", "getorderaddress", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        if (!m_addresses.contains(r.field("order_photo_id")))
            return Reply::fail("订单不存在");
        return Reply::ok(addressReply(r.field("order_photo_id")));
    });
    server.route("order", "get_citys", [](const Request& r) {
        return Reply::ok({{"data", areasUnder(r.field("provinceid"))}});
    });
    server.route("order", "get_citys2", [](const Request& r) {
        return Reply::ok({{"data", areasUnder(r.field("cityid"))}});
    });

    server.route("order", "xpselect_member", [](const Request& r) {
        if (r.field("phone") != QLatin1String(memberPhone()))
            return Reply::fail("未找到会员");
        const QJsonObject member{{"address", "科技园南路 18 号"},
                                 {"provinceid", "440000"},
                                 {"cityid", "440300"},
                                 {"areaid", "440305"},
                                 {"provincename", "广东省"},
                                 {"cityname", "深圳市"},
                                 {"areaname", "南山区"}};
        // The two lists are the choices around the member's own ids, 440300 among the cities of
        // 440000 and 440305 among the districts of 440300. The key areaid holds an id inside
        // memberdata but a list beside it.
        return Reply::ok({{"result", QJsonObject{{"memberdata", member},
                                                 {"citys", areasUnder("440000")},
                                                 {"areaid", areasUnder("440300")}}}});
    });

    // Adds (add_orderaddress_post) or changes (edit_orderaddress_post) an address.
    auto save = [this](const Request& r, bool edit) {
        const QString province = r.field("provinceid");
        const QString city = r.field("cityid");
        const QString county = r.field("countyid");
        if (r.field("name").isEmpty() || r.field("phone").isEmpty())
            return Reply::fail("请填写收件人姓名和电话");
        if (areaName(province, "").isEmpty() || areaName(city, province).isEmpty())
            return Reply::fail("省市不正确");
        if (!county.isEmpty() && areaName(county, city).isEmpty())
            return Reply::fail("区县不正确");
        QMutexLocker lock(&m_mutex);
        auto it = m_addresses.find(r.field("order_photo_id"));
        if (it == m_addresses.end())
            return Reply::fail("订单不存在");
        QJsonArray& list = it.value();
        if (edit) {
            const int at = indexOfId(list, r.field("id"));
            if (at < 0)
                return Reply::fail("地址不存在");
            const QJsonObject old = list.at(at).toObject();
            if (old.value("is_use").toInt() != 0)
                return Reply::fail("地址已被产品使用，不可修改");
            // The entry is rebuilt from the request but keeps its id and default mark. The 0 for
            // is_use loses nothing, because used addresses were turned away above.
            list.replace(at, address(old.value("id").toString(), r.field("name"), r.field("phone"),
                                     r.field("postcode"), province, city, county, r.field("address"),
                                     old.value("ison").toString() == QLatin1String("1"), 0));
            return Reply::ok({{"message", "修改成功"}});
        }
        // list.isEmpty() is read before the append, so the first address of a book becomes the
        // default and later ones do not.
        list.append(address(QString::number(m_nextId++), r.field("name"), r.field("phone"),
                            r.field("postcode"), province, city, county, r.field("address"), list.isEmpty(),
                            0));
        return Reply::ok({{"message", "添加成功"}});
    };
    server.route("Order", "add_orderaddress_post", [save](const Request& r) { return save(r, false); });
    server.route("Order", "edit_orderaddress_post", [save](const Request& r) { return save(r, true); });

    server.route("Order", "del_orderaddress", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        auto it = m_addresses.find(r.field("order_photo_id"));
        const int at = it == m_addresses.end() ? -1 : indexOfId(it.value(), r.field("id"));
        if (at < 0)
            return Reply::fail("地址不存在");
        if (it.value().at(at).toObject().value("is_use").toInt() != 0)
            return Reply::fail("地址已被产品使用，不可删除");
        // After the default address is removed no entry carries ison "1", and chosenAddress falls
        // back to the first one left.
        it.value().removeAt(at);
        return Reply::ok({{"message", "删除成功"}});
    });

    server.route("Order", "set_orderaddress_ison", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        auto it = m_addresses.find(r.field("order_photo_id"));
        // An unknown id has to be caught before the loop, which would otherwise set every ison to
        // "0".
        if (it == m_addresses.end() || indexOfId(it.value(), r.field("id")) < 0)
            return Reply::fail("地址不存在");
        QJsonArray& list = it.value();
        for (int i = 0; i < list.size(); ++i) {
            QJsonObject a = list.at(i).toObject();
            a.insert("ison", a.value("id").toString() == r.field("id") ? "1" : "0");
            list.replace(i, a);
        }
        return Reply::ok({{"message", "设置默认地址成功"}});
    });

    server.route("Order", "add_ordergoods_address", [this](const Request& r) {
        const QStringList ids = idList(r.field("ordergoodsids"));
        if (ids.isEmpty())
            return Reply::fail("请选择产品");
        QMutexLocker lock(&m_mutex);
        const QString order = r.field("order_photo_id");
        auto it = m_addresses.find(order);
        const int at = it == m_addresses.end() ? -1 : indexOfId(it.value(), r.field("order_address_id"));
        if (at < 0)
            return Reply::fail("地址不存在");
        QJsonObject a = it.value().at(at).toObject();
        a.insert("is_use", 1);
        it.value().replace(at, a);
        for (const QString& id : ids)
            m_delivery[order].insert(id, QJsonObject{{"isems", "1"}, {"orderaddress", productAddress(a)}});
        return Reply::ok({{"message", "设置快递地址成功"}});
    });

    server.route("Order", "set_order_goods_ems", [this](const Request& r) {
        const QStringList ids = idList(r.field("ordergoodsids"));
        if (ids.isEmpty())
            return Reply::fail("请选择产品");
        QMutexLocker lock(&m_mutex);
        const QString order = r.field("order_photo_id");
        if (!m_addresses.contains(order))
            return Reply::fail("订单不存在");
        // Stores an entry with "0" instead of removing it: without one, a part of a set would take
        // over the set's express delivery in applyDelivery.
        for (const QString& id : ids)
            m_delivery[order].insert(id, QJsonObject{{"isems", "0"}, {"orderaddress", QJsonObject()}});
        return Reply::ok({{"message", "已设为自取"}});
    });
}

}  // namespace standin
