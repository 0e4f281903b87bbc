// The set-up the window tests share before each case: the stand-in started, the message
// boxes scripted and recorded, the sample user signed in and one of the sample studio's
// orders open.
#pragma once

#include <QString>

#include <memory>

class BoxRecorder;
class StandInFixture;

// The ids of the order a test works on (Config::orderPhotoId, orderSampleInfoId and
// orderId). An empty id leaves that member as it is; SampleOrder() opens no order.
struct SampleOrder {
    QString photoId;
    QString sampleInfoId;
    QString orderId;
};

// The sample studio's order: photo id 88001, sample-info id 178001.
inline SampleOrder sampleOrder() {
    return SampleOrder{QStringLiteral("88001"), QStringLiteral("178001"), QString()};
}

// The same with its order id, 158001, for the requests that carry it.
inline SampleOrder sampleOrderWithId() {
    return SampleOrder{QStringLiteral("88001"), QStringLiteral("178001"), QStringLiteral("158001")};
}

// Starts a fresh stand-in (with the sample studio's answers when withStudio), a fresh box
// recorder, signs the sample user in (signInSampleUser) and opens the order. The client's
// URLs carry Config::token as it is now: set the token first. False when the stand-in
// could not start.
bool openSampleSession(std::unique_ptr<StandInFixture>& service, std::unique_ptr<BoxRecorder>& boxes,
                       bool withStudio, const SampleOrder& order = sampleOrder());

// Stops the stand-in, then lets the real boxes back.
void closeSampleSession(std::unique_ptr<StandInFixture>& service, std::unique_ptr<BoxRecorder>& boxes);
