// Sets the slide-show interval (g_playInterval) of the large and full-screen views.
#pragma once

#include <QDialog>

namespace Ui {
class PlaySpeedDialog;
}

class PlaySpeedDialog : public QDialog {
    Q_OBJECT

public:
    explicit PlaySpeedDialog(QWidget* parent = nullptr);
    ~PlaySpeedDialog() override;

private slots:
    void on_horizontalSlider_valueChanged(int value);
    void on_pushButton_clicked();

private:
    Ui::PlaySpeedDialog* ui;
};
