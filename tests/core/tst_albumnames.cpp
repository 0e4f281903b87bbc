// The shown names of the albums and of the finished album's two views.
#include "albumnames.h"
#include "image.h"

#include <QtTest>

// Checks two lookups side by side: the plain name depends on the album alone, while the shown name
// also follows the filter, but just for the finished album.
class TestAlbumNames : public QObject {
    Q_OBJECT

private slots:
    void names_data() {
        QTest::addColumn<int>("album");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("raw") << int(All) << int(SeleUsed) << "照片" << "照片";
        QTest::newRow("finished") << int(SELE) << int(SeleAll) << "成品" << "成品";
        QTest::newRow("finished, used") << int(SELE) << int(SeleUsed) << "成品" << "已选";
        QTest::newRow("finished, unused") << int(SELE) << int(SeleUnused) << "成品" << "未选";
        // The unused filter is set here on purpose: outside the finished album it must not turn
        // the name into 未选.
        QTest::newRow("rejected") << int(UNUSED) << int(SeleUnused) << "汰片" << "汰片";
        QTest::newRow("design") << int(DESIGN) << int(SeleAll) << "设计" << "设计";
        QTest::newRow("rejected design") << int(DESIGNDELETED) << int(SeleUsed) << "设计汰片" << "设计汰片";
        // Numbers outside the albums, here -1 and 5, must give an empty text from both lookups.
        QTest::newRow("below the albums") << -1 << int(SeleAll) << "" << "";
        QTest::newRow("above the albums") << 5 << int(SeleUsed) << "" << "";
    }
    void names() {
        QFETCH(int, album);
        QFETCH(int, filter);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(AlbumNames::name(album), name);
        QCOMPARE(AlbumNames::shownName(album, filter), shown);
    }
};

// The lookups need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestAlbumNames)
#include "tst_albumnames.moc"
