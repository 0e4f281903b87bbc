#ifndef KESTRIMO_CORE_FILEOPERATION_H
#define KESTRIMO_CORE_FILEOPERATION_H

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QSet>
#include <QString>

#include "sharefolder.h"

#include <QHash>
#include <QList>
#include <QMutex>

#include <functional>
#include <memory>
#include <mutex>

class QIODevice;

// The folders of one batch of work in a folder someone else controls (an album's photos
// turned upright, an album's icons, a sheet's pictures). The root is opened once, by the
// first thread that needs it, never when the batch is made (on the GUI thread, from a path
// copied there); each folder below it is opened once, by the root's rule (no link on the
// way), and every file of the batch is then reached by its name in its folder, so a file
// costs no walk of its path. A folder that cannot be opened is tried again when next asked
// for; one that was removed meanwhile is dropped with forget(). Any thread, several at once.
class ShareBatch {
public:
    explicit ShareBatch(const QString& root) : m_rootPath(root) {}
    ShareBatch(const ShareBatch&) = delete;
    ShareBatch& operator=(const ShareBatch&) = delete;

    const QString& rootPath() const { return m_rootPath; }
    // The root, opened on first use.
    const ShareFolder& root() const;
    // The folder rel below the root (the root itself for an empty rel), or null with the
    // reason in status. The objects handed out live as long as the batch.
    const ShareFolder* folder(const QString& rel, ShareFolder::Status* status = nullptr) const;
    // The folder holding the file at path (absolute, below the root) and the file's name in
    // it, or null with the reason in status (Outside for a path not below the root).
    const ShareFolder* folderOf(const QString& path, QString* name,
                                ShareFolder::Status* status = nullptr) const;
    // Opens the folder of path again when next asked for (it was found gone).
    void forget(const QString& path) const;

private:
    bool folderRel(const QString& path, QString* rel, QString* name) const;

    QString m_rootPath;
    mutable std::once_flag m_opening;
    mutable std::unique_ptr<ShareFolder> m_root;
    mutable QMutex m_lock;
    mutable QHash<QString, std::shared_ptr<ShareFolder>> m_folders;
    mutable QList<std::shared_ptr<ShareFolder>> m_retired;
};

// File and folder operations shared by the whole client. No state, no messages: every operation
// reports by its result and the caller decides what to tell the user. Paths use "/" as separator.
// An empty path is never taken as the current folder: every operation refuses it.
class FileOperation {
public:
    FileOperation() = delete;

    // Copies src to dst. A "\" in dst counts as "/". The same path on both sides succeeds without
    // copying. Without overwrite an existing target makes the copy fail; with overwrite the target is
    // replaced only once the new copy is complete, so a failed copy leaves the old target as it was.
    static bool copyFile(const QString& src, const QString& dst, bool overwrite);

    // The one way the client writes a file. fill writes the content into the device it is given (a
    // temporary file beside path); then the data is flushed, the error state and the size on disk are
    // checked against what was written, and only then does the file take path's place in one step.
    // False when anything failed (fill returning false, a full disk, even in the last buffered write):
    // the temporary file is removed and the file that was at path stays whole. Permissions, when
    // given, are set on the new file before it takes its place; otherwise a regular file being
    // replaced passes its permissions and, where the process may, its owner and group on. A
    // symbolic link standing at path is replaced as a link: the new file takes the link's place
    // and whatever the link points to is never opened. The folder is synced after the rename;
    // the temporary is named so no listing takes it for a photo and, when a writer was killed,
    // removed by a later write once stale (see ShareFolder::write).
    static bool writeFile(const QString& path, const std::function<bool(QIODevice*)>& fill,
                          QFileDevice::Permissions permissions = QFileDevice::Permissions());
    static bool writeFile(const QString& path, const QByteArray& data,
                          QFileDevice::Permissions permissions = QFileDevice::Permissions());

    // ---- inside a folder someone else controls ----
    // An order folder, an N8 folder or the sheet folder lies on a share where anyone may plant a
    // symbolic link, at a file or at a folder on the way to it, or swap a folder for a link while
    // an operation runs. The operations below act through a ShareFolder opened at root: every
    // folder below root is reached by the kernel beneath root's descriptor without following a
    // link, not even one that stays inside root, and the operation acts through the folder it
    // opened. root itself may lie behind links. A path is taken below root when it starts with
    // root as given or with root's real path; one with a ".." component never is.

    // Whether every folder of path below root is a real folder (no link) and exists or can be
    // made: a folder not made yet counts as the nearest folder above it that exists. A link at
    // the file itself does not count (operations replace or remove it as a link). False for an
    // empty path or a root that does not exist.
    static bool isInside(const QString& root, const QString& path);

    // writeFile (ShareFolder::write) of the file at path below root, the folder reached without a
    // link. Refused (false, nothing written) when a link stands at a folder on the way or the path
    // does not lie below root. The Status form tells why a write failed.
    static bool writeFileInside(const QString& root, const QString& path,
                                const std::function<bool(QIODevice*)>& fill,
                                QFileDevice::Permissions permissions = QFileDevice::Permissions());
    static bool writeFileInside(const QString& root, const QString& path, const QByteArray& data,
                                QFileDevice::Permissions permissions = QFileDevice::Permissions());
    static ShareFolder::Status writeInside(const QString& root, const QString& path,
                                           const std::function<bool(QIODevice*)>& fill,
                                           QFileDevice::Permissions permissions = QFileDevice::Permissions());
    // Removes the entry at path below root (ShareFolder::remove: a link as a link), refused
    // (false, nothing removed) when a link stands at a folder on the way.
    static bool deleteFileInside(const QString& root, const QString& path);
    static ShareFolder::Status deleteInside(const QString& root, const QString& path);
    // Moves src to dst, both below root (ShareFolder::move: a rename between the two folder
    // descriptors, the rules of moveFile), refused (false, both files as they were) when a link
    // stands at either file's folder or on the way to it, or at src itself.
    static bool moveFileInside(const QString& root, const QString& src, const QString& dst, bool overwrite);
    static ShareFolder::Status moveInside(const QString& root, const QString& src, const QString& dst,
                                          bool overwrite);
    // Makes the folder at path below root and every missing folder above it (ShareFolder::
    // makeFolder: one folder at a time, each opened without following a link before the next
    // is made in it). True when it exists already; refused (false) when a link stands at a
    // folder on the way, even one that stays inside root, or path is not below root.
    static bool makeDirInside(const QString& root, const QString& path);

    // Moves src to dst, creating the target's folder chain, and stamps the moved file with the current
    // time: ShareFolder::move between the source's folder and the nearest folder above dst that
    // exists, by its rules (the same file on both sides changes nothing; without overwrite an
    // existing target fails; a different file under dst's name in any letter case is a conflict,
    // never overwritten, and the photo put there already by someone else fails too, both kept;
    // nothing is renamed over a name that may exist; across file systems a checked copy goes into
    // place before the source is removed; only the file moved ever leaves src's name). No link is
    // followed below those two folders. Success means the file is at dst and gone from src.
    static bool moveFile(const QString& src, const QString& dst, bool overwrite);

    // Sets the modification and access times of a file to exactly the given instants.
    // 0 on success, -1 on failure (empty path, invalid time, missing file).
    static int setFileTime(const QDateTime& modification, const QDateTime& access, const QString& path);

    // Removes a file, first making it writable by its owner (the other permission bits are kept).
    // A symbolic link is removed as a link; its target is not touched.
    static bool deleteFile(const QString& path);

    // Removes a folder with everything in it, hidden entries included. Symbolic links are removed as
    // links and never followed, so nothing outside the tree is touched. False when the folder does
    // not exist or cannot be removed completely.
    static bool deleteDir(const QString& path);

    // Empties the folder rel below order's root of its files, but for the names in keep, and
    // makes it when it is missing: the thumbnail folders are remade so, the copies of the photos
    // still in the album (keep) being replaced one by one as they are made again. The folder is
    // opened once, beneath the root without following a link, and its files are listed and
    // removed through that descriptor, so a folder swapped for a link meanwhile leads nowhere; a
    // link standing at the folder or on the way to it is refused (LinkMet) and left as it is.
    // Only regular files go: links in the folder are never listed, and subfolders and hidden
    // entries (another writer's temporary among them) stay. Ok when the folder exists and no
    // file failed to go.
    static ShareFolder::Status resetFolder(const ShareFolder& order, const QString& rel,
                                           const QSet<QString>& keep = QSet<QString>());

    // True at once when the folder exists; otherwise creates that one folder (its parent must exist).
    static bool makeDir(const QString& path);

    static bool dirExists(const QString& path);

    // Whether the path names an existing file (false for a folder or a missing path).
    static bool isFile(const QString& path);

    // The last non-empty "/"-part of the path with the text after its last "." in lower case:
    // "D:/a/IMG_1.JPG" gives "IMG_1.jpg". A name without "." is returned unchanged.
    static QString fileNameLowerSuffix(const QString& path);

    // Does nothing and returns false (folders are not hidden on this platform).
    static bool hideDir(const QString& path);

    // The path of the file called name in folder, matched without regard to case: photos are keyed by
    // their name with a lower-case suffix while the file on disk may be "IMG_1.JPG". An exact match
    // is taken first without listing the folder; when nothing matches, folder + name is returned.
    static QString resolveCaseInsensitive(const QString& folder, const QString& name);
};

// The Qt key code of a hot-key text as the web service sends it: "F1" to "F35" give the function
// keys, one letter (either case) the letter key, one digit the digit key; anything else gives 0.
int returnKeyValue(const QString& text);

#endif  // KESTRIMO_CORE_FILEOPERATION_H
