#include "rejectedremoval.h"

#include "fileoperation.h"
#include "image.h"
#include "logging.h"
#include "orderpaths.h"
#include "sharefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RejectedRemoval {

QString folderToEmpty(const QString& orderBase) {
    if (orderBase.isEmpty() || QDir::isRelativePath(orderBase))
        return QString();
    QString base = orderBase;
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    const QString name = OrderPaths::albumFolderName(UNUSED);
    // A link standing there is looked at, not followed.
    struct stat st {};
    if (ShareFolder(base).stat(name.chopped(1), &st) != ShareFolder::Ok || !S_ISDIR(st.st_mode))
        return QString();
    return base + name;
}

bool isUsed(const QHash<QString, QString>& useTexts, const QString& fileName) {
    Image photo;
    photo.setName(FileOperation::fileNameLowerSuffix(fileName));
    photo.setUses(useTexts.value(photo.getName()));
    return photo.isUsedByProduct();
}

namespace {

// The open order's folder and the rejected folder's name in it, from the rejected
// folder's path ("…/<order>/汰片/").
bool splitFolder(const QString& folder, QString* orderRoot, QString* name) {
    QString path = folder;
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || slash == path.size() - 1)
        return false;
    *orderRoot = path.left(slash + 1);
    *name = path.mid(slash + 1);
    return true;
}

// Empties the folder rel below the order's folder and every folder below it. Each folder
// is listed through the order's folder and each file removed by its path from the order's
// folder, so a folder swapped for a link since it was listed is refused at every removal.
void removeBelow(const ShareFolder& order, const QString& rel, const QHash<QString, QString>& useTexts,
                 Result& result) {
    QStringList files;
    QStringList folders;
    const int fd = order.openFolder(rel);
    if (fd < 0)
        return;
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const char* raw = entry->d_name;
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat st {};
            if (::fstatat(::dirfd(dir), raw, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_REG;
        }
        // A link is neither followed nor removed.
        if (type == DT_LNK)
            continue;
        (type == DT_DIR ? folders : files) << QFile::decodeName(QByteArray(raw));
    }
    ::closedir(dir);

    for (const QString& name : qAsConst(files)) {
        const QString path = rel + QLatin1Char('/') + name;
        const QString shown = order.root() + path;
        if (isUsed(useTexts, name)) {
            result.kept << shown;
            continue;
        }
        qCDebug(lcSubmission).noquote() << "remove file  : " << shown;
        if (order.remove(path) == ShareFolder::Ok)
            result.removed << shown;
        else
            result.failed << shown;
    }
    for (const QString& name : qAsConst(folders))
        removeBelow(order, rel + QLatin1Char('/') + name, useTexts, result);
}

}  // namespace

Result removeFiles(const QString& folder, const QHash<QString, QString>& useTexts) {
    Result result;
    QString orderRoot;
    QString name;
    if (folder.isEmpty() || !splitFolder(folder, &orderRoot, &name))
        return result;
    const ShareFolder order(orderRoot);
    removeBelow(order, name, useTexts, result);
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
