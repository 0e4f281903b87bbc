// The demo stand-in: serves the sample studio on loopback until it is stopped.
#include "demostudio.h"
#include "standin.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

#include <csignal>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Local stand-in for the studio web service, serving a sample studio.");
    parser.addHelpOption();
    QCommandLineOption portOption("port", "Port to listen on (loopback).", "port", "18080");
    QCommandLineOption dataOption("data", "Folder for the generated sample order folders.", "dir",
                                  QDir::current().filePath(".demo"));
    // For trying a submit whose answer is lost: the next submit (提交选片结果 or 快递单) is
    // answered by a gateway's status or a cut connection, before the service has it, or
    // with "+ran" after the service has done it.
    QCommandLineOption loseSubmitOption(
        "lose-submit",
        "Lose the answer of the next submit: 502, 504 or cut, each optionally "
        "followed by +ran (the service does the submit first).",
        "how");
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.addOption(loseSubmitOption);
    parser.process(app);

    standin::Server server;
    standin::DemoStudio studio(QDir(parser.value(dataOption)).absolutePath());
    studio.install(server);
    if (parser.isSet(loseSubmitOption)) {
        const QString how = parser.value(loseSubmitOption);
        const QString way = how.section('+', 0, 0);
        const bool ran = how.section('+', 1) == QLatin1String("ran");
        if ((way != "502" && way != "504" && way != "cut") || (how.contains('+') && !ran)) {
            QTextStream(stderr) << "stand-in: --lose-submit takes 502, 504 or cut, optionally with +ran\n";
            return 1;
        }
        standin::Reply lost =
            way == QLatin1String("cut")
                ? standin::Reply::closed()
                : standin::Reply::httpError(way.toInt(), "<html><body>gateway</body></html>");
        if (ran)
            lost.afterRunning();
        server.script("order", "updategetphotodate2", lost);
    }
    if (!server.start("127.0.0.1", parser.value(portOption).toInt())) {
        QTextStream(stderr) << "stand-in: cannot listen on port " << parser.value(portOption) << "\n";
        return 1;
    }
    // Made once the server listens, so a client started meanwhile is not kept waiting.
    if (!studio.makeSampleVideos())
        QTextStream(stderr) << "stand-in: the sample videos could not be made (gst-launch-1.0 missing?)\n";
    QTextStream(stdout) << "stand-in web service listening on " << server.baseUrl()
                        << " (sample user: " << standin::DemoStudio::userName() << " / "
                        << standin::DemoStudio::password() << ")" << Qt::endl;
    std::signal(SIGINT, [](int) { QCoreApplication::quit(); });
    std::signal(SIGTERM, [](int) { QCoreApplication::quit(); });
    return app.exec();
}
