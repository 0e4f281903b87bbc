/*
 * Builds a 26-byte TIFF block in either byte order and splices it, wrapped as an APP1 segment, in
 * after the JPEG's first two bytes.
 */
#include "exif.h"

namespace standin {

namespace {

void put16(QByteArray& out, quint16 v, bool bigEndian) {
    if (bigEndian) {
        out += char(v >> 8);
        out += char(v & 0xff);
    } else {
        out += char(v & 0xff);
        out += char(v >> 8);
    }
}

void put32(QByteArray& out, quint32 v, bool bigEndian) {
    // Picks which half goes first; put16 orders the bytes within it, so 8 becomes 00 00 00 08 or
    // 08 00 00 00.
    put16(out, quint16(bigEndian ? v >> 16 : v & 0xffff), bigEndian);
    put16(out, quint16(bigEndian ? v & 0xffff : v >> 16), bigEndian);
}

}  // namespace

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian) {
    QByteArray tiff(bigEndian ? "MM" : "II");
    put16(tiff, 42, bigEndian);
    put32(tiff, 8, bigEndian);  // IFD0 right after the header
    put16(tiff, 1, bigEndian);  // one entry
    put16(tiff, 0x0112, bigEndian);
    put16(tiff, 3, bigEndian);  // SHORT
    put32(tiff, 1, bigEndian);
    put16(tiff, quint16(orientation), bigEndian);
    put16(tiff, 0, bigEndian);  // value padding
    put32(tiff, 0, bigEndian);  // no next IFD
    // The explicit length keeps the two NULs.
    const QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment;
    segment += char(0xFF);
    segment += char(0xE1);
    // Big-endian whatever the TIFF order; the length counts itself but not the marker: 32 + 2 =
    // 34.
    put16(segment, quint16(app1.size() + 2), true);
    return jpeg.left(2) + segment + app1 + jpeg.mid(2);
}

}  // namespace standin
