#include "photoview.h"

#include "core/x11/blockedclose.h"
#include "deletestep.h"
#include "logging.h"
#include "ownedwindow.h"
#include "ui_photoview.h"

#include "config.h"
#include "fileoperation.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "movicedialog.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "playspeeddialog.h"
#include "products/productdata.h"
#include "progresswindow.h"
#include "queuedcall.h"
#include "retiredpool.h"
#include "sharefolder.h"
#include "thumbnailthread.h"
#include "tipdialog.h"
#include "turnmap.h"
#include "unfinishedwork.h"
#include "workspace/addfrontdlg.h"
#include "workspace/fullscreenview.h"
#include "workspace/imageediter.h"
#include "workspace/openglwidget.h"
#include "workspace/turnrecords.h"

#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMovie>
#include <QMutex>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QStyleOptionButton>
#include <QThreadPool>
#include <QWheelEvent>
#include <QtConcurrent>

// The pictures whose jobs of one generation have begun on a pool thread and not yet
// been delivered: a picture already loading is not loaded a second time. And the
// pictures the view still wants (the current photo's and its neighbours'): a job whose
// picture the view no longer wants, because a held key has moved on meanwhile, stops
// before its decode or its scale, so the pictures of the photo the key stops on are not
// kept waiting behind those of photos it passed.
struct PhotoViewLoads {
    QMutex mutex;
    QSet<QString> running;
    QSet<QString> wanted;

    bool isRunning(const QString& path) {
        QMutexLocker lock(&mutex);
        return running.contains(path);
    }
    bool isWanted(const QString& path) {
        QMutexLocker lock(&mutex);
        return wanted.contains(path);
    }
    void setWanted(const QSet<QString>& paths) {
        QMutexLocker lock(&mutex);
        wanted = paths;
    }
    void want(const QString& path) {
        QMutexLocker lock(&mutex);
        wanted.insert(path);
    }
    void begin(const QString& path) {
        QMutexLocker lock(&mutex);
        running.insert(path);
    }
    void end(const QString& path) {
        QMutexLocker lock(&mutex);
        running.remove(path);
    }
};

namespace {

const char* const kStyleClear =
    "QPushButton{background-color:rgba(255, 255, 255, 0);border-style: solid;border-width: 0px;}";
const char* const kStyleClearFramed = "QPushButton{background-color:rgba(255, 255, 255, 0);}";

// The least width that shows a button's text whole, with the arrow of its menu if it has
// one: the tool bar's scaled widths fit its texts, but not always a menu's arrow beside one.
int widthForText(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle* style = button->style();
    int width = button->fontMetrics().horizontalAdvance(button->text()) +
                style->pixelMetric(QStyle::PM_ButtonMargin, &option, button) +
                2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, button);
    if (button->menu())
        width += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, button);
    return width;
}

// The modes the view menu offers, in its order.
const QString kModeMedium = ViewModes::of(4).name;
const QString kModeOriginal = ViewModes::of(0).name;
const QString kModeOriginalOnly = ViewModes::of(1).name;

// Removes the crop preview of the photo called name, on pool: through the order's folder
// from its root, so a crops folder that is a link (to an album of the order or out of it)
// is refused, never followed, and the refusal is told while view lives.
void removeCropPreview(QThreadPool* pool, QPointer<QObject> view, const QString& name) {
    const QString root = OrderPaths::orderBase();
    if (name.isEmpty() || root.isEmpty())
        return;
    const QString rel = OrderPaths::cropsDir().mid(root.size()) + name;
    UnfinishedWork::start(pool, [view, root, rel, name]() {
        const ShareFolder::Status status = ShareFolder(root).remove(rel);
        if (status == ShareFolder::Ok || status == ShareFolder::Missing)
            return;
        const QString text = QStringLiteral("照片") + name + QStringLiteral("的裁剪预览图") +
                             ShareFolder::reason(status) + QStringLiteral("，未删除");
        QueuedCall::toReceiver(view, [text]() {
            MsgBox::warning(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes, QMessageBox::Yes);
        });
    });
}

// The store's current list: the current album, for the finished album the list of the
// store's own filter.
QList<Image>& shownList() {
    ImageData* store = ImageData::getInstance();
    return store->getCurrentSubList(store->m_seleType);
}

// A picture job of the view: reads the picture, scales it to fit the painter's size
// and posts both to the sink of its generation (nobody once the sink is gone). The picture is
// one of the order's files on the share: it is read only when it really lies inside the order's
// folder and is a regular file (a linked album folder or a FIFO at its name gives the null
// picture, the view's "cannot load" state).
class ViewLoadJob : public QRunnable {
public:
    ViewLoadJob(PhotoViewLoadSink* sink, const QString& path, bool isOriginal, const QSize& box,
                std::shared_ptr<PhotoViewLoads> loads)
        : m_sink(sink),
          m_path(path),
          m_orderDir(OrderPaths::orderBase()),
          m_isOriginal(isOriginal),
          m_box(box),
          m_loads(std::move(loads)) {}

    void run() override {
        m_loads->begin(m_path);
        QPointer<PhotoViewLoadSink> sink = m_sink;
        const QString path = m_path;
        const bool isOriginal = m_isOriginal;
        const auto skip = [&]() {
            QMetaObject::invokeMethod(qApp, [sink, path, isOriginal]() {
                if (sink)
                    sink->loadSkipped(path, isOriginal);
            });
        };
        if (!m_loads->isWanted(m_path))
            return skip();
        const QImage picture = ImageOperation::loadImageInside(m_orderDir, m_path);
        if (!m_loads->isWanted(m_path))
            return skip();
        QImage fitted;
        if (!picture.isNull() && m_box.width() > 0 && m_box.height() > 0)
            fitted = picture.scaled(m_box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QMetaObject::invokeMethod(qApp, [sink, picture, fitted, path, isOriginal]() {
            if (sink)
                sink->pictureLoaded(picture, fitted, path, isOriginal);
        });
    }

private:
    QPointer<PhotoViewLoadSink> m_sink;
    QString m_path;
    QString m_orderDir;
    bool m_isOriginal;
    QSize m_box;
    std::shared_ptr<PhotoViewLoads> m_loads;
};

// The smooth scale the painter asked for; skipped when a newer request has come.
class ViewScaleJob : public QRunnable {
public:
    ViewScaleJob(ImageEditer* editor, const QImage& source, const QSize& box,
                 std::shared_ptr<QAtomicInt> turn)
        : m_editor(editor),
          m_source(source),
          m_box(box),
          m_turn(std::move(turn)),
          m_mine(m_turn->loadAcquire()) {}

    void run() override {
        if (m_turn->loadAcquire() != m_mine)
            return;
        const QImage scaled = m_source.scaled(m_box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        QPointer<ImageEditer> editor = m_editor;
        const qint64 key = m_source.cacheKey();
        const QSize box = m_box;
        QMetaObject::invokeMethod(qApp, [editor, key, box, scaled]() {
            if (editor)
                editor->takeScaled(key, box, scaled);
        });
    }

private:
    QPointer<ImageEditer> m_editor;
    QImage m_source;
    QSize m_box;
    std::shared_ptr<QAtomicInt> m_turn;
    int m_mine;
};

}  // namespace

// ---------------------------------------------------------------- load sink

PhotoViewLoadSink::PhotoViewLoadSink(PhotoView* view) : QObject(view), m_view(view) {}

void PhotoViewLoadSink::loadFinished(QImage img, QString imgPath, bool isOriginal) {
    m_view->viewImageLoaded(this, {img, QImage()}, imgPath, isOriginal);
}

void PhotoViewLoadSink::pictureLoaded(QImage img, QImage fitted, QString imgPath, bool isOriginal) {
    m_view->viewImageLoaded(this, {img, fitted}, imgPath, isOriginal);
}

void PhotoViewLoadSink::loadSkipped(QString imgPath, bool isOriginal) {
    m_view->viewImageSkipped(this, imgPath, isOriginal);
}

// ---------------------------------------------------------------- view modes

// ---------------------------------------------------------------- construction

PhotoView::PhotoView(QWidget* parent) : QWidget(parent), ui(new Ui::PhotoView) {
    // 1. The form, with the scaled minimum sizes of the tool bar.
    ui->setupUi(this);
    const QList<QPair<QPushButton*, int>> widths = {
        {ui->pushButton_PhotoMode, 55},
        {ui->BottomButton_PlaySpeed, 40},
        {ui->BottomButton_Pre, 30},
        {ui->BottomButton_Play_Stop, 40},
        {ui->BottomButton_Next, 30},
        {ui->BottomButton_ScaleBig, 30},
        {ui->BottomButton_ScaleSmall, 30},
        {ui->BottomButton_RotateAntiClockWise, 30},
        {ui->BottomButton_RotateClockWise, 30},
        {ui->rotateSaveBtn, 70},
        {ui->BottomButton_AllPhotoForward, 70},
        {ui->BottomButton_Clip, 40},
        {ui->BottomButton_Remark, 70},
        {ui->pb_proadd, 70},
        {ui->pb_more, 30},
        {ui->BottomButton_CancelClip, 40},
        {ui->BottomButton_CommitClip, 40},
    };
    for (const auto& entry : widths) {
        entry.first->setMinimumWidth(int(entry.second * g_uiScale));
        entry.first->setMinimumHeight(int(30 * g_uiScale));
    }
    // "确认" and "取消" are there only while a crop frame is laid; hidden at other times,
    // they keep their room, so the bar never shifts under the pointer.
    for (QPushButton* clipButton : {ui->BottomButton_CommitClip, ui->BottomButton_CancelClip}) {
        QSizePolicy policy = clipButton->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        clipButton->setSizePolicy(policy);
    }
    ui->w_btom->setFixedHeight(int(40 * g_uiScale));
    ui->w_btom->setMinimumHeight(int(40 * g_uiScale));

    // 2. The more menu; on a narrow screen it carries two of the buttons.
    m_moreMenu = new QMenu(this);
    m_uprightAction = m_moreMenu->addAction(QStringLiteral("全部转正"));
    m_proAddAction = m_moreMenu->addAction(QStringLiteral("加入产品"));
    ui->pb_more->setMenu(m_moreMenu);
    const QScreen* screen = QGuiApplication::primaryScreen();
    arrangeForScreenWidth(screen ? screen->geometry().width() : 0);

    // 3. The template view and the painter.
    m_templateView = new OpenGlWidget();
    m_templateView->setAcceptDrops(true);
    ui->familyscroll->setWidget(m_templateView);
    m_editor = new ImageEditer(ui->imagescroll);
    m_editor->setAlignment(Qt::AlignCenter);
    ui->imagescroll->setWidget(m_editor);
    ui->imagescroll->setAlignment(Qt::AlignCenter);
    ui->familyscroll->setAlignment(Qt::AlignCenter);
    m_editor->installEventFilter(this);
    m_editor->setScalesElsewhere(true);
    connect(m_editor, &ImageEditer::scaleWanted, this, &PhotoView::scaleForPainter);
    ui->familyscroll->hide();

    // 4. Slide show and crop sizes.
    m_playTimer.setSingleShot(false);
    connect(&m_playTimer, &QTimer::timeout, this, &PhotoView::onTimer);
    connect(&m_trimDlg, &TrimDlg::SendSelectedrcPara, this, &PhotoView::onReceiveClipSize);
    connect(&m_trimDlg, &TrimDlg::cancelEditPhoto, this, &PhotoView::on_BottomButton_CancelClip_clicked);

    // 5. The loading indicator on the top-level window.
    m_loadingLabel = new QLabel(window());
    m_loadingLabel->setWindowFlags(Qt::FramelessWindowHint);
    m_loadingMovie = new QMovie(QStringLiteral(":/Play/Image/Play/wait.png"), QByteArray(), this);
    m_loadingLabel->setMovie(m_loadingMovie);
    m_loadingLabel->hide();
    setMouseTracking(true);
    setBottomButtonsState(ToolBarInitial);

    // 6. The view mode; shops that show originals only keep the mode the order opened with.
    if (Config::originalOnlyShops.contains(Config::shopId)) {
        ui->pushButton_PhotoMode->setText(kModeOriginalOnly);
    } else {
        m_viewMenu = new QMenu(this);
        m_viewMenu->addAction(kModeMedium);
        m_viewMenu->addAction(kModeOriginal);
        m_viewMenu->addAction(kModeOriginalOnly);
        ui->pushButton_PhotoMode->setMenu(m_viewMenu);
        connect(m_viewMenu, &QMenu::triggered, this, &PhotoView::on_menu_Triggered);
    }

    // No button of the tool bar narrower than its text, now that the menus are set.
    for (const auto& entry : widths)
        entry.first->setMinimumWidth(qMax(entry.first->minimumWidth(), widthForText(entry.first)));

    // 7. Progress of "全部转正".
    m_progress = new ProgressWindow(nullptr);
    m_progress->setWindowModality(Qt::ApplicationModal);
    // The workspace's close box still asks while the batch runs: a close stops the batch
    // after the photo being turned, its records followed (TurnRecords::leave).
    BlockedClose::letThrough(m_progress);
    // Not the view's child: a turn under way when the view closes is still followed.
    m_turnRecords = new TurnRecords(nullptr);
    connect(m_turnRecords, &TurnRecords::frameTurned, this, &PhotoView::takeTurnedFrame);

    // 8. The number label on the top-level window.
    m_numberLabel = new QLabel(window());
    m_numberLabel->setWindowFlags(Qt::FramelessWindowHint);
    m_numberLabel->setAlignment(Qt::AlignCenter);
    QFont font = m_numberLabel->font();
    font.setPointSize(12);
    m_numberLabel->setFont(font);
    m_numberLabel->setStyleSheet(QStringLiteral("color: ") + Config::color);
    m_numberLabel->hide();

    // Pictures load on the view's own pool, which only the view clears.
    m_viewPool = new QThreadPool(this);
    // A turn save is never dropped: it runs on the follow-up's own pool, one save at a
    // time, and comes back here once its records are on their way.
    connect(m_turnRecords, &TurnRecords::saveFollowed, this, &PhotoView::rotateImgFinishSlot);
    m_loadSink = new PhotoViewLoadSink(this);
    m_loads = std::make_shared<PhotoViewLoads>();
}

PhotoView::~PhotoView() {
    m_playTimer.stop();
    // Picture jobs are not waited for: the queued ones are dropped, the running ones stop
    // before their next decode or scale, and whatever they bring goes to a sink and a
    // painter that are gone by then. Their pool is deleted on a worker once they end.
    m_queued.clear();
    m_loads->setWanted({});
    if (m_scaleTurn)
        m_scaleTurn->fetchAndAddOrdered(1);
    retirePool(m_viewPool);
    m_viewPool = nullptr;
    // A running "全部转正" turns no further photo; the photo being turned, a turn being
    // saved and the records already on their way are carried through without the view.
    m_turnRecords->leave();
    delete m_progress;
    // The two labels live on the top-level window, which may outlive the pane.
    delete m_loadingLabel.data();
    delete m_numberLabel.data();
    delete ui;
}

QThreadPool* PhotoView::savePool() const {
    return m_turnRecords->savePool();
}

void PhotoView::arrangeForScreenWidth(int width) {
    m_isNarrow = width <= 1366;
    if (m_isNarrow) {
        connect(m_moreMenu, &QMenu::triggered, this, &PhotoView::slt_moreMenu_Click, Qt::UniqueConnection);
        ui->pb_proadd->hide();
        ui->BottomButton_AllPhotoForward->hide();
        ui->pb_more->show();
    } else {
        disconnect(m_moreMenu, &QMenu::triggered, this, &PhotoView::slt_moreMenu_Click);
        ui->pb_more->hide();
        ui->pb_proadd->show();
        ui->BottomButton_AllPhotoForward->show();
    }
}

// ---------------------------------------------------------------- showing

void PhotoView::refreshCurrentPhoto() {
    ImageData* store = ImageData::getInstance();

    // "全部转正" is offered in the finished album only.
    const bool finished = store->getType() == SELE;
    if (m_isNarrow) {
        if (finished) {
            if (!m_moreMenu->actions().contains(m_uprightAction))
                m_moreMenu->addAction(m_uprightAction);
        } else {
            m_moreMenu->removeAction(m_uprightAction);
        }
    } else {
        ui->BottomButton_AllPhotoForward->setVisible(finished);
    }

    QList<Image>& list = shownList();
    if (list.isEmpty()) {
        clearPicture();
        return;
    }
    // A position at the end of the list (its photo left the album) comes back to the
    // first photo.
    Image* current = store->getIterator();
    if (!current) {
        store->setCurrentIndex(0, store->m_seleType);
        current = store->getIterator();
    }
    if (!current) {
        clearPicture();
        return;
    }
    const Image photo = *current;

    m_isOriginal = false;
    m_currentName = photo.getName();
    m_awaitedPath.clear();
    m_awaitedThumb.clear();
    // Loads queued for earlier photos are of no use now; the wanted ones start again.
    clearQueue();

    const ViewMode mode = viewMode(g_viewMode);
    const QString background = backgroundPath(photo, mode.background);
    const bool original = mode.background == OriginalFile;
    if (!background.isEmpty() && m_cache.contains(background)) {
        // Loaded ahead: the final picture at once.
        setLoadingVisible(false);
        const Picture& picture = m_cache.value(background);
        m_image = picture.source;
        m_fitted = picture.fitted;
        m_imageName = m_currentName;
        showCurrentImage();
        m_isOriginal = original;
    } else {
        setLoadingVisible(!background.isEmpty());
        const QString thumb = mode.thumbFirst ? photo.thumbPath() : QString();
        if (!thumb.isEmpty() && m_cache.contains(thumb)) {
            const Picture& picture = m_cache.value(thumb);
            m_image = picture.source;
            m_fitted = picture.fitted;
            m_imageName = m_currentName;
            showCurrentImage();
        } else if (!thumb.isEmpty()) {
            // Read on the pool ahead of everything else; the picture shown stays until it comes.
            m_awaitedThumb = thumb;
            startLoad(thumb, false, 2);
            if (m_editState == ClipState)
                showCurrentImage();
            else if (m_toolBarState == ToolBarPhoto)
                setBottomButtonsState(ToolBarPhoto);  // the editing buttons follow the album now
        } else if (m_editState == ClipState) {
            // The previous picture stays until this photo's arrives, but a crop frame laid
            // on it ends here: it must not be committed once another photo is current.
            showCurrentImage();
        }
        if (!background.isEmpty()) {
            m_awaitedPath = background;
            startLoad(background, original, 1);
        }
    }
    preloadNeighbours();
}

void PhotoView::startLoad(const QString& path, bool isOriginal, int priority) {
    if (m_queued.contains(path) || m_loads->isRunning(path))
        return;  // its result is on the way
    m_queued.insert(path);
    m_loads->want(path);
    m_viewPool->start(new ViewLoadJob(m_loadSink.data(), path, isOriginal, m_editor->size(), m_loads),
                      priority);
}

void PhotoView::clearQueue() {
    m_viewPool->clear();
    m_queued.clear();
}

void PhotoView::preloadNeighbours() {
    const QList<Image>& list = shownList();
    const int index = indexOfName(list, m_currentName);
    const ViewMode mode = viewMode(g_viewMode);

    // The pictures of a photo that the view mode shows.
    auto picturesOf = [&mode](const Image& photo) {
        QList<QPair<QString, bool>> paths;
        if (mode.thumbFirst)
            paths.append({photo.thumbPath(), false});
        const QString background = backgroundPath(photo, mode.background);
        if (!background.isEmpty())
            paths.append({background, mode.background == OriginalFile});
        return paths;
    };

    QSet<QString> wanted;
    QList<QPair<QString, bool>> ahead;
    if (index >= 0) {
        for (const auto& p : picturesOf(list.at(index)))
            wanted.insert(p.first);
        const int n = list.size();
        if (n > 1) {
            // Paging wraps around the ends, so the neighbours do too.
            for (int neighbour : {(index + 1) % n, (index - 1 + n) % n}) {
                for (const auto& p : picturesOf(list.at(neighbour))) {
                    if (!wanted.contains(p.first))
                        ahead.append(p);
                    wanted.insert(p.first);
                }
            }
        }
    }

    // Jobs for pictures of other photos stop where they are; the current photo's stay
    // wanted whatever the view mode (the original after "+", or in place of a missing copy).
    QSet<QString> loading = wanted;
    for (const QString& path : {m_awaitedPath, m_awaitedThumb})
        if (!path.isEmpty())
            loading.insert(path);
    m_loads->setWanted(loading);

    // Let go of the pictures of photos further away.
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        if (wanted.contains(it.key()))
            ++it;
        else
            it = m_cache.erase(it);
    }
    for (const auto& p : ahead) {
        if (!m_cache.contains(p.first))
            startLoad(p.first, p.second, 0);
    }
}

void PhotoView::scaleForPainter(const QImage& source, const QSize& box) {
    if (!m_scaleTurn)
        m_scaleTurn = std::make_shared<QAtomicInt>(0);
    m_scaleTurn->fetchAndAddOrdered(1);
    m_viewPool->start(new ViewScaleJob(m_editor, source, box, m_scaleTurn), 3);
}

void PhotoView::viewImageLoaded(PhotoViewLoadSink* sink, const Picture& picture, const QString& path,
                                bool isOriginal) {
    if (sink != m_loadSink)
        return;  // loaded from files that have changed since
    m_queued.remove(path);
    m_loads->end(path);
    const QImage& img = picture.source;
    if (!img.isNull()) {
        // Kept while it belongs to the current photo or a neighbour.
        const QList<Image>& list = shownList();
        const int index = indexOfName(list, m_currentName);
        const int n = list.size();
        bool wanted = false;
        if (index >= 0) {
            const ViewMode mode = viewMode(g_viewMode);
            for (int i : {index, (index + 1) % n, (index - 1 + n) % n}) {
                const Image& photo = list.at(i);
                if ((mode.thumbFirst && photo.thumbPath() == path) ||
                    backgroundPath(photo, mode.background) == path) {
                    wanted = true;
                    break;
                }
            }
        }
        if (wanted)
            m_cache.insert(path, picture);
    }
    if (!m_awaitedThumb.isEmpty() && path == m_awaitedThumb) {
        // The quick copy, unless the final picture came first.
        m_awaitedThumb.clear();
        if (!img.isNull() && FileOperation::fileNameLowerSuffix(path) == m_currentName) {
            m_image = img;
            m_fitted = picture.fitted;
            m_imageName = m_currentName;
            showCurrentImage();
        }
        return;
    }
    if (m_awaitedPath.isEmpty() || path != m_awaitedPath)
        return;  // not what the current photo waits for
    m_awaitedPath.clear();
    m_awaitedThumb.clear();
    if (img.isNull() && !isOriginal) {
        // The copy is not made yet: the photo itself shows instead.
        const Image* current = ImageData::getInstance()->getIterator();
        if (current && current->getName() == m_currentName) {
            m_awaitedPath = current->filePath();
            startLoad(m_awaitedPath, true, 1);
            return;
        }
    }
    showLoaded(picture, path, isOriginal);
}

void PhotoView::viewImageSkipped(PhotoViewLoadSink* sink, const QString& path, bool isOriginal) {
    if (sink != m_loadSink)
        return;
    m_queued.remove(path);
    m_loads->end(path);
    // Wanted again by the time it stopped (the key came back to its photo): loaded anew.
    if (path == m_awaitedThumb)
        startLoad(path, isOriginal, 2);
    else if (path == m_awaitedPath)
        startLoad(path, isOriginal, 1);
    else if (m_loads->isWanted(path) && !m_cache.contains(path))
        startLoad(path, isOriginal, 0);
}

void PhotoView::loadFinished(QImage img, QString imgPath, bool isOriginal) {
    showLoaded({img, QImage()}, imgPath, isOriginal);
}

void PhotoView::showLoaded(const Picture& picture, const QString& imgPath, bool isOriginal) {
    const QImage& img = picture.source;
    setLoadingVisible(false);
    if (img.isNull()) {
        // Why an original shows nothing: its header, read from the order's folder (never
        // through a link), may give a size beyond any camera's.
        const QSize size =
            isOriginal ? ImageOperation::storedSizeInside(OrderPaths::orderBase(), imgPath) : QSize();
        if (size.isValid() && qint64(size.width()) * size.height() > ImageOperation::maxPixels)
            MsgBox::warning(nullptr, QStringLiteral("警告"),
                            ImageOperation::oversizedText(FileOperation::fileNameLowerSuffix(imgPath)),
                            QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    if (FileOperation::fileNameLowerSuffix(imgPath) != m_currentName)
        return;  // a photo that is no longer current
    // A sharper copy of the photo on show (the original "+" asks for, or the copy the
    // view mode loads after the quick one) keeps the turn given to it on screen, unless
    // the files have changed since the picture on show was read.
    const bool sharperCopy = m_editState == PlainState && !m_image.isNull() && m_shownSink &&
                             m_shownSink == m_loadSink && m_editor->name() == m_currentName;
    const int angle = sharperCopy ? m_editor->getAngle() : 0;
    m_image = img;
    m_fitted = picture.fitted;
    m_imageName = m_currentName;
    showCurrentImage();
    if (angle % 360 != 0)
        m_editor->turnTo(angle);
    m_isOriginal = isOriginal;
}

void PhotoView::dropPictures() {
    clearQueue();
    m_loads = std::make_shared<PhotoViewLoads>();
    m_cache.clear();
    m_awaitedPath.clear();
    m_awaitedThumb.clear();
    if (m_loadSink)
        m_loadSink->deleteLater();
    m_loadSink = new PhotoViewLoadSink(this);
}

void PhotoView::clearPicture() {
    setLoadingVisible(false);
    clearQueue();
    m_loads->setWanted({});
    m_cache.clear();
    m_awaitedPath.clear();
    m_awaitedThumb.clear();
    m_image = QImage();
    m_fitted = QImage();
    m_imageName.clear();
    m_currentName.clear();
    m_isOriginal = false;
    m_editor->setImage(QImage(), QString(), QRect(), All, false);
    m_editState = PlainState;
    ui->familyscroll->hide();
    ui->imagescroll->show();
    setBottomButtonsState(ToolBarInitial);
}

void PhotoView::setLoadingVisible(bool visible) {
    if (!m_loadingLabel)
        return;
    if (!visible) {
        m_loadingMovie->stop();
        m_loadingLabel->hide();
        return;
    }
    QWidget* host = m_loadingLabel->parentWidget();
    const QPoint here(int(0.5 * width()) - 75, int(0.75 * height()));
    m_loadingLabel->setGeometry(QRect(host ? host->mapFromGlobal(mapToGlobal(here)) : here, QSize(150, 30)));
    m_loadingLabel->show();
    m_loadingLabel->raise();
    m_loadingMovie->start();
}

QString PhotoView::shownName() const {
    return m_image.isNull() ? QString() : m_editor->name();
}

bool PhotoView::showsCurrentPhoto() const {
    return !m_image.isNull() && !m_currentName.isEmpty() && m_editor->name() == m_currentName;
}

void PhotoView::showCurrentImage() {
    if (m_image.isNull())
        return;
    // The painter is told the photo the picture belongs to, which is the current one
    // except while a view mode without a quick copy still shows the photo before it.
    const QList<Image>& list = shownList();
    const int index = indexOfName(list, m_imageName);
    Image photo;
    if (index >= 0) {
        photo = list.at(index);
    } else {
        const Image* current = ImageData::getInstance()->getIterator();
        if (current && current->getName() == m_imageName)
            photo = *current;
        photo.setName(m_imageName);
    }
    m_editor->setImage(m_image, photo.getName(), photo.getRect(), photo.getType(), photo.getShape(),
                       m_fitted);
    m_shownSink = m_loadSink;
    m_editState = PlainState;
    ui->familyscroll->hide();
    ui->imagescroll->show();
    setBottomButtonsState(ToolBarPhoto);
}

void PhotoView::setBottomButtonsState(int state) {
    const QList<QPushButton*> moving = {ui->BottomButton_Play_Stop,      ui->BottomButton_Pre,
                                        ui->BottomButton_Next,           ui->BottomButton_ScaleBig,
                                        ui->BottomButton_ScaleSmall,     ui->BottomButton_RotateAntiClockWise,
                                        ui->BottomButton_RotateClockWise};
    const QList<QPushButton*> clipButtons = {ui->BottomButton_CommitClip, ui->BottomButton_CancelClip};
    auto setMoving = [&moving](bool enabled) {
        for (QPushButton* b : moving)
            b->setEnabled(enabled);
    };
    auto setEditing = [this](bool enabled) {
        ui->BottomButton_Clip->setEnabled(enabled);
        ui->BottomButton_Remark->setEnabled(enabled);
    };
    auto setClipButtons = [&clipButtons](const QString& commit, const QString& cancel, const char* style) {
        clipButtons.at(0)->setText(commit);
        clipButtons.at(1)->setText(cancel);
        for (QPushButton* b : clipButtons) {
            b->setStyleSheet(QLatin1String(style));
            // A button without a text would stand there blank.
            b->setVisible(!b->text().isEmpty());
        }
    };

    switch (state) {
        case ToolBarInitial:
        case ToolBarCompare:
            setMoving(false);
            setEditing(false);
            setClipButtons(QString(), QString(), kStyleClear);
            break;
        case ToolBarPhoto:
            setMoving(true);
            setEditing(ImageData::getInstance()->getType() == SELE);
            setClipButtons(QString(), QString(), kStyleClearFramed);
            for (QPushButton* b : clipButtons)
                b->setFixedSize(40, 23);
            break;
        case ToolBarClip:
            setMoving(false);
            setEditing(false);
            setClipButtons(QStringLiteral("确认"), QStringLiteral("取消"), "QPushButton{}");
            break;
        default:
            return;
    }
    m_toolBarState = state;
    // "确认" takes the Return key only while a crop frame is laid. A button's shortcut
    // holds for the whole window, so at other times it would take Return away from the
    // album panel, where it restores rejected photos. (A new text also clears it.)
    ui->BottomButton_CommitClip->setShortcut(state == ToolBarClip ? QKeySequence(Qt::Key_Return)
                                                                  : QKeySequence());
    if (Config::isLocked)
        setEditing(false);
    applyTurnLock();
}

void PhotoView::on_menu_Triggered(QAction* action) {
    const int mode = ViewModes::fromName(action->text());
    if (mode == 0 || mode == 1 || mode == 4)
        g_viewMode = mode;
    // The picture on show stays; the next photo loads by the new mode.
    emit sendTitleChange();
}

// ---------------------------------------------------------------- paging and zoom

void PhotoView::on_BottomButton_Pre_clicked() {
    if (m_image.isNull())
        return;
    ImageData::getInstance()->previous();
    refreshCurrentPhoto();
}

void PhotoView::on_BottomButton_Next_clicked() {
    if (m_image.isNull())
        return;
    stepForward();
}

void PhotoView::stepForward() {
    ImageData::getInstance()->next();
    refreshCurrentPhoto();
}

void PhotoView::on_BottomButton_ScaleBig_clicked() {
    if (m_image.isNull())
        return;
    if (m_isOriginal)
        m_editor->zoomIn();
    else
        showBigPhoto();
}

void PhotoView::on_BottomButton_ScaleSmall_clicked() {
    if (m_image.isNull())
        return;
    m_editor->zoomOut();
}

void PhotoView::showBigPhoto() {
    const Image* current = ImageData::getInstance()->getIterator();
    if (!current || current->getName() != m_currentName)
        return;
    const QString path = current->filePath();
    if (m_cache.contains(path)) {
        showLoaded(m_cache.value(path), path, true);
        return;
    }
    setLoadingVisible(true);
    m_awaitedPath = path;
    startLoad(path, true, 1);
}

bool PhotoView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_editor && m_editState == PlainState) {
        if (event->type() == QEvent::MouseButtonDblClick) {
            openFullScreen();
            return true;
        }
        if (event->type() == QEvent::Wheel) {
            const QPoint delta = static_cast<QWheelEvent*>(event)->angleDelta();
            const int d = delta.y() != 0 ? delta.y() : delta.x();
            if (d > 0)
                on_BottomButton_ScaleBig_clicked();
            else
                on_BottomButton_ScaleSmall_clicked();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- full screen

void PhotoView::openFullScreen() {
    if (shownList().isEmpty()) {
        m_image = QImage();
        m_fitted = QImage();
    }
    if (m_image.isNull())
        return;
    // The full-screen view steps through the same album: the slide show here stops.
    stopTimerAcitve();
    auto* view = OwnedWindow::open(new FullScreenView(nullptr), this);
    connect(view, &FullScreenView::updateView, this, &PhotoView::onUpdate);
    connect(this, &PhotoView::photoFilesChanged, view, &FullScreenView::photoFilesChanged);
    view->showFullScreen();
}

void PhotoView::reloadPictures() {
    dropPictures();
    if (m_editState == PlainState && !m_currentName.isEmpty())
        refreshCurrentPhoto();
}

void PhotoView::photoFilesRemade(QString name) {
    emit photoFilesChanged(name);
    // The photo on show and its neighbours are held or loading: any of them may have been
    // read from the files just replaced.
    const QList<Image>& list = shownList();
    const int index = indexOfName(list, m_currentName);
    const int n = list.size();
    bool near = name == m_currentName;
    for (int i : {index + 1, index - 1}) {
        if (index >= 0 && n > 0 && list.at((i + n) % n).getName() == name)
            near = true;
    }
    if (near)
        reloadPictures();
}

void PhotoView::onUpdate(QStringList deletedImageNames) {
    refreshCurrentPhoto();
    qCDebug(lcWorkspace) << "发送全屏关闭，被删除的照片为" << deletedImageNames;
    emit sendUpdateMiddleRefresh(deletedImageNames);
}

// ---------------------------------------------------------------- slide show

void PhotoView::on_BottomButton_Play_Stop_clicked() {
    if (m_image.isNull())
        return;
    if (!m_playTimer.isActive()) {
        stepForward();
        ui->BottomButton_Play_Stop->setText(QStringLiteral("停止"));
        m_playStart = ImageData::getInstance()->getCurrentImage().getName();
        m_playTimer.start(g_playInterval);
    } else {
        stopTimerAcitve();
    }
}

void PhotoView::stopTimerAcitve() {
    ui->BottomButton_Play_Stop->setText(QStringLiteral("播放"));
    m_playTimer.stop();
}

void PhotoView::onTimer() {
    if (ImageData::getInstance()->nextIsStart(m_playStart)) {
        // Once round the album: the show ends on the photo where it began.
        stopTimerAcitve();
        showEndLabel();
    }
    refreshCurrentPhoto();
}

void PhotoView::showEndLabel() {
    delete m_endLabel.data();
    m_endLabel = new QLabel(this);
    m_endLabel->setWindowFlags(Qt::FramelessWindowHint);
    m_endLabel->setGeometry(int(0.5 * width()) - 75, int(0.75 * height()), 150, 30);
    m_endLabel->setText(QStringLiteral("已经是最后一张了"));
    m_endLabel->setAlignment(Qt::AlignCenter);
    m_endLabel->setStyleSheet(
        QStringLiteral("color: white;                              font: bold 12px;                "
                       "background-color: grey;        "
                       "border-radius: 10px;"));
    m_endLabel->show();
    m_endLabel->raise();
    // The label stays one second while the window goes on working.
    QPointer<QLabel> label = m_endLabel;
    QTimer::singleShot(1000, this, [this, label]() {
        if (label) {
            label->hide();
            label->deleteLater();
        }
        refreshCurrentPhoto();
    });
}

void PhotoView::on_BottomButton_PlaySpeed_clicked() {
    if (!m_image.isNull() && m_playTimer.isActive())
        stopTimerAcitve();
    auto* dialog = OwnedWindow::open(new PlaySpeedDialog(nullptr), this);
    dialog->setModal(false);
    dialog->show();
}

// ---------------------------------------------------------------- comparison and templates

void PhotoView::startCompare() {
    if (m_image.isNull() || m_editState != PlainState)
        return;
    const Image* current = ImageData::getInstance()->getIterator();
    if (!current)
        return;
    m_editState = CompareState;
    ui->familyscroll->hide();
    ui->imagescroll->show();
    m_editor->startCompare(current->counterpartPath());
    setBottomButtonsState(ToolBarCompare);
}

void PhotoView::startMultiCompare(QStringList paths) {
    if (m_image.isNull() || (m_editState != PlainState && m_editState != CompareState))
        return;
    m_editState = CompareState;
    ui->familyscroll->hide();
    ui->imagescroll->show();
    m_editor->startMultiCompare(paths);
    setBottomButtonsState(ToolBarCompare);
}

void PhotoView::showFamilyPic(QString& path) {
    qCDebug(lcWorkspace) << "showFameily1";
    m_editState = FamilyState;
    qCDebug(lcWorkspace) << "showFameily2";
    ui->familyscroll->show();
    qCDebug(lcWorkspace) << "showFameily3";
    ui->imagescroll->hide();
    qCDebug(lcWorkspace) << "showFameily4";
    m_templateView->loadTemplate(path);
    qCDebug(lcWorkspace) << "showFameily5";
}

void PhotoView::setFamilyImage(bool isdrag, QString path) {
    // The photo's copy is one of the order's files: read from the order's folder, never
    // through a link.
    const QImage picture = ImageOperation::loadImageInside(OrderPaths::orderBase(), path);
    if (picture.isNull())
        return;
    m_templateView->setDragging(isdrag);
    m_templateView->setImage(picture);
}

// ---------------------------------------------------------------- labels and lock

void PhotoView::slt_photoNumLabVisible(bool visible) {
    if (!m_numberLabel)
        return;
    if (!visible) {
        m_numberLabel->hide();
        return;
    }
    ImageData* store = ImageData::getInstance();
    m_numberLabel->setText(QString::number(store->getCurrentIndex() + 1) + QLatin1Char('/') +
                           QString::number(store->fineFileCount()) + QLatin1Char('/') +
                           QString::number(store->unusedFileCount()));
    m_numberLabel->show();
    m_numberLabel->raise();
}

void PhotoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!m_numberLabel)
        return;
    QWidget* host = m_numberLabel->parentWidget();
    const QPoint here(event->size().width() - 100, 10);
    m_numberLabel->setGeometry(QRect(host ? host->mapFromGlobal(mapToGlobal(here)) : here, QSize(100, 30)));
}

void PhotoView::setEditButtonsEnabled(bool enabled) {
    ui->BottomButton_Clip->setEnabled(enabled && !Config::isLocked);
    ui->BottomButton_Remark->setEnabled(enabled && !Config::isLocked);
}

void PhotoView::applyLockState() {
    setEditButtonsEnabled(!Config::isLocked);
    applyTurnLock();
}

void PhotoView::applyTurnLock() {
    // A locked order's photos are only looked at: no turn is written to them.
    ui->rotateSaveBtn->setEnabled(!Config::isLocked && !m_rotateSaving);
    ui->BottomButton_AllPhotoForward->setEnabled(!Config::isLocked);
    m_uprightAction->setEnabled(!Config::isLocked);
}

void PhotoView::setProductAddEnabled(bool enabled) {
    ui->pb_proadd->setEnabled(enabled);
    m_proAddAction->setEnabled(enabled);
}

// ---------------------------------------------------------------- the Delete hot key

void PhotoView::keyPressEvent(QKeyEvent* event) {
    // Every key that reaches the pane ends here.
    event->accept();
    if (Config::hotKeys[HotKeySlot::Delete].matches(event))
        deleteKey();
}

void PhotoView::deleteKey() {
    ImageData* store = ImageData::getInstance();
    const QList<Image>& list = shownList();
    // The photo on screen when the key was pressed is the one that goes (while the
    // next photo loads, that is still the one before it).
    const int index = indexOfName(list, shownName());
    const Image* photo = index >= 0 ? &list.at(index) : nullptr;

    if (photo && photo->getType() == DESIGN) {
        if (Config::isLocked || !Config::isDelDesignPhoto)
            return;
        stopTimerAcitve();
        const QString name = photo->getName();
        if (m_deleteRunning || !DeleteStep::confirmDesignDelete(this, DeleteStep::DesignAsker::PhotoPane))
            return;
        startDelete(name, true);
        return;
    }

    // Photos of the raw album are never deleted here.
    if (m_currentType == RawModel || store->getType() == All) {
        MsgBox::information(nullptr, QStringLiteral("警告"), QStringLiteral("无权限删除，请和后台管理员联系"),
                            QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    // One photo's move at a time: the pane moves on when the report of the one before comes.
    if (Config::isLocked || store->getType() != SELE || !photo || m_deleteRunning)
        return;
    stopTimerAcitve();
    m_deleteName = photo->getName();
    if (!DeleteStep::confirmReject(this)) {
        m_deleteName.clear();
        return;
    }
    if (store->seleCount() > 0)
        showCryLabel(true);
}

void PhotoView::showCryLabel(bool isDeleted) {
    Q_UNUSED(isDeleted);
    showDeleteTip(&PhotoView::stopGif);
}

void PhotoView::showCryLabelNew(QStringList selectedImages) {
    Q_UNUSED(selectedImages);
    showDeleteTip(&PhotoView::stopGifNew);
}

void PhotoView::showDeleteTip(void (PhotoView::*onEnd)()) {
    DeleteStep::showRejectTip(this, tipArea(), QString::fromUtf8(DeleteStep::kRejected),
                              DeleteStep::animatedRejectTip(), this, [this, onEnd]() { (this->*onEnd)(); });
}

void PhotoView::showRefusalTip(const QString& text) {
    // The refusal after the animation is always the tip over the photo.
    DeleteStep::showRejectTip(this, tipArea(), text, true, nullptr, nullptr);
}

QRect PhotoView::tipArea() const {
    // The photo area of the pane, where the tip lies over the picture.
    return QRect(ui->imagescroll->mapTo(this, QPoint(0, 0)), ui->imagescroll->size());
}

void PhotoView::stopGif() {
    deleteFineImage();
}

void PhotoView::stopGifNew() {
    emit sendAnimalStopDeleteIMG();
}

void PhotoView::finishTipDailog() {}

void PhotoView::deleteFineImage() {
    ImageData* store = ImageData::getInstance();
    const QString name = m_deleteName;
    m_deleteName.clear();
    const Image record = store->findImage(name, SeleAll);
    if (name.isEmpty() || record.getName().isEmpty()) {
        refreshCurrentPhoto();  // the photo has left the album meanwhile
        return;
    }
    // Until the products have been read, a photo's use is unknown, never taken as none.
    if (!ProductData::m_productsKnown) {
        showRefusalTip(ProductData::unknownUsesText());
        return;
    }
    if (record.isUsedByProduct()) {
        showRefusalTip(DeleteStep::rejectTipText(record));
        return;
    }
    if (m_deleteRunning)
        return;
    startDelete(name, false);
}

void PhotoView::startDelete(const QString& name, bool design) {
    m_deleteRunning = true;
    // The file work runs on the store's worker; the pane shows the photo that follows when
    // the report comes.
    ImageData::getInstance()->startViewDelete(name, design, this, [this, name, design](const AlbumMovesDone& report) {
        deleteEnded(name, design, report);
    });
}

void PhotoView::deleteEnded(const QString& name, bool design, const AlbumMovesDone& report) {
    ImageData* store = ImageData::getInstance();
    m_deleteRunning = false;
    const int before = indexOfName(shownList(), name);
    const bool wasCurrent = store->getCurrentImage().getName() == name;
    const QStringList moved = store->applyMoves(report);
    if (design) {
        store->postDesignDeleted(moved);
        DeleteStep::showDesignDeleted(this, this, [this]() { finishTipDailog(); });
    }
    if (!moved.isEmpty())
        emit sendDeleteImage(moved);
    showAfterRemoval(wasCurrent ? name : QString(), before);
}

void PhotoView::showAfterRemoval(const QString& name, int index) {
    ImageData* store = ImageData::getInstance();
    const QList<Image>& list = shownList();
    if (!name.isEmpty() && index >= 0 && indexOfName(list, name) < 0) {
        // The photo that moved into the freed place, or the first after the last.
        store->setCurrentIndex(index < list.size() ? index : 0, store->m_seleType);
    }
    refreshCurrentPhoto();
}

// ---------------------------------------------------------------- crop

void PhotoView::on_BottomButton_Clip_clicked() {
    if (!showsCurrentPhoto())
        return;
    stopTimerAcitve();  // the frame belongs to this photo
    showCurrentImage();
    m_trimDlg.setModal(true);
    const QPoint at(ui->imagescroll->width() + 15, int(0.4 * ui->imagescroll->height()));
    m_trimDlg.move(ui->imagescroll->mapToGlobal(at));
    m_trimDlg.show();
}

void PhotoView::onReceiveClipSize(int width, int height, bool isEllipse) {
    if (!showsCurrentPhoto())
        return;
    setBottomButtonsState(ToolBarClip);
    m_editState = ClipState;
    m_clipName = m_currentName;
    ui->familyscroll->hide();
    ui->imagescroll->show();
    if (isEllipse)
        m_editor->startEllipseClip(width, height);
    else
        m_editor->startRectClip(width, height);
}

void PhotoView::storeCropEverywhere(const QString& name, const QRect& rect, bool ellipse) {
    if (name.isEmpty())
        return;
    ImageData* store = ImageData::getInstance();
    Image* current = store->getIterator();
    if (current && current->getName() == name)
        current->setRect(rect, ellipse);
    // The whole finished album and its filter lists: the crop preview, the sheets and
    // the panel's views all read the frame from there.
    for (int filter : {int(SeleAll), int(SeleUsed), int(SeleUnused)}) {
        const int n = store->seleSubCount(filter);
        for (int i = 0; i < n; ++i) {
            Image* record = store->iteratorAt(i, filter);
            if (record && record->getName() == name)
                record->setRect(rect, ellipse);
        }
    }
    // The photo information kept from the web service is merged again whenever the
    // album reloads without asking the service (the used and unused views).
    bool found = false;
    for (Image& described : ImageData::m_orderPicDescr) {
        if (described.getName() == name) {
            described.setRect(rect, ellipse);
            found = true;
        }
    }
    if (!found) {
        Image described;
        described.setName(name);
        described.setRemark(store->findImage(name, SeleAll).getRemark());
        described.setRect(rect, ellipse);
        ImageData::m_orderPicDescr.append(described);
    }
}

void PhotoView::on_BottomButton_CommitClip_clicked() {
    if (m_editState != ClipState || m_image.isNull()) {
        qCDebug(lcWorkspace) << "queren";
        return;
    }
    const QString name = m_clipName;
    const bool ellipse = m_editor->clipShape() == 1;
    const QRect rect = m_editor->clipRectInImage();
    const bool framed = ImageOperation::hasCropFrame(rect);
    storeCropEverywhere(name, framed ? rect : QRect(), framed && ellipse);
    showCurrentImage();
    emit sendClipChanged();
    emit updateProductThumb();
    if (!framed) {
        // A frame shrunk to nothing is no crop: no preview is kept for it.
        removeCropPreview(savePool(), this, name);
        return;
    }
    // The preview is written on the pool its removal runs on, so the two happen in the
    // order the user asked for them.
    const Image record = ImageData::getInstance()->findImage(name, SeleAll);
    if (!record.getName().isEmpty())
        UnfinishedWork::start(savePool(), new ThumbnailThread(record, this, 88));
}

void PhotoView::cropPreviewFailed(QString name) {
    TurnRecords::tellCropPreviewFailed(name);
}

void PhotoView::on_BottomButton_CancelClip_clicked() {
    if (m_editState != ClipState || m_image.isNull()) {
        qCDebug(lcWorkspace) << "quxiao";
        return;
    }
    const QString name = m_clipName;
    storeCropEverywhere(name, QRect(), false);
    removeCropPreview(savePool(), this, name);
    showCurrentImage();
    emit sendClipChanged();
    emit updateProductThumb();
}

// ---------------------------------------------------------------- marks

void PhotoView::on_BottomButton_Remark_clicked() {
    if (!showsCurrentPhoto())
        return;
    stopTimerAcitve();  // the marks belong to this photo
    auto* dialog = OwnedWindow::open(new addFrontDlg(nullptr), this);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
    const QString name = m_currentName;
    dialog->setImage(m_image.copy(), name);
    // The tool's report names its own photo before the pane passes it on.
    connect(dialog, &addFrontDlg::sendNeedMessage, this, [this, name]() { m_remarkedName = name; });
    connect(dialog, &addFrontDlg::sendNeedMessage, this, &PhotoView::receiveNeedMessage);
}

void PhotoView::receiveNeedMessage() {
    emit sendRemarkChanged();
}

// ---------------------------------------------------------------- turns

void PhotoView::on_BottomButton_RotateAntiClockWise_clicked() {
    if (m_image.isNull() || m_editState != PlainState)
        return;
    m_editor->rotateAntiClockWise();
    m_rotateDirection = 1;
}

void PhotoView::on_BottomButton_RotateClockWise_clicked() {
    if (m_image.isNull() || m_editState != PlainState)
        return;
    m_editor->rotateClockWise();
    m_rotateDirection = 0;
}

void PhotoView::on_rotateSaveBtn_clicked() {
    if (m_rotateSaving || Config::isLocked)
        return;
    // The photo on screen now is the one turned, whatever is current when the task runs.
    const QList<Image>& list = shownList();
    if (m_image.isNull()) {
        // Nothing of the current photo could be shown, so nothing was turned: a photo that
        // is a link (never read) is told.
        const int current = indexOfName(list, m_currentName);
        if (current >= 0)
            m_turnRecords->tellWhyNotTurned(PhotoFiles(list.at(current)));
        return;
    }
    const int index = indexOfName(list, shownName());
    if (index < 0)
        return;
    const int angle = m_editor->getAngle();
    if (angle % 360 == 0)
        return;  // nothing turned: the files stay as they are
    qCDebug(lcWorkspace) << "图片旋转的角度：" << angle;
    m_rotateAlbum = ImageData::getInstance()->getType();
    ui->rotateSaveBtn->setText(QStringLiteral("处理中..."));
    ui->rotateSaveBtn->setEnabled(false);
    m_rotateSaving = true;
    m_rotateFramed = false;
    // The records that turn with the photo, as they are now: the save may end after the
    // view and the photo store's records are gone.
    const Image record = turnedRecordOf(list.at(index).getName(), m_rotateAlbum);
    m_rotateFuture =
        QtConcurrent::run(m_turnRecords->savePool(), &PhotoTurn::save, PhotoFiles(list.at(index)), angle);
    m_turnRecords->followSave(m_rotateFuture, m_rotateAlbum,
                              TurnRecords::Kept{record.getRemark(), record.getRect(), record.getShape()});
    // Every move and delete waits for it in the photo store, and so does "全部转正".
    ImageData::getInstance()->setPendingWrite(m_rotateFuture);
}

void PhotoView::rotateImgFinishSlot() {
    m_rotateSaving = false;
    const PhotoTurn::Saved turn =
        m_rotateFuture.resultCount() > 0 ? m_rotateFuture.result() : PhotoTurn::Saved();
    m_rotateFuture = QFuture<PhotoTurn::Saved>();
    ui->rotateSaveBtn->setText(QStringLiteral("旋转保存"));
    applyTurnLock();
    if (!turn.error.isEmpty())
        MsgBox::warning(nullptr, QStringLiteral("警告"), turn.error, QMessageBox::Yes, QMessageBox::Yes);
    // The frame and the marks have turned with the photo (the frame is in the store's
    // records already), before the view and its icon show it.
    if (turn.written && m_rotateFramed)
        emit sendTurnedCrops();
    m_rotateFramed = false;
    // The photo's files have changed: what was loaded of them is stale.
    dropPictures();
    refreshCurrentPhoto();
    // The icon is made again for the photo that was turned, by its name; after a switch
    // to another album a photo there of the same name is not that photo.
    if (!turn.name.isEmpty() && ImageData::getInstance()->getType() == m_rotateAlbum)
        emit sendUpdateRotateImg(turn.name);
}

Image PhotoView::turnedRecordOf(const QString& name, int album) {
    // Crop records and marks belong to finished photos, which keep them when rejected; a
    // raw or design photo of the same name is another photo.
    if (album != SELE && album != UNUSED)
        return Image();
    Image record = album == SELE ? ImageData::getInstance()->findImage(name, SeleAll) : Image();
    if (record.getName().isEmpty()) {
        // A rejected photo's frame and summary are kept with the service's records.
        for (const Image& described : qAsConst(ImageData::m_orderPicDescr)) {
            if (described.getName() == name)
                record = described;
        }
    }
    return record;
}

void PhotoView::takeTurnedFrame(const QString& name, const QRect& frame, bool ellipse) {
    storeCropEverywhere(name, frame, ellipse);
    if (m_uprightDone < m_uprightTotal)
        m_uprightFramed = true;
    else
        m_rotateFramed = true;
}

// ---------------------------------------------------------------- all upright

// The upright and crop-preview jobs tell the view of photos turned, refused or left
// without a preview only through these slots: renaming one must not end the reports.
static_assert(ThumbReports::Turned<TurnRecords>::value && ThumbReports::Refused<PhotoView>::value &&
                  ThumbReports::CropFailure<PhotoView>::value,
              "the view takes the upright job's and the crop preview job's reports");

void PhotoView::on_BottomButton_AllPhotoForward_clicked() {
    if (m_uprightDone < m_uprightTotal || Config::isLocked)
        return;  // a batch is still running, or the order's photos are only looked at
    ImageData* store = ImageData::getInstance();
    // The job rewrites originals: a turn being saved is written first.
    store->waitForPendingWrite();
    // The job walks the album's list as it is now; each of its replies is about the
    // next photo of this list, whatever the store holds by then.
    m_uprightNames.clear();
    m_uprightAlbum = store->getType();
    // The records to turn with the photos, as they are now: the job may outlive the view
    // and the photo store's records.
    QHash<QString, TurnRecords::Kept> kept;
    QHash<QString, Image> described;
    if (m_uprightAlbum == UNUSED) {
        for (const Image& record : qAsConst(ImageData::m_orderPicDescr))
            described.insert(record.getName(), record);
    }
    for (const Image& image : store->getCurrentSubList(SeleAll)) {
        m_uprightNames.append(image.getName());
        const Image record = m_uprightAlbum == SELE ? image : described.value(image.getName());
        if (ImageOperation::hasCropFrame(record.getRect()) || !record.getRemark().isEmpty())
            kept.insert(image.getName(), TurnRecords::Kept{record.getRemark(), record.getRect(), record.getShape()});
    }
    m_uprightDone = 0;
    m_uprightTotal = m_uprightNames.size();
    m_uprightChanged = false;
    m_uprightRefusals.clear();
    m_uprightFramed = false;
    m_progress->show();
    m_progress->setProgress(m_uprightTotal, 0);
    if (m_uprightTotal > 0) {
        // One photo at a time, each turn with its records; what does not follow is told
        // once, after the job's end.
        auto* job = new ThumbnailThread(ThumbJobKind::UprightAllJob, this);
        job->pacedBy(m_turnRecords, m_turnRecords->beginBatch(m_uprightAlbum, kept));
        ThumbnailThread::start(nullptr, job);
    }
}

void PhotoView::uprightRefusedSlot(QString text) {
    m_uprightRefusals.append(text);
}

void PhotoView::phototoupOneFinishSlot(bool ischange, QPixmap pic) {
    if (ischange) {
        m_uprightChanged = true;
        // An icon for a photo of an album no longer shown would land on a namesake.
        const QString name = m_uprightNames.value(m_uprightDone);
        if (!name.isEmpty() && ImageData::getInstance()->getType() == m_uprightAlbum)
            emit sendUpdateThumbIconOneRefresh(name, pic);
    }
    ++m_uprightDone;
    m_progress->setProgress(m_uprightTotal, m_uprightDone);
    if (m_uprightDone >= m_uprightTotal) {
        m_progress->hide();
        if (m_uprightFramed)
            emit sendTurnedCrops();
        if (m_uprightChanged)
            dropPictures();
        refreshCurrentPhoto();
        if (!m_uprightRefusals.isEmpty()) {
            const QString text = m_uprightRefusals.join(QLatin1Char('\n'));
            m_uprightRefusals.clear();
            MsgBox::warning(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes, QMessageBox::Yes);
        }
    }
}

// ---------------------------------------------------------------- products

void PhotoView::on_pb_proadd_clicked() {
    ImageData* store = ImageData::getInstance();
    if (store->getType() == SELE) {
        const QString name = store->getCurrentImage().getName();
        if (!name.isEmpty())
            emit sendProAddImg(QStringList{name});
        return;
    }
    MsgBox::information(nullptr, QStringLiteral("温馨提示"), QStringLiteral("只能添加成品到产品中"),
                        QMessageBox::Yes, QMessageBox::Yes);
}

void PhotoView::slt_moreMenu_Click(QAction* action) {
    if (action == m_uprightAction)
        on_BottomButton_AllPhotoForward_clicked();
    else if (action == m_proAddAction)
        on_pb_proadd_clicked();
}
