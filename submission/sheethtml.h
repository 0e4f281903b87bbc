// The two printed sheets of a submitted selection as HTML: the production sheet
// (明细制作单) and the express service fee sheet (快递服务收费单).
//
// Each builder is a pure function of one input record and the time to print: it reads
// no program-wide value, shows nothing and writes nothing. The sheet windows gather the
// record at every call (every render, print and save builds the sheet afresh), so each
// sheet shows the order as it is at that moment.
//
// Every value is written escaped, so names, notes and the shop's texts never change the
// page; line breaks of the multi-line texts become "<BR>". Pictures are referenced as
// file URLs and measured from their headers only (never decoded). The one exception is
// a ready-made sheet from the web service, which is returned exactly as it came.
#pragma once

#include "core/image.h"
#include "products/product.h"
#include "submission/emsrecord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QList>
#include <QString>
#include <QStringList>

// What the production sheet prints. The texts are the production sheet window's
// members of the same names, filled from the order-details reply ("order" object
// unless said otherwise); an empty text prints as empty.
struct ProductionSheetInput {
    // Header and order table.
    QString shopname;              // sheet heading
    QString orderpayforkey;        // 单号 (the order number)
    QString servicetimes;          // the order's current service count, after "(成长次:"
    QString count;                 // second number after "(成长次:"
    QString bname;                 // 宝宝姓名 (printed only when photoType is "1")
    QString bsex;                  // 宝宝性别 (the same)
    QString birthday;              // 宝宝生日 (the same)
    QString mname, mphone;         // 男士 and his 手机
    QString wname, wphone;         // 女士 and her 手机
    QString mmail, wmail;          // 男士邮箱, 女士邮箱
    QString s2_name;               // 套系
    QString mssid;                 // 预约店
    QString servershopid;          // 服务店
    QString booktime;              // 预约日期
    QString photodate;             // 拍照日期
    QString selectphotodate;       // 选片日期
    QString checktruing;           // 看精修日期 (with the way of viewing)
    QString comparedate;           // 看版日期
    QString getphotodate;          // 发货日期, and the date of the 普通件 headings
    QString urgentDate;            // date of the 加急件 headings (the submit form's urgent date)
    QString booksuccess;           // 门市
    QString wxname;                // 网销
    QString tuiguangname;          // 推广
    QString selectphoto;           // 选片师
    QString selectphotoname;       // 选片人 in the footer
    QString yqnumber;              // 对比片选中张数
    QString goodpnumber;           // 相册P数
    QString vipphotonumber;        // 套系约定精修
    QString yx_number;             // 已选张数
    QString role1, role17, role2;  // 摄影师, 摄像师, 化妆师
    QString role3, role16, role4;  // 摄助, 剪辑师, 化助
    QString order_price;           // 预约金额
    QString totaltwosales;         // 二销总额
    QString dept;                  // 二销欠款
    QString pay_type;              // 支付方式
    QString tiaose;                // 样前对比片
    QString tiaoxiu;               // 样后修片师
    QString sheji;                 // 设计师
    QString role6name;             // 转档师
    QString role9name;             // 精修师
    QString buynumber;             // 购买毛底张数
    QString activenumber;          // 赠送精修张数
    QString morephotonumber;       // 购买精修张数
    QString designnum;             // 设计版
    QString sjrname, sjrphone;     // 收件人姓名, 电话
    QString recipientAddress;      // 地址: province, city, area and street joined
    // Number of the order's services (top-level "count_order_sample_infoservicetimes"),
    // printed in the product-table headings.
    QString count_order_sample_infoservicetimes;

    // Multi-line texts, as plain text: each "\n" is printed as a line break.
    QString requirement;            // 总体要求: the order's overall requirement
    QString consumption_statement;  // 消费说明
    QString terms_of_service;       // the shop's terms, above the footer

    // Print options of the submit form.
    bool printThumbnails = true;    // 是否打印缩略图片: photo strips as pictures, else as names
    bool printFinishedArea = true;  // 是否打印成品区域: the finished photos at the end

    // The order's services in the service's order (the window's serviceList). Each
    // entry: "goods" and "urgentgoods" (arrays of objects whose "id" is an order-goods
    // id), "order_sample_infoservicetimes" ("0": nothing selected yet) and
    // "role12name" (the staff member who made that selection).
    QJsonArray serviceList;

    // A ready-made sheet from the web service; when not empty it is the whole sheet.
    QString samepleresulthtml;

    // The marked photos in reply order (the window's picMarks): each list holds the
    // photo's file name, then its mark texts (the MarkString format).
    QList<QStringList> picMarks;

    // The products handed to submission (ProductData::m_submitProducts): every product
    // row is looked up here by its order-goods id; a product not in this list gets no row.
    QList<Product> submitProducts;
    // All products of the order (ProductData::m_products): the sub-products of the
    // normal tables are refreshed from it.
    QList<Product> products;
    // A copy of the finished album (ImageData::getSeleImages): its size, the photos'
    // names and mark summaries feed the finished area.
    QList<Image> finishedAlbum;

    // Folders and picture files, as local paths.
    QString sheetDir;     // the window's own sheet folder, ending in "/": the 88-pixel
                          // sheet thumbnails (by photo name) and "marks/" copies
    QString marksDir;     // the order's marks folder (OrderPaths::marksDir), ending in "/":
                          // read only to measure a marked photo
    QString barcodeFile;  // the downloaded barcode picture
    QString qrcodeFile;   // the downloaded payment QR-code picture

    QString photoType;  // Config::photoType: "1" prints the child's name, sex and birthday
    QString payCode;    // Config::payCode: the QR-code address; empty prints no QR picture
};

// What the express-fee sheet prints: the PrintEmsInfo window's members and the order's
// product list at the moment of the call.
struct ExpressSheetInput {
    EmsRecord info;          // customer names, phones and the ordinary delivery date
    QString selectername;    // 选片师姓名
    QString orderpayforkey;  // 订单号, printed as orderpayforkey + "-" + servicetimes
    QString servicetimes;
    QString urgentDate;  // pick-up date of urgent items; empty: none given
    QString emsdescr;    // the shop's express notes (plain text, "\n" breaks lines)
    // ProductData::m_products as it is at the call: the products with both the print and
    // the express flag are listed, grouped by delivery address id.
    QList<Product> products;
};

namespace SheetHtml {

// The name of an empty anchor that marks a line to be printed on the same page as what
// follows it (a heading, the signatures above the payment QR code).
constexpr char kKeepWithNext[] = "keep-with-next";

// The production sheet. now is printed in the header.
QString productionSheet(const ProductionSheetInput& input, const QDateTime& now);

// The express-fee sheet. now is printed as the sheet's timestamp.
QString expressSheet(const ExpressSheetInput& input, const QDateTime& now);

// The text with HTML escaped and each "\n" turned into "<BR>".
QString multiLine(const QString& text);

// The address of a local picture file as it is written into a src attribute: a file
// URL, escaped for the attribute.
QString pictureSrc(const QString& path);

}  // namespace SheetHtml
