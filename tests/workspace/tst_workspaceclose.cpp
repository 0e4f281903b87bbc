// Closing the workspace of a large order while it is at work: while the album's folders
// are listed, while its views are filled, while its icons are made, and while the large
// view decodes a camera-sized picture. The whole close, from the user's close to the
// order search shown again, takes no time to speak of: no job is waited for on the GUI
// thread. Nothing the workspace started asks the web service afterwards, and the icon
// jobs still running leave no cut-off thumbnail behind.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "hangrelease.h"
#include "imagedata.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "workspace/familydlg.h"
#include "workspace/imageediter.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImageReader>
#include <QPointer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {

// Photos of the finished album: those after the first one camera-sized, so the icon
// jobs that run when the album opens take a while, the rest (and the first, which the
// large view shows) small; one far down the album is as large as the largest cameras
// make, and its decode takes far longer than a close may.
constexpr int kPhotos = 20000;
constexpr int kLargePhotos = 60;
constexpr int kHugePhoto = 15000;
const QSize kHugeSize(9000, 6000);

QString photoName(int i) {
    return QStringLiteral("IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
}

// The time the GUI thread has spent since start() on its own account: running, or
// blocked waiting for another thread. The time it stood ready while other processes held
// the cores is left out (the kernel's run-queue delay of the thread), so a busy machine
// does not make a quick close look slow, while a wait for a job still counts whole.
class OwnTime {
public:
    void start() {
        m_wall.start();
        m_queuedFrom = queuedNs();
    }
    double elapsedMs() const {
        const qint64 queued = m_queuedFrom >= 0 ? queuedNs() - m_queuedFrom : 0;
        return (m_wall.nsecsElapsed() - qMax<qint64>(0, queued)) / 1e6;
    }

private:
    // The calling thread's run-queue delay in ns; -1 where the kernel keeps none.
    static qint64 queuedNs() {
        QFile file(QStringLiteral("/proc/thread-self/schedstat"));
        if (!file.open(QIODevice::ReadOnly))
            return -1;
        const QList<QByteArray> fields = file.readAll().simplified().split(' ');
        bool ok = false;
        const qint64 ns = fields.value(1).toLongLong(&ok);
        return ok ? ns : -1;
    }

    QElapsedTimer m_wall;
    qint64 m_queuedFrom = -1;
};

}  // namespace

class TestWorkspaceClose : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void closeWhileAtWork_data();
    void closeWhileAtWork();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_order;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestWorkspaceClose::initTestCase() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_order = m_dir->path() + "/order/";
    QVERIFY(QDir().mkpath(m_order + "成品"));
    for (const char* album : {"照片", "汰片", "设计", "设计汰片"})
        QVERIFY(QDir().mkpath(m_order + album));
    const QByteArray large = fixtures::cameraLikeJpeg(QSize(3000, 2000), 7);
    const QByteArray small = fixtures::jpegBytes(QSize(160, 120));
    const QByteArray huge = fixtures::cameraLikeJpeg(kHugeSize, 11);
    for (int i = 0; i < kPhotos; ++i) {
        const QByteArray& bytes = i == kHugePhoto ? huge : i > 0 && i <= kLargePhotos ? large : small;
        QVERIFY(fixtures::putFile(m_order + "成品/" + photoName(i), bytes));
    }
    // The first photo's counterpart in the raw album, which the pair comparison loads
    // whole, is the largest picture too.
    QVERIFY(fixtures::putFile(m_order + "照片/" + photoName(0), huge));
    // The workspace is always opened from a search window, so the search window the close
    // brings back is never the first of the program: one has been made before.
    delete new SearchOrder(nullptr);
}

void TestWorkspaceClose::init() {
    Config::isLocked = false;
    g_viewMode = 4;
    Config::photoSort = 0;
    QVERIFY(openSampleSession(m_standIn, m_boxes, true));
    // The order's folder is the large one made here.
    (*m_standIn)->route("order", "getpicpath", [this](const standin::Request&) {
        return Reply::ok({{"picpath", m_order}});
    });
    // Thumbnails of an earlier case are made again.
    for (const QString& folder : QDir(m_order).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder.contains("缩略图") || folder.startsWith("thumbnail"))
            QVERIFY(QDir(m_order + folder).removeRecursively());
    }
}

void TestWorkspaceClose::cleanup() {
    for (SelectPhotoView* w : topLevels<SelectPhotoView>())
        delete w;
    for (SearchOrder* w : topLevels<SearchOrder>())
        delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The jobs left running by a close end on their own; the next case starts after.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    closeSampleSession(m_standIn, m_boxes);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
}

void TestWorkspaceClose::closeWhileAtWork_data() {
    QTest::addColumn<QString>("phase");
    QTest::newRow("listing the folders") << "listing";
    QTest::newRow("filling the views") << "filling";
    QTest::newRow("making the icons") << "icons";
    QTest::newRow("decoding a large picture") << "decoding";
    QTest::newRow("making a product's icons") << "product icons";
    QTest::newRow("comparing with a large picture") << "comparing";
}

void TestWorkspaceClose::closeWhileAtWork() {
    QFETCH(QString, phase);
    QPointer<SelectPhotoView> w = new SelectPhotoView(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showMaximized();
    PhotoOperation* album = w->photoOperation();
    QSignalSpy loads(album, &PhotoOperation::sendPhotoModel);
    QVERIFY(loads.wait(kHangLimitMs));
    QCOMPARE(album->shownList().size(), kPhotos);

    if (phase == "listing") {
        album->reloadShownAlbum();
        QVERIFY(album->isListing());
    } else if (phase == "filling") {
        album->reloadShownAlbum();
        // The album shows: its views are filled from now on, a batch a turn.
        QVERIFY(loads.wait(kHangLimitMs));
        QVERIFY(album->isFilling());
    } else if (phase == "icons") {
        QTRY_VERIFY_WITH_TIMEOUT(!album->isFilling(), 30000);
        QVERIFY2(album->iconDone() < album->iconTotal() && album->iconPool()->activeThreadCount() > 0,
                 qPrintable(QString("%1 of %2 icons made").arg(album->iconDone()).arg(album->iconTotal())));
    } else if (phase == "product icons") {
        // The products panel shows the photos of its first product, the largest photo
        // among them: its icon is made from the original, still under way at the close.
        QTRY_VERIFY_WITH_TIMEOUT(!album->isFilling(), 30000);
        ProductDlg* products = w->productDlg();
        QTRY_VERIFY(products->model()->rowCount() > 0 && !ProductData::m_products.isEmpty());
        ProductData::m_products[0].picpath = QStringList{photoName(kHugePhoto), photoName(0)};
        products->refreshList(0);
        QTRY_VERIFY(products->iconPool()->activeThreadCount() > 0);
    } else if (phase == "comparing") {
        // The large view compares its photo with the raw album's: that picture loads
        // whole on the painter's own thread, still under way at the close.
        QTRY_VERIFY_WITH_TIMEOUT(!album->isFilling(), 30000);
        PhotoView* view = w->photoView();
        QTRY_VERIFY(!view->image().isNull());
        view->startCompare();
        QCOMPARE(view->editState(), int(PhotoView::CompareState));
        QCOMPARE(view->editor()->runningCompareLoads(), 1);
    } else {
        // The large view shows originals only and pages to the largest photo: its
        // decode starts on the view's pool and is under way when the workspace closes.
        QTRY_VERIFY_WITH_TIMEOUT(!album->isFilling(), 30000);
        g_viewMode = 1;
        ImageData* store = ImageData::getInstance();
        store->setCurrentIndex(kHugePhoto, SeleAll);
        QCOMPARE(store->getCurrentImage().getName(), photoName(kHugePhoto));
        PhotoView* view = w->photoView();
        view->refreshCurrentPhoto();
        QCOMPARE(view->currentName(), photoName(kHugePhoto));
        QTRY_VERIFY(view->viewPool()->activeThreadCount() > 0);
    }
    const int requestsBefore = (*m_standIn)->requestCount();
    const int searchesBefore = (*m_standIn)->requests("ordermessage").size();
    // The pool of the picture job under way. Beside it the test holds a job of its own on
    // that pool, which ends only when the test lets it: a close that waited for the pool's
    // running jobs would never end (and is let go after the hang limit, failing), however
    // quickly the machine decodes.
    QPointer<QThreadPool> longJob;
    if (phase == "decoding")
        longJob = w->photoView()->viewPool();
    else if (phase == "product icons")
        longJob = w->productDlg()->iconPool();
    const auto gate = std::make_shared<QSemaphore>();
    // The job is let go however the test ends, or the pool it holds would hold the end of
    // the program.
    const auto letGo = qScopeGuard([gate]() { gate->release(); });
    // Started only on a free thread: a job left queued would be dropped with the view's
    // next load.
    bool started = !longJob;
    const auto startHeld = [&]() {
        return longJob->tryStart([gate]() { gate->acquire(); });
    };
    // (QTRY_VERIFY evaluates its condition once more at the end: it starts no second job.)
    QTRY_VERIFY(started || (started = startHeld()));
    HangRelease release([gate]() { gate->release(); });

    // The whole close: the question answered, the search window made and shown, and the
    // workspace with its four panes destroyed. How quick it is, is the bench's to tell
    // (bench_responsiveness); here it must end, and leave the long job running.
    OwnTime closing;
    closing.start();
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double took = closing.elapsedMs();
    QVERIFY(w.isNull());
    qInfo("closed in %.1f ms of the GUI thread's own time", took);
    QVERIFY2(took < 10000, qPrintable(QString("the close took %1 ms").arg(took)));
    QVERIFY2(release.done(), "the close waited for the picture job");
    QCOMPARE(topLevels<SearchOrder>().size(), 1);

    // Whatever was still running ends on its own, and asks nothing more: the only
    // requests after the close are the search window's.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE((*m_standIn)->requestCount() - requestsBefore,
             (*m_standIn)->requests("ordermessage").size() - searchesBefore);

    // Every thumbnail written is whole: no temporary file left, each picture decodes.
    int thumbnails = 0;
    QDirIterator it(m_order, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/成品/") || path.contains("/照片/"))
            continue;
        QVERIFY2(path.endsWith(".jpg"), qPrintable(path));
        QImageReader reader(path);
        QVERIFY2(!reader.read().isNull(), qPrintable(path));
        ++thumbnails;
    }
    qInfo("%d thumbnails written", thumbnails);
}

QTEST_MAIN(TestWorkspaceClose)
#include "tst_workspaceclose.moc"
