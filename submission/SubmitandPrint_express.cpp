// The delivery choice and the "快递单" flow of the submit dialog: the order's express
// address is asked for, the selection is submitted with the express body (an order
// that is locked already skips the submit), the express-fee sheet's data is fetched,
// the order is locked and the express-fee sheet opens in place of the production sheet.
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
#include "products/productdata.h"
#include "submission/expresssheetdata.h"
#include "submission/printemsinfo.h"
#include "ui_SubmitandPrint.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

namespace {

const char* const kBusyTitle = "正在提交...";
const char* const kIdleTitle = "提交打印";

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
    if (m_submitting)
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
        postQueryPrintEmsInfo();
        lockOrder();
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
    post(Config::urlUpdateGetPhotoDate2, SubmitBody::build(values, SubmitBody::Variant::Express),
         "post emsPrint Url:", "post emsPrint Paras:", &SubmitandPrint::queryPostEmsCallBack);
}

void SubmitandPrint::queryPostEmsCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("提交打印错误："), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused) {
        qCDebug(lcSubmission).noquote()
            << "post emsPrint Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
        qCDebug(lcSubmission) << "queryPostobj" << obj;
        qCDebug(lcSubmission) << "queryPostcode" << ReplyCheck::codeText(obj);
    }
    if (outcome != ReplyCheck::Ok) {
        endSubmit();
        return;
    }
    stage = SubmitStage::AfterSubmit;
    samepleresulthtml = SubmitRules::text(obj, QStringLiteral("samepleresulthtml"));
    postQueryPrintEmsInfo();
    // The sheet data runs under the idle title.
    setWindowTitle(QString::fromUtf8(kIdleTitle));
}

void SubmitandPrint::postQueryPrintEmsInfo() {
    // Express was chosen at the press that started this run.
    setWindowTitle(QString::fromUtf8(kBusyTitle));
    postQueryInfo();
}

void SubmitandPrint::postQueryInfo() {
    post(Config::urlPrintEms, SubmitBody::orderFields(),
         "EMSInfo Url:", "EMSInfo Paras:", &SubmitandPrint::queryInfoCallBack);
}

void SubmitandPrint::queryInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("订单产品查询错误"), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcSubmission).noquote()
            << "emsinfo Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome != ReplyCheck::Ok) {
        // A selection submitted in this run stays submitted; a new press submits again.
        endSubmit();
        return;
    }

    if (!Config::isLocked) {
        const QMessageBox::StandardButton answer =
            MsgBox::question(nullptr, QString(), QStringLiteral("是否删除汰片？"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            removeRejectedPhotos();
    }
    lockOrder();

    auto* sheet = OwnedWindow::open(new PrintEmsInfo(nullptr), this);
    const ExpressSheetValues values = ExpressSheetData::read(obj, sheet->info);
    sheet->selectername = values.selectername;
    sheet->selecterphon = values.selecterphon;
    sheet->emsdescr = values.emsdescr;
    sheet->urgentDate = ui->pushButton_urgentDate->text();
    sheet->info = values.info;
    sheet->orderpayforkey = values.orderpayforkey;
    sheet->comboname = values.comboname;
    sheet->servicetimes = values.servicetimes;
    if (!values.hasGoods)
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("提示"),
                     QStringLiteral("没有查询到任何产品"), QMessageBox::Yes, QMessageBox::Yes);
    // A copy as the list stands now: the delivery setting refills it.
    sheet->setProducts(QList<Product>(ProductData::m_submitProducts));
    sheet->showMaximized();
    sheet->show();

    endSubmit();
    closeWhenLogged();
}
