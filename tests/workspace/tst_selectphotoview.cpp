// The workspace window against the sample studio: the splitters and panes, the two
// requests it makes when it opens and their failures, the title by view mode, the
// fixed keys, the album change, the products and template panes, and the close path
// that hands the user back to a search window repeating the kept search.
#include "albumlists.h"
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "failurereply.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "movicedialog.h"
#include "orderpaths.h"
#include "products/droplistwidget.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "selectfamilytypedialog.h"
#include "session.h"
#include "sharefolder.h"
#include "signin/ordersearchbody.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submitform.h"
#include "workspace/animimageview.h"
#include "workspace/familydlg.h"
#include "workspace/fullscreenview.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(standin::Reply)

namespace {

int tableRow(PhotoOperation* album, const QString& name) {
    for (int r = 0; r < album->tableModel()->rowCount(); ++r) {
        if (album->tableModel()->item(r, 0)->text() == name)
            return r;
    }
    return -1;
}

// The use text the album panel's table shows for a photo.
QString useText(PhotoOperation* album, const QString& name) {
    const int row = tableRow(album, name);
    return row < 0 ? QStringLiteral("<not shown>") : albumlists::cellText(album->tableModel(), row, 1);
}

// How a picture shows: its colour at the centre and whether it stands wide or tall.
QString looks(const QImage& picture) {
    if (picture.isNull())
        return QStringLiteral("<none>");
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // JPEG shifts a flat colour by a few levels: rounded to steps of 32.
    const auto step = [](int v) { return (v + 16) / 32 * 32; };
    return QStringLiteral("rgb(%1,%2,%3) %4")
        .arg(step(c.red()))
        .arg(step(c.green()))
        .arg(step(c.blue()))
        .arg(picture.width() >= picture.height() ? QStringLiteral("wide") : QStringLiteral("tall"));
}

// Replaces a photo under its name with a flat picture, as another machine saving the photo
// does: written beside it, then renamed over it.
bool replaceOnShare(const QString& path, const QColor& color, const QSize& size) {
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(color);
    const QString temp = QFileInfo(path).path() + QStringLiteral("/.other-machine.tmp");
    return picture.save(temp, "JPEG", 95) && ::rename(QFile::encodeName(temp), QFile::encodeName(path)) == 0;
}

}  // namespace

class TestSelectPhotoView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void title_data();
    void title();
    void layout();
    void lockedOrderNotice();
    void startRequests();
    void requirementReply_data();
    void requirementReply();
    void templateRootReply_data();
    void templateRootReply();

    void fixedKeys();
    void sortKeyCyclesAndReloads();
    void albumChangeResetsStoreFilter();
    void emptiedAlbumLeavesNoPhotoInLargeView_data();
    void emptiedAlbumLeavesNoPhotoInLargeView();
    void photoLeftAsideShownAtReopening();
    void productsPane();
    void photosToProducts();
    void lockReachesProducts();
    void layoutSyncReachesProducts();
    void templatePanel_data();
    void templatePanel();
    void reloadShowsPhotosAsTheyNowAre_data();
    void reloadShowsPhotosAsTheyNowAre();

    void userActionToldBesideReload_data();
    void userActionToldBesideReload();

    void closeAnsweredNo();
    void closeAnsweredYes();
    void reopenedSearchListsWhatWasTyped_data();
    void reopenedSearchListsWhatWasTyped();

private:
    // A workspace for the first sample order, its finished album loaded.
    SelectPhotoView* openWorkspace();

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestSelectPhotoView::initTestCase() {
    qRegisterMetaType<standin::Reply>();
}

void TestSelectPhotoView::init() {
    Config::isLocked = false;
    Config::photoSort = 0;
    Config::displayNumber = true;
    Config::resetHotKeys();
    g_viewMode = 4;
    ProductData::m_orderDescr = "old text";
    QVERIFY(openSampleSession(m_standIn, m_boxes, true));
}

void TestSelectPhotoView::cleanup() {
    for (SelectPhotoView* w : topLevels<SelectPhotoView>())
        delete w;
    for (SearchOrder* w : topLevels<SearchOrder>())
        delete w;
    for (SelectFamilyTypeDialog* w : topLevels<SelectFamilyTypeDialog>())
        delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeSampleSession(m_standIn, m_boxes);
}

SelectPhotoView* TestSelectPhotoView::openWorkspace() {
    auto* w = new SelectPhotoView(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->showMaximized();
    PhotoOperation* album = w->photoOperation();
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 10, 10000); }();
    return w;
}

// ---- title ----

void TestSelectPhotoView::title_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    const QString base = "Morvane软件-影楼选片系统";
    QTest::newRow("0") << 0 << base + "(缩略图+原图)";
    QTest::newRow("1") << 1 << base + "(只原图)";
    QTest::newRow("2") << 2 << base + "(只缩略图)";
    QTest::newRow("3") << 3 << base + "(缩略图+小图)";
    QTest::newRow("4") << 4 << base + "(缩略图+中图)";
    QTest::newRow("5") << 5 << base + "(缩略图+大图)";
    QTest::newRow("6") << 6 << base;
    QTest::newRow("-1") << -1 << base;
}

void TestSelectPhotoView::title() {
    QFETCH(int, mode);
    QFETCH(QString, title);
    QCOMPARE(SelectPhotoView::titleFor(mode), title);

    // At construction, and whenever the large view says its mode changed.
    g_viewMode = mode;
    SelectPhotoView w;
    QCOMPARE(w.windowTitle(), title);
    g_viewMode = 2;
    emit w.photoView()->sendTitleChange();
    QCOMPARE(w.windowTitle(), QString("Morvane软件-影楼选片系统(只缩略图)"));
}

// ---- construction ----

void TestSelectPhotoView::layout() {
    SelectPhotoView w;
    QSplitter* outer = w.outerSplitter();
    QSplitter* middle = w.middleSplitter();
    QSplitter* left = w.leftSplitter();
    QCOMPARE(w.centralWidget(), outer);
    QCOMPARE(outer->orientation(), Qt::Horizontal);
    QCOMPARE(middle->orientation(), Qt::Horizontal);
    QCOMPARE(left->orientation(), Qt::Vertical);
    QCOMPARE(outer->handleWidth(), 0);
    QCOMPARE(middle->handleWidth(), 2);
    QCOMPARE(left->handleWidth(), 0);
    QVERIFY(!outer->childrenCollapsible());
    QVERIFY(!outer->opaqueResize() && !middle->opaqueResize() && !left->opaqueResize());
    QCOMPARE(outer->styleSheet(), QString("QSplitter::handle {background-color: #777777;}"));
    QCOMPARE(middle->styleSheet(),
             QString("QSplitter::handle {background-color: #777777; margin-right:6px;}"));
    QCOMPARE(left->styleSheet(), QString("QSplitter::handle { background-color: #777777; }"));

    QCOMPARE(outer->widget(0), middle);
    QCOMPARE(middle->widget(0), left);
    QCOMPARE(middle->widget(1), static_cast<QWidget*>(w.photoOperation()));
    QCOMPARE(left->widget(0), static_cast<QWidget*>(w.photoView()));
    QCOMPARE(left->widget(1), static_cast<QWidget*>(w.familyDlg()));
    QVERIFY(w.familyDlg()->isHidden());
    QVERIFY(!w.photoView()->isHidden());
    QVERIFY(!w.isFamilyShown());
    // The products panel is the outer splitter's second pane, hidden until "制作".
    QCOMPARE(outer->widget(1), static_cast<QWidget*>(w.productDlg()));
    QVERIFY(w.productDlg()->isHidden());
    QCOMPARE(w.productDlg()->windowFlags() & Qt::Window, Qt::WindowFlags());
    auto* proAdd = w.photoView()->findChild<QPushButton*>("pb_proadd");
    QVERIFY(proAdd && proAdd->isEnabled());
    QCOMPARE(m_boxes->count(), 0);
}

void TestSelectPhotoView::lockedOrderNotice() {
    Config::isLocked = true;
    bool panesAtNotice = true;
    MsgBox::setHook([&](const MsgBox::Shown& shown) {
        panesAtNotice =
            !topLevels<SelectPhotoView>().isEmpty() && topLevels<SelectPhotoView>().first()->photoView();
        [&]() {
            QCOMPARE(shown.title, QString("警告"));
            QCOMPARE(shown.text, QString("该订单已锁定，仅能查看选片结果，如需修改请先解锁"));
            QCOMPARE(shown.buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
            QCOMPARE(shown.defaultButton, QMessageBox::Yes);
            QVERIFY(!shown.hasParent);
        }();
        return QMessageBox::Yes;
    });
    SelectPhotoView* w = openWorkspace();
    QVERIFY(!panesAtNotice);
    // Opened for viewing: the finished album is shown, nothing can be dragged out.
    QVERIFY(w->photoView());
    QVERIFY(!w->photoOperation()->tableView()->dragEnabled());
}

void TestSelectPhotoView::startRequests() {
    SelectPhotoView* w = openWorkspace();
    Q_UNUSED(w);
    QTRY_COMPARE_WITH_TIMEOUT(ProductData::m_orderDescr,
                              QString("新娘皮肤通透，背景去杂物；全家福人物不要液化。"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(OrderPaths::templateBase(), m_standIn->studio()->templateRoot(), 5000);

    const QList<standin::Request> descr = (*m_standIn)->requests("getorderdescr");
    QCOMPARE(descr.size(), 1);
    QCOMPARE(descr[0].fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    QCOMPARE(descr[0].field("token"), Config::token);
    QCOMPARE(descr[0].field("order_photo_id"), QString("88001"));
    QCOMPARE(descr[0].field("shopid"), QString("12"));
    QCOMPARE(descr[0].field("companyid"), QString("301"));
    QCOMPARE(descr[0].field("order_sample_infoid"), QString("178001"));

    QList<standin::Request> root;
    for (const standin::Request& r : (*m_standIn)->requests("getpicpath")) {
        if (r.m == "systemset")
            root << r;
    }
    QCOMPARE(root.size(), 1);
    QCOMPARE(root[0].fieldNames(),
             QStringList({"token", "shopid", "companyid", "order_photo_id", "order_sample_infoid"}));
    QCOMPARE(root[0].field("order_photo_id"), QString("88001"));
    QCOMPARE(root[0].field("order_sample_infoid"), QString("178001"));

    QCOMPARE(m_boxes->count(), 0);
}

void TestSelectPhotoView::requirementReply_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("text");
    QTest::newRow("text") << standin::Reply::ok({{"orderdescr", "背景换成白色 & 去痘"}}) << QStringList()
                          << "背景换成白色 & 去痘";
    QTest::newRow("missing text") << standin::Reply::ok() << QStringList() << "";
    // A failed answer leaves the text empty: the order opened before left "old text",
    // which is never this order's.
    QTest::newRow("refused") << standin::Reply::fail("订单不存在")
                             << QStringList{"查询产品信息错误：订单不存在"} << "";
    QTest::newRow("http 502") << standin::Reply::httpError(502) << QStringList{"网络请求错误\n502"} << "";
    QTest::newRow("not json") << standin::Reply::text("oops") << QStringList() << "";
}

void TestSelectPhotoView::requirementReply() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(QString, text);
    (*m_standIn)->script("order", "getorderdescr", reply);
    auto* w = new SelectPhotoView(nullptr);
    // Both replies handled: each is released once handled.
    QCOMPARE(w->findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(w->findChildren<QNetworkReply*>().isEmpty(), 5000);
    QCOMPARE(m_boxes->texts(), boxes);
    if (!boxes.isEmpty()) {
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QVERIFY(!m_boxes->last().hasParent);
    }
    QCOMPARE(ProductData::m_orderDescr, text);
}

void TestSelectPhotoView::templateRootReply_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("root");
    QTest::newRow("posix root") << standin::Reply::ok({{"homepicpath", "/srv/模板根"}}) << QStringList()
                                << "/srv/模板根/";
    QTest::newRow("windows root") << standin::Reply::ok({{"homepicpath", "D:\\home\\pics"}}) << QStringList()
                                  << "D:/home/pics/";
    // No root in the reply: the working folder is never taken for one.
    QTest::newRow("missing root") << standin::Reply::ok() << QStringList() << "/kept/root/";
    QTest::newRow("refused") << standin::Reply::fail("没有模板")
                             << QStringList{"查询家居模板路径错误：没有模板"} << "/kept/root/";
    QTest::newRow("http 404") << standin::Reply::httpError(404) << QStringList{"网络请求错误\n404"}
                              << "/kept/root/";
    QTest::newRow("not json") << standin::Reply::text("[1,2") << QStringList() << "/kept/root/";
}

void TestSelectPhotoView::templateRootReply() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(QString, root);
    OrderPaths::setTemplateBase("/kept/root");
    (*m_standIn)->script("systemset", "getpicpath", reply);
    auto* w = new SelectPhotoView(nullptr);
    // Both replies handled: each is released once handled.
    QCOMPARE(w->findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly).size(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(w->findChildren<QNetworkReply*>().isEmpty(), 5000);
    QCOMPARE(m_boxes->texts(), boxes);
    QCOMPARE(OrderPaths::templateBase(), root);
    delete w;
}

// ---- keys and panes ----

void TestSelectPhotoView::fixedKeys() {
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* album = w->photoOperation();
    QVERIFY(album->button("成品")->isChecked());

    // F1 loads the raw album but leaves the album buttons as they were.
    QTest::keyClick(w, Qt::Key_F1);
    QTRY_COMPARE_WITH_TIMEOUT(int(ImageData::getInstance()->getType()), int(All), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 24, 5000);
    QVERIFY(album->button("成品")->isChecked());
    QVERIFY(!album->button("照片")->isChecked());

    QTest::keyClick(w, Qt::Key_F3);
    QTRY_COMPARE_WITH_TIMEOUT(int(ImageData::getInstance()->getType()), int(UNUSED), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 6, 5000);
    QTest::keyClick(w, Qt::Key_F2);
    QTRY_COMPARE_WITH_TIMEOUT(int(ImageData::getInstance()->getType()), int(SELE), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 10, 5000);

    QVERIFY(!album->isListMode());
    QTest::keyClick(w, Qt::Key_F11);
    QVERIFY(album->isListMode());
    QVERIFY(album->listWidget()->isVisibleTo(album));
    QTest::keyClick(w, Qt::Key_F11);
    QVERIFY(!album->isListMode());

    // Other keys do nothing here, the album panel's hot keys among them.
    const int before = (*m_standIn)->requestCount();
    for (int key : {int(Qt::Key_F4), int(Qt::Key_F5), int(Qt::Key_F6), int(Qt::Key_Delete), int(Qt::Key_A)})
        QTest::keyClick(w, Qt::Key(key));
    // A request would have been posted at once, or (the reload's) once the album's
    // listing worker was done: no reply is pending.
    QVERIFY(album->listingPool()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(album->manager()->findChildren<QNetworkReply*>().size(), 0);
    QCOMPARE((*m_standIn)->requestCount(), before);
    QCOMPARE(int(ImageData::getInstance()->getType()), int(SELE));
    QCOMPARE(m_boxes->count(), 0);
}

void TestSelectPhotoView::sortKeyCyclesAndReloads() {
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* album = w->photoOperation();
    QTest::keyClick(w, Qt::Key_F3);
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 6, 5000);
    const int requests = (*m_standIn)->requestCount();
    const QStringList dots{"..", "...", "."};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(w, Qt::Key_F12);
        QCOMPARE(Config::getPhotoSort(), (i + 1) % 3);
        // The album shown is loaded again, without the loading chain.
        QTRY_VERIFY_WITH_TIMEOUT(!album->isListing(), 5000);
        QCOMPARE(album->sortLabel()->text(), dots.at(i));
        QCOMPARE(int(ImageData::getInstance()->getType()), int(UNUSED));
        QCOMPARE(album->tableModel()->rowCount(), 6);
    }
    QCOMPARE((*m_standIn)->requestCount(), requests);
}

void TestSelectPhotoView::albumChangeResetsStoreFilter() {
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* album = w->photoOperation();
    album->button("已选")->click();
    QCOMPARE(album->m_seleType, int(SeleUsed));
    QTRY_VERIFY_WITH_TIMEOUT(!album->isListing(), 10000);
    QCOMPARE(ImageData::getInstance()->m_seleType, int(SeleAll));
    QCOMPARE(int(ImageData::getInstance()->getType()), int(SELE));
    QCOMPARE(w->photoView()->m_currentType, int(FineModel));

    album->button("汰片")->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->photoView()->m_currentType, int(RejectedModel), 5000);
    QCOMPARE(ImageData::getInstance()->m_seleType, int(SeleAll));
    QCOMPARE(album->m_seleType, int(SeleUsed));
}

void TestSelectPhotoView::emptiedAlbumLeavesNoPhotoInLargeView_data() {
    QTest::addColumn<QString>("album");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("listMode");
    QTest::newRow("finished, all rejected") << "成品" << int(SELE) << int(Qt::Key_Delete) << false;
    QTest::newRow("finished, all rejected, icons") << "成品" << int(SELE) << int(Qt::Key_Delete) << true;
    QTest::newRow("rejected, all restored") << "汰片" << int(UNUSED) << int(Qt::Key_Return) << false;
    QTest::newRow("design, all deleted, icons") << "设计" << int(DESIGN) << int(Qt::Key_Delete) << true;
}

// Once the last photos have left the album shown, the large view shows none of them:
// with a moved photo still on it, its crop and mark tools would act on a photo of
// another album.
void TestSelectPhotoView::emptiedAlbumLeavesNoPhotoInLargeView() {
    QFETCH(QString, album);
    QFETCH(int, type);
    QFETCH(int, key);
    QFETCH(bool, listMode);
    Config::sampleDelEffect = "0";
    Config::isDelDesignPhoto = true;
    Config::isDelDesignPrompt = false;
    MoviceDialog::m_duration = 30;
    // No product uses a photo here, so every one may be rejected.
    m_standIn->server().script("order", "ordergoods", standin::Reply::ok({{"order", QJsonObject()}}));
    ProductData::m_products.clear();
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* panel = w->photoOperation();
    if (album != "成品") {
        panel->button(album)->click();
        QTRY_COMPARE_WITH_TIMEOUT(int(ImageData::getInstance()->getType()), type, 5000);
    }
    QVERIFY(panel->tableModel()->rowCount() > 0);
    if (listMode) {
        panel->clickSwitchView();
        QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
        QTRY_COMPARE(panel->iconDone(), panel->iconTotal());
        panel->listWidget()->selectAll();
    } else {
        panel->tableView()->selectAll();
    }
    QVERIFY(!w->photoView()->currentName().isEmpty());
    QTest::keyClick(panel, Qt::Key(key));
    QTRY_COMPARE_WITH_TIMEOUT(panel->tableModel()->rowCount(), 0, 10000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(w->photoView()->currentName(), QString());
    QVERIFY(w->photoView()->image().isNull());
}

// A reject killed once it took its photo aside (on a share that refuses the rename flag):
// each time the workspace opens the order again, that photo is back under its name and in
// the finished album it shows.
void TestSelectPhotoView::photoLeftAsideShownAtReopening() {
    // The order's folder, as the workspace finds it.
    delete openWorkspace();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QString order = OrderPaths::orderBase();
    const QString finished = OrderPaths::albumDir(SELE);
    QVERIFY(!order.isEmpty());
    const QStringList photos = QDir(finished).entryList({"*.jpg"}, QDir::Files, QDir::Name);
    QCOMPARE(photos.size(), 10);
    for (int round = 0; round < 4; ++round) {
        const QString name = photos.at(round * 3);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ShareFolder::refuseNoReplaceRenames(true);
            ShareFolder::setMoveStepHook([](ShareFolder::MoveStep at) {
                if (at == ShareFolder::Aside)
                    ::_exit(0);
            });
            ShareFolder(order).move("成品/" + name, "汰片/" + name, true);
            ::_exit(1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        QVERIFY(!QFileInfo::exists(finished + name));

        SelectPhotoView* w = openWorkspace();
        // Listed by its key, whatever the letter case of its suffix on disk.
        const QString key = name.left(name.lastIndexOf('.')) + ".jpg";
        QVERIFY2(tableRow(w->photoOperation(), key) >= 0, qPrintable(key));
        QVERIFY(QFileInfo::exists(finished + name));
        delete w;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

void TestSelectPhotoView::productsPane() {
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* album = w->photoOperation();
    ProductDlg* products = w->productDlg();
    album->button("制作")->click();
    QCOMPARE(w->outerSplitter()->handleWidth(), 2);
    QVERIFY(products->isVisible());
    album->button("制作")->click();
    QCOMPARE(w->outerSplitter()->handleWidth(), 0);
    QVERIFY(products->isHidden());
    album->button("制作")->click();
    QCOMPARE(w->outerSplitter()->handleWidth(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(products->model()->rowCount(), 7, 5000);
    // The album panel's use texts follow the loaded products, an entry "DSC_0005.JPG"
    // naming the photo DSC_0005.jpg.
    QTRY_COMPARE_WITH_TIMEOUT(useText(album, "DSC_0005.jpg"), QString("用1"), 5000);
    QCOMPARE(useText(album, "DSC_0007.jpg"), QString("用2"));
    QCOMPARE(useText(album, "DSC_0010.jpg"), QString());
    // The pane keeps every key: Escape does not hide it, the switch-view key reaches
    // the album panel.
    const bool listMode = album->isListMode();
    QTest::keyClick(products, Qt::Key_Escape);
    QTest::keyClick(products, Qt::Key_F11);
    QVERIFY(products->isVisible());
    QCOMPARE(album->isListMode(), !listMode);
    // Loading an album other than the finished one closes the pane.
    album->button("照片")->click();
    QTRY_COMPARE_WITH_TIMEOUT(w->outerSplitter()->handleWidth(), 0, 5000);
    QVERIFY(products->isHidden());
}

// A photo reaches the selected product from the large view ("加入产品") and by a drop of
// the album panel's selection; a committed crop refills the product's list.
void TestSelectPhotoView::photosToProducts() {
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* album = w->photoOperation();
    ProductDlg* products = w->productDlg();
    standin::Server& server = m_standIn->server();
    album->button("制作")->click();
    QTRY_COMPARE_WITH_TIMEOUT(products->model()->rowCount(), 7, 5000);
    const QModelIndex framed = products->model()->index(1, 0);
    products->tableView()->setCurrentIndex(framed);
    emit products->tableView()->clicked(framed);
    QTRY_COMPARE(products->listRow(), 1);
    QCOMPARE(products->photoList()->count(), 2);

    // "加入产品" with DSC_0010.JPG current in the large view.
    const int row = tableRow(album, "DSC_0010.jpg");
    QVERIFY(row >= 0);
    album->tableView()->setCurrentIndex(album->tableModel()->index(row, 0));
    emit album->tableView()->clicked(album->tableModel()->index(row, 0));
    QTRY_COMPARE_WITH_TIMEOUT(w->photoView()->currentName(), QString("DSC_0010.jpg"), 5000);
    w->photoView()->findChild<QPushButton*>("pb_proadd")->click();
    QCOMPARE(ProductData::m_products.at(1).picpath,
             QStringList({"DSC_0007.jpg", "DSC_0012.jpg", "DSC_0010.jpg"}));
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("updategoodpicpath").size(), 1, 5000);
    QCOMPARE(server.requests("updategoodpicpath").last().field("picpath"),
             QString("DSC_0007.jpg|DSC_0012.jpg|DSC_0010.jpg"));
    QTRY_COMPARE_WITH_TIMEOUT(useText(album, "DSC_0010.jpg"), QString("用2"), 5000);

    // A drop of the album panel's selection.
    album->tableView()->clearSelection();
    for (const char* name : {"DSC_0003.jpg", "DSC_0004.jpg"})
        album->tableView()->selectionModel()->select(album->tableModel()->index(tableRow(album, name), 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QWidget* viewport = products->photoList()->viewport();
    QMimeData mime;
    mime.setText("photos");
    QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDropEvent drop(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    QCOMPARE(products->photoList()->count(), 5);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("updategoodpicpath").size(), 2, 5000);
    QCOMPARE(server.requests("updategoodpicpath").last().field("picpath"),
             QString("DSC_0007.jpg|DSC_0012.jpg|DSC_0010.jpg|DSC_0003.jpg|DSC_0004.jpg"));
    QCOMPARE(m_standIn->studio()
                 ->orderGoods("88001")
                 .value("ordergoods3")
                 .toArray()
                 .at(1)
                 .toObject()
                 .value("picpath"),
             QJsonValue("DSC_0007.jpg|DSC_0012.jpg|DSC_0010.jpg|DSC_0003.jpg|DSC_0004.jpg"));
    QTRY_COMPARE_WITH_TIMEOUT(useText(album, "DSC_0004.jpg"), QString("用2"), 5000);

    // A committed crop refills the list of the current product.
    QSignalSpy refilled(products, &ProductDlg::updateImage);
    emit w->photoView()->updateProductThumb();
    QCOMPARE(refilled.count(), 1);
    QCOMPARE(products->photoList()->count(), 5);
    QCOMPARE(products->photoList()->item(4)->sizeHint(), QSize(100, 101));
}

// The lock reaches the products panel through the workspace: its photo list loses its
// menu and "加入产品" goes off.
void TestSelectPhotoView::lockReachesProducts() {
    SelectPhotoView* w = openWorkspace();
    ProductDlg* products = w->productDlg();
    QCOMPARE(products->photoList()->contextMenuPolicy(), Qt::CustomContextMenu);
    Config::isLocked = true;
    products->onSetLocked();
    QCOMPARE(products->photoList()->contextMenuPolicy(), Qt::NoContextMenu);
    QVERIFY(!w->photoView()->findChild<QPushButton*>("pb_proadd")->isEnabled());
}

// A successful N8 read-back hands over through the products panel: both kinds update
// the stock and reload the products; only the layout hand-over checks the stock,
// whose answer opens the submit form.
void TestSelectPhotoView::layoutSyncReachesProducts() {
    Config::isUpOss = false;
    SelectPhotoView* w = openWorkspace();
    standin::Server& server = m_standIn->server();
    QTRY_COMPARE(server.requests("ordergoods").size(), 1);
    emit w->photoOperation()->sumbitSampleReslut(2);
    QTRY_COMPARE(server.requests("ordergoods").size(), 2);
    QCOMPARE(server.requests("updatestock").size(), 1);
    emit w->photoOperation()->sumbitSampleReslut(1);
    QTRY_COMPARE(topLevels<SubmitandPrint>().size(), 1);
    QCOMPARE(server.requests("updatestock").size(), 2);
    QCOMPARE(server.requests("ordergoods").size(), 3);
    QCOMPARE(server.requests("checkstock").size(), 1);
    QCOMPARE(m_boxes->count(), 0);
}

void TestSelectPhotoView::templatePanel_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("folder");
    QTest::newRow("bedroom") << 0 << "模板/卧室/";
    QTest::newRow("living room") << 1 << "模板/客厅/";
    QTest::newRow("other rooms") << 2 << "模板/其他/";
    QTest::newRow("unknown") << 7 << "模板/卧室/";
}

void TestSelectPhotoView::templatePanel() {
    QFETCH(int, type);
    QFETCH(QString, folder);
    SelectPhotoView* w = openWorkspace();
    QTRY_COMPARE_WITH_TIMEOUT(OrderPaths::templateBase(), m_standIn->studio()->templateRoot(), 5000);
    PhotoOperation* album = w->photoOperation();

    album->button("家居")->click();
    QVERIFY(w->isFamilyShown());
    QVERIFY(album->m_familyMode);
    QCOMPARE(topLevels<SelectFamilyTypeDialog>().size(), 1);
    SelectFamilyTypeDialog* chooser = topLevels<SelectFamilyTypeDialog>().first();
    QCOMPARE(chooser->windowModality(), Qt::ApplicationModal);
    QVERIFY(chooser->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(w->familyDlg()->isHidden());

    emit chooser->sendType(type);
    QVERIFY(!w->familyDlg()->isHidden());
    QCOMPARE(w->leftSplitter()->handleWidth(), 2);
    const QString expected = m_standIn->studio()->templateRoot() + folder;
    QVERIFY(!w->familyDlg()->templatePaths().isEmpty());
    for (const QString& path : w->familyDlg()->templatePaths())
        QVERIFY2(path.startsWith(expected), qPrintable(path));
    delete chooser;

    // The second press hides the panel again.
    album->button("家居")->click();
    QVERIFY(!w->isFamilyShown());
    QVERIFY(!album->m_familyMode);
    QVERIFY(w->familyDlg()->isHidden());
    QCOMPARE(w->leftSplitter()->handleWidth(), 0);
    QCOMPARE(topLevels<SelectFamilyTypeDialog>().size(), 0);
}

// ---- 刷新 ----

// A photo replaced on the share under its name by a picture of another colour (another
// machine's save), then 刷新, its neighbour and this one again: the large view and the
// full-screen view show the new picture, whether the view mode shows the 2250-pixel copy or
// the photo itself; also when the photo's turn is saved while 刷新 runs, and the copies on
// disk then lie as the turned photo does. A full-screen view open on the photo meanwhile
// shows the new picture once its copies are made again.
void TestSelectPhotoView::reloadShowsPhotosAsTheyNowAre_data() {
    QTest::addColumn<int>("viewMode");
    QTest::addColumn<bool>("turnSaved");
    QTest::addColumn<bool>("fullScreenOpen");
    QTest::newRow("缩略图+中图") << 4 << false << false;
    QTest::newRow("缩略图+原图") << 0 << false << false;
    QTest::newRow("缩略图+中图, turn saved during 刷新") << 4 << true << false;
    QTest::newRow("只原图, turn saved during 刷新") << 1 << true << false;
    QTest::newRow("缩略图+中图, full screen open") << 4 << false << true;
}

void TestSelectPhotoView::reloadShowsPhotosAsTheyNowAre() {
    QFETCH(int, viewMode);
    QFETCH(bool, turnSaved);
    QFETCH(bool, fullScreenOpen);
    g_viewMode = viewMode;
    SelectPhotoView* w = openWorkspace();
    PhotoOperation* album = w->photoOperation();
    PhotoView* view = w->photoView();
    ImageData* store = ImageData::getInstance();
    const Image photo = store->getCurrentList().at(1);
    // Its neighbour: while that one is on show, the view holds this photo's pictures ahead.
    const QString other = store->getCurrentList().at(2).getName();
    const QString background = ViewModes::backgroundPath(photo, ViewModes::of(viewMode).background);
    // A click on the photo's row of the album panel's table, again while the view shows
    // another photo (a refill of the table under way may take the click's place).
    const auto select = [album, view](const QString& name) {
        if (view->currentName() == name)
            return true;
        const QModelIndex row = album->tableModel()->index(tableRow(album, name), 0);
        album->tableView()->setCurrentIndex(row);
        emit album->tableView()->clicked(row);
        return view->currentName() == name;
    };

    // The photo on show, its final picture read and held (once its icon job has made its
    // copies: until then the view shows the photo itself in place of a missing copy).
    QTRY_VERIFY(QFileInfo::exists(photo.thumb2250Path()) && QFileInfo::exists(photo.thumbPath()));
    const auto shown = [&]() {
        return QStringLiteral("%1 %2x%3 held %4, on disk %5x%6")
            .arg(view->currentName())
            .arg(view->image().width())
            .arg(view->image().height())
            .arg(view->cachedPaths().join(", "))
            .arg(QImageReader(background).size().width())
            .arg(QImageReader(background).size().height());
    };
    QTRY_VERIFY2(select(photo.getName()) && view->cachedPaths().contains(background) &&
                     view->image().size() == QImageReader(background).size(),
                 qPrintable(shown()));
    const QString before = looks(view->image());
    QPointer<FullScreenView> full;
    if (fullScreenOpen) {
        view->openFullScreen();
        QTRY_COMPARE(topLevels<FullScreenView>().size(), 1);
        full = topLevels<FullScreenView>().first();
        QTRY_COMPARE(looks(full->imageView()->sourceImage()), before);
    }

    const QColor color(40, 200, 70);
    QVERIFY(replaceOnShare(photo.filePath(), color, QSize(1200, 900)));
    const QString now = looks(QImage(photo.filePath()));
    QVERIFY2(now != before, qPrintable(now));
    QString want = now;
    if (turnSaved) {
        view->on_BottomButton_RotateClockWise_clicked();
        view->on_rotateSaveBtn_clicked();
        QVERIFY(view->isRotateSaving());
        want.replace(QStringLiteral("wide"), QStringLiteral("tall"));
    }
    album->button("刷新")->click();
    QTRY_VERIFY(!view->isRotateSaving());
    QCOMPARE(looks(QImage(photo.filePath())), want);
    // The copies are made again from the photo as it now stands.
    const auto copies = [&photo]() {
        QStringList seen;
        for (const QString& copy : {photo.thumb2250Path(), photo.thumbPath(), photo.thumb100Path()})
            seen << looks(QImage(copy));
        return seen;
    };
    QTRY_COMPARE(copies(), QStringList({want, want, want}));
    if (full) {
        QTRY_COMPARE(full->currentName() + QLatin1Char(' ') + looks(full->imageView()->sourceImage()),
                     photo.getName() + QLatin1Char(' ') + want);
        full->close();
        QTRY_COMPARE(topLevels<FullScreenView>().size(), 0);
    }

    QTRY_VERIFY(select(other));
    QTRY_VERIFY2(select(photo.getName()) && view->image().size() == QImageReader(background).size(),
                 qPrintable(shown()));
    QTRY_COMPARE(looks(view->image()), want);

    view->openFullScreen();
    QTRY_COMPARE(topLevels<FullScreenView>().size(), 1);
    full = topLevels<FullScreenView>().first();
    QCOMPARE(full->currentName(), photo.getName());
    QTRY_VERIFY(full->imageView()->sourceImage().size() == QImageReader(background).size());
    QCOMPARE(looks(full->imageView()->sourceImage()), want);
    full->close();
    QTRY_COMPARE(topLevels<FullScreenView>().size(), 0);
    QCOMPARE(m_boxes->count(), 0);
}

// ---- closing ----

// ---- what the user did, told beside a failed reload ----

// The products pane reloads while a request the user made in the same workspace is out,
// and both fail alike. The reload's failure is told, and so is the user's, which the
// service never got.
void TestSelectPhotoView::userActionToldBesideReload_data() {
    QTest::addColumn<QString>("action");  // what the user's request asks of the service
    QTest::addColumn<QString>("kind");    // "500", "503" or "stalled"
    for (const char* kind : {"500", "503", "stalled"})
        QTest::addRow("crop record %s", kind) << "updateorderpic" << kind;
    QTest::newRow("requirement text 503") << "updategooddescr"
                                          << "503";
    QTest::newRow("overall requirement 503") << "updateorderdescr"
                                             << "503";
    QTest::newRow("quantity 503") << "updateordergoodnumber"
                                  << "503";
    QTest::newRow("submit 503") << "updategetphotodate2"
                                << "503";
}

void TestSelectPhotoView::userActionToldBesideReload() {
    QFETCH(QString, action);
    QFETCH(QString, kind);
    QPointer<SelectPhotoView> w = openWorkspace();
    ProductDlg* products = w->productDlg();
    QTRY_VERIFY_WITH_TIMEOUT(!ProductData::m_products.isEmpty(), 10000);
    QPointer<SubmitandPrint> form;
    if (action == "updategetphotodate2") {
        form = openFilledSubmitForm(w, false);
        QVERIFY(form);
    }
    QTRY_VERIFY(w->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(m_boxes->count(), 0);

    const bool stalled = kind == "stalled";
    if (stalled)
        Net::setTransferTimeout(300);
    const auto restore = qScopeGuard([]() { Net::setTransferTimeout(0); });
    (*m_standIn)->script("order", "ordergoods", failureReply(kind, "reload"));
    (*m_standIn)->script("order", action, failureReply(kind, "action"));
    const int reloads = (*m_standIn)->requests("ordergoods").size();
    products->queryProducts();
    // Stalled, the user's request leaves after the reload, so that the reload ends first.
    QTRY_COMPARE((*m_standIn)->requests("ordergoods").size(), reloads + 1);

    const QString product = ProductData::m_products.first().id;
    if (action == "updateorderpic") {
        w->photoOperation()->postPicInfo("DSC_0001.jpg", "", QRect(10, 20, 400, 300), false);
    } else if (action == "updategooddescr") {
        products->postProReq(product, "背景虚化");
    } else if (action == "updateorderdescr") {
        ProductData::m_orderDescr = "全家福不要液化";
        products->postAllProductReq();
    } else if (action == "updateordergoodnumber") {
        products->postNumber(product, "3");
    } else {
        QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    }
    QTRY_COMPARE((*m_standIn)->requests(action).size(), 1);

    (*m_standIn)->release("reload");
    if (!stalled)
        QTRY_COMPARE(m_boxes->count(), 1);
    (*m_standIn)->release("action");
    QTRY_COMPARE(m_boxes->count(), 2);
    QTRY_VERIFY(w->findChildren<QNetworkReply*>().isEmpty());
    if (form)
        QTRY_VERIFY(!form->isSubmitting());
    QCOMPARE(m_boxes->texts(), QStringList({failureBox(kind), failureBox(kind)}));
    QCOMPARE(m_boxes->last().title, QString("警告"));
    if (form) {
        QVERIFY(form->findChild<QPushButton*>("pushButton_2")->isEnabled());
        QCOMPARE(form->windowTitle(), QString("提交打印"));
    }
}

void TestSelectPhotoView::closeAnsweredNo() {
    QPointer<SelectPhotoView> w = openWorkspace();
    m_boxes->answer(QMessageBox::No);
    QVERIFY(!w->close());
    QCOMPARE(m_boxes->texts(), QStringList{"确认关闭选片系统？"});
    QCOMPARE(m_boxes->last().title, QString());
    QCOMPARE(m_boxes->last().buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(m_boxes->last().defaultButton, QMessageBox::Yes);
    QVERIFY(!m_boxes->last().hasParent);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!w.isNull());
    QVERIFY(w->isVisible());
    QVERIFY(topLevels<SearchOrder>().isEmpty());
    QCOMPARE(ImageData::getInstance()->seleCount(), 10);
}

void TestSelectPhotoView::closeAnsweredYes() {
    // The workspace was opened from a search of today's selections in the main shop.
    QPointer<SelectPhotoView> w = openWorkspace();
    const QByteArray kept = "token=" + Config::token.toLatin1() +
                            "&shopid=12&type=3&uid=5501&selectphotodate=" +
                            QDate::currentDate().toString("yyyy-MM-dd").toLatin1() + "&companyid=301";
    OrderRecord kept1;
    kept1.order_photo_id = "88001";
    w->m_orderList = {kept1};
    w->m_postData = kept;
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    (*m_standIn)->clearRequests();

    QVERIFY(w->close());
    QCOMPARE(lastClosed.count(), 0);
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    SearchOrder* search = topLevels<SearchOrder>().first();
    QVERIFY(search->isVisible());
    QVERIFY(search->isMaximized());
    QVERIFY(search->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(search->m_isRepeatSearch);
    QCOMPARE(search->m_postData, kept);
    // The kept order list comes back too (before the repeated search answers).
    QCOMPARE(search->m_orderList.size(), 1);
    QCOMPARE(search->m_orderList.first().order_photo_id, QString("88001"));
    QTRY_VERIFY_WITH_TIMEOUT(w.isNull(), 5000);
    QCOMPARE(ImageData::getInstance()->seleCount(), 0);
    QCOMPARE(ImageData::getInstance()->allCount(), 0);

    // The kept search is posted at once, without a shop switch, and fills the table.
    auto* table = search->findChild<QTableView*>("tableView");
    QTRY_COMPARE_WITH_TIMEOUT(table->model()->rowCount(), 3, 5000);
    QCOMPARE((*m_standIn)->requests("ordermessage").size(), 1);
    QCOMPARE((*m_standIn)->requests("ordermessage").first().body, kept);
    QCOMPARE((*m_standIn)->requests("switch_shop").size(), 0);
    QCOMPARE(search->findChild<QPushButton*>("searchButton")->text(), QString("检索"));
}

// The search window the close brings back repeats the kept search; the user then types
// another order number and presses 检索 once: that order is asked for and listed, also
// when the repeated search has not been answered yet (its answer is then never listed).
void TestSelectPhotoView::reopenedSearchListsWhatWasTyped_data() {
    QTest::addColumn<bool>("repeatAnswered");
    QTest::newRow("after the repeated search") << true;
    QTest::newRow("while the repeated search is out") << false;
}

void TestSelectPhotoView::reopenedSearchListsWhatWasTyped() {
    QFETCH(bool, repeatAnswered);
    QPointer<SelectPhotoView> w = openWorkspace();
    w->m_postData = OrderSearch::byOrderNumber("DD20240002").toByteArray();
    if (!repeatAnswered) {
        (*m_standIn)->script("order", "ordermessage", standin::Reply::ok().heldUntil("repeat"));
    }
    QVERIFY(w->close());
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    SearchOrder* search = topLevels<SearchOrder>().first();
    auto* table = search->findChild<QTableView*>("tableView");
    const auto listed = [table]() {
        QStringList numbers;
        for (int r = 0; r < table->model()->rowCount(); ++r)
            numbers << table->model()->index(r, 0).data().toString();
        return numbers;
    };
    QTRY_COMPARE((*m_standIn)->requests("ordermessage").size(), 1);
    if (repeatAnswered)
        QTRY_COMPARE(listed(), QStringList{"DD20240002"});

    search->findChild<QComboBox*>("comboBox")->setCurrentIndex(0);
    auto* number = search->findChild<QLineEdit*>("orderNumber");
    number->clear();
    QTest::keyClicks(number, "DD20240001");
    auto* button = search->findChild<QPushButton*>("searchButton");
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_COMPARE((*m_standIn)->requests("ordermessage").size(), 2);
    QCOMPARE(m_standIn->last("ordermessage").field("orderpayforkey"), QString("DD20240001"));
    (*m_standIn)->release("repeat");
    QTRY_VERIFY(button->isEnabled());
    QTRY_COMPARE(listed(), QStringList{"DD20240001"});
    QTRY_VERIFY(search->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(listed(), QStringList{"DD20240001"});
    QCOMPARE(m_boxes->texts(), QStringList{"确认关闭选片系统？"});
}

QTEST_MAIN(TestSelectPhotoView)
#include "tst_selectphotoview.moc"
