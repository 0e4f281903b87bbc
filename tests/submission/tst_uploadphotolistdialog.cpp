// The upload list against the stand-in: the parts each file is sent with, the answers
// that store a file and those that fail its row, the end of a run and the retry of one
// row, cancelling and closing while an answer is held back, progress, copies made again
// from the source photos, the missing-marks warning and the two cases without upload.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "httprequest.h"
#include "orderpaths.h"
#include "samplesession.h"
#include "session.h"
#include "settle.h"
#include "sharecalls.h"
#include "shareprobe.h"
#include "standinfixture.h"
#include "submission/uploadphotolistdialog.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <memory>

using standin::Reply;
using standin::Request;

namespace {

// A plupload answer held back until the test lets it go.
struct Gate {
    // Starts with no permits, so a handler that acquires it blocks until the test releases. Each
    // release lets one answer go: release(2) frees two requests, and permits left over let later
    // requests pass without waiting.
    QSemaphore open;
    // Atomic because the handler raises it while the test reads it. The handler cannot run on the
    // test's thread: it blocks in acquire() while the test goes on handling events.
    std::atomic<int> answered{0};
};

// Makes the parent folders first and overwrites an existing file in place. Returns false when the
// file cannot be opened or takes fewer bytes than given. The file is closed on return, so a dialog
// or handler that reads it next finds all the bytes.
bool writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty array as an empty file. A test that compares
// against it needs some other proof that the file is there.
QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Header names match in any letter case, and the first match wins. A header that is absent gives a
// null string, so a comparison with the expected text fails instead of passing by accident.
QString partHeader(const standin::Part& part, const QString& name) {
    for (const auto& h : part.headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return QString();
}

// The order matters: partsAsReceived compares the part names as a sequence. These ten follow the
// file part, so a finished photo goes out with 11 parts, and a mark or crop, which has a type part
// in front, with 12.
const QStringList kOrderParts{"orderpayforkey", "application",    "shopid",         "booktime",
                              "imageindex",     "servicetimes",   "order_photo_id", "order_sample_infoid",
                              "orderid",        "upload_personid"};

}  // namespace

// Drives the real dialog through its widgets and checks both what the table shows and what the
// service received. Qt Test runs init() and cleanup() around each data row, so a row starts with a
// new folder, session and box recorder. In the table, column 1 is the file name, 2 the state, 3
// the progress and 4 the retry text. Tests put the order folder in place first, then call open(),
// and often change files after that to separate what was listed from what is there at the upload.
class TestUploadPhotoListDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void partsAsReceived_data();
    void partsAsReceived();
    void kindsThroughLinkedOrder_data();
    void kindsThroughLinkedOrder();
    void namesCannotBreakHeaders_data();
    void namesCannotBreakHeaders();
    void replies_data();
    void replies();
    void endOfRunAndRetryOneRow();
    void cancelAndCloseWhileHeld();
    void rowStatesInListOrder();
    void rowsListedOnWorker_data();
    void rowsListedOnWorker();
    void runDoesNoShareWorkOnGuiThread();
    void closingMidUploadReleasesSender_data();
    void closingMidUploadReleasesSender();
    void progressWhileHeld();
    void fileChangedWhileSent_data();
    void fileChangedWhileSent();
    void fileChangedAfterReadAhead();
    void largeFileBehindAnother();
    void filesThatAreNoPhotos_data();
    void filesThatAreNoPhotos();
    void copyMadeAgainFromRejected();
    void copyNeverMadeFromLinkedPhoto();
    void generateButton_data();
    void generateButton();
    void closingDropsCopiesInMaking();
    void missingMarksWarning();
    void withoutUpload_data();
    void withoutUpload();
    void lookAndPreviews();

private:
    QString makeOrder(const QString& under = QString());
    QPointer<UploadPhotoListDialog> open();
    std::shared_ptr<Gate> holdUploads();
    // Widgets are looked up by object name, and the callers use the result at once, so these names
    // are part of what the dialog must keep for the tests.
    static QPushButton* button(QWidget* d, const char* name) { return d->findChild<QPushButton*>(name); }
    static QTableWidget* table(QWidget* d) { return d->findChild<QTableWidget*>("tableWidget"); }
    static QString cell(QWidget* d, int row, int column) {
        QTableWidgetItem* item = table(d)->item(row, column);
        return item ? item->text() : QString("<none>");
    }
    // Sends a press and release to the viewport, because visualItemRect() gives viewport
    // coordinates. This takes the same path as a user's click, so the row must have an item in
    // that column and be scrolled into view.
    static void clickCell(QWidget* d, int row, int column) {
        QTableWidget* t = table(d);
        QTest::mouseClick(t->viewport(), Qt::LeftButton, {},
                          t->visualItemRect(t->item(row, column)).center());
    }
    // A request is in this list once it has arrived, even while its answer is held. That is why
    // tests can wait for a size of 1 with the gate still shut.
    QList<Request> uploads() const { return m_service->server().requests("plupload"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    // A second hold on the gate next to the handler's own, so that cleanup() can free a waiting
    // handler when a test stopped at a failed check before its release.
    std::shared_ptr<Gate> m_gate;
};

// Builds the state that the tests take for granted. The Config values are global, so they are set
// again before each row, and partsAsReceived finds them in the form fields.
void TestUploadPhotoListDialog::init() {
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
    // The three ids come back in the upload's form: 88001 as order_photo_id, 66001 as
    // order_sample_infoid and 77001 as orderid.
    QVERIFY(openSampleSession(m_service, m_boxes, false, SampleOrder{"88001", "66001", "77001"}));
    // The default answer is an empty JSON object, which the dialog takes as stored. A test that
    // sets no route of its own therefore sees its uploads succeed, and so does a request that
    // comes after the scripted replies are used up.
    m_service->server().route("Publicapi", "upload", "plupload",
                              [](const Request&) { return Reply::json(QJsonObject{}); });
    Config::orderPayForKey = "DD20240518";
    Config::imageBookTime = "2024-05-18";
    Config::serviceTimes = "2";
}

void TestUploadPhotoListDialog::cleanup() {
    // A test that failed while watching leaves no probe on.
    shareprobe::stop();
    ShareCalls::stop();
    // Dialogs go before the gate opens. A list still alive would take the freed answer and could
    // send its next file or show a box while the test is being taken down.
    for (UploadPhotoListDialog* d : topLevels<UploadPhotoListDialog>())
        delete d;
    // Frees handlers still blocked in acquire() before the session is closed below. 1000 is far
    // more than the number of requests a gated test makes, so none is left waiting.
    if (m_gate)
        m_gate->open.release(1000);
    m_gate.reset();
    closeSampleSession(m_service, m_boxes);
    // The folder goes last, when no dialog or service is left to use files in it. Its result is
    // checked, so a folder that cannot be dropped fails the test.
    QVERIFY(dropTemporaryDir(m_dir));
}

// Returns the order folder with a slash at its end, so callers append names directly:
// "marks/crops/" gives "<temporary>/marks/crops/order/". It creates no "成品" folder. That matters,
// because without one the dialog offers no upload at all, as withoutUpload() shows. Called before
// open() so that the listing looks in the right place.
QString TestUploadPhotoListDialog::makeOrder(const QString& under) {
    const QString base = m_dir->path() + "/" + under + "order/";
    QDir().mkpath(base);
    OrderPaths::setOrderBase(base);
    return base;
}

// Builds and shows the dialog, then handles events until the list is in. The wait's result is
// dropped: after 15 seconds without a list the dialog is returned all the same and the caller's
// own checks fail.
QPointer<UploadPhotoListDialog> TestUploadPhotoListDialog::open() {
    auto* d = new UploadPhotoListDialog(nullptr);
    // Closing deletes the dialog, which turns the returned QPointer null. The tests use that as
    // the sign that the list has closed, and must not touch the dialog afterwards.
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    // The rows come when the worker's listing reports back.
    (void)QTest::qWaitFor([d] { return d->isListLoaded(); }, 15000);
    return d;
}

// Replaces the default answer with one that waits for a permit and then reports the file as
// stored. The handler captures its own shared pointer, so the gate outlives the reset of m_gate in
// cleanup() for as long as the handler needs it.
std::shared_ptr<Gate> TestUploadPhotoListDialog::holdUploads() {
    m_gate = std::make_shared<Gate>();
    std::shared_ptr<Gate> gate = m_gate;
    m_service->server().route("Publicapi", "upload", "plupload", [gate](const Request&) {
        gate->open.acquire();
        // Counted after the permit is taken but before the reply goes back. A count of 1 thus says
        // that the handler was freed, not that the dialog has seen the answer; tests that need the
        // latter wait further.
        ++gate->answered;
        return Reply::json(QJsonObject{{"code", "1"}});
    });
    return gate;
}

// The parent folders carry names that look like the order's own subfolders. A finished photo below
// them must still go out without a type, so the kind has to come from the file's place inside the
// order and not from a search through the whole path.
void TestUploadPhotoListDialog::partsAsReceived_data() {
    QTest::addColumn<QString>("under");
    QTest::newRow("order folder") << "";
    QTest::newRow("order under a remarks folder") << "remarks/";
    QTest::newRow("order under marks and crops folders") << "marks/crops/";
}

// Checks a full run down to the bytes and headers of each part. The list has four rows: A, B, M
// and C, at 0 to 3. B cannot be sent, which shows what a missing row does to the numbers of those
// after it.
void TestUploadPhotoListDialog::partsAsReceived() {
    QFETCH(QString, under);
    const QString base = makeOrder(under);
    QVERIFY(fixtures::writeJpeg(base + "成品/A.JPG"));
    QVERIFY(writeBytes(base + "成品/B.jpg", "no picture"));  // its copy cannot be made: a missing row
    // Three colours give three different files, so a body sent under another file's name would
    // fail the byte comparison below.
    const QByteArray copy = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::red);
    const QByteArray mark = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::green);
    const QByteArray crop = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::blue);
    QVERIFY(writeBytes(base + "成品缩略图/A.jpg", copy));
    QVERIFY(writeBytes(base + "marks/M.jpg", mark));
    QVERIFY(writeBytes(base + "crops/C.jpg", crop));

    QPointer<UploadPhotoListDialog> d = open();
    QCOMPARE(d->items().size(), 4);
    QCOMPARE(cell(d, 1, 2), QString("文件不存在"));
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(m_boxes->texts().value(0), QString("上传结束：成功 3，失败 0，不存在 1。"));
    // Nothing failed, but B is still missing, so the dialog stays open after the end box and
    // offers to finish. With all rows stored it would have closed by itself.
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("完成"));

    struct Expected {
        QString name;
        QString path;
        QByteArray bytes;
        QString type;
        QString index;
    };
    // The index is the row in the list, not a count of files sent. B holds row 1 without being
    // sent, so the indexes run 0, 2, 3.
    const QList<Expected> expected{{"A.jpg", base + "成品缩略图/A.jpg", copy, QString(), "0"},
                                   {"M.jpg", base + "marks/M.jpg", mark, "2", "2"},
                                   {"C.jpg", base + "crops/C.jpg", crop, "3", "3"}};
    const QList<Request> sent = uploads();
    QCOMPARE(sent.size(), expected.size());
    for (int i = 0; i < sent.size(); ++i) {
        const Request& r = sent[i];
        const Expected& e = expected[i];
        QCOMPARE(r.method, QString("POST"));
        QCOMPARE(r.g, QString("Publicapi"));
        // The token is looked for in both places it could leak into: here the query, and at the
        // end of the loop the form fields.
        QVERIFY(r.queryValue("token").isNull());
        QVERIFY(r.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QStringList names;
        for (const standin::Part& p : r.parts)
            names << p.name;
        // Compares the whole sequence of names. For M it is "type", "M.jpg", then the ten order
        // parts; for A the list starts with "A.jpg". The file part is named after the file itself.
        QCOMPARE(names, (e.type.isEmpty() ? QStringList() : QStringList{"type"}) + QStringList{e.name} +
                            kOrderParts);
        for (const standin::Part& p : r.parts) {
            // Exactly two headers a part. The count catches an extra header that the comparisons
            // by name below would pass over.
            QCOMPARE(p.headers.size(), 2);
            if (p.name == e.name) {
                QCOMPARE(partHeader(p, "Content-Type"), QString("image/jpg"));
                // The filename value is the full path with its folder, while the part's name is
                // the bare file name.
                QCOMPARE(partHeader(p, "Content-Disposition"),
                         QString("form-data; name=\"%1\"; filename=\"%2\"").arg(e.name, e.path));
                QCOMPARE(p.data, e.bytes);
            } else {
                QCOMPARE(partHeader(p, "Content-Type"), QString("text/plain"));
                QCOMPARE(partHeader(p, "Content-Disposition"), QString("form-data; name=\"%1\"").arg(p.name));
            }
        }
        QCOMPARE(r.field("type"), e.type.isEmpty() ? QString() : e.type);
        QCOMPARE(r.field("imageindex"), e.index);
        QCOMPARE(r.field("application"), QString("xuanpian"));
        QCOMPARE(r.field("orderpayforkey"), QString("DD20240518"));
        QCOMPARE(r.field("shopid"), QString("12"));
        QCOMPARE(r.field("booktime"), QString("2024-05-18"));
        QCOMPARE(r.field("servicetimes"), QString("2"));
        QCOMPARE(r.field("order_photo_id"), QString("88001"));
        QCOMPARE(r.field("order_sample_infoid"), QString("66001"));
        QCOMPARE(r.field("orderid"), QString("77001"));
        QCOMPARE(r.field("upload_personid"), QString("5501"));
        QVERIFY(!r.hasField("token"));
    }
    // The counts cover the rows listed, not the files sent: B is missing but still makes it 2
    // finished photos out of 4.
    QVERIFY(d->findChild<QLabel*>("labelSummary")
                ->text()
                .startsWith("照片总计：4 张，成品：2 张，标注：1 张，裁剪：1 张"));
}

// An order folder reached through a link, in any folder above it or the order folder
// itself: its marks and crops are counted and sent as marks and crops, not as finished photos.
void TestUploadPhotoListDialog::kindsThroughLinkedOrder_data() {
    QTest::addColumn<QString>("link");  // the folder, below the temporary one, that is a link
    QTest::newRow("no link") << "";
    QTest::newRow("a folder above the order") << "share";
    QTest::newRow("the order folder") << "share/order";
}

// The order base is set as the path through the link, while the files lie under "real/". A
// comparison of a resolved path with an unresolved one would take the marks and crops for finished
// photos; the counts and the sent types would both show it.
void TestUploadPhotoListDialog::kindsThroughLinkedOrder() {
    QFETCH(QString, link);
    const QString real = m_dir->path() + "/real/";
    QVERIFY(QDir().mkpath(real + "share/order"));
    if (!link.isEmpty()) {
        // Only the folder above the link is made, because the link itself must not exist yet. For
        // "share/order" that is a real folder "share"; for "share" the path is "." and nothing new
        // is needed.
        QVERIFY(QDir().mkpath(m_dir->path() + "/" + QFileInfo(link).path()));
        QVERIFY(QFile::link(real + link, m_dir->path() + "/" + link));
    }
    // Without a link the base lies directly in "real/". With one it starts at the temporary folder
    // and reaches the same files through the link.
    const QString base = (link.isEmpty() ? real : m_dir->path() + "/") + "share/order/";
    OrderPaths::setOrderBase(base);
    QVERIFY(fixtures::writeJpeg(base + "成品/A.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/A.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "marks/M.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "crops/C.jpg"));
    // A second crop makes the expected counts 1, 1 and 2, so crops counted as marks would be
    // noticed.
    QVERIFY(fixtures::writeJpeg(base + "crops/D.jpg"));

    QPointer<UploadPhotoListDialog> d = open();
    QVERIFY(d && d->isListLoaded());
    QCOMPARE(d->findChild<QLabel*>("labelSummary")->text().section(" | ", 0, 0),
             QString("照片总计：4 张，成品：1 张，标注：1 张，裁剪：2 张"));
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(uploads().size(), 4);
    QStringList kinds;
    // A type part comes first when there is one, which moves the file part from place 0 to 1. The
    // pieces join as name, type and index: "A.jpg::0" has no type, "M.jpg:2:1" is a mark in row 1.
    for (const Request& r : uploads())
        kinds << r.parts.value(r.hasField("type") ? 1 : 0).name + ":" + r.field("type") + ":" +
                     r.field("imageindex");
    QCOMPARE(kinds, (QStringList{"A.jpg::0", "M.jpg:2:1", "C.jpg:3:2", "D.jpg:3:3"}));
}

// A double quote is legal in a file name here but ends a quoted header value. Sent as it stands,
// the first name would close name=\" early and add a filename of its own; it must arrive with each
// quote as %22.
void TestUploadPhotoListDialog::namesCannotBreakHeaders_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sentName");
    QTest::newRow("quote") << "x\"; filename=\"y.jpg"
                           << "x%22; filename=%22y.jpg";
    QTest::newRow("quote at the end") << "y\".jpg"
                                      << "y%22.jpg";
}

void TestUploadPhotoListDialog::namesCannotBreakHeaders() {
    QFETCH(QString, name);
    QFETCH(QString, sentName);
    const QString base = makeOrder();
    // An empty finished folder is enough to have the upload offered. With the mark alone the
    // dialog would say that it found no photo path and send nothing.
    QDir().mkpath(base + "成品");
    const QByteArray bytes = fixtures::jpegBytes(QSize(20, 20));
    QVERIFY(writeBytes(base + "marks/" + name, bytes));
    QPointer<UploadPhotoListDialog> d = open();
    QCOMPARE(d->items().size(), 1);
    button(d, "btnStartUpload")->click();
    QTRY_VERIFY(d.isNull());
    const Request r = m_service->last("plupload");
    // Type, file and the ten order parts. A name that broke out of its header could add or swallow
    // parts, so the total is checked, and the last field is read again at the end.
    QCOMPARE(r.parts.size(), 12);
    // Place 1, since a mark's type part comes before it.
    const standin::Part& file = r.parts[1];
    QCOMPARE(file.name, sentName);
    QCOMPARE(file.fileName, base + "marks/" + sentName);
    QCOMPARE(file.headers.size(), 2);
    QCOMPARE(partHeader(file, "Content-Type"), QString("image/jpg"));
    QCOMPARE(file.data, bytes);
    QCOMPARE(r.field("upload_personid"), QString("5501"));
}

// The rows mark out what counts as stored: a JSON object with HTTP 200 whose code is "1" or
// absent. A code of 0 fails as text or number, and so do an array, an empty body, text that is not
// JSON, status 500 and a dropped connection. A message sent with the refusal becomes the tooltip
// of the row.
void TestUploadPhotoListDialog::replies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("closeConnection");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("tip");
    QTest::newRow("empty object") << 200 << QByteArray("{}") << false << true << "";
    QTest::newRow("code 1") << 200 << QByteArray(R"({"code":"1"})") << false << true << "";
    QTest::newRow("refused") << 200 << QByteArray(R"({"code":"0","message":"订单已锁定，不能上传"})") << false
                             << false << "订单已锁定，不能上传";
    QTest::newRow("code 0 as a number") << 200 << QByteArray(R"({"code":0})") << false << false << "";
    QTest::newRow("array") << 200 << QByteArray("[]") << false << false << "";
    QTest::newRow("empty body") << 200 << QByteArray() << false << false << "";
    QTest::newRow("not JSON") << 200 << QByteArray("<b>ok</b>") << false << false << "";
    QTest::newRow("HTTP 500") << 500 << QByteArray("{}") << false << false << "";
    QTest::newRow("closed connection") << 200 << QByteArray() << true << false << "";
}

void TestUploadPhotoListDialog::replies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, closeConnection);
    QFETCH(bool, stored);
    QFETCH(QString, tip);
    const QString base = makeOrder();
    QVERIFY(fixtures::writeJpeg(base + "成品/A.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/A.jpg"));
    Reply reply = closeConnection ? Reply::closed() : Reply::text(body);
    reply.status = status;
    // The scripted reply serves one request. The retry further down falls back to the empty object
    // set in init(), and so succeeds in every failing case.
    m_service->server().script("Publicapi", "upload", "plupload", reply);

    QPointer<UploadPhotoListDialog> d = open();
    // The spy has to be there before the click. It lives outside the dialog, so its count can
    // still be read after the dialog has deleted itself.
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    button(d, "btnStartUpload")->click();
    if (stored) {
        // With the one file stored, the dialog reports success once and closes without an end box.
        QTRY_VERIFY(d.isNull());
        QCOMPARE(success.count(), 1);
        QCOMPARE(m_boxes->count(), 0);
        return;
    }
    QTRY_COMPARE(m_boxes->texts(), QStringList{"上传结束：成功 0，失败 1，不存在 0。"});
    QCOMPARE(m_boxes->last().title, QString("提示"));
    QCOMPARE(cell(d, 0, 2), QString("失败"));
    QCOMPARE(cell(d, 0, 4), QString("重传"));
    // Stays empty when the service gave no message; the text "失败" is then all the row says.
    QCOMPARE(table(d)->item(0, 2)->toolTip(), tip);
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("重新上传"));
    QVERIFY(button(d, "btnRetryFailed")->isEnabled());
    QCOMPARE(success.count(), 0);

    // Retrying the row alone stores it: nothing is left, so the list reports success and closes.
    clickCell(d, 0, 4);
    QTRY_VERIFY(d.isNull());
    QCOMPARE(success.count(), 1);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(uploads().size(), 2);
}

// One run that ends with all three outcomes, then a retry of the failed row. It follows the button
// texts as well, since they tell what a click will do next: retry while something failed, finish
// once only missing files are left.
void TestUploadPhotoListDialog::endOfRunAndRetryOneRow() {
    const QString base = makeOrder();
    for (const char* name : {"A.jpg", "B.jpg"}) {
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name));
    }
    QVERIFY(fixtures::writeJpeg(base + "marks/M.jpg"));
    // Scripted replies are used in the order they were added: A is stored, B gets the 500. M sends
    // no request, so B's retry is the third one and gets the default answer.
    m_service->server().script("Publicapi", "upload", "plupload", Reply::ok());
    m_service->server().script("Publicapi", "upload", "plupload", Reply::httpError(500));

    QPointer<UploadPhotoListDialog> d = open();
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    QVERIFY(QFile::remove(base + "marks/M.jpg"));  // gone after the list was made
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(m_boxes->texts(), QStringList{"上传结束：成功 1，失败 1，不存在 1。"});
    QCOMPARE((QStringList{cell(d, 0, 2), cell(d, 1, 2), cell(d, 2, 2)}),
             (QStringList{"成功", "失败", "文件不存在"}));
    QCOMPARE((QStringList{cell(d, 0, 4), cell(d, 1, 4), cell(d, 2, 4)}), (QStringList{"", "重传", ""}));
    QCOMPARE((QStringList{cell(d, 0, 3), cell(d, 2, 3)}), (QStringList{"100%", "-"}));
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("重新上传"));
    QCOMPARE(button(d, "btnCancel")->text(), QString("关闭"));
    // Label and bar count stored rows out of all rows. The failed and the missing one are not
    // counted as done, hence 1/3 although the run is over.
    QCOMPARE(d->findChild<QLabel*>("labelProgress")->text(), QString("1/3"));
    QCOMPARE(d->findChild<QProgressBar*>("progressBar")->value(), 1);
    QCOMPARE(uploads().size(), 2);

    // A click on a row that did not fail does nothing.
    clickCell(d, 0, 4);
    clickCell(d, 2, 4);
    QCOMPARE(d->isRunning(), false);
    QCOMPARE(uploads().size(), 2);

    clickCell(d, 1, 4);
    // The click starts the run before it returns, so this needs no wait. The cancel button changes
    // its meaning with it, from closing the window to stopping the run.
    QVERIFY(d->isRunning());
    QCOMPARE(button(d, "btnCancel")->text(), QString("取消上传"));
    QTRY_COMPARE(cell(d, 1, 2), QString("成功"));
    QTRY_VERIFY(!d->isRunning());
    QCOMPARE(m_boxes->count(), 1);  // no end box after one row
    QCOMPARE(uploads().size(), 3);
    // The retried file keeps its row's index instead of starting at 0 again.
    QCOMPARE(uploads().last().field("imageindex"), QString("1"));
    // Only the missing mark is left: the user goes on with "完成".
    QCOMPARE(success.count(), 0);
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("完成"));
    button(d, "btnStartUpload")->click();
    // Success is emitted within the click, while the window may still be closing, so the count is
    // checked before the wait.
    QCOMPARE(success.count(), 1);
    QTRY_VERIFY(d.isNull());
}

// Two ways to stop with an answer outstanding. Cancelling keeps the window and the rest of the
// rows; closing ends everything. In both cases the late answer must change nothing.
void TestUploadPhotoListDialog::cancelAndCloseWhileHeld() {
    const QString base = makeOrder();
    for (const char* name : {"A.jpg", "B.jpg", "C.jpg"}) {
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name));
    }
    std::shared_ptr<Gate> gate = holdUploads();
    // The number of live requests before the dialog exists. waitUntilSettled() gets it as the
    // level to return to, so requests from elsewhere do not disturb the wait.
    const int requests = HttpRequest::liveCount();
    QPointer<UploadPhotoListDialog> d = open();
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(uploads().size(), 1);
    QCOMPARE(cell(d, 0, 2), QString("上传中"));
    QVERIFY(!button(d, "btnStartUpload")->isEnabled());
    QVERIFY(!button(d, "btnGenerateThumb")->isEnabled());

    button(d, "btnCancel")->click();
    QVERIFY(!d->isRunning());
    // The row on the wire fails, because its outcome is unknown to the list. Those not yet begun
    // go back to waiting and can be started again.
    QCOMPARE((QStringList{cell(d, 0, 2), cell(d, 1, 2), cell(d, 2, 2)}),
             (QStringList{"失败", "待上传", "待上传"}));
    QCOMPARE(cell(d, 0, 4), QString("重传"));
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("开始上传"));
    QVERIFY(button(d, "btnStartUpload")->isEnabled());
    QVERIFY(!d.isNull());
    gate->open.release();
    QTRY_COMPARE(gate->answered.load(), 1);
    // The freed handler has only begun to answer at this point. Waiting here gives the late \"code
    // 1\" its chance to reach the list, so the next two checks prove that it neither sent B nor
    // turned A into a stored row.
    QVERIFY(waitUntilSettled(d, requests));
    QCOMPARE(uploads().size(), 1);
    QCOMPARE(cell(d, 0, 2), QString("失败"));

    // A later start goes on with the rest; closing while its answer is held sends no more.
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(uploads().size(), 2);
    // Start passes over A, which failed, and continues with the first waiting row.
    QCOMPARE(uploads().last().field("imageindex"), QString("1"));
    d->close();
    QTRY_VERIFY(d.isNull());
    // One permit would free the held answer. The four spare ones let a wrongly sent further
    // request be answered too, so it would show in the counts instead of hanging at the gate.
    gate->open.release(5);
    QTRY_COMPARE(gate->answered.load(), 2);
    QVERIFY(waitUntilSettled(d, requests));
    QCOMPARE(uploads().size(), 2);
    QCOMPARE(success.count(), 0);
}

// The rows come from one listing of each folder made on a worker: the GUI thread reads no
// folder or file of the order while the list is made, the window offers only closing until
// the rows are in, and each copy is matched in any letter case, a link or a folder at its
// name counting as no copy.
void TestUploadPhotoListDialog::rowsListedOnWorker_data() {
    QTest::addColumn<QString>("copy");  // what stands in 成品缩略图 for the photo "P.jpg"
    QTest::addColumn<QString>("state");
    QTest::newRow("same name") << "file P.jpg"
                               << "待上传";
    QTest::newRow("other letter case") << "file p.JPG"
                                       << "待上传";
    QTest::newRow("missing") << ""
                             << "文件不存在";
    QTest::newRow("link in its place") << "link P.jpg"
                                       << "文件不存在";
    QTest::newRow("folder in its place") << "folder P.jpg"
                                         << "文件不存在";
}

// The photo under test is "P.JPG", whose copy is expected as "P.jpg". Each data row puts something
// else at that name, while the rows around it stay the same and show that only this one is
// affected.
void TestUploadPhotoListDialog::rowsListedOnWorker() {
    QFETCH(QString, copy);
    QFETCH(QString, state);
    const QString base = makeOrder();
    // Rows around the one under test: a present copy, a missing one, a mark and a crop.
    for (const char* name : {"a.jpg", "P.JPG", "z.jpg", "M.jpg"})
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name, QSize(60, 40)));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/a.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/M.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "marks/m.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "crops/C.jpg"));
    // The data column is "kind name": "file p.JPG" splits into the kind "file" and the name
    // "p.JPG". An empty column matches no branch and leaves the copy out.
    const QString kind = copy.section(' ', 0, 0);
    const QString at = base + "成品缩略图/" + copy.section(' ', 1);
    if (kind == "file")
        QVERIFY(fixtures::writeJpeg(at));
    else if (kind == "link")
        QVERIFY(QFile::link(base + "成品缩略图/a.jpg", at));
    else if (kind == "folder")
        QVERIFY(QDir().mkpath(at));

    // The watch begins before the dialog is built, so that work in its constructor counts too. It
    // takes the resolved path, in case the temporary folder is itself reached through a link.
    shareprobe::watch(QFileInfo(base).canonicalFilePath().toUtf8());
    auto* dialog = new UploadPhotoListDialog(nullptr);
    QPointer<UploadPhotoListDialog> d(dialog);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    // Both values are read straight after show(), before events are handled again. A list that was
    // already in may rightly offer the start button, so the check further down applies only when
    // it was not.
    const bool listedAtOnce = dialog->isListLoaded();
    const bool startOffered = button(dialog, "btnStartUpload")->isEnabled();
    QTRY_VERIFY_WITH_TIMEOUT(d && d->isListLoaded(), 15000);
    const int guiCalls = shareprobe::guiCalls();
    // Stopped before the expected paths are worked out, because those QFileInfo calls read the
    // order's folders on this very thread.
    shareprobe::stop();
    QCOMPARE(guiCalls, 0);
    if (!listedAtOnce)
        QVERIFY(!startOffered);
    QVERIFY(button(d, "btnStartUpload")->isEnabled());

    const QString thumbs = QFileInfo(base + "成品缩略图").canonicalFilePath() + "/";
    // Finished photos come first, then marks, then crops. Within a folder the letter case is
    // ignored: \"M\" and \"P\" stand between \"a\" and \"z\", where a comparison by character code
    // would put them in front. The suffix of a copy's path is lower case even when the file found
    // is \"p.JPG\".
    const QStringList expected{thumbs + "a.jpg",
                               thumbs + "M.jpg",
                               thumbs + "P.jpg",
                               thumbs + "z.jpg",
                               QFileInfo(base + "marks").canonicalFilePath() + "/m.jpg",
                               QFileInfo(base + "crops").canonicalFilePath() + "/C.jpg"};
    QStringList paths;
    for (const auto& item : d->items())
        paths << item.path;
    QCOMPARE(paths, expected);
    // \"z.jpg\" has no copy in any data row, so at least one finished photo is missing throughout.
    const QStringList states{"待上传", "待上传", state, "文件不存在", "待上传", "待上传"};
    for (int row = 0; row < states.size(); ++row) {
        QCOMPARE(cell(d, row, 1), QFileInfo(expected.at(row)).fileName());
        QCOMPARE(cell(d, row, 2), states.at(row));
    }
    // Four rows are always ready: a, M, the mark and the crop. With P's copy found that makes 5
    // waiting and 1 missing, otherwise 4 and 2.
    QCOMPARE(
        d->findChild<QLabel*>("labelSummary")->text(),
        QString(
            "照片总计：6 张，成品：4 张，标注：1 张，裁剪：1 张 | 待上传：%1，成功：0，失败：0，不存在：%2")
            .arg(state == "待上传" ? 5 : 4)
            .arg(state == "待上传" ? 1 : 2));
}

// A whole run and its retries read nothing of the order on the GUI thread: which files are
// there, and how they are spelled, comes from the listings and from the worker that reads each
// file. A copy spelled in another letter case is sent, also a crop renamed so since the
// listing; a copy gone since the listing is made again, a mark gone since is missing, and a
// copy that cannot be made stays missing.
void TestUploadPhotoListDialog::runDoesNoShareWorkOnGuiThread() {
    // The rows are A to E at 0 to 4, the marks M and N at 5 and 6, and the crop K at 7. Each
    // stands for one case, and the changes made after the listing keep the dialog from getting by
    // on what it already knows.
    const QString base = makeOrder();
    for (const char* name : {"A.jpg", "B.jpg", "C.jpg", "D.jpg"})
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name, QSize(300, 200)));
    QVERIFY(writeBytes(base + "成品/E.jpg", "no picture"));
    const QByteArray spelledCopy = fixtures::jpegBytes(QSize(40, 30), 0, false, Qt::red);
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/A.jpg"));
    QVERIFY(writeBytes(base + "成品缩略图/b.JPG", spelledCopy));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/C.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "marks/M.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "marks/N.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "crops/K.jpg"));
    // The first photo is refused three times: each way of retrying gets its turn.
    auto refusals = std::make_shared<std::atomic<int>>(3);
    // fetch_sub() returns the value before the subtraction: 3, 2 and 1 refuse, 0 stores. The index
    // is tested first, so requests for other rows do not use up a refusal.
    m_service->server().route("Publicapi", "upload", "plupload", [refusals](const Request& r) {
        if (r.field("imageindex") == "0" && refusals->fetch_sub(1) > 0)
            return Reply::json(QJsonObject{{"code", "0"}, {"message", "拒绝"}});
        return Reply::json(QJsonObject{{"code", "1"}});
    });

    QPointer<UploadPhotoListDialog> d = open();
    QCOMPARE(d->items().size(), 8);
    QCOMPARE(cell(d, 3, 2), QString("文件不存在"));
    QVERIFY(QFile::remove(base + "成品缩略图/C.jpg"));
    QVERIFY(QFile::remove(base + "marks/N.jpg"));
    QVERIFY(QFile::rename(base + "crops/K.jpg", base + "crops/k.JPG"));  // spelled anew since

    const QString order = QFileInfo(base).canonicalFilePath();
    // The watches start after the test has changed the files itself and stop before it reads them
    // again. Between the two, whatever is counted comes from the run.
    shareprobe::watch(order.toUtf8());
    ShareCalls::watch(order);
    // Stored are B, C, D, M and K, C and D after their copies were made. A is refused; E and N
    // stay missing.
    const QString end = "上传结束：成功 5，失败 1，不存在 2。";
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(m_boxes->texts(), QStringList{end});
    QTRY_VERIFY(!d->isRunning());
    button(d, "btnRetryFailed")->click();
    QTRY_COMPARE(m_boxes->count(), 2);
    QTRY_VERIFY(!d->isRunning());
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("重新上传"));
    button(d, "btnStartUpload")->click();
    // This way of starting again shows two boxes, the warning that names the missing mark and then
    // the end box, so the count goes from 2 to 4. Retrying the failed rows added only one.
    QTRY_COMPARE(m_boxes->count(), 4);
    QTRY_VERIFY(!d->isRunning());
    QCOMPARE(cell(d, 0, 4), QString("重传"));
    clickCell(d, 0, 4);
    QTRY_COMPARE(cell(d, 0, 2), QString("成功"));
    QTRY_VERIFY(!d->isRunning());
    const int guiReads = shareprobe::guiCalls();
    shareprobe::stop();
    ShareCalls::stop();
    QVERIFY2(ShareCalls::count() == 0, qPrintable(ShareCalls::log().join('\n')));
    QCOMPARE(guiReads, 0);

    // The third text is compared with itself here, which fixes the count and the other three; its
    // content is checked on the next line.
    QCOMPARE(m_boxes->texts(), (QStringList{end, end, m_boxes->texts().value(2), end}));
    QVERIFY(m_boxes->texts().value(2).contains("标注：N.jpg"));
    QStringList states;
    for (int row = 0; row < 8; ++row)
        states << cell(d, row, 2);
    QCOMPARE(states,
             (QStringList{"成功", "成功", "成功", "成功", "文件不存在", "成功", "文件不存在", "成功"}));
    QStringList indexes;
    for (const Request& r : uploads())
        indexes << r.field("imageindex");
    // Six files in the first run, then A three times more. Rows already stored are not sent again
    // by any of the retries, and the missing E and N never reach the service.
    QCOMPARE(indexes, (QStringList{"0", "1", "2", "3", "5", "7", "0", "0", "0"}));
    QCOMPARE(uploads().at(1).parts.value(0).data, spelledCopy);
    // The request at 5 is the crop, whose file part stands behind its type part. Its bytes are
    // found under the new spelling, which the listing did not know.
    QCOMPARE(uploads().at(5).parts.value(1).data, readBytes(base + "crops/k.JPG"));
    QVERIFY(QFileInfo(base + "成品缩略图/C.jpg").isFile());
}

void TestUploadPhotoListDialog::rowStatesInListOrder() {
    // Row 3 is a finished photo whose copy must be made again, the service refuses row 4,
    // and the mark of row 5 is gone since the list was made.
    const QString base = makeOrder();
    // The rows become A, B, D, E, F at 0 to 4 and the marks C and G at 5 and 6. E gets no copy,
    // which forces the detour through making one in the middle of the run.
    for (const char* name : {"A.jpg", "B.jpg", "D.jpg", "E.jpg", "F.jpg"}) {
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name, QSize(300, 200)));
        if (QByteArray(name) != "E.jpg")
            QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name));
    }
    QVERIFY(fixtures::writeJpeg(base + "marks/C.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "marks/G.jpg"));
    // Same gate as in holdUploads(), but with a handler that refuses row 4. It is stored in m_gate
    // too, so that cleanup() can open it.
    std::shared_ptr<Gate> gate = m_gate = std::make_shared<Gate>();
    m_service->server().route("Publicapi", "upload", "plupload", [gate](const Request& r) {
        gate->open.acquire();
        ++gate->answered;
        if (r.field("imageindex") == "4")
            return Reply::json(QJsonObject{{"code", "0"}, {"message", "拒绝"}});
        return Reply::json(QJsonObject{{"code", "1"}});
    });

    QPointer<UploadPhotoListDialog> d = open();
    QCOMPARE(d->items().size(), 7);
    QCOMPARE(d->items().at(5).fileName, QString("C.jpg"));
    QVERIFY(QFile::remove(base + "marks/C.jpg"));
    // Every change of a row's state, in the order the table showed them.
    QList<QPair<int, QString>> shown;
    QList<int> uploadingAtOnce;
    // The table is changed on this thread, so the slot runs within each change and sees the states
    // one after the other. Reading the table from time to time could miss short ones such as
    // \"生成缩略图\".
    connect(table(d)->model(), &QAbstractItemModel::dataChanged, d.data(),
            [&](const QModelIndex& from, const QModelIndex& to) {
                for (int row = from.row(); row <= to.row(); ++row) {
                    // A change can span several columns; it matters only if column 2 lies within
                    // its range.
                    if (from.column() > 2 || to.column() < 2)
                        continue;
                    const QString state = cell(d, row, 2);
                    // Finds the row's latest recorded state and adds a new entry only when it
                    // differs. A second signal for the same text, for instance from a changed
                    // tooltip, leaves no double entry, while a state that comes back later is
                    // recorded again.
                    int last = -1;
                    for (int i = shown.size() - 1; i >= 0 && last < 0; --i)
                        if (shown[i].first == row)
                            last = i;
                    if (last < 0 || shown[last].second != state)
                        shown << qMakePair(row, state);
                }
                // Counted over the whole table at every change, so two rows shown as uploading
                // together would be caught even if only for a moment.
                int uploading = 0;
                for (int row = 0; row < table(d)->rowCount(); ++row)
                    uploading += cell(d, row, 2) == "上传中" ? 1 : 0;
                uploadingAtOnce << uploading;
            });
    button(d, "btnStartUpload")->click();
    // One request at a time: the next reaches the service only once the one before has
    // its answer.
    for (int sent = 1; sent <= 6; ++sent) {
        // Six requests for seven rows, because the missing mark sends none. The size is checked
        // again after events were handled, to give a request sent too early the chance to show up
        // before the permit is released.
        QTRY_COMPARE(uploads().size(), sent);
        QCoreApplication::processEvents();
        QCOMPARE(uploads().size(), sent);
        gate->open.release();
    }
    QTRY_COMPARE(m_boxes->texts(), QStringList{"上传结束：成功 5，失败 1，不存在 1。"});
    QStringList indexes;
    for (const Request& r : uploads())
        indexes << r.field("imageindex");
    QCOMPARE(indexes, (QStringList{"0", "1", "2", "3", "4", "6"}));

    // The changes follow the order of the list strictly. Row 3 goes back to waiting once its copy
    // is made and then takes its turn, and no later row overtakes it.
    const QList<QPair<int, QString>> expected{
        {0, "上传中"}, {0, "成功"}, {1, "上传中"}, {1, "成功"}, {2, "上传中"},   {2, "成功"},
        {3, "生成缩略图"}, {3, "待上传"}, {3, "上传中"}, {3, "成功"}, {4, "上传中"}, {4, "失败"},
        {5, "文件不存在"}, {6, "上传中"}, {6, "成功"}};
    QCOMPARE(shown, expected);
    // The list cannot be empty here: the comparison above proves that the slot ran, so
    // max_element() has something to point to.
    QVERIFY(*std::max_element(uploadingAtOnce.begin(), uploadingAtOnce.end()) <= 1);
    QCOMPARE(table(d)->item(4, 2)->toolTip(), QString("拒绝"));
}

void TestUploadPhotoListDialog::closingMidUploadReleasesSender_data() {
    QTest::addColumn<bool>("deleted");  // deleted at once, else closed by the user
    QTest::newRow("closed") << false;
    QTest::newRow("deleted") << true;
}

void TestUploadPhotoListDialog::closingMidUploadReleasesSender() {
    QFETCH(bool, deleted);
    const QString base = makeOrder();
    for (const char* name : {"A.jpg", "B.jpg", "C.jpg"}) {
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name));
    }
    std::shared_ptr<Gate> gate = holdUploads();
    QPointer<UploadPhotoListDialog> d = open();
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(uploads().size(), 1);
    // One sender serves the list. Counting it before the window goes makes the later count of 0
    // meaningful.
    QCOMPARE(UploadSender::liveCount(), 1);
    // Deleting skips the close event, so the destructor alone has to release the sender; closing
    // goes through both.
    if (deleted)
        delete d.data();
    else
        d->close();
    QTRY_VERIFY(d.isNull());
    // The sender, its thread and its request are gone with the list.
    QCOMPARE(UploadSender::liveCount(), 0);
    gate->open.release(5);
    // The held handler still finishes, because the service does not depend on the dialog. Events
    // are then handled once more, so that anything still queued would run before the last checks.
    QTRY_COMPARE(gate->answered.load(), 1);
    QCoreApplication::processEvents();
    QCOMPARE(uploads().size(), 1);
    QCOMPARE(success.count(), 0);
    QCOMPARE(m_boxes->count(), 0);
}

// Separates bytes sent from files stored. With the answer held, the row reaches 100% while the
// summary, the bar and the counter stay where they were at the start.
void TestUploadPhotoListDialog::progressWhileHeld() {
    const QString base = makeOrder();
    QVERIFY(fixtures::writeJpeg(base + "成品/L.jpg"));
    QByteArray large(6 * 1024 * 1024, '\0');
    // The first term repeats every 256 bytes, the second shifts it by one for each block of 512:
    // byte 0 is 0, byte 512 is 1. Blocks swapped or lost on the way would therefore show in the
    // final comparison.
    for (int i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 + (i >> 9));
    QVERIFY(writeBytes(base + "成品缩略图/L.jpg", large));
    std::shared_ptr<Gate> gate = holdUploads();
    QPointer<UploadPhotoListDialog> d = open();
    auto* summary = d->findChild<QLabel*>("labelSummary");
    auto* bar = d->findChild<QProgressBar*>("progressBar");
    button(d, "btnStartUpload")->click();
    const QString during = summary->text();
    QVERIFY(during.endsWith("待上传：1，成功：0，失败：0，不存在：0"));
    QTRY_COMPARE(cell(d, 0, 3), QString("100%"));
    QCOMPARE(cell(d, 0, 2), QString("上传中"));
    QCOMPARE(summary->text(), during);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(d->findChild<QLabel*>("labelProgress")->text(), QString("0/1"));

    // Reports 10 bytes of a total of 0. The call is direct on this thread, so its effect is there
    // on return: the row must neither divide by the zero nor fall back from 100%.
    QVERIFY(QMetaObject::invokeMethod(d.data(), "uploadProcess", Q_ARG(qint64, 10), Q_ARG(qint64, 0)));
    QCOMPARE(cell(d, 0, 3), QString("100%"));
    QCOMPARE(d->items().at(0).progress, 100);

    gate->open.release();
    QTRY_VERIFY(d.isNull());
    QCOMPARE(m_service->last("plupload").parts.value(0).data, large);
}

namespace {

// Changes the file at path as named: "grown", "rewritten" in place (same size, other
// bytes), "cut" shorter, "replaced" by another file renamed over it, "removed", or
// "rewritten back" (written again with the very bytes it held).
void changeFile(const QString& path, const QString& how) {
    // Called on the handler's thread for changes made as the body arrives, and on the GUI thread
    // for those made while it is going out. An empty or unknown name leaves the file alone.
    QFile f(path);
    if (how == "grown") {
        f.open(QIODevice::Append);
        f.write(QByteArray(64 * 1024, 'g'));
    } else if (how == "rewritten" || how == "rewritten back") {
        // Opening for reading and writing does not truncate, so the same file keeps its size. Only
        // the content tells \"rewritten\" from \"rewritten back\".
        f.open(QIODevice::ReadWrite);
        QByteArray bytes = f.readAll();
        if (how == "rewritten")
            for (int i = 0; i < bytes.size(); i += 4096)
                bytes[i] = char(~bytes[i]);
        f.seek(0);
        f.write(bytes);
    } else if (how == "cut") {
        // Keeps the first third: of 1048576 bytes, 349525 remain.
        f.resize(f.size() / 3);
    } else if (how == "replaced") {
        const QByteArray bytes = fixtures::readFile(path);
        // The swap of one byte value keeps the length, so the new file differs in content but not
        // in size. It is moved into place with ::rename because QFile::rename() refuses a target
        // that exists.
        fixtures::putFile(path + ".new", QByteArray(bytes).replace('\x10', '\x11'));
        ::rename(QFile::encodeName(path + ".new").constData(), QFile::encodeName(path).constData());
    } else if (how == "removed") {
        f.remove();
    }
}

}  // namespace

// A changed file must fail its row even though the service answers \"code 1\". The two last cases
// show the limit: a file written again with the same bytes, or not touched, counts as stored.
void TestUploadPhotoListDialog::fileChangedWhileSent_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("midSend");  // while the body is going out, else when it has arrived
    QTest::addColumn<bool>("stored");
    for (const char* how : {"grown", "rewritten", "cut", "replaced", "removed"})
        QTest::newRow(qPrintable(QString("%1 as it arrives").arg(how))) << how << false << false;
    for (const char* how : {"grown", "rewritten", "cut"})
        QTest::newRow(qPrintable(QString("%1 while sent").arg(how))) << how << true << false;
    QTest::newRow("written again with its own bytes") << "rewritten back" << false << true;
    QTest::newRow("left alone") << "" << false << true;
}

// A's copy is altered at a chosen moment of its upload, and B follows to show that the run goes
// on. Then the row is retried with whatever the file has become.
void TestUploadPhotoListDialog::fileChangedWhileSent() {
    QFETCH(QString, how);
    QFETCH(bool, midSend);
    QFETCH(bool, stored);
    const QString base = makeOrder();
    QVERIFY(fixtures::writeJpeg(base + "成品/A.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "成品/B.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/B.jpg"));
    const QString path = base + "成品缩略图/A.jpg";
    QByteArray before(1024 * 1024, '\0');
    for (int i = 0; i < before.size(); ++i)
        before[i] = char(i * 7 + (i >> 11));
    // Changed before its turn: the row sends the file as it is when its turn comes.
    QVERIFY(writeBytes(path, QByteArray(1000, 'x')));
    QPointer<UploadPhotoListDialog> d = open();
    // The listing saw 1000 bytes; the upload must send these. That also shows that a change before
    // the row's turn is not held against it.
    QVERIFY(writeBytes(path, before));

    // Raised by the handler or by the GUI slot, depending on the case. It limits the change to the
    // first attempt: the retry has index 0 as well and would otherwise be spoiled in the same way.
    std::atomic<int> changed{0};
    m_service->server().route("Publicapi", "upload", "plupload", [&](const Request& r) {
        if (!midSend && r.field("imageindex") == "0" && !how.isEmpty() && changed++ == 0)
            changeFile(path, how);
        return Reply::json(QJsonObject{{"code", "1"}});
    });
    if (midSend) {
        // Changed at the first progress the row shows, before the answer.
        connect(table(d)->model(), &QAbstractItemModel::dataChanged, d.data(), [&] {
            const QString progress = cell(d, 0, 3);
            // Waits for a percentage above zero, which means that part of the body has left. The
            // sign is asked for because a row without progress shows \"-\".
            if (changed == 0 && progress.endsWith('%') && progress != "0%") {
                ++changed;
                changeFile(path, how);
            }
        });
    }
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    button(d, "btnStartUpload")->click();
    if (stored) {
        QTRY_VERIFY(d.isNull());
        QCOMPARE(success.count(), 1);
    } else {
        QTRY_COMPARE(m_boxes->texts(), QStringList{"上传结束：成功 1，失败 1，不存在 0。"});
        // Proves that the change really took place. Without it, a row that failed for some other
        // reason could pass.
        QCOMPARE(changed.load(), 1);
        QCOMPARE((QStringList{cell(d, 0, 2), cell(d, 1, 2)}), (QStringList{"失败", "成功"}));
        QCOMPARE(table(d)->item(0, 2)->toolTip(), QString("文件在上传过程中被修改，请重新上传"));
        QCOMPARE(cell(d, 0, 4), QString("重传"));
        QCOMPARE(success.count(), 0);
    }
    // What the service got is the file as it was when its row started, whole.
    const QList<Request> sent = uploads();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[0].field("imageindex"), QString("0"));
    QVERIFY(sent[0].parts[0].data == before);
    if (stored)
        return;
    // A retry sends the file as it is now (a removed copy made again from its photo).
    clickCell(d, 0, 4);
    QTRY_VERIFY(d.isNull());
    QCOMPARE(success.count(), 1);
    QCOMPARE(uploads().size(), 3);
    QVERIFY(uploads().last().parts[0].data == fixtures::readFile(path));
}

// The next file is read while the one before is on the wire. Written after that read and
// before its own answer, it is never counted as stored: the service got the bytes read,
// and the row fails as changed.
void TestUploadPhotoListDialog::fileChangedAfterReadAhead() {
    const QString base = makeOrder();
    for (const char* name : {"A.jpg", "B.jpg"}) {
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name));
    }
    const QString path = base + "成品缩略图/B.jpg";
    // Taken before the run starts, since this is what the sender will have read by the time the
    // file is overwritten.
    const QByteArray read = fixtures::readFile(path);
    std::shared_ptr<Gate> gate = holdUploads();
    QPointer<UploadPhotoListDialog> d = open();
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(uploads().size(), 1);
    // A's answer is held; B was handed over behind it and read meanwhile. The list hands
    // both over at once, so the sender takes B before any report of A's bytes: once the
    // row shows all of A sent, B has been read.
    QTRY_COMPARE(cell(d, 0, 3), QString("100%"));
    QVERIFY(writeBytes(path, QByteArray(2000, 'y')));
    // One permit for A and one for B, whose request comes only after A's answer.
    gate->open.release(2);
    QTRY_COMPARE(m_boxes->texts(), QStringList{"上传结束：成功 1，失败 1，不存在 0。"});
    QCOMPARE((QStringList{cell(d, 0, 2), cell(d, 1, 2)}), (QStringList{"成功", "失败"}));
    QCOMPARE(table(d)->item(1, 2)->toolTip(), QString("文件在上传过程中被修改，请重新上传"));
    const QList<Request> sent = uploads();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].field("imageindex"), QString("1"));
    // B went out with the old bytes although the file already held new ones. The failure on its
    // row thus comes from comparing the file again, not from a broken body.
    QVERIFY(sent[1].parts[0].data == read);
}

// A file too large to be read ahead is read at its turn and goes out whole.
void TestUploadPhotoListDialog::largeFileBehindAnother() {
    const QString base = makeOrder();
    for (const char* name : {"A.jpg", "B.jpg"}) {
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name));
    }
    QByteArray large = fixtures::readFile(base + "成品缩略图/B.jpg");
    // The front remains a real JPEG and 40 MB are added behind it, which puts the file beyond what
    // is read ahead.
    large.append(QByteArray(40 * 1024 * 1024, 'z'));
    QVERIFY(writeBytes(base + "成品缩略图/B.jpg", large));
    QPointer<UploadPhotoListDialog> d = open();
    QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
    button(d, "btnStartUpload")->click();
    // Over 40 MB have to be read, sent and compared, so the wait is longer than the usual 5
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
    QCOMPARE(success.count(), 1);
    const QList<Request> sent = uploads();
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent[1].field("imageindex"), QString("1"));
    QVERIFY(sent[1].parts[0].data == large);
}

// What stands at the path decides between two outcomes. A pipe or a folder counts as missing; a
// link counts as failed, even when it points to a picture inside the order. Each case runs at row
// 0 and at row 1, since the file of row 1 is read at a different moment.
void TestUploadPhotoListDialog::filesThatAreNoPhotos_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("row");  // 1: read ahead while the photo before is sent
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("box");
    for (int row : {0, 1}) {
        const QString at = row ? " read ahead" : "";
        QTest::newRow(qPrintable("a pipe" + at)) << "fifo" << row << "文件不存在"
                                                 << "上传结束：成功 1，失败 0，不存在 1。";
        QTest::newRow(qPrintable("a link to a local file" + at)) << "link" << row << "失败"
                                                                 << "上传结束：成功 1，失败 1，不存在 0。";
        QTest::newRow(qPrintable("a link to a picture of the order" + at))
            << "inner link" << row << "失败"
            << "上传结束：成功 1，失败 1，不存在 0。";
        QTest::newRow(qPrintable("a folder" + at)) << "folder" << row << "文件不存在"
                                                   << "上传结束：成功 1，失败 0，不存在 1。";
    }
}

// The list is made from two ordinary marks, and one of them is then swapped. The listing has no
// reason to reject it, so the check must happen where the file is opened for sending.
void TestUploadPhotoListDialog::filesThatAreNoPhotos() {
    QFETCH(QString, kind);
    QFETCH(int, row);
    QFETCH(QString, state);
    QFETCH(QString, box);
    const QString base = makeOrder();
    QVERIFY(QDir().mkpath(base + "成品"));
    QVERIFY(fixtures::writeJpeg(base + "marks/A.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "marks/B.jpg"));
    const QString path = base + (row ? "marks/B.jpg" : "marks/A.jpg");
    const QString secret = m_dir->path() + "/secret.txt";
    QVERIFY(writeBytes(secret, "not for the service"));
    QPointer<UploadPhotoListDialog> d = open();
    QVERIFY(QFile::remove(path));
    // Nobody writes to this pipe. Opening it for reading in the plain way would block for good,
    // and the run would never reach its end box.
    if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (kind == "link")
        QVERIFY(QFile::link(secret, path));
    else if (kind == "inner link")
        QVERIFY(fixtures::writeJpeg(base + "inner.jpg") && QFile::link(base + "inner.jpg", path));
    else
        QVERIFY(QDir().mkpath(path));
    // Nothing is read from it, nothing waits on it, and the row fails; the rest goes on.
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(m_boxes->texts(), QStringList{box});
    QCOMPARE(cell(d, row, 2), state);
    QCOMPARE(cell(d, 1 - row, 2), QString("成功"));
    QCOMPARE(uploads().size(), 1);
    // The other row is the one sent: with the swap at row 0 the index is 1, and the reverse.
    QCOMPARE(uploads().first().field("imageindex"), QString::number(1 - row));
    QVERIFY(!uploads().first().parts[0].data.contains("not for the service"));
    // A link, to anything, is named as such on its row.
    if (kind.endsWith("link"))
        QCOMPARE(d->items().value(row).message,
                 QFileInfo(path).fileName().prepend("照片") + "是一个链接，未上传");
}

// The copy of IMG_7 is missing at the listing and its source moves before the run. The run must
// find the photo in its new folder, make both sizes and send the larger, without the user asking
// for it.
void TestUploadPhotoListDialog::copyMadeAgainFromRejected() {
    const QString base = makeOrder("remarks/");
    // A.JPG's copy is spelled with an upper-case suffix on disk: found, not made again.
    QVERIFY(fixtures::writeJpeg(base + "成品/A.JPG"));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/A.JPG"));
    QVERIFY(fixtures::writeJpeg(base + "成品/IMG_7.JPG", QSize(1600, 1200)));
    QPointer<UploadPhotoListDialog> d = open();
    QCOMPARE(d->items().value(1).path, base + "成品缩略图/IMG_7.jpg");
    QCOMPARE(cell(d, 1, 2), QString("文件不存在"));
    QVERIFY(button(d, "btnGenerateThumb")->isEnabled());
    // The photo was rejected meanwhile: its source now lies in "汰片/".
    QDir().mkpath(base + "汰片");
    QVERIFY(QFile::rename(base + "成品/IMG_7.JPG", base + "汰片/IMG_7.JPG"));

    button(d, "btnStartUpload")->click();
    QTRY_VERIFY(d.isNull());
    // The longer side is brought to 1000 and to 200 with the proportions kept: 1600x1200 divided
    // by 1.6 gives 1000x750, and by 8 gives 200x150.
    QCOMPARE(QImageReader(base + "成品缩略图/IMG_7.jpg").size(), QSize(1000, 750));
    QCOMPARE(QImageReader(base + "成品缩略图100/IMG_7.jpg").size(), QSize(200, 150));
    const Request r = m_service->last("plupload");
    QCOMPARE(r.parts.size(), 11);  // a finished photo: no type part, though the order lies under "remarks"
    QCOMPARE(r.parts[0].name, QString("IMG_7.jpg"));
    QCOMPARE(r.parts[0].fileName, base + "成品缩略图/IMG_7.jpg");
    QCOMPARE(r.parts[0].data, readBytes(base + "成品缩略图/IMG_7.jpg"));
    QVERIFY(!r.hasField("type"));
    QCOMPARE(r.field("imageindex"), QString("1"));
    QCOMPARE(uploads().size(), 2);
    const Request first = uploads().first();
    QCOMPARE(first.parts[0].name, QString("A.jpg"));
    // The service gets the lower-case spelling although the file on disk ends in \"JPG\". The data
    // is compared with the file under its real name, and the folder listing below shows that no
    // second copy was made beside it.
    QCOMPARE(first.parts[0].fileName, base + "成品缩略图/A.jpg");
    QCOMPARE(first.parts[0].data, readBytes(base + "成品缩略图/A.JPG"));
    QCOMPARE(QDir(base + "成品缩略图").entryList(QDir::Files), (QStringList{"A.JPG", "IMG_7.jpg"}));
    QCOMPARE(m_boxes->count(), 0);
}

// A finished photo that is a link (here to a picture outside the order) is no photo: no
// copy is made from what it points to, and nothing of it is sent.
void TestUploadPhotoListDialog::copyNeverMadeFromLinkedPhoto() {
    const QString base = makeOrder();
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    QVERIFY(fixtures::writeJpeg(elsewhere.path() + "/private.jpg", QSize(1600, 1200)));
    // Kept to prove at the end that the picture behind the link was not written to either.
    const QByteArray before = readBytes(elsewhere.path() + "/private.jpg");
    QVERIFY(QDir().mkpath(base + "成品"));
    QVERIFY(QFile::link(elsewhere.path() + "/private.jpg", base + "成品/IMG_7.jpg"));
    QPointer<UploadPhotoListDialog> d = open();
    // A link is not a photo: the album never lists it.
    QCOMPARE(d->items().size(), 0);
    // With no rows, the button confirms the order and closes the window, so a null pointer is the
    // expected end although nothing was uploaded.
    button(d, "btnStartUpload")->click();
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 20000);
    QCOMPARE(uploads().size(), 0);
    QVERIFY(!QFileInfo::exists(base + "成品缩略图/IMG_7.jpg"));
    QVERIFY(!QFileInfo::exists(base + "成品缩略图100/IMG_7.jpg"));
    QCOMPARE(readBytes(elsewhere.path() + "/private.jpg"), before);
}

void TestUploadPhotoListDialog::generateButton_data() {
    QTest::addColumn<QStringList>("sources");  // of P1.jpg, P2.jpg, P3.jpg: "ok", "none" or "bad"
    QTest::addColumn<QStringList>("states");
    QTest::addColumn<QString>("box");
    QTest::newRow("some found") << QStringList{"ok", "none", "ok"}
                                << QStringList{"待上传", "文件不存在", "待上传"}
                                << "已生成 2 张成品缩略图，仍有 1 张找不到原图。";
    QTest::newRow("none found") << QStringList{"bad", "none", "bad"}
                                << QStringList{"文件不存在", "文件不存在", "文件不存在"}
                                << "未能生成成品缩略图。请确认原图是否存在于「成品」或「汰片」文件夹。";
}

// All three sources are valid while the list is made, so three rows exist; they are removed or
// broken afterwards. Making copies must then deal with each on its own and leave the failed ones
// missing.
void TestUploadPhotoListDialog::generateButton() {
    QFETCH(QStringList, sources);
    QFETCH(QStringList, states);
    QFETCH(QString, box);
    const QString base = makeOrder();
    for (int i = 0; i < sources.size(); ++i) {
        const QString name = QString("P%1.JPG").arg(i + 1);
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name, QSize(300, 200)));
    }
    QPointer<UploadPhotoListDialog> d = open();
    for (int i = 0; i < sources.size(); ++i) {
        const QString source = base + QString("成品/P%1.JPG").arg(i + 1);
        if (sources[i] == "none")
            QVERIFY(QFile::remove(source));
        else if (sources[i] == "bad")
            QVERIFY(writeBytes(source, "broken"));
    }
    // Every item missing: the user may go on at once, or have the copies made.
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("完成"));

    button(d, "btnGenerateThumb")->click();
    // The state is set within the click, so both buttons are already off before the first copy can
    // be ready. A run cannot start while copies are being made.
    QVERIFY(d->isGenerating());
    QVERIFY(!button(d, "btnGenerateThumb")->isEnabled());
    QVERIFY(!button(d, "btnStartUpload")->isEnabled());
    QTRY_VERIFY(!d->isGenerating());
    QCOMPARE(m_boxes->texts(), QStringList{box});
    QCOMPARE((QStringList{cell(d, 0, 2), cell(d, 1, 2), cell(d, 2, 2)}), states);
    for (int i = 0; i < sources.size(); ++i) {
        const QString name = QString("P%1.jpg").arg(i + 1);
        // Both sizes are there or neither: a broken or absent source leaves no file behind in
        // either folder.
        const bool made = sources[i] == "ok";
        QCOMPARE(QFile::exists(base + "成品缩略图/" + name), made);
        QCOMPARE(QFile::exists(base + "成品缩略图100/" + name), made);
    }
    QVERIFY(d->findChild<QLabel*>("labelSummary")->text().startsWith("照片总计：3 张"));
    QCOMPARE(uploads().size(), 0);
}

// Six large photos without copies keep the work going long enough for the window to be closed in
// the middle of it. The result box must not appear once the window has gone.
void TestUploadPhotoListDialog::closingDropsCopiesInMaking() {
    const QString base = makeOrder();
    for (int i = 0; i < 6; ++i)
        QVERIFY(fixtures::writeJpeg(base + QString("成品/P%1.jpg").arg(i), QSize(1800, 1200)));
    QPointer<UploadPhotoListDialog> d = open();
    button(d, "btnGenerateThumb")->click();
    QVERIFY(d->isGenerating());
    button(d, "btnCancel")->click();  // the pass does not hold the window
    QTRY_VERIFY(d.isNull());
    // Lets results that were still queued when the dialog was deleted run now, so that a box from
    // them would be counted.
    QCoreApplication::processEvents();
    QCOMPARE(m_boxes->count(), 0);
    QCOMPARE(uploads().size(), 0);
}

void TestUploadPhotoListDialog::missingMarksWarning() {
    const QString base = makeOrder();
    QVERIFY(fixtures::writeJpeg(base + "成品/A.jpg"));
    QVERIFY(fixtures::writeJpeg(base + "成品缩略图/A.jpg"));
    // 21 marks, m00 to m20, and 4 crops, m21 to m24. The marks alone exceed the 20 names that the
    // warning lists, which brings out the line with the total.
    for (int i = 0; i < 25; ++i)
        QVERIFY(fixtures::writeJpeg(
            base + QString("%1/m%2.jpg").arg(i < 21 ? "marks" : "crops").arg(i, 2, 10, QChar('0'))));
    QPointer<UploadPhotoListDialog> d = open();
    for (int i = 0; i < 25; ++i)
        QVERIFY(QFile::remove(
            base + QString("%1/m%2.jpg").arg(i < 21 ? "marks" : "crops").arg(i, 2, 10, QChar('0'))));
    button(d, "btnStartUpload")->click();
    QTRY_COMPARE(m_boxes->texts(), QStringList{"上传结束：成功 1，失败 0，不存在 25。"});
    QCOMPARE(uploads().size(), 1);
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("完成"));

    // Any later pass names them first.
    button(d, "btnGenerateThumb")->click();
    QTRY_VERIFY(!d->isGenerating());
    // One more box than before: no finished photo lacks its copy, so the pass adds the warning and
    // no result.
    QCOMPARE(m_boxes->count(), 2);
    const MsgBox::Shown warning = m_boxes->shown().at(1);
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.title, QString("提示"));
    QCOMPARE(warning.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QStringList lines;
    // The first 20 in list order are all marks. m20 and the four crops appear only in the total of
    // 25.
    for (int i = 0; i < 20; ++i)
        lines << QString("标注：m%1.jpg").arg(i, 2, 10, QChar('0'));
    QCOMPARE(warning.text,
             "以下标注/裁剪照片不存在，不会自动生成：\n\n" + lines.join("\n") + "\n... 等共 25 张");
}

void TestUploadPhotoListDialog::withoutUpload_data() {
    QTest::addColumn<bool>("finishedFolder");
    QTest::addColumn<QString>("summary");
    QTest::newRow("no finished folder") << false << "未找到照片存储路径，可直接确定继续提交。";
    QTest::newRow("nothing to upload") << true << "订单未选择照片，确定要继续提交吗？";
}

// Without a finished folder the mark is ignored, so both cases end with an empty table and no
// progress shown. Each is opened twice, once to turn back and once to go on; only the second may
// report success.
void TestUploadPhotoListDialog::withoutUpload() {
    QFETCH(bool, finishedFolder);
    QFETCH(QString, summary);
    const QString base = makeOrder();
    if (finishedFolder)
        QVERIFY(QDir().mkpath(base + "成品"));
    else
        QVERIFY(fixtures::writeJpeg(base + "marks/M.jpg"));
    for (bool goOn : {false, true}) {
        QPointer<UploadPhotoListDialog> d = open();
        QSignalSpy success(d.data(), &UploadPhotoListDialog::upLoadSuccess);
        QCOMPARE(d->findChild<QLabel*>("labelSummary")->text(), summary);
        QCOMPARE(button(d, "btnStartUpload")->text(), QString("确定"));
        QCOMPARE(button(d, "btnCancel")->text(), QString("取消"));
        QVERIFY(!button(d, "btnGenerateThumb")->isEnabled());
        QVERIFY(!button(d, "btnRetryFailed")->isEnabled());
        QVERIFY(d->findChild<QProgressBar*>("progressBar")->isHidden());
        QVERIFY(d->findChild<QLabel*>("labelProgress")->isHidden());
        QCOMPARE(table(d)->rowCount(), 0);
        button(d, goOn ? "btnStartUpload" : "btnCancel")->click();
        QTRY_VERIFY(d.isNull());
        QCOMPARE(success.count(), goOn ? 1 : 0);
    }
    QCOMPARE(uploads().size(), 0);
}

// Forty rows do not fit the window, which lets the test tell previews loaded for the visible rows
// from those loaded on scrolling.
void TestUploadPhotoListDialog::lookAndPreviews() {
    const QString base = makeOrder();
    for (int i = 0; i < 40; ++i) {
        const QString name = QString("P%1.jpg").arg(i, 2, 10, QChar('0'));
        QVERIFY(fixtures::writeJpeg(base + "成品/" + name, QSize(64, 48)));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图/" + name, QSize(1000, 750)));
        QVERIFY(fixtures::writeJpeg(base + "成品缩略图100/" + name, QSize(200, 150)));
    }
    // Removed before the listing, so row 5 starts as missing: it shows \"-\" for its progress, and
    // the button for making copies is enabled.
    QVERIFY(QFile::remove(base + "成品缩略图/P05.jpg"));
    QPointer<UploadPhotoListDialog> d = open();
    QCOMPARE(d->windowTitle(), QString("上传照片"));
    QTableWidget* t = table(d);
    QCOMPARE(t->columnCount(), 5);
    QCOMPARE(t->horizontalHeaderItem(3)->text(), QString("进度"));
    QCOMPARE(t->rowHeight(7), 56);
    QCOMPARE((QStringList{cell(d, 0, 1), cell(d, 0, 2), cell(d, 0, 3)}),
             (QStringList{"P00.jpg", "待上传", "0%"}));
    QCOMPARE(t->item(0, 1)->toolTip(), base + "成品缩略图/P00.jpg");
    QCOMPARE(cell(d, 5, 3), QString("-"));
    QCOMPARE(button(d, "btnStartUpload")->text(), QString("开始上传"));
    QCOMPARE(button(d, "btnCancel")->text(), QString("取消"));
    QVERIFY(button(d, "btnGenerateThumb")->isEnabled());
    QVERIFY(!button(d, "btnRetryFailed")->isEnabled());

    // Previews: the visible rows and two more once the timer fires, the rest later.
    QTRY_VERIFY(d->items().at(0).thumbLoaded);
    int loaded = 0;
    for (const auto& item : d->items())
        loaded += item.thumbLoaded ? 1 : 0;
    // The exact number depends on how many rows fit the window, so only a bound is checked. It is
    // printed on failure.
    QVERIFY2(loaded < 20, qPrintable(QString::number(loaded)));
    QVERIFY(!d->items().at(39).thumbLoaded);
    t->scrollToBottom();
    QTRY_VERIFY(d->items().at(39).thumbLoaded);
}

// Creates the QApplication that the widgets need and runs the slots of the class. The moc output
// is included below because a class with Q_OBJECT is defined in this source file itself.
QTEST_MAIN(TestUploadPhotoListDialog)
#include "tst_uploadphotolistdialog.moc"
