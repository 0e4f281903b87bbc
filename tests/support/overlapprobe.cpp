/*
 * Builds a handler that shares its counters with the probe through a shared_ptr, so they outlive
 * whichever goes first.
 */
#include "overlapprobe.h"

#include <QElapsedTimer>
#include <QThread>

standin::Handler OverlapProbe::handler() const {
    const std::shared_ptr<State> state = m_state;
    const int delay = m_firstDelayMs;
    return [state, delay](const standin::Request&) {
        const int now = ++state->active;
        int seen = state->most.load();
        // A failed exchange reloads seen, so the loop ends once another thread has stored a peak
        // of at least now.
        while (now > seen && !state->most.compare_exchange_weak(seen, now)) {
        }
        if (state->calls++ == 0) {
            // Held on the server's own thread; the test waits on what it records.
            QElapsedTimer held;
            held.start();
            while (!state->released && held.elapsed() < delay)
                QThread::msleep(5);
        }
        --state->active;
        return standin::Reply::ok();
    };
}
