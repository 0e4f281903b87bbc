// The package-change window of the open order. On the left the order's information
// and its payments; on the right the package products, the products taken out of the
// package and the products added during the selection, with the actions that take a
// package product out, put it back, delete or replace a product, add catalogue
// products and edit an added product's remark. Every change but a remark is posted at
// once and followed by a reload of the three lists; 确认 (or any other close) hands
// the result to the products panel, which reloads. A top-level window without a close
// button; everything runs on the GUI thread.
#pragma once

#include "core/currentreply.h"
#include "packagechange.h"
#include "product.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class AddNewProducts;
class ProductRequirement;
class QCloseEvent;
class QFrame;
class QGridLayout;
class QLabel;
class QNetworkReply;
class QTableWidget;
class QTableWidgetItem;
class QVBoxLayout;
class ReplaceOldProduct;

namespace Ui {
class ChangeProducts;
}

class ChangeProducts : public QWidget {
    Q_OBJECT

public:
    explicit ChangeProducts(QWidget* parent = nullptr);
    ~ChangeProducts() override;

    void httpOrderPayInfo();
    void initInfoPanel();
    void initOrderLabels();
    void fillPayTable();

    void queryProducts();
    void postDataFunc(const FormBody& body);
    void postDelOriProdFunc();
    void postRecoverDelProdFunc();
    void postDelNewProdFunc();
    void fillTables();
    // Reloads the lists: the answer of the catalogue and replace windows (a plain
    // method, so the form's connection by name leaves it alone).
    void on_newProducts();

    // ---- read by tests ----
    const QList<Product>& packageProducts() const { return m_packageProducts; }
    const QList<Product>& removedProducts() const { return m_removedProducts; }
    const QList<Product>& addedProducts() const { return m_addedProducts; }
    QTableWidget* payTable() const { return m_payTable; }
    // The value label of a field of the order information grid (PackageChange::infoFields).
    QLabel* valueLabel(int field) const { return m_valueLabels.value(field); }
    QLabel* captionLabel(int field) const { return m_captionLabels.value(field); }
    bool isChangeBusy() const { return m_changeBusy; }
    AddNewProducts* addWindow() const;

signals:
    void changeAllProducts(QList<Product> all_Product);

public slots:
    void replyOrderPay(QJsonObject reply);
    void on_tableWidget_itemClicked(QTableWidgetItem* item);
    void on_tableWidget_del_itemClicked(QTableWidgetItem* item);
    void on_tableWidget_new_itemClicked(QTableWidgetItem* item);
    void on_newItemButton_clicked();
    void on_confirmButton_clicked();
    void prodNewMarkAction(QString remark);
    void queryCallBack(QNetworkReply* reply);
    void queryChangeProdCallBack(QNetworkReply* reply);
    void replyAddNewMark(QJsonObject reply);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Posts one change; nothing while another change or its reload is outstanding.
    void postChange(const QString& url, const FormBody& body, const char* urlLabel, const char* bodyLabel);
    void openReplaceWindow(const QString& orderGoodsId);
    // The row of the added product with this order-goods id; -1 when the list has none.
    int addedRow(const QString& orderGoodsId) const;
    // Shows a remark in the cell of the added product with this id, wherever it is now.
    void showRemark(const QString& orderGoodsId, const QString& remark);
    // The answer of one remark post: the service took it, or the product's cell shows
    // its earlier text again.
    void remarkAnswered(const QString& orderGoodsId, const QString& remark, const QString& earlier,
                        bool accepted);

    Ui::ChangeProducts* ui;

    // ---- the order information and the payments ----
    QVBoxLayout* m_infoLayout = nullptr;
    QLabel* m_orderTitle = nullptr;
    QLabel* m_payTitle = nullptr;
    QFrame* m_orderFrame = nullptr;
    QGridLayout* m_orderGrid = nullptr;
    QList<QLabel*> m_valueLabels;    // one per field of PackageChange::infoFields()
    QList<QLabel*> m_captionLabels;  // likewise
    QTableWidget* m_payTable = nullptr;
    QList<OrderPayRecord> m_payRecords;

    // ---- the products ----
    QList<Product> m_packageProducts;
    QList<Product> m_removedProducts;
    QList<Product> m_addedProducts;
    QList<Product> m_allProducts;
    QString m_oriGoodsId;
    QString m_delGoodsId;
    QString m_newGoodsId;
    bool m_changeBusy = false;
    QPointer<ProductRequirement> m_markEditor;
    int m_markRow = -1;
    int m_markColumn = -1;
    QPointer<AddNewProducts> m_addWindow;

    // ---- beyond the members named for the window ----
    bool m_handedOver = false;  // changeAllProducts was emitted
    // The latest load of the three lists: an earlier one still on its way is aborted,
    // so an older list never replaces a newer one.
    CurrentReply m_lists;
};
