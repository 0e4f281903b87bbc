/*
 * Turns one JSON order into a flat record of texts, merging the name and phone keys for display,
 * and decides from two of those texts whether the order is still held back.
 */
#include "orderrecord.h"

#include "jsonfield.h"

#include <QStringList>

OrderRecord OrderRecord::fromJson(const QJsonObject& order) {
    const auto text = [&order](const char* key) { return JsonField::text(order, key); };
    OrderRecord r;
    // Any text but "1", the empty one of a missing key included, reads as unlocked.
    r.islock = text("islock") == QLatin1String("1");
    r.order_photo_id = text("order_photo_id");
    r.orderid = text("orderid");
    r.servicetimes = text("servicetimes");
    r.storesname = text("storesname");

    QStringList names;
    // The order of the keys is the order shown: "A", empty and "C" give "A-C", with no doubled
    // dash.
    for (const char* key : {"bname", "wname", "mname"}) {
        const QString name = text(key);
        if (!name.isEmpty())
            names << name;
    }
    r.customerName = names.join(QLatin1Char('-'));

    const QString mphone = text("mphone");
    const QString wphone = text("wphone");
    // With both numbers empty this branch copies the empty wphone, so no lone "/" appears.
    if (mphone.isEmpty())
        r.phone = wphone;
    else if (wphone.isEmpty())
        r.phone = mphone;
    else
        r.phone = mphone + QLatin1Char('/') + wphone;

    r.comboid = text("comboid");
    r.order_price = text("order_price");
    r.role1 = text("role1");
    r.role2 = text("role2");
    r.shotdate = text("shotdate");
    r.orderpayforkey = text("orderpayforkey");
    r.ishavepinguan = text("ishavepinguan");
    r.pinguanfinish = text("pinguanfinish");
    r.role8 = text("role8");
    r.role9 = text("role9");
    r.role7 = text("role7");
    r.role10 = text("role10");
    r.phototype = text("phototype");
    r.imagebooktime = text("imagebooktime");
    r.sampletime = text("sampletime");
    r.sampledate = text("sampledate");
    r.role12finish = text("role12finish");
    r.role12 = text("role12");
    r.order_sample_infoid = text("order_sample_infoid");
    return r;
}

// Both texts must match exactly: an order whose reply lacks pinguanfinish holds an empty text and
// is not held back.
bool OrderRecord::awaitsQualityControl() const {
    return ishavepinguan == QLatin1String("1") && pinguanfinish == QLatin1String("0");
}
