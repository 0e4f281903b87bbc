#include "sheetaccess.h"

#include "core/logging.h"
#include "core/untrustedfile.h"
#include "submission/sheetpicture.h"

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

    PageReply(const QNetworkRequest& request, QByteArray page, QObject* parent)
        : QNetworkReply(parent), m_page(std::move(page)) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
        setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/html; charset=UTF-8"));
        setHeader(QNetworkRequest::ContentLengthHeader, m_page.size());
        QNetworkReply::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        m_timer.setInterval(0);
        m_timer.setObjectName(QStringLiteral("sheet page slices"));
        connect(&m_timer, &QTimer::timeout, this, [this]() { next(); });
        QTimer::singleShot(0, this, [this]() {
            if (m_aborted)
                return;
            emit metaDataChanged();
            m_timer.start();
        });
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

// A local file of the page, checked and read on the manager's thread; it ends when the
// manager hands it its bytes, or its refusal.
class LocalFileReply : public QNetworkReply {
public:
    LocalFileReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
        setRequest(request);
        setUrl(request.url());
        setOperation(QNetworkAccessManager::GetOperation);
    }
    void complete(const QByteArray& data, bool allowed) {
        if (isFinished())
            return;
        if (!allowed) {
            setError(ContentAccessDenied, QStringLiteral("not part of this sheet"));
            setFinished(true);
            emit errorOccurred(ContentAccessDenied);
            emit finished();
            return;
        }
        m_data = data;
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
        setError(OperationCanceledError, QStringLiteral("cancelled"));
        setFinished(true);
        emit errorOccurred(OperationCanceledError);
        emit finished();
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

private:
    QByteArray m_data;
    qint64 m_read = 0;
};

// Time handed to the page per turn of the event loop for the files that have been read.
constexpr int kDeliverSliceMs = 8;

const char kPageScheme[] = "sheet";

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

SheetNetworkAccess::SheetNetworkAccess(QObject* parent) : QNetworkAccessManager(parent) {
    // A page of this scheme counts as local content, so it may show its own folder's
    // pictures (SheetAccess decides which).
    static const bool registered = []() {
        QWebSecurityOrigin::addLocalScheme(QString::fromLatin1(kPageScheme));
        return true;
    }();
    Q_UNUSED(registered);
    m_files.setMaxThreadCount(2);
    m_deliver.setInterval(0);
    m_deliver.setObjectName(QStringLiteral("sheet picture delivery"));
    connect(&m_deliver, &QTimer::timeout, this, &SheetNetworkAccess::deliver);
}

SheetNetworkAccess::~SheetNetworkAccess() {
    m_files.clear();
    m_files.waitForDone();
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
        auto* reply = static_cast<LocalFileReply*>(done.reply.data());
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
        reply->complete(done.data, done.allowed);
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
    // The view decodes data: addresses itself, never asking this manager: those that hold
    // no sheet picture are emptied before it sees them.
    m_pageTexts.insert(url, SheetPicture::capDataAddresses(html).toUtf8());
    page->mainFrame()->load(QNetworkRequest(url));
}

SheetNetworkAccess* SheetNetworkAccess::of(QWebView* view) {
    return view ? qobject_cast<SheetNetworkAccess*>(view->page()->networkAccessManager()) : nullptr;
}

QNetworkReply* SheetNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    const QUrl url = request.url();
    if (op == GetOperation && m_pageTexts.contains(url))
        return new PageReply(request, m_pageTexts.take(url), this);
    if (op == GetOperation && url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) == 0) {
        // Checked and read off the GUI thread: nothing here touches the disk.
        auto* reply = new LocalFileReply(request, this);
        QPointer<SheetNetworkAccess> self(this);
        QPointer<QNetworkReply> target(reply);
        const QString folder = m_sheetDir;
        m_files.start([self, target, url, folder]() {
            Done done;
            done.reply = target;
            done.allowed = SheetAccess::mayLoad(url, folder);
            if (done.allowed) {
                // A sheet folder holds pictures only, each within the size of a sheet picture.
                UntrustedFile::Result file =
                    UntrustedFile::read(QDir::cleanPath(url.path()), SheetPicture::kMaxBytes);
                done.allowed = file.status == UntrustedFile::Ok && SheetPicture::isSheetPicture(file.data);
                if (done.allowed)
                    done.data = std::move(file.data);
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
    if (SheetAccess::mayLoad(url, m_sheetDir))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    qCWarning(lcSubmission).noquote() << "the sheet may not load" << url.toString(QUrl::RemoveQuery);
    return new RefusedReply(op, request, this);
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
