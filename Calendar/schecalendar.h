// A month calendar whose day cells carry the booked count and the capacity of the
// day ("booked/capacity"); the cells stay blank until the month's counts arrive.
#pragma once

#include "timeschedule.h"

#include <QCalendarWidget>

class ScheCalendar : public QCalendarWidget {
    Q_OBJECT

public:
    explicit ScheCalendar(QWidget* parent = nullptr);

    QList<DayScheModel> daySchedules() const { return m_days; }

public slots:
    void refreshMonthSchedule(QList<DayScheModel> list);

protected:
    void paintCell(QPainter* painter, const QRect& rect, const QDate& date) const override;

private:
    QList<DayScheModel> m_days;
};
