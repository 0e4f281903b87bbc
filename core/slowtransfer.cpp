#include "slowtransfer.h"

#include "formbody.h"
#include "logging.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTimer>

#include <deque>

namespace SlowTransfer {

namespace {
const qint64 kDefaultMinRate = 1024;
const int kDefaultWindow = 30000;
qint64 g_minRate = kDefaultMinRate;
int g_window = kDefaultWindow;

// Samples taken per window: the rate is judged over at least one window and at most this
// share of a window more.
const int kSamplesPerWindow = 6;

// Counts what moves on one reply, both ways, and samples it a few times per window.
class Watch : public QObject {
public:
    Watch(QNetworkReply* reply, qint64 minRate, int window)
        : QObject(reply), m_reply(reply), m_minRate(minRate), m_window(window) {
        m_clock.start();
        m_samples.push_back({0, 0});
        connect(reply, &QNetworkReply::uploadProgress, this,
                [this](qint64 sent, qint64) { count(&m_sent, sent); });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this](qint64 received, qint64) { count(&m_received, received); });
        connect(reply, &QNetworkReply::finished, this, [this]() { m_tick.stop(); });
        m_tick.setInterval(qMax(1, window / kSamplesPerWindow));
        connect(&m_tick, &QTimer::timeout, this, &Watch::check);
        m_tick.start();
    }

private:
    // A direction's progress is a running total; one that starts again (a redirection
    // followed) counts from its new start.
    void count(qint64* last, qint64 now) {
        if (now > *last)
            m_moved += now - *last;
        *last = now;
    }

    void check() {
        if (!m_reply->isRunning()) {
            m_tick.stop();
            return;
        }
        const qint64 now = m_clock.elapsed();
        m_samples.push_back({now, m_moved});
        // The latest sample at least a window old is the base; older ones are dropped.
        while (m_samples.size() > 1 && m_samples[1].at <= now - m_window)
            m_samples.pop_front();
        const Sample& base = m_samples.front();
        const qint64 span = now - base.at;
        if (span < m_window)
            return;
        if ((m_moved - base.moved) * 1000 >= m_minRate * span)
            return;
        qCWarning(lcCore).noquote() << "transfer below" << m_minRate << "bytes a second for" << span
                                    << "ms, ended:" << FormBody::masked(m_reply->url().toString());
        m_tick.stop();
        // Last: the reply's handlers run inside abort() and may delete it, and this with it.
        m_reply->abort();
    }

    struct Sample {
        qint64 at;     // ms since the watch began
        qint64 moved;  // bytes moved by then
    };

    QNetworkReply* m_reply;
    const qint64 m_minRate;
    const int m_window;
    QElapsedTimer m_clock;
    QTimer m_tick;
    std::deque<Sample> m_samples;
    qint64 m_sent = 0;
    qint64 m_received = 0;
    qint64 m_moved = 0;
};
}  // namespace

qint64 minRate() {
    return g_minRate;
}

void setMinRate(qint64 bytesPerSecond) {
    g_minRate = bytesPerSecond > 0 ? bytesPerSecond : kDefaultMinRate;
}

int window() {
    return g_window;
}

void setWindow(int ms) {
    g_window = ms > 0 ? ms : kDefaultWindow;
}

void watch(QNetworkReply* reply) {
    new Watch(reply, g_minRate, g_window);
}

}  // namespace SlowTransfer
