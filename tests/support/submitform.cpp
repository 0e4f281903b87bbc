/*
 * Opens the sample order's workspace, fills the submit form it leads to, and takes both down
 * again. A caller passes the workspace from openSampleWorkspace to openFilledSubmitForm and ends
 * with closeSampleWorkspace. Loading runs through the event loop, so both openers wait up to
 * kHangLimitMs for its results and give null otherwise.
 */
#include "submitform.h"

#include "boxrecorder.h"
#include "config.h"
#include "hanglimit.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/printemsinfo.h"
#include "submission/webviewwindow.h"
#include "workspace/photooperation.h"
#include "workspace/selectphotoview.h"

#include <QLineEdit>
#include <QNetworkReply>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QtTest>

#include <utility>

SelectPhotoView* openSampleWorkspace() {
    auto* workspace = new SelectPhotoView(nullptr);
    workspace->setAttribute(Qt::WA_DeleteOnClose);
    workspace->showMaximized();
    ProductDlg* products = workspace->productDlg();
    const bool loaded = QTest::qWaitFor(
        [&]() {
            return workspace->photoOperation()->tableModel()->rowCount() > 0 &&
                   products->model()->rowCount() > 0 && !OrderPaths::orderBase().isEmpty();
        },
        kHangLimitMs);
    // The caller gets no pointer to close the window by, so it goes here.
    if (!loaded) {
        delete workspace;
        return nullptr;
    }
    return workspace;
}

SubmitandPrint* openFilledSubmitForm(SelectPhotoView* workspace, bool express) {
    workspace->productDlg()->uploadSuccessedSlot();
    const QList<SubmitandPrint*> forms = topLevels<SubmitandPrint>();
    if (forms.size() != 1)
        return nullptr;
    SubmitandPrint* form = forms.first();
    // No reply left below the form is taken as loaded; an answer still to come could overwrite the
    // text typed next.
    if (!QTest::qWaitFor([form]() { return form->findChildren<QNetworkReply*>().isEmpty(); }, kHangLimitMs))
        return nullptr;
    // The two part prices add up to the first: 200.2 + 100.3 = 300.5.
    const QList<std::pair<const char*, const char*>> typed{
        {"buyBoardLineEdit", "2"},       {"yangQianLineEd", "1"},  {"originPhotoNum", "0"},
        {"bcxppirce_lineEdit", "300.5"}, {"le_dxppirce", "200.2"}, {"le_fgpirce", "100.3"}};
    for (const auto& field : typed)
        form->findChild<QLineEdit*>(field.first)->setText(field.second);
    if (express)
        form->findChild<QRadioButton*>("radioButton_isEMS")->setChecked(true);
    return form;
}

void closeSampleWorkspace(SelectPhotoView* workspace, std::unique_ptr<StandInFixture>& service,
                          std::unique_ptr<BoxRecorder>& boxes) {
    // Each kind is listed only after the kind before it is gone, so a window deleted along with
    // another is not deleted twice.
    for (WebViewWindow* w : topLevels<WebViewWindow>())
        delete w;
    for (PrintEmsInfo* w : topLevels<PrintEmsInfo>())
        delete w;
    for (SubmitandPrint* w : topLevels<SubmitandPrint>())
        delete w;
    for (SearchOrder* w : topLevels<SearchOrder>())
        delete w;
    delete workspace;
    // Runs the deletions still queued before the session closes.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeSampleSession(service, boxes);
    ProductData::m_products.clear();
    ProductData::m_submitProducts.clear();
    Config::isLocked = false;
}
