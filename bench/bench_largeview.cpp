// Paging through an order in the large view: 200 photos of 6000 x 4000 pixels in view
// mode 4 ("缩略图+中图": the 1000-pixel copy at once, the 2250-pixel copy after it).
// For every press of ">>" it measures the time until the painter has painted the new
// photo (any copy), and until it has painted the photo's 2250-pixel copy, and prints
// median and worst of both against the time to decode one such 6000 x 4000 JPEG at the
// shown size (a scaled decode) and at full size. The press that was worst and the time
// that 95 of 100 presses stayed within tell a lone stall (another busy program) from a
// slow view.
//
// Three passes: with a pause between presses (someone looking at each photo), with
// presses as fast as the view takes them, and a held arrow key: a press every 33 ms
// whether or not the view has painted, in bursts of a few to a few dozen presses, each
// burst ending with the key's release. A held-key press is answered once it has been
// handled and the window has painted after it; its time runs from the moment the key
// repeat came (a press due while the GUI thread was busy waits, as a queued key event
// would). Photos skipped while the key is held are skipped by design; what is wrong is
// a photo painted that was no longer current, and a release after which the current
// photo's final picture is not painted. The longest freeze of the GUI thread is taken
// by a thread that posts a call to it every 2 ms.
//
// The photos are generated (smooth shapes and a little sensor-like noise, quality 92)
// with their two copies; a few distinct ones are copied to make up the order.
//
//   bench_largeview [--photos N] [--distinct K] [--pause MS]
#include "loadaverage.h"
#include "logging.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "stallprobe.h"
#include "workspace/imageediter.h"
#include "workspace/photoview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPainter>
#include <QPushButton>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

QTextStream out(stdout);

// Notes when the painter has finished a paint, and of what.
class PaintClock : public QApplication {
public:
    using QApplication::QApplication;

    QWidget* watched = nullptr;
    QElapsedTimer clock;
    qint64 firstPaint = -1;  // the new photo painted, any copy
    qint64 fullPaint = -1;   // its 2250-pixel copy painted
    QString wantedName;
    QEventLoop* loop = nullptr;
    // While set: the photo the store has current, and the paints of a photo that was not
    // (a picture shown for a photo the key had already left).
    std::function<QString()> currentName;
    QString lastPainted;
    QStringList currentSincePaint;
    int stalePaints = 0;
    // The photo of the latest held-key press, until its first paint (any copy).
    QString pressName;
    qint64 pressDue = 0;
    std::vector<qint64> ownPainted;  // per press whose photo was painted before the next press

    bool notify(QObject* receiver, QEvent* event) override {
        const bool isPaint = receiver == watched && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (isPaint && currentName) {
            const QString painted = static_cast<ImageEditer*>(watched)->name();
            // Several presses may be handled before one paint: any photo current since the
            // last paint may be on it.
            if (painted != lastPainted && painted != currentName() && !currentSincePaint.contains(painted))
                ++stalePaints;
            lastPainted = painted;
            currentSincePaint.clear();
            if (!pressName.isEmpty() && painted == pressName) {
                ownPainted.push_back(clock.nsecsElapsed() - pressDue);
                pressName.clear();
            }
        }
        if (isPaint && !wantedName.isEmpty()) {
            auto* editor = static_cast<ImageEditer*>(watched);
            if (editor->name() == wantedName) {
                if (firstPaint < 0)
                    firstPaint = clock.nsecsElapsed();
                if (fullPaint < 0 && editor->sourceImage().width() == ImageOperation::largeSide) {
                    fullPaint = clock.nsecsElapsed();
                    if (loop)
                        loop->quit();
                }
            }
        }
        return result;
    }
};

QImage makePhoto(quint32 seed) {
    QRandomGenerator rng(seed);
    QImage img(6000, 4000, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 4000);
    sky.setColorAt(0, QColor::fromHsv(rng.bounded(360), 80, 230));
    sky.setColorAt(1, QColor::fromHsv(rng.bounded(360), 120, 90));
    p.fillRect(img.rect(), sky);
    for (int i = 0; i < 40; ++i) {
        const QPointF c(rng.bounded(6000), rng.bounded(4000));
        const double r = 150 + rng.bounded(900);
        QRadialGradient g(c, r);
        const QColor col = QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(150), 60 + rng.bounded(190));
        g.setColorAt(0, col);
        g.setColorAt(0.7, col.darker(130));
        g.setColorAt(1, QColor(0, 0, 0, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, r, r * (0.5 + rng.bounded(1.0)));
    }
    p.end();
    fixtures::addSensorNoise(img, rng, 4);
    return img;
}

double ms(qint64 ns) {
    return ns / 1e6;
}

struct Stats {
    double median = 0;
    double worst = 0;
    double p95 = 0;   // 95 of 100 presses took no longer
    int worstAt = 0;  // the press (from 1) that took longest
};

Stats stats(std::vector<qint64> values) {
    Stats s;
    if (values.empty())
        return s;
    s.worstAt = int(std::max_element(values.begin(), values.end()) - values.begin()) + 1;
    std::sort(values.begin(), values.end());
    s.median = ms(values[values.size() / 2]);
    s.p95 = ms(values[std::min(values.size() * 95 / 100, values.size() - 1)]);
    s.worst = ms(values.back());
    return s;
}

QString verdict(const char* name, double figure, double goal, const QString& load) {
    return QString("VERDICT %1 %2 %3 %4 (load %5)")
        .arg(QLatin1String(name))
        .arg(figure, 0, 'f', 1)
        .arg(goal, 0, 'f', 0)
        .arg(figure <= goal ? "met" : "missed")
        .arg(load);
}

// The median of a few runs of f, in ms.
template <typename F>
double medianOf(int runs, F f) {
    std::vector<qint64> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        f();
        times.push_back(t.nsecsElapsed());
    }
    return stats(times).median;
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // Runs from a plain terminal too: without a chosen platform it paints offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    PaintClock app(argc, argv);
    // No web service here: the crop-size request of the view fails; its box answers itself.
    MsgBox::setHook([](const MsgBox::Shown& shown) { return shown.defaultButton; });
    int photos = 200;
    int distinct = 6;
    int pause = 300;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == "--photos")
            photos = args.at(i + 1).toInt();
        else if (args.at(i) == "--distinct")
            distinct = args.at(i + 1).toInt();
        else if (args.at(i) == "--pause")
            pause = args.at(i + 1).toInt();
    }
    distinct = qBound(1, distinct, photos);

    QTemporaryDir dir;
    const QString base = dir.path() + "/";
    for (const char* folder : {"成品", "成品缩略图", "成品缩略图2250", "成品缩略图100", "汰片"})
        QDir().mkpath(base + folder);
    out << "making " << distinct << " distinct photos of 6000 x 4000 and their copies..." << Qt::endl;
    for (int i = 0; i < distinct; ++i) {
        const QImage photo = makePhoto(quint32(1000 + i));
        const QString name = QString("p%1.jpg").arg(i, 3, 10, QChar('0'));
        photo.save(base + "成品/" + name, "JPG", 92);
        const QImage large = ImageOperation::scaledToFit(photo, ImageOperation::largeSide);
        large.save(base + "成品缩略图2250/" + name, "JPG", 100);
        const QImage medium = ImageOperation::scaledToFit(large, ImageOperation::mediumSide);
        medium.save(base + "成品缩略图/" + name, "JPG", 100);
    }
    for (int i = distinct; i < photos; ++i) {
        const QString from = QString("p%1.jpg").arg(i % distinct, 3, 10, QChar('0'));
        const QString to = QString("p%1.jpg").arg(i, 3, 10, QChar('0'));
        for (const char* folder : {"成品/", "成品缩略图/", "成品缩略图2250/"})
            QFile::copy(base + folder + from, base + folder + to);
    }

    OrderPaths::setOrderBase(base);
    Config::photoSort = 0;
    g_viewMode = 4;
    ImageData* store = ImageData::getInstance();
    store->importImage(SELE);

    PhotoView view;
    view.resize(1280, 800);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        out << "the view was not exposed" << Qt::endl;
    view.refreshCurrentPhoto();
    view.viewPool()->waitForDone();
    QTest::qWait(100);
    app.watched = view.editor();
    auto* next = view.findChild<QPushButton*>("BottomButton_Next");
    const QSize shown = view.editor()->size();

    // The decode of one photo: scaled to the painter's size, and whole.
    const QString original = base + "成品/p000.jpg";
    const double scaledDecode = medianOf(5, [&] { ImageOperation::loadImageToFit(original, shown); });
    const double fullDecode = medianOf(3, [&] { ImageOperation::loadImage(original); });
    const double largeDecode =
        medianOf(5, [&] { ImageOperation::loadImage(base + "成品缩略图2250/p000.jpg"); });
    const double mediumDecode = medianOf(5, [&] { ImageOperation::loadImage(base + "成品缩略图/p000.jpg"); });

    auto pass = [&](int pauseMs, std::vector<qint64>* first, std::vector<qint64>* full) {
        for (int i = 0; i < photos; ++i) {
            store->next();
            const QString wanted = store->getCurrentImage().getName();
            store->previous();
            app.wantedName = wanted;
            app.firstPaint = -1;
            app.fullPaint = -1;
            QEventLoop loop;
            app.loop = &loop;
            QTimer guard;
            guard.setSingleShot(true);
            QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
            guard.start(10000);
            app.clock.restart();
            QTest::mouseClick(next, Qt::LeftButton);
            if (app.fullPaint < 0)
                loop.exec();
            app.loop = nullptr;
            first->push_back(app.firstPaint < 0 ? 10000000000LL : app.firstPaint);
            full->push_back(app.fullPaint < 0 ? 10000000000LL : app.fullPaint);
            if (pauseMs > 0)
                QTest::qWait(pauseMs);
        }
    };

    std::vector<qint64> pausedFirst, pausedFull, heldFirst, heldFull;
    pass(pause, &pausedFirst, &pausedFull);
    pass(0, &heldFirst, &heldFull);

    // The held key. What a repeat of the arrow key does in the workspace: the album panel
    // makes the next photo current and the window has the large view show it.
    auto press = [&] {
        store->next();
        view.stopTimerAcitve();
        view.refreshCurrentPhoto();
    };
    GuiStallProbe probe;
    const qint64 repeatNs = 33000000;
    std::vector<qint64> answered;       // per press, from the key repeat to the paint after it
    std::vector<qint64> releaseToFinal;  // per release, until the current photo's final picture
    int releases = 0;
    int neverShown = 0;  // releases after which the current photo was not painted
    app.currentName = [store] { return store->getCurrentImage().getName(); };
    app.lastPainted = view.editor()->name();
    app.stalePaints = 0;
    probe.start();
    const int bursts[] = {4, 9, 17, 30};
    for (int done = 0, b = 0; done < photos; ++b) {
        const int count = std::min(bursts[b % 4], photos - done);
        done += count;
        const qint64 start = app.clock.nsecsElapsed();
        int pressed = 0;
        QEventLoop burst;
        QTimer repeat;
        repeat.setSingleShot(true);
        repeat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&repeat, &QTimer::timeout, &burst, [&] {
            // Every repeat that has come by now, in turn (after a freeze, several at once).
            const qint64 now = app.clock.nsecsElapsed();
            while (pressed < count && start + pressed * repeatNs <= now) {
                const qint64 due = start + pressed * repeatNs;
                press();
                app.pressName = store->getCurrentImage().getName();
                app.currentSincePaint.append(app.pressName);
                app.pressDue = due;
                const size_t slot = answered.size();
                answered.push_back(-1);
                // Posted after the repaint the press asked for, so it runs once that is painted.
                QMetaObject::invokeMethod(
                    &app, [&, slot, due] { answered[slot] = app.clock.nsecsElapsed() - due; },
                    Qt::QueuedConnection);
                ++pressed;
            }
            if (pressed < count)
                repeat.start(int(std::max<qint64>(0, (start + pressed * repeatNs - app.clock.nsecsElapsed()) /
                                                        1000000)));
            else
                burst.quit();
        });
        repeat.start(0);
        burst.exec();
        app.pressName.clear();
        // Released: the current photo's final picture must come.
        const qint64 released = app.clock.nsecsElapsed();
        app.wantedName = store->getCurrentImage().getName();
        app.firstPaint = -1;
        app.fullPaint = -1;
        if (view.editor()->name() == app.wantedName &&
            view.editor()->sourceImage().width() == ImageOperation::largeSide)
            app.fullPaint = released;  // on screen already
        QEventLoop settle;
        app.loop = &settle;
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &settle, &QEventLoop::quit);
        guard.start(3000);
        if (app.fullPaint < 0)
            settle.exec();
        app.loop = nullptr;
        ++releases;
        if (app.fullPaint < 0 || view.editor()->name() != store->getCurrentImage().getName())
            ++neverShown;
        else
            releaseToFinal.push_back(app.fullPaint - released);
        app.wantedName.clear();
        QTest::qWait(50);
    }
    probe.stop();
    app.currentName = nullptr;
    const int stalePaints = app.stalePaints;
    for (qint64& a : answered)
        if (a < 0)
            a = 10000000000LL;

    const QSize fitted = QSize(6000, 4000).scaled(shown, Qt::KeepAspectRatio);
    out << Qt::endl
        << "Large view, view mode 4, " << photos << " photos of 6000 x 4000, painter " << shown.width()
        << " x " << shown.height() << ", " << QThread::idealThreadCount() << " cores" << Qt::endl;
    out << QString("  decode one 6000 x 4000 JPEG at the shown size (%1 x %2): %3 ms; whole: %4 ms")
               .arg(fitted.width())
               .arg(fitted.height())
               .arg(scaledDecode, 0, 'f', 1)
               .arg(fullDecode, 0, 'f', 1)
        << Qt::endl;
    out << QString("  decode its 2250-pixel copy: %1 ms; its 1000-pixel copy: %2 ms")
               .arg(largeDecode, 0, 'f', 1)
               .arg(mediumDecode, 0, 'f', 1)
        << Qt::endl;
    auto line = [&](const char* what, const std::vector<qint64>& first, const std::vector<qint64>& full) {
        const Stats f = stats(first);
        const Stats g = stats(full);
        out << "  " << what << Qt::endl;
        out << QString(
                   "    press to new photo painted:        median %1 ms, worst %2 ms (%3 x / %4 x the scaled "
                   "decode; worst at press %5, 95% within %6 ms)")
                   .arg(f.median, 0, 'f', 2)
                   .arg(f.worst, 0, 'f', 2)
                   .arg(f.median / scaledDecode, 0, 'f', 3)
                   .arg(f.worst / scaledDecode, 0, 'f', 3)
                   .arg(f.worstAt)
                   .arg(f.p95, 0, 'f', 2)
            << Qt::endl;
        out << QString(
                   "    press to 2250-pixel copy painted:  median %1 ms, worst %2 ms (%3 x / %4 x the scaled "
                   "decode; worst at press %5, 95% within %6 ms)")
                   .arg(g.median, 0, 'f', 2)
                   .arg(g.worst, 0, 'f', 2)
                   .arg(g.median / scaledDecode, 0, 'f', 3)
                   .arg(g.worst / scaledDecode, 0, 'f', 3)
                   .arg(g.worstAt)
                   .arg(g.p95, 0, 'f', 2)
            << Qt::endl;
    };
    line(qPrintable(QString("pausing %1 ms on each photo:").arg(pause)), pausedFirst, pausedFull);
    line("pressing as fast as the view takes it:", heldFirst, heldFull);
    // What fast paging asks of the view: nearly every press painted within one frame,
    // and no press slower than half of one scaled decode of the original.
    const Stats fast = stats(heldFirst);
    out << QString(
               "  fast paging: 95% of presses painted within %1 ms (target 16 ms); worst %2 ms = %3 of one "
               "scaled decode (target 0.5)")
               .arg(fast.p95, 0, 'f', 2)
               .arg(fast.worst, 0, 'f', 2)
               .arg(fast.worst / scaledDecode, 0, 'f', 3)
        << Qt::endl;
    const Stats held = stats(answered);
    const Stats release = stats(releaseToFinal);
    const double stallMs = probe.longestMs();
    out << QString("  held key, a press every 33 ms, %1 presses in %2 bursts:").arg(answered.size()).arg(releases)
        << Qt::endl;
    out << QString("    press to answered (handled, window painted): median %1 ms, 95% within %2 ms, worst %3 ms "
                   "(at press %4)")
               .arg(held.median, 0, 'f', 2)
               .arg(held.p95, 0, 'f', 2)
               .arg(held.worst, 0, 'f', 2)
               .arg(held.worstAt)
        << Qt::endl;
    const Stats own = stats(app.ownPainted);
    out << QString("    presses whose own photo was painted before the next press: %1 of %2 (the rest skipped), "
                   "median %3 ms, 95% within %4 ms")
               .arg(app.ownPainted.size())
               .arg(answered.size())
               .arg(own.median, 0, 'f', 2)
               .arg(own.p95, 0, 'f', 2)
        << Qt::endl;
    out << QString("    release to the current photo's 2250-pixel copy painted: median %1 ms, worst %2 ms "
                   "(%3 x / %4 x the scaled decode)")
               .arg(release.median, 0, 'f', 2)
               .arg(release.worst, 0, 'f', 2)
               .arg(release.median / scaledDecode, 0, 'f', 3)
               .arg(release.worst / scaledDecode, 0, 'f', 3)
        << Qt::endl;
    out << QString("    photos never shown: %1 of %2 releases ended without the current photo painted; "
                   "%3 paints of a photo the key had left before it was handed to the painter")
               .arg(neverShown)
               .arg(releases)
               .arg(stalePaints)
        << Qt::endl;
    out << QString("    longest GUI freeze: %1 ms").arg(stallMs, 0, 'f', 1) << Qt::endl;
    const QString load = loadAverage();
    out << "  load average: " << load << Qt::endl;
    out << verdict("largeview_held_p95_ms", held.p95, 16, load) << Qt::endl;
    out << verdict("largeview_held_stall_ms", stallMs, 50, load) << Qt::endl;
    return 0;
}
