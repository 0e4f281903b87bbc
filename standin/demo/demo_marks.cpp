// The sample studio's retouch marks: the mark tool saves the mark texts of one photo
// (updateorderpicmark) and reads them back (getorderpicmark). The texts are kept for the
// run in the photo's information record, so the album panel's photo information
// (getorderpic) and the production sheet see the same marks.
#include "demostudio.h"

#include <QJsonDocument>
#include <QMutexLocker>

namespace standin {

namespace {

// The sample orders share their folders: an unknown order reads the first one's.
QString markOrder(const QString& orderPhotoId) {
    const QStringList ids = DemoStudio::demoOrderPhotoIds();
    return ids.contains(orderPhotoId) ? orderPhotoId : ids.value(0);
}

}  // namespace

void DemoStudio::installMarks(Server& server) {
    server.route("order", "updateorderpicmark", [this](const Request& r) {
        const QString name = r.field("picname");
        if (name.isEmpty())
            return Reply::fail("照片名称为空");
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.field("mark").toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isArray())
            return Reply::fail("标注格式错误");
        QJsonArray marks;
        for (const QJsonValue& value : doc.array()) {
            if (!value.isString())
                return Reply::fail("标注格式错误");
            marks.append(value);
        }
        QMutexLocker lock(&m_mutex);
        QJsonObject& pic = m_orderPics[markOrder(r.field("order_photo_id"))][name];
        if (!pic.contains("picname")) {
            // A photo without crop frame or marks so far: an empty record of its own.
            pic = QJsonObject{{"picname", name}, {"descr", ""},      {"picx", "0"},   {"picy", "0"},
                              {"picwidth", "0"}, {"picheight", "0"}, {"pictype", "0"}};
        }
        pic.insert("mark", marks);
        return Reply::ok({{"message", "保存成功"}});
    });

    server.route("order", "getorderpicmark", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        const QJsonObject pic =
            m_orderPics.value(markOrder(r.field("order_photo_id"))).value(r.field("picname"));
        return Reply::ok({{"mark", pic.value("mark").toArray()}});
    });
}

}  // namespace standin
