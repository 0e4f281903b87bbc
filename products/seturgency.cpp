#include "seturgency.h"

#include "Calendar/schedulewidget.h"
#include "config.h"
#include "core/logging.h"
#include "httprequest.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "productdata.h"
#include "productrows.h"
#include "producttable.h"
#include "ui_seturgency.h"
#include "urgencyrules.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QJsonDocument>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPalette>
#include <QShortcut>
#include <QTableWidget>

namespace {

enum Column { ColUrgent = 0, ColNumber, ColName, ColType, ColAmount, ColPages, ColRequirement };

QString windowTitleText() {
    return QStringLiteral("设置加急");
}

// Shows the date field's text in a font in which all of it fits the field's fixed
// width (a date with its slot is wider than the form's font allows), never larger
// than the form's font.
void showFieldText(QLineEdit* field, const QString& text) {
    QFont font = field->parentWidget()->font();
    const int room = field->contentsRect().width() - 8;  // the frame's and the text's margins
    while (font.pointSizeF() > 6 && QFontMetrics(font).horizontalAdvance(text) > room)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    field->setFont(font);
    field->setText(text);
    field->setCursorPosition(0);
}

}  // namespace

SetUrgency::SetUrgency(QWidget* parent) : QWidget(parent, Qt::WindowFlags()), ui(new Ui::SetUrgency) {
    ui->setupUi(this);
    ui->pushButton->setStyleSheet(QStringLiteral("QPushButton{border-radius:5px;border-width:0px;}"));

    ProductTable::setUp(ui->tableWidget, {{"加急", 40}, {"编号", 80}, {"名称", 150}, {"类别", 80}, {"数量", 80},
                                          {"P数", 60}, {"制作要求", 220}});
    setWindowTitle(windowTitleText());

    // Until the window's own load arrives its list is the panel's, and the button is
    // labelled from it once.
    m_products = ProductData::m_products;
    ui->allUrgencyButton->setText(Urgency::allButtonText(UrgencyState::Value(urgencyState())));

    QPalette palette = ui->label->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    ui->label->setPalette(palette);

    queryProducts();
    postQueryOrderInfo();

    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    m_returnShortcut->setContext(Qt::WindowShortcut);
    connect(m_returnShortcut, &QShortcut::activated, this, &SetUrgency::on_confirmButton_clicked);
}

SetUrgency::~SetUrgency() {
    // A calendar opened for this window has nobody to answer any more: it closes with
    // the window (OwnedWindow::ClosesWithOpener).
    delete ui;
}

// ---------------------------------------------------------------- the two loads

void SetUrgency::queryProducts() {
    QNetworkReply* reply = Net::postForm(this, Config::urlOrderGoods, ProductRequests::orderGoods(),
                                         "urgent req prods url:", "urgent req prods paras:");
    m_productQuery.send(reply, this, nullptr, [this](QNetworkReply* r) { queryCallBack(r); });
}

void SetUrgency::postQueryOrderInfo() {
    QNetworkReply* reply = Net::postForm(this, Config::urlOrderDetail, Urgency::orderDetail(),
                                         "urgent req orders url:", "urgent req orders paras:");
    // The kept date answers only while the user has not chosen another.
    m_detailQuery.send(
        reply, this, [this]() { return !m_datePicked; },
        [this](QNetworkReply* r) { queryOrderInfoCallBack(r); });
}

void SetUrgency::queryCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("查询产品信息错误："), &obj) != ReplyCheck::Ok)
        return;
    qCDebug(lcProducts).noquote() << "prod Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    QList<Product> products = Urgency::readProducts(obj);
    // An empty list leaves the table and the window's list as they are.
    if (products.isEmpty())
        return;
    // What the user marked while the list was on its way stands.
    Urgency::replay(products, m_edits);
    fillTable(products);
}

void SetUrgency::queryOrderInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("查询订单信息错误："), &obj) != ReplyCheck::Ok)
        return;
    const QJsonObject order = obj.value(QLatin1String("order")).toObject();
    const QJsonObject area = order.value(QLatin1String("urgentdatearea")).toObject();
    m_urgentDate = order.value(QLatin1String("isurgenttime")).toString();
    m_urgentAreaText = area.value(QLatin1String("timeTxt")).toString();
    m_urgentAreaId = area.value(QLatin1String("timeId")).toString();
    showFieldText(ui->lineEdit, Urgency::dateFieldText(m_urgentDate, m_urgentAreaText));
}

// ---------------------------------------------------------------- the list and the table

void SetUrgency::fillTable(QList<Product> products) {
    m_products = products;
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(m_products.size());
    for (int row = 0; row < m_products.size(); ++row) {
        const Product& p = m_products.at(row);
        auto* box = ProductTable::centred(QString());
        box->setCheckState(p.isurgent == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
        // A product sent to the factory shows its box but cannot be toggled.
        if (p.isSentToFactory)
            box->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        table->setItem(row, ColUrgent, box);
        table->setItem(row, ColNumber, ProductTable::centred(p.number));
        table->setItem(row, ColName, ProductTable::plain(p.goodname));
        table->setItem(row, ColType, ProductTable::centred(p.goodtype));
        table->setItem(row, ColAmount, ProductTable::centred(p.amount));
        table->setItem(row, ColPages, ProductTable::centred(p.goodpnumber));
        table->setItem(row, ColRequirement, ProductTable::plain(p.descr));
    }
}

int SetUrgency::urgencyState() {
    const UrgencyState::Value state = urgencyStateOf(m_products, &m_urgentIds);
    if (state == UrgencyState::None)
        qCDebug(lcProducts) << "urgentID_nil" << m_urgentIds;
    else if (state == UrgencyState::All)
        qCDebug(lcProducts) << "urgentID_all" << m_urgentIds;
    else
        qCDebug(lcProducts) << "urgentID_some" << m_urgentIds;
    qCDebug(lcProducts) << "urgengcy state:" << state;
    return state;
}

void SetUrgency::on_allUrgencyButton_clicked() {
    // The label follows the state before the click: products sent to the factory keep
    // their value, so the list may still be only partly urgent afterwards.
    const bool mark = urgencyState() != UrgencyState::All;
    ui->allUrgencyButton->setText(Urgency::allButtonText(mark ? UrgencyState::All : UrgencyState::None));
    m_edits.append({QString(), mark});
    QList<Product> products = m_products;
    Urgency::markAll(products, mark);
    fillTable(products);
}

void SetUrgency::on_tableWidget_itemClicked(QTableWidgetItem* item) {
    if (!item || item->column() != ColUrgent)
        return;
    const int row = item->row();
    if (row < 0 || row >= m_products.size() || m_products.at(row).isSentToFactory)
        return;
    // The table has already applied the click to the box.
    const bool urgent = item->checkState() == Qt::Checked;
    m_products[row].isurgent = urgent ? QStringLiteral("1") : QStringLiteral("0");
    m_edits.append({m_products.at(row).id, urgent});
    ui->allUrgencyButton->setText(Urgency::allButtonText(UrgencyState::Value(urgencyState())));
}

// ---------------------------------------------------------------- the calendar

void SetUrgency::on_pushButton_clicked() {
    m_scheduleDialog = OwnedWindow::open(
        new ScheduleDialog(true, Config::urlGetDateDutyGetPhoto, Config::urlGetDateDutyGetPhotoarea2,
                           m_urgentDate, m_urgentAreaText, m_urgentAreaId, QStringLiteral("最大取件量"),
                           nullptr),
        this, OwnedWindow::ClosesWithOpener);
    m_scheduleDialog->setWindowModality(Qt::ApplicationModal);
    m_scheduleDialog->show();
    m_scheduleDialog->activateWindow();
    connect(m_scheduleDialog.data(), &ScheduleDialog::selectedScehduleSgnl, this,
            &SetUrgency::selJiajiSchedule);
}

void SetUrgency::selJiajiSchedule(TimeSchedule schedule) {
    // The user's date stands: a kept date still on its way is no longer wanted.
    m_datePicked = true;
    m_detailQuery.drop();
    m_urgentDate = schedule.date;
    m_urgentAreaText = schedule.name;
    m_urgentAreaId = schedule.id;
    showFieldText(ui->lineEdit, Urgency::dateFieldText(m_urgentDate, m_urgentAreaText));
    if (m_urgentDate.isEmpty() && m_urgentAreaId.isEmpty()) {
        // The calendar's "清除": no product is urgent any more, except those already
        // gone to the factory, which nothing here changes.
        m_edits.append({QString(), false});
        QList<Product> products = m_products;
        Urgency::markAll(products, false);
        fillTable(products);
    }
    if (m_scheduleDialog)
        m_scheduleDialog->close();
}

// ---------------------------------------------------------------- confirmation

void SetUrgency::on_confirmButton_clicked() {
    // The Return key reaches here while the button is off: one post at a time.
    if (m_posting)
        return;
    const UrgencyState::Value state = UrgencyState::Value(urgencyState());
    qCDebug(lcProducts) << "urgent" << m_urgentIds;
    qCDebug(lcProducts) << "time" << m_urgentAreaText;
    const QString refusal =
        Urgency::confirmRefusal(state, m_urgentIds, m_urgentAreaText, ui->lineEdit->text());
    if (!refusal.isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("警告"), refusal);
        return;
    }
    setWindowTitle(QStringLiteral("正在上传..."));
    ui->confirmButton->setEnabled(false);
    m_posting = true;
    // The submit dialog's delivery rule reads the date, whatever the reply says.
    ProductData::m_urgentDate = m_urgentDate;
    const FormBody body =
        Urgency::post(state == UrgencyState::All, m_urgentDate, m_urgentIds, m_urgentAreaId);
    QNetworkReply* reply = Net::postForm(this, Config::urlUpdateGoodStatus2, body,
                                         "post urgent info url:", "post urgent info paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryPostUrgencyCallBack(reply); });
}

void SetUrgency::queryPostUrgencyCallBack(QNetworkReply* reply) {
    // Whatever the answer, the window is ready again before any box shows.
    setWindowTitle(windowTitleText());
    ui->confirmButton->setEnabled(true);
    m_posting = false;
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("提交加急信息错误："), &obj);
    qCDebug(lcProducts) << "urgenttimecode" << ReplyCheck::codeText(obj);
    if (outcome != ReplyCheck::Ok)
        return;
    // The panel reloads now and once more when the window closes.
    emit refreshOriTable();
    close();
}

void SetUrgency::closeEvent(QCloseEvent* event) {
    emit refreshOriTable();
    event->accept();
}
