#include "settingpage.h"

#include "msgbox.h"
#include "titlefit.h"
#include "ui_settingpage.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QShortcut>

SettingPage::SettingPage(QWidget* parent)
    : QDialog(parent), m_modeText(QStringLiteral("P数")), ui(new Ui::SettingPage) {
    ui->setupUi(this);
    setWindowTitle(m_modeText);
    // No minimize or maximize box, and wide enough for the title in its frame.
    TitleFit::keepTitleVisible(this);
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, &SettingPage::on_pushButton_clicked);
    // "1" alone is an intermediate state the field keeps, so one digit is accepted too.
    ui->lineEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[1-9][0-9]+$")), this));
}

SettingPage::~SettingPage() {
    delete ui;
}

void SettingPage::setAddPageMode() {
    m_modeText = QStringLiteral("加P数");
    setWindowTitle(m_modeText);
}

void SettingPage::on_pushButton_clicked() {
    const QString text = ui->lineEdit->text();
    if (text.isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请输入") + m_modeText,
                            QMessageBox::Yes);
        return;
    }
    if (m_modeText == QStringLiteral("加P数"))
        emit sendAddPage(text);
    else
        emit sendPage(text);
    close();
}
