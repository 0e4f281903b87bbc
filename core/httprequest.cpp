#include "httprequest.h"

#include "logging.h"
#include "msgbox.h"

#include <QDebug>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QUrl>

namespace Net {

namespace {
const int kDefaultTransferTimeout = 30000;
int g_transferTimeout = kDefaultTransferTimeout;
}  // namespace

int transferTimeout() {
    return g_transferTimeout;
}

void setTransferTimeout(int ms) {
    g_transferTimeout = ms > 0 ? ms : kDefaultTransferTimeout;
}

void applyTls(QNetworkRequest& request) {
    QSslConfiguration ssl = request.sslConfiguration();
    ssl.setPeerVerifyMode(QSslSocket::AutoVerifyPeer);
    ssl.setProtocol(QSsl::SecureProtocols);
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(g_transferTimeout);
}

QString errorText(QNetworkReply* reply) {
    return FormBody::masked(reply->errorString());
}

QNetworkRequest formRequest(const QString& url, int contentLength) {
    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    applyTls(request);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, contentLength);
    return request;
}

QNetworkReply* postForm(QNetworkAccessManager* manager, const QString& url, const FormBody& body,
                        const char* urlLabel, const char* bodyLabel) {
    const QByteArray data = body.toByteArray();
    QNetworkReply* reply = manager->post(formRequest(url, data.size()), data);
    qCDebug(lcCore).noquote() << urlLabel << FormBody::masked(url);
    qCDebug(lcCore).noquote() << bodyLabel << FormBody::masked(QString::fromUtf8(data));
    return reply;
}

QString httpStatusText(QNetworkReply* reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() ? QString::number(status.toInt()) : QString();
}

}  // namespace Net

bool ReplyCheck::parseObject(const QByteArray& body, QJsonObject* out, QString* error) {
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    if (err.error != QJsonParseError::NoError) {
        if (error)
            *error = err.errorString();
        return false;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return false;
    }
    if (out)
        *out = doc.object();
    return true;
}

bool ReplyCheck::isSuccess(const QJsonObject& obj) {
    const QJsonValue code = obj.value(QStringLiteral("code"));
    return code.isString() && code.toString() == QLatin1String("1");
}

ReplyCheck::Outcome ReplyCheck::check(QNetworkReply* reply, const QString& prefix, QJsonObject* out,
                                      QWidget* refusalParent) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcCore) << "network error:" << reply->error() << Net::errorText(reply);
        MsgBox::networkError(Net::httpStatusText(reply));
        return NetworkError;
    }
    QJsonObject obj;
    QString parseError;
    if (!parseObject(reply->readAll(), &obj, &parseError)) {
        qCDebug(lcCore) << "reply is not a JSON object:" << parseError;
        return NotJson;
    }
    if (out)
        *out = obj;
    if (!isSuccess(obj)) {
        MsgBox::show(refusalParent, QMessageBox::Information, QStringLiteral("警告"),
                     prefix + obj.value(QStringLiteral("message")).toString(), QMessageBox::Yes,
                     QMessageBox::Yes);
        return Refused;
    }
    return Ok;
}

namespace {
int g_liveRequests = 0;  // GUI thread only
}  // namespace

HttpRequest::HttpRequest(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {
    ++g_liveRequests;
}

HttpRequest::~HttpRequest() {
    --g_liveRequests;
}

int HttpRequest::liveCount() {
    return g_liveRequests;
}

HttpRequest* HttpRequest::startNetRequest(const QString& url, const QByteArray& data, bool logJson) {
    auto* request = new HttpRequest(nullptr);
    QNetworkRequest netRequest = Net::formRequest(url, data.size());
    netRequest.setAttribute(QNetworkRequest::User, logJson);
    request->m_manager->post(netRequest, data);
    connect(request->m_manager, &QNetworkAccessManager::finished, request, &HttpRequest::netReply);
    QString paras = FormBody::masked(QString::fromUtf8(data));
    paras.replace('=', QStringLiteral(": ")).replace('&', QStringLiteral("\n "));
    qCDebug(lcCore).noquote() << "Url:" << FormBody::masked(url);
    qCDebug(lcCore).noquote() << "Paras:\n" + paras;
    return request;
}

void HttpRequest::netReply(QNetworkReply* reply) {
    reply->deleteLater();
    deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
                     QStringLiteral("网络请求错误\n") + Net::httpStatusText(reply), QMessageBox::Ok);
        const QString error = Net::errorText(reply);
        qCDebug(lcCore) << "http error:" << error;
        emit netErrorInfo(error);
        return;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(reply->readAll(), &err);
    if (err.error != QJsonParseError::NoError) {
        qCDebug(lcCore) << "Error:" << err.errorString() << err.error;
        emit netErrorInfo(Net::errorText(reply));
        return;
    }
    if (doc.isObject()) {
        if (reply->request().attribute(QNetworkRequest::User).toBool())
            qCDebug(lcCore).noquote() << "JsonObj:" << doc.toJson(QJsonDocument::Indented);
        emit netSuccessInfo(doc.object());
    }
}
