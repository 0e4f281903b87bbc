#include "rejectedremoval.h"

#include "fileoperation.h"
#include "image.h"
#include "logging.h"
#include "orderpaths.h"

#include <QDir>
#include <QFileInfo>

namespace RejectedRemoval {

QString folderToEmpty(const QString& orderBase) {
    if (orderBase.isEmpty() || QDir::isRelativePath(orderBase))
        return QString();
    QString base = orderBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString folder = base + OrderPaths::albumFolderName(UNUSED);
    // Without its trailing "/": a link is looked at, not followed.
    const QFileInfo info(folder.chopped(1));
    if (info.isSymLink() || !info.isDir())
        return QString();
    return folder;
}

bool isUsed(const QHash<QString, QString>& useTexts, const QString& fileName) {
    Image photo;
    photo.setName(FileOperation::fileNameLowerSuffix(fileName));
    photo.setUses(useTexts.value(photo.getName()));
    return photo.isUsedByProduct();
}

namespace {

void removeBelow(const QString& root, const QString& folder, const QHash<QString, QString>& useTexts,
                 Result& result) {
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::AllDirs | QDir::NoSymLinks | QDir::NoDotAndDotDot,
        QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // The listing leaves links out; a link made since is still not followed.
        if (entry.isSymLink())
            continue;
        if (entry.isDir()) {
            removeBelow(root, entry.absoluteFilePath(), useTexts, result);
            continue;
        }
        const QString path = entry.absoluteFilePath();
        if (isUsed(useTexts, entry.fileName())) {
            result.kept << path;
            continue;
        }
        qCDebug(lcSubmission).noquote() << "remove file  : " << path;
        // Removed only through the folder itself: a folder swapped for a link since it was
        // listed leads nowhere outside.
        if (FileOperation::deleteFileInside(root, path))
            result.removed << path;
        else
            result.failed << path;
    }
}

}  // namespace

Result removeFiles(const QString& folder, const QHash<QString, QString>& useTexts) {
    Result result;
    if (folder.isEmpty())
        return result;
    removeBelow(folder, folder, useTexts, result);
    return result;
}

QString reportText(const Result& result) {
    // The box names the photos; the folder they lie in is the order's 汰片 folder.
    const auto names = [](const QStringList& paths) {
        QStringList list;
        for (const QString& path : paths)
            list << QFileInfo(path).fileName();
        return list.join(QLatin1Char('\n'));
    };
    QStringList parts;
    if (!result.failed.isEmpty())
        parts << QStringLiteral("以下汰片未能删除：\n") + names(result.failed);
    if (!result.kept.isEmpty())
        parts << QStringLiteral("以下汰片已被产品使用，未删除：\n") + names(result.kept);
    return parts.join(QStringLiteral("\n\n"));
}

}  // namespace RejectedRemoval
