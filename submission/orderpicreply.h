// The getorderpic answer of the production sheet as the window keeps it: the marked
// photos and the ready-made sheet. The ready-made sheet may run to tens of megabytes (a
// page with its pictures inside), so the answer is read on the pool, never on the GUI
// thread. Widget-free; runs on any thread.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

namespace OrderPicReply {

struct Contents {
    // The marked photos in answer order: the file name ("picname"), then the photo's
    // mark texts ("mark"); a photo without marks is left out.
    QList<QStringList> picMarks;
    // "html": the ready-made sheet; empty when missing or not a string.
    QString html;
};

Contents read(const QJsonObject& answer);

}  // namespace OrderPicReply
