// A private X server with a window manager on it, for display tests that must see a
// window closed as under a real desktop: Xvfb picks a free display number itself and
// openbox manages it. Made before the application connects; the test's DISPLAY then
// names this server. Both programs end with the object (and with the test process).
#pragma once

#include <QString>

#include <sys/types.h>

class ManagedDisplay {
public:
    ManagedDisplay();
    ~ManagedDisplay();
    ManagedDisplay(const ManagedDisplay&) = delete;
    ManagedDisplay& operator=(const ManagedDisplay&) = delete;

    // Starts Xvfb (1920 x 1080) and openbox on it and sets DISPLAY; false, with the
    // reason, when either is missing or does not come up within 30 seconds.
    bool start();
    QString reason() const { return m_reason; }
    QString display() const { return m_display; }

private:
    bool startServer();
    bool startWindowManager(const QString& openbox);

    pid_t m_server = -1;
    pid_t m_windowManager = -1;
    QString m_display;
    QString m_reason;
    QString m_readyFile;
};
