#include "standin.h"

#include <httplib.h>

#include <QDir>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace standin {

namespace {

const char* const kProductGroup = "ZembrakplusXYe";
// A form or multipart request's content type is kept under this header while the server
// reads the body, so the body is stored raw: the parts of a multipart body are read here
// with their headers, and a form body of any length is decoded here (httplib itself
// refuses form bodies over 8 KB).
const char* const kBodyType = "X-Standin-Body-Content-Type";
// The largest request body taken, as a web server's configured limit: far above any
// form or photo the client sends.
const size_t kMaxBodyBytes = size_t(256) * 1024 * 1024;

bool isMultipart(const std::string& type) {
    return type.rfind("multipart/form-data", 0) == 0;
}

QString routeKey(const QString& g, const QString& m, const QString& a) {
    return g + '/' + m + '/' + a;
}
QString pathKey(const QString& path) {
    return QStringLiteral("path:") + path;
}

QString decodeComponent(QByteArray piece) {
    piece.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(piece));
}

}  // namespace

Pairs decodeForm(const QByteArray& encoded) {
    Pairs out;
    if (encoded.isEmpty())
        return out;
    for (const QByteArray& piece : encoded.split('&')) {
        if (piece.isEmpty())
            continue;
        const int eq = piece.indexOf('=');
        if (eq < 0)
            out.append({decodeComponent(piece), QString()});
        else
            out.append({decodeComponent(piece.left(eq)), decodeComponent(piece.mid(eq + 1))});
    }
    return out;
}

namespace {

// The value of a parameter of a header ("name" in form-data; name="a"): parameters are
// separated by ";" outside quotes, a quoted value runs to its closing quote.
QString headerParameter(const QByteArray& header, const QByteArray& key) {
    int at = header.indexOf(';');
    while (at >= 0 && at < header.size()) {
        ++at;
        while (at < header.size() && header.at(at) == ' ')
            ++at;
        const int eq = header.indexOf('=', at);
        if (eq < 0)
            return QString();
        const QByteArray name = header.mid(at, eq - at).trimmed();
        QByteArray value;
        int next;
        if (eq + 1 < header.size() && header.at(eq + 1) == '"') {
            const int close = header.indexOf('"', eq + 2);
            value = header.mid(eq + 2, close < 0 ? -1 : close - eq - 2);
            next = close < 0 ? -1 : header.indexOf(';', close);
        } else {
            next = header.indexOf(';', eq);
            value = header.mid(eq + 1, next < 0 ? -1 : next - eq - 1).trimmed();
        }
        if (name == key)
            return QString::fromUtf8(value);
        at = next;
    }
    return QString();
}

}  // namespace

QList<Part> parseMultipart(const QByteArray& body, const QByteArray& boundary) {
    QList<Part> parts;
    const QByteArray delimiter = "--" + boundary;
    int at = body.indexOf(delimiter);
    while (at >= 0) {
        at += delimiter.size();
        if (body.mid(at, 2) == "--")
            break;  // the closing delimiter
        if (body.mid(at, 2) == "\r\n")
            at += 2;
        const int headersEnd = body.indexOf("\r\n\r\n", at);
        if (headersEnd < 0)
            break;
        const int next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0)
            break;
        Part part;
        for (const QByteArray& line : body.mid(at, headersEnd - at).split('\n')) {
            const QByteArray trimmed = line.endsWith('\r') ? line.left(line.size() - 1) : line;
            const int colon = trimmed.indexOf(':');
            if (colon <= 0)
                continue;
            const QString name = QString::fromUtf8(trimmed.left(colon).trimmed());
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            part.headers.append({name, QString::fromUtf8(value)});
            if (name.compare(QLatin1String("Content-Disposition"), Qt::CaseInsensitive) == 0) {
                part.name = headerParameter(value, "name");
                part.fileName = headerParameter(value, "filename");
            } else if (name.compare(QLatin1String("Content-Type"), Qt::CaseInsensitive) == 0) {
                part.contentType = QString::fromUtf8(value);
            }
        }
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        at = next + 2;
    }
    return parts;
}

QString Request::field(const QString& key) const {
    for (const auto& f : fields)
        if (f.first == key)
            return f.second;
    return QString();
}

bool Request::hasField(const QString& key) const {
    for (const auto& f : fields)
        if (f.first == key)
            return true;
    return false;
}

QStringList Request::fieldNames() const {
    QStringList names;
    for (const auto& f : fields)
        names << f.first;
    return names;
}

QString Request::queryValue(const QString& key) const {
    for (const auto& q : query)
        if (q.first == key)
            return q.second;
    return QString();
}

QString Request::header(const QString& name) const {
    for (const auto& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QString();
}

const Part* Request::part(const QString& name) const {
    for (const Part& p : parts)
        if (p.name == name)
            return &p;
    return nullptr;
}

Reply Reply::json(const QJsonObject& obj) {
    Reply r;
    r.body = QJsonDocument(obj).toJson(QJsonDocument::Compact);
    return r;
}

Reply Reply::json(const QJsonArray& arr) {
    Reply r;
    r.body = QJsonDocument(arr).toJson(QJsonDocument::Compact);
    return r;
}

Reply Reply::text(const QByteArray& body) {
    Reply r;
    r.body = body;
    r.contentType = "text/html; charset=utf-8";
    return r;
}

Reply Reply::httpError(int status, const QByteArray& body) {
    Reply r;
    r.status = status;
    r.body = body;
    r.contentType = "text/plain; charset=utf-8";
    return r;
}

Reply Reply::picture(const QByteArray& bytes) {
    Reply r;
    r.body = bytes;
    r.contentType = bytes.startsWith("\x89PNG") ? "image/png" : "image/jpeg";
    return r;
}

Reply Reply::closed() {
    Reply r;
    r.closeConnection = true;
    return r;
}

Reply Reply::silent() {
    Reply r;
    r.neverAnswer = true;
    return r;
}

Reply Reply::ok(const QJsonObject& extra) {
    QJsonObject obj{{"code", "1"}, {"message", "ok"}};
    for (auto it = extra.begin(); it != extra.end(); ++it)
        obj.insert(it.key(), it.value());
    return json(obj);
}

Reply Reply::fail(const QString& message) {
    return json(QJsonObject{{"code", "0"}, {"message", message}});
}

namespace {

// The connection the calling worker thread serves, 0 outside one.
thread_local int t_connection = 0;

// Each connection kept alive holds a worker while it is idle: far more workers than a
// client keeps connections (a manager keeps up to six per server), so a new connection
// never waits for an idle one to end.
constexpr size_t kWorkers = 32;

// httplib's pool of workers, each accepted connection being one task: counts the
// connections and tells the worker which one it serves.
class ConnectionQueue : public httplib::TaskQueue {
public:
    // ended is told each connection that has been closed; open counts the connections
    // accepted and not yet closed, and peak keeps the most there were at once.
    ConnectionQueue(std::atomic<int>* taken, std::atomic<int>* open, std::atomic<int>* peak,
                    std::function<void(int)> ended)
        : m_pool(kWorkers), m_taken(taken), m_open(open), m_peak(peak), m_ended(std::move(ended)) {}

    void enqueue(std::function<void()> serve) override {
        const int connection = ++*m_taken;
        const int now = ++*m_open;
        int peak = m_peak->load();
        while (now > peak && !m_peak->compare_exchange_weak(peak, now)) {
        }
        m_pool.enqueue([this, serve = std::move(serve), connection]() {
            t_connection = connection;
            serve();
            t_connection = 0;
            --*m_open;
            m_ended(connection);
        });
    }
    void shutdown() override { m_pool.shutdown(); }

private:
    httplib::ThreadPool m_pool;
    std::atomic<int>* m_taken;
    std::atomic<int>* m_open;
    std::atomic<int>* m_peak;
    std::function<void(int)> m_ended;
};

// The port of a socket's address, or -1 when it has none of that kind (not a
// connected TCP socket, say).
int portOf(int fd, bool peer) {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    const int got = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                         : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    if (got != 0)
        return -1;
    if (address.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port);
    return -1;
}

// Ends the connections this process accepted on port that are not serving a request
// (their peers' ports are not in busy): their workers wake from the keep-alive wait at
// once instead of at the idle limit. The sockets are shut down, not closed: each stays
// its worker's to close.
void shutDownIdleConnections(int port, const QSet<int>& busy) {
    const QStringList fds =
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : fds) {
        bool number = false;
        const int fd = name.toInt(&number);
        if (!number || portOf(fd, false) != port)
            continue;
        const int peer = portOf(fd, true);
        if (peer > 0 && !busy.contains(peer))
            ::shutdown(fd, SHUT_RDWR);
    }
}

}  // namespace

struct Server::Impl {
    httplib::Server http;
    std::thread thread;
    int port = 0;
    QString host;

    mutable std::mutex mutex;
    QMap<QString, Handler> routes;
    QMap<QString, std::deque<Reply>> scripts;
    QList<Request> recorded;
    bool stopping = false;            // guarded by mutex; wakes the silent and held answers
    std::condition_variable stopped;  // signalled when stopping is set or a hold is released
    QStringList released;             // hold keys let go
    int held = 0;                     // answers being held now
    bool paused = false;              // guarded by mutex, as the tickets below
    quint64 nextTicket = 0;           // the place in the queue of the next request while paused
    quint64 serving = 0;              // the place whose answer is being chosen
    int queued = 0;                   // requests waiting in that queue
    bool recording = true;
    std::atomic<int> connections{0};  // taken since the start
    std::atomic<int> openConnections{0};
    std::atomic<int> peakConnections{0};  // the most open at once since the start
    QMap<int, int> busy;              // connection -> its peer's port, while serving a request
    int idleLimit = 2;                // seconds a kept connection may stay idle
    QMap<QString, int> bodyRates;     // bytes a second the bodies of an action are read at

    void handle(const httplib::Request& req, httplib::Response& res);
};

void Server::Impl::handle(const httplib::Request& req, httplib::Response& res) {
    Request r;
    r.connection = t_connection;
    r.method = QString::fromStdString(req.method);
    r.path = QString::fromStdString(req.path);
    const std::string& target = req.target;
    const auto q = target.find('?');
    if (q != std::string::npos)
        r.query = decodeForm(QByteArray::fromStdString(target.substr(q + 1)));
    r.g = r.queryValue("g");
    r.m = r.queryValue("m");
    r.a = r.queryValue("a");
    std::string contentType = req.get_header_value("Content-Type");
    if (req.has_header(kBodyType))
        contentType = req.get_header_value(kBodyType);
    for (const auto& h : req.headers) {
        if (h.first == kBodyType)
            continue;
        const bool isType = QString::fromStdString(h.first).compare("Content-Type", Qt::CaseInsensitive) == 0;
        r.headers.append(
            {QString::fromStdString(h.first), QString::fromStdString(isType ? contentType : h.second)});
    }
    r.body = QByteArray::fromStdString(req.body);
    if (contentType.rfind("application/x-www-form-urlencoded", 0) == 0)
        r.fields = decodeForm(r.body);
    if (isMultipart(contentType)) {
        const QString boundary =
            QString::fromStdString(contentType).section("boundary=", 1).section(';', 0, 0);
        QByteArray b = boundary.trimmed().toUtf8();
        if (b.startsWith('"') && b.endsWith('"') && b.size() >= 2)
            b = b.mid(1, b.size() - 2);
        r.parts = parseMultipart(r.body, b);
        for (const Part& p : qAsConst(r.parts)) {
            if (p.fileName.isEmpty())
                r.fields.append({p.name, QString::fromUtf8(p.data)});
        }
    }

    Reply reply;
    bool found = false;
    Handler handler;
    // A request that came while paused, or behind those, waits for its turn; its answer is
    // chosen once the answers of those before it have been.
    bool inQueue = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (recording)
            recorded.append(r);
        if (paused || queued > 0) {
            inQueue = true;
            const quint64 ticket = nextTicket++;
            ++queued;
            stopped.wait(lock, [&] { return stopping || (!paused && serving == ticket); });
            --queued;
            if (stopping) {
                // A service stopped while paused answers nothing more.
                res.set_content_provider(16, "text/plain",
                                         [](size_t, size_t, httplib::DataSink&) { return false; });
                return;
            }
        }
        const QString key =
            (r.g.isEmpty() && r.m.isEmpty() && r.a.isEmpty()) ? pathKey(r.path) : routeKey(r.g, r.m, r.a);
        auto s = scripts.find(key);
        if (s != scripts.end() && !s->empty()) {
            reply = s->front();
            s->pop_front();
            found = true;
            if (reply.afterRoute)
                handler = routes.value(key);
        } else if (routes.contains(key)) {
            handler = routes.value(key);
        }
    }
    if (found && handler) {
        // The work is done in the queue's order; its answer is the script's.
        handler(r);
    } else if (handler) {
        reply = handler(r);
        found = true;
    }
    if (inQueue) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++serving;
        }
        stopped.notify_all();
    }
    if (!found)
        reply = Reply::httpError(404, "no such action: " + routeKey(r.g, r.m, r.a).toUtf8());

    if (reply.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
    if (reply.neverAnswer) {
        std::unique_lock<std::mutex> lock(mutex);
        stopped.wait(lock, [this] { return stopping; });
        res.set_content_provider(16, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    if (!reply.holdKey.isEmpty()) {
        std::unique_lock<std::mutex> lock(mutex);
        ++held;
        stopped.wait(lock, [&] { return stopping || released.contains(reply.holdKey); });
        --held;
        if (stopping) {
            res.set_content_provider(16, "text/plain",
                                     [](size_t, size_t, httplib::DataSink&) { return false; });
            return;
        }
    }
    if (reply.closeConnection) {
        // A provider that fails at once makes the server drop the connection without an answer.
        res.set_content_provider(16, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
    }
    res.status = reply.status;
    if (reply.noLength) {
        const auto body = std::make_shared<std::string>(reply.body.toStdString());
        const size_t piece = reply.chunkSize > 0 ? size_t(reply.chunkSize) : size_t(64 * 1024);
        res.set_chunked_content_provider(reply.contentType.toStdString(),
                                         [body, piece](size_t offset, httplib::DataSink& sink) {
                                             if (offset >= body->size()) {
                                                 sink.done();
                                                 return true;
                                             }
                                             const size_t n = std::min(piece, body->size() - offset);
                                             return sink.write(body->data() + offset, n);
                                         });
        return;
    }
    if (reply.chunkSize > 0 && !reply.body.isEmpty()) {
        const auto body = std::make_shared<std::string>(reply.body.toStdString());
        const size_t piece = size_t(reply.chunkSize);
        const auto gap = std::chrono::milliseconds(qMax(0, reply.pieceGapMs));
        const qint64 rate = reply.bytesPerSecond;
        const auto start = std::make_shared<std::chrono::steady_clock::time_point>();
        res.set_content_provider(
            body->size(), reply.contentType.toStdString(),
            [this, body, piece, gap, rate, start](size_t offset, size_t length, httplib::DataSink& sink) {
                if (rate > 0 && offset == 0)
                    *start = std::chrono::steady_clock::now();
                if (offset > 0) {
                    // Paced: each piece leaves when the steady rate reaches it.
                    const auto due = rate > 0
                                         ? *start + std::chrono::microseconds(qint64(offset) * 1000000 / rate)
                                         : std::chrono::steady_clock::now() + gap;
                    std::unique_lock<std::mutex> lock(mutex);
                    if (stopped.wait_until(lock, due, [this] { return stopping; }))
                        return false;
                }
                const size_t n = std::min(piece, length);
                return sink.write(body->data() + offset, n);
            });
        return;
    }
    res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

Server::Server() : d(new Impl) {
    auto h = [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); };
    // Connections are kept alive as a web server keeps them: many requests each, closed
    // after a short time without one (setIdleLimit); stopping ends the idle ones at once.
    d->http.set_keep_alive_max_count(1000);
    d->http.set_keep_alive_timeout(d->idleLimit);
    d->http.new_task_queue = [this]() {
        return new ConnectionQueue(&d->connections, &d->openConnections, &d->peakConnections,
                                   [this](int connection) {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->busy.remove(connection);
        });
    };
    // A port that another server listens on is refused: httplib's default options share
    // it (SO_REUSEPORT), so a second stand-in would start on a busy port and take part of
    // its connections. SO_REUSEADDR alone still lets a stand-in restart at once on a port
    // whose last connections wait out their close.
    d->http.set_socket_options([](socket_t sock) {
        const int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const void*>(&yes), sizeof yes);
    });
    // Bodies up to a web server's usual limit, not httplib's unlimited default.
    d->http.set_payload_max_length(kMaxBodyBytes);
    // httplib would read a multipart body into its own part map, losing the order and
    // the headers of the parts, and refuses a form body over 8 KB with 413; under another
    // content type it stores the body whole. The request is the server's own object, so
    // changing its headers here is sound.
    // The body's room is taken once for its announced length (within the limit), so a
    // large upload is not copied over and over as it grows.
    // A connection is busy from a request's head to the end of its answer (the logger
    // runs once the answer has been written), so stopping lets that answer go out.
    d->http.set_logger([this](const httplib::Request&, const httplib::Response&) {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->busy.remove(t_connection);
    });
    d->http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            d->busy.insert(t_connection, req.remote_port);
        }
        auto& request = const_cast<httplib::Request&>(req);
        const std::string type = req.get_header_value("Content-Type");
        if (isMultipart(type) || type.rfind("application/x-www-form-urlencoded", 0) == 0) {
            request.headers.erase("Content-Type");
            request.headers.emplace("Content-Type", "application/octet-stream");
            request.headers.emplace(kBodyType, type);
        }
        bool known = false;
        const qulonglong length =
            QByteArray::fromStdString(req.get_header_value("Content-Length")).trimmed().toULongLong(&known);
        if (known && length <= kMaxBodyBytes)
            request.body.reserve(size_t(length));
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // A body is read here rather than by httplib, so that it can be read slowly.
    d->http.Post(".*", [this](const httplib::Request& req, httplib::Response& res,
                              const httplib::ContentReader& read) {
        const QString key = QString::fromStdString(req.has_param("a") ? req.get_param_value("a") : req.path);
        int rate = 0;
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            rate = d->bodyRates.value(key);
        }
        auto& request = const_cast<httplib::Request&>(req);
        const auto start = std::chrono::steady_clock::now();
        qint64 got = 0;
        const bool whole = read([&](const char* data, size_t length) {
            request.body.append(data, length);
            got += qint64(length);
            if (rate <= 0)
                return true;
            const auto due = start + std::chrono::microseconds(got * 1000000 / rate);
            std::unique_lock<std::mutex> lock(d->mutex);
            return !d->stopped.wait_until(lock, due, [this] { return d->stopping; });
        });
        // A body cut off or over the limit has its status (400, 413) already.
        if (whole)
            d->handle(req, res);
    });
    d->http.Get(".*", h);
}

Server::~Server() {
    stop();
}

bool Server::start(const QString& host, int port) {
    if (d->thread.joinable())
        return true;
    d->host = host;
    const std::string h = host.toStdString();
    if (port == 0) {
        d->port = d->http.bind_to_any_port(h.c_str());
    } else {
        d->port = d->http.bind_to_port(h.c_str(), port) ? port : -1;
    }
    if (d->port <= 0)
        return false;
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = false;
    }
    d->connections = 0;
    d->peakConnections = 0;
    d->thread = std::thread([this] { d->http.listen_after_bind(); });
    for (int i = 0; i < 500 && !d->http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    return d->http.is_running();
}

void Server::stop() {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->stopping = true;
    }
    d->stopped.notify_all();
    if (d->thread.joinable()) {
        d->http.stop();
        {
            std::lock_guard<std::mutex> lock(d->mutex);
            const QList<int> peers = d->busy.values();
            shutDownIdleConnections(d->port, QSet<int>(peers.begin(), peers.end()));
        }
        d->thread.join();
    }
}

void Server::readBodiesAt(const QString& action, int bytesPerSecond) {
    std::lock_guard<std::mutex> lock(d->mutex);
    if (bytesPerSecond > 0)
        d->bodyRates.insert(action, bytesPerSecond);
    else
        d->bodyRates.remove(action);
}

void Server::setIdleLimit(int seconds) {
    d->idleLimit = qMax(1, seconds);
    d->http.set_keep_alive_timeout(d->idleLimit);
}

int Server::port() const {
    return d->port;
}

QString Server::baseUrl() const {
    return QStringLiteral("http://%1:%2").arg(d->host).arg(d->port);
}

void Server::route(const QString& g, const QString& m, const QString& a, Handler handler) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->routes.insert(routeKey(g, m, a), std::move(handler));
}

void Server::route(const QString& m, const QString& a, Handler handler) {
    route(kProductGroup, m, a, std::move(handler));
}

void Server::script(const QString& m, const QString& a, const Reply& reply) {
    script(kProductGroup, m, a, reply);
}

void Server::script(const QString& g, const QString& m, const QString& a, const Reply& reply) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->scripts[routeKey(g, m, a)].push_back(reply);
}

void Server::routePath(const QString& path, Handler handler) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->routes.insert(pathKey(path), std::move(handler));
}

void Server::scriptPath(const QString& path, const Reply& reply) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->scripts[pathKey(path)].push_back(reply);
}

void Server::release(const QString& key) {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        if (!d->released.contains(key))
            d->released.append(key);
    }
    d->stopped.notify_all();
}

void Server::pause() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->paused = true;
}

void Server::resume() {
    {
        std::lock_guard<std::mutex> lock(d->mutex);
        d->paused = false;
    }
    d->stopped.notify_all();
}

int Server::heldCount() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->held;
}

QList<Request> Server::requestsTo(const QString& path) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    QList<Request> out;
    for (const Request& r : d->recorded)
        if (r.path == path)
            out.append(r);
    return out;
}

void Server::clearScripts() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->scripts.clear();
    d->released.clear();
}

void Server::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->recording = on;
}

QList<Request> Server::requests() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->recorded;
}

QList<Request> Server::requests(const QString& action) const {
    std::lock_guard<std::mutex> lock(d->mutex);
    QList<Request> out;
    for (const Request& r : d->recorded)
        if (r.a == action)
            out.append(r);
    return out;
}

int Server::requestCount() const {
    std::lock_guard<std::mutex> lock(d->mutex);
    return d->recorded.size();
}

int Server::connectionCount() const {
    return d->connections;
}

int Server::peakConnectionCount() const {
    return d->peakConnections;
}

void Server::clearRequests() {
    std::lock_guard<std::mutex> lock(d->mutex);
    d->recorded.clear();
}

}  // namespace standin
