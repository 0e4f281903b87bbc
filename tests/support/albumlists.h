// Small helpers of the album tests: photo records made from names, the names of a list
// of records, and the names the icon list's items stand for (their tool tips).
#pragma once

#include "image.h"

#include <QList>
#include <QListWidget>
#include <QStringList>

namespace albumlists {

// One record per name, in order, of the given album.
inline QList<Image> records(const QStringList& names, int album) {
    QList<Image> out;
    out.reserve(names.size());
    for (const QString& name : names) {
        Image image;
        image.setType(album);
        image.setName(name);
        out << image;
    }
    return out;
}

inline QStringList namesOf(const QList<Image>& list) {
    QStringList out;
    for (const Image& image : list)
        out << image.getName();
    return out;
}

inline QStringList itemNames(const QListWidget* list) {
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->toolTip();
    return out;
}

}  // namespace albumlists
