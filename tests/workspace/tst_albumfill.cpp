// The batched fill of the album panel's views, driven directly: every photo ends up
// as one item and one row in list order, the rows carry the table's texts, a photo
// taken out while its item is still to come never comes, the old rows make way for a
// new listing, and the list is emptied whole only when every item is named.
#include "workspace/albumfill.h"
#include "albumlists.h"
#include "hanglimit.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>

namespace {

using albumlists::itemNames;
using albumlists::namesOf;

QList<Image> photos(int count) {
    QList<Image> out;
    out.reserve(count);
    for (int i = 0; i < count; ++i) {
        Image image;
        image.setName(QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        out << image;
    }
    return out;
}

}  // namespace

class TestAlbumFill : public QObject {
    Q_OBJECT

private slots:
    // Many photos: what is added at once is a screen's worth, not a share of the album;
    // whatever the batches, the views end with every photo in order, and a photo taken
    // out meanwhile is not among them.
    void fillsEveryPhotoInOrder() {
        QListWidget list;
        QStandardItemModel table(0, 4);
        AlbumFill fill(&list, &table, nullptr);
        QSignalSpy done(&fill, &AlbumFill::rowsDone);
        const QList<Image> album = photos(30000);
        fill.fillItems(album);
        fill.fillRows(album);
        QVERIFY(list.count() > 0);
        QVERIFY2(list.count() <= 500 && table.rowCount() <= 500,
                 qPrintable(QString("%1 items, %2 rows at once").arg(list.count()).arg(table.rowCount())));
        QCOMPARE(fill.listedCount(), album.size());
        const QString last = album.last().getName();
        const QString first = album.first().getName();
        QVERIFY(fill.removeItems({last, first}));
        QTRY_VERIFY(!fill.isFilling());
        QCOMPARE(done.count(), 1);
        QCOMPARE(itemNames(&list), namesOf(album.mid(1, album.size() - 2)));
        QVERIFY(!fill.item(last));
        QCOMPARE(fill.item(album.at(7).getName()), list.item(6));
        QCOMPARE(table.rowCount(), album.size());
        QCOMPARE(table.item(album.size() - 1, 0)->text(), last);
    }

    // A new listing: the old items and rows past the first ones leave while the folders
    // are listed, the first ones stay on screen and are still found by name, the others
    // are not, and the listing is handed on once, after they left.
    void oldRowsLeaveWhileListed() {
        QListWidget list;
        QStandardItemModel table(0, 4);
        AlbumFill fill(&list, &table, nullptr);
        const QList<Image> album = photos(3000);
        fill.fillItems(album);
        fill.fillRows(album);
        QTRY_VERIFY(!fill.isFilling());
        QSignalSpy cut(&fill, &AlbumFill::itemsCut);
        QSignalSpy listed(&fill, &AlbumFill::listed);

        fill.startListing(1);
        QTRY_COMPARE(listed.count(), 1);
        QVERIFY(!fill.isRemovingRows());
        QCOMPARE(cut.count(), 1);
        QVERIFY(list.count() > 0 && list.count() < album.size());
        QCOMPARE(table.rowCount(), list.count());
        QCOMPARE(itemNames(&list), namesOf(album.mid(0, list.count())));
        QCOMPARE(fill.item(album.at(list.count() - 1).getName()), list.item(list.count() - 1));
        QVERIFY(!fill.item(album.at(list.count()).getName()));
        QVERIFY(!fill.item(album.last().getName()));
        // No second hand-over once every turn of the fill has passed: the listing's job
        // and what it posted, the fill's timer stopped, and the call its last turn posted.
        QVERIFY(fill.listingPool()->waitForDone(kHangLimitMs));
        QTimer* turns = fill.findChild<QTimer*>();
        QVERIFY(turns);
        QTRY_VERIFY(!turns->isActive());
        QCoreApplication::sendPostedEvents();
        QCOMPARE(listed.count(), 1);
    }

    void rowTexts_data() {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("crop");
        QTest::newRow("frame") << QRect(10, 20, 400, 300) << "宽：400||高：300";
        QTest::newRow("no frame") << Image().getRect() << "";
        QTest::newRow("one pixel high") << QRect(0, 0, 400, 1) << "";
    }
    void rowTexts() {
        QFETCH(QRect, rect);
        QFETCH(QString, crop);
        QListWidget list;
        QStandardItemModel table(0, 4);
        AlbumFill fill(&list, &table, nullptr);
        Image image;
        image.setName("a.jpg");
        image.setUses("用1用3");
        image.setRemark("已有2个标注");
        image.setRect(rect, true);
        fill.fillRows({image});
        QCOMPARE(table.rowCount(), 1);
        QStringList texts;
        for (int c = 0; c < 4; ++c)
            texts << albumlists::cellText(&table, 0, c);
        QCOMPARE(texts, QStringList({"a.jpg", "用1用3", "已有2个标注", crop}));
    }

    void removeItems() {
        QListWidget list;
        QStandardItemModel table(0, 4);
        AlbumFill fill(&list, &table, nullptr);
        const QList<Image> album = photos(4);
        QSignalSpy gone(&fill, &AlbumFill::itemsGone);
        fill.fillItems(album);
        QTRY_VERIFY(!fill.isFilling());

        // The last item goes while it is current: the first one becomes current.
        list.setCurrentRow(3);
        QVERIFY(fill.removeItems({album.at(3).getName(), "absent.jpg"}));
        QCOMPARE(list.currentRow(), 0);
        QCOMPARE(itemNames(&list), namesOf(album.mid(0, 3)));
        QCOMPARE(gone.takeFirst().first().toStringList(), QStringList({album.at(3).getName(), "absent.jpg"}));

        // Every item named: the list is emptied at once.
        QVERIFY(!fill.removeItems(namesOf(album.mid(0, 3))));
        QCOMPARE(list.count(), 0);
        QVERIFY(!fill.item(album.at(0).getName()));
    }
};

QTEST_MAIN(TestAlbumFill)
#include "tst_albumfill.moc"
