// A plain date picker ("确认" hands the chosen day back as "yyyy-MM-dd", "清除" an
// empty text) and the comparison of such dates.
#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class CalendarPicker;
}

class CalendarPicker : public QDialog {
    Q_OBJECT

public:
    explicit CalendarPicker(QWidget* parent = nullptr);
    ~CalendarPicker() override;

signals:
    void urgentDate(QString date);

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();

private:
    Ui::CalendarPicker* ui;
};

// True when date a (year-month-day, fields read as numbers, so 2024-5-6 equals
// 2024-05-06) lies before date b; false when either is empty or they are equal.
bool isDateBefore(const QString& a, const QString& b);
