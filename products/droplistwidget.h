// The products panel's photo list: it accepts whatever is dragged onto it and, on a
// drop, only says so; the panel then asks the workspace which photos were dropped.
#pragma once

#include <QListWidget>

class DropListWidget : public QListWidget {
    Q_OBJECT

public:
    explicit DropListWidget(QWidget* parent = nullptr);

signals:
    void dropMessage();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};
