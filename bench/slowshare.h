// A slowed share for the benchmarks: a FUSE passthrough of a local folder, mounted by
// the bench itself, that waits a given time in every file operation it serves and
// counts them. The operations are served on threads of their own, so the process that
// mounted it may use the mount as any other program would.
//
// Built only where libfuse3 was found (KESTRIMO_HAVE_FUSE3); elsewhere mount() fails
// with a reason and the bench prints its skip line.
#pragma once

#include <QString>

#include <atomic>
#include <cstdint>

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
    // The operations served so far.
    std::uint64_t operations() const { return const_cast<SlowShare*>(this)->state().operations.load(); }

    struct State {
        std::atomic<int> delayUs{0};
        std::atomic<std::uint64_t> operations{0};
        QString backing;
    };

private:
    State& state() { return m_state; }
    State m_state;
    void* m_fuse = nullptr;
    void* m_thread = nullptr;
};
