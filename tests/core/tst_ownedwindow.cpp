// Windows opened without a parent: deleted when they close, and, where asked, closed
// with their opener without calling back into it.
#include "ownedwindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QWidget>
#include <QtTest>

namespace {

// What happened to the windows and openers of one test; lives outside them, so it
// can be read after they are gone.
struct Record {
    int closeEvents = 0;
    int openerHeard = 0;
};

// A window that says when it closes, as the editors and the urgency window do.
class Window : public QWidget {
    Q_OBJECT

public:
    explicit Window(Record* record) : m_record(record) {}

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override {
        ++m_record->closeEvents;
        emit closing();
        QWidget::closeEvent(event);
    }

private:
    Record* m_record;
};

// An opener that reacts to its window closing, through a slot and through a functor.
class Opener : public QWidget {
    Q_OBJECT

public:
    explicit Opener(Record* record) : m_record(record) {}
    Window* openWindow(OwnedWindow::Options options) {
        auto* window = OwnedWindow::open(new Window(m_record), this, options);
        connect(window, &Window::closing, this, &Opener::windowClosing);
        connect(window, &Window::closing, this, [this]() { ++m_record->openerHeard; });
        window->show();
        return window;
    }

public slots:
    void windowClosing() { ++m_record->openerHeard; }

private:
    Record* m_record;
};

void flushDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

Q_DECLARE_METATYPE(OwnedWindow::Options)

class TestOwnedWindow : public QObject {
    Q_OBJECT

private slots:
    void closingDeletes_data();
    void closingDeletes();
    void openerGoesFirst_data();
    void openerGoesFirst();
    void windowGoesFirst_data();
    void windowGoesFirst();
};

void TestOwnedWindow::closingDeletes_data() {
    QTest::addColumn<OwnedWindow::Options>("options");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("outlives") << OwnedWindow::Options(OwnedWindow::Outlives) << true;
    QTest::newRow("closes with opener") << OwnedWindow::Options(OwnedWindow::ClosesWithOpener) << true;
    QTest::newRow("ends itself") << OwnedWindow::Options(OwnedWindow::EndsItself) << false;
}

// Closing a window by itself deletes it, unless it ends itself; its opener hears the
// close and stays.
void TestOwnedWindow::closingDeletes() {
    QFETCH(OwnedWindow::Options, options);
    QFETCH(bool, deleted);
    Record record;
    Opener opener(&record);
    QPointer<Window> window = opener.openWindow(options);
    QVERIFY(window->isWindow());
    QVERIFY(window->close());
    QCOMPARE(record.closeEvents, 1);
    QCOMPARE(record.openerHeard, 2);
    flushDeferredDeletes();
    QCOMPARE(window.isNull(), deleted);
    delete window.data();
}

void TestOwnedWindow::openerGoesFirst_data() {
    QTest::addColumn<OwnedWindow::Options>("options");
    QTest::addColumn<int>("closeEvents");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("outlives: stays open") << OwnedWindow::Options(OwnedWindow::Outlives) << 0 << false;
    QTest::newRow("closes with opener: closed and deleted")
        << OwnedWindow::Options(OwnedWindow::ClosesWithOpener) << 1 << true;
    QTest::newRow("closes with opener, ends itself: closed, left to itself")
        << (OwnedWindow::ClosesWithOpener | OwnedWindow::EndsItself) << 1 << false;
}

// The opener is destroyed while its window is open: a window tied to it is closed
// without its close reaching the opener, which is half gone by then; any window left
// open closes later without touching it.
void TestOwnedWindow::openerGoesFirst() {
    QFETCH(OwnedWindow::Options, options);
    QFETCH(int, closeEvents);
    QFETCH(bool, deleted);
    Record record;
    auto* opener = new Opener(&record);
    QPointer<Window> window = opener->openWindow(options);
    QPointer<Window> second = opener->openWindow(options);
    delete opener;
    QCOMPARE(record.closeEvents, 2 * closeEvents);
    QCOMPARE(record.openerHeard, 0);
    QCOMPARE(window->isVisible(), closeEvents == 0);
    flushDeferredDeletes();
    QCOMPARE(window.isNull(), deleted);
    QCOMPARE(second.isNull(), deleted);
    if (window) {
        window->close();
        second->close();
        QCOMPARE(record.openerHeard, 0);
        flushDeferredDeletes();
        delete window.data();
        delete second.data();
    }
}

void TestOwnedWindow::windowGoesFirst_data() {
    QTest::addColumn<bool>("byClose");
    QTest::newRow("closed") << true;
    QTest::newRow("deleted") << false;
}

// A tied window gone before its opener leaves nothing behind that the opener's end
// would reach.
void TestOwnedWindow::windowGoesFirst() {
    QFETCH(bool, byClose);
    Record record;
    auto* opener = new Opener(&record);
    QPointer<Window> window = opener->openWindow(OwnedWindow::ClosesWithOpener);
    QPointer<Window> kept = opener->openWindow(OwnedWindow::ClosesWithOpener);
    if (byClose) {
        window->close();
        flushDeferredDeletes();
    } else {
        delete window.data();
    }
    QVERIFY(window.isNull());
    const int closesBefore = record.closeEvents;
    delete opener;
    QCOMPARE(record.closeEvents, closesBefore + 1);
    flushDeferredDeletes();
    QVERIFY(kept.isNull());
}

QTEST_MAIN(TestOwnedWindow)
#include "tst_ownedwindow.moc"
