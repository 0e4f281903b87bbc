#include "playspeeddialog.h"

#include "config.h"
#include "ui_playspeeddialog.h"

PlaySpeedDialog::PlaySpeedDialog(QWidget* parent) : QDialog(parent), ui(new Ui::PlaySpeedDialog) {
    ui->setupUi(this);
    ui->horizontalSlider->setRange(300, 10000);
    // setValue may not change the value (it can already be 300 after the range), so
    // the label is filled once more to show the current interval in every case.
    ui->horizontalSlider->setValue(g_playInterval);
    on_horizontalSlider_valueChanged(ui->horizontalSlider->value());
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("自动播放速度"));
}

PlaySpeedDialog::~PlaySpeedDialog() {
    delete ui;
}

void PlaySpeedDialog::on_horizontalSlider_valueChanged(int value) {
    ui->speedLabel->setText(QString::number(value / 1000.0, 'f', 2) + QStringLiteral("s  "));
}

void PlaySpeedDialog::on_pushButton_clicked() {
    g_playInterval = ui->horizontalSlider->value();
    close();
}
