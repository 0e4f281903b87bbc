// The view-mode table that the large view, the full-screen view and the window title
// share.
#include "image.h"
#include "orderpaths.h"
#include "viewmode.h"

#include <QtTest>

class TestViewMode : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/o/"))); }

    void table_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("thumbFirst");
        QTest::addColumn<QString>("background");  // the file loaded after the first picture
        QTest::newRow("0") << 0 << "缩略图+原图" << true << "/o/成品/p.jpg";
        QTest::newRow("1 original only") << 1 << "只原图" << false << "/o/成品/p.jpg";
        QTest::newRow("2") << 2 << "只缩略图" << true << "";
        QTest::newRow("3") << 3 << "缩略图+小图" << true << "";
        QTest::newRow("4 middle copy") << 4 << "缩略图+中图" << true << "/o/成品缩略图2250/p.jpg";
        QTest::newRow("5") << 5 << "缩略图+大图" << true << "/o/成品/p.jpg";
        QTest::newRow("6 unknown") << 6 << "" << true << "";
        QTest::newRow("-1 unknown") << -1 << "" << true << "";
    }
    // Each mode's name, first picture and background file; the title carries the name
    // in brackets and the name leads back to the mode.
    void table() {
        QFETCH(int, mode);
        QFETCH(QString, name);
        QFETCH(bool, thumbFirst);
        QFETCH(QString, background);
        Image photo;
        photo.setType(SELE);
        photo.setName(QStringLiteral("p.jpg"));
        const ViewModes::Mode row = ViewModes::of(mode);
        QCOMPARE(row.name, name);
        QCOMPARE(row.thumbFirst, thumbFirst);
        QCOMPARE(ViewModes::backgroundPath(photo, row.background), background);
        const QString bare = QStringLiteral("Morvane软件-影楼选片系统");
        QCOMPARE(ViewModes::windowTitle(mode), name.isEmpty() ? bare : bare + "(" + name + ")");
        QCOMPARE(ViewModes::fromName(name), name.isEmpty() ? -1 : mode);
    }

    void unknownNamesHaveNoMode() {
        QCOMPARE(ViewModes::fromName(QStringLiteral("原图")), -1);
        QCOMPARE(ViewModes::fromName(QStringLiteral("缩略图+中图 ")), -1);
    }
};

QTEST_GUILESS_MAIN(TestViewMode)
#include "tst_viewmode.moc"
