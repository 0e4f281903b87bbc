#include "replyreader.h"

#include "formbody.h"
#include "logging.h"

#include <QNetworkReply>
#include <QNetworkRequest>

#include <zlib.h>

namespace Net {

namespace {
// The most one step of inflating makes: the count is checked after each step, so an
// answer that inflates without end is stopped within a step of its limit.
constexpr int kInflateStep = 256 * 1024;
const char kReaderProperty[] = "answerReader";

// QNetworkReply::setError is for the reply's own class; the reader sets it on a reply
// that finished over the limit before anyone could see it.
struct ReplyAccess : QNetworkReply {
    static void fail(QNetworkReply* reply, NetworkError code, const QString& text) {
        void (QNetworkReply::*set)(NetworkError, const QString&) = &ReplyAccess::setError;
        (reply->*set)(code, text);
    }
};

class Reader : public QObject {
public:
    Reader(QNetworkReply* reply, qint64 limit) : QObject(reply), m_reply(reply), m_limit(limit) {
        reply->setProperty(kReaderProperty, QVariant::fromValue<QObject*>(this));
        // Qt's network thread learns the size by a signal that only reaches it once the
        // request has started there. A request with a body starts on a later turn of the
        // event loop, and a size set before that is lost: it is set again on the turn
        // after the start (a queued call runs after the start queued before it), and once
        // more when the headers come.
        reply->setReadBufferSize(kReadBuffer);
        QMetaObject::invokeMethod(
            this,
            [this]() {
                if (m_reply->isRunning())
                    m_reply->setReadBufferSize(kReadBuffer);
            },
            Qt::QueuedConnection);
        connect(reply, &QNetworkReply::metaDataChanged, this, &Reader::headers);
        connect(reply, &QNetworkReply::readyRead, this, &Reader::take);
        connect(reply, &QNetworkReply::finished, this, &Reader::end);
        if (reply->isFinished()) {
            headers();
            end();
        }
    }

    ~Reader() override {
        if (m_inflating)
            inflateEnd(&m_stream);
    }

    QByteArrayList takeSlices() {
        QByteArrayList slices = std::move(m_slices);
        m_slices.clear();
        return slices;
    }

private:
    // The announced length, and how the answer is encoded, once the headers are in.
    void headers() {
        if (m_refused || m_headersSeen ||
            !m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
            return;
        m_headersSeen = true;
        if (m_reply->isRunning())
            m_reply->setReadBufferSize(kReadBuffer);
        const QByteArray coding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") {
            m_inflating = true;
            m_stream = z_stream();
            // gzip or zlib, told apart by the header; raw deflate is tried when neither fits.
            inflateInit2(&m_stream, MAX_WBITS + 32);
        } else if (!coding.isEmpty() && coding != "identity") {
            refuse(
                QStringLiteral("an encoding the client cannot read (%1)").arg(QString::fromLatin1(coding)));
            return;
        }
        const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if (announced > m_limit)
            refuse(QStringLiteral("announced %1 bytes").arg(announced));
    }

    // Takes all the reply holds: a read buffer that is never left full keeps the line moving.
    void take() {
        if (m_refused)
            return;
        headers();
        if (m_refused)
            return;
        const QByteArray data = m_reply->readAll();
        if (data.isEmpty())
            return;
        if (!(m_inflating ? inflateSome(data) : add(data)))
            refuse(m_why);
    }

    void end() {
        if (m_ended)
            return;
        m_ended = true;
        if (m_reply->error() == QNetworkReply::NoError && !m_refused)
            take();
        if (m_reply->error() == QNetworkReply::NoError && m_refused) {
            // All of it came before anyone could see it: told as the network error all the same.
            ReplyAccess::fail(m_reply, QNetworkReply::OperationCanceledError,
                              QStringLiteral("the answer is larger than the client takes"));
        }
        if (m_reply->error() != QNetworkReply::NoError)
            drop();
    }

    // Adds a slice of the answer; false once the answer is over its limit.
    bool add(const QByteArray& slice) {
        m_total += slice.size();
        if (m_total > m_limit) {
            m_why = QStringLiteral("brought more than %1 bytes").arg(m_limit);
            return false;
        }
        m_slices << slice;
        return true;
    }

    bool inflateSome(const QByteArray& in) {
        const bool first = m_compressedIn == 0;
        m_compressedIn += in.size();
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
        m_stream.avail_in = uInt(in.size());
        while (m_stream.avail_in > 0 && !m_streamEnded) {
            QByteArray out(kInflateStep, Qt::Uninitialized);
            m_stream.next_out = reinterpret_cast<Bytef*>(out.data());
            m_stream.avail_out = uInt(out.size());
            int ret = inflate(&m_stream, Z_NO_FLUSH);
            if (ret == Z_DATA_ERROR && first && !m_triedRaw && m_total == 0 && m_stream.total_out == 0) {
                // "deflate" sent as a bare deflate stream, as many servers do.
                m_triedRaw = true;
                inflateEnd(&m_stream);
                m_stream = z_stream();
                inflateInit2(&m_stream, -MAX_WBITS);
                m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.constData()));
                m_stream.avail_in = uInt(in.size());
                continue;
            }
            if (ret == Z_STREAM_END) {
                m_streamEnded = true;
            } else if (ret != Z_OK && ret != Z_BUF_ERROR) {
                m_why = QStringLiteral("a compressed answer that does not inflate");
                return false;
            }
            const int made = out.size() - int(m_stream.avail_out);
            if (made > 0) {
                out.resize(made);
                if (!add(out))
                    return false;
            }
            if (ret == Z_BUF_ERROR)
                break;
        }
        return true;
    }

    void drop() {
        m_slices.clear();
        if (m_inflating) {
            inflateEnd(&m_stream);
            m_inflating = false;
        }
    }

    void warn(const QString& why) {
        qCWarning(lcCore).noquote() << "answer refused," << why << "(the most taken:" << m_limit
                                    << "bytes):" << FormBody::masked(m_reply->url().toString());
    }

    void refuse(const QString& why) {
        m_refused = true;
        drop();
        warn(why);
        // Last: the reply's handlers run inside abort() and may delete it, and this with it.
        if (m_reply->isRunning())
            m_reply->abort();
    }

    QNetworkReply* const m_reply;
    const qint64 m_limit;
    QByteArrayList m_slices;
    qint64 m_total = 0;
    qint64 m_compressedIn = 0;
    z_stream m_stream = z_stream();
    QString m_why;
    bool m_inflating = false;
    bool m_streamEnded = false;
    bool m_triedRaw = false;
    bool m_headersSeen = false;
    bool m_refused = false;
    bool m_ended = false;
};

Reader* readerOf(QNetworkReply* reply) {
    // The reader is the reply's child and goes with it.
    return static_cast<Reader*>(reply->property(kReaderProperty).value<QObject*>());
}
}  // namespace

void askEncodings(QNetworkRequest& request) {
    if (!request.hasRawHeader("Accept-Encoding"))
        request.setRawHeader("Accept-Encoding", "gzip, deflate");
}

void readReply(QNetworkReply* reply, qint64 limit) {
    if (!readerOf(reply))
        new Reader(reply, limit);
}

QByteArrayList takeAnswerSlices(QNetworkReply* reply) {
    if (Reader* reader = readerOf(reply))
        return reader->takeSlices();
    QByteArrayList slices;
    if (reply->isOpen() && reply->bytesAvailable() > 0)
        slices << reply->readAll();
    return slices;
}

QByteArray takeAnswer(QNetworkReply* reply) {
    const QByteArrayList slices = takeAnswerSlices(reply);
    return slices.size() == 1 ? slices.first() : slices.join();
}

}  // namespace Net
