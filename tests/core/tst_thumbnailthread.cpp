// The background picture jobs: each kind delivers to its named slot on the GUI thread,
// a receiver destroyed meanwhile gets nothing while the files are still written, the
// full-screen flag gates full-screen loads, the upright job turns only what needs it,
// the sheet job fills its folder, and jobs run on the pool they are given.
#include "fileoperation.h"
#include "fixtures.h"
#include "image.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "thumbnailthread.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

#include <sys/inotify.h>
#include <unistd.h>

namespace {

// Every call any receiver got, across receivers (a destroyed one must add nothing).
int g_calls = 0;

// One slot invocation as the receiver saw it. The arguments keep the slot's own parameter order,
// so the tests pick them out by position.
struct Call {
    QString slot;
    QVariantList args;
    bool onGuiThread = false;
};

// Holds a one-thread pool busy until released, so that jobs queued behind it have
// certainly not started.
class Gate : public QRunnable {
public:
    // Both semaphores are borrowed from the test and must outlive run().
    Gate(QSemaphore* entered, QSemaphore* release) : m_entered(entered), m_release(release) {}
    void run() override {
        // The order matters: the test waits on the first semaphore to know the thread is taken,
        // and only later releases the second. Swapped, the gate and the test would each wait for
        // the other.
        m_entered->release();
        m_release->acquire();
    }

private:
    QSemaphore* m_entered;
    QSemaphore* m_release;
};

// The limits are loose because JPEG is lossy: a pure red corner comes back only roughly red after
// being encoded, turned and encoded again.
bool isRed(QRgb c) {
    return qRed(c) > 170 && qGreen(c) < 90 && qBlue(c) < 90;
}

// A file that cannot be opened gives an empty array, the same as an empty file, so callers either
// check for emptiness or compare with bytes known not to be empty.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// How often each of some folders is opened itself (the kernel's open events of the folder,
// not of the files in it). Consecutive equal events may be merged by the kernel: a count is
// at most the number of opens, so a count above one is a fault for certain.
class FolderOpens {
public:
    // The descriptor is non-blocking so that counts() can drain the queue and return instead of
    // waiting for another event. The folders must exist and differ from one another: the kernel
    // gives one watch number per folder, so a repeated folder would replace its earlier entry.
    explicit FolderOpens(const QStringList& folders) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        for (const QString& folder : folders)
            m_folders.insert(::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN),
                             folder);
    }
    ~FolderOpens() { ::close(m_fd); }
    // A watch that could not be set is stored under the key -1, so one lookup tells whether any
    // folder was missed. Without this check a missed folder would look like one that was not
    // opened.
    bool watching() const { return m_fd >= 0 && !m_folders.contains(-1); }
    // The opens counted so far, by folder; "overflow" when events were lost.
    QMap<QString, int> counts() {
        // Events are read in place through a cast pointer, so the buffer needs the alignment of
        // the event structure.
        alignas(struct inotify_event) char buffer[1 << 16];
        // The kernel hands over whole events only. Once the queue is empty, the non-blocking read
        // returns -1 and ends the loop.
        for (ssize_t n; (n = ::read(m_fd, buffer, sizeof(buffer))) > 0;) {
            for (char* at = buffer; at < buffer + n;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(at);
                // Lost events get a key of their own, which makes a comparison with the expected
                // map fail instead of passing on too low a count. An event about a file inside the
                // folder carries that file's name and so has a length above zero; the folder's own
                // event has none.
                if (event->mask & IN_Q_OVERFLOW)
                    m_counts[QStringLiteral("overflow")] += 1;
                else if (event->len == 0 && (event->mask & IN_OPEN))
                    m_counts[m_folders.value(event->wd)] += 1;
                // The length covers the name together with its padding, so this step lands on the
                // next event's header.
                at += sizeof(struct inotify_event) + event->len;
            }
        }
        // The counts add up over repeated calls, since nothing resets the map.
        return m_counts;
    }

private:
    int m_fd;
    QHash<int, QString> m_folders;
    QMap<QString, int> m_counts;
};

}  // namespace

// Target for the jobs' replies. Three slots share the name updateThumbIcon and differ only in
// their parameters, so each records a label of its own; the label shows which overload a job
// really reached.
class Receiver : public QObject {
    Q_OBJECT

public:
    QList<Call> calls;

private:
    // The thread is compared inside the slot, so the record tells where the slot ran, not where
    // the job was started. The global counter rises too, because the list of calls dies with its
    // receiver.
    void record(const QString& slot, const QVariantList& args) {
        ++g_calls;
        calls.append({slot, args, QThread::currentThread() == qApp->thread()});
    }

public slots:
    // The panel's row comes before the index here, while the other two overloads begin with the
    // index. iconJobs() takes the row off first so that it can check the rest alike.
    void updateThumbIcon(int currentRow, int index, QPixmap pic, int type) {
        record(QStringLiteral("product"), {currentRow, index, pic, type});
    }
    void onFinishSaveThumb() { record(QStringLiteral("sheet"), {}); }
    void updateThumbIcon(int index, QPixmap pic) { record(QStringLiteral("template"), {index, pic}); }
    void loadFinished(QImage img, QString imgPath, bool isOriginal) {
        record(QStringLiteral("load"), {img, imgPath, isOriginal});
    }
    void updateThumbIcon(int index, QPixmap pic, int type) {
        record(QStringLiteral("photo"), {index, pic, type});
    }
    void onFinishLoadCmpImage(QImage img, int index) { record(QStringLiteral("compare"), {img, index}); }
    // Called for unturned photos as well: uprightJob() expects false together with a null picture
    // for those.
    void phototoupOneFinishSlot(bool ischange, QPixmap pic) {
        record(QStringLiteral("upright"), {ischange, pic});
    }
};

// Follows a paced upright job: records the photos it is told of and answers each as the
// case asks, by letting the job go on or by stopping it.
class Follower : public QObject {
    Q_OBJECT

public:
    // Shared with the job through pacedBy(). It must be set before the job starts, because the
    // reply to a photo uses it without a null check.
    std::shared_ptr<UprightGate> gate;
    // The default -1 matches no list size, so the follower then lets every photo go on.
    int stopAfter = -1;  // stops the job once this many photos were reported
    QStringList turned;
    int ended = 0;
    // Stays -1 until the end is told, which keeps "ended after no photo" (0) apart from "not ended
    // yet".
    int turnedBeforeEnd = -1;
    bool holding = false;  // lets nothing go on: the records of a photo wait for the service

    void uprightTurnedSlot(QString name, int degrees, QSize before) {
        Q_UNUSED(degrees);
        Q_UNUSED(before);
        // The name is added before the size is compared, so a limit of 1 stops the job at the
        // first photo.
        turned << name;
        // No answer is given here; the test calls goOn() itself when it wants the next photo.
        if (holding)
            return;
        if (turned.size() == stopAfter)
            gate->stop();
        else
            gate->goOn();
    }
    void uprightEndedSlot(std::shared_ptr<UprightGate> endedGate) {
        // A failed check returns before the count rises, so a foreign gate also leaves the waiting
        // test without its end.
        QVERIFY(endedGate == gate);
        ++ended;
        // Remembers how many photos had been reported by now. A report arriving after the end
        // would make this differ from the final list.
        turnedBeforeEnd = turned.size();
    }
};

class TestThumbnailThread : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves every test in the class and is removed with the test object;
    // newOrder() gives each case its own order folder inside it.
    QTemporaryDir m_dir;
    QString m_base;
    int m_orderNo = 0;

    // A fresh order folder with the raw and finished albums and their thumbnail folders.
    void newOrder() {
        m_base = fixtures::nextOrder(m_dir.path(), m_orderNo);
        QVERIFY(!m_base.isEmpty());
    }

    // Only describes a photo. The caller writes the file to filePath(), which depends on both the
    // name and the album set here.
    static Image photo(const QString& name, int album = All) {
        Image image;
        image.setName(name);
        image.setType(album);
        return image;
    }

    // Runs what the pool posted to the GUI thread.
    static void deliverPosted(QThreadPool& pool) {
        // Waiting comes first, so that all replies have been posted before they are handed out.
        // The wait is bounded, so a stuck job fails the test instead of hanging it.
        QVERIFY(pool.waitForDone(kHangLimitMs));
        QCoreApplication::sendPostedEvents();
    }

private slots:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        QCOMPARE(g_fullScreenOpen, false);
    }
    // Runs before every data row. A row of fullScreenLoad() can leave the flag set, and the call
    // count would otherwise carry over from the previous case.
    void init() {
        g_calls = 0;
        g_fullScreenOpen = false;
    }

    // ---- replies ----

    void iconJobs_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("slot");
        // Tells whether the 200-pixel copy on disk is expected to be made anew from the photo or
        // used as it stands.
        QTest::addColumn<bool>("rebuilt");
        QTest::newRow("product icon") << int(ThumbJobKind::ProductIconJob) << "product" << false;
        QTest::newRow("photo icon") << int(ThumbJobKind::PhotoIconJob) << "photo" << false;
        QTest::newRow("photo icon refresh") << int(ThumbJobKind::PhotoIconRefreshJob) << "photo" << true;
    }
    void iconJobs() {
        QFETCH(int, kind);
        QFETCH(QString, slot);
        QFETCH(bool, rebuilt);
        newOrder();
        const Image image = photo(QStringLiteral("a.jpg"), SELE);
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(400, 300)));
        // A stale blue 200-pixel copy: read as it is by the icon jobs, rebuilt by the refresh.
        QImage stale(200, 150, QImage::Format_RGB32);
        stale.fill(Qt::blue);
        // Quality 100 keeps the blue close to pure, so that the colour test on the icon can tell
        // where its pixels came from.
        QVERIFY(stale.save(image.thumb100Path(), "JPEG", 100));

        Receiver receiver;
        QThreadPool pool;
        // The product icon has a constructor of its own with the extra row; the two photo icon
        // kinds share one and differ in the last argument.
        ThumbnailThread* job = kind == ThumbJobKind::ProductIconJob
                                   ? new ThumbnailThread(image, 7, 3, &receiver)
                                   : new ThumbnailThread(image, 7, &receiver, ThumbJobKind::Kind(kind));
        // Read before start(), because from then on the job belongs to the pool's thread.
        QCOMPARE(job->kind(), kind);
        ThumbnailThread::start(&pool, job);
        QTRY_COMPARE(receiver.calls.size(), 1);

        const Call call = receiver.calls.first();
        QCOMPARE(call.slot, slot);
        QVERIFY(call.onGuiThread);
        // A copy, since the row is removed from it below. After that all three kinds have the
        // index at 0, the picture at 1 and the album at 2.
        QVariantList args = call.args;
        if (kind == ThumbJobKind::ProductIconJob)
            QCOMPARE(args.takeFirst().toInt(), 3);  // the panel's row
        QCOMPARE(args.at(0).toInt(), 7);
        QCOMPARE(args.at(2).toInt(), int(SELE));
        const QImage icon = args.at(1).value<QPixmap>().toImage();
        QCOMPARE(icon.size(), QSize(100, 100));
        const QRgb middle = icon.pixel(50, 50);
        // A blue centre means the icon was cut from the stale copy. The refresh must show the
        // photo's own colours instead.
        QCOMPARE(qBlue(middle) > 200 && qRed(middle) < 60, !rebuilt);
        // The stale copy is 150 high and a rebuilt one 149, so the height alone shows whether the
        // file on disk was replaced.
        QCOMPARE(QImageReader(image.thumb100Path()).size(), rebuilt ? QSize(200, 149) : QSize(200, 150));
    }

    void pictureJobs() {
        newOrder();
        const QString picture = m_base + QStringLiteral("pic.jpg");
        QVERIFY(fixtures::writeJpeg(picture, QSize(300, 150)));
        const QString templ = m_base + QStringLiteral("模板.png");
        QImage wide(300, 150, QImage::Format_RGB32);
        wide.fill(Qt::green);
        QVERIFY(wide.save(templ));

        Receiver receiver;
        // The three constructors are told apart by the order of their arguments: path, index,
        // receiver for a template; receiver, path and two flags for a load; index, path, receiver
        // for a comparison picture.
        ThumbnailThread::start(nullptr, new ThumbnailThread(templ, 4, &receiver));
        ThumbnailThread::start(nullptr, new ThumbnailThread(&receiver, picture, true, false));
        ThumbnailThread::start(nullptr, new ThumbnailThread(2, picture, &receiver));
        QTRY_COMPARE(receiver.calls.size(), 3);

        // The jobs may finish in any order, so the replies are looked up by slot and not by
        // position.
        QHash<QString, QVariantList> bySlot;
        for (const Call& call : qAsConst(receiver.calls)) {
            QVERIFY(call.onGuiThread);
            bySlot.insert(call.slot, call.args);
        }
        const QVariantList t = bySlot.value(QStringLiteral("template"));
        QCOMPARE(t.at(0).toInt(), 4);
        // The template is twice as wide as it is high, yet its icon must be square.
        QCOMPARE(t.at(1).value<QPixmap>().size(), QSize(100, 100));
        const QVariantList l = bySlot.value(QStringLiteral("load"));
        // Unlike the template icon, the loaded picture keeps its full size, and so does the
        // comparison picture below.
        QCOMPARE(l.at(0).value<QImage>().size(), QSize(300, 150));
        QCOMPARE(l.at(1).toString(), picture);
        QCOMPARE(l.at(2).toBool(), true);
        const QVariantList c = bySlot.value(QStringLiteral("compare"));
        QCOMPARE(c.at(0).value<QImage>().size(), QSize(300, 150));
        QCOMPARE(c.at(1).toInt(), 2);
    }

    void fullScreenLoad_data() {
        QTest::addColumn<bool>("fromFullScreen");
        // The flag is set separately for the making of the job and for the delivery, because the
        // full screen can close while the picture is still loading.
        QTest::addColumn<bool>("openWhenMade");
        QTest::addColumn<bool>("openAtDelivery");
        QTest::addColumn<bool>("delivered");
        QTest::newRow("large view") << false << false << false << true;
        QTest::newRow("full screen open") << true << true << true << true;
        QTest::newRow("full screen closed") << true << false << false << false;
        // The flag is still set while the job is made and run, so this row passes only if it is
        // looked at again when the reply is delivered.
        QTest::newRow("full screen closed while loading") << true << true << false << false;
    }
    void fullScreenLoad() {
        QFETCH(bool, fromFullScreen);
        QFETCH(bool, openWhenMade);
        QFETCH(bool, openAtDelivery);
        QFETCH(bool, delivered);
        newOrder();
        const QString picture = m_base + QStringLiteral("v.jpg");
        QVERIFY(fixtures::writeJpeg(picture, QSize(80, 60)));

        Receiver receiver;
        QThreadPool pool;
        g_fullScreenOpen = openWhenMade;
        ThumbnailThread::start(&pool, new ThumbnailThread(&receiver, picture, false, fromFullScreen));
        // This waits without handling events: the result is posted but not yet delivered, which
        // leaves room to change the flag in between.
        QVERIFY(pool.waitForDone(kHangLimitMs));
        g_fullScreenOpen = openAtDelivery;
        QCoreApplication::sendPostedEvents();
        QCOMPARE(receiver.calls.size(), delivered ? 1 : 0);
    }

    // ---- receivers destroyed ----

    void receiverDestroyed_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("beforeRun");  // else: after the result was posted
        // Five kinds of job at two moments each give ten rows.
        for (bool before : {true, false}) {
            const char* when = before ? "before it runs" : "after it posted";
            QTest::addRow("photo icon, %s", when) << int(ThumbJobKind::PhotoIconJob) << before;
            QTest::addRow("refresh, %s", when) << int(ThumbJobKind::PhotoIconRefreshJob) << before;
            QTest::addRow("sheet, %s", when) << int(ThumbJobKind::SheetThumbsJob) << before;
            QTest::addRow("crop preview, %s", when) << int(ThumbJobKind::CropPreviewJob) << before;
            QTest::addRow("upright, %s", when) << int(ThumbJobKind::UprightAllJob) << before;
        }
    }
    void receiverDestroyed() {
        QFETCH(int, kind);
        QFETCH(bool, beforeRun);
        newOrder();
        const Image image = photo(QStringLiteral("r.jpg"), SELE);
        // Orientation 6 gives the upright job something to turn; the other kinds use the same
        // file.
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(64, 48), 6));
        const QString sheet = m_base + QStringLiteral("sheet/");
        QVERIFY(OrderPaths::setSheetDir(sheet));
        // The upright job takes its photos from the store and not from an argument, so the store
        // must hold this one photo before the job is made.
        ImageData::getInstance()->importImage(SELE);
        QCOMPARE(ImageData::getInstance()->getCurrentSubList(SeleAll).size(), 1);

        // Created on the heap so that the test can destroy it at a chosen moment.
        auto* receiver = new Receiver;
        QThreadPool pool;
        // With a single thread, the gate occupies the whole pool.
        pool.setMaxThreadCount(1);
        QSemaphore entered, release;
        pool.start(new Gate(&entered, &release));
        // Returns only once the gate is running; before that, the job could still have been given
        // the thread.
        entered.acquire();

        ThumbnailThread* job = nullptr;
        switch (kind) {
            case ThumbJobKind::SheetThumbsJob:
                job = new ThumbnailThread(QList<Image>{image}, receiver, 88);
                break;
            case ThumbJobKind::CropPreviewJob:
                job = new ThumbnailThread(image, receiver, 88);
                break;
            case ThumbJobKind::UprightAllJob:
                job = new ThumbnailThread(ThumbJobKind::UprightAllJob, receiver);
                break;
            default:
                job = new ThumbnailThread(image, 0, receiver, ThumbJobKind::Kind(kind));
        }
        ThumbnailThread::start(&pool, job);
        // The gate still holds the only thread, so the receiver is gone before the job can begin.
        if (beforeRun) {
            delete receiver;
            release.release();
            deliverPosted(pool);
        } else {
            release.release();
            // Nothing handles events between this wait and the deletion, so any reply is still
            // queued when its receiver dies. Qt discards events posted to a destroyed object, and
            // the call after the deletion shows that none gets through.
            QVERIFY(pool.waitForDone(kHangLimitMs));
            delete receiver;
            QCoreApplication::sendPostedEvents();
        }
        // The global count is used because the receiver and its own list no longer exist.
        QCOMPARE(g_calls, 0);

        // The files are written all the same.
        switch (kind) {
            case ThumbJobKind::SheetThumbsJob:
                QCOMPARE(QImageReader(sheet + image.getName()).size(), QSize(88, 88));
                break;
            case ThumbJobKind::CropPreviewJob:
                QCOMPARE(QImageReader(OrderPaths::cropsDir() + image.getName()).size(), QSize(88, 88));
                break;
            case ThumbJobKind::UprightAllJob:
                // The sides are swapped: the 64x48 photo with orientation 6 is stored as 48x64,
                // and its 200-pixel copy follows as 149x200.
                QCOMPARE(QImageReader(image.filePath()).size(), QSize(48, 64));
                QCOMPARE(QImageReader(image.thumb100Path()).size(), QSize(149, 200));
                break;
            default:
                // The icon jobs do not turn the photo, so the copy keeps the landscape shape of
                // the stored 64x48 pixels, enlarged to 200 wide.
                QCOMPARE(QImageReader(image.thumb100Path()).size(), QSize(200, 149));
        }
    }

    // ---- turning every photo upright ----

    void uprightJob() {
        newOrder();
        struct Case {
            QString onDisk;
            QByteArray bytes;
            bool turned;
        };
        // Unequal sides make a quarter turn visible in the size alone.
        const QSize size(64, 48);
        // An orientation tag in front of bytes that are no picture.
        const QByteArray undecodable = fixtures::withExifOrientation(
            QByteArray::fromHex("FFD8FFDB0004") + QByteArray(" this is not a picture"), 6);
        // Orientations 3 and 6 are to be turned. No tag, tag 1, the mirrored tag 2 and the
        // undecodable file are to be left exactly as they are.
        const QList<Case> cases{
            {QStringLiteral("a6le.jpg"), fixtures::jpegBytes(size, 6, false), true},
            {QStringLiteral("b6be.JPG"), fixtures::jpegBytes(size, 6, true), true},
            {QStringLiteral("c_plain.jpg"), fixtures::jpegBytes(size), false},
            {QStringLiteral("d3.jpg"), fixtures::jpegBytes(size, 3, true), true},
            {QStringLiteral("e_one.jpg"), fixtures::jpegBytes(size, 1), false},
            {QStringLiteral("f_mirrored.jpg"), fixtures::jpegBytes(size, 2), false},
            {QStringLiteral("g_broken.jpg"), undecodable, false},
        };
        QHash<QString, Case> byKey;
        // Three days back, so that any rewriting of a file shows in its modification time.
        const QDateTime old = QDateTime::currentDateTime().addDays(-3);
        for (const Case& c : cases) {
            const QString path = OrderPaths::originalDir() + c.onDisk;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
            f.close();
            QCOMPARE(FileOperation::setFileTime(old, old, path), 0);
            // The check below looks cases up by image.getName(), so the key needs the same form of
            // the name. The case keeps the name on disk, such as b6be.JPG, for building the path.
            byKey.insert(FileOperation::fileNameLowerSuffix(c.onDisk), c);
        }
        ImageData::getInstance()->importImage(All);
        // Taken before the store is cleared further down; it is the list the replies are compared
        // with.
        const QList<Image> album = ImageData::getInstance()->getCurrentSubList(SeleAll);
        QCOMPARE(album.size(), cases.size());

        auto* receiver = new Receiver;
        QThreadPool pool;
        pool.setMaxThreadCount(1);
        QSemaphore entered, release;
        pool.start(new Gate(&entered, &release));
        entered.acquire();
        // Made while the gate holds the thread, so the changes that follow happen after its making
        // and before its run.
        ThumbnailThread::start(&pool, new ThumbnailThread(ThumbJobKind::UprightAllJob, receiver));
        // The job copied the album and its folders when it was made: what happens to the
        // store and the order folders afterwards does not reach it.
        const QString orderBase = m_base;
        QVERIFY(OrderPaths::setOrderBase(m_dir.path() + QStringLiteral("/elsewhere/")));
        ImageData::getInstance()->clearAll();
        release.release();
        deliverPosted(pool);
        // The base is put back before the checks, since they build their paths from it.
        QVERIFY(OrderPaths::setOrderBase(orderBase));

        // One reply per photo, turned or not, and in album order, so reply i belongs to photo i.
        QCOMPARE(receiver->calls.size(), album.size());
        for (int i = 0; i < album.size(); ++i) {
            const Image& image = album.at(i);
            const Case c = byKey.value(image.getName());
            const Call& call = receiver->calls.at(i);
            QVERIFY(call.onGuiThread);
            QCOMPARE(call.slot, QStringLiteral("upright"));
            QCOMPARE(call.args.at(0).toBool(), c.turned);
            const QString path = OrderPaths::originalDir() + c.onDisk;
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            if (c.turned) {
                QVERIFY(!call.args.at(1).value<QPixmap>().isNull());
                // The tag must become 1 along with the turned pixels; left at 6, the photo would
                // be turned once more by whatever obeys the tag.
                QCOMPARE(ImageOperation::getDirection(path), 1);
                const QImage turned = ImageOperation::loadImage(path);
                // Only d3.jpg has orientation 3, a half turn that keeps 64x48. The others that are
                // turned have 6, a quarter turn that swaps the sides.
                const bool quarter = c.onDisk != QStringLiteral("d3.jpg");
                // Checked before the corner, whose position is derived from the size: pixel (45,
                // 2) for 48x64 and pixel (61, 45) for 64x48.
                QCOMPARE(turned.size(), quarter ? QSize(48, 64) : size);
                // 6: the red top-left corner goes to the top right; 3: to the bottom right.
                QVERIFY(isRed(turned.pixel(turned.width() - 3, quarter ? 2 : turned.height() - 3)));
                // All three copies are made anew from the turned photo, with long sides of 2250,
                // 1000 and 200. The 64x48 original is smaller than each of them, so they are
                // enlarged.
                QCOMPARE(QImageReader(image.thumb2250Path()).size(),
                         quarter ? QSize(1687, 2250) : QSize(2250, 1687));
                QCOMPARE(QImageReader(image.thumbPath()).size(),
                         quarter ? QSize(749, 1000) : QSize(1000, 749));
                QCOMPARE(QImageReader(image.thumb100Path()).size(),
                         quarter ? QSize(149, 200) : QSize(200, 149));
            } else {
                QVERIFY(call.args.at(1).value<QPixmap>().isNull());
                // Byte for byte the same: decoding and saving an unturned photo again would
                // already lose quality.
                QCOMPARE(fileBytes(path), c.bytes);
                // Compared in whole seconds, so that a fraction lost when the time was set does
                // not count.
                QCOMPARE(QFileInfo(path).lastModified().toSecsSinceEpoch(), old.toSecsSinceEpoch());
                QVERIFY(!QFileInfo::exists(image.thumb100Path()));
            }
        }
        // Each original was replaced whole: the folder holds the same files, no leftovers.
        QCOMPARE(QDir(OrderPaths::originalDir()).entryList(QDir::Files).size(), cases.size());

        // A second run finds nothing to turn.
        ImageData::getInstance()->importImage(All);
        // Emptied so that the count below covers the second run alone.
        receiver->calls.clear();
        ThumbnailThread::start(&pool, new ThumbnailThread(ThumbJobKind::UprightAllJob, receiver));
        deliverPosted(pool);
        QCOMPARE(receiver->calls.size(), cases.size());
        for (const Call& call : qAsConst(receiver->calls))
            QCOMPARE(call.args.at(0).toBool(), false);
        delete receiver;
    }

    // A batch reaches its photos through one object of the order's folder: the order's folder,
    // the album and each copy folder are opened once for the whole batch, whatever the number
    // of photos and of threads sharing the work.
    void batchOpensEachFolderOnce_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("all upright") << int(ThumbJobKind::UprightAllJob);
        QTest::newRow("album icons") << int(ThumbJobKind::PhotoIconJob);
        QTest::newRow("sheet pictures") << int(ThumbJobKind::SheetThumbsJob);
    }
    void batchOpensEachFolderOnce() {
        QFETCH(int, kind);
        newOrder();
        // Enough photos for the sheet job to share them out over the pool.
        const int count = 40;
        // The upright job works on the raw album; the icon and sheet cases use the finished one.
        const int album = kind == ThumbJobKind::UprightAllJob ? All : SELE;
        QList<Image> images;
        for (int i = 0; i < count; ++i) {
            const Image image = photo(QStringLiteral("p%1.jpg").arg(i), album);
            QVERIFY(fixtures::putFile(image.filePath(), fixtures::jpegBytes(QSize(64, 48), 6)));
            images.append(image);
        }
        const QString sheet = m_dir.path() + QStringLiteral("/sheet%1/").arg(m_orderNo);
        // The sheet folder must exist before the watch is set, because a missing path cannot be
        // watched.
        QVERIFY(QDir().mkpath(sheet));
        // Only this kind reads its photos from the store; the other two are given them directly.
        if (kind == ThumbJobKind::UprightAllJob) {
            ImageData::getInstance()->importImage(All);
            // The opening's sweep of leftovers runs on the global pool: not counted here.
            QVERIFY(QThreadPool::globalInstance()->waitForDone(kHangLimitMs));
        }
        const QString albumDir = album == All ? OrderPaths::originalDir() : OrderPaths::fineDir();
        const QString copies = album == All ? OrderPaths::thumbDir() : OrderPaths::fineThumbDir();
        // These three are watched for every kind. The sheet job adds its target folder, the others
        // the folders of the 200 and 2250 copies of the same album.
        QStringList folders{m_base, albumDir, copies};
        if (kind == ThumbJobKind::SheetThumbsJob)
            folders << sheet;
        else
            folders << OrderPaths::albumThumb100Dir(album == All ? 0 : 1)
                    << OrderPaths::albumThumb2250Dir(album == All ? 0 : 1);

        Receiver receiver;
        QThreadPool pool;
        // Several threads reach for the same folders at once, so the single opening has to hold
        // under concurrency too.
        pool.setMaxThreadCount(4);
        // Every job is made before the first runs, as a window makes an album's icons.
        QList<ThumbnailThread*> jobs;
        if (kind == ThumbJobKind::UprightAllJob)
            jobs << new ThumbnailThread(ThumbJobKind::UprightAllJob, &receiver);
        else if (kind == ThumbJobKind::SheetThumbsJob)
            jobs << new ThumbnailThread(images, &receiver, 88, sheet);
        else
            for (int i = 0; i < count; ++i)
                jobs << new ThumbnailThread(images.at(i), i, &receiver);
        // Watching begins after the files and jobs are made, so what the preparation opens is not
        // counted.
        FolderOpens opens(folders);
        QVERIFY(opens.watching());
        for (ThumbnailThread* job : qAsConst(jobs))
            ThumbnailThread::start(&pool, job);
        // The sheet job replies once for the whole batch, the other kinds once per photo.
        QTRY_COMPARE(receiver.calls.size(), kind == ThumbJobKind::SheetThumbsJob ? 1 : count);
        QVERIFY(pool.waitForDone(kHangLimitMs));

        // Whole maps are compared, so a folder opened twice, one not opened at all, and lost
        // events each make the test fail.
        QMap<QString, int> expected;
        for (const QString& folder : qAsConst(folders))
            expected.insert(folder, 1);
        // Read after the pool is done, when no job can add another opening.
        const QMap<QString, int> counted = opens.counts();
        // Spells the counts out for the failure message, which would otherwise not say which
        // folder was off.
        QString seen;
        for (auto it = counted.begin(); it != counted.end(); ++it)
            seen += QStringLiteral("%1: %2; ").arg(it.key()).arg(it.value());
        QVERIFY2(counted == expected, qPrintable(seen));
        // The work was done: every photo has its picture.
        for (const Image& image : qAsConst(images)) {
            // The upright and icon jobs leave a 200-pixel copy, the sheet job a file of the
            // photo's name in the sheet folder.
            const QString made =
                kind == ThumbJobKind::SheetThumbsJob ? sheet + image.getName() : image.thumb100Path();
            QVERIFY2(QFileInfo(made).isFile(), qPrintable(made));
        }
        if (kind == ThumbJobKind::UprightAllJob)
            QCOMPARE(ImageOperation::getDirection(images.first().filePath()), 1);
    }

    // A paced job turns one photo, tells its follower, and turns the next only once the
    // follower lets it; stopped, it turns no further photo. Its end is told once, after
    // the last photo it reported.
    void pacedUprightJob_data() {
        QTest::addColumn<int>("stopAfter");  // -1: the follower lets every photo go on
        QTest::addColumn<bool>("stoppedFirst");
        QTest::addColumn<int>("turnedCount");
        QTest::newRow("each photo let go on") << -1 << false << 3;
        QTest::newRow("stopped after the first photo") << 1 << false << 1;
        // No photo is turned here, yet the end must still be told, with nothing reported before
        // it.
        QTest::newRow("stopped before it began") << -1 << true << 0;
    }
    void pacedUprightJob() {
        QFETCH(int, stopAfter);
        QFETCH(bool, stoppedFirst);
        QFETCH(int, turnedCount);
        newOrder();
        const QStringList names{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg"), QStringLiteral("p3.jpg")};
        for (const QString& name : names)
            QVERIFY(fixtures::writeJpeg(OrderPaths::originalDir() + name, QSize(64, 48), 6));
        ImageData::getInstance()->importImage(All);
        Receiver receiver;
        Follower follower;
        follower.gate = std::make_shared<UprightGate>();
        follower.stopAfter = stopAfter;
        // Stopped before the job even exists, so the job meets a closed gate at its first photo.
        if (stoppedFirst)
            follower.gate->stop();
        QThreadPool pool;
        auto* job = new ThumbnailThread(ThumbJobKind::UprightAllJob, &receiver);
        // Follower and gate are attached before the start, because the first photo may be turned
        // at once.
        job->pacedBy(&follower, follower.gate);
        ThumbnailThread::start(&pool, job);
        // This wait runs the event loop, which is what lets the follower receive each photo and
        // answer it. Merely waiting for the pool would leave the answers ungiven.
        QTRY_COMPARE_WITH_TIMEOUT(follower.ended, 1, 20000);
        // Hands out anything still queued, so that the next check would notice an end told twice.
        deliverPosted(pool);
        QCOMPARE(follower.ended, 1);
        QCOMPARE(follower.turned, names.mid(0, turnedCount));
        QCOMPARE(follower.turnedBeforeEnd, turnedCount);
        QCOMPARE(receiver.calls.size(), turnedCount);
        // Stopped after the first photo, p1 has orientation 1 while p2 and p3 keep 6.
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(ImageOperation::getDirection(OrderPaths::originalDir() + names.at(i)), i < turnedCount ? 1 : 6);
    }

    // While the follower holds the next photo back (its records wait for the service), the
    // job keeps no thread of its pool: Qt runs the segments of a smooth scale on the global
    // pool, where the job runs, so a thread waiting there could hold every scale. After the
    // last photo nothing waits at all.
    void pacedJobWaitsOnNoThread_data() {
        QTest::addColumn<int>("photos");
        QTest::newRow("one photo: nothing to wait for") << 1;
        QTest::newRow("three photos: each waits for the follower") << 3;
    }
    void pacedJobWaitsOnNoThread() {
        QFETCH(int, photos);
        newOrder();
        QStringList names;
        for (int i = 1; i <= photos; ++i) {
            names << QStringLiteral("p%1.jpg").arg(i);
            QVERIFY(fixtures::writeJpeg(OrderPaths::originalDir() + names.last(), QSize(64, 48), 6));
        }
        ImageData::getInstance()->importImage(All);
        Receiver receiver;
        Follower follower;
        follower.gate = std::make_shared<UprightGate>();
        // The follower stays silent, so each further photo depends on the goOn() in the loop
        // below.
        follower.holding = true;
        QThreadPool pool;
        auto* job = new ThumbnailThread(ThumbJobKind::UprightAllJob, &receiver);
        job->pacedBy(&follower, follower.gate);
        ThumbnailThread::start(&pool, job);
        for (int i = 1; i <= photos; ++i) {
            QTRY_COMPARE_WITH_TIMEOUT(follower.turned.size(), i, 20000);
            // The job's thread is free while the follower holds the photo's records.
            QVERIFY(pool.waitForDone(kHangLimitMs));
            // A job waiting for the follower inside its run would still hold a thread, and the
            // bounded wait before this line would already have failed.
            QCOMPARE(pool.activeThreadCount(), 0);
            // The last photo gets no goOn(): the job has to end by itself. With one photo the gate
            // is not used at all.
            if (i < photos) {
                QCOMPARE(follower.ended, 0);
                follower.gate->goOn();
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(follower.ended, 1, 20000);
        deliverPosted(pool);
        QCOMPARE(follower.turned, names);
        QCOMPARE(receiver.calls.size(), photos);
        for (const QString& name : names)
            QCOMPARE(ImageOperation::getDirection(OrderPaths::originalDir() + name), 1);
    }

    void uprightJobOfOtherValueDoesNothing() {
        newOrder();
        QVERIFY(fixtures::writeJpeg(OrderPaths::originalDir() + QStringLiteral("x.jpg"), QSize(64, 48), 6));
        ImageData::getInstance()->importImage(All);
        Receiver receiver;
        QThreadPool pool;
        // The value 5 is not the upright kind. The job is still made, but its kind is 0, and
        // running it neither replies nor touches the photo.
        auto* job = new ThumbnailThread(5, &receiver);
        QCOMPARE(job->kind(), 0);
        ThumbnailThread::start(&pool, job);
        deliverPosted(pool);
        QCOMPARE(receiver.calls.size(), 0);
        // The tag is still 6, so the file was not turned.
        QCOMPARE(ImageOperation::getDirection(OrderPaths::originalDir() + QStringLiteral("x.jpg")), 6);
    }

    // ---- sheet pictures and crop previews ----

    void sheetJob_data() {
        QTest::addColumn<int>("photos");
        QTest::addColumn<bool>("marks");
        QTest::addColumn<bool>("design");
        QTest::newRow("photos, marks and design") << 2 << true << true;
        QTest::newRow("no marks or design folder") << 2 << false << false;
        // With no photos the job must still copy the marks and design pictures and reply once.
        QTest::newRow("empty list") << 0 << true << true;
    }
    void sheetJob() {
        QFETCH(int, photos);
        QFETCH(bool, marks);
        QFETCH(bool, design);
        newOrder();
        QList<Image> images;
        for (int i = 0; i < photos; ++i) {
            Image image = photo(QStringLiteral("f%1.jpg").arg(i), SELE);
            image.setUses(QStringLiteral("用1"));
            QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(300, 200)));
            images.append(image);
        }
        if (marks) {
            QVERIFY(fixtures::writeJpeg(OrderPaths::marksDir() + QStringLiteral("f0.jpg"), QSize(50, 40)));
            QVERIFY(fixtures::writeJpeg(OrderPaths::marksDir() + QStringLiteral("M1.JPG"), QSize(50, 40)));
            // Written by the same JPEG fixture as its neighbours, so only its suffix can keep it
            // out of the sheet folder.
            QVERIFY(fixtures::writeJpeg(OrderPaths::marksDir() + QStringLiteral("note.png"), QSize(50, 40)));
        }
        if (design) {
            QVERIFY(fixtures::writeJpeg(OrderPaths::designDir() + QStringLiteral("d1.jpg"), QSize(50, 40)));
            QVERIFY(fixtures::writeJpeg(OrderPaths::designDir() + QStringLiteral("D2.JPG"), QSize(50, 40)));
            // This one gets no 200-pixel copy below and must therefore be missing from the sheet's
            // design folder.
            QVERIFY(fixtures::writeJpeg(OrderPaths::designDir() + QStringLiteral("d3.jpg"), QSize(50, 40)));
            QVERIFY(fixtures::writeJpeg(OrderPaths::designThumb100Dir() + QStringLiteral("d1.jpg"),
                                        QSize(20, 16)));
            QVERIFY(fixtures::writeJpeg(OrderPaths::designThumb100Dir() + QStringLiteral("D2.jpg"),
                                        QSize(20, 16)));
        }
        const QString sheet = m_dir.path() + QStringLiteral("/sheet%1/").arg(m_orderNo);
        // Set before the job is made, because this constructor call names no folder, unlike the
        // one in batchOpensEachFolderOnce().
        QVERIFY(OrderPaths::setSheetDir(sheet));

        Receiver receiver;
        ThumbnailThread::start(nullptr, new ThumbnailThread(images, &receiver, 88));
        QTRY_COMPARE(receiver.calls.size(), 1);
        QCOMPARE(receiver.calls.first().slot, QStringLiteral("sheet"));
        QVERIFY(receiver.calls.first().onGuiThread);

        for (const Image& image : qAsConst(images))
            QCOMPARE(QImageReader(sheet + image.getName()).size(), QSize(88, 88));
        // The subfolder appears only when the order has marks; the same holds for design in the
        // next check.
        QCOMPARE(QDir(sheet + QStringLiteral("marks")).exists(), marks);
        QCOMPARE(QDir(sheet + QStringLiteral("design")).exists(), design);
        if (marks) {
            QStringList copied = QDir(sheet + QStringLiteral("marks")).entryList(QDir::Files);
            // Sorting makes the order independent of the folder listing. It is case-sensitive, so
            // M1.JPG comes before f0.jpg.
            copied.sort();
            QCOMPARE(copied, (QStringList{QStringLiteral("M1.JPG"), QStringLiteral("f0.jpg")}));
            QCOMPARE(QImageReader(sheet + QStringLiteral("marks/M1.JPG")).format(), QByteArray("jpeg"));
        }
        if (design) {
            // Only design photos with a 200-pixel copy, under their key.
            QStringList copied = QDir(sheet + QStringLiteral("design")).entryList(QDir::Files);
            copied.sort();
            QCOMPARE(copied, (QStringList{QStringLiteral("D2.jpg"), QStringLiteral("d1.jpg")}));
        }
    }

    void cropPreviewJob() {
        newOrder();
        Image image = photo(QStringLiteral("c.jpg"), SELE);
        QVERIFY(fixtures::writeJpeg(image.filePath(), QSize(400, 300)));
        // The folder does not exist yet, so the job has to create it before it can save.
        QVERIFY(!QDir(OrderPaths::cropsDir()).exists());
        const QString preview = OrderPaths::cropsDir() + image.getName();

        QThreadPool pool;
        // A null receiver is allowed here: the preview file is the only result.
        ThumbnailThread::start(&pool, new ThumbnailThread(image, nullptr, 88));
        QVERIFY(pool.waitForDone(kHangLimitMs));
        // Read now, because the second job writes to the same path.
        const QByteArray first = fileBytes(preview);
        QVERIFY(!first.isEmpty());

        // Only the crop changes; the photo and the name of the preview stay the same.
        image.setRect(QRect(100, 100, 500, 400), false);
        ThumbnailThread::start(&pool, new ThumbnailThread(image, nullptr, 88));
        QVERIFY(pool.waitForDone(kHangLimitMs));
        const QByteArray second = fileBytes(preview);
        QCOMPARE(QImageReader(preview).size(), QSize(88, 88));
        // Both previews are 88x88, so only their bytes can show that the new crop was used.
        QVERIFY(second != first);
    }

    // ---- pools ----

    void clearingAWindowPoolLeavesOtherJobs() {
        newOrder();
        QList<Image> images;
        for (int i = 0; i < 3; ++i) {
            images.append(photo(QStringLiteral("p%1.jpg").arg(i)));
            QVERIFY(fixtures::writeJpeg(images.last().filePath(), QSize(64, 48)));
        }
        Receiver window, other;
        QThreadPool windowPool;
        // One thread, held by the gate, keeps all three window jobs queued, so clearing the pool
        // can remove every one of them.
        windowPool.setMaxThreadCount(1);
        QSemaphore entered, release;
        windowPool.start(new Gate(&entered, &release));
        entered.acquire();
        for (int i = 0; i < images.size(); ++i) {
            ThumbnailThread::start(&windowPool, new ThumbnailThread(images.at(i), i, &window));
            // The same photos again, but outside the window's pool and for another receiver.
            ThumbnailThread::start(nullptr, new ThumbnailThread(images.at(i), i, &other));
        }
        // QThreadPool::clear() drops only jobs that have not started. The gate is already running,
        // so it must still be released for the wait below to succeed.
        windowPool.clear();
        release.release();
        QVERIFY(windowPool.waitForDone(kHangLimitMs));
        QTRY_COMPARE(other.calls.size(), images.size());
        // Hands out late replies before the count is checked, so that zero means none was posted.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(window.calls.size(), 0);
    }

    // ---- BaseThumbnailThread ----

    void baseThumbnailThread_data() {
        QTest::addColumn<bool>("withPath");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QSize>("result");
        QTest::newRow("scaled to fit") << true << QSize(100, 100) << QSize(100, 75);
        // The height is the limit: 300 grows to 500, and 400 x 500 / 300 = 666.67 becomes 666.
        QTest::newRow("enlarged to fit") << true << QSize(1000, 500) << QSize(666, 500);
        // A box with a zero side means no scaling: the picture comes back at its own 400x300.
        QTest::newRow("zero width") << true << QSize(0, 100) << QSize(400, 300);
        QTest::newRow("zero size") << true << QSize(0, 0) << QSize(400, 300);
        // The expected size is not compared in this row; the test checks for a null picture
        // instead.
        QTest::newRow("empty path") << false << QSize(100, 100) << QSize();
    }
    void baseThumbnailThread() {
        QFETCH(bool, withPath);
        QFETCH(QSize, box);
        QFETCH(QSize, result);
        newOrder();
        const QString path = m_base + QStringLiteral("cmp.jpg");
        QVERIFY(fixtures::writeJpeg(path, QSize(400, 300)));

        BaseThumbnailThread thread(withPath ? path : QString(), box.width(), box.height());
        QImage received;
        bool onGuiThread = false;
        int emitted = 0;
        // Connected before the start so that no signal is missed. The test object is given as
        // context because it lives on the GUI thread: a signal sent from the worker is then queued
        // to that thread, and the captured variables are touched there only.
        connect(&thread, &BaseThumbnailThread::finishScale, this, [&](QImage img) {
            received = img;
            onGuiThread = QThread::currentThread() == qApp->thread();
            ++emitted;
        });
        thread.start();
        QTRY_COMPARE(emitted, 1);
        // The thread must have ended before it goes out of scope, since destroying a running
        // QThread aborts the program.
        QVERIFY(thread.wait(kHangLimitMs));
        // Would hand out a second signal still in the queue, which the repeated count then
        // catches.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(emitted, 1);
        QVERIFY(onGuiThread);
        // An empty path still sends the signal once, carrying a null picture, so whoever waits for
        // it gets an answer.
        QCOMPARE(received.isNull(), !withPath);
        if (withPath)
            QCOMPARE(received.size(), result);
    }
};

// Creates the GUI application object that pixmaps and the thread comparisons need. The moc file is
// included after it because the classes with Q_OBJECT are defined in this source file and not in a
// header.
QTEST_MAIN(TestThumbnailThread)
#include "tst_thumbnailthread.moc"
