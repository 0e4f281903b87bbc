// The windows a user could meet under a title that the form designer left in place
// ("Form"): every top-level widget, and every widget that has a native window of its
// own (one made while it was still top-level keeps its title on the screen's list).
#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <QWindow>

inline QStringList windowsTitledForm() {
    QStringList found;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isWindow() && !w->windowHandle())
            continue;
        const QString native = w->windowHandle() ? w->windowHandle()->title() : QString();
        if (w->windowTitle() == QLatin1String("Form") || native == QLatin1String("Form"))
            found << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return found;
}
