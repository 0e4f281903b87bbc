/*
 * Copies, writes, moves and deletes files and folders, and finds names whose letter case is
 * uncertain. Writes and moves end in a ShareFolder, an opened folder that takes names relative to
 * itself. The functions with a root argument open that root for the one call, turn the path into a
 * relative one and report Failed if the root can't be opened, Outside if the path isn't below it.
 * ShareBatch does the same for many calls: it keeps opened folders in a map under a lock, so
 * threads can share them. Failures come back as return values.
 */
#include "fileoperation.h"
#include "logging.h"
#include "sharefolder.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <filesystem>
#include <system_error>

#include <cerrno>
#include <cstdio>

#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::filesystem::path toFsPath(const QString& path) {
#ifdef Q_OS_WIN
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// True when something (a file, a folder or a link, even a dangling one) stands at the path.
bool entryExists(const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link and is false for a dangling one, so the link itself is tested too.
    return info.exists() || info.isSymLink();
}

// Both paths name the same directory entry, however they are written ("a//b", "./b", a linked folder).
// A case-insensitive file system (a mounted Windows share) also opens one entry under names that
// differ in letter case: the same file in the same folder under such a name is the same entry too,
// so a move onto it never removes the file as its own "source".
bool sameEntry(const QString& a, const QString& b) {
    const QFileInfo ia(a);
    const QFileInfo ib(b);
    const QString ca = ia.canonicalFilePath();
    // The canonical path is empty for something that doesn't exist; without the first test two
    // missing paths would count as the same entry.
    if (!ca.isEmpty() && ca == ib.canonicalFilePath()) {
        return true;
    }
    // equivalent() is also true for hard links, which are entries of their own: a.jpg and b.jpg on
    // one inode must stay two files, so names that differ in more than case end here.
    if (ia.fileName().compare(ib.fileName(), Qt::CaseInsensitive) != 0) {
        return false;
    }
    std::error_code fileError;
    std::error_code folderError;
    // The folders must match as well, otherwise a hard link of the same name in another folder
    // would pass as the same entry. An error in either comparison counts as different.
    return std::filesystem::equivalent(toFsPath(a), toFsPath(b), fileError) && !fileError &&
           std::filesystem::equivalent(toFsPath(ia.absolutePath()), toFsPath(ib.absolutePath()),
                                       folderError) &&
           !folderError;
}

bool isDirNotLink(const QFileInfo& info) {
    return info.isDir() && !info.isSymLink();
}

// Copies the bytes of src into out; false on a read or write error.
bool copyInto(const QString& src, QIODevice* out) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    char buffer[1 << 16];
    for (;;) {
        // A negative count is a read error and 0 is the end of the file; mixing them up would pass
        // a truncated copy as complete.
        const qint64 n = in.read(buffer, sizeof(buffer));
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            return true;
        }
        // A partial write, as on a full disk, counts as a failure.
        if (out->write(buffer, n) != n) {
            return false;
        }
    }
}

bool writeCopy(const QString& src, const QString& target) {
    return FileOperation::writeFile(
        target, [&src](QIODevice* out) { return copyInto(src, out); }, QFile::permissions(src));
}

bool removeTree(const QString& dirPath) {
    const QDir dir(dirPath);
    // Hidden brings in dot files and System dangling links and special files. Anything left out of
    // the listing would stay behind and make the final rmdir fail.
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QString child = dir.filePath(entry.fileName());
        // Tested before isDir(), which follows links and would lead the recursion into the linked
        // folder.
        if (entry.isSymLink()) {
            // Only the link goes; whatever it points to stays.
            QFile::remove(child);
        } else if (entry.isDir()) {
            removeTree(child);
        } else {
            FileOperation::deleteFile(child);
        }
    }
    // Results of the single deletions aren't collected: rmdir refuses a folder that isn't empty,
    // so one entry left anywhere below shows up here as false.
    return QDir().rmdir(dirPath);
}

// The folder part and the name of a path, split at its last "/" without any cleaning. A
// relative path counts from the working folder.
bool splitPath(const QString& path, QString* folder, QString* name) {
    if (path.isEmpty())
        return false;
    const QString absolute =
        path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    // "/a/b.jpg" gives "/a" and "b.jpg"; "/b.jpg" has its slash at 0 and gives "/" and "b.jpg".
    const int slash = absolute.lastIndexOf(QLatin1Char('/'));
    *folder = slash == 0 ? QStringLiteral("/") : absolute.left(slash);
    *name = absolute.mid(slash + 1);
    // A path ending in "/" has an empty name and is refused, as are "." and "..", which name no
    // entry of their own.
    return !name->isEmpty() && *name != QLatin1String(".") && *name != QLatin1String("..");
}

#ifdef Q_OS_UNIX
timespec toTimespec(const QDateTime& time) {
    const qint64 ms = time.toMSecsSinceEpoch();
    qint64 seconds = ms / 1000;
    qint64 rest = ms % 1000;
    // Division rounds toward zero, but tv_nsec may not be negative. For -1500 ms it gives -1 s and
    // -500 ms, corrected to -2 s and +500 ms.
    if (rest < 0) {
        rest += 1000;
        seconds -= 1;
    }
    timespec ts;
    ts.tv_sec = static_cast<time_t>(seconds);
    ts.tv_nsec = static_cast<long>(rest * 1000000);
    return ts;
}
#endif

}  // namespace

// Backslashes are turned into slashes in the target but not in the source. A copy of a file onto
// itself is reported as done without touching it.
bool FileOperation::copyFile(const QString& src, const QString& dst, bool overwrite) {
    QString target = dst;
    target.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (src.isEmpty() || target.isEmpty()) {
        return false;
    }
    if (src == target) {
        return true;
    }
    const QFileInfo srcInfo(src);
    if (!srcInfo.exists() || srcInfo.isDir()) {
        return false;
    }
    // Must come before the overwrite test: otherwise a file copied onto itself under another
    // spelling would fail or be rewritten from itself.
    if (sameEntry(src, target)) {
        return true;
    }
    if (entryExists(target)) {
        // A real folder is refused even with overwrite; a link to a folder passes this test.
        if (!overwrite || isDirNotLink(QFileInfo(target))) {
            return false;
        }
    }
    return writeCopy(src, target);
}

bool FileOperation::writeFile(const QString& path, const std::function<bool(QIODevice*)>& fill,
                              QFileDevice::Permissions permissions) {
    // The folder is opened as it is (it may be reached through links); the file is made and
    // renamed into place within that very folder.
    QString folder;
    QString name;
    // Fails for a path that ends in a slash or in a dot name, before any folder is opened.
    if (!splitPath(path, &folder, &name))
        return false;
    return ShareFolder(folder).write(name, fill, permissions) == ShareFolder::Ok;
}

bool FileOperation::writeFile(const QString& path, const QByteArray& data,
                              QFileDevice::Permissions permissions) {
    return writeFile(
        path, [&data](QIODevice* out) { return out->write(data) == data.size(); }, permissions);
}

const ShareFolder& ShareBatch::root() const {
    // Threads that arrive together wait here until one of them has opened the root, so all get the
    // same object.
    std::call_once(m_opening, [this]() { m_root = std::make_unique<ShareFolder>(m_rootPath); });
    return *m_root;
}

// The returned folder belongs to the batch and must not be deleted by the caller or used after the
// batch ends. A null status pointer is allowed.
const ShareFolder* ShareBatch::folder(const QString& rel, ShareFolder::Status* status) const {
    ShareFolder::Status local = ShareFolder::Ok;
    ShareFolder::Status* out = status ? status : &local;
    const ShareFolder& top = root();
    if (!top.isOpen()) {
        *out = ShareFolder::Failed;
        return nullptr;
    }
    *out = ShareFolder::Ok;
    if (rel.isEmpty())
        return &top;
    // Held while a folder is opened, so that threads asking for the same folder at once open
    // it once; each folder is opened only once per batch, so no thread waits long.
    QMutexLocker lock(&m_lock);
    if (const std::shared_ptr<ShareFolder> known = m_folders.value(rel))
        return known.get();
    auto opened = std::make_shared<ShareFolder>(top, rel);
    // A folder that fails to open isn't stored, so a later request for it tries again, for example
    // after it has been made.
    if (!opened->isOpen()) {
        *out = opened->status();
        return nullptr;
    }
    m_folders.insert(rel, opened);
    return opened.get();
}

bool ShareBatch::folderRel(const QString& path, QString* rel, QString* name) const {
    QString below;
    if (!root().relative(path, &below) || below.isEmpty())
        return false;
    // "a/b/c.jpg" splits into the folder "a/b" and the name "c.jpg"; plain "c.jpg" has no slash
    // and gives an empty folder, which folder() answers with the root. The root's own path has no
    // name and was refused above.
    const int slash = below.lastIndexOf(QLatin1Char('/'));
    *name = below.mid(slash + 1);
    *rel = slash < 0 ? QString() : below.left(slash);
    return true;
}

// Gives the opened folder that holds path and, in name, the last part to use with it. On null,
// status tells a path outside the root from a root that didn't open.
const ShareFolder* ShareBatch::folderOf(const QString& path, QString* name,
                                        ShareFolder::Status* status) const {
    QString rel;
    if (!folderRel(path, &rel, name)) {
        if (status)
            *status = root().isOpen() ? ShareFolder::Outside : ShareFolder::Failed;
        return nullptr;
    }
    return folder(rel, status);
}

// Takes the folder that holds path out of the map, so that the next request opens it afresh. The
// root isn't in the map and stays as it is.
void ShareBatch::forget(const QString& path) const {
    QString rel;
    QString name;
    if (!folderRel(path, &rel, &name))
        return;
    QMutexLocker lock(&m_lock);
    // Another thread may still work through it: it stays open until the batch ends.
    if (const std::shared_ptr<ShareFolder> gone = m_folders.take(rel))
        m_retired.append(gone);
}

bool FileOperation::isInside(const QString& root, const QString& path) {
    QString folder;
    QString name;
    // Only the folder part is checked below; the last name itself isn't looked at and need not
    // exist.
    if (root.isEmpty() || !splitPath(path, &folder, &name))
        return false;
    const ShareFolder share(root);
    QString rel;
    if (!share.isOpen() || !share.relative(folder, &rel))
        return false;
    // A folder not made yet: the nearest one above it that exists decides, as anything below
    // that one is made there and cannot be a link.
    QString prefix;
    // Checks the chain from the top down: for "a/b/c" the prefixes are "a", "a/b" and "a/b/c". An
    // empty rel, a path directly in the root, skips the loop and is inside.
    for (const QString& part : rel.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix += (prefix.isEmpty() ? QString() : QStringLiteral("/")) + part;
        struct stat st {};
        const ShareFolder::Status status = share.stat(prefix, &st);
        if (status == ShareFolder::Missing)
            return true;
        // A file or other non-folder in the middle of the chain, or a failed look-up, means no.
        if (status != ShareFolder::Ok || !S_ISDIR(st.st_mode))
            return false;
    }
    return true;
}

// Gives the full status, which writeFileInside reduces to true or false; call this one where
// Outside and Failed need different handling.
ShareFolder::Status FileOperation::writeInside(const QString& root, const QString& path,
                                               const std::function<bool(QIODevice*)>& fill,
                                               QFileDevice::Permissions permissions) {
    const ShareFolder share(root);
    QString rel;
    if (!share.isOpen())
        return ShareFolder::Failed;
    if (!share.relative(path, &rel))
        return ShareFolder::Outside;
    return share.write(rel, fill, permissions);
}

bool FileOperation::writeFileInside(const QString& root, const QString& path,
                                    const std::function<bool(QIODevice*)>& fill,
                                    QFileDevice::Permissions permissions) {
    return writeInside(root, path, fill, permissions) == ShareFolder::Ok;
}

bool FileOperation::writeFileInside(const QString& root, const QString& path, const QByteArray& data,
                                    QFileDevice::Permissions permissions) {
    return writeFileInside(
        root, path, [&data](QIODevice* out) { return out->write(data) == data.size(); }, permissions);
}

ShareFolder::Status FileOperation::deleteInside(const QString& root, const QString& path) {
    const ShareFolder share(root);
    QString rel;
    if (!share.isOpen())
        return ShareFolder::Failed;
    if (!share.relative(path, &rel))
        return ShareFolder::Outside;
    return share.remove(rel);
}

bool FileOperation::deleteFileInside(const QString& root, const QString& path) {
    return deleteInside(root, path) == ShareFolder::Ok;
}

ShareFolder::Status FileOperation::moveInside(const QString& root, const QString& src, const QString& dst,
                                              bool overwrite) {
    const ShareFolder share(root);
    QString from;
    QString to;
    if (!share.isOpen())
        return ShareFolder::Failed;
    // Both ends are resolved against the same opened root, so a move with either end outside it is
    // refused before anything changes.
    if (!share.relative(src, &from) || !share.relative(dst, &to))
        return ShareFolder::Outside;
    return share.move(from, to, overwrite);
}

bool FileOperation::moveFileInside(const QString& root, const QString& src, const QString& dst,
                                   bool overwrite) {
    return moveInside(root, src, dst, overwrite) == ShareFolder::Ok;
}

bool FileOperation::makeDirInside(const QString& root, const QString& path) {
    const ShareFolder share(root);
    QString rel;
    // An empty rel is the root itself, which isn't something to make.
    return share.isOpen() && share.relative(path, &rel) && !rel.isEmpty() &&
           share.makeFolder(rel) == ShareFolder::Ok;
}

bool FileOperation::moveFile(const QString& src, const QString& dst, bool overwrite) {
    QString srcFolder;
    QString srcName;
    if (dst.isEmpty() || !splitPath(src, &srcFolder, &srcName))
        return false;
    // The client's one move, between two folder objects: the source's folder, and the nearest
    // folder above the target that exists, below which the target's chain is made.
    const QString target = QFileInfo(dst).absoluteFilePath();
    QString top = QFileInfo(target).absolutePath();
    // With target "/a/b/c/x.jpg" and only "/a" present, top goes from "/a/b/c" through "/a/b" to
    // "/a". The root is its own parent, so up == top ends the climb instead of looping forever.
    while (!QFileInfo(top).isDir()) {
        const QString up = QFileInfo(top).absolutePath();
        if (up == top)
            return false;
        top = up;
    }
    const ShareFolder from(srcFolder);
    const ShareFolder to(top);
    QString rel;
    if (!from.isOpen() || !to.isOpen() || !to.relative(target, &rel))
        return false;
    return from.move(srcName, rel, overwrite, &to) == ShareFolder::Ok;
}

// Returns 0 on success and -1 on failure, unlike the bool functions around it. Both times must be
// valid, as both are set.
int FileOperation::setFileTime(const QDateTime& modification, const QDateTime& access, const QString& path) {
    if (path.isEmpty() || !modification.isValid() || !access.isValid()) {
        return -1;
    }
#ifdef Q_OS_UNIX
    // utimensat expects the access time first, the reverse of this function's parameters; swapping
    // them would set the wrong times without an error.
    const timespec times[2] = {toTimespec(access), toTimespec(modification)};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0 ? 0 : -1;
#else
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadWrite)) {
        return -1;
    }
    const bool ok = file.setFileTime(access, QFileDevice::FileAccessTime) &&
                    file.setFileTime(modification, QFileDevice::FileModificationTime);
    return ok ? 0 : -1;
#endif
}

bool FileOperation::deleteFile(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // setPermissions follows links, so for a link the step is left out: it would change the
    // target's bits although only the link is removed.
    if (!info.isSymLink()) {
        if (info.isDir()) {
            return false;
        }
        // Add owner-write; the "User" flags describe this process's access, not the file's bits.
        const QFile::Permissions current =
            QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // The result is ignored, since remove() below decides whether the deletion worked.
        QFile::setPermissions(path, current | QFile::WriteOwner);
    }
    QFile file(path);
    file.close();
    return file.remove();
}

bool FileOperation::deleteDir(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    const QFileInfo info(path);
    // A link to a folder is removed as a file; going on would empty the folder it points to.
    if (info.isSymLink()) {
        return QFile::remove(path);
    }
    if (!info.isDir() || QDir(path).isRoot()) {
        return false;
    }
    removeTree(path);
    // What is on disk decides, not removeTree's result; if the folder still stands, one more rmdir
    // is tried.
    if (!QFileInfo(path).isDir()) {
        return true;
    }
    return QDir().rmdir(path);
}

// Empties the folder rel of order except for the names in keep, or makes it if it is missing.
// Names are compared exactly, including letter case.
ShareFolder::Status FileOperation::resetFolder(const ShareFolder& order, const QString& rel,
                                               const QSet<QString>& keep) {
    const ShareFolder folder(order, rel);
    if (!folder.isOpen())
        return folder.status() == ShareFolder::Missing ? order.makeFolder(rel) : folder.status();
    QStringList names;
    ShareFolder::Status result = folder.list(QString(), &names);
    for (const QString& name : qAsConst(names)) {
        if (keep.contains(name))
            continue;
        const ShareFolder::Status removed = folder.remove(name);
        // An entry already gone is as good as removed. Other failures don't stop the loop, so as
        // much as possible is cleared, and the last one is returned.
        if (removed != ShareFolder::Ok && removed != ShareFolder::Missing)
            result = removed;
    }
    return result;
}

bool FileOperation::makeDir(const QString& path) {
    if (path.isEmpty()) {
        return false;
    }
    if (QFileInfo(path).isDir()) {
        return true;
    }
    // Makes one level only: with the parent missing, or a file of that name in place, it returns
    // false.
    return QDir().mkdir(path);
}

bool FileOperation::dirExists(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool FileOperation::isFile(const QString& path) {
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Drops the folder part and lowers only what follows the last dot: "x/IMG.Raw.JPG" gives
// "IMG.Raw.jpg". A name without a dot comes back unchanged, a path without any name as an empty
// string.
QString FileOperation::fileNameLowerSuffix(const QString& path) {
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.isEmpty()) {
        return QString();
    }
    const QString& name = parts.last();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        return name;
    }
    return name.left(dot + 1) + name.mid(dot + 1).toLower();
}

bool FileOperation::hideDir(const QString& path) {
    Q_UNUSED(path);
    return false;
}

// Finds the file in folder whose name equals name apart from letter case and returns its path.
// When there is none, the path as asked comes back, so the result doesn't prove that a file
// exists.
QString FileOperation::resolveCaseInsensitive(const QString& folder, const QString& name) {
    QString base = folder;
    if (!base.isEmpty() && !base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    const QString exact = base + name;
    // An exact hit wins over other spellings. A name containing a slash isn't searched for, as the
    // listing below covers just one folder.
    if (name.isEmpty() || entryExists(exact) || name.contains(QLatin1Char('/'))) {
        return exact;
    }

    // The usual spellings first, each a single look-up: upper-case suffix, all upper, all lower.
    QStringList guesses;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        guesses << name.left(dot + 1) + name.mid(dot + 1).toUpper();
    }
    // For "Photo.jpg" the tries are "Photo.JPG", "PHOTO.JPG" and "photo.jpg"; a guess equal to the
    // name itself is skipped, having been looked up already.
    guesses << name.toUpper() << name.toLower();
    for (const QString& guess : qAsConst(guesses)) {
        if (guess != name && QFileInfo(base + guess).isFile()) {
            return base + guess;
        }
    }

    // Any other mix of cases: one pass over the folder. Of several spellings the smallest in byte
    // order wins, so the answer does not depend on the listing order.
    QString found;
    QDirIterator it(base.isEmpty() ? QStringLiteral(".") : base, QDir::Files | QDir::Hidden);
    while (it.hasNext()) {
        it.next();
        const QString entry = it.fileName();
        // Capitals sort before small letters, so "IMG.jpg" is chosen over "Img.jpg".
        if (entry.compare(name, Qt::CaseInsensitive) == 0 && (found.isEmpty() || entry < found)) {
            found = entry;
        }
    }
    return found.isEmpty() ? exact : base + found;
}

// Turns the text of a key into a Qt key code, 0 for text it doesn't know. Modifiers aren't parsed:
// "Ctrl+A" gives 0.
int returnKeyValue(const QString& text) {
    qCDebug(lcCore) << "ke===" << text;
    // The length test keeps a lone "F" for the letter branch below. "f5" with a small letter
    // matches neither branch and gives 0.
    if (text.size() >= 2 && text.at(0) == QLatin1Char('F')) {
        bool ok = false;
        const int n = text.mid(1).toInt(&ok, 10);
        // Qt numbers F1 to F35 consecutively, so "F5" is Qt::Key_F1 + 4; "F0", "F36" and "Fx" give
        // 0.
        const int key = (ok && n >= 1 && n <= 35) ? Qt::Key_F1 + (n - 1) : 0;
        qCDebug(lcCore) << "FX===" << key;
        return key;
    }
    if (text.size() == 1) {
        const QChar c = text.at(0);
        const ushort u = c.unicode();
        // Small and capital letters give the same code, as Qt has one key per letter: "c" and "C"
        // are both Qt::Key_A + 2.
        if (u >= 'a' && u <= 'z') {
            return Qt::Key_A + (u - 'a');
        }
        if (u >= 'A' && u <= 'Z') {
            return Qt::Key_A + (u - 'A');
        }
        if (u >= '0' && u <= '9') {
            return Qt::Key_0 + (u - '0');
        }
    }
    return 0;
}
