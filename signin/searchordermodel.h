// The order table of the search window as a model over the window's order list: the
// cells are read from the records when the view asks for them, so a list of any length
// costs no item per cell, and row r is always element r of the list it was given.
#pragma once

#include "orderrecord.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>
#include <QVector>

class SearchOrderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SearchOrderModel(QObject* parent = nullptr);

    // The 18 headers, both optional columns (套系, 套系金额) included.
    static const QStringList& allHeaders();
    // The headers shown: 套系 only with comboName, 套系金额 only with comboPrice.
    static QStringList headers(bool comboName, bool comboPrice);

    // Shows orders (shared with the caller's list, not copied) under those columns.
    void setOrders(const QList<OrderRecord>& orders, bool comboName, bool comboPrice);
    // The cell text of a record in a column of the layout shown.
    QString cellText(const OrderRecord& record, int column) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    // Each column's place in allHeaders().
    QVector<int> m_columns;
    QStringList m_headers;
    QList<OrderRecord> m_orders;
};
