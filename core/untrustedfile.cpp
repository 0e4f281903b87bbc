#include "untrustedfile.h"
#include "descriptor.h"
#include "sharefolder.h"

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

UntrustedFile::Result failed(UntrustedFile::Status status) {
    UntrustedFile::Result out;
    out.status = status;
    return out;
}

}  // namespace

UntrustedFile::Result UntrustedFile::read(const QString& path, qint64 maxBytes, Folders folders) {
    if (path.isEmpty())
        return failed(Missing);
    if (folders == RealFolders) {
        // Every folder of the path is resolved beneath the file system's root without following
        // a link: the path must be the file's real path.
        const ShareFolder top(QStringLiteral("/"));
        QString rel;
        if (!top.relative(path, &rel))
            return failed(NotRegular);  // a ".." on the way: not the file's real path
        return top.read(rel, maxBytes);
    }
    const QByteArray name = QFile::encodeName(path);

    // What stands at the path itself; a device or FIFO is refused before it is ever opened.
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0)
        return failed(errno == ENOENT || errno == ENOTDIR ? Missing : Unreadable);
    if (!S_ISREG(before.st_mode))
        return failed(NotRegular);
    if (before.st_size > qBound<qint64>(0, maxBytes, kLargestLimit))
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
    return readOpened(file.get(), maxBytes);
}

UntrustedFile::Result UntrustedFile::readOpened(int fd, qint64 maxBytes) {
    maxBytes = qBound<qint64>(0, maxBytes, kLargestLimit);
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return failed(Unreadable);
    if (!S_ISREG(opened.st_mode))
        return failed(NotRegular);
    if (opened.st_size > maxBytes)
        return failed(TooLarge);

    // The file is read whole, front to back: the kernel may read ahead in larger requests,
    // fewer round trips on a share.
    (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);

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
        const ssize_t got = ::read(fd, out.data.data() + filled, size_t(out.data.size() - filled));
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
    out.read = ::fstat(fd, &after) == 0 ? versionOf(after) : Version();
    out.status = Ok;
    return out;
}

UntrustedFile::Version UntrustedFile::versionOpened(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return Version();
    return versionOf(st);
}

UntrustedFile::Version UntrustedFile::versionAt(const QString& path) {
    struct stat st {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return Version();
    return versionOf(st);
}
