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
#include <QHttpMultiPart>
#include <QUrl>

#include <cerrno>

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

// The digest of the file opened at fd, read in pieces from its start. Empty when it cannot be
// read or does not end at size.
QByteArray streamedDigest(int fd, qint64 size) {
    QCryptographicHash hash(kDigest);
    QByteArray piece(kDigestPiece, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const ssize_t got = ::pread(fd, piece.data(), size_t(piece.size()), off_t(total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return QByteArray();
        if (got == 0)
            break;
        total += got;
        if (total > size)
            return QByteArray();
        hash.addData(piece.constData(), int(got));
    }
    return total == size ? hash.result() : QByteArray();
}

// The regular file at path opened for reading from the order's folder root, no link followed
// on the way or at the file, without waiting on a pipe; -1 with the reason in status.
int openBelow(const ShareFolder& order, const QString& path, ShareFolder::Status* status) {
    QString rel;
    if (!order.relative(path, &rel)) {
        *status = ShareFolder::Outside;
        return -1;
    }
    return order.openFile(rel, status);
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

UploadSnapshot takeUploadSnapshot(const QString& root, const QString& path, qint64 limit) {
    UploadSnapshot s;
    s.root = root;
    s.path = path;
    // No link followed, and a pipe or device named like a photo cannot hold the read.
    ShareFolder::Status status = ShareFolder::Ok;
    const int fd = openBelow(ShareFolder(root), path, &status);
    if (fd < 0) {
        // A folder, pipe or device at the name is no file of it, as in the list's listing.
        if (status == ShareFolder::LinkMet)
            s.result = UploadSnapshot::Result::Linked;
        else if (status == ShareFolder::Missing || status == ShareFolder::NotRegular)
            s.result = UploadSnapshot::Result::Missing;
        return s;
    }
    const UntrustedFile::Result file = UntrustedFile::readOpened(fd, limit);
    ::close(fd);
    if (file.status == UntrustedFile::TooLarge) {
        s.result = UploadSnapshot::Result::TooLarge;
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

bool uploadFileUnchanged(const UploadSnapshot& snapshot) {
    if (!snapshot.isTaken())
        return false;
    ShareFolder::Status status = ShareFolder::Ok;
    const int fd = openBelow(ShareFolder(snapshot.root), snapshot.path, &status);
    if (fd < 0)
        return false;
    const UntrustedFile::Version now = UntrustedFile::versionOpened(fd);
    bool unchanged = now.size == snapshot.version.size;
    // Written since, or too recently for its times to tell: the contents decide.
    if (unchanged && (now != snapshot.version || snapshot.compareBytes)) {
        const QByteArray digest = streamedDigest(fd, snapshot.version.size);
        unchanged = !digest.isEmpty() && digest == snapshot.digest;
    }
    ::close(fd);
    return unchanged;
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
    const ShareBatch batch(QDir::cleanPath(job.fineDir + QStringLiteral("/..")));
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
