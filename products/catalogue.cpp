/*
 * Builds the forms that the add and replace windows post, and turns the JSON replies into values.
 * The functions work from their arguments and keep no state; order and shop fields are only named
 * here, as OrderField entries, for FormBody to supply. previousPage and nextPage take the text of
 * the page field and give page 1 when it is unreadable.
 */
#include "catalogue.h"

#include <QJsonArray>

namespace Catalogue {

QString searchType(int comboIndex) {
    if (comboIndex == 0)
        return QStringLiteral("1");
    if (comboIndex == 1)
        return QStringLiteral("2");
    return QString();
}

FormBody searchBody(const QString& page, const QString& typeId, int comboIndex, const QString& keyword) {
    return FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::CompanyId})
        .add(QStringLiteral("page"), page)
        .add(QStringLiteral("page_number"), 20)
        .add(QStringLiteral("goodtypeid"), typeId)
        .add(OrderField::OrderPhotoId)
        .add(OrderField::OrderId)
        .add(QStringLiteral("searchtype"), searchType(comboIndex))
        .add(QStringLiteral("keyword"), keyword);
}

FormBody replaceSearchBody(int comboIndex, const QString& keyword) {
    return FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::CompanyId,
                               OrderField::OrderPhotoId, OrderField::OrderId})
        .add(QStringLiteral("searchtype"), searchType(comboIndex))
        .add(QStringLiteral("keyword"), keyword);
}

int pageNumber(const QString& field) {
    bool ok = false;
    // Surrounding blanks are dropped, so " 7 " reads as 7; empty text, "12a" or a number too big
    // for int fails and counts as 0.
    const int n = field.trimmed().toInt(&ok, 10);
    return ok ? n : 0;
}

int previousPage(const QString& field) {
    const int page = pageNumber(field) - 1;
    return page <= 0 ? 1 : page;
}

int nextPage(const QString& field, int totalPages) {
    const int page = pageNumber(field) + 1;
    // On page 4 of 5 this gives 5, on page 5 it goes round to 1. A total of 0 also gives 1.
    return page > totalPages || page < 1 ? 1 : page;
}

bool readStockRule(const QJsonObject& reply, bool current) {
    // toString gives an empty text for a JSON number, so a bare 1 leaves the rule as it was.
    const QString stock = reply.value(QLatin1String("isstock")).toString();
    if (stock == QLatin1String("1"))
        return true;
    if (stock == QLatin1String("0"))
        return false;
    return current;
}

int readTotalPages(const QJsonObject& reply) {
    const QJsonValue total = reply.value(QLatin1String("total_page"));
    return total.isDouble() ? total.toInt() : 0;
}

QList<QPair<QString, QString>> readTypes(const QJsonObject& reply) {
    QList<QPair<QString, QString>> types;
    // An entry that is no object still adds a pair of empty texts, so list positions keep matching
    // the reply.
    for (const QJsonValue& value : reply.value(QLatin1String("goodtype")).toArray()) {
        const QJsonObject o = value.toObject();
        types.append({o.value(QLatin1String("id")).toString(), o.value(QLatin1String("name")).toString()});
    }
    return types;
}

QList<Product> readGoods(const QJsonObject& reply) {
    return readProductList(reply.value(QLatin1String("goods")).toArray(), ProductListKind::Catalogue);
}

QList<Product> readReplaceGoods(const QJsonObject& reply) {
    QList<Product> goods;
    for (const QJsonValue& value : reply.value(QLatin1String("goods")).toArray()) {
        Product p;
        p.parseCatalogGoods(value.toObject());
        goods.append(p);
    }
    return goods;
}

bool showsAddButton(const Product& p, bool stockRule) {
    // The comparison is on text: an empty stock text still shows the button.
    return p.hasParent || !stockRule || p.stock != QLatin1String("0");
}

QString wrappedIds(const QString& goodId) {
    return QStringLiteral("[\"") + goodId + QStringLiteral("\"]");
}

FormBody addBody(const QString& wrappedIds) {
    return FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::OrderSampleInfoId,
                               OrderField::Uid, OrderField::ShopId})
        .add(QStringLiteral("ids"), wrappedIds)
        .add(OrderField::CompanyId)
        .add(QStringLiteral("ispage"), 1);
}

// Both ids are plain texts, so a swap would compile: goodId is the catalogue product coming in,
// replacedOrderGoodsId the order's entry going out.
FormBody replaceBody(const QString& goodId, const QString& replacedOrderGoodsId) {
    return FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId})
        .add(QStringLiteral("goodid"), goodId)
        .add(QStringLiteral("oid"), replacedOrderGoodsId)
        .add(OrderField::Uid)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId);
}

}  // namespace Catalogue
