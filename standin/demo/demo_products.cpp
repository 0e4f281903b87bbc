// The sample orders' products: one store per order with the four lists the order goods
// reply carries (the package, the products taken out of it, the products added during
// the selection and the current list), kept for the run. The client's photo lists
// (updategoodpicpath), express flags (updateisems), requirement texts
// (updategooddescr), pages, added pages, quantities and sheets change a product in
// every list that holds it; a product sent to the factory refuses them all. A product
// flagged for express without an address goes to the order's address. The
// stock update (updatestock), the stock check before a submit (checkstock: refused
// while a product's quantity exceeds its stock) and the orders' consumption
// statements (getconsumption_statement, update_consumption_statement) are answered
// here too.
#include "demostudio.h"

#include <QMutexLocker>

namespace standin {

namespace {

QJsonObject product(const QString& id, const QString& number, const QString& name, const QString& type,
                    const QString& typeId, const QString& sentTime) {
    return QJsonObject{{"id", id},
                       {"goodid", QString::number(id.toInt() + 20000)},
                       {"number", number},
                       {"goodname", name},
                       {"goodtype", type},
                       {"goodtypeid", typeId},
                       {"goodsizename", ""},
                       {"goodamount", "1"},
                       {"stock", "20"},
                       {"isurgent", "0"},
                       {"isems", "0"},
                       {"isexist", "0"},
                       {"type", "1"},
                       {"descr", ""},
                       {"picpath", ""},
                       {"factoryname", "杭州彩印厂"},
                       {"factorykeyx", "F-" + number},
                       {"servicetime", "1"},
                       {"source_remarks", ""},
                       {"auth_remark", ""},
                       {"goodremark", ""},
                       {"sendtofactorytime", sentTime},
                       {"orderaddress", QJsonObject{}}};
}

QJsonObject with(QJsonObject p, const QJsonObject& more) {
    for (auto it = more.begin(); it != more.end(); ++it)
        p.insert(it.key(), it.value());
    return p;
}

// The first sample order: an album with page counts, a framed print, a set of two, a
// product gone to the factory and a product added during the selection. The photo
// lists name finished photos, one with an upper-case suffix, and one photo that has
// since been rejected.
QJsonObject firstOrderGoods() {
    const QJsonObject album = with(product("7001", "XC-3030", "精修相册 30寸", "相册", "33", "0"),
                                   {{"goodpnumber", "30"},
                                    {"p_num", "4"},
                                    {"goodpagenumber", "15"},
                                    {"isurgent", "1"},
                                    {"descr", "封面用全家福，内页按时间顺序"},
                                    {"picpath", "DSC_0001.jpg|DSC_0002.jpg|DSC_0005.JPG|DSC_0006.jpg"}});
    const QJsonObject framed = with(product("7002", "KH-2400", "实木框画 24寸", "框画", "12", "0"),
                                    {{"goodpnumber", "20"},
                                     {"descr", "胡桃木框，哑光膜"},
                                     {"isems", "1"},
                                     {"picpath", "DSC_0007.jpg|DSC_0012.jpg"},
                                     {"orderaddress", QJsonObject{{"id", "61"},
                                                                  {"province", "浙江省"},
                                                                  {"city", "杭州市"},
                                                                  {"county", "西湖区"},
                                                                  {"address", "文三路 90 号"},
                                                                  {"name", "王小明"},
                                                                  {"phone", "13800001111"},
                                                                  {"postcode", "310012"}}}});
    const QJsonObject first = with(product("7031", "BT-0800", "水晶摆台 8寸", "摆台", "15", "0"),
                                   {{"parent_goodname", "亲子套装"}, {"picpath", "DSC_0009.jpg"}});
    const QJsonObject second = with(product("7032", "QB-0300", "钱包照 3寸", "照片", "16", "0"),
                                    {{"parent_goodname", "亲子套装"}, {"goodamount", "4"}});
    const QJsonObject set = with(product("7003", "TZ-0001", "亲子套装", "套装", "20", "0"),
                                 {{"isexist", "1"}, {"son_good", QJsonArray{first, second}}});
    const QJsonObject sent =
        with(product("7004", "DK-4000", "入户大框 40寸", "框画", "12", "2024-05-10 10:00:00"),
             {{"picpath", "DSC_0008.jpg"}, {"source_remarks", "原 36寸 换 40寸"}, {"servicetime", "2"}});
    const QJsonObject chosen = with(product("7005", "XPS-1000", "相片书 10寸", "相册", "33", "0"),
                                    {{"type", "4"},
                                     {"goodpnumber", "10"},
                                     {"goodpagenumber", "5"},
                                     {"remarks", "选片时加购"},
                                     {"auth_remark", "可用于门店样册"}});
    const QJsonObject removed = with(product("7009", "HS-1200", "婚纱照 12寸", "照片", "16", "0"),
                                     {{"goodamount", "2"}, {"descr", "一张黑白"}});
    return QJsonObject{{"ordergoods0", QJsonArray{album, framed, set, sent, removed}},
                       {"ordergoods1", QJsonArray{removed}},
                       {"ordergoods2", QJsonArray{chosen}},
                       {"ordergoods3", QJsonArray{album, framed, set, sent, chosen}}};
}

// The locked sample order, already submitted.
QJsonObject secondOrderGoods() {
    const QJsonObject album =
        with(product("7101", "XC-2020", "精修相册 20寸", "相册", "33", "0"),
             {{"goodpnumber", "20"}, {"goodpagenumber", "10"}, {"picpath", "DSC_0001.jpg|DSC_0002.jpg"}});
    const QJsonObject desk =
        with(product("7102", "BT-0600", "水晶摆台 6寸", "摆台", "15", "0"), {{"picpath", "DSC_0003.jpg"}});
    return QJsonObject{{"ordergoods0", QJsonArray{album, desk}},
                       {"ordergoods1", QJsonArray{}},
                       {"ordergoods2", QJsonArray{}},
                       {"ordergoods3", QJsonArray{album, desk}}};
}

bool isSent(const QJsonObject& p) {
    return p.value("sendtofactorytime").toString() != QLatin1String("0");
}

// The current-list record (or sub-product record) with this id; false when none.
bool findCurrent(const QJsonObject& goods, const QString& id, QJsonObject* found) {
    for (const QJsonValue& value : goods.value("ordergoods3").toArray()) {
        const QJsonObject p = value.toObject();
        if (p.value("id").toString() == id) {
            *found = p;
            return true;
        }
        for (const QJsonValue& sub : p.value("son_good").toArray()) {
            if (sub.toObject().value("id").toString() == id) {
                *found = sub.toObject();
                return true;
            }
        }
    }
    return false;
}

// Applies change to every entry and sub-entry of list with this id; true when any was.
template <typename Change>
bool changeIn(QJsonArray& list, const QString& id, Change change) {
    bool changed = false;
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject p = list.at(i).toObject();
        if (p.value("id").toString() == id) {
            change(p);
            changed = true;
        }
        QJsonArray subs = p.value("son_good").toArray();
        if (changeIn(subs, id, change))
            p.insert("son_good", subs);
        list.replace(i, p);
    }
    return changed;
}

// Applies change to the product (or sub-product) with this id in every list of the
// order, so the lists agree. Returns an empty text when done, else the refusal.
template <typename Change>
QString changeProduct(QJsonObject& goods, const QString& id, Change change) {
    QJsonObject current;
    if (!findCurrent(goods, id, &current))
        return QStringLiteral("产品不存在");
    if (isSent(current))
        return QStringLiteral("产品已发件，不可修改");
    for (const char* key : {"ordergoods0", "ordergoods1", "ordergoods2", "ordergoods3"}) {
        QJsonArray list = goods.value(key).toArray();
        changeIn(list, id, change);
        goods.insert(key, list);
    }
    return QString();
}

bool isDigits(const QString& text) {
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// The products of the current list (sub-products included) whose quantity exceeds
// their stock, as "name（库存 n，需要 m）".
QStringList shortOfStock(const QJsonArray& list) {
    QStringList shortages;
    for (const QJsonValue& value : list) {
        const QJsonObject p = value.toObject();
        const int stock = p.value("stock").toString().toInt();
        const int amount = p.value("goodamount").toString().toInt();
        if (amount > stock)
            shortages << QStringLiteral("%1（库存 %2，需要 %3）")
                             .arg(p.value("goodname").toString())
                             .arg(stock)
                             .arg(amount);
        shortages += shortOfStock(p.value("son_good").toArray());
    }
    return shortages;
}

// The first sample order's statement: the package, the extra prints, the payments.
QString firstStatement() {
    return QStringLiteral(
        "套系：婚纱摄影 A 套系 3999 元（精修相册 30寸、实木框画 24寸、亲子套装）\n"
        "加印：入户大框 40寸 680 元；相片书 10寸 520 元\n"
        "付款：2024-04-02 定金 1000 元（微信）；2024-05-06 尾款 4199 元（刷卡）\n"
        "合计 5199 元，已付清");
}

}  // namespace

QJsonObject DemoStudio::orderGoods(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    QJsonObject order = m_orderGoods.value(orderPhotoId);
    m_express.applyDelivery(orderPhotoId, order);
    return order;
}

void DemoStudio::installProducts(Server& server) {
    {
        QMutexLocker lock(&m_mutex);
        const QStringList ids = demoOrderPhotoIds();
        m_orderGoods.insert(ids.value(0), firstOrderGoods());
        m_orderGoods.insert(ids.value(1), secondOrderGoods());
        m_consumptionStatements.insert(ids.value(0), firstStatement());
        m_consumptionStatements.insert(ids.value(1), QString());
    }

    server.route("order", "ordergoods", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_orderGoods.constFind(r.field("order_photo_id"));
        if (it == m_orderGoods.constEnd())
            return Reply::fail("订单不存在");
        // The delivery the address windows gave products is part of the answer.
        QJsonObject order = it.value();
        m_express.applyDelivery(it.key(), order);
        return Reply::ok({{"order", order}});
    });

    server.route("order", "updategoodpicpath", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        auto it = m_orderGoods.find(r.field("order_photo_id"));
        if (it == m_orderGoods.end())
            return Reply::fail("订单不存在");
        const QString picpath = r.field("picpath");
        const QString refusal = changeProduct(it.value(), r.field("id"),
                                              [&picpath](QJsonObject& p) { p.insert("picpath", picpath); });
        return refusal.isEmpty() ? Reply::ok({{"message", "保存成功"}}) : Reply::fail(refusal);
    });

    // The express request names the product only; it is looked up in every order.
    server.route("ordernew", "updateisems", [this](const Request& r) {
        const QString typeId = r.field("typeid");
        if (typeId != QLatin1String("1") && typeId != QLatin1String("2"))
            return Reply::fail("快递状态错误");
        const QString id = r.field("ordergoodid");
        QMutexLocker lock(&m_mutex);
        QString refusal = QStringLiteral("产品不存在");
        auto it = m_orderGoods.begin();
        for (; it != m_orderGoods.end(); ++it) {
            refusal = changeProduct(it.value(), id, [&typeId](QJsonObject& p) {
                p.insert("isems", typeId == QLatin1String("1") ? "1" : "0");
            });
            if (refusal != QStringLiteral("产品不存在"))
                break;
        }
        if (!refusal.isEmpty())
            return Reply::fail(refusal);
        QJsonObject product;
        findCurrent(it.value(), id, &product);
        m_express.setExpressFlag(it.key(), id, typeId == QLatin1String("1"),
                                 !product.value("orderaddress").toObject().isEmpty());
        return Reply::ok({{"message", "修改成功"}});
    });

    // One field of one product of the order: the value's key in the request, the
    // product's key it is kept under, and the refusal of a value that is no count.
    struct Field {
        const char* action;
        const char* requestKey;
        const char* productKey;
        const char* badValue;  // null: any text
        bool positive;         // a count of at least 1
    };
    const Field fields[] = {
        {"updategooddescr", "descr", "descr", nullptr, false},
        {"updateordergoodpnumber", "pnumber", "goodpnumber", "P数必须是整数", false},
        {"updateordergoodpnumber2", "pnumber", "p_num", "加P数必须是整数", false},
        {"updateordergoodnumber", "number", "goodamount", "数量必须是大于0的整数", true},
        {"updateordergoodpage", "page", "goodpagenumber", "张数必须是整数", false},
    };
    for (const Field& f : fields) {
        server.route("order", f.action, [this, f](const Request& r) {
            const QString value = r.field(f.requestKey);
            if (f.badValue && (!isDigits(value) || (f.positive && value.toInt() < 1)))
                return Reply::fail(f.badValue);
            QMutexLocker lock(&m_mutex);
            auto it = m_orderGoods.find(r.field("order_photo_id"));
            if (it == m_orderGoods.end())
                return Reply::fail("订单不存在");
            const QString refusal = changeProduct(
                it.value(), r.field("id"), [&f, &value](QJsonObject& p) { p.insert(f.productKey, value); });
            return refusal.isEmpty() ? Reply::ok({{"message", "修改成功"}}) : Reply::fail(refusal);
        });
    }

    server.route("order", "updatestock", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        if (!m_orderGoods.contains(r.field("order_photo_id")))
            return Reply::fail("订单不存在");
        return Reply::ok({{"message", "库存已更新"}});
    });

    server.route("order", "checkstock", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_orderGoods.constFind(r.field("order_photo_id"));
        if (it == m_orderGoods.constEnd())
            return Reply::fail("订单不存在");
        const QStringList shortages = shortOfStock(it.value().value("ordergoods3").toArray());
        if (!shortages.isEmpty())
            return Reply::fail(QStringLiteral("库存不足：") + shortages.join(QStringLiteral("；")));
        return Reply::ok({{"message", "库存充足"}});
    });

    server.route("order", "getconsumption_statement", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        const auto it = m_consumptionStatements.constFind(r.field("order_photo_id"));
        if (it == m_consumptionStatements.constEnd())
            return Reply::fail("订单不存在");
        return Reply::ok({{"consumption_statement", it.value()}});
    });

    server.route("order", "update_consumption_statement", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        auto it = m_consumptionStatements.find(r.field("order_photo_id"));
        if (it == m_consumptionStatements.end())
            return Reply::fail("订单不存在");
        it.value() = r.field("consumption_statement");
        return Reply::ok({{"message", "保存成功"}});
    });
}

QString DemoStudio::consumptionStatement(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    return m_consumptionStatements.value(orderPhotoId);
}

}  // namespace standin
