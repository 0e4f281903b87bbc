// Ready-made sheets with hostile pictures, shown in a sheet window's web view and saved as
// a PDF, each timed from the user's action to its end: the page loaded, every picture
// request ended and the page painted viewport by viewport (as the user scrolls through
// it); the PDF written. Over the same span it measures the longest stall of the GUI thread
// (a 5 ms timer's longest gap), the GUI thread's own CPU time within that gap (on a busy
// machine the wall time of a stall also holds the time the thread waited for a core), and
// the memory added (the peak resident size, reset before each case, less the resident size
// at its start).
//
// The cases:
//   large-24      24 camera-sized pictures (4096 x 4096 JPEGs), each within a picture's caps
//   scans-3000    a progressive JPEG whose last scan repeats 3000 times
//   http-12000    a 12000 x 12000 PNG from the service
//   comments      pictures of 25 megapixels behind "<!-->", "--!>" and "<!--->"
//   page-23mb     a page of 23 MB, nearly all of it one data: address
//
// It ends with two VERDICT lines per case and output (screen, pdf): the stall against
// 100 ms and the memory against 300 MB.
//
//   bench_sheetbudget [--cases name[,name...]]
#include "fixtures.h"
#include "loadaverage.h"
#include "logging.h"
#include "standinfixture.h"
#include "submission/sheetaccess.h"
#include "submission/sheetoutput.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>
#include <QWebView>

#include <functional>
#include <memory>

#include <time.h>

namespace {

QTextStream out(stdout);

// A value of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The CPU time the calling thread has used, in milliseconds.
qint64 threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The longest gap between the turns of a 5 ms timer on the GUI thread, from start() on,
// and the GUI thread's CPU time in that gap.
class StallProbe : public QObject {
public:
    StallProbe() {
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this]() { turn(); });
    }
    void start() {
        m_longest = 0;
        m_longestCpu = 0;
        m_since.start();
        m_cpuAt = threadCpuMs();
        m_timer.start();
    }
    qint64 stop() {
        turn();
        m_timer.stop();
        return m_longest;
    }
    qint64 longestCpu() const { return m_longestCpu; }

private:
    void turn() {
        const qint64 gap = m_since.restart();
        const qint64 cpu = threadCpuMs();
        if (gap > m_longest) {
            m_longest = gap;
            m_longestCpu = cpu - m_cpuAt;
        }
        m_cpuAt = cpu;
    }

    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
    qint64 m_longestCpu = 0;
    qint64 m_cpuAt = 0;
};

struct Figures {
    qint64 ms = 0;
    qint64 stallMs = 0;
    qint64 stallCpuMs = 0;
    qint64 addedMb = 0;
};

// Runs one user action, measured; the action calls done() when it has ended.
Figures measure(StallProbe& probe, const std::function<void(std::function<void()>)>& action) {
    QThreadPool::globalInstance()->waitForDone();
    resetPeak();
    const qint64 before = statusKb("VmRSS:");
    QEventLoop loop;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    bool ended = false;
    action([&]() {
        ended = true;
        loop.quit();
    });
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    if (!ended)
        loop.exec();
    Figures f;
    f.ms = clock.elapsed();
    f.stallMs = probe.stop();
    f.stallCpuMs = probe.longestCpu();
    f.addedMb = (statusKb("VmHWM:") - before) / 1024;
    if (!ended)
        out << "  (did not end within 180 s)\n";
    return f;
}

// Shows html in a fresh sheet view and paints it viewport by viewport, one per turn of
// the event loop, once the page and all its pictures have loaded.
void showSheet(const QString& html, const QString& sheetDir, std::function<void()> done) {
    auto* view = new QWebView;
    view->resize(1200, 900);
    SheetOutput::prepareView(view);
    SheetNetworkAccess::of(view)->setSheetDir(sheetDir);
    auto paintFrom = std::make_shared<std::function<void(int)>>();
    *paintFrom = [view, paintFrom, done](int y) {
        QWebFrame* frame = view->page()->mainFrame();
        const QSize contents = frame->contentsSize();
        if (y >= contents.height()) {
            view->deleteLater();
            *paintFrom = nullptr;
            done();
            return;
        }
        view->page()->setViewportSize(QSize(1200, 900));
        frame->setScrollPosition(QPoint(0, y));
        QImage image(1200, 900, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        frame->render(&painter);
        painter.end();
        const auto next = paintFrom;
        QTimer::singleShot(0, view, [next, y]() {
            if (*next)
                (*next)(y + 900);
        });
    };
    auto waitIdle = std::make_shared<std::function<void()>>();
    *waitIdle = [view, waitIdle, paintFrom]() {
        if (!view->findChildren<QNetworkReply*>().isEmpty() ||
            !view->page()->networkAccessManager()->findChildren<QNetworkReply*>().isEmpty()) {
            QTimer::singleShot(20, view, [waitIdle]() { (*waitIdle)(); });
            return;
        }
        *waitIdle = nullptr;
        (*paintFrom)(0);
    };
    QObject::connect(view, &QWebView::loadFinished, view, [waitIdle](bool) {
        if (*waitIdle)
            (*waitIdle)();
    });
    SheetOutput::show(view, html);
}

// The application, naming each event of the GUI thread that takes more than 50 ms (the
// outermost dispatch only), so a stall shows where it comes from.
class ProbedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu = threadCpuMs();
        const int type = event->type();
        const QString what =
            QLatin1String(receiver->metaObject()->className()) + QLatin1Char(' ') + receiver->objectName();
        const bool result = QApplication::notify(receiver, event);
        --m_depth;
        if (clock.elapsed() > 50)
            out << "  slow event " << type << " to " << what << ": " << clock.elapsed() << " ms ("
                << threadCpuMs() - cpu << " ms CPU)\n";
        return result;
    }

private:
    int m_depth = 0;
};

}  // namespace

int main(int argc, char** argv) {
    setDefaultLoggingRules();
    ProbedApplication app(argc, argv);
    QStringList cases{"large-24", "scans-3000", "http-12000", "comments", "page-23mb"};
    const int at = app.arguments().indexOf("--cases");
    if (at > 0 && at + 1 < app.arguments().size())
        cases = app.arguments().at(at + 1).split(',');

    QTemporaryDir dir;
    const QString sheetDir = dir.path() + "/1700000000000/";
    QDir().mkpath(sheetDir);
    StandInFixture standin;
    if (!standin.isRunning()) {
        out << "the stand-in did not start\n";
        return 1;
    }

    const auto page = [](const QString& body) {
        return "<html><body><p>现成制作单</p>" + body + "<p>完</p></body></html>";
    };
    QList<QPair<QString, QString>> sheets;  // name, html
    for (const QString& name : cases) {
        QString body;
        if (name == "large-24") {
            const QByteArray camera = fixtures::cameraLikeJpeg(QSize(4096, 4096), 11);
            for (int i = 0; i < 24; ++i) {
                const QString file = sheetDir + QStringLiteral("P%1.jpg").arg(i);
                fixtures::putFile(file, camera);
                body += "<img src=\"" + QUrl::fromLocalFile(file).toString() + "\">";
            }
        } else if (name == "scans-3000") {
            body = "<img src=\"data:image/jpeg;base64," + fixtures::progressiveJpeg(3000).toBase64() + "\">";
        } else if (name == "http-12000") {
            QImage huge(12000, 12000, QImage::Format_Grayscale8);
            huge.fill(0);
            const QByteArray png = encoded(huge, "PNG");
            huge = QImage();
            out << "12000 x 12000 PNG: " << png.size() / 1024 << " KB\n";
            for (int i = 0; i < 4; ++i)
                standin.server().scriptPath("/pic/huge.png", standin::Reply::picture(png));
            body = "<img src=\"" + standin.baseUrl() + "/pic/huge.png\">";
        } else if (name == "comments") {
            QImage bomb(5000, 5000, QImage::Format_Grayscale8);
            bomb.fill(0);
            const QString address =
                "data:image/png;base64," + QString::fromLatin1(encoded(bomb, "PNG").toBase64());
            body = "<!--><img src=\"" + address + "\"><!-- x --!><img src=\"" + address +
                   "\"><!---><img src=\"" + address + "\"><!-- -->";
        } else if (name == "page-23mb") {
            body = "<img src=\"data:image/png;base64," + QString(23 * 1024 * 1024, QLatin1Char('A')) + "\">";
        } else {
            out << "unknown case " << name << "\n";
            return 1;
        }
        sheets.append({name, page(body)});
    }

    // A window of the client has drawn text before any sheet opens: the fonts are loaded
    // by then, not by the first sheet.
    {
        QEventLoop loop;
        showSheet(page(QString()), sheetDir, [&loop]() { loop.quit(); });
        loop.exec();
    }

    StallProbe probe;
    QStringList verdicts;
    const QString load = loadAverage();
    for (const auto& sheet : sheets) {
        const Figures screen =
            measure(probe, [&](std::function<void()> done) { showSheet(sheet.second, sheetDir, done); });
        const QString pdfFile = dir.path() + "/" + sheet.first + ".pdf";
        const Figures pdf = measure(probe, [&](std::function<void()> done) {
            SheetOutput::startSavePdf(nullptr, pdfFile, sheet.second, sheetDir, [done](bool) { done(); });
        });
        for (const auto& run :
             {qMakePair(QStringLiteral("screen"), screen), qMakePair(QStringLiteral("pdf"), pdf)}) {
            out << sheet.first << " " << run.first << ": " << run.second.ms << " ms, longest GUI stall "
                << run.second.stallMs << " ms (" << run.second.stallCpuMs << " ms of it on the CPU), +"
                << run.second.addedMb << " MB\n";
            verdicts << QStringLiteral("VERDICT %1-%2-stall %3 100 %4 (load %5)")
                            .arg(sheet.first, run.first)
                            .arg(run.second.stallMs)
                            .arg(run.second.stallMs <= 100 ? "met" : "missed", load);
            verdicts << QStringLiteral("VERDICT %1-%2-memory %3 300 %4 (load %5)")
                            .arg(sheet.first, run.first)
                            .arg(run.second.addedMb)
                            .arg(run.second.addedMb <= 300 ? "met" : "missed", load);
        }
        out.flush();
    }
    out << "load average " << loadAverage() << "\n";
    for (const QString& line : verdicts)
        out << line << "\n";
    return 0;
}
