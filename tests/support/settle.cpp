#include "settle.h"

#include "httprequest.h"

#include <QCoreApplication>
#include <QFutureWatcherBase>
#include <QNetworkReply>
#include <QPointer>
#include <QTest>

bool hasWorkInFlight(const QObject* window) {
    return window && (!window->findChildren<QNetworkReply*>().isEmpty() ||
                      !window->findChildren<QFutureWatcherBase*>().isEmpty());
}

bool waitUntilSettled(const QObject* window, int requestsBefore, int timeoutMs) {
    const QPointer<const QObject> guard(window);
    // A step the action has posted (a deferred start, a queued result) runs first, so the
    // request it would make is in flight before the first look.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return QTest::qWaitFor(
        [&guard, requestsBefore] {
            return !hasWorkInFlight(guard.data()) && HttpRequest::liveCount() == requestsBefore;
        },
        timeoutMs);
}
