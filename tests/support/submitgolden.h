// The selection submit's body as the tests compare it: one golden list of its fields,
// "key=value" in the order sent, and the edit that gives each form its own values.
#pragma once

#include <QStringList>

namespace golden {

// The selection submit of a fully filled form (the form of the submit body's table test:
// token "TK", order 9001, sample info 7001, shop 12, company 301, staff 5501), unlocked,
// nothing urgent, both review dates set, express not chosen.
QStringList selectionSubmit();

// body with each "key=value" of replaced put in place of that key's field and every field
// of a key in dropped left out. A replaced key the body does not hold is added to missing.
QStringList edited(QStringList body, const QStringList& replaced, const QStringList& dropped = QStringList(),
                   QStringList* missing = nullptr);

}  // namespace golden
