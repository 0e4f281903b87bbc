// Closing the workspace of a large order while its album panel is at work: while the
// album's folders are listed, while its views are filled, and while its icons are made.
// The album panel's part of the close takes no time to speak of (a GUI-thread timer over
// the window's destruction of the panel: its jobs are not waited for), nothing the panel
// started asks the web service afterwards, and the icon jobs still running leave no
// cut-off thumbnail behind.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "imagedata.h"
#include "products/productdata.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "workspace/familydlg.h"
#include "workspace/photooperation.h"
#include "workspace/selectphotoview.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QImageReader>
#include <QPointer>
#include <QSignalSpy>
#include <QSplitter>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {

// The panel's own requests: none may go out once the workspace is closed.
const QStringList kPanelActions{"getorderpic", "getpicpath", "updateorderpic", "putMoveImg"};

// Photos of the finished album: those after the first one camera-sized, so the icon
// jobs that run when the album opens take a while, the rest (and the first, which the
// large view shows) small.
constexpr int kPhotos = 20000;
constexpr int kLargePhotos = 60;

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
    int panelRequests() const;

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
    for (int i = 0; i < kPhotos; ++i) {
        const QString name = QStringLiteral("成品/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(fixtures::putFile(m_order + name, i > 0 && i <= kLargePhotos ? large : small));
    }
}

void TestWorkspaceClose::init() {
    Config::isLocked = false;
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
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    closeSampleSession(m_standIn, m_boxes);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
}

int TestWorkspaceClose::panelRequests() const {
    int count = 0;
    for (const QString& action : kPanelActions)
        count += (*m_standIn)->requests(action).size();
    return count;
}

void TestWorkspaceClose::closeWhileAtWork_data() {
    QTest::addColumn<QString>("phase");
    QTest::newRow("listing the folders") << "listing";
    QTest::newRow("filling the views") << "filling";
    QTest::newRow("making the icons") << "icons";
}

void TestWorkspaceClose::closeWhileAtWork() {
    QFETCH(QString, phase);
    QPointer<SelectPhotoView> w = new SelectPhotoView(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showMaximized();
    PhotoOperation* album = w->photoOperation();
    QSignalSpy loads(album, &PhotoOperation::sendPhotoModel);
    QVERIFY(loads.wait(30000));
    QCOMPARE(album->shownList().size(), kPhotos);

    if (phase == "listing") {
        album->reloadShownAlbum();
        QVERIFY(album->isListing());
    } else if (phase == "filling") {
        album->reloadShownAlbum();
        // The album shows: its views are filled from now on, a batch a turn.
        QVERIFY(loads.wait(30000));
        QVERIFY(album->isFilling());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(!album->isFilling(), 30000);
        QVERIFY2(album->iconDone() < album->iconTotal() && album->iconPool()->activeThreadCount() > 0,
                 qPrintable(QString("%1 of %2 icons made").arg(album->iconDone()).arg(album->iconTotal())));
    }
    const int requestsBefore = panelRequests();

    // The window deletes its panes in turn: the template panel, then the album panel,
    // then the splitter that held them. The album panel's share of the close is the
    // time between the first and the last of these.
    QElapsedTimer closing;
    qint64 panelFrom = -1;
    qint64 panelTo = -1;
    connect(w->familyDlg(), &QObject::destroyed, this, [&]() { panelFrom = closing.elapsed(); });
    connect(w->leftSplitter(), &QObject::destroyed, this, [&]() { panelTo = closing.elapsed(); });
    closing.start();
    QVERIFY(w->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const qint64 elapsed = closing.elapsed();
    QVERIFY(w.isNull());
    QVERIFY(panelFrom >= 0 && panelTo >= panelFrom);
    qInfo("closed in %lld ms, the album panel's part %lld ms", elapsed, panelTo - panelFrom);
    QVERIFY2(panelTo - panelFrom < 50,
             qPrintable(QString("the album panel took %1 ms").arg(panelTo - panelFrom)));
    QCOMPARE(topLevels<SearchOrder>().size(), 1);

    // Whatever was still running ends on its own, and asks nothing more.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(panelRequests(), requestsBefore);

    // Every thumbnail written is whole: no temporary file left, each picture decodes.
    int thumbnails = 0;
    QDirIterator it(m_order, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/成品/"))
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
