// Build time of the printed sheets, which the sheet windows rebuild on the GUI thread
// for every render, print and save: a production sheet of a finished album of 500
// photos (each with its 88-pixel sheet thumbnail on disk) whose products hold 300 strip
// photos, with ten marked photos, and the express-fee sheet of the same products.
//
//   bench_sheethtml [--photos N] [--strip M] [--runs R]
#include "logging.h"
#include "fixtures.h"
#include "submission/sheethtml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

namespace {

QTextStream out(stdout);

// The value is the argument right after the first exact match of name. A missing name, or a name
// that ends the line, gives the fallback, while text that is no number gives 0 through toInt.
int argument(const QStringList& args, const QString& name, int fallback) {
    const int at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
}

// Both figures are in milliseconds.
struct Timing {
    double median = 0;
    double worst = 0;
};

// Needs runs of at least 1, since the median and the last element are read from the sorted list;
// main clamps the option for this.
template <typename Build>
Timing measure(int runs, Build build) {
    QVector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        const QString html = build();
        // The clock is read while html is still alive, so freeing the string stays out of the
        // figure.
        ms.append(timer.nsecsElapsed() / 1e6);
        if (html.isEmpty())
            return {};
    }
    std::sort(ms.begin(), ms.end());
    // For an even count this takes the upper of the two middle values: with 20 runs, index 10, the
    // eleventh fastest.
    return {ms.at(ms.size() / 2), ms.last()};
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int photos = argument(args, "--photos", 500);
    // Capped at photos because the products take their names from finishedAlbum by index: --photos
    // 100 with --strip 300 gives 100.
    const int strip = std::min(argument(args, "--strip", 300), photos);
    const int runs = std::max(1, argument(args, "--runs", 20));

    QTemporaryDir dir;
    const QString sheetDir = dir.path() + "/sheet/";
    const QString marksDir = dir.path() + "/marks/";
    // mkpath makes the missing parents too, so this also creates the sheet folder that the
    // thumbnails are written into below.
    QDir().mkpath(sheetDir + "marks");
    QDir().mkpath(marksDir);
    // Each JPEG is encoded once and the same bytes are written under every name.
    const QByteArray thumb = fixtures::jpegBytes(QSize(88, 88));
    const QByteArray marked = fixtures::jpegBytes(QSize(600, 400));

    ProductionSheetInput in;
    in.shopname = QStringLiteral("星光影楼");
    in.orderpayforkey = "A20240501";
    in.sheetDir = sheetDir;
    in.marksDir = marksDir;
    in.requirement = QStringLiteral("全部调色\n第二行");
    in.terms_of_service = QStringLiteral("条款");
    in.payCode = "http://pay.example/qr.png";
    for (int i = 0; i < photos; ++i) {
        // Padded to four digits: photo 7 is IMG_0007.jpg.
        const QString name = QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QFile file(sheetDir + name);
        // A short write counts as a failure too and ends the run with status 1 before anything is
        // timed.
        if (!file.open(QIODevice::WriteOnly) || file.write(thumb) != thumb.size()) {
            out << "cannot write " << file.fileName() << "\n";
            return 1;
        }
        Image photo;
        photo.setName(name);
        photo.setRemark(QStringLiteral("1个标记"));
        in.finishedAlbum.append(photo);
        if (i < 10) {
            QFile mark(marksDir + name);
            if (mark.open(QIODevice::WriteOnly))
                mark.write(marked);
            // The entry is the photo's name followed by two mark strings; the second has one more
            // dash-separated part than the first.
            in.picMarks.append({name, "1,2,3,4-1-1-#ff0000-去痘", "5,6,7,8-0-2-#00ff00-瘦脸-一点"});
        }
    }

    // Products of ten photos each, every third one urgent, every fifth a set of two.
    QJsonArray goods, urgentGoods;
    // Counts strip photos over all products, so each product goes on where the one before stopped.
    // 300 photos make 30 products, 25 make three with 10, 10 and 5, and 0 makes none.
    int used = 0;
    for (int p = 0; used < strip; ++p) {
        Product product;
        product.id = QString::number(1000 + p);
        product.goodname = QStringLiteral("相册%1").arg(p);
        product.goodtype = QStringLiteral("相册");
        product.goodtypeid = p % 2 ? "33" : "5";
        product.goodpagenumber = "10";
        product.isurgent = p % 3 == 0 ? "1" : "0";
        product.isPrint = product.isPrintThumb = product.isems = true;
        // The products share four address ids, 0 to 3, in turn.
        product.orderaddress.id = QString::number(p % 4);
        for (int k = 0; k < 10 && used < strip; ++k, ++used)
            product.picpath.append(in.finishedAlbum.at(used).getName());
        if (p % 5 == 0) {
            for (int c = 0; c < 2; ++c) {
                Product child = product;
                child.id = product.id + "-" + QString::number(c);
                child.hasParent = true;
                // The photos stay with the parent, so a set does not raise the number of strip
                // photos.
                child.picpath.clear();
                product.children.append(child);
            }
        }
        in.submitProducts.append(product);
        (product.isurgent == "1" ? urgentGoods : goods).append(QJsonObject{{"id", product.id}});
    }
    in.products = in.submitProducts;
    // Built after the loop because the object takes the arrays as they are now. Their ids are
    // those of the products above, split by isurgent.
    in.serviceList = {QJsonObject{{"goods", goods},
                                  {"urgentgoods", urgentGoods},
                                  {"order_sample_infoservicetimes", "1"},
                                  {"role12name", QStringLiteral("李四")}}};

    ExpressSheetInput ems;
    ems.products = in.products;
    ems.emsdescr = QStringLiteral("快递说明");

    // One time for all builds, so every run gets the same input.
    const QDateTime now = QDateTime::currentDateTime();
    const Timing production = measure(runs, [&] { return SheetHtml::productionSheet(in, now); });
    const Timing express = measure(runs, [&] { return SheetHtml::expressSheet(ems, now); });
    // One more build, outside the timing, just to report the sheet's length.
    const int size = SheetHtml::productionSheet(in, now).size();

    out << "production sheet: " << photos << " finished photos, " << strip << " strip photos, "
        << in.submitProducts.size() << " products, " << size << " characters\n";
    out << QString::asprintf("  build: median %.1f ms, worst %.1f ms over %d runs (limit 250 ms)\n",
                             production.median, production.worst, runs);
    out << QString::asprintf("express-fee sheet: median %.2f ms, worst %.2f ms\n", express.median,
                             express.worst);
    // Only the production sheet's median decides the exit status: 249.9 ms gives 0 and 250 ms
    // gives 1. The worst run and the express-fee sheet are printed but not judged.
    return production.median < 250 ? 0 : 1;
}
