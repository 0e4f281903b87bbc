// The main window of one open order: the large view, the room-effect template panel,
// the album panel and the products panel side by side in three splitters. The window
// wires the panes to each other (they hold no pointers to one another), fetches the
// order's requirement text and the template root when it opens, names the large
// view's mode in its title, handles a few fixed keys, and on closing hands the user
// back to a new order search window that repeats the search which opened the order.
#pragma once

#include "image.h"
#include "signin/orderrecord.h"

#include <QByteArray>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>

class FamilyDlg;
class PhotoOperation;
class PhotoView;
class ProductDlg;
class QNetworkReply;
class QSplitter;

class SelectPhotoView : public QMainWindow {
    Q_OBJECT

public:
    explicit SelectPhotoView(QWidget* parent = nullptr);
    ~SelectPhotoView() override;

    // The rows and the body of the search that opened the order; set by the search
    // window after construction and handed to the search window opened on close.
    QList<OrderRecord> m_orderList;
    QByteArray m_postData;

    // The window title for a view mode of the large view.
    static QString titleFor(int viewMode);

    // ---- read by tests ----
    PhotoView* photoView() const { return m_photoView; }
    FamilyDlg* familyDlg() const { return m_familyDlg; }
    PhotoOperation* photoOperation() const { return m_photoOperation; }
    ProductDlg* productDlg() const { return m_productDlg; }
    QSplitter* outerSplitter() const { return m_outerSplitter; }
    QSplitter* middleSplitter() const { return m_middleSplitter; }
    QSplitter* leftSplitter() const { return m_leftSplitter; }
    bool isFamilyShown() const { return m_familyShown; }

    // The requirement text and the template root; started by the constructor.
    void queryAllReq();
    void queryFamilyPicPath();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void receiveImage();
    void showPhoto(QStringList selectedImages);
    void showSumbitDialog(int type);
    // The products' photo lists changed: the album panel takes its uses from them.
    void updateMiddleTableImage();
    void receiveRefreshMiddleWindow(QStringList deletedImageNames);
    void receiveDeleteImage(QStringList imageList);
    void changePhotoModel(PHOTOMODEL use, int currentType, SELETYPE selType);
    void showFamilyDlg();
    void onReceiveFamilyType(int t);
    void showProduceDlg(bool isVisible);
    void showFamilyBigPic(QString& path);
    void receiveDragIndex(bool isdrag, QString& path);
    void onComparePhoto();
    void onComparePhoto(QStringList paths);
    void receiveClipChanged();
    void receiveRemarkChanged();
    // The album panel's selected names, for a drop on the products' photo list.
    QStringList sendProductMessage();
    void rightWidgetProUpdateImg(QStringList imgs);
    void OnUpdateProductThumb();
    void setLocked();
    void changeTitle();
    void queryAllReqCallBack(QNetworkReply* reply);
    void queryFamilyPicPathCallBack(QNetworkReply* reply);

private:
    bool m_familyShown = false;
    QSplitter* m_outerSplitter = nullptr;
    QSplitter* m_middleSplitter = nullptr;
    QSplitter* m_leftSplitter = nullptr;
    PhotoView* m_photoView = nullptr;
    FamilyDlg* m_familyDlg = nullptr;
    PhotoOperation* m_photoOperation = nullptr;
    ProductDlg* m_productDlg = nullptr;
    // The close was answered 是 and waits for the photo saves still under way.
    bool m_closeWaits = false;
    bool m_closeAnswered = false;
};
