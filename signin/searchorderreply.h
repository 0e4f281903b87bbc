// The order search reply read into records. A search may bring a hundred thousand
// orders, so the window reads the reply on a worker: nothing here touches a widget or
// Config, and the result is handed to the GUI thread whole.
#pragma once

#include "httprequest.h"
#include "orderrecord.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <atomic>

struct SearchOrderReply {
    // Ok or Refused for a JSON object (by its "code"), NotJson for any other body.
    // The network error is the window's to handle before the body is read.
    ReplyCheck::Outcome outcome = ReplyCheck::NotJson;
    // The reply's top-level values without its "order" array (the feature switches,
    // "iscomboname", "message"...): the records below hold the orders, and keeping the
    // array too would keep the whole parsed reply alive beside them.
    QJsonObject object;
    // For Ok, the elements of "order" in array order (anything else than an array reads
    // as no order). Equal texts of different orders share one string, so a long list
    // costs little more than its distinct texts.
    QList<OrderRecord> orders;
    QString parseError;      // why a body is not a JSON object, for the debug log
    bool cancelled = false;  // stopped on request; the rest of the result is incomplete

    // Safe on any thread. cancel, when given, is polled while the orders are read.
    static SearchOrderReply read(const QByteArray& body, const std::atomic<bool>* cancel = nullptr);
};
