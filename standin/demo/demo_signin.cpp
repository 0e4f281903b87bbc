// Sign-in, update check, shop switch and order search of the sample studio.
#include "demostudio.h"

#include <QMutexLocker>

namespace standin {

void DemoStudio::installSignin(Server& server) {
    server.route("Publicapi", "Version", "check_update", [](const Request&) {
        // The demo never offers an update.
        return Reply::json(QJsonObject{{"code", "0"}, {"message", "已是最新版本"}});
    });

    server.route("loginnew", "do_login", [](const Request& r) {
        if (r.field("username") != userName() || r.field("password") != password())
            return Reply::fail("用户名或密码错误");
        return Reply::ok({{"uid", "1001"},
                          {"shop_data", QJsonArray{QJsonObject{{"name", "样片旗舰店"}, {"id", "12"}},
                                                   QJsonObject{{"name", "城东分店"}, {"id", "15"}}}}});
    });

    server.route("loginnew", "switch_shop", [](const Request& r) {
        if (r.field("uid") != "1001")
            return Reply::fail("用户不存在");
        const QJsonObject user{{"companyid", "301"},
                               {"MANAGER_ID", "5501"},
                               {"MANAGER_NAME", "李选片"},
                               {"xuanyang_islock", "1"}};
        return Reply::ok({{"user", user}});
    });

    server.route("order", "ordermessage", [this](const Request&) {
        QMutexLocker lock(&m_mutex);
        return Reply::ok({{"data", m_orders}, {"photo_sort", "0"}});
    });
}

}  // namespace standin
