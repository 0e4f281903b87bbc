/*
 * Shows the open order's addresses in a table and sends the requests that set the default, delete
 * an address or assign one to the products. getProvinceInfo loads the list, getProvinceCallBack
 * stores it in addresses and fillTable draws it, so that row i of the model is entry i of
 * addresses. Clicks go through tabSelectRow, which acts by the title of the clicked column. The
 * chosen row is worked out again from m_chosenId at each load, while isSubmitting turns away table
 * clicks and submits during a set-default or assignment request. The opener must fill productNames
 * and productIds before it calls setTitleText.
 */
#include "setexpressaddress.h"

#include "config.h"
#include "expressui.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "settingemsdialog.h"
#include "ui_setexpressaddress.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardItemModel>

namespace {

QStandardItem* linkItem(const QString& text) {
    auto* item = new QStandardItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    item->setForeground(QColor(30, 144, 255));
    return item;
}

void warn(const QString& title, const QString& text) {
    MsgBox::information(nullptr, title, text, QMessageBox::Yes, QMessageBox::Yes);
}

void about(const QString& title, const QString& text) {
    MsgBox::show(nullptr, QMessageBox::NoIcon, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

// tabSelectRow compares these with the column titles of initTable, so both must stay the same
// text; the edit and delete titles also serve as link text in fillTable.
const QString kTitleDefault = QStringLiteral("设为默认");
const QString kTitleEdit = QStringLiteral("编辑");
const QString kTitleDelete = QStringLiteral("删除");

}  // namespace

SetExpressAddress::SetExpressAddress(QWidget* parent)
    : QDialog(parent), ui(new Ui::SetExpressAddress), model(new QStandardItemModel(this)) {
    ui->setupUi(this);
    init();
}

SetExpressAddress::~SetExpressAddress() {
    delete ui;
}

void SetExpressAddress::init() {
    isSubmitting = false;
    initTable();
    getProvinceInfo();
}

void SetExpressAddress::initTable() {
    // The order here fixes the column numbers that fillTable and the later redraws write to: 0 is
    // the choice, 1 the default mark, 6 and 7 the links.
    columns = ExpressUi::columns({{"选择", 40},
                                  {"设为默认", 60},
                                  {"收件人姓名", 150},
                                  {"收件人电话", 150},
                                  {"邮编", 150},
                                  {"地址", 200},
                                  {"编辑", 100},
                                  {"删除", 100}});
    ExpressUi::setUpTable(ui->tableView, model, columns);
    connect(ui->tableView, &QTableView::clicked, this, &SetExpressAddress::tabSelectRow);
}

void SetExpressAddress::setTitleText() {
    QStringList names;
    // The title is rich text, so a name holding an ampersand or angle bracket has to be escaped or
    // it would be taken for markup.
    for (const QString& n : productNames)
        names << n.toHtmlEscaped();
    ui->lb_title->setText(
        QStringLiteral("<html><head/><body><p>为 <span style=\" color:#ff0000;\">%1</span>，"
                       "选择快递信息。</p></body></html>")
            .arg(names.join(QLatin1Char(','))));
    ui->lb_title->setWordWrap(true);
}

void SetExpressAddress::refreshExpData() {
    getProvinceInfo();
}

void SetExpressAddress::getProvinceInfo() {
    QNetworkReply* reply = Net::postForm(this, Config::urlGetOrderAddress, ExpressData::orderAddressFields(),
                                         "req province url:", "req province paras:");
    // A list asked again (after a save, a delete or an assignment) is shown only as its
    // latest answer: an older one coming last never replaces it.
    m_list.send(reply, this, nullptr, [this](QNetworkReply* r) { getProvinceCallBack(r); });
}

void SetExpressAddress::getProvinceCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    // On a failed check the old addresses and rows stay; a good reply without the list empties
    // both.
    if (ReplyCheck::check(reply, QStringLiteral("查询快递信息错误："), &obj) != ReplyCheck::Ok)
        return;
    addresses = ExpressData::readAddresses(obj.value(QStringLiteral("orderaddress_list")).toArray());
    fillTable();
}

void SetExpressAddress::fillTable() {
    model->removeRows(0, model->rowCount());
    // The id is set again from the row found. If "7" was chosen but is gone and the default is in
    // row 2, chosenRow becomes 2 and m_chosenId that row's id, so the next load keeps the same
    // address.
    chosenRow = ExpressData::chosenRowAfterLoad(addresses, m_chosenId);
    m_chosenId = chosenRow >= 0 ? addresses.at(chosenRow).value("id") : QString();
    for (int i = 0; i < addresses.size(); ++i) {
        const ExpressAddress& a = addresses.at(i);
        const bool free = ExpressData::isFree(a);
        model->setItem(i, 0, ExpressUi::markItem(i == chosenRow));
        model->setItem(i, 1, ExpressUi::markItem(ExpressData::isDefault(a)));
        model->setItem(i, 2, new QStandardItem(a.value("name")));
        model->setItem(i, 3, new QStandardItem(a.value("phone")));
        model->setItem(i, 4, new QStandardItem(a.value("postcode")));
        model->setItem(i, 5, new QStandardItem(ExpressData::fullAddress(a)));
        // An address in use gets an empty cell here, but the cell can still be clicked, so
        // tabSelectRow tests isFree again.
        model->setItem(i, 6, linkItem(free ? kTitleEdit : QString()));
        model->setItem(i, 7, linkItem(free ? kTitleDelete : QString()));
    }
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
}

// Row and id are set together, since submit goes by the row and a reload by the id.
void SetExpressAddress::choose(int row) {
    chosenRow = row;
    m_chosenId = row >= 0 ? addresses.at(row).value("id") : QString();
    drawChoiceColumn();
}

void SetExpressAddress::drawChoiceColumn() {
    // Rewrites the mark of every row, which clears the earlier one; setItem deletes the item it
    // replaces.
    for (int i = 0; i < model->rowCount(); ++i)
        model->setItem(i, 0, ExpressUi::markItem(i == chosenRow));
}

void SetExpressAddress::holdWhileRunning(HttpRequest* request) {
    isSubmitting = true;
    // A reply that is JSON but no object ends the request with neither signal; the
    // request object's end releases the guard then too (unless a later request holds it).
    const int serial = ++m_guardSerial;
    // If request 1 is destroyed after request 2 took the guard, serial 1 no longer equals
    // m_guardSerial, now 2, and the guard stays held.
    connect(request, &QObject::destroyed, this, [this, serial]() {
        if (serial == m_guardSerial)
            isSubmitting = false;
    });
    connect(request, &HttpRequest::netErrorInfo, this, &SetExpressAddress::netErrorInfo);
}

void SetExpressAddress::tabSelectRow(QModelIndex index) {
    if (isSubmitting) {
        warn(QStringLiteral("温馨提示"), QStringLiteral("正在提交数据，请稍后..."));
        return;
    }
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= addresses.size() || index.column() >= columns.size())
        return;
    const QString title = columns.at(index.column()).value("title");
    const ExpressAddress a = addresses.at(row);
    const QString addressId = a.value("id");

    // This column returns before choose(), so setting a default leaves the chosen row alone.
    if (title == kTitleDefault) {
        defaultRow = row;
        // The reply is matched by this id, as the list may have been reloaded and its rows moved
        // by then.
        m_defaultId = addressId;
        FormBody body = FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::CompanyId,
                                            OrderField::OrderPhotoId, OrderField::OrderId});
        body.add("id", addressId);
        HttpRequest* req = HttpRequest::startNetRequest(Config::urlSetOrderAddressIsOn, body, false, this);
        holdWhileRunning(req);
        connect(req, &HttpRequest::netSuccessInfo, this, &SetExpressAddress::setAddressDefaultCallBack);
        return;
    }

    choose(row);
    if (title == kTitleEdit) {
        if (ExpressData::isFree(a))
            openEditor(a);
    } else if (title == kTitleDelete) {
        if (!ExpressData::isFree(a))
            return;
        FormBody body = FormBody::forOrder({OrderField::Token});
        body.add("id", addressId)
            .add(OrderField::OrderPhotoId)
            .add(OrderField::ShopId)
            .add(OrderField::CompanyId);
        HttpRequest* req = HttpRequest::startNetRequest(Config::urlDelOrderAddress, body, false, this);
        connect(req, &HttpRequest::netErrorInfo, this, &SetExpressAddress::netErrorInfo);
        // The delete click chose this row itself, so the ids match here unless the choice has
        // moved on since, in which case it is kept. With the choice cleared, submit warns until a
        // reload finds a default address or the user picks a row.
        connect(req, &HttpRequest::netSuccessInfo, this, [this, addressId](QJsonObject obj) {
            // The deleted address is no choice any more, even before the reload shows it gone.
            if (ReplyCheck::isSuccess(obj) && m_chosenId == addressId) {
                chosenRow = -1;
                m_chosenId.clear();
                drawChoiceColumn();
            }
            deleteAddressCallBack(obj);
        });
    }
}

void SetExpressAddress::openEditor(const ExpressAddress& a) {
    auto* editor = OwnedWindow::open(new SettingEMSDialog(nullptr), this);
    connect(editor, &SettingEMSDialog::submitsuccess, this, &SetExpressAddress::refreshExpData);
    editor->id = a.value("id");
    editor->name = a.value("name");
    editor->phone = a.value("phone");
    editor->postcode = a.value("postcode");
    editor->address = a.value("address");
    // An id that is empty or "0" is not copied, so the editor keeps its own initial value for that
    // area.
    if (ExpressData::isAreaSet(a.value("provinceid")))
        editor->provinceid = a.value("provinceid");
    if (ExpressData::isAreaSet(a.value("cityid")))
        editor->cityid = a.value("cityid");
    if (ExpressData::isAreaSet(a.value("countyid")))
        editor->countyid = a.value("countyid");
    editor->setModal(true);
    editor->show();
    editor->fillForm();
}

void SetExpressAddress::on_pb_addexp_clicked() {
    auto* editor = OwnedWindow::open(new SettingEMSDialog(nullptr), this);
    connect(editor, &SettingEMSDialog::submitsuccess, this, &SetExpressAddress::refreshExpData);
    editor->setModal(true);
    editor->show();
}

void SetExpressAddress::on_pb_submit_clicked() {
    // chosenRow is -1 while nothing is chosen, and at() below needs a row inside the list.
    if (chosenRow < 0 || chosenRow >= addresses.size()) {
        warn(QStringLiteral("警告"), QStringLiteral("请选择快递信息"));
        return;
    }
    if (isSubmitting) {
        warn(QStringLiteral("警告"), QStringLiteral("提交中，请勿重复提交..."));
        return;
    }
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::CompanyId,
                                        OrderField::OrderPhotoId, OrderField::OrderId});
    // The product ids go as one field, for example "11,12" for two products.
    body.add("order_address_id", addresses.at(chosenRow).value("id"))
        .add("ordergoodsids", productIds.join(QLatin1Char(',')));
    qCDebug(lcExpress).noquote() << "为产品添加地址提交 Url:"
                                 << FormBody::masked(Config::urlAddOrderGoodsAddress);
    qCDebug(lcExpress).noquote() << "为产品添加地址提交 city Paras:"
                                 << FormBody::masked(QString::fromUtf8(body.toByteArray()));
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlAddOrderGoodsAddress, body, false, this);
    holdWhileRunning(req);
    connect(req, &HttpRequest::netSuccessInfo, this, &SetExpressAddress::setProExpAddress);
}

// Frees the guard so the user can try again after a network failure.
void SetExpressAddress::netErrorInfo(QString errStr) {
    Q_UNUSED(errStr);
    isSubmitting = false;
}

void SetExpressAddress::setAddressDefaultCallBack(QJsonObject obj) {
    // Cleared before the result is looked at, so a refused request can be tried again too.
    isSubmitting = false;
    if (!ReplyCheck::isSuccess(obj)) {
        warn(QStringLiteral("警告"), obj.value(QStringLiteral("message")).toString());
        return;
    }
    // Updates the held list and the mark column in place instead of loading again; the address
    // with m_defaultId gets "1" and the others "0", so an older default loses its mark.
    for (int i = 0; i < addresses.size(); ++i) {
        const bool on = addresses.at(i).value("id") == m_defaultId;
        addresses[i].insert("ison", on ? QStringLiteral("1") : QStringLiteral("0"));
        if (i < model->rowCount())
            model->setItem(i, 1, ExpressUi::markItem(on));
    }
    about(QStringLiteral("温馨提示"), obj.value(QStringLiteral("message")).toString());
}

void SetExpressAddress::deleteAddressCallBack(QJsonObject obj) {
    // A refusal leaves the list and the choice untouched.
    if (!ReplyCheck::isSuccess(obj)) {
        warn(QStringLiteral("警告"), obj.value(QStringLiteral("message")).toString());
        return;
    }
    getProvinceInfo();
    about(QStringLiteral("温馨提示"), obj.value(QStringLiteral("message")).toString());
}

void SetExpressAddress::setProExpAddress(QJsonObject citysObj) {
    isSubmitting = false;
    if (!ReplyCheck::isSuccess(citysObj)) {
        warn(QStringLiteral("警告"), citysObj.value(QStringLiteral("message")).toString());
        return;
    }
    about(QStringLiteral("温馨提示"), citysObj.value(QStringLiteral("message")).toString());
    // This window reloads its own list, and the signal makes SetProExpress load its products
    // again.
    getProvinceInfo();
    emit emit_reloadpro();
}
