/*
 * Strokes a rectangle or ellipse sized to the label, then lets QLabel paint over it.
 */
#include "zkshapelb.h"

#include <QPainter>

ZKShapeLb::ZKShapeLb(int type, QColor colour, QWidget* parent)
    : QLabel(parent), m_type(type), m_colour(colour) {
    setWordWrap(true);
}

void ZKShapeLb::paintEvent(QPaintEvent* event) {
    {
        // Scoped to end before QLabel::paintEvent paints, as a widget allows one active painter.
        QPainter painter(this);
        painter.setPen(QPen(m_colour, 3));
        if (m_type == 1)
            painter.drawRect(0, 0, width(), height());
        else
            painter.drawEllipse(rect().center(), width() / 2, height() / 2);
    }
    QLabel::paintEvent(event);
}
