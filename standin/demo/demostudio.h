// The sample studio that the demo stand-in serves: a user, two shops, orders in
// several states and what the client changes during the run. Each area of the web
// service installs its answers from a file of its own (demo_<area>.cpp).
#pragma once

#include "demo_express.h"
#include "standin.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QStringList>

namespace standin {

class DemoStudio {
public:
    // dataDir: where the sample order folders are generated (created when missing).
    explicit DemoStudio(const QString& dataDir);

    // Installs every demo answer on the server.
    void install(Server& server);

    static const char* userName() { return "demo"; }
    static const char* password() { return "demo123"; }

    QString dataDir() const { return m_dataDir; }

    // The sample orders' order_photo_id values; each has an order folder generated on start.
    static QStringList demoOrderPhotoIds();
    // The time slots the urgent pick-up calendar offers on a day, as its day action
    // answers them ("id", "levelName", "title", "number", "num").
    static QJsonArray urgentSlots(const QDate& date);
    // The order folder of a sample order (ending in "/"); the first sample order's folder
    // for an id that is not one of them.
    QString orderFolder(const QString& orderPhotoId) const;
    // Names reported by the design-photo delete notice (del_photo), in order.
    QStringList deletedDesignPhotos() const;
    // The photo information record of one photo as getorderpic answers it (empty when none).
    QJsonObject orderPicRecord(const QString& orderPhotoId, const QString& picName) const;
    // The move log entries received (putMoveImg), in order: {"order_photo_id", "uid", "type", "picpath"}.
    QJsonArray moveLog() const;
    // Root of the room-effect templates ("模板/卧室/", "模板/客厅/", "模板/其他/" below it,
    // each picture with its frame file), generated on start; ends in "/".
    QString templateRoot() const;
    // The "islock" value ("0" or "1") of a sample order as the order search answers it
    // now; empty for an unknown order.
    QString orderLockState(const QString& orderPhotoId) const;
    // The "order" object of the order goods reply of a sample order as it stands now:
    // "ordergoods0" to "ordergoods3"; empty for an unknown order.
    QJsonObject orderGoods(const QString& orderPhotoId) const;
    // The consumption statement of a sample order as it stands now.
    QString consumptionStatement(const QString& orderPhotoId) const;
    // The overall requirement text of a sample order as it stands now.
    QString orderDescr(const QString& orderPhotoId) const;

    // The path of the shop's payment QR-code picture; the demo user's "pay_code" is this
    // path on the address the client signed in to.
    static QString payCodePath();
    // The order search record of a sample order (empty for an unknown order).
    QJsonObject orderRecord(const QString& orderPhotoId) const;
    // The order detail of a sample order as far as the production sheet prints it:
    // "order" (the sheet's values), "servicetime" (one service with the order's normal
    // and urgent products) and "count_order_sample_infoservicetimes". The values are
    // those kept now: the recipient is the order's address (DemoExpress::orderAddress),
    // the statement the order's consumption statement and the consultant ("selectphoto",
    // the service's "role12name") the one of the order's kept "role12".
    QJsonObject sheetOrderDetail(const QString& orderPhotoId) const;
    // The selection consultants the order detail offers ("name", "id"), and the name of
    // one by id (empty for none).
    static QJsonArray consultants();
    static QString consultantName(const QString& id);

    // Makes the first sample order's short videos with gst-launch-1.0: two Ogg/Theora
    // trial videos with sound in "视频/试拍/" and one MPEG-4 final video ("*.MP4") in
    // "视频/精修/". False when a video could not be made (no GStreamer tools, say).
    bool makeSampleVideos();
    // The remark kept for a video of an order (postvideoremark), empty when none.
    QString videoRemark(const QString& orderPhotoId, const QString& type, const QString& videoName) const;
    // The "order" object of the order-detail reply of a sample order as it stands now: its
    // search record with the selection values kept for the run; empty for an unknown order.
    QJsonObject orderDetail(const QString& orderPhotoId) const;
    // The N8 folder of a sample store ("flagship", "east"), generated with its "产品" folder.
    QString n8StoreFolder(const QString& name) const;
    // The parent of the orders' N8 folders (<root>/<order_photo_id>).
    QString n8OrderRoot() const;
    // The selections received (syncgoods), in order: {"order_photo_id", "comments",
    // "yqnumber", "remark", "n8resultdata"}.
    QJsonArray n8Syncs() const;
    // The orders' express addresses and the delivery the client gave each product.
    const DemoExpress& express() const { return m_express; }
    // Where an uploaded file of an order is kept for the run (plupload), by the name of
    // its file part.
    QString uploadedFile(const QString& orderPhotoId, const QString& name) const;

private:
    void installUrgency(Server& server);
    void installSignin(Server& server);
    void installVideos(Server& server);
    void installOrderFolders(Server& server);
    void installOrderPics(Server& server);
    void installCalendar(Server& server);
    void installCutSizes(Server& server);
    void installMarks(Server& server);
    void installWorkspace(Server& server);
    void installProducts(Server& server);
    void installOrderDetail(Server& server);
    void installN8(Server& server);
    void installUploads(Server& server);
    void installSheets(Server& server);
    void installPackage(Server& server);
    void installSubmit(Server& server);

    QString m_dataDir;
    mutable QMutex m_mutex;
    QJsonArray m_orders;  // order records as the order search answers them
    // names of the del_photo notices, in order
    QStringList m_deletedDesignPhotos;
    // photo information records by order_photo_id, then by photo name: crop frame, shape,
    // mark summary and "mark" (the marks' texts); kept for the run
    QMap<QString, QMap<QString, QJsonObject>> m_orderPics;
    QJsonArray m_moveLog;  // putMoveImg entries, in order
    // the orders' overall requirement texts by order_photo_id (getorderdescr)
    QMap<QString, QString> m_orderDescrs;
    // video remarks by order_photo_id, type and video name, joined with "/"
    QMap<QString, QString> m_videoRemarks;
    // the order goods lists by order_photo_id, kept for the run
    QMap<QString, QJsonObject> m_orderGoods;
    // the next order-goods id for a product added or put in as a replacement
    int m_nextOrderGoodsId = 7501;
    // the selection values of the order detail (dates and slots, counts, amounts, choices)
    // by order_photo_id, kept for the run
    QMap<QString, QJsonObject> m_selections;
    QJsonArray m_n8Syncs;  // syncgoods received, in order
    // the consumption statements by order_photo_id, kept for the run
    QMap<QString, QString> m_consumptionStatements;
    DemoExpress m_express;
};

}  // namespace standin
