// A window's question about what it shows: only the latest answer to what is still
// shown is handled; a superseded one is aborted, an answer that no longer fits is
// released unread.
#include "config.h"
#include "currentreply.h"
#include "httprequest.h"
#include "standinfixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtTest>

#include <memory>

using standin::Reply;

class TestCurrentReply : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onlyTheLatestAnswerIsHandled();
    void answerToWhatIsNoLongerShownIsDropped();
    void droppedAndGoneAskersHandleNothing();
    void ticketsForRequestObjects();

private:
    QNetworkReply* ask(const QString& what, const QString& hold = QString());
    bool received(const QString& what) const;
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<QObject> m_window;
};

void TestCurrentReply::init() {
    m_service = std::make_unique<StandInFixture>();
    QVERIFY(m_service->isRunning());
    // Each question is answered by what it carries, whatever order the questions come
    // in: {"asked": what}, held under the key it names, if any.
    m_service->server().route("order", "ask", [](const standin::Request& r) {
        Reply reply = Reply::ok({{"asked", r.field("what")}});
        if (!r.field("hold").isEmpty())
            reply.heldUntil(r.field("hold"));
        return reply;
    });
    m_window = std::make_unique<QObject>();
}

void TestCurrentReply::cleanup() {
    m_window.reset();
    m_service.reset();
}

// Asks the order action for `what`; its answer carries `what` back, held under hold.
QNetworkReply* TestCurrentReply::ask(const QString& what, const QString& hold) {
    return Net::postForm(m_window.get(), Config::indexUrl + "g=ZembrakplusXYe&m=order&a=ask",
                         FormBody().add("what", what).add("hold", hold));
}

// Whether the service has received the question for `what`.
bool TestCurrentReply::received(const QString& what) const {
    for (const standin::Request& r : m_service->server().requests("ask"))
        if (r.field("what") == what)
            return true;
    return false;
}

void TestCurrentReply::onlyTheLatestAnswerIsHandled() {
    CurrentReply current;
    QStringList handled;
    auto handler = [&handled](QNetworkReply* r) {
        handled << QString::fromUtf8(Net::takeAnswer(r));
        r->deleteLater();
    };
    QPointer<QNetworkReply> first = ask("A", "first");
    current.send(first, m_window.get(), nullptr, handler);
    QTRY_VERIFY(received("A"));
    QVERIFY(current.isOpen());
    current.send(ask("B"), m_window.get(), nullptr, handler);
    // The first is aborted at once, not left to answer later.
    QVERIFY(!first || first->error() == QNetworkReply::OperationCanceledError);
    QTRY_COMPARE(handled.size(), 1);
    QVERIFY(handled.first().contains("\"B\""));
    m_service->server().release("first");
    QTRY_VERIFY(!first);  // released, never handled
    QCOMPARE(handled.size(), 1);
    QVERIFY(!current.isOpen());
}

void TestCurrentReply::answerToWhatIsNoLongerShownIsDropped() {
    CurrentReply current;
    QString shown = "A";
    int handled = 0;
    QPointer<QNetworkReply> reply = ask("A", "held");
    const QString asked = shown;
    current.send(
        reply, m_window.get(), [&shown, asked]() { return shown == asked; },
        [&handled](QNetworkReply* r) {
            ++handled;
            r->deleteLater();
        });
    QTRY_VERIFY(received("A"));
    shown = "B";  // the user went on
    m_service->server().release("held");
    QTRY_VERIFY(!reply);
    QCOMPARE(handled, 0);
}

void TestCurrentReply::droppedAndGoneAskersHandleNothing() {
    int handled = 0;
    auto count = [&handled](QNetworkReply* r) {
        ++handled;
        r->deleteLater();
    };
    QPointer<QNetworkReply> dropped = ask("A", "held");
    CurrentReply current;
    current.send(dropped, m_window.get(), nullptr, count);
    // Aborted at once; whether its request still reached the service is the network
    // thread's race, and either way its answer must find no one.
    current.drop();
    QVERIFY(!current.isOpen());

    // An asker gone before the answer (a window member destroyed while its manager
    // still lives) must not be read when the answer comes.
    QPointer<QNetworkReply> orphan = ask("B", "held");
    {
        CurrentReply gone;
        gone.send(orphan, m_window.get(), nullptr, count);
    }
    QTRY_VERIFY(received("B"));
    m_service->server().release("held");
    QTRY_VERIFY(!dropped && !orphan);
    QCOMPARE(handled, 0);
}

void TestCurrentReply::ticketsForRequestObjects() {
    CurrentReply current;
    const quint64 first = current.begin();
    QVERIFY(current.answers(first));
    const quint64 second = current.begin();
    QVERIFY(!current.answers(first));
    QVERIFY(current.answers(second));
    current.drop();
    QVERIFY(!current.answers(second));
}

QTEST_MAIN(TestCurrentReply)
#include "tst_currentreply.moc"
