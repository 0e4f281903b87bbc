// Small helpers of the album tests: photo records made from names, the names of a list
// of records, the names the icon list's items stand for (their tool tips) and the text a
// cell of the album table shows.
#pragma once

#include "image.h"

#include <QList>
#include <QListWidget>
#include <QStandardItemModel>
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

// The text the table shows in a cell; an empty cell may have no item.
inline QString cellText(const QStandardItemModel* model, int row, int column) {
    return model->index(row, column).data().toString();
}

}  // namespace albumlists
