#include "imageoperation.h"

#include "fileoperation.h"
#include "logging.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>
#include <QTransform>

namespace {

// The path as it is spelled on disk: the exact path when it exists, otherwise the file
// of the same name in the same folder matched without regard to case.
QString onDisk(const QString& path) {
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return FileOperation::resolveCaseInsensitive(QString(), path);
    return FileOperation::resolveCaseInsensitive(path.left(slash + 1), path.mid(slash + 1));
}

// The size of a picture of the given size fitted into box, as QImage::scaled makes it.
QSize fitSize(const QSize& size, const QSize& box) {
    QSize fitted = size.scaled(box, Qt::KeepAspectRatio);
    fitted.rwidth() = qMax(fitted.width(), 1);
    fitted.rheight() = qMax(fitted.height(), 1);
    return fitted;
}

// A copy QPainter can draw on, keeping the pixels.
QImage paintable(const QImage& image) {
    switch (image.format()) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
            return image;
        default:
            return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                                 : QImage::Format_RGB32);
    }
}

// The orientation the JPEG decoder reads from the EXIF block of IFD0, as EXIF numbers it.
int orientationFromTransformation(QImageIOHandler::Transformations t) {
    switch (int(t)) {
        case QImageIOHandler::TransformationMirror:
            return 2;
        case QImageIOHandler::TransformationRotate180:
            return 3;
        case QImageIOHandler::TransformationFlip:
            return 4;
        case QImageIOHandler::TransformationFlipAndRotate90:
            return 5;
        case QImageIOHandler::TransformationRotate90:
            return 6;
        case QImageIOHandler::TransformationMirrorAndRotate90:
            return 7;
        case QImageIOHandler::TransformationRotate270:
            return 8;
        default:
            return 1;
    }
}

// Writes the 2250-pixel copy, the 1000-pixel copy scaled from it and the 200-pixel copy
// scaled from that, and returns the icon.
QImage writeThumbnailChain(const QImage& large, const PhotoFiles& photo, int size) {
    ImageOperation::saveImage(large, photo.thumb2250Path);
    const QImage medium = ImageOperation::scaledToFit(large, ImageOperation::mediumSide);
    ImageOperation::saveImage(medium, photo.thumbPath);
    const QImage small = ImageOperation::scaledToFit(medium, ImageOperation::smallSide);
    ImageOperation::saveImage(small, photo.thumb100Path);
    return ImageOperation::drawOverlay(small, photo.cropRect, size, photo.cropShape, photo.useCount);
}

}  // namespace

// ---- PhotoFiles ----

PhotoFiles::PhotoFiles(const Image& image)
    : name(image.getName()),
      type(image.getType()),
      thumbPath(image.thumbPath()),
      thumb100Path(image.thumb100Path()),
      thumb2250Path(image.thumb2250Path()),
      cropRect(image.getRect()),
      cropShape(image.getShape()),
      useCount(image.useCount()) {
    const QString file = image.filePath();
    albumDir = file.left(file.size() - name.size());
}

QString PhotoFiles::filePath() const {
    return FileOperation::resolveCaseInsensitive(albumDir, name);
}

// ---- loading and orientation ----

QImage ImageOperation::loadImage(const QString& path) {
    QImageReader reader(onDisk(path));
    return reader.read();
}

QImage ImageOperation::loadImageToFit(const QString& path, const QSize& box) {
    QImageReader reader(onDisk(path));
    // Accurate inverse DCT and smooth filtering for the last step after the decoder's
    // reduced-scale decode.
    reader.setQuality(100);
    if (box.isEmpty())
        return reader.read();
    const QSize stored = reader.size();
    const bool sizeKnown = stored.isValid() && !stored.isEmpty();
    if (sizeKnown && fitSize(stored, box) != stored)
        reader.setScaledSize(fitSize(stored, box));
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // Formats whose decoder cannot scale, or a size the header did not tell.
    const QSize target = fitSize(sizeKnown ? stored : image.size(), box);
    if (image.size() != target)
        image = image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

int ImageOperation::getDirection(const QString& path) {
    QFile file(onDisk(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qCDebug(lcCore) << "文件不存在" << path;
        return 1;
    }
    const int orientation = getDirection(&file);
    if (orientation != 1)
        qCDebug(lcCore) << "找到方向了" << orientation << path;
    return orientation;
}

int ImageOperation::getDirection(QIODevice* device) {
    QImageReader reader(device);
    return orientationFromTransformation(reader.transformation());
}

QImage ImageOperation::rotateImage(const QImage& image, int orientation) {
    int degrees = 0;
    switch (orientation) {
        case 3:
            degrees = 180;
            break;
        case 6:
            degrees = 90;
            break;
        case 8:
            degrees = 270;
            break;
        default:
            return image;
    }
    qCDebug(lcCore) << "旋转图片旋转图片" << orientation;
    return image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
}

// ---- thumbnails ----

QPixmap ImageOperation::makeThumbnails(const Image& image, int size) {
    return QPixmap::fromImage(makeThumbnailsImage(PhotoFiles(image), size));
}

QImage ImageOperation::makeThumbnailsImage(const PhotoFiles& photo, int size) {
    const QString source = photo.filePath();
    if (!FileOperation::isFile(source))
        return QImage();
    const QImage large = loadImageToFit(source, QSize(largeSide, largeSide));
    if (large.isNull())
        return QImage();
    return writeThumbnailChain(large, photo, size);
}

QImage ImageOperation::makeThumbnailsFrom(const QImage& picture, const PhotoFiles& photo, int size) {
    if (picture.isNull())
        return QImage();
    return writeThumbnailChain(scaledToFit(picture, largeSide), photo, size);
}

QPixmap ImageOperation::getThumb(const Image& image, int size) {
    return QPixmap::fromImage(getThumbImage(PhotoFiles(image), size));
}

QImage ImageOperation::getThumbImage(const PhotoFiles& photo, int size) {
    QImage picture;
    if (FileOperation::isFile(photo.thumb100Path))
        picture = loadImage(photo.thumb100Path);
    if (picture.isNull()) {
        // Missing (or unreadable) small copy: decode the photo once, at the size of the
        // largest copy that is missing, and derive the smaller copies from it.
        const QString source = photo.filePath();
        qCDebug(lcCore) << "sizesizesizesize" << size << photo.name << "来自原图";
        if (!FileOperation::isFile(photo.thumb2250Path)) {
            picture = loadImageToFit(source, QSize(largeSide, largeSide));
            saveImage(picture, photo.thumb2250Path);
        }
        if (!FileOperation::isFile(photo.thumbPath)) {
            picture = picture.isNull() ? loadImageToFit(source, QSize(mediumSide, mediumSide))
                                       : scaledToFit(picture, mediumSide);
            saveImage(picture, photo.thumbPath);
        }
        picture = picture.isNull() ? loadImageToFit(source, QSize(smallSide, smallSide))
                                   : scaledToFit(picture, smallSide);
        saveImage(picture, photo.thumb100Path);
    }
    return drawOverlay(picture, photo.cropRect, size, photo.cropShape, photo.useCount);
}

QPixmap ImageOperation::getWebViewThumb(const Image& image, int size) {
    return QPixmap::fromImage(getWebViewThumbImage(PhotoFiles(image), size));
}

QImage ImageOperation::getWebViewThumbImage(const PhotoFiles& photo, int size) {
    if (photo.type != SELE)
        qCDebug(lcCore) << "出错：网页中的照片不是来自成品！" << photo.name;
    QImage picture;
    if (FileOperation::isFile(photo.thumbPath))
        picture = loadImage(photo.thumbPath);
    if (picture.isNull()) {
        picture = loadImageToFit(photo.filePath(), QSize(mediumSide, mediumSide));
        saveImage(picture, photo.thumbPath);
    }
    return drawOverlay(picture, photo.cropRect, size, photo.cropShape, 0);
}

// ---- overlays ----

QImage ImageOperation::drawOverlay(const QImage& image, const QRect& crop, int size, bool ellipse,
                                   int useCount) {
    if (image.isNull())
        return image;
    QImage picture = image;
    if (size > 0 && (image.width() > size || image.height() > size))
        picture = scaledToFit(image, size);
    if (hasCropFrame(crop)) {
        const QSize frameSpace = fitSize(image.size(), QSize(mediumSide, mediumSide));
        picture = drawCropFrame(picture, mapRect(frameSpace, crop, picture.size()), ellipse);
    }
    return drawUseBadge(padToSquare(picture), useCount);
}

QRect ImageOperation::mapRect(const QImage& from, const QRect& rect, const QImage& to) {
    return mapRect(from.size(), rect, to.size());
}

QRect ImageOperation::mapRect(const QSize& from, const QRect& rect, const QSize& to) {
    if (from.width() <= 0 || from.height() <= 0)
        return QRect();
    const double fx = double(to.width()) / from.width();
    const double fy = double(to.height()) / from.height();
    return QRect(int(rect.left() * fx), int(rect.top() * fy), int(rect.width() * fx),
                 int(rect.height() * fy));
}

QRect ImageOperation::mapRectToSize(const QImage& image, const QRect& rect, int side) {
    if (image.isNull())
        return QRect();
    return mapRect(image.size(), rect, fitSize(image.size(), QSize(side, side)));
}

bool ImageOperation::hasCropFrame(const QRect& rect) {
    return !rect.isEmpty() && rect != QRect(QPoint(0, 0), QPoint(0, 0));
}

QImage ImageOperation::drawCropFrame(const QImage& image, const QRect& rect, bool ellipse) {
    if (image.isNull())
        return image;
    QImage out = paintable(image);
    QPainter painter(&out);
    painter.setPen(QPen(QColor(32, 45, 98), 2));
    painter.setBrush(Qt::NoBrush);
    if (ellipse)
        painter.drawEllipse(rect);
    else
        painter.drawRect(rect);
    return out;
}

QImage ImageOperation::padToSquare(const QImage& image) {
    if (image.isNull())
        return image;
    const int side = qMax(image.width(), image.height());
    const QImage photo = scaledToFit(image, qMax(side - 2, 1));
    QImage square(side, side, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    QPainter painter(&square);
    if (side > 4)
        painter.fillRect(QRect(2, 2, side - 4, side - 4), Qt::white);
    painter.drawImage(QPoint((side - photo.width()) / 2, (side - photo.height()) / 2), photo);
    return square;
}

QImage ImageOperation::drawUseBadge(const QImage& image, int useCount) {
    if (useCount <= 0 || image.isNull())
        return image;
    const int width = useCount > 100 ? 20 : (useCount > 10 ? 12 : 7);
    const QRect badge(6, image.height() - 13, width, 13);
    QImage out = paintable(image);
    QPainter painter(&out);
    painter.setBrush(QColor(5, 5, 5));
    painter.drawRect(badge);
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(QPen(QColor(246, 42, 53), 1));
    painter.drawText(badge, Qt::AlignCenter, QString::number(useCount));
    return out;
}

QImage ImageOperation::shadeOutsideCrop(int album, const QImage& image, const QRect& rect, bool ellipse) {
    if (album != SELE || image.isNull())
        return image;
    if (!(rect.width() > 20 && rect.height() > 20))
        return image;
    QImage out = paintable(image);
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    path.addRect(out.rect());
    if (ellipse)
        path.addEllipse(rect);
    else
        path.addRect(rect);
    QPainter painter(&out);
    painter.setBrush(QColor(0, 0, 0, 180));
    painter.drawPath(path);
    return out;
}

// ---- files ----

bool ImageOperation::saveImage(const QImage& image, const QString& path, const char* format, int quality) {
    if (image.isNull() || path.isEmpty())
        return false;
    QByteArray fmt = format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1();
    if (fmt.isEmpty())
        fmt = "jpg";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QImageWriter writer(&file, fmt);
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

QImage ImageOperation::scaledToFit(const QImage& image, int side, Qt::TransformationMode mode) {
    if (image.isNull() || side <= 0)
        return image;
    const QSize target = fitSize(image.size(), QSize(side, side));
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, mode);
}
