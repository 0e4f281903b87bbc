/*
 * Does the slow folder work of the N8 transfer away from the GUI thread, in one of two modes
 * chosen by m_mode: testing which store folders exist, or building one list document and writing
 * it to each store. The creator fills the members, with m_stores and m_localFolders matched by
 * index, and then calls start(). Results leave as queued calls to the receiver. m_stop is polled
 * between steps, and a stopped run ends without its final report.
 */
#include "n8thread.h"
#include "logging.h"

#include "fileoperation.h"
#include "n8files.h"
#include "queuedcall.h"
#include "serverpath.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

N8thread::~N8thread() {
    // The thread must have ended before QThread's own destructor runs, which does not tolerate a
    // running one.
    stopAndWait();
}

QStringList N8thread::localFolders(const QJsonArray& stores) {
    QStringList out;
    for (const QJsonValue& value : stores) {
        // A folder that fails the order folder's check (relative, "..") is no store folder:
        // it would be the working folder, or lie under it or outside the share.
        const QString local = ServerPath::toLocal(N8Files::text(value.toObject(), "n8path"));
        // An unusable folder still takes its place as an empty string, so index i means the same
        // store in both lists: good, bad, good gives three entries with the middle one empty.
        out << (ServerPath::isUsableFolder(local) ? local : QString());
    }
    return out;
}

void N8thread::stopAndWait() {
    // run() has no event loop, so it is the flag that ends its loops; wait() then blocks until
    // run() returns, and returns at once for a worker never started.
    stop();
    quit();
    wait();
}

void N8thread::run() {
    m_stop = false;
    if (m_mode == QLatin1String("stores")) {
        checkStores();
        return;
    }
    if (m_mode != QLatin1String("xml"))
        return;
    QString xml = N8Files::listHead();
    for (const QJsonValue& value : m_datas) {
        if (m_stop)
            return;
        xml += N8Files::listEntry(m_dataType, value.toObject());
    }
    xml += N8Files::listTail();
    if (m_stop)
        return;
    m_xml = xml;
    report({{"type", QStringLiteral("数据配置完成")}, {"xmlstr", m_xml}});
    if (!m_stop)
        writeToFile();
}

void N8thread::checkStores() {
    QJsonArray reachable;
    QString names;
    for (int i = 0; i < m_stores.size(); ++i) {
        if (m_stop)
            return;
        const QJsonObject store = m_stores.at(i).toObject();
        // value() gives an empty string past the end of the list, so a store without a folder
        // entry counts as unreachable.
        const QString local = m_localFolders.value(i);
        if (!local.isEmpty() && QFileInfo(local).isDir()) {
            reachable.append(store);
        } else {
            if (!names.isEmpty())
                names += QLatin1Char(',');
            names += N8Files::text(store, "name");
        }
    }
    if (m_stop)
        return;
    // The function is copied into the queued call, which therefore does not need the worker to be
    // alive when it is delivered.
    if (m_storesReply)
        QueuedCall::toReceiver(m_receiver, [reply = m_storesReply, reachable, names]() { reply(reachable, names); });
}

void N8thread::writeToFile() {
    const bool staff = m_dataType != N8DataType::Product;
    const QString prefix = staff ? QStringLiteral("员工数据: ") : QStringLiteral("产品数据: ");
    const QString fileName = N8Files::listFileName(m_dataType);
    const QByteArray data = m_xml.toUtf8();
    QString errors;
    QJsonArray written;
    // The loop below would send nothing for an empty list, and the dialog waits for this final
    // type to end the transfer.
    if (m_stores.isEmpty()) {
        report({{"type", QStringLiteral("全部导入成功")},
                {"msg", QStringLiteral("数据全部导入完成")},
                {"errormsg", errors},
                {"written", written}});
        return;
    }
    for (int i = 0; i < m_stores.size(); ++i) {
        if (m_stop)
            return;
        const QJsonObject store = m_stores.at(i).toObject();
        const QString name = N8Files::text(store, "name");
        const QString serverFolder = N8Files::join(N8Files::text(store, "n8path"), QStringLiteral("产品"));
        const QString local = m_localFolders.value(i);
        // An empty local folder stays empty; with the suffix added it would name a folder at the
        // file system's root.
        const QString folder = local.isEmpty() ? QString() : local + QStringLiteral("/产品");
        const bool last = i == m_stores.size() - 1;
        QString msg;
        if (last)
            msg = QStringLiteral("数据全部导入完成");
        else
            msg = prefix + name + QStringLiteral("数据导入完成") + QStringLiteral("，开始给导入") +
                  N8Files::text(m_stores.at(i + 1).toObject(), "name") + QStringLiteral("数据...");

        const QString file = folder + QLatin1Char('/') + fileName;
        const QFileInfo folderInfo(folder);
        const QFileInfo fileInfo(file);
        // A store that fails adds a line to errors and the loop goes on to the next one.
        if (folder.isEmpty() || !folderInfo.isDir()) {
            errors += QLatin1Char('\n') + name + QStringLiteral("n8路径错误，写入失败：") + serverFolder;
        } else if (!folderInfo.isWritable()) {
            errors += QLatin1Char('\n') + name + QStringLiteral("n8路径没有写入权限：") + serverFolder;
        } else if (fileInfo.isSymLink() || (fileInfo.exists() && !fileInfo.isFile()) ||
                   !FileOperation::writeFileInside(local, file, data)) {
            // A list file that is a link is not written: the write would land where it points;
            // nor is one whose "产品" folder is a link leading out of the store's folder.
            const QString reason = QStringLiteral("无法写入 ") + N8Files::join(serverFolder, fileName);
            qCDebug(lcN8).noquote() << "文件打开失败，错误原因：" << reason;
            errors += QLatin1Char('\n') + name + QStringLiteral(" 文件打开失败，错误原因：") + reason;
        } else {
            written.append(name);
            if (m_stop)
                return;
        }
        // A failed store is reported too, as the type tells only its place in the list; the
        // outcome is in errormsg and written, which grow from store to store. If the second of A,
        // B, C fails, the last report has A and C in written and one error line for B.
        report({{"type", last ? QStringLiteral("全部导入成功") : QStringLiteral("门店数据导入成功")},
                {"msg", msg},
                {"errormsg", errors},
                {"written", written}});
    }
}

void N8thread::report(const QJsonObject& objc) {
    QJsonObject out = objc;
    // Lets the receiver drop reports of a worker it has replaced.
    out.insert(QStringLiteral("worker"), m_serial);
    if (m_progressReply)
        QueuedCall::toReceiver(m_receiver, [reply = m_progressReply, out]() { reply(out); });
}
