// What a sheet window's page may load. A sheet shows its own pictures (the sheet
// thumbnails, the marked copies, the barcode and QR code in its sheet folder) and, in a
// ready-made sheet from the web service, the service's pictures over http(s). Nothing
// else: an iframe, object, picture or refresh that names any other local file, or a
// resource of the client itself (qrc:), is refused, so a sheet never shows what lies on
// the machine.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include "submission/sheetpicture.h"

class QWebPage;
class QWebView;
class SheetPreparedReply;

namespace SheetAccess {

// Whether a sheet page whose own folder is sheetDir may load url:
// - http and https: yes (the service's pictures);
// - data: and about: yes (they read nothing; the view decodes a data: address itself, so
//   the page's HTML is given it with SheetPicture::capDataAddresses applied);
// - file: only an existing file inside sheetDir, judged by its real path (links and ".."
//   resolved), on this machine (no host); never when sheetDir is empty or missing;
// - any other scheme (qrc:, ftp:, none): no.
bool mayLoad(const QUrl& url, const QString& sheetDir);

}  // namespace SheetAccess

// The network access of a sheet page: every request the page makes passes
// SheetAccess::mayLoad for the window's sheet folder; a refused one fails at once with
// ContentAccessDenied and reads nothing. Local files are checked and read on a thread
// of the manager's own and handed to the page a few at a time, so a sheet of thousands
// of pictures never holds the GUI thread with file work; a file that is no sheet picture
// (SheetPicture::isSheetPicture: too many bytes or pixels, or no picture) is refused too.
//
// It also hands the page its HTML: show() loads the text from a one-time address of the
// "sheet" scheme (local to the page, naming no folder, so a relative reference reaches
// nothing, as with an empty base address), delivered in slices, one per turn of the event
// loop, so the view parses a sheet of thousands of photos without holding the GUI thread.
// Its data: addresses that hold no sheet picture are emptied first, so they show as lost
// pictures (SheetPicture::capDataAddresses).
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

    // Loads html into the view (or page) that uses this manager, replacing what it shows.
    void show(QWebView* view, const QString& html);
    void show(QWebPage* page, const QString& html);

protected:
    QNetworkReply* createRequest(Operation op, const QNetworkRequest& request,
                                 QIODevice* outgoingData = nullptr) override;

private:
    struct Done {
        QPointer<QNetworkReply> reply;
        QByteArray data;
        bool allowed = false;
        QByteArray contentType;
    };
    void readDone(const Done& done);
    void deliver();
    QNetworkReply* pageReply(const QNetworkRequest& request, const QString& html);
    void prepare(SheetPreparedReply* reply, QByteArray bytes, bool picturesOnly);

    QString m_sheetDir;
    QThreadPool* m_files;  // makes the page and its pictures ready; let go, not waited for, at the end
    QTimer m_deliver;      // hands read files to the page, a time slice per turn
    QList<Done> m_done;
    QHash<QUrl, QString> m_pageTexts;       // pages handed out, by their one-time address
    QHash<QString, QByteArray> m_pictures;  // pictures taken out of the pages, by their address
    QHash<QUrl, QSize> m_boxes;             // the size each picture is laid out at, by its address
    SheetPicture::Budget m_budget;          // what the sheet's pictures may decode, all together
    QHash<QWebPage*, QUrl> m_lastPageOf;  // the page last handed to each web page
    quint64 m_pages = 0;
};

// Reads a sheet's pictures into the web views' memory before the sheet is shown, a
// small page of pictures at a time on a hidden page that shares the view's manager.
//
// Shown cold, a sheet of thousands of photos costs the GUI thread dearly: while the
// page is parsed the web view keeps only a few local loads in flight, so nearly every
// picture is asked for in one go when the parse ends, and each picture that arrives
// afterwards lays the whole finished area out again. Warmed, the view finds every
// picture in memory with its size known: the page is parsed and laid out once, and a
// second load of the same sheet reads nothing again.
//
// The pictures are given as they are written into the sheet's src attributes
// (SheetHtml::pictureSrc), so the view asks for exactly the same addresses.
class SheetPictureWarmer : public QObject {
    Q_OBJECT
public:
    static constexpr int kBatch = 100;  // pictures per hidden page

    SheetPictureWarmer(SheetNetworkAccess* access, QObject* parent);

    // Starts reading the pictures; finished() follows once every batch has loaded (or
    // failed: a picture that cannot be read is simply not warmed).
    void start(const QStringList& pictures);
    bool isRunning() const { return m_running; }

signals:
    void finished();

private:
    void nextBatch();

    QPointer<SheetNetworkAccess> m_access;
    QWebPage* m_page = nullptr;
    QStringList m_pictures;
    int m_next = 0;
    bool m_running = false;
};
