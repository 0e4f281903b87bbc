/*
 * Creates the data folder and registers the studio's answers area by area on one server; many
 * handlers capture this object, so it must live as long as requests are served.
 */
#include "demostudio.h"

#include <QDir>

namespace standin {

DemoStudio::DemoStudio(const QString& dataDir) : m_dataDir(dataDir) {
    QDir().mkpath(m_dataDir);
}

void DemoStudio::install(Server& server) {
    installUrgency(server);
    installSignin(server);
    installOrderFolders(server);
    installOrderPics(server);
    installCalendar(server);
    installCutSizes(server);
    installMarks(server);
    installWorkspace(server);
    installVideos(server);
    installProducts(server);
    installOrderDetail(server);
    installN8(server);
    m_express.install(server);
    // Deletes the "uploads" folder before adding its route, so files kept by an earlier run are
    // gone.
    installUploads(server);
    installSheets(server);
    installPackage(server);
    installSubmit(server);
}

}  // namespace standin
