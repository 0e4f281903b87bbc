// The stand-in's answer for a request that fails: an HTTP error status, or a service that
// stalls (takes the request and never answers, so the client's transfer timeout ends it).
#pragma once

#include "standin.h"

#include <QString>

// kind: an HTTP status such as "503", or "stalled". A status answer is held until key is
// released, when one is given; a stalled one never comes.
inline standin::Reply failureReply(const QString& kind, const QString& key = QString()) {
    if (kind == QLatin1String("stalled"))
        return standin::Reply::silent();
    standin::Reply reply = standin::Reply::httpError(kind.toInt());
    if (!key.isEmpty())
        reply.heldUntil(key);
    return reply;
}

// The network-error box the client shows for that failure.
inline QString failureBox(const QString& kind) {
    return QStringLiteral("网络请求错误\n") + (kind == QLatin1String("stalled") ? QString() : kind);
}
