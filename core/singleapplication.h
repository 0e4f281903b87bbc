// The application object. It looks for another running instance of the same
// executable over a local socket named after the executable's file name and, when it
// finds one, says so on standard error; either way the program starts as usual. The
// first instance keeps a local server so that later ones can find it.
#pragma once

#include <QApplication>
#include <QString>

class QLocalServer;

class SingleApplication : public QApplication {
    Q_OBJECT
public:
    SingleApplication(int& argc, char** argv);

    // Sets g_uiScale from the primary screen: its logical dots per inch divided by 96,
    // or 1.0 when there is no screen. Returns the factor.
    static double measureUiScale();

    QString serverName() const { return m_serverName; }
    // True when this instance listens for later ones.
    bool isListening() const;

private slots:
    void _newLocalConnection();

private:
    void checkRunning();
    void startLocalServer();

    QString m_serverName;
    QLocalServer* m_localServer = nullptr;
};
