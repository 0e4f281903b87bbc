// The album panel's hand-over of the order's videos to the player: the videos that
// exist on disk open in a new player window of their own; without any, a box says so.
#pragma once

#include "player/player.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace OrderVideos {

// The paths that name a regular file, in the given order.
QStringList existing(const QStringList& paths);
// Opens the existing videos of paths as a playlist of the given type in a new player
// window as high as the opener; with none, the box noneText, titled "提醒".
void open(QWidget* opener, const QStringList& paths, VideoType type, const QString& noneText);

}  // namespace OrderVideos
