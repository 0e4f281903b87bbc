// The sample studio's express addresses and the delivery of each order product, kept
// for the run: the order address books with their defaults, the province, city and
// district lists, one member found by phone, and the express or self pick-up setting
// that the address windows give products. The order goods answer reads the delivery
// through applyDelivery.
#pragma once

#include "standin.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>

namespace standin {

class DemoExpress {
public:
    DemoExpress();

    void install(Server& server);

    // The address book of an order as getorderaddress lists it now.
    QJsonArray addresses(const QString& orderPhotoId) const;
    // Sets "isems" and "orderaddress" of every product and sub-product of an order goods
    // "order" object (its "ordergoods3") that the address windows have given a delivery;
    // the sub-products of a set without a delivery of their own go with the set.
    void applyDelivery(const QString& orderPhotoId, QJsonObject& order) const;
    // The products panel's express flag of a product of an order: a delivery given to it
    // keeps its address and takes the flag; a product going by express without an
    // address (hasAddress false, or a delivery without one) goes to the order's address
    // (orderAddress), which is then in use. With an empty address book it keeps none.
    void setExpressFlag(const QString& orderPhotoId, const QString& orderGoodsId, bool isEms,
                        bool hasAddress);
    // The delivery given to one product: {"isems", "orderaddress"}; empty when none was.
    QJsonObject delivery(const QString& orderPhotoId, const QString& orderGoodsId) const;

    // The order's express address as the order-address reply names it: its default
    // address, else its first; empty when the book holds none.
    QJsonObject orderAddress(const QString& orderPhotoId) const;

    // The phone number of the sample member that the member lookup finds.
    static const char* memberPhone() { return "13900002222"; }

private:
    QJsonObject addressReply(const QString& orderPhotoId) const;

    mutable QMutex m_mutex;
    QMap<QString, QJsonArray> m_addresses;                 // by order_photo_id
    QMap<QString, QMap<QString, QJsonObject>> m_delivery;  // by order_photo_id, then order-goods id
    int m_nextId = 70;
};

}  // namespace standin
