/*
 * Mounts a tmpfs and uses up its space with one filler file in its root, measuring what is left
 * with statvfs; release() deletes that file.
 */
#include "smalldisk.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
const char kFiller[] = "/.filler";
}

// This body runs before m_dir is destroyed, so the tmpfs is detached before the temporary folder
// is removed. MNT_DETACH works even while files on it are open.
SmallDisk::~SmallDisk() {
    if (m_mounted)
        ::umount2(QFile::encodeName(path()).constData(), MNT_DETACH);
}

bool SmallDisk::mount(qint64 bytes, QString* why, const QString& at) {
    if (at.isEmpty()) {
        m_dir.reset(new QTemporaryDir());
        if (!m_dir->isValid()) {
            *why = QStringLiteral("no temporary folder for the mount point");
            return false;
        }
        m_at = m_dir->path();
    } else {
        m_at = at;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path()).constData(), "tmpfs", 0, options.constData()) != 0) {
        *why = QStringLiteral("cannot mount a tmpfs (%1): run as root to test full and foreign disks")
                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_mounted = true;
    return true;
}

qint64 SmallDisk::freeBytes() const {
    struct statvfs st;
    if (::statvfs(QFile::encodeName(path()).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}

bool SmallDisk::fill(qint64 leave) {
    const QByteArray filler = QFile::encodeName(path() + QLatin1String(kFiller));
    const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    static const QByteArray page(4096, '\0');
    // Page by page, then byte by byte for the last page: nothing is left but leave bytes.
    while (freeBytes() > leave) {
        // With leave 1000 and 8192 bytes free, the chunks are 4096 and 3096. A tmpfs hands out
        // whole pages, so with 4096-byte pages the second leaves 0 free.
        const qint64 chunk = qMin<qint64>(page.size(), freeBytes() - leave);
        if (::write(fd, page.constData(), size_t(qMax<qint64>(chunk, 1))) <= 0)
            break;
    }
    ::close(fd);
    // A failed write only ends the loop; the space left decides the result, with 4096 bytes of
    // slack.
    return freeBytes() <= qMax<qint64>(leave, 0) + 4096;
}

void SmallDisk::release() {
    QFile::remove(path() + QLatin1String(kFiller));
}
