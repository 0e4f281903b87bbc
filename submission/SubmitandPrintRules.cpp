/*
 * Turns order replies, choices and dates into the values and warning texts of the submit dialog.
 * The functions keep no state, so they can be called in any order. deliveryDateRefusal answers
 * with a warning where empty means accepted, while retouchDayAllowed answers yes or no and leaves
 * the wording to retouchRefusalText.
 */
#include "SubmitandPrintRules.h"

#include "calendarpicker.h"
#include "cents.h"
#include "image.h"
#include "orderpaths.h"
#include "sharefolder.h"

#include <QDate>
#include <QDateTime>
#include <QJsonValue>

#include <algorithm>

namespace SubmitRules {

qint64 number(const QJsonObject& obj, const QString& key) {
    const QJsonValue value = obj.value(key);
    // The cut is toward zero: 12.9 gives 12 and -12.9 gives -12. A number sent as the string "12"
    // gives 0.
    return value.isDouble() ? qint64(value.toDouble()) : 0;
}

QString dateButtonText(const QString& date, const QString& caption) {
    // With just one of the two set the blank stays, so a date without a caption ends in a space.
    if (date.isEmpty() && caption.isEmpty())
        return QString();
    return date + QLatin1Char(' ') + caption;
}

int choiceIndex(const QString& code) {
    if (code == QLatin1String("3"))
        return 0;
    if (code == QLatin1String("1"))
        return 1;
    if (code == QLatin1String("2"))
        return 2;
    return -1;
}

QStringList rejectedJpgNames(const QString& orderBase) {
    QStringList names;
    if (orderBase.isEmpty())
        return names;
    QStringList files;
    ShareFolder(orderBase).list(OrderPaths::albumFolderName(UNUSED), &files, QByteArray(), true);
    for (const QString& name : qAsConst(files)) {
        if (name.contains(QLatin1String(".jpg"), Qt::CaseInsensitive))
            names << name;
    }
    // Names that differ in case alone compare as equal, and std::sort leaves their order among
    // themselves open.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    return names;
}

QString deliveryDateRefusal(const QString& date, const QString& today, const QString& urgentDate) {
    if (date.isEmpty())
        return QString();
    // Today is tested first: with today 2024-05-03 and urgent date 2024-05-05, the date 2024-05-01
    // gets this warning and not the urgent one.
    if (isDateBefore(date, today))
        return QStringLiteral("发货日期不得早于当前日期");
    if (!urgentDate.isEmpty() && isDateBefore(date, urgentDate))
        return QStringLiteral("发货日期不得早于加急日期");
    return QString();
}

bool retouchDayAllowed(const QString& date, qint64 earliest, qint64 latest) {
    const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return false;
    // The day counts by its first second, so an earliest of 10:00 refuses that same day, while a
    // latest of 00:00 still admits its day.
    const qint64 seconds = QDateTime(day, QTime(0, 0), Qt::LocalTime).toSecsSinceEpoch();
    return seconds >= earliest && seconds <= latest;
}

QString retouchRefusalText(const QString& orderMessage) {
    return orderMessage.isEmpty() ? QStringLiteral("看精修日期不在可选时间范围内") : orderMessage;
}

QRegularExpression amountPattern() {
    return Cents::typedPattern();
}

QString retouchReviewText(const QString& date, const QString& slotCaption, const QString& wayCode) {
    QString way;
    // The cases are button positions, not codes: code "3" arrives here as 0. An unknown code gives
    // -1 and leaves the label with nothing after it.
    switch (choiceIndex(wayCode)) {
        case 0:
            way = QStringLiteral("未定");
            break;
        case 1:
            way = QStringLiteral("在线看");
            break;
        case 2:
            way = QStringLiteral("到店看");
            break;
        default:
            break;
    }
    return date + QLatin1Char(' ') + slotCaption + QStringLiteral("    看精修方式:") + way;
}

QString recipientAddress(const QJsonObject& order) {
    QString address;
    // toObject turns a missing region into an empty object, which adds nothing to the address.
    for (const char* key : {"provinceid", "cityid", "areaid"})
        address += text(order.value(QString::fromLatin1(key)).toObject(), QStringLiteral("areaname"));
    return address + text(order, QStringLiteral("address"));
}

}  // namespace SubmitRules
