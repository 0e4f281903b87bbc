#include "core/x11/modalhideguard.h"

#include <QAbstractEventDispatcher>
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

// The error the walk under the pointer meets, and the request that draws it.
constexpr quint8 kBadWindow = XCB_WINDOW;
constexpr quint8 kTranslateCoordinates = XCB_TRANSLATE_COORDINATES;

// Ranges that stay noted at most; an older one is long answered.
constexpr int kMaxRanges = 16;

// Whether sequence a comes after b, across the wrap of the 32-bit numbers.
bool after(quint32 a, quint32 b) {
    return qint32(a - b) > 0;
}

// The sequence number of the next request: that of a request with no reply and no effect,
// which costs no round trip.
quint32 nextSequence(xcb_connection_t* connection) {
    return xcb_no_operation(connection).sequence;
}
}  // namespace

ModalHideGuard::ModalHideGuard(QObject* parent) : QObject(parent) {}

ModalHideGuard::~ModalHideGuard() {
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
        dispatcher->removeNativeEventFilter(this);
}

void ModalHideGuard::install() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !QX11Info::isPlatformX11() ||
        app->findChild<ModalHideGuard*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* guard = new ModalHideGuard(app);
    app->installEventFilter(guard);
    app->installNativeEventFilter(guard);
}

bool ModalHideGuard::eventFilter(QObject* watched, QEvent* event) {
    if (!watched->isWindowType())
        return false;
    if (event->type() == QEvent::Show)
        watch(static_cast<QWindow*>(watched));
    else if (event->type() == QEvent::Hide)
        close();  // the platform window has hidden: the walk is over
    return false;
}

void ModalHideGuard::watch(QWindow* window) {
    if (window->property(kWatchedProperty).toBool())
        return;
    window->setProperty(kWatchedProperty, true);
    // Emitted before the platform window hides, while the window is still modal.
    connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
        if (!visible && window->isModal())
            open();
    });
}

void ModalHideGuard::open() {
    if (!m_ranges.isEmpty() && m_ranges.last().last == 0)
        return;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection)
        return;
    if (m_ranges.size() >= kMaxRanges)
        m_ranges.removeFirst();
    Range range;
    range.first = nextSequence(connection);
    m_ranges.append(range);
    // Should the hide report never come, the range ends on the next turn.
    QPointer<ModalHideGuard> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (self)
            self->close();
    });
}

void ModalHideGuard::close() {
    if (m_ranges.isEmpty() || m_ranges.last().last != 0)
        return;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection) {
        m_ranges.removeLast();
        return;
    }
    quint32 last = nextSequence(connection);
    if (last == 0)  // 0 marks an open range
        last = nextSequence(connection);
    m_ranges.last().last = last;
}

bool ModalHideGuard::covers(quint32 sequence) const {
    for (const Range& range : m_ranges) {
        if (after(sequence, range.first) && (range.last == 0 || after(range.last, sequence)))
            return true;
    }
    return false;
}

void ModalHideGuard::forgetBefore(quint32 sequence) {
    // The server answers in order: once it has answered a request after a closed range,
    // every error of the range has come.
    while (!m_ranges.isEmpty() && m_ranges.first().last != 0 && !after(m_ranges.first().last, sequence))
        m_ranges.removeFirst();
}

bool ModalHideGuard::nativeEventFilter(const QByteArray& eventType, void* message, long* result) {
    Q_UNUSED(result);
    if (m_ranges.isEmpty() || eventType != "xcb_generic_event_t" || !message)
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    if (event->response_type != 0) {
        forgetBefore(event->full_sequence);
        return false;
    }
    const auto* error = static_cast<const xcb_generic_error_t*>(message);
    const bool swallow = error->error_code == kBadWindow && error->major_code == kTranslateCoordinates &&
                         covers(error->full_sequence);
    forgetBefore(error->full_sequence);
    return swallow;
}
