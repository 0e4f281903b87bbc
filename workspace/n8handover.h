// The album panel's hand-over to the N8 layout tool: "N8选版" writes the order's
// products into the order's N8 folder and starts the tool on it; the tool's exit, or
// "同步N8选版", reads the tool's result back and sends it to the web service. Boxes and
// the loading overlay belong to the panel; requests belong to the panel and
// the read-back runs on the panel's listing pool.
#pragma once

#include "n8/n8files.h"

#include <QObject>
#include <QProcess>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QThreadPool;
class QWidget;

class N8HandOver : public QObject {
    Q_OBJECT

public:
    // A child of panel; the replies of its requests are the panel's, and pool is the
    // panel's own.
    N8HandOver(QWidget* panel, QThreadPool* pool);

    // The process of the layout tool.
    QProcess* process() const { return m_process; }

    // Posts the order path request of the hand-over.
    void getN8Info();
    // Posts the order path request of the read-back.
    void getSynN8Info();
    // The order path reply of the hand-over: writes VgProduct.data when it is new and
    // starts the tool on the order's folder.
    void queryN8InfoCallBack(QNetworkReply* reply);
    // The order path reply of the read-back: chooses the folder and reads it back.
    void querySynN8InfoCallBack(QNetworkReply* reply);
    // The syncgoods reply: on success the message, then synced().
    void querySynN8PostInfoCallBack(QNetworkReply* reply);
    // Reads the tool's result back from one order folder (a server path) and posts it.
    void settingPath(QString dir);
    void postSynN8Info(QString comments, int yqnumber, QString remark, QString n8resultdata);
    // Makes dir (one level) when missing; true when filePath is absent and can be written
    // there, false when it exists or the folder cannot be made. Both are server paths.
    bool createFile(QString dir, QString filePath);
    // The N8 tool ended: one read-back, however many hand-overs started it.
    void N8finished(int exitCode);
    void n8ProcessError(QProcess::ProcessError error);

signals:
    // The selection reached the web service and the user has read the message.
    void synced();

private:
    // The N8 tool could not be found or started: the overlay goes, the box tells why.
    void n8ToolFailed(const QString& program);
    // Hides the panel's loading overlay, if it has one.
    void hideN8Overlay();
    // The read-back of settingPath, back from its worker: the box for a failure, else
    // the syncgoods request.
    void n8ReadBackDone(const N8Files::ReadBack& back);

    QWidget* m_panel;
    QThreadPool* m_pool;
    QProcess* m_process;
    bool m_finished = false;  // guard of the tool's end
};
