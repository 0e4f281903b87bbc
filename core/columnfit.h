// Column widths that show what a table holds. A window gives each column its width; a
// column whose header or cells need more is widened to what they need, so no text is
// cut while it is on screen (a table wider than its view scrolls sideways).
#pragma once

#include <QStyledItemDelegate>
#include <QVector>

class QTableView;

namespace ColumnFit {

// The width that shows the column's header and its cells whole: the cells of the rows
// on screen and of up to a thousand rows more, as the view's own resize to contents.
int neededWidth(const QTableView* view, int column);

// Column i gets widths[i], or neededWidth when that is more. A column now 0 wide (one the
// user or the window hid) stays hidden; columns beyond the list keep their width.
void fitColumns(QTableView* view, const QVector<int>& widths);

}  // namespace ColumnFit

// The delegate of a table whose columns may cut a long text: a cell whose text does not
// fit its column shows the whole text, as plain text, in its tool tip (a cell with a tool
// tip of its own shows that).
class CutTextToolTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
