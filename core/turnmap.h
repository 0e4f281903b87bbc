// Where a crop frame or a retouch mark lies once its photo has been turned by a quarter
// turn or a half turn. Both are kept in coordinates of a scaled picture, never of the
// photo's own pixels:
//
//   crop frame  whole pixels of the photo fitted into 1000 x 1000 (the 1000-pixel copy);
//   mark        pixels of the mark tool's picture label, the photo drawn fitted into the
//               label and centred in it.
//
// Turning the photo changes the picture those coordinates are read on: a frame kept as
// it was covers another part of the turned photo. These functions give the rectangle on
// the turned photo that covers the same part of the picture.
//
// Turns are in degrees clockwise, as the client turns photos (multiples of 90; any other
// angle is taken as no turn). No state, no widgets: callable from any thread.
#pragma once

#include <QRect>
#include <QSize>

namespace TurnMap {

// The turn reduced to 0, 90, 180 or 270; an angle that is no multiple of 90 gives 0.
int normalised(int degrees);

// The size of a picture of that size after the turn.
QSize turnedSize(const QSize& size, int degrees);

// A rectangle of a space of the given size (a pixel grid: x from 0 to width - 1), in the
// same space turned: the turned rectangle covers the same pixels.
QRect turnRect(const QRect& rect, const QSize& space, int degrees);

// A crop frame of a photo whose own size was picture before the turn, on the photo
// after the turn. The frame space (the photo fitted into 1000 x 1000) is worked out from
// the photo's size on both sides of the turn.
QRect cropFrame(const QRect& frame, const QSize& picture, int degrees);

// Where a picture of the given size lies in a label of the given size when the label
// shows it fitted (aspect ratio kept) and centred, as the mark tool lays it out.
QRect fittedRect(const QSize& picture, const QSize& label);

// A mark rectangle of the mark tool's label (of size label) over a photo whose own size
// was picture before the turn, on the same label showing the turned photo. A mark
// reaching past the photo's edge is carried along with it.
QRect markRect(const QRect& mark, const QSize& label, const QSize& picture, int degrees);

}  // namespace TurnMap
