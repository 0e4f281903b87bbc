#include "markerlayout.h"

#include "turnmap.h"

#include <QtGlobal>

namespace MarkerLayout {

namespace {

// The number label's width in a marker whose label and outline share space pixels.
int numberIn(int space, int numberWidth) {
    if (space >= numberWidth + shapeLeast)
        return numberWidth;
    if (space >= 2 * shapeLeast)
        return space - shapeLeast;
    return space - space / 2;
}

// The number label's width beside an outline that wide (the inverse of numberIn).
int numberBeside(int shapeWidth, int numberWidth) {
    return shapeWidth >= shapeLeast ? numberWidth : qMin(numberWidth, shapeWidth);
}

}  // namespace

Parts parts(const QSize& marker, int numberWidth) {
    const int space = qMax(0, marker.width() - 2 * margin - spacing);
    const int height = qMax(0, marker.height() - 2 * margin);
    const int number = numberIn(space, qMax(0, numberWidth));
    return {QRect(margin, margin, number, height),
            QRect(margin + number + spacing, margin, space - number, height)};
}

QRect shapeOf(const QRect& stored, int numberWidth) {
    return parts(stored.size(), numberWidth).shape.translated(stored.topLeft());
}

QRect storedFor(const QRect& shape, int numberWidth) {
    const int width = qMax(0, shape.width());
    const int number = numberBeside(width, qMax(0, numberWidth));
    return QRect(shape.x() - margin - spacing - number, shape.y() - margin,
                 width + number + 2 * margin + spacing, qMax(0, shape.height()) + 2 * margin);
}

QRect turned(const QRect& stored, int numberWidth, const QSize& label, const QSize& picture, int degrees) {
    if (TurnMap::normalised(degrees) == 0 || TurnMap::fittedRect(picture, label).isEmpty())
        return stored;
    const QRect shape = TurnMap::markRect(shapeOf(stored, numberWidth), label, picture, degrees);
    QRect around = storedFor(shape, numberWidth);
    // Too near the left edge for the number label: the rectangle begins at 0 and keeps
    // the outline's right edge; the outline loses what the label takes, or, where not
    // even its least width is left, keeps that beside a narrowed label. An outline so
    // near the edge that not even that is left is moved right until it is.
    if (around.x() < 0) {
        const int least = 2 * margin + spacing + 2 * shapeLeast;
        around = QRect(0, around.y(), qMax(around.x() + around.width(), least), around.height());
    }
    // Too near the top for the margin: the rectangle begins at 0 and keeps the outline's
    // bottom edge, and at least the smaller of its height and shapeLeast.
    if (around.y() < 0) {
        const int least = 2 * margin + qMin(shape.height(), shapeLeast);
        around = QRect(around.x(), 0, around.width(), qMax(around.y() + around.height(), least));
    }
    return around;
}

}  // namespace MarkerLayout
