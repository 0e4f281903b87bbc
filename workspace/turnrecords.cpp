#include "turnrecords.h"

#include "config.h"
#include "httprequest.h"
#include "image.h"
#include "logging.h"
#include "markstring.h"
#include "msgbox.h"
#include "retiredpool.h"
#include "thumbnailthread.h"
#include "turnmap.h"
#include "workspace/addfrontdlg.h"
#include "workspace/markerlayout.h"
#include "workspace/photooperation.h"
#include "workspace/zkmarker.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonArray>
#include <QNetworkReply>
#include <QPointer>
#include <QThreadPool>

#include <sys/stat.h>

TurnRecords::TurnRecords(QObject* parent) : QObject(parent), m_savePool(new QThreadPool(this)) {
    m_savePool->setMaxThreadCount(1);
}

TurnRecords::~TurnRecords() {
    // A job still paced by this object never waits for it again.
    if (m_gate)
        m_gate->stop();
    // Nothing is waited for, and nothing queued is dropped: a save or crop preview still
    // waiting changes files the service already knows of, so it runs after this object.
    retirePool(m_savePool, true);
    m_savePool = nullptr;
}

void TurnRecords::follow(const Turned& photo) {
    // The photo's files and its marked picture as they are named now: an answer that
    // comes after the window has gone writes where the follow-up began.
    Image image;
    image.setName(photo.name);
    image.setType(photo.album);
    const PhotoFiles files(image);
    const QString markedPath = addFrontDlg::markedPicturePath(photo.name);
    if (photo.framed) {
        emit frameTurned(photo.name, photo.frame, photo.ellipse);
        image.setRect(photo.frame, photo.ellipse);
        UnfinishedWork::start(QThreadPool::globalInstance(), new ThumbnailThread(image, this, 88));
        postFrame(photo);
    }
    if (photo.marked)
        readMarks(photo, files, markedPath);
}

void TurnRecords::hold() {
    ++m_holds;
    // Every follow-up begins while something is held, and the last is answered before the
    // last hold goes: one ticket covers them all.
    if (!m_unfinished.isHeld())
        m_unfinished = UnfinishedWork::begin();
}

void TurnRecords::release() {
    if (m_holds > 0)
        --m_holds;
    reportWhenSettled();
}

std::shared_ptr<UprightGate> TurnRecords::beginBatch(int album, const QHash<QString, Kept>& kept) {
    if (m_gate)
        m_gate->stop();  // a job of an earlier batch still paced by this object ends
    m_gate = std::make_shared<UprightGate>();
    if (m_left)
        m_gate->stop();
    m_batchAlbum = album;
    m_batch = kept;
    m_batchWaits = false;
    hold();
    return m_gate;
}

void TurnRecords::followSave(const QFuture<PhotoTurn::Saved>& save, int album, const Kept& kept) {
    hold();
    auto* watcher = new QFutureWatcher<PhotoTurn::Saved>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, album, kept]() {
        watcher->deleteLater();
        const QFuture<PhotoTurn::Saved> done = watcher->future();
        const PhotoTurn::Saved turn = done.resultCount() > 0 ? done.result() : PhotoTurn::Saved();
        const bool framed = ImageOperation::hasCropFrame(kept.frame);
        // Crop records and marks belong to finished photos, which keep them when rejected.
        if (turn.written && (album == SELE || album == UNUSED) && (framed || !kept.remark.isEmpty()) &&
            TurnMap::normalised(turn.degrees) != 0 && !turn.before.isEmpty()) {
            Turned turned;
            turned.name = turn.name;
            turned.album = album;
            turned.degrees = turn.degrees;
            turned.before = turn.before;
            turned.remark = kept.remark;
            turned.framed = framed;
            turned.marked = !kept.remark.isEmpty();
            if (framed) {
                turned.frame = TurnMap::cropFrame(kept.frame, turn.before, turn.degrees);
                turned.ellipse = kept.ellipse;
            }
            follow(turned);
        }
        // Once the window has gone, a save refused is told with the report.
        if (m_left && !turn.error.isEmpty())
            m_problems.append(turn.error);
        emit saveFollowed();
        release();
    });
    watcher->setFuture(save);
}

void TurnRecords::stopBatch() {
    if (m_gate)
        m_gate->stop();
}

void TurnRecords::leave() {
    m_left = true;
    setParent(nullptr);
    stopBatch();
    if (m_pending == 0 && m_holds == 0)
        deleteLater();
}

void TurnRecords::uprightTurnedSlot(QString name, int degrees, QSize before) {
    const Kept kept = m_batch.take(name);
    const bool framed = ImageOperation::hasCropFrame(kept.frame);
    // Crop records and marks belong to finished photos, which keep them when rejected.
    if ((m_batchAlbum == SELE || m_batchAlbum == UNUSED) && (framed || !kept.remark.isEmpty()) &&
        TurnMap::normalised(degrees) != 0 && !before.isEmpty()) {
        Turned turned;
        turned.name = name;
        turned.album = m_batchAlbum;
        turned.degrees = degrees;
        turned.before = before;
        turned.remark = kept.remark;
        turned.framed = framed;
        turned.marked = !kept.remark.isEmpty();
        if (framed) {
            turned.frame = TurnMap::cropFrame(kept.frame, before, degrees);
            turned.ellipse = kept.ellipse;
        }
        follow(turned);
    }
    m_batchWaits = true;
    letBatchGoOn();
}

void TurnRecords::uprightEndedSlot(std::shared_ptr<UprightGate> gate) {
    if (gate == m_gate) {
        m_batch.clear();
        m_batchWaits = false;
    }
    release();
}

void TurnRecords::letBatchGoOn() {
    if (!m_batchWaits || m_pending > 0 || !m_gate)
        return;
    m_batchWaits = false;
    m_gate->goOn();
}

void TurnRecords::tellCropPreviewFailed(const QString& name) {
    MsgBox::warning(
        nullptr, QStringLiteral("警告"),
        QStringLiteral("照片") + name + QStringLiteral("的裁剪预览图保存失败，请检查磁盘空间后重新裁剪"),
        QMessageBox::Yes, QMessageBox::Yes);
}

void TurnRecords::tellWhyNotTurned(const PhotoFiles& photo) {
    QPointer<TurnRecords> self(this);
    UnfinishedWork::start(m_savePool, [self, photo]() {
        const QString path = photo.filePath();
        struct stat st {};
        if (photo.name.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &st) != 0 ||
            !S_ISLNK(st.st_mode))
            return;
        const QString text = QStringLiteral("照片") + photo.name + QStringLiteral("是一个链接，未旋转");
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, text]() {
                if (self)
                    MsgBox::warning(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes,
                                    QMessageBox::Yes);
            },
            Qt::QueuedConnection);
    });
}

void TurnRecords::cropPreviewFailed(QString name) {
    tellCropPreviewFailed(name);
}

QString TurnRecords::failureOf(QNetworkReply* reply, QJsonObject* obj, bool refusalCounts) {
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    switch (reading.outcome) {
        case ReplyCheck::NetworkError:
            qCDebug(lcWorkspace) << "network error:" << reply->error() << Net::errorText(reply);
            return (QStringLiteral("网络请求错误 ") + Net::httpStatusText(reply)).trimmed();
        case ReplyCheck::NotJson:
            return QStringLiteral("服务器的回复无法识别");
        case ReplyCheck::Refused:
            *obj = reading.object;
            if (!refusalCounts)
                return QString();
            return reading.message().isEmpty() ? QStringLiteral("服务器拒绝") : reading.message();
        case ReplyCheck::Ok:
            *obj = reading.object;
            return QString();
    }
    return QString();
}

void TurnRecords::postFrame(const Turned& photo) {
    ++m_pending;
    QNetworkReply* reply =
        Net::postForm(this, Config::urlUpdateOrderPic,
                      PhotoOperation::picInfoBody(photo.name, photo.remark, photo.frame, photo.ellipse),
                      "裁剪的接口：", "postData:");
    const QString name = photo.name;
    connect(reply, &QNetworkReply::finished, this, [this, reply, name]() {
        QJsonObject obj;
        const QString failure = failureOf(reply, &obj);
        answered(failure.isEmpty()
                     ? QString()
                     : QStringLiteral("照片%1已旋转，但裁剪框未能随之保存（%2），请重新裁剪这张照片")
                           .arg(name, failure));
    });
}

void TurnRecords::readMarks(const Turned& photo, const PhotoFiles& files, const QString& markedPath) {
    ++m_pending;
    QNetworkReply* reply =
        Net::postForm(this, Config::urlGetOrderPicMark, addFrontDlg::marksQueryBody(photo.name));
    const QString order = Config::orderPhotoId;
    connect(reply, &QNetworkReply::finished, this, [this, reply, photo, files, markedPath, order]() {
        QJsonObject obj;
        // As in the mark tool, the answer's code is not looked at here: "mark" is what is stored.
        QString failure = failureOf(reply, &obj, false);
        // The save would go out with the order now open: another order is never written.
        if (failure.isEmpty() && Config::orderPhotoId != order)
            failure = QStringLiteral("订单已关闭");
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
            // The outline turns with the photo and the number label is laid out to its
            // left again, as the tool lays a marker out.
            const QRect turned = MarkerLayout::turned(mark.rect(), ZKMarker::numberWidth(mark.number()),
                                                      label, photo.before, photo.degrees);
            texts.append(
                MarkString(turned, mark.shape(), mark.number(), mark.colour(), mark.note()).toString());
        }
        if (!any) {
            answered(QString());
            return;
        }
        saveMarks(photo, texts, files, markedPath);
        answered(QString());
    });
}

void TurnRecords::saveMarks(const Turned& photo, const QStringList& texts, const PhotoFiles& files,
                            const QString& markedPath) {
    ++m_pending;
    QNetworkReply* reply =
        Net::postForm(this, Config::urlUpdateOrderPicMark, addFrontDlg::marksSaveBody(photo.name, texts));
    connect(reply, &QNetworkReply::finished, this, [this, reply, photo, texts, files, markedPath]() {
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
        // turned photo with the turned markers. The photo is read and the picture written
        // on the save pool, only from and into the order's folder; the picture is drawn
        // here. This follow-up stays open until it is written.
        QList<MarkString> marks;
        for (const QString& text : texts) {
            const MarkString mark = MarkString::parse(text);
            if (mark.isValid())
                marks.append(mark);
        }
        ++m_pending;
        answered(QString());
        writeMarked(photo.name, files, markedPath, marks);
    });
}

void TurnRecords::writeMarked(const QString& name, const PhotoFiles& files, const QString& markedPath,
                              const QList<MarkString>& marks) {
    const QString problem =
        QStringLiteral(
            "照片%1已旋转，标注已随之保存，但标注图片未能写入，请检查磁盘空间后打开调修要求重新保存")
            .arg(name);
    QPointer<TurnRecords> self(this);
    m_savePool->start([self, files, markedPath, marks, problem]() {
        QImage picture = ImageOperation::loadImageInside(files.orderDir, files.thumbPath);
        if (picture.isNull())
            picture =
                ImageOperation::scaledToFit(ImageOperation::loadImageInside(files.orderDir, files.filePath()),
                                            ImageOperation::mediumSide);
        // Posted to the application and checked there: this object may be gone.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, files, markedPath, marks, problem, picture]() {
                if (!self)
                    return;
                if (picture.isNull()) {
                    self->answered(problem);
                    return;
                }
                const QImage marked = addFrontDlg::markedPicture(picture, marks);
                self->m_savePool->start([self, files, markedPath, marked, problem]() {
                    const bool written = addFrontDlg::writeMarkedFile(files.orderDir, markedPath, marked);
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self, written, problem]() {
                            if (self)
                                self->answered(written ? QString() : problem);
                        },
                        Qt::QueuedConnection);
                });
            },
            Qt::QueuedConnection);
    });
}

void TurnRecords::answered(const QString& problem) {
    if (!problem.isEmpty()) {
        qCDebug(lcWorkspace) << "turned records:" << problem;
        m_problems.append(problem);
    }
    --m_pending;
    letBatchGoOn();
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
    // The report has been answered: the program may end now.
    m_unfinished.release();
    emit settled();
    if (m_left)
        deleteLater();
}
