// The album panel of the workspace: the column of album and tool buttons beside the
// large view, with the shown album as a table or as an icon list. It loads an album
// only at the end of a chain of two requests (the photos' information, then the order
// folder), keeps crop and mark records on the web service, logs album moves, and
// fills its icons from background jobs on a thread pool of its own.
#pragma once

#include "albumfill.h"
#include "albumicons.h"
#include "albumkeys.h"
#include "albumrecords.h"
#include "currentreply.h"
#include "dropbutton.h"
#include "formbody.h"
#include "image.h"
#include "n8handover.h"
#include "products/product.h"
#include "unfinishedwork.h"
#include "useraction.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>

class ProgressWindow;
struct AlbumMoves;
struct AlbumMovesDone;
struct AlbumScan;
class QAction;
class QButtonGroup;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QNetworkReply;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class QTableView;
class QThread;
class QThreadPool;
class ShareFolder;

class PhotoOperation : public QWidget {
    Q_OBJECT

public:
    explicit PhotoOperation(QWidget* parent = nullptr);
    ~PhotoOperation() override;

    int m_seleType = SeleAll;         // the panel's filter of the finished album (SELETYPE)
    int m_n8Action = 0;               // the N8 step last started (1 hand-over, 2 read-back)
    bool m_familyMode = false;        // the template panel has been asked for (set by the workspace)
    int m_pendingAlbum = FineModel;   // the album requested last; loaded at the end of the chain
                                      // (the shown album again once a failed chain ended it)
    QStringList m_trialVideoPaths;    // the order's trial videos, local paths
    QStringList m_finalVideoPaths;    // the order's retouched videos, local paths
    QProcess* m_n8Process = nullptr;  // runs the N8 layout tool (N8HandOver's process)

    // The names of the selected photos in the order the view reports them; with
    // checkUses, empty (after a box) when a photo some product uses is among them.
    QStringList selectedImageNames(bool checkUses);
    // The photos the panel shows: the store's current album, for the finished album
    // the list of the panel's filter.
    QList<Image>& shownList();

    // ---- read by tests and by the workspace ----
    QListWidget* listWidget() const { return m_listWidget; }
    QTableView* tableView() const { return m_tableView; }
    QStandardItemModel* tableModel() const { return m_tableModel; }
    QLabel* albumLabel() const { return m_albumLabel; }
    QLabel* sortLabel() const { return m_sortLabel; }
    QMenu* contextMenu() const { return m_contextMenu; }
    QAction* compareAction() const { return m_compareAction; }
    QAction* refreshAction() const { return m_refreshAction; }
    ProgressWindow* progressWindow() const { return m_progress; }
    QThreadPool* iconPool() const { return m_icons->pool(); }
    QThreadPool* listingPool() const { return m_fill->listingPool(); }
    QThreadPool* movePool() const { return m_movePool; }
    // Whether a batch of moves or deletions is under way, and the thread the last one
    // finished did its file work on.
    bool isMoving() const { return m_moveRunning; }
    QThread* lastMoveThread() const { return m_lastMoveThread; }
    // Where the panel's requests that are on their way are found (findChildren): the
    // request layer makes each reply the panel's child.
    QObject* manager() const { return const_cast<PhotoOperation*>(this); }
    int iconTotal() const { return m_iconTotal; }
    int iconDone() const { return m_iconDone; }
    bool isListMode() const { return m_listMode; }
    bool isProduceShown() const { return m_produceShown; }
    // Whether a right-click in the views pops up the context menu now.
    bool isContextMenuOn() const { return m_menuOn; }
    // The receiver of the whole-list icon jobs of the last rebuild (null before one).
    PhotoIconSink* iconSink() const { return m_icons->batchSink(); }
    // Whether an album's folders are still being listed, or list items or table rows of
    // the last rebuild are still to be added.
    bool isFilling() const { return m_fill->isFilling(); }
    // Whether an album's folders are being listed (changeAlbum has not finished yet).
    bool isListing() const { return m_fill->isListing(); }
    // The icons held for photos whose items are away from the screen, and the bound.
    int cachedIconCount() const { return m_icons->cachedCount(); }
    int iconCacheLimit() const { return m_icons->cacheLimit(); }
    QPushButton* button(const QString& text) const;

signals:
    void sendDragMessage(bool isdrag, QString& imagepath);
    void sendPhotoModel(PHOTOMODEL use, int currentType, SELETYPE selType);
    void comparePhoto();
    void comparePhoto(QStringList paths);
    void familyPhoto();
    void producePhoto(bool isVisible);
    void SendImage();
    void showCryPicture(QStringList selectedImages);
    void sumbitSampleReslut(int type);
    void sign_sendPhotoViewPhotoNumLabVisable(bool visable);
    // 刷新 was pressed: the photos' files are read again, so the pictures made of them
    // before are stale, and what the workspace loaded with the album (the products and
    // their uses of its photos) is asked again with it.
    void reloadAsked();
    // The copies of the photo called name were made again from the photo as it now stands.
    void sendPhotoFilesRemade(QString name);

public slots:
    // ---- albums ----
    void clickRawPhoto();
    void clickFinePhoto();
    void clickDeletePhoto();
    void clickDesignPhoto();
    void clickDesignDeletePhoto();
    void clickUsedPhoto();
    void clickUnusedPhoto();
    void changeAlbum(int album);
    // Lists the shown album again from the folders (all albums are listed with it).
    void reloadShownAlbum() { changeAlbum(m_shownAlbum); }

    // ---- other buttons ----
    void clickSwitchView();
    void clickProduce();
    void clickCompare();
    void clickFamily();
    // Resets the thumbnail folders of the album asked for on the listing worker, then loads
    // that album again (reloadAlbum), unless another album was asked for meanwhile.
    void clickReloadThumb();
    void reloadAlbum(int album);
    void applyDragState();
    void clickN8Photo();
    // Open the order's trial or retouched videos in a new player window (OrderVideos).
    void clickVideo();
    void clickFinalVideo();

    // ---- selection ----
    void selectItem(QListWidgetItem* item);
    void selectRow(QModelIndex index);
    void selectTableRow(QModelIndex index, QModelIndex index2);
    void itemChanged();
    void isDrag(QListWidgetItem* item);
    void isDrag(QModelIndex item);
    void showMouseRightButton(QPoint pos);
    void showMouseRightButtonForTable(QPoint pos);

    // ---- context-menu entries ----
    void startComparePhoto();
    void recoverToFinal();

    // ---- moves and deletions (photooperation_keys.cpp) ----
    // Starts a move of the selected photos: use 0 rejects finished photos (after the
    // large view's animation), use 1 restores rejected ones at once.
    void dropButtonSlot(ButtonUsage use);
    // Carries out the move that dropButtonSlot started, on the photos it started with.
    void deletePhotoSlot();
    // The names joined with "," for the move log.
    QString getPicPaths(QStringList names);
    // Deletes the selected raw photos for good, after a question.
    void deleteRawImage();
    // Moves the selected design photos into the rejected design album.
    void del_designphoto();
    // Steps through the icon list, wrapping at its ends.
    void clickNextThumb();
    void clickPreviousThumb();

    // ---- chain, records and move log ----
    void getPicInfo();
    void queryPicInfoCallBack(QNetworkReply* reply);
    void getPicPath();
    void queryCallBack(QNetworkReply* reply);
    void openOrderFolder();
    void postPicInfo(QString name, QString remark, QRect rect, bool isEllipse);
    // The body of the crop record postPicInfo sends.
    static FormBody picInfoBody(const QString& name, const QString& remark, const QRect& rect,
                                bool isEllipse);
    void queryPostPicInfoCallBack(QNetworkReply* reply);
    // Sends the body of the named photo's record, or keeps it while one is on its way.
    void sendPicInfo(const QString& name, const FormBody& body);
    void postCurrentClipInfo();
    void postCurrentRemarkInfo();
    // The crop record of the named photo of the finished album, with its mark summary:
    // the mark tool's photo, which need not be the current one any more.
    void postRemarkInfo(const QString& name);
    void postImageLog(QString type, QString picpath);
    void queryCallBackLog(QNetworkReply* reply);

    // ---- icons and table ----
    void refreshThumb(bool showProgress);
    void refreshThumbAt(int position);
    void refreshThumbsByName(QStringList names);
    // After a turn of the photo called name was saved: its thumbnails and icon are made
    // again from the photo file. Its icon is placed only while the panel shows it.
    void updateMiddleThumimg(QString name);
    void removeListItem(QStringList names);
    void refreshWholeTable();
    void updateSortDots();

    // ---- uses, label and icons ----
    void updateUses();
    // The products' photo lists changed: the use texts are taken from these products,
    // the table refilled and the icons of the photos whose use changed rebuilt.
    void updateUsesByName(const QList<Product>& products);
    void updateLabel();
    void showDefaultThumb(QList<Image> imageList);
    // Called by name, queued, by photo icon jobs whose receiver is the panel itself:
    // the icon for position index of the list as the last rebuild made it.
    void updateThumbIcon(int index, QPixmap pic, int type);
    // "全部转正" turned the photo called name upright: its item, if the panel shows it,
    // gets the new icon, now or, in the table or away from the screen, when the icon
    // list comes near it.
    void updateThumbIconOneRefresh(QString name, QPixmap pic);
    void refreshSelectImgs();

    // ---- the N8 layout tool (N8HandOver does the work) ----
    void queryN8InfoCallBack(QNetworkReply* reply) { m_n8->queryN8InfoCallBack(reply); }
    void querySynN8InfoCallBack(QNetworkReply* reply) { m_n8->querySynN8InfoCallBack(reply); }
    void querySynN8PostInfoCallBack(QNetworkReply* reply) { m_n8->querySynN8PostInfoCallBack(reply); }

public:
    void getN8Info() { m_n8->getN8Info(); }
    void getSynN8Info() { m_n8->getSynN8Info(); }
    void settingPath(QString dir) { m_n8->settingPath(dir); }
    void postSynN8Info(QString comments, int yqnumber, QString remark, QString n8resultdata) {
        m_n8->postSynN8Info(comments, yqnumber, remark, n8resultdata);
    }
    bool createFile(QString dir, QString filePath) { return m_n8->createFile(dir, filePath); }

private slots:
    void clickSynN8Photo();
    void N8finished(int exitCode) { m_n8->N8finished(exitCode); }
    void triggerFirstMenuEntry();

protected:
    // The hot keys of Config::hotKeys while the panel has the keyboard; every key that
    // reaches the panel ends here.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    enum class MenuKind { None, FineMenu, CompareOnly, RestoreFine, RestoreDesign };

    // Carries out one step of a hot key (AlbumKeys).
    void runKeyStep(AlbumKeys::Step step);
    void createTableMenu();
    void createListMenu();
    void createButtons();
    void createConnections();
    // The parts the panel drives: the listing and fill of its views, and their icons.
    void createParts();
    void setAlbumMenu(MenuKind kind);
    void setDragEnabled(bool enabled);
    void setListSelectable(bool selectable);
    // Records an album button's request (album, context menu, filter) and starts the
    // loading chain; the request becomes the panel's state only when its album loads.
    void requestAlbum(int album, MenuKind menu, int seleType);
    // The album of the request loads: its filter and context menu become the panel's.
    void commitRequest();
    // A loading chain failed: unless another one is on its way, the request is dropped
    // and the album buttons check the album still on screen again (the click that made
    // the request had checked its own).
    void dropRequest();
    // Checks the album button of the album and filter the panel shows.
    void checkShownAlbumButton();
    // Shared by the item and the row click: makes the photo at this position of the
    // shown list current and shows it.
    void selectPosition(int position);
    // Offers the photo at this position of the shown list to the template view.
    void offerForDrag(int position);
    // One more icon of the whole-list batch came: the count, the progress, and the
    // selection once the last one is in.
    void countIcon();

    // ---- loading an album ----
    // Lists the album folders off the GUI thread (AlbumFill); the album is shown when
    // they arrive.
    void startListing(int album);
    // The second half of changeAlbum, on the listing of the album's folders.
    void showListedAlbum(int album, AlbumScan& scan);
    // Starts one icon job for the photo at position of the shown list, received by a
    // sink of its own; forced remakes the three thumbnail files first.
    void startSingleIconJob(int position, bool forced);
    // Table columns of 22 pixels or less are set to width 0.
    void collapseNarrowColumns();
    // The table's columns at their set widths, widened where their texts need more.
    void fitTableColumns();
    // Where the store's current photo stands in the shown list; -1 when it is not there.
    int currentShownPosition();
    // Highlights the photo at position in the table or the icon list (and brings it on
    // screen) without choosing it again: it is the current photo already.
    void highlightRow(int position);
    void highlightItem(int position);
    // The lowest row at which one of these photos stands in the views; -1 for none.
    int firstRowOf(const QStringList& names) const;
    // Takes moved photos off the list and the table; returns the first of their rows
    // as it was (-1 when none was shown), where the next photo is then selected.
    int removeMovedRows(const QStringList& moved);
    // After photos left the views: the photo now at row (row 0 when the list is shorter)
    // is selected and made current, in the icon list or, with table, in the table. With
    // no photo left the large view is told to show none.
    void selectAfterRemoval(int row, bool table);
    // Gives the finished photos their use texts from the products (AlbumUses) and, while
    // the used or unused view is shown, rebuilds both views' lists. Returns the names
    // whose use text changed.
    QStringList applyUses(const QList<Product>& products);
    // Whether a product uses one of the photos; if so the refusal box is shown.
    bool refuseUsed(const QStringList& names);

    QPushButton* m_rawButton = nullptr;
    DropButton* m_fineButton = nullptr;
    DropButton* m_rejectedButton = nullptr;
    QPushButton* m_designButton = nullptr;
    QPushButton* m_designRejectedButton = nullptr;
    QPushButton* m_usedButton = nullptr;
    QPushButton* m_unusedButton = nullptr;
    QPushButton* m_n8Button = nullptr;
    QPushButton* m_n8SyncButton = nullptr;
    QPushButton* m_familyButton = nullptr;
    QPushButton* m_compareButton = nullptr;
    QPushButton* m_produceButton = nullptr;
    QLabel* m_albumLabel = nullptr;
    QPushButton* m_refreshButton = nullptr;
    QPushButton* m_modeButton = nullptr;
    QTableView* m_tableView = nullptr;
    QStandardItemModel* m_tableModel = nullptr;
    QListWidget* m_listWidget = nullptr;
    QWidget* m_buttonPane = nullptr;
    QSplitter* m_splitter = nullptr;
    QPushButton* m_trialVideoButton = nullptr;
    QPushButton* m_finalVideoButton = nullptr;
    int m_moveTarget = ToDeleted;
    // The photos a started move acts on and the album they were selected in, taken when
    // the move starts: the selection may change while the reject animation runs.
    QStringList m_moveNames;
    int m_moveAlbum = -1;
    ProgressWindow* m_progress = nullptr;
    int m_iconTotal = 0;
    int m_iconDone = 0;
    bool m_listMode = false;
    bool m_produceShown = false;
    QAction* m_compareAction = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_refreshAction = nullptr;
    QButtonGroup* m_albumGroup = nullptr;
    QLabel* m_sortLabel = nullptr;

    // ---- beyond the members the workspace reads ----
    N8HandOver* m_n8 = nullptr;     // the hand-over to the N8 layout tool
    AlbumFill* m_fill = nullptr;    // the listing and the batched fill of the views
    AlbumIcons* m_icons = nullptr;  // the icon jobs of the icon list
    // A refill keeps the highlight on the photo on screen: the row of the current photo,
    // highlighted again once the refill has added it (-1: none wanted).
    int m_highlightRow = -1;
    bool m_highlighting = false;    // the panel moves the highlight itself: no user's choice
    QElapsedTimer m_progressShown;  // since the progress window last showed a count
    MenuKind m_menuKind = MenuKind::FineMenu;
    bool m_menuOn = true;
    // ---- the request of the last album button, until its album loads ----
    MenuKind m_requestedMenu = MenuKind::FineMenu;
    int m_requestedSeleType = SeleAll;
    int m_shownAlbum = FineModel;  // the album the views show (the last one loaded)
    // 刷新: the album whose thumbnail files are made again once it has been listed; -1 for none.
    int m_remakeAlbum = -1;
    void remakeListedAlbum(int album);
    // ---- the loading chain ----
    // The chain's request on its way: a new chain aborts the one before, and an answer
    // is taken only while its chain is the last one asked for this order.
    CurrentReply m_chain;
    quint64 m_chainSerial = 0;  // the chain asked for last
    // Crop records go one at a time per photo, so the service keeps the latest: the
    // photos with a record on its way, and the newest record of each waiting behind it.
    QSet<QString> m_picInfoOut;
    QHash<QString, FormBody> m_picInfoNext;
    // Held while a crop record is out or waiting.
    UnfinishedWork::Ticket m_picInfoTicket;
    QString m_chainOrder;  // the order it asks about
    // The user action the chain was asked in (an opening, 刷新): its second request goes
    // in the same one. Null for a chain of its own, and once the second request is out.
    std::shared_ptr<Net::UserAction::State> m_chainAction;
    // The photo information's reply, its body received so far and whether it has ended.
    QPointer<QNetworkReply> m_chainReply;
    QList<QByteArray> m_chainBody;
    bool m_chainAnswered = false;
    // The kept photo information (ImageData::m_orderPicDescr) when the chain's request
    // left, and when the album's last listing started: what the user changed after
    // that stands against the older answer.
    QList<Image> m_chainRecords;
    QList<Image> m_listedRecords;
    // Whether the current chain still asks or reads (a failure may end the request).
    bool m_chainRunning = false;
    // Whether the chain of this serial is the one asked for last, still under way, about
    // the order open now.
    bool chainAsks(quint64 serial) const;
    // Takes the next slice of the photo information's body; once the reply has ended and
    // all of it is in, has it read.
    void takeChainBody(quint64 serial);
    // Reads the whole body off the GUI thread; takePicInfo follows.
    void readPicInfo(quint64 serial);
    // The photo information of the chain, read off the GUI thread, is taken here.
    void takePicInfo(quint64 serial, std::shared_ptr<AlbumRecords::PicInfo> info);
    // The current chain stopped before its album loaded.
    void chainFailed();
    // The order folder's box; the chain ends.
    void refuseOrderFolder(const QString& shown);
    // The order folder of the chain was looked at on a worker: open tells whether it is a
    // folder. The order base is set to it and the album loads; otherwise the box.
    void takeOrderFolder(const QString& local, const QString& base, bool open);
    // A thumbnail folder of the order: its path below the order's folder and its log line.
    struct ThumbFolder {
        QString rel;
        const char* log;
    };
    // The order's nine thumbnail folders, by the order base's layout.
    static QList<ThumbFolder> thumbFolders();
    // Makes the missing ones (any thread): once for an order, on the worker that looks at
    // the order's folder.
    static void createOrderDirIfNotExist(const ShareFolder& order, const QList<ThumbFolder>& folders);
    // The order base whose folder was accepted and whose thumbnail folders were made.
    QString m_preparedBase;

    // ---- album moves and raw deletions ----
    // Their file work runs on a pool of this panel's own, one batch at a time; the store
    // takes the report on the GUI thread, and then (while the panel lives) shown is
    // called with the names moved. A batch asked for while another runs waits for it
    // (its photos are taken from the store then). When the panel goes, the batch stops
    // after the photo it is at, and the store still takes its report.
    void whenMovesIdle(const std::function<void()>& step);
    void startMoves(const AlbumMoves& batch, bool deletion,
                    const std::function<void(const QStringList&)>& shown);
    void movesEnded(const AlbumMovesDone& report, bool deletion,
                    const std::function<void(const QStringList&)>& shown);
    QThreadPool* m_movePool = nullptr;
    std::shared_ptr<std::atomic<bool>> m_moveStop;
    bool m_moveRunning = false;
    QList<std::function<void()>> m_movesWaiting;
    int m_relistAlbum = -1;  // a listing that came back while a batch ran, listed again after it
    QThread* m_lastMoveThread = nullptr;
};
