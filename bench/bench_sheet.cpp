// The production sheet of a 500-photo finished album against the stand-in: the time
// from the window's construction to its final title "明细制作单" (getorderpic, the
// 88-pixel sheet pictures, the barcode and QR-code downloads, two renders), with the
// global pool cut to one thread and then on all cores, and the longest stall of the GUI
// thread meanwhile (a 5 ms timer's longest gap).
//
//   bench_sheet [--photos N]
#include "config.h"
#include "demostudio.h"
#include "fixtures.h"
#include "httprequest.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "session.h"
#include "standinfixture.h"
#include "submission/webviewwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>

namespace {

QTextStream out(stdout);

struct Run {
    qint64 totalMs = 0;
    qint64 longestStallMs = 0;
    bool shown = false;
};

Run runOnce() {
    Run run;
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout,
                     [&]() { run.longestStallMs = qMax(run.longestStallMs, sinceTick.restart()); });
    clock.start();
    WebViewWindow window;
    window.orderpayforkey = QStringLiteral("DD20240001");
    window.show();
    sinceTick.start();
    ticker.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (window.windowTitle() == QStringLiteral("明细制作单") && HttpRequest::liveCount() == 0) {
            run.shown = true;
            loop.quit();
        } else if (clock.elapsed() > 300000) {
            loop.quit();
        }
    });
    poll.start(1);
    loop.exec();
    run.totalMs = clock.elapsed();
    ticker.stop();
    QThreadPool::globalInstance()->waitForDone();
    window.close();
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int photos = 500;
    const QStringList args = app.arguments();
    const int at = args.indexOf("--photos");
    if (at >= 0 && at + 1 < args.size())
        photos = args.at(at + 1).toInt();

    QTemporaryDir root;
    int counter = 0;
    const QString base = fixtures::nextOrder(root.path(), counter);
    if (base.isEmpty())
        return 1;
    // One finished photo with its thumbnails, copied to make up the album.
    const QString first = OrderPaths::fineDir() + QStringLiteral("P0000.jpg");
    fixtures::writeJpeg(first, QSize(3000, 2000));
    ImageData::getInstance()->importImage(1);
    Image image = ImageData::getInstance()->getSeleImages().value(0);
    ImageOperation::makeThumbnailsImage(PhotoFiles(image), 100);
    const QString thumb = OrderPaths::fineThumbDir() + QStringLiteral("P0000.jpg");
    for (int i = 1; i < photos; ++i) {
        const QString name = QStringLiteral("P%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile::copy(first, OrderPaths::fineDir() + name);
        for (const QString& dir : OrderPaths::albumThumbDirs(1))
            QFile::copy(dir + QStringLiteral("P0000.jpg"), dir + name);
    }
    if (!QFile::exists(thumb))
        out << "warning: no 1000-pixel thumbnails were made\n";
    ImageData::getInstance()->importImage(1);

    StandInFixture standin(true);
    signInSampleUser();
    Config::orderPhotoId = QStringLiteral("88001");
    Config::orderSampleInfoId = QStringLiteral("178001");
    Config::payCode = standin.baseUrl() + standin::DemoStudio::payCodePath();

    out << "production sheet of " << ImageData::getInstance()->getSeleImages().size() << " finished photos\n";
    const int cores = QThreadPool::globalInstance()->maxThreadCount();
    for (int threads : {1, cores}) {
        QThreadPool::globalInstance()->setMaxThreadCount(threads);
        const Run run = runOnce();
        out << QStringLiteral("%1 thread(s): %2 ms to 明细制作单, longest GUI stall %3 ms%4\n")
                   .arg(threads)
                   .arg(run.totalMs)
                   .arg(run.longestStallMs)
                   .arg(run.shown ? QString() : QStringLiteral(" (NOT SHOWN)"));
        out.flush();
    }
    return 0;
}
