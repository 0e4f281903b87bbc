// Opening an album whose thumbnails exist, in the album panel. The 200-pixel copies are
// camera-like (shapes and sensor noise, about 24 KB each, as a real copy is). Printed:
//   - the time from changeAlbum to the icon list shown with its items, to the icons of
//     the items on screen, and to the last icon;
//   - the longest time the GUI thread kept a posted call waiting, from the click on:
//     a probe thread posts a call every 2 ms, started before changeAlbum;
//   - the time to decode the same 200-pixel files alone on as many threads as the
//     panel's pool has (the anchor, in the same run);
//   - the peak memory of the process from just before the load (VmHWM, reset).
// Without arguments it runs itself twice, with 3,000 and with 20,000 photos, and prints
// the targets beside the figures.
//
//   bench_albumpanel [photos] [icon threads]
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
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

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

// count finished photos (small originals) with their 200-pixel copies in place; a few
// distinct copies are repeated. Returns the mean size of a copy, 0 on failure.
qint64 makeOrder(const QString& base, int count) {
    const QString album = base + QStringLiteral("成品/");
    const QString thumbs = base + QStringLiteral("成品缩略图100/");
    if (!QDir().mkpath(album) || !QDir().mkpath(thumbs))
        return 0;
    QList<QByteArray> copies;
    for (int i = 0; i < 32; ++i)
        copies.append(smallCopy(quint32(7 + i)));
    const QByteArray original = fixtures::jpegBytes(QSize(64, 48), 0, false, Qt::gray);
    qint64 bytes = 0;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QByteArray& copy = copies.at(i % copies.size());
        if (!writeFile(album + name, original) || !writeFile(thumbs + name, copy))
            return 0;
        bytes += copy.size();
    }
    return bytes / qMax(1, count);
}

// The peak resident memory of the process, in MB; resetPeak starts a new peak.
double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return -1;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed() : QString();
}

// Calls back on every paint of the watched widget.
class ViewportWatch : public QObject {
public:
    explicit ViewportWatch(std::function<void()> onPaint) : m_onPaint(std::move(onPaint)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_onPaint;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    if (argc < 2) {
        // Each size in a process of its own, so that one's memory does not weigh on the other.
        int failed = 0;
        for (const char* size : {"3000", "20000"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QString::fromLocal8Bit(argv[0]), QStringList{QString::fromLatin1(size)});
            child.waitForFinished(-1);
            failed += child.exitCode() != 0 ? 1 : 0;
        }
        return failed;
    }
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            QTextStream(stderr) << msg << "\n";
    });
    const int count = QString(argv[1]).toInt();
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/order/");
    const qint64 copyBytes = dir.isValid() ? makeOrder(base, count) : 0;
    if (copyBytes == 0) {
        out << "cannot write the sample order\n";
        return 1;
    }
    OrderPaths::setOrderBase(base);

    // The panel, without a web service to load from: its own first chain fails quietly.
    BoxRecorder boxes;
    StandInFixture standIn;
    PhotoOperation panel;
    panel.resize(400, 900);
    panel.clickSwitchView();
    panel.show();
    QCoreApplication::processEvents();
    while (boxes.count() == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    if (argc > 2)
        panel.iconPool()->setMaxThreadCount(QString(argv[2]).toInt());
    const int threads = panel.iconPool()->maxThreadCount();

    // The anchor: the 200-pixel files decoded alone, on as many threads as the pool has.
    QElapsedTimer timer;
    timer.start();
    std::atomic<int> next{0};
    std::atomic<int> read{0};
    {
        std::vector<std::thread> readers;
        for (int t = 0; t < threads; ++t)
            readers.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    const QImage image(
                        base + QStringLiteral("成品缩略图100/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
                    read += image.isNull() ? 0 : 1;
                }
            });
        for (std::thread& t : readers)
            t.join();
    }
    const double readMs = timer.nsecsElapsed() / 1e6;

    // Responsiveness: a thread posts a call to the GUI thread every 2 ms; the longest
    // wait of such a call until the GUI thread ran it is the longest stall a click or a
    // repaint would have suffered. It runs from before the click.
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

    // Every item on screen shows its icon.
    const auto iconsOnScreen = [&panel]() {
        QListWidget* list = panel.listWidget();
        const int height = list->viewport()->height();
        for (int r = 0; r < list->count(); ++r) {
            const QRect rect = list->visualItemRect(list->item(r));
            if (rect.top() > height)
                return true;
            if (list->item(r)->icon().isNull())
                return false;
        }
        return list->count() > 0;
    };

    struct Load {
        double returnMs = -1, listedMs = -1, listMs = -1, screenMs = -1, iconsMs = -1, stallMs = 0, peak = 0;
        int items = 0;
    };
    const auto load = [&]() {
        Load l;
        QElapsedTimer clock;
        // The rows of the album before leave the list while the folders are listed: only
        // a paint after the listing counts.
        ViewportWatch watch([&] {
            if (l.listMs < 0 && !panel.isListing() && panel.listWidget()->count() > 0)
                l.listMs = clock.nsecsElapsed() / 1e6;
        });
        panel.listWidget()->viewport()->installEventFilter(&watch);
        resetPeak();
        longestWaitNs = 0;
        probing = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        clock.start();
        panel.changeAlbum(FineModel);
        l.returnMs = clock.nsecsElapsed() / 1e6;
        while ((panel.iconDone() < panel.iconTotal() || panel.isFilling() || l.screenMs < 0) &&
               clock.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (l.listedMs < 0 && !panel.isListing())
                l.listedMs = clock.nsecsElapsed() / 1e6;
            if (l.screenMs < 0 && l.listMs >= 0 && iconsOnScreen()) {
                // Painted with them on the next paint.
                panel.listWidget()->viewport()->repaint();
                l.screenMs = clock.nsecsElapsed() / 1e6;
            }
        }
        l.iconsMs = clock.nsecsElapsed() / 1e6;
        probing = false;
        l.items = panel.listWidget()->count();
        l.stallMs = longestWaitNs / 1e6;
        l.peak = peakMb();
        panel.listWidget()->viewport()->removeEventFilter(&watch);
        return l;
    };
    // The first load also pays for what a running workspace has done long before (the
    // progress window's first showing, fonts); the second is the one that counts.
    const Load first = load();
    const Load l = load();
    quit = true;
    probe.join();

    const auto f = [](double v) { return QString::number(v, 'f', 1); };
    out << "\nalbum panel, " << count << " photos (200-pixel copies " << copyBytes / 1024
        << " KB each; items " << l.items << ", icons " << panel.iconDone() << ", pool threads " << threads
        << ", icons held off screen at most " << panel.iconCacheLimit() << "), load average " << loadAverage()
        << "\n";
    out << "  anchor: the " << read.load() << " 200-pixel files decoded alone on " << threads
        << " threads: " << f(readMs) << " ms\n";
    out << "  first load (cold): list shown " << f(first.listMs) << " ms, icons on screen "
        << f(first.screenMs) << " ms, longest stall " << f(first.stallMs) << " ms\n";
    out << "  changeAlbum returns:                  " << f(l.returnMs) << " ms\n";
    out << "  click to the folders listed (worker): " << f(l.listedMs) << " ms\n";
    out << "  click to the list shown:              " << f(l.listMs) << " ms"
        << (count <= 3000 ? QString(" (target <= 30: %1)").arg(l.listMs <= 30 ? "met" : "missed") : QString())
        << "\n";
    out << "  click to the icons on screen:         " << f(l.screenMs) << " ms"
        << (count >= 20000 ? QString(" (target <= 150: %1)").arg(l.screenMs <= 150 ? "met" : "missed")
                           : QString())
        << "\n";
    out << "  click to the last icon:               " << f(l.iconsMs) << " ms ("
        << QString::number(l.iconsMs / readMs, 'f', 2) << " x the anchor)\n";
    out << "  longest GUI stall from the click:     " << f(l.stallMs) << " ms"
        << (count >= 20000 ? QString(" (target <= 50: %1)").arg(l.stallMs <= 50 ? "met" : "missed")
                           : QString())
        << "\n";
    out << "  peak memory during the load:          " << f(l.peak) << " MB"
        << (count >= 20000 ? QString(" (target <= 300: %1)").arg(l.peak <= 300 ? "met" : "missed")
                           : QString())
        << "\n";
    out.flush();
    ImageData::getInstance()->clearAll();
    return l.items == count && panel.iconDone() == count ? 0 : 1;
}
