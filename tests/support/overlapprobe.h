// A stand-in answer that holds its first request for a while (until release() or
// the delay is over) and counts how many of its requests the service was handling at
// once: a test of "one at a time" posts sends a second one while the first is held
// and expects most() to stay 1.
#pragma once

#include "standin.h"

#include <atomic>
#include <memory>

class OverlapProbe {
public:
    explicit OverlapProbe(int firstDelayMs = 400) : m_firstDelayMs(firstDelayMs) {}

    // The handler to route; it answers "code" "1".
    standin::Handler handler() const;
    // The most requests handled at the same time so far.
    int most() const { return m_state->most.load(); }
    // Lets the held first request be answered now.
    void release() { m_state->released = true; }

private:
    struct State {
        std::atomic<int> active{0};
        std::atomic<int> most{0};
        std::atomic<int> calls{0};
        std::atomic<bool> released{false};
    };
    int m_firstDelayMs;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
