#include "sharefolder.h"
#include "descriptor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QRegularExpression>
#include <QTextCodec>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <cerrno>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(Q_OS_LINUX) && __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#define KESTRIMO_HAVE_OPENAT2 1
#endif

namespace {

// Whether openat2 answers at all: the kernel may lack it, or a sandbox may refuse it.
std::atomic<bool> noOpenat2{false};

int retryOpenat(int dir, const char* name, int flags, mode_t mode = 0) {
    int fd = -1;
    do {
        fd = ::openat(dir, name, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

ShareFolder::Status statusOf(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:  // a file where a folder of the path should be: nothing of it exists
            return ShareFolder::Missing;
        case ELOOP:
            return ShareFolder::LinkMet;
        case EISDIR:
            return ShareFolder::NotRegular;
        case EXDEV:
            return ShareFolder::Outside;
        case EEXIST:
        case ENOTEMPTY:
            return ShareFolder::Exists;
        case ENOSPC:
        case EDQUOT:
            return ShareFolder::NoSpace;
        default:
            return ShareFolder::Failed;
    }
}

// The components of a relative path, "" and "." left out; false when one of them is "..".
bool components(const QString& rel, QList<QByteArray>* parts) {
    const QStringList split = rel.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : split) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return false;
        parts->append(QFile::encodeName(part));
    }
    return true;
}

// Opens the folder reached by parts beneath dir, following no link: one component at a time.
int walkFolder(int dir, const QList<QByteArray>& parts, ShareFolder::Status* status) {
    int current = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (current < 0) {
        *status = ShareFolder::Failed;
        return -1;
    }
    for (const QByteArray& part : parts) {
        const int next =
            retryOpenat(current, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            const int error = errno;
            struct stat st {};
            if ((error == ELOOP || error == ENOTDIR) &&
                ::fstatat(current, part.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                *status = ShareFolder::LinkMet;
            else
                *status = statusOf(error);
            ::close(current);
            return -1;
        }
        ::close(current);
        current = next;
    }
    *status = ShareFolder::Ok;
    return current;
}

// Opens the folder reached by parts beneath dir, following no link, by the kernel in one call
// where it can.
int openBeneath(int dir, const QList<QByteArray>& parts, ShareFolder::Status* status) {
    if (parts.isEmpty())
        return walkFolder(dir, parts, status);
#ifdef KESTRIMO_HAVE_OPENAT2
    if (!noOpenat2.load(std::memory_order_relaxed)) {
        QByteArray path;
        for (const QByteArray& part : parts) {
            if (!path.isEmpty())
                path += '/';
            path += part;
        }
        struct open_how how {};
        how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
        for (int attempt = 0; attempt < 8; ++attempt) {
            const long fd = ::syscall(SYS_openat2, dir, path.constData(), &how, sizeof(how));
            if (fd >= 0) {
                *status = ShareFolder::Ok;
                return int(fd);
            }
            if (errno == EINTR || errno == EAGAIN)
                continue;
            if (errno == ENOSYS || errno == EPERM || errno == E2BIG || errno == EINVAL) {
                noOpenat2.store(true, std::memory_order_relaxed);
                break;
            }
            *status = statusOf(errno);
            return -1;
        }
    }
#endif
    return walkFolder(dir, parts, status);
}

bool isOldEnough(const struct stat& st) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    return now - qint64(st.st_mtim.tv_sec) > ShareFolder::staleSeconds;
}

bool temporaryName(const char* name) {
    static const QRegularExpression pattern(QStringLiteral("^\\..*\\.(saving|moving)[0-9a-fA-F]+$"));
    return name[0] == '.' && pattern.match(QFile::decodeName(name)).hasMatch();
}

// Removes the stale temporaries of an open folder; how many went.
int sweepFolder(int dir) {
    const int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return 0;
    }
    QList<QByteArray> stale;
    while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.' || !temporaryName(entry->d_name))
            continue;
        struct stat st {};
        if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            isOldEnough(st))
            stale.append(QByteArray(entry->d_name));
    }
    ::closedir(listing);
    int removed = 0;
    for (const QByteArray& name : qAsConst(stale)) {
        if (::unlinkat(dir, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

// Sweeps a folder a write goes into, at most once every few minutes per folder in this process:
// a write per photo must not list the album each time.
// A folder is known by its path and its identity: a folder removed and made again may get
// the same identity under another path.
void sweepNowAndThen(int dir, const QString& where) {
    struct stat st {};
    if (::fstat(dir, &st) != 0)
        return;
    static QMutex mutex;
    static QHash<QString, qint64> swept;
    const QString key = where + QLatin1Char('\n') + QString::number(quint64(st.st_dev)) + QLatin1Char(':') +
                        QString::number(quint64(st.st_ino));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    {
        QMutexLocker lock(&mutex);
        const auto found = swept.constFind(key);
        if (found != swept.constEnd() && now - found.value() < ShareFolder::staleSeconds)
            return;
        if (swept.size() > 4096)
            swept.clear();
        swept.insert(key, now);
    }
    sweepFolder(dir);
}

// The prefix of the write path's temporaries for a target name.
QByteArray temporaryBase(const QByteArray& name, const char* tag) {
    return (name.size() < 200 ? "." + name : QByteArray(".")) + tag;
}

// Creates a temporary file in dir for name: slots 0, 1, ... are tried; a slot held by a stale
// temporary (a writer that was killed) is taken over, one held by a running write is left.
int createTemporary(int dir, const QByteArray& name, const char* tag, QByteArray* temp) {
    const QByteArray base = temporaryBase(name, tag);
    for (int slot = 0; slot < 64; ++slot) {
        *temp = base + QByteArray::number(slot);
        for (int attempt = 0; attempt < 2; ++attempt) {
            const int fd =
                retryOpenat(dir, temp->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd >= 0)
                return fd;
            if (errno != EEXIST)
                return -1;
            struct stat st {};
            if (::fstatat(dir, temp->constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
                !isOldEnough(st) || ::unlinkat(dir, temp->constData(), 0) != 0)
                break;
        }
    }
    errno = EEXIST;
    return -1;
}

mode_t modeOf(QFileDevice::Permissions permissions) {
    mode_t mode = 0;
    const struct {
        QFileDevice::Permission permission;
        mode_t bit;
    } bits[] = {{QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
                {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
                {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
                {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
                {QFileDevice::ExeOther, S_IXOTH}};
    for (const auto& b : bits) {
        if (permissions.testFlag(b.permission))
            mode |= b.bit;
    }
    return mode;
}

bool syncOk(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL || errno == ENOSYS || errno == ENOTSUP;
}

// Writes name in dir through a temporary: see ShareFolder::write. check, when given, sees the
// finished temporary before it takes the name; with noReplace an entry at name is kept (Exists).
ShareFolder::Status writeAt(int dir, const QByteArray& name, const std::function<bool(QIODevice*)>& fill,
                            QFileDevice::Permissions permissions, const char* tag,
                            const std::function<bool(int)>& check, bool noReplace, const QString& where) {
    // A folder standing at the target is never replaced; a regular file passes on its
    // permissions, owner and group.
    mode_t mode = 0;
    bool setMode = false;
    bool setOwner = false;
    struct stat existing {};
    if (::fstatat(dir, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return ShareFolder::NotRegular;
        if (noReplace)
            return ShareFolder::Exists;
        if (S_ISREG(existing.st_mode)) {
            mode = existing.st_mode & 07777;
            setMode = true;
            setOwner = true;
        }
    }
    if (permissions) {
        mode = modeOf(permissions);
        setMode = true;
    }
    sweepNowAndThen(dir, where);

    QByteArray temp;
    const int fd = createTemporary(dir, name, tag, &temp);
    if (fd < 0)
        return statusOf(errno);
    const Descriptor file(fd);
    int error = 0;
    bool written = false;
    {
        struct stat made {};
        // The owner first: changing it clears the set-id bits the mode then sets again.
        if (setOwner && ::fstat(fd, &made) == 0 &&
            (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid))
            if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
                (void)!::fchown(fd, uid_t(-1),
                                existing.st_gid);  // the group alone where the owner may not be given
        QFile out;
        if (out.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle)) {
            errno = 0;
            // The last buffered block is written by flush; a failure there (a disk that just ran
            // full) is checked here, and so is the size that reached the disk.
            written = (!setMode || ::fchmod(fd, mode) == 0) && fill(&out) && out.flush() &&
                      out.error() == QFileDevice::NoError;
            error = errno;
            struct stat st {};
            written = written && ::fstat(fd, &st) == 0 && qint64(st.st_size) == out.pos();
            out.close();
        }
        written = written && syncOk(fd) && (!check || check(fd));
    }
    if (written) {
        int renamed = -1;
#ifdef Q_OS_LINUX
        if (noReplace) {
            renamed = ::renameat2(dir, temp.constData(), dir, name.constData(), RENAME_NOREPLACE);
            if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
                struct stat st {};
                renamed = ::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                              ? (errno = EEXIST, -1)
                              : ::renameat(dir, temp.constData(), dir, name.constData());
            }
        } else
#endif
        {
            renamed = ::renameat(dir, temp.constData(), dir, name.constData());
        }
        if (renamed == 0) {
            // The rename itself reaches the disk only with the folder.
            syncOk(dir);
            return ShareFolder::Ok;
        }
        error = errno;
    }
    ::unlinkat(dir, temp.constData(), 0);
    if (error == EEXIST)
        return ShareFolder::Exists;
    return error == ENOSPC || error == EDQUOT ? ShareFolder::NoSpace : ShareFolder::Failed;
}

// Whether two open files hold the same bytes.
bool sameBytes(int a, int b) {
    struct stat sa {};
    struct stat sb {};
    if (::fstat(a, &sa) != 0 || ::fstat(b, &sb) != 0 || sa.st_size != sb.st_size)
        return false;
    static const size_t chunk = 1 << 16;
    std::vector<char> ba(chunk);
    std::vector<char> bb(chunk);
    off_t offset = 0;
    for (;;) {
        const ssize_t na = ::pread(a, ba.data(), ba.size(), offset);
        if (na < 0 && errno == EINTR)
            continue;
        ssize_t nb = 0;
        do {
            nb = ::pread(b, bb.data(), bb.size(), offset);
        } while (nb < 0 && errno == EINTR);
        if (na < 0 || na != nb)
            return false;
        if (na == 0)
            return true;
        if (std::memcmp(ba.data(), bb.data(), size_t(na)) != 0)
            return false;
        offset += na;
    }
}

// Opens the regular file name of dir for reading, never a link, a FIFO or a device.
int openRegular(int dir, const QByteArray& name, ShareFolder::Status* status) {
    struct stat before {};
    if (::fstatat(dir, name.constData(), &before, AT_SYMLINK_NOFOLLOW) != 0) {
        *status = statusOf(errno);
        return -1;
    }
    if (S_ISLNK(before.st_mode)) {
        *status = ShareFolder::LinkMet;
        return -1;
    }
    if (!S_ISREG(before.st_mode)) {
        *status = ShareFolder::NotRegular;
        return -1;
    }
    const int fd =
        retryOpenat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *status = statusOf(errno);
        return -1;
    }
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_ino != before.st_ino ||
        opened.st_dev != before.st_dev) {
        ::close(fd);
        *status = ShareFolder::NotRegular;
        return -1;
    }
    *status = ShareFolder::Ok;
    return fd;
}

// An absolute path's components, "" and "." left out; false on "..".
bool absoluteComponents(const QString& path, QStringList* parts) {
    const QString absolute =
        path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    for (const QString& part : absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String(".."))
            return false;
        parts->append(part);
    }
    return true;
}

}  // namespace

ShareFolder::ShareFolder(const QString& root) {
    if (root.isEmpty())
        return;
    const QString absolute = QDir::cleanPath(
        root.startsWith(QLatin1Char('/')) ? root : QDir::currentPath() + QLatin1Char('/') + root);
    m_root = absolute.endsWith(QLatin1Char('/')) ? absolute : absolute + QLatin1Char('/');
    const QByteArray encoded = QFile::encodeName(root);
    do {
        m_fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (m_fd < 0 && errno == EINTR);
    if (m_fd < 0) {
        m_status = statusOf(errno);
        return;
    }
    m_status = Ok;
    setRealRoot();
}

ShareFolder::ShareFolder(const ShareFolder& parent, const QString& rel) {
    if (!parent.isOpen()) {
        m_status = parent.m_status;
        return;
    }
    m_fd = parent.openFolder(rel, &m_status);
    if (m_fd < 0)
        return;
    QList<QByteArray> parts;
    components(rel, &parts);
    m_root = parent.m_root;
    for (const QByteArray& part : qAsConst(parts))
        m_root += QFile::decodeName(part) + QLatin1Char('/');
    setRealRoot();
}

void ShareFolder::setRealRoot() {
    char buffer[PATH_MAX + 1];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(m_fd);
    const ssize_t n = ::readlink(link.constData(), buffer, PATH_MAX);
    if (n > 0)
        m_realRoot = QFile::decodeName(QByteArray(buffer, int(n)));
}

ShareFolder::~ShareFolder() {
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ShareFolder::relative(const QString& path, QString* rel) const {
    QStringList parts;
    if (path.isEmpty() || m_root.isEmpty() || !absoluteComponents(path, &parts))
        return false;
    for (const QString& root : {m_root, m_realRoot}) {
        QStringList rootParts;
        if (root.isEmpty() || !absoluteComponents(root, &rootParts) || rootParts.size() > parts.size())
            continue;
        bool below = true;
        for (int i = 0; i < rootParts.size() && below; ++i)
            below = rootParts.at(i) == parts.at(i);
        if (below) {
            *rel = QStringList(parts.mid(rootParts.size())).join(QLatin1Char('/'));
            return true;
        }
    }
    return false;
}

int ShareFolder::openFolder(const QString& rel, Status* status) const {
    Status local = Ok;
    Status* out = status ? status : &local;
    QList<QByteArray> parts;
    if (m_fd < 0) {
        *out = Failed;
        return -1;
    }
    if (!components(rel, &parts)) {
        *out = Outside;
        return -1;
    }
    return openBeneath(m_fd, parts, out);
}

ShareFolder::Status ShareFolder::resolve(const QString& rel, int* folderFd, QByteArray* name) const {
    *folderFd = -1;
    if (m_fd < 0)
        return Failed;
    QList<QByteArray> parts;
    if (!components(rel, &parts))
        return Outside;
    if (parts.isEmpty())
        return NotRegular;  // the root itself is no file
    *name = parts.takeLast();
    Status status = Ok;
    *folderFd = openBeneath(m_fd, parts, &status);
    return status;
}

int ShareFolder::openFile(const QString& rel, Status* status) const {
    Status local = Ok;
    Status* out = status ? status : &local;
    int dir = -1;
    QByteArray name;
    *out = resolve(rel, &dir, &name);
    if (*out != Ok)
        return -1;
    const Descriptor folder(dir);
    return openRegular(folder.get(), name, out);
}

ShareFolder::Status ShareFolder::stat(const QString& rel, struct stat* st) const {
    QList<QByteArray> parts;
    if (m_fd >= 0 && components(rel, &parts) && parts.isEmpty())
        return ::fstat(m_fd, st) == 0 ? Ok : Failed;
    int dir = -1;
    QByteArray name;
    const Status status = resolve(rel, &dir, &name);
    if (status != Ok)
        return status;
    const Descriptor folder(dir);
    return ::fstatat(folder.get(), name.constData(), st, AT_SYMLINK_NOFOLLOW) == 0 ? Ok : statusOf(errno);
}

bool ShareFolder::isFile(const QString& rel) const {
    struct stat st {};
    return stat(rel, &st) == Ok && S_ISREG(st.st_mode);
}

QString ShareFolder::spelled(const QString& rel) const {
    struct stat st {};
    const int slash = rel.lastIndexOf(QLatin1Char('/'));
    const QString folder = rel.left(slash + 1);
    const QString name = rel.mid(slash + 1);
    if (name.isEmpty() || stat(rel, &st) != Missing)
        return rel;
    QStringList guesses;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        guesses << name.left(dot + 1) + name.mid(dot + 1).toUpper();
    guesses << name.toUpper() << name.toLower();
    for (const QString& guess : qAsConst(guesses)) {
        if (guess != name && isFile(folder + guess))
            return folder + guess;
    }
    QStringList names;
    list(folder, &names, QByteArray(), true);
    QString found;
    for (const QString& entry : qAsConst(names)) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (found.isEmpty() || entry < found))
            found = entry;
    }
    return found.isEmpty() ? rel : folder + found;
}

ShareFolder::Status ShareFolder::list(const QString& rel, QStringList* names, const QByteArray& suffix,
                                      bool hidden, QVector<qint64>* modified) const {
    Status status = Ok;
    const int fd = openFolder(rel, &status);
    if (fd < 0)
        return status;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return Failed;
    }
    // File names are decoded as the locale's; with a UTF-8 locale that is a straight UTF-8
    // decode, which costs far less than going through the codec.
    static const bool utf8Names = QTextCodec::codecForLocale()->mibEnum() == 106;
    const size_t suffixLength = size_t(suffix.size());
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (!hidden || raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        const size_t length = std::strlen(raw);
        if (suffixLength && (length < suffixLength || qstrnicmp(raw + length - suffixLength,
                                                                suffix.constData(), uint(suffixLength)) != 0))
            continue;
        bool file = entry->d_type == DT_REG;
        struct stat st {};
        if (entry->d_type == DT_UNKNOWN || (file && modified)) {
            file = ::fstatat(::dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        if (file && modified)
            modified->append(qint64(st.st_mtim.tv_sec));
        if (file)
            names->append(utf8Names ? QString::fromUtf8(raw, int(length))
                                    : QFile::decodeName(QByteArray(raw, int(length))));
    }
    ::closedir(dir);
    return Ok;
}

UntrustedFile::Result ShareFolder::read(const QString& rel, qint64 maxBytes) const {
    Status status = Ok;
    const int fd = openFile(rel, &status);
    if (fd < 0) {
        UntrustedFile::Result out;
        out.status = status == Missing ? UntrustedFile::Missing
                     : status == LinkMet || status == NotRegular || status == Outside
                         ? UntrustedFile::NotRegular
                         : UntrustedFile::Unreadable;
        return out;
    }
    const Descriptor file(fd);
    return UntrustedFile::readOpened(file.get(), maxBytes);
}

ShareFolder::Status ShareFolder::write(const QString& rel, const std::function<bool(QIODevice*)>& fill,
                                       QFileDevice::Permissions permissions) const {
    int dir = -1;
    QByteArray name;
    const Status status = resolve(rel, &dir, &name);
    if (status != Ok)
        return status;
    const Descriptor folder(dir);
    return writeAt(folder.get(), name, fill, permissions, ".saving", nullptr, false,
                   m_root + rel.left(rel.lastIndexOf(QLatin1Char('/')) + 1));
}

ShareFolder::Status ShareFolder::write(const QString& rel, const QByteArray& data,
                                       QFileDevice::Permissions permissions) const {
    return write(
        rel, [&data](QIODevice* out) { return out->write(data) == data.size(); }, permissions);
}

ShareFolder::Status ShareFolder::remove(const QString& rel) const {
    int dir = -1;
    QByteArray name;
    const Status status = resolve(rel, &dir, &name);
    if (status != Ok)
        return status;
    const Descriptor folder(dir);
    struct stat st {};
    if (::fstatat(folder.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return statusOf(errno);
    if (S_ISDIR(st.st_mode))
        return NotRegular;
    return ::unlinkat(folder.get(), name.constData(), 0) == 0 ? Ok : statusOf(errno);
}

ShareFolder::Status ShareFolder::makeFolder(const QString& rel) const {
    if (m_fd < 0)
        return Failed;
    QList<QByteArray> parts;
    if (!components(rel, &parts))
        return Outside;
    int current = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (current < 0)
        return Failed;
    for (const QByteArray& part : qAsConst(parts)) {
        if (::mkdirat(current, part.constData(), 0777) != 0 && errno != EEXIST) {
            const Status status = statusOf(errno);
            ::close(current);
            return status;
        }
        Status status = Ok;
        const int next = walkFolder(current, {part}, &status);
        ::close(current);
        if (next < 0)
            return status;
        current = next;
    }
    ::close(current);
    return Ok;
}

int ShareFolder::removeStaleTemporaries(const QString& rel) const {
    const int fd = openFolder(rel);
    if (fd < 0)
        return 0;
    const Descriptor folder(fd);
    return sweepFolder(folder.get());
}

ShareFolder::Status ShareFolder::moveAcross(int fromDir, const QByteArray& fromName, int toDir,
                                            const QByteArray& toName, bool replace,
                                            const QString& where) const {
    Status status = Ok;
    const int fd = openRegular(fromDir, fromName, &status);
    if (fd < 0)
        return status;
    const Descriptor source(fd);
    QFile in;
    if (!in.open(source.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return Failed;
    struct stat sourceStat {};
    ::fstat(source.get(), &sourceStat);
    const auto copy = [&in](QIODevice* out) {
        char buffer[1 << 16];
        for (;;) {
            const qint64 n = in.read(buffer, sizeof(buffer));
            if (n <= 0)
                return n == 0;
            if (out->write(buffer, n) != n)
                return false;
        }
    };
    const auto check = [&source](int copied) { return sameBytes(source.get(), copied); };
    status = writeAt(toDir, toName, copy, QFileDevice::Permissions(), ".moving", check, !replace, where);
    if (status != Ok)
        return status;
    // The file was copied; it keeps the source's permissions.
    ::fchmodat(toDir, toName.constData(), sourceStat.st_mode & 07777, 0);
    if (::unlinkat(fromDir, fromName.constData(), 0) != 0) {
        // The source stays: the copy goes again, so the photo is in one place only.
        ::unlinkat(toDir, toName.constData(), 0);
        return Failed;
    }
    return Ok;
}

ShareFolder::Status ShareFolder::move(const QString& from, const QString& to, bool overwrite,
                                      const ShareFolder* target) const {
    return move(from, to, overwrite, target, nullptr);
}

ShareFolder::Status ShareFolder::move(const QString& from, const QString& to, bool overwrite,
                                      const ShareFolder* target, KnownTarget* known) const {
    const ShareFolder& dest = target ? *target : *this;
    int srcFd = -1;
    QByteArray srcName;
    Status status = resolve(from, &srcFd, &srcName);
    const Descriptor srcDir(srcFd);
    if (status != Ok)
        return status;
    struct stat src {};
    if (::fstatat(srcDir.get(), srcName.constData(), &src, AT_SYMLINK_NOFOLLOW) != 0)
        return statusOf(errno);
    if (S_ISLNK(src.st_mode))
        return LinkMet;
    if (!S_ISREG(src.st_mode))
        return NotRegular;

    const int slash = to.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !(known && known->folderMade)) {
        status = dest.makeFolder(to.left(slash));
        if (status != Ok)
            return status;
    }
    int dstFd = -1;
    QByteArray dstName;
    status = dest.resolve(to, &dstFd, &dstName);
    const Descriptor dstDir(dstFd);
    if (status != Ok)
        return status;

    struct stat srcFolder {};
    struct stat dstFolder {};
    if (::fstat(srcDir.get(), &srcFolder) != 0 || ::fstat(dstDir.get(), &dstFolder) != 0)
        return Failed;
    const bool sameFolder = srcFolder.st_dev == dstFolder.st_dev && srcFolder.st_ino == dstFolder.st_ino;
    const QString targetName = QFile::decodeName(dstName);

    struct stat existing {};
    const bool targetExists =
        ::fstatat(dstDir.get(), dstName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (targetExists) {
        // The same file under its own name, or under a name differing in case on a file system
        // that ignores case.
        if (sameFolder && existing.st_dev == src.st_dev && existing.st_ino == src.st_ino &&
            QFile::decodeName(srcName).compare(targetName, Qt::CaseInsensitive) == 0)
            return Ok;
        if (S_ISDIR(existing.st_mode))
            return NotRegular;
        if (!overwrite)
            return Exists;
    }

    // A different file under the target's name in any letter case is never overwritten.
    QStringList names;
    if (known) {
        names = known->spellings;
        if (targetExists && !names.contains(targetName))
            names.append(targetName);
    } else {
        const int fd = ::fcntl(dstDir.get(), F_DUPFD_CLOEXEC, 0);
        DIR* listing = fd >= 0 ? ::fdopendir(fd) : nullptr;
        if (!listing) {
            if (fd >= 0)
                ::close(fd);
            return Failed;
        }
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name.compare(targetName, Qt::CaseInsensitive) == 0)
                names.append(name);
        }
        ::closedir(listing);
    }
    for (const QString& name : qAsConst(names)) {
        const QByteArray candidate = QFile::encodeName(name);
        struct stat st {};
        if (::fstatat(dstDir.get(), candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(st.st_mode))
            continue;
        if (st.st_dev == src.st_dev && st.st_ino == src.st_ino)
            continue;
        Status ignored = Ok;
        const int a = openRegular(srcDir.get(), srcName, &ignored);
        const Descriptor fa(a);
        const int b = openRegular(dstDir.get(), candidate, &ignored);
        const Descriptor fb(b);
        if (a < 0 || b < 0 || !sameBytes(a, b)) {
            if (known)
                known->conflict = name;
            return Conflict;
        }
    }

    // One rename puts the file in place: there is no moment at which an old target is gone while
    // the new one is not yet there. Without a target, one that appears meanwhile is not replaced.
    int renamed = -1;
    if (!targetExists) {
        renamed = ::renameat2(srcDir.get(), srcName.constData(), dstDir.get(), dstName.constData(),
                              RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            struct stat st {};
            renamed = ::fstatat(dstDir.get(), dstName.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0
                          ? (errno = EEXIST, -1)
                          : ::renameat(srcDir.get(), srcName.constData(), dstDir.get(), dstName.constData());
        }
    } else {
        renamed = ::renameat(srcDir.get(), srcName.constData(), dstDir.get(), dstName.constData());
    }
    if (renamed != 0) {
        if (errno != EXDEV)
            return statusOf(errno);
        status = moveAcross(srcDir.get(), srcName, dstDir.get(), dstName, targetExists,
                            dest.root() + to.left(slash + 1));
        if (status != Ok)
            return status;
    }

    // Two hard links to one file: the rename succeeds without removing the source.
    struct stat left {};
    struct stat moved {};
    if (::fstatat(dstDir.get(), dstName.constData(), &moved, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(moved.st_mode))
        return Failed;
    if (::fstatat(srcDir.get(), srcName.constData(), &left, AT_SYMLINK_NOFOLLOW) == 0) {
        if (left.st_dev != moved.st_dev || left.st_ino != moved.st_ino ||
            ::unlinkat(srcDir.get(), srcName.constData(), 0) != 0)
            return Failed;
    }

    // A moved photo counts as the newest file of its new folder.
    const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ::utimensat(dstDir.get(), dstName.constData(), now, AT_SYMLINK_NOFOLLOW);
    return Ok;
}

bool ShareFolder::isTemporaryName(const QString& name) {
    return temporaryName(QFile::encodeName(name).constData());
}

QString ShareFolder::reason(Status status) {
    switch (status) {
        case Ok:
            return QString();
        case Missing:
            return QStringLiteral("不存在");
        case LinkMet:
            return QStringLiteral("是一个链接或位于链接的文件夹中");
        case Outside:
            return QStringLiteral("不在订单文件夹中");
        case NotRegular:
            return QStringLiteral("不是普通文件");
        case Exists:
            return QStringLiteral("目标已存在");
        case Conflict:
            return QStringLiteral("目标处已有同名的其他文件");
        case TooLarge:
            return QStringLiteral("文件过大");
        case NoSpace:
            return QStringLiteral("磁盘空间不足");
        case Failed:
            break;
    }
    return QStringLiteral("无法读写");
}
