// The loading overlay: one per covered widget, found again by its widget, hidden
// with a fade, and always covering what it overlays.
#include "fullscreenloading.h"

#include <QAbstractAnimation>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// The card is reached as the parent of the push button, so the button must exist in plain overlays
// too, where it is only not shown; without one this dereferences null.
QWidget* cardOf(FullScreenLoading* overlay) {
    return overlay->findChild<QPushButton*>()->parentWidget();
}

// Labels without text are skipped, so only one that carries a message counts; an empty result
// means no label has any.
QString textOf(FullScreenLoading* overlay) {
    for (QLabel* label : overlay->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            return label->text();
    }
    return QString();
}

// Matches by animated property and gives null when there is none. settled() does not check for
// that, so both animations must stay children of the overlay even while idle.
QPropertyAnimation* animationOf(FullScreenLoading* overlay, const QByteArray& property) {
    for (auto* a : overlay->findChildren<QPropertyAnimation*>()) {
        if (a->propertyName() == property)
            return a;
    }
    return nullptr;
}

// Stopped is also the state of an animation that never ran, so this alone does not tell a finished
// pop-in from a finished fade-out.
bool settled(FullScreenLoading* overlay) {
    return animationOf(overlay, "geometry")->state() == QAbstractAnimation::Stopped &&
           animationOf(overlay, "opacity")->state() == QAbstractAnimation::Stopped;
}

// The result is relative to outer's own top left corner, which suits rect(). A 120x150 card in
// 400x300 lands at (140, 75).
QRect centred(const QRect& outer, const QSize& size) {
    return QRect(QPoint((outer.width() - size.width()) / 2, (outer.height() - size.height()) / 2), size);
}

}  // namespace

class TestFullScreenLoading : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oneOverlayPerWidget();
    void nullParentIsNeverRegistered();
    void cancelWithoutReceiverHides();
    void cancelWithReceiverKeepsOverlay();
    void hideThenShowAgain();
    void cardSizeAndCentre_data();
    void cardSizeAndCentre();
    void followsParentSize();
    void parentDestroyedUnregisters();

private:
    QWidget* m_host = nullptr;
};

// Qt Test runs this before each test function and each data row, so no overlay carries over from
// one to the next.
void TestFullScreenLoading::init() {
    m_host = new QWidget;
    m_host->resize(400, 300);
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host));
}

void TestFullScreenLoading::cleanup() {
    // Takes any overlay still on the host with it, so tests may end with one showing.
    delete m_host;
    m_host = nullptr;
}

void TestFullScreenLoading::oneOverlayPerWidget() {
    FullScreenLoading* first = FullScreenLoading::showLoading(m_host, "正在打开N8...");
    QVERIFY(first);
    QCOMPARE(FullScreenLoading::find(m_host), first);
    QVERIFY(first->isVisible());
    QCOMPARE(first->geometry(), m_host->rect());
    // The pop-in has to be over first; otherwise the settled check after the second call could not
    // show that nothing was restarted.
    QTRY_VERIFY(settled(first));
    auto* spinner = first->findChild<QTimer*>();
    QVERIFY(spinner->isActive());
    QCOMPARE(spinner->interval(), 30);

    FullScreenLoading* second = FullScreenLoading::showLoading(m_host, "正在同步...");
    QCOMPARE(second, first);
    QCOMPARE(textOf(first), QString("正在同步..."));
    // Neither popped in again nor faded in again.
    QVERIFY(settled(first));
    QVERIFY(spinner->isActive());
    QCOMPARE(m_host->findChildren<FullScreenLoading*>().size(), 1);

    first->setText("读取结果...");
    QCOMPARE(textOf(FullScreenLoading::find(m_host)), QString("读取结果..."));
}

// Nothing owns these overlays, so each is hidden explicitly and watched through a QPointer until
// it has deleted itself.
void TestFullScreenLoading::nullParentIsNeverRegistered() {
    QPointer<FullScreenLoading> a = FullScreenLoading::showLoading(nullptr, "a");
    QPointer<FullScreenLoading> b = FullScreenLoading::showLoading(nullptr, "b");
    QVERIFY(a && b);
    QVERIFY(a != b);
    QVERIFY(!FullScreenLoading::find(nullptr));
    a->hideLoading();
    b->hideLoading();
    QTRY_VERIFY(a.isNull() && b.isNull());
}

void TestFullScreenLoading::cancelWithoutReceiverHides() {
    QPointer<FullScreenLoading> overlay =
        FullScreenLoading::showCancellable(m_host, "等待排版工具...", "停止");
    auto* button = overlay->findChild<QPushButton*>();
    QCOMPARE(button->text(), QString("停止"));
    QVERIFY(button->isVisible());
    // No spy here: a spy is a receiver too.
    button->click();
    // No event loop runs between the click and this line, so the overlay must be unregistered
    // within the click itself, not when the fade ends.
    QVERIFY(!FullScreenLoading::find(m_host));
    // Still covering while it fades, then gone.
    QVERIFY(overlay);
    QTRY_VERIFY(overlay.isNull());
}

void TestFullScreenLoading::cancelWithReceiverKeepsOverlay() {
    QPointer<FullScreenLoading> overlay = FullScreenLoading::showCancellable(m_host, "等待...", "取消");
    int heard = 0;
    // This connection is what makes the click leave the overlay up; closing it is then the
    // receiver's job, done by hideLoading() below.
    connect(overlay.data(), &FullScreenLoading::cancelled, this, [&heard]() { ++heard; });

    overlay->findChild<QPushButton*>()->click();
    QCOMPARE(heard, 1);
    QCOMPARE(FullScreenLoading::find(m_host), overlay.data());
    // Once the pop-in has settled the overlay is still fully shown: no fade-out began.
    QTRY_VERIFY(overlay && settled(overlay));
    QCOMPARE(overlay->findChild<QGraphicsOpacityEffect*>()->opacity(), 1.0);
    QVERIFY(overlay->isVisible());

    overlay->hideLoading();
    QTRY_VERIFY(overlay.isNull());
}

void TestFullScreenLoading::hideThenShowAgain() {
    QPointer<FullScreenLoading> old = FullScreenLoading::showLoading(m_host, "一");
    old->hideLoading();
    old->hideLoading();  // a second request during the fade: still deleted once
    QVERIFY(!FullScreenLoading::find(m_host));

    QPointer<FullScreenLoading> fresh = FullScreenLoading::showLoading(m_host, "二");
    // Both overlays are alive here, so different addresses really mean different objects.
    QVERIFY(fresh != old);
    QVERIFY(old);  // fading out
    QTRY_VERIFY(old.isNull());
    // The old overlay's destruction left the new one registered.
    QCOMPARE(FullScreenLoading::find(m_host), fresh.data());
    fresh->hideLoading();
    QVERIFY(!FullScreenLoading::find(m_host));
    QTRY_VERIFY(fresh.isNull());
}

void TestFullScreenLoading::cardSizeAndCentre_data() {
    QTest::addColumn<bool>("cancellable");
    QTest::addColumn<QSize>("card");
    QTest::newRow("plain") << false << QSize(120, 120);
    QTest::newRow("with cancel button") << true << QSize(120, 150);
}

// Geometry is animated during the pop-in, so the card is compared only once settled. The later
// switch is compared without waiting and must take effect at once: the plain row goes from (140,
// 90) to (140, 75) as the card grows by 30.
void TestFullScreenLoading::cardSizeAndCentre() {
    QFETCH(bool, cancellable);
    QFETCH(QSize, card);

    FullScreenLoading* overlay = cancellable ? FullScreenLoading::showCancellable(m_host, "x", "取消")
                                             : FullScreenLoading::showLoading(m_host, "x");
    QTRY_VERIFY(settled(overlay));
    QCOMPARE(cardOf(overlay)->geometry(), centred(overlay->rect(), card));

    // Switching the button afterwards re-sizes and re-centres the card.
    overlay->setCancelVisible(!cancellable);
    const QSize other = cancellable ? QSize(120, 120) : QSize(120, 150);
    QCOMPARE(cardOf(overlay)->geometry(), centred(overlay->rect(), other));
}

void TestFullScreenLoading::followsParentSize() {
    FullScreenLoading* overlay = FullScreenLoading::showLoading(m_host, "x");
    QTRY_VERIFY(settled(overlay));

    m_host->resize(900, 700);
    QTRY_COMPARE(overlay->geometry(), m_host->rect());
    // Checked without a retry, so the card has to be placed in the same step that resizes the
    // overlay.
    QCOMPARE(cardOf(overlay)->geometry(), centred(overlay->rect(), QSize(120, 120)));

    m_host->resize(200, 160);
    QTRY_COMPARE(overlay->geometry(), m_host->rect());
    QCOMPARE(cardOf(overlay)->geometry(), centred(overlay->rect(), QSize(120, 120)));

    // A click anywhere on the parent lands on the overlay, not on what it covers.
    QCOMPARE(m_host->childAt(m_host->width() - 2, m_host->height() - 2), overlay);
}

void TestFullScreenLoading::parentDestroyedUnregisters() {
    // A host of its own, because this test deletes it midway and cleanup() deletes m_host.
    auto* host = new QWidget;
    host->resize(100, 100);
    host->show();
    QPointer<FullScreenLoading> overlay = FullScreenLoading::showLoading(host, "x");
    QCOMPARE(FullScreenLoading::find(host), overlay.data());
    // Kept only as a lookup key, since the widget is gone by then. A stale entry could otherwise
    // be found by a later widget at the same address.
    QWidget* const gone = host;
    delete host;
    QVERIFY(overlay.isNull());
    QVERIFY(!FullScreenLoading::find(gone));
}

QTEST_MAIN(TestFullScreenLoading)
#include "tst_fullscreenloading.moc"
