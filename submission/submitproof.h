// Whether a submit whose answer was lost reached the service, told by what the submit
// itself writes into its order: the consultant ("role12") and the day the selection was
// done ("role12finish"). The order's lock tells nothing here: anyone with the right sets
// it with one click in the search window, on any machine. Widget-free.
#pragma once

#include "signin/orderrecord.h"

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

// The marks of an order search record.
Marks marksOf(const OrderRecord& record);
// The marks of the "order" object of an order detail answer; unknown unless it holds
// "role12finish" and "role12" as texts (an order detail that leaves them out says
// nothing about them).
Marks marksOfDetail(const QJsonObject& order);

enum class Verdict {
    Done,     // the submit's marks are there now and were not before
    NotDone,  // the order is readable, unlocked, and its marks are as before
    Unknown,  // anything else: no reading before or after, the order not listed, or
              // locked without marks of this submit
};

// The verdict on a submit that sent sentRole12 as its consultant, from the order's marks
// before it left and the order search answer read after its answer was lost. A mark
// counts when it is set now and was empty before, when "role12finish" holds another day
// than before, or when "role12" now equals what the submit sent and did not before.
Verdict verdictOf(const Marks& before, const QJsonObject& searchAnswer, const QString& orderPhotoId,
                  const QString& sentRole12);

}  // namespace SubmitProof
