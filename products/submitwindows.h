// The windows the products panel hands the open order on to once its stock check
// passed: the photo upload list and the submit form. The submission folder defines
// these functions, so the panel names no class of it. Each window is made without a
// parent and already wired to the panel; the panel sets its size, modality and
// lifetime and shows it.
#pragma once

class ProductDlg;
class QDialog;
class QWidget;

// The upload list; its upLoadSuccess() reaches ProductDlg::uploadSuccessedSlot.
QDialog* makeUploadList(ProductDlg* panel);
// The submit form; its sendSetLocked() reaches ProductDlg::onSetLocked, its
// rejectedPhotosRemoved() is passed on as the panel's own signal, and its
// deliveryChanged() reloads the panel's products. The panel owns each submit the form
// starts: the submit outlives the form and, once the form has closed, tells the panel
// the lock and the removal itself.
QDialog* makeSubmitForm(ProductDlg* panel);
// While a submit is still out (its answer, the order's lock, the removal of the rejected
// photos or the sheet not yet done): a box on parent says so and true is returned. The
// workspace stays open meanwhile, since its products panel owns the submit.
bool submitRefusesClose(QWidget* parent);
