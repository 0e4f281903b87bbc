#include "settingnumber.h"

#include "msgbox.h"
#include "titlefit.h"
#include "ui_settingnumber.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>

SettingNumber::SettingNumber(QWidget* parent) : QDialog(parent), ui(new Ui::SettingNumber) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("数量"));
    // No minimize or maximize box, and wide enough for the title in its frame.
    TitleFit::keepTitleVisible(this);
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, &SettingNumber::on_pushButton_clicked);
    // "1" alone is an intermediate state the field keeps, so one digit is accepted too.
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]+$")), this));
}

SettingNumber::~SettingNumber() {
    delete ui;
}

void SettingNumber::on_pushButton_clicked() {
    const QString text = ui->lineEdit->text();
    if (text.isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请输入数量"), QMessageBox::Yes);
        return;
    }
    emit sendNumber(text);
    close();
}
