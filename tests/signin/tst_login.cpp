// The sign-in window against the stand-in: its request, refusals and failures, the
// hand-over to the search window (the program keeps running), the remembered user
// file and the update check with a recording platform layer.
#include "boxrecorder.h"
#include "config.h"
#include "httprequest.h"
#include "platform.h"
#include "signin/login.h"
#include "signin/searchorder.h"
#include "standinfixture.h"

#include <QCheckBox>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Lets standin::Reply travel inside a QVariant, which addColumn and QFETCH need for the reply
// columns of failedSignIn_data and updateNotOffered_data. The macro has to stand at global scope,
// ahead of that use.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Takes the place of the real platform layer: a request to start the updater or end the process
// leaves an entry in a list and then returns, so the test can inspect it afterwards.
class RecordingPlatform : public Platform {
public:
    // The call is recorded before the result is chosen, so a failed start counts too: the "yes,
    // updater missing" row expects one start although false is returned.
    bool startUpdater(const QStringList& arguments) override {
        started.append(arguments);
        return startSucceeds;
    }
    // Returns to its caller, so the client's code after this call still runs under test.
    void endProcess(int exitCode) override { ended.append(exitCode); }

    QList<QStringList> started;
    QList<int> ended;
    bool startSucceeds = true;
};

// A reply that counts as success: the code is the string "1", while the number 1 is treated as a
// refusal (see the "numeric code" row of failedSignIn_data). uid is a raw JSON value so that a row
// can send text or a number.
QJsonObject shopsReply(const QJsonValue& uid) {
    return QJsonObject{{"code", "1"},
                       {"message", "ok"},
                       {"uid", uid},
                       {"shop_data", QJsonArray{QJsonObject{{"name", "样片旗舰店"}, {"id", "12"}},
                                                QJsonObject{{"name", "城东分店"}, {"id", "15"}}}}};
}

// Looks through the application's top-level widgets because the tests get no pointer from Login.
// Hidden windows are found too, so callers check isVisible() separately. The list is a copy, and
// deleting windows while walking it does not disturb the walk.
QList<SearchOrder*> searchWindows() {
    QList<SearchOrder*> found;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* s = qobject_cast<SearchOrder*>(w))
            found << s;
    }
    return found;
}

}  // namespace

// Qt Test runs the private slots in the order declared, with init() and cleanup() around every
// data row. The rows share process-wide state: the Config statics, the Platform instance, the
// working directory with the user file, and the open top-level windows. init() and cleanup() put
// back what a row may have changed.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void signInBody();
    void refusesEmptyFields_data();
    void refusesEmptyFields();
    void failedSignIn_data();
    void failedSignIn();
    void successOpensSearchWindow_data();
    void successOpensSearchWindow();
    void eventLoopRunsOnAfterSignIn();

    void rememberedFileBytes();
    void rememberedRoundTrip_data();
    void rememberedRoundTrip();
    void rememberedMissingOrEmpty_data();
    void rememberedMissingOrEmpty();
    void rememberedOlderFiles_data();
    void rememberedOlderFiles();
    void rememberedFileIsPrivate();
    void remembersWhatWasSent();

    void updateRequestBody();
    void updateOffered_data();
    void updateOffered();
    void updateNotOffered_data();
    void updateNotOffered();

private:
    // A sign-in window whose update check has been answered "no update" (or by what the
    // test scripted before).
    std::unique_ptr<Login> makeLogin();
    // These helpers look a widget up by object name and type and give null if nothing matches, so
    // renaming a widget in the form means changing the name here as well.
    QLineEdit* field(Login* login, const char* name) { return login->findChild<QLineEdit*>(name); }
    QPushButton* button(Login* login, const char* name) { return login->findChild<QPushButton*>(name); }
    QCheckBox* remember(Login* login) { return login->findChild<QCheckBox*>("checkBox"); }
    // Signs in with the given values against a scripted success.
    void signIn(const QString& name, const QString& password, bool rememberIt);

    // Serves as the working directory for the whole run. The remembered user file lands in it, and
    // updateOffered builds the expected local path from it.
    QTemporaryDir m_workDir;
    QString m_previousDir;
    // Registered with Platform by address, so it must stay the same object for the whole run;
    // init() therefore assigns to it and does not replace it.
    RecordingPlatform m_platform;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestLogin::initTestCase() {
    QVERIFY(m_workDir.isValid());
    // Must be read before setCurrent() below, as cleanupTestCase() returns to this folder.
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    Platform::setInstance(&m_platform);
}

void TestLogin::cleanupTestCase() {
    // m_platform dies with the test object, so its address must not stay registered after the last
    // test.
    Platform::setInstance(nullptr);
    // Leaving the temporary folder lets QTemporaryDir delete it; Windows refuses to remove a
    // process's current directory.
    QDir::setCurrent(m_previousDir);
}

void TestLogin::init() {
    // A file left by an earlier sign-in would prefill the form of the next Login and break the
    // tests that expect empty fields.
    QFile::remove(Login::userSelectFilePath());
    Config::uid.clear();
    Config::shopNames.clear();
    Config::shopIds.clear();
    Config::shopId.clear();
    // Clears both lists and sets startSucceeds back to true, in place, so the pointer held by
    // Platform stays valid.
    m_platform = RecordingPlatform();
    m_boxes.reset(new BoxRecorder());
    m_standIn.reset(new StandInFixture());
    QVERIFY(m_standIn->isRunning());
    (*m_standIn)->route("Publicapi", "Version", "check_update", [](const standin::Request&) {
        // The standing answer to the update check, which a new Login sends by itself. Tests that
        // need another answer script one before they build the window.
        return standin::Reply::json(QJsonObject{{"code", "0"}, {"message", "已是最新版本"}});
    });
}

void TestLogin::cleanup() {
    // failedSignIn shortens the timeout through a static call that outlives its window. It is
    // reset here and not at the end of that test, because a failing QCOMPARE returns early and
    // would skip the reset.
    Net::setTransferTimeout(0);
    // The search window outlives the Login that opened it. A leftover would be counted in the next
    // row, where the wait for exactly one window would be met too early or never.
    for (SearchOrder* s : searchWindows())
        delete s;
    // reset(new ...) in init() builds the new object before destroying the old one. Emptying both
    // pointers here keeps two fixtures or two recorders from existing at once.
    m_standIn.reset();
    m_boxes.reset();
}

std::unique_ptr<Login> TestLogin::makeLogin() {
    // The window starts its update check while it is being constructed, so the reply to
    // check_update and the answers for the message boxes must be set up before makeLogin() is
    // called.
    std::unique_ptr<Login> login(new Login(nullptr));
    // The running check is found as an HttpRequest child of the window, and its destruction is
    // taken as the sign that the reply has been handled. With no such child there is nothing to
    // wait for. The spy is attached before the event loop turns, since destroyed() fires only
    // once.
    auto* check = login->findChild<HttpRequest*>();
    if (check) {
        QSignalSpy answered(check, &HttpRequest::destroyed);
        answered.wait(kHangLimitMs);
    }
    return login;
}

// The Login is local and is gone when this returns; what remains is the search window and whatever
// was written to the user file. No search window may be open beforehand, as the last line waits
// for exactly one. If that wait fails, the macro returns from this helper only and the calling
// test carries on.
void TestLogin::signIn(const QString& name, const QString& password, bool rememberIt) {
    (*m_standIn)->script("loginnew", "do_login", standin::Reply::json(shopsReply("1001")));
    std::unique_ptr<Login> login = makeLogin();
    field(login.get(), "username")->setText(name);
    field(login.get(), "password")->setText(password);
    remember(login.get())->setChecked(rememberIt);
    button(login.get(), "okButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(searchWindows().size(), 1, 5000);
}

// ---- sign-in ----

void TestLogin::signInBody() {
    (*m_standIn)->script("loginnew", "do_login", standin::Reply::json(shopsReply("1001")).delayed(300));
    // The reply is held back for 300 ms, which leaves time to observe the disabled button and the
    // waiting title before the hand-over.
    std::unique_ptr<Login> login = makeLogin();
    field(login.get(), "username")->setText("李 四");
    // Holds characters that have a meaning in a form body. Sent unescaped, the & would end the
    // password at "p" and begin a new field named ss, and the + would be read as a space.
    field(login.get(), "password")->setText("p&ss=w+rd%中");
    QPushButton* ok = button(login.get(), "okButton");
    ok->click();
    // The button stays off until the reply: a second click sends nothing.
    QVERIFY(!ok->isEnabled());
    QCOMPARE(login->windowTitle(), QString("正在登录..."));
    ok->click();
    QTRY_COMPARE_WITH_TIMEOUT(searchWindows().size(), 1, 5000);

    const QList<standin::Request> sent = (*m_standIn)->requests("do_login");
    QCOMPARE(sent.size(), 1);
    // Compares names and order together, so an added, missing or moved field fails here.
    QCOMPARE(sent[0].fieldNames(), QStringList({"username", "password", "version", "token"}));
    QCOMPARE(sent[0].field("username"), QString("李 四"));
    QCOMPARE(sent[0].field("password"), QString("p&ss=w+rd%中"));
    QCOMPARE(sent[0].field("version"), QString("1.7.4"));
    QCOMPARE(sent[0].field("token"), Config::token);
    // The reply was scripted by m and action alone, so g needs a check of its own.
    QCOMPARE(sent[0].g, QString("ZembrakplusXYe"));
    QCOMPARE(sent[0].m, QString("loginnew"));
}

void TestLogin::refusesEmptyFields_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << ""
                             << "secret"
                             << "未输入用户名";
    // With both fields empty the name is reported, which fixes the order of the two checks.
    QTest::newRow("nothing") << ""
                             << ""
                             << "未输入用户名";
    QTest::newRow("no password") << "demo"
                                 << ""
                                 << "未输入密码";
}

void TestLogin::refusesEmptyFields() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, message);
    std::unique_ptr<Login> login = makeLogin();
    field(login.get(), "username")->setText(name);
    field(login.get(), "password")->setText(password);
    button(login.get(), "okButton")->click();

    // No wait is needed: the refusal happens inside click(), and the recorder answers the box so
    // that the call returns.
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().text, message);
    QVERIFY(m_boxes->last().hasParent);
    QCOMPARE(m_boxes->last().defaultButton, QMessageBox::Yes);
    // Nothing was posted: the window never left its idle state.
    QVERIFY(button(login.get(), "okButton")->isEnabled());
    QCOMPARE(login->windowTitle(), QString("登录"));
    QCOMPARE((*m_standIn)->requests("do_login").size(), 0);
}

// boxes lists the exact texts shown, in order. boxOverDialog tells whether the last box had a
// parent: refusals do, network errors do not. Where boxes is empty, that column is not looked at.
void TestLogin::failedSignIn_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<bool>("passwordKept");
    QTest::addColumn<bool>("boxOverDialog");
    QTest::newRow("refused") << standin::Reply::fail("用户名或密码错误") << QStringList{"用户名或密码错误"}
                             << false << true;
    // The code is compared as a string, so the number 1 is a refusal even though "1" means
    // success. The markup in the message must reach the box unchanged.
    QTest::newRow("numeric code") << standin::Reply::json(
                                         QJsonObject{{"code", 1}, {"message", "<b>停用</b>"}})
                                  << QStringList{"<b>停用</b>"} << false << true;
    // The status code follows the line break in the box text; in the "never answered" row there is
    // no status, so the text ends at the break.
    QTest::newRow("http 500") << standin::Reply::httpError(500) << QStringList{"网络请求错误\n500"} << true
                              << false;
    // A body that cannot be parsed shows no box at all; the window just becomes usable again with
    // the password still in place.
    QTest::newRow("not json") << standin::Reply::text("<html>busy</html>") << QStringList{} << true << false;
    // Taken and never answered: it ends after the transfer timeout as a network error.
    QTest::newRow("never answered") << standin::Reply::silent() << QStringList{"网络请求错误\n"} << true
                                    << false;
}

// Every failure brings the window back to idle; only a refusal empties the password.
void TestLogin::failedSignIn() {
    QFETCH(standin::Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(bool, passwordKept);
    QFETCH(bool, boxOverDialog);
    (*m_standIn)->script("loginnew", "do_login", reply);
    std::unique_ptr<Login> login = makeLogin();
    // Set after makeLogin(), so the update check does not run under the short limit, and before
    // the click, so the sign-in does. The 500 ms are well inside the 5000 ms wait below.
    Net::setTransferTimeout(500);
    field(login.get(), "username")->setText("demo");
    field(login.get(), "password")->setText("wrong");
    QPushButton* ok = button(login.get(), "okButton");
    ok->click();
    // The button coming back on marks the end of the attempt. The checks below do not wait, so
    // box, title and password must be settled by then.
    QTRY_VERIFY_WITH_TIMEOUT(ok->isEnabled(), 5000);

    QCOMPARE(m_boxes->texts(), boxes);
    if (!boxes.isEmpty())
        QCOMPARE(m_boxes->last().hasParent, boxOverDialog);
    QCOMPARE(login->windowTitle(), QString("登录"));
    QCOMPARE(field(login.get(), "username")->text(), QString("demo"));
    QCOMPARE(field(login.get(), "password")->text(), passwordKept ? QString("wrong") : QString());
    QVERIFY(searchWindows().isEmpty());
    // A failed attempt must leave no trace in the shared Config nor, as checked next, a user file
    // on disk.
    QVERIFY(Config::uid.isEmpty());
    QVERIFY(!QFile::exists(Login::userSelectFilePath()));
    // Nothing of the request stays with the window once it is answered: no reply.
    QTRY_VERIFY_WITH_TIMEOUT(login->findChildren<QNetworkReply*>().isEmpty(), 5000);
}

void TestLogin::successOpensSearchWindow_data() {
    QTest::addColumn<QJsonValue>("uid");
    QTest::addColumn<QString>("expectedUid");
    QTest::newRow("uid as text") << QJsonValue("1001") << "1001";
    // A uid that is not a JSON string reads as empty; the search window opens all the same.
    QTest::newRow("uid as number") << QJsonValue(1001) << "";
}

void TestLogin::successOpensSearchWindow() {
    QFETCH(QJsonValue, uid);
    QFETCH(QString, expectedUid);
    (*m_standIn)->script("loginnew", "do_login", standin::Reply::json(shopsReply(uid)));
    std::unique_ptr<Login> login = makeLogin();
    // Shown on purpose: a window that was never shown is invisible anyway, and the isVisible()
    // check at the end would prove nothing.
    login->show();
    field(login.get(), "username")->setText("demo");
    field(login.get(), "password")->setText("demo123");
    button(login.get(), "okButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(searchWindows().size(), 1, 5000);

    QCOMPARE(Config::uid, expectedUid);
    // Names and ids are parallel lists matched by index: entry 1 is 城东分店 with id "15". The
    // window's own m_shops must agree with them.
    QCOMPARE(Config::shopNames, QStringList({"样片旗舰店", "城东分店"}));
    QCOMPARE(Config::shopIds, QStringList({"12", "15"}));
    QCOMPARE(login->m_shops.size(), 2);
    QCOMPARE(login->m_shops[1].id, QString("15"));
    SearchOrder* search = searchWindows().first();
    QVERIFY(search->isVisible());
    QVERIFY(search->windowState() & Qt::WindowMaximized);
    // With this attribute the window frees itself when the user closes it, which matters because
    // it lives on after the Login is gone.
    QVERIFY(search->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!login->isVisible());
    QCOMPARE(m_boxes->count(), 0);
}

// The sign-in window hides only once the search window is on screen, so the program's
// event loop goes on; it ends only when the test ends it.
void TestLogin::eventLoopRunsOnAfterSignIn() {
    (*m_standIn)->script("loginnew", "do_login", standin::Reply::json(shopsReply("1001")));
    std::unique_ptr<Login> login = makeLogin();
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login.get()));
    field(login.get(), "username")->setText("demo");
    field(login.get(), "password")->setText("demo123");
    // A precondition: with this setting off, closing the last window would never end the loop and
    // the test would pass without proving anything.
    QVERIFY(qApp->quitOnLastWindowClosed());
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

    // A zero timer fires once exec() is running, so the click and the whole hand-over take place
    // inside the loop under test.
    QTimer::singleShot(0, login.get(), [&login, this]() { button(login.get(), "okButton")->click(); });
    bool handedOver = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, [&]() {
        const QList<SearchOrder*> open = searchWindows();
        // Both conditions must hold in the same poll: search window visible, sign-in window
        // hidden. The flag makes sure the exit timer is started just once.
        if (!handedOver && !open.isEmpty() && open.first()->isVisible() && !login->isVisible()) {
            handedOver = true;
            // Several more turns of the loop after the hand-over, then end it ourselves.
            QTimer::singleShot(200, qApp, []() { qApp->exit(42); });
        }
    });
    poll.start(10);
    // A limit for the case that the hand-over never comes. The exit codes tell the endings apart:
    // 42 is the planned end, 1 is this limit, and 0 would be an ordinary quit such as the one
    // after the last window closes.
    QTimer::singleShot(10000, qApp, []() { qApp->exit(1); });
    const int code = qApp->exec();

    QVERIFY(handedOver);
    QCOMPARE(code, 42);
    QCOMPARE(lastClosed.count(), 0);
    QCOMPARE(searchWindows().size(), 1);
    QVERIFY(searchWindows().first()->isVisible());
}

// ---- the remembered user file ----

void TestLogin::rememberedFileBytes() {
    const QString path = Login::userSelectFilePath();
    QVERIFY(Login::writeRememberedUser(path, "demo", "abc", true));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Two strings of a version-10 data stream: the name, and the Base64 of the password.
    const QByteArray expected = QByteArray::fromHex(
        "00000008"
        "00640065006d006f"
        "00000008"
        "00590057004a006a");
    // Each string is a big-endian 32-bit byte count followed by UTF-16 text. "demo" has 4
    // characters, hence 8 bytes; "abc" becomes YWJj in Base64, again 8 bytes. Two times 4 + 8
    // gives 24 bytes in all.
    QCOMPARE(file.readAll(), expected);
    file.close();

    // Without the tick only the name is stored. Writing over the longer file also shows that
    // nothing of the old password remains: 12 bytes are left of 24.
    QVERIFY(Login::writeRememberedUser(path, "demo", "abc", false));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray::fromHex("00000008"
                                                 "00640065006d006f"));
}

void TestLogin::rememberedRoundTrip_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("rememberIt");
    QTest::newRow("name only") << "demo"
                               << "demo123" << false;
    QTest::newRow("ascii password") << "demo"
                                    << "demo123" << true;
    QTest::newRow("latin-1 password") << "müller"
                                      << "pässwörd" << true;
    QTest::newRow("chinese password") << "张三"
                                      << "密码ab12" << true;
    // These characters, taken as Latin-1 bytes, also form valid UTF-8 for "été". A reader that
    // guesses the encoding from the bytes alone would return 3 characters where 5 were typed.
    QTest::newRow("latin-1 looking like utf-8") << "x" << QString::fromLatin1("\xc3\xa9t\xc3\xa9") << true;
    QTest::newRow("symbols") << "a&b"
                             << "p&ss=w+rd%" << true;
}

// A sign-in writes the file; the next sign-in window fills the form from it.
void TestLogin::rememberedRoundTrip() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, rememberIt);
    signIn(name, password, rememberIt);

    // The first window was destroyed inside signIn(), so the values can reach this one only
    // through the file.
    std::unique_ptr<Login> next = makeLogin();
    QCOMPARE(field(next.get(), "username")->text(), name);
    QCOMPARE(field(next.get(), "password")->text(), rememberIt ? password : QString());
    QCOMPARE(remember(next.get())->isChecked(), rememberIt);
}

// Fields edited while a slow sign-in is on its way: the file keeps what signed in.
void TestLogin::remembersWhatWasSent() {
    (*m_standIn)->script("loginnew", "do_login", standin::Reply::json(shopsReply("1001")).delayed(400));
    std::unique_ptr<Login> login = makeLogin();
    field(login.get(), "username")->setText("demo");
    field(login.get(), "password")->setText("demo123");
    remember(login.get())->setChecked(true);
    button(login.get(), "okButton")->click();
    // The reply is delayed by 400 ms and the event loop has not turned since the click, so these
    // edits fall between sending and success.
    field(login.get(), "username")->setText("demo-typo");
    field(login.get(), "password")->setText("not-the-password");
    QTRY_COMPARE_WITH_TIMEOUT(searchWindows().size(), 1, 5000);
    // Shows that the request carried the original password; the next window then shows that the
    // file did too.
    QCOMPARE(m_standIn->last("do_login").field("password"), QString("demo123"));

    std::unique_ptr<Login> next = makeLogin();
    QCOMPARE(field(next.get(), "username")->text(), QString("demo"));
    QCOMPARE(field(next.get(), "password")->text(), QString("demo123"));
}

void TestLogin::rememberedMissingOrEmpty_data() {
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << false;
    QTest::newRow("empty") << true;
}

void TestLogin::rememberedMissingOrEmpty() {
    QFETCH(bool, exists);
    if (exists) {
        // Opening for writing creates a file of zero length, and the end of the block closes it
        // before the Login reads it.
        QFile file(Login::userSelectFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    std::unique_ptr<Login> login = makeLogin();
    QCOMPARE(field(login.get(), "username")->text(), QString());
    QCOMPARE(field(login.get(), "password")->text(), QString());
    QVERIFY(!remember(login.get())->isChecked());
}

// In the first row the text ends in the byte e9, which cannot end valid UTF-8, so it comes back
// right only if it is read as Latin-1. The cut files must yield what is complete and drop the
// rest.
void TestLogin::rememberedOlderFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ticked");

    // Writes strings in the layout of the user file, so that a row can cut the result at an exact
    // byte. The stream version must match the one the client reads with.
    const auto stream = [](const QStringList& strings) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(10);
        for (const QString& s : strings)
            out << s;
        return bytes;
    };
    // Earlier versions kept the password's Latin-1 bytes.
    QTest::newRow("latin-1 bytes") << stream({"anna", QString::fromLatin1(QByteArray("caf\xe9").toBase64())})
                                   << "anna" << QString::fromLatin1("caf\xe9") << true;
    // The name takes 4 + 8 = 12 bytes and the password's length 4 more, so a cut at 20 leaves 2 of
    // its 8 characters. The name survives; the password and the tick are dropped.
    QTest::newRow("cut inside the password") << stream({"anna", "YWJjZGVm"}).left(20) << "anna"
                                             << "" << false;
    // Six bytes are the length and a single character of the name, so not even the name is used.
    QTest::newRow("cut inside the name") << stream({"anna"}).left(6) << ""
                                         << "" << false;
}

void TestLogin::rememberedOlderFiles() {
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(bool, ticked);
    QFile file(Login::userSelectFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    // Closing flushes the bytes to disk before the Login below reads them.
    file.close();

    std::unique_ptr<Login> login = makeLogin();
    QCOMPARE(field(login.get(), "username")->text(), name);
    QCOMPARE(field(login.get(), "password")->text(), password);
    QCOMPARE(remember(login.get())->isChecked(), ticked);
}

void TestLogin::rememberedFileIsPrivate() {
    const QString path = Login::userSelectFilePath();
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // The old file is readable by group and others, so the checks below show that a sign-in does
    // not carry such permissions over to the new content.
    QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                               QFileDevice::ReadOther));

    signIn("demo", "demo123", true);
    const QFileDevice::Permissions perms = QFileInfo(path).permissions();
    QVERIFY(perms & QFileDevice::ReadOwner);
    QVERIFY(perms & QFileDevice::WriteOwner);
    QVERIFY(!(perms & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                       QFileDevice::WriteOther)));
    QCOMPARE(Login::readRememberedUser(path).name, QString("demo"));
    // No temporary file is left beside it.
    QCOMPARE(QDir::current().entryList(QDir::Files), QStringList({"user_select.dat"}));

    // A folder standing where the file must go: nothing is written, the sign-in goes on.
    for (SearchOrder* s : searchWindows())
        delete s;
    QVERIFY(QFile::remove(path));
    // A directory of the same name makes writing the file fail, first in a direct call and then
    // during a sign-in.
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!Login::writeRememberedUser(path, "demo", "x", true));
    // The search window of the first sign-in was deleted above; otherwise the wait in signIn()
    // would be met at once, without a second hand-over.
    signIn("demo", "demo123", true);
    QVERIFY(QFileInfo(path).isDir());
    // init() removes only a file, so a directory left here would block the following tests. rmdir
    // also fails on a folder that is not empty, which confirms that nothing was written into it.
    QVERIFY(QDir().rmdir(path));
}

// ---- the update check ----

void TestLogin::updateRequestBody() {
    // The window is never shown in this test, so isVisible() would be false for every child. The
    // label check at the end therefore uses isHidden(), which tells whether the label itself was
    // hidden.
    std::unique_ptr<Login> login = makeLogin();
    const QList<standin::Request> sent = (*m_standIn)->requests("check_update");
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].g, QString("Publicapi"));
    QCOMPARE(sent[0].m, QString("Version"));
    QCOMPARE(sent[0].fieldNames(), QStringList({"type", "number", "token"}));
    QVERIFY(sent[0].body.startsWith("type=zembrakNextChoosePhoto&"));
    QCOMPARE(sent[0].field("number"), QString("1.7.4"));
    QCOMPARE(sent[0].field("token"), Config::token);
    // A client that does not talk to the test service hides the test label.
    QVERIFY(login->findChild<QLabel*>("ceshiLb")->isHidden());
}

void TestLogin::updateOffered_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("startSucceeds");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("startCount");
    QTest::addColumn<int>("boxCount");
    QTest::addColumn<QString>("localName");  // the sixth argument, after the working folder
    QTest::newRow("yes") << int(QMessageBox::Yes) << true << "Kestrimo-1.7.5.zip" << 1 << 1
                         << "/Kestrimo-1.7.5.zip";
    // The start is attempted and fails, so a second box follows the question.
    QTest::newRow("yes, updater missing")
        << int(QMessageBox::Yes) << false << "Kestrimo-1.7.5.zip" << 1 << 2 << "/Kestrimo-1.7.5.zip";
    QTest::newRow("cancel") << int(QMessageBox::Cancel) << true << "Kestrimo-1.7.5.zip" << 0 << 1
                            << "/Kestrimo-1.7.5.zip";
    QTest::newRow("yes, name with folders")
        << int(QMessageBox::Yes) << true << "../../etc\\up/Kestrimo-1.7.5.zip" << 1 << 1
        << "/Kestrimo-1.7.5.zip";
    // The last part of this name is "..", which is dropped, leaving the working folder and a
    // slash.
    QTest::newRow("yes, name of dots") << int(QMessageBox::Yes) << true << "up\\.." << 1 << 1 << "/";
}

// An offered update ends the client whatever the answer; Yes first starts the update
// program with its seven arguments.
void TestLogin::updateOffered() {
    QFETCH(int, answer);
    QFETCH(bool, startSucceeds);
    QFETCH(QString, fileName);
    QFETCH(int, startCount);
    QFETCH(int, boxCount);
    QFETCH(QString, localName);
    // Set before makeLogin(), because the question, the start of the updater and the end of the
    // process all happen while that call waits for the check.
    m_platform.startSucceeds = startSucceeds;
    m_boxes->answer(QMessageBox::StandardButton(answer));
    const QJsonObject data{{"application_name", "Kestrimo-选片系统"},
                           {"number", "1.7.5"},
                           {"time", "2024-05-01"},
                           {"file_name", fileName},
                           {"path", "https://dl.invalid/"},
                           {"file_size", "5242880"}};
    (*m_standIn)
        ->script("Publicapi", "Version", "check_update",
                 standin::Reply::json(QJsonObject{{"code", "1"}, {"data", data}}));
    std::unique_ptr<Login> login = makeLogin();

    // Exactly one request to end, with exit code 0, in every row: also after Cancel and after a
    // failed start.
    QCOMPARE(m_platform.ended, QList<int>({0}));
    QCOMPARE(m_platform.started.size(), startCount);
    QCOMPARE(m_boxes->count(), boxCount);
    const MsgBox::Shown question = m_boxes->shown().first();
    QCOMPARE(question.title, QString("选片系统温馨提示"));
    QCOMPARE(question.text, QString("升级需要关闭程序"));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::Cancel);
    // Cancel is the default, so confirming the box by reflex does not start the updater.
    QCOMPARE(question.defaultButton, QMessageBox::Cancel);
    if (startCount) {
        // The arguments follow the fields of the reply, except the sixth, which the client builds
        // itself. The fourth passes the server's file name on unchanged, even where the local path
        // was cut down to its last part.
        const QStringList expected{"Kestrimo-选片系统",
                                   "1.7.5",
                                   "2024-05-01",
                                   fileName,
                                   "https://dl.invalid/",
                                   QDir::currentPath() + localName,
                                   "5242880"};
        QCOMPARE(m_platform.started.first(), expected);
    }
    if (boxCount == 2)
        QVERIFY(m_boxes->shown().at(1).text.contains("升级程序"));
}

void TestLogin::updateNotOffered_data() {
    QTest::addColumn<standin::Reply>("reply");
    QTest::newRow("code 0") << standin::Reply::json(QJsonObject{{"code", "0"}, {"data", QJsonObject()}});
    // As with the sign-in, only the string "1" counts; the number 1 offers no update.
    QTest::newRow("numeric code") << standin::Reply::json(QJsonObject{{"code", 1}, {"data", QJsonObject()}});
    QTest::newRow("no code") << standin::Reply::json(QJsonObject{{"data", QJsonObject()}});
}

void TestLogin::updateNotOffered() {
    QFETCH(standin::Reply, reply);
    (*m_standIn)->script("Publicapi", "Version", "check_update", reply);
    std::unique_ptr<Login> login = makeLogin();
    // Proves that the check really went out, so the empty lists below mean that the reply was
    // turned down and not that nothing was asked.
    QCOMPARE((*m_standIn)->requests("check_update").size(), 1);
    QVERIFY(m_platform.ended.isEmpty());
    QVERIFY(m_platform.started.isEmpty());
    QCOMPARE(m_boxes->count(), 0);
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the Q_OBJECT class is declared in a .cpp and not in a header.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
