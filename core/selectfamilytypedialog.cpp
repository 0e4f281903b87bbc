/*
 * Each button slot emits its own number through sendType and then closes the dialog, while closing
 * it from the title bar emits nothing, so the receiver hears only of a choice made.
 */
#include "selectfamilytypedialog.h"

#include "ui_selectfamilytypedialog.h"

SelectFamilyTypeDialog::SelectFamilyTypeDialog(QWidget* parent)
    : QDialog(parent), ui(new Ui::SelectFamilyTypeDialog) {
    ui->setupUi(this);
    setWindowFlags(Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
}

SelectFamilyTypeDialog::~SelectFamilyTypeDialog() {
    delete ui;
}

void SelectFamilyTypeDialog::on_pushButton_clicked() {
    emit sendType(0);
    close();
}

void SelectFamilyTypeDialog::on_pushButton_2_clicked() {
    emit sendType(1);
    close();
}

void SelectFamilyTypeDialog::on_pushButton_3_clicked() {
    emit sendType(2);
    close();
}
