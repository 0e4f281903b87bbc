// Closing a modal window under a window manager without a stray X error on the terminal.
//
// When a modal window hides, the X platform plugin looks for the window now under the
// pointer (to send it the enter event the server does not), walking the window tree from
// the root one request at a time. The window manager, told of the same unmap, meanwhile
// destroys the frame it had put round the window; a request of the walk that names the
// frame after that fails: "XCB error: 3 (BadWindow) ... major code: 40 (TranslateCoords)".
// The error is harmless: the walk just finds no window there.
//
// The guard notes the range of requests made while a modal window hides and, as a native
// event filter, swallows exactly that error (BadWindow of a TranslateCoordinates request
// in such a range). Every other X error, and this one outside a hide, still reaches Qt's
// handler. The X server is never held: nothing here can stall another program. It does
// nothing on other platforms.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QVector>

class QWindow;

class ModalHideGuard : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Installs the guard on the application, once; the application owns it.
    static void install();

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Requests with sequence numbers after first and up to last (open while last is 0).
    struct Range {
        quint32 first = 0;
        quint32 last = 0;
    };

    explicit ModalHideGuard(QObject* parent);
    ~ModalHideGuard() override;
    void watch(QWindow* window);
    void open();
    void close();
    bool covers(quint32 sequence) const;
    void forgetBefore(quint32 sequence);

    QVector<Range> m_ranges;
};
