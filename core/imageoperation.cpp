#include "imageoperation.h"

#include "descriptor.h"
#include "fileoperation.h"
#include "logging.h"
#include "orderpaths.h"
#include "sharefolder.h"
#include "untrustedfile.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QMutex>

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QImageIOHandler>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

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

// Decoder warnings (a cut-off or damaged picture decodes into grey with a warning) are
// collected for the decode running on this thread; every other message goes on to the
// handler that was there before.
thread_local bool capturingWarnings = false;
thread_local int capturedWarnings = 0;
QtMessageHandler previousHandler = nullptr;

void warningCatcher(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (capturingWarnings && type == QtWarningMsg) {
        ++capturedWarnings;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, text);
}

// The picture decoded whole with its colour profile, or a null image when the decoder
// failed or warned.
QImage decodeCleanly(const QByteArray& bytes) {
    static QMutex installing;
    {
        QMutexLocker lock(&installing);
        static bool installed = false;
        if (!installed) {
            previousHandler = qInstallMessageHandler(warningCatcher);
            installed = true;
        }
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(false);
    capturingWarnings = true;
    capturedWarnings = 0;
    QImage picture = reader.read();
    capturingWarnings = false;
    return capturedWarnings == 0 ? picture : QImage();
}

// A JPEG ends with its end-of-image marker; a file cut off in transfer does not.
bool jpegComplete(const QByteArray& bytes) {
    if (!bytes.startsWith("\xff\xd8"))
        return true;  // not a JPEG: left to the decoder
    // Some cameras pad the file after the marker.
    int end = bytes.size();
    while (end > 2 && bytes.at(end - 1) == '\0')
        --end;
    return end >= 4 && bytes.at(end - 2) == '\xff' && bytes.at(end - 1) == '\xd9';
}

// Reads a picture from a file already open, scaled to fit inside box when box is not empty.
// For a whole decode the header's size is checked first: a picture beyond any camera's size is
// never decoded whole.
QImage readFitted(QImageReader& reader, const QSize& box) {
    const QSize stored = reader.size();
    if (box.isEmpty() && stored.isValid() &&
        qint64(stored.width()) * stored.height() > ImageOperation::maxPixels) {
        qCDebug(lcCore) << "picture too large to decode:" << reader.fileName() << stored;
        return QImage();
    }
    if (box.isEmpty())
        return reader.read();
    // Accurate inverse DCT and smooth filtering for the last step after the decoder's
    // reduced-scale decode.
    reader.setQuality(100);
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

// The file at path opened through the batch's folders: every folder below the root reached
// without a link, the name as spelled on disk, a regular file. -1 otherwise.
int openThrough(const ShareBatch& batch, const QString& path) {
    QString name;
    const ShareFolder* folder = batch.folderOf(path, &name);
    if (!folder)
        return -1;
    ShareFolder::Status status = ShareFolder::Ok;
    const int fd = folder->openFile(name, &status);
    if (fd >= 0 || status != ShareFolder::Missing)
        return fd;
    // The key "IMG_1.jpg" finds "IMG_1.JPG": spelled is asked only when the exact name is missing.
    const QString spelled = folder->spelled(name);
    return spelled == name ? -1 : folder->openFile(spelled);
}

// A picture of the share decoded from the very descriptor that was opened, scaled to fit box
// when it is not empty. A null image when anything on the way is a link, the file is not a
// regular one or it is larger than maxFileBytes.
QImage decodeOpened(int fd, const QSize& box) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size > ImageOperation::maxFileBytes)
        return QImage();
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return QImage();
    QImageReader reader(&file);
    return readFitted(reader, box);
}

QImage loadThrough(const ShareBatch& batch, const QString& path, const QSize& box = QSize()) {
    const int fd = openThrough(batch, path);
    if (fd < 0)
        return QImage();
    const Descriptor opened(fd);
    return decodeOpened(fd, box);
}

// Whether a copy of the photo is there to be read: a regular file whose folders below the
// order's folder are no links. A link planted on the share, at the copy or at its folder, is
// no copy of this order: it is never read, and the copy is made again in its place.
bool copyThere(const ShareBatch& batch, const QString& copy) {
    QString name;
    const ShareFolder* folder = batch.folderOf(copy, &name);
    return folder && folder->isFile(name);
}

// The photo's own file as the album holds it (a link is no photo).
QString originalOf(const PhotoFiles& photo) {
    return photo.albumDir + photo.name;
}

// The picture's format: the one given, else the path's suffix, else JPEG.
QByteArray formatFor(const QString& path, const char* format) {
    QByteArray fmt = format ? QByteArray(format) : QFileInfo(path).suffix().toLower().toLatin1();
    return fmt.isEmpty() ? QByteArrayLiteral("jpg") : fmt;
}

// The picture encoded in memory: the share then gets it in one write, not in the encoder's
// small pieces.
QByteArray encoded(const QImage& image, const QByteArray& format, int quality) {
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter writer(&out, format);
    writer.setQuality(quality);
    return writer.write(image) ? bytes : QByteArray();
}

// Writes bytes at path through the batch's folders, replacing the file whole; a folder removed
// since the batch opened it is opened again.
bool writeThrough(const ShareBatch& batch, const QByteArray& bytes, const QString& path) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString name;
        const ShareFolder* folder = batch.folderOf(path, &name);
        if (!folder)
            return false;
        const ShareFolder::Status status = folder->write(name, bytes);
        if (status != ShareFolder::Missing)
            return status == ShareFolder::Ok;
        batch.forget(path);
    }
    return false;
}

// ---- copies follow the photo's latest version ----
//
// Several writers make a photo's copies: the icon jobs (missing copies, and all three at a
// reload), the sheet and crop jobs (a missing 1000-pixel copy), the turn (after the original),
// on this machine and on others sharing the order. Each copy is made from the photo as one of
// them read it, and is put in place only while the photo is still that version; it looks again
// once its copies are in, and when a newer version came meanwhile it makes them again from that
// one. So whichever copy goes in last was made from the version standing at the photo's name
// by then, and a copy of an older version never stays over one of a newer.

// Which version of a photo stands at its name: the file (device and inode) and the share's
// stamps of its last change. A new version saved over the photo is another file under the name
// (a turn, another machine's save) or the same file with new stamps and, nearly always, size.
struct PhotoVersion {
    bool valid = false;
    // Only the file is known (a writer's own, just put in place): its stamps are taken at the
    // first look.
    bool fileOnly = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
};

PhotoVersion versionOf(int fd) {
    PhotoVersion version;
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return version;
    version.valid = true;
    version.device = st.st_dev;
    version.inode = st.st_ino;
    version.size = st.st_size;
    version.modified = st.st_mtim;
    version.changed = st.st_ctim;
    return version;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const PhotoVersion& a, const PhotoVersion& b) {
    return a.valid && b.valid && a.device == b.device && a.inode == b.inode;
}

bool sameVersion(const PhotoVersion& a, const PhotoVersion& b) {
    return sameFile(a, b) && a.size == b.size && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}

// Whether a file was last changed no earlier than a version of the photo: a copy made from that
// version, or from a later one, went in after it. The share's own clock stamps both.
bool changedSince(const struct stat& st, const PhotoVersion& version) {
    return st.st_ctim.tv_sec > version.changed.tv_sec ||
           (st.st_ctim.tv_sec == version.changed.tv_sec && st.st_ctim.tv_nsec >= version.changed.tv_nsec);
}

// The version of the photo standing at its name now. The photo is opened, not merely looked
// up: a network share then asks its server rather than answering from its cache.
PhotoVersion versionNow(const ShareBatch& batch, const PhotoFiles& photo) {
    const int fd = openThrough(batch, originalOf(photo));
    const Descriptor opened(fd);
    return versionOf(fd);
}

// The photo decoded to fit box, with the version that was read.
QImage readPhoto(const ShareBatch& batch, const PhotoFiles& photo, const QSize& box, PhotoVersion* version) {
    const int fd = openThrough(batch, originalOf(photo));
    const Descriptor opened(fd);
    *version = versionOf(fd);
    return version->valid ? decodeOpened(fd, box) : QImage();
}

QMutex copyHookLock;
std::atomic<bool> copyHookSet{false};
std::function<void(ImageOperation::CopyStep, const QString&)> copyHook;

void copyStep(ImageOperation::CopyStep step, const QString& name) {
    if (!copyHookSet.load())
        return;
    std::function<void(ImageOperation::CopyStep, const QString&)> hook;
    {
        QMutexLocker lock(&copyHookLock);
        hook = copyHook;
    }
    if (hook)
        hook(step, name);
}

using CopyFiles = QList<QPair<QString, QImage>>;

// What became of copies to be put in place.
enum class Placed {
    Current,    // all went in, and the photo is still the version they were made from
    Unwritten,  // the photo had changed before: none went in
    Stale,      // the photo changed while they went in: a newer version's copies may be replaced
};

// Puts copies of the photo in place, each replacing its file whole, while the photo is the
// version they were made from. They are encoded first, so the look at the photo comes right
// before the writes.
Placed placeCopies(const ShareBatch& batch, const PhotoFiles& photo, PhotoVersion from,
                   const CopyFiles& copies) {
    if (copies.isEmpty())
        return Placed::Current;
    QList<QPair<QString, QByteArray>> files;
    for (const auto& copy : copies)
        files.append({copy.first, copy.second.isNull()
                                      ? QByteArray()
                                      : encoded(copy.second, formatFor(copy.first, nullptr), 100)});
    copyStep(ImageOperation::CopiesMade, photo.name);
    const PhotoVersion now = versionNow(batch, photo);
    if (from.fileOnly && sameFile(now, from))
        from = now;
    if (!sameVersion(now, from))
        return Placed::Unwritten;
    copyStep(ImageOperation::CopiesChecked, photo.name);
    for (const auto& file : qAsConst(files)) {
        if (!file.second.isEmpty())
            writeThrough(batch, file.second, file.first);
    }
    return sameVersion(versionNow(batch, photo), from) ? Placed::Current : Placed::Stale;
}

// The 2250-pixel copy, the 1000-pixel copy scaled from it and the 200-pixel copy scaled from
// that; small receives the last.
CopyFiles copyChain(const QImage& large, const PhotoFiles& photo, QImage* small) {
    const QImage medium = ImageOperation::scaledToFit(large, ImageOperation::mediumSide);
    *small = ImageOperation::scaledToFit(medium, ImageOperation::smallSide);
    return {{photo.thumb2250Path, large}, {photo.thumbPath, medium}, {photo.thumb100Path, *small}};
}

// How often a photo's copies are made again while new versions keep coming.
constexpr int kCopyAttempts = 5;

// The photo's three copies made from the version standing at its name, and made again while a
// newer one comes meanwhile; the icon of the version they were made from, null when the photo
// cannot be read. A photo that changes at every attempt loses its copies rather than keep ones
// of a version gone: whoever needs a copy then makes it from the photo.
QImage remakeCopies(const ShareBatch& batch, const PhotoFiles& photo, int size) {
    QImage small;
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        PhotoVersion version;
        const QImage large =
            readPhoto(batch, photo, QSize(ImageOperation::largeSide, ImageOperation::largeSide), &version);
        if (large.isNull())
            return QImage();
        const CopyFiles copies = copyChain(large, photo, &small);
        if (placeCopies(batch, photo, version, copies) == Placed::Current)
            return ImageOperation::drawOverlay(small, photo.cropRect, size, photo.cropShape, photo.useCount);
    }
    qCDebug(lcCore) << "copies dropped, the photo keeps changing:" << photo.name;
    for (const QString& copy : {photo.thumb2250Path, photo.thumbPath, photo.thumb100Path}) {
        QString name;
        if (const ShareFolder* folder = batch.folderOf(copy, &name))
            folder->remove(name);
    }
    return ImageOperation::drawOverlay(small, photo.cropRect, size, photo.cropShape, photo.useCount);
}

// Puts copies made from a known version in place; when the photo has changed since, its copies
// are made from the version now standing instead. The icon of the copies that stand (null when
// none of size was asked for).
QImage placeOrRemake(const ShareBatch& batch, const PhotoFiles& photo, const PhotoVersion& from,
                     const CopyFiles& copies, const QImage& small, int size) {
    if (placeCopies(batch, photo, from, copies) != Placed::Current)
        return remakeCopies(batch, photo, size);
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
      orderDir(OrderPaths::orderBase()),
      cropRect(image.getRect()),
      cropShape(image.getShape()),
      useCount(image.useCount()) {
    const QString file = image.filePath();
    albumDir = file.left(file.size() - name.size());
}

QString PhotoFiles::filePath() const {
    // Spelled by what the album folder holds, reached below the order's folder without a link.
    const ShareFolder order(orderDir);
    QString rel;
    if (!name.isEmpty() && order.isOpen() && order.relative(albumDir + name, &rel)) {
        const QString spelled = order.spelled(rel);
        return albumDir + spelled.mid(spelled.lastIndexOf(QLatin1Char('/')) + 1);
    }
    return FileOperation::resolveCaseInsensitive(albumDir, name);
}

// ---- loading and orientation ----

bool ImageOperation::isOversized(const QString& path) {
    // Asked on the GUI thread after a picture failed to load: only a regular file is opened,
    // never through a link and without waiting, so a FIFO at the name cannot hold the window.
    const QByteArray name = QFile::encodeName(onDisk(path));
    if (name.isEmpty())
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    QFile file;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    const QSize size = QImageReader(&file).size();
    return size.isValid() && qint64(size.width()) * size.height() > maxPixels;
}

QString ImageOperation::oversizedText(const QString& name) {
    return QStringLiteral("图片") + name + QStringLiteral("的尺寸过大，无法打开");
}

QImage ImageOperation::loadImage(const QString& path) {
    QImageReader reader(onDisk(path));
    // The header's size is known before anything is decoded.
    return readFitted(reader, QSize());
}

QImage ImageOperation::loadImageToFit(const QString& path, const QSize& box) {
    QImageReader reader(onDisk(path));
    if (box.isEmpty()) {
        reader.setQuality(100);
        return reader.read();
    }
    return readFitted(reader, box);
}

QImage ImageOperation::loadImageInside(const QString& root, const QString& path) {
    return loadThrough(ShareBatch(root), path);
}

QImage ImageOperation::loadImageToFitInside(const QString& root, const QString& path, const QSize& box) {
    return loadThrough(ShareBatch(root), path, box);
}

QImage ImageOperation::loadImageInside(const ShareBatch& batch, const QString& path, const QSize& box) {
    return loadThrough(batch, path, box);
}

int ImageOperation::openInside(const ShareBatch& batch, const QString& path) {
    return openThrough(batch, path);
}

QSize ImageOperation::storedSizeInside(const QString& root, const QString& path) {
    QSize size;
    getDirectionInside(ShareBatch(root), path, &size);
    return size;
}

int ImageOperation::getDirectionInside(const ShareBatch& batch, const QString& path, QSize* storedSize) {
    if (storedSize)
        *storedSize = QSize();
    const int fd = openThrough(batch, path);
    if (fd < 0)
        return 1;
    const Descriptor opened(fd);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return 1;
    // One reader, one pass over the header for both.
    QImageReader reader(&file);
    const int orientation = orientationFromTransformation(reader.transformation());
    if (storedSize)
        *storedSize = reader.size();
    return orientation;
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

int ImageOperation::uprightDegrees(int orientation) {
    switch (orientation) {
        case 3:
            return 180;
        case 6:
            return 90;
        case 8:
            return 270;
        default:
            return 0;
    }
}

QSize ImageOperation::storedSize(const QString& path) {
    return QImageReader(onDisk(path)).size();
}

QSize ImageOperation::fittedSize(const QSize& size, const QSize& box) {
    return fitSize(size, box);
}

QImage ImageOperation::rotateImage(const QImage& image, int orientation) {
    const int degrees = uprightDegrees(orientation);
    if (degrees == 0)
        return image;
    qCDebug(lcCore) << "旋转图片旋转图片" << orientation;
    return image.transformed(QTransform().rotate(degrees), Qt::SmoothTransformation);
}

// ---- thumbnails ----

QPixmap ImageOperation::makeThumbnails(const Image& image, int size) {
    return QPixmap::fromImage(makeThumbnailsImage(PhotoFiles(image), size));
}

QImage ImageOperation::makeThumbnailsImage(const PhotoFiles& photo, int size) {
    return makeThumbnailsImage(photo, size, ShareBatch(photo.orderDir));
}

QImage ImageOperation::makeThumbnailsImage(const PhotoFiles& photo, int size, const ShareBatch& batch) {
    return remakeCopies(batch, photo, size);
}

QImage ImageOperation::makeThumbnailsFrom(const QImage& picture, const PhotoFiles& photo, int size) {
    return makeThumbnailsFrom(picture, photo, size, ShareBatch(photo.orderDir));
}

QImage ImageOperation::makeThumbnailsFrom(const QImage& picture, const PhotoFiles& photo, int size,
                                          const ShareBatch& batch) {
    if (picture.isNull())
        return QImage();
    QImage small;
    for (const auto& copy : copyChain(scaledToFit(picture, largeSide), photo, &small))
        saveImageInside(batch, copy.second, copy.first);
    return drawOverlay(small, photo.cropRect, size, photo.cropShape, photo.useCount);
}

void ImageOperation::setCopyStepHook(std::function<void(CopyStep, const QString& name)> hook) {
    QMutexLocker lock(&copyHookLock);
    copyHookSet.store(bool(hook));
    copyHook = std::move(hook);
}

QString ImageOperation::turnPhoto(const PhotoFiles& photo, const std::function<QImage(const QImage&)>& turn,
                                  bool turnCopies, int iconSize, QImage* icon) {
    return turnPhoto(photo, turn, turnCopies, iconSize, icon, ShareBatch(photo.orderDir));
}

QString ImageOperation::turnPhoto(const PhotoFiles& photo, const std::function<QImage(const QImage&)>& turn,
                                  bool turnCopies, int iconSize, QImage* icon, const ShareBatch& batch) {
    return turnFile(photo, turn, TurnDecision(), turnCopies, iconSize, icon, batch);
}

QString ImageOperation::turnPhotoIf(const PhotoFiles& photo, const TurnDecision& decide, int iconSize,
                                    QImage* icon, const ShareBatch& batch) {
    return turnFile(photo, nullptr, decide, false, iconSize, icon, batch);
}

QString ImageOperation::turnFile(const PhotoFiles& photo,
                                 const std::function<QImage(const QImage&)>& givenTurn,
                                 const TurnDecision& decide, bool turnCopies, int iconSize, QImage* icon,
                                 const ShareBatch& batch) {
    const QString refused = QStringLiteral("照片") + photo.name;
    // Everything goes through the order's folder and the album folder opened beneath it: the
    // original is read and replaced within that one folder, whatever happens to its path.
    QString albumRel;
    if (!batch.root().isOpen() || !batch.root().relative(photo.albumDir, &albumRel) || albumRel.isEmpty())
        return refused + QStringLiteral("不在订单文件夹中，未旋转");
    QString key;
    ShareFolder::Status reached = ShareFolder::Ok;
    const ShareFolder* album = batch.folderOf(originalOf(photo), &key, &reached);
    // An album folder that is a link is no folder of the order, wherever it leads.
    if (reached == ShareFolder::LinkMet || reached == ShareFolder::Outside)
        return refused + QStringLiteral("不在订单文件夹中，未旋转");
    if (!album)
        return refused + QStringLiteral("不存在，未旋转");
    // The key "IMG_1.jpg" finds "IMG_1.JPG": spelled is asked only when the exact name is missing.
    QString name = key;
    ShareFolder::Status opened = ShareFolder::Ok;
    int fd = album->openFile(name, &opened);
    if (opened == ShareFolder::Missing && (name = album->spelled(key)) != key)
        fd = album->openFile(name, &opened);
    if (opened == ShareFolder::LinkMet)
        return refused + QStringLiteral("是一个链接，未旋转");
    if (opened == ShareFolder::Missing || opened == ShareFolder::NotRegular)
        return refused + QStringLiteral("不存在，未旋转");
    if (fd < 0)
        return refused + QStringLiteral("无法读取，未旋转");
    // The photo's records as it will lie, and its turn.
    PhotoFiles turnedPhoto = photo;
    std::function<QImage(const QImage&)> turn = givenTurn;
    UntrustedFile::Result read;
    PhotoVersion readVersion;
    {
        const Descriptor file(fd);
        readVersion = versionOf(file.get());
        if (decide) {
            // The header comes first, through the same descriptor: the rest is read only for a
            // photo to be turned, and the header is then read from what the system holds.
            constexpr int headBytes = 256 * 1024;
            std::vector<char> start(static_cast<size_t>(headBytes));
            ssize_t got = -1;
            do {
                got = ::pread(file.get(), start.data(), start.size(), 0);
            } while (got < 0 && errno == EINTR);
            if (got < 0)
                return refused + QStringLiteral("无法读取，未旋转");
            const QByteArray head(start.data(), int(got));
            int orientation = 1;
            QSize stored;
            const auto probe = [&orientation, &stored](const QByteArray& bytes) {
                QBuffer buffer;
                buffer.setData(bytes);
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer);
                orientation = orientationFromTransformation(reader.transformation());
                stored = reader.size();
            };
            probe(head);
            // A header larger than its first part (a large colour profile before the size):
            // the whole photo tells it.
            const bool wholeNeeded = !stored.isValid() && got == headBytes;
            if (wholeNeeded) {
                read = UntrustedFile::readOpened(file.get(), maxFileBytes);
                if (read.status == UntrustedFile::Ok)
                    probe(read.data);
            }
            if (!decide(orientation, stored, &turnedPhoto, &turn))
                return QString();
            if (!wholeNeeded)
                read = UntrustedFile::readOpened(file.get(), maxFileBytes);
        } else {
            read = UntrustedFile::readOpened(file.get(), maxFileBytes);
        }
    }
    if (read.status == UntrustedFile::TooLarge)
        return refused + QStringLiteral("的尺寸过大，未旋转");
    if (read.status != UntrustedFile::Ok)
        return refused + QStringLiteral("无法读取，未旋转");
    const QByteArray& bytes = read.data;
    QByteArray format;
    {
        QBuffer probe;
        probe.setData(bytes);
        probe.open(QIODevice::ReadOnly);
        QImageReader reader(&probe);
        format = reader.format();
        const QSize size = reader.size();
        if (size.isValid() && qint64(size.width()) * size.height() > maxPixels)
            return refused + QStringLiteral("的尺寸过大，未旋转");
    }
    const QImage picture = jpegComplete(bytes) ? decodeCleanly(bytes) : QImage();
    if (picture.isNull() || format.isEmpty())
        return refused + QStringLiteral("不完整或已损坏，未旋转");

    QImage turned = turn(picture);
    turned.setColorSpace(picture.colorSpace());
    QByteArray encoded;
    {
        QBuffer out(&encoded);
        out.open(QIODevice::WriteOnly);
        QImageWriter writer(&out, format);
        writer.setQuality(100);
        if (!writer.write(turned))
            return refused + QStringLiteral("保存失败，原图未改变");
    }

    // The copies go first: should the program end before the original is in place, the
    // copies are made again from whatever original is there.
    CopyFiles kept;
    // A copy is read and removed only when no link stands on the way: a copy folder linked
    // elsewhere (out of the order, or to the album itself) is left as it is. The copies there
    // are turned with the photo only when each was made from the version read here or a later
    // one; when one is left from a version another machine saved over since, all three are
    // made from the turned picture.
    bool keepCopies = turnCopies;
    for (const QString& copy : {photo.thumb2250Path, photo.thumbPath, photo.thumb100Path}) {
        QString copyName;
        const ShareFolder* folder = batch.folderOf(copy, &copyName);
        if (!folder)
            continue;
        struct stat st {};
        if (keepCopies && folder->stat(copyName, &st) == ShareFolder::Ok && S_ISREG(st.st_mode)) {
            const QImage copyPicture = changedSince(st, readVersion) ? loadThrough(batch, copy) : QImage();
            if (copyPicture.isNull())
                keepCopies = false;
            else
                kept.append({copy, copyPicture});
        }
        folder->remove(copyName);
    }
    struct stat placed {};
    if (album->write(name, encoded, QFileDevice::Permissions(), &placed) != ShareFolder::Ok) {
        // The original is as it was: so are its copies.
        QImage small;
        const CopyFiles restored =
            keepCopies ? kept : copyChain(scaledToFit(picture, largeSide), photo, &small);
        placeOrRemake(batch, photo, readVersion, restored, small, 0);
        return refused + QStringLiteral("保存失败，原图未改变");
    }
    // The copies of the turned photo stand for the file this turn put in place, unless another
    // version took its name since: then they are made from that one.
    PhotoVersion written;
    written.valid = true;
    written.fileOnly = true;
    written.device = placed.st_dev;
    written.inode = placed.st_ino;
    QImage small;
    CopyFiles copies;
    if (keepCopies) {
        for (const auto& copy : qAsConst(kept))
            copies.append({copy.first, turn(copy.second)});
        if (!copies.isEmpty() && copies.last().first == photo.thumb100Path)
            small = copies.last().second;
    } else {
        copies = copyChain(scaledToFit(turned, largeSide), turnedPhoto, &small);
    }
    const QImage made = placeOrRemake(batch, turnedPhoto, written, copies, small, iconSize);
    if (icon)
        *icon = made;
    return QString();
}

QPixmap ImageOperation::getThumb(const Image& image, int size) {
    return QPixmap::fromImage(getThumbImage(PhotoFiles(image), size));
}

QImage ImageOperation::getThumbImage(const PhotoFiles& photo, int size) {
    return getThumbImage(photo, size, ShareBatch(photo.orderDir));
}

QImage ImageOperation::getThumbImage(const PhotoFiles& photo, int size, const ShareBatch& batch) {
    // A copy behind a link, or anything but a regular file at its name, reads as none.
    QImage picture = loadThrough(batch, photo.thumb100Path);
    for (int attempt = 0; picture.isNull() && attempt < kCopyAttempts; ++attempt) {
        // Missing (or unreadable) small copy: decode the photo once, at the size of the
        // largest copy that is missing, and derive the smaller copies from it.
        qCDebug(lcCore) << "sizesizesizesize" << size << photo.name << "来自原图";
        const bool largeMissing = !copyThere(batch, photo.thumb2250Path);
        const bool mediumMissing = !copyThere(batch, photo.thumbPath);
        const int side = largeMissing ? largeSide : (mediumMissing ? mediumSide : smallSide);
        PhotoVersion version;
        QImage made = readPhoto(batch, photo, QSize(side, side), &version);
        if (made.isNull())
            break;
        CopyFiles copies;
        if (largeMissing) {
            copies.append({photo.thumb2250Path, made});
            made = scaledToFit(made, mediumSide);
        }
        if (mediumMissing)
            copies.append({photo.thumbPath, made});
        made = scaledToFit(made, smallSide);
        copies.append({photo.thumb100Path, made});
        const Placed placed = placeCopies(batch, photo, version, copies);
        if (placed == Placed::Current)
            return drawOverlay(made, photo.cropRect, size, photo.cropShape, photo.useCount);
        if (placed == Placed::Stale)
            return remakeCopies(batch, photo, size);
        // A newer version came before these went in: its copies come with it, or are made here
        // from it.
        picture = loadThrough(batch, photo.thumb100Path);
    }
    return drawOverlay(picture, photo.cropRect, size, photo.cropShape, photo.useCount);
}

QPixmap ImageOperation::getWebViewThumb(const Image& image, int size) {
    return QPixmap::fromImage(getWebViewThumbImage(PhotoFiles(image), size));
}

QImage ImageOperation::getWebViewThumbImage(const PhotoFiles& photo, int size) {
    return getWebViewThumbImage(photo, size, ShareBatch(photo.orderDir));
}

QImage ImageOperation::getWebViewThumbImage(const PhotoFiles& photo, int size, const ShareBatch& batch) {
    // A sheet shows the photos products use: from the finished album, or kept in the
    // rejected album on purpose. Any other album is a fault worth a line.
    if (photo.type != SELE && photo.type != UNUSED)
        qCDebug(lcCore) << "出错：网页中的照片不是来自成品！" << photo.name;
    QImage picture = loadThrough(batch, photo.thumbPath);
    for (int attempt = 0; picture.isNull() && attempt < kCopyAttempts; ++attempt) {
        PhotoVersion version;
        const QImage made = readPhoto(batch, photo, QSize(mediumSide, mediumSide), &version);
        if (made.isNull())
            break;
        const Placed placed = placeCopies(batch, photo, version, {{photo.thumbPath, made}});
        if (placed == Placed::Current)
            return drawOverlay(made, photo.cropRect, size, photo.cropShape, 0);
        if (placed == Placed::Stale)
            remakeCopies(batch, photo, 0);
        picture = loadThrough(batch, photo.thumbPath);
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
    const QByteArray bytes = encoded(image, formatFor(path, format), quality);
    return !bytes.isEmpty() && FileOperation::writeFile(path, bytes);
}

bool ImageOperation::saveImageInside(const QString& root, const QImage& image, const QString& path,
                                     const char* format, int quality) {
    return saveImageInside(ShareBatch(root), image, path, format, quality);
}

bool ImageOperation::saveImageInside(const ShareBatch& batch, const QImage& image, const QString& path,
                                     const char* format, int quality) {
    if (image.isNull() || path.isEmpty())
        return false;
    const QByteArray bytes = encoded(image, formatFor(path, format), quality);
    return !bytes.isEmpty() && writeThrough(batch, bytes, path);
}

QImage ImageOperation::scaledToFit(const QImage& image, int side, Qt::TransformationMode mode) {
    if (image.isNull() || side <= 0)
        return image;
    const QSize target = fitSize(image.size(), QSize(side, side));
    if (target == image.size())
        return image;
    return image.scaled(target, Qt::IgnoreAspectRatio, mode);
}
