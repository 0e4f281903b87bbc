// The sample studio's photo upload (plupload of the group "Publicapi"): each received
// file is kept for the run under the demo data folder, by order and by the name its
// part carries ("uploads/<order_photo_id>/<name>").
#include "demostudio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>

namespace standin {

namespace {

// A name that stays inside its folder: no separators, not "." or "..".
bool isPlainName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

}  // namespace

QString DemoStudio::uploadedFile(const QString& orderPhotoId, const QString& name) const {
    return m_dataDir + QStringLiteral("/uploads/") + orderPhotoId + QLatin1Char('/') + name;
}

void DemoStudio::installUploads(Server& server) {
    QDir(m_dataDir + QStringLiteral("/uploads")).removeRecursively();
    server.route("Publicapi", "upload", "plupload", [this](const Request& r) {
        const QString order = r.field("order_photo_id");
        if (order.isEmpty())
            return Reply::fail(QStringLiteral("缺少订单编号"));
        if (!isPlainName(order))
            return Reply::fail(QStringLiteral("订单编号错误"));
        const Part* file = nullptr;
        for (const Part& p : r.parts) {
            if (!p.fileName.isEmpty()) {
                file = &p;
                break;
            }
        }
        if (!file || file->data.isEmpty())
            return Reply::fail(QStringLiteral("上传文件为空"));
        if (!isPlainName(file->name))
            return Reply::fail(QStringLiteral("文件名错误"));
        const QString target = uploadedFile(order, file->name);
        QMutexLocker lock(&m_mutex);
        QDir().mkpath(QFileInfo(target).path());
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(file->data) != file->data.size() || !out.flush())
            return Reply::fail(QStringLiteral("保存文件失败"));
        return Reply::ok({{"message", "上传成功"}});
    });
}

}  // namespace standin
