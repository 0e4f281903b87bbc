// Reading a file someone else controls: only a regular file, never through a link, never
// waiting on a FIFO or a device, never more than the limit.
#include "fixtures.h"
#include "untrustedfile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(UntrustedFile::Status)

class TestUntrustedFile : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
};

void TestUntrustedFile::read_data() {
    QTest::addColumn<QString>("kind");  // what stands at the path
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<UntrustedFile::Status>("status");
    QTest::addColumn<QByteArray>("data");
    const QByteArray text("{\"a\":\"本地\"}\r\n");
    using S = UntrustedFile::Status;
    QTest::newRow("regular file") << "file" << qint64(1024) << S::Ok << text;
    QTest::newRow("regular file of exactly the limit") << "file" << qint64(text.size()) << S::Ok << text;
    QTest::newRow("empty regular file") << "empty" << qint64(1024) << S::Ok << QByteArray();
    QTest::newRow("over the limit") << "file" << qint64(text.size() - 1) << S::TooLarge << QByteArray();
    QTest::newRow("large sparse file") << "sparse" << qint64(8 << 20) << S::TooLarge << QByteArray();
    QTest::newRow("link to a regular file") << "link" << qint64(1024) << S::NotRegular << QByteArray();
    QTest::newRow("dangling link") << "dangling" << qint64(1024) << S::NotRegular << QByteArray();
    QTest::newRow("link to a FIFO") << "fifolink" << qint64(1024) << S::NotRegular << QByteArray();
    QTest::newRow("FIFO without a writer") << "fifo" << qint64(1024) << S::NotRegular << QByteArray();
    QTest::newRow("endless device") << "/dev/zero" << qint64(1024) << S::NotRegular << QByteArray();
    QTest::newRow("folder") << "folder" << qint64(1024) << S::NotRegular << QByteArray();
    QTest::newRow("missing") << "missing" << qint64(1024) << S::Missing << QByteArray();
    QTest::newRow("under a file, not a folder") << "underfile" << qint64(1024) << S::Missing << QByteArray();
    QTest::newRow("empty path") << "" << qint64(1024) << S::Missing << QByteArray();
}

void TestUntrustedFile::read() {
    QFETCH(QString, kind);
    QFETCH(qint64, limit);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QByteArray text("{\"a\":\"本地\"}\r\n");
    const QString target = tmp.path() + "/local.txt";  // a local file a link could expose
    QVERIFY(fixtures::putFile(target, text));
    const QString fifo = tmp.path() + "/pipe";
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QString path = tmp.path() + "/result.json";
    if (kind == "file") {
        path = target;
    } else if (kind == "empty") {
        QVERIFY(fixtures::putFile(path, QByteArray()));
    } else if (kind == "sparse") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(9) << 20));
    } else if (kind == "link") {
        QVERIFY(QFile::link(target, path));
    } else if (kind == "dangling") {
        QVERIFY(QFile::link(tmp.path() + "/gone", path));
    } else if (kind == "fifolink") {
        QVERIFY(QFile::link(fifo, path));
    } else if (kind == "fifo") {
        path = fifo;
    } else if (kind == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (kind == "underfile") {
        path = target + "/result.json";
    } else if (kind.startsWith('/') || kind.isEmpty()) {
        path = kind;
    }

    // A read that waited on the FIFO would never come back: a writer then lets it go, so
    // the test fails instead of hanging.
    auto reading =
        std::async(std::launch::async, [path, limit]() { return UntrustedFile::read(path, limit); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        reading.wait();
        QFAIL("the read waited on a FIFO or a device");
    }
    const UntrustedFile::Result result = reading.get();
    QTEST(result.status, "status");
    QTEST(result.data, "data");
    QCOMPARE(QFile(target).size(), qint64(text.size()));  // the linked file is left alone
}

QTEST_GUILESS_MAIN(TestUntrustedFile)
#include "tst_untrustedfile.moc"
