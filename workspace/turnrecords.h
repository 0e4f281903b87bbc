// What follows a photo turned on disk ("旋转保存", "全部转正"): its crop record and its
// retouch marks turn with it on the web service, through the requests the crop and the
// mark tool save with:
//   - the crop record (updateorderpic) with the turned frame and the photo's summary;
//   - the marks, read back (getorderpicmark), each rectangle turned with the photo on
//     the mark tool's picture label, saved (updateorderpicmark), and then the marked
//     picture in "marks/" made again from the turned photo, as the tool makes it.
// The frame is turned by the caller, which keeps it in the photo store; the marks live
// on the web service only.
//
// A follow-up that fails leaves the photo turned and its frame on this machine turned;
// the web service keeps what it had. That is never silent: once every follow-up started
// has been answered (and no batch holds the report back), one box names each photo
// whose frame, marks or marked picture did not follow, and what to do about it.
//
// Runs on the GUI thread; replies come back there.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

class QJsonObject;
class QNetworkAccessManager;
class QNetworkReply;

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

    explicit TurnRecords(QObject* parent = nullptr);

    // Starts the follow-up of one turned photo.
    void follow(const Turned& photo);
    // While held, the report waits: a batch holds it until its last photo has been seen.
    void hold();
    void release();
    bool isHeld() const { return m_holds > 0; }
    // Follow-ups started and not yet answered.
    int pending() const { return m_pending; }

signals:
    // Every follow-up started has been answered and the report, if any, shown.
    void settled();

private:
    void postFrame(const Turned& photo);
    void readMarks(const Turned& photo);
    void saveMarks(const Turned& photo, const QStringList& texts);
    // One follow-up answered; problem is its line of the report ("" when it went well).
    void answered(const QString& problem);
    void reportWhenSettled();
    // The reason a reply failed, for the report ("" when it is a success); obj gets the reply.
    static QString failureOf(QNetworkReply* reply, QJsonObject* obj);

    QNetworkAccessManager* m_manager = nullptr;
    int m_pending = 0;
    int m_holds = 0;
    QStringList m_problems;
};
