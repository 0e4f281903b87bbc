// An order opened while the service failed to answer for its products (ordergoods): the
// workspace shows this order's album with no uses and an empty products panel, never what
// an order opened before left behind. Until the products are known, a photo cannot be
// rejected (Delete, a drop on 汰片) and no submit goes. 刷新 asks for the products again
// with the album; so does opening the order again. Then this order's uses show and a used
// photo is refused as always.
#include "boxrecorder.h"
#include "config.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "standinfixture.h"
#include "submitform.h"
#include "workspace/photooperation.h"
#include "workspace/selectphotoview.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include <memory>

using standin::Reply;

namespace {

// DSC_0008 is used by the sample order's products, six times over.
const QString kUsedPhoto = QStringLiteral("DSC_0008.jpg");
// The photos the sample order's products use; the order opened before (DD20240002) uses
// DSC_0001 to DSC_0003.
const QStringList kUsed{"DSC_0001.jpg", "DSC_0002.jpg", "DSC_0005.jpg", "DSC_0006.jpg",
                        "DSC_0007.jpg", "DSC_0008.jpg", "DSC_0009.jpg"};

// The finished photos the album panel shows with a use text, by name.
QStringList usedInAlbum() {
    QStringList used;
    for (const Image& photo : ImageData::getInstance()->getSeleImages()) {
        if (photo.isUsedByProduct())
            used << photo.getName();
    }
    used.sort();
    return used;
}

}  // namespace

class TestWorkspaceOpening : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void productsFailedAtOpening_data();
    void productsFailedAtOpening();

private:
    // Opens the workspace of the order in Config, shown maximized and deleted on close,
    // and waits until its album is shown and its products, asked after the askedBefore
    // earlier requests for products, have been answered.
    SelectPhotoView* openWorkspace(int askedBefore);
    // Selects name in the album panel and presses Delete; then drops the selection on 汰片.
    void rejectBothWays(PhotoOperation* album, const QString& name);

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<SelectPhotoView> m_workspace;
};

void TestWorkspaceOpening::init() {
    QVERIFY(openSampleSession(m_service, m_boxes, true));
    Config::isLocked = false;
}

void TestWorkspaceOpening::cleanup() {
    closeSampleWorkspace(m_workspace, m_service, m_boxes);
}

SelectPhotoView* TestWorkspaceOpening::openWorkspace(int askedBefore) {
    auto* workspace = new SelectPhotoView(nullptr);
    workspace->setAttribute(Qt::WA_DeleteOnClose);
    workspace->showMaximized();
    const bool loaded = QTest::qWaitFor(
        [&]() {
            return workspace->photoOperation()->tableModel()->rowCount() > 0 &&
                   !OrderPaths::orderBase().isEmpty() &&
                   (*m_service)->requests("ordergoods").size() > askedBefore &&
                   workspace->productDlg()->findChildren<QNetworkReply*>().isEmpty();
        },
        kHangLimitMs);
    if (!loaded) {
        delete workspace;
        return nullptr;
    }
    return workspace;
}

void TestWorkspaceOpening::rejectBothWays(PhotoOperation* album, const QString& name) {
    const int row = [&]() {
        for (int r = 0; r < album->tableModel()->rowCount(); ++r) {
            if (album->tableModel()->item(r, 0)->text() == name)
                return r;
        }
        return -1;
    }();
    QVERIFY2(row >= 0, qPrintable(name));
    album->tableView()->clearSelection();
    album->tableView()->selectionModel()->select(album->tableModel()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QTest::keyClick(album, Qt::Key_Delete);
    album->dropButtonSlot(ToDeleted);
}

void TestWorkspaceOpening::productsFailedAtOpening_data() {
    QTest::addColumn<bool>("orderBefore");  // DD20240002 was open before, and closed
    QTest::addColumn<QString>("failure");   // how ordergoods failed: an HTTP status or "cut"
    QTest::addColumn<bool>("reopen");       // recovered by opening again instead of 刷新
    QTest::newRow("first order, 503, 刷新") << false << "503" << false;
    QTest::newRow("after another order, 503, 刷新") << true << "503" << false;
    QTest::newRow("after another order, connection cut, 刷新") << true << "cut" << false;
    QTest::newRow("first order, 503, opened again") << false << "503" << true;
    QTest::newRow("after another order, 503, opened again") << true << "503" << true;
}

void TestWorkspaceOpening::productsFailedAtOpening() {
    QFETCH(bool, orderBefore);
    QFETCH(QString, failure);
    QFETCH(bool, reopen);

    if (orderBefore) {
        // DD20240002, viewed and closed: its products use DSC_0001 to DSC_0003.
        Config::orderPhotoId = "88002";
        Config::orderSampleInfoId = "178002";
        QPointer<SelectPhotoView> before = openSampleWorkspace();
        QVERIFY(before);
        QVERIFY(!usedInAlbum().isEmpty());
        delete before.data();
        Config::orderPhotoId = "88001";
        Config::orderSampleInfoId = "178001";
    }

    (*m_service)
        ->script("order", "ordergoods",
                 failure == "cut" ? Reply::closed() : Reply::httpError(failure.toInt()));
    const int asked = (*m_service)->requests("ordergoods").size();
    m_workspace = openWorkspace(asked);
    QVERIFY(m_workspace);
    PhotoOperation* album = m_workspace->photoOperation();
    ProductDlg* products = m_workspace->productDlg();
    QTRY_COMPARE(album->tableModel()->rowCount(), 10);
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY2(m_boxes->last().text.startsWith("网络请求错误"), qPrintable(m_boxes->last().text));
    m_boxes->clear();

    // Nothing of the order before; no use at all, and the uses unknown.
    QCOMPARE(products->model()->rowCount(), 0);
    QVERIFY(ProductData::m_products.isEmpty());
    QCOMPARE(usedInAlbum(), QStringList());
    const QString order = OrderPaths::orderBase();
    const int movesBefore = (*m_service)->requests("putMoveImg").size();
    rejectBothWays(album, kUsedPhoto);
    QCOMPARE(m_boxes->texts(), (QStringList{ProductData::unknownUsesText(), ProductData::unknownUsesText()}));
    QVERIFY(QFileInfo(order + "成品/" + kUsedPhoto).isFile());
    QVERIFY(!QFileInfo(order + "汰片/" + kUsedPhoto).exists());
    QCOMPARE((*m_service)->requests("putMoveImg").size(), movesBefore);
    m_boxes->clear();

    // No submit either: the stock check that begins it is never asked.
    QMetaObject::invokeMethod(products, "on_submitButton_clicked");
    QCOMPARE(m_boxes->texts(), QStringList{ProductData::unknownProductsSubmitText()});
    QCOMPARE((*m_service)->requests("checkstock").size(), 0);
    QVERIFY(products->findChild<QPushButton*>("submitButton")->isEnabled());
    m_boxes->clear();

    if (reopen) {
        delete m_workspace.data();
        m_workspace = openWorkspace(asked + 1);
        QVERIFY(m_workspace);
        album = m_workspace->photoOperation();
        products = m_workspace->productDlg();
    } else {
        QPushButton* refresh = album->button(QStringLiteral("刷新"));
        QVERIFY(refresh);
        refresh->click();
        QTRY_COMPARE((*m_service)->requests("ordergoods").size(), asked + 2);
    }
    // This order's products and uses.
    QTRY_VERIFY(products->model()->rowCount() > 0);
    QCOMPARE((*m_service)->requests("ordergoods").last().field("order_photo_id"), QString("88001"));
    QTRY_COMPARE(usedInAlbum(), kUsed);
    QTRY_COMPARE(album->tableModel()->rowCount(), 10);
    rejectBothWays(album, kUsedPhoto);
    QCOMPARE(m_boxes->texts(), (QStringList{"照片已经被使用，不能删除！", "照片已经被使用，不能删除！"}));
    QVERIFY(QFileInfo(order + "成品/" + kUsedPhoto).isFile());
}

QTEST_MAIN(TestWorkspaceOpening)
#include "tst_workspaceopening.moc"
