// How long the GUI thread is held while a very large answer of the web service comes in,
// each timed from the user's action until the window shows it:
//   - the order search listing a hundred thousand orders (the search window's 检索);
//   - the photo information of an order of a million photos (the album panel's "成品");
//   - the close of the workspace while a camera-sized picture is decoded for its large
//     view (from the close to the search window shown, the workspace destroyed).
// The first two print the longest wait of a call posted to the GUI thread every 2 ms
// from another thread (the longest stall a click or a repaint would suffer), the close
// its own duration on the GUI thread. Each figure is the median of the runs. It ends
// with one VERDICT line per goal.
//
//   bench_responsiveness [runs]
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "loadaverage.h"
#include "logging.h"
#include "products/productdata.h"
#include "samplesession.h"
#include "signin/searchorder.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "studiodata.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Goals.
constexpr double kSearchStallGoalMs = 100;
constexpr double kRecordsStallGoalMs = 100;
constexpr double kCloseGoalMs = 50;

constexpr int kOrders = 100000;
constexpr int kRecords = 1000000;
constexpr int kAlbumPhotos = 2000;
const QSize kHugeSize(9000, 6000);

QTextStream out(stdout);

double median(std::vector<double> v) {
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the events until done() holds, at most timeoutMs.
bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    return QTest::qWaitFor(done, timeoutMs);
}

// Every reply of the window gone and every reply read on a worker handed to it.
bool settle(QObject* window) {
    if (!waitFor([window]() { return window->findChildren<QNetworkReply*>().isEmpty(); }, 60000))
        return false;
    if (!QThreadPool::globalInstance()->waitForDone(60000))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

// ---------------------------------------------------------------- the order search


// The longest stall of one search of kOrders orders, in ms; -1 when it failed.
double searchStall(const standin::Reply& answer) {
    Config::uid = "1001";
    Config::shopNames = QStringList{"样片旗舰店", "城东分店"};
    Config::shopIds = QStringList{"12", "15"};
    Config::shopId.clear();
    BoxRecorder boxes;
    StandInFixture service;
    if (!service.isRunning())
        return -1;
    service->route("loginnew", "switch_shop", [](const standin::Request&) {
        return standin::Reply::ok(
            {{"user",
              QJsonObject{{"companyid", "301"}, {"MANAGER_ID", "5501"}, {"MANAGER_NAME", "李选片"}}}});
    });
    service->route("order", "ordermessage", [](const standin::Request&) {
        return standin::Reply::ok({{"order", QJsonArray{studiodata::order(0)}}});
    });
    std::unique_ptr<SearchOrder> w(new SearchOrder(nullptr));
    w->resize(1200, 800);
    w->show();
    if (!QTest::qWaitForWindowExposed(w.get()))
        return -1;
    auto* button = w->findChild<QPushButton*>("searchButton");
    // The first search sets up what every later one reuses.
    button->click();
    if (!waitFor([&]() { return service->requests("ordermessage").size() == 1 && button->isEnabled(); },
                 60000) ||
        !settle(w.get()))
        return -1;
    service->route("order", "ordermessage", [answer](const standin::Request&) { return answer; });

    GuiStallProbe probe;
    probe.start();
    button->click();
    const bool done = waitFor([&]() { return button->isEnabled(); }, 120000) && settle(w.get());
    w->repaint();
    probe.stop();
    const int rows = w->findChild<QTableView*>("tableView")->model()->rowCount();
    return done && rows == kOrders ? probe.longestMs() : -1;
}

// ---------------------------------------------------------------- the photo information

// The longest stall of one load of the finished album with kRecords records, in ms.
double recordsStall(const QByteArray& body, const QString& order) {
    Config::orderPhotoId = "50001";
    Config::shopId = "12";
    Config::companyId = "301";
    Config::orderSampleInfoId = "140001";
    Config::managerId = "5501";
    Config::isLocked = false;
    Config::photoSort = 0;
    BoxRecorder boxes;
    StandInFixture service;
    if (!service.isRunning())
        return -1;
    service->route("order", "getorderpic", [](const standin::Request&) { return standin::Reply::ok(); });
    service->route("order", "getpicpath", [order](const standin::Request&) {
        return standin::Reply::ok({{"picpath", order}});
    });
    double stall = -1;
    {
        PhotoOperation panel;
        panel.resize(600, 800);
        panel.show();
        if (!waitFor([&]() { return panel.tableModel()->rowCount() == kAlbumPhotos && !panel.isListing(); },
                     60000))
            return -1;
        service->script("order", "getorderpic", standin::Reply::text(body));
        int loads = 0;
        QObject::connect(&panel, &PhotoOperation::sendPhotoModel, [&loads]() { ++loads; });
        GuiStallProbe probe;
        probe.start();
        panel.button(QStringLiteral("成品"))->click();
        const bool done = waitFor([&]() { return loads == 1; }, 120000);
        probe.stop();
        if (done && ImageData::getInstance()->findImage("b.jpg").getRect() == QRect(12, 30, 500, 400))
            stall = probe.longestMs();
    }
    QThreadPool::globalInstance()->waitForDone();
    ImageData::getInstance()->clearAll();
    return stall;
}

// ---------------------------------------------------------------- the workspace close

// The GUI thread's own time of one close, in ms, while the large view decodes the huge
// photo; -1 when it failed.
double closeTime(const QString& order) {
    Config::isLocked = false;
    Config::photoSort = 0;
    g_viewMode = 4;
    std::unique_ptr<StandInFixture> service;
    std::unique_ptr<BoxRecorder> boxes;
    if (!openSampleSession(service, boxes, true))
        return -1;
    (*service)->route("order", "getpicpath", [order](const standin::Request&) {
        return standin::Reply::ok({{"picpath", order}});
    });
    double took = -1;
    {
        QPointer<SelectPhotoView> w = new SelectPhotoView(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->showMaximized();
        PhotoOperation* album = w->photoOperation();
        if (waitFor([&]() { return album->shownList().size() == kAlbumPhotos && !album->isFilling(); },
                    60000)) {
            ImageData* store = ImageData::getInstance();
            store->setCurrentIndex(kAlbumPhotos / 2, SeleAll);
            g_viewMode = 1;
            w->photoView()->refreshCurrentPhoto();
            if (waitFor([&]() { return w->photoView()->viewPool()->activeThreadCount() > 0; }, 10000)) {
                QElapsedTimer clock;
                clock.start();
                w->close();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                took = clock.nsecsElapsed() / 1e6;
                if (w)
                    took = -1;
            }
        }
        delete w.data();
    }
    // Deleting one window may take others along: each is looked at before any goes.
    QList<QPointer<QWidget>> searches;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (qobject_cast<SearchOrder*>(top))
            searches << top;
    }
    for (const QPointer<QWidget>& search : qAsConst(searches))
        delete search.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QThreadPool::globalInstance()->waitForDone();
    closeSampleSession(service, boxes);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    return took;
}

}  // namespace

int main(int argc, char** argv) {
    setDefaultLoggingRules();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? qMax(1, QString(argv[1]).toInt()) : 3;

    QTemporaryDir dir;
    if (!dir.isValid()) {
        out << "cannot make a temporary folder\n";
        return 1;
    }
    // The order folder: small photos in every album, one camera-sized among the finished.
    QStringList names;
    for (int i = 0; i < kAlbumPhotos; ++i)
        names << QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
    names.last() = QStringLiteral("b.jpg");  // the photo of the one crop the photo records bring
    const QString order = fixtures::makeOrderFolder(
        dir.path() + "/order", {{"照片", {}}, {"成品", names}, {"汰片", {}}, {"设计", {}}, {"设计汰片", {}}},
        QSize(160, 120));
    const QString hugeName = names.at(kAlbumPhotos / 2);
    if (!fixtures::putFile(order + "成品/" + hugeName, fixtures::cameraLikeJpeg(kHugeSize, 11))) {
        out << "cannot write the order folder\n";
        return 1;
    }

    // The answers are made before the runs, so only the windows' work is measured.
    QJsonArray orders;
    for (int i = 0; i < kOrders; ++i)
        orders.append(studiodata::order(i));
    const standin::Reply searchAnswer = standin::Reply::ok({{"order", orders}});
    orders = QJsonArray();
    const QByteArray records = studiodata::photoRecords(kRecords);

    std::vector<double> search, record, close;
    for (int run = 0; run < runs; ++run) {
        search.push_back(searchStall(searchAnswer));
        record.push_back(recordsStall(records, order));
        close.push_back(closeTime(order));
        out << "run " << run + 1 << ": search of " << kOrders << " orders, longest stall " << search.back()
            << " ms; " << kRecords << " photo records, longest stall " << record.back()
            << " ms; workspace close " << close.back() << " ms\n";
        out.flush();
    }
    const bool failed = std::any_of(search.begin(), search.end(), [](double v) { return v < 0; }) ||
                        std::any_of(record.begin(), record.end(), [](double v) { return v < 0; }) ||
                        std::any_of(close.begin(), close.end(), [](double v) { return v < 0; });
    const QString load = loadAverage();
    const auto verdict = [&](const char* name, double figure, double goal) {
        out << "VERDICT " << name << ' ' << QString::number(figure, 'f', 1) << ' ' << goal << ' '
            << (figure >= 0 && figure <= goal ? "met" : "missed") << " (load " << load << ")\n";
    };
    verdict("search100k_stall_ms", median(search), kSearchStallGoalMs);
    verdict("records1m_stall_ms", median(record), kRecordsStallGoalMs);
    verdict("workspace_close_ms", median(close), kCloseGoalMs);
    return failed ? 1 : 0;
}
