// Whether the box "正在保存照片，请稍候" is up: the program or a window waits for photo
// saves still under way.
#pragma once

#include "unfinishedwork.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

inline bool savingBoxShown() {
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](QWidget* w) {
        return w->isVisible() && w->windowTitle() == UnfinishedWork::boxText();
    });
}
