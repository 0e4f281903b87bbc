// The photo record: defaults, use count and the paths it derives from its album and
// name under the current order base.
#include "image.h"
#include "orderpaths.h"

#include <QtTest>

// Builds photo records in memory and compares what they derive with literal strings. Qt Test calls
// each function ending in _data first and then runs its namesake once for each row, so one body
// covers several albums or use strings. The order base is shared by the whole program:
// initTestCase sets it to /o/, and pathsFollowTheOrderBase, which switches it, has to put it back
// because the other tests build their expected paths on it.
class TestImage : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/o/"))); }

    void newRecordIsARawPhotoWithoutFrame() {
        Image image;
        QCOMPARE(image.getType(), int(All));
        // Qt compares a null and an empty string as equal, so the comparison below could not tell
        // them apart; this line requires a name that is empty but not null.
        QVERIFY(!image.getName().isNull());
        QCOMPARE(image.getName(), QStringLiteral(""));
        QCOMPARE(image.useCount(), 0);
        // A QRect built from two equal corners is 1 by 1, since both corners belong to it. It
        // therefore differs from a default QRect(), which has width 0.
        QCOMPARE(image.getRect(), QRect(QPoint(0, 0), QPoint(0, 0)));
        QCOMPARE(image.getShape(), false);
        image.setName(QStringLiteral("a.jpg"));
        QCOMPARE(image.filePath(), QStringLiteral("/o/照片/a.jpg"));
    }

    void useCount_data() {
        QTest::addColumn<QString>("uses");
        QTest::addColumn<int>("count");
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("one") << "用1" << 1;
        QTest::newRow("first and third") << "用1用3" << 2;
        // Repeats count, and a number of two digits is still one use: the three markers 用2, 用2 and
        // 用12 give 3.
        QTest::newRow("same product twice") << "用2用2用12" << 3;
        QTest::newRow("no marker") << "abc" << 0;
    }
    void useCount() {
        QFETCH(QString, uses);
        QFETCH(int, count);
        Image image;
        image.setUses(uses);
        QCOMPARE(image.useCount(), count);
    }

    void paths_data() {
        QTest::addColumn<int>("album");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("thumb");
        QTest::addColumn<QString>("thumb100");
        QTest::addColumn<QString>("thumb2250");
        QTest::addColumn<QString>("counterpart");
        QTest::newRow("raw") << int(All) << "照片/"
                             << "thumbnail/"
                             << "thumbnail100/"
                             << "thumbnail2250/"
                             << "/o/成品/p.jpg";
        QTest::newRow("finished") << int(SELE) << "成品/"
                                  << "成品缩略图/"
                                  << "成品缩略图100/"
                                  << "成品缩略图2250/"
                                  << "/o/照片/p.jpg";
        // Rejected photos keep their own folder for the file but share the three thumbnail folders
        // of the finished album, and they have no counterpart.
        QTest::newRow("rejected") << int(UNUSED) << "汰片/"
                                  << "成品缩略图/"
                                  << "成品缩略图100/"
                                  << "成品缩略图2250/"
                                  << "";
        QTest::newRow("design") << int(DESIGN) << "设计/"
                                << "设计缩略图/"
                                << "设计缩略图100/"
                                << "设计缩略图2250/"
                                << "";
        QTest::newRow("rejected design") << int(DESIGNDELETED) << "设计汰片/"
                                         << "设计缩略图/"
                                         << "设计缩略图100/"
                                         << "设计缩略图2250/"
                                         << "";
        // A number that is no album falls back to the raw folders, yet gets no counterpart, unlike
        // the real raw album in the first row.
        QTest::newRow("unknown album") << 9 << "照片/"
                                       << "thumbnail/"
                                       << "thumbnail100/"
                                       << "thumbnail2250/"
                                       << "";
    }
    void paths() {
        QFETCH(int, album);
        QFETCH(QString, file);
        QFETCH(QString, thumb);
        QFETCH(QString, thumb100);
        QFETCH(QString, thumb2250);
        QFETCH(QString, counterpart);
        Image image;
        image.setName(QStringLiteral("p.jpg"));
        image.setType(album);
        QCOMPARE(image.filePath(), "/o/" + file + "p.jpg");
        QCOMPARE(image.thumbPath(), "/o/" + thumb + "p.jpg");
        QCOMPARE(image.thumb100Path(), "/o/" + thumb100 + "p.jpg");
        QCOMPARE(image.thumb2250Path(), "/o/" + thumb2250 + "p.jpg");
        QCOMPARE(image.counterpartPath(), counterpart);
    }

    // A record kept from an earlier order names the files of the order now open.
    void pathsFollowTheOrderBase() {
        Image image;
        image.setType(SELE);
        image.setName(QStringLiteral("k.jpg"));
        // Copied while the base is still /o/, so the paths checked below can only be right if they
        // are worked out at the call and not stored in the record.
        const Image copy = image;
        QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/second")));
        QCOMPARE(copy.filePath(), QStringLiteral("/second/成品/k.jpg"));
        QCOMPARE(copy.thumbPath(), QStringLiteral("/second/成品缩略图/k.jpg"));
        QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/o/")));
    }
};

QTEST_GUILESS_MAIN(TestImage)
#include "tst_image.moc"
