// The sample studio's address books and product deliveries: kept for the run, refused
// where the service refuses (an address in use, unknown areas, no product), and the
// delivery given to products carried into the order goods lists.
#include "config.h"
#include "demostudio.h"
#include "formbody.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QtTest>

namespace {

// Posts address and delivery forms to the sample studio and compares both the replies and the
// state read directly through express(). order() supplies the fields that name an order, code()
// folds a reply into one string, and ids() reduces an address book to its ids. Every test starts
// its own StandInFixture, so its changes are gone afterwards and each begins with the same
// addresses. Within a test the steps build on each other and cannot be reordered.
FormBody order(const QString& id = "88001") {
    return FormBody()
        .add("token", Config::token)
        .add("order_photo_id", id)
        .add("shopid", "12")
        .add("companyid", "301");
}

// Result and message are compared in one go, as in "0:请选择产品"; a reply without a message ends at
// the colon.
QString code(const QJsonObject& o) {
    return o.value("code").toString() + ":" + o.value("message").toString();
}

// The order of the book is kept, so a comparison also notices an entry that has moved.
QStringList ids(const QJsonArray& book) {
    QStringList out;
    for (const QJsonValue& v : book)
        out << v.toObject().value("id").toString();
    return out;
}

}  // namespace

class TestDemoExpress : public QObject {
    Q_OBJECT

private slots:
    void areasAndMember() {
        StandInFixture standin(true);
        const QJsonObject book = postAndWait(Config::urlGetOrderAddress, order().add("uid", "5501"));
        QCOMPARE(book.value("code").toString(), QString("1"));
        QCOMPARE(book.value("provinces").toArray().size(), 4);
        QCOMPARE(book.value("orderaddress").toObject().value("id").toString(), QString("61"));
        QCOMPARE(ids(book.value("orderaddress_list").toArray()), (QStringList{"61", "62"}));
        // Order 88002 has no default address, and a missing or empty entry both read as an empty
        // object.
        QCOMPARE(postAndWait(Config::urlGetOrderAddress, order("88002")).value("orderaddress").toObject(),
                 QJsonObject());
        const QJsonArray cities =
            postAndWait(Config::urlGetCitys, FormBody().add("provinceid", "330000")).value("data").toArray();
        QCOMPARE(cities.first().toObject().value("areaname").toString(), QString("杭州市"));
        const QJsonArray districts =
            postAndWait(Config::urlGetCitys2, FormBody().add("cityid", "330100")).value("data").toArray();
        QCOMPARE(districts.size(), 3);
        // An unknown city gives an empty list of districts.
        QCOMPARE(postAndWait(Config::urlGetCitys2, FormBody().add("cityid", "1")).value("data").toArray(),
                 QJsonArray());
        const QJsonObject member =
            postAndWait(Config::urlXpSelectMember, order().add("phone", standin::DemoExpress::memberPhone()));
        QCOMPARE(
            member.value("result").toObject().value("memberdata").toObject().value("cityname").toString(),
            QString("深圳市"));
        // A phone number without a member is answered with code 0 and a message.
        QCOMPARE(code(postAndWait(Config::urlXpSelectMember, order().add("phone", "1"))),
                 QString("0:未找到会员"));
    }

    // The book starts with 61 and 62. The steps add 70, edit it, make it the default and delete
    // 62, which leaves 61 and 70.
    void bookKeptForTheRun() {
        StandInFixture standin(true);
        // The form is taken by value, so each call extends its own copy of order(). The name holds
        // an ampersand, which would split the field if the form were not encoded.
        auto address = [](FormBody b, const QString& county) {
            return b.add("name", "赵&六")
                .add("phone", "139")
                .add("postcode", "")
                .add("address", "路")
                .add("provinceid", "330000")
                .add("cityid", "330100")
                .add("countyid", county);
        };
        // An empty county is accepted, but 320508 is refused because it does not belong to city
        // 330100.
        QCOMPARE(code(postAndWait(Config::urlAddOrderAddressPost, address(order(), ""))),
                 QString("1:添加成功"));
        QCOMPARE(code(postAndWait(Config::urlAddOrderAddressPost, address(order(), "320508"))),
                 QString("0:区县不正确"));
        QJsonArray book = standin.studio()->express().addresses("88001");
        // One new id shows that the refused address left nothing behind.
        QCOMPARE(ids(book), (QStringList{"61", "62", "70"}));
        QCOMPARE(book.at(2).toObject().value("name").toString(), QString("赵&六"));
        QCOMPARE(book.at(2).toObject().value("city").toString(), QString("杭州市"));
        // Address 61 is in use by a product and stays fixed, while the new 70 may still be
        // changed.
        QCOMPARE(
            code(postAndWait(Config::urlEditOrderAddressPost, address(order(), "330106").add("id", "61"))),
            QString("0:地址已被产品使用，不可修改"));
        QCOMPARE(
            code(postAndWait(Config::urlEditOrderAddressPost, address(order(), "330106").add("id", "70"))),
            QString("1:修改成功"));
        QCOMPARE(standin.studio()->express().addresses("88001").at(2).toObject().value("county").toString(),
                 QString("西湖区"));
        // Only the code is compared here; the wording of the message is left open.
        QCOMPARE(code(postAndWait(Config::urlSetOrderAddressIsOn, order().add("id", "70"))).left(1),
                 QString("1"));
        // The book is fetched again because the earlier array is a snapshot. There is one default
        // at a time: setting 70 to "1" turns 61 to "0".
        book = standin.studio()->express().addresses("88001");
        QCOMPARE(book.at(0).toObject().value("ison").toString(), QString("0"));
        QCOMPARE(book.at(2).toObject().value("ison").toString(), QString("1"));
        // Losing the default does not free address 61; being used by a product is what blocks the
        // deletion.
        QCOMPARE(code(postAndWait(Config::urlDelOrderAddress, order().add("id", "61"))),
                 QString("0:地址已被产品使用，不可删除"));
        QCOMPARE(code(postAndWait(Config::urlDelOrderAddress, order().add("id", "62"))),
                 QString("1:删除成功"));
        QCOMPARE(ids(standin.studio()->express().addresses("88001")), (QStringList{"61", "70"}));
    }

    void deliveryReachesOrderGoods() {
        StandInFixture standin(true);
        // 7001 is a product of its own and 7031 a part inside the set 7003; one request gives both
        // of them address 62.
        QCOMPARE(code(postAndWait(Config::urlAddOrderGoodsAddress, order()
                                                                       .add("orderid", "158001")
                                                                       .add("order_address_id", "62")
                                                                       .add("ordergoodsids", "7001,7031"))),
                 QString("1:设置快递地址成功"));
        QCOMPARE(code(postAndWait(Config::urlAddOrderGoodsAddress,
                                  order().add("order_address_id", "62").add("ordergoodsids", ""))),
                 QString("0:请选择产品"));
        // This marks 7002 for pick-up, which applyDelivery must later turn into a cleared address.
        QCOMPARE(code(postAndWait(Config::urlSetOrderGoodsEms,
                                  order().add("orderid", "1").add("ordergoodsids", "7002"))),
                 QString("1:已设为自取"));
        // The address now in use is no longer free.
        QCOMPARE(standin.studio()->express().addresses("88001").at(1).toObject().value("is_use").toInt(), 1);
        // The list is built with the opposite of what was just set: 7001 without delivery, 7002
        // with one. Both must therefore be overwritten, and 7031 is placed in son_good to test the
        // nested level.
        QJsonObject goods{
            {"ordergoods3",
             QJsonArray{
                 QJsonObject{{"id", "7001"}, {"isems", "0"}},
                 QJsonObject{{"id", "7002"}, {"isems", "1"}, {"orderaddress", QJsonObject{{"id", "61"}}}},
                 QJsonObject{{"id", "7003"}, {"son_good", QJsonArray{QJsonObject{{"id", "7031"}}}}}}}};
        // The goods object is changed in place, so the list is read from it only after this call.
        standin.studio()->express().applyDelivery("88001", goods);
        const QJsonArray list = goods.value("ordergoods3").toArray();
        QCOMPARE(list.at(0).toObject().value("isems").toString(), QString("1"));
        QCOMPARE(list.at(0).toObject().value("orderaddress").toObject().value("name").toString(),
                 QString("李芳"));
        // Pick-up resets isems to "0" and also removes the old address 61, so no stale address
        // stays on the product.
        QCOMPARE(list.at(1).toObject().value("isems").toString(), QString("0"));
        QCOMPARE(list.at(1).toObject().value("orderaddress").toObject(), QJsonObject());
        // The part gets the address itself, not only the set that holds it.
        const QJsonObject sub = list.at(2).toObject().value("son_good").toArray().at(0).toObject();
        QCOMPARE(sub.value("orderaddress").toObject().value("county").toString(), QString("姑苏区"));
    }
};

QTEST_MAIN(TestDemoExpress)
#include "tst_demoexpress.moc"
