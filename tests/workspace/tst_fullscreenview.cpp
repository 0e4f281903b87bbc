// The full-screen view on a generated order: the key table, auto play and the
// last-photo notice, loading by view mode and dropping stale results, zoom and pan, the
// position labels, and deleting photos (which photo moves, what is shown next, what is
// handed back on closing).
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "hangrelease.h"
#include "imagedata.h"
#include "movicedialog.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "products/productdata.h"
#include "retiredpool.h"
#include "shareprobe.h"
#include "standinfixture.h"
#include "tempfolder.h"
#include "tipdialog.h"
#include "viewmode.h"
#include "workspace/animimageview.h"
#include "workspace/fullscreenview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

const QStringList kFine{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
const QSize kOriginal(640, 480);
const QSize kThumb(200, 150);
const QSize kThumb2250(400, 300);

ImageData* store() {
    return ImageData::getInstance();
}

QString currentName() {
    return store()->getCurrentImage().getName();
}

void wheel(QWidget* w, int delta) {
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(pos, w->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &event);
}

void mouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

// The moment a notice follow-up started with it would have run: a timer of the notice's
// length started right after the action that starts the notice fires after the view's
// own timer (timers of one length fire in the order they were started).
class NoticeBoundary {
public:
    NoticeBoundary() : m_spy(&m_timer, &QTimer::timeout) {
        m_timer.setSingleShot(true);
        m_timer.start(FullScreenView::m_noticeDuration);
    }
    bool reached() { return m_spy.count() > 0 || m_spy.wait(FullScreenView::m_noticeDuration + 10000); }

private:
    QTimer m_timer;
    QSignalSpy m_spy;
};

// Counts how often a widget is shown.
class ShowCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show)
            ++count;
        return false;
    }
};

}  // namespace

class TestFullScreenView : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyTable_data();
    void keyTable();
    void nextAtLastWithPlayback();
    void autoPlay_data();
    void autoPlay();
    void noticeFollowUpDroppedWhenClosed();
    void loadingByViewModeAndStaleResults();
    void zoomAndPan();
    void positionLabels();
    void pagingLeavesTheShareToWorkers();
    void closeNeverWaitsForHeldRead();
    void deleteFinished_data();
    void deleteFinished();
    void deleteActsOnThePhotoShownAtThePress();
    void deleteAfterAlbumReloadedUnderTheView_data();
    void deleteAfterAlbumReloadedUnderTheView();
    void deleteRefusedOrIgnored_data();
    void deleteRefusedOrIgnored();
    void failedMoveIsNotReported();
    void deleteDesign_data();
    void deleteDesign();
    void closingHandsBackNamesInOrder();
    void deleteRunsOnTheStoresWorker_data();
    void deleteRunsOnTheStoresWorker();

private:
    FullScreenView* open(int index = 0, int album = SELE);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxRecorder> m_boxes;
    std::unique_ptr<StandInFixture> m_standin;
    QString m_base;
};

void TestFullScreenView::init() {
    m_standin.reset(new StandInFixture(false));
    m_dir.reset(new QTemporaryDir);
    m_base = fixtures::makeOrderFolder(m_dir->path(),
                                       {{"成品", kFine},
                                        {"照片", {"r1.jpg", "r2.jpg"}},
                                        {"设计", {"x.jpg", "y.jpg", "z.jpg"}},
                                        {"汰片", {"old.jpg"}}},
                                       kOriginal);
    QVERIFY(OrderPaths::setOrderBase(m_base));
    for (const QString& name : kFine) {
        QVERIFY(fixtures::writeJpeg(OrderPaths::fineThumbDir() + name, kThumb));
        QVERIFY(fixtures::writeJpeg(OrderPaths::fineThumb2250Dir() + name, kThumb2250));
    }
    Config::photoSort = 0;
    Config::fullScreenPlayback = false;
    Config::isLocked = false;
    Config::sampleDelEffect = "0";
    Config::isDelDesignPhoto = true;
    Config::isDelDesignPrompt = false;
    Config::resetHotKeys();
    g_viewMode = 4;
    g_playInterval = 40;
    FullScreenView::m_noticeDuration = 150;
    MoviceDialog::m_duration = 30;
    store()->importImage(SELE);
    QCOMPARE(store()->seleCount(), kFine.size());
    m_boxes.reset(new BoxRecorder);
}

void TestFullScreenView::cleanup() {
    ProductData::m_productsKnown = true;
    shareprobe::stop();
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        open << w;
    for (const QPointer<QWidget>& w : open) {
        if (qobject_cast<FullScreenView*>(w.data()))
            delete w.data();
    }
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeModalWidget());
    QVERIFY(!FullScreenView::m_isOpen);
    store()->clearAll();
    m_boxes.reset();
    m_standin.reset();
    QVERIFY(dropTemporaryDir(m_dir));
}

FullScreenView* TestFullScreenView::open(int index, int album) {
    store()->setType(album, SeleAll);
    store()->setCurrentIndex(index, SeleAll);
    auto* view = new FullScreenView;
    view->setAttribute(Qt::WA_DeleteOnClose);
    view->showFullScreen();
    // The 1000-pixel copy is read on the view's pool; the tests start once it is on screen.
    if (ViewModes::of(g_viewMode).thumbFirst)
        (void)QTest::qWaitFor([view] { return view->imageView()->name() == view->currentName(); }, 15000);
    return view;
}

void TestFullScreenView::keyTable_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    QTest::addColumn<bool>("notice");

    QTest::newRow("next") << 1 << int(Qt::Key_Right) << 0 << 2 << false;
    QTest::newRow("next with ctrl (slot without modifier)")
        << 1 << int(Qt::Key_Right) << int(Qt::ControlModifier) << 2 << false;
    QTest::newRow("previous") << 3 << int(Qt::Key_Left) << 0 << 2 << false;
    QTest::newRow("previous from the first wraps") << 0 << int(Qt::Key_Left) << 0 << 4 << false;
    QTest::newRow("first") << 3 << int(Qt::Key_Up) << 0 << 0 << false;
    QTest::newRow("last") << 1 << int(Qt::Key_Down) << 0 << 4 << false;
    QTest::newRow("next at the last stays") << 4 << int(Qt::Key_Right) << 0 << 4 << true;
    QTest::newRow("last at the last stays") << 4 << int(Qt::Key_Down) << 0 << 4 << true;
    QTest::newRow("other key") << 2 << int(Qt::Key_A) << 0 << 2 << false;
}

void TestFullScreenView::keyTable() {
    QFETCH(int, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    QFETCH(bool, notice);
    FullScreenView* view = open(start);
    QCOMPARE(view->currentName(), kFine.at(start));
    QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(store()->getCurrentIndex(), expected);
    QCOMPARE(view->currentName(), kFine.at(expected));
    QLabel* label = view->findChild<QLabel*>("lastPhotoNotice");
    QCOMPARE(label->isVisible(), notice);
    QCOMPARE(label->text(), QStringLiteral("已经是最后一张了"));
    if (notice)
        QTRY_VERIFY(!label->isVisible());
    QCOMPARE(store()->getCurrentIndex(), expected);

    // Hot keys come from the table: with a modifier in the slot only that combination acts.
    Config::hotKeys[HotKeySlot::Previous] = {int(Qt::ControlModifier), Qt::Key_P};
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_P);
    QTest::keyClick(view, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(store()->getCurrentIndex(), expected);
    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier);
    QCOMPARE(store()->getCurrentIndex(), (expected + kFine.size() - 1) % kFine.size());
}

void TestFullScreenView::nextAtLastWithPlayback() {
    Config::fullScreenPlayback = true;
    FullScreenView* view = open(4);
    QLabel* notice = view->findChild<QLabel*>("lastPhotoNotice");
    QTest::keyClick(view, Qt::Key_Right);
    QVERIFY(notice->isVisible());
    QCOMPARE(store()->getCurrentIndex(), 4);
    QTRY_COMPARE(store()->getCurrentIndex(), 0);
    QVERIFY(!notice->isVisible());
    QCOMPARE(view->currentName(), kFine.at(0));
}

void TestFullScreenView::autoPlay_data() {
    QTest::addColumn<bool>("playback");
    QTest::newRow("stops at the last photo") << false;
    QTest::newRow("goes on to the first after two notices") << true;
}

void TestFullScreenView::autoPlay() {
    QFETCH(bool, playback);
    Config::fullScreenPlayback = playback;
    FullScreenView* view = open(2);
    QLabel* notice = view->findChild<QLabel*>("lastPhotoNotice");
    ShowCounter shows;
    notice->installEventFilter(&shows);
    const int& noticesSeen = shows.count;

    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(view->isAutoPlaying());
    QTRY_COMPARE(store()->getCurrentIndex(), 4);
    QTRY_VERIFY(notice->isVisible());
    QVERIFY(!view->isAutoPlaying());
    QElapsedTimer clock;
    clock.start();
    if (!playback) {
        // The notice hides in the same step that would go on: once it is hidden nothing
        // more is coming.
        QTRY_VERIFY(!notice->isVisible());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(store()->getCurrentIndex(), 4);
        QCOMPARE(noticesSeen, 1);
    } else {
        QTRY_COMPARE(store()->getCurrentIndex(), 0);
        QVERIFY(clock.elapsed() >= FullScreenView::m_noticeDuration);
        QCOMPARE(noticesSeen, 2);
        QCOMPARE(view->currentName(), kFine.at(0));
    }
    QVERIFY(!view->isAutoPlaying());

    // Space starts and stops it.
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(view->isAutoPlaying());
    QTest::keyClick(view, Qt::Key_Space);
    QVERIFY(!view->isAutoPlaying());
}

void TestFullScreenView::noticeFollowUpDroppedWhenClosed() {
    Config::fullScreenPlayback = true;
    FullScreenView* view = open(4);
    QPointer<FullScreenView> guard(view);
    QTest::keyClick(view, Qt::Key_Right);
    NoticeBoundary closedView;
    QTest::keyClick(view, Qt::Key_Escape);
    QVERIFY(!FullScreenView::m_isOpen);
    QTRY_VERIFY(!guard);
    QVERIFY(closedView.reached());
    QCOMPARE(store()->getCurrentIndex(), 4);

    // A move meanwhile drops the follow-up too.
    view = open(4);
    QTest::keyClick(view, Qt::Key_Right);
    NoticeBoundary movedMeanwhile;
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(store()->getCurrentIndex(), 3);
    QVERIFY(movedMeanwhile.reached());
    QCOMPARE(store()->getCurrentIndex(), 3);
}

void TestFullScreenView::loadingByViewModeAndStaleResults() {
    // Mode 4: the 1000-pixel copy first, then the 2250-pixel copy (not the original).
    shareprobe::hold(QFileInfo(OrderPaths::fineThumb2250Dir() + "b.jpg").canonicalFilePath().toUtf8());
    FullScreenView* view = open(1);
    QCOMPARE(view->imageView()->sourceImage().size(), kThumb);
    shareprobe::release();
    QTRY_COMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    QVERIFY(!view->isOriginalShown());

    // A result for the previous photo after a quick Next is not shown.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->currentName(), kFine.at(2));
    view->pool()->waitForDone();
    QTRY_COMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    QImage stale(50, 50, QImage::Format_RGB32);
    view->loadFinished(stale, OrderPaths::fineDir() + "B.JPG", true);
    QCOMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    view->loadFinished(QImage(), OrderPaths::fineDir() + "c.jpg", true);
    QCOMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    // The key of a file spelled in upper case matches.
    view->loadFinished(stale, OrderPaths::fineDir() + "c.JPG", true);
    QCOMPARE(view->imageView()->sourceImage().size(), QSize(50, 50));
    QVERIFY(view->isOriginalShown());
    view->close();

    // Mode 0: the 1000-pixel copy, then the original; mode 1: only the original.
    g_viewMode = 0;
    shareprobe::hold(QFileInfo(OrderPaths::fineDir() + "a.jpg").canonicalFilePath().toUtf8());
    view = open(0);
    QCOMPARE(view->imageView()->sourceImage().size(), kThumb);
    shareprobe::release();
    QTRY_VERIFY(view->isOriginalShown());
    QCOMPARE(view->imageView()->sourceImage().size(), kOriginal);
    view->close();
    g_viewMode = 1;
    view = open(0);
    QVERIFY(view->imageView()->sourceImage().isNull());
    QTRY_VERIFY(view->isOriginalShown());
    QCOMPARE(view->imageView()->sourceImage().size(), kOriginal);
}

// Paging and the position label make no file operation on the GUI thread: each picture is
// read on the view's pool, and a page turned before its picture arrived shows the newer photo
// (the late picture is dropped); the counts come from the store's lists.
void TestFullScreenView::pagingLeavesTheShareToWorkers() {
    FullScreenView* view = open(1);
    QTRY_COMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    shareprobe::watch(QFileInfo(m_base).canonicalFilePath().toUtf8());
    // c's pictures are held on their worker while the view goes on to d.
    shareprobe::hold(QFileInfo(OrderPaths::fineThumbDir() + "c.jpg").canonicalFilePath().toUtf8());
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->currentName(), QString("c.jpg"));
    QCOMPARE(shareprobe::guiCalls(), 0);
    QTRY_COMPARE(shareprobe::heldReaders(), 1);
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->currentName(), QString("d.jpg"));
    QTRY_COMPARE(view->imageView()->name(), QString("d.jpg"));
    shareprobe::release();
    view->pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view->imageView()->name(), QString("d.jpg"));
    QVERIFY(view->imageView()->sourceImage().size() == kThumb ||
            view->imageView()->sourceImage().size() == kThumb2250);

    // The counts of the position label, with the mouse near the foot.
    view->receiveMouseMove(10, view->height() - 10);
    QCOMPARE(view->findChild<QLabel*>("positionLabel")->text(), QStringLiteral("4/5/1"));
    QCOMPARE(shareprobe::guiCalls(), 0);

    // A quick copy that comes after the sharper picture of its photo is not shown over it.
    shareprobe::hold(QFileInfo(OrderPaths::fineThumbDir() + "e.jpg").canonicalFilePath().toUtf8());
    QTest::keyClick(view, Qt::Key_Right);
    QTRY_COMPARE(view->imageView()->name(), QString("e.jpg"));
    QCOMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    shareprobe::release();
    view->pool()->waitForDone();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(view->imageView()->sourceImage().size(), kThumb2250);
    QCOMPARE(shareprobe::guiCalls(), 0);
    shareprobe::stop();
}

// A picture read on a slow share never holds the close: the view goes while its read is
// still held, and the read that ends later reaches nothing.
void TestFullScreenView::closeNeverWaitsForHeldRead() {
    shareprobe::hold(QFileInfo(OrderPaths::fineThumb2250Dir() + "b.jpg").canonicalFilePath().toUtf8());
    QPointer<FullScreenView> view = open(1);
    QTRY_COMPARE_WITH_TIMEOUT(shareprobe::heldReaders(), 1, kHangLimitMs);
    {
        HangRelease hang([]() { shareprobe::release(); });
        view->close();
        QTRY_VERIFY_WITH_TIMEOUT(!view, kHangLimitMs);
        QVERIFY2(hang.done(), "the close waited for the held read");
    }
    QVERIFY(!FullScreenView::m_isOpen);
    QCOMPARE(shareprobe::heldReaders(), 1);
    shareprobe::release();
    QVERIFY(waitForRetiredPools(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QVERIFY(!FullScreenView::m_isOpen);
}

void TestFullScreenView::zoomAndPan() {
    FullScreenView* view = open(0);
    AnimImageView* image = view->imageView();
    QTRY_COMPARE(image->sourceImage().size(), kThumb2250);

    // The first wheel turn only fetches the original.
    wheel(image, 120);
    QCOMPARE(view->zoomStep(), 0);
    QTRY_VERIFY(view->isOriginalShown());
    QCOMPARE(image->sourceImage().size(), kOriginal);

    QLabel* zoomLabel = view->findChild<QLabel*>("zoomLabel");
    const QStringList steps{"125%", "156%", "195%", "244%", "305%", "381%", "476%", "476%"};
    for (int i = 0; i < steps.size(); ++i) {
        wheel(image, 120);
        QCOMPARE(zoomLabel->text(), steps.at(i));
        QVERIFY(zoomLabel->isVisible());
    }
    QCOMPARE(view->zoomStep(), 7);
    QCOMPARE(image->zoomStep(), 7);
    const QSize label = image->size();
    const QSize expected =
        kOriginal.scaled(QSize(int(label.width() * 4.76837158203125), int(label.height() * 4.76837158203125)),
                         Qt::KeepAspectRatio);
    QCOMPARE(image->shownImage().size(), expected);
    for (int i = 0; i < 7; ++i)
        wheel(image, -120);
    QCOMPARE(zoomLabel->text(), QStringLiteral("100%"));
    QTRY_VERIFY(!zoomLabel->isVisible());

    // A picture no larger than the label cannot be moved.
    mouse(image, QEvent::MouseButtonPress, QPoint(100, 100), Qt::LeftButton);
    mouse(image, QEvent::MouseMove, QPoint(400, 300), Qt::LeftButton);
    image->repaint();
    QCOMPARE(image->offset(), QPoint(0, 0));
    mouse(image, QEvent::MouseButtonRelease, QPoint(400, 300), Qt::NoButton);

    // At 156% a drag far to the right stops where the picture's left edge meets the screen's.
    wheel(image, 120);
    wheel(image, 120);
    mouse(image, QEvent::MouseButtonPress, QPoint(10, 10), Qt::LeftButton);
    mouse(image, QEvent::MouseMove, QPoint(5000, 10), Qt::LeftButton);
    image->repaint();
    QCOMPARE(image->pictureOrigin().x(), 0);
    mouse(image, QEvent::MouseButtonRelease, QPoint(5000, 10), Qt::NoButton);
    QVERIFY(!image->isDragging());

    // A move sets the zoom back.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->zoomStep(), 0);
    QCOMPARE(image->offset(), QPoint(0, 0));
}

void TestFullScreenView::positionLabels() {
    FullScreenView* view = open(1);
    QCOMPARE(view->positionText(), QStringLiteral("2/5/1"));
    QLabel* bottom = view->findChild<QLabel*>("positionLabel");
    view->receiveMouseMove(10, view->height() - 49);
    QVERIFY(bottom->isVisible());
    QCOMPARE(bottom->text(), QStringLiteral("2/5/1"));
    QCOMPARE(bottom->geometry(), QRect(view->width() / 2, view->height() - 50, 120, 30));
    view->receiveMouseMove(10, view->height() - 50);
    QVERIFY(!bottom->isVisible());
    // Mouse moves over the picture report to the view.
    mouse(view->imageView(), QEvent::MouseMove, QPoint(20, view->imageView()->height() - 5), Qt::NoButton);
    QVERIFY(bottom->isVisible());

    QLabel* top = view->findChild<QLabel*>("topPositionLabel");
    QTest::keyPress(view, Qt::Key_Alt, Qt::AltModifier);
    QVERIFY(top->isVisible());
    QCOMPARE(top->text(), QStringLiteral("2/5/1"));
    QTest::keyRelease(view, Qt::Key_Alt);
    QVERIFY(!top->isVisible());
    QCOMPARE(store()->getCurrentIndex(), 1);
}

void TestFullScreenView::deleteFinished_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<bool>("notice");

    QTest::newRow("middle") << 2 << "0"
                            << "d.jpg" << false;
    QTest::newRow("middle, animated tip") << 2 << "1"
                                          << "d.jpg" << false;
    QTest::newRow("first") << 0 << "0"
                           << "b.jpg" << false;
    QTest::newRow("last") << 4 << "0"
                          << "d.jpg" << true;
    QTest::newRow("last but one") << 3 << ""
                                  << "e.jpg" << true;
}

void TestFullScreenView::deleteFinished() {
    QFETCH(int, start);
    QFETCH(QString, effect);
    QFETCH(QString, shownAfter);
    QFETCH(bool, notice);
    Config::sampleDelEffect = effect;
    FullScreenView* view = open(start);
    QSignalSpy update(view, &FullScreenView::updateView);
    const QString name = kFine.at(start);

    QTest::keyClick(view, Qt::Key_Delete);
    if (effect == "0" || effect.isEmpty()) {
        QCOMPARE(MoviceDialog::m_tipText, QStringLiteral("删除成功"));
    } else {
        QCOMPARE(TipDialog::m_tipText, QStringLiteral("删除成功"));
        QVERIFY(view->findChild<TipDialog*>());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(OrderPaths::fineDir() + name), 10000);
    QVERIFY(QFileInfo::exists(OrderPaths::rejectedDir() + name));
    QTRY_VERIFY(!view->isDeleting());
    QCOMPARE(currentName(), shownAfter);
    QCOMPARE(view->currentName(), shownAfter);
    QCOMPARE(view->findChild<QLabel*>("lastPhotoNotice")->isVisible(), notice);
    QCOMPARE(store()->seleCount(), kFine.size() - 1);
    QCOMPARE(view->positionText(), QStringLiteral("%1/4/2").arg(store()->getCurrentIndex() + 1));

    view->close();
    QCOMPARE(update.count(), 1);
    QCOMPARE(update.at(0).at(0).toStringList(), QStringList{name});
}

void TestFullScreenView::deleteActsOnThePhotoShownAtThePress() {
    g_playInterval = 150;
    FullScreenView* view = open(0);
    QTest::keyClick(view, Qt::Key_Space);
    QTRY_VERIFY(store()->getCurrentIndex() >= 1);
    // The photo on screen at the press: its picture is read on the view's pool, so on a
    // busy machine it may still be the one before the current position.
    const QString pressed = view->imageView()->name();
    QVERIFY(!pressed.isEmpty());
    QTest::keyClick(view, Qt::Key_Delete);
    QVERIFY(!view->isAutoPlaying());
    // Even if the position changes before the tip ends, the photo pressed on moves.
    store()->next();
    const QString other = currentName();
    QTRY_VERIFY(QFileInfo::exists(OrderPaths::rejectedDir() + pressed));
    QTRY_VERIFY(!view->isDeleting());
    QVERIFY(QFileInfo::exists(OrderPaths::fineDir() + other));
    QCOMPARE(currentName(), other);
    QSignalSpy update(view, &FullScreenView::updateView);
    view->close();
    QCOMPARE(update.at(0).at(0).toStringList(), QStringList{pressed});
}

void TestFullScreenView::deleteAfterAlbumReloadedUnderTheView_data() {
    QTest::addColumn<int>("album");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("finished") << int(SELE) << 2 << "成品"
                              << "汰片"
                              << "d.jpg";
    QTest::newRow("design") << int(DESIGN) << 1 << "设计"
                            << "设计汰片"
                            << "z.jpg";
}

// The album may load again under the open view (a reload asked for just before the view
// opened): the store's position goes back to the first photo, while the view still shows
// its own. Delete acts on the photo on screen, and the one that took its place follows.
void TestFullScreenView::deleteAfterAlbumReloadedUnderTheView() {
    QFETCH(int, album);
    QFETCH(int, start);
    QFETCH(QString, folder);
    QFETCH(QString, target);
    QFETCH(QString, shownAfter);
    FullScreenView* view = open(start, album);
    const QString shown = view->imageView()->name();
    QCOMPARE(shown, currentName());
    store()->importImage(album);
    const QString first = currentName();
    QVERIFY(first != shown);

    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_base + target + "/" + shown), 10000);
    QTRY_VERIFY(!view->isDeleting());
    QVERIFY(!QFileInfo::exists(m_base + folder + "/" + shown));
    QVERIFY(QFileInfo::exists(m_base + folder + "/" + first));
    QTRY_COMPARE(view->imageView()->name(), shownAfter);
    QCOMPARE(currentName(), shownAfter);
    QSignalSpy update(view, &FullScreenView::updateView);
    view->close();
    QCOMPARE(update.at(0).at(0).toStringList(), QStringList{shown});
}

void TestFullScreenView::deleteRefusedOrIgnored_data() {
    QTest::addColumn<int>("album");
    QTest::addColumn<bool>("used");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<bool>("known");  // the order's products have been read

    QTest::newRow("used, plain tip") << int(SELE) << true << false << "0"
                                     << "照片已指定制作，无法移至汰片" << true;
    QTest::newRow("used, animated tip") << int(SELE) << true << false << "2"
                                        << "照片已指定制作，无法移至汰片" << true;
    // Until the products have been read, no photo's use is known: none goes.
    QTest::newRow("products unknown")
        << int(SELE) << false << false << "0" << ProductData::unknownUsesText() << false;
    QTest::newRow("locked order") << int(SELE) << false << true << "0"
                                  << "" << true;
    QTest::newRow("raw photo") << int(All) << false << false << "0"
                               << "" << true;
    QTest::newRow("rejected photo") << int(UNUSED) << false << false << "0"
                                    << "" << true;
}

void TestFullScreenView::deleteRefusedOrIgnored() {
    QFETCH(int, album);
    QFETCH(bool, used);
    QFETCH(bool, locked);
    QFETCH(QString, effect);
    QFETCH(QString, tip);
    QFETCH(bool, known);
    Config::isLocked = locked;
    ProductData::m_productsKnown = known;
    Config::sampleDelEffect = effect;
    if (used)
        store()->getSeleImages()[1].setUses(QStringLiteral("用1"));
    MoviceDialog::m_tipText.clear();
    TipDialog::m_tipText.clear();
    FullScreenView* view = open(1, album);
    const QString name = currentName();
    QTest::keyClick(view, Qt::Key_Delete);
    QCOMPARE(effect == "0" ? MoviceDialog::m_tipText : TipDialog::m_tipText, tip);
    if (!tip.isEmpty())
        QTRY_VERIFY_WITH_TIMEOUT(!view->findChild<TipDialog*>() && !QApplication::activeModalWidget(), 10000);
    QCOMPARE(currentName(), name);
    QCOMPARE(store()->getCurrentList().size(), album == SELE ? 5 : album == All ? 2 : 1);
    QSignalSpy update(view, &FullScreenView::updateView);
    view->close();
    QCOMPARE(update.at(0).at(0).toStringList(), QStringList());
}

void TestFullScreenView::failedMoveIsNotReported() {
    // A folder stands where the moved file must go.
    QVERIFY(QDir().mkpath(OrderPaths::rejectedDir() + "c.jpg"));
    FullScreenView* view = open(2);
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_COMPARE(m_boxes->count(), 1);
    QVERIFY(QFileInfo(OrderPaths::fineDir() + "c.jpg").isFile());
    QCOMPARE(currentName(), QStringLiteral("c.jpg"));
    QSignalSpy update(view, &FullScreenView::updateView);
    view->close();
    QCOMPARE(update.at(0).at(0).toStringList(), QStringList());
}

void TestFullScreenView::deleteDesign_data() {
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("shownAfter");  // empty: nothing moved

    QTest::newRow("setting off") << false << false << 0 << 1 << "";
    QTest::newRow("no question, middle") << true << false << 0 << 1 << "z.jpg";
    QTest::newRow("question answered No") << true << true << int(QMessageBox::No) << 1 << "";
    QTest::newRow("question answered Yes, last") << true << true << int(QMessageBox::Yes) << 2 << "y.jpg";
}

void TestFullScreenView::deleteDesign() {
    QFETCH(bool, setting);
    QFETCH(bool, prompt);
    QFETCH(int, answer);
    QFETCH(int, start);
    QFETCH(QString, shownAfter);
    Config::isDelDesignPhoto = setting;
    Config::isDelDesignPrompt = prompt;
    if (answer)
        m_boxes->answer(QMessageBox::StandardButton(answer));
    FullScreenView* view = open(start, DESIGN);
    const QString name = currentName();
    QSignalSpy update(view, &FullScreenView::updateView);
    QTest::keyClick(view, Qt::Key_Delete);
    if (prompt) {
        QCOMPARE(m_boxes->last().title, QStringLiteral("提示"));
        QCOMPARE(m_boxes->last().text, QStringLiteral("确定要删除吗？\n（注意：删除后无法恢复！）"));
    }
    if (shownAfter.isEmpty()) {
        QCOMPARE(currentName(), name);
        QVERIFY(QFileInfo::exists(OrderPaths::designDir() + name));
        view->close();
        QCOMPARE(update.at(0).at(0).toStringList(), QStringList());
        return;
    }
    QTRY_VERIFY(QFileInfo::exists(OrderPaths::designRejectedDir() + name));
    QTRY_VERIFY(!view->isDeleting());
    QCOMPARE(MoviceDialog::m_tipText, QStringLiteral("删除完成"));
    QCOMPARE(currentName(), shownAfter);
    QCOMPARE(view->currentName(), shownAfter);
    QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
    view->close();
    QCOMPARE(update.at(0).at(0).toStringList(), QStringList{name});
}

void TestFullScreenView::closingHandsBackNamesInOrder() {
    // Two deletions, then the only photo left of a one-photo album closes the view.
    FullScreenView* view = open(3);
    QSignalSpy update(view, &FullScreenView::updateView);
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_VERIFY(QFileInfo::exists(OrderPaths::rejectedDir() + "d.jpg"));
    QTRY_VERIFY(!view->isDeleting());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(view->imageView()->name(), QString("e.jpg"));
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_VERIFY(QFileInfo::exists(OrderPaths::rejectedDir() + "e.jpg"));
    QTRY_VERIFY(!view->isDeleting());
    QTest::keyClick(view, Qt::Key_Escape);
    QCOMPARE(update.count(), 1);
    QCOMPARE(update.at(0).at(0).toStringList(), (QStringList{"d.jpg", "e.jpg"}));

    // The only photo of the album: the view closes once the tip has ended.
    for (const QString name : {"a.jpg", "b.jpg"})
        QVERIFY(QFile::rename(OrderPaths::fineDir() + name, OrderPaths::rejectedDir() + name));
    store()->importImage(SELE);
    QCOMPARE(store()->seleCount(), 1);
    view = open(0);
    QPointer<FullScreenView> guard(view);
    QSignalSpy last(view, &FullScreenView::updateView);
    QTest::keyClick(view, Qt::Key_Delete);
    QTRY_VERIFY(!guard);
    QCOMPARE(last.count(), 1);
    QCOMPARE(last.at(0).at(0).toStringList(), QStringList{"c.jpg"});
    QVERIFY(!FullScreenView::m_isOpen);
}

// The photo's move runs on the store's worker: the view answers while it runs and shows the
// photo that follows when the report comes. A view closed meanwhile goes at once without
// waiting, stays only until the report and then hands the moved photo back.
void TestFullScreenView::deleteRunsOnTheStoresWorker_data() {
    QTest::addColumn<int>("album");
    QTest::addColumn<bool>("closed");
    QTest::newRow("finished") << int(SELE) << false;
    QTest::newRow("finished, closed meanwhile") << int(SELE) << true;
    QTest::newRow("design") << int(DESIGN) << false;
    QTest::newRow("design, closed meanwhile") << int(DESIGN) << true;
}

void TestFullScreenView::deleteRunsOnTheStoresWorker() {
    QFETCH(int, album);
    QFETCH(bool, closed);
    const bool design = album == DESIGN;
    FullScreenView* view = open(1, album);
    const QPointer<FullScreenView> guard(view);
    const QString name = currentName();
    const QString following = design ? "z.jpg" : "c.jpg";
    const QString from = design ? OrderPaths::designDir() : OrderPaths::fineDir();
    const QString to = design ? OrderPaths::designRejectedDir() : OrderPaths::rejectedDir();
    QSignalSpy update(view, &FullScreenView::updateView);
    {
        pvfix::PoolBlocker blocker(store()->batchPool());
        QTest::keyClick(view, Qt::Key_Delete);
        QTRY_VERIFY(view->isDeleting());
        // The worker is held: nothing has moved, and the view still shows the photo.
        QVERIFY(QFileInfo::exists(from + name));
        QCOMPARE(view->currentName(), name);
        QVERIFY(!store()->findInAlbum(name, album).getName().isEmpty());
        if (closed) {
            view->close();
            QVERIFY(guard);
            QCOMPARE(update.count(), 1);
            QCOMPARE(update.at(0).at(0).toStringList(), QStringList());
        }
    }
    QTRY_VERIFY(QFileInfo::exists(to + name));
    QVERIFY(!QFileInfo::exists(from + name));
    if (closed) {
        QTRY_VERIFY(!guard);
        QCOMPARE(update.count(), 2);
        QCOMPARE(update.at(1).at(0).toStringList(), QStringList{name});
    } else {
        QTRY_VERIFY(!view->isDeleting());
        QCOMPARE(view->currentName(), following);
        QCOMPARE(currentName(), following);
    }
    QVERIFY(store()->findInAlbum(name, album).getName().isEmpty());
    if (design)
        QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
}

QTEST_MAIN(TestFullScreenView)
#include "tst_fullscreenview.moc"
