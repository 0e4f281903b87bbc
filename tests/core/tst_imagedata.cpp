// The photo store on generated order folders: loading and ordering the five albums,
// the current photo and stepping, the album moves on disk, deleting raw photos, the
// design-photo delete notice and the upload file list.
#include "albumlists.h"
#include "boxrecorder.h"
#include "config.h"
#include "fileoperation.h"
#include "fixtures.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "sharecalls.h"
#include "standinfixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using albumlists::namesOf;
using albumlists::records;

using Albums = QMap<QString, QStringList>;

// A file that cannot be opened gives an empty array, so comparing the result with expected bytes
// also fails when the photo is gone.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates missing parent folders first. Several tests rely on this to put a folder where a photo
// should be: writing "p2.jpg/keep.txt" makes a folder named p2.jpg. An existing file is replaced,
// and a short write counts as a failure.
bool writeText(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// Dates a file back, as a photo that has lain in its folder for a while.
void age(const QString& path, int secondsAgo) {
    const QDateTime t = QDateTime::currentDateTime().addSecs(-secondsAgo);
    QCOMPARE(FileOperation::setFileTime(t, t, path), 0);
}

// Works on its own copy of the list. The names passed in must be keys, with the suffix as ".jpg",
// because the hash depends on letter case: a file D4.JPG has to be given here as D4.jpg.
QStringList byMd5(QStringList names) {
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return md5Key(a) < md5Key(b); });
    return names;
}

// The album operations that move photos, with their source and target folders.
enum MoveOp { FineToDeleted, FullScreenFineToDeleted, DeletedToFine, DeletedDesignToDesign, DesignToDeleted };

// Lets one test body run every kind of move. The result is the store's own answer, the names that
// were really moved, in the order asked for. The last operation is handled by default, so each
// path returns a list.
QStringList runMove(int op, const QStringList& names) {
    ImageData* s = ImageData::getInstance();
    switch (op) {
        case FineToDeleted:
            return s->fineImageToDeleted(names);
        case FullScreenFineToDeleted:
            return s->fullScreenViewfineImageToDeleted(names);
        case DeletedToFine:
            return s->deletedImageToFine(names);
        case DeletedDesignToDesign:
            return s->deletedDesignImageToDesign(names);
        default:
            return s->deleteDesignImage(names);
    }
}

}  // namespace

class TestImageData : public QObject {
    Q_OBJECT

public:
    ImageData* store() { return ImageData::getInstance(); }

    // A fresh order folder with the given albums, made the open order.
    QString makeOrder(const Albums& albums) {
        // The new directory is created before the old one is released, and releasing it deletes
        // the previous order from disk. Paths kept from an earlier makeOrder call are therefore
        // dead after this line.
        m_dir.reset(new QTemporaryDir());
        // The base itself contains "成品": nothing may take it for the album folder.
        const QString base =
            fixtures::makeOrderFolder(m_dir->path() + QStringLiteral("/成品订单 A1"), albums);
        // Sets the base for the whole program, so the next load reads this order. Callers append
        // folder names straight to the returned path, as in base + "照片/notes.txt", which needs it
        // to end in a slash.
        OrderPaths::setOrderBase(base);
        return base;
    }

private slots:
    void initTestCase() {
        m_standin.reset(new StandInFixture());
        QVERIFY(m_standin->isRunning());
    }

    // Qt Test calls this before each test function and before each data row, so rows cannot
    // influence one another through the store.
    void init() {
        store()->clearAll();
        store()->setSeleUsedImages({});
        store()->setSeleUnusedImages({});
        ImageData::m_orderPicDescr.clear();
        // Neutral sorting, so that lists come in name order. Tests of other orders set photoSort
        // to 2 and choose photoMode "0" for the shuffle or "2" for the fixed rule; without this
        // reset their choice would leak into the tests that follow.
        Config::photoSort = 0;
        Config::photoMode = QStringLiteral("0");
        Config::taipianSorting = QStringLiteral("编号排序");
        // Tests count del_photo requests from zero, so those of earlier tests must be dropped.
        m_standin->server().clearRequests();
    }

    void cleanupTestCase() { store()->clearAll(); }

    // ------------------------------------------------------------ loading

    // Runs first, before any order base is set: the working folder is not an order.
    void noOrderLoadsNothing() {
        QTemporaryDir cwd;
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(cwd.path()));
        // The working folder gets real albums with one photo each. If an unset base were treated
        // as a relative path, x.jpg and y.jpg would be found and the counts would no longer be 0.
        fixtures::makeOrderFolder(cwd.path(), {{"照片", {"x.jpg"}}, {"成品", {"y.jpg"}}});
        store()->importImage(SELE);
        // The results are kept in locals and compared only after the working folder is restored. A
        // failing check returns from the function at once, and would otherwise leave the process
        // inside a folder that is about to be deleted.
        const int loaded = store()->allCount() + store()->seleCount();
        const QStringList upload = store()->uploadFileList();
        const int files = store()->fineFileCount();
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(loaded, 0);
        QCOMPARE(upload, QStringList());
        QCOMPARE(files, 0);
    }

    void loadsFiveAlbumsInNameOrder() {
        const QString base = makeOrder({{"照片", {"b.jpg", "A.jpg", "c.JPG"}},
                                        {"成品", {"k2.jpg", "K1.jpg"}},
                                        {"汰片", {"r.jpg"}},
                                        {"设计", {"y.jpg", "x.jpg", "y.JPG"}}});
        // Not photos: another suffix, and a folder named like a photo.
        QVERIFY(writeText(base + "照片/notes.txt", "x"));
        QVERIFY(QDir().mkpath(base + "照片/d.jpg"));
        // Loading lists names and never decodes: a file that is no picture is listed too.
        QVERIFY(writeText(base + "照片/broken.jpg", "not a picture"));

        // One load fills all five albums, whichever is asked for; the argument only chooses the
        // album that becomes current. That is why the counts of the other albums can be checked
        // below without loading again.
        store()->importImage(SELE);
        QCOMPARE(namesOf(store()->getCurrentSubList(SeleAll)), QStringList({"K1.jpg", "k2.jpg"}));
        QCOMPARE(store()->getType(), SELE);
        QCOMPARE(store()->m_seleType, int(SeleAll));
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("K1.jpg"));
        QCOMPARE(store()->getCurrentIndex(), 0);

        // A.jpg, b.jpg, c.JPG and broken.jpg make 4. The text file and the folder d.jpg are left
        // out.
        QCOMPARE(store()->allCount(), 4);
        QCOMPARE(store()->seleCount(), 2);
        QCOMPARE(store()->unusedCount(), 1);
        QCOMPARE(store()->designCount(), 2);
        QCOMPARE(store()->designDeletedCount(), 0);  // no "设计汰片" folder at all

        // Switches the current album without reading the disk again.
        store()->setType(All, SeleAll);
        // Names are keys: the file c.JPG appears as c.jpg. "b.jpg" comes before "broken.jpg"
        // because the dot sorts before the letter r.
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList({"A.jpg", "b.jpg", "broken.jpg", "c.jpg"}));
        for (const Image& image : store()->getCurrentList())
            QCOMPARE(image.getType(), int(All));
        // y.jpg and y.JPG side by side (possible only on a case-sensitive disk) are one photo.
        store()->setType(DESIGN, SeleAll);
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList({"x.jpg", "y.jpg"}));
        QCOMPARE(store()->getCurrentList().first().getType(), int(DESIGN));
    }

    // The album lists the folder as QDir lists "*.jpg" files by name without regard to
    // case: no hidden files, no folders, and no links (a link is no photo, even one leading
    // to a photo of the same album).
    void listingMatchesQDir() {
        // The names mix cases, digits, an underscore and characters outside ASCII, so that a
        // different comparison rule would show up as a different order. "photo.jpeg" and the bare
        // "jpg" do not match the pattern.
        const QString base = makeOrder({{"成品",
                                         {"b.jpg", "y.JPG", "y.jpg", "a_2.jpg", "A_10.Jpg", "照片 3.jpg", "Z.jpg",
                                          "_x.jpg", "9.jpg", "photo.jpeg", "jpg"}}});
        const QString album = base + "成品/";
        QVERIFY(writeText(album + ".hidden.jpg", "x"));
        QVERIFY(QDir().mkpath(album + "folder.jpg"));
        // Three kinds of link follow: one to a photo, one to a folder and one to nothing. None of
        // them may appear in the album.
        QVERIFY(QFile::link(album + "b.jpg", album + "link to file.jpg"));
        QVERIFY(QFile::link(album + "folder.jpg", album + "link to folder.jpg"));
        QVERIFY(QFile::link(album + "gone.jpg", album + "broken link.jpg"));
        // A pipe is never listed, so nothing ever waits on it.
        QCOMPARE(::mkfifo(QFile::encodeName(album + "pipe.jpg").constData(), 0600), 0);

        QStringList expected;
        for (const QString& name :
             QDir(album).entryList({"*.jpg"}, QDir::Files, QDir::Name | QDir::IgnoreCase)) {
            // QDir::Files also lists links that lead to files, so the expected list has to drop
            // them by hand.
            if (QFileInfo(album + name).isSymLink())
                continue;
            // Turns a file name into its key: A_10.Jpg becomes A_10.jpg. y.JPG and y.jpg both
            // become y.jpg, and the test below keeps just the first of them.
            const QString key = name.left(name.lastIndexOf('.')) + ".jpg";
            if (!expected.contains(key))
                expected.append(key);
        }
        store()->importImage(SELE);
        QCOMPARE(namesOf(store()->getCurrentList()), expected);
        // These checks look at the expected list itself. Without them, a mistake in building it
        // could agree with the same mistake in the store and go unnoticed.
        QVERIFY(!expected.contains("link to file.jpg"));
        QVERIFY(!expected.contains("broken link.jpg"));
        QVERIFY(expected.contains("b.jpg"));
        QCOMPARE(expected.count("y.jpg"), 1);
        QVERIFY(!expected.contains("pipe.jpg"));
    }

    // A long album (sorted in parts) comes in the same order: names of several cameras,
    // in both cases, some outside ASCII, in no order on disk.
    void longListingMatchesQDir() {
        QStringList names;
        // The fixed seed gives the same names on each run, so a failure can be repeated.
        QRandomGenerator rng(42);
        const QStringList prefixes{"IMG_", "img_", "DSC", "dsc_", "_MG_", "照片", "Äbc", "äBC"};
        while (names.size() < 9000) {
            const QString name = prefixes.at(int(rng.bounded(prefixes.size()))) +
                                 QString::number(rng.bounded(100000)) + (rng.bounded(4) == 0 ? ".JPG" : ".jpg");
            // Names that differ only in letter case are refused. Such a pair would compare as
            // equal in a case-blind sort, leaving its order open, and a pair differing only in the
            // suffix would merge into one photo.
            if (!names.contains(name, Qt::CaseInsensitive))
                names.append(name);
        }
        // Since no two names share a key, the expected list below needs no search for duplicates,
        // unlike the one in listingMatchesQDir.
        const QString base = makeOrder({{"成品", names}});
        const QString album = base + "成品/";
        QStringList expected;
        for (const QString& name :
             QDir(album).entryList({"*.jpg"}, QDir::Files, QDir::Name | QDir::IgnoreCase))
            expected.append(name.left(name.lastIndexOf('.')) + ".jpg");
        store()->importImage(SELE);
        QCOMPARE(namesOf(store()->getCurrentList()), expected);
    }

    // IMG_1.JPG is the photo IMG_1.jpg: its description merges by that key, and it
    // moves to "汰片" and back on disk under its own name.
    void upperCaseSuffixLoadsAndMoves() {
        const QString base = makeOrder({{"成品", {"IMG_1.JPG", "k.jpg"}}, {"汰片", {}}});
        Image good;
        good.setName(QStringLiteral("IMG_1.jpg"));
        good.setRemark(QStringLiteral("已有2个标注"));
        good.setRect(QRect(10, 20, 300, 200), true);
        // Named as the file is on disk and not by its key, so it must be ignored. It stands after
        // the good record: if the merge disregarded case and let the later record win, the remark
        // would become "wrong".
        Image wrongCase;
        wrongCase.setName(QStringLiteral("IMG_1.JPG"));
        wrongCase.setRemark(QStringLiteral("wrong"));
        Image early, late;
        early.setName(QStringLiteral("k.jpg"));
        early.setRemark(QStringLiteral("已有1个标注"));
        late.setName(QStringLiteral("k.jpg"));
        late.setRemark(QStringLiteral("已有5个标注"));
        // k.jpg is described twice on purpose. The later record wins, so the loaded photo carries
        // the remark with 5 and not the one with 1.
        ImageData::m_orderPicDescr = {good, wrongCase, early, late};

        store()->importImage(SELE);
        const Image loaded = store()->findImage(QStringLiteral("IMG_1.jpg"));
        QCOMPARE(loaded.getName(), QStringLiteral("IMG_1.jpg"));
        QCOMPARE(loaded.getRemark(), QStringLiteral("已有2个标注"));
        QCOMPARE(loaded.getRect(), QRect(10, 20, 300, 200));
        QCOMPARE(loaded.getShape(), true);
        QCOMPARE(store()->findImage(QStringLiteral("k.jpg")).getRemark(), QStringLiteral("已有5个标注"));
        // The lookup is by exact key. An unknown name gives a record with an empty name, which is
        // how callers can tell that nothing was found.
        QCOMPARE(store()->findImage(QStringLiteral("IMG_1.JPG")).getName(), QStringLiteral(""));

        BoxRecorder boxes;
        // Moves are asked for and answered by key, while the file keeps its name on disk:
        // IMG_1.jpg goes in and comes back, and IMG_1.JPG is what arrives in 汰片.
        QCOMPARE(store()->fineImageToDeleted({"IMG_1.jpg"}), QStringList{"IMG_1.jpg"});
        QVERIFY(QFileInfo(base + "汰片/IMG_1.JPG").isFile());
        QVERIFY(!QFileInfo::exists(base + "成品/IMG_1.JPG"));
        QCOMPARE(namesOf(store()->getSeleImages()), QStringList{"k.jpg"});

        store()->importImage(UNUSED);
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList{"IMG_1.jpg"});
        QCOMPARE(store()->deletedImageToFine({"IMG_1.jpg"}), QStringList{"IMG_1.jpg"});
        QVERIFY(QFileInfo(base + "成品/IMG_1.JPG").isFile());
        // The empty folder shows that the way back is a real move and leaves no copy behind.
        QCOMPARE(QDir(base + "汰片").entryList(QDir::Files), QStringList());
        QCOMPARE(boxes.count(), 0);
    }

    void rejectedAlbumOrder_data() {
        QTest::addColumn<QString>("sorting");
        QTest::addColumn<QStringList>("expected");
        const QStringList names{"R0.jpg", "r1.jpg", "r2.jpg", "r3.jpg"};
        // The photos are dated 100 (r2), 200 (r3), 300 (r1) and 400 (R0) seconds back, so newest
        // first gives r2, r3, r1, R0.
        QTest::newRow("creation date, newest first")
            << "创建日期排序" << QStringList{"r2.jpg", "r3.jpg", "r1.jpg", "R0.jpg"};
        QTest::newRow("folder order") << "编号排序" << names;
        // Hashes the keys, so the file R0.JPG counts as R0.jpg.
        QTest::newRow("md5 of the name") << "固定规则乱序" << byMd5(names);
    }
    void rejectedAlbumOrder() {
        QFETCH(QString, sorting);
        QFETCH(QStringList, expected);
        // Created in none of the expected orders, so an unsorted folder listing is unlikely to
        // pass by chance.
        const QString base = makeOrder({{"汰片", {"r3.jpg", "r1.jpg", "R0.JPG", "r2.jpg"}}});
        age(base + "汰片/r1.jpg", 300);
        age(base + "汰片/r2.jpg", 100);
        age(base + "汰片/r3.jpg", 200);
        age(base + "汰片/R0.JPG", 400);
        Config::taipianSorting = sorting;

        store()->importImage(UNUSED);
        QCOMPARE(namesOf(store()->getCurrentList()), expected);
        // A second load of the same folder must give the same order again, not one that builds on
        // the list already in memory.
        store()->importImage(UNUSED);
        QCOMPARE(namesOf(store()->getCurrentList()), expected);
    }

    // A move stamps the file with the time of the move, so the photo just rejected is
    // the first of the rejected album ordered by date.
    void justRejectedComesFirstByDate() {
        const QString base = makeOrder({{"成品", {"new.jpg"}}, {"汰片", {"old1.jpg", "old2.jpg"}}});
        // All three photos are dated an hour back, new.jpg included. It can come first only
        // because the move gives it a fresh time; without the stamp it would be as old as the
        // others.
        for (const QString& path : {base + "成品/new.jpg", base + "汰片/old1.jpg", base + "汰片/old2.jpg"})
            age(path, 3600);
        Config::taipianSorting = QStringLiteral("创建日期排序");
        store()->importImage(SELE);
        QCOMPARE(store()->fineImageToDeleted({"new.jpg"}), QStringList{"new.jpg"});
        store()->importImage(UNUSED);
        QCOMPARE(store()->getCurrentList().first().getName(), QStringLiteral("new.jpg"));
    }

    void shuffleLeavesRejectedListsAlone() {
        QStringList many, rejected;
        for (int i = 0; i < 20; ++i)
            many << QStringLiteral("p%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        for (int i = 0; i < 12; ++i)
            rejected << QStringLiteral("r%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        makeOrder({{"照片", many}, {"成品", {"only.jpg"}}, {"汰片", rejected}, {"设计汰片", rejected}});
        // Together with photoMode "0" this asks for a random order on loading.
        Config::photoSort = 2;
        Config::photoMode = QStringLiteral("0");

        store()->importImage(All);
        const QStringList raw = namesOf(store()->getCurrentList());
        // With 20 photos there are about 2.4 * 10^18 orders, so a shuffle that happens to return
        // the original one is no practical concern.
        QVERIFY(raw != many);
        QStringList sorted = raw;
        // Sorting the shuffled names must give back the full list, which shows that no photo was
        // lost or doubled. The numbers have two digits, p00 to p19, so plain text order equals
        // number order.
        sorted.sort();
        QCOMPARE(sorted, many);
        QCOMPARE(namesOf(store()->getSeleImages()), QStringList{"only.jpg"});
        store()->setType(UNUSED, SeleAll);
        // Checked for both rejected albums: each still has its name order although the raw album
        // was shuffled by the same load.
        QCOMPARE(namesOf(store()->getCurrentList()), rejected);
        store()->setType(DESIGNDELETED, SeleAll);
        QCOMPARE(namesOf(store()->getCurrentList()), rejected);

        // The filter lists are shuffled too, and stay permutations of themselves.
        store()->setSeleUnusedImages(records(many, SELE));
        store()->shuffleLists();
        store()->setType(SELE, SeleUnused);
        sorted = namesOf(store()->getCurrentSubList(SeleUnused));
        // Only the content is checked for the filter list, by the same sort and compare as for the
        // raw album above.
        sorted.sort();
        QCOMPARE(sorted, many);
    }

    // The fixed-rule order depends on the names only: two loads agree in every list.
    void fixedRuleOrderIsStable() {
        const QStringList raw{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
        const QStringList design{"d1.jpg", "d2.jpg", "d3.jpg", "D4.JPG"};
        makeOrder({{"照片", raw}, {"成品", raw.mid(0, 4)}, {"设计", design}});
        Config::photoSort = 2;
        // Mode "2" selects the order by the hash of the name in place of a random one.
        Config::photoMode = QStringLiteral("2");

        store()->importImage(DESIGN);
        // D4.JPG on disk is hashed under its key D4.jpg. Using the disk name here would give
        // another hash and perhaps another place in the list.
        const QStringList designOrder = byMd5({"d1.jpg", "d2.jpg", "d3.jpg", "D4.jpg"});
        QCOMPARE(namesOf(store()->getCurrentList()), designOrder);
        // The position must be set after the sort; otherwise the current photo would be the one
        // that came first by name.
        QCOMPARE(store()->getCurrentImage().getName(), designOrder.first());
        QCOMPARE(namesOf(store()->getSeleImages()), byMd5(raw.mid(0, 4)));
        store()->setType(All, SeleAll);
        const QStringList first = namesOf(store()->getCurrentList());
        QCOMPARE(first, byMd5(raw));

        // Reads everything from disk again. A random order would almost surely differ here, with
        // 720 ways to arrange six photos.
        store()->importImage(All);
        QCOMPARE(namesOf(store()->getCurrentList()), first);
    }

    // The filter lists take the same order on a load; a direct call orders every list
    // again and puts the position on the first photo.
    void fixedRuleOrderCoversFilterLists() {
        const QStringList fine{"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
        QStringList reversed = fine;
        std::reverse(reversed.begin(), reversed.end());
        makeOrder({{"成品", fine}});
        Config::photoSort = 2;
        Config::photoMode = QStringLiteral("2");
        // The filter lists are set before the load and in reverse order, so the load has to keep
        // them and also sort them.
        store()->setSeleUnusedImages(records(reversed, SELE));
        store()->setSeleUsedImages(records(reversed.mid(0, 3), SELE));

        store()->importImage(SELE);
        QCOMPARE(namesOf(store()->getCurrentSubList(SeleUnused)), byMd5(fine));
        QCOMPARE(namesOf(store()->getCurrentSubList(SeleUsed)), byMd5(reversed.mid(0, 3)));

        // getSeleImages returns a reference, so this assignment replaces the store's own list and
        // undoes the order that the load produced.
        store()->getSeleImages() = records(reversed, SELE);
        // Moves off the first photo, so that the return to the start made by fixedRuleOrder can be
        // seen.
        store()->setCurrentIndex(3, SeleAll);
        store()->fixedRuleOrder();
        QCOMPARE(namesOf(store()->getSeleImages()), byMd5(fine));
        QCOMPARE(store()->getCurrentImage().getName(), byMd5(fine).first());
    }

    void sortByUseCount_data() {
        QTest::addColumn<QStringList>("uses");
        QTest::addColumn<QStringList>("expected");
        // The counts are 1, 3, 0 and 3 for a, b, c and d. b and d tie at 3 and stay in that order,
        // then come a with 1 and c with 0.
        QTest::newRow("1 3 0 3") << QStringList{"用1", "用1用2用3", "", "用2用4用5"}
                                 << QStringList{"b.jpg", "d.jpg", "a.jpg", "c.jpg"};
        // Equal counts must leave the list as it is, which requires a stable sort.
        QTest::newRow("all equal keep order")
            << QStringList{"用1", "用2", "用3", "用4"} << QStringList{"a.jpg", "b.jpg", "c.jpg", "d.jpg"};
        QTest::newRow("ascending reversed") << QStringList{"", "用1", "用1用2", "用1用2用3"}
                                            << QStringList{"d.jpg", "c.jpg", "b.jpg", "a.jpg"};
    }
    void sortByUseCount() {
        QFETCH(QStringList, uses);
        QFETCH(QStringList, expected);
        makeOrder({{"成品", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}}});
        store()->importImage(SELE);
        // A reference into the store, not a copy: the marks set through it are the ones that
        // sortSeleByUseCount reads. They are set after the load, which builds the records from the
        // folder.
        QList<Image>& fine = store()->getSeleImages();
        for (int i = 0; i < uses.size(); ++i)
            fine[i].setUses(uses.at(i));
        store()->sortSeleByUseCount();
        QCOMPARE(namesOf(store()->getSeleImages()), expected);
    }

    // The photo numbers (finished and rejected) are what the folders hold, counted in the
    // store's lists: the share is not asked for them, and a move keeps them right without
    // a listing. Beside the photos each folder holds what is no photo.
    void photoNumbersFromTheLists_data() {
        QTest::addColumn<QStringList>("fine");      // photos in 成品
        QTest::addColumn<QStringList>("rejected");  // photos in 汰片
        QTest::addColumn<QStringList>("extras");    // in each folder beside them: no photo
        QTest::addColumn<QStringList>("moved");     // then moved from 成品 to 汰片

        QTest::newRow("photos only") << QStringList{"a.jpg", "B.JPG", "c.Jpg"} << QStringList{"r.jpg"}
                                     << QStringList() << QStringList{"a.jpg"};
        QTest::newRow("a link to a photo") << QStringList{"a.jpg", "b.jpg"} << QStringList{"r.jpg"}
                                           << QStringList{"link:linked.jpg"} << QStringList{"b.jpg"};
        // Both names start with a dot and are therefore hidden. The second one also ends in .jpg,
        // so the suffix alone would not keep it out.
        QTest::newRow("a temporary of a write")
            << QStringList{"a.jpg"} << QStringList() << QStringList{".a.jpg.saving1f", ".x.jpg"}
            << QStringList{"a.jpg"};
        QTest::newRow("a folder and other files")
            << QStringList{"a.jpg", "b.jpg"} << QStringList{"r1.jpg", "r2.jpg"}
            << QStringList{"dir:d.jpg", "notes.txt", "a.jpeg"} << QStringList{"a.jpg", "b.jpg"};
        // With no finished photo to point at, the link leads to gone.jpg, which does not exist.
        // The list of photos to move is empty too, so the move must cope with no names.
        QTest::newRow("empty albums")
            << QStringList() << QStringList() << QStringList{"link:x.jpg"} << QStringList();
    }
    void photoNumbersFromTheLists() {
        QFETCH(QStringList, fine);
        QFETCH(QStringList, rejected);
        QFETCH(QStringList, extras);
        QFETCH(QStringList, moved);
        const QString base = makeOrder({{"成品", fine}, {"汰片", rejected}});
        for (const QString& folder : {base + "成品/", base + "汰片/"}) {
            for (const QString& extra : extras) {
                // The prefix says what to create and is cut off to get the name: 5 characters for
                // "link:", 4 for "dir:". The target is looked for in the same folder, so in 汰片 the
                // link to a.jpg leads nowhere while in 成品 it leads to a photo.
                if (extra.startsWith("link:"))
                    QVERIFY(QFile::link(folder + fine.value(0, "gone.jpg"), folder + extra.mid(5)));
                else if (extra.startsWith("dir:"))
                    QVERIFY(QDir().mkpath(folder + extra.mid(4)));
                else
                    QVERIFY(writeText(folder + extra, "x"));
            }
        }
        store()->importImage(SELE);

        // Only the two counts stand between watch and stop, so a recorded call can come from them
        // alone. The values are kept and compared afterwards.
        ShareCalls::watch(base);
        const int fineCount = store()->fineFileCount();
        const int rejectedCount = store()->unusedFileCount();
        ShareCalls::stop();
        QVERIFY2(ShareCalls::count() == 0, qPrintable(ShareCalls::log().join('\n')));
        QCOMPARE(fineCount, fine.size());
        QCOMPARE(rejectedCount, rejected.size());

        // Moves take keys, so the disk names are given the lower-case suffix first.
        QStringList keys;
        for (const QString& name : moved)
            keys << FileOperation::fileNameLowerSuffix(name);
        QCOMPARE(store()->fineImageToDeleted(keys), keys);
        // Watched again after the move: the new numbers must come from lists that the move itself
        // has updated, since no listing took place in between.
        ShareCalls::watch(base);
        QCOMPARE(store()->fineFileCount(), fine.size() - moved.size());
        QCOMPARE(store()->unusedFileCount(), rejected.size() + moved.size());
        ShareCalls::stop();
        QCOMPARE(ShareCalls::count(), 0);
        // The moved photos are in the rejected list as they are in its folder.
        for (const QString& key : qAsConst(keys))
            QCOMPARE(store()->findInAlbum(key, UNUSED).getName(), key);
        // And a listing finds the same.
        store()->importImage(UNUSED);
        QCOMPARE(store()->fineFileCount(), fine.size() - moved.size());
        QCOMPARE(store()->unusedFileCount(), rejected.size() + moved.size());
    }

    // ------------------------------------------------------------ position

    void steppingWrapsAround() {
        makeOrder({{"照片", {"a.jpg", "b.jpg", "c.jpg"}}, {"设计", {"solo.jpg"}}});
        store()->importImage(All);
        QVERIFY(store()->isFirst());
        store()->next();
        store()->next();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("c.jpg"));
        QVERIFY(store()->isLast());
        store()->next();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("a.jpg"));
        store()->previous();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("c.jpg"));
        store()->first();
        QCOMPARE(store()->getCurrentIndex(), 0);
        store()->last();
        QCOMPARE(store()->getCurrentIndex(), 2);

        // The slide show ends back on its start photo.
        const QString start = store()->getCurrentImage().getName();
        // Each call steps forward and then tells whether the photo reached is the start. From
        // c.jpg the steps lead to a.jpg, b.jpg and c.jpg, so only the third answers true.
        QCOMPARE(store()->nextIsStart(start), false);
        QCOMPARE(store()->nextIsStart(start), false);
        QCOMPARE(store()->nextIsStart(start), true);

        // The current record is changed in place through the position.
        store()->getIterator()->setRemark(QStringLiteral("已有1个标注"));
        QCOMPARE(store()->getCurrentList().at(2).getRemark(), QStringLiteral("已有1个标注"));

        store()->setType(DESIGN, SeleAll);
        // With a single photo, a step in either direction wraps onto the photo itself, which is
        // both first and last.
        store()->next();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("solo.jpg"));
        store()->previous();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("solo.jpg"));
        QVERIFY(store()->isFirst() && store()->isLast());
    }

    void emptyAlbumAndEndPosition() {
        makeOrder({{"照片", {"a.jpg", "b.jpg"}}});
        // The rejected album is empty here, so there is no current photo: stepping must do nothing
        // and the index is -1.
        store()->importImage(UNUSED);
        store()->next();
        store()->previous();
        QVERIFY(store()->isFirst());
        QVERIFY(store()->isLast());
        // True on an empty album, so a slide show that runs until this answers true comes to an
        // end at once.
        QVERIFY(store()->nextIsStart(QStringLiteral("x")));
        QVERIFY(!store()->getIterator());
        QCOMPARE(store()->getCurrentIndex(), -1);

        store()->setType(All, SeleAll);
        // The album holds two photos, so 2 is one past the last index. The store accepts it as a
        // position without a photo.
        store()->setCurrentIndex(2, SeleAll);  // the end: no current photo
        QVERIFY(!store()->getIterator());
        QCOMPARE(store()->getCurrentIndex(), -1);
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral(""));
        // A step from the end position leads to the first photo, just as a step from the last
        // photo does.
        store()->next();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("a.jpg"));
        store()->setCurrentIndex(-1, SeleAll);  // what a view passes after losing its photo
        QCOMPARE(store()->getCurrentIndex(), 0);
    }

    // The finished album shown through a filter: the position lies in the filter's
    // list and steps within it.
    void filterListsAndSetIterator() {
        makeOrder({{"成品", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}}});
        // Loads with the raw album as the current one, so setIterator below has to switch to the
        // finished album by itself.
        store()->importImage(All);
        store()->setSeleUsedImages(records({"b.jpg", "d.jpg"}, SELE));
        store()->setSeleUnusedImages(records({"a.jpg", "c.jpg"}, SELE));
        QCOMPARE(store()->seleSubCount(SeleUsed), 2);
        // An unknown filter number counts as an empty list.
        QCOMPARE(store()->seleSubCount(7), 0);

        QVERIFY(store()->setIterator(QStringLiteral("c.jpg"), SeleUnused));
        QCOMPARE(store()->getType(), SELE);
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("c.jpg"));
        // The index is the place within the filter: c.jpg is at 1 in {a.jpg, c.jpg}, though it is
        // at 2 in the whole album.
        QCOMPARE(store()->getCurrentIndex(), 1);
        QVERIFY(store()->isLast());
        store()->next();
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("a.jpg"));

        // A name that is not found gives false and must leave the position where it was, which the
        // next line checks.
        QVERIFY(!store()->setIterator(QStringLiteral("zz.jpg"), SeleAll));
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("a.jpg"));

        store()->setCurrentIndex(1, SeleUsed);
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("d.jpg"));
        store()->setCurrentIndex(0, 9);  // no such filter: nothing changes
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("d.jpg"));
        QCOMPARE(store()->iteratorAt(0, SeleUsed)->getName(), QStringLiteral("b.jpg"));
        // Index 4 is one past the end of the four photos, so the iterator is invalid and tests as
        // false.
        QVERIFY(!store()->iteratorAt(4, SeleAll));
        QCOMPARE(store()->findImage(QStringLiteral("b.jpg")).getType(), int(SELE));
    }

    // ------------------------------------------------------------ moves

    void moves_data() {
        // These rows serve several tests through small wrapper functions. Each row names the
        // operation, the album to load, the two folders, and the text shown when p2.jpg cannot be
        // moved; a test that fails a move with another name must adapt that text.
        QTest::addColumn<int>("op");
        QTest::addColumn<int>("sourceAlbum");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("failure");
        QTest::newRow("成品 to 汰片") << int(FineToDeleted) << int(SELE) << "成品"
                                      << "汰片"
                                      << "成品p2.jpg移至汰片失败，请检查是否有其他软件使用";
        QTest::newRow("full screen 成品 to 汰片") << int(FullScreenFineToDeleted) << int(SELE) << "成品"
                                                  << "汰片"
                                                  << "成品p2.jpg移至汰片失败，请检查是否有其他软件使用";
        QTest::newRow("汰片 to 成品") << int(DeletedToFine) << int(UNUSED) << "汰片"
                                      << "成品"
                                      << "汰片p2.jpg移至成品失败";
        QTest::newRow("设计汰片 to 设计") << int(DeletedDesignToDesign) << int(DESIGNDELETED) << "设计汰片"
                                          << "设计"
                                          << "设计汰片p2.jpg移至设计失败";
        QTest::newRow("设计 to 设计汰片") << int(DesignToDeleted) << int(DESIGN) << "设计"
                                          << "设计汰片"
                                          << "设计p2.jpg移至设计汰片失败";
    }

    // Qt Test finds the rows by the name of the test plus _data, so each test that uses the shared
    // table needs a wrapper of its own.
    void moveSucceeds_data() { moves_data(); }
    void moveSucceeds() {
        QFETCH(int, op);
        QFETCH(int, sourceAlbum);
        QFETCH(QString, source);
        QFETCH(QString, target);
        const QString base = makeOrder({{source, {"p1.jpg", "p2.jpg", "P3.JPG"}}, {target, {"other.jpg"}}});
        // Dated two hours back, so a recent time on the moved file can only come from the move.
        for (const char* name : {"p1.jpg", "p2.jpg", "P3.JPG"})
            age(base + source + "/" + name, 7200);
        store()->importImage(sourceAlbum);

        BoxRecorder boxes;
        // Two seconds of slack, because a file system may store times more coarsely than the clock
        // reads them.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
        // ghost.jpg is in no album. It is skipped without a message box and is missing from the
        // answer, while the names around it are still moved.
        QCOMPARE(runMove(op, {"p1.jpg", "ghost.jpg", "P3.jpg"}), QStringList({"p1.jpg", "P3.jpg"}));
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList{"p2.jpg"});
        QCOMPARE(QDir(base + source).entryList(QDir::Files), QStringList{"p2.jpg"});
        // QDir::Name without IgnoreCase puts capitals before small letters, so P3.JPG comes before
        // other.jpg.
        QCOMPARE(QDir(base + target).entryList(QDir::Files, QDir::Name),
                 QStringList({"P3.JPG", "other.jpg", "p1.jpg"}));
        QVERIFY(QFileInfo(base + target + "/p1.jpg").lastModified() >= before);
        QVERIFY(QFileInfo(base + target + "/P3.JPG").lastModified() >= before);
        // Only this operation informs the web service, once for the whole batch. The request
        // arrives later through the event loop, so QTRY_COMPARE keeps checking for a while where a
        // plain comparison could be too early.
        if (op == DesignToDeleted)
            QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
    }

    // A folder standing where the file must go: the move fails, says so, and neither
    // the original nor anything already in the target folder is touched.
    void moveFailsWithFolderAtTarget_data() { moves_data(); }
    void moveFailsWithFolderAtTarget() {
        QFETCH(int, op);
        QFETCH(int, sourceAlbum);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, failure);
        const QString base = makeOrder({{source, {"p1.jpg", "p2.jpg"}}, {target, {}}});
        // Creates a folder named p2.jpg with a file inside, so the photo's place is taken by
        // something that a move must not replace.
        QVERIFY(writeText(base + target + "/p2.jpg/keep.txt", "customer data"));
        const QByteArray original = readAll(base + source + "/p2.jpg");
        store()->importImage(sourceAlbum);

        BoxRecorder boxes;
        QCOMPARE(runMove(op, {"p2.jpg"}), QStringList());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("警告"));
        // Compared in full: this failure shows just the plain text, whereas the twin cases below
        // add the two file paths to it.
        QCOMPARE(boxes.last().text, failure);
        QCOMPARE(boxes.last().icon, QMessageBox::Information);
        QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Yes));
        QCOMPARE(readAll(base + source + "/p2.jpg"), original);
        QCOMPARE(readAll(base + target + "/p2.jpg/keep.txt"), QByteArray("customer data"));
        // A photo whose move failed keeps its record, so the list goes on matching the source
        // folder.
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList({"p1.jpg", "p2.jpg"}));
        // The web service hears of a design delete even when nothing moved.
        if (op == DesignToDeleted)
            QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
    }

    // The photo vanished from "成品" behind the store's back while an older copy lies in
    // "汰片": the move fails, and the copy in the target folder is kept.
    void failedMoveKeepsPhotoInTarget() {
        const QString base = makeOrder({{"成品", {"gone.jpg"}}, {"汰片", {}}});
        store()->importImage(SELE);
        // Removed after the load, so the store still lists a photo that its folder no longer has.
        QVERIFY(QFile::remove(base + "成品/gone.jpg"));
        QVERIFY(writeText(base + "汰片/gone.jpg", "older copy"));
        BoxRecorder boxes;
        QCOMPARE(store()->fineImageToDeleted({"gone.jpg"}), QStringList());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(readAll(base + "汰片/gone.jpg"), QByteArray("older copy"));
        // The record stays even though the file is gone: a failed move does not take anything out
        // of the list.
        QCOMPARE(namesOf(store()->getSeleImages()), QStringList{"gone.jpg"});
    }

    // A case-sensitive disk may hold two different photos whose names differ only in
    // letter case, one in each album (or the same name with other bytes): every move
    // refuses, the box names both files, and both photos stay as they were.
    void twinsSurviveEveryMove_data() { moves_data(); }
    void twinsSurviveEveryMove() {
        QFETCH(int, op);
        QFETCH(int, sourceAlbum);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, failure);
        const QString base = makeOrder({{source, {}}, {target, {}}});
        // Two kinds of clash are set up: p2.jpg meets P2.JPG, whose name differs in letter case,
        // and p3.jpg meets a file of exactly the same name with other content.
        QVERIFY(writeText(base + source + "/p2.jpg", "moving photo"));
        QVERIFY(writeText(base + target + "/P2.JPG", "twin photo"));
        QVERIFY(writeText(base + source + "/p3.jpg", "second photo"));
        QVERIFY(writeText(base + target + "/p3.jpg", "namesake"));
        store()->importImage(sourceAlbum);

        BoxRecorder boxes;
        QCOMPARE(runMove(op, {"p2.jpg", "p3.jpg"}), QStringList());
        // One box for each refused photo: the first failure does not end the batch.
        QCOMPARE(boxes.count(), 2);
        const QString first = boxes.shown().at(0).text;
        // The failure text of the row is written for p2.jpg, so it fits the first box only. For
        // the second box just the path of the blocking file is checked.
        QVERIFY2(first.startsWith(failure) && first.contains(base + source + "/p2.jpg") &&
                     first.contains(base + target + "/P2.JPG"),
                 qPrintable(first));
        QVERIFY2(boxes.shown().at(1).text.contains(base + target + "/p3.jpg"),
                 qPrintable(boxes.shown().at(1).text));
        QCOMPARE(readAll(base + source + "/p2.jpg"), QByteArray("moving photo"));
        QCOMPARE(readAll(base + target + "/P2.JPG"), QByteArray("twin photo"));
        QCOMPARE(readAll(base + source + "/p3.jpg"), QByteArray("second photo"));
        QCOMPARE(readAll(base + target + "/p3.jpg"), QByteArray("namesake"));
        // Hidden files are included so that a temporary file left by a broken-off move would be
        // noticed. The two expected are P2.JPG and p3.jpg.
        QCOMPARE(QDir(base + target).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList({"p2.jpg", "p3.jpg"}));
        if (op == DesignToDeleted)
            QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
    }

    // Two photos whose names differ only in letter case go in one batch: the first moves,
    // and for the second the photo the batch has just put there is the twin it must not
    // overwrite. The batch lists each folder once and keeps its listing up to date.
    void twinMovedByTheSameBatch_data() { moves_data(); }
    void twinMovedByTheSameBatch() {
        QFETCH(int, op);
        QFETCH(int, sourceAlbum);
        QFETCH(QString, source);
        QFETCH(QString, target);
        QFETCH(QString, failure);
        const QString base = makeOrder({{source, {}}, {target, {}}});
        QVERIFY(writeText(base + source + "/p2.jpg", "first photo"));
        QVERIFY(writeText(base + source + "/P2.jpg", "second photo"));
        store()->importImage(sourceAlbum);
        // Both photos have the suffix .jpg, so their keys p2.jpg and P2.jpg differ and they stay
        // two records. This is unlike y.jpg and y.JPG, which share one key.
        QCOMPARE(store()->getCurrentList().size(), 2);

        BoxRecorder boxes;
        // The order of the names decides which photo wins. When P2.jpg has its turn, the target
        // already holds p2.jpg, which was not there when the batch began.
        QCOMPARE(runMove(op, {"p2.jpg", "P2.jpg"}), QStringList{"p2.jpg"});
        QCOMPARE(boxes.count(), 1);
        const QString text = boxes.last().text;
        // The text in the row speaks of p2.jpg, but here P2.jpg is the photo that fails, so the
        // name is exchanged before comparing. The box must also give the path of the photo and of
        // its twin.
        QVERIFY2(text.startsWith(failure.replace("p2.jpg", "P2.jpg")) &&
                     text.contains(base + source + "/P2.jpg") && text.contains(base + target + "/p2.jpg"),
                 qPrintable(text));
        QCOMPARE(readAll(base + target + "/p2.jpg"), QByteArray("first photo"));
        QCOMPARE(readAll(base + source + "/P2.jpg"), QByteArray("second photo"));
        QCOMPARE(QDir(base + target).entryList(QDir::Files | QDir::Hidden), QStringList{"p2.jpg"});
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList{"P2.jpg"});
        if (op == DesignToDeleted)
            QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
    }

    // The same photo (same bytes) already lying in the target under another case, as a move
    // cut off once the photo stood at the target leaves it: the copy is not this move's work,
    // so both stay, for the user to settle, and the move says it failed.
    void moveLeavesSameBytesOfAnotherCase() {
        const QString base = makeOrder({{"成品", {}}, {"汰片", {}}});
        QVERIFY(writeText(base + "成品/IMG_2.JPG", "photo"));
        QVERIFY(writeText(base + "汰片/IMG_2.jpg", "photo"));
        store()->importImage(SELE);
        BoxRecorder boxes;
        // The key IMG_2.jpg stands for the file IMG_2.JPG in the source, while the target holds a
        // file spelled like the key. Equal bytes are no reason to drop either of them.
        QCOMPARE(store()->fineImageToDeleted({"IMG_2.jpg"}), QStringList());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(QDir(base + "汰片").entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_2.jpg"});
        QCOMPARE(QDir(base + "成品").entryList(QDir::Files | QDir::Hidden), QStringList{"IMG_2.JPG"});
        QCOMPARE(readAll(base + "成品/IMG_2.JPG"), QByteArray("photo"));
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList{"IMG_2.jpg"});
    }

    // The unused filter list follows the finished album, only for photos really moved.
    void fineMoveKeepsUnusedListInStep() {
        const QString base = makeOrder({{"成品", {"a.jpg", "b.jpg", "c.jpg"}}, {"汰片", {}}});
        // A folder named c.jpg in the target makes the move of c.jpg fail, while that of a.jpg
        // succeeds.
        QVERIFY(QDir().mkpath(base + "汰片/c.jpg"));
        store()->importImage(SELE);
        store()->setSeleUsedImages(records({"b.jpg"}, SELE));
        store()->setSeleUnusedImages(records({"a.jpg", "c.jpg"}, SELE));
        BoxRecorder boxes;
        QCOMPARE(store()->fineImageToDeleted({"a.jpg", "c.jpg"}), QStringList{"a.jpg"});
        // Only a.jpg has left the unused list. c.jpg was asked for too but did not move, so it
        // stays here as it does in the finished album.
        QCOMPARE(namesOf(store()->getCurrentSubList(SeleUnused)), QStringList{"c.jpg"});
        QCOMPARE(namesOf(store()->getCurrentSubList(SeleUsed)), QStringList{"b.jpg"});
        QCOMPARE(namesOf(store()->getSeleImages()), QStringList({"b.jpg", "c.jpg"}));
    }

    // An ordinary move keeps the current photo current, whichever photos go.
    void positionFollowsRemovals() {
        makeOrder({{"成品", {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}}, {"汰片", {}}});
        store()->importImage(SELE);
        store()->setCurrentIndex(2, SeleAll);
        // a.jpg lies before the current photo and d.jpg behind it. Losing a.jpg shifts c.jpg from
        // index 2 to 1, so the position has to follow the photo and not the number.
        QCOMPARE(store()->fineImageToDeleted({"a.jpg", "d.jpg"}), QStringList({"a.jpg", "d.jpg"}));
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("c.jpg"));
        QCOMPARE(store()->getCurrentIndex(), 1);
        // The current photo itself: the one that followed takes its place.
        store()->setCurrentIndex(0, SeleAll);
        QCOMPARE(store()->fineImageToDeleted({"b.jpg"}), QStringList{"b.jpg"});
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("c.jpg"));
    }

    // The full-screen view moves its current photo and then steps on.
    void fullScreenMoveOfCurrent_data() {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("afterNext");
        // Once c.jpg is gone, d.jpg holds index 2. If the position stayed there, the step after
        // the move would skip to e.jpg, so it has to rest on the photo before.
        QTest::newRow("middle photo") << 2 << int(SeleAll) << "d.jpg";
        // b.jpg takes index 0 when a.jpg goes. The position must not be on it, or the next step
        // would lead to c.jpg and b.jpg would never be shown.
        QTest::newRow("first photo") << 0 << int(SeleAll) << "b.jpg";
        // The view turns back from the first photo to the last one.
        QTest::newRow("last photo") << 4 << int(SeleAll) << "a.jpg";
        // The unused view holds a.jpg, c.jpg and e.jpg, so index 1 is c.jpg and the photo after it
        // is e.jpg, not d.jpg as in the whole album.
        QTest::newRow("middle of the unused view") << 1 << int(SeleUnused) << "e.jpg";
    }
    void fullScreenMoveOfCurrent() {
        QFETCH(int, current);
        QFETCH(int, filter);
        QFETCH(QString, afterNext);
        makeOrder({{"成品", {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}}, {"汰片", {}}});
        store()->importImage(SELE);
        store()->setSeleUnusedImages(records({"a.jpg", "c.jpg", "e.jpg"}, SELE));
        store()->setType(SELE, filter);
        store()->setCurrentIndex(current, filter);
        // The name is read from the position, so the test moves exactly the photo that the view
        // shows.
        const QString moving = store()->getCurrentImage().getName();
        const int sizeBefore = store()->getCurrentSubList(filter).size();

        QCOMPARE(store()->fullScreenViewfineImageToDeleted({moving}), QStringList{moving});
        QCOMPARE(store()->getCurrentSubList(filter).size(), sizeBefore - 1);
        // When the last photo goes, the position must rest on the new last one; the step that
        // follows then wraps round to a.jpg.
        if (current == sizeBefore - 1)
            QVERIFY(store()->isLast());
        store()->next();
        QCOMPARE(store()->getCurrentImage().getName(), afterNext);
    }

    void movingTheLastPhotoOfAnAlbum_data() {
        QTest::addColumn<int>("op");
        // Both ways of moving run the same checks, because they place the position differently
        // after a removal.
        QTest::newRow("ordinary") << int(FineToDeleted);
        QTest::newRow("full screen") << int(FullScreenFineToDeleted);
    }
    void movingTheLastPhotoOfAnAlbum() {
        QFETCH(int, op);
        const QString base = makeOrder({{"成品", {"only.jpg"}}, {"汰片", {}}});
        store()->importImage(SELE);
        QCOMPARE(runMove(op, {"only.jpg"}), QStringList{"only.jpg"});
        QVERIFY(QFileInfo(base + "汰片/only.jpg").isFile());
        QCOMPARE(store()->seleCount(), 0);
        // With the list empty there is no photo to fall back on, so the iterator must be invalid
        // and not point at the removed record.
        QVERIFY(!store()->getIterator());
        QCOMPARE(store()->getCurrentIndex(), -1);
        // Stepping through the emptied album must change nothing. It then counts as first and last
        // at once, and the current photo is a record with an empty name.
        store()->next();
        store()->previous();
        QVERIFY(store()->isFirst() && store()->isLast());
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral(""));
    }

    // ------------------------------------------------------------ design delete notice

    void deleteDesignImagePostsNotice() {
        // The & in the first name separates fields in an encoded form, so it has to be escaped
        // when it is sent. If it were not, the field with the names would end after 婚纱.
        const QString base = makeOrder({{"设计", {"婚纱&1.jpg", "d2.JPG", "d3.jpg"}}});
        // Each of these values is different, so a field filled from the wrong setting is caught
        // below.
        Config::managerId = QStringLiteral("5501");
        Config::companyId = QStringLiteral("301");
        Config::shopId = QStringLiteral("12");
        Config::orderId = QStringLiteral("9001");
        Config::orderPhotoId = QStringLiteral("88001");
        Config::orderSampleInfoId = QStringLiteral("77");
        store()->importImage(DESIGN);

        QCOMPARE(store()->deleteDesignImage({"婚纱&1.jpg", "d2.jpg", "nothere.jpg"}),
                 QStringList({"婚纱&1.jpg", "d2.jpg"}));
        QVERIFY(QFileInfo(base + "设计汰片/婚纱&1.jpg").isFile());
        QVERIFY(QFileInfo(base + "设计汰片/d2.JPG").isFile());
        QCOMPARE(namesOf(store()->getDesignImages()), QStringList{"d3.jpg"});

        QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 1);
        const standin::Request r = m_standin->server().requests("del_photo").first();
        QCOMPARE(r.g, QStringLiteral("ZembrakplusXYe"));
        QCOMPARE(r.m, QStringLiteral("Ordernew"));
        // The list comparison fixes the order of the fields as well as their names.
        QCOMPARE(r.fieldNames(), QStringList({"uid", "companyid", "shopid", "imgs_name", "orderid",
                                              "order_photo_id", "order_sample_infoid", "version", "token"}));
        QCOMPARE(r.field("uid"), QStringLiteral("5501"));
        QCOMPARE(r.field("companyid"), QStringLiteral("301"));
        QCOMPARE(r.field("shopid"), QStringLiteral("12"));
        // Names are joined with commas as keys, so d2.JPG is reported as d2.jpg. nothere.jpg did
        // not move and is left out.
        QCOMPARE(r.field("imgs_name"), QStringLiteral("婚纱&1.jpg,d2.jpg"));
        QCOMPARE(r.field("orderid"), QStringLiteral("9001"));
        QCOMPARE(r.field("order_photo_id"), QStringLiteral("88001"));
        QCOMPARE(r.field("order_sample_infoid"), QStringLiteral("77"));
        QCOMPARE(r.field("version"), Config::version);
        QCOMPARE(r.field("token"), Config::token);

        // Nothing moved: the web service is told all the same, with no names.
        BoxRecorder boxes;
        QCOMPARE(store()->deleteDesignImage({"nothere.jpg"}), QStringList());
        QTRY_COMPARE(m_standin->server().requests("del_photo").size(), 2);
        const standin::Request empty = m_standin->server().requests("del_photo").last();
        // Reading the value alone may not tell an empty field from an absent one, so its presence
        // is checked first.
        QVERIFY(empty.hasField("imgs_name"));
        QCOMPARE(empty.field("imgs_name"), QStringLiteral(""));
        QCOMPARE(boxes.count(), 0);
    }

    // ------------------------------------------------------------ deleting raw photos

    void deleteImageRemovesPhotoAndThumbnails() {
        // The photo IMG_3.JPG has its thumbnail under the key IMG_3.jpg, and only in one of the
        // three thumbnail folders. The design album holds another photo named p.jpg, which must
        // survive.
        const QString base = makeOrder({{"照片", {"p.jpg", "IMG_3.JPG", "q.jpg"}},
                                        {"thumbnail", {"p.jpg", "IMG_3.jpg"}},
                                        {"thumbnail100", {"p.jpg"}},
                                        {"thumbnail2250", {"p.jpg"}},
                                        {"设计", {"p.jpg"}},
                                        {"设计缩略图", {"p.jpg"}}});
        store()->importImage(All);
        // In name order the album is IMG_3.jpg, p.jpg, q.jpg. Both photos before the current one
        // are deleted, so its index has to drop from 2 to 0 for it to stay current.
        store()->setCurrentIndex(2, SeleAll);  // q.jpg
        BoxRecorder boxes;
        store()->deleteImage({"p.jpg", "IMG_3.jpg"});
        // No box although IMG_3.jpg has no thumbnail in two of the folders: a missing thumbnail is
        // not a failure.
        QCOMPARE(boxes.count(), 0);
        QCOMPARE(QDir(base + "照片").entryList(QDir::Files), QStringList{"q.jpg"});
        for (const char* folder : {"thumbnail", "thumbnail100", "thumbnail2250"})
            QCOMPARE(QDir(base + folder).entryList(QDir::Files), QStringList());
        QVERIFY(QFileInfo(base + "设计/p.jpg").isFile());
        QVERIFY(QFileInfo(base + "设计缩略图/p.jpg").isFile());
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList{"q.jpg"});
        QCOMPARE(store()->getCurrentImage().getName(), QStringLiteral("q.jpg"));
    }

    void deleteImageFailureKeepsRecord() {
        const QString base = makeOrder({{"照片", {"q.jpg"}}});
        store()->importImage(All);
        // Something that cannot be deleted as a file now stands where the photo was.
        QVERIFY(QFile::remove(base + "照片/q.jpg"));
        QVERIFY(writeText(base + "照片/q.jpg/inside.txt", "x"));
        BoxRecorder boxes;
        store()->deleteImage({"q.jpg"});
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().title, QStringLiteral("警告"));
        QCOMPARE(boxes.last().text, QStringLiteral("照片q.jpg删除失败，请重试"));
        // The record stays when the delete fails, so the photo is still listed and the user can
        // try again as the box asks.
        QCOMPARE(namesOf(store()->getCurrentList()), QStringList{"q.jpg"});
    }

    // ------------------------------------------------------------ upload list

    void uploadFileListUsesKeys() {
        // No load follows, and init has emptied the store, so the upload list has to come from the
        // folders themselves.
        const QString base = makeOrder({{"成品", {"B.JPG", "a.jpg"}}, {"marks", {"a.jpg"}}});
        QVERIFY(writeText(base + "marks/readme.txt", "x"));
        // The finished photos are listed by the path of their thumbnail, in name order without
        // regard to case and with the key as file name: B.JPG becomes B.jpg. The pictures in marks
        // follow, without the text file.
        QCOMPARE(store()->uploadFileList(),
                 QStringList({base + "成品缩略图/a.jpg", base + "成品缩略图/B.jpg", base + "marks/a.jpg"}));
        // Makes sure that the base itself contains 成品. Replacing that word throughout the whole
        // path would then spoil the base, and the comparison above would have failed.
        QVERIFY(base.contains(QStringLiteral("成品")));
        QVERIFY(fixtures::writeJpeg(base + "crops/B.jpg"));
        // Pictures in crops come after those in marks, so the new file is the last entry.
        QCOMPARE(store()->uploadFileList().last(), base + "crops/B.jpg");
    }

private:
    // Created once in initTestCase and kept until the test object goes, so all tests share one
    // server and init only clears its requests.
    std::unique_ptr<StandInFixture> m_standin;
    // Holds the current order only; makeOrder replaces it, and the directory is deleted together
    // with this object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Unlike the plain test of the photo record, this one needs a full application object, because
// failed moves and deletes bring up message boxes.
QTEST_MAIN(TestImageData)
#include "tst_imagedata.moc"
