#include "sheetpicture.h"

#include "core/fileoperation.h"
#include "core/untrustedfile.h"
#include "submission/sheetaccess.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The picture formats a sheet shows: those whose size both this client and the web view
// read from the header. Vector pictures (which may hold further pictures) are not among them.
bool isSheetFormat(const QByteArray& format) {
    return format == "png" || format == "jpeg" || format == "jpg" || format == "gif" || format == "bmp";
}

// The named character references that can spell a data: address or its payload.
QChar namedReference(const QString& name) {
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

QChar codePoint(uint value) {
    return value > 0 && value < 0xD800 ? QChar(ushort(value)) : QChar(QChar::ReplacementCharacter);
}

// Reads one character of the page as the web view will see it: a character reference
// (in markup) or a CSS escape (in a style) is taken as the character it stands for.
// Returns the character and sets next to the position after it.
QChar readChar(const QString& html, int pos, int end, int* next) {
    const QChar c = html.at(pos);
    if (c == QLatin1Char('&') && pos + 1 < end) {
        if (html.at(pos + 1) == QLatin1Char('#')) {
            int i = pos + 2;
            const bool hex = i < end && (html.at(i) == QLatin1Char('x') || html.at(i) == QLatin1Char('X'));
            if (hex)
                ++i;
            const int digits = i;
            uint value = 0;
            while (i < end && (hex ? isHex(html.at(i)) : hexValue(html.at(i)) >= 0 && hexValue(html.at(i)) < 10) && i - digits < 8)
                value = value * (hex ? 16 : 10) + uint(hexValue(html.at(i++)));
            if (i > digits) {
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
        while (i < end && isHex(html.at(i)) && i - pos <= 6)
            value = value * 16 + uint(hexValue(html.at(i++)));
        if (i > pos + 1) {
            if (i < end && html.at(i).isSpace())
                ++i;
            *next = i;
            return codePoint(value);
        }
        *next = pos + 2;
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

// The parts of the page where addresses are: the tags (with their attributes) and the
// contents of style elements. Text, comments and scripts are left out.
QList<QPair<int, int>> addressZones(const QString& html) {
    QList<QPair<int, int>> zones;
    const int n = html.size();
    int i = 0;
    while (i < n) {
        const int open = html.indexOf(QLatin1Char('<'), i);
        if (open < 0 || open + 1 >= n)
            break;
        if (html.midRef(open, 4) == QLatin1String("<!--")) {
            const int close = html.indexOf(QLatin1String("-->"), open + 4);
            i = close < 0 ? n : close + 3;
            continue;
        }
        const QChar first = html.at(open + 1);
        if (!first.isLetter() && first != QLatin1Char('/') && first != QLatin1Char('!')) {
            i = open + 1;
            continue;
        }
        // The tag, up to its ">" outside quotes.
        int j = open + 1;
        QChar quote;
        while (j < n) {
            const QChar c = html.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (c == QLatin1Char('>')) {
                break;
            }
            ++j;
        }
        zones.append({open, qMin(j + 1, n)});
        int nameEnd = open + 1;
        while (nameEnd < n && html.at(nameEnd).isLetterOrNumber())
            ++nameEnd;
        const QString name = html.mid(open + 1, nameEnd - open - 1).toLower();
        i = j + 1;
        if (name == QLatin1String("style") || name == QLatin1String("script") ||
            name == QLatin1String("textarea") || name == QLatin1String("title")) {
            // Raw content up to the closing tag: a style sheet holds addresses, the others none.
            const int close = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            const int contentEnd = close < 0 ? n : close;
            if (name == QLatin1String("style") && contentEnd > i)
                zones.append({i, contentEnd});
            i = contentEnd;
        }
    }
    return zones;
}

bool isEndOfUnquoted(QChar c) {
    return c.isSpace() || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<') ||
           c == QLatin1Char('>') || c == QLatin1Char(')');
}

}  // namespace

namespace SheetPicture {

Data decodeDataUrl(const QString& address) {
    Data out;
    if (!address.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return out;
    const int comma = address.indexOf(QLatin1Char(','));
    if (comma < 0)
        return out;
    QString header = address.mid(5, comma - 5).trimmed();
    const bool base64 = header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive);
    if (base64)
        header.chop(7);
    QString payload = address.mid(comma + 1);
    if (base64) {
        payload.remove(QRegularExpression(QStringLiteral("\\s")));
        if (qint64(payload.size()) / 4 * 3 > kMaxBytes + 3)
            return out;
        out.payload = QByteArray::fromBase64(payload.toLatin1());
    } else {
        if (qint64(payload.size()) > 3 * kMaxBytes)
            return out;
        out.payload = QByteArray::fromPercentEncoding(payload.toUtf8());
    }
    if (out.payload.size() > kMaxBytes) {
        out.payload.clear();
        return out;
    }
    out.mediaType = header.section(QLatin1Char(';'), 0, 0).trimmed().toLower().toLatin1();
    out.ok = true;
    return out;
}

Data decodeDataUrl(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
        return Data();
    return decodeDataUrl(url.toString(QUrl::FullyEncoded));
}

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
    return size.isValid() && !size.isEmpty() && qint64(size.width()) * size.height() <= kMaxPixels;
}

QImage decode(const QByteArray& bytes) {
    if (!isSheetPicture(bytes))
        return QImage();
    return QImage::fromData(bytes);
}

QSize headerSize(const QString& path) {
    if (path.isEmpty())
        return QSize();
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return QSize();
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return QSize();
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino ||
        opened.st_dev != before.st_dev) {
        ::close(fd);
        return QSize();
    }
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QSize();
    }
    return QImageReader(&file).size();
}

QImage loadForPrint(const QUrl& url, const QString& sheetDir) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data")) {
        const Data data = decodeDataUrl(url);
        return data.ok ? decode(data.payload) : QImage();
    }
    if (scheme != QLatin1String("file") || !SheetAccess::mayLoad(url, sheetDir))
        return QImage();
    const UntrustedFile::Result file = UntrustedFile::read(QDir::cleanPath(url.path()), kMaxBytes);
    return file.status == UntrustedFile::Ok ? decode(file.data) : QImage();
}

QString capDataAddresses(const QString& html) {
    static const QString kData = QStringLiteral("data:");
    static const QString kEmpty = QStringLiteral("data:,");
    QString out;
    int copied = 0;
    for (const auto& zone : addressZones(html)) {
        const int zoneEnd = zone.second;
        int pos = zone.first;
        while (pos < zoneEnd) {
            const QChar c = html.at(pos);
            // Only a "d" (or a reference or escape that may stand for one) starts an address.
            if (c.toLower() != QLatin1Char('d') && c != QLatin1Char('&') && c != QLatin1Char('\\')) {
                ++pos;
                continue;
            }
            if (!startsAddress(html, pos, zone.first)) {
                ++pos;
                continue;
            }
            int at = pos;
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
            while (before >= zone.first && html.at(before).isSpace())
                --before;
            const QChar opener = before >= zone.first ? html.at(before) : QChar();
            const bool quoted = opener == QLatin1Char('"') || opener == QLatin1Char('\'');
            QString address = kData;
            int end = at;
            while (end < zoneEnd) {
                const QChar raw = html.at(end);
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
            const Data data = decodeDataUrl(address);
            if (!data.ok || !isSheetPicture(data.payload)) {
                out += html.midRef(copied, pos - copied);
                out += kEmpty;
                copied = end;
            }
            pos = end;
        }
    }
    if (copied == 0)
        return html;
    out += html.midRef(copied);
    return out;
}

bool isPlainName(const QString& name) {
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QLatin1String(".."));
}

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
            known.insert(key);
            Image kept;
            kept.setType(UNUSED);
            kept.setName(key);
            photos.append(kept);
        }
    };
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
