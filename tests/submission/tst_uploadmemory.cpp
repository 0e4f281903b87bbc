// The upload's memory: large files go out one after the other while the client holds at
// most the file on the wire and the one read ahead behind it; the check after each answer
// reads the file again in pieces, never as a third copy. The stand-in service runs in a
// process of its own (this program started with --serve), so the bodies it receives never
// count in the client's memory, which is sampled from /proc while the files go out; it
// reports what it received, so each file is checked to have arrived whole.
#include "boxrecorder.h"
#include "config.h"
#include "orderpaths.h"
#include "standin.h"
#include "submission/uploadphotolistdialog.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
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

// The service side, in a process of its own: the stand-in answers the upload action as
// the sample studio does, keeps no request (each body is dropped once answered) and
// writes one line per upload to its output: the part names, file names, sizes and
// digests it received, so the test checks that each file arrived whole. It stops when
// its input closes.
QByteArray describeUpload(const standin::Request& r) {
    QJsonArray parts;
    for (const standin::Part& p : r.parts) {
        parts.append(QJsonObject{
            {"name", p.name},
            {"fileName", p.fileName},
            {"size", double(p.data.size())},
            {"sha1", QString::fromLatin1(QCryptographicHash::hash(p.data, QCryptographicHash::Sha1).toHex())},
        });
    }
    return QJsonDocument(QJsonObject{{"action", r.a}, {"parts", parts}}).toJson(QJsonDocument::Compact);
}

int serve() {
    standin::Server service;
    service.setRecording(false);
    std::mutex output;
    service.route("Publicapi", "upload", "plupload", [&output](const standin::Request& r) {
        const QByteArray line = describeUpload(r) + '\n';
        {
            std::lock_guard<std::mutex> lock(output);
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fflush(stdout);
        }
        return standin::Reply::ok({{"message", QStringLiteral("上传成功")}});
    });
    if (!service.start())
        return 1;
    std::printf("%d\n", service.port());
    std::fflush(stdout);
    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char buffer[256];
        if (::read(0, buffer, sizeof buffer) <= 0)
            QCoreApplication::quit();
    });
    const int code = QCoreApplication::exec();
    service.stop();
    return code;
}

// SHA-1 of a file, read in pieces.
QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash hash(QCryptographicHash::Sha1);
    while (!file.atEnd()) {
        const QByteArray piece = file.read(4 * kMB);
        if (piece.isEmpty())
            return QByteArray();
        hash.addData(piece);
    }
    return hash.result().toHex();
}

}  // namespace

class TestUploadMemory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void largeFilesHeldOneAtATime();

private:
    // What the service has reported so far, one object per upload it answered.
    QList<QJsonObject> received();

    QProcess m_service;
    QByteArray m_output;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestUploadMemory::initTestCase() {
    m_service.start(QCoreApplication::applicationFilePath(), {"--serve"});
    QVERIFY(m_service.waitForReadyRead(kHangLimitMs));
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

QList<QJsonObject> TestUploadMemory::received() {
    m_output += m_service.readAllStandardOutput();
    QList<QJsonObject> out;
    for (const QByteArray& line : m_output.split('\n')) {
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    }
    return out;
}

void TestUploadMemory::cleanupTestCase() {
    m_boxes.reset();
    m_service.closeWriteChannel();
    QVERIFY(m_service.waitForFinished(kHangLimitMs));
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
    QTRY_VERIFY(d->isListLoaded());
    const qint64 before = residentBytes();
    QVERIFY(before > 0);
    qint64 peak = 0;
    {
        ResidentPeak sampler;
        d->findChild<QPushButton*>("btnStartUpload")->click();
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 600000);
        peak = sampler.peak();
    }
    QCOMPARE(success.count(), 1);
    QCOMPARE(m_boxes->count(), 0);
    const qint64 grown = peak - before;
    qInfo("client grew by %lld MB while %d files of %lld MB went out", grown / kMB, files, size / kMB);
    QVERIFY2(grown <= bound, qPrintable(QString("grew by %1 MB").arg(grown / kMB)));

    // Every file reached the service whole, once, under its own name.
    QTRY_COMPARE(received().size(), files);
    QStringList sent;
    for (const QJsonObject& upload : received()) {
        QCOMPARE(upload.value("action").toString(), QString("plupload"));
        const QJsonArray parts = upload.value("parts").toArray();
        QJsonObject file;
        for (const QJsonValue& part : parts) {
            if (!part.toObject().value("fileName").toString().isEmpty()) {
                QVERIFY2(file.isEmpty(), "more than one file in an upload");
                file = part.toObject();
            }
        }
        const QString name = file.value("name").toString();
        const QString path = base + "成品缩略图/" + name;
        QCOMPARE(file.value("fileName").toString(), path);
        QCOMPARE(qint64(file.value("size").toDouble()), size);
        QCOMPARE(file.value("sha1").toString().toLatin1(), fileDigest(path));
        sent.append(name);
    }
    sent.sort();
    QCOMPARE(sent, QStringList({"IMG_0000.jpg", "IMG_0001.jpg", "IMG_0002.jpg"}));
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
