// The order search by order number, as the search window asks it and as a submit asks
// it for its order: the one place its body is put together, and the finding of one
// order's record in its answer.
#pragma once

#include "formbody.h"
#include "orderrecord.h"

#include <QJsonObject>
#include <QString>

namespace OrderSearch {

// The body of the search by order number: token, uid, shopid, type 1, the number with
// its blanks around removed, companyid; the session's values as they are now.
FormBody byOrderNumber(const QString& number);

// The record of the order with this order_photo_id among the answer's orders, into
// record; false when the id is empty or the answer does not list that order.
bool recordOf(const QJsonObject& answer, const QString& orderPhotoId, OrderRecord* record);

}  // namespace OrderSearch
