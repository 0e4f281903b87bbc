// How a retouch marker of the mark tool is laid out, and how its stored rectangle relates
// to the outline it draws over the photo. A marker is stored by its whole rectangle on
// the tool's picture label (see MarkString): a margin of 10 pixels all round, the number
// label at its natural width on the left, 5 pixels of spacing, then the outline taking
// the rest. What the marker marks on the photo is its outline; the number label only
// names it.
//
// The marker (ZKMarker) lays its two parts out with parts(); a turn of the photo turns
// the outline and lays the number label out around it again with storedFor(), so the
// outline stays on the part of the photo it was drawn over.
//
// No widgets: the width of a number label is given (ZKMarker::numberWidth).
#pragma once

#include <QRect>
#include <QSize>

namespace MarkerLayout {

constexpr int margin = 10;  // around the number label and the outline
constexpr int spacing = 5;  // between them
// The outline's natural width: it keeps that much as long as the number label can give
// way, and only a marker too narrow for both shares what is left between them.
constexpr int shapeLeast = 9;

// Where the number label and the outline lie inside a marker of that size, in the
// marker's coordinates. Both are as high as the marker less its margins. A marker wide
// enough gives the number label its natural width (numberWidth) and the outline the
// rest; a narrower one keeps the outline at shapeLeast and narrows the label; one
// narrower still splits what is left in halves, the label taking the odd pixel.
struct Parts {
    QRect number;
    QRect shape;
};
Parts parts(const QSize& marker, int numberWidth);

// The outline of a marker stored as stored, on the picture label.
QRect shapeOf(const QRect& stored, int numberWidth);

// The stored rectangle of a marker whose outline lies at shape on the picture label:
// shapeOf(storedFor(shape, w), w) == shape for any shape of size 0 or more (an outline
// narrower than shapeLeast gets a number label as narrow). The rectangle may begin
// before 0 (see turned()).
QRect storedFor(const QRect& shape, int numberWidth);

// A marker stored as stored on the picture label of size label, over a photo whose size
// was picture before it was turned by degrees clockwise: the stored rectangle on the same
// label showing the turned photo, its outline over the part of the photo it lay on and
// its number label laid out to the left of it again. A stored rectangle never begins
// before 0 (the stored text cannot hold it): an outline too near the label's left edge
// for its number label keeps its right edge and gives up what the label needs (down to
// shapeLeast beside a narrowed label); one too near the top keeps its bottom edge. No
// turn, or nothing to map it on, gives stored as it is.
QRect turned(const QRect& stored, int numberWidth, const QSize& label, const QSize& picture, int degrees);

}  // namespace MarkerLayout
