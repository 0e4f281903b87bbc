#include "retiredpool.h"

#include <QCoreApplication>
#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Retired {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

// Never destroyed: a retiring thread may outlive the program's statics when quitting
// gave up waiting for it.
Retired& retired() {
    static Retired* const state = new Retired;
    return *state;
}

// How long quitting waits for what was retired.
constexpr int kQuitWaitMs = 5000;

}  // namespace

void retirePool(QThreadPool* pool, bool keepQueued) {
    if (!pool)
        return;
    if (!keepQueued)
        pool->clear();
    pool->setParent(nullptr);
    static std::once_flag quitWait;
    std::call_once(quitWait, []() { qAddPostRoutine([]() { waitForRetiredPools(kQuitWaitMs); }); });
    Retired& state = retired();
    {
        const std::lock_guard<std::mutex> lock(state.mutex);
        ++state.running;
    }
    std::thread([pool, &state]() {
        pool->waitForDone();
        delete pool;
        const std::lock_guard<std::mutex> lock(state.mutex);
        --state.running;
        state.ended.notify_all();
    }).detach();
}

bool waitForRetiredPools(int msecs) {
    Retired& state = retired();
    std::unique_lock<std::mutex> lock(state.mutex);
    return state.ended.wait_for(lock, std::chrono::milliseconds(msecs),
                                [&state]() { return state.running == 0; });
}

int retiredPoolCount() {
    Retired& state = retired();
    const std::lock_guard<std::mutex> lock(state.mutex);
    return state.running;
}
