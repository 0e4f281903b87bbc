// The message-box helper: texts of any length from the web service stay readable and
// the box comes up at once; texts show as plain text; a box opens over the window it
// belongs to and wide enough for its title.
#include "boxrecorder.h"
#include "config.h"
#include "httprequest.h"
#include "msgbox.h"
#include "standinfixture.h"

#include <QFontDatabase>
#include <QLabel>
#include <QNetworkReply>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>

#include <ctime>

class TestMsgBox : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void longTextsAreCut_data();
    void longTextsAreCut();
    void serviceMessageIsCut();
    void hugeMessageShowsAtOnce_data();
    void hugeMessageShowsAtOnce();
    void textIsPlain();
    void boxesOpenOverTheirWindow_data();
    void boxesOpenOverTheirWindow();
    // Last: a display name, once set, stays set for the process.
    void boxesAsWideAsTheirShownTitle_data();
    void boxesAsWideAsTheirShownTitle();
};

namespace {
const QChar kEllipsis(0x2026);

// The processor time this thread has used, in milliseconds: unlike the wall clock it does
// not grow while other processes have the machine.
qint64 threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
}  // namespace

// The first box of the process loads the fonts and the style; a studio's client has
// shown its sign-in window long before any service text comes.
void TestMsgBox::initTestCase() {
    const auto box = MsgBox::build(nullptr, QMessageBox::Information, "警告", "网络请求错误\n500", QMessageBox::Yes,
                                   QMessageBox::Yes);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
}

void TestMsgBox::longTextsAreCut_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    const QString ascii(MsgBox::kMaxTextLength, QLatin1Char('a'));
    QTest::newRow("short") << "订单不存在"
                           << "订单不存在";
    QTest::newRow("exactly the limit") << ascii << ascii;
    QTest::newRow("one more") << ascii + "b" << ascii.left(MsgBox::kMaxTextLength - 1) + kEllipsis;
    QTest::newRow("a million") << QString(1000000, QChar(0x9519))
                               << QString(MsgBox::kMaxTextLength - 1, QChar(0x9519)) + kEllipsis;
    // A character outside the basic plane is never split in half at the cut.
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    const QString pairs = QString(MsgBox::kMaxTextLength - 2, QLatin1Char('x')) + emoji + emoji;
    const QString lines = QString("第7行\n").repeated(MsgBox::kMaxLines + 5);
    QTest::newRow("too many lines") << lines
                                    << QString("第7行\n").repeated(MsgBox::kMaxLines).chopped(1) + kEllipsis;
    const QString fewLines = QString("第7行\n").repeated(MsgBox::kMaxLines);
    QTest::newRow("as many lines as shown") << fewLines << fewLines;
    QTest::newRow("surrogate pair at the cut") << pairs << pairs.left(MsgBox::kMaxTextLength - 2) + kEllipsis;
}

void TestMsgBox::longTextsAreCut() {
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(MsgBox::readableText(text), shown);
    QVERIFY(MsgBox::readableText(text).size() <= MsgBox::kMaxTextLength);

    BoxRecorder boxes;
    MsgBox::information(nullptr, "提示", text);
    QCOMPARE(boxes.last().text, shown);
}

// A refusal whose "message" runs to 400,000 characters: the box shows its start, cut.
void TestMsgBox::serviceMessageIsCut() {
    BoxRecorder boxes;
    StandInFixture standIn;
    const QString message = "订单已锁定：" + QString(400000, QLatin1Char('x'));
    standIn->script("order", "ordermessage", standin::Reply::fail(message));
    QObject window;
    QNetworkReply* r =
        Net::postForm(&window, Config::urlOrderMessage, FormBody().add("token", Config::token));
    QSignalSpy finished(r, &QNetworkReply::finished);
    QVERIFY(finished.wait(kHangLimitMs));
    QCOMPARE(int(ReplyCheck::check(r, "查询订单错误：")), int(ReplyCheck::Refused));
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().text.size(), MsgBox::kMaxTextLength);
    QVERIFY(boxes.last().text.startsWith("查询订单错误：订单已锁定：xxx"));
    QVERIFY(boxes.last().text.endsWith(kEllipsis));
}

void TestMsgBox::hugeMessageShowsAtOnce_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("chinese") << QString(1000000, QChar(0x9519));
    QTest::newRow("words") << QString("error ").repeated(170000);
    QTest::newRow("one long word") << QString(1000000, QLatin1Char('w'));
    QTest::newRow("lines") << QString("第一行\n").repeated(250000);
}

// The box is built, laid out and on screen with less than a second of work, however long
// the text.
void TestMsgBox::hugeMessageShowsAtOnce() {
    QFETCH(QString, text);
    const qint64 start = threadCpuMs();
    const auto box =
        MsgBox::build(nullptr, QMessageBox::Information, "警告", text, QMessageBox::Yes, QMessageBox::Yes);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCoreApplication::processEvents();
    const qint64 ms = threadCpuMs() - start;
    QVERIFY2(ms < 1000, qPrintable(QString("%1 ms of processor time").arg(ms)));
    // What is shown is the start of the text, cut.
    QCOMPARE(box->text(), MsgBox::readableText(text));
    QVERIFY(box->text().endsWith(kEllipsis));
}

void TestMsgBox::textIsPlain() {
    const auto box = MsgBox::build(nullptr, QMessageBox::Information, "提示", "<b>IMG_1.jpg</b> &amp;",
                                   QMessageBox::Ok, QMessageBox::NoButton);
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QLabel* label = box->findChild<QLabel*>("qt_msgbox_label");
    QVERIFY(label);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    QCOMPARE(label->text(), QString("<b>IMG_1.jpg</b> &amp;"));
}

void TestMsgBox::boxesOpenOverTheirWindow_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("owner");  // 0 parent, 1 frameless parent, 2 active window only, 3 none
    QTest::addColumn<QRect>("ownerPlace");
    const QRect middle(100, 80, 600, 400);
    QTest::newRow("sign-in refusal") << "警告"
                                     << "用户名或密码错误" << 1 << QRect(240, 140, 320, 320);
    QTest::newRow("title longer than text") << "选片系统温馨提示"
                                            << "好" << 0 << middle;
    QTest::newRow("long title, no parent") << "照片备注获取异常，请联系管理员"
                                           << "网络请求错误\n500" << 2 << middle;
    QTest::newRow("text longer than title")
        << "提醒" << QString("以下汰片已被产品使用，未删除：DSC_0012.jpg") << 0 << middle;
    QTest::newRow("parent at the screen's corner") << "选片系统温馨提示"
                                                   << "升级需要关闭程序" << 0 << QRect(0, 0, 120, 90);
    QTest::newRow("no window at all") << "警告"
                                      << "网络请求错误\n"
                                      << 3 << middle;
}

// Every box opens centred over the window it belongs to (its parent's, or the active
// window for a box without a parent), inside the screen, and is wide enough for the
// frame to show its whole title beside the icon and the window boxes.
void TestMsgBox::boxesOpenOverTheirWindow() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, owner);
    QFETCH(QRect, ownerPlace);
    QWidget window;
    window.setWindowTitle("检索订单");
    if (owner == 1)
        window.setWindowFlags(Qt::FramelessWindowHint);
    window.setGeometry(ownerPlace);
    if (owner != 3) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
    }
    const auto box = MsgBox::build(owner <= 1 ? &window : nullptr, QMessageBox::Information, title, text,
                                   QMessageBox::Yes, QMessageBox::Yes);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCoreApplication::processEvents();

    // Wide enough: the title in the frame's bold font, the frame's icon and its boxes
    // (about 110 pixels under openbox).
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
    QVERIFY2(box->width() >= titleWidth + 110,
             qPrintable(QString("%1 < %2").arg(box->width()).arg(titleWidth)));
    // And still as wide as its text.
    QVERIFY(box->width() > QFontMetrics(QApplication::font()).horizontalAdvance(text));

    const QRect screen = box->screen()->availableGeometry();
    QVERIFY2(
        screen.contains(box->geometry()),
        qPrintable(QString("%1,%2 %3x%4").arg(box->x()).arg(box->y()).arg(box->width()).arg(box->height())));
    const QPoint over = owner == 3 ? screen.center() : window.geometry().center();
    const QPoint centre = box->geometry().center();
    const bool roomAround =
        screen.contains(QRect(QPoint(), box->size()).translated(over - box->rect().center()));
    if (roomAround) {
        QVERIFY2((centre - over).manhattanLength() <= 4,
                 qPrintable(QString("box centre %1,%2, window centre %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(over.x())
                                .arg(over.y())));
    } else {
        // Pushed into the screen, as close to the window's centre as that allows.
        QVERIFY(box->geometry().intersects(window.geometry()));
    }
}

void TestMsgBox::boxesAsWideAsTheirShownTitle_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("program");  // the program's name
    QTest::addColumn<QString>("display");  // its display name, none when empty
    QTest::addColumn<QString>("shown");    // the title the frame shows

    QTest::newRow("no title, the program's name") << QString() << "确认关闭选片系统？"
                                                  << "Kestrimo选片系统" << QString() << "Kestrimo选片系统";
    QTest::newRow("long Chinese title, short text")
        << "照片备注获取异常，请联系管理员"
        << "好"
        << "kestrimo" << QString() << "照片备注获取异常，请联系管理员";
    QTest::newRow("long Latin title, short text")
        << "Network request failed, please ask the administrator"
        << "OK"
        << "kestrimo" << QString() << "Network request failed, please ask the administrator";
    QTest::newRow("short title, short text") << "提示"
                                             << "是"
                                             << "kestrimo" << QString() << "提示";
    // From here on the display name is set.
    QTest::newRow("no title, display name") << QString() << "添加成功"
                                            << "kestrimo"
                                            << "Kestrimo选片系统"
                                            << "Kestrimo选片系统";
    QTest::newRow("title and display name") << "提示"
                                            << "添加成功"
                                            << "kestrimo"
                                            << "Kestrimo-影楼选片系统"
                                            << "提示 — Kestrimo-影楼选片系统";
    QTest::newRow("title ending in the display name") << "选片 — Kestrimo"
                                                      << "好"
                                                      << "kestrimo"
                                                      << "Kestrimo"
                                                      << "选片 — Kestrimo";
}

// The frame shows the program's name for a box without a title, and the display name
// after the title when the program has one: the box is wide enough for that whole
// title in the window-title font, beside the frame's icon and boxes.
void TestMsgBox::boxesAsWideAsTheirShownTitle() {
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(QString, program);
    QFETCH(QString, display);
    QFETCH(QString, shown);
    const QString programBefore = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(program);
    auto restore = qScopeGuard([&]() { QCoreApplication::setApplicationName(programBefore); });
    if (!display.isEmpty())
        QGuiApplication::setApplicationDisplayName(display);

    const auto box = MsgBox::build(nullptr, QMessageBox::Question, title, text,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCoreApplication::processEvents();
    for (QFont font : {QFontDatabase::systemFont(QFontDatabase::TitleFont), QApplication::font()}) {
        font.setBold(true);
        const int titleWidth = QFontMetrics(font).horizontalAdvance(shown);
        QVERIFY2(
            box->width() >= titleWidth + 110,
            qPrintable(QString("%1 < %2 + 110 (%3)").arg(box->width()).arg(titleWidth).arg(font.toString())));
    }
}

QTEST_MAIN(TestMsgBox)
#include "tst_msgbox.moc"
