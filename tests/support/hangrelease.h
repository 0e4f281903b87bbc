// For a test whose main thread may block on work that the test itself holds (a job held at a
// gate, a read held by the probe): should the main thread still be blocked after the hang
// limit, the hold is let go from a thread of its own, so the test fails instead of hanging.
// fired() then tells that the main thread had to be freed so.
#pragma once

#include "hanglimit.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class HangRelease {
public:
    explicit HangRelease(std::function<void()> letGo)
        : m_thread([this, letGo = std::move(letGo)]() {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (m_ended.wait_for(lock, std::chrono::milliseconds(kHangLimitMs), [this] { return m_done; }))
                  return;
              m_fired = true;
              lock.unlock();
              letGo();
          }) {}
    ~HangRelease() { done(); }
    HangRelease(const HangRelease&) = delete;
    HangRelease& operator=(const HangRelease&) = delete;

    // The main thread got past what might have blocked it; true unless the hold had to be let
    // go for it.
    bool done() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return !m_fired;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_fired = false;
    std::thread m_thread;
};
