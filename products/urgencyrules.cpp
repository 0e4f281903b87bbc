/*
 * Parses the product list, changes urgent marks in place and builds the texts and request bodies
 * that depend on them. Nothing is kept between calls: the caller passes its list and gets the
 * result back. A freshly read list goes through replay, which hands whole-list changes to markAll;
 * both skip products already sent to the factory.
 */
#include "urgencyrules.h"

#include <QJsonArray>

namespace Urgency {

QList<Product> readProducts(const QJsonObject& reply) {
    // A missing or wrongly typed key yields an empty object or array at each step, so such a reply
    // gives an empty list.
    const QJsonArray entries =
        reply.value(QLatin1String("order")).toObject().value(QLatin1String("ordergoods0")).toArray();
    QList<Product> products;
    products.reserve(entries.size());
    for (const QJsonValue& entry : entries) {
        Product p;
        p.parseUrgencyGoods(entry.toObject());
        products.append(p);
    }
    return products;
}

void markAll(QList<Product>& products, bool urgent) {
    const QString value = urgent ? QStringLiteral("1") : QStringLiteral("0");
    for (Product& p : products) {
        if (!p.isSentToFactory)
            p.isurgent = value;
    }
}

void replay(QList<Product>& products, const QList<UrgencyEdit>& edits) {
    // Later edits override earlier ones: mark all, then untick product 7, leaves 7 at "0" and the
    // other unsent products at "1".
    for (const UrgencyEdit& edit : edits) {
        if (edit.id.isEmpty()) {
            markAll(products, edit.urgent);
            continue;
        }
        for (Product& p : products) {
            if (p.id == edit.id && !p.isSentToFactory)
                p.isurgent = edit.urgent ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
}

QString allButtonText(UrgencyState::Value state) {
    return state == UrgencyState::All ? QStringLiteral("取消加急") : QStringLiteral("全套加急");
}

QString dateFieldText(const QString& date, const QString& caption) {
    return date + QLatin1Char(' ') + caption;
}

QString confirmRefusal(UrgencyState::Value state, const QString& urgentIds, const QString& areaText,
                       const QString& dateField) {
    // With no urgent product and no caption both tests pass, so removing all urgency can be
    // posted.
    if (urgentIds.isEmpty() && !areaText.isEmpty())
        return QStringLiteral("请选择要加急的产品");
    if (state != UrgencyState::None && (dateField.isEmpty() || areaText.isEmpty()))
        return QStringLiteral("请选择加急日期和时间段");
    return QString();
}

FormBody orderDetail() {
    using F = OrderField;
    return FormBody::forOrder(
        {F::Token, F::OrderPhotoId, F::ShopId, F::CompanyId, F::Uid, F::OrderSampleInfoId});
}

FormBody post(bool all, const QString& urgentDate, const QString& urgentIds, const QString& areaId) {
    using F = OrderField;
    return FormBody::forOrder({F::Token})
        .add("isall", all ? "1" : "0")
        .add(F::OrderPhotoId)
        .add(F::ShopId)
        .add("urgentdate", urgentDate)
        .add("ids", urgentIds)
        .add(F::CompanyId)
        .add(F::Uid)
        .add(F::OrderSampleInfoId)
        .add("urgentdateareaid", areaId);
}

}  // namespace Urgency
