// Asks for a product's page count ("P数") or, in added-page mode, its added page
// count ("加P数"): a positive whole number without a leading zero.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class SettingPage;
}

class SettingPage : public QDialog {
    Q_OBJECT

public:
    explicit SettingPage(QWidget* parent = nullptr);
    ~SettingPage() override;

    // Switches to added-page mode for good: title and prompt "加P数", signal sendAddPage.
    void setAddPageMode();

    QString m_modeText;

signals:
    void sendPage(QString page);
    void sendAddPage(QString page);

private slots:
    void on_pushButton_clicked();

private:
    Ui::SettingPage* ui;
};
