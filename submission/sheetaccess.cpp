#include "sheetaccess.h"

#include "core/httprequest.h"
#include "core/logging.h"
#include "core/retiredpool.h"
#include "core/slowtransfer.h"
#include "core/untrustedfile.h"
#include "submission/sheetpicture.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebSecurityOrigin>

#include <cstring>
#include <utility>
#include <QWebPage>
#include <QWebFrame>
#include <QWebSettings>
#include <QWebView>

namespace {

// A request that was not allowed: it ends with ContentAccessDenied on the next turn of
// the event loop, as a reply must (never inside createRequest), and has no body.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation op, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setError(ContentAccessDenied, QStringLiteral("not part of this sheet"));
        setFinished(true);
        QTimer::singleShot(0, this, [this]() {
            emit errorOccurred(ContentAccessDenied);
            emit finished();
        });
    }
    void abort() override {}
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

// The sheet's HTML, handed out a slice per turn of the event loop.
class PageReply : public QNetworkReply {
public:
    static constexpr int kSlice = 16 * 1024;

    // The page follows with setPage, once it has been made ready off the GUI thread.
    PageReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        m_timer.setInterval(0);
        m_timer.setObjectName(QStringLiteral("sheet page slices"));
        connect(&m_timer, &QTimer::timeout, this, [this]() { next(); });
    }
    void setPage(QByteArray page) {
        if (m_aborted || isFinished())
            return;
        m_page = std::move(page);
        setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html; charset=UTF-8"));
        setHeader(QNetworkRequest::ContentLengthHeader, m_page.size());
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        emit metaDataChanged();
        m_timer.start();
    }
    void abort() override {
        if (m_aborted || isFinished())
            return;
        m_aborted = true;
        m_timer.stop();
        setError(OperationCanceledError, QStringLiteral("replaced"));
        setFinished(true);
        emit errorOccurred(OperationCanceledError);
        emit finished();
    }
    qint64 bytesAvailable() const override { return m_sent - m_read + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = qMin(max, m_sent - m_read);
        if (n <= 0)
            return m_sent >= m_page.size() && isFinished() ? -1 : 0;
        memcpy(data, m_page.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

private:
    void next() {
        m_sent = qMin<qint64>(m_page.size(), m_sent + kSlice);
        emit downloadProgress(m_sent, m_page.size());
        emit readyRead();
        if (m_sent < m_page.size())
            return;
        m_timer.stop();
        setFinished(true);
        emit readChannelFinished();
        emit finished();
    }

    QByteArray m_page;
    QTimer m_timer;
    qint64 m_sent = 0;
    qint64 m_read = 0;
    bool m_aborted = false;
};

}  // namespace

// A resource of the page that the manager prepares before the page gets it (a local
// file, a picture taken out of the page, a download from the service), checked and
// decoded on the manager's threads; it ends when the manager hands it its bytes, or its
// refusal. A download it stands for goes with it.
class SheetPreparedReply : public QNetworkReply {
public:
    SheetPreparedReply(const QNetworkRequest& request, QObject* parent,
                       QNetworkAccessManager::Operation op = QNetworkAccessManager::GetOperation)
        : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(op);
    }
    // The download's status, reason, redirection and headers, handed on with its body.
    void takeMetaData(const QNetworkReply* from) {
        for (const auto attribute :
             {QNetworkRequest::HttpStatusCodeAttribute, QNetworkRequest::HttpReasonPhraseAttribute,
              QNetworkRequest::RedirectionTargetAttribute})
            setAttribute(attribute, from->attribute(attribute));
        for (const QNetworkReply::RawHeaderPair& header : from->rawHeaderPairs()) {
            if (header.first.compare("content-length", Qt::CaseInsensitive) != 0 &&
                header.first.compare("content-encoding", Qt::CaseInsensitive) != 0)
                setRawHeader(header.first, header.second);
        }
    }
    void fail(NetworkError code, const QString& text) {
        if (isFinished())
            return;
        setError(code, text);
        setFinished(true);
        emit errorOccurred(code);
        emit finished();
    }
    void complete(const QByteArray& data, bool allowed, const QByteArray& contentType = QByteArray()) {
        if (isFinished())
            return;
        if (!allowed) {
            fail(ContentAccessDenied, QStringLiteral("not part of this sheet"));
            return;
        }
        m_data = data;
        if (!contentType.isEmpty())
            setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        setHeader(QNetworkRequest::ContentLengthHeader, m_data.size());
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        setFinished(true);
        emit metaDataChanged();
        emit downloadProgress(m_data.size(), m_data.size());
        emit readyRead();
        emit readChannelFinished();
        emit finished();
    }
    void abort() override {
        if (isFinished())
            return;
        if (m_download)
            m_download->abort();
        fail(OperationCanceledError, QStringLiteral("cancelled"));
    }
    qint64 bytesAvailable() const override { return m_data.size() - m_read + QNetworkReply::bytesAvailable(); }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override {
        const qint64 n = qMin(max, m_data.size() - m_read);
        if (n <= 0)
            return -1;
        memcpy(data, m_data.constData() + m_read, size_t(n));
        m_read += n;
        return n;
    }

public:
    QPointer<QNetworkReply> m_download;  // the service's reply this one stands for

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

namespace {

// Time handed to the page per turn of the event loop for the files that have been read.
constexpr int kDeliverSliceMs = 8;

// The media type of a picture made by SheetPicture::encodeForView.
QByteArray contentTypeOf(const QByteArray& picture) {
    return picture.startsWith("\x89PNG") ? QByteArrayLiteral("image/png") : QByteArrayLiteral("image/jpeg");
}

const char kPageScheme[] = "sheet";
// The scheme of the pictures taken out of a page (SheetPicture::capPage).
const char kPictureScheme[] = "sheet-picture";

// The real path of a file or folder: links and ".." resolved; empty when it does not exist.
QString realPath(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

}  // namespace

namespace SheetAccess {

bool mayLoad(const QUrl& url, const QString& sheetDir) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.isValid() && !url.host().isEmpty();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return true;
    if (scheme != QLatin1String("file"))
        return false;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return false;  // a share's file
    if (sheetDir.isEmpty())
        return false;
    const QString folder = realPath(sheetDir);
    const QString file = realPath(QDir::cleanPath(url.path()));
    if (folder.isEmpty() || file.isEmpty() || !QFileInfo(file).isFile())
        return false;
    return file.startsWith(folder + QLatin1Char('/'));
}

}  // namespace SheetAccess

SheetNetworkAccess::SheetNetworkAccess(QObject* parent)
    : QNetworkAccessManager(parent), m_files(new QThreadPool(this)) {
    // A page of this scheme counts as local content, so it may show its own folder's
    // pictures (SheetAccess decides which).
    static const bool registered = []() {
        QWebSecurityOrigin::addLocalScheme(QString::fromLatin1(kPageScheme));
        return true;
    }();
    Q_UNUSED(registered);
    m_files->setMaxThreadCount(2);
    m_deliver.setInterval(0);
    m_deliver.setObjectName(QStringLiteral("sheet picture delivery"));
    connect(&m_deliver, &QTimer::timeout, this, &SheetNetworkAccess::deliver);
}

SheetNetworkAccess::~SheetNetworkAccess() {
    // A large page or picture may still be under way: its result goes to nobody.
    retirePool(m_files);
}

void SheetNetworkAccess::readDone(const Done& done) {
    m_done.append(done);
    if (!m_deliver.isActive())
        m_deliver.start();
}

void SheetNetworkAccess::deliver() {
    QElapsedTimer slice;
    slice.start();
    while (!m_done.isEmpty() && slice.elapsed() < kDeliverSliceMs) {
        const Done done = m_done.takeFirst();
        auto* reply = static_cast<SheetPreparedReply*>(done.reply.data());
        if (!reply)
            continue;
        if (!done.allowed) {
            const QUrl url = reply->url();
            // A picture of the sheet that is not there (a lost download) is refused quietly.
            const bool ownMissing =
                !m_sheetDir.isEmpty() &&
                QDir::cleanPath(url.path()).startsWith(QDir::cleanPath(m_sheetDir) + QLatin1Char('/'));
            if (!ownMissing)
                qCWarning(lcSubmission).noquote() << "the sheet may not load" << url.toString(QUrl::RemoveQuery);
        }
        reply->complete(done.data, done.allowed, done.contentType);
    }
    if (m_done.isEmpty())
        m_deliver.stop();
}

void SheetNetworkAccess::show(QWebView* view, const QString& html) {
    show(view->page(), html);
}

void SheetNetworkAccess::show(QWebPage* page, const QString& html) {
    const QUrl url(QStringLiteral("%1:///page-%2").arg(QLatin1String(kPageScheme)).arg(++m_pages));
    // A page replaced before the view asked for it is never served.
    m_pageTexts.remove(m_lastPageOf.value(page));
    m_lastPageOf.insert(page, url);
    // Made ready for the view when it asks for it, off the GUI thread (pageReply).
    m_pageTexts.insert(url, html);
    page->mainFrame()->load(QNetworkRequest(url));
}

SheetNetworkAccess* SheetNetworkAccess::of(QWebView* view) {
    return view ? qobject_cast<SheetNetworkAccess*>(view->page()->networkAccessManager()) : nullptr;
}

// The page's text is read by an HTML5 tokenizer on the manager's threads: its data:
// addresses that hold no sheet picture are emptied (the view would decode them itself),
// those that do are taken out and handed to the view as pictures of this manager, and
// the size each picture is laid out at is noted. The page then goes to the view in slices.
QNetworkReply* SheetNetworkAccess::pageReply(const QNetworkRequest& request, const QString& html) {
    auto* reply = new PageReply(request, this);
    QPointer<SheetNetworkAccess> self(this);
    QPointer<QNetworkReply> target(reply);
    m_files->start([self, target, html]() {
        SheetPicture::CappedPage capped = SheetPicture::capPage(html, QString::fromLatin1(kPictureScheme));
        QByteArray text = capped.html.toUtf8();
        QMetaObject::invokeMethod(
            qApp,
            [self, target, text, capped]() {
                if (!self || !target)
                    return;
                for (auto it = capped.pictures.constBegin(); it != capped.pictures.constEnd(); ++it)
                    self->m_pictures.insert(it.key(), it.value());
                for (auto it = capped.boxes.constBegin(); it != capped.boxes.constEnd(); ++it)
                    self->m_boxes.insert(it.key(), it.value());
                static_cast<PageReply*>(target.data())->setPage(text);
            },
            Qt::QueuedConnection);
    });
    return reply;
}

// Bytes the page asked for, made ready on the manager's threads: a picture is decoded at
// the size it is laid out, within the sheet's budget, and handed on as a small picture; a
// picture that is too large, has too many scans or passes the budget is refused, as is
// anything else when only pictures may come.
void SheetNetworkAccess::prepare(SheetPreparedReply* reply, QByteArray bytes, bool picturesOnly) {
    QPointer<SheetNetworkAccess> self(this);
    QPointer<QNetworkReply> target(reply);
    const QSize box = m_boxes.value(reply->url());
    const QString key = reply->url().toString();
    SheetPicture::Budget budget = m_budget;
    m_files->start([self, target, bytes, picturesOnly, box, key, budget]() mutable {
        Done done;
        done.reply = target;
        if (!picturesOnly && !SheetPicture::looksLikePicture(bytes)) {
            done.allowed = true;
            done.data = std::move(bytes);
        } else {
            const QImage shown = SheetPicture::decodeShown(bytes, box, &budget, key);
            bytes.clear();
            if (!shown.isNull()) {
                done.data = SheetPicture::encodeForView(shown);
                done.allowed = !done.data.isEmpty();
                done.contentType = contentTypeOf(done.data);
            }
        }
        QMetaObject::invokeMethod(
            qApp,
            [self, done]() {
                if (self)
                    self->readDone(done);
            },
            Qt::QueuedConnection);
    });
}

QNetworkReply* SheetNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    const QUrl url = request.url();
    if (op == GetOperation && m_pageTexts.contains(url))
        return pageReply(request, m_pageTexts.take(url));
    const QString scheme = url.scheme().toLower();
    if (op == GetOperation && scheme == QLatin1String(kPictureScheme)) {
        auto* reply = new SheetPreparedReply(request, this);
        const auto it = m_pictures.constFind(url.toString());
        if (it == m_pictures.constEnd())
            readDone(Done{QPointer<QNetworkReply>(reply), QByteArray(), false, QByteArray()});
        else
            prepare(reply, *it, true);
        return reply;
    }
    if (op == GetOperation && scheme == QLatin1String("file")) {
        // Checked and read off the GUI thread: nothing here touches the disk.
        auto* reply = new SheetPreparedReply(request, this);
        QPointer<SheetNetworkAccess> self(this);
        QPointer<QNetworkReply> target(reply);
        const QString folder = m_sheetDir;
        const QSize box = m_boxes.value(url);
        const QString key = url.toString();
        SheetPicture::Budget budget = m_budget;
        m_files->start([self, target, url, folder, box, key, budget]() mutable {
            Done done;
            done.reply = target;
            done.allowed = SheetAccess::mayLoad(url, folder);
            if (done.allowed) {
                // A sheet folder holds pictures only, each within the size of a sheet picture.
                const UntrustedFile::Result file =
                    UntrustedFile::read(QDir::cleanPath(url.path()), SheetPicture::kMaxBytes);
                const QImage shown = file.status == UntrustedFile::Ok
                                         ? SheetPicture::decodeShown(file.data, box, &budget, key)
                                         : QImage();
                done.allowed = !shown.isNull();
                if (done.allowed) {
                    done.data = SheetPicture::encodeForView(shown);
                    done.contentType = contentTypeOf(done.data);
                }
            }
            QMetaObject::invokeMethod(
                qApp,
                [self, done]() {
                    if (self)
                        self->readDone(done);
                },
                Qt::QueuedConnection);
        });
        return reply;
    }
    if (!SheetAccess::mayLoad(url, m_sheetDir)) {
        qCWarning(lcSubmission).noquote() << "the sheet may not load" << url.toString(QUrl::RemoveQuery);
        return new RefusedReply(op, request, this);
    }
    const bool web = scheme == QLatin1String("http") || scheme == QLatin1String("https");
    if (!web)
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // What goes to the service has the client's TLS settings and transfer timeout, and
    // ends as every request does once it stops making progress.
    QNetworkRequest sent = request;
    Net::applyTls(sent);
    // A load from the service, whatever its method: collected within the size of a sheet
    // picture, then handed on as it came when it is no picture, else as a sheet picture.
    // The page never reads a reply of the service itself, so no answer it asks for is held
    // beyond that size.
    auto* reply = new SheetPreparedReply(request, this, op);
    Net::askEncodings(sent);
    // The page's body goes with the reply handed to the page, which the download may
    // outlive by a turn of the event loop: the download sends a copy of its own.
    QBuffer* sentBody = nullptr;
    if (outgoingData) {
        sentBody = new QBuffer;
        sentBody->setData(outgoingData->readAll());
        sentBody->open(QIODevice::ReadOnly);
    }
    QNetworkReply* download = QNetworkAccessManager::createRequest(op, sent, sentBody);
    if (sentBody)
        sentBody->setParent(download);
    // Its reader comes first and keeps Qt's network thread within the read buffer.
    Net::readReply(download, Net::kReplyLimit);
    SlowTransfer::watch(download);
    // The manager's own child, as every reply it made: at its end the manager deletes all
    // the replies below it, so no reply may hold another. It goes once it has ended, or
    // with the reply it stands for.
    connect(download, &QNetworkReply::finished, download, &QObject::deleteLater);
    connect(reply, &QObject::destroyed, download, &QObject::deleteLater);
    reply->m_download = download;
    auto body = std::make_shared<QByteArray>();
    const auto tooLarge = [download](qint64 size) { return size > SheetPicture::kMaxBytes; };
    connect(download, &QNetworkReply::readyRead, reply, [reply, download, body, tooLarge]() {
        const QByteArray slice = Net::takeAnswer(download);
        if (tooLarge(body->size() + slice.size()) ||
            tooLarge(download->header(QNetworkRequest::ContentLengthHeader).toLongLong())) {
            qCWarning(lcSubmission).noquote()
                << "the sheet's download is too large:" << download->url().toString(QUrl::RemoveQuery);
            reply->m_download = nullptr;
            download->abort();
            reply->fail(QNetworkReply::ContentAccessDenied, QStringLiteral("too large for a sheet"));
            return;
        }
        body->append(slice);
    });
    connect(download, &QNetworkReply::finished, reply, [this, reply, download, body, tooLarge]() {
        if (!reply->m_download)
            return;
        reply->m_download = nullptr;
        const QByteArray rest = Net::takeAnswer(download);  // an aborted download has nothing more
        if (tooLarge(body->size() + rest.size())) {
            reply->fail(QNetworkReply::ContentAccessDenied, QStringLiteral("too large for a sheet"));
            return;
        }
        body->append(rest);
        reply->takeMetaData(download);
        if (download->error() != QNetworkReply::NoError) {
            reply->fail(download->error(), download->errorString());
            return;
        }
        prepare(reply, std::move(*body), false);
    });
    return reply;
}

SheetPictureWarmer::SheetPictureWarmer(SheetNetworkAccess* access, QObject* parent)
    : QObject(parent), m_access(access) {}

void SheetPictureWarmer::start(const QStringList& pictures) {
    m_pictures = pictures;
    m_next = 0;
    if (!m_page) {
        m_page = new QWebPage(this);
        QWebSettings* settings = m_page->settings();
        settings->setAttribute(QWebSettings::JavascriptEnabled, false);
        settings->setAttribute(QWebSettings::PluginsEnabled, false);
        settings->setAttribute(QWebSettings::JavaEnabled, false);
        settings->setAttribute(QWebSettings::LocalStorageEnabled, false);
        settings->setAttribute(QWebSettings::OfflineWebApplicationCacheEnabled, false);
        // The view's own manager: the same folder rule, the same reading off the GUI thread.
        m_page->setNetworkAccessManager(m_access);
        connect(m_page, &QWebPage::loadFinished, this, &SheetPictureWarmer::nextBatch);
    }
    m_running = true;
    nextBatch();
}

void SheetPictureWarmer::nextBatch() {
    if (!m_running)
        return;
    if (m_next >= m_pictures.size() || !m_access) {
        m_running = false;
        m_pictures.clear();
        // The pictures stay in memory without the page that read them.
        if (m_page) {
            m_page->disconnect(this);
            m_page->deleteLater();
            m_page = nullptr;
        }
        emit finished();
        return;
    }
    const int end = qMin<int>(m_pictures.size(), m_next + kBatch);
    QString html = QStringLiteral("<html><body>");
    for (; m_next < end; ++m_next)
        html += QStringLiteral("<img src=\"") + m_pictures.at(m_next) + QStringLiteral("\">");
    html += QStringLiteral("</body></html>");
    m_access->show(m_page, html);
}
