// The album panel's hot-key rule: the steps of a key press in order, and the keys that
// end a press. A key given to two slots shows the order and where a press stops.
#include "workspace/albumkeys.h"
#include "config.h"
#include "image.h"

#include <QKeyEvent>
#include <QtTest>

using Step = AlbumKeys::Step;
using Steps = QVector<Step>;
Q_DECLARE_METATYPE(Steps)

class TestAlbumKeys : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { Config::resetHotKeys(); }

    void steps_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("album");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("listEmpty");
        QTest::addColumn<Steps>("steps");

        // Space is given to Delete, Restore, SwitchView and Next below.
        const int space = Qt::Key_Space;
        QTest::newRow("shift") << int(Qt::Key_Shift) << int(SELE) << false << false
                               << Steps{Step::ShowNumbers};
        QTest::newRow("finished: reject, then the view")
            << space << int(SELE) << false << false << Steps{Step::NextPhoto, Step::Reject, Step::SwitchView};
        QTest::newRow("finished, locked: stops at the delete")
            << space << int(SELE) << true << false << Steps{Step::NextPhoto};
        QTest::newRow("rejected: restore, then the view")
            << space << int(UNUSED) << false << false << Steps{Step::NextPhoto, Step::Restore, Step::SwitchView};
        QTest::newRow("rejected, nothing left: the tip ends it")
            << space << int(UNUSED) << false << true << Steps{Step::NextPhoto, Step::AllRestoredTip};
        QTest::newRow("rejected, locked: stops at the restore")
            << space << int(UNUSED) << true << false << Steps{Step::NextPhoto};
        QTest::newRow("design: delete, nothing after")
            << space << int(DESIGN) << false << false << Steps{Step::NextPhoto, Step::DeleteDesign};
        QTest::newRow("design, locked") << space << int(DESIGN) << true << false << Steps{Step::NextPhoto};
        QTest::newRow("raw: refused, the view still switches")
            << space << int(All) << false << false
            << Steps{Step::NextPhoto, Step::RawDeleteRefused, Step::SwitchView};
        QTest::newRow("products key outside the finished album")
            << int(Qt::Key_F4) << int(UNUSED) << false << false << Steps{};
        QTest::newRow("products key in the finished album")
            << int(Qt::Key_F4) << int(SELE) << false << false << Steps{Step::Produce};
        QTest::newRow("unassigned") << int(Qt::Key_A) << int(SELE) << false << false << Steps{};
    }
    void steps() {
        QFETCH(int, key);
        QFETCH(int, album);
        QFETCH(bool, locked);
        QFETCH(bool, listEmpty);
        QFETCH(Steps, steps);
        for (HotKeySlot slot : {HotKeySlot::Delete, HotKeySlot::Restore, HotKeySlot::SwitchView, HotKeySlot::Next})
            Config::hotKeys[slot] = {0, Qt::Key_Space};

        AlbumKeys::State state;
        state.album = album;
        state.pendingAlbum = album;
        state.listMode = true;
        state.locked = locked;
        state.listEmpty = listEmpty;
        const QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCOMPARE(AlbumKeys::steps(&press, state), steps);
    }

    // The rejected album's order key ends the press while 汰片 is checked; otherwise the
    // same key does what its other slots say.
    void rejectedOrderKey() {
        Config::hotKeys[HotKeySlot::ToggleRejectedSort] = {0, Qt::Key_F7};
        Config::hotKeys[HotKeySlot::ToggleNames] = {0, Qt::Key_F7};
        AlbumKeys::State state;
        state.album = UNUSED;
        const QKeyEvent press(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
        state.rejectedChecked = true;
        QCOMPARE(AlbumKeys::steps(&press, state), Steps{Step::ToggleRejectedSort});
        state.rejectedChecked = false;
        QCOMPARE(AlbumKeys::steps(&press, state), Steps{Step::ToggleNames});
    }

    // A delete while the raw album is only asked for is refused as in the raw album.
    void deleteWhileRawIsLoading() {
        AlbumKeys::State state;
        state.album = SELE;
        state.pendingAlbum = RawModel;
        const QKeyEvent press(QEvent::KeyPress, Config::hotKeys[HotKeySlot::Delete].key, Qt::NoModifier);
        QCOMPARE(AlbumKeys::steps(&press, state), Steps{Step::RawDeleteRefused});
    }
};

QTEST_GUILESS_MAIN(TestAlbumKeys)
#include "tst_albumkeys.moc"
