// What the product delivery setting reads and shows beyond the products panel's row
// texts: its rows from an order goods reply, which rows can be checked, and the
// recipient address cell. Plain functions, tested without a window.
#pragma once

#include "products/product.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace DeliveryProducts {

// The rows of an order goods reply's "order" object: its current list
// ("ordergoods3") as the products panel reads it, each set followed by its
// sub-products.
QList<Product> read(const QJsonObject& order);
// A row can be checked unless its product has gone to the factory or is a sub-product.
bool isCheckable(const Product& p);
// The 收件人地址 cell: province, city, district and street address.
QString addressText(const Product& p);

}  // namespace DeliveryProducts
