// One picture of a printed sheet (a barcode or a payment QR code), fetched by GET into a
// local file. The body is collected in memory and written only when the reply has ended
// well (no network error, an HTTP success status), through the client's one write path:
// the picture file is then whole, otherwise it is absent and an HTTP error body is never
// kept as the picture. Every download ends with finished(), whatever its outcome, so the
// sheet is rendered even when a picture is lost.
//
// A picture has a size limit (kMaxBytes, several times the largest barcode or payment
// QR code the service makes): a reply whose Content-Length, reported total or bytes
// received pass it is aborted at once and dropped like a lost picture, so a huge body is
// never held in memory nor written into the sheet folder.
//
// The window keeps the slots of its scheme: the reply's readyRead, downloadProgress and
// finished signals go to the window's slots (finished with the reply), bound by their
// members, which hand them on here. The reply goes through the thread's manager, as the
// form posts do, and is the window's child.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QNetworkReply;

class SheetPictureDownload : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 8 * 1024 * 1024;

    // label names the picture in the debug lines ("条形码：", "二维码：").
    SheetPictureDownload(const QString& label, QObject* window);

    // Starts a GET of url into savePath, with the client's TLS settings. The folder of
    // savePath is made when missing (one level). An earlier download of this picture
    // that is still running is dropped. The slots of window (the object given when this
    // download was made) receive the reply's readyRead, downloadProgress and finished
    // signals.
    template <class Window>
    void start(const QString& url, const QString& savePath, Window* window, void (Window::*readySlot)(),
               void (Window::*progressSlot)(qint64, qint64), void (Window::*finishedSlot)(QNetworkReply*)) {
        Q_ASSERT(window == parent());
        start(
            url, savePath, [window, readySlot]() { (window->*readySlot)(); },
            [window, progressSlot](qint64 received, qint64 total) { (window->*progressSlot)(received, total); },
            [window, finishedSlot](QNetworkReply* reply) { (window->*finishedSlot)(reply); });
    }

    // Takes the bytes the reply has ready.
    void readAvailable();
    // Writes a progress report to the debug stream; a total beyond the limit ends the download.
    void progress(qint64 received, qint64 total);
    // The end of a reply: the file is written when the reply ended well, and finished()
    // is emitted for the current download. An earlier, dropped reply is only released.
    void finish(QNetworkReply* reply);

    bool isRunning() const { return !m_reply.isNull(); }
    QString savePath() const { return m_savePath; }

signals:
    // The download has ended; saved tells whether the picture file was written.
    void finished(bool saved);

private:
    void start(const QString& url, const QString& savePath, std::function<void()> ready,
               std::function<void(qint64, qint64)> progress, std::function<void(QNetworkReply*)> finished);
    // Aborts the current reply when it has passed, or announces more than, the limit.
    void checkSize(qint64 announced);

    QString m_label;
    QPointer<QNetworkReply> m_reply;
    QByteArray m_data;
    QString m_savePath;
    bool m_tooLarge = false;
};
