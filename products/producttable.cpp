/*
 * Sets up product tables without in-place editing and makes their cells; the cells get no parent
 * here, and a QTableWidget owns an item once setItem places it.
 */
#include "producttable.h"

#include "config.h"
#include "product.h"

#include <QStringList>
#include <QTableWidget>

namespace ProductTable {

// At scale 1.25 a width of 150 gives 187.5, returned as 187.
int scaledWidth(int pixels) {
    return int(pixels * g_uiScale);
}

void setUp(QTableWidget* table, const QList<Column>& columns, int rows) {
    // The columns must exist before the labels are set, since setHorizontalHeaderLabels skips
    // labels beyond the column count.
    table->setColumnCount(columns.size());
    table->setRowCount(rows);
    QStringList headers;
    for (const Column& column : columns)
        headers << QString::fromUtf8(column.header);
    table->setHorizontalHeaderLabels(headers);
    for (int c = 0; c < columns.size(); ++c)
        table->setColumnWidth(c, scaledWidth(columns.at(c).width));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
}

QTableWidgetItem* centred(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

QTableWidgetItem* plain(const QString& text) {
    return new QTableWidgetItem(text);
}

QString nameText(const Product& p) {
    return p.hasParent ? QStringLiteral("-->") + p.goodname : p.goodname;
}

}  // namespace ProductTable
