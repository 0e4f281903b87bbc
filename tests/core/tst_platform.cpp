// The platform layer of this system: finding and starting the update program.
#include "platform.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findsProgramInWorkingFolder();
    void startsUpdaterWithItsArguments();
    void missingUpdaterIsReported();

private:
    // Writes an executable shell script named name into the working folder.
    void writeScript(const QString& name, const QByteArray& body, bool executable = true);

    QTemporaryDir* m_dir = nullptr;
    QString m_previous;
};

void TestPlatform::init() {
    m_dir = new QTemporaryDir();
    QVERIFY(m_dir->isValid());
    m_previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void TestPlatform::cleanup() {
    QDir::setCurrent(m_previous);
    delete m_dir;
}

void TestPlatform::writeScript(const QString& name, const QByteArray& body, bool executable) {
    QFile script(name);
    QVERIFY(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\n" + body);
    script.close();
    QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    if (executable)
        perms |= QFileDevice::ExeOwner;
    QVERIFY(script.setPermissions(perms));
}

void TestPlatform::findsProgramInWorkingFolder() {
    QVERIFY(UnixPlatform::findProgram("checkUpdate-none").isEmpty());
    writeScript("notExecutable", "exit 0\n", false);
    QVERIFY(UnixPlatform::findProgram("notExecutable").isEmpty());
    writeScript("checkUpdate", "exit 0\n");
    QCOMPARE(UnixPlatform::findProgram("checkUpdate"), QDir::current().absoluteFilePath("checkUpdate"));
    // A program on the search path is found too.
    QVERIFY(!UnixPlatform::findProgram("sh").isEmpty());
}

void TestPlatform::startsUpdaterWithItsArguments() {
    writeScript(Platform::updaterName(),
                "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.tmp\n"
                "mv args.tmp args.txt\n");
    const QStringList arguments{"Kestrimo-选片系统",
                                "1.7.5",
                                "2024-05-01 10:00",
                                "Kestrimo 1.7.5.zip",
                                "https://dl.invalid/a b/",
                                QDir::currentPath() + "/Kestrimo 1.7.5.zip",
                                "5242880"};
    UnixPlatform platform;
    QVERIFY(platform.startUpdater(arguments));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("args.txt"), 10000);
    QFile out("args.txt");
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), arguments.join('\n') + '\n');
}

void TestPlatform::missingUpdaterIsReported() {
    UnixPlatform platform;
    QVERIFY(!platform.startUpdater({"a", "b", "c", "d", "e", "f", "g"}));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
