#include "SubmitandPrint.h"

#include "Calendar/schedulewidget.h"
#include "SubmitandPrintRules.h"
#include "calendarpicker.h"
#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "imagedata.h"
#include "logging.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "ownedwindow.h"
#include "products/productdata.h"
#include "products/urgencystate.h"
#include "submission/webviewwindow.h"
#include "ui_SubmitandPrint.h"

#include <QDate>
#include <QDebug>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QRegularExpressionValidator>
#include <QValidator>

using SubmitRules::dateButtonText;
using SubmitRules::number;
using SubmitRules::text;

namespace {

const char* const kDetailPrefix = "查询订单信息错误：";
// The stage an order-detail request was asked in, kept on its reply.
const char* const kStageProperty = "submitStage";

void warn(const QString& message) {
    MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"), message, QMessageBox::Yes,
                 QMessageBox::Yes);
}

// Leaves no button of an exclusive group checked.
void uncheckAll(const QList<QRadioButton*>& buttons) {
    for (QRadioButton* button : buttons) {
        if (!button->isChecked())
            continue;
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

// Checks the button of a three-way group that the service's code names ("3", "1",
// "2" in button order). Any other code checks none, or leaves the group as it is when
// keepOtherwise is set.
void checkChoice(const QList<QRadioButton*>& buttons, const QString& code, bool keepOtherwise) {
    const int index = SubmitRules::choiceIndex(code);
    if (index >= 0)
        buttons.at(index)->setChecked(true);
    else if (!keepOtherwise)
        uncheckAll(buttons);
}

// A three-way group's code: "3", "1", "2" for its buttons in order, empty when none is checked.
QString choiceCode(QRadioButton* first, QRadioButton* second, QRadioButton* third) {
    if (first->isChecked())
        return QStringLiteral("3");
    if (second->isChecked())
        return QStringLiteral("1");
    if (third->isChecked())
        return QStringLiteral("2");
    return QString();
}

int scaled(int pixels) {
    return int(pixels * g_uiScale);
}

}  // namespace

SubmitandPrint::SubmitandPrint(QWidget* parent) : QDialog(parent), ui(new Ui::SubmitandPrint) {
    ui->setupUi(this);
    initSizes();

    ui->radioButton_isPartEMS->hide();
    ui->pushButton_thumbnail->hide();
    ui->groupBox->hide();

    auto* amounts = new QRegularExpressionValidator(SubmitRules::amountPattern(), this);
    ui->bcxppirce_lineEdit->setValidator(amounts);
    ui->le_dxppirce->setValidator(amounts);
    ui->le_fgpirce->setValidator(amounts);

    setWindowTitle(QStringLiteral("提交打印"));
    hideShopRows();

    ui->pushButton_urgentDate->setEnabled(false);
    ui->radioButton_all->setChecked(true);
    ui->isdeletetpbtn->setChecked(Config::isPrintDelWarn);

    switch (productUrgencyState()) {
        case UrgencyState::None:
            ui->label_urgency->hide();
            ui->pushButton_urgentDate->hide();
            break;
        case UrgencyState::All:
            ui->label_fetchgoods->hide();
            ui->pushButton_fetchDate->hide();
            break;
        default:
            break;
    }

    stage = SubmitStage::Load;

    // The names and counts are taken once; later album changes do not reach the dialog.
    // A photo a product uses is never named as deleted: the removal after the submit
    // keeps it.
    const QStringList rejected = OrderPaths::orderBase().isEmpty()
                                     ? QStringList()
                                     : SubmitRules::rejectedJpgNames(OrderPaths::rejectedDir());
    const QHash<QString, QString> uses = ProductData::useTexts(ProductData::m_products);
    QStringList deleted;
    for (const QString& name : rejected) {
        if (!RejectedRemoval::isUsed(uses, name))
            deleted << name.toLower();
    }
    rejectedFileNames = deleted.join(QLatin1Char(','));

    ImageData* images = ImageData::getInstance();
    QStringList finished;
    for (const Image& image : images->getSeleImages())
        finished << image.getName();
    finishedNames = finished.join(QLatin1Char(','));

    for (QLineEdit* field :
         {ui->buyBoardLineEdit, ui->originPhotoNum, ui->yangQianLineEd, ui->giveBoardLineEdit,
          ui->blessLineEdit, ui->cardLineEdit, ui->tradeLineEdit, ui->designnumLineEdit})
        field->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), field));

    rawPhotoCount = images->allCount();
    finishedCount = images->seleCount();
    rejectedCount = images->unusedCount();
    finishedAndRejectedCount = finishedCount + rejected.size();

    trackUserEdits();
    postQueryOrderInfo();

    finishedFileCount = images->fineFileCount();
}

SubmitandPrint::~SubmitandPrint() {
    // Requests still under way end with the dialog, without reaching it.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly)) {
        reply->disconnect(this);
        delete reply;
    }
    delete ui;
}

void SubmitandPrint::initSizes() {
    const auto setMin = [](const QList<QWidget*>& widgets, int width, int height) {
        for (QWidget* widget : widgets)
            widget->setMinimumSize(scaled(width), scaled(height));
    };
    setMin({ui->pushButton_fetchDate, ui->pushButton_urgentDate, ui->pushButton_checkBoardDate,
            ui->pushButton_preciseRepairDate, ui->pb_wyxdate},
           140, 25);
    setMin({ui->label_fetchgoods, ui->label_urgency, ui->label_2}, 50, 25);
    setMin({ui->label_preciseRepair, ui->lab_wyx}, 60, 25);
    setMin({ui->gb_kjxway, ui->kxggroupbox, ui->gb_cplx, ui->groupBox_2, ui->groupBox}, 150, 50);
    setMin({ui->lb_giveBoardLineEdit, ui->lb_buyBoardLineEdit}, 80, 23);
    setMin({ui->lb_originPhotoNum, ui->lb_cardLineEdit, ui->lb_tradeLineEdit, ui->lb_yangQianLineEd,
            ui->lb_designnumLineEdit, ui->lb_blessLineEdit},
           90, 23);
    setMin({ui->giveBoardLineEdit, ui->buyBoardLineEdit, ui->originPhotoNum, ui->cardLineEdit,
            ui->tradeLineEdit, ui->yangQianLineEd, ui->designnumLineEdit, ui->blessLineEdit},
           60, 23);

    // The fixed window leaves the date column little room: its captions keep their whole
    // width, and the date buttons take a font in which a date with its slot fits.
    for (QLabel* label :
         {ui->label_fetchgoods, ui->label_urgency, ui->label_2, ui->label_preciseRepair, ui->lab_wyx})
        label->setMinimumWidth(qMax(label->minimumWidth(), label->sizeHint().width()));
    QPushButton* probe = ui->pushButton_fetchDate;
    QFont font = probe->font();
    probe->setText(QStringLiteral("0000-00-00 00:00-00:00"));
    while (font.pointSizeF() > 6 && probe->sizeHint().width() > scaled(140)) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        probe->setFont(font);
    }
    probe->setText(QString());
    for (QPushButton* button : {ui->pushButton_urgentDate, ui->pushButton_checkBoardDate,
                                ui->pushButton_preciseRepairDate, ui->pb_wyxdate})
        button->setFont(font);
}

// Rows the shop has switched off: "0" hides them, any other value (empty too) shows them.
void SubmitandPrint::hideShopRows() {
    const QList<QPair<const QString*, QList<QWidget*>>> rows{
        {&Config::showKjxWay, {ui->gb_kjxway}},
        {&Config::showIsKxg, {ui->kxggroupbox}},
        {&Config::showGoodType, {ui->gb_cplx}},
        {&Config::showBuyJx, {ui->lb_buyBoardLineEdit, ui->buyBoardLineEdit}},
        {&Config::showBuyMd, {ui->lb_originPhotoNum, ui->originPhotoNum}},
        {&Config::showDbpxz, {ui->lb_yangQianLineEd, ui->yangQianLineEd}},
        {&Config::showDesign, {ui->lb_designnumLineEdit, ui->designnumLineEdit}},
        {&Config::showGiveJx, {ui->lb_giveBoardLineEdit, ui->giveBoardLineEdit}},
        {&Config::showWzf, {ui->lb_blessLineEdit, ui->blessLineEdit}},
        {&Config::showIdPhoto, {ui->lb_cardLineEdit, ui->cardLineEdit}},
        {&Config::showSupport, {ui->lb_tradeLineEdit, ui->tradeLineEdit}},
    };
    for (const auto& row : rows) {
        if (*row.first == QLatin1String("0")) {
            for (QWidget* widget : row.second)
                widget->hide();
        }
    }
}

// ---------------------------------------------------------------- the order detail

QNetworkReply* SubmitandPrint::send(const QString& url, const FormBody& body, const char* urlLabel,
                                    const char* bodyLabel) {
    manager = Net::serviceManager();
    return Net::postForm(this, url, body, urlLabel, bodyLabel);
}

QNetworkReply* SubmitandPrint::post(const QString& url, const FormBody& body, const char* urlLabel,
                                    const char* bodyLabel, void (SubmitandPrint::*slot)(QNetworkReply*)) {
    QNetworkReply* reply = send(url, body, urlLabel, bodyLabel);
    connect(reply, &QNetworkReply::finished, this, [this, slot, reply]() { (this->*slot)(reply); });
    return reply;
}

void SubmitandPrint::postQueryOrderInfo() {
    QNetworkReply* sent = send(Config::urlOrderDetail, SubmitBody::orderFields(),
                               "print reqOrder url:", "print reqOrder paras:");
    // The reply is handled in the stage it was asked in: a load that answers late is
    // never taken for the detail asked after a submit, and fills only what the user has
    // left alone meanwhile.
    sent->setProperty(kStageProperty, stage);
    const QString order = Config::orderPhotoId;
    CurrentReply& kind = stage == SubmitStage::AfterSubmit ? m_afterSubmitDetail : m_load;
    kind.send(
        sent, this, [order]() { return Config::orderPhotoId == order; },
        [this](QNetworkReply* reply) { queryOrderInfoCallBack(reply); });
}

void SubmitandPrint::trackUserEdits() {
    for (QLineEdit* field : {ui->giveBoardLineEdit, ui->buyBoardLineEdit, ui->originPhotoNum,
                             ui->cardLineEdit, ui->tradeLineEdit, ui->yangQianLineEd, ui->designnumLineEdit,
                             ui->blessLineEdit, ui->le_dxppirce, ui->le_fgpirce, ui->bcxppirce_lineEdit})
        connect(field, &QLineEdit::textEdited, this, [this, field]() { m_userEdited.insert(field); });
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             ui->radiobtn_wd, ui->radiobtn_zxk, ui->radiobtn_ddk, ui->rb_kxg_wd, ui->rb_kxg_kxg,
             ui->rb_kxg_bkxg, ui->rb_cplx_wqr, ui->rb_cplx_cjx, ui->rb_cplx_ycp, ui->radioButton,
             ui->radioButton_isEMS, ui->radioButton_part, ui->radioButton_all, ui->cb_urgent_photo,
             ui->isdeletetpbtn})
        connect(button, &QAbstractButton::clicked, this, [this, button]() { m_userEdited.insert(button); });
    connect(ui->comboBox_xps, QOverload<int>::of(&QComboBox::activated), this,
            [this]() { m_userEdited.insert(ui->comboBox_xps); });
}

void SubmitandPrint::fill(QLineEdit* field, const QString& value) {
    if (!userEdited(field))
        field->setText(value);
}

bool SubmitandPrint::userEditedAny(const QList<QAbstractButton*>& group) const {
    for (const QAbstractButton* button : group) {
        if (userEdited(button))
            return true;
    }
    return false;
}

void SubmitandPrint::queryOrderInfoCallBack(QNetworkReply* reply) {
    const int askedIn = reply->property(kStageProperty).toInt();
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QString::fromUtf8(kDetailPrefix), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcSubmission).noquote()
            << "print reqOrder Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (askedIn == SubmitStage::AfterSubmit) {
        if (outcome == ReplyCheck::Ok)
            afterSubmit(obj);
        // Failed: the dialog stays open and a new press submits again.
        endSubmit();
        return;
    }
    if (outcome == ReplyCheck::Ok) {
        loadOrder(obj, number(obj, QStringLiteral("editfahuo")), number(obj, QStringLiteral("editkanban")),
                  number(obj, QStringLiteral("editkanjingxiu")));
    }
    // A load answering while a submit is under way leaves the submit's state alone.
    if (!m_submitting)
        restoreIdle();
}

void SubmitandPrint::restoreIdle() {
    setWindowTitle(QStringLiteral("提交打印"));
    ui->pushButton_2->setEnabled(true);
    ui->pushButtonEMS->setEnabled(true);
}

// A review date of the order with its slot: the slot's caption and id are taken only
// when given; the button is locked when the order may not change a kept slot. A date the
// user has chosen meanwhile stands.
void SubmitandPrint::loadReviewDate(const QJsonObject& order, const char* dateKey, const char* areaKey,
                                    qint64 editFlag, QString& date, QString& caption, QString& id,
                                    QPushButton* button) {
    const QJsonObject area = order.value(QString::fromLatin1(areaKey)).toObject();
    const QString areaCaption = text(area, QStringLiteral("timeTxt"));
    const QString areaId = text(area, QStringLiteral("timeId"));
    if (!userEdited(button)) {
        date = text(order, QString::fromLatin1(dateKey));
        if (!areaCaption.isEmpty())
            caption = areaCaption;
        if (!areaId.isEmpty())
            id = areaId;
        button->setText(dateButtonText(date, areaCaption));
    }
    if (editFlag == 0 && !areaId.isEmpty())
        button->setEnabled(false);
}

void SubmitandPrint::loadOrder(const QJsonObject& reply, qint64 editFahuo, qint64 editKanban,
                               qint64 editKanjingxiu) {
    const QJsonObject order = reply.value(QStringLiteral("order")).toObject();
    const auto orderText = [&order](const char* key) { return text(order, QString::fromLatin1(key)); };

    loadSelectorList(reply);

    minKjxts = number(order, QStringLiteral("min_kjxts"));
    maxKjxts = number(order, QStringLiteral("max_kjxts"));
    kjxMsg = orderText("kjx_msg");

    loadReviewDate(order, "checktruing", "kanjinxiuarea", editKanjingxiu, kanjingxiuDateTxt,
                   kanjingxiuTimeTxt, kanjingxiuTimeID, ui->pushButton_preciseRepairDate);

    // The urgent date, shown only; the delivery rule reads it.
    ui->pushButton_urgentDate->setText(orderText("isurgenttime"));
    ProductData::m_urgentDate = ui->pushButton_urgentDate->text();

    loadReviewDate(order, "comparedate", "kanbanarea", editKanban, kanbanDateTxt, kanbanTimeTxt, kanbanTimeID,
                   ui->pushButton_checkBoardDate);

    if (!userEdited(ui->pb_wyxdate))
        ui->pb_wyxdate->setText(orderText("t_movie_time"));

    fill(ui->giveBoardLineEdit, orderText("activenumber"));
    fill(ui->blessLineEdit, orderText("freephotonumber1"));
    fill(ui->cardLineEdit, orderText("freephotonumber2"));
    fill(ui->tradeLineEdit, orderText("freephotonumber3"));
    fill(ui->designnumLineEdit, orderText("designnum"));
    fill(ui->originPhotoNum, orderText("buynumber"));
    fill(ui->yangQianLineEd, orderText("yqnumber"));

    const QJsonObject shopSet = reply.value(QStringLiteral("shop_set")).toObject();
    isWyx = text(shopSet, QStringLiteral("iswyx"));
    isTwoBuy = text(shopSet, QStringLiteral("is_two_buy"));
    const bool twoBuy = isTwoBuy == QLatin1String("1");
    for (QWidget* widget : {static_cast<QWidget*>(ui->lb_dxprice), static_cast<QWidget*>(ui->le_dxppirce),
                            static_cast<QWidget*>(ui->lb_fgprice), static_cast<QWidget*>(ui->le_fgpirce)})
        widget->setVisible(twoBuy);

    fill(ui->le_dxppirce, orderText("one_price"));
    fill(ui->le_fgpirce, orderText("two_price"));
    fill(ui->bcxppirce_lineEdit, orderText("twosales"));
    ui->secondSumLineEdit->setText(orderText("totaltwosales"));

    // Delivery.
    const QJsonObject pickupArea = order.value(QStringLiteral("getphotoarea")).toObject();
    const QString pickupCaption = text(pickupArea, QStringLiteral("timeTxt"));
    if (!userEdited(ui->pushButton_fetchDate)) {
        currentDateTxt = orderText("pickuptime");
        currentTimeTxt = pickupCaption;
        currentTimeID = text(pickupArea, QStringLiteral("timeId"));
        ui->pushButton_fetchDate->setText(dateButtonText(currentDateTxt, currentTimeTxt));
    }
    if (editFahuo == 0 && !pickupCaption.isEmpty())
        ui->pushButton_fetchDate->setEnabled(false);

    // Bought retouch count: a negative number leaves the field as it is.
    bool isNumber = false;
    int bought = orderText("morephotonumber").toInt(&isNumber);
    if (!isNumber)
        bought = 0;
    if (bought >= 0)
        fill(ui->buyBoardLineEdit, QString::number(bought));

    if (!userEdited(ui->cb_urgent_photo))
        ui->cb_urgent_photo->setChecked(orderText("isurgentphoto") == QLatin1String("1"));
    if (!userEdited(ui->isdeletetpbtn))
        ui->isdeletetpbtn->setChecked(text(reply, QStringLiteral("isprintdelwarn")) == QLatin1String("1"));

    // Checking a radio here shows the choice only; no click handler runs. A group the
    // user has chosen in keeps that choice.
    const auto choice = [this](const QList<QRadioButton*>& group, const QString& code, bool keepOtherwise) {
        if (!userEditedAny(QList<QAbstractButton*>(group.begin(), group.end())))
            checkChoice(group, code, keepOtherwise);
    };
    choice({ui->radiobtn_wd, ui->radiobtn_zxk, ui->radiobtn_ddk}, orderText("kjxway"), true);
    choice({ui->rb_kxg_wd, ui->rb_kxg_kxg, ui->rb_kxg_bkxg}, orderText("islook_effect"), false);
    choice({ui->rb_cplx_wqr, ui->rb_cplx_cjx, ui->rb_cplx_ycp}, orderText("good_type"), false);

    if (!userEditedAny({ui->radioButton, ui->radioButton_isEMS})) {
        const QString pickupType = orderText("pickuptype");
        if (pickupType == QLatin1String("1") || pickupType == QLatin1String("2"))
            ui->radioButton_isEMS->setChecked(true);
        else
            ui->radioButton->setChecked(true);
    }

    if (!userEditedAny({ui->radioButton_part, ui->radioButton_all})) {
        if (orderText("type") == QLatin1String("1"))
            ui->radioButton_part->setChecked(true);
        else
            ui->radioButton_all->setChecked(true);
    }

    lockForm();
}

void SubmitandPrint::loadSelectorList(const QJsonObject& reply) {
    ui->comboBox_xps->setEnabled(text(reply, QStringLiteral("isxps")) == QLatin1String("1"));
    const QString orderSelector =
        text(reply.value(QStringLiteral("order")).toObject(), QStringLiteral("role12"));

    // A consultant the user has chosen stays chosen when the new list holds it.
    const QString chosen = userEdited(ui->comboBox_xps)
                               ? SubmitBody::selectorIdAt(selectorIds, ui->comboBox_xps->currentIndex())
                               : QString();
    selectorNames = QStringList{QStringLiteral("请选择")};
    selectorIds = QStringList{QStringLiteral("0")};
    int current = 0;
    const QJsonArray entries = reply.value(QStringLiteral("role12data")).toArray();
    for (int i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries.at(i).toObject();
        const QString id = text(entry, QStringLiteral("id"));
        selectorNames << text(entry, QStringLiteral("name"));
        selectorIds << id;
        if (id == orderSelector)
            current = i + 1;
    }
    if (!chosen.isEmpty() && selectorIds.contains(chosen))
        current = selectorIds.indexOf(chosen);
    // The items stay index for index with selectorIds.
    ui->comboBox_xps->clear();
    ui->comboBox_xps->addItems(selectorNames);
    ui->comboBox_xps->setCurrentIndex(current);
}

void SubmitandPrint::lockOrder() {
    Config::isLocked = true;
    emit sendSetLocked();
    lockForm();
}

void SubmitandPrint::lockForm() {
    if (!Config::isLocked)
        return;
    const QList<QWidget*> inputs{ui->pushButton_fetchDate,
                                 ui->pushButton_preciseRepairDate,
                                 ui->pb_wyxdate,
                                 ui->pushButton_urgentDate,
                                 ui->pushButton_checkBoardDate,
                                 ui->buyBoardLineEdit,
                                 ui->blessLineEdit,
                                 ui->cardLineEdit,
                                 ui->tradeLineEdit,
                                 ui->giveBoardLineEdit,
                                 ui->originPhotoNum,
                                 ui->yangQianLineEd,
                                 ui->designnumLineEdit,
                                 ui->comboBox_xps,
                                 ui->secondSumLineEdit,
                                 ui->bcxppirce_lineEdit,
                                 ui->le_dxppirce,
                                 ui->le_fgpirce,
                                 ui->radioButton,
                                 ui->radioButton_isEMS,
                                 ui->cb_urgent_photo,
                                 ui->isdeletetpbtn,
                                 ui->radiobtn_wd,
                                 ui->radiobtn_zxk,
                                 ui->radiobtn_ddk,
                                 ui->rb_cplx_cjx,
                                 ui->rb_cplx_wqr,
                                 ui->rb_cplx_ycp,
                                 ui->rb_kxg_bkxg,
                                 ui->rb_kxg_kxg,
                                 ui->rb_kxg_wd};
    for (QWidget* input : inputs)
        input->setEnabled(false);
}

// ---------------------------------------------------------------- the submit

QString SubmitandPrint::zeroCountProductNames() const {
    return SubmitBody::zeroCountProductNames(ProductData::m_products);
}

SubmitBody::Values SubmitandPrint::submitValues() const {
    SubmitBody::Values v;
    v.morephotonumber = ui->buyBoardLineEdit->text();
    v.activenumber = ui->giveBoardLineEdit->text();
    v.freephotonumber1 = ui->blessLineEdit->text();
    v.freephotonumber2 = ui->cardLineEdit->text();
    v.freephotonumber3 = ui->tradeLineEdit->text();
    v.buynumber = ui->originPhotoNum->text();
    v.yqnumber = ui->yangQianLineEd->text();
    v.designnum = ui->designnumLineEdit->text();
    v.locked = Config::isLocked;
    v.rawPhotoCount = rawPhotoCount;
    v.finishedAndRejectedCount = finishedAndRejectedCount;
    v.allUrgent = productUrgencyState() == UrgencyState::All;
    v.currentDateTxt = currentDateTxt;
    v.currentTimeTxt = currentTimeTxt;
    v.currentTimeID = currentTimeID;
    v.movieDate = ui->pb_wyxdate->text();
    v.kanbanDateTxt = kanbanDateTxt;
    v.kanbanTimeID = kanbanTimeID;
    v.kanjingxiuDateTxt = kanjingxiuDateTxt;
    v.kanjingxiuTimeID = kanjingxiuTimeID;
    v.partSelection = ui->radioButton_part->isChecked();
    v.urgentPhotos = ui->cb_urgent_photo->isChecked();
    v.goodType = choiceCode(ui->rb_cplx_wqr, ui->rb_cplx_cjx, ui->rb_cplx_ycp);
    v.lookEffect = choiceCode(ui->rb_kxg_wd, ui->rb_kxg_kxg, ui->rb_kxg_bkxg);
    v.kjxWay = choiceCode(ui->radiobtn_wd, ui->radiobtn_zxk, ui->radiobtn_ddk);
    v.express = ui->radioButton_isEMS->isChecked();
    v.finishedNames = finishedNames;
    v.finishedCount = finishedCount;
    v.rejectedFileNames = rejectedFileNames;
    v.rejectedCount = rejectedCount;
    v.twoSales = ui->bcxppirce_lineEdit->text();
    v.onePrice = ui->le_dxppirce->text();
    v.twoPrice = ui->le_fgpirce->text();
    v.selectorId = SubmitBody::selectorIdAt(selectorIds, ui->comboBox_xps->currentIndex());
    v.finishedFileCount = finishedFileCount;
    return v;
}

void SubmitandPrint::endSubmit() {
    m_submitting = false;
    restoreIdle();
}

void SubmitandPrint::on_pushButton_2_clicked() {
    // One press, one submit: the button stays off until this flow ends.
    if (m_submitting)
        return;
    m_submitting = true;
    ui->pushButton_2->setEnabled(false);
    ui->pushButtonEMS->setEnabled(false);

    if (ui->radioButton_isEMS->isChecked()) {
        postQueryEmsInfo();
        return;
    }
    if (Config::isLocked) {
        postSecondSumInfo();
        return;
    }
    checkAndSubmit();
}

bool SubmitandPrint::passesEntryChecks() {
    const QString zeroCount = SubmitBody::zeroCountRefusal(ProductData::m_products);
    if (!zeroCount.isEmpty()) {
        warn(zeroCount);
        return false;
    }
    // A review date cleared in the calendar may leave only the blank and ":00".
    for (QPushButton* button : {ui->pushButton_checkBoardDate, ui->pushButton_preciseRepairDate}) {
        if (button->text() == QLatin1String(" :00"))
            button->setText(QString());
    }
    const QString counts = SubmitBody::countRefusal(submitValues(), SubmitBody::shopRules(isWyx, isTwoBuy));
    if (!counts.isEmpty()) {
        warn(counts);
        return false;
    }
    return true;
}

void SubmitandPrint::checkAndSubmit() {
    if (!passesEntryChecks()) {
        endSubmit();
        return;
    }
    postSecondSumInfo();
}

void SubmitandPrint::postQueryEmsInfo() {
    post(Config::urlGetOrderAddress, SubmitBody::orderFields(),
         "url==", "postData==", &SubmitandPrint::queryInfoEmsCallBack);
}

void SubmitandPrint::queryInfoEmsCallBack(QNetworkReply* reply) {
    // Without an address the user saves one and presses 提交选片结果 again.
    if (!takeAddressReply(reply))
        return;
    if (Config::isLocked)
        postSecondSumInfo();
    else
        checkAndSubmit();
}

void SubmitandPrint::postSecondSumInfo() {
    m_submitting = true;
    ui->pushButton_2->setEnabled(false);
    const SubmitBody::Values values = submitValues();
    const QString refusal = SubmitBody::submitRefusal(values, SubmitBody::shopRules(isWyx, isTwoBuy),
                                                      SubmitBody::Variant::Selection);
    if (!refusal.isEmpty()) {
        warn(refusal);
        endSubmit();
        return;
    }

    setWindowTitle(QStringLiteral("正在提交..."));
    const FormBody body = SubmitBody::build(values, SubmitBody::Variant::Selection);
    if (!values.locked) {
        qCDebug(lcSubmission) << "rawImageNum1" << rawPhotoCount;
        qCDebug(lcSubmission) << "otherImageNum1" << finishedAndRejectedCount;
    }
    qCDebug(lcSubmission) << "xpsid:" << values.selectorId;
    post(Config::urlUpdateGetPhotoDate2, body,
         "submit2 sum url:", "submit2 sum  paras:", &SubmitandPrint::queryPostSecondSumCallBack);
}

void SubmitandPrint::queryPostSecondSumCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("提交打印错误："), &obj);
    if (outcome != ReplyCheck::Ok) {
        // Nothing was submitted: nothing is deleted and the stage stays.
        endSubmit();
        return;
    }
    if (!Config::isLocked && ui->isdeletetpbtn->isChecked())
        removeRejectedPhotos();
    samepleresulthtml = text(obj, QStringLiteral("samepleresulthtml"));
    stage = SubmitStage::AfterSubmit;
    postQueryOrderInfo();
    // The flow goes on with the order detail; the button stays off until it ends.
    setWindowTitle(QStringLiteral("提交打印"));
}

RejectedRemoval::Result SubmitandPrint::removefiles(const QString& folder) {
    return RejectedRemoval::removeFiles(folder, ProductData::useTexts(ProductData::m_products));
}

// Only the open order's own rejected folder is emptied, and only when it is a real
// folder: an unset order never empties the working folder, a link never leads outside.
void SubmitandPrint::removeRejectedPhotos() {
    const QString folder = RejectedRemoval::folderToEmpty(OrderPaths::orderBase());
    if (folder.isEmpty())
        return;
    const RejectedRemoval::Result result = removefiles(folder);
    const QString report = RejectedRemoval::reportText(result);
    if (!report.isEmpty())
        warn(report);
    if (!result.removed.isEmpty()) {
        postDelImgLog();
        emit rejectedPhotosRemoved();
    }
}

void SubmitandPrint::postDelImgLog() {
    m_removalLog = post(Config::urlPostRecord, SubmitBody::orderFields(),
                        "url==", "postData==", &SubmitandPrint::queryDelImgLogCallBack);
}

// The log's answer is read and changes nothing; a failure shows nothing.
void SubmitandPrint::queryDelImgLogCallBack(QNetworkReply* reply) {
    ReplyCheck::read(reply);
}

void SubmitandPrint::afterSubmit(const QJsonObject& reply) {
    lockOrder();

    auto* sheet = OwnedWindow::open(new WebViewWindow(nullptr), this);
    fillSheet(sheet, reply);

    const QJsonObject order = reply.value(QStringLiteral("order")).toObject();
    Config::photoType = text(order, QStringLiteral("phototype")) == QLatin1String("3") ? QStringLiteral("1")
                                                                                       : QStringLiteral("0");
    qCDebug(lcSubmission) << "phototype" << Config::photoType;

    sheet->setServiceTimes(QString::fromUtf8(
        QJsonDocument(reply.value(QStringLiteral("servicetime")).toArray()).toJson(QJsonDocument::Compact)));
    sheet->setProductList(ProductData::m_products);
    sheet->showMaximized();
    closeWhenLogged();
}

void SubmitandPrint::closeWhenLogged() {
    if (m_removalLog) {
        hide();
        connect(m_removalLog, &QObject::destroyed, this, &QWidget::close);
        return;
    }
    close();
}

void SubmitandPrint::fillSheet(WebViewWindow* sheet, const QJsonObject& reply) const {
    const QJsonObject order = reply.value(QStringLiteral("order")).toObject();
    const auto orderText = [&order](const char* key) { return text(order, QString::fromLatin1(key)); };

    sheet->samepleresulthtml = samepleresulthtml;
    // The order's keys of the same names.
    const QList<QPair<QString WebViewWindow::*, const char*>> sameNames{
        {&WebViewWindow::morephotonumber, "morephotonumber"},
        {&WebViewWindow::activenumber, "activenumber"},
        {&WebViewWindow::goodpnumber, "goodpnumber"},
        {&WebViewWindow::yqnumber, "yqnumber"},
        {&WebViewWindow::yx_number, "yx_number"},
        {&WebViewWindow::buynumber, "buynumber"},
        {&WebViewWindow::designnum, "designnum"},
        {&WebViewWindow::bname, "bname"},
        {&WebViewWindow::wname, "wname"},
        {&WebViewWindow::mname, "mname"},
        {&WebViewWindow::bsex, "bsex"},
        {&WebViewWindow::birthday, "birthday"},
        {&WebViewWindow::consumption_statement, "consumption_statement"},
        {&WebViewWindow::wphone, "wphone"},
        {&WebViewWindow::mphone, "mphone"},
        {&WebViewWindow::wmail, "wmail"},
        {&WebViewWindow::mmail, "mmail"},
        {&WebViewWindow::mssid, "mssid"},
        {&WebViewWindow::servershopid, "servershopid"},
        {&WebViewWindow::wxname, "wxname"},
        {&WebViewWindow::tuiguangname, "tuiguangname"},
        {&WebViewWindow::count, "count"},
        {&WebViewWindow::dept, "dept"},
        {&WebViewWindow::booktime, "booktime"},
        {&WebViewWindow::totaltwosales, "totaltwosales"},
        {&WebViewWindow::s2_name, "s2_name"},
        {&WebViewWindow::terms_of_service, "terms_of_service"},
        {&WebViewWindow::booksuccess, "booksuccess"},
        {&WebViewWindow::tiaose, "tiaose"},
        {&WebViewWindow::tiaoxiu, "tiaoxiu"},
        {&WebViewWindow::role9name, "role9name"},
        {&WebViewWindow::role6name, "role6name"},
        {&WebViewWindow::sheji, "sheji"},
        {&WebViewWindow::role1, "role1"},
        {&WebViewWindow::role2, "role2"},
        {&WebViewWindow::role3, "role3"},
        {&WebViewWindow::role4, "role4"},
        {&WebViewWindow::selectphoto, "selectphoto"},
        {&WebViewWindow::role16, "role16"},
        {&WebViewWindow::role17, "role17"},
        {&WebViewWindow::shopname, "shopname"},
        {&WebViewWindow::order_price, "order_price"},
        {&WebViewWindow::pay_type, "pay_type"},
        {&WebViewWindow::photodate, "photodate"},
        {&WebViewWindow::vipphotonumber, "vipphotonumber"},
        {&WebViewWindow::sjrname, "sjrname"},
        {&WebViewWindow::sjrphone, "sjrphone"},
    };
    for (const auto& member : sameNames)
        sheet->*member.first = orderText(member.second);

    sheet->printThumbnails = ui->checkBox->isChecked();
    sheet->printFinishedArea = ui->checkBox_chengpin->isChecked();
    sheet->selectphotoname = orderText("selectphoto");
    sheet->selectphotodate =
        orderText("selectphotodate") + QLatin1Char(' ') + orderText("sampledate_timearea");
    sheet->getphotodate =
        orderText("getphotodate_html") + QLatin1Char(' ') + orderText("pickuptime_timearea");
    sheet->orderpayforkey = Config::orderPayForKey;
    sheet->servicetimes = Config::serviceTimes;
    sheet->urgentDate = ui->pushButton_urgentDate->text();
    sheet->checktruing = SubmitRules::retouchReviewText(
        orderText("checktruing"), orderText("kanjingxiu_timearea"), orderText("kjxway"));
    sheet->comparedate = orderText("comparedate") + QLatin1Char(' ') + orderText("kanban_timearea");
    sheet->count_order_sample_infoservicetimes =
        text(reply, QStringLiteral("count_order_sample_infoservicetimes"));
    sheet->recipientAddress = SubmitRules::recipientAddress(order);
}

// ---------------------------------------------------------------- the dates

void SubmitandPrint::openSchedule(const QString& monthUrl, const QString& dayUrl, const QString& date,
                                  const QString& caption, const QString& id, const QString& capacityCaption,
                                  void (SubmitandPrint::*receiver)(TimeSchedule), bool minimumSize) {
    auto* calendar = OwnedWindow::open(
        new ScheduleDialog(true, monthUrl, dayUrl, date, caption, id, capacityCaption, nullptr), this);
    scheduleDialog = calendar;
    if (minimumSize)
        calendar->setMinimumSize(scaled(1000), scaled(600));
    calendar->setWindowModality(Qt::ApplicationModal);
    connect(calendar, &ScheduleDialog::selectedScehduleSgnl, this, receiver);
    calendar->show();
    calendar->activateWindow();
}

// The calendar may have closed itself already ("清除"): then there is nothing to close.
void SubmitandPrint::closeSchedule() {
    if (scheduleDialog)
        scheduleDialog->close();
}

void SubmitandPrint::on_pushButton_fetchDate_clicked() {
    openSchedule(Config::urlGetDateDutyGetPhotos, Config::urlGetDateDutyGetPhotoarea, currentDateTxt,
                 currentTimeTxt, currentTimeID, QStringLiteral("最大取件量"),
                 &SubmitandPrint::on_newFetchDate, true);
}

void SubmitandPrint::on_pushButton_checkBoardDate_clicked() {
    openSchedule(Config::urlGetKanbanMonth, Config::urlGetKanbanDay, kanbanDateTxt, kanbanTimeTxt,
                 kanbanTimeID, QStringLiteral("最大看版量"), &SubmitandPrint::selKanbanSchedule, false);
}

void SubmitandPrint::on_pushButton_preciseRepairDate_clicked() {
    openSchedule(Config::urlGetKanjinxiuMonth, Config::urlGetKanjinxiuDay, kanjingxiuDateTxt,
                 kanjingxiuTimeTxt, kanjingxiuTimeID, QStringLiteral("最大看精修量"),
                 &SubmitandPrint::selKanjingxiuSchedule, false);
}

void SubmitandPrint::on_newFetchDate(TimeSchedule sche) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString refusal = SubmitRules::deliveryDateRefusal(sche.date, today, ProductData::m_urgentDate);
    if (!refusal.isEmpty()) {
        warn(refusal);
        return;
    }
    selQujianSchedule(sche);
    closeSchedule();
}

void SubmitandPrint::selQujianSchedule(TimeSchedule sche) {
    m_userEdited.insert(ui->pushButton_fetchDate);
    currentDateTxt = sche.date;
    currentTimeTxt = sche.name;
    currentTimeID = sche.id;
    qCDebug(lcSubmission) << "currentDateTxt=" << currentDateTxt;
    qCDebug(lcSubmission) << "currentTimeID=" << currentTimeID;
    ui->pushButton_fetchDate->setText(dateButtonText(currentDateTxt, currentTimeTxt));
}

void SubmitandPrint::selKanbanSchedule(TimeSchedule sche) {
    m_userEdited.insert(ui->pushButton_checkBoardDate);
    kanbanDateTxt = sche.date;
    kanbanTimeTxt = sche.name;
    kanbanTimeID = sche.id;
    ui->pushButton_checkBoardDate->setText(dateButtonText(kanbanDateTxt, kanbanTimeTxt));
    closeSchedule();
}

void SubmitandPrint::selKanjingxiuSchedule(TimeSchedule sche) {
    if (sche.date.isEmpty()) {
        // Cleared: the calendar closes itself.
        m_userEdited.insert(ui->pushButton_preciseRepairDate);
        kanjingxiuDateTxt.clear();
        kanjingxiuTimeTxt.clear();
        kanjingxiuTimeID.clear();
        ui->pushButton_preciseRepairDate->setText(QString());
        return;
    }
    if (!SubmitRules::retouchDayAllowed(sche.date, minKjxts, maxKjxts)) {
        warn(SubmitRules::retouchRefusalText(kjxMsg));
        return;
    }
    m_userEdited.insert(ui->pushButton_preciseRepairDate);
    kanjingxiuDateTxt = sche.date;
    kanjingxiuTimeTxt = sche.name;
    kanjingxiuTimeID = sche.id;
    ui->pushButton_preciseRepairDate->setText(dateButtonText(kanjingxiuDateTxt, kanjingxiuTimeTxt));
    closeSchedule();
}

void SubmitandPrint::on_pb_wyxdate_clicked() {
    auto* picker = new CalendarPicker(this);
    picker->setWindowModality(Qt::ApplicationModal);
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(QStringLiteral("选择微影像日期"));
    connect(picker, &CalendarPicker::urgentDate, this, &SubmitandPrint::on_wyxDateSelected);
    picker->show();
    picker->activateWindow();
}

void SubmitandPrint::on_wyxDateSelected(QString date) {
    m_userEdited.insert(ui->pb_wyxdate);
    ui->pb_wyxdate->setText(date);
}
