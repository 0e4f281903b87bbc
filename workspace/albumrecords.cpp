#include "albumrecords.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <cmath>

namespace AlbumRecords {

namespace {

// A number of the photo information reply: a decimal number as a JSON string or as a
// JSON number, rounded to whole pixels; anything else counts as 0. Reading a number
// as 0 would drop the crop frame, and the next post of the photo would erase it on
// the service.
int replyNumber(const QJsonObject& obj, const char* key) {
    const QJsonValue value = obj.value(QLatin1String(key));
    double number = 0;
    if (value.isDouble()) {
        number = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        number = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            return 0;
    }
    if (!std::isfinite(number) || std::abs(number) > 1e9)
        return 0;
    return qRound(number);
}

QStringList videoPaths(const QJsonObject& obj, const char* key) {
    QStringList paths;
    const QJsonArray entries = obj.value(QLatin1String(key)).toArray();
    for (const QJsonValue& v : entries)
        paths.append(v.toObject().value(QStringLiteral("videopath")).toString());
    return paths;
}

}  // namespace

Image record(const QJsonObject& entry) {
    Image image;
    image.setName(entry.value(QStringLiteral("picname")).toString());
    const int marks = entry.value(QStringLiteral("mark")).toArray().size();
    image.setRemark(marks > 0 ? QStringLiteral("已有%1个标注").arg(marks) : QString());
    const int width = replyNumber(entry, "picwidth");
    const int height = replyNumber(entry, "picheight");
    QRect rect = Image().getRect();
    if (width > 0 && height > 0)
        rect = QRect(replyNumber(entry, "picx"), replyNumber(entry, "picy"), width, height);
    const QJsonValue type = entry.value(QStringLiteral("pictype"));
    const bool ellipse = !(type.isString() && type.toString() == QLatin1String("0"));
    image.setRect(rect, ellipse);
    return image;
}

bool carries(const Image& record) {
    return record.getRect() != Image().getRect() || !record.getRemark().isEmpty();
}

PicInfo readPicInfo(const QByteArray& body) {
    PicInfo info;
    QJsonObject obj;
    if (!ReplyCheck::parseObject(body, &obj)) {
        info.outcome = ReplyCheck::NotJson;
        return info;
    }
    if (!ReplyCheck::isSuccess(obj)) {
        info.outcome = ReplyCheck::Refused;
        info.refusal.insert(QStringLiteral("code"), obj.value(QStringLiteral("code")));
        info.refusal.insert(QStringLiteral("message"), obj.value(QStringLiteral("message")));
        return info;
    }
    info.outcome = ReplyCheck::Ok;
    info.trialVideos = videoPaths(obj, "shipai");
    info.finalVideos = videoPaths(obj, "jingxiu");

    // Most photos of a large order carry neither a frame nor marks: only the records
    // that do are kept, so what stays costs nothing for the others.
    const QJsonArray entries = obj.value(QStringLiteral("orderpicdescr")).toArray();
    info.entries = entries.size();
    QSet<QString> kept;
    for (const QJsonValue& v : entries) {
        const Image image = record(v.toObject());
        if (carries(image)) {
            kept.insert(image.getName());
            info.records.append(image);
        } else if (kept.contains(image.getName())) {
            info.records.append(image);  // the last record of a name wins
        }
    }
    return info;
}

bool sameRecord(const Image& a, const Image& b) {
    return a.getName() == b.getName() && a.getRect() == b.getRect() && a.getShape() == b.getShape() &&
           a.getRemark() == b.getRemark();
}

bool unchanged(const QList<Image>& before, const QList<Image>& now) {
    // A copy shares its list's data until either is changed: the same data at the same
    // place is the same, unchanged list.
    return before.size() == now.size() && (before.isEmpty() || before.constBegin() == now.constBegin());
}

QStringList changedNames(const QList<Image>& before, const QList<Image>& now) {
    if (unchanged(before, now))
        return {};
    // The last record of a name is the one that counts.
    QHash<QString, int> earlier;
    earlier.reserve(before.size());
    for (int i = 0; i < before.size(); ++i)
        earlier.insert(before.at(i).getName(), i);
    QHash<QString, int> later;
    later.reserve(now.size());
    for (int i = 0; i < now.size(); ++i)
        later.insert(now.at(i).getName(), i);
    QStringList names;
    for (int i = 0; i < now.size(); ++i) {
        const QString name = now.at(i).getName();
        if (later.value(name) != i)
            continue;
        const auto found = earlier.constFind(name);
        if (found == earlier.constEnd() || !sameRecord(before.at(found.value()), now.at(i)))
            names.append(name);
    }
    return names;
}

QList<Image> withLocalWork(const QList<Image>& answered, const QList<Image>& before,
                           const QList<Image>& now) {
    const QStringList names = changedNames(before, now);
    if (names.isEmpty())
        return answered;
    const QSet<QString> local(names.begin(), names.end());
    QList<Image> out;
    out.reserve(answered.size() + names.size());
    for (const Image& image : answered) {
        if (!local.contains(image.getName()))
            out.append(image);
    }
    QSet<QString> taken;
    for (int i = now.size() - 1; i >= 0; --i) {
        const QString name = now.at(i).getName();
        if (local.contains(name) && !taken.contains(name)) {
            taken.insert(name);
            out.append(now.at(i));
        }
    }
    return out;
}

void applyLocalWork(QList<Image>& album, const QList<Image>& before, const QList<Image>& now) {
    const QStringList names = changedNames(before, now);
    if (names.isEmpty())
        return;
    const QSet<QString> changed(names.begin(), names.end());
    QHash<QString, Image> local;
    for (const Image& image : now) {
        if (changed.contains(image.getName()))
            local.insert(image.getName(), image);
    }
    for (Image& image : album) {
        const auto found = local.constFind(image.getName());
        if (found != local.constEnd()) {
            image.setRemark(found->getRemark());
            image.setRect(found->getRect(), found->getShape());
        }
    }
}

}  // namespace AlbumRecords
