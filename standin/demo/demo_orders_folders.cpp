// The sample studio's order folders and the design-photo delete notice.
//
// On start every sample order gets a fresh folder under <data>/orders/<order_photo_id>/
// with real JPEG photos in its five albums ("照片", "成品", "汰片", "设计", "设计汰片"):
// some named with an upper-case ".JPG", some carrying an EXIF orientation (the pixels
// are stored turned, so a viewer that honours the tag shows them upright). Finished and
// rejected photos share their names with the raw photos they were chosen from. The
// client makes the thumbnail folders itself when it opens an order.
#include "demostudio.h"
#include "exif.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>
#include <QTransform>

namespace standin {

namespace {

// A sample photo: a coloured gradient with a few shapes (no text: the demo runs
// without a GUI application, so no fonts are at hand), different for every number.
QImage samplePicture(int number, bool portrait) {
    const QSize size = portrait ? QSize(640, 960) : QSize(960, 640);
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor base = QColor::fromHsv((number * 37) % 360, 120, 220);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, base.lighter(130));
    sky.setColorAt(1, base.darker(180));
    p.fillRect(img.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 240, 200, 200));
    const int r = size.width() / 8;
    p.drawEllipse(QPoint(size.width() / 4 + (number * 29) % (size.width() / 2), size.height() / 4), r, r);
    p.setBrush(base.darker(250));
    QPolygon hills;
    hills << QPoint(0, size.height()) << QPoint(0, size.height() * 2 / 3)
          << QPoint(size.width() / 3, size.height() / 2 + (number * 13) % (size.height() / 6))
          << QPoint(size.width() * 2 / 3, size.height() * 3 / 4)
          << QPoint(size.width(), size.height() * 3 / 5) << QPoint(size.width(), size.height());
    p.drawPolygon(hills);
    // A red mark in the top-left corner shows which way up the photo is.
    p.setBrush(Qt::red);
    p.drawRect(0, 0, size.width() / 10, size.width() / 10);
    p.end();
    return img;
}

// The upright picture stored so that the EXIF orientation turns it upright again.
QImage storedForOrientation(const QImage& upright, int orientation) {
    switch (orientation) {
        case 3:
            return upright.transformed(QTransform().rotate(180));
        case 6:
            return upright.transformed(QTransform().rotate(-90));
        case 8:
            return upright.transformed(QTransform().rotate(90));
        default:
            return upright;
    }
}

bool writePhoto(const QString& path, int number, int orientation, bool portrait) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!storedForOrientation(samplePicture(number, portrait), orientation).save(&buffer, "JPEG", 85))
        return false;
    buffer.close();
    if (orientation > 1)
        data = standin::withExifOrientation(data, orientation, number % 2 == 0);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

struct SampleOrder {
    const char* orderPhotoId;
    int raw;       // raw photos, numbered from 1
    int finished;  // the first of them are finished photos
    int rejected;  // the next ones were rejected
    int design;
    int designRejected;
};

const SampleOrder kSampleOrders[] = {
    {"88001", 24, 10, 6, 4, 2},
    {"88002", 8, 3, 2, 2, 1},
};

// Every fifth raw photo carries an upper-case suffix, as cameras often write it.
QString rawName(int number) {
    return QStringLiteral("DSC_%1.%2")
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(number % 5 == 0 ? QStringLiteral("JPG") : QStringLiteral("jpg"));
}

// Orientation tags on a few photos: turned right, upside down, turned left.
int orientationOf(int number) {
    switch (number % 7) {
        case 3:
            return 6;
        case 5:
            return 3;
        case 6:
            return 8;
        default:
            return 0;
    }
}

// The picture the retouch-mark tool keeps of a marked finished photo: the photo upright
// with its mark's frame drawn (the sample studio's one mark is on the fourth photo).
bool writeMarkPicture(const QString& path, int number, bool portrait) {
    QImage picture = samplePicture(number, portrait).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::red, qMax(2, picture.width() / 200)));
    painter.drawRect(QRect(picture.width() * 18 / 100, picture.height() * 12 / 100,
                           picture.width() * 16 / 100, picture.height() * 12 / 100));
    painter.end();
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "JPEG", 85))
        return false;
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// The crop preview the client keeps of a finished photo with a crop frame: the framed part,
// scaled to the preview's size (the sample studio's frames are on the second and fourth photo).
bool writeCropPreview(const QString& path, int number, bool portrait, const QRect& frame) {
    const QImage photo = samplePicture(number, portrait).scaled(1000, 1000, Qt::KeepAspectRatio);
    const QImage preview = photo.copy(frame.intersected(photo.rect())).scaled(88, 88, Qt::KeepAspectRatio);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && preview.save(&file, "JPEG", 85);
}

bool generateOrder(const QString& folder, const SampleOrder& order) {
    QDir(folder).removeRecursively();  // removes links, never follows them
    bool ok = true;
    for (const char* album : {"照片", "成品", "汰片", "设计", "设计汰片"})
        ok = QDir().mkpath(folder + QString::fromUtf8(album)) && ok;
    for (int n = 1; n <= order.raw; ++n) {
        const QString name = rawName(n);
        const int orientation = orientationOf(n);
        const bool portrait = n % 4 == 0;
        ok = writePhoto(folder + QStringLiteral("照片/") + name, n, orientation, portrait) && ok;
        if (n <= order.finished)
            ok = writePhoto(folder + QStringLiteral("成品/") + name, n + 100, orientation, portrait) && ok;
        else if (n <= order.finished + order.rejected)
            ok = writePhoto(folder + QStringLiteral("汰片/") + name, n + 100, orientation, portrait) && ok;
    }
    if (order.finished >= 4) {
        ok = QDir().mkpath(folder + QStringLiteral("marks")) && ok;
        ok = writeMarkPicture(folder + QStringLiteral("marks/") + rawName(4), 104, true) && ok;
    }
    if (order.finished >= 4 &&
        QString::fromLatin1(order.orderPhotoId) == DemoStudio::demoOrderPhotoIds().value(0)) {
        // The frames the service keeps for this order come with their previews, as the
        // client left them when it stored the frames.
        ok = QDir().mkpath(folder + QStringLiteral("crops")) && ok;
        ok = writeCropPreview(folder + QStringLiteral("crops/") + rawName(2), 102, false,
                              QRect(120, 80, 600, 400)) &&
             ok;
        ok = writeCropPreview(folder + QStringLiteral("crops/") + rawName(4), 104, true,
                              QRect(200, 150, 420, 560)) &&
             ok;
    }
    for (int n = 1; n <= order.design + order.designRejected; ++n) {
        const QString album = n <= order.design ? QStringLiteral("设计/") : QStringLiteral("设计汰片/");
        const QString name = QStringLiteral("设计_%1.%2")
                                 .arg(n, 2, 10, QLatin1Char('0'))
                                 .arg(n == 2 ? QStringLiteral("JPG") : QStringLiteral("jpg"));
        ok = writePhoto(folder + album + name, n + 200, 0, n % 2 == 0) && ok;
    }
    return ok;
}

}  // namespace

QStringList DemoStudio::demoOrderPhotoIds() {
    QStringList ids;
    for (const SampleOrder& order : kSampleOrders)
        ids << QString::fromLatin1(order.orderPhotoId);
    return ids;
}

QString DemoStudio::orderFolder(const QString& orderPhotoId) const {
    const QString id =
        demoOrderPhotoIds().contains(orderPhotoId) ? orderPhotoId : demoOrderPhotoIds().first();
    return m_dataDir + QStringLiteral("/orders/") + id + QLatin1Char('/');
}

QStringList DemoStudio::deletedDesignPhotos() const {
    QMutexLocker lock(&m_mutex);
    return m_deletedDesignPhotos;
}

void DemoStudio::installOrderFolders(Server& server) {
    for (const SampleOrder& order : kSampleOrders)
        generateOrder(orderFolder(QString::fromLatin1(order.orderPhotoId)), order);

    // The client has already moved the photos into "设计汰片"; the service notes them.
    server.route("Ordernew", "del_photo", [this](const Request& r) {
        QMutexLocker lock(&m_mutex);
        for (const QString& name : r.field("imgs_name").split(QLatin1Char(','), Qt::SkipEmptyParts))
            m_deletedDesignPhotos << name;
        return Reply::ok({{"message", "删除成功"}});
    });
}

}  // namespace standin
