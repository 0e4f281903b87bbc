/*
 * Reduces the order-picture answer to its marked photos and its HTML, with missing or wrongly
 * typed parts read as empty.
 */
#include "orderpicreply.h"

#include <QJsonArray>
#include <QJsonValue>

namespace OrderPicReply {

Contents read(const QJsonObject& answer) {
    Contents contents;
    const QJsonArray descr = answer.value(QStringLiteral("orderpicdescr")).toArray();
    for (const QJsonValue& value : descr) {
        const QJsonObject pic = value.toObject();
        const QJsonArray marks = pic.value(QStringLiteral("mark")).toArray();
        if (marks.isEmpty())
            continue;
        // The name takes index 0, so the marks start at index 1 and each kept entry has at least
        // two texts.
        QStringList entry{pic.value(QStringLiteral("picname")).toString()};
        for (const QJsonValue& mark : marks)
            entry << mark.toString();
        contents.picMarks.append(entry);
    }
    contents.html = answer.value(QStringLiteral("html")).toString();
    return contents;
}

}  // namespace OrderPicReply
