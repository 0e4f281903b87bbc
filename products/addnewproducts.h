// The catalogue window: the shop's products searched by name or code, page by page and
// by product type, each added to the open order with one click. Every close asks the
// package-change window to reload; a closed window goes once no add is unanswered,
// and an add answered after the close asks for one more reload so the product shows.
// Not modal; everything runs on the GUI thread.
#pragma once

#include "core/currentreply.h"
#include "formbody.h"
#include "product.h"

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>
#include <QWidget>

class QCloseEvent;
class QNetworkReply;
class QShortcut;

namespace Ui {
class AddNewProducts;
}

class AddNewProducts : public QWidget {
    Q_OBJECT

public:
    explicit AddNewProducts(QWidget* parent = nullptr);
    ~AddNewProducts() override;

    void postDataFunc(const FormBody& body);
    void postAddGoods(QString ids);
    void submitpostDataFunc(const FormBody& body);
    void fillTable();
    // The 添加 button of a row (its sender) was clicked; a plain method, so the form's
    // connection by name leaves it alone.
    void on_addbutton_clicked();

    // ---- read by tests ----
    const QList<Product>& goods() const { return m_goodsList; }
    bool isStock() const { return m_isStock; }
    int totalPage() const { return m_totalPage; }
    QString goodTypeId() const { return m_goodTypeId; }
    int addsInFlight() const { return m_addsInFlight; }

signals:
    void refreshNewProducts();

public slots:
    void clickSearch();
    void clickSubmit();
    void typeItemClicked(QModelIndex index);
    void on_pb_firstpage_clicked();
    void on_pb_prepage_clicked();
    void on_pb_nextpage_clicked();
    void on_pb_lastpage_clicked();
    void queryCallBack(QNetworkReply* reply);
    void submitQueryCallBack(QNetworkReply* reply);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showPage(int page);
    // Empties every cell, buttons included; the rows stay.
    void clearCells();

    Ui::AddNewProducts* ui;
    QShortcut* m_returnShortcut = nullptr;
    QList<Product> m_goodsList;
    bool m_isStock = false;
    int m_totalPage = 0;
    QString m_addingName;
    QString m_goodTypeId;
    QStringList m_goodTypeIds;

    // ---- beyond the members named for the window ----
    int m_addsInFlight = 0;
    bool m_closed = false;
    // The latest search (page, type, keyword): an earlier one still on its way is
    // aborted, so the table always shows the page the field names.
    CurrentReply m_search;
};
