/*
 * Decides at construction whether this process becomes the listener for its executable's name. The
 * constructor derives the name first, because the probe and the listener both use it. Only when
 * the probe gets no connection is the server created, and each later connection is then accepted
 * and dropped from the event loop.
 */
#include "singleapplication.h"

#include "config.h"
#include "logging.h"

#include <QDebug>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QScreen>

#include <cstdio>
#include <memory>

SingleApplication::SingleApplication(int& argc, char** argv) : QApplication(argc, argv) {
    m_serverName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    checkRunning();
}

double SingleApplication::measureUiScale() {
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // 96 logical dots per inch give 1.0 and 144 give 1.5; without a screen g_uiScale keeps its
        // earlier value.
        g_uiScale = screen->logicalDotsPerInch() / 96.0;
        qCDebug(lcCore) << "Horizontal DPI:" << g_uiScale;
    } else {
        qCDebug(lcCore) << "Failed to get the primary screen.";
    }
    return g_uiScale;
}

bool SingleApplication::isListening() const {
    // The pointer stays null when another instance answered the probe.
    return m_localServer && m_localServer->isListening();
}

void SingleApplication::checkRunning() {
    std::unique_ptr<QLocalSocket> socket(new QLocalSocket());
    socket->connectToServer(m_serverName, QIODevice::ReadWrite);
    // Blocks construction for at most 500 ms.
    if (socket->waitForConnected(500)) {
        std::fprintf(stderr, "%s already running.\n", m_serverName.toLocal8Bit().constData());
        std::fflush(stderr);
        socket->close();
        return;
    }
    startLocalServer();
}

void SingleApplication::startLocalServer() {
    m_localServer = new QLocalServer(this);
    connect(m_localServer, &QLocalServer::newConnection, this, &SingleApplication::_newLocalConnection);
    if (!m_localServer->listen(m_serverName)) {
        if (m_localServer->serverError() == QAbstractSocket::AddressInUseError) {
            // A name left behind by an instance that ended without cleaning up; the probe
            // above found nobody answering on it.
            QLocalServer::removeServer(m_serverName);
            m_localServer->listen(m_serverName);
        }
    }
}

void SingleApplication::_newLocalConnection() {
    QLocalSocket* socket = m_localServer->nextPendingConnection();
    if (!socket)
        return;
    // Whatever arrives is discarded unread: being connected is all the probe needs.
    socket->waitForReadyRead(1000);
    delete socket;
}
