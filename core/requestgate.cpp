#include "requestgate.h"

#include <QCoreApplication>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#ifndef QT_NO_SSL
#include <QSslConfiguration>
#include <QSslError>
#endif

// The reply handed out for a gated request. Until its turn it is a reply under way with
// nothing come yet; from its sending on it mirrors the real reply, which it owns: every
// signal is handed on once the state it announces (status, headers, error, finished) is
// taken over, and reading reads the real reply.
class GatedReply : public QNetworkReply {
public:
    GatedReply(RequestGate* gate, QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
               RequestGate::Sender send, const QString& server)
        : m_gate(gate), m_send(std::move(send)), m_request(request), m_server(server) {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        // Reads go straight to the real reply, which keeps the data (and its read
        // buffer limit) itself.
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    ~GatedReply() override {
        leaveGate();
        if (m_real) {
            // Deleting a real reply under way aborts it; it tells no one.
            disconnect(m_real, nullptr, this, nullptr);
            delete m_real.data();
        }
    }

    // Sends the real request; the gate calls this when the request's turn has come.
    void start() {
        // The real reply stays the manager's child, so a window's children are the
        // replies it was handed and no more; this one deletes it.
        m_real = m_send(m_request);
        m_sent = true;
        m_send = nullptr;  // the body it held goes
        if (readBufferSize() > 0)
            m_real->setReadBufferSize(readBufferSize());
#ifndef QT_NO_SSL
        if (m_ignoreAllSslErrors)
            m_real->ignoreSslErrors();
        if (!m_ignoredSslErrors.isEmpty())
            m_real->ignoreSslErrors(m_ignoredSslErrors);
#endif
        QNetworkReply* real = m_real;
        connect(real, &QNetworkReply::metaDataChanged, this, [this]() {
            takeMetaData();
            emit metaDataChanged();
        });
        connect(real, &QNetworkReply::readyRead, this, &QNetworkReply::readyRead);
        connect(real, &QNetworkReply::downloadProgress, this, &QNetworkReply::downloadProgress);
        connect(real, &QNetworkReply::uploadProgress, this, &QNetworkReply::uploadProgress);
        connect(real, &QNetworkReply::errorOccurred, this, [this](NetworkError code) {
            setError(code, m_real->errorString());
            announceError(code);
        });
        connect(real, &QNetworkReply::finished, this, [this]() { realFinished(); });
        connect(real, &QNetworkReply::redirected, this, [this](const QUrl& url) {
            takeMetaData();
            emit redirected(url);
        });
        connect(this, &QNetworkReply::redirectAllowed, real, &QNetworkReply::redirectAllowed);
#ifndef QT_NO_SSL
        connect(real, &QNetworkReply::encrypted, this, &QNetworkReply::encrypted);
        connect(real, &QNetworkReply::sslErrors, this, &QNetworkReply::sslErrors);
        connect(real, &QNetworkReply::preSharedKeyAuthenticationRequired, this,
                &QNetworkReply::preSharedKeyAuthenticationRequired);
#endif
    }

    void abort() override {
        if (isFinished())
            return;
        QNetworkReply::close();
        if (m_real) {
            // Its error and finished come at once, through realFinished().
            m_real->abort();
            return;
        }
        leaveGate();
        setError(OperationCanceledError,
                 QCoreApplication::translate("QNetworkReplyHttpImpl", "Operation canceled"));
        QPointer<GatedReply> self(this);
        announceError(OperationCanceledError);
        if (!self)
            return;
        setFinished(true);
        emit readChannelFinished();
        if (self)
            emit finished();
    }

    // As a real reply: stops the download (the reply ends as canceled).
    void close() override {
        if (isFinished() || !m_real) {
            if (isFinished())
                QNetworkReply::close();
            else
                abort();
            return;
        }
        QNetworkReply::close();
        m_real->close();
    }

    void setReadBufferSize(qint64 size) override {
        QNetworkReply::setReadBufferSize(size);
        if (m_real)
            m_real->setReadBufferSize(size);
    }

    qint64 bytesAvailable() const override {
        return QNetworkReply::bytesAvailable() + (m_real && m_real->isOpen() ? m_real->bytesAvailable() : 0);
    }

    bool isSequential() const override {
        return true;
    }

#ifndef QT_NO_SSL
    void ignoreSslErrors() override {
        m_ignoreAllSslErrors = true;
        if (m_real)
            m_real->ignoreSslErrors();
    }
#endif

    QString server() const {
        return m_server;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (!m_real || !m_real->isOpen())
            return isFinished() ? -1 : 0;
        return m_real->read(data, maxSize);
    }

#ifndef QT_NO_SSL
    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override {
        m_ignoredSslErrors = errors;
        if (m_real)
            m_real->ignoreSslErrors(errors);
    }
    void sslConfigurationImplementation(QSslConfiguration& configuration) const override {
        configuration = m_real ? m_real->sslConfiguration() : m_request.sslConfiguration();
    }
    void setSslConfigurationImplementation(const QSslConfiguration& configuration) override {
        if (m_real)
            m_real->setSslConfiguration(configuration);
        else
            m_request.setSslConfiguration(configuration);
    }
#endif

private:
    friend class RequestGate;

    // The real reply's status, reason, other attributes, headers and address.
    void takeMetaData() {
        for (int code = 0; code < QNetworkRequest::User; ++code) {
            const auto attribute = QNetworkRequest::Attribute(code);
            const QVariant value = m_real->attribute(attribute);
            if (value.isValid())
                setAttribute(attribute, value);
        }
        for (const RawHeaderPair& header : m_real->rawHeaderPairs())
            setRawHeader(header.first, header.second);
        setUrl(m_real->url());
    }

    void announceError(NetworkError code) {
        QPointer<GatedReply> self(this);
        emit errorOccurred(code);
        if (!self)
            return;
        // Still emitted by Qt's own replies, so it is here too.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        emit error(code);
        QT_WARNING_POP
    }

    void realFinished() {
        takeMetaData();
        if (m_real->error() != NoError && error() == NoError)
            setError(m_real->error(), m_real->errorString());
        // An aborted real reply can no longer be read, and neither can this one.
        if (!m_real->isOpen() && isOpen())
            QNetworkReply::close();
        setFinished(true);
        leaveGate();
        QPointer<GatedReply> self(this);
        emit readChannelFinished();
        if (self)
            emit finished();
    }

    // Tells the gate, once, that this request no longer waits or is no longer under way.
    void leaveGate() {
        if (!m_inGate)
            return;
        m_inGate = false;
        if (!m_gate)
            return;
        if (m_sent)
            m_gate->release(m_server);
        else
            m_gate->forget(this);
    }

    QPointer<RequestGate> m_gate;
    RequestGate::Sender m_send;
    QNetworkRequest m_request;  // what is sent, TLS settings included
    const QString m_server;
    QPointer<QNetworkReply> m_real;  // from its sending on; deleted with this one
    bool m_sent = false;
    bool m_inGate = true;
#ifndef QT_NO_SSL
    bool m_ignoreAllSslErrors = false;
    QList<QSslError> m_ignoredSslErrors;
#endif
};

RequestGate::RequestGate(int perServer, QObject* parent) : QObject(parent), m_slots(qMax(1, perServer)) {}

RequestGate::~RequestGate() = default;

QString RequestGate::serverKey(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

QNetworkReply* RequestGate::send(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                                 Sender send) {
    auto* reply = new GatedReply(this, operation, request, std::move(send), serverKey(request.url()));
    Server& server = m_servers[reply->server()];
    if (server.waiting.isEmpty() && server.busy < m_slots) {
        ++server.busy;
        reply->start();
    } else {
        server.waiting.append(reply);
    }
    return reply;
}

void RequestGate::release(const QString& key) {
    const auto it = m_servers.find(key);
    if (it == m_servers.end())
        return;
    --it->busy;
    if (it->busy <= 0 && it->waiting.isEmpty())
        m_servers.erase(it);
    else
        schedule();
}

void RequestGate::forget(GatedReply* reply) {
    const auto it = m_servers.find(reply->server());
    if (it == m_servers.end())
        return;
    it->waiting.removeOne(reply);
    if (it->busy <= 0 && it->waiting.isEmpty())
        m_servers.erase(it);
}

void RequestGate::schedule() {
    if (m_scheduled)
        return;
    m_scheduled = true;
    // Not at once: a window that goes deletes its replies one by one, and the slot of the
    // first must not send the next, which may be its own and about to go too.
    QMetaObject::invokeMethod(
        this, [this]() { sendWaiting(); }, Qt::QueuedConnection);
}

void RequestGate::sendWaiting() {
    m_scheduled = false;
    QList<GatedReply*> due;
    for (auto it = m_servers.begin(); it != m_servers.end(); ++it) {
        while (it->busy < m_slots && !it->waiting.isEmpty()) {
            due.append(it->waiting.takeFirst());
            ++it->busy;
        }
    }
    for (GatedReply* reply : qAsConst(due))
        reply->start();
}
