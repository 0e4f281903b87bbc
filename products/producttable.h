// The product tables of the products windows (the package change, the catalogue,
// the replacement and the urgency window): how such a table is set up and the cells
// it is filled with. Widths are given in pixels at scale 1 and multiplied by
// g_uiScale, truncated toward zero.
#pragma once

#include <QList>
#include <QString>

class QTableWidget;
class QTableWidgetItem;
class Product;

namespace ProductTable {

struct Column {
    const char* header;
    int width;  // pixels at scale 1
};

// A width on this screen: pixels times g_uiScale, truncated toward zero.
int scaledWidth(int pixels);
// The columns with their headers and scaled widths, rows empty rows, no edit
// triggers and no selection.
void setUp(QTableWidget* table, const QList<Column>& columns, int rows = 0);

// A cell showing the text, centred horizontally and vertically.
QTableWidgetItem* centred(const QString& text);
// A cell showing the text with the default alignment.
QTableWidgetItem* plain(const QString& text);
// The name cell's text: the product's name, with "-->" before it on a sub-product row.
QString nameText(const Product& p);

}  // namespace ProductTable
