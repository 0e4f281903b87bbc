/*
 * Turns the service's order replies into display texts, payment records and product lists, and
 * builds the bodies of the requests. The information grid is table-driven: the Info enum, the key
 * table and infoFields share one order, so a single index finds a field's key, caption and place.
 * Nothing is remembered between calls, and a missing part of a reply gives empty results instead
 * of an error.
 */
#include "packagechange.h"

#include "cents.h"
#include "config.h"
#include "jsonfield.h"

#include <QJsonArray>

namespace PackageChange {

namespace {

// The reply key of each field that shows one string value as it is.
const char* const kKeys[InfoCount] = {
    "orderpayforkey",  "ordertype",     "servicetimes", "wname",    "mname", "bname",
    "s2_name",         "shopname",      "booktime",     "role1",    "role2", "role5",
    "selectphotodate", nullptr,         "role12",       "role8",    "role9", "role10",
    "order_price",     "orderdisprice", nullptr,        "twosales", nullptr, "photonumber",
    "vipphotonumber",  "enternum"};

using JsonField::text;

}  // namespace

// Entry 20, for instance, is the order debt at row 6, column 4, and its slot in the key table is
// null because the value is computed. A new Info value needs an entry at the same position in both
// tables.
const QList<InfoField>& infoFields() {
    static const QList<InfoField> fields = {
        {"订单号：", 0, 0},   {"拍照类型：", 0, 2},   {"服务次数：", 0, 4},   {"女士：", 1, 0},
        {"男士：", 1, 2},     {"宝宝姓名：", 1, 4},   {"套系名：", 2, 0},     {"预约门店：", 2, 2},
        {"成交日期：", 2, 4}, {"摄影师：", 3, 0},     {"化妆师：", 3, 2},     {"引逗师：", 3, 4},
        {"选片日期：", 4, 0}, {"选片时间段：", 4, 2}, {"选片师：", 4, 4},     {"样后修片师：", 5, 0},
        {"精修师：", 5, 2},   {"设计师：", 5, 4},     {"订单现售价：", 6, 0}, {"订单应收价：", 6, 2},
        {"订单欠款：", 6, 4}, {"二销价格：", 7, 0},   {"二销欠款：", 7, 2},   {"拍摄张数：", 8, 0},
        {"精修张数：", 8, 2}, {"入册张数：", 8, 4}};
    return fields;
}

bool showsInfoField(int field, const QString& photoType) {
    return field != BabyName || photoType == QLatin1String("3");
}

QString infoText(int field, const QJsonObject& order) {
    // The three cases here are the fields with a null key. The time is joined without padding: "9"
    // and "5" give "9:5".
    switch (field) {
        case SampleTime:
            return QStringLiteral("%1:%2").arg(text(order, "samplestarttime"), text(order, "samplestartmin"));
        case OrderDebt:
            return Cents::differenceText(text(order, "orderdisprice"), text(order, "order_total"));
        case SecondSalesDebt:
            return Cents::differenceText(text(order, "twosales"), text(order, "order_photo_total"));
        default:
            break;
    }
    // The range is tested first, so the key table is not read outside its bounds.
    if (field < 0 || field >= InfoCount || !kKeys[field])
        return QString();
    return text(order, kKeys[field]);
}

QList<OrderPayRecord> readPayRecords(const QJsonObject& reply) {
    QList<OrderPayRecord> records;
    // A missing "payfor", or one that is no array, gives no records.
    for (const QJsonValue& value : reply.value(QLatin1String("payfor")).toArray()) {
        const QJsonObject o = value.toObject();
        OrderPayRecord r;
        r.type = text(o, "type");
        r.paymentname = text(o, "paymentname");
        r.payfor = text(o, "payfor");
        r.paytype = text(o, "paytype");
        r.createtime = text(o, "createtime");
        r.servicetimes = text(o, "servicetimes");
        records.append(r);
    }
    return records;
}

Lists readLists(const QJsonObject& reply) {
    // Without an "order" object the three lists come out empty, so the caller has to check the
    // reply for errors beforehand.
    const QJsonObject order = reply.value(QLatin1String("order")).toObject();
    Lists lists;
    lists.package =
        readProductList(order.value(QLatin1String("ordergoods0")).toArray(), ProductListKind::Package);
    lists.removed =
        readProductList(order.value(QLatin1String("ordergoods1")).toArray(), ProductListKind::Removed);
    lists.added =
        readProductList(order.value(QLatin1String("ordergoods2")).toArray(), ProductListKind::Added);
    return lists;
}

bool packageRowChangeable(const Product& p, const QString& serviceTimes) {
    // The services are compared as texts: "1" and "01" would count as different.
    return !p.hasParent && p.servicetime == serviceTimes;
}

QList<Product> confirmedProducts(const Lists& lists) {
    // Each set is already followed by its sub-products in both lists, so joining them end to end
    // keeps the sets together.
    return lists.package + lists.added;
}

FormBody orderInfoBody() {
    return FormBody::forOrder(
        {OrderField::OrderPhotoId, OrderField::ShopId, OrderField::CompanyId, OrderField::OrderSampleInfoId});
}

FormBody listBody() {
    return FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                               OrderField::CompanyId, OrderField::OrderSampleInfoId});
}

// The chained calls fix the field order: the product id and the type go between the user and the
// company.
FormBody changeBody(const QString& orderGoodsId, int type) {
    return FormBody::forOrder({OrderField::OrderSampleInfoId, OrderField::Token, OrderField::OrderPhotoId,
                               OrderField::ShopId, OrderField::Uid})
        .add(QStringLiteral("ordergoodsid"), orderGoodsId)
        .add(QStringLiteral("type"), type)
        .add(OrderField::CompanyId);
}

FormBody deleteAddedBody(const QString& orderGoodsId) {
    return FormBody::forOrder(
               {OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId, OrderField::Uid})
        .add(QStringLiteral("ordergoodsid"), orderGoodsId)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId);
}

// The product's id is sent under "id" here, not "ordergoodsid" as in the two bodies above.
FormBody remarkBody(const QString& orderGoodsId, const QString& remark) {
    return FormBody::forOrder({OrderField::OrderPhotoId})
        .add(QStringLiteral("id"), orderGoodsId)
        .add(QStringLiteral("remarks"), remark)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId);
}

}  // namespace PackageChange
