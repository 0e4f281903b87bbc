// The shop's product catalogue as the add and replace windows search it: the search
// and its reply, the paging, which rows may be added, and the bodies of an add and of
// a replacement. Plain functions, tested without a window.
#pragma once

#include "formbody.h"
#include "product.h"

#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>

namespace Catalogue {

// "1" searches by name (combo index 0), "2" by product code (index 1), empty otherwise.
QString searchType(int comboIndex);
// The search of the add window: one page of 20 of a product type (empty: all types).
FormBody searchBody(const QString& page, const QString& typeId, int comboIndex, const QString& keyword);
// The search of the replace window: the same without page, page size and type.
FormBody replaceSearchBody(int comboIndex, const QString& keyword);

// ---- paging: the page field's text read as a number, 0 when it is none ----
int pageNumber(const QString& field);
int previousPage(const QString& field);              // 1 at the first page
int nextPage(const QString& field, int totalPages);  // past the last page: 1

// ---- the search reply ----
// "isstock" "1" turns the stock rule on, "0" off; any other value keeps the current one.
bool readStockRule(const QJsonObject& reply, bool current);
// "total_page" as a JSON number; any other type counts as 0.
int readTotalPages(const QJsonObject& reply);
// The product types of "goodtype": id and name, in order.
QList<QPair<QString, QString>> readTypes(const QJsonObject& reply);
// The products of "goods", each set followed by its sub-products.
QList<Product> readGoods(const QJsonObject& reply);
// The replace window's reading: the products of "goods" alone, sub-products not read.
QList<Product> readReplaceGoods(const QJsonObject& reply);
// Whether a row gets its 添加 button: always for a sub-product and without the stock
// rule; under the rule, not when the stock text is exactly "0".
bool showsAddButton(const Product& p, bool stockRule);

// ---- adding and replacing ----
// The ids of an add, a JSON array of one string: ["id"].
QString wrappedIds(const QString& goodId);
FormBody addBody(const QString& wrappedIds);
FormBody replaceBody(const QString& goodId, const QString& replacedOrderGoodsId);

}  // namespace Catalogue
