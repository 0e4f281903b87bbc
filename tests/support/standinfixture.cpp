/*
 * Brings up the loopback service, points the client's URL table at it, and undoes both when the
 * fixture goes. The demo answers are installed before the server starts, so no request can arrive
 * ahead of them. On the way out the server stops first, then the old URLs return, then the folder
 * goes.
 */
#include "standinfixture.h"

#include "config.h"
#include "demostudio.h"
#include "formbody.h"
#include "httprequest.h"
#include "tempfolder.h"

#include <QSignalSpy>
#include <QTemporaryDir>

QJsonObject postAndWait(const QString& url, const FormBody& body) {
    QObject asker;
    HttpRequest* request = HttpRequest::startNetRequest(url, body, false, &asker);
    QSignalSpy spy(request, &HttpRequest::netSuccessInfo);
    if (!spy.wait(kHangLimitMs))
        return QJsonObject();
    return spy.at(0).at(0).toJsonObject();
}

StandInFixture::StandInFixture(bool withDemo, const QString& demoDataDir, int idleLimit) {
    if (withDemo) {
        m_demoDir = demoDataDir;
        if (m_demoDir.isEmpty()) {
            auto* dir = new QTemporaryDir();
            m_tempDir = dir;
            m_demoDir = dir->path();
        }
        m_studio.reset(new standin::DemoStudio(m_demoDir));
        m_studio->install(m_server);
    }
    if (idleLimit > 0)
        m_server.setIdleLimit(idleLimit);
    m_running = m_server.start();
    // Read before rebuildUrls, because the destructor hands this value back to it.
    m_previousServerUrl = Config::serverUrl;
    Config::rebuildUrls(m_server.baseUrl());
}

StandInFixture::~StandInFixture() {
    m_server.stop();
    Config::rebuildUrls(m_previousServerUrl);
    // The sample order's folder may still be written by the picture jobs of a window just
    // closed: they end before it goes.
    auto* dir = static_cast<QTemporaryDir*>(m_tempDir);
    removeTemporaryDir(dir);
    delete dir;
}

standin::Request StandInFixture::last(const QString& action) const {
    const QList<standin::Request> all = m_server.requests(action);
    // last() needs a non-empty list, so an action never requested gives a default Request.
    return all.isEmpty() ? standin::Request() : all.last();
}
