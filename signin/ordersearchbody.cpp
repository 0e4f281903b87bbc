/*
 * Builds the order-number search request and picks one order out of its reply by id.
 */
#include "ordersearchbody.h"

#include <QJsonArray>

namespace OrderSearch {

FormBody byOrderNumber(const QString& number) {
    return FormBody::forOrder({OrderField::Token, OrderField::Uid, OrderField::ShopId})
        .add("type", "1")
        .add("orderpayforkey", number.trimmed())
        .add(OrderField::CompanyId);
}

bool recordOf(const QJsonObject& answer, const QString& orderPhotoId, OrderRecord* record) {
    // An order without the key reads as an empty text below, so an empty id would match it.
    if (orderPhotoId.isEmpty())
        return false;
    const QJsonArray orders = answer.value(QStringLiteral("order")).toArray();
    for (const QJsonValue& value : orders) {
        const QJsonObject order = value.toObject();
        if (order.value(QStringLiteral("order_photo_id")).toString() == orderPhotoId) {
            *record = OrderRecord::fromJson(order);
            return true;
        }
    }
    // The caller's record is left untouched here; it is written only on a match.
    return false;
}

}  // namespace OrderSearch
