// The album panel's hot keys and moves against a fixture order and the stand-in: the
// key table (key, modifiers, album, lock), rejecting and restoring in table and icon
// mode with the next photo made current, the use check, the questions, the move log,
// failed moves, the design and raw deletions, comparison and icon stepping.
#include "albumlists.h"
#include "boxrecorder.h"
#include "config.h"
#include "dropbutton.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "movicedialog.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "serverpath.h"
#include "standinfixture.h"
#include "tempfolder.h"
#include "workspace/photooperation.h"

#include <QAction>
#include <QDir>
#include <QListWidget>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

namespace {

using Albums = QMap<QString, QStringList>;

// Pads the number to two digits, so numbered("f", 10) gives f00.jpg to f09.jpg. The padding keeps
// name order equal to number order for up to 100 names; a 101st, g100.jpg, would sort between
// g10.jpg and g11.jpg and upset the comparisons with folder listings, which are sorted by name.
QStringList numbered(const QString& stem, int count) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << QStringLiteral("%1%2.jpg").arg(stem).arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

const QStringList kFine = numbered("f", 10);
// The first ten names are the same as in kFine, and f10.jpg and f11.jpg exist in the raw album
// alone. The overlap is needed by rejectDroppedWhenAlbumChanged, where a finished photo's name
// must also be found in the raw album.
const QStringList kRaw = numbered("f", 12);
// The rejected, design and rejected design albums use stems of their own, so a photo moved between
// albums does not meet a file of the same name unless a test sets that up.
const QStringList kRejected{"r00.jpg", "r01.jpg", "r02.jpg"};
const QStringList kDesign{"d00.jpg", "d01.jpg", "d02.jpg"};
const QStringList kDesignRejected{"x00.jpg", "x01.jpg"};

// Lists plain files sorted by name, so expected lists must be sorted too. Folders are left out,
// which lets failedMoveStaysAndIsNotLogged put a folder in an album without changing this list. A
// folder that does not exist gives an empty list, just like an empty one.
QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Gives the names in the order the model shows them, so comparing with it checks the order as well
// as the content. Each row must have an item in column 0, because the item is used without a null
// check.
QStringList column0(QStandardItemModel* model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->item(r, 0)->text();
    return out;
}

// Sets the photo list alone and leaves the other fields at their defaults; the photo names are
// what the use check is tested with.
Product productUsing(const QStringList& names) {
    Product p;
    p.picpath = names;
    return p;
}

}  // namespace

class TestPhotoOperationKeys : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyTable_data();
    void keyTable();
    void shiftShowsNumberLabel();

    void rejectSelectsNext_data();
    void rejectSelectsNext();
    void usedPhotoBlocksSelection_data();
    void usedPhotoBlocksSelection();
    void rejectQuestion_data();
    void rejectQuestion();
    void dropsThatDoNothing_data();
    void dropsThatDoNothing();
    void restore_data();
    void restore();
    void restoreEmptyList_data();
    void restoreEmptyList();
    void restoreDesign();
    void failedMoveStaysAndIsNotLogged();
    void rejectActsOnPhotosItStartedWith();
    void rejectDroppedWhenAlbumChanged();
    void batchRunsOnWorkerAndDiskAgrees_data();
    void batchRunsOnWorkerAndDiskAgrees();
    void closeDuringBatchNeverWaits();

    void deleteDesignPhotos_data();
    void deleteDesignPhotos();
    void deleteRawPhotos();
    void compareSelected();
    void iconStepping();

private:
    // A panel whose finished album has loaded; the reject animation is stood in for by a
    // queued call of the panel's second half.
    std::unique_ptr<PhotoOperation> openPanel(int rows = -1);
    // Clicks the album's button and waits until its photos have been handed over.
    void loadAlbum(PhotoOperation* panel, const QString& button);
    void setListMode(PhotoOperation* panel, bool list);
    // Replaces the selection in the view now in use with the named photos, without making one of
    // them current.
    void select(PhotoOperation* panel, const QStringList& names);
    // The batch of moves under way has been reported and shown.
    void settle(PhotoOperation* panel);
    QList<Request> moveLog() { return m_standIn->server().requests("putMoveImg"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    // Path of the order folder. Album names are appended to it directly, as in m_order + "成品", so
    // it has to end with a separator.
    QString m_order;
};

void TestPhotoOperationKeys::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_order = fixtures::makeOrderFolder(m_dir->path() + "/order", Albums{{"照片", kRaw},
                                                                         {"成品", kFine},
                                                                         {"汰片", kRejected},
                                                                         {"设计", kDesign},
                                                                         {"设计汰片", kDesignRejected}});
    m_standIn = std::make_unique<StandInFixture>();
    QVERIFY(m_standIn->isRunning());
    // The route below captures this local copy by value, so its handler holds the path itself and
    // does not reach into the test object.
    const QString order = m_order;
    // This request marks the start of the loading chain: keyTable counts it to tell a real reload
    // from a key that only changed the panel.
    m_standIn->server().route("order", "getorderpic", [](const Request&) { return Reply::ok(); });
    m_standIn->server().route("order", "getpicpath", [order](const Request&) {
        return Reply::ok({{"picpath", order}});
    });
    m_standIn->server().route("order", "putMoveImg", [](const Request&) { return Reply::ok(); });
    m_standIn->server().route("Ordernew", "del_photo", [](const Request&) { return Reply::ok(); });
    m_boxes = std::make_unique<BoxRecorder>();
    // Points at a file in the temporary folder that the fixture does not create, so no path
    // settings of the machine running the test come in. cleanup takes the setting back.
    ServerPath::setConfigFile(m_dir->path() + "/no-paths.ini");

    // These ids come back in the move log: rejectSelectsNext expects 50001 as order_photo_id and
    // 5501 as uid, so a change here has to be made there too.
    Config::orderPhotoId = "50001";
    Config::shopId = "12";
    Config::companyId = "301";
    Config::orderSampleInfoId = "140001";
    Config::managerId = "5501";
    // The starting point from which keyTable measures changes: photo sort 0 turns into "sort 1",
    // hidden names into "names true". With the warnings off, a move that shows a box is doing so
    // for another reason than the general question.
    Config::isLocked = false;
    Config::photoSort = 0;
    Config::isShowThumbName = false;
    Config::isDelWarn = false;
    Config::isRecoverWarn = false;
    Config::isDelDesignPhoto = true;
    Config::isDelDesignPrompt = false;
    Config::taipianSorting = "编号排序";
    // keyTable asks the panel for seven album buttons by name and uses each without a null check,
    // so the buttons are switched on for the whole class.
    Config::showRawButton = Config::showDeleteButton = Config::showDesignButton = true;
    Config::showModelButton = Config::selectedButton = Config::notSelectedButton = true;
    Config::refreshButton = Config::displayNumber = true;
    Config::showN8Buttons = Config::isHaveTestVideo = Config::isHaveJingxiuVideo = false;
    Config::showFurnitureButton = Config::showFabricationButton = Config::showContrastButton = "1";
    // Hot keys, products and photo descriptions are static and outlive a panel, so leftovers of an
    // earlier row would otherwise change what a key does or whether a photo counts as used.
    Config::resetHotKeys();
    ProductData::m_products.clear();
    ImageData::m_orderPicDescr.clear();
}

void TestPhotoOperationKeys::cleanup() {
    ServerPath::setConfigFile(QString());
    m_boxes.reset();
    m_standIn.reset();
    ImageData::getInstance()->clearAll();
    ProductData::m_products.clear();
    Config::resetHotKeys();
    QVERIFY(dropTemporaryDir(m_dir));
}

// A negative count means the untouched fixture, ten finished photos. A test that adds finished
// photos passes its own number, such as 110 for the batch of a hundred rejects, since the wait is
// for that exact row count.
std::unique_ptr<PhotoOperation> TestPhotoOperationKeys::openPanel(int rows) {
    if (rows < 0)
        rows = kFine.size();
    auto panel = std::make_unique<PhotoOperation>();
    PhotoOperation* p = panel.get();
    // The queued connection makes the move start from the event loop, after the key handler has
    // returned. That is why tests can count showCryPicture right after a key press and must wait
    // before looking for the moved files.
    connect(p, &PhotoOperation::showCryPicture, p, &PhotoOperation::deletePhotoSlot, Qt::QueuedConnection);
    panel->resize(600, 800);
    panel->show();
    // The QTRY macro leaves with a plain return when it fails, which does not compile in a
    // function that returns a pointer. The lambda gives it a void function to return from; the
    // panel is then returned even if the rows did not arrive.
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(p->tableModel()->rowCount(), rows, 10000); }();
    return panel;
}

// The connection is made before the click, so a hand-over during the click itself is counted too.
// The wait is for exactly one, so an album handed over twice before the count is read fails here.
void TestPhotoOperationKeys::loadAlbum(PhotoOperation* panel, const QString& button) {
    int loads = 0;
    auto c = connect(panel, &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });
    panel->button(button)->click();
    QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 10000);
    disconnect(c);
}

// clickSwitchView toggles, so it is called just when the mode differs; otherwise asking for the
// current mode would leave it. The two waits differ: the first is for the icon workers to end, the
// second runs the event loop until the count of finished icons reaches the total.
void TestPhotoOperationKeys::setListMode(PhotoOperation* panel, bool list) {
    if (panel->isListMode() != list)
        panel->clickSwitchView();
    // The icon list takes a selection once its icons are in.
    QVERIFY(panel->iconPool()->waitForDone(kHangLimitMs));
    QTRY_COMPARE(panel->iconDone(), panel->iconTotal());
}

// Both views are cleared first, so no selection from the other mode is left behind. A row number
// found in the model is used for the icon list as well, which holds as long as both list the
// photos in the same order.
void TestPhotoOperationKeys::select(PhotoOperation* panel, const QStringList& names) {
    panel->tableView()->clearSelection();
    panel->listWidget()->clearSelection();
    for (const QString& name : names) {
        // The row is looked up by name at each step, because rows shift after a move. A name that
        // is not in the model gives -1 and fails with that name in the message; value(0) on an
        // empty album ends here as well, as an empty name.
        const int row = column0(panel->tableModel()).indexOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        if (panel->isListMode()) {
            // Adds to the selection in both branches; a selecting call that replaced it would
            // leave the last name alone.
            panel->listWidget()->item(row)->setSelected(true);
        } else {
            panel->tableView()->selectionModel()->select(
                panel->tableModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
}

// The order matters: the batch ends first, then the listing worker it may have started, and then
// the events these posted are delivered. It covers a batch that has already begun. After a reject
// the queued second half may not have run yet, so isMoving() can still be false; a test of a
// reject also waits for a result of the move.
void TestPhotoOperationKeys::settle(PhotoOperation* panel) {
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isMoving(), 10000);
    // The reload's folders are reset on the listing worker before its album is asked for.
    QVERIFY(panel->listingPool()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
}

// ---------------------------------------------------------------- the key table

void TestPhotoOperationKeys::keyTable_data() {
    QTest::addColumn<QString>("album");  // the button whose album is loaded first
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("locked");
    // "" built-in keys; "design ctrl+D", "raw ctrl+F1": that slot changed; "pending raw",
    // "pending fine": that album requested while the other is still shown
    QTest::addColumn<QString>("hotKeys");
    // What the key must cause, in the order keyTable collects it: request, checked, produce, list,
    // sort, names, taipian, reject, restore, design, tip, box. The lists are compared joined, so
    // an effect in another order fails. An empty list means that none of these may happen.
    QTest::addColumn<QStringList>("effects");

    // The modifier and key columns are of type int, so the enums are converted here and converted
    // back when the key is pressed.
    const int none = int(Qt::NoModifier);
    const int ctrl = int(Qt::ControlModifier);
    const int alt = int(Qt::AltModifier);
    // The return type is written out because a plain lambda would return the row by value; the
    // values streamed in must reach the row Qt Test keeps.
    auto row = [](const char* name) -> QTestData& { return QTest::newRow(name); };

    // The number after "request" is the album the panel then waits for: 0 raw, 1 finished, 2
    // rejected, 3 design. These rows start from another album, so that the checked button changes
    // visibly.
    row("F1 raw album") << "成品" << int(Qt::Key_F1) << none << false << ""
                        << QStringList{"request 0", "checked 照片"};
    // A slot without a modifier still answers when Ctrl is held. The rows at the end show the
    // opposite for a slot that has one.
    row("F1 with Ctrl, slot without modifier")
        << "成品" << int(Qt::Key_F1) << ctrl << false << "" << QStringList{"request 0", "checked 照片"};
    row("F2 finished album") << "汰片" << int(Qt::Key_F2) << none << false << ""
                             << QStringList{"request 1", "checked 成品"};
    row("F3 rejected album") << "成品" << int(Qt::Key_F3) << none << false << ""
                             << QStringList{"request 2", "checked 汰片"};
    row("F6 design album") << "成品" << int(Qt::Key_F6) << none << false << ""
                           << QStringList{"request 3", "checked 设计"};
    // The album shown is loaded again, so there is a request but no change of the checked button.
    row("F5 reload") << "成品" << int(Qt::Key_F5) << none << false << "" << QStringList{"request 1"};
    row("F4 products in finished") << "成品" << int(Qt::Key_F4) << none << false << ""
                                   << QStringList{"produce true"};
    row("F4 elsewhere") << "汰片" << int(Qt::Key_F4) << none << false << "" << QStringList();
    row("F11 switch view") << "成品" << int(Qt::Key_F11) << none << false << "" << QStringList{"list true"};
    // Reloading the rejected album closes the products pane.
    row("F12 sort") << "汰片" << int(Qt::Key_F12) << none << false << ""
                    << QStringList{"produce false", "sort 1"};
    row("F7 names in finished") << "成品" << int(Qt::Key_F7) << none << false << ""
                                << QStringList{"names true"};
    // The same key that switches names in the finished album changes the order of the rejected
    // one. The lock does not stop it, as the next row shows, since no photo is moved.
    row("F7 rejected order") << "汰片" << int(Qt::Key_F7) << none << false << ""
                             << QStringList{"produce false", "taipian 创建日期排序"};
    row("F7 rejected order, locked") << "汰片" << int(Qt::Key_F7) << none << true << ""
                                     << QStringList{"produce false", "taipian 创建日期排序"};

    row("Delete in finished") << "成品" << int(Qt::Key_Delete) << none << false << ""
                              << QStringList{"reject 1"};
    row("Delete in finished, locked") << "成品" << int(Qt::Key_Delete) << none << true << "" << QStringList();
    // The refusal is the same with and without the lock, so it is decided before the lock matters.
    row("Delete in raw") << "照片" << int(Qt::Key_Delete) << none << false << ""
                         << QStringList{"box 无权限删除，请和后台管理员联系"};
    row("Delete in raw, locked") << "照片" << int(Qt::Key_Delete) << none << true << ""
                                 << QStringList{"box 无权限删除，请和后台管理员联系"};
    // With one album shown and another requested, Delete is refused as soon as either of the two
    // is the raw album. The shared file names would otherwise let a key meant for one album act on
    // the other.
    row("Delete in finished, raw requested")
        << "成品" << int(Qt::Key_Delete) << none << false << "pending raw"
        << QStringList{"box 无权限删除，请和后台管理员联系"};
    row("Delete in raw, finished requested")
        << "照片" << int(Qt::Key_Delete) << none << false << "pending fine"
        << QStringList{"box 无权限删除，请和后台管理员联系"};
    row("F11 after Delete in raw") << "照片" << int(Qt::Key_F11) << none << false << ""
                                   << QStringList{"list true"};
    row("Delete in rejected") << "汰片" << int(Qt::Key_Delete) << none << false << "" << QStringList();
    // The photo leaves the design folder and a tip is shown; no box appears, because the design
    // prompt is off in init.
    row("Delete in design") << "设计" << int(Qt::Key_Delete) << none << false << ""
                            << QStringList{"design 1", "tip 删除完成"};
    row("Delete in design, locked") << "设计" << int(Qt::Key_Delete) << none << true << "" << QStringList();
    // F1 and F11 work elsewhere, so these two rows pin down that the design album leaves them
    // without effect.
    row("F1 in design does nothing") << "设计" << int(Qt::Key_F1) << none << false << "" << QStringList();
    row("F11 in design does nothing") << "设计" << int(Qt::Key_F11) << none << false << "" << QStringList();

    row("Return in rejected") << "汰片" << int(Qt::Key_Return) << none << false << ""
                              << QStringList{"restore 1"};
    row("Return in rejected, locked") << "汰片" << int(Qt::Key_Return) << none << true << "" << QStringList();
    row("Return in rejected design") << "设计汰片" << int(Qt::Key_Return) << none << false << ""
                                     << QStringList{"restore design 1"};
    // Return restores, so it has something to do in the two rejected albums and must stay without
    // effect in the albums photos are restored to.
    row("Return in design") << "设计" << int(Qt::Key_Return) << none << false << "" << QStringList();
    row("Return in finished") << "成品" << int(Qt::Key_Return) << none << false << "" << QStringList();

    // Stepping belongs to the icon mode and is tested in iconStepping; in table mode the arrows
    // cause none of the effects recorded here.
    row("Right in table mode") << "成品" << int(Qt::Key_Right) << none << false << "" << QStringList();
    row("Left in table mode") << "成品" << int(Qt::Key_Left) << none << false << "" << QStringList();
    row("unassigned key") << "成品" << int(Qt::Key_A) << none << false << "" << QStringList();

    row("Ctrl+D design key") << "成品" << int(Qt::Key_D) << ctrl << false << "design ctrl+D"
                             << QStringList{"request 3", "checked 设计"};
    // A slot that names a modifier needs exactly that one. D alone does not match Ctrl+D, and
    // further down neither Alt+F1 nor Ctrl+Alt+F1 matches Ctrl+F1, so containing Ctrl is not
    // enough.
    row("D alone, Ctrl+D design key")
        << "成品" << int(Qt::Key_D) << none << false << "design ctrl+D" << QStringList();
    row("Alt+F1, Ctrl+F1 raw key") << "成品" << int(Qt::Key_F1) << alt << false << "raw ctrl+F1"
                                   << QStringList();
    row("Ctrl+Alt+F1, Ctrl+F1 raw key")
        << "成品" << int(Qt::Key_F1) << (ctrl | alt) << false << "raw ctrl+F1" << QStringList();
    row("Ctrl+F1 raw key") << "成品" << int(Qt::Key_F1) << ctrl << false << "raw ctrl+F1"
                           << QStringList{"request 0", "checked 照片"};
}

// Takes the state before the key, presses it once, and writes down each difference as a short
// text. The texts are then compared with the row in one go, so an effect nobody expected fails as
// surely as a missing one.
void TestPhotoOperationKeys::keyTable() {
    QFETCH(QString, album);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, locked);
    QFETCH(QString, hotKeys);
    QFETCH(QStringList, effects);

    // Changed before the panel is opened, so the panel has the slot from its construction on.
    if (hotKeys == "design ctrl+D")
        Config::hotKeys[HotKeySlot::DesignAlbum] = {int(Qt::ControlModifier), Qt::Key_D};
    if (hotKeys == "raw ctrl+F1")
        Config::hotKeys[HotKeySlot::RawAlbum] = {int(Qt::ControlModifier), Qt::Key_F1};
    Config::taipianSorting = "编号排序";

    std::unique_ptr<PhotoOperation> panel = openPanel();
    if (album != "成品")
        loadAlbum(panel.get(), album);
    // Written straight into the panel, so that an album counts as requested while no load is
    // running that could finish and change the album shown. It happens before pendingBefore is
    // read, so it is not taken for an effect of the key.
    if (hotKeys == "pending raw")
        panel->m_pendingAlbum = RawModel;
    if (hotKeys == "pending fine")
        panel->m_pendingAlbum = FineModel;
    // Set after the album has loaded, so that the lock bears on the key alone and not on getting
    // there.
    Config::isLocked = locked;
    // Replies of the loading chain already handled are released first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // One photo selected, so that a move has something to move.
    select(panel.get(), {column0(panel->tableModel()).value(0)});

    const QStringList albumButtons{"照片", "成品", "汰片", "设计", "设计汰片", "已选", "未选"};
    // Gives the first checked button in the list above, or an empty text if none is checked.
    auto checkedButton = [&]() {
        for (const QString& b : albumButtons) {
            if (panel->button(b)->isChecked())
                return b;
        }
        return QString();
    };
    const QString checkedBefore = checkedButton();
    const int pendingBefore = panel->m_pendingAlbum;
    const bool namesBefore = Config::isShowThumbName;
    const int sortBefore = Config::photoSort;
    const bool listBefore = panel->isListMode();
    const int fineBefore = filesIn(m_order + "成品").size();
    const int designBefore = filesIn(m_order + "设计").size();
    // The spies are created after the album load, so what the load itself emitted is not counted.
    QSignalSpy produce(panel.get(), &PhotoOperation::producePhoto);
    QSignalSpy cry(panel.get(), &PhotoOperation::showCryPicture);
    // Opening the panel and loading another album have already sent such requests, so the key's
    // own is found as one more than this.
    const int chainsBefore = m_standIn->server().requests("getorderpic").size();

    QTest::keyClick(panel.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    settle(panel.get());
    // A key that loads the album shown again without the chain: its folders are listed
    // first.
    QTRY_VERIFY_WITH_TIMEOUT(!panel->isListing(), 5000);
    // What the key itself did to the products pane (a later album load closes it too).
    const QList<QList<QVariant>> produced = produce;

    QStringList seen;
    // A request of the loading chain is posted at once: its reply is pending.
    bool chain = false;
    // A reply is a child of the manager until it is deleted. Handled replies were deleted before
    // the key was pressed, since one of them would look like a new request here.
    for (QNetworkReply* reply : panel->manager()->findChildren<QNetworkReply*>())
        chain = chain || reply->url().query().contains("a=getorderpic");
    if (chain) {
        QTRY_COMPARE_WITH_TIMEOUT(m_standIn->server().requests("getorderpic").size(), chainsBefore + 1, 5000);
        seen << QStringLiteral("request %1").arg(panel->m_pendingAlbum);
    } else if (panel->m_pendingAlbum != pendingBefore) {
        // The requested album changed although no chain was started. No row of the table expects
        // this text, so it turns up just in a failure.
        seen << QStringLiteral("pending %1").arg(panel->m_pendingAlbum);
    }
    if (checkedButton() != checkedBefore)
        seen << "checked " + checkedButton();
    for (const QList<QVariant>& args : produced)
        seen << QStringLiteral("produce %1").arg(args.at(0).toBool() ? "true" : "false");
    if (panel->isListMode() != listBefore)
        seen << QStringLiteral("list %1").arg(panel->isListMode() ? "true" : "false");
    if (Config::photoSort != sortBefore)
        seen << QStringLiteral("sort %1").arg(Config::photoSort);
    if (Config::isShowThumbName != namesBefore)
        seen << QStringLiteral("names %1").arg(Config::isShowThumbName ? "true" : "false");
    if (Config::taipianSorting != "编号排序")
        seen << "taipian " + Config::taipianSorting;
    // The signal's first argument holds the photos to be rejected, one in this table. The wait
    // that follows lets the move finish before the folders are counted below and the panel is
    // closed.
    if (!cry.isEmpty()) {
        seen << QStringLiteral("reject %1").arg(cry.first().at(0).toStringList().size());
        QTRY_COMPARE_WITH_TIMEOUT(filesIn(m_order + "成品").size(), fineBefore - 1, 5000);
    }
    // Counts arrivals in the target folder, so the number is that of photos really moved, not of
    // photos asked for. The album is checked because a reject changes the same folder.
    if (album == "汰片" && filesIn(m_order + "成品").size() != fineBefore)
        seen << QStringLiteral("restore %1").arg(filesIn(m_order + "成品").size() - fineBefore);
    if (album == "设计汰片" && filesIn(m_order + "设计").size() != designBefore)
        seen << QStringLiteral("restore design %1").arg(filesIn(m_order + "设计").size() - designBefore);
    if (album == "设计" && filesIn(m_order + "设计").size() != designBefore)
        seen << QStringLiteral("design %1").arg(designBefore - filesIn(m_order + "设计").size());
    // The tip text is static and may be left from an earlier row, so the dialog has to exist among
    // this panel's children before the text is read.
    if (panel->findChild<MoviceDialog*>())
        seen << "tip " + MoviceDialog::m_tipText;
    for (const MsgBox::Shown& box : m_boxes->shown())
        seen << "box " + box.text;
    QCOMPARE(seen.join(" | "), effects.join(" | "));
    // The refusal to delete raw photos is the one box the table expects, so its title, missing
    // parent and single button can be checked for all rows at once.
    if (!m_boxes->shown().isEmpty()) {
        QCOMPARE(m_boxes->last().title, QString("警告"));
        QVERIFY(!m_boxes->last().hasParent);
        QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    }
}

// The large view's number label shows while Shift is held down.
void TestPhotoOperationKeys::shiftShowsNumberLabel() {
    // The label is reported by a signal, true on press and false on release. A complete click of
    // another key must add no third signal.
    std::unique_ptr<PhotoOperation> panel = openPanel();
    QSignalSpy label(panel.get(), &PhotoOperation::sign_sendPhotoViewPhotoNumLabVisable);
    QTest::keyPress(panel.get(), Qt::Key_Shift);
    QCOMPARE(label.count(), 1);
    QCOMPARE(label.last().at(0).toBool(), true);
    QTest::keyRelease(panel.get(), Qt::Key_Shift);
    QCOMPARE(label.count(), 2);
    QCOMPARE(label.last().at(0).toBool(), false);
    // Other releases leave it.
    QTest::keyClick(panel.get(), Qt::Key_A);
    QCOMPARE(label.count(), 2);
}

// ---------------------------------------------------------------- rejecting

void TestPhotoOperationKeys::rejectSelectsNext_data() {
    QTest::addColumn<bool>("listMode");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QString>("current");
    QTest::addColumn<int>("row");
    // Rows 3 and 4 leave, so f05.jpg moves up from row 5 to row 3 and becomes current there.
    QTest::newRow("table, rows 3 and 4") << false << QStringList{"f03.jpg", "f04.jpg"} << "f05.jpg" << 3;
    // Nothing follows the last two rows, so the choice goes back to the first photo at row 0.
    QTest::newRow("table, last two rows") << false << QStringList{"f08.jpg", "f09.jpg"} << "f00.jpg" << 0;
    QTest::newRow("table, first row") << false << QStringList{"f00.jpg"} << "f01.jpg" << 0;
    QTest::newRow("icons, rows 3 and 4") << true << QStringList{"f03.jpg", "f04.jpg"} << "f05.jpg" << 3;
    QTest::newRow("icons, last two rows") << true << QStringList{"f08.jpg", "f09.jpg"} << "f00.jpg" << 0;
    // With a gap in the selection the photo after the first rejected one counts: f03.jpg, which
    // moves up to row 2, and not f07.jpg after the second.
    QTest::newRow("icons, rows 2 and 6") << true << QStringList{"f02.jpg", "f06.jpg"} << "f03.jpg" << 2;
}

void TestPhotoOperationKeys::rejectSelectsNext() {
    QFETCH(bool, listMode);
    QFETCH(QStringList, selected);
    QFETCH(QString, current);
    QFETCH(int, row);

    std::unique_ptr<PhotoOperation> panel = openPanel();
    // The expected rows are worked out from kFine, so the panel must start in that order.
    QCOMPARE(column0(panel->tableModel()), kFine);
    setListMode(panel.get(), listMode);
    select(panel.get(), selected);
    QSignalSpy shown(panel.get(), &PhotoOperation::SendImage);
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    // The folders and views below are compared without further waiting, so the test relies on the
    // files being moved and the views being updated by the time the move log arrives.
    QTRY_COMPARE_WITH_TIMEOUT(moveLog().size(), 1, 5000);

    QStringList remaining = kFine;
    for (const QString& name : selected)
        remaining.removeAll(name);
    QCOMPARE(filesIn(m_order + "成品"), remaining);
    // Sorted again because filesIn lists by name, while the names were simply appended.
    QStringList rejected = kRejected + selected;
    rejected.sort();
    QCOMPARE(filesIn(m_order + "汰片"), rejected);
    QCOMPARE(column0(panel->tableModel()), remaining);
    QCOMPARE(panel->listWidget()->count(), remaining.size());
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), current);
    QVERIFY(!shown.isEmpty());
    // In icon mode the photo's name is read from the icon's tool tip. Both branches check that the
    // next photo is current and that it is the sole one selected.
    if (listMode) {
        QCOMPARE(panel->listWidget()->currentRow(), row);
        QCOMPARE(panel->listWidget()->selectedItems().size(), 1);
        QCOMPARE(panel->listWidget()->selectedItems().first()->toolTip(), current);
    } else {
        QCOMPARE(panel->tableView()->currentIndex().row(), row);
        QCOMPARE(panel->selectedImageNames(false), QStringList{current});
    }

    const Request log = moveLog().first();
    // Compares the fields in order, so an added, missing or reordered field fails.
    QCOMPARE(log.fieldNames(), QStringList({"token", "order_photo_id", "shopid", "companyid", "uid", "type",
                                            "picpath", "order_sample_infoid"}));
    // Type 1 stands for a reject and, in the restore test, 2 for a restore. The photos are joined
    // by commas in row order, here "f03.jpg,f04.jpg" for rows 3 and 4.
    QCOMPARE(log.field("type"), QString("1"));
    QCOMPARE(log.field("picpath"), selected.join(','));
    QCOMPARE(log.field("order_photo_id"), QString("50001"));
    QCOMPARE(log.field("uid"), QString("5501"));
    QCOMPARE(m_boxes->count(), 0);
}

void TestPhotoOperationKeys::usedPhotoBlocksSelection_data() {
    QTest::addColumn<bool>("listMode");
    QTest::newRow("table") << false;
    QTest::newRow("icons") << true;
}

void TestPhotoOperationKeys::usedPhotoBlocksSelection() {
    QFETCH(bool, listMode);
    // The first product uses none of the selected photos and the second uses one of the three. The
    // check therefore has to go through further products and photos, and a single hit blocks the
    // whole selection.
    ProductData::m_products = {productUsing({"zz.jpg"}), productUsing({"f01.jpg"})};
    std::unique_ptr<PhotoOperation> panel = openPanel();
    setListMode(panel.get(), listMode);
    select(panel.get(), {"f00.jpg", "f01.jpg", "f02.jpg"});
    QSignalSpy cry(panel.get(), &PhotoOperation::showCryPicture);
    QTest::keyClick(panel.get(), Qt::Key_Delete);

    QCOMPARE(m_boxes->texts(), QStringList{"照片已经被使用，不能删除！"});
    QCOMPARE(m_boxes->last().title, QString("提示"));
    QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
    QVERIFY(m_boxes->last().hasParent);
    // No signal means no animation and so no move later on; the unchanged folder alone would not
    // show that, as a move could still be queued.
    QCOMPARE(cry.count(), 0);
    QCOMPARE(filesIn(m_order + "成品"), kFine);
    QCOMPARE(panel->manager()->findChildren<QNetworkReply*>().size(), 0);  // no move log
}

void TestPhotoOperationKeys::rejectQuestion_data() {
    QTest::addColumn<bool>("warn");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("moves");
    QTest::newRow("no question") << false << int(QMessageBox::Yes) << QStringList() << true;
    QTest::newRow("asked, yes") << true << int(QMessageBox::Yes)
                                << QStringList{"确定要将选中的照片移至 汰片 吗？"} << true;
    QTest::newRow("asked, no") << true << int(QMessageBox::No)
                               << QStringList{"确定要将选中的照片移至 汰片 吗？"} << false;
}

void TestPhotoOperationKeys::rejectQuestion() {
    QFETCH(bool, warn);
    QFETCH(int, answer);
    QFETCH(QStringList, boxes);
    QFETCH(bool, moves);
    Config::isDelWarn = warn;
    std::unique_ptr<PhotoOperation> panel = openPanel();
    select(panel.get(), {"f04.jpg"});
    QSignalSpy cry(panel.get(), &PhotoOperation::showCryPicture);
    // The answer is set beforehand because the question is asked and answered within the emit
    // below.
    m_boxes->answer(QMessageBox::StandardButton(answer));
    // Photos dropped on the 汰片 button.
    auto* rejected = qobject_cast<DropButton*>(panel->button("汰片"));
    QVERIFY(rejected);
    emit rejected->dropMessage(ToDeleted);

    QCOMPARE(m_boxes->texts(), boxes);
    if (!boxes.isEmpty()) {
        QCOMPARE(m_boxes->last().title, QString("提示"));
        QCOMPARE(m_boxes->last().buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(m_boxes->last().defaultButton, QMessageBox::Yes);
    }
    // Can be read at once, since the signal is emitted during the drop and just the move behind it
    // is queued.
    QCOMPARE(cry.count(), moves ? 1 : 0);
    if (moves) {
        QCOMPARE(cry.first().at(0).toStringList(), QStringList{"f04.jpg"});
        QTRY_VERIFY_WITH_TIMEOUT(!filesIn(m_order + "成品").contains("f04.jpg"), 5000);
    } else {
        // Gives a wrongly queued move its chance to run before the folder is compared.
        QCoreApplication::processEvents();
        QCOMPARE(filesIn(m_order + "成品"), kFine);
    }
}

void TestPhotoOperationKeys::dropsThatDoNothing_data() {
    QTest::addColumn<QString>("album");
    QTest::addColumn<int>("use");
    QTest::newRow("finished on 成品") << "成品" << int(ToFine);
    QTest::newRow("rejected on 汰片") << "汰片" << int(ToDeleted);
    QTest::newRow("design on 汰片") << "设计" << int(ToDeleted);
    QTest::newRow("design on 成品") << "设计" << int(ToFine);
    QTest::newRow("rejected design on 汰片") << "设计汰片" << int(ToDeleted);
    QTest::newRow("raw on 汰片") << "照片" << int(ToDeleted);
    QTest::newRow("raw on 成品") << "照片" << int(ToFine);
}

void TestPhotoOperationKeys::dropsThatDoNothing() {
    QFETCH(QString, album);
    QFETCH(int, use);
    std::unique_ptr<PhotoOperation> panel = openPanel();
    if (album != "成品")
        loadAlbum(panel.get(), album);
    // Takes the second photo; the smallest album here, the rejected design one, has two.
    select(panel.get(), {column0(panel->tableModel()).value(1)});
    // The five folders in a fixed order, listed again the same way after the drop, so it does not
    // matter between which of them a wrong move would go.
    const QStringList before = filesIn(m_order + "成品") + filesIn(m_order + "汰片") +
                               filesIn(m_order + "设计") + filesIn(m_order + "设计汰片") +
                               filesIn(m_order + "照片");
    QSignalSpy cry(panel.get(), &PhotoOperation::showCryPicture);
    // Calls the slot directly with the button's usage, so the row depends on the panel's own rule
    // and not on whether a button would accept the drop.
    panel->dropButtonSlot(ButtonUsage(use));
    QCoreApplication::processEvents();
    QCOMPARE(cry.count(), 0);
    QCOMPARE(filesIn(m_order + "成品") + filesIn(m_order + "汰片") + filesIn(m_order + "设计") +
                 filesIn(m_order + "设计汰片") + filesIn(m_order + "照片"),
             before);
    QCOMPARE(m_boxes->count(), 0);
}

// ---------------------------------------------------------------- restoring

void TestPhotoOperationKeys::restore_data() {
    QTest::addColumn<bool>("warn");
    QTest::addColumn<QStringList>("selected");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("listMode");
    const QString sure = "确定要将选中的照片移至 成品 吗？";
    // The table covers both modes without the question and one restore with it, whose two photos
    // are not next to each other.
    QTest::newRow("one of three") << false << QStringList{"r01.jpg"} << QStringList() << false;
    QTest::newRow("one of three, icons") << false << QStringList{"r01.jpg"} << QStringList() << true;
    QTest::newRow("two of three, asked")
        << true << QStringList{"r00.jpg", "r02.jpg"} << QStringList{sure} << false;
}

void TestPhotoOperationKeys::restore() {
    QFETCH(bool, warn);
    QFETCH(QStringList, selected);
    QFETCH(QStringList, boxes);
    QFETCH(bool, listMode);
    Config::isRecoverWarn = warn;
    std::unique_ptr<PhotoOperation> panel = openPanel();
    loadAlbum(panel.get(), "汰片");
    setListMode(panel.get(), listMode);
    select(panel.get(), selected);
    QTest::keyClick(panel.get(), Qt::Key_Return);
    settle(panel.get());

    QCOMPARE(m_boxes->texts(), boxes);
    // Restored photos are sorted in among the finished ones, so r01.jpg ends up after f09.jpg.
    QStringList fine = kFine + selected;
    fine.sort();
    QCOMPARE(filesIn(m_order + "成品"), fine);
    QStringList left = kRejected;
    for (const QString& name : selected)
        left.removeAll(name);
    QCOMPARE(column0(panel->tableModel()), left);
    QTRY_COMPARE_WITH_TIMEOUT(moveLog().size(), 1, 5000);
    QCOMPARE(moveLog().first().field("type"), QString("2"));
    QCOMPARE(moveLog().first().field("picpath"), selected.join(','));
    // The photo that followed the first restored one is current.
    const QString next = left.value(kRejected.indexOf(selected.first()), left.value(0));
    // With r01.jpg restored, its old index 1 in the two that are left gives r02.jpg. With r00.jpg
    // and r02.jpg restored, index 0 gives r01.jpg. If nothing followed, the first one left would
    // be expected.
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), next);
}

void TestPhotoOperationKeys::restoreEmptyList_data() {
    QTest::addColumn<QString>("album");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("done");
    QTest::newRow("rejected") << "汰片"
                              << "成品"
                              << "汰片已经全部恢复";
    QTest::newRow("rejected design") << "设计汰片"
                                     << "设计"
                                     << "设计汰片已经全部恢复";
}

// Restoring the last photo asks, then tells the album is empty; Return on the empty
// album only tells.
void TestPhotoOperationKeys::restoreEmptyList() {
    QFETCH(QString, album);
    QFETCH(QString, target);
    QFETCH(QString, done);
    // The general restore question is off from init, so the boxes below come from the rule for the
    // last photo alone.
    std::unique_ptr<PhotoOperation> panel = openPanel();
    loadAlbum(panel.get(), album);
    const QStringList all = column0(panel->tableModel());
    // Leaves one photo behind: two of three are restored from the rejected album, one of two from
    // the rejected design album. Neither may ask.
    select(panel.get(), all.mid(0, all.size() - 1));
    QTest::keyClick(panel.get(), Qt::Key_Return);
    settle(panel.get());
    QCOMPARE(panel->tableModel()->rowCount(), 1);
    QCOMPARE(m_boxes->count(), 0);

    select(panel.get(), {all.last()});
    // After No the photo stays and stays selected, so the next Return can act on it without a new
    // selection.
    m_boxes->answer(QMessageBox::No);
    QTest::keyClick(panel.get(), Qt::Key_Return);
    QCOMPARE(m_boxes->texts(), QStringList{"是否恢复最后一张至 " + target + " 吗？"});
    QCOMPARE(panel->tableModel()->rowCount(), 1);

    // No new answer is set after this, so the test relies on the recorder answering yes again once
    // it has been cleared.
    m_boxes->clear();
    QTest::keyClick(panel.get(), Qt::Key_Return);
    settle(panel.get());
    QCOMPARE(m_boxes->texts(), QStringList({"是否恢复最后一张至 " + target + " 吗？", done}));
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_boxes->last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(m_boxes->last().defaultButton, QMessageBox::NoButton);
    QCOMPARE(panel->tableModel()->rowCount(), 0);
    QCOMPARE(filesIn(m_order + album), QStringList());

    m_boxes->clear();
    // With nothing left there is nothing to ask, so the closing message comes alone.
    QTest::keyClick(panel.get(), Qt::Key_Return);
    QCOMPARE(m_boxes->texts(), QStringList{done});
}

// Design photos are restored even when a product lists a photo of that name, and
// without a move log.
void TestPhotoOperationKeys::restoreDesign() {
    // Gives a rejected design photo the name of a finished one. The design folder has no f01.jpg,
    // so the move itself has nothing in its way.
    QVERIFY(QFile::rename(m_order + "设计汰片/x01.jpg", m_order + "设计汰片/f01.jpg"));
    ProductData::m_products = {productUsing({"f01.jpg"})};
    std::unique_ptr<PhotoOperation> panel = openPanel();
    // Row 1 is f01.jpg in the finished album, and its mark shows that the product is being
    // counted. Without this check the restore could succeed simply because the product was not
    // noticed.
    QCOMPARE(albumlists::cellText(panel->tableModel(), 1, 1), QString("用1"));
    loadAlbum(panel.get(), "设计汰片");
    select(panel.get(), {"f01.jpg"});
    const int logs = moveLog().size();
    panel->recoverToFinal();
    settle(panel.get());
    QCOMPARE(m_boxes->count(), 0);
    QStringList design = kDesign + QStringList{"f01.jpg"};
    design.sort();
    QCOMPARE(filesIn(m_order + "设计"), design);
    QCOMPARE(filesIn(m_order + "设计汰片"), QStringList{"x00.jpg"});
    QCOMPARE(panel->manager()->findChildren<QNetworkReply*>().size(), 0);
    QCOMPARE(moveLog().size(), logs);
}

// A photo that cannot be moved stays where it is, in the views too, and is left out of
// the move log.
void TestPhotoOperationKeys::failedMoveStaysAndIsNotLogged() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    QVERIFY(QDir().mkpath(m_order + "汰片/f02.jpg"));  // a folder where the file must go
    // The photo that fails stands between two that can be moved, which shows that the batch goes
    // on after a failure.
    select(panel.get(), {"f01.jpg", "f02.jpg", "f03.jpg"});
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    QTRY_COMPARE_WITH_TIMEOUT(moveLog().size(), 1, 5000);
    QCOMPARE(moveLog().first().field("picpath"), QString("f01.jpg,f03.jpg"));
    // One box for the whole batch, and it names the photo that stayed.
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(m_boxes->last().text.contains("f02.jpg"));
    QVERIFY(filesIn(m_order + "成品").contains("f02.jpg"));
    QVERIFY(column0(panel->tableModel()).contains("f02.jpg"));
    QVERIFY(!column0(panel->tableModel()).contains("f01.jpg"));
    // Ten photos less the two that moved; the icon list must agree with the table on this.
    QCOMPARE(panel->listWidget()->count(), kFine.size() - 2);
}

// The reject animation runs on the event loop; the photos it shows are the ones moved,
// whatever is selected when it ends.
void TestPhotoOperationKeys::rejectActsOnPhotosItStartedWith() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    disconnect(panel.get(), &PhotoOperation::showCryPicture, panel.get(), &PhotoOperation::deletePhotoSlot);
    select(panel.get(), {"f02.jpg"});
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    select(panel.get(), {"f07.jpg"});
    panel->deletePhotoSlot();  // the animation ends
    settle(panel.get());
    QVERIFY(!filesIn(m_order + "成品").contains("f02.jpg"));
    QVERIFY(filesIn(m_order + "成品").contains("f07.jpg"));
    // The next photo is worked out from the rejected f02.jpg, so f03.jpg is selected and the
    // choice of f07.jpg made meanwhile is replaced.
    QCOMPARE(panel->selectedImageNames(false), QStringList{"f03.jpg"});
    // A second end moves nothing more, not even the photo selected after the move.
    panel->deletePhotoSlot();
    settle(panel.get());
    // The photos to be moved are used up by the first end. If the second one took the selection
    // instead, f03.jpg would go too and eight photos would be left, not nine.
    QCOMPARE(filesIn(m_order + "成品").size(), kFine.size() - 1);
}

void TestPhotoOperationKeys::rejectDroppedWhenAlbumChanged() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    // As above, the end of the animation is called by hand, here after another album has taken the
    // place of the one the reject began in.
    disconnect(panel.get(), &PhotoOperation::showCryPicture, panel.get(), &PhotoOperation::deletePhotoSlot);
    select(panel.get(), {"f02.jpg"});
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    // Meanwhile the raw album, whose photos share the finished photos' names, loads.
    loadAlbum(panel.get(), "照片");
    select(panel.get(), {"f02.jpg"});
    panel->deletePhotoSlot();
    settle(panel.get());
    // f02.jpg exists in both albums and is even selected again, so the name alone cannot show that
    // the album is another one. The reject has to be dropped, and all three folders stay as they
    // were.
    QCOMPARE(filesIn(m_order + "成品"), kFine);
    QCOMPARE(filesIn(m_order + "照片"), kRaw);
    QCOMPARE(filesIn(m_order + "汰片"), kRejected);
}

// A hundred photos rejected or restored by one key: the files move on a worker thread,
// and afterwards the folders, the store and the views tell the same.
void TestPhotoOperationKeys::batchRunsOnWorkerAndDiskAgrees_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("reject 100") << false;
    QTest::newRow("restore 100") << true;
}

void TestPhotoOperationKeys::batchRunsOnWorkerAndDiskAgrees() {
    QFETCH(bool, restore);
    const QStringList many = numbered("g", 100);
    const QString from = restore ? "汰片" : "成品";
    const QString to = restore ? "成品" : "汰片";
    // Adds the hundred photos to the order folder that init made; the counts below include the
    // fixture's own. It comes before the panel is opened, so that the first listing has them.
    fixtures::makeOrderFolder(m_dir->path() + "/order", Albums{{from, many}});
    std::unique_ptr<PhotoOperation> panel = openPanel(restore ? kFine.size() : kFine.size() + many.size());
    if (restore)
        loadAlbum(panel.get(), from);
    // 3 + 100 rows when restoring, 10 + 100 when rejecting.
    QCOMPARE(panel->tableModel()->rowCount(), (restore ? kRejected : kFine).size() + many.size());
    select(panel.get(), many);
    QTest::keyClick(panel.get(), restore ? Qt::Key_Return : Qt::Key_Delete);
    // A reject starts once the reject animation has ended.
    QTRY_VERIFY_WITH_TIMEOUT(panel->lastMoveThread(), 10000);
    settle(panel.get());
    // Only compares the thread's address with the one the test runs on; a move done on the
    // interface thread would fail here.
    QVERIFY(panel->lastMoveThread() != QThread::currentThread());
    QCOMPARE(m_boxes->count(), 0);
    const QStringList left = restore ? kRejected : kFine;
    QStringList arrived = (restore ? kFine : kRejected) + many;
    arrived.sort();
    QCOMPARE(filesIn(m_order + from), left);
    QCOMPARE(filesIn(m_order + to), arrived);
    // The store is a third record of the album besides the folder and the views, and a batch that
    // updated just two of them would show here.
    QStringList stored;
    for (const Image& image : ImageData::getInstance()->getCurrentList())
        stored << image.getName();
    stored.sort();
    QCOMPARE(stored, left);
    QCOMPARE(column0(panel->tableModel()), left);
    QTRY_COMPARE_WITH_TIMEOUT(moveLog().size(), 1, 5000);
    // One log for the whole batch, with the hundred names in row order.
    QCOMPARE(moveLog().first().field("picpath").split(','), many);
    // The target album, listed again, holds them all.
    loadAlbum(panel.get(), to);
    // Sorted before comparing because the order the album is shown in is not the point here, just
    // that no photo is missing or doubled.
    QStringList shown = column0(panel->tableModel());
    shown.sort();
    QCOMPARE(shown, arrived);
}

// Closing the panel while its batch is held up (here by a turn still being written,
// which every move waits for) never waits for it: the batch stops before its next photo
// and the store takes what it did.
void TestPhotoOperationKeys::closeDuringBatchNeverWaits() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    // Declared before the pool, so it is destroyed after it. The pool waits for its task when it
    // is destroyed, and that task uses the semaphore.
    QSemaphore gate;
    QThreadPool writer;
    // The time limit of 20 seconds lets the task end by itself if the test stops early and does
    // not release the semaphore. A pool of its own keeps this task apart from the global pool
    // waited for below.
    const QFuture<void> write = QtConcurrent::run(&writer, [&gate]() { gate.tryAcquire(1, 20000); });
    ImageData* store = ImageData::getInstance();
    store->setPendingWrite(write);
    // Read before the key, so the changes reported by the batch can be told from those of opening
    // the panel.
    const quint64 changes = store->folderChanges();
    select(panel.get(), {"f01.jpg", "f02.jpg", "f03.jpg"});
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    // The batch must have begun and be waiting for the write, or closing the panel would prove
    // nothing.
    QTRY_VERIFY_WITH_TIMEOUT(panel->isMoving(), 5000);

    panel.reset();
    QVERIFY(!write.isFinished());  // the close did not wait for the batch
    gate.release();
    // The write has to end first, since the batch is held by it. The global pool is waited for
    // next, so that no worker is still at the files when they are compared.
    QVERIFY(writer.waitForDone(kHangLimitMs));
    QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(store->folderChanges() >= changes + 2, 5000);  // the report was taken
    // The store outlives this test, so it gets an empty future in place of the one made here.
    store->setPendingWrite(QFuture<void>());

    // The batch was still held before its first photo when the panel closed, so not one of the
    // three was moved.
    QCOMPARE(filesIn(m_order + "成品"), kFine);
    QCOMPARE(filesIn(m_order + "汰片"), kRejected);
    QStringList stored;
    for (const Image& image : store->getSeleImages())
        stored << image.getName();
    stored.sort();
    QCOMPARE(stored, kFine);
    QCOMPARE(m_boxes->count(), 0);
}

// ---------------------------------------------------------------- deletions

void TestPhotoOperationKeys::deleteDesignPhotos_data() {
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("prompt");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("moves");
    // Prompt on and answer yes, and yet nothing is asked or moved: the permission is looked at
    // before the question.
    QTest::newRow("not allowed") << false << true << int(QMessageBox::Yes) << false;
    QTest::newRow("no prompt") << true << false << int(QMessageBox::Yes) << true;
    QTest::newRow("prompt, yes") << true << true << int(QMessageBox::Yes) << true;
    QTest::newRow("prompt, no") << true << true << int(QMessageBox::No) << false;
}

void TestPhotoOperationKeys::deleteDesignPhotos() {
    QFETCH(bool, allowed);
    QFETCH(bool, prompt);
    QFETCH(int, answer);
    QFETCH(bool, moves);
    Config::isDelDesignPhoto = allowed;
    Config::isDelDesignPrompt = prompt;
    std::unique_ptr<PhotoOperation> panel = openPanel();
    loadAlbum(panel.get(), "设计");
    setListMode(panel.get(), true);
    select(panel.get(), {"d01.jpg"});
    m_boxes->answer(QMessageBox::StandardButton(answer));
    QTest::keyClick(panel.get(), Qt::Key_Delete);
    settle(panel.get());

    // The question appears just when deletion is allowed and the prompt is on, whatever the answer
    // is.
    QCOMPARE(m_boxes->texts(), allowed && prompt ? QStringList{"确定要删除吗？"} : QStringList());
    if (!moves) {
        QCOMPARE(filesIn(m_order + "设计"), kDesign);
        QVERIFY(!panel->findChild<MoviceDialog*>());
        return;
    }
    QCOMPARE(filesIn(m_order + "设计"), QStringList({"d00.jpg", "d02.jpg"}));
    QVERIFY(filesIn(m_order + "设计汰片").contains("d01.jpg"));
    // The tip sits 110 to the left of the panel's middle and at half its height: for a panel of
    // 600 by 800 that is the point 190, 400.
    auto* tip = panel->findChild<MoviceDialog*>();
    QVERIFY(tip);
    QCOMPARE(MoviceDialog::m_tipText, QString("删除完成"));
    QCOMPARE(tip->pos(), QPoint(panel->width() / 2 - 110, panel->height() / 2));
    QTRY_COMPARE_WITH_TIMEOUT(m_standIn->server().requests("del_photo").size(), 1, 5000);
    QCOMPARE(m_standIn->server().requests("del_photo").first().field("imgs_name"), QString("d01.jpg"));
    // The design photo that followed is current, in the icon list.
    QCOMPARE(panel->listWidget()->currentItem()->toolTip(), QString("d02.jpg"));
    // The store's current photo must follow the icon list, or the large view and the list would
    // show different photos.
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), QString("d02.jpg"));
}

// Raw photos go for good, with their thumbnails, only after the question.
void TestPhotoOperationKeys::deleteRawPhotos() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    loadAlbum(panel.get(), "照片");
    setListMode(panel.get(), true);
    // The last of the twelve raw photos, so the case with no following photo is covered as well.
    select(panel.get(), {"f11.jpg"});
    m_boxes->answer(QMessageBox::No);
    // Called directly, because the Delete key does not get this far in the raw album: keyTable
    // shows that it ends in a refusal.
    panel->deleteRawImage();
    QCOMPARE(filesIn(m_order + "照片"), kRaw);

    // Drops the first question from the record and relies, as in restoreEmptyList, on yes being
    // the answer again.
    m_boxes->clear();
    panel->deleteRawImage();
    settle(panel.get());
    QCOMPARE(m_boxes->texts(), QStringList{"是否删除照片？\n（注意：删除后无法恢复！）"});
    QCOMPARE(m_boxes->last().title, QString());
    QVERIFY(!m_boxes->last().hasParent);
    // The first eleven names, f00.jpg to f10.jpg.
    QCOMPARE(filesIn(m_order + "照片"), kRaw.mid(0, 11));
    QVERIFY(!QFile::exists(OrderPaths::thumbDir() + "f11.jpg"));
    QVERIFY(!QFile::exists(OrderPaths::thumb100Dir() + "f11.jpg"));
    // The last photo went: the first becomes current.
    QCOMPARE(panel->listWidget()->currentItem()->toolTip(), QString("f00.jpg"));
}

// ---------------------------------------------------------------- comparison and stepping

void TestPhotoOperationKeys::compareSelected() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    // The signal is overloaded, so the variant taking a list of names has to be chosen explicitly.
    QSignalSpy compare(panel.get(), qOverload<QStringList>(&PhotoOperation::comparePhoto));
    // Nothing has been selected by the test yet, and a comparison of nothing must not be
    // announced.
    panel->startComparePhoto();
    QCOMPARE(compare.count(), 0);
    select(panel.get(), {"f01.jpg", "f05.jpg", "f06.jpg"});
    panel->compareAction()->trigger();
    QCOMPARE(compare.count(), 1);
    // The signal carries full paths into a thumbnail folder of the finished photos, in row order,
    // and not the bare names selected.
    QCOMPARE(compare.first().at(0).toStringList(), QStringList({OrderPaths::fineThumb2250Dir() + "f01.jpg",
                                                                OrderPaths::fineThumb2250Dir() + "f05.jpg",
                                                                OrderPaths::fineThumb2250Dir() + "f06.jpg"}));
}

void TestPhotoOperationKeys::iconStepping() {
    std::unique_ptr<PhotoOperation> panel = openPanel();
    setListMode(panel.get(), true);
    QListWidget* list = panel->listWidget();
    // The current icon and the selected ones are kept apart by the list, so both are cleared to
    // start from nothing.
    list->setCurrentItem(nullptr);
    list->clearSelection();

    // Without a current icon, Right goes to the first and Left to the last.
    QTest::keyClick(panel.get(), Qt::Key_Right);
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), QString("f00.jpg"));
    // Left on the first icon goes round to the last, row 9 of ten; the Right that follows goes
    // round the other way to row 0.
    QTest::keyClick(panel.get(), Qt::Key_Left);
    QCOMPARE(list->currentRow(), 9);
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), QString("f09.jpg"));
    QTest::keyClick(panel.get(), Qt::Key_Right);
    QCOMPARE(list->currentRow(), 0);
    QTest::keyClick(panel.get(), Qt::Key_Right);
    QCOMPARE(list->currentRow(), 1);
    QCOMPARE(list->selectedItems().size(), 1);
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), QString("f01.jpg"));

    // Cleared again because the earlier Left started from row 0. From there and from no icon at
    // all it must arrive at the same row 9.
    list->setCurrentItem(nullptr);
    list->clearSelection();
    QTest::keyClick(panel.get(), Qt::Key_Left);
    QCOMPARE(list->currentRow(), 9);
}

// Supplies main() with the application object the widgets need. The include after it brings in the
// generated code for the class, which is declared in this source file and not in a header.
QTEST_MAIN(TestPhotoOperationKeys)
#include "tst_photooperation_keys.moc"
