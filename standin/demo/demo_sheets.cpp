// What the sample studio answers the two printed sheets: the order values the
// production sheet prints (carried by every orderdetail reply), the express-fee
// sheet's data (printems), the barcode picture of an order (getbarcodegen, a GET with
// the order's ids as query keys) and the shop's payment QR-code picture that the demo
// user's "pay_code" names.
#include "demostudio.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QMutexLocker>
#include <QPainter>

namespace standin {

namespace {

// The two key sets of the barcode address: the production sheet's, the express-fee sheet's.
const QStringList kProductionBarcodeKeys{"order_photo_id",      "shopid", "companyid", "serveshopid",
                                         "order_sample_infoid", "token"};
const QStringList kExpressBarcodeKeys{"order_photo_id", "shopid", "superid", "order_sample_infoid", "token"};

bool hasAll(const Request& r, const QStringList& keys) {
    for (const QString& key : keys)
        if (r.queryValue(key).isEmpty())
            return false;
    return true;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A barcode picture of the text: a guard, eight bars per byte (wide for 1, narrow for
// 0) and a closing guard, black on white.
QByteArray barcodePng(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    QList<int> bars{1, 1, 1};  // start guard
    for (char c : bytes)
        for (int bit = 7; bit >= 0; --bit)
            bars << ((c >> bit) & 1 ? 3 : 1);
    bars << 1 << 1 << 1;
    int width = 20;
    for (int b : bars)
        width += 2 * b;
    QImage image(width, 70, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    int x = 10;
    for (int i = 0; i < bars.size(); ++i) {
        if (i % 2 == 0)
            painter.fillRect(x, 5, 2 * bars.at(i), 60, Qt::black);
        x += 2 * bars.at(i);
    }
    painter.end();
    return png(image);
}

// A payment-code picture in the look of a QR code: three finder squares and modules
// taken from a hash of the text.
QByteArray qrPng(const QString& text) {
    const int modules = 25;
    const int scale = 6;
    const QByteArray hash = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    QImage image((modules + 8) * scale, (modules + 8) * scale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    auto module = [&](int x, int y) {
        painter.fillRect((x + 4) * scale, (y + 4) * scale, scale, scale, Qt::black);
    };
    auto finder = [&](int x0, int y0) {
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 7; ++x)
                if (x == 0 || y == 0 || x == 6 || y == 6 || (x >= 2 && x <= 4 && y >= 2 && y <= 4))
                    module(x0 + x, y0 + y);
    };
    finder(0, 0);
    finder(modules - 7, 0);
    finder(0, modules - 7);
    for (int y = 0; y < modules; ++y)
        for (int x = 0; x < modules; ++x) {
            const bool inFinder =
                (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
            const int bit = y * modules + x;
            if (!inFinder && (quint8(hash.at((bit / 8) % hash.size())) >> (bit % 8) & 1))
                module(x, y);
        }
    painter.end();
    return png(image);
}

QString text(const QJsonObject& o, const char* key) {
    return o.value(QLatin1String(key)).toString();
}

}  // namespace

QString DemoStudio::payCodePath() {
    return QStringLiteral("/demo/paycode/301.png");
}

QJsonObject DemoStudio::orderRecord(const QString& orderPhotoId) const {
    QMutexLocker lock(&m_mutex);
    for (const QJsonValue& value : m_orders)
        if (value.toObject().value("order_photo_id").toString() == orderPhotoId)
            return value.toObject();
    return QJsonObject();
}

QJsonObject DemoStudio::sheetOrderDetail(const QString& orderPhotoId) const {
    // The order as it stands now: its record with the kept selection over it.
    const QJsonObject o = orderDetail(orderPhotoId);
    if (o.isEmpty())
        return QJsonObject();
    const QString delivery = text(o, "deliverydate");
    // The consultant chosen for the selection (none before the first submit of an open order).
    const QString consultant = consultantName(text(o, "role12"));
    // The recipient: the address the order goes to (its book's default, else its first).
    const QJsonObject recipient = m_express.orderAddress(orderPhotoId);
    const QJsonObject order{{"shopname", text(o, "storesname")},
                            {"count", "1"},
                            {"bname", text(o, "bname")},
                            {"bsex", text(o, "bname").isEmpty() ? "" : "男"},
                            {"birthday", text(o, "bname").isEmpty() ? "" : "2023-06-01"},
                            {"mname", text(o, "mname")},
                            {"mphone", text(o, "mphone")},
                            {"wname", text(o, "wname")},
                            {"wphone", text(o, "wphone")},
                            {"mmail", ""},
                            {"wmail", ""},
                            {"s2_name", text(o, "comboid")},
                            {"mssid", text(o, "storesname")},
                            {"servershopid", text(o, "storesname")},
                            {"booktime", text(o, "bookdate")},
                            {"photodate", text(o, "shotdate")},
                            {"selectphotodate", text(o, "sampledate")},
                            {"sampledate_timearea", text(o, "sampletime")},
                            {"checktruing", ""},
                            {"kanjingxiu_timearea", ""},
                            {"kjxway", "2"},
                            {"comparedate", ""},
                            {"kanban_timearea", ""},
                            {"getphotodate_html", delivery},
                            {"pickuptime_timearea", "13:30-17:30"},
                            {"booksuccess", "门市一部"},
                            {"wxname", ""},
                            {"tuiguangname", ""},
                            {"selectphoto", consultant},
                            {"yqnumber", "0"},
                            {"goodpnumber", "30"},
                            {"vipphotonumber", "30"},
                            {"yx_number", "12"},
                            {"role1", text(o, "role1")},
                            {"role17", ""},
                            {"role2", text(o, "role2")},
                            {"role3", ""},
                            {"role16", ""},
                            {"role4", ""},
                            {"order_price", text(o, "order_price")},
                            {"totaltwosales", "0.00"},
                            {"dept", "0.00"},
                            {"pay_type", "微信"},
                            {"tiaose", text(o, "role7")},
                            {"tiaoxiu", text(o, "role8")},
                            {"sheji", text(o, "role10")},
                            {"role6name", ""},
                            {"role9name", text(o, "role9")},
                            {"buynumber", "0"},
                            {"activenumber", "10"},
                            {"morephotonumber", "0"},
                            {"designnum", "0"},
                            {"sjrname", text(recipient, "name")},
                            {"sjrphone", text(recipient, "phone")},
                            {"provinceid", QJsonObject{{"areaname", text(recipient, "province")}}},
                            {"cityid", QJsonObject{{"areaname", text(recipient, "city")}}},
                            {"areaid", QJsonObject{{"areaname", text(recipient, "county")}}},
                            {"address", text(recipient, "address")},
                            {"consumption_statement", consumptionStatement(orderPhotoId)},
                            {"terms_of_service", "取件请携带本单。\n精修片确认后七个工作日内发货。"},
                            {"phototype", text(o, "phototype")}};

    // One service with the order's current products (the panel's list, not the package
    // or removed lists that repeat them), split into normal and urgent ones.
    QJsonArray goods, urgent;
    for (const QJsonValue& value : orderGoods(orderPhotoId).value("ordergoods3").toArray()) {
        const QJsonObject product = value.toObject();
        (text(product, "isurgent") == QLatin1String("1") ? urgent : goods)
            .append(QJsonObject{{"id", text(product, "id")}});
    }
    const QJsonArray services{QJsonObject{{"goods", goods},
                                          {"urgentgoods", urgent},
                                          {"order_sample_infoservicetimes", "1"},
                                          {"role12name", consultant}}};
    return QJsonObject{
        {"order", order}, {"servicetime", services}, {"count_order_sample_infoservicetimes", "1"}};
}

void DemoStudio::installSheets(Server& server) {
    // The express-fee sheet's data from the order as it stands now: its customers, the
    // default address of its address book and one entry per product or sub-product going
    // by express, with the address it goes to and the kept delivery date.
    server.route("ordernew", "printems", [this](const Request& r) {
        const QString id = r.field("order_photo_id");
        const QJsonObject o = orderDetail(id);
        if (o.isEmpty())
            return Reply::fail("订单不存在");
        const QJsonObject a = m_express.orderAddress(id);
        QJsonArray goods;
        const auto list = [&goods, &o](const QJsonObject& product, const QString& parentName) {
            if (text(product, "isems") == QLatin1String("1"))
                goods.append(QJsonObject{{"id", text(product, "id")},
                                         {"goodname", text(product, "goodname")},
                                         {"parent_goodname", parentName},
                                         {"isurgent", text(product, "isurgent")},
                                         {"orderaddress", product.value("orderaddress").toObject()},
                                         {"getgooddate", text(o, "pickuptime")}});
        };
        for (const QJsonValue& value : orderGoods(id).value("ordergoods3").toArray()) {
            const QJsonObject product = value.toObject();
            list(product, QString());
            for (const QJsonValue& sub : product.value("son_good").toArray())
                list(sub.toObject(), text(product, "goodname"));
        }
        return Reply::ok({{"selectername", consultantName(text(o, "role12"))},
                          {"selecterphon", "13800138000"},
                          {"emsdescr", "快递费到付；偏远地区另加运费。\n签收前请当面检查包装。"},
                          {"orderaddress", QJsonObject{{"postcode", text(a, "postcode")},
                                                       {"address", text(a, "address")},
                                                       {"provincename", text(a, "province")},
                                                       {"cityname", text(a, "city")},
                                                       {"countyname", text(a, "county")}}},
                          {"order", QJsonObject{{"mname", text(o, "mname")},
                                                {"wname", text(o, "wname")},
                                                {"mphone", text(o, "mphone")},
                                                {"wphone", text(o, "wphone")},
                                                {"orderpayforkey", text(o, "orderpayforkey")},
                                                {"comboname", text(o, "comboid")},
                                                {"servicetimes", text(o, "servicetimes")}}},
                          {"ordergoods", goods}});
    });

    // A GET: the ids come as query keys, in either sheet's set.
    server.route("order", "getbarcodegen", [this](const Request& r) {
        if (!hasAll(r, kProductionBarcodeKeys) && !hasAll(r, kExpressBarcodeKeys))
            return Reply::httpError(400, "missing key");
        const QJsonObject o = orderRecord(r.queryValue("order_photo_id"));
        if (o.isEmpty())
            return Reply::httpError(404, "no such order");
        return Reply::picture(barcodePng(text(o, "orderpayforkey")));
    });

    server.routePath(payCodePath(),
                     [](const Request&) { return Reply::picture(qrPng("KESTRIMO-DEMO-PAY-301")); });
}

}  // namespace standin
