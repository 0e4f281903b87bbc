// Asks for one new crop proportion: shape, width and height.
#pragma once

#include <QDialog>

namespace Ui {
class AddTrimDlg;
}

class AddTrimDlg : public QDialog {
    Q_OBJECT

public:
    explicit AddTrimDlg(QWidget* parent = nullptr);
    ~AddTrimDlg() override;

signals:
    // type is true for an ellipse ("圆形").
    void SendrcPara(int width, int height, bool type);

private slots:
    void on_AddrcButton_clicked();
    void on_CancelButton_clicked();

private:
    Ui::AddTrimDlg* ui;
};
