/*
 * Holds the lists shared by the order's panels and derives the photo use texts and the printable
 * products from a product list; both derivations work on the list passed in and leave the shared
 * ones alone.
 */
#include "productdata.h"

#include "fileoperation.h"

QList<Product> ProductData::m_products;
QList<Product> ProductData::m_submitProducts;
QString ProductData::m_orderDescr;
QString ProductData::m_urgentDate;
QStringList ProductData::m_pendingPicNames;
QString ProductData::m_replaceOid;
// True until the first beginOrder, which sets it to false.
bool ProductData::m_productsKnown = true;

void ProductData::beginOrder() {
    m_products.clear();
    m_submitProducts.clear();
    m_orderDescr.clear();
    m_urgentDate.clear();
    m_pendingPicNames.clear();
    m_replaceOid.clear();
    m_productsKnown = false;
}

QString ProductData::unknownUsesText() {
    return QStringLiteral("产品信息未能读取，无法确认照片是否已被使用，请点击“刷新”后再试！");
}

QString ProductData::unknownProductsSubmitText() {
    return QStringLiteral("产品信息未能读取，请点击“刷新”后再提交！");
}

QHash<QString, QString> ProductData::useTexts(const QList<Product>& products) {
    QHash<QString, QString> uses;
    for (int k = 0; k < products.size(); ++k) {
        // The third product gives "用3". The operator below creates an empty text for a photo's
        // first listing, then appends.
        const QString mark = QStringLiteral("用") + QString::number(k + 1);
        for (const QString& name : products.at(k).picpath)
            uses[FileOperation::fileNameLowerSuffix(name)] += mark;
    }
    return uses;
}

QList<Product> ProductData::printedProducts(const QList<Product>& products) {
    QList<Product> printed;
    for (const Product& p : products) {
        // Later edits to the source list do not reach these copies.
        if (p.isPrint)
            printed.append(p);
    }
    return printed;
}
