// What the address windows build the same way: their tables (columns kept as
// "title"/"width" maps, check marks the user cannot toggle) and their own requests,
// each through a new manager of the window that is released with its reply.
#pragma once

#include "formbody.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

#include <functional>
#include <initializer_list>

class QNetworkAccessManager;
class QNetworkReply;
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
// Posts the form through a new manager whose parent is owner and calls done with the
// finished reply; the manager is released afterwards. Returns the manager.
QNetworkAccessManager* post(QObject* owner, const QString& url, const FormBody& body, const char* urlLabel,
                            const char* bodyLabel, std::function<void(QNetworkReply*)> done);

}  // namespace ExpressUi
