// The picture label of the full-screen view: draws one photo centred on black, fitted
// to the label, zoomed in steps of 1.25 (up to 7 steps) and moved by dragging when it
// is larger than the label.
#pragma once

#include <QImage>
#include <QLabel>
#include <QPoint>
#include <QString>

class AnimImageView : public QLabel {
    Q_OBJECT

public:
    static constexpr int m_maxZoomStep = 7;

    explicit AnimImageView(QWidget* parent = nullptr);

    // Shows a picture fitted to the label; the zoom step and the pan offset become 0.
    void setImage(const QImage& image, const QString& name);
    // One step in (up to 7) or out (down to 0); the picture is the source scaled to the
    // label's size times 1.25 per step, the pan offset stays.
    void zoomIn();
    void zoomOut();
    // Back to the fitted picture (step 0, no offset).
    void resetZoom();

    int zoomStep() const { return m_zoomStep; }
    QPoint offset() const { return m_offset; }
    QString name() const { return m_name; }
    QImage sourceImage() const { return m_source; }
    QImage shownImage() const { return m_shown; }
    bool isDragging() const { return m_dragging; }
    // Where the shown picture's top-left corner is drawn, offset included.
    QPoint pictureOrigin() const;

signals:
    void sendMouseMove(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void applyZoom();
    // Takes the drag's way since the last paint into the offset, kept inside the limits.
    void updateOffset();

    QImage m_source;
    QImage m_shown;
    QString m_name;
    int m_zoomStep = 0;
    QPoint m_offset;
    QPoint m_pressPoint;
    QPoint m_currentPoint;
    bool m_dragging = false;
};
