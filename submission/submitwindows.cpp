#include "products/submitwindows.h"

#include "products/productdlg.h"
#include "submission/SubmitandPrint.h"
#include "submission/submitrun.h"
#include "submission/uploadphotolistdialog.h"

#include <QPointer>

QDialog* makeUploadList(ProductDlg* panel) {
    auto* list = new UploadPhotoListDialog(nullptr);
    QObject::connect(list, &UploadPhotoListDialog::upLoadSuccess, panel, &ProductDlg::uploadSuccessedSlot);
    return list;
}

QDialog* makeSubmitForm(ProductDlg* panel) {
    auto* form = new SubmitandPrint(nullptr);
    QObject::connect(form, &SubmitandPrint::sendSetLocked, panel, &ProductDlg::onSetLocked);
    QObject::connect(form, &SubmitandPrint::rejectedPhotosRemoved, panel, &ProductDlg::rejectedPhotosRemoved);
    // A submit outlives its form: the panel owns its run, which finishes locking the order,
    // removing the rejected photos and opening the sheet also once the form has closed.
    // The form passes the run's news on while it is open, the run itself afterwards.
    QObject::connect(form, &SubmitandPrint::submitStarted, panel, [panel, form](SubmitRun* run) {
        run->setParent(panel);
        const QPointer<SubmitandPrint> open(form);
        QObject::connect(run, &SubmitRun::sendSetLocked, panel, [panel, open]() {
            if (!open)
                panel->onSetLocked();
        });
        QObject::connect(run, &SubmitRun::rejectedPhotosRemoved, panel, [panel, open]() {
            if (!open)
                emit panel->rejectedPhotosRemoved();
        });
    });
    // Its delivery setting changed the products' 快递: the panel shows the service's list again.
    QObject::connect(form, &SubmitandPrint::deliveryChanged, panel, &ProductDlg::queryProducts);
    return form;
}

bool submitRefusesClose(QWidget* parent) {
    return SubmitRun::refusedWhileUnderWay(parent, true);
}
