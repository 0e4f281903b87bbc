// The upload's memory: large files go out one after the other while the client holds at
// most the file on the wire and the one read ahead behind it; the check after each answer
// reads the file again in pieces, never as a third copy. The service runs in a process of
// its own (this program started with --serve), so the bodies it receives never count in
// the client's memory, which is sampled from /proc while the files go out.
#include "boxrecorder.h"
#include "config.h"
#include "orderpaths.h"
#include "submission/uploadphotolistdialog.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <unistd.h>

namespace {

constexpr qint64 kMB = 1024 * 1024;

// Resident memory of this process in bytes (VmRSS), -1 when it cannot be read.
qint64 residentBytes() {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Samples the resident memory every few milliseconds on a thread of its own, so a busy
// GUI thread does not hide a peak; keeps the highest.
class ResidentPeak {
public:
    ResidentPeak() : m_peak(residentBytes()), m_thread([this] { run(); }) {}
    ~ResidentPeak() {
        m_quit = true;
        m_thread.join();
    }
    qint64 peak() const { return m_peak.load(); }

private:
    void run() {
        while (!m_quit) {
            const qint64 now = residentBytes();
            if (now > m_peak)
                m_peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    std::atomic<bool> m_quit{false};
    std::atomic<qint64> m_peak;
    std::thread m_thread;
};

// The service side, in a process of its own: answers every POST with {"code":"1"} on
// loopback, reading each body through and keeping none of it (the stand-in library keeps
// and parses whole bodies, which would time this test rather than the client). It stops
// when its input closes.
class DrainingService : public QObject {
public:
    bool listen() {
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
        return m_server.listen(QHostAddress::LocalHost);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    struct Connection {
        QByteArray head;   // the request line and headers read so far
        qint64 left = -1;  // body bytes still to read; -1 while the head is read
    };

    void serve(QTcpSocket* socket) {
        auto state = std::make_shared<Connection>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, state] {
            for (;;) {
                if (state->left < 0) {
                    state->head += socket->read(64 * 1024);
                    const int end = state->head.indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    qint64 length = 0;
                    for (const QByteArray& line : state->head.left(end).split('\n')) {
                        if (line.toLower().startsWith("content-length:"))
                            length = line.mid(15).trimmed().toLongLong();
                    }
                    // What came after the head is body already.
                    state->left = length - (state->head.size() - end - 4);
                    state->head.clear();
                } else if (state->left > 0) {
                    const QByteArray piece = socket->read(qMin<qint64>(state->left, 1024 * 1024));
                    if (piece.isEmpty())
                        return;
                    state->left -= piece.size();
                }
                if (state->left == 0) {
                    static const QByteArray answer = "{\"code\":\"1\"}";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                                  QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
                    state->left = -1;
                }
            }
        });
    }

    QTcpServer m_server;
};

int serve() {
    DrainingService service;
    if (!service.listen())
        return 1;
    std::printf("%d\n", int(service.port()));
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

}  // namespace

class TestUploadMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void largeFilesHeldOneAtATime();

private:
    QProcess m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestUploadMemory::initTestCase() {
    m_service.start(QCoreApplication::applicationFilePath(), {"--serve"});
    QVERIFY(m_service.waitForReadyRead(10000));
    const int port = m_service.readLine().trimmed().toInt();
    QVERIFY(port > 0);
    Config::rebuildUrls(QString("http://127.0.0.1:%1").arg(port));
    Config::orderPayForKey = "DD20240518";
    Config::shopId = "12";
    Config::imageBookTime = "2024-05-18";
    Config::serviceTimes = "2";
    Config::orderPhotoId = "88001";
    Config::orderSampleInfoId = "66001";
    Config::orderId = "77001";
    Config::managerId = "5501";
    m_boxes.reset(new BoxRecorder);
}

void TestUploadMemory::cleanupTestCase() {
    m_boxes.reset();
    m_service.closeWriteChannel();
    QVERIFY(m_service.waitForFinished(10000));
}

// Files too large to be read ahead are read at their turn, so one is held at a time:
// neither the bytes of a stored file awaiting its check nor a copy read for that check
// may stay while the next goes out. Three files show both: the first one's check is
// awaited while the second is read, the second's while the third is. They are written
// just before the upload, so each check compares the contents too, as for a photo copied
// into the order a moment ago.
void TestUploadMemory::largeFilesHeldOneAtATime() {
    const int files = 3;
    const qint64 size = 200 * kMB;
    const qint64 bound = 300 * kMB;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString base = dir.path() + "/order/";
    QVERIFY(QDir().mkpath(base + "成品") && QDir().mkpath(base + "成品缩略图"));
    for (int i = 0; i < files; ++i) {
        const QString name = QString("IMG_%1.jpg").arg(i, 4, 10, QChar('0'));
        QFile finished(base + "成品/" + name);
        QVERIFY(finished.open(QIODevice::WriteOnly) && finished.write("x", 1) == 1);
        // A sparse file: cheap to make, and read back as that many bytes.
        QFile copy(base + "成品缩略图/" + name);
        QVERIFY(copy.open(QIODevice::WriteOnly) && copy.write("\xff\xd8", 2) == 2 && copy.resize(size));
    }
    QVERIFY(OrderPaths::setOrderBase(base));

    QPointer<UploadPhotoListDialog> d = new UploadPhotoListDialog(nullptr);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    QVERIFY(QTest::qWaitForWindowExposed(d.data()));
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    qint64 peak = 0;
    {
        ResidentPeak sampler;
        d->findChild<QPushButton*>("btnStartUpload")->click();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 240000);
        peak = sampler.peak();
    }
    QCOMPARE(success.count(), 1);
    QCOMPARE(m_boxes->count(), 0);
    const qint64 grown = peak - before;
    qInfo("client grew by %lld MB while %d files of %lld MB went out", grown / kMB, files, size / kMB);
    QVERIFY2(grown <= bound, qPrintable(QString("grew by %1 MB").arg(grown / kMB)));
}

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]) == "--serve") {
        QCoreApplication app(argc, argv);
        return serve();
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestUploadMemory test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_uploadmemory.moc"
