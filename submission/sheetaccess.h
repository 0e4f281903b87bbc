// What a sheet window's page may load. A sheet shows its own pictures (the sheet
// thumbnails, the marked copies, the barcode and QR code in its sheet folder) and, in a
// ready-made sheet from the web service, the service's pictures over http(s). Nothing
// else: an iframe, object, picture or refresh that names any other local file, or a
// resource of the client itself (qrc:), is refused, so a sheet never shows what lies on
// the machine.
#pragma once

#include <QNetworkAccessManager>
#include <QString>

class QUrl;
class QWebView;

namespace SheetAccess {

// Whether a sheet page whose own folder is sheetDir may load url:
// - http and https: yes (the service's pictures);
// - data: and about: yes (they read nothing);
// - file: only an existing file inside sheetDir, judged by its real path (links and ".."
//   resolved), on this machine (no host); never when sheetDir is empty or missing;
// - any other scheme (qrc:, ftp:, none): no.
bool mayLoad(const QUrl& url, const QString& sheetDir);

}  // namespace SheetAccess

// The network access of a sheet page: every request the page makes passes
// SheetAccess::mayLoad for the window's sheet folder; a refused one fails at once with
// ContentAccessDenied and reads nothing.
class SheetNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit SheetNetworkAccess(QObject* parent = nullptr);

    // The folder the page may read from (ending in "/"); empty: no local file at all.
    void setSheetDir(const QString& folder) { m_sheetDir = folder; }
    QString sheetDir() const { return m_sheetDir; }

    // The manager set on the view's page (made by SheetOutput::prepareView); null when
    // the view has another one.
    static SheetNetworkAccess* of(QWebView* view);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;

private:
    QString m_sheetDir;
};
