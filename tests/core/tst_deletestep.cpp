// The reject and design-delete step shared by the album panel, the large view and the
// full-screen view: what is asked, which tip says what, and where the tip lies.
#include "boxrecorder.h"
#include "config.h"
#include "deletestep.h"
#include "image.h"
#include "movicedialog.h"
#include "tipdialog.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

class TestDeleteStep : public QObject {
    Q_OBJECT
private slots:
    void rejectTip_data();
    void rejectTip();
    void effect_data();
    void effect();
    void questions_data();
    void questions();
    void allRestored();
    void tipLiesOverTheArea();
    void noticeSitsInThePane();
    void designNotice();
};

void TestDeleteStep::rejectTip_data() {
    QTest::addColumn<QString>("uses");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("used");
    QTest::newRow("no product") << ""
                                << "删除成功" << false;
    QTest::newRow("blanks only") << " \t"
                                 << "删除成功" << false;
    QTest::newRow("one product") << "用1"
                                 << "照片已指定制作，无法移至汰片" << true;
    QTest::newRow("two products") << "用1用3"
                                  << "照片已指定制作，无法移至汰片" << true;
    QTest::newRow("padded") << " 用2 "
                            << "照片已指定制作，无法移至汰片" << true;
}

// A photo some product uses is refused with the same text in every pane.
void TestDeleteStep::rejectTip() {
    QFETCH(QString, uses);
    QFETCH(QString, text);
    QFETCH(bool, used);
    Image photo;
    photo.setType(SELE);
    photo.setUses(uses);
    QCOMPARE(photo.isUsedByProduct(), used);
    QCOMPARE(DeleteStep::rejectTipText(photo), text);
}

void TestDeleteStep::effect_data() {
    QTest::addColumn<QString>("effect");
    QTest::addColumn<bool>("animated");
    QTest::newRow("never given") << QString() << false;
    QTest::newRow("given empty") << "" << false;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("2") << "2" << true;
}

// No value, an empty value and "0" all give the plain notice.
void TestDeleteStep::effect() {
    QFETCH(QString, effect);
    QFETCH(bool, animated);
    Config::sampleDelEffect = effect;
    QCOMPARE(DeleteStep::animatedRejectTip(), animated);
}

void TestDeleteStep::questions_data() {
    QTest::addColumn<int>("kind");  // 0 reject, 1 design by the album panel, 2 design by a photo pane
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("text");
    const QString reject = "确定要将选中的照片移至 汰片 吗？";
    const QString panel = "确定要删除吗？";
    const QString pane = "确定要删除吗？\n（注意：删除后无法恢复！）";
    QTest::newRow("reject, not asked") << 0 << false << int(QMessageBox::No) << true << "";
    QTest::newRow("reject, yes") << 0 << true << int(QMessageBox::Yes) << true << reject;
    QTest::newRow("reject, no") << 0 << true << int(QMessageBox::No) << false << reject;
    QTest::newRow("panel design, not asked") << 1 << false << int(QMessageBox::No) << true << "";
    QTest::newRow("panel design, yes") << 1 << true << int(QMessageBox::Yes) << true << panel;
    QTest::newRow("panel design, no") << 1 << true << int(QMessageBox::No) << false << panel;
    QTest::newRow("pane design, yes") << 2 << true << int(QMessageBox::Yes) << true << pane;
    QTest::newRow("pane design, no") << 2 << true << int(QMessageBox::No) << false << pane;
}

// Each question is asked only when the user's setting wants it, titled "提示" with Yes
// the default, and No stops the step.
void TestDeleteStep::questions() {
    QFETCH(int, kind);
    QFETCH(bool, asked);
    QFETCH(int, answer);
    QFETCH(bool, goesOn);
    QFETCH(QString, text);
    BoxRecorder boxes;
    boxes.answer(QMessageBox::StandardButton(answer));
    Config::isDelWarn = asked;
    Config::isDelDesignPrompt = asked;
    const bool result =
        kind == 0 ? DeleteStep::confirmReject(nullptr)
                  : DeleteStep::confirmDesignDelete(nullptr, kind == 1 ? DeleteStep::DesignAsker::AlbumPanel
                                                                       : DeleteStep::DesignAsker::PhotoPane);
    QCOMPARE(result, goesOn);
    QCOMPARE(boxes.count(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(boxes.last().text, text);
        QCOMPARE(boxes.last().title, QString("提示"));
        QCOMPARE(boxes.last().defaultButton, QMessageBox::Yes);
    }
}

void TestDeleteStep::allRestored() {
    QCOMPARE(DeleteStep::allRestoredText(UNUSED), QString("汰片已经全部恢复"));
    QCOMPARE(DeleteStep::allRestoredText(DESIGNDELETED), QString("设计汰片已经全部恢复"));
}

namespace {
QStringList g_warnings;
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message) {
    if (type != QtDebugMsg)
        g_warnings << message;
}
}  // namespace

// The animated tip is a child of the pane lying exactly over the given area, with the
// text asked for; it ends on its own and reports its end. Showing it warns of nothing.
void TestDeleteStep::tipLiesOverTheArea() {
    Config::sampleDelEffect = "1";
    QWidget pane;
    pane.resize(900, 700);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
    const QRect area(40, 30, 600, 500);
    QPointer<QDialog> tip = DeleteStep::showRejectTip(&pane, area, "删除成功", true, nullptr, nullptr);
    qInstallMessageHandler(previous);
    QVERIFY(tip);
    QVERIFY(qobject_cast<TipDialog*>(tip.data()));
    QCOMPARE(tip->parentWidget(), &pane);
    QVERIFY(!tip->isWindow());
    QCOMPARE(tip->geometry(), area);
    QVERIFY(tip->isVisible());
    QVERIFY2(g_warnings.isEmpty(), qPrintable(g_warnings.join('\n')));
    QSignalSpy ended(qobject_cast<TipDialog*>(tip.data()), &TipDialog::finishTipDailog);
    QVERIFY(ended.wait(TipDialog::m_duration + 10000));
    QTRY_VERIFY(!tip);  // deleted on close
}

// The plain notice has no parent and sits in the pane's middle on the screen.
void TestDeleteStep::noticeSitsInThePane() {
    QWidget pane;
    pane.setGeometry(100, 80, 800, 600);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QObject receiver;
    QPointer<QDialog> notice =
        DeleteStep::showRejectTip(&pane, pane.rect(), "删除成功", false, nullptr, nullptr);
    QVERIFY(qobject_cast<MoviceDialog*>(notice.data()));
    QCOMPARE(notice->parentWidget(), nullptr);
    QCOMPARE(notice->pos(), pane.mapToGlobal(QPoint(800 / 2 - 110, 600 / 2)));
    QCOMPARE(notice->windowModality(), Qt::ApplicationModal);
    QTRY_VERIFY_WITH_TIMEOUT(!notice, MoviceDialog::m_duration + 10000);
}

// "删除完成" lies inside the pane and reports its end to the slot asked for.
void TestDeleteStep::designNotice() {
    QWidget pane;
    pane.resize(640, 480);
    pane.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pane));
    QTimer end;  // a receiver with a slot: its start() runs when the notice ends
    end.setSingleShot(true);
    end.setInterval(60000);
    QPointer<QDialog> notice = DeleteStep::showDesignDeleted(&pane, &end, [&end]() { end.start(); });
    QVERIFY(qobject_cast<MoviceDialog*>(notice.data()));
    QCOMPARE(MoviceDialog::m_tipText, QString("删除完成"));
    QCOMPARE(notice->parentWidget(), &pane);
    QCOMPARE(notice->pos(), QPoint(640 / 2 - 110, 480 / 2));
    QTRY_VERIFY_WITH_TIMEOUT(end.isActive() || !notice, MoviceDialog::m_duration + 10000);
    QTRY_VERIFY(!notice);
}

QTEST_MAIN(TestDeleteStep)
#include "tst_deletestep.moc"
