/*
 * Presents a list of order records as a read-only table whose two optional columns can be left
 * out. setOrders fixes the layout and takes the records in one model reset; after that the view's
 * calls to data() go through cellText, which turns a shown column into its place in allHeaders()
 * and then into a record field. The header texts, the column map and the switch in cellText count
 * by that same place, so a column added, moved or removed has to change in all of them.
 */
#include "searchordermodel.h"

#include <QBrush>
#include <QColor>

namespace {
// The places in allHeaders() of the two columns a reply may leave out.
constexpr int kComboName = 6;
constexpr int kComboPrice = 7;
constexpr int kLockColumn = 1;
}  // namespace

SearchOrderModel::SearchOrderModel(QObject* parent) : QAbstractTableModel(parent) {
    setOrders({}, true, true);
}

const QStringList& SearchOrderModel::allHeaders() {
    static const QStringList headers{
        QStringLiteral("预约单号"), QStringLiteral("锁定状态"),     QStringLiteral("所属门店"),
        QStringLiteral("服务次数"), QStringLiteral("客人姓名"),     QStringLiteral("电话"),
        QStringLiteral("套系"),     QStringLiteral("套系金额"),     QStringLiteral("选片日期"),
        QStringLiteral("选片时段"), QStringLiteral("选片完成日期"), QStringLiteral("选片师"),
        QStringLiteral("摄影师"),   QStringLiteral("化妆师"),       QStringLiteral("样前对比片"),
        QStringLiteral("样后修片"), QStringLiteral("精修"),         QStringLiteral("设计")};
    return headers;
}

QStringList SearchOrderModel::headers(bool comboName, bool comboPrice) {
    QStringList shown = allHeaders();
    // The price goes before the name: taking out place 6 first would move the price from 7 to 6,
    // and the second removal would then hit 选片日期.
    if (!comboPrice)
        shown.removeAt(kComboPrice);
    if (!comboName)
        shown.removeAt(kComboName);
    return shown;
}

void SearchOrderModel::setOrders(const QList<OrderRecord>& orders, bool comboName, bool comboPrice) {
    beginResetModel();
    m_columns.clear();
    // With comboName false and comboPrice true this gives 0 to 5, then 7 to 17, so shown column 6
    // reads place 7. It must skip the same places as headers(), or titles and cells drift apart.
    for (int c = 0; c < allHeaders().size(); ++c) {
        if ((c == kComboName && !comboName) || (c == kComboPrice && !comboPrice))
            continue;
        m_columns.append(c);
    }
    m_headers = headers(comboName, comboPrice);
    m_orders = orders;
    endResetModel();
}

QString SearchOrderModel::cellText(const OrderRecord& r, int column) const {
    // A column outside the layout becomes -1 and ends in the default branch as an empty text.
    switch (m_columns.value(column, -1)) {
        case 0:
            return r.orderpayforkey;
        case 1:
            return r.islock ? QStringLiteral("已锁定") : QStringLiteral("去锁定");
        case 2:
            return r.storesname;
        case 3:
            return r.servicetimes;
        case 4:
            return r.customerName;
        case 5:
            return r.phone;
        case 6:
            return r.comboid;
        case 7:
            return r.order_price;
        case 8:
            return r.sampledate;
        case 9:
            return r.sampletime;
        case 10:
            return r.role12finish;
        case 11:
            return r.role12;
        case 12:
            return r.role1;
        case 13:
            return r.role2;
        case 14:
            return r.role7;
        case 15:
            return r.role8;
        case 16:
            return r.role9;
        case 17:
            return r.role10;
        default:
            return QString();
    }
}

int SearchOrderModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : m_orders.size();
}

int SearchOrderModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_columns.size();
}

QVariant SearchOrderModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_orders.size() || index.column() >= m_columns.size())
        return QVariant();
    switch (role) {
        case Qt::DisplayRole:
            return cellText(m_orders.at(index.row()), index.column());
        case Qt::TextAlignmentRole:
            return int(Qt::AlignCenter);
        // kLockColumn can be compared with the shown column directly because both optional columns
        // lie to its right.
        case Qt::ForegroundRole:
            // The cue that the lock cell can be clicked.
            if (index.column() == kLockColumn)
                return QBrush(QColor(30, 144, 255));
            return QVariant();
        default:
            return QVariant();
    }
}

QVariant SearchOrderModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags SearchOrderModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
