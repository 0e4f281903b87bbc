// The order search window: the first window after sign-in. Every search first
// switches to the chosen shop on the web service, whose reply loads the user's ids,
// rights, settings and hot keys into Config, and then posts the order search, whose
// reply brings the shop's feature switches and the orders shown in the table. From the
// table an order is locked or unlocked (a click in the lock column) and opened in the
// workspace (a double click), which hands back a new search window when it closes.
//
// A search answers the shop and criteria shown when it left: 检索 shows "检索中..." and
// stays off from the press until the orders are shown or the search failed, only the
// latest shop switch and search are answered, and changing the shop, the mode or its
// input meanwhile drops them (the button comes back). A long reply is read on a worker;
// the table is a model over the order list, so it costs no item per cell.
#pragma once

#include "currentreply.h"
#include "orderrecord.h"
#include "useraction.h"

#include <QByteArray>
#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QModelIndex>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>

class QNetworkReply;
class SearchOrderModel;
struct SearchOrderReply;

namespace Ui {
class SearchOrder;
}

class SearchOrder : public QDialog {
    Q_OBJECT
public:
    explicit SearchOrder(QWidget* parent = nullptr);
    ~SearchOrder() override;

    // The orders of the last search reply; row r of the table is element r.
    QList<OrderRecord> m_orderList;
    QStringList m_shopNames;
    QStringList m_shopIds;
    // The body of the last order search, as sent.
    QByteArray m_postData;
    // Set on a search window that the workspace reopened: the first search after a shop
    // switch posts the kept body again instead of one built from the inputs, unless the
    // user has changed the inputs meanwhile (what was typed is what is searched).
    bool m_isRepeatSearch = false;

    // The order search builders, one per search mode; each posts its body.
    void searchByOrderNumber(const QString& text);
    void searchByShootDate(const QString& date);
    void searchBySelectDate(const QString& date);
    void searchByReserveDate(const QString& date);
    void searchByDeliveryDate(const QString& date);
    void searchByName(const QString& text);
    void searchByPhone(const QString& text);

    // Keeps the body in m_postData and posts it as the order search.
    void postDataFunc(QByteArray& body);
    // Posts the kept search again, without a shop switch.
    void repeatSearch();
    // Rebuilds the order table from m_orderList and the last reply's column switches.
    void fillOrderTable();

    // Posts the lock change of an order: unlocks a locked order, locks an unlocked one.
    void postQueryOrderDoLock(bool locked, QString orderPhotoId);
    // Copies an opened order's values into Config and sets the view mode it opens in.
    static void applyOrder(const OrderRecord& record);

    // Loads the shop switch reply into Config: ids, rights, settings and hot keys.
    static void loadSession(const QJsonObject& reply);
    // Fills Config::hotKeys from the "shortkey" object of the shop switch reply.
    static void loadHotKeys(const QJsonObject& shortkey);
    // Column widths of the order table for a table w pixels wide, by column position.
    static QVector<QPair<int, int>> columnWidths(int w);

public slots:
    void clickSearch();
    void queryPersonCallBack(QNetworkReply* reply);
    void queryCallBack(QNetworkReply* reply);
    void calenderAction();
    // A click in the lock column locks or unlocks that order, after a question.
    void selectRowR(QModelIndex index);
    void queryLockedInfoCallBack(QNetworkReply* reply);

    // ---- the transfer to N8 ----
    // Posts the request for the stores' N8 folders, unless one is on its way or a store
    // check runs.
    void req_syncToN8Path();
    // The stores' reply: starts the store check on a worker.
    void query_storesn8paths(QNetworkReply* reply);
    // Called by name, queued, by the store check: the reachable stores and the names of
    // the others joined with ",". Asks about the others and opens the transfer dialog.
    void slt_n8stores(QJsonArray storeables, QString msg);

private slots:
    // Opens the order of the row in the workspace.
    void on_tableView_doubleClicked(const QModelIndex& index);
    void on_comboBox_shops_currentIndexChanged(int index);
    void on_comboBox_shops_activated(int index);
    void on_comboBox_currentIndexChanged(int index);
    void on_comboBox_activated(int index);
    void on_comboBox_editTextChanged(const QString& text);
    void on_comboBox_highlighted(int index);
    void on_pb_n8sync_clicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a search answers: the shop, the mode and the input the mode reads (the text
    // for the order number, the name and the phone, the date for the others).
    struct Asked {
        QString shopId;
        int mode = -1;
        QString input;
        bool operator==(const Asked& o) const {
            return shopId == o.shopId && mode == o.mode && input == o.input;
        }
        bool operator!=(const Asked& o) const { return !(*this == o); }
    };
    Asked shownCriteria() const;
    // The shop, the mode or its input changed: a switch or search on its way no longer
    // answers what the window shows and is dropped.
    void criteriaChanged();
    // Drops the shop switch, the search and the reading of its reply, if on their way.
    void dropSearch();
    void dropReading();
    // The search reply read on a worker: shown if it still answers the latest search.
    void takeSearchReply(quint64 ticket, const QString& shopId, const SearchOrderReply& reply);

    void startSearch();
    void setSearching(bool searching);
    // False when the listed orders were found in another shop than the one the session
    // has since switched to (a switch or search that failed or is still on its way):
    // opening or locking such an order would go out under the wrong shop. Tells the
    // user to search again.
    bool listMatchesShop();

    Ui::SearchOrder* ui;
    SearchOrderModel* m_model = nullptr;
    // The width each column's header and texts need, taken when the table is filled: a
    // column narrower than that by the window's rule is widened to it (paintEvent).
    QVector<int> m_neededWidths;
    int m_widthSerial = 0;  // the fill whose columns are being measured
    // Measures the columns from first on, within a short turn; the rest follow in later
    // turns unless another fill has begun.
    void measureColumns(int first, int serial);
    // The last search reply's top-level values, without its order array.
    QJsonObject m_replyJson;
    bool m_lockRequesting = false;  // a lock change is on its way; further lock clicks wait
    // The shop whose search filled m_orderList; for a list handed over with the window
    // (the workspace's), the shop current when the window was made.
    QString m_listShopId;
    QString m_replyShopId;        // the shop of the search reply being handled
    bool m_n8Requesting = false;  // the stores' N8 request is on its way

    // What the shop switch or search on its way answers.
    Asked m_asked;
    CurrentReply m_switch;   // the shop switch
    CurrentReply m_search;   // the order search
    CurrentReply m_reading;  // the reading of the search reply on a worker
    // The action of the shop switch whose answer is starting its search: the search
    // goes in it.
    Net::UserAction::Tag m_searchAction;
    // Tells that reading to stop; set while it runs.
    std::shared_ptr<std::atomic<bool>> m_readingStop;
};
