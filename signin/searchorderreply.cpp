/*
 * Turns the body of an order search reply into a result with an outcome, the top-level values and
 * a list of records. read() parses the whole body first, copies everything but "order", and goes
 * on to the orders only when the reply reports success. Each record then passes through a TextPool
 * that lives for one call, so equal texts end up as one shared string. A caller has to look at
 * cancelled as well as outcome, since a cancelled read still carries Ok.
 */
#include "searchorderreply.h"

#include <QJsonArray>
#include <QSet>

namespace {

// Every text of a record. A field added to OrderRecord and not listed here still reads
// correctly; it only keeps a string of its own per order.
QString OrderRecord::*const kTexts[] = {&OrderRecord::order_photo_id,
                                        &OrderRecord::orderid,
                                        &OrderRecord::servicetimes,
                                        &OrderRecord::storesname,
                                        &OrderRecord::customerName,
                                        &OrderRecord::phone,
                                        &OrderRecord::comboid,
                                        &OrderRecord::order_price,
                                        &OrderRecord::role1,
                                        &OrderRecord::role2,
                                        &OrderRecord::shotdate,
                                        &OrderRecord::orderpayforkey,
                                        &OrderRecord::ishavepinguan,
                                        &OrderRecord::pinguanfinish,
                                        &OrderRecord::role8,
                                        &OrderRecord::role9,
                                        &OrderRecord::role7,
                                        &OrderRecord::role10,
                                        &OrderRecord::phototype,
                                        &OrderRecord::imagebooktime,
                                        &OrderRecord::sampletime,
                                        &OrderRecord::sampledate,
                                        &OrderRecord::role12finish,
                                        &OrderRecord::role12,
                                        &OrderRecord::order_sample_infoid};

// Shop names, staff, dates, time slots and flags repeat from order to order: each
// distinct text is kept once and shared by every record that holds it.
class TextPool {
public:
    // Replaces text by the pooled string of equal content, relying on QString's implicit sharing:
    // the assignment drops the record's own buffer and takes a reference to the pooled one. The
    // first text of its kind is put in the pool and stays as it is.
    void share(QString& text) {
        if (text.isEmpty()) {
            text = QString();
            return;
        }
        const auto found = m_texts.constFind(text);
        if (found != m_texts.cend())
            text = *found;
        else
            m_texts.insert(text);
    }

private:
    QSet<QString> m_texts;
};

constexpr int kCancelCheckEvery = 1024;

}  // namespace

SearchOrderReply SearchOrderReply::read(const QByteArray& body, const std::atomic<bool>* cancel) {
    SearchOrderReply reply;
    QJsonObject whole;
    if (!ReplyCheck::parseObject(body, &whole, &reply.parseError)) {
        reply.outcome = ReplyCheck::NotJson;
        return reply;
    }
    for (auto it = whole.constBegin(); it != whole.constEnd(); ++it) {
        if (it.key() != QLatin1String("order"))
            reply.object.insert(it.key(), it.value());
    }
    reply.outcome = ReplyCheck::isSuccess(whole) ? ReplyCheck::Ok : ReplyCheck::Refused;
    if (reply.outcome != ReplyCheck::Ok)
        return reply;

    const QJsonArray orders = whole.value(QLatin1String("order")).toArray();
    reply.orders.reserve(orders.size());
    TextPool pool;
    int read = 0;
    for (const QJsonValue& order : orders) {
        // The count goes up only when cancel is given. The first look at the flag comes at order
        // 1024, after 1023 records are stored, so a shorter list is read to its end without one.
        if (cancel && ++read % kCancelCheckEvery == 0 && cancel->load()) {
            reply.cancelled = true;
            reply.orders.clear();
            return reply;
        }
        OrderRecord record = OrderRecord::fromJson(order.toObject());
        // The records keep the shared buffers alive after the pool is gone.
        for (QString OrderRecord::*text : kTexts)
            pool.share(record.*text);
        reply.orders.append(std::move(record));
    }
    return reply;
}
