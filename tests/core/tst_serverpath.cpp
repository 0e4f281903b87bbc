// Server paths to local paths: separators, shares and drives mapped through the client's INI file.
#include "serverpath.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Opening with WriteOnly truncates, so a second call on the same path replaces the earlier text.
// The file is closed when f goes out of scope, so the text has left its buffer before the caller
// has it read.
bool writeText(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// The rows of toLocal_data and folder_data depend on these entries. They differ on purpose in
// trailing separators, quotes and letter case, and two of them overlap. In the raw string each
// backslash stands for itself, so a share starts with exactly two.
const char* const kIni = R"ini(; mount points of the studio's shares
[N8]
path = /opt/n8/N8ViewGo

[ServerPaths]
\\fileserver\photos = /mnt/photos
\\FileServer\photos\2024 = /mnt/photos2024/
D: = /srv/studio-d/
E:\ = /media/e
"\\nas\订单" = "/mnt/订单"
# \\commented\x = /nowhere
; \\commented\y = /nowhere
\\root\share = /

[Other]
\\other\x = /wrong
)ini";

}  // namespace

// The configured file is state that all tests here share through ServerPath. A test that switches
// to another file sets m_ini again at its end, because the data-driven tests expect the mappings
// of kIni.
class TestServerPath : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void toLocal_data();
    void toLocal();
    void folder_data();
    void folder();
    void withoutConfigFileOnlySeparatorsChange();
    void editedFileIsReadAgain();
    void configFileDefaultAndOverride();

private:
    // Removes the folder with the INI files in it when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_ini;
};

void TestServerPath::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_ini = m_dir.path() + "/kestrimo.ini";
    QVERIFY(writeText(m_ini, QString::fromUtf8(kIni)));
    ServerPath::setConfigFile(m_ini);
}

void TestServerPath::cleanupTestCase() {
    ServerPath::setConfigFile(QString());
}

void TestServerPath::toLocal_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("local");

    // The mapped folder ends in a slash and the rest of the path begins with a separator, yet the
    // result has a single slash between them.
    QTest::newRow("drive, mapped") << R"(D:\orders\1001\成品\IMG_1.JPG)"
                                   << "/srv/studio-d/orders/1001/成品/IMG_1.JPG";
    QTest::newRow("drive, lower-case letter") << R"(d:\orders\1001)"
                                              << "/srv/studio-d/orders/1001";
    // With nothing after the prefix, the slash that ends the mapped folder in the INI file is
    // dropped.
    QTest::newRow("drive alone") << "D:"
                                 << "/srv/studio-d";
    QTest::newRow("drive mapped with trailing backslash") << R"(E:\video\a.mp4)"
                                                          << "/media/e/video/a.mp4";
    QTest::newRow("drive, unmapped") << R"(F:\orders\a.jpg)"
                                     << "F:/orders/a.jpg";
    QTest::newRow("share, mapped") << R"(\\fileserver\photos\2023\IMG_1.JPG)"
                                   << "/mnt/photos/2023/IMG_1.JPG";
    QTest::newRow("share itself") << R"(\\fileserver\photos)"
                                  << "/mnt/photos";
    QTest::newRow("share, other case of prefix") << R"(\\FILESERVER\Photos\2023\x.jpg)"
                                                 << "/mnt/photos/2023/x.jpg";
    // The shorter entry matches too and would give /mnt/photos/2024/x.jpg.
    QTest::newRow("longest prefix wins") << R"(\\fileserver\photos\2024\x.jpg)"
                                         << "/mnt/photos2024/x.jpg";
    // A plain text comparison would find \\fileserver\photos at the start and make
    // /mnt/photos2/x.jpg of it.
    QTest::newRow("prefix only at a folder boundary") << R"(\\fileserver\photos2\x.jpg)"
                                                      << "//fileserver/photos2/x.jpg";
    QTest::newRow("share, unmapped; other sections ignored") << R"(\\other\x\y.jpg)"
                                                             << "//other/x/y.jpg";
    QTest::newRow("mixed separators") << R"(\\fileserver/photos\2023/a.jpg)"
                                      << "/mnt/photos/2023/a.jpg";
    QTest::newRow("forward-slash share") << "//fileserver/photos/a.jpg"
                                         << "/mnt/photos/a.jpg";
    // The quotes around key and value are not part of the mapping, and a separator at the end of
    // the server path is kept as a slash.
    QTest::newRow("chinese share, quoted entry") << R"(\\nas\订单\20240501\成品\)"
                                                 << "/mnt/订单/20240501/成品/";
    // Simply putting "/" before the rest would give //x/y.jpg, which has the form of a share.
    QTest::newRow("share mapped to root") << R"(\\root\share\x\y.jpg)"
                                          << "/x/y.jpg";
    QTest::newRow("commented lines are no mappings") << R"(\\commented\x\a.jpg)"
                                                     << "//commented/x/a.jpg";
    QTest::newRow("commented with ;") << R"(\\commented\y)"
                                      << "//commented/y";
    QTest::newRow("posix") << "/home/studio/orders/1001/照片/IMG_1.jpg"
                           << "/home/studio/orders/1001/照片/IMG_1.jpg";
    QTest::newRow("posix folder") << "/mnt/photos/"
                                  << "/mnt/photos/";
    QTest::newRow("empty") << ""
                           << "";
}

void TestServerPath::toLocal() {
    QFETCH(QString, server);
    QFETCH(QString, local);
    QCOMPARE(ServerPath::toLocal(server), local);
}

// The result ends in exactly one slash, so a file name can be appended directly. Empty input is
// the exception: a slash added there would turn "no folder" into the file system's root.
void TestServerPath::folder_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("local");
    QTest::newRow("empty stays empty") << ""
                                       << "";
    QTest::newRow("slash added") << R"(D:\orders\1001)"
                                 << "/srv/studio-d/orders/1001/";
    QTest::newRow("no second slash") << R"(D:\orders\1001\)"
                                     << "/srv/studio-d/orders/1001/";
    QTest::newRow("share itself") << R"(\\fileserver\photos)"
                                  << "/mnt/photos/";
    QTest::newRow("posix") << "/srv/templates"
                           << "/srv/templates/";
}

void TestServerPath::folder() {
    QFETCH(QString, server);
    QFETCH(QString, local);
    QCOMPARE(ServerPath::folder(server), local);
}

void TestServerPath::withoutConfigFileOnlySeparatorsChange() {
    // No test creates this file, so there are no mappings and even paths that kIni maps keep their
    // prefix.
    ServerPath::setConfigFile(m_dir.path() + "/missing.ini");
    QCOMPARE(ServerPath::toLocal(R"(\\fileserver\photos\a.jpg)"),
             QStringLiteral("//fileserver/photos/a.jpg"));
    QCOMPARE(ServerPath::toLocal(R"(D:\a\b.jpg)"), QStringLiteral("D:/a/b.jpg"));
    QCOMPARE(ServerPath::toLocal("/srv/a.jpg"), QStringLiteral("/srv/a.jpg"));
    ServerPath::setConfigFile(m_ini);
}

void TestServerPath::editedFileIsReadAgain() {
    const QString ini = m_dir.path() + "/edited.ini";
    QVERIFY(writeText(ini, "[ServerPaths]\nD: = /mnt/d\n"));
    ServerPath::setConfigFile(ini);
    // This lookup has to come before the edit: it makes ServerPath use the first text, so that the
    // next one can show a stale mapping.
    QCOMPARE(ServerPath::toLocal(R"(D:\x)"), QStringLiteral("/mnt/d/x"));
    QVERIFY(writeText(ini, "[ServerPaths]\nD: = /mnt/other-d\n"));
    // No setConfigFile call comes between the edit and this lookup, so the change must be noticed
    // from the file itself.
    QCOMPARE(ServerPath::toLocal(R"(D:\x)"), QStringLiteral("/mnt/other-d/x"));
    ServerPath::setConfigFile(m_ini);
}

void TestServerPath::configFileDefaultAndOverride() {
    // Holds only if the tests before this one have put m_ini back.
    QCOMPARE(ServerPath::configFile(), m_ini);
    // A null path drops the override, and configFile() then names the default place in the user's
    // configuration folder. Only the path is compared, so no file needs to exist there.
    ServerPath::setConfigFile(QString());
    QCOMPARE(
        ServerPath::configFile(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Kestrimo/kestrimo.ini");
    ServerPath::setConfigFile(m_ini);
    QCOMPARE(ServerPath::configFile(), m_ini);
}

QTEST_GUILESS_MAIN(TestServerPath)
#include "tst_serverpath.moc"
