/*
 * Builds the transport buttons, volume slider and rate box, and keeps the last playback state and
 * mute flag it was told. A click on play or mute only emits a request; the icon and the flag
 * change when the owner answers through setState or setMuted, so the row shows what was reported
 * and not what was asked. The slider and the rate box hold their own values.
 */
#include "playercontrols.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

PlayerControls::PlayerControls(QWidget* parent) : QWidget(parent) {
    auto button = [this](QStyle::StandardPixmap icon) {
        auto* b = new QToolButton(this);
        b->setIcon(style()->standardIcon(icon));
        return b;
    };

    m_playButton = button(QStyle::SP_MediaPlay);
    connect(m_playButton, &QAbstractButton::clicked, this, &PlayerControls::playClicked);

    m_stopButton = button(QStyle::SP_MediaStop);
    // Matches the initial StoppedState: setState returns early for an unchanged state, so a first
    // report of Stopped would not disable the button.
    m_stopButton->setEnabled(false);
    connect(m_stopButton, &QAbstractButton::clicked, this, &PlayerControls::stop);

    m_nextButton = button(QStyle::SP_MediaSkipForward);
    connect(m_nextButton, &QAbstractButton::clicked, this, &PlayerControls::next);

    m_previousButton = button(QStyle::SP_MediaSkipBackward);
    connect(m_previousButton, &QAbstractButton::clicked, this, &PlayerControls::previous);

    m_muteButton = button(QStyle::SP_MediaVolume);
    connect(m_muteButton, &QAbstractButton::clicked, this, &PlayerControls::muteClicked);

    m_volumeSlider = new QSlider(Qt::Horizontal, this);
    m_volumeSlider->setRange(0, 100);
    // Every change the user makes (a drag, a click on the groove, a key) reaches the
    // player; the player's own volume is shown with the signals blocked.
    connect(m_volumeSlider, &QSlider::valueChanged, this, &PlayerControls::changeVolume);

    m_rateBox = new QComboBox(this);
    m_rateBox->addItem(QStringLiteral("0.5x"), QVariant(0.5));
    m_rateBox->addItem(QStringLiteral("1.0x"), QVariant(1.0));
    m_rateBox->addItem(QStringLiteral("2.0x"), QVariant(2.0));
    m_rateBox->setCurrentIndex(1);
    // activated fires for the user's choices only, so setting the index in code sends no rate.
    connect(m_rateBox, qOverload<int>(&QComboBox::activated), this, &PlayerControls::updateRate);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stopButton);
    layout->addWidget(m_previousButton);
    layout->addWidget(m_playButton);
    layout->addWidget(m_nextButton);
    layout->addWidget(m_muteButton);
    layout->addWidget(m_volumeSlider);
    layout->addWidget(m_rateBox);
}

qreal PlayerControls::playbackRate() const {
    return m_rateBox->itemData(m_rateBox->currentIndex()).toDouble();
}

void PlayerControls::setState(QMediaPlayer::State state) {
    if (state == m_playerState)
        return;
    m_playerState = state;
    // The play button's icon shows what the next click asks for: pause while playing, play while
    // stopped or paused. Stop stays enabled in pause, since a paused item can still be stopped.
    switch (state) {
        case QMediaPlayer::StoppedState:
            m_stopButton->setEnabled(false);
            m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
            break;
        case QMediaPlayer::PlayingState:
            m_stopButton->setEnabled(true);
            m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
            break;
        case QMediaPlayer::PausedState:
            m_stopButton->setEnabled(true);
            m_playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
            break;
    }
}

void PlayerControls::setVolume(int volume) {
    // Blocks until the function returns; values outside 0 to 100 are clamped by the slider.
    const QSignalBlocker blocker(m_volumeSlider);
    m_volumeSlider->setValue(volume);
}

void PlayerControls::setMuted(bool muted) {
    if (muted == m_playerMuted)
        return;
    m_playerMuted = muted;
    m_muteButton->setIcon(
        style()->standardIcon(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume));
}

// Decides by the last state told, which it leaves alone: two clicks before the next setState emit
// the same signal twice.
void PlayerControls::playClicked() {
    switch (m_playerState) {
        case QMediaPlayer::StoppedState:
        case QMediaPlayer::PausedState:
            emit play();
            break;
        case QMediaPlayer::PlayingState:
            emit pause();
            break;
    }
}

void PlayerControls::muteClicked() {
    emit changeMuting(!m_playerMuted);
}

void PlayerControls::updateRate() {
    // activated also fires when the current item is chosen again, so the same rate may be sent
    // twice.
    emit changeRate(playbackRate());
}
