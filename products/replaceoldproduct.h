// The replace dialog: the shop's catalogue searched by name or product code, and one
// product of the open order (ProductData::m_replaceOid) replaced by the catalogue
// product chosen. A successful replacement asks the package-change window to reload
// and closes the dialog. Modal; everything runs on the GUI thread.
#pragma once

#include "core/currentreply.h"
#include "formbody.h"
#include "product.h"

#include <QDialog>
#include <QList>
#include <QString>

class QNetworkReply;
class QShortcut;

namespace Ui {
class ReplaceOldProduct;
}

class ReplaceOldProduct : public QDialog {
    Q_OBJECT

public:
    explicit ReplaceOldProduct(QWidget* parent = nullptr);
    ~ReplaceOldProduct() override;

    void postDataFunc(const FormBody& body);
    void postReplace(QString goodid);
    void submitpostDataFunc(const FormBody& body);
    void fillTable();

    // ---- read by tests ----
    const QList<Product>& goods() const { return m_goodsList; }

signals:
    void refreshNewProducts();

public slots:
    void clickSearch();
    void clickSubmit();
    void queryCallBack(QNetworkReply* reply);
    void submitQueryCallBack(QNetworkReply* reply);

private:
    Ui::ReplaceOldProduct* ui;
    QShortcut* m_returnShortcut = nullptr;
    QList<Product> m_goodsList;

    // ---- beyond the members named for the dialog ----
    bool m_replacing = false;  // a replacement is unanswered; 提交 is off meanwhile
    // The latest search: an earlier one still on its way is aborted, so only the
    // answer to the search last asked fills the table.
    CurrentReply m_search;
};
