// One order of the order search: the values the client shows in the order table and
// copies into Config when the order is opened.
#pragma once

#include <QJsonObject>
#include <QString>

class OrderRecord {
public:
    bool islock = false;
    QString order_photo_id;
    QString orderid;
    QString servicetimes;
    QString storesname;
    QString customerName;  // the non-empty ones of "bname", "wname", "mname" joined by "-"
    QString phone;         // "mphone", "/" and "wphone" when both are given, else the one given
    QString comboid;
    QString order_price;
    QString role1;
    QString role2;
    QString shotdate;
    QString orderpayforkey;
    QString ishavepinguan;  // "1": the order needs quality control
    QString pinguanfinish;  // "0": quality control not done yet
    QString role8;
    QString role9;
    QString role7;
    QString role10;
    QString phototype;
    QString imagebooktime;
    QString sampletime;
    QString sampledate;
    QString role12finish;
    QString role12;
    QString order_sample_infoid;

    // Reads one element of the order search reply; every key is read as a JSON string
    // (a missing key or another JSON type gives the empty text).
    static OrderRecord fromJson(const QJsonObject& order);

    // An order that needs quality control and has not passed it yet cannot be opened.
    bool awaitsQualityControl() const;
};
