/*
 * Drives one bar in two modes: counted, with a finite maximum, and waiting, whose 0 to 0 range Qt
 * shows as busy.
 */
#include "progresswindow.h"

#include "msgbox.h"
#include "ui_progresswindow.h"

#include <QPointer>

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
    // The maximum goes first: QProgressBar ignores a value outside its range, so 7 of 10 would be
    // lost under an old maximum of 5.
    ui->progressBar->setMaximum(total);
    ui->progressBar->setValue(done);
    ui->label->setText(QStringLiteral("%1/%2").arg(done).arg(total));
    if (done == ui->progressBar->maximum())
        hide();
}

void ProgressWindow::showWaiting(const QString& text) {
    setWindowTitle(text);
    ui->progressBar->setRange(0, 0);
    ui->label->setText(text);
    show();
}

void ProgressWindow::closeBlocked(QWidget* window) {
    if (m_telling)
        return;
    m_telling = true;
    // Should this window be deleted before the box returns, self is null and the member is left
    // alone.
    const QPointer<ProgressWindow> self(this);
    MsgBox::information(window, QStringLiteral("警告"), QStringLiteral("正在更新照片，请稍候"),
                        QMessageBox::Yes, QMessageBox::Yes);
    if (self)
        m_telling = false;
}
