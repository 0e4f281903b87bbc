/*
 * Turns the service's JSON replies into string maps and lists, then answers questions about them:
 * which address is the default, which is unused, which row to choose. readAddress does the parsing
 * that the other address functions rely on, and a text key missing from the reply is stored there
 * as empty text. Nothing is kept between calls, so a caller holds the list and passes it back in.
 */
#include "expressaddress.h"

#include <QJsonValue>

namespace ExpressData {

namespace {
const char* const kTextKeys[] = {"id",      "order_photo_id", "name",   "phone",    "postcode",
                                 "address", "provinceid",     "cityid", "countyid", "province",
                                 "city",    "county",         "ison"};
}  // namespace

ExpressAddress readAddress(const QJsonObject& obj) {
    ExpressAddress a;
    for (const char* key : kTextKeys)
        a.insert(QString::fromLatin1(key), obj.value(QLatin1String(key)).toString());
    const QJsonValue use = obj.value(QLatin1String("is_use"));
    // Stored as text so that isFree can compare it: 2 becomes "2" (in use), 0 becomes "0" (free).
    a.insert(QStringLiteral("is_use"), QString::number(use.isDouble() ? use.toInt() : 0));
    return a;
}

bool hasOrderAddress(const QJsonObject& reply) {
    const QJsonValue address = reply.value(QStringLiteral("orderaddress"));
    return address.isObject() && !address.toObject().isEmpty();
}

QList<ExpressAddress> readAddresses(const QJsonArray& list) {
    QList<ExpressAddress> out;
    out.reserve(list.size());
    for (const QJsonValue& v : list)
        out << readAddress(v.toObject());
    return out;
}

QList<AreaEntry> readAreas(const QJsonValue& list) {
    QList<AreaEntry> out;
    for (const QJsonValue& v : list.toArray()) {
        const QJsonObject o = v.toObject();
        out << AreaEntry{o.value(QLatin1String("id")).toString(),
                         o.value(QLatin1String("areaname")).toString()};
    }
    return out;
}

AreaMap areaMap(const QList<AreaEntry>& areas) {
    AreaMap map;
    // An id listed twice keeps its later name.
    for (const AreaEntry& e : areas)
        map.insert(e.id, e.areaname);
    return map;
}

QString areaIdByName(const AreaMap& map, const QString& name) {
    // QMap walks the ids as text, so if "10" and "2" share a name, "10" is returned.
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        if (it.value() == name)
            return it.key();
    }
    return QString();
}

bool isAreaSet(const QString& id) {
    return !id.isEmpty() && id != QLatin1String("0");
}

bool isDefault(const ExpressAddress& a) {
    return a.value(QStringLiteral("ison")) == QLatin1String("1");
}

bool isFree(const ExpressAddress& a) {
    return a.value(QStringLiteral("is_use")) == QLatin1String("0");
}

QString fullAddress(const ExpressAddress& a) {
    // The four-argument arg() fills all places in one pass, so a "%1" typed in an address is not
    // replaced.
    return QStringLiteral("%1%2%3%4")
        .arg(a.value(QStringLiteral("province")), a.value(QStringLiteral("city")),
             a.value(QStringLiteral("county")), a.value(QStringLiteral("address")));
}

int rowOfId(const QList<ExpressAddress>& list, const QString& id) {
    // An address read without an id holds empty text, which an empty id would otherwise match.
    if (id.isEmpty())
        return -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).value(QStringLiteral("id")) == id)
            return i;
    }
    return -1;
}

int chosenRowAfterLoad(const QList<ExpressAddress>& list, const QString& keptId) {
    // With no id kept yet rowOfId gives -1, so the default is looked for.
    const int kept = rowOfId(list, keptId);
    if (kept >= 0)
        return kept;
    for (int i = 0; i < list.size(); ++i) {
        if (isDefault(list.at(i)))
            return i;
    }
    return -1;
}

FormBody orderAddressFields(bool withUid) {
    using F = OrderField;
    return withUid ? FormBody::forOrder(
                         {F::Token, F::OrderPhotoId, F::ShopId, F::CompanyId, F::Uid, F::OrderSampleInfoId})
                   : FormBody::forOrder(
                         {F::Token, F::OrderPhotoId, F::ShopId, F::CompanyId, F::OrderSampleInfoId});
}

}  // namespace ExpressData
