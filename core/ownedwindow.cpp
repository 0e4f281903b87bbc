#include "ownedwindow.h"

#include <QObject>
#include <QWidget>

namespace OwnedWindow {

void adopt(QWidget* window, QObject* opener, Options options) {
    if (!options.testFlag(EndsItself))
        window->setAttribute(Qt::WA_DeleteOnClose);
    if (!options.testFlag(ClosesWithOpener) || !opener)
        return;
    // The window is the context: once it is gone the connection is too. The opener is
    // only named while it emits destroyed(), when it still exists as a QObject.
    QObject::connect(opener, &QObject::destroyed, window, [window, opener]() {
        QObject::disconnect(window, nullptr, opener, nullptr);
        window->close();
    });
}

}  // namespace OwnedWindow
