/*
 * Joins photos and products by photo name: apply writes the use texts, and split then sorts the
 * photos by them, so apply has to run first whenever the products have changed.
 */
#include "albumuses.h"

#include "albumnames.h"
#include "products/productdata.h"

#include <QHash>

namespace AlbumUses {

QStringList apply(QList<Image>& photos, const QList<Product>& products) {
    const QHash<QString, QString> uses = ProductData::useTexts(products);
    QStringList changed;
    for (Image& image : photos) {
        // A name missing from the map gives an empty text, which clears one left from earlier.
        const QString text = uses.value(image.getName());
        if (text != image.getUses())
            changed << image.getName();
        image.setUses(text);
    }
    return changed;
}

void split(const QList<Image>& photos, QList<Image>* used, QList<Image>* unused) {
    // Both outputs are emptied before photos is read, so neither may be the same list.
    used->clear();
    unused->clear();
    for (const Image& image : photos)
        (image.isUsedByProduct() ? used : unused)->append(image);
}

QString labelText(int album, int filter, int count) {
    return QStringLiteral("当前相册：") + AlbumNames::shownName(album, filter) + QLatin1Char('(') +
           QString::number(count) + QLatin1Char(')');
}

}  // namespace AlbumUses
