// Capacity of the sample studio: per day of a month the count booked against the
// day's maximum, and per day the time slots with their capacity and the count
// already arranged, for pick-up, layout review and retouch review. The counts are
// derived from the date, so every run shows the same calendar.
#include "demostudio.h"

#include <QDate>
#include <QSet>
#include <QStringList>

namespace standin {

namespace {

struct Area {
    const char* monthAction;
    const char* dayAction;
    int dayCapacity;  // per day, in the month view
    int slotBase;     // first slot id of the area
    int salt;         // varies the booked counts between areas
};

// getDateDutyGetPhoto (urgent pick-up) and getDateDutyGetPhotos (order pick-up) share
// the day action getDateDutyGetPhotoarea.
const Area kAreas[] = {
    {"getDateDutyGetPhoto", "getDateDutyGetPhotoarea", 30, 11, 3},
    {"getDateDutyGetPhotos", "getDateDutyGetPhotoarea", 30, 11, 3},
    {"get_kanban_month", "get_kanban_day", 12, 21, 5},
    {"get_kanjinxiu_month", "get_kanjinxiu_day", 10, 31, 7},
};

int booked(const QDate& date, int capacity, int salt) {
    if (capacity <= 0)
        return 0;
    const int weekendRush = date.dayOfWeek() >= 6 ? capacity / 2 : 0;
    const int spread = (date.day() * date.day() * 3 + date.day() * 5 + date.month() * salt) % 13;
    return qMin(capacity, spread * capacity / 26 + weekendRush);
}

// The slots of a day; the evening slot exists from Friday to Sunday only.
QJsonArray daySlots(const QDate& date, const Area& area) {
    struct Slot {
        const char* levelName;
        const char* title;
        int capacity;
    };
    static const Slot kSlots[] = {
        {"09:00-12:00", "上午", 6},
        {"13:30-17:30", "下午", 8},
        {"18:30-20:30", "晚上", 4},
    };
    QJsonArray list;
    const int count = date.dayOfWeek() >= 5 ? 3 : 2;
    for (int i = 0; i < count; ++i) {
        const Slot& slot = kSlots[i];
        const int arranged = booked(date.addDays(i), slot.capacity, area.salt + i);
        // The web service sends the slot's values as texts.
        list.append(QJsonObject{{"id", QString::number(area.slotBase + i)},
                                {"levelName", QString::fromUtf8(slot.levelName)},
                                {"title", QString::fromUtf8(slot.title)},
                                {"number", QString::number(slot.capacity)},
                                {"num", QString::number(arranged)}});
    }
    return list;
}

}  // namespace

QJsonArray DemoStudio::urgentSlots(const QDate& date) {
    return daySlots(date, kAreas[0]);
}

void DemoStudio::installCalendar(Server& server) {
    QSet<QString> dayActions;
    for (const Area& area : kAreas) {
        server.route(QStringLiteral("Getphoto"), area.monthAction, [area](const Request& r) {
            // "month" comes as year and month without padding, e.g. 2024-3.
            const QStringList parts = r.field("month").split(QLatin1Char('-'));
            const QDate first(parts.value(0).toInt(), parts.value(1).toInt(), 1);
            QJsonArray days;
            if (parts.size() == 2 && first.isValid()) {
                for (QDate d = first; d.month() == first.month(); d = d.addDays(1)) {
                    // Month counts are numbers.
                    days.append(QJsonObject{{"date", d.toString(QStringLiteral("yyyy-MM-dd"))},
                                            {"total", area.dayCapacity},
                                            {"num", booked(d, area.dayCapacity, area.salt)}});
                }
            }
            // The timestamp is echoed so the client can drop answers for a month it left.
            return Reply::ok({{"timestamp", r.field("timestamp")}, {"android", days}});
        });
        if (dayActions.contains(area.dayAction))
            continue;
        dayActions.insert(area.dayAction);
        server.route(QStringLiteral("Getphoto"), area.dayAction, [area](const Request& r) {
            const QDate day = QDate::fromString(r.field("day"), QStringLiteral("yyyy-MM-dd"));
            return Reply::ok({{"levelDuty", day.isValid() ? daySlots(day, area) : QJsonArray()}});
        });
    }
}

}  // namespace standin
