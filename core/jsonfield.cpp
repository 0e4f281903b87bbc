/*
 * Reads one JSON value as text or as a yes/no answer. The forms taking an object look the key up
 * and pass on the value found; a missing key arrives as an undefined value, which fails the type
 * checks and ends as an empty text.
 */
#include "jsonfield.h"

namespace JsonField {

QString text(const QJsonValue& value) {
    return value.isString() ? value.toString() : QString();
}

QString text(const QJsonObject& obj, const char* key) {
    return text(obj.value(QLatin1String(key)));
}

QString text(const QJsonObject& obj, const QString& key) {
    return text(obj.value(key));
}

QString numberText(const QJsonValue& value) {
    // 17 digits keep each double distinct, so 0.1 reads "0.10000000000000001".
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 17);
    return text(value);
}

QString numberText(const QJsonObject& obj, const char* key) {
    return numberText(obj.value(QLatin1String(key)));
}

QString numberText(const QJsonObject& obj, const QString& key) {
    return numberText(obj.value(key));
}

bool flag(const QJsonObject& obj, const char* key) {
    return text(obj, key) == QLatin1String("1");
}

bool flag(const QJsonObject& obj, const QString& key) {
    return text(obj, key) == QLatin1String("1");
}

}  // namespace JsonField
