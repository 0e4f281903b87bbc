#include "slowshare.h"

#include <QFile>

#ifdef KESTRIMO_HAVE_FUSE3

#define FUSE_USE_VERSION 31
#include <fuse.h>

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

// The mount's abort switch in the kernel's FUSE control folder. The share is served by
// threads of the process that uses it, so a process ending on a fatal signal (or a kill)
// would wait forever: its threads still inside a call on the share, a close's flush among
// them, cannot end while the serving threads are stopped, and the serving threads' device
// is closed only once every thread has ended. Aborting the connection fails those calls,
// and the process ends as it should (with its core dump, where dumps are on); the mount
// is then detached, so no dead mount stays behind.
char abortSwitch[96] = {};
char mountedAt[4096] = {};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL, SIGTERM, SIGINT};
constexpr int kFatalCount = int(sizeof kFatalSignals / sizeof kFatalSignals[0]);
// What each of those signals did before the share was mounted (a test framework's own
// handler, say): done after the abort, and again once the share is unmounted.
struct sigaction before[kFatalCount];

void putBackHandlers() {
    for (int i = 0; i < kFatalCount; ++i)
        ::sigaction(kFatalSignals[i], &before[i], nullptr);
}

void onFatalSignal(int sig) {
    static const char head[] = "slowed share: fatal signal; its connection is aborted. Stack:\n";
    (void)!::write(STDERR_FILENO, head, sizeof head - 1);
    void* frames[64];
    ::backtrace_symbols_fd(frames, ::backtrace(frames, 64), STDERR_FILENO);
    if (abortSwitch[0]) {
        const int fd = ::open(abortSwitch, O_WRONLY);
        if (fd >= 0) {
            (void)!::write(fd, "1", 1);
            ::close(fd);
        }
        ::umount2(mountedAt, MNT_DETACH);
    }
    // The signal again, as it was handled before.
    putBackHandlers();
    ::raise(sig);
}

// Where the kernel's control folder is mounted (root only); without it a fatal signal
// still prints its stack.
void armAbortOnFatalSignal(dev_t mounted, const QByteArray& mountPoint) {
    if (size_t(mountPoint.size()) >= sizeof mountedAt)
        return;
    std::memcpy(mountedAt, mountPoint.constData(), size_t(mountPoint.size()) + 1);
    std::snprintf(abortSwitch, sizeof abortSwitch, "/sys/fs/fuse/connections/%u/abort", minor(mounted));
    if (::access(abortSwitch, W_OK) != 0 && ::access("/sys/fs/fuse/connections", F_OK) == 0)
        ::mount("fusectl", "/sys/fs/fuse/connections", "fusectl", 0, nullptr);
    if (::access(abortSwitch, W_OK) != 0)
        abortSwitch[0] = '\0';
    void* warm[1];
    ::backtrace(warm, 1);  // loads the unwinder now, not inside the handler
    struct sigaction handler {};
    handler.sa_handler = onFatalSignal;
    sigemptyset(&handler.sa_mask);
    for (int i = 0; i < kFatalCount; ++i)
        ::sigaction(kFatalSignals[i], &handler, &before[i]);
}

void disarmAbortOnFatalSignal() {
    if (!abortSwitch[0] && !mountedAt[0])
        return;
    abortSwitch[0] = '\0';
    mountedAt[0] = '\0';
    putBackHandlers();
}

SlowShare::State* stateOf() {
    return static_cast<SlowShare::State*>(fuse_get_context()->private_data);
}

// The path whose attributes this thread's next getattr fetches for the reply of a change
// (libfuse's high-level layer asks for them after a create, a link or a change of times or
// mode): a file server sends them in the change's own answer, so that getattr is no
// operation of its own.
thread_local std::string replyAttributesOf;

// Every operation: counted, then held for the delay, as a loaded file server would.
// path is null for a call on an open file whose name was removed meanwhile (hard_remove):
// such a call works on the open file's descriptor, and its path names no file.
std::string served(const char* named, const char* op = __builtin_FUNCTION()) {
    const char* path = named ? named : "";
    SlowShare::State* s = stateOf();
    if (!replyAttributesOf.empty()) {
        const bool inReply = replyAttributesOf == path;
        replyAttributesOf.clear();
        if (inReply)
            return std::string(QFile::encodeName(s->backing).constData()) + path;
    }
    ++s->operations;
    if (s->watchTid != 0 && long(fuse_get_context()->pid) == s->watchTid) {
        ++s->watched;
        std::lock_guard<std::mutex> lock(s->logLock);
        if (s->log.size() < 200)
            s->log << QString::fromLatin1(op) + QLatin1Char(' ') + QString::fromUtf8(path);
    }
    if (s->byNameOn.load()) {
        std::lock_guard<std::mutex> lock(s->logLock);
        ++s->byName[QString::fromLatin1(op)];
        static const bool trace = qgetenv("SLOWSHARE_OPS") == "2";
        if (trace)
            std::fprintf(stderr, "operation %s %s\n", op, path);
    }
    const int us = s->delayUs.load();
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
    return std::string(QFile::encodeName(s->backing).constData()) + path;
}

int result(int r) {
    return r < 0 ? -errno : 0;
}

// A change whose answer carries the attributes of path.
std::string changed(const char* path, const char* op = __builtin_FUNCTION()) {
    const std::string real = served(path, op);
    replyAttributesOf = path ? path : "";
    return real;
}

int opGetattr(const char* path, struct stat* st, fuse_file_info* fi) {
    const std::string real = served(path);
    if (fi)
        return result(::fstat(int(fi->fh), st));
    return result(::lstat(real.c_str(), st));
}

int opReadlink(const char* path, char* buf, size_t size) {
    const ssize_t n = ::readlink(served(path).c_str(), buf, size - 1);
    if (n < 0)
        return -errno;
    buf[n] = '\0';
    return 0;
}

int opMkdir(const char* path, mode_t mode) {
    return result(::mkdir(changed(path).c_str(), mode));
}

int opUnlink(const char* path) {
    return result(::unlink(served(path).c_str()));
}

int opRmdir(const char* path) {
    return result(::rmdir(served(path).c_str()));
}

int opSymlink(const char* from, const char* to) {
    return result(::symlink(from, changed(to).c_str()));
}

int opRename(const char* from, const char* to, unsigned int flags) {
    const std::string a = served(from);
    if (flags != 0 && stateOf()->renameFlagsRefused.load())
        return -EINVAL;
    const std::string b = std::string(QFile::encodeName(stateOf()->backing).constData()) + to;
    return result(int(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), flags)));
}

int opLink(const char* from, const char* to) {
    const std::string a = served(from);
    if (const int refusal = stateOf()->linkRefusal.load())
        return -refusal;
    replyAttributesOf = to ? to : "";
    const std::string b = std::string(QFile::encodeName(stateOf()->backing).constData()) + to;
    return result(::link(a.c_str(), b.c_str()));
}

int opChmod(const char* path, mode_t mode, fuse_file_info* fi) {
    const std::string real = changed(path);
    return result(fi ? ::fchmod(int(fi->fh), mode) : ::chmod(real.c_str(), mode));
}

int opChown(const char* path, uid_t uid, gid_t gid, fuse_file_info* fi) {
    const std::string real = changed(path);
    return result(fi ? ::fchown(int(fi->fh), uid, gid) : ::lchown(real.c_str(), uid, gid));
}

int opTruncate(const char* path, off_t size, fuse_file_info* fi) {
    if (fi) {
        changed(path);
        return result(::ftruncate(int(fi->fh), size));
    }
    return result(::truncate(changed(path).c_str(), size));
}

int opUtimens(const char* path, const struct timespec tv[2], fuse_file_info* fi) {
    const std::string real = changed(path);
    return result(fi ? ::futimens(int(fi->fh), tv)
                     : ::utimensat(AT_FDCWD, real.c_str(), tv, AT_SYMLINK_NOFOLLOW));
}

int opOpen(const char* path, fuse_file_info* fi) {
    const int fd = ::open(served(path).c_str(), fi->flags);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int opCreate(const char* path, mode_t mode, fuse_file_info* fi) {
    const int fd = ::open(changed(path).c_str(), fi->flags, mode);
    if (fd < 0)
        return -errno;
    fi->fh = uint64_t(fd);
    return 0;
}

int opRead(const char* path, char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    served(path);
    const ssize_t n = ::pread(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int opWrite(const char* path, const char* buf, size_t size, off_t offset, fuse_file_info* fi) {
    served(path);
    const ssize_t n = ::pwrite(int(fi->fh), buf, size, offset);
    return n < 0 ? -errno : int(n);
}

int opStatfs(const char* path, struct statvfs* st) {
    return result(::statvfs(served(path).c_str(), st));
}

int opFlush(const char* path, fuse_file_info*) {
    served(path);
    return 0;
}

int opRelease(const char*, fuse_file_info* fi) {
    ::close(int(fi->fh));
    return 0;
}

int opFsync(const char* path, int dataOnly, fuse_file_info* fi) {
    served(path);
    return result(dataOnly ? ::fdatasync(int(fi->fh)) : ::fsync(int(fi->fh)));
}

int opAccess(const char* path, int mask) {
    return result(::access(served(path).c_str(), mask));
}

int opOpendir(const char* path, fuse_file_info* fi) {
    DIR* dir = ::opendir(served(path).c_str());
    if (!dir)
        return -errno;
    fi->fh = reinterpret_cast<uint64_t>(dir);
    return 0;
}

// A listing answers with every entry's attributes, as a file server's does (NFS's
// READDIRPLUS, SMB's directory query): the kernel then knows the names it lists.
int opReaddir(const char* path, void* buf, fuse_fill_dir_t fill, off_t, fuse_file_info* fi,
              fuse_readdir_flags flags) {
    served(path);
    DIR* dir = reinterpret_cast<DIR*>(fi->fh);
    ::rewinddir(dir);
    const bool plus = (flags & FUSE_READDIR_PLUS) != 0;
    while (dirent* entry = ::readdir(dir)) {
        struct stat st {};
        st.st_ino = entry->d_ino;
        st.st_mode = mode_t(DTTOIF(entry->d_type));
        const bool full = plus && ::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0;
        if (fill(buf, entry->d_name, &st, 0, full ? FUSE_FILL_DIR_PLUS : fuse_fill_dir_flags(0)))
            break;
    }
    return 0;
}

int opReleasedir(const char*, fuse_file_info* fi) {
    ::closedir(reinterpret_cast<DIR*>(fi->fh));
    return 0;
}

int opFsyncdir(const char* path, int, fuse_file_info*) {
    served(path);
    return 0;
}

void* opInit(fuse_conn_info* conn, fuse_config* cfg) {
    // Reads and writes travel in pieces of up to 1 MB, as on a file server's share (SMB 3 and
    // NFS both move 1 MB per request); FUSE's own default would be 128 KB.
    conn->max_write = 1024 * 1024;
    conn->max_readahead = 1024 * 1024;
    // Names and attributes are kept for a second, as a share's client keeps them (the Linux
    // SMB client's default; Windows keeps them longer): what other machines write shows
    // within a second, and a look-up repeated at once does not go out again. Absent names
    // are not kept: each look for one reaches the server.
    cfg->use_ino = 1;
    cfg->entry_timeout = 1;
    cfg->attr_timeout = 1;
    cfg->negative_timeout = 0;
    cfg->hard_remove = 1;
    return fuse_get_context()->private_data;
}

fuse_operations slowOperations() {
    fuse_operations ops{};
    ops.getattr = opGetattr;
    ops.readlink = opReadlink;
    ops.mkdir = opMkdir;
    ops.unlink = opUnlink;
    ops.rmdir = opRmdir;
    ops.symlink = opSymlink;
    ops.rename = opRename;
    ops.link = opLink;
    ops.chmod = opChmod;
    ops.chown = opChown;
    ops.truncate = opTruncate;
    ops.open = opOpen;
    ops.read = opRead;
    ops.write = opWrite;
    ops.statfs = opStatfs;
    ops.flush = opFlush;
    ops.release = opRelease;
    ops.fsync = opFsync;
    ops.opendir = opOpendir;
    ops.readdir = opReaddir;
    ops.releasedir = opReleasedir;
    ops.fsyncdir = opFsyncdir;
    ops.init = opInit;
    ops.access = opAccess;
    ops.create = opCreate;
    ops.utimens = opUtimens;
    return ops;
}

}  // namespace

bool SlowShare::mount(const QString& backing, const QString& mountPoint, QString* why) {
    if (::access("/dev/fuse", R_OK | W_OK) != 0) {
        *why = QStringLiteral("/dev/fuse cannot be opened");
        return false;
    }
    m_state.backing = backing.endsWith(QLatin1Char('/')) ? backing.chopped(1) : backing;
    static const fuse_operations ops = slowOperations();
    char arg0[] = "slowshare";
    char* argv[] = {arg0, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    fuse* f = fuse_new(&args, &ops, sizeof(ops), &m_state);
    if (!f) {
        *why = QStringLiteral("the file system could not be set up");
        return false;
    }
    if (fuse_mount(f, QFile::encodeName(mountPoint).constData()) != 0) {
        fuse_destroy(f);
        *why = QStringLiteral("mounting at %1 was refused").arg(mountPoint);
        return false;
    }
    m_fuse = f;
    m_thread = new std::thread([f]() { fuse_loop_mt(f, 0); });
    // The kernel reads ahead 128 KB at most on a FUSE mount whatever the file system asks
    // for; a share's client reads ahead in its own pieces of 1 MB. Where the setting cannot
    // be changed (not root) the reads stay smaller.
    struct stat mounted {};
    if (::stat(QFile::encodeName(mountPoint).constData(), &mounted) == 0) {
        armAbortOnFatalSignal(mounted.st_dev, QFile::encodeName(mountPoint));
        QFile readAhead(QStringLiteral("/sys/class/bdi/%1:%2/read_ahead_kb")
                            .arg(major(mounted.st_dev))
                            .arg(minor(mounted.st_dev)));
        if (readAhead.open(QIODevice::WriteOnly))
            readAhead.write("1024");
    }
    return true;
}

void SlowShare::unmount() {
    if (!m_fuse)
        return;
    fuse* f = static_cast<fuse*>(m_fuse);
    disarmAbortOnFatalSignal();
    fuse_exit(f);
    fuse_unmount(f);
    auto* thread = static_cast<std::thread*>(m_thread);
    thread->join();
    delete thread;
    fuse_destroy(f);
    m_fuse = nullptr;
    m_thread = nullptr;
}

#else

bool SlowShare::mount(const QString&, const QString&, QString* why) {
    *why = QStringLiteral("built without libfuse3");
    return false;
}

void SlowShare::unmount() {}

#endif

SlowShare::~SlowShare() {
    unmount();
}
