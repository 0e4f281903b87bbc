// The dialog "选择快递": the open order's address book, from which one address is
// assigned to the products handed in. Addresses are made the default, edited, deleted
// and added here; the address editor does the adding and editing.
#pragma once

#include "currentreply.h"
#include "expressaddress.h"

#include <QPointer>

#include <QDialog>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QModelIndex>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QStandardItemModel;
class HttpRequest;

namespace Ui {
class SetExpressAddress;
}

class SetExpressAddress : public QDialog {
    Q_OBJECT

public:
    explicit SetExpressAddress(QWidget* parent = nullptr);
    ~SetExpressAddress() override;

    // The names and order-goods ids of the products the address goes to, in the same
    // order; set by the opener after construction.
    QStringList productNames;
    QStringList productIds;

    // Shows the product names (as text) in the title line.
    void setTitleText();

signals:
    // An address has been assigned to the products.
    void emit_reloadpro();

public slots:
    void refreshExpData();
    void netErrorInfo(QString errStr);

private slots:
    void getProvinceCallBack(QNetworkReply* reply);
    void setAddressDefaultCallBack(QJsonObject obj);
    void deleteAddressCallBack(QJsonObject obj);
    void setProExpAddress(QJsonObject citysObj);
    void tabSelectRow(QModelIndex index);
    void on_pb_addexp_clicked();
    void on_pb_submit_clicked();

private:
    void init();
    void initTable();
    void fillTable();
    void getProvinceInfo();
    void openEditor(const ExpressAddress& a);
    // Makes the address at row the chosen one (by its id) and marks exactly that row.
    void choose(int row);
    void drawChoiceColumn();
    // A set-default or assignment request holds isSubmitting until it has ended, with
    // a reply or without one.
    void holdWhileRunning(HttpRequest* request);

    Ui::SetExpressAddress* ui;
    QList<QMap<QString, QString>> columns;  // "title" and "width" (unscaled) per column
    QStandardItemModel* model;
    QList<ExpressAddress> addresses;
    int chosenRow = -1;   // the row whose address 确定 assigns
    int defaultRow = -1;  // the row of the last set-default request
    bool isSubmitting = false;
    // The choice and the default being set, kept by address id: a reload, a delete or
    // a shorter list never makes them name another address.
    QString m_chosenId;
    QString m_defaultId;
    int m_guardSerial = 0;  // numbers the requests that hold isSubmitting
    CurrentReply m_list;    // the list load
};
