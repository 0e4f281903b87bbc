// What the products panel shows and sends, apart from its widgets: the texts of a
// product's row, the matching of photo-list entries with photos, and the bodies of the
// panel's requests. Plain functions, tested without a window.
#pragma once

#include "formbody.h"
#include "product.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace ProductRows {

// The name cell: "选片产品--" for a selection product, the name, "(" photo count ")";
// a sub-product row puts "-->" in front of all of it.
QString nameText(const Product& p);
// Columns 6 to 8 (P数, 加P数, 张数) show their value only for the category "33".
bool showsPageCounts(const Product& p);
// "否" for the text "0", "是" for anything else, the empty text included.
QString urgentText(const Product& p);

// A reload keeps the user's 打印 and 缩略图 choices of every product still in the list,
// found by its order-goods id; products new to the list keep what their reading gave.
void keepPrintChoices(QList<Product>& fresh, const QList<Product>& previous);

}  // namespace ProductRows

// A photo-list entry is matched with a photo by its key, the file name with a
// lower-case suffix, on both sides: the service may send "DSC_0005.JPG" for the
// photo keyed "DSC_0005.jpg". Entries themselves are kept as the service sent them.
namespace ProductPhotos {

QString key(const QString& entry);
// Whether two names are the same photo.
bool samePhoto(const QString& a, const QString& b);
// Removes the first entry of the list that is the photo called name; false when none is.
bool removeFirst(QStringList& picpath, const QString& name);
// The names that picpath does not hold yet: for each name in order, one entry of
// picpath that is the same photo makes it an existing name (listed in existing); each
// existing name takes away one occurrence from the result.
QStringList withoutExisting(const QStringList& names, const QStringList& picpath, QStringList* existing);
// The text of the "照片已存在" box for these names: each followed by ",".
QString existingText(const QStringList& existing);

}  // namespace ProductPhotos

// The bodies of the panel's requests, fields in the order the service reads them.
namespace ProductRequests {

// The order's products (ordergoods).
FormBody orderGoods();
// A product's photo list (updategoodpicpath): the entries joined with "|".
FormBody picPath(const Product& p);
// A product's express flag (updateisems): typeid "1" now by express, "2" no longer.
FormBody isEms(const QString& productId, const QString& typeId);

}  // namespace ProductRequests
