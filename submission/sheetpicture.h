// The pictures of a printed sheet: which may be shown, read and decoded, by one rule for
// the web view on screen, the printout and the PDF.
//
// A sheet's own pictures are small: 88-pixel thumbnails, a barcode, a payment QR code and
// the marked copies, which are grabs of the mark tool's picture (about a screen's size).
// Anything far beyond that is not a sheet picture but a fault or an attack (a ready-made
// sheet from the web service that embeds a 20 MB picture, or a small PNG that claims
// 12000 x 12000 pixels and would take a gigabyte to decode), and is shown as a lost
// picture. Sizes are read from the picture's header; nothing is decoded before it passed.
//
// Widget-free; every function may run on any thread.
#pragma once

#include "core/image.h"
#include "products/product.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

namespace SheetPicture {

// The most one sheet picture may hold: bytes of the file or of a data: address's payload,
// and pixels as its header claims them (4096 x 4096, several times a screen-sized grab).
constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
constexpr qint64 kMaxPixels = qint64(4096) * 4096;

// What a data: address holds once decoded: its media type and payload. ok is false when
// the address is not a well-formed data: address or its payload passes kMaxBytes (judged
// from the address's length before anything is decoded).
struct Data {
    bool ok = false;
    QByteArray mediaType;
    QByteArray payload;
};
Data decodeDataUrl(const QUrl& url);
Data decodeDataUrl(const QString& address);

// Whether bytes are a picture a sheet may show: a PNG, JPEG, GIF or BMP whose header
// gives a size within kMaxPixels, and no more than kMaxBytes. Anything else (another
// format, a header without a size, a picture format inside a text) is not.
bool isSheetPicture(const QByteArray& bytes);

// The picture decoded, when isSheetPicture(bytes); a null image otherwise.
QImage decode(const QByteArray& bytes);

// The size in a picture file's header, read without following a link and without waiting
// on a FIFO or device: invalid when the path names no regular file or no picture.
QSize headerSize(const QString& path);

// A picture of a printed page: a data: address or a local file that SheetAccess::mayLoad
// allows for the sheet folder, read with the untrusted-file rule (never through a link,
// never blocking, at most kMaxBytes) and decoded when it passes isSheetPicture. A null
// image for anything else, which the page shows as a lost picture.
QImage loadForPrint(const QUrl& url, const QString& sheetDir);

// The page's HTML with every data: address that is no sheet picture (too many bytes, too
// many pixels, not a picture at all) replaced by the empty address "data:,", which shows
// as a lost picture. Addresses are found in tags and style sheets, also when written with
// character references or CSS escapes; the text of the page is left alone.
QString capDataAddresses(const QString& html);

// Whether a photo name from the web service names a file in its folder: not empty and
// without "/", "\" or "..". Any other name is a lost picture, never a path.
bool isPlainName(const QString& name);

// The photos a production sheet shows a picture of: the finished album, then every photo
// a printed product (or sub-product) uses that is not in the finished album, as a record
// of the rejected album: a used photo kept in "汰片/" is still on the sheet. Names are
// keyed with a lower-case suffix, each photo once; names that are no plain names are left out.
QList<Image> sheetPhotos(const QList<Image>& finished, const QList<Product>& submitProducts,
                         const QList<Product>& products);

}  // namespace SheetPicture
