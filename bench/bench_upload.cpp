// Photo upload against the wire: the upload list sends an order's files one at a time to a
// stand-in running in a process of its own, timed from the press of "开始上传" until the
// list reports success. The same files go to the same stand-in with the same fields by
// curl, one after another in one curl process, in the same run; the ratio is ours/curl.
// Then 2,000 items are uploaded while a probe thread measures the longest wait of the GUI
// thread. The fixtures are camera-like JPEGs of about 2 MB, each a picture of its own;
// the rows have no 200-pixel copies, so their previews are decoded from the files.
// Prints the load average with every figure, the CPU time per file of the client (all its
// threads) and of curl, which a busy machine changes less than the wall time, and one
// VERDICT line per goal.
//
// With --runs R the two uploads of the same files are made R times, alternating, and the
// ratio is the median of the R ratios. --photos DIR keeps the photos in DIR and uses them
// again when a later run finds them there.
//
//   bench_upload [--files N] [--stall-items M] [--mb S] [--runs R] [--photos DIR]
#include "loadaverage.h"
#include "logging.h"
#include "config.h"
#include "orderpaths.h"
#include "standin.h"
#include "submission/uploadphotolistdialog.h"
#include "tcpnodelay.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtConcurrent>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <numeric>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>

namespace {

QTextStream out(stdout);

int argument(const QStringList& args, const QString& name, int fallback) {
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Peak resident memory of this process in MB (VmHWM).
double peakMb() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// CPU seconds (user and system) of this process, or of its children that have ended.
double cpuSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void verdict(const QString& name, double figure, double goal, int decimals) {
    out << "VERDICT " << name << ' ' << QString::number(figure, 'f', decimals) << ' ' << goal << ' '
        << (figure <= goal ? "met" : "missed") << " (load " << loadAverage() << ")\n";
}

// The stand-in side: answers every upload with {"code":"1"} until its input closes.
int serve() {
    standin::Server server;
    server.setRecording(false);
    server.route("Publicapi", "upload", "plupload", [](const standin::Request&) {
        return standin::Reply::json(QJsonObject{{"code", "1"}});
    });
    if (!server.start())
        return 1;
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    server.stop();
    return 0;
}

// A camera-like photo of the given width: a sky-to-ground gradient, shapes of their own
// colours, fine detail and sensor noise, so it compresses as a real photo does.
QImage photo(int width, quint32 seed) {
    QRandomGenerator rng(seed);
    QImage image(width, width * 2 / 3, QImage::Format_RGB32);
    QLinearGradient sky(0, 0, 0, image.height());
    sky.setColorAt(0, QColor::fromHsv(rng.bounded(360), 40 + rng.bounded(80), 150 + rng.bounded(100)));
    sky.setColorAt(1, QColor::fromHsv(rng.bounded(360), 60 + rng.bounded(120), 40 + rng.bounded(120)));
    QPainter p(&image);
    p.fillRect(image.rect(), sky);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        p.setBrush(QColor::fromHsv(rng.bounded(360), 40 + rng.bounded(200), 40 + rng.bounded(210)));
        p.drawEllipse(QPointF(rng.bounded(image.width()), rng.bounded(image.height())),
                      20 + rng.bounded(image.width() / 6), 20 + rng.bounded(image.height() / 6));
    }
    p.setPen(QPen(QColor(30, 30, 30, 90), 1));
    for (int i = 0; i < 200; ++i)
        p.drawLine(QPointF(rng.bounded(image.width()), rng.bounded(image.height())),
                   QPointF(rng.bounded(image.width()), rng.bounded(image.height())));
    p.end();
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < image.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int n = int(state % 13u) - 6;
            const QRgb v = line[x];
            line[x] = qRgb(qBound(0, qRed(v) + n, 255), qBound(0, qGreen(v) + n, 255),
                           qBound(0, qBlue(v) + n, 255));
        }
    }
    return image;
}

QByteArray jpeg(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 92);
    return data;
}

// Writes count photos of about the given size into folder as IMG_0000.jpg...; in a
// process of its own, so their pixels never count in the client's peak.
int makePhotos(const QString& folder, int count, qint64 bytes) {
    // The width whose photo comes nearest the size asked for.
    int width = 1200;
    qint64 size = jpeg(photo(width, 1)).size();
    while (width < 8000 && size < bytes) {
        const int next = int(width * 1.1);
        const qint64 nextSize = jpeg(photo(next, 1)).size();
        if (nextSize - bytes > bytes - size)
            break;
        width = next;
        size = nextSize;
    }
    QVector<int> indexes(count);
    std::iota(indexes.begin(), indexes.end(), 0);
    std::atomic<int> failed{0};
    QtConcurrent::blockingMap(indexes, [&](int i) {
        const QByteArray data = jpeg(photo(width, quint32(1000 + i)));
        QFile file(folder + QString("/IMG_%1.jpg").arg(i, 4, 10, QChar('0')));
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
            ++failed;
    });
    return failed == 0 ? 0 : 1;
}

// An order of n finished photos whose 1000-pixel copies are the photos of folder, linked
// by name in turn (more items than photos reuse them).
bool makeOrder(const QString& base, int n, const QStringList& photos) {
    if (!QDir().mkpath(base + "成品") || !QDir().mkpath(base + "成品缩略图"))
        return false;
    for (int i = 0; i < n; ++i) {
        const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
        QFile source(base + "成品/" + name);
        if (!source.open(QIODevice::WriteOnly) || source.write("x", 1) != 1)
            return false;
        const QByteArray from = QFile::encodeName(photos.at(i % photos.size()));
        const QByteArray to = QFile::encodeName(base + "成品缩略图/" + name);
        if (::link(from.constData(), to.constData()) != 0)
            return false;
    }
    return OrderPaths::setOrderBase(base);
}

// Samples the GUI thread's responsiveness: a thread posts a call to it every 2 ms; the
// longest wait of such a call until the GUI thread ran it is the longest stall a click or
// a repaint would have met.
class StallProbe {
public:
    explicit StallProbe(QObject* guiObject) {
        m_clock.start();
        m_thread = std::thread([this, guiObject] {
            while (!m_quit) {
                const qint64 postedAt = m_clock.nsecsElapsed();
                QMetaObject::invokeMethod(
                    guiObject,
                    [this, postedAt] {
                        const qint64 waited = m_clock.nsecsElapsed() - postedAt;
                        if (waited > m_longestNs)
                            m_longestNs = waited;
                    },
                    Qt::QueuedConnection);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    ~StallProbe() {
        m_quit = true;
        m_thread.join();
    }
    double longestMs() const { return m_longestNs / 1e6; }

private:
    QElapsedTimer m_clock;
    std::atomic<bool> m_quit{false};
    std::atomic<qint64> m_longestNs{0};
    std::thread m_thread;
};

struct Run {
    double seconds = -1;
    double stallMs = 0;
    double cpu = 0;  // CPU seconds of the client's threads
};

// Opens the list, presses "开始上传" and waits for the list's success.
Run upload(QApplication& app, bool probe) {
    auto* dialog = new UploadPhotoListDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // The rows are listed on a worker: "开始上传" acts once they are in.
    if (!dialog->isListLoaded()) {
        QEventLoop listed;
        QObject::connect(dialog, &UploadPhotoListDialog::listLoaded, &listed, &QEventLoop::quit);
        listed.exec();
    }
    QCoreApplication::processEvents();
    QEventLoop loop;
    bool ok = false;
    QObject::connect(dialog, &UploadPhotoListDialog::upLoadSuccess, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    std::unique_ptr<StallProbe> stalls(probe ? new StallProbe(&app) : nullptr);
    QElapsedTimer timer;
    const double cpuBefore = cpuSeconds(RUSAGE_SELF);
    timer.start();
    dialog->findChild<QPushButton*>("btnStartUpload")->click();
    loop.exec();
    Run run;
    run.seconds = ok ? timer.nsecsElapsed() / 1e9 : -1;
    run.cpu = cpuSeconds(RUSAGE_SELF) - cpuBefore;
    if (stalls) {
        QCoreApplication::processEvents();
        run.stallMs = stalls->longestMs();
    }
    return run;
}

// The same files posted by curl, one after another in one process, with the fields the
// list sends (no "Expect: 100-continue", which the list does not send either). The seconds
// taken, or -1.
double curlUpload(const QString& curl, const QString& base, int n, const QString& dir) {
    QFile config(dir + "/curl.conf");
    if (!config.open(QIODevice::WriteOnly))
        return -1;
    QTextStream c(&config);
    const auto quoted = [](QString v) { return '"' + v.replace('\\', "\\\\").replace('"', "\\\"") + '"'; };
    for (int i = 0; i < n; ++i) {
        const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
        const QString path = base + "成品缩略图/" + name;
        if (i > 0)
            c << "next\n";
        c << "url = " << quoted(Config::urlPlupload) << "\n";
        c << "silent\noutput = \"/dev/null\"\nheader = \"Expect:\"\n";
        c << "form = " << quoted(QString("%1=@%2;type=image/jpg;filename=%2").arg(name, path)) << "\n";
        const QList<QPair<QString, QString>> fields{{"orderpayforkey", Config::orderPayForKey},
                                                    {"application", "xuanpian"},
                                                    {"shopid", Config::shopId},
                                                    {"booktime", Config::imageBookTime},
                                                    {"imageindex", QString::number(i)},
                                                    {"servicetimes", Config::serviceTimes},
                                                    {"order_photo_id", Config::orderPhotoId},
                                                    {"order_sample_infoid", Config::orderSampleInfoId},
                                                    {"orderid", Config::orderId},
                                                    {"upload_personid", Config::managerId}};
        for (const auto& f : fields)
            c << "form-string = " << quoted(f.first + '=' + f.second) << "\n";
    }
    c.flush();
    config.close();
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(curl, {"-K", config.fileName()});
    if (!process.waitForFinished(600000) || process.exitCode() != 0)
        return -1;
    return timer.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    if (argc > 1 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve();
    }
    if (argc > 4 && QByteArray(argv[1]) == "--photos") {
        QGuiApplication app(argc, argv);
        return makePhotos(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt(),
                          QByteArray(argv[4]).toLongLong());
    }
    // The client's connections, as its start-up sets them: without Nagle's delay.
    TcpNoDelay::install();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The debug line of every stored file would time the terminal.
    QLoggingCategory::setFilterRules("*.debug=false");
    const QStringList args = app.arguments();
    const int files = argument(args, "--files", 300);
    const int stallItems = argument(args, "--stall-items", 2000);
    const int mb = argument(args, "--mb", 2);
    const int runs = qMax(1, argument(args, "--runs", 1));
    const int photosAt = args.indexOf("--photos");
    const QString keptPhotos = photosAt >= 0 && photosAt + 1 < args.size() ? args.at(photosAt + 1) : QString();
    const QString curl = QStandardPaths::findExecutable("curl");
    if (curl.isEmpty()) {
        out << "curl not found: install the Debian package curl\n";
        return 1;
    }

    QProcess standin;
    standin.start(app.applicationFilePath(), {"--serve"});
    if (!standin.waitForReadyRead(10000)) {
        out << "stand-in did not start\n";
        return 1;
    }
    const int port = standin.readLine().trimmed().toInt();
    Config::rebuildUrls(QString("http://127.0.0.1:%1").arg(port));
    Config::orderPayForKey = "DD20240518";
    Config::shopId = "12";
    Config::imageBookTime = "2024-05-18";
    Config::serviceTimes = "2";
    Config::orderPhotoId = "88001";
    Config::orderSampleInfoId = "66001";
    Config::orderId = "77001";
    Config::managerId = "5501";
    QTemporaryDir dir;

    const QString photoDir = keptPhotos.isEmpty() ? dir.path() + "/photos" : keptPhotos;
    QDir().mkpath(photoDir);
    QElapsedTimer making;
    making.start();
    const qint64 photoBytes = qint64(mb) * 1024 * 1024;
    const QFileInfoList kept = QDir(photoDir).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name);
    const bool reuse = !keptPhotos.isEmpty() && kept.size() == files &&
                       qAbs(kept.first().size() - photoBytes) < photoBytes / 4;
    if (!reuse && QProcess::execute(app.applicationFilePath(),
                                    {"--photos", photoDir, QString::number(files), QString::number(photoBytes)}) != 0) {
        out << "cannot make the photos\n";
        return 1;
    }
    QStringList photos;
    qint64 total = 0;
    for (const QFileInfo& info : QDir(photoDir).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name)) {
        photos << info.filePath();
        total += info.size();
    }
    out << photos.size() << " photos of " << QString::number(total / double(photos.size()) / 1048576.0, 'f', 2)
        << " MB on average made in " << QString::number(making.elapsed() / 1000.0, 'f', 1) << " s\n";
    out << "client peak before the runs: " << QString::number(peakMb(), 'f', 1) << " MB\n";
    out.flush();

    // Warm-up: the stand-in, the connection path and the files' pages.
    const QString warm = dir.path() + "/warm/";
    if (!makeOrder(warm, 20, photos) || upload(app, false).seconds < 0) {
        out << "the warm-up upload did not finish\n";
        return 1;
    }
    const QString base = dir.path() + "/order/";
    if (!makeOrder(base, files, photos)) {
        out << "cannot write the order folder\n";
        return 1;
    }
    QVector<double> ratios;
    for (int r = 0; r < runs; ++r) {
        const double curlCpuBefore = cpuSeconds(RUSAGE_CHILDREN);
        const double curlSeconds = curlUpload(curl, base, files, dir.path());
        const double curlCpu = cpuSeconds(RUSAGE_CHILDREN) - curlCpuBefore;
        const Run ours = upload(app, false);
        if (ours.seconds < 0 || curlSeconds <= 0) {
            out << "an upload did not finish\n";
            return 1;
        }
        ratios << ours.seconds / curlSeconds;
        out << files << " files, " << QString::number(total / 1048576.0, 'f', 0) << " MB: ours "
            << QString::number(ours.seconds, 'f', 2) << " s (" << QString::number(files / ours.seconds, 'f', 1)
            << " files/s), curl " << QString::number(curlSeconds, 'f', 2) << " s ("
            << QString::number(files / curlSeconds, 'f', 1) << " files/s), ratio "
            << QString::number(ratios.last(), 'f', 2) << "; CPU per file: ours "
            << QString::number(ours.cpu * 1000 / files, 'f', 2) << " ms, curl "
            << QString::number(curlCpu * 1000 / files, 'f', 2) << " ms; client peak " << QString::number(peakMb(), 'f', 1)
            << " MB; load " << loadAverage() << "\n";
        out.flush();
    }
    std::sort(ratios.begin(), ratios.end());
    const double ratio = ratios.at(ratios.size() / 2);
    if (runs > 1)
        out << "median ratio of " << runs << " runs: " << QString::number(ratio, 'f', 2) << "\n";

    if (stallItems <= 0) {
        verdict("upload_vs_curl", ratio, 1.5, 2);
        standin.closeWriteChannel();
        standin.waitForFinished(10000);
        return 0;
    }
    const QString many = dir.path() + "/many/";
    if (!makeOrder(many, stallItems, photos)) {
        out << "cannot write the order folder of " << stallItems << " items\n";
        return 1;
    }
    const Run large = upload(app, true);
    if (large.seconds < 0) {
        out << "the upload of " << stallItems << " items did not finish\n";
        return 1;
    }
    out << stallItems << " items: " << QString::number(large.seconds, 'f', 2) << " s ("
        << QString::number(stallItems / large.seconds, 'f', 1) << " files/s), longest GUI stall "
        << QString::number(large.stallMs, 'f', 1) << " ms; client peak " << QString::number(peakMb(), 'f', 1)
        << " MB; load " << loadAverage() << "\n";

    verdict("upload_vs_curl", ratio, 1.5, 2);
    verdict("upload_gui_stall_ms", large.stallMs, 50, 1);
    out.flush();
    standin.closeWriteChannel();
    standin.waitForFinished(10000);
    return 0;
}
