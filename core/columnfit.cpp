/*
 * Widens table columns to what their content needs and shows cut text in a tool tip. fitColumns
 * takes the larger of the wanted width and neededWidth for each visible column. The delegate
 * serves cells that are still too narrow, for instance after the user shrank a column.
 */
#include "columnfit.h"

#include "plaintext.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QTableView>
#include <QToolTip>

namespace ColumnFit {

int neededWidth(const QTableView* view, int column) {
    // Public in the base class: the cells' widest size hint, with the grid line.
    const auto* base = static_cast<const QAbstractItemView*>(view);
    // The function is virtual, so the table's own measuring runs despite the base pointer.
    const int cells = base->sizeHintForColumn(column);
    const int header =
        view->horizontalHeader()->isHidden() ? 0 : view->horizontalHeader()->sectionSizeHint(column);
    return qMax(cells, header);
}

void fitColumns(QTableView* view, const QVector<int>& widths) {
    const int columns = qMin(widths.size(), view->horizontalHeader()->count());
    for (int c = 0; c < columns; ++c) {
        // A column squeezed to 0 is not marked hidden, so both tests are needed to leave it alone.
        if (view->isColumnHidden(c) || view->columnWidth(c) == 0)
            continue;
        const int width = qMax(widths.at(c), neededWidth(view, c));
        if (view->columnWidth(c) != width)
            view->setColumnWidth(c, width);
    }
}

}  // namespace ColumnFit

bool CutTextToolTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                       const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!event || !view || !index.isValid() || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString tip = index.data(Qt::ToolTipRole).toString();
    const QRect cell = view->visualRect(index);
    if (tip.isEmpty() && sizeHint(option, index).width() > cell.width())
        tip = index.data(Qt::DisplayRole).toString();
    // The tip of a neighbouring cell may still be up and has to go when this cell has none.
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), PlainText::toolTip(tip), view->viewport(), cell);
    return true;
}
