// Chooses one of the three room-effect template folders: 0 bedroom, 1 living room,
// 2 other.
#pragma once

#include <QDialog>

namespace Ui {
class SelectFamilyTypeDialog;
}

class SelectFamilyTypeDialog : public QDialog {
    Q_OBJECT

public:
    explicit SelectFamilyTypeDialog(QWidget* parent = nullptr);
    ~SelectFamilyTypeDialog() override;

signals:
    void sendType(int t);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void on_pushButton_3_clicked();

private:
    Ui::SelectFamilyTypeDialog* ui;
};
