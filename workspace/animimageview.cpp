/*
 * Keeps the untouched source picture beside a scaled copy, and paints the copy centred plus a pan
 * offset. Each zoom step scales from the source again, so repeated zooming does not add up losses.
 * The mouse handlers only record points and ask for a repaint; the offset is worked out and
 * limited while painting.
 */
#include "animimageview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

AnimImageView::AnimImageView(QWidget* parent) : QLabel(parent) {
    // Without tracking, moves would arrive only while a button is held, and sendMouseMove would
    // stay silent on plain hovering.
    setMouseTracking(true);
    setAlignment(Qt::AlignCenter);
    setCursor(Qt::OpenHandCursor);
}

void AnimImageView::setImage(const QImage& image, const QString& name) {
    m_source = image;
    m_name = name;
    m_zoomStep = 0;
    m_offset = QPoint();
    m_shown =
        m_source.isNull() ? QImage() : m_source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    update();
}

void AnimImageView::applyZoom() {
    if (m_source.isNull())
        return;
    // At step 2 the factor is 1.5625: an 800 by 600 label gives a box of 1250 by 937, and the
    // picture is fitted into it with its proportions kept.
    const qreal factor = qPow(1.25, m_zoomStep);
    const QSize box(static_cast<int>(width() * factor), static_cast<int>(height() * factor));
    m_shown = m_source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    update();
}

void AnimImageView::zoomIn() {
    m_zoomStep = qMin(m_zoomStep + 1, m_maxZoomStep);
    applyZoom();
}

void AnimImageView::zoomOut() {
    m_zoomStep = qMax(m_zoomStep - 1, 0);
    applyZoom();
}

void AnimImageView::resetZoom() {
    m_zoomStep = 0;
    m_offset = QPoint();
    applyZoom();
}

QPoint AnimImageView::pictureOrigin() const {
    return QPoint((width() - m_shown.width()) / 2, (height() - m_shown.height()) / 2) + m_offset;
}

void AnimImageView::updateOffset() {
    QPoint offset = m_offset + (m_currentPoint - m_pressPoint);
    // Half the overhang is the furthest the picture may move before its edge enters the label:
    // 1250 wide in 800 allows 225 either way. An axis that fits stays at 0.
    const int spareX = (m_shown.width() - width()) / 2;
    const int spareY = (m_shown.height() - height()) / 2;
    offset.setX(m_shown.width() <= width() ? 0 : qBound(-spareX, offset.x(), spareX));
    offset.setY(m_shown.height() <= height() ? 0 : qBound(-spareY, offset.y(), spareY));
    // The way is now spent; otherwise the next paint would add it again.
    m_pressPoint = m_currentPoint;
    m_offset = offset;
}

void AnimImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (m_source.isNull())
        return;
    // The fitted picture follows the label's size.
    if (m_zoomStep == 0 && m_shown.size() != m_source.size().scaled(size(), Qt::KeepAspectRatio))
        m_shown = m_source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // Runs on every paint of a picture, not just in a drag, so an offset too large after zooming
    // out is pulled back before drawing.
    updateOffset();
    painter.drawImage(pictureOrigin(), m_shown);
}

void AnimImageView::mousePressEvent(QMouseEvent* event) {
    m_dragging = true;
    setCursor(Qt::ClosedHandCursor);
    m_pressPoint = event->pos();
    m_currentPoint = event->pos();
}

void AnimImageView::mouseMoveEvent(QMouseEvent* event) {
    emit sendMouseMove(event->pos().x(), event->pos().y());
    if (m_dragging) {
        m_currentPoint = event->pos();
        update();
    } else {
        setCursor(Qt::OpenHandCursor);
    }
}

void AnimImageView::mouseReleaseEvent(QMouseEvent*) {
    m_dragging = false;
    setCursor(Qt::OpenHandCursor);
}
