// The files exchanged with the studio system N8 and its layout tool: the product list
// handed to the tool (VgProduct.data), what is read back after it ran (result.json, the
// returned VgProduct.data, Item.data, the "*.ok" markers, the photo folder "照片"), and
// the staff and product lists written into the stores' folders. No widgets, no requests.
//
// Paths come from the web service as Windows paths and are joined here with "\" exactly
// as received (nothing trimmed, no separator added or removed); the callers make them
// local through the path layer before the disk is touched. The functions that touch the
// disk take local paths ("/"-separated).
//
// Written formats (UTF-8 without byte-order mark, values XML-escaped):
//   VgProduct.data  one element per line, each line ending in "\r\n":
//     <?xml version="1.0" encoding="UTF-8"?>
//     <n8vg_prdlist version="1.0" Time="2020-10-26 16:14:14">
//     <n8vg_product> <id>goodid</id> <name>goodname</name> <width>width</width>
//       <height>long</height> <items/> </n8vg_product>          (seven lines per product)
//     </n8vg_prdlist>
//   VgStaff.xml / productList.xml  one line, no line end:
//     <?xml version="1.0" encoding="UTF-8"?><nemovg><Staff><id>..</id><name>..</name></Staff>...</nemovg>
//     <?xml
//     ...?><nemovg><product><ID>..</ID><name>..</name><width>0</width><height>0</height></product>...</nemovg>
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

// The kind of list a transfer writes.
struct N8DataType {
    enum : int { Staff = 0, Product = 1 };
};

class N8Files {
public:
    N8Files() = delete;

    // The largest exchange file read back (result.json, VgProduct.data, Item.data): far above
    // what the tool writes for an order of thousands of photos.
    static constexpr qint64 kMaxFileSize = 8 * 1024 * 1024;

    // ---- server paths ----
    // folder + "\" + name, as received.
    static QString join(const QString& folder, const QString& name);
    // The exchange folder of an order folder: folder + "\选版结果".
    static QString exchangeFolder(const QString& orderFolder);
    // The selected order folder of the hand-over, from the order folder value: "/" becomes
    // "\", and "[已选]" goes directly before the last folder name. A share path
    // ("\\server\share\...") keeps the form the tool expects: "\" followed by "\" + each
    // part from the third on, so an empty value gives "\". Drive and POSIX paths keep all
    // their parts ("D:\n8\[已选]A", "\srv\n8\[已选]A").
    static QString selectedFolder(const QString& orderFolder);
    // The read-back folders: root + "\" + "[已选]" + dir, or root + "\" + dir.
    static QString readBackFolder(const QString& root, const QString& dir, bool selected);

    // ---- values ----
    // The JSON string at key; anything else gives an empty text (the client's one reading
    // of a text field).
    static QString text(const QJsonObject& obj, const char* key);
    // Text made safe inside an XML element: "&", "<", ">" and quotes escaped, characters that
    // XML 1.0 does not allow dropped.
    static QString xmlEscaped(const QString& value);

    // ---- the hand-over ----
    // The whole VgProduct.data for the products of the order path reply ("goodid",
    // "goodname", "width", "long" of each element).
    static QByteArray productListDocument(const QJsonArray& goods);
    // Makes dir (one level) when it is missing. True when filePath does not exist and dir
    // is there to write it into; false when the file exists (the tool may have filled it)
    // or the folder cannot be made or is a link. Creates no file. dir is the exchange folder
    // inside the order's N8 folder: when it does not really lie in the folder above the
    // order's (the order's folder is a link leading elsewhere), nothing is made and the
    // result is true, so that writeProductList is asked and refuses.
    static bool createFile(const QString& dir, const QString& filePath);
    // Writes VgProduct.data whole through the client's write path; false leaves no file.
    // Refused (false, nothing written) unless the file's folder really lies in the folder
    // that holds the order's N8 folder: a link at the file is replaced, never followed, and
    // an order or exchange folder linked elsewhere gets nothing.
    static bool writeProductList(const QString& filePath, const QJsonArray& goods);

    // ---- the read-back ----
    // Whether the exchange folder holds a not hidden entry matching "*.ok" in any case.
    static bool hasCompletionMarker(const QString& exchangeFolder);
    // Not hidden entries of the photo folder whose lower-case name contains ".png" or
    // ".jpg"; 0 for a missing folder.
    static int countPhotos(const QString& photoFolder);
    // The product selection of a returned VgProduct.data: one object per child element of
    // the document element with "id", "comment", "ordergoodid" (when present) and
    // "picnames". ok is false when the text is not well-formed XML.
    static QJsonArray parseProductSelection(const QByteArray& xml, bool* ok);
    // The "comment" attribute of Item.data's document element; empty when the text is
    // malformed.
    static QString parseRemark(const QByteArray& xml);

    struct ReadBack {
        // RemarkUnreadable: Item.data is there but is a link, a special file or too large;
        // a missing, unreadable or malformed Item.data only leaves the remark empty.
        enum Status { Ok, ResultUnreadable, ProductListUnreadable, ProductListMalformed, RemarkUnreadable };
        Status status = Ok;
        QString comments = QStringLiteral("[]");  // the product selection, compact JSON
        int yqnumber = 0;                         // photo count
        QString remark;
        QString n8resultdata;  // the text of result.json, when there is one
    };
    // Reads the four values back from a local order folder: result.json when it exists,
    // else the returned VgProduct.data, the photo count and Item.data's remark. Opens no
    // file that is not a regular one and never blocks on one, so it may run on a worker
    // (it touches nothing but the folder it is given). An exchange folder that is a link
    // gives ProductListUnreadable (ResultUnreadable when it holds a result.json).
    static ReadBack readBack(const QString& orderFolder);

    // ---- the staff and product lists ----
    // "VgStaff.xml" or "productList.xml".
    static QString listFileName(int dataType);
    static QString listHead();
    static QString listEntry(int dataType, const QJsonObject& entry);
    static QString listTail();
    static QString listDocument(int dataType, const QJsonArray& entries);
};
