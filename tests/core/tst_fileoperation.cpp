// File helpers: copies and moves that never lose a target, exact time stamps, deletes that stay
// inside their tree, the photo-name normaliser, case-insensitive look-up and hot-key texts.
#include "fileoperation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <ctime>

#include <unistd.h>

namespace {

// Makes the parent folders first, so a test can name a file several levels deep in an empty
// folder. An existing file is truncated. The result is false when the file cannot be opened or
// takes fewer bytes than given.
bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

// Gives the marker "<missing>" where the file cannot be opened, so that an absent file and an
// empty one compare differently. A folder cannot be opened this way either and gives the same
// marker, which the "folder in the way" row of copyOntoTarget relies on.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Compares as an instant in milliseconds, so the zone a QDateTime was built in plays no part in
// the comparison.
qint64 mtimeMs(const QString& path) {
    return QFileInfo(path).lastModified().toMSecsSinceEpoch();
}

// A stamp far from the present: a file still carrying it was left alone, one stamped by a move was
// not. It is given in UTC because this object is built before initTestCase() sets the zone, and a
// local time would be at the mercy of the machine's own setting.
const QDateTime kOld(QDate(2001, 2, 3), QTime(4, 5, 6), Qt::UTC);

}  // namespace

// Qt Test runs the private slots in the order they are declared. A slot with a table runs once per
// row, and init() gives each run a fresh temporary folder, so no row sees the files of another.
// The tests build their files with writeFile, make one call on the file helpers, then read the
// disk directly instead of trusting the returned value alone.
class TestFileOperation : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void copyOntoTarget_data();
    void copyOntoTarget();
    void copyWithBackslashTarget();
    void copyOntoItselfKeepsContent();

    void moveOntoItself_data();
    void moveOntoItself();
    void moveIntoMissingFolderChain();
    void moveOntoTarget_data();
    void moveOntoTarget();
    void moveStampsCurrentTime();
    void moveRefusesBadInput_data();
    void moveRefusesBadInput();
    void moveAcrossFileSystems_data();
    void moveAcrossFileSystems();

    void setFileTimeIsExact_data();
    void setFileTimeIsExact();
    void setFileTimeRefuses_data();
    void setFileTimeRefuses();

    void deleteFileAddsOwnerWrite();
    void deleteFileRemovesLinkNotTarget();
    void deleteDirRemovesWholeTree();
    void deleteDirNeverFollowsLinks();
    void deleteDirOnLinkRemovesOnlyLink();
    void deleteDirRefuses_data();
    void deleteDirRefuses();
    void resetFolder_data();
    void resetFolder();

    void makeDir_data();
    void makeDir();
    void tests_data();
    void tests();

    void fileNameLowerSuffix_data();
    void fileNameLowerSuffix();
    void resolveCaseInsensitive_data();
    void resolveCaseInsensitive();

    // Qt Test pairs a table with its test by the name plus "_data" and does not run the table as a
    // test of its own, so the two need not be declared side by side.
    void returnKeyValue_data();
    void isInside_data();
    void isInside();
    void insideOperations_data();
    void insideOperations();
    void writeReplacesLinkAtTarget_data();
    void writeReplacesLinkAtTarget();
    void returnKeyValue();

private:
    // Joins text only. An empty rel gives the temporary folder itself with a slash at the end,
    // which exists, so tests of an empty path must pass the empty string on unchanged instead of
    // sending it through here.
    QString path(const QString& rel) const { return m_dir->path() + QLatin1Char('/') + rel; }
    // Null until the first init(). The _data functions run before the init() of their rows, so the
    // tables hold relative paths and the test bodies call path() on them.
    QScopedPointer<QTemporaryDir> m_dir;
};

void TestFileOperation::initTestCase() {
    // A zone with daylight saving time, so that a one-hour error in stamping shows in summer.
    qputenv("TZ", "Europe/Berlin");
    // Changing the environment variable alone does not oblige the C library to look at it again;
    // tzset() makes it take up the new zone before any local time is worked out.
    tzset();
}

void TestFileOperation::init() {
    // Dropping the previous QTemporaryDir removes its whole tree from the disk, so each test and
    // each row starts with an empty folder.
    m_dir.reset(new QTemporaryDir());
    QVERIFY(m_dir->isValid());
}

// ---- copy ----

void TestFileOperation::copyOntoTarget_data() {
    QTest::addColumn<QString>("existing");  // what stands at the target: "", "file" or "folder"
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("targetAfter");  // content of the target file afterwards

    QTest::newRow("no target") << "" << false << true << QByteArray("new");
    QTest::newRow("no target, overwrite") << "" << true << true << QByteArray("new");
    QTest::newRow("target, no overwrite") << "file" << false << false << QByteArray("old");
    QTest::newRow("target, overwrite") << "file" << true << true << QByteArray("new");
    // The target content reads "<missing>" here because the target is still a folder, which
    // readFile cannot open as a file. Even with overwrite allowed, a folder does not give way to a
    // file.
    QTest::newRow("folder in the way") << "folder" << true << false << QByteArray("<missing>");
}

void TestFileOperation::copyOntoTarget() {
    QFETCH(QString, existing);
    QFETCH(bool, overwrite);
    QFETCH(bool, result);
    QFETCH(QByteArray, targetAfter);

    const QString src = path("a/IMG_1.jpg");
    const QString dst = path("b/IMG_1.jpg");
    QVERIFY(writeFile(src, "new"));
    QVERIFY(QDir().mkpath(path("b")));
    const QString twin = path("汰片/IMG_1.JPG");
    if (existing == "file") {
        QVERIFY(writeFile(dst, "old"));
    } else if (existing == "same") {
        QVERIFY(writeFile(dst, "new"));
    } else if (existing == "twin") {
        QVERIFY(writeFile(twin, "old"));
    } else if (existing == "folder") {
        // The file goes below dst, so writeFile makes dst itself a folder, and one that is not
        // empty. Reading inside.txt afterwards shows that the refused copy did not clear the
        // folder out.
        QVERIFY(writeFile(dst + "/inside.txt", "keep"));
    }

    QCOMPARE(FileOperation::copyFile(src, dst, overwrite), result);
    // The source is checked in every row, the refused ones too: a copy must leave it in place and
    // unchanged.
    QCOMPARE(readFile(src), QByteArray("new"));
    QCOMPARE(readFile(dst), targetAfter);
    if (existing == "folder") {
        QCOMPARE(readFile(dst + "/inside.txt"), QByteArray("keep"));
    }
    // No temporary file is left next to the target.
    const QStringList left =
        QDir(path("b")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The listing covers hidden entries, so a temporary with a leading dot would show up as a
    // second name. It does not descend, so in the "folder" row the one entry is the folder
    // IMG_1.jpg and inside.txt is not listed.
    QCOMPARE(left, QStringList{"IMG_1.jpg"});
}

void TestFileOperation::copyWithBackslashTarget() {
    const QString src = path("IMG_1.jpg");
    QVERIFY(writeFile(src, "photo"));
    QVERIFY(QDir().mkpath(path("out")));
    QString target = path("out/IMG_1.jpg");
    // Every separator is turned, those of the temporary folder too. On Linux a backslash is an
    // ordinary character in a name, so a copy that took this text literally would aim at one oddly
    // named file in the working folder, and out/IMG_1.jpg would stay missing.
    target.replace('/', '\\');
    QVERIFY(FileOperation::copyFile(src, target, false));
    QCOMPARE(readFile(path("out/IMG_1.jpg")), QByteArray("photo"));
}

// The same file written two ways must not be removed before it is copied onto itself.
void TestFileOperation::copyOntoItselfKeepsContent() {
    const QString src = path("a/IMG_1.jpg");
    QVERIFY(writeFile(src, "photo"));
    QVERIFY(FileOperation::copyFile(src, src, true));
    // The doubled slash and the dot make the two texts differ while both name one file, so
    // comparing the strings is not enough to notice it. Copying onto itself counts as success.
    QVERIFY(FileOperation::copyFile(src, path("a//./IMG_1.jpg"), true));
    QCOMPARE(readFile(src), QByteArray("photo"));
    // With a missing source the copy fails even though the target is free, and it must not leave
    // an empty target behind.
    QVERIFY(!FileOperation::copyFile(path("a/none.jpg"), path("a/other.jpg"), true));
    QVERIFY(!QFile::exists(path("a/other.jpg")));
}

// ---- move ----

void TestFileOperation::moveOntoItself_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("secondName");  // the target is a second name of the same file
    QTest::newRow("same text") << "a/IMG_1.jpg" << false;
    QTest::newRow("same file, other spelling") << "a/../a//IMG_1.jpg" << false;
    // A case-insensitive mount (a Windows share) opens one file under both spellings of its
    // name; a second hard link in the same folder shows the same on this disk.
    QTest::newRow("same file, name in another case") << "a/img_1.JPG" << true;
}

void TestFileOperation::moveOntoItself() {
    QFETCH(QString, target);
    QFETCH(bool, secondName);
    const QString src = path("a/IMG_1.jpg");
    QVERIFY(writeFile(src, "photo"));
    // The old stamps tell a move that did nothing from one that did work: a real move sets the
    // current time, as moveStampsCurrentTime shows, so here both stamps must still be those of
    // 2001.
    QCOMPARE(FileOperation::setFileTime(kOld, kOld, src), 0);
    if (secondName) {
        // The system call is used because QFile::link makes a symbolic link on Unix. A hard link
        // is a second name of the same file, with no target of its own to resolve.
        QVERIFY(::link(QFile::encodeName(src).constData(), QFile::encodeName(path(target)).constData()) == 0);
    }

    QVERIFY(FileOperation::moveFile(src, path(target), true));
    // Time stamps first: reading the content would touch the access time.
    QCOMPARE(mtimeMs(src), kOld.toMSecsSinceEpoch());
    QCOMPARE(QFileInfo(src).lastRead().toMSecsSinceEpoch(), kOld.toMSecsSinceEpoch());
    QCOMPARE(readFile(src), QByteArray("photo"));
}

// Only the source's folder exists, so the move has to make x, x/y and x/y/汰片 by itself. This
// differs from makeDir, which refuses when the parent is missing.
void TestFileOperation::moveIntoMissingFolderChain() {
    const QString src = path("照片/IMG_1.jpg");
    const QString dst = path("x/y/汰片/IMG_1.jpg");
    QVERIFY(writeFile(src, "photo"));
    QVERIFY(FileOperation::moveFile(src, dst, false));
    QCOMPARE(readFile(dst), QByteArray("photo"));
    QVERIFY(!QFileInfo::exists(src));
}

void TestFileOperation::moveOntoTarget_data() {
    // "", "file" (another photo), "same" (the same bytes), "twin" (another photo under the name in
    // other letters), "folder", "link" (a second hard link of the source)
    QTest::addColumn<QString>("existing");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<bool>("result");

    QTest::newRow("free target") << "" << false << true;
    // The photo put at the target by someone else is not this move's work: both stay.
    QTest::newRow("the same bytes there stay, and so does the source") << "same" << true << false;
    // The overwrite flag does not let a move replace another photo. copyFile treats the same flag
    // differently: its "target, overwrite" row expects the new bytes at the target.
    QTest::newRow("another photo is never overwritten") << "file" << true << false;
    QTest::newRow("a letter-case twin is never overwritten") << "twin" << true << false;
    QTest::newRow("a letter-case twin without overwrite") << "twin" << false << false;
    // Here the second link stands in another folder, and the move must refuse and keep both names.
    // In moveOntoItself the link is in the same folder under the name in another letter case, and
    // there the call reports success.
    QTest::newRow("target is a second link of the source") << "link" << true << false;
    QTest::newRow("no overwrite fails") << "file" << false << false;
    QTest::newRow("folder in the way") << "folder" << true << false;
}

// Each row sets up one kind of obstacle at or beside dst, makes a single move, and then checks
// both ends. A free target must receive the bytes and the source must go; in the other rows the
// source and whatever stood in the way must both be intact.
void TestFileOperation::moveOntoTarget() {
    QFETCH(QString, existing);
    QFETCH(bool, overwrite);
    QFETCH(bool, result);

    const QString src = path("成品/IMG_1.jpg");
    const QString dst = path("汰片/IMG_1.jpg");
    QVERIFY(writeFile(src, "new"));
    QVERIFY(QDir().mkpath(path("汰片")));
    // Differs from dst in the case of the suffix alone. On a case-sensitive disk the two are
    // separate files and a plain rename to dst would succeed, so the refusal has to come from the
    // move looking for such a neighbour.
    const QString twin = path("汰片/IMG_1.JPG");
    if (existing == "file") {
        QVERIFY(writeFile(dst, "old"));
    } else if (existing == "same") {
        QVERIFY(writeFile(dst, "new"));
    } else if (existing == "twin") {
        QVERIFY(writeFile(twin, "old"));
    } else if (existing == "folder") {
        QVERIFY(writeFile(dst + "/inside.txt", "keep"));
    } else if (existing == "link") {
        QVERIFY(::link(QFile::encodeName(src).constData(), QFile::encodeName(dst).constData()) == 0);
    }

    QCOMPARE(FileOperation::moveFile(src, dst, overwrite), result);
    if (result) {
        QCOMPARE(readFile(dst), QByteArray("new"));
        QVERIFY(!QFileInfo::exists(src));
    } else {
        // Whatever the reason for the refusal, the source must still hold its bytes, since for a
        // photo it may be the one copy there is.
        QCOMPARE(readFile(src), QByteArray("new"));
        if (existing == "file") {
            QCOMPARE(readFile(dst), QByteArray("old"));
        } else if (existing == "twin") {
            QCOMPARE(readFile(twin), QByteArray("old"));
            // A refused move must not have put the photo beside its twin: the twin keeps its bytes
            // and the exact name asked for stays free.
            QVERIFY(!QFileInfo::exists(dst));
        } else if (existing == "same" || existing == "link") {
            // In the "link" row src and dst are one file, so both names read "new"; in the "same"
            // row they are two files of equal content. In either case the target must be there
            // after the refusal.
            QCOMPARE(readFile(dst), QByteArray("new"));
        } else {
            // The one refused kind left here is the folder, whose content must have survived.
            QCOMPARE(readFile(dst + "/inside.txt"), QByteArray("keep"));
        }
    }
}

void TestFileOperation::moveStampsCurrentTime() {
    const QString src = path("照片/IMG_1.jpg");
    const QString dst = path("汰片/IMG_1.jpg");
    QVERIFY(writeFile(src, "photo"));
    // A rename alone keeps the modification time, so without this old stamp the test could not
    // tell a file that was stamped by the move from one that was merely new.
    QCOMPARE(FileOperation::setFileTime(kOld, kOld, src), 0);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(FileOperation::moveFile(src, dst, true));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // Both stamps are fetched before anything reads the moved file, as reading could itself renew
    // the access time and hide a missing stamp.
    for (const qint64 stamp : {mtimeMs(dst), QFileInfo(dst).lastRead().toMSecsSinceEpoch()}) {
        // A second is allowed on each side, because the time kept with a file may be coarser than
        // the clock read here or lag a little behind it. The stamp of 2001 lies far outside that
        // window.
        QVERIFY2(stamp >= before - 1000 && stamp <= after + 1000, qPrintable(QString::number(stamp)));
    }
}

void TestFileOperation::moveRefusesBadInput_data() {
    QTest::addColumn<QString>("src");
    QTest::addColumn<QString>("dst");
    QTest::newRow("empty source") << ""
                                  << "b/IMG_1.jpg";
    QTest::newRow("empty target") << "a/IMG_1.jpg"
                                  << "";
    QTest::newRow("missing source") << "a/none.jpg"
                                    << "b/none.jpg";
    QTest::newRow("folder as source") << "a"
                                      << "b/a";
    // "blocker" is a plain file, so the folder blocker/sub cannot be made below it. The move must
    // fail without removing the file to make room, which the last check of the test confirms.
    QTest::newRow("file where a folder must go") << "a/IMG_1.jpg"
                                                 << "blocker/sub/IMG_1.jpg";
}

void TestFileOperation::moveRefusesBadInput() {
    QFETCH(QString, src);
    QFETCH(QString, dst);
    QVERIFY(writeFile(path("a/IMG_1.jpg"), "photo"));
    QVERIFY(writeFile(path("blocker"), "a file"));
    // Empty texts go through as they are; path("") would turn them into the temporary folder, an
    // existing folder and thus another case. Overwrite is allowed in all rows, so the refusals do
    // not come from that flag.
    QVERIFY(!FileOperation::moveFile(src.isEmpty() ? src : path(src), dst.isEmpty() ? dst : path(dst), true));
    QCOMPARE(readFile(path("a/IMG_1.jpg")), QByteArray("photo"));
    QCOMPARE(readFile(path("blocker")), QByteArray("a file"));
}

void TestFileOperation::moveAcrossFileSystems_data() {
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("free target") << false;
    QTest::newRow("target of the same bytes") << true;
}

void TestFileOperation::moveAcrossFileSystems() {
    QFETCH(bool, targetExists);
    // False as well when /dev/shm does not exist, so one check covers both a missing and a
    // read-only folder.
    if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable()) {
        QSKIP("no second file system at /dev/shm");
    }
    QTemporaryDir other(QStringLiteral("/dev/shm/kestrimo-test-XXXXXX"));
    QVERIFY(other.isValid());
    // On a single file system a rename would do the whole move, and the test would pass without
    // reaching the case it is for. A rename between two file systems fails, so the bytes must be
    // copied and the source removed.
    if (QStorageInfo(other.path()).device() == QStorageInfo(m_dir->path()).device()) {
        QSKIP("/dev/shm is on the same file system as the temporary folder");
    }
    const QString src = other.path() + "/IMG_1.jpg";
    const QString dst = path("汰片/IMG_1.jpg");
    QVERIFY(writeFile(src, "new"));
    if (targetExists) {
        // Also makes the folder 汰片. In the other row that folder is missing, and the move has to
        // make it on the receiving file system.
        QVERIFY(writeFile(dst, "new"));
    }
    // A target holding the photo already, put there by someone else, is not this move's
    // work: it fails, and both stay.
    QCOMPARE(FileOperation::moveFile(src, dst, true), !targetExists);
    QCOMPARE(readFile(dst), QByteArray("new"));
    // The source remains exactly when the move was refused. With a free target it must be gone, or
    // the photo would stand in both places.
    QCOMPARE(QFileInfo::exists(src), targetExists);
    // Hidden files are listed too, so a temporary left over from copying between the two file
    // systems would show as an extra name.
    QCOMPARE(QDir(path("汰片")).entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_1.jpg"});
}

// ---- time stamps ----

void TestFileOperation::setFileTimeIsExact_data() {
    QTest::addColumn<QDateTime>("modification");
    QTest::addColumn<QDateTime>("access");
    // July in Berlin is two hours ahead of UTC, so 12:34:56.789 is the instant 10:34:56.789 UTC.
    // The milliseconds show that the stamp is not cut to whole seconds.
    QTest::newRow("summer, local") << QDateTime(QDate(2021, 7, 1), QTime(12, 34, 56, 789), Qt::LocalTime)
                                   << QDateTime(QDate(2021, 7, 2), QTime(8, 0, 0), Qt::LocalTime);
    // January is one hour ahead, so 23:59:59 is 22:59:59 UTC. With the summer row beside it, code
    // using one fixed offset for the whole year would be an hour wrong in one of the two.
    QTest::newRow("winter, local") << QDateTime(QDate(2021, 1, 15), QTime(23, 59, 59), Qt::LocalTime)
                                   << QDateTime(QDate(2021, 1, 16), QTime(0, 0, 1), Qt::LocalTime);
    // The access time lies half an hour after Berlin went over to summer time at 01:00 UTC on that
    // day, so local clocks read 03:30. A stamp sent through local time with the old offset would
    // be off by an hour.
    QTest::newRow("UTC instant") << QDateTime(QDate(2022, 8, 8), QTime(1, 2, 3), Qt::UTC)
                                 << QDateTime(QDate(2020, 3, 29), QTime(1, 30, 0), Qt::UTC);
}

void TestFileOperation::setFileTimeIsExact() {
    QFETCH(QDateTime, modification);
    QFETCH(QDateTime, access);
    const QString file = path("IMG_1.jpg");
    QVERIFY(writeFile(file, "photo"));
    QCOMPARE(FileOperation::setFileTime(modification, access, file), 0);
    QCOMPARE(mtimeMs(file), modification.toMSecsSinceEpoch());
    // Each row gives an access time different from its modification time, so mixing up the two
    // arguments would fail here.
    QCOMPARE(QFileInfo(file).lastRead().toMSecsSinceEpoch(), access.toMSecsSinceEpoch());
}

void TestFileOperation::setFileTimeRefuses_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QDateTime>("modification");
    QTest::addColumn<QDateTime>("access");
    const QDateTime now = QDateTime::currentDateTime();
    QTest::newRow("empty path") << "" << now << now;
    QTest::newRow("missing file") << "none.jpg" << now << now;
    QTest::newRow("null modification") << "IMG_1.jpg" << QDateTime() << now;
    // There is no month 13, so the date and with it the QDateTime is invalid without being a null
    // value; the modification time beside it is valid.
    QTest::newRow("invalid access") << "IMG_1.jpg" << now << QDateTime(QDate(2021, 13, 40), QTime(0, 0));
}

void TestFileOperation::setFileTimeRefuses() {
    QFETCH(QString, file);
    QFETCH(QDateTime, modification);
    QFETCH(QDateTime, access);
    QVERIFY(writeFile(path("IMG_1.jpg"), "photo"));
    // Starts from a known stamp, with 0 as the sign of success. A refused call returns -1 and must
    // change nothing: in the "invalid access" row a half-done call would leave the valid
    // modification time, now, on the file, and the last check would see it.
    QCOMPARE(FileOperation::setFileTime(kOld, kOld, path("IMG_1.jpg")), 0);
    QCOMPARE(FileOperation::setFileTime(modification, access, file.isEmpty() ? file : path(file)), -1);
    QCOMPARE(mtimeMs(path("IMG_1.jpg")), kOld.toMSecsSinceEpoch());
}

// ---- deletes ----

// A second hard link outlives the delete and shows the permissions the file was given.
void TestFileOperation::deleteFileAddsOwnerWrite() {
    const QString file = path("IMG_1.jpg");
    const QString link = path("keep.jpg");
    QVERIFY(writeFile(file, "photo"));
    QVERIFY(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()) == 0);
    const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    // Permissions belong to the file and not to one of its names, so the surviving link tells what
    // was set just before the delete.
    QVERIFY(QFile::setPermissions(file, readOnly));

    QVERIFY(FileOperation::deleteFile(file));
    QVERIFY(!QFileInfo::exists(file));
    // The three User flags describe the person running the test and change with the account, so
    // they are masked out and the Owner, Group and Other flags remain.
    const QFile::Permissions after =
        QFile::permissions(link) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
    // Owner write is the one permission added: read-only for everyone, 0444, becomes 0644. Group
    // and others gain nothing.
    QCOMPARE(after, readOnly | QFile::WriteOwner);
}

void TestFileOperation::deleteFileRemovesLinkNotTarget() {
    const QString target = path("outside/IMG_1.jpg");
    const QString link = path("album/IMG_1.jpg");
    QVERIFY(writeFile(target, "photo"));
    QVERIFY(QDir().mkpath(path("album")));
    // Changing permissions through a symbolic link acts on the file it leads to. The target is
    // made read-only so that a delete which adds owner write without first looking for a link is
    // caught by the permission check below.
    QVERIFY(QFile::setPermissions(target, QFile::ReadOwner));
    QVERIFY(QFile::link(target, link));

    QVERIFY(FileOperation::deleteFile(link));
    QVERIFY(!QFileInfo(link).isSymLink());
    QCOMPARE(readFile(target), QByteArray("photo"));
    QCOMPARE(QFile::permissions(target) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
             QFile::Permissions(QFile::ReadOwner));
    // A folder is refused by deleteFile; removing one is left to deleteDir.
    QVERIFY(!FileOperation::deleteFile(path("outside")));
    QVERIFY(QFileInfo(path("outside")).isDir());
}

void TestFileOperation::deleteDirRemovesWholeTree() {
    const QString root = path("thumbs");
    QVERIFY(writeFile(root + "/a.jpg", "1"));
    QVERIFY(writeFile(root + "/sub/b.jpg", "2"));
    QVERIFY(writeFile(root + "/sub/deeper/c.jpg", "3"));
    QVERIFY(writeFile(root + "/.hidden", "4"));
    QVERIFY(writeFile(root + "/sub/.cache/d", "5"));
    QVERIFY(QFile::setPermissions(root + "/sub/b.jpg", QFile::ReadOwner));
    // A link to nothing does not count as existing when looked up through QFileInfo::exists. A
    // walk that skipped it on that ground would leave an entry behind, and the folder could then
    // not be removed.
    QVERIFY(QFile::link(root + "/nowhere", root + "/dangling"));

    QVERIFY(FileOperation::deleteDir(root));
    QVERIFY(!QFileInfo::exists(root));
    // The delete ends at the folder it was given; the parent must still stand.
    QVERIFY(QFileInfo(m_dir->path()).isDir());
}

void TestFileOperation::deleteDirNeverFollowsLinks() {
    const QString root = path("temp");
    const QString outside = path("studio");
    QVERIFY(writeFile(outside + "/IMG_1.jpg", "keep"));
    QVERIFY(writeFile(outside + "/sub/IMG_2.jpg", "keep"));
    QVERIFY(writeFile(root + "/own.jpg", "x"));
    QVERIFY(QFile::link(outside, root + "/linkToFolder"));
    QVERIFY(QFile::link(outside + "/IMG_1.jpg", root + "/linkToFile"));
    QVERIFY(QDir().mkpath(root + "/sub"));
    // A link one level down shows that links are recognised at each depth and not just among the
    // direct entries of the folder.
    QVERIFY(QFile::link(outside + "/sub", root + "/sub/deepLink"));

    // Success means the whole tree is gone, links included. Each link is removed as an entry, and
    // the two photos it could lead to must read the same afterwards.
    QVERIFY(FileOperation::deleteDir(root));
    QVERIFY(!QFileInfo::exists(root));
    QCOMPARE(readFile(outside + "/IMG_1.jpg"), QByteArray("keep"));
    QCOMPARE(readFile(outside + "/sub/IMG_2.jpg"), QByteArray("keep"));
}

void TestFileOperation::deleteDirOnLinkRemovesOnlyLink() {
    const QString outside = path("studio");
    QVERIFY(writeFile(outside + "/IMG_1.jpg", "keep"));
    QVERIFY(QFile::link(outside, path("temp")));
    // The folder given is itself a link here. The link is taken away and counts as deleted, while
    // the folder behind it keeps its content.
    QVERIFY(FileOperation::deleteDir(path("temp")));
    QVERIFY(!QFileInfo(path("temp")).isSymLink());
    QCOMPARE(readFile(outside + "/IMG_1.jpg"), QByteArray("keep"));
}

void TestFileOperation::deleteDirRefuses_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("missing folder") << QString("none");
    QTest::newRow("a file") << QString("file.txt");
    QTest::newRow("empty path (never the working folder)") << QString();
}

void TestFileOperation::deleteDirRefuses() {
    QFETCH(QString, target);
    QVERIFY(writeFile(path("file.txt"), "x"));
    const QString cwd = QDir::currentPath();
    // An empty path means the working folder to QDir. With the temporary folder as working folder,
    // a delete that fell for it would take file.txt, which the last check notices, and not the
    // folder the tests were started from.
    QVERIFY(QDir::setCurrent(m_dir->path()));
    const bool result = FileOperation::deleteDir(target.isEmpty() ? target : path(target));
    // Put back before the checks, because a failed QVERIFY returns at once and would leave later
    // tests in a folder that gets removed.
    QDir::setCurrent(cwd);
    QVERIFY(!result);
    QCOMPARE(readFile(path("file.txt")), QByteArray("x"));
}

void TestFileOperation::resetFolder_data() {
    QTest::addColumn<QString>("standing");  // what stands at order/thumbs
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("left");  // the entries of order/thumbs afterwards
    // Names, not paths. In the "some kept" row the folder starts with a.jpg, b.jpg, link.jpg, sub
    // and the hidden temporary; "b.jpg" is kept, so a.jpg alone goes. "sub" is a folder and
    // "z.jpg" does not exist, and neither entry has an effect.
    QTest::addColumn<QStringList>("keep");  // the names kept

    // Links in the folder are never listed, so never removed; a subfolder and a hidden
    // entry (another writer's temporary) stay too.
    QTest::newRow("folder with files")
        << "folder" << int(ShareFolder::Ok)
        << QStringList{".a.jpg.saving~0123456789abcdef", "link.jpg", "sub"} << QStringList();
    // The copies of the photos still in the album stay; a kept name that is no file changes nothing.
    QTest::newRow("folder, some kept")
        << "folder" << int(ShareFolder::Ok)
        << QStringList{".a.jpg.saving~0123456789abcdef", "b.jpg", "link.jpg", "sub"}
        << QStringList{"b.jpg", "sub", "z.jpg"};
    // The folder is made empty: a kept name protects a file that is there and does not create one.
    QTest::newRow("missing") << "" << int(ShareFolder::Ok) << QStringList() << QStringList{"a.jpg"};
    QTest::newRow("link out of the order")
        << "outside link" << int(ShareFolder::LinkMet) << QStringList() << QStringList();
    // Refused although the link stays within the order, because emptying the folder through it
    // would remove the photos of the album.
    QTest::newRow("link to an album")
        << "album link" << int(ShareFolder::LinkMet) << QStringList() << QStringList();
}

// The thumbnail folders are remade through the order's folder object: a folder's files go, a
// missing folder is made, and a folder that is a link is refused and never followed, so what
// it leads to stays whole.
void TestFileOperation::resetFolder() {
    QFETCH(QString, standing);
    QFETCH(int, status);
    QFETCH(QStringList, left);
    QFETCH(QStringList, keep);

    const QString order = path("order/");
    const QString thumbs = order + "thumbs";
    QVERIFY(writeFile(path("own/keep.jpg"), "own"));
    QVERIFY(writeFile(order + "成品/a.jpg", "photo"));
    if (standing == "folder") {
        for (const char* name : {"a.jpg", "b.jpg", "sub/c.jpg", ".a.jpg.saving~0123456789abcdef"})
            QVERIFY(writeFile(thumbs + "/" + QString::fromUtf8(name), "thumb"));
        QVERIFY(QFile::link(path("own/keep.jpg"), thumbs + "/link.jpg"));
    } else if (standing == "outside link") {
        QVERIFY(QFile::link(path("own"), thumbs));
    } else if (standing == "album link") {
        QVERIFY(QFile::link(order + "成品", thumbs));
    }

    // Made from the order's path, with the folder to reset given by its name below that root. The
    // status is compared as a number, since the table carries it as int.
    const ShareFolder root(order);
    QCOMPARE(int(FileOperation::resetFolder(root, "thumbs", QSet<QString>(keep.cbegin(), keep.cend()))),
             status);
    // Both link rows end in "link". The link must still be there, which shows that it was neither
    // followed nor swapped for a new folder; in the other rows a real folder must stand, with the
    // listed entries in name order.
    if (standing.endsWith("link")) {
        QVERIFY(QFileInfo(thumbs).isSymLink());
    } else {
        QVERIFY(QFileInfo(thumbs).isDir());
        QCOMPARE(QDir(thumbs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                        QDir::Name),
                 left);
    }
    QCOMPARE(readFile(path("own/keep.jpg")), QByteArray("own"));
    QCOMPARE(readFile(order + "成品/a.jpg"), QByteArray("photo"));
    QCOMPARE(QDir(path("own")).entryList(QDir::Files), QStringList{"keep.jpg"});
}

// ---- folders and tests ----

void TestFileOperation::makeDir_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("result");
    QTest::addColumn<bool>("isDirAfter");
    QTest::newRow("existing") << "exists" << true << true;
    QTest::newRow("one new level") << "exists/new" << true << true;
    QTest::newRow("trailing slash") << "exists/new2/" << true << true;
    // One level is made at most, so a missing parent is a failure. The test ends by checking that
    // the parent was not made along the way either.
    QTest::newRow("parent missing") << "missing/new" << false << false;
    QTest::newRow("file in the way") << "file.txt" << false << false;
    QTest::newRow("empty path") << "" << false << false;
}

void TestFileOperation::makeDir() {
    QFETCH(QString, target);
    QFETCH(bool, result);
    QFETCH(bool, isDirAfter);
    QVERIFY(QDir().mkpath(path("exists")));
    QVERIFY(writeFile(path("file.txt"), "x"));
    const QString full = target.isEmpty() ? target : path(target);
    QCOMPARE(FileOperation::makeDir(full), result);
    // Looks at the disk as well as the returned value: an existing folder gives true and stays,
    // and a file in the way gives false and does not become a folder.
    QCOMPARE(!full.isEmpty() && QFileInfo(full).isDir(), isDirAfter);
    QVERIFY(!QFileInfo::exists(path("missing")));
}

void TestFileOperation::tests_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("isFile");
    QTest::addColumn<bool>("isDir");
    QTest::newRow("file") << "a/IMG_1.jpg" << true << false;
    QTest::newRow("folder") << "a" << false << true;
    QTest::newRow("missing") << "a/none.jpg" << false << false;
    QTest::newRow("empty") << "" << false << false;
}

void TestFileOperation::tests() {
    QFETCH(QString, target);
    QFETCH(bool, isFile);
    QFETCH(bool, isDir);
    QVERIFY(writeFile(path("a/IMG_1.jpg"), "x"));
    const QString full = target.isEmpty() ? target : path(target);
    QCOMPARE(FileOperation::isFile(full), isFile);
    QCOMPARE(FileOperation::dirExists(full), isDir);
    // hideDir must answer false here even though the folder exists.
    QVERIFY(!FileOperation::hideDir(path("a")));
}

// ---- names ----

void TestFileOperation::fileNameLowerSuffix_data() {
    // The result is the last part of the path, with the text after its last dot in lower case.
    // "Wedding/DSC_Ab.JpEg" gives "DSC_Ab.jpeg": the capitals before the dot stay, since on a
    // case-sensitive disk they belong to the file's name.
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("drive path") << "D:/a/IMG_1.JPG"
                                << "IMG_1.jpg";
    QTest::newRow("bare name") << "IMG_1.JPG"
                               << "IMG_1.jpg";
    QTest::newRow("two dots") << "a.b.JPG"
                              << "a.b.jpg";
    QTest::newRow("only suffix") << ".JPG"
                                 << ".jpg";
    QTest::newRow("video") << "/srv/v/A.MP4"
                           << "A.mp4";
    QTest::newRow("name part kept") << "Wedding/DSC_Ab.JpEg"
                                    << "DSC_Ab.jpeg";
    // Without a dot there is no suffix to lower, so the capitals stay and just the folder is
    // dropped.
    QTest::newRow("no dot unchanged") << "/x/README"
                                      << "README";
    QTest::newRow("trailing slash") << "a/b/C.PNG/"
                                    << "C.png";
    // The backslash stays in the name here, while copyFile accepts a target written with
    // backslashes. A caller cannot count on this helper to cut such a path.
    QTest::newRow("backslash is no separator") << "dir\\X.JPG"
                                               << "dir\\X.jpg";
    QTest::newRow("chinese name") << "成品/婚纱01.JPG"
                                  << "婚纱01.jpg";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFileOperation::fileNameLowerSuffix() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(FileOperation::fileNameLowerSuffix(input), expected);
}

void TestFileOperation::resolveCaseInsensitive_data() {
    QTest::addColumn<QString>("folder");  // relative to the temporary folder
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");  // relative to the temporary folder
    QTest::newRow("exact") << "成品/"
                           << "IMG_1.jpg"
                           << "成品/IMG_1.jpg";
    QTest::newRow("upper-case suffix on disk") << "成品/"
                                               << "IMG_2.jpg"
                                               << "成品/IMG_2.JPG";
    QTest::newRow("mixed case on disk") << "成品/"
                                        << "img_3.jpg"
                                        << "成品/Img_3.Jpg";
    QTest::newRow("folder without slash") << "成品"
                                          << "IMG_2.jpg"
                                          << "成品/IMG_2.JPG";
    // With no match the name comes back as it was asked for, joined to the folder. The caller gets
    // a usable path, not an empty one, and must test for itself whether the file exists.
    QTest::newRow("nothing matches") << "成品/"
                                     << "IMG_9.jpg"
                                     << "成品/IMG_9.jpg";
    // The folder SUB.JPG matches the name in another case but is passed over, so the answer keeps
    // the spelling asked for.
    QTest::newRow("a folder is not the file") << "成品/"
                                              << "sub.jpg"
                                              << "成品/sub.jpg";
    // A folder that cannot be listed is treated like one without a match, and the joined path
    // comes back.
    QTest::newRow("missing folder") << "none/"
                                    << "IMG_1.jpg"
                                    << "none/IMG_1.jpg";
}

void TestFileOperation::resolveCaseInsensitive() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QVERIFY(writeFile(path("成品/IMG_1.jpg"), "1"));
    QVERIFY(writeFile(path("成品/IMG_2.JPG"), "2"));
    QVERIFY(writeFile(path("成品/Img_3.Jpg"), "3"));
    QVERIFY(QDir().mkpath(path("成品/SUB.JPG")));
    QCOMPARE(FileOperation::resolveCaseInsensitive(path(folder), name), path(expected));
}

// ---- hot-key texts ----

void TestFileOperation::returnKeyValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::newRow("F1") << "F1" << int(Qt::Key_F1);
    // Written as numbers to pin the codes themselves. Qt numbers the function keys in a row from
    // F1 at 0x01000030, so F5 is 4 further at 0x01000034 and F12 is 11 further at 0x0100003B.
    QTest::newRow("F5") << "F5" << 0x01000034;
    QTest::newRow("F12") << "F12" << 0x0100003B;
    QTest::newRow("F35") << "F35" << int(Qt::Key_F35);
    QTest::newRow("F0") << "F0" << 0;
    // F35 is the last function key Qt knows, so F36 must give 0 and not the code that happens to
    // follow.
    QTest::newRow("F36") << "F36" << 0;
    QTest::newRow("Fx") << "Fx" << 0;
    // Both letter cases give the code of the capital, as Qt has one key code per letter. The
    // function keys are stricter: "f5" gives 0.
    QTest::newRow("lower a") << "a" << 65;
    QTest::newRow("upper A") << "A" << 65;
    QTest::newRow("Z") << "Z" << 90;
    // A single F must be read as the letter, 70, before the text is taken for a function key with
    // its number missing.
    QTest::newRow("F alone is the letter") << "F" << 70;
    QTest::newRow("digit 0") << "0" << int(Qt::Key_0);
    QTest::newRow("digit 9") << "9" << int(Qt::Key_9);
    QTest::newRow("other character") << "-" << 0;
    QTest::newRow("CTRL") << "CTRL" << 0;
    QTest::newRow("lower-case f5") << "f5" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFileOperation::returnKeyValue() {
    QFETCH(QString, text);
    QFETCH(int, key);
    // An announced message that does not arrive fails the test, so this line also demands the
    // "ke===" output in every row, the empty text included.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^ke==="));
    if (text.size() >= 2 && text.startsWith('F')) {
        // A second message is expected for texts of two or more characters starting with a capital
        // F, with the resulting code in decimal at its end: "F5" needs "FX=== 16777268", and "F0",
        // "F36" and "Fx" need "FX=== 0". Changing these debug texts breaks the test.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^FX=== %1$").arg(key)));
    }
    // The leading colons are needed: inside this method the bare name would find the test slot
    // itself and not the function under test.
    QCOMPARE(::returnKeyValue(text), key);
}

// The one rule for a share's folder: no folder below the root on the way to the target is a
// link, not even one that stays inside the root. "@" is the temporary folder: the order
// folder "@/order" holds "照片/" and "in" (a link to "照片"); "out" is a link to "@/home", a
// folder of this workstation, and "dangling" a link to nothing.
void TestFileOperation::isInside_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("inside");
    QTest::newRow("file in the root") << "@/order"
                                      << "@/order/a.jpg" << true;
    QTest::newRow("root given with a slash") << "@/order/"
                                             << "@/order/照片/a.jpg" << true;
    QTest::newRow("file in a folder of the root") << "@/order"
                                                  << "@/order/照片/a.jpg" << true;
    QTest::newRow("folder not made yet") << "@/order"
                                         << "@/order/marks/new/a.jpg" << true;
    QTest::newRow("link to a folder inside") << "@/order"
                                             << "@/order/in/a.jpg" << false;
    // Allowed, because the rule concerns the folders on the way and not the last name. What a
    // write does with a link at that last place is covered by writeReplacesLinkAtTarget.
    QTest::newRow("link at the file itself") << "@/order"
                                             << "@/order/照片/linked.jpg" << true;
    QTest::newRow("folder linked out") << "@/order"
                                       << "@/order/out/a.jpg" << false;
    QTest::newRow("folder under a linked folder") << "@/order"
                                                  << "@/order/out/sub/a.jpg" << false;
    // The missing part must not end the check early: the linked folder above it already decides
    // the answer.
    QTest::newRow("missing folder under a linked one") << "@/order"
                                                       << "@/order/out/new/a.jpg" << false;
    QTest::newRow("dangling folder link") << "@/order"
                                          << "@/order/dangling/a.jpg" << false;
    QTest::newRow("climbing out") << "@/order"
                                  << "@/order/照片/../../home/a.jpg" << false;
    // Read as text, "out/../home" would be a folder "home" inside the order.
    QTest::newRow("climbing out through a link") << "@/order"
                                                 << "@/order/out/../home/a.jpg" << false;
    // A plain comparison of the beginning of the text would accept this path, since
    // "@/order2/a.jpg" begins with "@/order". The match has to end at a separator.
    QTest::newRow("sibling with the root's name as prefix") << "@/order"
                                                            << "@/order2/a.jpg" << false;
    QTest::newRow("outside altogether") << "@/order"
                                        << "@/home/a.jpg" << false;
    // Links are judged below the root, not in the root itself. The root given as a link and a path
    // given through the real folder have to be recognised as the same place.
    QTest::newRow("root reached through a link") << "@/orderlink"
                                                 << "@/order/照片/a.jpg" << true;
    QTest::newRow("missing root") << "@/gone"
                                  << "@/gone/a.jpg" << false;
    QTest::newRow("empty root") << ""
                                << "@/order/a.jpg" << false;
    QTest::newRow("empty path") << "@/order"
                                << "" << false;
}

void TestFileOperation::isInside() {
    QFETCH(QString, root);
    // This local name hides the helper path(), so the body builds its paths from its own temporary
    // folder.
    QFETCH(QString, path);
    QTemporaryDir tmp;
    const QString t = tmp.path();
    QVERIFY(QDir().mkpath(t + "/order/照片"));
    QVERIFY(QDir().mkpath(t + "/order2"));
    QVERIFY(QDir().mkpath(t + "/home/sub"));
    QVERIFY(QFile::link(t + "/order/照片", t + "/order/in"));
    QVERIFY(QFile::link(t + "/home", t + "/order/out"));
    QVERIFY(QFile::link(t + "/nothing", t + "/order/dangling"));
    // Nothing is created at home/a.jpg, so this link leads nowhere. The answer for it must not
    // depend on whether the file behind it exists.
    QVERIFY(QFile::link(t + "/home/a.jpg", t + "/order/照片/linked.jpg"));
    QVERIFY(QFile::link(t + "/order", t + "/orderlink"));
    // The tables are filled before the folder exists, so "@" stands for it until now. An empty
    // root or path has no "@" and stays empty, as those rows need.
    root.replace('@', t);
    path.replace('@', t);
    QTEST(FileOperation::isInside(root, path), "inside");
}

// The confined write, delete and move inside an order folder one of whose folders is a link
// to a folder of this workstation: nothing there is read, written, removed or added, and the
// same operation inside the order goes through.
void TestFileOperation::insideOperations_data() {
    QTest::addColumn<QString>("operation");
    // The target for "write" and "move", the file to remove for "delete", but the source for "move
    // back", where the target is fixed as 汰片/a.jpg.
    QTest::addColumn<QString>("path");  // in the order; "out" is the linked folder
    QTest::addColumn<bool>("done");
    QTest::newRow("write inside") << "write"
                                  << "照片/a.jpg" << true;
    QTest::newRow("write through a linked folder") << "write"
                                                   << "out/a.jpg" << false;
    // Complements the row before it: there the file is already present in the linked folder, here
    // the name is free, so a refusal cannot rest on an existing target.
    QTest::newRow("write to a new file through a linked folder") << "write"
                                                                 << "out/new.jpg" << false;
    QTest::newRow("write into a folder under a linked one") << "write"
                                                            << "out/sub/a.jpg" << false;
    QTest::newRow("delete inside") << "delete"
                                   << "照片/a.jpg" << true;
    QTest::newRow("delete through a linked folder") << "delete"
                                                    << "out/a.jpg" << false;
    QTest::newRow("move inside") << "move"
                                 << "汰片/a.jpg" << true;
    QTest::newRow("move into a linked folder") << "move"
                                               << "out/a.jpg" << false;
    QTest::newRow("move into a new folder under a linked one") << "move"
                                                               << "out/new/a.jpg" << false;
    QTest::newRow("move out of a linked folder") << "move back"
                                                 << "out/a.jpg" << false;
}

void TestFileOperation::insideOperations() {
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(bool, done);
    QTemporaryDir tmp;
    const QString order = tmp.path() + "/order/";
    const QString home = tmp.path() + "/home/";
    QVERIFY(writeFile(order + "照片/a.jpg", "studio photo"));
    QVERIFY(QDir().mkpath(order + "汰片"));
    QVERIFY(writeFile(home + "a.jpg", "the user's own file"));
    QVERIFY(writeFile(home + "sub/a.jpg", "another own file"));
    QVERIFY(QFile::link(tmp.path() + "/home", order + "out"));
    // A picture of the linked folder as sorted "path=content" lines, hidden files and subfolders
    // included. It goes in by the real path and not through the link. A file added, removed or
    // changed makes the list differ; sorting is needed because QDirIterator promises no order.
    const auto homeFiles = [&home]() {
        QStringList out;
        QDirIterator it(home, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            out << f + "=" + QString::fromUtf8(readFile(f));
        }
        out.sort();
        return out;
    };
    const QStringList before = homeFiles();

    bool result = false;
    if (operation == "write")
        result = FileOperation::writeFileInside(order, order + path, QByteArray("new bytes"));
    else if (operation == "delete")
        result = FileOperation::deleteFileInside(order, order + path);
    else if (operation == "move")
        result = FileOperation::moveFileInside(order, order + "照片/a.jpg", order + path, true);
    else
        result = FileOperation::moveFileInside(order, order + path, order + "汰片/a.jpg", true);
    QCOMPARE(result, done);
    // In the rows that go through, write must leave its new bytes, while delete and move must both
    // have taken 照片/a.jpg away. "move back" has no such row, so it does not reach this branch.
    if (done) {
        if (operation == "write")
            QCOMPARE(readFile(order + path), QByteArray("new bytes"));
        else
            QVERIFY(!QFileInfo::exists(order + "照片/a.jpg"));
        if (operation == "move")
            QCOMPARE(readFile(order + path), QByteArray("studio photo"));
        return;
    }
    // After a refusal all three places must be as before: the linked folder, the photo in the
    // order, and 汰片, where "move back" would otherwise have brought in a file from outside.
    QCOMPARE(homeFiles(), before);
    QCOMPARE(readFile(order + "照片/a.jpg"), QByteArray("studio photo"));
    QVERIFY(!QFileInfo::exists(order + "汰片/a.jpg"));
}

// A link planted at the target is replaced by the new file; whatever it points to (a file of
// this workstation, a folder, nothing) is never written. Both forms of the write path.
void TestFileOperation::writeReplacesLinkAtTarget_data() {
    QTest::addColumn<QString>("pointsTo");  // file, folder, dangling
    QTest::addColumn<bool>("confined");
    // Three kinds of link times the two write calls gives six rows, holding writeFile and
    // writeFileInside to the same behaviour.
    for (bool confined : {false, true}) {
        for (const char* to : {"file", "folder", "dangling"})
            QTest::addRow("%s, %s", to, confined ? "inside the order" : "anywhere")
                << QString(to) << confined;
    }
}

void TestFileOperation::writeReplacesLinkAtTarget() {
    QFETCH(QString, pointsTo);
    QFETCH(bool, confined);
    QTemporaryDir tmp;
    const QString order = tmp.path() + "/order/";
    const QString victim = tmp.path() + "/home/own.txt";
    QVERIFY(writeFile(victim, "the user's own file"));
    QVERIFY(QDir().mkpath(order + "marks"));
    const QString target = order + "marks/a.jpg";
    const QString to = pointsTo == "file"     ? victim
                       : pointsTo == "folder" ? tmp.path() + "/home"
                                              : tmp.path() + "/gone";
    // A symbolic link may be made to a path that does not exist, which is how the "dangling" row
    // is set up.
    QVERIFY(QFile::link(to, target));

    const bool written = confined ? FileOperation::writeFileInside(order, target, QByteArray("new bytes"))
                                  : FileOperation::writeFile(target, QByteArray("new bytes"));
    QVERIFY(written);
    // The write must succeed and leave a regular file under the target's name. Bytes written
    // through the link would also read back correctly from the target, so this check and the one
    // on the victim tell the two apart.
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(readFile(target), QByteArray("new bytes"));
    QCOMPARE(readFile(victim), QByteArray("the user's own file"));
    // Guards the "folder" row: putting or renaming the new file into the folder the link leads to
    // would add a name beside own.txt.
    QCOMPARE(QDir(tmp.path() + "/home").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"own.txt"});
    // Guards the "dangling" row: opening such a link for writing in the ordinary way would create
    // the file it points to.
    QVERIFY(!QFileInfo::exists(tmp.path() + "/gone"));
    QCOMPARE(QDir(order + "marks").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"a.jpg"});
}

// Runs with a QCoreApplication, so no display is needed; the key codes checked above come from
// QtCore. The class is declared in a .cpp file, so its generated moc code has to be included below
// the class.
QTEST_GUILESS_MAIN(TestFileOperation)
#include "tst_fileoperation.moc"
