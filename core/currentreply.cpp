/*
 * Lets an answer through by comparing numbers. Asking or dropping raises the shared counter and
 * the destructor sets it to a value no ticket reaches, so a finished request compares its own
 * number with the counter before its handler may run.
 */
#include "currentreply.h"

#include <QNetworkReply>

#include <limits>

namespace {
constexpr quint64 kGone = std::numeric_limits<quint64>::max();
}

CurrentReply::CurrentReply() : m_serial(std::make_shared<quint64>(0)) {}

CurrentReply::~CurrentReply() {
    // The replies go with their window; until then an answer finds no one.
    *m_serial = kGone;
}

quint64 CurrentReply::begin() {
    // Raised before the abort below, since abort() emits finished() synchronously: an old reply
    // with ticket 4 must already find 5 here, or its handler would run.
    const quint64 ticket = ++*m_serial;
    if (QNetworkReply* previous = m_reply.data()) {
        m_reply.clear();
        // Its finished() comes at once and finds itself superseded.
        if (previous->isRunning())
            previous->abort();
    }
    return ticket;
}

bool CurrentReply::answers(quint64 ticket) const {
    return *m_serial == ticket;
}

void CurrentReply::send(QNetworkReply* reply, QObject* context, StillShown stillShown, Handler handler) {
    const quint64 ticket = begin();
    m_reply = reply;
    std::weak_ptr<quint64> serial = m_serial;
    QObject::connect(
        reply, &QNetworkReply::finished, context,
        [reply, ticket, serial, stillShown = std::move(stillShown), handler = std::move(handler)]() {
            // An expired pointer counts as superseded. stillShown is asked last, so it isn't
            // called for an outdated ticket.
            const auto now = serial.lock();
            const bool current = now && *now == ticket && (!stillShown || stillShown());
            if (!current) {
                reply->deleteLater();
                return;
            }
            handler(reply);
        });
}

void CurrentReply::drop() {
    begin();
}

bool CurrentReply::isOpen() const {
    return m_reply && m_reply->isRunning();
}
