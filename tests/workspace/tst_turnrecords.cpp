// The turn records' save pool when its window goes: the object goes at once, while a save is
// still being written, and what was queued behind it (a save, a crop preview) still runs.
#include "hanglimit.h"
#include "hangrelease.h"
#include "retiredpool.h"
#include "workspace/turnrecords.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

class TestTurnRecords : public QObject {
    Q_OBJECT

private slots:
    void goesAtOnceAndQueuedJobsStillRun();
};

void TestTurnRecords::goesAtOnceAndQueuedJobsStillRun() {
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    auto ran = std::make_shared<std::atomic<int>>(0);
    auto* records = new TurnRecords;
    QThreadPool* pool = records->savePool();
    // A save being written, held at its gate, and two jobs queued behind it.
    pool->start([gate, started, ran]() {
        started->release();
        gate->acquire();
        ++*ran;
    });
    for (int i = 0; i < 2; ++i)
        pool->start([ran]() { ++*ran; });
    started->acquire();
    {
        HangRelease hang([gate]() { gate->release(); });
        delete records;
        QVERIFY2(hang.done(), "deleting the records waited for their save pool");
    }
    QCOMPARE(ran->load(), 0);
    gate->release();
    QVERIFY(waitForRetiredPools(kHangLimitMs));
    QCOMPARE(ran->load(), 3);
}

QTEST_MAIN(TestTurnRecords)
#include "tst_turnrecords.moc"
