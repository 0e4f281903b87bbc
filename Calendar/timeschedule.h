// Value records of the capacity calendar.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

// The date and time slot chosen in the capacity calendar. All three texts empty
// means that no date is chosen (the calendar's "清除").
struct TimeSchedule {
    QString date;  // the day, "yyyy-MM-dd"
    QString name;  // the slot's time text (its levelName)
    QString id;    // the slot's id

    bool isEmpty() const { return date.isEmpty() && name.isEmpty() && id.isEmpty(); }
};

// One time slot of a day, from one object of the day reply.
struct TimeScheModel {
    QString id;
    QString levelName;  // the time period
    QString title;      // the slot's name
    int number = 0;     // the slot's capacity
    int num = 0;        // the count already arranged
};

// One day of the month reply.
struct DayScheModel {
    int day = 0;    // day of month
    int total = 0;  // capacity of the day
    int num = 0;    // the count booked
};

Q_DECLARE_METATYPE(TimeSchedule)
Q_DECLARE_METATYPE(TimeScheModel)
Q_DECLARE_METATYPE(DayScheModel)
Q_DECLARE_METATYPE(QList<TimeScheModel>)
Q_DECLARE_METATYPE(QList<DayScheModel>)
