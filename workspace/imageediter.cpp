/*
 * Shows one photo in a widget: plain with zoom, turn and drag, under a rectangular or elliptical
 * crop frame, or beside other pictures. setImage keeps the full picture in m_source; scaled copies
 * are made from it, shaded outside the crop and turned, and the result waits in m_display for
 * paintEvent. Mouse events change the pan or the crop frame, which is held in widget coordinates.
 * Comparison pictures are read by other threads, and each new photo or comparison first retires
 * the loads before it, so late results are ignored.
 */
#include "imageediter.h"

#include "imagedata.h"
#include "logging.h"
#include "phototurn.h"
#include "thumbnailthread.h"
#include "turnmap.h"

#include <QDebug>
#include <QMouseEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstdlib>

namespace {

const QColor kFrameColor(Qt::red);
// The pointer takes hold of a corner when it is less than this many pixels away both across and
// down: 9 counts, 10 does not.
const int kCornerMargin = 10;

}  // namespace

// ---- grid results ----

CompareImageSink::CompareImageSink(ImageEditer* editor) : QObject(editor), m_editor(editor) {}

// The jobs of a grid comparison report to this object and not to the editor, so deleting it cuts
// off an older grid, whose indexes would otherwise land in the new one.
void CompareImageSink::onFinishLoadCmpImage(QImage img, int index) {
    m_editor->onFinishLoadCmpImage(img, index);
}

// ---- construction ----

ImageEditer::ImageEditer(QWidget* parent) : QLabel(parent) {
    // Without tracking, move events come only while a button is held, and the cursor could not
    // change as the pointer passes over a crop frame.
    setMouseTracking(true);
    setAcceptDrops(true);
    // Sender and receiver are the same object, so the slot runs inside the emit: m_display is
    // already shaded anew when dragClipFrame returns.
    connect(this, &ImageEditer::updateGreyImage, this, &ImageEditer::onUpdateGreyImage);
}

ImageEditer::~ImageEditer() {
    // A pair loader still running is not waited for: cut off from the painter, it
    // deletes itself once its thread has ended, and its picture reaches nobody.
    retireCompareLoads();
    for (BaseThumbnailThread* thread : qAsConst(m_retiredThreads)) {
        // This also removes the handler retireCompareLoads has connected, which works on
        // m_retiredThreads and so must not run once the editor is gone.
        disconnect(thread, nullptr, this, nullptr);
        connect(thread, &QThread::finished, thread, &QObject::deleteLater);
        if (thread->isFinished())
            delete thread;  // it ended before the connection: nothing left to wait for
    }
    m_retiredThreads.clear();
}

// Gives up the running comparison without waiting for it. The sink of a grid is deleted at once;
// the thread of a pair must live until run() has ended, so it is parked in m_retiredThreads if it
// is still busy.
void ImageEditer::retireCompareLoads() {
    if (m_compareSink)
        delete m_compareSink.data();
    if (!m_compareThread)
        return;
    BaseThumbnailThread* thread = m_compareThread;
    // Cleared before anything else happens to the thread: onFinishLoad compares its sender with
    // this member, so a result already queued is turned away.
    m_compareThread = nullptr;
    disconnect(thread, &BaseThumbnailThread::finishScale, this, &ImageEditer::onFinishLoad);
    // Deleted later, after any result it already posted has been delivered (and ignored).
    if (thread->isFinished()) {
        thread->deleteLater();
        return;
    }
    m_retiredThreads.append(thread);
    // Whoever takes the thread out of the list deletes it. The handler and the check below may
    // both see it finished, but removeOne succeeds only once, so it is deleted once.
    connect(thread, &QThread::finished, this, [this, thread]() {
        if (m_retiredThreads.removeOne(thread))
            thread->deleteLater();  // its destructor waits for the last instructions of run()
    });
    // The thread may have ended between the first isFinished and the connect; its finished signal
    // would then have been missed and the thread kept for good.
    if (thread->isFinished() && m_retiredThreads.removeOne(thread))
        thread->deleteLater();
}

// Counts the loaders of pair comparisons, the present one and the retired ones. The jobs of a grid
// are not included.
int ImageEditer::runningCompareLoads() const {
    int running = m_compareThread && !m_compareThread->isFinished() ? 1 : 0;
    for (const BaseThumbnailThread* thread : m_retiredThreads)
        running += thread->isFinished() ? 0 : 1;
    return running;
}

// ---- handing over a picture ----

void ImageEditer::setImage(const QImage& picture, const QString& name, const QRect& crop, int photoType,
                           bool cropEllipse, const QImage& fitted) {
    // Done first, so that a comparison still loading cannot switch the new photo into CompareMode.
    retireCompareLoads();
    // All four members are set before showPlain, which composes the picture from them straight
    // away.
    m_source = picture;
    m_name = name;
    m_photoType = photoType;
    m_cropEllipse = cropEllipse;
    showPlain(crop, fitted);
}

void ImageEditer::showPlain(const QRect& crop, const QImage& fitted) {
    // The crop record is given in the pixels of the photo fitted into 1000 x 1000.
    const QSize fitted1000 = m_source.size().scaled(1000, 1000, Qt::KeepAspectRatio);
    // From here on the crop is kept in source pixels. A 4000 x 3000 photo fits as 1000 x 750, so a
    // crop starting at x 100 in the record starts at x 400 here.
    m_cropRect = mapToPicture(crop, fitted1000, m_source.size());
    m_pan = QPoint(0, 0);
    m_angle = 0;
    m_zoomStep = 0;
    m_paintMode = PlainMode;
    m_frame = QRect();
    m_frameRatio = 0;
    m_dragZone = OutsideZone;
    m_compareImages.clear();
    // A fitted copy made for another size (the painter has been resized since) is not used.
    const bool fitsNow =
        !fitted.isNull() && fitted.size() == m_source.size().scaled(size(), Qt::KeepAspectRatio);
    m_fitted = fitsNow ? fitted : QImage();
    // The box always goes with the copy: an invalid size makes fittedPicture scale afresh at its
    // next call.
    m_fittedFor = fitsNow ? size() : QSize();
    // Comes after the angle and the step are reset, because the box the picture is fitted into
    // depends on both.
    zoomImage(0);
    update();
}

QRect ImageEditer::mapToPicture(const QRect& rect, const QSize& from, const QSize& to) {
    return ImageOperation::mapRect(from, rect, to);
}

// Scales the source into box with its proportions kept. With m_scalesElsewhere set, the smooth
// scaling is only asked for by signal and a quick, rougher copy is returned meanwhile; takeScaled
// puts the smooth one in its place.
QImage ImageEditer::scaledPicture(const QSize& box) {
    // A widget not laid out yet may have no width or height; the answer is then a null picture.
    if (m_source.isNull() || box.width() <= 0 || box.height() <= 0)
        return QImage();
    if (!m_scalesElsewhere)
        return m_source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    emit scaleWanted(m_source, box);
    return m_source.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation);
}

// Keeps one scaled copy together with the box it was made for. A rough copy is kept as well, so
// repeated calls do not send scaleWanted again; a null one is not reused.
QImage ImageEditer::fittedPicture(const QSize& box) {
    if (m_fittedFor != box || m_fitted.isNull()) {
        m_fitted = scaledPicture(box);
        m_fittedFor = box;
    }
    return m_fitted;
}

// The widget's size multiplied by zoomFactor once for each step and cut to whole pixels; step 0 is
// the widget itself.
QSize ImageEditer::zoomBox(int step) const {
    const double factor = std::pow(zoomFactor, step);
    return QSize(int(factor * width()), int(factor * height()));
}

// Example: in an 800 x 600 widget a quarter turn gives the box 600 x 800. A 4000 x 3000 photo fits
// into it as 600 x 450 and, once turned, stands 450 x 600 inside the widget.
QSize ImageEditer::pictureBox(int step) const {
    // A quarter turn lays the picture's width along the widget's height: the unturned
    // picture is fitted into the box turned the other way, so that turned it fits whole.
    return TurnMap::turnedSize(zoomBox(step), m_angle);
}

// Receives the smooth copy asked for by scaledPicture. By then the photo, zoom, turn, size or mode
// may have changed, so the copy is used only where its key and box still fit.
void ImageEditer::takeScaled(qint64 sourceKey, const QSize& box, const QImage& picture) {
    if (picture.isNull() || m_source.isNull() || sourceKey != m_source.cacheKey())
        return;  // for a picture handed over before this one
    // The fitted box differs by mode: the plain view's follows the turn, while the crop frames lie
    // on the unturned picture fitted into the widget.
    if (box == (m_paintMode == PlainMode ? pictureBox(0) : size())) {
        m_fitted = picture;
        m_fittedFor = box;
    }
    // A copy for a zoom step the user has left again matches no box here and is dropped.
    if (m_paintMode == PlainMode && box == pictureBox(m_zoomStep)) {
        compose(picture, m_zoomStep);
        update();
    } else if ((m_paintMode == RectClipMode || m_paintMode == EllipseClipMode) && box == size()) {
        // Reads the copy just stored above back through fittedPicture and shades it around the
        // frame as it stands now.
        onUpdateGreyImage();
        update();
    }
}

// Step 0 uses the kept copy. Every other step is scaled from the source again, so zooming in and
// out repeatedly does not wear the picture down.
void ImageEditer::zoomImage(int step) {
    compose(step == 0 ? fittedPicture(pictureBox(0)) : scaledPicture(pictureBox(step)), step);
}

void ImageEditer::compose(const QImage& scaled, int step) {
    QImage picture = scaled;
    const QRect crop = mapToPicture(m_cropRect, m_source.size(), picture.size());
    // Shaded before the turn, because the crop is given in the coordinates of the unturned
    // picture.
    picture = ImageOperation::shadeOutsideCrop(m_photoType, picture, crop, m_cropEllipse);
    m_display = PhotoTurn::turned(picture, m_angle);
    // Size, step and angle record what m_display was made for; paintPlain compares them to decide
    // whether it can be drawn as it is.
    m_composedSize = size();
    m_composedStep = step;
    m_composedAngle = m_angle;
}

// ---- zoom and turns ----

void ImageEditer::zoomIn() {
    // Together with the check in zoomOut this keeps the step between 0 and maxZoomStep. Zoom works
    // in the plain view only.
    if (m_paintMode != PlainMode || m_zoomStep >= maxZoomStep)
        return;
    ++m_zoomStep;
    zoomImage(m_zoomStep);
    update();
}

void ImageEditer::zoomOut() {
    if (m_paintMode != PlainMode || m_zoomStep <= 0)
        return;
    // The pan is left alone here; the next paint bounds it to the smaller picture.
    --m_zoomStep;
    zoomImage(m_zoomStep);
    update();
}

void ImageEditer::rotateClockWise() {
    turnTo(m_angle + 90);
}

void ImageEditer::rotateAntiClockWise() {
    turnTo(m_angle - 90);
    qCDebug(lcWorkspace) << "rotate angle" << m_angle;
}

void ImageEditer::turnTo(int angle) {
    // The angle adds up and is not brought back into one circle: four clockwise turns give 360,
    // and one the other way from 0 gives -90. Code that reads it has to take such values.
    m_angle = angle;
    // Composed again at the present zoom step: a turned picture fits the widget as the
    // unturned one does, whole.
    zoomImage(m_zoomStep);
    update();
}

// ---- the rotation save ----

PhotoFiles ImageEditer::currentPhotoFiles() {
    return PhotoFiles(ImageData::getInstance()->getCurrentImage());
}

// Saves the turn of the photo passed in, not of whichever is current by now. The direction only
// decides whether a save happens; the turn itself comes from angle.
void ImageEditer::updateImageLib(int direction, int angle, const PhotoFiles& photo) {
    qCDebug(lcWorkspace) << "图片旋转的角度：" << angle;
    // Only the two turn directions turn; the save itself is PhotoTurn::save.
    m_rotateError = direction == 0 || direction == 1 ? PhotoTurn::save(photo, angle).error : QString();
    // Sent in every case, after a failed save too, so a listener has to read rotateError. That is
    // empty when no save was made.
    emit rotateFinished();
}

QString ImageEditer::rotateError() const {
    return m_rotateError;
}

// ---- crop frames ----

void ImageEditer::startRectClip(int width, int height) {
    startClip(width, height, RectClipMode);
}

void ImageEditer::startEllipseClip(int width, int height) {
    startClip(width, height, EllipseClipMode);
}

void ImageEditer::startClip(int width, int height, int mode) {
    // Cropping works on the whole picture at its fitted size, without the plain view's zoom and
    // turn.
    m_display = fittedPicture(size());
    // No zoom step is -1, so a plain paint at step 0 will not take this picture for its own
    // composition.
    m_composedStep = -1;
    m_paintMode = mode;
    m_frame = QRect();
    m_frameRatio = 0;
    m_dragZone = OutsideZone;
    // A proportion with a side of 0 or less has no frame (the cancel of the crop-size
    // chooser sends 0 x 0; the service or the user may give such sizes too).
    if (width > 0 && height > 0 && !m_display.isNull()) {
        // Only the proportion of the two numbers counts, not their size.
        const double ratio = double(height) / width;
        const int w = m_display.width();
        const int h = m_display.height();
        int frameWidth;
        int frameHeight;
        // The largest frame of the proportion that fits. On a 900 x 600 picture, 100 by 200 has
        // ratio 2 and takes the full height, 300 x 600; 400 by 100 has ratio 0.25 and takes the
        // full width, 900 x 225.
        if (ratio >= double(h) / w) {
            frameHeight = h;
            frameWidth = int(h / ratio);
        } else {
            frameWidth = w;
            frameHeight = int(w * ratio);
        }
        // Centred on the picture, so a frame as wide or as high as the picture lies on it.
        const QRect picture = imageRectInWidget();
        m_frame = QRect(picture.left() + (w - frameWidth) / 2, picture.top() + (h - frameHeight) / 2,
                        frameWidth, frameHeight);
        m_frameRatio = ratio;
    }
    // The frame is in widget coordinates and the shading needs picture coordinates, hence
    // frameInImage.
    m_display =
        ImageOperation::shadeOutsideCrop(m_photoType, m_display, frameInImage(), mode == EllipseClipMode);
    update();
}

// 0 for a rectangle and 1 for an ellipse; in other modes the mode's own number is returned.
int ImageEditer::clipShape() const {
    if (m_paintMode == RectClipMode)
        return 0;
    if (m_paintMode == EllipseClipMode)
        return 1;
    return m_paintMode;
}

// Where the centred picture lies in the widget. The crop painting and the frame conversion both
// use it, so the frame and the picture below it stay aligned.
QRect ImageEditer::imageRectInWidget() const {
    const int w = m_display.width();
    const int h = m_display.height();
    return QRect((width() - w) / 2, (height() - h) / 2, w, h);
}

QRect ImageEditer::frameInImage() const {
    if (!hasFrame())
        return QRect();
    return m_frame.translated(-imageRectInWidget().topLeft());
}

// The frame goes from the displayed copy to the source and from there to the 1000-pixel scale.
// With a 4000 x 3000 photo shown at 800 x 600, x 80 becomes 400 and then 100.
QRect ImageEditer::clipRectInImage() const {
    if (!hasFrame() || (m_paintMode != RectClipMode && m_paintMode != EllipseClipMode) || m_source.isNull())
        return QRect();
    const QRect inSource = mapToPicture(frameInImage(), m_display.size(), m_source.size());
    return ImageOperation::mapRectToSize(m_source, inSource, 1000);
}

// Finds the zone under the pointer and, on the way, sets the cursor that belongs to it.
int ImageEditer::clipCursorShape(int x, int y) {
    if ((m_paintMode != RectClipMode && m_paintMode != EllipseClipMode) || !hasFrame()) {
        setCursor(Qt::ArrowCursor);
        return OutsideZone;
    }
    const struct {
        QPoint corner;
        int zone;
        Qt::CursorShape cursor;
    } corners[] = {
        {m_frame.topLeft(), TopLeftZone, Qt::SizeFDiagCursor},
        {m_frame.topRight(), TopRightZone, Qt::SizeBDiagCursor},
        {m_frame.bottomLeft(), BottomLeftZone, Qt::SizeBDiagCursor},
        {m_frame.bottomRight(), BottomRightZone, Qt::SizeFDiagCursor},
    };
    // Corners are tried before the inside, because their catch areas reach into the frame. On a
    // very small frame several may match, and the first in the list wins.
    for (const auto& c : corners) {
        if (std::abs(y - c.corner.y()) < kCornerMargin && std::abs(x - c.corner.x()) < kCornerMargin) {
            setCursor(c.cursor);
            return c.zone;
        }
    }
    if (m_frame.left() < x && x < m_frame.right() && m_frame.top() < y && y < m_frame.bottom()) {
        setCursor(Qt::SizeAllCursor);
        return InsideZone;
    }
    setCursor(Qt::ArrowCursor);
    return OutsideZone;
}

void ImageEditer::dragClipFrame() {
    if ((m_paintMode != RectClipMode && m_paintMode != EllipseClipMode) || m_dragZone == OutsideZone ||
        !hasFrame())
        return;
    const QRect picture = imageRectInWidget();
    int x = m_curPos.x();
    int y = m_curPos.y();

    if (m_dragZone == InsideZone) {
        const QPoint moved = m_frame.topLeft() + (m_curPos - m_lastPos);
        // The upper bound first, then the lower one: a frame as wide or as high as the
        // picture stays on it instead of slipping one pixel off its left or top edge.
        const int left = qMax(picture.left(), qMin(moved.x(), picture.right() - m_frame.width()));
        const int top = qMax(picture.top(), qMin(moved.y(), picture.bottom() - m_frame.height()));
        m_frame.moveTopLeft(QPoint(left, top));
        // Moves on even when the frame was stopped at an edge, so the frame follows at once when
        // the pointer turns back.
        m_lastPos = m_curPos;
    } else {
        // The corner opposite the held one stays where it is.
        QPoint anchor;
        // True while the pointer is still on the held corner's side of the anchor. Once it crosses
        // over, the frame shrinks to 0 x 0 instead of flipping.
        bool beyond = false;
        switch (m_dragZone) {
            case TopLeftZone:
                anchor = m_frame.bottomRight();
                beyond = x < anchor.x() && y < anchor.y();
                // The held corner stops at the picture's edge. This comes after the test above,
                // which needs the pointer's real position.
                x = qMax(x, picture.left());
                y = qMax(y, picture.top());
                break;
            case TopRightZone:
                anchor = m_frame.bottomLeft();
                beyond = x > anchor.x() && y < anchor.y();
                x = qMin(x, picture.right());
                y = qMax(y, picture.top());
                break;
            case BottomLeftZone:
                anchor = m_frame.topRight();
                beyond = x < anchor.x() && y > anchor.y();
                x = qMax(x, picture.left());
                y = qMin(y, picture.bottom());
                break;
            // The bottom right corner: the outside and inside zones were dealt with before the
            // switch.
            default:
                anchor = m_frame.topLeft();
                beyond = x > anchor.x() && y > anchor.y();
                x = qMin(x, picture.right());
                y = qMin(y, picture.bottom());
                break;
        }
        int newWidth = 0;
        int newHeight = 0;
        if (beyond) {
            // The largest frame of the fixed proportion between anchor and pointer. With ratio
            // 0.5, 200 across and 150 down give 200 x 100; with only 60 down, the height decides
            // and it is 120 x 60.
            const int dw = std::abs(x - anchor.x());
            const int dh = std::abs(y - anchor.y());
            // Compared in floating point: a proportion such as 1 by 2000000000 from
            // the service would overflow a whole number here.
            newHeight = int(qMin(dw * m_frameRatio, double(dh)));
            newWidth = int(newHeight / m_frameRatio);
        }
        m_frame.setSize(QSize(newWidth, newHeight));
        // setSize keeps the top left corner in place, so the frame is moved back until its anchor
        // corner lies where it was.
        switch (m_dragZone) {
            case TopLeftZone:
                m_frame.moveBottomRight(anchor);
                break;
            case TopRightZone:
                m_frame.moveBottomLeft(anchor);
                break;
            case BottomLeftZone:
                m_frame.moveTopRight(anchor);
                break;
            default:
                m_frame.moveTopLeft(anchor);
                break;
        }
    }
    emit updateGreyImage();
}

void ImageEditer::onUpdateGreyImage() {
    // Starts from the unshaded fitted copy each time; shading m_display again would leave the
    // marks of earlier frames on it.
    m_display = ImageOperation::shadeOutsideCrop(m_photoType, fittedPicture(size()), frameInImage(),
                                                 m_paintMode == EllipseClipMode);
}

// ---- comparisons ----

void ImageEditer::startCompare(const QString& path) {
    retireCompareLoads();
    // Remembered now, since the store may show another album by the time the picture arrives.
    m_compareAlbum = ImageData::getInstance()->getType();
    m_compareThread = new BaseThumbnailThread(path, 0, 0);
    // Connected before the thread starts, so that even a very quick load is heard.
    connect(m_compareThread, &BaseThumbnailThread::finishScale, this, &ImageEditer::onFinishLoad);
    m_compareThread->start(QThread::InheritPriority);
}

void ImageEditer::onFinishLoad(QImage img) {
    // Only the loader of the comparison still asked for is heard.
    if (!m_compareThread || sender() != m_compareThread)
        return;
    // The mode changes only when the picture is here; until then the photo on show stays.
    m_paintMode = CompareMode;
    m_compareImages.clear();
    // paintPairCompare expects the raw photo first and the finished one second. In the All album
    // the photo on show is the raw one, in SELE the finished one.
    if (m_compareAlbum == All)
        m_compareImages << m_source << img;
    else if (m_compareAlbum == SELE)
        m_compareImages << img << m_source;
    update();
}

void ImageEditer::startMultiCompare(const QStringList& paths) {
    retireCompareLoads();
    m_compareSink = new CompareImageSink(this);
    m_compareImages.clear();
    for (int i = 0; i < paths.size(); ++i) {
        // Each job carries its place in the grid, so the pictures may arrive in any order.
        ThumbnailThread::start(nullptr, new ThumbnailThread(i, paths.at(i), m_compareSink.data()));
        // A null picture holds the place, and paintMultiCompare writes the loading text there.
        m_compareImages.append(QImage());
    }
}

void ImageEditer::onFinishLoadCmpImage(QImage img, int index) {
    m_paintMode = CompareMode;
    // An index outside the present list is ignored.
    if (index >= 0 && index < m_compareImages.size())
        m_compareImages[index] = img;
    update();
}

// ---- mouse ----

void ImageEditer::mousePressEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    if (m_paintMode == PlainMode) {
        m_pressed = true;
        setCursor(Qt::ClosedHandCursor);
        // Both positions start equal, so a press without movement drags nothing.
        m_lastPos = m_curPos = pos;
    } else if (m_paintMode == RectClipMode || m_paintMode == EllipseClipMode) {
        m_pressed = true;
        // The zone is fixed at the press. A fast drag may leave the corner's catch area and still
        // moves the same corner.
        m_dragZone = clipCursorShape(pos.x(), pos.y());
        m_lastPos = m_curPos = pos;
    }
}

void ImageEditer::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->pos();
    emit sendMouseMove(pos.x(), pos.y());
    if (m_paintMode == PlainMode) {
        if (m_pressed) {
            // Only noted here; paintPlain adds the movement to the pan, so several moves between
            // two paints are applied as one.
            m_curPos = pos;
            update();
        } else {
            setCursor(Qt::OpenHandCursor);
        }
    } else if (m_paintMode == RectClipMode || m_paintMode == EllipseClipMode) {
        if (m_pressed) {
            m_curPos = pos;
            dragClipFrame();
            update();
        } else {
            m_dragZone = clipCursorShape(pos.x(), pos.y());
        }
    }
}

void ImageEditer::mouseReleaseEvent(QMouseEvent* event) {
    if (m_paintMode == PlainMode) {
        setCursor(Qt::OpenHandCursor);
        // A movement not painted yet still counts.
        if (m_pressed)
            applyPendingDrag();
    } else if (m_paintMode == RectClipMode || m_paintMode == EllipseClipMode) {
        m_dragZone = clipCursorShape(event->pos().x(), event->pos().y());
        update();
    }
    m_pressed = false;
    // Equal positions mean no pending drag, so later paints leave the pan as it is.
    m_lastPos = m_curPos = QPoint(0, 0);
}

// ---- painting ----

void ImageEditer::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Drawn under every mode, so the parts the picture does not cover are black.
    painter.fillRect(rect(), QBrush(Qt::black, Qt::SolidPattern));
    if (m_source.isNull())
        return;
    switch (m_paintMode) {
        case PlainMode:
            paintPlain(painter);
            break;
        case RectClipMode:
            paintRectClip(painter);
            break;
        case EllipseClipMode:
            paintEllipseClip(painter);
            break;
        case CompareMode:
            if (m_compareImages.size() == 2)
                paintPairCompare(painter);
            else
                paintMultiCompare(painter);
            break;
        default:
            break;
    }
}

void ImageEditer::paintPlain(QPainter& painter) {
    // At the fitted step the picture follows the widget's size; the composition is
    // reused while neither the size nor the turn has changed.
    if (m_zoomStep == 0 && (m_composedStep != 0 || m_composedSize != size() || m_composedAngle != m_angle))
        zoomImage(0);
    // Applied after composing, because the bounds of the pan depend on the size of m_display.
    applyPendingDrag();
    const int w = m_display.width();
    const int h = m_display.height();
    painter.drawImage(QPoint((width() - w) / 2 + m_pan.x(), (height() - h) / 2 + m_pan.y()), m_display);
}

// Adds the movement since the last call to the pan, bounded so that no gap opens at the picture's
// edges. A picture 1000 wide in a widget 800 wide may move 100 either way: a pan of 80 and a drag
// of 50 give 100, not 130.
void ImageEditer::applyPendingDrag() {
    const int W = width();
    const int H = height();
    const int w = m_display.width();
    const int h = m_display.height();
    int dx = m_curPos.x() + m_pan.x() - m_lastPos.x();
    int dy = m_curPos.y() + m_pan.y() - m_lastPos.y();
    // A side that fits into the widget stays centred and cannot be dragged.
    dx = w <= W ? 0 : qBound((W - w) / 2, dx, (w - W) / 2);
    dy = h <= H ? 0 : qBound((H - h) / 2, dy, (h - H) / 2);
    m_pan = QPoint(dx, dy);
    // The movement is used up; without this the next paint would add it again.
    m_lastPos = m_curPos;
}

void ImageEditer::paintRectClip(QPainter& painter) {
    painter.drawImage(imageRectInWidget().topLeft(), m_display);
    if (!hasFrame())
        return;
    painter.setPen(QPen(kFrameColor, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_frame);
    paintFrameMarks(painter);
}

void ImageEditer::paintEllipseClip(QPainter& painter) {
    painter.drawImage(imageRectInWidget().topLeft(), m_display);
    if (!hasFrame())
        return;
    painter.setPen(QPen(kFrameColor, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(m_frame);
    painter.drawRect(m_frame);
    paintFrameMarks(painter);
}

void ImageEditer::paintFrameMarks(QPainter& painter) {
    painter.setPen(QPen(kFrameColor, 6));
    // Set 3 pixels inwards, half the pen's width, so the dots sit inside the frame's corners.
    painter.drawPoint(m_frame.topLeft() + QPoint(3, 3));
    painter.drawPoint(m_frame.topRight() + QPoint(-3, 3));
    painter.drawPoint(m_frame.bottomLeft() + QPoint(3, -3));
    painter.drawPoint(m_frame.bottomRight() + QPoint(-3, -3));
    painter.setPen(QPen(kFrameColor, 1));
    const QPoint c((m_frame.left() + m_frame.right()) / 2, (m_frame.top() + m_frame.bottom()) / 2);
    painter.drawRect(QRect(c - QPoint(10, 10), QSize(20, 20)));
    painter.drawLine(c - QPoint(20, 0), c + QPoint(20, 0));
    painter.drawLine(c - QPoint(0, 20), c + QPoint(0, 20));
}

void ImageEditer::paintPairCompare(QPainter& painter) {
    const int W = width();
    const int H = height();
    const int half = W / 2;
    painter.setPen(Qt::red);
    const QImage& raw = m_compareImages.at(0);
    if (raw.isNull()) {
        painter.drawText(QRect(0, 0, half, H), Qt::AlignCenter, QStringLiteral("毛底照片不存在"));
    } else {
        const QImage fitted = raw.scaled(half, H, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // The raw photo is pushed right up to the middle and the finished one begins there, so the
        // two meet. With halves of 500 and a raw photo fitted 300 wide, it starts at x 200.
        painter.drawImage(QPoint(half - fitted.width(), (H - fitted.height()) / 2), fitted);
    }
    const QImage& finished = m_compareImages.at(1);
    if (finished.isNull()) {
        painter.drawText(QRect(half, 0, half, H), Qt::AlignCenter, QStringLiteral("成品照片不存在"));
    } else {
        const QImage fitted = finished.scaled(half, H, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint(half, (H - fitted.height()) / 2), fitted);
    }
}

void ImageEditer::paintMultiCompare(QPainter& painter) {
    const int n = m_compareImages.size();
    if (n == 0)
        return;
    // The smallest square grid with room for all: 4 pictures give 2 x 2, 5 give 3 x 3 with empty
    // cells at the end.
    int k = 1;
    while (k * k < n)
        ++k;
    const int cellWidth = width() / k;
    const int cellHeight = height() / k;
    for (int i = 0; i < n; ++i) {
        // Filled row by row: in a 3 x 3 grid, index 4 lies in column 1 of row 1, both counted from
        // 0.
        const QRect cell((i % k) * cellWidth, (i / k) * cellHeight, cellWidth, cellHeight);
        const QImage& picture = m_compareImages.at(i);
        if (picture.isNull()) {
            painter.setPen(Qt::red);
            painter.drawText(cell, Qt::AlignCenter, QStringLiteral("正在加载..."));
            continue;
        }
        if (cellWidth <= 0 || cellHeight <= 0)
            continue;
        const QImage fitted = picture.scaled(cell.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawImage(QPoint(cell.left() + (cellWidth - fitted.width()) / 2,
                                 cell.top() + (cellHeight - fitted.height()) / 2),
                          fitted);
    }
    // The grid lines come last, so they lie over the pictures. Only the inner borders are drawn; a
    // single picture has none.
    painter.setPen(QPen(Qt::darkGray, 1));
    for (int i = 1; i < k; ++i) {
        painter.drawLine(0, i * cellHeight, width(), i * cellHeight);
        painter.drawLine(i * cellWidth, 0, i * cellWidth, height());
    }
}
