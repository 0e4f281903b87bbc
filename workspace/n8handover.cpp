// The album panel's hand-over to the N8 layout tool: "N8选版" writes the order's products
// into the order's N8 folder and starts the tool on it; the tool's exit, or "同步N8选版",
// reads the tool's result back from the folder and sends it to the web service. The
// files and folders are those of n8/n8files.h; server paths are made local only where
// the disk is touched, the tool's argument and the texts shown keep the service's values.
// The folders pass the same check as the order folder before anything is written or read
// there, and the exchange files are read on a worker, never through a link (N8Files).
#include "n8handover.h"

#include "config.h"
#include "fileoperation.h"
#include "formbody.h"
#include "fullscreenloading.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "n8/n8files.h"
#include "platform.h"
#include "serverpath.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QRunnable>
#include <QThreadPool>

namespace {

const char* const kRefusedPrefix = "查询选版信息错误：";

FormBody n8OrderBody() {
    return FormBody()
        .add("token", Config::token)
        .add("order_photo_id", Config::orderPhotoId)
        .add("shopid", Config::shopId)
        .add("superid", Config::companyId)
        .add("uid", Config::managerId);
}

// Whether a folder from the service may be used at all, as the order folder must: made
// local, absolute and without "..". An empty or relative one would be the working folder
// or lie under it; one that climbs out with ".." leaves the N8 share.
bool isUsableServerFolder(const QString& serverPath) {
    return ServerPath::isUsableFolder(ServerPath::toLocal(serverPath));
}

bool isLocalDir(const QString& serverPath) {
    return !serverPath.isEmpty() && QFileInfo(ServerPath::toLocal(serverPath)).isDir();
}

// Whether the product list the tool has already filled stands in the order's exchange folder.
// That folder and the order folder above it must really lie in the N8 share (the order folder's
// parent), as for writing there: either may be a link planted on the share, and a list in the
// folder it leads to is no list of this order.
bool existsLocally(const QString& serverPath) {
    const QString local = ServerPath::toLocal(serverPath);
    const QFileInfo info(local);
    if (!info.exists() && !info.isSymLink())
        return false;
    const QString exchange = QDir::cleanPath(info.path());
    const QString share = QFileInfo(QFileInfo(exchange).path()).path();
    return FileOperation::isInside(share, local);
}

void logJson(const QJsonObject& obj) {
    qCDebug(lcWorkspace).noquote() << "picCut Json:"
                                   << QString::fromUtf8(QJsonDocument(obj).toJson(QJsonDocument::Compact));
}

}  // namespace

N8HandOver::N8HandOver(QWidget* panel, QThreadPool* pool)
    : QObject(panel), m_panel(panel), m_pool(pool), m_process(new QProcess(this)) {}

void N8HandOver::getN8Info() {
    QNetworkReply* reply = Net::postForm(m_panel, Config::urlGetPath, n8OrderBody(), "n8url: ", "postData:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryN8InfoCallBack(reply); });
}

void N8HandOver::queryN8InfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QString::fromUtf8(kRefusedPrefix), &obj) != ReplyCheck::Ok)
        return;
    logJson(obj);

    // The product list is written whole when it is new; one the tool has filled is kept.
    const QString orderFolder = N8Files::text(obj, "n8path_path");
    const QString exchange = N8Files::exchangeFolder(orderFolder);
    const QString listFile = N8Files::join(exchange, QStringLiteral("VgProduct.data"));
    bool ready = false;
    if (isUsableServerFolder(orderFolder)) {
        if (createFile(exchange, listFile))
            ready = N8Files::writeProductList(ServerPath::toLocal(listFile),
                                              obj.value(QStringLiteral("goods")).toArray());
        else
            ready = existsLocally(listFile);
    }
    if (!ready) {
        MsgBox::show(m_panel, QMessageBox::Information, QStringLiteral("提醒"),
                     QStringLiteral("N8选版文件VgProduct.data不能写入"), QMessageBox::Ok);
        return;
    }

    QString folderValue = N8Files::text(obj, "n8path");
    if (isLocalDir(N8Files::selectedFolder(orderFolder)))
        folderValue = N8Files::text(obj, "n8path2");

    const QString program = Platform::instance().n8ToolPath();
    const QFileInfo tool(program);
    if (program.isEmpty() || !tool.isFile() || !tool.isExecutable()) {
        n8ToolFailed(program);
        return;
    }
    connect(m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
            &N8HandOver::N8finished, Qt::UniqueConnection);
    connect(m_process, &QProcess::errorOccurred, this, &N8HandOver::n8ProcessError,
            Qt::UniqueConnection);
    // A tool still running from an earlier hand-over is not started a second time.
    if (m_process->state() == QProcess::NotRunning) {
        m_process->setProgram(program);
        m_process->setArguments({QStringLiteral("n8vg://") + folderValue});
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->start(QIODevice::ReadWrite);
    }
    FullScreenLoading::showCancellable(m_panel, QStringLiteral("等待N8回传数据..."), QStringLiteral("关闭"));
}

void N8HandOver::n8ProcessError(QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart)
        n8ToolFailed(m_process->program());
}

void N8HandOver::n8ToolFailed(const QString& program) {
    hideN8Overlay();
    MsgBox::show(m_panel, QMessageBox::Information, QStringLiteral("提醒"),
                 QStringLiteral("N8选版工具无法启动\n") + program, QMessageBox::Ok);
}

void N8HandOver::hideN8Overlay() {
    if (FullScreenLoading* overlay = FullScreenLoading::find(m_panel))
        overlay->hideLoading();
}

void N8HandOver::N8finished(int exitCode) {
    qCDebug(lcWorkspace) << "N8 tool exit code" << exitCode;
    if (m_finished)
        return;
    m_finished = true;
    getSynN8Info();
}

void N8HandOver::getSynN8Info() {
    if (FullScreenLoading* overlay = FullScreenLoading::find(m_panel))
        overlay->setText(QStringLiteral("获取N8选版信息..."));
    QNetworkReply* reply = Net::postForm(m_panel, Config::urlGetPath, n8OrderBody(), "url: ", "postData:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { querySynN8InfoCallBack(reply); });
}

void N8HandOver::querySynN8InfoCallBack(QNetworkReply* reply) {
    m_finished = false;
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    // A read-back that ends here hides the overlay before its box.
    if (reading.outcome != ReplyCheck::Ok)
        hideN8Overlay();
    switch (reading.outcome) {
        case ReplyCheck::NetworkError:
            qCDebug(lcWorkspace) << "network error:" << reply->error() << Net::errorText(reply);
            ReplyCheck::showNetworkError(reply);
            return;
        case ReplyCheck::NotJson:
            qCDebug(lcWorkspace) << "reply is not a JSON object:" << reading.parseError;
            MsgBox::show(m_panel, QMessageBox::Information, QStringLiteral("提醒"),
                         QStringLiteral("数据格式错误"), QMessageBox::Ok);
            return;
        case ReplyCheck::Refused:
            ReplyCheck::showRefusal(QString::fromUtf8(kRefusedPrefix), reading.object);
            return;
        case ReplyCheck::Ok:
            break;
    }
    const QJsonObject& obj = reading.object;
    logJson(obj);
    if (FullScreenLoading* overlay = FullScreenLoading::find(m_panel))
        overlay->setText(QStringLiteral("解析N8选版信息..."));

    const QString root = N8Files::text(obj, "n8path_root_path");
    const QString dir = N8Files::text(obj, "n8path_dir_path");
    const QString selected = N8Files::readBackFolder(root, dir, true);
    const QString plain = N8Files::readBackFolder(root, dir, false);
    // A folder that fails the order folder's check counts as absent.
    if (isUsableServerFolder(selected) && isLocalDir(selected)) {
        settingPath(selected);
    } else if (isUsableServerFolder(plain) &&
               N8Files::hasCompletionMarker(ServerPath::toLocal(N8Files::exchangeFolder(plain)))) {
        settingPath(plain);
    } else {
        hideN8Overlay();
        MsgBox::show(m_panel, QMessageBox::Information, QStringLiteral("提醒"),
                     QStringLiteral("选版未完成，无法同步选版信息"), QMessageBox::Ok);
    }
}

void N8HandOver::settingPath(QString dir) {
    // The files are read on a worker: a large or slow file on the share never holds the
    // window (a FIFO, a device or a link is not even opened). The result comes back to
    // this panel only if it still exists.
    const QString local = ServerPath::toLocal(dir);
    QPointer<N8HandOver> self(this);
    m_pool->start(QRunnable::create([self, local]() {
        const N8Files::ReadBack back = N8Files::readBack(local);
        QMetaObject::invokeMethod(
            qApp,
            [self, back]() {
                if (self)
                    self->n8ReadBackDone(back);
            },
            Qt::QueuedConnection);
    }));
}

void N8HandOver::n8ReadBackDone(const N8Files::ReadBack& back) {
    QString failure;
    switch (back.status) {
        case N8Files::ReadBack::ResultUnreadable:
            failure = QStringLiteral("N8选版结果文件result.json不能读取");
            break;
        case N8Files::ReadBack::ProductListUnreadable:
            failure = QStringLiteral("N8选版结果文件VgProduct.data不能读取");
            break;
        case N8Files::ReadBack::ProductListMalformed:
            failure = QStringLiteral("N8选版结果文件VgProduct.data读取失败");
            break;
        case N8Files::ReadBack::RemarkUnreadable:
            failure = QStringLiteral("N8选版结果文件Item.data不能读取");
            break;
        case N8Files::ReadBack::Ok:
            break;
    }
    if (!failure.isEmpty()) {
        hideN8Overlay();
        MsgBox::show(m_panel, QMessageBox::Information, QStringLiteral("提醒"), failure, QMessageBox::Ok);
        return;
    }
    if (FullScreenLoading* overlay = FullScreenLoading::find(m_panel))
        overlay->setText(QStringLiteral("提交N8选版信息..."));
    postSynN8Info(back.comments, back.yqnumber, back.remark, back.n8resultdata);
}

void N8HandOver::postSynN8Info(QString comments, int yqnumber, QString remark, QString n8resultdata) {
    FormBody body = n8OrderBody();
    body.add("comments", comments)
        .add("yqnumber", yqnumber)
        .add("remark", remark)
        .add("n8resultdata", n8resultdata);
    QNetworkReply* reply =
        Net::postForm(m_panel, Config::urlSyncGoods, body, "同步n8选版产品 url", "postData:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { querySynN8PostInfoCallBack(reply); });
}

void N8HandOver::querySynN8PostInfoCallBack(QNetworkReply* reply) {
    hideN8Overlay();
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QString::fromUtf8(kRefusedPrefix), &obj);
    if (outcome == ReplyCheck::NotJson)
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
                     QStringLiteral("返回数据格式错误"), QMessageBox::Ok);
    if (outcome != ReplyCheck::Ok)
        return;
    logJson(obj);
    // The question has only Yes; closing it counts as Yes.
    MsgBox::show(m_panel, QMessageBox::Question, QStringLiteral("提示"),
                 QStringLiteral("N8数据成功同步到Morvane系统"), QMessageBox::Yes, QMessageBox::Yes);
    emit synced();
}

bool N8HandOver::createFile(QString dir, QString filePath) {
    return N8Files::createFile(ServerPath::toLocal(dir), ServerPath::toLocal(filePath));
}
