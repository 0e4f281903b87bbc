// Asks for a product's sheet count (张数): a whole number whose first digit is 1 to 9.
// The digits show while typed and are masked once the field is left.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class SettingZhangshu;
}

class SettingZhangshu : public QDialog {
    Q_OBJECT

public:
    explicit SettingZhangshu(QWidget* parent = nullptr);
    ~SettingZhangshu() override;

signals:
    void sendZhangshu(QString zhangshu);

private slots:
    void on_pushButton_clicked();

private:
    Ui::SettingZhangshu* ui;
};
