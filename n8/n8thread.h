// The worker of the N8 transfer, on a thread of its own: the store check for the search
// window (which stores' N8 folders this workstation reaches) and the writing of the staff
// or product list into every reachable store's folder. It reports only by queued calls of
// slots named in the call on its receiver: "slt_n8stores(QJsonArray,QString)" after a
// store check, "slt_threademit(QJsonObject)" with each progress report of a transfer.
//
// The creator fills the members before start() and does not touch them while the worker
// runs, except for the stop flag. The worker reads no Config, no path layer and no widget:
// the local folder of every store is made on the GUI thread (localFolders).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>

class N8thread : public QThread {
    Q_OBJECT
public:
    N8thread(QObject* receiver, QObject* parent);
    ~N8thread() override;

    QString m_mode;                   // "stores": store check; "xml": build and write a list
    int m_dataType = 0;               // N8DataType of the list
    QJsonArray m_datas;               // the list reply's entries {id, name}
    QJsonArray m_stores;              // store records {id, name, n8path}
    QStringList m_localFolders;       // per store record: its n8path made local (empty for none or unusable)
    std::atomic<bool> m_stop{false};  // set by the GUI thread, read between steps
    QString m_xml;                    // the list document built
    QObject* m_receiver = nullptr;    // whose named slots are called
    int m_serial = 0;                 // sent as "worker" with every progress report

    // The local folders of the store records, in order (made on the GUI thread); empty for
    // an empty n8path and for one that fails the order folder's check (relative, "..").
    static QStringList localFolders(const QJsonArray& stores);

    void stop() { m_stop = true; }
    // Stops the worker and waits until it has ended (at most one folder test or one file
    // write).
    void stopAndWait();

protected:
    void run() override;

private:
    void checkStores();
    void writeToFile();
    void report(const QJsonObject& objc);
};
