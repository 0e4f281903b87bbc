// A modal window that answers a close request for a window it blocks (the close box of a
// window below it): BlockedClose finds it among the modal windows and calls it, typed, so
// a renamed or retyped answer fails to compile instead of going unheard.
#pragma once

class QWidget;

class CloseBlocker {
public:
    // A close of window was asked while this window blocks it; window stays open.
    virtual void closeBlocked(QWidget* window) = 0;

protected:
    ~CloseBlocker() = default;
};
