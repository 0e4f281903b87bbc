#include "sheetfolders.h"

#include "core/fileoperation.h"
#include "core/logging.h"
#include "core/orderpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

QStringList& ownedFolders() {
    static QStringList folders;
    return folders;
}

// A sheet folder's name: the milliseconds, maybe with a running number.
bool isSheetFolderName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\d+(-\\d+)?$"));
    return pattern.match(name).hasMatch();
}

void clearStaleFolders(const QString& root) {
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !isSheetFolderName(entry.fileName()))
            continue;
        const QString folder = root + entry.fileName() + QLatin1Char('/');
        if (!ownedFolders().contains(folder))
            FileOperation::deleteDir(folder);
    }
}

}  // namespace

namespace SheetFolders {

QString create(qint64 ms, bool clearStale) {
    if (!OrderPaths::makeTempDir()) {
        qCWarning(lcSubmission) << "the temporary folder cannot be used:" << OrderPaths::tempDir();
        return QString();
    }
    const QString root = OrderPaths::tempDir();
    if (clearStale)
        clearStaleFolders(root);
    const QString base = QString::number(ms);
    for (int n = 0; n < 1000; ++n) {
        const QString folder =
            root + (n == 0 ? base : base + QLatin1Char('-') + QString::number(n)) + QLatin1Char('/');
        if (ownedFolders().contains(folder) || QFileInfo::exists(folder.chopped(1)))
            continue;
        if (!FileOperation::makeDir(folder))
            break;
        ownedFolders().append(folder);
        return folder;
    }
    qCWarning(lcSubmission) << "no sheet folder could be made under" << root;
    return QString();
}

void release(const QString& folder) {
    if (folder.isEmpty() || !ownedFolders().removeAll(folder))
        return;
    FileOperation::deleteDir(folder);
}

QStringList owned() {
    return ownedFolders();
}

}  // namespace SheetFolders
