// The self-closing tips and the progress window.
#include "config.h"
#include "movicedialog.h"
#include "progresswindow.h"
#include "tipdialog.h"
#include "windowtitles.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

namespace {
// This text overrides Config::sampleDelEffect: a tip built with it gets 1000 ms and no animation
// even when the setting is "1" or "2", as the two refusal rows check.
const char* const kRefusal = "照片已指定制作，无法移至汰片";
}

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for its namesake. The dialogs take their text and display time from static
// members that outlive each dialog, so values set in one slot are still there in the next.
class TestTipDialogs : public QObject {
    Q_OBJECT

private slots:
    // Has to stay first: the later slots assign TipDialog::m_duration, and the last row of
    // tipAnimationAndDuration leaves it at 1000, so the check for 1500 would fail after it.
    void tipStartsWithDefaultDuration();
    void tipAnimationAndDuration_data();
    void tipAnimationAndDuration();
    void animationsArePlayable_data();
    void animationsArePlayable();
    void tipClosesAfterCarriedOverDuration();
    void moviceClosesItselfUnshown();
    void noticeWindowsNamedByText_data();
    void noticeWindowsNamedByText();
    void progress_data();
    void progress();
    void progressStartsHidden();
};

void TestTipDialogs::tipStartsWithDefaultDuration() {
    // Before any tip chose a display time.
    QCOMPARE(TipDialog::m_duration, 1500);
    // The notice keeps a display time of its own, apart from the tip's.
    QCOMPARE(MoviceDialog::m_duration, 1000);
}

// "before" and "after" are TipDialog::m_duration on either side of the constructor. An empty
// "movie" means that no animation is expected.
void TestTipDialogs::tipAnimationAndDuration_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("effect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("movie");
    QTest::addColumn<int>("after");

    const QString error = ":/Play/Image/Play/error.gif";
    const QString cry = ":/Play/Image/Play/cry.gif";
    QTest::newRow("0: no animation, time unchanged") << 1500 << "0"
                                                     << "删除成功"
                                                     << "" << 1500;
    QTest::newRow("1: error animation, 2000") << 1500 << "1"
                                              << "删除成功" << error << 2000;
    QTest::newRow("2: crying animation, 2000") << 1500 << "2"
                                               << "删除完成" << cry << 2000;
    // Starts from 2000, not the default 1500, so falling back to the default would show up as a
    // failure.
    QTest::newRow("other value keeps the previous time") << 2000 << "3"
                                                         << "删除成功"
                                                         << "" << 2000;
    QTest::newRow("empty value keeps the previous time") << 1000 << ""
                                                         << "删除成功"
                                                         << "" << 1000;
    // Setting "1" alone would leave 2000, so the 1000 can only come from the text. The empty movie
    // shows that the text suppresses the animation too.
    QTest::newRow("refusal text beats setting 1") << 2000 << "1" << kRefusal << "" << 1000;
    QTest::newRow("refusal text beats setting 2") << 1500 << "2" << kRefusal << "" << 1000;
}

void TestTipDialogs::tipAnimationAndDuration() {
    QFETCH(int, before);
    QFETCH(QString, effect);
    QFETCH(QString, text);
    QFETCH(QString, movie);
    QFETCH(int, after);

    // The statics and the setting must be in place before the constructor runs, because it picks
    // the time and the animation; the tip is never shown here.
    TipDialog::m_duration = before;
    Config::sampleDelEffect = effect;
    TipDialog::m_tipText = text;
    TipDialog tip(nullptr);

    QCOMPARE(TipDialog::m_duration, after);
    auto* label = tip.findChild<QLabel*>("label");
    auto* gif = tip.findChild<QLabel*>("label_gif");
    QVERIFY(label && gif);
    QCOMPARE(label->text(), text);
    // The label has a QMovie even when nothing is to be played; that one has an empty file name
    // and is not valid, which the next two checks rely on.
    QVERIFY(gif->movie());
    QCOMPARE(gif->movie()->fileName(), movie);
    QCOMPARE(gif->movie()->isValid(), !movie.isEmpty());
    // Masking out the window type bits leaves only the hints, so the comparison fails if any hint
    // besides the frameless one is set.
    QCOMPARE(tip.windowFlags() & ~Qt::WindowType_Mask, Qt::FramelessWindowHint);
}

void TestTipDialogs::animationsArePlayable_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("error") << ":/Play/Image/Play/error.gif";
    QTest::newRow("cry") << ":/Play/Image/Play/cry.gif";
}

void TestTipDialogs::animationsArePlayable() {
    QFETCH(QString, path);
    QMovie movie(path);
    QVERIFY(movie.isValid());
    QVERIFY(movie.frameCount() > 1);
    // A loop count of 0 would mean that the animation plays once and stops.
    QVERIFY(movie.loopCount() != 0);  // loops (for ever is -1)
    // Every frame decodes to a picture with something drawn on it.
    for (int i = 0; i < movie.frameCount(); ++i) {
        QVERIFY(movie.jumpToFrame(i));
        const QImage frame = movie.currentImage();
        QCOMPARE(frame.size(), movie.frameRect().size());
        // The centre pixel stands for the whole frame. Frame 0 is exempt from the opacity check
        // below, but it must still decode at full size.
        const QRgb centre = frame.pixel(frame.width() / 2, frame.height() / 2);
        if (i > 0)
            QVERIFY2(qAlpha(centre) == 255, qPrintable(QString("frame %1 empty").arg(i)));
    }
}

void TestTipDialogs::tipClosesAfterCarriedOverDuration() {
    // A refusal sets 1000 ms; a later tip without an animation keeps it.
    TipDialog::m_duration = 1500;
    // Setting "1" alone would give 2000. The refusal text turns the 1500 into 1000 instead, and
    // the next tip, built with "0", leaves that untouched.
    Config::sampleDelEffect = "1";
    TipDialog::m_tipText = kRefusal;
    { TipDialog refusal(nullptr); }
    Config::sampleDelEffect = "0";
    TipDialog::m_tipText = "删除成功";
    // Created with new because delete-on-close makes the dialog delete itself; the QPointer turns
    // null when that happens.
    QPointer<TipDialog> tip = new TipDialog(nullptr);
    tip->setAttribute(Qt::WA_DeleteOnClose);
    // Connected before startTimer(), so that no signal can be missed.
    QSignalSpy finished(tip.data(), &TipDialog::finishTipDailog);
    tip->show();
    auto* gif = tip->findChild<QLabel*>("label_gif");
    QVERIFY(gif->isVisible());

    tip->startTimer();
    // An empty name matches any timer, and the direct-children option leaves out timers that
    // belong to objects deeper in the tree.
    auto* closeTimer = tip->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(closeTimer && closeTimer->isActive());
    QCOMPARE(closeTimer->interval(), 1000);  // not the 1500 it would have without the carry-over
    QCOMPARE(finished.count(), 0);           // the close timer, nothing else, ends it
    QVERIFY(finished.wait(kHangLimitMs));
    QCOMPARE(finished.count(), 1);
    // Has to come before the wait for deletion below: the label is a child of the tip and goes
    // with it, which would leave this pointer dangling.
    QVERIFY(!gif->isVisible());
    QTRY_VERIFY(tip.isNull());  // closed with delete-on-close
}

// Neither show() nor startTimer() is called: constructing the notice is enough to start its
// countdown.
void TestTipDialogs::moviceClosesItselfUnshown() {
    MoviceDialog::m_tipText = "删除完成";
    QPointer<MoviceDialog> notice = new MoviceDialog(nullptr);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    QCOMPARE(notice->findChild<QLabel*>("label")->text(), QString("删除完成"));
    QSignalSpy finished(notice.data(), &MoviceDialog::finishTipDailog);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(finished.wait(kHangLimitMs));
    // The limit is below the notice's 1000 ms because the clock starts only after the constructor,
    // and a coarse Qt timer may fire slightly early.
    QVERIFY(clock.elapsed() >= 900);
    QCOMPARE(finished.count(), 1);
    QTRY_VERIFY(notice.isNull());
}

void TestTipDialogs::noticeWindowsNamedByText_data() {
    QTest::addColumn<bool>("movice");  // else the tip
    QTest::addColumn<QString>("text");
    QTest::newRow("notice") << true << "删除成功";
    QTest::newRow("tip") << false << "已移至汰片";
    QTest::newRow("refusal tip") << false << kRefusal;
}

// A notice or tip opened without a parent is a window of its own (the large view's
// "删除成功"): the screen's window list names it by what it says, never by the form
// designer's "Dialog".
void TestTipDialogs::noticeWindowsNamedByText() {
    QFETCH(bool, movice);
    QFETCH(QString, text);
    // Owns whichever dialog the row asks for. Delete-on-close is not set here, so the pointer
    // remains the only owner.
    QScopedPointer<QDialog> notice;
    if (movice) {
        MoviceDialog::m_tipText = text;
        notice.reset(new MoviceDialog(nullptr));
    } else {
        TipDialog::m_tipText = text;
        notice.reset(new TipDialog(nullptr));
    }
    notice->show();
    QVERIFY(QTest::qWaitForWindowExposed(notice.data()));
    QCOMPARE(notice->windowTitle(), text);
    // The native window exists only once the dialog has been shown, so windowHandle() must not be
    // used earlier.
    QCOMPARE(notice->windowHandle()->title(), text);
    QCOMPARE(windowsWithDesignerTitle(), QStringList());
}

void TestTipDialogs::progress_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("done");
    QTest::addColumn<bool>("shownBefore");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("visibleAfter");

    // Reaching the total hides the window, and 0 of 0 already counts as reached.
    QTest::newRow("0 of 0 hides") << 0 << 0 << true << "0/0" << false;
    QTest::newRow("3 of 10 stays shown") << 10 << 3 << true << "3/10" << true;
    // setProgress() updates the label but does not bring up a window that was hidden.
    QTest::newRow("3 of 10 stays hidden") << 10 << 3 << false << "3/10" << false;
    QTest::newRow("10 of 10 hides") << 10 << 10 << true << "10/10" << false;
    // One step short of the total, which catches a window that hides too early.
    QTest::newRow("9 of 10 stays shown") << 10 << 9 << true << "9/10" << true;
}

void TestTipDialogs::progress() {
    QFETCH(int, total);
    QFETCH(int, done);
    QFETCH(bool, shownBefore);
    QFETCH(QString, label);
    QFETCH(bool, visibleAfter);

    ProgressWindow window(nullptr);
    if (shownBefore)
        window.show();
    // The total comes first in the call but last in the label: setProgress(10, 3) gives "3/10".
    window.setProgress(total, done);
    QCOMPARE(window.findChild<QLabel*>("label")->text(), label);
    QCOMPARE(window.isVisible(), visibleAfter);
}

void TestTipDialogs::progressStartsHidden() {
    ProgressWindow window(nullptr);
    QVERIFY(!window.isVisible());
    QCOMPARE(window.windowTitle(), QString("正在更新照片..."));
    QCOMPARE(window.findChild<QLabel*>("label")->text(), QString("0/0"));
    // Without this hint the frame does not ask for a close button.
    QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
}

QTEST_MAIN(TestTipDialogs)
#include "tst_tipdialogs.moc"
