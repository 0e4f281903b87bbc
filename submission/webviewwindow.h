// The window of the detailed production sheet (明细制作单) of a submitted selection.
// The submit dialog creates it, fills its public members from the order details and
// shows it; the window then prepares the sheet by itself: a sheet folder of its own,
// the order's marked photos and ready-made sheet (getorderpic), the sheet thumbnails in
// the background, the barcode and payment QR-code pictures, and the sheet's HTML in its
// web view. It prints the sheet on A4 or saves it as HTML or PDF.
//
// The window outlives its order: the user may open another order while it is open. It
// copies its order's values from the program-wide stores when it opens (the product
// lists, the finished album, the marks folder, the order's photo type, the pay code) and
// builds, shows, prints and saves that order's sheet only, whatever order is open later.
#pragma once

#include "products/product.h"
#include "submission/orderpicreply.h"
#include "submission/sheethtml.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <memory>

class QCloseEvent;
class QShowEvent;
class QNetworkReply;
class SheetPictureDownload;
class SheetPictureWarmer;
class ThumbnailThread;
class Ui_WebViewWindow;

class WebViewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit WebViewWindow(QWidget* parent = nullptr);
    ~WebViewWindow() override;

    // Order values, filled by the submit dialog before the window is shown.
    QString shopname, orderpayforkey, servicetimes, count;
    QString bname, bsex, birthday;
    QString mname, mphone, wname, wphone, mmail, wmail;
    QString s2_name, mssid, servershopid;
    QString booktime, photodate, selectphotodate, checktruing, comparedate, getphotodate, urgentDate;
    QString booksuccess, wxname, tuiguangname, selectphoto, selectphotoname;
    QString yqnumber, goodpnumber, vipphotonumber, yx_number;
    QString role1, role17, role2, role3, role16, role4;
    QString order_price, totaltwosales, dept, pay_type;
    QString tiaose, tiaoxiu, sheji, role6name, role9name;
    QString buynumber, activenumber, morephotonumber, designnum;
    QString sjrname, sjrphone, recipientAddress;
    QString consumption_statement, terms_of_service;
    QString count_order_sample_infoservicetimes;

    bool printThumbnails = true;    // 是否打印缩略图片
    bool printFinishedArea = true;  // 是否打印成品区域
    QString requirement;            // the order's overall requirement, as plain text
    QJsonArray serviceList;         // the order's services, in the service's order
    QString samepleresulthtml;      // a ready-made sheet; when not empty it is the sheet
    QList<QStringList> picMarks;    // marked photos: file name, then its mark texts
    QString barcodeUrl;             // address of the order's barcode picture
    QString barcodeFile;            // local file of the barcode picture
    QString qrcodeFile;             // local file of the payment QR-code picture
    QList<Product> products;        // the list handed to setProductList

    // The window's own sheet folder (ending in "/"), removed when the window closes;
    // empty when it could not be made.
    QString sheetDir() const { return m_sheetDir; }

    // The services from a JSON array text; anything else leaves the list empty.
    void setServiceTimes(const QString& text);
    void setProductList(const QList<Product>& list);

    // What the sheet prints now: the members and the copy of the window's order (before
    // the window has opened, the open order's values of the moment).
    ProductionSheetInput sheetInput() const;
    // The sheet as HTML, built afresh at every call.
    QString getHTMLString() const;

public slots:
    void replyPicMarkHttp(QJsonObject jsonInfo);
    void onFinishSaveThumb();

    void download(const QString& url, const QString& savePath);
    void download1(const QString& url, const QString& savePath);
    void onReadyRead();
    void onReadyRead1();
    void onDownloadProgress(qint64 bytesSent, qint64 bytesTotal);
    void onDownloadProgress1(qint64 bytesSent, qint64 bytesTotal);
    void replyFinished(QNetworkReply* reply);
    void replyFinished1(QNetworkReply* reply);

    void printHtml(const QString& html);
    bool saveHtmlFile(const QString& fileName);
    bool savePdfFile(const QString& fileName);

private slots:
    void on_webView_loadFinished(bool ok);
    void on_pushButton_print_clicked();
    void on_saveButton_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The values of the window's order that live in program-wide stores.
    struct OrderCopy {
        QList<Product> submitProducts;  // ProductData::m_submitProducts
        QList<Product> products;        // ProductData::m_products
        QList<Image> finishedAlbum;     // ImageData::getSeleImages
        QList<Image> photos;            // the photos with a sheet picture (SheetPicture::sheetPhotos)
        QString marksDir;               // OrderPaths::marksDir
        QString photoType;              // Config::photoType
        QString payCode;                // Config::payCode
        static OrderCopy ofOpenOrder();
    };
    // Takes the copy of the order, once: when the window is first shown (its creator has
    // filled it and set the order's values by then) or at its first step that needs it.
    // The sheet-picture job is made at the same moment, with that order's folders, and
    // started once the marked photos have come.
    void keepOrder();

    void iniData();
    void httpPicMarks();
    void startSheetJob();
    void picAnswerRead(const OrderPicReply::Contents& contents);
    void renderSheet();
    void sheetBuilt(const QString& html);
    void warmPictures();
    void showWaitingSheet();
    void releaseFolder();

    Ui_WebViewWindow* ui;
    QString m_sheetDir;
    bool m_jobStarted = false;
    bool m_readingAnswer = false;  // the getorderpic answer is being read on the pool
    bool m_closed = false;
    bool m_building = false;     // a sheet is being built on the pool
    bool m_buildAgain = false;   // another render was asked for meanwhile
    SheetPictureDownload* m_barcode;
    SheetPictureDownload* m_qrcode;
    SheetPictureWarmer* m_warmer = nullptr;  // the sheet's pictures read ahead of its first load
    QStringList m_waiting;                   // sheets built while the pictures were read, in order
    OrderCopy m_order;
    bool m_orderKept = false;
    std::unique_ptr<ThumbnailThread> m_job;  // the sheet-picture job, until it is started
};
