/*
 * Shows a marker as a number label beside a shape and lets the mouse select, move and resize it.
 * Hovering over a selected marker stores the edges near the pointer in m_edges; a drag then reads
 * them, moving the marker when there are none and resizing it otherwise. A press on an unselected
 * marker only emits selectedSgl(); setSelected() does the selecting.
 */
#include "zkmarker.h"

#include "markerlayout.h"
#include "zkshapelb.h"

#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QtGlobal>

#include <memory>

namespace {

// The number label of a marker: the number in a 60-point font.
QLabel* numberLabel(int number, QWidget* parent) {
    auto* label = new QLabel(QString::number(number), parent);
    QFont font = label->font();
    font.setPointSize(60);
    label->setFont(font);
    return label;
}

}  // namespace

ZKMarker::ZKMarker(int number, int type, QColor colour, QWidget* parent)
    : QFrame(parent), m_number(number), m_type(type), m_colour(colour) {
    m_numberLabel = numberLabel(number, this);
    QPalette palette = m_numberLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_numberLabel->setPalette(palette);
    m_numberLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_shape = new ZKShapeLb(type, colour, this);
    m_shape->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    // Laid out by hand rather than by a layout: a turned photo's marks are laid out
    // around their outlines by the same rule (MarkerLayout).
    layOutParts();
}

// Measures a throwaway label built like the marker's own, so marks laid out without a marker on
// screen get the same number width.
int ZKMarker::numberWidth(int number) {
    const std::unique_ptr<QLabel> label(numberLabel(number, nullptr));
    return label->sizeHint().width();
}

void ZKMarker::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    layOutParts();
}

void ZKMarker::layOutParts() {
    const MarkerLayout::Parts parts = MarkerLayout::parts(size(), m_numberLabel->sizeHint().width());
    m_numberLabel->setGeometry(parts.number);
    m_shape->setGeometry(parts.shape);
}

void ZKMarker::setSelected(bool selected) {
    m_selected = selected;
    if (selected) {
        setStyleSheet(QStringLiteral("ZKMarker {border: 1px dotted grey;}"));
        // With no edge set, a drag straight after selecting moves the marker. Tracking then
        // delivers moves without a button held, which updateEdges() needs.
        m_edges = 0;
        setMouseTracking(true);
    } else {
        setStyleSheet(QStringLiteral("ZKMarker {border: 0px;}"));
        setMouseTracking(false);
        setCursor(Qt::ArrowCursor);
    }
}

void ZKMarker::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    // The offset stays fixed during a move: pressed at global (500, 400) with the marker at (120,
    // 80) it is (380, 320), so dragging to (510, 400) puts the marker at (130, 80).
    m_pressOffset = event->globalPos() - pos();
    if (!m_selected)
        emit selectedSgl();
}

void ZKMarker::updateEdges(const QPoint& pos) {
    const int toLeft = pos.x();
    // The last column is width() - 1: in a marker 200 wide, x = 195 is 4 from the right edge.
    // Where zones overlap in a small marker, top and left win.
    const int toRight = qAbs(pos.x() - (width() - 1));
    const int toTop = pos.y();
    const int toBottom = qAbs(pos.y() - (height() - 1));
    const bool nearLeft = toLeft < m_edgeZone;
    const bool nearRight = toRight < m_edgeZone;

    if (toTop < m_edgeZone) {
        if (nearLeft) {
            m_edges = Top | Left;
            setCursor(Qt::SizeFDiagCursor);
        } else if (nearRight) {
            m_edges = Top | Right;
            setCursor(Qt::SizeBDiagCursor);
        } else {
            m_edges = Top;
            setCursor(Qt::SizeVerCursor);
        }
    } else if (toBottom < m_edgeZone) {
        if (nearLeft) {
            m_edges = Bottom | Left;
            setCursor(Qt::SizeBDiagCursor);
        } else if (nearRight) {
            m_edges = Bottom | Right;
            setCursor(Qt::SizeFDiagCursor);
        } else {
            m_edges = Bottom;
            setCursor(Qt::SizeVerCursor);
        }
    } else if (nearLeft) {
        m_edges = Left;
        setCursor(Qt::SizeHorCursor);
    } else if (nearRight) {
        m_edges = Right;
        setCursor(Qt::SizeHorCursor);
    } else {
        m_edges = 0;
        setCursor(Qt::ArrowCursor);
    }
}

void ZKMarker::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        updateEdges(event->pos());
        return;
    }
    if (m_edges == 0) {
        move(event->globalPos() - m_pressOffset);
        return;
    }
    QRect box = geometry();
    const int x = event->pos().x();
    const int y = event->pos().y();
    // Event positions are relative to the marker, so the old top or left is added: with the top at
    // 100, y = -10 moves it to 90 while the bottom stays. updateEdges() never sets opposite edges
    // together, so each sum uses the old corner.
    if (m_edges & Top)
        box.setTop(box.top() + y);
    if (m_edges & Bottom)
        box.setBottom(box.top() + y);
    if (m_edges & Left)
        box.setLeft(box.left() + x);
    if (m_edges & Right)
        box.setRight(box.left() + x);
    setGeometry(box);
}

void ZKMarker::mouseReleaseEvent(QMouseEvent* event) {
    // A resize can end with the pointer away from the dragged edge, so the edges and cursor are
    // worked out again.
    if (m_edges != 0)
        updateEdges(event->pos());
}
