// The one object for a folder someone else controls: every path below the root reached without
// following a link, every operation acting through the folder it opened, so that a link planted
// at a folder (leading out of the order or staying inside it) or a folder swapped for a link
// while the operation runs never leads it to another file; writes that a kill cannot cut off;
// owner, group and permissions of a replaced file kept.
#include "fileoperation.h"
#include "fixtures.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "sharefolder.h"
#include "smalldisk.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

Q_DECLARE_METATYPE(ShareFolder::Status)

namespace {

const QByteArray kStudio = "the studio's photo";
const QByteArray kOwn = "a file of this workstation";

// Every file and link under a folder with a digest of its bytes (a link by its target).
QMap<QString, QByteArray> digests(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        if (info.isSymLink())
            out.insert(path, "-> " + info.symLinkTarget().toUtf8());
        else if (info.isFile())
            out.insert(path, QCryptographicHash::hash(fixtures::readFile(path), QCryptographicHash::Sha256));
        else
            out.insert(path, "folder");
    }
    return out;
}

// Swaps a folder of the order with a link to a folder outside it, in a loop, until stopped;
// the folder is back in its place when the swapper ends.
class Swapper {
public:
    Swapper(const QString& folder, const QString& outside)
        : m_folder(QFile::encodeName(folder)), m_link(QFile::encodeName(folder + ".swap")) {
        QFile::link(outside, folder + ".swap");
        m_thread = std::thread([this] {
            bool swapped = false;
            while (!m_stop.load()) {
                if (::renameat2(AT_FDCWD, m_folder.constData(), AT_FDCWD, m_link.constData(),
                                RENAME_EXCHANGE) == 0) {
                    swapped = !swapped;
                    ++m_swaps;
                }
            }
            if (swapped)
                ::renameat2(AT_FDCWD, m_folder.constData(), AT_FDCWD, m_link.constData(), RENAME_EXCHANGE);
        });
    }
    ~Swapper() { stop(); }
    void stop() {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        ::unlink(m_link.constData());
    }
    int swaps() const { return m_swaps.load(); }

private:
    QByteArray m_folder;
    QByteArray m_link;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_swaps{0};
    std::thread m_thread;
};

// The temporaries a write into folder has made beside the file name, but for those named.
QStringList temporariesOf(const QString& folder, const QString& name,
                          const QStringList& but = QStringList()) {
    QStringList out;
    for (const QString& entry : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (entry.startsWith("." + name + ".") && !but.contains(entry))
            out << entry;
    }
    return out;
}

// Sets a file's two times to seconds from now.
bool setAge(const QString& path, qint64 fromNow) {
    const qint64 when = QDateTime::currentSecsSinceEpoch() + fromNow;
    const struct timespec times[2] = {{when, 0}, {when, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// Spins until flag is set; false after a minute (a hang).
bool waitFor(const std::atomic<bool>& flag) {
    QDeadlineTimer deadline(60000);
    while (!flag.load()) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::yield();
    }
    return true;
}

bool redAtCentre(const QImage& picture) {
    if (picture.isNull())
        return false;
    const QColor c = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    return c.red() > c.blue() + 60;
}

}  // namespace

class TestShareFolder : public QObject {
    Q_OBJECT

    QTemporaryDir* m_tmp = nullptr;
    QString m_order;  // ends in "/"
    QString m_home;   // a folder of this workstation, ends in "/"

private slots:
    void init();
    void cleanup();

    void relative_data();
    void relative();
    void linksRefused_data();
    void linksRefused();
    void listsRegularFilesOnly();
    void move_data();
    void move();
    void moveAcrossFileSystems_data();
    void moveAcrossFileSystems();
    void swappedFolder_data();
    void swappedFolder();
    void batchStoppedWhileMoving();
    void linkedPhoto();
    void killedWriter_data();
    void killedWriter();
    void writesGoOutInBlocks();
    void temporaryReplacedWhileWritten();
    void twoWritersOfOnePhoto();
    void leftoversGoByTheSharesClock_data();
    void leftoversGoByTheSharesClock();
    void replacedFileKeepsOwnerAndMode();
    void writeRefusals_data();
    void writeRefusals();
};

void TestShareFolder::init() {
    m_tmp = new QTemporaryDir;
    QVERIFY(m_tmp->isValid());
    m_order = m_tmp->path() + "/share/order/";
    m_home = m_tmp->path() + "/home/";
    for (const char* folder :
         {"成品", "汰片", "照片", "thumbnail", "成品缩略图", "成品缩略图100", "成品缩略图2250"})
        QVERIFY(QDir().mkpath(m_order + folder));
    QVERIFY(fixtures::putFile(m_order + "成品/a.jpg", kStudio));
    QVERIFY(fixtures::putFile(m_home + "a.jpg", kOwn));
    QVERIFY(fixtures::putFile(m_home + "sub/a.jpg", kOwn));
}

void TestShareFolder::cleanup() {
    delete m_tmp;
    m_tmp = nullptr;
}

// A path is below the root when it starts with the root as given or with its real path,
// component by component; a ".." is never taken. "@" is the temporary folder.
void TestShareFolder::relative_data() {
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("below");
    QTest::addColumn<QString>("rel");
    QTest::newRow("file in a folder") << "@/share/order/"
                                      << "@/share/order/成品/a.jpg" << true << "成品/a.jpg";
    QTest::newRow("root without slash, doubled slashes")
        << "@/share/order"
        << "@/share/order//成品/./a.jpg" << true << "成品/a.jpg";
    QTest::newRow("the root itself") << "@/share/order"
                                     << "@/share/order/" << true << "";
    QTest::newRow("root given through a link") << "@/orderlink"
                                               << "@/share/order/成品/a.jpg" << true << "成品/a.jpg";
    QTest::newRow("path through the root's link") << "@/share/order"
                                                  << "@/orderlink/汰片/a.jpg" << false << "";
    QTest::newRow("sibling with the root's name as prefix") << "@/share/order"
                                                            << "@/share/order2/a.jpg" << false << "";
    QTest::newRow("climbing out") << "@/share/order"
                                  << "@/share/order/成品/../../home/a.jpg" << false << "";
    QTest::newRow("climbing within") << "@/share/order"
                                     << "@/share/order/成品/../汰片/a.jpg" << false << "";
    QTest::newRow("empty path") << "@/share/order"
                                << "" << false << "";
}

void TestShareFolder::relative() {
    QFETCH(QString, root);
    QFETCH(QString, path);
    QVERIFY(QFile::link(m_tmp->path() + "/share/order", m_tmp->path() + "/orderlink"));
    const ShareFolder share(root.replace('@', m_tmp->path()));
    QVERIFY(share.isOpen());
    QString rel;
    QTEST(share.relative(path.replace('@', m_tmp->path()), &rel), "below");
    QTEST(rel, "rel");
}

// Every operation meeting a link, at a folder on the way (leading out of the order or staying
// inside it, as 成品) or at the file itself, is refused with LinkMet; nothing outside the order
// and nothing in 成品 changes. The same operations without links go through.
void TestShareFolder::linksRefused_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("path");  // below the order; "out" leads to home, "in" to 成品
    QTest::addColumn<ShareFolder::Status>("status");
    using S = ShareFolder::Status;
    const QList<QPair<QString, S>> places = {
        {"汰片/a.jpg", S::Ok},          {"out/a.jpg", S::LinkMet},   {"out/sub/a.jpg", S::LinkMet},
        {"in/a.jpg", S::LinkMet},       {"marks/a.jpg", S::LinkMet},  // marks is a link to 成品
        {"dangling/a.jpg", S::LinkMet},
    };
    for (const char* operation : {"write", "read", "remove", "move to", "move from", "list", "make folder"}) {
        for (const auto& place : places)
            QTest::addRow("%s %s", operation, qPrintable(place.first))
                << operation << place.first << place.second;
    }
    QTest::newRow("read a linked file") << "read"
                                        << "汰片/linked.jpg" << S::LinkMet;
    QTest::newRow("move a linked file") << "move from"
                                        << "汰片/linked.jpg" << S::LinkMet;
    QTest::newRow("read a FIFO") << "read"
                                 << "汰片/fifo.jpg" << S::NotRegular;
    QTest::newRow("remove a linked file removes the link only") << "remove"
                                                                << "汰片/linked.jpg" << S::Ok;
}

void TestShareFolder::linksRefused() {
    QFETCH(QString, operation);
    QFETCH(QString, path);
    QFETCH(ShareFolder::Status, status);
    QVERIFY(QFile::link(m_tmp->path() + "/home", m_order + "out"));
    QVERIFY(QFile::link(m_order + "成品", m_order + "in"));
    QVERIFY(QFile::link("成品", m_order + "marks"));
    QVERIFY(QFile::link(m_tmp->path() + "/nothing", m_order + "dangling"));
    QVERIFY(QFile::link(m_home + "a.jpg", m_order + "汰片/linked.jpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_order + "汰片/fifo.jpg").constData(), 0600), 0);
    if (path == "汰片/a.jpg" && (operation == "read" || operation == "remove" || operation == "move from"))
        QVERIFY(fixtures::putFile(m_order + path, kStudio));
    const QMap<QString, QByteArray> home = digests(m_home);
    const QByteArray fine = fixtures::readFile(m_order + "成品/a.jpg");
    const QString folder = path.left(path.lastIndexOf('/'));

    const ShareFolder share(m_order);
    ShareFolder::Status got = ShareFolder::Failed;
    if (operation == "write") {
        got = share.write(path, QByteArray("new bytes"));
    } else if (operation == "read") {
        const UntrustedFile::Result read = share.read(path, 1024);
        ShareFolder::Status opened = ShareFolder::Ok;
        const int fd = share.openFile(path, &opened);
        if (fd >= 0)
            ::close(fd);
        QCOMPARE(opened, status);
        QCOMPARE(read.status == UntrustedFile::Ok, status == ShareFolder::Ok);
        got = opened;
        if (got == ShareFolder::Ok)
            QCOMPARE(read.data, kStudio);
    } else if (operation == "remove") {
        got = share.remove(path);
    } else if (operation == "move to") {
        got = share.move("成品/a.jpg", path, true);
    } else if (operation == "move from") {
        got = share.move(path, "照片/a.jpg", true);
    } else if (operation == "list") {
        QStringList names;
        got = share.list(folder, &names);
        if (got != ShareFolder::Ok)
            QCOMPARE(names, QStringList());
    } else {
        got = share.makeFolder(folder + "/new");
    }
    QCOMPARE(got, status);
    QCOMPARE(digests(m_home), home);
    if (operation != "move to" || status != ShareFolder::Ok)
        QCOMPARE(fixtures::readFile(m_order + "成品/a.jpg"), fine);
    if (status == ShareFolder::Ok && operation == "move to")
        QCOMPARE(fixtures::readFile(m_order + path), kStudio);
    if (path == "汰片/linked.jpg" && operation == "remove")
        QVERIFY(!QFileInfo(m_order + path).isSymLink());
    if (status != ShareFolder::Ok && operation == "move from")
        QVERIFY(!QFileInfo::exists(m_order + "照片/a.jpg"));
}

// A listing holds the regular files only: a link to a picture (outside or inside the order),
// a FIFO, a folder and the write path's temporaries are no photos.
void TestShareFolder::listsRegularFilesOnly() {
    QVERIFY(QFile::link(m_home + "a.jpg", m_order + "成品/outside.jpg"));
    QVERIFY(QFile::link(m_order + "成品/a.jpg", m_order + "成品/inside.jpg"));
    QCOMPARE(::mkfifo(QFile::encodeName(m_order + "成品/fifo.jpg").constData(), 0600), 0);
    QVERIFY(QDir().mkpath(m_order + "成品/folder.jpg"));
    QVERIFY(fixtures::putFile(m_order + "成品/.a.jpg.saving0", "half"));
    QVERIFY(fixtures::putFile(m_order + "成品/B.JPG", kStudio));
    QVERIFY(fixtures::putFile(m_order + "成品/notes.txt", kStudio));
    const ShareFolder share(m_order);
    QStringList names;
    QCOMPARE(share.list("成品", &names, ".jpg"), ShareFolder::Ok);
    names.sort();
    QCOMPARE(names, (QStringList{"B.JPG", "a.jpg"}));
    names.clear();
    QCOMPARE(share.list("成品", &names, QByteArray(), true), ShareFolder::Ok);
    names.sort();
    QCOMPARE(names, (QStringList{".a.jpg.saving0", "B.JPG", "a.jpg", "notes.txt"}));
    QVERIFY(ShareFolder::isTemporaryName(".a.jpg.saving0"));
    QVERIFY(ShareFolder::isTemporaryName(".IMG_1.JPG.saving1f3a"));
    QVERIFY(ShareFolder::isTemporaryName(".a.jpg.moving2"));
    QVERIFY(ShareFolder::isTemporaryName(".IMG_1.JPG.saving~0123456789abcdef"));
    QVERIFY(ShareFolder::isTemporaryName(".a.jpg.moving~fedcba9876543210"));
    QVERIFY(!ShareFolder::isTemporaryName("a.jpg.saving0"));
    QVERIFY(!ShareFolder::isTemporaryName(".a.jpg"));
}

// The move's own rules, between two folder descriptors; also as a batch moves, with what the
// batch knows of the target folder from its one listing in place of a listing per move.
void TestShareFolder::move_data() {
    QTest::addColumn<QString>(
        "target");  // what stands in 汰片 before: "", "same", "other", "OTHER", "folder"
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("to");
    // "": the move lists the folder; "kept": the batch's listing, up to date; "stale": the
    // batch listed the folder before the file in the way came
    QTest::addColumn<QString>("listing");
    QTest::addColumn<ShareFolder::Status>("status");
    using S = ShareFolder::Status;
    QTest::newRow("into an empty folder") << "" << false << "汰片/a.jpg"
                                          << "" << S::Ok;
    QTest::newRow("into a folder not made yet") << "" << false << "汰片/new/deeper/a.jpg"
                                                << "" << S::Ok;
    // The photo put at the target by someone else is not the move's work: both stay.
    QTest::newRow("same bytes there, overwrite") << "same" << true << "汰片/a.jpg"
                                                 << "" << S::Exists;
    QTest::newRow("same bytes there, no overwrite") << "same" << false << "汰片/a.jpg"
                                                    << "" << S::Exists;
    QTest::newRow("other bytes there") << "other" << true << "汰片/a.jpg"
                                       << "" << S::Conflict;
    QTest::newRow("other bytes under the name in capitals") << "OTHER" << true << "汰片/a.jpg"
                                                            << "" << S::Conflict;
    QTest::newRow("folder at the name") << "folder" << true << "汰片/a.jpg"
                                        << "" << S::NotRegular;
    QTest::newRow("onto itself") << "" << true << "成品/a.jpg"
                                 << "" << S::Ok;
    QTest::newRow("missing source") << "" << true << "汰片/b.jpg"
                                    << "" << S::Missing;
    QTest::newRow("climbing out") << "" << true << "汰片/../../a.jpg"
                                  << "" << S::Outside;
    QTest::newRow("batch: into an empty folder") << "" << true << "汰片/a.jpg"
                                                 << "kept" << S::Ok;
    QTest::newRow("batch: into a folder not made yet") << "" << true << "汰片/new/a.jpg"
                                                       << "kept" << S::Ok;
    QTest::newRow("batch: same bytes there") << "same" << true << "汰片/a.jpg"
                                             << "kept" << S::Exists;
    QTest::newRow("batch: other bytes under the name in capitals") << "OTHER" << true << "汰片/a.jpg"
                                                                   << "kept" << S::Conflict;
    QTest::newRow("batch: other bytes came after the listing") << "other" << true << "汰片/a.jpg"
                                                               << "stale" << S::Conflict;
}

void TestShareFolder::move() {
    QFETCH(QString, target);
    QFETCH(bool, overwrite);
    QFETCH(QString, to);
    QFETCH(QString, listing);
    QFETCH(ShareFolder::Status, status);
    if (target == "same")
        QVERIFY(fixtures::putFile(m_order + "汰片/a.jpg", kStudio));
    else if (target == "other")
        QVERIFY(fixtures::putFile(m_order + "汰片/a.jpg", "another photo"));
    else if (target == "OTHER")
        QVERIFY(fixtures::putFile(m_order + "汰片/A.JPG", "another photo"));
    else if (target == "folder")
        QVERIFY(QDir().mkpath(m_order + "汰片/a.jpg"));
    const QString from = to == "汰片/b.jpg" ? "成品/b.jpg" : "成品/a.jpg";
    const QDateTime before = QFileInfo(m_order + from).lastModified();

    const ShareFolder share(m_order);
    if (listing.isEmpty()) {
        QCOMPARE(share.move(from, to, overwrite), status);
    } else {
        const QString folder = m_order + QFileInfo(to).path();
        ShareFolder::KnownTarget known;
        known.folderMade = QFileInfo(folder).isDir();
        if (listing == "kept") {
            for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
                if (name.compare(QFileInfo(to).fileName(), Qt::CaseInsensitive) == 0)
                    known.spellings << name;
            }
        }
        QCOMPARE(share.move(from, to, overwrite, nullptr, &known), status);
        if (status == ShareFolder::Conflict)
            QCOMPARE(known.conflict, target == "OTHER" ? QString("A.JPG") : QString("a.jpg"));
    }
    if (status == ShareFolder::Ok) {
        QCOMPARE(fixtures::readFile(m_order + to), kStudio);
        if (to != from) {
            QVERIFY(!QFileInfo::exists(m_order + from));
            QVERIFY(QFileInfo(m_order + to).lastModified() >= before);
        }
    } else if (status != ShareFolder::Missing) {
        QCOMPARE(fixtures::readFile(m_order + from), kStudio);
        if (target == "other")
            QCOMPARE(fixtures::readFile(m_order + "汰片/a.jpg"), QByteArray("another photo"));
        if (target == "OTHER")
            QCOMPARE(fixtures::readFile(m_order + "汰片/A.JPG"), QByteArray("another photo"));
    }
}

// An album folder on another file system: the photo is copied beside the target, checked,
// renamed into place and only then removed from its folder; on a full disk it stays where
// it was and no copy is left behind.
void TestShareFolder::moveAcrossFileSystems_data() {
    QTest::addColumn<bool>("room");
    QTest::newRow("room on the disk") << true;
    QTest::newRow("disk full") << false;
}

void TestShareFolder::moveAcrossFileSystems() {
    QFETCH(bool, room);
    SmallDisk disk;
    QString why;
    if (!disk.mount(1024 * 1024, &why, m_order + "汰片"))
        QSKIP(qPrintable(why));
    const QByteArray photo = fixtures::jpegBytes(QSize(300, 200), 0, false, Qt::red);
    QVERIFY(fixtures::putFile(m_order + "成品/p.jpg", photo));
    if (!room)
        QVERIFY(disk.fill(0));
    const ShareFolder share(m_order);
    const ShareFolder::Status status = share.move("成品/p.jpg", "汰片/p.jpg", true);
    if (room) {
        QCOMPARE(status, ShareFolder::Ok);
        QCOMPARE(fixtures::readFile(m_order + "汰片/p.jpg"), photo);
        QVERIFY(!QFileInfo::exists(m_order + "成品/p.jpg"));
    } else {
        QCOMPARE(status, ShareFolder::NoSpace);
        QCOMPARE(fixtures::readFile(m_order + "成品/p.jpg"), photo);
        QVERIFY(!QFileInfo::exists(m_order + "汰片/p.jpg"));
    }
    disk.release();
    QStringList left;
    QCOMPARE(share.list("汰片", &left, QByteArray(), true), ShareFolder::Ok);
    left.removeAll("p.jpg");
    QCOMPARE(left, QStringList());
}

// A folder swapped for a link to a folder outside the order, over and over, while an operation
// runs again and again: no operation ever writes, removes or adds anything outside, no outside
// picture gets into the order or is returned, and every photo stays whole in the order.
void TestShareFolder::swappedFolder_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("swapped");  // the folder of the order swapped with a link
    QTest::newRow("reject, target swapped") << "reject"
                                            << "汰片";
    QTest::newRow("reject, source swapped") << "reject"
                                            << "成品";
    QTest::newRow("restore, source swapped") << "restore"
                                             << "汰片";
    QTest::newRow("write a mark") << "write"
                                  << "marks";
    QTest::newRow("delete a raw photo's copy") << "delete"
                                               << "thumbnail";
    QTest::newRow("turn, album swapped") << "turn"
                                         << "成品";
    QTest::newRow("turn, copies swapped") << "turn"
                                          << "成品缩略图2250";
    QTest::newRow("load for the large view") << "load"
                                             << "成品";
    QTest::newRow("reject a batch, target swapped") << "batch"
                                                    << "汰片";
    QTest::newRow("reject a batch, source swapped") << "batch"
                                                    << "成品";
    QTest::newRow("make a folder, its parent swapped") << "folder"
                                                       << "marks";
}

void TestShareFolder::swappedFolder() {
    QFETCH(QString, operation);
    QFETCH(QString, swapped);
    const QByteArray red = fixtures::jpegBytes(QSize(64, 48), 0, false, Qt::red);
    const QByteArray blue = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::blue);
    QVERIFY(QDir().mkpath(m_order + "marks"));
    const QStringList photos{"p1.jpg", "p2.jpg", "p3.jpg", "p4.jpg"};
    const QString from = operation == "restore" ? "汰片/" : "成品/";
    const QString to = operation == "restore" ? "成品/" : "汰片/";
    for (const QString& name : photos) {
        QVERIFY(fixtures::putFile(m_order + from + name, red));
        QVERIFY(fixtures::putFile(m_order + "thumbnail/" + name, red));
        QVERIFY(fixtures::putFile(m_order + "成品缩略图2250/" + name, red));
        QVERIFY(fixtures::putFile(m_home + name, blue));
    }
    const QMap<QString, QByteArray> home = digests(m_home);

    PhotoFiles photo;
    photo.name = photos.first();
    photo.albumDir = m_order + "成品/";
    photo.orderDir = m_order;
    photo.thumbPath = m_order + "成品缩略图/" + photo.name;
    photo.thumb100Path = m_order + "成品缩略图100/" + photo.name;
    photo.thumb2250Path = m_order + "成品缩略图2250/" + photo.name;

    int runs = 0;
    int done = 0;
    {
        Swapper swapper(m_order + swapped, QDir::cleanPath(m_home));
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < 1000 || swapper.swaps() < 10) {
            QVERIFY2(clock.elapsed() < 60000, "the swapping thread never ran");
            const QString& name = photos.at(runs % photos.size());
            bool ok = false;
            if (operation == "reject" || operation == "restore") {
                // Each photo goes over and comes back, so that both directions meet the swap.
                ok = FileOperation::moveFileInside(m_order, m_order + from + name, m_order + to + name, true);
                FileOperation::moveFileInside(m_order, m_order + to + name, m_order + from + name, true);
            } else if (operation == "batch") {
                // The album panel's batch: the folders listed once, each move acting
                // through the folders it opens.
                AlbumMoves batch;
                batch.source = SELE;
                batch.target = UNUSED;
                batch.orderBase = m_order;
                batch.sourceFolder = m_order + from;
                batch.targetFolder = m_order + to;
                batch.names = photos;
                ok = !ImageData::runMoves(batch).done.isEmpty();
                std::swap(batch.sourceFolder, batch.targetFolder);
                ImageData::runMoves(batch);
            } else if (operation == "folder") {
                ok = FileOperation::makeDirInside(m_order,
                                                  m_order + "marks/made" + QString::number(runs) + "/sub");
            } else if (operation == "write") {
                ok = FileOperation::writeFileInside(m_order, m_order + "marks/" + name, red);
            } else if (operation == "delete") {
                ok = FileOperation::deleteFileInside(m_order, m_order + "thumbnail/" + name);
                ShareFolder(m_order).write("thumbnail/" + name, red);
            } else if (operation == "turn") {
                ok = ImageOperation::turnPhoto(
                         photo, [](const QImage& p) { return p.transformed(QTransform().rotate(90)); }, true)
                         .isEmpty();
            } else {
                const QImage picture = ImageOperation::loadImageInside(m_order, m_order + "成品/" + name);
                QVERIFY2(picture.isNull() || redAtCentre(picture), "an outside picture was loaded");
                ok = !picture.isNull();
            }
            done += ok ? 1 : 0;
            ++runs;
        }
    }
    QVERIFY(done > 0);  // some runs met the real folder
    QCOMPARE(digests(m_home), home);
    QVERIFY(!QFileInfo::exists(m_order + swapped + ".swap"));
    QVERIFY(QFileInfo(m_order + swapped).isDir() && !QFileInfo(m_order + swapped).isSymLink());
    if (operation == "folder") {
        // Every folder made lies in the order's own folder.
        QVERIFY(!QDir(m_order + "marks").entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
    for (const QString& name : photos) {
        if (operation == "turn") {
            // Turned or not, the photo is the studio's picture, whole.
            const QImage picture(m_order + "成品/" + name);
            QVERIFY2(redAtCentre(picture), qPrintable(name));
            QVERIFY(picture.size() == QSize(64, 48) || picture.size() == QSize(48, 64));
            const QImage copy(m_order + "成品缩略图2250/" + name);
            QVERIFY2(copy.isNull() || redAtCentre(copy), qPrintable(name));
        } else if (operation == "reject" || operation == "restore" || operation == "batch") {
            // In exactly one of the two albums, with its own bytes.
            const bool there = QFileInfo::exists(m_order + from + name);
            const bool moved = QFileInfo::exists(m_order + to + name);
            QVERIFY2(there != moved, qPrintable(name));
            QCOMPARE(fixtures::readFile(m_order + (there ? from : to) + name), red);
        } else if (operation == "load") {
            QCOMPARE(fixtures::readFile(m_order + "成品/" + name), red);
        }
    }
}

// A batch moves several photos at once; stopped while it runs, every photo ends in exactly
// one album, whole, and the report names each once, in the batch's order: moved, failed, or
// not tried. Of two photos whose names differ only in letter case the first in the batch moves
// and the second stays, never both (the twins never go side by side).
void TestShareFolder::batchStoppedWhileMoving() {
    QStringList names;
    for (int i = 0; i < 400; ++i)
        names << QString("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
    names.insert(7, "case.jpg");
    names.insert(300, "CASE.jpg");
    for (const QString& name : names)
        QVERIFY(fixtures::putFile(m_order + "成品/" + name, name.toUtf8()));
    AlbumMoves batch;
    batch.source = SELE;
    batch.target = UNUSED;
    batch.orderBase = m_order;
    batch.sourceFolder = m_order + "成品/";
    batch.targetFolder = m_order + "汰片/";
    batch.names = names;

    // Stopped once some photos have arrived.
    std::atomic<bool> ended{false};
    std::thread stopper([&]() {
        while (!ended.load() && QDir(m_order + "汰片").entryList(QDir::Files).size() < 5)
            std::this_thread::yield();
        batch.stop->store(true);
    });
    const AlbumMovesDone report = ImageData::runMoves(batch);
    ended = true;
    stopper.join();

    // (On a busy machine the batch may end before the stop is seen: then all were tried.)
    QVERIFY(report.failed.isEmpty() || report.failed == QStringList{"CASE.jpg"});
    QCOMPARE(report.done.size() + report.failed.size() + report.left.size(), names.size());
    // Each list keeps the batch's order.
    for (const QStringList* list : {&report.done, &report.failed, &report.left}) {
        int at = -1;
        for (const QString& name : *list) {
            const int index = names.indexOf(name);
            QVERIFY2(index > at, qPrintable(name));
            at = index;
        }
    }
    for (const QString& name : names) {
        const bool moved = report.done.contains(name);
        QVERIFY2(moved != (report.left.contains(name) || report.failed.contains(name)), qPrintable(name));
        QCOMPARE(QFileInfo::exists(m_order + "汰片/" + name), moved);
        QCOMPARE(QFileInfo::exists(m_order + "成品/" + name), !moved);
        QCOMPARE(fixtures::readFile(m_order + (moved ? "汰片/" : "成品/") + name), name.toUtf8());
    }

    // The rest goes in a second batch: all but the second twin.
    batch.names = report.left;
    batch.stop = std::make_shared<std::atomic<bool>>(false);
    const AlbumMovesDone rest = ImageData::runMoves(batch);
    QStringList expected = report.left;
    expected.removeOne("CASE.jpg");
    QCOMPARE(rest.done, expected);
    QCOMPARE(report.failed + rest.failed, QStringList{"CASE.jpg"});
    QCOMPARE(QDir(m_order + "汰片").entryList(QDir::Files).size(), names.size() - 1);
    QCOMPARE(fixtures::readFile(m_order + "成品/CASE.jpg"), QByteArray("CASE.jpg"));
    QCOMPARE(fixtures::readFile(m_order + "汰片/case.jpg"), QByteArray("case.jpg"));
}

// A photo that is a link, to a picture outside the order or to another photo of it, is no
// photo: it is not loaded, no icon is made from it and no copy is written for it.
void TestShareFolder::linkedPhoto() {
    const QByteArray blue = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::blue);
    const QByteArray red = fixtures::jpegBytes(QSize(64, 48), 0, false, Qt::red);
    QVERIFY(fixtures::putFile(m_home + "p.jpg", blue));
    QVERIFY(fixtures::putFile(m_order + "成品/real.jpg", red));
    QVERIFY(QFile::link(m_home + "p.jpg", m_order + "成品/out.jpg"));
    QVERIFY(QFile::link(m_order + "成品/real.jpg", m_order + "成品/in.jpg"));
    for (const QString& name : {QStringLiteral("out.jpg"), QStringLiteral("in.jpg")}) {
        PhotoFiles photo;
        photo.name = name;
        photo.albumDir = m_order + "成品/";
        photo.orderDir = m_order;
        photo.thumbPath = m_order + "成品缩略图/" + name;
        photo.thumb100Path = m_order + "成品缩略图100/" + name;
        photo.thumb2250Path = m_order + "成品缩略图2250/" + name;
        QVERIFY(ImageOperation::loadImageInside(m_order, m_order + "成品/" + name).isNull());
        QVERIFY(ImageOperation::getThumbImage(photo, 100).isNull());
        QVERIFY(ImageOperation::makeThumbnailsImage(photo, 100).isNull());
        QVERIFY(!ImageOperation::turnPhoto(
                     photo, [](const QImage& p) { return p.mirrored(); }, false)
                     .isEmpty());
        for (const char* copies : {"成品缩略图", "成品缩略图100", "成品缩略图2250"})
            QVERIFY2(QDir(m_order + copies).isEmpty(), copies);
    }
    QCOMPARE(fixtures::readFile(m_home + "p.jpg"), blue);
    QCOMPARE(fixtures::readFile(m_order + "成品/real.jpg"), red);
}

// A writer killed in the middle of a write: the old file is whole, and the temporary it
// left is removed once stale, by the next write of the same file, by a write of another file
// into the folder, or when the order is opened; a fresh one (a write still running) stays.
void TestShareFolder::killedWriter_data() {
    QTest::addColumn<QString>("after");
    QTest::newRow("next write of the same file") << "same";
    QTest::newRow("write of another file") << "other";
    QTest::newRow("the order opened") << "open";
    QTest::newRow("a running write's temporary") << "fresh";
}

void TestShareFolder::killedWriter() {
    QFETCH(QString, after);
    const QByteArray old(300 * 1024, 'o');
    QVERIFY(fixtures::putFile(m_order + "成品/a.jpg", old));
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        const ShareFolder share(m_order);
        share.write("成品/a.jpg", [](QIODevice* out) {
            // Two megabytes in small pieces, as an image writer hands them: they reach the
            // disk in blocks, and the kill comes before the rest.
            const QByteArray piece(4096, 'n');
            for (int i = 0; i < 512; ++i)
                out->write(piece);
            ::kill(::getpid(), SIGKILL);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    QCOMPARE(fixtures::readFile(m_order + "成品/a.jpg"), old);
    const ShareFolder share(m_order);
    QStringList left;
    QCOMPARE(share.list("成品", &left, QByteArray(), true), ShareFolder::Ok);
    left.removeAll("a.jpg");
    QCOMPARE(left.size(), 1);
    QVERIFY(ShareFolder::isTemporaryName(left.first()));
    const QString temp = m_order + "成品/" + left.first();
    QCOMPARE(QFileInfo(temp).size(), qint64(2 * 1024 * 1024));

    if (after != "fresh") {
        // Some minutes later.
        const struct timespec old[2] = {
            {QDateTime::currentSecsSinceEpoch() - ShareFolder::staleSeconds - 60, 0},
            {QDateTime::currentSecsSinceEpoch() - ShareFolder::staleSeconds - 60, 0}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(temp).constData(), old, 0), 0);
    }
    if (after == "same" || after == "fresh")
        QCOMPARE(share.write("成品/a.jpg", kStudio), ShareFolder::Ok);
    else if (after == "other")
        QCOMPARE(share.write("成品/b.jpg", kStudio), ShareFolder::Ok);
    else {
        // The album listing of the order's opening removes it on a pool thread of its own.
        QVERIFY(OrderPaths::setOrderBase(m_order));
        const AlbumScan scan = ImageData::scanAlbums(ImageData::scanInput());
        QCOMPARE(scan.lists[SELE].size(), 1);
        QThreadPool::globalInstance()->waitForDone();
        OrderPaths::setOrderBase(QString());
    }
    QCOMPARE(QFileInfo::exists(temp), after == "fresh");
    if (after == "fresh")
        QCOMPARE(share.removeStaleTemporaries("成品"), 0);
}

// Each write to the share is a round trip: what a writer hands over in small pieces (an image
// writer's few kilobytes) reaches the file in blocks of a megabyte, and the last part at the end.
void TestShareFolder::writesGoOutInBlocks() {
    const QString folder = m_order + "成品/";
    const qint64 block = 1024 * 1024;
    QByteArray photo(int(2 * block + 12345), '\0');
    for (int i = 0; i < photo.size(); ++i)
        photo[i] = char(i * 7 + i / 4096);
    const ShareFolder share(m_order);
    QList<qint64> seen;
    QCOMPARE(share.write("成品/a.jpg",
                         [&](QIODevice* out) {
                             for (int at = 0; at < photo.size(); at += 4096) {
                                 const int n = qMin(4096, photo.size() - at);
                                 if (out->write(photo.constData() + at, n) != n)
                                     return false;
                                 const QStringList temps = temporariesOf(folder, "a.jpg");
                                 const qint64 size =
                                     temps.size() == 1 ? QFileInfo(folder + temps.first()).size() : -1;
                                 if (seen.isEmpty() || seen.last() != size)
                                     seen << size;
                             }
                             return true;
                         }),
             ShareFolder::Ok);
    QCOMPARE(seen, (QList<qint64>{0, block, 2 * block}));
    QVERIFY(fixtures::readFile(folder + "a.jpg") == photo);
}

// A temporary takes the photo's name only while it is still the file its writer made: one
// removed meanwhile and replaced by another file (another machine's, which took it for a
// leftover) makes the write fail, and the other file is neither put in place nor removed.
void TestShareFolder::temporaryReplacedWhileWritten() {
    const QString folder = m_order + "成品/";
    const ShareFolder share(m_order);
    QString replaced;
    const ShareFolder::Status status = share.write("成品/a.jpg", [&](QIODevice* out) {
        if (out->write("the turned photo") != 16)
            return false;
        const QStringList own = temporariesOf(folder, "a.jpg");
        if (own.size() != 1)
            return false;
        replaced = own.first();
        return QFile::remove(folder + replaced) &&
               fixtures::putFile(folder + replaced, "another writer's file");
    });
    QVERIFY(!replaced.isEmpty());
    QVERIFY(status != ShareFolder::Ok);
    QCOMPARE(fixtures::readFile(folder + "a.jpg"), kStudio);
    QCOMPARE(fixtures::readFile(folder + replaced), QByteArray("another writer's file"));
}

// Two machines save one photo, on a share whose clock is six minutes behind theirs: while the
// first writes, the second starts, writes half and fails. The first is told saved and the photo
// is the first's whole; the second's half never takes the name.
void TestShareFolder::twoWritersOfOnePhoto() {
    const QString folder = m_order + "成品/";
    const QByteArray first(1024 * 1024, 'A');
    const QByteArray second(1024 * 1024, 'B');
    std::atomic<bool> firstPaused{false};
    std::atomic<bool> secondPaused{false};
    std::atomic<bool> firstDone{false};
    ShareFolder::Status firstStatus = ShareFolder::Failed;
    std::thread firstWriter([&] {
        const ShareFolder share(m_order);
        firstStatus = share.write("成品/a.jpg", [&](QIODevice* out) {
            const int half = first.size() / 2;
            bool ok = out->write(first.constData(), half) == half;
            // The share stamps the temporary by its own clock, six minutes behind.
            for (const QString& temp : temporariesOf(folder, "a.jpg"))
                ok = setAge(folder + temp, -360) && ok;
            firstPaused.store(true);
            ok = waitFor(secondPaused) && ok;
            return out->write(first.constData() + half, first.size() - half) == first.size() - half && ok;
        });
        firstDone.store(true);
    });
    QVERIFY(waitFor(firstPaused));
    const ShareFolder share(m_order);
    const ShareFolder::Status secondStatus = share.write("成品/a.jpg", [&](QIODevice* out) {
        out->write(second.constData(), second.size() / 2);
        secondPaused.store(true);
        waitFor(firstDone);
        return false;  // its disk ran full, say
    });
    firstWriter.join();
    QCOMPARE(firstStatus, ShareFolder::Ok);
    QVERIFY(secondStatus != ShareFolder::Ok);
    QVERIFY(fixtures::readFile(folder + "a.jpg") == first);
    QCOMPARE(temporariesOf(folder, "a.jpg"), QStringList());
}

// Leftovers of killed writers go once five minutes old by the share's own clock (the time of a
// file just made there, here the write's own temporary, which the share stamps), whatever this
// machine's clock says; only temporaries of this client's own kind go, never another
// program's hidden file that looks like one, nor another client's temporary being written.
void TestShareFolder::leftoversGoByTheSharesClock_data() {
    QTest::addColumn<QString>("by");         // "write": a write into the folder; "open": the order's opening
    QTest::addColumn<qint64>("shareClock");  // seconds the share's clock is ahead of this machine's
    QTest::addColumn<QString>("leftover");   // its name; "own" for one of this client's own kind
    QTest::addColumn<qint64>("age");         // seconds old by the share's clock
    QTest::addColumn<bool>("removed");
    const QString other = ".notes.txt.saving2024";
    QTest::newRow("write, share behind: a killed writer's")
        << "write" << qint64(-360) << "own" << qint64(360) << true;
    QTest::newRow("write, share behind: one being written")
        << "write" << qint64(-360) << "own" << qint64(0) << false;
    QTest::newRow("write, share ahead: a killed writer's")
        << "write" << qint64(600) << "own" << qint64(360) << true;
    QTest::newRow("write, share ahead: one being written")
        << "write" << qint64(600) << "own" << qint64(0) << false;
    QTest::newRow("write: another program's") << "write" << qint64(0) << other << qint64(3600) << false;
    QTest::newRow("open: a killed writer's") << "open" << qint64(0) << "own" << qint64(600) << true;
    QTest::newRow("open: one being written") << "open" << qint64(0) << "own" << qint64(0) << false;
    QTest::newRow("open: another program's") << "open" << qint64(0) << other << qint64(3600) << false;
    QTest::newRow("open: a numbered one") << "open" << qint64(0) << ".a.jpg.saving0" << qint64(3600) << false;
    QTest::newRow("open: a random part too short")
        << "open" << qint64(0) << ".a.jpg.saving~0123456789abcde" << qint64(3600) << false;
    QTest::newRow("open: a random part in capitals")
        << "open" << qint64(0) << ".a.jpg.saving~0123456789ABCDEF" << qint64(3600) << false;
}

void TestShareFolder::leftoversGoByTheSharesClock() {
    QFETCH(QString, by);
    QFETCH(qint64, shareClock);
    QFETCH(QString, leftover);
    QFETCH(qint64, age);
    const QString folder = m_order + "成品/";
    if (leftover == "own")
        leftover = ".b.jpg.saving~0123456789abcdef";
    QVERIFY(fixtures::putFile(folder + leftover, "half a photo"));
    QVERIFY(setAge(folder + leftover, shareClock - age));
    const ShareFolder share(m_order);
    if (by == "write") {
        // A block of a megabyte reaches the share at once: the share stamps the temporary by
        // its clock.
        const QByteArray photo(1024 * 1024, 'p');
        QCOMPARE(share.write("成品/a.jpg",
                             [&](QIODevice* out) {
                                 bool ok = out->write(photo) == photo.size();
                                 for (const QString& temp : temporariesOf(folder, "a.jpg"))
                                     ok = setAge(folder + temp, shareClock) && ok;
                                 return ok;
                             }),
                 ShareFolder::Ok);
        QVERIFY(fixtures::readFile(folder + "a.jpg") == photo);
    } else {
        share.removeStaleTemporaries("成品");
    }
    QTEST(!QFileInfo::exists(folder + leftover), "removed");
    QStringList names;
    QCOMPARE(share.list("成品", &names, QByteArray(), true), ShareFolder::Ok);
    names.removeAll(leftover);
    QCOMPARE(names, QStringList{"a.jpg"});
}

// A replaced file keeps its permissions and, where the process may give them, its owner and
// group: a photo written by another user of the share stays that user's.
void TestShareFolder::replacedFileKeepsOwnerAndMode() {
    const QString path = m_order + "成品/a.jpg";
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const bool root = ::geteuid() == 0;
    if (root)
        QCOMPARE(::chown(QFile::encodeName(path).constData(), 1234, 5678), 0);
    struct stat before {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
    QVERIFY(FileOperation::writeFileInside(m_order, path, QByteArray("turned photo")));
    struct stat after {};
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &after), 0);
    QCOMPARE(fixtures::readFile(path), QByteArray("turned photo"));
    QCOMPARE(after.st_mode & 07777, before.st_mode & 07777);
    QCOMPARE(after.st_uid, before.st_uid);
    QCOMPARE(after.st_gid, before.st_gid);
    QVERIFY(after.st_ino != before.st_ino);  // replaced whole, not rewritten in place
}

// Writes that cannot go: the reason is told and nothing is left behind.
void TestShareFolder::writeRefusals_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<ShareFolder::Status>("status");
    using S = ShareFolder::Status;
    QTest::newRow("a folder where the file must go") << "成品/folder.jpg" << S::NotRegular;
    QTest::newRow("missing folder") << "crops/a.jpg" << S::Missing;
    QTest::newRow("a file where a folder must be") << "成品/a.jpg/b.jpg" << S::Missing;
    QTest::newRow("the root itself") << "" << S::NotRegular;
    QTest::newRow("climbing out") << "../a.jpg" << S::Outside;
}

void TestShareFolder::writeRefusals() {
    QFETCH(QString, path);
    QVERIFY(QDir().mkpath(m_order + "成品/folder.jpg"));
    const ShareFolder share(m_order);
    QTEST(share.write(path, QByteArray("new")), "status");
    QStringList names;
    QCOMPARE(share.list("成品", &names, QByteArray(), true), ShareFolder::Ok);
    QCOMPARE(names, QStringList{"a.jpg"});
    QCOMPARE(fixtures::readFile(m_order + "成品/a.jpg"), kStudio);
    QVERIFY(!QFileInfo::exists(m_tmp->path() + "/share/a.jpg"));
    QCOMPARE(ShareFolder(QString()).write("成品/a.jpg", QByteArray("new")), ShareFolder::Failed);
}

QTEST_MAIN(TestShareFolder)
#include "tst_sharefolder.moc"
