#include "addtrimdlg.h"

#include "msgbox.h"
#include "ui_addtrimdlg.h"

AddTrimDlg::AddTrimDlg(QWidget* parent) : QDialog(parent), ui(new Ui::AddTrimDlg) {
    ui->setupUi(this);
    ui->comboBox->setCurrentIndex(0);
}

AddTrimDlg::~AddTrimDlg() {
    delete ui;
}

void AddTrimDlg::on_AddrcButton_clicked() {
    if (ui->heightEdit->text().isEmpty() || ui->widthEdit->text().isEmpty()) {
        MsgBox::information(this, QStringLiteral("警告"), QStringLiteral("缺少参数"));
        return;
    }
    // Text that is not a decimal number counts as 0; the large view shows no frame for it.
    const int width = ui->widthEdit->text().toInt(nullptr, 10);
    const int height = ui->heightEdit->text().toInt(nullptr, 10);
    const bool ellipse = ui->comboBox->currentIndex() == 1;
    emit SendrcPara(width, height, ellipse);
    accept();
}

void AddTrimDlg::on_CancelButton_clicked() {
    reject();
}
