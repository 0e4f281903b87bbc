// The album panel's rule of product uses and its label: use texts from the products'
// own lists, the names whose text changed, the used and unused views, and the label.
#include "workspace/albumuses.h"
#include "albumlists.h"

#include <QtTest>

namespace {

using albumlists::namesOf;

// Makes finished photos. uses may be shorter than names or left out: value() gives an empty text
// past the end, which means a photo in no product.
QList<Image> photos(const QStringList& names, const QStringList& uses = {}) {
    QList<Image> out;
    for (int i = 0; i < names.size(); ++i) {
        Image image;
        image.setName(names.at(i));
        image.setType(SELE);
        image.setUses(uses.value(i));
        out << image;
    }
    return out;
}

// Only the photo list is filled in, as the use texts are worked out from it and from the product's
// place in the list.
Product productUsing(const QStringList& names) {
    Product p;
    p.picpath = names;
    return p;
}

QStringList usesOf(const QList<Image>& list) {
    QStringList out;
    for (const Image& image : list)
        out << image.getUses();
    return out;
}

}  // namespace

using Products = QList<Product>;
// Lets the product lists pass through the test table's QVariant columns.
Q_DECLARE_METATYPE(Products)

class TestAlbumUses : public QObject {
    Q_OBJECT

private slots:
    // "before" and "uses" hold one text for each of the four photos that apply() makes, in album
    // order; "changed" holds the names whose text became different.
    void apply_data() {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<Products>("products");
        QTest::addColumn<QStringList>("uses");
        QTest::addColumn<QStringList>("changed");
        const QStringList none{"", "", "", ""};

        // The number is the product's place counted from 1, written once per entry. c.jpg is in
        // the first product once and in the second twice, giving 用1用2用2, yet its name is reported
        // only once.
        QTest::newRow("first and third, twice by the second")
            << none
            << Products{productUsing({"a.jpg", "c.jpg"}), productUsing({"c.jpg", "c.jpg"}),
                        productUsing({"a.jpg", "d.jpg"})}
            << QStringList{"用1用3", "", "用1用2用2", "用3"} << QStringList{"a.jpg", "c.jpg", "d.jpg"};
        // An entry names its photo by key, whatever the letter case of its suffix.
        QTest::newRow("suffix in capitals") << none << Products{productUsing({"b.JPG"})}
                                            << QStringList{"", "用1", "", ""} << QStringList{"b.jpg"};
        // The text is worked out anew and compared with the old one, so a photo that already says
        // 用1 is not reported.
        QTest::newRow("unchanged uses change nothing")
            << QStringList{"", "用1", "", ""} << Products{productUsing({"b.jpg"})} << QStringList{"", "用1", "", ""}
            << QStringList{};
        // Old texts are replaced, not added to: a.jpg loses its 用1, while d.jpg keeps the same
        // text and so stays out of the changed names.
        QTest::newRow("a use taken away") << QStringList{"用1", "", "", "用1"} << Products{productUsing({"d.jpg"})}
                                          << QStringList{"", "", "", "用1"} << QStringList{"a.jpg"};
        QTest::newRow("no products") << QStringList{"用2", "", "", ""} << Products{} << none
                                     << QStringList{"a.jpg"};
        QTest::newRow("a name no photo has") << none << Products{productUsing({"x.jpg"})} << none << QStringList{};
    }
    void apply() {
        QFETCH(QStringList, before);
        QFETCH(Products, products);
        QFETCH(QStringList, uses);
        QFETCH(QStringList, changed);
        QList<Image> fine = photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}, before);
        // apply() rewrites the photos in place and returns the changed names, so it has to run
        // before the texts are read below.
        QCOMPARE(AlbumUses::apply(fine, products), changed);
        QCOMPARE(usesOf(fine), uses);
    }

    // The views keep the album's order; "used" is the photo's own rule.
    void split() {
        QList<Image> fine = photos({"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"});
        // The first product names d.jpg before b.jpg, but the used view must still list b.jpg
        // first, as the album does. The uses have to be applied before the split, which depends on
        // them.
        AlbumUses::apply(fine, {productUsing({"d.jpg", "b.jpg"}), productUsing({"e.jpg"})});
        // Both lists start with a leftover photo, which shows that split() replaces their contents
        // instead of appending.
        QList<Image> used = photos({"stale.jpg"});
        QList<Image> unused = photos({"stale.jpg"});
        AlbumUses::split(fine, &used, &unused);
        QCOMPARE(namesOf(used), QStringList({"b.jpg", "d.jpg", "e.jpg"}));
        QCOMPARE(namesOf(unused), QStringList({"a.jpg", "c.jpg"}));
        for (const Image& image : used)
            QVERIFY(image.isUsedByProduct());
    }

    // The filter changes the label only in the finished album: the raw and rejected rows pass
    // SeleUsed and still read 照片 and 汰片. A count of zero is written out as well.
    void label_data() {
        QTest::addColumn<int>("album");
        QTest::addColumn<int>("filter");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("raw") << int(All) << int(SeleUsed) << 8 << "当前相册：照片(8)";
        QTest::newRow("finished") << int(SELE) << int(SeleAll) << 6 << "当前相册：成品(6)";
        QTest::newRow("used") << int(SELE) << int(SeleUsed) << 7 << "当前相册：已选(7)";
        QTest::newRow("unused") << int(SELE) << int(SeleUnused) << 0 << "当前相册：未选(0)";
        QTest::newRow("rejected") << int(UNUSED) << int(SeleUsed) << 3 << "当前相册：汰片(3)";
        QTest::newRow("design") << int(DESIGN) << int(SeleAll) << 1 << "当前相册：设计(1)";
        QTest::newRow("rejected design") << int(DESIGNDELETED) << int(SeleAll) << 2 << "当前相册：设计汰片(2)";
    }
    void label() {
        QFETCH(int, album);
        QFETCH(int, filter);
        QFETCH(int, count);
        QFETCH(QString, text);
        QCOMPARE(AlbumUses::labelText(album, filter, count), text);
    }
};

// Needs only a QCoreApplication, as no widget is made here.
QTEST_GUILESS_MAIN(TestAlbumUses)
#include "tst_albumuses.moc"
