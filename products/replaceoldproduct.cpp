/*
 * Searches the catalogue by keyword and posts the product picked from the result as the
 * replacement. A search answer that holds products goes into m_goodsList and from there into the
 * table, where row i shows entry i; selection and submission both rely on that match. Submitting
 * reads the selected row's goodid and posts it with ProductData::m_replaceOid, which must be set
 * by then. An accepted replacement emits refreshNewProducts and closes the dialog.
 */
#include "replaceoldproduct.h"

#include "catalogue.h"
#include "config.h"
#include "core/logging.h"
#include "httprequest.h"
#include "msgbox.h"
#include "productdata.h"
#include "producttable.h"
#include "ui_replaceoldproduct.h"

#include <QHeaderView>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>

namespace {

// The order must match the list in columns() and the texts in fillTable, which are both indexed by
// these values.
enum Column { ColNumber, ColName, ColType, ColFactory, ColSize, ColumnCount };

const QList<ProductTable::Column>& columns() {
    static const QList<ProductTable::Column> list{
        {"编号", 50}, {"产品名称", 150}, {"产品类别", 80}, {"后期工厂", 80}, {"尺寸", 90}};
    return list;
}

int columnWidth(int column) {
    return ProductTable::scaledWidth(columns().at(column).width);
}

}  // namespace

ReplaceOldProduct::ReplaceOldProduct(QWidget* parent) : QDialog(parent), ui(new Ui::ReplaceOldProduct) {
    ui->setupUi(this);

    QTableWidget* table = ui->tableWidget;
    ProductTable::setUp(table, columns());
    // This has to follow setUp, which switches selection off; submitting needs one selected row.
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->show();
    table->verticalHeader()->hide();

    // Return searches; no button of the dialog takes it as its default.
    for (QPushButton* button : {ui->searchButton, ui->submitButton}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_returnShortcut->setContext(Qt::WindowShortcut);
    connect(m_returnShortcut, &QShortcut::activated, this, &ReplaceOldProduct::clickSearch);
    connect(ui->searchButton, &QPushButton::clicked, this, &ReplaceOldProduct::clickSearch);
    connect(ui->submitButton, &QPushButton::clicked, this, &ReplaceOldProduct::clickSubmit);
}

ReplaceOldProduct::~ReplaceOldProduct() {
    delete ui;
}

void ReplaceOldProduct::clickSearch() {
    const QString keyword = ui->lineEdit->text();
    if (keyword.isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("警告"), QStringLiteral("请输入搜索条件"));
        return;
    }
    postDataFunc(Catalogue::replaceSearchBody(ui->comboBox->currentIndex(), keyword));
}

void ReplaceOldProduct::postDataFunc(const FormBody& body) {
    QNetworkReply* reply =
        Net::postForm(this, Config::urlSearchGood, body, "search prods url:", "search prods paras:");
    m_search.send(reply, this, nullptr, [this](QNetworkReply* r) { queryCallBack(r); });
}

void ReplaceOldProduct::queryCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    // A failed search returns before m_goodsList is touched, so the rows shown still match it.
    if (ReplyCheck::check(reply, QStringLiteral("查询错误："), &obj) != ReplyCheck::Ok)
        return;
    const QList<Product> goods = Catalogue::readReplaceGoods(obj);
    if (goods.isEmpty()) {
        // The earlier result, and its selected row, stay usable.
        MsgBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("没有查询到任何产品"));
        return;
    }
    // The product the user selected meanwhile stays selected when the new result holds
    // it; otherwise nothing is selected, so 提交 never sends a product the user did not
    // choose.
    QTableWidget* table = ui->tableWidget;
    const QTableWidgetItem* item = table->currentItem();
    const int row = table->currentRow();
    // The id is copied out before the list is replaced, because the row number means another
    // product afterwards and fillTable deletes the item. If the chosen goodid was in row 2 and the
    // new result has it in row 0, row 0 gets selected.
    const QString chosen = item && item->isSelected() && row >= 0 && row < m_goodsList.size()
                               ? m_goodsList.at(row).goodid
                               : QString();
    m_goodsList = goods;
    fillTable();
    int again = -1;
    // An empty chosen skips the search, so a product with an empty goodid is not taken for the
    // choice.
    for (int i = 0; i < m_goodsList.size() && !chosen.isEmpty(); ++i) {
        if (m_goodsList.at(i).goodid == chosen) {
            again = i;
            break;
        }
    }
    // Selection belongs to the cell position and outlives the new items, so without this the old
    // row would stay selected with a different product in it.
    table->clearSelection();
    if (again >= 0)
        table->selectRow(again);
    else
        table->setCurrentItem(nullptr);
}

// Rebuilds the rows from m_goodsList; setItem deletes the item it replaces, so item pointers taken
// earlier are invalid afterwards.
void ReplaceOldProduct::fillTable() {
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(m_goodsList.size());
    for (int row = 0; row < m_goodsList.size(); ++row) {
        const Product& p = m_goodsList.at(row);
        const QString texts[ColumnCount] = {p.number, p.goodname, p.goodtype, p.factoryname, p.goodsizename};
        for (int c = 0; c < ColumnCount; ++c)
            table->setItem(row, c, c == ColSize ? ProductTable::plain(texts[c]) : ProductTable::centred(texts[c]));
    }
    // A product code or factory name wider than its column widens it, so none is cut.
    for (int c = 0; c < ColumnCount; ++c) {
        table->resizeColumnToContents(c);
        // The scaled width is the lower limit: at scale 1 the factory column goes back to 80 if
        // its contents need 45, but stays at 110 if they need 110.
        if (table->columnWidth(c) < columnWidth(c))
            table->setColumnWidth(c, columnWidth(c));
    }
}

void ReplaceOldProduct::clickSubmit() {
    if (m_replacing)
        return;
    const QTableWidgetItem* item = ui->tableWidget->currentItem();
    const int row = ui->tableWidget->currentRow();
    // The current item can remain after its row is deselected, so isSelected is checked too.
    if (!item || !item->isSelected() || row < 0 || row >= m_goodsList.size()) {
        MsgBox::information(nullptr, QStringLiteral("警告"), QStringLiteral("请选择要替换的产品！"));
        return;
    }
    postReplace(m_goodsList.at(row).goodid);
}

void ReplaceOldProduct::postReplace(QString goodid) {
    submitpostDataFunc(Catalogue::replaceBody(goodid, ProductData::m_replaceOid));
}

void ReplaceOldProduct::submitpostDataFunc(const FormBody& body) {
    // Off from the click until the answer is handled: one replacement per product.
    m_replacing = true;
    ui->submitButton->setEnabled(false);
    QNetworkReply* reply = Net::postForm(this, Config::urlReplaceGood, body,
                                         "submit replace prod url:", "submit replace prod paras:");
    // With the dialog as context object, the callback does not run once the dialog is destroyed.
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { submitQueryCallBack(reply); });
}

void ReplaceOldProduct::submitQueryCallBack(QNetworkReply* reply) {
    // Released before the outcome is examined, so the early return below leaves submitting
    // possible again.
    m_replacing = false;
    ui->submitButton->setEnabled(true);
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("提交替换产品错误："), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcProducts).noquote()
            << "submit replace prod Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome != ReplyCheck::Ok)
        return;
    // Reached only on Ok; after any other outcome the dialog stays open with its list and
    // selection.
    emit refreshNewProducts();
    close();
}
