/*
 * Sets up and tears down what the window tests share: the caller owns the two objects, while the
 * user and order ids go into the global Config and stay there after closing.
 */
#include "samplesession.h"

#include "boxrecorder.h"
#include "config.h"
#include "session.h"
#include "standinfixture.h"

bool openSampleSession(std::unique_ptr<StandInFixture>& service, std::unique_ptr<BoxRecorder>& boxes,
                       bool withStudio, const SampleOrder& order) {
    // With a fixture already in service, the new one is built before the old is destroyed.
    service.reset(new StandInFixture(withStudio));
    boxes.reset(new BoxRecorder);
    signInSampleUser();
    if (!order.photoId.isEmpty())
        Config::orderPhotoId = order.photoId;
    if (!order.sampleInfoId.isEmpty())
        Config::orderSampleInfoId = order.sampleInfoId;
    if (!order.orderId.isEmpty())
        Config::orderId = order.orderId;
    return service->isRunning();
}

void closeSampleSession(std::unique_ptr<StandInFixture>& service, std::unique_ptr<BoxRecorder>& boxes) {
    service.reset();
    boxes.reset();
}
