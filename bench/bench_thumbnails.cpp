// The three thumbnail files of 6000 x 4000 photos (2250, 1000 and 200 pixels, JPEG
// quality 100), made by the client's icon-refresh jobs, against vipsthumbnail (Debian
// package libvips-tools) making the same three sizes at quality 100, in the same run.
// Both write 4:2:0 chroma (vips keeps full chroma at high qualities unless told), so
// the two encoders do the same work.
//
//   1. one thread each, on the first photos: ours (the global pool cut to one thread) against
//      vipsthumbnail with one worker thread, once per size over those photos, so its
//      start-up is shared by all of them; the figure is the ratio ours / vips;
//   2. the 200-pixel copy alone, one thread each: ours (the album panel's icon job for
//      photos whose larger copies exist but whose 200-pixel copy is missing: it decodes
//      the photo at a reduced scale and writes that copy) against vipsthumbnail making
//      only the 200-pixel size, and against the decode floor, `djpeg -scale 1/8` (Debian
//      package libjpeg-turbo-progs) decoding each photo at an eighth of its size, the
//      least a 200-pixel copy of a JPEG can cost;
//   3. the whole order on one thread, then on the global pool (all cores).
//
// The photos are generated (smooth gradients, soft shapes and a little sensor-like
// noise, saved at quality 92); a few distinct ones are copied to make up the order.
//
//   bench_thumbnails [--photos N] [--vips-photos M] [--distinct K]
#include "loadaverage.h"
#include "logging.h"
#include "fixtures.h"
#include "image.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "thumbnailthread.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QProcess>
#include <QRadialGradient>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

#include <ctime>

namespace {

QTextStream out(stdout);

// CPU seconds of the whole process, all threads together.
double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + t.tv_nsec / 1e9;
}

// Counts the icons delivered and ends a wait when all have come.
class IconCounter : public QObject {
    Q_OBJECT

public:
    int expected = 0;
    int received = 0;
    int nullIcons = 0;
    QEventLoop* loop = nullptr;

public slots:
    void updateThumbIcon(int index, QPixmap pic, int type) {
        Q_UNUSED(index);
        Q_UNUSED(type);
        ++received;
        if (pic.isNull())
            ++nullIcons;
        if (received == expected && loop)
            loop->quit();
    }
};

QImage makePhoto(quint32 seed) {
    QRandomGenerator rng(seed);
    QImage img(6000, 4000, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 4000);
    sky.setColorAt(0, QColor::fromHsv(rng.bounded(360), 90, 230));
    sky.setColorAt(1, QColor::fromHsv(rng.bounded(360), 140, 90));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 160; ++i) {
        const QPointF c(rng.bounded(6000), rng.bounded(4000));
        const qreal r = 80 + rng.bounded(900);
        QRadialGradient g(c, r);
        const QColor col = QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(150), 60 + rng.bounded(190));
        g.setColorAt(0, col);
        g.setColorAt(0.7, col.darker(130));
        g.setColorAt(1, QColor(col.red(), col.green(), col.blue(), 0));
        p.setBrush(g);
        p.drawEllipse(c, r, r * (0.4 + rng.bounded(1.0)));
    }
    p.setPen(QPen(QColor(30, 30, 30, 120), 3));
    for (int i = 0; i < 400; ++i)
        p.drawLine(QPointF(rng.bounded(6000), rng.bounded(4000)),
                   QPointF(rng.bounded(6000), rng.bounded(4000)));
    p.end();
    // Sensor-like noise of a few levels.
    fixtures::addSensorNoise(img, rng, 3);
    return img;
}

// Runs the icon-refresh job (which writes the three thumbnail files) for each photo on
// the pool and waits for every icon; seconds. cpuShare, when given, gets the process's
// CPU time over the wall time (about 1 when the work ran on one thread).
double runJobs(QThreadPool* pool, const QList<Image>& photos, double* cpuShare = nullptr,
               ThumbJobKind::Kind kind = ThumbJobKind::PhotoIconRefreshJob) {
    IconCounter counter;
    QEventLoop loop;
    counter.expected = photos.size();
    counter.loop = &loop;
    const double cpuStart = processCpuSeconds();
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < photos.size(); ++i)
        ThumbnailThread::start(
            pool, new ThumbnailThread(photos.at(i), i, &counter, kind));
    if (counter.received < counter.expected)
        loop.exec();
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (cpuShare)
        *cpuShare = (processCpuSeconds() - cpuStart) / seconds;
    if (counter.nullIcons)
        out << "  warning: " << counter.nullIcons << " photos gave no icon\n";
    return seconds;
}

// One vipsthumbnail process with one worker thread making the side-pixel copy of every
// file as outDir/<name>.jpg at quality 100 with 4:2:0 chroma, as ours are written.
bool vipsThumbnail(const QString& vips, const QStringList& files, int side, const QString& outDir) {
    QDir().mkpath(outDir);
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
    proc.setProcessEnvironment(env);
    QStringList args{QStringLiteral("--vips-concurrency=1"), QStringLiteral("-s"),
                     QStringLiteral("%1x%1").arg(side), QStringLiteral("-o"),
                     outDir + QStringLiteral("/%s.jpg[Q=100,subsample-mode=on]")};
    args += files;
    proc.start(vips, args);
    if (!proc.waitForFinished(-1) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
        out << "  vipsthumbnail failed: " << proc.readAllStandardError() << "\n";
        return false;
    }
    return true;
}

QStringList inFolder(const QString& folder, const QStringList& files) {
    QStringList moved;
    for (const QString& f : files)
        moved.append(folder + QLatin1Char('/') + QFileInfo(f).completeBaseName() + QStringLiteral(".jpg"));
    return moved;
}

// The three sizes by vipsthumbnail, each from the photo (chained false), or the 1000 from
// its own 2250 and the 200 from its own 1000 (chained true), as the client does; seconds.
double runVips(const QString& vips, const QStringList& files, const QString& outDir, bool chained, bool* ok) {
    QElapsedTimer timer;
    timer.start();
    *ok = true;
    QStringList sources = files;
    for (int side : {ImageOperation::largeSide, ImageOperation::mediumSide, ImageOperation::smallSide}) {
        const QString folder = outDir + QStringLiteral("/%1%2").arg(chained ? "chained" : "direct").arg(side);
        *ok = vipsThumbnail(vips, sources, side, folder) && *ok;
        if (chained)
            sources = inFolder(folder, files);
    }
    return timer.nsecsElapsed() / 1e9;
}

// djpeg decoding each file at an eighth of its size, one process after another (the
// output thrown away); seconds, or -1 when a decode failed.
double runDjpeg(const QString& djpeg, const QStringList& files) {
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        QProcess proc;
        proc.setStandardOutputFile(QProcess::nullDevice());
        proc.start(djpeg, {QStringLiteral("-scale"), QStringLiteral("1/8"), file});
        if (!proc.waitForFinished(-1) || proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0) {
            out << "  djpeg failed on " << file << ": " << proc.readAllStandardError() << "\n";
            return -1;
        }
    }
    return timer.nsecsElapsed() / 1e9;
}

int intOption(const QStringList& args, const QString& name, int fallback) {
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? qMax(1, args.at(at + 1).toInt()) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photoCount = intOption(args, QStringLiteral("--photos"), 200);
    const int vipsCount = qMin(photoCount, intOption(args, QStringLiteral("--vips-photos"), 20));
    const int distinct = qMin(photoCount, intOption(args, QStringLiteral("--distinct"), 8));

    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (vips.isEmpty()) {
        out << "vipsthumbnail not found: install the Debian package libvips-tools\n";
        return 2;
    }
    const QString djpeg = QStandardPaths::findExecutable(QStringLiteral("djpeg"));
    if (djpeg.isEmpty()) {
        out << "djpeg not found: install the Debian package libjpeg-turbo-progs\n";
        return 2;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "cannot make a temporary folder\n";
        return 1;
    }
    const QString base = dir.path() + QStringLiteral("/订单/");
    OrderPaths::setOrderBase(base);
    for (const QString& folder : {OrderPaths::originalDir(), OrderPaths::thumbDir(),
                                  OrderPaths::thumb100Dir(), OrderPaths::thumb2250Dir()})
        QDir().mkpath(folder);
    const QString vipsOut = dir.path() + QStringLiteral("/vips");
    QDir().mkpath(vipsOut);

    out << "generating " << distinct << " distinct 6000x4000 photos, " << photoCount << " in the order ...\n";
    out.flush();
    QList<Image> photos;
    QStringList files;
    qint64 bytes = 0;
    for (int i = 0; i < photoCount; ++i) {
        Image image;
        image.setName(QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
        const QString path = image.filePath();
        if (i < distinct) {
            if (!makePhoto(quint32(1000 + i)).save(path, "JPEG", 92)) {
                out << "cannot write " << path << "\n";
                return 1;
            }
        } else if (!QFile::copy(photos.at(i % distinct).filePath(), path)) {
            out << "cannot write " << path << "\n";
            return 1;
        }
        bytes += QFileInfo(path).size();
        photos.append(image);
        files.append(path);
    }
    out << QStringLiteral("photos: %1 of 6000x4000, %2 MB each on average\n")
               .arg(photoCount)
               .arg(bytes / 1e6 / photoCount, 0, 'f', 1);

    // One thread means the global pool cut down to one thread: Qt spreads the smooth
    // scaling and the format conversions of a large picture over the global pool unless
    // the calling thread belongs to it, so a job on a pool of its own would not run on
    // one thread alone.
    QThreadPool* all = QThreadPool::globalInstance();
    const int cores = all->maxThreadCount();
    all->setMaxThreadCount(1);

    // Warm-up: loads the image plugins and starts vips once.
    bool ok = true;
    runJobs(all, photos.mid(0, 1));
    runVips(vips, files.mid(0, 1), vipsOut, false, &ok);
    if (!ok)
        return 1;

    // 1. One thread each.
    const QList<Image> head = photos.mid(0, vipsCount);
    double oursCpu = 0;
    const double ours1 = runJobs(all, head, &oursCpu);
    const double vipsDirect = runVips(vips, files.mid(0, vipsCount), vipsOut, false, &ok);
    const double vipsChained = runVips(vips, files.mid(0, vipsCount), vipsOut, true, &ok);
    if (!ok)
        return 1;
    const auto perPhoto = [&](double seconds) { return QString::number(seconds * 1000 / vipsCount, 'f', 0); };
    out << QStringLiteral(
               "one thread, %1 photos: ours %2 s (%3 ms/photo, CPU/wall %8); "
               "vipsthumbnail %4 s (%5 ms/photo) each size from the photo, "
               "%6 s (%7 ms/photo) each size from the one before\n")
               .arg(vipsCount)
               .arg(ours1, 0, 'f', 2)
               .arg(perPhoto(ours1))
               .arg(vipsDirect, 0, 'f', 2)
               .arg(perPhoto(vipsDirect))
               .arg(vipsChained, 0, 'f', 2)
               .arg(perPhoto(vipsChained))
               .arg(oursCpu, 0, 'f', 2);
    const QString firstName = QFileInfo(files.first()).completeBaseName() + QStringLiteral(".jpg");
    out << "  sizes (ours / vips):";
    const QList<QPair<QString, int>> copies{{head.first().thumb2250Path(), ImageOperation::largeSide},
                                            {head.first().thumbPath(), ImageOperation::mediumSide},
                                            {head.first().thumb100Path(), ImageOperation::smallSide}};
    for (const auto& copy : copies) {
        const QSize o = QImageReader(copy.first).size();
        const QSize v =
            QImageReader(vipsOut + QStringLiteral("/direct%1/").arg(copy.second) + firstName).size();
        out << QStringLiteral(" %1x%2 / %3x%4").arg(o.width()).arg(o.height()).arg(v.width()).arg(v.height());
    }
    out << "\n";
    // Against the faster of the two vips ways: the one that took less time.
    const double vipsFaster = qMin(vipsDirect, vipsChained);
    const double ratio = ours1 / vipsFaster;
    out << QStringLiteral(
               "ratio ours/vips, one thread each, equal chroma: %1 against the faster vips way (%2 s; "
               "%3 against each size from the photo, %4 against each from the one before; "
               "target at most 0.5: %5)\n")
               .arg(ratio, 0, 'f', 2)
               .arg(vipsFaster, 0, 'f', 2)
               .arg(ours1 / vipsDirect, 0, 'f', 2)
               .arg(ours1 / vipsChained, 0, 'f', 2)
               .arg(ratio <= 0.5 ? QStringLiteral("met") : QStringLiteral("missed"));
    out << "  load average: " << loadAverage() << "\n";
    out.flush();

    // 2. The 200-pixel copy alone, one thread each. Ours: the larger copies are there
    // from the run above; the 200-pixel copies go, and the icon job makes them again.
    const auto dropSmallCopies = [&] {
        for (const Image& photo : head)
            QFile::remove(photo.thumb100Path());
    };
    dropSmallCopies();
    runJobs(all, head.mid(0, 1), nullptr, ThumbJobKind::PhotoIconJob);  // warm-up
    dropSmallCopies();
    const double ours200 = runJobs(all, head, nullptr, ThumbJobKind::PhotoIconJob);
    int made200 = 0;
    for (const Image& photo : head)
        made200 += QImageReader(photo.thumb100Path()).size().isValid() ? 1 : 0;
    QElapsedTimer vipsTimer;
    vipsTimer.start();
    ok = vipsThumbnail(vips, files.mid(0, vipsCount), ImageOperation::smallSide, vipsOut + QStringLiteral("/alone200"));
    const double vips200 = vipsTimer.nsecsElapsed() / 1e9;
    runDjpeg(djpeg, files.mid(0, 1));  // warm-up
    const double floor200 = runDjpeg(djpeg, files.mid(0, vipsCount));
    if (!ok || floor200 <= 0 || made200 != vipsCount) {
        out << "  the 200-pixel run failed (" << made200 << " of " << vipsCount << " copies made)\n";
        return 1;
    }
    const double thumbVsFloor = ours200 / floor200;
    out << QStringLiteral(
               "200-pixel copy alone, one thread each, %1 photos: ours %2 s (%3 ms/photo), vipsthumbnail "
               "%4 s (%5 ms/photo), ratio ours/vips %6; djpeg -scale 1/8 decode floor %7 s (%8 ms/photo), "
               "ours/floor %9\n")
               .arg(vipsCount)
               .arg(ours200, 0, 'f', 2)
               .arg(perPhoto(ours200))
               .arg(vips200, 0, 'f', 2)
               .arg(perPhoto(vips200))
               .arg(ours200 / vips200, 0, 'f', 2)
               .arg(floor200, 0, 'f', 2)
               .arg(perPhoto(floor200))
               .arg(thumbVsFloor, 0, 'f', 2);
    const QString load200 = loadAverage();
    out << "  load average: " << load200 << "\n";
    out.flush();

    // 3. The whole order on one thread, then on all cores.
    double oneCpu = 0, allCpu = 0;
    const double oneThread = runJobs(all, photos, &oneCpu);
    all->setMaxThreadCount(cores);
    const double allCores = runJobs(all, photos, &allCpu);
    const double share = allCores / oneThread;
    out << QStringLiteral(
               "order of %1 photos: one thread %2 s, all cores (%3 threads) %4 s = %5 of one thread, "
               "%6x faster (goal under 0.25: %7)\n")
               .arg(photoCount)
               .arg(oneThread, 0, 'f', 2)
               .arg(all->maxThreadCount())
               .arg(allCores, 0, 'f', 2)
               .arg(share, 0, 'f', 3)
               .arg(oneThread / allCores, 0, 'f', 2)
               .arg(share < 0.25 ? QStringLiteral("met") : QStringLiteral("missed"));
    // How many cores the runs really had: on a machine busy with other work the pool's
    // threads get less than a core each, and the share above says more about the load
    // than about the jobs.
    out << QStringLiteral("  CPU/wall: one thread %1, all cores %2 (CPU %3 s and %4 s)\n")
               .arg(oneCpu, 0, 'f', 2)
               .arg(allCpu, 0, 'f', 2)
               .arg(oneCpu * oneThread, 0, 'f', 1)
               .arg(allCpu * allCores, 0, 'f', 1);
    out << QStringLiteral("VERDICT thumb200_vs_floor %1 1.2 %2 (load %3)\n")
               .arg(thumbVsFloor, 0, 'f', 2)
               .arg(thumbVsFloor <= 1.2 ? QStringLiteral("met") : QStringLiteral("missed"))
               .arg(load200);
    return 0;
}

#include "bench_thumbnails.moc"
