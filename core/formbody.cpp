/*
 * Gathers key and value pairs in a list and renders it in two ways: toByteArray encodes the values
 * for sending, debugText leaves them readable but masks the secrets. Order fields are turned into
 * a key and a Config value at the moment they are added, so a later change of the session does not
 * reach a body already built. masked needs no body: it works on text that is already encoded.
 */
#include "formbody.h"

#include "config.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
// Keys that stay readable; only values are encoded (the web service's keys are plain ASCII).
QByteArray encodeValue(const QString& value) {
    // Letters, digits and "-._~" pass unchanged and a space becomes "%20", not "+": "a b&c" gives
    // "a%20b%26c".
    return QUrl::toPercentEncoding(value);
}
const char* const kMask = "***";
}  // namespace

// A key added twice is sent twice; nothing is replaced or merged.
FormBody& FormBody::add(const QString& key, const QString& value) {
    m_fields.append({key, value});
    return *this;
}

QByteArray FormBody::toByteArray() const {
    QByteArray out;
    for (int i = 0; i < m_fields.size(); ++i) {
        // The separator goes before every field but the first, so an empty body gives an empty
        // array.
        if (i)
            out += '&';
        out += m_fields[i].first.toUtf8();
        out += '=';
        out += encodeValue(m_fields[i].second);
    }
    return out;
}

// The whole key must match, in either case: "Token" is secret, "token2" is not.
bool FormBody::isSecretKey(const QString& key) {
    return key.compare(QLatin1String("password"), Qt::CaseInsensitive) == 0 ||
           key.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0;
}

QString FormBody::debugText() const {
    QStringList lines;
    for (const auto& f : m_fields)
        lines << f.first + QStringLiteral(": ") + (isSecretKey(f.first) ? QString(kMask) : f.second);
    return lines.join(QStringLiteral("\n "));
}

QString FormBody::masked(const QString& encoded) {
    // A value ends at the next field or at white space: an error text quotes the URL
    // and goes on after it (" - server replied: ...").
    static const QRegularExpression secret(QStringLiteral("((?:^|[&?\\s])(?:password|token)=)[^&\\s]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = encoded;
    // Group 1 puts back the separator and the key as they were written: "?Token=abc&uid=7" becomes
    // "?Token=***&uid=7".
    out.replace(secret, QStringLiteral("\\1") + kMask);
    return out;
}

QString FormBody::keyOf(OrderField field) {
    switch (field) {
        case OrderField::Token:
            return QStringLiteral("token");
        case OrderField::Uid:
            return QStringLiteral("uid");
        case OrderField::CompanyId:
            return QStringLiteral("companyid");
        case OrderField::SuperId:
            return QStringLiteral("superid");
        case OrderField::ShopId:
            return QStringLiteral("shopid");
        case OrderField::OrderId:
            return QStringLiteral("orderid");
        case OrderField::OrderPhotoId:
            return QStringLiteral("order_photo_id");
        case OrderField::OrderSampleInfoId:
            return QStringLiteral("order_sample_infoid");
        case OrderField::Version:
            return QStringLiteral("version");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

QString FormBody::valueOf(OrderField field) {
    switch (field) {
        case OrderField::Token:
            return Config::token;
        case OrderField::Uid:
            return Config::managerId;
        case OrderField::CompanyId:
        case OrderField::SuperId:
            return Config::companyId;
        case OrderField::ShopId:
            return Config::shopId;
        case OrderField::OrderId:
            return Config::orderId;
        case OrderField::OrderPhotoId:
            return Config::orderPhotoId;
        case OrderField::OrderSampleInfoId:
            return Config::orderSampleInfoId;
        case OrderField::Version:
            return Config::version;
    }
    return QString();
}

FormBody& FormBody::add(OrderField field) {
    return add(keyOf(field), valueOf(field));
}

FormBody FormBody::forOrder(std::initializer_list<OrderField> fields) {
    FormBody body;
    for (OrderField field : fields)
        body.add(field);
    return body;
}
