#include "droplistwidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>

DropListWidget::DropListWidget(QWidget* parent) : QListWidget(parent) {}

void DropListWidget::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void DropListWidget::dragMoveEvent(QDragMoveEvent* event) {
    event->acceptProposedAction();
}

// Nothing is taken from the dropped data and no item is inserted here.
void DropListWidget::dropEvent(QDropEvent* event) {
    event->acceptProposedAction();
    emit dropMessage();
}
