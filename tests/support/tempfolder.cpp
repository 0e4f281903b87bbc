#include "tempfolder.h"

#include "retiredpool.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThreadPool>

bool waitForStrayJobs(int timeoutMs) {
    // A retired pool's jobs may still start work on the global pool, and the reverse.
    return waitForRetiredPools(timeoutMs) && QThreadPool::globalInstance()->waitForDone(timeoutMs) &&
           waitForRetiredPools(timeoutMs);
}

namespace {

// Gives the owner every right on the folder and on each folder below it, links left alone.
void openUp(const QString& path) {
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ExeOwner);
    const QFileInfoList below =
        QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : below) {
        if (!entry.isSymLink())
            openUp(entry.filePath());
    }
}

}  // namespace

bool removeFolder(const QString& path) {
    const QFileInfo root(path);
    if (!root.exists() && !root.isSymLink())
        return true;
    if (root.isSymLink() || !root.isDir())
        return QFile::remove(path);
    openUp(path);
    // Links are removed as files; what they point at is left alone.
    return QDir(path).removeRecursively();
}

bool removeTemporaryDir(QTemporaryDir* dir) {
    if (!dir || !dir->isValid())
        return true;
    waitForStrayJobs();
    return removeFolder(dir->path());
}
