// The staff and product transfer into the stores' N8 folders: the worker's store check
// and its reports, and the transfer dialog against the stand-in with real store folders.
#include "boxrecorder.h"
#include "config.h"
#include "fixtures.h"
#include "n8/n8files.h"
#include "n8/n8syncbaseinfodialog.h"
#include "n8/n8thread.h"
#include "serverpath.h"
#include "standinfixture.h"
#include "tempfolder.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using standin::Reply;

// Lets a Reply travel in a QVariant, which addColumn<Reply> and QFETCH in listFailuresOfferRetry
// need. The macro has to stand at global scope, ahead of its first use.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Receives the worker's named calls as the search window and the dialog do.
class Receiver : public QObject {
    Q_OBJECT
public:
    // Kept in order of arrival, since the tests compare reports by position. Reports of a worker
    // that has already ended may still be queued, so the tests poll with QTRY before reading the
    // list.
    QList<QJsonObject> reports;
    QList<QPair<QJsonArray, QString>> stores;
public slots:
    // The worker finds this slot by its name at run time, so renaming it would still compile but
    // the reports would no longer arrive.
    void slt_threademit(QJsonObject objc) { reports << objc; }
    void slt_n8stores(QJsonArray storeables, QString msg) { stores << qMakePair(storeables, msg); }
};

// The id is the name in lower case. It gives the record a field besides name and path, so that
// storeCheck can tell whether records come back whole.
QJsonObject store(const QString& name, const QString& path) {
    return {{"id", name.toLower()}, {"name", name}, {"n8path", path}};
}

const QJsonArray kPersons{QJsonObject{{"id", "1"}, {"name", "王&李"}},
                          QJsonObject{{"id", "2"}, {"name", "张"}}};

// Runs a staff transfer of the persons into the stores, as the dialog starts it.
void staffTransfer(Receiver* receiver, const QJsonArray& stores) {
    // The worker is a local object, so the wait below has to see its thread end before the
    // function returns and destroys it.
    N8thread worker(receiver, nullptr);
    worker.m_mode = "xml";
    worker.m_dataType = N8DataType::Staff;
    worker.m_datas = kPersons;
    worker.m_stores = stores;
    // Worked out from the same store list and set, like the other members, before start(), so the
    // running thread finds its input complete.
    worker.m_localFolders = N8thread::localFolders(stores);
    worker.start();
    // A failed QVERIFY leaves only this helper and the calling test goes on, which is why callers
    // also check finished().
    QVERIFY(worker.wait(kHangLimitMs));
}

// True once the run has ended, not only when it succeeded: the worker sends "全部导入成功" last even if
// stores failed. Failures have to be read from that report's "errormsg" and "written".
bool finished(const Receiver& receiver) {
    return !receiver.reports.isEmpty() &&
           receiver.reports.last().value("type").toString() == QStringLiteral("全部导入成功");
}

}  // namespace

class TestN8Transfer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;

    // A store whose folder (with "产品" when withProducts) exists in the temporary folder.
    QJsonObject makeStore(const QString& name, bool withProducts = true) {
        // Without "产品" the store's own folder still exists, which gives the case where the store
        // is reachable but its list has nowhere to go.
        const QString path = m_dir->path() + "/" + name;
        QDir().mkpath(withProducts ? path + "/产品" : path);
        return store(name, path);
    }
    // Fills in the stores directly, without a store check, so a test can hand the dialog stores
    // that will fail. The shop id comes back as "shopid=12" in the requests. The dialog isn't
    // shown; tests that rely on isVisible() have to call show() themselves.
    std::unique_ptr<N8SyncBaseInfoDialog> openDialog(const QJsonArray& stores) {
        auto dialog = std::make_unique<N8SyncBaseInfoDialog>();
        dialog->m_stores = stores;
        dialog->m_shopId = "12";
        return dialog;
    }
    // Looks the child up by object name and gives null if there is none. The callers use the
    // result unchecked, so renaming a widget in the dialog crashes these tests.
    static QPushButton* button(QWidget* w, const char* name) { return w->findChild<QPushButton*>(name); }
    static QProgressBar* bar(QWidget* w) { return w->findChild<QProgressBar*>("progressBar"); }
    static QString label(QWidget* w) { return w->findChild<QLabel*>("lb_message")->text(); }
    // Idle means both transfer buttons are offered and neither cancel nor retry is. isVisibleTo()
    // ignores whether the dialog itself is on screen, so this also works in tests that never show
    // it.
    static bool idle(QWidget* w) {
        return button(w, "pb_syncpeo")->isVisibleTo(w) && button(w, "pb_syncpro")->isVisibleTo(w) &&
               !button(w, "pb_cancel")->isVisibleTo(w) && !button(w, "pb_retry")->isVisibleTo(w);
    }

private slots:
    void init();
    void cleanup();

    void slotsAreFoundByName();
    void storeCheck();
    void workerReportsEachStore();

    void transferWritesEveryStore();
    void failedStoresAreListed();
    void listBodiesAreSentByteForByte_data();
    void listBodiesAreSentByteForByte();
    void listFailuresOfferRetry_data();
    void listFailuresOfferRetry();
    void doubleClickSendsOneRequest();
    void cancelDropsPendingList();
    void cancelWhileWritingKeepsWrittenPrefix();
    void storeFoldersAreChecked();
    void storeListNotWrittenThroughLink_data();
    void storeListNotWrittenThroughLink();
};

void TestN8Transfer::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_standIn = std::make_unique<StandInFixture>();
    QVERIFY(m_standIn->isRunning());
    m_boxes = std::make_unique<BoxRecorder>();
    // No file exists at this path yet, so there is no path mapping unless a test writes one, as
    // storeCheck does.
    ServerPath::setConfigFile(m_dir->path() + "/kestrimo.ini");
    Config::uid = "1001";
    (*m_standIn)->route("n8", "getpersons", [](const standin::Request&) {
        return Reply::ok({{"persons", kPersons}});
    });
    (*m_standIn)->route("n8", "getgoods", [](const standin::Request&) {
        return Reply::ok({{"goods", kPersons}});
    });
}

// The configuration path is cleared before the folder holding it is removed. The removal is
// checked, so a folder that can't be deleted fails the test.
void TestN8Transfer::cleanup() {
    m_boxes.reset();
    m_standIn.reset();
    ServerPath::setConfigFile(QString());
    QVERIFY(dropTemporaryDir(m_dir));
}

void TestN8Transfer::slotsAreFoundByName() {
    // Calls by name are resolved at run time, so the compiler can't notice a changed slot. The
    // signature must match in its parameter type too.
    const QMetaObject& mo = N8SyncBaseInfoDialog::staticMetaObject;
    QVERIFY(mo.indexOfMethod("slt_threademit(QJsonObject)") >= 0);
}

void TestN8Transfer::storeCheck() {
    // Reachable, empty path, missing folder, reachable through the path layer's map.
    const QJsonObject a = makeStore("A");
    QVERIFY(QDir().mkpath(m_dir->path() + "/mounted/B2"));
    // After C++ escaping the line reads \\fs\n8 = <folder>/mounted, so the store path \\fs\n8\B2
    // leads to mounted/B2, the folder made just above.
    QFile ini(ServerPath::configFile());
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(("[ServerPaths]\n\\\\fs\\n8 = " + m_dir->path() + "/mounted\n").toUtf8());
    // Closing flushes the mapping to disk before localFolders() resolves the store paths.
    ini.close();
    const QJsonObject mapped = store("M", "\\\\fs\\n8\\B2");
    const QJsonArray all{a, store("E", ""), store("X", m_dir->path() + "/missing"), mapped};

    Receiver receiver;
    // The second round has no stores at all: the check must still report once, with an empty list
    // and an empty text, or a caller would wait for an answer that never comes.
    for (const QJsonArray& stores : {all, QJsonArray()}) {
        N8thread check(&receiver, nullptr);
        check.m_mode = "stores";
        check.m_stores = stores;
        check.m_localFolders = N8thread::localFolders(stores);
        check.start();
        QVERIFY(check.wait(kHangLimitMs));
    }
    QTRY_COMPARE(receiver.stores.size(), 2);
    QCOMPARE(receiver.stores.at(0).first, (QJsonArray{a, mapped}));  // the records whole
    // Names of unreachable stores are joined with commas in store order.
    QCOMPARE(receiver.stores.at(0).second, QString("E,X"));
    QCOMPARE(receiver.stores.at(1).first, QJsonArray());
    QCOMPARE(receiver.stores.at(1).second, QString());
}

void TestN8Transfer::workerReportsEachStore() {
    const QJsonObject a = makeStore("A");
    const QJsonObject b = makeStore("B");
    const QJsonObject noProducts = makeStore("C", false);
    const QJsonObject blocked = makeStore("D");
    // A folder bearing the list file's name can't be opened for writing, which forces an open
    // error in a store that is otherwise in order.
    QVERIFY(QDir().mkpath(m_dir->path() + "/D/产品/productList.xml"));

    Receiver receiver;
    N8thread worker(&receiver, nullptr);
    worker.m_mode = "xml";
    worker.m_dataType = N8DataType::Product;
    worker.m_datas = kPersons;
    // The two failing stores stand between the good ones, so B is written only if the worker
    // carries on after a failure.
    worker.m_stores = {a, noProducts, blocked, b};
    worker.m_localFolders = N8thread::localFolders(worker.m_stores);
    // An arbitrary number that must come back as "worker" in the store reports, marking which run
    // they belong to.
    worker.m_serial = 7;
    worker.start();
    QVERIFY(worker.wait(kHangLimitMs));
    // One report for the finished document, then one for each of the four stores. The last store
    // has no separate report: its report is the closing "全部导入成功".
    QTRY_COMPARE(receiver.reports.size(), 5);

    const QString doc = N8Files::listDocument(N8DataType::Product, kPersons);
    QCOMPARE(receiver.reports.at(0).value("type").toString(), QString("数据配置完成"));
    QCOMPARE(receiver.reports.at(0).value("xmlstr").toString(), doc);
    // The message quotes the path as the store record gives it, with "\产品" appended, not the
    // resolved local folder.
    const QString errC =
        "\nC" + QString("n8路径错误，写入失败：") + noProducts.value("n8path").toString() + "\\产品";
    QStringList types, msgs, errors;
    // mid(1) leaves out the document report, which was checked on its own above.
    for (const QJsonObject& r : receiver.reports.mid(1)) {
        QCOMPARE(r.value("worker").toInt(), 7);
        types << r.value("type").toString();
        msgs << r.value("msg").toString();
        errors << r.value("errormsg").toString();
    }
    QCOMPARE(types,
             (QStringList{"门店数据导入成功", "门店数据导入成功", "门店数据导入成功", "全部导入成功"}));
    // Each message names the store just handled and the next one. C and D read as completed here
    // although they failed; only the error text tells.
    QCOMPARE(msgs, (QStringList{"产品数据: A数据导入完成，开始给导入C数据...",
                                "产品数据: C数据导入完成，开始给导入D数据...",
                                "产品数据: D数据导入完成，开始给导入B数据...", "数据全部导入完成"}));
    QCOMPARE(errors.at(0), QString());
    // Errors add up over the run: empty after A, C's line after C, C's and D's after D, and
    // unchanged after B.
    QCOMPARE(errors.at(1), errC);
    // Only the start is compared, because the reason that follows depends on the system.
    QVERIFY2(errors.at(2).startsWith(errC + "\nD 文件打开失败，错误原因："), qPrintable(errors.at(2)));
    QCOMPARE(errors.at(3), errors.at(2));
    QCOMPARE(receiver.reports.last().value("written").toArray(), (QJsonArray{"A", "B"}));
    QCOMPARE(fixtures::readFile(m_dir->path() + "/B/产品/productList.xml"), doc.toUtf8());
}

void TestN8Transfer::transferWritesEveryStore() {
    const QJsonObject a = makeStore("A");
    const QJsonObject b = makeStore("B");
    // An earlier, longer list is replaced whole.
    QFile old(m_dir->path() + "/A/产品/VgStaff.xml");
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 5000 bytes is longer than the new list, so a write that didn't truncate would leave trailing
    // "x" and fail the comparison below.
    old.write(QByteArray(5000, 'x'));
    old.close();

    auto dialog = openDialog({a, b});
    dialog->show();
    QCOMPARE(dialog->windowTitle(), QString("同步员工/产品信息到N8系统"));
    QVERIFY(idle(dialog.get()));
    QCOMPARE(bar(dialog.get())->maximum(), 10);
    button(dialog.get(), "pb_syncpeo")->click();
    // Checked right after the click, before events run: the dialog must change its label and
    // buttons at once, not when the reply comes.
    QCOMPARE(label(dialog.get()), QString("正在获取员工信息..."));
    QVERIFY(button(dialog.get(), "pb_cancel")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRequesting(), 10000);

    QCOMPARE(label(dialog.get()), QString("A,B 门店的员工数据导入N8成功！"));
    // Two steps come before the stores and one for each store, so two stores end at 2 + 2 = 4.
    QCOMPARE(bar(dialog.get())->value(), 4);
    QCOMPARE(bar(dialog.get())->maximum(), 4);
    QVERIFY(idle(dialog.get()));
    QCOMPARE(m_boxes->count(), 0);
    const QByteArray expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nemovg><Staff><id>1</id><name>" +
                                QString("王&amp;李").toUtf8() + "</name></Staff><Staff><id>2</id><name>" +
                                QString("张").toUtf8() + "</name></Staff></nemovg>";
    QCOMPARE(fixtures::readFile(m_dir->path() + "/A/产品/VgStaff.xml"), expected);
    QCOMPARE(fixtures::readFile(m_dir->path() + "/B/产品/VgStaff.xml"), expected);

    const standin::Request r = m_standIn->last("getpersons");
    QCOMPARE(r.fieldNames(), (QStringList{"token", "shopid", "uid"}));
    QCOMPARE(r.field("token"), Config::token);
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("uid"), QString("1001"));
    QCOMPARE(m_standIn->server().requests("getgoods").size(), 0);
}

// What the service receives for each list, byte for byte: the three fields in this
// order, nothing added, nothing encoded differently.
void TestN8Transfer::listBodiesAreSentByteForByte_data() {
    // Each row pairs a button with the service action it must request.
    QTest::addColumn<QString>("buttonName");
    QTest::addColumn<QString>("action");
    QTest::newRow("staff") << "pb_syncpeo"
                           << "getpersons";
    QTest::newRow("products") << "pb_syncpro"
                              << "getgoods";
}

void TestN8Transfer::listBodiesAreSentByteForByte() {
    QFETCH(QString, buttonName);
    QFETCH(QString, action);
    auto dialog = openDialog({makeStore("A")});
    dialog->show();
    // qPrintable() points into a temporary that lives until the end of this statement, long enough
    // for the lookup.
    button(dialog.get(), qPrintable(buttonName))->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(dialog.get()), 10000);
    QCOMPARE(m_standIn->server().requests(action).size(), 1);
    // Compared as raw bytes, since parsed fields would hide a difference in encoding. The shop id
    // comes from openDialog() and the uid from init().
    QCOMPARE(m_standIn->last(action).body, "token=" + Config::token.toUtf8() + "&shopid=12&uid=1001");
}

void TestN8Transfer::failedStoresAreListed() {
    const QJsonObject a = makeStore("A", false);
    const QJsonObject b = makeStore("B");
    // B fails on opening its list file while A fails on its missing "产品", so both kinds of error
    // meet in one transfer where no store succeeds.
    QVERIFY(QDir().mkpath(m_dir->path() + "/B/产品/productList.xml"));
    auto dialog = openDialog({a, b});
    button(dialog.get(), "pb_syncpro")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRequesting(), 10000);

    // All failures of a transfer are gathered into one box rather than one box per store.
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("温馨提示"));
    const QString text = m_boxes->last().text;
    QVERIFY2(text.startsWith("\nA" + QString("n8路径错误，写入失败：") + a.value("n8path").toString() +
                             "\\产品\nB 文件打开失败，错误原因："),
             qPrintable(text));
    QCOMPARE(label(dialog.get()), QString("产品数据导入N8失败！"));
    // Failed stores move the bar as well, so it still ends at 2 + 2.
    QCOMPARE(bar(dialog.get())->value(), 4);
    QVERIFY(QFileInfo(m_dir->path() + "/B/产品/productList.xml").isDir());
    QCOMPARE(m_standIn->server().requests("getgoods").size(), 1);
}

void TestN8Transfer::listFailuresOfferRetry_data() {
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("boxes");
    // An HTTP failure shows a general label, and the box adds the status code.
    QTest::newRow("HTTP 500") << Reply::httpError(500) << "网络请求错误！"
                              << QStringList{"网络请求错误\n500"};
    // Text that doesn't parse gives 100, while valid JSON that isn't an object, such as [1] in the
    // next row, gives 101. Both show only in the label, without a box.
    QTest::newRow("not JSON") << Reply::text("<html>") << "数据格式错误100！" << QStringList{};
    QTest::newRow("not an object") << Reply::json(QJsonArray{1}) << "数据格式错误101！" << QStringList{};
    // The service's own message must reach the label and the box unchanged, including its "&".
    QTest::newRow("code 0") << Reply::fail("无权限 & 停用") << "无权限 & 停用"
                            << QStringList{"无权限 & 停用"};
}

void TestN8Transfer::listFailuresOfferRetry() {
    QFETCH(Reply, reply);
    const QJsonObject a = makeStore("A");
    (*m_standIn)->script("n8", "getpersons", reply);
    auto dialog = openDialog({a});
    // The retry and cancel checks below use isVisible(), which is false for children of a dialog
    // that isn't shown.
    dialog->show();
    button(dialog.get(), "pb_syncpeo")->click();
    QTRY_VERIFY_WITH_TIMEOUT(button(dialog.get(), "pb_retry")->isVisible(), 10000);
    QTEST(label(dialog.get()), "label");
    QTEST(m_boxes->texts(), "boxes");
    QVERIFY(button(dialog.get(), "pb_cancel")->isVisible());
    // A failed list request must not leave a list file, not even an empty one.
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/A/产品/VgStaff.xml"));

    // The scripted failure is used up by the first request, so the retry gets the normal reply set
    // in init() and the transfer completes.
    button(dialog.get(), "pb_retry")->click();
    QTRY_VERIFY_WITH_TIMEOUT(idle(dialog.get()), 10000);
    QCOMPARE(m_standIn->server().requests("getpersons").size(), 2);
    QCOMPARE(label(dialog.get()), QString("A 门店的员工数据导入N8成功！"));
    QVERIFY(QFileInfo(m_dir->path() + "/A/产品/VgStaff.xml").isFile());
}

void TestN8Transfer::doubleClickSendsOneRequest() {
    auto dialog = openDialog({makeStore("A")});
    button(dialog.get(), "pb_syncpro")->click();
    // The three clicks follow each other without events running between them, so the later two
    // meet a request still under way and must be ignored, whichever list they ask for.
    button(dialog.get(), "pb_syncpro")->click();
    button(dialog.get(), "pb_syncpeo")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRequesting(), 10000);
    QCOMPARE(m_standIn->server().requestCount(), 1);
    QCOMPARE(label(dialog.get()), QString("A 门店的产品数据导入N8成功！"));
    // Retry does nothing before any list request failed.
    button(dialog.get(), "pb_retry")->click();
    QCOMPARE(m_standIn->server().requestCount(), 1);
}

void TestN8Transfer::cancelDropsPendingList() {
    auto dialog = openDialog({makeStore("A")});
    (*m_standIn)->script("n8", "getpersons", Reply::ok({{"persons", kPersons}}).delayed(300));
    (*m_standIn)->script("n8", "getgoods", Reply::ok({{"goods", kPersons}}).delayed(700));
    // The staff reply is held back 300 ms and the product reply 700 ms, so by the end of the
    // second transfer the cancelled reply would long have come and written its file.
    button(dialog.get(), "pb_syncpeo")->click();
    QTRY_COMPARE(m_standIn->server().requests("getpersons").size(), 1);
    button(dialog.get(), "pb_cancel")->click();
    QVERIFY(idle(dialog.get()));
    QCOMPARE(bar(dialog.get())->value(), 0);
    QCOMPARE(label(dialog.get()), QString("请点击需要同步的数据类型"));

    // A later transfer whose reply comes after the dropped one would have come.
    button(dialog.get(), "pb_syncpro")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRequesting(), 10000);
    QVERIFY(QFileInfo(m_dir->path() + "/A/产品/productList.xml").isFile());
    // The staff list would be here if the late reply had still been used.
    QVERIFY(!QFileInfo::exists(m_dir->path() + "/A/产品/VgStaff.xml"));
    QCOMPARE(m_boxes->count(), 0);
}

void TestN8Transfer::cancelWhileWritingKeepsWrittenPrefix() {
    QJsonArray stores;
    // Many stores keep the worker busy long enough for the cancel to land in the middle of its
    // writing.
    for (int i = 0; i < 200; ++i)
        stores.append(makeStore(QString("S%1").arg(i, 3, 10, QChar('0'))));
    auto dialog = openDialog(stores);
    // Cancel as the first store's report arrives, while the worker goes on writing.
    connect(bar(dialog.get()), &QProgressBar::valueChanged, dialog.get(), [&dialog](int value) {
        // After the two steps before the stores, 3 is the first store's report. The cancel is
        // queued so that it runs once the dialog has finished handling that report, not inside it.
        if (value == 3)
            QMetaObject::invokeMethod(dialog.get(), "on_pb_cancel_clicked", Qt::QueuedConnection);
    });
    button(dialog.get(), "pb_syncpeo")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRequesting(), 10000);
    // Delivers leftover reports now, so that the checks below would catch one that still moved the
    // bar or changed the label.
    QCoreApplication::processEvents();  // reports the ended worker had queued

    QCOMPARE(bar(dialog.get())->value(), 0);
    QCOMPARE(label(dialog.get()), QString("请点击需要同步的数据类型"));
    QVERIFY(idle(dialog.get()));
    // The written stores must form an unbroken run from S000. If S000 and S001 have a file and
    // S002 has none, gap is set, and a file in S003 fails the test.
    int written = 0;
    bool gap = false;
    for (int i = 0; i < 200; ++i) {
        const bool there =
            QFileInfo::exists(m_dir->path() + QString("/S%1/产品/VgStaff.xml").arg(i, 3, 10, QChar('0')));
        QVERIFY2(!(there && gap), "a store after an unwritten one was written");
        gap = gap || !there;
        written += there ? 1 : 0;
    }
    // The cancel is triggered by the first store's report, so at least that store's file must
    // exist.
    QVERIFY(written >= 1);
    QCOMPARE(m_boxes->count(), 0);
}

// The store check takes no relative or climbing folder for a store: its name is listed
// as unreachable and nothing is written there.
void TestN8Transfer::storeFoldersAreChecked() {
    // The working folder holds what a relative path would reach.
    const QString work = m_dir->path() + "/work";
    // Each refused path gets a real folder with "产品" where it would lead, so it can only be
    // refused for its form, not because the folder is missing.
    QVERIFY(QDir().mkpath(work + "/产品"));
    QVERIFY(QDir().mkpath(work + "/stores/S/产品"));
    QVERIFY(QDir().mkpath(m_dir->path() + "/stores/S/产品"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    // Goes back even when a check returns early, and before cleanup() removes the temporary folder
    // that would otherwise still be the working folder.
    auto restore = qScopeGuard([previous]() { QDir::setCurrent(previous); });
    const QJsonObject good = store("G", m_dir->path() + "/stores/S");
    // U leads to the very folder G names and is refused all the same: a ".." in the path is
    // enough.
    const QJsonArray all{store("D", "."), store("R", "stores/S"),
                         store("U", m_dir->path() + "/stores/S/../S"), good};

    Receiver receiver;
    N8thread check(&receiver, nullptr);
    check.m_mode = "stores";
    check.m_stores = all;
    check.m_localFolders = N8thread::localFolders(all);
    check.start();
    QVERIFY(check.wait(kHangLimitMs));
    QTRY_COMPARE(receiver.stores.size(), 1);
    QCOMPARE(receiver.stores.at(0).first, QJsonArray{good});
    QCOMPARE(receiver.stores.at(0).second, QString("D,R,U"));

    // Given to the transfer all the same, they are reported and skipped.
    staffTransfer(&receiver, all);
    QTRY_VERIFY(finished(receiver));
    const QString errors = receiver.reports.last().value("errormsg").toString();
    // The errors follow store order and quote each path as given, so "." appears as ".\产品". G adds
    // nothing.
    QCOMPARE(errors, QString("\nD") + "n8路径错误，写入失败：" + ".\\产品" + "\nR" +
                         "n8路径错误，写入失败：" + "stores/S\\产品" + "\nU" + "n8路径错误，写入失败：" +
                         m_dir->path() + "/stores/S/../S\\产品");
    QCOMPARE(fixtures::filesNamed(work, "VgStaff.xml"), QStringList());
    // The single file is G's. U would have written to this same place, so it is the error text
    // above that shows U was skipped.
    QCOMPARE(fixtures::filesNamed(m_dir->path(), "VgStaff.xml"),
             QStringList{m_dir->path() + "/stores/S/产品/VgStaff.xml"});
}

// A list file in a store's folder that is a link to a local file is not written through.
// A link at the store's list file, or a "产品" folder that is a link to a folder of this
// workstation: nothing there is written, the store is reported as failed and the dialog
// does not tell it as imported.
void TestN8Transfer::storeListNotWrittenThroughLink_data() {
    QTest::addColumn<QString>("linked");
    QTest::newRow("list file") << "file";
    QTest::newRow("产品 folder") << "folder";
}

void TestN8Transfer::storeListNotWrittenThroughLink() {
    QFETCH(QString, linked);
    const QString local = m_dir->path() + "/home/notes.txt";
    QVERIFY(fixtures::putFile(local, "本机笔记"));
    const QString link = linked == "file" ? m_dir->path() + "/S/产品/VgStaff.xml" : m_dir->path() + "/S/产品";
    // Creates only the parent of the link: S/产品 for the file case, S for the folder case, leaving
    // the link's own place free.
    QVERIFY(QDir().mkpath(QFileInfo(link).path()));
    QVERIFY(QFile::link(linked == "file" ? local : m_dir->path() + "/home", link));
    // Uses store() instead of makeStore(), which would create "产品" as a real folder and get in the
    // way of the folder link.
    const QJsonArray stores{store("S", m_dir->path() + "/S")};

    Receiver receiver;
    staffTransfer(&receiver, stores);
    QTRY_VERIFY(finished(receiver));
    QVERIFY(receiver.reports.last().value("errormsg").toString().startsWith("\nS 文件打开失败，错误原因："));
    // The closing report must not list S as written, since the dialog's message has to agree with
    // what is on disk.
    QCOMPARE(receiver.reports.last().value("written").toArray(), QJsonArray());
    QCOMPARE(fixtures::readFile(local), QString("本机笔记").toUtf8());
    // Catches the folder case, where a write through the link would leave a new VgStaff.xml beside
    // notes.txt without changing that file.
    QCOMPARE(QDir(m_dir->path() + "/home").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"notes.txt"});
    // The link itself must stay as well: swapping it for a real file would also leave the local
    // file untouched.
    QVERIFY(QFileInfo(link).isSymLink());

    // The dialog tells the failure, never "导入N8成功".
    auto dialog = openDialog(stores);
    dialog->show();
    // Starts the box count afresh, so that the single box expected below belongs to this transfer.
    m_boxes->clear();
    button(dialog.get(), "pb_syncpeo")->click();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isRequesting(), 10000);
    QCOMPARE(label(dialog.get()), QString("员工数据导入N8失败！"));
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(m_boxes->last().text.contains("S 文件打开失败"));
    QCOMPARE(fixtures::readFile(local), QString("本机笔记").toUtf8());
}

// Supplies the application object that the dialog's widgets need. The moc include after it is
// required because Receiver and the test class declare Q_OBJECT in a source file.
QTEST_MAIN(TestN8Transfer)
#include "tst_n8transfer.moc"
