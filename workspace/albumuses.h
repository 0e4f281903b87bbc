// What the album panel shows about the products' use of its photos, and its label:
// widget-free, on the lists the photo store holds. "Used" has one rule, the photo's
// use text (Image::isUsedByProduct), and the use texts come from the products' own
// photo lists, never from a copy kept beside them.
#pragma once

#include "image.h"
#include "products/product.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace AlbumUses {

// Gives every photo its use text from the products' photo lists ("用1用3", see
// ProductData::useTexts); returns the names whose text changed, in list order.
QStringList apply(QList<Image>& photos, const QList<Product>& products);
// The photos some product uses and the others, each in the list's order.
void split(const QList<Image>& photos, QList<Image>* used, QList<Image>* unused);
// The album label: "当前相册：已选(7)" for seven photos shown in the used view.
QString labelText(int album, int filter, int count);

}  // namespace AlbumUses
