// The one builder of form-encoded request bodies. Fields keep the order they are
// added in; every value is percent-encoded once as UTF-8, so "&", "=", "+", "%" and
// Chinese text reach the web service intact while plain ASCII ids, numbers and dates
// go out byte-identical.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class FormBody {
public:
    FormBody& add(const QString& key, const QString& value);
    FormBody& add(const QString& key, const char* value) { return add(key, QString::fromUtf8(value)); }
    FormBody& add(const QString& key, qlonglong value) { return add(key, QString::number(value)); }
    FormBody& add(const QString& key, int value) { return add(key, QString::number(value)); }

    QByteArray toByteArray() const;
    // "key: value\n key2: value2", with the values of password and token masked.
    QString debugText() const;
    const QList<QPair<QString, QString>>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    // Masks the values of "password" and "token" in an encoded body or a URL query.
    static QString masked(const QString& encoded);
    static bool isSecretKey(const QString& key);

private:
    QList<QPair<QString, QString>> m_fields;
};
