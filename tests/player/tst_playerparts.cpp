// The player's parts that need no playback: the time label, the window title, the
// previous-button rule, the media addresses and the row-to-video match, the video
// area's keys, the transport controls, and the playlist model under the model tester.
#include "player/playercontrols.h"
#include "player/playertext.h"
#include "player/playlistmodel.h"
#include "player/videowidget.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QMediaPlaylist>
#include <QSlider>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// QIcon has no equality operator, so both icons are rendered at 16 pixels and their images
// compared. The expected icon comes from the widget's own style, so the check holds under
// whichever style the test runs with.
bool sameIcon(const QIcon& icon, QStyle::StandardPixmap expected, const QWidget* w) {
    return icon.pixmap(16).toImage() == w->style()->standardIcon(expected).pixmap(16).toImage();
}

}  // namespace

// Qt Test runs each private slot as a test of its own, and a slot ending in _data supplies the
// rows for the slot of the same name. Each test builds its own objects and the class has no
// fields, so a test can be run alone or moved.
class TestPlayerParts : public QObject {
    Q_OBJECT

private slots:
    void timeLabel_data();
    void timeLabel();
    void titleAndTrack();
    void previousBoundary();
    void addressesAndVideoRows_data();
    void addressesAndVideoRows();
    void videoWidgetKeys();
    void playButtonByState_data();
    void playButtonByState();
    void stateIcons();
    void muteIconOnlyAfterSetMuted();
    void rateAndVolume();
    void playlistModel();
};

// Positions and durations are in seconds. The numbers are cast to qint64 because Qt Test checks a
// value's type against its column at run time, and a plain int would abort the test.
void TestPlayerParts::timeLabel_data() {
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<QString>("text");

    QTest::newRow("nothing known") << qint64(0) << qint64(0) << QString();
    // 200 seconds are 3 * 60 + 20, hence 03:20.
    QTest::newRow("start") << qint64(0) << qint64(200) << "00:00 / 03:20";
    QTest::newRow("minutes") << qint64(75) << qint64(200) << "01:15 / 03:20";
    // 4000 seconds are 3600 + 6 * 60 + 40, hence 01:06:40. The duration decides the format for
    // both halves, so a position of 75 seconds gains an hour field here that it lacks in the row
    // before.
    QTest::newRow("hours") << qint64(75) << qint64(4000) << "00:01:15 / 01:06:40";
    // One hour of video shows its hour, not "00:00".
    QTest::newRow("exactly one hour") << qint64(3600) << qint64(3600) << "01:00:00 / 01:00:00";
    QTest::newRow("one hour and a second") << qint64(3601) << qint64(3601) << "01:00:01 / 01:00:01";
}

void TestPlayerParts::timeLabel() {
    QFETCH(qint64, position);
    QFETCH(qint64, duration);
    QFETCH(QString, text);
    QCOMPARE(PlayerText::durationText(position, duration), text);
}

void TestPlayerParts::titleAndTrack() {
    // The separator belongs to the status: it appears even when the track text is empty, and is
    // left out when there is no status.
    QCOMPARE(PlayerText::windowTitle(QString(), "Loading..."), QString(" | Loading..."));
    QCOMPARE(PlayerText::windowTitle("歌手 - 片名", QString()), QString("歌手 - 片名"));
    QCOMPARE(PlayerText::windowTitle("歌手 - 片名", "Buffering 40%"), QString("歌手 - 片名 | Buffering 40%"));
    // Two empty tags still give the bare dash. That is why the titles below start with " - " and
    // have two spaces before the bar: one ends the track text, the other begins the separator.
    QCOMPARE(PlayerText::trackText(QString(), QString()), QString(" - "));
    // The error of an item that could not be played stays beside the status.
    QCOMPARE(PlayerText::windowTitle(" - ", QString(), "a.mp4: Could not open resource."),
             QString(" -  | a.mp4: Could not open resource."));
    // With all three parts present the order is fixed: track, status, error.
    QCOMPARE(PlayerText::windowTitle(" - ", "Loading...", "a.mp4: x"),
             QString(" -  | Loading... | a.mp4: x"));
    // fromLocalFile keeps the "#" as part of the file name. Parsed as URL text, it would start a
    // fragment and cut the name short.
    const QUrl address = QUrl::fromLocalFile("/orders/DD1/精修 #1.MP4");
    QCOMPARE(PlayerText::errorText(address, "Could not open resource."),
             QString("精修 #1.MP4: Could not open resource."));
    // Without an error string a fixed text takes its place, so a failed item still shows a reason.
    // Without an address there is no name to put in front, and the error stands alone.
    QCOMPARE(PlayerText::errorText(address, QString()), QString("精修 #1.MP4: 无法播放"));
    QCOMPARE(PlayerText::errorText(QUrl(), "Resource not found."), QString("Resource not found."));
}

// The limit itself still counts as going back: 5000 does, 5001 does not.
void TestPlayerParts::previousBoundary() {
    QVERIFY(PlayerText::previousGoesBack(0));
    QVERIFY(PlayerText::previousGoesBack(5000));
    QVERIFY(!PlayerText::previousGoesBack(5001));
}

// These names hold characters that mean something else in a URL. "100%25 done.ogv" has to come
// back with its "%25" intact; decoding it once too often would give "100% done.ogv", a different
// file.
void TestPlayerParts::addressesAndVideoRows_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "a.ogv";
    QTest::newRow("hash") << "take #2.ogv";
    QTest::newRow("percent") << "100%25 done.ogv";
    QTest::newRow("spaces") << "wedding day.MP4";
    QTest::newRow("chinese") << "试拍 外景.mp4";
}

// The files are not created, so the helpers have to work from the paths alone. The wanted path is
// second in the list, so the expected index 1 cannot come from simply answering with the first
// entry.
void TestPlayerParts::addressesAndVideoRows() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    const QString path = dir.path() + "/" + name;
    const QStringList videos{dir.path() + "/other.ogv", path};

    const QUrl address = PlayerText::localFileAddress(path);
    QVERIFY(address.isLocalFile());
    QCOMPARE(address.toLocalFile(), path);
    QCOMPARE(PlayerText::displayName(address), name);
    QCOMPARE(PlayerText::videoIndexOf(videos, address), 1);
    // A path given relative to the working folder names the same video.
    const QString relative = QDir::current().relativeFilePath(path);
    // The relative path was worked out from the current working folder, so the match has to
    // resolve it against that same folder before comparing.
    QCOMPARE(PlayerText::videoIndexOf(QStringList{relative}, address), 0);
    // An entry that is none of the order's videos has no index.
    QCOMPARE(PlayerText::videoIndexOf(videos, PlayerText::localFileAddress(dir.path() + "/x" + name)), -1);
    QCOMPARE(PlayerText::videoIndexOf(videos, QUrl()), -1);
    QCOMPARE(PlayerText::videoIndexOf(QStringList(), address), -1);
    QVERIFY(!PlayerText::isPlaylistFile(path));
    // The extension is matched without regard to case, and the file need not exist.
    QVERIFY(PlayerText::isPlaylistFile(dir.path() + "/LIST.M3U"));
    // A path ending in a slash has no file name after it, so the display name is empty.
    QCOMPARE(PlayerText::displayName(QUrl::fromLocalFile(dir.path() + "/folder/")), QString());
}

void TestPlayerParts::videoWidgetKeys() {
    VideoWidget w;
    // With the Ignored policy a layout disregards the size hint, so the video's own size does not
    // dictate the window's.
    QCOMPARE(w.sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(w.sizePolicy().verticalPolicy(), QSizePolicy::Ignored);
    QCOMPARE(w.palette().color(QPalette::Window), QColor(Qt::black));
    QSignalSpy toggles(&w, &VideoWidget::setStartOrPaus);

    // Events are sent straight to the widget, so it needs neither focus nor a visible window
    // first. A key event starts out accepted; isAccepted() turns false only if a handler ignores
    // it.
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
    QApplication::sendEvent(&w, &space);
    QCOMPARE(toggles.count(), 1);
    QVERIFY(space.isAccepted());

    // Escape outside full screen goes to the base widget, which leaves it unhandled.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &escape);
    QVERIFY(!escape.isAccepted());
    QVERIFY(!w.isFullScreen());

    // Keypad Enter without Alt does nothing of its own.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier);
    QApplication::sendEvent(&w, &enter);
    QVERIFY(!w.isFullScreen());

    // Keypad Enter carries the keypad modifier along with Alt, so the widget must look for Alt
    // among the modifiers and not for Alt alone.
    QKeyEvent altEnter(QEvent::KeyPress, Qt::Key_Enter, Qt::AltModifier | Qt::KeypadModifier);
    QApplication::sendEvent(&w, &altEnter);
    QVERIFY(altEnter.isAccepted());
    QVERIFY(w.isFullScreen());

    QKeyEvent escapeFull(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&w, &escapeFull);
    QVERIFY(escapeFull.isAccepted());
    QVERIFY(!w.isFullScreen());

    QTest::mouseDClick(&w, Qt::LeftButton);
    QVERIFY(w.isFullScreen());
    QTest::mouseDClick(&w, Qt::LeftButton);
    QVERIFY(!w.isFullScreen());
    // Still the one toggle from the space key: neither the other keys nor the double clicks start
    // or pause playback.
    QCOMPARE(toggles.count(), 1);
}

void TestPlayerParts::playButtonByState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("emitsPlay");
    QTest::newRow("stopped") << int(QMediaPlayer::StoppedState) << true;
    QTest::newRow("playing") << int(QMediaPlayer::PlayingState) << false;
    QTest::newRow("paused") << int(QMediaPlayer::PausedState) << true;
}

// The state is set before the spies exist, so they count only what the click causes. Checking both
// signals shows that a click sends exactly one of them.
void TestPlayerParts::playButtonByState() {
    QFETCH(int, state);
    QFETCH(bool, emitsPlay);
    PlayerControls controls;
    controls.setState(QMediaPlayer::State(state));
    QSignalSpy plays(&controls, &PlayerControls::play);
    QSignalSpy pauses(&controls, &PlayerControls::pause);
    controls.playButton()->click();
    QCOMPARE(plays.count(), emitsPlay ? 1 : 0);
    QCOMPARE(pauses.count(), emitsPlay ? 0 : 1);
}

void TestPlayerParts::stateIcons() {
    PlayerControls controls;
    QSignalSpy stops(&controls, &PlayerControls::stop);
    QVERIFY(!controls.stopButton()->isEnabled());
    // The first report of the stopped state changes nothing.
    controls.setState(QMediaPlayer::StoppedState);
    QVERIFY(!controls.stopButton()->isEnabled());
    QVERIFY(sameIcon(controls.playButton()->icon(), QStyle::SP_MediaPlay, &controls));

    controls.setState(QMediaPlayer::PlayingState);
    QVERIFY(controls.stopButton()->isEnabled());
    QVERIFY(sameIcon(controls.playButton()->icon(), QStyle::SP_MediaPause, &controls));
    controls.stopButton()->click();
    QCOMPARE(stops.count(), 1);

    // A paused video can still be stopped, so the stop button stays enabled while the other button
    // goes back to the play icon.
    controls.setState(QMediaPlayer::PausedState);
    QVERIFY(controls.stopButton()->isEnabled());
    QVERIFY(sameIcon(controls.playButton()->icon(), QStyle::SP_MediaPlay, &controls));

    controls.setState(QMediaPlayer::StoppedState);
    QVERIFY(!controls.stopButton()->isEnabled());

    QSignalSpy nexts(&controls, &PlayerControls::next);
    QSignalSpy previous(&controls, &PlayerControls::previous);
    controls.nextButton()->click();
    controls.previousButton()->click();
    QCOMPARE(nexts.count(), 1);
    QCOMPARE(previous.count(), 1);
}

// The button asks for the opposite of the last state given to setMuted() and does not change its
// own icon. The requests here run true, true, then false once setMuted(true) has been called.
void TestPlayerParts::muteIconOnlyAfterSetMuted() {
    PlayerControls controls;
    QSignalSpy muting(&controls, &PlayerControls::changeMuting);
    controls.muteButton()->click();
    QCOMPARE(muting.count(), 1);
    QCOMPARE(muting.last().at(0).toBool(), true);
    QVERIFY(sameIcon(controls.muteButton()->icon(), QStyle::SP_MediaVolume, &controls));
    // Not told yet: a second click asks for muting again.
    controls.muteButton()->click();
    QCOMPARE(muting.last().at(0).toBool(), true);

    controls.setMuted(true);
    QVERIFY(controls.isMuted());
    QVERIFY(sameIcon(controls.muteButton()->icon(), QStyle::SP_MediaVolumeMuted, &controls));
    controls.muteButton()->click();
    QCOMPARE(muting.last().at(0).toBool(), false);
    controls.setMuted(false);
    QVERIFY(sameIcon(controls.muteButton()->icon(), QStyle::SP_MediaVolume, &controls));
}

void TestPlayerParts::rateAndVolume() {
    PlayerControls controls;
    QCOMPARE(controls.rateBox()->count(), 3);
    QCOMPARE(controls.rateBox()->currentText(), QString("1.0x"));
    QCOMPARE(controls.playbackRate(), 1.0);

    QSignalSpy rates(&controls, &PlayerControls::changeRate);
    // Only a choice by the user sends a rate, and the same choice again sends it again.
    controls.rateBox()->setCurrentIndex(2);
    // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the test
    // emits it by hand to stand in for the user.
    QCOMPARE(rates.count(), 0);
    emit controls.rateBox()->activated(2);
    emit controls.rateBox()->activated(2);
    QCOMPARE(rates.count(), 2);
    QCOMPARE(rates.at(0).at(0).toDouble(), 2.0);
    QCOMPARE(rates.at(1).at(0).toDouble(), 2.0);
    controls.rateBox()->setCurrentIndex(0);
    emit controls.rateBox()->activated(0);
    QCOMPARE(rates.last().at(0).toDouble(), 0.5);

    QSignalSpy volumes(&controls, &PlayerControls::changeVolume);
    // The player's own volume is shown without being sent back.
    controls.setVolume(40);
    QCOMPARE(controls.volumeSlider()->value(), 40);
    QCOMPARE(volumes.count(), 0);
    // Every change by the user reaches the player: a click on the groove (a page
    // step), a key, a drag.
    controls.volumeSlider()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    // triggerAction() follows the path of a user's action, which setVolume() must not do. One page
    // step is 10, so 40 becomes 50; the Left key then takes one single step down to 49.
    QCOMPARE(volumes.count(), 1);
    QCOMPARE(volumes.last().at(0).toInt(), 50);
    controls.volumeSlider()->setFocus();
    QTest::keyClick(controls.volumeSlider(), Qt::Key_Left);
    QCOMPARE(volumes.last().at(0).toInt(), 49);
    // Press, move and release imitate a drag. The value is checked after the release, so the test
    // does not depend on how many values are sent on the way.
    controls.volumeSlider()->setSliderDown(true);
    controls.volumeSlider()->setSliderPosition(80);
    controls.volumeSlider()->setSliderDown(false);
    QCOMPARE(volumes.last().at(0).toInt(), 80);
}

void TestPlayerParts::playlistModel() {
    PlaylistModel model;
    // The tester listens to the model's signals and fails the test when a change breaks the rules
    // for item models, such as a row count that does not match the announced insertion.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 1);
    QVERIFY(!model.index(0, 0).isValid());

    QMediaPlaylist playlist;
    // Added before the model knows the playlist, so setPlaylist() has to pick up items that are
    // already there.
    playlist.addMedia(QUrl::fromLocalFile("/orders/a.mp4"));
    model.setPlaylist(&playlist);
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("a.mp4"));

    // Insertions, removals and changes of the playlist reach the model.
    playlist.addMedia(QList<QMediaContent>{QUrl::fromLocalFile("/orders/试拍 #1.ogv"),
                                           QUrl::fromLocalFile("/orders/folder/")});
    // Inserted at the front, it moves the others down: 1 + 2 + 1 gives four rows. Its "%20" is
    // shown as a space, and the folder address has no file name, so its row is empty.
    playlist.insertMedia(0, QUrl("http://host/v/b%20c.mp4"));
    QCOMPARE(model.rowCount(), 4);
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names << model.data(model.index(r, 0)).toString();
    QCOMPARE(names, (QStringList{"b c.mp4", "a.mp4", "试拍 #1.ogv", ""}));
    QVERIFY(playlist.moveMedia(0, 2));
    QCOMPARE(model.data(model.index(2, 0)).toString(), QString("b c.mp4"));
    // Both ends are included: rows 1 and 2 go, and "a.mp4" and the empty name remain.
    QVERIFY(playlist.removeMedia(1, 2));
    QCOMPARE(model.rowCount(), 2);

    QVERIFY(!model.index(0, 1).isValid());
    QVERIFY(!model.index(-1, 0).isValid());
    QVERIFY(!model.index(2, 0).isValid());
    // The list is flat: an item has no rows or columns beneath it.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
    QCOMPARE(model.columnCount(model.index(0, 0)), 0);
    QVERIFY(!model.data(model.index(0, 0), Qt::ToolTipRole).isValid());

    // Another playlist replaces the first; the old one no longer reaches the model.
    QMediaPlaylist other;
    model.setPlaylist(&other);
    QCOMPARE(model.rowCount(), 0);
    // If the model still listened to the first playlist, this addition would announce a row that
    // the new, empty playlist does not have.
    playlist.addMedia(QUrl::fromLocalFile("/orders/z.mp4"));
    QCOMPARE(model.rowCount(), 0);
    // A null playlist is allowed and leaves the model empty. It also detaches the model before the
    // local playlists are destroyed, which happens before the model's own destruction.
    model.setPlaylist(nullptr);
    QCOMPARE(model.rowCount(), 0);
}

// Creates the QApplication that the widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPlayerParts)
#include "tst_playerparts.moc"
