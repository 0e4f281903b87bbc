/*
 * Opens a player on those of the given paths that exist as files, in their given order, or shows
 * noneText in a box when none is left.
 */
#include "ordervideos.h"

#include "fileoperation.h"
#include "msgbox.h"
#include "ownedwindow.h"

#include <QWidget>

namespace OrderVideos {

QStringList existing(const QStringList& paths) {
    QStringList out;
    for (const QString& path : paths) {
        if (FileOperation::isFile(path))
            out << path;
    }
    return out;
}

void open(QWidget* opener, const QStringList& paths, VideoType type, const QString& noneText) {
    const QStringList videos = existing(paths);
    if (videos.isEmpty()) {
        MsgBox::information(opener, QStringLiteral("提醒"), noneText, QMessageBox::Ok);
        return;
    }
    auto* player = OwnedWindow::open(new Player(nullptr), opener);
    player->addToPlaylist(videos);
    player->setVideoList(videos, int(type));
    // The opener must not be null here, since its height sets the player's.
    player->resize(1400, opener->height());
    player->move(0, 0);
    player->show();
    player->play();
}

}  // namespace OrderVideos
