// The large view changing photos and their records: the Delete hot key in every album
// with its tips, crop frames (the record, the posted frame, the preview in "crops/",
// a reload from the service), the mark tool, quarter turns and "旋转保存", "全部转正"
// and "加入产品". The album panel is wired to the view as the workspace wires it, so
// the crop records reach the stand-in service.
#include "boxrecorder.h"
#include "config.h"
#include "exif.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "markstring.h"
#include "movicedialog.h"
#include "orderpaths.h"
#include "photoviewfixture.h"
#include "products/productdata.h"
#include "progresswindow.h"
#include "tempfolder.h"
#include "tipdialog.h"
#include "turnmap.h"
#include "workspace/addfrontdlg.h"
#include "workspace/imageediter.h"
#include "workspace/markerlayout.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/turnrecords.h"
#include "workspace/zkmarker.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QImageReader>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

const QStringList kFine{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"};
const QStringList kDesign{"d1.jpg", "d2.jpg", "d3.jpg"};

template <typename T>
QList<T*> topLevel() {
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w))
            out << t;
    }
    return out;
}

QSize sizeOf(const QString& path) {
    return QImageReader(path).size();
}

QByteArray bytesOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A picture as it reads back after being stored as a JPEG.
QImage throughJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 100);
    return QImage::fromData(bytes, "JPG").convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return 1e9;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    return sum / (x.width() * x.height());
}

// A photo of the fixture's size, grey with a red marker in its top-left quarter, as its
// pixels are stored (a camera tag, when given, says how to turn it upright).
QImage markedPhoto() {
    QImage photo(pvfix::originalSize(), QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    QPainter painter(&photo);
    painter.fillRect(QRect(20, 20, 60, 40), Qt::red);
    return photo;
}

bool writeMarkedPhoto(const QString& path, int orientation) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!markedPhoto().save(&buffer, "JPG", 95))
        return false;
    if (orientation > 1)
        bytes = standin::withExifOrientation(bytes, orientation);
    return fixtures::putFile(path, bytes);
}

QRect postedFrame(const standin::Request& post) {
    return QRect(post.field("picx").toInt(), post.field("picy").toInt(), post.field("picwidth").toInt(),
                 post.field("picheight").toInt());
}

QList<MarkString> postedMarks(const standin::Request& post) {
    QList<MarkString> marks;
    for (const QJsonValue& value : QJsonDocument::fromJson(post.field("mark").toUtf8()).array())
        marks << MarkString::parse(value.toString());
    return marks;
}

// Where a marker of that colour draws its outline on a marked picture (the tool's
// picture label grabbed with its markers): the run of columns holding the colour that
// ends at its right, gaps of a few columns bridged (a thin edge may fade in a JPEG), so
// the number label, drawn farther to the left of the outline in the same colour, is left
// out. Red or blue stand out of the grey photo.
QRect outlineOf(const QImage& marked, const QColor& colour) {
    const QImage picture = marked.convertToFormat(QImage::Format_RGB32);
    const bool red = colour.red() > colour.blue();
    const auto inColour = [&picture, red](int x, int y) {
        const QRgb p = picture.pixel(x, y);
        return (red ? qRed(p) - qMax(qGreen(p), qBlue(p)) : qBlue(p) - qMax(qRed(p), qGreen(p))) > 50;
    };
    const auto columnHolds = [&picture, &inColour](int x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (inColour(x, y))
                return true;
        }
        return false;
    };
    int right = picture.width() - 1;
    while (right >= 0 && !columnHolds(right))
        --right;
    int left = right;
    for (int x = right - 1; x >= 0 && left - x <= 3; --x) {
        if (columnHolds(x))
            left = x;
    }
    QRect outline;
    for (int x = left; x >= 0 && x <= right; ++x) {
        for (int y = 0; y < picture.height(); ++y) {
            if (inColour(x, y))
                outline |= QRect(x, y, 1, 1);
        }
    }
    return outline;
}

QString rectText(const QRect& r) {
    return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

}  // namespace

class TestPhotoViewEdit : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<pvfix::Service> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QString m_order;

    std::unique_ptr<PhotoView> openView(int album, int index = 0);
    // The album panel wired to the view as the workspace wires it, its first load done.
    std::unique_ptr<PhotoOperation> openPanel(PhotoView* view);
    static QPushButton* button(PhotoView* view, const char* name) {
        return view->findChild<QPushButton*>(QLatin1String(name));
    }
    QString current() const { return ImageData::getInstance()->getCurrentImage().getName(); }
    bool inFolder(const QString& folder, const QString& name) const {
        return QFileInfo::exists(m_order + folder + "/" + name);
    }
    // The finished album holds one photo, u1.jpg (markedPhoto, stored with that camera
    // tag), cropped over its marker and carrying one retouch mark over it on the service,
    // with a marked picture in "marks/"; returns the frame.
    QRect cropAndMarkOnePhoto(int orientation);
    // Turns u1.jpg by "全部转正" ("upright") or by saved quarter turns ("save", by angle)
    // and waits until its records have followed.
    void turnOnePhoto(PhotoView* view, const QString& how, int angle);

private slots:
    void init();
    void cleanup();

    void deleteInRawAlbumRefused_data();
    void deleteInRawAlbumRefused();
    void deleteFinished_data();
    void deleteFinished();
    void deleteActsOnShownPhotoAndStopsShow();
    void deleteWhileNextPhotoLoads();
    void deleteFinishedAskedOrLocked_data();
    void deleteFinishedAskedOrLocked();
    void deleteDesign_data();
    void deleteDesign();
    void deleteLastPhotoOfAlbum();
    void deleteRunsOnTheStoresWorker_data();
    void deleteRunsOnTheStoresWorker();
    void deletionAnimationForPanel_data();
    void deletionAnimationForPanel();

    void cropCommitInUsedView();
    void cropCancelAndReturnKey();
    void cropPreviewBehindLinkIsKept_data();
    void cropPreviewBehindLinkIsKept();
    void cropPreviewFollowsTheUsersOrder_data();
    void cropPreviewFollowsTheUsersOrder();
    void noBlankButtonUnderTheView();
    void cropFrameSurvivesReload();
    void uncroppedPhotoPostedAsZeros();
    void resultDuringCropEndsIt();
    void cropEndsWhenAnotherPhotoIsChosen();

    void remarkOpensMarkTool();
    void markSummaryGoesToTheOpenedPhoto();
    void turnsOnlyOnPlainPhoto();
    void rotateSaveTurnsFiles();
    void rotateSaveWithoutTurnWritesNothing();
    void rotateSaveOfLinkedPhotoIsTold_data();
    void rotateSaveOfLinkedPhotoIsTold();
    void rotateSaveActsOnCapturedPhoto();
    void rotateSaveOutlivesPaging();
    void moveWaitsForTurnBeingSaved_data();
    void moveWaitsForTurnBeingSaved();
    void uprightAll();
    void turnCarriesFrameAndMarks_data();
    void turnCarriesFrameAndMarks();
    void turnedMarkCoversItsBlock_data();
    void turnedMarkCoversItsBlock();
    void turnedMarksCoverTheirPlace_data();
    void turnedMarksCoverTheirPlace();
    void turnedRecordsThatDoNotFollowAreNamed_data();
    void turnedRecordsThatDoNotFollowAreNamed();
    void uprightAllEmptyAlbum();
    void lockedOrderTurnsNoPhoto_data();
    void lockedOrderTurnsNoPhoto();
    void closingDuringUprightStopsBeforeTheNextPhoto();
    void closingDuringTurnSaveFollowsItsRecords();
    void uprightIconsFollowInPanel_data();
    void uprightIconsFollowInPanel();
    void turnedIconsFollowTheirPhotos_data();
    void turnedIconsFollowTheirPhotos();
    void addToProduct();
};

void TestPhotoViewEdit::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_order = pvfix::makeOrder(m_dir->path(), {{"成品", kFine}, {"照片", kFine}, {"设计", kDesign}});
    QDir().mkpath(m_order + "汰片");
    QVERIFY(OrderPaths::setOrderBase(m_order));
    m_service = std::make_unique<pvfix::Service>();
    m_service->setPicPath(m_order);
    m_boxes = std::make_unique<BoxRecorder>();
    g_viewMode = 4;
    g_playInterval = 2500;
    Config::isLocked = false;
    Config::photoSort = 0;
    Config::isDelWarn = true;
    Config::isDelDesignPhoto = true;
    Config::isDelDesignPrompt = false;
    Config::sampleDelEffect = QString();
    Config::resetHotKeys();
    Config::originalOnlyShops.clear();
    ImageData::m_orderPicDescr.clear();
}

void TestPhotoViewEdit::cleanup() {
    ProductData::m_productsKnown = true;
    QList<QPointer<QWidget>> leftOver;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<addFrontDlg*>(w) || qobject_cast<MoviceDialog*>(w))
            leftOver << w;
    }
    for (const QPointer<QWidget>& w : leftOver)
        delete w.data();
    QThreadPool::globalInstance()->waitForDone(kHangLimitMs);
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    m_boxes.reset();
    m_service.reset();
    QVERIFY(dropTemporaryDir(m_dir));
}

std::unique_ptr<PhotoView> TestPhotoViewEdit::openView(int album, int index) {
    ImageData* store = ImageData::getInstance();
    if (store->getType() != album || store->getCurrentList().isEmpty())
        store->importImage(album);
    auto view = std::make_unique<PhotoView>();
    view->m_currentType = album;
    view->resize(900, 600);
    view->show();
    if (index > 0)
        store->setCurrentIndex(index, store->m_seleType);
    view->refreshCurrentPhoto();
    pvfix::waitLoads(view.get());
    return view;
}

std::unique_ptr<PhotoOperation> TestPhotoViewEdit::openPanel(PhotoView* view) {
    auto panel = std::make_unique<PhotoOperation>();
    int loaded = 0;
    auto c = connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loaded] { ++loaded; });
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(loaded, 1, 15000); }();
    disconnect(c);
    if (view) {
        connect(view, &PhotoView::sendClipChanged, panel.get(), &PhotoOperation::postCurrentClipInfo);
        connect(view, &PhotoView::sendRemarkChanged, panel.get(), &PhotoOperation::postCurrentRemarkInfo);
        connect(view, &PhotoView::sendDeleteImage, panel.get(), &PhotoOperation::removeListItem);
        connect(view, &PhotoView::sendUpdateRotateImg, panel.get(), &PhotoOperation::updateMiddleThumimg);
        connect(view, &PhotoView::sendUpdateThumbIconOneRefresh, panel.get(),
                &PhotoOperation::updateThumbIconOneRefresh);
    }
    return panel;
}

// ---------------------------------------------------------------- Delete

void TestPhotoViewEdit::deleteInRawAlbumRefused_data() {
    QTest::addColumn<int>("viewAlbum");
    QTest::addColumn<int>("storeAlbum");
    QTest::newRow("raw album") << int(RawModel) << int(All);
    QTest::newRow("store on raw, pane told otherwise") << int(FineModel) << int(All);
    QTest::newRow("pane on raw, store on finished") << int(RawModel) << int(SELE);
}

void TestPhotoViewEdit::deleteInRawAlbumRefused() {
    QFETCH(int, viewAlbum);
    QFETCH(int, storeAlbum);
    auto view = openView(storeAlbum);
    view->m_currentType = viewAlbum;
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    QTest::keyClick(view.get(), Qt::Key_A);
    QTest::keyClick(view.get(), Qt::Key_Right);
    QCOMPARE(m_boxes->count(), 0);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().text, QString("无权限删除，请和后台管理员联系"));
    QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    QVERIFY(!m_boxes->last().hasParent);
    // No tip runs, so no move can follow one.
    QVERIFY(view->findChildren<TipDialog*>().isEmpty());
    QVERIFY(topLevel<MoviceDialog>().isEmpty());
    QCOMPARE(deleted.count(), 0);
    QVERIFY(inFolder(storeAlbum == All ? "照片" : "成品", "a.jpg"));
    QCOMPARE(ImageData::getInstance()->getCurrentList().size(), 5);
}

void TestPhotoViewEdit::deleteFinished_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QStringList>("filterNames");  // the used or unused list
    QTest::addColumn<QString>("usedName");         // a photo some product uses
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("moved");  // empty: refused
    QTest::addColumn<QString>("shownAfter");
    QTest::addColumn<bool>("known");  // the order's products have been read
    QTest::newRow("middle: the next moves up") << int(SeleAll) << QStringList() << "" << 2 << "c.jpg"
                                               << "d.jpg" << true;
    QTest::newRow("last: the first follows") << int(SeleAll) << QStringList() << "" << 4 << "e.jpg"
                                             << "a.jpg" << true;
    QTest::newRow("used by a product") << int(SeleAll) << QStringList() << "c.jpg" << 2 << ""
                                       << "c.jpg" << true;
    QTest::newRow("unused view") << int(SeleUnused) << QStringList{"b.jpg", "d.jpg"} << "" << 0 << "b.jpg"
                                 << "d.jpg" << true;
    QTest::newRow("unused view, last")
        << int(SeleUnused) << QStringList{"b.jpg", "d.jpg"} << "" << 1 << "d.jpg"
        << "b.jpg" << true;
    // Until the products have been read, no photo's use is known: none goes.
    QTest::newRow("products unknown") << int(SeleAll) << QStringList() << "" << 2 << ""
                                      << "c.jpg" << false;
    QTest::newRow("used view") << int(SeleUsed) << QStringList{"a.jpg", "c.jpg"} << "c.jpg" << 1 << ""
                               << "c.jpg" << true;
}

void TestPhotoViewEdit::deleteFinished() {
    QFETCH(int, filter);
    QFETCH(QStringList, filterNames);
    QFETCH(QString, usedName);
    QFETCH(int, index);
    QFETCH(QString, moved);
    QFETCH(QString, shownAfter);
    QFETCH(bool, known);
    ProductData::m_productsKnown = known;

    ImageData* store = ImageData::getInstance();
    store->importImage(SELE);
    QList<Image>& whole = store->getSeleImages();
    for (Image& image : whole) {
        if (image.getName() == usedName || (filter == SeleUsed && filterNames.contains(image.getName())))
            image.setUses("用1");
    }
    QList<Image> sub;
    for (const Image& image : whole) {
        if (filterNames.contains(image.getName()))
            sub << image;
    }
    if (filter == SeleUsed)
        store->setSeleUsedImages(sub);
    if (filter == SeleUnused)
        store->setSeleUnusedImages(sub);
    store->setType(SELE, filter);
    auto view = openView(SELE, index);
    const QString shown = view->currentName();

    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QCOMPARE(m_boxes->count(), 1);  // the question
    QCOMPARE(m_boxes->last().text, QString("确定要将选中的照片移至 汰片 吗？"));
    QVERIFY(m_boxes->last().hasParent);
    if (moved.isEmpty()) {
        QTRY_COMPARE_WITH_TIMEOUT(
            TipDialog::m_tipText,
            known ? QString("照片已指定制作，无法移至汰片") : ProductData::unknownUsesText(), 5000);
        QTRY_VERIFY(view->findChild<TipDialog*>());
        QCOMPARE(deleted.count(), 0);
        QVERIFY(inFolder("成品", shown));
    } else {
        QVERIFY(deleted.wait(kHangLimitMs));
        QCOMPARE(deleted.first().first().toStringList(), QStringList{moved});
        QCOMPARE(moved, shown);
        QVERIFY(!inFolder("成品", moved));
        QVERIFY(inFolder("汰片", moved));
        QVERIFY(!pvfix::namesOf(store->getSeleImages()).contains(moved));
    }
    QCOMPARE(current(), shownAfter);
    QCOMPARE(view->currentName(), shownAfter);
    QCOMPARE(view->editor()->name(), shownAfter);
}

void TestPhotoViewEdit::deleteActsOnShownPhotoAndStopsShow() {
    g_playInterval = 40;
    auto view = openView(SELE);
    view->on_BottomButton_Play_Stop_clicked();
    QVERIFY(view->isPlaying());
    const QString first = current();
    // The show has stepped on by itself, and the photo it stepped to is on screen (until
    // it is, the key acts on the one before it); no event runs from here to the key.
    QTRY_VERIFY(current() != first && view->editor()->name() == current());
    const QString shown = view->currentName();
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QVERIFY(!view->isPlaying());
    QCOMPARE(current(), shown);
    // Something else makes another photo current while the tip runs.
    ImageData::getInstance()->next();
    const QString other = current();
    QVERIFY(other != shown);
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    QVERIFY(deleted.wait(kHangLimitMs));
    QCOMPARE(deleted.first().first().toStringList(), QStringList{shown});
    QVERIFY(inFolder("汰片", shown));
    QVERIFY(inFolder("成品", other));
    QCOMPARE(current(), other);
    QVERIFY(!view->isPlaying());
}

void TestPhotoViewEdit::deleteWhileNextPhotoLoads() {
    g_viewMode = 1;  // originals only: the previous picture stays until the next arrives
    auto view = openView(SELE);
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    {
        pvfix::PoolBlocker blocker(view->viewPool());
        view->on_BottomButton_Next_clicked();  // b was loaded ahead
        view->on_BottomButton_Next_clicked();  // c is not there yet
        QCOMPARE(current(), QString("c.jpg"));
        QCOMPARE(view->editor()->name(), QString("b.jpg"));
        // Nothing is laid on or turned for a photo whose picture is not on screen.
        view->onReceiveClipSize(4, 3, false);
        QCOMPARE(view->editState(), int(PhotoView::PlainState));
        view->on_BottomButton_Remark_clicked();
        QVERIFY(topLevel<addFrontDlg>().isEmpty());
        QTest::keyClick(view.get(), Qt::Key_Delete);
        blocker.release();
        QVERIFY(deleted.wait(kHangLimitMs));
    }
    QCOMPARE(deleted.first().first().toStringList(), QStringList{"b.jpg"});
    QVERIFY(inFolder("汰片", "b.jpg"));
    QVERIFY(inFolder("成品", "c.jpg"));
    QCOMPARE(current(), QString("c.jpg"));
}

void TestPhotoViewEdit::deleteFinishedAskedOrLocked_data() {
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("answerNo");
    QTest::addColumn<bool>("otherHotKey");
    QTest::newRow("answered No") << false << true << false;
    QTest::newRow("locked") << true << false << false;
    QTest::newRow("Delete is not the hot key") << false << false << true;
}

void TestPhotoViewEdit::deleteFinishedAskedOrLocked() {
    QFETCH(bool, locked);
    QFETCH(bool, answerNo);
    QFETCH(bool, otherHotKey);
    Config::isLocked = locked;
    if (otherHotKey)
        Config::hotKeys[HotKeySlot::Delete] = {int(Qt::ControlModifier), Qt::Key_D};
    if (answerNo)
        m_boxes->answer(QMessageBox::No);
    auto view = openView(SELE, 1);
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QCOMPARE(m_boxes->count(), answerNo ? 1 : 0);
    // The move only ever follows a tip: none runs.
    QCOMPARE(deleted.count(), 0);
    QVERIFY(inFolder("成品", "b.jpg"));
    QVERIFY(view->findChildren<TipDialog*>().isEmpty());
    QVERIFY(topLevel<MoviceDialog>().isEmpty());
    if (otherHotKey) {
        // The table's key works.
        QTest::keyClick(view.get(), Qt::Key_D, Qt::ControlModifier);
        QVERIFY(deleted.wait(kHangLimitMs));
        QVERIFY(inFolder("汰片", "b.jpg"));
    }
}

void TestPhotoViewEdit::deleteDesign_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("moved");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("middle") << 1 << false << true << "d2.jpg"
                            << "d3.jpg";
    QTest::newRow("last") << 2 << false << true << "d3.jpg"
                          << "d1.jpg";
    QTest::newRow("asked, Yes") << 0 << true << true << "d1.jpg"
                                << "d2.jpg";
    QTest::newRow("not allowed") << 0 << false << false << ""
                                 << "d1.jpg";
}

void TestPhotoViewEdit::deleteDesign() {
    QFETCH(int, index);
    QFETCH(bool, prompt);
    QFETCH(bool, allowed);
    QFETCH(QString, moved);
    QFETCH(QString, shownAfter);
    Config::isDelDesignPrompt = prompt;
    Config::isDelDesignPhoto = allowed;
    auto view = openView(DESIGN, index);
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QCOMPARE(m_boxes->count(), prompt ? 1 : 0);
    if (prompt)
        QCOMPARE(m_boxes->last().text, QString("确定要删除吗？\n（注意：删除后无法恢复！）"));
    if (moved.isEmpty()) {
        QCOMPARE(deleted.count(), 0);
        QVERIFY(view->findChildren<MoviceDialog*>().isEmpty());
    } else {
        // The move runs on the store's worker; its report brings the notice.
        QVERIFY(deleted.count() == 1 || deleted.wait(kHangLimitMs));
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().first().toStringList(), QStringList{moved});
        QVERIFY(inFolder("设计汰片", moved));
        QVERIFY(!inFolder("设计", moved));
        QCOMPARE(MoviceDialog::m_tipText, QString("删除完成"));
        QVERIFY(view->findChild<MoviceDialog*>());
        QTRY_COMPARE(m_service->requests("del_photo").size(), 1);
        QCOMPARE(m_service->requests("del_photo").first().field("imgs_name"), moved);
    }
    QCOMPARE(current(), shownAfter);
    QCOMPARE(view->editor()->name(), shownAfter);
}

void TestPhotoViewEdit::deleteLastPhotoOfAlbum() {
    QVERIFY(QFile::remove(m_order + "设计/d2.jpg"));
    QVERIFY(QFile::remove(m_order + "设计/d3.jpg"));
    auto view = openView(DESIGN);
    QCOMPARE(view->currentName(), QString("d1.jpg"));
    QTest::keyClick(view.get(), Qt::Key_Delete);
    QTRY_VERIFY(inFolder("设计汰片", "d1.jpg"));
    // Nothing is left to show: the pane is empty and its buttons rest.
    QTRY_VERIFY(view->image().isNull());
    QVERIFY(view->editor()->sourceImage().isNull());
    QVERIFY(!button(view.get(), "BottomButton_Next")->isEnabled());
    QTRY_COMPARE(m_service->requests("del_photo").size(), 1);
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    QTest::keyClick(view.get(), Qt::Key_Delete);
    // Nothing is there to move: no report comes.
    QVERIFY(!deleted.wait(300));
    QVERIFY(view->image().isNull());
}

// The photo's move runs on the store's worker: the pane answers while it runs and shows the
// photo that follows when the report comes; a pane closed meanwhile goes at once, and the
// store still takes the report (and the service hears of a design photo moved).
void TestPhotoViewEdit::deleteRunsOnTheStoresWorker_data() {
    QTest::addColumn<int>("album");
    QTest::addColumn<bool>("closed");
    QTest::newRow("finished") << int(SELE) << false;
    QTest::newRow("finished, pane closed meanwhile") << int(SELE) << true;
    QTest::newRow("design") << int(DESIGN) << false;
    QTest::newRow("design, pane closed meanwhile") << int(DESIGN) << true;
}

void TestPhotoViewEdit::deleteRunsOnTheStoresWorker() {
    QFETCH(int, album);
    QFETCH(bool, closed);
    const bool design = album == DESIGN;
    ImageData* store = ImageData::getInstance();
    auto view = openView(album, 1);
    const QString name = view->currentName();
    const QString following = design ? "d3.jpg" : "c.jpg";
    const QString from = design ? "设计" : "成品";
    const QString to = design ? "设计汰片" : "汰片";
    QSignalSpy deleted(view.get(), &PhotoView::sendDeleteImage);
    {
        pvfix::PoolBlocker blocker(store->batchPool());
        QTest::keyClick(view.get(), Qt::Key_Delete);
        QTRY_VERIFY(view->isDeleting());
        // The worker is held: nothing has moved, and the pane still shows the photo.
        QVERIFY(inFolder(from, name));
        QCOMPARE(view->currentName(), name);
        QVERIFY(pvfix::namesOf(store->getCurrentList()).contains(name));
        if (closed)
            view.reset();
    }
    QTRY_VERIFY(inFolder(to, name));
    QVERIFY(!inFolder(from, name));
    QTRY_VERIFY(!pvfix::namesOf(store->getCurrentList()).contains(name));
    if (!closed) {
        QTRY_VERIFY(!view->isDeleting());
        QCOMPARE(deleted.count(), 1);
        QCOMPARE(deleted.first().first().toStringList(), QStringList{name});
        QCOMPARE(current(), following);
        QCOMPARE(view->currentName(), following);
    }
    if (design)
        QTRY_COMPARE(m_service->requests("del_photo").size(), 1);
}

void TestPhotoViewEdit::deletionAnimationForPanel_data() {
    QTest::addColumn<QString>("effect");
    QTest::newRow("never set") << QString();
    QTest::newRow("0") << QString("0");
    QTest::newRow("1") << QString("1");
}

void TestPhotoViewEdit::deletionAnimationForPanel() {
    QFETCH(QString, effect);
    Config::sampleDelEffect = effect;
    auto view = openView(SELE);
    QSignalSpy done(view.get(), &PhotoView::sendAnimalStopDeleteIMG);
    view->showCryLabelNew({"a.jpg"});
    if (effect == "1") {
        auto* tip = view->findChild<TipDialog*>();
        QVERIFY(tip);
        // Drawn inside the pane over exactly the photo area, not over the tool bar.
        const QScrollArea* photoArea = view->findChild<QScrollArea*>("imagescroll");
        QVERIFY(!tip->isWindow());
        QCOMPARE(tip->geometry(), QRect(photoArea->mapTo(view.get(), QPoint(0, 0)), photoArea->size()));
        QCOMPARE(tip->styleSheet(), QString("background-color: #80000000"));
    } else {
        QCOMPARE(topLevel<MoviceDialog>().size(), 1);  // a window of its own
        QCOMPARE(MoviceDialog::m_tipText, QString("删除成功"));
    }
    QVERIFY(done.wait(kHangLimitMs));
    QCOMPARE(done.count(), 1);
    QVERIFY(inFolder("成品", "a.jpg"));  // the panel moves its own photos
}

// ---------------------------------------------------------------- crop

void TestPhotoViewEdit::cropCommitInUsedView() {
    auto panel = openPanel(nullptr);
    ImageData* store = ImageData::getInstance();
    // The album panel shows "已选": the current photo lies in the used list.
    QList<Image> used;
    for (Image& image : store->getSeleImages()) {
        if (image.getName() == "b.jpg" || image.getName() == "d.jpg") {
            image.setUses("用1");
            used << image;
        }
    }
    store->setSeleUsedImages(used);
    store->setType(SELE, SeleUsed);
    auto view = openView(SELE, 1);
    connect(view.get(), &PhotoView::sendClipChanged, panel.get(), &PhotoOperation::postCurrentClipInfo);
    QCOMPARE(view->currentName(), QString("d.jpg"));

    QStringList order;
    connect(view.get(), &PhotoView::sendClipChanged, this, [&order] { order << "clip"; });
    connect(view.get(), &PhotoView::updateProductThumb, this, [&order] { order << "product"; });

    view->onReceiveClipSize(1, 1, true);  // a circle
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarClip));
    QCOMPARE(button(view.get(), "BottomButton_CommitClip")->text(), QString("确认"));
    QCOMPARE(button(view.get(), "BottomButton_CancelClip")->text(), QString("取消"));
    const QRect frame = view->editor()->clipRectInImage();
    // A square on a 4:3 photo, in the pixels of the photo fitted into 1000 x 1000.
    QVERIFY2(frame.width() >= 745 && frame.width() <= 750, qPrintable(QString::number(frame.width())));
    QCOMPARE(frame.height(), frame.width());
    QVERIFY2(frame.x() >= 110 && frame.x() <= 130,
             qPrintable(QString("%1,%2").arg(frame.x()).arg(frame.y())));

    view->on_BottomButton_CommitClip_clicked();
    QCOMPARE(order, QStringList({"clip", "product"}));
    QCOMPARE(view->editState(), int(PhotoView::PlainState));
    // Every record of the photo has the frame: the used list and the whole album.
    QCOMPARE(store->getIterator()->getRect(), frame);
    QVERIFY(store->getIterator()->getShape());
    QCOMPARE(store->findImage("d.jpg", SeleAll).getRect(), frame);
    QVERIFY(store->findImage("d.jpg", SeleAll).getShape());
    QCOMPARE(store->findImage("b.jpg", SeleAll).getRect(), Image().getRect());
    QCOMPARE(view->editor()->cropRect().isNull(), false);

    // The record reaches the service, in the 1000-pixel space.
    QTRY_COMPARE(m_service->requests("updateorderpic").size(), 1);
    const standin::Request post = m_service->requests("updateorderpic").first();
    QCOMPARE(post.field("picname"), QString("d.jpg"));
    QCOMPARE(post.field("picx"), QString::number(frame.x()));
    QCOMPARE(post.field("picy"), QString::number(frame.y()));
    QCOMPARE(post.field("picwidth"), QString::number(frame.width()));
    QCOMPARE(post.field("picheight"), QString::number(frame.height()));
    QCOMPARE(post.field("pictype"), QString("1"));

    // The preview in "crops/" is drawn with the new frame.
    const QString preview = m_order + "crops/d.jpg";
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(preview), 10000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    const QImage written = QImage(preview).convertToFormat(QImage::Format_RGB32);
    const PhotoFiles files(store->findImage("d.jpg", SeleAll));
    PhotoFiles unframed = files;
    unframed.cropRect = Image().getRect();
    const double withFrame =
        meanDifference(written, throughJpeg(ImageOperation::getWebViewThumbImage(files, 88)));
    const double without =
        meanDifference(written, throughJpeg(ImageOperation::getWebViewThumbImage(unframed, 88)));
    QVERIFY2(withFrame < without / 2, qPrintable(QString("%1 vs %2").arg(withFrame).arg(without)));
}

void TestPhotoViewEdit::cropCancelAndReturnKey() {
    auto panel = openPanel(nullptr);
    auto view = openView(SELE, 2);
    connect(view.get(), &PhotoView::sendClipChanged, panel.get(), &PhotoOperation::postCurrentClipInfo);
    ImageData* store = ImageData::getInstance();
    QApplication::setActiveWindow(view.get());
    QTRY_VERIFY(view->isActiveWindow());

    // Return outside the crop state changes nothing. A shortcut clicks its button a
    // moment later, but presses it at once: a button not pressed now is not clicked later.
    QPushButton* commit = button(view.get(), "BottomButton_CommitClip");
    QSignalSpy commitPresses(commit, &QPushButton::pressed);
    QSignalSpy commitClicks(commit, &QPushButton::clicked);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QCOMPARE(commitPresses.count(), 0);
    QVERIFY(!commit->isDown());
    QCOMPARE(commitClicks.count(), 0);
    view->on_BottomButton_CancelClip_clicked();
    QCOMPARE(m_service->requests("updateorderpic").size(), 0);

    // Return commits a frame.
    view->onReceiveClipSize(4, 3, false);
    QTest::keyClick(view.get(), Qt::Key_Return);
    QTRY_COMPARE(view->editState(), int(PhotoView::PlainState));
    const QRect frame = store->findImage("c.jpg", SeleAll).getRect();
    QVERIFY(ImageOperation::hasCropFrame(frame));
    QVERIFY(!store->findImage("c.jpg", SeleAll).getShape());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_order + "crops/c.jpg"), 10000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));

    // "取消裁剪" in the crop-size chooser clears the frame and the preview, the preview
    // removed on a worker: held, the file is still there.
    QSignalSpy product(view.get(), &PhotoView::updateProductThumb);
    {
        pvfix::PoolBlocker blocker(view->savePool());
        view->on_BottomButton_Clip_clicked();
        QVERIFY(view->trimDlg()->isVisible());
        QTest::mouseClick(view->trimDlg()->findChild<QPushButton*>("CANCELBUTTON"), Qt::LeftButton);
        QCOMPARE(product.count(), 1);
        QCOMPARE(view->editState(), int(PhotoView::PlainState));
        QVERIFY(!ImageOperation::hasCropFrame(store->findImage("c.jpg", SeleAll).getRect()));
        QVERIFY(QFileInfo::exists(m_order + "crops/c.jpg"));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo::exists(m_order + "crops/c.jpg"), 10000);
    QTRY_COMPARE(m_service->requests("updateorderpic").size(), 2);
    const standin::Request cleared = m_service->requests("updateorderpic").last();
    for (const char* key : {"picx", "picy", "picwidth", "picheight", "pictype"})
        QCOMPARE(cleared.field(key), QString("0"));

    // Cancel without a preview on disk still clears.
    view->onReceiveClipSize(4, 3, false);
    view->on_BottomButton_CancelClip_clicked();
    QCOMPARE(product.count(), 2);
    QTRY_COMPARE(m_service->requests("updateorderpic").size(), 3);
}

// A crops folder that is a link, into the order's finished album or out of the order:
// neither "取消" nor a frame shrunk to nothing removes what lies behind it (the customer's
// photo, the user's own file), and the user is told the preview was not removed.
void TestPhotoViewEdit::cropPreviewBehindLinkIsKept_data() {
    QTest::addColumn<bool>("toFine");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("crops to 成品, 取消") << true << false;
    QTest::newRow("crops to 成品, frame shrunk to nothing") << true << true;
    QTest::newRow("crops out of the order, 取消") << false << false;
    QTest::newRow("crops out of the order, frame shrunk to nothing") << false << true;
}

void TestPhotoViewEdit::cropPreviewBehindLinkIsKept() {
    QFETCH(bool, toFine);
    QFETCH(bool, shrunk);
    const QString outside = m_dir->path() + "/own/";
    QVERIFY(QDir().mkpath(outside));
    QVERIFY(QFile::copy(m_order + "成品/c.jpg", outside + "c.jpg"));
    const QString behind = toFine ? m_order + "成品/c.jpg" : outside + "c.jpg";
    const QByteArray before = bytesOf(behind);
    QVERIFY(!before.isEmpty());
    QVERIFY(QDir(m_order + "crops").removeRecursively());
    QVERIFY(QFile::link(toFine ? m_order + "成品" : outside.chopped(1), m_order + "crops"));

    auto view = openView(SELE, 2);
    QCOMPARE(view->currentName(), QString("c.jpg"));
    view->onReceiveClipSize(shrunk ? 0 : 4, shrunk ? 0 : 3, false);
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
    if (shrunk)
        view->on_BottomButton_CommitClip_clicked();
    else
        view->on_BottomButton_CancelClip_clicked();
    QCOMPARE(view->editState(), int(PhotoView::PlainState));
    QVERIFY(view->savePool()->waitForDone(kHangLimitMs));
    QCOMPARE(bytesOf(behind), before);
    QVERIFY(QFileInfo(m_order + "crops").isSymLink());
    QTRY_VERIFY_WITH_TIMEOUT(m_boxes->count() > 0, 10000);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().text, QString("照片c.jpg的裁剪预览图是一个链接或位于链接的文件夹中，未删除"));
}

// A crop confirmed and cancelled in quick turns while the preview work waits (a turn
// being saved ahead of it): the preview on disk is the one of the last choice.
void TestPhotoViewEdit::cropPreviewFollowsTheUsersOrder_data() {
    QTest::addColumn<bool>("cancelFirst");
    QTest::newRow("取消, then a new frame confirmed") << true;
    QTest::newRow("a new frame confirmed, then 取消") << false;
}

void TestPhotoViewEdit::cropPreviewFollowsTheUsersOrder() {
    QFETCH(bool, cancelFirst);
    auto view = openView(SELE, 2);
    QCOMPARE(view->currentName(), QString("c.jpg"));
    const QString preview = m_order + "crops/c.jpg";
    view->onReceiveClipSize(4, 3, false);
    view->on_BottomButton_CommitClip_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(preview), 10000);
    {
        pvfix::PoolBlocker blocker(view->savePool());
        const auto confirm = [&]() {
            view->onReceiveClipSize(3, 4, false);
            view->on_BottomButton_CommitClip_clicked();
        };
        if (!cancelFirst)
            confirm();
        view->onReceiveClipSize(4, 3, false);
        view->on_BottomButton_CancelClip_clicked();
        if (cancelFirst)
            confirm();
    }
    QVERIFY(view->savePool()->waitForDone(kHangLimitMs));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QCOMPARE(ImageOperation::hasCropFrame(ImageData::getInstance()->findImage("c.jpg", SeleAll).getRect()),
             cancelFirst);
    QCOMPARE(QFileInfo::exists(preview), cancelFirst);
}

// The buttons of the view a user can see, that carry neither a text nor an icon.
static QStringList blankButtons(QWidget* view) {
    QStringList blank;
    for (QAbstractButton* b : view->findChildren<QAbstractButton*>()) {
        if (b->isVisibleTo(view) && b->text().trimmed().isEmpty() && b->icon().isNull())
            blank << b->objectName();
    }
    return blank;
}

// Every button under the large view says what it does, in every state of its tool bar:
// "确认" and "取消" are shown only with a crop frame, and the bar keeps its layout
// when they come and go.
void TestPhotoViewEdit::noBlankButtonUnderTheView() {
    auto view = openView(SELE, 1);
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarPhoto));
    QCOMPARE(blankButtons(view.get()), QStringList());
    QPushButton* commit = button(view.get(), "BottomButton_CommitClip");
    QPushButton* cancel = button(view.get(), "BottomButton_CancelClip");
    QVERIFY(!commit->isVisibleTo(view.get()));
    QPushButton* remark = button(view.get(), "BottomButton_Remark");
    QCoreApplication::processEvents();
    const QPoint remarkAt = remark->pos();

    view->onReceiveClipSize(4, 3, false);
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarClip));
    QVERIFY(commit->isVisibleTo(view.get()));
    QVERIFY(cancel->isVisibleTo(view.get()));
    QCOMPARE(commit->text(), QString("确认"));
    QCOMPARE(cancel->text(), QString("取消"));
    QCOMPARE(blankButtons(view.get()), QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(remark->pos(), remarkAt);

    view->on_BottomButton_CancelClip_clicked();
    QCOMPARE(view->toolBarState(), int(PhotoView::ToolBarPhoto));
    QVERIFY(!commit->isVisibleTo(view.get()));
    QCOMPARE(blankButtons(view.get()), QStringList());
    QCoreApplication::processEvents();
    QCOMPARE(remark->pos(), remarkAt);
}

void TestPhotoViewEdit::cropFrameSurvivesReload() {
    auto panel = openPanel(nullptr);
    auto view = openView(SELE, 1);
    connect(view.get(), &PhotoView::sendClipChanged, panel.get(), &PhotoOperation::postCurrentClipInfo);
    view->onReceiveClipSize(3, 4, false);
    view->on_BottomButton_CommitClip_clicked();
    ImageData* store = ImageData::getInstance();
    const QRect frame = store->findImage("b.jpg", SeleAll).getRect();
    QVERIFY(ImageOperation::hasCropFrame(frame));
    QTRY_COMPARE(m_service->requests("updateorderpic").size(), 1);

    // "已选" reloads the album from disk without asking the service; the folders are
    // listed off the GUI thread, so the album is compared once it is shown.
    int loaded = 0;
    connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loaded] { ++loaded; });
    panel->clickUsedPhoto();
    QTRY_COMPARE_WITH_TIMEOUT(loaded, 1, 10000);
    QCOMPARE(store->findImage("b.jpg", SeleAll).getRect(), frame);
    // An album button asks the service again.
    panel->clickFinePhoto();
    QTRY_COMPARE_WITH_TIMEOUT(loaded, 2, 10000);
    QCOMPARE(store->findImage("b.jpg", SeleAll).getRect(), frame);
    QVERIFY(!store->findImage("b.jpg", SeleAll).getShape());
    store->setCurrentIndex(1, SeleAll);
    view->refreshCurrentPhoto();
    pvfix::waitLoads(view.get());
    QVERIFY(!view->editor()->cropRect().isNull());
}

void TestPhotoViewEdit::uncroppedPhotoPostedAsZeros() {
    auto panel = openPanel(nullptr);
    auto view = openView(SELE, 3);
    connect(view.get(), &PhotoView::sendRemarkChanged, panel.get(), &PhotoOperation::postCurrentRemarkInfo);
    QCOMPARE(ImageData::getInstance()->getIterator()->getRect(), Image().getRect());
    view->receiveNeedMessage();
    QTRY_COMPARE(m_service->requests("updateorderpic").size(), 1);
    const standin::Request post = m_service->requests("updateorderpic").first();
    QCOMPARE(post.field("picname"), QString("d.jpg"));
    for (const char* key : {"picx", "picy", "picwidth", "picheight", "pictype"})
        QCOMPARE(post.field(key), QString("0"));
}

void TestPhotoViewEdit::resultDuringCropEndsIt() {
    auto view = openView(SELE);
    QSignalSpy clip(view.get(), &PhotoView::sendClipChanged);
    view->onReceiveClipSize(4, 3, false);
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
    view->loadFinished(QImage(m_order + "成品/a.jpg"), m_order + "成品/a.jpg", true);
    QCOMPARE(view->editState(), int(PhotoView::PlainState));
    QVERIFY(!view->editor()->hasFrame());
    view->on_BottomButton_CommitClip_clicked();
    view->on_BottomButton_CancelClip_clicked();
    QCOMPARE(clip.count(), 0);
    QCOMPARE(ImageData::getInstance()->findImage("a.jpg").getRect(), Image().getRect());
}

void TestPhotoViewEdit::cropEndsWhenAnotherPhotoIsChosen() {
    g_viewMode = 1;  // originals only: a's picture stays until c's arrives
    auto panel = openPanel(nullptr);
    auto view = openView(SELE);
    connect(view.get(), &PhotoView::sendClipChanged, panel.get(), &PhotoOperation::postCurrentClipInfo);
    QSignalSpy clip(view.get(), &PhotoView::sendClipChanged);
    view->onReceiveClipSize(4, 3, false);
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
    {
        pvfix::PoolBlocker blocker(view->viewPool());
        // The album panel makes c current, as the workspace passes it on.
        ImageData::getInstance()->setCurrentIndex(2, SeleAll);
        view->stopTimerAcitve();
        view->refreshCurrentPhoto();
        // a's picture is still on screen, under its own name and without a frame: the
        // frame laid on a can no longer be taken for c's.
        QCOMPARE(view->editState(), int(PhotoView::PlainState));
        QCOMPARE(view->editor()->name(), QString("a.jpg"));
        QVERIFY(!view->editor()->hasFrame());
        view->on_BottomButton_CommitClip_clicked();
        QCOMPARE(clip.count(), 0);
        blocker.release();
        pvfix::waitLoads(view.get());
    }
    QCOMPARE(view->editor()->name(), QString("c.jpg"));
    ImageData* store = ImageData::getInstance();
    for (const QString name : {"a.jpg", "c.jpg"})
        QCOMPARE(store->findImage(name, SeleAll).getRect(), Image().getRect());
    QVERIFY(!QFileInfo::exists(m_order + "crops/c.jpg"));
    QCOMPARE(m_service->requests("updateorderpic").size(), 0);
}

// ---------------------------------------------------------------- marks

void TestPhotoViewEdit::remarkOpensMarkTool() {
    auto view = openView(SELE, 1);
    view->on_BottomButton_Remark_clicked();
    QCOMPARE(topLevel<addFrontDlg>().size(), 1);
    addFrontDlg* tool = topLevel<addFrontDlg>().first();
    QCOMPARE(tool->windowModality(), Qt::ApplicationModal);
    QVERIFY(tool->testAttribute(Qt::WA_DeleteOnClose));
    QTRY_COMPARE(m_service->requests("getorderpicmark").size(), 1);
    QCOMPARE(m_service->requests("getorderpicmark").first().field("picname"), QString("b.jpg"));
    QSignalSpy remark(view.get(), &PhotoView::sendRemarkChanged);
    emit tool->sendNeedMessage();
    QCOMPARE(remark.count(), 1);
}

// The summary is posted for the photo the tool was opened for, after the current photo
// moved on while the tool was open (as the workspace passes the report on).
void TestPhotoViewEdit::markSummaryGoesToTheOpenedPhoto() {
    auto panel = openPanel(nullptr);
    auto view = openView(SELE, 1);
    connect(view.get(), &PhotoView::sendRemarkChanged, panel.get(),
            [&panel, &view]() { panel->postRemarkInfo(view->remarkedName()); });
    view->on_BottomButton_Remark_clicked();
    QCOMPARE(topLevel<addFrontDlg>().size(), 1);
    addFrontDlg* tool = topLevel<addFrontDlg>().first();
    QTRY_COMPARE(m_service->requests("getorderpicmark").size(), 1);

    ImageData* store = ImageData::getInstance();
    store->setCurrentIndex(2, SeleAll);
    view->refreshCurrentPhoto();
    pvfix::waitLoads(view.get());
    QCOMPARE(view->currentName(), QString("c.jpg"));
    // What the tool stores when its save is answered: b's summary.
    store->iteratorAt(1, SeleAll)->setRemark("已有2个标注");
    emit tool->sendNeedMessage();

    QTRY_COMPARE(m_service->requests("updateorderpic").size(), 1);
    const standin::Request post = m_service->requests("updateorderpic").first();
    QCOMPARE(post.field("picname"), QString("b.jpg"));
    QCOMPARE(post.field("descr"), QString("已有2个标注"));
    QCOMPARE(view->remarkedName(), QString("b.jpg"));
    QCOMPARE(store->findImage("c.jpg", SeleAll).getRemark(), QString());
}

// ---------------------------------------------------------------- turns

void TestPhotoViewEdit::turnsOnlyOnPlainPhoto() {
    auto view = openView(SELE);
    view->on_BottomButton_RotateClockWise_clicked();
    QCOMPARE(view->editor()->getAngle(), 90);
    QCOMPARE(view->rotateDirection(), 0);
    view->on_BottomButton_RotateAntiClockWise_clicked();
    view->on_BottomButton_RotateAntiClockWise_clicked();
    QCOMPARE(view->editor()->getAngle(), -90);
    QCOMPARE(view->rotateDirection(), 1);
    view->onReceiveClipSize(4, 3, false);
    view->on_BottomButton_RotateClockWise_clicked();
    QCOMPARE(view->rotateDirection(), 1);
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
}

void TestPhotoViewEdit::rotateSaveTurnsFiles() {
    auto view = openView(SELE, 1);
    const QStringList before = QDir(m_order + "成品").entryList(QDir::Files);
    QSignalSpy rotated(view.get(), &PhotoView::sendUpdateRotateImg);
    view->on_BottomButton_RotateClockWise_clicked();
    view->on_rotateSaveBtn_clicked();
    QCOMPARE(button(view.get(), "rotateSaveBtn")->text(), QString("处理中..."));
    QVERIFY(!button(view.get(), "rotateSaveBtn")->isEnabled());
    QVERIFY(rotated.wait(kHangLimitMs));
    QCOMPARE(rotated.first().first().toString(), QString("b.jpg"));
    QCOMPARE(button(view.get(), "rotateSaveBtn")->text(), QString("旋转保存"));
    QVERIFY(button(view.get(), "rotateSaveBtn")->isEnabled());
    QCOMPARE(sizeOf(m_order + "成品/b.jpg"), pvfix::originalSize().transposed());
    QCOMPARE(sizeOf(m_order + "成品缩略图/b.jpg"), pvfix::thumbSize().transposed());
    QCOMPARE(sizeOf(m_order + "成品缩略图2250/b.jpg"), pvfix::mediumSize().transposed());
    QCOMPARE(sizeOf(m_order + "成品/a.jpg"), pvfix::originalSize());
    // Replaced whole: no temporary file is left beside the photos.
    QCOMPARE(QDir(m_order + "成品").entryList(QDir::Files), before);
    // The view starts again, unturned, on the rewritten files.
    pvfix::waitLoads(view.get());
    QCOMPARE(view->editor()->getAngle(), 0);
    QCOMPARE(view->image().size(), pvfix::mediumSize().transposed());
}

void TestPhotoViewEdit::rotateSaveWithoutTurnWritesNothing() {
    auto view = openView(SELE);
    const QStringList files{m_order + "成品/a.jpg", m_order + "成品缩略图/a.jpg",
                            m_order + "成品缩略图2250/a.jpg"};
    QList<QByteArray> before;
    for (const QString& f : files)
        before << bytesOf(f);
    QSignalSpy rotated(view.get(), &PhotoView::sendUpdateRotateImg);
    view->on_rotateSaveBtn_clicked();
    // A turn and its way back are no turn either.
    view->on_BottomButton_RotateClockWise_clicked();
    view->on_BottomButton_RotateAntiClockWise_clicked();
    view->on_rotateSaveBtn_clicked();
    QVERIFY(!view->isRotateSaving());
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rotated.count(), 0);
    QCOMPARE(button(view.get(), "rotateSaveBtn")->text(), QString("旋转保存"));
    QVERIFY(button(view.get(), "rotateSaveBtn")->isEnabled());
    for (int i = 0; i < files.size(); ++i)
        QCOMPARE(bytesOf(files.at(i)), before.at(i));
}

// A photo that is a link (here to a picture outside the order) is never turned, and the
// user is told so: the picture it points to stays as it was. Without copies the view has
// nothing of the photo to show, and 旋转保存 still tells why nothing turns.
void TestPhotoViewEdit::rotateSaveOfLinkedPhotoIsTold_data() {
    QTest::addColumn<bool>("copies");
    QTest::newRow("with its copies") << true;
    QTest::newRow("without copies") << false;
}

void TestPhotoViewEdit::rotateSaveOfLinkedPhotoIsTold() {
    QFETCH(bool, copies);
    if (!copies) {
        for (const char* folder : {"成品缩略图", "成品缩略图2250", "成品缩略图100"})
            QFile::remove(m_order + QString::fromUtf8(folder) + "/b.jpg");
    }
    // The album lists no link as a photo: the photo becomes one once it is on show.
    auto view = openView(SELE, 1);
    QCOMPARE(view->currentName(), QString("b.jpg"));
    const QString outside = m_dir->path() + "/outside.jpg";
    QVERIFY(QFile::copy(m_order + "成品/b.jpg", outside));
    QVERIFY(QFile::remove(m_order + "成品/b.jpg"));
    QVERIFY(QFile::link(outside, m_order + "成品/b.jpg"));
    const QByteArray before = bytesOf(outside);
    view->on_BottomButton_RotateClockWise_clicked();
    view->on_rotateSaveBtn_clicked();
    QTRY_VERIFY_WITH_TIMEOUT(m_boxes->count() > 0, 10000);
    QVERIFY2(m_boxes->last().text.contains("b.jpg"), qPrintable(m_boxes->last().text));
    QVERIFY(!m_boxes->last().text.contains(m_order));
    QTRY_VERIFY_WITH_TIMEOUT(!view->isRotateSaving(), 10000);
    QCOMPARE(button(view.get(), "rotateSaveBtn")->text(), QString("旋转保存"));
    QCOMPARE(bytesOf(outside), before);
    QVERIFY(QFileInfo(m_order + "成品/b.jpg").isSymLink());
}

void TestPhotoViewEdit::rotateSaveActsOnCapturedPhoto() {
    auto view = openView(SELE);
    QSignalSpy rotated(view.get(), &PhotoView::sendUpdateRotateImg);
    {
        pvfix::PoolBlocker blocker(QThreadPool::globalInstance());
        view->on_BottomButton_RotateAntiClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        QVERIFY(view->isRotateSaving());
        // Paging on before the save has even started.
        view->on_BottomButton_Next_clicked();
        view->on_BottomButton_Next_clicked();
        QCOMPARE(current(), QString("c.jpg"));
        blocker.release();
        QVERIFY(rotated.wait(kHangLimitMs));
    }
    QCOMPARE(rotated.first().first().toString(), QString("a.jpg"));  // the photo turned, not the current one
    QCOMPARE(sizeOf(m_order + "成品/a.jpg"), pvfix::originalSize().transposed());
    QCOMPARE(sizeOf(m_order + "成品缩略图2250/a.jpg"), pvfix::mediumSize().transposed());
    for (const QString name : {"b.jpg", "c.jpg"}) {
        QCOMPARE(sizeOf(m_order + "成品/" + name), pvfix::originalSize());
        QCOMPARE(sizeOf(m_order + "成品缩略图/" + name), pvfix::thumbSize());
    }
    QCOMPARE(current(), QString("c.jpg"));
    QCOMPARE(view->currentName(), QString("c.jpg"));
    // Going back shows a turned: nothing loaded before the save is shown.
    pvfix::waitLoads(view.get());
    view->on_BottomButton_Pre_clicked();
    view->on_BottomButton_Pre_clicked();
    pvfix::waitLoads(view.get());
    QCOMPARE(view->image().size(), pvfix::mediumSize().transposed());
}

// The save runs on a pool of the view's own that paging never clears: held there, the
// photo stays unturned while the view pages on and drops its picture loads; released, it
// is written and its end comes back to the view.
void TestPhotoViewEdit::rotateSaveOutlivesPaging() {
    auto view = openView(SELE);
    QSignalSpy rotated(view.get(), &PhotoView::sendUpdateRotateImg);
    {
        pvfix::PoolBlocker blocker(view->savePool());
        view->on_BottomButton_RotateClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        view->on_BottomButton_Next_clicked();
        view->on_BottomButton_Next_clicked();
        pvfix::waitLoads(view.get());
        QCoreApplication::sendPostedEvents();
        QVERIFY(view->isRotateSaving());
        QCOMPARE(rotated.count(), 0);
        QCOMPARE(sizeOf(m_order + "成品/a.jpg"), pvfix::originalSize());
        QVERIFY(!button(view.get(), "rotateSaveBtn")->isEnabled());
    }
    QVERIFY(rotated.wait(kHangLimitMs));
    QCOMPARE(rotated.first().first().toString(), QString("a.jpg"));
    QCOMPARE(sizeOf(m_order + "成品/a.jpg"), pvfix::originalSize().transposed());
    QVERIFY(!view->isRotateSaving());
    QCOMPARE(button(view.get(), "rotateSaveBtn")->text(), QString("旋转保存"));
    QVERIFY(button(view.get(), "rotateSaveBtn")->isEnabled());
}

void TestPhotoViewEdit::moveWaitsForTurnBeingSaved_data() {
    QTest::addColumn<int>("album");
    // "key": the view's Delete key; "panel": the panel's rejection; "panel design": the
    // panel's own delete of design photos, which goes to the store without the view
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::newRow("finished, Delete key") << int(SELE) << "key"
                                          << "b.jpg"
                                          << "成品"
                                          << "汰片";
    QTest::newRow("finished, panel's rejection") << int(SELE) << "panel"
                                                 << "b.jpg"
                                                 << "成品"
                                                 << "汰片";
    QTest::newRow("design, Delete key") << int(DESIGN) << "key"
                                        << "d2.jpg"
                                        << "设计"
                                        << "设计汰片";
    QTest::newRow("design, panel's delete") << int(DESIGN) << "panel design"
                                            << "d2.jpg"
                                            << "设计"
                                            << "设计汰片";
}

// A photo whose turn is still being written is moved to another album: the move waits
// for the turn, so the photo lands there turned, as saved, and no file is written back
// into the album it left.
void TestPhotoViewEdit::moveWaitsForTurnBeingSaved() {
    QFETCH(int, album);
    QFETCH(QString, how);
    QFETCH(QString, name);
    QFETCH(QString, from);
    QFETCH(QString, to);
    auto view = openView(album, 1);
    QCOMPARE(view->currentName(), name);
    std::unique_ptr<PhotoOperation> panel;
    if (how.startsWith("panel")) {
        panel = openPanel(view.get());
        if (how == "panel design") {
            QSignalSpy loaded(panel.get(), &PhotoOperation::sendPhotoModel);
            panel->changeAlbum(DesignModel);
            QTRY_VERIFY_WITH_TIMEOUT(loaded.count() > 0, 15000);
        }
        connect(panel.get(), &PhotoOperation::showCryPicture, view.get(), &PhotoView::showCryLabelNew);
        connect(view.get(), &PhotoView::sendAnimalStopDeleteIMG, panel.get(),
                &PhotoOperation::deletePhotoSlot);
        const int row = pvfix::namesOf(panel->shownList()).indexOf(name);
        QVERIFY(row >= 0);
        panel->tableView()->selectRow(row);
    }
    {
        // The save has not even begun when the move comes.
        pvfix::PoolBlocker blocker(QThreadPool::globalInstance());
        view->on_BottomButton_RotateClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        QVERIFY(view->isRotateSaving());
        if (how == "panel")
            panel->dropButtonSlot(ToDeleted);
        else if (how == "panel design")
            panel->del_designphoto();
        else
            QTest::keyClick(view.get(), Qt::Key_Delete);
        QTRY_VERIFY_WITH_TIMEOUT(inFolder(to, name), 10000);
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QTRY_VERIFY(!view->isRotateSaving());
    QVERIFY(!inFolder(from, name));
    QCOMPARE(sizeOf(m_order + to + "/" + name), pvfix::originalSize().transposed());
}

// ---------------------------------------------------------------- upright, products

void TestPhotoViewEdit::uprightAll() {
    // u1 turned by its tag, u2 without tag, u3 upside down.
    QDir(m_order + "成品").removeRecursively();
    pvfix::writePhoto(m_order, "成品", "u1.jpg", 6);
    pvfix::writePhoto(m_order, "成品", "u2.jpg", 0);
    pvfix::writePhoto(m_order, "成品", "u3.jpg", 3);
    auto view = openView(SELE);
    QSignalSpy icons(view.get(), &PhotoView::sendUpdateThumbIconOneRefresh);
    view->on_BottomButton_AllPhotoForward_clicked();
    QCOMPARE(view->uprightTotal(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(view->uprightDone(), 3, 20000);
    QVERIFY(view->progressWindow()->isHidden());
    QCOMPARE(icons.count(), 2);
    QCOMPARE(icons.at(0).at(0).toString(), QString("u1.jpg"));
    QCOMPARE(icons.at(1).at(0).toString(), QString("u3.jpg"));
    QVERIFY(!icons.at(0).at(1).value<QPixmap>().isNull());
    QCOMPARE(sizeOf(m_order + "成品/u1.jpg"), pvfix::originalSize().transposed());
    QCOMPARE(ImageOperation::getDirection(m_order + "成品/u1.jpg"), 1);
    QCOMPARE(ImageOperation::getDirection(m_order + "成品/u3.jpg"), 1);
    // The view shows the rebuilt copy.
    pvfix::waitLoads(view.get());
    QCOMPARE(view->image().size().width() < view->image().size().height(), true);

    // A second run changes nothing.
    icons.clear();
    view->on_BottomButton_AllPhotoForward_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(view->uprightDone(), 3, 20000);
    QCOMPARE(icons.count(), 0);
}

// Whether the photo on an icon of the album panel stands upright: the fixtures' photos
// are wider than high until they are turned.
static bool iconUpright(const QListWidgetItem* item) {
    // The picture lies on the white inside of the icon's square, within its border.
    const QImage icon = item->icon().pixmap(100, 100).toImage();
    QRect painted;
    for (int y = 3; y < icon.height() - 3; ++y) {
        for (int x = 3; x < icon.width() - 3; ++x) {
            if (qGray(icon.pixel(x, y)) < 230)
                painted |= QRect(x, y, 1, 1);
        }
    }
    return painted.height() > painted.width();
}

void TestPhotoViewEdit::uprightIconsFollowInPanel_data() {
    QTest::addColumn<bool>("listShown");  // else the table, the icon list shown afterwards
    QTest::newRow("icon list shown") << true;
    QTest::newRow("table shown") << false;
}

void TestPhotoViewEdit::uprightIconsFollowInPanel() {
    QFETCH(bool, listShown);
    QDir(m_order + "成品").removeRecursively();
    pvfix::writePhoto(m_order, "成品", "u1.jpg", 6);
    pvfix::writePhoto(m_order, "成品", "u2.jpg", 0);
    pvfix::writePhoto(m_order, "成品", "u3.jpg", 8);
    auto view = openView(SELE);
    auto panel = openPanel(view.get());
    panel->resize(400, 800);
    panel->show();
    if (listShown)
        panel->clickSwitchView();
    QListWidget* list = panel->listWidget();
    QCOMPARE(list->count(), 3);
    const auto itemOf = [list](const QString& name) {
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->toolTip() == name)
                return list->item(i);
        }
        return static_cast<QListWidgetItem*>(nullptr);
    };
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QTRY_COMPARE(panel->iconDone(), panel->iconTotal());
    for (const char* name : {"u1.jpg", "u2.jpg", "u3.jpg"})
        QTRY_VERIFY2(!itemOf(name)->icon().isNull() && !iconUpright(itemOf(name)), name);

    view->on_BottomButton_AllPhotoForward_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(view->uprightDone(), 3, 20000);
    if (!listShown)
        panel->clickSwitchView();
    // The turned photos' icons follow without a reload; the other one stays as it was.
    QTRY_VERIFY(iconUpright(itemOf("u1.jpg")));
    QTRY_VERIFY(iconUpright(itemOf("u3.jpg")));
    QVERIFY(!iconUpright(itemOf("u2.jpg")));
    // No icon job of the panel brings the old picture back afterwards.
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QVERIFY(iconUpright(itemOf("u1.jpg")));
}

QRect TestPhotoViewEdit::cropAndMarkOnePhoto(int orientation) {
    QDir(m_order + "成品").removeRecursively();
    if (!writeMarkedPhoto(m_order + "成品/u1.jpg", orientation))
        return QRect();
    const QRect frame = fixtures::redArea(ImageOperation::scaledToFit(markedPhoto(), 1000));
    const QSize label = addFrontDlg::pictureLabelSize();
    const QRect markRect = fixtures::redArea(fixtures::shownOnLabel(markedPhoto(), label));
    const QString markText = MarkString(markRect, 1, 1, "#ff0000", "去痘").toString();
    m_service->standIn->route("order", "getorderpicmark", [markText](const standin::Request&) {
        return standin::Reply::ok({{"mark", QJsonArray{markText}}});
    });
    Image described;
    described.setName("u1.jpg");
    described.setRemark("已有1个标注");
    described.setRect(frame, false);
    ImageData::m_orderPicDescr = {described};
    fixtures::putFile(m_order + "marks/u1.jpg", "the marked picture before the turn");
    return frame;
}

void TestPhotoViewEdit::turnOnePhoto(PhotoView* view, const QString& how, int angle) {
    QSignalSpy settled(view->turnRecords(), &TurnRecords::settled);
    if (how == "upright") {
        view->on_BottomButton_AllPhotoForward_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(view->uprightDone(), 1, 20000);
    } else {
        for (int turned = 0; turned != angle; turned += angle > 0 ? 90 : -90) {
            if (angle > 0)
                view->on_BottomButton_RotateClockWise_clicked();
            else
                view->on_BottomButton_RotateAntiClockWise_clicked();
        }
        view->on_rotateSaveBtn_clicked();
    }
    QTRY_VERIFY_WITH_TIMEOUT(settled.count() > 0, 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
}

void TestPhotoViewEdit::turnCarriesFrameAndMarks_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("orientation");  // the camera tag "全部转正" turns by
    QTest::addColumn<int>("angle");        // the turn "旋转保存" saves
    QTest::newRow("全部转正, tag 6") << "upright" << 6 << 0;
    QTest::newRow("全部转正, tag 3") << "upright" << 3 << 0;
    QTest::newRow("全部转正, tag 8") << "upright" << 8 << 0;
    QTest::newRow("旋转保存, right") << "save" << 0 << 90;
    QTest::newRow("旋转保存, left") << "save" << 0 << -90;
    QTest::newRow("旋转保存, half") << "save" << 0 << 180;
}

// A cropped and marked photo is turned: on the turned photo the posted frame and mark
// cover the marker they covered before, the photo's records hold the new frame, and the
// marked picture and the crop preview are made again.
void TestPhotoViewEdit::turnCarriesFrameAndMarks() {
    QFETCH(QString, how);
    QFETCH(int, orientation);
    QFETCH(int, angle);
    const QRect frame = cropAndMarkOnePhoto(orientation);
    QVERIFY(!frame.isEmpty());
    auto view = openView(SELE);
    ImageData* store = ImageData::getInstance();
    QCOMPARE(store->findImage("u1.jpg", SeleAll).getRect(), frame);
    turnOnePhoto(view.get(), how, angle);
    QCOMPARE(m_boxes->texts(), QStringList());

    const QImage turned = ImageOperation::loadImage(m_order + "成品/u1.jpg");
    const int degrees = how == "upright" ? ImageOperation::uprightDegrees(orientation) : angle;
    QCOMPARE(turned.size(), TurnMap::turnedSize(pvfix::originalSize(), degrees));

    // The crop record: the frame over the marker of the turned photo, summary kept.
    QCOMPARE(m_service->requests("updateorderpic").size(), 1);
    const standin::Request post = m_service->requests("updateorderpic").first();
    QCOMPARE(post.field("picname"), QString("u1.jpg"));
    QCOMPARE(post.field("descr"), QString("已有1个标注"));
    QCOMPARE(post.field("pictype"), QString("0"));
    const QRect posted = postedFrame(post);
    const QRect expected = fixtures::redArea(ImageOperation::scaledToFit(turned, 1000));
    QVERIFY2(
        fixtures::nearRect(posted, expected, 3),
        qPrintable(
            QString("%1,%2 %3x%4").arg(posted.x()).arg(posted.y()).arg(posted.width()).arg(posted.height())));
    // The records on this machine hold it: the album's and the kept photo information.
    QCOMPARE(store->findImage("u1.jpg", SeleAll).getRect(), posted);
    QCOMPARE(ImageData::m_orderPicDescr.value(0).getRect(), posted);
    QCOMPARE(view->editor()->cropRect().isNull(), false);

    // The marks: read, turned, saved whole.
    QCOMPARE(m_service->requests("getorderpicmark").size(), 1);
    QCOMPARE(m_service->requests("updateorderpicmark").size(), 1);
    const standin::Request saved = m_service->requests("updateorderpicmark").first();
    QCOMPARE(saved.field("picname"), QString("u1.jpg"));
    const QList<MarkString> marks = postedMarks(saved);
    QCOMPARE(marks.size(), 1);
    QCOMPARE(marks.first().note(), QString("去痘"));
    QCOMPARE(marks.first().number(), 1);
    const QSize label = addFrontDlg::pictureLabelSize();
    // Where the turned mark lies on the turned photo: turnedMarkCoversItsBlock.
    // The marked picture is made again from the turned photo, as the tool lays it out.
    const QImage markedPicture(m_order + "marks/u1.jpg");
    QCOMPARE(markedPicture.size(), TurnMap::fittedRect(turned.size(), label).size());
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_order + "crops/u1.jpg"), 10000);
}

void TestPhotoViewEdit::turnedMarkCoversItsBlock_data() {
    QTest::addColumn<int>("orientation");  // the camera tag the photo is stored with
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("angle");     // the turn given by hand before "旋转保存"
    QTest::addColumn<int>("markSide");  // an outline this many label pixels square, or 0: the block's
    for (int side : {0, 24}) {
        const char* size = side ? "small mark" : "large mark";
        for (int orientation : {6, 3, 8})
            QTest::addRow("全部转正, tag %d, %s", orientation, size) << orientation << "upright" << 0 << side;
        // The user turns the photo as it lies on screen, whatever its tag says.
        for (int orientation : {1, 6, 3, 8}) {
            for (int angle : {90, 180, -90})
                QTest::addRow("旋转保存, tag %d, %d, %s", orientation, angle, size)
                    << orientation << "save" << angle << side;
        }
    }
}

// A marker whose outline the user drew over a red block of the photo, as the tool shows
// it, keeps its outline on that block once the photo is turned: read from the turned
// photo's own pixels, as a viewer shows the file, at least 90 % of what the outline
// covers is red and it holds the block's centre. A small outline, beside a number label
// much taller than itself, too.
void TestPhotoViewEdit::turnedMarkCoversItsBlock() {
    QFETCH(int, orientation);
    QFETCH(QString, how);
    QFETCH(int, angle);
    QFETCH(int, markSide);
    QDir(m_order + "成品").removeRecursively();
    // Off the centre in both directions, so a marker turned the wrong way leaves it.
    const QRectF block(0.18, 0.30, 0.40, 0.52);
    QImage photo(pvfix::originalSize(), QImage::Format_RGB32);
    photo.fill(QColor(128, 128, 128));
    {
        QPainter painter(&photo);
        const QSizeF size(photo.size());
        painter.fillRect(QRectF(block.x() * size.width(), block.y() * size.height(), block.width() * size.width(),
                                block.height() * size.height()),
                         Qt::red);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(photo.save(&buffer, "JPG", 95));
    if (orientation > 1)
        bytes = standin::withExifOrientation(bytes, orientation);
    QVERIFY(fixtures::putFile(m_order + "成品/u1.jpg", bytes));

    // The outline lies on the block as the tool shows the photo, a margin inside it, and
    // its number label to the left of it, inside the picture label.
    const QSize label = addFrontDlg::pictureLabelSize();
    const int numberWidth = ZKMarker::numberWidth(1);
    const QRect onLabel = fixtures::redArea(fixtures::shownOnLabel(photo, label));
    QRect outline = markSide > 0 ? QRect(0, 0, markSide, markSide)
                                 : QRect(0, 0, onLabel.width() * 2 / 3, onLabel.height() * 2 / 3);
    outline.moveCenter(onLabel.center());
    outline.setLeft(qMax(outline.left(), MarkerLayout::margin + MarkerLayout::spacing + numberWidth));
    const QRect frame = MarkerLayout::storedFor(outline, numberWidth);
    QVERIFY2(frame.x() >= 0 && frame.y() >= 0, qPrintable(rectText(frame)));
    const QString markText = MarkString(frame, MarkString::Square, 1, "#ff0000", "去痘").toString();
    m_service->standIn->route("order", "getorderpicmark", [markText](const standin::Request&) {
        return standin::Reply::ok({{"mark", QJsonArray{markText}}});
    });
    Image described;
    described.setName("u1.jpg");
    described.setRemark("已有1个标注");
    ImageData::m_orderPicDescr = {described};

    auto view = openView(SELE);
    turnOnePhoto(view.get(), how, angle);
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(m_service->requests("updateorderpicmark").size(), 1);
    const QList<MarkString> marks = postedMarks(m_service->requests("updateorderpicmark").first());
    QCOMPARE(marks.size(), 1);
    const QRect mark = marks.first().rect();
    const QRect turnedOutline = MarkerLayout::shapeOf(mark, numberWidth);

    QImageReader reader(m_order + "成品/u1.jpg");
    reader.setAutoTransform(true);
    const QImage turned = reader.read().convertToFormat(QImage::Format_RGB32);
    const int degrees = how == "upright" ? ImageOperation::uprightDegrees(orientation) : angle;
    QCOMPARE(turned.size(), TurnMap::turnedSize(photo.size(), degrees));
    // The outline on the photo's pixels, the photo fitted and centred on the label.
    const QRect shown = TurnMap::fittedRect(turned.size(), label);
    const QRect pixels((turnedOutline.x() - shown.x()) * turned.width() / shown.width(),
                       (turnedOutline.y() - shown.y()) * turned.height() / shown.height(),
                       turnedOutline.width() * turned.width() / shown.width(),
                       turnedOutline.height() * turned.height() / shown.height());
    const double red = fixtures::redShare(turned, pixels);
    const QRect redBlock = fixtures::redArea(turned);
    const QString where =
        QString(
            "marker %1 (outline %2) before the turn, %3 (outline %4, on the photo %5) after, "
            "%6 % of it red, the block %7")
            .arg(rectText(frame), rectText(outline), rectText(mark), rectText(turnedOutline),
                 rectText(pixels))
            .arg(qRound(red * 100))
            .arg(rectText(redBlock));
    QVERIFY2(red >= 0.9, qPrintable(where));
    QVERIFY2(pixels.contains(redBlock.center()), qPrintable(where));
}

void TestPhotoViewEdit::turnedMarksCoverTheirPlace_data() {
    QTest::addColumn<QSize>("photo");  // as stored
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("angle");
    const QList<QPair<const char*, QSize>> shapes{{"4:3 wide", QSize(400, 300)},
                                                  {"4:3 high", QSize(300, 400)},
                                                  {"3:2 wide", QSize(450, 300)},
                                                  {"3:2 high", QSize(300, 450)}};
    for (const auto& shape : shapes) {
        for (int orientation : {6, 3, 8})
            QTest::addRow("%s, 全部转正, tag %d", shape.first, orientation)
                << shape.second << "upright" << orientation << 0;
    }
    QTest::newRow("4:3 wide, 旋转保存, right") << QSize(400, 300) << "save" << 0 << 90;
    QTest::newRow("3:2 high, 旋转保存, left") << QSize(300, 450) << "save" << 0 << -90;
}

// Two markers lie off the centre of a photo that is not square: a small red square and
// a blue ellipse, smaller than the number label is high. Each marker is drawn onto the
// photo as the tool draws it, before the turn and, with the marks the turn saved, on the
// turned photo: what each outline covers on the turned photo is what it covered before,
// turned with the photo. The marked picture the turn wrote in "marks/" shows the same.
void TestPhotoViewEdit::turnedMarksCoverTheirPlace() {
    QFETCH(QSize, photo);
    QFETCH(QString, how);
    QFETCH(int, orientation);
    QFETCH(int, angle);
    QDir(m_order + "成品").removeRecursively();
    QImage stored(photo, QImage::Format_RGB32);
    stored.fill(QColor(128, 128, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "JPG", 95));
    if (orientation > 1)
        bytes = standin::withExifOrientation(bytes, orientation);
    QVERIFY(fixtures::putFile(m_order + "成品/u1.jpg", bytes));

    // The outlines in fractions of the photo as the tool shows it, away from its edges in
    // every turn, so that each number label has room to the left of its outline.
    const QSize label = addFrontDlg::pictureLabelSize();
    const QRect shown = TurnMap::fittedRect(photo, label);
    const auto onLabel = [&shown](const QRectF& f) {
        return QRect(shown.x() + qRound(f.x() * shown.width()), shown.y() + qRound(f.y() * shown.height()),
                     qRound(f.width() * shown.width()), qRound(f.height() * shown.height()));
    };
    const QColor red(255, 0, 0);
    const QColor blue(0, 0, 255);
    const QList<MarkString> marks{
        MarkString(MarkerLayout::storedFor(onLabel(QRectF(0.45, 0.32, 0.2, 0.15)), ZKMarker::numberWidth(1)),
                   MarkString::Square, 1, "#ff0000", "去痘"),
        MarkString(MarkerLayout::storedFor(onLabel(QRectF(0.32, 0.5, 0.18, 0.16)), ZKMarker::numberWidth(2)),
                   MarkString::Ellipse, 2, "#0000ff", "修眉")};
    QStringList texts;
    for (const MarkString& mark : marks) {
        QVERIFY2(mark.rect().x() >= 0, "no room for the number label on this screen");
        texts << mark.toString();
    }
    m_service->standIn->route("order", "getorderpicmark", [texts](const standin::Request&) {
        return standin::Reply::ok({{"mark", QJsonArray::fromStringList(texts)}});
    });
    Image described;
    described.setName("u1.jpg");
    described.setRemark("已有2个标注");
    ImageData::m_orderPicDescr = {described};
    const QImage before = addFrontDlg::markedPicture(stored, marks);

    auto view = openView(SELE);
    turnOnePhoto(view.get(), how, angle);
    QCOMPARE(m_boxes->texts(), QStringList());
    QCOMPARE(m_service->requests("updateorderpicmark").size(), 1);
    const QList<MarkString> saved = postedMarks(m_service->requests("updateorderpicmark").first());
    QCOMPARE(saved.size(), 2);
    const QImage turned = ImageOperation::loadImage(m_order + "成品/u1.jpg");
    const int degrees = how == "upright" ? ImageOperation::uprightDegrees(orientation) : angle;
    QCOMPARE(turned.size(), TurnMap::turnedSize(photo, degrees));
    const QImage after = addFrontDlg::markedPicture(turned, saved);
    const QImage written(m_order + "marks/u1.jpg");
    QCOMPARE(written.size(), after.size());

    for (int i = 0; i < marks.size(); ++i) {
        const QColor colour = i == 0 ? red : blue;
        const QRect covered = outlineOf(before, colour);
        QVERIFY(!covered.isEmpty());
        const QRect expected =
            ImageOperation::mapRect(TurnMap::turnedSize(before.size(), degrees),
                                    TurnMap::turnRect(covered, before.size(), degrees), after.size());
        for (const QImage& picture : {after, written}) {
            const QRect outline = outlineOf(picture, colour);
            QVERIFY2(fixtures::nearRect(outline, expected, 3),
                     qPrintable(
                         QString("%1 outline %2, expected %3 (before the turn %4)")
                             .arg(colour.name(), rectText(outline), rectText(expected), rectText(covered))));
        }
    }
}

void TestPhotoViewEdit::turnedRecordsThatDoNotFollowAreNamed_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");  // what the box says of the photo
    QTest::newRow("crop record refused") << "frame refused"
                                         << "照片u1.jpg已旋转，但裁剪框未能随之保存（记录已锁定）";
    QTest::newRow("crop record, HTTP 500") << "frame 500"
                                           << "照片u1.jpg已旋转，但裁剪框未能随之保存（网络请求错误 500）";
    QTest::newRow("marks unreadable") << "marks unreadable"
                                      << "照片u1.jpg已旋转，但它的标注未能读取";
    QTest::newRow("marks refused") << "marks refused"
                                   << "照片u1.jpg已旋转，但它的标注未能随之保存（标注已锁定）";
    QTest::newRow("marked picture unwritable") << "picture"
                                               << "照片u1.jpg已旋转，标注已随之保存，但标注图片未能写入";
    QTest::newRow("marks folder linked out of the order")
        << "linked marks"
        << "照片u1.jpg已旋转，标注已随之保存，但标注图片未能写入";
}

// Whatever of a turned photo's records does not reach the web service, the photo stays
// turned and whole, its frame on this machine is the turned one, and one box names the
// photo and what did not follow; the marked picture is rewritten only once the turned
// marks are saved.
void TestPhotoViewEdit::turnedRecordsThatDoNotFollowAreNamed() {
    QFETCH(QString, fault);
    QFETCH(QString, named);
    const QRect frame = cropAndMarkOnePhoto(6);
    standin::Server& server = m_service->standIn.server();
    if (fault == "frame refused")
        server.route("order", "updateorderpic",
                     [](const standin::Request&) { return standin::Reply::fail("记录已锁定"); });
    else if (fault == "frame 500")
        server.route("order", "updateorderpic",
                     [](const standin::Request&) { return standin::Reply::httpError(500); });
    else if (fault == "marks unreadable")
        server.route("order", "getorderpicmark",
                     [](const standin::Request&) { return standin::Reply::httpError(502); });
    else if (fault == "marks refused")
        server.route("order", "updateorderpicmark",
                     [](const standin::Request&) { return standin::Reply::fail("标注已锁定"); });
    if (fault == "picture") {
        // A folder stands where the marked picture goes.
        QFile::remove(m_order + "marks/u1.jpg");
        QVERIFY(QDir().mkpath(m_order + "marks/u1.jpg"));
    }
    // Someone with write access to the share planted "marks" as a link to a folder
    // outside the order, holding a file of the photo's name.
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    const QString outside = elsewhere.path() + "/outside/";
    if (fault == "linked marks") {
        QVERIFY(QDir().mkpath(outside));
        QFile planted(outside + "u1.jpg");
        QVERIFY(planted.open(QIODevice::WriteOnly));
        QVERIFY(planted.write("someone else's file") > 0);
        planted.close();
        QVERIFY(QDir(m_order + "marks").removeRecursively());
        QVERIFY(QFile::link(elsewhere.path() + "/outside", m_order + "marks"));
    }
    auto view = openView(SELE);
    turnOnePhoto(view.get(), "upright", 0);

    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QVERIFY2(m_boxes->last().text.startsWith(named), qPrintable(m_boxes->last().text));
    QCOMPARE(m_boxes->last().text.count("u1.jpg"), 1);
    // The photo is turned and whole, alone in its album.
    const QImage turned = ImageOperation::loadImage(m_order + "成品/u1.jpg");
    QCOMPARE(turned.size(), pvfix::originalSize().transposed());
    QCOMPARE(QDir(m_order + "成品").entryList(QDir::Files), QStringList{"u1.jpg"});
    // Its frame here is the turned one, never the one left behind.
    const QRect local = ImageData::getInstance()->findImage("u1.jpg", SeleAll).getRect();
    QVERIFY(local != frame);
    QVERIFY(fixtures::nearRect(local, fixtures::redArea(ImageOperation::scaledToFit(turned, 1000)), 3));
    // The marked picture: rewritten only after the turned marks were saved.
    const bool marksSaved = fault.startsWith("frame") || fault == "picture" || fault == "linked marks";
    QCOMPARE(m_service->requests("updateorderpicmark").size(), fault == "marks unreadable" ? 0 : 1);
    if (fault == "picture")
        QVERIFY(QFileInfo(m_order + "marks/u1.jpg").isDir());
    else if (fault == "linked marks")
        QCOMPARE(fixtures::readFile(outside + "u1.jpg"), QByteArray("someone else's file"));
    else if (marksSaved)
        QCOMPARE(QImageReader(m_order + "marks/u1.jpg").size(),
                 TurnMap::fittedRect(turned.size(), addFrontDlg::pictureLabelSize()).size());
    else
        QCOMPARE(fixtures::readFile(m_order + "marks/u1.jpg"),
                 QByteArray("the marked picture before the turn"));
}

void TestPhotoViewEdit::uprightAllEmptyAlbum() {
    ImageData::getInstance()->importImage(DESIGNDELETED);
    PhotoView view;
    view.refreshCurrentPhoto();
    view.on_BottomButton_AllPhotoForward_clicked();
    QCOMPARE(view.uprightTotal(), 0);
    QVERIFY(view.progressWindow()->isHidden());
    // No batch runs, so none holds back what a later turn has to report.
    QVERIFY(!view.turnRecords()->isHeld());
}

void TestPhotoViewEdit::lockedOrderTurnsNoPhoto_data() {
    QTest::addColumn<bool>("lockedLater");  // locked while the view is open (after a submit)
    QTest::addColumn<QString>("how");       // "旋转保存" or "全部转正"
    QTest::newRow("locked at open, 旋转保存") << false << "旋转保存";
    QTest::newRow("locked at open, 全部转正") << false << "全部转正";
    QTest::newRow("locked later, 旋转保存") << true << "旋转保存";
    QTest::newRow("locked later, 全部转正") << true << "全部转正";
}

// A locked order's photos are only looked at: "旋转保存" and "全部转正" rest like the crop
// and the marks, in the tool bar and in the more menu, and pressed all the same they
// rewrite no file.
void TestPhotoViewEdit::lockedOrderTurnsNoPhoto() {
    QFETCH(bool, lockedLater);
    QFETCH(QString, how);
    QDir(m_order + "成品").removeRecursively();
    pvfix::writePhoto(m_order, "成品", "u1.jpg", 6);
    pvfix::writePhoto(m_order, "成品", "u2.jpg", 0);
    Config::isLocked = !lockedLater;
    auto view = openView(SELE);
    if (lockedLater) {
        QVERIFY(button(view.get(), "rotateSaveBtn")->isEnabled());
        Config::isLocked = true;
        view->applyLockState();
    }
    QStringList files;
    for (const QString& folder : QStringList{"成品", "成品缩略图", "成品缩略图2250"}) {
        for (const QString& name : QStringList{"u1.jpg", "u2.jpg"})
            files << m_order + folder + "/" + name;
    }
    QList<QByteArray> before;
    for (const QString& file : qAsConst(files))
        before << QCryptographicHash::hash(bytesOf(file), QCryptographicHash::Md5);

    QVERIFY(!button(view.get(), "rotateSaveBtn")->isEnabled());
    QVERIFY(!button(view.get(), "BottomButton_AllPhotoForward")->isEnabled());
    QVERIFY(!button(view.get(), "BottomButton_Clip")->isEnabled());
    for (QAction* action : view->moreMenu()->actions()) {
        if (action->text() == "全部转正")
            QVERIFY(!action->isEnabled());
    }
    // A photo shown again keeps them resting.
    view->on_BottomButton_Next_clicked();
    pvfix::waitLoads(view.get());
    QVERIFY(!button(view.get(), "rotateSaveBtn")->isEnabled());
    QVERIFY(!button(view.get(), "BottomButton_AllPhotoForward")->isEnabled());

    if (how == "旋转保存") {
        view->on_BottomButton_RotateClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        QVERIFY(!view->isRotateSaving());
    } else {
        view->on_BottomButton_AllPhotoForward_clicked();
        QCOMPARE(view->uprightTotal(), 0);
        QVERIFY(view->progressWindow()->isHidden());
    }
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QVERIFY(view->savePool()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    for (int i = 0; i < files.size(); ++i)
        QVERIFY2(QCryptographicHash::hash(bytesOf(files.at(i)), QCryptographicHash::Md5) == before.at(i),
                 qPrintable(files.at(i)));
    QCOMPARE(ImageOperation::getDirection(m_order + "成品/u1.jpg"), 6);
    QCOMPARE(m_boxes->count(), 0);
}

// The view closes while "全部转正" waits for the first photo's marks to be saved again:
// the close does not wait for it, no further photo is turned, and the first photo's
// records are carried through after the close, so that every photo turned on disk has
// its records turned on the web service and every other photo keeps both as they were.
void TestPhotoViewEdit::closingDuringUprightStopsBeforeTheNextPhoto() {
    QDir(m_order + "成品").removeRecursively();
    QStringList names;
    QList<Image> described;
    const QRect frame = fixtures::redArea(ImageOperation::scaledToFit(markedPhoto(), 1000));
    const QString markText = MarkString(QRect(100, 100, 140, 118), 1, 1, "#ff0000", "去痘").toString();
    for (int i = 1; i <= 8; ++i) {
        const QString name = QString("p%1.jpg").arg(i);
        QVERIFY(writeMarkedPhoto(m_order + "成品/" + name, 6));
        names << name;
        Image record;
        record.setName(name);
        record.setRemark("已有1个标注");
        record.setRect(frame, false);
        described << record;
    }
    ImageData::m_orderPicDescr = described;
    // The marks as the service keeps them, per photo; the first photo's marks saved again
    // are held until the test lets them go.
    auto marks = std::make_shared<QMap<QString, QString>>();
    auto mutex = std::make_shared<QMutex>();
    for (const QString& name : qAsConst(names))
        marks->insert(name, markText);
    standin::Server& server = m_service->standIn.server();
    server.route("order", "getorderpicmark", [marks, mutex](const standin::Request& r) {
        QMutexLocker lock(mutex.get());
        return standin::Reply::ok({{"mark", QJsonArray{marks->value(r.field("picname"))}}});
    });
    server.route("order", "updateorderpicmark", [marks, mutex](const standin::Request& r) {
        QMutexLocker lock(mutex.get());
        const QJsonArray saved = QJsonDocument::fromJson(r.field("mark").toUtf8()).array();
        marks->insert(r.field("picname"), saved.first().toString());
        standin::Reply reply = standin::Reply::ok();
        if (r.field("picname") == "p1.jpg")
            reply.heldUntil("resend");
        return reply;
    });

    auto view = openView(SELE);
    QPointer<TurnRecords> records = view->turnRecords();
    view->on_BottomButton_AllPhotoForward_clicked();
    QTRY_COMPARE_WITH_TIMEOUT(server.heldCount(), 1, 20000);
    // One photo at a time: the next one waits for the first one's records.
    QCOMPARE(ImageOperation::getDirection(m_order + "成品/p2.jpg"), 6);

    // The close does not wait for the held answer: it is still held once the view is gone
    // (a close that waited would hang until the hang bound).
    QElapsedTimer closing;
    closing.start();
    view.reset();
    const qint64 closeMs = closing.elapsed();
    QVERIFY2(closeMs < 10000, qPrintable(QString::number(closeMs)));
    QCOMPARE(server.heldCount(), 1);
    const int requestsAtClose = server.requests().size();

    server.release("resend");
    QTRY_VERIFY_WITH_TIMEOUT(records.isNull(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_boxes->texts(), QStringList());
    // No request after the close: the first photo's were on their way already.
    QCOMPARE(server.requests().size(), requestsAtClose);

    // The first photo: turned, its frame and its marks turned on the service, its marked
    // picture made again. Every other photo: as it was, on disk and on the service.
    QCOMPARE(ImageOperation::getDirection(m_order + "成品/p1.jpg"), 1);
    QCOMPARE(sizeOf(m_order + "成品/p1.jpg"), pvfix::originalSize().transposed());
    QCOMPARE(m_service->requests("updateorderpic").size(), 1);
    QCOMPARE(m_service->requests("updateorderpic").first().field("picname"), QString("p1.jpg"));
    QVERIFY(postedFrame(m_service->requests("updateorderpic").first()) != frame);
    QVERIFY(marks->value("p1.jpg") != markText);
    QVERIFY(QFileInfo(m_order + "marks/p1.jpg").isFile());
    for (const QString& name : names.mid(1)) {
        QCOMPARE(ImageOperation::getDirection(m_order + "成品/" + name), 6);
        QCOMPARE(sizeOf(m_order + "成品/" + name), pvfix::originalSize());
        QCOMPARE(marks->value(name), markText);
    }
    QCOMPARE(m_service->requests("getorderpicmark").size(), 1);
}

// The view closes while "旋转保存" is still writing the turned photo: the close does not
// wait for it, and once the photo is written its crop frame, its marks, its marked
// picture and its crop preview follow the turn all the same.
void TestPhotoViewEdit::closingDuringTurnSaveFollowsItsRecords() {
    const QRect frame = cropAndMarkOnePhoto(0);
    QVERIFY(!frame.isEmpty());
    auto view = openView(SELE);
    QPointer<TurnRecords> records = view->turnRecords();
    // The save waits behind a job that holds the save's one thread (for 30 s at most).
    auto gate = std::make_shared<QSemaphore>();
    auto started = std::make_shared<QSemaphore>();
    auto held = std::make_shared<std::atomic<bool>>(true);
    view->savePool()->start([gate, started, held]() {
        started->release();
        gate->tryAcquire(1, 30000);
        *held = false;
    });
    started->acquire();
    view->on_BottomButton_RotateClockWise_clicked();
    view->on_rotateSaveBtn_clicked();
    QVERIFY(view->isRotateSaving());

    // A close that waited for the save would have waited for the job ahead of it too.
    QElapsedTimer closing;
    closing.start();
    view.reset();
    const qint64 closeMs = closing.elapsed();
    QVERIFY2(closeMs < 10000, qPrintable(QString::number(closeMs)));
    QVERIFY(*held);
    gate->release();

    QTRY_VERIFY_WITH_TIMEOUT(records.isNull(), 20000);
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(m_boxes->texts(), QStringList());
    const QImage turned = ImageOperation::loadImage(m_order + "成品/u1.jpg");
    QCOMPARE(turned.size(), pvfix::originalSize().transposed());
    QCOMPARE(m_service->requests("updateorderpic").size(), 1);
    QVERIFY(fixtures::nearRect(postedFrame(m_service->requests("updateorderpic").first()),
                               fixtures::redArea(ImageOperation::scaledToFit(turned, 1000)), 3));
    QCOMPARE(m_service->requests("updateorderpicmark").size(), 1);
    QCOMPARE(QImageReader(m_order + "marks/u1.jpg").size(),
             TurnMap::fittedRect(turned.size(), addFrontDlg::pictureLabelSize()).size());
    QVERIFY(QFileInfo(m_order + "crops/u1.jpg").isFile());
}

void TestPhotoViewEdit::turnedIconsFollowTheirPhotos_data() {
    QTest::addColumn<bool>("upright");  // "全部转正", else a quarter turn saved
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("used");
    QTest::addColumn<QString>("turned");    // shown in the panel at another place than in the album
    QTest::addColumn<QString>("notShown");  // turned too, but not in the panel's list
    QTest::addColumn<QStringList>("shown");

    const QStringList used{"a.jpg", "b.jpg", "d.jpg", "e.jpg"};
    QTest::newRow("upright, 已选") << true << "已选" << used << "d.jpg"
                                   << "c.jpg" << used;
    QTest::newRow("upright, 未选") << true << "未选" << QStringList{"a.jpg", "b.jpg"} << "c.jpg"
                                   << "a.jpg" << QStringList{"c.jpg", "d.jpg", "e.jpg"};
    QTest::newRow("turn saved, 已选") << false << "已选" << used << "d.jpg"
                                      << "" << used;
    QTest::newRow("turn saved, 未选") << false << "未选" << QStringList{"a.jpg", "b.jpg"} << "c.jpg"
                                      << "" << QStringList{"c.jpg", "d.jpg", "e.jpg"};
}

void TestPhotoViewEdit::turnedIconsFollowTheirPhotos() {
    QFETCH(bool, upright);
    QFETCH(QString, filter);
    QFETCH(QStringList, used);
    QFETCH(QString, turned);
    QFETCH(QString, notShown);
    QFETCH(QStringList, shown);

    if (upright) {
        QVERIFY(pvfix::writePhoto(m_order, "成品", turned, 6));
        QVERIFY(pvfix::writePhoto(m_order, "成品", notShown, 6));
    }
    Product product;
    product.picpath = used;
    ProductData::m_products = {product};
    auto view = openView(SELE);
    auto panel = openPanel(view.get());
    panel->clickSwitchView();
    panel->button(filter)->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isListing(), 10000);
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QTRY_COMPARE(panel->iconDone(), panel->iconTotal());
    QListWidget* list = panel->listWidget();
    QStringList names;
    QHash<QString, qint64> before;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->toolTip();
        before.insert(list->item(i)->toolTip(), list->item(i)->icon().cacheKey());
    }
    QCOMPARE(names, shown);
    // The large view steps through the whole album, where the photo stands elsewhere.
    QVERIFY(pvfix::namesOf(ImageData::getInstance()->getCurrentSubList(SeleAll)).indexOf(turned) !=
            shown.indexOf(turned));

    if (upright) {
        view->on_BottomButton_AllPhotoForward_clicked();
        QTRY_COMPARE_WITH_TIMEOUT(view->uprightDone(), kFine.size(), 20000);
    } else {
        ImageData::getInstance()->setIterator(turned, SeleAll);
        view->refreshCurrentPhoto();
        pvfix::waitLoads(view.get());
        QCOMPARE(view->currentName(), turned);
        view->on_BottomButton_RotateClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        QTRY_VERIFY_WITH_TIMEOUT(!view->isRotateSaving(), 20000);
        QTRY_COMPARE(button(view.get(), "rotateSaveBtn")->text(), QString("旋转保存"));
    }
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

    // Only the turned photo's own item has a new icon, and it stands upright now.
    QStringList changed;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->icon().cacheKey() != before.value(list->item(i)->toolTip()))
            changed << list->item(i)->toolTip();
    }
    QCOMPARE(changed, QStringList{turned});
    // The fixture's photo has a red corner a quarter of its width and height: in the
    // square icon of the turned photo that corner stands upright.
    const QImage icon = list->item(shown.indexOf(turned))->icon().pixmap(100, 100).toImage();
    QRect corner;
    for (int y = 0; y < icon.height(); ++y) {
        for (int x = 0; x < icon.width(); ++x) {
            const QColor c = icon.pixelColor(x, y);
            if (c.red() > 180 && c.green() < 80 && c.blue() < 80)
                corner |= QRect(x, y, 1, 1);
        }
    }
    QVERIFY2(corner.height() > corner.width(),
             qPrintable(QString("%1x%2").arg(corner.width()).arg(corner.height())));
    // The thumbnails of the photo were made again from the turned file.
    QVERIFY(QImageReader(OrderPaths::fineThumb100Dir() + turned).size().height() >
            QImageReader(OrderPaths::fineThumb100Dir() + turned).size().width());
}

void TestPhotoViewEdit::addToProduct() {
    auto view = openView(SELE, 2);
    QSignalSpy added(view.get(), &PhotoView::sendProAddImg);
    view->on_pb_proadd_clicked();
    QCOMPARE(added.count(), 1);
    QCOMPARE(added.first().first().toStringList(), QStringList{"c.jpg"});
    QCOMPARE(m_boxes->count(), 0);

    ImageData::getInstance()->setType(All, SeleAll);
    view->refreshCurrentPhoto();
    view->on_pb_proadd_clicked();
    QCOMPARE(added.count(), 1);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("温馨提示"));
    QCOMPARE(m_boxes->last().text, QString("只能添加成品到产品中"));
    QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
}

QTEST_MAIN(TestPhotoViewEdit)
#include "tst_photoviewedit.moc"
