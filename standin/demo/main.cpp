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
    parser.addOption(portOption);
    parser.addOption(dataOption);
    parser.process(app);

    standin::Server server;
    standin::DemoStudio studio(QDir(parser.value(dataOption)).absolutePath());
    studio.install(server);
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
