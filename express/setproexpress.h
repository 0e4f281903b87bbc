// The dialog "设置产品快递地址": each product of the open order is set to express
// delivery to an address of the order's book, or to self pick-up at the shop. Every
// load replaces the order-wide product lists the submit flow and the sheets read.
#pragma once

#include "currentreply.h"
#include "products/product.h"

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QStandardItemModel;

namespace Ui {
class SetProExpress;
}

class SetProExpress : public QDialog {
    Q_OBJECT

public:
    explicit SetProExpress(QWidget* parent = nullptr);
    ~SetProExpress() override;

signals:
    // Products were set to express or to self pick-up at the service: whoever shows
    // the order's products shows the new delivery.
    void deliveryChanged();

private slots:
    void queryProDatasCallBack(QNetworkReply* reply);
    void tabSelectRow(QModelIndex index);
    void on_pb_express_clicked();
    void slt_proReload();
    void on_pb_oneself_clicked();
    void setOneselfPickUpCallBack(QJsonObject obj);
    void on_pb_all_sel_clicked();
    void on_pb_cancel_allsel_clicked();

private:
    void init();
    void initTable();
    void fillTable();
    // Each column as wide as its header and cells need; the free texts (name,
    // requirement, remarks) take at most their set width and show whole in a tool tip.
    void fitColumns();
    void getProDatas();
    void setMark(int row, bool checked);

    Ui::SetProExpress* ui;
    QList<Product> products;                // the table's rows, each set followed by its sub-products
    QStringList checkedRows;                // row numbers as text, in the order they were checked
    QList<QMap<QString, QString>> columns;  // "title" and "width" (unscaled) per column
    QStandardItemModel* model;
    // Only the reply of the latest load is shown, so an older reply that comes late
    // never puts back a state the service has left.
    CurrentReply m_load;
};
