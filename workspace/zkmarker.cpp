#include "zkmarker.h"

#include "zkshapelb.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QtGlobal>

ZKMarker::ZKMarker(int number, int type, QColor colour, QWidget* parent)
    : QFrame(parent), m_number(number), m_type(type), m_colour(colour) {
    m_numberLabel = new QLabel(QString::number(number), this);
    QFont font = m_numberLabel->font();
    font.setPointSize(60);
    m_numberLabel->setFont(font);
    QPalette palette = m_numberLabel->palette();
    palette.setColor(QPalette::WindowText, colour);
    m_numberLabel->setPalette(palette);
    m_numberLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    m_shape = new ZKShapeLb(type, colour, this);
    m_shape->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(10, 10, 10, 10);
    m_layout->setSpacing(5);
    m_layout->addWidget(m_numberLabel);
    m_layout->addWidget(m_shape);
}

void ZKMarker::setSelected(bool selected) {
    m_selected = selected;
    if (selected) {
        setStyleSheet(QStringLiteral("ZKMarker {border: 1px dotted grey;}"));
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
    m_pressOffset = event->globalPos() - pos();
    if (!m_selected)
        emit selectedSgl();
}

void ZKMarker::updateEdges(const QPoint& pos) {
    const int toLeft = pos.x();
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
    if (m_edges != 0)
        updateEdges(event->pos());
}
