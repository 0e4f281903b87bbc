// The order-wide lists that the products panel, the album panel and the submission
// windows share while an order is open. All are empty at start and emptied again when
// the next order opens (beginOrder): an order never shows what another order's answers
// left here. GUI thread only.
#pragma once

#include "products/product.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

class ProductData {
public:
    ProductData() = delete;

    static QList<Product> m_products;        // the open order's products, in table order
    static QList<Product> m_submitProducts;  // copies of the products marked for printing
    static QString m_orderDescr;             // the order's overall requirement text
    static QString m_urgentDate;             // the urgent date of the urgency dialog
    static QStringList m_pendingPicNames;    // photos waiting for their lists to be refreshed
    static QString m_replaceOid;             // order-goods id of the product being replaced
    // The open order's products have been read from the service. From an order's opening
    // (beginOrder) until then, which photos they use is unknown, not "none": a reject of a
    // finished photo and a submit refuse. (With no order opened, as a panel made on its
    // own has it, the lists above stand as they are.)
    static bool m_productsKnown;

    // An order opens: the lists above are emptied and its products are unknown until the
    // service has answered for this order.
    static void beginOrder();
    // Why a reject is refused while the products are unknown.
    static QString unknownUsesText();
    // Why a submit is refused while the products are unknown.
    static QString unknownProductsSubmitText();

    // The use text of every photo some product lists, by photo name: "用" and the
    // product's 1-based position for each listing, in product order ("用1用3"). An entry
    // names its photo by key (the name with a lower-case suffix), whatever the letter
    // case the service sent; a product listing a photo twice adds its number twice.
    static QHash<QString, QString> useTexts(const QList<Product>& products);
    // The products handed to submission: copies of those whose isPrint is set, in list
    // order. A sub-product has no 打印 box of its own and is read with isPrint set, so
    // it goes along even when its set's box is cleared.
    static QList<Product> printedProducts(const QList<Product>& products);
};
