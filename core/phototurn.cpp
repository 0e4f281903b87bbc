#include "phototurn.h"

#include <QTransform>

namespace PhotoTurn {

QImage turned(const QImage& picture, int degrees) {
    if (picture.isNull() || degrees % 360 == 0)
        return picture;
    // Brought into 0 to 359 first: the transform is exact only for 90, 180 and 270 as
    // such (450 would blur and grow the picture).
    return picture.transformed(QTransform().rotate(((degrees % 360) + 360) % 360), Qt::FastTransformation);
}

Saved save(PhotoFiles photo, int degrees) {
    Saved saved;
    saved.name = photo.name;
    saved.degrees = degrees;
    if (photo.name.isEmpty() || degrees % 360 == 0)
        return saved;
    // The crop frame and the marks are turned from the size the photo had.
    saved.before = ImageOperation::storedSizeInside(photo.orderDir, photo.filePath());
    saved.error = ImageOperation::turnPhoto(
        photo, [degrees](const QImage& picture) { return turned(picture, degrees); }, true);
    saved.written = saved.error.isEmpty();
    return saved;
}

}  // namespace PhotoTurn
