/*
 * Counts path-based C library calls by standing in front of them: each wrapper hands its path to
 * seen() and then forwards to the real function. seen() counts a call only while watching is on,
 * on the thread that called watch(), and for a path that matches the folder as text. One
 * process-wide Watch holds this state, and calls that don't match pass through uncounted.
 */
#include "sharecalls.h"

#include <QFile>

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct Watch {
    std::atomic<bool> on{false};
    pthread_t thread{};
    std::string folder;  // encoded, ending in "/"
    std::atomic<int> count{0};
    std::mutex lock;
    std::vector<std::string> log;
};

// A function-local static is built on first use, so a wrapper called during static initialisation
// still finds it constructed.
Watch& watched() {
    static Watch w;
    return w;
}

// Testing on first matters: watch() sets it last, so a thread that sees it true also sees the
// folder and thread stored before it.
void seen(const char* function, const char* path) {
    Watch& w = watched();
    if (!w.on.load() || !path || !pthread_equal(pthread_self(), w.thread))
        return;
    // For "/a/b/" n is 5: the first 4 characters must be "/a/b" and the next one the end or "/".
    // So "/a/b" and "/a/b/c" match, while "/a/bc" doesn't.
    const size_t n = w.folder.size();
    // The folder itself (without its "/") or anything below it.
    if (std::strncmp(path, w.folder.c_str(), n - 1) != 0 || (path[n - 1] != '\0' && path[n - 1] != '/'))
        return;
    // The count goes on past 50, when the log has stopped growing.
    ++w.count;
    std::lock_guard<std::mutex> lock(w.lock);
    if (w.log.size() < 50)
        w.log.push_back(std::string(function) + ' ' + path);
}

// RTLD_NEXT skips this program's own definition, which would otherwise call itself without end.
// The cast is unchecked, so F must be the exact signature.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The caller passes a mode only with these flags; reading it otherwise is undefined. O_TMPFILE
// shares a bit with O_DIRECTORY, so the whole mask is compared.
mode_t modeOf(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

}  // namespace

namespace ShareCalls {

void watch(const QString& folder) {
    Watch& w = watched();
    // folder and thread have no lock, so counting is off while they change.
    w.on = false;
    std::string encoded = QFile::encodeName(folder).toStdString();
    // The added "/" also keeps folder from being empty, so n - 1 in seen() can't wrap around.
    if (encoded.empty() || encoded.back() != '/')
        encoded += '/';
    w.folder = encoded;
    w.thread = pthread_self();
    w.count = 0;
    {
        std::lock_guard<std::mutex> lock(w.lock);
        w.log.clear();
    }
    w.on = true;
}

void stop() {
    watched().on = false;
}

int count() {
    return watched().count.load();
}

QStringList log() {
    Watch& w = watched();
    std::lock_guard<std::mutex> lock(w.lock);
    QStringList lines;
    for (const std::string& line : w.log)
        lines << QString::fromStdString(line);
    return lines;
}

}  // namespace ShareCalls

// ---------------------------------------------------------------- the C library's calls

extern "C" {

// seen() runs before the real call, so failing calls count too and errno is left as the real
// function set it. The mode is passed on even when it is 0 for want of a creating flag.
int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    seen("open", path);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

// Logged as "open" too, so log lines don't depend on which variant the caller was built against.
int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    seen("open", path);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

// A path relative to dir is compared as it stands, not joined to dir's own path.
int openat(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    seen("openat", path);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    seen("openat", path);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return real(dir, path, flags, mode);
}

int stat(const char* path, struct stat* st) {
    seen("stat", path);
    static const auto real = next<int (*)(const char*, struct stat*)>("stat");
    return real(path, st);
}

int stat64(const char* path, struct stat64* st) {
    seen("stat", path);
    static const auto real = next<int (*)(const char*, struct stat64*)>("stat64");
    return real(path, st);
}

int lstat(const char* path, struct stat* st) {
    seen("lstat", path);
    static const auto real = next<int (*)(const char*, struct stat*)>("lstat");
    return real(path, st);
}

int lstat64(const char* path, struct stat64* st) {
    seen("lstat", path);
    static const auto real = next<int (*)(const char*, struct stat64*)>("lstat64");
    return real(path, st);
}

// An empty path, used with AT_EMPTY_PATH to query dir itself, doesn't match a folder such as
// "/a/b".
int fstatat(int dir, const char* path, struct stat* st, int flags) {
    seen("fstatat", path);
    static const auto real = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    return real(dir, path, st, flags);
}

int fstatat64(int dir, const char* path, struct stat64* st, int flags) {
    seen("fstatat", path);
    static const auto real = next<int (*)(int, const char*, struct stat64*, int)>("fstatat64");
    return real(dir, path, st, flags);
}

int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* st) {
    seen("statx", path);
    static const auto real = next<int (*)(int, const char*, int, unsigned int, struct statx*)>("statx");
    return real(dir, path, flags, mask, st);
}

int access(const char* path, int mode) {
    seen("access", path);
    static const auto real = next<int (*)(const char*, int)>("access");
    return real(path, mode);
}

DIR* opendir(const char* path) {
    seen("opendir", path);
    static const auto real = next<DIR* (*)(const char*)>("opendir");
    return real(path);
}

int mkdir(const char* path, mode_t mode) {
    seen("mkdir", path);
    static const auto real = next<int (*)(const char*, mode_t)>("mkdir");
    return real(path, mode);
}

char* realpath(const char* path, char* resolved) {
    seen("realpath", path);
    static const auto real = next<char* (*)(const char*, char*)>("realpath");
    return real(path, resolved);
}

}  // extern "C"
