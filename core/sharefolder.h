// An open folder that someone else controls: the order folder on the share, an N8 exchange
// folder, the sheet folder, the working folder. Anyone with write access to the share may plant a
// symbolic link there, at a file or at a folder, or swap a folder for a link while the client
// works in it. This object is the only code that lists, opens, writes, removes, moves or makes
// anything below such a folder.
//
// The rule: the root is opened once (it may lie behind links: the share's mount point) and every
// path below it is resolved by the kernel beneath the root's descriptor without following any
// link, not even one that stays inside the root (openat2 with RESOLVE_BENEATH |
// RESOLVE_NO_SYMLINKS; a walk of the components with O_NOFOLLOW where that call is missing).
// Every step then acts through the folder descriptor it opened: nothing checks a path and then
// acts by path, so a folder swapped for a link meanwhile cannot lead an operation out. A ".."
// in a path is refused as Outside.
//
// Paths given to the operations are relative to the root ("成品/IMG_1.jpg"); relative() turns an
// absolute path below the root into one. No state but the root's descriptor: every operation may
// run on any thread, several at once. Nothing here blocks on a FIFO or a device.
#pragma once

#include "untrustedfile.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QIODevice;
struct stat;

class ShareFolder {
public:
    // Why an operation failed; Ok when it did what it was asked.
    enum Status {
        Ok,
        Missing,     // the file, or a folder on the way to it, does not exist
        LinkMet,     // a symbolic link stands at the file or at a folder on the way
        Outside,     // the path does not lie below the root (or climbs out with "..")
        NotRegular,  // a folder, FIFO, device or socket stands where a regular file must be
        Exists,      // the target exists and replacing it was not asked for
        Conflict,    // a different file holds the target's name in some letter case
        TooLarge,    // a read beyond its size limit
        NoSpace,     // the disk (or the quota) ran full during a write
        Failed,      // anything else: permissions, an I/O error, a root that is not open
    };

    // Opens root (following links on the way to it). An empty root, or one that is not a
    // folder, leaves the object closed: every operation then fails with Failed.
    explicit ShareFolder(const QString& root);
    // The folder rel below parent opened as a root of its own, reached by parent's rule (no link
    // on the way); closed, with the reason in status(), when it cannot be.
    ShareFolder(const ShareFolder& parent, const QString& rel);
    ~ShareFolder();
    ShareFolder(const ShareFolder&) = delete;
    ShareFolder& operator=(const ShareFolder&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    // Why the root could not be opened; Ok when it is open.
    Status status() const { return m_status; }
    // The root as given, made absolute, ending in "/".
    const QString& root() const { return m_root; }

    // The part of an absolute path below the root ("成品/a.jpg"; empty for the root itself),
    // matched component by component against the root as given or as its real path, so a path
    // formed from either spelling is found. False for a path outside the root, an empty path or
    // one with a ".." component.
    bool relative(const QString& path, QString* rel) const;

    // A descriptor of the folder rel (the root for an empty rel), opened for reading, or -1 with
    // the reason in status. The caller closes it.
    int openFolder(const QString& rel, Status* status = nullptr) const;
    // A descriptor of the regular file rel opened for reading without waiting (O_NONBLOCK) and
    // without following a link, or -1 with the reason in status (NotRegular for anything but a
    // regular file). The caller closes it.
    int openFile(const QString& rel, Status* status = nullptr) const;

    // What stands at rel itself (a link is reported, never followed): Ok and *st filled, or the
    // reason the folder of rel could not be reached (Missing when rel itself does not exist).
    Status stat(const QString& rel, struct stat* st) const;
    // Whether a regular file stands at rel (no link followed on the way or at the file).
    bool isFile(const QString& rel) const;
    // rel with its last name as it is spelled on disk: photos are keyed by their name with a
    // lower-case suffix while the file may be "IMG_1.JPG". The exact name when something stands
    // there; then the usual spellings (upper-case suffix, all upper, all lower), each a single
    // look-up; then one pass over the folder, of several spellings the smallest in byte order.
    // rel unchanged when nothing matches.
    QString spelled(const QString& rel) const;

    // The names of the regular files in the folder rel, in the folder's order: a link is never
    // listed, whatever it points to. Names starting with "." are left out unless hidden is set;
    // with a suffix, only names ending in it (in any letter case).
    // With modified, the modification time (seconds since the epoch) of each name listed, in
    // the same order, read from the folder's descriptor.
    // With unsettled, set when the folder holds a photo a move took aside (isAsideName) or
    // changed while it was listed (a listing that overlaps a rename may show neither name):
    // a listing made once removeStaleTemporaries has seen to the folder shows such a photo.
    Status list(const QString& rel, QStringList* names, const QByteArray& suffix = QByteArray(),
                bool hidden = false, QVector<qint64>* modified = nullptr, bool* unsettled = nullptr) const;

    // The file rel read whole by the rule of UntrustedFile (regular only, size limit, never
    // through a link); the status is UntrustedFile's, a link on the way giving NotRegular.
    UntrustedFile::Result read(const QString& rel, qint64 maxBytes) const;

    // The one write path. fill writes the content into a temporary file of this writer's own in
    // rel's folder (a name with a random part that no other writer picks, and that no listing
    // takes for a photo, see isTemporaryName); it goes out in blocks of a megabyte or more,
    // however small the pieces fill hands over. The data is written, the error state and the
    // size on disk checked, the file synced, and only then does it take rel's name in one
    // rename within that folder, after which the folder is synced too; it does so only while
    // the temporary is still the file this writer made. A regular file being replaced passes
    // on its permissions and, where the process may, its owner and group; permissions, when
    // given, are set instead. A link standing at rel is replaced as a link: whatever it points
    // to is never opened. A folder standing at rel is never replaced (NotRegular). The folder
    // itself must exist. On any failure the temporary file is removed and the file at rel
    // stays whole. Once in a while the leftovers of the folder are removed on the way, as
    // removeStaleTemporaries does, judged by the time this write's temporary got on the share.
    // With placed, an Ok write tells the identity of the file it put at rel (its device and
    // inode), so that a writer can tell its own file from one another writer put there since.
    Status write(const QString& rel, const std::function<bool(QIODevice*)>& fill,
                 QFileDevice::Permissions permissions = QFileDevice::Permissions(),
                 struct stat* placed = nullptr) const;
    Status write(const QString& rel, const QByteArray& data,
                 QFileDevice::Permissions permissions = QFileDevice::Permissions(),
                 struct stat* placed = nullptr) const;

    // Removes the entry rel (a link as a link; its target is never touched). A folder is not
    // removed (NotRegular).
    Status remove(const QString& rel) const;

    // Moves the file from (below this root) to to (below target's root; this root when target
    // is null), making the missing folders of to's chain, and stamps the moved file with the
    // current time. The source must be a regular file, and not an empty one (NotRegular). The
    // same file on both sides succeeds without change, also under a name differing only in
    // letter case on a file system that ignores case. Without overwrite an existing target
    // gives Exists; a different file under to's name in any letter case is a Conflict and is
    // never overwritten; a target that holds the photo already (the same file, or the same
    // bytes), put there by someone else, gives Exists too and both stay: only the file this
    // move placed ever takes the source's place. Nothing is ever renamed over a name that may
    // exist, and the move removes no name but one it made itself: within one file system the
    // file takes to's name in one rename where none is (RENAME_NOREPLACE). Where the share
    // refuses that, or to lies on another file system, the source is first taken aside under
    // a name of this writer's own in its folder
    // (see isAsideName), then hard-linked under to's name (which the share refuses when the
    // name exists) or copied to a temporary name beside the target, compared byte for byte and
    // put in place; only then does the aside name go. Where the share has no links either, to's
    // name is claimed by an empty file made only where no entry is (O_EXCL) and the photo is
    // renamed over that claim: only a writer that replaces to's name on purpose between the
    // claim and the rename could lose its file there. A new version another machine saves
    // under from's name meanwhile stays. When the placing fails, the photo takes its own name
    // again, by the same means, and the move fails; only when another file took that name
    // meanwhile does it stand beside it under a free name (known->besideAs), and where it can
    // be given no name at all it stays aside for the next opening. Ok means the file is at to
    // and gone from from.
    Status move(const QString& from, const QString& to, bool overwrite,
                const ShareFolder* target = nullptr) const;

    // What a batch of moves into one folder knows of that folder already, so that a move
    // neither lists nor makes it again: the batch lists the folder once and keeps what it
    // knows up to date as its photos go in.
    struct KnownTarget {
        // Every name in to's folder spelled like to's name in any letter case, from the
        // batch's listing. An entry at to's exact name is looked at also when it is missing
        // here, so a file that came meanwhile is never overwritten unchecked.
        QStringList spellings;
        // to's folder exists: it is not made again (a link put in its place is still refused).
        bool folderMade = false;
        // Set on Conflict: the name of the different file in the way.
        QString conflict;
        // Set when the move failed after taking the photo aside and another file had taken the
        // photo's name meanwhile: the free name beside it that the photo now has.
        QString besideAs;
    };
    // move with what the batch knows of the target folder in place of a listing of it.
    Status move(const QString& from, const QString& to, bool overwrite, const ShareFolder* target,
                KnownTarget* known) const;

    // Makes the folder rel and any missing folder above it (mkdirat, one component at a time,
    // no link followed). Ok when it exists already.
    Status makeFolder(const QString& rel) const;

    // Removes the leftovers of the write path in the folder rel: only temporaries of this
    // client's own kind, and only those last written more than staleSeconds ago by the share's
    // own clock (the time of a file made there just now, never this machine's clock, which may
    // be minutes off). Another writer's temporary keeps fresh while it is written, so it is
    // never disturbed. A photo a move left aside is put back, never removed (isAsideName); one
    // another writer is putting back or moving at this moment is waited for, two seconds at
    // most, so that a listing of rel made next shows it. An empty file under the photo's name
    // (the claim of a put-back cut off on a share without links) keeps the photo aside while
    // it is fresh and gives way to it once stale. Returns how many temporaries were removed.
    int removeStaleTemporaries(const QString& rel) const;
    static constexpr int staleSeconds = 300;

    // Whether a name is one of the write path's temporaries: "." + the target's name +
    // ".saving" or ".moving" + "~" and sixteen random hexadecimal digits, or a number as
    // earlier versions made them (those are never removed: another program may use the form).
    static bool isTemporaryName(const QString& name);
    // Whether a name is a photo a move took aside: "." + the photo's name + ".aside~" + the
    // writer's host (eight hexadecimal digits) + "-" + its process + "-" + a count + "-" +
    // random hexadecimal digits (sixteen; fewer where a put-back's own name needs the room).
    // Such a file is never swept: removeStaleTemporaries puts it back under its name, or
    // beside it under a free name, once its writer is gone (a process of this machine that no
    // longer runs, or one taken aside more than staleSeconds ago by the share's clock). The
    // opening that puts a photo back takes it under a name of its own first, never longer than
    // the longest a move makes, whatever the digits of its process and count.
    static bool isAsideName(const QString& name);
    // The process id aside names carry from now on (0: this process's own) and the count the
    // next of them carries. For tests.
    static void setAsideWriter(qint64 pid, quint32 nextCount);

    // Makes every move and write that must not replace take the way of a share that refuses
    // RENAME_NOREPLACE (as NFS and many FUSE shares do): a hard link, then the old name
    // removed. For tests.
    static void refuseNoReplaceRenames(bool refuse);
    // The steps of a move that took its source aside: Aside once the source stands under its
    // aside name, Placed once the photo stands at the target and before the aside name goes.
    enum MoveStep { Aside, Placed };
    // Called on the moving thread at each step; null for none. For tests.
    static void setMoveStepHook(std::function<void(MoveStep)> hook);

    // A short Chinese text for a failure, for a box ("是一个链接" ...). Empty for Ok.
    static QString reason(Status status);

private:
    Status resolve(const QString& rel, int* folderFd, QByteArray* name) const;
    Status moveAcross(int fromDir, const QByteArray& fromName, int toDir, const QByteArray& toName,
                      const QString& where) const;
    // One try to give the source to's name where none is; *elsewhere set when the source, taken
    // aside, could not take its own name again and stands beside it.
    Status place(int srcDir, const QByteArray& srcName, int dstDir, const QByteArray& dstName,
                 const QString& where, bool* elsewhere, QByteArray* besideAs) const;
    // What a move finds under the target's name: nothing, the photo itself (the same file or the
    // same bytes), or the very file it moves under its own name.
    enum Found { Free, Photo, Itself };
    Status lookAtTarget(int srcDir, const QByteArray& srcName, const struct stat& src, int dstDir,
                        const QByteArray& dstName, bool overwrite, KnownTarget* known, Found* found) const;

    void setRealRoot();

    QString m_root;
    QString m_realRoot;
    int m_fd = -1;
    Status m_status = Failed;
};
