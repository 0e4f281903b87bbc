// The row of transport controls under the video: stop, previous, play or pause, next,
// mute, volume and playback rate. It shows the state it is told and turns the user's
// clicks into signals; the player window wires them to its media player.
#pragma once

#include <QMediaPlayer>
#include <QWidget>

class QAbstractButton;
class QComboBox;
class QSlider;

class PlayerControls : public QWidget {
    Q_OBJECT

public:
    explicit PlayerControls(QWidget* parent = nullptr);

    // The rate of the rate box's current item.
    qreal playbackRate() const;
    QMediaPlayer::State state() const { return m_playerState; }
    bool isMuted() const { return m_playerMuted; }

    // ---- read by tests ----
    QAbstractButton* playButton() const { return m_playButton; }
    QAbstractButton* stopButton() const { return m_stopButton; }
    QAbstractButton* nextButton() const { return m_nextButton; }
    QAbstractButton* previousButton() const { return m_previousButton; }
    QAbstractButton* muteButton() const { return m_muteButton; }
    QSlider* volumeSlider() const { return m_volumeSlider; }
    QComboBox* rateBox() const { return m_rateBox; }

public slots:
    void setState(QMediaPlayer::State state);
    // Shows the player's volume; sends nothing back.
    void setVolume(int volume);
    void setMuted(bool muted);

signals:
    void play();
    void pause();
    void stop();
    void next();
    void previous();
    void changeVolume(int volume);
    void changeMuting(bool muting);
    void changeRate(qreal rate);

private slots:
    void playClicked();
    void muteClicked();
    void updateRate();

private:
    QMediaPlayer::State m_playerState = QMediaPlayer::StoppedState;
    bool m_playerMuted = false;
    QAbstractButton* m_playButton = nullptr;
    QAbstractButton* m_stopButton = nullptr;
    QAbstractButton* m_nextButton = nullptr;
    QAbstractButton* m_previousButton = nullptr;
    QAbstractButton* m_muteButton = nullptr;
    QSlider* m_volumeSlider = nullptr;
    QComboBox* m_rateBox = nullptr;
};
