/*
 * Lets the user pick a day or clear it and reports both through urgentDate, emitted before the
 * dialog closes; isDateBefore orders such texts by their numbers.
 */
#include "calendarpicker.h"

#include "ui_calendarpicker.h"

#include <QShortcut>
#include <QStringList>

CalendarPicker::CalendarPicker(QWidget* parent) : QDialog(parent), ui(new Ui::CalendarPicker) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("日历"));
    auto* enter = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enter->setContext(Qt::WindowShortcut);
    connect(enter, &QShortcut::activated, this, &CalendarPicker::on_pushButton_clicked);
}

CalendarPicker::~CalendarPicker() {
    delete ui;
}

// setupUi connects this slot and on_pushButton_2_clicked to their buttons by name, so renaming a
// slot or button silently cuts the link.
void CalendarPicker::on_pushButton_clicked() {
    emit urgentDate(ui->calendarWidget->selectedDate().toString(QStringLiteral("yyyy-MM-dd")));
    close();
}

void CalendarPicker::on_pushButton_2_clicked() {
    emit urgentDate(QString());
    close();
}

bool isDateBefore(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty())
        return false;
    const QStringList pa = a.split(QLatin1Char('-'));
    const QStringList pb = b.split(QLatin1Char('-'));
    // A missing field reads as 0, like a field that is no number.
    for (int i = 0; i < 3; ++i) {
        const int va = pa.value(i).toInt();
        const int vb = pb.value(i).toInt();
        // The first differing field decides: 2024-5-6 lies before 2024-10-1 because 5 < 10,
        // although as text "5" sorts after "1".
        if (va != vb)
            return va < vb;
    }
    return false;
}
