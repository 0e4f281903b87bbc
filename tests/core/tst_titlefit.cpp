// Every window of the client is at least as wide as its title in the frame: the client's
// small dialogs, shown as their openers show them, are widened to their titles about their
// centres; frameless tips keep their size.
#include "calendarpicker.h"
#include "movicedialog.h"
#include "playspeeddialog.h"
#include "progresswindow.h"
#include "selectfamilytypedialog.h"
#include "settingnumber.h"
#include "settingpage.h"
#include "tipdialog.h"
#include "titlefit.h"

#include <QApplication>
#include <QScreen>
#include <QtTest>

#include <functional>
#include <memory>

using MakeWindow = std::function<QWidget*()>;
// Qt Test keeps row values in QVariants, so the function type must be known to the meta-type
// system. Rows carry a function rather than a widget, so each window is created only when its own
// row runs, and the test that calls it owns the result.
Q_DECLARE_METATYPE(MakeWindow)

class TestTitleFit : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots, so the title fitting is already installed when
    // their windows are created.
    void initTestCase();
    void smallDialogsShowTheirTitles_data();
    void smallDialogsShowTheirTitles();
    void framelessWindowsKeepTheirSize_data();
    void framelessWindowsKeepTheirSize();
    void aLongerTitleWidensAShownWindow();
};

void TestTitleFit::initTestCase() {
    TitleFit::fitEveryWindow();
    // A second call must not add a second helper object; exactly one may be found directly under
    // the application.
    TitleFit::fitEveryWindow();  // installed once
    QCOMPARE(qApp->findChildren<QObject*>(QStringLiteral("TitleFit::EveryWindow"), Qt::FindDirectChildrenOnly)
                 .size(),
             1);
}

void TestTitleFit::smallDialogsShowTheirTitles_data() {
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<QString>("title");
    QTest::newRow("家居 chooser") << MakeWindow([] { return new SelectFamilyTypeDialog; }) << "选择";
    QTest::newRow("page count") << MakeWindow([] { return new SettingPage; }) << "P数";
    // The same dialog class as in the row above, but its title changes after construction, so the
    // fit has to go by the current title.
    QTest::newRow("added pages") << MakeWindow([] {
        auto* d = new SettingPage;
        d->setAddPageMode();
        return d;
    }) << "加P数";
    QTest::newRow("quantity") << MakeWindow([] { return new SettingNumber; }) << "数量";
    QTest::newRow("calendar") << MakeWindow([] { return new CalendarPicker; }) << "日历";
    QTest::newRow("slide-show speed") << MakeWindow([] { return new PlaySpeedDialog; }) << "自动播放速度";
    QTest::newRow("progress") << MakeWindow([] { return new ProgressWindow; }) << "正在更新照片...";
    // setFixedSize() makes 90 both the minimum and the maximum width, so the window can grow to
    // its title only if the upper limit is raised as well.
    QTest::newRow("fixed size, long title") << MakeWindow([] {
        auto* d = new QDialog;
        d->setFixedSize(90, 60);
        d->setWindowTitle(QStringLiteral("选择微影像日期并确认加急取件"));
        return d;
    }) << "选择微影像日期并确认加急取件";
}

void TestTitleFit::smallDialogsShowTheirTitles() {
    QFETCH(MakeWindow, make);
    QFETCH(QString, title);
    std::unique_ptr<QWidget> window(make());
    QCOMPARE(window->windowTitle(), title);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect screen = window->screen()->availableGeometry();
    // The wanted width is capped at the screen's usable width, so a title wider than the screen
    // asks only for a window as wide as the screen.
    const int wanted = qMin(TitleFit::widthForTitle(window.get()), screen.width());
    QVERIFY2(window->width() >= wanted,
             qPrintable(QStringLiteral("%1 < %2").arg(window->width()).arg(wanted)));
    // The minimum has to rise with the width, otherwise the window could later be made narrower
    // than its title again.
    QVERIFY(window->minimumWidth() >= wanted);
    // Still centred on the screen, as a dialog without a parent is placed.
    QVERIFY2(qAbs(window->geometry().center().x() - screen.center().x()) <= 1,
             qPrintable(QStringLiteral("centre %1, screen's %2")
                            .arg(window->geometry().center().x())
                            .arg(screen.center().x())));
}

void TestTitleFit::framelessWindowsKeepTheirSize_data() {
    QTest::addColumn<MakeWindow>("make");
    QTest::newRow("tip") << MakeWindow([] { return new TipDialog; });
    QTest::newRow("notice") << MakeWindow([] { return new MoviceDialog; });
    // At 40 pixels this window is far narrower than its title, so it would visibly grow if pop-ups
    // were treated like framed windows.
    QTest::newRow("pop-up") << MakeWindow([] {
        auto* w = new QWidget(nullptr, Qt::Popup);
        w->resize(40, 20);
        w->setWindowTitle(QStringLiteral("一个很长很长的标题"));
        return w;
    });
}

void TestTitleFit::framelessWindowsKeepTheirSize() {
    QFETCH(MakeWindow, make);
    std::unique_ptr<QWidget> window(make());
    // Taken before the window is shown, so widening during the show is caught as well.
    const QSize size = window->size();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QCOMPARE(window->size(), size);
}

void TestTitleFit::aLongerTitleWidensAShownWindow() {
    QDialog dialog;
    // The fixed width of 120 must not stop the window from growing when its title changes later.
    dialog.setFixedSize(120, 60);
    dialog.setWindowTitle(QStringLiteral("数量"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Read after the window is exposed, so any widening for the short title is already included
    // and the growth below comes from the second title alone.
    const int before = dialog.width();
    dialog.setWindowTitle(QStringLiteral("数量（每件产品的份数，最少一份）"));
    // No event loop runs between the new title and this check, so the widening must be complete
    // when setWindowTitle() returns.
    QVERIFY(dialog.width() > before);
    QVERIFY(dialog.width() >=
            qMin(TitleFit::widthForTitle(&dialog), dialog.screen()->availableGeometry().width()));
}

QTEST_MAIN(TestTitleFit)
#include "tst_titlefit.moc"
