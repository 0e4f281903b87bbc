// The album panel against the stand-in: the loading chain (photo information, order
// folder, thumbnail folders, album), its failures, the buttons and context menu per
// album and lock state, the reload of thumbnail folders, the crop records and the move
// log, the product uses and the label, and the icons with their own pool.
#include "albumlists.h"
#include "boxrecorder.h"
#include "columnfit.h"
#include "config.h"
#include "demostudio.h"
#include "fileoperation.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "progresswindow.h"
#include "serverpath.h"
#include "sharecalls.h"
#include "stallprobe.h"
#include "standinfixture.h"
#include "studiodata.h"
#include "tempfolder.h"
#include "workspace/photooperation.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThreadPool>
#include <QToolTip>
#include <QtTest>

#include <atomic>
#include <memory>

using standin::Reply;
using standin::Request;

namespace {

using albumlists::itemNames;
using albumlists::namesOf;

using Albums = QMap<QString, QStringList>;

const QStringList kFine{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
const QStringList kRaw{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg"};
const QStringList kRejected{"x.jpg", "y.jpg", "z.jpg"};
const QStringList kThumbFolders{"thumbnail100",  "thumbnail",  "thumbnail2250",
                                "设计缩略图100", "设计缩略图", "设计缩略图2250",
                                "成品缩略图100", "成品缩略图", "成品缩略图2250"};

QStringList columnTexts(QStandardItemModel* model, int column) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << (model->item(r, column) ? model->item(r, column)->text() : QString());
    return out;
}

// The finished photos some product uses, as every window decides it.
QSet<QString> usedFinishedNames() {
    QSet<QString> used;
    for (const Image& image : ImageData::getInstance()->getSeleImages()) {
        if (image.isUsedByProduct())
            used.insert(image.getName());
    }
    return used;
}

Product productUsing(const QStringList& names) {
    Product p;
    p.picpath = names;
    return p;
}

// What the large view stores when the user commits a crop frame or saves marks: the
// photo's record in the finished album and the kept photo information, which every
// later listing merges into the album.
void storeLocally(const QString& name, const QRect& rect, bool ellipse, const QString& remark) {
    ImageData* store = ImageData::getInstance();
    for (int filter : {int(SeleAll), int(SeleUsed), int(SeleUnused)}) {
        for (int i = 0; i < store->seleSubCount(filter); ++i) {
            Image* record = store->iteratorAt(i, filter);
            if (record && record->getName() == name) {
                record->setRect(rect, ellipse);
                record->setRemark(remark);
            }
        }
    }
    bool found = false;
    for (Image& described : ImageData::m_orderPicDescr) {
        if (described.getName() == name) {
            described.setRect(rect, ellipse);
            described.setRemark(remark);
            found = true;
        }
    }
    if (!found) {
        Image described;
        described.setName(name);
        described.setRect(rect, ellipse);
        described.setRemark(remark);
        ImageData::m_orderPicDescr.append(described);
    }
}

QPixmap solid(const QColor& color) {
    QPixmap pix(20, 20);
    pix.fill(color);
    return pix;
}

// The web service of one open order: the photo information and the order folder as
// the test sets them, plus scripted one-shot replies from the fixture.
struct Service {
    StandInFixture standIn;
    QMutex mutex;
    QJsonObject picInfo;
    QString picpath;

    Service() {
        standIn->route("order", "getorderpic", [this](const Request&) {
            QMutexLocker lock(&mutex);
            return Reply::ok(picInfo);
        });
        standIn->route("order", "getpicpath", [this](const Request&) {
            QMutexLocker lock(&mutex);
            return Reply::ok({{"picpath", picpath}});
        });
        standIn->route("order", "updateorderpic", [](const Request&) { return Reply::ok(); });
        standIn->route("order", "putMoveImg", [](const Request&) { return Reply::ok(); });
    }
    void setPicInfo(const QJsonObject& info) {
        QMutexLocker lock(&mutex);
        picInfo = info;
    }
    void setPicPath(const QString& path) {
        QMutexLocker lock(&mutex);
        picpath = path;
    }
    int count(const QString& action) { return standIn.server().requests(action).size(); }
};

}  // namespace

class TestPhotoOperation : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QString m_order;  // the order folder, ending in "/"

    // A panel whose first load (the finished album) has completed.
    std::unique_ptr<PhotoOperation> openPanel(int* loads = nullptr);
    // Waits until every reply of the panel has been handled and released: whatever a
    // reply would set off has happened by then.
    void waitReplies(PhotoOperation* panel);
    void waitIcons(PhotoOperation* panel);
    // Presses an album button and waits until its album has loaded.
    void loadWith(PhotoOperation* panel, const QString& button);

private slots:
    void init();
    void cleanup();

    // Runs first: no order folder has been accepted yet in this process.
    void noOrderFolderYetTouchesNothing();

    void chainLoadsFinishedAlbum();
    void albumSwitchLeavesShareToWorkers_data();
    void albumSwitchLeavesShareToWorkers();
    void failedChainKeepsPreviousAlbum_data();
    void failedChainKeepsPreviousAlbum();
    void serverPathGoesThroughPathLayer();
    void photoInformationRecords_data();
    void photoInformationRecords();
    void videoListsFromReply();

    void menuAndButtonsPerAlbum_data();
    void menuAndButtonsPerAlbum();
    void menuEntriesStayBoundOnce();
    void usedAndUnusedSendNoRequest();
    void buttonVisibility_data();
    void buttonVisibility();
    void reloadResetsThreeFolders_data();
    void reloadResetsThreeFolders();
    void reloadNeverFollowsLinkedFolder_data();
    void reloadNeverFollowsLinkedFolder();
    void reloadWhileLoadingTakesRequestedAlbum();
    void switchViewAndProduce();

    void useTextsAndLabel();
    void usedViewClickBecomesCurrentInWholeAlbum();
    void updateUsesByNameRebuildsOnlyThoseIcons();
    void usesMatchEntriesByKeyAndRedrawOnlyChanges();

    void cropRecordBody_data();
    void cropRecordBody();
    void cropRecordRefusedShowsMessage();
    void cropRecordsOfOnePhotoGoInOrder();
    void heldChainAnswerKeepsLocalWork_data();
    void heldChainAnswerKeepsLocalWork();
    void supersededChainDropped();
    void localWorkDuringListingStands();
    void millionRecordsKeepGuiResponsive();
    void moveLogBody();
    void demoKeepsCropsAndMoveLog();

    void iconsArriveOnOwnPool();
    void iconSlotPlacesByPhotoName();
    void staleIconsDropped();
    void listingShownOnlyWhileCurrent_data();
    void listingShownOnlyWhileCurrent();
    void globalPoolNeverCleared();
    void emptyAlbumStartsNoJob();
    void usedRejectedPhotoShowsItsUses();
    void removeListItem();
    void tableTextsAndNarrowColumns();
    void highlightStaysOnCurrentPhoto_data();
    void highlightStaysOnCurrentPhoto();
    void namesShowAsPlainText();
    void sortDots_data();
    void sortDots();
};

// ---------------------------------------------------------------- helpers

std::unique_ptr<PhotoOperation> TestPhotoOperation::openPanel(int* loads) {
    auto panel = std::make_unique<PhotoOperation>();
    int first = 0;
    auto c = connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&first]() { ++first; });
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(first, 1, 10000); }();
    disconnect(c);
    if (loads) {
        *loads = first;
        connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [loads]() { ++*loads; });
    }
    return panel;
}

void TestPhotoOperation::waitReplies(PhotoOperation* panel) {
    QTRY_VERIFY_WITH_TIMEOUT(panel->findChildren<QNetworkReply*>().isEmpty(), 10000);
}

void TestPhotoOperation::waitIcons(PhotoOperation* panel) {
    // The icons of an album come once its folders are listed.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isListing(), 10000);
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QTRY_COMPARE(panel->iconDone(), panel->iconTotal());
}

void TestPhotoOperation::loadWith(PhotoOperation* panel, const QString& text) {
    int loads = 0;
    auto c = connect(panel, &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });
    QPushButton* b = panel->button(text);
    QVERIFY2(b, qPrintable(text));
    b->click();
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, kHangLimitMs);
    disconnect(c);
}

void TestPhotoOperation::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_order = fixtures::makeOrderFolder(m_dir->path() + "/order",
                                        Albums{{"照片", kRaw},
                                               {"成品", kFine},
                                               {"汰片", kRejected},
                                               {"设计", {"d1.jpg", "d2.jpg"}},
                                               {"设计汰片", {"d3.jpg"}}},
                                        QSize(320, 240));
    m_service = std::make_unique<Service>();
    QVERIFY(m_service->standIn.isRunning());
    m_service->setPicPath(m_order);
    m_boxes = std::make_unique<BoxRecorder>();
    // No server path is mapped unless a test maps it.
    ServerPath::setConfigFile(m_dir->path() + "/no-paths.ini");

    Config::orderPhotoId = "50001";
    Config::shopId = "12";
    Config::companyId = "301";
    Config::orderSampleInfoId = "140001";
    Config::managerId = "5501";
    Config::isLocked = false;
    Config::photoSort = 0;
    Config::isShowThumbName = false;
    Config::showRawButton = Config::showDeleteButton = Config::showDesignButton = true;
    Config::showModelButton = Config::selectedButton = Config::notSelectedButton = true;
    Config::refreshButton = Config::displayNumber = true;
    Config::showN8Buttons = Config::isHaveTestVideo = Config::isHaveJingxiuVideo = false;
    Config::showFurnitureButton = Config::showFabricationButton = Config::showContrastButton = "1";
    ProductData::m_products.clear();
    ImageData::m_orderPicDescr.clear();
}

void TestPhotoOperation::cleanup() {
    Net::setTransferTimeout(0);
    ServerPath::setConfigFile(QString());
    m_boxes.reset();
    m_service.reset();
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    QVERIFY(dropTemporaryDir(m_dir));
}

// ---------------------------------------------------------------- the chain

void TestPhotoOperation::noOrderFolderYetTouchesNothing() {
    // The photo information fails: no order folder is ever accepted.
    m_service->standIn->script("order", "getorderpic", Reply::fail("无此订单"));
    PhotoOperation panel;
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(OrderPaths::orderBase(), QString());

    // Neither the reload nor the used view may take the working folder for the order.
    const QString cwd = QDir::currentPath();
    QDir::setCurrent(m_dir->path());
    panel.clickUsedPhoto();
    panel.clickReloadThumb();
    QDir::setCurrent(cwd);
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/thumbnail100"));
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/成品缩略图100"));
    QCOMPARE(panel.albumLabel()->text(), QString("当前相册：照片"));
    QCOMPARE(panel.listWidget()->count(), 0);
}

void TestPhotoOperation::chainLoadsFinishedAlbum() {
    int loads = 0;
    auto panel = openPanel(&loads);

    const QList<Request> all = m_service->standIn.server().requests();
    QStringList actions;
    for (const Request& r : all)
        actions << r.a;
    QCOMPARE(actions, QStringList({"getorderpic", "getpicpath"}));
    const QStringList fields{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"};
    for (const Request& r : all) {
        QCOMPARE(r.fieldNames(), fields);
        QCOMPARE(r.field("order_photo_id"), QString("50001"));
        QCOMPARE(r.field("order_sample_infoid"), QString("140001"));
        QCOMPARE(r.field("token"), Config::token);
    }

    QCOMPARE(OrderPaths::orderBase(), m_order);
    for (const QString& folder : kThumbFolders)
        QVERIFY2(QFileInfo(m_order + folder).isDir(), qPrintable(folder));

    QCOMPARE(ImageData::getInstance()->getType(), SELE);
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：成品(6)"));
    QCOMPARE(itemNames(panel->listWidget()), kFine);
    QCOMPARE(columnTexts(panel->tableModel(), 0), kFine);
    QVERIFY(m_boxes->shown().isEmpty());

    // 成品 fetches the information and the folder again before it shows the album.
    loadWith(panel.get(), "成品");
    QCOMPARE(m_service->count("getorderpic"), 2);
    QCOMPARE(m_service->count("getpicpath"), 2);
    QCOMPARE(loads, 2);
}

void TestPhotoOperation::albumSwitchLeavesShareToWorkers_data() {
    QTest::addColumn<QString>("button");  // empty: the order's opening
    QTest::newRow("opening") << QString();
    for (const char* button : {"照片", "汰片", "设计", "设计汰片", "成品", "已选", "未选"})
        QTest::newRow(button) << QString::fromUtf8(button);
}

// The share answers in milliseconds: from the click until the album is on screen the GUI
// thread never touches the order's folder. The folder is looked at, its thumbnail folders
// made and its albums listed on workers.
void TestPhotoOperation::albumSwitchLeavesShareToWorkers() {
    QFETCH(QString, button);
    // A thumbnail folder missing at the opening is made (on a worker).
    QVERIFY(QDir(m_order + "成品缩略图2250").removeRecursively());
    std::unique_ptr<PhotoOperation> panel;
    if (button.isEmpty()) {
        ShareCalls::watch(m_order);
        panel = openPanel();
    } else {
        panel = openPanel();
        waitIcons(panel.get());
        ShareCalls::watch(m_order);
        loadWith(panel.get(), button);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isFilling(), kHangLimitMs);
    waitIcons(panel.get());
    ShareCalls::stop();
    QVERIFY2(ShareCalls::count() == 0, qPrintable(ShareCalls::log().join('\n')));
    QCOMPARE(panel->tableModel()->rowCount(), panel->shownList().size());
    for (const QString& folder : kThumbFolders)
        QVERIFY2(QFileInfo(m_order + folder).isDir(), qPrintable(folder));
}

void TestPhotoOperation::failedChainKeepsPreviousAlbum_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("replyKind");  // 0 HTTP 500, 1 code 0, 2 not JSON, 3 picpath, 4 no answer
    QTest::addColumn<QString>("picpath");
    QTest::addColumn<QString>("boxTitle");
    QTest::addColumn<QString>("boxText");
    QTest::addColumn<int>("pathRequests");

    QTest::newRow("information: network error") << "getorderpic" << 0 << ""
                                                << "警告"
                                                << "网络请求错误\n500" << 1;
    QTest::newRow("information: refused") << "getorderpic" << 1 << ""
                                          << "警告"
                                          << "查询裁剪信息错误：订单已删除" << 1;
    QTest::newRow("information: not JSON") << "getorderpic" << 2 << ""
                                           << ""
                                           << "" << 1;
    QTest::newRow("folder: network error") << "getpicpath" << 0 << ""
                                           << "警告"
                                           << "网络请求错误\n500" << 2;
    QTest::newRow("folder: refused") << "getpicpath" << 1 << ""
                                     << "警告"
                                     << "获取订单路径错误：订单已删除" << 2;
    QTest::newRow("folder: not JSON") << "getpicpath" << 2 << ""
                                      << ""
                                      << "" << 2;
    QTest::newRow("folder missing") << "getpicpath" << 3 << "/no/such/order/<b>x</b>"
                                    << "温馨提示"
                                    << "订单路径/no/such/order/<b>x</b>打开失败，请检查路径是否正确！" << 2;
    QTest::newRow("folder empty") << "getpicpath" << 3 << ""
                                  << "温馨提示"
                                  << "订单路径打开失败，请检查路径是否正确！" << 2;
    QTest::newRow("two backslashes") << "getpicpath" << 3 << "\\\\"
                                     << "温馨提示"
                                     << "订单路径\\\\打开失败，请检查路径是否正确！" << 2;
    // Folders that would be taken relative to the working folder (which holds
    // "orders/DD1" here), or that climb out of where they point.
    for (const char* path : {".", "orders/DD1", "../", "$ORDER../order"})
        QTest::addRow("folder %s", path)
            << "getpicpath" << 3 << path << "温馨提示"
            << QString("订单路径%1打开失败，请检查路径是否正确！").arg(path) << 2;
    QTest::newRow("information: never answered") << "getorderpic" << 4 << ""
                                                 << "警告"
                                                 << "网络请求错误\n"
                                                 << 1;
    QTest::newRow("folder: never answered") << "getpicpath" << 4 << ""
                                            << "警告"
                                            << "网络请求错误\n"
                                            << 2;
}

void TestPhotoOperation::failedChainKeepsPreviousAlbum() {
    QFETCH(QString, action);
    QFETCH(int, replyKind);
    QFETCH(QString, picpath);
    QFETCH(QString, boxTitle);
    QFETCH(QString, boxText);
    QFETCH(int, pathRequests);
    picpath.replace("$ORDER", m_order);
    boxText.replace("$ORDER", m_order);
    // A short transfer timeout, so a request that is never answered ends soon.
    Net::setTransferTimeout(500);
    // The working folder holds what a relative order folder would name.
    const QString cwd = m_dir->path() + "/cwd";
    QVERIFY(QDir().mkpath(cwd + "/orders/DD1"));
    const QString previousCwd = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd));
    const std::unique_ptr<const QString, void (*)(const QString*)> restoreCwd(
        &previousCwd, [](const QString* path) { QDir::setCurrent(*path); });

    // The panel shows 已选: its filter, menu and button are what a failed request must
    // leave as they are.
    ProductData::m_products = {productUsing({"b.jpg", "d.jpg"})};
    auto panel = openPanel();
    panel->clickSwitchView();
    panel->button("已选")->click();
    waitIcons(panel.get());
    const QString label = panel->albumLabel()->text();
    QCOMPARE(label, QString("当前相册：已选(2)"));
    const QStringList albumButtons{"照片", "成品", "汰片", "设计", "设计汰片", "已选", "未选"};
    auto checkedButton = [&]() {
        for (const QString& b : albumButtons) {
            if (panel->button(b)->isChecked())
                return b;
        }
        return QString();
    };
    int loads = 0;
    connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });

    // 成品 would change the filter, 汰片 the context menu.
    for (const QString& requested : {QString("成品"), QString("汰片")}) {
        switch (replyKind) {
            case 0:
                m_service->standIn->script("order", action, Reply::httpError(500));
                break;
            case 1:
                m_service->standIn->script("order", action, Reply::fail("订单已删除"));
                break;
            case 2:
                m_service->standIn->script("order", action, Reply::text("<html>busy</html>"));
                break;
            case 4:
                m_service->standIn->script("order", action, Reply::silent());
                break;
            default:
                m_service->standIn->script("order", action, Reply::ok({{"picpath", picpath}}));
                break;
        }
        m_boxes->clear();
        const int actionsBefore = m_service->count(action);
        const int pathsBefore = m_service->count("getpicpath");
        panel->button(requested)->click();
        QTRY_COMPARE(m_service->count(action), actionsBefore + 1);
        // The failed reply is handled and released; a further request or a load, had
        // one wrongly followed, would have been started by then.
        waitReplies(panel.get());
        // A body that came whole is read on the listing pool; its verdict is posted back.
        QVERIFY(panel->listingPool()->waitForDone(kHangLimitMs));
        QCoreApplication::sendPostedEvents();

        QCOMPARE(m_service->count("getpicpath") - pathsBefore, pathRequests - 1);
        QCOMPARE(loads, 0);
        QCOMPARE(ImageData::getInstance()->getType(), SELE);
        QCOMPARE(panel->albumLabel()->text(), label);
        QCOMPARE(itemNames(panel->listWidget()), QStringList({"b.jpg", "d.jpg"}));
        QCOMPARE(OrderPaths::orderBase(), m_order);
        if (boxText.isEmpty()) {
            QCOMPARE(m_boxes->count(), 0);
        } else {
            QCOMPARE(m_boxes->count(), 1);
            QCOMPARE(m_boxes->last().title, boxTitle);
            QCOMPARE(m_boxes->last().text, boxText);
        }

        // Nothing was made in or beside the working folder.
        QCOMPARE(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"orders"});
        QVERIFY(QDir(cwd + "/orders/DD1").isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/thumbnail"));

        // The panel's state still matches the list on screen.
        QCOMPARE(panel->m_seleType, int(SeleUsed));
        QCOMPARE(panel->m_pendingAlbum, int(FineModel));
        QCOMPARE(checkedButton(), QString("已选"));
        QCOMPARE(panel->compareAction()->text(), QString("多图对比"));
        QVERIFY(!panel->contextMenu()->actions().contains(panel->refreshAction()));
        QVERIFY(panel->isContextMenuOn());
        // A click on the second item makes that photo current.
        panel->selectItem(panel->listWidget()->item(1));
        QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), QString("d.jpg"));
    }

    // "刷新" reloads the album on screen: the finished thumbnails and the 成品 album.
    QFile marker(m_order + "成品缩略图100/marker.jpg");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    panel->button("刷新")->click();
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 10000);
    // The files of photos not in the album go behind the album's load.
    QTRY_VERIFY(!QFileInfo::exists(m_order + "成品缩略图100/marker.jpg"));
    QCOMPARE(ImageData::getInstance()->getType(), SELE);
    QCOMPARE(panel->m_seleType, int(SeleAll));
    QVERIFY(panel->contextMenu()->actions().contains(panel->refreshAction()));
}

void TestPhotoOperation::serverPathGoesThroughPathLayer() {
    // The service names the order on a Windows share; the map points it at our folder.
    const QString ini = m_dir->path() + "/paths.ini";
    QFile f(ini);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QString("[ServerPaths]\n\\\\fileserver\\photos = %1\n").arg(m_dir->path()).toUtf8());
    f.close();
    ServerPath::setConfigFile(ini);
    m_service->setPicPath("\\\\fileserver\\photos\\order");

    auto panel = openPanel();
    QCOMPARE(OrderPaths::orderBase(), m_dir->path() + "/order/");  // trailing "/" added
    QCOMPARE(namesOf(ImageData::getInstance()->getSeleImages()), kFine);
}

void TestPhotoOperation::photoInformationRecords_data() {
    QTest::addColumn<QJsonObject>("record");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("ellipse");
    QTest::addColumn<QString>("remark");

    const QRect none = Image().getRect();
    QTest::newRow("strings, ellipse, two marks")
        << QJsonObject{{"picname", "b.jpg"},
                       {"picx", "12"},
                       {"picy", "30"},
                       {"picwidth", "500"},
                       {"picheight", "400"},
                       {"pictype", "1"},
                       {"descr", "旧的说明"},
                       {"mark", QJsonArray{"1,2,3,4-0-1-#ff0000-a", "5,6,7,8-1-2-#00ff00-b"}}}
        << QRect(12, 30, 500, 400) << true << "已有2个标注";
    // A frame sent as JSON numbers is the same frame: read as none, the next post of
    // the photo would erase it on the service.
    QTest::newRow("numbers") << QJsonObject{{"picname", "b.jpg"}, {"picx", 12},       {"picy", 30},
                                            {"picwidth", 500},    {"picheight", 400}, {"pictype", "0"}}
                             << QRect(12, 30, 500, 400) << false << "";
    QTest::newRow("numbers with a fraction and mixed")
        << QJsonObject{{"picname", "b.jpg"}, {"picx", 12.0},     {"picy", "30"},
                       {"picwidth", 499.6},  {"picheight", 400}, {"pictype", "1"}}
        << QRect(12, 30, 500, 400) << true << "";
    QTest::newRow("neither text nor number")
        << QJsonObject{{"picname", "b.jpg"},          {"picx", true},     {"picy", QJsonValue()},
                       {"picwidth", QJsonArray{500}}, {"picheight", 400}, {"pictype", "0"}}
        << none << false << "";
    QTest::newRow("rectangle, no marks")
        << QJsonObject{{"picname", "b.jpg"}, {"picx", "0"},    {"picy", "5"},         {"picwidth", "100"},
                       {"picheight", "80"},  {"pictype", "0"}, {"mark", QJsonArray()}}
        << QRect(0, 5, 100, 80) << false << "";
    QTest::newRow("no pictype is an ellipse") << QJsonObject{{"picname", "b.jpg"},
                                                             {"picx", "1"},
                                                             {"picy", "2"},
                                                             {"picwidth", "30"},
                                                             {"picheight", "40"}}
                                              << QRect(1, 2, 30, 40) << true << "";
    QTest::newRow("text that is no number")
        << QJsonObject{{"picname", "b.jpg"}, {"picx", "abc"},    {"picy", "2"},
                       {"picwidth", "30"},   {"picheight", "x"}, {"pictype", "0"}}
        << none << false << "";
}

void TestPhotoOperation::photoInformationRecords() {
    QFETCH(QJsonObject, record);
    QFETCH(QRect, rect);
    QFETCH(bool, ellipse);
    QFETCH(QString, remark);

    m_service->setPicInfo({{"orderpicdescr", QJsonArray{record}}});
    auto panel = openPanel();
    const Image b = ImageData::getInstance()->findImage("b.jpg");
    QCOMPARE(b.getRect(), rect);
    QCOMPARE(b.getShape(), ellipse);
    QCOMPARE(b.getRemark(), remark);
    const int row = kFine.indexOf("b.jpg");
    QCOMPARE(albumlists::cellText(panel->tableModel(), row, 2), remark);
    // Photos without a record keep the empty frame and summary.
    QCOMPARE(ImageData::getInstance()->findImage("a.jpg").getRect(), Image().getRect());
}

void TestPhotoOperation::videoListsFromReply() {
    m_service->setPicInfo({{"shipai", QJsonArray{QJsonObject{{"videopath", "D:\\videos\\trial1.mp4"}},
                                                 QJsonObject{{"videopath", "/srv/v/trial2.mp4"}}}},
                           {"jingxiu", QJsonArray{QJsonObject{{"videopath", "/srv/v/final.mp4"}}}}});
    auto panel = openPanel();
    QCOMPARE(panel->m_trialVideoPaths, QStringList({"D:/videos/trial1.mp4", "/srv/v/trial2.mp4"}));
    QCOMPARE(panel->m_finalVideoPaths, QStringList({"/srv/v/final.mp4"}));

    // The next reply replaces both lists; a missing array leaves its list empty.
    m_service->setPicInfo({{"jingxiu", QJsonArray{QJsonObject{{"videopath", "/srv/v/final2.mp4"}}}}});
    loadWith(panel.get(), "成品");
    QCOMPARE(panel->m_trialVideoPaths, QStringList());
    QCOMPARE(panel->m_finalVideoPaths, QStringList({"/srv/v/final2.mp4"}));
}

// ---------------------------------------------------------------- buttons and menu

void TestPhotoOperation::menuAndButtonsPerAlbum_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<int>("album");
    QTest::addColumn<bool>("menuOn");
    QTest::addColumn<QString>("firstEntry");
    QTest::addColumn<bool>("hasRefresh");
    QTest::addColumn<bool>("compareEnabled");
    QTest::addColumn<bool>("dragOn");
    QTest::addColumn<QString>("label");

    for (bool locked : {false, true}) {
        const char* l = locked ? " locked" : "";
        QTest::addRow("照片%s", l) << "照片" << locked << 0 << false << "" << false << false << false
                                   << "当前相册：照片(8)";
        QTest::addRow("成品%s", l) << "成品" << locked << 1 << true << "多图对比" << true << true << !locked
                                   << "当前相册：成品(6)";
        QTest::addRow("汰片%s", l) << "汰片" << locked << 2 << true << "恢复至成品" << false << false
                                   << !locked << "当前相册：汰片(3)";
        QTest::addRow("设计%s", l) << "设计" << locked << 3 << false << "" << false << false << true
                                   << "当前相册：设计(2)";
        QTest::addRow("设计汰片%s", l) << "设计汰片" << locked << 4 << true << "恢复至设计" << false << false
                                       << !locked << "当前相册：设计汰片(1)";
        QTest::addRow("已选%s", l) << "已选" << locked << 1 << true << "多图对比" << false << true << !locked
                                   << "当前相册：已选(0)";
        QTest::addRow("未选%s", l) << "未选" << locked << 1 << true << "多图对比" << false << true << !locked
                                   << "当前相册：未选(6)";
    }
}

void TestPhotoOperation::menuAndButtonsPerAlbum() {
    QFETCH(QString, button);
    QFETCH(bool, locked);
    QFETCH(int, album);
    QFETCH(bool, menuOn);
    QFETCH(QString, firstEntry);
    QFETCH(bool, hasRefresh);
    QFETCH(bool, compareEnabled);
    QFETCH(bool, dragOn);
    QFETCH(QString, label);

    Config::isLocked = locked;
    auto panel = openPanel();
    // From another album first, so that every state below is set by the button itself.
    loadWith(panel.get(), button == "汰片" ? "设计" : "汰片");
    loadWith(panel.get(), button);

    QCOMPARE(int(ImageData::getInstance()->getType()), album);
    QCOMPARE(panel->isContextMenuOn(), menuOn);
    if (menuOn)
        QCOMPARE(panel->compareAction()->text(), firstEntry);
    QCOMPARE(panel->contextMenu()->actions().contains(panel->refreshAction()), hasRefresh);
    QCOMPARE(panel->button("对比")->isEnabled(), compareEnabled);
    QCOMPARE(panel->button("制作")->isEnabled(), compareEnabled);
    QCOMPARE(panel->tableView()->dragEnabled(), dragOn);
    QCOMPARE(panel->listWidget()->dragEnabled(), dragOn);
    QCOMPARE(panel->albumLabel()->text(), label);
    QVERIFY(panel->button(button)->isChecked());

    // The workspace's lock notice switches dragging off in every album.
    Config::isLocked = true;
    panel->applyDragState();
    QVERIFY(!panel->tableView()->dragEnabled());
    QVERIFY(!panel->listWidget()->dragEnabled());
}

void TestPhotoOperation::menuEntriesStayBoundOnce() {
    auto panel = openPanel();
    panel->clickSwitchView();
    waitIcons(panel.get());
    QSignalSpy compare(panel.get(), qOverload<QStringList>(&PhotoOperation::comparePhoto));

    for (int i = 0; i < 3; ++i)
        loadWith(panel.get(), "成品");
    waitIcons(panel.get());
    panel->listWidget()->item(1)->setSelected(true);
    panel->listWidget()->item(3)->setSelected(true);
    panel->compareAction()->trigger();
    QCOMPARE(compare.count(), 1);
    QCOMPARE(compare.first().first().toStringList(), QStringList({OrderPaths::fineThumb2250Dir() + "b.jpg",
                                                                  OrderPaths::fineThumb2250Dir() + "d.jpg"}));

    // After 汰片, 照片, 汰片 the entry restores and compares nothing.
    loadWith(panel.get(), "汰片");
    loadWith(panel.get(), "照片");
    loadWith(panel.get(), "汰片");
    QCOMPARE(panel->compareAction()->text(), QString("恢复至成品"));
    panel->compareAction()->trigger();
    QCOMPARE(compare.count(), 1);
}

void TestPhotoOperation::usedAndUnusedSendNoRequest() {
    ProductData::m_products = {productUsing({"b.jpg", "d.jpg"})};
    auto panel = openPanel();
    const int requests = m_service->standIn.server().requestCount();

    loadWith(panel.get(), "已选");
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：已选(2)"));
    QCOMPARE(itemNames(panel->listWidget()), QStringList({"b.jpg", "d.jpg"}));
    loadWith(panel.get(), "未选");
    QCOMPARE(itemNames(panel->listWidget()), QStringList({"a.jpg", "c.jpg", "e.jpg", "f.jpg"}));
    // A request would be pending on the panel's manager from the moment it was posted.
    QVERIFY(panel->manager()->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(m_service->standIn.server().requestCount(), requests);

    // Other albums keep the filter; only 成品 and 未选/已选 change it.
    loadWith(panel.get(), "已选");
    loadWith(panel.get(), "汰片");
    QCOMPARE(panel->m_seleType, int(SeleUsed));
    loadWith(panel.get(), "成品");
    QCOMPARE(panel->m_seleType, int(SeleAll));
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：成品(6)"));
}

void TestPhotoOperation::buttonVisibility_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("switchName");

    QTest::newRow("照片") << "照片"
                          << "showRawButton";
    QTest::newRow("汰片") << "汰片"
                          << "showDeleteButton";
    QTest::newRow("设计") << "设计"
                          << "showDesignButton";
    QTest::newRow("设计汰片") << "设计汰片"
                              << "showDesignButton";
    QTest::newRow("模式") << "模式"
                          << "showModelButton";
    QTest::newRow("已选") << "已选"
                          << "selectedButton";
    QTest::newRow("未选") << "未选"
                          << "notSelectedButton";
    QTest::newRow("刷新") << "刷新"
                          << "refreshButton";
    QTest::newRow("家居") << "家居"
                          << "showFurnitureButton";
    QTest::newRow("制作") << "制作"
                          << "showFabricationButton";
    QTest::newRow("对比") << "对比"
                          << "showContrastButton";
    QTest::newRow("N8选版") << "N8选版"
                            << "showN8Buttons";
}

void TestPhotoOperation::buttonVisibility() {
    QFETCH(QString, button);
    QFETCH(QString, switchName);

    const QMap<QString, bool*> flags{
        {"showRawButton", &Config::showRawButton},       {"showDeleteButton", &Config::showDeleteButton},
        {"showDesignButton", &Config::showDesignButton}, {"showModelButton", &Config::showModelButton},
        {"selectedButton", &Config::selectedButton},     {"notSelectedButton", &Config::notSelectedButton},
        {"refreshButton", &Config::refreshButton},       {"showN8Buttons", &Config::showN8Buttons}};
    const QMap<QString, QString*> texts{{"showFurnitureButton", &Config::showFurnitureButton},
                                        {"showFabricationButton", &Config::showFabricationButton},
                                        {"showContrastButton", &Config::showContrastButton}};
    for (bool shown : {true, false}) {
        if (flags.contains(switchName))
            *flags.value(switchName) = shown;
        else
            *texts.value(switchName) = shown ? "1" : "0";
        PhotoOperation panel;
        QPushButton* b = panel.button(button);
        QVERIFY(b);
        QCOMPARE(b->isVisibleTo(&panel), shown);
        // The row of 同步N8选版 and the videos exists only with one of its switches.
        QCOMPARE(panel.button("同步N8选版") != nullptr, Config::showN8Buttons);
    }
    Config::displayNumber = false;
    PhotoOperation panel;
    QVERIFY(!panel.albumLabel()->isVisibleTo(&panel));
    QCOMPARE(panel.albumLabel()->text(), QString("当前相册：照片"));
    QCOMPARE(panel.button("试拍视频"), nullptr);
    Config::isHaveTestVideo = Config::isHaveJingxiuVideo = true;
    PhotoOperation withVideos;
    QVERIFY(withVideos.button("试拍视频"));
    QVERIFY(withVideos.button("精修视频"));
}

void TestPhotoOperation::reloadResetsThreeFolders_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("reset");
    QTest::addColumn<int>("album");

    QTest::newRow("照片") << "照片" << QStringList{"thumbnail100", "thumbnail", "thumbnail2250"} << 0;
    QTest::newRow("成品") << "成品" << QStringList{"成品缩略图100", "成品缩略图", "成品缩略图2250"} << 1;
    QTest::newRow("已选") << "已选" << QStringList{"成品缩略图100", "成品缩略图", "成品缩略图2250"} << 1;
    QTest::newRow("汰片") << "汰片" << QStringList{"成品缩略图100", "成品缩略图", "成品缩略图2250"} << 2;
    QTest::newRow("设计") << "设计" << QStringList{"设计缩略图100", "设计缩略图", "设计缩略图2250"} << 3;
    QTest::newRow("设计汰片") << "设计汰片" << QStringList() << 4;
}

// 刷新 loads the album asked for again at once and makes its thumbnail files again: the
// copies of its photos are made anew from the photos, the other files of its thumbnail
// folders go behind the load. The share answers in milliseconds, so from the press until
// the album is on screen the GUI thread never touches the order's folder.
void TestPhotoOperation::reloadResetsThreeFolders() {
    QFETCH(QString, button);
    QFETCH(QStringList, reset);
    QFETCH(int, album);

    auto panel = openPanel();
    if (button == "已选")
        panel->button("已选")->click();
    else
        loadWith(panel.get(), button);
    waitIcons(panel.get());
    for (const QString& folder : kThumbFolders) {
        QFile marker(m_order + folder + "/marker.jpg");
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    // The copies of a photo of the album, spoilt: 刷新 makes them again from the photo.
    const QList<Image> shownPhotos = ImageData::getInstance()->getCurrentSubList(0);
    QStringList spoilt;
    if (!reset.isEmpty() && !shownPhotos.isEmpty()) {
        const Image& photo = shownPhotos.first();
        spoilt = QStringList{photo.thumb100Path(), photo.thumbPath(), photo.thumb2250Path()};
        for (const QString& copy : qAsConst(spoilt)) {
            QFile file(copy);
            QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(copy));
            QCOMPARE(file.write("spoilt"), qint64(6));
        }
    }
    const int before = m_service->count("getorderpic");
    int loads = 0;
    connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });

    ShareCalls::watch(m_order);
    panel->button("刷新")->click();
    if (reset.isEmpty()) {
        // Nothing is started: no folder is reset and no album asked for.
        ShareCalls::stop();
        QCOMPARE(ShareCalls::count(), 0);
        QVERIFY(panel->manager()->findChildren<QNetworkReply*>().isEmpty());
        QCOMPARE(m_service->count("getorderpic"), before);
        for (const QString& folder : kThumbFolders)
            QVERIFY2(QFileInfo::exists(m_order + folder + "/marker.jpg"), qPrintable(folder));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isFilling(), kHangLimitMs);
    waitIcons(panel.get());
    ShareCalls::stop();
    QVERIFY2(ShareCalls::count() == 0, qPrintable(ShareCalls::log().join('\n')));
    // The files of photos not in the album go on the listing worker, behind the load.
    for (const QString& folder : kThumbFolders) {
        QVERIFY2(QFileInfo(m_order + folder).isDir(), qPrintable(folder));
        QTRY_COMPARE(QFileInfo::exists(m_order + folder + "/marker.jpg"), !reset.contains(folder));
    }
    // Those of the photos in it are made again, each replaced whole.
    for (const QString& copy : qAsConst(spoilt))
        QTRY_VERIFY2(!QImage(copy).isNull(), qPrintable(copy));
    QCOMPARE(m_service->count("getpicpath"), before + 1);
    QCOMPARE(int(ImageData::getInstance()->getType()), album);
    // The icon jobs make the missing thumbnails again.
    QTRY_COMPARE(panel->listWidget()->count(), ImageData::getInstance()->getCurrentSubList(0).size());
    const QString first = ImageData::getInstance()->getCurrentSubList(0).first().thumb100Path();
    QVERIFY2(QFileInfo::exists(first), qPrintable(first));
    if (button == "已选")
        QCOMPARE(panel->m_seleType, int(SeleAll));  // back to the whole album
}

void TestPhotoOperation::reloadNeverFollowsLinkedFolder_data() {
    QTest::addColumn<bool>("outside");  // the link leads out of the order, or to its 成品 album
    QTest::newRow("link out of the order") << true;
    QTest::newRow("link to an album") << false;
}

// A thumbnail folder that is a link is refused, never followed: the files it leads to stay,
// the other folders are reset and the album loads.
void TestPhotoOperation::reloadNeverFollowsLinkedFolder() {
    QFETCH(bool, outside);
    auto panel = openPanel();
    waitIcons(panel.get());
    const QString target = outside ? m_dir->path() + "/own" : m_order + "成品";
    QVERIFY(QDir().mkpath(target));
    for (const char* name : {"keep.jpg", "note.txt"}) {
        QFile file(target + "/" + QString::fromUtf8(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.write("kept") == 4);
    }
    const QStringList before = QDir(target).entryList(QDir::Files, QDir::Name);
    QVERIFY(QDir(m_order + "成品缩略图").removeRecursively());
    QVERIFY(QFile::link(target, m_order + "成品缩略图"));
    QFile marker(m_order + "成品缩略图100/marker.jpg");
    QVERIFY(marker.open(QIODevice::WriteOnly));
    marker.close();
    int loads = 0;
    connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });

    panel->button("刷新")->click();
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, kHangLimitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isFilling(), kHangLimitMs);
    waitIcons(panel.get());
    QCOMPARE(QDir(target).entryList(QDir::Files, QDir::Name), before);
    QVERIFY(QFileInfo(m_order + "成品缩略图").isSymLink());
    QTRY_VERIFY(!QFileInfo::exists(m_order + "成品缩略图100/marker.jpg"));
    QCOMPARE(int(ImageData::getInstance()->getType()), int(FineModel));
    QVERIFY(QFile::remove(m_order + "成品缩略图"));
}

void TestPhotoOperation::reloadWhileLoadingTakesRequestedAlbum() {
    auto panel = openPanel();
    waitIcons(panel.get());
    for (const QString& folder : kThumbFolders) {
        QFile marker(m_order + folder + "/marker.jpg");
        QVERIFY(marker.open(QIODevice::WriteOnly));
    }
    int loads = 0;
    connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });

    // 照片 is asked for; before its chain has answered, 刷新 is pressed.
    panel->button("照片")->click();
    panel->button("刷新")->click();
    // The reload supersedes the first chain, whose request is aborted (it may not even
    // have gone out) and asks no further; the raw album is shown once, after its folders
    // were reset, and the finished album on screen is not reloaded.
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 10000);
    for (const QString& folder : kThumbFolders) {
        const bool raw = folder.startsWith("thumbnail");
        QTRY_COMPARE(QFileInfo::exists(m_order + folder + "/marker.jpg"), !raw);
    }
    QVERIFY(m_service->count("getorderpic") >= 2);
    waitReplies(panel.get());
    QTRY_VERIFY(!panel->isListing());
    QCOMPARE(m_service->count("getpicpath"), 2);
    QCOMPARE(loads, 1);
    QCOMPARE(int(ImageData::getInstance()->getType()), int(RawModel));
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：照片(8)"));
    QVERIFY(panel->button("照片")->isChecked());
    waitIcons(panel.get());
}

void TestPhotoOperation::switchViewAndProduce() {
    auto panel = openPanel();
    QSignalSpy produce(panel.get(), &PhotoOperation::producePhoto);
    QVERIFY(!panel->isListMode());
    QVERIFY(!panel->tableView()->isHidden());
    QVERIFY(panel->listWidget()->isHidden());
    panel->button("模式")->click();
    QVERIFY(panel->tableView()->isHidden());
    QVERIFY(!panel->listWidget()->isHidden());
    QCOMPARE(panel->listWidget()->count(), panel->tableModel()->rowCount());

    panel->button("制作")->click();
    QCOMPARE(produce.takeFirst().first().toBool(), true);
    loadWith(panel.get(), "成品");  // the products panel keeps its state
    QVERIFY(produce.isEmpty());
    QVERIFY(panel->isProduceShown());
    loadWith(panel.get(), "照片");  // any other album closes it
    QCOMPARE(produce.takeFirst().first().toBool(), false);
    QVERIFY(!panel->isProduceShown());
}

// ---------------------------------------------------------------- uses and label

void TestPhotoOperation::useTextsAndLabel() {
    ProductData::m_products = {productUsing({"a.jpg", "c.jpg"}), productUsing({"c.jpg", "c.jpg", "B.jpg"}),
                               productUsing({"a.jpg", "e.jpg"})};
    auto panel = openPanel();
    QCOMPARE(columnTexts(panel->tableModel(), 1), QStringList({"用1用3", "", "用1用2用2", "", "用3", ""}));
    QCOMPARE(usedFinishedNames(), QSet<QString>({"a.jpg", "c.jpg", "e.jpg"}));

    loadWith(panel.get(), "已选");
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：已选(3)"));
    QCOMPARE(columnTexts(panel->tableModel(), 0), QStringList({"a.jpg", "c.jpg", "e.jpg"}));
    loadWith(panel.get(), "未选");
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：未选(3)"));
    QCOMPARE(columnTexts(panel->tableModel(), 0), QStringList({"b.jpg", "d.jpg", "f.jpg"}));

    // Sorted by use count, most used first; equal counts keep their order.
    Config::photoSort = 1;
    loadWith(panel.get(), "成品");
    QCOMPARE(columnTexts(panel->tableModel(), 0),
             QStringList({"c.jpg", "a.jpg", "e.jpg", "b.jpg", "d.jpg", "f.jpg"}));
    QCOMPARE(panel->sortLabel()->text(), QString(".."));
}

void TestPhotoOperation::usedViewClickBecomesCurrentInWholeAlbum() {
    ProductData::m_products = {productUsing({"b.jpg", "e.jpg"})};
    auto panel = openPanel();
    QSignalSpy shown(panel.get(), &PhotoOperation::SendImage);
    loadWith(panel.get(), "已选");
    shown.clear();

    // The second photo of the used view is e.jpg, the fifth of the whole album.
    panel->tableView()->clicked(panel->tableModel()->index(1, 0));
    QCOMPARE(shown.count(), 1);
    ImageData* store = ImageData::getInstance();
    QCOMPARE(store->getCurrentImage().getName(), QString("e.jpg"));
    QCOMPARE(store->getCurrentIndex(), kFine.indexOf("e.jpg"));
    store->next();
    QCOMPARE(store->getCurrentImage().getName(), QString("f.jpg"));

    // The same through the icon list.
    panel->clickSwitchView();
    waitIcons(panel.get());
    panel->listWidget()->itemClicked(panel->listWidget()->item(0));
    QCOMPARE(store->getCurrentImage().getName(), QString("b.jpg"));
    QCOMPARE(store->getCurrentIndex(), 1);

    // An invalid index changes nothing.
    panel->tableView()->clicked(QModelIndex());
    QCOMPARE(store->getCurrentImage().getName(), QString("b.jpg"));
}

// A product's entry "b.JPG" names the photo keyed "b.jpg"; a report redraws the icons
// whose use text changed, named or not, and no other.
void TestPhotoOperation::usesMatchEntriesByKeyAndRedrawOnlyChanges() {
    ProductData::m_products = {productUsing({"b.JPG"})};
    auto panel = openPanel();
    QCOMPARE(columnTexts(panel->tableModel(), 1), QStringList({"", "用1", "", "", "", ""}));
    QCOMPARE(usedFinishedNames(), QSet<QString>({"b.jpg"}));
    panel->clickSwitchView();
    waitIcons(panel.get());
    const auto iconsNow = [&panel]() -> QStringList {
        if (!panel->iconPool()->waitForDone(kHangLimitMs))
            return {"<jobs still running>"};
        QCoreApplication::sendPostedEvents();
        QStringList withIcon;
        for (int i = 0; i < panel->listWidget()->count(); ++i) {
            if (!panel->listWidget()->item(i)->icon().isNull())
                withIcon << panel->listWidget()->item(i)->toolTip();
            panel->listWidget()->item(i)->setIcon(QIcon());
        }
        return withIcon;
    };
    iconsNow();

    // Clicking through products reports names whose use is unchanged.
    panel->updateUsesByName(ProductData::m_products);
    QCOMPARE(iconsNow(), QStringList());
    // A reload that gives d.jpg a use redraws it although no name was reported.
    ProductData::m_products = {productUsing({"b.JPG", "d.jpg"})};
    panel->updateUsesByName(ProductData::m_products);
    QCOMPARE(columnTexts(panel->tableModel(), 1), QStringList({"", "用1", "", "用1", "", ""}));
    QCOMPARE(iconsNow(), QStringList{"d.jpg"});
}

void TestPhotoOperation::updateUsesByNameRebuildsOnlyThoseIcons() {
    auto panel = openPanel();
    panel->clickSwitchView();
    waitIcons(panel.get());
    for (int i = 0; i < panel->listWidget()->count(); ++i)
        panel->listWidget()->item(i)->setIcon(QIcon());
    const int done = panel->iconDone();

    ProductData::m_products = {productUsing({"b.jpg"}), productUsing({"d.jpg"})};
    panel->updateUsesByName(ProductData::m_products);
    QCOMPARE(columnTexts(panel->tableModel(), 1), QStringList({"", "用1", "", "用2", "", ""}));
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QTRY_VERIFY(!panel->listWidget()->item(1)->icon().isNull());
    QTRY_VERIFY(!panel->listWidget()->item(3)->icon().isNull());
    // Every job has finished; what they posted is delivered now.
    QCoreApplication::sendPostedEvents();
    QStringList withIcon;
    for (int i = 0; i < panel->listWidget()->count(); ++i) {
        if (!panel->listWidget()->item(i)->icon().isNull())
            withIcon << panel->listWidget()->item(i)->toolTip();
    }
    QCOMPARE(withIcon, QStringList({"b.jpg", "d.jpg"}));
    QCOMPARE(itemNames(panel->listWidget()), kFine);  // album order kept
    // Single rebuilds neither count against the album's icons nor lock the selection.
    QCOMPARE(panel->iconDone(), done);
    QCOMPARE(panel->listWidget()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// ---------------------------------------------------------------- crop records and move log

void TestPhotoOperation::cropRecordBody_data() {
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("ellipse");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("pictype");

    QTest::newRow("ellipse") << QRect(10, 20, 100, 50) << true << QStringList{"10", "20", "100", "50"} << "1";
    QTest::newRow("rectangle") << QRect(0, 0, 640, 480) << false << QStringList{"0", "0", "640", "480"}
                               << "0";
    QTest::newRow("no frame") << Image().getRect() << false << QStringList{"0", "0", "0", "0"} << "0";
    QTest::newRow("no frame, ellipse flag")
        << Image().getRect() << true << QStringList{"0", "0", "0", "0"} << "0";
    QTest::newRow("empty frame") << QRect() << false << QStringList{"0", "0", "0", "0"} << "0";
}

void TestPhotoOperation::cropRecordBody() {
    QFETCH(QRect, rect);
    QFETCH(bool, ellipse);
    QFETCH(QStringList, numbers);
    QFETCH(QString, pictype);

    auto panel = openPanel();
    ImageData* store = ImageData::getInstance();
    store->setCurrentIndex(2, SeleAll);
    store->getIterator()->setRect(rect, ellipse);
    store->getIterator()->setRemark("已有1个标注");
    panel->postCurrentClipInfo();
    QTRY_COMPARE(m_service->count("updateorderpic"), 1);

    const Request r = m_service->standIn.last("updateorderpic");
    QCOMPARE(r.fieldNames(),
             QStringList({"token", "order_photo_id", "shopid", "picname", "descr", "picx", "picy", "picwidth",
                          "picheight", "companyid", "order_sample_infoid", "pictype"}));
    QCOMPARE(r.field("picname"), QString("c.jpg"));
    QCOMPARE(r.field("descr"), QString("已有1个标注"));
    QCOMPARE(QStringList({r.field("picx"), r.field("picy"), r.field("picwidth"), r.field("picheight")}),
             numbers);
    QCOMPARE(r.field("pictype"), pictype);
    QCOMPARE(r.field("companyid"), QString("301"));
    const QString expected = rect.width() > 1 && rect.height() > 1
                                 ? QString("宽：%1||高：%2").arg(rect.width()).arg(rect.height())
                                 : QString();
    QCOMPARE(albumlists::cellText(panel->tableModel(), 2, 3), expected);
    QCOMPARE(albumlists::cellText(panel->tableModel(), 2, 2), QString("已有1个标注"));
    QVERIFY(m_boxes->shown().isEmpty());
}

void TestPhotoOperation::cropRecordRefusedShowsMessage() {
    auto panel = openPanel();
    m_service->standIn->script("order", "updateorderpic", Reply::fail("照片不存在"));
    panel->postCurrentRemarkInfo();
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().text, QString("提交裁剪信息错误：照片不存在"));
    QCOMPARE(m_service->standIn.last("updateorderpic").field("picname"), QString("a.jpg"));
}

// The album chain's answer was asked for before the user cropped or marked a photo, and
// comes after: the user's work stands, on screen and in what the next save posts, while
// what the answer brings for other photos is taken.
void TestPhotoOperation::heldChainAnswerKeepsLocalWork_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("work");  // "crop": a frame committed or removed, "marks": marks saved
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<bool>("ellipse");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QStringList>("posted");

    QTest::newRow("first crop of a photo")
        << "c.jpg"
        << "crop" << QRect(10, 20, 300, 200) << false << "" << QStringList{"10", "20", "300", "200", "0", ""};
    QTest::newRow("crop changed") << "b.jpg"
                                  << "crop" << QRect(5, 6, 400, 300) << true << "已有1个标注"
                                  << QStringList{"5", "6", "400", "300", "1", "已有1个标注"};
    QTest::newRow("crop removed") << "b.jpg"
                                  << "crop" << Image().getRect() << false << "已有1个标注"
                                  << QStringList{"0", "0", "0", "0", "0", "已有1个标注"};
    QTest::newRow("marks saved") << "b.jpg"
                                 << "marks" << QRect(50, 60, 100, 100) << true << "已有3个标注"
                                 << QStringList{"50", "60", "100", "100", "1", "已有3个标注"};
}

void TestPhotoOperation::heldChainAnswerKeepsLocalWork() {
    QFETCH(QString, name);
    QFETCH(QString, work);
    QFETCH(QRect, rect);
    QFETCH(bool, ellipse);
    QFETCH(QString, remark);
    QFETCH(QStringList, posted);

    const QJsonObject served{{"picname", "b.jpg"},
                             {"picx", "50"},
                             {"picy", "60"},
                             {"picwidth", "100"},
                             {"picheight", "100"},
                             {"pictype", "1"},
                             {"mark", QJsonArray{"1,2,3,4-0-1-#ff0000-a"}}};
    m_service->setPicInfo({{"orderpicdescr", QJsonArray{served}}});
    auto panel = openPanel();
    ImageData* store = ImageData::getInstance();
    QCOMPARE(store->findImage("b.jpg").getRect(), QRect(50, 60, 100, 100));

    // The answer of the next chain was made before the user's work; meanwhile another
    // workstation framed d.jpg.
    const QJsonObject other{{"picname", "d.jpg"}, {"picx", "1"},       {"picy", "2"},
                            {"picwidth", "30"},   {"picheight", "40"}, {"pictype", "0"}};
    m_service->standIn->script("order", "getorderpic",
                               Reply::ok({{"orderpicdescr", QJsonArray{served, other}}}).heldUntil("chain"));
    int loads = 0;
    connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });
    panel->button("成品")->click();
    QTRY_COMPARE(m_service->count("getorderpic"), 2);

    QVERIFY(store->setIterator(name, SeleAll));
    storeLocally(name, rect, ellipse, remark);
    if (work == "crop")
        panel->postCurrentClipInfo();
    else
        panel->postRemarkInfo(name);
    QTRY_COMPARE(m_service->count("updateorderpic"), 1);

    m_service->standIn.server().release("chain");
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 10000);

    const Image kept = store->findImage(name);
    QCOMPARE(kept.getRect(), rect);
    QCOMPARE(kept.getShape(), ellipse);
    QCOMPARE(kept.getRemark(), remark);
    const int row = kFine.indexOf(name);
    const QString cropText =
        rect.width() > 1 ? QString("宽：%1||高：%2").arg(rect.width()).arg(rect.height()) : QString();
    QCOMPARE(albumlists::cellText(panel->tableModel(), row, 3), cropText);
    QCOMPARE(albumlists::cellText(panel->tableModel(), row, 2), remark);
    // What the answer brought for a photo the user did not touch is taken.
    QCOMPARE(store->findImage("d.jpg").getRect(), QRect(1, 2, 30, 40));

    // The next save of the photo's marks sends the user's frame.
    panel->postRemarkInfo(name);
    QTRY_COMPARE(m_service->count("updateorderpic"), 2);
    const Request r = m_service->standIn.last("updateorderpic");
    QCOMPARE(r.field("picname"), name);
    QCOMPARE(QStringList({r.field("picx"), r.field("picy"), r.field("picwidth"), r.field("picheight"),
                          r.field("pictype"), r.field("descr")}),
             posted);
    QVERIFY(m_boxes->shown().isEmpty());
}

// A frame set and then cleared sends two records of the photo; over two connections the
// second could reach the service first and the frame would come back. Each record waits
// for the one before it, and of those waiting only the newest goes.
void TestPhotoOperation::cropRecordsOfOnePhotoGoInOrder() {
    auto panel = openPanel();
    m_service->standIn->script("order", "updateorderpic", Reply::ok().heldUntil("first"));
    panel->postPicInfo("c.jpg", "", QRect(10, 20, 300, 200), false);
    QTRY_COMPARE(m_service->count("updateorderpic"), 1);
    m_service->standIn->script("order", "updateorderpic", Reply::ok());
    panel->postPicInfo("c.jpg", "", QRect(30, 40, 100, 100), true);
    panel->postPicInfo("c.jpg", "", QRect(), false);
    // Another photo's record does not wait for this one.
    panel->postPicInfo("d.jpg", "", QRect(1, 2, 30, 40), false);
    QTRY_COMPARE(m_service->count("updateorderpic"), 2);
    QCOMPARE(m_service->standIn.last("updateorderpic").field("picname"), QString("d.jpg"));

    m_service->standIn.server().release("first");
    QTRY_COMPARE(m_service->count("updateorderpic"), 3);
    const Request last = m_service->standIn.last("updateorderpic");
    QCOMPARE(last.field("picname"), QString("c.jpg"));
    for (const char* key : {"picx", "picy", "picwidth", "picheight", "pictype"})
        QCOMPARE(last.field(key), QString("0"));
    waitReplies(panel.get());
    QCOMPARE(m_service->count("updateorderpic"), 3);
    QVERIFY(m_boxes->shown().isEmpty());
}

// A chain asked for again before its answer came: the earlier request is aborted, and
// its answer, should it still come, loads nothing.
void TestPhotoOperation::supersededChainDropped() {
    auto panel = openPanel();
    waitIcons(panel.get());
    m_service->standIn->script("order", "getorderpic", Reply::ok().heldUntil("first"));
    QSignalSpy loads(panel.get(), &PhotoOperation::sendPhotoModel);
    panel->button("汰片")->click();
    QTRY_COMPARE(m_service->count("getorderpic"), 2);
    panel->button("设计")->click();
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 10000);
    QCOMPARE(loads.first().at(1).toInt(), int(DesignModel));
    m_service->standIn.server().release("first");
    waitReplies(panel.get());
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isFilling(), 10000);
    QCOMPARE(m_service->count("getpicpath"), 2);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(ImageData::getInstance()->getType(), DESIGN);
    QCOMPARE(itemNames(panel->listWidget()), QStringList({"d1.jpg", "d2.jpg"}));
    QVERIFY(m_boxes->shown().isEmpty());
    waitIcons(panel.get());
}

// A crop committed while the album's folders are listed: the listing merged the records
// as they were when it started, and the crop still stands once the album shows.
void TestPhotoOperation::localWorkDuringListingStands() {
    auto panel = openPanel();
    waitIcons(panel.get());
    QSignalSpy loads(panel.get(), &PhotoOperation::sendPhotoModel);
    panel->reloadShownAlbum();
    QVERIFY(panel->isListing());
    QVERIFY(ImageData::getInstance()->setIterator("e.jpg", SeleAll));
    storeLocally("e.jpg", QRect(7, 8, 90, 60), true, QString());
    panel->postCurrentClipInfo();
    QTRY_COMPARE_WITH_TIMEOUT(loads.count(), 1, 10000);
    QCOMPARE(ImageData::getInstance()->findImage("e.jpg").getRect(), QRect(7, 8, 90, 60));
    QCOMPARE(ImageData::getInstance()->findImage("e.jpg").getShape(), true);
    panel->postRemarkInfo("e.jpg");
    QTRY_COMPARE(m_service->count("updateorderpic"), 2);
    QCOMPARE(m_service->standIn.last("updateorderpic").field("picwidth"), QString("90"));
    waitIcons(panel.get());
}

// The photo information of an order of a million photos: the GUI never stalls while it
// is read, and the panel keeps the records that tell something, not one per photo.
void TestPhotoOperation::millionRecordsKeepGuiResponsive() {
    const int count = 1000000;
    const QByteArray body = studiodata::photoRecords(count);
    QVERIFY(body.size() < Net::kReplyLimit);
    auto panel = openPanel();
    waitIcons(panel.get());
    m_service->standIn->script("order", "getorderpic", Reply::text(body));

    GuiStallProbe probe;
    probe.start();
    loadWith(panel.get(), "成品");
    probe.stop();
    qInfo("longest GUI stall while a million records came: %.1f ms", probe.longestMs());
    // How short the stalls are is the bench's to tell (bench_responsiveness); here the panel
    // must not hang on the records.
    QVERIFY2(probe.longestMs() < 10000, qPrintable(QString("GUI stalled %1 ms").arg(probe.longestMs())));
    QCOMPARE(ImageData::getInstance()->findImage("b.jpg").getRect(), QRect(12, 30, 500, 400));
    QCOMPARE(panel->m_trialVideoPaths, QStringList{"/v/t.mp4"});
    QCOMPARE(ImageData::m_orderPicDescr.size(), 1);
    waitIcons(panel.get());
}

void TestPhotoOperation::moveLogBody() {
    auto panel = openPanel();
    panel->postImageLog("1", "b.jpg,d.jpg");
    QTRY_COMPARE(m_service->count("putMoveImg"), 1);
    const Request r = m_service->standIn.last("putMoveImg");
    QCOMPARE(r.fieldNames(), QStringList({"token", "order_photo_id", "shopid", "companyid", "uid", "type",
                                          "picpath", "order_sample_infoid"}));
    QCOMPARE(r.field("uid"), QString("5501"));
    QCOMPARE(r.field("type"), QString("1"));
    QCOMPARE(r.field("picpath"), QString("b.jpg,d.jpg"));

    // Failures of the log show nothing.
    m_service->standIn->script("order", "putMoveImg", Reply::httpError(500));
    m_service->standIn->script("order", "putMoveImg", Reply::fail("失败"));
    panel->postImageLog("2", "b.jpg");
    panel->postImageLog("2", "d.jpg");
    QTRY_COMPARE(m_service->count("putMoveImg"), 3);
    waitReplies(panel.get());
    QVERIFY(m_boxes->shown().isEmpty());
}

void TestPhotoOperation::demoKeepsCropsAndMoveLog() {
    // The demo studio answers the whole chain and keeps what the client sends.
    m_service.reset();
    StandInFixture demo(true, m_dir->path() + "/demo");
    Config::orderPhotoId = standin::DemoStudio::demoOrderPhotoIds().first();
    auto panel = openPanel();
    ImageData* store = ImageData::getInstance();
    QCOMPARE(OrderPaths::orderBase(), demo.studio()->orderFolder(Config::orderPhotoId));
    QVERIFY(store->seleCount() > 4);
    QCOMPARE(store->findImage("DSC_0002.jpg").getRect(), QRect(120, 80, 600, 400));
    QCOMPARE(store->findImage("DSC_0004.jpg").getShape(), true);
    QCOMPARE(store->findImage("DSC_0004.jpg").getRemark(), QString("已有1个标注"));

    QVERIFY(store->setIterator("DSC_0003.jpg", SeleAll));
    store->getIterator()->setRect(QRect(5, 6, 300, 200), true);
    panel->postCurrentClipInfo();
    QTRY_COMPARE(
        demo.studio()->orderPicRecord(Config::orderPhotoId, "DSC_0003.jpg").value("picwidth").toString(),
        QString("300"));
    panel->postImageLog("1", "DSC_0001.jpg,DSC_0003.jpg");
    QTRY_COMPARE(demo.studio()->moveLog().size(), 1);
    QCOMPARE(demo.studio()->moveLog().first().toObject().value("picpath").toString(),
             QString("DSC_0001.jpg,DSC_0003.jpg"));

    // The kept crop comes back with the next album load.
    store->getIterator()->setRect(Image().getRect(), false);
    loadWith(panel.get(), "成品");
    QCOMPARE(store->findImage("DSC_0003.jpg").getRect(), QRect(5, 6, 300, 200));
    QCOMPARE(store->findImage("DSC_0003.jpg").getShape(), true);
    QVERIFY(m_boxes->shown().isEmpty());
    panel.reset();
    store->clearAll();
}

// ---------------------------------------------------------------- icons

void TestPhotoOperation::iconsArriveOnOwnPool() {
    auto panel = openPanel();
    QVERIFY(panel->iconPool() != QThreadPool::globalInstance());
    QCOMPARE(panel->iconTotal(), kFine.size());
    waitIcons(panel.get());
    QCOMPARE(panel->iconDone(), kFine.size());
    for (int i = 0; i < panel->listWidget()->count(); ++i) {
        QListWidgetItem* item = panel->listWidget()->item(i);
        QVERIFY2(!item->icon().isNull(), qPrintable(item->toolTip()));
        QCOMPARE(item->sizeHint(), QSize(100, 101));
        QCOMPARE(item->text(), QString());
        // The icons were made from the 200-pixel copies, which now exist.
        QVERIFY(QFileInfo::exists(OrderPaths::fineThumb100Dir() + item->toolTip()));
    }
    QVERIFY(panel->progressWindow()->isHidden());
    QCOMPARE(panel->listWidget()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // With names shown the items carry the name and are taller.
    Config::isShowThumbName = true;
    panel->refreshThumb(true);
    QCOMPARE(panel->listWidget()->item(0)->text(), QString("a.jpg"));
    QCOMPARE(panel->listWidget()->item(0)->sizeHint(), QSize(100, 130));
    QCOMPARE(panel->listWidget()->selectionMode(), QAbstractItemView::NoSelection);
    waitIcons(panel.get());
    QCOMPARE(panel->listWidget()->selectionMode(), QAbstractItemView::ExtendedSelection);

    // "刷新缩略图" finds the selected photos by their tool tips and remakes their files.
    QFile::remove(OrderPaths::fineThumbDir() + "c.jpg");
    panel->clickSwitchView();
    panel->listWidget()->item(2)->setSelected(true);
    panel->refreshAction()->trigger();
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QTRY_VERIFY(QFileInfo::exists(OrderPaths::fineThumbDir() + "c.jpg"));
}

void TestPhotoOperation::iconSlotPlacesByPhotoName() {
    auto panel = openPanel();
    waitIcons(panel.get());
    QListWidget* list = panel->listWidget();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setIcon(QIcon());
    PhotoIconSink* sink = panel->iconSink();
    QVERIFY(sink);

    // a.jpg leaves the list: every later photo moves up one row.
    panel->removeListItem({"a.jpg"});
    QCOMPARE(itemNames(list), kFine.mid(1));

    // The job made for c.jpg (index 2) delivers exactly as a job does: queued.
    const auto deliver = [](auto* receiver, int index, const QPixmap& pic, int type) {
        return QMetaObject::invokeMethod(
            receiver, [receiver, index, pic, type]() { receiver->updateThumbIcon(index, pic, type); },
            Qt::QueuedConnection);
    };
    QVERIFY(deliver(sink, 2, solid(Qt::red), int(SELE)));
    QTRY_VERIFY(!list->item(1)->icon().isNull());  // c.jpg now stands at row 1
    QVERIFY(list->item(2)->icon().isNull());       // d.jpg, now at the old index 2, gets nothing

    // The panel's own slot takes the same call for the list as its last rebuild made it.
    QVERIFY(deliver(panel.get(), 4, solid(Qt::blue), int(SELE)));
    QTRY_VERIFY(!list->item(3)->icon().isNull());  // e.jpg
    QCOMPARE(list->item(3)->icon().pixmap(20, 20).toImage().pixelColor(5, 5), QColor(Qt::blue));

    // An icon for another album, or for an index outside the batch, is dropped.
    QVERIFY(deliver(panel.get(), 3, solid(Qt::green), int(UNUSED)));
    QVERIFY(deliver(panel.get(), 40, solid(Qt::green), int(SELE)));
    QCoreApplication::sendPostedEvents();
    QVERIFY(list->item(2)->icon().isNull());
}

void TestPhotoOperation::staleIconsDropped() {
    auto panel = openPanel();
    waitIcons(panel.get());
    QPointer<PhotoIconSink> old = panel->iconSink();
    QVERIFY(old);

    // The 汰片 album replaces the batch: jobs still running for the 成品 album deliver
    // to a receiver that no longer exists.
    loadWith(panel.get(), "汰片");
    QVERIFY(old.isNull());
    QVERIFY(panel->iconSink());
    waitIcons(panel.get());
    QCOMPARE(panel->iconDone(), kRejected.size());
    QCOMPARE(panel->iconTotal(), kRejected.size());

    // An icon of the 成品 album arriving through the panel now is dropped and not counted.
    QListWidget* list = panel->listWidget();
    list->item(0)->setIcon(QIcon());
    PhotoOperation* shown = panel.get();
    const QPixmap red = solid(Qt::red);
    QVERIFY(QMetaObject::invokeMethod(
        shown, [shown, red]() { shown->updateThumbIcon(0, red, int(SELE)); }, Qt::QueuedConnection));
    QCoreApplication::sendPostedEvents();
    QVERIFY(list->item(0)->icon().isNull());
    QCOMPARE(panel->iconDone(), kRejected.size());
}

// The album's folders are listed off the GUI thread. A listing is shown only while it
// still tells the truth: not after another album was asked for, nor after a photo moved
// between the folders while it was on its way.
void TestPhotoOperation::listingShownOnlyWhileCurrent_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<int>("album");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("another album asked for")
        << "design" << int(DesignModel) << QStringList{"d1.jpg", "d2.jpg"};
    QTest::newRow("a photo moved out")
        << "move" << int(FineModel) << QStringList{"b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
}

void TestPhotoOperation::listingShownOnlyWhileCurrent() {
    QFETCH(QString, meanwhile);
    QFETCH(int, album);
    QFETCH(QStringList, shown);
    auto panel = openPanel();
    waitIcons(panel.get());
    QSignalSpy loads(panel.get(), &PhotoOperation::sendPhotoModel);
    panel->changeAlbum(FineModel);
    QVERIFY(panel->isListing());
    // The listing is made; its result waits in the event queue.
    QVERIFY(panel->listingPool()->waitForDone(kHangLimitMs));
    if (meanwhile == "design")
        panel->changeAlbum(DesignModel);
    else
        QCOMPARE(ImageData::getInstance()->fineImageToDeleted({"a.jpg"}), QStringList{"a.jpg"});
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isListing(), 10000);
    QCOMPARE(loads.count(), 1);
    QCOMPARE(loads.first().at(1).toInt(), album);
    QCOMPARE(namesOf(panel->shownList()), shown);
    QTRY_COMPARE(itemNames(panel->listWidget()), shown);
    QTRY_COMPARE(columnTexts(panel->tableModel(), 0), shown);
    waitIcons(panel.get());
}

void TestPhotoOperation::globalPoolNeverCleared() {
    auto panel = openPanel();
    waitIcons(panel.get());
    QThreadPool* global = QThreadPool::globalInstance();
    const int previousMax = global->maxThreadCount();
    global->setMaxThreadCount(1);
    QSemaphore gate;
    std::atomic<bool> queuedRan{false};
    global->start([&gate]() { gate.acquire(); });
    global->start([&queuedRan]() { queuedRan = true; });  // waits in the queue

    panel->refreshThumb(true);
    loadWith(panel.get(), "照片");
    gate.release();
    QVERIFY(global->waitForDone(kHangLimitMs));
    global->setMaxThreadCount(previousMax);
    QVERIFY(queuedRan);
    waitIcons(panel.get());
}

void TestPhotoOperation::emptyAlbumStartsNoJob() {
    QDir(m_order + "设计").removeRecursively();
    QDir().mkpath(m_order + "设计");
    auto panel = openPanel();
    waitIcons(panel.get());
    loadWith(panel.get(), "设计");
    QCOMPARE(panel->iconTotal(), 0);
    QCOMPARE(panel->iconDone(), 0);
    QCOMPARE(panel->iconPool()->activeThreadCount(), 0);
    QCOMPARE(panel->listWidget()->count(), 0);
    QCOMPARE(panel->albumLabel()->text(), QString("当前相册：设计(0)"));
    QVERIFY(panel->progressWindow()->isHidden());
    QCOMPARE(panel->listWidget()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

// A rejected photo that a product still uses shows its uses in the 汰片 album, like any
// used photo, and follows the products while the album is shown.
void TestPhotoOperation::usedRejectedPhotoShowsItsUses() {
    ProductData::m_products = {productUsing({"a.jpg", "y.jpg"}), productUsing({"y.jpg"})};
    auto panel = openPanel();
    loadWith(panel.get(), "汰片");
    QCOMPARE(columnTexts(panel->tableModel(), 0), kRejected);
    QCOMPARE(columnTexts(panel->tableModel(), 1), QStringList({"", "用1用2", ""}));
    QCOMPARE(panel->shownList().at(1).useCount(), 2);

    panel->updateUsesByName({productUsing({"z.jpg"})});
    QCOMPARE(columnTexts(panel->tableModel(), 1), QStringList({"", "", "用1"}));
    waitIcons(panel.get());
}

void TestPhotoOperation::removeListItem() {
    auto panel = openPanel();
    waitIcons(panel.get());
    QListWidget* list = panel->listWidget();

    // Removing the last item of several makes the first one current.
    panel->removeListItem({"f.jpg"});
    QCOMPARE(itemNames(list), kFine.mid(0, 5));
    QCOMPARE(list->currentRow(), 0);
    // Names that are not in the list are skipped; the others go.
    panel->removeListItem({"b.jpg", "zz.jpg", "c.jpg"});
    QCOMPARE(itemNames(list), QStringList({"a.jpg", "d.jpg", "e.jpg"}));
    // As many names as items, but not all of them in the list: only the named ones go.
    panel->removeListItem({"a.jpg", "q.jpg", "r.jpg"});
    QCOMPARE(itemNames(list), QStringList({"d.jpg", "e.jpg"}));
    // Every item named: the list is cleared.
    panel->removeListItem({"e.jpg", "d.jpg"});
    QCOMPARE(list->count(), 0);
}

void TestPhotoOperation::tableTextsAndNarrowColumns() {
    auto panel = openPanel();
    ImageData* store = ImageData::getInstance();
    QList<Image>& fine = store->getSeleImages();
    fine[0].setRect(QRect(0, 0, 1, 300), false);
    fine[1].setRect(QRect(0, 0, 300, 1), false);
    fine[2].setRect(QRect(3, 4, 2, 2), true);
    fine[3].setRect(QRect(3, 4, 250, 100), true);
    panel->refreshWholeTable();
    QCOMPARE(columnTexts(panel->tableModel(), 3),
             QStringList({"", "", "宽：2||高：2", "宽：250||高：100", "", ""}));
    QCOMPARE(panel->tableModel()->horizontalHeaderItem(2)->text(), QString("调修要求"));

    // Every column shows its header and texts whole ("宽：250||高：100" too), and the
    // table is wide enough for all of them.
    QTableView* table = panel->tableView();
    int columns = 0;
    for (int c = 0; c < 4; ++c) {
        QVERIFY2(table->columnWidth(c) >= ColumnFit::neededWidth(table, c), qPrintable(QString::number(c)));
        QVERIFY(ColumnFit::neededWidth(table, c) > 22);
        columns += table->columnWidth(c);
    }
    QVERIFY(table->minimumWidth() >= columns);
    const int nameWidth = table->columnWidth(0);

    // A column dragged to 22 pixels disappears; one of 23 stays.
    table->setColumnWidth(1, 22);
    table->setColumnWidth(2, 23);
    QCOMPARE(table->columnWidth(1), 0);
    QCOMPARE(table->columnWidth(2), 23);
    QCOMPARE(table->columnWidth(0), nameWidth);
    // The same on a repaint of the panel.
    table->horizontalHeader()->blockSignals(true);
    table->setColumnWidth(3, 10);
    table->horizontalHeader()->blockSignals(false);
    QCOMPARE(table->columnWidth(3), 10);
    QPaintEvent paint(panel->rect());
    QCoreApplication::sendEvent(panel.get(), &paint);
    QCOMPARE(table->columnWidth(3), 0);
    QCOMPARE(table->columnWidth(2), 23);
}

void TestPhotoOperation::highlightStaysOnCurrentPhoto_data() {
    QTest::addColumn<bool>("iconList");
    QTest::addColumn<bool>("fullScreen");  // else "确认" in the crop
    QTest::newRow("table, crop confirmed") << false << false;
    QTest::newRow("table, full-screen view left on another photo") << false << true;
    QTest::newRow("icon list, crop confirmed") << true << false;
    QTest::newRow("icon list, full-screen view left on another photo") << true << true;
}

void TestPhotoOperation::highlightStaysOnCurrentPhoto() {
    QFETCH(bool, iconList);
    QFETCH(bool, fullScreen);
    auto panel = openPanel();
    QTableView* table = panel->tableView();
    QListWidget* list = panel->listWidget();
    if (iconList)
        panel->clickSwitchView();
    // The user picks the third photo.
    if (iconList) {
        list->setCurrentItem(list->item(2), QItemSelectionModel::ClearAndSelect);
        emit list->itemClicked(list->item(2));
    } else {
        table->setCurrentIndex(panel->tableModel()->index(2, 0));
    }
    ImageData* store = ImageData::getInstance();
    QCOMPARE(store->getIterator()->getName(), kFine.at(2));

    QString expected = kFine.at(2);
    QSignalSpy shown(panel.get(), &PhotoOperation::SendImage);
    if (fullScreen) {
        // Stepped on in the full-screen view, then left it: the workspace refreshes the
        // panel as the view closes.
        store->setCurrentIndex(4, SeleAll);
        expected = kFine.at(4);
        panel->removeListItem(QStringList());
        panel->refreshWholeTable();
    } else {
        // "确认" in the crop: the frame is kept and the workspace posts it.
        store->getIterator()->setRect(QRect(10, 10, 200, 100), false);
        panel->postCurrentClipInfo();
        waitReplies(panel.get());
        QCOMPARE(columnTexts(panel->tableModel(), 3).at(2), QString("宽：200||高：100"));
    }
    const int row = kFine.indexOf(expected);
    if (iconList) {
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->toolTip(), expected);
        QCOMPARE(list->selectedItems().size(), 1);
        QCOMPARE(list->selectedItems().first()->toolTip(), expected);
    } else {
        QTRY_COMPARE(table->currentIndex().row(), row);
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().row(), row);
    }
    // The photo was current already: the highlight asks the large view for nothing.
    QCOMPARE(store->getIterator()->getName(), expected);
    QCOMPARE(shown.count(), 0);
}

void TestPhotoOperation::sortDots_data() {
    QTest::addColumn<int>("sort");
    QTest::addColumn<QString>("dots");
    QTest::newRow("0") << 0 << ".";
    QTest::newRow("1") << 1 << "..";
    QTest::newRow("2") << 2 << "...";
    QTest::newRow("5") << 5 << ".";
}

void TestPhotoOperation::sortDots() {
    QFETCH(int, sort);
    QFETCH(QString, dots);
    m_service->standIn->script("order", "getorderpic", Reply::fail("x"));
    PhotoOperation panel;
    Config::photoSort = sort;
    panel.updateSortDots();
    QCOMPARE(panel.sortLabel()->text(), dots);
    QTRY_COMPARE(m_boxes->count(), 1);
}

void TestPhotoOperation::namesShowAsPlainText() {
    // A file name that begins with a tag: the icon's tool tip and the table show the
    // name itself, never rendered as HTML.
    const QString name = "<h1>a.jpg";
    QVERIFY(QFile::copy(m_order + "成品/a.jpg", m_order + "成品/" + name));
    auto panel = openPanel();
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    QListWidget* list = panel->listWidget();
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->toolTip() == name)
            item = list->item(i);
    }
    QVERIFY(item);
    list->scrollToItem(item);
    const QPoint at = list->visualItemRect(item).center();
    QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &help);
    QTRY_VERIFY(QToolTip::isVisible());
    const QString tip = QToolTip::text();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText(), name);
    QToolTip::hideText();
}

QTEST_MAIN(TestPhotoOperation)
#include "tst_photooperation.moc"
