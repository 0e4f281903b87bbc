#include "selectphotoview.h"

#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "imagedata.h"
#include "logging.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "ownedwindow.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "products/submitwindows.h"
#include "selectfamilytypedialog.h"
#include "serverpath.h"
#include "signin/searchorder.h"
#include "unfinishedwork.h"
#include "useraction.h"
#include "viewmode.h"
#include "workspace/familydlg.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/turnrecords.h"

#include <QCloseEvent>
#include <QDebug>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QSplitter>

#include <utility>

SelectPhotoView::SelectPhotoView(QWidget* parent) : QMainWindow(parent) {
    // A locked order opens for viewing only; the panes themselves block the editing.
    if (Config::isLocked)
        MsgBox::information(nullptr, QStringLiteral("警告"),
                            QStringLiteral("该订单已锁定，仅能查看选片结果，如需修改请先解锁"),
                            QMessageBox::Yes, QMessageBox::Yes);

    // The panes' loads and the order's own go out together: one opening, whose failure
    // is told once.
    const Net::UserAction opening;

    m_outerSplitter = new QSplitter(Qt::Horizontal, this);
    m_outerSplitter->setHandleWidth(0);
    m_outerSplitter->setChildrenCollapsible(false);
    m_outerSplitter->setOpaqueResize(false);
    m_outerSplitter->setStyleSheet(QStringLiteral("QSplitter::handle {background-color: #777777;}"));

    m_middleSplitter = new QSplitter(Qt::Horizontal, this);
    m_middleSplitter->setHandleWidth(2);
    m_middleSplitter->setOpaqueResize(false);
    m_middleSplitter->setStyleSheet(
        QStringLiteral("QSplitter::handle {background-color: #777777; margin-right:6px;}"));

    m_leftSplitter = new QSplitter(Qt::Vertical);
    m_leftSplitter->setHandleWidth(0);
    m_leftSplitter->setOpaqueResize(false);
    m_leftSplitter->setStyleSheet(QStringLiteral("QSplitter::handle { background-color: #777777; }"));

    // The products panel starts loading the order's products and the album panel the
    // finished album as they are built.
    // Nothing of the order open before stays: its products, texts and uses are this
    // order's answers or nothing.
    ProductData::beginOrder();
    m_productDlg = new ProductDlg(this);
    m_photoView = new PhotoView(this);
    m_familyDlg = new FamilyDlg(this);
    m_photoOperation = new PhotoOperation(this);

    m_leftSplitter->addWidget(m_photoView);
    m_leftSplitter->addWidget(m_familyDlg);
    m_middleSplitter->addWidget(m_leftSplitter);
    m_middleSplitter->addWidget(m_photoOperation);
    m_outerSplitter->addWidget(m_middleSplitter);
    m_outerSplitter->addWidget(m_productDlg);
    setCentralWidget(m_outerSplitter);
    m_familyDlg->hide();
    m_productDlg->hide();

    changeTitle();

    PhotoOperation* album = m_photoOperation;
    PhotoView* view = m_photoView;
    connect(album, &PhotoOperation::sendDragMessage, this, &SelectPhotoView::receiveDragIndex);
    connect(album, &PhotoOperation::producePhoto, this, &SelectPhotoView::showProduceDlg);
    connect(album, &PhotoOperation::sendPhotoModel, this, &SelectPhotoView::changePhotoModel);
    connect(album, &PhotoOperation::SendImage, this, &SelectPhotoView::receiveImage);
    connect(album, &PhotoOperation::familyPhoto, this, &SelectPhotoView::showFamilyDlg);
    connect(album, qOverload<>(&PhotoOperation::comparePhoto), this,
            qOverload<>(&SelectPhotoView::onComparePhoto));
    connect(album, qOverload<QStringList>(&PhotoOperation::comparePhoto), this,
            qOverload<QStringList>(&SelectPhotoView::onComparePhoto));
    connect(album, &PhotoOperation::showCryPicture, this, &SelectPhotoView::showPhoto);
    connect(album, &PhotoOperation::sumbitSampleReslut, this, &SelectPhotoView::showSumbitDialog);
    connect(album, &PhotoOperation::sign_sendPhotoViewPhotoNumLabVisable, view,
            &PhotoView::slt_photoNumLabVisible);
    connect(m_familyDlg, &FamilyDlg::sendFamilyBigPicPath, this, &SelectPhotoView::showFamilyBigPic);
    connect(view, &PhotoView::sendUpdateMiddleRefresh, this, &SelectPhotoView::receiveRefreshMiddleWindow);
    connect(view, &PhotoView::sendClipChanged, this, &SelectPhotoView::receiveClipChanged);
    connect(view, &PhotoView::sendRemarkChanged, this, &SelectPhotoView::receiveRemarkChanged);
    connect(view, &PhotoView::sendDeleteImage, this, &SelectPhotoView::receiveDeleteImage);
    connect(view, &PhotoView::sendTitleChange, this, &SelectPhotoView::changeTitle);
    connect(view, &PhotoView::sendAnimalStopDeleteIMG, album, &PhotoOperation::deletePhotoSlot);
    connect(view, &PhotoView::sendUpdateRotateImg, album, &PhotoOperation::updateMiddleThumimg);
    connect(album, &PhotoOperation::reloadAsked, view, &PhotoView::reloadPictures);
    connect(album, &PhotoOperation::sendPhotoFilesRemade, view, &PhotoView::photoFilesRemade);
    connect(view, &PhotoView::sendTurnedCrops, album, &PhotoOperation::refreshWholeTable);
    connect(view, &PhotoView::updateProductThumb, this, &SelectPhotoView::OnUpdateProductThumb);
    connect(view, &PhotoView::sendUpdateThumbIconOneRefresh, album,
            &PhotoOperation::updateThumbIconOneRefresh);
    connect(view, &PhotoView::sendProAddImg, this, &SelectPhotoView::rightWidgetProUpdateImg);
    ProductDlg* products = m_productDlg;
    // A drop on the products' photo list takes the album panel's selection.
    products->setSelectionProvider([this]() { return sendProductMessage(); });
    connect(products, &ProductDlg::showImage, this, &SelectPhotoView::receiveImage);
    connect(products, &ProductDlg::updateImage, this, &SelectPhotoView::updateMiddleTableImage);
    connect(products, &ProductDlg::sendSetLocked, this, &SelectPhotoView::setLocked);
    // Rejected photos the submit removed leave the albums.
    connect(products, &ProductDlg::rejectedPhotosRemoved, album, &PhotoOperation::reloadShownAlbum);
    connect(products, &ProductDlg::changeView, album, &PhotoOperation::clickSwitchView);
    // 刷新 asks the products again with the album: an opening whose products failed to
    // load recovers without the order being opened again.
    connect(album, &PhotoOperation::reloadAsked, products, &ProductDlg::queryProducts);
    // A locked order's products take no photos from the large view.
    view->setProductAddEnabled(!Config::isLocked);

    queryAllReq();
    queryFamilyPicPath();
}

SelectPhotoView::~SelectPhotoView() {
    delete m_productDlg;
    delete m_photoView;
    delete m_familyDlg;
    delete m_photoOperation;
    delete m_leftSplitter;
    delete m_middleSplitter;
    delete m_outerSplitter;
    // The next order starts with empty albums.
    ImageData::getInstance()->clearAll();
}

// ---------------------------------------------------------------- the requests

void SelectPhotoView::queryAllReq() {
    const FormBody body = FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                                              OrderField::CompanyId, OrderField::OrderSampleInfoId});
    QNetworkReply* reply =
        Net::postForm(this, Config::urlGetOrderDescr, body, "orderDesc url:", "orderDesc paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryAllReqCallBack(reply); });
}

void SelectPhotoView::queryAllReqCallBack(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError)
        qCDebug(lcWorkspace) << "error" << reply->error();
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("查询产品信息错误："), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcWorkspace).noquote() << "orderDesc" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome != ReplyCheck::Ok)
        return;
    ProductData::m_orderDescr = obj.value(QStringLiteral("orderdescr")).toString();
}

void SelectPhotoView::queryFamilyPicPath() {
    const FormBody body = FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::CompanyId,
                                              OrderField::OrderPhotoId, OrderField::OrderSampleInfoId});
    QNetworkReply* reply =
        Net::postForm(this, Config::urlSystemGetPicPath, body, "homePath url:", "homePath paras:");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryFamilyPicPathCallBack(reply); });
}

void SelectPhotoView::queryFamilyPicPathCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome =
        ReplyCheck::check(reply, QStringLiteral("查询家居模板路径错误："), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcWorkspace) << "familyobj" << obj;
    if (outcome != ReplyCheck::Ok)
        return;
    // The root comes as the service stores it, possibly a Windows path; an empty root
    // is refused and the templates keep the root they had.
    const QString served = obj.value(QStringLiteral("homepicpath")).toString();
    if (!OrderPaths::setTemplateBase(ServerPath::toLocal(served)))
        qCDebug(lcWorkspace) << "no template root in the reply:" << served;
}

// ---------------------------------------------------------------- title and keys

QString SelectPhotoView::titleFor(int viewMode) {
    return ViewModes::windowTitle(viewMode);
}

void SelectPhotoView::changeTitle() {
    setWindowTitle(titleFor(g_viewMode));
}

void SelectPhotoView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_F1:
            m_photoOperation->clickRawPhoto();
            break;
        case Qt::Key_F2:
            m_photoOperation->clickFinePhoto();
            break;
        case Qt::Key_F3:
            m_photoOperation->clickDeletePhoto();
            break;
        case Qt::Key_F11:
            m_photoOperation->clickSwitchView();
            break;
        case Qt::Key_F12:
            Config::cyclePhotoSort();
            qCDebug(lcWorkspace) << "f12" << Config::getPhotoSort();
            m_photoOperation->changeAlbum(ImageData::getInstance()->getType());
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------- closing

void SelectPhotoView::closeEvent(QCloseEvent* event) {
    // A submit still out finishes first: the order's lock, the removal of its rejected
    // photos and its sheet are never left half done. The question's own event loop lets
    // a submit leave meanwhile, so the check is made again once it is answered. (A close
    // asked while a box of the close is up asks nothing more: the window system's request
    // is dropped while a modal box is up, and a call of close() returns at once while a
    // close is under way.)
    if (m_closeWaits) {
        event->ignore();
        return;
    }
    const bool answered = std::exchange(m_closeAnswered, false);
    if (submitRefusesClose(this) ||
        (!answered &&
         MsgBox::question(nullptr, QString(), QStringLiteral("确认关闭选片系统？"),
                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes) ||
        submitRefusesClose(this)) {
        event->ignore();
        return;
    }
    // Photo saves still under way (a turn being saved, the photo "全部转正" is turning,
    // crop previews) and their requests end first, with the window still open and a box
    // while that takes a moment; "全部转正" turns no further photo. Then the close goes on.
    if (UnfinishedWork::count() > 0) {
        m_photoView->turnRecords()->stopBatch();
        m_closeWaits = true;
        UnfinishedWork::whenDone(this, [this]() {
            m_closeWaits = false;
            m_closeAnswered = true;
            close();
        });
        event->ignore();
        return;
    }
    auto* search = OwnedWindow::open(new SearchOrder(nullptr), this);
    search->m_orderList = m_orderList;
    search->m_postData = m_postData;
    search->m_isRepeatSearch = true;
    search->showMaximized();
    search->repeatSearch();
    event->accept();
}

// ---------------------------------------------------------------- forwarding between the panes

void SelectPhotoView::receiveImage() {
    m_photoView->stopTimerAcitve();
    m_photoView->refreshCurrentPhoto();
}

void SelectPhotoView::showPhoto(QStringList selectedImages) {
    m_photoView->showCryLabelNew(selectedImages);
}

void SelectPhotoView::showSumbitDialog(int type) {
    m_productDlg->prepareSubmit(type);
}

void SelectPhotoView::updateMiddleTableImage() {
    m_photoOperation->updateUsesByName(ProductData::m_products);
}

void SelectPhotoView::receiveRefreshMiddleWindow(QStringList deletedImageNames) {
    qCDebug(lcWorkspace) << "刷新中部，删除一些缩略图";
    m_photoOperation->removeListItem(deletedImageNames);
    m_photoOperation->refreshWholeTable();
}

void SelectPhotoView::receiveDeleteImage(QStringList imageList) {
    m_photoOperation->removeListItem(imageList);
    m_photoOperation->refreshWholeTable();
}

void SelectPhotoView::changePhotoModel(PHOTOMODEL use, int currentType, SELETYPE selType) {
    Q_UNUSED(selType);
    m_photoView->m_currentType = currentType;
    if (use < RawModel || use > DesignRejectedModel)
        return;
    // The store's own filter is 0 after every album change, whatever the panel shows.
    ImageData::getInstance()->setType(use, SeleAll);
    m_photoView->setEditButtonsEnabled(use == FineModel);
}

void SelectPhotoView::showProduceDlg(bool isVisible) {
    if (isVisible) {
        m_productDlg->show();
        m_outerSplitter->setHandleWidth(2);
        m_outerSplitter->setStretchFactor(1, 1);
        // The pane is as wide as its product table needs, so that every column (the 打印,
        // 缩略图 and 快递 boxes among them) is on screen, as far as the large view and the
        // album panel keep their least widths.
        const int total = m_outerSplitter->width() - m_outerSplitter->handleWidth();
        const int room = total - m_middleSplitter->minimumSizeHint().width();
        const int wanted = qMin(m_productDlg->neededWidth(), room);
        if (wanted > m_outerSplitter->sizes().value(1))
            m_outerSplitter->setSizes({total - wanted, wanted});
    } else {
        m_productDlg->hide();
        m_outerSplitter->setHandleWidth(0);
    }
}

void SelectPhotoView::showFamilyDlg() {
    m_familyShown = !m_familyShown;
    if (!m_familyShown) {
        m_photoOperation->m_familyMode = false;
        m_familyDlg->hide();
        m_leftSplitter->setHandleWidth(0);
        return;
    }
    m_photoOperation->m_familyMode = true;
    auto* chooser = OwnedWindow::open(new SelectFamilyTypeDialog(nullptr), this);
    chooser->setWindowModality(Qt::ApplicationModal);
    connect(chooser, &SelectFamilyTypeDialog::sendType, this, &SelectPhotoView::onReceiveFamilyType);
    chooser->show();
}

void SelectPhotoView::onReceiveFamilyType(int t) {
    QString folder;
    if (t == 1)
        folder = OrderPaths::livingRoomTemplateDir();
    else if (t == 2)
        folder = OrderPaths::otherTemplateDir();
    else
        folder = OrderPaths::bedroomTemplateDir();
    m_familyDlg->show();
    m_leftSplitter->setHandleWidth(2);
    m_leftSplitter->setStretchFactor(1, 1);
    m_familyDlg->loadTemplates(folder);
}

void SelectPhotoView::showFamilyBigPic(QString& path) {
    m_photoView->showFamilyPic(path);
}

void SelectPhotoView::receiveDragIndex(bool isdrag, QString& path) {
    m_photoView->setFamilyImage(isdrag, path);
}

void SelectPhotoView::onComparePhoto() {
    m_photoView->startCompare();
}

void SelectPhotoView::onComparePhoto(QStringList paths) {
    m_photoView->startMultiCompare(paths);
}

void SelectPhotoView::receiveClipChanged() {
    m_photoOperation->postCurrentClipInfo();
}

void SelectPhotoView::receiveRemarkChanged() {
    const QString name = m_photoView->remarkedName();
    if (name.isEmpty())
        m_photoOperation->postCurrentRemarkInfo();
    else
        m_photoOperation->postRemarkInfo(name);
}

QStringList SelectPhotoView::sendProductMessage() {
    const QStringList names = m_photoOperation->selectedImageNames(false);
    qCDebug(lcWorkspace) << "添加到产品的图片数组" << names;
    return names;
}

void SelectPhotoView::rightWidgetProUpdateImg(QStringList imgs) {
    m_productDlg->setPicNames(imgs);
    m_productDlg->addPhotosFromView();
}

void SelectPhotoView::OnUpdateProductThumb() {
    m_productDlg->refreshList();
}

void SelectPhotoView::setLocked() {
    m_photoView->applyLockState();
    m_photoOperation->applyDragState();
    m_photoView->setProductAddEnabled(!Config::isLocked);
    m_productDlg->applyLockState();
}
