#include "videoremark.h"

#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "ui_videoremark.h"

#include <QDebug>
#include <QJsonObject>
#include <QNetworkReply>
#include <QTextDocument>
#include <QTextEdit>

namespace {

const char* const kRefusalPrefix = "照片备注获取异常：";

}  // namespace

VideoRemark::VideoRemark(QWidget* parent) : QWidget(parent), ui(new Ui::VideoRemark) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
}

VideoRemark::~VideoRemark() {
    delete ui;
}

QTextEdit* VideoRemark::textEdit() const {
    return ui->textEdit;
}

QPushButton* VideoRemark::confirmButton() const {
    return ui->pushButton;
}

void VideoRemark::init(const QString& videoName, int type) {
    setWindowTitle(QStringLiteral("备注：") + videoName);
    m_videoName = videoName;
    m_type = type;
    m_orderPhotoId = Config::orderPhotoId;
    m_shopId = Config::shopId;
    m_companyId = Config::companyId;
    requestRemark();
}

void VideoRemark::requestRemark() {
    qCDebug(lcPlayer) << "type:" << m_type;
    FormBody body = FormBody::forOrder({OrderField::Token});
    body.add("order_photo_id", m_orderPhotoId)
        .add("shopid", m_shopId)
        .add("type", m_type)
        .add("superid", m_companyId)
        .add("videoname", m_videoName);
    QNetworkReply* reply = Net::postForm(this, Config::urlQueryVideoRemark, body);
    // The stored remark fills the box only while the user has not typed in it: a late
    // answer never replaces what was typed (which "确定" then sends as it is), and is
    // dropped unread.
    m_storedRemark.send(
        reply, this, [this]() { return !ui->textEdit->document()->isModified(); },
        [this](QNetworkReply* r) { queryVideoRemarkReply(r); });
}

void VideoRemark::queryVideoRemarkReply(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QString::fromUtf8(kRefusalPrefix), &obj) != ReplyCheck::Ok)
        return;
    const QJsonValue remark = obj.value(QStringLiteral("remark"));
    // Shown as the text it is: markup in a remark is neither rendered nor lost.
    ui->textEdit->setPlainText(remark.toObject().value(QStringLiteral("content")).toString());
}

void VideoRemark::on_pushButton_clicked() {
    if (ui->textEdit->toPlainText().isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("警告"), QStringLiteral("请输入视频备注"),
                            QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    postRemark();
}

void VideoRemark::postRemark() {
    // One post per press: the button comes back when the reply has been handled.
    ui->pushButton->setEnabled(false);
    FormBody body = FormBody::forOrder({OrderField::Token});
    body.add("order_photo_id", m_orderPhotoId)
        .add("shopid", m_shopId)
        .add("videoname", m_videoName)
        .add("content", ui->textEdit->toPlainText())
        .add("type", m_type)
        .add("superid", m_companyId);
    QNetworkReply* reply = Net::postForm(this, Config::urlPostVideoRemark, body);
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { postVideoRemarkReply(reply); });
}

void VideoRemark::postVideoRemarkReply(QNetworkReply* reply) {
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QString::fromUtf8(kRefusalPrefix));
    if (outcome != ReplyCheck::Ok) {
        ui->pushButton->setEnabled(true);
        return;
    }
    MsgBox::information(nullptr, QStringLiteral("提醒"), QStringLiteral("备注修改成功"), QMessageBox::Yes,
                        QMessageBox::Yes);
    close();
}
