// Links planted on the share: a link at each file the client writes and a linked folder on
// the way to each file it writes, removes, moves or sends. Whatever the link leads to (a
// folder of this workstation) is never written, removed, added to or sent; the failure
// shows the box the operation has for a failure, and no studio photo is lost.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "fixtures.h"
#include "image.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "samplesession.h"
#include "session.h"
#include "signin/login.h"
#include "standinfixture.h"
#include "submission/sheetoutput.h"
#include "submission/uploadphotolistdialog.h"
#include "submission/uploadphotolistdialog_request.h"
#include "tempfolder.h"
#include "thumbnailthread.h"
#include "workspace/addfrontdlg.h"

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <functional>
#include <memory>

#include <sys/stat.h>

using standin::Reply;
using standin::Request;

namespace {

const QString kPhoto = QStringLiteral("dsc_0101.jpg");

// The studio's photo is red, the workstation's own pictures blue: an icon tells which it came from.
const QByteArray& studioPhoto() {
    static const QByteArray bytes = fixtures::jpegBytes(QSize(64, 48), 0, false, Qt::red);
    return bytes;
}
const QByteArray& ownPicture() {
    static const QByteArray bytes = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::blue);
    return bytes;
}

// Every file under a folder with its bytes.
QMap<QString, QByteArray> snapshot(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, fixtures::readFile(path));
    }
    return out;
}

bool redAtCentre(const QImage& icon) {
    if (icon.isNull())
        return false;
    const QColor c = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    return c.red() > c.blue() + 60;
}

}  // namespace

// Receives the crop preview job's failure.
class CropSink : public QObject {
    Q_OBJECT
public:
    QStringList failed;
public slots:
    void cropPreviewFailed(QString name) { failed << name; }
};

// Receives the sheet job's end and the view job's picture.
class PictureSink : public QObject {
    Q_OBJECT
public:
    int sheetsDone = 0;
    int loads = 0;
    QImage loaded;
public slots:
    void onFinishSaveThumb() { ++sheetsDone; }
    void loadFinished(QImage img, QString, bool) {
        loaded = img;
        ++loads;
    }
};

class TestShareLinks : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxRecorder> m_boxes;
    std::unique_ptr<StandInFixture> m_standIn;
    QString m_base;  // the order folder on the share
    QString m_home;  // a folder of this workstation, outside the order

    Image photo(int album = SELE) const {
        Image image;
        image.setName(kPhoto);
        image.setType(album);
        return image;
    }
    CopyJob copyJob() const {
        CopyJob job;
        job.fineDir = OrderPaths::fineDir();
        job.rejectedDir = OrderPaths::rejectedDir();
        job.thumb100Dir = OrderPaths::fineThumb100Dir();
        job.fileName = kPhoto;
        job.target = OrderPaths::fineThumbDir() + kPhoto;
        return job;
    }
    // The crop preview job as the large view starts it; true when it told no failure.
    bool cropPreview() {
        Image image = photo();
        image.setRect(QRect(5, 5, 30, 20), false);
        CropSink sink;
        ThumbnailThread::start(nullptr, new ThumbnailThread(image, &sink, 88));
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        return sink.failed.isEmpty();
    }
    // The retouch-mark tool saving one mark against the stand-in's demo studio; the box it shows.
    QString saveMark() {
        auto* dlg = new addFrontDlg;
        dlg->setAttribute(Qt::WA_DeleteOnClose);
        dlg->show();
        QImage picture(300, 200, QImage::Format_RGB32);
        picture.fill(Qt::red);
        dlg->setImage(picture, kPhoto);
        QPointer<addFrontDlg> guard(dlg);
        [&]() { QTRY_VERIFY(dlg->marksLoaded()); }();
        dlg->findChild<QAction*>("square")->trigger();
        dlg->findChild<QPushButton*>("pushButton")->click();
        [&]() { QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000); }();
        delete guard.data();
        return m_boxes->texts().value(0);
    }
    void startDemoStudio() {
        m_standIn = std::make_unique<StandInFixture>(true);
        QVERIFY(m_standIn->isRunning());
        Config::orderPhotoId = standin::DemoStudio::demoOrderPhotoIds().value(0);
        Config::orderSampleInfoId = "5501";
        Config::companyId = "77";
    }

private slots:
    void init();
    void cleanup();

    void linkAtWriteTarget_data();
    void linkAtWriteTarget();
    void linkedFolderOnTheWay_data();
    void linkedFolderOnTheWay();
    void uploadReadsNothingBehindLinkedFolder_data();
    void uploadReadsNothingBehindLinkedFolder();
    void sheetMarksReadNothingBehindLinks_data();
    void sheetMarksReadNothingBehindLinks();
    void viewShowsNothingBehindLinks_data();
    void viewShowsNothingBehindLinks();
    void uploadPreviewShowsNothingBehindLinkedFolder_data();
    void uploadPreviewShowsNothingBehindLinkedFolder();
};

void TestShareLinks::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_base = m_dir->path() + "/share/order/";
    m_home = m_dir->path() + "/home/";
    for (const char* folder : {"成品", "汰片", "照片", "thumbnail", "thumbnail100", "thumbnail2250",
                               "成品缩略图", "成品缩略图100", "成品缩略图2250", "marks", "crops"})
        QVERIFY(QDir().mkpath(m_base + folder));
    QVERIFY(fixtures::putFile(m_base + "成品/" + kPhoto, studioPhoto()));
    QVERIFY(OrderPaths::setOrderBase(m_base));
    // The workstation's own files, named as the order's files are.
    QVERIFY(fixtures::putFile(m_home + kPhoto, ownPicture()));
    QVERIFY(fixtures::putFile(m_home + "IMG_0001.jpg", ownPicture()));
    Config::photoSort = 0;
    ImageData::m_orderPicDescr.clear();
    m_boxes = std::make_unique<BoxRecorder>();
}

void TestShareLinks::cleanup() {
    ImageData::getInstance()->clearAll();
    m_boxes.reset();
    m_standIn.reset();
    QVERIFY(dropTemporaryDir(m_dir));
}

// A link at the file itself, to a file of this workstation: the write replaces the link
// with the new file, reports success, and the workstation's file keeps its bytes.
void TestShareLinks::linkAtWriteTarget_data() {
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("target");  // "@" is the order folder, "~" the temporary folder
    QTest::newRow("200-px copy for the album icon") << "icon"
                                                    << "@成品缩略图100/" + kPhoto;
    QTest::newRow("2250-px copy") << "refresh"
                                  << "@成品缩略图2250/" + kPhoto;
    QTest::newRow("1000-px copy of 生成缩略图") << "generate"
                                                << "@成品缩略图/" + kPhoto;
    QTest::newRow("200-px copy of 生成缩略图") << "generate"
                                               << "@成品缩略图100/" + kPhoto;
    QTest::newRow("marked picture") << "mark"
                                    << "@marks/" + kPhoto;
    QTest::newRow("crop preview") << "crop"
                                  << "@crops/" + kPhoto;
    QTest::newRow("sheet saved as HTML") << "html"
                                         << "~/saved/sheet.html";
    QTest::newRow("sheet saved as PDF") << "pdf"
                                        << "~/saved/sheet.pdf";
    QTest::newRow("remembered user") << "user"
                                     << "~/work/userselect";
}

void TestShareLinks::linkAtWriteTarget() {
    QFETCH(QString, write);
    QFETCH(QString, target);
    target.replace('@', m_base).replace('~', m_dir->path());
    const QString own = m_home + "IMG_0001.jpg";
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    QVERIFY(QFile::link(own, target));
    if (write == "mark") {
        startDemoStudio();
        ImageData::getInstance()->importImage(SELE);
    }

    bool reported = false;
    if (write == "icon") {
        const QImage icon = ImageOperation::getThumbImage(PhotoFiles(photo()), 100);
        QVERIFY2(redAtCentre(icon), "the icon is not the studio's photo");
        reported = true;
    } else if (write == "refresh") {
        reported = !ImageOperation::makeThumbnailsImage(PhotoFiles(photo()), 100).isNull();
    } else if (write == "generate") {
        reported = generateCopies(copyJob());
    } else if (write == "mark") {
        reported = saveMark() == QStringLiteral("保存成功");
    } else if (write == "crop") {
        QVERIFY(ImageOperation::saveImage(QImage::fromData(studioPhoto()), m_base + "成品缩略图/" + kPhoto));
        reported = cropPreview();
    } else if (write == "html") {
        reported = SheetOutput::saveHtml(nullptr, target, QStringLiteral("<p>制作单</p>"));
    } else if (write == "pdf") {
        reported = SheetOutput::savePdf(nullptr, target, QStringLiteral("<p>制作单</p>"));
    } else {
        reported = Login::writeRememberedUser(target, QStringLiteral("新店员"), "secret", true);
    }
    QVERIFY(reported);
    QCOMPARE(fixtures::readFile(own), ownPicture());
    QVERIFY(!QFileInfo(target).isSymLink());
    QVERIFY(QFileInfo(target).isFile());
    QVERIFY(fixtures::readFile(target) != ownPicture());
    if (target.endsWith(".jpg"))
        QVERIFY(!QImage(target).isNull());
    if (write == "user")
        QCOMPARE(Login::readRememberedUser(target).name, QStringLiteral("新店员"));
}

// A folder of the order replaced by a link to a folder of this workstation that holds a
// file of the photo's name: nothing there is written, removed or added, the studio's photo
// stays where it was, and the operation's own failure box is shown where it has one.
void TestShareLinks::linkedFolderOnTheWay_data() {
    QTest::addColumn<QString>("folder");  // linked to the workstation's folder, or to 成品
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("toFine");  // the link stays inside the order: it leads to 成品
    QTest::newRow("成品缩略图100, album icon") << "成品缩略图100"
                                               << "icon" << QStringList() << false;
    QTest::newRow("成品缩略图2250, icon refresh") << "成品缩略图2250"
                                                  << "refresh" << QStringList() << false;
    QTest::newRow("成品缩略图, 生成缩略图") << "成品缩略图"
                                            << "generate" << QStringList() << false;
    QTest::newRow("成品缩略图, 旋转保存") << "成品缩略图"
                                          << "turn" << QStringList() << false;
    QTest::newRow("marks, marked picture") << "marks"
                                           << "mark" << QStringList{"保存失败，请重新保存！"} << false;
    QTest::newRow("crops, crop preview") << "crops"
                                         << "crop" << QStringList() << false;
    QTest::newRow("汰片, reject") << "汰片"
                                  << "reject"
                                  << QStringList{"成品" + kPhoto + "移至汰片失败，请检查是否有其他软件使用"}
                                  << false;
    QTest::newRow("成品, album icon") << "成品"
                                      << "original" << QStringList() << false;
    QTest::newRow("thumbnail, delete a raw photo") << "thumbnail"
                                                   << "delete" << QStringList() << false;
    // A link that stays inside the order is refused all the same: 成品's photo is never
    // replaced by a copy, a marked picture or a crop preview, nor removed as a raw photo's copy.
    QTest::newRow("成品缩略图2250 to 成品, 全部转正") << "成品缩略图2250"
                                                      << "turn" << QStringList() << true;
    QTest::newRow("marks to 成品, marked picture") << "marks"
                                                   << "mark" << QStringList{"保存失败，请重新保存！"} << true;
    QTest::newRow("crops to 成品, crop preview") << "crops"
                                                 << "crop" << QStringList() << true;
    QTest::newRow("thumbnail to 成品, delete a raw photo") << "thumbnail"
                                                           << "delete" << QStringList() << true;
}

void TestShareLinks::linkedFolderOnTheWay() {
    QFETCH(QString, folder);
    QFETCH(QString, action);
    QFETCH(bool, toFine);
    QVERIFY(QDir(m_base + folder).removeRecursively());
    QVERIFY(QFile::link(toFine ? m_base + "成品" : QDir::cleanPath(m_home), m_base + folder));
    const QMap<QString, QByteArray> homeBefore = snapshot(m_home);
    if (action == "mark")
        startDemoStudio();

    if (action == "icon") {
        QVERIFY2(redAtCentre(ImageOperation::getThumbImage(PhotoFiles(photo()), 100)),
                 "the icon is not the studio's photo");
    } else if (action == "original") {
        // The workstation's picture is never shown as the photo, nor copied into the order.
        QVERIFY(ImageOperation::getThumbImage(PhotoFiles(photo()), 100).isNull());
        QVERIFY(ImageOperation::makeThumbnailsImage(PhotoFiles(photo()), 100).isNull());
        for (const char* copies : {"成品缩略图", "成品缩略图100", "成品缩略图2250"})
            QVERIFY(QDir(m_base + copies).isEmpty());
    } else if (action == "refresh") {
        QVERIFY(!ImageOperation::makeThumbnailsImage(PhotoFiles(photo()), 100).isNull());
    } else if (action == "generate") {
        QVERIFY(!generateCopies(copyJob()));
    } else if (action == "turn") {
        ImageOperation::turnPhoto(
            PhotoFiles(photo()), [](const QImage& p) { return p.transformed(QTransform().rotate(90)); },
            false);
        QCOMPARE(QImage(m_base + "成品/" + kPhoto).size(), QSize(48, 64));  // the turn itself went through
    } else if (action == "mark") {
        ImageData::getInstance()->importImage(SELE);
        saveMark();
    } else if (action == "crop") {
        QVERIFY(!cropPreview());
    } else if (action == "reject") {
        ImageData::getInstance()->importImage(SELE);
        QCOMPARE(ImageData::getInstance()->fineImageToDeleted({kPhoto}), QStringList());
        QCOMPARE(ImageData::getInstance()->seleCount(), 1);
    } else {
        QVERIFY(fixtures::putFile(m_base + "照片/" + kPhoto, studioPhoto()));
        ImageData::getInstance()->importImage(All);
        ImageData::getInstance()->deleteImage({kPhoto});
        QVERIFY(!QFileInfo::exists(m_base + "照片/" + kPhoto));  // the raw photo itself was removed
    }
    QTEST(m_boxes->texts(), "boxes");
    QCOMPARE(snapshot(m_home), homeBefore);
    if (action != "turn" && folder != "成品")
        QCOMPARE(fixtures::readFile(m_base + "成品/" + kPhoto), studioPhoto());
    if (toFine)
        QCOMPARE(QDir(m_base + "成品").entryList(QDir::Files | QDir::Hidden), QStringList{kPhoto});
}

// The upload with one of the folders it reads replaced by a link to a folder of this
// workstation holding pictures of the names it looks for: none of their bytes is sent,
// and the run does not end as a success.
void TestShareLinks::uploadReadsNothingBehindLinkedFolder_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("box");
    // The finished photo's copy fails; a linked marks or crops folder is no folder of the
    // order: nothing in it is listed, the folder counts as one missing entry, and the
    // finished photo's own copy goes.
    QTest::newRow("成品缩略图") << "成品缩略图"
                                << "上传结束：成功 0，失败 1，不存在 0。";
    QTest::newRow("marks") << "marks"
                           << "上传结束：成功 1，失败 0，不存在 1。";
    QTest::newRow("crops") << "crops"
                           << "上传结束：成功 1，失败 0，不存在 1。";
}

void TestShareLinks::uploadReadsNothingBehindLinkedFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, box);
    m_boxes.reset();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, SampleOrder{"88001", "66001", "77001"}));
    m_standIn->server().route("Publicapi", "upload", "plupload", [](const Request&) {
        return Reply::json(QJsonObject{{"code", "1"}});
    });
    const QByteArray copy = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::green);
    QVERIFY(fixtures::putFile(m_base + "成品缩略图/" + kPhoto, copy));
    QVERIFY(QDir(m_base + folder).removeRecursively());
    QVERIFY(QFile::link(QDir::cleanPath(m_home), m_base + folder));
    if (folder != "成品缩略图")  // a photo's copy is listed, and refused when it is read
        QVERIFY(!ImageData::getInstance()->uploadFileList().contains(m_base + folder + "/" + kPhoto));

    auto* dialog = new UploadPhotoListDialog(nullptr);
    QPointer<UploadPhotoListDialog> d(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QSignalSpy succeeded(dialog, &UploadPhotoListDialog::upLoadSuccess);
    dialog->show();
    QTRY_VERIFY(dialog->isListLoaded());
    dialog->findChild<QPushButton*>("btnStartUpload")->click();
    QTRY_VERIFY_WITH_TIMEOUT(m_boxes->count() > 0 || !d, 15000);

    for (const Request& r : m_standIn->server().requests("plupload")) {
        for (const standin::Part& part : r.parts)
            QVERIFY2(part.data != ownPicture(), qPrintable(part.name));
    }
    QCOMPARE(succeeded.count(), 0);
    QCOMPARE(m_boxes->texts(), QStringList{box});
    delete d.data();
    closeSampleSession(m_standIn, m_boxes);
}

// The print sheet's copy of the marked pictures: a marks folder linked to a folder of this
// workstation, a FIFO named like a mark, or the sheet's own marks folder linked away. The job
// ends, copies nothing of this workstation's pictures and writes nothing into them; a real mark
// beside a FIFO is still copied.
void TestShareLinks::sheetMarksReadNothingBehindLinks_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("markCopied");  // the order's own mark reaches the sheet
    QTest::newRow("marks folder linked") << "linked marks" << false;
    QTest::newRow("FIFO in marks") << "fifo" << true;
    QTest::newRow("sheet's marks folder linked") << "linked sheet marks" << false;
}

void TestShareLinks::sheetMarksReadNothingBehindLinks() {
    QFETCH(QString, fault);
    QFETCH(bool, markCopied);
    const QString sheet = m_dir->path() + "/sheet/";
    QVERIFY(QDir().mkpath(sheet));
    QVERIFY(fixtures::putFile(m_base + "marks/" + kPhoto, studioPhoto()));
    if (fault == "linked marks") {
        QVERIFY(QDir(m_base + "marks").removeRecursively());
        QVERIFY(QFile::link(QDir::cleanPath(m_home), m_base + "marks"));
    } else if (fault == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(m_base + "marks/IMG_0002.jpg").constData(), 0600), 0);
    } else {
        QVERIFY(QFile::link(QDir::cleanPath(m_home), sheet + "marks"));
    }
    const QMap<QString, QByteArray> homeBefore = snapshot(m_home);

    PictureSink sink;
    QThreadPool pool;
    ThumbnailThread::start(&pool, new ThumbnailThread(QList<Image>{photo()}, &sink, 88, sheet));
    QTRY_COMPARE_WITH_TIMEOUT(sink.sheetsDone, 1, 10000);

    QCOMPARE(snapshot(m_home), homeBefore);
    if (fault != "linked sheet marks") {
        // Whatever reached the sheet is the studio's own mark.
        const QMap<QString, QByteArray> copied = snapshot(sheet + "marks");
        for (auto it = copied.cbegin(); it != copied.cend(); ++it)
            QVERIFY2(redAtCentre(QImage::fromData(it.value())), qPrintable(it.key()));
        for (const QString& name : {QStringLiteral("IMG_0001.jpg"), QStringLiteral("IMG_0002.jpg")})
            QVERIFY2(!QFileInfo::exists(sheet + "marks/" + name), qPrintable(name));
        QCOMPARE(QFileInfo::exists(sheet + "marks/" + kPhoto), markCopied);
        if (markCopied)
            QVERIFY(redAtCentre(QImage(sheet + "marks/" + kPhoto)));
    }
}

// The large view's and the full-screen view's picture of a photo whose album folder is a link
// to a folder of this workstation holding a picture of the photo's name, or whose file is a
// FIFO: the picture comes back empty (the view's "cannot load" state) and nothing of the
// workstation's picture is shown. Unlinked, the studio's photo is shown.
void TestShareLinks::viewShowsNothingBehindLinks_data() {
    QTest::addColumn<QString>("folder");  // the album folder
    QTest::addColumn<QString>("fault");
    QTest::newRow("成品, shown as it is") << "成品"
                                          << "";
    QTest::newRow("成品 linked") << "成品"
                                 << "linked";
    QTest::newRow("成品缩略图 linked") << "成品缩略图"
                                       << "linked";
    QTest::newRow("汰片 linked") << "汰片"
                                 << "linked";
    QTest::newRow("FIFO at the copy's name") << "成品缩略图"
                                             << "fifo";
}

void TestShareLinks::viewShowsNothingBehindLinks() {
    QFETCH(QString, folder);
    QFETCH(QString, fault);
    const QString path = m_base + folder + "/" + kPhoto;
    if (folder != "成品")
        QVERIFY(fixtures::putFile(path, studioPhoto()));
    if (fault == "linked") {
        QVERIFY(QDir(m_base + folder).removeRecursively());
        QVERIFY(QFile::link(QDir::cleanPath(m_home), m_base + folder));
    } else if (fault == "fifo") {
        QVERIFY(QFile::remove(path));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    }

    // The large view's own load.
    const QImage picture = ImageOperation::loadImageInside(OrderPaths::orderBase(), path);
    QCOMPARE(redAtCentre(picture), fault.isEmpty());
    if (!fault.isEmpty())
        QVERIFY(picture.isNull());

    // The full-screen view's load job.
    PictureSink sink;
    QThreadPool pool;
    ThumbnailThread::start(&pool, new ThumbnailThread(&sink, path, true, false));
    QTRY_COMPARE_WITH_TIMEOUT(sink.loads, 1, 10000);
    QCOMPARE(redAtCentre(sink.loaded), fault.isEmpty());
    if (!fault.isEmpty()) {
        QVERIFY(sink.loaded.isNull());
        QVERIFY(!ImageOperation::isOversized(path));
    }
}

// The upload list's preview of a photo whose copy folder (the 1000-pixel copy it sends or the
// 200-pixel copy its preview prefers) is linked to a folder of this workstation holding a
// picture of the photo's name: the row never shows that picture. Unlinked, the row shows the
// studio's copy.
void TestShareLinks::uploadPreviewShowsNothingBehindLinkedFolder_data() {
    QTest::addColumn<QString>("linked");  // empty: nothing linked
    QTest::newRow("nothing linked") << "";
    QTest::newRow("成品缩略图100 linked") << "成品缩略图100";
    QTest::newRow("成品缩略图 linked") << "成品缩略图";
}

void TestShareLinks::uploadPreviewShowsNothingBehindLinkedFolder() {
    QFETCH(QString, linked);
    m_boxes.reset();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false, SampleOrder{"88001", "66001", "77001"}));
    for (const char* copies : {"成品缩略图", "成品缩略图100"})
        QVERIFY(fixtures::putFile(m_base + copies + "/" + kPhoto, studioPhoto()));
    if (!linked.isEmpty()) {
        QVERIFY(QDir(m_base + linked).removeRecursively());
        QVERIFY(QFile::link(QDir::cleanPath(m_home), m_base + linked));
    }

    auto* dialog = new UploadPhotoListDialog(nullptr);
    QPointer<UploadPhotoListDialog> d(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    QTRY_VERIFY(!dialog->items().isEmpty() && dialog->items().at(0).thumbLoaded);
    auto* table = dialog->findChild<QTableWidget*>("tableWidget");
    QVERIFY(table && table->item(0, 0));
    const QImage icon = table->item(0, 0)->icon().pixmap(48, 48).toImage();
    QVERIFY(!icon.isNull());
    const QColor c = icon.pixelColor(icon.width() / 2, icon.height() / 2);
    QVERIFY2(c.blue() <= c.red() + 60, "the preview shows the workstation's picture");
    if (linked.isEmpty())
        QVERIFY(redAtCentre(icon));
    delete d.data();
    closeSampleSession(m_standIn, m_boxes);
}

QTEST_MAIN(TestShareLinks)
#include "tst_sharelinks.moc"
