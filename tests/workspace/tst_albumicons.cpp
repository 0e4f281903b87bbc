// The icon jobs of the album panel's icon list, driven directly on a small order
// folder: every job of a batch counts once, a replaced batch delivers nothing, a
// single job places its icon without counting, and an icon of another album is dropped.
#include "albumlists.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "workspace/albumicons.h"

#include <QDir>
#include <QHash>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

QStringList photoNames(int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    return out;
}

QList<Image> photos(const QStringList& names) {
    return albumlists::records(names, SELE);
}

}  // namespace

class TestAlbumIcons : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QListWidget* m_list = nullptr;
    QHash<QString, QListWidgetItem*> m_items;
    AlbumIcons* m_icons = nullptr;
    std::unique_ptr<QSignalSpy> m_counted;

    // The icon list with one item per photo, as the panel's fill makes them.
    void fillList(const QList<Image>& album) {
        m_list->clear();
        m_items.clear();
        for (const Image& image : album) {
            auto* item = new QListWidgetItem(m_list);
            item->setToolTip(image.getName());
            m_items.insert(image.getName(), item);
        }
    }
    // Every job has finished and what it posted has been delivered.
    bool settle() {
        if (!m_icons->pool()->waitForDone(kHangLimitMs))
            return false;
        QCoreApplication::sendPostedEvents();
        return m_icons->pool()->waitForDone(kHangLimitMs);
    }
    int withIcon() const {
        int n = 0;
        for (int i = 0; i < m_list->count(); ++i)
            n += m_list->item(i)->icon().isNull() ? 0 : 1;
        return n;
    }

private slots:
    void initTestCase() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const QString order = fixtures::makeOrderFolder(m_dir->path() + "/order", {{"成品", photoNames(40)}});
        QVERIFY(OrderPaths::setOrderBase(order));
        for (const QString& folder : OrderPaths::albumThumbDirs(SELE))
            QVERIFY(QDir().mkpath(folder));
    }

    void init() {
        ImageData::getInstance()->setType(SELE, SeleAll);
        m_list = new QListWidget();
        m_icons = new AlbumIcons(
            m_list, [this](const QString& name) { return m_items.value(name); }, nullptr);
        m_counted = std::make_unique<QSignalSpy>(m_icons, &AlbumIcons::batchIconCounted);
    }
    void cleanup() {
        m_counted.reset();
        delete m_icons;
        delete m_list;
        m_items.clear();
    }

    void everyJobCountsOnce() {
        const QList<Image> album = photos(photoNames(40));
        fillList(album);
        m_icons->startBatch(album);
        m_icons->updateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_counted->count(), album.size(), 30000);
        QVERIFY(settle());
        QCOMPARE(m_counted->count(), album.size());
        // The hidden list counts its first rows as on screen: all of these get their icon.
        QCOMPARE(withIcon(), album.size());
        QCOMPARE(m_icons->cachedCount(), album.size());
    }

    // A batch replaced while its jobs run: only the new batch counts, to its own size.
    void replacedBatchDeliversNothing() {
        const QList<Image> first = photos(photoNames(40));
        fillList(first);
        m_icons->startBatch(first);
        m_icons->updateWindow();
        QPointer<PhotoIconSink> old = m_icons->batchSink();
        const QList<Image> second = photos(photoNames(3));
        fillList(second);
        m_icons->startBatch(second);
        QVERIFY(old.isNull());
        m_icons->updateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_counted->count(), second.size(), 30000);
        QVERIFY(settle());
        QCOMPARE(m_counted->count(), second.size());
    }

    void singleJobAndOtherAlbum() {
        const QList<Image> album = photos(photoNames(3));
        fillList(album);
        m_icons->startBatch(album);
        m_icons->updateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(m_counted->count(), album.size(), 30000);
        QVERIFY(settle());
        m_counted->clear();

        // A single remake places its icon and is not counted.
        m_list->item(1)->setIcon(QIcon());
        m_icons->startSingle(album.at(1), 1, true);
        QTRY_VERIFY_WITH_TIMEOUT(!m_list->item(1)->icon().isNull(), 30000);
        QCOMPARE(m_counted->count(), 0);

        // An icon made for another album than the store's is dropped, and not counted.
        m_list->item(2)->setIcon(QIcon());
        QPixmap red(10, 10);
        red.fill(Qt::red);
        m_icons->deliver(m_icons->batchSink(), 2, red, UNUSED);
        QVERIFY(m_list->item(2)->icon().isNull());
        // So is one for an index outside the batch.
        m_icons->deliver(m_icons->batchSink(), 7, red, SELE);
        QCOMPARE(m_counted->count(), 0);
    }
};

QTEST_MAIN(TestAlbumIcons)
#include "tst_albumicons.moc"
