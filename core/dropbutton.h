// An album button of the album panel onto which photos are dragged.
#pragma once

#include <QMetaType>
#include <QPushButton>

// The album a drop button sends photos to.
enum ButtonUsage {
    ToDeleted = 0,  // the rejected album "汰片"
    ToFine = 1      // the finished album "成品"
};
Q_DECLARE_METATYPE(ButtonUsage)

class DropButton : public QPushButton {
    Q_OBJECT

public:
    explicit DropButton(ButtonUsage usage, QWidget* parent = nullptr);

    ButtonUsage m_usage;

signals:
    // Once per drop; the album panel moves the dragged photos.
    void dropMessage(ButtonUsage usage);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
