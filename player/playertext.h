// The player window's rules that need no media backend: the time label, the window
// title, the previous-button decision, media addresses of playlist entries and which
// of the order's videos a playlist row is.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

namespace PlayerText {

// "current / duration" in whole seconds: "mm:ss" below one hour of duration,
// "hh:mm:ss" from 3600 s on; empty when both are 0.
QString durationText(qint64 currentSeconds, qint64 durationSeconds);

// The track text alone, or "track | status" when there is a status text; an error of
// an item that could not be played follows as "track | status | error" (or
// "track | error"), so it stays in sight while the status changes.
QString windowTitle(const QString& track, const QString& status, const QString& error = QString());

// What the title says of an item that could not be played: its name and the player's
// error ("a.mp4: Could not open resource."), or "无法播放" when the player gave no text.
QString errorText(const QUrl& address, const QString& error);

// The track text from the media's album artist and title: "artist - title".
QString trackText(const QString& albumArtist, const QString& title);

// The previous button goes back one item up to 5000 ms into the current one;
// later it restarts the current item.
bool previousGoesBack(qint64 positionMs);

// The media address of an existing local file: a file URL of its absolute path, so
// names with "#", "%", spaces or Chinese stay intact.
QUrl localFileAddress(const QString& path);

// Whether the entry names a playlist file to load ("m3u" in any letter case).
bool isPlaylistFile(const QString& path);

// The position in videoList of the video with that media address, or -1 when the
// address belongs to none of them.
int videoIndexOf(const QStringList& videoList, const QUrl& address);

// The name a playlist row shows: the last component of the address's decoded path
// (empty for a path ending in "/").
QString displayName(const QUrl& address);

}  // namespace PlayerText
