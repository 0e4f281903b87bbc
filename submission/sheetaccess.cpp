#include "sheetaccess.h"

#include "core/logging.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <QWebPage>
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

SheetNetworkAccess::SheetNetworkAccess(QObject* parent) : QNetworkAccessManager(parent) {}

SheetNetworkAccess* SheetNetworkAccess::of(QWebView* view) {
    return view ? qobject_cast<SheetNetworkAccess*>(view->page()->networkAccessManager()) : nullptr;
}

QNetworkReply* SheetNetworkAccess::createRequest(Operation op, const QNetworkRequest& request,
                                                 QIODevice* outgoingData) {
    const QUrl url = request.url();
    if (SheetAccess::mayLoad(url, m_sheetDir))
        return QNetworkAccessManager::createRequest(op, request, outgoingData);
    // A picture of the sheet that is not there (a lost download) is refused quietly.
    const bool ownMissing = url.isLocalFile() && !m_sheetDir.isEmpty() &&
                            QDir::cleanPath(url.path()).startsWith(QDir::cleanPath(m_sheetDir) + QLatin1Char('/'));
    if (!ownMissing)
        qCWarning(lcSubmission).noquote() << "the sheet may not load" << url.toString(QUrl::RemoveQuery);
    return new RefusedReply(op, request, this);
}
