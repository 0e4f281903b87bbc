/*
 * Holds one golden field list for the selection submit and derives variants from it by key, so a
 * test names only the fields in which its form differs. Replacements are made before drops, so a
 * key named in both ends up gone.
 */
#include "submitgolden.h"

#include <algorithm>

namespace golden {

namespace {
// The key ends at the first '=': "a=b=c" has the key a, and a field without '=' is its own key.
QString keyOf(const QString& field) {
    return field.section(QLatin1Char('='), 0, 0);
}
}  // namespace

QStringList selectionSubmit() {
    // The values stand decoded: the '&' inside finalpicpaths would be ambiguous if the fields were
    // joined.
    return QStringList{
        "token=TK",
        "order_photo_id=9001",
        "shopid=12",
        "morephotonumber=8",
        "activenumber=10",
        "freephotonumber1=1",
        "freephotonumber2=2",
        "freephotonumber3=3",
        "buynumber=5",
        "yqnumber=6",
        "designnum=4",
        "companyid=301",
        "uid=5501",
        "order_sample_infoid=7001",
        "lastpic=40",
        "lastrepairpic=12",
        "getphotodate=2024-06-20",
        "getphotoareaid=12",
        "t_movie_time=2024-06-08",
        "CompareDate=2024-06-05",
        "kanbanareaid=22",
        "checktruing=2024-06-07",
        "kanjingxiuareaid=31",
        "type=0",
        "isurgentphoto=1",
        "good_type=3",
        "islook_effect=2",
        "kjxway=1",
        "isems=0",
        "finalpicpaths=a&b+c.jpg,婚纱.jpg",
        "finalpicnum=2",
        "deletepicpaths=c.jpg",
        "deletepicnum=1",
        "twosales=1200.50",
        "one_price=800.00",
        "two_price=400.50",
        "role12=5502",
        "fwqlc_num=2",
    };
}

QStringList edited(QStringList body, const QStringList& replaced, const QStringList& dropped,
                   QStringList* missing) {
    for (const QString& pair : replaced) {
        bool found = false;
        // Goes on after a match, so a key held twice has both fields replaced.
        for (QString& field : body) {
            if (keyOf(field) == keyOf(pair)) {
                field = pair;
                found = true;
            }
        }
        if (!found && missing)
            *missing << keyOf(pair);
    }
    for (const QString& key : dropped)
        body.erase(std::remove_if(body.begin(), body.end(),
                                  [&key](const QString& field) { return keyOf(field) == key; }),
                   body.end());
    return body;
}

}  // namespace golden
