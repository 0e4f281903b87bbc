// Records every log line written while it lives (from any thread), so a test can read
// what the client logged. One capture at a time; the previous handler comes back when
// it ends.
#pragma once

#include <QString>
#include <QStringList>

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The lines that contain the text.
    QStringList linesWith(const QString& text) const;
};
