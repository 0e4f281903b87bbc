// A tiny JPEG whose header claims a giant picture: the large view, its "+", the
// rotation save, the full-screen view and the icon jobs never decode it whole, and the
// peak memory of the whole run stays far below what a full decode would take.
#include "boxrecorder.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "image.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "thumbnailthread.h"
#include "workspace/fullscreenview.h"
#include "workspace/imageediter.h"
#include "workspace/photoview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/resource.h>

namespace {

qint64 peakMegabytes() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_maxrss) / 1024;
}

}  // namespace

// Receives a picture job's result as the views do.
class PictureSink : public QObject {
    Q_OBJECT
public:
    QList<QImage> pictures;
    QList<QPixmap> icons;
signals:
    void arrived();
public slots:
    void loadFinished(QImage img, QString, bool) {
        pictures << img;
        emit arrived();
    }
    void updateThumbIcon(int, QPixmap pic, int) {
        icons << pic;
        emit arrived();
    }
};

class TestHeaderBomb : public QObject {
    Q_OBJECT

private slots:
    void neverDecodedWhole_data() {
        QTest::addColumn<int>("side");
        QTest::newRow("20000 x 20000") << 20000;
        QTest::newRow("60000 x 60000") << 60000;
    }
    void neverDecodedWhole() {
        QFETCH(int, side);
        QTemporaryDir dir;
        const QString base = dir.path() + "/order/";
        QVERIFY(fixtures::makeAlbumFolders(base));
        const QByteArray bomb = fixtures::headerBomb(side, side);
        QVERIFY(bomb.size() < 2000);
        const QString path = OrderPaths::fineDir() + "IMG_1.jpg";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bomb) == bomb.size());
        }
        QVERIFY(ImageOperation::isOversized(path));
        Image image;
        image.setName("IMG_1.jpg");
        image.setType(SELE);

        // The large view, its "+" and the full-screen view load the original by this job.
        PictureSink sink;
        QSignalSpy arrived(&sink, &PictureSink::arrived);
        FullScreenView::m_isOpen = true;
        for (bool fullScreen : {false, true})
            ThumbnailThread::start(nullptr, new ThumbnailThread(&sink, path, true, fullScreen));
        QTRY_COMPARE(sink.pictures.size(), 2);
        FullScreenView::m_isOpen = false;
        for (const QImage& picture : sink.pictures)
            QVERIFY(picture.isNull());

        // The large view says why nothing shows.
        {
            BoxRecorder boxes;
            PhotoView view;
            view.loadFinished(QImage(), path, true);
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.last().text, ImageOperation::oversizedText("IMG_1.jpg"));
        }

        // The rotation save refuses it and leaves the file as it was.
        ImageEditer editor;
        editor.updateImageLib(0, 90, PhotoFiles(image));
        QVERIFY2(editor.rotateError().contains("IMG_1.jpg"), qPrintable(editor.rotateError()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), bomb);

        // The icon job decodes at a reduced scale, as it always did.
        ThumbnailThread::start(nullptr, new ThumbnailThread(image, 0, &sink));
        QTRY_COMPARE_WITH_TIMEOUT(sink.icons.size(), 1, kHangLimitMs);

        const qint64 peak = peakMegabytes();
        qInfo("peak memory after a %d x %d header: %lld MB", side, side, peak);
        QVERIFY2(peak < 512, qPrintable(QString::number(peak)));
    }
};

QTEST_MAIN(TestHeaderBomb)
#include "tst_headerbomb.moc"
