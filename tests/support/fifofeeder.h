// A FIFO planted where a file is expected. Whoever opens it for reading is fed the given
// bytes at once and the FIFO is closed, so a reader that should never have opened it
// ends instead of hanging the test; wasOpened() tells whether anyone did.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class FifoFeeder {
public:
    FifoFeeder(const QString& path, const QByteArray& bytes)
        : m_path(QFile::encodeName(path)), m_bytes(bytes) {
        // A reader that goes before all is written must not end the test.
        std::signal(SIGPIPE, SIG_IGN);
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (m_made)
            m_thread = std::thread([this] { run(); });
    }
    ~FifoFeeder() {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::unlink(m_path.constData());
    }
    FifoFeeder(const FifoFeeder&) = delete;
    FifoFeeder& operator=(const FifoFeeder&) = delete;

    bool isMade() const { return m_made; }
    bool wasOpened() const { return m_opened; }

private:
    void run() {
        while (!m_stop) {
            // Opening for writing without waiting succeeds only once a reader has it open.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_opened = true;
                const int flags = ::fcntl(fd, F_GETFL);
                ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
                qint64 written = 0;
                while (written < m_bytes.size()) {
                    const ssize_t n = ::write(fd, m_bytes.constData() + written, size_t(m_bytes.size() - written));
                    if (n <= 0 && errno != EINTR)
                        break;
                    if (n > 0)
                        written += n;
                }
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    QByteArray m_path;
    QByteArray m_bytes;
    bool m_made = false;
    std::atomic<bool> m_opened{false};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
