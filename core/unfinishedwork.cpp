#include "unfinishedwork.h"

#include "progresswindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QEventLoopLocker>
#include <QGuiApplication>
#include <QList>
#include <QPointer>
#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <utility>

namespace UnfinishedWork {

namespace {

class Registry : public QObject {
public:
    Registry() {
        m_boxDelay.setSingleShot(true);
        m_boxDelay.setInterval(kBoxDelayMs);
        // A coarse timer may fire up to a twentieth early: the box would show before the
        // moment has passed.
        m_boxDelay.setTimerType(Qt::PreciseTimer);
        connect(&m_boxDelay, &QTimer::timeout, this, &Registry::showBox);
        // The last window closed while work is under way: Qt waits for the quit lock, and
        // the user is told what the program waits for.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            connect(app, &QGuiApplication::lastWindowClosed, this, [this]() {
                if (m_count > 0)
                    wantBox();
            });
    }

    void acquire() {
        ++m_count;
        if (!m_quitLock)
            m_quitLock = std::make_unique<QEventLoopLocker>();
    }

    void release() {
        if (--m_count > 0)
            return;
        m_boxDelay.stop();
        delete m_box.data();
        const QList<Waiter> waiters = std::exchange(m_waiters, {});
        for (const Waiter& waiter : waiters) {
            if (waiter.context)
                waiter.done();
        }
        // A waiter may have started new work. Otherwise Qt quits now if no window is left.
        if (m_count == 0)
            m_quitLock.reset();
    }

    void wait(QObject* context, std::function<void()> done) {
        m_waiters.append(Waiter{QPointer<QObject>(context), std::move(done)});
        wantBox();
    }

    void wantBox() {
        if (!(m_box && m_box->isVisible()) && !m_boxDelay.isActive())
            m_boxDelay.start();
    }

    int count() const { return m_count; }

private:
    struct Waiter {
        QPointer<QObject> context;
        std::function<void()> done;
    };

    void showBox() {
        if (m_count == 0)
            return;
        if (!m_box) {
            m_box = new ProgressWindow(nullptr);
            // The box itself never keeps the program from quitting.
            m_box->setAttribute(Qt::WA_QuitOnClose, false);
            m_box->setAttribute(Qt::WA_DeleteOnClose);
        }
        // Also when Escape hid it during an earlier wait.
        m_box->showWaiting(boxText());
    }

    int m_count = 0;
    std::unique_ptr<QEventLoopLocker> m_quitLock;
    QTimer m_boxDelay;
    QPointer<ProgressWindow> m_box;
    QList<Waiter> m_waiters;
};

// Made on the GUI thread with the first ticket and kept for the process: a ticket's last
// copy may go on a worker after the application's end.
Registry* g_registry = nullptr;

Registry* registry() {
    if (!g_registry && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread())
        g_registry = new Registry;
    return g_registry;
}

}  // namespace

struct Ticket::Hold {
    ~Hold() {
        Registry* const owner = g_registry;
        // Through the event loop also on the GUI thread: the last copy of a ticket may go
        // in the middle of anything.
        QMetaObject::invokeMethod(
            owner, [owner]() { owner->release(); }, Qt::QueuedConnection);
    }
};

Ticket begin() {
    Ticket ticket;
    Registry* const owner = registry();
    if (!owner)
        return ticket;
    owner->acquire();
    ticket.m_hold = std::make_shared<Ticket::Hold>();
    return ticket;
}

int count() {
    Registry* const owner = registry();
    return owner ? owner->count() : 0;
}

void start(QThreadPool* pool, QRunnable* job) {
    if (!job)
        return;
    const std::shared_ptr<QRunnable> owned(job, [](QRunnable* runnable) {
        if (runnable->autoDelete())
            delete runnable;
    });
    start(pool, [owned]() { owned->run(); });
}

void start(QThreadPool* pool, std::function<void()> job) {
    pool->start([ticket = begin(), job = std::move(job)]() { job(); });
}

void whenDone(QObject* context, std::function<void()> done) {
    Registry* const owner = registry();
    if (!owner || owner->count() == 0) {
        done();
        return;
    }
    owner->wait(context, std::move(done));
}

void finishBeforeExit() {
    if (count() == 0)
        return;
    QEventLoop loop;
    whenDone(&loop, [&loop]() { loop.quit(); });
    loop.exec();
}

QString boxText() {
    return QStringLiteral("正在保存照片，请稍候");
}

}  // namespace UnfinishedWork
