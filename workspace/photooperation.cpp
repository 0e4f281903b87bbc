#include "photooperation.h"

#include "albumfill.h"
#include "albumicons.h"
#include "albumnames.h"
#include "albumrecords.h"
#include "albumuses.h"
#include "columnfit.h"
#include "config.h"
#include "fileoperation.h"
#include "formbody.h"
#include "httprequest.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "logging.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "ordervideos.h"
#include "plaintext.h"
#include "products/productdata.h"
#include "progresswindow.h"
#include "releaselater.h"
#include "retiredpool.h"
#include "serverpath.h"
#include "sharefolder.h"
#include "thumbnailthread.h"

#include <QAction>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QCursor>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

const char* const kCompareText = "多图对比";
const char* const kRestoreFineText = "恢复至成品";
const char* const kRestoreDesignText = "恢复至设计";
// The table's column widths before g_uiScale, until its rows are in: then each column
// takes the width its texts need.
const int kTableWidths[] = {150, 50, 120, 40};

FormBody orderBody() {
    return FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                               OrderField::CompanyId, OrderField::OrderSampleInfoId});
}

}  // namespace

// ---------------------------------------------------------------- construction

PhotoOperation::PhotoOperation(QWidget* parent) : QWidget(parent) {
    createTableMenu();
    createListMenu();
    createButtons();
    createConnections();
    createParts();

    m_produceShown = false;
    m_progress = new ProgressWindow(nullptr);
    m_progress->setWindowModality(Qt::ApplicationModal);
    m_pendingAlbum = FineModel;

    getPicInfo();

    m_n8 = new N8HandOver(this, m_fill->listingPool());
    m_n8Process = m_n8->process();
    connect(m_n8, &N8HandOver::synced, this, [this]() { emit sumbitSampleReslut(m_n8Action); });
    updateSortDots();
}

PhotoOperation::~PhotoOperation() {
    // Nothing is waited for: the listing and the icon jobs still running are told to
    // stop, and whatever they bring is dropped.
    m_chain.drop();
    m_fill->stop();
    m_icons->stop();
    // A batch of moves stops after the photo it is at; the store still takes its report.
    if (m_moveStop)
        m_moveStop->store(true);
    m_movesWaiting.clear();
    retirePool(m_movePool);
    m_movePool = nullptr;
    delete m_progress;
}

void PhotoOperation::createParts() {
    m_movePool = new QThreadPool(this);
    m_movePool->setMaxThreadCount(1);
    m_fill = new AlbumFill(m_listWidget, m_tableModel, this);
    m_icons = new AlbumIcons(
        m_listWidget, [this](const QString& name) { return m_fill->item(name); }, this);
    connect(m_fill, &AlbumFill::listed, this,
            [this](int album, std::shared_ptr<AlbumScan> scan) { showListedAlbum(album, *scan); });
    connect(m_fill, &AlbumFill::itemsAdded, m_icons, &AlbumIcons::scheduleWindow);
    connect(m_icons, &AlbumIcons::filesRemade, this, &PhotoOperation::sendPhotoFilesRemade);
    connect(m_fill, &AlbumFill::itemsGone, m_icons, [this](const QStringList& names) {
        for (const QString& name : names)
            m_icons->forgetItem(name);
    });
    connect(m_fill, &AlbumFill::itemsCut, m_icons, &AlbumIcons::forgetGoneItems);
    connect(m_fill, &AlbumFill::rowsAdded, this, [this](int rows) {
        if (m_highlightRow >= 0 && m_highlightRow < rows) {
            highlightRow(m_highlightRow);
            m_highlightRow = -1;
        }
    });
    connect(m_fill, &AlbumFill::rowsDone, this, &PhotoOperation::fitTableColumns);
    connect(m_icons, &AlbumIcons::batchIconCounted, this, &PhotoOperation::countIcon);
    // The icons follow the screen: scrolling, a new layout or showing the list brings the
    // items near the screen their icons.
    connect(m_listWidget->verticalScrollBar(), &QScrollBar::valueChanged, m_icons, &AlbumIcons::scheduleWindow);
    connect(m_listWidget->verticalScrollBar(), &QScrollBar::rangeChanged, m_icons, &AlbumIcons::scheduleWindow);
}

void PhotoOperation::createTableMenu() {
    m_tableView = new QTableView(this);
    m_tableModel = new QStandardItemModel(0, 4, this);
    const QStringList headers{tr("照片"), tr("产品"), tr("调修要求"), tr("裁剪")};
    for (int c = 0; c < headers.size(); ++c)
        m_tableModel->setHorizontalHeaderItem(c, new QStandardItem(headers.at(c)));
    m_tableView->setModel(m_tableModel);
    m_tableView->verticalHeader()->hide();
    for (int c = 0; c < 4; ++c)
        m_tableView->setColumnWidth(c, int(kTableWidths[c] * g_uiScale));
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setDragDropMode(QAbstractItemView::DragOnly);
    m_tableView->horizontalHeader()->setSectionsMovable(true);
    // A column may be dragged narrow; one of 22 pixels or less then disappears (paintEvent).
    m_tableView->horizontalHeader()->setMinimumSectionSize(0);
    // The panel's own area is mostly covered by its children and seldom repainted, so a
    // column is also checked as soon as it is resized.
    connect(m_tableView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this]() { collapseNarrowColumns(); });
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
}

void PhotoOperation::createListMenu() {
    m_listWidget = new QListWidget(this);
    m_listWidget->setViewMode(QListView::IconMode);
    m_listWidget->setItemDelegate(new PlainToolTipDelegate(m_listWidget));
    // The icons are the 100-pixel copies; the items are 100 wide, so the icons are
    // drawn at that size rather than scaled into a far larger frame.
    m_listWidget->setIconSize(QSize(100, 100));
    m_listWidget->setResizeMode(QListView::Adjust);
    m_listWidget->setMovement(QListView::Static);
    m_listWidget->setSpacing(10);
    m_listWidget->setUniformItemSizes(true);
    m_listWidget->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listWidget->setTextElideMode(Qt::ElideLeft);
    m_listWidget->setDragEnabled(false);
    m_listWidget->setContextMenuPolicy(Qt::CustomContextMenu);
    m_listWidget->hide();

    m_contextMenu = new QMenu(m_listWidget);
    m_compareAction = m_contextMenu->addAction(QString::fromUtf8(kCompareText));
    m_refreshAction = m_contextMenu->addAction(QStringLiteral("刷新缩略图"));
    // Each entry is connected once, for the panel's life; the album buttons change what
    // the first entry does by its text, never by connecting again.
    connect(m_compareAction, &QAction::triggered, this, &PhotoOperation::triggerFirstMenuEntry);
    connect(m_refreshAction, &QAction::triggered, this, &PhotoOperation::refreshSelectImgs);
    m_menuKind = MenuKind::FineMenu;
    m_menuOn = true;
}

void PhotoOperation::createButtons() {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setHandleWidth(3);
    m_splitter->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: black }"));
    outer->addWidget(m_splitter);
    m_buttonPane = new QWidget(m_splitter);
    m_splitter->addWidget(m_buttonPane);
    auto* column = new QVBoxLayout(m_buttonPane);
    // Narrow margins: the width goes to the table's columns and, beside them, to the
    // products panel's.
    column->setContentsMargins(4, 4, 4, 4);

    const auto push = [this](const QString& text) {
        auto* b = new QPushButton(text, m_buttonPane);
        return b;
    };
    const auto row = [column](std::initializer_list<QWidget*> widgets) {
        auto* line = new QHBoxLayout();
        for (QWidget* w : widgets)
            line->addWidget(w);
        column->addLayout(line);
    };

    m_rawButton = push(AlbumNames::name(All));
    m_fineButton = new DropButton(ToFine, m_buttonPane);
    m_fineButton->setText(AlbumNames::name(SELE));
    m_rejectedButton = new DropButton(ToDeleted, m_buttonPane);
    m_rejectedButton->setText(AlbumNames::name(UNUSED));
    m_designButton = push(AlbumNames::name(DESIGN));
    m_designRejectedButton = push(AlbumNames::name(DESIGNDELETED));
    m_usedButton = push(AlbumNames::shownName(SELE, SeleUsed));
    m_unusedButton = push(AlbumNames::shownName(SELE, SeleUnused));
    m_modeButton = push(QStringLiteral("模式"));
    m_familyButton = push(QStringLiteral("家居"));
    m_compareButton = push(QStringLiteral("对比"));
    m_produceButton = push(QStringLiteral("制作"));
    m_refreshButton = push(QStringLiteral("刷新"));
    m_n8Button = push(QStringLiteral("N8选版"));

    row({m_rawButton, m_fineButton});
    row({m_designButton, m_designRejectedButton});
    row({m_usedButton, m_unusedButton, m_rejectedButton});
    column->addSpacing(5);
    row({m_modeButton, m_familyButton, m_compareButton});
    row({m_produceButton, m_refreshButton, m_n8Button});

    if (Config::showN8Buttons || Config::isHaveTestVideo || Config::isHaveJingxiuVideo) {
        auto* line = new QHBoxLayout();
        if (Config::showN8Buttons) {
            m_n8SyncButton = push(QStringLiteral("同步N8选版"));
            line->addWidget(m_n8SyncButton);
        }
        if (Config::isHaveTestVideo) {
            m_trialVideoButton = push(QStringLiteral("试拍视频"));
            line->addWidget(m_trialVideoButton);
        }
        if (Config::isHaveJingxiuVideo) {
            m_finalVideoButton = push(QStringLiteral("精修视频"));
            line->addWidget(m_finalVideoButton);
        }
        column->addLayout(line);
    }

    m_albumLabel = new QLabel(QStringLiteral("当前相册：") + AlbumNames::name(All), m_buttonPane);
    column->addWidget(m_albumLabel);
    column->addWidget(m_tableView);
    column->addWidget(m_listWidget);
    m_sortLabel = new QLabel(QStringLiteral("..."), m_buttonPane);
    column->addWidget(m_sortLabel);

    m_rawButton->setVisible(Config::showRawButton);
    m_rejectedButton->setVisible(Config::showDeleteButton);
    m_designButton->setVisible(Config::showDesignButton);
    m_designRejectedButton->setVisible(Config::showDesignButton);
    m_modeButton->setVisible(Config::showModelButton);
    m_usedButton->setVisible(Config::selectedButton);
    m_unusedButton->setVisible(Config::notSelectedButton);
    m_refreshButton->setVisible(Config::refreshButton);
    m_familyButton->setVisible(Config::showFurnitureButton != QLatin1String("0"));
    m_produceButton->setVisible(Config::showFabricationButton != QLatin1String("0"));
    m_compareButton->setVisible(Config::showContrastButton != QLatin1String("0"));
    m_n8Button->setVisible(Config::showN8Buttons);
    m_albumLabel->setVisible(Config::displayNumber);

    m_albumGroup = new QButtonGroup(this);
    m_albumGroup->setExclusive(true);
    for (QPushButton* b : {static_cast<QPushButton*>(m_rawButton), static_cast<QPushButton*>(m_fineButton),
                           static_cast<QPushButton*>(m_rejectedButton), m_designButton,
                           m_designRejectedButton, m_usedButton, m_unusedButton}) {
        b->setCheckable(true);
        m_albumGroup->addButton(b);
    }
    m_fineButton->setChecked(true);
}

void PhotoOperation::createConnections() {
    connect(m_rawButton, &QPushButton::clicked, this, &PhotoOperation::clickRawPhoto);
    connect(m_fineButton, &QPushButton::clicked, this, &PhotoOperation::clickFinePhoto);
    connect(m_rejectedButton, &QPushButton::clicked, this, &PhotoOperation::clickDeletePhoto);
    connect(m_designButton, &QPushButton::clicked, this, &PhotoOperation::clickDesignPhoto);
    connect(m_designRejectedButton, &QPushButton::clicked, this, &PhotoOperation::clickDesignDeletePhoto);
    connect(m_usedButton, &QPushButton::clicked, this, &PhotoOperation::clickUsedPhoto);
    connect(m_unusedButton, &QPushButton::clicked, this, &PhotoOperation::clickUnusedPhoto);
    connect(m_compareButton, &QPushButton::clicked, this, &PhotoOperation::clickCompare);
    connect(m_familyButton, &QPushButton::clicked, this, &PhotoOperation::clickFamily);
    connect(m_produceButton, &QPushButton::clicked, this, &PhotoOperation::clickProduce);
    if (Config::showN8Buttons) {
        connect(m_n8Button, &QPushButton::clicked, this, &PhotoOperation::clickN8Photo);
        connect(m_n8SyncButton, &QPushButton::clicked, this, &PhotoOperation::clickSynN8Photo);
    }
    if (m_trialVideoButton)
        connect(m_trialVideoButton, &QPushButton::clicked, this, &PhotoOperation::clickVideo);
    if (m_finalVideoButton)
        connect(m_finalVideoButton, &QPushButton::clicked, this, &PhotoOperation::clickFinalVideo);
    connect(m_modeButton, &QPushButton::clicked, this, &PhotoOperation::clickSwitchView);
    connect(m_refreshButton, &QPushButton::clicked, this, &PhotoOperation::clickReloadThumb);
    connect(m_fineButton, &DropButton::dropMessage, this, &PhotoOperation::dropButtonSlot);
    connect(m_rejectedButton, &DropButton::dropMessage, this, &PhotoOperation::dropButtonSlot);

    connect(m_listWidget, &QListWidget::itemClicked, this, &PhotoOperation::selectItem);
    connect(m_listWidget, &QListWidget::itemPressed, this,
            static_cast<void (PhotoOperation::*)(QListWidgetItem*)>(&PhotoOperation::isDrag));
    connect(m_listWidget, &QListWidget::itemSelectionChanged, this, &PhotoOperation::itemChanged);
    connect(m_tableView, &QTableView::clicked, this, &PhotoOperation::selectRow);
    connect(m_tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &PhotoOperation::selectTableRow);
    connect(m_tableView, &QTableView::pressed, this,
            static_cast<void (PhotoOperation::*)(QModelIndex)>(&PhotoOperation::isDrag));
    connect(m_listWidget, &QListWidget::customContextMenuRequested, this,
            &PhotoOperation::showMouseRightButton);
    connect(m_tableView, &QTableView::customContextMenuRequested, this,
            &PhotoOperation::showMouseRightButtonForTable);
}

QPushButton* PhotoOperation::button(const QString& text) const {
    const QList<QPushButton*> all = findChildren<QPushButton*>();
    for (QPushButton* b : all) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// ---------------------------------------------------------------- context menu

void PhotoOperation::setAlbumMenu(MenuKind kind) {
    m_menuKind = kind;
    m_menuOn = kind != MenuKind::None;
    switch (kind) {
        case MenuKind::None:
            return;
        case MenuKind::FineMenu:
        case MenuKind::CompareOnly:
            m_compareAction->setText(QString::fromUtf8(kCompareText));
            break;
        case MenuKind::RestoreFine:
            m_compareAction->setText(QString::fromUtf8(kRestoreFineText));
            break;
        case MenuKind::RestoreDesign:
            m_compareAction->setText(QString::fromUtf8(kRestoreDesignText));
            break;
    }
    const bool hasRefresh = m_contextMenu->actions().contains(m_refreshAction);
    if (kind == MenuKind::FineMenu && !hasRefresh)
        m_contextMenu->addAction(m_refreshAction);
    else if (kind != MenuKind::FineMenu && hasRefresh)
        m_contextMenu->removeAction(m_refreshAction);
}

void PhotoOperation::triggerFirstMenuEntry() {
    const QString text = m_compareAction->text();
    if (text == QString::fromUtf8(kCompareText))
        startComparePhoto();
    else if (text == QString::fromUtf8(kRestoreFineText) || text == QString::fromUtf8(kRestoreDesignText))
        recoverToFinal();
}

void PhotoOperation::showMouseRightButton(QPoint pos) {
    Q_UNUSED(pos);
    if (m_menuOn)
        m_contextMenu->exec(QCursor::pos());
}

void PhotoOperation::showMouseRightButtonForTable(QPoint pos) {
    Q_UNUSED(pos);
    if (m_menuOn)
        m_contextMenu->exec(QCursor::pos());
}

void PhotoOperation::startComparePhoto() {
    const QStringList names = selectedImageNames(false);
    if (names.isEmpty())
        return;
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names)
        paths.append(OrderPaths::fineThumb2250Dir() + name);
    qCDebug(lcWorkspace) << "selPhotoPaths" << paths;
    emit comparePhoto(paths);
}

void PhotoOperation::recoverToFinal() {
    if (Config::isLocked)
        return;
    const int album = ImageData::getInstance()->getType();
    if (album == UNUSED || album == DESIGNDELETED)
        dropButtonSlot(ToFine);
}

QStringList PhotoOperation::selectedImageNames(bool checkUses) {
    QStringList names;
    if (!m_listMode) {
        const QModelIndexList rows = m_tableView->selectionModel()->selectedRows();
        for (const QModelIndex& index : rows)
            names.append(m_tableModel->item(index.row(), 0) ? m_tableModel->item(index.row(), 0)->text()
                                                            : QString());
    } else {
        const QList<QListWidgetItem*> items = m_listWidget->selectedItems();
        for (QListWidgetItem* item : items)
            names.append(item->toolTip());
    }
    if (checkUses && refuseUsed(names))
        return QStringList();
    return names;
}

// ---------------------------------------------------------------- albums

void PhotoOperation::requestAlbum(int album, MenuKind menu, int seleType) {
    m_remakeAlbum = -1;
    m_pendingAlbum = album;
    m_requestedMenu = menu;
    m_requestedSeleType = seleType;
    getPicInfo();
}

void PhotoOperation::commitRequest() {
    m_seleType = m_requestedSeleType;
    setAlbumMenu(m_requestedMenu);
}

void PhotoOperation::dropRequest() {
    m_pendingAlbum = m_shownAlbum;
    m_requestedMenu = m_menuKind;
    m_requestedSeleType = m_seleType;
    checkShownAlbumButton();
}

void PhotoOperation::checkShownAlbumButton() {
    QPushButton* shown = nullptr;
    switch (m_shownAlbum) {
        case RawModel:
            shown = m_rawButton;
            break;
        case FineModel:
            shown = m_seleType == SeleUsed     ? m_usedButton
                    : m_seleType == SeleUnused ? m_unusedButton
                                               : static_cast<QPushButton*>(m_fineButton);
            break;
        case RejectedModel:
            shown = m_rejectedButton;
            break;
        case DesignModel:
            shown = m_designButton;
            break;
        case DesignRejectedModel:
            shown = m_designRejectedButton;
            break;
        default:
            break;
    }
    if (shown)
        shown->setChecked(true);
}

void PhotoOperation::clickRawPhoto() {
    requestAlbum(RawModel, MenuKind::None, m_requestedSeleType);
}

void PhotoOperation::clickFinePhoto() {
    requestAlbum(FineModel, MenuKind::FineMenu, SeleAll);
}

void PhotoOperation::clickDeletePhoto() {
    requestAlbum(RejectedModel, MenuKind::RestoreFine, m_requestedSeleType);
}

void PhotoOperation::clickDesignPhoto() {
    requestAlbum(DesignModel, MenuKind::None, m_requestedSeleType);
}

void PhotoOperation::clickDesignDeletePhoto() {
    requestAlbum(DesignRejectedModel, MenuKind::RestoreDesign, m_requestedSeleType);
}

void PhotoOperation::clickUsedPhoto() {
    m_remakeAlbum = -1;
    // No request: the finished album is loaded again at once with the filter.
    m_pendingAlbum = FineModel;
    m_requestedMenu = MenuKind::CompareOnly;
    m_requestedSeleType = SeleUsed;
    ImageData::getInstance()->setType(SELE, SeleUsed);
    openOrderFolder();
}

void PhotoOperation::clickUnusedPhoto() {
    m_remakeAlbum = -1;
    m_pendingAlbum = FineModel;
    m_requestedMenu = MenuKind::CompareOnly;
    m_requestedSeleType = SeleUnused;
    ImageData::getInstance()->setType(SELE, SeleUnused);
    openOrderFolder();
}

QList<Image>& PhotoOperation::shownList() {
    return ImageData::getInstance()->getCurrentSubList(m_seleType);
}

void PhotoOperation::setDragEnabled(bool enabled) {
    m_tableView->setDragEnabled(enabled);
    m_listWidget->setDragEnabled(enabled);
}

void PhotoOperation::changeAlbum(int album) {
    if (album >= RawModel && album <= DesignRejectedModel) {
        // The folders are listed off the GUI thread; the rest of the load follows when
        // the listing arrives (showListedAlbum).
        startListing(album);
        return;
    }
    updateSortDots();
}

void PhotoOperation::startListing(int album) {
    // The old album's icons are wanted no more, nor the rest of its fill.
    m_icons->dropJobs();
    // The listing merges the kept photo information as it is now.
    m_listedRecords = ImageData::m_orderPicDescr;
    m_fill->startListing(album);
}

void PhotoOperation::showListedAlbum(int album, AlbumScan& scan) {
    ImageData* store = ImageData::getInstance();
    // A photo moved or deleted while the folders were listed: the listing may have seen
    // it in both albums or in neither, so the folders are listed again.
    if (m_moveRunning) {
        // What the folders hold is known once the batch under way has ended.
        m_relistAlbum = album;
        return;
    }
    if (scan.folderChanges != store->folderChanges()) {
        startListing(album);
        return;
    }
    m_fill->listingShown();
    const bool otherAlbum = album != m_shownAlbum;
    m_shownAlbum = album;
    // A crop or marks stored while the folders were listed are newer than the records
    // the listing merged.
    AlbumRecords::applyLocalWork(scan.lists[SELE], m_listedRecords, ImageData::m_orderPicDescr);
    m_listedRecords = QList<Image>();
    store->applyScan(album, std::move(scan));
    if (m_remakeAlbum == album)
        remakeListedAlbum(album);
    else if (otherAlbum)
        m_icons->remakeFiles(QSet<QString>());
    m_remakeAlbum = -1;
    if (album == RejectedModel) {
        // A rejected photo that a product still uses shows its uses like any other.
        AlbumUses::apply(store->getCurrentList(), ProductData::m_products);
    }
    emit SendImage();

    const bool fine = album == FineModel;
    m_compareButton->setEnabled(fine);
    m_produceButton->setEnabled(fine);
    if (album == RawModel)
        setDragEnabled(false);
    else if (album == DesignModel)
        setDragEnabled(true);
    else
        setDragEnabled(!Config::isLocked);

    if (fine) {
        updateUses();
    } else {
        // Icons first: the table refill then finds as many items as photos and has
        // no reason to rebuild the icons a second time.
        refreshThumb(true);
        refreshWholeTable();
        emit producePhoto(false);
        m_produceShown = false;
    }
    emit sendPhotoModel(PHOTOMODEL(album), album, SELETYPE(m_seleType));
    updateSortDots();
}

// ---------------------------------------------------------------- other buttons

void PhotoOperation::clickN8Photo() {
    m_n8Action = 1;
    m_n8->getN8Info();
}

void PhotoOperation::clickSynN8Photo() {
    m_n8Action = 2;
    m_n8->getSynN8Info();
}

void PhotoOperation::clickVideo() {
    OrderVideos::open(this, m_trialVideoPaths, VideoType::Trial, QStringLiteral("该订单尚未导入试拍视频"));
}

void PhotoOperation::clickFinalVideo() {
    OrderVideos::open(this, m_finalVideoPaths, VideoType::Final, QStringLiteral("该订单尚未导入精修视频"));
}

void PhotoOperation::clickSwitchView() {
    m_listMode = !m_listMode;
    m_tableView->setVisible(!m_listMode);
    m_listWidget->setVisible(m_listMode);
    m_icons->scheduleWindow();
}

void PhotoOperation::clickProduce() {
    emit producePhoto(!m_produceShown);
    m_produceShown = !m_produceShown;
}

void PhotoOperation::clickCompare() {
    emit comparePhoto();
}

void PhotoOperation::clickFamily() {
    emit familyPhoto();
}

void PhotoOperation::clickReloadThumb() {
    // Without an order folder the thumbnail folders would be taken relative to the
    // working folder: nothing is remade.
    if (OrderPaths::orderBase().isEmpty()) {
        qCDebug(lcWorkspace) << "clickReloadThumb: no order folder yet";
        return;
    }
    // The folders of the album last asked for: while its chain is still on its way that
    // album, not the one on screen, is reloaded (a failed chain has already put the
    // request back to the album on screen).
    const int album = m_pendingAlbum;
    if (album < RawModel || album > DesignModel)
        return;
    // What 刷新 loads is one action: a service that does not answer is told once.
    const Net::UserAction reload;
    // The album loads again at once, as its button does; once it is listed, its icon jobs
    // make every photo's thumbnail files again, those on screen first, and the files of
    // photos no longer in it go behind them (remakeListedAlbum). An album asked for
    // meanwhile supersedes the reload.
    reloadAlbum(album);
    m_remakeAlbum = album;
    emit reloadAsked();
}

void PhotoOperation::remakeListedAlbum(int album) {
    const QString base = OrderPaths::orderBase();
    QThreadPool* pool = m_fill->listingPool();
    if (base.isEmpty() || !pool)
        return;
    if (album == FineModel) {
        qCDebug(lcWorkspace).noquote() << "FineImageThumbPath100===" << OrderPaths::albumThumb100Dir(album);
        qCDebug(lcWorkspace).noquote() << "FineImageMidThumbPath===" << OrderPaths::albumThumbDir(album);
        qCDebug(lcWorkspace).noquote()
            << "FineImageSmallThumbPath===" << OrderPaths::albumThumb2250Dir(album);
    }
    const QList<Image>& photos = ImageData::getInstance()->getCurrentList();
    QSet<QString> keys;
    keys.reserve(photos.size());
    for (const Image& photo : photos)
        keys.insert(photo.getName());
    m_icons->remakeFiles(keys);
    QStringList folders;
    for (const QString& folder : OrderPaths::albumThumbDirs(album))
        folders.append(folder.mid(base.size()));
    // The share answers in milliseconds: the files of photos gone from the album are
    // removed on the listing worker, beneath the order's folder, while the icons come.
    pool->start([base, folders, keys]() {
        const ShareFolder order(base);
        for (const QString& folder : folders) {
            const ShareFolder::Status status = FileOperation::resetFolder(order, folder, keys);
            if (status != ShareFolder::Ok)
                qCDebug(lcWorkspace).noquote() << "reset thumbnail folder" << folder << status;
        }
    });
}

void PhotoOperation::reloadAlbum(int album) {
    switch (album) {
        case RawModel:
            clickRawPhoto();
            break;
        case FineModel:
            clickFinePhoto();
            break;
        case RejectedModel:
            clickDeletePhoto();
            break;
        default:
            clickDesignPhoto();
            break;
    }
}

void PhotoOperation::applyDragState() {
    if (Config::isLocked)
        setDragEnabled(false);
}

// ---------------------------------------------------------------- selection

void PhotoOperation::selectPosition(int position) {
    // The user's choice: a highlight the refill still owes is dropped.
    m_highlightRow = -1;
    ImageData* store = ImageData::getInstance();
    QList<Image>& list = shownList();
    if (position < 0 || position >= list.size())
        return;
    if (store->getType() == SELE && m_seleType != SeleAll) {
        // A photo picked in the used or unused view becomes current at its place in the
        // whole finished album, so stepping from it walks the album the store steps in.
        store->setIterator(list.at(position).getName(), SeleAll);
    } else {
        store->setCurrentIndex(position, m_seleType);
    }
    emit SendImage();
}

void PhotoOperation::selectItem(QListWidgetItem* item) {
    qCDebug(lcWorkspace) << "listWidget selectItem";
    if (item)
        selectPosition(m_listWidget->row(item));
}

void PhotoOperation::selectRow(QModelIndex index) {
    if (index.isValid())
        selectPosition(index.row());
}

void PhotoOperation::selectTableRow(QModelIndex index, QModelIndex index2) {
    Q_UNUSED(index2);
    if (!m_familyMode && !m_fill->isRemovingRows() && !m_highlighting)
        emit m_tableView->clicked(index);
}

void PhotoOperation::itemChanged() {
    if (m_familyMode || m_fill->isRemovingRows() || m_highlighting)
        return;
    qCDebug(lcWorkspace) << "listWidget ItemChanged";
    const QList<QListWidgetItem*> selected = m_listWidget->selectedItems();
    if (selected.size() == 1) {
        QListWidgetItem* item = selected.first();
        emit m_listWidget->itemClicked(item);
        item->setSelected(true);
    }
}

void PhotoOperation::offerForDrag(int position) {
    const QList<Image>& list = shownList();
    if (position < 0 || position >= list.size())
        return;
    QString path = list.at(position).thumbPath();
    emit sendDragMessage(true, path);
}

void PhotoOperation::isDrag(QListWidgetItem* item) {
    if (item)
        offerForDrag(m_listWidget->row(item));
}

void PhotoOperation::isDrag(QModelIndex item) {
    if (item.isValid())
        offerForDrag(item.row());
}

// ---------------------------------------------------------------- the loading chain

void PhotoOperation::getPicInfo() {
    // A chain asked before is superseded: its request is aborted, and a reading of its
    // answer still under way is dropped when it comes.
    const quint64 serial = ++m_chainSerial;
    m_chainOrder = Config::orderPhotoId;
    m_chainAction = Net::UserAction::current();
    m_chainRecords = ImageData::m_orderPicDescr;
    m_chainRunning = true;
    m_chainAnswered = false;
    releaseOffThread(std::move(m_chainBody));
    m_chainBody = QList<QByteArray>();
    QNetworkReply* reply =
        Net::postForm(this, Config::urlGetOrderPic, orderBody(), "picCut info url:", "picCut info paras:");
    m_chainReply = reply;
    // The body is taken as it arrives, in the slices its reader took: the answer of a very
    // large order, copied whole at its end, would hold the GUI thread for as long as
    // copying it takes.
    connect(reply, &QNetworkReply::readyRead, this, [this, serial]() { takeChainBody(serial); });
    m_chain.send(reply, this, [this, serial]() { return chainAsks(serial); },
                 [this](QNetworkReply* r) { queryPicInfoCallBack(r); });
}

void PhotoOperation::takeChainBody(quint64 serial) {
    QNetworkReply* reply = m_chainReply.data();
    if (!reply || !chainAsks(serial))
        return;
    // Slices are kept as they come and joined off the GUI thread: growing one buffer
    // would copy the whole body again and again.
    m_chainBody.append(Net::takeAnswerSlices(reply));
    if (m_chainAnswered)
        readPicInfo(serial);
}

void PhotoOperation::queryPicInfoCallBack(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        releaseOffThread(std::move(m_chainBody));
        m_chainBody = QList<QByteArray>();
        m_chainReply.clear();
        ReplyCheck::checkNetwork(reply);
        chainFailed();
        return;
    }
    // The rest of the body is taken, then read.
    m_chainAnswered = true;
    takeChainBody(m_chainSerial);
}

void PhotoOperation::readPicInfo(quint64 serial) {
    m_chainAnswered = false;
    if (QNetworkReply* reply = m_chainReply.data())
        ReplyCheck::checkNetwork(reply);  // no error: only released
    m_chainReply.clear();
    // The answer may hold the records of a very large order: it is read off the GUI
    // thread, and only what the panel keeps of it comes back.
    QList<QByteArray> slices = std::move(m_chainBody);
    m_chainBody = QList<QByteArray>();
    QPointer<PhotoOperation> self(this);
    QThreadPool* pool = m_fill->listingPool();
    if (!pool)
        return;  // the panel is going
    pool->start([self, serial, slices = std::move(slices)]() mutable {
        QByteArray body;
        if (slices.size() == 1) {
            body = slices.takeFirst();
        } else {
            qsizetype size = 0;
            for (const QByteArray& slice : qAsConst(slices))
                size += slice.size();
            body.reserve(int(qMin<qsizetype>(size, Net::kReplyLimit)));
            for (const QByteArray& slice : qAsConst(slices))
                body += slice;
        }
        slices.clear();
        auto info = std::make_shared<AlbumRecords::PicInfo>(AlbumRecords::readPicInfo(body));
        body = QByteArray();
        QMetaObject::invokeMethod(
            qApp,
            [self, serial, info]() mutable {
                if (self)
                    self->takePicInfo(serial, std::move(info));
                else
                    releaseOffThread(std::move(info));
            },
            Qt::QueuedConnection);
    });
}

bool PhotoOperation::chainAsks(quint64 serial) const {
    return serial == m_chainSerial && m_chainRunning && m_chainOrder == Config::orderPhotoId;
}

void PhotoOperation::takePicInfo(quint64 serial, std::shared_ptr<AlbumRecords::PicInfo> info) {
    if (!chainAsks(serial)) {
        releaseOffThread(std::move(info));  // a later chain was asked for meanwhile
        return;
    }
    if (info->outcome == ReplyCheck::NotJson) {
        qCDebug(lcWorkspace) << "photo information: reply is not a JSON object";
        chainFailed();
        return;
    }
    if (info->outcome == ReplyCheck::Refused) {
        ReplyCheck::showRefusal(QStringLiteral("查询裁剪信息错误："), info->refusal);
        chainFailed();
        return;
    }

    m_trialVideoPaths.clear();
    m_finalVideoPaths.clear();
    for (const QString& path : qAsConst(info->trialVideos))
        m_trialVideoPaths.append(ServerPath::toLocal(path));
    for (const QString& path : qAsConst(info->finalVideos))
        m_finalVideoPaths.append(ServerPath::toLocal(path));

    // A crop or marks the user stored after the request left are newer than its answer:
    // they stand, and are what the next post of the photo sends.
    QList<Image> records =
        AlbumRecords::withLocalWork(info->records, m_chainRecords, ImageData::m_orderPicDescr);
    releaseOffThread(std::move(info));
    releaseOffThread(std::move(ImageData::m_orderPicDescr));
    ImageData::m_orderPicDescr = std::move(records);
    m_chainRecords = QList<Image>();

    getPicPath();
}

void PhotoOperation::getPicPath() {
    const quint64 serial = m_chainSerial;
    const Net::UserAction action(std::move(m_chainAction));
    QNetworkReply* reply =
        Net::postForm(this, Config::urlGetPicPath, orderBody(), "url_query_orderpicpath:", "postData:");
    m_chain.send(reply, this, [this, serial]() { return chainAsks(serial); },
                 [this](QNetworkReply* r) { queryCallBack(r); });
}

void PhotoOperation::chainFailed() {
    m_chainRunning = false;
    m_chainAction.reset();
    m_chainRecords = QList<Image>();
    dropRequest();
}

void PhotoOperation::queryCallBack(QNetworkReply* reply) {
    // This chain ends here, loaded or not.
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("获取订单路径错误："), &obj);
    if (outcome == ReplyCheck::NotJson || outcome == ReplyCheck::NetworkError) {
        chainFailed();
        return;
    }
    qCDebug(lcWorkspace) << "订单路径数据：" << obj;
    if (outcome != ReplyCheck::Ok) {
        chainFailed();
        return;
    }

    const QString served = Config::emptyIfNull(obj.value(QStringLiteral("picpath")).toString());
    // A share path of two backslashes and nothing more names no folder, whatever the
    // file system answers for it.
    const QString local = served == QLatin1String("\\\\") ? QString() : ServerPath::toLocal(served);
    // An empty or relative folder, or one that climbs out with "..", is no order folder:
    // taken, it would fill the working folder with thumbnail folders.
    if (!ServerPath::isUsableFolder(local)) {
        refuseOrderFolder(local.isEmpty() ? served : local);
        return;
    }
    // The folder itself is looked at on a worker: a share answers in milliseconds. The
    // thumbnail folders are made there too, once for the order.
    const QString base = local.endsWith(QLatin1Char('/')) ? local : local + QLatin1Char('/');
    const bool makeThumbs = base != m_preparedBase;
    QThreadPool* pool = m_fill->listingPool();
    if (!pool)
        return;  // the panel is going
    const quint64 serial = m_chainSerial;
    const QList<ThumbFolder> thumbs = makeThumbs ? thumbFolders() : QList<ThumbFolder>();
    QPointer<PhotoOperation> self(this);
    pool->start([self, serial, local, base, thumbs]() {
        const ShareFolder order(base);
        const bool open = order.isOpen();
        if (open)
            createOrderDirIfNotExist(order, thumbs);
        QMetaObject::invokeMethod(
            qApp,
            [self, serial, local, base, open]() {
                if (self && self->chainAsks(serial))
                    self->takeOrderFolder(local, base, open);
            },
            Qt::QueuedConnection);
    });
}

void PhotoOperation::refuseOrderFolder(const QString& shown) {
    MsgBox::information(
        this, QStringLiteral("温馨提示"),
        QStringLiteral("订单路径") + shown + QStringLiteral("打开失败，请检查路径是否正确！"));
    chainFailed();
}

void PhotoOperation::takeOrderFolder(const QString& local, const QString& base, bool open) {
    if (!open) {
        refuseOrderFolder(local);
        return;
    }
    if (!OrderPaths::setOrderBase(local)) {
        chainFailed();
        return;
    }
    m_preparedBase = base;
    m_chainRunning = false;
    openOrderFolder();
}

void PhotoOperation::openOrderFolder() {
    // Before the first order folder has been accepted there is nothing to load, and the
    // album folders would be read relative to the working folder.
    if (OrderPaths::orderBase().isEmpty()) {
        qCDebug(lcWorkspace) << "openOrderFolder: no order folder yet";
        dropRequest();
        return;
    }
    commitRequest();
    changeAlbum(m_pendingAlbum);
}

QList<PhotoOperation::ThumbFolder> PhotoOperation::thumbFolders() {
    // The raw, design and finished families, each 200, 1000 and 2250 pixels.
    const struct {
        int album;
        const char* log;
    } families[] = {
        {RawModel, "创建毛底缩略图目录"}, {DesignModel, "创建设计缩略图目录"}, {FineModel, "创建缩略图目录"}};
    const int baseLength = OrderPaths::orderBase().size();
    QList<ThumbFolder> folders;
    for (const auto& family : families) {
        for (const QString& folder : OrderPaths::albumThumbDirs(family.album))
            folders.append({folder.mid(baseLength), family.log});
    }
    return folders;
}

void PhotoOperation::createOrderDirIfNotExist(const ShareFolder& order, const QList<ThumbFolder>& folders) {
    // Beneath the order's folder, never through a link; one that exists stays as it is.
    for (const ThumbFolder& folder : folders) {
        const bool made = order.makeFolder(folder.rel) == ShareFolder::Ok;
        qCDebug(lcWorkspace).noquote() << QString::fromUtf8(folder.log) << order.root() + folder.rel << made;
    }
}

// ---------------------------------------------------------------- crop records and move log

void PhotoOperation::postPicInfo(QString name, QString remark, QRect rect, bool isEllipse) {
    sendPicInfo(name, picInfoBody(name, remark, rect, isEllipse));
}

void PhotoOperation::sendPicInfo(const QString& name, const FormBody& body) {
    // Two records of one photo on their way at once may reach the service in either
    // order over two connections: the later one waits, and only the newest is sent.
    if (m_picInfoOut.contains(name)) {
        m_picInfoNext.insert(name, body);
        return;
    }
    // A close or a quit waits, with its box, until every record out or waiting has been
    // answered: the record the user confirmed last is never left behind.
    if (m_picInfoOut.isEmpty())
        m_picInfoTicket = UnfinishedWork::begin();
    m_picInfoOut.insert(name);
    QNetworkReply* reply = Net::postForm(this, Config::urlUpdateOrderPic, body, "裁剪的接口：", "postData:");
    connect(reply, &QNetworkReply::finished, this, [this, reply, name]() {
        queryPostPicInfoCallBack(reply);
        m_picInfoOut.remove(name);
        if (m_picInfoNext.contains(name))
            sendPicInfo(name, m_picInfoNext.take(name));
        if (m_picInfoOut.isEmpty())
            m_picInfoTicket.release();
    });
}

FormBody PhotoOperation::picInfoBody(const QString& name, const QString& remark, const QRect& rect,
                                     bool isEllipse) {
    // A photo without a frame is sent as 0, 0, 0, 0 with the rectangle shape: that is
    // how the web service learns that a frame was removed.
    const bool framed = ImageOperation::hasCropFrame(rect);
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId});
    body.add("picname", name)
        .add("descr", remark)
        .add("picx", framed ? rect.left() : 0)
        .add("picy", framed ? rect.top() : 0)
        .add("picwidth", framed ? rect.width() : 0)
        .add("picheight", framed ? rect.height() : 0)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId)
        .add("pictype", framed && isEllipse ? "1" : "0");
    return body;
}

void PhotoOperation::queryPostPicInfoCallBack(QNetworkReply* reply) {
    ReplyCheck::check(reply, QStringLiteral("提交裁剪信息错误："));
}

void PhotoOperation::postCurrentClipInfo() {
    const Image* current = ImageData::getInstance()->getIterator();
    if (!current)
        return;
    const Image photo = *current;
    postPicInfo(photo.getName(), photo.getRemark(), photo.getRect(), photo.getShape());
    refreshThumbsByName(QStringList{photo.getName()});
    refreshWholeTable();
}

void PhotoOperation::postCurrentRemarkInfo() {
    const Image* current = ImageData::getInstance()->getIterator();
    if (!current)
        return;
    postRemarkInfo(current->getName());
}

void PhotoOperation::postRemarkInfo(const QString& name) {
    ImageData* store = ImageData::getInstance();
    Image photo = store->findImage(name, SeleAll);
    const Image* current = store->getIterator();
    if (photo.getName().isEmpty() && current && current->getName() == name)
        photo = *current;  // a photo outside the finished album, still current
    if (photo.getName().isEmpty())
        return;
    postPicInfo(photo.getName(), photo.getRemark(), photo.getRect(), photo.getShape());
    refreshWholeTable();
}

void PhotoOperation::postImageLog(QString type, QString picpath) {
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                                        OrderField::CompanyId, OrderField::Uid});
    body.add("type", type).add("picpath", picpath).add(OrderField::OrderSampleInfoId);
    QNetworkReply* reply = Net::postForm(this, Config::urlPutMoveImg, body, "update_img_log==", "postData==");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryCallBackLog(reply); });
}

void PhotoOperation::queryCallBackLog(QNetworkReply* reply) {
    // The move is done whatever the log's answer; nothing is shown.
    reply->deleteLater();
}

// ---------------------------------------------------------------- icons

void PhotoOperation::setListSelectable(bool selectable) {
    m_listWidget->setSelectionMode(selectable ? QAbstractItemView::ExtendedSelection
                                              : QAbstractItemView::NoSelection);
}

void PhotoOperation::refreshThumb(bool showProgress) {
    const QList<Image> list = shownList();
    m_iconDone = 0;
    m_iconTotal = list.size();
    m_icons->startBatch(list);
    showDefaultThumb(list);
    setListSelectable(m_iconTotal == 0);
    m_icons->updateWindow();

    updateLabel();
    if (showProgress) {
        m_progress->show();
        m_progress->setProgress(m_iconTotal, 0);
    }
    m_progressShown.start();
}

void PhotoOperation::countIcon() {
    ++m_iconDone;
    // Redrawing the progress window for every icon would cost more than placing the
    // icon; it shows the count a few dozen times a second, and always the last one.
    if (m_iconDone >= m_iconTotal || !m_progressShown.isValid() || m_progressShown.elapsed() >= 40) {
        m_progress->setProgress(m_iconTotal, m_iconDone);
        m_progressShown.start();
    }
    if (m_iconDone >= m_iconTotal)
        setListSelectable(true);
}

void PhotoOperation::startSingleIconJob(int position, bool forced) {
    const QList<Image>& list = shownList();
    if (position < 0 || position >= list.size())
        return;
    m_icons->startSingle(list.at(position), position, forced);
}

void PhotoOperation::refreshThumbAt(int position) {
    startSingleIconJob(position, false);
}

void PhotoOperation::refreshThumbsByName(QStringList names) {
    const QList<Image>& list = shownList();
    for (const QString& name : qAsConst(names)) {
        if (m_fill->item(name))
            refreshThumbAt(indexOfName(list, name));
    }
}

void PhotoOperation::updateMiddleThumimg(QString name) {
    if (name.isEmpty())
        return;
    const int shown = indexOfName(shownList(), name);
    if (shown >= 0) {
        startSingleIconJob(shown, true);
        return;
    }
    // Not shown here (the panel shows 已选 or 未选): the thumbnails are still made again
    // from the turned photo; the icon then finds no item and is dropped.
    const QList<Image>& whole = ImageData::getInstance()->getCurrentSubList(SeleAll);
    const int index = indexOfName(whole, name);
    if (index >= 0)
        m_icons->startSingle(whole.at(index), 0, true);
}

void PhotoOperation::refreshSelectImgs() {
    const QStringList names = selectedImageNames(false);
    const QList<Image>& list = shownList();
    for (const QString& name : names)
        startSingleIconJob(indexOfName(list, name), true);
}

void PhotoOperation::showDefaultThumb(QList<Image> imageList) {
    m_icons->forgetItems();
    m_fill->fillItems(imageList);
}

void PhotoOperation::updateThumbIcon(int index, QPixmap pic, int type) {
    if (PhotoIconSink* sink = m_icons->batchSink())
        sink->updateThumbIcon(index, pic, type);
}

void PhotoOperation::updateThumbIconOneRefresh(QString name, QPixmap pic) {
    m_icons->takeTurnedIcon(name, pic);
}

void PhotoOperation::removeListItem(QStringList names) {
    qCDebug(lcWorkspace) << "将要被删除的图片：" << names;
    qCDebug(lcWorkspace) << "listwidget count:" << m_listWidget->count();
    if (m_fill->removeItems(names))
        m_icons->scheduleWindow();
}

// ---------------------------------------------------------------- table and labels

void PhotoOperation::refreshWholeTable() {
    // The refill takes the rows and their highlight away: a view that had a photo
    // highlighted has the photo on screen highlighted again (the table once its row is
    // back), so a crop, the full-screen view or a reload never leaves it unmarked.
    const bool tableHighlight = m_tableView->currentIndex().isValid();
    const bool listHighlight = m_listWidget->currentItem() != nullptr;
    m_highlightRow = tableHighlight ? currentShownPosition() : -1;
    m_fill->fillRows(shownList());
    if (listHighlight)
        highlightItem(currentShownPosition());
    updateLabel();
}

int PhotoOperation::currentShownPosition() {
    const Image* current = ImageData::getInstance()->getIterator();
    if (!current)
        return -1;
    const QString name = current->getName();
    const QList<Image>& list = shownList();
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).getName() == name)
            return i;
    }
    return -1;
}

void PhotoOperation::highlightRow(int position) {
    const QModelIndex index = m_tableModel->index(position, 0);
    if (!index.isValid())
        return;
    m_highlighting = true;
    m_tableView->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_highlighting = false;
    m_tableView->scrollTo(index);
}

void PhotoOperation::highlightItem(int position) {
    const QList<Image>& list = shownList();
    if (position < 0 || position >= list.size())
        return;
    QListWidgetItem* item = m_fill->item(list.at(position).getName());
    if (!item || (item == m_listWidget->currentItem() && item->isSelected()))
        return;
    m_highlighting = true;
    m_listWidget->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    m_highlighting = false;
    m_listWidget->scrollToItem(item);
}

void PhotoOperation::fitTableColumns() {
    // Each column as wide as its header and texts ("宽：4000||高：3000" included), and
    // the table at least as wide as its columns, so none is cut or off to the side.
    ColumnFit::fitColumns(m_tableView, QVector<int>(m_tableModel->columnCount(), 0));
    int width = 2 * m_tableView->frameWidth() + m_tableView->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < m_tableModel->columnCount(); ++c)
        width += m_tableView->columnWidth(c);
    m_tableView->setMinimumWidth(width);
}

void PhotoOperation::updateLabel() {
    const int count = shownList().size();
    m_albumLabel->setText(AlbumUses::labelText(ImageData::getInstance()->getType(), m_seleType, count));
    // While an album is listed the views are on their way to it: they are not rebuilt
    // from the lists of the album before.
    if (m_fill->listedCount() != count && !m_fill->isListing()) {
        qCDebug(lcWorkspace) << "数量不一致了" << m_fill->listedCount() << count;
        refreshThumb(true);
    }
}

void PhotoOperation::updateSortDots() {
    switch (Config::getPhotoSort()) {
        case 1:
            m_sortLabel->setText(QStringLiteral(".."));
            break;
        case 2:
            m_sortLabel->setText(QStringLiteral("..."));
            break;
        default:
            m_sortLabel->setText(QStringLiteral("."));
            break;
    }
}

void PhotoOperation::collapseNarrowColumns() {
    for (int c = 0; c < m_tableModel->columnCount(); ++c) {
        if (m_tableView->columnWidth(c) <= 22 && m_tableView->columnWidth(c) != 0)
            m_tableView->setColumnWidth(c, 0);
    }
}

void PhotoOperation::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    collapseNarrowColumns();
}

// ---------------------------------------------------------------- product uses

QStringList PhotoOperation::applyUses(const QList<Product>& products) {
    ImageData* store = ImageData::getInstance();
    QList<Image>& fine = store->getSeleImages();
    QStringList changed = AlbumUses::apply(fine, products);
    // The rejected album on screen shows the uses of its photos too: one a product still
    // uses stays in that product.
    if (store->getType() == UNUSED)
        changed += AlbumUses::apply(store->getCurrentList(), products);
    if (m_seleType == SeleUsed || m_seleType == SeleUnused) {
        QList<Image> used;
        QList<Image> unused;
        AlbumUses::split(fine, &used, &unused);
        store->setSeleUsedImages(used);
        store->setSeleUnusedImages(unused);
    }
    return changed;
}

void PhotoOperation::updateUses() {
    applyUses(ProductData::m_products);
    if (Config::getPhotoSort() == 1)
        ImageData::getInstance()->sortSeleByUseCount();
    // Icons first, then the table (see changeAlbum).
    refreshThumb(true);
    refreshWholeTable();
}

// The icons redrawn are those whose use text (and so their badge) changed: clicking
// through products redraws nothing, and a load that changed uses redraws exactly
// those photos.
void PhotoOperation::updateUsesByName(const QList<Product>& products) {
    const QStringList changed = applyUses(products);
    refreshWholeTable();
    refreshThumbsByName(changed);
}
