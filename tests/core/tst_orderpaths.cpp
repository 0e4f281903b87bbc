// The order folder layout: folder names glued to the current base, the setters'
// trailing "/" and refusal of an empty path, and the per-user temporary folder.
#include "orderpaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using PathFn = std::function<QString()>;
// Test data columns are stored by meta type, so the function type must be declared before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(PathFn)

class TestOrderPaths : public QObject {
    Q_OBJECT

private slots:
    // Runs first: no order has been opened yet.
    void beforeAnyOrderFoldersAreBareNames() {
        // Qt Test runs the slots in the order they are declared, and the base is shared by the
        // whole process. Since setOrderBase refuses an empty path, a later slot could not bring
        // this state back through it, so this one must stay first.
        QCOMPARE(OrderPaths::orderBase(), QString());
        // Without a base the name stands alone, with no leading "/" that would point at the root
        // of the disk.
        QCOMPARE(OrderPaths::originalDir(), QStringLiteral("照片/"));
        QCOMPARE(OrderPaths::sheetDir(), QString());
    }

    // The rows carry the functions, not their results. They are called in the test body once a
    // base is set, so one body serves every folder.
    void orderFolders_data() {
        QTest::addColumn<PathFn>("fn");
        QTest::addColumn<QString>("folder");
        // The explicit PathFn wrap is needed because a value must have exactly its column's type,
        // and a bare function pointer does not.
        QTest::newRow("originalDir") << PathFn(&OrderPaths::originalDir) << "照片/";
        QTest::newRow("thumbDir") << PathFn(&OrderPaths::thumbDir) << "thumbnail/";
        QTest::newRow("thumb100Dir") << PathFn(&OrderPaths::thumb100Dir) << "thumbnail100/";
        QTest::newRow("thumb2250Dir") << PathFn(&OrderPaths::thumb2250Dir) << "thumbnail2250/";
        QTest::newRow("designDir") << PathFn(&OrderPaths::designDir) << "设计/";
        QTest::newRow("designThumbDir") << PathFn(&OrderPaths::designThumbDir) << "设计缩略图/";
        QTest::newRow("designThumb100Dir") << PathFn(&OrderPaths::designThumb100Dir) << "设计缩略图100/";
        QTest::newRow("designThumb2250Dir") << PathFn(&OrderPaths::designThumb2250Dir) << "设计缩略图2250/";
        QTest::newRow("designRejectedDir") << PathFn(&OrderPaths::designRejectedDir) << "设计汰片/";
        QTest::newRow("fineDir") << PathFn(&OrderPaths::fineDir) << "成品/";
        QTest::newRow("fineThumbDir") << PathFn(&OrderPaths::fineThumbDir) << "成品缩略图/";
        QTest::newRow("fineThumb100Dir") << PathFn(&OrderPaths::fineThumb100Dir) << "成品缩略图100/";
        QTest::newRow("fineThumb2250Dir") << PathFn(&OrderPaths::fineThumb2250Dir) << "成品缩略图2250/";
        QTest::newRow("rejectedDir") << PathFn(&OrderPaths::rejectedDir) << "汰片/";
        QTest::newRow("marksDir") << PathFn(&OrderPaths::marksDir) << "marks/";
        QTest::newRow("cropsDir") << PathFn(&OrderPaths::cropsDir) << "crops/";
    }
    // Every folder follows the base set last, with exactly one "/" between them.
    void orderFolders() {
        QFETCH(PathFn, fn);
        QFETCH(QString, folder);
        QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/srv/orders/A1")));
        QCOMPARE(fn(), QStringLiteral("/srv/orders/A1/") + folder);
        // The first base came without a trailing "/" and gained one; this one has it already and
        // must not get a second. Calling fn again after the change also shows that the path is not
        // kept from the first call.
        QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/srv/orders/订单B/")));
        QCOMPARE(fn(), QStringLiteral("/srv/orders/订单B/") + folder);
    }

    void albumFolders_data() {
        QTest::addColumn<int>("album");
        QTest::addColumn<QString>("folder");
        // The test reads this list by position: 0 is the "100" folder, 1 the plain one and 2 the
        // "2250" one. A new row must keep that order.
        QTest::addColumn<QStringList>("thumbs");  // 200, 1000, 2250 pixels
        const QStringList raw{"thumbnail100/", "thumbnail/", "thumbnail2250/"};
        const QStringList fine{"成品缩略图100/", "成品缩略图/", "成品缩略图2250/"};
        const QStringList design{"设计缩略图100/", "设计缩略图/", "设计缩略图2250/"};
        QTest::newRow("raw") << 0 << "照片/" << raw;
        QTest::newRow("finished") << 1 << "成品/" << fine;
        QTest::newRow("rejected shares the finished thumbnails") << 2 << "汰片/" << fine;
        QTest::newRow("design") << 3 << "设计/" << design;
        QTest::newRow("rejected design shares the design thumbnails") << 4 << "设计汰片/" << design;
        // The albums run from 0 to 4. A number on either side of that range falls back to the raw
        // folders, not to an empty path.
        QTest::newRow("past the last album counts as raw") << 5 << "照片/" << raw;
        QTest::newRow("negative counts as raw") << -1 << "照片/" << raw;
    }
    // The one table of album folders: each album's own folder and its thumbnail family,
    // under the base set last.
    void albumFolders() {
        QFETCH(int, album);
        QFETCH(QString, folder);
        QFETCH(QStringList, thumbs);
        QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/srv/o")));
        QCOMPARE(OrderPaths::albumDir(album), "/srv/o/" + folder);
        // The folder name comes without the base, unlike the other album functions here.
        QCOMPARE(OrderPaths::albumFolderName(album), folder);
        QCOMPARE(OrderPaths::albumThumb100Dir(album), "/srv/o/" + thumbs.at(0));
        QCOMPARE(OrderPaths::albumThumbDir(album), "/srv/o/" + thumbs.at(1));
        QCOMPARE(OrderPaths::albumThumb2250Dir(album), "/srv/o/" + thumbs.at(2));
        QStringList expected;
        for (const QString& t : thumbs)
            expected << "/srv/o/" + t;
        // List comparison is sensitive to order, so albumThumbDirs must return the folders in the
        // same order as the row.
        QCOMPARE(OrderPaths::albumThumbDirs(album), expected);
    }

    // The templates have a base of their own, set apart from the order base. It gains the missing
    // "/" in the same way, then the shared template folder and the room's folder follow.
    void templateFolders() {
        QVERIFY(OrderPaths::setTemplateBase(QStringLiteral("/mnt/templates")));
        QCOMPARE(OrderPaths::bedroomTemplateDir(), QStringLiteral("/mnt/templates/模板/卧室/"));
        QCOMPARE(OrderPaths::livingRoomTemplateDir(), QStringLiteral("/mnt/templates/模板/客厅/"));
        QCOMPARE(OrderPaths::otherTemplateDir(), QStringLiteral("/mnt/templates/模板/其他/"));
    }

    // An empty path would make the working folder the order: it is refused and the
    // previous value stays.
    void emptyPathsAreRefused() {
        QVERIFY(OrderPaths::setOrderBase(QStringLiteral("/srv/orders/A1/")));
        QVERIFY(!OrderPaths::setOrderBase(QString()));
        // The refusal is checked through a folder built on the base, so a setter that returned
        // false but still cleared the value would fail here.
        QCOMPARE(OrderPaths::fineDir(), QStringLiteral("/srv/orders/A1/成品/"));

        QVERIFY(OrderPaths::setTemplateBase(QStringLiteral("/mnt/templates/")));
        QVERIFY(!OrderPaths::setTemplateBase(QStringLiteral("")));
        QCOMPARE(OrderPaths::templateBase(), QStringLiteral("/mnt/templates/"));

        // The sheet folder is given whole, not joined to the order base; only the trailing "/" is
        // added.
        QVERIFY(OrderPaths::setSheetDir(QStringLiteral("/tmp/x/123")));
        QCOMPARE(OrderPaths::sheetDir(), QStringLiteral("/tmp/x/123/"));
        QVERIFY(!OrderPaths::setSheetDir(QString()));
        QCOMPARE(OrderPaths::sheetDir(), QStringLiteral("/tmp/x/123/"));
    }

    // The temporary folder is the user's own, fixed at start, and made owner-only.
    void tempDirIsPerUserAndPrivate() {
        // This reading must come before TMPDIR is changed below, since it is what the later one is
        // compared with.
        const QString temp = OrderPaths::tempDir();
        QVERIFY(temp.startsWith(QDir::tempPath() + QStringLiteral("/ravtek")));
        QVERIFY(temp.endsWith(QLatin1Char('/')));
#ifdef Q_OS_UNIX
        QVERIFY(temp.contains(QString::number(::getuid())));
#endif
        // On Unix QDir::tempPath() follows this variable, so a folder worked out on each call
        // would now move to /var/tmp. The variable stays changed for the rest of the process.
        qputenv("TMPDIR", "/var/tmp");
        QCOMPARE(OrderPaths::tempDir(), temp);

        QVERIFY(OrderPaths::makeTempDir());
        QString path = temp;
        // The trailing "/" is dropped so that the path names the folder itself.
        path.chop(1);
        // The folder now exists and is opened to other users, so the second makeTempDir() has to
        // tighten an existing folder, not just create one with the right mode.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                        QFileDevice::ReadOther | QFileDevice::WriteOther |
                                        QFileDevice::ExeOther);
        QVERIFY(OrderPaths::makeTempDir());
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        // No group or other bit may be left. The owner's bits are outside the mask and are not
        // judged here.
        QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
        QVERIFY(QFileInfo(path).isDir());
    }

#ifdef Q_OS_UNIX
    // Another user could plant a link or a folder of their own where the temporary
    // folder goes; neither is used. The folder is fixed at start, so each case runs
    // in a child process whose system temporary folder is a fresh one.
    void tempDirRefusesWhatIsNotOurs_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<bool>("usable");
        QTest::newRow("nothing there") << "" << true;
        QTest::newRow("link to a folder") << "link" << false;
        QTest::newRow("a plain file") << "file" << false;
        // Giving a folder to another user takes root's rights, so the row exists only when the
        // test runs as root.
        if (::getuid() == 0)
            QTest::newRow("folder of another user") << "foreign" << false;
    }
    void tempDirRefusesWhatIsNotOurs() {
        QFETCH(QString, planted);
        QFETCH(bool, usable);
        QTemporaryDir tmp;
        // This must spell the same name the child works out from its TMPDIR and user id. Otherwise
        // the planted item would lie beside the folder and the refusals would not be tested.
        const QString path = tmp.path() + QStringLiteral("/ravtek-") + QString::number(::getuid());
        const QString elsewhere = tmp.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        if (planted == QStringLiteral("link"))
            QVERIFY(QFile::link(elsewhere, path));
        if (planted == QStringLiteral("file")) {
            // Opening for writing creates the file, and leaving the block closes it before the
            // child starts.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        if (planted == QStringLiteral("foreign")) {
            QVERIFY(QDir().mkpath(path));
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        }

        QProcess child;
        // The child gets a copy of the whole environment, with just the temporary folder and the
        // probe switch changed.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), tmp.path());
        env.insert(QStringLiteral("KESTRIMO_TEMPDIR_PROBE"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), QStringList());
        // This is false when the child cannot start as well as when it runs past the limit.
        QVERIFY(child.waitForFinished(kHangLimitMs));
        // The child exits with 0 when makeTempDir() succeeded and with 3 when it refused.
        QCOMPARE(child.exitCode() == 0, usable);
        if (usable) {
            QVERIFY(QFileInfo(path).isDir());
            // Qt reports the owner's rights twice, in the 0x7000 and the 0x0700 digits. The mask
            // drops the first, so an owner-only folder gives 0x0700, while one open for reading to
            // all would give 0x0755.
            QCOMPARE(int(QFileInfo(path).permissions() & 0x0777),
                     int(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser));
        }
        // Had the child followed the link and tightened its target, this bit would be gone. The
        // check relies on a umask that leaves new folders open to others.
        QVERIFY(QFileInfo(elsewhere).permissions() & QFileDevice::ExeOther);  // untouched
    }
#endif
};

// The probe of the temporary folder runs in a child process (see above).
int main(int argc, char** argv) {
    // The probe must be handled before any test runs: a child that ran the tests would start
    // children of its own.
    if (qEnvironmentVariableIsSet("KESTRIMO_TEMPDIR_PROBE")) {
        QCoreApplication app(argc, argv);
        return OrderPaths::makeTempDir() ? 0 : 3;
    }
    // The application object must exist before the tests run, because applicationFilePath() needs
    // it to find the program to start as the child.
    QCoreApplication app(argc, argv);
    TestOrderPaths test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orderpaths.moc"
