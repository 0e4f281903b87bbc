#include "ordersearchbody.h"

#include "orderrecord.h"

#include <QJsonArray>

namespace OrderSearch {

FormBody byOrderNumber(const QString& number) {
    return FormBody::forOrder({OrderField::Token, OrderField::Uid, OrderField::ShopId})
        .add("type", "1")
        .add("orderpayforkey", number.trimmed())
        .add(OrderField::CompanyId);
}

Lock lockOf(const QJsonObject& answer, const QString& orderPhotoId) {
    if (orderPhotoId.isEmpty())
        return Lock::Unknown;
    const QJsonArray orders = answer.value(QStringLiteral("order")).toArray();
    for (const QJsonValue& value : orders) {
        const OrderRecord record = OrderRecord::fromJson(value.toObject());
        if (record.order_photo_id == orderPhotoId)
            return record.islock ? Lock::Locked : Lock::Unlocked;
    }
    return Lock::Unknown;
}

}  // namespace OrderSearch
