/*
 * Turns plain values into the texts, addresses and yes-or-no answers the window needs, without
 * keeping state. localFileAddress and displayName are the shared steps: videoIndexOf matches
 * addresses made by the first, and errorText names an item by the second.
 */
#include "playertext.h"

#include <QFileInfo>
#include <QTime>

namespace PlayerText {

namespace {

QTime clockOf(qint64 s) {
    return QTime((s / 3600) % 60, (s / 60) % 60, s % 60);
}

}  // namespace

QString durationText(qint64 currentSeconds, qint64 durationSeconds) {
    if (currentSeconds == 0 && durationSeconds == 0)
        return QString();
    // The duration picks the format for both sides, so their shapes match: 65 of 3725 s gives
    // "00:01:05 / 01:02:05".
    const QString format = durationSeconds >= 3600 ? QStringLiteral("hh:mm:ss") : QStringLiteral("mm:ss");
    return clockOf(currentSeconds).toString(format) + QStringLiteral(" / ") +
           clockOf(durationSeconds).toString(format);
}

QString windowTitle(const QString& track, const QString& status, const QString& error) {
    QString title = track;
    for (const QString& part : {status, error}) {
        if (!part.isEmpty())
            title += QStringLiteral(" | ") + part;
    }
    return title;
}

QString errorText(const QUrl& address, const QString& error) {
    const QString name = displayName(address);
    const QString why = error.isEmpty() ? QStringLiteral("无法播放") : error;
    return name.isEmpty() ? why : name + QStringLiteral(": ") + why;
}

QString trackText(const QString& albumArtist, const QString& title) {
    // Both arguments go in at once, so a "%2" inside the artist is not replaced by the title.
    return QStringLiteral("%1 - %2").arg(albumArtist, title);
}

bool previousGoesBack(qint64 positionMs) {
    return positionMs <= 5000;
}

QUrl localFileAddress(const QString& path) {
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
}

bool isPlaylistFile(const QString& path) {
    // Only the text after the last dot counts: "a.b.M3U" matches, "a.m3u8" does not.
    return QFileInfo(path).suffix().compare(QLatin1String("m3u"), Qt::CaseInsensitive) == 0;
}

int videoIndexOf(const QStringList& videoList, const QUrl& address) {
    if (!address.isValid() || address.isEmpty())
        return -1;
    for (int i = 0; i < videoList.size(); ++i) {
        // Each path is brought to the absolute file URL form before comparing; of duplicates, the
        // first position is returned.
        if (localFileAddress(videoList.at(i)) == address)
            return i;
    }
    return -1;
}

QString displayName(const QUrl& address) {
    return QFileInfo(address.path(QUrl::FullyDecoded)).fileName();
}

}  // namespace PlayerText
