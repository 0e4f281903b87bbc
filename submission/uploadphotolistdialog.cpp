/*
 * Shows an order's upload list and sends its files one after the other, with previews, copies for
 * missing finished photos, retry and cancel. A worker lists the folders, and showItems() turns the
 * result into m_items, whose index is also the table row. In a run beginItem() sends a row's file
 * or has its copy made; the sender, on its own thread, reports back, and advance() picks the next
 * row until finishUpload(). Row states change only on the window's thread. Late reports are sorted
 * out by job id, run number and m_closed.
 */
#include "uploadphotolistdialog.h"

#include "ui_uploadphotolistdialog.h"
#include "uploadphotolistdialog_request.h"

#include "core/config.h"
#include "core/fileoperation.h"
#include "core/imagedata.h"
#include "core/imageoperation.h"
#include "core/logging.h"
#include "core/msgbox.h"
#include "core/orderpaths.h"
#include "core/sharefolder.h"

#include <QBuffer>
#include <QFile>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The order must match the header labels and the column count set in applyLook().
enum Column { ColPreview = 0, ColName = 1, ColState = 2, ColProgress = 3, ColAction = 4 };

// Each rule hangs on the dialog's object name, so renaming the dialog, or a widget named after a
// #, silently drops its style.
const char* const kStyleSheet = R"(
QDialog#UploadPhotoListDialog { background: #FFFFFF; }
QDialog#UploadPhotoListDialog QLabel#labelSummary { color: #4A5568; font-size: 12px; padding: 2px 0 4px 0; }
QDialog#UploadPhotoListDialog QLabel#labelProgress { color: #718096; font-size: 12px; min-width: 48px; }
QDialog#UploadPhotoListDialog QTableWidget {
    background: #FFFFFF; border: 1px solid #E5E7EB; border-radius: 3px; gridline-color: transparent;
    outline: 0; font-size: 12px; selection-background-color: #EBF2FF; selection-color: #1A202C; }
QDialog#UploadPhotoListDialog QTableWidget::item { padding: 2px 6px; }
QDialog#UploadPhotoListDialog QHeaderView::section {
    background: #F7F8FA; color: #4A5568; padding: 5px 6px; border: none;
    border-bottom: 1px solid #E5E7EB; border-right: 1px solid #EEF0F4; font-size: 12px; font-weight: normal; }
QDialog#UploadPhotoListDialog QPushButton {
    min-height: 0px; max-height: 26px; padding: 2px 10px; border: 1px solid #D1D5DB; border-radius: 3px;
    background: #FFFFFF; color: #374151; font-size: 12px; }
QDialog#UploadPhotoListDialog QPushButton:hover { background: #F3F4F6; border-color: #C4C9D2; }
QDialog#UploadPhotoListDialog QPushButton:pressed { background: #E5E7EB; }
QDialog#UploadPhotoListDialog QPushButton:disabled { color: #A0AEC0; background: #F9FAFB; border-color: #E5E7EB; }
QDialog#UploadPhotoListDialog QPushButton#btnStartUpload {
    background: #3B82F6; color: #FFFFFF; border: 1px solid #3B82F6; padding: 2px 14px; }
QDialog#UploadPhotoListDialog QPushButton#btnStartUpload:hover { background: #2563EB; border-color: #2563EB; }
QDialog#UploadPhotoListDialog QPushButton#btnStartUpload:disabled {
    background: #93C5FD; border-color: #93C5FD; color: #F8FAFC; }
QDialog#UploadPhotoListDialog QProgressBar {
    border: 1px solid #E5E7EB; border-radius: 2px; background: #F3F4F6; text-align: center;
    min-height: 14px; max-height: 14px; font-size: 11px; color: #4A5568; }
QDialog#UploadPhotoListDialog QProgressBar::chunk { background: #3B82F6; border-radius: 1px; }
QDialog#UploadPhotoListDialog QScrollBar:vertical { width: 8px; background: transparent; margin: 0; }
QDialog#UploadPhotoListDialog QScrollBar::handle:vertical { background: #D1D5DB; border-radius: 4px; min-height: 24px; }
QDialog#UploadPhotoListDialog QScrollBar::add-line:vertical,
QDialog#UploadPhotoListDialog QScrollBar::sub-line:vertical { height: 0; }
)";

// The 48 by 48 pixels match the table's icon size, so the tile fills the same space as a real
// preview.
QIcon placeholder(const QColor& fill, const QString& text, const QColor& textColor) {
    QPixmap pixmap(48, 48);
    pixmap.fill(fill);
    QPainter painter(&pixmap);
    QFont font = painter.font();
    font.setPointSize(8);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, text);
    // The painter has to let go of the pixmap before the pixmap is copied into the icon.
    painter.end();
    return QIcon(pixmap);
}

QString stateText(UploadItemState state) {
    // There is no default branch, so a compiler can point out a state added later. The empty
    // string at the end is for a value outside the enum.
    switch (state) {
        case UploadItemState::Missing:
            return QStringLiteral("文件不存在");
        case UploadItemState::Pending:
            return QStringLiteral("待上传");
        case UploadItemState::Uploading:
            return QStringLiteral("上传中");
        case UploadItemState::Succeeded:
            return QStringLiteral("成功");
        case UploadItemState::Failed:
            return QStringLiteral("失败");
    }
    return QString();
}

QColor stateColor(UploadItemState state) {
    switch (state) {
        case UploadItemState::Pending:
            return QColor(80, 90, 110);
        case UploadItemState::Uploading:
            return QColor(40, 100, 220);
        case UploadItemState::Succeeded:
            return QColor(30, 150, 80);
        // Missing and Failed share the red returned after the switch.
        case UploadItemState::Missing:
        case UploadItemState::Failed:
            break;
    }
    return QColor(200, 70, 70);
}

}  // namespace

UploadPhotoListDialog::UploadPhotoListDialog(QWidget* parent)
    : QDialog(parent),
      ui(new Ui_UploadPhotoListDialog),
      m_thumbTimer(new QTimer(this)),
      m_pool(new QThreadPool(this)),
      m_previewPool(new QThreadPool(this)) {
    ui->setupUi(this);
    applyLook();
    // One copy at a time, so they are made and reported in list order.
    m_pool->setMaxThreadCount(1);
    // Previews have a pool of their own, so they do not wait behind a copy on the single thread of
    // m_pool.
    m_previewPool->setMaxThreadCount(2);
    // Each scroll step starts the timer anew, so previews are loaded once scrolling has rested for
    // 40 ms and not at each step.
    m_thumbTimer->setSingleShot(true);
    m_thumbTimer->setInterval(40);
    m_loadingIcon = placeholder(QColor(243, 244, 246), QStringLiteral("..."), QColor(156, 163, 175));
    m_missingIcon = placeholder(QColor(254, 242, 242), QStringLiteral("无"), QColor(220, 38, 38));

    connect(ui->btnStartUpload, &QPushButton::clicked, this, &UploadPhotoListDialog::onStartUploadClicked);
    connect(ui->btnCancel, &QPushButton::clicked, this, &UploadPhotoListDialog::onCancelClicked);
    connect(ui->btnGenerateThumb, &QPushButton::clicked, this,
            &UploadPhotoListDialog::onGenerateThumbClicked);
    connect(ui->btnRetryFailed, &QPushButton::clicked, this, &UploadPhotoListDialog::onRetryFailedClicked);
    connect(ui->tableWidget, &QTableWidget::cellClicked, this, &UploadPhotoListDialog::onTableCellClicked);
    connect(ui->tableWidget->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &UploadPhotoListDialog::onScrollChanged);
    connect(m_thumbTimer, &QTimer::timeout, this, &UploadPhotoListDialog::onLoadVisibleThumbs);

    loadItems();
}

UploadPhotoListDialog::~UploadPhotoListDialog() {
    stopWork();
    if (m_senderThread) {
        // The sender drops its request and is deleted on its own thread as that ends.
        m_senderThread->quit();
        // The thread object is a child of this window, and a QThread must not be destroyed while
        // it runs.
        m_senderThread->wait();
        m_sender = nullptr;
    }
    // A copy being written is finished by the pool as it goes; its result goes nowhere.
    m_pool->clear();
    // Takes out only previews not yet begun; the pool's own destructor waits for one being
    // decoded.
    m_previewPool->clear();
    delete ui;
}

// Made at the first upload, so a window that sends nothing starts no thread. All hand-overs and
// checks go through this one sender.
UploadSender* UploadPhotoListDialog::uploadSender() {
    if (m_sender)
        return m_sender;
    // Both types travel in queued calls between threads, which Qt can do only with registered
    // types.
    qRegisterMetaType<UploadJob>();
    qRegisterMetaType<UploadAnswer>();
    m_senderThread = new QThread(this);
    m_senderThread->setObjectName(QStringLiteral("upload"));
    // Created without a parent, because an object that has one cannot be moved to another thread.
    m_sender = new UploadSender;
    m_sender->moveToThread(m_senderThread);
    connect(m_senderThread, &QThread::finished, m_sender, &QObject::deleteLater);
    // The sender lives on the other thread, so these signals are queued and the slots run on the
    // window's thread, where they may touch rows and items.
    connect(m_sender, &UploadSender::taken, this, &UploadPhotoListDialog::senderTook);
    connect(m_sender, &UploadSender::progressed, this, &UploadPhotoListDialog::senderProgressed);
    connect(m_sender, &UploadSender::answered, this, &UploadPhotoListDialog::slot_requestFinished);
    connect(m_sender, &UploadSender::verified, this, &UploadPhotoListDialog::sentFileChecked);
    m_senderThread->start();
    return m_sender;
}

void UploadPhotoListDialog::applyLook() {
    setWindowTitle(QStringLiteral("上传照片"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // The window grows with the scale: at 1.5 it opens with 1230 by 840 pixels.
    resize(int(820 * g_uiScale), int(560 * g_uiScale));
    setStyleSheet(QString::fromUtf8(kStyleSheet));

    ui->verticalLayout->setContentsMargins(12, 10, 12, 10);
    ui->verticalLayout->setSpacing(8);
    ui->progressLayout->setContentsMargins(0, 2, 0, 0);
    ui->progressLayout->setSpacing(8);
    ui->buttonLayout->setContentsMargins(0, 2, 0, 0);
    ui->buttonLayout->setSpacing(6);

    const QList<QPair<QPushButton*, int>> buttons{
        {ui->btnCancel, 64}, {ui->btnStartUpload, 84}, {ui->btnGenerateThumb, 88}, {ui->btnRetryFailed, 110}};
    for (const auto& b : buttons) {
        b.first->setFixedHeight(26);
        b.first->setFixedWidth(b.second);
        b.first->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
        b.first->setCursor(Qt::PointingHandCursor);
        b.first->setFocusPolicy(Qt::NoFocus);
    }
    ui->progressBar->setFixedHeight(14);
    ui->progressBar->setTextVisible(false);
    ui->labelProgress->setFixedWidth(52);
    ui->labelSummary->setWordWrap(true);

    QTableWidget* table = ui->tableWidget;
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({QStringLiteral("预览"), QStringLiteral("文件名"),
                                      QStringLiteral("状态"), QStringLiteral("进度"),
                                      QStringLiteral("操作")});
    table->verticalHeader()->setVisible(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setShowGrid(false);
    table->setAlternatingRowColors(true);
    table->setIconSize(QSize(48, 48));
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table->setFocusPolicy(Qt::NoFocus);
    table->setFrameShape(QFrame::NoFrame);
    QHeaderView* header = table->horizontalHeader();
    header->setHighlightSections(false);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setFixedHeight(28);
    header->setStretchLastSection(false);
    header->setSectionResizeMode(ColPreview, QHeaderView::Fixed);
    // The four fixed columns take 64 + 88 + 64 + 56 = 272 pixels; the file name gets whatever is
    // left.
    header->setSectionResizeMode(ColName, QHeaderView::Stretch);
    header->setSectionResizeMode(ColState, QHeaderView::Fixed);
    header->setSectionResizeMode(ColProgress, QHeaderView::Fixed);
    header->setSectionResizeMode(ColAction, QHeaderView::Fixed);
    table->setColumnWidth(ColPreview, 64);
    table->setColumnWidth(ColState, 88);
    table->setColumnWidth(ColProgress, 64);
    table->setColumnWidth(ColAction, 56);
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Leaves 8 pixels beyond the 48-pixel icon. rowsOnScreen() also reckons with this height when
    // it finds no row.
    table->verticalHeader()->setDefaultSectionSize(56);
}

// ---- the list ----

struct UploadListing {
    // When false, the other fields stay empty and showItems() offers only "确定".
    bool fineFolder = false;  // the order has its finished folder
    QStringList paths;        // the upload list, in its order
    QStringList onDisk;       // per path: its file as spelled on disk, empty when it is not there
    QString marksDir;         // the marks and crops folders as the paths name them
    QString cropsDir;
};

namespace {

// Each file as it is spelled on disk (empty when it is not there), from one listing per folder
// beneath the order's folder, matched in any letter case: the exact name first, else of several
// spellings the smallest in byte order. A link or a folder at a file's name is no file of it. A
// folder that is a link (or lies behind one) is not listed: its files count as there under their
// own names, and the upload refuses to read them, so the run tells a failure rather than a
// missing copy. Runs on a worker.
QStringList filesOnDisk(const QString& root, const QStringList& paths) {
    struct Folder {
        bool linked = false;
        QSet<QString> names;
        // Lets a path find its file in another letter case without going through the whole folder
        // for each row.
        QHash<QString, QString> folded;  // case-folded name -> the smallest spelling
    };
    const ShareFolder order(root);
    QHash<QString, Folder> folders;
    QStringList onDisk;
    onDisk.reserve(paths.size());
    for (const QString& path : paths) {
        // "/o/fine/A.jpg" gives the folder "/o/fine/" and the name "A.jpg". The slash stays with
        // the folder, so that folder plus spelling makes a path again.
        const int slash = path.lastIndexOf(QLatin1Char('/'));
        const QString folderPath = path.left(slash + 1);
        auto it = folders.find(folderPath);
        if (it == folders.end()) {
            Folder folder;
            QString rel;
            QStringList names;
            // When the folder cannot be expressed relative to the root, it stays empty and
            // unlinked, and its files count as not there.
            if (order.relative(folderPath, &rel)) {
                folder.linked = order.list(rel, &names) == ShareFolder::LinkMet;
                for (const QString& name : qAsConst(names)) {
                    folder.names.insert(name);
                    QString& smallest = folder.folded[name.toCaseFolded()];
                    // With "IMG.JPG" and "img.jpg" on disk and "Img.jpg" in the list, both fold to
                    // one key and "IMG.JPG" is kept, as capitals sort first. The choice thus does
                    // not depend on the order of the listing.
                    if (smallest.isEmpty() || name.toUtf8() < smallest.toUtf8())
                        smallest = name;
                }
            }
            it = folders.insert(folderPath, folder);
        }
        const QString name = path.mid(slash + 1);
        if (it->linked || it->names.contains(name))
            onDisk.append(path);
        else {
            // No match gives an empty string, which is appended all the same: the result must have
            // one entry for each path, because callers pair the two lists by index.
            const QString spelled = it->folded.value(name.toCaseFolded());
            onDisk.append(spelled.isEmpty() ? QString() : folderPath + spelled);
        }
    }
    return onDisk;
}

// The rows of the list as the share holds them now; runs on a worker. folders: as
// ImageData::uploadFolders gives them.
UploadListing listUploadFiles(const QStringList& folders) {
    UploadListing listing;
    // The list is read by position: 0 is the order's folder, 1 the finished folder, 3 the marks
    // and 4 the crops. value() gives an empty string when an entry is absent.
    const ShareFolder order(folders.value(0));
    QString rel;
    struct stat st {};
    // The finished folder counts when something of that name stands there: a link in its
    // place lists no photo, but the marks and crops are still uploaded.
    listing.fineFolder = order.relative(folders.value(1), &rel) && order.stat(rel, &st) == ShareFolder::Ok &&
                         (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode));
    if (!listing.fineFolder)
        return listing;
    listing.paths = ImageData::uploadFileList(folders);
    // The kind of each row is read from the folder its path names, which is the real folder
    // when the order is reached through a link: compared with the folder as the order names
    // it, every mark and crop would pass for a finished photo.
    listing.marksDir = ImageData::uploadFolder(folders.value(0), folders.value(3));
    listing.cropsDir = ImageData::uploadFolder(folders.value(0), folders.value(4));
    listing.onDisk = filesOnDisk(folders.value(0), listing.paths);
    return listing;
}

}  // namespace

void UploadPhotoListDialog::loadItems() {
    m_items.clear();
    ui->tableWidget->setRowCount(0);
    m_thumbTimer->stop();
    // The folders are listed on a worker; until they report, the window says it is loading
    // and offers nothing but closing.
    m_listed = false;
    ui->labelSummary->setText(QStringLiteral("准备加载照片列表..."));
    ui->btnStartUpload->setEnabled(false);
    ui->btnGenerateThumb->setEnabled(false);
    ui->btnRetryFailed->setEnabled(false);
    // Read on the window's thread and given to the worker as a copy. m_orderRoot keeps the same
    // root for later listings and uploads, even if another order is opened meanwhile.
    const QStringList folders = ImageData::uploadFolders();
    m_orderRoot = folders.value(0);
    auto* watcher = new QFutureWatcher<UploadListing>(this);
    connect(watcher, &QFutureWatcher<UploadListing>::finished, this, [this, watcher] {
        // The watcher is a child of the window, so nothing is reported after destruction; m_closed
        // covers the time between closing and destruction.
        watcher->deleteLater();
        if (!m_closed)
            showItems(watcher->result());
    });
    // Set after the connection is made, so the end of a quick worker is not missed.
    watcher->setFuture(QtConcurrent::run(listUploadFiles, folders));
}

void UploadPhotoListDialog::showItems(const UploadListing& listing) {
    m_listed = true;
    // Enabled for the "确定" case, where updateButtons() is not called; for a list with rows that
    // method decides anew.
    ui->btnStartUpload->setEnabled(true);
    QTableWidget* table = ui->tableWidget;
    if (!listing.fineFolder) {
        showNoUpload(QStringLiteral("未找到照片存储路径，可直接确定继续提交。"));
        emit listLoaded();
        return;
    }

    const QStringList& paths = listing.paths;
    const QString& marksDir = listing.marksDir;
    const QString& cropsDir = listing.cropsDir;
    table->setRowCount(paths.size());
    // Repainting is off while the cells are filled, so a long list is drawn once and not cell by
    // cell.
    table->setUpdatesEnabled(false);
    for (int row = 0; row < paths.size(); ++row) {
        const QString& path = paths.at(row);
        UploadItem item;
        item.path = path;
        item.fileName = FileOperation::fileNameLowerSuffix(path);
        item.kind = uploadKindOf(path, marksDir, cropsDir);
        item.isMarkOrCrop = item.kind != UploadKind::Finished;
        item.onDisk = listing.onDisk.value(row);
        const bool missing = item.onDisk.isEmpty();
        item.state = missing ? UploadItemState::Missing : UploadItemState::Pending;
        // A missing row has its final icon from the start, so no preview is asked for until a copy
        // has been made.
        item.thumbLoaded = missing;
        // From here on the index in m_items and the table row are the same number, and the other
        // methods use one for the other. The table must therefore not be sorted or have rows
        // removed on its own.
        m_items.append(item);

        auto* preview = new QTableWidgetItem;
        preview->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
        preview->setTextAlignment(Qt::AlignCenter);
        preview->setIcon(missing ? m_missingIcon : m_loadingIcon);
        table->setItem(row, ColPreview, preview);
        auto* name = new QTableWidgetItem(item.fileName);
        name->setToolTip(path);
        table->setItem(row, ColName, name);
        for (int column : {ColState, ColProgress, ColAction}) {
            auto* cell = new QTableWidgetItem;
            cell->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column, cell);
        }
        table->item(row, ColAction)->setForeground(QColor(47, 107, 255));
        // Needs both the entry in m_items and the row's cells, which is why it comes last.
        writeCells(row);
    }
    table->setUpdatesEnabled(true);

    if (m_items.isEmpty()) {
        showNoUpload(QStringLiteral("订单未选择照片，确定要继续提交吗？"));
        emit listLoaded();
        return;
    }
    ui->progressBar->setMaximum(m_items.size());
    ui->progressBar->setValue(0);
    updateSummary();
    updateButtons();
    scheduleThumbLoad();
    emit listLoaded();
}

// The button's text doubles as the window's mode: onStartUploadClicked() answers "确定" with success
// and closing, and updateButtons() leaves such a window alone. A change of the word has to be made
// in all of these places.
void UploadPhotoListDialog::showNoUpload(const QString& text) {
    ui->labelSummary->setText(text);
    ui->btnStartUpload->setText(QStringLiteral("确定"));
    ui->btnGenerateThumb->setEnabled(false);
    ui->btnRetryFailed->setEnabled(false);
    ui->progressBar->hide();
    ui->labelProgress->hide();
}

// Changes the entry and not the table, so callers go on with updateRow(). A message belongs to a
// failed row only: it is emptied for every other state, and a new one is set after this call.
void UploadPhotoListDialog::setState(int index, UploadItemState state) {
    UploadItem& item = m_items[index];
    item.state = state;
    if (state != UploadItemState::Failed)
        item.message.clear();
}

void UploadPhotoListDialog::writeCells(int row) {
    const UploadItem& item = m_items[row];
    QTableWidget* table = ui->tableWidget;
    if (QTableWidgetItem* state = table->item(row, ColState)) {
        state->setText(stateText(item.state));
        state->setForeground(stateColor(item.state));
        state->setToolTip(item.state == UploadItemState::Failed ? item.message : QString());
    }
    if (QTableWidgetItem* progress = table->item(row, ColProgress)) {
        if (item.state == UploadItemState::Missing)
            progress->setText(QStringLiteral("-"));
        else if (item.state == UploadItemState::Succeeded)
            progress->setText(QStringLiteral("100%"));
        else
            progress->setText(QString::number(item.progress) + QLatin1Char('%'));
    }
    // updateButtons() writes this cell again when a run begins or ends, since m_running can change
    // while the row's state does not.
    if (QTableWidgetItem* action = table->item(row, ColAction))
        action->setText(item.state == UploadItemState::Failed && !m_running ? QStringLiteral("重传")
                                                                            : QString());
}

void UploadPhotoListDialog::updateRow(int row) {
    if (row < 0 || row >= m_items.size())
        return;
    writeCells(row);
    UploadItem& item = m_items[row];
    QTableWidget* table = ui->tableWidget;
    // A row can turn missing after its photo was shown, so the icon is put back and the preview
    // counts as settled.
    if (item.state == UploadItemState::Missing) {
        if (QTableWidgetItem* preview = table->item(row, ColPreview))
            preview->setIcon(m_missingIcon);
        item.thumbLoaded = true;
    } else if (!item.thumbLoaded) {
        setRowThumb(row);
    }
}

// Counts each row once by state and, for marks and crops, once more by kind. Only missing,
// pending, succeeded and failed add up to items; a missing mark is in both missing and marks.
UploadCounts UploadPhotoListDialog::counts() const {
    UploadCounts c;
    c.items = m_items.size();
    for (const UploadItem& item : m_items) {
        switch (item.state) {
            case UploadItemState::Missing:
                ++c.missing;
                break;
            case UploadItemState::Pending:
            // A row being sent still counts as pending, so the list does not pass for finished
            // while an answer is out.
            case UploadItemState::Uploading:
                ++c.pending;
                break;
            case UploadItemState::Succeeded:
                ++c.succeeded;
                break;
            case UploadItemState::Failed:
                ++c.failed;
                break;
        }
        if (item.kind == UploadKind::Mark)
            ++c.marks;
        else if (item.kind == UploadKind::Crop)
            ++c.crops;
    }
    return c;
}

void UploadPhotoListDialog::updateSummary() {
    const UploadCounts c = counts();
    ui->labelSummary->setText(uploadSummaryText(c));
    // Counts stored files, not files tried: 3 stored and 2 failed out of 10 shows "3/10".
    ui->labelProgress->setText(QStringLiteral("%1/%2").arg(c.succeeded).arg(c.items));
    // At least 1, because a QProgressBar with the range 0 to 0 shows an endless busy animation.
    ui->progressBar->setMaximum(qMax(c.items, 1));
    ui->progressBar->setValue(c.succeeded);
}

void UploadPhotoListDialog::updateButtons() {
    if (ui->btnStartUpload->text() == QStringLiteral("确定"))
        return;
    // The start text chosen here is read back by onStartUploadClicked() to decide what a click
    // does.
    const UploadButtons b = uploadButtons(counts(), m_running);
    // Making copies and checking rows for a retry can happen outside a run, so they hold the
    // buttons back separately. The cancel button is not disabled.
    const bool busy = m_generating || m_checking;
    ui->btnStartUpload->setText(b.startText);
    ui->btnStartUpload->setEnabled(b.startEnabled && !busy);
    ui->btnCancel->setText(b.cancelText);
    ui->btnGenerateThumb->setEnabled(b.generateEnabled && !busy);
    ui->btnRetryFailed->setEnabled(b.retryEnabled && !busy);
    // "重传" is offered on failed rows only between runs.
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items[row].state != UploadItemState::Failed)
            continue;
        if (QTableWidgetItem* action = ui->tableWidget->item(row, ColAction))
            action->setText(m_running ? QString() : QStringLiteral("重传"));
    }
}

// Nothing here can make a missing mark or crop again, unlike a finished photo, so the user is told
// before an upload of the list or a pass of copies begins.
void UploadPhotoListDialog::warnMissingMarks() {
    QStringList entries;
    for (const UploadItem& item : qAsConst(m_items)) {
        if (item.state == UploadItemState::Missing && item.isMarkOrCrop)
            entries << (item.kind == UploadKind::Mark ? QStringLiteral("标注：") : QStringLiteral("裁剪：")) +
                           item.fileName;
    }
    const QString text = missingMarksText(entries);
    if (!text.isEmpty())
        MsgBox::warning(this, QStringLiteral("提示"), text, QMessageBox::Ok);
}

// ---- previews ----

void UploadPhotoListDialog::scheduleThumbLoad() {
    if (!m_items.isEmpty())
        m_thumbTimer->start();
}

void UploadPhotoListDialog::onScrollChanged(int) {
    scheduleThumbLoad();
}

// Returns false, with both results untouched, only when the list is empty. Otherwise the range is
// widened by two rows on either side and cut to the list.
bool UploadPhotoListDialog::rowsOnScreen(int* first, int* last) const {
    if (m_items.isEmpty())
        return false;
    const QTableWidget* table = ui->tableWidget;
    const int h = table->viewport()->height();
    const int top = table->rowAt(1);
    const int bottom = table->rowAt(qMax(1, h - 2));
    int from = 0;
    int to = 0;
    // rowAt() gives -1 where it finds no row. With no hit at either edge the range is reckoned
    // from the height: 560 pixels at 56 a row give 10 + 2 = 12, and with the margin added below
    // the last row is 14, or the list's end.
    if (top < 0 && bottom < 0) {
        const int rowHeight = qMax(1, table->verticalHeader()->defaultSectionSize());
        to = qMin(m_items.size() - 1, h / rowHeight + 2);
    } else {
        from = qMax(0, top);
        to = qMax(from, bottom < 0 ? from : bottom);
    }
    *first = qMax(0, from - 2);
    *last = qMin(m_items.size() - 1, to + 2);
    return true;
}

void UploadPhotoListDialog::onLoadVisibleThumbs() {
    int first = 0;
    int last = -1;
    if (!rowsOnScreen(&first, &last))
        return;
    QTableWidget* table = ui->tableWidget;
    table->setUpdatesEnabled(false);
    for (int row = first; row <= last; ++row)
        setRowThumb(row);
    table->setUpdatesEnabled(true);
}

void UploadPhotoListDialog::setRowThumb(int row) {
    if (row < 0 || row >= m_items.size())
        return;
    UploadItem& item = m_items[row];
    QTableWidgetItem* preview = ui->tableWidget->item(row, ColPreview);
    // The queue check matters while a worker is still reading: without it, each pause in scrolling
    // would start another decode of the same file.
    if (item.thumbLoaded || !preview || m_previewsQueued.contains(row))
        return;
    // Only rows on screen are decoded; the others get theirs when they are scrolled to.
    int first = 0;
    int last = -1;
    if (!rowsOnScreen(&first, &last) || row < first || row > last)
        return;
    if (item.state == UploadItemState::Missing) {
        preview->setIcon(m_missingIcon);
        item.thumbLoaded = true;
        return;
    }
    loadThumbPixmap(row);
}

namespace {

struct Preview {
    // False leads to the missing icon; true with an empty image leads to the loading icon.
    bool found = false;  // the item's file exists
    QImage image;        // empty when it could not be read
};

// The row's preview at no more than 48 pixels a side: from the photo's 200-pixel copy
// when it has one (smallFolder empty for marks and crops), else from the item's file.
// Every name is looked up in any letter case; a picture whose header claims more pixels
// than any camera makes is not decoded. The files lie on the share and are reached from the
// order's folder: a link standing at a file or at a folder on its way, or anything but a
// regular file at the name (a FIFO), is never read, and the row keeps the icon of a picture
// that cannot be read.
Preview decodePreview(const QString& orderDir, const QString& smallFolder, const QString& key,
                      const QString& folder, const QString& name) {
    Preview preview;
    const ShareFolder order(orderDir);
    QString rel;
    if (!order.relative(folder + name, &rel))
        return preview;
    rel = order.spelled(rel);
    preview.found = order.isFile(rel);
    if (!preview.found)
        return preview;
    QString smallRel;
    // The small copy is looked up under key, the item's name with its suffix in lower case, while
    // the file itself goes by the name in its path.
    if (!smallFolder.isEmpty() && order.relative(smallFolder + key, &smallRel)) {
        smallRel = order.spelled(smallRel);
        // Only an existing copy takes the file's place; otherwise rel still names the item's own
        // file.
        if (order.isFile(smallRel))
            rel = smallRel;
    }
    // Opened without following a link and without waiting, and read as it streams: a large
    // original is never held whole for a 48-pixel preview.
    const int fd = order.openFile(rel);
    if (fd < 0)
        return preview;
    QFile opened;
    // Once open, the QFile closes the descriptor itself. When open() fails it has not taken it
    // over, so it is closed by hand.
    if (!opened.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return preview;
    }
    QImageReader reader(&opened);
    const QSize size = reader.size();
    // The size comes from the header, before any pixels are decoded. Widening to qint64 first
    // keeps 60000 by 60000, which is 3,600,000,000, from overflowing a 32-bit int.
    if (size.isValid() && qint64(size.width()) * size.height() > ImageOperation::maxPixels)
        return preview;
    // A photo of 6000 by 4000 is scaled to 48 by 32 while decoding. A smaller one is not enlarged,
    // and one of unknown size is read as it is.
    if (size.isValid() && (size.width() > 48 || size.height() > 48))
        reader.setScaledSize(size.scaled(48, 48, Qt::KeepAspectRatio));
    preview.image = reader.read();
    return preview;
}

}  // namespace

void UploadPhotoListDialog::loadThumbPixmap(int row) {
    const UploadItem& item = m_items[row];
    const QString smallFolder = item.isMarkOrCrop ? QString() : OrderPaths::fineThumb100Dir();
    const int slash = item.path.lastIndexOf(QLatin1Char('/'));
    const QString folder = item.path.left(slash + 1);
    const QString name = item.path.mid(slash + 1);
    // Entered here and taken out in the handler, both on the window's thread, so the set needs no
    // lock.
    m_previewsQueued.insert(row);
    auto* watcher = new QFutureWatcher<Preview>(this);
    connect(watcher, &QFutureWatcher<Preview>::finished, this, [this, watcher, row] {
        watcher->deleteLater();
        const Preview preview = watcher->result();
        // Taken out before the early returns, or the row could never be asked for again.
        m_previewsQueued.remove(row);
        if (m_closed || row < 0 || row >= m_items.size())
            return;
        UploadItem& item = m_items[row];
        QTableWidgetItem* cell = ui->tableWidget->item(row, ColPreview);
        // The row may have been settled as missing while the worker was reading, and that icon
        // must stand.
        if (item.thumbLoaded || !cell)
            return;
        // The worker delivers a QImage and the QPixmap is made here, because pixmaps belong to the
        // GUI thread.
        if (item.state == UploadItemState::Missing || !preview.found)
            cell->setIcon(m_missingIcon);
        else
            cell->setIcon(preview.image.isNull() ? m_loadingIcon : QIcon(QPixmap::fromImage(preview.image)));
        // Set for an unreadable picture too, so it is not tried again at each scroll. copyDone()
        // clears it when a new copy has been written.
        item.thumbLoaded = true;
    });
    watcher->setFuture(QtConcurrent::run(m_previewPool, decodePreview, OrderPaths::orderBase(), smallFolder,
                                         item.fileName, folder, name));
}

// ---- runs ----

int UploadPhotoListDialog::nextPendingIndex(int start) const {
    // Finds the next row that a run can do something for, from start onwards, a negative start
    // counting as 0. With the rows stored, missing mark, missing photo not yet tried, and pending,
    // the answer is 2.
    for (int i = qMax(0, start); i < m_items.size(); ++i) {
        const UploadItem& item = m_items[i];
        if (item.state == UploadItemState::Pending)
            return i;
        // thumbTried keeps a run from choosing the same missing photo for ever when its copy
        // cannot be made.
        if (item.state == UploadItemState::Missing && !item.isMarkOrCrop && !item.thumbTried)
            return i;
    }
    return -1;
}

// Gives rows a fresh start from what is on disk now, then calls then. For an empty list that
// happens before this method returns, otherwise later from the watcher's handler, so callers must
// put whatever depends on the check into then.
void UploadPhotoListDialog::resetForRetry(const QList<int>& rows, const std::function<void()>& then) {
    if (rows.isEmpty()) {
        then();
        return;
    }
    // The rows' folders are listed again on a worker; meanwhile nothing can be started.
    m_checking = true;
    updateButtons();
    QStringList paths;
    for (int row : rows)
        paths << m_items[row].path;
    auto* watcher = new QFutureWatcher<QStringList>(this);
    // rows and then are captured by value, as the caller's own are gone when the worker reports.
    connect(watcher, &QFutureWatcher<QStringList>::finished, this, [this, watcher, rows, then] {
        watcher->deleteLater();
        // A closed window never gets its then called.
        if (m_closed)
            return;
        m_checking = false;
        const QStringList onDisk = watcher->result();
        for (int i = 0; i < rows.size(); ++i) {
            UploadItem& item = m_items[rows[i]];
            // Allows one more attempt at making the copy, should the photo still be missing.
            item.thumbTried = false;
            item.progress = 0;
            // The worker's answer has one entry for each path it was given, in the same order, so
            // i fits both lists.
            item.onDisk = onDisk.value(i);
            setState(rows[i], item.onDisk.isEmpty() ? UploadItemState::Missing : UploadItemState::Pending);
            updateRow(rows[i]);
        }
        updateSummary();
        updateButtons();
        then();
    });
    watcher->setFuture(QtConcurrent::run(filesOnDisk, m_orderRoot, paths));
}

// Missing marks and crops are included: their files may have appeared since, and the new listing
// will find them.
QList<int> UploadPhotoListDialog::failedAndMissing() const {
    QList<int> rows;
    for (int i = 0; i < m_items.size(); ++i) {
        const UploadItemState state = m_items[i].state;
        if (state == UploadItemState::Failed || state == UploadItemState::Missing)
            rows << i;
    }
    return rows;
}

void UploadPhotoListDialog::beginRun(bool continueQueue) {
    m_stopRequested = false;
    m_running = true;
    // False stands for a single row: advance() then ends the run after it, whatever else is
    // pending.
    m_continueQueue = continueQueue;
    // The new number lets copyDone() recognise a copy that was begun for an earlier run and must
    // not be sent on behalf of this one.
    ++m_run;
    updateButtons();
}

void UploadPhotoListDialog::onStartUploadClicked() {
    if (!m_listed)
        return;
    // The text on the button says what the click means: close with success, check the rows again
    // first, or simply start.
    const QString text = ui->btnStartUpload->text();
    if (text == QStringLiteral("确定") || text == QStringLiteral("完成")) {
        emit upLoadSuccess();
        close();
        return;
    }
    if (m_running || m_generating || m_checking)
        return;
    // The run begins only after the check, so cancelling during the check closes the window. The
    // retry paths begin their run first, and there cancel stops the run and leaves the window
    // open.
    if (text == QStringLiteral("重新上传"))
        resetForRetry(failedAndMissing(), [this] { startQueue(); });
    else
        startQueue();
}

void UploadPhotoListDialog::startQueue() {
    const int index = nextPendingIndex(0);
    // Nothing to do is not always success: rows may have failed or be missing, and then the window
    // stays open with a notice.
    if (index < 0) {
        if (counts().succeeded == m_items.size()) {
            emit upLoadSuccess();
            close();
        } else {
            MsgBox::information(this, QStringLiteral("提示"), QStringLiteral("没有可上传的照片。"),
                                QMessageBox::Ok);
            updateButtons();
        }
        return;
    }
    warnMissingMarks();
    beginRun(true);
    uploadOneItem(index);
}

void UploadPhotoListDialog::onRetryFailedClicked() {
    if (m_running || m_generating || m_checking || counts().failed == 0)
        return;
    beginRun(true);
    resetForRetry(failedAndMissing(), [this] {
        if (!m_running || m_stopRequested)
            return;  // cancelled meanwhile
        const int index = nextPendingIndex(0);
        // Happens when everything not yet stored is a missing mark or crop, for which no copy can
        // be made.
        if (index < 0) {
            m_running = false;
            updateButtons();
            return;
        }
        uploadOneItem(index);
    });
}

void UploadPhotoListDialog::onTableCellClicked(int row, int column) {
    if (m_running || m_generating || m_checking || column != ColAction || row < 0 || row >= m_items.size() ||
        m_items[row].state != UploadItemState::Failed)
        return;
    beginRun(false);
    // The row is taken whatever the check found. If its file is gone it is now missing, and
    // beginItem() has a copy made for a finished photo.
    resetForRetry({row}, [this, row] {
        if (m_running && !m_stopRequested)
            uploadOneItem(row);
    });
}

void UploadPhotoListDialog::uploadOneItem(int index) {
    // A loop, not a chain of calls: thousands of missing files are settled one after the
    // other without deepening the stack.
    for (;;) {
        // An index of -1 is how advance() says that nothing is left.
        if (m_stopRequested || index < 0 || index >= m_items.size()) {
            finishUpload();
            return;
        }
        // True means that the sender or a copy job has the row and its report will move the run
        // on. False means that the row was settled here, so the loop looks for the next.
        if (beginItem(index))
            return;
        // The search starts at the top again, so an earlier row that has become pending meanwhile
        // is not passed over.
        index = m_continueQueue ? nextPendingIndex(0) : -1;
    }
}

void UploadPhotoListDialog::advance() {
    uploadOneItem(m_continueQueue ? nextPendingIndex(0) : -1);
}

bool UploadPhotoListDialog::beginItem(int index) {
    // Set before anything is sent, because the sender's reports are checked against it.
    m_currentIndex = index;
    ui->tableWidget->scrollToItem(ui->tableWidget->item(index, ColName));
    // Missing when listed: its copy is made first. A file gone since is told by the sender.
    if (m_items[index].state == UploadItemState::Missing)
        return fileMissing(index);
    return sendItem(index);
}

// Returns true when a copy job was started and false when the row is settled as missing, which is
// what beginItem() passes on to the loop.
bool UploadPhotoListDialog::fileMissing(int index) {
    UploadItem& item = m_items[index];
    // Set first, so neither outcome lets nextPendingIndex() choose the row again; copyDone()
    // clears it after a successful copy.
    item.thumbTried = true;
    if (item.isMarkOrCrop) {
        setState(index, UploadItemState::Missing);
        updateRow(index);
        updateSummary();
        return false;
    }
    // Written straight into the cell, since no item state stands for making a copy. The next
    // updateRow() replaces it.
    if (QTableWidgetItem* state = ui->tableWidget->item(index, ColState)) {
        state->setText(QStringLiteral("生成缩略图"));
        state->setForeground(QColor(40, 100, 220));
    }
    generateThumb(index, CopyPurpose::Run);
    return true;
}

bool UploadPhotoListDialog::sendItem(int index) {
    m_items[index].progress = 0;
    // The row shows it uploading once the sender has read the file (senderTook).
    if (m_queuedJob && index == m_queuedIndex) {
        // The file has been waiting at the sender since senderTook(), so taking over its job
        // number is enough; handing it over again would send it twice.
        m_currentJob = m_queuedJob;
    } else {
        // A file waiting at the sender that is not this one is dropped before this one goes.
        if (m_queuedJob)
            abortSending();
        // abortSending() clears m_currentJob as well, so the new number has to be set after it.
        m_currentJob = handOver(index);
    }
    // Frees the waiting place, which lets senderTook() hand over the file after this one.
    m_queuedJob = 0;
    m_queuedIndex = -1;
    return true;
}

void UploadPhotoListDialog::senderTook(quint64 job, int index) {
    // A report counts only for the current job of a live run. After abortSending() the job is 0
    // and no late report matches.
    if (m_closed || !m_currentJob || job != m_currentJob || !m_running || m_stopRequested ||
        index != m_currentIndex || index < 0 || index >= m_items.size())
        return;
    setState(index, UploadItemState::Uploading);
    updateRow(index);
    updateSummary();
    // The next file of the run waits at the sender and goes out as soon as this one has its
    // answer, so the wire does not wait for this thread between files. Only a file that is
    // there to send: one whose copy must be made again takes its turn.
    if (m_continueQueue && !m_queuedJob) {
        // Looks only below the current row, while advance() starts at the top. If row 4 is being
        // sent, row 7 waits and row 2 has become pending, advance() chooses row 2 and sendItem()
        // drops the waiting job.
        const int next = nextPendingIndex(index + 1);
        if (next >= 0 && m_items[next].state == UploadItemState::Pending) {
            m_queuedIndex = next;
            m_queuedJob = handOver(next);
        }
    }
}

quint64 UploadPhotoListDialog::handOver(int index) {
    const UploadItem& item = m_items[index];
    UploadJob job;
    // The number is raised before use, as 0 stands for no job in m_currentJob and m_queuedJob.
    job.id = ++m_jobs;
    job.index = index;
    // The file is opened under its spelling on disk, while path and fileName keep what the list
    // says. A photo listed as "a.jpg" may thus be read from "A.JPG".
    job.file = item.onDisk.isEmpty() ? item.path : item.onDisk;
    job.root = m_orderRoot;
    job.path = item.path;
    job.fileName = item.fileName;
    job.kind = item.kind;
    // Order fields and address are copied at hand-over on the window's thread, so a job already
    // waiting does not follow later changes in Config.
    job.fields = UploadOrderFields::fromConfig();
    job.url = Config::urlPlupload;
    UploadSender* s = uploadSender();
    // Runs on the sender's thread in the order of hand-over. The job is captured by value, because
    // the local one is gone by then.
    QMetaObject::invokeMethod(s, [s, job] { s->send(job); }, Qt::QueuedConnection);
    return job.id;
}

void UploadPhotoListDialog::senderProgressed(quint64 job, int index, qint64 bytesSent, qint64 bytesTotal) {
    // Progress of a waiting or aborted job must not be written into the current row.
    if (m_closed || !m_currentJob || job != m_currentJob || !m_running || m_stopRequested ||
        index != m_currentIndex)
        return;
    uploadProcess(bytesSent, bytesTotal);
}

void UploadPhotoListDialog::uploadProcess(qint64 bytesSent, qint64 bytesTotal) {
    if (m_currentIndex < 0 || m_currentIndex >= m_items.size() || bytesTotal <= 0)
        return;
    // 150 of 400 bytes gives 37, as the division drops the rest. The bounds keep the figure
    // between 0 and 100.
    const int percent = int(qBound<qint64>(0, bytesSent * 100 / bytesTotal, 100));
    UploadItem& item = m_items[m_currentIndex];
    // Many small reports fall within the same percent, so the cell is written only when the figure
    // changes.
    if (percent == item.progress)
        return;
    item.progress = percent;
    if (QTableWidgetItem* cell = ui->tableWidget->item(m_currentIndex, ColProgress))
        cell->setText(QString::number(percent) + QLatin1Char('%'));
}

// Works on m_currentIndex, which slot_requestFinished() has found equal to the answer's row before
// calling. The row's message is set by that caller afterwards.
void UploadPhotoListDialog::upLoadError(QNetworkReply::NetworkError code) {
    qCDebug(lcSubmission) << "上传失败===" << code;
    if (m_stopRequested || m_currentIndex < 0 || m_currentIndex >= m_items.size())
        return;
    setState(m_currentIndex, UploadItemState::Failed);
    updateRow(m_currentIndex);
    updateSummary();
}

void UploadPhotoListDialog::slot_requestFinished(const UploadAnswer& answer) {
    // An answer for a file no longer current (the run cancelled, the list closed) changes nothing.
    if (m_closed || !m_currentJob || answer.id != m_currentJob || !m_running || m_stopRequested)
        return;
    const int index = answer.index;
    // A row that no longer fits must not leave the run waiting, so the answer is dropped and the
    // run moves on.
    if (index < 0 || index >= m_items.size() || index != m_currentIndex) {
        m_currentJob = 0;
        advance();
        return;
    }
    UploadItem& item = m_items[index];
    // The answer is judged in three steps: whether the file could be read, whether the service
    // stored it, and last whether it is still what was sent.
    if (answer.read != UploadSnapshot::Result::Taken) {
        m_currentJob = 0;
        if (answer.read == UploadSnapshot::Result::Missing) {
            // Gone since it was listed. A copy made for this run and gone again is missing;
            // otherwise it is missing at its turn, and a finished photo's copy is made again.
            item.onDisk.clear();
            // Without this test a copy that keeps vanishing would be made again and again within
            // one run.
            if (item.copiedRun == m_run) {
                item.thumbTried = true;
                setState(index, UploadItemState::Missing);
                updateRow(index);
                updateSummary();
                advance();
            } else if (!fileMissing(index)) {
                advance();
            }
            return;
        }
        // Nothing was sent: the file could not be read as it stood.
        setState(index, UploadItemState::Failed);
        // The message is set after setState() and before updateRow(), which puts it into the
        // tooltip.
        if (answer.read == UploadSnapshot::Result::TooLarge)
            item.message = QStringLiteral("文件过大，无法上传");
        else if (answer.read == UploadSnapshot::Result::Changing)
            item.message = QStringLiteral("文件正在被修改，请稍后重新上传");
        else if (answer.read == UploadSnapshot::Result::Linked)
            item.message = QStringLiteral("照片%1是一个链接，未上传").arg(item.fileName);
        updateRow(index);
        updateSummary();
        advance();
        return;
    }
    // This logs the code and marks the row failed, but answer.stored has the last word: a stored
    // file goes on to the check and can still succeed.
    if (answer.error != QNetworkReply::NoError)
        upLoadError(answer.error);
    if (!answer.stored) {
        m_currentJob = 0;
        if (item.state != UploadItemState::Missing) {
            setState(index, UploadItemState::Failed);
            item.message = answer.message;
        }
        updateRow(index);
        updateSummary();
        advance();
        return;
    }
    // Stored: it counts only if the file still is what was sent. The sender looks, as a
    // file written just now is compared byte for byte.
    UploadSender* s = uploadSender();
    const quint64 job = answer.id;
    // m_currentJob is kept here, unlike on the paths above, since sentFileChecked() accepts only
    // the current job. Only the id is captured, as answer does not outlive this call.
    QMetaObject::invokeMethod(s, [s, job] { s->verify(job); }, Qt::QueuedConnection);
}

void UploadPhotoListDialog::sentFileChecked(quint64 job, int index, bool unchanged) {
    if (m_closed || !m_currentJob || job != m_currentJob || !m_running || m_stopRequested || index < 0 ||
        index >= m_items.size())
        return;
    // Cleared before advance(), which may set it for the next file.
    m_currentJob = 0;
    UploadItem& item = m_items[index];
    if (unchanged) {
        item.progress = 100;
        setState(index, UploadItemState::Succeeded);
    } else {
        // Failed and not pending, so the run does not send a file again and again while something
        // keeps writing to it; the user decides when to retry.
        setState(index, UploadItemState::Failed);
        item.message = QStringLiteral("文件在上传过程中被修改，请重新上传");
    }
    updateRow(index);
    updateSummary();
    advance();
}

void UploadPhotoListDialog::finishUpload() {
    // Cleared before updateButtons(), which chooses texts and the "重传" cells by it.
    m_running = false;
    updateSummary();
    updateButtons();
    if (m_items.isEmpty())
        return;
    const UploadCounts c = counts();
    // Only a list whose rows are all stored closes by itself. A single missing mark keeps the
    // window open, so the gap is seen.
    if (c.failed == 0 && c.pending == 0 && c.missing == 0) {
        emit upLoadSuccess();
        close();
        return;
    }
    // The totals are told after a run over the whole list. A retry of a single row shows its
    // result in the row alone.
    if (m_continueQueue && c.pending == 0)
        MsgBox::information(this, QStringLiteral("提示"),
                            QStringLiteral("上传结束：成功 %1，失败 %2，不存在 %3。")
                                .arg(c.succeeded)
                                .arg(c.failed)
                                .arg(c.missing),
                            QMessageBox::Ok);
    m_continueQueue = false;
}

void UploadPhotoListDialog::onCancelClicked() {
    // Between runs this button closes the window; during a run it only stops the run.
    if (!m_running) {
        close();
        return;
    }
    // Set first, so reports already queued for this thread are turned away by the checks in their
    // slots.
    m_stopRequested = true;
    abortSending();
    m_running = false;
    if (m_currentIndex >= 0 && m_currentIndex < m_items.size()) {
        // A row in the middle of being sent becomes Failed and offers "重传". One the sender has not
        // yet taken is still pending and is found by the next start.
        if (m_items[m_currentIndex].state == UploadItemState::Uploading)
            setState(m_currentIndex, UploadItemState::Failed);
        // Called even when the state did not change, because it also takes away the "生成缩略图" note
        // that fileMissing() wrote into the cell.
        updateRow(m_currentIndex);
    }
    updateSummary();
    updateButtons();
}

// Called by done() and again by the destructor, which covers a window destroyed without being
// closed; a second call changes nothing that matters.
void UploadPhotoListDialog::stopWork() {
    m_stopRequested = true;
    abortSending();
    m_running = false;
    m_generating = false;
    m_passQueue.clear();
    // A copy still being made now belongs to no current run, so copyDone() will not send it.
    ++m_run;
}

void UploadPhotoListDialog::abortSending() {
    // Queued behind the files it was given, so it drops their requests and never one handed
    // over later; whatever they still report carries a job that is no longer current.
    m_currentJob = 0;
    m_queuedJob = 0;
    m_queuedIndex = -1;
    // Uses the pointer and not uploadSender(), which would start a thread only to stop it.
    if (m_sender)
        QMetaObject::invokeMethod(m_sender, &UploadSender::abort, Qt::QueuedConnection);
}

// QDialog brings accept(), reject() and the closing of a visible dialog through this method, so
// one override covers them.
void UploadPhotoListDialog::done(int result) {
    // Closing ends the run: nothing more is sent, and copies still being made report to no one.
    stopWork();
    // Set before QDialog::done(), so whatever that sets off already finds the window closed.
    m_closed = true;
    QDialog::done(result);
}

// ---- copies of finished photos ----

void UploadPhotoListDialog::generateThumb(int index, CopyPurpose purpose) {
    // The folders and names are copied into the job on the window's thread, so the worker does not
    // touch m_items.
    CopyJob job;
    job.fineDir = OrderPaths::fineDir();
    job.rejectedDir = OrderPaths::rejectedDir();
    job.thumb100Dir = OrderPaths::fineThumb100Dir();
    job.fileName = m_items[index].fileName;
    job.target = m_items[index].path;
    auto* watcher = new QFutureWatcher<bool>(this);
    // Kept from the moment the copy was asked for, so copyDone() can tell whether the run that
    // wanted it is still the current one.
    const quint64 run = m_run;
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, index, purpose, run] {
        watcher->deleteLater();
        copyDone(index, purpose, run, watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(m_pool, generateCopies, job));
}

void UploadPhotoListDialog::copyDone(int index, CopyPurpose purpose, quint64 run, bool ok) {
    if (m_closed || index < 0 || index >= m_items.size())
        return;
    UploadItem& item = m_items[index];
    // A finished copy is kept even when its run was cancelled: the row turns pending for the next
    // start, and clearing thumbLoaded lets a real preview replace the missing icon.
    if (ok) {
        // The copy was written to item.path, the job's target, so the name on disk is now the
        // listed one.
        item.onDisk = item.path;
        item.progress = 0;
        item.thumbTried = false;
        item.thumbLoaded = false;
        setState(index, UploadItemState::Pending);
    } else if (purpose == CopyPurpose::Run) {
        setState(index, UploadItemState::Missing);
    }
    updateRow(index);

    // A pass only makes copies and sends nothing, so it goes on to its next photo here and never
    // reaches the sending below.
    if (purpose == CopyPurpose::Pass) {
        if (!m_generating)
            return;
        // Raises one of the two counters, chosen by ok; nextPassCopy() reports both at the end.
        ++(ok ? m_passGenerated : m_passNotFound);
        nextPassCopy();
        return;
    }
    updateSummary();
    // The row has been brought up to date above in any case; only the sending depends on the run
    // still being the same and alive.
    if (run != m_run || !m_running || m_stopRequested)
        return;
    if (!ok) {
        advance();
        return;
    }
    // Written under the list's own name; the sender tells if it is gone again.
    item.copiedRun = run;
    if (!sendItem(index))
        advance();
}

// Makes copies for all missing finished photos without uploading them. No run is begun, so
// m_generating takes the place of m_running in keeping other actions away.
void UploadPhotoListDialog::onGenerateThumbClicked() {
    if (!m_listed || m_running || m_generating || m_checking)
        return;
    warnMissingMarks();
    ui->btnGenerateThumb->setEnabled(false);
    ui->labelSummary->setText(QStringLiteral("正在生成缩略图..."));
    m_passQueue.clear();
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].state == UploadItemState::Missing && !m_items[i].isMarkOrCrop)
            m_passQueue << i;
    }
    m_passGenerated = 0;
    m_passNotFound = 0;
    // Set before nextPassCopy(), because copyDone() continues a pass only while this is true;
    // stopWork() ends a pass by clearing it.
    m_generating = true;
    updateButtons();
    nextPassCopy();
}

// Starts one copy and returns. copyDone() calls it again, so the queue is worked off step by step
// through the event loop and the window stays usable.
void UploadPhotoListDialog::nextPassCopy() {
    if (!m_passQueue.isEmpty()) {
        generateThumb(m_passQueue.takeFirst(), CopyPurpose::Pass);
        return;
    }
    m_generating = false;
    updateSummary();
    updateButtons();
    // With no copy made and 3 not found, the first box appears; with 4 made and 1 not found, the
    // second shows both numbers. An empty queue leaves both counters at 0 and shows no box.
    if (m_passGenerated == 0 && m_passNotFound > 0)
        MsgBox::information(
            this, QStringLiteral("提示"),
            QStringLiteral("未能生成成品缩略图。请确认原图是否存在于「成品」或「汰片」文件夹。"),
            QMessageBox::Ok);
    else if (m_passGenerated + m_passNotFound > 0)
        MsgBox::information(this, QStringLiteral("提示"),
                            QStringLiteral("已生成 %1 张成品缩略图，仍有 %2 张找不到原图。")
                                .arg(m_passGenerated)
                                .arg(m_passNotFound),
                            QMessageBox::Ok);
}
