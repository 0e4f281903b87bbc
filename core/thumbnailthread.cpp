#include "thumbnailthread.h"

#include "fileoperation.h"
#include "imagedata.h"
#include "logging.h"
#include "orderpaths.h"
#include "queuedcall.h"
#include "sharefolder.h"
#include "turnmap.h"
#include "untrustedfile.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QThreadPool>

#include <atomic>
#include <memory>
#include <utility>

#include <unistd.h>

bool g_fullScreenOpen = false;

namespace {

constexpr int iconSize = 100;

QList<PhotoFiles> photoFiles(const QList<Image>& images) {
    QList<PhotoFiles> files;
    files.reserve(images.size());
    for (const Image& image : images)
        files.append(PhotoFiles(image));
    return files;
}

// The "*.jpg" files of a folder of the order (any case), in directory order: regular files
// only. False when the folder is missing or a link stands on the way to it.
bool jpegFiles(const ShareFolder& order, const QString& folder, QStringList* names) {
    QString rel;
    return order.relative(folder, &rel) &&
           order.list(rel, names, QByteArrayLiteral(".jpg")) == ShareFolder::Ok;
}

// The batch of the icon jobs of an order: the jobs made while an earlier one of the same order
// is still pending share its folders, so an album's icons open the order's folder and each
// copy folder once, not once per photo. Made on the GUI thread; the folders are opened by the
// first job that runs.
std::shared_ptr<ShareBatch> iconBatch(const QString& orderDir) {
    static QMutex lock;
    static std::weak_ptr<ShareBatch> last;
    QMutexLocker locked(&lock);
    std::shared_ptr<ShareBatch> batch = last.lock();
    if (!batch || batch->rootPath() != orderDir) {
        batch = std::make_shared<ShareBatch>(orderDir);
        last = batch;
    }
    return batch;
}

// A picture for a view: one of the order's folder is read by the share's rule (nothing
// behind a link, decoded from the descriptor opened), any other as it is.
QImage loadPicture(const QString& orderDir, const QString& path, const QSize& box) {
    const ShareFolder order(orderDir);
    QString rel;
    if (order.isOpen() && order.relative(path, &rel))
        return ImageOperation::loadImageToFitInside(orderDir, path, box);
    return box.isEmpty() ? ImageOperation::loadImage(path) : ImageOperation::loadImageToFit(path, box);
}

// The album panel's icon from the photo's 200-pixel copy, decoded straight at the size
// it is drawn (the decoder scales while it reads), laid on the icon's square with its
// crop frame and use badge. Null when the copy is missing, unreadable or already
// smaller than an icon: the caller then takes the general way.
QImage iconFromSmallCopy(const PhotoFiles& photo, const ShareBatch& batch) {
    const int fd = ImageOperation::openInside(batch, photo.thumb100Path);
    if (fd < 0)
        return QImage();
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QImage();
    }
    QImageReader reader(&file);
    const QSize stored = reader.size();
    if (!stored.isValid() || qMax(stored.width(), stored.height()) < iconSize)
        return QImage();
    // The square has a border of two pixels; the picture fits inside the rest.
    const int inner = iconSize - 2;
    const QSize drawn = stored.scaled(inner, inner, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    reader.setScaledSize(drawn);
    QImage picture = reader.read();
    if (picture.isNull())
        return QImage();
    if (ImageOperation::hasCropFrame(photo.cropRect)) {
        const QSize frameSpace =
            stored.scaled(ImageOperation::mediumSide, ImageOperation::mediumSide, Qt::KeepAspectRatio);
        picture = ImageOperation::drawCropFrame(
            picture, ImageOperation::mapRect(frameSpace, photo.cropRect, picture.size()), photo.cropShape);
    }
    QImage square(iconSize, iconSize, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::black);
    {
        QPainter painter(&square);
        painter.fillRect(QRect(2, 2, iconSize - 4, iconSize - 4), Qt::white);
        painter.drawImage(QPoint((iconSize - picture.width()) / 2, (iconSize - picture.height()) / 2),
                          picture);
    }
    return ImageOperation::drawUseBadge(square, photo.useCount);
}

// The folders a sheet job works in, shared by its shares: the order's folder, where the
// photos' copies are read, and the sheet folder, written.
struct SheetFolders {
    SheetFolders(const QString& orderDir, const QString& sheetDir) : order(orderDir), sheet(sheetDir) {}
    ShareBatch order;
    ShareBatch sheet;
};

// The sheet pictures of a list of photos, each fitted into size x size. Each is written only
// into the sheet folder itself: a link planted there at a picture's name is replaced, never
// followed.
void writeSheetPictures(const QList<PhotoFiles>& photos, int begin, int end, int size,
                        const SheetFolders& folders) {
    for (int i = begin; i < end; ++i) {
        const PhotoFiles& photo = photos.at(i);
        ImageOperation::saveImageInside(folders.sheet,
                                        ImageOperation::getWebViewThumbImage(photo, size, folders.order),
                                        folders.sheet.rootPath() + photo.name);
    }
}

// Photos per share when a sheet job splits its list over the pool.
constexpr int kSheetShareMin = 16;

// What the shares of one split sheet job have in common: the last share to end reports.
struct SheetShares {
    std::shared_ptr<const SheetFolders> folders;
    std::atomic<int> remaining{0};
    std::function<void()> report;
    void done() {
        if (remaining.fetch_sub(1) == 1)
            report();
    }
};

class SheetShareJob : public QRunnable {
public:
    SheetShareJob(std::shared_ptr<SheetShares> shares, QList<PhotoFiles> photos, int begin, int end, int size)
        : m_shares(std::move(shares)), m_photos(std::move(photos)), m_begin(begin), m_end(end), m_size(size) {
        setAutoDelete(true);
    }
    void run() override {
        writeSheetPictures(m_photos, m_begin, m_end, m_size, *m_shares->folders);
        m_shares->done();
    }

private:
    std::shared_ptr<SheetShares> m_shares;
    QList<PhotoFiles> m_photos;  // shared copy of the job's list (implicitly shared, read only)
    int m_begin, m_end, m_size;
};

}  // namespace

// ---- making ----

ThumbnailThread::ThumbnailThread(Inputs, const Image& image, int index, int currentRow, QObject* receiver)
    : m_image(image),
      m_index(index),
      m_row(currentRow),
      m_receiver(receiver),
      m_kind(ThumbJobKind::ProductIconJob),
      m_batch(iconBatch(m_image.orderDir)) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, const QList<Image>& images, QObject* receiver, int size)
    : m_images(photoFiles(images)),
      m_receiver(receiver),
      m_size(size),
      m_kind(ThumbJobKind::SheetThumbsJob),
      m_sheetDir(OrderPaths::sheetDir()),
      m_marksDir(OrderPaths::marksDir()),
      m_designDir(OrderPaths::designDir()),
      m_designThumb100Dir(OrderPaths::designThumb100Dir()),
      m_orderDir(OrderPaths::orderBase()) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, const QList<Image>& images, QObject* receiver, int size,
                                 const QString& sheetDir)
    : ThumbnailThread(Inputs(), images, receiver, size) {
    m_sheetDir = sheetDir;
    if (!m_sheetDir.isEmpty() && !m_sheetDir.endsWith(QLatin1Char('/')))
        m_sheetDir += QLatin1Char('/');
    m_callerFolder = true;
}

ThumbnailThread::ThumbnailThread(Inputs, const QString& path, int index, QObject* receiver)
    : m_index(index), m_path(path), m_receiver(receiver), m_kind(ThumbJobKind::TemplateIconJob) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, QObject* receiver, const QString& path, bool isOriginal,
                                 bool fromFullScreen)
    : m_viewPath(path),
      m_fromFullScreen(fromFullScreen),
      m_isOriginal(isOriginal),
      m_receiver(receiver),
      m_kind(ThumbJobKind::ViewImageJob),
      m_orderDir(OrderPaths::orderBase()) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, const Image& image, int index, QObject* receiver,
                                 ThumbJobKind::Kind kind)
    : m_image(image),
      m_index(index),
      m_receiver(receiver),
      m_kind(kind == ThumbJobKind::PhotoIconRefreshJob ? ThumbJobKind::PhotoIconRefreshJob
                                                       : ThumbJobKind::PhotoIconJob),
      m_batch(iconBatch(m_image.orderDir)) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, int index, const QString& path, QObject* receiver)
    : m_receiver(receiver),
      m_kind(ThumbJobKind::CompareImageJob),
      m_comparePath(path),
      m_compareIndex(index),
      m_orderDir(OrderPaths::orderBase()) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, const Image& image, QObject* receiver, int size)
    : m_image(image),
      m_receiver(receiver),
      m_size(size),
      m_kind(ThumbJobKind::CropPreviewJob),
      m_cropsDir(OrderPaths::cropsDir()),
      m_batch(iconBatch(m_image.orderDir)) {
    setAutoDelete(true);
}

ThumbnailThread::ThumbnailThread(Inputs, int kind, QObject* receiver) : m_receiver(receiver) {
    setAutoDelete(true);
    if (kind != ThumbJobKind::UprightAllJob)
        return;
    m_kind = ThumbJobKind::UprightAllJob;
    // The album as it is now; the store may change while the job runs.
    m_images = photoFiles(ImageData::getInstance()->getCurrentSubList(SeleAll));
    m_orderDir = OrderPaths::orderBase();
}

void ThumbnailThread::start(QThreadPool* pool, ThumbnailThread* job) {
    if (!job)
        return;
    job->m_pool = pool ? pool : QThreadPool::globalInstance();
    job->m_pool->start(job, 0);
}

// ---- running ----

void ThumbnailThread::run() {
    switch (m_kind) {
        case ThumbJobKind::ProductIconJob:
            makeProductIcon();
            break;
        case ThumbJobKind::SheetThumbsJob:
            saveThumbs();
            break;
        case ThumbJobKind::TemplateIconJob:
            makeTemplateIcon();
            break;
        case ThumbJobKind::ViewImageJob:
            loadViewImage();
            break;
        case ThumbJobKind::PhotoIconJob:
            makePhotoIcon();
            break;
        case ThumbJobKind::CompareImageJob:
            loadCompareImage();
            break;
        case ThumbJobKind::CropPreviewJob:
            saveCropPreview();
            break;
        case ThumbJobKind::PhotoIconRefreshJob:
            refreshPhotoIcon();
            break;
        case ThumbJobKind::UprightAllJob:
            uprightAll();
            break;
        default:
            break;
    }
}

void ThumbnailThread::deliver(std::function<void()> call) const {
    QueuedCall::toReceiver(m_receiver, std::move(call));
}

void ThumbnailThread::makeProductIcon() {
    const QImage icon = ImageOperation::getThumbImage(m_image, iconSize, *m_batch);
    const int row = m_row;
    const int index = m_index;
    const int type = m_image.type;
    deliver([reply = m_productIconReply, icon, row, index, type]() {
        reply(row, index, QPixmap::fromImage(icon), type);
    });
}

void ThumbnailThread::makePhotoIcon() {
    QImage icon = iconFromSmallCopy(m_image, *m_batch);
    if (icon.isNull())
        icon = ImageOperation::getThumbImage(m_image, iconSize, *m_batch);
    const int index = m_index;
    const int type = m_image.type;
    deliver(
        [reply = m_photoIconReply, icon, index, type]() { reply(index, QPixmap::fromImage(icon), type); });
}

void ThumbnailThread::refreshPhotoIcon() {
    const QImage icon = ImageOperation::makeThumbnailsImage(m_image, iconSize, *m_batch);
    const int index = m_index;
    const int type = m_image.type;
    deliver(
        [reply = m_photoIconReply, icon, index, type]() { reply(index, QPixmap::fromImage(icon), type); });
}

void ThumbnailThread::makeTemplateIcon() {
    const QImage icon =
        ImageOperation::padToSquare(ImageOperation::loadImageToFit(m_path, QSize(iconSize, iconSize)));
    const int index = m_index;
    deliver([reply = m_templateIconReply, icon, index]() { reply(index, QPixmap::fromImage(icon)); });
}

void ThumbnailThread::loadViewImage() {
    // The photo's files lie on the share: one behind a linked album folder, or anything but a
    // regular file at its name, is not shown (a null picture: the view's "cannot load" state).
    const QImage image = ImageOperation::loadImageInside(m_orderDir, m_viewPath);
    const QString path = m_viewPath;
    const bool isOriginal = m_isOriginal;
    const bool fromFullScreen = m_fromFullScreen;
    deliver([reply = m_loadReply, image, path, isOriginal, fromFullScreen]() {
        // The full-screen view may have closed while the picture was read.
        if (fromFullScreen && !g_fullScreenOpen)
            return;
        reply(image, path, isOriginal);
    });
}

void ThumbnailThread::loadCompareImage() {
    const QImage image = loadPicture(m_orderDir, m_comparePath, QSize());
    const int index = m_compareIndex;
    deliver([reply = m_compareReply, image, index]() { reply(image, index); });
}

void ThumbnailThread::saveCropPreview() {
    // The crops folder is made below the order's folder, never through a link.
    const ShareFolder& order = m_batch->root();
    QString crops;
    if (order.relative(m_cropsDir, &crops))
        order.makeFolder(crops);
    const QImage picture = ImageOperation::getWebViewThumbImage(m_image, m_size, *m_batch);
    if (ImageOperation::saveImageInside(*m_batch, picture, m_cropsDir + m_image.name))
        return;
    // The preview is what the production sheet prints: its loss is told.
    const QString name = m_image.name;
    if (m_cropFailedReply)
        deliver([reply = m_cropFailedReply, name]() { reply(name); });
}

void ThumbnailThread::saveThumbs() {
    const QString sheet = m_sheetDir;
    qCDebug(lcCore) << "本机缓存的缩略图路径是：" << sheet;
    auto shares = std::make_shared<SheetShares>();
    auto folders = std::make_shared<const SheetFolders>(m_orderDir, sheet);
    shares->folders = folders;
    // The last share to end reports, which may be after this job is gone.
    shares->report = [receiver = m_receiver, reply = m_sheetReply]() {
        QueuedCall::toReceiver(receiver, reply);
    };
    // No sheet folder set: nothing is written (never into the working folder), but the
    // sheet still goes on.
    // The caller's own folder is made by the caller and may be gone again (its window
    // closed): then nothing is written.
    if (sheet.isEmpty() ||
        (m_callerFolder ? !FileOperation::dirExists(sheet) : !FileOperation::makeDir(sheet))) {
        shares->remaining = 1;
        shares->done();
        return;
    }

    // A long list is shared out over the pool: this job keeps the first share.
    const int count = m_images.size();
    QThreadPool* pool = m_pool;
    const int threads = pool ? qMax(1, pool->maxThreadCount()) : 1;
    const int shareCount = qBound(1, count / kSheetShareMin, threads);
    const int perShare = shareCount > 0 ? (count + shareCount - 1) / shareCount : count;
    shares->remaining = shareCount;
    for (int k = 1; k < shareCount; ++k) {
        const int begin = k * perShare;
        const int end = qMin(count, begin + perShare);
        if (begin >= end) {
            shares->done();
            continue;
        }
        pool->start(new SheetShareJob(shares, m_images, begin, end, m_size), 0);
    }
    writeSheetPictures(m_images, 0, qMin(count, perShare), m_size, *folders);

    // The marked pictures and design copies are read from the order's folder on the share: only
    // regular files that really lie inside it (a linked marks folder, a link or a FIFO at a
    // picture's name gives nothing), and written only where the sheet folder really holds them.
    const ShareFolder& order = folders->order.root();
    const ShareFolder& sheetFolder = folders->sheet.root();
    QStringList marks;
    if (jpegFiles(order, m_marksDir, &marks) &&
        sheetFolder.makeFolder(QStringLiteral("marks")) == ShareFolder::Ok) {
        for (const QString& name : marks)
            ImageOperation::saveImageInside(
                folders->sheet, ImageOperation::loadImageInside(folders->order, m_marksDir + name),
                sheet + QStringLiteral("marks/") + name, "jpg", 100);
    }

    QStringList designs;
    if (jpegFiles(order, m_designDir, &designs) &&
        sheetFolder.makeFolder(QStringLiteral("design")) == ShareFolder::Ok) {
        // Thumbnails are keyed by the name with a lower-case suffix, whatever the
        // spelling of the design photo on disk.
        for (const QString& name : designs) {
            QString key;
            const ShareFolder* copies =
                folders->order.folderOf(m_designThumb100Dir + FileOperation::fileNameLowerSuffix(name), &key);
            if (!copies)
                continue;
            const UntrustedFile::Result copy = copies->read(key, ImageOperation::maxFileBytes);
            if (copy.status == UntrustedFile::Ok)
                sheetFolder.write(QStringLiteral("design/") + key, copy.data);
        }
    }
    shares->done();
}

void ThumbnailThread::uprightAll() {
    // One batch for the whole album: the order's folder, the album and each copy folder are
    // opened once, and each photo is reached by its name in its folder. The rest of a paced
    // job shares it.
    if (!m_batch)
        m_batch = std::make_shared<ShareBatch>(m_orderDir);
    const ShareBatch& batch = *m_batch;
    for (int at = m_next; at < m_images.size(); ++at) {
        const PhotoFiles& photo = m_images.at(at);
        // Stopped (its window closed): the photos not begun stay as they are.
        if (m_gate && m_gate->isStopped())
            break;
        bool changed = false;
        QImage icon;
        // Only a photo that needs a turn is decoded and rewritten; every other file stays as
        // it is, byte for byte, and only its header is read.
        QSize before;
        int degrees = 0;
        const QString refusal = ImageOperation::turnPhotoIf(
            photo,
            [&before, &degrees](int orientation, const QSize& stored, PhotoFiles* turned,
                                std::function<QImage(const QImage&)>* turn) {
                if (!ImageOperation::needsTurn(orientation))
                    return false;
                before = stored;
                degrees = ImageOperation::uprightDegrees(orientation);
                // The crop frame turns with the photo: the new icon shows it where it now lies.
                if (ImageOperation::hasCropFrame(turned->cropRect))
                    turned->cropRect = TurnMap::cropFrame(turned->cropRect, stored, degrees);
                // Replaced whole: the new file carries no orientation tag.
                *turn = [orientation](const QImage& picture) {
                    return ImageOperation::rotateImage(picture, orientation);
                };
                return true;
            },
            iconSize, &icon, batch);
        if (degrees != 0) {
            changed = refusal.isEmpty();
            if (changed) {
                // Before its reply: the receiver (or the follower) turns the photo's
                // records with it.
                if (m_turnedReply)
                    QueuedCall::toReceiver(m_gate ? m_follower : m_receiver,
                                           [reply = m_turnedReply, name = photo.name, degrees, before]() {
                                               reply(name, degrees, before);
                                           });
            } else {
                qCDebug(lcCore) << "转正保存失败" << photo.name;
                if (m_refusedReply)
                    deliver([reply = m_refusedReply, refusal]() { reply(refusal); });
            }
        }
        deliver([reply = m_uprightReply, changed, icon]() {
            reply(changed, changed ? QPixmap::fromImage(icon) : QPixmap());
        });
        // A photo turned and its records go together: the next photo waits for them, off
        // this thread. After the last photo nothing waits.
        if (changed && m_gate && at + 1 < m_images.size()) {
            auto rest = std::make_shared<ThumbnailThread>(*this);
            rest->setAutoDelete(false);
            rest->m_next = at + 1;
            QThreadPool* pool = m_pool ? m_pool : QThreadPool::globalInstance();
            if (!m_gate->goOnOrPark([rest, pool]() { pool->start([rest]() { rest->run(); }); }))
                return;
            if (m_gate->isStopped())
                break;
        }
    }
    if (m_endedReply)
        QueuedCall::toReceiver(m_follower, m_endedReply);
}

// ---- BaseThumbnailThread ----

BaseThumbnailThread::BaseThumbnailThread(const QString& path, int width, int height, QObject* parent)
    : QThread(parent), m_path(path), m_orderDir(OrderPaths::orderBase()), m_width(width), m_height(height) {}

BaseThumbnailThread::~BaseThumbnailThread() {
    wait();
}

void BaseThumbnailThread::run() {
    QImage image;
    if (m_path.isEmpty())
        image = QImage();
    else
        image = loadPicture(m_orderDir, m_path,
                            m_width <= 0 || m_height <= 0 ? QSize() : QSize(m_width, m_height));
    emit finishScale(image);
}
