// The small input dialogs, the date comparison and the drop button.
#include "boxrecorder.h"
#include "calendarpicker.h"
#include "config.h"
#include "dropbutton.h"
#include "playspeeddialog.h"
#include "selectfamilytypedialog.h"
#include "settingnumber.h"
#include "settingpage.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QUrl>
#include <QtTest>

#include <memory>

// Exercises small input dialogs, a date comparison and a drop button by driving live widgets and
// checking what their signals carry. Qt Test runs initTestCase first, then the slots in
// declaration order; a slot with a _data twin runs once per row that the twin adds. Child widgets
// are looked up by object name, so renaming one in a form leaves findChild returning null here.
// The play interval is the one piece of global state written, and its test sets it on entry and
// puts 2500 back at the end.
class TestSmallDialogs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void dateBefore_data();
    void dateBefore();

    void calendarPickerEmits_data();
    void calendarPickerEmits();

    void playSpeed();

    void numberFieldTyping_data();
    void numberFieldTyping();
    void emptyFieldShowsBox_data();
    void emptyFieldShowsBox();
    void settingPageModes_data();
    void settingPageModes();
    void returnConfirmsOnce();

    void familyType_data();
    void familyType();

    void dropEmitsUsageOnce_data();
    void dropEmitsUsageOnce();
};

void TestSmallDialogs::initTestCase() {
    // QSignalSpy keeps signal arguments as QVariants, which needs the enum known to the meta-type
    // system under the name the signal uses. The drop test reads the recorded value back as
    // ButtonUsage, so this has to run before it.
    qRegisterMetaType<ButtonUsage>("ButtonUsage");
}

void TestSmallDialogs::dateBefore_data() {
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("before");

    QTest::newRow("day earlier") << "2024-05-06"
                                 << "2024-05-07" << true;
    QTest::newRow("day later") << "2024-05-07"
                               << "2024-05-06" << false;
    // The comparison is strict: the same day is not before itself.
    QTest::newRow("equal") << "2024-05-06"
                           << "2024-05-06" << false;
    QTest::newRow("unpadded equals padded") << "2024-5-6"
                                            << "2024-05-06" << false;
    // Comparing the strings as text would fail here: '0' sorts before '5', so the padded date
    // would count as earlier. The fields have to be compared as numbers.
    QTest::newRow("padded equals unpadded") << "2024-05-06"
                                            << "2024-5-6" << false;
    // As text '5' sorts after '1' and the answer would be false; as numbers month 5 is before
    // month 10.
    QTest::newRow("unpadded earlier month") << "2024-5-30"
                                            << "2024-10-01" << true;
    QTest::newRow("year decides before month") << "2023-12-31"
                                               << "2024-01-01" << true;
    // Day 28 is less than 30, but month 2 against month 1 has already settled the answer.
    QTest::newRow("month decides before day") << "2024-02-28"
                                              << "2024-01-30" << false;
    // An empty date is not treated as zeros: 0-0-0 would come before any real date and give true,
    // yet the expected result is false.
    QTest::newRow("a empty") << ""
                             << "2024-05-06" << false;
    QTest::newRow("b empty") << "2024-05-06"
                             << "" << false;
    QTest::newRow("both empty") << ""
                                << "" << false;
    // The month reads as 0, and 0 is less than 1, so the later day 6 no longer matters.
    QTest::newRow("field that is no number reads 0") << "2024-xx-06"
                                                     << "2024-01-01" << true;
    // Year and month are equal, so the absent day counts as 0 against 1 and the shorter date is
    // earlier.
    QTest::newRow("missing day reads 0") << "2024-05"
                                         << "2024-05-01" << true;
}

void TestSmallDialogs::dateBefore() {
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, before);
    QCOMPARE(isDateBefore(a, b), before);
}

void TestSmallDialogs::calendarPickerEmits_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("expected");
    QTest::newRow("确认 on the untouched calendar gives today")
        << "confirm" << QDate::currentDate().toString("yyyy-MM-dd");
    QTest::newRow("Return confirms the chosen day") << "return"
                                                    << "2024-03-05";
    QTest::newRow("清除 gives an empty date") << "clear"
                                              << "";
}

void TestSmallDialogs::calendarPickerEmits() {
    QFETCH(QString, how);
    QFETCH(QString, expected);

    // The picker lives on the heap because it deletes itself on close; the QPointer turns null
    // when that happens, which is how the test sees that the dialog closed.
    QPointer<CalendarPicker> picker = new CalendarPicker(nullptr);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    QCOMPARE(picker->windowTitle(), QString("日历"));
    QSignalSpy spy(picker.data(), &CalendarPicker::urgentDate);
    picker->show();
    QVERIFY(QTest::qWaitForWindowExposed(picker));

    if (how == "confirm") {
        picker->findChild<QPushButton*>("pushButton")->click();
    } else if (how == "return") {
        // Selecting the day must not emit by itself: the count of one below has to come from the
        // Return key.
        picker->findChild<QCalendarWidget*>("calendarWidget")->setSelectedDate(QDate(2024, 3, 5));
        picker->activateWindow();
        QTest::keyClick(picker.data(), Qt::Key_Return);
    } else {
        picker->findChild<QPushButton*>("pushButton_2")->click();
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), expected);
    // Deletion on close is deferred to the event loop, so the check has to keep processing events
    // instead of testing once.
    QTRY_VERIFY(picker.isNull());
}

void TestSmallDialogs::playSpeed() {
    // The interval is in milliseconds and the label shows seconds with two decimals: 2500 gives
    // 2.50. The two trailing spaces are part of the expected text.
    g_playInterval = 2500;
    {
        PlaySpeedDialog dialog(nullptr);
        auto* label = dialog.findChild<QLabel*>("speedLabel");
        auto* slider = dialog.findChild<QSlider*>("horizontalSlider");
        QCOMPARE(dialog.windowTitle(), QString("自动播放速度"));
        QCOMPARE(label->text(), QString("2.50s  "));
        slider->setValue(slider->minimum());
        QCOMPARE(label->text(), QString("0.30s  "));
        slider->setValue(slider->maximum());
        QCOMPARE(label->text(), QString("10.00s  "));
        // 4321 lies between the two ends just checked, 0.30 s and 10.00 s, so the slider does not
        // clamp it, and it differs from 2500, so an unwanted store would show.
        slider->setValue(4321);
        dialog.close();  // not "确定": the interval stays
    }
    QCOMPARE(g_playInterval, 2500);

    PlaySpeedDialog dialog(nullptr);
    dialog.findChild<QSlider*>("horizontalSlider")->setValue(4321);
    // Moving the slider changes only the dialog; this click is what writes the value to the global
    // interval.
    dialog.findChild<QPushButton*>("pushButton")->click();
    QCOMPARE(g_playInterval, 4321);

    // The label shows the interval also when it equals the slider's lowest value.
    g_playInterval = 300;
    // QSlider sends no valueChanged when it is set to the value it already holds, so a label
    // filled only from that signal could miss this case.
    PlaySpeedDialog lowest(nullptr);
    QCOMPARE(lowest.findChild<QLabel*>("speedLabel")->text(), QString("0.30s  "));
    // Leaves the interval as the test set it at its start, so later code in this process does not
    // inherit 300.
    g_playInterval = 2500;
}

void TestSmallDialogs::numberFieldTyping_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");

    QTest::newRow("one digit") << "7"
                               << "7";
    QTest::newRow("two digits") << "12"
                                << "12";
    // Only a leading zero is refused: the field passes through 1, 10 and 105, and each step is
    // accepted.
    QTest::newRow("zero inside") << "105"
                                 << "105";
    QTest::newRow("leading zero refused") << "0"
                                          << "";
    // The zero is refused while the field is empty, so the 7 becomes the first digit and is kept.
    QTest::newRow("zero first, then digits") << "07"
                                             << "7";
    QTest::newRow("minus refused") << "-3"
                                   << "3";
    QTest::newRow("letters refused") << "a1b2"
                                     << "12";
    QTest::newRow("space and plus refused") << " +4"
                                            << "4";
    // Refusing a key drops that character only: 2 stays, the point is lost and 5 is appended,
    // which makes 25.
    QTest::newRow("decimal point refused") << "2.5"
                                           << "25";
}

// The same validator sits on both dialogs: type through the keyboard into each and
// read what the field kept and what "确定" hands on.
void TestSmallDialogs::numberFieldTyping() {
    QFETCH(QString, typed);
    QFETCH(QString, kept);

    BoxRecorder boxes;
    SettingNumber number(nullptr);
    SettingPage page(nullptr);
    QSignalSpy numberSpy(&number, &SettingNumber::sendNumber);
    QSignalSpy pageSpy(&page, &SettingPage::sendPage);

    auto* numberEdit = number.findChild<QLineEdit*>("lineEdit");
    auto* pageEdit = page.findChild<QLineEdit*>("lineEdit");
    // Keys go in one at a time, so the validator judges each intermediate text; setText would
    // bypass it. The dialogs need not be shown, since QTest delivers the events straight to the
    // field.
    QTest::keyClicks(numberEdit, typed);
    QTest::keyClicks(pageEdit, typed);
    QCOMPARE(numberEdit->text(), kept);
    QCOMPARE(pageEdit->text(), kept);

    number.findChild<QPushButton*>("pushButton")->click();
    page.findChild<QPushButton*>("pushButton")->click();
    // This is the row where the lone zero was refused: both fields are empty, so each dialog shows
    // one box, two in all, and neither emits.
    if (kept.isEmpty()) {
        QCOMPARE(numberSpy.count(), 0);
        QCOMPARE(pageSpy.count(), 0);
        QCOMPARE(boxes.count(), 2);
    } else {
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(numberSpy.count(), 1);
        QCOMPARE(numberSpy.at(0).at(0).toString(), kept);
        QCOMPARE(pageSpy.count(), 1);
        QCOMPARE(pageSpy.at(0).at(0).toString(), kept);
    }
}

void TestSmallDialogs::emptyFieldShowsBox_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("text");
    QTest::newRow("quantity") << "number"
                              << "请输入数量";
    QTest::newRow("pages") << "page"
                           << "请输入P数";
    QTest::newRow("added pages") << "addpage"
                                 << "请输入加P数";
}

void TestSmallDialogs::emptyFieldShowsBox() {
    QFETCH(QString, dialog);
    QFETCH(QString, text);

    BoxRecorder boxes;
    std::unique_ptr<QDialog> d;
    if (dialog == "number") {
        d.reset(new SettingNumber(nullptr));
    } else {
        auto* page = new SettingPage(nullptr);
        if (dialog == "addpage")
            page->setAddPageMode();
        d.reset(page);
    }
    std::unique_ptr<QSignalSpy> anySignal;
    // Watches the signal that this dialog and mode would send on success. The cast gives null for
    // a SettingPage, and the row name then decides between its two signals.
    if (auto* number = qobject_cast<SettingNumber*>(d.get()))
        anySignal.reset(new QSignalSpy(number, &SettingNumber::sendNumber));
    else if (dialog == "page")
        anySignal.reset(new QSignalSpy(qobject_cast<SettingPage*>(d.get()), &SettingPage::sendPage));
    else
        anySignal.reset(new QSignalSpy(qobject_cast<SettingPage*>(d.get()), &SettingPage::sendAddPage));
    // The dialog has to be shown first, otherwise the visibility check at the end could not tell
    // an open dialog from a closed one.
    d->show();
    d->findChild<QPushButton*>("pushButton")->click();

    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.last().title, QString("提示"));
    QCOMPARE(boxes.last().text, text);
    QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    QVERIFY(!boxes.last().hasParent);
    QCOMPARE(anySignal->count(), 0);
    QVERIFY(d->isVisible());  // stays open for another try
}

void TestSmallDialogs::settingPageModes_data() {
    QTest::addColumn<bool>("addMode");
    QTest::addColumn<QString>("title");
    QTest::newRow("pages") << false << "P数";
    QTest::newRow("added pages") << true << "加P数";
}

void TestSmallDialogs::settingPageModes() {
    QFETCH(bool, addMode);
    QFETCH(QString, title);

    QPointer<SettingPage> page = new SettingPage(nullptr);
    page->setAttribute(Qt::WA_DeleteOnClose);
    if (addMode)
        page->setAddPageMode();
    QCOMPARE(page->windowTitle(), title);
    // The mode text must match the window title in both modes; the test reads the member directly,
    // so it has to stay accessible.
    QCOMPARE(page->m_modeText, title);
    QSignalSpy pages(page.data(), &SettingPage::sendPage);
    QSignalSpy added(page.data(), &SettingPage::sendAddPage);
    page->show();
    QTest::keyClicks(page->findChild<QLineEdit*>("lineEdit"), "24");
    page->findChild<QPushButton*>("pushButton")->click();

    // The two signals exclude each other: in add mode only sendAddPage fires, otherwise only
    // sendPage, so a receiver connected to both never gets the number twice.
    QCOMPARE(pages.count(), addMode ? 0 : 1);
    QCOMPARE(added.count(), addMode ? 1 : 0);
    QCOMPARE((addMode ? added : pages).at(0).at(0).toString(), QString("24"));
    QTRY_VERIFY(page.isNull());  // closed after emitting
}

void TestSmallDialogs::returnConfirmsOnce() {
    QPointer<SettingNumber> number = new SettingNumber(nullptr);
    number->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy spy(number.data(), &SettingNumber::sendNumber);
    number->show();
    QVERIFY(QTest::qWaitForWindowExposed(number));
    number->activateWindow();
    auto* edit = number->findChild<QLineEdit*>("lineEdit");
    edit->setFocus();
    QTest::keyClicks(edit, "3");
    // A QLineEdit emits returnPressed and also lets the key travel on to the dialog, where it can
    // click a default button. If both routes confirmed, the count would be 2.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QString("3"));
    QTRY_VERIFY(number.isNull());
}

void TestSmallDialogs::familyType_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("type");
    // The row name doubles as the button's expected caption, read back through currentDataTag, so
    // it has to change together with the text in the form. The number is the type the signal hands
    // to its receiver.
    QTest::newRow("卧室效果") << "pushButton" << 0;
    QTest::newRow("客厅效果") << "pushButton_2" << 1;
    QTest::newRow("其他效果") << "pushButton_3" << 2;
}

void TestSmallDialogs::familyType() {
    QFETCH(QString, button);
    QFETCH(int, type);

    QPointer<SelectFamilyTypeDialog> dialog = new SelectFamilyTypeDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCOMPARE(dialog->windowTitle(), QString("选择"));
    QSignalSpy spy(dialog.data(), &SelectFamilyTypeDialog::sendType);
    dialog->show();
    auto* pushButton = dialog->findChild<QPushButton*>(button);
    QCOMPARE(pushButton->text(), QString(QTest::currentDataTag()));
    pushButton->click();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), type);
    QTRY_VERIFY(dialog.isNull());
}

void TestSmallDialogs::dropEmitsUsageOnce_data() {
    QTest::addColumn<int>("usage");
    QTest::addColumn<QString>("data");
    QTest::newRow("rejected album, photo names") << int(ToDeleted) << "text";
    QTest::newRow("finished album, file urls") << int(ToFine) << "urls";
    // The mime data stays empty in this row: the button accepts and announces a drop whatever it
    // carries.
    QTest::newRow("finished album, no data at all") << int(ToFine) << "none";
}

void TestSmallDialogs::dropEmitsUsageOnce() {
    QFETCH(int, usage);
    QFETCH(QString, data);

    DropButton button(ButtonUsage(usage), nullptr);
    QVERIFY(button.acceptDrops());
    QSignalSpy spy(&button, &DropButton::dropMessage);

    QMimeData mime;
    if (data == "text")
        mime.setText("IMG_0001.jpg\nIMG_0002.jpg");
    else if (data == "urls")
        mime.setUrls({QUrl::fromLocalFile("/tmp/IMG_0003.jpg")});

    const QPoint at(5, 5);
    // Two drag gestures onto the button: each drop is announced exactly once.
    for (int gesture = 1; gesture <= 2; ++gesture) {
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &enter);
        // Qt creates drag events in the ignored state, so this holds only if the button accepted
        // the drag itself.
        QVERIFY(enter.isAccepted());
        QCOMPARE(enter.dropAction(), enter.proposedAction());

        QDropEvent drop(at, Qt::MoveAction | Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &drop);
        // The spy is not cleared between gestures, so the total must be 1 after the first and 2
        // after the second; a double emission would already give 2 in the first round.
        QCOMPARE(spy.count(), gesture);
        QCOMPARE(spy.last().at(0).value<ButtonUsage>(), ButtonUsage(usage));
        // The source must not see a performed move: the album panel moves the photos.
        QVERIFY(!drop.isAccepted());
    }
}

// The widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestSmallDialogs)
#include "tst_smalldialogs.moc"
