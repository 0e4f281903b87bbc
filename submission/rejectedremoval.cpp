#include "rejectedremoval.h"

#include "logging.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace RejectedRemoval {

QString folderToEmpty(const QString& orderBase) {
    if (orderBase.isEmpty() || QDir::isRelativePath(orderBase))
        return QString();
    QString base = orderBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString folder = base + QStringLiteral("汰片");
    const QFileInfo info(folder);
    if (info.isSymLink() || !info.isDir())
        return QString();
    return folder + QLatin1Char('/');
}

namespace {

void removeBelow(const QString& folder, Result& result) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::AllDirs | QDir::NoSymLinks | QDir::NoDotAndDotDot,
        QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The listing leaves links out; a link made since is still not followed.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            removeBelow(entry.absoluteFilePath(), result);
            continue;
        }
        const QString path = entry.absoluteFilePath();
        qCDebug(lcSubmission).noquote() << "remove file  : " << path;
        if (QFile::remove(path))
            ++result.removed;
        else
            result.failed << path;
    }
}

}  // namespace

Result removeFiles(const QString& folder) {
    Result result;
    if (folder.isEmpty())
        return result;
    removeBelow(folder, result);
    return result;
}

}  // namespace RejectedRemoval
