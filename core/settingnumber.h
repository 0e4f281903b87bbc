// Asks for a product's quantity: a positive whole number without a leading zero.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class SettingNumber;
}

class SettingNumber : public QDialog {
    Q_OBJECT

public:
    explicit SettingNumber(QWidget* parent = nullptr);
    ~SettingNumber() override;

signals:
    void sendNumber(QString number);

private slots:
    void on_pushButton_clicked();

private:
    Ui::SettingNumber* ui;
};
