/*
 * Wraps a callback in a guarded, queued invocation on the application object.
 */
#include "queuedcall.h"

#include <QCoreApplication>

#include <utility>

namespace QueuedCall {

void toReceiver(const QPointer<QObject>& receiver, std::function<void()> call) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call)
        return;
    // Passing receiver as the context would dereference it on the posting thread.
    QMetaObject::invokeMethod(
        app,
        [receiver, call = std::move(call)]() {
            if (receiver)
                call();
        },
        Qt::QueuedConnection);
}

}  // namespace QueuedCall
