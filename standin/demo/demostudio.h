// The sample studio that the demo stand-in serves: a user, two shops, orders in
// several states and what the client changes during the run. Each area of the web
// service installs its answers from a file of its own (demo_<area>.cpp).
#pragma once

#include "standin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QString>

namespace standin {

class DemoStudio {
public:
    // dataDir: where the sample order folders are generated (created when missing).
    explicit DemoStudio(const QString& dataDir);

    // Installs every demo answer on the server.
    void install(Server& server);

    static const char* userName() { return "demo"; }
    static const char* password() { return "demo123"; }

    QString dataDir() const { return m_dataDir; }

private:
    void installSignin(Server& server);

    QString m_dataDir;
    mutable QMutex m_mutex;
    QJsonArray m_orders;  // order records as the order search answers them
};

}  // namespace standin
