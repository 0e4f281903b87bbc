// The express-fee sheet's values as the "快递单" flow reads them from the sheet-data
// reply (printems), ready to be handed to the sheet window.
#pragma once

#include "submission/emsrecord.h"

#include <QJsonObject>
#include <QString>

struct ExpressSheetValues {
    QString selectername;    // "selectername"
    QString selecterphon;    // "selecterphon"
    QString emsdescr;        // "emsdescr"
    QString orderpayforkey;  // "orderpayforkey" of "order"
    QString comboname;       // "comboname" of "order"
    QString servicetimes;    // "servicetimes" of "order"
    // The customers ("wname / mname", "wphone / mphone" of "order", the woman's first),
    // the address of "orderaddress" and the delivery date of the last "ordergoods" entry.
    EmsRecord info;
    // "ordergoods" lists at least one entry; without any no sheet opens, only the
    // notice "没有查询到任何产品".
    bool hasGoods = false;
};

namespace ExpressSheetData {

// The sheet's values from the sheet-data reply. Every value is read as a JSON string
// (missing or of another type: empty). The record starts from start, so a reply
// without "ordergoods" entries leaves its delivery date as it was; with entries, the
// last entry's "getgooddate" is the one kept.
ExpressSheetValues read(const QJsonObject& reply, const EmsRecord& start = EmsRecord());

}  // namespace ExpressSheetData
