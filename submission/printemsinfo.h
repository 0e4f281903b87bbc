// The window of the express service fee sheet (快递服务收费单). The express-sheet flow of
// the submit dialog creates it, writes its members and shows it; the window waits for
// its sheet-picture job, fetches the order's barcode picture and then shows the sheet.
// It prints the sheet on A4 or saves it as HTML or PDF.
#pragma once

#include "products/product.h"
#include "submission/emsrecord.h"
#include "submission/sheethtml.h"

#include <QList>
#include <QMainWindow>
#include <QString>

class QCloseEvent;
class QShowEvent;
class QNetworkReply;
class SheetPictureDownload;
class Ui_PrintEmsInfo;

class PrintEmsInfo : public QMainWindow {
    Q_OBJECT
public:
    explicit PrintEmsInfo(QWidget* parent = nullptr);
    ~PrintEmsInfo() override;

    EmsRecord info;           // customer names, phones, delivery date and address
    QString selectername;     // the staff member who made the selection
    QString selecterphon;     // that staff member's phone
    QString orderpayforkey;   // the order number
    QString servicetimes;     // the order's service count, printed after the number
    QString urgentDate;       // pick-up date of urgent items, as the submit dialog shows it
    QString emsdescr;         // the shop's express notes
    QString comboname;        // the order's package
    QString barcodeUrl;       // address of the order's barcode picture
    QString barcodeFile;      // local file of the barcode picture
    QList<Product> products;  // the submitted products handed to setProducts

    // The window's own sheet folder (ending in "/"), removed when the window closes.
    QString sheetDir() const { return m_sheetDir; }

    // What the sheet prints now: the members and the window's own copy of its order's
    // products, taken when the window is first shown (before that, the open order's).
    ExpressSheetInput sheetInput() const;
    QString getHTMLString() const;

public slots:
    void setProducts(const QList<Product>& list);
    void onFinishSaveThumb();

    void download(const QString& url, const QString& savePath);
    void onReadyRead();
    void onDownloadProgress(qint64 bytesSent, qint64 bytesTotal);
    void replyFinished(QNetworkReply* reply);

    void printHtml(const QString& html);
    bool saveHtmlFile(const QString& fileName);
    bool savePdfFile(const QString& fileName);

private slots:
    void on_webView_loadFinished(bool ok);
    void on_pushButton_print_clicked();
    void on_saveButton_clicked();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void renderSheet();
    // Copies the open order's product list, once: a sheet still open when another order
    // is opened goes on rendering, printing and saving its own order.
    void keepOrder();

    Ui_PrintEmsInfo* ui;
    QString m_sheetDir;
    bool m_closed = false;
    SheetPictureDownload* m_barcode;
    bool m_orderKept = false;
    QList<Product> m_orderProducts;
};
