/*
 * Lists the open order's products and lets the user check some of them, either to assign an
 * express address or to set them to pick-up in person. getProDatas loads, queryProDatasCallBack
 * stores the rows here and in ProductData, and fillTable draws them. checkedRows holds row numbers
 * as text, which fit only the products they were taken from, so fillTable clears it at each load.
 * Both ways of delivery end the same: on success deliveryChanged is emitted and the products are
 * loaded again. The address itself is picked in a SetExpressAddress window, which reports back by
 * signal.
 */
#include "setproexpress.h"

#include "columnfit.h"
#include "config.h"
#include "deliveryproducts.h"
#include "expressui.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "products/productdata.h"
#include "products/productrows.h"
#include "setexpressaddress.h"
#include "ui_setproexpress.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardItemModel>

namespace {

QStandardItem* redItem(const QString& text, bool red) {
    auto* item = new QStandardItem(text);
    if (red)
        item->setForeground(QColor(255, 0, 0));
    return item;
}

}  // namespace

SetProExpress::SetProExpress(QWidget* parent)
    : QDialog(parent), ui(new Ui::SetProExpress), model(new QStandardItemModel(this)) {
    ui->setupUi(this);
    init();
}

SetProExpress::~SetProExpress() {
    delete ui;
}

void SetProExpress::init() {
    initTable();
    getProDatas();
}

void SetProExpress::initTable() {
    // The order of the titles fixes the column numbers written out in fillTable and fitColumns; a
    // column put in the middle shifts those after it in both.
    columns = ExpressUi::columns(
        {{"选择", 40},       {"编号", 150},       {"名称", 150},       {"类别", 60},
         {"工厂编号", 60},   {"取件方式", 60},    {"收件人姓名", 100}, {"收件人电话", 100},
         {"收件人邮编", 80}, {"收件人地址", 150}, {"数量", 40},        {"库存", 40},
         {"P数", 40},        {"加P数", 40},       {"张数", 40},        {"制作要求", 150},
         {"加急", 40},       {"发件", 40},        {"替换备注", 150},   {"授权备注(对外)", 150}});
    ExpressUi::setUpTable(ui->tableView, model, columns);
    // A view does not own its delegate, so the view is given as its parent to have it deleted
    // along with it.
    ui->tableView->setItemDelegate(new CutTextToolTipDelegate(ui->tableView));
    connect(ui->tableView, &QTableView::clicked, this, &SetProExpress::tabSelectRow);
}

void SetProExpress::getProDatas() {
    // The same order goods request as the products panel's; only the latest load's
    // answer is read.
    QNetworkReply* reply = Net::postForm(this, Config::urlOrderGoods, ProductRequests::orderGoods(),
                                         "prod info url:", "prod info paras:");
    m_load.send(reply, this, nullptr, [this](QNetworkReply* r) { queryProDatasCallBack(r); });
}

void SetProExpress::queryProDatasCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    // A failed check leaves the rows, the checks and ProductData as they were.
    if (ReplyCheck::check(reply, QStringLiteral("查询产品信息错误："), &obj) != ReplyCheck::Ok)
        return;
    products = DeliveryProducts::read(obj.value(QStringLiteral("order")).toObject());
    // The products panel's 打印 and 缩略图 choices stay with the products still listed.
    QList<Product> all = products;
    // Has to run before m_products is replaced, as the old list is where the choices come from;
    // m_submitProducts is then derived from the new list.
    ProductRows::keepPrintChoices(all, ProductData::m_products);
    ProductData::m_products = all;
    ProductData::m_submitProducts = ProductData::printedProducts(ProductData::m_products);
    fillTable();
}

void SetProExpress::fillTable() {
    model->removeRows(0, model->rowCount());
    // The checks refer to rows of the list just replaced; a kept "5" could name another product or
    // none.
    checkedRows.clear();
    for (int i = 0; i < products.size(); ++i) {
        const Product& p = products.at(i);
        const bool pages = ProductRows::showsPageCounts(p);
        // Text other than "0" counts as urgent, empty text included; sub-products never do.
        const bool urgent = !p.hasParent && p.isurgent != QLatin1String("0");
        // Sub-products get no box at all, while a product already at the factory shows an
        // unchecked one that tabSelectRow will not change.
        if (!p.hasParent)
            model->setItem(i, 0, ExpressUi::markItem(false));
        model->setItem(i, 1, new QStandardItem(p.number));
        model->setItem(i, 2, new QStandardItem(ProductRows::nameText(p)));
        model->setItem(i, 3, new QStandardItem(p.goodtype));
        model->setItem(i, 4, new QStandardItem(p.factorykeyx));
        model->setItem(i, 5, new QStandardItem(p.isems ? QStringLiteral("快递") : QStringLiteral("自取")));
        // The recipient cells stay blank for a pick-up product, even if its orderaddress holds
        // text.
        model->setItem(i, 6, new QStandardItem(p.isems ? p.orderaddress.name : QString()));
        model->setItem(i, 7, new QStandardItem(p.isems ? p.orderaddress.phone : QString()));
        model->setItem(i, 8, new QStandardItem(p.isems ? p.orderaddress.postcode : QString()));
        model->setItem(i, 9, new QStandardItem(p.isems ? DeliveryProducts::addressText(p) : QString()));
        model->setItem(i, 10, new QStandardItem(p.goodamount));
        model->setItem(i, 11, new QStandardItem(p.stock));
        model->setItem(i, 12, new QStandardItem(pages ? p.goodpnumber : QString()));
        model->setItem(i, 13, new QStandardItem(pages ? p.p_num : QString()));
        model->setItem(i, 14, new QStandardItem(pages ? p.goodpagenumber : QString()));
        model->setItem(i, 15, redItem(p.descr, urgent));
        model->setItem(i, 16,
                       new QStandardItem(p.hasParent ? QString()
                                         : urgent    ? QStringLiteral("是")
                                                     : QStringLiteral("否")));
        model->setItem(
            i, 17,
            redItem(p.isSentToFactory ? QStringLiteral("是") : QStringLiteral("否"), p.isSentToFactory));
        model->setItem(i, 18, new QStandardItem(p.source_remarks));
        model->setItem(i, 19, new QStandardItem(p.auth_remark));
    }
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    fitColumns();
}

void SetProExpress::fitColumns() {
    static const QList<int> freeText{2, 15, 18, 19};
    QTableView* view = ui->tableView;
    for (int c = 0; c < columns.size(); ++c) {
        // Free text columns are capped at their configured width: with width 150 at scale 1, a
        // need of 400 gives 150 and a need of 90 gives 90. The other columns take what they need,
        // the address column included.
        int width = ColumnFit::neededWidth(view, c);
        if (freeText.contains(c))
            width = qMin(width, int(columns.at(c).value(QStringLiteral("width")).toInt() * g_uiScale));
        view->setColumnWidth(c, width);
    }
}

void SetProExpress::setMark(int row, bool checked) {
    model->setItem(row, 0, ExpressUi::markItem(checked));
}

void SetProExpress::tabSelectRow(QModelIndex index) {
    const int row = index.row();
    // A click in any column counts, and rows that cannot be checked ignore it, so checkedRows
    // holds only checkable rows.
    if (!index.isValid() || row < 0 || row >= products.size() ||
        !DeliveryProducts::isCheckable(products.at(row)))
        return;
    const QString key = QString::number(row);
    // removeOne is false when the row was not checked: the first click on row 3 adds "3", the
    // second takes it out.
    if (checkedRows.removeOne(key)) {
        setMark(row, false);
    } else {
        checkedRows.append(key);
        setMark(row, true);
    }
}

void SetProExpress::on_pb_all_sel_clicked() {
    // Starting from an empty list keeps a row already checked by hand from being entered twice.
    checkedRows.clear();
    for (int i = 0; i < products.size(); ++i) {
        if (!DeliveryProducts::isCheckable(products.at(i)))
            continue;
        setMark(i, true);
        checkedRows.append(QString::number(i));
    }
}

void SetProExpress::on_pb_cancel_allsel_clicked() {
    checkedRows.clear();
    for (int i = 0; i < products.size(); ++i) {
        // Skipping the others matters for sub-products: setMark would give them a box that
        // fillTable left out.
        if (DeliveryProducts::isCheckable(products.at(i)))
            setMark(i, false);
    }
}

void SetProExpress::on_pb_express_clicked() {
    if (checkedRows.isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("温馨提示"), QStringLiteral("请选择产品"),
                            QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    QStringList names;
    QStringList ids;
    // One loop fills both lists, so a name and an id at the same position belong together; the
    // order is that of checking, not of the rows.
    for (const QString& row : qAsConst(checkedRows)) {
        const Product& p = products.at(row.toInt());
        names << p.goodname;
        ids << p.id;
    }
    auto* book = OwnedWindow::open(new SetExpressAddress(nullptr), this);
    connect(book, &SetExpressAddress::emit_reloadpro, this, &SetProExpress::slt_proReload);
    book->setModal(true);
    // The names have to be in place before setTitleText, which reads them; the address load was
    // already started by the window's constructor.
    book->productNames = names;
    book->productIds = ids;
    book->show();
    book->setTitleText();
}

void SetProExpress::slt_proReload() {
    // The address book assigned an address: the products are now sent by express.
    emit deliveryChanged();
    getProDatas();
}

void SetProExpress::on_pb_oneself_clicked() {
    QStringList ids;
    for (const QString& row : qAsConst(checkedRows))
        ids << products.at(row.toInt()).id;
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::CompanyId,
                                        OrderField::OrderPhotoId, OrderField::OrderId});
    body.add("ordergoodsids", ids.join(QLatin1Char(',')));
    // One request at a time: the button comes back once the request has ended, with a
    // reply of any kind or without one.
    ui->pb_oneself->setEnabled(false);
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlSetOrderGoodsEms, body, false, this);
    connect(req, &HttpRequest::netSuccessInfo, this, &SetProExpress::setOneselfPickUpCallBack);
    connect(req, &QObject::destroyed, this, [this]() { ui->pb_oneself->setEnabled(true); });
}

void SetProExpress::setOneselfPickUpCallBack(QJsonObject obj) {
    const QString message = obj.value(QStringLiteral("message")).toString();
    // A refusal leaves the products and the checks alone, so the same selection can be sent again.
    if (!ReplyCheck::isSuccess(obj)) {
        MsgBox::information(nullptr, QStringLiteral("警告"), message, QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    MsgBox::show(nullptr, QMessageBox::NoIcon, QStringLiteral("成功"), message, QMessageBox::Ok,
                 QMessageBox::Ok);
    emit deliveryChanged();
    getProDatas();
}
