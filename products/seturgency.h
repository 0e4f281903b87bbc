// The urgency window: the order's package products with one check box each, the
// urgent pick-up date and time slot chosen in the capacity calendar, and one post of
// the whole order's urgency. The window works on its own list (a copy of the panel's
// products until its own load arrives) and never writes the panel's shared list;
// every close asks the panel to reload. Not modal; several may be open.
#pragma once

#include "Calendar/schedulewidget.h"
#include "core/currentreply.h"
#include "product.h"
#include "urgencyrules.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QCloseEvent;
class QNetworkReply;
class QShortcut;
class QTableWidgetItem;

namespace Ui {
class SetUrgency;
}

class SetUrgency : public QWidget {
    Q_OBJECT

public:
    explicit SetUrgency(QWidget* parent = nullptr);
    ~SetUrgency() override;

    void queryProducts();
    void postQueryOrderInfo();
    // Installs the list as the window's own and fills the table with it.
    void fillTable(QList<Product> products);
    // The urgency of the window's list (an UrgencyState value); rebuilds the urgent ids.
    int urgencyState();

    // ---- read by tests ----
    const QList<Product>& products() const { return m_products; }
    QString urgentIds() const { return m_urgentIds; }
    QString urgentDate() const { return m_urgentDate; }
    QString urgentAreaText() const { return m_urgentAreaText; }
    QString urgentAreaId() const { return m_urgentAreaId; }
    ScheduleDialog* scheduleDialog() const { return m_scheduleDialog; }
    bool isPosting() const { return m_posting; }

signals:
    void refreshOriTable();

public slots:
    void on_pushButton_clicked();
    void on_allUrgencyButton_clicked();
    void on_tableWidget_itemClicked(QTableWidgetItem* item);
    void on_confirmButton_clicked();
    void selJiajiSchedule(TimeSchedule schedule);
    void queryCallBack(QNetworkReply* reply);
    void queryOrderInfoCallBack(QNetworkReply* reply);
    void queryPostUrgencyCallBack(QNetworkReply* reply);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QShortcut* m_returnShortcut = nullptr;
    Ui::SetUrgency* ui;
    QString m_urgentIds;
    QPointer<ScheduleDialog> m_scheduleDialog;
    QString m_urgentDate;
    QString m_urgentAreaText;
    QString m_urgentAreaId;

    // ---- beyond the members named for the window ----
    // The window's products, in table order: the panel's list when the window opened,
    // replaced by a non-empty "ordergoods0".
    QList<Product> m_products;
    bool m_posting = false;  // the urgency post is unanswered
    // The two loads. A late package list gets the user's box changes made again on it
    // (m_edits); the kept date is not taken once the user has chosen one.
    CurrentReply m_productQuery;
    CurrentReply m_detailQuery;
    QList<Urgency::UrgencyEdit> m_edits;
    bool m_datePicked = false;
};
