/*
 * Searches products by type, text and page, and adds them one at a time. Each search reads the
 * window's fields and the chosen type, and its answer refills the page count, the type list and
 * the table. Adds take a separate path, with the status label as both display and lock. A closed
 * window lives on until its adds are answered, then deletes itself.
 */
#include "addnewproducts.h"

#include "catalogue.h"
#include "config.h"
#include "core/logging.h"
#include "httprequest.h"
#include "msgbox.h"
#include "producttable.h"
#include "ui_addnewproducts.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QIntValidator>
#include <QListWidgetItem>
#include <QNetworkReply>
#include <QPushButton>
#include <QScroller>
#include <QShortcut>
#include <QTableWidget>

namespace {

// The order must match the headers given to ProductTable::setUp in the constructor.
enum Column { ColNumber, ColName, ColType, ColFactory, ColStock, ColAction };

// Shown while an add runs and compared by on_addbutton_clicked, so writing any other text to the
// label opens the adds again.
const char* const kBusy = "提交中...";

}  // namespace

AddNewProducts::AddNewProducts(QWidget* parent) : QWidget(parent), ui(new Ui::AddNewProducts) {
    ui->setupUi(this);

    ui->typeListWidget->setFlow(QListView::LeftToRight);
    ui->typeListWidget->setWrapping(false);
    ui->typeListWidget->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Lets the user drag the single row of types sideways with the left mouse button.
    QScroller::grabGesture(ui->typeListWidget->viewport(), QScroller::LeftMouseButtonGesture);

    ProductTable::setUp(ui->tableWidget, {{"编号", 100}, {"产品名称", 150}, {"产品类别", 100},
                                          {"工厂编号", 150}, {"库存量", 80}, {"操作", 80}});
    ui->tableWidget->verticalHeader()->hide();

    ui->le_numpage->setValidator(new QIntValidator(this));
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    // Works while the focus is on any child of this window, so Return in an input field searches
    // too.
    m_returnShortcut->setContext(Qt::WindowShortcut);
    connect(m_returnShortcut, &QShortcut::activated, this, &AddNewProducts::clickSearch);
    connect(ui->searchButton, &QPushButton::clicked, this, &AddNewProducts::clickSearch);
    connect(ui->submitButton, &QPushButton::clicked, this, &AddNewProducts::clickSubmit);
    connect(ui->typeListWidget, &QListWidget::clicked, this, &AddNewProducts::typeItemClicked);

    m_goodTypeId.clear();
    // Must be set before clickSearch, which reads the page from this field.
    ui->le_numpage->setText(QStringLiteral("1"));
    clickSearch();
}

AddNewProducts::~AddNewProducts() {
    delete ui;
}

// ---------------------------------------------------------------- searching

void AddNewProducts::clickSearch() {
    // Reads the fields at the moment of the call, so callers store a new type or page first, as
    // typeItemClicked and showPage do.
    postDataFunc(Catalogue::searchBody(ui->le_numpage->text(), m_goodTypeId, ui->comboBox->currentIndex(),
                                       ui->lineEdit->text()));
}

void AddNewProducts::postDataFunc(const FormBody& body) {
    QNetworkReply* reply =
        Net::postForm(this, Config::urlSearchGood, body, "search new prod url:", "search new prod paras:");
    // Answers the type asked for, and only while no later search was asked.
    const QString type = m_goodTypeId;
    // If type "3" was asked and the user has since picked "5", the condition is false when the
    // answer comes.
    m_search.send(
        reply, this, [this, type]() { return m_goodTypeId == type; },
        [this](QNetworkReply* r) { queryCallBack(r); });
}

void AddNewProducts::queryCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    // On failure the table, types and page count of the last good answer stay.
    if (ReplyCheck::check(reply, QStringLiteral("查询错误："), &obj) != ReplyCheck::Ok)
        return;
    // Read before fillTable, which decides by it which rows get an add button.
    m_isStock = Catalogue::readStockRule(obj, m_isStock);
    m_totalPage = Catalogue::readTotalPages(obj);
    ui->lb_allpage->setText(QStringLiteral("/") + QString::number(m_totalPage));

    QListWidget* types = ui->typeListWidget;
    types->clear();
    // Runs parallel to the list's rows, with the empty id of "全部" at 0: for types "7" and "9", a
    // click on row 2 finds "9". Both must be filled in step.
    m_goodTypeIds = QStringList{QString()};
    types->addItem(QStringLiteral("全部"));
    if (m_goodTypeId.isEmpty())
        types->setCurrentRow(0);
    for (const auto& type : Catalogue::readTypes(obj)) {
        auto* item = new QListWidgetItem(type.second, types);
        m_goodTypeIds.append(type.first);
        // Clearing the list dropped the selection, so the chosen type is marked again. The list's
        // clicked signal comes from the mouse only, so this starts no new search.
        if (type.first == m_goodTypeId)
            types->setCurrentItem(item);
    }

    QList<Product> goods = Catalogue::readGoods(obj);
    // m_goodsList keeps the earlier products here, but it is only read by fillTable, right after
    // being replaced.
    if (goods.isEmpty()) {
        clearCells();
        MsgBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("没有查询到任何产品"));
        return;
    }
    m_goodsList = goods;
    fillTable();
}

// Blanks the cells and keeps the row count; the buttons are cell widgets and not items, so they
// are taken out by their own call.
void AddNewProducts::clearCells() {
    QTableWidget* table = ui->tableWidget;
    for (int row = 0; row < table->rowCount(); ++row)
        table->removeCellWidget(row, ColAction);
    table->clearContents();
}

void AddNewProducts::fillTable() {
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(m_goodsList.size());
    for (int row = 0; row < m_goodsList.size(); ++row) {
        const Product& p = m_goodsList.at(row);
        table->setItem(row, ColNumber, ProductTable::plain(p.number));
        table->setItem(row, ColName, ProductTable::plain(ProductTable::nameText(p)));
        table->setItem(row, ColType, ProductTable::plain(p.goodtype));
        table->setItem(row, ColFactory, ProductTable::plain(p.factorykeyx));
        table->setItem(row, ColStock, ProductTable::plain(p.stock));
        if (!Catalogue::showsAddButton(p, m_isStock)) {
            // Rows are reused between answers: without this, the button of the product shown here
            // before would stay and add that one.
            table->removeCellWidget(row, ColAction);
            continue;
        }
        auto* button = new QPushButton(QStringLiteral("添加"));
        // The button carries its product's id and name, so a click needs no row lookup.
        button->setProperty("itemid", p.goodid);
        button->setProperty("itemname", p.goodname);
        connect(button, &QPushButton::clicked, this, &AddNewProducts::on_addbutton_clicked);
        // The table takes ownership of the button and drops the one it replaces.
        table->setCellWidget(row, ColAction, button);
    }
}

void AddNewProducts::typeItemClicked(QModelIndex index) {
    // A row outside the list gives an empty id, which stands for all types.
    m_goodTypeId = m_goodTypeIds.value(index.row());
    clickSearch();
}

// ---------------------------------------------------------------- paging

void AddNewProducts::showPage(int page) {
    ui->le_numpage->setText(QString::number(page));
    clickSearch();
}

// The on_pb_ slots are connected by name in setupUi, so renaming a slot or its button cuts the
// link without a compile error.
void AddNewProducts::on_pb_firstpage_clicked() {
    showPage(1);
}

void AddNewProducts::on_pb_prepage_clicked() {
    // Starts from the text in the field, even if that page was typed and not yet searched.
    showPage(Catalogue::previousPage(ui->le_numpage->text()));
}

void AddNewProducts::on_pb_nextpage_clicked() {
    showPage(Catalogue::nextPage(ui->le_numpage->text(), m_totalPage));
}

void AddNewProducts::on_pb_lastpage_clicked() {
    showPage(m_totalPage);
}

// ---------------------------------------------------------------- adding

void AddNewProducts::on_addbutton_clicked() {
    // One add at a time: its status line is the guard.
    if (ui->lb_message->text() == QString::fromUtf8(kBusy))
        return;
    // sender() is set only while a signal is being delivered; called directly, the slot sends
    // nothing.
    const QObject* button = sender();
    if (!button)
        return;
    const QString ids = Catalogue::wrappedIds(button->property("itemid").toString());
    // Kept for the reply's status text; one name is enough, because the busy text holds back a
    // second add.
    m_addingName = button->property("itemname").toString();
    ui->lb_message->setText(QString::fromUtf8(kBusy));
    postAddGoods(ids);
}

void AddNewProducts::postAddGoods(QString ids) {
    submitpostDataFunc(Catalogue::addBody(ids));
}

void AddNewProducts::submitpostDataFunc(const FormBody& body) {
    // Counted before posting and taken back first thing in submitQueryCallBack; closing relies on
    // it to know whether a reply is still due.
    ++m_addsInFlight;
    QNetworkReply* reply =
        Net::postForm(this, Config::urlAddGoodsPost, body, "add prod Url:", "add prod paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { submitQueryCallBack(reply); });
}

void AddNewProducts::submitQueryCallBack(QNetworkReply* reply) {
    --m_addsInFlight;
    const QString failed = m_addingName + QStringLiteral(" 提交失败...");
    // Set ahead of the check, so the NetworkError case below can leave the label as it is. Each
    // outcome has to replace the busy text, or later clicks on the add buttons would be ignored.
    if (reply->error() != QNetworkReply::NoError)
        ui->lb_message->setText(failed);
    QJsonObject obj;
    switch (ReplyCheck::check(reply, QStringLiteral("提交错误："), &obj)) {
        case ReplyCheck::Ok:
            ui->lb_message->setText(m_addingName + QStringLiteral(" 提交成功..."));
            break;
        case ReplyCheck::Refused:
            ui->lb_message->setText(m_addingName + QStringLiteral("  ") +
                                    obj.value(QLatin1String("message")).toString());
            break;
        case ReplyCheck::NotJson:
            // Nothing says whether the product was added: the adds are open again.
            ui->lb_message->setText(failed);
            break;
        case ReplyCheck::NetworkError:
            break;
    }
    if (!m_closed)
        return;
    // Closed while the add was under way: the package window reloads once more, so
    // the product shows, and the window goes when nothing is left to answer.
    emit refreshNewProducts();
    // With two replies due, the first leaves the count at 1 and the window alive; the second
    // deletes it. deleteLater waits until this handler has returned.
    if (m_addsInFlight == 0)
        deleteLater();
}

// ---------------------------------------------------------------- closing

void AddNewProducts::clickSubmit() {
    // Posts nothing, since each product was sent by its own button; the refresh comes from
    // closeEvent, so closing by the title bar does the same.
    close();
}

void AddNewProducts::closeEvent(QCloseEvent* event) {
    emit refreshNewProducts();
    event->accept();
    // A further close event still asks for a refresh but does not schedule the deletion again.
    if (m_closed)
        return;
    m_closed = true;
    // With an add still running the window is only hidden, and submitQueryCallBack deletes it
    // later.
    if (m_addsInFlight == 0)
        deleteLater();
}
