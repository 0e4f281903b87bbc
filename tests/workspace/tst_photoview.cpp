// The large view showing photos: its form and tool bar, the view-mode table, loading
// (stale results, pictures loaded ahead), zoom, the slide show, comparison, the
// template view, the number label, the lock and an album that changes under it.
#include "boxrecorder.h"
#include "config.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "playspeeddialog.h"
#include "tempfolder.h"
#include "workspace/fullscreenview.h"
#include "workspace/imageediter.h"
#include "workspace/openglwidget.h"
#include "workspace/photoview.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

namespace {

const QStringList kFine{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};

template <typename T>
QList<T*> topLevel() {
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w))
            out << t;
    }
    return out;
}

template <typename T>
void closeAll() {
    QList<QPointer<T>> open;
    for (T* w : topLevel<T>())
        open << w;
    for (const QPointer<T>& w : open)
        delete w.data();
}
}  // namespace

class TestPhotoView : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<pvfix::Service> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QString m_order;

    // A shown view on the store's album, its first photo shown and loaded.
    std::unique_ptr<PhotoView> openView(int album, int filter = SeleAll);
    static QPushButton* button(PhotoView* view, const char* name) {
        return view->findChild<QPushButton*>(QLatin1String(name));
    }
    QString current() const { return ImageData::getInstance()->getCurrentImage().getName(); }

private slots:
    void init();
    void cleanup();

    void formAndToolBar();
    void screenWidth_data();
    void screenWidth();
    void originalOnlyShopKeepsMode();

    void viewModeTable_data();
    void viewModeTable();
    void viewMenuAppliesFromNextPhoto();
    void staleResultsDropped();
    void pagingShowsPicturesLoadedAhead();
    void heldKeyEndsOnCurrentPhoto_data();
    void heldKeyEndsOnCurrentPhoto();
    void stoppedLoadWantedAgainIsRestarted();
    void zoomWheelAndDoubleClick();
    void turnedPhotoShownWholeAndZoomed();
    void scalingLeftToThePool();
    void withoutPictureOnlySpeedActs();

    void slideShow_data();
    void slideShow();
    void speedStopsShow();

    void comparisonAndTemplate();
    void templatePhotoNeverThroughLink_data();
    void templatePhotoNeverThroughLink();
    void numberLabel();
    void lockState();
    void currentPhotoLeavesAlbum();
};

void TestPhotoView::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_order = pvfix::makeOrder(m_dir->path(), {{"成品", kFine}, {"照片", kFine}, {"设计", {"d1.jpg"}}});
    QVERIFY(OrderPaths::setOrderBase(m_order));
    m_service = std::make_unique<pvfix::Service>();
    m_boxes = std::make_unique<BoxRecorder>();
    g_viewMode = 4;
    g_playInterval = 2500;
    g_uiScale = 1.0;
    Config::isLocked = false;
    Config::photoSort = 0;
    Config::originalOnlyShops.clear();
    Config::shopId = "7";
    ImageData::m_orderPicDescr.clear();
}

void TestPhotoView::cleanup() {
    closeAll<FullScreenView>();
    closeAll<PlaySpeedDialog>();
    ImageData::getInstance()->clearAll();
    m_boxes.reset();
    m_service.reset();
    QVERIFY(dropTemporaryDir(m_dir));
}

std::unique_ptr<PhotoView> TestPhotoView::openView(int album, int filter) {
    ImageData* store = ImageData::getInstance();
    store->importImage(album);
    if (filter != SeleAll)
        store->setType(album, filter);
    auto view = std::make_unique<PhotoView>();
    view->m_currentType = album;
    view->resize(900, 600);
    view->show();
    view->refreshCurrentPhoto();
    pvfix::waitLoads(view.get());
    return view;
}

// ---------------------------------------------------------------- form

void TestPhotoView::formAndToolBar() {
    g_uiScale = 1.5;
    PhotoView view;
    const QList<QPair<QString, int>> widths = {{"pushButton_PhotoMode", 55},
                                               {"BottomButton_PlaySpeed", 40},
                                               {"BottomButton_Pre", 30},
                                               {"BottomButton_Play_Stop", 40},
                                               {"BottomButton_Next", 30},
                                               {"BottomButton_ScaleBig", 30},
                                               {"BottomButton_ScaleSmall", 30},
                                               {"BottomButton_RotateAntiClockWise", 30},
                                               {"BottomButton_RotateClockWise", 30},
                                               {"rotateSaveBtn", 70},
                                               {"BottomButton_AllPhotoForward", 70},
                                               {"BottomButton_Clip", 40},
                                               {"BottomButton_Remark", 70},
                                               {"pb_proadd", 70},
                                               {"pb_more", 30},
                                               {"BottomButton_CancelClip", 40},
                                               {"BottomButton_CommitClip", 40}};
    for (const auto& w : widths) {
        QPushButton* b = view.findChild<QPushButton*>(w.first);
        QVERIFY2(b, qPrintable(w.first));
        const int least = int(w.second * 1.5);
        if (b->menu()) {
            // A button with a menu ("浏览模式", "更多") may be wider: its text and the
            // menu's arrow beside it are never cut.
            QVERIFY2(b->minimumWidth() >= least, qPrintable(w.first));
            const QStyle* style = b->style();
            const int text = b->fontMetrics().horizontalAdvance(b->text()) +
                             style->pixelMetric(QStyle::PM_MenuButtonIndicator) +
                             style->pixelMetric(QStyle::PM_ButtonMargin) +
                             2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth);
            QVERIFY2(b->minimumWidth() >= text, qPrintable(QString("%1: %2 < %3").arg(w.first).arg(b->minimumWidth()).arg(text)));
        } else {
            QCOMPARE(b->minimumWidth(), least);
        }
        QCOMPARE(b->minimumHeight(), 45);
    }
    QCOMPARE(view.findChild<QWidget*>("w_btom")->height(), 60);
    QCOMPARE(button(&view, "rotateSaveBtn")->text(), QString("旋转保存"));
    QCOMPARE(button(&view, "BottomButton_Remark")->text(), QString("调修要求"));
    QCOMPARE(view.viewMenu()->actions().size(), 3);
    QCOMPARE(view.viewMenu()->actions().at(0)->text(), QString("缩略图+中图"));
    QCOMPARE(view.viewMenu()->actions().at(2)->text(), QString("只原图"));
    QVERIFY(view.findChild<QScrollArea*>("familyscroll")->isHidden());
    QCOMPARE(view.findChild<QScrollArea*>("imagescroll")->widget(), static_cast<QWidget*>(view.editor()));

    // Until the first picture the moving and editing buttons rest; "确认" has no
    // shortcut outside cropping, so Return reaches the album panel.
    QCOMPARE(view.toolBarState(), int(PhotoView::ToolBarInitial));
    for (const char* name : {"BottomButton_Play_Stop", "BottomButton_Next", "BottomButton_ScaleBig",
                             "BottomButton_RotateClockWise", "BottomButton_Clip", "BottomButton_Remark"})
        QVERIFY2(!button(&view, name)->isEnabled(), name);
    QVERIFY(button(&view, "rotateSaveBtn")->isEnabled());
    QVERIFY(button(&view, "BottomButton_CommitClip")->shortcut().isEmpty());
    QVERIFY(view.loadingLabel()->isHidden());
    QVERIFY(view.numberLabel()->isHidden());
}

void TestPhotoView::screenWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    QTest::newRow("1366 is narrow") << 1366 << true;
    QTest::newRow("1367 is wide") << 1367 << false;
}

void TestPhotoView::screenWidth() {
    QFETCH(int, width);
    QFETCH(bool, narrow);
    ImageData::getInstance()->importImage(SELE);
    PhotoView view;
    view.arrangeForScreenWidth(width);
    view.refreshCurrentPhoto();
    QCOMPARE(view.isNarrow(), narrow);
    QCOMPARE(button(&view, "pb_more")->isHidden(), !narrow);
    QCOMPARE(button(&view, "pb_proadd")->isHidden(), narrow);
    QCOMPARE(button(&view, "BottomButton_AllPhotoForward")->isHidden(), narrow);

    QSignalSpy added(&view, &PhotoView::sendProAddImg);
    QStringList texts;
    for (QAction* a : view.moreMenu()->actions())
        texts << a->text();
    QVERIFY(texts.contains("全部转正"));  // the finished album offers it
    for (QAction* a : view.moreMenu()->actions()) {
        if (a->text() == "加入产品")
            emit view.moreMenu()->triggered(a);
    }
    // Only the narrow layout listens to the menu.
    QCOMPARE(added.count(), narrow ? 1 : 0);

    // Outside the finished album "全部转正" is not offered.
    ImageData::getInstance()->setType(All, SeleAll);
    view.refreshCurrentPhoto();
    texts.clear();
    for (QAction* a : view.moreMenu()->actions())
        texts << a->text();
    if (narrow)
        QCOMPARE(texts, QStringList{"加入产品"});
    else
        QVERIFY(button(&view, "BottomButton_AllPhotoForward")->isHidden());
}

void TestPhotoView::originalOnlyShopKeepsMode() {
    Config::originalOnlyShops = QStringList{"3", "7"};
    PhotoView view;
    QCOMPARE(button(&view, "pushButton_PhotoMode")->text(), QString("只原图"));
    QVERIFY(!button(&view, "pushButton_PhotoMode")->menu());
    QVERIFY(!view.viewMenu());
}

// ---------------------------------------------------------------- loading

void TestPhotoView::viewModeTable_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("thumbAtOnce");
    QTest::addColumn<QSize>("finalSize");
    QTest::addColumn<bool>("original");
    const QSize none;
    QTest::newRow("0") << 0 << "缩略图+原图" << true << pvfix::originalSize() << true;
    QTest::newRow("1") << 1 << "只原图" << false << pvfix::originalSize() << true;
    QTest::newRow("2") << 2 << "只缩略图" << true << pvfix::thumbSize() << false;
    QTest::newRow("3") << 3 << "缩略图+小图" << true << pvfix::thumbSize() << false;
    QTest::newRow("4") << 4 << "缩略图+中图" << true << pvfix::mediumSize() << false;
    QTest::newRow("5") << 5 << "缩略图+大图" << true << pvfix::originalSize() << true;
    QTest::newRow("unknown") << 9 << "" << true << pvfix::thumbSize() << false;
}

void TestPhotoView::viewModeTable() {
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(bool, thumbAtOnce);
    QFETCH(QSize, finalSize);
    QFETCH(bool, original);
    QCOMPARE(PhotoView::viewMode(mode).name, name);

    g_viewMode = mode;
    ImageData::getInstance()->importImage(SELE);
    PhotoView view;
    view.resize(900, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QSignalSpy scales(view.editor(), &ImageEditer::scaleWanted);
    view.refreshCurrentPhoto();
    // Nothing is read here: every picture comes from the view's pool, the 1000-pixel copy
    // first where the mode shows it; the indicator while more than that is coming.
    QVERIFY(view.image().isNull());
    QCOMPARE(view.loadingLabel()->isVisible(), finalSize != pvfix::thumbSize());
    QCOMPARE(view.currentName(), QString("a.jpg"));
    pvfix::waitLoads(&view);
    QCOMPARE(view.image().size(), finalSize);
    QCOMPARE(view.cachedPaths().contains(m_order + "成品缩略图/a.jpg"), thumbAtOnce);
    // The pool fitted the picture to the painter: the painter scaled nothing itself.
    QCOMPARE(view.editor()->displayImage().size(),
             finalSize.scaled(view.editor()->size(), Qt::KeepAspectRatio));
    QCOMPARE(scales.count(), 0);
    QCOMPARE(view.isOriginal(), original);
    QCOMPARE(view.editor()->name(), QString("a.jpg"));
    QCOMPARE(view.editState(), int(PhotoView::PlainState));
    QCOMPARE(view.toolBarState(), int(PhotoView::ToolBarPhoto));
}

void TestPhotoView::viewMenuAppliesFromNextPhoto() {
    auto view = openView(SELE);
    QSignalSpy title(view.get(), &PhotoView::sendTitleChange);
    view->on_menu_Triggered(view->viewMenu()->actions().at(1));  // 缩略图+原图
    QCOMPARE(g_viewMode, 0);
    QCOMPARE(title.count(), 1);
    QCOMPARE(view->image().size(), pvfix::mediumSize());  // not reloaded
    view->on_BottomButton_Next_clicked();
    pvfix::waitLoads(view.get());
    QCOMPARE(view->image().size(), pvfix::originalSize());
    view->on_menu_Triggered(view->viewMenu()->actions().at(2));
    QCOMPARE(g_viewMode, 1);
    view->on_menu_Triggered(view->viewMenu()->actions().at(0));
    QCOMPARE(g_viewMode, 4);
    QCOMPARE(title.count(), 3);
}

void TestPhotoView::staleResultsDropped() {
    auto view = openView(SELE);
    {
        // Two quick presses: the first photo's copy is never shown.
        pvfix::PoolBlocker blocker(view->viewPool());
        view->on_BottomButton_Next_clicked();
        view->on_BottomButton_Next_clicked();
        QCOMPARE(current(), QString("c.jpg"));
        QVERIFY(view->loadingLabel()->isVisible());
        blocker.release();
        pvfix::waitLoads(view.get());
    }
    QCOMPARE(view->editor()->name(), QString("c.jpg"));
    QCOMPARE(view->image().size(), pvfix::mediumSize());

    // A result for b that arrives now, through the job path or straight to the slot.
    QImage late(10, 10, QImage::Format_RGB32);
    late.fill(Qt::red);
    auto* sink = view->findChild<PhotoViewLoadSink*>();
    QVERIFY(sink);
    sink->loadFinished(late, m_order + "成品缩略图2250/b.jpg", false);
    QCOMPARE(view->image().size(), pvfix::mediumSize());
    view->loadFinished(late, m_order + "成品缩略图2250/b.jpg", false);
    QCOMPARE(view->image().size(), pvfix::mediumSize());
    // A null picture for the current photo leaves the picture; one for it (the suffix
    // in any case) is taken.
    view->loadFinished(QImage(), m_order + "成品/c.jpg", true);
    QCOMPARE(view->image().size(), pvfix::mediumSize());
    QVERIFY(!view->isOriginal());
    view->loadFinished(late, m_order + "成品/C.JPG", true);
    QCOMPARE(view->image().size(), pvfix::mediumSize());  // "C.jpg" is not "c.jpg"
    view->loadFinished(late, m_order + "成品/c.JPG", true);
    QCOMPARE(view->image().size(), QSize(10, 10));
    QVERIFY(view->isOriginal());
}

void TestPhotoView::pagingShowsPicturesLoadedAhead() {
    auto view = openView(SELE);
    const QStringList cached = view->cachedPaths();
    for (const QString name : {"a.jpg", "b.jpg", "e.jpg"}) {
        QVERIFY2(cached.contains(m_order + "成品缩略图2250/" + name), qPrintable(name));
        QVERIFY2(cached.contains(m_order + "成品缩略图/" + name), qPrintable(name));
    }
    QVERIFY(!cached.contains(m_order + "成品缩略图2250/c.jpg"));

    // The next photo's final picture is there at the press, without any load.
    view->on_BottomButton_Next_clicked();
    QCOMPARE(current(), QString("b.jpg"));
    QCOMPARE(view->image().size(), pvfix::mediumSize());
    QCOMPARE(view->editor()->name(), QString("b.jpg"));
    QVERIFY(view->loadingLabel()->isHidden());
    pvfix::waitLoads(view.get());
    // Around b now: a and c are held, e let go.
    QVERIFY(view->cachedPaths().contains(m_order + "成品缩略图2250/c.jpg"));
    QVERIFY(!view->cachedPaths().contains(m_order + "成品缩略图2250/e.jpg"));

    // Paging wraps around both ends.
    view->on_BottomButton_Pre_clicked();
    view->on_BottomButton_Pre_clicked();
    QCOMPARE(current(), QString("e.jpg"));
    // Pressed before its pictures were loaded ahead: they come from the pool.
    QTRY_COMPARE(view->editor()->name(), QString("e.jpg"));
    view->on_BottomButton_Next_clicked();
    QCOMPARE(current(), QString("a.jpg"));
}

void TestPhotoView::heldKeyEndsOnCurrentPhoto_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QSize>("finalSize");
    QTest::newRow("thumbnails and middle-size") << 4 << pvfix::mediumSize();
    QTest::newRow("thumbnails and original") << 0 << pvfix::originalSize();
    QTest::newRow("original only") << 1 << pvfix::originalSize();
}

void TestPhotoView::heldKeyEndsOnCurrentPhoto() {
    QFETCH(int, mode);
    QFETCH(QSize, finalSize);
    g_viewMode = mode;
    auto view = openView(SELE);
    // A held key: presses that do not wait for pictures, with results delivered between
    // some of them. The painter never shows a photo the key had already left, and once
    // the key is released it shows the photo the store has current, in its final copy.
    for (int press = 0; press < 23; ++press) {
        if (press % 3 == 0)
            view->on_BottomButton_Pre_clicked();
        else
            view->on_BottomButton_Next_clicked();
        const QString shownBefore = view->editor()->name();
        // Jitter, not a wait for anything: a key's repeats come 0 to 3 ms apart, and
        // whatever results came in meanwhile are delivered between them.
        if (press % 2 == 0)
            QTest::qWait(press % 4);
        const QString shown = view->editor()->name();
        QVERIFY2(shown == shownBefore || shown == current(),
                 qPrintable(QString("press %1 showed %2 while %3 was current").arg(press).arg(shown, current())));
    }
    // 15 steps forward and 8 back from a, around five photos.
    QCOMPARE(current(), QString("c.jpg"));
    pvfix::waitLoads(view.get());
    QCOMPARE(view->editor()->name(), QString("c.jpg"));
    QCOMPARE(view->currentName(), QString("c.jpg"));
    QCOMPARE(view->image().size(), finalSize);
}

void TestPhotoView::stoppedLoadWantedAgainIsRestarted() {
    auto view = openView(SELE);
    auto* sink = view->findChild<PhotoViewLoadSink*>();
    QVERIFY(sink);
    {
        // The key moves on to c, whose pictures were not loaded ahead; their jobs stop
        // before they decode, as when the key had already left c while they started.
        pvfix::PoolBlocker blocker(view->viewPool());
        view->on_BottomButton_Next_clicked();
        view->on_BottomButton_Next_clicked();
        QCOMPARE(current(), QString("c.jpg"));
        view->viewPool()->clear();
        sink->loadSkipped(m_order + "成品缩略图/c.jpg", false);
        sink->loadSkipped(m_order + "成品缩略图2250/c.jpg", false);
        // A stop reported for a photo no longer wanted starts nothing.
        sink->loadSkipped(m_order + "成品缩略图2250/a.jpg", false);
        blocker.release();
        // c is still current: its pictures load again and it is shown.
        pvfix::waitLoads(view.get());
    }
    QCOMPARE(view->editor()->name(), QString("c.jpg"));
    QCOMPARE(view->image().size(), pvfix::mediumSize());
    QVERIFY(!view->cachedPaths().contains(m_order + "成品缩略图2250/a.jpg"));
}

void TestPhotoView::zoomWheelAndDoubleClick() {
    auto view = openView(SELE);
    ImageEditer* editor = view->editor();
    // The first "+" on the 2250-pixel copy loads the original at its fitted size.
    view->on_BottomButton_ScaleBig_clicked();
    QVERIFY(view->loadingLabel()->isVisible());
    pvfix::waitLoads(view.get());
    QVERIFY(view->isOriginal());
    QCOMPARE(view->image().size(), pvfix::originalSize());
    QCOMPARE(editor->zoomStep(), 0);
    view->on_BottomButton_ScaleBig_clicked();
    QCOMPARE(editor->zoomStep(), 1);
    view->on_BottomButton_ScaleSmall_clicked();
    QCOMPARE(editor->zoomStep(), 0);

    QWheelEvent up(QPointF(10, 10), editor->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, 120),
                   Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &up);
    QCOMPARE(editor->zoomStep(), 1);
    QWheelEvent down(QPointF(10, 10), editor->mapToGlobal(QPoint(10, 10)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(editor, &down);
    QCOMPARE(editor->zoomStep(), 0);

    // A double click opens the full-screen view; its close reaches the workspace.
    QSignalSpy refresh(view.get(), &PhotoView::sendUpdateMiddleRefresh);
    QTest::mouseDClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTRY_COMPARE(topLevel<FullScreenView>().size(), 1);
    topLevel<FullScreenView>().first()->close();
    QTRY_COMPARE(refresh.count(), 1);
    QTRY_COMPARE(topLevel<FullScreenView>().size(), 0);

    // In a comparison the wheel is the painter's own.
    view->startCompare();
    QApplication::sendEvent(editor, &up);
    QCOMPARE(editor->zoomStep(), 0);
}

// A landscape photo turned a quarter is shown whole, in its turned shape; "+" loads its
// original and then zooms it, turned all the while.
void TestPhotoView::turnedPhotoShownWholeAndZoomed() {
    const QColor corner(230, 20, 20);
    // a.jpg and its copies, each with a red top-left corner.
    const QList<QPair<QString, QSize>> files{{"成品/", pvfix::originalSize()},
                                             {"成品缩略图2250/", pvfix::mediumSize()},
                                             {"成品缩略图/", pvfix::thumbSize()}};
    for (const auto& file : files) {
        QImage photo(file.second, QImage::Format_RGB32);
        photo.fill(QColor(40, 160, 60));
        QPainter painter(&photo);
        painter.fillRect(QRect(QPoint(0, 0), file.second / 6), corner);
        painter.end();
        QVERIFY(photo.save(m_order + file.first + "a.jpg", "JPG", 95));
    }
    auto view = openView(SELE);
    ImageEditer* editor = view->editor();
    QCOMPARE(editor->name(), QString("a.jpg"));
    const auto isCorner = [&corner](const QColor& c) {
        return qAbs(c.red() - corner.red()) < 50 && c.green() < 80 && c.blue() < 80;
    };
    // The painted picture: high as a quarter-turned landscape, wholly inside the
    // painter, its red corner top right.
    const auto shownWhole = [&]() {
        const QImage grabbed = editor->grab().toImage();
        QRect painted;
        for (int y = 0; y < grabbed.height(); ++y) {
            for (int x = 0; x < grabbed.width(); ++x) {
                if (qGray(grabbed.pixel(x, y)) > 20)
                    painted |= QRect(x, y, 1, 1);
            }
        }
        const QSize shown = editor->displayImage().size();
        const QString sizes = QString("painted %1x%2, picture %3x%4")
                                  .arg(painted.width())
                                  .arg(painted.height())
                                  .arg(shown.width())
                                  .arg(shown.height());
        QVERIFY2(painted.size() == shown, qPrintable(sizes));
        QVERIFY2(qAbs(shown.height() * 3 - shown.width() * 4) <= 4, qPrintable(sizes));
        QVERIFY(isCorner(grabbed.pixelColor(painted.right() - 3, painted.top() + 3)));
        QVERIFY(!isCorner(grabbed.pixelColor(painted.left() + 3, painted.top() + 3)));
    };

    QTest::mouseClick(button(view.get(), "BottomButton_RotateClockWise"), Qt::LeftButton);
    shownWhole();
    // The first "+" brings the original, shown as it was turned.
    QTest::mouseClick(button(view.get(), "BottomButton_ScaleBig"), Qt::LeftButton);
    pvfix::waitLoads(view.get());
    QVERIFY(view->isOriginal());
    QCOMPARE(view->image().size(), pvfix::originalSize());
    QCOMPARE(editor->getAngle(), 90);
    shownWhole();
    // The next one zooms the turned picture.
    QTest::mouseClick(button(view.get(), "BottomButton_ScaleBig"), Qt::LeftButton);
    QCOMPARE(editor->zoomStep(), 1);
    QVERIFY(view->viewPool()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    const QImage zoomed = editor->displayImage();
    const QSize box = editor->zoomBox(1);
    QVERIFY(zoomed.height() > zoomed.width());
    QVERIFY(zoomed.width() <= box.width() && zoomed.height() <= box.height());
    QVERIFY(zoomed.width() == box.width() || zoomed.height() == box.height());
    QVERIFY(isCorner(zoomed.pixelColor(zoomed.width() - 3, 3)));
}

void TestPhotoView::scalingLeftToThePool() {
    auto view = openView(SELE);
    ImageEditer* editor = view->editor();
    QSignalSpy scales(editor, &ImageEditer::scaleWanted);
    const QImage source = editor->sourceImage();

    // A new size is painted at once from a quick scale, the smooth one follows from the pool.
    view->resize(700, 450);
    QTRY_VERIFY(editor->size() != QSize() && scales.count() > 0);
    const QSize fitted = source.size().scaled(editor->size(), Qt::KeepAspectRatio);
    QTRY_COMPARE(editor->displayImage().size(), fitted);
    QCOMPARE(scales.last().at(1).toSize(), editor->size());
    QVERIFY(view->viewPool()->waitForDone(kHangLimitMs));
    QTRY_COMPARE(editor->displayImage(),
                 source.scaled(editor->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // A zoom step likewise.
    scales.clear();
    editor->zoomIn();
    QCOMPARE(scales.count(), 1);
    const QSize box = editor->zoomBox(1);
    QCOMPARE(scales.last().at(1).toSize(), box);
    QVERIFY(view->viewPool()->waitForDone(kHangLimitMs));
    QTRY_COMPARE(editor->displayImage(), source.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));

    // A scale that arrives for a picture handed over since is dropped.
    const QImage shown = editor->displayImage();
    editor->takeScaled(source.cacheKey() + 1, box, QImage(box, QImage::Format_RGB32));
    QCOMPARE(editor->displayImage(), shown);
}

void TestPhotoView::withoutPictureOnlySpeedActs() {
    ImageData* store = ImageData::getInstance();
    store->importImage(DESIGNDELETED);  // an empty album
    PhotoView view;
    view.resize(900, 600);
    view.show();
    view.refreshCurrentPhoto();
    QVERIFY(view.image().isNull());
    view.on_BottomButton_Next_clicked();
    view.on_BottomButton_Pre_clicked();
    view.on_BottomButton_Play_Stop_clicked();
    QVERIFY(!view.isPlaying());
    view.on_BottomButton_ScaleBig_clicked();
    QVERIFY(view.loadingLabel()->isHidden());
    QTest::mouseDClick(view.editor(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QCOMPARE(topLevel<FullScreenView>().size(), 0);
    view.on_BottomButton_PlaySpeed_clicked();
    QCOMPARE(topLevel<PlaySpeedDialog>().size(), 1);
    QVERIFY(topLevel<PlaySpeedDialog>().first()->testAttribute(Qt::WA_DeleteOnClose));
}

// ---------------------------------------------------------------- slide show

void TestPhotoView::slideShow_data() {
    QTest::addColumn<int>("album");
    QTest::addColumn<QString>("start");
    QTest::newRow("five photos") << int(SELE) << "b.jpg";
    QTest::newRow("one photo") << int(DESIGN) << "d1.jpg";
}

void TestPhotoView::slideShow() {
    QFETCH(int, album);
    QFETCH(QString, start);
    g_playInterval = 30;
    auto view = openView(album);
    QStringList seen;
    QTimer probe;
    connect(&probe, &QTimer::timeout, this, [&] {
        const QString name = view->editor()->name();
        if (seen.isEmpty() || seen.last() != name)
            seen << name;
    });
    probe.start(1);

    view->on_BottomButton_Play_Stop_clicked();
    QCOMPARE(current(), start);  // the first step is taken at once
    QVERIFY(view->isPlaying());
    QCOMPARE(button(view.get(), "BottomButton_Play_Stop")->text(), QString("停止"));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isPlaying(), 10000);
    probe.stop();
    QCOMPARE(current(), start);  // once round, ending where it began
    QCOMPARE(button(view.get(), "BottomButton_Play_Stop")->text(), QString("播放"));
    QVERIFY(view->endLabel());
    QCOMPARE(view->endLabel()->text(), QString("已经是最后一张了"));
    QVERIFY(view->endLabel()->isVisible());
    if (album == SELE) {
        // Every photo came by in album order.
        QStringList order = seen;
        order.removeAll(QString("a.jpg"));
        QCOMPARE(order.mid(0, 4), QStringList({"b.jpg", "c.jpg", "d.jpg", "e.jpg"}));
    }
    // The notice goes after a second, the window working meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(!view->endLabel(), 10000);
}

void TestPhotoView::speedStopsShow() {
    g_playInterval = 100000;
    auto view = openView(SELE);
    view->on_BottomButton_Play_Stop_clicked();
    QVERIFY(view->isPlaying());
    view->on_BottomButton_PlaySpeed_clicked();
    QVERIFY(!view->isPlaying());
    QCOMPARE(button(view.get(), "BottomButton_Play_Stop")->text(), QString("播放"));
    QCOMPARE(topLevel<PlaySpeedDialog>().size(), 1);
    // A second press of "播放" stops a running show; the workspace's stop too.
    view->on_BottomButton_Play_Stop_clicked();
    view->on_BottomButton_Play_Stop_clicked();
    QVERIFY(!view->isPlaying());
    view->on_BottomButton_Play_Stop_clicked();
    view->stopTimerAcitve();
    QVERIFY(!view->isPlaying());
}

// ---------------------------------------------------------------- comparison, template, labels

void TestPhotoView::comparisonAndTemplate() {
    auto view = openView(SELE);
    view->startCompare();
    QCOMPARE(view->editState(), int(PhotoView::CompareState));
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarCompare));
    QVERIFY(!button(view.get(), "BottomButton_Next")->isEnabled());
    QTRY_COMPARE(view->editor()->paintMode(), int(ImageEditer::CompareMode));
    QCOMPARE(view->editor()->compareImages().size(), 2);
    QCOMPARE(view->editor()->compareImages().at(0).size(), pvfix::originalSize());  // the raw photo, left

    // A grid from a pair comparison is allowed; a pair from a grid is not.
    view->startMultiCompare({m_order + "成品/a.jpg", m_order + "成品/b.jpg", m_order + "成品/c.jpg"});
    QCOMPARE(view->editState(), int(PhotoView::CompareState));
    QTRY_COMPARE(view->editor()->compareImages().size(), 3);
    view->startCompare();
    QCOMPARE(view->editor()->compareImages().size(), 3);

    // A picture of the current photo ends the comparison.
    view->loadFinished(QImage(m_order + "成品缩略图2250/a.jpg"), m_order + "成品缩略图2250/a.jpg", false);
    QCOMPARE(view->editState(), int(PhotoView::PlainState));
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarPhoto));
    QCOMPARE(view->editor()->paintMode(), int(ImageEditer::PlainMode));

    // No comparison over a crop frame.
    view->onReceiveClipSize(4, 3, false);
    view->startCompare();
    view->startMultiCompare({m_order + "成品/a.jpg"});
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
    view->showCurrentImage();

    // The template view takes the photo's place; a result brings the photo back.
    QString missing = m_order + "模板/卧室/none.jpg";
    view->showFamilyPic(missing);
    QCOMPARE(view->editState(), int(PhotoView::FamilyState));
    QVERIFY(!view->findChild<QScrollArea*>("familyscroll")->isHidden());
    QVERIFY(view->findChild<QScrollArea*>("imagescroll")->isHidden());
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarPhoto));  // unchanged
    view->setFamilyImage(true, m_order + "成品/a.jpg");
    QVERIFY(view->templateView()->isDragging());
    view->loadFinished(QImage(m_order + "成品/a.jpg"), m_order + "成品/a.jpg", true);
    QCOMPARE(view->editState(), int(PhotoView::PlainState));
    QVERIFY(view->findChild<QScrollArea*>("familyscroll")->isHidden());
    QVERIFY(!view->findChild<QScrollArea*>("imagescroll")->isHidden());
}

// The photo handed to the template view is the order's own copy: one behind a copies
// folder linked out of the order is not taken.
void TestPhotoView::templatePhotoNeverThroughLink_data() {
    QTest::addColumn<bool>("linked");
    QTest::newRow("the order's copy") << false;
    QTest::newRow("copies folder linked out of the order") << true;
}

void TestPhotoView::templatePhotoNeverThroughLink() {
    QFETCH(bool, linked);
    if (linked) {
        const QString outside = m_dir->path() + "/own";
        QVERIFY(QDir(m_order + "成品缩略图").rename(m_order + "成品缩略图", outside));
        QVERIFY(QFile::link(outside, m_order + "成品缩略图"));
    }
    auto view = openView(SELE);
    QString missing = m_order + "模板/卧室/none.jpg";
    view->showFamilyPic(missing);
    view->setFamilyImage(true, m_order + "成品缩略图/a.jpg");
    QCOMPARE(view->templateView()->isDragging(), !linked);
}

void TestPhotoView::numberLabel() {
    fixtures::writeJpeg(m_order + "汰片/x.jpg");
    fixtures::writeJpeg(m_order + "汰片/y.jpg");
    auto view = openView(SELE);
    view->on_BottomButton_Next_clicked();
    view->slt_photoNumLabVisible(true);
    QVERIFY(view->numberLabel()->isVisible());
    QCOMPARE(view->numberLabel()->text(), QString("2/5/2"));
    view->resize(700, 500);
    QTRY_COMPARE(view->numberLabel()->geometry(), QRect(600, 10, 100, 30));
    view->slt_photoNumLabVisible(false);
    QVERIFY(view->numberLabel()->isHidden());
    // No current photo in the list: position 0.
    ImageData::getInstance()->setCurrentIndex(5, SeleAll);
    view->slt_photoNumLabVisible(true);
    QCOMPARE(view->numberLabel()->text(), QString("0/5/2"));
}

void TestPhotoView::lockState() {
    auto view = openView(SELE);
    QVERIFY(button(view.get(), "BottomButton_Clip")->isEnabled());
    QVERIFY(button(view.get(), "BottomButton_Remark")->isEnabled());
    Config::isLocked = true;
    view->applyLockState();
    QVERIFY(!button(view.get(), "BottomButton_Clip")->isEnabled());
    view->setEditButtonsEnabled(true);
    QVERIFY(!button(view.get(), "BottomButton_Remark")->isEnabled());
    view->refreshCurrentPhoto();
    QVERIFY(!button(view.get(), "BottomButton_Clip")->isEnabled());
    QVERIFY(button(view.get(), "BottomButton_Next")->isEnabled());
    Config::isLocked = false;
    view->applyLockState();
    QVERIFY(button(view.get(), "BottomButton_Clip")->isEnabled());
    // Outside the finished album the editing buttons rest.
    ImageData::getInstance()->setType(All, SeleAll);
    view->refreshCurrentPhoto();
    QVERIFY(!button(view.get(), "BottomButton_Clip")->isEnabled());
    QVERIFY(!button(view.get(), "BottomButton_Remark")->isEnabled());
}

void TestPhotoView::currentPhotoLeavesAlbum() {
    auto view = openView(SELE);
    ImageData* store = ImageData::getInstance();
    store->setCurrentIndex(4, SeleAll);
    view->refreshCurrentPhoto();
    QCOMPARE(view->currentName(), QString("e.jpg"));
    // Another pane moves the last photo away: the position is past the end.
    QCOMPARE(store->fineImageToDeleted({"e.jpg"}), QStringList{"e.jpg"});
    QVERIFY(!store->getIterator());
    view->refreshCurrentPhoto();
    QCOMPARE(current(), QString("a.jpg"));
    QCOMPARE(view->currentName(), QString("a.jpg"));
    view->on_BottomButton_Pre_clicked();
    QCOMPARE(current(), QString("d.jpg"));

    // The album emptied: the pane shows nothing and its buttons rest.
    QCOMPARE(store->fineImageToDeleted({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}).size(), 4);
    view->refreshCurrentPhoto();
    QVERIFY(view->image().isNull());
    QVERIFY(view->editor()->sourceImage().isNull());
    QVERIFY(view->currentName().isEmpty());
    QVERIFY(!button(view.get(), "BottomButton_Next")->isEnabled());
    view->on_BottomButton_Next_clicked();
    view->on_BottomButton_CommitClip_clicked();
    view->on_rotateSaveBtn_clicked();
    QVERIFY(!view->isRotateSaving());
}

QTEST_MAIN(TestPhotoView)
#include "tst_photoview.moc"
