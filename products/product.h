// One product of the open order as the web service describes it, with its
// sub-products. A plain value record: members are public and read and written
// directly; copies share their storage until one of them is changed.
#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

class Product {
public:
    // The delivery address, named after the keys of the reply's "orderaddress".
    struct OrderAddress {
        QString id;
        QString province;
        QString provinceid;
        QString city;
        QString cityid;
        QString county;
        QString countyid;
        QString address;
        QString name;
        QString phone;
        QString postcode;
    };

    QString isurgent;         // "1" urgent, "0" not
    QString goodid;           // catalogue product id
    QString number;           // product code (编号), not a quantity
    QString parentid;         // order-goods id of the parent; empty or "0" at top level
    QString goodname;         // product name
    QString goodtype;         // category name
    QString goodtypeid;       // category id; page counts apply to "33" only
    QString goodsizename;     // size and format of the product
    QString parent_goodname;  // name of the parent product of a sub-product
    QString costing;
    QString weight;
    QString amount;          // quantity as the urgency dialog's own reading holds it
    QString id;              // order-goods id: the product's identity within the order
    QString descr;           // production requirement (制作要求)
    QString goodpnumber;     // page count (P数)
    QString p_num;           // added pages (加P数)
    QString goodpagenumber;  // sheet count (张数)
    QString goodamount;      // quantity (数量)
    QString stock;           // stock count (库存)
    QString source_remarks;  // replacement remark (替换备注)
    QStringList picpath;     // names of the photos assigned to the product, in order
    QString factoryname;
    QString factorykeyx;        // the factory's product number (工厂编号)
    bool isPrint = false;       // goes to submission and to the printed sheets (打印)
    bool isPrintThumb = false;  // the production sheet prints its thumbnails (缩略图)
    bool isems = false;         // delivered by express (快递)
    OrderAddress orderaddress;
    bool isSentToFactory = false;     // gone to the factory (发件): never edited
    bool isSelectionProduct = false;  // added during photo selection ("选片产品--")
    QString type;                     // product kind; "4" added during selection
    QString remarks;                  // remark of a newly added product
    QString servicetime;              // the service (服务次数) the product belongs to
    QString auth_remark;              // authorisation remark for outside parties
    QString goodremark;               // product remark, printed on the production sheet
    bool isexist = false;             // a set made of sub-products
    bool hasParent = false;           // a sub-product: shown with "-->", never edited
    QJsonArray son_good;              // the sub-product entries as the service sent them
    QList<Product> children;          // the sub-products as records

    // The reading operations: each fills a freshly constructed record from one entry
    // of a product list. They never fail: a missing key, or a value that is no JSON
    // string, leaves an empty text; a flag is true only for the text "1".
    void parseGoods0(QJsonObject entry);            // package list ("ordergoods0")
    void parseCommonFields(QJsonObject entry);      // the keys of a package-list entry
    void parseGoods1(QJsonObject entry);            // removed list ("ordergoods1")
    void parseGoods2(QJsonObject entry);            // newly added list ("ordergoods2")
    void parseGoods3(QJsonObject entry);            // current list ("ordergoods3")
    void analysis_goods3_paras(QJsonObject entry);  // the keys of a current-list entry
    void parseCatalogGoods(QJsonObject entry);      // catalogue search ("goods")
    // The urgency dialog's own, shorter reading of a package entry ("ordergoods0"): the
    // quantity goes to amount, sub-products are not read, and a missing
    // "sendtofactorytime" counts as sent.
    void parseUrgencyGoods(QJsonObject entry);

private:
    // The twenty-three text keys every order-list entry carries.
    void readCommonTexts(const QJsonObject& entry);
    // The twelve of them that the urgency dialog's reading keeps too.
    void readBasicTexts(const QJsonObject& entry);
    void readAddress(const QJsonObject& entry);
    void readPicPath(const QJsonObject& entry);
    // 打印 and 缩略图 set, "isems", "picpath" and "isexist": read by every order list.
    void readListFlags(const QJsonObject& entry);
};

// The lists the web service sends, each read with its own operation.
enum class ProductListKind {
    Package,   // "ordergoods0": sub-product records read as package entries
    Removed,   // "ordergoods1": the same
    Added,     // "ordergoods2": the same
    Current,   // "ordergoods3": sub-product records read as current entries, with the set's name
    Catalogue  // "goods" of the catalogue search
};

// A list as the product tables show it: one record per entry, in order, each set
// followed by one record per element of its "son_good" (hasParent set; for the current
// list parent_goodname is the set's name). These are the rows shown with "-->".
QList<Product> readProductList(const QJsonArray& entries, ProductListKind kind);
