// What the urgency window reads, decides and sends, apart from its widgets: its own
// reading of the order's package list, marking and unmarking, the checks before a
// confirmation and the bodies of its requests. Plain functions, tested without a window.
#pragma once

#include "formbody.h"
#include "product.h"
#include "urgencystate.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace Urgency {

// The window's list from a products reply: one record per entry of
// "order"."ordergoods0", in order, each read by Product::parseUrgencyGoods. The other
// product lists of the reply are not read.
QList<Product> readProducts(const QJsonObject& reply);

// Sets isurgent ("1" or "0") on every product of the list that has not gone to the
// factory; a product sent keeps its value, whatever asks for the change.
void markAll(QList<Product>& products, bool urgent);

// One change of the urgent marks made by the user: a product's box (id set), or every
// product at once (id empty: the all/none button, the calendar's clear).
struct UrgencyEdit {
    QString id;
    bool urgent = false;
};

// Makes the user's changes, in the order they were made, on a list that came after
// them (the window's own load answering late), so what the user ticked stands. A box
// change for a product the list does not hold, or one sent to the factory, changes
// nothing.
void replay(QList<Product>& products, const QList<UrgencyEdit>& edits);

// The all/none button's label: "取消加急" once every product is urgent, else "全套加急".
QString allButtonText(UrgencyState::Value state);

// The date field: the date, one space, the slot's caption (a single space when both
// are empty).
QString dateFieldText(const QString& date, const QString& caption);

// Why a confirmation may not be posted, empty when it may: no urgent product while a
// slot caption is set gives "请选择要加急的产品"; urgent products with an empty date field
// or an empty caption give "请选择加急日期和时间段".
QString confirmRefusal(UrgencyState::Value state, const QString& urgentIds, const QString& areaText,
                       const QString& dateField);

// The order detail (orderdetail) the window reads the kept urgent date and slot from.
FormBody orderDetail();
// The order's urgency (updategoodstatus2): "isall" "1" when every product is urgent,
// the urgent date, the urgent ids joined by "," and the slot id.
FormBody post(bool all, const QString& urgentDate, const QString& urgentIds, const QString& areaId);

}  // namespace Urgency
