// The network side of the photo upload list: one object per list, living on a thread of
// its own (the requests go through that thread's network manager), that reads each file,
// sends it and reports back. It holds the bytes of at most two files: the one on the
// wire and the one read ahead behind it. The body travels to the network without passing
// through the GUI thread, which only gets each row's progress and outcome.
#pragma once

#include "uploadphotolistdialog_request.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QMetaType>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

class QBuffer;

// One file of the list as the GUI thread hands it over, every value copied there.
struct UploadJob {
    quint64 id = 0;   // unique for the list's life; every report carries it back
    int index = -1;   // the row, sent as "imageindex"
    QString file;     // the file to read, as the listing found it spelled on disk
    QString root;     // the order's folder: a file gone from file is looked for in any letter case
    QString path;     // the path as the list holds it: the file part's file name
    QString fileName; // the key: the file part's name
    UploadKind kind = UploadKind::Finished;
    UploadOrderFields fields;
    QString url;
};

// How the web service answered one file, or why it was not sent.
struct UploadAnswer {
    quint64 id = 0;
    int index = -1;
    UploadSnapshot::Result read = UploadSnapshot::Result::Unreadable;  // not Taken: nothing was sent
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    bool stored = false;  // the answer says the file was stored
    QString message;      // the service's reason when it refused the file
};

Q_DECLARE_METATYPE(UploadJob)
Q_DECLARE_METATYPE(UploadAnswer)

// Sends one file at a time. The list may hand over the next file while one is in flight:
// it is read and sent as soon as the one before has its answer, so the wire does not wait
// for the GUI thread between files. The reports still reach the list one file after the
// other: nothing about a file goes out while the check of a stored file before it is
// awaited (see verify()).
class UploadSender : public QObject {
    Q_OBJECT
public:
    UploadSender();
    ~UploadSender() override;

    // How many senders exist: 0 once every list that uploaded has released its own.
    static int liveCount();

public slots:
    // Reads the job's file whole (the version it is when it starts) and posts it; when a
    // file is in flight, the job waits for its answer, replacing any job waiting before.
    void send(const UploadJob& job);
    // After an answer that stored the file: whether it still is the version that was sent.
    // Until it is asked for, the reports of later files are held back.
    void verify(quint64 id);
    // Drops the request in flight, the job waiting and every report and byte kept.
    void abort();

signals:
    // The job's file was read and its request goes out (before any progress of it).
    void taken(quint64 id, int index);
    // Byte progress of the file in flight, now and then and once all bytes are out.
    void progressed(quint64 id, int index, qint64 bytesSent, qint64 bytesTotal);
    void answered(const UploadAnswer& answer);
    void verified(quint64 id, int index, bool unchanged);

private:
    // Sends the job's file: the bytes read ahead for it when they were taken, else the
    // file as it is now.
    void start(UploadJob job, UploadSnapshot readAhead = UploadSnapshot());
    void onProgress(qint64 bytesSent, qint64 bytesTotal);
    void onFinished();

    struct Report {
        enum Kind { Progress, Taken, Answer };
        Kind kind = Progress;
        UploadAnswer answer;
        qint64 bytesSent = 0;
        qint64 bytesTotal = 0;
    };
    // Sends the report now, or holds it while an earlier stored file awaits its check.
    void report(const Report& r);
    void deliver(const Report& r);
    // Lets the bytes of the file whose answer came go: the snapshot's and the body's.
    void releaseSentBytes();

    QNetworkReply* m_reply = nullptr;
    UploadJob m_job;               // the file in flight
    UploadSnapshot m_snapshot;     // its bytes
    QPointer<QBuffer> m_fileBody;  // the same bytes in the request's body
    UploadJob m_next;           // the file to send once the one in flight has its answer
    bool m_hasNext = false;
    UploadSnapshot m_nextSnapshot;  // its file as read ahead (taken or not)
    struct Sent {
        int index = -1;
        UploadSnapshot snapshot;  // without its bytes
    };
    QHash<quint64, Sent> m_unverified;  // stored files whose check is yet to come
    quint64 m_awaitedCheck = 0;                   // the stored file whose answer went out last
    QList<Report> m_held;
    QElapsedTimer m_sinceProgress;
};
