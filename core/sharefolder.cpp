#include "sharefolder.h"
#include "descriptor.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QTextCodec>
#include <QThread>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <cerrno>
#include <csignal>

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

// The write path's temporaries are named "." + the target's name + ".saving" or ".moving" +
// kOwnMark + kRandomDigits random lower-case hexadecimal digits: a name no other writer picks,
// and one that a leftover of another program (".notes.txt.saving2024") never matches.
const char kOwnMark = '~';
const int kRandomDigits = 16;

// Whether name is a temporary of the write path, exactly as this client makes them.
bool ownTemporary(const char* name) {
    const size_t length = std::strlen(name);
    if (name[0] != '.' || length < 1 + 7 + 1 + size_t(kRandomDigits))
        return false;
    const char* random = name + length - kRandomDigits;
    for (int i = 0; i < kRandomDigits; ++i) {
        if (!((random[i] >= '0' && random[i] <= '9') || (random[i] >= 'a' && random[i] <= 'f')))
            return false;
    }
    if (random[-1] != kOwnMark)
        return false;
    const char* tag = random - 1 - 7;
    return std::strncmp(tag, ".saving", 7) == 0 || std::strncmp(tag, ".moving", 7) == 0;
}

bool temporaryName(const char* name) {
    // Earlier versions numbered their temporaries: no listing takes those for photos either.
    static const QRegularExpression numbered(QStringLiteral("^\\..*\\.(saving|moving)[0-9a-fA-F]+$"));
    return name[0] == '.' && (ownTemporary(name) || numbered.match(QFile::decodeName(name)).hasMatch());
}

int renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to);

// A move that cannot give its source the new name in one rename takes it aside first, under a
// name of its own in the same folder: "." + the name + ".aside~" + the host's mark + "-" +
// the process + "-" + a count + "-" + kRandomDigits random digits. Only that name is removed
// at the end, so a new version another machine saves under the old name meanwhile stays.
const char kAsideTag[] = ".aside~";

// This machine's mark in an aside name: eight hexadecimal digits of its host name and its
// system's own id (two workstations cloned from one image may share a host name).
const QByteArray& hostMark() {
    static const QByteArray mark =
        QCryptographicHash::hash(QSysInfo::machineHostName().toUtf8() + '\n' + QSysInfo::machineUniqueId(),
                                 QCryptographicHash::Md5)
            .toHex()
            .left(8);
    return mark;
}

std::atomic<quint32> asideCount{0};
// The process named in aside names; 0 for this process's own id (a test's seam).
std::atomic<qint64> asideWriterPid{0};

qint64 writerPid() {
    const qint64 pid = asideWriterPid.load();
    return pid > 0 ? pid : qint64(::getpid());
}

// A fresh aside name for name; empty when name is too long to carry one with at least
// randomDigits random digits. A move asks for all sixteen, so that whoever puts its photo back
// later finds room for a name of its own however many digits its process and count take:
// those two take fifteen at most, the move's at least two.
QByteArray asideNameFor(const QByteArray& name, int randomDigits = kRandomDigits) {
    const QByteArray head = "." + name + kAsideTag + hostMark() + '-' + QByteArray::number(writerPid()) +
                            '-' + QByteArray::number(++asideCount, 16) + '-';
    const int room = qMin(kRandomDigits, NAME_MAX - head.size());
    if (room < randomDigits)
        return QByteArray();
    return head + QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                      .rightJustified(kRandomDigits, '0')
                      .right(room);
}

// What an aside name tells: the photo's name and who took it aside.
struct AsideName {
    QByteArray original;
    QByteArray host;
    qint64 pid = 0;
};

bool parseAside(const char* name, AsideName* out = nullptr) {
    if (name[0] != '.' || !std::strstr(name, kAsideTag))
        return false;
    // Latin-1 keeps every byte of the name as one character.
    static const QRegularExpression form(
        QStringLiteral("^\\.(.+)\\.aside~([0-9a-f]{8})-([0-9]{1,10})-([0-9a-f]{1,8})-([0-9a-f]{1,16})$"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = form.match(QString::fromLatin1(name));
    if (!match.hasMatch())
        return false;
    if (out) {
        out->original = match.captured(1).toLatin1();
        out->host = match.captured(2).toLatin1();
        out->pid = match.captured(3).toLongLong();
    }
    return true;
}

// The aside names this process holds now: a photo on its way, never put back under it.
QMutex asideLock;
QSet<QByteArray> asideHeld;

class AsideHold {
public:
    explicit AsideHold(const QByteArray& name) : m_name(name) {
        QMutexLocker lock(&asideLock);
        asideHeld.insert(m_name);
    }
    ~AsideHold() {
        QMutexLocker lock(&asideLock);
        asideHeld.remove(m_name);
    }
    AsideHold(const AsideHold&) = delete;
    AsideHold& operator=(const AsideHold&) = delete;

private:
    QByteArray m_name;
};

// Whether the writer that took a photo aside may still be at work: a process of this machine
// that runs (this one only while it holds the name), or a writer of another machine.
bool asideWriterMayRun(const QByteArray& name, const AsideName& aside) {
    if (aside.host != hostMark())
        return true;
    if (aside.pid == writerPid()) {
        QMutexLocker lock(&asideLock);
        return asideHeld.contains(name);
    }
    return aside.pid > 0 && aside.pid <= INT_MAX && (::kill(pid_t(aside.pid), 0) == 0 || errno == EPERM);
}

// name with " (n)" before its suffix: "IMG_1 (2).JPG".
QByteArray besideName(const QByteArray& name, const QByteArray& n) {
    const int dot = name.lastIndexOf('.');
    const QByteArray mark = " (" + n + ")";
    return dot > 0 ? name.left(dot) + mark + name.mid(dot) : name + mark;
}

std::mutex moveHookLock;
std::function<void(ShareFolder::MoveStep)> moveHook;

void moveStep(ShareFolder::MoveStep step) {
    std::function<void(ShareFolder::MoveStep)> hook;
    {
        std::lock_guard<std::mutex> lock(moveHookLock);
        hook = moveHook;
    }
    if (hook)
        hook(step);
}

// Gives the photo standing under aside in dir its name original again, never over an entry
// there: Ok when it has its name, Exists when that was taken and it stands beside it under a
// free name (set in besideAs), Missing when the aside name is gone. The photo never takes a
// name nobody chose: where it can be given neither, it stays aside (Failed), to be put back
// by the next opening of its folder.
ShareFolder::Status putBack(int dir, const QByteArray& aside, const QByteArray& original,
                            QByteArray* besideAs = nullptr) {
    if (renameNoReplace(dir, aside, dir, original) == 0)
        return ShareFolder::Ok;
    for (int n = 2; errno == EEXIST && n < 100; ++n) {
        const QByteArray beside = besideName(original, QByteArray::number(n));
        if (beside.size() > NAME_MAX)
            break;
        if (renameNoReplace(dir, aside, dir, beside) == 0) {
            if (besideAs)
                *besideAs = beside;
            return ShareFolder::Exists;
        }
    }
    return errno == ENOENT ? ShareFolder::Missing : ShareFolder::Failed;
}

// Creates a temporary file of its own in dir for name, with a random part no other writer picks.
int createTemporary(int dir, const QByteArray& name, const char* tag, QByteArray* temp) {
    const QByteArray base = (name.size() < 200 ? "." + name : QByteArray(".")) + tag + kOwnMark;
    for (int attempt = 0; attempt < 8; ++attempt) {
        *temp = base + QByteArray::number(QRandomGenerator::system()->generate64(), 16)
                           .rightJustified(kRandomDigits, '0');
        const int fd =
            retryOpenat(dir, temp->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Whether what stands at name in dir is the file st describes.
bool standsAt(int dir, const QByteArray& name, const struct stat& st) {
    struct stat now {};
    return ::fstatat(dir, name.constData(), &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_dev == st.st_dev &&
           now.st_ino == st.st_ino;
}

// The share's own clock: the modification time of a file just made in dir (removed again).
// The clock of this machine may be minutes off the share's.
bool shareClock(int dir, qint64* now) {
    QByteArray name;
    const int fd = createTemporary(dir, "clock", ".saving", &name);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::unlinkat(dir, name.constData(), 0);
    ::close(fd);
    *now = qint64(st.st_mtim.tv_sec);
    return ok;
}

// Whether a folder's two looks show the same last change: nothing was added, removed or
// renamed in it between them.
bool sameChange(const struct stat& before, const struct stat& after) {
    return after.st_mtim.tv_sec == before.st_mtim.tv_sec && after.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

// A listing of the open folder dir from its first entry, on a copy of its descriptor; null
// when it cannot be had. The copy shares the descriptor's place in the folder, which an
// earlier listing may have left at its end: it starts again from the first entry.
DIR* listingOf(int dir) {
    const int fd = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (fd < 0)
        return nullptr;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        ::close(fd);
        return nullptr;
    }
    ::rewinddir(listing);
    return listing;
}

// Whether dir holds a photo taken aside under one of the names given (by a move under way,
// or by another machine putting it back).
bool anyAsideOf(int dir, const QSet<QByteArray>& originals) {
    DIR* listing = listingOf(dir);
    if (!listing)
        return false;
    bool found = false;
    AsideName aside;
    while (const dirent* entry = ::readdir(listing)) {
        if (parseAside(entry->d_name, &aside) && originals.contains(aside.original)) {
            found = true;
            break;
        }
    }
    ::closedir(listing);
    return found;
}

// Puts back the photos that writers gone meanwhile left aside in dir: first taken under an
// aside name of this writer (of several machines putting it back, one does), then given
// their names. now is the share's clock, read when first needed. A photo another writer took
// first, or took aside a moment ago, is on its way: this waits, a little while at most, until
// it has arrived, so that a listing made next shows it wherever it went.
void putBackLeftAside(int dir, const QList<QPair<QByteArray, qint64>>& asides, qint64* now, bool* clockRead) {
    const auto clock = [&]() {
        if (!*clockRead) {
            *clockRead = true;
            if (!shareClock(dir, now))
                *now = 0;
        }
        return *now;
    };
    // Photos on their way back by another writer's hand, or on their way in a move under way.
    QSet<QByteArray> underWay;
    for (const auto& entry : asides) {
        AsideName aside;
        if (!parseAside(entry.first.constData(), &aside))
            continue;
        if (asideWriterMayRun(entry.first, aside)) {
            // Taken aside a moment ago: a put-back or a move is under way, to be waited for.
            if (clock() != 0 && *now - entry.second <= 10)
                underWay.insert(aside.original);
            if (*now == 0 || *now - entry.second <= ShareFolder::staleSeconds)
                continue;
        }
        // An empty file under the photo's name is the claim of a put-back or a move cut off
        // before its rename (a photo is never empty; a claim is never written to). While it
        // is fresh its writer may still rename over it, so the photo waits aside rather than
        // take another name; once stale, the photo takes its name over it, while it is still
        // that file.
        struct stat there {};
        const bool claimed = ::fstatat(dir, aside.original.constData(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
                             S_ISREG(there.st_mode) && there.st_size == 0;
        if (claimed && (clock() == 0 || *now - qint64(there.st_mtim.tv_sec) <= ShareFolder::staleSeconds))
            continue;
        // The name taken here fits wherever the one it replaces did: its random part is as
        // short as the digits of this process and count need.
        const QByteArray own = asideNameFor(aside.original, 1);
        if (own.isEmpty())
            continue;
        const AsideHold hold(own);
        if (::renameat(dir, entry.first.constData(), dir, own.constData()) == 0) {
            if (!claimed || !standsAt(dir, aside.original, there) ||
                ::renameat(dir, own.constData(), dir, aside.original.constData()) != 0)
                putBack(dir, own, aside.original);
        } else if (errno == ENOENT) {
            underWay.insert(aside.original);
        }
    }
    // A put-back or a move is a few round trips: a listing each 20 ms, two seconds at most (a
    // machine that stops in the middle leaves its aside name to the next opening).
    for (int look = 0; !underWay.isEmpty() && look < 100 && anyAsideOf(dir, underWay); ++look)
        QThread::msleep(20);
}

// Removes the leftovers of the write path in an open folder: only temporaries of this client's
// own kind, and only those last written more than staleSeconds before now by the share's clock
// (read from a file made there when now is not given). A running write keeps its own fresh.
// How many went.
int sweepFolder(int dir, const qint64* now = nullptr) {
    DIR* listing = listingOf(dir);
    if (!listing)
        return 0;
    QList<QPair<QByteArray, qint64>> candidates;
    // Photos left aside, with the time they were taken aside (a rename stamps the change time).
    QList<QPair<QByteArray, qint64>> asides;
    // A listing that overlaps a rename in the folder may show neither of the two names: a
    // folder changed while it was listed is listed again, a few times at most.
    struct stat before {};
    struct stat after {};
    bool stable = false;
    for (int look = 0; look < 4 && !stable; ++look) {
        candidates.clear();
        asides.clear();
        ::rewinddir(listing);
        const bool known = ::fstat(dir, &before) == 0;
        while (const dirent* entry = ::readdir(listing)) {
            const bool temporary = ownTemporary(entry->d_name);
            if (!temporary && !parseAside(entry->d_name))
                continue;
            struct stat st {};
            if (::fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
                continue;
            if (temporary)
                candidates.append({QByteArray(entry->d_name), qint64(st.st_mtim.tv_sec)});
            else
                asides.append({QByteArray(entry->d_name), qint64(st.st_ctim.tv_sec)});
        }
        stable = !known || (::fstat(dir, &after) == 0 && sameChange(before, after));
    }
    ::closedir(listing);
    qint64 clock = now ? *now : 0;
    bool clockRead = now != nullptr;
    if (!asides.isEmpty())
        putBackLeftAside(dir, asides, &clock, &clockRead);
    if (candidates.isEmpty())
        return 0;
    if (!clockRead && !shareClock(dir, &clock))
        return 0;
    int removed = 0;
    for (const auto& candidate : qAsConst(candidates)) {
        if (clock - candidate.second > ShareFolder::staleSeconds &&
            ::unlinkat(dir, candidate.first.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

// Whether a folder a write goes into is due for a sweep: at most once every few minutes per
// folder in this process, as a write per photo must not list the album each time.
// A folder is known by its path and its identity: a folder removed and made again may get
// the same identity under another path.
bool sweepDue(int dir, const QString& where) {
    struct stat st {};
    if (::fstat(dir, &st) != 0)
        return false;
    static QMutex mutex;
    static QHash<QString, qint64> swept;
    const QString key = where + QLatin1Char('\n') + QString::number(quint64(st.st_dev)) + QLatin1Char(':') +
                        QString::number(quint64(st.st_ino));
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    QMutexLocker lock(&mutex);
    const auto found = swept.constFind(key);
    if (found != swept.constEnd() && now - found.value() < ShareFolder::staleSeconds)
        return false;
    if (swept.size() > 4096)
        swept.clear();
    swept.insert(key, now);
    return true;
}

// Whether renames that must not replace take the way of a share that refuses RENAME_NOREPLACE
// (a test's switch).
std::atomic<bool> noReplaceRefused{false};

// Whether a link was refused for what the share is (FAT and exFAT behind it, many FUSE and
// SMB servers), not for the names given.
bool linksRefused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS;
}

// Gives from in fromDir the name to in toDir where the share has neither a rename that never
// replaces nor links. The name is first claimed by an empty file made only where no entry
// stands (O_EXCL: the one test-and-create every share makes in one step on its server), and
// from is then renamed over that empty file: a name another writer made meanwhile, by a save,
// a move or a put-back, refuses the claim (Exists). What remains open is the time between the
// claim's answer and the rename: a writer that replaces the name on purpose there (a save of
// a file under that name, which replaces by design) would see its file replaced; no writer
// that only makes the name can be. When the rename fails, the empty file goes again while it
// is still the one made.
int renameOverClaim(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
    const int fd =
        retryOpenat(toDir, to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat claim {};
    const bool known = ::fstat(fd, &claim) == 0;
    ::close(fd);
    if (::renameat(fromDir, from.constData(), toDir, to.constData()) == 0)
        return 0;
    const int error = errno;
    if (known && standsAt(toDir, to, claim))
        ::unlinkat(toDir, to.constData(), 0);
    errno = error;
    return -1;
}

// Gives from in fromDir the name to in toDir, never replacing an entry there (Exists). from
// is a name of this writer's own (its temporary, a photo it took aside): where the share
// cannot rename without replacing, the file is linked under the new name (which the share
// refuses when the name exists, in any letter case on a share that ignores case) and then
// unlinked under from, which no one else uses; where it cannot link either, the name is
// claimed first (renameOverClaim).
int renameNoReplace(int fromDir, const QByteArray& from, int toDir, const QByteArray& to) {
    int renamed = -1;
    if (noReplaceRefused.load())
        errno = EINVAL;
    else
        renamed = ::renameat2(fromDir, from.constData(), toDir, to.constData(), RENAME_NOREPLACE);
    if (renamed == 0 || (errno != EINVAL && errno != ENOSYS))
        return renamed;
    struct stat linked {};
    if (::linkat(fromDir, from.constData(), toDir, to.constData(), 0) != 0) {
        if (linksRefused(errno))
            return renameOverClaim(fromDir, from, toDir, to);
        // A share that lost its answer to the link refuses it when asked again: the name then
        // holds this very file.
        const int error = errno;
        if (error != EEXIST || ::fstatat(fromDir, from.constData(), &linked, AT_SYMLINK_NOFOLLOW) != 0 ||
            !standsAt(toDir, to, linked)) {
            errno = error;
            return -1;
        }
    }
    if (::unlinkat(fromDir, from.constData(), 0) == 0 || errno == ENOENT)
        return 0;  // gone meanwhile: the new name is the only one left, and it stays
    const int error = errno;
    // The old name stays: the new one goes again, while it is still this very file.
    if (::fstatat(fromDir, from.constData(), &linked, AT_SYMLINK_NOFOLLOW) == 0 &&
        standsAt(toDir, to, linked))
        ::unlinkat(toDir, to.constData(), 0);
    errno = error;
    return -1;
}

// The writer's side of a temporary: the content goes out in blocks of at least blockSize
// bytes, however small the pieces it is handed (an image writer hands a few KB at a time),
// as each write is a round trip to the share.
class BlockWriter : public QIODevice {
public:
    static constexpr qint64 blockSize = 1 << 20;
    explicit BlockWriter(int fd) : m_fd(fd) {
        m_held.reserve(int(blockSize));
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }
    // Writes what is held; false, with errno kept in error(), when a write failed.
    bool finish() { return m_error == 0 && writeHeld(); }
    int error() const { return m_error; }
    // The file's size as written.
    qint64 end() const { return qMax(m_end, m_start + qint64(m_held.size())); }
    qint64 size() const override { return end(); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (m_error != 0)
            return -1;
        // A seek (an image format may go back to fill in a header) writes what is held first.
        if (!m_held.isEmpty() && pos() != m_start + m_held.size() && !writeHeld())
            return -1;
        if (m_held.isEmpty())
            m_start = pos();
        for (qint64 done = 0; done < len;) {
            // What fills whole blocks by itself goes out at once.
            if (m_held.isEmpty() && len - done >= blockSize) {
                if (!writeAll(data + done, len - done, m_start))
                    return -1;
                m_start += len - done;
                m_end = qMax(m_end, m_start);
                break;
            }
            const qint64 take = qMin(len - done, blockSize - qint64(m_held.size()));
            m_held.append(data + done, int(take));
            done += take;
            if (m_held.size() >= blockSize && !writeHeld())
                return -1;
        }
        return len;
    }

private:
    bool writeHeld() {
        if (m_held.isEmpty())
            return true;
        if (!writeAll(m_held.constData(), m_held.size(), m_start))
            return false;
        m_start += m_held.size();
        m_end = qMax(m_end, m_start);
        m_held.resize(0);  // the block's room stays reserved
        return true;
    }
    bool writeAll(const char* data, qint64 len, qint64 at) {
        while (len > 0) {
            const ssize_t n = ::pwrite(m_fd, data, size_t(len), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                m_error = n < 0 ? errno : EIO;
                setErrorString(QString::fromLocal8Bit(std::strerror(m_error)));
                return false;
            }
            data += n;
            len -= n;
            at += n;
        }
        return true;
    }

    int m_fd;
    QByteArray m_held;
    qint64 m_start = 0;  // where the held bytes go
    qint64 m_end = 0;    // the end of what was written
    int m_error = 0;
};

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

// How a write goes: see writeAt.
struct WriteSteps {
    const char* tag = ".saving";
    // Set on the new file in place of the replaced file's permissions.
    bool setMode = false;
    mode_t mode = 0;
    // Sees the finished temporary before it takes the name.
    std::function<bool(int)> check;
    // An entry at the name is kept (Exists).
    bool noReplace = false;
    // Set to the file now standing at the name.
    struct stat* placed = nullptr;
};

// Writes name in dir through a temporary of its own: see ShareFolder::write.
ShareFolder::Status writeAt(int dir, const QByteArray& name, const std::function<bool(QIODevice*)>& fill,
                            const WriteSteps& steps, const QString& where) {
    // A folder standing at the target is never replaced; a regular file passes on its
    // permissions, owner and group.
    mode_t mode = steps.mode;
    bool setMode = steps.setMode;
    bool setOwner = false;
    struct stat existing {};
    if (::fstatat(dir, name.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(existing.st_mode))
            return ShareFolder::NotRegular;
        if (steps.noReplace)
            return ShareFolder::Exists;
        if (S_ISREG(existing.st_mode)) {
            if (!setMode)
                mode = existing.st_mode & 07777;
            setMode = true;
            setOwner = true;
        }
    }

    QByteArray temp;
    const int fd = createTemporary(dir, name, steps.tag, &temp);
    if (fd < 0)
        return statusOf(errno);
    const Descriptor file(fd);
    int error = 0;
    bool written = false;
    // What this writer made: only this file takes the name, and only this file is removed.
    // Its identity, mode and time come with the share's answer to the create.
    struct stat made {};
    if (::fstat(fd, &made) != 0) {
        error = errno;
        made.st_ino = 0;
    } else {
        // The owner first: changing it clears the set-id bits the mode then sets again.
        bool owned = false;
        if (setOwner && (made.st_uid != existing.st_uid || made.st_gid != existing.st_gid)) {
            owned = true;
            if (::fchown(fd, existing.st_uid, existing.st_gid) != 0)
                (void)!::fchown(fd, uid_t(-1),
                                existing.st_gid);  // the group alone where the owner may not be given
        }
        BlockWriter out(fd);
        errno = 0;
        // The last block is written by finish; a failure there (a disk that just ran full) is
        // checked here, and one the share reports only on its way to the disk by the sync.
        written = (!setMode || (!owned && (made.st_mode & 07777) == mode) || ::fchmod(fd, mode) == 0) &&
                  fill(&out) && out.finish();
        error = out.error() ? out.error() : errno;
    }
    written = written && syncOk(fd) && (!steps.check || steps.check(fd));
    if (!written)
        error = error ? error : errno;
    // Leftovers of killed writers go now and then, judged by the share's clock: the time this
    // temporary was last written.
    struct stat stamped {};
    if (written && made.st_ino != 0 && sweepDue(dir, where) && ::fstat(fd, &stamped) == 0) {
        const qint64 now = qint64(stamped.st_mtim.tv_sec);
        sweepFolder(dir, &now);
    }
    // The temporary takes the name only while it is still the file this writer made: a
    // temporary removed meanwhile (as stale, by another machine) leaves the write failed.
    if (written && !standsAt(dir, temp, made)) {
        error = 0;
        written = false;
        made.st_ino = 0;
    }
    if (written) {
        const int renamed = steps.noReplace ? renameNoReplace(dir, temp, dir, name)
                                            : ::renameat(dir, temp.constData(), dir, name.constData());
        if (renamed == 0) {
            // The folder is not synced: until the rename reaches the disk the name keeps the
            // file it had (or none), whole, and a share commits a rename before it answers.
            if (steps.placed)
                *steps.placed = made;
            return ShareFolder::Ok;
        }
        error = errno;
    }
    if (made.st_ino != 0 && standsAt(dir, temp, made))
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
    static const size_t chunk = size_t(BlockWriter::blockSize);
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
                                      bool hidden, QVector<qint64>* modified, bool* unsettled) const {
    Status status = Ok;
    const int fd = openFolder(rel, &status);
    if (fd < 0)
        return status;
    struct stat before {};
    const bool watched = unsettled && ::fstat(fd, &before) == 0;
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
        if (raw[0] == '.' && unsettled && !*unsettled && parseAside(raw))
            *unsettled = true;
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
    struct stat after {};
    if (watched && (::fstat(::dirfd(dir), &after) != 0 || !sameChange(before, after)))
        *unsettled = true;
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
                                       QFileDevice::Permissions permissions, struct stat* placed) const {
    int dir = -1;
    QByteArray name;
    const Status status = resolve(rel, &dir, &name);
    if (status != Ok)
        return status;
    const Descriptor folder(dir);
    WriteSteps steps;
    steps.setMode = bool(permissions);
    steps.mode = modeOf(permissions);
    steps.placed = placed;
    return writeAt(folder.get(), name, fill, steps, m_root + rel.left(rel.lastIndexOf(QLatin1Char('/')) + 1));
}

ShareFolder::Status ShareFolder::write(const QString& rel, const QByteArray& data,
                                       QFileDevice::Permissions permissions, struct stat* placed) const {
    return write(
        rel, [&data](QIODevice* out) { return out->write(data) == data.size(); }, permissions, placed);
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

void ShareFolder::refuseNoReplaceRenames(bool refuse) {
    noReplaceRefused.store(refuse);
}

ShareFolder::Status ShareFolder::moveAcross(int fromDir, const QByteArray& fromName, int toDir,
                                            const QByteArray& toName, const QString& where) const {
    Status status = Ok;
    const int fd = openRegular(fromDir, fromName, &status);
    if (fd < 0)
        return status;
    const Descriptor source(fd);
    struct stat copied {};
    if (::fstat(source.get(), &copied) != 0)
        return Failed;
    const auto copy = [&source](QIODevice* out) {
        std::vector<char> buffer(size_t(BlockWriter::blockSize));
        for (;;) {
            const ssize_t n = ::read(source.get(), buffer.data(), buffer.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n == 0;
            if (out->write(buffer.data(), n) != n)
                return false;
        }
    };
    WriteSteps steps;
    steps.tag = ".moving";
    // The copy keeps the source's permissions.
    steps.setMode = true;
    steps.mode = copied.st_mode & 07777;
    steps.check = [&source](int made) { return sameBytes(source.get(), made); };
    steps.noReplace = true;
    struct stat placed {};
    steps.placed = &placed;
    status = writeAt(toDir, toName, copy, steps, where);
    if (status != Ok)
        return status;
    moveStep(Placed);
    // fromName is the move's own aside name: gone meanwhile, it was put back as left by a
    // writer gone (or taken by hand); the copy stays as the photo's file at the target.
    if (::unlinkat(fromDir, fromName.constData(), 0) == 0 || errno == ENOENT)
        return Ok;
    const int error = errno;
    // The source stays: the copy goes again, but only while the source is still the very
    // file copied and the copy is still the one this move made.
    if (standsAt(fromDir, fromName, copied) && standsAt(toDir, toName, placed)) {
        ::unlinkat(toDir, toName.constData(), 0);
        return statusOf(error);
    }
    return Ok;
}

ShareFolder::Status ShareFolder::place(int srcDir, const QByteArray& srcName, int dstDir,
                                       const QByteArray& dstName, const QString& where, bool* elsewhere,
                                       QByteArray* besideAs) const {
    *elsewhere = false;
    // One rename where the share has it: nothing is removed but the name the file leaves.
    bool across = false;
    if (!noReplaceRefused.load()) {
        if (::renameat2(srcDir, srcName.constData(), dstDir, dstName.constData(), RENAME_NOREPLACE) == 0)
            return Ok;
        if (errno != EINVAL && errno != ENOSYS && errno != EXDEV)
            return statusOf(errno);
        across = errno == EXDEV;
    }
    // Otherwise the file is taken aside first, under a name of this writer's own, and only that
    // name goes at the end: a new version saved under srcName meanwhile is never removed.
    const QByteArray aside = asideNameFor(srcName);
    if (aside.isEmpty())
        return Failed;
    const AsideHold hold(aside);
    if (::renameat(srcDir, srcName.constData(), srcDir, aside.constData()) != 0)
        return statusOf(errno);
    moveStep(Aside);
    Status status = Ok;
    if (!across) {
        struct stat held {};
        if (::linkat(srcDir, aside.constData(), dstDir, dstName.constData(), 0) == 0) {
            moveStep(Placed);
            if (::unlinkat(srcDir, aside.constData(), 0) != 0 && errno != ENOENT) {
                // The aside name stays: the new one goes again, while it is still this file.
                status = statusOf(errno);
                if (::fstatat(srcDir, aside.constData(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
                    standsAt(dstDir, dstName, held))
                    ::unlinkat(dstDir, dstName.constData(), 0);
            }
        } else if (errno == EXDEV) {
            across = true;
        } else if (linksRefused(errno)) {
            // A share with neither: the target's name is claimed, then the photo renamed
            // over the claim; its aside name goes with the rename.
            if (renameOverClaim(srcDir, aside, dstDir, dstName) == 0)
                moveStep(Placed);
            else
                status = statusOf(errno);
        } else {
            const int error = errno;
            // A share that lost its answer to the link refuses it when asked again: the name
            // then holds this very file, placed by this move.
            if (error == EEXIST && ::fstatat(srcDir, aside.constData(), &held, AT_SYMLINK_NOFOLLOW) == 0 &&
                standsAt(dstDir, dstName, held)) {
                moveStep(Placed);
                if (::unlinkat(srcDir, aside.constData(), 0) != 0 && errno != ENOENT)
                    status = statusOf(errno);
            } else {
                status = statusOf(error);
            }
        }
    }
    if (across)
        status = moveAcross(srcDir, aside, dstDir, dstName, where);
    if (status != Ok) {
        // The photo takes its name again; beside it where another file took that meanwhile.
        const Status back = putBack(srcDir, aside, srcName, besideAs);
        *elsewhere = back != Ok;
    }
    return status;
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
    // An empty file is no photo: on a share without links it is the claim of a move or a
    // put-back under way, which that writer is about to rename the photo over. Taken along,
    // the photo would land beside an empty file under its own name.
    if (src.st_size == 0)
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

    // A move never replaces what stands at the target: the file takes the name only where
    // none is, and a name taken meanwhile (by another machine) makes it look at the target.
    // A batch that knows nothing under the name in any letter case goes straight to that.
    bool look = !known || !known->spellings.isEmpty();
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (look) {
            Found found = Free;
            status =
                lookAtTarget(srcDir.get(), srcName, src, dstDir.get(), dstName, overwrite, known, &found);
            if (status != Ok || found == Itself)
                return status;
            // The target holds this photo already (the same file, or the same bytes), put
            // there by someone else: both stay, as only the file this move places ever takes
            // the source's place.
            if (found == Photo)
                return Exists;
        }
        bool elsewhere = false;
        QByteArray besideAs;
        status = place(srcDir.get(), srcName, dstDir.get(), dstName, dest.root() + to.left(slash + 1),
                       &elsewhere, &besideAs);
        if (known && !besideAs.isEmpty())
            known->besideAs = QFile::decodeName(besideAs);
        // Only a name taken meanwhile makes the move look again, while the source still has
        // its name.
        if (status != Exists || elsewhere)
            break;
        look = true;
    }
    if (status != Ok)
        return status;

    // A moved photo counts as the newest file of its new folder.
    const struct timespec now[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
    ::utimensat(dstDir.get(), dstName.constData(), now, AT_SYMLINK_NOFOLLOW);
    return Ok;
}

ShareFolder::Status ShareFolder::lookAtTarget(int srcDir, const QByteArray& srcName, const struct stat& src,
                                              int dstDir, const QByteArray& dstName, bool overwrite,
                                              KnownTarget* known, Found* found) const {
    *found = Free;
    const QString targetName = QFile::decodeName(dstName);
    struct stat existing {};
    const bool targetExists = ::fstatat(dstDir, dstName.constData(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
    if (!targetExists && errno != ENOENT)
        return statusOf(errno);
    if (targetExists) {
        // The same file under its own name, or under a name differing in case on a file system
        // that ignores case.
        struct stat srcFolder {};
        struct stat dstFolder {};
        if (::fstat(srcDir, &srcFolder) != 0 || ::fstat(dstDir, &dstFolder) != 0)
            return Failed;
        if (srcFolder.st_dev == dstFolder.st_dev && srcFolder.st_ino == dstFolder.st_ino &&
            existing.st_dev == src.st_dev && existing.st_ino == src.st_ino &&
            QFile::decodeName(srcName).compare(targetName, Qt::CaseInsensitive) == 0) {
            *found = Itself;
            return Ok;
        }
        if (S_ISDIR(existing.st_mode))
            return NotRegular;
        if (S_ISLNK(existing.st_mode))
            return LinkMet;
        if (!S_ISREG(existing.st_mode))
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
        DIR* listing = listingOf(dstDir);
        if (!listing)
            return Failed;
        while (const dirent* entry = ::readdir(listing)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (name.compare(targetName, Qt::CaseInsensitive) == 0)
                names.append(name);
        }
        ::closedir(listing);
    }
    // The source is opened for the first comparison only.
    Status status = Ok;
    int a = -1;
    for (const QString& name : qAsConst(names)) {
        const QByteArray candidate = QFile::encodeName(name);
        struct stat st {};
        if (::fstatat(dstDir, candidate.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (st.st_dev != src.st_dev || st.st_ino != src.st_ino) {
            if (a < 0 && (a = openRegular(srcDir, srcName, &status)) < 0)
                return status;
            Status ignored = Ok;
            const int b = openRegular(dstDir, candidate, &ignored);
            const Descriptor fb(b);
            const bool same = b >= 0 && sameBytes(a, b);
            if (!same) {
                ::close(a);
                if (known)
                    known->conflict = name;
                return Conflict;
            }
        }
        if (candidate == dstName)
            *found = Photo;
    }
    if (a >= 0)
        ::close(a);
    return Ok;
}

bool ShareFolder::isTemporaryName(const QString& name) {
    return temporaryName(QFile::encodeName(name).constData());
}

bool ShareFolder::isAsideName(const QString& name) {
    return parseAside(QFile::encodeName(name).constData());
}

void ShareFolder::setAsideWriter(qint64 pid, quint32 nextCount) {
    asideWriterPid.store(pid);
    asideCount.store(nextCount - 1);
}

void ShareFolder::setMoveStepHook(std::function<void(MoveStep)> hook) {
    std::lock_guard<std::mutex> lock(moveHookLock);
    moveHook = std::move(hook);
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
