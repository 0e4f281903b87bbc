// The urgency of a list of products as a whole: none, all or some of them marked
// urgent. The urgency dialog counts its own list (and needs the urgent ids too); the
// submit dialog counts the order's products.
#pragma once

#include "products/product.h"
#include "products/productdata.h"

#include <QList>
#include <QString>

namespace UrgencyState {
enum Value : int {
    None = 0,  // no product urgent (an empty list too)
    All = 1,   // every product urgent
    Some = 2,  // at least one urgent, not all
};
}  // namespace UrgencyState

// Walks the list in order and counts the products whose isurgent is "1" (products sent
// to the factory and sub-products count like all others). urgentIds, when given,
// receives their ids joined by "," in list order, empty when there are none.
inline UrgencyState::Value urgencyStateOf(const QList<Product>& products, QString* urgentIds = nullptr) {
    int urgent = 0;
    QString ids;
    for (const Product& product : products) {
        if (product.isurgent != QLatin1String("1"))
            continue;
        if (urgent > 0)
            ids += QLatin1Char(',');
        ids += product.id;
        ++urgent;
    }
    if (urgentIds)
        *urgentIds = ids;
    if (urgent == 0)
        return UrgencyState::None;
    return urgent == products.size() ? UrgencyState::All : UrgencyState::Some;
}

// The urgency of the open order's products (ProductData::m_products), as an int.
inline int productUrgencyState() {
    return urgencyStateOf(ProductData::m_products);
}
