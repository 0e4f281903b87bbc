/*
 * Draws num/total over the top right corner of the shown month's day cells, from the list that
 * refreshMonthSchedule stores before it has the cells repainted.
 */
#include "schecalendar.h"

#include <QApplication>
#include <QPainter>

ScheCalendar::ScheCalendar(QWidget* parent) : QCalendarWidget(parent) {
    qRegisterMetaType<QList<DayScheModel>>("QList<DayScheModel>");
    setGridVisible(true);
}

void ScheCalendar::refreshMonthSchedule(QList<DayScheModel> list) {
    if (m_days.isEmpty() && list.isEmpty())
        return;
    m_days = list;
    updateCells();
}

void ScheCalendar::paintCell(QPainter* painter, const QRect& rect, const QDate& date) const {
    // Before the month's counts arrive every cell stays blank, and days of the
    // neighbouring months are never painted.
    if (m_days.isEmpty())
        return;
    if (date.year() != yearShown() || date.month() != monthShown())
        return;
    QCalendarWidget::paintCell(painter, rect, date);
    // The records carry only a day of month, so the month check above has to come first: with
    // March shown, the record for day 5 would otherwise also mark 5 April. A num of 3 and a total
    // of 8 are drawn as 3/8.
    for (const DayScheModel& day : m_days) {
        if (day.day != date.day())
            continue;
        painter->save();
        painter->setPen(Qt::magenta);
        painter->setFont(QApplication::font());
        painter->drawText(rect.adjusted(0, 0, -3, 0), Qt::AlignTop | Qt::AlignRight,
                          QStringLiteral("%1/%2").arg(day.num).arg(day.total));
        painter->restore();
    }
}
