// The readers of the address replies and the rules the address windows share: keys of
// the wrong JSON type, area lookups by name, the choice after a reload, and the fields
// the order-address request begins with.
#include "config.h"
#include "express/expressaddress.h"
#include "session.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

// Calls the ExpressData helpers directly, with JSON literals and hand-built lists, so neither a
// window nor a service takes part. The table-driven tests take one case per row; the others check
// a fixed input in place. Only orderAddressFields needs session state, which it sets up itself
// before asking for the form.
class TestExpressAddress : public QObject {
    Q_OBJECT

private slots:
    void readAddress_data();
    void readAddress();
    void readAreas();
    void areaIdByName();
    void chosenRowAfterLoad_data();
    void chosenRowAfterLoad();
    void orderAddressFields();
};

void TestExpressAddress::readAddress_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("text") << QByteArray(R"({"name":"王小明"})") << "name"
                          << "王小明";
    // The id is a JSON number here. Text fields take JSON strings only, so 61 comes out empty and
    // not as "61".
    QTest::newRow("number id reads empty") << QByteArray(R"({"id":61})") << "id"
                                           << "";
    QTest::newRow("missing ison") << QByteArray(R"({})") << "ison"
                                  << "";
    QTest::newRow("is_use number") << QByteArray(R"({"is_use":2})") << "is_use"
                                   << "2";
    // The reverse of the text fields: is_use counts only as a JSON number, so the string "1" falls
    // back to "0".
    QTest::newRow("is_use text reads 0") << QByteArray(R"({"is_use":"1"})") << "is_use"
                                         << "0";
    QTest::newRow("is_use missing reads 0") << QByteArray(R"({})") << "is_use"
                                            << "0";
    QTest::newRow("county null") << QByteArray(R"({"county":null})") << "county"
                                 << "";
}

void TestExpressAddress::readAddress() {
    QFETCH(QByteArray, json);
    QFETCH(QString, key);
    QFETCH(QString, value);
    const ExpressAddress a = ExpressData::readAddress(QJsonDocument::fromJson(json).object());
    // The fallback "<absent>" tells a key that is missing from the map apart from one that is
    // there with an empty value; only the second passes.
    QCOMPARE(a.value(key, "<absent>"), value);
    // The reader fills the same 14 keys whatever the reply held, even for {}, so callers can look
    // up a field without checking for it.
    QCOMPARE(a.size(), 14);
}

void TestExpressAddress::readAreas() {
    // One whole area, one object with a numeric id and no name, and a bare number. All three are
    // kept as entries, so positions in the result match those in the reply; what can't be read is
    // left empty.
    const QJsonArray list{QJsonObject{{"id", "330000"}, {"areaname", "浙江省"}}, QJsonObject{{"id", 5}}, 7};
    const QList<AreaEntry> areas = ExpressData::readAreas(list);
    QCOMPARE(areas.size(), 3);
    QCOMPARE(areas.at(0).areaname, QString("浙江省"));
    QCOMPARE(areas.at(1).id, QString());
    // A value that is no array, be it text or an object, gives an empty list.
    QVERIFY(ExpressData::readAreas(QJsonValue("x")).isEmpty());
    QVERIFY(ExpressData::readAreas(QJsonObject()).isEmpty());
}

void TestExpressAddress::areaIdByName() {
    // Two ids share a name: the first in id order as text wins.
    const AreaMap map = ExpressData::areaMap({{"9", "市辖区"}, {"10", "市辖区"}, {"2", "朝阳区"}});
    // As text "10" sorts before "9", because '1' is less than '9'; a numeric order would have
    // given "9".
    QCOMPARE(ExpressData::areaIdByName(map, "市辖区"), QString("10"));
    QCOMPARE(ExpressData::areaIdByName(map, "朝阳区"), QString("2"));
    QCOMPARE(ExpressData::areaIdByName(map, "请选择"), QString());
    // Unset means exactly "0" or the empty string. The test is on the text and not on its numeric
    // value, so "00" counts as set.
    QVERIFY(!ExpressData::isAreaSet("0"));
    QVERIFY(!ExpressData::isAreaSet(""));
    QVERIFY(ExpressData::isAreaSet("00"));
}

// kept is the id chosen before the reload, empty on a first load; row is the expected index into
// the new list, with -1 for no choice.
void TestExpressAddress::chosenRowAfterLoad_data() {
    QTest::addColumn<QStringList>("ids");
    QTest::addColumn<QStringList>("ison");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<int>("row");
    QTest::newRow("first load, first default")
        << QStringList{"1", "2", "3"} << QStringList{"0", "1", "1"} << "" << 1;
    QTest::newRow("no default") << QStringList{"1", "2"} << QStringList{"0", "0"} << "" << -1;
    // The kept id outranks the default: "3" is found at row 0 although row 1 carries the default
    // mark.
    QTest::newRow("kept id moved") << QStringList{"3", "1"} << QStringList{"0", "1"} << "3" << 0;
    QTest::newRow("kept id gone, default") << QStringList{"1", "2"} << QStringList{"0", "1"} << "9" << 1;
    QTest::newRow("kept id gone, none") << QStringList{"1"} << QStringList{"0"} << "9" << -1;
    QTest::newRow("empty list") << QStringList{} << QStringList{} << "1" << -1;
}

void TestExpressAddress::chosenRowAfterLoad() {
    QFETCH(QStringList, ids);
    QFETCH(QStringList, ison);
    QFETCH(QString, kept);
    QFETCH(int, row);
    QList<ExpressAddress> list;
    for (int i = 0; i < ids.size(); ++i)
        list << ExpressAddress{{"id", ids.at(i)}, {"ison", ison.at(i)}};
    QCOMPARE(ExpressData::chosenRowAfterLoad(list, kept), row);
}

void TestExpressAddress::orderAddressFields() {
    signInSampleUser();
    Config::orderPhotoId = "88001";
    Config::orderSampleInfoId = "178001";
    QStringList keys;
    // The same fields without uid, which is left out unless the caller passes true.
    const FormBody plain = ExpressData::orderAddressFields();
    for (const auto& f : plain.fields())
        keys << f.first;
    QCOMPARE(keys, (QStringList{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    keys.clear();
    const FormBody withUid = ExpressData::orderAddressFields(true);
    for (const auto& f : withUid.fields())
        keys << f.first;
    QCOMPARE(keys,
             (QStringList{"token", "order_photo_id", "shopid", "companyid", "uid", "order_sample_infoid"}));
    // uid stands at index 4, ahead of order_sample_infoid, and carries the signed-in sample user's
    // id.
    QCOMPARE(withUid.fields().at(4).second, QString("5501"));
}

QTEST_GUILESS_MAIN(TestExpressAddress)
#include "tst_expressaddress.moc"
