// An in-process stand-in web service on a free loopback port, with the client's URL
// table pointed at it for the life of the fixture.
#pragma once

#include "standin.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace standin {
class DemoStudio;
}

class FormBody;

// Posts a form body the way the client's simple requests do (HttpRequest) and waits
// for the answer: the reply object, or an empty object when none came.
QJsonObject postAndWait(const QString& url, const FormBody& body);

class StandInFixture {
public:
    // Starts the server; with withDemo the sample studio's answers are installed
    // (its order folders are generated under demoDataDir, a temporary folder by default).
    // idleLimit: the server's keep-alive limit in seconds, 0 for its default.
    explicit StandInFixture(bool withDemo = false, const QString& demoDataDir = QString(), int idleLimit = 0);
    ~StandInFixture();

    standin::DemoStudio* studio() { return m_studio.get(); }

    standin::Server& server() { return m_server; }
    standin::Server* operator->() { return &m_server; }
    bool isRunning() const { return m_running; }
    QString baseUrl() const { return m_server.baseUrl(); }

    // The last request recorded for an action, or an empty request.
    standin::Request last(const QString& action) const;

private:
    std::unique_ptr<standin::DemoStudio> m_studio;  // outlives the server that calls it
    standin::Server m_server;
    bool m_running = false;
    QString m_previousServerUrl;
    QString m_demoDir;
    void* m_tempDir = nullptr;
};
