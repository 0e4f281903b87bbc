#include "untrustedfile.h"
#include "descriptor.h"

#include <QDir>
#include <QFile>

#include <climits>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What one QByteArray can hold, with room to spare.
const qint64 kLargestLimit = qint64(1) << 30;

qint64 nanoseconds(const struct timespec& t) {
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

UntrustedFile::Version versionOf(const struct stat& st) {
    UntrustedFile::Version v;
    v.device = quint64(st.st_dev);
    v.inode = quint64(st.st_ino);
    v.size = qint64(st.st_size);
    v.modifiedNs = nanoseconds(st.st_mtim);
    v.changedNs = nanoseconds(st.st_ctim);
    return v;
}

// The real path of an open file as the kernel opened it; empty when it cannot be told.
QString realPathOf(int fd) {
    char buffer[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
    return n > 0 ? QFile::decodeName(QByteArray(buffer, int(n))) : QString();
}

QString absoluteClean(const QString& path) {
    return QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path
                                                             : QDir::currentPath() + QLatin1Char('/') + path);
}

UntrustedFile::Result failed(UntrustedFile::Status status) {
    UntrustedFile::Result out;
    out.status = status;
    return out;
}

}  // namespace

UntrustedFile::Result UntrustedFile::read(const QString& path, qint64 maxBytes, Folders folders) {
    if (path.isEmpty())
        return failed(Missing);
    maxBytes = qBound<qint64>(0, maxBytes, kLargestLimit);
    const QByteArray name = QFile::encodeName(path);

    // What stands at the path itself; a device or FIFO is refused before it is ever opened.
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0)
        return failed(errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable);
    if (!S_ISREG(before.st_mode))
        return failed(NotRegular);
    if (before.st_size > maxBytes)
        return failed(TooLarge);

    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ELOOP)
            return failed(NotRegular);  // became a link since the look
        return failed(errno == ENOENT ? Missing : Unreadable);
    }
    const Descriptor file(fd);

    // The opened file must be the regular file looked at, not one swapped in meanwhile.
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        return failed(Unreadable);
    if (!S_ISREG(opened.st_mode) || opened.st_dev != before.st_dev || opened.st_ino != before.st_ino)
        return failed(NotRegular);
    // Where the kernel really found the file: a folder link on the way shows as another path.
    if (folders == RealFolders && realPathOf(file.get()) != absoluteClean(path))
        return failed(NotRegular);
    if (opened.st_size > maxBytes)
        return failed(TooLarge);

    // Read to the end, one byte past the limit at most, so a file growing meanwhile is caught.
    Result out;
    out.data.resize(int(qMin<qint64>(qMax<qint64>(opened.st_size, 0) + 1, maxBytes + 1)));
    qint64 filled = 0;
    for (;;) {
        if (filled == out.data.size()) {
            if (filled > maxBytes)
                return failed(TooLarge);
            out.data.resize(int(qMin<qint64>(filled * 2 + 4096, maxBytes + 1)));
        }
        const ssize_t got = ::read(file.get(), out.data.data() + filled, size_t(out.data.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failed(Unreadable);
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return failed(TooLarge);
    out.data.resize(int(filled));
    out.opened = versionOf(opened);
    struct stat after {};
    out.read = ::fstat(file.get(), &after) == 0 ? versionOf(after) : Version();
    out.status = Ok;
    return out;
}

UntrustedFile::Version UntrustedFile::versionAt(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Version();
    return versionOf(st);
}
