// The player window playing real videos (KESTRIMO_NEEDS_DISPLAY: runs on the shared
// Xvfb, sound to a fake sink): three short videos made with gst-launch-1.0 (Theora,
// Theora with Vorbis sound, H.264 with AAC sound in a ".MP4" with "#", "%", a space and
// Chinese in its name) play one after the other with the controls, the slider, the
// time label and full screen following; the MP4s studios deliver (H.264 with or
// without AAC sound, MPEG-4 Part 2) play to their end; a missing or unplayable file
// keeps its error in the title while the others still play; and the album panel's
// video buttons open such windows.
#include "boxrecorder.h"
#include "config.h"
#include "player/player.h"
#include "player/playercontrols.h"
#include "player/playlistmodel.h"
#include "player/videowidget.h"
#include "session.h"
#include "testvideo.h"
#include "workspace/photooperation.h"

#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QMediaPlaylist>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStyle>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// The share of the video area's screen pixels that are not near black.
double litShare(VideoWidget* area) {
    const QPoint topLeft = area->mapToGlobal(QPoint(0, 0));
    const QImage img = area->screen()
                           ->grabWindow(0, topLeft.x(), topLeft.y(), area->width(), area->height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32);
    if (img.isNull())
        return 0;
    int lit = 0;
    for (int y = 0; y < img.height(); y += 4) {
        for (int x = 0; x < img.width(); x += 4) {
            if (qGray(img.pixel(x, y)) > 40)
                ++lit;
        }
    }
    return double(lit) / ((img.height() / 4 + 1) * (img.width() / 4 + 1));
}

bool sameIcon(const QIcon& icon, QStyle::StandardPixmap expected, const QWidget* w) {
    return icon.pixmap(16).toImage() == w->style()->standardIcon(expected).pixmap(16).toImage();
}

}  // namespace

class TestPlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void playsThroughTheList();
    void controlsReachThePlayer();
    void studioMp4sPlay_data();
    void studioMp4sPlay();
    void missingFileShowsError_data();
    void missingFileShowsError();
    void eachFailureSkipsOneItem_data();
    void eachFailureSkipsOneItem();
    void albumPanelWithoutVideos_data();
    void albumPanelWithoutVideos();
    void albumPanelOpensPlayers_data();
    void albumPanelOpensPlayers();

private:
    QTemporaryDir m_dir;
    QStringList m_videos;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestPlayer::initTestCase() {
    QVERIFY(m_dir.isValid());
    const QString a = m_dir.path() + "/a.ogv";
    const QString b = m_dir.path() + "/b sound.ogv";
    const QString c = m_dir.path() + "/c #5%25 视频.MP4";
    QVERIFY(standin::makeVideo(standin::VideoKind::Theora, a));
    QVERIFY(standin::makeVideo(standin::VideoKind::TheoraVorbis, b));
    QVERIFY2(standin::makeVideo(standin::VideoKind::H264Aac, c), "no H.264 encoder: install gstreamer1.0-plugins-ugly");
    m_videos = QStringList{a, b, c};
    Player::setStartEntries([]() { return QStringList(); });
}

void TestPlayer::init() {
    m_boxes.reset(new BoxRecorder);
    signInSampleUser();
}

void TestPlayer::cleanup() {
    for (Player* p : topLevels<Player>())
        delete p;
    m_boxes.reset();
}

void TestPlayer::playsThroughTheList() {
    Player player;
    // A machine without the media service fails here rather than skipping.
    QVERIFY2(player.mediaPlayer()->isAvailable(), "no media service: install the GStreamer plugins");
    player.addToPlaylist(m_videos);
    player.setVideoList(m_videos, 1);
    QCOMPARE(player.playlistModel()->rowCount(), 3);
    QCOMPARE(player.playlistModel()->index(2, 0).data().toString(), QString("c #5%25 视频.MP4"));
    player.resize(1000, 600);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QCOMPARE(player.timeLabel()->text(), QString());
    QSignalSpy items(player.playlist(), &QMediaPlaylist::currentIndexChanged);
    player.play();

    QMediaPlayer* media = player.mediaPlayer();
    for (int row = 0; row < 3; ++row) {
        QTRY_COMPARE_WITH_TIMEOUT(player.playlist()->currentIndex(), row, kHangLimitMs);
        QCOMPARE(player.listView()->currentIndex().row(), row);
        QTRY_COMPARE_WITH_TIMEOUT(player.slider()->maximum(), 3, kHangLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.timeLabel()->text().endsWith(" / 00:03"), kHangLimitMs);
        if (media->state() == QMediaPlayer::PlayingState && media->position() < 2000) {
            QVERIFY(player.controls()->stopButton()->isEnabled());
            QVERIFY(sameIcon(player.controls()->playButton()->icon(), QStyle::SP_MediaPause, &player));
        }
        if (row == 0) {
            QTRY_VERIFY_WITH_TIMEOUT(media->isVideoAvailable(), kHangLimitMs);
            QTRY_VERIFY_WITH_TIMEOUT(litShare(player.videoWidget()) > 0.3, kHangLimitMs);
        }
    }
    // After the last item the player stops, and the controls with it.
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), QMediaPlayer::StoppedState, kHangLimitMs);
    QTRY_VERIFY(!player.controls()->stopButton()->isEnabled());
    QVERIFY(sameIcon(player.controls()->playButton()->icon(), QStyle::SP_MediaPlay, &player));
    QCOMPARE(items.count() >= 2, true);
    QCOMPARE(m_boxes->count(), 0);
}

void TestPlayer::controlsReachThePlayer() {
    Player player;
    QVERIFY(player.mediaPlayer()->isAvailable());
    player.addToPlaylist(m_videos.mid(0, 1));
    player.setVideoList(m_videos.mid(0, 1), 2);
    player.resize(1000, 600);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QMediaPlayer* media = player.mediaPlayer();
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), QMediaPlayer::PlayingState, kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(media->isVideoAvailable(), kHangLimitMs);

    // Space in the video area pauses and resumes.
    player.videoWidget()->setFocus();
    QTest::keyClick(player.videoWidget(), Qt::Key_Space);
    QTRY_COMPARE(media->state(), QMediaPlayer::PausedState);
    QVERIFY(sameIcon(player.controls()->playButton()->icon(), QStyle::SP_MediaPlay, &player));
    QTest::keyClick(player.videoWidget(), Qt::Key_Space);
    QTRY_COMPARE(media->state(), QMediaPlayer::PlayingState);

    // Mute and 2.0x reach the media player; the mute icon follows its report.
    player.controls()->muteButton()->click();
    QTRY_VERIFY(media->isMuted());
    QTRY_VERIFY(sameIcon(player.controls()->muteButton()->icon(), QStyle::SP_MediaVolumeMuted, &player));
    player.controls()->rateBox()->setCurrentIndex(2);
    emit player.controls()->rateBox()->activated(2);
    QCOMPARE(media->playbackRate(), 2.0);
    player.controls()->volumeSlider()->triggerAction(QAbstractSlider::SliderToMinimum);
    QTRY_COMPARE(media->volume(), 0);

    // Full screen once video is there; the button follows the video area.
    player.fullScreenButton()->click();
    QTRY_VERIFY(player.videoWidget()->isFullScreen());
    QVERIFY(player.fullScreenButton()->isChecked());
    QTest::keyClick(player.videoWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!player.videoWidget()->isFullScreen());
    QTRY_VERIFY(!player.fullScreenButton()->isChecked());

    player.controls()->stopButton()->click();
    QTRY_COMPARE(media->state(), QMediaPlayer::StoppedState);
}

void TestPlayer::studioMp4sPlay_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("H.264 with AAC") << int(standin::VideoKind::H264Aac);
    QTest::newRow("H.264 silent") << int(standin::VideoKind::H264);
    QTest::newRow("MPEG-4 Part 2") << int(standin::VideoKind::Mpeg4Part2);
}

// A final video as studios deliver it: its length shows, the position runs through
// it, and it plays to its end without an error in the title.
void TestPlayer::studioMp4sPlay() {
    QFETCH(int, kind);
    const QString path = m_dir.path() + QString("/精修_成片 %1.MP4").arg(kind);
    QVERIFY2(standin::makeVideo(standin::VideoKind(kind), path, 100),
             "no MP4 encoder: install gstreamer1.0-libav and gstreamer1.0-plugins-ugly");
    Player player;
    player.addToPlaylist(QStringList{path});
    player.setVideoList(QStringList{path}, 2);
    player.resize(800, 500);
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QMediaPlayer* media = player.mediaPlayer();
    QSignalSpy positions(media, &QMediaPlayer::positionChanged);
    QSignalSpy durations(media, &QMediaPlayer::durationChanged);
    media->setNotifyInterval(100);
    player.play();
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), QMediaPlayer::PlayingState, kHangLimitMs);
    // After its one item the playlist ends and the player stops.
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), QMediaPlayer::StoppedState, kHangLimitMs);
    QVERIFY(!durations.isEmpty());
    const qint64 duration = durations.last().at(0).toLongLong();
    QVERIFY2(duration >= 3900 && duration <= 4100, qPrintable(QString::number(duration)));
    QCOMPARE(player.slider()->maximum(), 4);
    QCOMPARE(media->error(), QMediaPlayer::NoError);
    QTRY_VERIFY2(!player.windowTitle().contains('|'), qPrintable(player.windowTitle()));
    // The position ran on through the video (a file whose frames carry no timing ends
    // after its first frame). With the test's fake sound sink the clock may run ahead of
    // real time, so only how far it got is checked.
    qint64 furthest = 0;
    for (const QList<QVariant>& p : positions)
        furthest = qMax(furthest, p.at(0).toLongLong());
    QVERIFY2(furthest >= 3000, qPrintable(QString::number(furthest)));
    QCOMPARE(m_boxes->count(), 0);
}

void TestPlayer::missingFileShowsError_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("content");  // 0: no file at all, 1: text, 2: the head of a real video
    QTest::addColumn<bool>("alone");      // the only item, or followed by a video
    QTest::addColumn<bool>("nextPlays");  // the media player goes on to play that video
    QTest::newRow("missing") << "gone.MP4" << 0 << false << true;
    QTest::newRow("text named .mp4") << "说明 #1.mp4" << 1 << false << true;
    QTest::newRow("cut-off ogv") << "cut #2.ogv" << 2 << false << true;
    QTest::newRow("cut-off ogv, alone") << "cut.ogv" << 2 << true << false;
    QTest::newRow("text named .mp4, alone") << "notes.mp4" << 1 << true << false;
}

// A file that cannot be played: its name and the player's error show in the title and
// stay there while the playlist moves on and after the list ends; the user's next start
// clears them.
void TestPlayer::missingFileShowsError() {
    QFETCH(QString, name);
    QFETCH(int, content);
    QFETCH(bool, alone);
    QFETCH(bool, nextPlays);
    Player player;
    QVERIFY(player.mediaPlayer()->isAvailable());
    QTemporaryDir dir;
    const QString bad = dir.path() + "/" + name;
    if (content != 0) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(40000, 'x');
        if (content == 2) {
            QFile video(m_videos.at(0));
            QVERIFY(video.open(QIODevice::ReadOnly));
            bytes = video.read(200);  // the stream headers, cut inside the first page
        }
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    // The error string as the player reports it (an invalid file may come without one),
    // as soon as the playlist hands the player its first item.
    QString error;
    connect(player.mediaPlayer(), qOverload<QMediaPlayer::Error>(&QMediaPlayer::error), &player,
            [&] { error = player.mediaPlayer()->errorString(); });
    const QStringList entries = alone ? QStringList{bad} : QStringList{bad, m_videos.at(0)};
    player.addToPlaylist(entries);
    QCOMPARE(player.playlistModel()->rowCount(), entries.size());
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    player.play();
    // GStreamer may leave a file cut inside its first page loading, with neither an
    // error nor an end: the player's own verdict comes after a few seconds then. On a
    // busy machine it may instead end such a file as an empty one, with no error, no
    // duration and no position (about 1 run in 20 at a load of 20): the player takes
    // that end for a failure too.
    QTRY_VERIFY_WITH_TIMEOUT(!player.errorText().isEmpty(), kHangLimitMs + Player::kStallMs);
    QMediaPlayer* media = player.mediaPlayer();
    if (nextPlays) {
        // The next video plays, under the error of the one skipped.
        QTRY_COMPARE_WITH_TIMEOUT(player.playlist()->currentIndex(), 1, kHangLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.timeLabel()->text().endsWith(" / 00:03"), kHangLimitMs);
        const QString named = name + ": " + (error.isEmpty() ? QString("无法播放") : error);
        QVERIFY2(player.windowTitle().endsWith(" | " + named), qPrintable(player.windowTitle()));
    }
    // Playback ends (past the list's end, or on the bad item when it failed before
    // playback began); the error is still there, named after the file that failed.
    QTRY_VERIFY_WITH_TIMEOUT(
        media->state() == QMediaPlayer::StoppedState && player.playlist()->currentIndex() != 1, kHangLimitMs);
    const QString shown = name + ": " + (error.isEmpty() ? QString("无法播放") : error);
    QCOMPARE(player.errorText(), shown);
    QVERIFY2(player.windowTitle().endsWith(" | " + shown), qPrintable(player.windowTitle()));
    QCOMPARE(m_boxes->count(), 0);

    if (!alone) {
        // Choosing a video starts afresh: the old error goes.
        emit player.listView()->activated(player.playlistModel()->index(1, 0));
        QTRY_COMPARE_WITH_TIMEOUT(media->state(), QMediaPlayer::PlayingState, kHangLimitMs);
        QTRY_VERIFY_WITH_TIMEOUT(player.timeLabel()->text().endsWith(" / 00:03"), kHangLimitMs);
        QCOMPARE(player.playlist()->currentIndex(), 1);
        QVERIFY2(!player.windowTitle().contains(name), qPrintable(player.windowTitle()));
        QCOMPARE(player.errorText(), QString());
    }
}

void TestPlayer::eachFailureSkipsOneItem_data() {
    // As in missingFileShowsError, and 3: a video from a web server that never answers.
    QTest::addColumn<int>("content");
    QTest::newRow("missing") << 0;
    QTest::newRow("text named .mp4") << 1;
    QTest::newRow("cut-off ogv") << 2;
    QTest::newRow("unanswered http") << 3;
}

// A list of an item that fails and two videos: the player passes over the failed item
// once, so each of the two videos plays in turn (neither is skipped) and the list ends;
// the title names the failed item.
void TestPlayer::eachFailureSkipsOneItem() {
    QFETCH(int, content);
    QTemporaryDir dir;
    QString bad = dir.path() + (content == 2 ? "/bad.ogv" : "/bad.mp4");
    QTcpServer silent;  // answers nothing
    if (content == 3) {
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        bad = QString("http://127.0.0.1:%1/bad.ogv").arg(silent.serverPort());
    } else if (content != 0) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray bytes(40000, 'x');
        if (content == 2) {
            QFile video(m_videos.at(0));
            QVERIFY(video.open(QIODevice::ReadOnly));
            bytes = video.read(200);
        }
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
    Player player;
    QVERIFY(player.mediaPlayer()->isAvailable());
    player.addToPlaylist(QStringList{bad, m_videos.at(0), m_videos.at(1)});
    player.show();
    QVERIFY(QTest::qWaitForWindowExposed(&player));
    QMediaPlayer* media = player.mediaPlayer();
    // The furthest position each row reached while it was the current one.
    QMap<int, qint64> reached;
    connect(media, &QMediaPlayer::positionChanged, &player, [&](qint64 position) {
        const int row = player.playlist()->currentIndex();
        reached[row] = qMax(reached.value(row), position);
    });
    QList<int> rows;  // the rows the playlist went through
    connect(player.playlist(), &QMediaPlaylist::currentIndexChanged, &player, [&](int row) { rows << row; });
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(reached.value(1) >= 1000, 40000 + Player::kStallMs);
    QTRY_VERIFY_WITH_TIMEOUT(reached.value(2) >= 1000, 40000);
    QTRY_COMPARE_WITH_TIMEOUT(media->state(), QMediaPlayer::StoppedState, kHangLimitMs);
    // The list ended after its last video, not before it.
    QCOMPARE(rows.last(), -1);
    QVERIFY(rows.indexOf(-1) > rows.lastIndexOf(2));
    QVERIFY2(player.errorText().startsWith(QFileInfo(QUrl(bad).path()).fileName() + ": "),
             qPrintable(player.errorText()));
    QVERIFY2(player.windowTitle().endsWith(" | " + player.errorText()), qPrintable(player.windowTitle()));
    QCOMPARE(m_boxes->count(), 0);
}

void TestPlayer::albumPanelWithoutVideos_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("trial") << "试拍视频"
                           << "该订单尚未导入试拍视频";
    QTest::newRow("final") << "精修视频"
                           << "该订单尚未导入精修视频";
}

void TestPlayer::albumPanelWithoutVideos() {
    QFETCH(QString, button);
    QFETCH(QString, text);
    Config::isHaveTestVideo = Config::isHaveJingxiuVideo = true;
    PhotoOperation panel;
    panel.m_trialVideoPaths = panel.m_finalVideoPaths = QStringList{m_dir.path() + "/none.ogv", m_dir.path()};
    QPushButton* b = panel.button(button);
    QVERIFY(b);
    QVERIFY(b->isEnabled());
    b->click();
    QCOMPARE(m_boxes->texts(), QStringList{text});
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(m_boxes->last().hasParent);
    QVERIFY(topLevels<Player>().isEmpty());
}

void TestPlayer::albumPanelOpensPlayers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    QTest::newRow("trial") << "试拍视频" << 1;
    QTest::newRow("final") << "精修视频" << 2;
}

void TestPlayer::albumPanelOpensPlayers() {
    QFETCH(QString, button);
    QFETCH(int, type);
    Config::isHaveTestVideo = Config::isHaveJingxiuVideo = true;
    PhotoOperation panel;
    panel.resize(400, 700);
    const QStringList paths{m_videos.at(2), m_dir.path() + "/missing.ogv", m_videos.at(0)};
    (type == 1 ? panel.m_trialVideoPaths : panel.m_finalVideoPaths) = paths;
    panel.button(button)->click();
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(topLevels<Player>().size(), 1);
    Player* player = topLevels<Player>().first();
    QVERIFY(player->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!player->parentWidget());
    QCOMPARE(player->playlistModel()->rowCount(), 2);
    QCOMPARE(player->videoList(), (QStringList{m_videos.at(2), m_videos.at(0)}));
    QCOMPARE(player->videoType(), type);
    QCOMPARE(player->width(), 1400);
    QCOMPARE(player->height(), 700);
    QCOMPARE(player->pos(), QPoint(0, 0));
    QVERIFY(player->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(player->mediaPlayer()->state(), QMediaPlayer::PlayingState, kHangLimitMs);

    panel.button(button)->click();
    QCOMPARE(topLevels<Player>().size(), 2);
    // Closing one window deletes it; the other plays on.
    QPointer<Player> first = player;
    player->close();
    QTRY_VERIFY(!first);
    QCOMPARE(topLevels<Player>().size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<Player>().first()->mediaPlayer()->state(), QMediaPlayer::PlayingState,
                              kHangLimitMs);
}

QTEST_MAIN(TestPlayer)
#include "tst_player.moc"
