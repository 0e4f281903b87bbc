#include "sheetfolders.h"

#include "core/fileoperation.h"
#include "core/logging.h"
#include "core/orderpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QRegularExpression>

#include <memory>

namespace {

// The folders this program owns, oldest first, each with the lock that claims it.
// The lock is a file beside the folder ("<name>.lock"), held while the folder is
// owned, so another instance of the program, or a test running beside it, sees the
// folder as in use; a lock whose process has ended is stale and the folder with it.
struct Owned {
    QString folder;
    std::shared_ptr<QLockFile> lock;
};

QList<Owned>& ownedFolders() {
    static QList<Owned> folders;
    return folders;
}

bool isOwned(const QString& folder) {
    for (const Owned& o : qAsConst(ownedFolders())) {
        if (o.folder == folder)
            return true;
    }
    return false;
}

// A sheet folder's name: the milliseconds, maybe with a running number.
bool isSheetFolderName(const QString& name) {
    static const QRegularExpression pattern(QStringLiteral("^\\d+(-\\d+)?$"));
    return pattern.match(name).hasMatch();
}

QString lockPath(const QString& folder) {
    return folder.chopped(1) + QStringLiteral(".lock");
}

// The folder's lock, taken now, or null when a running process holds it. A lock left
// by a process that has ended is taken over. Only the death of the owner makes a lock
// stale, never its age: a sheet window may stay open all day.
std::shared_ptr<QLockFile> claim(const QString& folder) {
    auto lock = std::make_shared<QLockFile>(lockPath(folder));
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

void clearStaleFolders(const QString& root) {
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        if (entry.isSymLink() || !isSheetFolderName(entry.fileName()))
            continue;
        const QString folder = root + entry.fileName() + QLatin1Char('/');
        if (isOwned(folder))
            continue;
        // A folder another running process owns stays; its lock is released (and the
        // lock file removed) once the folder is gone.
        if (const std::shared_ptr<QLockFile> lock = claim(folder))
            FileOperation::deleteDir(folder);
    }
    // A lock file left by a process that ended after its folder went.
    static const QRegularExpression lockName(QStringLiteral("^(\\d+(-\\d+)?)\\.lock$"));
    for (const QFileInfo& entry : QDir(root).entryInfoList(QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch m = lockName.match(entry.fileName());
        const QString folder = root + m.captured(1) + QLatin1Char('/');
        if (m.hasMatch() && !entry.isSymLink() && !isOwned(folder) && !QFileInfo::exists(folder.chopped(1)))
            claim(folder);  // taken over and let go: the file is removed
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
        if (isOwned(folder))
            continue;
        // The lock first, then the folder: a name another process has claimed is
        // skipped, and no one clears a folder between its making and its claim.
        const std::shared_ptr<QLockFile> lock = claim(folder);
        if (!lock || QFileInfo::exists(folder.chopped(1)))
            continue;
        if (!FileOperation::makeDir(folder))
            break;
        ownedFolders().append({folder, lock});
        return folder;
    }
    qCWarning(lcSubmission) << "no sheet folder could be made under" << root;
    return QString();
}

void release(const QString& folder) {
    for (int i = 0; i < ownedFolders().size(); ++i) {
        if (ownedFolders().at(i).folder != folder)
            continue;
        const Owned gone = ownedFolders().takeAt(i);
        FileOperation::deleteDir(folder);
        return;  // the lock goes with gone, after the folder
    }
}

QStringList owned() {
    QStringList folders;
    for (const Owned& o : qAsConst(ownedFolders()))
        folders << o.folder;
    return folders;
}

}  // namespace SheetFolders
