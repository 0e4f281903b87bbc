// The one way a window asks the web service about something the user can change while
// the answer is on its way: the criteria of a search, the shop, the day, the page, the
// product, the order. Each question carries what it answers; its answer reaches the
// window only while it is the latest question of its kind and the window still shows
// what was asked. A superseded request is aborted, and an answer to what the window no
// longer shows is released unread, with no box.
//
//     m_search.send(reply, this, [this, asked]() { return criteria() == asked; },
//                   [this](QNetworkReply* r) { searchCallBack(r); });
//
// The handler reads the reply as any other (ReplyCheck) and so releases it.
#pragma once

#include <QPointer>

#include <functional>
#include <memory>

class QNetworkReply;
class QObject;

class CurrentReply {
public:
    using StillShown = std::function<bool()>;
    using Handler = std::function<void(QNetworkReply*)>;

    CurrentReply();
    ~CurrentReply();
    CurrentReply(const CurrentReply&) = delete;
    CurrentReply& operator=(const CurrentReply&) = delete;

    // Takes reply as this kind's current question and aborts the one before, if open.
    // When reply finishes, handler(reply) runs on context's thread while context lives,
    // provided no later question of this kind was asked, drop() was not called, and
    // stillShown (when given) is true at that moment. Otherwise the reply is released.
    void send(QNetworkReply* reply, QObject* context, StillShown stillShown, Handler handler);

    // For a question that is not a QNetworkReply of the window's own (a request
    // object that answers by signal): supersedes the one before and returns a ticket
    // that answers(ticket) checks when the answer comes.
    quint64 begin();
    bool answers(quint64 ticket) const;

    // Aborts the open question, if any; its answer is never handled.
    void drop();
    // A question of this kind is on its way.
    bool isOpen() const;

private:
    // Shared with the connections, so an answer that comes after this object is gone
    // finds it cleared instead of reading freed memory.
    std::shared_ptr<quint64> m_serial;
    QPointer<QNetworkReply> m_reply;
};
