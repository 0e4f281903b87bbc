// A slowed share for the benchmarks: a FUSE passthrough of a local folder, mounted by
// the bench itself, that waits a given time in every file operation it serves and
// counts them. The operations are served on threads of their own, so the process that
// mounted it may use the mount as any other program would. As on a share's client, names
// and attributes are kept for a second, a listing answers with its entries' attributes and
// a change's answer carries the changed file's attributes; an absent name is never kept.
//
// Built only where libfuse3 was found (KESTRIMO_HAVE_FUSE3); elsewhere mount() fails
// with a reason and the bench prints its skip line.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <mutex>

class SlowShare {
public:
    SlowShare() = default;
    ~SlowShare();
    SlowShare(const SlowShare&) = delete;
    SlowShare& operator=(const SlowShare&) = delete;

    // Mounts backing at mountPoint (an empty folder). False, with why, when it cannot.
    bool mount(const QString& backing, const QString& mountPoint, QString* why);
    void unmount();

    // The wait added to every operation from now on.
    void setDelayUs(int us) { state().delayUs = us; }
    // From now on a rename with flags (RENAME_NOREPLACE, RENAME_EXCHANGE) is refused with
    // EINVAL, as by a file server that has no such rename; a plain rename still goes.
    void refuseRenameFlags(bool refuse) { state().renameFlagsRefused = refuse; }
    // From now on a hard link is refused with error (EPERM, EOPNOTSUPP), as by a file server
    // whose file system has no links (FAT, exFAT); 0 takes links again.
    void refuseLinks(int error) { state().linkRefusal = error; }
    // The operations served so far, and those asked for by the watched thread.
    std::uint64_t operations() const { return m_state.operations.load(); }
    std::uint64_t watchedOperations() const { return m_state.watched.load(); }
    // Operations asked for by this thread (a kernel thread id) are counted apart, and the
    // first of them kept by name and path.
    void watchThread(long tid) { m_state.watchTid = tid; }
    QStringList watchedLog() {
        std::lock_guard<std::mutex> lock(m_state.logLock);
        return m_state.log;
    }

    // Every operation (all threads) counted by name from now on, until taken.
    void countByName() { m_state.byNameOn = true; }
    QMap<QString, int> takeCountsByName() {
        std::lock_guard<std::mutex> lock(m_state.logLock);
        m_state.byNameOn = false;
        QMap<QString, int> counts;
        counts.swap(m_state.byName);
        return counts;
    }

    struct State {
        std::atomic<bool> byNameOn{false};
        QMap<QString, int> byName;
        std::atomic<int> delayUs{0};
        std::atomic<bool> renameFlagsRefused{false};
        std::atomic<int> linkRefusal{0};
        std::atomic<std::uint64_t> operations{0};
        std::atomic<long> watchTid{0};
        std::atomic<std::uint64_t> watched{0};
        std::mutex logLock;
        QStringList log;
        QString backing;
    };

private:
    State& state() { return m_state; }
    State m_state;
    void* m_fuse = nullptr;
    void* m_thread = nullptr;
};
