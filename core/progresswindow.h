// How far a batch over many photos has got: done and total joined by "/"; hides
// itself when the batch is complete.
#pragma once

#include <QDialog>

namespace Ui {
class ProgressWindow;
}

class ProgressWindow : public QDialog {
    Q_OBJECT

public:
    explicit ProgressWindow(QWidget* parent = nullptr);
    ~ProgressWindow() override;

    // Shows done of total; hides the window once done reaches total.
    void setProgress(int total, int done);

private:
    Ui::ProgressWindow* ui;
};
