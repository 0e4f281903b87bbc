#ifndef KESTRIMO_CORE_FILEOPERATION_H
#define KESTRIMO_CORE_FILEOPERATION_H

#include <QByteArray>
#include <QDateTime>
#include <QFileDevice>
#include <QString>

#include <functional>

class QIODevice;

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
    // replaced passes its permissions on. A symbolic link standing at path is replaced as a link:
    // the new file takes the link's place and whatever the link points to is never opened.
    static bool writeFile(const QString& path, const std::function<bool(QIODevice*)>& fill,
                          QFileDevice::Permissions permissions = QFileDevice::Permissions());
    static bool writeFile(const QString& path, const QByteArray& data,
                          QFileDevice::Permissions permissions = QFileDevice::Permissions());

    // ---- inside a folder someone else controls ----
    // An order folder, an N8 folder or the sheet folder lies on a share where anyone may plant a
    // symbolic link, at a file or at a folder on the way to it. The operations below act only on
    // what really lies inside root: the target's folder, once every link on the way is resolved,
    // must be root's real folder or lie under it. A link at the target itself is never followed.

    // Whether the folder of path, every link resolved, is root's real folder or lies under it. A
    // folder not made yet counts as the nearest folder above it that exists. False for an empty
    // path or a root that does not exist.
    static bool isInside(const QString& root, const QString& path);

    // writeFile, refused (false, nothing written) unless path lies inside root. The folder is
    // checked once it is open, and the file is made and renamed into place within that very folder,
    // so a folder swapped for a link meanwhile cannot lead the write out.
    static bool writeFileInside(const QString& root, const QString& path,
                                const std::function<bool(QIODevice*)>& fill,
                                QFileDevice::Permissions permissions = QFileDevice::Permissions());
    static bool writeFileInside(const QString& root, const QString& path, const QByteArray& data,
                                QFileDevice::Permissions permissions = QFileDevice::Permissions());
    // deleteFile, refused (false, nothing removed) unless path lies inside root.
    static bool deleteFileInside(const QString& root, const QString& path);
    // moveFile, refused (false, both files as they were) unless both src and dst lie inside root.
    static bool moveFileInside(const QString& root, const QString& src, const QString& dst, bool overwrite);

    // Moves src to dst, creating the target's folder chain, and stamps the moved file with the current
    // time. The same file on both sides succeeds and changes nothing; on a case-insensitive file system
    // that includes the same file in the same folder under its name in another letter case. Without
    // overwrite an existing target makes the move fail. With overwrite a target holding the same bytes
    // is replaced in one step; a different file under dst's name in any letter case is a conflict
    // (see moveConflict) and is never overwritten. Within one file system the file is renamed; across
    // file systems it is copied to a temporary name beside the target, checked byte for byte, renamed
    // into place and only then removed from src, and any failure removes the copy and keeps src.
    // Success means the file is at dst and gone from src.
    static bool moveFile(const QString& src, const QString& dst, bool overwrite);

    // The file in dst's folder that a move of src to dst must not overwrite: one whose name equals
    // dst's name in any letter case and which is neither src itself nor a file of the same bytes.
    // Empty when there is none.
    static QString moveConflict(const QString& src, const QString& dst);

    // Whether two files hold the same bytes (false when either cannot be read).
    static bool sameContent(const QString& a, const QString& b);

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

    // deleteDir, then makeDir on the same path; both results are ignored.
    static void resetDir(const QString& path);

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
