// The reply limit and the reader of every answer: an answer over the limit is refused with
// one box and nothing handed on, whatever its size, its shape (with a length, chunked,
// ended by closing the connection, compressed) and the speed of the line, and the client
// holds no more of it than the limit and a read buffer. Each row of the memory table runs
// in a fresh client process (this program started again), so that its peak memory can be
// compared with its level before the request; the answers come from a small server in
// the test process that makes them as it sends them and stops when the client stops
// reading.
#include "boxrecorder.h"
#include "formbody.h"
#include "hanglimit.h"
#include "httprequest.h"
#include "replyreader.h"
#include "submission/sheetaccess.h"
#include "submission/uploadphotolistdialog_request.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHttpMultiPart>
#include <QJsonObject>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

const char* const kChildFlag = "--reply-child";
constexpr qint64 kMB = 1024 * 1024;
// How far the client's peak memory may rise over its level before the request.
constexpr qint64 kMemoryRiseLimit = 64 * kMB;
// A gigabit line.
constexpr qint64 kGigabitLine = 125 * 1000 * 1000;

const QByteArray kPrefix = R"({"code":"1","message":"ok","data":")";
const QByteArray kSuffix = R"("})";

// Compresses data as the named encoding: "gzip", "zlib" (HTTP's "deflate" as the
// standard has it) or "raw" (a bare deflate stream, as many servers send "deflate").
QByteArray compressed(const QByteArray& encoding, qint64 size, const QByteArray& filler = QByteArray()) {
    const int bits = encoding == "gzip" ? MAX_WBITS + 16 : encoding == "zlib" ? MAX_WBITS : -MAX_WBITS;
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, bits, 8, filler.isEmpty() ? Z_RLE : Z_DEFAULT_STRATEGY);
    QByteArray out;
    QByteArray block(int(kMB), ' ');
    qint64 fed = 0;
    const qint64 fill = size - kPrefix.size() - kSuffix.size();
    auto feed = [&](const QByteArray& in, int flush) {
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        z.avail_in = uInt(in.size());
        do {
            char buffer[65536];
            z.next_out = reinterpret_cast<Bytef*>(buffer);
            z.avail_out = sizeof buffer;
            deflate(&z, flush);
            out.append(buffer, int(sizeof buffer - z.avail_out));
        } while (z.avail_out == 0);
    };
    feed(kPrefix, Z_NO_FLUSH);
    if (!filler.isEmpty()) {
        feed(filler, Z_NO_FLUSH);
    } else {
        while (fed < fill) {
            const qint64 n = qMin<qint64>(block.size(), fill - fed);
            feed(n == block.size() ? block : block.left(int(n)), Z_NO_FLUSH);
            fed += n;
        }
    }
    feed(kSuffix, Z_FINISH);
    deflateEnd(&z);
    return out;
}

// A JSON answer of size bytes whose "data" is spaces, compressed with gzip; made once per size.
QByteArray gzippedSpaces(qint64 size) {
    static QHash<qint64, QByteArray> made;
    if (!made.contains(size))
        made.insert(size, compressed("gzip", size));
    return made.value(size);
}

// What the server sends for "/big"; "/small" is always a short JSON answer with its length.
struct Answer {
    bool chunked = false;
    bool withLength = true;  // neither: ended by closing the connection
    QByteArray encoding;     // the Content-Encoding, none when empty
    QByteArray wire;         // the body as sent; when empty, a JSON answer of fillSize
    qint64 fillSize = 0;     // bytes, made as it is sent
    qint64 rate = 0;         // bytes a second on the wire; 0 as fast as the client reads
};

// A loopback HTTP/1.1 server on a thread of its own for each connection.
class StreamServer {
public:
    ~StreamServer() { stop(); }

    bool start() {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listen < 0 || bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listen, 16) != 0 ||
            getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return false;
        m_port = ntohs(address.sin_port);
        m_accepting = std::thread([this]() { acceptLoop(); });
        return true;
    }

    void stop() {
        if (m_listen < 0)
            return;
        m_stop = true;
        m_accepting.join();
        {
            QMutexLocker lock(&m_mutex);
            for (int fd : m_open)
                shutdown(fd, SHUT_RDWR);
        }
        for (std::thread& t : m_connections)
            t.join();
        m_connections.clear();
        close(m_listen);
        m_listen = -1;
    }

    QString url(const char* path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
    }
    void setAnswer(const Answer& answer) {
        QMutexLocker lock(&m_mutex);
        m_answer = answer;
    }
    // Bytes of the big answer's body put on the wire.
    qint64 sent() const { return m_sent; }
    QByteArrayList bigRequests() const {
        QMutexLocker lock(&m_mutex);
        return m_bigRequests;
    }

private:
    void acceptLoop() {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int fd = accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            QMutexLocker lock(&m_mutex);
            m_open.push_back(fd);
            m_connections.emplace_back([this, fd]() { serve(fd); });
        }
    }

    // Reads one request (headers and body); false when the connection ends first.
    bool readRequest(int fd, QByteArray* head) {
        QByteArray in;
        int end = -1;
        while ((end = in.indexOf("\r\n\r\n")) < 0) {
            char buffer[4096];
            pollfd p{fd, POLLIN, 0};
            if (m_stop)
                return false;
            if (poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            in.append(buffer, int(n));
        }
        *head = in.left(end);
        qint64 length = 0;
        for (const QByteArray& line : head->split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        qint64 body = in.size() - end - 4;
        while (body < length) {
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            body += n;
        }
        return true;
    }

    bool sendAll(int fd, const char* data, qint64 size) {
        while (size > 0) {
            const ssize_t n = send(fd, data, size_t(size), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            data += n;
            size -= n;
        }
        return true;
    }

    void serve(int fd) {
        QByteArray head;
        while (readRequest(fd, &head)) {
            if (head.startsWith("POST /small") || head.startsWith("GET /small")) {
                const QByteArray body = R"({"code":"1","message":"ok"})";
                const QByteArray out =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body;
                if (!sendAll(fd, out.constData(), out.size()))
                    break;
                continue;
            }
            Answer answer;
            {
                QMutexLocker lock(&m_mutex);
                answer = m_answer;
                m_bigRequests << head;
            }
            sendBig(fd, answer);
            break;
        }
        close(fd);
        QMutexLocker lock(&m_mutex);
        m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
    }

    void sendBig(int fd, const Answer& answer) {
        const qint64 total = answer.wire.isEmpty() ? answer.fillSize : answer.wire.size();
        QByteArray out = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
        if (!answer.encoding.isEmpty())
            out += "Content-Encoding: " + answer.encoding + "\r\n";
        if (answer.chunked)
            out += "Transfer-Encoding: chunked\r\n";
        else if (answer.withLength)
            out += "Content-Length: " + QByteArray::number(total) + "\r\n";
        else
            out += "Connection: close\r\n";
        out += "\r\n";
        if (!sendAll(fd, out.constData(), out.size()))
            return;
        const auto started = std::chrono::steady_clock::now();
        const qint64 block = 64 * 1024;
        QByteArray spaces(int(block), ' ');
        for (qint64 at = 0; at < total && !m_stop;) {
            const qint64 n = qMin(block, total - at);
            QByteArray piece;
            if (!answer.wire.isEmpty()) {
                piece = answer.wire.mid(int(at), int(n));
            } else {
                piece = spaces.left(int(n));
                for (int i = 0; i < kPrefix.size(); ++i)
                    if (i >= at && i < at + n)
                        piece[int(i - at)] = kPrefix.at(i);
                for (int i = 0; i < kSuffix.size(); ++i) {
                    const qint64 pos = total - kSuffix.size() + i;
                    if (pos >= at && pos < at + n)
                        piece[int(pos - at)] = kSuffix.at(i);
                }
            }
            if (answer.chunked)
                piece = QByteArray::number(n, 16) + "\r\n" + piece + "\r\n";
            if (!sendAll(fd, piece.constData(), piece.size()))
                return;
            at += n;
            m_sent += n;
            if (answer.rate > 0)
                std::this_thread::sleep_until(started +
                                              std::chrono::nanoseconds(at * 1000000000 / answer.rate));
        }
        if (answer.chunked)
            sendAll(fd, "0\r\n\r\n", 5);
    }

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::thread m_accepting;
    std::vector<std::thread> m_connections;
    std::vector<int> m_open;
    mutable QMutex m_mutex;
    Answer m_answer;
    QByteArrayList m_bigRequests;
};

// A value of this process's status file, in kB ("VmHWM", "VmRSS").
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(QByteArray(key) + ':'))
            return line.mid(int(qstrlen(key)) + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// Sets the peak memory back to what the process holds now.
bool resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

struct Outcome {
    int handedOn = 0;  // answers handed on to the window
    int errors = 0;    // the helper's error signals
    bool ended = false;
};

enum Path { Helper, Window, Upload, SheetGet, SheetPost };

// Asks url as a window does: through the request helper, with its own reply read by the
// reply path, as a photo upload (a multipart body whose answer is read leniently, a
// failure told with the network box), or as a sheet page loads from the service (its
// view reads the reply itself, and a refused load shows as a lost picture, with no box);
// waits for the end.
Outcome ask(int path, const QString& url, QObject* window) {
    Outcome outcome;
    if (path == SheetGet || path == SheetPost) {
        static SheetNetworkAccess* const access = new SheetNetworkAccess(window);
        QNetworkReply* reply = path == SheetGet
                                   ? access->get(QNetworkRequest(QUrl(url)))
                                   : access->post(QNetworkRequest(QUrl(url)), QByteArray("a=1"));
        QObject::connect(reply, &QNetworkReply::finished, [&outcome, reply]() {
            reply->deleteLater();
            if (reply->error() == QNetworkReply::NoError && !reply->readAll().isEmpty())
                ++outcome.handedOn;
            else
                ++outcome.errors;
            outcome.ended = true;
        });
        outcome.ended = QTest::qWaitFor([&outcome]() { return outcome.ended; }, kHangLimitMs);
    } else if (path == Upload) {
        auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        QHttpPart file;
        file.setHeader(QNetworkRequest::ContentDispositionHeader,
                       QVariant(R"(form-data; name="file"; filename="a.jpg")"));
        file.setBody(QByteArray(64 * 1024, 'j'));
        body->append(file);
        QNetworkReply* reply = Net::post(window, uploadRequest(url), body);
        body->setParent(reply);
        QObject::connect(reply, &QNetworkReply::finished, [&outcome, reply]() {
            reply->deleteLater();
            if (reply->error() != QNetworkReply::NoError)
                ReplyCheck::showNetworkError(reply);
            else if (ReplyCheck::lenientSuccess(reply->error(), Net::takeAnswer(reply)))
                ++outcome.handedOn;
            outcome.ended = true;
        });
        outcome.ended = QTest::qWaitFor([&outcome]() { return outcome.ended; }, kHangLimitMs);
    } else if (path == Helper) {
        HttpRequest* request = HttpRequest::startNetRequest(url, FormBody().add("a", "1"), false, window);
        QObject::connect(request, &HttpRequest::netSuccessInfo, [&outcome]() { ++outcome.handedOn; });
        QObject::connect(request, &HttpRequest::netErrorInfo, [&outcome]() { ++outcome.errors; });
        outcome.ended = QTest::qWaitFor([]() { return HttpRequest::liveCount() == 0; }, kHangLimitMs);
    } else {
        QNetworkReply* reply = Net::postForm(window, url, FormBody().add("a", "1"));
        QObject::connect(reply, &QNetworkReply::finished, [&outcome, reply]() {
            const ReplyCheck::Outcome checked = ReplyCheck::check(reply, QStringLiteral("错误："));
            if (checked == ReplyCheck::Ok || checked == ReplyCheck::Refused)
                ++outcome.handedOn;
            outcome.ended = true;
        });
        outcome.ended = QTest::qWaitFor([&outcome]() { return outcome.ended; }, kHangLimitMs);
    }
    return outcome;
}

// ---- the client, in the child process ----

// Asks for the big answer once, after a small one that makes the network thread and a
// connection; writes what it saw to the standard output.
int runClient(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString base = args.value(2);
    const int path = args.value(3).toInt();
    BoxRecorder boxes;
    QObject window;
    const Outcome warm = ask(path, base + "/small", &window);
    if (!warm.ended || warm.handedOn != 1 || boxes.count() != 0)
        return 3;
    const bool reset = resetPeak();
    const qint64 before = statusKb("VmHWM");
    QElapsedTimer clock;
    clock.start();
    const Outcome big = ask(path, base + "/big", &window);
    const qint64 took = clock.elapsed();
    const qint64 peak = statusKb("VmHWM");
    std::printf(
        "RESULT ended=%d boxes=%d handed=%d errors=%d reset=%d before=%lld peak=%lld ms=%lld text=%s\n",
        int(big.ended), boxes.count(), big.handedOn, big.errors, int(reset), before, peak, took,
        qPrintable(boxes.last().text.replace('\n', ' ')));
    std::fflush(stdout);
    return 0;
}

QHash<QString, QString> resultOf(const QByteArray& output) {
    QHash<QString, QString> values;
    for (const QByteArray& line : output.split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        const QString text = QString::fromUtf8(line.mid(7));
        const int textAt = text.indexOf(QLatin1String(" text="));
        for (const QString& pair : text.left(textAt).split(' '))
            values.insert(pair.section('=', 0, 0), pair.section('=', 1));
        values.insert(QStringLiteral("text"), text.mid(textAt + 6));
    }
    return values;
}

}  // namespace

class TestReplyLimit : public QObject {
    Q_OBJECT
private slots:
    void overLimitIsRefusedInBoundedMemory_data();
    void overLimitIsRefusedInBoundedMemory();
    void answersWithinLimitArriveWhole_data();
    void answersWithinLimitArriveWhole();
    void finishedReplyIsJudgedWhole_data();
    void finishedReplyIsJudgedWhole();
};

enum Shape { WithLength, Chunked, Closed, GzipWithLength, GzipChunked };

void TestReplyLimit::overLimitIsRefusedInBoundedMemory_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("shape");
    QTest::addColumn<qint64>("rate");
    QTest::addColumn<int>("path");
    const QList<QPair<const char*, qint64>> sizes = {
        {"40MB", 40 * kMB}, {"200MB", 200 * kMB}, {"1GB", 1024 * kMB}};
    const QList<QPair<const char*, int>> shapes = {{"length", WithLength},
                                                   {"chunked", Chunked},
                                                   {"closed", Closed},
                                                   {"gzip length", GzipWithLength},
                                                   {"gzip chunked", GzipChunked}};
    for (const auto& size : sizes)
        for (const auto& shape : shapes)
            for (const qint64 rate : {qint64(0), kGigabitLine})
                for (const int path : {Helper, Window, Upload})
                    QTest::addRow("%s %s %s %s", size.first, shape.first, rate ? "125MB/s" : "full speed",
                                  path == Helper   ? "helper"
                                  : path == Window ? "window"
                                                   : "upload")
                        << size.second << shape.second << rate << path;
    // A sheet page's loads from the service, which its view reads: refused at the size of
    // a sheet picture, below the limit.
    for (const auto& size : {sizes.first(), sizes.last()})
        for (const auto& shape : shapes)
            for (const int path : {SheetGet, SheetPost})
                QTest::addRow("%s %s full speed sheet %s", size.first, shape.first,
                              path == SheetGet ? "get" : "post")
                    << size.second << shape.second << qint64(0) << path;
}

// An answer over the limit, with or without its length, compressed or not, at any speed,
// to a form or to an upload: one box, nothing handed on, and the client's peak memory rises by no more than
// the limit and its buffers. The server stops soon after the limit, so a gigabyte costs no more than 40 MB.
void TestReplyLimit::overLimitIsRefusedInBoundedMemory() {
    QFETCH(qint64, size);
    QFETCH(int, shape);
    QFETCH(qint64, rate);
    QFETCH(int, path);

    Answer answer;
    answer.rate = rate;
    answer.chunked = shape == Chunked || shape == GzipChunked;
    answer.withLength = shape == WithLength || shape == GzipWithLength;
    if (shape == GzipWithLength || shape == GzipChunked) {
        answer.encoding = "gzip";
        answer.wire = gzippedSpaces(size);
    } else {
        answer.fillSize = size;
    }
    StreamServer server;
    QVERIFY(server.start());
    server.setAnswer(answer);

    QProcess client;
    client.setProcessChannelMode(QProcess::SeparateChannels);
    client.start(QCoreApplication::applicationFilePath(),
                 {QString::fromLatin1(kChildFlag), server.url(""), QString::number(path)});
    QVERIFY(client.waitForStarted(kHangLimitMs));
    const bool ended = client.waitForFinished(kHangLimitMs);
    if (!ended) {
        client.kill();
        client.waitForFinished(kHangLimitMs);
    }
    server.stop();
    const QByteArray output = client.readAllStandardOutput();
    const QByteArray errors = client.readAllStandardError();
    QVERIFY2(ended, errors.constData());
    QVERIFY2(client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0,
             qPrintable(QString::number(client.exitCode()) + ' ' + QString::fromUtf8(errors)));

    const QHash<QString, QString> result = resultOf(output);
    const qint64 rise = (result.value("peak").toLongLong() - result.value("before").toLongLong()) * 1024;
    qInfo().noquote() << QString("peak +%1 MB (before %2 MB, peak reset %3), %4 ms, %5 MB of the body sent")
                             .arg(rise / double(kMB), 0, 'f', 1)
                             .arg(result.value("before").toLongLong() / 1024.0, 0, 'f', 1)
                             .arg(result.value("reset"))
                             .arg(result.value("ms"))
                             .arg(server.sent() / double(kMB), 0, 'f', 1);
    const bool sheet = path == SheetGet || path == SheetPost;
    QCOMPARE(result.value("ended"), QString("1"));
    QCOMPARE(result.value("boxes"), QString(sheet ? "0" : "1"));
    if (!sheet)
        QVERIFY2(result.value("text").startsWith(QStringLiteral("网络请求错误")),
                 qPrintable(result.value("text")));
    QCOMPARE(result.value("handed"), QString("0"));
    QCOMPARE(result.value("errors"), QString(path == Helper || sheet ? "1" : "0"));
    QVERIFY2(rise <= kMemoryRiseLimit, qPrintable(QString::number(rise / kMB) + " MB"));
    // The client asked for the encodings it reads itself, and the server was stopped by the
    // client: what went on the wire is near the limit, far from a gigabyte.
    QCOMPARE(server.bigRequests().size(), 1);
    QVERIFY2(server.bigRequests().first().toLower().contains("accept-encoding: gzip, deflate"),
             server.bigRequests().first().constData());
    QVERIFY2(server.sent() < Net::kReplyLimit + 64 * kMB, qPrintable(QString::number(server.sent())));
}

void TestReplyLimit::answersWithinLimitArriveWhole_data() {
    QTest::addColumn<QByteArray>("encoding");  // as compressed(); empty: none
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<bool>("helper");
    for (const char* encoding : {"", "gzip", "zlib", "raw"})
        for (const bool chunked : {false, true})
            for (const bool helper : {true, false})
                QTest::addRow("%s %s %s", *encoding ? encoding : "plain", chunked ? "chunked" : "length",
                              helper ? "helper" : "window")
                    << QByteArray(encoding) << chunked << helper;
}

// Answers under the limit arrive whole, whatever their encoding, through the helper (a
// large one parsed on the pool) and through a window's own reply, and so does one just
// under the limit.
void TestReplyLimit::answersWithinLimitArriveWhole() {
    QFETCH(QByteArray, encoding);
    QFETCH(bool, chunked);
    QFETCH(bool, helper);

    // Text that compresses as JSON does, a few megabytes of it inflated.
    QByteArray filler;
    for (int i = 0; filler.size() < 3 * kMB; ++i)
        filler += "order-" + QByteArray::number(i * 7919 % 100003) + " ";
    Answer answer;
    answer.chunked = chunked;
    if (encoding.isEmpty()) {
        answer.wire = kPrefix + filler + kSuffix;
    } else {
        answer.encoding = encoding == "gzip" ? "gzip" : "deflate";
        answer.wire = compressed(encoding, 0, filler);
    }
    StreamServer server;
    QVERIFY(server.start());
    server.setAnswer(answer);

    BoxRecorder boxes;
    QObject window;
    QJsonObject got;
    int handed = 0;
    if (helper) {
        HttpRequest* request =
            HttpRequest::startNetRequest(server.url("/big"), FormBody().add("a", "1"), false, &window);
        connect(request, &HttpRequest::netSuccessInfo, [&](const QJsonObject& obj) {
            got = obj;
            ++handed;
        });
        QTRY_COMPARE_WITH_TIMEOUT(HttpRequest::liveCount(), 0, kHangLimitMs);
    } else {
        QNetworkReply* reply = Net::postForm(&window, server.url("/big"), FormBody().add("a", "1"));
        bool ended = false;
        connect(reply, &QNetworkReply::finished, [&]() {
            if (ReplyCheck::check(reply, QStringLiteral("错误："), &got) == ReplyCheck::Ok)
                ++handed;
            ended = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(ended, kHangLimitMs);
    }
    server.stop();
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(handed, 1);
    QCOMPARE(got.value("data").toString().toUtf8(), filler);
}

void TestReplyLimit::finishedReplyIsJudgedWhole_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("refused");
    QTest::newRow("one byte over the limit") << Net::kReplyLimit + 1 << true;
    QTest::newRow("at the limit") << Net::kReplyLimit << false;
}

// A reply whose bytes were all in before its reader came is judged by the reader itself:
// over the limit it ends as the network error with nothing to take; at the limit it is
// handed on whole.
void TestReplyLimit::finishedReplyIsJudgedWhole() {
    QFETCH(qint64, size);
    QFETCH(bool, refused);
    Answer answer;
    answer.fillSize = size;
    StreamServer server;
    QVERIFY(server.start());
    server.setAnswer(answer);

    // A manager of the test's own: the reply is read by nobody until it has finished.
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(server.url("/big"))));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(reply->isFinished() || finished.wait(kHangLimitMs));
    server.stop();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->bytesAvailable(), size);

    Net::readReply(reply);
    QCOMPARE(reply->error(), refused ? QNetworkReply::OperationCanceledError : QNetworkReply::NoError);
    const QByteArray taken = Net::takeAnswer(reply);
    QCOMPARE(taken.size(), refused ? 0 : int(size));
    if (!refused) {
        QVERIFY(taken.startsWith(kPrefix));
        QVERIFY(taken.endsWith(kSuffix));
    }
    delete reply;
}

int main(int argc, char** argv) {
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runClient(argc, argv);
    QApplication app(argc, argv);
    TestReplyLimit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_replylimit.moc"
