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
    void readRealFolders_data();
    void readRealFolders();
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

// A read that asks for the file's real path refuses a path on which any folder is a link,
// whether it leads out of the share or not; a path without links reads as before.
void TestUntrustedFile::readRealFolders_data() {
    QTest::addColumn<QString>("path");  // under the temporary folder; "out" links to "home"
    QTest::addColumn<UntrustedFile::Status>("real");
    QTest::addColumn<UntrustedFile::Status>("any");
    using S = UntrustedFile::Status;
    QTest::newRow("no link on the way") << "order/marks/a.jpg" << S::Ok << S::Ok;
    QTest::newRow("written with a dot and a double slash") << "order/./marks//a.jpg" << S::Ok << S::Ok;
    QTest::newRow("folder linked out") << "order/out/a.jpg" << S::NotRegular << S::Ok;
    QTest::newRow("linked folder further up") << "order/out/sub/a.jpg" << S::NotRegular << S::Ok;
    QTest::newRow("link at the file") << "order/marks/link.jpg" << S::NotRegular << S::NotRegular;
    QTest::newRow("missing") << "order/marks/gone.jpg" << S::Missing << S::Missing;
}

void TestUntrustedFile::readRealFolders() {
    QFETCH(QString, path);
    QTemporaryDir tmp;
    const QString t = QFileInfo(tmp.path()).canonicalFilePath();
    QVERIFY(fixtures::putFile(t + "/order/marks/a.jpg", "studio"));
    QVERIFY(fixtures::putFile(t + "/home/a.jpg", "own"));
    QVERIFY(fixtures::putFile(t + "/home/sub/a.jpg", "own"));
    QVERIFY(QFile::link(t + "/home", t + "/order/out"));
    QVERIFY(QFile::link(t + "/home/a.jpg", t + "/order/marks/link.jpg"));
    QTEST(UntrustedFile::read(t + "/" + path, 1024, UntrustedFile::RealFolders).status, "real");
    QTEST(UntrustedFile::read(t + "/" + path, 1024).status, "any");
}

QTEST_GUILESS_MAIN(TestUntrustedFile)
#include "tst_untrustedfile.moc"
