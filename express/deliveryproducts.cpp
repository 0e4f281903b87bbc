/*
 * Reads product rows from an order's "ordergoods3" list and derives each row's checkability and
 * address text; no state is kept between calls.
 */
#include "deliveryproducts.h"

#include <QJsonArray>

namespace DeliveryProducts {

QList<Product> read(const QJsonObject& order) {
    return readProductList(order.value(QLatin1String("ordergoods3")).toArray(), ProductListKind::Current);
}

bool isCheckable(const Product& p) {
    return !p.isSentToFactory && !p.hasParent;
}

QString addressText(const Product& p) {
    const Product::OrderAddress& a = p.orderaddress;
    return a.province + a.city + a.county + a.address;
}

}  // namespace DeliveryProducts
