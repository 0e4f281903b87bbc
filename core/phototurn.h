// Saving a turn the user gave a photo in the large view: the original rewritten turned,
// then its three copies (ImageOperation::turnPhoto). A free function of copied values, so
// that a window runs it on its pool and does the rest (records, icons, the service) on
// the GUI thread with the result.
#pragma once

#include "imageoperation.h"

#include <QImage>
#include <QSize>
#include <QString>

namespace PhotoTurn {

// What a turn save did.
struct Saved {
    QString name;     // the photo (its key)
    int degrees = 0;  // the turn asked for, clockwise positive
    QSize before;     // the original's stored size before the turn (invalid when unreadable)
    bool written = false;  // the original and its copies were rewritten turned
    QString error;    // why nothing was written, naming the photo; empty otherwise
};

// The picture turned by degrees, clockwise positive. A whole number of full turns gives
// the picture as it is; quarter and half turns are exact (no blur, no growth), also for
// angles beyond one turn or below zero.
QImage turned(const QImage& picture, int degrees);

// Rewrites the photo's original turned by degrees, then its three copies turned the same
// way. A whole number of full turns, or a photo without a name, writes nothing (a JPEG
// rewritten unturned would only lose quality). A refused turn (see
// ImageOperation::turnPhoto) writes nothing either and says why. Takes everything by
// value: callable from any thread while the window goes on.
Saved save(PhotoFiles photo, int degrees);

}  // namespace PhotoTurn
