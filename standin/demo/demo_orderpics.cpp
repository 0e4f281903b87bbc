// The sample studio's photo information, order folders and move log: what the album
// panel fetches before it shows an album (getorderpic, getpicpath), the crop and mark
// records it sends back (updateorderpic) and the log of its album moves (putMoveImg).
// Records and log entries are kept for the run.
//
// The order's videos are the files found in "<order folder>/视频/试拍/" (trial) and
// "<order folder>/视频/精修/" (retouched) when the order is fetched.
#include "demostudio.h"

#include <QDir>
#include <QMutexLocker>

namespace standin {

namespace {

// The sample orders share their folders: an unknown order reads the first one's.
QString resolvedOrder(const QString& orderPhotoId) {
    const QStringList ids = DemoStudio::demoOrderPhotoIds();
    return ids.contains(orderPhotoId) ? orderPhotoId : ids.value(0);
}

QJsonObject record(const QString& name, int x, int y, int width, int height, bool ellipse,
                   const QStringList& marks) {
    QJsonArray markArray;
    for (const QString& m : marks)
        markArray.append(m);
    return QJsonObject{
        {"picname", name},
        {"descr", marks.isEmpty() ? QString() : QStringLiteral("已有%1个标注").arg(marks.size())},
        {"picx", QString::number(x)},
        {"picy", QString::number(y)},
        {"picwidth", QString::number(width)},
        {"picheight", QString::number(height)},
        {"pictype", ellipse ? "1" : "0"},
        {"mark", markArray}};
}

QJsonArray videos(const QString& folder) {
    QJsonArray list;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : files)
        list.append(QJsonObject{{"videopath", info.absoluteFilePath()}});
    return list;
}

}  // namespace

QJsonObject DemoStudio::orderPicRecord(const QString& orderPhotoId, const QString& picName) const {
    QMutexLocker lock(&m_mutex);
    return m_orderPics.value(resolvedOrder(orderPhotoId)).value(picName);
}

QJsonArray DemoStudio::moveLog() const {
    QMutexLocker lock(&m_mutex);
    return m_moveLog;
}

void DemoStudio::installOrderPics(Server& server) {
    {
        QMutexLocker lock(&m_mutex);
        // A crop frame on one finished photo, an elliptic one with a retouch mark on another.
        const QString first = demoOrderPhotoIds().value(0);
        QMap<QString, QJsonObject>& pics = m_orderPics[first];
        pics.insert("DSC_0002.jpg", record("DSC_0002.jpg", 120, 80, 600, 400, false, {}));
        pics.insert("DSC_0004.jpg", record("DSC_0004.jpg", 200, 150, 420, 560, true,
                                           {QStringLiteral("180,120,160,120-0-1-#ff0000-脸部提亮")}));
    }

    server.route("order", "getorderpic", [this](const Request& r) {
        const QString order = resolvedOrder(r.field("order_photo_id"));
        const QString folder = orderFolder(order);
        QJsonArray descr;
        {
            QMutexLocker lock(&m_mutex);
            for (const QJsonObject& pic : m_orderPics.value(order))
                descr.append(pic);
        }
        return Reply::ok({{"orderpicdescr", descr},
                          {"shipai", videos(folder + QStringLiteral("视频/试拍/"))},
                          {"jingxiu", videos(folder + QStringLiteral("视频/精修/"))}});
    });

    server.route("order", "getpicpath", [this](const Request& r) {
        if (r.field("order_photo_id").isEmpty())
            return Reply::fail("订单不存在");
        return Reply::ok({{"picpath", orderFolder(resolvedOrder(r.field("order_photo_id")))}});
    });

    server.route("order", "updateorderpic", [this](const Request& r) {
        const QString name = r.field("picname");
        if (name.isEmpty())
            return Reply::fail("照片名称为空");
        QMutexLocker lock(&m_mutex);
        QJsonObject& pic = m_orderPics[resolvedOrder(r.field("order_photo_id"))][name];
        const QJsonArray marks = pic.value("mark").toArray();  // marks have their own action
        pic = QJsonObject{{"picname", name},
                          {"descr", r.field("descr")},
                          {"picx", r.field("picx")},
                          {"picy", r.field("picy")},
                          {"picwidth", r.field("picwidth")},
                          {"picheight", r.field("picheight")},
                          {"pictype", r.field("pictype")},
                          {"mark", marks}};
        return Reply::ok({{"message", "保存成功"}});
    });

    server.route("order", "putMoveImg", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        m_moveLog.append(QJsonObject{{"order_photo_id", r.field("order_photo_id")},
                                     {"uid", r.field("uid")},
                                     {"type", r.field("type")},
                                     {"picpath", r.field("picpath")}});
        return Reply::ok();
    });
}

}  // namespace standin
