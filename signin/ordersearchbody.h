// The order search by order number, as the search window asks it and as a submit whose
// answer was lost asks again for its order: the one place its body is put together, and
// the reading of one order's lock from its answer.
#pragma once

#include "formbody.h"

#include <QJsonObject>
#include <QString>

namespace OrderSearch {

// The body of the search by order number: token, uid, shopid, type 1, the number with
// its blanks around removed, companyid; the session's values as they are now.
FormBody byOrderNumber(const QString& number);

// What an order search answer says of one order's lock.
enum class Lock { Unknown, Locked, Unlocked };
// The lock of the order with this order_photo_id among the answer's orders; Unknown
// when the answer does not list it.
Lock lockOf(const QJsonObject& answer, const QString& orderPhotoId);

}  // namespace OrderSearch
