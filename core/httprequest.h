// Requests to the studio's web service: form-encoded POSTs with TLS verified, and
// the reply path every window shares.
#pragma once

#include "formbody.h"

#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QWidget;

namespace Net {
// A POST request for a form body: the two form headers and the TLS settings of the
// client (Qt's default peer verification, secure protocols only).
QNetworkRequest formRequest(const QString& url, int contentLength);
// Puts the client's settings on any request: TLS as above and the transfer timeout,
// so a request that the service accepts and never answers ends as a network error.
void applyTls(QNetworkRequest& request);
// The transfer timeout in milliseconds: a request that sends or receives nothing for
// this long is aborted. 30 s, unless a test has set its own.
int transferTimeout();
void setTransferTimeout(int ms);  // tests; 0 or less restores the default
// The reply's error text for the log or a receiver, with the password and the token of
// the URL it quotes masked.
QString errorText(QNetworkReply* reply);
// Posts a form body through the manager and writes the URL and the body (secrets
// masked) to the debug log after the window's own labels.
QNetworkReply* postForm(QNetworkAccessManager* manager, const QString& url, const FormBody& body,
                        const char* urlLabel = "url==", const char* bodyLabel = "postData==");
// The HTTP status of a finished reply as text, empty when no HTTP answer came.
QString httpStatusText(QNetworkReply* reply);
}  // namespace Net

// The reply path of a window's own request, in one place: a network error shows
// "警告" "网络请求错误\n"+status; a body that is not a JSON object is dropped
// silently; a "code" other than the string "1" shows the window's prefix followed
// by "message". The reply is released in every case.
class ReplyCheck {
public:
    enum Outcome { Ok, NetworkError, NotJson, Refused };
    static Outcome check(QNetworkReply* reply, const QString& prefix, QJsonObject* out = nullptr,
                         QWidget* refusalParent = nullptr);
    // Parses a body into an object; false for invalid JSON or a non-object document.
    static bool parseObject(const QByteArray& body, QJsonObject* out, QString* error = nullptr);
    // "code" counts only as the string "1".
    static bool isSuccess(const QJsonObject& obj);
};

// One request whose parsed reply is handed on by signal. The object releases itself
// (and its manager) once the reply has been handled.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    explicit HttpRequest(QObject* parent = nullptr);
    ~HttpRequest() override;

    // How many requests exist that have not been released yet: 0 once every reply has
    // been handled (tests wait on it instead of on time).
    static int liveCount();

    static HttpRequest* startNetRequest(const QString& url, const QByteArray& data, bool logJson = false);
    static HttpRequest* startNetRequest(const QString& url, const FormBody& body, bool logJson = false) {
        return startNetRequest(url, body.toByteArray(), logJson);
    }

signals:
    void netSuccessInfo(QJsonObject jsonInfo);
    void netErrorInfo(QString errStr);

private slots:
    void netReply(QNetworkReply* reply);

private:
    QNetworkAccessManager* m_manager;
};
