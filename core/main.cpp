// Start-up: the application object with its single-instance probe, the UI scale
// factor, and the sign-in window; the windows drive everything from there.
#include "audiooutput.h"
#include "config.h"
#include "core/x11/blockedclose.h"
#include "core/x11/modalhideguard.h"
#include "logging.h"
#include "retiredpool.h"
#include "singleapplication.h"
#include "startwindow.h"
#include "tcpnodelay.h"
#include "titlefit.h"
#include "unfinishedwork.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QWidget>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Icon and picture jobs free many mid-sized buffers while the GUI thread places
    // their results; with glibc's default the GUI thread keeps trimming the heap and
    // icons arrive in bursts. Keep up to 64 MB of freed heap for reuse instead.
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
    // Requests and uploads go out without Nagle's delay, from the first connection on.
    TcpNoDelay::install();
    // The players' sound output, before the first player starts GStreamer.
    AudioOutput::choose();
    QApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    SingleApplication app(argc, argv);
    setDefaultLoggingRules();
    SingleApplication::measureUiScale();
    ModalHideGuard::install();
    BlockedClose::install();
    // No window shows its title cut to "…" in its frame.
    TitleFit::fitEveryWindow();
    // Calendars and dates read in Chinese, whatever the workstation's own locale.
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // Qt's own buttons and dialogs (message-box buttons, file and print dialogs) in
    // Chinese too; without the translation files they stay in English.
    QTranslator qtTexts;
    if (qtTexts.load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qtTexts);

    std::unique_ptr<QWidget> start(makeStartWindow());
    start->show();
    const int code = app.exec();
    // The loop ended with work still under way (it never does when the last window
    // closes, which waits for that work): the saves and their requests end first.
    UnfinishedWork::finishBeforeExit();
    // Then the windows go, and what their picture jobs and the store's moves still do
    // ends while Qt's fonts, image readers and the application object are all still
    // there: no worker runs into the program's end.
    start.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    finishBackgroundWork();
    return code;
}
