// What the package-change window shows and sends, apart from its widgets: the order
// information grid and its texts, the payment records, the three product lists of the
// order's package, which rows offer which action, and the bodies of the window's
// requests. Plain functions, tested without a window.
#pragma once

#include "formbody.h"
#include "product.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One payment of the order, from one element of the order information's "payfor".
struct OrderPayRecord {
    QString type;
    QString paymentname;
    QString payfor;
    QString paytype;
    QString createtime;
    QString servicetimes;
};

namespace PackageChange {

// The fields of the grid, in grid order (row by row, left to right).
enum Info {
    OrderNumber,
    OrderType,
    ServiceTimes,
    WomanName,
    ManName,
    BabyName,
    ComboName,
    ShopName,
    BookTime,
    Photographer,
    MakeUp,
    Teaser,
    SelectDate,
    SampleTime,
    Selector,
    Retoucher,
    FineRetoucher,
    Designer,
    OrderPrice,
    OrderDue,
    OrderDebt,
    SecondSales,
    SecondSalesDebt,
    PhotoCount,
    FinePhotoCount,
    AlbumPhotoCount,
    InfoCount
};

// One field of the order information grid: its caption and where it sits.
struct InfoField {
    const char* caption;  // "订单号："
    int row;
    int column;  // the caption's column; the value is in the next one
};

// The captions and places of the grid's fields, by Info; the baby's name is listed
// whatever the photo type.
const QList<InfoField>& infoFields();
// Whether the grid holds the field: the baby's name only when the photo type is "3".
bool showsInfoField(int field, const QString& photoType);
// The text of a field from the reply's "order" object: a string value as it is, a
// missing value or one of another JSON type empty; the sample time as "hour:minute";
// the two debts as exact differences in cents with two decimals.
QString infoText(int field, const QJsonObject& order);

// The payments of a reply: its top-level "payfor" array, in order; an element that is
// no object gives a record of empty fields.
QList<OrderPayRecord> readPayRecords(const QJsonObject& reply);

// The three lists of a list reply's "order" object, each set followed by its
// sub-products: the package ("ordergoods0"), the products taken out of it
// ("ordergoods1") and the products added during the selection ("ordergoods2").
struct Lists {
    QList<Product> package;
    QList<Product> removed;
    QList<Product> added;
};
Lists readLists(const QJsonObject& reply);

// A package row can be deleted or replaced when it is no sub-product and belongs to
// the order's current service.
bool packageRowChangeable(const Product& p, const QString& serviceTimes);
// What 确认 hands to the product panel: the package, then the added products, sub-
// products included; the removed products are not part of it.
QList<Product> confirmedProducts(const Lists& lists);

// ---- request bodies, fields in the order the service reads them ----
FormBody orderInfoBody();
FormBody listBody();
// Moves a package product out of the package (type 1) or back into it (type 2).
FormBody changeBody(const QString& orderGoodsId, int type);
// Deletes a product added during the selection.
FormBody deleteAddedBody(const QString& orderGoodsId);
FormBody remarkBody(const QString& orderGoodsId, const QString& remark);

}  // namespace PackageChange
