// The sample studio's videos: short test videos in the first sample order's video
// folders (made on request with gst-launch-1.0, since the tests make their own), and
// the remark kept per order, type and video (queryvideoremark, postvideoremark) for
// the run.
#include "demostudio.h"

#include <QDir>
#include <QMutexLocker>
#include <QProcess>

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

// Runs one gst-launch-1.0 pipeline that writes the file at target.
bool runPipeline(const QString& pipeline, const QString& target) {
    QProcess gst;
    gst.start(QStringLiteral("gst-launch-1.0"),
              QStringList{QStringLiteral("-q")} +
                  QProcess::splitCommand(pipeline.arg(QStringLiteral("location=\"%1\"").arg(target))));
    if (!gst.waitForFinished(60000) || gst.exitStatus() != QProcess::NormalExit || gst.exitCode() != 0)
        return false;
    return QFileInfo(target).size() > 0;
}

const char* const kTheoraWithSound =
    "oggmux name=mux ! filesink %1 "
    "videotestsrc num-buffers=125 pattern=%2 ! video/x-raw,width=640,height=360,framerate=25/1 "
    "! theoraenc ! queue ! mux. "
    "audiotestsrc num-buffers=215 freq=%3 ! audio/x-raw,rate=44100 ! audioconvert ! vorbisenc ! queue ! mux.";

const char* const kMpeg4 =
    "videotestsrc num-buffers=125 pattern=ball ! video/x-raw,width=640,height=360,framerate=25/1 "
    "! avenc_mpeg4 ! mp4mux ! filesink %1";

}  // namespace

bool DemoStudio::makeSampleVideos() {
    const QString folder = orderFolder(demoOrderPhotoIds().value(0));
    const QString trial = folder + QStringLiteral("视频/试拍/");
    const QString fine = folder + QStringLiteral("视频/精修/");
    if (!QDir().mkpath(trial) || !QDir().mkpath(fine))
        return false;
    bool ok = runPipeline(QString::fromLatin1(kTheoraWithSound).arg(QStringLiteral("%1"), "smpte", "440"),
                          trial + QStringLiteral("试拍 外景#1.ogv"));
    ok = runPipeline(QString::fromLatin1(kTheoraWithSound).arg(QStringLiteral("%1"), "ball", "660"),
                     trial + QStringLiteral("试拍_内景.ogv")) &&
         ok;
    ok = runPipeline(QString::fromLatin1(kMpeg4), fine + QStringLiteral("精修_成片.MP4")) && ok;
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
