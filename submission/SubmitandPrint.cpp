/*
 * Runs the dialog in which an order's counts, dates, prices and choices are edited, checked and
 * sent to the service. The constructor asks for the order detail, and loadOrder fills the widgets
 * from the reply, passing over those the user has touched by then. A press of the submit button
 * goes through the address query for express orders, the entry checks unless the order is locked,
 * and a last refusal check; then a SubmitRun takes over and reports back through signals.
 * m_submitting and the disabled buttons keep a second flow from starting until endSubmit resets
 * them.
 */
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
#include "submission/rejectedremoval.h"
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

// Held as plain bytes and decoded with fromUtf8 in queryOrderInfoCallBack, so the literal has to
// be compiled as UTF-8.
const char* const kDetailPrefix = "查询订单信息错误：";

void warn(const QString& message) {
    MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"), message, QMessageBox::Yes,
                 QMessageBox::Yes);
}

// Leaves no button of an exclusive group checked.
void uncheckAll(const QList<QRadioButton*>& buttons) {
    for (QRadioButton* button : buttons) {
        if (!button->isChecked())
            continue;
        // Qt does not let the checked button of an auto-exclusive group be unchecked, so the
        // exclusivity is lifted for the one call and put back at once.
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

// Checks the button of a three-way group that the service's code names ("3", "1",
// "2" in button order). Any other code checks none, or leaves the group as it is when
// keepOtherwise is set.
void checkChoice(const QList<QRadioButton*>& buttons, const QString& code, bool keepOtherwise) {
    // A negative index stands for a code outside the three. Any other is used directly as a
    // position in the list, so callers must pass the buttons in code order.
    const int index = SubmitRules::choiceIndex(code);
    if (index >= 0)
        buttons.at(index)->setChecked(true);
    else if (!keepOtherwise)
        uncheckAll(buttons);
}

// A three-way group's code: "3", "1", "2" for its buttons in order, empty when none is checked.
QString choiceCode(QRadioButton* first, QRadioButton* second, QRadioButton* third) {
    // The reverse of checkChoice: a choice loaded from the order and left alone goes back with the
    // same code. The two mappings must change together.
    if (first->isChecked())
        return QStringLiteral("3");
    if (second->isChecked())
        return QStringLiteral("1");
    if (third->isChecked())
        return QStringLiteral("2");
    return QString();
}

// The fraction is cut off, not rounded: 25 pixels at a scale of 1.5 become 37.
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

    // One validator, owned by the dialog, serves all three price fields. It restrains typing only;
    // setText, which fill uses for loaded values, is not checked against it.
    auto* amounts = new QRegularExpressionValidator(SubmitRules::amountPattern(), this);
    ui->bcxppirce_lineEdit->setValidator(amounts);
    ui->le_dxppirce->setValidator(amounts);
    ui->le_fgpirce->setValidator(amounts);

    setWindowTitle(QStringLiteral("提交打印"));
    hideShopRows();

    ui->pushButton_urgentDate->setEnabled(false);
    // A default until the order's type arrives. setChecked does not emit clicked, so this does not
    // count as the user's choice.
    ui->radioButton_all->setChecked(true);
    // Starts from the configured setting; the reply's isprintdelwarn replaces it unless the user
    // has clicked the box by then.
    ui->isdeletetpbtn->setChecked(Config::isPrintDelWarn);

    // With no urgent product the urgent date has no use, and with urgent products only the pickup
    // date has none; a mixed order shows both.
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
    const QStringList rejected = SubmitRules::rejectedJpgNames(OrderPaths::orderBase());
    const QHash<QString, QString> uses = ProductData::useTexts(ProductData::m_products);
    QStringList deleted;
    for (const QString& name : rejected) {
        // The use check takes the name as listed; only the copy that is sent is put in lower case.
        if (!RejectedRemoval::isUsed(uses, name))
            deleted << name.toLower();
    }
    rejectedFileNames = deleted.join(QLatin1Char(','));

    ImageData* images = ImageData::getInstance();
    QStringList finished;
    for (const Image& image : images->getSeleImages())
        finished << image.getName();
    finishedNames = finished.join(QLatin1Char(','));

    // The validator matches the whole text, so only digits can be typed. An emptied field is
    // merely incomplete to it and still reaches submitValues as an empty string.
    for (QLineEdit* field :
         {ui->buyBoardLineEdit, ui->originPhotoNum, ui->yangQianLineEd, ui->giveBoardLineEdit,
          ui->blessLineEdit, ui->cardLineEdit, ui->tradeLineEdit, ui->designnumLineEdit})
        field->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), field));

    rawPhotoCount = images->allCount();
    finishedCount = images->seleCount();
    rejectedCount = images->unusedCount();
    // Counts each rejected file name, also those a product uses, which rejectedFileNames leaves
    // out. With 40 finished photos and 5 rejected names, 2 of them in use, this is 45 while 3
    // names are listed.
    finishedAndRejectedCount = finishedCount + rejected.size();

    trackUserEdits();
    // The options a submit's sheet takes reach its run while it is under way.
    for (QCheckBox* option : {ui->checkBox, ui->checkBox_chengpin, ui->isdeletetpbtn})
        connect(option, &QCheckBox::toggled, this, &SubmitandPrint::updateRunOptions);
    postQueryOrderInfo();

    finishedFileCount = images->fineFileCount();
}

SubmitandPrint::~SubmitandPrint() {
    // A run that has ended finishes its last request (the removal log) on its own; one
    // still under way goes with the form unless its owner adopted it.
    if (m_run && m_run->parent() == this && !m_run->isUnderWay())
        m_run->setParent(nullptr);
    // Requests still under way end with the dialog, without reaching it.
    for (QNetworkReply* reply : findChildren<QNetworkReply*>(QString(), Qt::FindDirectChildrenOnly)) {
        // The links are cut before the delete, so that nothing the reply emits on its way out runs
        // a slot of a dialog that is being taken down.
        reply->disconnect(this);
        delete reply;
    }
    delete ui;
}

void SubmitandPrint::initSizes() {
    const auto setMin = [](const QList<QWidget*>& widgets, int width, int height) {
        // Sizes are given in unscaled pixels and pass through scaled here, so the calls below need
        // no scaling of their own.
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
    // A sample as long as a date with its slot; the button's size hint for it tells whether the
    // font fits.
    probe->setText(QStringLiteral("0000-00-00 00:00-00:00"));
    // Goes down half a point at a time until the sample fits 140 scaled pixels or the size reaches
    // 6. A font set in pixels reports a point size of -1 and skips the loop.
    while (font.pointSizeF() > 6 && probe->sizeHint().width() > scaled(140)) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        probe->setFont(font);
    }
    // The sample must go before the dialog is shown; loadOrder later puts the real date here.
    probe->setText(QString());
    for (QPushButton* button : {ui->pushButton_urgentDate, ui->pushButton_checkBoardDate,
                                ui->pushButton_preciseRepairDate, ui->pb_wyxdate})
        button->setFont(font);
}

// Rows the shop has switched off: "0" hides them, any other value (empty too) shows them.
void SubmitandPrint::hideShopRows() {
    // Ties each switch to the widgets that go together. Hiding a row does not drop its value:
    // loadOrder still fills the hidden fields and submitValues still reads them.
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
    // finished carries no argument, so the lambda brings the reply to the slot. With the dialog as
    // context, the connection ends when the dialog does.
    connect(reply, &QNetworkReply::finished, this, [this, slot, reply]() { (this->*slot)(reply); });
    return reply;
}

void SubmitandPrint::postQueryOrderInfo() {
    QNetworkReply* sent = send(Config::urlOrderDetail, SubmitBody::orderFields(),
                               "print reqOrder url:", "print reqOrder paras:");
    // A load that answers late fills only what the user has left alone meanwhile; the
    // detail a submit asks for afterwards is its run's own.
    const QString order = Config::orderPhotoId;
    // The order id is copied at sending time, so the first function can tell whether the order
    // asked for is still the current one.
    m_load.send(
        sent, this, [order]() { return Config::orderPhotoId == order; },
        [this](QNetworkReply* reply) { queryOrderInfoCallBack(reply); });
}

void SubmitandPrint::trackUserEdits() {
    // textEdited comes from typing only, not from setText, so fill does not mark the fields it
    // writes. The date buttons are missing from this method because a click merely opens a
    // calendar; the handlers that take the date mark them.
    for (QLineEdit* field : {ui->giveBoardLineEdit, ui->buyBoardLineEdit, ui->originPhotoNum,
                             ui->cardLineEdit, ui->tradeLineEdit, ui->yangQianLineEd, ui->designnumLineEdit,
                             ui->blessLineEdit, ui->le_dxppirce, ui->le_fgpirce, ui->bcxppirce_lineEdit})
        connect(field, &QLineEdit::textEdited, this, [this, field]() { m_userEdited.insert(field); });
    // clicked, unlike toggled, is not emitted by setChecked, so the choices loadOrder makes are
    // not taken for the user's.
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             ui->radiobtn_wd, ui->radiobtn_zxk, ui->radiobtn_ddk, ui->rb_kxg_wd, ui->rb_kxg_kxg,
             ui->rb_kxg_bkxg, ui->rb_cplx_wqr, ui->rb_cplx_cjx, ui->rb_cplx_ycp, ui->radioButton,
             ui->radioButton_isEMS, ui->radioButton_part, ui->radioButton_all, ui->cb_urgent_photo,
             ui->isdeletetpbtn})
        connect(button, &QAbstractButton::clicked, this, [this, button]() { m_userEdited.insert(button); });
    // activated is likewise left out by setCurrentIndex, which loadSelectorList calls after each
    // refill.
    connect(ui->comboBox_xps, QOverload<int>::of(&QComboBox::activated), this,
            [this]() { m_userEdited.insert(ui->comboBox_xps); });
}

void SubmitandPrint::fill(QLineEdit* field, const QString& value) {
    if (!userEdited(field))
        field->setText(value);
}

// A choice in a group belongs to all its buttons, since checking one unchecks another. One touched
// button therefore protects the whole group from a late load.
bool SubmitandPrint::userEditedAny(const QList<QAbstractButton*>& group) const {
    for (const QAbstractButton* button : group) {
        if (userEdited(button))
            return true;
    }
    return false;
}

void SubmitandPrint::queryOrderInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    // A refusal still yields an object, which is logged below, but only an Ok fills the form.
    // After any other outcome the widgets keep what they had.
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QString::fromUtf8(kDetailPrefix), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcSubmission).noquote()
            << "print reqOrder Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome == ReplyCheck::Ok) {
        // The three edit flags stand at the top of the reply, beside the order object and not in
        // it.
        loadOrder(obj, number(obj, QStringLiteral("editfahuo")), number(obj, QStringLiteral("editkanban")),
                  number(obj, QStringLiteral("editkanjingxiu")));
    }
    // A load answering while a submit is under way leaves the submit's state alone.
    if (!m_submitting)
        restoreIdle();
}

// Shared by the end of a load and the end of a submit. lockForm does not list these two buttons,
// so they come back for a locked order too, and on_pushButton_2_clicked has its own path for that
// case.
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
        // Shows this reply's slot caption, not the kept one, so an order without a slot does not
        // display an older caption beside its date.
        button->setText(dateButtonText(date, areaCaption));
    }
    // Applies even when the user has touched the date. A flag of 0 without a slot id leaves the
    // button enabled, so a first slot can still be chosen.
    if (editFlag == 0 && !areaId.isEmpty())
        button->setEnabled(false);
}

void SubmitandPrint::loadOrder(const QJsonObject& reply, qint64 editFahuo, qint64 editKanban,
                               qint64 editKanjingxiu) {
    const QJsonObject order = reply.value(QStringLiteral("order")).toObject();
    const auto orderText = [&order](const char* key) { return text(order, QString::fromLatin1(key)); };

    loadSelectorList(reply);

    // Kept for selKanjingxiuSchedule, which tests a chosen retouch date against the two limits and
    // builds its refusal from the message.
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

    // The button's text is the only place this date is held: submitValues reads it back as
    // movieDate, so nothing but the date may be written on it.
    if (!userEdited(ui->pb_wyxdate))
        ui->pb_wyxdate->setText(orderText("t_movie_time"));

    // These keys and fields pair up as they do in submitValues; a field moved to another key here
    // must move there as well, or a loaded value is sent back under the wrong name.
    fill(ui->giveBoardLineEdit, orderText("activenumber"));
    fill(ui->blessLineEdit, orderText("freephotonumber1"));
    fill(ui->cardLineEdit, orderText("freephotonumber2"));
    fill(ui->tradeLineEdit, orderText("freephotonumber3"));
    fill(ui->designnumLineEdit, orderText("designnum"));
    fill(ui->originPhotoNum, orderText("buynumber"));
    fill(ui->yangQianLineEd, orderText("yqnumber"));

    const QJsonObject shopSet = reply.value(QStringLiteral("shop_set")).toObject();
    // Both flags are kept as text because passesEntryChecks and postSecondSumInfo hand them to
    // shopRules. Only isTwoBuy also changes what is visible.
    isWyx = text(shopSet, QStringLiteral("iswyx"));
    isTwoBuy = text(shopSet, QStringLiteral("is_two_buy"));
    const bool twoBuy = isTwoBuy == QLatin1String("1");
    for (QWidget* widget : {static_cast<QWidget*>(ui->lb_dxprice), static_cast<QWidget*>(ui->le_dxppirce),
                            static_cast<QWidget*>(ui->lb_fgprice), static_cast<QWidget*>(ui->le_fgpirce)})
        widget->setVisible(twoBuy);

    fill(ui->le_dxppirce, orderText("one_price"));
    fill(ui->le_fgpirce, orderText("two_price"));
    fill(ui->bcxppirce_lineEdit, orderText("twosales"));
    // Set without fill, as this field is not among those trackUserEdits watches; the reply's total
    // always replaces what it shows.
    ui->secondSumLineEdit->setText(orderText("totaltwosales"));

    // Delivery.
    const QJsonObject pickupArea = order.value(QStringLiteral("getphotoarea")).toObject();
    const QString pickupCaption = text(pickupArea, QStringLiteral("timeTxt"));
    // The date, caption, id and button text change together or not at all. Unlike the review
    // dates, an empty caption or id from the reply replaces the old one.
    if (!userEdited(ui->pushButton_fetchDate)) {
        currentDateTxt = orderText("pickuptime");
        currentTimeTxt = pickupCaption;
        currentTimeID = text(pickupArea, QStringLiteral("timeId"));
        ui->pushButton_fetchDate->setText(dateButtonText(currentDateTxt, currentTimeTxt));
    }
    // The lock looks at the slot's caption here, whereas loadReviewDate looks at the slot's id.
    if (editFahuo == 0 && !pickupCaption.isEmpty())
        ui->pushButton_fetchDate->setEnabled(false);

    // Bought retouch count: a negative number leaves the field as it is.
    bool isNumber = false;
    // "12" gives 12; an empty text or "2.5" is no integer and gives 0, which is written to the
    // field. "-1" is read as a number and then skipped by the test below.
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
        // A list of radio buttons does not convert to a list of their base class, so the pointers
        // are copied into one.
        if (!userEditedAny(QList<QAbstractButton*>(group.begin(), group.end())))
            checkChoice(group, code, keepOtherwise);
    };
    // Only this group keeps its present button on an unknown code; the two below end with none
    // checked, and choiceCode then returns an empty string for them.
    choice({ui->radiobtn_wd, ui->radiobtn_zxk, ui->radiobtn_ddk}, orderText("kjxway"), true);
    choice({ui->rb_kxg_wd, ui->rb_kxg_kxg, ui->rb_kxg_bkxg}, orderText("islook_effect"), false);
    choice({ui->rb_cplx_wqr, ui->rb_cplx_cjx, ui->rb_cplx_ycp}, orderText("good_type"), false);

    // "1" and "2" both select the express button, and any other value, an empty one included,
    // selects pickup. Telling the two codes apart is not possible from the form afterwards.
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

    // Must come after the steps above: loadSelectorList may have just enabled the consultant box,
    // which a locked order has to switch off again.
    lockForm();
    // The options include the urgent date, which is a button's text and sends no toggled signal,
    // so a run under way learns of a new one only through this call.
    updateRunOptions();
}

// Rebuilds the consultant list from the reply and picks the entry to show: the user's own choice
// first, then the order's role12, then the placeholder.
void SubmitandPrint::loadSelectorList(const QJsonObject& reply) {
    ui->comboBox_xps->setEnabled(text(reply, QStringLiteral("isxps")) == QLatin1String("1"));
    const QString orderSelector =
        text(reply.value(QStringLiteral("order")).toObject(), QStringLiteral("role12"));

    // A consultant the user has chosen stays chosen when the new list holds it.
    const QString chosen = userEdited(ui->comboBox_xps)
                               ? SubmitBody::selectorIdAt(selectorIds, ui->comboBox_xps->currentIndex())
                               : QString();
    // The placeholder takes index 0 with id "0", so entry i of the reply lands at i + 1. The
    // user's choice had to be read before this line, since its index refers to the old list.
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
    // The placeholder's "0" is in the new list as well, so a user who went back to it keeps that
    // choice. A consultant no longer offered falls back to the order's own.
    if (!chosen.isEmpty() && selectorIds.contains(chosen))
        current = selectorIds.indexOf(chosen);
    // The items stay index for index with selectorIds.
    ui->comboBox_xps->clear();
    ui->comboBox_xps->addItems(selectorNames);
    ui->comboBox_xps->setCurrentIndex(current);
}

// Only ever disables, and only when Config::isLocked is already set; a run that reports the lock
// must have set it before its signal. The part and all buttons and the two sheet options are not
// in the list and stay usable.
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

// Gathers the widgets, the loaded dates and the counts taken at construction into one plain
// struct. Nothing is checked or converted here; texts go in as they stand, and the refusal
// functions of SubmitBody judge them.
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
    // Worked out anew at each call, while the date rows were shown or hidden once, by the state
    // the products had when the dialog was built.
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
    // The button order must match the one loadOrder gives to checkChoice for the same group;
    // swapping two would send the code of the wrong choice.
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

// The way out of a submit flow. As long as m_submitting stays set, further presses return at once
// and a late load does not touch the buttons.
void SubmitandPrint::endSubmit() {
    m_submitting = false;
    restoreIdle();
}

bool SubmitandPrint::refusedWhileAnotherRuns() {
    // A form closed while its submit was out: the order is not locked yet, and a second
    // submit now would reach the service as the first one of the order.
    return SubmitRun::refusedWhileUnderWay(nullptr);
}

SubmitRun::SheetOptions SubmitandPrint::sheetOptions() const {
    SubmitRun::SheetOptions options;
    options.printThumbnails = ui->checkBox->isChecked();
    options.printFinishedArea = ui->checkBox_chengpin->isChecked();
    options.urgentDate = ui->pushButton_urgentDate->text();
    options.removeRejected = ui->isdeletetpbtn->isChecked();
    return options;
}

// Before the first submit there is no run to tell. Nothing is lost then, because startRun reads
// the current options for the run it creates.
void SubmitandPrint::updateRunOptions() {
    if (m_run)
        m_run->setSheetOptions(sheetOptions());
}

void SubmitandPrint::startRun(SubmitRun::Kind kind, const FormBody& body) {
    auto* run = new SubmitRun(kind, body, sheetOptions());
    // The dialog owns the run at first, and the destructor compares this parent to see whether
    // someone else has taken it over since.
    run->setParent(this);
    m_run = run;
    connect(run, &SubmitRun::submitted, this, [this](const QString& html) {
        samepleresulthtml = html;
        stage = SubmitStage::AfterSubmit;
        // The run goes on with the order's sheet data; the buttons stay off until it ends.
        setWindowTitle(QStringLiteral("提交打印"));
    });
    // The submit's answer was lost: the form says so while the run asks for the order's record.
    connect(run, &SubmitRun::outcomeUnknown, this,
            [this]() { setWindowTitle(QStringLiteral("提交结果未知，正在查询订单状态...")); });
    // The form is locked before the signal goes on, so whoever receives it finds the inputs
    // already disabled.
    connect(run, &SubmitRun::sendSetLocked, this, [this]() {
        lockForm();
        emit sendSetLocked();
    });
    connect(run, &SubmitRun::rejectedPhotosRemoved, this, &SubmitandPrint::rejectedPhotosRemoved);
    // The state is reset before close, so a dialog that is merely hidden is ready when shown
    // again. A run that ends without success leaves the form open for another try.
    connect(run, &SubmitRun::ended, this, [this](bool done) {
        endSubmit();
        if (done)
            close();
    });
    // Sent before start, so that a listener can adopt the run and connect to it before its first
    // request goes out.
    emit submitStarted(run);
    run->start();
}

// Chooses the path of one press. Both tests come before any state changes, so a refused press
// leaves the form as it was.
void SubmitandPrint::on_pushButton_2_clicked() {
    // One press, one submit: the button stays off until this flow ends.
    if (m_submitting || refusedWhileAnotherRuns())
        return;
    m_submitting = true;
    ui->pushButton_2->setEnabled(false);
    ui->pushButtonEMS->setEnabled(false);

    // Express comes first, also for a locked order: the flow waits for the address reply, and
    // queryInfoEmsCallBack then makes the same choice between locked and unlocked as the lines
    // below.
    if (ui->radioButton_isEMS->isChecked()) {
        postQueryEmsInfo();
        return;
    }
    // A locked order skips passesEntryChecks, but the refusal check in postSecondSumInfo still
    // applies to it.
    if (Config::isLocked) {
        postSecondSumInfo();
        return;
    }
    checkAndSubmit();
}

// Stops at the first failure, so the user sees one message at a time: products with a zero count
// come before the counts of the form. It leaves m_submitting alone; checkAndSubmit ends the flow.
bool SubmitandPrint::passesEntryChecks() {
    const QString zeroCount = SubmitBody::zeroCountRefusal(ProductData::m_products);
    if (!zeroCount.isEmpty()) {
        warn(zeroCount);
        return false;
    }
    // A review date cleared in the calendar may leave only the blank and ":00".
    for (QPushButton* button : {ui->pushButton_checkBoardDate, ui->pushButton_preciseRepairDate}) {
        // Only the caption is cleared. The dates that submitValues gathers come from kanbanDateTxt
        // and kanjingxiuDateTxt, which this does not change.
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

// The press has already set m_submitting and disabled the buttons, so a refusal has to undo both
// through endSubmit.
void SubmitandPrint::checkAndSubmit() {
    if (!passesEntryChecks()) {
        endSubmit();
        return;
    }
    postSecondSumInfo();
}

// m_submitting stays set while the address is being asked for, so a second press in the meantime
// does nothing.
void SubmitandPrint::postQueryEmsInfo() {
    post(Config::urlGetOrderAddress, SubmitBody::orderFields(),
         "url==", "postData==", &SubmitandPrint::queryInfoEmsCallBack);
}

void SubmitandPrint::queryInfoEmsCallBack(QNetworkReply* reply) {
    // Without an address the user saves one and presses 提交选片结果 again.
    if (!takeAddressReply(reply))
        return;
    // The form is read only from here on, so edits made while the address query was out are part
    // of the submit.
    if (Config::isLocked)
        postSecondSumInfo();
    else
        checkAndSubmit();
}

// The last step before the request, reached by locked and unlocked orders alike. It sets the flag
// itself, so it does not depend on its caller having done so.
void SubmitandPrint::postSecondSumInfo() {
    m_submitting = true;
    ui->pushButton_2->setEnabled(false);
    // One snapshot serves both the refusal check and the body, so what was checked is what is
    // sent.
    const SubmitBody::Values values = submitValues();
    const QString refusal = SubmitBody::submitRefusal(values, SubmitBody::shopRules(isWyx, isTwoBuy),
                                                      SubmitBody::Variant::Selection);
    if (!refusal.isEmpty()) {
        warn(refusal);
        endSubmit();
        return;
    }

    // This title stays until the run reports that the submit went through, that its outcome is
    // unknown, or that it has ended.
    setWindowTitle(QStringLiteral("正在提交..."));
    const FormBody body = SubmitBody::build(values, SubmitBody::Variant::Selection);
    if (!values.locked) {
        qCDebug(lcSubmission) << "rawImageNum1" << rawPhotoCount;
        qCDebug(lcSubmission) << "otherImageNum1" << finishedAndRejectedCount;
    }
    qCDebug(lcSubmission) << "xpsid:" << values.selectorId;
    startRun(SubmitRun::Kind::Selection, body);
}

// ---------------------------------------------------------------- the dates

void SubmitandPrint::openSchedule(const QString& monthUrl, const QString& dayUrl, const QString& date,
                                  const QString& caption, const QString& id, const QString& capacityCaption,
                                  void (SubmitandPrint::*receiver)(TimeSchedule), bool minimumSize) {
    auto* calendar = OwnedWindow::open(
        new ScheduleDialog(true, monthUrl, dayUrl, date, caption, id, capacityCaption, nullptr), this);
    // Kept so that closeSchedule can close the calendar once a receiver has accepted a date.
    scheduleDialog = calendar;
    if (minimumSize)
        calendar->setMinimumSize(scaled(1000), scaled(600));
    // The calendar is shown without waiting: this method returns at once, the modality blocks the
    // form behind it, and the choice arrives later through the receiver.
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

// The choice goes to on_newFetchDate, which applies the delivery rule first, and not straight to
// selQujianSchedule. Only this calendar asks for the larger minimum size.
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

// A refused date returns before anything is stored, so the old pickup date stands and the calendar
// stays open for another choice.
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

// Marking the button as edited keeps a detail reply that arrives later from overwriting the date.
// The calendar is left to the caller to close.
void SubmitandPrint::selQujianSchedule(TimeSchedule sche) {
    m_userEdited.insert(ui->pushButton_fetchDate);
    currentDateTxt = sche.date;
    currentTimeTxt = sche.name;
    currentTimeID = sche.id;
    qCDebug(lcSubmission) << "currentDateTxt=" << currentDateTxt;
    qCDebug(lcSubmission) << "currentTimeID=" << currentTimeID;
    ui->pushButton_fetchDate->setText(dateButtonText(currentDateTxt, currentTimeTxt));
}

// Takes the chosen date without a rule of its own, unlike the pickup and retouch dates.
void SubmitandPrint::selKanbanSchedule(TimeSchedule sche) {
    m_userEdited.insert(ui->pushButton_checkBoardDate);
    kanbanDateTxt = sche.date;
    kanbanTimeTxt = sche.name;
    kanbanTimeID = sche.id;
    ui->pushButton_checkBoardDate->setText(dateButtonText(kanbanDateTxt, kanbanTimeTxt));
    closeSchedule();
}

// Handles three cases: an empty date clears the stored slot, a date outside the order's limits is
// refused, and any other is stored.
void SubmitandPrint::selKanjingxiuSchedule(TimeSchedule sche) {
    if (sche.date.isEmpty()) {
        // Cleared: the calendar closes itself.
        m_userEdited.insert(ui->pushButton_preciseRepairDate);
        // The clearing comes before the limit check, which is meant for a real day. The id goes
        // with the date, so no slot is sent for a day that is gone.
        kanjingxiuDateTxt.clear();
        kanjingxiuTimeTxt.clear();
        kanjingxiuTimeID.clear();
        ui->pushButton_preciseRepairDate->setText(QString());
        return;
    }
    // A refusal returns before the button is marked as edited, so a late load may still fill in
    // the order's own date.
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
    // No pointer to the picker is kept; it deletes itself when closed.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    picker->setWindowTitle(QStringLiteral("选择微影像日期"));
    // Despite the signal's name, the date it carries is used here as the movie date.
    connect(picker, &CalendarPicker::urgentDate, this, &SubmitandPrint::on_wyxDateSelected);
    picker->show();
    picker->activateWindow();
}

// Marked as edited so that loadOrder leaves the button's text, which is also the value sent, as
// the user chose it.
void SubmitandPrint::on_wyxDateSelected(QString date) {
    m_userEdited.insert(ui->pb_wyxdate);
    ui->pb_wyxdate->setText(date);
}
