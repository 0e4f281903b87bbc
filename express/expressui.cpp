/*
 * Builds the column descriptions, table setup and check mark items; columns() makes the list that
 * setUpTable then reads by the same "title" and "width" keys.
 */
#include "expressui.h"

#include "config.h"

#include <QStandardItemModel>
#include <QTableView>

namespace ExpressUi {

Columns columns(std::initializer_list<QPair<const char*, int>> titlesAndWidths) {
    Columns out;
    for (const auto& c : titlesAndWidths)
        out << QMap<QString, QString>{{"title", QString::fromUtf8(c.first)},
                                      {"width", QString::number(c.second)}};
    return out;
}

void setUpTable(QTableView* view, QStandardItemModel* model, const Columns& columns) {
    model->setColumnCount(columns.size());
    for (int i = 0; i < columns.size(); ++i)
        model->setHorizontalHeaderItem(i, new QStandardItem(columns.at(i).value("title")));
    view->setModel(model);
    // Widths are set after setModel, as the header has no columns before it; 150 at scale 1.25
    // gives 187.
    for (int i = 0; i < columns.size(); ++i)
        view->setColumnWidth(i, int(columns.at(i).value("width").toInt() * g_uiScale));
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
}

QStandardItem* markItem(bool checked) {
    auto* item = new QStandardItem;
    item->setTextAlignment(Qt::AlignCenter);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // The check state alone draws the box; without this flag a click cannot toggle it.
    item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
    return item;
}

}  // namespace ExpressUi
