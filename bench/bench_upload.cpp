// Photo upload throughput and the client's memory: the upload list sends an order's
// files one at a time to a stand-in running in a process of its own, first a small
// round, then 300 files of 2 MB. Prints files per second and the client's peak
// resident memory after each round; streaming from disk keeps the peak independent
// of the number and the size of the files.
//
//   bench_upload [--files N] [--mb M]
#include "config.h"
#include "fixtures.h"
#include "orderpaths.h"
#include "standin.h"
#include "submission/uploadphotolistdialog.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <iostream>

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

// A JPEG of sensor-like noise of about the given size.
QByteArray noiseJpeg(qint64 bytes) {
    QRandomGenerator rng(7);
    int side = 800;
    for (;;) {
        QImage image(side * 3 / 2, side, QImage::Format_RGB32);
        image.fill(QColor(120, 110, 100));
        fixtures::addSensorNoise(image, rng, 60);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 95);
        if (data.size() >= bytes || side > 6000)
            return data;
        side = int(side * 1.3);
    }
}

// An order of n finished photos whose 1000-pixel copies are copies of the given file.
bool makeOrder(const QString& base, int n, const QString& copy) {
    if (!QDir().mkpath(base + "成品") || !QDir().mkpath(base + "成品缩略图"))
        return false;
    const QByteArray tiny = fixtures::jpegBytes(QSize(16, 12));
    for (int i = 0; i < n; ++i) {
        const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
        QFile source(base + "成品/" + name);
        if (!source.open(QIODevice::WriteOnly) || source.write(tiny) != tiny.size() ||
            !QFile::copy(copy, base + "成品缩略图/" + name))
            return false;
    }
    return OrderPaths::setOrderBase(base);
}

// Uploads the whole list; the seconds taken, or -1.
double run() {
    auto* dialog = new UploadPhotoListDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QEventLoop loop;
    bool ok = false;
    QObject::connect(dialog, &UploadPhotoListDialog::upLoadSuccess, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(dialog, &QObject::destroyed, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    dialog->findChild<QPushButton*>("btnStartUpload")->click();
    loop.exec();
    return ok ? timer.nsecsElapsed() / 1e9 : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve();
    }
    // The picture is made in a process of its own too, so its decoded pixels never count
    // in the client's peak.
    if (argc > 3 && QByteArray(argv[1]) == "--jpeg") {
        QGuiApplication app(argc, argv);
        QFile file(QString::fromLocal8Bit(argv[2]));
        const QByteArray data = noiseJpeg(QByteArray(argv[3]).toLongLong());
        return file.open(QIODevice::WriteOnly) && file.write(data) == data.size() ? 0 : 1;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int files = argument(args, "--files", 300);
    const int mb = argument(args, "--mb", 2);

    QProcess standin;
    standin.start(app.applicationFilePath(), {"--serve"});
    if (!standin.waitForReadyRead(10000)) {
        out << "stand-in did not start\n";
        return 1;
    }
    const int port = standin.readLine().trimmed().toInt();
    Config::rebuildUrls(QString("http://127.0.0.1:%1").arg(port));
    QTemporaryDir dir;

    struct Round {
        int files;
        qint64 bytes;
    };
    const QList<Round> rounds{{30, 256 * 1024}, {files, qint64(mb) * 1024 * 1024}};
    out << "client peak before the rounds: " << QString::number(peakMb(), 'f', 1) << " MB\n";
    int number = 0;
    for (const Round& round : rounds) {
        const QString jpeg = dir.path() + QString("/noise%1.jpg").arg(number);
        if (QProcess::execute(app.applicationFilePath(), {"--jpeg", jpeg, QString::number(round.bytes)}) !=
            0) {
            out << "cannot make the picture\n";
            return 1;
        }
        const qint64 size = QFileInfo(jpeg).size();
        const QString base = dir.path() + QString("/order%1/").arg(++number);
        if (!makeOrder(base, round.files, jpeg)) {
            out << "cannot write the order folder\n";
            return 1;
        }
        const double seconds = run();
        if (seconds < 0) {
            out << "the upload did not finish\n";
            return 1;
        }
        out << round.files << " files of " << QString::number(size / 1048576.0, 'f', 2)
            << " MB: " << QString::number(seconds, 'f', 2) << " s, "
            << QString::number(round.files / seconds, 'f', 1) << " files/s, "
            << QString::number(round.files * size / 1048576.0 / seconds, 'f', 1) << " MB/s; client peak "
            << QString::number(peakMb(), 'f', 1) << " MB\n";
        out.flush();
    }
    standin.closeWriteChannel();
    standin.waitForFinished(10000);
    return 0;
}
