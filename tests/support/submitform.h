// The workspace of the sample order and the submit form its products panel opens, as the
// submit tests start from them.
#pragma once

#include <memory>

class BoxRecorder;
class SelectPhotoView;
class StandInFixture;
class SubmitandPrint;

// The workspace of the open sample order, shown maximized and deleted on close, once its
// photos, its products and its folder have loaded; null when they did not.
SelectPhotoView* openSampleWorkspace();

// The submit form as the products panel of workspace opens it, loaded and filled so its
// checks pass, with 快递 chosen when express (as the order's detail would choose it,
// without opening the delivery setting); null when no single form opened and loaded.
SubmitandPrint* openFilledSubmitForm(SelectPhotoView* workspace, bool express);

// Deletes the sheets, the submit forms, the order searches and workspace, then closes
// the sample session (closeSampleSession) and forgets the products and the lock.
void closeSampleWorkspace(SelectPhotoView* workspace, std::unique_ptr<StandInFixture>& service,
                          std::unique_ptr<BoxRecorder>& boxes);
