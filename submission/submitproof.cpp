/*
 * Decides from an order's two submit marks, as read before and after, whether a submit arrived: a
 * mark that is filled and changed proves it.
 */
#include "submitproof.h"

#include "signin/ordersearchbody.h"

namespace SubmitProof {

Marks marksOf(const QJsonObject& searchAnswer, const QString& orderPhotoId) {
    Marks marks;
    OrderRecord record;
    if (!OrderSearch::recordOf(searchAnswer, orderPhotoId, &record))
        return marks;
    marks.known = true;
    marks.role12 = record.role12;
    marks.role12finish = record.role12finish;
    return marks;
}

Verdict verdictOf(const Marks& before, const QJsonObject& searchAnswer, const QString& orderPhotoId) {
    OrderRecord record;
    if (!before.known || !OrderSearch::recordOf(searchAnswer, orderPhotoId, &record))
        return Verdict::Unknown;
    // With role12 "7" both times, and role12finish empty before and filled now, finishSet alone
    // gives Done. A mark emptied since then proves nothing.
    const bool finishSet = !record.role12finish.isEmpty() && record.role12finish != before.role12finish;
    const bool consultantSet = !record.role12.isEmpty() && record.role12 != before.role12;
    if (finishSet || consultantSet)
        return Verdict::Done;
    // A submit the service took locks the order: unlocked and unmarked, it was not taken.
    return record.islock ? Verdict::Unknown : Verdict::NotDone;
}

}  // namespace SubmitProof
