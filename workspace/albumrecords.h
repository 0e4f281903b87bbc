// The photo information of an order as the album panel keeps it: the reply that brings
// the crop frames, mark counts and video paths, read off the GUI thread, and the rule
// that what the user did after a request left stands against that request's answer.
// Widget-free; the reading is safe on any thread.
#pragma once

#include "httprequest.h"
#include "image.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QStringList>

namespace AlbumRecords {

// A photo information reply as read: the outcome (Ok, NotJson or Refused; a network
// error is told before the body is read) and, for Ok, what the panel keeps of it.
struct PicInfo {
    ReplyCheck::Outcome outcome = ReplyCheck::NotJson;
    // For Refused: the answer's "code" and "message", all a refusal box needs.
    QJsonObject refusal;
    // The "videopath" of each "shipai" and "jingxiu" entry, as served.
    QStringList trialVideos;
    QStringList finalVideos;
    // The records of "orderpicdescr" that tell something (carries()), in reply order. A
    // record that tells nothing is the same as none and is not kept, unless an earlier
    // one of its name told something: then it stays, so the last one of a name still
    // wins when the records are merged into the album.
    QList<Image> records;
    int entries = 0;  // the entries of "orderpicdescr", kept or not
};

// Reads the body of a photo information reply. The frame's four numbers are read as
// decimal numbers, as JSON strings or numbers (anything else counts as 0); the shape is
// a rectangle only for pictype "0"; the mark summary comes from the "mark" array.
PicInfo readPicInfo(const QByteArray& body);

// One "orderpicdescr" entry as a record.
Image record(const QJsonObject& entry);

// Whether a record tells anything that no record does not: a crop frame or marks.
bool carries(const Image& record);

// Whether two records say the same of their photo: name, frame, shape and mark summary.
bool sameRecord(const Image& a, const Image& b);

// Whether now is still the very list before was copied from: nothing was changed in it
// since. Constant time.
bool unchanged(const QList<Image>& before, const QList<Image>& now);

// The names whose record in now differs from the one in before, or is new in now.
QStringList changedNames(const QList<Image>& before, const QList<Image>& now);

// The records an answer brought, with the user's work standing: before are the kept
// records when the request left, now the kept records when its answer is taken. Every
// photo whose kept record changed in between keeps its record of now; the answer's
// records of that photo are dropped.
QList<Image> withLocalWork(const QList<Image>& answered, const QList<Image>& before, const QList<Image>& now);

// The same for an album listed from records that were the kept ones (before) when the
// listing started: each photo whose kept record changed since takes the frame, shape and
// mark summary of now.
void applyLocalWork(QList<Image>& album, const QList<Image>& before, const QList<Image>& now);

}  // namespace AlbumRecords
