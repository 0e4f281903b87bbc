#include "movicedialog.h"

#include "ui_movicedialog.h"

#include <QPalette>

QString MoviceDialog::m_tipText;
int MoviceDialog::m_duration = 1000;

MoviceDialog::MoviceDialog(QWidget* parent) : QDialog(parent), ui(new Ui::MoviceDialog) {
    ui->setupUi(this);
    // Without a parent the notice is a window of its own: the task list names it by its text.
    setWindowTitle(m_tipText);
    setWindowFlags(Qt::FramelessWindowHint);
    QPalette pal = ui->label->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    ui->label->setPalette(pal);
    setStyleSheet(QStringLiteral("background-color:black"));
    ui->label->setText(m_tipText);
    connect(&m_timer, &QTimer::timeout, this, &MoviceDialog::onTimer);
    m_timer.start(m_duration);
}

MoviceDialog::~MoviceDialog() {
    delete ui;
}

void MoviceDialog::onTimer() {
    m_timer.stop();
    close();
    emit finishTipDailog();
}
