/*
 * Puts fixed values into the global Config; shopId "12" is the first of shopIds.
 */
#include "session.h"

#include "config.h"

void signInSampleUser() {
    Config::uid = "1001";
    Config::shopNames = QStringList{"样片旗舰店", "城东分店"};
    Config::shopIds = QStringList{"12", "15"};
    Config::shopId = "12";
    Config::companyId = "301";
    Config::managerId = "5501";
}
