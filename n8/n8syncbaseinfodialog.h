// The transfer of the shop's staff or product list into the N8 folders of the reachable
// stores: the list is fetched from the web service, then a worker builds the list file
// and writes it into each store's folder while the dialog shows its progress.
#pragma once

#include <QDialog>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QString>

class N8thread;
class QNetworkReply;

namespace Ui {
class N8SyncBaseInfoDialog;
}

class N8SyncBaseInfoDialog : public QDialog {
    Q_OBJECT
public:
    explicit N8SyncBaseInfoDialog(QWidget* parent = nullptr);
    ~N8SyncBaseInfoDialog() override;

    QString m_shopId;     // sent as shopid
    QJsonArray m_stores;  // the reachable stores {id, name, n8path}

    // Posts the list request of the chosen kind; nothing while a transfer is under way.
    void req_datas();

    // ---- read by tests ----
    N8thread* worker() const { return m_thread; }
    bool isRequesting() const { return m_requesting; }

public slots:
    // Called by name, queued, by the worker with each progress report.
    void slt_threademit(QJsonObject objc);

private slots:
    void on_pb_syncpeo_clicked();
    void on_pb_syncpro_clicked();
    void on_pb_retry_clicked();
    void on_pb_cancel_clicked();
    void query_shopdatas(QNetworkReply* reply);

private:
    // A failed list reply: the retry button, the label, the transfer over.
    void failed(const QString& label);
    // Stops the current worker, waits for it, deletes it and puts a new idle one in its place.
    void replaceWorker();
    // Back to the first state: the two sync buttons.
    void showIdleButtons();

    int m_dataType = 0;
    QString m_lastError;
    N8thread* m_thread = nullptr;
    bool m_requesting = false;
    Ui::N8SyncBaseInfoDialog* ui = nullptr;
    QPointer<QNetworkReply> m_pending;  // the list request on its way
    int m_workers = 0;                  // serial of the last worker made
};
