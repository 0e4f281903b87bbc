// The slots of the day and the days of the month that the capacity calendar shows.
#pragma once

#include "timeschedule.h"

#include <QObject>

class ScheduleModel : public QObject {
    Q_OBJECT

public:
    explicit ScheduleModel(QObject* parent = nullptr) : QObject(parent) {}

    void setTimeSchedules(const QList<TimeScheModel>& list) { m_timeSchedules = list; }
    QList<TimeScheModel> timeSchedules() const { return m_timeSchedules; }

    void setDaySchedules(const QList<DayScheModel>& list) { m_daySchedules = list; }
    QList<DayScheModel> daySchedules() const { return m_daySchedules; }

private:
    QList<TimeScheModel> m_timeSchedules;
    QList<DayScheModel> m_daySchedules;
};
