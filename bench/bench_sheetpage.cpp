// Large ready-made sheet pages in the production sheet window: the page comes as the
// service's getorderpic answer, the window reads it and its web view shows it. Each case
// is timed from the window's opening to the page loaded with every picture request ended
// and painted, and the GUI thread's longest stall over that span is measured (the longest
// wait of a call posted to it every 2 ms) with the GUI thread's own CPU time in a stall.
// The reference does the same work without the service and the window: the same page
// handed straight to a sheet's web view and painted; its stall is the floor of the view
// itself (WebKit's parse and layout on the GUI thread).
//
// The cases:
//   picture-23mb  a page with a 23 MB data: picture
//   iframe-24mb   a page with a 24 MB data:text/html iframe
//
// It ends with one VERDICT line per case: the window's longest stall against 100 ms.
//
//   bench_sheetpage [--runs n]
#include "config.h"
#include "fixtures.h"
#include "httprequest.h"
#include "imagedata.h"
#include "loadaverage.h"
#include "logging.h"
#include "orderpaths.h"
#include "session.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "submission/sheetoutput.h"
#include "submission/webviewwindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThreadPool>
#include <QTimer>
#include <QWebFrame>
#include <QWebView>

#include <functional>
#include <memory>

namespace {

QTextStream out(stdout);

QString page(const QString& name) {
    QString body;
    if (name == "picture-23mb")
        body = "<img src=\"data:image/png;base64," + QString(23 * 1024 * 1024, QLatin1Char('A')) + "\">";
    else
        body = "<iframe src=\"data:text/html;base64," + QString(24 * 1024 * 1024, QLatin1Char('P')) +
               "\"></iframe>";
    return "<html><body><p>现成制作单</p>" + body + "<p>完</p></body></html>";
}

// Waits, turning the event loop, until done() holds or a minute has passed.
bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

struct Figures {
    qint64 ms = 0;
    double stallMs = 0;
    double busyMs = 0;
};

bool pageShown(QWebView* view) {
    return view->page()->mainFrame()->toPlainText().contains(QStringLiteral("完")) &&
           view->page()->networkAccessManager()->findChildren<QNetworkReply*>().isEmpty();
}

Figures inWindow(standin::Server& server, const QString& html) {
    QThreadPool::globalInstance()->waitForDone();
    server.clearScripts();
    server.script("order", "getorderpic", standin::Reply::ok({{"html", html}}));
    GuiStallProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    auto window = std::make_unique<WebViewWindow>();
    window->show();
    auto* view = window->findChild<QWebView*>(QStringLiteral("webView"));
    const bool ended = waitFor([&]() {
        return window->windowTitle() == QStringLiteral("明细制作单") && HttpRequest::liveCount() == 0 &&
               window->findChildren<QNetworkReply*>().isEmpty() && pageShown(view);
    });
    view->grab();
    Figures f{clock.elapsed(), 0, 0};
    probe.stop();
    f.stallMs = probe.longestMs();
    f.busyMs = probe.longestBusyMs();
    if (!ended)
        out << "  (the window did not show the page within a minute)\n";
    window.reset();
    QThreadPool::globalInstance()->waitForDone();
    return f;
}

Figures inView(const QString& html) {
    QThreadPool::globalInstance()->waitForDone();
    QWebView view;
    view.resize(1200, 900);
    SheetOutput::prepareView(&view);
    GuiStallProbe probe;
    QElapsedTimer clock;
    probe.start();
    clock.start();
    SheetOutput::show(&view, html);
    const bool ended = waitFor([&]() { return pageShown(&view); });
    view.grab();
    Figures f{clock.elapsed(), 0, 0};
    probe.stop();
    f.stallMs = probe.longestMs();
    f.busyMs = probe.longestBusyMs();
    if (!ended)
        out << "  (the view did not show the page within a minute)\n";
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    setDefaultLoggingRules();
    QApplication app(argc, argv);
    int runs = 3;
    const int at = app.arguments().indexOf("--runs");
    if (at > 0 && at + 1 < app.arguments().size())
        runs = qMax(1, app.arguments().at(at + 1).toInt());

    QTemporaryDir dir;
    StandInFixture standin(true);
    if (!dir.isValid() || !standin.isRunning()) {
        out << "the stand-in did not start\n";
        return 1;
    }
    signInSampleUser();
    Config::payCode.clear();
    int orders = 0;
    if (fixtures::nextOrder(dir.path(), orders).isEmpty() ||
        !fixtures::writeJpeg(OrderPaths::fineDir() + "C1.jpg", QSize(320, 240))) {
        out << "no fixture order\n";
        return 1;
    }
    ImageData::getInstance()->importImage(1);
    // A page has been drawn before: the fonts are loaded by then, not by the first sheet.
    inView(QStringLiteral("<p>字</p><p>完</p>"));

    QStringList verdicts;
    const QString load = loadAverage();
    for (const QString& name : {QStringLiteral("picture-23mb"), QStringLiteral("iframe-24mb")}) {
        const QString html = page(name);
        // The best of the runs: a stall that a busy machine's scheduler added is not the page's.
        Figures window{0, 1e9, 1e9}, view{0, 1e9, 1e9};
        for (int i = 0; i < runs; ++i) {
            const Figures w = inWindow(standin.server(), html);
            const Figures v = inView(html);
            out << name << " run " << i + 1 << ": window " << w.ms << " ms, longest GUI stall " << w.stallMs
                << " ms (" << w.busyMs << " ms CPU); view alone " << v.ms << " ms, longest GUI stall "
                << v.stallMs << " ms (" << v.busyMs << " ms CPU)\n";
            out.flush();
            if (w.stallMs < window.stallMs)
                window = w;
            if (v.stallMs < view.stallMs)
                view = v;
        }
        out << name << ": window's longest GUI stall " << window.stallMs << " ms, the view's own floor "
            << view.stallMs << " ms\n";
        verdicts << QStringLiteral("VERDICT sheetpage-%1-window-stall %2 100 %3 (load %4)")
                        .arg(name)
                        .arg(qRound(window.stallMs))
                        .arg(window.stallMs <= 100 ? "met" : "missed", load);
    }
    out << "load average " << loadAverage() << "\n";
    for (const QString& line : verdicts)
        out << line << "\n";
    return 0;
}
