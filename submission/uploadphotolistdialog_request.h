// One file of the photo upload as a multipart form POST, and the making of a finished
// photo's missing copies. Neither touches a widget; the copies are made on a worker
// thread from values copied on the GUI thread.
#pragma once

#include "untrustedfile.h"
#include "uploadphotolistdialog_rules.h"

#include <QNetworkRequest>
#include <QString>

class QBuffer;
class QHttpMultiPart;
class ShareFolder;

// The open order's values an upload carries, copied from Config when a file is sent.
struct UploadOrderFields {
    QString orderPayForKey;
    QString shopId;
    QString bookTime;
    QString serviceTimes;
    QString orderPhotoId;
    QString orderSampleInfoId;
    QString orderId;
    QString managerId;

    static UploadOrderFields fromConfig();
};

// The form-data body of one file: a "type" part for a mark ("2") or a crop ("3"), the
// file part (named by fileName, its file name the full local path, content type
// "image/jpg", the given bytes), then the order's fields and the row's index. The file
// part reads its bytes from a buffer the body owns; fileBody, when given, gets it, so that
// the sender can let the bytes go as soon as the answer has come instead of when the
// reply is finally released.
QHttpMultiPart* buildUploadBody(UploadKind kind, const QString& fileName, const QString& path,
                                const QByteArray& bytes, int imageIndex, const UploadOrderFields& fields,
                                QBuffer** fileBody = nullptr);

// One file of the upload as it was read when its item started: its bytes and what tells
// that version of the file on disk. The upload sends these bytes, never the file as it
// is later, and counts only when the file still is this version after the answer. Once
// sent, the bytes are let go; the version and the digest are what the check after the
// answer needs.
struct UploadSnapshot {
    // Linked: a symbolic link stands at the file or at a folder on its path; never read.
    // Missing: nothing stands at the path, or a folder, pipe or device does.
    enum class Result { Taken, Unreadable, TooLarge, Changing, Linked, Missing };
    Result result = Result::Unreadable;
    QString root;  // the order's folder, from which the file is reached
    QString path;  // the file read
    QByteArray bytes;
    QByteArray digest;               // of bytes, taken with them (uploadDigest)
    UntrustedFile::Version version;  // the file as it was read
    // The file was written so shortly before it was read that a later write within the
    // same tick of the file system's clock would leave its times as they are: the check
    // after the answer compares the contents too.
    bool compareBytes = false;

    bool isTaken() const { return result == Result::Taken; }
    // The same snapshot without its bytes, for the check after the answer.
    UploadSnapshot withoutBytes() const;
};

// The digest an upload snapshot keeps of its bytes.
QByteArray uploadDigest(const QByteArray& bytes);

// The most an upload file may hold; a larger one fails its row unread.
constexpr qint64 kUploadFileLimit = 256 * 1024 * 1024;

// Reads the regular file at path whole, reached from the order's folder root (never through a
// link on the way or at the file, never waiting on a pipe): Taken with its bytes, unless a link
// stands at it or at a folder on its path (Linked), nothing or no regular file stands there
// (Missing), it lies outside root or cannot be opened (Unreadable), is above limit (TooLarge),
// or changed while it was read (Changing). Safe on any thread.
UploadSnapshot takeUploadSnapshot(const QString& root, const QString& path, qint64 limit = kUploadFileLimit);

// Whether the file the snapshot was taken of, reached again from its root by the same rule,
// still holds the bytes it was taken with: the same size and, unless its device, inode and
// times are unchanged and old enough to tell, contents of the same digest, read in pieces (so
// the check holds no second copy of the file). A file gone, grown, cut, or rewritten or
// replaced with other bytes does not. The snapshot's bytes are not needed. Safe on any thread.
bool uploadFileUnchanged(const UploadSnapshot& snapshot);

// The upload request to url with the client's network settings; the multipart body
// brings its own content type.
QNetworkRequest uploadRequest(const QString& url);

// What making the copies of one finished photo needs, copied on the GUI thread.
struct CopyJob {
    QString fineDir;      // "成品/" of the order
    QString rejectedDir;  // "汰片/"
    QString thumb100Dir;  // "成品缩略图100/"
    QString fileName;     // the photo's key
    QString target;       // the 1000-pixel copy to write
};

// The source photo of a finished photo: the file in the finished folder, else in the
// rejected folder, either spelled in any letter case; empty when neither exists. Looked up
// from the order's folder: a link standing there, or at a folder on the way, is no photo: it
// is passed over, never taken.
QString findOriginal(const ShareFolder& order, const QString& fineDir, const QString& rejectedDir,
                     const QString& fileName);

// Writes the 1000-pixel copy at job.target (its folder made when missing) and, when its
// folder can be had, the 200-pixel copy under the key, the source read only from inside
// the order's folder. True when the 1000-pixel copy was written. Safe on any thread.
bool generateCopies(const CopyJob& job);
