// The order detail of the sample orders (orderdetail), as the submit dialog and the
// urgency dialog read it: the order's search record with its selection values (the
// kept review and delivery dates with slot ids of the sample calendar, the urgent date,
// counts, amounts and choices), the shop's rules, the selection consultants and the
// edit flags of the dates, over the values the production sheet prints. A locked order
// has every date kept and may not change them.
#include "demostudio.h"

#include <QDate>
#include <QDateTime>
#include <QMutexLocker>

namespace standin {

namespace {

const char* const kShopMain = "12";

QString day(const QDate& date) {
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// A slot as the order detail names it; the ids are those of the sample calendar
// (pick-up 11-13, layout review 21-23, retouch review 31-33; the first two of each
// exist on every day).
QJsonObject area(const QString& caption, const QString& id) {
    return QJsonObject{{"timeTxt", caption}, {"timeId", id}};
}

qint64 localMidnight(const QDate& date) {
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
}

// The selection values of one order when the run starts, derived from its record.
QJsonObject initialSelection(const QJsonObject& record) {
    const QDate today = QDate::currentDate();
    const QDate sample = QDate::fromString(record.value("sampledate").toString(), "yyyy-MM-dd");
    const bool locked = record.value("islock").toString() == QLatin1String("1");
    const bool chosen = !record.value("role12").toString().isEmpty();
    const QString id = record.value("order_photo_id").toString();

    QJsonObject s{
        // The delivery date of the order with the afternoon slot.
        {"pickuptime", record.value("deliverydate").toString()},
        {"getphotoarea", area("13:30-17:30", "12")},
        {"comparedate", ""},
        {"kanbanarea", QJsonObject{}},
        {"checktruing", ""},
        {"kanjinxiuarea", QJsonObject{}},
        {"t_movie_time", ""},
        {"isurgenttime", ""},
        {"urgentdatearea", QJsonObject{}},
        // The retouch review may be booked from three days to a month ahead.
        {"min_kjxts", double(localMidnight(today.addDays(3)))},
        {"max_kjxts", double(localMidnight(today.addDays(30)))},
        {"kjx_msg",
         QStringLiteral("看精修日期须在 %1 至 %2 之间").arg(day(today.addDays(3)), day(today.addDays(30)))},
        {"activenumber", "10"},
        {"freephotonumber1", "0"},
        {"freephotonumber2", "0"},
        {"freephotonumber3", "0"},
        {"designnum", "0"},
        {"buynumber", "0"},
        {"yqnumber", ""},
        {"morephotonumber", ""},
        {"one_price", ""},
        {"two_price", ""},
        {"twosales", ""},
        {"totaltwosales", "0.00"},
        {"isurgentphoto", "0"},
        {"kjxway", "2"},
        {"islook_effect", ""},
        {"good_type", ""},
        {"pickuptype", "0"},
        {"type", "0"},
        // The consultant's id ("role12" of the search record holds the name).
        {"role12", chosen ? "5501" : ""},
    };
    if (id == QLatin1String("88001")) {
        // An urgent product: its date lies before the delivery date.
        s.insert("isurgenttime", day(today.addDays(10)));
        s.insert("urgentdatearea", area("09:00-12:00", "11"));
        s.insert("comparedate", day(today.addDays(5)));
        s.insert("kanbanarea", area("09:00-12:00", "21"));
        s.insert("totaltwosales", "1200.00");
    }
    if (locked || chosen) {
        const QDate base = sample.isValid() ? sample : today;
        s.insert("comparedate", day(base.addDays(3)));
        s.insert("kanbanarea", area("13:30-17:30", "22"));
        s.insert("checktruing", day(base.addDays(7)));
        s.insert("kanjinxiuarea", area("09:00-12:00", "31"));
        s.insert("t_movie_time", day(base.addDays(8)));
        s.insert("freephotonumber1", "2");
        s.insert("freephotonumber2", "4");
        s.insert("designnum", "1");
        s.insert("buynumber", "6");
        s.insert("yqnumber", "12");
        s.insert("morephotonumber", "8");
        s.insert("one_price", "800.00");
        s.insert("two_price", "400.00");
        s.insert("twosales", "1200.00");
        s.insert("totaltwosales", "2400.00");
        s.insert("isurgentphoto", "1");
        s.insert("kjxway", "1");
        s.insert("islook_effect", "1");
        s.insert("good_type", "2");
        s.insert("pickuptype", "1");
    }
    return s;
}

QJsonObject merged(QJsonObject record, const QJsonObject& values) {
    for (auto it = values.begin(); it != values.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

}  // namespace

QJsonArray DemoStudio::consultants() {
    return QJsonArray{QJsonObject{{"name", "李选片"}, {"id", "5501"}},
                      QJsonObject{{"name", "王选片"}, {"id", "5502"}},
                      QJsonObject{{"name", "刘选片"}, {"id", "5503"}}};
}

QString DemoStudio::consultantName(const QString& id) {
    for (const QJsonValue& value : consultants()) {
        if (value.toObject().value("id").toString() == id)
            return value.toObject().value("name").toString();
    }
    return QString();
}

QJsonObject DemoStudio::orderDetail(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    for (const QJsonValue& value : m_orders) {
        const QJsonObject record = value.toObject();
        if (record.value("order_photo_id").toString() == orderPhotoId)
            return merged(record, m_selections.value(orderPhotoId));
    }
    return QJsonObject();
}

void DemoStudio::installOrderDetail(Server& server) {
    {
        QMutexLocker lock(&m_mutex);
        for (const QJsonValue& value : qAsConst(m_orders)) {
            const QJsonObject record = value.toObject();
            const QString id = record.value("order_photo_id").toString();
            if (!m_selections.contains(id))
                m_selections.insert(id, initialSelection(record));
        }
    }

    server.route("order", "orderdetail", [this](const Request& r) {
        if (r.field("uid") != QLatin1String("5501"))
            return Reply::fail("用户不存在");
        const QJsonObject kept = orderDetail(r.field("order_photo_id"));
        if (kept.isEmpty())
            return Reply::fail("订单不存在");
        // The sheet's values first, the order's record and its kept selection over them.
        const QJsonObject sheet = sheetOrderDetail(r.field("order_photo_id"));
        QJsonObject order = sheet.value("order").toObject();
        for (auto it = kept.begin(); it != kept.end(); ++it)
            order.insert(it.key(), it.value());
        const QString shop = order.value("shopid").toString();
        if (shop != r.field("shopid"))
            return Reply::fail("订单不属于当前门店");
        // A locked order keeps its dates.
        const int editable = order.value("islock").toString() == QLatin1String("1") ? 0 : 1;
        const bool mainShop = shop == QLatin1String(kShopMain);
        return Reply::ok(
            {{"order", order},
             {"shop_set", QJsonObject{{"iswyx", mainShop ? "0" : "1"}, {"is_two_buy", mainShop ? "1" : "0"}}},
             {"isxps", "1"},
             {"role12data", consultants()},
             {"isprintdelwarn", "1"},
             {"editfahuo", editable},
             {"editkanban", editable},
             {"editkanjingxiu", editable},
             {"servicetime", sheet.value("servicetime")},
             {"count_order_sample_infoservicetimes", sheet.value("count_order_sample_infoservicetimes")}});
    });
}

}  // namespace standin
