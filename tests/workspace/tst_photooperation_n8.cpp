// The album panel's hand-over to the N8 layout tool and the read-back of its result,
// against the stand-in web service and the project's stand-in tool (a real process
// started through the platform layer's INI key).
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "fullscreenloading.h"
#include "imagedata.h"
#include "n8/n8files.h"
#include "products/productdata.h"
#include "serverpath.h"
#include "standinfixture.h"
#include "tempfolder.h"
#include "workspace/photooperation.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

// Lets a Reply travel inside a QVariant, which the "reply" column of readBackFailures_data() and
// the QFETCH of it rely on.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

const char* const kTool = KESTRIMO_BINARY_DIR "/standin/standin-n8tool";

// Both the getpath answer and the expected bytes of the product list come from this array, so the
// two cannot drift apart. The "&" in the first name also has to survive the trip into the file and
// back into the posted comment.
const QJsonArray kGoods{
    QJsonObject{{"goodid", "9001"}, {"goodname", "水晶相册 & 封套"}, {"width", "30"}, {"long", "40"}},
    QJsonObject{{"goodid", "9002"}, {"goodname", "油画框"}, {"width", "16"}, {"long", "20"}}};

}  // namespace

// Qt Test calls init() and cleanup() around each data row, so a row starts with its own temporary
// folder, server and box recorder. The tool is steered from outside: environment variables tell it
// where to record its arguments and which file to wait for, and release() creates that file.
class TestPhotoOperationN8 : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    // Counts run on through a whole test, so an expected count includes the boxes of earlier
    // steps.
    std::unique_ptr<BoxRecorder> m_boxes;
    QString m_root;   // parent of the order's N8 folders (local)
    QString m_order;  // the order's N8 folder (local)
    QString m_ini;

    // Truncates first, so a key from an earlier call is gone. A null path leaves the file empty,
    // which means no key at all; an empty but non-null path would still write "ViewGo=".
    void setTool(const QString& path) {
        QFile ini(m_ini);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (!path.isNull())
            ini.write(("[N8]\nViewGo=" + path + "\n").toUtf8());
    }
    // The tool's record holds one line for each start in these tests, so the size of this list
    // doubles as the number of launches: 1 after the first hand-over, 2 after the second.
    QStringList toolArguments() const {
        return QString::fromUtf8(fixtures::readFile(m_dir->path() + "/args.txt"))
            .split('\n', Qt::SkipEmptyParts);
    }
    // Returns once the panel has sent its first sendPhotoModel. The wait sits in a lambda of its
    // own because QTRY_VERIFY leaves with a plain "return;", which a function returning a pointer
    // does not allow. A timeout is therefore recorded as a failure, but the caller still gets the
    // panel and runs on.
    std::unique_ptr<PhotoOperation> openPanel() {
        auto panel = std::make_unique<PhotoOperation>();
        int loaded = 0;
        auto c = connect(panel.get(), &PhotoOperation::sendPhotoModel, this, [&loaded]() { ++loaded; });
        [&loaded]() { QTRY_VERIFY_WITH_TIMEOUT(loaded > 0, 10000); }();
        // The slot writes to the local variable loaded through a reference; a later signal would
        // hit a dead stack frame if the connection stayed.
        disconnect(c);
        return panel;
    }
    // Creates the file named in N8TOOL_WAIT, which lets the running tool finish. It stays in
    // place, so a test that wants to hold a second tool must remove it first.
    void release() { QVERIFY(fixtures::putFile(m_dir->path() + "/release", "")); }
    int count(const QString& action) const { return m_standIn->server().requests(action).size(); }

private slots:
    void init();
    void cleanup();

    void handOverThenExitReadsBackOnce();
    void argumentNamesSelectedFolder_data();
    void argumentNamesSelectedFolder();
    void syncButtonAndClosedOverlay();
    void toolThatCannotStart_data();
    void toolThatCannotStart();
    void unwritableProductList_data();
    void unwritableProductList();
    void readBackFailures_data();
    void readBackFailures();
};

// Everything here has to stand before a test opens its panel or starts the tool: a child process
// gets its environment when it starts, and the panel's requests need their routes.
void TestPhotoOperationN8::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QFileInfo(kTool).isExecutable());
    const QString photos = fixtures::makeOrderFolder(m_dir->path() + "/photos", {{"成品", {"a.jpg"}}});
    m_root = m_dir->path() + "/n8";
    m_order = m_root + "/A01";
    // Only the order's folder is made. The exchange folder below it is left out, so the hand-over
    // has to create it.
    QVERIFY(QDir().mkpath(m_order));

    m_standIn = std::make_unique<StandInFixture>();
    QVERIFY(m_standIn->isRunning());
    (*m_standIn)->route("order", "getorderpic", [](const Request&) { return Reply::ok(); });
    (*m_standIn)->route("order", "getpicpath", [photos](const Request&) {
        return Reply::ok({{"picpath", photos}});
    });
    (*m_standIn)->route("order", "getpath", [this](const Request&) {
        // The two n8path values differ so that the tool's argument shows which one was taken. Root
        // and dir give the folder in parts: a selected order lies at root + "/[已选]" + dir, here
        // n8/[已选]A01.
        return Reply::ok({{"n8path_path", m_order},
                          {"n8path", "N8-A01"},
                          {"n8path2", "N8-SEL-A01"},
                          {"n8path_root_path", m_root},
                          {"n8path_dir_path", "A01"},
                          {"goods", kGoods}});
    });
    (*m_standIn)->route("order", "syncgoods", [](const Request&) {
        return Reply::ok({{"message", "同步成功"}});
    });

    m_boxes = std::make_unique<BoxRecorder>();
    m_ini = m_dir->path() + "/kestrimo.ini";
    ServerPath::setConfigFile(m_ini);
    setTool(kTool);
    qputenv("N8TOOL_RECORD", (m_dir->path() + "/args.txt").toUtf8());
    qputenv("N8TOOL_WAIT", (m_dir->path() + "/release").toUtf8());
    qputenv("N8TOOL_FOLDER", m_order.toUtf8());
    qunsetenv("N8TOOL_SCENARIO");

    Config::showN8Buttons = true;
    Config::orderPhotoId = "50001";
    Config::shopId = "12";
    // Distinct ids make a mix-up visible in the posted fields: 301 must come back as superid and
    // 5501 as uid.
    Config::companyId = "301";
    Config::managerId = "5501";
    Config::orderSampleInfoId = "140001";
}

// The panels are locals of the test functions and already gone here. The config path and the
// environment are process-wide and would otherwise point into a deleted folder; the folder itself
// goes last, after what refers to it.
void TestPhotoOperationN8::cleanup() {
    m_boxes.reset();
    m_standIn.reset();
    ServerPath::setConfigFile(QString());
    // The image store is a singleton and would carry this test's pictures into the next one.
    ImageData::getInstance()->clearAll();
    for (const char* name : {"N8TOOL_RECORD", "N8TOOL_WAIT", "N8TOOL_FOLDER", "N8TOOL_SCENARIO"})
        qunsetenv(name);
    QVERIFY(dropTemporaryDir(m_dir));
}

void TestPhotoOperationN8::handOverThenExitReadsBackOnce() {
    auto panel = openPanel();
    QSignalSpy submitted(panel.get(), &PhotoOperation::sumbitSampleReslut);
    QPushButton* n8 = panel->button("N8选版");
    QVERIFY(n8 && n8->isEnabled());
    n8->click();
    QTRY_COMPARE_WITH_TIMEOUT(toolArguments(), QStringList{"n8vg://N8-A01"}, 10000);
    const QString list = m_order + "/选版结果/VgProduct.data";
    // The tool is still held by the missing release file, so these bytes are what the panel wrote.
    QCOMPARE(fixtures::readFile(list), N8Files::productListDocument(kGoods));
    FullScreenLoading* overlay = FullScreenLoading::find(panel.get());
    QVERIFY(overlay);

    // A second hand-over while the tool runs keeps the file and starts no second tool.
    n8->click();
    QTRY_COMPARE(count("getpath"), 2);
    // Waiting for the replies to be gone lets the panel finish with the second getpath answer;
    // checked earlier, the launch count of 1 would prove nothing.
    QTRY_VERIFY(panel->manager()->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(toolArguments().size(), 1);
    QCOMPARE(m_boxes->count(), 0);

    // The tool fills the folder and exits: one read-back, one syncgoods.
    release();
    // wait() counts only signals that arrive after it is called. None can be lost in between,
    // since release() does not run the event loop that would report the tool's exit.
    QVERIFY(submitted.wait(kHangLimitMs));
    QCOMPARE(submitted.takeFirst().at(0).toInt(), 1);
    // Two hand-overs and one read-back ask for the path once each: 2 + 1 = 3.
    QCOMPARE(count("getpath"), 3);
    QCOMPARE(count("syncgoods"), 1);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("提示"));
    QCOMPARE(m_boxes->last().text, QString("N8数据成功同步到Morvane系统"));
    QVERIFY(m_boxes->last().hasParent);
    QVERIFY(!FullScreenLoading::find(panel.get()));

    const Request sync = m_standIn->last("syncgoods");
    QCOMPARE(sync.fieldNames(), (QStringList{"token", "order_photo_id", "shopid", "superid", "uid",
                                             "comments", "yqnumber", "remark", "n8resultdata"}));
    QCOMPARE(sync.field("superid"), QString("301"));
    QCOMPARE(sync.field("uid"), QString("5501"));
    QCOMPARE(sync.field("yqnumber"), QString("2"));
    // "&" and "+" are the characters a url-encoded body would lose if sent raw: one splits fields,
    // the other decodes to a space.
    QCOMPARE(sync.field("remark"), QString("整体：皮肤通透&背景干净+去杂物"));
    QCOMPARE(sync.field("n8resultdata"), QString());
    // The comments field carries JSON as text, so it is parsed a second time here.
    const QJsonArray comments = QJsonDocument::fromJson(sync.field("comments").toUtf8()).array();
    QCOMPARE(comments.size(), 2);
    const QJsonObject first = comments.at(0).toObject();
    QCOMPARE(first.value("id").toString(), QString("9001"));
    QCOMPARE(first.value("ordergoodid").toString(), QString("og9001"));
    QCOMPARE(first.value("comment").toString(), QString("封面用第一张&内页+调色 <水晶相册 & 封套>"));
    QCOMPARE(first.value("picnames").toArray().size(), 2);

    // A later hand-over keeps what the tool left in the file.
    QVERIFY(QFile::remove(m_dir->path() + "/release"));
    const QByteArray filled = fixtures::readFile(list);
    // Guards the comparison below: if the tool had left the list as it was, a hand-over that
    // rewrote it would go unnoticed.
    QVERIFY(filled != N8Files::productListDocument(kGoods));
    n8->click();
    QTRY_COMPARE_WITH_TIMEOUT(toolArguments().size(), 2, 10000);
    // With the release file removed, the second tool is held again and cannot have touched the
    // list yet.
    QCOMPARE(fixtures::readFile(list), filled);
    release();
    QVERIFY(submitted.wait(kHangLimitMs));
}

void TestPhotoOperationN8::argumentNamesSelectedFolder_data() {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<QString>("argument");
    QTest::newRow("plain") << false << "n8vg://N8-A01";
    QTest::newRow("selected folder exists") << true << "n8vg://N8-SEL-A01";
}

// With scenario "none" and nothing to wait for, the tool records its argument and exits by itself,
// so release() is not needed.
void TestPhotoOperationN8::argumentNamesSelectedFolder() {
    QFETCH(bool, selected);
    if (selected)
        QVERIFY(QDir().mkpath(m_root + "/[已选]A01"));
    qputenv("N8TOOL_SCENARIO", "none");
    qunsetenv("N8TOOL_WAIT");
    auto panel = openPanel();
    panel->clickN8Photo();
    QTRY_COMPARE_WITH_TIMEOUT(toolArguments().size(), 1, 10000);
    QTEST(toolArguments().first(), "argument");
    // The tool left nothing: the read-back of its exit says so and posts nothing.
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 15000);
    // Neither row has a done.ok. Without the selected folder the read-back stops at that missing
    // marker; with it, the marker is not asked for and the read-back gets as far as the product
    // list.
    QCOMPARE(m_boxes->last().text, selected ? QString("N8选版结果文件VgProduct.data不能读取")
                                            : QString("选版未完成，无法同步选版信息"));
    QCOMPARE(count("syncgoods"), 0);
    QVERIFY(!FullScreenLoading::find(panel.get()));
}

void TestPhotoOperationN8::syncButtonAndClosedOverlay() {
    auto panel = openPanel();
    QSignalSpy submitted(panel.get(), &PhotoOperation::sumbitSampleReslut);
    // "关闭" while the tool runs only closes the overlay; the exit still reads back.
    panel->clickN8Photo();
    QTRY_VERIFY_WITH_TIMEOUT(FullScreenLoading::find(panel.get()), 10000);
    FullScreenLoading* overlay = FullScreenLoading::find(panel.get());
    QPushButton* close = nullptr;
    for (QPushButton* b : overlay->findChildren<QPushButton*>())
        close = b->text() == "关闭" ? b : close;
    QVERIFY(close);
    close->click();
    // Checked without running the event loop, so the click itself must take the overlay away. The
    // pointer overlay is not used after this; the panel is searched again instead.
    QVERIFY(!FullScreenLoading::find(panel.get()));
    release();
    QVERIFY(submitted.wait(kHangLimitMs));
    QCOMPARE(submitted.takeFirst().at(0).toInt(), 1);
    // A single box in total: closing the overlay raised none of its own.
    QCOMPARE(m_boxes->texts(), QStringList{"N8数据成功同步到Morvane系统"});

    // "同步N8选版" reads the same folder back (its marker is there) as type 2, without overlay.
    panel->button("同步N8选版")->click();
    QVERIFY(!FullScreenLoading::find(panel.get()));
    QVERIFY(submitted.wait(kHangLimitMs));
    QCOMPARE(submitted.takeFirst().at(0).toInt(), 2);
    // One post from the tool's exit and one from the button.
    QCOMPARE(count("syncgoods"), 2);
}

void TestPhotoOperationN8::toolThatCannotStart_data() {
    QTest::addColumn<QString>("tool");  // relative to the temporary folder; null: no key
    QTest::newRow("no key") << QString();
    QTest::newRow("missing file") << "missing/ViewGo";
    QTest::newRow("not executable") << "plain.txt";
}

// The box names the configured path below its message, for example the temporary folder plus
// "/missing/ViewGo". Without a key the path is null and the text ends right after the line break.
void TestPhotoOperationN8::toolThatCannotStart() {
    QFETCH(QString, tool);
    QVERIFY(fixtures::putFile(m_dir->path() + "/plain.txt", "x"));
    const QString path = tool.isNull() ? QString() : m_dir->path() + "/" + tool;
    setTool(path);
    auto panel = openPanel();
    panel->clickN8Photo();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_boxes->last().text, "N8选版工具无法启动\n" + path);
    QVERIFY(!FullScreenLoading::find(panel.get()));
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/args.txt"));
    // A read-back would have asked for the path again, so a count of 1 shows that none followed
    // the failed start.
    QCOMPARE(count("getpath"), 1);
}

// The product list cannot be written where it belongs: the hand-over stops with its box and
// no tool is started. A folder linked elsewhere on the way counts as such, even when the folder
// it leads to holds a product list already: that list is no list of this order.
void TestPhotoOperationN8::unwritableProductList_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("file where the exchange folder goes") << "file";
    QTest::newRow("exchange folder linked to a local folder holding a list") << "linked exchange";
    QTest::newRow("order's N8 folder linked to a local folder holding a list") << "linked order";
}

void TestPhotoOperationN8::unwritableProductList() {
    QFETCH(QString, fault);
    const QString home = m_dir->path() + "/home";
    // Holds good "1", which is not in kGoods, so a list written through the link would change
    // these bytes.
    const QByteArray ownList = N8Files::productListDocument(QJsonArray{QJsonObject{{"goodid", "1"}}});
    QVERIFY(fixtures::putFile(home + "/选版结果/VgProduct.data", ownList));
    if (fault == "file") {
        // A file stands where the exchange folder must be made.
        QVERIFY(fixtures::putFile(m_order + "/选版结果", "x"));
    } else if (fault == "linked exchange") {
        QVERIFY(QFile::link(home + "/选版结果", m_order + "/选版结果"));
    } else {
        // The link takes the place of the order's folder, so the real one has to go first.
        // Afterwards the path of the order's list resolves to the one under home.
        QVERIFY(QDir(m_order).removeRecursively());
        QVERIFY(QFile::link(home, m_order));
    }
    auto panel = openPanel();
    panel->clickN8Photo();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_boxes->last().text, QString("N8选版文件VgProduct.data不能写入"));
    QVERIFY(!FullScreenLoading::find(panel.get()));
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/args.txt"));
    QCOMPARE(fixtures::readFile(home + "/选版结果/VgProduct.data"), ownList);
    QCOMPARE(count("syncgoods"), 0);
}

// "posted" is the number of syncgoods requests that reach the server: 0 where the read-back stops
// earlier, 1 where the post itself is what fails. An empty action leaves the routes from init() in
// charge, and the reply in that row is unused.
void TestPhotoOperationN8::readBackFailures_data() {
    QTest::addColumn<QString>("action");  // the request whose reply is scripted
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("setup");  // what the exchange folder holds
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("posted");
    const Reply ok = Reply::ok();
    QTest::newRow("getpath network") << "getpath" << Reply::httpError(500) << "fill"
                                     << "警告"
                                     << "网络请求错误\n500" << 0;
    QTest::newRow("getpath not JSON") << "getpath" << Reply::text("oops") << "fill"
                                      << "提醒"
                                      << "数据格式错误" << 0;
    QTest::newRow("getpath code 0") << "getpath" << Reply::fail("无此订单") << "fill"
                                    << "警告"
                                    << "查询选版信息错误：无此订单" << 0;
    QTest::newRow("no marker") << "" << ok << "unmarked"
                               << "提醒"
                               << "选版未完成，无法同步选版信息" << 0;
    // A folder named result.json exists but cannot be read as a file. This row has no product list
    // either, so its text also fixes the order: result.json is looked at first. The next row shows
    // that a missing result.json is no error.
    QTest::newRow("result.json unreadable") << "" << ok << "resultfolder"
                                            << "提醒"
                                            << "N8选版结果文件result.json不能读取" << 0;
    QTest::newRow("VgProduct.data missing") << "" << ok << "marker"
                                            << "提醒"
                                            << "N8选版结果文件VgProduct.data不能读取" << 0;
    QTest::newRow("VgProduct.data malformed") << "" << ok << "malformed"
                                              << "提醒"
                                              << "N8选版结果文件VgProduct.data读取失败" << 0;
    QTest::newRow("syncgoods network") << "syncgoods" << Reply::httpError(502) << "fill"
                                       << "警告"
                                       << "网络请求错误\n502" << 1;
    QTest::newRow("syncgoods not JSON") << "syncgoods" << Reply::text("<html>") << "fill"
                                        << "警告"
                                        << "返回数据格式错误" << 1;
    QTest::newRow("syncgoods refused") << "syncgoods" << Reply::fail("已提交") << "fill"
                                       << "警告"
                                       << "查询选版信息错误：已提交" << 1;
}

// No tool runs here: the exchange folder is prepared by hand and the read-back is called directly,
// so each row fails at one chosen step.
void TestPhotoOperationN8::readBackFailures() {
    QFETCH(QString, action);
    QFETCH(Reply, reply);
    QFETCH(QString, setup);
    const QString exchange = m_order + "/选版结果";
    QVERIFY(QDir().mkpath(exchange));
    if (setup == "fill" || setup == "unmarked")
        QVERIFY(fixtures::putFile(exchange + "/VgProduct.data", N8Files::productListDocument(kGoods)));
    if (setup == "malformed")
        QVERIFY(fixtures::putFile(exchange + "/VgProduct.data", "<n8vg_prdlist><x>"));
    if (setup == "resultfolder")
        QVERIFY(QDir().mkpath(exchange + "/result.json"));
    // The marker is present in all setups but "unmarked", which has a good list and must still be
    // turned down.
    if (setup != "unmarked")
        QVERIFY(fixtures::putFile(exchange + "/done.ok", ""));
    if (!action.isEmpty())
        (*m_standIn)->script("order", action, reply);

    auto panel = openPanel();
    QSignalSpy submitted(panel.get(), &PhotoOperation::sumbitSampleReslut);
    // Stands in for the overlay a hand-over would have left open; the failing read-back has to
    // close it.
    FullScreenLoading::showCancellable(panel.get(), "等待N8回传数据...", "关闭");
    // Called by name through the meta-object; the result is checked because a renamed slot would
    // fail only at run time.
    QVERIFY(QMetaObject::invokeMethod(panel.get(), "clickSynN8Photo"));
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->count(), 1, 10000);
    QTEST(m_boxes->last().title, "title");
    QTEST(m_boxes->last().text, "text");
    QTEST(count("syncgoods"), "posted");
    QVERIFY(!FullScreenLoading::find(panel.get()));
    // Once the replies are gone, a late second box or a wrong submit signal would have shown up in
    // the two counts below.
    QTRY_VERIFY(panel->manager()->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(submitted.count(), 0);
    QCOMPARE(m_boxes->count(), 1);
}

QTEST_MAIN(TestPhotoOperationN8)
#include "tst_photooperation_n8.moc"
