// Clicking through products of many photos in the products panel: a product of 500
// photos is clicked, then another one of 500; printed are the time from the second
// click to its list shown (every item in place) and to its last icon, against the time
// to read its 500 small thumbnails alone, on one thread and on as many threads as the
// panel's icon pool has.
//
//   bench_productlist [photos per product]
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "logging.h"
#include "orderpaths.h"
#include "products/droplistwidget.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "session.h"
#include "standinfixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

namespace {

// True only if the file opened and write() accepted the whole array; write() returns -1 on error,
// so an error or a short write gives false.
bool writeFile(const QString& path, const QByteArray& data) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Finished photos with their 200-pixel copies in place, camera-like noise in them.
bool makePhotos(int count, QStringList* names) {
    // The fixed seed gives the same noise on each run, so the thumbnails cost the same to decode
    // and runs can be compared.
    QRandomGenerator rng(7);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QImage small(200, 133, QImage::Format_RGB32);
        // The remainder keeps the hue within the 0 to 359 that fromHsv accepts: photo 51 gets 357,
        // photo 52 wraps to 4.
        small.fill(QColor::fromHsv((i * 7) % 360, 160, 200));
        fixtures::addSensorNoise(small, rng, 12);
        QByteArray thumb;
        QBuffer buffer(&thumb);
        buffer.open(QIODevice::WriteOnly);
        small.save(&buffer, "JPEG", 90);
        // The finished photo is a token 64 x 48 JPEG; the realistic size and noise go into the
        // thumbnail, the file whose reading is timed at the end.
        if (!writeFile(OrderPaths::fineDir() + name, fixtures::jpegBytes(QSize(64, 48))) ||
            !writeFile(OrderPaths::fineThumb100Dir() + name, thumb))
            return false;
        names->append(name);
    }
    return true;
}

double ms(qint64 ns) {
    return ns / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    QApplication app(argc, argv);
    const int perProduct = argc > 1 ? QString(argv[1]).toInt() : 500;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/order/");
    QStringList names;
    // The folders come first because QFile creates no missing directories; || keeps that order and
    // skips the photos if it fails.
    if (!fixtures::makeAlbumFolders(base) || !makePhotos(2 * perProduct, &names)) {
        out << "cannot make the order folder\n";
        return 1;
    }
    // Runs after the photos are written, since the store takes its photos from a listing of the
    // folders.
    ImageData::getInstance()->importImage(SELE);
    signInSampleUser();
    BoxRecorder boxes;
    StandInFixture standIn(false);
    QJsonArray goods;
    // Each product gets its own slice of the names, joined by '|': with 500 per product, the first
    // has photos 0 to 499 and the second 500 to 999.
    for (int p = 0; p < 2; ++p) {
        goods.append(QJsonObject{{"id", QString::number(7001 + p)},
                                 {"goodname", QStringLiteral("相册 %1").arg(p + 1)},
                                 {"sendtofactorytime", "0"},
                                 {"picpath", names.mid(p * perProduct, perProduct).join('|')}});
    }
    // Registered before the panel exists, so its first request already finds the route. The
    // handler holds its own copy of goods.
    standIn->route("order", "ordergoods", [goods](const standin::Request&) {
        return standin::Reply::ok({{"order", QJsonObject{{"ordergoods3", goods}}}});
    });

    ProductDlg panel(nullptr);
    panel.resize(500, 900);
    panel.show();
    QElapsedTimer wait;
    wait.start();
    while (panel.model()->rowCount() < 2 && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);

    QListWidget* list = panel.photoList();
    // setCurrentIndex() moves the selection but does not emit clicked(), so the signal is emitted
    // by hand, as a mouse click would.
    const auto click = [&panel](int row) {
        const QModelIndex index = panel.model()->index(row, 0);
        panel.tableView()->setCurrentIndex(index);
        emit panel.tableView()->clicked(index);
    };
    // Polled repeatedly, so it stops at the first item without an icon. An empty list counts as
    // done, which is why it is asked only once the second list is in place.
    const auto iconsDone = [list]() {
        for (int i = list->count() - 1; i >= 0; --i) {
            if (list->item(i)->icon().isNull())
                return false;
        }
        return true;
    };

    // Waits for the first list but not for its icons, so the second click can come while they are
    // still loading.
    click(0);
    while (panel.listRow() != 0)
        QCoreApplication::processEvents();

    // Started before the click, so work done directly inside the click's handlers is counted too.
    QElapsedTimer clock;
    clock.start();
    click(1);
    while (panel.listRow() != 1)
        QCoreApplication::processEvents();
    const qint64 listShown = clock.nsecsElapsed();
    // The clock is not restarted: the last icon's time includes the time to show the list. Gives
    // up after 60 seconds.
    while (!iconsDone() && clock.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 lastIcon = clock.nsecsElapsed();

    const QStringList second = names.mid(perProduct, perProduct);
    QElapsedTimer readClock;
    readClock.start();
    for (const QString& name : second)
        ImageOperation::loadImage(OrderPaths::fineThumb100Dir() + name);
    const qint64 readOne = readClock.nsecsElapsed();
    // A separate pool of the same size as the panel's, so waitForDone() covers these reads alone.
    QThreadPool readers;
    readers.setMaxThreadCount(panel.iconPool()->maxThreadCount());
    readClock.restart();
    for (const QString& name : second)
        readers.start(
            QRunnable::create([name]() { ImageOperation::loadImage(OrderPaths::fineThumb100Dir() + name); }));
    readers.waitForDone();
    const qint64 readPool = readClock.nsecsElapsed();

    out << "products panel, " << perProduct << " photos per product, icon pool of "
        << panel.iconPool()->maxThreadCount() << " threads\n";
    out << QString("second product's list shown:   %1 ms (%2 items)\n")
               .arg(ms(listShown), 0, 'f', 1)
               .arg(list->count());
    out << QString("second product's last icon:    %1 ms (all icons: %2)\n")
               .arg(ms(lastIcon), 0, 'f', 1)
               .arg(iconsDone() ? "yes" : "no");
    out << QString("reading its thumbnails alone:  %1 ms on one thread, %2 ms on %3 threads\n")
               .arg(ms(readOne), 0, 'f', 1)
               .arg(ms(readPool), 0, 'f', 1)
               .arg(readers.maxThreadCount());
    // The cast avoids integer division: 120 ms against 80 ms prints 1.50, not 1.
    out << QString("last icon / pool read:         %1\n").arg(double(lastIcon) / readPool, 0, 'f', 2);
    return iconsDone() ? 0 : 1;
}
