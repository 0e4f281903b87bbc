// Loading an order of 5,000 photos into the photo store, against listing the same
// album folders with QDir alone.
//
// The photos are empty files: the store lists folders and never opens a photo, so
// their content does not matter (a loader that decoded pixels would be caught by the
// photo count, since an empty file decodes to nothing). Every tenth name has an
// upper-case ".JPG". Each figure is the median of several runs.
//
//   bench_loadorder [runs]
#include "logging.h"
#include "config.h"
#include "imagedata.h"
#include "orderpaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

struct Album {
    const char* folder;
    int count;
};

const Album kAlbums[] = {{"照片", 2000}, {"成品", 1500}, {"汰片", 800}, {"设计", 500}, {"设计汰片", 200}};

bool makeOrder(const QString& base) {
    for (const Album& album : kAlbums) {
        const QString folder = base + QString::fromUtf8(album.folder) + QLatin1Char('/');
        if (!QDir().mkpath(folder))
            return false;
        for (int i = 0; i < album.count; ++i) {
            QFile f(folder +
                    QStringLiteral("IMG_%1.%2").arg(i, 5, 10, QLatin1Char('0')).arg(i % 10 ? "jpg" : "JPG"));
            if (!f.open(QIODevice::WriteOnly))
                return false;
        }
    }
    return true;
}

double medianMs(int runs, const std::function<void()>& work) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    // The client's start-up rule: warnings only, so the figures are readable.
    setDefaultLoggingRules();
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString::fromLocal8Bit(argv[1]).toInt()) : 15;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/订单/");
    if (!dir.isValid() || !makeOrder(base)) {
        out << "cannot make the order folder\n";
        return 1;
    }
    OrderPaths::setOrderBase(base);
    ImageData* store = ImageData::getInstance();

    int listed = 0;
    const double bare = medianMs(runs, [&] {
        listed = 0;
        for (const Album& album : kAlbums)
            listed += QDir(base + QString::fromUtf8(album.folder))
                          .entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name | QDir::IgnoreCase)
                          .size();
    });

    struct Case {
        const char* label;
        int photoSort;
        const char* photoMode;
        const char* rejectedOrder;
    };
    const Case cases[] = {
        {"folder order", 0, "0", "编号排序"},
        {"by use count", 1, "0", "创建日期排序"},
        {"shuffled", 2, "0", "创建日期排序"},
        {"fixed rule (md5)", 2, "2", "固定规则乱序"},
    };

    out << "order of " << listed << " photos in 5 albums, " << runs << " runs, median\n";
    out << QStringLiteral("bare QDir listing: %1 ms\n").arg(bare, 0, 'f', 2);
    bool ok = listed == 5000;
    for (const Case& c : cases) {
        Config::photoSort = c.photoSort;
        Config::photoMode = QString::fromUtf8(c.photoMode);
        Config::taipianSorting = QString::fromUtf8(c.rejectedOrder);
        int loaded = 0;
        const double ms = medianMs(runs, [&] {
            store->importImage(SELE);
            if (Config::getPhotoSort() == 1) {
                QList<Image>& fine = store->getSeleImages();
                for (int i = 0; i < fine.size(); ++i)
                    fine[i].setUses(i % 3 ? QStringLiteral("用1") : QString());
                store->sortSeleByUseCount();
            }
            loaded = store->allCount() + store->seleCount() + store->unusedCount() + store->designCount() +
                     store->designDeletedCount();
        });
        ok = ok && loaded == listed;
        out << QStringLiteral("load + sort, %1 (rejected: %2): %3 ms, ratio %4\n")
                   .arg(QString::fromLatin1(c.label), QString::fromUtf8(c.rejectedOrder))
                   .arg(ms, 0, 'f', 2)
                   .arg(ms / bare, 0, 'f', 2);
    }
    out << (ok ? "all 5000 photos loaded\n" : "photo count mismatch\n");
    return ok ? 0 : 1;
}
