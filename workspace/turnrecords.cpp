#include "turnrecords.h"

#include "config.h"
#include "fileoperation.h"
#include "httprequest.h"
#include "image.h"
#include "imageoperation.h"
#include "logging.h"
#include "markstring.h"
#include "msgbox.h"
#include "turnmap.h"
#include "workspace/addfrontdlg.h"
#include "workspace/photooperation.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

TurnRecords::TurnRecords(QObject* parent) : QObject(parent), m_manager(new QNetworkAccessManager(this)) {}

void TurnRecords::follow(const Turned& photo) {
    if (photo.framed)
        postFrame(photo);
    if (photo.marked)
        readMarks(photo);
}

void TurnRecords::hold() {
    ++m_holds;
}

void TurnRecords::release() {
    if (m_holds > 0)
        --m_holds;
    reportWhenSettled();
}

QString TurnRecords::failureOf(QNetworkReply* reply, QJsonObject* obj) {
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcWorkspace) << "network error:" << reply->error() << Net::errorText(reply);
        return (QStringLiteral("网络请求错误 ") + Net::httpStatusText(reply)).trimmed();
    }
    if (!ReplyCheck::parseObject(reply->readAll(), obj))
        return QStringLiteral("服务器的回复无法识别");
    if (!ReplyCheck::isSuccess(*obj)) {
        const QString message = obj->value(QStringLiteral("message")).toString();
        return message.isEmpty() ? QStringLiteral("服务器拒绝") : message;
    }
    return QString();
}

void TurnRecords::postFrame(const Turned& photo) {
    ++m_pending;
    QNetworkReply* reply =
        Net::postForm(m_manager, Config::urlUpdateOrderPic,
                      PhotoOperation::picInfoBody(photo.name, photo.remark, photo.frame, photo.ellipse),
                      "裁剪的接口：", "postData:");
    const QString name = photo.name;
    connect(reply, &QNetworkReply::finished, this, [this, reply, name]() {
        reply->deleteLater();
        QJsonObject obj;
        const QString failure = failureOf(reply, &obj);
        answered(failure.isEmpty()
                     ? QString()
                     : QStringLiteral("照片%1已旋转，但裁剪框未能随之保存（%2），请重新裁剪这张照片")
                           .arg(name, failure));
    });
}

void TurnRecords::readMarks(const Turned& photo) {
    ++m_pending;
    QNetworkReply* reply =
        Net::postForm(m_manager, Config::urlGetOrderPicMark, addFrontDlg::marksQueryBody(photo.name));
    connect(reply, &QNetworkReply::finished, this, [this, reply, photo]() {
        reply->deleteLater();
        QJsonObject obj;
        QString failure;
        if (reply->error() != QNetworkReply::NoError)
            failure = failureOf(reply, &obj);
        else if (!ReplyCheck::parseObject(reply->readAll(), &obj))
            failure = QStringLiteral("服务器的回复无法识别");
        // As in the mark tool, the answer's code is not looked at here: "mark" is what is stored.
        if (!failure.isEmpty()) {
            answered(QStringLiteral(
                         "照片%1已旋转，但它的标注未能读取（%2），请打开调修要求，把标注移到原来的位置后保存")
                         .arg(photo.name, failure));
            return;
        }
        const QJsonArray stored = obj.value(QStringLiteral("mark")).toArray();
        const QSize label = addFrontDlg::pictureLabelSize();
        QStringList texts;
        bool any = false;
        for (const QJsonValue& value : stored) {
            const QString text = value.toString();
            const MarkString mark = MarkString::parse(text);
            if (!mark.isValid()) {
                // Nothing the tool can draw, nothing to turn: kept as it is stored.
                texts.append(text);
                continue;
            }
            any = true;
            texts.append(MarkString(TurnMap::markRect(mark.rect(), label, photo.before, photo.degrees),
                                    mark.shape(), mark.number(), mark.colour(), mark.note())
                             .toString());
        }
        if (!any) {
            answered(QString());
            return;
        }
        saveMarks(photo, texts);
        answered(QString());
    });
}

void TurnRecords::saveMarks(const Turned& photo, const QStringList& texts) {
    ++m_pending;
    QNetworkReply* reply = Net::postForm(m_manager, Config::urlUpdateOrderPicMark,
                                         addFrontDlg::marksSaveBody(photo.name, texts));
    connect(reply, &QNetworkReply::finished, this, [this, reply, photo, texts]() {
        reply->deleteLater();
        QJsonObject obj;
        const QString failure = failureOf(reply, &obj);
        if (!failure.isEmpty()) {
            answered(
                QStringLiteral(
                    "照片%1已旋转，但它的标注未能随之保存（%2），请打开调修要求，把标注移到原来的位置后保存")
                    .arg(photo.name, failure));
            return;
        }
        // The marked picture, as the tool makes it once its save has been answered: the
        // turned photo with the turned markers.
        Image image;
        image.setName(photo.name);
        image.setType(photo.album);
        const PhotoFiles files(image);
        QImage picture = ImageOperation::loadImage(files.thumbPath);
        if (picture.isNull())
            picture = ImageOperation::loadImageToFit(
                files.filePath(), QSize(ImageOperation::mediumSide, ImageOperation::mediumSide));
        QList<MarkString> marks;
        for (const QString& text : texts) {
            const MarkString mark = MarkString::parse(text);
            if (mark.isValid())
                marks.append(mark);
        }
        const QString path = addFrontDlg::markedPicturePath(photo.name);
        const QString folder = QFileInfo(path).absolutePath();
        const bool written =
            !picture.isNull() && (QDir(folder).exists() || QDir().mkpath(folder)) &&
            ImageOperation::saveImage(addFrontDlg::markedPicture(picture, marks), path, "JPG", 100);
        answered(
            written ? QString()
                    : QStringLiteral(
                          "照片%"
                          "1已旋转，标注已随之保存，但标注图片未能写入，请检查磁盘空间后打开调修要求重新保存")
                          .arg(photo.name));
    });
}

void TurnRecords::answered(const QString& problem) {
    if (!problem.isEmpty()) {
        qCDebug(lcWorkspace) << "turned records:" << problem;
        m_problems.append(problem);
    }
    --m_pending;
    reportWhenSettled();
}

void TurnRecords::reportWhenSettled() {
    if (m_pending > 0 || m_holds > 0)
        return;
    if (!m_problems.isEmpty()) {
        const QString text = m_problems.join(QLatin1Char('\n'));
        m_problems.clear();
        MsgBox::warning(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes, QMessageBox::Yes);
    }
    emit settled();
}
