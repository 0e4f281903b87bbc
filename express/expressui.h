// What the address windows build the same way: their tables (columns kept as
// "title"/"width" maps, check marks the user cannot toggle).
#pragma once

#include "formbody.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <initializer_list>

class QObject;
class QStandardItem;
class QStandardItemModel;
class QTableView;

namespace ExpressUi {

using Columns = QList<QMap<QString, QString>>;

// One map per column: "title" and "width" (unscaled pixels, as text).
Columns columns(std::initializer_list<QPair<const char*, int>> titlesAndWidths);
// Header items with the titles, widths times the UI scale (truncated), no editing,
// whole rows selected one at a time.
void setUpTable(QTableView* view, QStandardItemModel* model, const Columns& columns);
// A centred check mark without text that only the window changes.
QStandardItem* markItem(bool checked);

}  // namespace ExpressUi
