// The worker of the N8 transfer, on a thread of its own: the store check for the search
// window (which stores' N8 folders this workstation reaches) and the writing of the staff
// or product list into every reachable store's folder. It reports only to its receiver's
// slots, bound by their members when the worker is made: slt_n8stores(QJsonArray, QString)
// after a store check, slt_threademit(QJsonObject) with each progress report of a
// transfer. Each report is posted to the GUI thread and delivered there only while the
// receiver exists.
//
// The creator fills the members before start() and does not touch them while the worker
// runs, except for the stop flag. The worker reads no Config, no path layer and no widget:
// the local folder of every store is made on the GUI thread (localFolders).
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <type_traits>
#include <utility>

// Whether a receiver's class has the slot of the store check or of the transfer reports.
namespace N8Reports {
template <class R, class = void>
struct Stores : std::false_type {};
template <class R>
struct Stores<R, std::void_t<decltype(std::declval<R&>().slt_n8stores(QJsonArray(), QString()))>>
    : std::true_type {};

template <class R, class = void>
struct Progress : std::false_type {};
template <class R>
struct Progress<R, std::void_t<decltype(std::declval<R&>().slt_threademit(QJsonObject()))>> : std::true_type {};
}  // namespace N8Reports

class N8thread : public QThread {
    Q_OBJECT
public:
    // A worker reporting to receiver, a QThread child of parent. The receiver's class has
    // slt_n8stores (the search window), slt_threademit (the transfer dialog) or both; a
    // class with neither does not compile.
    template <class Receiver>
    N8thread(Receiver* receiver, QObject* parent) : QThread(parent), m_receiver(receiver) {
        static_assert(N8Reports::Stores<Receiver>::value || N8Reports::Progress<Receiver>::value,
                      "the receiver of an N8 worker has slt_n8stores or slt_threademit");
        if constexpr (N8Reports::Stores<Receiver>::value)
            m_storesReply = [receiver](const QJsonArray& reachable, const QString& others) {
                receiver->slt_n8stores(reachable, others);
            };
        if constexpr (N8Reports::Progress<Receiver>::value)
            m_progressReply = [receiver](const QJsonObject& report) { receiver->slt_threademit(report); };
    }
    ~N8thread() override;

    QString m_mode;                   // "stores": store check; "xml": build and write a list
    int m_dataType = 0;               // N8DataType of the list
    QJsonArray m_datas;               // the list reply's entries {id, name}
    QJsonArray m_stores;              // store records {id, name, n8path}
    QStringList m_localFolders;       // per store record: its n8path made local (empty for none or unusable)
    std::atomic<bool> m_stop{false};  // set by the GUI thread, read between steps
    QString m_xml;                    // the list document built
    QPointer<QObject> m_receiver;     // whose slots get the reports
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

    // The receiver's slots, bound when the worker is made (empty when its class lacks one).
    std::function<void(const QJsonArray& reachable, const QString& others)> m_storesReply;
    std::function<void(const QJsonObject& report)> m_progressReply;
};
