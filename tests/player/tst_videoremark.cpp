// The remark window against the stand-in: the query and post bodies, the replies it
// handles, the checks before a post, the order kept from the start, remarks that look
// like markup, and the player's "备注" on rows that are and are not the order's videos.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "player/player.h"
#include "player/playlistmodel.h"
#include "player/videoremark.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QListView>
#include <QMediaPlaylist>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

using standin::Reply;

class TestVideoRemark : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void queryBody_data();
    void queryBody();
    void queryReplies_data();
    void queryReplies();
    void lateRemarkAfterTyping_data();
    void lateRemarkAfterTyping();
    void postBodyAndSuccess();
    void emptyTextSendsNothing();
    void onePostPerPress();
    void failedPostKeepsWindow();
    void orderKeptFromInit();
    void markupRoundTrip();
    void remarkMenuOnRows();
    void demoSampleVideos();

private:
    // Filled by openSampleSession() in init() and given back to closeSampleSession() in cleanup().
    // Tests use both members without a null check: when a check in init() fails, Qt Test does not
    // run the test function.
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    // Opens a remark window and waits for its query to be answered.
    QPointer<VideoRemark> open(const QString& name, int type);
};

void TestVideoRemark::init() {
    // Order 88001 is the one the body checks below expect back as "order_photo_id".
    QVERIFY(openSampleSession(m_service, m_boxes, true, SampleOrder{"88001", QString(), QString()}));
}

void TestVideoRemark::cleanup() {
    // A test that stops at a failed check leaves its window open. Such windows go before the
    // session closes, so that none outlives the service it talks to or turns up in the next test's
    // topLevels().
    for (VideoRemark* w : topLevels<VideoRemark>())
        delete w;
    // The start entries belong to the Player class, not to one player. Without this reset the
    // entry set by remarkMenuOnRows() would head the playlist of players made in later tests.
    Player::setStartEntries(nullptr);
    closeSampleSession(m_service, m_boxes);
}

QPointer<VideoRemark> TestVideoRemark::open(const QString& name, int type) {
    // Counted before the window exists, so a second window in the same test, as in
    // markupRoundTrip(), waits for its own query and not for the earlier one.
    const int before = m_service->server().requests("queryvideoremark").size();
    // The window has no parent and deletes itself on closing; the QPointer lets callers see that
    // moment as null.
    QPointer<VideoRemark> w = new VideoRemark(nullptr);
    w->init(name, type);
    w->show();
    // Answered once the service has it and the window has released its reply.
    const bool answered = QTest::qWaitFor([&]() {
        // Both conditions are needed. The request count rises as soon as the service has the
        // query, while the answer may still be on its way; the absence of a reply object alone
        // says nothing about whether a query was sent.
        return m_service->server().requests("queryvideoremark").size() == before + 1 &&
               w->findChildren<QNetworkReply*>().isEmpty();
    });
    // QVERIFY cannot be used here, since it expands to a plain return and this method returns a
    // value. A timeout gives null instead, and the caller's QVERIFY(w) reports it.
    return answered ? w : QPointer<VideoRemark>();
}

void TestVideoRemark::queryBody_data() {
    QTest::addColumn<int>("type");
    QTest::newRow("trial") << 1;
    QTest::newRow("final") << 2;
}

void TestVideoRemark::queryBody() {
    QFETCH(int, type);
    QPointer<VideoRemark> w = open("试拍 #1.mp4", type);
    QVERIFY(w);
    // The name has a space, a "#" and Chinese characters, which must reach the title and the
    // "videoname" field unchanged.
    QCOMPARE(w->windowTitle(), QString("备注：试拍 #1.mp4"));
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    const standin::Request r = m_service->last("queryvideoremark");
    // Comparing the whole list fixes the order of the fields too, and fails on an additional one.
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "type", "superid", "videoname"}));
    QCOMPARE(r.field("token"), Config::token);
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("type"), QString::number(type));
    QCOMPARE(r.field("superid"), QString("301"));
    QCOMPARE(r.field("videoname"), QString("试拍 #1.mp4"));
    // Nothing is stored for this video yet: the answered query leaves the text empty and raises no
    // box.
    QCOMPARE(w->textEdit()->toPlainText(), QString());
    QCOMPARE(m_boxes->count(), 0);
}

void TestVideoRemark::queryReplies_data() {
    // The test puts "typed" in the editor before the answer comes. "text" is what the editor holds
    // afterwards: the stored remark, nothing when an accepted reply has no usable remark, or still
    // "typed" when the reply is refused or unreadable. An empty "box" means that no message box
    // appears.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("box");

    QTest::newRow("content") << QByteArray(R"({"code":"1","remark":{"content":"第二段放慢"}})") << 200
                             << "第二段放慢" << QString();
    QTest::newRow("no content") << QByteArray(R"({"code":"1","remark":{}})") << 200 << "" << QString();
    QTest::newRow("remark not an object")
        << QByteArray(R"({"code":"1","remark":"x"})") << 200 << "" << QString();
    // Only the string "1" counts as success. The number 1 is handled as a refusal, so the content
    // "x" is not shown and the message goes into the box.
    QTest::newRow("code as a number")
        << QByteArray(R"({"code":1,"message":"无权限","remark":{"content":"x"}})") << 200 << "typed"
        << "照片备注获取异常：无权限";
    QTest::newRow("refused") << QByteArray(R"({"code":"0","message":"订单不存在"})") << 200 << "typed"
                             << "照片备注获取异常：订单不存在";
    // An answer with status 200 that is no JSON leaves the text alone without a box, unlike the
    // HTTP error in the next row.
    QTest::newRow("not JSON") << QByteArray("<html>") << 200 << "typed" << QString();
    QTest::newRow("HTTP 500") << QByteArray("error") << 500 << "typed"
                              << "网络请求错误\n500";
}

void TestVideoRemark::queryReplies() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(QString, box);

    Reply reply = status == 200 ? Reply::text(body) : Reply::httpError(status, body);
    // Every row is labelled as JSON, "<html>" included, so the outcome depends on the status and
    // the body, not on the header.
    reply.contentType = "application/json";
    // The delay keeps the query open while the text is put in below. If the answer came first,
    // setPlainText() would overwrite the stored remark and the rows could not be told apart.
    m_service->server().script("order", "queryvideoremark", reply.delayed(300));
    QPointer<VideoRemark> w = new VideoRemark(nullptr);
    w->init("a.mp4", 1);
    w->show();
    // Put in by the program, not typed, while the query is under way: the stored remark
    // replaces it (typed text stays: lateRemarkAfterTyping).
    w->textEdit()->setPlainText("typed");
    QTRY_COMPARE(m_service->server().requests("queryvideoremark").size(), 1);
    QTRY_VERIFY(w->findChildren<QNetworkReply*>().isEmpty());
    QVERIFY(w);
    QCOMPARE(w->textEdit()->toPlainText(), text);
    QCOMPARE(m_boxes->texts(), box.isEmpty() ? QStringList() : QStringList{box});
    if (!box.isEmpty())
        QCOMPARE(m_boxes->last().title, QString("警告"));
    // A failed query does not close the window; the user can still write a remark.
    QVERIFY(w->isVisible());
}

void TestVideoRemark::lateRemarkAfterTyping_data() {
    QTest::addColumn<QString>("typed");  // empty: nothing typed before the answer
    QTest::newRow("typed before the answer") << "slower at 0:30";
    QTest::newRow("nothing typed") << "";
}

// The stored remark, held until the user has typed, leaves the typed text in the box,
// and "确定" sends that text; without typing the stored remark is shown and sent.
void TestVideoRemark::lateRemarkAfterTyping() {
    QFETCH(QString, typed);
    // Holding the reply under a name, rather than delaying it, makes the order certain: it cannot
    // arrive before release("remark"), however slow the typing is.
    m_service->server().script(
        "order", "queryvideoremark",
        Reply::ok({{"remark", QJsonObject{{"content", "旧备注"}}}}).heldUntil("remark"));
    QPointer<VideoRemark> w = new VideoRemark(nullptr);
    w->init("a.mp4", 1);
    w->show();
    QTRY_COMPARE(m_service->server().requests("queryvideoremark").size(), 1);
    w->textEdit()->setFocus();
    // Key events go through the editor as a user's typing does, which the window treats
    // differently from setPlainText(). In the "nothing typed" row the string is empty and no key
    // is sent.
    QTest::keyClicks(w->textEdit(), typed);
    m_service->server().release("remark");
    QTRY_VERIFY(w->findChildren<QNetworkReply*>().isEmpty());
    const QString shown = typed.isEmpty() ? QString("旧备注") : typed;
    QCOMPARE(w->textEdit()->toPlainText(), shown);
    QCOMPARE(m_boxes->count(), 0);
    w->confirmButton()->click();
    QTRY_VERIFY(!w);
    QCOMPARE(m_service->last("postvideoremark").field("content"), shown);
    QCOMPARE(m_boxes->texts(), QStringList{"备注修改成功"});
}

void TestVideoRemark::postBodyAndSuccess() {
    QPointer<VideoRemark> w = open("精修.mp4", 2);
    QVERIFY(w);
    // The leading spaces and the final line break would be lost by trimming. Unescaped in a form
    // body, "&" and "=" would split the field and "+" would be read as a space.
    w->textEdit()->setPlainText("  第 3 段 a=b&c=d 100%+\n");
    w->confirmButton()->click();
    QTRY_VERIFY(!w);  // closed and deleted after the success box
    const standin::Request r = m_service->last("postvideoremark");
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "videoname", "content", "type", "superid"}));
    QCOMPARE(r.field("token"), Config::token);
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("videoname"), QString("精修.mp4"));
    QCOMPARE(r.field("content"), QString("  第 3 段 a=b&c=d 100%+\n"));
    QCOMPARE(r.field("type"), QString("2"));
    QCOMPARE(r.field("superid"), QString("301"));
    QCOMPARE(m_boxes->texts(), QStringList{"备注修改成功"});
    QCOMPARE(m_boxes->last().title, QString("提醒"));
    QCOMPARE(m_service->studio()->videoRemark("88001", "2", "精修.mp4"),
             QString("  第 3 段 a=b&c=d 100%+\n"));
}

void TestVideoRemark::emptyTextSendsNothing() {
    QPointer<VideoRemark> w = open("a.mp4", 1);
    QVERIFY(w);
    w->confirmButton()->click();
    // Checked straight after the click, without waiting: the empty text is refused before any
    // request.
    QCOMPARE(m_boxes->texts(), QStringList{"请输入视频备注"});
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QVERIFY(w && w->isVisible());
    // Spaces and line breaks count as text.
    w->textEdit()->setPlainText(" \n");
    w->confirmButton()->click();
    QTRY_VERIFY(!w);
    // One post for two presses, so the first press, on the empty text, sent none.
    QCOMPARE(m_service->server().requests("postvideoremark").size(), 1);
}

void TestVideoRemark::onePostPerPress() {
    QPointer<VideoRemark> w = open("a.mp4", 1);
    QVERIFY(w);
    // The delay keeps the first post under way while the second click is made.
    m_service->server().script("order", "postvideoremark", Reply::ok().delayed(400));
    w->textEdit()->setPlainText("加急");
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    // The button is already off when the first click returns. Were it switched off later, the
    // second click could start another post.
    QVERIFY(!w->confirmButton()->isEnabled());
    QTest::mouseClick(w->confirmButton(), Qt::LeftButton);
    QTRY_VERIFY(!w);
    QCOMPARE(m_service->server().requests("postvideoremark").size(), 1);
    QCOMPARE(m_boxes->texts(), QStringList{"备注修改成功"});
}

void TestVideoRemark::failedPostKeepsWindow() {
    QPointer<VideoRemark> w = open("a.mp4", 1);
    QVERIFY(w);
    m_service->server().script("order", "postvideoremark", Reply::fail("备注过长"));
    m_service->server().script("order", "postvideoremark", Reply::httpError(500));
    w->textEdit()->setPlainText("加急");
    w->confirmButton()->click();
    QTRY_COMPARE(m_boxes->count(), 1);
    QCOMPARE(m_boxes->last().text, QString("照片备注获取异常：备注过长"));
    // The box can be recorded before the button is enabled again, so this waits instead of
    // checking at once. The same holds after the second failure.
    QTRY_VERIFY(w->confirmButton()->isEnabled());
    QVERIFY(w->isVisible());
    w->confirmButton()->click();
    QTRY_COMPARE(m_boxes->count(), 2);
    QCOMPARE(m_boxes->last().text, QString("网络请求错误\n500"));
    QTRY_VERIFY(w->confirmButton()->isEnabled());
    QCOMPARE(w->textEdit()->toPlainText(), QString("加急"));
    // The third press goes through.
    w->confirmButton()->click();
    QTRY_VERIFY(!w);
    QCOMPARE(m_service->server().requests("postvideoremark").size(), 3);
}

void TestVideoRemark::orderKeptFromInit() {
    QPointer<VideoRemark> w = open("a.mp4", 1);
    QVERIFY(w);
    // Another order opens in another shop while the window stays open.
    Config::orderPhotoId = "88002";
    // Changed while the window is open. The post must still carry 88001, 12 and 301, the values in
    // force when the window was opened, or the remark would be filed under the other order.
    Config::shopId = "15";
    Config::companyId = "999";
    w->textEdit()->setPlainText("保留");
    w->confirmButton()->click();
    QTRY_VERIFY(!w);
    const standin::Request r = m_service->last("postvideoremark");
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    QCOMPARE(r.field("shopid"), QString("12"));
    QCOMPARE(r.field("superid"), QString("301"));
}

void TestVideoRemark::markupRoundTrip() {
    const QString remark = "<b>加急</b>&+";
    QPointer<VideoRemark> w = open("a.mp4", 1);
    QVERIFY(w);
    w->textEdit()->setPlainText(remark);
    w->confirmButton()->click();
    QTRY_VERIFY(!w);
    QCOMPARE(m_service->studio()->videoRemark("88001", "1", "a.mp4"), remark);

    QPointer<VideoRemark> again = open("a.mp4", 1);
    QVERIFY(again);
    // Text loaded as HTML would lose its tags here, and the save below would then overwrite the
    // stored remark with the stripped text.
    QCOMPARE(again->textEdit()->toPlainText(), remark);
    // Saved again unchanged, the markup is still there.
    again->confirmButton()->click();
    QTRY_VERIFY(!again);
    QCOMPARE(m_service->last("postvideoremark").field("content"), remark);
    // Another type of the same name keeps its own remark.
    QCOMPARE(m_service->studio()->videoRemark("88001", "2", "a.mp4"), QString());
}

void TestVideoRemark::remarkMenuOnRows() {
    QTemporaryDir dir;
    const QString commandLine = dir.path() + "/命令行.ogv";
    const QStringList videos{dir.path() + "/A.MP4", dir.path() + "/b #2.ogv"};
    for (const QString& path : QStringList{commandLine} + videos) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    // Set before the player is built, so that its playlist starts with this entry. The path is
    // captured by value because Player keeps the function until cleanup() resets it, after the
    // local string is gone.
    Player::setStartEntries([commandLine]() { return QStringList{commandLine}; });
    Player player;
    player.addToPlaylist(videos);
    // The 2 is the remark type for the whole list; it comes back below as remark->type() and as
    // the query's "type".
    player.setVideoList(videos, 2);
    QCOMPARE(player.playlist()->mediaCount(), 3);  // the command-line entry at the head
    // Rows and order videos are shifted by the command-line entry: row 1 is video 0 and row 2 is
    // video 1. Row 0 belongs to no order video and row 3 is past the end, so both give -1.
    QCOMPARE(player.videoIndexOfRow(0), -1);
    QCOMPARE(player.videoIndexOfRow(1), 0);
    QCOMPARE(player.videoIndexOfRow(2), 1);
    QCOMPARE(player.videoIndexOfRow(3), -1);

    QListView* list = player.listView();
    auto rightClickRow = [&](int row, bool chooseRemark) {
        list->setCurrentIndex(player.playlistModel()->index(row, 0));
        bool menuShown = false;
        // A menu may run its own event loop inside the emit below and block there. The timer is
        // therefore set first, so that it can fire while the menu is open, choose the entry and
        // close it.
        QTimer::singleShot(0, this, [&]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuShown = true;
            QCOMPARE(menu->actions().size(), 1);
            QCOMPARE(menu->actions().first()->text(), QString("备注"));
            if (chooseRemark)
                menu->actions().first()->trigger();
            menu->close();
        });
        // The point is the same for each row tried, so the row the menu acts on comes from the
        // selection made above, not from the position.
        emit list->customContextMenuRequested(QPoint(5, 5));
        // Lets the timer fire even when no menu opened. Otherwise its function would run after
        // this one had returned and write to a menuShown that no longer exists.
        QCoreApplication::processEvents();
        return menuShown;
    };

    // No selected row, no menu.
    list->clearSelection();
    emit list->customContextMenuRequested(QPoint(5, 5));
    QVERIFY(!QApplication::activePopupWidget());

    QVERIFY(!rightClickRow(0, true));  // the command-line row has no remark
    QVERIFY(topLevels<VideoRemark>().isEmpty());

    QVERIFY(rightClickRow(1, true));
    // The player drops the selection once the menu is done, so each call of rightClickRow() has to
    // select its row again.
    QVERIFY(list->selectionModel()->selectedRows().isEmpty());
    QCOMPARE(topLevels<VideoRemark>().size(), 1);
    VideoRemark* remark = topLevels<VideoRemark>().first();
    // The file on disk is A.MP4, yet the title and the query carry A.mp4. Remarks are looked up by
    // name, so the spelling sent here decides which one is found.
    QCOMPARE(remark->windowTitle(), QString("备注：A.mp4"));
    QCOMPARE(remark->type(), 2);
    QTRY_COMPARE(m_service->server().requests("queryvideoremark").size(), 1);
    QCOMPARE(m_service->last("queryvideoremark").field("videoname"), QString("A.mp4"));
    QCOMPARE(m_service->last("queryvideoremark").field("type"), QString("2"));

    // Closing the menu without a choice opens nothing.
    QVERIFY(rightClickRow(2, false));
    // Still the one window from row 1.
    QCOMPARE(topLevels<VideoRemark>().size(), 1);
}

void TestVideoRemark::demoSampleVideos() {
    standin::DemoStudio* studio = m_service->studio();
    QVERIFY(studio->makeSampleVideos());
    const QString folder = studio->orderFolder("88001");
    // orderFolder() ends with a separator, since the subfolder is appended directly. Sorting by
    // name makes trial.first() the same file on each run.
    const QFileInfoList trial = QDir(folder + "视频/试拍/").entryInfoList(QDir::Files, QDir::Name);
    const QFileInfoList fine = QDir(folder + "视频/精修/").entryInfoList(QDir::Files, QDir::Name);
    QCOMPARE(trial.size(), 2);
    QCOMPARE(fine.size(), 1);
    QVERIFY(fine.first().fileName().endsWith(".MP4"));
    // The size check catches files that were created but left empty.
    for (const QFileInfo& f : trial + fine)
        QVERIFY2(f.size() > 1000, qPrintable(f.fileName()));
    // The sample remarks are kept per order, type and video.
    QPointer<VideoRemark> w = open(trial.first().fileName(), 1);
    QVERIFY(w);
    w->textEdit()->setPlainText("外景第二段放慢");
    w->confirmButton()->click();
    QTRY_VERIFY(!w);
    QCOMPARE(studio->videoRemark("88001", "1", trial.first().fileName()), QString("外景第二段放慢"));
    // Order 88002 has no remark for the same type and file name, so the save did not spill over.
    QCOMPARE(studio->videoRemark("88002", "1", trial.first().fileName()), QString());
}

QTEST_MAIN(TestVideoRemark)
#include "tst_videoremark.moc"
