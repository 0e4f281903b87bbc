// The order's consumption statement (消费说明): shown as the products panel fetched it,
// edited and posted back. A successful update closes the window, which is then
// deleted; a failure leaves it open with the edited text for another try.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class QNetworkReply;

namespace Ui {
class ConsumptionRemark;
}

class ConsumptionRemark : public QWidget {
    Q_OBJECT

public:
    explicit ConsumptionRemark(QWidget* parent = nullptr);
    ~ConsumptionRemark() override;

    void setInfo(QMap<QString, QString> info);

    // ---- read by tests ----
    bool isSubmitting() const { return m_isSubmitting; }

public slots:
    void queryConsumRemarkCallBack(QNetworkReply* reply);

private slots:
    void on_pb_submit_clicked();

private:
    Ui::ConsumptionRemark* ui;
    QMap<QString, QString> m_info;
    bool m_isSubmitting = false;
};
