// Closing a modal window under a window manager without an X error.
//
// When a modal window hides, the X platform plugin looks for the window now under the
// pointer (to send it the enter event the server does not), walking the window tree from
// the root one request at a time. The window manager, told of the same unmap, meanwhile
// destroys the frame it had put round the window; a request of the walk that names the
// frame after that fails: "XCB error: 3 (BadWindow) ... major code: 40 (TranslateCoords)".
// The guard holds the X server for this client while a modal window hides, so the window
// manager handles the unmap once the walk is done. It does nothing on other platforms.
#pragma once

#include <QObject>

class QWindow;

class ModalHideGuard : public QObject {
    Q_OBJECT
public:
    // Installs the guard on the application, once; the application owns it.
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ModalHideGuard(QObject* parent);
    void watch(QWindow* window);
    void grab();
    void release();

    bool m_grabbed = false;
};
