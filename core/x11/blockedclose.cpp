/*
 * A native event filter picks the window manager's close requests out of the raw X events while a
 * modal widget is active. The modal widget's property or its CloseBlocker type decides whether the
 * addressed window is closed or the modal one is told; failing both, the event goes on to Qt. The
 * filter swallows the event at once, but the close or the notice runs later from the event loop.
 */
#include "core/x11/blockedclose.h"

#include "core/closeblocker.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QVariant>
#include <QWidget>
#include <QX11Info>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {
const char* const kLetsThroughProperty = "kestrimoLetsCloseThrough";

quint32 atomNamed(xcb_connection_t* connection, const char* name) {
    // The 0 has the server create the atom if it does not exist yet. A failed request yields atom
    // 0, which makes nativeEventFilter() pass everything on.
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const quint32 atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}
}  // namespace

BlockedClose::BlockedClose(QObject* parent) : QObject(parent) {
    xcb_connection_t* connection = QX11Info::connection();
    m_protocols = atomNamed(connection, "WM_PROTOCOLS");
    m_deleteWindow = atomNamed(connection, "WM_DELETE_WINDOW");
}

BlockedClose::~BlockedClose() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
}

void BlockedClose::install() {
    QCoreApplication* app = QCoreApplication::instance();
    // The widget calls in the filter need a QApplication, and the constructor needs the
    // connection. An instance already among the application's children makes a second call do
    // nothing.
    if (!qobject_cast<QApplication*>(app) || !QX11Info::isPlatformX11() || !QX11Info::connection() ||
        app->findChild<BlockedClose*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installNativeEventFilter(new BlockedClose(app));
}

void BlockedClose::letThrough(QWidget* progress) {
    progress->setProperty(kLetsThroughProperty, true);
}

bool BlockedClose::nativeEventFilter(const QByteArray& eventType, void* message, long* result) {
    Q_UNUSED(result);
    if (eventType != "xcb_generic_event_t" || !message || m_protocols == 0 || m_deleteWindow == 0)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event sent by another client: 161 & 0x7f is 33, a client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* request = static_cast<const xcb_client_message_event_t*>(message);
    if (request->format != 32 || request->type != m_protocols || request->data.data32[0] != m_deleteWindow)
        return false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    const bool letThrough = modal->property(kLetsThroughProperty).toBool();
    const bool tells = dynamic_cast<CloseBlocker*>(modal) != nullptr;
    if (!letThrough && !tells)
        return false;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        // internalWinId() does not create a native window as winId() would. A request for the
        // modal window itself is left to Qt.
        if (window == modal || !window->isVisible() || window->internalWinId() != request->window)
            continue;
        // Closed, or told, once the window system's event is handled, as by its close
        // box; a window gone meanwhile is left alone.
        QPointer<QWidget> target(window);
        QPointer<QWidget> blocker(modal);
        QTimer::singleShot(0, window, [target, blocker, letThrough]() {
            if (!target)
                return;
            // A let-through close still happens if the modal window has gone meanwhile; a notice
            // is then dropped, as the cast of null gives null.
            if (letThrough)
                target->close();
            else if (auto* told = dynamic_cast<CloseBlocker*>(blocker.data()))
                told->closeBlocked(target);
        });
        return true;
    }
    return false;
}
