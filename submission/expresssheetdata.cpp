/*
 * Copies the sheet-data reply into one value record, first its top level, then "order",
 * "orderaddress" and "ordergoods". A missing part becomes an empty object or array, so read has no
 * failure result and absent texts come out empty.
 */
#include "expresssheetdata.h"

#include "SubmitandPrintRules.h"

#include <QJsonArray>
#include <QJsonValue>

namespace ExpressSheetData {

using SubmitRules::text;

ExpressSheetValues read(const QJsonObject& reply, const EmsRecord& start) {
    ExpressSheetValues v;
    v.info = start;
    v.selectername = text(reply, QStringLiteral("selectername"));
    v.selecterphon = text(reply, QStringLiteral("selecterphon"));
    v.emsdescr = text(reply, QStringLiteral("emsdescr"));

    const QJsonObject order = reply.value(QStringLiteral("order")).toObject();
    const auto orderText = [&order](const char* key) { return text(order, QString::fromLatin1(key)); };
    // The separator is added regardless: two missing names give " / ", not an empty text.
    v.info.customerNames = orderText("wname") + QStringLiteral(" / ") + orderText("mname");
    v.info.customerPhones = orderText("wphone") + QStringLiteral(" / ") + orderText("mphone");
    v.orderpayforkey = orderText("orderpayforkey");
    v.comboname = orderText("comboname");
    v.servicetimes = orderText("servicetimes");

    const QJsonObject address = reply.value(QStringLiteral("orderaddress")).toObject();
    // The address texts are overwritten even when the reply has no "orderaddress"; of start, the
    // delivery date alone can survive.
    v.info.postcode = text(address, QStringLiteral("postcode"));
    v.info.address = text(address, QStringLiteral("address"));
    v.info.provincename = text(address, QStringLiteral("provincename"));
    v.info.cityname = text(address, QStringLiteral("cityname"));
    v.info.countyname = text(address, QStringLiteral("countyname"));

    const QJsonArray goods = reply.value(QStringLiteral("ordergoods")).toArray();
    // Each pass overwrites the last, so dates "2024-05-01" and then "" leave an empty date.
    for (const QJsonValue& entry : goods)
        v.info.getgooddate = text(entry.toObject(), QStringLiteral("getgooddate"));
    v.hasGoods = !goods.isEmpty();
    return v;
}

}  // namespace ExpressSheetData
