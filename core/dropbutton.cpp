#include "dropbutton.h"

#include <QDragEnterEvent>
#include <QDropEvent>

DropButton::DropButton(ButtonUsage usage, QWidget* parent) : QPushButton(parent), m_usage(usage) {
    qRegisterMetaType<ButtonUsage>("ButtonUsage");
    setAcceptDrops(true);
}

void DropButton::dragEnterEvent(QDragEnterEvent* event) {
    event->acceptProposedAction();
}

void DropButton::dropEvent(QDropEvent* event) {
    emit dropMessage(m_usage);
    // Left unaccepted: the drag source sees no move and changes nothing on its side;
    // the album panel moves the photos itself.
    event->ignore();
}
