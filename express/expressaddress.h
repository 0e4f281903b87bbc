// The order's express recipient addresses and the province, city and district lists,
// as the web service sends them, with their readers. The address windows and the
// submit dialog all read these replies through here.
#pragma once

#include "formbody.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>

// One address of the order, keyed by the reply's JSON key names: "id",
// "order_photo_id", "name", "phone", "postcode", "address", "provinceid", "cityid",
// "countyid", "province", "city", "county", "ison" ("1" = the order's default) and
// "is_use" ("0" while no product uses it; sent as a JSON number, held as text).
using ExpressAddress = QMap<QString, QString>;

// One entry of an area list: the id sent back to the service and the name shown.
struct AreaEntry {
    QString id;
    QString areaname;
};

// Area id to area name, ordered by id as text: the lookup a picker's text goes through.
using AreaMap = QMap<QString, QString>;

namespace ExpressData {

// Every key but "is_use" is read as a JSON string (another type reads as empty text);
// "is_use" as an integer (a value that is no number reads as 0).
ExpressAddress readAddress(const QJsonObject& obj);
// Whether the order-address reply names the order's express address: its
// "orderaddress" is an object with at least one key (missing, empty or of another
// JSON type: none).
bool hasOrderAddress(const QJsonObject& reply);
// "orderaddress_list" of the order-address reply, in reply order.
QList<ExpressAddress> readAddresses(const QJsonArray& list);
// An area list ("provinces", "data", "citys", "areaid"); a value that is no array
// gives an empty list.
QList<AreaEntry> readAreas(const QJsonValue& list);
AreaMap areaMap(const QList<AreaEntry>& areas);
// The first id, in id order, whose name is this text; empty when none is.
QString areaIdByName(const AreaMap& map, const QString& name);

// An area id that names an area: neither empty nor "0".
bool isAreaSet(const QString& id);
// The default address: "ison" is "1".
bool isDefault(const ExpressAddress& a);
// Not used by any product: only then may it be edited or deleted.
bool isFree(const ExpressAddress& a);
// The address as one line: province, city, district and street address.
QString fullAddress(const ExpressAddress& a);

// The row of the address with this id, -1 when the list holds none (or id is empty).
int rowOfId(const QList<ExpressAddress>& list, const QString& id);
// The row an address book chooses after a (re)load: the address kept by id while it
// is still listed, else the first default address, else none (-1).
int chosenRowAfterLoad(const QList<ExpressAddress>& list, const QString& keptId);

// The fields the order-address request and the address editor's requests begin with:
// "token", "order_photo_id", "shopid", "companyid", "order_sample_infoid". With
// withUid, "uid" (the staff member) goes between "companyid" and "order_sample_infoid",
// as the submit dialog sends it.
FormBody orderAddressFields(bool withUid = false);

}  // namespace ExpressData
