// The video area of the player window: black where no picture is, full screen on a
// double click or Alt+Enter, Escape leaves it, Space asks the window to pause or resume.
#pragma once

#include <QVideoWidget>

class VideoWidget : public QVideoWidget {
    Q_OBJECT

public:
    explicit VideoWidget(QWidget* parent = nullptr);

signals:
    void setStartOrPaus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};
