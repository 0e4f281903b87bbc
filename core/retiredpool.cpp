#include "retiredpool.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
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

// Never destroyed: a retiring thread ends its last step (this lock) after the wait for
// it at the program's end has returned.
Retired& retired() {
    static Retired* const state = new Retired;
    return *state;
}

// The pools handed to finishAtExit. GUI thread only.
QList<QPointer<QThreadPool>>& lastingPools() {
    static QList<QPointer<QThreadPool>> pools;
    return pools;
}

// The application object's end waits for what is left, for a program (or a test) that
// did not call finishBackgroundWork itself.
void waitAtTheEnd() {
    static std::once_flag once;
    std::call_once(once, []() { qAddPostRoutine(finishBackgroundWork); });
}

bool allIdle() {
    if (retiredPoolCount() > 0 || QThreadPool::globalInstance()->activeThreadCount() > 0)
        return false;
    for (const QPointer<QThreadPool>& pool : qAsConst(lastingPools())) {
        if (pool && pool->activeThreadCount() > 0)
            return false;
    }
    return true;
}

}  // namespace

void retirePool(QThreadPool* pool, bool keepQueued) {
    if (!pool)
        return;
    if (!keepQueued)
        pool->clear();
    pool->setParent(nullptr);
    waitAtTheEnd();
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

void finishAtExit(QThreadPool* pool) {
    if (!pool)
        return;
    lastingPools().append(QPointer<QThreadPool>(pool));
    waitAtTheEnd();
}

void finishBackgroundWork() {
    // A job may start another on a different pool (an icon job's smooth scale runs its
    // segments on the global pool; a move's follow-up goes to the global pool): wait
    // until all are quiet at once.
    do {
        {
            Retired& state = retired();
            std::unique_lock<std::mutex> lock(state.mutex);
            state.ended.wait(lock, [&state]() { return state.running == 0; });
        }
        for (const QPointer<QThreadPool>& pool : qAsConst(lastingPools())) {
            if (pool)
                pool->waitForDone();
        }
        QThreadPool::globalInstance()->waitForDone();
    } while (!allIdle());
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
