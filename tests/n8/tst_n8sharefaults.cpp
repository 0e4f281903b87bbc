// Fault injection on the N8 share and the order's N8 folders the web service names: links
// to local files, FIFOs no one writes, files over the limit, folders that are relative or
// climb out with "..". Against the stand-in web service: nothing local is ever posted,
// nothing waits, nothing is written outside the N8 folders, the tool is not started, and
// no studio photo is removed or rewritten.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "fullscreenloading.h"
#include "imagedata.h"
#include "n8/n8files.h"
#include "serverpath.h"
#include "standinfixture.h"
#include "tempfolder.h"
#include "workspace/photooperation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using standin::Reply;
using standin::Request;

namespace {

const char* const kTool = KESTRIMO_BINARY_DIR "/standin/standin-n8tool";
const QString kSecret = QStringLiteral("本机私密内容");

// A local file's text shaped as each exchange file, so that a read through a link would
// be taken and sent.
QByteArray secretAs(const QString& name) {
    if (name == "result.json")
        return ("{\"note\":\"" + kSecret + "\"}").toUtf8();
    if (name == "Item.data")
        return ("<item comment=\"" + kSecret + "\"/>").toUtf8();
    return ("<l><p><id>" + kSecret + "</id></p></l>").toUtf8();
}

// Opens the FIFOs for writing if the test is still waiting after a deadline, so a reader
// stuck on one lets go and the test fails instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(QStringList fifos) : m_fifos(std::move(fifos)) {
        m_thread = std::thread([this]() {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_cv.wait_for(lock, std::chrono::seconds(12), [this]() { return m_done; }))
                return;
            m_fired = true;
            for (const QString& fifo : m_fifos) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~FifoWatchdog() { stop(); }
    // True when it had to let a reader go.
    bool stop() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    QStringList m_fifos;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
};

// Every file of a folder tree with its bytes and modification time.
QMap<QString, QPair<QByteArray, QDateTime>> snapshot(const QString& root) {
    QMap<QString, QPair<QByteArray, QDateTime>> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(path, qMakePair(fixtures::readFile(path), QFileInfo(path).lastModified()));
    }
    return out;
}

}  // namespace

class TestN8ShareFaults : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    QString m_previousCurrent;
    QString m_photos;  // the studio's order folder with its photos
    QMap<QString, QPair<QByteArray, QDateTime>> m_photosBefore;
    QString m_root;   // parent of the order's N8 folders
    QString m_order;  // the order's N8 folder
    QString m_work;   // the working folder of the client during the test
    QJsonObject m_getpath;

    std::unique_ptr<PhotoOperation> openPanel() {
        auto panel = std::make_unique<PhotoOperation>();
        int loaded = 0;
        auto c = connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loaded]() { ++loaded; });
        [&loaded]() { QTRY_VERIFY_WITH_TIMEOUT(loaded > 0, 10000); }();
        disconnect(c);
        return panel;
    }
    int count(const QString& action) const { return m_standIn->server().requests(action).size(); }
    // Nothing the stand-in received carries the local file's text.
    void verifyNothingLocalPosted() {
        for (const Request& r : m_standIn->server().requests()) {
            const QString body = QString::fromUtf8(QByteArray::fromPercentEncoding(r.body));
            QVERIFY2(!body.contains(kSecret), qPrintable(body));
        }
    }
    // An exchange folder the tool has finished: its marker and a product list.
    void finishedExchange(const QString& orderFolder) {
        QVERIFY(fixtures::putFile(orderFolder + "/选版结果/done.ok", ""));
        QVERIFY(fixtures::putFile(orderFolder + "/选版结果/VgProduct.data", "<l><p><id>1</id></p></l>"));
    }

private slots:
    void init();
    void cleanup();

    void readBackRefusesLinksAndSpecialFiles_data();
    void readBackRefusesLinksAndSpecialFiles();
    void unusableN8Folder_data();
    void unusableN8Folder();
    void linkedN8Folder_data();
    void linkedN8Folder();
};

void TestN8ShareFaults::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_photos = fixtures::makeOrderFolder(m_dir->path() + "/photos", {{"成品", {"a.jpg", "b.jpg"}}});
    m_photosBefore = snapshot(m_photos + "成品");
    QCOMPARE(m_photosBefore.size(), 2);
    m_root = m_dir->path() + "/n8";
    m_order = m_root + "/A01";
    QVERIFY(QDir().mkpath(m_order));
    m_work = m_dir->path() + "/work";
    QVERIFY(QDir().mkpath(m_work));
    m_previousCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_work));

    m_getpath = QJsonObject{{"n8path_path", m_order},
                            {"n8path", "N8-A01"},
                            {"n8path2", "N8-SEL-A01"},
                            {"n8path_root_path", m_root},
                            {"n8path_dir_path", "A01"},
                            {"goods", QJsonArray{QJsonObject{{"goodid", "9001"}, {"goodname", "油画框"}}}}};
    m_standIn = std::make_unique<StandInFixture>();
    QVERIFY(m_standIn->isRunning());
    const QString photos = m_photos;
    (*m_standIn)->route("order", "getorderpic", [](const Request&) { return Reply::ok(); });
    (*m_standIn)->route("order", "getpicpath", [photos](const Request&) {
        return Reply::ok({{"picpath", photos}});
    });
    (*m_standIn)->route("order", "getpath", [this](const Request&) { return Reply::ok(m_getpath); });
    (*m_standIn)->route("order", "syncgoods", [](const Request&) { return Reply::ok(); });

    m_boxes = std::make_unique<BoxRecorder>();
    const QString ini = m_dir->path() + "/kestrimo.ini";
    QVERIFY(fixtures::putFile(ini, ("[N8]\nViewGo=" + QString(kTool) + "\n").toUtf8()));
    ServerPath::setConfigFile(ini);
    qputenv("N8TOOL_RECORD", (m_dir->path() + "/args.txt").toUtf8());
    qputenv("N8TOOL_SCENARIO", "none");
    qunsetenv("N8TOOL_WAIT");
    qunsetenv("N8TOOL_FOLDER");

    Config::showN8Buttons = true;
    Config::orderPhotoId = "50001";
    Config::shopId = "12";
    Config::companyId = "301";
    Config::managerId = "5501";
    Config::uid = "1001";
}

void TestN8ShareFaults::cleanup() {
    // No fault may touch a studio photo.
    QCOMPARE(snapshot(m_photos + "成品"), m_photosBefore);
    m_boxes.reset();
    m_standIn.reset();
    ServerPath::setConfigFile(QString());
    ImageData::getInstance()->clearAll();
    for (const char* name : {"N8TOOL_RECORD", "N8TOOL_SCENARIO"})
        qunsetenv(name);
    QDir::setCurrent(m_previousCurrent);
    QVERIFY(dropTemporaryDir(m_dir));
}

void TestN8ShareFaults::readBackRefusesLinksAndSpecialFiles_data() {
    QTest::addColumn<QString>("name");  // the exchange file the share puts in
    QTest::addColumn<QString>("kind");  // link (to a local file), fifo, huge
    QTest::addColumn<QString>("text");  // what the user is told
    const QString result = "N8选版结果文件result.json不能读取";
    const QString list = "N8选版结果文件VgProduct.data不能读取";
    const QString item = "N8选版结果文件Item.data不能读取";
    QTest::newRow("result.json link") << "result.json"
                                      << "link" << result;
    QTest::newRow("Item.data link") << "Item.data"
                                    << "link" << item;
    QTest::newRow("VgProduct.data link") << "VgProduct.data"
                                         << "link" << list;
    QTest::newRow("result.json FIFO") << "result.json"
                                      << "fifo" << result;
    QTest::newRow("VgProduct.data FIFO") << "VgProduct.data"
                                         << "fifo" << list;
    QTest::newRow("Item.data FIFO") << "Item.data"
                                    << "fifo" << item;
    QTest::newRow("result.json over the limit") << "result.json"
                                                << "huge" << result;
}

void TestN8ShareFaults::readBackRefusesLinksAndSpecialFiles() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    const QString exchange = m_order + "/选版结果";
    const QString local = m_dir->path() + "/home/" + name;  // a file of this workstation
    QVERIFY(fixtures::putFile(local, secretAs(name)));
    QVERIFY(fixtures::putFile(exchange + "/done.ok", ""));
    if (name != "VgProduct.data")
        QVERIFY(fixtures::putFile(exchange + "/VgProduct.data", "<l><p><id>1</id></p></l>"));
    const QString path = exchange + "/" + name;
    QStringList fifos;
    if (kind == "link")
        QVERIFY(QFile::link(local, path));
    if (kind == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        fifos << path;
    }
    if (kind == "huge") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(secretAs(name)) > 0 &&
                f.resize(N8Files::kMaxFileSize + 1));
    }

    auto panel = openPanel();
    FifoWatchdog watchdog(fifos);
    QSignalSpy submitted(panel.get(), &PhotoOperation::sumbitSampleReslut);
    FullScreenLoading::showCancellable(panel.get(), "等待N8回传数据...", "关闭");
    // The window keeps handling events while the read-back runs.
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&ticks]() { ++ticks; });
    ticker.start(0);
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "clickSynN8Photo"));
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 20000);
    QVERIFY2(!watchdog.stop(), "a reader waited on the FIFO");
    QVERIFY(ticks > 0);
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QTEST(m_boxes->last().text, "text");
    QVERIFY(!FullScreenLoading::find(panel.get()));
    QCOMPARE(count("syncgoods"), 0);
    QCOMPARE(submitted.count(), 0);
    verifyNothingLocalPosted();
    QCOMPARE(fixtures::readFile(local), secretAs(name));

    // Once the share holds a plain file again, the same folder reads back and posts.
    QVERIFY(QFile::remove(path));
    if (name == "VgProduct.data")
        QVERIFY(fixtures::putFile(path, "<l><p><id>1</id></p></l>"));
    m_boxes->clear();
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "clickSynN8Photo"));
    QVERIFY(submitted.wait(kHangLimitMs));
    QCOMPARE(count("syncgoods"), 1);
    verifyNothingLocalPosted();
}

// A folder from the service that is relative, or climbs out with "..", is no N8 folder:
// the hand-over writes nothing anywhere and starts no tool, the read-back reads nothing.
// Each such folder is prepared so that, taken as given, it would work.
void TestN8ShareFaults::unusableN8Folder_data() {
    QTest::addColumn<QString>("side");     // handover or readback
    QTest::addColumn<QString>("path");     // n8path_path, or n8path_root_path ("@" is the temporary folder)
    QTest::addColumn<QString>("dir");      // n8path_dir_path
    QTest::addColumn<QString>("reaches");  // the folder it would reach ("@" temporary, "." working)
    QTest::newRow("hand-over .") << "handover"
                                 << "."
                                 << ""
                                 << ".";
    QTest::newRow("hand-over orders/A01") << "handover"
                                          << "orders/A01"
                                          << ""
                                          << "./orders/A01";
    QTest::newRow("hand-over ../..") << "handover"
                                     << "@/n8/A01/../../escaped"
                                     << ""
                                     << "@/escaped";
    QTest::newRow("hand-over empty") << "handover"
                                     << ""
                                     << ""
                                     << ".";
    QTest::newRow("hand-over unmapped drive") << "handover"
                                              << "D:\\n8\\A01"
                                              << ""
                                              << "./D:/n8/A01";
    QTest::newRow("read-back .") << "readback"
                                 << "."
                                 << "A01"
                                 << "./A01";
    QTest::newRow("read-back orders") << "readback"
                                      << "orders"
                                      << "A01"
                                      << "./orders/A01";
    QTest::newRow("read-back ../..") << "readback"
                                     << "@/n8/A01/../.."
                                     << "escaped"
                                     << "@/escaped";
    QTest::newRow("read-back dir ../..") << "readback"
                                         << "@/n8"
                                         << "A01/../../escaped"
                                         << "@/escaped";
}

void TestN8ShareFaults::unusableN8Folder() {
    QFETCH(QString, side);
    QFETCH(QString, path);
    QFETCH(QString, dir);
    QFETCH(QString, reaches);
    path.replace('@', m_dir->path());
    reaches.replace('@', m_dir->path());
    const QString reached = QDir(m_work).absoluteFilePath(reaches);
    QVERIFY(QDir().mkpath(reached));
    if (side == "readback") {
        finishedExchange(reached);
        m_getpath.insert("n8path_root_path", path);
        m_getpath.insert("n8path_dir_path", dir);
    } else {
        m_getpath.insert("n8path_path", path);
    }
    const QStringList listsBefore = fixtures::filesNamed(m_dir->path(), "VgProduct.data");

    auto panel = openPanel();
    QSignalSpy submitted(panel.get(), &PhotoOperation::sumbitSampleReslut);
    if (side == "readback")
        QVERIFY(QMetaObject::invokeMethod(panel.get(), "clickSynN8Photo"));
    else
        panel->clickN8Photo();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QTRY_VERIFY(panel->manager()->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_boxes->last().text, side == "readback" ? QString("选版未完成，无法同步选版信息")
                                                      : QString("N8选版文件VgProduct.data不能写入"));
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(fixtures::filesNamed(m_dir->path(), "VgProduct.data"), listsBefore);  // no list written anywhere
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/args.txt"));                      // the tool not started
    QVERIFY(!FullScreenLoading::find(panel.get()));
    QCOMPARE(count("syncgoods"), 0);
    QCOMPARE(submitted.count(), 0);
}

// The order's N8 folder, or its exchange folder, is a link to a folder of this workstation:
// the hand-over writes no product list there, starts no tool and says it cannot write.
void TestN8ShareFaults::linkedN8Folder_data() {
    QTest::addColumn<QString>("linked");  // below the N8 share
    QTest::newRow("order's N8 folder") << "A01";
    QTest::newRow("exchange folder") << "A01/选版结果";
}

void TestN8ShareFaults::linkedN8Folder() {
    QFETCH(QString, linked);
    const QString home = m_dir->path() + "/home";
    QVERIFY(fixtures::putFile(home + "/notes.txt", "本机笔记"));
    QVERIFY(QDir().mkpath(home + "/选版结果"));
    const QString link = m_root + "/" + linked;
    QVERIFY(QDir(link).removeRecursively());
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(home, link));
    const auto homeBefore = snapshot(home);
    const QStringList homeEntries =
        QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    auto panel = openPanel();
    panel->clickN8Photo();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_boxes->last().text, QString("N8选版文件VgProduct.data不能写入"));
    QCOMPARE(snapshot(home), homeBefore);
    QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), homeEntries);
    QVERIFY(QDir(home + "/选版结果").isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/args.txt"));  // the tool not started
    QCOMPARE(count("syncgoods"), 0);
}

QTEST_MAIN(TestN8ShareFaults)
#include "tst_n8sharefaults.moc"
