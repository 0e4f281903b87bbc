// The delivery choice and the "快递单" flow of the submit dialog: the order's express
// address is asked for and the entry checks run; then a SubmitRun submits the selection
// with the express body (an order that is locked already skips the submit), fetches the
// express-fee sheet's data, locks the order and opens the express-fee sheet in place of
// the production sheet.
#include "SubmitandPrint.h"

#include "SubmitandPrintRules.h"
#include "config.h"
#include "express/expressaddress.h"
#include "express/setproexpress.h"
#include "express/settingemsdialog.h"
#include "formbody.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "ui_SubmitandPrint.h"

#include <QJsonDocument>
#include <QNetworkReply>

namespace {

const char* const kBusyTitle = "正在提交...";

void warn(const QString& message) {
    MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"), message, QMessageBox::Yes,
                 QMessageBox::Yes);
}

}  // namespace

// ---------------------------------------------------------------- the delivery radios

void SubmitandPrint::on_radioButton_isEMS_clicked() {
    auto* delivery = OwnedWindow::open(new SetProExpress(nullptr), this);
    connect(delivery, &SetProExpress::deliveryChanged, this, &SubmitandPrint::deliveryChanged);
    delivery->setMinimumSize(int(1000 * g_uiScale), int(600 * g_uiScale));
    delivery->setModal(true);
    delivery->show();
}

void SubmitandPrint::on_radioButton_clicked() {
    // The radio's own state is the choice.
}

// ---------------------------------------------------------------- shared with the selection submit

bool SubmitandPrint::takeAddressReply(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("查询快递信息错误："), &obj);
    if (outcome != ReplyCheck::Ok) {
        endSubmit();
        return false;
    }
    if (!ExpressData::hasOrderAddress(obj)) {
        qCDebug(lcSubmission).noquote() << "2123232" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
        warn(QStringLiteral("请输入快递信息"));
        auto* editor = OwnedWindow::open(new SettingEMSDialog(nullptr), this);
        editor->setModal(true);
        editor->show();
        endSubmit();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the flow

// One run at a time: a press while any submit of the dialog is under way starts nothing.
void SubmitandPrint::on_pushButtonEMS_clicked() {
    if (m_submitting || refusedWhileAnotherRuns())
        return;
    // The choice is read here, once: the run that starts is an express run.
    if (!ui->radioButton_isEMS->isChecked()) {
        warn(QStringLiteral("请选择快递，请重新设置"));
        return;
    }
    m_submitting = true;
    ui->pushButtonEMS->setEnabled(false);
    ui->pushButton_2->setEnabled(false);
    postQueryPartEmsInfo();
}

void SubmitandPrint::postQueryPartEmsInfo() {
    post(Config::urlGetOrderAddress, SubmitBody::orderFields(),
         "url==", "postData==", &SubmitandPrint::queryInfoPartEmsCallBack);
}

void SubmitandPrint::queryInfoPartEmsCallBack(QNetworkReply* reply) {
    // The address test comes first, for a locked order too.
    if (!takeAddressReply(reply))
        return;
    if (Config::isLocked) {
        // Submitted before: only the sheet is fetched.
        setWindowTitle(QString::fromUtf8(kBusyTitle));
        startRun(SubmitRun::Kind::ExpressSheetOnly, FormBody());
        return;
    }
    if (!passesEntryChecks()) {
        endSubmit();
        return;
    }
    postPrintEmsInfo();
}

void SubmitandPrint::postPrintEmsInfo() {
    SubmitBody::Values values = submitValues();
    // The choice was read at the press that started this run.
    values.express = true;
    const QString refusal = SubmitBody::submitRefusal(values, SubmitBody::shopRules(isWyx, isTwoBuy),
                                                      SubmitBody::Variant::Express);
    if (!refusal.isEmpty()) {
        warn(refusal);
        endSubmit();
        return;
    }
    setWindowTitle(QString::fromUtf8(kBusyTitle));
    qCDebug(lcSubmission) << "rawImageNum3" << rawPhotoCount;
    qCDebug(lcSubmission) << "otherImageNum3" << finishedAndRejectedCount;
    startRun(SubmitRun::Kind::Express, SubmitBody::build(values, SubmitBody::Variant::Express));
}
