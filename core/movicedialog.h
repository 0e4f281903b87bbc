// A brief, self-closing one-line notice in white on black.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

namespace Ui {
class MoviceDialog;
}

class MoviceDialog : public QDialog {
    Q_OBJECT

public:
    // Built from m_tipText; the close timer starts at once, shown or not.
    explicit MoviceDialog(QWidget* parent = nullptr);
    ~MoviceDialog() override;

    // Text of the next notice, written by the caller just before it makes one.
    static QString m_tipText;
    // Display time in ms.
    static int m_duration;

signals:
    void finishTipDailog();

private slots:
    void onTimer();

private:
    Ui::MoviceDialog* ui;
    QTimer m_timer;
};
