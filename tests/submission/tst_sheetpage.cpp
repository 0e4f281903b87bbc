// A large ready-made sheet page (a picture or an iframe of tens of megabytes inside a
// data: address) never holds the GUI thread: the service's answer is taken in slices and
// parsed off the GUI thread, the page is read and capped on a worker, and the view gets a
// page whose oversized data: addresses are empty. The page still shows its text, the
// oversized picture is a lost one on screen and in the PDF, and the GUI thread's longest
// stall is reported. The strict goal (100 ms on a quiet machine) is bench_sheetpage's.
#include "config.h"
#include "fixtures.h"
#include "httprequest.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "session.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "submission/sheetaccess.h"
#include "submission/sheetoutput.h"
#include "submission/webviewwindow.h"

#include <QBuffer>
#include <QImage>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QWebElement>
#include <QWebFrame>
#include <QWebView>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {

// The GUI thread's own CPU time in one stall: what a stall holds at any load. The old
// reading of a 24 MB answer on the GUI thread took well over a second of it.
constexpr double kBusyBoundMs = 150;
// The wall time of one stall: on a busy machine it also holds the time the GUI thread
// waited for a core, so only a hang-like stall fails.
constexpr double kStallBoundMs = 5000;

QByteArray smallPng() {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A ready-made sheet with a small picture that shows and, per the content, a data:
// address of tens of megabytes: a 23 MB picture, a 24 MB HTML iframe, or both.
QString readyMadePage(const QString& content) {
    QString body = "<p>现成制作单 DD20240001</p><img id=\"small\" src=\"data:image/png;base64," +
                   QString::fromLatin1(smallPng().toBase64()) + "\">";
    if (content.contains("picture"))
        body += "<img id=\"big\" src=\"data:image/png;base64," + QString(23 * 1024 * 1024, QLatin1Char('A')) +
                "\">";
    if (content.contains("iframe"))
        body += "<iframe id=\"frame\" src=\"data:text/html;base64," +
                QString(24 * 1024 * 1024, QLatin1Char('P')) + "\"></iframe>";
    return "<html><body>" + body + "<p>完</p></body></html>";
}

QString run(const QString& program, const QStringList& args) {
    QProcess process;
    process.start(program, args);
    process.waitForFinished(kHangLimitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

void report(const char* what, const GuiStallProbe& probe) {
    qInfo("%s %s: longest GUI stall %.1f ms, %.1f ms of it on the GUI thread's CPU", QTest::currentDataTag(),
          what, probe.longestMs(), probe.longestBusyMs());
    QVERIFY2(probe.longestBusyMs() < kBusyBoundMs, qPrintable(QString::number(probe.longestBusyMs())));
    QVERIFY2(probe.longestMs() < kStallBoundMs, qPrintable(QString::number(probe.longestMs())));
}

// What the page shows once it has loaded: its text, the small picture at its size and
// the oversized picture as a lost one.
void checkShown(QWebFrame* frame, const QString& content) {
    QTRY_VERIFY_WITH_TIMEOUT(frame->toPlainText().contains(QStringLiteral("完")), 60000);
    QVERIFY(frame->toPlainText().contains(QStringLiteral("现成制作单")));
    QTRY_COMPARE_WITH_TIMEOUT(frame->findFirstElement("#small").geometry().size(), QSize(40, 30), 60000);
    if (content.contains("picture")) {
        const QSize big = frame->findFirstElement("#big").geometry().size();
        QVERIFY2(big.width() < 100 && big.height() < 100,
                 qPrintable(QString("%1x%2").arg(big.width()).arg(big.height())));
    }
    if (content.contains("iframe")) {
        // The iframe is there, emptied: nothing of its payload reached the view.
        QVERIFY(!frame->findFirstElement("#frame").isNull());
        for (QWebFrame* child : frame->childFrames())
            QVERIFY(child->toHtml().size() < 1024);
        QVERIFY(frame->toHtml().size() < 1024 * 1024);
    }
}

}  // namespace

class TstSheetPage : public QObject {
    Q_OBJECT

    std::unique_ptr<StandInFixture> m_standin;
    QTemporaryDir m_root;
    int m_orders = 0;

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_standin = std::make_unique<StandInFixture>(true);
        QVERIFY(m_standin->isRunning());
        signInSampleUser();
        Config::payCode.clear();
        // A page has been drawn before: the fonts are loaded by then, not by the first sheet.
        QWebView view;
        SheetOutput::prepareView(&view);
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        SheetOutput::show(&view, QStringLiteral("<p>字</p>"));
        QVERIFY(loaded.wait(kHangLimitMs));
    }

    void cleanupTestCase() {
        QThreadPool::globalInstance()->waitForDone();
        m_standin.reset();
    }

    // The production sheet window, with the page as the service's getorderpic answer
    // (an answer holds at most 32 MB: one large address per page).
    void windowWithLargePage_data() {
        QTest::addColumn<QString>("content");
        QTest::newRow("23 MB data: picture") << "picture";
        QTest::newRow("24 MB data: iframe") << "iframe";
    }

    void windowWithLargePage() {
        QFETCH(QString, content);
        QVERIFY(!fixtures::nextOrder(m_root.path(), m_orders).isEmpty());
        QVERIFY(fixtures::writeJpeg(OrderPaths::fineDir() + "C1.jpg", QSize(320, 240)));
        ImageData::getInstance()->importImage(1);
        m_standin->server().clearScripts();
        m_standin->server().script("order", "getorderpic", Reply::ok({{"html", readyMadePage(content)}}));

        GuiStallProbe probe;
        probe.start();
        auto window = std::make_unique<WebViewWindow>();
        window->show();
        QTRY_COMPARE_WITH_TIMEOUT(window->windowTitle(), QStringLiteral("明细制作单"), 60000);
        QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, 60000);
        QTRY_VERIFY_WITH_TIMEOUT(window->findChildren<QNetworkReply*>().isEmpty(), 60000);
        QWebView* view = window->findChild<QWebView*>(QStringLiteral("webView"));
        checkShown(view->page()->mainFrame(), content);
        view->grab();
        probe.stop();
        report("shown", probe);
        QVERIFY(window->samepleresulthtml.size() > 23 * 1024 * 1024);

        // Saved as a PDF: laid out on a worker, by the same caps.
        QTemporaryDir out;
        const QString pdf = out.filePath("sheet.pdf");
        SheetOutput::setSaveDialogHook(
            [&](QWidget*, const QString&, const QString&, const QString&, QString*) { return pdf; });
        GuiStallProbe saving;
        saving.start();
        window->findChild<QPushButton*>("saveButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(pdf).size() > 0, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::sendPostedEvents();
        saving.stop();
        SheetOutput::setSaveDialogHook(nullptr);
        report("saved as PDF", saving);
        QVERIFY(run("pdftotext", {"-enc", "UTF-8", pdf, "-"}).contains(QStringLiteral("现成制作单")));
        // The small picture is in it, nothing of the oversized payload.
        QVERIFY(run("pdfimages", {"-list", pdf}).contains(QRegularExpression("\\bimage\\s+40\\s+30\\b")));
        QVERIFY(QFileInfo(pdf).size() < 1024 * 1024);

        window.reset();
        QThreadPool::globalInstance()->waitForDone();
    }

    // A page with both, straight in a sheet's web view (as a page from a file would be).
    void viewWithBoth() {
        QWebView view;
        view.resize(1000, 800);
        SheetOutput::prepareView(&view);
        QSignalSpy loaded(&view, &QWebView::loadFinished);
        QString page = readyMadePage("picture iframe");
        GuiStallProbe probe;
        probe.start();
        SheetOutput::show(&view, page);
        page.clear();
        QVERIFY(loaded.wait(kHangLimitMs));
        QTRY_VERIFY_WITH_TIMEOUT(
            view.page()->networkAccessManager()->findChildren<QNetworkReply*>().isEmpty(), 60000);
        checkShown(view.page()->mainFrame(), "picture iframe");
        view.grab();
        probe.stop();
        report("shown", probe);
        QThreadPool::globalInstance()->waitForDone();
    }
};

QTEST_MAIN(TstSheetPage)
#include "tst_sheetpage.moc"
