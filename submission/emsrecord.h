// The customer and delivery data of the express-fee sheet, as the submit flow writes
// it from the order's express-data reply. A plain value record of texts.
#pragma once

#include <QString>

struct EmsRecord {
    QString customerNames;   // the woman's name, " / ", the man's name
    QString customerPhones;  // the woman's phone, " / ", the man's phone
    // Delivery date of the ordinary items as the service sends it; "" and
    // "1970-01-01" both mean no date.
    QString getgooddate;
    // The order's delivery address ("orderaddress" of the reply). The sheet prints the
    // address of each product instead; these are kept for the window that shows them.
    QString address;
    QString postcode;
    QString provincename;
    QString cityname;
    QString countyname;
};
