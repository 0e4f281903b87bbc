// The photo upload list: every finished photo (as its 1000-pixel copy), mark and crop of
// the open order in a table, uploaded one file at a time before the selection is
// submitted. The files are read and sent by the list's own sender on a thread of its
// own; the GUI thread only shows each row's progress and outcome and picks the next row.
// Missing 1000-pixel copies are made again from the source photos on the dialog's own
// worker pool; failed rows can be retried, the run cancelled.
#pragma once

#include "uploadphotolistdialog_request.h"
#include "uploadphotolistdialog_rules.h"
#include "uploadphotolistdialog_sender.h"

#include <QDialog>
#include <QIcon>
#include <QList>
#include <QNetworkReply>
#include <QSet>

#include <functional>

class QThread;
class QThreadPool;
class QTimer;
class Ui_UploadPhotoListDialog;
struct UploadListing;

enum class UploadItemState { Missing = 1, Pending = 2, Uploading = 3, Succeeded = 4, Failed = 5 };

class UploadPhotoListDialog : public QDialog {
    Q_OBJECT
public:
    struct UploadItem {
        QString path;      // full local path as the upload list gives it
        QString fileName;  // the key: file name with a lower-case suffix
        QString onDisk;    // the file as last found spelled on disk; empty when it was not there
        quint64 copiedRun = 0;  // the run that last made its copy again
        UploadItemState state = UploadItemState::Pending;
        int progress = 0;
        UploadKind kind = UploadKind::Finished;
        bool isMarkOrCrop = false;
        bool thumbTried = false;
        bool thumbLoaded = false;
        QString message;  // the web service's reason when it refused the file
    };

    explicit UploadPhotoListDialog(QWidget* parent = nullptr);
    ~UploadPhotoListDialog() override;

    const QList<UploadItem>& items() const { return m_items; }
    bool isRunning() const { return m_running; }
    // A pass of the generate button is making copies.
    bool isGenerating() const { return m_generating; }
    // The rows are in: the folders have reported back from the worker that lists them.
    bool isListLoaded() const { return m_listed; }

signals:
    void upLoadSuccess();
    void listLoaded();

public slots:
    void done(int result) override;

private slots:
    void onStartUploadClicked();
    void onCancelClicked();
    void onGenerateThumbClicked();
    void onRetryFailedClicked();
    void onTableCellClicked(int row, int column);
    void onScrollChanged(int value);
    void onLoadVisibleThumbs();

    // The sender's report on the row it was given.
    void slot_requestFinished(const UploadAnswer& answer);
    void upLoadError(QNetworkReply::NetworkError code);
    void uploadProcess(qint64 bytesSent, qint64 bytesTotal);

private:
    void applyLook();
    // Lists the folders on a worker; showItems fills the table when they report.
    void loadItems();
    void showItems(const UploadListing& listing);
    void showNoUpload(const QString& text);
    // Columns 2 to 4 of a row from its item.
    void writeCells(int row);
    void updateRow(int row);
    void updateSummary();
    void updateButtons();
    UploadCounts counts() const;
    int nextPendingIndex(int start) const;
    // Works through the run from index: items whose files are missing are settled at once,
    // one after the other; returns once a request or a copy is on its way or the run ends.
    void uploadOneItem(int index);
    // Starts the item: false when it was settled at once (missing, unreadable).
    bool beginItem(int index);
    // The item's file is missing at its turn: a mark or crop is settled at once (false), a
    // finished photo's copy is made again and then sent (true).
    bool fileMissing(int index);
    // The item goes: handed to the sender, unless it was handed over ahead, with the next
    // file of the run behind it.
    bool sendItem(int index);
    // Hands the item to the sender, which reads its file whole and sends it; the job's id.
    quint64 handOver(int index);
    // The sender read the item's file and sends it: the row shows it uploading, and the next
    // file of the run is handed over behind it.
    void senderTook(quint64 job, int index);
    void senderProgressed(quint64 job, int index, qint64 bytesSent, qint64 bytesTotal);
    // After a stored answer: the row succeeds only if the file still is what was sent.
    void sentFileChecked(quint64 job, int index, bool unchanged);
    void advance();
    void finishUpload();
    void warnMissingMarks();
    void scheduleThumbLoad();
    // The rows on screen and two more above and below; false when the list is empty.
    bool rowsOnScreen(int* first, int* last) const;
    void setRowThumb(int row);
    // The row's preview is looked up and decoded on m_previewPool and set when it comes back.
    void loadThumbPixmap(int row);
    // The rows are looked for again on a worker (one listing per folder); each becomes Pending
    // when its file is there, else Missing, and then runs on the GUI thread.
    void resetForRetry(const QList<int>& rows, const std::function<void()>& then);
    QList<int> failedAndMissing() const;
    // From the first item to go: the missing-marks warning and the run, or a box when none.
    void startQueue();
    // A run starts: through the queue, or the one row only.
    void beginRun(bool continueQueue);
    void setState(int index, UploadItemState state);

    // Copies of finished photos, made one at a time on m_pool in list order.
    enum class CopyPurpose { Pass, Run };
    void generateThumb(int index, CopyPurpose purpose);
    void copyDone(int index, CopyPurpose purpose, quint64 run, bool ok);
    void nextPassCopy();
    void stopWork();
    void abortSending();
    // The sender and its thread, started for the first file sent.
    UploadSender* uploadSender();

    Ui_UploadPhotoListDialog* ui;
    QList<UploadItem> m_items;
    QThread* m_senderThread = nullptr;
    UploadSender* m_sender = nullptr;  // lives on m_senderThread
    quint64 m_jobs = 0;                // jobs handed to the sender so far
    quint64 m_currentJob = 0;          // the job of the current item, 0 when none is out
    quint64 m_queuedJob = 0;           // the next item's job, waiting at the sender
    int m_queuedIndex = -1;
    int m_currentIndex = -1;
    bool m_running = false;
    bool m_stopRequested = false;
    bool m_continueQueue = false;
    QTimer* m_thumbTimer;
    QIcon m_loadingIcon;
    QIcon m_missingIcon;

    QThreadPool* m_pool;
    QThreadPool* m_previewPool;
    QSet<int> m_previewsQueued;
    quint64 m_run = 0;  // counts the runs started, so a copy finished for an earlier run moves nothing on
    bool m_generating = false;
    bool m_closed = false;
    bool m_listed = false;
    bool m_checking = false;  // rows to retry are being looked for on a worker
    QString m_orderRoot;      // the order's folder, everything the list reads lies below it
    QList<int> m_passQueue;
    int m_passGenerated = 0;
    int m_passNotFound = 0;
};
