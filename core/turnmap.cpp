#include "turnmap.h"

#include "imageoperation.h"

#include <QPointF>
#include <QRectF>
#include <QtMath>

namespace TurnMap {

int normalised(int degrees) {
    if (degrees % 90 != 0)
        return 0;
    return ((degrees % 360) + 360) % 360;
}

QSize turnedSize(const QSize& size, int degrees) {
    const int d = normalised(degrees);
    return (d == 90 || d == 270) ? size.transposed() : size;
}

QRect turnRect(const QRect& rect, const QSize& space, int degrees) {
    const int w = space.width();
    const int h = space.height();
    const int right = rect.x() + rect.width();    // one past the last column
    const int bottom = rect.y() + rect.height();  // one past the last row
    switch (normalised(degrees)) {
        case 90:  // the left edge becomes the top edge
            return QRect(h - bottom, rect.x(), rect.height(), rect.width());
        case 180:
            return QRect(w - right, h - bottom, rect.width(), rect.height());
        case 270:  // the top edge becomes the left edge
            return QRect(rect.y(), w - right, rect.height(), rect.width());
        default:
            return rect;
    }
}

QRect cropFrame(const QRect& frame, const QSize& picture, int degrees) {
    if (picture.isEmpty() || normalised(degrees) == 0)
        return frame;
    const QSize side(ImageOperation::mediumSide, ImageOperation::mediumSide);
    const QSize before = ImageOperation::fittedSize(picture, side);
    const QSize after = ImageOperation::fittedSize(turnedSize(picture, degrees), side);
    const QRect turned = turnRect(frame, before, degrees);
    const QSize space = turnedSize(before, degrees);
    // The fitted sizes of a picture and of its turn are each other's turn, but a frame
    // space rounded otherwise is followed all the same.
    return space == after ? turned : ImageOperation::mapRect(space, turned, after);
}

QRect fittedRect(const QSize& picture, const QSize& label) {
    if (picture.isEmpty() || label.isEmpty())
        return QRect();
    const QSize fitted = picture.scaled(label, Qt::KeepAspectRatio);
    return QRect(int((label.width() - fitted.width()) * 0.5), int((label.height() - fitted.height()) * 0.5),
                 fitted.width(), fitted.height());
}

namespace {

// A point of the picture, as fractions of its width and height, after the turn.
QPointF turnPoint(const QPointF& p, int degrees) {
    switch (normalised(degrees)) {
        case 90:
            return QPointF(1.0 - p.y(), p.x());
        case 180:
            return QPointF(1.0 - p.x(), 1.0 - p.y());
        case 270:
            return QPointF(p.y(), 1.0 - p.x());
        default:
            return p;
    }
}

}  // namespace

QRect markRect(const QRect& mark, const QSize& label, const QSize& picture, int degrees) {
    const QRect from = fittedRect(picture, label);
    const QRect to = fittedRect(turnedSize(picture, degrees), label);
    if (from.isEmpty() || to.isEmpty() || normalised(degrees) == 0)
        return mark;
    // Corners as fractions of the picture the label showed, turned with the picture and
    // laid on the picture the label shows now.
    const auto onPicture = [&from](double x, double y) {
        return QPointF((x - from.x()) / from.width(), (y - from.y()) / from.height());
    };
    const auto onLabel = [&to](const QPointF& p) {
        return QPointF(to.x() + p.x() * to.width(), to.y() + p.y() * to.height());
    };
    const QPointF a = onLabel(turnPoint(onPicture(mark.x(), mark.y()), degrees));
    const QPointF b =
        onLabel(turnPoint(onPicture(mark.x() + mark.width(), mark.y() + mark.height()), degrees));
    const QRectF turned = QRectF(a, b).normalized();
    const int left = qRound(turned.left());
    const int top = qRound(turned.top());
    return QRect(left, top, qRound(turned.right()) - left, qRound(turned.bottom()) - top);
}

}  // namespace TurnMap
