/*
 * Fetches a staff or product list from the web service and hands it to a worker thread that writes
 * it out for the stores, with a bar and a label showing each step. A sync button sets m_dataType
 * and calls req_datas; the reply comes to query_shopdatas, which fills and starts a fresh worker,
 * and slt_threademit takes that worker's reports until the final one brings the buttons back.
 * m_requesting spans the transfer and keeps a second one from starting. m_pending and the worker
 * serial tell current answers from late ones. m_shopId and m_stores must be set before a request.
 */
#include "n8syncbaseinfodialog.h"
#include "logging.h"

#include "ui_n8syncbaseinfodialog.h"

#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "msgbox.h"
#include "n8files.h"
#include "n8thread.h"

#include <QDebug>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QStringList>

namespace {
// Both the stored error and the retry test convert this with fromUtf8, so the two compare equal.
const char* const kNetworkError = "网络请求错误";
}

N8SyncBaseInfoDialog::N8SyncBaseInfoDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::N8SyncBaseInfoDialog) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("同步员工/产品信息到N8系统"));
    ui->pb_retry->hide();
    ui->pb_cancel->hide();
    ui->progressBar->setMaximum(10);
    m_thread = new N8thread(this, this);
    // Serials start at 1; a report without a "worker" value reads as 0 and so matches no worker.
    m_thread->m_serial = ++m_workers;
    m_requesting = false;
}

N8SyncBaseInfoDialog::~N8SyncBaseInfoDialog() {
    if (m_pending) {
        // abort() emits finished, which would call query_shopdatas on a dialog being destroyed;
        // hence the disconnect first.
        m_pending->disconnect(this);
        m_pending->abort();
    }
    // The worker has to end before its parent's destruction deletes it as a child.
    m_thread->stopAndWait();
    delete ui;
}

void N8SyncBaseInfoDialog::on_pb_syncpeo_clicked() {
    if (m_requesting)
        return;
    m_dataType = N8DataType::Staff;
    req_datas();
}

void N8SyncBaseInfoDialog::on_pb_syncpro_clicked() {
    if (m_requesting)
        return;
    m_dataType = N8DataType::Product;
    req_datas();
}

void N8SyncBaseInfoDialog::on_pb_retry_clicked() {
    if (m_lastError == QString::fromUtf8(kNetworkError))
        req_datas();
}

void N8SyncBaseInfoDialog::on_pb_cancel_clicked() {
    // A list request still on its way is dropped, so nothing is written after a cancel.
    if (m_pending) {
        QNetworkReply* reply = m_pending;
        m_pending = nullptr;
        // Disconnected before abort(), whose finished signal would otherwise come back into
        // query_shopdatas.
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    // Blocks until the worker has ended; stores it has already written keep their new file.
    replaceWorker();
    m_requesting = false;
    ui->progressBar->setValue(0);
    ui->lb_message->setText(QStringLiteral("请点击需要同步的数据类型"));
    showIdleButtons();
}

void N8SyncBaseInfoDialog::req_datas() {
    if (m_requesting)
        return;
    m_requesting = true;
    const bool staff = m_dataType != N8DataType::Product;
    ui->progressBar->setValue(0);
    // One step for the reply, one for the built document and one per store. With 3 stores the
    // maximum is 5: reply 1, document 2, stores 3 and 4, and the last store's report fills the
    // bar.
    ui->progressBar->setMaximum(m_stores.size() + 2);
    ui->lb_message->setText(staff ? QStringLiteral("正在获取员工信息...")
                                  : QStringLiteral("正在获取产品信息..."));
    ui->pb_syncpeo->hide();
    ui->pb_syncpro->hide();
    ui->pb_cancel->show();
    ui->pb_retry->hide();

    qCDebug(lcN8) << "可以使用的分店数量" << m_stores.size();
    qCDebug(lcN8) << "进度条的最大值" << ui->progressBar->maximum();
    const FormBody body =
        FormBody().add("token", Config::token).add("shopid", m_shopId).add("uid", Config::uid);
    QNetworkReply* reply = Net::postForm(this, staff ? Config::urlGetPersons : Config::urlGetGoods, body,
                                         "获取需要导入N8的分店员工和产品 url==", "postData==");
    m_pending = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { query_shopdatas(reply); });
}

// The sync buttons stay hidden and cancel stays visible, so the user either retries the same kind
// or cancels back to the start. The same m_lastError is stored for each kind of failure, so retry
// also works after a refusal or a malformed reply.
void N8SyncBaseInfoDialog::failed(const QString& label) {
    ui->pb_retry->show();
    ui->lb_message->setText(label);
    m_lastError = QString::fromUtf8(kNetworkError);
    m_requesting = false;
}

void N8SyncBaseInfoDialog::query_shopdatas(QNetworkReply* reply) {
    // A cancel has cleared m_pending, so a reply that no longer matches is only disposed of.
    if (reply != m_pending) {
        reply->deleteLater();
        return;
    }
    m_pending = nullptr;
    // The dialog tells on its own line which way the list failed before any box comes.
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    switch (reading.outcome) {
        case ReplyCheck::NetworkError:
            failed(QStringLiteral("网络请求错误！"));
            ReplyCheck::showNetworkError(reply);
            return;
        case ReplyCheck::NotJson:
            failed(reading.wellFormed ? QStringLiteral("数据格式错误101！")
                                      : QStringLiteral("数据格式错误100！"));
            return;
        case ReplyCheck::Refused:
            failed(reading.message());
            ReplyCheck::showRefusal(QString(), reading.object);
            return;
        case ReplyCheck::Ok:
            break;
    }
    const QJsonObject& obj = reading.object;
    ui->progressBar->setValue(ui->progressBar->value() + 1);
    replaceWorker();
    const bool product = m_dataType == N8DataType::Product;
    m_thread->m_mode = QStringLiteral("xml");
    // A missing or non-array member gives an empty array, and the document then has only its head
    // and tail.
    m_thread->m_datas = obj.value(product ? QStringLiteral("goods") : QStringLiteral("persons")).toArray();
    m_thread->m_dataType = m_dataType;
    m_thread->m_stores = m_stores;
    // Must come from the same m_stores, since the worker pairs the two lists by index.
    m_thread->m_localFolders = N8thread::localFolders(m_stores);
    m_thread->start(QThread::InheritPriority);
}

void N8SyncBaseInfoDialog::slt_threademit(QJsonObject objc) {
    // Reports of a worker that was replaced (a cancel, a new transfer) are late: ignored.
    if (objc.value(QStringLiteral("worker")).toInt() != m_thread->m_serial)
        return;
    const QString type = objc.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("数据配置完成")) {
        ui->progressBar->setValue(ui->progressBar->value() + 1);
    } else if (type == QStringLiteral("门店数据导入成功")) {
        ui->progressBar->setValue(ui->progressBar->value() + 1);
        ui->lb_message->setText(objc.value(QStringLiteral("msg")).toString());
    } else if (type == QStringLiteral("全部导入成功")) {
        // The last store's report has this type instead of the per-store one, so the bar is filled
        // here.
        ui->progressBar->setValue(ui->progressBar->maximum());
        ui->lb_message->setText(objc.value(QStringLiteral("msg")).toString());
        const QString errors = objc.value(QStringLiteral("errormsg")).toString();
        if (!errors.isEmpty())
            MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("温馨提示"), errors,
                         QMessageBox::Yes, QMessageBox::Yes);
        replaceWorker();
        m_requesting = false;
        const QString word =
            m_dataType == N8DataType::Product ? QStringLiteral("产品") : QStringLiteral("员工");
        QStringList names;
        for (const QJsonValue& name : objc.value(QStringLiteral("written")).toArray())
            names << name.toString();
        // The written names decide the final wording and replace the message set above. With no
        // stores at all the list is empty too, and the label tells of a failure.
        if (names.isEmpty())
            ui->lb_message->setText(word + QStringLiteral("数据导入N8失败！"));
        else
            ui->lb_message->setText(names.join(QLatin1Char(',')) + QStringLiteral(" 门店的") + word +
                                    QStringLiteral("数据导入N8成功！"));
        showIdleButtons();
    }
}

void N8SyncBaseInfoDialog::replaceWorker() {
    // Deleting a running QThread is fatal, so the wait comes first. If worker 1 is replaced by
    // worker 2, reports of 1 still queued no longer match m_serial and are dropped.
    m_thread->stopAndWait();
    delete m_thread;
    m_thread = new N8thread(this, this);
    m_thread->m_serial = ++m_workers;
}

// Leaves the bar and label alone, so a finished transfer's result stays readable.
void N8SyncBaseInfoDialog::showIdleButtons() {
    ui->pb_cancel->hide();
    ui->pb_retry->hide();
    ui->pb_syncpeo->show();
    ui->pb_syncpro->show();
}
