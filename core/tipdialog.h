// A brief, self-closing tip laid over the large or full-screen view after photos
// were moved, with the animation the user's settings choose.
#pragma once

#include <QDialog>
#include <QString>
#include <QTimer>

class QMovie;

namespace Ui {
class TipDialog;
}

class TipDialog : public QDialog {
    Q_OBJECT

public:
    // Built from m_tipText and Config::sampleDelEffect; neither shown nor timed yet.
    explicit TipDialog(QWidget* parent = nullptr);
    ~TipDialog() override;

    // Starts the close timer with m_duration; called after show().
    void startTimer();

    // Text of the next tip, written by the caller just before it makes one.
    static QString m_tipText;
    // Display time in ms. Program-wide: a tip without an animation stays as long as
    // the tip before it did.
    static int m_duration;

signals:
    void finishTipDailog();

private slots:
    void onTimer();

private:
    Ui::TipDialog* ui;
    QMovie* m_movie;
    QTimer m_timer;
};
