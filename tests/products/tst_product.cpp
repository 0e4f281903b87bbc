// The product record: defined defaults for every member; its readings of the service's
// lists, each keeping the keys the lists share, and the one flattening into "-->"
// sub-product records; the use texts the products give the photos.
#include "image.h"
#include "products/product.h"
#include "products/productdata.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cstring>
#include <new>

namespace {

// A text that does not parse, or whose top level is an array, gives an empty object here, so a
// slip in a literal reaches the reader as an entry without keys rather than as an error of its
// own.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// The same holds the other way round: a text with an object at its top level gives an empty array.
QJsonArray jsonArray(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text)).array();
}

using Reader = void (Product::*)(QJsonObject);

// The text keys every order list shares, and those of "orderaddress".
const QStringList kSharedKeys{"goodid",  "number",      "goodname",    "goodsizename",   "goodtype",
                              "costing", "weight",      "id",          "descr",          "isurgent",
                              "goodpnumber", "remarks", "p_num",       "source_remarks", "stock",
                              "servicetime", "goodamount", "goodpagenumber", "goodtypeid", "factoryname",
                              "factorykeyx", "goodremark", "auth_remark"};
// The order counts, since expectedTexts() walks this list and sharedTexts() names the members in
// the same order. "id" stands in both lists, once for the product and once for its address.
const QStringList kAddressKeys{"id",       "province", "provinceid", "city",  "cityid",  "county",
                               "countyid", "address",  "name",       "phone", "postcode"};

// An entry whose every shared key and address key holds prefix + the key's name.
QJsonObject sharedEntry(const QString& prefix) {
    // The values tell the keys apart: sharedEntry("set-") holds "set-id" under "id" and
    // "set-address.id" under the address's "id". A reader that swaps two keys, or takes one id for
    // the other, therefore yields a text that does not match.
    QJsonObject entry;
    for (const QString& key : kSharedKeys)
        entry.insert(key, prefix + key);
    QJsonObject address;
    for (const QString& key : kAddressKeys)
        address.insert(key, prefix + "address." + key);
    entry.insert("orderaddress", address);
    return entry;
}

// Gives 34 texts, the 23 shared ones and then the 11 of the address, built as in sharedEntry().
// For the prefix "sub-" the first is "sub-goodid" and the last "sub-address.postcode".
QStringList expectedTexts(const QString& prefix) {
    QStringList out;
    for (const QString& key : kSharedKeys)
        out << prefix + key;
    for (const QString& key : kAddressKeys)
        out << prefix + "address." + key;
    return out;
}

// A record's members for the keys above, in the same order.
QStringList sharedTexts(const Product& p) {
    // The comparison with expectedTexts() goes by position, so a key added to one of the two lists
    // needs its member at the same place here; otherwise the lengths differ and the test fails.
    const Product::OrderAddress& a = p.orderaddress;
    return QStringList{p.goodid,         p.number,      p.goodname,     p.goodsizename, p.goodtype,
                       p.costing,        p.weight,      p.id,           p.descr,        p.isurgent,
                       p.goodpnumber,    p.remarks,     p.p_num,        p.source_remarks, p.stock,
                       p.servicetime,    p.goodamount,  p.goodpagenumber, p.goodtypeid, p.factoryname,
                       p.factorykeyx,    p.goodremark,  p.auth_remark,  a.id,           a.province,
                       a.provinceid,     a.city,        a.cityid,       a.county,       a.countyid,
                       a.address,        a.name,        a.phone,        a.postcode};
}

}  // namespace

// A test column stores its values through Qt's meta-type system, which needs this declaration for
// a pointer to member. It has to stand outside the anonymous namespace and before the first
// addColumn<Reader>().
Q_DECLARE_METATYPE(Reader)

class TestProduct : public QObject {
    Q_OBJECT

private slots:
    // Built over memory full of set bits, so that a member left without its default
    // reads as set rather than as a lucky zero.
    void defaultsAreEmptyAndFalse() {
        // Raw bytes with the size and alignment of a record, so that the memory can be filled
        // before the object is built in it.
        alignas(Product) unsigned char storage[sizeof(Product)];
        std::memset(storage, 0xff, sizeof(storage));
        // No parentheses after the type: this is default initialisation, which leaves a plain
        // member without a default at the 0xff bytes. "Product()" could clear the memory first and
        // so hide what the test looks for.
        const Product* built = new (storage) Product;
        const Product& p = *built;
        QVERIFY(p.id.isEmpty() && p.goodname.isEmpty() && p.isurgent.isEmpty() && p.goodtypeid.isEmpty());
        QVERIFY(p.orderaddress.phone.isEmpty() && p.orderaddress.postcode.isEmpty());
        QVERIFY(p.picpath.isEmpty());
        QVERIFY(p.son_good.isEmpty());
        QVERIFY(p.children.isEmpty());
        // Both print flags start false in a bare record, while each of the order readings turns
        // them on, as readsTextsAndFlags() checks.
        QVERIFY(!p.isPrint);
        QVERIFY(!p.isPrintThumb);
        QVERIFY(!p.isems);
        QVERIFY(!p.isSentToFactory);
        QVERIFY(!p.isSelectionProduct);
        QVERIFY(!p.isexist);
        QVERIFY(!p.hasParent);
        // An object made by placement new is not destroyed with its storage, so its destructor has
        // to be called by hand to release the strings and lists it holds.
        built->~Product();
    }

    void useTexts_data() {
        QTest::addColumn<QList<QStringList>>("listed");  // each product's photo names
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("used");
        // The number in a use text is the product's place in the list, counted from 1. Here
        // "a.jpg" stands in products 1 and 3, and "c.jpg" twice in product 2.
        const QList<QStringList> three{{"a.jpg", "b.jpg"}, {"c.jpg", "c.jpg"}, {"a.jpg"}};
        QTest::newRow("first and third product") << three << "a.jpg"
                                                 << "用1用3" << true;
        // Each listing counts, not each product: two entries in product 2 give the mark twice and
        // a use count of 2.
        QTest::newRow("listed twice by one product") << three << "c.jpg"
                                                     << "用2用2" << true;
        QTest::newRow("one product") << three << "b.jpg"
                                     << "用1" << true;
        QTest::newRow("no product") << three << "d.jpg"
                                    << "" << false;
        // Upper and lower case differ in the name before the suffix, so "A.jpg" does not find
        // "a.jpg". The next row shows that the suffix is exempt: "DSC_5.JPG" is found as
        // "DSC_5.jpg".
        QTest::newRow("names compare exactly") << three << "A.jpg"
                                               << "" << false;
        QTest::newRow("entry with an upper-case suffix") << QList<QStringList>{{"DSC_5.JPG"}} << "DSC_5.jpg"
                                                         << "用1" << true;
        QTest::newRow("no products at all") << QList<QStringList>{} << "a.jpg"
                                            << "" << false;
        // Eleven products without photos come before the one that lists "z.jpg" at index 11. They
        // still take up places, which gives 用12 and not 用1.
        QList<QStringList> twelve;
        for (int i = 0; i < 12; ++i)
            twelve << (i == 11 ? QStringList{"z.jpg"} : QStringList{});
        QTest::newRow("two-digit position") << twelve << "z.jpg"
                                            << "用12" << true;
    }
    // The use text a photo gets from the products listing it, its use count, and
    // whether it counts as used.
    void useTexts() {
        QFETCH(QList<QStringList>, listed);
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, used);
        QList<Product> products;
        for (const QStringList& names : listed) {
            Product product;
            product.picpath = names;
            products << product;
        }
        // A name that no product lists has no entry in the result, and value() then gives an empty
        // string, which the photo takes as unused.
        const QString got = ProductData::useTexts(products).value(name);
        QCOMPARE(got, text);
        Image photo;
        photo.setName(name);
        photo.setUses(got);
        QCOMPARE(photo.isUsedByProduct(), used);
        // The expected count is the number of marks in the text and not the number after them:
        // "用1用3" gives 2, "用12" gives 1 and an empty text 0.
        QCOMPARE(photo.useCount(), text.count(QStringLiteral("用")));
    }

    // Every order list keeps the keys the lists share and the delivery address, for a
    // set and for each of its sub-products alike, in the flat list and inside the set.
    void everyListKeepsSharedKeys_data() {
        // The kind travels as an int and is cast back in the test, so the enum needs no meta-type
        // declaration.
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("children");  // whether the set holds its sub-products as records
        QTest::newRow("package") << int(ProductListKind::Package) << true;
        QTest::newRow("removed") << int(ProductListKind::Removed) << false;
        QTest::newRow("added") << int(ProductListKind::Added) << false;
        QTest::newRow("current") << int(ProductListKind::Current) << true;
    }
    void everyListKeepsSharedKeys() {
        QFETCH(int, kind);
        QFETCH(bool, children);
        // One set holding one sub-product must come out as two records, the set at index 0 and its
        // sub-product at index 1. The different prefixes show which entry each record was read
        // from.
        QJsonObject set = sharedEntry("set-");
        // Without this flag the reading drops "son_good", and the list would hold the set alone.
        set.insert("isexist", "1");
        set.insert("son_good", QJsonArray{sharedEntry("sub-")});
        const QList<Product> list = readProductList(QJsonArray{set}, ProductListKind(kind));
        // The size is checked first because a failed QCOMPARE leaves the function; at(1) below
        // would otherwise reach past the end of a short list.
        QCOMPARE(list.size(), 2);
        QCOMPARE(sharedTexts(list.at(0)), expectedTexts("set-"));
        QCOMPARE(sharedTexts(list.at(1)), expectedTexts("sub-"));
        QCOMPARE(list.at(0).children.size(), children ? 1 : 0);
        if (children)
            QCOMPARE(sharedTexts(list.at(0).children.at(0)), expectedTexts("sub-"));
    }

    // Text conversions and flags: only a JSON string is a text, only "1" a true flag.
    void readsTextsAndFlags_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("goodamount");
        QTest::addColumn<bool>("isems");
        QTest::addColumn<bool>("isexist");
        QTest::addColumn<int>("sonGood");
        QTest::addColumn<int>("children");

        // Every entry below goes through all four readings, so what the rows expect is common to
        // them, apart from the number of children.
        const QList<QPair<const char*, Reader>> readers{{"package", &Product::parseGoods0},
                                                        {"removed", &Product::parseGoods1},
                                                        {"added", &Product::parseGoods2},
                                                        {"current", &Product::parseGoods3}};
        for (const auto& r : readers) {
            // The package and the current reading turn "son_good" into child records. The removed
            // and the added reading only keep the raw array.
            const bool parsesChildren =
                r.second == &Product::parseGoods0 || r.second == &Product::parseGoods3;
            QTest::addRow("%s: strings", r.first)
                << r.second << QByteArray(R"({"goodamount":"3","isems":"1","isexist":"0"})") << "3" << true
                << false << 0 << 0;
            // A JSON number is not converted: 3 gives an empty amount, and 1 is no true flag. As
            // "isexist" then reads false, the one element of "son_good" is dropped as well.
            QTest::addRow("%s: numbers read as empty", r.first)
                << r.second << QByteArray(R"({"goodamount":3,"isems":1,"isexist":1,"son_good":[{}]})") << ""
                << false << false << 0 << 0;
            QTest::addRow("%s: set without isexist keeps no son_good", r.first)
                << r.second << QByteArray(R"({"son_good":[{"id":"1"},{"id":"2"}]})") << "" << false << false
                << 0 << 0;
            // The raw array has two elements in each reading, while children has two for the
            // package and current lists and none for the others.
            QTest::addRow("%s: set of two", r.first)
                << r.second << QByteArray(R"({"isexist":"1","son_good":[{"id":"1"},{"id":"2"}]})") << ""
                << false << true << 2 << (parsesChildren ? 2 : 0);
            // An object in place of the array reads as an empty array, and the set keeps its
            // "isexist" flag all the same.
            QTest::addRow("%s: set with son_good no array", r.first)
                << r.second << QByteArray(R"({"isexist":"1","son_good":{"id":"1"}})") << "" << false << true
                << 0 << 0;
        }
    }
    void readsTextsAndFlags() {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, entry);
        Product p;
        (p.*reader)(QJsonDocument::fromJson(entry).object());
        // QTEST compares with the column of the given name in the current row. The casts below
        // give it an int, the type those columns were declared with.
        QTEST(p.goodamount, "goodamount");
        QTEST(p.isems, "isems");
        QTEST(p.isexist, "isexist");
        QTEST(int(p.son_good.size()), "sonGood");
        QTEST(int(p.children.size()), "children");
        // None of the entries mentions printing, so it is the reading itself that turns both flags
        // on.
        QVERIFY(p.isPrint && p.isPrintThumb);
        QVERIFY(!p.hasParent);
    }

    void splitsPicPath_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two names") << "a.jpg|B.JPG" << QStringList{"a.jpg", "B.JPG"};
        // Empty names between and after separators are kept: "a.jpg||b.jpg" gives three names, and
        // "a.jpg|" gives two with the last one empty.
        QTest::newRow("double separator") << "a.jpg||b.jpg" << QStringList{"a.jpg", "", "b.jpg"};
        QTest::newRow("trailing separator") << "a.jpg|" << QStringList{"a.jpg", ""};
        // An empty text must give no names at all. A plain split of an empty string would give one
        // empty name, which would count as a photo.
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("name with & and Chinese") << "婚纱 & 1.jpg" << QStringList{"婚纱 & 1.jpg"};
    }
    void splitsPicPath() {
        QFETCH(QString, text);
        // Each row runs through the four readings in turn. A failure leaves the function, so the
        // readings after the failing one are not tried for that row.
        for (Reader reader :
             {&Product::parseGoods0, &Product::parseGoods1, &Product::parseGoods2, &Product::parseGoods3}) {
            Product p;
            (p.*reader)(QJsonObject{{"picpath", text}});
            QTEST(p.picpath, "names");
        }
    }

    // What each list kind derives: sub-product, selection product, sent to the factory.
    void derivesFlags_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<bool>("hasParent");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("sent");

        QTest::newRow("package parentid 7")
            << Reader(&Product::parseGoods0) << QByteArray(R"({"parentid":"7"})") << true << false << false;
        // The parent id is not taken as a number: "abc" marks a sub-product just as "7" does,
        // whereas "0", an empty text and an absent key do not.
        QTest::newRow("package parentid abc")
            << Reader(&Product::parseGoods0) << QByteArray(R"({"parentid":"abc"})") << true << false << false;
        QTest::newRow("package parentid 0")
            << Reader(&Product::parseGoods0) << QByteArray(R"({"parentid":"0"})") << false << false << false;
        QTest::newRow("package parentid empty")
            << Reader(&Product::parseGoods0) << QByteArray(R"({"parentid":""})") << false << false << false;
        QTest::newRow("package no parentid")
            << Reader(&Product::parseGoods0) << QByteArray("{}") << false << false << false;
        // The same "type" of "4" that makes a selection product in the current list has no effect
        // in the removed list.
        QTest::newRow("removed type 4")
            << Reader(&Product::parseGoods1) << QByteArray(R"({"type":"4"})") << false << false << false;
        // The added reading marks its entries as selection products by itself; the entry here is
        // empty.
        QTest::newRow("added") << Reader(&Product::parseGoods2) << QByteArray("{}") << false << true << false;
        QTest::newRow("current type 4 sent 0")
            << Reader(&Product::parseGoods3) << QByteArray(R"({"type":"4","sendtofactorytime":"0"})") << false
            << true << false;
        // An absent "sendtofactorytime" counts as sent in the current list. Only the text "0" of
        // the three cases here means not sent.
        QTest::newRow("current type 1 no sendtofactorytime")
            << Reader(&Product::parseGoods3) << QByteArray(R"({"type":"1"})") << false << false << true;
        QTest::newRow("current sent at a time")
            << Reader(&Product::parseGoods3) << QByteArray(R"({"sendtofactorytime":"2024-05-01"})") << false
            << false << true;
    }
    void derivesFlags() {
        QFETCH(Reader, reader);
        QFETCH(QByteArray, entry);
        Product p;
        (p.*reader)(QJsonDocument::fromJson(entry).object());
        QTEST(p.hasParent, "hasParent");
        QTEST(p.isSelectionProduct, "selection");
        QTEST(p.isSentToFactory, "sent");
    }

    // Sub-products inside the record: their own sent rule, their parent's name, the
    // address of each; an element that is no object reads as empty.
    void readsChildren() {
        Product p;
        // The four elements cover an absent sending time, a real one, the text "0" and an element
        // that is a plain string.
        p.parseGoods3(json(R"({"id":"9","goodname":"套装","isexist":"1","sendtofactorytime":"0","son_good":[
            {"id":"91","type":"4","parent_goodname":"套装","picpath":"a.jpg|b.jpg",
             "orderaddress":{"city":"杭州","phone":"138"}},
            {"id":"92","sendtofactorytime":"2024-01-01"},
            {"id":"93","sendtofactorytime":"0"},
            "not an object"]})"));
        QCOMPARE(p.son_good.size(), 4);
        QCOMPARE(p.children.size(), 4);
        const Product& a = p.children.at(0);
        QCOMPARE(a.id, QString("91"));
        // This sub-product has no "sendtofactorytime" and yet is not sent, the opposite of the
        // rule for a whole entry of the current list. It also has a parent without carrying a
        // "parentid", because it was read as part of a set.
        QVERIFY(a.hasParent && a.isSelectionProduct && !a.isSentToFactory);
        QCOMPARE(a.parent_goodname, QString("套装"));
        QCOMPARE(a.picpath, QStringList({"a.jpg", "b.jpg"}));
        QCOMPARE(a.orderaddress.city, QString("杭州"));
        QCOMPARE(a.orderaddress.phone, QString("138"));
        QVERIFY(p.children.at(1).isSentToFactory);
        QVERIFY(!p.children.at(2).isSentToFactory);
        // The plain string still takes its place as the fourth child. Its texts are empty, but
        // what the sub reading sets by itself is there: the parent flag and both print flags.
        const Product& empty = p.children.at(3);
        QVERIFY(empty.id.isEmpty() && empty.hasParent && empty.isPrint && empty.isPrintThumb);
        QVERIFY(!empty.isems && !empty.isexist && !empty.isSelectionProduct && !empty.isSentToFactory);

        Product package;
        package.parseGoods0(json(R"({"isexist":"1","son_good":[{"id":"5","parentid":"4","type":"4"}]})"));
        QCOMPARE(package.children.size(), 1);
        QCOMPARE(package.children.at(0).parentid, QString("4"));
        QVERIFY(package.children.at(0).hasParent);
        // The type "4" is ignored here too: the package reading derives no selection products,
        // either for its entries or for their sub-products.
        QVERIFY(!package.children.at(0).isSelectionProduct);
    }

    void readsCatalogueEntry() {
        Product p;
        p.parseCatalogGoods(json(R"({"id":"301","goodnumber":"XC-1","goodname":"相册","goodsizename":"30寸",
            "goodtype":"相册","stock":"5","factoryname":"厂","factorykeyx":"K1","descr":"ignored",
            "orderaddress":{"city":"杭州"},"isexist":"1","son_good":[{"id":"1"}]})"));
        // In the catalogue the entry's "id" goes to goodid, and the record's own id stays empty.
        QCOMPARE(p.goodid, QString("301"));
        QVERIFY(p.id.isEmpty());
        QCOMPARE(p.number, QString("XC-1"));
        QCOMPARE(p.goodsizename, QString("30寸"));
        QCOMPARE(p.factorykeyx, QString("K1"));
        // The catalogue reading leaves out the description and the delivery address even when the
        // entry carries them.
        QVERIFY(p.descr.isEmpty());
        QVERIFY(p.orderaddress.city.isEmpty());
        QVERIFY(p.isexist && !p.hasParent);
        QCOMPARE(p.son_good.size(), 1);
        // The raw "son_good" is kept because "isexist" is set, but no child records are made from
        // it.
        QVERIFY(p.children.isEmpty());
    }

    void readsEveryCommonKey() {
        Product p;
        p.parseGoods3(json(R"({"goodid":"1","number":"2","goodname":"3","goodsizename":"4","goodtype":"5",
            "costing":"6","weight":"7","id":"8","descr":"9","isurgent":"10","goodpnumber":"11","p_num":"12",
            "source_remarks":"13","stock":"14","servicetime":"15","goodamount":"16","goodpagenumber":"17",
            "goodtypeid":"18","factoryname":"19","factorykeyx":"20","goodremark":"21","auth_remark":"22",
            "remarks":"23","type":"24",
            "orderaddress":{"id":"a1","province":"a2","provinceid":"a3","city":"a4","cityid":"a5",
            "county":"a6","countyid":"a7","address":"a8","name":"a9","phone":"a10","postcode":"a11"}})"));
        // The members follow the numbers in the literal, so got.at(i) must be i + 1. A mix-up of
        // two keys shows as the wrong number, for example "13" where "12" belongs.
        const QStringList got{
            p.goodid,         p.number,      p.goodname,    p.goodsizename, p.goodtype,       p.costing,
            p.weight,         p.id,          p.descr,       p.isurgent,     p.goodpnumber,    p.p_num,
            p.source_remarks, p.stock,       p.servicetime, p.goodamount,   p.goodpagenumber, p.goodtypeid,
            p.factoryname,    p.factorykeyx, p.goodremark,  p.auth_remark,  p.remarks,        p.type};
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got.at(i), QString::number(i + 1));
        const Product::OrderAddress& a = p.orderaddress;
        // The address values carry an "a" before the number, so that they cannot be mistaken for a
        // product text with the same number.
        const QStringList address{a.id,       a.province, a.provinceid, a.city,  a.cityid,  a.county,
                                  a.countyid, a.address,  a.name,       a.phone, a.postcode};
        for (int i = 0; i < address.size(); ++i)
            QCOMPARE(address.at(i), "a" + QString::number(i + 1));
    }

    // The flat lists of every window: each set followed by its sub-products, read with
    // the list's sub reading.
    void flattensSets_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QStringList>("parentNames");
        QTest::addColumn<QList<bool>>("sent");
        QTest::addColumn<QList<bool>>("selection");
        // The sub-products 21 and 22 come directly after their set 2 and before the next entry 3.
        const QStringList ids{"1", "2", "21", "22", "3"};
        // Product 21 has no sending time and type "4", so it reads as sent and as a selection
        // product; 22 has the time "0" and is neither. Both take the parent name from the set, as
        // their own entries give none.
        QTest::newRow("current") << int(ProductListKind::Current) << ids
                                 << QStringList{"", "", "套装", "套装", ""}
                                 << QList<bool>{false, false, true, false, false}
                                 << QList<bool>{false, false, true, false, false};
        QTest::newRow("package") << int(ProductListKind::Package) << ids << QStringList{"", "", "", "", ""}
                                 << QList<bool>{false, false, false, false, false}
                                 << QList<bool>{false, false, false, false, false};
        // The added reading marks only the entries themselves as selection products. The
        // sub-products stay unmarked, even 21 with its type "4".
        QTest::newRow("added") << int(ProductListKind::Added) << ids << QStringList{"", "", "", "", ""}
                               << QList<bool>{false, false, false, false, false}
                               << QList<bool>{true, true, false, false, true};
        // The ids are empty because the catalogue reading puts them in goodid, as
        // readsCatalogueEntry() shows.
        QTest::newRow("catalogue") << int(ProductListKind::Catalogue) << QStringList{"", "", "", "", ""}
                                   << QStringList{"", "", "", "", ""}
                                   << QList<bool>{false, false, false, false, false}
                                   << QList<bool>{false, false, false, false, false};
    }
    void flattensSets() {
        QFETCH(int, kind);
        // The second sub-product says it is not sent; the first says nothing, which a
        // current-list reading of it counts as sent.
        const QJsonArray entries = jsonArray(R"([
            {"id":"1","goodname":"相册","sendtofactorytime":"0"},
            {"id":"2","goodname":"套装","isexist":"1","sendtofactorytime":"0","son_good":[
                {"id":"21","goodname":"摆台","type":"4"},
                {"id":"22","goodname":"钱包照","sendtofactorytime":"0","parentid":"0"}]},
            {"id":"3","goodname":"框画","sendtofactorytime":"0"}])");
        const QList<Product> list = readProductList(entries, ProductListKind(kind));
        QStringList ids, parentNames;
        QList<bool> sent, selection, hasParent;
        for (const Product& p : list) {
            ids << p.id;
            parentNames << p.parent_goodname;
            sent << p.isSentToFactory;
            selection << p.isSelectionProduct;
            hasParent << p.hasParent;
        }
        QTEST(ids, "ids");
        QTEST(parentNames, "parentNames");
        QTEST(sent, "sent");
        QTEST(selection, "selection");
        // The same for each kind: the place inside a set decides, so product 22 has a parent in
        // spite of its "parentid" of "0".
        QCOMPARE(hasParent, (QList<bool>{false, false, true, true, false}));
        if (ProductListKind(kind) != ProductListKind::Catalogue)
            QCOMPARE(list.at(3).goodname, QString("钱包照"));
    }

    void flattensEmptyAndOddLists() {
        QVERIFY(readProductList(QJsonArray(), ProductListKind::Current).isEmpty());
        // The number and the string each become an empty record, and the set without "son_good"
        // adds only itself, which makes three.
        const QList<Product> odd =
            readProductList(jsonArray(R"([1,"x",{"isexist":"1"}])"), ProductListKind::Current);
        QCOMPARE(odd.size(), 3);
        // An empty record of the current list counts as sent, since it has no "sendtofactorytime".
        QVERIFY(odd.at(0).id.isEmpty() && odd.at(0).isSentToFactory);
        QVERIFY(odd.at(2).isexist && odd.at(2).son_good.isEmpty());
    }
};

// This main creates a QCoreApplication only, so nothing in these tests may need a widget or a
// pixmap. The .moc include below belongs here because the class with Q_OBJECT is defined in this
// source file.
QTEST_GUILESS_MAIN(TestProduct)
#include "tst_product.moc"
