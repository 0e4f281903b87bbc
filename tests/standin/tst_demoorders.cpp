// The sample studio's order folders: real JPEGs in the five albums, upper-case
// suffixes and EXIF orientations among them, loadable by the photo store; and the
// design-photo delete notice it answers and keeps.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "standinfixture.h"

#include <QDir>
#include <QImageIOHandler>
#include <QImageReader>
#include <QtTest>

// Checks the generated order folders first as plain files, read with QImageReader, and then
// through the ImageData store that imports them. The second test deletes a design photo through
// the store and waits for the notice to arrive at the studio. ImageData is a single shared
// instance, so each test sets the order base before importing and clears the store at the end.
class TestDemoOrders : public QObject {
    Q_OBJECT

private slots:
    void foldersHoldRealPhotos() {
        StandInFixture standin(true);
        const QString base = standin.studio()->orderFolder(QStringLiteral("88001"));
        QVERIFY(base.endsWith(QLatin1Char('/')));
        // An unknown order id does not fail but gets the same folder as 88001.
        QCOMPARE(standin.studio()->orderFolder(QStringLiteral("unknown")), base);

        int upper = 0, turned = 0, bigEndianTurned = 0;
        QStringList raw;
        for (const char* album : {"照片", "成品", "汰片", "设计", "设计汰片"}) {
            const QStringList files = QDir(base + QString::fromUtf8(album)).entryList(QDir::Files);
            QVERIFY2(!files.isEmpty(), album);
            for (const QString& name : files) {
                QImageReader reader(base + QString::fromUtf8(album) + "/" + name);
                QCOMPARE(reader.format(), QByteArray("jpeg"));
                QVERIFY(reader.size().isValid());
                // The comparison is case-sensitive, so only upper-case suffixes are counted.
                if (name.endsWith(QStringLiteral(".JPG")))
                    ++upper;
                // The transformation comes from the EXIF orientation; photos without one, or with
                // the normal one, are not counted.
                if (reader.transformation() != QImageIOHandler::TransformationNone) {
                    ++turned;
                    QFile f(reader.fileName());
                    QVERIFY(f.open(QIODevice::ReadOnly));
                    // EXIF data starts with a byte order mark, "MM" for big-endian, close to the
                    // start of the file.
                    if (f.read(64).contains("MM"))
                        ++bigEndianTurned;
                }
                // Only names from the raw album are gathered, for the comparison with the finished
                // and rejected albums below.
                if (QString::fromUtf8(album) == QStringLiteral("照片"))
                    raw << name;
            }
        }
        QVERIFY(upper >= 3);
        QVERIFY(turned >= 3);
        // The strict upper bound asks for turned photos in both byte orders.
        QVERIFY(bigEndianTurned >= 1 && bigEndianTurned < turned);
        // Finished and rejected photos were chosen from the raw ones and keep their names.
        for (const char* album : {"成品", "汰片"}) {
            for (const QString& name : QDir(base + QString::fromUtf8(album)).entryList(QDir::Files))
                QVERIFY2(raw.contains(name), qPrintable(name));
        }

        // The base has to be set before the import, which reads the albums under it.
        OrderPaths::setOrderBase(base);
        ImageData* store = ImageData::getInstance();
        store->importImage(SELE);
        QCOMPARE(store->allCount(), 24);
        QCOMPARE(store->seleCount(), 10);
        QCOMPARE(store->unusedCount(), 6);
        QCOMPARE(store->designCount(), 4);
        QCOMPARE(store->designDeletedCount(), 2);
        store->clearAll();
    }

    void designDeleteNoticeIsKept() {
        StandInFixture standin(true);
        OrderPaths::setOrderBase(standin.studio()->orderFolder(QStringLiteral("88002")));
        ImageData* store = ImageData::getInstance();
        store->importImage(DESIGN);
        const QString name = store->getCurrentImage().getName();
        BoxRecorder boxes;
        QCOMPARE(store->deleteDesignImage({name}), QStringList{name});
        // The notice travels as a request, so the studio may learn of the deletion only after the
        // call has returned.
        QTRY_COMPARE(standin.studio()->deletedDesignPhotos(), QStringList{name});
        QCOMPARE(standin->requests("del_photo").size(), 1);
        QCOMPARE(boxes.count(), 0);
        store->clearAll();
    }
};

QTEST_MAIN(TestDemoOrders)
#include "tst_demoorders.moc"
