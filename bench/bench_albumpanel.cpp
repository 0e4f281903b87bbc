// Opening the finished album in the album panel, from the click on "成品", with 500,
// 5,000, 20,000 and 50,000 photos whose 200-pixel copies exist. The copies are
// camera-like (shapes under sensor noise, about 25 KB each, as a real copy is); the
// fixtures are written once and shared by every size (hard links) and every pass.
//
// Each size runs in a process of its own: the panel is built and loads the album
// through the stand-in web service (a warm-up, as the workspace's first load is), then
// the "成品" button is clicked twice: once with the files' pages in the cache (warm) and
// once after they were dropped from it (cold, posix_fadvise DONTNEED on every fixture
// file: a studio's orders sit on a file server). Printed per pass, timed from the click:
//   - the list shown: the first paint of the icon list with the new album's items;
//   - the icons on screen: the first paint at which every item on screen has its icon;
//   - the last icon of the album;
//   - the longest piece of unbroken work of the GUI thread (one event handled, measured
//     on the GUI thread itself), and the longest wait of a call posted to it every 2 ms
//     from another thread;
//   - the peak memory of the process and the memory it holds per photo.
// It ends with one VERDICT line per goal.
//
//   bench_albumpanel                    all sizes, with the verdicts
//   bench_albumpanel <photos> [order]   one size (on an order folder made before, or a new one)
#include "loadaverage.h"
#include "logging.h"
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "standinfixture.h"
#include "workspace/photooperation.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonObject>
#include <QListWidget>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

const int kSizes[] = {500, 5000, 20000, 50000};

// Goals.
constexpr double kStallGoalMs = 50;
constexpr double kIconsGoalMs = 150;
constexpr double kColdIconsGoalMs = 400;
constexpr double kPeakGoalMb = 250;

QString photoName(int i) {
    return QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// A camera-like 200 x 150 copy: soft shapes under sensor noise, saved as the client saves
// its copies (quality 100).
QByteArray smallCopy(quint32 seed) {
    QRandomGenerator rng(seed);
    QImage img(200, 150, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(rng.bounded(360), 90, 200));
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            p.setBrush(QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(150), 60 + rng.bounded(190)));
            p.drawEllipse(QPointF(rng.bounded(200), rng.bounded(150)), 10 + rng.bounded(50),
                          10 + rng.bounded(40));
        }
    }
    fixtures::addSensorNoise(img, rng, 10);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "JPG", 100);
    return bytes;
}

const QString kAlbum = QStringLiteral("成品/");
const QString kCopies = QStringLiteral("成品缩略图100/");

// count finished photos (small originals, which the panel never reads) with their
// 200-pixel copies, each a file of its own; 64 distinct copies are repeated. Returns
// the mean size of a copy, 0 on failure.
qint64 makeOrder(const QString& base, int count) {
    if (!QDir().mkpath(base + kAlbum) || !QDir().mkpath(base + kCopies))
        return 0;
    QList<QByteArray> copies;
    for (int i = 0; i < 64; ++i)
        copies.append(smallCopy(quint32(7 + i)));
    const QByteArray original = fixtures::jpegBytes(QSize(64, 48), 0, false, Qt::gray);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QByteArray& copy = copies.at(i % copies.size());
        if (!writeFile(base + kAlbum + photoName(i), original) || !writeFile(base + kCopies + photoName(i), copy))
            return 0;
        bytes += copy.size();
    }
    return bytes / qMax(1, count);
}

// An order of the first count photos of a bigger one, by hard links.
bool linkOrder(const QString& from, const QString& base, int count) {
    if (!QDir().mkpath(base + kAlbum) || !QDir().mkpath(base + kCopies))
        return false;
    for (int i = 0; i < count; ++i) {
        for (const QString& folder : {kAlbum, kCopies}) {
            if (::link(QFile::encodeName(from + folder + photoName(i)).constData(),
                       QFile::encodeName(base + folder + photoName(i)).constData()) != 0)
                return false;
        }
    }
    return true;
}

// Drops the cached pages of every file of the order's folders. The files were synced
// when they were made: only clean pages can be dropped.
int dropCachedPages(const QString& base) {
    int files = 0;
    QDirIterator it(base, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const int fd = ::open(QFile::encodeName(it.next()).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0)
            ++files;
        ::close(fd);
    }
    return files;
}

double statusMb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

// Times every event the GUI thread handles, outermost only: the longest one, while
// measuring, is the longest piece of unbroken GUI work.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0 || !m_measuring)
            return nestedNotify(receiver, event);
        QElapsedTimer clock;
        clock.start();
        const bool handled = nestedNotify(receiver, event);
        m_longestNs = std::max(m_longestNs, clock.nsecsElapsed());
        return handled;
    }
    void reset() { m_longestNs = 0; }
    void setMeasuring(bool on) { m_measuring = on; }
    void account(qint64 ns) { m_longestNs = std::max(m_longestNs, ns); }
    double longestMs() const { return m_longestNs / 1e6; }

private:
    bool nestedNotify(QObject* receiver, QEvent* event) {
        ++m_depth;
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        return handled;
    }
    int m_depth = 0;
    bool m_measuring = false;
    qint64 m_longestNs = 0;
};

// Calls back on every paint of the watched widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPaint;
};

struct Pass {
    double listMs = -1, screenMs = -1, lastMs = -1, stallMs = 0, probeMs = 0;
    int items = 0, icons = 0;
};

int runSize(TimedApplication& app, int count, QString base) {
    QTextStream out(stdout);
    QTemporaryDir own;
    qint64 copyBytes = 0;
    if (base.isEmpty()) {
        base = own.path() + QStringLiteral("/order/");
        copyBytes = makeOrder(base, count);
        ::sync();
        if (copyBytes == 0) {
            out << "cannot write the sample order\n";
            return 1;
        }
    }
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const double baseRss = statusMb("VmRSS:");

    BoxRecorder boxes;
    StandInFixture standIn;
    standIn->route("order", "getorderpic", [](const standin::Request&) { return standin::Reply::ok(); });
    standIn->route("order", "getpicpath",
                   [base](const standin::Request&) { return standin::Reply::ok({{"picpath", base}}); });

    // Every item on screen shows its icon.
    PhotoOperation* panelPtr = nullptr;
    const auto iconsOnScreen = [&panelPtr]() {
        QListWidget* list = panelPtr->listWidget();
        const int height = list->viewport()->height();
        for (int r = 0; r < list->count(); ++r) {
            if (list->visualItemRect(list->item(r)).top() > height)
                return true;
            if (list->item(r)->icon().isNull())
                return false;
        }
        return list->count() > 0;
    };
    const auto loaded = [&panelPtr, count]() {
        return !panelPtr->isFilling() && panelPtr->iconTotal() == count && panelPtr->iconDone() >= count;
    };

    // The workspace builds the panel, which loads the finished album at once.
    PhotoOperation panel;
    panelPtr = &panel;
    panel.resize(400, 900);
    panel.clickSwitchView();
    panel.show();
    QElapsedTimer wait;
    wait.start();
    while (!loaded() && boxes.count() == 0 && wait.elapsed() < 300000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    if (!loaded()) {
        out << "the album did not load: " << boxes.count() << " boxes\n";
        return 1;
    }
    QPushButton* fineButton = panel.button(QStringLiteral("成品"));

    // A thread posts a call to the GUI thread every 2 ms; the longest wait of such a call
    // is the longest stall a click or a repaint would have suffered.
    std::atomic<bool> probing{false};
    std::atomic<bool> quit{false};
    std::atomic<qint64> longestWaitNs{0};
    QElapsedTimer since;
    since.start();
    std::thread probe([&] {
        while (!quit) {
            if (probing) {
                const qint64 postedAt = since.nsecsElapsed();
                QMetaObject::invokeMethod(
                    &app,
                    [&, postedAt] {
                        if (probing)
                            longestWaitNs = std::max(longestWaitNs.load(), since.nsecsElapsed() - postedAt);
                    },
                    Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    const auto pass = [&]() {
        Pass p;
        QElapsedTimer clock;
        // Both times are read at the paint itself: a check made when the event loop
        // comes back would add the length of its turns.
        PaintWatch watch([&] {
            if (!clock.isValid() || panel.isListing() || panel.listWidget()->count() == 0)
                return;
            const double now = clock.nsecsElapsed() / 1e6;
            if (p.listMs < 0)
                p.listMs = now;
            if (p.screenMs < 0 && iconsOnScreen())
                p.screenMs = now;  // this paint draws them
        });
        panel.listWidget()->viewport()->installEventFilter(&watch);
        longestWaitNs = 0;
        probing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        app.reset();
        app.setMeasuring(true);
        clock.start();
        fineButton->click();
        app.account(clock.nsecsElapsed());
        while ((!loaded() || p.screenMs < 0) && clock.elapsed() < 300000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        p.lastMs = clock.nsecsElapsed() / 1e6;
        app.setMeasuring(false);
        probing = false;
        p.stallMs = app.longestMs();
        p.probeMs = longestWaitNs / 1e6;
        p.items = panel.listWidget()->count();
        p.icons = panel.iconDone();
        panel.listWidget()->viewport()->removeEventFilter(&watch);
        return p;
    };

    const Pass warm = pass();
    const double heldMb = statusMb("VmRSS:") - baseRss;
    const int dropped = dropCachedPages(base);
    const Pass cold = pass();
    quit = true;
    probe.join();
    const double peak = statusMb("VmHWM:");

    const auto f = [](double v) { return QString::number(v, 'f', 1); };
    out << "\nalbum panel, " << count << " photos";
    if (copyBytes > 0)
        out << " (200-pixel copies " << copyBytes / 1024 << " KB each)";
    out << ", pool threads " << panel.iconPool()->maxThreadCount() << ", icons held off screen at most "
        << panel.iconCacheLimit() << ", load average " << loadAverage() << "\n";
    const auto print = [&](const char* name, const Pass& p) {
        out << "  " << name << ": list shown " << f(p.listMs) << " ms, icons on screen " << f(p.screenMs)
            << " ms, last icon " << f(p.lastMs) << " ms; longest GUI work " << f(p.stallMs)
            << " ms, longest posted-call wait " << f(p.probeMs) << " ms (items " << p.items << ", icons "
            << p.icons << ")\n";
    };
    print("warm", warm);
    print("cold", cold);
    out << "  cold: cached pages dropped from " << dropped << " files\n";
    out << "  memory held after the load " << f(heldMb) << " MB (" << f(heldMb * 1024 / count)
        << " KB per photo), peak " << f(peak) << " MB\n";
    // One line for the parent.
    out << "RESULT " << count << ' ' << warm.screenMs << ' ' << cold.screenMs << ' '
        << std::max(warm.stallMs, cold.stallMs) << ' ' << peak << ' ' << heldMb << '\n';
    out.flush();
    ImageData::getInstance()->clearAll();
    return warm.items == count && cold.items == count && warm.icons == count && cold.icons == count ? 0 : 1;
}

struct SizeResult {
    double icons = -1, coldIcons = -1, stall = -1, peak = -1, held = -1;
};

int runAll(const QString& program) {
    QTextStream out(stdout);
    QTemporaryDir dir;
    const int largest = kSizes[std::size(kSizes) - 1];
    const QString master = dir.path() + QStringLiteral("/order%1/").arg(largest);
    QElapsedTimer clock;
    clock.start();
    const qint64 copyBytes = dir.isValid() ? makeOrder(master, largest) : 0;
    bool made = copyBytes > 0;
    for (int size : kSizes) {
        if (made && size != largest)
            made = linkOrder(master, dir.path() + QStringLiteral("/order%1/").arg(size), size);
    }
    ::sync();
    if (!made) {
        out << "cannot write the sample orders\n";
        return 1;
    }
    out << "fixtures: " << largest << " photos with 200-pixel copies of " << copyBytes / 1024
        << " KB each, made in " << clock.elapsed() / 1000 << " s\n";
    out.flush();

    QMap<int, SizeResult> results;
    int failed = 0;
    for (int size : kSizes) {
        // Each size in a process of its own, so that one's memory does not weigh on another.
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(program, {QString::number(size), dir.path() + QStringLiteral("/order%1/").arg(size)});
        child.waitForFinished(-1);
        const QString text = QString::fromUtf8(child.readAll());
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            if (line.startsWith(QLatin1String("RESULT "))) {
                const QStringList v = line.split(QLatin1Char(' '));
                if (v.size() >= 7)
                    results[size] = {v[2].toDouble(), v[3].toDouble(), v[4].toDouble(), v[5].toDouble(),
                                     v[6].toDouble()};
            } else if (!line.startsWith(QLatin1String("QStandardPaths")) && !line.contains("propagateSizeHints")) {
                out << line << '\n';
            }
        }
        out.flush();
        failed += child.exitCode() != 0 ? 1 : 0;
    }

    const auto f = [](double v) { return QString::number(v, 'f', 1); };
    const SizeResult small = results.value(kSizes[0]);
    const SizeResult big = results.value(largest);
    const SizeResult mid = results.value(kSizes[2]);
    out << "\nmemory per photo: ";
    for (int size : kSizes)
        out << size << ": " << f(results.value(size).held * 1024 / size) << " KB  ";
    out << "\n  from " << kSizes[2] << " to " << largest
        << " photos: " << f((big.held - mid.held) * 1024 / (largest - kSizes[2])) << " KB per photo\n";
    out << "icons on screen, warm: " << kSizes[0] << " photos " << f(small.icons) << " ms, " << largest
        << " photos " << f(big.icons) << " ms (" << QString::number(big.icons / qMax(0.001, small.icons), 'f', 2)
        << " x)\n";
    const QString load = loadAverage();
    const auto verdict = [&](const char* name, double figure, double goal, bool met) {
        out << "VERDICT " << name << ' ' << f(figure) << ' ' << QString::number(goal) << ' '
            << (met && figure >= 0 ? "met" : "missed") << " (load " << load << ")\n";
    };
    verdict("album50k_stall_ms", big.stall, kStallGoalMs, big.stall <= kStallGoalMs);
    verdict("album50k_icons_ms", big.icons, kIconsGoalMs,
            big.icons <= kIconsGoalMs && small.icons >= 0 && big.icons <= 2 * small.icons);
    verdict("album50k_cold_icons_ms", big.coldIcons, kColdIconsGoalMs, big.coldIcons <= kColdIconsGoalMs);
    verdict("album50k_peak_mb", big.peak, kPeakGoalMb, big.peak <= kPeakGoalMb);
    return failed;
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    if (argc < 2) {
        QCoreApplication core(argc, argv);
        return runAll(QCoreApplication::applicationFilePath());
    }
    TimedApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            QTextStream(stderr) << msg << "\n";
    });
    return runSize(app, QString(argv[1]).toInt(), argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString());
}
