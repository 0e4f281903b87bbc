/*
 * Keeps tool tips literal: toolTip escapes the text and wraps it, and the delegate sends each
 * non-empty item tip through it, so "a<b>" is shown as typed.
 */
#include "plaintext.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

QString PlainText::toolTip(const QString& text) {
    if (text.isEmpty())
        return text;  // no tool tip at all
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

bool PlainToolTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event && view && index.isValid() && event->type() == QEvent::ToolTip) {
        const QString tip = index.data(Qt::ToolTipRole).toString();
        if (tip.isEmpty()) {
            // Clears a tip still showing from another item. The event then counts as handled, so
            // the base class never shows the raw text.
            QToolTip::hideText();
        } else {
            QToolTip::showText(event->globalPos(), PlainText::toolTip(tip), view->viewport(),
                               view->visualRect(index));
        }
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}
