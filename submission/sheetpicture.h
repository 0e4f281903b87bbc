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
#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>

#include <memory>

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

// The most scans a JPEG of a sheet may have. A progressive JPEG of a camera or an editor
// has about ten; each scan passes over the whole picture again, so one whose scans repeat
// thousands of times takes half a minute to decode, whatever its size.
constexpr int kMaxScans = 100;

// The longest side a sheet picture is decoded at when its page gives it no size: the width
// of an A4 page's printed area (17 cm) at the sheets' 96 dots per inch, so the picture
// fits the printed page as it is shown. The web view copies a picture whole each time it
// paints it, on the GUI thread, so a larger one costs every paint and shows nothing more.
constexpr int kMaxShownSide = 640;

// What one sheet may decode and hold in all: the pixels of its pictures at the size they
// are laid out (24 M, about 96 MB decoded), the pixels their headers claim (the decoding
// work, some thirty pictures of the largest size) and the bytes read for them.
constexpr qint64 kSheetShownPixels = qint64(24) * 1024 * 1024;
constexpr qint64 kSheetDecodedPixels = qint64(512) * 1024 * 1024;
constexpr qint64 kSheetBytes = qint64(128) * 1024 * 1024;

// The number of scans (start-of-scan markers) of a JPEG, counted from its markers without
// decoding; it stops counting past stopAfter. 0 for bytes that are no JPEG.
int jpegScanCount(const QByteArray& bytes, int stopAfter = kMaxScans);

// Whether bytes are a picture a sheet may show: a PNG, JPEG, GIF or BMP whose header
// gives a size within kMaxPixels, no more than kMaxBytes and, for a JPEG, no more than
// kMaxScans scans. Anything else (another format, a header without a size, a picture
// format inside a text) is not.
bool isSheetPicture(const QByteArray& bytes);

// Whether bytes look like a picture to a web view (any format it or this client decodes,
// told by the first bytes): such bytes are shown only as a sheet picture.
bool looksLikePicture(const QByteArray& bytes);

// The picture decoded, when isSheetPicture(bytes); a null image otherwise.
QImage decode(const QByteArray& bytes);

// What one sheet has decoded so far, shared by the threads that decode its pictures. Each
// picture (by its address) is counted once, however often the page asks for it.
class Budget {
public:
    Budget(qint64 shownPixels = kSheetShownPixels, qint64 decodedPixels = kSheetDecodedPixels,
           qint64 bytes = kSheetBytes);
    // Takes a picture's share, once per key: false (and nothing taken) when it would pass a limit.
    bool take(const QString& key, qint64 shownPixels, qint64 decodedPixels, qint64 bytes);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

// A sheet picture decoded at the size it is laid out: within box (a side of 0: as the
// other side gives; an empty box: no longer side than kMaxShownSide), never larger than
// it is, keeping its shape. Null when the bytes are no sheet picture or the picture does
// not fit the sheet's budget (key: its address). Runs on any thread.
QImage decodeShown(const QByteArray& bytes, const QSize& box, Budget* budget, const QString& key);

// A decoded picture as the bytes handed to a web view: a JPEG of high quality, or a
// quickly compressed PNG when it has transparency.
QByteArray encodeForView(const QImage& picture);

// The size in a picture file's header, read without following a link and without waiting
// on a FIFO or device: invalid when the path names no regular file or no picture.
QSize headerSize(const QString& path);

// A picture of a printed page: a data: address or a local file that SheetAccess::mayLoad
// allows for the sheet folder, read with the untrusted-file rule (never through a link,
// never blocking, at most kMaxBytes) and decoded when it passes isSheetPicture, at the
// size of box (as decodeShown) and within the budget when one is given. A null image for
// anything else, which the page shows as a lost picture.
QImage loadForPrint(const QUrl& url, const QString& sheetDir, const QSize& box = QSize(),
                    Budget* budget = nullptr);

// A page as a web view is given it.
struct CappedPage {
    QString html;
    // The pictures taken out of the page, by the address that now stands in their place.
    QHash<QString, QByteArray> pictures;
    // The size each picture is laid out at, by its address: an img element's width and
    // height attributes in pixels (0 where one is missing or not in pixels). A picture
    // that an img element shows at its own size somewhere has none.
    QHash<QUrl, QSize> boxes;
};

// The page's HTML with every data: address that is no sheet picture (too many bytes, too
// many pixels or scans, not a picture at all) replaced by the empty address "data:,",
// which shows as a lost picture. The page is read by an HTML5 tokenizer, as a browser
// reads it, so every attribute and style sheet is found however comments, quotes and
// tags are spelled; within them an address is found also when written with character
// references or CSS escapes. The text of the page is left alone.
// With a pictureScheme, each data: picture that stays is taken out of the page and its
// place given a short address of that scheme (the same picture, the same address), so the
// page's own loader decodes it, as any other picture, off the GUI thread. Runs on any thread.
CappedPage capPage(const QString& html, const QString& pictureScheme = QString());

// capPage(html).html.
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
