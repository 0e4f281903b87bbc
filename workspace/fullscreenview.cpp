#include "fullscreenview.h"

#include "animimageview.h"
#include "config.h"
#include "deletestep.h"
#include "fileoperation.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "logging.h"
#include "movicedialog.h"
#include "msgbox.h"
#include "products/productdata.h"
#include "retiredpool.h"
#include "thumbnailthread.h"
#include "tipdialog.h"
#include "ui_fullscreenview.h"
#include "viewmode.h"

#include <QCloseEvent>
#include <QDebug>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>
#include <QtMath>

bool& FullScreenView::m_isOpen = g_fullScreenOpen;
int FullScreenView::m_noticeDuration = 3000;

namespace {

QLabel* makeLabel(QWidget* parent, const char* name, int pointSize) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameShape(QFrame::NoFrame);
    if (pointSize > 0) {
        QFont font = label->font();
        font.setPointSize(pointSize);
        label->setFont(font);
    }
    label->hide();
    return label;
}

void makeWhite(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(palette);
}

}  // namespace

FullScreenView::FullScreenView(QWidget* parent)
    : QWidget(parent), ui(new Ui::FullScreenView), m_pool(new QThreadPool(this)) {
    ui->setupUi(this);
    m_isOpen = true;

    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setWindowTitle(QString());
    setWindowFlags(Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("QWidget#scrollArea,#m_imagelabel {border: 0px} "));
    setFocusPolicy(Qt::StrongFocus);

    m_imageView = new AnimImageView(this);
    m_imageView->setObjectName(QStringLiteral("m_imagelabel"));
    m_imageView->setAlignment(Qt::AlignCenter);
    m_imageView->installEventFilter(this);
    m_imageView->setFocusPolicy(Qt::NoFocus);
    ui->scrollArea->setWidget(m_imageView);
    ui->scrollArea->setAlignment(Qt::AlignCenter);
    ui->scrollArea->setFocusPolicy(Qt::NoFocus);

    connect(m_imageView, &AnimImageView::sendMouseMove, this, &FullScreenView::receiveMouseMove);
    connect(&m_playTimer, &QTimer::timeout, this, &FullScreenView::onTimer);
    connect(&m_zoomTimer, &QTimer::timeout, this, &FullScreenView::timerDone);

    m_zoomLabel = makeLabel(this, "zoomLabel", 18);
    makeWhite(m_zoomLabel);
    m_positionLabel = makeLabel(this, "positionLabel", 14);
    makeWhite(m_positionLabel);
    m_topPositionLabel = makeLabel(this, "topPositionLabel", 14);
    m_topPositionLabel->setAlignment(Qt::AlignCenter);
    m_topPositionLabel->setStyleSheet(QStringLiteral("color: ") + Config::color);
    m_noticeLabel = makeLabel(this, "lastPhotoNotice", 0);
    m_noticeLabel->setText(QStringLiteral("已经是最后一张了"));
    m_noticeLabel->setAlignment(Qt::AlignCenter);
    m_noticeLabel->setStyleSheet(
        QStringLiteral("color: white;                          font: bold 12px;            "
                       "background-color: grey;    border-radius: 10px;"));

    const QSize screen = QGuiApplication::primaryScreen()->size();
    m_topPositionLabel->setGeometry(screen.width() - 150, 10, 150, 30);
    m_noticeLabel->setGeometry(screen.width() / 2 - 75, screen.height() / 2 - 15, 150, 30);

    m_active = true;
    showCurrentPhoto();
}

FullScreenView::~FullScreenView() {
    m_active = false;
    // A view closed before has cleared the flag already; by now another view may be open.
    if (!m_closed)
        m_isOpen = false;
    // Nothing is waited for: jobs not started yet are dropped, and a running one ends on
    // its own; its result is posted and finds no receiver.
    retirePool(m_pool);
    m_pool = nullptr;
    delete ui;
}

// ---------------------------------------------------------------- showing

QList<Image>& FullScreenView::walkedList() const {
    ImageData* store = ImageData::getInstance();
    return store->getCurrentSubList(store->getType() == SELE ? store->m_seleType : SeleAll);
}

void FullScreenView::load(const QString& path, bool isOriginal) {
    ThumbnailThread::start(m_pool, new ThumbnailThread(this, path, isOriginal, true));
}

void FullScreenView::queueLoad(const QString& path, bool isOriginal) {
    // Only the picture asked for last is worth decoding: loads still queued for photos
    // paged past are dropped, so paging fast never leaves the photo on screen waiting
    // behind them (a load already running finishes and is ignored by its name).
    m_pool->clear();
    load(path, isOriginal);
}

void FullScreenView::showCurrentPhoto() {
    const Image* photo = ImageData::getInstance()->getIterator();
    if (photo)
        showPhoto(*photo);
}

void FullScreenView::showPhoto(const Image& photo) {
    m_isShownOriginal = false;
    m_pool->clear();
    m_awaitedCopy.clear();
    m_sharperShown = false;
    // The same view-mode table as the large view's.
    const ViewModes::Mode mode = ViewModes::of(g_viewMode);
    if (!mode.thumbFirst) {
        m_currentName = photo.getName();
    } else if (m_active) {
        // The 1000-pixel copy comes first, read on the pool as every picture of the view is;
        // the picture on screen stays until it arrives.
        m_currentName = photo.getName();
        m_awaitedCopy = photo.thumbPath();
        load(m_awaitedCopy, false);
    }
    const QString background = ViewModes::backgroundPath(photo, mode.background);
    if (!background.isEmpty())
        load(background, mode.background == ViewModes::OriginalFile);
}

void FullScreenView::loadFinished(QImage img, QString imgPath, bool isOriginal) {
    if (!isOriginal && !m_awaitedCopy.isEmpty() && imgPath == m_awaitedCopy) {
        // The current photo's quick copy, shown as read (a copy that cannot be read leaves
        // the screen black rather than showing the photo before), unless a sharper picture
        // of the photo came first.
        if (!m_sharperShown) {
            m_imageView->setImage(img, m_currentName);
            m_zoomStep = 0;
        }
        return;
    }
    if (img.isNull()) {
        if (isOriginal && FileOperation::fileNameLowerSuffix(imgPath) == m_currentName &&
            ImageOperation::isOversized(imgPath))
            MsgBox::warning(this, QStringLiteral("警告"), ImageOperation::oversizedText(m_currentName),
                            QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    if (FileOperation::fileNameLowerSuffix(imgPath) != m_currentName)
        return;
    // A sharper picture of the photo: its quick copy, should it come later, is not shown over it.
    m_sharperShown = true;
    m_imageView->setImage(img, m_currentName);
    m_zoomStep = 0;
    m_isShownOriginal = isOriginal;
    qCDebug(lcWorkspace) << "loadFinished" << m_isShownOriginal;
}

void FullScreenView::photoFilesChanged(QString name) {
    if (!m_active || name != m_currentName)
        return;
    // The photo on show is read again, wherever the album's position has gone meanwhile (a
    // reload lists the album again).
    for (const Image& photo : qAsConst(walkedList())) {
        if (photo.getName() == name) {
            showPhoto(photo);
            return;
        }
    }
}

void FullScreenView::paintEvent(QPaintEvent*) {
    // The window's black ground is all there is; the picture label draws the photo.
}

// ---------------------------------------------------------------- labels

QString FullScreenView::positionText() const {
    ImageData* store = ImageData::getInstance();
    return QStringLiteral("%1/%2/%3")
        .arg(store->getCurrentIndex() + 1)
        .arg(store->seleCount())
        .arg(store->unusedCount());
}

void FullScreenView::receiveMouseMove(int x, int y) {
    Q_UNUSED(x);
    if (y > height() - 50) {
        m_positionLabel->setText(positionText());
        m_positionLabel->setGeometry(static_cast<int>(width() * 0.5), height() - 50, 120, 30);
        m_positionLabel->show();
        m_positionLabel->raise();
    } else {
        m_positionLabel->hide();
    }
}

void FullScreenView::showZoomLabel() {
    m_zoomLabel->setText(QString::number(static_cast<int>(qPow(1.25, m_zoomStep) * 100)) + QLatin1Char('%'));
    m_zoomLabel->setGeometry(static_cast<int>(width() * 0.1), static_cast<int>(height() * 0.1), 80, 30);
    m_zoomLabel->show();
    m_zoomLabel->raise();
    m_zoomTimer.start(1000);
}

void FullScreenView::timerDone() {
    m_zoomTimer.stop();
    m_zoomLabel->hide();
}

bool FullScreenView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_imageView && event->type() == QEvent::Wheel) {
        qCDebug(lcWorkspace) << "isShownOriginalImage" << m_isShownOriginal;
        if (!m_isShownOriginal) {
            // A reduced copy is shown: the wheel first fetches the original.
            if (const Image* photo = ImageData::getInstance()->getIterator())
                queueLoad(photo->filePath(), true);
            return true;
        }
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->angleDelta().y() > 0) {
            m_imageView->zoomIn();
            m_zoomStep = qMin(m_zoomStep + 1, AnimImageView::m_maxZoomStep);
        } else {
            m_imageView->zoomOut();
            m_zoomStep = qMax(m_zoomStep - 1, 0);
        }
        showZoomLabel();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- keys and moves

void FullScreenView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Alt) {
        m_topPositionLabel->setText(positionText());
        m_topPositionLabel->show();
        m_topPositionLabel->raise();
    }
}

void FullScreenView::keyReleaseEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Alt) {
        m_topPositionLabel->hide();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        m_active = false;
        m_isOpen = false;
        close();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        if (m_playTimer.isActive())
            m_playTimer.stop();
        else
            m_playTimer.start(g_playInterval);
    }

    const auto matches = [event](HotKeySlot slot) {
        const HotKey& key = Config::hotKeys[slot];
        if (key.modifier == 0) {
            if (slot == HotKeySlot::Previous || slot == HotKeySlot::First)
                qCDebug(lcWorkspace) << "left:no control and alt";
            else
                qCDebug(lcWorkspace) << "right:no control and alt";
        }
        return key.matches(event);
    };
    if (matches(HotKeySlot::Previous))
        goPrevious();
    if (matches(HotKeySlot::Next))
        goNext();
    if (matches(HotKeySlot::First))
        goFirst();
    if (matches(HotKeySlot::Last))
        goLast();
    if (!Config::isLocked && matches(HotKeySlot::Delete))
        deleteCurrent();
}

void FullScreenView::beginMove() {
    ++m_moveCount;
    m_zoomStep = 0;
    m_imageView->resetZoom();
}

void FullScreenView::goPrevious() {
    beginMove();
    ImageData::getInstance()->previous();
    showCurrentPhoto();
}

void FullScreenView::goFirst() {
    beginMove();
    ImageData::getInstance()->first();
    showCurrentPhoto();
}

void FullScreenView::stepNext() {
    beginMove();
    ImageData::getInstance()->next();
    showCurrentPhoto();
}

void FullScreenView::goNext() {
    if (ImageData::getInstance()->isLast()) {
        if (Config::fullScreenPlayback)
            showLastNotice([this]() { stepNext(); });
        else
            showLastNotice();
        return;
    }
    stepNext();
}

void FullScreenView::goLast() {
    const auto toLast = [this]() {
        beginMove();
        ImageData::getInstance()->last();
        showCurrentPhoto();
    };
    if (ImageData::getInstance()->isLast()) {
        if (Config::fullScreenPlayback)
            showLastNotice(toLast);
        else
            showLastNotice();
        return;
    }
    toLast();
}

void FullScreenView::onTimer() {
    qCDebug(lcWorkspace) << "showNextTimer 点击了";
    if (ImageData::getInstance()->isLast()) {
        if (Config::fullScreenPlayback)
            showLastNotice([this]() { goNext(); });
        else
            showLastNotice();
        return;
    }
    goNext();
}

void FullScreenView::showLastNotice(std::function<void()> then) {
    // A slide show always ends at the last photo.
    m_playTimer.stop();
    if (m_noticeLabel->isVisible()) {
        if (then)
            then();
        return;
    }
    m_noticeLabel->show();
    m_noticeLabel->raise();
    const int moves = m_moveCount;
    QPointer<FullScreenView> self(this);
    QTimer::singleShot(m_noticeDuration, this, [self, moves, then]() {
        if (!self || !self->m_active)
            return;
        self->m_noticeLabel->hide();
        if (then && self->m_moveCount == moves)
            then();
    });
}

// ---------------------------------------------------------------- deleting

void FullScreenView::deleteCurrent() {
    // Deleting acts on the photo on screen, and ends a running slide show. That is not
    // always the store's current photo: the album may have been loaded again under the
    // view, which puts the position back on its first photo.
    const int shownIndex = indexOfName(walkedList(), m_imageView->name());
    if (shownIndex < 0)
        return;
    m_playTimer.stop();
    const Image photo = walkedList().at(shownIndex);

    if (photo.getType() == SELE) {
        // One photo's move at a time: the view moves on when the report of the one before comes.
        if (m_deleteRunning)
            return;
        // Until the products have been read, a photo's use is unknown, never taken as none.
        const bool known = ProductData::m_productsKnown;
        m_pendingDelete = !known || photo.isUsedByProduct() ? QString() : photo.getName();
        DeleteStep::showRejectTip(this, rect(),
                                  known ? DeleteStep::rejectTipText(photo) : ProductData::unknownUsesText(),
                                  DeleteStep::animatedRejectTip(), this, [this]() { stopGif(); });
        return;
    }

    if (photo.getType() == DESIGN && Config::isDelDesignPhoto) {
        if (m_deleteRunning || !DeleteStep::confirmDesignDelete(this, DeleteStep::DesignAsker::PhotoPane))
            return;
        startDelete(photo.getName(), true);
    }
}

void FullScreenView::startDelete(const QString& name, bool design) {
    m_deleteRunning = true;
    ImageData::getInstance()->startViewDelete(name, design, this, [this, name, design](const AlbumMovesDone& report) {
        deleteEnded(name, design, report);
    });
}

void FullScreenView::deleteEnded(const QString& name, bool design, const AlbumMovesDone& report) {
    ImageData* store = ImageData::getInstance();
    m_deleteRunning = false;
    // Where the photo stands now, and whether the view still shows it.
    const int index = indexOfName(walkedList(), name);
    const bool wasCurrent = m_imageView->name() == name;
    const QStringList moved = store->applyMoves(report, true, !design);
    if (design)
        store->postDesignDeleted(moved);
    if (m_closed) {
        // The view closed while the move ran: its opener hears of the photo now.
        if (!moved.isEmpty())
            emit updateView(moved);
        if (m_deleteWhenDone)
            deleteLater();
        return;
    }
    if (moved.isEmpty())
        return;  // the store has told why; the photo stays
    m_deletedNames += moved;
    if (design)
        DeleteStep::showDesignDeleted(this, this, [this]() { stopGif(); });
    if (walkedList().isEmpty()) {
        close();
        return;
    }
    if (!wasCurrent) {
        // Another photo is shown: it stays, at its own place in the shorter list.
        return;
    }
    qCDebug(lcWorkspace) << "删除完成展示下一张";
    showFollowing(index);
}

void FullScreenView::stopGif() {
    // The finished photo whose tip just ended, whatever photo is current now.
    const QString name = m_pendingDelete;
    m_pendingDelete.clear();
    if (name.isEmpty() || !m_active)
        return;
    ImageData* store = ImageData::getInstance();
    if (store->getType() != SELE)
        return;
    const int index = indexOfName(walkedList(), name);
    if (index < 0 || !ProductData::m_productsKnown || walkedList().at(index).isUsedByProduct())
        return;
    if (m_deleteRunning)
        return;
    startDelete(name, false);
}

void FullScreenView::showFollowing(int index) {
    ImageData* store = ImageData::getInstance();
    beginMove();
    const int size = walkedList().size();
    if (index < 0 || index >= size) {
        // The moved photo was the last: the new last photo, with the notice.
        qCDebug(lcWorkspace) << "删除完成展示下一张 变第一张了";
        store->last();
        showCurrentPhoto();
        showLastNotice();
        return;
    }
    store->setCurrentIndex(index, store->m_seleType);
    showCurrentPhoto();
    if (store->isLast())
        showLastNotice();
}

// ---------------------------------------------------------------- closing

void FullScreenView::closeEvent(QCloseEvent* event) {
    m_active = false;
    m_isOpen = false;
    m_playTimer.stop();
    if (!m_closed) {
        m_closed = true;
        // Only this view's jobs that have not started are dropped.
        m_pool->clear();
        // Nothing waits for a photo's move: the view goes once its report has come.
        if (m_deleteRunning && testAttribute(Qt::WA_DeleteOnClose)) {
            setAttribute(Qt::WA_DeleteOnClose, false);
            m_deleteWhenDone = true;
        }
        const QStringList names = m_deletedNames;
        m_deletedNames.clear();
        emit updateView(names);
    }
    QWidget::closeEvent(event);
}
