// The outline inside a marker of the mark tool: a square (rectangle) or an ellipse in
// the marker's colour, filling the label.
#pragma once

#include <QColor>
#include <QLabel>

class ZKShapeLb : public QLabel {
    Q_OBJECT

public:
    // type: 1 square, 0 ellipse.
    ZKShapeLb(int type, QColor colour, QWidget* parent = nullptr);

    int type() const { return m_type; }
    QColor colour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_type;
    QColor m_colour;
};
