#include "uploadphotolistdialog_sender.h"

#include "core/httprequest.h"
#include "core/logging.h"
#include "core/sharefolder.h"

#include <QBuffer>
#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>

#include <atomic>
#include <utility>

namespace {

std::atomic<int> g_liveSenders{0};

// Progress reaches the row at most this often; the last bytes are always reported.
constexpr qint64 kProgressIntervalMs = 30;

// A file waiting behind the one in flight is read ahead while the wire is busy, up to this
// size; a larger one is read at its turn, so at most one large file is held at a time.
constexpr qint64 kReadAheadLimit = 32 * 1024 * 1024;

// The file in the order's folder root under file's name in another letter case; empty when
// there is none. Looked up from the order's root, no link followed.
QString spelledOnDisk(const QString& root, const QString& file) {
    if (root.isEmpty())
        return QString();
    const ShareFolder order(root);
    QString rel;
    if (!order.relative(file, &rel))
        return QString();
    const QString spelled = order.spelled(rel);
    if (spelled == rel || !order.isFile(spelled))
        return QString();
    // The folder as the list spells it: the read after this one takes its path as the real one.
    return file.left(file.lastIndexOf(QLatin1Char('/')) + 1) +
           spelled.mid(spelled.lastIndexOf(QLatin1Char('/')) + 1);
}

}  // namespace

UploadSender::UploadSender() {
    ++g_liveSenders;
}

UploadSender::~UploadSender() {
    abort();
    --g_liveSenders;
}

int UploadSender::liveCount() {
    return g_liveSenders.load();
}

void UploadSender::send(const UploadJob& job) {
    if (m_reply) {
        m_next = job;
        m_hasNext = true;
        // Read while the file before is on the wire; what goes out is still checked
        // against the file after its answer.
        m_nextSnapshot = takeUploadSnapshot(job.root, job.file, kReadAheadLimit);
        return;
    }
    start(job);
}

void UploadSender::start(UploadJob job, UploadSnapshot readAhead) {
    // What goes out is the file as it is now (or was when read ahead), whatever happens
    // to it meanwhile.
    m_snapshot = readAhead.isTaken() ? std::move(readAhead) : takeUploadSnapshot(job.root, job.file);
    if (m_snapshot.result == UploadSnapshot::Result::Missing) {
        // Gone under the name the listing found: it may since be spelled in another letter case.
        const QString other = spelledOnDisk(job.root, job.file);
        if (!other.isEmpty()) {
            job.file = other;
            m_snapshot = takeUploadSnapshot(job.root, job.file);
        }
    }
    m_job = job;
    if (!m_snapshot.isTaken()) {
        Report r;
        r.kind = Report::Answer;
        r.answer.id = job.id;
        r.answer.index = job.index;
        r.answer.read = m_snapshot.result;
        m_snapshot = UploadSnapshot();
        report(r);
        return;
    }
    Report taken;
    taken.kind = Report::Taken;
    taken.answer.id = job.id;
    taken.answer.index = job.index;
    report(taken);
    QBuffer* fileBody = nullptr;
    QHttpMultiPart* body =
        buildUploadBody(job.kind, job.fileName, job.path, m_snapshot.bytes, job.index, job.fields, &fileBody);
    m_fileBody = fileBody;
    // Through this thread's manager, so the files one after the other go over one kept
    // connection; the reply is the sender's.
    m_reply = Net::post(this, uploadRequest(job.url), body);
    body->setParent(m_reply);
    m_sinceProgress.invalidate();
    connect(m_reply, &QNetworkReply::uploadProgress, this, &UploadSender::onProgress);
    connect(m_reply, &QNetworkReply::finished, this, &UploadSender::onFinished);
}

void UploadSender::onProgress(qint64 bytesSent, qint64 bytesTotal) {
    if (bytesTotal <= 0)
        return;
    if (bytesSent < bytesTotal && m_sinceProgress.isValid() && m_sinceProgress.elapsed() < kProgressIntervalMs)
        return;
    m_sinceProgress.start();
    Report r;
    r.answer.id = m_job.id;
    r.answer.index = m_job.index;
    r.bytesSent = bytesSent;
    r.bytesTotal = bytesTotal;
    report(r);
}

void UploadSender::onFinished() {
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply)
        return;
    Report r;
    r.kind = Report::Answer;
    UploadAnswer& answer = r.answer;
    answer.id = m_job.id;
    answer.index = m_job.index;
    answer.read = UploadSnapshot::Result::Taken;
    answer.error = reply->error();
    const QByteArray body = Net::takeAnswer(reply);
    reply->deleteLater();
    answer.stored = uploadStored(answer.error, body, &answer.message);
    if (answer.stored) {
        qCDebug(lcSubmission).noquote()
            << "upload obj=="
            << QString::fromUtf8(QJsonDocument::fromJson(body).toJson(QJsonDocument::Compact));
        // The check needs the file's version and digest, not a second copy of its bytes.
        m_unverified.insert(answer.id, Sent{answer.index, m_snapshot.withoutBytes()});
    }
    // The bytes sent go now, before the next file is read.
    releaseSentBytes();
    report(r);
    // The next file goes out at once; its reports wait for their turn.
    while (!m_reply && m_hasNext) {
        m_hasNext = false;
        start(m_next, std::exchange(m_nextSnapshot, UploadSnapshot()));
    }
}

void UploadSender::verify(quint64 id) {
    if (!m_unverified.contains(id))
        return;
    const Sent sent = m_unverified.take(id);
    if (id == m_awaitedCheck)
        m_awaitedCheck = 0;
    emit verified(id, sent.index, uploadFileUnchanged(sent.snapshot));
    while (!m_awaitedCheck && !m_held.isEmpty())
        deliver(m_held.takeFirst());
}

void UploadSender::report(const Report& r) {
    if (m_awaitedCheck || !m_held.isEmpty()) {
        // Only the latest progress of a file is worth keeping.
        if (r.kind == Report::Progress && !m_held.isEmpty() && m_held.last().kind == Report::Progress &&
            m_held.last().answer.id == r.answer.id)
            m_held.last() = r;
        else
            m_held << r;
        return;
    }
    deliver(r);
}

void UploadSender::deliver(const Report& r) {
    if (r.kind == Report::Progress) {
        emit progressed(r.answer.id, r.answer.index, r.bytesSent, r.bytesTotal);
        return;
    }
    if (r.kind == Report::Taken) {
        emit taken(r.answer.id, r.answer.index);
        return;
    }
    if (r.answer.stored)
        m_awaitedCheck = r.answer.id;
    emit answered(r.answer);
}

void UploadSender::releaseSentBytes() {
    m_snapshot = UploadSnapshot();
    // The body would keep them until the reply is released on a later turn of the loop.
    if (m_fileBody) {
        m_fileBody->close();
        m_fileBody->setData(QByteArray());
    }
    m_fileBody.clear();
}

void UploadSender::abort() {
    m_job = UploadJob();
    m_next = UploadJob();
    m_hasNext = false;
    m_nextSnapshot = UploadSnapshot();
    m_unverified.clear();
    m_held.clear();
    m_awaitedCheck = 0;
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    // An aborted body may still be asked for its bytes on the way out; it goes with its
    // reply.
    m_snapshot = UploadSnapshot();
    m_fileBody.clear();
    if (!reply)
        return;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}
