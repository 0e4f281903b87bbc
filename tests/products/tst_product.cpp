// The product record: defined defaults for every member, and value semantics for
// copies, sub-products included.
#include "products/product.h"

#include <QJsonObject>
#include <QtTest>

class TestProduct : public QObject {
    Q_OBJECT

private slots:
    void defaultsAreEmptyAndFalse() {
        const Product p;
        QVERIFY(p.id.isEmpty() && p.goodname.isEmpty() && p.isurgent.isEmpty() && p.goodtypeid.isEmpty());
        QVERIFY(p.orderaddress.phone.isEmpty() && p.orderaddress.postcode.isEmpty());
        QVERIFY(p.picpath.isEmpty());
        QVERIFY(p.son_good.isEmpty());
        QVERIFY(p.children.isEmpty());
        QVERIFY(!p.isPrint);
        QVERIFY(!p.isPrintThumb);
        QVERIFY(!p.isems);
        QVERIFY(!p.isSentToFactory);
        QVERIFY(!p.isSelectionProduct);
        QVERIFY(!p.isexist);
        QVERIFY(!p.hasParent);
    }

    // Changing a sub-product inside a copy never reaches the source.
    void copiesAreIndependent() {
        Product set;
        set.id = QStringLiteral("501");
        set.isexist = true;
        set.son_good = QJsonArray{QJsonObject{{"id", "601"}}, QJsonObject{{"id", "602"}}};
        for (const char* id : {"601", "602"}) {
            Product child;
            child.id = QString::fromLatin1(id);
            child.hasParent = true;
            child.picpath = QStringList{QStringLiteral("a.jpg")};
            set.children.append(child);
        }

        Product copy = set;
        QCOMPARE(copy.children.size(), 2);
        QCOMPARE(copy.son_good, set.son_good);
        copy.children[1].picpath.append(QStringLiteral("b.jpg"));
        copy.son_good.append(QJsonObject{{"id", "603"}});
        copy.orderaddress.city = QStringLiteral("杭州");
        QCOMPARE(set.children.at(1).picpath, QStringList{QStringLiteral("a.jpg")});
        QCOMPARE(set.son_good.size(), 2);
        QVERIFY(set.orderaddress.city.isEmpty());

        Product& same = copy;
        copy = same;
        QCOMPARE(copy.children.at(1).picpath.size(), 2);
        QCOMPARE(copy.id, QStringLiteral("501"));
    }
};

QTEST_GUILESS_MAIN(TestProduct)
#include "tst_product.moc"
