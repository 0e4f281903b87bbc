// Two writers on one share, run long enough for their races to be met: two moves of one photo
// at once (two staff machines, or a workspace reopened while the old batch still moves its
// photo), and another machine making a file at a move's target while the move runs on a share
// that refuses a rename without replace. No photo is ever lost, and no file another machine
// made is ever overwritten.
#include "fixtures.h"
#include "sharefolder.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const int kRounds = 300;
const int kMoveRounds = 300;
const int kMaxLag = 4000;  // microseconds, about the time of one move onto the disk

// Moves from to to as one of the two ways the client moves: a single move that looks at the
// target folder itself, or a batch's move that knows the folder from its one listing (in which
// nothing stood under the name).
ShareFolder::Status moveAs(bool batch, const ShareFolder& source, const ShareFolder& target,
                           const QString& name) {
    if (!batch)
        return source.move(name, name, true, &target);
    ShareFolder::KnownTarget known;
    known.folderMade = true;
    return source.move(name, name, true, &target, &known);
}

// A small ext4 file system on a loop device, mounted on a folder: another file system for the
// target, one that syncs a folder at the pace of a disk (a millisecond), as a share takes its
// time for each step. Needs the right to mount (CI runs as root); mount() says why it cannot.
class LoopDisk {
public:
    ~LoopDisk() {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_at).constData(), MNT_DETACH);
        if (!m_device.isEmpty())
            QProcess::execute(QStringLiteral("losetup"), {QStringLiteral("-d"), m_device});
    }
    bool mount(const QString& image, const QString& at, QString* why) {
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(64 * 1024 * 1024)) {
            *why = QStringLiteral("no room for the disk image");
            return false;
        }
        file.close();
        if (QProcess::execute(QStringLiteral("mkfs.ext4"),
                              {QStringLiteral("-q"), QStringLiteral("-F"), image}) != 0) {
            *why = QStringLiteral("mkfs.ext4 did not make the disk");
            return false;
        }
        QProcess losetup;
        losetup.start(QStringLiteral("losetup"), {QStringLiteral("-f"), QStringLiteral("--show"), image});
        if (!losetup.waitForFinished() || losetup.exitCode() != 0) {
            *why = QStringLiteral("no loop device: run as root to test moves onto another disk");
            return false;
        }
        m_device = QString::fromLocal8Bit(losetup.readAllStandardOutput()).trimmed();
        m_at = at;
        if (::mount(QFile::encodeName(m_device).constData(), QFile::encodeName(at).constData(), "ext4", 0,
                    nullptr) != 0) {
            *why =
                QStringLiteral("cannot mount the disk: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_mounted = true;
        // The file system's own folder is no photo.
        QDir(at + "/lost+found").removeRecursively();
        return true;
    }

private:
    QString m_device;
    QString m_at;
    bool m_mounted = false;
};

// The entries of a folder, hidden ones too.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Makes the file another machine writes under a name: only where none stands.
class Creator {
public:
    explicit Creator(const QString& folder) : m_folder(QFile::encodeName(folder)) {
        m_thread = std::thread([this] { run(); });
    }
    ~Creator() { stop(); }
    void stop() {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
    }
    // Aims at name and waits until the file was made there once.
    void aimAt(const QString& name) {
        const int before = m_made.load();
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_name = QFile::encodeName(name);
        }
        // Short sleeps, not yields: on a machine full of busy processes a yield may give the
        // processor away for a whole time slice, and the creator then hardly runs.
        while (!name.isEmpty() && m_made.load() == before)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    // Files it made whose name came to stand for another file while it held it.
    int overwritten() const { return m_overwritten.load(); }
    int made() const { return m_made.load(); }

private:
    // Makes the file, and removes it again while it is still its own: the name is taken and
    // free in turn, so that a move meets it at every moment of its own steps.
    void run() {
        const int dir = ::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QRandomGenerator random(20261214);
        while (!m_stop.load()) {
            QByteArray name;
            {
                std::lock_guard<std::mutex> lock(m_lock);
                name = m_name;
            }
            if (name.isEmpty()) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            const int fd = ::openat(dir, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (fd < 0)
                continue;
            ++m_made;
            (void)!::write(fd, "another machine's file", 22);
            struct stat own {};
            struct stat there {};
            ::fstat(fd, &own);
            if (::fstatat(dir, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0 ||
                there.st_ino != own.st_ino)
                ++m_overwritten;
            else
                ::unlinkat(dir, name.constData(), 0);
            ::close(fd);
            // The name stays free for a while of random length: a move's own steps, short or
            // long, meet it free at some moment and taken at another. The while is measured in
            // time, so that a busy machine (where a yield may last a whole time slice) does not
            // stretch it without end.
            std::this_thread::sleep_for(
                std::chrono::microseconds(random.bounded(2) ? random.bounded(20) : random.bounded(2000)));
        }
        ::close(dir);
    }

    QByteArray m_folder;
    std::mutex m_lock;
    QByteArray m_name;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_made{0};
    std::atomic<int> m_overwritten{0};
    std::thread m_thread;
};

}  // namespace

class TestShareRace : public QObject {
    Q_OBJECT

    QTemporaryDir* m_tmp = nullptr;
    QString m_order;  // ends in "/"

private slots:
    void init();
    void cleanup();

    void twoMovesOfOnePhoto_data();
    void twoMovesOfOnePhoto();
    void fileMadeAtTheTargetMeanwhile_data();
    void fileMadeAtTheTargetMeanwhile();
};

void TestShareRace::init() {
    m_tmp = new QTemporaryDir;
    QVERIFY(m_tmp->isValid());
    m_order = m_tmp->path() + "/order/";
    QVERIFY(QDir().mkpath(m_order + "成品"));
    QVERIFY(QDir().mkpath(m_order + "汰片"));
}

void TestShareRace::cleanup() {
    ShareFolder::refuseNoReplaceRenames(false);
    delete m_tmp;
    m_tmp = nullptr;
}

// 汰片 on another file system (a disk that takes its time to sync), so each move copies,
// checks, puts the copy in place and then removes the source. Two moves of one photo at once: whichever
// finishes, the photo is in exactly one album, whole, and no temporary is left.
void TestShareRace::twoMovesOfOnePhoto_data() {
    QTest::addColumn<bool>("batch");
    QTest::newRow("single moves") << false;
    QTest::newRow("moves of two batches") << true;
}

void TestShareRace::twoMovesOfOnePhoto() {
    QFETCH(bool, batch);
    LoopDisk disk;
    QString why;
    if (!disk.mount(m_tmp->path() + "/disk.img", m_order + "汰片", &why))
        QSKIP(qPrintable(why));
    QByteArray photo(64 * 1024, '\0');
    for (char& c : photo)
        c = char(QRandomGenerator::global()->bounded(256));
    const ShareFolder order(m_order);
    const ShareFolder source(order, "成品");
    const ShareFolder target(order, "汰片");
    QVERIFY(source.isOpen() && target.isOpen());

    // The second move starts a moment of random length after the first, so that it meets the
    // first at each of its steps: copying, putting the copy in place, removing the source.
    QRandomGenerator random(20261214);
    int bothDone = 0;
    for (int round = 0; round < kMoveRounds; ++round) {
        const QString name = QStringLiteral("p%1.jpg").arg(round);
        QVERIFY(fixtures::putFile(m_order + "成品/" + name, photo));
        std::atomic<bool> go{false};
        const int lag = random.bounded(kMaxLag);
        ShareFolder::Status second = ShareFolder::Failed;
        std::thread other([&] {
            while (!go.load()) {
            }
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(lag)) {
            }
            second = moveAs(batch, source, target, name);
        });
        go.store(true);
        const ShareFolder::Status first = moveAs(batch, source, target, name);
        other.join();

        const bool inSource = QFileInfo::exists(m_order + "成品/" + name);
        const bool inTarget = QFileInfo::exists(m_order + "汰片/" + name);
        QVERIFY2(inSource != inTarget,
                 qPrintable(QStringLiteral("round %1: in 成品 %2, in 汰片 %3 (moves: %4, %5)")
                                .arg(round)
                                .arg(inSource)
                                .arg(inTarget)
                                .arg(first)
                                .arg(second)));
        QCOMPARE(fixtures::readFile(m_order + (inSource ? "成品/" : "汰片/") + name), photo);
        // A move told done put the photo there.
        QVERIFY(first != ShareFolder::Ok || inTarget);
        QVERIFY(second != ShareFolder::Ok || inTarget);
        bothDone += first == ShareFolder::Ok && second == ShareFolder::Ok;
        QCOMPARE(entries(m_order + "汰片"), QStringList{name});
        QVERIFY(QFile::remove(m_order + (inSource ? "成品/" : "汰片/") + name));
    }
    qInfo("%d of %d rounds had both moves done", bothDone, kMoveRounds);
}

// A share that refuses a rename without replace, and another machine that makes a file at the
// move's target, removes it and makes it again while the moves run: a move takes the name only
// when it is free, so the other machine's file is never overwritten, and every photo ends in
// 汰片 once the name was free at the move's moment.
void TestShareRace::fileMadeAtTheTargetMeanwhile_data() {
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("otherDisk");  // 汰片 on another file system: the copy is put in place
    QTest::newRow("single moves") << false << false;
    QTest::newRow("moves of a batch") << true << false;
    QTest::newRow("moves of a batch onto another file system") << true << true;
}

void TestShareRace::fileMadeAtTheTargetMeanwhile() {
    QFETCH(bool, batch);
    QFETCH(bool, otherDisk);
    SmallDisk disk;
    QString why;
    if (otherDisk && !disk.mount(64 * 1024 * 1024, &why, m_order + "汰片"))
        QSKIP(qPrintable(why));
    ShareFolder::refuseNoReplaceRenames(true);
    const QByteArray photo = fixtures::jpegBytes(QSize(64, 48));
    const ShareFolder order(m_order);
    const ShareFolder source(order, "成品");
    const ShareFolder target(order, "汰片");
    QVERIFY(source.isOpen() && target.isOpen());

    Creator creator(m_order + "汰片");
    for (int round = 0; round < kRounds; ++round) {
        const QString name = QStringLiteral("p%1.jpg").arg(round);
        QVERIFY(fixtures::putFile(m_order + "成品/" + name, photo));
        creator.aimAt(name);
        ShareFolder::Status status = ShareFolder::Failed;
        // The other machine's file stands at the name now and then: the move fails then
        // (Conflict, Exists) and is tried again, as the user would.
        for (int attempt = 0; attempt < 1000 && status != ShareFolder::Ok; ++attempt) {
            status = moveAs(batch, source, target, name);
            QVERIFY2(
                status == ShareFolder::Ok || status == ShareFolder::Conflict || status == ShareFolder::Exists,
                qPrintable(QStringLiteral("round %1: %2").arg(round).arg(status)));
            if (status != ShareFolder::Ok)
                QCOMPARE(fixtures::readFile(m_order + "成品/" + name), photo);
        }
        creator.aimAt(QString());
        QCOMPARE(status, ShareFolder::Ok);
        QCOMPARE(fixtures::readFile(m_order + "汰片/" + name), photo);
        QVERIFY(!QFileInfo::exists(m_order + "成品/" + name));
        QCOMPARE(creator.overwritten(), 0);
    }
    creator.stop();
    QVERIFY(creator.made() > 0);
    qInfo("the other machine made its file %d times", creator.made());
    for (const QString& name : entries(m_order + "汰片"))
        QVERIFY2(!name.startsWith('.'), qPrintable(name));
}

QTEST_MAIN(TestShareRace)
#include "tst_sharerace.moc"
