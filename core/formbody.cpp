#include "formbody.h"

#include <QRegularExpression>
#include <QUrl>

namespace {
// Keys that stay readable; only values are encoded (the web service's keys are plain ASCII).
QByteArray encodeValue(const QString& value) { return QUrl::toPercentEncoding(value); }
const char* const kMask = "***";
}  // namespace

FormBody& FormBody::add(const QString& key, const QString& value) {
    m_fields.append({key, value});
    return *this;
}

QByteArray FormBody::toByteArray() const {
    QByteArray out;
    for (int i = 0; i < m_fields.size(); ++i) {
        if (i)
            out += '&';
        out += m_fields[i].first.toUtf8();
        out += '=';
        out += encodeValue(m_fields[i].second);
    }
    return out;
}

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
    static const QRegularExpression secret(QStringLiteral("((?:^|[&?])(?:password|token)=)[^&]*"),
                                           QRegularExpression::CaseInsensitiveOption);
    QString out = encoded;
    out.replace(secret, QStringLiteral("\\1") + kMask);
    return out;
}
