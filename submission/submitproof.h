// Whether a submit whose answer was lost reached the service, told by what the submit
// itself writes into its order: the consultant ("role12") and the day the selection was
// done ("role12finish"). Both readings, the one taken right before the submit leaves and
// the one after its answer was lost, come from the order search, so like is compared
// with like. The order's lock tells nothing here: anyone with the right sets it with one
// click in the search window, on any machine. Widget-free.
#pragma once

#include <QJsonObject>
#include <QString>

namespace SubmitProof {

// An order's submit marks as one reading found them; known is false when there was no
// reading to take them from.
struct Marks {
    bool known = false;
    QString role12;
    QString role12finish;
};

// The marks of the order with this order_photo_id in an order search answer; unknown
// when the answer does not list that order.
Marks marksOf(const QJsonObject& searchAnswer, const QString& orderPhotoId);

enum class Verdict {
    Done,     // the submit's marks are there now and were not before
    NotDone,  // the order is readable, unlocked, and its marks are as before
    Unknown,  // anything else: no reading before or after, the order not listed, or
              // locked without marks of this submit
};

// The verdict on a submit from the order's marks read right before it left and the
// order search answer read after its answer was lost. A mark counts when it is set now
// and differs from before: "role12finish" empty before or another day, "role12" empty
// before or another consultant.
Verdict verdictOf(const Marks& before, const QJsonObject& searchAnswer, const QString& orderPhotoId);

}  // namespace SubmitProof
