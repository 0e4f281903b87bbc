// What the large-view tests share: an order folder whose photos have their 1000- and
// 2250-pixel copies in the thumbnail folders, each copy of its own size so a test can
// tell which one the view shows, and a stand-in web service answering the few actions
// the view and its dialogs reach (crop sizes, marks, photo information, design delete).
#pragma once

#include "albumlists.h"
#include "config.h"
#include "fixtures.h"
#include "hanglimit.h"
#include "imagedata.h"
#include "orderpaths.h"
#include "standinfixture.h"
#include "workspace/photoview.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSemaphore>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace pvfix {

// Waits until the view's picture jobs are done and delivered and its loading indicator
// is off: the picture asked for last is on screen.
inline void waitLoads(PhotoView* view) {
    QVERIFY(view->viewPool()->waitForDone(kHangLimitMs));
    QCoreApplication::sendPostedEvents();
    QTRY_VERIFY(view->loadingLabel()->isHidden());
}

// The sizes of a photo's files: the original, its 2250-pixel and its 1000-pixel copy.
inline QSize originalSize() {
    return QSize(320, 240);
}
inline QSize mediumSize() {
    return QSize(160, 120);
}
inline QSize thumbSize() {
    return QSize(80, 60);
}

// The thumbnail folders (1000, 2250) of an album folder, "" for albums without them.
inline QStringList thumbFolders(const QString& album) {
    if (album == QStringLiteral("照片"))
        return {QStringLiteral("thumbnail"), QStringLiteral("thumbnail2250")};
    if (album == QStringLiteral("成品") || album == QStringLiteral("汰片"))
        return {QStringLiteral("成品缩略图"), QStringLiteral("成品缩略图2250")};
    if (album == QStringLiteral("设计") || album == QStringLiteral("设计汰片"))
        return {QStringLiteral("设计缩略图"), QStringLiteral("设计缩略图2250")};
    return {};
}

// Writes one photo: its original (with an EXIF orientation when given) and its two copies.
inline bool writePhoto(const QString& base, const QString& album, const QString& name, int orientation = 0,
                       const QColor& color = QColor(40, 120, 200)) {
    bool ok = fixtures::writeJpeg(base + album + QLatin1Char('/') + name, originalSize(), orientation, false,
                                  color);
    const QStringList folders = thumbFolders(album);
    if (folders.size() == 2) {
        ok = fixtures::writeJpeg(base + folders.at(0) + QLatin1Char('/') + name, thumbSize(), 0, false,
                                 color) &&
             ok;
        ok = fixtures::writeJpeg(base + folders.at(1) + QLatin1Char('/') + name, mediumSize(), 0, false,
                                 color) &&
             ok;
    }
    return ok;
}

// An order folder under root with these photos per album folder; returns root + "/".
inline QString makeOrder(const QString& root, const QMap<QString, QStringList>& albums) {
    const QString base = QDir(root).absolutePath() + QLatin1Char('/');
    for (auto it = albums.constBegin(); it != albums.constEnd(); ++it) {
        QDir().mkpath(base + it.key());
        for (const QString& name : it.value())
            writePhoto(base, it.key(), name);
    }
    return base;
}

using albumlists::namesOf;

// The web service of one open order: crop sizes, marks, the photo information records
// (kept as the crop records change them), the order folder and the design delete.
struct Service {
    StandInFixture standIn;
    QMutex mutex;
    QMap<QString, QJsonObject> records;  // photo information by name
    QString picpath;

    Service() {
        standIn->route("systemset", "getcutsize", [](const standin::Request&) {
            return standin::Reply::ok(
                {{"cutsizes", QJsonArray{QJsonObject{{"type", "0"}, {"width", "4"}, {"height", "3"}}}}});
        });
        standIn->route("order", "getorderpicmark", [](const standin::Request&) {
            return standin::Reply::ok({{"mark", QJsonArray()}});
        });
        standIn->route("order", "updateorderpicmark",
                       [](const standin::Request&) { return standin::Reply::ok(); });
        standIn->route("Ordernew", "del_photo", [](const standin::Request&) { return standin::Reply::ok(); });
        standIn->route("order", "putMoveImg", [](const standin::Request&) { return standin::Reply::ok(); });
        standIn->route("order", "getorderpic", [this](const standin::Request&) {
            QMutexLocker lock(&mutex);
            QJsonArray descr;
            for (const QJsonObject& record : qAsConst(records))
                descr.append(record);
            return standin::Reply::ok({{"orderpicdescr", descr}});
        });
        standIn->route("order", "getpicpath", [this](const standin::Request&) {
            QMutexLocker lock(&mutex);
            return standin::Reply::ok({{"picpath", picpath}});
        });
        standIn->route("order", "updateorderpic", [this](const standin::Request& r) {
            QMutexLocker lock(&mutex);
            records[r.field("picname")] =
                QJsonObject{{"picname", r.field("picname")},   {"descr", r.field("descr")},
                            {"picx", r.field("picx")},         {"picy", r.field("picy")},
                            {"picwidth", r.field("picwidth")}, {"picheight", r.field("picheight")},
                            {"pictype", r.field("pictype")},   {"mark", QJsonArray()}};
            return standin::Reply::ok();
        });
    }
    void setPicPath(const QString& path) {
        QMutexLocker lock(&mutex);
        picpath = path;
    }
    QList<standin::Request> requests(const QString& action) { return standIn.server().requests(action); }
};

// Keeps every thread of a pool busy until released, so jobs started meanwhile wait.
class PoolBlocker {
public:
    explicit PoolBlocker(QThreadPool* pool) : m_gate(std::make_shared<QSemaphore>()) {
        m_count = pool->maxThreadCount();
        auto started = std::make_shared<QSemaphore>();
        for (int i = 0; i < m_count; ++i) {
            std::shared_ptr<QSemaphore> gate = m_gate;
            pool->start(
                [gate, started]() {
                    started->release();
                    gate->acquire();
                },
                100);
        }
        started->acquire(m_count);
    }
    ~PoolBlocker() { release(); }
    void release() {
        if (m_count > 0)
            m_gate->release(m_count);
        m_count = 0;
    }

private:
    std::shared_ptr<QSemaphore> m_gate;
    int m_count = 0;
};

}  // namespace pvfix
