// What a sheet window's page may load. A sheet shows its own pictures (the sheet
// thumbnails, the marked copies, the barcode and QR code in its sheet folder) and, in a
// ready-made sheet from the web service, the service's pictures over http(s). Nothing
// else: an iframe, object, picture or refresh that names any other local file, or a
// resource of the client itself (qrc:), is refused, so a sheet never shows what lies on
// the machine.
#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QByteArray>
#include <QString>
#include <QUrl>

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
// ContentAccessDenied and reads nothing. Local files are checked and read on a thread
// of the manager's own and handed to the page a few at a time, so a sheet of thousands
// of pictures never holds the GUI thread with file work.
//
// It also hands the page its HTML: show() loads the text from a one-time address of the
// "sheet" scheme (local to the page, naming no folder, so a relative reference reaches
// nothing, as with an empty base address), delivered in slices, one per turn of the event
// loop, so the view parses a sheet of thousands of photos without holding the GUI thread.
class SheetNetworkAccess : public QNetworkAccessManager {
    Q_OBJECT
public:
    explicit SheetNetworkAccess(QObject* parent = nullptr);
    ~SheetNetworkAccess() override;

    // The folder the page may read from (ending in "/"); empty: no local file at all.
    void setSheetDir(const QString& folder) { m_sheetDir = folder; }
    QString sheetDir() const { return m_sheetDir; }

    // The manager set on the view's page (made by SheetOutput::prepareView); null when
    // the view has another one.
    static SheetNetworkAccess* of(QWebView* view);

    // Loads html into the view whose page uses this manager, replacing what it shows.
    void show(QWebView* view, const QString& html);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;

private:
    struct Done {
        QPointer<QNetworkReply> reply;
        QByteArray data;
        bool allowed = false;
    };
    void readDone(const Done& done);
    void deliver();

    QString m_sheetDir;
    QThreadPool m_files;   // checks and reads the page's local files
    QTimer m_deliver;      // hands read files to the page, a time slice per turn
    QList<Done> m_done;
    QUrl m_pageUrl;      // the address of the page handed to the view, served once
    QByteArray m_page;   // its text, UTF-8
    quint64 m_pages = 0;
};
