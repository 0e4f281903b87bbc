// Sample answers of a busy studio's service, shared by the tests and the benches that
// measure the same windows: a long order search and an order of very many photos.
#pragma once

#include <QByteArray>
#include <QJsonObject>

namespace studiodata {

// A studio's order as the search lists it: its own number, ids, customer and phone;
// shop, staff, dates and slots from the studio's few.
QJsonObject order(int i);

// The photo information of an order of count photos: one record per photo that tells
// nothing but its name (p0.jpg, p1.jpg, …), then one crop record of b.jpg.
QByteArray photoRecords(int count);

}  // namespace studiodata
