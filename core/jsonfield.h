// Reading single fields of a web-service reply. The service sends most fields as
// strings, but a field may come as a number, a flag, null, a nested object or not at
// all; each caller picks the reading its window gives such a field, so one reply field
// reads the same way wherever the same reading is asked for.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace JsonField {

// A string as it is. Any other type (number, bool, null, object, array) and a missing
// key read as "".
QString text(const QJsonValue& value);
QString text(const QJsonObject& obj, const char* key);
QString text(const QJsonObject& obj, const QString& key);

// A string as it is, or a number written as text with up to 17 significant digits, so
// whole numbers keep every digit (12 reads "12", 2.5 reads "2.5"). Any other type and
// a missing key read as "".
QString numberText(const QJsonValue& value);
QString numberText(const QJsonObject& obj, const char* key);
QString numberText(const QJsonObject& obj, const QString& key);

// A yes/no field: true only for the string "1"; the number 1, true and anything else
// read as false.
bool flag(const QJsonObject& obj, const char* key);
bool flag(const QJsonObject& obj, const QString& key);

}  // namespace JsonField
