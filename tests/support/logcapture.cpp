/*
 * Diverts Qt's messages into a list while a capture lives; the handler is a plain function without
 * an object, so list and mutex are globals.
 */
#include "logcapture.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void record(QtMsgType, const QMessageLogContext&, const QString& message) {
    QMutexLocker lock(&g_mutex);
    g_lines << message;
}
}  // namespace

LogCapture::LogCapture() {
    {
        QMutexLocker lock(&g_mutex);
        // Emptied before the handler is installed, so no new line is lost.
        g_lines.clear();
    }
    g_previous = qInstallMessageHandler(record);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(g_previous);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::linesWith(const QString& text) const {
    QStringList out;
    // Searches a copy; g_mutex is not recursive, so holding it around lines() would deadlock.
    for (const QString& line : lines()) {
        if (line.contains(text))
            out << line;
    }
    return out;
}
