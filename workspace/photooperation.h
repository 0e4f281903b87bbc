// The album panel of the workspace: the column of album and tool buttons beside the
// large view, with the shown album as a table or as an icon list. It loads an album
// only at the end of a chain of two requests (the photos' information, then the order
// folder), keeps crop and mark records on the web service, logs album moves, and
// fills its icons from background jobs on a thread pool of its own.
#pragma once

#include "dropbutton.h"
#include "formbody.h"
#include "image.h"
#include "n8/n8files.h"

#include <QCache>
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
#include <QVector>
#include <QWidget>

#include <memory>

class PhotoOperation;
class ProgressWindow;
struct AlbumScan;
class QAction;
class QButtonGroup;
class QJsonObject;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class QTableView;
class QThreadPool;
class QTimer;

// The receiver of one batch of icon jobs. Each batch knows the photo names its jobs
// were made for, so an icon is placed on the item of that photo wherever it now
// stands in the list. A batch that is replaced is destroyed, and the jobs still
// running for it then deliver to nobody.
class PhotoIconSink : public QObject {
    Q_OBJECT

public:
    // photos[i] is the photo of job index first + i. counted: a whole-list batch whose
    // icons count against the panel's progress. The list is shared, not copied.
    PhotoIconSink(PhotoOperation* panel, const QList<Image>& photos, int first, bool counted);

    QString nameAt(int index) const;
    bool isCounted() const { return m_counted; }
    int size() const { return m_photos.size(); }

public slots:
    // Called by name, queued, by the photo icon jobs.
    void updateThumbIcon(int index, QPixmap pic, int type);

private:
    PhotoOperation* m_panel;
    QList<Image> m_photos;
    int m_first;
    bool m_counted;
};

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
    QProcess* m_n8Process = nullptr;  // runs the N8 layout tool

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
    QThreadPool* iconPool() const { return m_iconPool; }
    QThreadPool* listingPool() const { return m_listingPool; }
    QNetworkAccessManager* manager() const { return m_manager; }
    int iconTotal() const { return m_iconTotal; }
    int iconDone() const { return m_iconDone; }
    bool isListMode() const { return m_listMode; }
    bool isProduceShown() const { return m_produceShown; }
    // Whether a right-click in the views pops up the context menu now.
    bool isContextMenuOn() const { return m_menuOn; }
    // The receiver of the whole-list icon jobs of the last rebuild (null before one).
    PhotoIconSink* iconSink() const { return m_iconSink; }
    // Whether an album's folders are still being listed, or list items or table rows of
    // the last rebuild are still to be added.
    bool isFilling() const;
    // Whether an album's folders are being listed (changeAlbum has not finished yet).
    bool isListing() const { return m_scanPending; }
    // The icons held for photos whose items are away from the screen, and the bound.
    int cachedIconCount() const { return m_iconCache.size(); }
    int iconCacheLimit() const { return m_iconCache.maxCost(); }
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
    void clickReloadThumb();
    void applyDragState();
    void clickN8Photo();
    // Open the order's trial or retouched videos in a new player window
    // (photooperation_video.cpp).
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
    void createOrderDirIfNotExist();
    void postPicInfo(QString name, QString remark, QRect rect, bool isEllipse);
    // The body of the crop record postPicInfo sends.
    static FormBody picInfoBody(const QString& name, const QString& remark, const QRect& rect,
                                bool isEllipse);
    void queryPostPicInfoCallBack(QNetworkReply* reply);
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
    void updateUsesByName(QStringList names);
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

    // ---- the N8 layout tool (photooperation_n8.cpp) ----
    // The order path reply of the hand-over: writes VgProduct.data when it is new and
    // starts the tool on the order's folder.
    void queryN8InfoCallBack(QNetworkReply* reply);
    // The order path reply of the read-back: chooses the folder and reads it back.
    void querySynN8InfoCallBack(QNetworkReply* reply);
    // The syncgoods reply: on success the question, then sumbitSampleReslut.
    void querySynN8PostInfoCallBack(QNetworkReply* reply);

public:
    // Posts the order path request of the hand-over.
    void getN8Info();
    // Posts the order path request of the read-back.
    void getSynN8Info();
    // Reads the tool's result back from one order folder (a server path) and posts it.
    void settingPath(QString dir);
    void postSynN8Info(QString comments, int yqnumber, QString remark, QString n8resultdata);
    // Makes dir (one level) when missing; true when filePath is absent and can be written
    // there, false when it exists or the folder cannot be made. Both are server paths.
    bool createFile(QString dir, QString filePath);

private slots:
    void clickSynN8Photo();
    // The N8 tool ended: one read-back, however many hand-overs started it.
    void N8finished(int exitCode);
    void n8ProcessError(QProcess::ProcessError error);
    void triggerFirstMenuEntry();

protected:
    // The hot keys of Config::hotKeys while the panel has the keyboard; every key that
    // reaches the panel ends here.
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    friend class PhotoIconSink;

    enum class MenuKind { None, FineMenu, CompareOnly, RestoreFine, RestoreDesign };

    void createTableMenu();
    void createListMenu();
    void createButtons();
    void createConnections();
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
    // Places an icon delivered for the photo called name (job index of the sink); counts
    // it when it belongs to the current whole-list batch.
    void placeIcon(PhotoIconSink* sink, int index, const QString& name, const QPixmap& pic, int type);

    // ---- loading an album ----
    // Lists the album folders off the GUI thread; the album is shown when they arrive.
    void startListing(int album);
    // The second half of changeAlbum, on the listing of the album's folders.
    void showListedAlbum(int album, AlbumScan& scan);
    // While the folders are listed, the old rows leave the views a slice at a time, from
    // the end, so the new album never waits for thousands of rows to be deleted at once.
    void drainStep(int budgetMs);

    // ---- filling the views in batches ----
    // Adds the next list items and table rows, each for at most budgetMs; the timer
    // carries on with the rest on later turns of the event loop.
    void fillStep(int budgetMs);
    void addItems(int budgetMs);
    void addTableRows(int budgetMs);
    // Items the list will hold once its fill is done.
    int listedCount() const;
    // ---- icons near the screen first, the rest in list order ----
    // Looks again at which items are near the screen on the next turn of the event loop.
    void scheduleIconWindow();
    // Gives the items near the screen their icons (from the cache, or jobs first in
    // line), and takes the icons off items far from it.
    void updateIconWindow();
    // Starts icon jobs of the whole-list batch while fewer than the pool can keep busy run.
    void feedIconJobs();
    // The position in the whole-list batch of the photo called name, whose item stands at
    // row (-1 when unknown): the row itself while no item before it has left the list.
    int iconIndexOf(const QString& name, int row);
    // The rows [first, last] of the list on screen; the first rows while it is hidden.
    void visibleRows(int* first, int* last) const;
    // Starts one icon job for the photo at position of the shown list, received by a
    // sink of its own; forced remakes the three thumbnail files first.
    void startSingleIconJob(int position, bool forced);
    // The same for a photo that may stand outside the shown list.
    void startSingleIconJob(const Image& image, int position, bool forced);
    // The N8 tool could not be found or started: the overlay goes, the box tells why.
    void n8ToolFailed(const QString& program);
    // Hides the panel's loading overlay, if it has one.
    void hideN8Overlay();
    // The read-back of settingPath, back from its worker: the box for a failure, else
    // the syncgoods request.
    void n8ReadBackDone(const N8Files::ReadBack& back);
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
    bool m_n8Finished = false;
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
    QNetworkAccessManager* m_manager = nullptr;
    QAction* m_compareAction = nullptr;
    QMenu* m_contextMenu = nullptr;
    QAction* m_refreshAction = nullptr;
    QButtonGroup* m_albumGroup = nullptr;
    QLabel* m_sortLabel = nullptr;

    // ---- beyond the members the workspace reads ----
    QThreadPool* m_iconPool = nullptr;               // the icon jobs; only this pool is cleared on a rebuild
    QPointer<PhotoIconSink> m_iconSink;              // the whole-list batch of the last rebuild
    QObject* m_singleSinks = nullptr;                // parent of the sinks of single-icon jobs
    QHash<QString, QListWidgetItem*> m_itemsByName;  // icon-list items by tool tip
    // The batched fill: the photos whose items (and rows) are still to be added, from pos on.
    QList<Image> m_itemQueue;
    int m_itemPos = 0;
    QList<Image> m_rowQueue;
    int m_rowPos = 0;
    QTimer* m_fillTimer = nullptr;
    QThreadPool* m_listingPool = nullptr;  // lists the album folders; never cleared
    int m_listingSerial = 0;               // the listing asked for last; an older one is dropped
    bool m_scanPending = false;            // a listing is on its way
    bool m_draining = false;               // the old rows are leaving the views
    bool m_removingRows = false;           // drainStep is taking rows out now
    // A refill keeps the highlight on the photo on screen: the row of the current photo,
    // highlighted again once the refill has added it (-1: none wanted).
    int m_highlightRow = -1;
    bool m_highlighting = false;  // the panel moves the highlight itself: no user's choice
    std::shared_ptr<AlbumScan> m_listed;   // a listing that came while the old rows still left
    int m_listedAlbum = FineModel;
    // The whole-list batch: its photos, each one's job state, the list-order cursor and
    // the jobs queued or running; the jobs near the screen wait in m_iconFirst.
    QList<Image> m_iconList;
    QHash<QString, int> m_iconIndex;  // made when first needed: a row that no longer tells
    QVector<quint8> m_iconState;
    int m_nextIcon = 0;
    int m_iconsRunning = 0;
    QVector<int> m_iconFirst;
    bool m_windowPending = false;
    int m_nearFirst = 0;  // the rows that take their icons as they arrive
    int m_nearLast = -1;
    // Icons made for the batch, by name, the most recent kept; items far from the screen
    // show their placeholder and take the icon back from here when they come near.
    QCache<QString, QPixmap> m_iconCache;
    QSet<QString> m_namesWithIcon;  // items that show an icon now
    QSet<QString> m_staleIcons;     // batch icons still running when a newer one came
    QElapsedTimer m_progressShown;  // since the progress window last showed a count
    MenuKind m_menuKind = MenuKind::FineMenu;
    bool m_menuOn = true;
    // ---- the request of the last album button, until its album loads ----
    MenuKind m_requestedMenu = MenuKind::FineMenu;
    int m_requestedSeleType = SeleAll;
    int m_shownAlbum = FineModel;  // the album the views show (the last one loaded)
    int m_chainsRunning = 0;       // loading chains whose replies are still to come
};
