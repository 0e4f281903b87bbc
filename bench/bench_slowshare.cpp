// Rejecting and restoring 100 photos in the album panel on a slow share: the order folder
// lies on a FUSE passthrough mount (slowshare.h) that adds a given wait to every file
// operation, as a loaded file server or Wi-Fi does. The bench mounts it itself on a
// temporary folder; where FUSE cannot mount (no /dev/fuse, no permission) it prints a
// skip line and ends.
//
// For a wait of 0 and of 5 ms per operation, from the user's key (Delete in the finished
// album with 100 photos selected, then Return in the rejected album with the same 100
// selected) until the panel shows the result, it prints the longest wait of a call posted
// to the GUI thread every 2 ms (the longest stall a click or a repaint would suffer) and
// the share's operations per photo moved (all threads), and the operations the GUI thread
// asked for (SLOWSHARE_LOG=1 prints them). It ends with one VERDICT line per goal, taken
// at 5 ms, with the 0 ms figures beside them.
//
//   bench_slowshare [delay_ms]   (default 5)
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "logging.h"
#include "slowshare.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "workspace/photooperation.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

#include <unistd.h>

namespace {

constexpr int kPhotos = 120;
constexpr int kMoved = 100;
constexpr double kStallGoalMs = 50;

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0)
                                       : QStringLiteral("?");
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

struct Pass {
    double stallMs = -1;
    double opsPerMove = -1;
    int guiOps = -1;  // operations the GUI thread asked for
    bool ok = false;
};

class Bench {
public:
    Bench(SlowShare& share, const QString& order) : m_share(share), m_order(order) {
        m_standIn->route("order", "getorderpic",
                         [](const standin::Request&) { return standin::Reply::ok(); });
        m_standIn->route("order", "getpicpath", [order](const standin::Request&) {
            return standin::Reply::ok({{"picpath", order}});
        });
        m_standIn->route("order", "putMoveImg", [](const standin::Request&) { return standin::Reply::ok(); });
        Config::orderPhotoId = QStringLiteral("50001");
        Config::isLocked = false;
        Config::isDelWarn = false;
        Config::isRecoverWarn = false;
        Config::taipianSorting = QStringLiteral("编号排序");
        Config::showDeleteButton = true;
        Config::resetHotKeys();
    }

    bool open() {
        m_panel = std::make_unique<PhotoOperation>();
        PhotoOperation* p = m_panel.get();
        // The large view would play the reject animation; its end runs the move.
        QObject::connect(p, &PhotoOperation::showCryPicture, p, &PhotoOperation::deletePhotoSlot,
                         Qt::QueuedConnection);
        p->resize(600, 900);
        p->show();
        return waitFor([p]() { return p->tableModel()->rowCount() == kPhotos; }, 120000);
    }

    bool load(const QString& button, int rows) {
        PhotoOperation* p = m_panel.get();
        p->button(button)->click();
        return waitFor([p, rows]() { return p->tableModel()->rowCount() == rows && !p->isListing(); },
                       120000);
    }

    // Selects the first count rows, then presses key: done when rowsLeft rows remain.
    Pass press(Qt::Key key, int count, int rowsLeft) {
        PhotoOperation* p = m_panel.get();
        // The album's icons are made first: their jobs would count among the moves'.
        waitFor([p]() { return p->iconPool()->activeThreadCount() == 0; }, 120000);
        QItemSelectionModel* selection = p->tableView()->selectionModel();
        selection->clear();
        for (int r = 0; r < count; ++r)
            selection->select(p->tableModel()->index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        Pass pass;
        const std::uint64_t before = m_share.operations();
        const std::uint64_t guiBefore = m_share.watchedOperations();
        GuiStallProbe probe;
        probe.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(p, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(p, &release);
        pass.ok = waitFor(
            [p, rowsLeft]() { return p->tableModel()->rowCount() == rowsLeft && !p->isMoving(); }, 300000);
        probe.stop();
        pass.stallMs = probe.longestMs();
        pass.opsPerMove = double(m_share.operations() - before) / count;
        pass.guiOps = int(m_share.watchedOperations() - guiBefore);
        return pass;
    }

    int boxes() const { return m_boxes.count(); }

private:
    SlowShare& m_share;
    QString m_order;
    BoxRecorder m_boxes;
    StandInFixture m_standIn;
    std::unique_ptr<PhotoOperation> m_panel;
};

}  // namespace

int main(int argc, char** argv) {
    setDefaultLoggingRules();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    const int delayMs = argc > 1 ? QString(argv[1]).toInt() : 5;

    QTemporaryDir dir;
    const QString backing = dir.path() + QStringLiteral("/backing");
    const QString mountPoint = dir.path() + QStringLiteral("/mnt");
    QStringList names;
    for (int i = 0; i < kPhotos; ++i)
        names << QStringLiteral("IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
    fixtures::makeOrderFolder(backing + QStringLiteral("/order"), {{QStringLiteral("照片"), names},
                                                                   {QStringLiteral("成品"), names},
                                                                   {QStringLiteral("汰片"), QStringList()}});
    QDir().mkpath(mountPoint);

    SlowShare share;
    QString why;
    if (!share.mount(backing, mountPoint, &why)) {
        out << "SKIP bench_slowshare: FUSE cannot mount here (" << why << ")\n";
        return 0;
    }
    const QString order = mountPoint + QStringLiteral("/order/");
    share.watchThread(long(::gettid()));
    out << "order of " << kPhotos << " photos on a FUSE passthrough at " << mountPoint << ", load average "
        << loadAverage() << "\n";
    out.flush();

    Pass results[2][2];  // [0 ms, delay][reject, restore]
    bool ok = true;
    {
        Bench bench(share, order);
        ok = bench.open();
        const int delays[2] = {0, delayMs};
        for (int d = 0; d < 2 && ok; ++d) {
            share.setDelayUs(delays[d] * 1000);
            ok = bench.load(QStringLiteral("成品"), kPhotos);
            if (!ok)
                break;
            results[d][0] = bench.press(Qt::Key_Delete, kMoved, kPhotos - kMoved);
            ok = results[d][0].ok && bench.load(QStringLiteral("汰片"), kMoved);
            if (!ok)
                break;
            results[d][1] = bench.press(Qt::Key_Return, kMoved, 0);
            ok = results[d][1].ok;
            out << delays[d] << " ms per operation: reject " << kMoved << " stall "
                << QString::number(results[d][0].stallMs, 'f', 1) << " ms, "
                << QString::number(results[d][0].opsPerMove, 'f', 1) << " operations per move; restore stall "
                << QString::number(results[d][1].stallMs, 'f', 1) << " ms, "
                << QString::number(results[d][1].opsPerMove, 'f', 1)
                << " operations per move; on the GUI thread " << results[d][0].guiOps << " and "
                << results[d][1].guiOps << " operations\n";
            out.flush();
        }
        if (!ok)
            out << "the moves did not complete (" << bench.boxes() << " boxes)\n";
        share.setDelayUs(0);
    }
    if (qEnvironmentVariableIsSet("SLOWSHARE_LOG")) {
        for (const QString& line : share.watchedLog())
            out << "  GUI thread: " << line << "\n";
    }
    share.unmount();

    const QString load = loadAverage();
    const auto verdict = [&](const char* name, const Pass& slow, const Pass& fast) {
        const bool met = ok && slow.ok && slow.stallMs <= kStallGoalMs;
        out << "VERDICT " << name << ' ' << QString::number(slow.stallMs, 'f', 1) << ' ' << kStallGoalMs
            << ' ' << (met ? "met" : "missed") << " (load " << load
            << ")  at 0 ms: " << QString::number(fast.stallMs, 'f', 1) << " ms; operations per move "
            << QString::number(slow.opsPerMove, 'f', 1) << "\n";
    };
    verdict("share_reject100_stall_ms", results[1][0], results[0][0]);
    verdict("share_restore100_stall_ms", results[1][1], results[0][1]);
    return ok ? 0 : 1;
}
