// The client's actions on an order that lies on a slow share: the order folder lies on a FUSE
// passthrough mount (slowshare.h) that adds a given wait to every file operation, as a loaded
// file server or Wi-Fi does. The bench mounts it itself on a temporary folder; where FUSE
// cannot mount (no /dev/fuse, no permission) it prints a skip line and ends.
//
// Each action is timed from the user's action (a click, a key, a window opened) to its
// visible end (the album's rows all in, the numbers shown, the page's picture on screen, the
// photos moved, turned or listed), once with no wait and once with the given wait per
// operation. Beside the whole action's time it prints the longest wait of a call posted to the
// GUI thread every 2 ms (the longest stall a click or a repaint would suffer), the share's
// operations (all threads) and those the GUI thread asked for (SLOWSHARE_LOG=1 prints them;
// SLOWSHARE_OPS=1 prints every action's operations by name, SLOWSHARE_OPS=2 also each
// operation with its path on stderr).
// It ends with one VERDICT line per goal, taken at the given wait:
//   share_upload_list_stall_ms      the upload list opened: 300 rows, 150 without their copy
//   share_album_switch_stall_ms     汰片 then 成品 clicked in an order of 120 photos
//   share_numbers_stall_ms          Shift in the album panel: the photo numbers shown
//   share_fullscreen_page_stall_ms  the next page in the full-screen view, the position shown
//   share_open5000_stall_ms         an order of 5,000 finished photos opened
//   share_move_ops                  the share's operations per photo rejected
//   share_reject100_ms              100 photos rejected, until the panel shows them gone
//   share_upright_ops               the share's operations per photo of 全部转正 (10 MB photos)
//   share_reload5000_first_icons_ms 刷新 in an album of 5,000 photos with their copies, from the
//                                   click until the icons on the first screen are back (the
//                                   GUI's longest stall beside it)
//
//   bench_slowshare [delay_ms]   (default 5)
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "loadaverage.h"
#include "logging.h"
#include "orderpaths.h"
#include "slowshare.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "submission/uploadphotolistdialog.h"
#include "workspace/fullscreenview.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

constexpr int kPhotos = 120;
constexpr int kMoved = 100;
constexpr int kBigOrder = 5000;
constexpr int kUploadRows = 300;
constexpr int kUprightPhotos = 3;
constexpr int kLimitMs = 300000;

bool waitFor(const std::function<bool()>& done, int ms = kLimitMs) {
    QElapsedTimer wait;
    wait.start();
    while (!done() && wait.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return done();
}

QStringList photoNames(const QString& prefix, int count) {
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << QStringLiteral("%1_%2.jpg").arg(prefix).arg(i, 5, 10, QLatin1Char('0'));
    return names;
}

// One action as measured.
struct Figure {
    double stallMs = -1;  // the GUI thread's longest stall
    double wallMs = -1;   // from the action to its visible end
    double opsPer = -1;   // the share's operations per photo (or per action)
    int guiOps = -1;      // operations the GUI thread asked for
    bool ok = false;
};

class Bench {
public:
    explicit Bench(SlowShare& share) : m_share(share) {
        m_standIn->route("order", "getorderpic",
                         [](const standin::Request&) { return standin::Reply::ok(); });
        m_standIn->route("order", "getpicpath", [this](const standin::Request&) {
            QMutexLocker lock(&m_lock);
            return standin::Reply::ok({{"picpath", m_picpath}});
        });
        m_standIn->route("order", "putMoveImg", [](const standin::Request&) { return standin::Reply::ok(); });
        m_standIn->route("systemset", "getcutsize", [](const standin::Request&) {
            return standin::Reply::ok(
                {{"cutsizes", QJsonArray{QJsonObject{{"type", "0"}, {"width", "4"}, {"height", "3"}}}}});
        });
        // What the large view asks and stores (crops, marks) is answered, never looked at.
        m_standIn->route("order", "getorderpicmark", [](const standin::Request&) {
            return standin::Reply::ok({{"mark", QJsonArray()}});
        });
        for (const char* action : {"updateorderpic", "updateorderpicmark"})
            m_standIn->route("order", action, [](const standin::Request&) { return standin::Reply::ok(); });
        Config::orderPhotoId = QStringLiteral("50001");
        Config::isLocked = false;
        Config::isDelWarn = false;
        Config::isRecoverWarn = false;
        Config::taipianSorting = QStringLiteral("编号排序");
        Config::showDeleteButton = true;
        Config::resetHotKeys();
    }
    ~Bench() { closeAll(); }

    // Times action from its start until done holds; ops are divided by per.
    Figure measure(const std::function<void()>& action, const std::function<bool()>& done, int per = 1) {
        Figure f;
        const std::uint64_t before = m_share.operations();
        const std::uint64_t guiBefore = m_share.watchedOperations();
        static const bool byName = qEnvironmentVariableIsSet("SLOWSHARE_OPS");
        if (byName)
            m_share.countByName();
        GuiStallProbe probe;
        probe.start();
        QElapsedTimer clock;
        clock.start();
        action();
        f.ok = waitFor(done);
        f.wallMs = clock.nsecsElapsed() / 1e6;
        // The probe's calls still waiting count too: an action done in one go on the GUI
        // thread left them all waiting until now.
        QCoreApplication::sendPostedEvents();
        probe.stop();
        f.stallMs = probe.longestMs();
        f.opsPer = double(m_share.operations() - before) / qMax(1, per);
        f.guiOps = int(m_share.watchedOperations() - guiBefore);
        if (byName) {
            const QMap<QString, int> counts = m_share.takeCountsByName();
            QStringList parts;
            for (auto it = counts.cbegin(); it != counts.cend(); ++it)
                parts << QStringLiteral("%1 %2").arg(it.key()).arg(it.value());
            QTextStream(stdout) << "    operations: " << parts.join(QStringLiteral(", ")) << "\n";
        }
        return f;
    }

    // ---- the album panel ----

    // Opens the order at base: the panel is made (the workspace opens) and shows its
    // finished album of rows photos.
    Figure open(const QString& base, int rows) {
        closeAll();
        {
            QMutexLocker lock(&m_lock);
            m_picpath = base;
        }
        return measure(
            [this]() {
                m_panel = std::make_unique<PhotoOperation>();
                PhotoOperation* p = m_panel.get();
                // The large view would play the reject animation; its end runs the move.
                QObject::connect(p, &PhotoOperation::showCryPicture, p, &PhotoOperation::deletePhotoSlot,
                                 Qt::QueuedConnection);
                p->resize(600, 900);
                p->show();
            },
            [this, rows]() { return shown(rows); });
    }

    bool shown(int rows) const {
        PhotoOperation* p = m_panel.get();
        return p && p->tableModel()->rowCount() == rows && !p->isFilling() && !p->isMoving();
    }

    Figure load(const QString& button, int rows) {
        PhotoOperation* p = m_panel.get();
        waitIcons();
        return measure([p, button]() { p->button(button)->click(); }, [this, rows]() { return shown(rows); });
    }

    // The album's icons are made first: their jobs would count among the action's.
    void waitIcons() {
        PhotoOperation* p = m_panel.get();
        waitFor([p]() { return !p->isFilling() && p->iconPool()->activeThreadCount() == 0; });
    }

    // Selects the first count rows, then presses key: done when rowsLeft rows remain.
    Figure press(Qt::Key key, int count, int rowsLeft) {
        PhotoOperation* p = m_panel.get();
        waitIcons();
        QItemSelectionModel* selection = p->tableView()->selectionModel();
        selection->clear();
        for (int r = 0; r < count; ++r)
            selection->select(p->tableModel()->index(r, 0),
                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return measure(
            [p, key]() {
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
                QApplication::sendEvent(p, &press);
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
                QApplication::sendEvent(p, &release);
            },
            [this, rowsLeft]() { return shown(rowsLeft); }, count);
    }

    // 刷新 in the icon list: done when the album was listed again and every item on its
    // first screen shows an icon.
    Figure reload(int rows) {
        PhotoOperation* p = m_panel.get();
        if (!p->isListMode())
            p->button(QStringLiteral("模式"))->click();
        waitIcons();
        auto listed = std::make_shared<int>(0);
        QObject::connect(p, &PhotoOperation::sendPhotoModel, p, [listed]() { ++*listed; });
        const Figure f = measure(
            [p]() { p->button(QStringLiteral("刷新"))->click(); },
            [this, p, rows, listed]() { return *listed > 0 && shown(rows) && firstScreenIcons(p); });
        // The rest of the album's copies are made behind the first screen: that work ends
        // here, untimed, so it neither weighs on the actions after this one nor runs on the
        // share when the bench unmounts it.
        waitIcons();
        return f;
    }

    static bool firstScreenIcons(PhotoOperation* p) {
        QListWidget* list = p->listWidget();
        const QRect screen = list->viewport()->rect();
        int onScreen = 0;
        for (int r = 0; r < list->count(); ++r) {
            QListWidgetItem* item = list->item(r);
            if (!list->visualItemRect(item).intersects(screen)) {
                if (onScreen > 0)
                    break;
                continue;
            }
            ++onScreen;
            if (item->icon().isNull())
                return false;
        }
        return onScreen > 0;
    }

    // ---- the large view, its numbers and 全部转正 ----

    PhotoView* view() {
        if (!m_view) {
            m_view = std::make_unique<PhotoView>();
            QObject::connect(m_panel.get(), &PhotoOperation::sign_sendPhotoViewPhotoNumLabVisable,
                             m_view.get(), &PhotoView::slt_photoNumLabVisible);
            m_view->resize(1000, 800);
            m_view->show();
            waitFor([this]() { return m_view->viewPool()->activeThreadCount() == 0; });
        }
        return m_view.get();
    }

    // Shift held in the album panel: the numbers are shown.
    Figure numbers() {
        PhotoView* v = view();
        waitIcons();
        PhotoOperation* p = m_panel.get();
        const Figure f = measure(
            [p]() {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
                QApplication::sendEvent(p, &press);
            },
            [v]() { return v->numberLabel() && !v->numberLabel()->isHidden(); });
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
        QApplication::sendEvent(p, &release);
        return f;
    }

    // 全部转正 of the album shown: done when every photo was turned.
    Figure upright(int photos) {
        PhotoView* v = view();
        waitIcons();
        return measure([v]() { QMetaObject::invokeMethod(v, "on_BottomButton_AllPhotoForward_clicked"); },
                       [v, photos]() {
                           return v->uprightDone() >= photos &&
                                  QThreadPool::globalInstance()->activeThreadCount() == 0;
                       },
                       photos);
    }

    // ---- the full-screen view ----

    // The next page: the key, then the mouse near the foot (the position is shown).
    Figure fullScreenPage() {
        waitIcons();
        ImageData::getInstance()->setCurrentIndex(0, SeleAll);
        auto* full = new FullScreenView(nullptr);
        m_full.reset(full);
        full->resize(1000, 800);
        full->show();
        waitFor([full]() { return full->pool()->activeThreadCount() == 0; });
        QCoreApplication::processEvents();
        const QString next = ImageData::getInstance()->getSeleImages().value(1).getName();
        return measure(
            [full]() {
                const HotKey key = Config::hotKeys[HotKeySlot::Next];
                QKeyEvent press(QEvent::KeyPress, key.key, Qt::KeyboardModifiers(key.modifier));
                QApplication::sendEvent(full, &press);
                QKeyEvent release(QEvent::KeyRelease, key.key, Qt::KeyboardModifiers(key.modifier));
                QApplication::sendEvent(full, &release);
                full->receiveMouseMove(10, full->height() - 10);
            },
            [full, next]() {
                if (full->currentName() != next || full->pool()->activeThreadCount() != 0)
                    return false;
                // The page's picture, read, is delivered.
                QCoreApplication::sendPostedEvents();
                return true;
            });
    }

    // ---- the upload list ----

    Figure uploadList(int rows) {
        waitIcons();
        return measure(
            [this]() {
                m_upload = std::make_unique<UploadPhotoListDialog>(nullptr);
                m_upload->show();
            },
            [this, rows]() { return m_upload->items().size() == rows; });
    }

    void closeAll() {
        m_full.reset();
        m_upload.reset();
        m_view.reset();
        m_panel.reset();
        QCoreApplication::processEvents();
    }

    QStringList boxes() const { return m_boxes.texts(); }
    // The actions the stand-in had no answer for.
    QStringList unanswered() {
        QStringList actions;
        for (const standin::Request& r : m_standIn->requests()) {
            if (!m_answered.contains(r.a) && !actions.contains(r.m + QLatin1Char('/') + r.a))
                actions << r.m + QLatin1Char('/') + r.a;
        }
        return actions;
    }

private:
    SlowShare& m_share;
    BoxRecorder m_boxes;
    StandInFixture m_standIn;
    QMutex m_lock;
    QStringList m_answered{"getcutsize",     "getorderpic",     "getpicpath",        "putMoveImg",
                           "updateorderpic", "getorderpicmark", "updateorderpicmark"};
    QString m_picpath;
    std::unique_ptr<PhotoOperation> m_panel;
    std::unique_ptr<PhotoView> m_view;
    std::unique_ptr<FullScreenView> m_full;
    std::unique_ptr<UploadPhotoListDialog> m_upload;
};

// The figures of one pass.
struct Pass {
    Figure open5000, switchRejected, switchFine, numbers, fullScreen, reject, restore, upload, upright,
        reload5000;
};

QString ms(double v) {
    return QString::number(v, 'f', 1);
}

}  // namespace

int main(int argc, char** argv) {
    setDefaultLoggingRules();
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    QApplication app(argc, argv);
    QTextStream out(stdout);
    out.setCodec("UTF-8");
    const int delayMs = argc > 1 ? QString(argv[1]).toInt() : 5;

    QTemporaryDir dir;
    const QString backing = dir.path() + QStringLiteral("/backing");
    const QString mountPoint = dir.path() + QStringLiteral("/mnt");
    // The order of the album actions: its photos with their 1000-pixel copies.
    const QStringList names = photoNames(QStringLiteral("IMG"), kPhotos);
    fixtures::makeOrderFolder(backing + QStringLiteral("/order"), {{QStringLiteral("照片"), names},
                                                                   {QStringLiteral("成品"), names},
                                                                   {QStringLiteral("成品缩略图"), names},
                                                                   {QStringLiteral("汰片"), QStringList()}});
    // The large order.
    fixtures::makeOrderFolder(backing + QStringLiteral("/big"),
                              {{QStringLiteral("成品"), photoNames(QStringLiteral("BIG"), kBigOrder)}});
    // The large order with the icon copy of every photo, refreshed once per pass.
    const QStringList reloadNames = photoNames(QStringLiteral("RE"), kBigOrder);
    for (const char* order : {"/reload0", "/reload1"})
        fixtures::makeOrderFolder(
            backing + QLatin1String(order),
            {{QStringLiteral("成品"), reloadNames}, {QStringLiteral("成品缩略图100"), reloadNames}});
    // The upload: every other finished photo without its 1000-pixel copy.
    const QStringList uploadNames = photoNames(QStringLiteral("UP"), kUploadRows);
    QStringList copied;
    for (int i = 0; i < uploadNames.size(); i += 2)
        copied << uploadNames.at(i);
    fixtures::makeOrderFolder(backing + QStringLiteral("/upload"), {{QStringLiteral("成品"), uploadNames},
                                                                    {QStringLiteral("成品缩略图"), copied}});
    // 全部转正: camera-sized photos of about 10 MB lying on their side, one order per pass.
    const QByteArray sideways =
        fixtures::withExifOrientation(fixtures::cameraLikeJpeg(QSize(6000, 4000), 7, 95), 6);
    const QStringList uprightNames = photoNames(QStringLiteral("TURN"), kUprightPhotos);
    for (const char* order : {"/upright0", "/upright1"}) {
        fixtures::makeOrderFolder(backing + QLatin1String(order), {{QStringLiteral("成品"), QStringList()}});
        for (const QString& name : uprightNames) {
            QFile f(backing + QLatin1String(order) + QStringLiteral("/成品/") + name);
            if (!f.open(QIODevice::WriteOnly) || f.write(sideways) != sideways.size())
                out << "cannot write " << f.fileName() << "\n";
        }
    }
    QDir().mkpath(mountPoint);

    SlowShare share;
    QString why;
    if (!share.mount(backing, mountPoint, &why)) {
        out << "SKIP bench_slowshare: FUSE cannot mount here (" << why << ")\n";
        return 0;
    }
    const QString root = mountPoint + QLatin1Char('/');
    share.watchThread(long(::gettid()));
    out << "orders on a FUSE passthrough at " << mountPoint << QStringLiteral(" (photos of 全部转正: ")
        << QString::number(sideways.size() / 1e6, 'f', 1) << " MB), load average " << loadAverage() << "\n";
    out.flush();

    const int delays[2] = {0, delayMs};
    Pass passes[2];
    bool ok = true;
    {
        Bench bench(share);
        // The first window of the process sets up what every later one shares (styles,
        // fonts): that is no part of an action.
        bench.open(root + QStringLiteral("order/"), kPhotos);
        bench.numbers();
        bench.fullScreenPage();
        bench.closeAll();
        for (int d = 0; d < 2; ++d) {
            share.setDelayUs(delays[d] * 1000);
            Pass& p = passes[d];
            p.open5000 = bench.open(root + QStringLiteral("big/"), kBigOrder);

            p.upload = p.open5000.ok ? bench.open(root + QStringLiteral("upload/"), kUploadRows) : Figure();
            if (p.upload.ok)
                p.upload = bench.uploadList(kUploadRows);

            bench.open(root + QStringLiteral("order/"), kPhotos);
            p.switchRejected = bench.load(QStringLiteral("汰片"), 0);
            p.switchFine = bench.load(QStringLiteral("成品"), kPhotos);
            p.numbers = bench.numbers();
            p.fullScreen = bench.fullScreenPage();
            bench.closeAll();

            const Figure reopened = bench.open(root + QStringLiteral("order/"), kPhotos);
            if (reopened.ok) {
                p.reject = bench.press(Qt::Key_Delete, kMoved, kPhotos - kMoved);
                if (p.reject.ok && bench.load(QStringLiteral("汰片"), kMoved).ok)
                    p.restore = bench.press(Qt::Key_Return, kMoved, 0);
            }

            if (bench
                    .open(root + (d == 0 ? QStringLiteral("reload0/") : QStringLiteral("reload1/")),
                          kBigOrder)
                    .ok)
                p.reload5000 = bench.reload(kBigOrder);
            bench.closeAll();

            const QString turned =
                root + (d == 0 ? QStringLiteral("upright0/") : QStringLiteral("upright1/"));
            if (bench.open(turned, kUprightPhotos).ok)
                p.upright = bench.upright(kUprightPhotos);
            bench.closeAll();

            out << delays[d]
                << " ms per operation (stall / whole action / share operations, on the GUI thread):\n";
            const auto line = [&out](const char* what, const Figure& f) {
                out << "  " << QString::fromUtf8(what) << ": " << (f.ok ? "" : "NOT DONE ") << ms(f.stallMs)
                    << " ms / " << ms(f.wallMs) << " ms / " << ms(f.opsPer) << ", " << f.guiOps << "\n";
            };
            line("open 5000", p.open5000);
            line("upload list 300", p.upload);
            line("switch to 汰片", p.switchRejected);
            line("switch to 成品", p.switchFine);
            line("numbers", p.numbers);
            line("full-screen page", p.fullScreen);
            line("reject 100 (operations per photo)", p.reject);
            line("restore 100 (operations per photo)", p.restore);
            line("全部转正 (operations per photo)", p.upright);
            line("刷新 5000, first screen of icons", p.reload5000);
            out.flush();
            ok = ok && p.open5000.ok && p.switchFine.ok && p.reject.ok && p.restore.ok;
        }
        for (const QString& box : bench.boxes())
            out << "  box shown: " << box << "\n";
        for (const QString& action : bench.unanswered())
            out << "  not answered: " << action << "\n";
        share.setDelayUs(0);
    }
    if (qEnvironmentVariableIsSet("SLOWSHARE_LOG")) {
        for (const QString& line : share.watchedLog())
            out << "  GUI thread: " << line << "\n";
    }
    share.unmount();

    const QString load = loadAverage();
    const Pass& slow = passes[1];
    const Pass& fast = passes[0];
    const auto verdict = [&](const char* name, double figure, double reference, double goal, bool done,
                             const QString& also = QString()) {
        const bool met = done && figure >= 0 && figure <= goal;
        out << "VERDICT " << name << ' ' << ms(figure) << ' ' << goal << ' ' << (met ? "met" : "missed")
            << " (load " << load << ")  at 0 ms: " << ms(reference) << also << "\n";
    };
    const auto stall = [&](const char* name, const Figure& s, const Figure& f) {
        verdict(name, s.stallMs, f.stallMs, 50, s.ok,
                QStringLiteral("; whole action %1 ms (at 0 ms %2 ms)").arg(ms(s.wallMs), ms(f.wallMs)));
    };
    stall("share_upload_list_stall_ms", slow.upload, fast.upload);
    Figure switched = slow.switchFine;
    switched.stallMs = qMax(slow.switchFine.stallMs, slow.switchRejected.stallMs);
    switched.ok = slow.switchFine.ok && slow.switchRejected.ok;
    Figure switchedFast = fast.switchFine;
    switchedFast.stallMs = qMax(fast.switchFine.stallMs, fast.switchRejected.stallMs);
    stall("share_album_switch_stall_ms", switched, switchedFast);
    stall("share_numbers_stall_ms", slow.numbers, fast.numbers);
    stall("share_fullscreen_page_stall_ms", slow.fullScreen, fast.fullScreen);
    stall("share_open5000_stall_ms", slow.open5000, fast.open5000);
    verdict("share_move_ops", slow.reject.opsPer, fast.reject.opsPer, 3, slow.reject.ok);
    verdict("share_reject100_ms", slow.reject.wallMs, fast.reject.wallMs, 1500, slow.reject.ok,
            QStringLiteral("; stall %1 ms").arg(ms(slow.reject.stallMs)));
    verdict("share_reload5000_first_icons_ms", slow.reload5000.wallMs, fast.reload5000.wallMs, 3000,
            slow.reload5000.ok, QStringLiteral("; stall %1 ms").arg(ms(slow.reload5000.stallMs)));
    verdict("share_upright_ops", slow.upright.opsPer, fast.upright.opsPer, 60, slow.upright.ok,
            QStringLiteral("; whole action %1 ms").arg(ms(slow.upright.wallMs)));
    return ok ? 0 : 1;
}
