// Start-up of the real executable: the single-instance probe over the local socket
// named after the executable's file name, and a stale socket name left behind.
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
const QString kName = QStringLiteral("Kestrimo-选片系统");
}

class TestSingleApplication : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void secondStartSaysSoAndRuns();
    void staleNameIsReplaced();
    void uiScaleFollowsScreen_data();
    void uiScaleFollowsScreen();

private:
    QProcess* start(const QString& fontDpi = QString());
    bool answers() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_runtime;
    QList<QProcess*> m_processes;
};

void TestSingleApplication::init() {
    m_dir.reset(new QTemporaryDir());
    QVERIFY(m_dir->isValid());
    m_runtime = m_dir->filePath("runtime");
    QVERIFY(QDir().mkpath(m_runtime));
    QVERIFY(QFile::setPermissions(m_runtime,
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    QVERIFY(QDir().mkpath(m_dir->filePath("work")));
    QVERIFY2(QFileInfo::exists(QStringLiteral(KESTRIMO_BINARY_DIR "/") + kName), "the client is not built");
}

void TestSingleApplication::cleanup() {
    for (QProcess* p : qAsConst(m_processes)) {
        p->kill();
        p->waitForFinished(kHangLimitMs);
        delete p;
    }
    m_processes.clear();
    QVERIFY(dropTemporaryDir(m_dir));
}

QProcess* TestSingleApplication::start(const QString& fontDpi) {
    auto* p = new QProcess();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_FONT_DPI");
    if (!fontDpi.isEmpty())
        env.insert("QT_FONT_DPI", fontDpi);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // The start-up lines read below are debug lines, off unless turned on.
    env.insert("QT_LOGGING_RULES", "kestrimo.*.debug=true");
    env.insert("XDG_RUNTIME_DIR", m_runtime);
    // Local socket names without a folder live in the temporary folder.
    env.insert("TMPDIR", m_runtime);
    p->setProcessEnvironment(env);
    p->setWorkingDirectory(m_dir->filePath("work"));
    p->start(QStringLiteral(KESTRIMO_BINARY_DIR "/") + kName, QStringList());
    m_processes << p;
    return p;
}

// Whether an instance listens on the name (it takes the connection and drops it).
bool TestSingleApplication::answers() const {
    QLocalSocket socket;
    socket.connectToServer(m_runtime + "/" + kName);
    return socket.waitForConnected(200);
}

void TestSingleApplication::secondStartSaysSoAndRuns() {
    QProcess* first = start();
    QVERIFY(first->waitForStarted(kHangLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 10000);

    QProcess* second = start();
    QVERIFY(second->waitForStarted(kHangLimitMs));
    QByteArray err;
    const QByteArray line = (kName + " already running.\n").toUtf8();
    QTRY_VERIFY_WITH_TIMEOUT((err += second->readAllStandardError()).contains(line), 10000);
    // It goes on to build its sign-in window (the window's update check starts) and keeps running.
    QTRY_VERIFY_WITH_TIMEOUT((err += second->readAllStandardError()).contains("sslversion:"), 10000);
    QVERIFY(!second->waitForFinished(1000));
    QCOMPARE(second->state(), QProcess::Running);
    QCOMPARE(first->state(), QProcess::Running);
    QVERIFY(!first->readAllStandardError().contains("already running"));
}

void TestSingleApplication::staleNameIsReplaced() {
    // A socket name left behind by an instance that did not clean up.
    QFile stale(m_runtime + "/" + kName);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    QVERIFY(!answers());

    QProcess* p = start();
    QVERIFY(p->waitForStarted(kHangLimitMs));
    QTRY_VERIFY_WITH_TIMEOUT(answers(), 10000);
    QVERIFY(!p->readAllStandardError().contains("already running"));
}

void TestSingleApplication::uiScaleFollowsScreen_data() {
    QTest::addColumn<QString>("dpi");
    QTest::addColumn<QByteArray>("line");
    QTest::newRow("96 dpi") << "96" << QByteArray("Horizontal DPI: 1\n");
    QTest::newRow("144 dpi") << "144" << QByteArray("Horizontal DPI: 1.5\n");
}

// The UI scale factor is the screen's logical DPI divided by 96.
void TestSingleApplication::uiScaleFollowsScreen() {
    QFETCH(QString, dpi);
    QFETCH(QByteArray, line);
    QProcess* p = start(dpi);
    QVERIFY(p->waitForStarted(kHangLimitMs));
    QByteArray err;
    QTRY_VERIFY_WITH_TIMEOUT((err += p->readAllStandardError()).contains("Horizontal DPI:"), 10000);
    QVERIFY2(err.contains(line), err.constData());
}

QTEST_GUILESS_MAIN(TestSingleApplication)
#include "tst_singleapplication.moc"
