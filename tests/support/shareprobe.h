// Which threads read the files and folders below one folder: the test executable's own
// readdir, read and fstat stand in front of the C library's, note every call on the GUI
// thread whose descriptor lies below the watched folder, and can hold the reading of one
// file on other threads until it is let go (a picture that arrives late). Include it in one
// source file of a test only.
#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <dirent.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace shareprobe {

struct State {
    std::atomic<bool> watching{false};
    std::atomic<int> guiCalls{0};
    char folder[PATH_MAX] = {};  // the real path of the watched folder, ending in "/"
    char held[PATH_MAX] = {};    // reads of this file wait while hold is set
    std::mutex lock;
    std::condition_variable released;
    bool hold = false;
    std::atomic<bool> holding{false};  // hold, read without the lock
    std::atomic<int> heldReaders{0};
};

inline State& state() {
    static State s;
    return s;
}

// The real path of a descriptor; false when it has none.
inline bool pathOf(int fd, char* out) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, out, PATH_MAX - 1);
    if (n <= 0)
        return false;
    out[n] = '\0';
    return true;
}

// mayHold: the call is the look at a file just opened (fstat), made before its picture is
// decoded; a read is never held, as it may run under the image reader's own lock.
inline void noteCall(int fd, bool mayHold) {
    State& s = state();
    if (!s.watching.load() && !s.holding.load())
        return;
    char path[PATH_MAX];
    if (!pathOf(fd, path))
        return;
    std::strcat(path, "/");
    const bool onGui = qApp && QThread::currentThread() == qApp->thread();
    if (onGui && std::strncmp(path, s.folder, std::strlen(s.folder)) == 0)
        ++s.guiCalls;
    if (mayHold && !onGui) {
        std::unique_lock<std::mutex> lock(s.lock);
        path[std::strlen(path) - 1] = '\0';
        if (s.hold && std::strcmp(path, s.held) == 0) {
            ++s.heldReaders;
            s.released.wait(lock, [&s] { return !s.hold; });
        }
    }
}

// Starts noting the GUI thread's calls below folder (a real path), from zero.
inline void watch(const QByteArray& folder) {
    State& s = state();
    std::snprintf(s.folder, sizeof s.folder, "%s/", folder.constData());
    s.guiCalls = 0;
    s.watching = true;
}
inline void release() {
    State& s = state();
    {
        std::lock_guard<std::mutex> lock(s.lock);
        s.hold = false;
        s.holding = false;
    }
    s.released.notify_all();
}
inline void stop() {
    state().watching = false;
    release();
}
// The GUI thread's calls below the folder since watch().
inline int guiCalls() {
    return state().guiCalls.load();
}
// Reading file (a real path) on other threads waits, once it is opened, until release().
inline void hold(const QByteArray& file) {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.lock);
    std::snprintf(s.held, sizeof s.held, "%s", file.constData());
    s.heldReaders = 0;
    s.hold = true;
    s.holding = true;
}
inline int heldReaders() {
    return state().heldReaders.load();
}

}  // namespace shareprobe

extern "C" {

struct dirent* readdir(DIR* dir) {
    static const auto real = reinterpret_cast<struct dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
    shareprobe::noteCall(::dirfd(dir), false);
    return real(dir);
}

struct dirent64* readdir64(DIR* dir) {
    static const auto real = reinterpret_cast<struct dirent64* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir64"));
    shareprobe::noteCall(::dirfd(dir), false);
    return real(dir);
}

ssize_t read(int fd, void* buffer, size_t size) {
    static const auto real = reinterpret_cast<ssize_t (*)(int, void*, size_t)>(dlsym(RTLD_NEXT, "read"));
    shareprobe::noteCall(fd, false);
    return real(fd, buffer, size);
}

int fstat(int fd, struct stat* st) {
    static const auto real = reinterpret_cast<int (*)(int, struct stat*)>(dlsym(RTLD_NEXT, "fstat"));
    shareprobe::noteCall(fd, true);
    return real(fd, st);
}

int fstat64(int fd, struct stat64* st) {
    static const auto real = reinterpret_cast<int (*)(int, struct stat64*)>(dlsym(RTLD_NEXT, "fstat64"));
    shareprobe::noteCall(fd, true);
    return real(fd, st);
}
}
