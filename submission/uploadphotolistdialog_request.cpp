#include "uploadphotolistdialog_request.h"

#include "core/config.h"
#include "core/fileoperation.h"
#include "core/httprequest.h"
#include "core/imageoperation.h"
#include "core/sharefolder.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHttpMultiPart>
#include <QUrl>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

UploadOrderFields UploadOrderFields::fromConfig() {
    UploadOrderFields f;
    f.orderPayForKey = Config::orderPayForKey;
    f.shopId = Config::shopId;
    f.bookTime = Config::imageBookTime;
    f.serviceTimes = Config::serviceTimes;
    f.orderPhotoId = Config::orderPhotoId;
    f.orderSampleInfoId = Config::orderSampleInfoId;
    f.orderId = Config::orderId;
    f.managerId = Config::managerId;
    return f;
}

namespace {

QHttpPart textPart(const char* name, const QString& value) {
    QHttpPart part;
    part.setRawHeader("Content-Type", "text/plain");
    part.setRawHeader("Content-Disposition", QByteArray("form-data; name=\"") + name + '"');
    part.setBody(value.toUtf8());
    return part;
}

}  // namespace

QHttpMultiPart* buildUploadBody(UploadKind kind, const QString& fileName, const QString& path,
                                const QByteArray& bytes, int imageIndex, const UploadOrderFields& f,
                                QBuffer** fileBody) {
    auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    if (kind == UploadKind::Mark)
        body->append(textPart("type", QStringLiteral("2")));
    else if (kind == UploadKind::Crop)
        body->append(textPart("type", QStringLiteral("3")));

    QHttpPart filePart;
    filePart.setRawHeader("Content-Type", "image/jpg");
    filePart.setRawHeader("Content-Disposition", QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                                                     .arg(formDataEscape(fileName), formDataEscape(path))
                                                     .toUtf8());
    auto* buffer = new QBuffer(body);
    buffer->setData(bytes);
    buffer->open(QIODevice::ReadOnly);
    filePart.setBodyDevice(buffer);
    body->append(filePart);
    if (fileBody)
        *fileBody = buffer;

    body->append(textPart("orderpayforkey", f.orderPayForKey));
    body->append(textPart("application", QStringLiteral("xuanpian")));
    body->append(textPart("shopid", f.shopId));
    body->append(textPart("booktime", f.bookTime));
    body->append(textPart("imageindex", QString::number(imageIndex)));
    body->append(textPart("servicetimes", f.serviceTimes));
    body->append(textPart("order_photo_id", f.orderPhotoId));
    body->append(textPart("order_sample_infoid", f.orderSampleInfoId));
    body->append(textPart("orderid", f.orderId));
    body->append(textPart("upload_personid", f.managerId));
    return body;
}

namespace {

// File systems stamp a write with a coarse clock (a few milliseconds on Linux, whole
// seconds on some shares): a file stamped within this much of the read may be written
// again without its stamp moving.
constexpr qint64 kStampTickNs = 3LL * 1000000000;

constexpr QCryptographicHash::Algorithm kDigest = QCryptographicHash::Sha1;

// The piece of a file the check after the answer reads at a time.
constexpr int kDigestPiece = 1024 * 1024;

// The digest of the regular file at path, read in pieces: the path itself must be a
// regular file of the given size, opened without following a link and without waiting on
// a pipe, and the opened file the one looked at. Empty when it is not so, cannot be read,
// or does not end at size.
QByteArray streamedDigest(const QString& path, qint64 size) {
    const QByteArray name = QFile::encodeName(path);
    struct stat before {};
    if (path.isEmpty() || ::lstat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode) ||
        before.st_size != size)
        return QByteArray();
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return QByteArray();
    struct stat opened {};
    bool ok = ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && opened.st_dev == before.st_dev &&
              opened.st_ino == before.st_ino;
    QCryptographicHash hash(kDigest);
    QByteArray piece(kDigestPiece, Qt::Uninitialized);
    qint64 total = 0;
    while (ok) {
        const ssize_t got = ::read(fd, piece.data(), size_t(piece.size()));
        if (got < 0) {
            ok = errno == EINTR;
            continue;
        }
        if (got == 0)
            break;
        total += got;
        if (total > size)
            ok = false;
        else
            hash.addData(piece.constData(), int(got));
    }
    ::close(fd);
    return ok && total == size ? hash.result() : QByteArray();
}

// Whether a symbolic link stands at the file or at one of the folders on its way.
bool linkOnPath(const QString& path) {
    QString at = QDir::cleanPath(path);
    while (!at.isEmpty() && at != QStringLiteral("/")) {
        struct stat st {};
        if (::lstat(QFile::encodeName(at).constData(), &st) == 0 && S_ISLNK(st.st_mode))
            return true;
        const int slash = at.lastIndexOf(QLatin1Char('/'));
        if (slash <= 0)
            break;
        at = at.left(slash);
    }
    return false;
}

}  // namespace

QByteArray uploadDigest(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, kDigest);
}

UploadSnapshot UploadSnapshot::withoutBytes() const {
    UploadSnapshot s = *this;
    s.bytes = QByteArray();
    return s;
}

UploadSnapshot takeUploadSnapshot(const QString& path, qint64 limit) {
    UploadSnapshot s;
    s.path = path;
    // No link followed, and a pipe or device named like a photo cannot hold the read.
    const UntrustedFile::Result file = UntrustedFile::read(path, limit, UntrustedFile::RealFolders);
    if (file.status == UntrustedFile::TooLarge) {
        s.result = UploadSnapshot::Result::TooLarge;
        return s;
    }
    if (file.status == UntrustedFile::NotRegular && linkOnPath(path)) {
        s.result = UploadSnapshot::Result::Linked;
        return s;
    }
    // A folder, pipe or device at the name is no file of it, as in the list's listing.
    if (file.status == UntrustedFile::Missing || file.status == UntrustedFile::NotRegular) {
        s.result = UploadSnapshot::Result::Missing;
        return s;
    }
    if (file.status != UntrustedFile::Ok)
        return s;
    if (file.read != file.opened || file.data.size() != file.opened.size) {
        s.result = UploadSnapshot::Result::Changing;
        return s;
    }
    s.bytes = file.data;
    s.digest = uploadDigest(s.bytes);
    s.version = file.opened;
    s.compareBytes = QDateTime::currentMSecsSinceEpoch() * 1000000 - s.version.modifiedNs < kStampTickNs;
    s.result = UploadSnapshot::Result::Taken;
    return s;
}

bool uploadFileUnchanged(const QString& path, const UploadSnapshot& snapshot) {
    if (!snapshot.isTaken())
        return false;
    const UntrustedFile::Version now = UntrustedFile::versionAt(path);
    if (now.size != snapshot.version.size)
        return false;
    if (now == snapshot.version && !snapshot.compareBytes)
        return true;
    // Written since, or too recently for its times to tell: the contents decide.
    const QByteArray digest = streamedDigest(path, snapshot.version.size);
    return !digest.isEmpty() && digest == snapshot.digest;
}

QNetworkRequest uploadRequest(const QString& url) {
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    Net::applyTls(request);
    return request;
}

QString findOriginal(const ShareFolder& order, const QString& fineDir, const QString& rejectedDir,
                     const QString& fileName) {
    for (const QString& dir : {fineDir, rejectedDir}) {
        QString rel;
        if (!order.relative(dir + fileName, &rel))
            continue;
        const QString spelled = order.spelled(rel);
        if (order.isFile(spelled))
            return order.root() + spelled;
    }
    return QString();
}

namespace {

// Makes the folder at path (absolute, below the batch's root), no link followed.
bool makeFolder(const ShareBatch& batch, const QString& path) {
    QString rel;
    return batch.root().relative(path, &rel) && batch.root().makeFolder(rel) == ShareFolder::Ok;
}

}  // namespace

bool generateCopies(const CopyJob& job) {
    // Every file and folder of the job is reached from the order's folder, each folder opened once.
    const ShareBatch batch(job.orderDir);
    const QString source = findOriginal(batch.root(), job.fineDir, job.rejectedDir, job.fileName);
    if (source.isEmpty())
        return false;
    // Read under the share's rule: a photo swapped for a link meanwhile gives nothing.
    const QImage medium =
        ImageOperation::scaledToFit(ImageOperation::loadImageInside(batch, source), ImageOperation::mediumSide);
    if (medium.isNull())
        return false;
    int cut = job.target.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = job.target.lastIndexOf(QLatin1Char('\\'));
    const QString folder = job.target.left(cut + 1);
    // A folder is made only beneath the order's folder, never through a link.
    if (!folder.isEmpty())
        makeFolder(batch, folder);
    if (!ImageOperation::saveImageInside(batch, medium, job.target, nullptr, 100))
        return false;
    const QString small = job.thumb100Dir + job.fileName;
    if (makeFolder(batch, job.thumb100Dir))
        ImageOperation::saveImageInside(batch, ImageOperation::scaledToFit(medium, ImageOperation::smallSide),
                                        small, nullptr, 100);
    return true;
}
