/*
 * Shows the open order's products in a table with the chosen product's photos below, and posts
 * edits as they are made. ProductData::m_products stands behind both views: its index is the table
 * row. Reloads end in applyProductsReply, where m_localEdits and m_posts decide which local values
 * outlive the answer. A field or photo edit changes the record, marks it as local, redraws and
 * then posts through a queue with one key per value. Submission runs from the stock check through
 * the printed copies and an optional upload to the submit form.
 */
#include "productdlg.h"

#include "changeproducts.h"
#include "columnfit.h"
#include "config.h"
#include "consumptionremark.h"
#include "core/logging.h"
#include "droplistwidget.h"
#include "httprequest.h"
#include "imagedata.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "plaintext.h"
#include "productdata.h"
#include "productrequirement.h"
#include "productrows.h"
#include "retiredpool.h"
#include "settingnumber.h"
#include "settingpage.h"
#include "settingzhangshu.h"
#include "seturgency.h"
#include "submitwindows.h"
#include "thumbnailthread.h"
#include "ui_productdlg.h"
#include "useraction.h"

#include <QAction>
#include <QColor>
#include <QCursor>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QListWidgetItem>
#include <QMenu>
#include <QNetworkReply>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QThreadPool>
#include <QTimer>

namespace {

// The values are positions in kHeaders, in kWidths and in the cell list fillRow builds, so a moved
// or inserted column has to change in all of them. Columns 2, 3 and 5 (category, factory number
// and stock) have no name here because nothing addresses them singly.
enum Column {
    ColNumber = 0,
    ColName = 1,
    ColQuantity = 4,
    ColPageCount = 6,
    ColAddedPages = 7,
    ColSheets = 8,
    ColRequirement = 9,
    ColUrgent = 10,
    ColPrint = 11,
    ColPrintThumb = 12,
    ColExpress = 13,
    ColSent = 14,
    ColReplaceRemark = 15,
    ColAuthRemark = 16,
    ColumnCount = 17
};

const char* const kHeaders[ColumnCount] = {"编号",   "名称",  "类别", "工厂编号", "数量",          "库存",
                                           "P数",    "加P数", "张数", "制作要求", "加急",          "打印",
                                           "缩略图", "快递",  "发件", "替换备注", "授权备注(对外)"};
// Widths before scaling, one for each header. For the free-text columns they are also the upper
// limit in fitColumns; for the others they are just the starting width until the first fit.
const int kWidths[ColumnCount] = {60, 200, 40, 60, 60, 40, 40, 40, 40, 150, 40, 40, 60, 40, 40, 150, 150};

// An editor carries its product's order-goods id and not a row number, as the table may be
// refilled while the editor is open. editorTargetRow turns the id back into a row.
const char* const kProductIdProperty = "productId";
// Set on a requirement editor opened for the whole order.
const char* const kOrderTargetProperty = "orderTarget";

// The fraction is cut off: 150 pixels at a scale of 1.25 give 187.
int scaled(int pixels) {
    return int(pixels * g_uiScale);
}

// The least width the name and the requirement are narrowed to for the check boxes.
const int kLeastFreeTextWidth = 80;

// The columns of free text, which keep at most their set width.
bool isFreeTextColumn(int column) {
    return column == ColName || column == ColRequirement || column == ColReplaceRemark ||
           column == ColAuthRemark;
}

QString notSentText() {
    return QStringLiteral("产品已发件，不可修改");
}

// A number cell written by an editor: centred both ways.
QStandardItem* centredItem(const QString& text) {
    // The caller passes the item to the model's setItem, which takes ownership and deletes the
    // item it replaces.
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Where each field of a product is posted, with its debug labels and reply slot, and
// the panel's operation that posts it.
struct FieldPost {
    QString* url;
    const char* urlLabel;
    const char* bodyLabel;
    void (ProductDlg::*slot)(QNetworkReply*);
    int column;
    // These operations lead back to postField with their own field, so applyField and
    // on_ProductReq can post a field without a switch of their own.
    void (ProductDlg::*post)(const QString&, QString);
};

// The post queue's key of one field of one product.
QString fieldPostKey(ProductField field, const QString& productId) {
    // A field whose number is 2 and the product "815" give "2:815". Posts under one key wait for
    // each other, while other fields and other products have keys of their own. applyProductsReply
    // builds the same key to ask whether a value is still on its way.
    return QString::number(int(field)) + QLatin1Char(':') + productId;
}

FieldPost fieldPost(ProductField field) {
    switch (field) {
        case ProductField::Requirement:
            return {&Config::urlUpdateGoodDescr, "url_post_productreq:", "yaoqiupostData",
                    &ProductDlg::queryPostReqCallBack, ColRequirement, &ProductDlg::postProReq};
        case ProductField::Pages:
            return {&Config::urlUpdateOrderGoodPNumber, "pnumberpostURL:", "pnumberpostData",
                    &ProductDlg::queryPostPageCallBack, ColPageCount, &ProductDlg::postPage};
        case ProductField::AddedPages:
            return {&Config::urlUpdateOrderGoodPNumber2, "pnumberpostAddPageURL:", "pnumberpostAddPageData",
                    &ProductDlg::queryPostAddPageCallBack, ColAddedPages, &ProductDlg::postAddPage};
        case ProductField::Quantity:
            return {&Config::urlUpdateOrderGoodNumber, "numberpostURL:", "numberpostData",
                    &ProductDlg::queryPostNumberCallBack, ColQuantity, &ProductDlg::postNumber};
        // Leaves the switch so that the function ends in a return; the sheets entry follows below.
        case ProductField::Sheets:
            break;
    }
    return {&Config::urlUpdateOrderGoodPage, "zhangshupostURL:", "zhangshupostData",
            &ProductDlg::queryPostZhangshuCallBack, ColSheets, &ProductDlg::postZhangshu};
}

}  // namespace

// ---------------------------------------------------------------- icon batches

ProductIconSink::ProductIconSink(ProductDlg* panel, QObject* parent) : QObject(parent), m_panel(panel) {}

void ProductIconSink::updateThumbIcon(int currentRow, int index, QPixmap pic, int type) {
    if (!m_panel)
        return;
    // The item at index must still be the entry the job was made for.
    QListWidgetItem* item = m_panel->m_photoList->item(index);
    // An index past the end of the list gives no item and passes this test; the panel's own range
    // check then drops the picture.
    if (item && item->toolTip() != m_entries.value(index))
        return;
    m_panel->updateThumbIcon(currentRow, index, pic, type);
}

// ---------------------------------------------------------------- construction

ProductDlg::ProductDlg(QWidget* parent) : QDialog(parent), ui(new Ui::ProductDlg) {
    ui->setupUi(this);
    // A pane of the workspace, never a window of its own.
    setWindowFlags(Qt::Widget);
    // Narrow margins: the pane's width goes to the product table's columns.
    ui->gridLayout->setContentsMargins(4, 4, 4, 4);

    // The pool runs the thumbnail jobs and m_sinks is the parent of their receivers. Keeping the
    // receivers under one object lets clearPhotoList cut off running jobs with a single delete.
    m_iconPool = new QThreadPool(this);
    m_sinks = new QObject(this);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    for (int c = 0; c < ColumnCount; ++c)
        m_model->setHorizontalHeaderItem(c, new QStandardItem(tr(kHeaders[c])));
    QTableView* table = ui->tableView;
    table->setModel(m_model);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < ColumnCount; ++c)
        table->setColumnWidth(c, scaled(kWidths[c]));
    // The columns follow their texts (fitColumns); a free text cut to its column shows
    // whole in its tool tip.
    table->setItemDelegate(new CutTextToolTipDelegate(table));
    // Filling the table raises many row and data signals. Each one restarts this zero-length
    // single shot, so the columns are measured once, when control is back in the event loop, and
    // not for every cell.
    m_fitTimer = new QTimer(this);
    m_fitTimer->setSingleShot(true);
    m_fitTimer->setInterval(0);
    connect(m_fitTimer, &QTimer::timeout, this, &ProductDlg::fitColumns);
    const auto fitLater = [this]() { m_fitTimer->start(); };
    connect(m_model, &QAbstractItemModel::dataChanged, this, fitLater);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, fitLater);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, fitLater);
    // The space for the columns changes with the viewport, so its resize events are watched in
    // eventFilter.
    table->viewport()->installEventFilter(this);

    connect(table, &QTableView::clicked, this, &ProductDlg::selectRowR);
    connect(table, &QTableView::doubleClicked, this, &ProductDlg::doubleClickTable);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QTableView::customContextMenuRequested, this, &ProductDlg::showTableMouseRightButton);

    // One action serves both context menus. Its enabled state is therefore shared, and both menu
    // handlers set it anew before they open their menu.
    m_pasteAction = new QAction(QStringLiteral("粘贴照片"), this);
    connect(m_pasteAction, &QAction::triggered, this, &ProductDlg::tbCopyAction);
    m_tableMenu = new QMenu(table);
    m_tableMenu->addAction(m_pasteAction);

    // Made without a parent, and setMenu does not take ownership, so the destructor deletes it.
    // The order of the two entries matters: onrequire_menu_Triggered tells them apart by position,
    // 0 for the product and 1 for the whole order.
    m_requireMenu = new QMenu();
    m_requireMenu->addAction(QStringLiteral("该产品制作要求"));
    m_requireMenu->addAction(QStringLiteral("总体制作要求"));
    ui->requireButton->setMenu(m_requireMenu);
    ui->requireButton->setStyleSheet(QStringLiteral("QPushButton::menu-indicator{image:None;}"));
    m_requireMenu->setFixedWidth(scaled(160));
    connect(m_requireMenu, &QMenu::triggered, this, &ProductDlg::onrequire_menu_Triggered);

    m_photoList = new DropListWidget(this);
    m_photoList->setAcceptDrops(true);
    m_photoList->setViewMode(QListView::IconMode);
    m_photoList->setResizeMode(QListView::Adjust);
    // Comes after the icon mode, which switches dragging on by itself: photos can be dropped on
    // the list but not dragged out of it.
    m_photoList->setDragDropMode(QAbstractItemView::DropOnly);
    m_photoList->setSpacing(10);
    m_photoList->setIconSize(QSize(100, 100));
    // A long file name is cut at its start, so the end with its suffix stays readable.
    m_photoList->setTextElideMode(Qt::ElideLeft);
    m_photoList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_photoList->setItemDelegate(new PlainToolTipDelegate(m_photoList));
    m_photoList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_photoList, &DropListWidget::dropMessage, this, &ProductDlg::addToProduct);
    connect(m_photoList, &QListWidget::itemClicked, this, &ProductDlg::selectItem);
    connect(m_photoList, &QListWidget::customContextMenuRequested, this, &ProductDlg::showMouseRightButton);
    m_deleteAction = new QAction(QStringLiteral("删除"), this);
    m_cutAction = new QAction(QStringLiteral("剪切照片"), this);
    connect(m_deleteAction, &QAction::triggered, this, &ProductDlg::deletePhoto);
    connect(m_cutAction, &QAction::triggered, this, &ProductDlg::cutImgAction);
    m_photoMenu = new QMenu(m_photoList);
    m_photoMenu->addAction(m_deleteAction);
    m_photoMenu->addAction(m_cutAction);
    m_photoMenu->addAction(m_pasteAction);
    ui->verticalLayout->addWidget(table);
    ui->verticalLayout->addWidget(m_photoList);

    m_clickTimer = new QTimer(this);
    connect(m_clickTimer, &QTimer::timeout, this, &ProductDlg::handleSingleClickTable);

    // The request runs asynchronously: the constructor returns with an empty table, and the rows
    // appear when the answer has come.
    queryProducts();
}

ProductDlg::~ProductDlg() {
    // Pending icon jobs are dropped; running ones are not waited for and deliver to
    // nobody (their sinks go with the panel); the pool is deleted on a worker once they end.
    retirePool(m_iconPool);
    m_iconPool = nullptr;
    // The windows opened here close with the panel (see openWindow).
    delete m_requireMenu;
    delete ui;
}

QTableView* ProductDlg::tableView() const {
    return ui->tableView;
}

// The record list and the table can differ for a moment: setProducts replaces the records and
// emits updateImage before it rebuilds the rows. A slot running in between may use a row only if
// both sides have it.
bool ProductDlg::isRow(int row) const {
    return row >= 0 && row < ProductData::m_products.size() && row < m_model->rowCount();
}

int ProductDlg::tableCurrentRow() const {
    return ui->tableView->currentIndex().row();
}

// An empty id is turned down first, since it would otherwise match a product whose id the service
// left out. A product found in the list but not yet in the table counts as missing too.
int ProductDlg::rowOfProduct(const QString& productId) const {
    if (productId.isEmpty())
        return -1;
    for (int row = 0; row < ProductData::m_products.size(); ++row) {
        if (ProductData::m_products.at(row).id == productId)
            return isRow(row) ? row : -1;
    }
    return -1;
}

void ProductDlg::openWindow(QWidget* window) {
    OwnedWindow::adopt(window, this, OwnedWindow::ClosesWithOpener);
}

// ---------------------------------------------------------------- loading and the table

QNetworkReply* ProductDlg::postDataFunc(const QString& url, const FormBody& body, const char* urlLabel,
                                        const char* bodyLabel) {
    return Net::postForm(this, url, body, urlLabel, bodyLabel);
}

namespace {
// The reload's number travels on its reply. applyProductsReply reads it there to tell edits made
// before the request left from those made while it was out.
const char* const kReloadProperty = "reloadNumber";
}  // namespace

QNetworkReply* ProductDlg::sendProductsQuery() {
    QNetworkReply* reply = postDataFunc(Config::urlOrderGoods, ProductRequests::orderGoods(),
                                        "prod info url:", "prod info paras:");
    // Both ways of fetching the products, queryProducts and prepareSubmit, pass through here, so
    // their answers are numbered in one sequence.
    reply->setProperty(kReloadProperty, m_localEdits.reloadSent());
    return reply;
}

void ProductDlg::queryProducts() {
    // Each reload goes to the service (the urgency window asks for two in a row); only
    // the answer of the one asked last is read.
    const quint64 ticket = m_reloads.begin();
    QNetworkReply* reply = sendProductsQuery();
    connect(reply, &QNetworkReply::finished, this, [this, reply, ticket]() {
        if (!m_reloads.answers(ticket)) {
            // An overtaken answer is released without being read, so an error in it is not shown
            // either.
            reply->deleteLater();
            return;
        }
        queryCallBack(reply);
    });
}

void ProductDlg::queryCallBack(QNetworkReply* reply) {
    applyProductsReply(reply);
}

// The result says whether the service gave a good answer, not whether the table was refilled: an
// answer that isNewer turns down also returns true, with the table left as it is. prepareSubmit
// relies on this to decide whether to go on to the stock check.
bool ProductDlg::applyProductsReply(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("查询产品信息错误："), &obj) != ReplyCheck::Ok)
        return false;
    // The panel's replies go with the panel: an answer here is the open order's.
    ProductData::m_productsKnown = true;
    // A missing level on this path gives an empty array, and the table then shows no products.
    const QJsonArray goods =
        obj.value(QLatin1String("order")).toObject().value(QLatin1String("ordergoods3")).toArray();
    qCDebug(lcProducts).noquote() << "orderGoods3" << QJsonDocument(goods).toJson(QJsonDocument::Compact);
    const quint64 reload = reply->property(kReloadProperty).toULongLong();
    if (!m_localEdits.isNewer(reload))
        return true;
    QList<Product> products = readProductList(goods, ProductListKind::Current);
    // The ticks for printing and thumbnails are not posted when they are clicked, so they are
    // carried over from the old list before it is replaced.
    ProductRows::keepPrintChoices(products, ProductData::m_products);
    // Photos assigned or removed, express flags set and fields edited while the reload
    // was out stand, so the list shown and the next post carry them.
    m_localEdits.keepLocal(
        products, ProductData::m_products, reload, [this](const QString& id, LocalEdits::Kind kind) {
            // Answers whether a post of this value is waiting or still out. Fields are looked up
            // under fieldPostKey and photos under the key sendPicPath uses, and the spelling has
            // to agree in both places. The express flag is posted directly, so it has no key in
            // the queue.
            ProductField field;
            if (LocalEdits::fieldOf(kind, &field))
                return m_posts.busy(fieldPostKey(field, id));
            return kind == LocalEdits::Photos && m_posts.busy(QStringLiteral("picpath:") + id);
        });
    setProducts(products);
    applyLockState();
    return true;
}

void ProductDlg::setProducts(QList<Product> products) {
    ProductData::m_products = products;
    // The album panel recomputes every use text from the new list after each load and
    // redraws the icons whose use changed; the names the package change collected are
    // handed on with it.
    const QStringList pending = ProductData::m_pendingPicNames;
    // Emptied before the signal goes out: names that a slot adds during the emit stay for the next
    // load instead of being wiped.
    ProductData::m_pendingPicNames.clear();
    emit updateImage(pending);

    // Removing the rows also removes the table's current index, so tableCurrentRow gives -1 until
    // a row is chosen again. The photo actions ask for the row at the time they run for this
    // reason.
    m_model->removeRows(0, m_model->rowCount());
    for (int row = 0; row < ProductData::m_products.size(); ++row)
        fillRow(row, ProductData::m_products.at(row));
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ProductDlg::fitColumns() {
    // Each column as wide as its header and cells need: a number such as "XC-3030" is
    // never cut, and a column of check boxes or of empty cells takes its header's width.
    // The free texts (name, requirement, remarks) take at most their set width, and the
    // name and the requirement give up more while the 打印, 缩略图 and 快递 boxes would
    // otherwise be off screen; a text cut there shows whole in its tool tip.
    QTableView* table = ui->tableView;
    QVector<int> widths(ColumnCount);
    QVector<int> least(ColumnCount);
    for (int c = 0; c < ColumnCount; ++c) {
        widths[c] = ColumnFit::neededWidth(table, c);
        // The header's own need is the floor under which the narrowing below must not push a
        // column.
        least[c] = table->horizontalHeader()->sectionSizeHint(c);
        if (isFreeTextColumn(c))
            widths[c] = qMin(widths[c], scaled(kWidths[c]));
    }
    // Stored before the narrowing, so neededWidth reports the width the table would like and not
    // the one it was squeezed into.
    m_fullWidths = widths;
    int throughBoxes = 0;
    for (int c = 0; c <= ColExpress; ++c)
        throughBoxes += widths.at(c);
    // Counts the columns up to and including the express box. The columns after it may lie beyond
    // the right edge and be reached by scrolling.
    int excess = throughBoxes - table->viewport()->width();
    // The requirement gives way first, then the name. At scale 1 with narrow headers and an excess
    // of 100, a requirement of 150 shrinks to 80 and gives 70; a name of 200 gives the other 30
    // and ends at 170.
    for (int c : {int(ColRequirement), int(ColName)}) {
        // A table that is not on screen has no settled viewport width, so nothing is narrowed for
        // it.
        if (excess <= 0 || !table->isVisible())
            break;
        const int give = qMin(excess, widths.at(c) - qMax(least.at(c), scaled(kLeastFreeTextWidth)));
        // A column already below its floor yields a negative number here; without the test it
        // would be widened.
        if (give > 0) {
            widths[c] -= give;
            excess -= give;
        }
    }
    for (int c = 0; c < ColumnCount; ++c) {
        // Widths that already fit are left alone, which spares the header and the view needless
        // layout work.
        if (table->columnWidth(c) != widths.at(c))
            table->setColumnWidth(c, widths.at(c));
    }
}

bool ProductDlg::eventFilter(QObject* watched, QEvent* event) {
    // The fit is put off to the timer, so a run of resize events leads to one measurement. The
    // event itself is passed on to the base class and not consumed.
    if (watched == ui->tableView->viewport() && event->type() == QEvent::Resize)
        m_fitTimer->start();
    return QDialog::eventFilter(watched, event);
}

// Adds up the frame on both sides, room for the scroll bar whether or not it is showing, the row
// numbers if visible, the columns and the margins. Before the first fit m_fullWidths is empty, and
// the current column widths stand in.
int ProductDlg::neededWidth() const {
    const QTableView* table = ui->tableView;
    int width = 2 * table->frameWidth() + table->verticalScrollBar()->sizeHint().width();
    if (!table->verticalHeader()->isHidden())
        width += table->verticalHeader()->sizeHint().width();
    for (int c = 0; c < ColumnCount; ++c)
        width += m_fullWidths.value(c, table->columnWidth(c));
    // The margins of the layouts round the table and of the pane itself.
    for (const QLayout* layout : {static_cast<const QLayout*>(ui->gridLayout),
                                  static_cast<const QLayout*>(ui->verticalLayout_2),
                                  static_cast<const QLayout*>(ui->verticalLayout)}) {
        const QMargins m = layout->contentsMargins();
        width += m.left() + m.right();
    }
    return width;
}

// The item has a check state but lacks the user-checkable flag, so the view does not toggle it by
// itself. Clicks arrive in selectRowR and handleSingleClickTable, which change the record and put
// a new item here.
QStandardItem* ProductDlg::checkItem(bool checked) {
    auto* item = new QStandardItem();
    item->setTextAlignment(Qt::AlignCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setData(checked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
    return item;
}

void ProductDlg::fillRow(int row, const Product& p) {
    // Products without page counts show empty cells in the three page columns, even when the
    // record holds values for them.
    const bool pages = ProductRows::showsPageCounts(p);
    QList<QStandardItem*> cells;
    cells << new QStandardItem(p.number) << new QStandardItem(ProductRows::nameText(p))
          << new QStandardItem(p.goodtype) << new QStandardItem(p.factorykeyx)
          << new QStandardItem(p.goodamount) << new QStandardItem(p.stock)
          << new QStandardItem(pages ? p.goodpnumber : QString())
          << new QStandardItem(pages ? p.p_num : QString())
          << new QStandardItem(pages ? p.goodpagenumber : QString());
    auto* requirement = new QStandardItem(p.descr);
    const QString urgent = p.hasParent ? QString() : ProductRows::urgentText(p);
    if (urgent == QStringLiteral("是"))
        requirement->setForeground(QColor(255, 0, 0));
    cells << requirement << new QStandardItem(urgent);
    // The null entries hold the places of the three boxes. Without them the sent flag of a
    // sub-product would land in column 11 instead of 14.
    if (p.hasParent)
        cells << nullptr << nullptr << nullptr;
    else
        cells << checkItem(p.isPrint) << checkItem(p.isPrintThumb) << checkItem(p.isems);
    auto* sent = new QStandardItem(p.isSentToFactory ? QStringLiteral("是") : QStringLiteral("否"));
    if (p.isSentToFactory)
        sent->setForeground(QColor(255, 0, 0));
    cells << sent << new QStandardItem(p.source_remarks) << new QStandardItem(p.auth_remark);
    m_model->insertRow(row);
    for (int c = 0; c < ColumnCount; ++c) {
        if (cells.at(c))
            m_model->setItem(row, c, cells.at(c));
    }
}

// Called once the photo list has been redrawn, so the cell follows whatever nameText makes of the
// record by then.
void ProductDlg::writeNameCell(int row) {
    if (!isRow(row))
        return;
    m_model->setItem(row, ColName, new QStandardItem(ProductRows::nameText(ProductData::m_products.at(row))));
}

// ---------------------------------------------------------------- clicks on the table

void ProductDlg::selectRowR(QModelIndex index) {
    m_currentRow = index.row();
    m_currentColumn = index.column();
    // The rest of the single-click work waits for the next pass of the event loop. If a double
    // click arrives before that, doubleClickTable stops the timer and the work is dropped.
    m_clickTimer->setSingleShot(true);
    m_clickTimer->start(0);
    qCDebug(lcProducts) << "点击了";
    // From here on the table's current row counts, not the row of the index passed in.
    m_currentRow = tableCurrentRow();
    if (Config::isLocked || m_currentColumn != ColExpress || !isRow(m_currentRow))
        return;
    Product& p = ProductData::m_products[m_currentRow];
    if (p.hasParent || p.isSentToFactory)
        return;
    // The express flag is changed and posted right here, while the two print boxes wait for the
    // timer. Marking the edit keeps a reload that is already out from putting the old flag back.
    p.isems = !p.isems;
    m_localEdits.edited(p.id, LocalEdits::Express);
    m_model->setItem(m_currentRow, ColExpress, checkItem(p.isems));
    // The request codes the flag as "1" for set and "2" for not set, unlike the "0" found in other
    // flags.
    partEmsProduct(p.id, p.isems ? QStringLiteral("1") : QStringLiteral("2"));
}

void ProductDlg::handleSingleClickTable() {
    // The row is tested again, as the list may have been replaced between the click and this call.
    if (m_currentRow == -1 || !isRow(m_currentRow))
        return;
    qCDebug(lcProducts) << "单击了";
    // The photos are shown for sent products and sub-products as well; the test below keeps those
    // two from having their boxes changed.
    refreshList(m_currentRow);
    Product& p = ProductData::m_products[m_currentRow];
    if (p.isSentToFactory || p.hasParent)
        return;
    switch (m_currentColumn) {
        // Neither print box is posted. The tick stays in the record, where printedProducts reads
        // isPrint at submission and keepPrintChoices carries it across reloads.
        case ColPrint:
            p.isPrint = !p.isPrint;
            m_model->setItem(m_currentRow, ColPrint, checkItem(p.isPrint));
            break;
        case ColPrintThumb:
            p.isPrintThumb = !p.isPrintThumb;
            m_model->setItem(m_currentRow, ColPrintThumb, checkItem(p.isPrintThumb));
            break;
        // The flag was already switched in selectRowR. Here the box is just drawn from the record;
        // switching it again would undo the click.
        case ColExpress:
            m_model->setItem(m_currentRow, ColExpress, checkItem(p.isems));
            break;
        default:
            break;
    }
}

void ProductDlg::showTableMouseRightButton(QPoint pos) {
    Q_UNUSED(pos);
    // A locked order's photo lists are not changed any more.
    m_pasteAction->setEnabled(!m_cutPicNames.isEmpty() && !Config::isLocked);
    selectRowR(ui->tableView->currentIndex());
    m_tableMenu->popup(QCursor::pos());
}

// ---------------------------------------------------------------- express flag

void ProductDlg::partEmsProduct(QString productID, QString isChceked) {
    QNetworkReply* reply = postDataFunc(Config::urlUpdateIsEms, ProductRequests::isEms(productID, isChceked),
                                        "isEms url:", "isEms paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryPostIsPartCallBack(reply); });
}

void ProductDlg::queryPostIsPartCallBack(QNetworkReply* reply) {
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("提交数量错误："));
    // A failed or refused change shows the service's flags again, as part of the same
    // action: a service that does not answer is told once.
    const Net::UserAction follow(reply);
    if (outcome == ReplyCheck::NetworkError || outcome == ReplyCheck::Refused)
        queryProducts();
}

// ---------------------------------------------------------------- stock

void ProductDlg::postModifyStock() {
    QNetworkReply* reply = postDataFunc(Config::urlUpdateStock, ProductRequests::orderFields(),
                                        "mod stock url:", "mod stock paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryModifyStockCallBack(reply); });
}

void ProductDlg::queryModifyStockCallBack(QNetworkReply* reply) {
    // Only a failed request is shown; the service's answer is not read.
    ReplyCheck::checkNetwork(reply);
}

// ---------------------------------------------------------------- the hand-over to submission

bool ProductDlg::beginHandOver() {
    // A caller that gets true has to see to it that endHandOver runs later, or the submit button
    // stays disabled. queryCheckStockCallBack does so for a check that was sent, and prepareSubmit
    // when its reload fails.
    if (m_handOverBusy)
        return false;
    m_handOverBusy = true;
    ui->submitButton->setEnabled(false);
    return true;
}

void ProductDlg::endHandOver() {
    m_handOverBusy = false;
    ui->submitButton->setEnabled(true);
}

void ProductDlg::prepareSubmit(int type) {
    // Empties the photo list, then sends the stock post and the product query without waiting for
    // one before the other. Only the product query decides whether a stock check follows.
    clearPhotoList();
    postModifyStock();
    // The stock check of the layout hand-over goes once the reloaded products are in
    // place, so the products it hands over are the ones the service has now.
    const bool check = type == 1 && beginHandOver();
    // Calls sendProductsQuery itself because the next step hangs on this very reload. Through
    // queryProducts a later reload could overtake it, its answer would be thrown away and the
    // hand-over would never end.
    QNetworkReply* reply = sendProductsQuery();
    connect(reply, &QNetworkReply::finished, this, [this, reply, check]() {
        const bool applied = applyProductsReply(reply);
        if (!check)
            return;
        // After a failed reload no stock check is sent whose reply could free the button, so it is
        // freed here.
        if (applied)
            queryCheckStock();
        else
            endHandOver();
    });
}

void ProductDlg::on_submitButton_clicked() {
    if (refuseWhileProductsUnknown())
        return;
    // One press, one check: further presses wait for its reply.
    if (beginHandOver())
        queryCheckStock();
}

bool ProductDlg::refuseWhileProductsUnknown() {
    if (ProductData::m_productsKnown)
        return false;
    // Which photos the products use is unknown: rejected photos removed at the submit
    // could be used ones, and the sheet would list no products.
    MsgBox::warning(this, QStringLiteral("提示"), ProductData::unknownProductsSubmitText(), QMessageBox::Yes,
                    QMessageBox::Yes);
    return true;
}

void ProductDlg::queryCheckStock() {
    QNetworkReply* reply = postDataFunc(Config::urlCheckStock, ProductRequests::orderFields(),
                                        "check stock url:", "check stock paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryCheckStockCallBack(reply); });
}

void ProductDlg::queryCheckStockCallBack(QNetworkReply* reply) {
    // Comes before the returns below, so the button works again whether the check passed, was
    // refused or failed on the network.
    endHandOver();
    QJsonObject obj;
    // A refusal shows the service's message alone.
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QString(), &obj);
    if (!obj.isEmpty())
        qCDebug(lcProducts).noquote()
            << "check stock info:" << QJsonDocument(obj).toJson(QJsonDocument::Indented);
    if (outcome != ReplyCheck::Ok)
        return;
    // Copies are taken at this moment. Ticks changed in the table afterwards do not reach the
    // submission until the next check.
    ProductData::m_submitProducts = ProductData::printedProducts(ProductData::m_products);
    // A locked order goes straight to the submit form; otherwise the user's setting may
    // ask for the photos to be uploaded first, and the form opens on their success.
    if (Config::isLocked || !Config::isUpOss) {
        uploadSuccessedSlot();
        return;
    }
    QDialog* list = makeUploadList(this);
    list->setModal(true);
    openWindow(list);
    m_uploadList = list;
    list->show();
}

void ProductDlg::uploadSuccessedSlot() {
    // Asked again, since with an upload in between this step runs well after the press, and the
    // flag may have changed by then.
    if (refuseWhileProductsUnknown())
        return;
    QDialog* form = makeSubmitForm(this);
    // The same least and greatest size fixes the form at 1200 by 300 pixels before scaling.
    form->setMinimumSize(scaled(1200), scaled(300));
    form->setMaximumSize(scaled(1200), scaled(300));
    form->setModal(true);
    openWindow(form);
    form->show();
}

// ---------------------------------------------------------------- field edits: the editors

void ProductDlg::doubleClickTable(QModelIndex index) {
    m_clickTimer->stop();
    if (Config::isLocked || !isRow(index.row()))
        return;
    // A copy and not a reference, so the editors are filled from one unchanging record even if the
    // product list is replaced meanwhile.
    const Product target = ProductData::m_products.at(index.row());
    if (target.isSentToFactory)
        return;
    m_currentRow = index.row();
    const QPoint at = QCursor::pos();
    switch (index.column()) {
        case ColQuantity: {
            // Neither a set nor one of its sub-products gets a quantity editor; a product that
            // stands alone does.
            if (target.isexist || target.hasParent)
                return;
            auto* editor = new SettingNumber(nullptr);
            connect(editor, &SettingNumber::sendNumber, this, &ProductDlg::on_newNumber);
            openFieldEditor(editor, target, at);
            break;
        }
        case ColPageCount: {
            // Besides the product's category test, the page count depends on Config::psEditable.
            // The added pages and the sheets below do not.
            if (!ProductRows::showsPageCounts(target) || !Config::psEditable)
                return;
            auto* editor = new SettingPage(nullptr);
            connect(editor, &SettingPage::sendPage, this, &ProductDlg::on_newPage);
            openFieldEditor(editor, target, at);
            break;
        }
        case ColAddedPages: {
            if (!ProductRows::showsPageCounts(target))
                return;
            auto* editor = new SettingPage(nullptr);
            // The same dialog serves page count and added pages. In this mode the answer is taken
            // from sendAddPage, so that a number of added pages is not stored as the page count.
            editor->setAddPageMode();
            connect(editor, &SettingPage::sendAddPage, this, &ProductDlg::on_newAddPage);
            openFieldEditor(editor, target, at);
            break;
        }
        case ColSheets: {
            if (!ProductRows::showsPageCounts(target))
                return;
            auto* editor = new SettingZhangshu(nullptr);
            connect(editor, &SettingZhangshu::sendZhangshu, this, &ProductDlg::on_newZhangshu);
            openFieldEditor(editor, target, at);
            break;
        }
        case ColRequirement:
            openRequirementEditor(target, false);
            break;
        default:
            break;
    }
}

void ProductDlg::openFieldEditor(QDialog* editor, const Product& target, const QPoint& at) {
    // Each opening makes a new dialog; it goes when it closes.
    editor->setProperty(kProductIdProperty, target.id);
    openWindow(editor);
    editor->move(at);
    editor->show();
}

void ProductDlg::openRequirementEditor(const Product& target, bool fromMenu) {
    // Records which kind of editor was opened last. on_ProductReq falls back on it when called
    // without a sending editor; otherwise the editor's own property decides.
    m_isAllReq = false;
    auto* editor = new ProductRequirement(nullptr);
    editor->setProperty(kProductIdProperty, target.id);
    connect(editor, &ProductRequirement::productReq, this, &ProductDlg::on_ProductReq);
    if (fromMenu)
        editor->setRequirementInfo(ProductRequirement::ProductMode, target.descr, target.goodpnumber,
                                   target.goodamount, target.goodpagenumber, target.goodtypeid, target.p_num,
                                   target.isexist, target.hasParent);
    else
        editor->setProduct(ProductRequirement::ProductMode, target);
    openWindow(editor);
    editor->show();
}

void ProductDlg::onrequire_menu_Triggered(QAction* action) {
    const int index = m_requireMenu->actions().indexOf(action);
    if (index == 1) {
        postQueryAllReq();
        return;
    }
    if (index != 0)
        return;
    // The menu belongs to a button and knows no row, so the table's current row is read at the
    // moment of choosing.
    m_currentRow = tableCurrentRow();
    if (!isRow(m_currentRow)) {
        MsgBox::information(nullptr, QString(), QStringLiteral("请选择一项产品"));
        return;
    }
    const Product& target = ProductData::m_products.at(m_currentRow);
    if (target.isSentToFactory) {
        MsgBox::information(nullptr, QString(), QStringLiteral("该产品已发件，无法添加制作要求"));
        return;
    }
    openRequirementEditor(target, true);
}

void ProductDlg::postQueryAllReq() {
    QNetworkReply* reply = postDataFunc(Config::urlGetOrderDescr, ProductRequests::orderFields(),
                                        "get orderdescr url:", "get orderdescr paras:");
    // Asked again before the answer came, only the latest answer opens the editor.
    m_orderDescrQuery.send(reply, this, nullptr, [this](QNetworkReply* r) { queryAllReqCallBack(r); });
}

void ProductDlg::queryAllReqCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("查询总体要求错误："), &obj) != ReplyCheck::Ok)
        return;
    m_isAllReq = true;
    auto* editor = new ProductRequirement(nullptr);
    // This editor gets the order mark and no product id. on_ProductReq therefore has to look at
    // the mark before it searches for a row, or the text would find no target and be lost.
    editor->setProperty(kOrderTargetProperty, true);
    connect(editor, &ProductRequirement::productReq, this, &ProductDlg::on_ProductReq);
    editor->setRequirementInfo(ProductRequirement::TextOnlyMode,
                               obj.value(QLatin1String("orderdescr")).toString(), QString(), QString(),
                               QString(), QString(), QString(), false, false);
    openWindow(editor);
    editor->show();
}

// ---------------------------------------------------------------- field edits: the results

int ProductDlg::editorTargetRow() const {
    // With a sending editor the id alone decides: if its product is gone the result is -1, not the
    // current row, so a value cannot land in another product. The current row counts only for a
    // direct call without a sender.
    if (const QObject* editor = sender())
        return rowOfProduct(editor->property(kProductIdProperty).toString());
    return isRow(m_currentRow) ? m_currentRow : -1;
}

void ProductDlg::applyField(ProductField field, int column, const QString& text) {
    const int row = editorTargetRow();
    // The product may have left the order while its editor was open; the value is then dropped and
    // nothing is posted.
    if (row < 0)
        return;
    Product& target = ProductData::m_products[row];
    ProductFields::setValue(target, field, text);
    // Marked before the post goes, so the answer to a reload sent earlier does not bring the old
    // value back into the table.
    m_localEdits.edited(target.id, LocalEdits::kindOf(field));
    m_model->setItem(row, column, centredItem(text));
    (this->*fieldPost(field).post)(target.id, text);
}

void ProductDlg::on_newNumber(QString number) {
    applyField(ProductField::Quantity, ColQuantity, number);
}

void ProductDlg::on_newPage(QString page) {
    applyField(ProductField::Pages, ColPageCount, page);
}

void ProductDlg::on_newAddPage(QString page) {
    applyField(ProductField::AddedPages, ColAddedPages, page);
}

void ProductDlg::on_newZhangshu(QString zhangshu) {
    applyField(ProductField::Sheets, ColSheets, zhangshu);
}

void ProductDlg::on_ProductReq(QString productReq, QString page, QString number, QString zhangshu,
                               QString addpage) {
    const QObject* editor = sender();
    // Several editors can be open together, so the sender's mark is asked first; m_isAllReq would
    // just tell about the one opened last.
    const bool orderTarget = editor ? editor->property(kOrderTargetProperty).toBool() : m_isAllReq;
    if (orderTarget) {
        // Stored before the call because postAllProductReq takes the text from there.
        ProductData::m_orderDescr = productReq;
        postAllProductReq();
        return;
    }
    const int row = editorTargetRow();
    if (row < 0)
        return;
    Product& target = ProductData::m_products[row];
    const QList<QPair<ProductField, QString>> returned = {{ProductField::Requirement, productReq},
                                                          {ProductField::Pages, page},
                                                          {ProductField::AddedPages, addpage},
                                                          {ProductField::Quantity, number},
                                                          {ProductField::Sheets, zhangshu}};
    // The five values are worked out before the first is stored. requirementValue reads the
    // product, so storing one value in between could change the result for the next.
    QStringList values;
    for (const auto& field : returned)
        values << ProductFields::requirementValue(target, field.first, field.second);
    for (int i = 0; i < returned.size(); ++i) {
        ProductFields::setValue(target, returned.at(i).first, values.at(i));
        m_localEdits.edited(target.id, LocalEdits::kindOf(returned.at(i).first));
    }
    const bool pages = ProductRows::showsPageCounts(target);
    // Starts at 1, since entry 0 is the requirement text, which is written below without centring.
    for (int i = 1; i < returned.size(); ++i) {
        const ProductField field = returned.at(i).first;
        // Without page counts the three page columns are left empty on screen, though their values
        // are still stored and posted. The quantity is shown in either case.
        m_model->setItem(row, fieldPost(field).column,
                         centredItem(pages || field == ProductField::Quantity ? values.at(i) : QString()));
    }
    m_model->setItem(row, ColRequirement, new QStandardItem(productReq));
    // The posts work with a copy of the id, so the loop does not depend on the reference into the
    // product list staying valid.
    const QString id = target.id;
    for (int i = 0; i < returned.size(); ++i)
        (this->*fieldPost(returned.at(i).first).post)(id, values.at(i));
}

// ---------------------------------------------------------------- field edits: the posts

void ProductDlg::postQueued(const QString& key, const QString& url, const FormBody& body,
                            const char* urlLabel, const char* bodyLabel,
                            void (ProductDlg::*slot)(QNetworkReply*), std::function<void()> sending) {
    // The lambda may run long after this call, once an earlier post with the same key has
    // finished, so it holds copies of the address and the body. The callback named sending runs at
    // the real departure and not when the post is queued.
    m_posts.post(key, [this, key, url, body, urlLabel, bodyLabel, slot, sending]() {
        if (sending)
            sending();
        QNetworkReply* reply = postDataFunc(url, body, urlLabel, bodyLabel);
        connect(reply, &QNetworkReply::finished, this, [this, reply, key, slot]() {
            (this->*slot)(reply);
            // Released after the slot has dealt with the reply. Suppose a quantity of 3 is refused
            // while 4 waits: the slot first sends a reload, then 4 leaves and is marked as edited,
            // so that reload's answer does not replace it. Without this call the key would stay
            // busy and 4 would never go.
            m_posts.done(key);
        });
    });
}

void ProductDlg::postField(ProductField field, const QString& productId, const QString& value) {
    // The body is built now and keeps this value even if it has to wait. sendPicPath works the
    // other way and reads the photo list when the post leaves.
    const FieldPost post = fieldPost(field);
    // A value that waited behind an earlier post of its field leaves after reloads that
    // left meanwhile: their answers cannot hold it, so it stands over them.
    postQueued(fieldPostKey(field, productId), *post.url,
               ProductRequests::productField(field, productId, value), post.urlLabel, post.bodyLabel,
               post.slot,
               [this, field, productId]() { m_localEdits.edited(productId, LocalEdits::kindOf(field)); });
}

void ProductDlg::postProReq(const QString& productId, QString text) {
    postField(ProductField::Requirement, productId, text);
}

void ProductDlg::postPage(const QString& productId, QString page) {
    postField(ProductField::Pages, productId, page);
}

void ProductDlg::postAddPage(const QString& productId, QString page) {
    postField(ProductField::AddedPages, productId, page);
}

void ProductDlg::postNumber(const QString& productId, QString number) {
    postField(ProductField::Quantity, productId, number);
}

void ProductDlg::postZhangshu(const QString& productId, QString zhangshu) {
    postField(ProductField::Sheets, productId, zhangshu);
}

void ProductDlg::postAllProductReq() {
    // One fixed key for the order as a whole: a second text waits until the first has been
    // answered, so the two cannot arrive in the wrong order.
    postQueued(QStringLiteral("orderdescr"), Config::urlUpdateOrderDescr,
               ProductRequests::orderDescr(ProductData::m_orderDescr),
               "allprod req url:", "allprod req paras:", &ProductDlg::queryPostAllProdReqCallBack);
}

void ProductDlg::fieldReply(QNetworkReply* reply, ProductField field) {
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, ProductFields::refusalPrefix(field));
    // A requirement text stays as typed whatever the answer.
    if (field == ProductField::Requirement)
        return;
    // A number the service did not take is not kept: the products are read again, as
    // part of the same action.
    const Net::UserAction follow(reply);
    // A network failure sends the stock post as well as the reload below; a refusal by the service
    // leads to the reload alone.
    if (outcome == ReplyCheck::NetworkError)
        postModifyStock();
    if (outcome == ReplyCheck::NetworkError || outcome == ReplyCheck::Refused)
        queryProducts();
}

// This slot and the four after it differ in their field alone. fieldPost stores pointers to
// members that take nothing but the reply, so the field has to be fixed in the function itself.
void ProductDlg::queryPostReqCallBack(QNetworkReply* reply) {
    fieldReply(reply, ProductField::Requirement);
}

void ProductDlg::queryPostPageCallBack(QNetworkReply* reply) {
    fieldReply(reply, ProductField::Pages);
}

void ProductDlg::queryPostAddPageCallBack(QNetworkReply* reply) {
    fieldReply(reply, ProductField::AddedPages);
}

void ProductDlg::queryPostNumberCallBack(QNetworkReply* reply) {
    fieldReply(reply, ProductField::Quantity);
}

void ProductDlg::queryPostZhangshuCallBack(QNetworkReply* reply) {
    fieldReply(reply, ProductField::Sheets);
}

void ProductDlg::queryPostAllProdReqCallBack(QNetworkReply* reply) {
    // The new text stays in ProductData::m_orderDescr whatever the answer.
    ReplyCheck::check(reply, QStringLiteral("提交总体要求错误："));
}

// ---------------------------------------------------------------- the consumption statement

void ProductDlg::on_pb_xfsm_clicked() {
    // A press while the statement is still being fetched is ignored; otherwise each answer would
    // open a window of its own.
    if (m_consumRequestBusy)
        return;
    m_consumRequestBusy = true;
    QNetworkReply* reply = postDataFunc(Config::urlGetConsumptionStatement, ProductRequests::orderFields(),
                                        "consumption url:", "consumption paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryConsumRemarkCallBack(reply); });
}

void ProductDlg::queryConsumRemarkCallBack(QNetworkReply* reply) {
    // Cleared before the answer is checked, so the button works again after a failed fetch.
    m_consumRequestBusy = false;
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("查询总体要求错误："), &obj) != ReplyCheck::Ok)
        return;
    qCDebug(lcProducts).noquote() << "消费说明" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    QMap<QString, QString> info;
    info.insert(QStringLiteral("token"), Config::token);
    info.insert(QStringLiteral("order_photo_id"), Config::orderPhotoId);
    info.insert(QStringLiteral("shopid"), Config::shopId);
    info.insert(QStringLiteral("companyid"), Config::companyId);
    info.insert(QStringLiteral("order_sample_infoid"), Config::orderSampleInfoId);
    info.insert(QStringLiteral("consumption_statement"),
                obj.value(QLatin1String("consumption_statement")).toString());
    auto* window = new ConsumptionRemark(nullptr);
    window->setInfo(info);
    openWindow(window);
    window->show();
}

// ---------------------------------------------------------------- keys, lock, other windows

void ProductDlg::keyPressEvent(QKeyEvent* event) {
    // Every key press ends here: Escape and Return never close the pane.
    event->accept();
    const HotKey& key = Config::hotKeys[HotKeySlot::SwitchView];
    if (key.modifier == 0)
        qCDebug(lcProducts) << "changeMode:no control and alt";
    // The match alone decides whether the view changes; a hot key without a modifier is logged
    // above but still tried.
    if (key.matches(event))
        emit changeView();
}

void ProductDlg::applyLockState() {
    // Runs after a refill of the table and just switches things off; nothing in this function
    // enables them again. The submit button is left out on purpose of the flow: a locked order can
    // still go to the submit form.
    if (!Config::isLocked)
        return;
    ui->pushButton->setEnabled(false);
    ui->requireButton->setEnabled(false);
    ui->urgentButton->setEnabled(false);
    ui->pb_xfsm->setEnabled(false);
    // Takes away the photo list's menu, and with it delete, cut and paste. The table's own menu
    // stays, and its handler disables paste for a locked order.
    m_photoList->setContextMenuPolicy(Qt::NoContextMenu);
    m_photoList->setMovement(QListView::Static);
}

void ProductDlg::onSetLocked() {
    emit sendSetLocked();
}

void ProductDlg::on_newProducts(QList<Product> all_Product) {
    Q_UNUSED(all_Product);
    // The rows may mean other products after the change, so the photos shown are dropped at once.
    // The list passed in is not used: the table is filled from a fresh answer of the service.
    clearPhotoList();
    qCDebug(lcProducts) << "on_newProducts";
    queryProducts();
}

void ProductDlg::on_pushButton_clicked() {
    auto* window = new ChangeProducts(nullptr);
    connect(window, &ChangeProducts::changeAllProducts, this, &ProductDlg::on_newProducts);
    openWindow(window);
    window->showNormal();
}

void ProductDlg::on_urgentButton_clicked() {
    auto* urgency = new SetUrgency(nullptr);
    connect(urgency, &SetUrgency::refreshOriTable, this, &ProductDlg::on_newUrgency);
    // An urgency window left open belongs to this order: it must not post once another
    // order is open.
    openWindow(urgency);
    urgency->show();
}

void ProductDlg::on_newUrgency() {
    queryProducts();
}

// ---------------------------------------------------------------- the photo list

QListWidgetItem* ProductDlg::newPhotoItem(const QString& entry, bool refill) const {
    auto* item = new QListWidgetItem();
    // The tool tip holds the photo's entry for the code as well as for the user: selection,
    // delete, cut and the icon check read it from there. The item's text would not do, as it stays
    // empty when names are switched off.
    item->setToolTip(entry);
    item->setTextAlignment(Qt::AlignBottom);
    if (Config::isShowThumbName) {
        item->setText(entry);
        item->setSizeHint(refill ? QSize(100, 130) : QSize(100, 120));
    } else {
        item->setSizeHint(QSize(100, 101));
    }
    return item;
}

void ProductDlg::clearPhotoList() {
    // The order counts: jobs not yet started are dropped, then the receivers are deleted so that
    // running jobs deliver to nobody, and then the items go. A fresh parent is made for the
    // receivers of the next fill.
    m_iconPool->clear();
    delete m_sinks;
    m_sinks = new QObject(this);
    m_photoList->clear();
    // No product is shown now. The next showProductPhotos therefore refills the list for its row
    // instead of appending to it.
    m_listRow = -1;
}

void ProductDlg::fillPhotoItems(const QStringList& names) {
    clearPhotoList();
    // Painting is held back until the items are in, so a long list is drawn once.
    m_photoList->setUpdatesEnabled(false);
    for (const QString& name : names)
        m_photoList->addItem(newPhotoItem(name, true));
    m_photoList->setUpdatesEnabled(true);
}

void ProductDlg::startIconJob(ProductIconSink* sink, int index, const QString& entry) {
    // The picture comes from wherever the photo lies: the finished album, or the
    // rejected one, where a photo a product still uses may be kept. A name neither
    // album holds keeps its item without an icon.
    const QString key = ProductPhotos::key(entry);
    Image photo = ImageData::getInstance()->findImage(key, SeleAll);
    if (photo.getName().isEmpty())
        photo = ImageData::getInstance()->findInAlbum(key, UNUSED);
    if (photo.getName().isEmpty())
        return;
    // Noted before the job starts, so the entry is there when the picture arrives. It is the entry
    // as listed and not the key, because it will be compared with the item's tool tip.
    sink->expect(index, entry);
    ThumbnailThread::start(m_iconPool, new ThumbnailThread(photo, index, m_listRow, sink));
}

void ProductDlg::refreshList() {
    const int row = tableCurrentRow();
    qCDebug(lcProducts) << "刷新第" << row << "行的缩略图";
    if (row != -1)
        refreshList(row);
}

void ProductDlg::refreshList(int row) {
    if (!isRow(row))
        return;
    // A copy of the names: positions in the list and in the loop below keep matching even if a
    // slot of updateImage changes the products.
    const QStringList names = ProductData::m_products.at(row).picpath;
    fillPhotoItems(names);
    // Has to stand between two steps: filling the items resets the row to -1, and the icon jobs
    // started below carry the row with them. Set too early it would be wiped, set too late
    // updateThumbIcon would turn the pictures away.
    m_listRow = row;
    emit updateImage(names);
    auto* sink = new ProductIconSink(this, m_sinks);
    for (int i = 0; i < names.size(); ++i)
        startIconJob(sink, i, names.at(i));
    writeNameCell(row);
}

void ProductDlg::updateThumbIcon(int currentRow, int index, QPixmap pic, int type) {
    Q_UNUSED(type);
    // A picture made for the product shown before is dropped here; its index could point at a
    // different photo by now.
    if (currentRow != m_listRow) {
        qCDebug(lcProducts) << "budengyu";
        return;
    }
    if (index < 0 || index >= m_photoList->count()) {
        qCDebug(lcProducts) << "chaochu";
        return;
    }
    m_photoList->item(index)->setIcon(QIcon(pic));
}

void ProductDlg::selectItem(QListWidgetItem* item) {
    if (!item)
        return;
    const QString name = ProductPhotos::key(item->toolTip());
    // The picture is shown only if the image store could move to this photo within its current
    // selection type; otherwise the click changes nothing.
    if (ImageData::getInstance()->setIterator(name, ImageData::getInstance()->m_seleType))
        emit showImage();
}

QStringList ProductDlg::selectedPhotoNames() const {
    QStringList names;
    for (QListWidgetItem* item : m_photoList->selectedItems())
        names << item->toolTip();
    return names;
}

// Besides returning the row it stores it in m_currentRow, which appendPicNames and postProPic use
// afterwards. An action on the photos therefore has to call this first. Without a chosen product
// the user is told and the result is -1.
int ProductDlg::rowForPhotoAction() {
    m_currentRow = tableCurrentRow();
    if (isRow(m_currentRow))
        return m_currentRow;
    MsgBox::information(this, QString(), QStringLiteral("请选择一项产品"));
    return -1;
}

bool ProductDlg::checkCanAddPhotos() {
    const int row = rowForPhotoAction();
    if (row < 0)
        return false;
    const Product& p = ProductData::m_products.at(row);
    if (p.isSentToFactory) {
        MsgBox::information(this, QString(), notSentText());
        return false;
    }
    // Photos are not added to a set, only to its sub-products.
    return !p.isexist;
}

void ProductDlg::addToProduct() {
    // The check also sets the current row that appendPicNames relies on, so it has to run before
    // the names are taken over.
    if (!checkCanAddPhotos())
        return;
    QStringList names = getPicNamelist();
    setPicNames(names);
    appendPicNames();
}

QStringList ProductDlg::getPicNamelist() const {
    // Calling an empty std::function would throw, so a panel without a provider reports no photos.
    return m_selectionProvider ? m_selectionProvider() : QStringList();
}

void ProductDlg::setSelectionProvider(std::function<QStringList()> provider) {
    m_selectionProvider = std::move(provider);
}

void ProductDlg::addPhotosFromView() {
    // Takes the names left by an earlier setPicNames and does not ask the provider; from there on
    // it follows the same path as a drop.
    if (checkCanAddPhotos())
        appendPicNames();
}

void ProductDlg::setPicNames(QStringList& names) {
    qCDebug(lcProducts) << "准备添加到产品的照片" << names;
    m_picNames = names;
}

void ProductDlg::appendPicNames() {
    if (!isRow(m_currentRow))
        return;
    // Only photos the product does not list yet are left. With 1.jpg and 2.jpg assigned, adding
    // 2.jpg and 3.jpg names 2.jpg in a message and appends 3.jpg.
    m_picNames = warnExistingPhotos(m_picNames);
    // The record is extended before the display, because showProductPhotos may fall back on
    // refreshList, which draws from the record. The post reads it from there too.
    ProductData::m_products[m_currentRow].picpath += m_picNames;
    showProductPhotos(m_currentRow, m_picNames);
    postProPic();
}

QStringList ProductDlg::warnExistingPhotos(QStringList names) {
    if (!isRow(m_currentRow))
        return names;
    QStringList existing;
    const QStringList left =
        ProductPhotos::withoutExisting(names, ProductData::m_products.at(m_currentRow).picpath, &existing);
    if (!existing.isEmpty())
        MsgBox::information(this, QStringLiteral("照片已存在"), ProductPhotos::existingText(existing));
    return left;
}

void ProductDlg::showProductPhotos(int row, QStringList names) {
    if (!isRow(row))
        return;
    // The list shows another product (the table's current row moved without a click):
    // it is filled for this one instead of being appended to.
    if (row != m_listRow) {
        refreshList(row);
        return;
    }
    const QStringList picpath = ProductData::m_products.at(row).picpath;
    // The count before appending is the index of the first new item. With five photos shown, jobs
    // start from index 5 and the older items keep their icons.
    const int first = m_photoList->count();
    for (const QString& name : qAsConst(names))
        m_photoList->addItem(newPhotoItem(name, false));
    emit updateImage(picpath);
    auto* sink = new ProductIconSink(this, m_sinks);
    for (int j = first; j < m_photoList->count(); ++j)
        startIconJob(sink, j, m_photoList->item(j)->toolTip());
    writeNameCell(row);
}

void ProductDlg::postProPic() {
    if (isRow(m_currentRow))
        sendPicPath(ProductData::m_products.at(m_currentRow).id);
}

void ProductDlg::sendPicPath(const QString& productId) {
    const QString key = QStringLiteral("picpath:") + productId;
    // The change is marked here even if its post has to wait, so a reload answered meanwhile keeps
    // the local photo list.
    m_localEdits.edited(productId, LocalEdits::Photos);
    // The list is read when the post goes, so a waiting post sends the newest list.
    m_posts.post(key, [this, key, productId]() {
        // The product is looked up again by id, as its row may have changed during the wait. If it
        // is gone nothing is sent, but the key still has to be released, or later posts under it
        // would wait for ever.
        const int row = rowOfProduct(productId);
        if (row < 0) {
            m_posts.done(key);
            return;
        }
        QNetworkReply* reply = postDataFunc(Config::urlUpdateGoodPicPath,
                                            ProductRequests::picPath(ProductData::m_products.at(row)),
                                            "prod picpath url:", "prod picpath paras:");
        connect(reply, &QNetworkReply::finished, this, [this, reply, key]() {
            queryPostPicCallBack(reply);
            m_posts.done(key);
        });
    });
}

void ProductDlg::queryPostPicCallBack(QNetworkReply* reply) {
    ReplyCheck::check(reply, QStringLiteral("提交图片路径错误："));
}

void ProductDlg::deletePhoto() {
    const QStringList names = selectedPhotoNames();
    if (names.isEmpty())
        return;
    const int row = rowForPhotoAction();
    if (row < 0)
        return;
    // After the refill the old selection is gone, so the user sees the right photos and has to
    // select again; nothing is deleted on this path.
    if (row != m_listRow) {
        // The selection belongs to another product than the current row.
        refreshList(row);
        return;
    }
    Product& p = ProductData::m_products[row];
    if (p.isSentToFactory) {
        MsgBox::information(this, QString(), notSentText());
        return;
    }
    // One call for each selected item and not for each distinct name: selecting both entries of a
    // photo listed twice makes two calls.
    for (const QString& name : names)
        ProductPhotos::removeFirst(p.picpath, name);
    // Sent for the removed names before the refill. refreshList reports just the names still in
    // the list, so the removed photos would otherwise keep showing their former use.
    emit updateImage(names);
    refreshList(row);
    postProPic();
}

void ProductDlg::cutImgAction() {
    const QStringList names = selectedPhotoNames();
    if (names.isEmpty())
        return;
    const int row = rowForPhotoAction();
    if (row < 0)
        return;
    // These tests repeat the ones in deletePhoto on purpose of order: the cut names must not be
    // replaced unless the deletion that follows will go through.
    if (ProductData::m_products.at(row).isSentToFactory) {
        MsgBox::information(this, QString(), notSentText());
        return;
    }
    if (row != m_listRow) {
        refreshList(row);
        return;
    }
    // Replaces the photos of an earlier cut. deletePhoto then reads the selection, which is still
    // the same, and does the removing and posting.
    m_cutPicNames = names;
    deletePhoto();
}

void ProductDlg::tbCopyAction() {
    const int row = rowForPhotoAction();
    if (row < 0)
        return;
    const Product& p = ProductData::m_products.at(row);
    if (p.isSentToFactory) {
        MsgBox::information(this, QString(), notSentText());
        return;
    }
    // Photos are not added to a set, as with a drop.
    if (p.isexist)
        return;
    // The cut names are not cleared by pasting, so the same photos can go into several products
    // one after the other.
    const QStringList names = warnExistingPhotos(m_cutPicNames);
    ProductData::m_products[row].picpath += names;
    showProductPhotos(row, names);
    // Posts for m_currentRow, which rowForPhotoAction has set to this same row.
    postProPic();
}

void ProductDlg::showMouseRightButton(QPoint pos) {
    Q_UNUSED(pos);
    // Delete and cut need a selection, while paste needs an earlier cut. The lock is not asked
    // here, because applyLockState removes this menu altogether.
    const bool selected = !m_photoList->selectedItems().isEmpty();
    m_deleteAction->setEnabled(selected);
    m_cutAction->setEnabled(selected);
    m_pasteAction->setEnabled(!m_cutPicNames.isEmpty());
    m_photoMenu->popup(QCursor::pos());
}
