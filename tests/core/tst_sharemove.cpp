// A move on the ways a share without a rename that never replaces leaves it: the share
// refuses RENAME_NOREPLACE (the photo is linked under its new name, then the old one goes), the
// share has no links either (the new name is claimed by an empty file, then the photo renamed
// over it), or the album lies on another disk (the photo is copied, then the old one goes). The
// first is met both through the folder object's switch and on a FUSE share whose server
// refuses the flag, as a file server without it does; the second on a FUSE share that refuses
// links with EPERM or EOPNOTSUPP, as FAT and exFAT behind a file server do. Other machines
// work on the same photos meanwhile: one saves a new version of the photo, one moves it back.
// A move removes only the file it moved, a failed move leaves the photo under its own name,
// and a photo it left aside when it was cut off comes back at the next opening of the order,
// in that opening's album.
#include "../bench/slowshare.h"
#include "boxrecorder.h"
#include "fixtures.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "sharefolder.h"
#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <memory>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

Q_DECLARE_METATYPE(ShareFolder::MoveStep)

namespace {

// Every entry of a folder, hidden ones too, by name.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Sets the hook of the move's steps for the life of the object.
class StepHook {
public:
    explicit StepHook(std::function<void(ShareFolder::MoveStep)> hook) {
        ShareFolder::setMoveStepHook(std::move(hook));
    }
    ~StepHook() { ShareFolder::setMoveStepHook(nullptr); }
    StepHook(const StepHook&) = delete;
    StepHook& operator=(const StepHook&) = delete;
};

// The ways a move goes without one rename: "link" (the folder object told the share refuses
// the rename flag), "share" (a FUSE share whose server refuses it), "nolink-eperm" and
// "nolink-eopnotsupp" (a FUSE share refusing the flag and links, with that error) or "copy"
// (汰片 on another disk).
const char* const kWays[] = {"link", "share", "nolink-eperm", "nolink-eopnotsupp", "copy"};

// The ways, with the step at which another machine acts.
void stepRows(const char* what) {
    QTest::addColumn<QString>("way");
    QTest::addColumn<ShareFolder::MoveStep>("step");
    for (const char* way : kWays) {
        QTest::addRow("%s, %s once taken aside", way, what) << QString(way) << ShareFolder::Aside;
        QTest::addRow("%s, %s once placed", way, what) << QString(way) << ShareFolder::Placed;
    }
}

}  // namespace

class TestShareMove : public QObject {
    Q_OBJECT

    QTemporaryDir* m_tmp = nullptr;
    QString m_order;  // ends in "/"
    SmallDisk* m_disk = nullptr;
    std::unique_ptr<SlowShare> m_share;
    std::unique_ptr<QTemporaryDir> m_mountPoint;  // outside the folder the share passes through
    QByteArray m_photo;

    // Takes the way of the row: "link" (the folder object's switch), "share" (the order
    // on a FUSE share that refuses the rename flag; m_order then lies on it) or "copy"
    // (汰片 on another disk). False, with the reason, when FUSE or the disk cannot mount.
    bool takeWay(const QString& way, QString* why);
    // The order's opening: the albums listed, and what is left in their folders seen to.
    void openOrder();
    // A reject of a photo in 成品 run by a child process that ends at once at step, as a
    // program killed there: what it took aside stays. With longName the photo is made once the
    // child's id is known, under a name for which the child's aside name is exactly NAME_MAX
    // bytes long. The photo's name; empty when the child did not end at the step.
    QString cutOffReject(ShareFolder::MoveStep step, bool longName = false);

private slots:
    void init();
    void cleanup();

    void newVersionBetweenSteps_data();
    void newVersionBetweenSteps();
    void movedBackBetweenSteps_data();
    void movedBackBetweenSteps();
    void opposingMovesAtOnce_data();
    void opposingMovesAtOnce();
    void cutOffMovePutBack_data();
    void cutOffMovePutBack();
    void runningMoveLeftAlone_data();
    void runningMoveLeftAlone();
    void targetHoldingThePhotoAlready_data();
    void targetHoldingThePhotoAlready();
    void failedMoveKeepsTheName_data();
    void failedMoveKeepsTheName();
    void saveWithoutLinks_data();
    void saveWithoutLinks();
    void leftAsideListedAtOpening_data();
    void leftAsideListedAtOpening();
    void emptyFileUnderTheName_data();
    void emptyFileUnderTheName();
};

void TestShareMove::init() {
    m_tmp = new QTemporaryDir;
    QVERIFY(m_tmp->isValid());
    m_order = m_tmp->path() + "/order/";
    QVERIFY(QDir().mkpath(m_order + "成品"));
    QVERIFY(QDir().mkpath(m_order + "汰片"));
    m_photo = fixtures::jpegBytes(QSize(64, 48));
    QVERIFY(fixtures::putFile(m_order + "成品/x.jpg", m_photo));
}

void TestShareMove::cleanup() {
    ShareFolder::refuseNoReplaceRenames(false);
    ShareFolder::setMoveStepHook(nullptr);
    ShareFolder::setAsideWriter(0, 1);
    m_share.reset();
    m_mountPoint.reset();
    delete m_disk;
    m_disk = nullptr;
    delete m_tmp;
    m_tmp = nullptr;
}

bool TestShareMove::takeWay(const QString& way, QString* why) {
    if (way == "link") {
        ShareFolder::refuseNoReplaceRenames(true);
        return true;
    }
    if (way == "share" || way.startsWith("nolink")) {
        m_mountPoint = std::make_unique<QTemporaryDir>();
        const QString mountPoint = m_mountPoint->path();
        m_share = std::make_unique<SlowShare>();
        if (!m_share->mount(m_tmp->path(), mountPoint, why)) {
            m_share.reset();
            return false;
        }
        m_share->refuseRenameFlags(true);
        if (way.startsWith("nolink"))
            m_share->refuseLinks(way.endsWith("eperm") ? EPERM : EOPNOTSUPP);
        m_order = mountPoint + "/order/";
        return true;
    }
    m_disk = new SmallDisk;
    return m_disk->mount(16 * 1024 * 1024, why, m_order + "汰片");
}

void TestShareMove::openOrder() {
    QVERIFY(OrderPaths::setOrderBase(m_order));
    ImageData::scanAlbums(ImageData::scanInput());
    QThreadPool::globalInstance()->waitForDone();
    OrderPaths::setOrderBase(QString());
}

QString TestShareMove::cutOffReject(ShareFolder::MoveStep step, bool longName) {
    int toChild[2];
    if (::pipe(toChild) != 0)
        return QString();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(toChild[1]);
        QByteArray name;
        char c = 0;
        while (::read(toChild[0], &c, 1) == 1 && c != '\n')
            name += c;
        // A mover of this machine with its own id, on its first move.
        ShareFolder::setAsideWriter(0, 1);
        ShareFolder::setMoveStepHook([step](ShareFolder::MoveStep at) {
            if (at == step)
                ::_exit(0);
        });
        const QString photo = QString::fromUtf8(name);
        ShareFolder(m_order).move("成品/" + photo, "汰片/" + photo, true);
        ::_exit(1);
    }
    ::close(toChild[0]);
    QString name = QStringLiteral("x.jpg");
    if (longName) {
        // "." + name + ".aside~" + eight digits of the host + "-" + the process + "-1-" +
        // sixteen random digits.
        const int room =
            NAME_MAX - (1 + 7 + 8 + 1 + int(QByteArray::number(qint64(child)).size()) + 3 + 16) - 4;
        name.clear();
        while (name.toUtf8().size() + 3 <= room)
            name += QStringLiteral("照");
        name += QString(room - name.toUtf8().size(), QLatin1Char('a')) + QStringLiteral(".jpg");
        fixtures::putFile(m_order + "成品/" + name, m_photo);
    }
    const QByteArray line = name.toUtf8() + '\n';
    const bool sent = ::write(toChild[1], line.constData(), size_t(line.size())) == line.size();
    ::close(toChild[1]);
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !sent || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return QString();
    return name;
}

// Machine B saves a turn of the photo while machine A rejects it: B's file lands under the
// photo's name between A's steps. A's move is done, and B's new version stays.
void TestShareMove::newVersionBetweenSteps_data() {
    stepRows("saved");
}

void TestShareMove::newVersionBetweenSteps() {
    QFETCH(QString, way);
    QFETCH(ShareFolder::MoveStep, step);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    const QByteArray turned = fixtures::jpegBytes(QSize(48, 64));
    const ShareFolder a(m_order);
    const ShareFolder b(m_order);
    int saved = 0;
    const StepHook hook([&](ShareFolder::MoveStep at) {
        if (at == step && saved++ == 0)
            QCOMPARE(b.write("成品/x.jpg", turned), ShareFolder::Ok);
    });
    QCOMPARE(a.move("成品/x.jpg", "汰片/x.jpg", true), ShareFolder::Ok);
    QCOMPARE(saved, 1);
    QCOMPARE(fixtures::readFile(m_order + "汰片/x.jpg"), m_photo);
    QCOMPARE(fixtures::readFile(m_order + "成品/x.jpg"), turned);
    QCOMPARE(entries(m_order + "成品"), QStringList{"x.jpg"});
    QCOMPARE(entries(m_order + "汰片"), QStringList{"x.jpg"});
}

// Machine A rejects the photo while machine B, on a listing taken before, restores it: B's
// move runs between A's steps. The photo ends in at least one album, whole, and nothing is
// left aside.
void TestShareMove::movedBackBetweenSteps_data() {
    stepRows("restored");
}

void TestShareMove::movedBackBetweenSteps() {
    QFETCH(QString, way);
    QFETCH(ShareFolder::MoveStep, step);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    const ShareFolder a(m_order);
    const ShareFolder b(m_order);
    ShareFolder::Status restored = ShareFolder::Failed;
    int restores = 0;
    const StepHook hook([&](ShareFolder::MoveStep at) {
        // B's own move passes the same steps: only A's first one starts it.
        if (at == step && restores++ == 0)
            restored = b.move("汰片/x.jpg", "成品/x.jpg", true);
    });
    const ShareFolder::Status rejected = a.move("成品/x.jpg", "汰片/x.jpg", true);
    QVERIFY(restores >= 1);
    const QStringList fine = entries(m_order + "成品");
    const QStringList rejectedAlbum = entries(m_order + "汰片");
    QVERIFY2(fine.contains("x.jpg") || rejectedAlbum.contains("x.jpg"),
             qPrintable(QStringLiteral("reject %1, restore %2").arg(rejected).arg(restored)));
    for (const QString& name : fine)
        QCOMPARE(fixtures::readFile(m_order + "成品/" + name), m_photo);
    for (const QString& name : rejectedAlbum)
        QCOMPARE(fixtures::readFile(m_order + "汰片/" + name), m_photo);
    QVERIFY(fine.size() <= 1 && rejectedAlbum.size() <= 1);
    // A move told done put the photo where it went.
    QVERIFY(rejected != ShareFolder::Ok || restored == ShareFolder::Ok || rejectedAlbum.contains("x.jpg"));
    QVERIFY(restored != ShareFolder::Ok || fine.contains("x.jpg"));
}

// The same, with no hook: the two moves start a moment of random length apart, so that one
// meets the other at each of its steps.
void TestShareMove::opposingMovesAtOnce_data() {
    QTest::addColumn<QString>("way");
    for (const char* way : kWays)
        QTest::newRow(way) << QString(way);
}

void TestShareMove::opposingMovesAtOnce() {
    QFETCH(QString, way);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    const ShareFolder order(m_order);
    const ShareFolder fine(order, "成品");
    const ShareFolder rejected(order, "汰片");
    QVERIFY(fine.isOpen() && rejected.isOpen());
    QVERIFY(QFile::remove(m_order + "成品/x.jpg"));
    QRandomGenerator random(20261214);
    const int rounds = 200;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QStringLiteral("p%1.jpg").arg(round);
        // The reject goes first; the restore starts on a listing that shows the photo in 汰片
        // a moment later.
        QVERIFY(fixtures::putFile(m_order + "成品/" + name, m_photo));
        std::atomic<bool> go{false};
        const int lag = random.bounded(3000);
        std::thread restore([&] {
            while (!go.load()) {
            }
            const auto start = std::chrono::steady_clock::now();
            while (std::chrono::steady_clock::now() - start < std::chrono::microseconds(lag)) {
            }
            rejected.move(name, name, true, &fine);
        });
        go.store(true);
        fine.move(name, name, true, &rejected);
        restore.join();
        const bool inFine = QFileInfo::exists(m_order + "成品/" + name);
        const bool inRejected = QFileInfo::exists(m_order + "汰片/" + name);
        QVERIFY2(inFine || inRejected, qPrintable(QStringLiteral("round %1: the photo is gone").arg(round)));
        for (const QString& folder : {QStringLiteral("成品/"), QStringLiteral("汰片/")}) {
            for (const QString& entry : entries(m_order + folder)) {
                QCOMPARE(entry, name);
                QCOMPARE(fixtures::readFile(m_order + folder + entry), m_photo);
                QVERIFY(QFile::remove(m_order + folder + entry));
            }
        }
    }
}

// A move cut off after it took the photo aside (the program killed, the machine off): the
// next opening of the order puts the photo back under its name, or beside it under a free
// name where another file took that name meanwhile. Cut off once the photo stood at the
// target, it is then in both albums; never gone, never swept as a leftover.
void TestShareMove::cutOffMovePutBack_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<ShareFolder::MoveStep>("step");
    QTest::addColumn<bool>("nameTaken");
    for (const QString way : {"link", "nolink-eperm", "copy"}) {
        QTest::addRow("%s, cut off once taken aside", qPrintable(way)) << way << ShareFolder::Aside << false;
        // Without links the photo leaves its aside name in the rename that places it.
        if (way != "nolink-eperm")
            QTest::addRow("%s, cut off once placed", qPrintable(way)) << way << ShareFolder::Placed << false;
        QTest::addRow("%s, cut off once taken aside, name taken since", qPrintable(way))
            << way << ShareFolder::Aside << true;
    }
}

void TestShareMove::cutOffMovePutBack() {
    QFETCH(QString, way);
    QFETCH(ShareFolder::MoveStep, step);
    QFETCH(bool, nameTaken);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    QCOMPARE(cutOffReject(step), QStringLiteral("x.jpg"));
    QStringList left = entries(m_order + "成品");
    QCOMPARE(left.size(), 1);
    QVERIFY2(ShareFolder::isAsideName(left.first()), qPrintable(left.first()));
    QVERIFY(!ShareFolder::isTemporaryName(left.first()));
    QCOMPARE(fixtures::readFile(m_order + "成品/" + left.first()), m_photo);
    const QByteArray other = fixtures::jpegBytes(QSize(32, 32));
    if (nameTaken)
        QVERIFY(fixtures::putFile(m_order + "成品/x.jpg", other));

    openOrder();
    if (nameTaken) {
        QCOMPARE(entries(m_order + "成品"), QStringList({"x (2).jpg", "x.jpg"}));
        QCOMPARE(fixtures::readFile(m_order + "成品/x.jpg"), other);
        QCOMPARE(fixtures::readFile(m_order + "成品/x (2).jpg"), m_photo);
    } else {
        QCOMPARE(entries(m_order + "成品"), QStringList{"x.jpg"});
        QCOMPARE(fixtures::readFile(m_order + "成品/x.jpg"), m_photo);
    }
    // What stood at the target stays: the photo is then in both albums, for the user to settle.
    QStringList target = entries(m_order + "汰片");
    target.removeAll("lost+found");
    QCOMPARE(target, step == ShareFolder::Placed ? QStringList{"x.jpg"} : QStringList());
    if (step == ShareFolder::Placed)
        QCOMPARE(fixtures::readFile(m_order + "汰片/x.jpg"), m_photo);
}

// A move still under way, in another process of this machine or on another machine: the
// opening of the order meanwhile leaves its photo aside, and the move ends as it would.
void TestShareMove::runningMoveLeftAlone_data() {
    QTest::addColumn<bool>("otherMachine");
    QTest::newRow("another process of this machine") << false;
    QTest::newRow("another machine") << true;
}

void TestShareMove::runningMoveLeftAlone() {
    QFETCH(bool, otherMachine);
    ShareFolder::refuseNoReplaceRenames(true);
    int toChild[2];
    int toParent[2];
    QVERIFY(::pipe(toChild) == 0 && ::pipe(toParent) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ShareFolder::setMoveStepHook([&](ShareFolder::MoveStep at) {
            if (at != ShareFolder::Aside)
                return;
            char c = 'a';
            (void)!::write(toParent[1], &c, 1);
            (void)!::read(toChild[0], &c, 1);
        });
        const bool moved = ShareFolder(m_order).move("成品/x.jpg", "汰片/x.jpg", true) == ShareFolder::Ok;
        ::_exit(moved ? 0 : 1);
    }
    char c = 0;
    QCOMPARE(::read(toParent[0], &c, 1), ssize_t(1));
    QStringList left = entries(m_order + "成品");
    QCOMPARE(left.size(), 1);
    QString aside = left.first();
    if (otherMachine) {
        // The same photo as another machine took it aside: another host's mark in its name.
        const int mark = aside.indexOf(".aside~") + 7;
        QString renamed = aside;
        renamed.replace(mark, 8, aside.mid(mark, 8) == "00000000" ? "11111111" : "00000000");
        QVERIFY(ShareFolder::isAsideName(renamed));
        QVERIFY(QFile::rename(m_order + "成品/" + aside, m_order + "成品/" + renamed));
        aside = renamed;
    }
    openOrder();
    QCOMPARE(entries(m_order + "成品"), QStringList{aside});
    if (otherMachine)
        QVERIFY(QFile::rename(m_order + "成品/" + aside, m_order + "成品/" + left.first()));
    QCOMPARE(::write(toChild[1], "g", 1), ssize_t(1));
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
        ::close(fd);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QCOMPARE(entries(m_order + "成品"), QStringList());
    QCOMPARE(fixtures::readFile(m_order + "汰片/x.jpg"), m_photo);
}

// The target holds the photo already, put there by someone else (a second link of the same
// file, or a copy of the same bytes): the move does not take that for its own work, so the
// source stays, and so does the target, on every way a move goes.
void TestShareMove::targetHoldingThePhotoAlready_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("there");  // "link" (the same file), "copy" (the same bytes)
    QTest::newRow("one rename, the same file there") << ""
                                                     << "link";
    QTest::newRow("one rename, the same bytes there") << ""
                                                      << "copy";
    QTest::newRow("link, the same file there") << "link"
                                               << "link";
    QTest::newRow("link, the same bytes there") << "link"
                                                << "copy";
    QTest::newRow("other disk, the same bytes there") << "copy"
                                                      << "copy";
}

void TestShareMove::targetHoldingThePhotoAlready() {
    QFETCH(QString, way);
    QFETCH(QString, there);
    QString why;
    if (!way.isEmpty() && !takeWay(way, &why))
        QSKIP(qPrintable(why));
    if (there == "link")
        QCOMPARE(::link(QFile::encodeName(m_order + "成品/x.jpg").constData(),
                        QFile::encodeName(m_order + "汰片/x.jpg").constData()),
                 0);
    else
        QVERIFY(fixtures::putFile(m_order + "汰片/x.jpg", m_photo));
    const ShareFolder share(m_order);
    QCOMPARE(share.move("成品/x.jpg", "汰片/x.jpg", true), ShareFolder::Exists);
    QCOMPARE(entries(m_order + "成品"), QStringList{"x.jpg"});
    QCOMPARE(fixtures::readFile(m_order + "成品/x.jpg"), m_photo);
    QCOMPARE(fixtures::readFile(m_order + "汰片/x.jpg"), m_photo);
}

// Another machine makes a folder under the target's name once the photo is aside (a name no
// move ever takes), and in some rows saves a new file under the photo's own name as well. The
// move fails with its box, and the photo is back under its own name; only where another file
// took that name meanwhile does it stand beside it, under a free name the box tells.
void TestShareMove::failedMoveKeepsTheName_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("restore");
    QTest::addColumn<bool>("nameTaken");
    for (const char* way : kWays) {
        for (const bool restore : {false, true}) {
            for (const bool nameTaken : {false, true})
                QTest::addRow("%s, %s%s", way, restore ? "restore" : "reject",
                              nameTaken ? ", name taken meanwhile" : "")
                    << QString(way) << restore << nameTaken;
        }
    }
}

void TestShareMove::failedMoveKeepsTheName() {
    QFETCH(QString, way);
    QFETCH(bool, restore);
    QFETCH(bool, nameTaken);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    const QString from = m_order + (restore ? "汰片/" : "成品/");
    const QString to = m_order + (restore ? "成品/" : "汰片/");
    if (restore)
        QVERIFY(QFile::rename(m_order + "成品/x.jpg", m_order + "汰片/x.jpg"));
    const QByteArray other = fixtures::jpegBytes(QSize(32, 32));
    int acted = 0;
    const StepHook hook([&](ShareFolder::MoveStep at) {
        if (at != ShareFolder::Aside || acted++ > 0)
            return;
        QVERIFY(QDir().mkdir(to + "x.jpg"));
        if (nameTaken)
            QVERIFY(fixtures::putFile(from + "x.jpg", other));
    });
    AlbumMoves batch;
    batch.source = restore ? UNUSED : SELE;
    batch.target = restore ? SELE : UNUSED;
    batch.orderBase = m_order;
    batch.sourceFolder = from;
    batch.targetFolder = to;
    batch.names = QStringList{"x.jpg"};
    const AlbumMovesDone report = ImageData::runMoves(batch);
    QCOMPARE(acted, 1);
    QCOMPARE(report.failed, QStringList{"x.jpg"});
    QStringList left = entries(from);
    left.removeAll("lost+found");
    if (nameTaken) {
        QCOMPARE(left, QStringList({"x (2).jpg", "x.jpg"}));
        QCOMPARE(fixtures::readFile(from + "x.jpg"), other);
        QCOMPARE(fixtures::readFile(from + "x (2).jpg"), m_photo);
    } else {
        QCOMPARE(left, QStringList{"x.jpg"});
        QCOMPARE(fixtures::readFile(from + "x.jpg"), m_photo);
    }
    QStringList there = entries(to);
    there.removeAll("lost+found");
    QCOMPARE(there, QStringList());

    BoxRecorder boxes;
    QVERIFY(OrderPaths::setOrderBase(m_order));
    ImageData::getInstance()->applyMoves(report, true);
    OrderPaths::setOrderBase(QString());
    QCOMPARE(boxes.count(), 1);
    QVERIFY2(boxes.last().text.contains("失败"), qPrintable(boxes.last().text));
    QCOMPARE(boxes.last().text.contains("x (2).jpg"), nameTaken);
}

// 旋转保存 on a share with neither the rename flag nor links: the write path replaces the photo
// in one plain rename, so the save goes and the photo keeps its name. A photo a cut-off move
// left aside in that folder is put back by the save's look at the folder, under its own name.
void TestShareMove::saveWithoutLinks_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("links refused with EPERM") << "nolink-eperm";
    QTest::newRow("links refused with EOPNOTSUPP") << "nolink-eopnotsupp";
}

void TestShareMove::saveWithoutLinks() {
    QFETCH(QString, way);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    const QByteArray turned = fixtures::jpegBytes(QSize(48, 64));
    QVERIFY(fixtures::putFile(m_order + "成品/y.jpg", m_photo));
    QCOMPARE(cutOffReject(ShareFolder::Aside), QStringLiteral("x.jpg"));
    QCOMPARE(ShareFolder(m_order).write("成品/y.jpg", turned), ShareFolder::Ok);
    QCOMPARE(entries(m_order + "成品"), QStringList({"x.jpg", "y.jpg"}));
    QCOMPARE(fixtures::readFile(m_order + "成品/y.jpg"), turned);
    QCOMPARE(fixtures::readFile(m_order + "成品/x.jpg"), m_photo);
}

// A photo a killed mover left aside is in the album of the opening that puts it back, also
// when two open the order at once (each listing shows it, and it is back once, under its
// name), over many openings. With a long name the mover's aside name is exactly NAME_MAX bytes
// and the opener's process and count have more digits than the mover's.
void TestShareMove::leftAsideListedAtOpening_data() {
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("longName");
    QTest::addColumn<int>("openers");
    QTest::newRow("link, one opening") << "link" << false << 1;
    QTest::newRow("link, one opening, long name") << "link" << true << 1;
    QTest::newRow("link, two openings at once") << "link" << false << 2;
    QTest::newRow("link, two openings at once, long name") << "link" << true << 2;
    QTest::newRow("share, two openings at once, long name") << "share" << true << 2;
    QTest::newRow("no links, one opening, long name") << "nolink-eperm" << true << 1;
    QTest::newRow("no links, two openings at once") << "nolink-eopnotsupp" << false << 2;
    QTest::newRow("no links, two openings at once, long name") << "nolink-eperm" << true << 2;
}

void TestShareMove::leftAsideListedAtOpening() {
    QFETCH(QString, way);
    QFETCH(bool, longName);
    QFETCH(int, openers);
    QString why;
    if (!takeWay(way, &why))
        QSKIP(qPrintable(why));
    for (int round = 0; round < 12; ++round) {
        const QString name = cutOffReject(ShareFolder::Aside, longName);
        QVERIFY(!name.isEmpty());
        QStringList aside = entries(m_order + "成品");
        aside.removeAll("x.jpg");
        QCOMPARE(aside.size(), 1);
        QVERIFY(ShareFolder::isAsideName(aside.first()));
        if (longName)
            QCOMPARE(QFile::encodeName(aside.first()).size(), NAME_MAX);
        // The opener: a process id of seven digits and a count of eight.
        if (longName)
            ShareFolder::setAsideWriter(4194303, 0xfffffff0u);

        QVERIFY(OrderPaths::setOrderBase(m_order));
        const AlbumScanInput input = ImageData::scanInput();
        OrderPaths::setOrderBase(QString());
        std::vector<AlbumScan> scans(static_cast<size_t>(openers));
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < openers; ++i) {
            threads.emplace_back([&, i] {
                while (!go.load()) {
                }
                scans[size_t(i)] = ImageData::scanAlbums(input);
            });
        }
        go.store(true);
        for (std::thread& thread : threads)
            thread.join();
        QThreadPool::globalInstance()->waitForDone();

        for (int i = 0; i < openers; ++i) {
            QStringList listed;
            for (const Image& image : scans[size_t(i)].lists[SELE])
                listed.append(image.getName());
            QVERIFY2(listed.contains(name),
                     qPrintable(QStringLiteral("round %1, opening %2 listed: %3; now: %4")
                                    .arg(round)
                                    .arg(i)
                                    .arg(listed.join(", "))
                                    .arg(entries(m_order + "成品").join(", "))));
        }
        QStringList expected{name};
        if (name != "x.jpg")
            expected.append("x.jpg");
        expected.sort();
        QStringList back = entries(m_order + "成品");
        back.sort();
        QCOMPARE(back, expected);
        QCOMPARE(fixtures::readFile(m_order + "成品/" + name), m_photo);
        ShareFolder::setAsideWriter(0, 1);
        if (name != "x.jpg")
            QVERIFY(QFile::remove(m_order + "成品/" + name));
    }
}

// A put-back on a share without links, cut off between its claim of the photo's name (an
// empty file) and its rename, leaves that empty file under the name. The next opening does
// not give the photo another name for it: while the claim is fresh (its writer may still
// rename over it) the photo waits aside; once stale, the photo takes its name over it.
void TestShareMove::emptyFileUnderTheName_data() {
    QTest::addColumn<bool>("stale");
    QTest::newRow("fresh claim") << false;
    QTest::newRow("stale claim") << true;
}

void TestShareMove::emptyFileUnderTheName() {
    QFETCH(bool, stale);
    QString why;
    if (!takeWay("nolink-eperm", &why))
        QSKIP(qPrintable(why));
    QCOMPARE(cutOffReject(ShareFolder::Aside), QStringLiteral("x.jpg"));
    const QStringList asides = entries(m_order + "成品");
    QCOMPARE(asides.size(), 1);
    QVERIFY(fixtures::putFile(m_order + "成品/x.jpg", QByteArray()));
    if (stale) {
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2 * ShareFolder::staleSeconds);
        QFile claim(m_order + "成品/x.jpg");
        QVERIFY(claim.open(QIODevice::ReadWrite));
        QVERIFY(claim.setFileTime(before, QFileDevice::FileModificationTime));
    }
    openOrder();
    if (stale) {
        QCOMPARE(entries(m_order + "成品"), QStringList{"x.jpg"});
        QCOMPARE(fixtures::readFile(m_order + "成品/x.jpg"), m_photo);
    } else {
        QCOMPARE(entries(m_order + "成品"), QStringList({asides.first(), "x.jpg"}));
        QCOMPARE(fixtures::readFile(m_order + "成品/" + asides.first()), m_photo);
    }
}

QTEST_MAIN(TestShareMove)
#include "tst_sharemove.moc"
