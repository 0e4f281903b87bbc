// How long the GUI thread keeps a posted call waiting: a thread of its own posts a call
// to the GUI thread every 2 ms while probing, and the longest wait of such a call until
// the GUI thread ran it is the longest stall a click or a repaint would have suffered.
// On a busy machine a wait also holds the time the GUI thread waited for a core; the
// CPU time the GUI thread itself used while one call waited (longestBusyMs) does not,
// so it shows work done in one go on the GUI thread at any load.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <pthread.h>
#include <time.h>

class GuiStallProbe {
public:
    // Made on the GUI thread.
    GuiStallProbe() : m_state(std::make_shared<State>()) {
        m_state->since.start();
        if (pthread_getcpuclockid(pthread_self(), &m_state->guiClock) != 0)
            m_state->guiClock = CLOCK_THREAD_CPUTIME_ID;
        m_thread = std::thread([state = m_state] {
            while (!state->quit) {
                if (state->probing) {
                    const qint64 postedAt = state->since.nsecsElapsed();
                    const qint64 cpuAt = cpuNs(state->guiClock);
                    // The call holds the state, so one still queued when the probe goes is harmless.
                    QMetaObject::invokeMethod(
                        qApp,
                        [state, postedAt, cpuAt] {
                            if (!state->probing)
                                return;
                            state->longestNs =
                                std::max(state->longestNs.load(), state->since.nsecsElapsed() - postedAt);
                            state->busiestNs =
                                std::max(state->busiestNs.load(), cpuNs(CLOCK_THREAD_CPUTIME_ID) - cpuAt);
                        },
                        Qt::QueuedConnection);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~GuiStallProbe() {
        m_state->probing = false;
        m_state->quit = true;
        m_thread.join();
    }
    GuiStallProbe(const GuiStallProbe&) = delete;
    GuiStallProbe& operator=(const GuiStallProbe&) = delete;

    void start() { m_state->probing = true; }
    void stop() { m_state->probing = false; }
    double longestMs() const { return m_state->longestNs / 1e6; }
    // The most CPU time the GUI thread used while one posted call waited.
    double longestBusyMs() const { return m_state->busiestNs / 1e6; }

private:
    static qint64 cpuNs(clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
    }

    struct State {
        QElapsedTimer since;
        clockid_t guiClock = CLOCK_THREAD_CPUTIME_ID;
        std::atomic<qint64> busiestNs{0};
        std::atomic<bool> probing{false};
        std::atomic<bool> quit{false};
        std::atomic<qint64> longestNs{0};
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
