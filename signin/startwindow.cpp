/*
 * Creates a parentless Login and returns it as a plain QWidget.
 */
#include "startwindow.h"

#include "signin/login.h"

QWidget* makeStartWindow() {
    return new Login(nullptr);
}
