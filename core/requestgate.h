// Holds a thread's requests to a server back so that only a few are under way at once.
//
// Qt opens a new connection for every request that finds the connections it has busy
// (up to six per server) and keeps them all; a window that asks five things at once
// would leave five connections open, each with its own TLS handshake on a real service.
// The gate lets no more than slotsPerServer() requests of one thread's manager go to one
// server at a time, so they share that many kept connections; the others wait in the
// order they were asked.
//
// The caller still gets its reply at once: a stand-in reply that sends the real request
// when a slot frees, hands on its signals, status, headers, error and data, and reads
// the same as the real one. Aborted or deleted while waiting, it is never sent; deleted
// while under way, the real request goes with it. Its transfer timeout counts from its
// sending, not from the wait. What waits is sent on a later turn of the event loop, so a
// window that goes takes all its waiting requests along, none of them sent.
#pragma once

#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QObject>

#include <functional>

class GatedReply;
class QNetworkReply;

class RequestGate : public QObject {
public:
    // Makes the real reply for a request, through the thread's manager.
    using Sender = std::function<QNetworkReply*(const QNetworkRequest&)>;

    // perServer: how many requests to one server may be under way at once (at least 1).
    explicit RequestGate(int perServer, QObject* parent = nullptr);
    ~RequestGate() override;

    // A reply for request: sent at once through send when a slot of its server is free
    // and nothing waits before it, else when its turn comes. Its parent is the gate's
    // caller's business (Net hands it to the window that asked).
    QNetworkReply* send(QNetworkAccessManager::Operation operation, const QNetworkRequest& request,
                        Sender send);

    int slotsPerServer() const { return m_slots; }

private:
    friend class GatedReply;
    struct Server {
        int busy = 0;                // requests under way
        QList<GatedReply*> waiting;  // in the order asked
    };

    static QString serverKey(const QUrl& url);
    // A reply's request is done (finished, aborted or gone): its slot frees.
    void release(const QString& server);
    // A waiting reply is aborted or gone.
    void forget(GatedReply* reply);
    // Sends what waits, on the next turn of the event loop.
    void schedule();
    void sendWaiting();

    const int m_slots;
    QHash<QString, Server> m_servers;
    bool m_scheduled = false;
};
