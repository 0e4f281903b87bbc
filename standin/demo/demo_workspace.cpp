// What the sample studio answers around an opened order: the lock change of the order
// search (lockchange), and the two values the workspace fetches when it opens: the
// order's overall requirement text (getorderdescr, changed by updateorderdescr) and the root of the
// room-effect templates (systemset/getpicpath). Lock states are kept in the sample orders for the run, so the
// next search shows them.
#include "demostudio.h"

#include <QMutexLocker>

namespace standin {

QString DemoStudio::orderLockState(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    for (const QJsonValue& value : m_orders) {
        const QJsonObject order = value.toObject();
        if (order.value("order_photo_id").toString() == orderPhotoId)
            return order.value("islock").toString();
    }
    return QString();
}

QString DemoStudio::orderDescr(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    return m_orderDescrs.value(orderPhotoId);
}

void DemoStudio::installWorkspace(Server& server) {
    {
        QMutexLocker lock(&m_mutex);
        if (m_orderDescrs.isEmpty())
            m_orderDescrs.insert(demoOrderPhotoIds().value(0),
                                 QStringLiteral("新娘皮肤通透，背景去杂物；全家福人物不要液化。"));
    }

    server.route("order", "lockchange", [this](const Request& r) {
        if (r.field("uid") != QLatin1String("5501"))
            return Reply::fail("用户不存在");
        const QString wanted = r.field("islock");
        if (wanted != QLatin1String("0") && wanted != QLatin1String("1"))
            return Reply::fail("锁定状态错误");
        const QString id = r.field("order_photo_id");
        QMutexLocker lock(&m_mutex);
        for (int i = 0; i < m_orders.size(); ++i) {
            QJsonObject order = m_orders.at(i).toObject();
            if (order.value("order_photo_id").toString() != id)
                continue;
            if (order.value("shopid").toString() != r.field("shopid"))
                return Reply::fail("订单不属于当前门店");
            order.insert("islock", wanted);
            m_orders.replace(i, order);
            return Reply::ok({{"message", wanted == QLatin1String("1") ? "锁定成功" : "解锁成功"}});
        }
        return Reply::fail("订单不存在");
    });

    server.route("order", "getorderdescr", [this](const Request& r) {
        const QString id = r.field("order_photo_id");
        if (id.isEmpty())
            return Reply::fail("订单不存在");
        QMutexLocker lock(&m_mutex);
        return Reply::ok({{"orderdescr", m_orderDescrs.value(id)}});
    });

    server.route("order", "updateorderdescr", [this](const Request& r) {
        const QString id = r.field("order_photo_id");
        if (!demoOrderPhotoIds().contains(id))
            return Reply::fail("订单不存在");
        QMutexLocker lock(&m_mutex);
        m_orderDescrs.insert(id, r.field("orderdescr"));
        return Reply::ok({{"message", "保存成功"}});
    });

    server.route("systemset", "getpicpath", [this](const Request& r) {
        if (r.field("shopid").isEmpty())
            return Reply::fail("缺少分店参数");
        return Reply::ok({{"homepicpath", templateRoot()}});
    });
}

}  // namespace standin
