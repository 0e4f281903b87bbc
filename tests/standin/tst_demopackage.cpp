// The sample studio's package change: the catalogue with its pages, types and
// searches; taking a package product out and back, adding, remarking, replacing and
// deleting, each seen in the change window's lists and in the order goods the panel
// reads next; the order information with its payments.
#include "config.h"
#include "demostudio.h"
#include "formbody.h"
#include "httprequest.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Drives the sample studio's package change with real HTTP requests, and checks each change both
// in the window's three lists and in the studio's own order goods. post() blocks until the answer
// is there, so the tests read as plain sequences. order() takes its fields from Config, which
// init() fills before each test. Each test starts a new StandInFixture, but the steps inside
// changes() depend on the ones before them.
QJsonObject post(const QString& url, const FormBody& body) {
    QNetworkAccessManager nam;
    const QByteArray data = body.toByteArray();
    QNetworkReply* reply = nam.post(Net::formRequest(url, data.size()), data);
    QSignalSpy done(reply, &QNetworkReply::finished);
    // The test for isFinished() covers a reply that was done before the wait began, whose signal
    // would not come again. On a timeout the empty object makes ok() false, so the calling check
    // fails.
    if (!reply->isFinished() && !done.wait(kHangLimitMs))
        return QJsonObject();
    // Deletion waits for the event loop, so the reply can still be read on the next line. The
    // manager owns the reply and would delete it at the end of the function in any case.
    reply->deleteLater();
    return QJsonDocument::fromJson(reply->readAll()).object();
}

// forOrder() reads the ids from Config, so a change of order there affects every form built here.
FormBody order() {
    return FormBody::forOrder({OrderField::OrderPhotoId, OrderField::Uid});
}

QJsonObject search(const QString& page, const QString& type, const QString& searchType,
                   const QString& keyword) {
    return post(Config::urlSearchGood, FormBody()
                                           .add("page", page)
                                           .add("goodtypeid", type)
                                           .add("searchtype", searchType)
                                           .add("keyword", keyword));
}

// Takes a QJsonValue so that a missing list simply gives no ids.
QStringList ids(const QJsonValue& list) {
    QStringList out;
    for (const QJsonValue& v : list.toArray())
        out << v.toObject().value("id").toString();
    return out;
}

// The change window's three lists as the studio answers them now.
QJsonObject lists() {
    return post(Config::urlOrderGoods2, order()).value("order").toObject();
}

// The code is compared as a string; a numeric 1 would not count as success.
bool ok(const QJsonObject& reply) {
    return reply.value("code").toString() == QLatin1String("1");
}

}  // namespace

class TestDemoPackage : public QObject {
    Q_OBJECT

private slots:
    void init() {
        Config::orderPhotoId = "88001";
        Config::managerId = "5501";
    }

    void catalogue_data() {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("searchType");
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        // The catalogue holds 45 products at 20 to a page: two full pages and a third with 5.
        QTest::newRow("first page") << "1"
                                    << ""
                                    << "1"
                                    << "" << 20 << 3;
        QTest::newRow("last page") << "3"
                                   << ""
                                   << "1"
                                   << "" << 5 << 3;
        // A page past the end is empty but still reports the true number of pages.
        QTest::newRow("beyond the last") << "4"
                                         << ""
                                         << "1"
                                         << "" << 0 << 3;
        QTest::newRow("one type") << "1"
                                  << "16"
                                  << "1"
                                  << "" << 9 << 1;
        QTest::newRow("by name") << "1"
                                 << ""
                                 << "1"
                                 << "水晶" << 7 << 1;
        // Search type 2 looks at the product code and type 1 at the name; a part of the code is
        // enough for a match.
        QTest::newRow("by code") << "1"
                                 << ""
                                 << "2"
                                 << "kh-00" << 9 << 1;
        // With no match the number of pages is 0, not 1.
        QTest::newRow("nothing") << "1"
                                 << ""
                                 << "1"
                                 << "不存在" << 0 << 0;
    }
    void catalogue() {
        QFETCH(QString, page);
        QFETCH(QString, type);
        QFETCH(QString, searchType);
        QFETCH(QString, keyword);
        QFETCH(int, count);
        QFETCH(int, pages);
        StandInFixture standin(true);
        const QJsonObject reply = search(page, type, searchType, keyword);
        QVERIFY(ok(reply));
        QCOMPARE(reply.value("goods").toArray().size(), count);
        // toInt() gives 0 for a string, so the type is checked apart: total_page is a JSON number,
        // while isstock is a string.
        QVERIFY(reply.value("total_page").isDouble());
        QCOMPARE(reply.value("total_page").toInt(), pages);
        QCOMPARE(reply.value("isstock").toString(), QStringLiteral("1"));
        // The list of types stays complete whatever the filter or search, so that another type can
        // still be chosen.
        QCOMPARE(reply.value("goodtype").toArray().size(), 4);
    }

    void catalogueContents() {
        StandInFixture standin(true);
        int outOfStock = 0;
        int sets = 0;
        // All three pages are walked, because a single one shows only part of the 45 products.
        for (const QString page : {"1", "2", "3"}) {
            for (const QJsonValue& v : search(page, "", "1", "").value("goods").toArray()) {
                const QJsonObject p = v.toObject();
                // The comparison adds 1 when it is true and 0 otherwise.
                outOfStock += p.value("stock").toString() == QLatin1String("0");
                if (p.value("isexist").toString() == QLatin1String("1")) {
                    ++sets;
                    QCOMPARE(p.value("son_good").toArray().size(), 2);
                }
            }
        }
        QVERIFY(outOfStock >= 3);
        QCOMPARE(sets, 1);
    }

    void changes() {
        StandInFixture standin(true);
        standin::DemoStudio* studio = standin.studio();
        const QJsonObject before = lists();
        // The lists hold the package, the products taken out of it and the ones added, in this
        // order.
        QCOMPARE(ids(before.value("ordergoods0")), QStringList({"7001", "7002", "7003", "7004"}));
        QCOMPARE(ids(before.value("ordergoods1")), QStringList({"7009"}));
        QCOMPARE(ids(before.value("ordergoods2")), QStringList({"7005"}));

        // Out of the package and back.
        QVERIFY(ok(post(Config::urlChangeGoods, order().add("ordergoodsid", "7002").add("type", "1"))));
        QCOMPARE(ids(lists().value("ordergoods0")), QStringList({"7001", "7003", "7004"}));
        QCOMPARE(ids(lists().value("ordergoods1")), QStringList({"7009", "7002"}));
        // ordergoods3 joins the package and the added products and leaves out those taken out, so
        // 7002 is missing here.
        QCOMPARE(ids(studio->orderGoods("88001").value("ordergoods3")),
                 QStringList({"7001", "7003", "7004", "7005"}));
        QVERIFY(ok(post(Config::urlChangeGoods, order().add("ordergoodsid", "7002").add("type", "2"))));
        // 7002 returns to its old place between 7001 and 7003, not to the end.
        QCOMPARE(ids(studio->orderGoods("88001").value("ordergoods3")),
                 QStringList({"7001", "7002", "7003", "7004", "7005"}));
        // A product sent to the factory stays; an unknown one is refused.
        QVERIFY(!ok(post(Config::urlChangeGoods, order().add("ordergoodsid", "7004").add("type", "1"))));
        // 7002 is back in the package by now, so putting it back a second time is refused.
        QVERIFY(!ok(post(Config::urlChangeGoods, order().add("ordergoodsid", "7002").add("type", "2"))));

        // Add the set, remark it, then delete it.
        QVERIFY(ok(post(Config::urlAddGoodsPost, order().add("ids", "[\"30015\"]"))));
        const QJsonArray added = lists().value("ordergoods2").toArray();
        QCOMPARE(added.size(), 2);
        // The new product is appended, so it stands at index 1 after 7005.
        const QJsonObject set = added.at(1).toObject();
        QCOMPARE(set.value("type").toString(), QStringLiteral("4"));
        QCOMPARE(set.value("goodname").toString(), QStringLiteral("三联框画组合"));
        QCOMPARE(set.value("son_good").toArray().size(), 2);
        // The studio gives the added product its id, so it is read from the list for the remark
        // and the deletion below.
        const QString setId = set.value("id").toString();
        QVERIFY(ids(studio->orderGoods("88001").value("ordergoods3")).contains(setId));
        QVERIFY(
            ok(post(Config::urlUpdateGoodRemarks, order().add("id", setId).add("remarks", "金色&边+框"))));
        QCOMPARE(lists().value("ordergoods2").toArray().at(1).toObject().value("remarks").toString(),
                 QStringLiteral("金色&边+框"));
        QVERIFY(ok(post(Config::urlDelGoods, order().add("ordergoodsid", setId))));
        QCOMPARE(ids(lists().value("ordergoods2")), QStringList({"7005"}));
        // An out-of-stock product is not added.
        QVERIFY(!ok(post(Config::urlAddGoodsPost, order().add("ids", "[\"30005\"]"))));

        // Replace the framed print: in its place, with its photos and a remark naming it.
        QVERIFY(ok(post(Config::urlReplaceGood, order().add("goodid", "30002").add("oid", "7002"))));
        // Index 1 is where 7002 stood, so the replacement keeps the place and does not move to the
        // end.
        const QJsonObject replaced = lists().value("ordergoods0").toArray().at(1).toObject();
        QCOMPARE(replaced.value("goodname").toString(), QStringLiteral("精修相册 12寸"));
        QCOMPARE(replaced.value("source_remarks").toString(), QStringLiteral("替换原产品：实木框画 24寸"));
        QCOMPARE(replaced.value("picpath").toString(), QStringLiteral("DSC_0007.jpg|DSC_0012.jpg"));
        // Both views must show the same product at the same place, whichever id it now has.
        QCOMPARE(studio->orderGoods("88001").value("ordergoods3").toArray().at(1).toObject().value("id"),
                 replaced.value("id"));
        // 7004 was sent to the factory and can no more be replaced than taken out.
        QVERIFY(!ok(post(Config::urlReplaceGood, order().add("goodid", "30002").add("oid", "7004"))));
    }

    void orderInfo() {
        StandInFixture standin(true);
        const QJsonObject reply =
            post(Config::urlOrderInfo, FormBody::forOrder({OrderField::OrderPhotoId, OrderField::ShopId}));
        QVERIFY(ok(reply));
        const QJsonObject o = reply.value("order").toObject();
        QCOMPARE(o.value("orderpayforkey").toString(), QStringLiteral("DD20240001"));
        QCOMPARE(o.value("orderdisprice").toString(), QStringLiteral("6599.00"));
        QCOMPARE(o.value("order_total").toString(), QStringLiteral("5199.00"));
        // The payments stand beside the order in the reply, not inside it; the last check makes
        // sure they are not in both.
        QCOMPARE(reply.value("payfor").toArray().size(), 3);
        QVERIFY(!o.contains("payfor"));
    }
};

// Only a QCoreApplication is created, which is enough for network requests; widgets cannot be used
// in this test.
QTEST_GUILESS_MAIN(TestDemoPackage)
#include "tst_demopackage.moc"
