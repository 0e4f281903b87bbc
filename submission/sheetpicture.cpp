/*
 * Keeps the pictures of a sheet's HTML within limits of format, bytes, pixels and JPEG scans, and
 * decodes them for the page. capPage parses the page for the places where addresses can stand,
 * turns their byte offsets into character positions, and reads each data: address with references
 * and escapes resolved. An embedded picture that fails the check is replaced by an empty address;
 * one that passes stays, or moves out under a key when a scheme is given. For printing,
 * loadForPrint fetches the bytes and decodeShown scales them to the declared box. The shared state
 * there is a Budget, charged before any pixels are decoded.
 */
#include "sheetpicture.h"

#include "core/fileoperation.h"
#include "core/untrustedfile.h"
#include "submission/sheetaccess.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QImageWriter>
#include <QMutex>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSet>
#include <QVector>

#include <algorithm>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <gumbo.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The picture formats a sheet shows: those whose size both this client and the web view
// read from the header. Vector pictures (which may hold further pictures) are not among them.
bool isSheetFormat(const QByteArray& format) {
    // The format comes from the reader; bytes it does not recognise give an empty name and fail
    // here too.
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp";
}

// The named character references that can spell a data: address or its payload.
QChar namedReference(const QString& name) {
    // Names are case-sensitive, as in HTML: "Tab" is known, "tab" is not. The table is built once,
    // on first use.
    static const QHash<QString, QChar> names{
        {QStringLiteral("amp"), QLatin1Char('&')},   {QStringLiteral("AMP"), QLatin1Char('&')},
        {QStringLiteral("lt"), QLatin1Char('<')},    {QStringLiteral("LT"), QLatin1Char('<')},
        {QStringLiteral("gt"), QLatin1Char('>')},    {QStringLiteral("GT"), QLatin1Char('>')},
        {QStringLiteral("quot"), QLatin1Char('"')},  {QStringLiteral("QUOT"), QLatin1Char('"')},
        {QStringLiteral("apos"), QLatin1Char('\'')}, {QStringLiteral("colon"), QLatin1Char(':')},
        {QStringLiteral("comma"), QLatin1Char(',')}, {QStringLiteral("semi"), QLatin1Char(';')},
        {QStringLiteral("sol"), QLatin1Char('/')},   {QStringLiteral("plus"), QLatin1Char('+')},
        {QStringLiteral("equals"), QLatin1Char('=')}, {QStringLiteral("period"), QLatin1Char('.')},
        {QStringLiteral("Tab"), QLatin1Char('\t')},  {QStringLiteral("NewLine"), QLatin1Char('\n')},
        {QStringLiteral("lpar"), QLatin1Char('(')},  {QStringLiteral("rpar"), QLatin1Char(')')},
        {QStringLiteral("percnt"), QLatin1Char('%')}, {QStringLiteral("num"), QLatin1Char('#')},
    };
    // A null character means an unknown name; readChar then takes the "&" as plain text.
    return names.value(name, QChar());
}

// The value of a hexadecimal digit; -1 for any other character.
int hexValue(QChar c) {
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

bool isHex(QChar c) {
    return hexValue(c) >= 0;
}

// One QChar holds a single UTF-16 unit, so zero, surrogates and everything above them become the
// replacement character. That loses nothing the address search needs, since "data:" is plain
// ASCII: 0x64 gives "d", 0x1F600 gives U+FFFD.
QChar codePoint(uint value) {
    return value > 0 && value < 0xD800 ? QChar(ushort(value)) : QChar(QChar::ReplacementCharacter);
}

// Reads one character of the page as the web view will see it: a character reference
// (in markup) or a CSS escape (in a style) is taken as the character it stands for.
// Returns the character and sets next to the position after it.
QChar readChar(const QString& html, int pos, int end, int* next) {
    // Needs pos < end. Each path sets next beyond pos, which is what lets the loops in capPage
    // end.
    const QChar c = html.at(pos);
    if (c == QLatin1Char('&') && pos + 1 < end) {
        if (html.at(pos + 1) == QLatin1Char('#')) {
            int i = pos + 2;
            const bool hex = i < end && (html.at(i) == QLatin1Char('x') || html.at(i) == QLatin1Char('X'));
            if (hex)
                ++i;
            const int digits = i;
            uint value = 0;
            // Eight digits at most keep the value within 32 bits, in hexadecimal as well. "&#100;"
            // gives 1, 10, 100, thus "d", and next lands six characters on; "&#x64;" gives 6 * 16
            // + 4, the same letter.
            while (i < end && (hex ? isHex(html.at(i)) : hexValue(html.at(i)) >= 0 && hexValue(html.at(i)) < 10) && i - digits < 8)
                value = value * (hex ? 16 : 10) + uint(hexValue(html.at(i++)));
            if (i > digits) {
                // The semicolon is optional after a numeric reference, but a named one is only
                // accepted with it.
                if (i < end && html.at(i) == QLatin1Char(';'))
                    ++i;
                *next = i;
                return codePoint(value);
            }
        } else {
            int i = pos + 1;
            while (i < end && i - pos <= 8 && html.at(i).isLetter())
                ++i;
            if (i < end && html.at(i) == QLatin1Char(';')) {
                const QChar named = namedReference(html.mid(pos + 1, i - pos - 1));
                if (!named.isNull()) {
                    *next = i + 1;
                    return named;
                }
            }
        }
    }
    if (c == QLatin1Char('\\') && pos + 1 < end) {
        int i = pos + 1;
        uint value = 0;
        // A CSS escape has up to six hexadecimal digits, and one blank after them belongs to it:
        // "\64 ata:" reads as "data:".
        while (i < end && isHex(html.at(i)) && i - pos <= 6)
            value = value * 16 + uint(hexValue(html.at(i++)));
        if (i > pos + 1) {
            if (i < end && html.at(i).isSpace())
                ++i;
            *next = i;
            return codePoint(value);
        }
        *next = pos + 2;
        // A backslash before any other character stands for that character itself.
        return html.at(pos + 1);
    }
    *next = pos + 1;
    return c;
}

// Whether a data: address may start at pos: it does not continue a word ("metadata:").
bool startsAddress(const QString& html, int pos, int zoneStart) {
    if (pos == zoneStart)
        return true;
    const QChar before = html.at(pos - 1);
    return !(before.isLetterOrNumber() || before == QLatin1Char('-') || before == QLatin1Char('_') ||
             before == QLatin1Char('.'));
}

// A part of the page where addresses are: an attribute's value as written (with its
// quotes) or the text of a style element. For an img element's src, box is the size the
// element gives the picture.
struct Zone {
    int start = 0;  // in bytes of the page's UTF-8 text, then in characters of the page
    int end = 0;
    bool pictureSource = false;
    // Zones outside img elements keep the invalid default size of -1 by -1, and a missing
    // attribute gives 0, so users test each side for > 0.
    QSize box;
};

// An img element's width or height attribute in pixels; 0 when missing or not in pixels.
int pixelLength(const GumboElement& element, const char* name) {
    const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
    if (!attribute)
        return 0;
    const QByteArray value = QByteArray(attribute->value).trimmed();
    int digits = 0;
    // Six digits at most, so toInt cannot overflow; a seventh stays in the rest and makes the
    // length unusable. "120px" gives 120, while "50%", "12.5" and "1234567" give 0.
    while (digits < value.size() && digits < 6 && value.at(digits) >= '0' && value.at(digits) <= '9')
        ++digits;
    const QByteArray rest = value.mid(digits).trimmed();
    if (digits == 0 || !(rest.isEmpty() || rest == "px"))
        return 0;
    return value.left(digits).toInt();
}

// The zones of the page, found as an HTML5 parser finds them: every attribute of every
// element (template contents included) and the text of every style element. Text,
// comments and the raw text of other elements are left out. The tree is walked without
// recursion, however deep the page nests. With the img elements' declared sizes, and the
// addresses of those that declare none.
QVector<Zone> addressZones(const QByteArray& utf8, QHash<QUrl, QSize>* boxes, QSet<QUrl>* unsized) {
    QVector<Zone> zones;
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;  // the page is read, not reported on
    // The tree's original_value and original_text point into utf8, which must stay alive and
    // unchanged until the walk is done.
    GumboOutput* output = gumbo_parse_with_options(&options, utf8.constData(), size_t(utf8.size()));
    if (!output)
        return zones;
    const char* base = utf8.constData();
    const auto offsetOf = [base](const char* at) { return int(at - base); };
    // An explicit stack takes the place of recursion, so deep nesting costs heap memory and not
    // call stack.
    QVector<const GumboNode*> pending{output->document};
    while (!pending.isEmpty()) {
        const GumboNode* node = pending.takeLast();
        const GumboVector* children = nullptr;
        if (node->type == GUMBO_NODE_DOCUMENT) {
            children = &node->v.document.children;
        } else if (node->type == GUMBO_NODE_ELEMENT || node->type == GUMBO_NODE_TEMPLATE) {
            const GumboElement& element = node->v.element;
            children = &element.children;
            const bool img = element.tag == GUMBO_TAG_IMG && element.tag_namespace == GUMBO_NAMESPACE_HTML;
            QSize box;
            if (img)
                box = QSize(pixelLength(element, "width"), pixelLength(element, "height"));
            for (unsigned a = 0; a < element.attributes.length; ++a) {
                const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[a]);
                const GumboStringPiece& raw = attribute->original_value;
                const bool source = img && qstrcmp(attribute->name, "src") == 0;
                // A data: picture gets its size with the address that stands in its place.
                if (source &&
                    qstrnicmp(QByteArray(attribute->value).trimmed().constData(), "data:", 5) != 0) {
                    const QUrl url(QString::fromUtf8(attribute->value).trimmed());
                    // One positive side is enough for a box. If several img elements name the same
                    // address, the last one in document order sets the box; an address also used
                    // without a size is sorted out at the end of capPage.
                    if (box.width() > 0 || box.height() > 0)
                        boxes->insert(url, box);
                    else
                        unsized->insert(url);
                }
                // A value from the page's own text; one made up by the parser has no place.
                if (raw.length == 0 || raw.data < base || raw.data + raw.length > base + utf8.size())
                    continue;
                Zone zone;
                zone.start = offsetOf(raw.data);
                zone.end = zone.start + int(raw.length);
                zone.pictureSource = source;
                zone.box = box;
                zones.append(zone);
            }
        } else if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_CDATA ||
                   node->type == GUMBO_NODE_WHITESPACE) {
            const GumboNode* parent = node->parent;
            const GumboStringPiece& raw = node->v.text.original_text;
            if (parent && parent->type == GUMBO_NODE_ELEMENT && parent->v.element.tag == GUMBO_TAG_STYLE &&
                raw.length > 0 && raw.data >= base && raw.data + raw.length <= base + utf8.size()) {
                Zone zone;
                zone.start = offsetOf(raw.data);
                zone.end = zone.start + int(raw.length);
                zones.append(zone);
            }
        }
        if (children) {
            // Pushed last to first, so that takeLast hands the children out in document order.
            for (unsigned c = children->length; c > 0; --c)
                pending.append(static_cast<const GumboNode*>(children->data[c - 1]));
        }
    }
    // The zones hold plain offsets and no pointers into the tree, so they outlive it.
    gumbo_destroy_output(&options, output);
    // The parser may move nodes, for example content misplaced in a table, so tree order need not
    // be text order. capPage copies the page forwards only and depends on ascending starts.
    std::sort(zones.begin(), zones.end(), [](const Zone& a, const Zone& b) { return a.start < b.start; });
    return zones;
}

// The zones' byte offsets in the UTF-8 text turned into character positions of the page.
void toCharacters(const QString& html, QVector<Zone>& zones) {
    // Pointers to all starts and ends are sorted together, so a single pass over the page converts
    // them in place. In a page beginning with "é" and a quote, the quote is at byte 2 but at
    // character 1.
    QVector<int*> offsets;
    offsets.reserve(zones.size() * 2);
    for (Zone& zone : zones) {
        offsets.append(&zone.start);
        offsets.append(&zone.end);
    }
    std::sort(offsets.begin(), offsets.end(), [](const int* a, const int* b) { return *a < *b; });
    // The size is measured because it must match what toUtf8 wrote for the parser; a different
    // count would shift every later position.
    static const int kLoneSurrogateBytes = QString(QChar(0xD800)).toUtf8().size();
    int bytes = 0;
    int i = 0;
    const int n = html.size();
    for (int* offset : offsets) {
        const int wanted = *offset;
        while (bytes < wanted && i < n) {
            const ushort u = html.at(i).unicode();
            if (u < 0x80) {
                bytes += 1;
            } else if (u < 0x800) {
                bytes += 2;
            } else if (QChar::isHighSurrogate(u) && i + 1 < n &&
                       QChar::isLowSurrogate(html.at(i + 1).unicode())) {
                // A surrogate pair is two characters of the string but four bytes of UTF-8, hence
                // the extra step of i.
                bytes += 4;
                ++i;
            } else if (QChar::isSurrogate(u)) {
                bytes += kLoneSurrogateBytes;
            } else {
                bytes += 3;
            }
            ++i;
        }
        *offset = i;
    }
}

// The closing bracket is here for url(data:...) in a style, where no quote marks the end.
bool isEndOfUnquoted(QChar c) {
    return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
           c == QLatin1Char('>') || c == QLatin1Char(')');
}

}  // namespace

namespace SheetPicture {

// Returns ok = false when there is no comma or the payload is over kMaxBytes. An empty payload is
// still ok, so "data:," decodes without error and it is isSheetPicture that turns it down.
Data decodeDataUrl(const QString& address) {
    Data out;
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return out;
    const int comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return out;
    QString header = address.mid(5, comma - 5).trimmed();
    const bool base64 = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
    // Takes off the seven characters of ";base64": "image/png;base64" leaves "image/png".
    if (base64)
        header.chop(7);
    QString payload = address.mid(comma + 1);
    if (base64) {
        payload.remove(QRegularExpression(QStringLiteral("\\s")));
        // Checked before decoding so that an oversized payload is not allocated twice. Four
        // characters carry three bytes; the extra 3 leaves room for padding, and the exact size is
        // checked after decoding.
        if (qint64(payload.size()) / 4 * 3 > kMaxBytes + 3)
            return out;
        out.payload = QByteArray::fromBase64(payload.toLatin1());
    } else {
        // A byte takes at most three characters ("%41"), so a longer text must decode to more than
        // kMaxBytes.
        if (qint64(payload.size()) > 3 * kMaxBytes)
            return out;
        out.payload = QByteArray::fromPercentEncoding(payload.toUtf8());
    }
    if (out.payload.size() > kMaxBytes) {
        out.payload.clear();
        return out;
    }
    // The media type is only what the address claims; isSheetPicture goes by the bytes.
    out.mediaType = header.section(QLatin1Char(';'), 0, 0).trimmed().toLower().toLatin1();
    out.ok = true;
    return out;
}

Data decodeDataUrl(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return Data();
    return decodeDataUrl(url.toString(QUrl::FullyEncoded));
}

// Decides from the header and the JPEG markers, without decoding pixels, so it is cheap enough to
// run before every decode.
bool isSheetPicture(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxBytes)
        return false;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!isSheetFormat(reader.format()))
        return false;
    const QSize size = reader.size();
    // The product is taken in 64 bits: 70000 by 70000 is 4.9 billion and would overflow an int.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > kMaxPixels)
        return false;
    // Formats other than JPEG count 0 scans.
    return jpegScanCount(bytes) <= kMaxScans;
}

// Walks the marker segments without decoding. A progressive JPEG can hold many scans, each costing
// a decoder another pass, which neither byte nor pixel size reveals. Counting stops once the limit
// is passed, so the result is at most stopAfter + 1 for a limit of zero or more.
int jpegScanCount(const QByteArray& bytes, int stopAfter) {
    const auto* b = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 n = bytes.size();
    if (n < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return 0;
    int scans = 0;
    qint64 i = 2;
    while (i + 1 < n) {
        if (b[i] != 0xFF) {
            ++i;  // the coded data of a scan
            continue;
        }
        const uchar marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;  // fill byte
            continue;
        }
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;  // a stuffed byte or a marker without a segment
            continue;
        }
        if (marker == 0xD9)
            break;  // the end of the picture: a decoder reads no further
        if (marker == 0xDA && ++scans > stopAfter)
            break;
        if (i + 3 >= n)
            break;
        // A segment's length includes its own two bytes but not the marker: bytes 00 10 mean 16,
        // so i moves 18. After a scan's header the loop goes through the coded data byte by byte.
        i += 2 + ((qint64(b[i + 2]) << 8) | b[i + 3]);
    }
    return scans;
}

// A wider test than isSheetPicture: it also answers true for formats a sheet does not show, and
// sets no limits.
bool looksLikePicture(const QByteArray& bytes) {
    if (bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WEBP")
        return true;
    // The explicit length is needed because the signatures contain zero bytes, where a plain C
    // string would end.
    if (bytes.startsWith(QByteArray("\0\0\1\0", 4)) || bytes.startsWith(QByteArray("\0\0\2\0", 4)))
        return true;  // an icon or cursor
    QBuffer buffer;
    buffer.setData(bytes.left(64 * 1024));
    buffer.open(QIODevice::ReadOnly);
    return !QImageReader::imageFormat(&buffer).isEmpty();
}

QImage decode(const QByteArray& bytes) {
    if (!isSheetPicture(bytes))
        return QImage();
    return QImage::fromData(bytes);
}

// The totals and the keys already charged change together, so both are guarded by the one mutex.
struct Budget::State {
    QMutex mutex;
    QSet<QString> keys;
    qint64 shownPixels = 0, decodedPixels = 0, bytes = 0;
    qint64 maxShownPixels = 0, maxDecodedPixels = 0, maxBytes = 0;
};

Budget::Budget(qint64 shownPixels, qint64 decodedPixels, qint64 bytes) : m_state(std::make_shared<State>()) {
    m_state->maxShownPixels = shownPixels;
    m_state->maxDecodedPixels = decodedPixels;
    m_state->maxBytes = bytes;
}

// Charges a picture once per key: a repeated key is accepted at no cost, whatever sizes come with
// it. The lock spans check and addition, so two threads cannot both take the last of the budget.
bool Budget::take(const QString& key, qint64 shownPixels, qint64 decodedPixels, qint64 bytes) {
    State& s = *m_state;
    QMutexLocker lock(&s.mutex);
    if (s.keys.contains(key))
        return true;
    // All three limits must hold before anything is added. With 80 of 100 shown pixels used, a
    // picture of 30 is refused and leaves the totals as they were, and one of 20 still fits.
    if (s.shownPixels + shownPixels > s.maxShownPixels ||
        s.decodedPixels + decodedPixels > s.maxDecodedPixels || s.bytes + bytes > s.maxBytes)
        return false;
    s.keys.insert(key);
    s.shownPixels += shownPixels;
    s.decodedPixels += decodedPixels;
    s.bytes += bytes;
    return true;
}

// Returns a null image when the bytes fail the check, the budget is used up or decoding fails.
// Pictures are only scaled down: one smaller than its box keeps its size.
QImage decodeShown(const QByteArray& bytes, const QSize& box, Budget* budget, const QString& key) {
    if (!isSheetPicture(bytes))
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    QSize shown = size;
    if (box.width() > 0 && box.height() > 0) {
        // 4000 by 3000 in a box of 200 by 200 becomes 200 by 150.
        if (size.width() > box.width() || size.height() > box.height())
            shown = size.scaled(box, Qt::KeepAspectRatio);
    } else if (box.width() > 0) {
        if (size.width() > box.width())
            shown = QSize(box.width(), int(qint64(size.height()) * box.width() / size.width()));
    } else if (box.height() > 0) {
        if (size.height() > box.height())
            shown = QSize(int(qint64(size.width()) * box.height() / size.height()), box.height());
    } else if (qMax(size.width(), size.height()) > kMaxShownSide) {
        // Without a declared size, the longer side is brought down to kMaxShownSide.
        shown = size.scaled(QSize(kMaxShownSide, kMaxShownSide), Qt::KeepAspectRatio);
    }
    // Integer division can leave a side at 0: 10000 by 10 at width 100 gives a height of 10 * 100
    // / 10000 = 0, raised here to 1.
    shown = shown.expandedTo(QSize(1, 1));
    // The charge covers the scaled pixels, the full pixels and the bytes. It comes before read(),
    // so a refused picture costs no decoding; one that then fails to decode stays charged.
    if (budget && !budget->take(key, qint64(shown.width()) * shown.height(),
                                qint64(size.width()) * size.height(), bytes.size()))
        return QImage();
    if (shown != size)
        reader.setScaledSize(shown);
    return reader.read();
}

QByteArray encodeForView(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // A JPEG decodes fastest in the view; a picture with transparency keeps it as a PNG.
    const bool opaque = !picture.hasAlphaChannel();
    QImageWriter writer(&buffer, opaque ? "jpeg" : "png");
    // PNG is lossless, so its quality value affects compression and not the look of the picture.
    writer.setQuality(opaque ? 92 : 50);
    return writer.write(picture) ? bytes : QByteArray();
}

// Reads a picture file's size from its header; an invalid size means it could not be read. Neither
// format nor limits are checked here.
QSize headerSize(const QString& path) {
    if (path.isEmpty())
        return QSize();
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    // lstat does not follow a symbolic link, so a link is turned down like a folder or a device.
    if (::lstat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return QSize();
    int fd = -1;
    do {
        // O_NOFOLLOW keeps the link rule at the moment of opening, and O_NONBLOCK keeps open from
        // waiting for a writer if the name has become a pipe.
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return QSize();
    struct stat opened {};
    // The same inode and device show that the opened file is the one lstat saw and was not swapped
    // in between.
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino ||
        opened.st_dev != before.st_dev) {
        ::close(fd);
        return QSize();
    }
    QFile file;
    // Once this succeeds, QFile owns the descriptor and closes it; on failure it must be closed
    // here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QSize();
    }
    return QImageReader(&file).size();
}

QImage loadForPrint(const QUrl& url, const QString& sheetDir, const QSize& box, Budget* budget) {
    const QString scheme = url.scheme().toLower();
    QByteArray bytes;
    if (scheme == QLatin1String("data")) {
        Data data = decodeDataUrl(url);
        if (!data.ok)
            return QImage();
        bytes = std::move(data.payload);
    } else {
        // Schemes other than data and file are refused outright, and a file must also be allowed
        // by SheetAccess for this sheet folder.
        if (scheme != QLatin1String("file") || !SheetAccess::mayLoad(url, sheetDir))
            return QImage();
        UntrustedFile::Result file = UntrustedFile::read(QDir::cleanPath(url.path()), kMaxBytes);
        if (file.status != UntrustedFile::Ok)
            return QImage();
        bytes = std::move(file.data);
    }
    // A quarter of the largest value leaves headroom, so the additions in Budget::take cannot
    // overflow.
    Budget unlimited(LLONG_MAX / 4, LLONG_MAX / 4, LLONG_MAX / 4);
    // The address is the budget key, so a picture repeated on the sheet is charged once.
    return decodeShown(bytes, box, budget ? budget : &unlimited, url.toString());
}

CappedPage capPage(const QString& html, const QString& pictureScheme) {
    static const QString kData = QStringLiteral("data:");
    static const QString kEmpty = QStringLiteral("data:,");
    CappedPage page;
    QSet<QUrl> unsized;  // shown at their own size somewhere: decoded at it everywhere
    QVector<Zone> zones = addressZones(html.toUtf8(), &page.boxes, &unsized);
    toCharacters(html, zones);
    QString out;
    int copied = 0;
    for (const Zone& zone : qAsConst(zones)) {
        const int zoneEnd = zone.end;
        // Starts after what has already been replaced, in case two zones cover the same text;
        // going back would copy it twice.
        int pos = qMax(zone.start, copied);
        while (pos < zoneEnd) {
            const QChar c = html.at(pos);
            // Only a "d" (or a reference or escape that may stand for one) starts an address.
            if (c.toLower() != QLatin1Char('d') && c != QLatin1Char('&') && c != QLatin1Char('\\')) {
                ++pos;
                continue;
            }
            if (!startsAddress(html, pos, zone.start)) {
                ++pos;
                continue;
            }
            int at = pos;
            // Matching goes through readChar, so "&#100;ata:" is found like "data:". After a
            // mismatch the search moves on by one character only, as another start may lie within
            // the part just tried.
            int matched = 0;
            while (matched < kData.size() && at < zoneEnd) {
                int next = at;
                const QChar read = readChar(html, at, zoneEnd, &next);
                if (read.toLower() != kData.at(matched))
                    break;
                ++matched;
                at = next;
            }
            if (matched < kData.size()) {
                ++pos;
                continue;
            }
            // The address runs to the quote that opened it, else to the end of an unquoted value.
            // Blanks before the address do not count: the view drops them from an address.
            int before = pos - 1;
            while (before >= zone.start && html.at(before).isSpace())
                --before;
            // Null when nothing but blanks precedes the address in its zone; it then counts as
            // unquoted.
            const QChar opener = before >= zone.start ? html.at(before) : QChar();
            const bool quoted = opener == QLatin1Char('"') || opener == QLatin1Char('\'');
            QString address = kData;
            int end = at;
            while (end < zoneEnd) {
                const QChar raw = html.at(end);
                // Within quotes only the same quote written plainly ends the address; one written
                // as a reference is part of it.
                if (quoted ? raw == opener : isEndOfUnquoted(raw))
                    break;
                int next = end;
                const QChar read = readChar(html, end, zoneEnd, &next);
                // Unquoted, a quote written as a reference ends it too (url(&quot;...&quot;)).
                if (!quoted && (read == QLatin1Char('"') || read == QLatin1Char('\'')))
                    break;
                address += read;
                end = next;
            }
            Data data = decodeDataUrl(address);
            if (!data.ok || !isSheetPicture(data.payload)) {
                // Copies the text up to the address and puts the empty one in its place:
                // src="data:text/plain,x" becomes src="data:,". Setting copied to end drops the
                // old address but keeps its closing quote.
                out += html.midRef(copied, pos - copied);
                out += kEmpty;
                copied = end;
            } else if (!pictureScheme.isEmpty()) {
                // The key is made from the content, so the same picture embedded twice gets one
                // key and one entry in page.pictures.
                const QString key =
                    pictureScheme + QStringLiteral(":///") +
                    QString::fromLatin1(
                        QCryptographicHash::hash(data.payload, QCryptographicHash::Sha1).toHex());
                out += html.midRef(copied, pos - copied);
                out += key;
                copied = end;
                if (zone.pictureSource && (zone.box.width() > 0 || zone.box.height() > 0))
                    page.boxes.insert(QUrl(key), zone.box);
                else
                    unsized.insert(QUrl(key));
                // The payload is moved away here, so the hash above has to be taken first.
                page.pictures.insert(key, std::move(data.payload));
            }
            pos = end;
        }
    }
    // Done after all zones, because the use without a size may come before or after the one with a
    // box. An address without a box is decoded at its own size, within the general limit.
    for (const QUrl& url : qAsConst(unsized))
        page.boxes.remove(url);
    // Any replacement leaves copied above 0, so 0 means the page is returned unchanged.
    if (copied == 0) {
        page.html = html;
        return page;
    }
    out += html.midRef(copied);
    page.html = out;
    return page;
}

QString capDataAddresses(const QString& html) {
    return capPage(html).html;
}

// Accepts a single path component. Two dots anywhere are refused, so "a..jpg" is turned down as
// well.
bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

// The finished photos come first, in their order, followed by photos that only the products name,
// marked UNUSED.
QList<Image> sheetPhotos(const QList<Image>& finished, const QList<Product>& submitProducts,
                         const QList<Product>& products) {
    QList<Image> photos = finished;
    QSet<QString> known;
    for (const Image& photo : finished)
        known.insert(photo.getName());
    const auto addUsed = [&](const Product& product) {
        for (const QString& entry : product.picpath) {
            const QString key = FileOperation::fileNameLowerSuffix(entry);
            if (!isPlainName(key) || known.contains(key))
                continue;
            // Recorded at once, so a photo shared by several products is added a single time.
            known.insert(key);
            Image kept;
            kept.setType(UNUSED);
            kept.setName(key);
            photos.append(kept);
        }
    };
    // The list order sets the order of the added photos: submitted products first, each followed
    // by its children. Children are followed one level deep.
    for (const QList<Product>* list : {&submitProducts, &products}) {
        for (const Product& product : *list) {
            addUsed(product);
            for (const Product& child : product.children)
                addUsed(child);
        }
    }
    return photos;
}

}  // namespace SheetPicture
