// The sample studio's videos: short test videos in the first sample order's video
// folders (made on start with gst-launch-1.0), and the remark kept per order, type and
// video (queryvideoremark, postvideoremark) for the run.
#include "demostudio.h"
#include "testvideo.h"

#include <QDir>
#include <QMutexLocker>

namespace standin {

namespace {

QString remarkKey(const QString& orderPhotoId, const QString& type, const QString& videoName) {
    return orderPhotoId + QLatin1Char('/') + type + QLatin1Char('/') + videoName;
}

// Why a remark request names no video of an order; empty when it names one.
QString refusalOf(const Request& r) {
    if (r.field("order_photo_id").isEmpty())
        return QStringLiteral("订单不存在");
    const QString type = r.field("type");
    if (type != QLatin1String("1") && type != QLatin1String("2"))
        return QStringLiteral("视频类型错误");
    if (r.field("videoname").isEmpty())
        return QStringLiteral("视频名称为空");
    return QString();
}

}  // namespace

bool DemoStudio::makeSampleVideos() {
    const QString folder = orderFolder(demoOrderPhotoIds().value(0));
    const QString trial = folder + QStringLiteral("视频/试拍/");
    const QString fine = folder + QStringLiteral("视频/精修/");
    if (!QDir().mkpath(trial) || !QDir().mkpath(fine))
        return false;
    // Trial videos as Ogg/Theora with sound; the final video as a studio's usual MP4
    // (H.264 with AAC sound), its suffix in capitals as cameras and editors write it.
    bool ok = makeVideo(VideoKind::TheoraVorbis, trial + QStringLiteral("试拍 外景#1.ogv"), 125, "smpte", 640, 360);
    ok = makeVideo(VideoKind::TheoraVorbis, trial + QStringLiteral("试拍_内景.ogv"), 125, "ball", 640, 360) && ok;
    ok = makeVideo(VideoKind::H264Aac, fine + QStringLiteral("精修_成片.MP4"), 125, "ball", 640, 360) && ok;
    return ok;
}

QString DemoStudio::videoRemark(const QString& orderPhotoId, const QString& type,
                                const QString& videoName) const {
    QMutexLocker lock(&m_mutex);
    return m_videoRemarks.value(remarkKey(orderPhotoId, type, videoName));
}

void DemoStudio::installVideos(Server& server) {
    server.route("order", "queryvideoremark", [this](const Request& r) {
        const QString refusal = refusalOf(r);
        if (!refusal.isEmpty())
            return Reply::fail(refusal);
        const QString order = r.field("order_photo_id");
        QMutexLocker lock(&m_mutex);
        const QString key = remarkKey(order, r.field("type"), r.field("videoname"));
        QJsonObject remark;
        if (m_videoRemarks.contains(key))
            remark.insert("content", m_videoRemarks.value(key));
        return Reply::ok({{"remark", remark}});
    });

    server.route("order", "postvideoremark", [this](const Request& r) {
        const QString refusal = refusalOf(r);
        if (!refusal.isEmpty())
            return Reply::fail(refusal);
        const QString order = r.field("order_photo_id");
        if (r.field("content").isEmpty())
            return Reply::fail("备注内容为空");
        QMutexLocker lock(&m_mutex);
        m_videoRemarks.insert(remarkKey(order, r.field("type"), r.field("videoname")), r.field("content"));
        return Reply::ok({{"message", "保存成功"}});
    });
}

}  // namespace standin
