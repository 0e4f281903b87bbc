/*
 * Starts the update program, ends the process and locates the N8 tool on Unix-like systems.
 * Callers reach this through Platform::instance(), which prefers an installed replacement; both
 * program lookups share findProgram.
 */
#include "platform.h"
#include "logging.h"

#include "serverpath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

namespace {
Platform* g_installed = nullptr;
}

Platform& Platform::instance() {
    static UnixPlatform unixPlatform;
    return g_installed ? *g_installed : unixPlatform;
}

void Platform::setInstance(Platform* platform) {
    g_installed = platform;
}

QString UnixPlatform::findProgram(const QString& name) {
    QStringList folders;
    // The application's folder is only known once a QCoreApplication exists; without one the
    // search starts at the working folder.
    if (QCoreApplication::instance())
        folders << QCoreApplication::applicationDirPath();
    folders << QDir::currentPath();
    for (const QString& folder : folders) {
        const QFileInfo candidate(QDir(folder), name);
        // Folders usually carry the execute bit too, so isFile() is needed to rule them out.
        if (candidate.isFile() && candidate.isExecutable())
            return candidate.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(name);
}

bool UnixPlatform::startUpdater(const QStringList& arguments) {
    const QString program = findProgram(updaterName());
    if (program.isEmpty()) {
        qCDebug(lcCore) << "update program not found:" << updaterName();
        return false;
    }
    qint64 pid = 0;
    const bool started = QProcess::startDetached(program, arguments, QDir::currentPath(), &pid);
    qCDebug(lcCore) << "update program" << program << (started ? "started, pid" : "did not start") << pid;
    return started;
}

void UnixPlatform::endProcess(int exitCode) {
    // Picture jobs finish first, so that no file they write is left cut off. The global
    // pool is never cleared: an upright or sheet job queued by another window still runs.
    QThreadPool::globalInstance()->waitForDone();
    // _Exit runs no destructors or exit handlers and need not flush C streams, so buffered output
    // would be lost without these calls.
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(exitCode);
}

QString UnixPlatform::n8ToolPath() const {
    QSettings ini(ServerPath::configFile(), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    const QString value = ini.value(QStringLiteral("N8/ViewGo")).toString().trimmed();
    // A value with a "/" is taken as a path and returned unchecked. A bare name that is not found
    // comes back as it is, so the caller can still name it.
    if (value.isEmpty() || value.contains(QLatin1Char('/')))
        return value;
    const QString found = findProgram(value);
    return found.isEmpty() ? value : found;
}
