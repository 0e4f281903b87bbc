// What follows a photo turned on disk ("旋转保存", "全部转正"): its crop record and its
// retouch marks turn with it on the web service, through the requests the crop and the
// mark tool save with:
//   - the crop record (updateorderpic) with the turned frame and the photo's summary;
//   - the marks, read back (getorderpicmark), each marker's outline turned with the photo
//     on the mark tool's picture label, so that it covers the same part of the photo,
//     and its number label laid out beside it again (MarkerLayout::turned), saved
//     (updateorderpicmark), and then the marked picture in "marks/" made again from the
//     turned photo, as the tool makes it;
//   - the crop preview in "crops/", made again with the turned frame.
// The marks live on the web service only; the turned frame is handed to the photo
// store's records by the window (frameTurned).
//
// "全部转正" turns one photo at a time: its job waits after each photo it turned until
// that photo's records have been answered (see UprightGate). When the window goes
// (leave()), the job turns no further photo, while the photo being turned and every
// follow-up already started are still carried through: this object outlives the window
// until all of them have been answered, so no photo is left turned on disk with its
// records unturned on the web service.
//
// A follow-up that fails leaves the photo turned and its frame on this machine turned;
// the web service keeps what it had. That is never silent: once every follow-up started
// has been answered (and no batch holds the report back), one box names each photo
// whose frame, marks or marked picture did not follow, and what to do about it.
//
// Runs on the GUI thread; replies come back there.
#pragma once

#include "imageoperation.h"
#include "markstring.h"
#include "phototurn.h"
#include "unfinishedwork.h"

#include <QFuture>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QNetworkReply;
class QThreadPool;
class UprightGate;

class TurnRecords : public QObject {
    Q_OBJECT

public:
    struct Turned {
        QString name;     // the photo's key
        int album = 0;    // its album (PHOTOTYPE)
        int degrees = 0;  // the turn, clockwise
        QSize before;     // the photo's size before the turn
        QString remark;   // the mark summary, sent with the crop record
        bool framed = false;
        QRect frame;  // the crop frame, turned already
        bool ellipse = false;
        bool marked = false;  // the photo has marks to turn
    };
    // A photo's records as they stood when a batch began, the frame not turned.
    struct Kept {
        QString remark;
        QRect frame;
        bool ellipse = false;
    };

    explicit TurnRecords(QObject* parent = nullptr);
    ~TurnRecords() override;

    // Starts the follow-up of one turned photo.
    void follow(const Turned& photo);
    // While held, the report waits: a batch holds it until its last photo has been seen.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }
    // Follow-ups started and not yet answered.
    int pending() const { return m_pending; }

    // A batch of the album begins, holding the report until its job ends: kept holds the
    // records of its photos that have a crop frame or marks. Returns the gate the batch's
    // job is paced by (ThumbnailThread::pacedBy with this object as the follower).
    std::shared_ptr<UprightGate> beginBatch(int album, const QHash<QString, Kept>& kept);
    // A turn being saved ("旋转保存", running on savePool()) of a photo of the album whose
    // records are kept: once it is written, its records follow, and then saveFollowed()
    // tells the window. The report waits for it.
    void followSave(const QFuture<PhotoTurn::Saved>& save, int album, const Kept& kept);
    // The pool turn saves run on, one at a time. When this object goes the pool is retired
    // with its queue: a save still being written or waiting is neither waited for nor
    // dropped.
    QThreadPool* savePool() const { return m_savePool; }

    // A running batch turns no further photo; the photo being turned is carried through.
    void stopBatch();

    // The window goes: a running batch turns no further photo, and this object goes once
    // every follow-up started has been answered, the batch's job has ended and the turn
    // being saved is written and followed.
    void leave();

    // The crop preview failed to be written: the box that says so.
    static void tellCropPreviewFailed(const QString& name);
    // 旋转保存 with nothing of the photo shown: a photo that is a link is never read nor
    // turned, and the user is told so (the box of a refused turn). The look runs on
    // savePool(); the box comes on the GUI thread while this object lives.
    void tellWhyNotTurned(const PhotoFiles& photo);

public slots:
    // From the batch's job: the photo called name was turned by degrees clockwise; before
    // is its size before the turn.
    void uprightTurnedSlot(QString name, int degrees, QSize before);
    // From a batch's job, paced by gate: it ended, having gone through the album or been
    // stopped. (It may come after the next batch has begun.)
    void uprightEndedSlot(std::shared_ptr<UprightGate> gate);
    void cropPreviewFailed(QString name);

signals:
    // Every follow-up started has been answered and the report, if any, shown.
    void settled();
    // A photo's crop frame turned with it; the records on this machine take it.
    void frameTurned(QString name, QRect frame, bool ellipse);
    // The turn save handed to followSave has ended, its records on their way.
    void saveFollowed();

private:
    void postFrame(const Turned& photo);
    void readMarks(const Turned& photo, const PhotoFiles& files, const QString& markedPath);
    void saveMarks(const Turned& photo, const QStringList& texts, const PhotoFiles& files,
                   const QString& markedPath);
    // Makes the marked picture of a turned photo again and writes it (see saveMarks).
    void writeMarked(const QString& name, const PhotoFiles& files, const QString& markedPath,
                     const QList<MarkString>& marks);
    // One follow-up answered; problem is its line of the report ("" when it went well).
    void answered(const QString& problem);
    void reportWhenSettled();
    // The batch's job may turn its next photo once nothing is left to answer.
    void letBatchGoOn();
    // The reason a reply failed, for the report ("" when it is a success); obj gets the
    // answer. A refusal counts only when refusals count (the marks' read takes any code).
    static QString failureOf(QNetworkReply* reply, QJsonObject* obj, bool refusalCounts = true);

    int m_pending = 0;
    int m_holds = 0;
    QStringList m_problems;
    // The batch running, if any.
    std::shared_ptr<UprightGate> m_gate;
    int m_batchAlbum = -1;
    QHash<QString, Kept> m_batch;
    bool m_batchWaits = false;  // the job waits for the photo last turned
    bool m_left = false;        // the window has gone
    QThreadPool* m_savePool = nullptr;
    // Held while anything is held or pending: the program does not end before it is answered.
    UnfinishedWork::Ticket m_unfinished;
};
