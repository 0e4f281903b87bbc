// Texts that come from outside (file names, the service's texts) shown where Qt would
// take a text that looks like HTML as HTML.
#pragma once

#include <QString>
#include <QStyledItemDelegate>

namespace PlainText {
// A tool tip that shows the text as it is: Qt renders a tool tip beginning with a tag
// as HTML, so the text goes out escaped inside a paragraph that keeps its spaces.
QString toolTip(const QString& text);
}  // namespace PlainText

// The item delegate of a view whose items carry file names: an item's tool tip is
// shown as plain text. The items keep the name itself as their tool tip.
class PlainToolTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
