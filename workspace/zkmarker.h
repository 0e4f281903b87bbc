// One numbered marker over the photo in the mark tool: the mark number in the mark's
// colour beside a square or elliptic outline, laid out by MarkerLayout. A marker is
// selected by pressing it; the selected marker shows a dotted border, follows the mouse
// to offer its edges for resizing, and moves with a drag.
#pragma once

#include <QColor>
#include <QFrame>
#include <QPoint>
#include <QRect>

class QLabel;
class ZKShapeLb;

class ZKMarker : public QFrame {
    Q_OBJECT

public:
    // The resize edges of a drag (bit set); 0 moves the marker.
    enum Edge { Top = 1, Bottom = 2, Left = 4, Right = 8 };
    // Width of the zone along each edge that offers a resize.
    static constexpr int m_edgeZone = 8;

    // type: 1 square, 0 ellipse.
    ZKMarker(int number, int type, QColor colour, QWidget* parent = nullptr);

    // The natural width of a marker's number label showing that number.
    static int numberWidth(int number);

    int number() const { return m_number; }
    int type() const { return m_type; }
    QColor colour() const { return m_colour; }
    bool isSelected() const { return m_selected; }
    int edges() const { return m_edges; }

    // Selecting shows the dotted border, clears the edges and tracks the mouse;
    // unselecting takes the border away, stops tracking and restores the arrow cursor.
    void setSelected(bool selected);

signals:
    void selectedSgl();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The number label and the outline placed for the marker's size.
    void layOutParts();
    // Works out the edges under the cursor (position inside the marker) and the cursor.
    void updateEdges(const QPoint& pos);

    int m_number;
    int m_type;
    QColor m_colour;
    QLabel* m_numberLabel;
    ZKShapeLb* m_shape;
    bool m_selected = false;
    int m_edges = 0;
    QPoint m_pressOffset;
};
