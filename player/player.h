// The video player window: plays the open order's trial or final videos from a
// playlist, with transport controls, a position slider, full screen, and a remark per
// video from the list's context menu.
#pragma once

#include "videotype.h"

#include <QMediaPlayer>
#include <QModelIndex>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>

class PlayerControls;
class PlaylistModel;
class QLabel;
class QListView;
class QMediaPlaylist;
class QPushButton;
class QSlider;
class VideoWidget;

class Player : public QWidget {
    Q_OBJECT

public:
    // How long an item may load or stall without progress before it counts as unplayable.
    static constexpr int kStallMs = 6000;

    explicit Player(QWidget* parent = nullptr);

    // Keeps the order's video files and which list they are; the remark action
    // names the video of a row from them.
    void setVideoList(const QStringList& list, int type);
    QStringList videoList() const { return m_videoList; }
    int videoType() const { return m_videoType; }

    // Where the entries come from that every new window puts at the head of its
    // playlist: the program's arguments but the first. Tests replace it (a null
    // function restores the arguments).
    using StartEntries = std::function<QStringList()>;
    static void setStartEntries(StartEntries source);

    // The position in videoList of the video of a playlist row, or -1 for a row that
    // is none of the order's videos.
    int videoIndexOfRow(int row) const;

    // ---- read by tests ----
    QMediaPlayer* mediaPlayer() const { return m_player; }
    QMediaPlaylist* playlist() const { return m_playlist; }
    VideoWidget* videoWidget() const { return m_videoWidget; }
    QListView* listView() const { return m_playlistView; }
    PlaylistModel* playlistModel() const { return m_playlistModel; }
    QSlider* slider() const { return m_slider; }
    QLabel* timeLabel() const { return m_labelDuration; }
    PlayerControls* controls() const { return m_controls; }
    QPushButton* fullScreenButton() const { return m_fullScreenButton; }
    QString statusText() const { return m_statusInfo; }
    QString errorText() const { return m_errorInfo; }
    QString trackText() const { return m_trackInfo; }

public slots:
    void addToPlaylist(const QStringList& fileNames);
    void play();

private slots:
    void durationChanged(qint64 duration);
    void positionChanged(qint64 progress);
    void metaDataChanged();
    void playlistPositionChanged(int currentItem);
    void statusChanged(QMediaPlayer::MediaStatus status);
    void bufferingProgress(int progress);
    void videoAvailableChanged(bool available);
    void displayErrorMessage();
    void jump(const QModelIndex& index);
    void show_contextmenu1(const QPoint& pos);
    void edit_menu1();
    void seek(int seconds);
    void previousClicked();
    void setStartOrPaus();

private:
    void showTrackText(const QString& info);
    void showStatusText(const QString& info);
    void showErrorText(const QString& info);
    void showDurationText(qint64 currentInfo);
    void updateBusyCursor(QMediaPlayer::MediaStatus status);
    // The player's own verdict on an item that stays loading, buffering or stalled, or
    // plays with its position standing still, for kStallMs: GStreamer may leave a
    // cut-off file so, with neither an error nor an end. The item is taken as
    // unplayable and the playlist moves on past it.
    void watchForStall();
    void stalledVerdict();
    // GStreamer may also take a cut-off file for an empty one: it ends with neither an
    // error nor a duration or a position past its start (its stream headers may still
    // tell of a picture). An item that ends so is taken as unplayable too.
    void endedUnplayed();
    void clearFailure();

    QMediaPlayer* m_player = nullptr;
    QMediaPlaylist* m_playlist = nullptr;
    VideoWidget* m_videoWidget = nullptr;
    PlaylistModel* m_playlistModel = nullptr;
    QListView* m_playlistView = nullptr;
    QSlider* m_slider = nullptr;
    QLabel* m_labelDuration = nullptr;
    PlayerControls* m_controls = nullptr;
    QPushButton* m_fullScreenButton = nullptr;
    QString m_trackInfo;
    QString m_statusInfo;
    // The error of the last item that could not be played. The playlist moves on past
    // such an item, and the statuses of the next one would wipe a status text at once,
    // so the error is kept apart until the user plays, skips or chooses an item.
    QString m_errorInfo;
    // The item whose failure is being reported, and its row, until an item plays.
    QUrl m_failedItem;
    int m_failedRow = -1;
    // The row the playlist goes back to when the media player passes over a failed
    // item a second time (a failure is reported by its status and again by its error).
    static constexpr int kNoReturn = -2;
    int m_returnTo = kNoReturn;
    bool m_returnPlaying = false;
    qint64 m_duration = 0;
    // Runs while the current item loads or stalls; any progress starts it again.
    QTimer m_stallTimer;
    qint64 m_stallProgress = -1;  // the last position and buffer fill reported
    int m_stallBuffer = -1;
    // Whether the current item has told a duration or a position past its start.
    bool m_itemShown = false;
    QStringList m_videoList;
    int m_videoType = int(VideoType::Trial);
};
