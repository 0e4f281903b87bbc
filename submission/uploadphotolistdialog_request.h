// One file of the photo upload as a multipart form POST, and the making of a finished
// photo's missing copies. Neither touches a widget; the copies are made on a worker
// thread from values copied on the GUI thread.
#pragma once

#include "uploadphotolistdialog_rules.h"

#include <QNetworkRequest>
#include <QString>

class QHttpMultiPart;
class QIODevice;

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
// "image/jpg", the bytes read from file as they are sent), then the order's fields and
// the row's index. Takes ownership of file, which must be open for reading.
QHttpMultiPart* buildUploadBody(UploadKind kind, const QString& fileName, const QString& path,
                                QIODevice* file, int imageIndex, const UploadOrderFields& fields);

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
// rejected folder, either spelled in any letter case; empty when neither exists.
QString findOriginal(const QString& fineDir, const QString& rejectedDir, const QString& fileName);

// Writes the 1000-pixel copy at job.target (its folder made when missing) and, when its
// folder can be had, the 200-pixel copy under the key. True when the 1000-pixel copy was
// written. Safe on any thread.
bool generateCopies(const CopyJob& job);
