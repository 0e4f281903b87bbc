// The signed-in session of the sample studio's user, and finding the windows a test
// opened, for the tests that drive whole windows.
#pragma once

#include <QApplication>
#include <QList>
#include <QWidget>

// Fills Config as the sample user's sign-in and the shop switch of the main shop do
// (user 1001, shops 12 and 15, shop 12, company 301, staff 5501).
void signInSampleUser();

// The visible and hidden top-level windows of one class.
template <typename T>
QList<T*> topLevels() {
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w))
            out << t;
    }
    return out;
}
