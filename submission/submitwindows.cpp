#include "products/submitwindows.h"

#include "products/productdlg.h"
#include "submission/SubmitandPrint.h"
#include "submission/uploadphotolistdialog.h"

QDialog* makeUploadList(ProductDlg* panel) {
    auto* list = new UploadPhotoListDialog(nullptr);
    QObject::connect(list, &UploadPhotoListDialog::upLoadSuccess, panel, &ProductDlg::uploadSuccessedSlot);
    return list;
}

QDialog* makeSubmitForm(ProductDlg* panel) {
    auto* form = new SubmitandPrint(nullptr);
    QObject::connect(form, &SubmitandPrint::sendSetLocked, panel, &ProductDlg::onSetLocked);
    QObject::connect(form, &SubmitandPrint::rejectedPhotosRemoved, panel, &ProductDlg::rejectedPhotosRemoved);
    // Its delivery setting changed the products' 快递: the panel shows the service's list again.
    QObject::connect(form, &SubmitandPrint::deliveryChanged, panel, &ProductDlg::queryProducts);
    return form;
}
