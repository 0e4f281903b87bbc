// How long the GUI thread keeps a posted call waiting: a thread of its own posts a call
// to the GUI thread every 2 ms while probing, and the longest wait of such a call until
// the GUI thread ran it is the longest stall a click or a repaint would have suffered.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

class GuiStallProbe {
public:
    GuiStallProbe() : m_state(std::make_shared<State>()) {
        m_state->since.start();
        m_thread = std::thread([state = m_state] {
            while (!state->quit) {
                if (state->probing) {
                    const qint64 postedAt = state->since.nsecsElapsed();
                    // The call holds the state, so one still queued when the probe goes is harmless.
                    QMetaObject::invokeMethod(
                        qApp,
                        [state, postedAt] {
                            if (state->probing)
                                state->longestNs =
                                    std::max(state->longestNs.load(), state->since.nsecsElapsed() - postedAt);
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

private:
    struct State {
        QElapsedTimer since;
        std::atomic<bool> probing{false};
        std::atomic<bool> quit{false};
        std::atomic<qint64> longestNs{0};
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};
