// The work that must end before the program does: tickets held by jobs on workers, the
// program that does not quit while one is held when its last window closes (and quits
// once it has gone), the box that says why it waits, and an event loop ended otherwise.
#include "hanglimit.h"
#include "savingbox.h"
#include "unfinishedwork.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

// Sees the box as it shows.
class BoxWatch : public QObject {
public:
    explicit BoxWatch(std::function<void()> onShown) : m_onShown(std::move(onShown)) {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->windowTitle() == UnfinishedWork::boxText() && m_onShown) {
            auto shown = std::move(m_onShown);
            m_onShown = nullptr;
            // After the show has been handled.
            QTimer::singleShot(0, this, shown);
        }
        return false;
    }

private:
    std::function<void()> m_onShown;
};

}  // namespace

class TestUnfinishedWork : public QObject {
    Q_OBJECT

private slots:
    void jobsOnWorkersCount_data();
    void jobsOnWorkersCount();
    void lastWindowWaitsForWork();
    void loopEndedOtherwiseStillFinishes();
};

void TestUnfinishedWork::jobsOnWorkersCount_data() {
    QTest::addColumn<bool>("dropQueued");
    QTest::newRow("all run") << false;
    QTest::newRow("queued ones dropped") << true;
}

// Jobs started with a ticket count while they run or wait in the queue; the count drops
// once each has run or been dropped, and whoever waits is called once, at the end, only
// while it lives.
void TestUnfinishedWork::jobsOnWorkersCount() {
    QFETCH(bool, dropQueued);
    QCOMPARE(UnfinishedWork::count(), 0);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    auto gate = std::make_shared<QSemaphore>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    UnfinishedWork::start(&pool, [gate, ran]() {
        gate->acquire();
        ++*ran;
    });
    for (int i = 0; i < 2; ++i)
        UnfinishedWork::start(&pool, [ran]() { ++*ran; });
    QCOMPARE(UnfinishedWork::count(), 3);

    int called = 0;
    UnfinishedWork::whenDone(this, [&called]() { ++called; });
    auto gone = std::make_unique<QObject>();
    bool goneCalled = false;
    UnfinishedWork::whenDone(gone.get(), [&goneCalled]() { goneCalled = true; });
    gone.reset();

    if (dropQueued)
        pool.clear();
    gate->release();
    QVERIFY(pool.waitForDone(kHangLimitMs));
    QCOMPARE(ran->load(), dropQueued ? 1 : 3);
    QTRY_COMPARE(UnfinishedWork::count(), 0);
    QCOMPARE(called, 1);
    QVERIFY(!goneCalled);
    // Nothing under way: called at once.
    UnfinishedWork::whenDone(this, [&called]() { ++called; });
    QCOMPARE(called, 2);
}

// The last window closes while work is under way: the program goes on, the box shows
// after a moment, and once the work has ended the box goes and the program quits.
void TestUnfinishedWork::lastWindowWaitsForWork() {
    UnfinishedWork::Ticket ticket = UnfinishedWork::begin();
    QVERIFY(ticket.isHeld());
    QWidget window;
    window.show();
    QElapsedTimer closed;
    bool boxWhenReleased = false;
    // The work ends once the box has shown.
    BoxWatch watch([&]() {
        boxWhenReleased = savingBoxShown();
        ticket.release();
    });
    QTimer::singleShot(0, &window, [&]() {
        closed.start();
        window.close();
    });
    // A program that never quits ends here all the same.
    QTimer safety;
    safety.setSingleShot(true);
    connect(&safety, &QTimer::timeout, qApp, &QCoreApplication::quit);
    safety.start(kHangLimitMs);
    QCoreApplication::exec();
    QVERIFY2(safety.isActive(), "the program did not quit once the work had ended");
    QVERIFY(boxWhenReleased);
    QVERIFY(closed.elapsed() >= UnfinishedWork::kBoxDelayMs);
    QCOMPARE(UnfinishedWork::count(), 0);
    QVERIFY(!savingBoxShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// An event loop that ended by another way than the last window: the work still ends
// before the program does, with the box.
void TestUnfinishedWork::loopEndedOtherwiseStillFinishes() {
    QThreadPool pool;
    auto gate = std::make_shared<QSemaphore>();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    UnfinishedWork::start(&pool, [gate, ran]() {
        gate->tryAcquire(1, kHangLimitMs);
        *ran = true;
    });
    BoxWatch watch([gate]() { gate->release(); });
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QCOMPARE(UnfinishedWork::count(), 1);
    UnfinishedWork::finishBeforeExit();
    QVERIFY(ran->load());
    QCOMPARE(UnfinishedWork::count(), 0);
    QVERIFY(!savingBoxShown());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestUnfinishedWork)
#include "tst_unfinishedwork.moc"
