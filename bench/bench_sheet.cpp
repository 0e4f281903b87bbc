// The production sheet of a large finished album against the stand-in, timed from the
// user's action: the window's construction (as the submit dialog makes it) to the
// sheet shown under its final title "明细制作单" with every picture download ended and
// the page loaded: getorderpic, the 88-pixel sheet pictures, the barcode and QR-code
// downloads and the renders. Each album size runs with the global pool cut to one
// thread and then on all cores; the longest stall of the GUI thread is measured over the
// same span (a 5 ms timer's longest gap, running before the window is made). A box
// shown by the client (a failed request) ends the run at once.
//
// Where a stall comes from: every event the GUI thread dispatches is timed, wall and
// CPU time of the GUI thread (the machine may be shared: a busy one stretches the wall
// time, not the CPU time). Each run prints its longest events with their receiver, and
// the end time on the monotonic clock, to match them with `perf record -k CLOCK_MONOTONIC`.
//
// The photos are distinct and camera-like: each finished photo has its own 1000-pixel
// copy (soft shapes under sensor noise), as an imported order has.
//
//   bench_sheet [--photos N[,N...]]     (default 500,2000)
#include "loadaverage.h"
#include "logging.h"
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "fixtures.h"
#include "httprequest.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "session.h"
#include "standinfixture.h"
#include "submission/webviewwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebView>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

QTextStream out(stdout);

// A fresh order under root whose finished album holds count photos, each with its own
// 1000-pixel copy; the small originals stand for the camera files, which the sheet
// never reads when the copy is there. Made on all cores. False on failure.
bool makeOrder(const QString& root, int& counter, int count) {
    if (fixtures::nextOrder(root, counter).isEmpty())
        return false;
    const QString album = OrderPaths::fineDir();
    const QString copies = OrderPaths::fineThumbDir();
    const QByteArray original = fixtures::jpegBytes(QSize(64, 48), 0, false, Qt::gray);
    std::atomic<int> next{0};
    std::atomic<bool> ok{true};
    std::vector<std::thread> workers;
    const int threads = qMax(1, QThread::idealThreadCount());
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&]() {
            for (int i = next++; i < count; i = next++) {
                const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
                if (!fixtures::putFile(album + name, original) ||
                    !fixtures::putFile(copies + name, fixtures::cameraLikeJpeg(QSize(1000, 667), quint32(1000 + i))))
                    ok = false;
            }
        });
    }
    for (std::thread& w : workers)
        w.join();
    if (!ok)
        return false;
    ImageData::getInstance()->importImage(1);
    return ImageData::getInstance()->getSeleImages().size() == count;
}

// The GUI thread's CPU time so far, in nanoseconds.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The application, timing every event the GUI thread dispatches from its event loop
// (the outermost dispatch only): the longest ones, with their receiver and type, show
// where a stall comes from. CPU time is given beside the wall time, as the machine is
// shared and a busy one stretches the wall time.
class ProbedApplication : public QApplication {
public:
    struct Stretch {
        qint64 wallUs = 0;
        qint64 cpuUs = 0;
        QString what;
    };
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!m_probing || m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu = threadCpuNs();
        const QEvent::Type type = event->type();
        const char* cls = receiver->metaObject()->className();
        const QString parentName = receiver->parent() ? QLatin1String(receiver->parent()->metaObject()->className()) : QString();
        const QString objName = receiver->objectName();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        Stretch s{wall.nsecsElapsed() / 1000, (threadCpuNs() - cpu) / 1000, QString()};
        m_maxCpuUs = qMax(m_maxCpuUs, s.cpuUs);
        if (s.wallUs >= 10000) {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            s.what = QStringLiteral("%1 event %2 [parent %3, name \"%4\"], ended at %5.%6 s monotonic")
                         .arg(QLatin1String(cls))
                         .arg(int(type))
                         .arg(parentName)
                         .arg(objName)
                         .arg(now.tv_sec)
                         .arg(now.tv_nsec / 1000, 6, 10, QLatin1Char('0'));
            m_stretches.append(s);
        }
        return result;
    }
    void startProbe() {
        m_stretches.clear();
        m_maxCpuUs = 0;
        m_probing = true;
    }
    QList<Stretch> stopProbe() {
        m_probing = false;
        std::sort(m_stretches.begin(), m_stretches.end(),
                  [](const Stretch& a, const Stretch& b) { return a.wallUs > b.wallUs; });
        return m_stretches;
    }
    // The most GUI-thread CPU time one event took while probing.
    qint64 maxCpuUs() const { return m_maxCpuUs; }

private:
    bool m_probing = false;
    int m_depth = 0;
    qint64 m_maxCpuUs = 0;
    QList<Stretch> m_stretches;
};

struct Run {
    qint64 longestCpuMs = 0;  // the most GUI-thread CPU time one event took
    qint64 totalMs = 0;
    qint64 longestStallMs = 0;
    bool shown = false;
    QString error;  // the first box the client showed, or a timeout
};

Run runOnce() {
    Run run;
    BoxRecorder boxes;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]() { run.longestStallMs = qMax(run.longestStallMs, sinceTick.restart()); });
    std::unique_ptr<WebViewWindow> window;
    int loadsStarted = 0;
    int loadsEnded = 0;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (boxes.count() > 0) {
            run.error = boxes.last().text;
            loop.quit();
        } else if (window && window->windowTitle() == QStringLiteral("明细制作单") &&
                   HttpRequest::liveCount() == 0 && window->findChildren<QNetworkReply*>().isEmpty() &&
                   loadsStarted == loadsEnded) {
            run.shown = true;
            loop.quit();
        } else if (clock.isValid() && clock.elapsed() > 300000) {
            run.error = QStringLiteral("not shown after 300 s");
            loop.quit();
        }
    });
    // The user's action comes from the event loop, with the stall timer already running.
    QTimer::singleShot(20, [&]() {
        clock.start();
        window = std::make_unique<WebViewWindow>();
        auto* view = window->findChild<QWebView*>(QStringLiteral("webView"));
        QObject::connect(view, &QWebView::loadStarted, [&]() { ++loadsStarted; });
        QObject::connect(view, &QWebView::loadFinished, [&]() { ++loadsEnded; });
        window->orderpayforkey = QStringLiteral("DD20240001");
        window->shopname = QStringLiteral("样片旗舰店");
        window->show();
        poll.start(1);
    });
    sinceTick.start();
    ticker.start();
    auto* app = static_cast<ProbedApplication*>(qApp);
    app->startProbe();
    loop.exec();
    run.totalMs = clock.elapsed();
    const QList<ProbedApplication::Stretch> stretches = app->stopProbe();
    run.longestCpuMs = app->maxCpuUs() / 1000;
    for (int i = 0; i < qMin(5, stretches.size()); ++i)
        out << QStringLiteral("    GUI stretch %1 ms (CPU %2 ms): %3\n")
                   .arg(stretches.at(i).wallUs / 1000.0, 0, 'f', 1)
                   .arg(stretches.at(i).cpuUs / 1000.0, 0, 'f', 1)
                   .arg(stretches.at(i).what);
    ticker.stop();
    poll.stop();
    QThreadPool::globalInstance()->waitForDone();
    window.reset();
    return run;
}

QString verdict(const QString& name, double figure, double goal, const QString& load, int decimals) {
    return QStringLiteral("VERDICT %1 %2 %3 %4 (load %5)")
        .arg(name)
        .arg(figure, 0, 'f', decimals)
        .arg(goal)
        .arg(figure <= goal ? QStringLiteral("met") : QStringLiteral("missed"))
        .arg(load);
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    ProbedApplication app(argc, argv);
    QList<int> sizes{500, 2000};
    const QStringList args = app.arguments();
    const int at = args.indexOf("--photos");
    if (at >= 0 && at + 1 < args.size()) {
        sizes.clear();
        for (const QString& n : args.at(at + 1).split(QLatin1Char(',')))
            sizes << n.toInt();
    }

    QTemporaryDir root;
    int counter = 0;
    StandInFixture standin(true);
    signInSampleUser();
    Config::orderPhotoId = QStringLiteral("88001");
    Config::orderSampleInfoId = QStringLiteral("178001");
    Config::payCode = standin.baseUrl() + standin::DemoStudio::payCodePath();

    const int cores = QThreadPool::globalInstance()->maxThreadCount();
    Run oneThread2000, allCores2000;
    bool ran2000 = false;
    bool failed = false;
    for (int photos : qAsConst(sizes)) {
        if (!makeOrder(root.path(), counter, photos)) {
            out << "the fixture order of " << photos << " photos cannot be made\n";
            return 1;
        }
        out << "production sheet of " << photos << " finished photos (load " << loadAverage() << ")\n";
        out.flush();
        for (int threads : {1, cores}) {
            QThreadPool::globalInstance()->setMaxThreadCount(threads);
            const Run run = runOnce();
            out << QStringLiteral(
                       "  %1 thread(s): %2 ms to 明细制作单, longest GUI stall %3 ms, longest event %6 ms of GUI "
                       "CPU (load %4)%5\n")
                       .arg(threads)
                       .arg(run.totalMs)
                       .arg(run.longestStallMs)
                       .arg(loadAverage())
                       .arg(run.error.isEmpty() ? QString() : QStringLiteral(" FAILED: ") + run.error)
                       .arg(run.longestCpuMs);
            out.flush();
            if (!run.shown) {
                failed = true;
                break;
            }
            if (photos == 2000) {
                ran2000 = true;
                (threads == 1 ? oneThread2000 : allCores2000) = run;
            }
        }
        QThreadPool::globalInstance()->setMaxThreadCount(cores);
        if (failed)
            break;
    }

    const QString load = loadAverage();
    if (!ran2000 || failed || !oneThread2000.shown || !allCores2000.shown) {
        out << "VERDICT sheet2000_stall_ms none 50 missed (load " << load << ")\n";
        out << "VERDICT sheet2000_cores_ratio none 0.3 missed (load " << load << ")\n";
        return 1;
    }
    const double ratio = double(allCores2000.totalMs) / double(qMax<qint64>(1, oneThread2000.totalMs));
    const qint64 stall = qMax(oneThread2000.longestStallMs, allCores2000.longestStallMs);
    out << verdict(QStringLiteral("sheet2000_stall_ms"), double(stall), 50, load, 0) << "\n";
    out << verdict(QStringLiteral("sheet2000_cores_ratio"), ratio, 0.3, load, 2) << "\n";
    return 0;
}
