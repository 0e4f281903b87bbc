#include "settingzhangshu.h"

#include "msgbox.h"
#include "titlefit.h"
#include "ui_settingzhangshu.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

SettingZhangshu::SettingZhangshu(QWidget* parent) : QDialog(parent), ui(new Ui::SettingZhangshu) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("张数"));
    // No minimize or maximize box, and wide enough for the title in its frame.
    TitleFit::keepTitleVisible(this);
    // A single digit 1 to 9 is an intermediate state the field keeps, so it is accepted.
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]+$")), this));
}

SettingZhangshu::~SettingZhangshu() {
    delete ui;
}

void SettingZhangshu::on_pushButton_clicked() {
    const QString text = ui->lineEdit->text();
    if (text.isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请输入张数"), QMessageBox::Ok,
                            QMessageBox::Ok);
        return;
    }
    emit sendZhangshu(text);
    close();
}
