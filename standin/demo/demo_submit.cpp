// The selection submit of the sample studio (updategetphotodate2): the submitted values
// are kept as the order's selection, so the next order detail and its production sheet
// show them, and the order is locked with its selection done today by the chosen
// consultant, so the next search shows it so. The removal log of the rejected photos
// (postrecord) is accepted.
#include "demostudio.h"

#include <QDate>
#include <QMutexLocker>

namespace standin {

namespace {

// The caption of a slot of the sample calendar by its id (x1 morning, x2 afternoon,
// x3 evening); empty for no slot.
QString slotCaption(const QString& id) {
    if (id.isEmpty() || id == QLatin1String("0"))
        return QString();
    switch (id.right(1).toInt()) {
        case 1:
            return QStringLiteral("09:00-12:00");
        case 2:
            return QStringLiteral("13:30-17:30");
        case 3:
            return QStringLiteral("18:30-20:30");
        default:
            return QString();
    }
}

// A date with its slot as the order detail holds it: the date, the slot object and the
// caption the production sheet prints. A date of "0" is no date.
void keepDate(QJsonObject& s, const Request& r, const char* dateField, const char* idField,
              const char* dateKey, const char* areaKey, const char* captionKey) {
    if (!r.hasField(dateField))
        return;
    QString date = r.field(dateField);
    if (date == QLatin1String("0"))
        date.clear();
    const QString id = r.field(idField);
    const QString caption = date.isEmpty() ? QString() : slotCaption(id);
    s.insert(dateKey, date);
    s.insert(areaKey, caption.isEmpty() ? QJsonObject{} : QJsonObject{{"timeTxt", caption}, {"timeId", id}});
    s.insert(captionKey, caption);
}

}  // namespace

void DemoStudio::installSubmit(Server& server) {
    server.route("order", "updategetphotodate2", [this](const Request& r) {
        if (r.field("uid") != QLatin1String("5501"))
            return Reply::fail("用户不存在");
        const QString id = r.field("order_photo_id");
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_orders.size(); ++i) {
            QJsonObject record = m_orders.at(i).toObject();
            if (record.value("order_photo_id").toString() != id)
                continue;
            if (record.value("shopid").toString() != r.field("shopid"))
                return Reply::fail("订单不属于当前门店");

            QJsonObject s = m_selections.value(id);
            for (const char* key : {"morephotonumber", "activenumber", "freephotonumber1", "freephotonumber2",
                                    "freephotonumber3", "buynumber", "yqnumber", "designnum", "t_movie_time",
                                    "type", "isurgentphoto", "good_type", "islook_effect", "kjxway",
                                    "twosales", "one_price", "two_price", "role12"}) {
                if (r.hasField(key))
                    s.insert(key, r.field(key));
            }
            keepDate(s, r, "getphotodate", "getphotoareaid", "pickuptime", "getphotoarea",
                     "pickuptime_timearea");
            if (r.hasField("getphotodate"))
                s.insert("getphotodate_html", r.field("getphotodate"));
            keepDate(s, r, "CompareDate", "kanbanareaid", "comparedate", "kanbanarea", "kanban_timearea");
            keepDate(s, r, "checktruing", "kanjingxiuareaid", "checktruing", "kanjinxiuarea",
                     "kanjingxiu_timearea");
            s.insert("pickuptype", r.field("isems") == QLatin1String("2") ? "2" : "0");
            // The consultant's name for the sheet; "0" (请选择) names none.
            const QString consultant = consultantName(r.field("role12"));
            s.insert("selectphoto", consultant);
            m_selections.insert(id, s);

            // The order list shows the selection done today by the chosen consultant.
            record.insert("islock", "1");
            record.insert("role12", consultant);
            record.insert("role12finish", QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
            m_orders.replace(i, record);
            return Reply::ok({{"message", "提交成功"}});
        }
        return Reply::fail("订单不存在");
    });

    server.route("order", "postrecord", [](const Request& r) {
        if (r.field("uid") != QLatin1String("5501"))
            return Reply::fail("用户不存在");
        if (!demoOrderPhotoIds().contains(r.field("order_photo_id")))
            return Reply::fail("订单不存在");
        return Reply::ok({{"message", "记录成功"}});
    });
}

}  // namespace standin
