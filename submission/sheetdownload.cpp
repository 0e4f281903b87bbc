/*
 * Fetches one picture over the network, gathers it in memory up to kMaxBytes and writes it to disk
 * only once the reply has ended well. start() wires the reply to the caller's callbacks, and
 * nothing here connects readAvailable(), progress() or finish() themselves, so those callbacks
 * have to call them. m_reply marks the current download, and m_tooLarge makes later data be
 * ignored until finish() reports the result through finished(saved).
 */
#include "sheetdownload.h"

#include "core/fileoperation.h"
#include "core/formbody.h"
#include "core/httprequest.h"
#include "core/logging.h"

#include <QDebug>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <utility>

SheetPictureDownload::SheetPictureDownload(const QString& label, QObject* window)
    : QObject(window), m_label(label) {}

void SheetPictureDownload::start(const QString& url, const QString& savePath, std::function<void()> ready,
                                 std::function<void(qint64, qint64)> progress,
                                 std::function<void(QNetworkReply*)> finished) {
    qCDebug(lcSubmission).noquote() << "barPath is:" << FormBody::masked(url);
    qCDebug(lcSubmission).noquote() << "savePath is:" << savePath;
    QObject* window = parent();

    const QString folder = QFileInfo(savePath).absolutePath();
    // A failure here is only logged; the download goes on and the write in finish() decides the
    // result.
    if (!FileOperation::dirExists(folder) && !FileOperation::makeDir(folder))
        qCWarning(lcSubmission) << "the picture folder cannot be made:" << folder;

    if (m_reply) {
        // A later download of the same picture replaces the running one.
        QNetworkReply* old = m_reply;
        // Cleared before abort(), which can emit finished at once: finish() then sees a reply that
        // isn't m_reply and only deletes it, with no finished(false) for the replaced download.
        m_reply = nullptr;
        old->abort();
    }
    m_data.clear();
    m_tooLarge = false;
    m_savePath = savePath;

    QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
    // The client's TLS settings and transfer timeout: a picture that stops coming is lost.
    Net::applyTls(request);
    // Through the thread's manager, over its kept connections; the reply is the window's.
    QNetworkReply* reply = Net::get(window, request);
    m_reply = reply;
    // The lambda keeps its own reply pointer, since m_reply may already name a newer download when
    // this one ends.
    connect(reply, &QNetworkReply::finished, window,
            [reply, finished = std::move(finished)]() { finished(reply); });
    connect(m_reply.data(), &QNetworkReply::metaDataChanged, this, [this]() {
        if (m_reply)
            checkSize(m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong());
    });
    connect(m_reply.data(), &QNetworkReply::downloadProgress, window, std::move(progress));
    connect(m_reply.data(), &QNetworkReply::readyRead, window, std::move(ready));
    qCDebug(lcSubmission) << "download:" << m_label;
}

void SheetPictureDownload::readAvailable() {
    if (!m_reply || m_tooLarge)
        return;
    // What the reply's reader has taken; no more than its read buffer waits in the reply.
    const QByteArray slice = Net::takeAnswer(m_reply);
    // m_data never exceeds kMaxBytes, so the room left isn't negative: with 10 bytes left, a slice
    // of 10 is added and one of 11 drops the picture.
    if (slice.size() > kMaxBytes - m_data.size()) {
        checkSize(m_data.size() + slice.size());
        return;
    }
    m_data += slice;
}

void SheetPictureDownload::progress(qint64 received, qint64 total) {
    qCDebug(lcSubmission) << m_label << received << total;
    // An unknown total arrives as -1, so received counts then: 500 and -1 check 500.
    checkSize(qMax(received, total));
}

void SheetPictureDownload::checkSize(qint64 announced) {
    if (!m_reply || m_tooLarge || announced <= kMaxBytes)
        return;
    // Set before abort(), because finish() may run inside that call and must already see the flag.
    m_tooLarge = true;
    m_data.clear();
    m_data.squeeze();
    qCWarning(lcSubmission).noquote() << "the picture is larger than" << kMaxBytes << "bytes and is dropped:"
                                      << m_label << announced;
    // finish() follows from the abort, through the reply's finished signal.
    m_reply->abort();
}

void SheetPictureDownload::finish(QNetworkReply* reply) {
    if (!reply)
        return;
    reply->deleteLater();
    if (reply != m_reply)
        return;  // a dropped download
    const QByteArray rest = m_tooLarge ? QByteArray() : Net::takeAnswer(reply);
    if (!m_tooLarge && rest.size() <= kMaxBytes - m_data.size())
        m_data += rest;
    else
        m_tooLarge = true;
    m_reply = nullptr;

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status the reply's error alone decides; otherwise 200 to 299 pass, and a 304
    // fails.
    const bool httpOk = !status.isValid() || (status.toInt() >= 200 && status.toInt() < 300);
    bool saved = false;
    if (m_tooLarge) {
        qCDebug(lcSubmission).noquote() << "failed" << m_label << "too large";
    } else if (reply->error() != QNetworkReply::NoError || !httpOk || m_data.isEmpty()) {
        qCDebug(lcSubmission).noquote()
            << "failed" << m_label << Net::httpStatusText(reply) << FormBody::masked(reply->errorString());
    } else if (!FileOperation::writeFile(m_savePath, m_data)) {
        qCWarning(lcSubmission).noquote() << "the picture file cannot be written:" << m_savePath;
    } else {
        saved = true;
        qCDebug(lcSubmission).noquote() << "success" << m_label << m_savePath;
    }
    // State is reset before the signal, so a slot may call start() again straight away.
    m_data.clear();
    m_tooLarge = false;
    emit finished(saved);
}
