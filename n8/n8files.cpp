/*
 * Builds and reads the files exchanged with the N8 studio system. For the hand-over, createFile
 * first checks the place and makes the exchange folder if needed, then writeProductList writes the
 * product document; both derive the share from the path and refuse to leave it. For the read-back,
 * readBack prefers result.json and otherwise combines the parsed product selection, the photo
 * count and the remark. The staff and product lists are put together from a head, entries and a
 * tail. No state is kept between calls, so the folder contents alone decide each result.
 */
#include "n8files.h"

#include "fileoperation.h"
#include "jsonfield.h"
#include "untrustedfile.h"

#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringList>

namespace {

const QChar kBackslash = QLatin1Char('\\');
const char* const kCrLf = "\r\n";

bool entryExists(const QString& path) {
    const QFileInfo info(path);
    // exists() follows a link and is false for one whose target is gone; the second test makes
    // such a link count as an entry too.
    return info.exists() || info.isSymLink();
}

// The folder above a local path's folder, by its name alone (links are for the caller's
// check to resolve); empty when there is none.
QString parentOf(const QString& path) {
    QString folder = path;
    // Without this, "/n8/A/" would give "/n8/A" instead of "/n8". The size test keeps the root "/"
    // from being cut to nothing.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const int slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    return slash == 0 ? QStringLiteral("/") : folder.left(slash);
}

// The N8 share of an exchange folder: the folder that holds the order's N8 folder. The order's
// folder and the exchange folder inside it must really lie there; either may be a link planted
// on the share that leads elsewhere.
QString shareOf(const QString& exchangeFolder) {
    // Two levels up: "/srv/n8/A/选版结果" gives "/srv/n8/A", then "/srv/n8".
    return parentOf(parentOf(exchangeFolder));
}

// Only the value is escaped; the tag is written as given and must be a valid element name.
QString element(const char* tag, const QString& value) {
    const QString name = QString::fromLatin1(tag);
    return QLatin1Char('<') + name + QLatin1Char('>') + N8Files::xmlEscaped(value) + QStringLiteral("</") +
           name + QLatin1Char('>');
}

}  // namespace

QString N8Files::join(const QString& folder, const QString& name) {
    return folder + kBackslash + name;
}

QString N8Files::exchangeFolder(const QString& orderFolder) {
    return join(orderFolder, QStringLiteral("选版结果"));
}

QString N8Files::selectedFolder(const QString& orderFolder) {
    QString path = orderFolder;
    path.replace(QLatin1Char('/'), kBackslash);
    const QStringList parts = path.split(kBackslash);  // empty parts kept
    const QString mark = QStringLiteral("[已选]");
    // Tested after the separators were replaced, so "//server/share" counts as a share path as
    // well.
    const bool share = path.isEmpty() || path.startsWith(QStringLiteral("\\\\"));
    if (share) {
        // "\" + "\" + part for every part from the third on, the mark before the last.
        QString out(kBackslash);
        // "\\server\share\A" splits into two empty parts, "server", "share" and "A". Starting at
        // index 2 gives "\" + "\server" + "\share" + "\[已选]A". An empty value has a single part,
        // so the loop does not run and "\" remains.
        for (int i = 2; i < parts.size(); ++i)
            out += kBackslash + (i == parts.size() - 1 ? mark : QString()) + parts.at(i);
        return out;
    }
    // A drive or POSIX path keeps its first parts; the mark goes before the last folder
    // name (a trailing separator is kept after it).
    int last = parts.size() - 1;
    // "D:\n8\A\" ends in an empty part, so the index steps back to "A" and the result is
    // "D:\n8\[已选]A\". Stopping at 0 keeps the index valid when all parts are empty.
    while (last > 0 && parts.at(last).isEmpty())
        --last;
    QStringList out = parts;
    out[last] = mark + out.at(last);
    return out.join(kBackslash);
}

QString N8Files::readBackFolder(const QString& root, const QString& dir, bool selected) {
    // The mark goes before the whole dir, not before its last part as in selectedFolder: "2020\A"
    // becomes "[已选]2020\A".
    return join(root, (selected ? QStringLiteral("[已选]") : QString()) + dir);
}

QString N8Files::text(const QJsonObject& obj, const char* key) {
    return JsonField::text(obj, key);
}

QString N8Files::xmlEscaped(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (int i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        const ushort u = c.unicode();
        // A character beyond the basic plane takes two units; the pair is copied together and the
        // index moves past its second half. A half without its partner falls through to the next
        // test and is dropped.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            out += c;
            out += value.at(++i);
            continue;
        }
        // Of the control characters below 0x20, tab, line feed and carriage return are kept.
        if (c.isSurrogate() || (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF)
            continue;
        // Every "&" is escaped, even one that already begins an entity: "&lt;" becomes "&amp;lt;",
        // which an XML reader turns back into the original text.
        switch (u) {
            case '&':
                out += QStringLiteral("&amp;");
                break;
            case '<':
                out += QStringLiteral("&lt;");
                break;
            case '>':
                out += QStringLiteral("&gt;");
                break;
            case '"':
                out += QStringLiteral("&quot;");
                break;
            case '\'':
                out += QStringLiteral("&apos;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// ---- the hand-over ----

QByteArray N8Files::productListDocument(const QJsonArray& goods) {
    QStringList lines{QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"),
                      QStringLiteral("<n8vg_prdlist version=\"1.0\" Time=\"2020-10-26 16:14:14\">")};
    // An element that is not an object reads as an empty one and still yields its seven lines. Two
    // products therefore give 2 + 14 + 1 = 17 lines.
    for (const QJsonValue& value : goods) {
        const QJsonObject good = value.toObject();
        lines << QStringLiteral("<n8vg_product>") << element("id", text(good, "goodid"))
              << element("name", text(good, "goodname")) << element("width", text(good, "width"))
              << element("height", text(good, "long")) << QStringLiteral("<items/>")
              << QStringLiteral("</n8vg_product>");
    }
    lines << QStringLiteral("</n8vg_prdlist>");
    QByteArray out;
    for (const QString& line : lines)
        out += line.toUtf8() + kCrLf;
    return out;
}

// The order of the checks matters: the link test and the share test come before the folder is
// made, so nothing is created in a place that fails them. A missing exchange folder is made only
// when the order folder above it exists. True is not a promise that the write will succeed, so the
// caller must still check the result of writeProductList.
bool N8Files::createFile(const QString& dir, const QString& filePath) {
    // An exchange folder that is a link would put the file wherever it points.
    if (QFileInfo(dir).isSymLink())
        return false;
    // An order folder linked out of the share: nothing is made there, and the write is left to
    // writeProductList, which refuses it, so the hand-over tells the failure.
    if (!FileOperation::isInside(shareOf(dir), dir + QStringLiteral("/") + QFileInfo(filePath).fileName()))
        return true;
    // One level only: the folder is made beneath the share without following a link.
    if (!FileOperation::dirExists(dir) &&
        (!FileOperation::dirExists(parentOf(dir)) || !FileOperation::makeDirInside(shareOf(dir), dir)))
        return false;
    // A link whose target is missing also counts as an existing file here.
    return !entryExists(filePath);
}

bool N8Files::writeProductList(const QString& filePath, const QJsonArray& goods) {
    // For "/srv/n8/A/选版结果/VgProduct.data" the inner call gives the exchange folder and shareOf
    // gives "/srv/n8", the boundary the write must stay within.
    return FileOperation::writeFileInside(shareOf(parentOf(filePath)), filePath, productListDocument(goods));
}

// ---- the read-back ----

bool N8Files::hasCompletionMarker(const QString& exchangeFolder) {
    const QDir dir(exchangeFolder);
    if (!dir.exists())
        return false;
    // QDir matches names without regard to case unless told otherwise. AllEntries lets a folder
    // named "x.ok" count, and System adds broken links and special files, which would otherwise be
    // left out.
    return !dir.entryList({QStringLiteral("*.ok")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                .isEmpty();
}

int N8Files::countPhotos(const QString& photoFolder) {
    const QDir dir(photoFolder);
    if (!dir.exists())
        return 0;
    int count = 0;
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : names) {
        const QString lower = name.toLower();
        // The ending may stand anywhere in the name: "A.JPG" and "a.png.tmp" count, "a.jpeg" does
        // not. Subfolders are not searched, though one with a matching name counts as an entry.
        if (lower.contains(QLatin1String(".png")) || lower.contains(QLatin1String(".jpg")))
            ++count;
    }
    return count;
}

QJsonArray N8Files::parseProductSelection(const QByteArray& xml, bool* ok) {
    QDomDocument doc;
    const bool parsed = doc.setContent(xml);
    // ok may be null; the caller then cannot tell malformed text from a document without products,
    // as both give an empty array.
    if (ok)
        *ok = parsed;
    QJsonArray products;
    if (!parsed)
        return products;
    // The tag names of the products are not checked; each child element of the root gives one
    // object, in document order.
    for (QDomElement product = doc.documentElement().firstChildElement(); !product.isNull();
         product = product.nextSiblingElement()) {
        QJsonObject entry;
        // A product without child elements still adds an empty object, without "picnames", so
        // positions in the array match those in the document.
        if (!product.hasChildNodes() || product.firstChildElement().isNull()) {
            products.append(entry);
            continue;
        }
        for (const char* key : {"id", "comment", "ordergoodid"}) {
            const QDomElement child = product.firstChildElement(QLatin1String(key));
            // An absent element leaves its key out, while an empty one gives an empty string.
            if (!child.isNull())
                entry.insert(QLatin1String(key), child.text());
        }
        QJsonArray picnames;
        const QDomElement items = product.firstChildElement(QStringLiteral("items"));
        // An item may hold several ids: items with "1", "2" and then "3" give ["1","2","3"].
        // Without an "items" element the loop does not run and "picnames" is an empty array.
        for (QDomElement item = items.firstChildElement(); !item.isNull(); item = item.nextSiblingElement()) {
            for (QDomElement id = item.firstChildElement(QStringLiteral("id")); !id.isNull();
                 id = id.nextSiblingElement(QStringLiteral("id")))
                picnames.append(id.text());
        }
        entry.insert(QStringLiteral("picnames"), picnames);
        products.append(entry);
    }
    return products;
}

QString N8Files::parseRemark(const QByteArray& xml) {
    QDomDocument doc;
    if (!doc.setContent(xml))
        return QString();
    // A missing attribute gives an empty text, the same result as malformed XML.
    return doc.documentElement().attribute(QStringLiteral("comment"));
}

// The failing returns come before any value is stored, so a status other than Ok goes with the
// defaults: "[]", 0 and empty texts.
N8Files::ReadBack N8Files::readBack(const QString& orderFolder) {
    ReadBack out;
    const QString exchangeDir = orderFolder + QStringLiteral("/选版结果");
    const QString exchange = exchangeDir + QLatin1Char('/');
    const QString resultFile = exchange + QStringLiteral("result.json");
    // A linked exchange folder would read files from wherever the link points.
    const bool linked = QFileInfo(exchangeDir).isSymLink();
    // A broken link named result.json also enters this branch and ends as ResultUnreadable instead
    // of falling back to the product list.
    if (entryExists(resultFile)) {
        const UntrustedFile::Result result = UntrustedFile::read(resultFile, kMaxFileSize);
        if (linked || result.status != UntrustedFile::Ok) {
            out.status = ReadBack::ResultUnreadable;
            return out;
        }
        // Only this text is filled when result.json exists; selection, photo count and remark keep
        // their defaults.
        out.n8resultdata =
            QString::fromUtf8(result.data).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        return out;
    }
    const UntrustedFile::Result list =
        UntrustedFile::read(exchange + QStringLiteral("VgProduct.data"), kMaxFileSize);
    if (linked || list.status != UntrustedFile::Ok) {
        out.status = ReadBack::ProductListUnreadable;
        return out;
    }
    bool ok = false;
    const QJsonArray products = parseProductSelection(list.data, &ok);
    if (!ok) {
        out.status = ReadBack::ProductListMalformed;
        return out;
    }
    const UntrustedFile::Result item =
        UntrustedFile::read(exchange + QStringLiteral("Item.data"), kMaxFileSize);
    // Other failures, such as a missing file, pass on to the end, where the remark simply stays
    // empty.
    if (item.status == UntrustedFile::NotRegular || item.status == UntrustedFile::TooLarge) {
        out.status = ReadBack::RemarkUnreadable;
        return out;
    }
    out.comments = QString::fromUtf8(QJsonDocument(products).toJson(QJsonDocument::Compact));
    out.yqnumber = countPhotos(orderFolder + QStringLiteral("/照片"));
    if (item.status == UntrustedFile::Ok)
        out.remark = parseRemark(item.data);
    return out;
}

// ---- the staff and product lists ----

QString N8Files::listFileName(int dataType) {
    // Any value other than Product is treated as staff, here and in listEntry.
    return dataType == N8DataType::Product ? QStringLiteral("productList.xml")
                                           : QStringLiteral("VgStaff.xml");
}

QString N8Files::listHead() {
    // Opens the root element that listTail closes, so a list written piece by piece needs both
    // around its entries.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nemovg>");
}

QString N8Files::listEntry(int dataType, const QJsonObject& entry) {
    // XML names are case-sensitive: products carry "ID" and staff "id", though both come from the
    // key "id".
    if (dataType == N8DataType::Product)
        return QStringLiteral("<product>") + element("ID", text(entry, "id")) +
               element("name", text(entry, "name")) +
               QStringLiteral("<width>0</width><height>0</height></product>");
    return QStringLiteral("<Staff>") + element("id", text(entry, "id")) +
           element("name", text(entry, "name")) + QStringLiteral("</Staff>");
}

QString N8Files::listTail() {
    return QStringLiteral("</nemovg>");
}

// An empty array still gives a well-formed document with an empty root element.
QString N8Files::listDocument(int dataType, const QJsonArray& entries) {
    QString out = listHead();
    for (const QJsonValue& value : entries)
        out += listEntry(dataType, value.toObject());
    return out + listTail();
}
