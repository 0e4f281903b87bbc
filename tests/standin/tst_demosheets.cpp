// What the sample studio answers the sheets and the order list after the client has
// sent its changes: the production sheet's recipient, consumption statement and
// consultant, the order list's selection date and consultant after a submit, the
// customers in their own fields, and the express-fee data listing every product going
// by express with its address.
#include "config.h"
#include "demostudio.h"
#include "formbody.h"
#include "standinfixture.h"

#include <QDate>
#include <QJsonArray>
#include <QtTest>

namespace {

FormBody order(const QString& id = "88001") {
    return FormBody()
        .add("token", Config::token)
        .add("order_photo_id", id)
        .add("shopid", "12")
        .add("companyid", "301")
        .add("uid", "5501");
}

QString code(const QJsonObject& o) {
    return o.value("code").toString() + ":" + o.value("message").toString();
}

QString text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

// The order detail as the submit dialog asks for it after the submit.
QJsonObject detail(const QString& id = "88001") {
    return postAndWait(Config::urlOrderDetail, order(id).add("order_sample_infoid", "1"));
}

// The recipient line of the production sheet: name, phone, then province, city,
// county and street as one text, the way the sheet joins them.
QStringList recipient(const QJsonObject& reply) {
    const QJsonObject o = reply.value("order").toObject();
    auto area = [&o](const char* key) {
        return o.value(QLatin1String(key)).toObject().value("areaname").toString();
    };
    return {text(o, "sjrname"), text(o, "sjrphone"),
            area("provinceid") + area("cityid") + area("areaid") + text(o, "address")};
}

// The order search record of an order number.
QJsonObject listed(const QString& number) {
    const QJsonObject reply = postAndWait(Config::urlOrderMessage, FormBody()
                                                                       .add("token", Config::token)
                                                                       .add("uid", "5501")
                                                                       .add("shopid", "12")
                                                                       .add("type", "1")
                                                                       .add("orderpayforkey", number)
                                                                       .add("companyid", "301"));
    return reply.value("order").toArray().first().toObject();
}

}  // namespace

class TestDemoSheets : public QObject {
    Q_OBJECT

private slots:
    // The recipient is the address the order goes to: the book's default, and the new
    // default once the client has set another one.
    void recipientFollowsTheChosenAddress() {
        StandInFixture standin(true);
        QCOMPARE(recipient(detail()),
                 (QStringList{"王小明", "13800001111", "浙江省杭州市西湖区文三路 90 号"}));
        QCOMPARE(code(postAndWait(Config::urlAddOrderAddressPost, order()
                                                                      .add("name", "赵六")
                                                                      .add("phone", "13600000000")
                                                                      .add("postcode", "210000")
                                                                      .add("address", "中山路 5 号")
                                                                      .add("provinceid", "320000")
                                                                      .add("cityid", "320100")
                                                                      .add("countyid", "320106"))),
                 QString("1:添加成功"));
        QCOMPARE(code(postAndWait(Config::urlSetOrderAddressIsOn, order().add("id", "70"))).left(1),
                 QString("1"));
        QCOMPARE(recipient(detail()), (QStringList{"赵六", "13600000000", "江苏省南京市鼓楼区中山路 5 号"}));
        // An order without an address names no recipient.
        QCOMPARE(recipient(detail("88002")), (QStringList{"", "", ""}));
    }

    void statementFollowsTheSavedOne() {
        StandInFixture standin(true);
        const QString first = text(detail().value("order").toObject(), "consumption_statement");
        QCOMPARE(first, standin.studio()->consumptionStatement("88001"));
        QVERIFY(first.contains(QStringLiteral("套系")));
        const QString saved = QStringLiteral("只加印一张 6寸\n已付清");
        QCOMPARE(
            code(postAndWait(Config::urlUpdateConsumptionStatement,
                             order().add("order_sample_infoid", "1").add("consumption_statement", saved))),
            QString("1:保存成功"));
        QCOMPARE(text(detail().value("order").toObject(), "consumption_statement"), saved);
        QCOMPARE(text(standin.studio()->sheetOrderDetail("88001").value("order").toObject(),
                      "consumption_statement"),
                 saved);
    }

    // The consultant chosen in the submit is the sheet's (order and service alike) and
    // the order list's, with the submit's day as the selection's completion.
    void consultantFollowsTheSubmit_data() {
        QTest::addColumn<QString>("role12");
        QTest::addColumn<QString>("name");
        QTest::newRow("王选片") << "5502" << QStringLiteral("王选片");
        QTest::newRow("刘选片") << "5503" << QStringLiteral("刘选片");
        QTest::newRow("请选择") << "0" << QString();
    }
    void consultantFollowsTheSubmit() {
        QFETCH(QString, role12);
        QFETCH(QString, name);
        StandInFixture standin(true);
        auto consultants = [](const QJsonObject& reply) {
            return QStringList{text(reply.value("order").toObject(), "selectphoto"),
                               text(reply.value("servicetime").toArray().first().toObject(), "role12name")};
        };
        // Nobody before the first submit of an open order; the locked order's own consultant.
        QCOMPARE(consultants(detail()), (QStringList{"", ""}));
        QCOMPARE(consultants(detail("88002")), (QStringList{"李选片", "李选片"}));
        QJsonObject row = listed("DD20240001");
        QCOMPARE((QStringList{text(row, "role12finish"), text(row, "role12"), text(row, "islock")}),
                 (QStringList{"", "", "0"}));

        QCOMPARE(code(postAndWait(Config::urlUpdateGetPhotoDate2,
                                  order().add("role12", role12).add("isems", "0"))),
                 QString("1:提交成功"));
        QCOMPARE(consultants(detail()), (QStringList{name, name}));
        QCOMPARE(text(detail().value("order").toObject(), "role12"), role12);
        row = listed("DD20240001");
        QCOMPARE((QStringList{text(row, "role12finish"), text(row, "role12"), text(row, "islock")}),
                 (QStringList{QDate::currentDate().toString("yyyy-MM-dd"), name, "1"}));
        // Another order's row is left as it was.
        QCOMPARE(text(listed("DD20240004"), "role12finish"), QString());
    }

    // The man and the woman in their own fields with their own phones; no sample order
    // is a children's order, so none names a baby.
    void customersInTheirFields() {
        StandInFixture standin(true);
        const QJsonObject first = listed("DD20240001");
        QCOMPARE((QStringList{text(first, "mname"), text(first, "mphone"), text(first, "wname"),
                              text(first, "wphone"), text(first, "bname")}),
                 (QStringList{"王小明", "13800001111", "李小红", "13900002222", ""}));
        const QJsonObject sheet = detail().value("order").toObject();
        QCOMPARE((QStringList{text(sheet, "mname"), text(sheet, "bname"), text(sheet, "bsex"),
                              text(sheet, "birthday")}),
                 (QStringList{"王小明", "", "", ""}));
        for (const QString& id : standin::DemoStudio::demoOrderPhotoIds()) {
            const QJsonObject o = standin.studio()->orderRecord(id);
            if (o.isEmpty())
                continue;
            QVERIFY2(text(o, "phototype") != QLatin1String("3") || !text(o, "bname").isEmpty(),
                     qPrintable(id));
            QVERIFY2(text(o, "phototype") == QLatin1String("3") || text(o, "bname").isEmpty(),
                     qPrintable(id));
            // A phone only beside a name.
            QVERIFY2(text(o, "mname").isEmpty() <= text(o, "mphone").isEmpty(), qPrintable(id));
            QVERIFY2(text(o, "wname").isEmpty() <= text(o, "wphone").isEmpty(), qPrintable(id));
        }
    }

    // Every product going by express is listed with its address: one given an address
    // in the book, one flagged in the products panel (it goes to the order's address),
    // and a set flagged there together with its parts.
    void expressDataListsEveryProductWithItsAddress() {
        StandInFixture standin(true);
        QCOMPARE(
            code(postAndWait(
                Config::urlAddOrderGoodsAddress,
                order().add("orderid", "158001").add("order_address_id", "62").add("ordergoodsids", "7001"))),
            QString("1:设置快递地址成功"));
        for (const char* id : {"7003", "7005"})
            QCOMPARE(code(postAndWait(
                         Config::urlUpdateIsEms,
                         FormBody().add("token", Config::token).add("ordergoodid", id).add("typeid", "1"))),
                     QString("1:修改成功"));
        // Taken off express again: no longer listed.
        QCOMPARE(code(postAndWait(
                     Config::urlUpdateIsEms,
                     FormBody().add("token", Config::token).add("ordergoodid", "7005").add("typeid", "2"))),
                 QString("1:修改成功"));

        const QJsonObject reply = postAndWait(Config::urlPrintEms, order().add("order_sample_infoid", "1"));
        QCOMPARE(text(reply, "code"), QString("1"));
        QStringList listedGoods;
        for (const QJsonValue& v : reply.value("ordergoods").toArray()) {
            const QJsonObject g = v.toObject();
            const QJsonObject a = g.value("orderaddress").toObject();
            listedGoods << text(g, "id") + ":" + text(a, "id") + ":" + text(a, "name") + ":" +
                               text(g, "parent_goodname");
            QVERIFY(!text(g, "getgooddate").isEmpty());
        }
        QCOMPARE(listedGoods, (QStringList{"7001:62:李芳:", "7002:61:王小明:", "7003:61:王小明:",
                                           "7031:61:王小明:亲子套装", "7032:61:王小明:亲子套装"}));
        // The address the set went to is now in use; the order goods agree with the list.
        QCOMPARE(standin.studio()->express().addresses("88001").at(0).toObject().value("is_use").toInt(), 1);
        QStringList express;
        for (const QJsonValue& v : standin.studio()->orderGoods("88001").value("ordergoods3").toArray()) {
            QJsonArray entries{v};
            for (const QJsonValue& sub : v.toObject().value("son_good").toArray())
                entries.append(sub);
            for (const QJsonValue& entry : entries)
                if (text(entry.toObject(), "isems") == QLatin1String("1"))
                    express << text(entry.toObject(), "id");
        }
        QCOMPARE(express, (QStringList{"7001", "7002", "7003", "7031", "7032"}));
    }

    // With an empty address book a product flagged for express has no address to go to.
    void expressFlagWithoutAnAddressBook() {
        StandInFixture standin(true);
        QCOMPARE(code(postAndWait(
                     Config::urlUpdateIsEms,
                     FormBody().add("token", Config::token).add("ordergoodid", "7101").add("typeid", "1"))),
                 QString("1:修改成功"));
        const QJsonObject reply =
            postAndWait(Config::urlPrintEms, order("88002").add("order_sample_infoid", "1"));
        const QJsonArray goods = reply.value("ordergoods").toArray();
        QCOMPARE(goods.size(), 1);
        QCOMPARE(goods.first().toObject().value("orderaddress").toObject(), QJsonObject());
    }
};

QTEST_MAIN(TestDemoSheets)
#include "tst_demosheets.moc"
