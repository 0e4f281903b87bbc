// The program's first window. The start-up code names no window folder: the sign-in
// folder defines this function, and main() shows what it returns.
#pragma once

class QWidget;

// Made without a parent; the caller owns it.
QWidget* makeStartWindow();
