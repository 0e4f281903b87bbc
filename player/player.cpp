/*
 * Plays files and addresses from a playlist in a window with a video area, list view, position
 * slider and controls. The constructor wires the controls to the media player and playlist, wires
 * their signals back to the slots here, and finally fills the playlist from the start entries. The
 * window title is rebuilt from three stored texts: track, status and error. Much of the remaining
 * state deals with items that fail: m_failedItem and m_failedRow hold the failure in hand, the
 * stall timer gives up on an item without progress, and m_returnTo undoes a second skip caused by
 * a single failure.
 */
#include "player.h"

#include "fileoperation.h"
#include "logging.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "playercontrols.h"
#include "playertext.h"
#include "playlistmodel.h"
#include "videoremark.h"
#include "videowidget.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCursor>
#include <QDebug>
#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QMediaMetaData>
#include <QMediaPlaylist>
#include <QMenu>
#include <QPushButton>
#include <QSlider>

namespace {

// The first argument is the program itself, so it is left out.
QStringList programArguments() {
    return QCoreApplication::arguments().mid(1);
}

Player::StartEntries& startEntries() {
    // A static inside the function is built on first use, so the source can be replaced before any
    // player exists.
    static Player::StartEntries source = programArguments;
    return source;
}

}  // namespace

void Player::setStartEntries(StartEntries source) {
    // An empty source brings the program arguments back. Only players constructed afterwards see
    // the change, since the constructor reads the source once.
    startEntries() = source ? std::move(source) : StartEntries(programArguments);
}

Player::Player(QWidget* parent) : QWidget(parent) {
    m_player = new QMediaPlayer(this);
    m_playlist = new QMediaPlaylist(this);  // destroyed after the media player
    m_player->setPlaylist(m_playlist);

    connect(m_player, &QMediaPlayer::durationChanged, this, &Player::durationChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &Player::positionChanged);
    // metaDataChanged also exists with a key and a value; qOverload picks the signal without
    // arguments.
    connect(m_player, qOverload<>(&QMediaPlayer::metaDataChanged), this, &Player::metaDataChanged);
    connect(m_playlist, &QMediaPlaylist::currentIndexChanged, this, &Player::playlistPositionChanged);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &Player::statusChanged);
    connect(m_player, &QMediaPlayer::bufferStatusChanged, this, &Player::bufferingProgress);
    connect(m_player, &QMediaPlayer::videoAvailableChanged, this, &Player::videoAvailableChanged);
    connect(m_player, qOverload<QMediaPlayer::Error>(&QMediaPlayer::error), this,
            &Player::displayErrorMessage);

    // Each sign of progress restarts this timer, so it fires only after kStallMs without one.
    m_stallTimer.setSingleShot(true);
    m_stallTimer.setInterval(kStallMs);
    connect(&m_stallTimer, &QTimer::timeout, this, &Player::stalledVerdict);
    connect(m_player, &QMediaPlayer::stateChanged, this, &Player::watchForStall);

    m_videoWidget = new VideoWidget(this);
    m_player->setVideoOutput(m_videoWidget);

    m_playlistModel = new PlaylistModel(this);
    m_playlistModel->setPlaylist(m_playlist);
    m_playlistView = new QListView(this);
    m_playlistView->setModel(m_playlistModel);
    m_playlistView->setCurrentIndex(m_playlistModel->index(m_playlist->currentIndex(), 0));
    connect(m_playlistView, &QAbstractItemView::activated, this, &Player::jump);
    connect(m_playlistView, &QWidget::customContextMenuRequested, this, &Player::show_contextmenu1);
    m_playlistView->setContextMenuPolicy(Qt::CustomContextMenu);

    m_slider = new QSlider(Qt::Horizontal, this);
    // The slider counts whole seconds, the media player milliseconds; the slots convert between
    // them.
    m_slider->setRange(0, int(m_player->duration() / 1000));
    m_labelDuration = new QLabel(this);
    // sliderMoved comes only from the user's dragging, not from setValue, so the updates in
    // positionChanged do not seek in turn.
    connect(m_slider, &QSlider::sliderMoved, this, &Player::seek);

    m_controls = new PlayerControls(this);
    // The signals connected below report changes only, so the starting state and volume are copied
    // by hand.
    m_controls->setState(m_player->state());
    m_controls->setVolume(m_player->volume());
    connect(m_controls, &PlayerControls::play, m_player, &QMediaPlayer::play);
    connect(m_controls, &PlayerControls::pause, m_player, &QMediaPlayer::pause);
    connect(m_controls, &PlayerControls::stop, m_player, &QMediaPlayer::stop);
    connect(m_controls, &PlayerControls::next, m_playlist, &QMediaPlaylist::next);
    // Goes through a slot of this class, because the button may restart the current item instead
    // of moving back.
    connect(m_controls, &PlayerControls::previous, this, &Player::previousClicked);
    connect(m_controls, &PlayerControls::changeVolume, m_player, &QMediaPlayer::setVolume);
    connect(m_controls, &PlayerControls::changeMuting, m_player, &QMediaPlayer::setMuted);
    connect(m_controls, &PlayerControls::changeRate, m_player, &QMediaPlayer::setPlaybackRate);
    connect(m_controls, &PlayerControls::stop, m_videoWidget, qOverload<>(&QWidget::update));
    connect(m_player, &QMediaPlayer::stateChanged, m_controls, &PlayerControls::setState);
    connect(m_player, &QMediaPlayer::volumeChanged, m_controls, &PlayerControls::setVolume);
    connect(m_player, &QMediaPlayer::mutedChanged, m_controls, &PlayerControls::setMuted);
    connect(m_videoWidget, &VideoWidget::setStartOrPaus, this, &Player::setStartOrPaus);
    // A new start by the user ends the error shown of an earlier item.
    for (void (PlayerControls::*start)() :
         {&PlayerControls::play, &PlayerControls::next, &PlayerControls::previous})
        connect(m_controls, start, this, [this]() { showErrorText(QString()); });

    m_fullScreenButton = new QPushButton(QStringLiteral("全屏"), this);
    m_fullScreenButton->setCheckable(true);

    auto* displayLayout = new QHBoxLayout;
    displayLayout->addWidget(m_videoWidget, 2);
    displayLayout->addWidget(m_playlistView);

    auto* hLayout = new QHBoxLayout;
    hLayout->addWidget(m_slider);
    hLayout->addWidget(m_labelDuration);

    auto* controlLayout = new QHBoxLayout;
    controlLayout->setContentsMargins(0, 0, 0, 0);
    controlLayout->addStretch(1);
    controlLayout->addWidget(m_controls);
    controlLayout->addStretch(1);
    controlLayout->addWidget(m_fullScreenButton);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(displayLayout);
    layout->addLayout(hLayout);
    layout->addLayout(controlLayout);

    // Without a media service the window is still built and its playlist filled, but the controls,
    // list and full-screen button are disabled.
    if (!m_player->isAvailable()) {
        MsgBox::warning(this, QStringLiteral("Service not available"),
                        QStringLiteral("The QMediaPlayer object does not have a valid service.\n"
                                       "Please check the media service plugins are installed."));
        m_controls->setEnabled(false);
        m_playlistView->setEnabled(false);
        m_fullScreenButton->setEnabled(false);
    }

    metaDataChanged();

    addToPlaylist(startEntries()());
}

// Does not touch the playlist: the list serves only to find which rows are videos with a remark,
// and the type is passed on to the remark window.
void Player::setVideoList(const QStringList& list, int type) {
    m_videoList = list;
    m_videoType = type;
}

int Player::videoIndexOfRow(int row) const {
    // media() is asked only for a row that exists; a negative result tells the callers that the
    // row has no video of the list.
    if (row < 0 || row >= m_playlist->mediaCount())
        return -1;
    return PlayerText::videoIndexOf(m_videoList, m_playlist->media(row).request().url());
}

void Player::addToPlaylist(const QStringList& fileNames) {
    for (const QString& name : fileNames) {
        // An existing file wins over reading the name as an address. A playlist file is loaded for
        // its entries instead of being added as an item, and a name that is neither a file nor a
        // valid address is passed over.
        if (QFileInfo::exists(name)) {
            const QUrl address = PlayerText::localFileAddress(name);
            if (PlayerText::isPlaylistFile(name))
                m_playlist->load(address);
            else
                m_playlist->addMedia(address);
        } else {
            const QUrl url(name, QUrl::TolerantMode);
            if (url.isValid())
                m_playlist->addMedia(url);
        }
    }
}

void Player::play() {
    m_player->play();
}

void Player::durationChanged(qint64 duration) {
    // A known duration counts as a sign that the item could be opened, so its end is not taken for
    // a failure in statusChanged.
    m_itemShown = m_itemShown || duration > 0;
    // Whole seconds, rounded down: 125900 ms gives 125.
    m_duration = duration / 1000;
    m_slider->setMaximum(int(m_duration));
}

void Player::positionChanged(qint64 progress) {
    // The media player repeats the position while it waits: only a new one is progress.
    if (m_stallTimer.isActive() && progress != m_stallProgress)
        m_stallTimer.start();
    m_stallProgress = progress;
    m_itemShown = m_itemShown || progress > 0;
    // While the user drags the handle it is left alone, or playback would pull it away; the time
    // label still follows.
    if (!m_slider->isSliderDown())
        m_slider->setValue(int(progress / 1000));
    showDurationText(progress / 1000);
}

void Player::metaDataChanged() {
    if (m_player->isMetaDataAvailable()) {
        showTrackText(PlayerText::trackText(m_player->metaData(QMediaMetaData::AlbumArtist).toString(),
                                            m_player->metaData(QMediaMetaData::Title).toString()));
    }
}

void Player::previousClicked() {
    // Depending on how far the item has played, the button goes to the previous item or back to
    // the start of this one.
    if (PlayerText::previousGoesBack(m_player->position()))
        m_playlist->previous();
    else
        m_player->setPosition(0);
}

void Player::jump(const QModelIndex& index) {
    if (index.isValid()) {
        // Choosing an item is a new start by the user, so the old error text and the remembered
        // failure go first.
        showErrorText(QString());
        m_playlist->setCurrentIndex(index.row());
        m_player->play();
    }
}

void Player::playlistPositionChanged(int currentItem) {
    // Each item has to prove anew, by a duration or a position above 0, that it was shown.
    m_itemShown = false;
    if (m_returnTo != kNoReturn) {
        // The media player's second pass over one failure: back to the item it had
        // reached, once it is done with this signal.
        const int row = m_returnTo;
        const bool resume = m_returnPlaying;
        // Cleared before the jump back, whose own index change would otherwise be taken for
        // another second pass.
        m_returnTo = kNoReturn;
        if (currentItem != row) {
            // Example: row 0 fails and the list moves to 1, then the late error moves it to 2;
            // this returns it to 1 and plays on if it was playing. A row of -1 means the list had
            // already run out, so the index is put back but nothing is played.
            QTimer::singleShot(0, this, [this, row, resume]() {
                m_playlist->setCurrentIndex(row);
                // Passed over the list's end, the media player stopped.
                if (resume && row >= 0)
                    m_player->play();
            });
        }
    }
    m_playlistView->setCurrentIndex(m_playlistModel->index(currentItem, 0));
}

void Player::seek(int seconds) {
    // Widened before multiplying: from 2147484 seconds on, the product would no longer fit a
    // 32-bit int.
    m_player->setPosition(qint64(seconds) * 1000);
}

void Player::statusChanged(QMediaPlayer::MediaStatus status) {
    qCDebug(lcPlayer) << "item" << m_playlist->currentIndex() << status << m_player->state() << "duration"
                      << m_player->duration() << "position" << m_player->position();
    updateBusyCursor(status);
    // Each status change starts the stall interval afresh or stops it, whichever the new status
    // calls for.
    watchForStall();
    switch (status) {
        case QMediaPlayer::UnknownMediaStatus:
        case QMediaPlayer::NoMedia:
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::BufferedMedia:
            if (status == QMediaPlayer::BufferedMedia)
                clearFailure();  // an item plays: a later failure is its own
            showStatusText(QString());
            break;
        case QMediaPlayer::LoadingMedia:
            showStatusText(QStringLiteral("Loading..."));
            break;
        case QMediaPlayer::StalledMedia:
            showStatusText(QStringLiteral("Media Stalled"));
            break;
        case QMediaPlayer::EndOfMedia:
            // An item that ends with neither a duration nor a position seen never played, so it is
            // shown as failed.
            if (!m_itemShown)
                endedUnplayed();
            QApplication::alert(this);
            break;
        case QMediaPlayer::InvalidMedia:
            displayErrorMessage();
            break;
    }
}

void Player::updateBusyCursor(QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::BufferingMedia ||
        status == QMediaPlayer::StalledMedia)
        setCursor(QCursor(Qt::BusyCursor));
    else
        unsetCursor();
}

namespace {

// An item on its way to play, or playing: a cut-off file may stay so for good, with
// its position standing still.
bool awaitsProgress(QMediaPlayer::MediaStatus status, QMediaPlayer::State state) {
    // Loading, buffering and stalled count whatever the player state is. A loaded or buffered item
    // counts only while playing, so a paused or stopped one is not given up.
    switch (status) {
        case QMediaPlayer::LoadingMedia:
        case QMediaPlayer::BufferingMedia:
        case QMediaPlayer::StalledMedia:
            return true;
        case QMediaPlayer::LoadedMedia:
        case QMediaPlayer::BufferedMedia:
            return state == QMediaPlayer::PlayingState;
        default:
            return false;
    }
}

}  // namespace

void Player::watchForStall() {
    // Called on status and state changes alike, since awaitsProgress depends on both; starting a
    // running timer begins the full interval again.
    if (awaitsProgress(m_player->mediaStatus(), m_player->state()))
        m_stallTimer.start();
    else
        m_stallTimer.stop();
}

void Player::stalledVerdict() {
    qCDebug(lcPlayer) << "item" << m_playlist->currentIndex() << "stalled" << m_player->mediaStatus()
                      << m_player->state();
    // Asked again when the timer fires, so an item that no longer awaits progress is not skipped.
    if (!awaitsProgress(m_player->mediaStatus(), m_player->state()))
        return;
    // Shown as the player's own errors are, and passed over as the media player passes
    // over an item it reports invalid.
    m_failedItem = m_playlist->currentMedia().request().url();
    // Taken before next() moves the list on, so that a later error report can be matched to this
    // row and not to the following one.
    m_failedRow = m_playlist->currentIndex();
    showErrorText(PlayerText::errorText(m_failedItem, QString()));
    // The error text outlives the move, since a change of item does not clear it.
    m_playlist->next();
}

// Unlike stalledVerdict this leaves the playlist alone; a next() here would skip an item.
void Player::endedUnplayed() {
    // The media player moves on past an ended item by itself.
    m_failedItem = m_playlist->currentMedia().request().url();
    m_failedRow = m_playlist->currentIndex();
    showErrorText(PlayerText::errorText(m_failedItem, QString()));
}

void Player::bufferingProgress(int progress) {
    // As with the position, only a changed fill level restarts the timer; a repeated one is no
    // progress.
    if (m_stallTimer.isActive() && progress != m_stallBuffer)
        m_stallTimer.start();
    m_stallBuffer = progress;
    // arg() fills the lowest-numbered marker, here %4, and the last percent sign stays: 40 gives
    // "Buffering 40%".
    showStatusText(QStringLiteral("Buffering %4%").arg(progress));
}

void Player::videoAvailableChanged(bool available) {
    if (!available) {
        // Without video the button must not switch the widget to full screen, so both directions
        // are cut before the widget is set back to normal.
        disconnect(m_fullScreenButton, &QPushButton::clicked, m_videoWidget, &QVideoWidget::setFullScreen);
        disconnect(m_videoWidget, &QVideoWidget::fullScreenChanged, m_fullScreenButton,
                   &QPushButton::setChecked);
        m_videoWidget->setFullScreen(false);
    } else {
        // Unique connections: a second report of available video adds no second pair.
        connect(m_fullScreenButton, &QPushButton::clicked, m_videoWidget, &QVideoWidget::setFullScreen,
                Qt::UniqueConnection);
        connect(m_videoWidget, &QVideoWidget::fullScreenChanged, m_fullScreenButton, &QPushButton::setChecked,
                Qt::UniqueConnection);
        // A button checked while there was no video takes effect now.
        if (m_fullScreenButton->isChecked())
            m_videoWidget->setFullScreen(true);
    }
}

// Does nothing in the stopped state: it toggles only between playing and paused.
void Player::setStartOrPaus() {
    if (m_player->state() == QMediaPlayer::PlayingState)
        m_player->pause();
    else if (m_player->state() == QMediaPlayer::PausedState)
        m_player->play();
}

void Player::displayErrorMessage() {
    qCDebug(lcPlayer) << "item" << m_playlist->currentIndex() << "error" << m_player->error()
                      << m_player->errorString() << m_player->mediaStatus();
    // One failure is reported twice, by the invalid-media status and by the error signal,
    // in either order, and the playlist may already have moved on to the next item at
    // the second report: the failure belongs to the item current at the first.
    const int row = m_playlist->currentIndex();
    // An invalid status of another row is that row's own failure.
    const bool newFailure = m_failedItem.isEmpty() ||
                            (m_player->mediaStatus() == QMediaPlayer::InvalidMedia && row != m_failedRow);
    // Example: row 0 turns invalid and is recorded. A second report while row 1 is loading still
    // belongs to row 0 and goes to the branch below. If row 1 is reported invalid itself, it
    // becomes a new failure with its own address and row.
    if (newFailure) {
        m_failedItem = m_playlist->currentMedia().request().url();
        m_failedRow = row;
    } else if (m_failedRow >= 0 && row != m_failedRow && m_player->error() != QMediaPlayer::NoError &&
               (m_player->mediaStatus() == QMediaPlayer::LoadingMedia ||
                m_player->mediaStatus() == QMediaPlayer::NoMedia)) {
        // The failed item's error arrives after the media player has passed over it on
        // its invalid status, while the next item is still loading: the media player
        // passes over an item again on this error, and that item would be skipped
        // unplayed. It is taken back to the item it reached.
        m_returnTo = row;
        // Noted now, because a second pass over the end of the list stops the media player, and
        // playlistPositionChanged could no longer tell.
        m_returnPlaying = m_player->state() == QMediaPlayer::PlayingState;
        // The mark holds only until control is back in the event loop. If the media player does
        // not pass over an item by then, a later change of item, such as one by the user, is not
        // undone.
        QTimer::singleShot(0, this, [this]() { m_returnTo = kNoReturn; });
    }
    const QString error = m_player->errorString();
    // The report without a text must not replace an error already shown, which may be the more
    // exact one.
    if (error.isEmpty() && !m_errorInfo.isEmpty())
        return;
    // Names the failed item, not the current one, as the playlist may have moved on.
    showErrorText(PlayerText::errorText(m_failedItem, error));
}

void Player::showErrorText(const QString& info) {
    // Removing the text also forgets the failure, so the next error is taken as a new one.
    if (info.isEmpty())
        clearFailure();
    m_errorInfo = info;
    setWindowTitle(PlayerText::windowTitle(m_trackInfo, m_statusInfo, m_errorInfo));
}

// Leaves the title as it is: when a following item starts to play, the earlier error can still be
// read. An empty m_failedItem is what displayErrorMessage takes as no failure in hand.
void Player::clearFailure() {
    m_failedItem.clear();
    m_failedRow = -1;
}

void Player::showTrackText(const QString& info) {
    m_trackInfo = info;
    setWindowTitle(PlayerText::windowTitle(m_trackInfo, m_statusInfo, m_errorInfo));
}

void Player::showStatusText(const QString& info) {
    m_statusInfo = info;
    setWindowTitle(PlayerText::windowTitle(m_trackInfo, m_statusInfo, m_errorInfo));
}

void Player::showDurationText(qint64 currentInfo) {
    // Both values are in whole seconds; the callers divide the milliseconds first.
    m_labelDuration->setText(PlayerText::durationText(currentInfo, m_duration));
}

void Player::show_contextmenu1(const QPoint&) {
    if (m_playlistView->selectionModel()->selectedRows().isEmpty())
        return;
    // Only a row that is one of the order's videos has a remark.
    if (videoIndexOfRow(m_playlistView->currentIndex().row()) < 0)
        return;
    qCDebug(lcPlayer) << "show_contextmenu1";
    QMenu menu(m_playlistView);
    QAction* remark = menu.addAction(QStringLiteral("备注"));
    connect(remark, &QAction::triggered, this, &Player::edit_menu1);
    // exec() returns only after the choice, so edit_menu1 runs while the row is still selected.
    // Clearing the selection earlier would make it return without opening anything.
    menu.exec(QCursor::pos());
    m_playlistView->clearSelection();
}

void Player::edit_menu1() {
    if (m_playlistView->selectionModel()->selectedRows().isEmpty())
        return;
    // Looked up again from the current row; the check below keeps at() within the video list.
    const int video = videoIndexOfRow(m_playlistView->currentIndex().row());
    if (video < 0)
        return;
    auto* remark = OwnedWindow::open(new VideoRemark(nullptr), this);
    remark->init(FileOperation::fileNameLowerSuffix(m_videoList.at(video)), m_videoType);
    remark->show();
}
