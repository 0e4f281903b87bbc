// The large view of the workspace: the current photo of the photo store, painted by the
// photo painter, with the tool bar beneath it from which the user pages through the
// album, runs a slide show, zooms and turns the photo, saves a turn, turns the album
// upright, lays a crop frame, opens the retouch-mark tool, adds the photo to a product
// and chooses the view mode. It shows a room-effect template in place of the photo on
// request, compares photos side by side, and answers the Delete hot key with the
// store's album moves, each announced by a short tip.
//
// Pictures: the view mode decides which copy of a photo is shown at once and which is
// loaded in the background. All loads run on the view's own thread pool, which also
// scales each picture to fit the painter, so the GUI thread neither decodes nor
// smooth-scales: it hands over what the pool made. The copies of the photos before and
// after the current one are loaded ahead, so paging through an album shows the next
// photo without waiting for the disk. A result that arrives for a photo that is no
// longer current is kept for later but never shown.
//
// Actions on "this photo" (delete, crop, rotate and save) act on the photo that was
// shown when they started, whatever is current by the time they complete.
#pragma once

#include "image.h"
#include "phototurn.h"
#include "viewmode.h"
#include "workspace/trimdlg.h"

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <memory>

class ImageEditer;
class OpenGlWidget;
struct PhotoViewLoads;
class ProgressWindow;
class TurnRecords;
class QAction;
class QMenu;
class QMovie;
class QThreadPool;
struct AlbumMovesDone;
class PhotoView;

namespace Ui {
class PhotoView;
}

// Receives the picture loads of one generation of the view's pictures. When files on
// disk change (a saved turn, the album turned upright) the view replaces it, and loads
// still running for the old files then deliver to nobody.
class PhotoViewLoadSink : public QObject {
    Q_OBJECT

public:
    explicit PhotoViewLoadSink(PhotoView* view);

public slots:
    // A picture as read, without a fitted copy.
    void loadFinished(QImage img, QString imgPath, bool isOriginal);
    // Called by the view's picture jobs: the picture and its copy fitted to the painter.
    void pictureLoaded(QImage img, QImage fitted, QString imgPath, bool isOriginal);
    // Called by the view's picture jobs that stopped because the view no longer wanted
    // their picture.
    void loadSkipped(QString imgPath, bool isOriginal);

private:
    PhotoView* m_view;
};

class PhotoView : public QWidget {
    Q_OBJECT

public:
    // What the painter shows.
    enum EditState { PlainState = 0, CompareState = 1, ClipState = 2, FamilyState = 3 };
    // The tool bar's states (setBottomButtonsState).
    enum ToolBarState { ToolBarInitial = 0, ToolBarPhoto = 1, ToolBarClip = 3, ToolBarCompare = 5 };
    // The picture loaded in the background by a view mode.
    enum BackgroundCopy {
        NoBackground = ViewModes::NoBackground,
        MediumCopy = ViewModes::MediumCopy,
        OriginalFile = ViewModes::OriginalFile
    };

    // One row of the view-mode table (g_viewMode 0 to 5).
    using ViewMode = ViewModes::Mode;
    static ViewMode viewMode(int mode) { return ViewModes::of(mode); }

    explicit PhotoView(QWidget* parent = nullptr);
    ~PhotoView() override;

    // The album the album panel shows (PHOTOMODEL); written by the workspace window.
    int m_currentType = RawModel;

    // ---- what the workspace window calls ----

    // Shows the store's current photo by the view mode.
    void refreshCurrentPhoto();
    // The deletion animation played before the album panel moves its selected photos;
    // sendAnimalStopDeleteIMG() when it ends.
    void showCryLabelNew(QStringList selectedImages);
    // Pair comparison of the current photo with its counterpart in the other of the raw
    // and finished albums.
    void startCompare();
    // Grid comparison of the pictures at these paths.
    void startMultiCompare(QStringList paths);
    // The room-effect template at path in place of the photo.
    void showFamilyPic(QString& path);
    // The photo dragged from the album panel, offered to the template view.
    void setFamilyImage(bool isdrag, QString path);
    // Crop and remark buttons; both stay disabled while the order is locked.
    void setEditButtonsEnabled(bool enabled);
    void applyLockState();
    // "加入产品" (button and "更多" entry): off while the window has no products panel
    // to take the photo.
    void setProductAddEnabled(bool enabled);

    // ---- the pieces of the showing ----

    // Hands m_image to the painter as the plain photo (nothing without a picture).
    void showCurrentImage();
    // Loads the original of the current photo at its fitted size ("+" on a reduced copy).
    void showBigPhoto();
    void openFullScreen();
    void setBottomButtonsState(int state);
    // The deletion animation of the Delete hot key in the finished album; the move
    // follows when it ends (deleteFineImage).
    void showCryLabel(bool isDeleted);
    // Moves the photo captured by the Delete hot key from 成品 to 汰片, unless a product
    // uses it.
    void deleteFineImage();
    // View menu: "缩略图+中图", "缩略图+原图", "只原图".
    void on_menu_Triggered(QAction* action);
    // Lays out the tool bar for a primary screen of this width (the constructor passes
    // the real one): up to 1366 pixels "全部转正" and "加入产品" go into "更多".
    void arrangeForScreenWidth(int width);

    // ---- state, for the workspace and for checks ----
    int editState() const { return m_editState; }
    bool isOriginal() const { return m_isOriginal; }
    QString currentName() const { return m_currentName; }
    // The photo the mark tool that reported last was opened for: its summary belongs
    // to that photo, whatever photo is current by then.
    QString remarkedName() const { return m_remarkedName; }
    QImage image() const { return m_image; }
    bool isNarrow() const { return m_isNarrow; }
    bool isPlaying() const { return m_playTimer.isActive(); }
    int toolBarState() const { return m_toolBarState; }
    int rotateDirection() const { return m_rotateDirection; }
    int uprightDone() const { return m_uprightDone; }
    int uprightTotal() const { return m_uprightTotal; }
    bool isRotateSaving() const { return m_rotateSaving; }
    // The follow-up of turned photos: their crop records and marks on the web service.
    TurnRecords* turnRecords() const { return m_turnRecords; }
    ImageEditer* editor() const { return m_editor; }
    OpenGlWidget* templateView() const { return m_templateView; }
    TrimDlg* trimDlg() { return &m_trimDlg; }
    QLabel* loadingLabel() const { return m_loadingLabel; }
    QLabel* numberLabel() const { return m_numberLabel; }
    QLabel* endLabel() const { return m_endLabel; }
    QMenu* viewMenu() const { return m_viewMenu; }
    QMenu* moreMenu() const { return m_moreMenu; }
    ProgressWindow* progressWindow() const { return m_progress; }
    QThreadPool* viewPool() const { return m_viewPool; }
    // Whether a photo's move runs on the store's worker (its report not yet come).
    bool isDeleting() const { return m_deleteRunning; }
    // The pool the turn save runs on (the follow-up's, which outlives the view).
    QThreadPool* savePool() const;
    // The pictures held for the photos around the current one, by file path.
    QStringList cachedPaths() const { return m_cache.keys(); }

signals:
    void updateProductThumb();
    void sendClipChanged();
    void sendRemarkChanged();
    void sendDeleteImage(QStringList imgName);
    void sendAnimalStopDeleteIMG();
    void sendTitleChange();
    void sendUpdateMiddleRefresh(QStringList deletedImageNames);
    // A turn of the photo called name was saved: its icon is to be made again.
    void sendUpdateRotateImg(QString name);
    // "全部转正" turned the photo called name upright; pic is its new icon.
    void sendUpdateThumbIconOneRefresh(QString name, QPixmap pic);
    // Crop frames turned with their photos: the table's frame sizes are to be shown again.
    void sendTurnedCrops();
    void sendProAddImg(QStringList imgs);
    // The files of the photo called name changed on disk: the full-screen view reads it again.
    void photoFilesChanged(QString name);

public slots:
    // Stops the slide show.
    void stopTimerAcitve();
    // The position and album counts while Shift is held in the album panel.
    void slt_photoNumLabVisible(bool visible);
    void onTimer();
    // A picture of the current photo: shown unless it is null or for another photo.
    void loadFinished(QImage img, QString imgPath, bool isOriginal);
    // The full-screen view closed, having moved these photos out of the album.
    void onUpdate(QStringList deletedImageNames);
    // 刷新: every picture held or loading is dropped and the photo on show is read again
    // from its files as they now stand (unless a crop, a comparison or a template is on
    // show: the next showing reads them).
    void reloadPictures();
    // The copies of the photo called name were made again: pictures of it held or loading
    // are stale, and so is the photo on show when it is that one.
    void photoFilesRemade(QString name);
    void onReceiveClipSize(int width, int height, bool isEllipse);
    void slt_moreMenu_Click(QAction* action);
    void receiveNeedMessage();
    void phototoupOneFinishSlot(bool ischange, QPixmap pic);
    // A photo the upright job refused to turn, with the reason; shown once the batch ends.
    void uprightRefusedSlot(QString text);
    // The crop preview of the named photo could not be written.
    void cropPreviewFailed(QString name);
    void rotateImgFinishSlot();
    void stopGif();
    void stopGifNew();
    void finishTipDailog();

    void on_BottomButton_PlaySpeed_clicked();
    void on_BottomButton_Pre_clicked();
    void on_BottomButton_Play_Stop_clicked();
    void on_BottomButton_Next_clicked();
    void on_BottomButton_ScaleBig_clicked();
    void on_BottomButton_ScaleSmall_clicked();
    void on_BottomButton_RotateAntiClockWise_clicked();
    void on_BottomButton_RotateClockWise_clicked();
    void on_rotateSaveBtn_clicked();
    void on_BottomButton_AllPhotoForward_clicked();
    void on_BottomButton_Clip_clicked();
    void on_BottomButton_Remark_clicked();
    void on_pb_proadd_clicked();
    void on_BottomButton_CancelClip_clicked();
    void on_BottomButton_CommitClip_clicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class PhotoViewLoadSink;

    // A picture as the pool delivers it: as read, and fitted to the painter's size.
    struct Picture {
        QImage source;
        QImage fitted;
    };

    // A result of a picture job: kept for the photos around the current one, and
    // shown when the current photo waits for it.
    void viewImageLoaded(PhotoViewLoadSink* sink, const Picture& picture, const QString& path,
                         bool isOriginal);
    // A picture job stopped early; the picture is loaded again when it is wanted by now.
    void viewImageSkipped(PhotoViewLoadSink* sink, const QString& path, bool isOriginal);
    // Shows a picture of the current photo unless it is null or for another photo.
    void showLoaded(const Picture& picture, const QString& path, bool isOriginal);
    // Makes the smooth scale the painter asked for, on the pool.
    void scaleForPainter(const QImage& source, const QSize& box);
    // Starts a picture job on the view's pool, unless that picture is loading already.
    void startLoad(const QString& path, bool isOriginal, int priority);
    // Drops the picture jobs that have not started.
    void clearQueue();
    // Loads ahead the pictures the view mode needs for the photos before and after the
    // current one, and lets go of those of other photos.
    void preloadNeighbours();
    // The background file of the view mode for a photo ("" for none).
    static QString backgroundPath(const Image& photo, int background) {
        return ViewModes::backgroundPath(photo, background);
    }
    // Forgets every picture held or loading (the files changed on disk).
    void dropPictures();
    // No photo to show: the pane shows nothing and its buttons rest.
    void clearPicture();
    void setLoadingVisible(bool visible);
    // Every record of the photo in the store (the current album's and the finished
    // album's lists and filter lists) gets this crop frame and shape.
    void storeCropEverywhere(const QString& name, const QRect& rect, bool ellipse);
    // A photo's records on this machine as "全部转正" and "旋转保存" turn them: the
    // finished album's record, or for a rejected photo the one kept with the service's
    // records; an empty record for any other album.
    static Image turnedRecordOf(const QString& name, int album);
    // A turned photo's frame, as the follow-up of its turn hands it over.
    void takeTurnedFrame(const QString& name, const QRect& frame, bool ellipse);
    // "旋转保存" and "全部转正" rest while the order is locked, as the crop and the marks do.
    void applyTurnLock();
    // The deletion tip shared by showCryLabel and showCryLabelNew; its end calls onEnd.
    void showDeleteTip(void (PhotoView::*onEnd)());
    // The refusal tip over the photo area.
    void showRefusalTip(const QString& text);
    QRect tipArea() const;
    // After photo `name` (at index `index` of the current list before its move) left
    // the album: the photo that took its place, or the first one.
    void showAfterRemoval(const QString& name, int index);
    // Moves the photo named name out of its album on the store's worker (SELE to UNUSED,
    // or DESIGN to DESIGNDELETED with the service told); the report shows what follows.
    void startDelete(const QString& name, bool design);
    void deleteEnded(const QString& name, bool design, const AlbumMovesDone& report);
    void showEndLabel();
    // The photo whose picture the painter shows ("" without a picture); while the next
    // photo loads in a view mode without a quick copy, the photo before it.
    QString shownName() const;
    // The painter shows a picture of the current photo.
    bool showsCurrentPhoto() const;
    void stepForward();
    // The Delete hot key on the current photo.
    void deleteKey();

    Ui::PhotoView* ui;

    EditState m_editState = PlainState;
    bool m_isOriginal = false;
    QString m_currentName;
    QString m_remarkedName;
    QImage m_image;
    QImage m_fitted;      // m_image fitted to the painter by the pool (null when it was not)
    QString m_imageName;  // the photo whose picture m_image is
    ImageEditer* m_editor = nullptr;
    OpenGlWidget* m_templateView = nullptr;
    // A window of its own, held by this view: its requests are the workspace's.
    TrimDlg m_trimDlg{this};
    QTimer m_playTimer;
    QString m_playStart;  // the photo where the running slide show began
    QPointer<QLabel> m_loadingLabel;
    QMovie* m_loadingMovie = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_moreMenu = nullptr;
    QAction* m_uprightAction = nullptr;
    QAction* m_proAddAction = nullptr;
    bool m_isNarrow = false;
    ProgressWindow* m_progress = nullptr;
    int m_uprightDone = 0;
    int m_uprightTotal = 0;
    QStringList m_uprightNames;  // the album's photos in the order the upright job walks them
    int m_uprightAlbum = -1;     // the album the upright job works in
    bool m_uprightChanged = false;
    QStringList m_uprightRefusals;
    bool m_uprightFramed = false;  // a crop frame was turned in the batch
    // Lives on after the view until the turns it follows are carried through.
    TurnRecords* m_turnRecords = nullptr;
    int m_rotateDirection = 0;
    QPointer<QLabel> m_numberLabel;
    QPointer<QLabel> m_endLabel;
    int m_toolBarState = ToolBarInitial;

    // ---- picture loading ----
    QThreadPool* m_viewPool = nullptr;
    QPointer<PhotoViewLoadSink> m_loadSink;
    // The loads the picture on show was read in (null once the files changed since).
    QPointer<PhotoViewLoadSink> m_shownSink;
    std::shared_ptr<PhotoViewLoads> m_loads;  // jobs of this generation running now
    QSet<QString> m_queued;                   // pictures whose jobs wait in the pool
    QHash<QString, Picture> m_cache;          // pictures of the current photo and its neighbours
    QString m_awaitedPath;                    // the background picture the current photo waits for
    QString m_awaitedThumb;                   // its quick copy, shown until the background comes
    std::shared_ptr<QAtomicInt> m_scaleTurn;  // the painter's latest scale request; older ones are skipped

    // ---- actions captured when they started ----
    QString m_deleteName;    // the photo the Delete hot key was pressed on
    bool m_deleteRunning = false;  // a photo's move is on the store's worker
    QString m_clipName;      // the photo the crop frame was laid on
    int m_rotateAlbum = -1;  // the album of the photo being turned and saved

    // ---- the turn save: PhotoTurn::save on the follow-up's pool, never cleared, whose
    // result the follow-up brings back to rotateImgFinishSlot once the photo's records
    // are on their way ----
    QFuture<PhotoTurn::Saved> m_rotateFuture;
    bool m_rotateSaving = false;  // from the start of a save until its result is handled
    bool m_rotateFramed = false;  // the saved turn's crop frame was turned with it
};
