#include "productdata.h"

#include "fileoperation.h"

QList<Product> ProductData::m_products;
QList<Product> ProductData::m_submitProducts;
QString ProductData::m_orderDescr;
QString ProductData::m_urgentDate;
QStringList ProductData::m_pendingPicNames;
QString ProductData::m_replaceOid;

QHash<QString, QString> ProductData::useTexts(const QList<Product>& products) {
    QHash<QString, QString> uses;
    for (int k = 0; k < products.size(); ++k) {
        const QString mark = QStringLiteral("用") + QString::number(k + 1);
        for (const QString& name : products.at(k).picpath)
            uses[FileOperation::fileNameLowerSuffix(name)] += mark;
    }
    return uses;
}

QList<Product> ProductData::printedProducts(const QList<Product>& products) {
    QList<Product> printed;
    for (const Product& p : products) {
        if (p.isPrint)
            printed.append(p);
    }
    return printed;
}
