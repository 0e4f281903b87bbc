// The photo painter inside the large view. It keeps the picture it is handed and
// composes what it shows itself, on a black ground:
//   - the plain photo, fitted to the widget, zoomable in steps of 1.25, draggable when
//     larger than the widget and turnable in quarter turns;
//   - the photo with a rectangular or elliptic crop frame of fixed proportions that the
//     user moves and resizes with the mouse inside the picture;
//   - a comparison of a photo with its counterpart in the other of the raw and finished
//     albums, side by side, or of a list of photos in a square grid.
// Crop frames are exchanged in the one coordinate space of crop records: the pixels of
// the photo scaled to fit inside 1000 x 1000.
//
// Comparison pictures load in the background. A load that a later comparison or a new
// picture has superseded is ignored when it ends; a pair loader still running when the
// painter is destroyed is not waited for: it deletes itself once its thread has ended.
#pragma once

#include "imageoperation.h"

#include <QImage>
#include <QLabel>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class BaseThumbnailThread;
class QPainter;
class ImageEditer;

// Receives the grid comparison's pictures for one comparison only: a new comparison
// or a new picture replaces it, so the results of the jobs it was given are dropped.
class CompareImageSink : public QObject {
    Q_OBJECT

public:
    explicit CompareImageSink(ImageEditer* editor);

public slots:
    void onFinishLoadCmpImage(QImage img, int index);

private:
    ImageEditer* m_editor;
};

class ImageEditer : public QLabel {
    Q_OBJECT

public:
    // How the paint event paints.
    enum PaintMode {
        PlainMode = 0,       // the plain picture
        RectClipMode = 1,    // the picture with a rectangular crop frame
        CompareMode = 2,     // a pair (exactly two entries) or a grid comparison
        EllipseClipMode = 4  // the picture with an elliptic crop frame
    };
    // Which part of the crop frame the mouse holds.
    enum DragZone {
        OutsideZone = 0,
        InsideZone = 1,  // moving the frame
        TopLeftZone = 2,
        TopRightZone = 3,
        BottomLeftZone = 4,
        BottomRightZone = 5
    };

    static constexpr double zoomFactor = 1.25;
    static constexpr int maxZoomStep = 7;

    explicit ImageEditer(QWidget* parent = nullptr);
    ~ImageEditer() override;

    // Hands over the picture to show: crop is the photo's crop record (in the pixels of
    // the photo fitted into 1000 x 1000), photoType its album (only the finished album
    // darkens the outside of its crop). Returns to the plain photo, unzoomed, undragged
    // and unturned; a comparison still loading is dropped.
    // fitted, when given, is picture already scaled (smoothly) to fit the painter's
    // present size; it is painted without scaling again.
    void setImage(const QImage& picture, const QString& name, const QRect& crop, int photoType,
                  bool cropEllipse, const QImage& fitted = QImage());

    // With scalesElsewhere, the painter never smooth-scales itself: a size it has no
    // picture for is painted from a quick scale at once and asked for with scaleWanted;
    // the owner scales elsewhere and hands the result to takeScaled.
    void setScalesElsewhere(bool scalesElsewhere) { m_scalesElsewhere = scalesElsewhere; }
    // A smooth scale of the picture whose QImage::cacheKey is sourceKey to fit box:
    // painted when it is for the picture and the size painted now, else dropped.
    void takeScaled(qint64 sourceKey, const QSize& box, const QImage& picture);
    // The size the picture is fitted to at a zoom step, turned as it is shown.
    QSize zoomBox(int step) const;
    // The size the unturned picture is fitted to at a zoom step: zoomBox, turned back
    // by the present turn.
    QSize pictureBox(int step) const;

    // One zoom step up or down, in the plain mode only.
    void zoomIn();
    void zoomOut();
    // A quarter turn of the painted picture; turned, it fits the widget whole at the
    // fitted step and keeps the zoom step it had.
    void rotateClockWise();
    void rotateAntiClockWise();
    // The picture turned by angle degrees (clockwise positive) from its unturned self,
    // at the present zoom step: the large view keeps a turn this way when a sharper copy
    // of the same photo replaces the one on show.
    void turnTo(int angle);
    // Sum of the quarter turns since the picture was handed over, in degrees, clockwise positive.
    int getAngle() const { return m_angle; }

    // The current photo's files as the rotation save needs them, copied on the GUI thread
    // from the photo store (the photo current now, whatever is current later).
    static PhotoFiles currentPhotoFiles();
    // Rewrites the photo's original turned by angle degrees (clockwise positive), then
    // its copies from it (PhotoTurn::save), then emits rotateFinished(). Runs on the
    // caller's thread; the large view runs PhotoTurn::save on its own pool instead.
    // direction 0 and 1 both turn; any other value, or a whole number of full turns,
    // rewrites nothing.
    void updateImageLib(int direction, int angle, const PhotoFiles& photo);
    // Why the last rotation save wrote nothing (naming the photo); empty after a save.
    QString rotateError() const;

    // Shows a crop frame of the proportion height / width, the largest that fits into
    // the fitted picture, centred on it. A width or height of 0 or less shows no frame
    // (the picture alone, nothing to drag, and clipRectInImage is null).
    void startRectClip(int width, int height);
    void startEllipseClip(int width, int height);
    // 0 for the rectangle, 1 for the ellipse (in other modes the mode number).
    int clipShape() const;
    // The frame in the pixels of the photo fitted into 1000 x 1000; null without a frame.
    QRect clipRectInImage() const;

    // Pair comparison with the counterpart photo at path: the raw photo left, the
    // finished one right, once the counterpart has loaded.
    void startCompare(const QString& path);
    // Grid comparison of the pictures at paths, shown from the first result on.
    void startMultiCompare(const QStringList& paths);

    // ---- state, for the large view and for checks ----
    int paintMode() const { return m_paintMode; }
    int zoomStep() const { return m_zoomStep; }
    QString name() const { return m_name; }
    QImage sourceImage() const { return m_source; }
    QImage displayImage() const { return m_display; }
    QRect cropRect() const { return m_cropRect; }
    QPoint pan() const { return m_pan; }
    QRect frame() const { return m_frame; }
    double frameRatio() const { return m_frameRatio; }
    bool hasFrame() const { return m_frameRatio > 0; }
    int dragZone() const { return m_dragZone; }
    const QList<QImage>& compareImages() const { return m_compareImages; }
    // Pair loaders whose thread still runs, the current one and superseded ones.
    int runningCompareLoads() const;
    // The picture's rectangle: centred in the widget (in the plain mode without the drag).
    QRect imageRectInWidget() const;
    // The frame in the pixels of the painted picture.
    QRect frameInImage() const;

signals:
    void updateGreyImage();
    void sendMouseMove(int x, int y);
    void rotateFinished();
    // The picture (source) is wanted smoothly scaled to fit box (see setScalesElsewhere).
    void scaleWanted(QImage source, QSize box);

public slots:
    void onUpdateGreyImage();
    void onFinishLoad(QImage img);
    void onFinishLoadCmpImage(QImage img, int index);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showPlain(const QRect& crop, const QImage& fitted);
    void zoomImage(int step);
    // The zoomed picture composed for showing: the crop's outside shaded, the turn applied.
    void compose(const QImage& picture, int step);
    // The picture fitted to box, reused while box stays the same.
    QImage fittedPicture(const QSize& box);
    // The picture scaled to fit box: smoothly here, or quickly and asked for smoothly.
    QImage scaledPicture(const QSize& box);
    void startClip(int width, int height, int mode);
    int clipCursorShape(int x, int y);
    void dragClipFrame();
    // Applies the mouse movement not yet applied to the drag offset, limited so the
    // picture's edges stop at the widget's edges.
    void applyPendingDrag();
    void paintPlain(QPainter& painter);
    void paintRectClip(QPainter& painter);
    void paintEllipseClip(QPainter& painter);
    void paintFrameMarks(QPainter& painter);
    void paintPairCompare(QPainter& painter);
    void paintMultiCompare(QPainter& painter);
    // A rectangle in the pixels of a picture of size from, in those of one of size to;
    // each edge and length times the ratio, cut toward zero.
    static QRect mapToPicture(const QRect& rect, const QSize& from, const QSize& to);
    // Drops the comparison loads still running: their results are ignored.
    void retireCompareLoads();

    int m_paintMode = PlainMode;
    bool m_scalesElsewhere = false;
    QImage m_source;
    QImage m_display;
    QString m_name;
    QRect m_cropRect;
    bool m_cropEllipse = false;
    int m_photoType = 0;
    int m_zoomStep = 0;
    int m_angle = 0;
    QPoint m_pan;
    bool m_pressed = false;
    QPoint m_lastPos;
    QPoint m_curPos;
    QRect m_frame;
    double m_frameRatio = 0;
    int m_dragZone = OutsideZone;
    QList<QImage> m_compareImages;
    BaseThumbnailThread* m_compareThread = nullptr;

    // Pair loaders superseded while still running; deleted once they end.
    QList<BaseThumbnailThread*> m_retiredThreads;
    // The album of the photo when the pair comparison started (which side is which).
    int m_compareAlbum = -1;
    // The receiver of the current grid comparison's jobs.
    QPointer<CompareImageSink> m_compareSink;
    // What the plain picture was last composed for, so an unchanged paint reuses it.
    QSize m_composedSize;
    int m_composedStep = -1;
    int m_composedAngle = 0;
    // The picture fitted to a box (the widget's, turned as it is shown), reused while
    // the box stays the same.
    QImage m_fitted;
    QSize m_fittedFor;
    QString m_rotateError;
};
