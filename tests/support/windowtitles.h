// The windows a user could meet under a title that the form designer left in place
// ("Form", "Dialog", "MainWindow"): every top-level widget, and every widget that has a
// native window of its own (one made while it was still top-level keeps its title on
// the screen's list).
#pragma once

#include <QApplication>
#include <QStringList>
#include <QWidget>
#include <QWindow>

inline bool isDesignerTitle(const QString& title) {
    return title == QLatin1String("Form") || title == QLatin1String("Dialog") ||
           title == QLatin1String("MainWindow");
}

inline QStringList windowsWithDesignerTitle() {
    QStringList found;
    for (QWidget* w : QApplication::allWidgets()) {
        if (!w->isWindow() && !w->windowHandle())
            continue;
        const QString native = w->windowHandle() ? w->windowHandle()->title() : QString();
        if (isDesignerTitle(w->windowTitle()) || isDesignerTitle(native))
            found << QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    }
    return found;
}
