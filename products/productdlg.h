// The products panel of the workspace: the order's products as the web service lists
// them, one table row per product with its sub-products right below it, and under the
// table the photos of the current product. From here photos are assigned to products
// (dropped from the album panel, added from the large view, cut and pasted), the
// print, thumbnail and express flags are toggled, and the order's lock is applied.
// A QDialog used as an embedded pane; everything runs on the GUI thread.
#pragma once

#include "core/currentreply.h"
#include "product.h"
#include "productrows.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QModelIndex>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class DropListWidget;
class FormBody;
class ProductDlg;
class QAction;
class QListWidgetItem;
class QMenu;
class QNetworkReply;
class QStandardItem;
class QStandardItemModel;
class QTableView;
class QThreadPool;
class QTimer;

namespace Ui {
class ProductDlg;
}

// The receiver of the icon jobs started by one fill of the photo list. It knows the
// entry each job was made for, so an icon lands only on the item of that entry. A
// refill or clear of the list destroys the batches, and jobs still running for them
// then deliver to nobody.
class ProductIconSink : public QObject {
    Q_OBJECT

public:
    ProductIconSink(ProductDlg* panel, QObject* parent);
    void expect(int index, const QString& entry) { m_entries.insert(index, entry); }

public slots:
    // Called by name, queued, by the product icon jobs.
    void updateThumbIcon(int currentRow, int index, QPixmap pic, int type);

private:
    QPointer<ProductDlg> m_panel;
    QHash<int, QString> m_entries;
};

class ProductDlg : public QDialog {
    Q_OBJECT

public:
    explicit ProductDlg(QWidget* parent = nullptr);
    ~ProductDlg() override;

    // ---- called by the workspace ----
    void refreshList();
    void setPicNames(QStringList& names);
    void addPhotosFromView();
    // Where a drop on the photo list takes its photos from (the album panel's selected
    // names); handed over once by the workspace. Without one a drop adds nothing.
    void setSelectionProvider(std::function<QStringList()> provider);
    // Only when the order is locked: the editing buttons and the photo list's menu go.
    void applyLockState();
    // The width the pane needs to show every column of its product table; the workspace
    // gives the pane that much when it opens, as far as the window has room.
    int neededWidth() const;
    // After the N8 layout selection was sent to the web service: the stock update and a
    // reload of the products; for type 1 (the layout hand-over) the stock check follows
    // once the reloaded products are in place, and its reply opens the next window.
    void prepareSubmit(int type);

    // ---- the products ----
    void queryProducts();
    // Posts one of the panel's requests through its manager, with the two debug labels.
    QNetworkReply* postDataFunc(const QString& url, const FormBody& body, const char* urlLabel,
                                const char* bodyLabel);
    void setProducts(QList<Product> products);
    void partEmsProduct(QString productID, QString isChceked);
    void postModifyStock();
    // The stock check; a successful reply hands the products marked 打印 over and opens
    // the upload list or the submit form.
    void queryCheckStock();

    // ---- field edits: each post carries the product it was made for ----
    void postProReq(const QString& productId, QString text);
    void postPage(const QString& productId, QString page);
    void postAddPage(const QString& productId, QString page);
    void postNumber(const QString& productId, QString number);
    void postZhangshu(const QString& productId, QString zhangshu);
    void postQueryAllReq();
    void postAllProductReq();

    // ---- the photo list ----
    void refreshList(int row);
    void fillPhotoItems(const QStringList& names);
    void showProductPhotos(int row, QStringList names);
    QStringList selectedPhotoNames() const;
    bool checkCanAddPhotos();
    // The photos a drop adds: those the selection provider gives now.
    QStringList getPicNamelist() const;
    void appendPicNames();
    QStringList warnExistingPhotos(QStringList names);
    void postProPic();

    // ---- read by tests and by the workspace ----
    QTableView* tableView() const;
    QStandardItemModel* model() const { return m_model; }
    DropListWidget* photoList() const { return m_photoList; }
    QMenu* photoMenu() const { return m_photoMenu; }
    QMenu* tableMenu() const { return m_tableMenu; }
    QMenu* requireMenu() const { return m_requireMenu; }
    QAction* deleteAction() const { return m_deleteAction; }
    QAction* cutAction() const { return m_cutAction; }
    QAction* pasteAction() const { return m_pasteAction; }
    QThreadPool* iconPool() const { return m_iconPool; }
    int currentRow() const { return m_currentRow; }
    // The product row whose photos the list shows; -1 when it is empty after a clear.
    int listRow() const { return m_listRow; }
    QStringList cutPicNames() const { return m_cutPicNames; }
    QStringList picNames() const { return m_picNames; }
    bool isAllReq() const { return m_isAllReq; }
    bool consumRequestBusy() const { return m_consumRequestBusy; }
    // A hand-over is under way: from "提交选片结果" (or the layout hand-over) until the
    // stock check's reply has been handled.
    bool handOverBusy() const { return m_handOverBusy; }

signals:
    void showImage();
    void updateImage(QStringList imgNameList);
    void sendSetLocked();
    // The submit removed rejected photos from the order folder.
    void rejectedPhotosRemoved();
    void changeView();

public slots:
    void selectRowR(QModelIndex index);
    void handleSingleClickTable();
    void showTableMouseRightButton(QPoint pos);
    void queryCallBack(QNetworkReply* reply);
    void on_newProducts(QList<Product> all_Product);
    void on_pushButton_clicked();
    void on_urgentButton_clicked();
    void on_newUrgency();
    void onSetLocked();

    void addToProduct();
    void deletePhoto();
    void cutImgAction();
    void tbCopyAction();
    void showMouseRightButton(QPoint pos);
    void selectItem(QListWidgetItem* item);
    void updateThumbIcon(int currentRow, int index, QPixmap pic, int type);
    void queryPostPicCallBack(QNetworkReply* reply);
    void queryPostIsPartCallBack(QNetworkReply* reply);
    void queryModifyStockCallBack(QNetworkReply* reply);

    // ---- the hand-over to submission ----
    void on_submitButton_clicked();
    void queryCheckStockCallBack(QNetworkReply* reply);
    // Opens the submit form; connected to the upload list's upLoadSuccess().
    void uploadSuccessedSlot();

    // ---- field edits ----
    void doubleClickTable(QModelIndex index);
    void onrequire_menu_Triggered(QAction* action);
    void on_newNumber(QString number);
    void on_newPage(QString page);
    void on_newAddPage(QString page);
    void on_newZhangshu(QString zhangshu);
    void on_ProductReq(QString productReq, QString page, QString number, QString zhangshu, QString addpage);
    void queryPostReqCallBack(QNetworkReply* reply);
    void queryPostPageCallBack(QNetworkReply* reply);
    void queryPostAddPageCallBack(QNetworkReply* reply);
    void queryPostNumberCallBack(QNetworkReply* reply);
    void queryPostZhangshuCallBack(QNetworkReply* reply);
    void queryAllReqCallBack(QNetworkReply* reply);
    void queryPostAllProdReqCallBack(QNetworkReply* reply);

    // ---- the consumption statement ----
    void on_pb_xfsm_clicked();
    void queryConsumRemarkCallBack(QNetworkReply* reply);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class ProductIconSink;

    // Whether the row is one of ProductData::m_products (and of the table).
    bool isRow(int row) const;
    int tableCurrentRow() const;
    // A check-box cell: centred, empty text, not checkable by the user.
    static QStandardItem* checkItem(bool checked);
    void fillRow(int row, const Product& p);
    void writeNameCell(int row);
    QListWidgetItem* newPhotoItem(const QString& entry, bool refill) const;
    // Empties the photo list; the icon jobs still pending for it are dropped.
    void clearPhotoList();
    // One icon job for the item at index, when the finished album has its photo.
    void startIconJob(ProductIconSink* sink, int index, const QString& entry);
    // Posts the photo list of the product with this id as it stands now; while an
    // earlier post of it is unanswered, the post waits for that answer.
    void sendPicPath(const QString& productId);
    // The row of the product with this order-goods id; -1 when the list has none.
    int rowOfProduct(const QString& productId) const;
    // The row of the product an editor's result is for: the product the sending
    // editor was opened for, found by its id wherever reloads have moved it; for a
    // direct call, the current row's product. -1 when that product is gone.
    int editorTargetRow() const;
    // A window the panel opens (without a parent): deleted when it closes, and closed
    // with the panel without asking it for anything, so nothing edits a closed order.
    void openWindow(QWidget* window);
    // A small editor of one field: its target, at the pointer, deleted when closed.
    void openFieldEditor(QDialog* editor, const Product& target, const QPoint& at);
    void openRequirementEditor(const Product& target, bool fromMenu);
    // A single-field result: the target's value and cell, then its post.
    void applyField(ProductField field, int column, const QString& text);
    // Posts one field; two posts of one field of one product go one at a time.
    void postField(ProductField field, const QString& productId, const QString& value);
    // The field replies: a failed or refused number change reloads the products.
    void fieldReply(QNetworkReply* reply, ProductField field);
    // Sends through the queue: reply goes to slot, then the key's waiting post goes.
    // sending, when given, runs as the post really leaves.
    void postQueued(const QString& key, const QString& url, const FormBody& body, const char* urlLabel,
                    const char* bodyLabel, void (ProductDlg::*slot)(QNetworkReply*),
                    std::function<void()> sending = {});
    // Posts the products query, numbered in m_localEdits; the caller connects its reply.
    QNetworkReply* sendProductsQuery();
    // Applies a products reply to the table, keeping what the user changed since it was
    // asked; false when it failed or was refused. An answer older than the list shown
    // changes nothing and counts as applied.
    bool applyProductsReply(QNetworkReply* reply);
    // A hand-over starts: false when one is already under way.
    bool beginHandOver();
    void endHandOver();
    // While the order's products are unknown (their load failed) no submit goes: the box
    // says so and true is returned.
    bool refuseWhileProductsUnknown();
    // The row the photo actions act on, from the table's current index; -1 (after
    // "请选择一项产品") when there is none.
    int rowForPhotoAction();

    Ui::ProductDlg* ui;
    QStandardItemModel* m_model = nullptr;
    int m_currentRow = -1;
    int m_currentColumn = -1;
    QTimer* m_clickTimer = nullptr;
    // Fits the table's columns to their texts once the cells or the table's width
    // changed (coalesced).
    QTimer* m_fitTimer = nullptr;
    QVector<int> m_fullWidths;  // the fitted widths before any was narrowed for the boxes
    void fitColumns();
    bool eventFilter(QObject* watched, QEvent* event) override;
    DropListWidget* m_photoList = nullptr;
    QStringList m_picNames;
    std::function<QStringList()> m_selectionProvider;
    QStringList m_cutPicNames;
    bool m_consumRequestBusy = false;
    bool m_handOverBusy = false;
    // The upload list opened last.
    QPointer<QDialog> m_uploadList;
    bool m_isAllReq = false;

    QMenu* m_requireMenu = nullptr;
    QMenu* m_tableMenu = nullptr;
    QMenu* m_photoMenu = nullptr;
    QAction* m_pasteAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_cutAction = nullptr;

    // ---- beyond the members named for the panel ----
    int m_listRow = -1;                  // the row whose photos the list shows
    QThreadPool* m_iconPool = nullptr;   // the icon jobs; cleared when the list is refilled
    QObject* m_sinks = nullptr;          // parent of the icon batches of the list's current fill
    PostQueue m_posts;                   // photo-list and field posts, one at a time per key
    CurrentReply m_reloads;              // the plain reloads of the products: the latest is read
    CurrentReply m_orderDescrQuery;      // the order's overall requirement, for its editor
    LocalEdits m_localEdits;             // photo and express changes against the reloads
};
