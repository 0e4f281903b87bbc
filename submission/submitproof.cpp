#include "submitproof.h"

#include "signin/ordersearchbody.h"

namespace SubmitProof {

Marks marksOf(const OrderRecord& record) {
    Marks marks;
    marks.known = true;
    marks.role12 = record.role12;
    marks.role12finish = record.role12finish;
    return marks;
}

Marks marksOfDetail(const QJsonObject& order) {
    const QJsonValue role12 = order.value(QStringLiteral("role12"));
    const QJsonValue finish = order.value(QStringLiteral("role12finish"));
    Marks marks;
    if (!role12.isString() || !finish.isString())
        return marks;
    marks.known = true;
    marks.role12 = role12.toString();
    marks.role12finish = finish.toString();
    return marks;
}

Verdict verdictOf(const Marks& before, const QJsonObject& searchAnswer, const QString& orderPhotoId,
                  const QString& sentRole12) {
    OrderRecord record;
    if (!before.known || !OrderSearch::recordOf(searchAnswer, orderPhotoId, &record))
        return Verdict::Unknown;
    const Marks after = marksOf(record);
    const bool finishSet = !after.role12finish.isEmpty() && after.role12finish != before.role12finish;
    // "0" is the submit's "请选择": it names no consultant to look for.
    const bool consultantNamed = !sentRole12.isEmpty() && sentRole12 != QLatin1String("0");
    const bool consultantSet = (!after.role12.isEmpty() && before.role12.isEmpty()) ||
                               (consultantNamed && after.role12 == sentRole12 && before.role12 != sentRole12);
    if (finishSet || consultantSet)
        return Verdict::Done;
    // A submit the service took locks the order: unlocked and unmarked, it was not taken.
    return record.islock ? Verdict::Unknown : Verdict::NotDone;
}

}  // namespace SubmitProof
