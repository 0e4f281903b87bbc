// A window's pool retired on close: its running jobs finish on their own, and nothing of
// Qt's global pool waits for them. Qt runs the segments of a smooth QImage::scaled of a
// large picture on the global pool and waits for them, so a global thread that waited for
// a retired job that scales could wait forever, and with it every later smooth scale.
#include "hanglimit.h"
#include "retiredpool.h"

#include <QAtomicInt>
#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <memory>
#include <thread>

class TestRetiredPool : public QObject {
    Q_OBJECT

private slots:
    // More pools retired than the global pool has threads, each with running jobs that
    // scale a large photo smoothly: every job ends, a smooth scale on the GUI thread still
    // returns, and nothing retired is left for the program's end to wait for.
    void retiredJobsThatScaleAllEnd() {
        QImage photo(3000, 2000, QImage::Format_RGB32);
        photo.fill(Qt::darkCyan);
        const QImage source = photo;  // shared read-only by every job
        const int pools = QThreadPool::globalInstance()->maxThreadCount() + 2;
        const int jobsPerPool = 2;
        auto go = std::make_shared<QSemaphore>();
        auto ended = std::make_shared<QAtomicInt>(0);
        for (int p = 0; p < pools; ++p) {
            auto* pool = new QThreadPool;
            pool->setMaxThreadCount(jobsPerPool);
            for (int j = 0; j < jobsPerPool; ++j) {
                pool->start([go, ended, source]() {
                    go->acquire();
                    const QImage icon =
                        source.scaled(600, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
                    if (icon.size() == QSize(600, 400))
                        ended->fetchAndAddOrdered(1);
                });
            }
            // Both jobs are running (each waits for go) before the pool is retired.
            QTRY_COMPARE_WITH_TIMEOUT(pool->activeThreadCount(), jobsPerPool, kHangLimitMs);
            retirePool(pool);
        }
        go->release(pools * jobsPerPool);
        QTRY_COMPARE_WITH_TIMEOUT(ended->loadAcquire(), pools * jobsPerPool, kHangLimitMs);
        const QImage onGui = source.scaled(900, 600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QCOMPARE(onGui.size(), QSize(900, 600));
        QVERIFY(waitForRetiredPools(kHangLimitMs));
        QCOMPARE(retiredPoolCount(), 0);
        QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    }

    void queuedJobs_data() {
        QTest::addColumn<bool>("keepQueued");
        QTest::newRow("dropped") << false;
        QTest::newRow("kept") << true;
    }

    // The jobs still queued when a pool is retired are dropped, or, when kept, all run
    // after the running one, which is never waited for.
    void queuedJobs() {
        QFETCH(bool, keepQueued);
        auto release = std::make_shared<QSemaphore>();
        auto ran = std::make_shared<QAtomicInt>(0);
        auto* pool = new QThreadPool;
        pool->setMaxThreadCount(1);
        pool->start([release, ran]() {
            release->acquire();
            ran->fetchAndAddOrdered(1);
        });
        for (int i = 0; i < 3; ++i)
            pool->start([ran]() { ran->fetchAndAddOrdered(1); });
        QTRY_COMPARE_WITH_TIMEOUT(pool->activeThreadCount(), 1, kHangLimitMs);
        retirePool(pool, keepQueued);
        QCOMPARE(ran->loadAcquire(), 0);
        release->release();
        QVERIFY(waitForRetiredPools(kHangLimitMs));
        QCOMPARE(ran->loadAcquire(), keepQueued ? 4 : 1);
    }

    // A retired pool's job that does not end keeps nobody waiting beyond the bound asked
    // for; once it ends, its pool goes.
    void waitIsBounded() {
        auto release = std::make_shared<QSemaphore>();
        auto* pool = new QThreadPool;
        pool->start([release]() { release->acquire(); });
        QTRY_COMPARE_WITH_TIMEOUT(pool->activeThreadCount(), 1, kHangLimitMs);
        retirePool(pool);
        QVERIFY(!waitForRetiredPools(10));
        QCOMPARE(retiredPoolCount(), 1);
        release->release();
        QVERIFY(waitForRetiredPools(kHangLimitMs));
        QCOMPARE(retiredPoolCount(), 0);
    }

    // The program's end waits for everything still under way, also work that one job hands
    // on to another pool: a retired pool's job starts one on the global pool, which starts
    // one on a pool of the program's own. Each waits until the one before it has gone on,
    // so the last begins only after the wait has seen the others end. When the wait
    // returns, the last has run and nothing retired is left.
    void endWaitsForWorkHandedOn() {
        auto started = std::make_shared<QSemaphore>();
        auto go = std::make_shared<QSemaphore>();
        auto ran = std::make_shared<QAtomicInt>(0);
        auto* lasting = new QThreadPool(this);
        finishAtExit(lasting);
        const auto stage = [started, go]() {
            started->release();
            go->acquire();
        };
        auto* pool = new QThreadPool;
        pool->start([stage, ran, lasting]() {
            stage();
            QThreadPool::globalInstance()->start([stage, ran, lasting]() {
                stage();
                lasting->start([stage, ran]() {
                    stage();
                    ran->fetchAndAddOrdered(1);
                });
            });
        });
        retirePool(pool);
        std::thread opener([started, go]() {
            for (int n = 0; n < 3; ++n) {
                started->acquire();
                go->release();
            }
        });
        finishBackgroundWork();
        opener.join();
        QCOMPARE(ran->loadAcquire(), 1);
        QCOMPARE(retiredPoolCount(), 0);
        QCOMPARE(lasting->activeThreadCount(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRetiredPool)
#include "tst_retiredpool.moc"
