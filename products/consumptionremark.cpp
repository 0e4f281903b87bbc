/*
 * Puts the statement handed to setInfo into the text box, posts the edited text as plain text and
 * closes the window once the service accepts it. m_isSubmitting covers the time from the press to
 * the reply, so a second press meanwhile sends nothing.
 */
#include "consumptionremark.h"

#include "config.h"
#include "httprequest.h"
#include "productrows.h"
#include "ui_consumptionremark.h"

#include <QNetworkReply>

ConsumptionRemark::ConsumptionRemark(QWidget* parent) : QWidget(parent), ui(new Ui::ConsumptionRemark) {
    ui->setupUi(this);
    // Nothing reads the window after it closes: each fetch opens a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Morvane云"));
}

ConsumptionRemark::~ConsumptionRemark() {
    delete ui;
}

void ConsumptionRemark::setInfo(QMap<QString, QString> info) {
    m_info = info;
    ui->te->setPlaceholderText(QStringLiteral("请输入消费说明"));
    const QString text = m_info.value(QStringLiteral("consumption_statement"));
    // Text that looks like markup is rendered; other text goes in as it is, so its line breaks
    // stay.
    if (Qt::mightBeRichText(text))
        ui->te->setHtml(text);
    else
        ui->te->setPlainText(text);
}

void ConsumptionRemark::on_pb_submit_clicked() {
    if (m_isSubmitting)
        return;
    m_isSubmitting = true;
    QNetworkReply* reply = Net::postForm(this, Config::urlUpdateConsumptionStatement,
                                         ProductRequests::consumptionStatement(ui->te->toPlainText()),
                                         "消费说明 url:", "消费说明 paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryConsumRemarkCallBack(reply); });
}

void ConsumptionRemark::queryConsumRemarkCallBack(QNetworkReply* reply) {
    // Reset before the answer is judged, so a failed post can be repeated.
    m_isSubmitting = false;
    if (ReplyCheck::check(reply, QStringLiteral("查询总体要求错误：")) == ReplyCheck::Ok)
        close();
}
