// Opening an album of 3,000 photos whose thumbnails exist, in the album panel: the time
// from changeAlbum to the icon list shown with its placeholder items, and to the last
// icon delivered, printed against the time to read the 3,000 200-pixel files alone on
// one thread. The longest time the GUI thread kept a posted call waiting while the
// icons arrived is printed too: the icons must not block it.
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
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QListWidget>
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

// count finished photos (small originals) with their 200-pixel copies in place.
bool makeOrder(const QString& base, int count) {
    const QString album = base + QStringLiteral("成品/");
    const QString thumbs = base + QStringLiteral("成品缩略图100/");
    if (!QDir().mkpath(album) || !QDir().mkpath(thumbs))
        return false;
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        const QColor color = QColor::fromHsv((i * 7) % 360, 160, 200);
        if (!writeFile(album + name, fixtures::jpegBytes(QSize(64, 48), 0, false, color)) ||
            !writeFile(thumbs + name, fixtures::jpegBytes(QSize(200, 150), 0, false, color, 100)))
            return false;
    }
    return true;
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
    QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            QTextStream(stderr) << msg << "\n";
    });
    const int count = argc > 1 ? QString(argv[1]).toInt() : 3000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/order/");
    if (!dir.isValid() || !makeOrder(base, count)) {
        out << "cannot write the sample order\n";
        return 1;
    }
    OrderPaths::setOrderBase(base);

    // Reading the 200-pixel files alone, one after another.
    QElapsedTimer timer;
    timer.start();
    int read = 0;
    for (int i = 0; i < count; ++i) {
        const QImage image(base + QStringLiteral("成品缩略图100/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        read += image.isNull() ? 0 : 1;
    }
    const double readMs = timer.nsecsElapsed() / 1e6;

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

    // Responsiveness: a thread posts a call to the GUI thread every 5 ms; the longest
    // wait of such a call until the GUI thread ran it is the longest stall a click or a
    // repaint would have suffered.
    std::atomic<bool> probing{false};
    std::atomic<bool> quit{false};
    qint64 longestWaitNs = 0;
    QElapsedTimer since;
    since.start();
    std::thread probe([&] {
        while (!quit) {
            if (probing) {
                const qint64 postedAt = since.nsecsElapsed();
                QMetaObject::invokeMethod(
                    &app,
                    [&, postedAt] {
                        longestWaitNs = std::max(longestWaitNs, since.nsecsElapsed() - postedAt);
                    },
                    Qt::QueuedConnection);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // One album load: the time until changeAlbum returns, until the list's viewport is
    // first painted with the new items, and until the last icon arrived; and the longest
    // gap between two turns of the event loop meanwhile.
    struct Load {
        double returnMs = -1, listMs = -1, iconsMs = -1, stallMs = 0;
        int items = 0;
        int iconsAtShow = -1;  // icons already placed when the list was first painted
    };
    const auto load = [&]() {
        Load l;
        QElapsedTimer clock;
        ViewportWatch watch([&] {
            if (l.listMs < 0 && panel.listWidget()->count() == count) {
                l.listMs = clock.nsecsElapsed() / 1e6;
                l.iconsAtShow = panel.iconDone();
            }
        });
        panel.listWidget()->viewport()->installEventFilter(&watch);
        clock.start();
        panel.changeAlbum(FineModel);
        longestWaitNs = 0;
        probing = true;
        l.returnMs = clock.nsecsElapsed() / 1e6;
        l.items = panel.listWidget()->count();
        while (panel.iconDone() < panel.iconTotal())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        l.iconsMs = clock.nsecsElapsed() / 1e6;
        while (l.listMs < 0 && clock.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        probing = false;
        l.stallMs = longestWaitNs / 1e6;
        panel.listWidget()->viewport()->removeEventFilter(&watch);
        return l;
    };
    // The first load also pays for what a running workspace has done long before (the
    // progress window's first showing, fonts); the second is the one that counts.
    if (argc > 2)
        panel.iconPool()->setMaxThreadCount(QString(argv[2]).toInt());
    const Load first = load();
    const Load l = load();
    const int items = l.items;

    out << "photos: " << count << " (200-pixel files read: " << read << ", items: " << items
        << ", icons: " << panel.iconDone() << ", pool threads: " << panel.iconPool()->maxThreadCount()
        << ")\n";
    out << QString("read the 200-pixel files alone, one thread: %1 ms\n").arg(readMs, 0, 'f', 1);
    out << QString("first load (cold): list shown %1 ms, last icon %2 ms\n")
               .arg(first.listMs, 0, 'f', 1)
               .arg(first.iconsMs, 0, 'f', 1);
    out << QString("changeAlbum returns (store, table, items): %1 ms\n").arg(l.returnMs, 0, 'f', 1);
    out << QString("changeAlbum to the list shown:             %1 ms (icons placed by then: %2)\n")
               .arg(l.listMs, 0, 'f', 1)
               .arg(l.iconsAtShow);
    out << QString("changeAlbum to the last icon delivered:    %1 ms\n").arg(l.iconsMs, 0, 'f', 1);
    out << QString("last icon / files read alone:              %1\n").arg(l.iconsMs / readMs, 0, 'f', 2);
    out << QString("longest GUI-thread stall while icons arrive: %1 ms\n").arg(l.stallMs, 0, 'f', 1);
    quit = true;
    probe.join();
    ImageData::getInstance()->clearAll();
    return items == count && panel.iconDone() == count ? 0 : 1;
}
