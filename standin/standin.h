// The local stand-in for the studio web service: an HTTP server on loopback that
// answers /index.php by its g, m and a query keys, records every request it receives
// and can be scripted with canned replies. Tests run it in-process; the demo program
// serves a sample studio with it.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace standin {

using Pairs = QList<QPair<QString, QString>>;

// One part of a multipart form body, in the order it came.
struct Part {
    QString name;      // the disposition's name, as sent (escapes left as they are)
    QString fileName;  // the disposition's filename, as sent; empty for a text part
    QString contentType;
    QByteArray data;
    Pairs headers;  // every header line of the part, as received and in order
};

struct Request {
    QString method;
    QString path;
    QString g, m, a;
    Pairs query;        // decoded, in the order sent
    Pairs headers;      // as received
    QByteArray body;    // the raw body, multipart bodies included
    Pairs fields;       // decoded form fields (and the text parts of a multipart body), in the order sent
    QList<Part> parts;  // the parts of a multipart body, in the order sent
    // The connection it came on: 1 for the first the server took since it started, 2 for
    // the next, and so on. Requests on one kept connection share it.
    int connection = 0;

    QString field(const QString& key) const;  // first field of that name, or a null string
    bool hasField(const QString& key) const;
    QStringList fieldNames() const;
    QString queryValue(const QString& key) const;
    QString header(const QString& name) const;  // case-insensitive
    const Part* part(const QString& name) const;
};

struct Reply {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    int delayMs = 0;
    bool closeConnection = false;
    bool neverAnswer = false;
    // Sent in pieces of this many bytes (with a Content-Length for the whole body and a
    // pause of pieceGapMs between pieces), so the client reads the body in several parts;
    // 0 sends it at once. Stopping the server ends the answer in a pause.
    int chunkSize = 0;
    int pieceGapMs = 5;
    // Sent at this many bytes a second, steadily, with its Content-Length (0: no pacing).
    int bytesPerSecond = 0;
    // Sent without a Content-Length (chunked transfer encoding), so the client learns the
    // body's size only as it arrives.
    bool noLength = false;
    // Held until the test releases this key (Server::release) or the server stops; empty
    // answers at once.
    QString holdKey;
    // A scripted answer that the standing route's work comes before: the route handles the
    // request (what it changes stays) and its answer is dropped for this one.
    bool afterRoute = false;

    static Reply json(const QJsonObject& obj);
    static Reply json(const QJsonArray& arr);
    static Reply text(const QByteArray& body);
    static Reply httpError(int status, const QByteArray& body = QByteArray("error"));
    static Reply closed();
    // Takes the request and never sends a byte back; the connection stays open until
    // the server stops.
    static Reply silent();
    // {"code":"1","message":"ok"} with the extra keys merged in.
    static Reply ok(const QJsonObject& extra = QJsonObject());
    // {"code":"0","message":message}.
    static Reply fail(const QString& message);
    Reply& delayed(int ms) {
        delayMs = ms;
        return *this;
    }
    Reply& inChunks(int bytes) {
        chunkSize = bytes;
        return *this;
    }
    // Sends the body one byte every everyMs, with its Content-Length: an answer that
    // keeps coming, slowly enough for any length of body to outlast a test, and never
    // idle for longer than everyMs.
    Reply& trickled(int everyMs) {
        chunkSize = 1;
        pieceGapMs = everyMs;
        return *this;
    }
    // Sends the body at bytesPerSecond, in pieces of a twentieth of a second, with its
    // Content-Length: a large answer over a slow line, whose bytes keep coming.
    Reply& paced(int bytesPerSecond) {
        this->bytesPerSecond = bytesPerSecond;
        chunkSize = qMax(1, bytesPerSecond / 20);
        return *this;
    }
    Reply& withoutLength() {
        noLength = true;
        return *this;
    }
    Reply& heldUntil(const QString& key) {
        holdKey = key;
        return *this;
    }
    // The service does the work, and this answer goes instead of its own: a gateway that
    // lost the service's answer (httpError(502).afterRunning()), a connection cut once the
    // work was done (closed().afterRunning()).
    Reply& afterRunning() {
        afterRoute = true;
        return *this;
    }
    // A picture body (PNG or JPEG by its first bytes).
    static Reply picture(const QByteArray& bytes);
};

using Handler = std::function<Reply(const Request&)>;

class Server {
public:
    Server();
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Starts listening on host:port (port 0 picks a free one). Returns false when it cannot bind.
    bool start(const QString& host = QStringLiteral("127.0.0.1"), int port = 0);
    // Stops listening, lets the answers being written go out and ends the idle kept
    // connections at once.
    void stop();
    // How long, in seconds, a connection is kept while the client sends nothing on it
    // (2 by default; a production server keeps it longer). Set before start().
    void setIdleLimit(int seconds);
    int port() const;
    QString baseUrl() const;  // "http://127.0.0.1:<port>"

    // A standing answer for g/m/a (names are case-sensitive).
    void route(const QString& g, const QString& m, const QString& a, Handler handler);
    // Shorthand for the product group "ZembrakplusXYe".
    void route(const QString& m, const QString& a, Handler handler);
    // One-shot answers, used in order before the standing route of that action.
    void script(const QString& m, const QString& a, const Reply& reply);
    void script(const QString& g, const QString& m, const QString& a, const Reply& reply);
    void clearScripts();  // also forgets the released hold keys
    // Answers for a plain path without g, m and a (a picture address, say).
    void routePath(const QString& path, Handler handler);
    void scriptPath(const QString& path, const Reply& reply);
    // Lets the replies held under key go (also those that arrive later, until clearScripts).
    void release(const QString& key);
    // How many replies are being held now.
    int heldCount() const;
    // A paused service takes every request (recorded at once) and answers none; resumed,
    // it works through them in the order they came, each chosen and answered only then,
    // as a stalled service does with its queue.
    void pause();
    void resume();

    // Reads the bodies of the requests for action (the "a" key; for a request without g,
    // m and a, its path) at bytesPerSecond, as a server on a slow line receives them; the
    // client, its socket buffers full, can send no faster. 0 reads them as they come.
    void readBodiesAt(const QString& action, int bytesPerSecond);

    // Whether requests are kept for requests() (on by default); a long run of large
    // uploads turns it off so the stand-in's memory does not grow with them.
    void setRecording(bool on);

    QList<Request> requests() const;
    QList<Request> requests(const QString& action) const;  // by the "a" key
    QList<Request> requestsTo(const QString& path) const;  // by the path
    int requestCount() const;
    void clearRequests();
    // How many connections the server has taken since it started, as a web server
    // counts them: it keeps each alive for further requests until the client has been
    // idle on it for about a second.
    int connectionCount() const;
    // The most connections that were open at one time since the server started.
    int peakConnectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Percent-decoding of a form body or query ("+" is a space, as the web service reads it).
Pairs decodeForm(const QByteArray& encoded);

// The parts of a multipart body with the given boundary, in order; what cannot be read
// as a part is left out.
QList<Part> parseMultipart(const QByteArray& body, const QByteArray& boundary);

}  // namespace standin
