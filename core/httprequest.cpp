#include "httprequest.h"

#include "logging.h"
#include "msgbox.h"
#include "slowtransfer.h"
#include "useraction.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>
#include <QThreadPool>
#include <QThreadStorage>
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

namespace {
// The thread's manager. The replies it makes belong to the objects that asked, not to the
// manager; one of them still there when the manager goes (its thread has ended) can no
// longer be answered and goes first, as the manager's own children would. How many
// connections to a server run side by side is Qt's own pool's business (six at most),
// which keeps them for the requests that follow.
class ServiceManager : public QNetworkAccessManager {
public:
    ~ServiceManager() override {
        const QList<QPointer<QNetworkReply>> left = m_handedOut.values();
        m_handedOut.clear();
        for (const QPointer<QNetworkReply>& reply : left)
            delete reply.data();
    }

    // Gives reply to owner; a reply that stops making progress is aborted (SlowTransfer).
    QNetworkReply* handOut(QObject* owner, QNetworkReply* reply) {
        Q_ASSERT(owner && owner->thread() == thread());
        reply->setParent(owner);
        m_handedOut.insert(reply, reply);
        connect(reply, &QObject::destroyed, this, [this, reply]() { m_handedOut.remove(reply); });
        SlowTransfer::watch(reply);
        UserAction::attach(reply);
        return reply;
    }

protected:
    // Every reply this manager makes, however it was asked for, is sent with the
    // encodings its reader inflates and has that reader before anyone else connects to it.
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData) override {
        QNetworkRequest sent = request;
        askEncodings(sent);
        QNetworkReply* reply = QNetworkAccessManager::createRequest(op, sent, outgoingData);
        readReply(reply, kReplyLimit);
        return reply;
    }

private:
    QHash<QNetworkReply*, QPointer<QNetworkReply>> m_handedOut;
};

// Deletes each thread's manager when that thread ends; the GUI thread's goes with the
// application object.
QThreadStorage<ServiceManager*> g_managers;

ServiceManager* threadManager() {
    if (!g_managers.hasLocalData())
        g_managers.setLocalData(new ServiceManager);
    return g_managers.localData();
}
}  // namespace

QNetworkAccessManager* serviceManager() {
    return threadManager();
}

QNetworkReply* post(QObject* owner, const QNetworkRequest& request, const QByteArray& body) {
    ServiceManager* manager = threadManager();
    return manager->handOut(owner, manager->post(request, body));
}

QNetworkReply* post(QObject* owner, const QNetworkRequest& request, QHttpMultiPart* body) {
    ServiceManager* manager = threadManager();
    return manager->handOut(owner, manager->post(request, body));
}

QNetworkReply* get(QObject* owner, const QNetworkRequest& request) {
    ServiceManager* manager = threadManager();
    return manager->handOut(owner, manager->get(request));
}

QNetworkReply* postForm(QObject* owner, const QString& url, const FormBody& body, const char* urlLabel,
                        const char* bodyLabel) {
    return postForm(owner, url, body.toByteArray(), urlLabel, bodyLabel);
}

QNetworkReply* postForm(QObject* owner, const QString& url, const QByteArray& data, const char* urlLabel,
                        const char* bodyLabel) {
    QNetworkReply* reply = post(owner, formRequest(url, data.size()), data);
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

bool ReplyCheck::lenientSuccess(QNetworkReply::NetworkError error, const QByteArray& body, QString* message) {
    if (error != QNetworkReply::NoError)
        return false;
    QJsonObject obj;
    if (!parseObject(body, &obj))
        return false;
    if (!obj.contains(QStringLiteral("code")))
        return true;
    const QJsonValue code = obj.value(QStringLiteral("code"));
    if ((code.isString() && code.toString() == QLatin1String("1")) ||
        (code.isDouble() && code.toDouble() == 1.0))
        return true;
    if (message)
        *message = obj.value(QStringLiteral("message")).toString();
    return false;
}

QString ReplyCheck::Reading::message() const {
    return object.value(QStringLiteral("message")).toString();
}

ReplyCheck::Reading ReplyCheck::read(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError)
        return Reading();
    return readBody(Net::takeAnswer(reply));
}

ReplyCheck::Reading ReplyCheck::readBody(const QByteArray& body) {
    Reading reading;
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &err);
    reading.wellFormed = err.error == QJsonParseError::NoError;
    if (!reading.wellFormed) {
        reading.parseError = err.errorString();
        reading.parseErrorCode = int(err.error);
    } else if (!doc.isObject()) {
        reading.parseError = QStringLiteral("not a JSON object");
    }
    if (!doc.isObject()) {
        reading.outcome = NotJson;
        return reading;
    }
    reading.object = doc.object();
    reading.outcome = isSuccess(reading.object) ? Ok : Refused;
    return reading;
}

void ReplyCheck::showNetworkError(QNetworkReply* reply, ErrorButton button) {
    const QString status = Net::httpStatusText(reply);
    if (!Net::UserAction::takeFailure(reply, status)) {
        qCDebug(lcCore) << "network error already told for this action:" << status;
        return;
    }
    if (button == ErrorButton::Ok)
        MsgBox::networkError(status, QMessageBox::Ok, QMessageBox::NoButton);
    else
        MsgBox::networkError(status);
}

void ReplyCheck::showRefusal(const QString& prefix, const QJsonObject& obj, QWidget* parent) {
    MsgBox::show(parent, QMessageBox::Information, QStringLiteral("警告"),
                 prefix + obj.value(QStringLiteral("message")).toString(), QMessageBox::Yes,
                 QMessageBox::Yes);
}

bool ReplyCheck::checkNetwork(QNetworkReply* reply, ErrorButton button) {
    reply->deleteLater();
    if (reply->error() == QNetworkReply::NoError)
        return true;
    qCDebug(lcCore) << "network error:" << reply->error() << Net::errorText(reply);
    showNetworkError(reply, button);
    return false;
}

QString ReplyCheck::codeText(const QJsonObject& obj) {
    return obj.value(QStringLiteral("code")).toString();
}

ReplyCheck::Outcome ReplyCheck::check(QNetworkReply* reply, const QString& prefix, QJsonObject* out,
                                      QWidget* refusalParent) {
    const Reading reading = read(reply);
    if (reading.outcome == NetworkError) {
        qCDebug(lcCore) << "network error:" << reply->error() << Net::errorText(reply);
        showNetworkError(reply);
    }
    if (reading.outcome == NotJson)
        qCDebug(lcCore) << "reply is not a JSON object:" << reading.parseError;
    if (out && (reading.outcome == Ok || reading.outcome == Refused))
        *out = reading.object;
    if (reading.outcome == Refused)
        showRefusal(prefix, reading.object, refusalParent);
    return reading.outcome;
}

namespace {
int g_liveRequests = 0;  // GUI thread only
// An answer larger than this is parsed off the GUI thread: JSON of a megabyte takes a
// few milliseconds.
constexpr qint64 kParseOnWorkerBytes = 1024 * 1024;
}  // namespace

HttpRequest::HttpRequest(QObject* parent) : QObject(parent) {
    ++g_liveRequests;
}

HttpRequest::~HttpRequest() {
    --g_liveRequests;
    // A request that ends unanswered ends with its window, which is no longer there to
    // be told, not even that the request is gone.
    if (!m_handled)
        disconnect(this, &QObject::destroyed, nullptr, nullptr);
}

int HttpRequest::liveCount() {
    return g_liveRequests;
}

HttpRequest* HttpRequest::startNetRequest(const QString& url, const QByteArray& data, bool logJson,
                                          QObject* owner) {
    Q_ASSERT(owner);
    auto* request = new HttpRequest(owner);
    QNetworkRequest netRequest = Net::formRequest(url, data.size());
    netRequest.setAttribute(QNetworkRequest::User, logJson);
    QNetworkReply* reply = Net::post(request, netRequest, data);
    connect(reply, &QNetworkReply::finished, request, [request, reply]() { request->netReply(reply); });
    // A reply released unhandled (its thread's manager went first) takes the request along.
    connect(reply, &QObject::destroyed, request, &QObject::deleteLater);
    QString paras = FormBody::masked(QString::fromUtf8(data));
    paras.replace('=', QStringLiteral(": ")).replace('&', QStringLiteral("\n "));
    qCDebug(lcCore).noquote() << "Url:" << FormBody::masked(url);
    qCDebug(lcCore).noquote() << "Paras:\n" + paras;
    return request;
}

void HttpRequest::netReply(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) {
        m_handled = true;
        deleteLater();
        reply->deleteLater();
        ReplyCheck::showNetworkError(reply, ReplyCheck::ErrorButton::Ok);
        const QString error = Net::errorText(reply);
        qCDebug(lcCore) << "http error:" << error;
        emit netErrorInfo(error);
        return;
    }
    const bool logJson = reply->request().attribute(QNetworkRequest::User).toBool();
    const QString errorText = Net::errorText(reply);
    QByteArrayList parts = Net::takeAnswerSlices(reply);
    qint64 received = 0;
    for (const QByteArray& part : qAsConst(parts))
        received += part.size();
    if (received > kParseOnWorkerBytes && thread() == qApp->thread()) {
        // A large answer (a ready-made sheet of tens of megabytes) is joined and parsed on
        // the pool; the request stays until its answer has been handed on, and goes with
        // its owner meanwhile, unanswered.
        disconnect(reply, &QObject::destroyed, this, nullptr);
        reply->deleteLater();
        QPointer<HttpRequest> self(this);
        QThreadPool::globalInstance()->start([self, parts, errorText, logJson]() mutable {
            const QByteArray body = parts.join();
            parts.clear();
            const ReplyCheck::Reading reading = ReplyCheck::readBody(body);
            QMetaObject::invokeMethod(
                qApp,
                [self, reading, errorText, logJson]() {
                    if (self)
                        self->handle(reading, errorText, logJson);
                },
                Qt::QueuedConnection);
        });
        return;
    }
    reply->deleteLater();
    handle(ReplyCheck::readBody(parts.size() == 1 ? parts.first() : parts.join()), errorText, logJson);
}

void HttpRequest::handle(const ReplyCheck::Reading& reading, const QString& errorText, bool logJson) {
    m_handled = true;
    deleteLater();
    if (!reading.wellFormed) {
        qCDebug(lcCore) << "Error:" << reading.parseError << reading.parseErrorCode;
        emit netErrorInfo(errorText);
        return;
    }
    // A valid document that is not an object is dropped without a signal; the helper
    // hands on any object, leaving "code" to the receiver.
    if (reading.outcome == ReplyCheck::NotJson)
        return;
    if (logJson)
        qCDebug(lcCore).noquote() << "JsonObj:"
                                  << QJsonDocument(reading.object).toJson(QJsonDocument::Indented);
    emit netSuccessInfo(reading.object);
}
