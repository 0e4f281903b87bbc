// Requests to the studio's web service: form-encoded POSTs with TLS verified, and
// the reply path every window shares.
#pragma once

#include "formbody.h"
#include "replyreader.h"

#include <QByteArrayList>
#include <QJsonObject>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <cstddef>

class QHttpMultiPart;
class QNetworkAccessManager;
class QWidget;

namespace Net {
// A POST request for a form body: the two form headers and the TLS settings of the
// client (Qt's default peer verification, secure protocols only).
QNetworkRequest formRequest(const QString& url, int contentLength);
// Puts the client's settings on any request: TLS as above and the transfer timeout,
// so a request that the service accepts and never answers ends as a network error.
void applyTls(QNetworkRequest& request);
// The transfer timeout in milliseconds: a request that sends or receives nothing for
// this long is aborted. 30 s, unless a test has set its own. A request that still moves,
// but too slowly, meets SlowTransfer's rule; none ends for its age alone.
int transferTimeout();
void setTransferTimeout(int ms);  // tests; 0 or less restores the default
// The reply's error text for the log or a receiver, with the password and the token of
// the URL it quotes masked.
QString errorText(QNetworkReply* reply);
// The manager of the calling thread's requests to the service: one per thread, made for
// its first request and kept until the thread ends (the GUI thread's until the
// application goes), so requests one after the other reuse one connection and its TLS
// session. Requests reach it only through post() and postForm() below, which hand each
// reply to the object that asked; nobody connects to its finished().
QNetworkAccessManager* serviceManager();
// Posts request through the thread's manager and makes the reply owner's child (owner
// lives on this thread): a window that goes takes its replies along, aborting those still
// under way, whose answers are then never handled. Every handler is connected to its own
// reply's finished(). The request is sent at once, whatever else is under way; Qt's
// connection pool shares the kept connections. Every reply, uploads included, ends when
// it stops making progress (the transfer timeout and SlowTransfer's rule), never for its
// age. Every answer is read by its reader (readReply, with the limit kReplyLimit): its
// handlers take the answer with takeAnswer(), never from the reply itself. A multipart body is the caller's
// to keep until the reply has finished (making it the reply's child does).
QNetworkReply* post(QObject* owner, const QNetworkRequest& request, const QByteArray& body);
QNetworkReply* post(QObject* owner, const QNetworkRequest& request, QHttpMultiPart* body);
QNetworkReply* get(QObject* owner, const QNetworkRequest& request);
// The one way a form is posted: as post() above, with the form headers, TLS and the
// transfer timeout; the URL and the body (secrets masked) go to the debug log after the
// window's own labels. The second form posts a body already encoded by FormBody (one
// kept to be sent again).
QNetworkReply* postForm(QObject* owner, const QString& url, const FormBody& body,
                        const char* urlLabel = "url==", const char* bodyLabel = "postData==");
QNetworkReply* postForm(QObject* owner, const QString& url, const QByteArray& encodedBody,
                        const char* urlLabel = "url==", const char* bodyLabel = "postData==");
// The HTTP status of a finished reply as text, empty when no HTTP answer came.
QString httpStatusText(QNetworkReply* reply);
}  // namespace Net

// The one way a reply of the web service is read. check() is the reply path of a
// window's own request: a network error shows "警告" "网络请求错误\n"+status; a body
// that is not a JSON object is dropped silently; a "code" other than the string "1"
// shows the window's prefix followed by "message". The reply is released in every case.
// A window whose Part reads a reply differently takes the pieces: read() without any
// box, then the boxes it shows.
class ReplyCheck {
public:
    enum Outcome { Ok, NetworkError, NotJson, Refused };
    // The buttons of the network-error box: the windows' own requests offer Yes, also
    // the default; the HttpRequest helper offers Ok with no default.
    enum class ErrorButton { Yes, Ok };

    // A finished reply read once, nothing shown.
    struct Reading {
        Outcome outcome = NetworkError;
        QJsonObject object;       // the answer, for Ok and Refused
        bool wellFormed = false;  // the body is JSON, an object or not
        QString parseError;       // why it is not, for the debug log
        int parseErrorCode = 0;
        // The service's "message", "" when missing or not a string.
        QString message() const;
    };

    static Outcome check(QNetworkReply* reply, const QString& prefix, QJsonObject* out = nullptr,
                         QWidget* refusalParent = nullptr);
    // Reads a finished reply without showing anything and releases it (deleteLater: the
    // reply stays readable until control returns to the event loop).
    static Reading read(QNetworkReply* reply);
    // Reads the body of a reply that came without a network error. Safe on any thread.
    static Reading readBody(const QByteArray& body);
    // Only the network error counts: its box is shown and false returned; any answer
    // that came, whatever its "code", is true. The reply is released.
    static bool checkNetwork(QNetworkReply* reply, ErrorButton button = ErrorButton::Yes);
    // The boxes of the reply path, for a window that reads with read().
    //
    // A network error is told once per user action (Net::UserAction): the requests one
    // action started together (an opening's loads) share one box per HTTP status, so an
    // opening against a service that does not answer shows one box, not one per load. A
    // request of its own (a save, a record, a lock, a submit) is always told, whatever
    // else of its window failed.
    static void showNetworkError(QNetworkReply* reply, ErrorButton button = ErrorButton::Yes);
    static void showRefusal(const QString& prefix, const QJsonObject& obj, QWidget* parent = nullptr);

    // The lenient verdict of the photo upload: no network error and a JSON object whose
    // "code", when present, is "1" or the number 1. message: the answer's "message"
    // when it refused. Safe on any thread; nothing is shown.
    static bool lenientSuccess(QNetworkReply::NetworkError error, const QByteArray& body,
                               QString* message = nullptr);

    // Parses a body into an object; false for invalid JSON or a non-object document.
    static bool parseObject(const QByteArray& body, QJsonObject* out, QString* error = nullptr);
    // "code" counts only as the string "1".
    static bool isSuccess(const QJsonObject& obj);
    // "code" as text for the debug lines that show it: "" when missing or not a string.
    static QString codeText(const QJsonObject& obj);
};

// One request whose parsed reply is handed on by signal. It is the child of the window
// given as owner, its reply is its own child, and it releases itself once the reply has
// been handled. A window that goes takes the request and the reply with it, silently:
// the answer is never handled, no box comes for it. The answer is kept in the slices its
// reader took, and one of more than a megabyte is joined and parsed off the GUI thread,
// so a large answer never holds the GUI thread; it is then handed on at a later turn.
class HttpRequest : public QObject {
    Q_OBJECT
public:
    explicit HttpRequest(QObject* parent = nullptr);
    ~HttpRequest() override;

    // How many requests exist that have not been released yet: 0 once every reply has
    // been handled (tests wait on it instead of on time).
    static int liveCount();

    // owner: the window that asks (or an object of its own that goes with it). There is
    // no request without one; a null owner does not build.
    static HttpRequest* startNetRequest(const QString& url, const QByteArray& data, bool logJson,
                                        QObject* owner);
    static HttpRequest* startNetRequest(const QString& url, const FormBody& body, bool logJson,
                                        QObject* owner) {
        return startNetRequest(url, body.toByteArray(), logJson, owner);
    }
    static HttpRequest* startNetRequest(const QString&, const QByteArray&, bool, std::nullptr_t) = delete;
    static HttpRequest* startNetRequest(const QString&, const FormBody&, bool, std::nullptr_t) = delete;

signals:
    void netSuccessInfo(QJsonObject jsonInfo);
    void netErrorInfo(QString errStr);

private slots:
    void netReply(QNetworkReply* reply);

private:
    // Hands the read answer on (errorText: the reply's error text, for a body that is no JSON).
    void handle(const ReplyCheck::Reading& reading, const QString& errorText, bool logJson);
    bool m_handled = false;  // the reply has come
};
