#ifndef KESTRIMO_CORE_UNTRUSTEDFILE_H
#define KESTRIMO_CORE_UNTRUSTEDFILE_H

#include <QByteArray>
#include <QString>

// Reading a file that someone else controls: a file on a share that other machines and programs
// write into (the N8 exchange folders, order folders), or one that a path from the web service
// names. Whoever writes there may leave a symbolic link to a local file, a FIFO or a device that
// blocks the reader or never ends, or a file far larger than anything it should hold.
//
// The rule: such a file is read only when the path itself names a regular file (lstat: a link is
// refused whatever it points to, even another regular file), it is opened without following a link
// and without waiting (O_NOFOLLOW | O_NONBLOCK), the opened file is checked again to be that same
// regular file, and it is read whole only up to a size limit. Nothing here blocks on a FIFO or a
// device, so it may run on any thread; a slow share can still make the read itself slow.
class UntrustedFile {
public:
    UntrustedFile() = delete;

    enum Status {
        Ok,          // data holds the whole file
        Missing,     // nothing stands at the path (a dangling link is not missing: it is NotRegular)
        NotRegular,  // a link (to anything), a folder, a FIFO, a device or a socket; never opened
        TooLarge,    // more than the limit, also when it grew past it while being read
        Unreadable,  // a regular file that could not be opened or read (permissions, I/O error)
    };

    // What tells one version of a file on disk from another: its identity, size and the
    // times of its last write and last change, to the nanosecond the file system keeps.
    struct Version {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedNs = 0;
        qint64 changedNs = 0;

        bool operator==(const Version& o) const {
            return device == o.device && inode == o.inode && size == o.size && modifiedNs == o.modifiedNs &&
                   changedNs == o.changedNs;
        }
        bool operator!=(const Version& o) const { return !(*this == o); }
    };

    struct Result {
        Status status = Missing;
        QByteArray data;  // the whole file when status is Ok, empty otherwise
        // When status is Ok: the file as it was opened, and as it was once read. They
        // differ when the file was written while it was read.
        Version opened;
        Version read;
    };

    // The version of the regular file at path itself (no link followed); a size of -1
    // when nothing regular stands there.
    static Version versionAt(const QString& path);
    // The version of the file a descriptor opened (fstat); a size of -1 when it is no regular file.
    static Version versionOpened(int fd);

    // Which links on the way to the file a read accepts: the rule above refuses a link at the
    // file itself; with RealFolders a link at any folder of the path is refused too (NotRegular),
    // as the path must be the file's real path. That is for a path formed from the real folder of
    // a share's folder (see ImageData::uploadFileList): a folder of it that has since been
    // replaced by a link, or one that always was a link leading elsewhere, gets nothing read.
    enum Folders { AnyFolders, RealFolders };

    // Reads the file at a local path whole under the rule above; maxBytes is the largest size
    // accepted (a file of exactly maxBytes is read); a limit above 1 GiB counts as 1 GiB. An empty
    // path is Missing.
    static Result read(const QString& path, qint64 maxBytes, Folders folders = AnyFolders);

    // The rest of the rule for a file already opened without following a link (see ShareFolder):
    // read whole when it is a regular file of at most maxBytes. The descriptor stays open.
    static Result readOpened(int fd, qint64 maxBytes);
};

#endif  // KESTRIMO_CORE_UNTRUSTEDFILE_H
