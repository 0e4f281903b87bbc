/*
 * Builds made-up service answers from an index or a count alone, so the same argument gives the
 * same data on each run. Orders cycle through shops, staff, dates and slots by remainders, while
 * keys and phone numbers carry the index.
 */
#include "studiodata.h"

#include <QDate>
#include <QStringList>

namespace studiodata {

QJsonObject order(int i) {
    const QStringList staff{"张敏", "李强", "王芳", "赵磊", "陈静", "刘洋", "杨帆", "黄丽"};
    const QStringList times{"09:00", "11:00", "14:00", "16:00"};
    // The dates repeat after 60 orders: i = 61 gives 2024-05-02, as i = 1 does.
    const QString day = QDate(2024, 5, 1).addDays(i % 60).toString("yyyy-MM-dd");
    return QJsonObject{{"orderpayforkey", QString("DD%1").arg(i, 7, 10, QChar('0'))},
                       {"order_photo_id", QString::number(700000 + i)},
                       {"orderid", QString::number(900000 + i)},
                       {"islock", i % 3 ? "0" : "1"},
                       {"storesname", i % 2 ? "样片旗舰店" : "城东分店"},
                       {"servicetimes", QString::number(1 + i % 3)},
                       {"bname", QString("客%1").arg(i)},
                       {"mphone", QString("138%1").arg(i, 8, 10, QChar('0'))},
                       {"sampledate", day},
                       {"sampletime", times.at(i % 4)},
                       {"role12", staff.at(i % 8)},
                       {"role1", staff.at((i + 1) % 8)},
                       {"role2", staff.at((i + 2) % 8)},
                       {"role9", staff.at((i + 3) % 8)}};
}

QByteArray photoRecords(int count) {
    QByteArray body;
    // A record takes 20 bytes plus the digits of i, so 28 hold up to eight digits.
    body.reserve(count * 28 + 512);
    body += R"({"code":"1","shipai":[{"videopath":"/v/t.mp4"}],"orderpicdescr":[)";
    for (int i = 0; i < count; ++i) {
        body += R"({"picname":"p)";
        body += QByteArray::number(i);
        body += R"(.jpg"},)";
    }
    // Each photo record ends in a comma, so a last record must follow it.
    body +=
        R"({"picname":"b.jpg","picx":"12","picy":"30","picwidth":"500","picheight":"400","pictype":"1"}]})";
    return body;
}

}  // namespace studiodata
