// How far a batch over many photos has got: done and total joined by "/"; hides
// itself when the batch is complete. While it is up and modal, a window it blocks that
// is asked to close by its close box stays, and a box says why.
#pragma once

#include "closeblocker.h"

#include <QDialog>

namespace Ui {
class ProgressWindow;
}

class ProgressWindow : public QDialog, public CloseBlocker {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    // Shows done of total; hides the window once done reaches total.
    void setProgress(int total, int done);
    // Shows text, with a bar that only says the work goes on, until the window is closed.
    void showWaiting(const QString& text);

    // A close of window was asked while this window blocks it: the box
    // "正在更新照片，请稍候" over that window; one box at a time.
    void closeBlocked(QWidget* window) override;

private:
    Ui::ProgressWindow* ui;
    bool m_telling = false;
};
