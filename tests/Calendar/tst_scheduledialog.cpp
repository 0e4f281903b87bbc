// The capacity calendar against the stand-in web service: its month and day
// requests, which replies it applies, and the slot it lets the user confirm.
#include "Calendar/schedulewidget.h"
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "httprequest.h"
#include "standinfixture.h"

#include <QDate>
#include <QImage>
#include <QJsonArray>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

namespace {

// A receiver of the calendar's choice, as the windows that open it have one.
class Receiver : public QObject {
    Q_OBJECT
public:
    // Confirmed slots in the order they arrive. The receiver lives as long as the test object, so
    // init() has to empty this list before a test counts its entries.
    QList<TimeSchedule> got;
public slots:
    void take(TimeSchedule schedule) { got.append(schedule); }
};

// The counts default to JSON strings, "10" and "3". They are passed as QJsonValue so that a row
// can send real JSON numbers instead, which keptSlotOnChosenDay uses to check how those are read.
QJsonObject slotJson(const QString& id, const QString& levelName, const QString& title = "上午",
                     const QJsonValue& number = "10", const QJsonValue& num = "3") {
    return QJsonObject{
        {"id", id}, {"levelName", levelName}, {"title", title}, {"number", number}, {"num", num}};
}

// The month's days answer with capacity 20; the 15th has 7 booked, every other day
// as many as the month's number, so a test can tell which month was applied.
Reply monthReply(const Request& r, bool echo = true) {
    // The month comes without a leading zero: "2024-3" splits into 2024 and 3. A field that cannot
    // be split this way gives an invalid first day, the loop below does not run and the reply
    // carries an empty day list.
    const QStringList parts = r.field("month").split('-');
    const QDate first(parts.value(0).toInt(), parts.value(1).toInt(), 1);
    QJsonArray days;
    for (QDate d = first; d.isValid() && d.month() == first.month(); d = d.addDays(1)) {
        // March 2024 gives 31 entries with num 3, except the 15th with 7. The first day's num
        // therefore identifies the month, and the 15th shows that counts land on the right day.
        days.append(QJsonObject{
            {"date", d.toString("yyyy-MM-dd")}, {"total", 20}, {"num", d.day() == 15 ? 7 : d.month()}});
    }
    // The echoed timestamp ties a reply to its request. Without echo it is "0--0", which cannot
    // equal a request's stamp, as those start with 13 digits.
    return Reply::ok({{"timestamp", echo ? r.field("timestamp") : QString("0--0")}, {"android", days}});
}

// Takes the running number behind the "--": a stamp ending in "--2" gives 2. A stamp without the
// separator gives 0.
int requestNumber(const Request& r) {
    return r.field("timestamp").section("--", 1).toInt();
}

// Finds the chosen slot through the radio buttons in column 0. The result -1 means that no slot is
// chosen, which is also the state before any slots have arrived, so waiting for -1 proves nothing
// about a reply.
int checkedRow(QTableWidget* table) {
    for (int row = 0; row < table->rowCount(); ++row) {
        auto* radio = qobject_cast<QRadioButton*>(table->cellWidget(row, 0));
        if (radio && radio->isChecked())
            return row;
    }
    return -1;
}

// A cell without an item yields an empty string, so the list keeps one entry per row and a
// comparison also checks the row count.
QStringList column(QTableWidget* table, int col) {
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << (table->item(row, col) ? table->item(row, col)->text() : QString());
    return out;
}

// Tells whether the calendar has painted its count texts, by rendering the widget into an image
// and counting pixels close to magenta. The thresholds leave room for the blended edges of
// smoothed text, so callers compare with zero and not with an exact number.
int magentaPixels(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.blue() > 200 && c.green() < 80)
                ++n;
        }
    }
    return n;
}

const QDate kPreset(2024, 3, 5);

}  // namespace

class TestScheduleDialog : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void requestBodies();
    void presetLoadsMonthDayAndSlot();
    void monthRepliesNeedNewestTimestamp_data();
    void monthRepliesNeedNewestTimestamp();
    void staleDayReplyDropped();
    void slotOfAnotherDayNeverConfirmed_data();
    void slotOfAnotherDayNeverConfirmed();
    void keptSlotOnChosenDay_data();
    void keptSlotOnChosenDay();
    void slotIdFollowsToNextDay_data();
    void slotIdFollowsToNextDay();
    void clearSendsEmptyAndCloses();
    void frameCloseSendsNothing();
    void demoStudioAnswers_data();
    void demoStudioAnswers();

private:
    // Without arguments the dialog opens on today's date with no slot chosen beforehand. The tests
    // that use it that way compute their dates from the current day.
    ScheduleDialog* open(const QString& date = QString(), const QString& name = QString(),
                         const QString& id = QString());
    // Answers the month with monthReply and each day from the table (an empty list
    // for days not in it), delaying the days listed in delays.
    void routeCalendar(const QMap<QString, QJsonArray>& days, const QMap<QString, int>& delays = {});
    // Returns once every reply the stand-in sent up to now has reached the client: a
    // probe answered after delayMs arrives behind them.
    void drainReplies();

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    // The dialog deletes itself when closed. The guarded pointer then turns null, which the
    // closing tests wait for and which keeps cleanup() from deleting it twice.
    QPointer<ScheduleDialog> m_dialog;
    Receiver m_receiver;
};

// The ids are fixed values that requestBodies expects to find again in the request fields.
// Registering the type by name lets Qt carry it through queued connections.
void TestScheduleDialog::initTestCase() {
    qRegisterMetaType<TimeSchedule>("TimeSchedule");
    Config::shopId = "12";
    Config::orderPhotoId = "880";
    Config::orderSampleInfoId = "990";
    Config::companyId = "301";
}

void TestScheduleDialog::init() {
    // demoStudioAnswers sets up no calendar routes of its own and depends on the answers the
    // fixture brings when built with true. The name is compared as a QByteArray, by content and
    // not by pointer.
    m_service.reset(new StandInFixture(QByteArray(QTest::currentTestFunction()) == "demoStudioAnswers"));
    QVERIFY(m_service->isRunning());
    m_service->server().route("Probe", "probe", "flush", [](const Request&) { return Reply::ok(); });
    m_boxes.reset(new BoxRecorder);
    m_receiver.got.clear();
}

void TestScheduleDialog::cleanup() {
    // The dialog goes first, while the service it talks to and the box recorder still exist. If it
    // has already deleted itself the pointer is null and the delete does nothing.
    delete m_dialog.data();
    m_boxes.reset();
    m_service.reset();
}

// The receiver is connected before the dialog is shown, so no confirmation can be missed. The
// dialog has no parent: either it deletes itself on closing or cleanup() does.
ScheduleDialog* TestScheduleDialog::open(const QString& date, const QString& name, const QString& id) {
    m_dialog = new ScheduleDialog(true, Config::urlGetKanbanMonth, Config::urlGetKanbanDay, date, name, id,
                                  "最大看版量", nullptr);
    connect(m_dialog.data(), &ScheduleDialog::selectedScehduleSgnl, &m_receiver, &Receiver::take);
    m_dialog->show();
    return m_dialog;
}

void TestScheduleDialog::routeCalendar(const QMap<QString, QJsonArray>& days,
                                       const QMap<QString, int>& delays) {
    m_service->server().route("Getphoto", "get_kanban_month", [](const Request& r) { return monthReply(r); });
    // The handler keeps its own copies of both maps because it runs later, when the caller's
    // temporaries are gone. A day missing from the table gets an empty "levelDuty" array and no
    // delay.
    m_service->server().route("Getphoto", "get_kanban_day", [days, delays](const Request& r) {
        const QString day = r.field("day");
        return Reply::ok({{"levelDuty", days.value(day)}}).delayed(delays.value(day, 0));
    });
}

void TestScheduleDialog::drainReplies() {
    // Every request the dialog made has had its reply handled and been released; a late
    // reply can no longer arrive.
    QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, 10000);
}

// Pins what goes over the wire: action names, token, field names with their order, and values. The
// field names are compared as lists, so a reordered field fails as well as a missing one.
void TestScheduleDialog::requestBodies() {
    routeCalendar({{kPreset.toString("yyyy-MM-dd"), QJsonArray{slotJson("202", "13:30-17:30")}}});
    open("2024-03-05", "13:30-17:30", "202");
    // Outside March 2024, opening with this preset is expected to send two month requests, and the
    // loop below requires both to ask for 2024-3. Run within March 2024, there is just one.
    const bool otherMonth = QDate::currentDate().toString("yyyy-M") != "2024-3";
    QTRY_COMPARE(m_service->server().requests("get_kanban_month").size(), otherMonth ? 2 : 1);
    QTRY_COMPARE(m_service->server().requests("get_kanban_day").size(), 1);

    const Request day = m_service->last("get_kanban_day");
    QCOMPARE(day.g, QString("ZembrakplusXYe"));
    QCOMPARE(day.m, QString("Getphoto"));
    QCOMPARE(day.queryValue("token"), Config::token);
    QCOMPARE(day.fieldNames(),
             QStringList({"shopid", "day", "order_photo_id", "companyid", "order_sample_infoid"}));
    QCOMPARE(day.field("shopid"), QString("12"));
    QCOMPARE(day.field("day"), QString("2024-03-05"));
    QCOMPARE(day.field("order_photo_id"), QString("880"));
    QCOMPARE(day.field("companyid"), QString("301"));
    QCOMPARE(day.field("order_sample_infoid"), QString("990"));

    QList<int> numbers;
    for (const Request& month : m_service->server().requests("get_kanban_month")) {
        QCOMPARE(month.queryValue("token"), Config::token);
        QCOMPARE(month.fieldNames(), QStringList({"shopid", "order_photo_id", "order_sample_infoid",
                                                  "companyid", "timestamp", "month"}));
        QCOMPARE(month.field("shopid"), QString("12"));
        QCOMPARE(month.field("order_photo_id"), QString("880"));
        QCOMPARE(month.field("order_sample_infoid"), QString("990"));
        QCOMPARE(month.field("companyid"), QString("301"));
        QCOMPARE(month.field("month"), QString("2024-3"));  // not 2024-03
        QVERIFY2(QRegularExpression("^\\d{13}--\\d+$").match(month.field("timestamp")).hasMatch(),
                 qPrintable(month.field("timestamp")));
        numbers << requestNumber(month);
    }
    std::sort(numbers.begin(), numbers.end());
    QCOMPARE(numbers.first(), 1);
    QCOMPARE(numbers.last(), otherMonth ? 2 : 1);
}

// Follows a preset from opening to confirmation, then moves to a second day. The day and month
// replies are independent of each other, so the slot table and the calendar counts are waited for
// separately.
void TestScheduleDialog::presetLoadsMonthDayAndSlot() {
    // Both days list the same two slots. If the preset id 202 were still carried over on the
    // second day, row 1 would be checked there; row 0 shows that the choice started anew.
    const QJsonArray daySlots{slotJson("201", "09:00-12:00", "上午"), slotJson("202", "13:30-17:30", "下午")};
    routeCalendar({{"2024-03-05", daySlots}, {"2024-03-06", daySlots}});
    open("2024-03-05", "13:30-17:30", "202");
    auto* calendar = m_dialog->findChild<ScheCalendar*>();
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    // These values are read without waiting, so the dialog has to set them from its arguments and
    // not from a reply.
    QCOMPARE(calendar->yearShown(), 2024);
    QCOMPARE(calendar->monthShown(), 3);
    QCOMPARE(calendar->selectedDate(), kPreset);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QString("最大看版量"));
    QCOMPARE(magentaPixels(calendar), 0);  // blank until the month's counts arrive

    QTRY_COMPARE(checkedRow(table), 1);
    QCOMPARE(column(table, 1), QStringList({"09:00-12:00", "13:30-17:30"}));
    QCOMPARE(column(table, 2), QStringList({"上午", "下午"}));
    QCOMPARE(column(table, 3), QStringList({"10", "10"}));
    QCOMPARE(column(table, 4), QStringList({"3", "3"}));

    QTRY_COMPARE(calendar->daySchedules().size(), 31);
    // Index 14 is the 15th, the one day whose booked count is 7 where the rest of March has 3. A
    // list shifted by a day would show here.
    const DayScheModel fifteenth = calendar->daySchedules().at(14);
    QCOMPARE(fifteenth.day, 15);
    QCOMPARE(fifteenth.total, 20);
    QCOMPARE(fifteenth.num, 7);
    QTRY_VERIFY(magentaPixels(calendar) > 0);  // the booked/capacity texts

    // The click delivers the signal before it returns, as sender and receiver share a thread, so
    // the result can be checked without waiting.
    m_dialog->findChild<QPushButton*>("okButton")->click();
    QCOMPARE(m_receiver.got.size(), 1);
    QCOMPARE(m_receiver.got.at(0).date, QString("2024-03-05"));
    QCOMPARE(m_receiver.got.at(0).name, QString("13:30-17:30"));
    QCOMPARE(m_receiver.got.at(0).id, QString("202"));
    QVERIFY(m_dialog->isVisible());  // the receiver closes it, not the button

    // Once the preset slot was found again, another day starts at its first slot.
    emit calendar->clicked(QDate(2024, 3, 6));
    QTRY_COMPARE(m_service->server().requests("get_kanban_day").size(), 2);
    QTRY_COMPARE(checkedRow(table), 0);
    m_dialog->findChild<QPushButton*>("okButton")->click();
    QCOMPARE(m_receiver.got.size(), 2);
    QCOMPARE(m_receiver.got.at(1).date, QString("2024-03-06"));
    QCOMPARE(m_receiver.got.at(1).id, QString("201"));
}

void TestScheduleDialog::monthRepliesNeedNewestTimestamp_data() {
    QTest::addColumn<bool>("newestEchoes");
    QTest::newRow("older replies arrive after the newest") << true;
    QTest::newRow("newest reply with a foreign timestamp") << false;
}

// Three month requests are made and the replies to the first two come 300 ms late, behind the
// third. The calendar may apply a reply only when it carries the newest request's timestamp: in
// the first row the late ones must not overwrite month three, in the second row nothing qualifies
// and the calendar stays blank.
void TestScheduleDialog::monthRepliesNeedNewestTimestamp() {
    QFETCH(bool, newestEchoes);

    routeCalendar({});
    // The answers to the first two month requests come late; the third at once.
    m_service->server().route("Getphoto", "get_kanban_month", [newestEchoes](const Request& r) {
        // Opening sends request 1 and the two month changes send 2 and 3. This relies on the
        // numbering starting at 1 again for a new dialog, since earlier tests have sent month
        // requests too.
        if (requestNumber(r) < 3)
            return monthReply(r).delayed(300);
        return monthReply(r, newestEchoes);
    });
    open();
    auto* calendar = m_dialog->findChild<ScheCalendar*>();
    calendar->showNextMonth();
    calendar->showNextMonth();
    // The expected date is the first of the month two ahead. From 31 December, addMonths(2) gives
    // 28 February in a common year, and adding 1 - 28 days gives 1 February, so a short month does
    // not upset the comparison.
    const QDate shown(calendar->yearShown(), calendar->monthShown(), 1);
    QCOMPARE(shown, QDate::currentDate().addMonths(2).addDays(1 - QDate::currentDate().addMonths(2).day()));
    QTRY_COMPARE(m_service->server().requests("get_kanban_month").size(), 3);
    drainReplies();

    if (newestEchoes) {
        // The first day's num equals the month number, so an older month's reply applied last
        // would be noticed even when both months have the same length.
        QCOMPARE(calendar->daySchedules().size(), shown.daysInMonth());
        QCOMPARE(calendar->daySchedules().at(0).num, shown.month());
    } else {
        QVERIFY(calendar->daySchedules().isEmpty());
        QCOMPARE(magentaPixels(calendar), 0);
    }
}

// Today's reply is held back for 500 ms while the other day answers at once, so the replies arrive
// in the opposite order of the requests. The late one must change neither the table nor the chosen
// slot.
void TestScheduleDialog::staleDayReplyDropped() {
    const QDate today = QDate::currentDate();
    // Keeps the second day in the current month: the 19th gives the 22nd, the 20th gives the 17th.
    // Clicking it therefore involves no change of month.
    const QDate other = today.addDays(today.day() < 20 ? 3 : -3);
    routeCalendar({{today.toString("yyyy-MM-dd"), QJsonArray{slotJson("1", "08:00-10:00", "早场")}},
                   {other.toString("yyyy-MM-dd"),
                    QJsonArray{slotJson("7", "18:00-20:00", "晚场"), slotJson("8", "20:00-21:00", "夜场")}}},
                  {{today.toString("yyyy-MM-dd"), 500}});
    open();
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    // The user picks another day before today's daySlots have arrived.
    emit m_dialog->findChild<ScheCalendar*>()->clicked(other);
    QTRY_COMPARE(checkedRow(table), 0);
    QCOMPARE(column(table, 2), QStringList({"晚场", "夜场"}));

    drainReplies();  // today's late reply has come and gone
    // Confirms that both days were really requested; otherwise the unchanged table below would say
    // nothing about a late reply.
    QCOMPARE(m_service->server().requests("get_kanban_day").size(), 2);
    QCOMPARE(column(table, 2), QStringList({"晚场", "夜场"}));
    QCOMPARE(checkedRow(table), 0);
    m_dialog->findChild<QPushButton*>("okButton")->click();
    QCOMPARE(m_receiver.got.size(), 1);
    QCOMPARE(m_receiver.got.at(0).date, other.toString("yyyy-MM-dd"));
    QCOMPARE(m_receiver.got.at(0).name, QString("18:00-20:00"));
    QCOMPARE(m_receiver.got.at(0).id, QString("7"));
}

void TestScheduleDialog::slotOfAnotherDayNeverConfirmed_data() {
    QTest::addColumn<bool>("preset");  // Friday's slot 13 kept from a preset, else picked by hand
    QTest::newRow("slot picked") << false;
    QTest::newRow("slot preset") << true;
}

// Friday's slot 13 is chosen; the user clicks Monday, whose slots are still on their way,
// and presses 确定. Monday has no slot 13: nothing may be confirmed for Monday until its
// own slots are shown, and then only one of them.
void TestScheduleDialog::slotOfAnotherDayNeverConfirmed() {
    QFETCH(bool, preset);
    const QDate friday(2024, 3, 8);
    const QDate monday(2024, 3, 11);
    routeCalendar({{friday.toString("yyyy-MM-dd"),
                    QJsonArray{slotJson("12", "09:00-12:00"), slotJson("13", "18:30-20:30")}}});
    // Both ways end with slot 13 in row 1 chosen. With the preset it is found when Friday's slots
    // arrive; otherwise the dialog opens on slot 12 in row 0 and the radio button of row 1 is
    // clicked.
    if (preset)
        open("2024-03-08", "18:30-20:30", "13");
    else
        open("2024-03-08", "09:00-12:00", "12");
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    auto* ok = m_dialog->findChild<QPushButton*>("okButton");
    QTRY_COMPARE(checkedRow(table), preset ? 1 : 0);
    if (!preset) {
        qobject_cast<QRadioButton*>(table->cellWidget(1, 0))->click();
        QCOMPARE(checkedRow(table), 1);
    }

    m_service->server().script(
        "Getphoto", "get_kanban_day",
        Reply::ok({{"levelDuty", QJsonArray{slotJson("21", "10:00-11:00"), slotJson("22", "15:00-16:00")}}})
            .heldUntil("monday"));
    emit m_dialog->findChild<ScheCalendar*>()->clicked(monday);
    QTRY_COMPARE(m_service->server().heldCount(), 1);
    ok->click();
    QCOMPARE(m_receiver.got.size(), 0);
    QCOMPARE(m_boxes->texts(), QStringList{"请选择档期时间段"});
    // Friday's slots are still on show; none of them can be taken for Monday.
    QVERIFY(!table->isEnabled());

    m_service->server().release("monday");
    // Monday's times differ from Friday's, so seeing them proves that the reply was applied. Only
    // then may the table be enabled again.
    QTRY_COMPARE(column(table, 1), QStringList({"10:00-11:00", "15:00-16:00"}));
    QVERIFY(table->isEnabled());
    // The choice now falls on Monday's first slot, 21. Neither 12 nor 13 exists in that list, so
    // no earlier choice can be carried over.
    ok->click();
    QCOMPARE(m_receiver.got.size(), 1);
    QCOMPARE(checkedRow(table), 0);
    QCOMPARE(m_receiver.got.at(0).date, QString("2024-03-11"));
    QCOMPARE(m_receiver.got.at(0).name, QString("10:00-11:00"));
    QCOMPARE(m_receiver.got.at(0).id, QString("21"));
}

// In every row the dialog is opened with slot 202 as the kept slot, and the rows vary what the day
// answers. The value -1 for checked means no slot is chosen, and confirming must then end in the
// warning box.
void TestScheduleDialog::keptSlotOnChosenDay_data() {
    QTest::addColumn<QString>("reply");  // "daySlots", "http500"
    QTest::addColumn<QJsonArray>("daySlots");
    QTest::addColumn<int>("checked");
    QTest::addColumn<QStringList>("capacities");
    QTest::addColumn<bool>("confirms");

    QTest::newRow("day has the kept slot")
        << "daySlots" << QJsonArray{slotJson("201", "09:00-12:00"), slotJson("202", "13:30-17:30")} << 1
        << QStringList{"10", "10"} << true;
    QTest::newRow("day lacks the kept slot")
        << "daySlots" << QJsonArray{slotJson("201", "09:00-12:00"), slotJson("203", "18:30-20:30")} << -1
        << QStringList{"10", "10"} << false;
    QTest::newRow("day has no slots") << "daySlots" << QJsonArray{} << -1 << QStringList{} << false;
    // A failed request has to end like a day without slots: an empty table and nothing to confirm,
    // although the preset still names a slot.
    QTest::newRow("day request fails") << "http500" << QJsonArray{} << -1 << QStringList{} << false;
    // The capacity 5 is sent as a JSON number and is expected to show as "0". The slot can still
    // be confirmed, so a shown capacity of 0 does not block the choice.
    QTest::newRow("counts sent as numbers read as 0")
        << "daySlots" << QJsonArray{slotJson("202", "13:30-17:30", "下午", 5, 2)} << 0 << QStringList{"0"}
        << true;
}

void TestScheduleDialog::keptSlotOnChosenDay() {
    QFETCH(QString, reply);
    QFETCH(QJsonArray, daySlots);
    QFETCH(int, checked);
    QFETCH(QStringList, capacities);
    QFETCH(bool, confirms);

    routeCalendar({{"2024-03-05", daySlots}});
    // The scripted answer has to take precedence over the route set just before, and it must be in
    // place before the dialog opens and asks for the day.
    if (reply == "http500")
        m_service->server().script("Getphoto", "get_kanban_day", Reply::httpError(500));
    open("2024-03-05", "13:30-17:30", "202");
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    // Waits for the request and then for its reply, and not for the checked row: the -1 expected
    // in several rows is already true before the reply and would pass too early.
    QTRY_COMPARE(m_service->server().requests("get_kanban_day").size(), 1);
    drainReplies();

    QCOMPARE(checkedRow(table), checked);
    QCOMPARE(column(table, 3), capacities);
    // Boxes shown while the day was loading are dropped, so the count below covers the button
    // click alone.
    m_boxes->clear();
    m_dialog->findChild<QPushButton*>("okButton")->click();
    if (confirms) {
        QCOMPARE(m_boxes->count(), 0);
        QCOMPARE(m_receiver.got.size(), 1);
        QCOMPARE(m_receiver.got.at(0).date, QString("2024-03-05"));
        QCOMPARE(m_receiver.got.at(0).name, QString("13:30-17:30"));
        QCOMPARE(m_receiver.got.at(0).id, QString("202"));
    } else {
        // A slot that does not exist on the chosen day can never be confirmed.
        QCOMPARE(m_receiver.got.size(), 0);
        QCOMPARE(m_boxes->count(), 1);
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QCOMPARE(m_boxes->last().text, QString("请选择档期时间段"));
        QVERIFY(m_dialog->isVisible());
    }
}

void TestScheduleDialog::slotIdFollowsToNextDay_data() {
    QTest::addColumn<QJsonArray>("nextDay");
    QTest::addColumn<bool>("nextDayAnswersArray");  // the whole answer a JSON array, no object
    QTest::addColumn<int>("checked");
    QTest::addColumn<QString>("confirmedId");  // empty: the box instead

    // Id 5 is in row 1 here, behind another slot. Row 1 checked therefore means that the id was
    // followed, while simply taking the first slot would give row 0.
    QTest::newRow("next day has the same id")
        << QJsonArray{slotJson("4", "08:00-09:00"), slotJson("5", "10:00-11:00")} << false << 1 << "5";
    QTest::newRow("next day lacks the id") << QJsonArray{slotJson("4", "08:00-09:00")} << false << -1 << "";
    // Today's daySlots must not stay on show, nor be confirmed, under the next day's date.
    QTest::newRow("next day answers an array") << QJsonArray() << true << -1 << "";
}

// Without a preset, today's first slot is taken; the first other day keeps that id
// when it has it, and every later day starts at its own first slot.
void TestScheduleDialog::slotIdFollowsToNextDay() {
    QFETCH(QJsonArray, nextDay);
    QFETCH(bool, nextDayAnswersArray);
    QFETCH(int, checked);
    QFETCH(QString, confirmedId);

    const QDate today = QDate::currentDate();
    const QDate second = today.addDays(1);
    const QDate third = today.addDays(2);
    // The third day lists 6 before 5. Starting at its first slot gives row 0 with id 6, while an
    // id 5 still carried along would check row 1, so the two behaviours cannot be confused.
    const QMap<QString, QJsonArray> days{
        {today.toString("yyyy-MM-dd"),
         QJsonArray{slotJson("5", "10:00-11:00"), slotJson("6", "14:00-15:00")}},
        {second.toString("yyyy-MM-dd"), nextDay},
        {third.toString("yyyy-MM-dd"), QJsonArray{slotJson("6", "14:00-15:00"), slotJson("5", "10:00")}}};
    routeCalendar(days);
    // Replaces the day route so that the second day alone answers with a bare array. The slot 9
    // inside it must not be shown, as there is no "levelDuty" object member to read it from.
    if (nextDayAnswersArray) {
        const QString secondDay = second.toString("yyyy-MM-dd");
        m_service->server().route("Getphoto", "get_kanban_day", [days, secondDay](const Request& r) {
            if (r.field("day") == secondDay)
                return Reply::json(QJsonArray{slotJson("9", "09:00-10:00")});
            return Reply::ok({{"levelDuty", days.value(r.field("day"))}});
        });
    }
    open();
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    auto* calendar = m_dialog->findChild<ScheCalendar*>();
    auto* ok = m_dialog->findChild<QPushButton*>("okButton");
    // Today's first slot must be taken before the next click, since its id 5 is what the second
    // day is searched for.
    QTRY_COMPARE(checkedRow(table), 0);

    emit calendar->clicked(second);
    QTRY_COMPARE(m_service->server().requests("get_kanban_day").size(), 2);
    drainReplies();
    QCOMPARE(checkedRow(table), checked);
    if (nextDayAnswersArray)
        QCOMPARE(table->rowCount(), 0);
    ok->click();
    if (confirmedId.isEmpty()) {
        QCOMPARE(m_receiver.got.size(), 0);
        QCOMPARE(m_boxes->texts(), QStringList{"请选择档期时间段"});
    } else {
        QCOMPARE(m_receiver.got.size(), 1);
        QCOMPARE(m_receiver.got.last().id, confirmedId);
        QCOMPARE(m_receiver.got.last().date, second.toString("yyyy-MM-dd"));
    }

    emit calendar->clicked(third);
    QTRY_COMPARE(m_service->server().requests("get_kanban_day").size(), 3);
    drainReplies();
    // The third day is checked in all rows, including those where the second day left nothing
    // chosen, so an unmatched id must not block later days.
    QCOMPARE(checkedRow(table), 0);
    ok->click();
    // Uses last() because the number of confirmations differs: two when the second day was
    // confirmed, one when it ended in the box.
    QCOMPARE(m_receiver.got.last().id, QString("6"));
    QCOMPARE(m_receiver.got.last().date, third.toString("yyyy-MM-dd"));
}

void TestScheduleDialog::clearSendsEmptyAndCloses() {
    routeCalendar({{"2024-03-05", QJsonArray{slotJson("202", "13:30-17:30")}}});
    open("2024-03-05", "13:30-17:30", "202");
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    // A slot is chosen first, so the empty date, name and id below come from the clear button and
    // not from a dialog that had nothing to send.
    QTRY_COMPARE(checkedRow(table), 0);

    m_dialog->findChild<QPushButton*>("clearButton")->click();
    QCOMPARE(m_receiver.got.size(), 1);
    QVERIFY(m_receiver.got.at(0).date.isEmpty());
    QVERIFY(m_receiver.got.at(0).name.isEmpty());
    QVERIFY(m_receiver.got.at(0).id.isEmpty());
    QTRY_VERIFY(m_dialog.isNull());  // closed and deleted
}

void TestScheduleDialog::frameCloseSendsNothing() {
    routeCalendar({{"2024-03-05", QJsonArray{slotJson("202", "13:30-17:30")}}});
    open("2024-03-05", "13:30-17:30", "202");
    // With a valid slot already chosen, closing the window must still not count as confirming it.
    QTRY_COMPARE(checkedRow(m_dialog->findChild<QTableWidget*>("slotTable")), 0);
    m_dialog->close();
    QTRY_VERIFY(m_dialog.isNull());
    QVERIFY(m_receiver.got.isEmpty());
}

// The four services use different ids, 13, 23 and 33, for the same evening slot, and different
// capacities. A mixed-up address pair would show in one or the other for most rows.
void TestScheduleDialog::demoStudioAnswers_data() {
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("presetId");
    QTest::addColumn<int>("capacity");
    QTest::newRow("urgent pick-up") << "urgent"
                                    << "13" << 30;
    QTest::newRow("order pick-up") << "pickup"
                                   << "13" << 30;
    QTest::newRow("layout review") << "kanban"
                                   << "23" << 12;
    QTest::newRow("retouch review") << "kanjinxiu"
                                    << "33" << 10;
}

// The sample studio answers every month and day action with the types the calendar
// reads; 2024-03-08 is a Friday, which has an evening slot.
void TestScheduleDialog::demoStudioAnswers() {
    QFETCH(QString, which);
    QFETCH(QString, presetId);
    QFETCH(int, capacity);

    // The month address comes first and the day address second, the order in which the dialog
    // takes them.
    const QMap<QString, QPair<QString, QString>> urls{
        {"urgent", {Config::urlGetDateDutyGetPhoto, Config::urlGetDateDutyGetPhotoarea2}},
        {"pickup", {Config::urlGetDateDutyGetPhotos, Config::urlGetDateDutyGetPhotoarea}},
        {"kanban", {Config::urlGetKanbanMonth, Config::urlGetKanbanDay}},
        {"kanjinxiu", {Config::urlGetKanjinxiuMonth, Config::urlGetKanjinxiuDay}}};
    // The name is left empty and just the id is given, so the slot must be found by id. The
    // confirmed name 18:30-20:30 then has to come from the service's answer.
    m_dialog = new ScheduleDialog(true, urls[which].first, urls[which].second, "2024-03-08", "", presetId,
                                  "最大取件量", nullptr);
    connect(m_dialog.data(), &ScheduleDialog::selectedScehduleSgnl, &m_receiver, &Receiver::take);
    m_dialog->show();
    auto* table = m_dialog->findChild<QTableWidget*>("slotTable");
    auto* calendar = m_dialog->findChild<ScheCalendar*>();

    QTRY_COMPARE(checkedRow(table), 2);
    QCOMPARE(table->rowCount(), 3);
    // Waiting for all 31 days first ensures that the loop below has entries to check.
    QTRY_COMPARE(calendar->daySchedules().size(), 31);
    for (const DayScheModel& day : calendar->daySchedules()) {
        QCOMPARE(day.total, capacity);
        QVERIFY(day.num >= 0 && day.num <= capacity);
    }
    m_dialog->findChild<QPushButton*>("okButton")->click();
    QCOMPARE(m_receiver.got.size(), 1);
    QCOMPARE(m_receiver.got.at(0).date, QString("2024-03-08"));
    QCOMPARE(m_receiver.got.at(0).name, QString("18:30-20:30"));
    QCOMPARE(m_receiver.got.at(0).id, presetId);
}

// Creates a full QApplication, which the widgets need. The moc output is included after it because
// classes with Q_OBJECT are defined in this source file.
QTEST_MAIN(TestScheduleDialog)
#include "tst_scheduledialog.moc"
