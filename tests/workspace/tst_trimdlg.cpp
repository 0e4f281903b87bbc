// The crop-size chooser against the stand-in: the size request, the rows built from
// the reply (and the replies that leave the list alone), the sizes added and removed
// locally, and what a click, a double click and "取消裁剪" hand to the large view.
#include "boxrecorder.h"
#include "config.h"
#include "standinfixture.h"
#include "workspace/addtrimdlg.h"
#include "workspace/trimdlg.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <functional>

// Drives a TrimDlg through its real widgets and checks it against scripted service replies.
// Constructing the dialog sends the getcutsize request, so a test scripts its reply first, waits
// until the reply object is gone or the sizes have arrived, and then compares list rows, sizes()
// and recorded message boxes. Clicks and keys go in as Qt events, and signals collected by spies
// or lambdas show what would reach the large view. Child widgets are found by object name, so
// renaming one in the dialog breaks these tests. The Config ids are static and shared by all the
// tests here.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Returns the row texts in display order, which lets a test check the wording, the order and the
// number of rows with one comparison.
QStringList rows(TrimDlg& dlg) {
    QStringList out;
    auto* list = dlg.findChild<QListWidget*>("listWidget");
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The dialog's one request has been answered once its reply is gone.
bool replyHandled(TrimDlg& dlg) {
    // This is also true when no request is out, so it proves an answer only if one was sent
    // beforehand, as the dialog's constructor does.
    return dlg.findChild<QNetworkReply*>() == nullptr;
}

// The parameters are JSON values rather than strings so that a case can pass a number where the
// service normally sends text, such as size(0, 5, "7").
QJsonObject size(const QJsonValue& type, const QJsonValue& width, const QJsonValue& height) {
    return QJsonObject{{"type", type}, {"width", width}, {"height", height}};
}

void clickRow(TrimDlg& dlg, int row, bool twice = false) {
    auto* list = dlg.findChild<QListWidget*>("listWidget");
    // The rectangle is in viewport coordinates, so the events below go to the viewport and not to
    // the list itself. Callers show the dialog first, so that the rows have been laid out.
    const QPoint at = list->visualItemRect(list->item(row)).center();
    QWidget* target = list->viewport();
    // held is the button state after the event: the left button for a press, none for a release.
    // sendEvent delivers at once, so callers can check the signals as soon as clickRow returns.
    auto send = [&](QEvent::Type type, Qt::MouseButtons held) {
        QMouseEvent event(type, at, target->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    // The events a real double click delivers: press, release, double click, release.
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    if (twice) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
}

// Presses "新增" and, inside the modal AddTrimDlg, runs fill.
void addSize(TrimDlg& dlg, std::function<void(AddTrimDlg*)> fill) {
    bool reached = false;
    // Queued before the click because the click does not return until the modal dialog has closed.
    // The timer fires inside that dialog's event loop, while the captured locals are still alive.
    QTimer::singleShot(0, [&]() {
        auto* add = qobject_cast<AddTrimDlg*>(QApplication::activeModalWidget());
        if (!add)
            return;
        reached = true;
        fill(add);
        // If fill left the dialog open, the click below would stay blocked, so it is rejected
        // here.
        if (add->isVisible())
            add->reject();
    });
    QTest::mouseClick(dlg.findChild<QPushButton*>("AddButton"), Qt::LeftButton);
    // A failure here marks the test as failed but returns from this helper only; the calling test
    // goes on with its next line.
    QVERIFY(reached);
}

// shape is the combo box index: 0 for a rectangle, 1 for an ellipse. setText replaces what an
// earlier call entered, so the same open dialog can be filled again, and an empty string clears a
// side.
void fillAdd(AddTrimDlg* add, int shape, const QString& width, const QString& height) {
    add->findChild<QComboBox*>("comboBox")->setCurrentIndex(shape);
    add->findChild<QLineEdit*>("widthEdit")->setText(width);
    add->findChild<QLineEdit*>("heightEdit")->setText(height);
    QTest::mouseClick(add->findChild<QPushButton*>("AddrcButton"), Qt::LeftButton);
}

}  // namespace

class TestTrimDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void requestBody();
    void replyToRows_data();
    void replyToRows();
    void clickTriesSizeDoubleClickTakesIt();
    void cancelCropSendsZeroFrameThenCancel();
    void returnAndEscapeClose();
    void addedSizes_data();
    void addedSizes();
    void addNeedsBothSides();
    void localChangesStayLocalAndLast();
    void demoSizes();
    void unlistedSizesAskedAgainWhenShown_data();
    void unlistedSizesAskedAgainWhenShown();
};

void TestTrimDlg::initTestCase() {
    qRegisterMetaType<standin::Reply>();
    // These ids are what requestBody expects back: shopId travels as shopid and companyId as
    // superid.
    Config::shopId = "12";
    Config::companyId = "301";
}

void TestTrimDlg::requestBody() {
    StandInFixture standIn;
    QVERIFY(standIn.isRunning());
    Config::shopId = "12&x=1";  // a value that must reach the service intact
    standIn->script("systemset", "getcutsize", standin::Reply::ok({{"cutsizes", QJsonArray()}}));
    // The dialog is not shown in this test, which proves that construction alone sends the
    // request.
    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    // Put back once the request has been answered, since the static value would otherwise carry
    // over into the tests that follow.
    Config::shopId = "12";

    const QList<standin::Request> sent = standIn->requests("getcutsize");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().m, QString("systemset"));
    // Checks order as well as names. If the ampersand in "12&x=1" were sent unescaped, the value
    // would split into shopid=12 and an extra field x, and this comparison would fail.
    QCOMPARE(sent.first().fieldNames(), QStringList({"token", "shopid", "superid"}));
    QCOMPARE(sent.first().field("token"), Config::token);
    QCOMPARE(sent.first().field("shopid"), QString("12&x=1"));
    QCOMPARE(sent.first().field("superid"), QString("301"));
    QCOMPARE(dlg.windowTitle(), QString("选择裁剪框"));
}

void TestTrimDlg::replyToRows_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("expectedRows");
    QTest::addColumn<QStringList>("boxes");

    // Covers the type values "0", "1", "2" and empty, plus a width that is not a number. As the
    // expected rows show, whatever is not the text "0" becomes an ellipse, and "abc" becomes 0
    // while its row is kept.
    const QJsonArray mixed{size("0", "5", "7"), size("1", "3", "4"), size("2", "6", "8"), size("", "1", "1"),
                           size("0", "abc", "9")};
    QTest::newRow("text fields, only 0 is a rectangle")
        << standin::Reply::ok({{"cutsizes", mixed}})
        << QStringList{"矩形：宽5/高7", "圆形：宽3/高4", "圆形：宽6/高8", "圆形：宽1/高1", "矩形：宽0/高9"}
        << QStringList();
    // Only text is read. In size(0, 5, "7") the numeric type does not match "0", so the row is an
    // ellipse, the numeric width gives 0 and the text height gives 7. In size("0", "4", 6) the
    // height is lost instead.
    QTest::newRow("numbers read as 0, type number 0 is an ellipse")
        << standin::Reply::ok({{"cutsizes", QJsonArray{size(0, 5, "7"), size("0", "4", 6)}}})
        << QStringList{"圆形：宽0/高7", "矩形：宽4/高0"} << QStringList();
    QTest::newRow("no cutsizes") << standin::Reply::ok() << QStringList() << QStringList();
    QTest::newRow("empty cutsizes") << standin::Reply::ok({{"cutsizes", QJsonArray()}}) << QStringList()
                                    << QStringList();
    QTest::newRow("refused") << standin::Reply::fail("无权限") << QStringList()
                             << QStringList{"查询裁剪信息错误：无权限"};
    // The reply carries the full mixed list, so the empty result shows that the refusal is decided
    // before any size is taken over.
    QTest::newRow("code as a number counts as refused")
        << standin::Reply::json(QJsonObject{{"code", 1}, {"message", "旧版"}, {"cutsizes", mixed}})
        << QStringList() << QStringList{"查询裁剪信息错误：旧版"};
    // A body that cannot be used leaves the list empty without a message box, unlike the HTTP
    // error below, which is reported.
    QTest::newRow("not JSON") << standin::Reply::text("<html>oops</html>") << QStringList() << QStringList();
    QTest::newRow("JSON array") << standin::Reply::json(QJsonArray{1, 2}) << QStringList() << QStringList();
    QTest::newRow("HTTP 500") << standin::Reply::httpError(500) << QStringList()
                              << QStringList{"网络请求错误\n500"};
}

void TestTrimDlg::replyToRows() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, expectedRows);
    QFETCH(QStringList, boxes);
    StandInFixture standIn;
    BoxRecorder recorder;
    standIn->script("systemset", "getcutsize", reply);

    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    QCOMPARE(rows(dlg), expectedRows);
    // sizes() has to stay parallel to the rows, because a click on a row is turned into the size
    // at that position.
    QCOMPARE(dlg.sizes().size(), expectedRows.size());
    QCOMPARE(recorder.texts(), boxes);
    // Runs only for the cases that expect a box; for the silent ones the text comparison above has
    // already proved that none appeared.
    for (const MsgBox::Shown& box : recorder.shown()) {
        QCOMPARE(box.title, QString("警告"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QVERIFY(!box.hasParent);
    }
}

void TestTrimDlg::clickTriesSizeDoubleClickTakesIt() {
    StandInFixture standIn;
    standIn->script("systemset", "getcutsize",
                    standin::Reply::ok({{"cutsizes", QJsonArray{size("0", "5", "7"), size("1", "3", "4")}}}));
    TrimDlg dlg;
    QTRY_COMPARE(dlg.sizes().size(), 2);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy chosen(&dlg, &TrimDlg::SendSelectedrcPara);

    clickRow(dlg, 1);
    QCOMPARE(chosen.size(), 1);
    // The arguments are width, height and whether the shape is an ellipse, so type "1" with 3 and
    // 4 arrives as 3, 4, true.
    QCOMPARE(chosen.first(), QVariantList({3, 4, true}));
    QVERIFY(dlg.isVisible());

    clickRow(dlg, 0);
    QCOMPARE(chosen.last(), QVariantList({5, 7, false}));
    QVERIFY(dlg.isVisible());

    // Cleared so that the single clicks above cannot satisfy the checks on the double click.
    chosen.clear();
    clickRow(dlg, 1, true);
    // The number of signals is left open, since the first press and release of a double click may
    // already send the size. What counts is that the last one carries the row's size and that the
    // dialog closes.
    QVERIFY(!chosen.isEmpty());
    QCOMPARE(chosen.last(), QVariantList({3, 4, true}));
    QVERIFY(!dlg.isVisible());
}

void TestTrimDlg::cancelCropSendsZeroFrameThenCancel() {
    StandInFixture standIn;
    standIn->script("systemset", "getcutsize", standin::Reply::ok());
    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    dlg.show();
    // Both handlers write into one list because two separate spies could not tell which signal
    // came first.
    QStringList order;
    QList<QVariantList> sizes;
    connect(&dlg, &TrimDlg::SendSelectedrcPara, &dlg, [&](int w, int h, bool t) {
        order << "size";
        sizes << QVariantList{w, h, t};
    });
    connect(&dlg, &TrimDlg::cancelEditPhoto, &dlg, [&]() { order << "cancel"; });
    QTest::mouseClick(dlg.findChild<QPushButton*>("CANCELBUTTON"), Qt::LeftButton);
    QCOMPARE(order, QStringList({"size", "cancel"}));
    // The 0 by 0 frame has to go out before the cancel signal, and its shape flag is true.
    QCOMPARE(sizes.first(), QVariantList({0, 0, true}));
    QVERIFY(!dlg.isVisible());
}

void TestTrimDlg::returnAndEscapeClose() {
    StandInFixture standIn;
    standIn->script("systemset", "getcutsize", standin::Reply::ok());
    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    for (int key : {int(Qt::Key_Return), int(Qt::Key_Escape)}) {
        dlg.show();
        // The key press needs an active window, not merely an exposed one.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QSignalSpy chosen(&dlg, &TrimDlg::SendSelectedrcPara);
        QTest::keyClick(&dlg, Qt::Key(key));
        QTRY_VERIFY(!dlg.isVisible());
        // Closing by key must not choose a size on the way out.
        QCOMPARE(chosen.size(), 0);
    }
}

void TestTrimDlg::addedSizes_data() {
    QTest::addColumn<int>("shape");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QVariantList>("sent");

    QTest::newRow("rectangle") << 0 << "5"
                               << "7"
                               << "矩形：宽5/高7" << QVariantList{5, 7, false};
    QTest::newRow("ellipse") << 1 << "3"
                             << "4"
                             << "圆形：宽3/高4" << QVariantList{3, 4, true};
    // Text that is not a number is accepted and becomes 0, whereas an empty field is refused, as
    // addNeedsBothSides shows. A negative side, in the next case, is kept as entered.
    QTest::newRow("width no number") << 0 << "abc"
                                     << "7"
                                     << "矩形：宽0/高7" << QVariantList{0, 7, false};
    QTest::newRow("negative side") << 1 << "-2"
                                   << "5"
                                   << "圆形：宽-2/高5" << QVariantList{-2, 5, true};
}

void TestTrimDlg::addedSizes() {
    QFETCH(int, shape);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, row);
    QFETCH(QVariantList, sent);
    StandInFixture standIn;
    // One size is listed beforehand so that the test can see the new one appended after it, at row
    // 1.
    standIn->script("systemset", "getcutsize",
                    standin::Reply::ok({{"cutsizes", QJsonArray{size("0", "1", "1")}}}));
    TrimDlg dlg;
    QTRY_COMPARE(dlg.sizes().size(), 1);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    addSize(dlg, [&](AddTrimDlg* add) {
        QCOMPARE(add->windowTitle(), QString("添加裁剪框"));
        QCOMPARE(add->findChild<QComboBox*>("comboBox")->currentText(), QString("矩形"));
        fillAdd(add, shape, width, height);
        // The dialog must have closed by itself on a valid entry, before addSize would reject it.
        QVERIFY(!add->isVisible());
    });
    QCOMPARE(rows(dlg), QStringList({"矩形：宽1/高1", row}));

    // Created after the add, so the single signal counted below comes from the click.
    QSignalSpy chosen(&dlg, &TrimDlg::SendSelectedrcPara);
    clickRow(dlg, 1);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.first(), sent);
}

void TestTrimDlg::addNeedsBothSides() {
    StandInFixture standIn;
    BoxRecorder recorder;
    standIn->script("systemset", "getcutsize", standin::Reply::ok());
    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    dlg.show();
    addSize(dlg, [&](AddTrimDlg* add) {
        QSignalSpy sent(add, &AddTrimDlg::SendrcPara);
        // Tries each side missing in turn on the same open dialog; a refused entry shows a box,
        // sends nothing and leaves the dialog open for correction.
        fillAdd(add, 0, "5", "");
        QCOMPARE(recorder.texts(), QStringList({"缺少参数"}));
        QCOMPARE(recorder.last().title, QString("警告"));
        QVERIFY(add->isVisible());
        fillAdd(add, 0, "", "5");
        QCOMPARE(recorder.count(), 2);
        QVERIFY(add->isVisible());
        QCOMPARE(sent.size(), 0);
        QTest::mouseClick(add->findChild<QPushButton*>("CancelButton"), Qt::LeftButton);
        QVERIFY(!add->isVisible());
        QCOMPARE(sent.size(), 0);
    });
    QVERIFY(rows(dlg).isEmpty());
}

// Sizes added and removed belong to this dialog (the workspace's one chooser) and are
// never sent; they are still there, or still gone, when it is shown again.
void TestTrimDlg::localChangesStayLocalAndLast() {
    StandInFixture standIn;
    standIn->script("systemset", "getcutsize",
                    standin::Reply::ok({{"cutsizes", QJsonArray{size("0", "5", "7"), size("0", "6", "8")}}}));
    TrimDlg dlg;
    QTRY_COMPARE(dlg.sizes().size(), 2);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* list = dlg.findChild<QListWidget*>("listWidget");
    auto* remove = dlg.findChild<QPushButton*>("DeleteButton");

    // Clears the current row explicitly, so the result does not depend on whether the list
    // preselects one.
    list->setCurrentRow(-1);
    QTest::mouseClick(remove, Qt::LeftButton);  // no current row: nothing goes
    QCOMPARE(rows(dlg).size(), 2);

    addSize(dlg, [](AddTrimDlg* add) { fillAdd(add, 1, "1", "1"); });
    // The list now holds 5/7, 6/8 and the added 1/1; removing row 0 leaves the last two, and
    // sizes() must shift with them.
    list->setCurrentRow(0);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(rows(dlg), QStringList({"矩形：宽6/高8", "圆形：宽1/高1"}));
    QCOMPARE(dlg.sizes().first(), (TrimSize{6, 8, false}));

    QTest::mouseClick(dlg.findChild<QPushButton*>("OKSELECTEBUTTON"), Qt::LeftButton);
    QVERIFY(!dlg.isVisible());
    dlg.show();
    QCOMPARE(rows(dlg), QStringList({"矩形：宽6/高8", "圆形：宽1/高1"}));
    QCOMPARE(standIn->requestCount(), 1);  // only the one size request

    standIn->script("systemset", "getcutsize",
                    standin::Reply::ok({{"cutsizes", QJsonArray{size("0", "5", "7"), size("0", "6", "8")}}}));
    // The second dialog sends its own request, hence the reply scripted again above. The removed
    // 5/7 is back and the added ellipse is gone.
    TrimDlg fresh;  // a new workspace starts from the service's list again
    QTRY_COMPARE(fresh.sizes().size(), 2);
    QCOMPARE(rows(fresh), QStringList({"矩形：宽5/高7", "矩形：宽6/高8"}));
}

void TestTrimDlg::demoSizes() {
    StandInFixture standIn(true);
    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    const QStringList got = rows(dlg);
    QVERIFY2(got.size() >= 4, qPrintable(got.join(", ")));
    QVERIFY(got.contains("矩形：宽5/高7"));
    QVERIFY(got.contains("圆形：宽3/高4"));
}


// Sizes that an opening could not list (the service did not answer, answered an error or
// refused) are asked again when the chooser is shown, so it never stays empty for the
// rest of the order; once listed they are not asked again, and a show while a request is
// out sends no second one.
void TestTrimDlg::unlistedSizesAskedAgainWhenShown_data() {
    QTest::addColumn<standin::Reply>("first");
    QTest::addColumn<QStringList>("firstBoxes");
    QTest::newRow("HTTP 503") << standin::Reply::httpError(503) << QStringList{"网络请求错误\n503"};
    // The box reports 200 although the request failed: the connection broke after a good status
    // had been received.
    QTest::newRow("answer cut off") << standin::Reply::closed() << QStringList{"网络请求错误\n200"};
    QTest::newRow("refused") << standin::Reply::fail("稍后再试") << QStringList{"查询裁剪信息错误：稍后再试"};
    QTest::newRow("not JSON") << standin::Reply::text("<html>busy</html>") << QStringList();
}

void TestTrimDlg::unlistedSizesAskedAgainWhenShown() {
    QFETCH(standin::Reply, first);
    QFETCH(QStringList, firstBoxes);
    StandInFixture standIn;
    BoxRecorder recorder;
    standIn->script("systemset", "getcutsize", first);
    TrimDlg dlg;
    QTRY_VERIFY(replyHandled(dlg));
    QCOMPARE(rows(dlg), QStringList());
    QCOMPARE(recorder.texts(), firstBoxes);

    // Scripted before show(), because showing the dialog is what sends the second request.
    standIn->script("systemset", "getcutsize",
                    standin::Reply::ok({{"cutsizes", QJsonArray{size("0", "5", "7")}}}));
    dlg.show();
    // Hidden and shown again while the request is out: still one request.
    dlg.hide();
    dlg.show();
    QTRY_COMPARE(rows(dlg), QStringList{"矩形：宽5/高7"});
    // Two in all: one from construction and one from the first show. The second show found that
    // request still out and added none.
    QCOMPARE(standIn->requests("getcutsize").size(), 2);

    dlg.hide();
    dlg.show();
    // Had this show sent a third request, the wait would let it finish, so the count below is
    // final.
    QTRY_VERIFY(replyHandled(dlg));
    QCOMPARE(standIn->requests("getcutsize").size(), 2);
    QCOMPARE(rows(dlg), QStringList{"矩形：宽5/高7"});
    // The successful retry and the later show must not add a message box to those of the first
    // failure.
    QCOMPARE(recorder.texts(), firstBoxes);
    dlg.hide();
}

QTEST_MAIN(TestTrimDlg)
#include "tst_trimdlg.moc"
