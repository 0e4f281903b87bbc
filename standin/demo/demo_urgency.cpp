// The order's urgency (updategoodstatus2): the package products named in "ids" become
// urgent and the others not, in every list of the order, except products sent to the
// factory, which keep their value; the urgent date and slot are kept in the order
// detail ("isurgenttime", "urgentdatearea"). With urgent products the date may not lie
// before today and the slot must be one the urgent calendar offers that day; with
// none, the date and slot are cleared.
#include "demostudio.h"

#include <QDate>
#include <QMutexLocker>
#include <QSet>

namespace standin {

namespace {

bool isSent(const QJsonObject& p) {
    return p.value("sendtofactorytime").toString() != QLatin1String("0");
}

// Sets "isurgent" on every entry and sub-entry of list whose id is a key of values.
void setUrgent(QJsonArray& list, const QMap<QString, QString>& values) {
    for (int i = 0; i < list.size(); ++i) {
        QJsonObject p = list.at(i).toObject();
        const auto it = values.constFind(p.value("id").toString());
        if (it != values.constEnd())
            p.insert("isurgent", it.value());
        QJsonArray subs = p.value("son_good").toArray();
        if (!subs.isEmpty()) {
            setUrgent(subs, values);
            p.insert("son_good", subs);
        }
        list.replace(i, p);
    }
}

// The caption of the urgent calendar's slot with this id on that day; empty when the
// day has no such slot.
QString slotCaption(const QDate& day, const QString& id) {
    for (const QJsonValue& slot : DemoStudio::urgentSlots(day)) {
        if (slot.toObject().value("id").toString() == id)
            return slot.toObject().value("levelName").toString();
    }
    return QString();
}

}  // namespace

void DemoStudio::installUrgency(Server& server) {
    server.route("order", "updategoodstatus2", [this](const Request& r) {
        const QString orderId = r.field("order_photo_id");
        QSet<QString> ids;
        for (const QString& id : r.field("ids").split(QLatin1Char(','), Qt::SkipEmptyParts))
            ids.insert(id);

        QJsonObject area;
        QString date;
        if (!ids.isEmpty()) {
            const QDate day = QDate::fromString(r.field("urgentdate"), QStringLiteral("yyyy-MM-dd"));
            if (!day.isValid())
                return Reply::fail("请选择加急日期");
            if (day < QDate::currentDate())
                return Reply::fail("加急日期不能早于今天");
            const QString caption = slotCaption(day, r.field("urgentdateareaid"));
            if (caption.isEmpty())
                return Reply::fail("加急日期没有该时间段");
            date = r.field("urgentdate");
            area = QJsonObject{{"timeTxt", caption}, {"timeId", r.field("urgentdateareaid")}};
        }

        QMutexLocker lock(&m_mutex);
        auto goods = m_orderGoods.find(orderId);
        if (goods == m_orderGoods.end() || !m_selections.contains(orderId))
            return Reply::fail("订单不存在");
        // The package products decide; one sent to the factory keeps its value and may
        // only be named while it is urgent already.
        QMap<QString, QString> values;
        QSet<QString> known;
        for (const QJsonValue& value : goods.value().value("ordergoods0").toArray()) {
            const QJsonObject p = value.toObject();
            const QString id = p.value("id").toString();
            const bool urgent = p.value("isurgent").toString() == QLatin1String("1");
            known.insert(id);
            if (!isSent(p))
                values.insert(id, ids.contains(id) ? "1" : "0");
            else if (ids.contains(id) != urgent)
                return Reply::fail("产品已发件，不可修改");
        }
        for (const QString& id : qAsConst(ids)) {
            if (!known.contains(id))
                return Reply::fail("产品不存在");
        }
        for (const char* key : {"ordergoods0", "ordergoods1", "ordergoods2", "ordergoods3"}) {
            QJsonArray list = goods.value().value(key).toArray();
            setUrgent(list, values);
            goods.value().insert(key, list);
        }
        QJsonObject& selection = m_selections[orderId];
        selection.insert("isurgenttime", date);
        selection.insert("urgentdatearea", area);
        return Reply::ok({{"message", "设置成功"}});
    });
}

}  // namespace standin
