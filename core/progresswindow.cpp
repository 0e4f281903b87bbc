#include "progresswindow.h"

#include "ui_progresswindow.h"

ProgressWindow::ProgressWindow(QWidget* parent) : QDialog(parent), ui(new Ui::ProgressWindow) {
    ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowCloseButtonHint & ~Qt::WindowContextHelpButtonHint) |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("正在更新照片..."));
    setProgress(0, 0);
}

ProgressWindow::~ProgressWindow() {
    delete ui;
}

void ProgressWindow::setProgress(int total, int done) {
    ui->progressBar->setMaximum(total);
    ui->progressBar->setValue(done);
    ui->label->setText(QStringLiteral("%1/%2").arg(done).arg(total));
    if (done == ui->progressBar->maximum())
        hide();
}
