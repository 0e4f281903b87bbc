// The catalogue apart from its windows: the two searches' fields, the paging, the
// reading of a search reply, which rows may be added, and the add and replace bodies.
#include "config.h"
#include "products/catalogue.h"
#include "session.h"

#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse, or whose root is not an object, gives an empty object, so a typo in a
// literal shows up as missing fields and not as a parse error.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Flattens a body to "name=value" texts in field order, so one comparison with a list checks
// names, values, order and the absence of extra fields.
QStringList fields(const FormBody& body) {
    QStringList out;
    for (const auto& f : body.fields())
        out << f.first + "=" + f.second;
    return out;
}

}  // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table from
// which its partner fetches one row per run.
class TestCatalogue : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The ids set here come back in the expected
    // bodies, for instance order_photo_id=88001.
    void init() {
        signInSampleUser();
        Config::token = "0123456789abcdef0123456789abcdef";
        Config::orderPhotoId = "88001";
        Config::orderSampleInfoId = "178001";
        Config::orderId = "158001";
    }

    void searches() {
        const QString t = "token=" + Config::token;
        // The third argument is a zero-based index and is sent plus one: 1 becomes searchtype=2
        // here, and 0 becomes searchtype=1 in the replace search below.
        QCOMPARE(fields(Catalogue::searchBody("3", "12", 1, "KH")),
                 QStringList({t, "shopid=12", "companyid=301", "page=3", "page_number=20", "goodtypeid=12",
                              "order_photo_id=88001", "orderid=158001", "searchtype=2", "keyword=KH"}));
        QCOMPARE(fields(Catalogue::replaceSearchBody(0, "相册")),
                 QStringList({t, "shopid=12", "companyid=301", "order_photo_id=88001", "orderid=158001",
                              "searchtype=1", "keyword=相册"}));
        // Index plus one would turn -1 into "0"; an empty text is expected instead.
        QCOMPARE(Catalogue::searchType(-1), QString());
    }

    void paging_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::newRow("first of three") << "1" << 3 << 1 << 2;
        QTest::newRow("middle") << "2" << 3 << 1 << 3;
        QTest::newRow("last wraps") << "3" << 3 << 2 << 1;
        // An empty field counts as page 0: the next page is 0 + 1 = 1, and the previous one is
        // held at 1.
        QTest::newRow("empty field") << "" << 3 << 1 << 1;
        QTest::newRow("beyond the total") << "7" << 3 << 6 << 1;
        QTest::newRow("no pages") << "1" << 0 << 1 << 1;
        QTest::newRow("negative") << "-4" << 3 << 1 << 1;
    }
    void paging() {
        QFETCH(QString, field);
        QFETCH(int, total);
        QFETCH(int, previous);
        QFETCH(int, next);
        // previousPage() is not told the total, so 7 of 3 steps back to 6 and not to 3, while
        // nextPage() wraps to 1.
        QCOMPARE(Catalogue::previousPage(field), previous);
        QCOMPARE(Catalogue::nextPage(field, total), next);
    }

    void stockRule_data() {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("after");
        QTest::newRow("on") << R"({"isstock":"1"})" << false << true;
        QTest::newRow("off") << R"({"isstock":"0"})" << true << false;
        QTest::newRow("missing keeps on") << "{}" << true << true;
        QTest::newRow("missing keeps off") << "{}" << false << false;
        // Only a text changes the rule. The number 1, if it were read, would turn false into true;
        // the earlier value has to stay.
        QTest::newRow("number keeps") << R"({"isstock":1})" << false << false;
    }
    void stockRule() {
        QFETCH(QString, reply);
        QFETCH(bool, before);
        QFETCH(bool, after);
        QCOMPARE(Catalogue::readStockRule(json(reply.toUtf8().constData()), before), after);
    }

    void reply() {
        QCOMPARE(Catalogue::readTotalPages(json(R"({"total_page":3})")), 3);
        // The page total is the reverse of the stock rule: a number is read, a text gives 0.
        QCOMPARE(Catalogue::readTotalPages(json(R"({"total_page":"3"})")), 0);
        QCOMPARE(Catalogue::readTotalPages(json("{}")), 0);

        const QJsonObject r = json(R"({"goodtype":[{"id":"33","name":"相册"},{"id":"12","name":"框画"}],
            "goods":[{"id":"30001","goodnumber":"XC-001","goodname":"相册","stock":"0"},
                     {"id":"30015","goodname":"组合","isexist":"1",
                      "son_good":[{"id":"30101","goodname":"主框"},{"id":"30102","goodname":"副框"}]}]})");
        const auto types = Catalogue::readTypes(r);
        QCOMPARE(types.size(), 2);
        QCOMPARE(types.at(1).first, QStringLiteral("12"));
        QCOMPARE(types.at(1).second, QStringLiteral("框画"));
        const QList<Product> goods = Catalogue::readGoods(r);
        // Two top-level goods plus the two parts of 30015. The parts follow their set, so they sit
        // at 2 and 3.
        QCOMPARE(goods.size(), 4);
        QCOMPARE(goods.at(0).goodid, QStringLiteral("30001"));
        QCOMPARE(goods.at(0).number, QStringLiteral("XC-001"));
        QVERIFY(goods.at(2).hasParent && goods.at(3).hasParent);
        QCOMPARE(goods.at(3).goodid, QStringLiteral("30102"));
        // The replace dialog reads no sub-products.
        QCOMPARE(Catalogue::readReplaceGoods(r).size(), 2);
    }

    void addButton_data() {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("child");
        QTest::addColumn<bool>("rule");
        QTest::addColumn<bool>("shown");
        // The button is hidden for one combination: stock "0", the rule on, and no parent. The
        // stock is compared as text, which is why "00" still shows it.
        QTest::newRow("out of stock under the rule") << "0" << false << true << false;
        QTest::newRow("out of stock without the rule") << "0" << false << false << true;
        QTest::newRow("in stock") << "3" << false << true << true;
        QTest::newRow("empty stock") << "" << false << true << true;
        QTest::newRow("zero padded") << "00" << false << true << true;
        QTest::newRow("sub-product out of stock") << "0" << true << true << true;
    }
    void addButton() {
        QFETCH(QString, stock);
        QFETCH(bool, child);
        QFETCH(bool, rule);
        QFETCH(bool, shown);
        Product p;
        p.stock = stock;
        p.hasParent = child;
        QCOMPARE(Catalogue::showsAddButton(p, rule), shown);
    }

    void addAndReplaceBodies() {
        const QString t = "token=" + Config::token;
        // wrappedIds() makes the JSON array text that addBody() then sends unchanged as ids.
        QCOMPARE(Catalogue::wrappedIds("30001"), QStringLiteral("[\"30001\"]"));
        QCOMPARE(fields(Catalogue::addBody("[\"30001\"]")),
                 QStringList({t, "order_photo_id=88001", "order_sample_infoid=178001", "uid=5501",
                              "shopid=12", "ids=[\"30001\"]", "companyid=301", "ispage=1"}));
        // Both arguments are texts, so swapping them would still compile; the expected list pins
        // the first to goodid and the second to oid.
        QCOMPARE(fields(Catalogue::replaceBody("30002", "7001")),
                 QStringList({t, "order_photo_id=88001", "shopid=12", "goodid=30002", "oid=7001", "uid=5501",
                              "companyid=301", "order_sample_infoid=178001"}));
    }
};

// This main creates no QApplication, so no widget may be built in these tests.
QTEST_GUILESS_MAIN(TestCatalogue)
#include "tst_catalogue.moc"
