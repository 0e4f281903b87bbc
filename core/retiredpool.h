// Lets a window's own thread pool go without waiting for its running jobs. Destroying a
// QThreadPool waits for every job it runs; a window that closes must not wait so on the
// GUI thread. The jobs still queued are dropped at once; the pool leaves its parent and
// is deleted on a worker of the global pool once its running jobs have ended (the
// application waits for the global pool before it quits).
//
// The jobs must own what they touch (copies, shared pointers, QPointer-checked
// receivers): their window is gone while they finish.
#pragma once

#include <QThreadPool>

inline void retirePool(QThreadPool* pool) {
    if (!pool)
        return;
    pool->clear();
    pool->setParent(nullptr);
    QThreadPool::globalInstance()->start([pool]() {
        pool->waitForDone();
        delete pool;
    });
}
