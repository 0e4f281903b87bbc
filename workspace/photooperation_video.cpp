// The album panel's two video buttons: each press opens the order's trial or
// retouched videos that exist on disk in a new player window of their own.
#include "photooperation.h"

#include "fileoperation.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "player/player.h"

namespace {

void openVideos(PhotoOperation* panel, const QStringList& paths, VideoType type, const QString& noneText) {
    QStringList existing;
    for (const QString& path : paths) {
        if (FileOperation::isFile(path))
            existing << path;
    }
    if (existing.isEmpty()) {
        MsgBox::information(panel, QStringLiteral("提醒"), noneText, QMessageBox::Ok);
        return;
    }
    auto* player = OwnedWindow::open(new Player(nullptr), panel);
    player->addToPlaylist(existing);
    player->setVideoList(existing, int(type));
    player->resize(1400, panel->height());
    player->move(0, 0);
    player->show();
    player->play();
}

}  // namespace

void PhotoOperation::clickVideo() {
    openVideos(this, m_trialVideoPaths, VideoType::Trial, QStringLiteral("该订单尚未导入试拍视频"));
}

void PhotoOperation::clickFinalVideo() {
    openVideos(this, m_finalVideoPaths, VideoType::Final, QStringLiteral("该订单尚未导入精修视频"));
}
