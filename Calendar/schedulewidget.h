// The capacity calendar: a month whose day cells carry the booked count and the
// capacity, and the time slots of the chosen day. The caller names the month and
// day actions that supply the counts and the caption of the capacity column; the
// choice is reported by selectedScehduleSgnl. "确定" leaves the dialog open (the
// receiver closes it when it accepts the choice); "清除" sends an empty record and
// closes. The dialog deletes itself when closed.
#pragma once

#include "currentreply.h"
#include "schecalendar.h"
#include "schedulemodel.h"
#include "timeschedule.h"

#include <QDate>
#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QString>

class QButtonGroup;
class QLabel;
class QPushButton;
class QTableWidget;

class ScheduleDialog : public QDialog {
    Q_OBJECT

public:
    // wide: the day column (date label and slot table) is shown, 1000 x 450; else
    // 500 x 400 with the calendar only. With a preset date ("yyyy-MM-dd") and id the
    // dialog opens on that day with that slot kept; otherwise on today.
    ScheduleDialog(bool wide, QString monthUrl, QString dayUrl, QString selectedDate, QString selectedName,
                   QString selectedId, QString capacityCaption, QWidget* parent = nullptr);

signals:
    void selectedScehduleSgnl(TimeSchedule schedule);

public slots:
    void didBtnAction();
    void cancelBtnAction();
    void dayChangedAction(QDate date);
    void monthChangedAction(int year, int month);
    void replyDaySchedule(QJsonObject jsonInfo);
    void replyMonthSchedule(QJsonObject jsonInfo);
    void radioSelected(bool checked);
    void refreshTimeSchedule(QList<TimeScheModel> list);

private:
    void buildCalendarPanel();
    void buildDayPanel();
    void connectSignals();
    void reselectSlot();
    void clickFirstCell();
    void clearKeptSlot();
    void showNoSlots();
    // The kept slot is one of the slots shown for the kept date.
    bool keptSlotShown() const;

    QString m_monthUrl;
    QString m_dayUrl;
    QString m_capacityCaption;
    bool m_wide;

    ScheCalendar* m_calendar = nullptr;
    QLabel* m_dateLabel = nullptr;
    QTableWidget* m_table = nullptr;
    QButtonGroup* m_radioGroup = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_clearButton = nullptr;

    ScheduleModel* m_model = nullptr;
    QList<TimeScheModel> m_shownSlots;
    TimeSchedule m_selected;

    int m_monthRequestCount = 0;
    QString m_monthTimestamp;
    CurrentReply m_month;
    // Day replies carry nothing that names their day: only the answer to the newest
    // request is applied, and only while its day is still the one chosen.
    CurrentReply m_day;
    // The day whose slots the table shows; empty while none are.
    QString m_slotsDate;
    bool m_reselect = true;
};
