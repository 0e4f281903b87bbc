// A window that another window opens without a parent: a top-level window of its own,
// deleted when it closes. Where the opener says so, the window also closes when its
// opener is destroyed, without reaching back into the opener on the way (its
// connections to the opener are cut first), so nothing edits an order whose window has
// gone. No pointer to either side is kept: the tie is one connection, which ends with
// whichever of the two goes first.
#pragma once

#include <QFlags>

class QObject;
class QWidget;

namespace OwnedWindow {

enum Option {
    // Stays open when its opener goes (a window of its own, the default).
    Outlives = 0x0,
    // Closed, and so deleted, when its opener is destroyed.
    ClosesWithOpener = 0x1,
    // The window decides itself when it is deleted (for example only once its last
    // request has been answered): no delete-on-close is set.
    EndsItself = 0x2,
};
Q_DECLARE_FLAGS(Options, Option)

// Gives window its lifetime as options say; opener may be null for a window that
// outlives it. Modality, size and showing stay with the caller.
void adopt(QWidget* window, QObject* opener, Options options = Outlives);

// adopt(), returning the window for the caller to show.
template <class Window>
Window* open(Window* window, QObject* opener, Options options = Outlives) {
    adopt(window, opener, options);
    return window;
}

}  // namespace OwnedWindow

Q_DECLARE_OPERATORS_FOR_FLAGS(OwnedWindow::Options)
