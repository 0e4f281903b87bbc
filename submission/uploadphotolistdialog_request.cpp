#include "uploadphotolistdialog_request.h"

#include "core/config.h"
#include "core/fileoperation.h"
#include "core/httprequest.h"
#include "core/imageoperation.h"

#include <QHttpMultiPart>
#include <QDateTime>
#include <QFile>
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
                                const QByteArray& bytes, int imageIndex, const UploadOrderFields& f) {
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
    filePart.setBody(bytes);
    body->append(filePart);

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

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void noteVersion(const struct stat& st, UploadSnapshot* s) {
    s->device = quint64(st.st_dev);
    s->inode = quint64(st.st_ino);
    s->size = qint64(st.st_size);
    s->modifiedNs = nanoseconds(st.st_mtim);
    s->changedNs = nanoseconds(st.st_ctim);
}

bool sameVersion(const struct stat& st, const UploadSnapshot& s) {
    return quint64(st.st_dev) == s.device && quint64(st.st_ino) == s.inode && qint64(st.st_size) == s.size &&
           nanoseconds(st.st_mtim) == s.modifiedNs && nanoseconds(st.st_ctim) == s.changedNs;
}

// File systems stamp a write with a coarse clock (a few milliseconds on Linux, whole
// seconds on some shares): a file stamped within this much of the read may be written
// again without its stamp moving.
constexpr qint64 kStampTickNs = 3LL * 1000000000;

// Reads up to size bytes of fd into out; the number read, -1 on an error.
qint64 readAll(int fd, char* out, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

}  // namespace

UploadSnapshot takeUploadSnapshot(const QString& path, qint64 limit) {
    UploadSnapshot s;
    s.path = path;
    const QByteArray name = QFile::encodeName(path);
    // No link followed, and a pipe or device named like a photo cannot hold the read.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return s;
    struct stat before;
    if (::fstat(fd, &before) != 0 || !S_ISREG(before.st_mode)) {
        ::close(fd);
        return s;
    }
    if (qint64(before.st_size) > limit) {
        ::close(fd);
        s.result = UploadSnapshot::Result::TooLarge;
        return s;
    }
    noteVersion(before, &s);
    // One byte more than the size, so a file that grew while it was read shows it.
    QByteArray bytes(int(s.size + 1), Qt::Uninitialized);
    const qint64 read = readAll(fd, bytes.data(), bytes.size());
    struct stat after;
    const bool stated = ::fstat(fd, &after) == 0;
    ::close(fd);
    if (read < 0)
        return s;
    if (read != s.size || !stated || !sameVersion(after, s)) {
        s.result = UploadSnapshot::Result::Changing;
        return s;
    }
    bytes.resize(int(read));
    s.bytes = bytes;
    s.compareBytes = QDateTime::currentMSecsSinceEpoch() * 1000000 - s.modifiedNs < kStampTickNs;
    s.result = UploadSnapshot::Result::Taken;
    return s;
}

bool uploadFileUnchanged(const QString& path, const UploadSnapshot& snapshot) {
    if (!snapshot.isTaken())
        return false;
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || qint64(st.st_size) != snapshot.size)
        return false;
    if (sameVersion(st, snapshot) && !snapshot.compareBytes)
        return true;
    // Written since, or too recently for its times to tell: the bytes decide.
    const UploadSnapshot now = takeUploadSnapshot(path, snapshot.size);
    return now.isTaken() && now.bytes == snapshot.bytes;
}

QNetworkRequest uploadRequest(const QString& url) {
    QNetworkRequest request{QUrl(url, QUrl::TolerantMode)};
    Net::applyTls(request);
    return request;
}

QString findOriginal(const QString& fineDir, const QString& rejectedDir, const QString& fileName) {
    for (const QString& dir : {fineDir, rejectedDir}) {
        const QString path = FileOperation::resolveCaseInsensitive(dir, fileName);
        if (FileOperation::isFile(path))
            return path;
    }
    return QString();
}

bool generateCopies(const CopyJob& job) {
    const QString source = findOriginal(job.fineDir, job.rejectedDir, job.fileName);
    if (source.isEmpty())
        return false;
    const QImage medium =
        ImageOperation::loadImageToFit(source, QSize(ImageOperation::mediumSide, ImageOperation::mediumSide));
    if (medium.isNull())
        return false;
    int cut = job.target.lastIndexOf(QLatin1Char('/'));
    if (cut < 0)
        cut = job.target.lastIndexOf(QLatin1Char('\\'));
    const QString folder = job.target.left(cut + 1);
    if (!folder.isEmpty() && !FileOperation::dirExists(folder))
        FileOperation::makeDir(folder);
    if (!ImageOperation::saveImage(medium, job.target, nullptr, 100))
        return false;
    if (FileOperation::makeDir(job.thumb100Dir))
        ImageOperation::saveImage(ImageOperation::scaledToFit(medium, ImageOperation::smallSide),
                                  job.thumb100Dir + job.fileName, nullptr, 100);
    return true;
}
