// The widget-free rules of the submit dialog: how the order-detail reply is read, how
// a date button shows its choice, which dates the dialog accepts, which rejected files
// it reports and what an amount field takes.
#pragma once

#include "jsonfield.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace SubmitRules {

// A text of the reply: a JSON string, else empty (missing key or another JSON type).
using JsonField::text;
// A number of the reply: a JSON number cut to a whole number, else 0.
qint64 number(const QJsonObject& obj, const QString& key);

// What a date button shows: the date, one blank and the slot caption; nothing when
// both are empty.
QString dateButtonText(const QString& date, const QString& caption);

// The position of a three-way choice in its group from the code the service uses:
// "3" the first button, "1" the second, "2" the third; -1 for any other code.
int choiceIndex(const QString& code);

// The names of the files in the rejected folder ("汰片/") of the order whose folder is
// orderBase, whose name holds ".jpg" in any letter case, as they are on disk, in name
// order ignoring case. Listed through the order's folder: a rejected folder that is a
// link, and a link or a folder in it, count as none. A missing folder has none.
QStringList rejectedJpgNames(const QString& orderBase);

// The warning that refuses a delivery date ("yyyy-MM-dd"), or an empty text when the
// date is accepted: not before today, and not before the urgent date when there is one.
// A cleared (empty) date is always accepted.
QString deliveryDateRefusal(const QString& date, const QString& today, const QString& urgentDate);

// Whether a retouch-review day, taken at local midnight in seconds since 1970-01-01
// UTC, lies within [earliest, latest] (both inclusive). A day that is no date is refused.
bool retouchDayAllowed(const QString& date, qint64 earliest, qint64 latest);
// The warning for a refused retouch-review day: the order's own message, or a
// general one when the order gives none.
QString retouchRefusalText(const QString& orderMessage);

// What an amount field takes: a typed amount (Cents::isTyped) or nothing. A digit comes
// first, so "." can never stand in the field; a number with at most two decimals, no
// sign or exponent, converts to whole cents exactly.
QRegularExpression amountPattern();

// The production sheet's retouch review: the date, one blank, the slot caption, then
// "    看精修方式:" and the way ("3" 未定, "1" 在线看, "2" 到店看, anything else nothing).
QString retouchReviewText(const QString& date, const QString& slotCaption, const QString& wayCode);
// The recipient's address of the order detail: the "areaname" of its objects
// "provinceid", "cityid" and "areaid", then "address", run together.
QString recipientAddress(const QJsonObject& order);

}  // namespace SubmitRules
