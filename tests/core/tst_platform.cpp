// The platform layer of this system: finding and starting the update program, and the
// N8 layout tool named in the client's INI file.
#include "platform.h"
#include "serverpath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Tests UnixPlatform against small shell scripts in a throwaway folder instead of the installed
// programs. Before each test function and each data row, init makes a new temporary folder and the
// current directory, and cleanup undoes both, so relative names always start from an empty folder.
// Tests write their scripts or INI file there first, then call the platform code and compare what
// it found or started.
class TestPlatform : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void findsProgramInWorkingFolder();
    void startsUpdaterWithItsArguments();
    void missingUpdaterIsReported();
    void n8ToolFromIni_data();
    void n8ToolFromIni();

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
    // Leave the folder before it is removed; otherwise the next init would save a deleted folder
    // as the one to return to.
    QDir::setCurrent(m_previous);
    delete m_dir;
}

void TestPlatform::writeScript(const QString& name, const QByteArray& body, bool executable) {
    QFile script(name);
    // A failed check here returns only from this helper: the calling test runs on, already marked
    // as failed.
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
    // The file exists under the right name, so only the missing execute permission can make the
    // search come back empty.
    writeScript("notExecutable", "exit 0\n", false);
    QVERIFY(UnixPlatform::findProgram("notExecutable").isEmpty());
    writeScript("checkUpdate", "exit 0\n");
    QCOMPARE(UnixPlatform::findProgram("checkUpdate"), QDir::current().absoluteFilePath("checkUpdate"));
    // A program on the search path is found too.
    QVERIFY(!UnixPlatform::findProgram("sh").isEmpty());
}

void TestPlatform::startsUpdaterWithItsArguments() {
    // The script writes one argument per line, so one split at its space would show as an extra
    // line. The rename at the end keeps args.txt from being seen half written.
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
    // A successful start does not mean the script has finished, so wait for its file.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists("args.txt"), 10000);
    QFile out("args.txt");
    QVERIFY(out.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(out.readAll()), arguments.join('\n') + '\n');
}

void TestPlatform::missingUpdaterIsReported() {
    UnixPlatform platform;
    QVERIFY(!platform.startUpdater({"a", "b", "c", "d", "e", "f", "g"}));
}

void TestPlatform::n8ToolFromIni_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("tool");  // "@" stands for the working folder
    // Unescaped, the first key is \\fs\n8.
    QTest::newRow("full path, with server paths before")
        << QByteArray("[ServerPaths]\n\\\\fs\\n8 = /mnt/n8\n[N8]\nViewGo=/opt/n8/视图/ViewGo\n")
        << "/opt/n8/视图/ViewGo";
    QTest::newRow("bare name found in the working folder")
        << QByteArray("[N8]\nViewGo = ViewGo\n") << "@/ViewGo";
    QTest::newRow("bare name found nowhere") << QByteArray("[N8]\nViewGo=NoSuchTool\n") << "NoSuchTool";
    QTest::newRow("no key") << QByteArray("[ServerPaths]\nD: = /mnt/d\n") << QString();
}

void TestPlatform::n8ToolFromIni() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, tool);
    // Present for every row, so the full-path row also shows that the INI path wins over a ViewGo
    // in the working folder.
    writeScript("ViewGo", "exit 0\n");
    QFile file("kestrimo.ini");
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
    file.close();
    ServerPath::setConfigFile(QDir::current().absoluteFilePath("kestrimo.ini"));
    const QString found = UnixPlatform().n8ToolPath();
    // Reset before comparing, because a failed QCOMPARE returns at once and would leave later
    // tests with this path.
    ServerPath::setConfigFile(QString());
    QCOMPARE(found, tool.replace("@", QDir::currentPath()));
    QVERIFY(Platform::windowsN8ToolPath().endsWith("\\ViewGo.exe"));
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
