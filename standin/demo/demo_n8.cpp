// What the sample studio answers for the exchange with N8: the stores' N8 folders
// (getn8set: two stores whose folders are generated under <data>/n8/stores/ with their
// "产品" folder, and one without a folder), the shop's staff and products for the lists
// (getpersons, getgoods), the order's N8 folders and products for the layout tool
// (getpath; the order folders under <data>/n8/orders/<order_photo_id>) and the selection
// sent back (syncgoods), which is kept for the run.
#include "demostudio.h"

#include <QDir>
#include <QMutexLocker>

namespace standin {

namespace {

// The two ids guard different routes: the "n8" actions accept only 1001, while getpath and
// syncgoods under "order" accept only 5501, so a caller of both groups has to switch uid between
// them.
const char* const kUid = "1001";
const char* const kManagerId = "5501";

}  // namespace

QString DemoStudio::n8StoreFolder(const QString& name) const {
    return m_dataDir + QStringLiteral("/n8/stores/") + name;
}

QString DemoStudio::n8OrderRoot() const {
    return m_dataDir + QStringLiteral("/n8/orders");
}

// Returns a copy taken under the mutex that syncgoods holds while appending, so a caller can walk
// the list while further selections arrive.
QJsonArray DemoStudio::n8Syncs() const {
    QMutexLocker lock(&m_mutex);
    return m_n8Syncs;
}

void DemoStudio::installN8(Server& server) {
    // mkpath also creates the missing parents and accepts a folder that already exists, so a
    // second start over the same data folder keeps what is there.
    for (const char* store : {"flagship", "east"})
        QDir().mkpath(n8StoreFolder(QString::fromLatin1(store)) + QStringLiteral("/产品"));
    // One folder for each sample order is made up front, because getpath only composes paths and
    // creates nothing.
    for (const QString& id : demoOrderPhotoIds())
        QDir().mkpath(n8OrderRoot() + QLatin1Char('/') + id);

    server.route("n8", "getn8set", [this](const Request& r) {
        if (r.field("uid") != QLatin1String(kUid))
            return Reply::fail("用户不存在");
        // The third store has an empty n8path, the case of a store without a folder; the other two
        // paths match the folders made above.
        const QJsonArray stores{
            QJsonObject{{"id", "12"}, {"name", "样片旗舰店"}, {"n8path", n8StoreFolder("flagship")}},
            QJsonObject{{"id", "15"}, {"name", "城东分店"}, {"n8path", n8StoreFolder("east")}},
            QJsonObject{{"id", "18"}, {"name", "城西分店"}, {"n8path", ""}}};
        return Reply::ok({{"stores", stores}});
    });

    server.route("n8", "getpersons", [](const Request& r) {
        if (r.field("uid") != QLatin1String(kUid))
            return Reply::fail("用户不存在");
        const QJsonArray persons{QJsonObject{{"id", "5501"}, {"name", "王选片"}},
                                 QJsonObject{{"id", "5502"}, {"name", "李摄影 & 助理"}},
                                 QJsonObject{{"id", "5503"}, {"name", "张化妆<实习>"}}};
        return Reply::ok({{"persons", persons}});
    });

    server.route("n8", "getgoods", [](const Request& r) {
        if (r.field("uid") != QLatin1String(kUid))
            return Reply::fail("用户不存在");
        const QJsonArray goods{QJsonObject{{"id", "G101"}, {"name", "水晶相册 30寸 & 封套"}},
                               QJsonObject{{"id", "G102"}, {"name", "油画框 16寸"}},
                               QJsonObject{{"id", "G103"}, {"name", "摆台 \"7寸\" + 卡片"}}};
        return Reply::ok({{"goods", goods}});
    });

    server.route("order", "getpath", [this](const Request& r) {
        if (r.field("uid") != QLatin1String(kManagerId))
            return Reply::fail("用户不存在");
        const QString id = r.field("order_photo_id");
        // The id becomes part of a path below, so only ids from the sample list get through.
        // Unlike the photo routes, an unknown order is refused here and does not fall back to the
        // first one.
        if (!demoOrderPhotoIds().contains(id))
            return Reply::fail("订单不存在");
        const QString folder = n8OrderRoot() + QLatin1Char('/') + id;
        const QJsonArray goods{
            QJsonObject{
                {"goodid", "9001"}, {"goodname", "水晶相册 30寸 & 封套"}, {"width", "30"}, {"long", "40"}},
            QJsonObject{{"goodid", "9002"}, {"goodname", "油画框 16寸"}, {"width", "16"}, {"long", "20"}}};
        // For order 88001, n8path_path and n8path both end in /n8/orders/88001, which is also
        // n8path_root_path, a slash and n8path_dir_path joined. n8path2 is the sibling
        // /n8/orders/[已选]88001, which is not created here.
        return Reply::ok({{"n8path_path", folder},
                          {"n8path", folder},
                          {"n8path2", n8OrderRoot() + QStringLiteral("/[已选]") + id},
                          {"n8path_root_path", n8OrderRoot()},
                          {"n8path_dir_path", id},
                          {"goods", goods}});
    });

    server.route("order", "syncgoods", [this](const Request& r) {
        if (r.field("uid") != QLatin1String(kManagerId))
            return Reply::fail("用户不存在");
        QMutexLocker lock(&m_mutex);
        // Entries are kept in order of arrival, so sending an order again adds a second entry and
        // leaves the first. n8resultdata is stored as the text received, without parsing.
        m_n8Syncs.append(QJsonObject{{"order_photo_id", r.field("order_photo_id")},
                                     {"comments", r.field("comments")},
                                     {"yqnumber", r.field("yqnumber")},
                                     {"remark", r.field("remark")},
                                     {"n8resultdata", r.field("n8resultdata")}});
        return Reply::ok({{"message", "同步成功"}});
    });
}

}  // namespace standin
