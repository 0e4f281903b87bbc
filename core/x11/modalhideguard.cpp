#include "core/x11/modalhideguard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <QX11Info>

#include <xcb/xcb.h>

namespace {
const char* const kWatchedProperty = "kestrimoModalHideWatched";
}

ModalHideGuard::ModalHideGuard(QObject* parent) : QObject(parent) {}

void ModalHideGuard::install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QX11Info::isPlatformX11() ||
        app->findChild<ModalHideGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    app->installEventFilter(new ModalHideGuard(app));
}

bool ModalHideGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType())
        return false;
    if (event->type() == QEvent::Show)
        watch(static_cast<QWindow*>(watched));
    else if (event->type() == QEvent::Hide)
        release();  // the platform window has hidden: the walk is over
    return false;
}

void ModalHideGuard::watch(QWindow* window) {
    if (window->property(kWatchedProperty).toBool())
        return;
    window->setProperty(kWatchedProperty, true);
    // Emitted before the platform window hides, while the window is still modal.
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (!visible && window->isModal())
            grab();
    });
}

void ModalHideGuard::grab() {
    if (m_grabbed)
        return;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return;
    // The grab goes out with the unmap that follows, ahead of it.
    xcb_grab_server(connection);
    m_grabbed = true;
    // Should the hide report never come, the server is let go on the next turn.
    QPointer<ModalHideGuard> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (self)
            self->release();
    });
}

void ModalHideGuard::release() {
    if (!m_grabbed)
        return;
    m_grabbed = false;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return;
    xcb_ungrab_server(connection);
    xcb_flush(connection);
}
