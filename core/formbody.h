// The one builder of form-encoded request bodies. Fields keep the order they are
// added in; every value is percent-encoded once as UTF-8, so "&", "=", "+", "%" and
// Chinese text reach the web service intact while plain ASCII ids, numbers and dates
// go out byte-identical.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <initializer_list>

// The fields of the open session and order that requests about an order begin with.
// Each names one key and the session value sent under it; a request lists the ones it
// sends in its own order.
enum class OrderField {
    Token,              // "token": the fixed API token
    Uid,                // "uid": the signed-in staff member (Config::managerId)
    CompanyId,          // "companyid"
    SuperId,            // "superid": the company id under the key some requests use
    ShopId,             // "shopid"
    OrderId,            // "orderid"
    OrderPhotoId,       // "order_photo_id"
    OrderSampleInfoId,  // "order_sample_infoid"
    Version             // "version": the client's version
};

class FormBody {
public:
    // A body beginning with the given order fields, in exactly the given order, each
    // with its current session value; the caller adds its own fields after them.
    static FormBody forOrder(std::initializer_list<OrderField> fields);
    FormBody& add(OrderField field);
    // The key and the current value of one order field.
    static QString keyOf(OrderField field);
    static QString valueOf(OrderField field);

    FormBody& add(const QString& key, const QString& value);
    FormBody& add(const QString& key, const char* value) { return add(key, QString::fromUtf8(value)); }
    FormBody& add(const QString& key, qlonglong value) { return add(key, QString::number(value)); }
    FormBody& add(const QString& key, int value) { return add(key, QString::number(value)); }

    QByteArray toByteArray() const;
    // "key: value\n key2: value2", with the values of password and token masked.
    QString debugText() const;
    const QList<QPair<QString, QString>>& fields() const { return m_fields; }
    bool isEmpty() const { return m_fields.isEmpty(); }

    // Masks the values of "password" and "token" in an encoded body, a URL or a text that
    // quotes one (a reply's error text). Every logged URL, body and error text goes
    // through here.
    static QString masked(const QString& encoded);
    static bool isSecretKey(const QString& key);

private:
    QList<QPair<QString, QString>> m_fields;
};
