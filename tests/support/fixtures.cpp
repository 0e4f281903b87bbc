/*
 * Builds photos in memory, writes them into order folders and measures what later became of them.
 * The JPEG makers paint an image and encode it into a byte array; two of them then edit the
 * encoded bytes to get files that are small but costly to decode. The folder helpers put such
 * files on disk or switch the open order, which is state shared through OrderPaths. The red corner
 * painted by jpegBytes is the kind of marker that redArea and redShare look for in a picture.
 */
#include "fixtures.h"

#include "exif.h"
#include "orderpaths.h"
#include "turnmap.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

namespace fixtures {

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian) {
    return standin::withExifOrientation(jpeg, orientation, bigEndian);
}

QByteArray jpegBytes(const QSize& size, int orientation, bool bigEndian, const QColor& color, int quality) {
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, color);
    g.setColorAt(1, color.darker(250));
    p.fillRect(img.rect(), g);
    // The marker covers a quarter of each side, 16 x 12 pixels of a 64 x 48 photo; qMax keeps it
    // at least one pixel for sides under 4.
    p.fillRect(QRect(0, 0, qMax(1, size.width() / 4), qMax(1, size.height() / 4)), Qt::red);
    p.end();
    QByteArray data;
    QBuffer buf(&data);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", quality);
    // The pixels are never turned here: the orientation is only a tag, which a reader has to
    // apply.
    return orientation > 0 ? withExifOrientation(data, orientation, bigEndian) : data;
}

bool writeJpeg(const QString& path, const QSize& size, int orientation, bool bigEndian, const QColor& color) {
    // The result is not checked here, as a folder that could not be made shows up as the open
    // failing.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    return f.write(jpegBytes(size, orientation, bigEndian, color)) > 0;
}

QString makeOrderFolder(const QString& root, const QMap<QString, QStringList>& albums, const QSize& size) {
    QString base = QDir::fromNativeSeparators(root);
    if (!base.endsWith('/'))
        base += '/';
    QDir().mkpath(base);
    for (auto it = albums.begin(); it != albums.end(); ++it) {
        // Made for each album, even one with no names, which gives an empty album folder.
        QDir().mkpath(base + it.key());
        for (const QString& name : it.value())
            writeJpeg(base + it.key() + '/' + name, size);
    }
    return base;
}

void addSensorNoise(QImage& img, QRandomGenerator& rng, int amplitude) {
    for (int y = 0; y < img.height(); ++y) {
        // Reading the line as QRgb needs 32 bits a pixel, hence the RGB32 precondition.
        QRgb* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            // With amplitude 8, bounded(17) gives 0 to 16 and n runs from -8 to 8. The same n goes
            // to all three channels, so the noise changes brightness rather than hue, except where
            // a channel is clamped.
            const int n = int(rng.bounded(2 * amplitude + 1)) - amplitude;
            const QRgb v = line[x];
            line[x] = qRgb(qBound(0, qRed(v) + n, 255), qBound(0, qGreen(v) + n, 255),
                           qBound(0, qBlue(v) + n, 255));
        }
    }
}

QByteArray cameraLikeJpeg(const QSize& size, quint32 seed, int quality) {
    // The hues, shapes and noise all draw from this one generator, so adding or moving a draw
    // changes the pictures made from existing seeds.
    QRandomGenerator rng(seed);
    const int w = size.width();
    const int h = size.height();
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(rng.bounded(360), 80, 190));
    {
        // The inner block ends the painter before the noise pass writes to the image's memory.
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 24; ++i) {
            p.setBrush(QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(150), 60 + rng.bounded(190)));
            // For a width of 1200 the horizontal radius is 40 plus 0 to 300. The + 1 keeps the
            // bound above zero when the size is under 4.
            p.drawEllipse(QPointF(rng.bounded(w), rng.bounded(h)), w / 30 + rng.bounded(w / 4 + 1),
                          h / 30 + rng.bounded(h / 3 + 1));
        }
    }
    addSensorNoise(img, rng, 8);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", quality);
    return bytes;
}

bool makeAlbumFolders(const QString& base) {
    // The open order changes first, and it stays changed when a folder below cannot be made.
    if (!OrderPaths::setOrderBase(base))
        return false;
    for (const QString& d : {OrderPaths::originalDir(), OrderPaths::thumbDir(), OrderPaths::thumb100Dir(),
                             OrderPaths::thumb2250Dir(), OrderPaths::fineDir(), OrderPaths::fineThumbDir(),
                             OrderPaths::fineThumb100Dir(), OrderPaths::fineThumb2250Dir()}) {
        if (!QDir().mkpath(d))
            return false;
    }
    return true;
}

QString nextOrder(const QString& root, int& counter) {
    // The counter moves on even when the folders fail, so a further call tries a new name. From 0
    // the first folder is "order1/"; root comes without a trailing slash.
    const QString base = root + QStringLiteral("/order%1/").arg(++counter);
    return makeAlbumFolders(base) ? base : QString();
}

QByteArray progressiveJpeg(int repeats) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setProgressiveScanWrite(true);
    if (!writer.write(image))
        return QByteArray();
    // FF DA starts a scan and FF D9 ends the picture. Within compressed data an FF byte is
    // followed by a stuffed 00 or a restart marker, so neither search can hit picture data.
    const int lastScan = bytes.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const int end = bytes.lastIndexOf(QByteArray("\xFF\xD9", 2));
    if (lastScan < 0 || end < lastScan)
        return QByteArray();
    const QByteArray scan = bytes.mid(lastScan, end - lastScan);
    // The copies go in before the end marker, since a decoder stops there. With repeats 3 the last
    // scan is present four times; with 0 the bytes come back unchanged.
    return bytes.left(end) + scan.repeated(repeats) + bytes.mid(end);
}

QByteArray headerBomb(int width, int height) {
    QByteArray bytes = jpegBytes(QSize(16, 16), 0, false, QColor(40, 120, 200), 50);
    // The baseline frame header: FF C0, length (2), precision (1), height (2), width (2).
    const int sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return QByteArray();
    // Both fields are big-endian 16-bit numbers: a height of 50000 (0xC350) is stored as C3 50,
    // and values above 65535 lose their upper bits. The scan data still describes 16 x 16 pixels.
    bytes[sof + 5] = char(height >> 8);
    bytes[sof + 6] = char(height & 0xff);
    bytes[sof + 7] = char(width >> 8);
    bytes[sof + 8] = char(width & 0xff);
    return bytes;
}

QStringList filesNamed(const QString& root, const QString& name) {
    QStringList out;
    QDirIterator it(root, {name}, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool putFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A short write counts as failure, while empty data succeeds because 0 equals 0.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

namespace {

// The margins let a red altered by compression or scaling, such as (230, 40, 35), still count.
bool isRed(QRgb p) {
    return qRed(p) > 200 && qGreen(p) < 90 && qBlue(p) < 90;
}

}  // namespace

QRect redArea(const QImage& picture) {
    QRect area;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (isRed(picture.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

double redShare(const QImage& picture, const QRect& area) {
    if (area.isEmpty())
        return 0;
    // If the area misses the picture, this is empty and the loops do not run.
    const QRect inside = area & picture.rect();
    qint64 red = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            red += isRed(picture.pixel(x, y)) ? 1 : 0;
    }
    // Divides by the whole area, not the part inside: a 10 x 10 area half off the picture is at
    // most 0.5.
    return double(red) / (double(area.width()) * area.height());
}

// The tolerance is inclusive and applies to edges, not sizes: a rectangle moved by 2 and widened
// by 1 has its right edge 3 away, which fails a tolerance of 2.
bool nearRect(const QRect& a, const QRect& b, int tolerance) {
    return qAbs(a.left() - b.left()) <= tolerance && qAbs(a.top() - b.top()) <= tolerance &&
           qAbs(a.right() - b.right()) <= tolerance && qAbs(a.bottom() - b.bottom()) <= tolerance;
}

QImage shownOnLabel(const QImage& picture, const QSize& label) {
    QImage shown(label, QImage::Format_RGB32);
    shown.fill(Qt::white);
    // The fitted rectangle already carries the aspect ratio, so the scaling below fills it
    // exactly.
    const QRect at = TurnMap::fittedRect(picture.size(), label);
    QPainter painter(&shown);
    painter.drawImage(at.topLeft(),
                      picture.scaled(at.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return shown;
}

}  // namespace fixtures
