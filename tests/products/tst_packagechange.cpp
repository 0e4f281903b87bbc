// The package change apart from its window: the order information grid and its texts,
// the payment records, the three lists of the package, which rows may be changed, what
// 确认 hands over, and the field order of the window's requests.
#include "config.h"
#include "products/packagechange.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Text that does not parse, or is not an object, gives an empty object without an error. A typo in
// a literal therefore looks like missing keys.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Finds a field's index by its caption, so the tests do not depend on the order of the table. An
// unknown caption gives -1, which infoText() checks before use.
int fieldOf(const char* caption) {
    const QList<PackageChange::InfoField>& fields = PackageChange::infoFields();
    for (int i = 0; i < fields.size(); ++i)
        if (QString::fromUtf8(fields.at(i).caption) == QString::fromUtf8(caption))
            return i;
    return -1;
}

// Keeps the order of the fields and shows values before any encoding, so a remark of a&b reads
// remarks=a&b.
QStringList names(const FormBody& body) {
    QStringList out;
    for (const auto& f : body.fields())
        out << f.first + "=" + f.second;
    return out;
}

// A leading "-" marks a sub-product, so one comparison checks the ids, their order and which rows
// have a parent: product 2 with child 21 gives "2", "-21".
QStringList ids(const QList<Product>& list) {
    QStringList out;
    for (const Product& p : list)
        out << (p.hasParent ? "-" : "") + p.id;
    return out;
}

}  // namespace

// Calls only static functions of PackageChange and never builds the window. What the tests share
// is the static Config, which init() sets again before each of them.
class TestPackageChange : public QObject {
    Q_OBJECT
private slots:
    // The sample sign-in comes first so that the three values below win over anything it sets. The
    // request bodies are compared with exactly these values.
    void init() {
        signInSampleUser();
        Config::token = "0123456789abcdef0123456789abcdef";
        Config::orderPhotoId = "88001";
        Config::orderSampleInfoId = "178001";
    }

    void grid() {
        // 26 fields on nine rows of three, row 7 with two; no cell used twice.
        const QList<PackageChange::InfoField>& fields = PackageChange::infoFields();
        QCOMPARE(fields.size(), 26);
        // A set drops duplicates, so 26 entries for 26 fields prove that no two share a cell. Nine
        // rows of three make 27 cells; with {7, 4} absent, all the others must be filled.
        QSet<QPair<int, int>> cells;
        for (const auto& f : fields) {
            QVERIFY(f.row >= 0 && f.row <= 8);
            // Fields stand in even columns only; the odd ones are not theirs.
            QVERIFY(f.column == 0 || f.column == 2 || f.column == 4);
            cells.insert({f.row, f.column});
        }
        QCOMPARE(cells.size(), 26);
        QVERIFY(!cells.contains({7, 4}));
        QCOMPARE(fields.at(fieldOf("宝宝姓名：")).row, 1);
        QCOMPARE(fields.at(fieldOf("订单欠款：")).column, 4);
    }

    void babyNameOnlyForPhotoType3_data() {
        QTest::addColumn<QString>("photoType");
        QTest::addColumn<bool>("shown");
        QTest::newRow("3") << "3" << true;
        QTest::newRow("1") << "1" << false;
        // An order without a photo type hides the name as well: only the exact text 3 shows it.
        QTest::newRow("empty") << "" << false;
    }
    void babyNameOnlyForPhotoType3() {
        QFETCH(QString, photoType);
        QFETCH(bool, shown);
        QCOMPARE(PackageChange::showsInfoField(fieldOf("宝宝姓名："), photoType), shown);
        // The counter-check: another field stays visible for all three photo types, so the rule
        // does not spill over.
        QVERIFY(PackageChange::showsInfoField(fieldOf("女士："), photoType));
    }

    // Each row gives an order as JSON, the caption of one field and the text expected for it. Some
    // texts are copied from a key, others are put together from two keys.
    void infoText_data() {
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::newRow("string") << R"({"orderpayforkey":"DD20240001"})"
                                << "订单号："
                                << "DD20240001";
        // Only JSON strings count as text. The number 120 gives an empty field, while "120" in the
        // next row is shown.
        QTest::newRow("number is empty") << R"({"photonumber":120})"
                                         << "拍摄张数："
                                         << "";
        QTest::newRow("string number") << R"({"photonumber":"120"})"
                                       << "拍摄张数："
                                       << "120";
        QTest::newRow("null is empty") << R"({"role1":null})"
                                       << "摄影师："
                                       << "";
        QTest::newRow("time") << R"({"samplestarttime":"14","samplestartmin":"30"})"
                              << "选片时间段："
                              << "14:30";
        // The colon is written even when both halves are missing, so an order without a time shows
        // ":" and not an empty field.
        QTest::newRow("time missing") << "{}"
                                      << "选片时间段："
                                      << ":";
        // Price less paid, with two decimals: 1000 - 250.5 = 749.50.
        QTest::newRow("debt") << R"({"orderdisprice":"1000","order_total":"250.5"})"
                              << "订单欠款："
                              << "749.50";
        // A missing amount counts as zero, so the result is 0.00 and not an empty text.
        QTest::newRow("debt missing") << "{}"
                                      << "订单欠款："
                                      << "0.00";
        // An overpaid order keeps its sign, 200 - 250.5 = -50.50; the result is not cut off at
        // zero.
        QTest::newRow("debt negative") << R"({"orderdisprice":"200","order_total":"250.5"})"
                                       << "订单欠款："
                                       << "-50.50";
        // Guards the number format: Qt's default of six significant digits would turn this amount
        // into 1.23457e+07.
        QTest::newRow("debt large") << R"({"orderdisprice":"12345678.91","order_total":"0.01"})"
                                    << "订单欠款："
                                    << "12345678.90";
        // The amounts are read as text too, so numbers count as missing: 0 - 0 gives 0.00, not
        // 749.50.
        QTest::newRow("debt of numbers") << R"({"orderdisprice":1000,"order_total":250.5})"
                                         << "订单欠款："
                                         << "0.00";
        // Same subtraction on another pair of keys: 1200 - 520.50 = 679.50.
        QTest::newRow("second sales debt") << R"({"twosales":"1200","order_photo_total":"520.50"})"
                                           << "二销欠款："
                                           << "679.50";
        // Copied as it stands. It shares the key orderdisprice with the debt but is not
        // calculated.
        QTest::newRow("due is its own text") << R"({"orderdisprice":"6599.00"})"
                                             << "订单应收价："
                                             << "6599.00";
    }
    void infoText() {
        QFETCH(QString, order);
        QFETCH(QString, caption);
        QFETCH(QString, text);
        const int field = fieldOf(caption.toUtf8().constData());
        QVERIFY(field >= 0);
        QCOMPARE(PackageChange::infoText(field, json(order.toUtf8().constData())), text);
    }

    // The reply holds a payfor list at the top and another inside order; the inner one is a decoy.
    // The 7 is no object, yet it still yields a record with empty texts, so there are three
    // records and their positions match the array.
    void payRecords() {
        const QJsonObject reply = json(R"({
            "order":{"payfor":[{"type":"inside"}]},
            "payfor":[{"type":"定金","paymentname":"微信","payfor":"1000.00","paytype":"套系款",
                       "createtime":"2024-04-02","servicetimes":"1"},
                      7,
                      {"type":"尾款","payfor":4199}]})");
        const QList<OrderPayRecord> records = PackageChange::readPayRecords(reply);
        QCOMPARE(records.size(), 3);
        QCOMPARE(records.at(0).type, QStringLiteral("定金"));
        QCOMPARE(records.at(0).paymentname, QStringLiteral("微信"));
        QCOMPARE(records.at(0).payfor, QStringLiteral("1000.00"));
        QCOMPARE(records.at(0).paytype, QStringLiteral("套系款"));
        QCOMPARE(records.at(0).createtime, QStringLiteral("2024-04-02"));
        QCOMPARE(records.at(0).servicetimes, QStringLiteral("1"));
        QCOMPARE(records.at(1).type, QString());
        QCOMPARE(records.at(2).type, QStringLiteral("尾款"));
        QCOMPARE(records.at(2).payfor, QString());  // a number is no text
        // Only the top level counts.
        QVERIFY(PackageChange::readPayRecords(json(R"({"order":{"payfor":[{"type":"x"}]}})")).isEmpty());
    }

    // ordergoods0, 1 and 2 become the package, removed and added lists. Sub-products are taken
    // over only where isexist is "1", directly behind their parent: product 2 brings 21 and 22,
    // while product 3 has "0" and its 31 is left out.
    void lists() {
        const QJsonObject reply = json(R"({"order":{
            "ordergoods0":[{"id":"1","servicetime":"1"},
                           {"id":"2","isexist":"1","son_good":[{"id":"21"},{"id":"22"}]},
                           {"id":"3","isexist":"0","son_good":[{"id":"31"}]}],
            "ordergoods1":[{"id":"4","isexist":"1","son_good":[{"id":"41"}]}],
            "ordergoods2":[{"id":"5","remarks":"加购","type":"4"}]}})");
        const PackageChange::Lists lists = PackageChange::readLists(reply);
        QCOMPARE(ids(lists.package), QStringList({"1", "2", "-21", "-22", "3"}));
        QCOMPARE(ids(lists.removed), QStringList({"4", "-41"}));
        // Product 5 has neither isexist nor son_good and simply stands alone.
        QCOMPARE(ids(lists.added), QStringList({"5"}));
        QCOMPARE(lists.added.at(0).remarks, QStringLiteral("加购"));
        // 确认 hands over the package and the added products, sub-products included.
        QCOMPARE(ids(PackageChange::confirmedProducts(lists)),
                 QStringList({"1", "2", "-21", "-22", "3", "5"}));

        // An order without the three arrays gives three empty lists, not an error.
        const PackageChange::Lists none = PackageChange::readLists(json(R"({"order":{}})"));
        QVERIFY(none.package.isEmpty() && none.removed.isEmpty() && none.added.isEmpty());
    }

    void changeableRows_data() {
        QTest::addColumn<QString>("servicetime");
        QTest::addColumn<bool>("child");
        QTest::addColumn<bool>("changeable");
        QTest::newRow("this service") << "3" << false << true;
        QTest::newRow("another service") << "2" << false << false;
        QTest::newRow("no service") << "" << false << false;
        // A trailing space is enough to refuse the row: the service is compared as exact text,
        // neither trimmed nor converted to a number.
        QTest::newRow("prefix is not equal") << "3 " << false << false;
        // A sub-product cannot be changed by itself, even when its service matches.
        QTest::newRow("child of this service") << "3" << true << false;
    }
    void changeableRows() {
        QFETCH(QString, servicetime);
        QFETCH(bool, child);
        QFETCH(bool, changeable);
        Product p;
        p.servicetime = servicetime;
        p.hasParent = child;
        // "3" is the current service in all rows; only the product varies.
        QCOMPARE(PackageChange::packageRowChangeable(p, "3"), changeable);
    }

    // The order of the fields differs from request to request and is part of what is checked, so
    // the builders cannot share one common head.
    void bodies() {
        const QString t = "token=" + Config::token;
        QCOMPARE(names(PackageChange::listBody()),
                 QStringList({t, "order_photo_id=88001", "shopid=12", "companyid=301",
                              "order_sample_infoid=178001"}));
        // The same fields as the list request, but without the token.
        QCOMPARE(names(PackageChange::orderInfoBody()),
                 QStringList(
                     {"order_photo_id=88001", "shopid=12", "companyid=301", "order_sample_infoid=178001"}));
        QCOMPARE(names(PackageChange::changeBody("7001", 1)),
                 QStringList({"order_sample_infoid=178001", t, "order_photo_id=88001", "shopid=12",
                              "uid=5501", "ordergoodsid=7001", "type=1", "companyid=301"}));
        // Position 6 is the type, counted from zero in the list above; the second argument goes
        // there as it is.
        QCOMPARE(names(PackageChange::changeBody("7009", 2)).at(6), QStringLiteral("type=2"));
        // Unlike a change, a deletion carries no type and puts the token first.
        QCOMPARE(names(PackageChange::deleteAddedBody("7005")),
                 QStringList({t, "order_photo_id=88001", "shopid=12", "uid=5501", "ordergoodsid=7005",
                              "companyid=301", "order_sample_infoid=178001"}));
        // The product goes under id here, not ordergoodsid, and there is no token, shopid or uid.
        // The & stays raw at this stage, so it must be encoded when the body is sent.
        QCOMPARE(names(PackageChange::remarkBody("7005", "a&b")),
                 QStringList({"order_photo_id=88001", "id=7005", "remarks=a&b", "companyid=301",
                              "order_sample_infoid=178001"}));
    }
};

// Runs without a GUI application, so a test that creates a widget here would abort the program.
QTEST_GUILESS_MAIN(TestPackageChange)
#include "tst_packagechange.moc"
