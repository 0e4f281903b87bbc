/*
 * Shows an order's package, removed and added products in three tables beside its order and
 * payment details, and posts each change as soon as it is clicked. A click stores the product's
 * id, postChange sends it, and a successful answer reloads all three lists through queryProducts,
 * queryCallBack and fillTables; the tables are not edited in place, except for remarks. Row n of a
 * table is entry n of its list, which the click handlers rely on. m_changeBusy lets one change
 * through at a time, from the click to the reload's answer. Closing hands the combined lists over
 * through changeAllProducts.
 */
#include "changeproducts.h"

#include "addnewproducts.h"
#include "config.h"
#include "core/logging.h"
#include "httprequest.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "productdata.h"
#include "productrequirement.h"
#include "producttable.h"
#include "replaceoldproduct.h"
#include "ui_changeproducts.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLabel>
#include <QNetworkReply>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

// Columns of the three product tables.
enum PackageColumn { PkgNumber, PkgService, PkgName, PkgType, PkgFactory, PkgDelete, PkgReplace, PkgCount };
// The values are column indexes, so their order must follow the headings given to
// ProductTable::setUp in the constructor; the same goes for the other two enums.
enum RemovedColumn { DelNumber, DelName, DelType, DelFactory, DelRecover, DelCount };
enum AddedColumn { NewNumber, NewName, NewType, NewFactory, NewDelete, NewReplace, NewRemark, NewCount };

// The dynamic property in which a remark editor carries its product's order id; prodNewMarkAction
// reads it back from the sender.
const char* const kRemarkProductProperty = "remarkProductId";

// Makes a cell that works as a button. The click handlers go by the column, not by the word, so
// changing the word changes nothing else.
QTableWidgetItem* action(const char* word) {
    QTableWidgetItem* item = ProductTable::centred(QString::fromUtf8(word));
    item->setForeground(QColor(139, 183, 218));
    return item;
}

// Puts the item in the cell; a null item empties the cell.
void put(QTableWidget* table, int row, int column, QTableWidgetItem* item) {
    // setItem hands the item to the table, which deletes the one it replaces. takeItem hands the
    // old item back, so it has to be deleted here; on an empty cell it gives null, which delete
    // accepts.
    if (item)
        table->setItem(row, column, item);
    else
        delete table->takeItem(row, column);
}

QTableWidgetItem* numberItem(const Product& p) {
    QTableWidgetItem* item = ProductTable::centred(p.number);
    item->setToolTip(p.goodid);
    return item;
}

QTableWidgetItem* nameItem(const Product& p) {
    return ProductTable::centred(ProductTable::nameText(p));
}

}  // namespace

ChangeProducts::ChangeProducts(QWidget* parent) : QWidget(parent), ui(new Ui::ChangeProducts) {
    ui->setupUi(this);
    // The window is left through 确认: the title bar offers no close button.
    setWindowFlags((windowFlags() | Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                    Qt::WindowMinMaxButtonsHint) &
                   ~Qt::WindowCloseButtonHint);
    // 85% of the screen's width and 80% of its height, cut to whole pixels: 1632 by 864 on a
    // screen of 1920 by 1080.
    resize(int(Config::screenWidth * 0.85), int(Config::screenHeight * 0.8));

    ProductTable::setUp(ui->tableWidget,
                        {{"编号", 80}, {"服务次数", 80}, {"产品名称", 150}, {"产品类别", 100},
                         {"工厂编号", 100}, {"操作", 80}, {"更改", 80}},
                        4);
    ProductTable::setUp(ui->tableWidget_del,
                        {{"编号", 80}, {"产品名称", 150}, {"产品类别", 100}, {"工厂编号", 100}, {"操作", 80}});
    ProductTable::setUp(ui->tableWidget_new,
                        {{"编号", 80}, {"产品名称", 150}, {"产品类别", 100}, {"工厂编号", 100}, {"操作", 80},
                         {"更改", 80}, {"备注", 150}});
    // The list is shared through ProductData, and the click handlers append to it; each new window
    // starts it empty.
    ProductData::m_pendingPicNames.clear();
    setWindowTitle(QStringLiteral("增删改"));

    queryProducts();
    // The panel is built before its request goes out, because replyOrderPay writes into the labels
    // and the payment table made here.
    initInfoPanel();
    httpOrderPayInfo();
}

ChangeProducts::~ChangeProducts() {
    qCDebug(lcProducts) << "changeProducts delete";
    // The windows opened from here belong to this order's change: they close with it
    // (OwnedWindow::ClosesWithOpener). A catalogue window whose add is still unanswered
    // stays hidden until the answer has been handled, then goes by itself.
    delete ui;
}

AddNewProducts* ChangeProducts::addWindow() const {
    return m_addWindow;
}

// ---------------------------------------------------------------- the order information

void ChangeProducts::initInfoPanel() {
    m_orderTitle = new QLabel(QStringLiteral("订单信息："), ui->leftFrame);
    m_orderTitle->setProperty("secTitle", true);
    m_orderFrame = new QFrame(ui->leftFrame);
    initOrderLabels();
    m_payTitle = new QLabel(QStringLiteral("付款记录："), ui->leftFrame);
    m_payTitle->setProperty("secTitle", true);
    auto* line = new QFrame(ui->leftFrame);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_payTable = new QTableWidget(ui->leftFrame);
    ProductTable::setUp(m_payTable,
                        {{"付款类型", 150}, {"付款类别", 100}, {"金额", 150}, {"收款方式", 100}, {"时间", 200},
                         {"服务次数", 60}},
                        5);

    m_infoLayout = new QVBoxLayout(ui->leftFrame);
    m_infoLayout->addWidget(m_orderTitle);
    m_infoLayout->addWidget(m_orderFrame);
    m_infoLayout->addWidget(line);
    m_infoLayout->addSpacing(10);
    m_infoLayout->addWidget(m_payTitle);
    m_infoLayout->addSpacing(5);
    m_infoLayout->addWidget(m_payTable);
    // The selectors match the dynamic properties titleS and secTitle, which are set on the labels
    // before the sheet is applied. The value labels carry neither and get the plain 13px rule.
    ui->leftFrame->setStyleSheet(
        QStringLiteral("QLabel[titleS=\"true\"]{font-size:14px;font-weight:bold;}"
                       "QLabel{font-size:13px;}"
                       "QLabel[secTitle=\"true\"]{font-size:20px;}"));
}

void ChangeProducts::initOrderLabels() {
    m_orderGrid = new QGridLayout(m_orderFrame);
    const QList<PackageChange::InfoField>& fields = PackageChange::infoFields();
    // Both labels are made and listed even for a field that stays hidden, so that index i means
    // the same field in m_valueLabels, in infoFields and in the infoText call of replyOrderPay.
    for (int i = 0; i < fields.size(); ++i) {
        const PackageChange::InfoField& f = fields.at(i);
        auto* caption = new QLabel(QString::fromUtf8(f.caption), m_orderFrame);
        caption->setProperty("titleS", true);
        auto* value = new QLabel(m_orderFrame);
        // Keeps a value that happens to contain markup from being drawn as rich text.
        value->setTextFormat(Qt::PlainText);
        m_captionLabels.append(caption);
        m_valueLabels.append(value);
        if (!PackageChange::showsInfoField(i, Config::photoType)) {
            caption->hide();
            value->hide();
            continue;
        }
        // A field takes two grid columns, caption then value: one placed at column 2 fills 2 and
        // 3, so fields sharing a row must be at least two columns apart.
        m_orderGrid->addWidget(caption, f.row, f.column, Qt::AlignRight);
        m_orderGrid->addWidget(value, f.row, f.column + 1);
    }
}

void ChangeProducts::httpOrderPayInfo() {
    const FormBody body = PackageChange::orderInfoBody();
    qCDebug(lcProducts).noquote() << "url_get_orderPayInfo==" << FormBody::masked(Config::urlOrderInfo);
    qCDebug(lcProducts).noquote() << "postData==" << body.debugText();
    HttpRequest* request = HttpRequest::startNetRequest(Config::urlOrderInfo, body, true, this);
    connect(request, &HttpRequest::netSuccessInfo, this, &ChangeProducts::replyOrderPay);
}

void ChangeProducts::replyOrderPay(QJsonObject reply) {
    // A reply without an "order" object gives an empty one here, and every label is still set from
    // it.
    const QJsonObject order = reply.value(QLatin1String("order")).toObject();
    for (int i = 0; i < m_valueLabels.size(); ++i)
        m_valueLabels.at(i)->setText(PackageChange::infoText(i, order));
    // Appends instead of replacing: a second call would list the records of both replies.
    m_payRecords.append(PackageChange::readPayRecords(reply));
    fillPayTable();
}

void ChangeProducts::fillPayTable() {
    m_payTable->setRowCount(m_payRecords.size());
    for (int row = 0; row < m_payRecords.size(); ++row) {
        const OrderPayRecord& r = m_payRecords.at(row);
        // In the order of the headings set in initInfoPanel; a new column has to be added there,
        // here and in the loop's bound.
        const QString texts[] = {r.type, r.paytype, r.payfor, r.paymentname, r.createtime, r.servicetimes};
        for (int c = 0; c < 6; ++c)
            m_payTable->setItem(row, c, ProductTable::centred(texts[c]));
    }
}

// ---------------------------------------------------------------- the three lists

void ChangeProducts::queryProducts() {
    postDataFunc(PackageChange::listBody());
}

void ChangeProducts::postDataFunc(const FormBody& body) {
    QNetworkReply* reply =
        Net::postForm(this, Config::urlOrderGoods2, body, "url_query_order_allproduct==", "postData==");
    m_lists.send(reply, this, nullptr, [this](QNetworkReply* r) { queryCallBack(r); });
}

void ChangeProducts::queryCallBack(QNetworkReply* reply) {
    // Cleared before the check, so that a failed reload also ends the busy time; otherwise one
    // error would block every later change.
    m_changeBusy = false;
    QJsonObject obj;
    // On a failure the lists and tables stay as they were, still matching each other row by row.
    if (ReplyCheck::check(reply, QStringLiteral("查询错误："), &obj) != ReplyCheck::Ok)
        return;
    qCDebug(lcProducts).noquote() << "obj" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    const PackageChange::Lists lists = PackageChange::readLists(obj);
    m_packageProducts = lists.package;
    m_removedProducts = lists.removed;
    m_addedProducts = lists.added;
    fillTables();
}

// Redraws the three tables from the lists. Rows are reused between reloads, so every cell is
// written again, and a null item clears what another product left there: a row that had 删除 may now
// hold a sub-product.
void ChangeProducts::fillTables() {
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(m_packageProducts.size());
    for (int row = 0; row < m_packageProducts.size(); ++row) {
        const Product& p = m_packageProducts.at(row);
        // Decides both action cells of the row. A cell left without an item sends no itemClicked,
        // so an unchangeable row cannot start a change.
        const bool changeable = PackageChange::packageRowChangeable(p, Config::serviceTimes);
        put(table, row, PkgNumber, numberItem(p));
        put(table, row, PkgService, p.hasParent ? nullptr : ProductTable::centred(p.servicetime));
        put(table, row, PkgName, nameItem(p));
        put(table, row, PkgType, ProductTable::centred(p.goodtype));
        put(table, row, PkgFactory, ProductTable::centred(p.factorykeyx));
        put(table, row, PkgDelete, changeable ? action("删除") : nullptr);
        put(table, row, PkgReplace, changeable ? action("替换") : nullptr);
    }

    table = ui->tableWidget_del;
    table->setRowCount(m_removedProducts.size());
    for (int row = 0; row < m_removedProducts.size(); ++row) {
        const Product& p = m_removedProducts.at(row);
        put(table, row, DelNumber, numberItem(p));
        put(table, row, DelName, nameItem(p));
        put(table, row, DelType, ProductTable::centred(p.goodtype));
        put(table, row, DelFactory, ProductTable::centred(p.factorykeyx));
        // A sub-product gets no action of its own here, nor in the table of added products below.
        put(table, row, DelRecover, p.hasParent ? nullptr : action("恢复"));
    }

    table = ui->tableWidget_new;
    table->setRowCount(m_addedProducts.size());
    for (int row = 0; row < m_addedProducts.size(); ++row) {
        const Product& p = m_addedProducts.at(row);
        put(table, row, NewNumber, numberItem(p));
        put(table, row, NewName, nameItem(p));
        put(table, row, NewType, ProductTable::centred(p.goodtype));
        put(table, row, NewFactory, ProductTable::centred(p.factorykeyx));
        put(table, row, NewDelete, p.hasParent ? nullptr : action("删除"));
        put(table, row, NewReplace, p.hasParent ? nullptr : action("替换"));
        put(table, row, NewRemark, ProductTable::plain(p.remarks));
    }
}

// ---------------------------------------------------------------- clicks in the tables

void ChangeProducts::on_tableWidget_itemClicked(QTableWidgetItem* item) {
    const int row = item->row();
    if (row < 0 || row >= m_packageProducts.size())
        return;
    const Product& p = m_packageProducts.at(row);
    qCDebug(lcProducts) << "change serv num" << row << item->column();
    qCDebug(lcProducts) << p.goodname << p.hasParent << p.parentid;
    // Sub-products are turned away here as well, whatever their cells hold.
    if (p.hasParent)
        return;
    if (item->column() == PkgDelete) {
        // The id is passed on through the member: postDelOriProdFunc takes no argument and reads
        // m_oriGoodsId. The other two tables work the same way with m_delGoodsId and m_newGoodsId.
        m_oriGoodsId = p.id;
        ProductData::m_pendingPicNames.append(p.picpath);
        postDelOriProdFunc();
    } else if (item->column() == PkgReplace) {
        openReplaceWindow(p.id);
    }
}

void ChangeProducts::on_tableWidget_del_itemClicked(QTableWidgetItem* item) {
    const int row = item->row();
    // Recovering is this table's one action, so a click in another column ends here.
    if (row < 0 || row >= m_removedProducts.size() || item->column() != DelRecover)
        return;
    const Product& p = m_removedProducts.at(row);
    m_delGoodsId = p.id;
    ProductData::m_pendingPicNames.append(p.picpath);
    postRecoverDelProdFunc();
}

void ChangeProducts::on_tableWidget_new_itemClicked(QTableWidgetItem* item) {
    const int row = item->row();
    if (row < 0 || row >= m_addedProducts.size())
        return;
    const Product& p = m_addedProducts.at(row);
    switch (item->column()) {
        case NewDelete:
            m_newGoodsId = p.id;
            ProductData::m_pendingPicNames.append(p.picpath);
            postDelNewProdFunc();
            break;
        case NewReplace:
            openReplaceWindow(p.id);
            break;
        case NewRemark: {
            auto* editor =
                OwnedWindow::open(new ProductRequirement(nullptr), this, OwnedWindow::ClosesWithOpener);
            // The remark goes to this product, wherever a reload puts it meanwhile.
            editor->setProperty(kRemarkProductProperty, p.id);
            connect(editor, &ProductRequirement::productReq, this, &ChangeProducts::prodNewMarkAction);
            // The editor starts from the text in the cell, which showRemark keeps equal to the
            // product's remarks.
            editor->setRequirementInfo(ProductRequirement::TextOnlyMode, item->text(), QString(), QString(),
                                       QString(), QString(), QString(), false, false);
            editor->setWindowModality(Qt::ApplicationModal);
            editor->show();
            m_markEditor = editor;
            // Used by prodNewMarkAction when it is called without a sender. It is a position, not
            // an id, so it names whatever product is in that row at the time of the call.
            m_markRow = row;
            m_markColumn = item->column();
            break;
        }
        default:
            break;
    }
}

void ChangeProducts::openReplaceWindow(const QString& orderGoodsId) {
    // Set before the window is created, since the constructor call passes no id. The window is
    // application modal, so no click here can change the shared id while it is open.
    ProductData::m_replaceOid = orderGoodsId;
    auto* window = OwnedWindow::open(new ReplaceOldProduct(nullptr), this, OwnedWindow::ClosesWithOpener);
    connect(window, &ReplaceOldProduct::refreshNewProducts, this, &ChangeProducts::on_newProducts);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
}

// ---------------------------------------------------------------- the changes

void ChangeProducts::postChange(const QString& url, const FormBody& body, const char* urlLabel,
                                const char* bodyLabel) {
    // A click during an earlier change is dropped, not queued: a double click on 删除 posts one
    // deletion.
    if (m_changeBusy)
        return;
    m_changeBusy = true;
    QNetworkReply* reply = Net::postForm(this, url, body, urlLabel, bodyLabel);
    // With this as the context object, the connection ends with the window, and a late answer
    // cannot call into a destroyed one.
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryChangeProdCallBack(reply); });
}

void ChangeProducts::postDelOriProdFunc() {
    // 1 takes a package product out; postRecoverDelProdFunc sends 2 to the same address to bring
    // one back.
    postChange(Config::urlChangeGoods, PackageChange::changeBody(m_oriGoodsId, 1),
               "del/replace prod url:", "del/replace prod paras:");
}

void ChangeProducts::postRecoverDelProdFunc() {
    postChange(Config::urlChangeGoods, PackageChange::changeBody(m_delGoodsId, 2),
               "del/replace prod url1:", "del/replace prod paras1:");
}

void ChangeProducts::postDelNewProdFunc() {
    // An added product is deleted at an address of its own, with its own body, not through
    // urlChangeGoods.
    postChange(Config::urlDelGoods, PackageChange::deleteAddedBody(m_newGoodsId),
               "del/replace prod url:", "del/replace prod paras:");
}

void ChangeProducts::queryChangeProdCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("修改产品错误："), &obj);
    // obj is logged for these two outcomes, as a refusal also comes with a JSON answer; the others
    // go straight to the return below.
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcProducts).noquote()
            << "del prod Json111:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome != ReplyCheck::Ok) {
        // No reload follows a failed change, so nothing else would clear the flag.
        m_changeBusy = false;
        return;
    }
    // Busy until the reload's answer.
    queryProducts();
}

// Reached from the catalogue window and the replace window alike; both have posted their change
// themselves, so only the lists need reading again.
void ChangeProducts::on_newProducts() {
    queryProducts();
}

void ChangeProducts::on_newItemButton_clicked() {
    // Closing hides it; it deletes itself once no add of it is left unanswered.
    auto* window = OwnedWindow::open(new AddNewProducts(nullptr), this,
                                     OwnedWindow::ClosesWithOpener | OwnedWindow::EndsItself);
    // Unlike the replace window this one is not made modal, so the lists can reload behind it
    // while more products are added.
    connect(window, &AddNewProducts::refreshNewProducts, this, &ChangeProducts::on_newProducts);
    // Remembers the latest window only: after a second click addWindow() returns the second one.
    m_addWindow = window;
    window->show();
}

// ---------------------------------------------------------------- remarks

int ChangeProducts::addedRow(const QString& orderGoodsId) const {
    for (int row = 0; row < m_addedProducts.size(); ++row) {
        if (m_addedProducts.at(row).id == orderGoodsId)
            return row;
    }
    return -1;
}

void ChangeProducts::showRemark(const QString& orderGoodsId, const QString& remark) {
    const int row = addedRow(orderGoodsId);
    if (row < 0 || row >= ui->tableWidget_new->rowCount())
        return;
    // List and cell change together, because the list supplies the text to go back to and the cell
    // the text the next editor opens with.
    m_addedProducts[row].remarks = remark;
    put(ui->tableWidget_new, row, NewRemark, ProductTable::plain(remark));
}

void ChangeProducts::prodNewMarkAction(QString remark) {
    // The product the sending editor was opened for; a direct call edits the
    // remembered cell's product.
    QString id;
    // sender() is null in a direct call. A sender without the property gives an empty id, and
    // nothing is posted.
    if (const QObject* editor = sender())
        id = editor->property(kRemarkProductProperty).toString();
    else if (m_markRow >= 0 && m_markRow < m_addedProducts.size())
        id = m_addedProducts.at(m_markRow).id;
    if (id.isEmpty())
        return;
    // The earlier text has to be read before showRemark overwrites it; the new one is shown at
    // once, without waiting for the answer.
    const int row = addedRow(id);
    const QString earlier = row >= 0 ? m_addedProducts.at(row).remarks : QString();
    showRemark(id, remark);

    HttpRequest* request = HttpRequest::startNetRequest(Config::urlUpdateGoodRemarks,
                                                        PackageChange::remarkBody(id, remark), false, this);
    // Whether the service took the remark: a refusal, a network error and an answer
    // that is no JSON object all leave the request without a "1".
    auto accepted = std::make_shared<bool>(false);
    connect(request, &HttpRequest::netSuccessInfo, this, [this, accepted](QJsonObject reply) {
        *accepted = ReplyCheck::isSuccess(reply);
        replyAddNewMark(reply);
    });
    // The request's destruction serves as its end, whatever the outcome, so the undo does not
    // depend on a success signal. The flag is shared because both lambdas outlive this method: the
    // first sets it, this one reads it.
    connect(request, &QObject::destroyed, this,
            [this, accepted, id, remark, earlier]() { remarkAnswered(id, remark, earlier, *accepted); });
}

void ChangeProducts::replyAddNewMark(QJsonObject reply) {
    // Success needs no message, as the remark is already in the cell. A refusal is only reported
    // here; remarkAnswered puts the old text back.
    if (ReplyCheck::isSuccess(reply))
        return;
    MsgBox::information(this, QStringLiteral("提交失败"), QStringLiteral("添加备注失败，请重新尝试！"),
                        QMessageBox::Ok);
}

// Undoes a remark the service did not take. With "a" changed to "b" and refused, the cell returns
// to "a"; if it was changed on to "c" meanwhile, the refusal of "b" finds "c" and leaves it.
void ChangeProducts::remarkAnswered(const QString& orderGoodsId, const QString& remark,
                                    const QString& earlier, bool accepted) {
    if (accepted)
        return;
    // A later edit of the same remark is left alone.
    const int row = addedRow(orderGoodsId);
    if (row < 0 || m_addedProducts.at(row).remarks != remark)
        return;
    showRemark(orderGoodsId, earlier);
}

// ---------------------------------------------------------------- the hand-over

void ChangeProducts::on_confirmButton_clicked() {
    m_allProducts = PackageChange::confirmedProducts({m_packageProducts, m_removedProducts, m_addedProducts});
    // Set before close(), which runs closeEvent: without it the products would be handed over a
    // second time.
    m_handedOver = true;
    emit changeAllProducts(m_allProducts);
    close();
}

void ChangeProducts::closeEvent(QCloseEvent* event) {
    // Every change was posted when it was made: a window closed in another way than by
    // 确认 hands over the same.
    if (!m_handedOver) {
        // Set before the signal, so that a slot closing this window again does not cause a second
        // hand-over.
        m_handedOver = true;
        m_allProducts =
            PackageChange::confirmedProducts({m_packageProducts, m_removedProducts, m_addedProducts});
        emit changeAllProducts(m_allProducts);
    }
    event->accept();
}
