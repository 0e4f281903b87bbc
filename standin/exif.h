// The EXIF orientation tag written into JPEG bytes, as cameras store it. The sample
// studio's photos and the tests' fixture pictures share this one writer.
#pragma once

#include <QByteArray>

namespace standin {

// The JPEG with an EXIF APP1 segment right after its start-of-image marker, whose
// IFD0 holds only the orientation tag (1 to 8), in big- or little-endian byte order.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = false);

}  // namespace standin
