// The N8 exchange files: the product list handed to the layout tool, what is read back
// after it ran, the folder rules and the staff and product lists of the stores.
#include "fixtures.h"
#include "n8/n8files.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using Files = QMap<QString, QByteArray>;  // relative path -> content ("/" ends a folder)

namespace {

// Builds one goods entry as productListDocument takes it. The height travels under the key "long"
// but comes out in the <height> element, so renaming the key here would leave that element empty.
QJsonObject good(const QString& id, const QString& name, const QString& width, const QString& height) {
    return {{"goodid", id}, {"goodname", name}, {"width", width}, {"long", height}};
}

}  // namespace

// Each slot ending in _data fills the table for the slot named without that ending, and Qt Test
// runs the latter once per row. QFETCH and QTEST find a column by its name and need the type given
// to addColumn. Every test that touches the disk makes its own QTemporaryDir, so no row depends on
// files left by another.
class TestN8Files : public QObject {
    Q_OBJECT

private slots:
    void productListIsExactCrLfUtf8();
    void reservedCharactersSurviveWriteAndParse();
    void writeProductListIsWholeOrNothing();
    void selectedFolder_data();
    void selectedFolder();
    void productSelection_data();
    void productSelection();
    void readBack_data();
    void readBack();
    void readBackRefusesWhatIsNotAPlainFile_data();
    void readBackRefusesWhatIsNotAPlainFile();
    void createFileRefusesLinkedFolder();
    void completionMarker_data();
    void completionMarker();
    void lists_data();
    void lists();
};

// Compares the document byte for byte, since the line ends, the element order and the missing byte
// order mark all count. The second entry has a number as its name and no width; both give empty
// elements rather than "7" or a dropped tag, so each product keeps the same seven lines.
void TestN8Files::productListIsExactCrLfUtf8() {
    const QJsonArray goods{good("9001", "水晶相册", "30", "40"),
                           QJsonObject{{"goodid", "9002"}, {"goodname", 7}, {"long", "20"}}};
    const QByteArray doc = N8Files::productListDocument(goods);
    QVERIFY(!doc.startsWith("\xEF\xBB\xBF"));
    QVERIFY(doc.endsWith("</n8vg_prdlist>\r\n"));
    // Splitting at '\n' leaves one empty piece after the final line end, and takeLast removes it
    // before the count. 17 is the declaration, the opening root tag, two products of seven lines
    // each and the closing root tag.
    QList<QByteArray> lines = doc.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray());  // the last line ends too
    QCOMPARE(lines.size(), 17);
    // Removing the last character and looking for another '\r' catches a line end converted twice,
    // such as "\r\r\n", which endsWith alone would accept.
    for (const QByteArray& line : lines)
        QVERIFY2(line.endsWith('\r') && !line.chopped(1).contains('\r'), line.constData());
    const QByteArray expected =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<n8vg_prdlist version=\"1.0\" Time=\"2020-10-26 16:14:14\">\r\n"
        "<n8vg_product>\r\n<id>9001</id>\r\n<name>" +
        QString("水晶相册").toUtf8() +
        "</name>\r\n<width>30</width>\r\n<height>40</height>\r\n<items/>\r\n</n8vg_product>\r\n"
        "<n8vg_product>\r\n<id>9002</id>\r\n<name></name>\r\n<width></width>\r\n<height>20</height>\r\n"
        "<items/>\r\n</n8vg_product>\r\n"
        "</n8vg_prdlist>\r\n";
    QCOMPARE(doc, expected);
    // With no goods, the declaration and the separate opening and closing root tags remain, hence
    // three line ends and not a self-closed root.
    QCOMPARE(N8Files::productListDocument(QJsonArray()).count('\n'), 3);
}

void TestN8Files::reservedCharactersSurviveWriteAndParse() {
    // Holds the five characters XML reserves, plus spaces and non-ASCII text. A value escaped
    // twice or not at all fails to come back equal.
    const QString tricky = QStringLiteral("A&B<C> \"引号\" 'x'");
    // The product list as the tool gets it, read back as the client reads the tool's file.
    const QByteArray doc = N8Files::productListDocument({good(tricky, tricky, "1", "2")});
    bool ok = false;
    const QJsonArray back = N8Files::parseProductSelection(doc, &ok);
    QVERIFY(ok);
    QCOMPARE(back.at(0).toObject().value("id").toString(), tricky);
    // parseProductSelection returns the id but drops the name, so the name is checked through a
    // plain DOM parse of the same bytes.
    QDomDocument dom;
    QVERIFY(dom.setContent(doc));
    QCOMPARE(dom.documentElement().firstChildElement().firstChildElement("name").text(), tricky);

    // Both lists stay well-formed with the same value.
    for (int type : {int(N8DataType::Staff), int(N8DataType::Product)}) {
        // Only <name> is compared because its tag is spelled alike in both lists, whereas the id
        // is <id> for staff and <ID> for products.
        const QString list = N8Files::listDocument(type, {QJsonObject{{"id", tricky}, {"name", tricky}}});
        QDomDocument parsed;
        QVERIFY2(parsed.setContent(list), qPrintable(list));
        QCOMPARE(parsed.documentElement().firstChildElement().firstChildElement("name").text(), tricky);
    }
}

// Follows the order of calls for a hand-over: createFile makes the exchange folder and tells
// whether the list may be written, then writeProductList writes it. A false from createFile means
// either that the folder can't be made or that a list is already there.
void TestN8Files::writeProductListIsWholeOrNothing() {
    QTemporaryDir tmp;
    const QString exchange = tmp.path() + "/order/选版结果";
    const QString file = exchange + "/VgProduct.data";
    // The order folder is missing: the exchange folder is made one level deep only.
    QVERIFY(!N8Files::createFile(exchange, file));
    QVERIFY(!QFileInfo::exists(exchange));

    QVERIFY(QDir().mkpath(tmp.path() + "/order"));
    QVERIFY(N8Files::createFile(exchange, file));
    QVERIFY(QFileInfo(exchange).isDir());
    QVERIFY(!QFileInfo::exists(file));  // nothing empty is left for a later hand-over to keep
    // The file must hold exactly the bytes of productListDocument; a text-mode conversion of line
    // ends on the way to disk would show here.
    QVERIFY(N8Files::writeProductList(file, {good("1", "a", "2", "3")}));
    QCOMPARE(fixtures::readFile(file), N8Files::productListDocument({good("1", "a", "2", "3")}));
    QVERIFY(!N8Files::createFile(exchange, file));  // kept once it exists

    // A folder standing where the file goes: the write fails and leaves no file.
    const QString blocked = tmp.path() + "/blocked/VgProduct.data";
    QVERIFY(QDir().mkpath(blocked));
    QVERIFY(!N8Files::writeProductList(blocked, {good("1", "a", "2", "3")}));
    QVERIFY(QFileInfo(blocked).isDir());
    // Listing hidden entries as well makes a leftover temporary file show up, even one whose name
    // starts with a dot. The folder itself has to be the sole entry.
    QCOMPARE(QDir(tmp.path() + "/blocked").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{"VgProduct.data"});
}

// The mark goes before the last path component and every '/' becomes '\'. The literals double each
// backslash, so "\\\\srv" is the path \\srv. Paths starting with two backslashes differ from the
// others when they end in a separator: there the mark follows the separator, while a drive path
// keeps its trailing separator and has its last named folder marked.
void TestN8Files::selectedFolder_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("selected");
    QTest::newRow("share") << "\\\\srv\\n8\\2024\\A01"
                           << "\\\\srv\\n8\\2024\\[已选]A01";
    QTest::newRow("share, forward slash before the last") << "\\\\srv\\n8/A01"
                                                          << "\\\\srv\\n8\\[已选]A01";
    QTest::newRow("share, trailing separator") << "\\\\srv\\n8\\A01\\"
                                               << "\\\\srv\\n8\\A01\\[已选]";
    QTest::newRow("share root only") << "\\\\srv"
                                     << "\\\\[已选]srv";
    // An empty path gets no mark at all, just a single backslash.
    QTest::newRow("empty") << ""
                           << "\\";
    QTest::newRow("drive") << "D:\\n8\\A01"
                           << "D:\\n8\\[已选]A01";
    QTest::newRow("drive, trailing separator") << "D:\\n8\\A01\\"
                                               << "D:\\n8\\[已选]A01\\";
    QTest::newRow("posix") << "/srv/n8/A01"
                           << "\\srv\\n8\\[已选]A01";
}

void TestN8Files::selectedFolder() {
    QFETCH(QString, value);
    QFETCH(QString, selected);
    QCOMPARE(N8Files::selectedFolder(value), selected);
}

// The expected text lists the keys alphabetically because QJsonObject keeps them sorted, whatever
// the element order in the XML. The root and product tags carry different names from row to row,
// as the parser goes by position and not by those names.
void TestN8Files::productSelection_data() {
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QByteArray>("json");
    // The ids within <items> go to picnames in document order and must not replace the product's
    // own id 7. The comment is unescaped once, and its '+' stays a plus sign.
    QTest::newRow("items before comment")
        << QByteArray(
               "<?xml version=\"1.0\"?><l><p><id>7</id><items><i><id>a.jpg</id></i><i><id>b.jpg</id></i>"
               "</items><comment>X&amp;Y+Z</comment><ordergoodid>og7</ordergoodid></p></l>")
        << QByteArray(R"([{"comment":"X&Y+Z","id":"7","ordergoodid":"og7","picnames":["a.jpg","b.jpg"]}])");
    // A product without <items> still gets an empty picnames array, and its <name> isn't passed
    // on.
    QTest::newRow("only id and name")
        << QByteArray("<l><n8vg_product><id>8</id><name>n</name></n8vg_product></l>")
        << QByteArray(R"([{"id":"8","picnames":[]}])");
    // Text and XML comments between products are skipped. A product with no children gives {},
    // whereas an item without an id adds nothing to picnames but leaves the array in place.
    QTest::newRow("empty product, comments and text between")
        << QByteArray("<l> text <!-- c --><x/><y><items><i><name>q</name></i></items></y></l>")
        << QByteArray(R"([{},{"picnames":[]}])");
    // A root without products is a valid, empty selection: ok is true, so callers can tell it from
    // a parse failure.
    QTest::newRow("no products") << QByteArray("<n8vg_prdlist/>") << QByteArray("[]");
}

void TestN8Files::productSelection() {
    QFETCH(QByteArray, xml);
    QFETCH(QByteArray, json);
    bool ok = false;
    const QJsonArray out = N8Files::parseProductSelection(xml, &ok);
    QVERIFY(ok);
    QCOMPARE(QJsonDocument(out).toJson(QJsonDocument::Compact), json);
}

// Each row describes an order folder and the whole result expected from it. Rows that end in a
// failure expect "[]" and zero photos, so nothing half read is passed on.
void TestN8Files::readBack_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("comments");
    QTest::addColumn<int>("yqnumber");
    QTest::addColumn<QString>("remark");
    QTest::addColumn<QString>("resultData");

    const QByteArray list =
        "<l><p><id>1</id><items><i><id>1.PNG</id></i></items><comment>c</comment></p></l>";
    const QString comments = R"([{"comment":"c","id":"1","picnames":["1.PNG"]}])";
    // Six entries, of which three count: 1.PNG, 2.jpg and 3.jpeg. The text file, the hidden
    // picture and the folder named like a picture are left out, and the case of the suffix doesn't
    // matter.
    const Files photos{{"照片/1.PNG", "x"},     {"照片/2.jpg", "x"},  {"照片/3.jpeg", "x"},
                       {"照片/notes.txt", "x"}, {"照片/.x.jpg", "x"}, {"照片/sub.jpg/", ""}};

    Files all = photos;
    all.insert("选版结果/VgProduct.data", list);
    all.insert("选版结果/Item.data", "<item comment=\"整体 &amp; 细节\"/>");
    QTest::newRow("product list, photos, remark")
        << all << int(N8Files::ReadBack::Ok) << comments << 3 << "整体 & 细节" << QString();
    // A remark that can't be parsed doesn't spoil the order: the status stays Ok, the list and the
    // photo count are kept, and only the remark is empty.
    Files noItem = all;
    noItem.insert("选版结果/Item.data", "<broken");
    QTest::newRow("malformed Item.data")
        << noItem << int(N8Files::ReadBack::Ok) << comments << 3 << QString() << QString();
    QTest::newRow("no photo folder, no Item.data")
        << Files{{"选版结果/VgProduct.data", list}} << int(N8Files::ReadBack::Ok) << comments << 0
        << QString() << QString();
    // When result.json is there, neither the list nor the photos are looked at: the broken list
    // does no harm and the count is 0 despite 1.jpg. Its text is handed on without being parsed as
    // JSON, since two values in a row would not be one document; only "\r\n" becomes "\n".
    QTest::newRow("result.json wins over a malformed list")
        << Files{{"选版结果/result.json", "{\"a\":\"x&y+z\"}\r\n[1]\r\n"},
                 {"选版结果/VgProduct.data", "<bad"},
                 {"照片/1.jpg", "x"}}
        << int(N8Files::ReadBack::Ok) << "[]" << 0 << QString() << "{\"a\":\"x&y+z\"}\n[1]\n";
    // A folder in place of result.json counts as present but unreadable, so the read-back stops
    // there instead of falling back to the product list.
    QTest::newRow("result.json unreadable")
        << Files{{"选版结果/result.json/", ""}} << int(N8Files::ReadBack::ResultUnreadable) << "[]" << 0
        << QString() << QString();
    // The marker file is there only to make the exchange folder exist, so that the list alone is
    // missing.
    QTest::newRow("list missing") << Files{{"选版结果/done.ok", ""}}
                                  << int(N8Files::ReadBack::ProductListUnreadable) << "[]" << 0 << QString()
                                  << QString();
    QTest::newRow("list malformed") << Files{{"选版结果/VgProduct.data", "<l><p></l>"}}
                                    << int(N8Files::ReadBack::ProductListMalformed) << "[]" << 0 << QString()
                                    << QString();
}

// Lays out the row's files under a fresh order folder and compares every field of the result.
// Nothing here makes the parent folders of plain files, so the loop relies on putFile for that.
void TestN8Files::readBack() {
    QFETCH(Files, files);
    QTemporaryDir tmp;
    const QString order = tmp.path() + "/A01";
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().endsWith('/'))
            QVERIFY(QDir().mkpath(order + "/" + it.key()));
        else
            QVERIFY(fixtures::putFile(order + "/" + it.key(), it.value()));
    }
    const N8Files::ReadBack back = N8Files::readBack(order);
    QTEST(int(back.status), "status");
    QTEST(back.comments, "comments");
    QTEST(back.yqnumber, "yqnumber");
    QTEST(back.remark, "remark");
    QTEST(back.n8resultdata, "resultData");
}

// What the share holds in place of a file: a link to a local file, a FIFO no one writes,
// a file over the limit, a linked exchange folder. Nothing of the local file is read and
// nothing waits; the read-back ends with the status its message belongs to.
void TestN8Files::readBackRefusesWhatIsNotAPlainFile_data() {
    QTest::addColumn<QString>("name");  // the entry of the exchange folder, or "选版结果" itself
    QTest::addColumn<QString>("kind");  // link, fifo, huge, folderlink
    QTest::addColumn<int>("status");
    using R = N8Files::ReadBack;
    QTest::newRow("result.json link") << "result.json"
                                      << "link" << int(R::ResultUnreadable);
    QTest::newRow("result.json FIFO") << "result.json"
                                      << "fifo" << int(R::ResultUnreadable);
    QTest::newRow("result.json too large") << "result.json"
                                           << "huge" << int(R::ResultUnreadable);
    QTest::newRow("VgProduct.data link") << "VgProduct.data"
                                         << "link" << int(R::ProductListUnreadable);
    QTest::newRow("VgProduct.data FIFO") << "VgProduct.data"
                                         << "fifo" << int(R::ProductListUnreadable);
    QTest::newRow("VgProduct.data too large") << "VgProduct.data"
                                              << "huge" << int(R::ProductListUnreadable);
    // An Item.data that can't be read has a status of its own, unlike one that is absent or
    // malformed, which leaves the status Ok with an empty remark.
    QTest::newRow("Item.data link") << "Item.data"
                                    << "link" << int(R::RemarkUnreadable);
    QTest::newRow("Item.data FIFO") << "Item.data"
                                    << "fifo" << int(R::RemarkUnreadable);
    QTest::newRow("Item.data too large") << "Item.data"
                                         << "huge" << int(R::RemarkUnreadable);
    QTest::newRow("exchange folder a link") << "选版结果"
                                            << "folderlink" << int(R::ProductListUnreadable);
}

void TestN8Files::readBackRefusesWhatIsNotAPlainFile() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QTemporaryDir tmp;
    const QString order = tmp.path() + "/A01";
    const QString exchange = order + "/选版结果";
    // A local file whose text must never come back, written as the tool's files would be.
    const QString local = tmp.path() + "/local/" + (name == "选版结果" ? "VgProduct.data" : name);
    // One text serves every reader: as a product list it yields an id, as Item.data its root
    // carries a comment attribute, and as result.json it would be returned raw.
    const QByteArray secret = "<l comment=\"本机文件\"><p><id>秘密</id></p></l>";
    QVERIFY(fixtures::putFile(local, secret));
    // Besides giving a photo, this creates the order folder, which has to exist before a link can
    // be placed in it below.
    QVERIFY(fixtures::putFile(order + "/照片/1.jpg", "x"));
    if (kind == "folderlink") {
        QVERIFY(QFile::link(QFileInfo(local).absolutePath(), exchange));
    } else {
        QVERIFY(fixtures::putFile(exchange + "/done.ok", ""));
        // A good list next to the refused file lets the Item.data rows get as far as the remark.
        // In the result.json rows it would turn a wrongful fallback into Ok, which the status
        // check then catches.
        if (name != "VgProduct.data")
            QVERIFY(fixtures::putFile(exchange + "/VgProduct.data", "<l><p><id>1</id></p></l>"));
        const QString path = exchange + "/" + name;
        if (kind == "link")
            QVERIFY(QFile::link(local, path));
        if (kind == "fifo")
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        // The text comes first and the file is then stretched to one byte over the limit, so a
        // reader that cut the file at the limit instead of refusing it would return the text and
        // be noticed.
        if (kind == "huge") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(secret) == secret.size() &&
                    f.resize(N8Files::kMaxFileSize + 1));
        }
    }
    // A read that waited on the FIFO would never come back: a writer then lets it go.
    auto reading = std::async(std::launch::async, [order]() { return N8Files::readBack(order); });
    if (reading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // With O_NONBLOCK, opening a FIFO for writing fails at once if nobody is reading, so the
        // test itself can't hang here. If a reader is waiting, the open releases it and the close
        // gives it end of file.
        const int writer =
            ::open(QFile::encodeName(exchange + "/" + name).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            ::close(writer);
        // QFAIL returns from the function, and the future of std::async blocks in its destructor
        // until the task ends. The reader therefore has to be released before this point, or the
        // test would hang instead of failing.
        reading.wait();
        QFAIL("the read-back waited on a FIFO");
    }
    const N8Files::ReadBack back = reading.get();
    QTEST(int(back.status), "status");
    // These are the text fields through which file content could come back. The check is separate
    // from the status, as a read-back could report the right failure and still carry the text.
    for (const QString& value : {back.comments, back.remark, back.n8resultdata})
        QVERIFY2(!value.contains("本机文件") && !value.contains("秘密"), qPrintable(value));
    QCOMPARE(fixtures::readFile(local), secret);
}

// The link points to an existing folder without a VgProduct.data, so a plain "is it a folder" test
// would accept it. The link itself is the only ground for refusal, and accepting it would put the
// list outside the order folder.
void TestN8Files::createFileRefusesLinkedFolder() {
    QTemporaryDir tmp;
    QVERIFY(QDir().mkpath(tmp.path() + "/local"));
    QVERIFY(QDir().mkpath(tmp.path() + "/A01"));
    QVERIFY(QFile::link(tmp.path() + "/local", tmp.path() + "/A01/选版结果"));
    QVERIFY(!N8Files::createFile(tmp.path() + "/A01/选版结果", tmp.path() + "/A01/选版结果/VgProduct.data"));
    QVERIFY(QDir(tmp.path() + "/local").isEmpty());
}

// Any visible entry whose name ends in ".ok", in upper or lower case, marks the order as finished,
// and it may be a folder. "ok.txt" doesn't count because the suffix decides, not the name.
void TestN8Files::completionMarker_data() {
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("finished");
    QTest::newRow("done.OK") << QStringList{"done.OK"} << true;
    QTest::newRow("a folder x.ok") << QStringList{"x.ok/"} << true;
    QTest::newRow("hidden marker only") << QStringList{".x.ok"} << false;
    QTest::newRow("other files") << QStringList{"VgProduct.data", "ok.txt"} << false;
    QTest::newRow("empty") << QStringList{} << false;
}

void TestN8Files::completionMarker() {
    QFETCH(QStringList, entries);
    QTemporaryDir tmp;
    const QString exchange = tmp.path() + "/选版结果";
    QVERIFY(QDir().mkpath(exchange));
    for (const QString& e : entries)
        QVERIFY(e.endsWith('/') ? QDir().mkpath(exchange + "/" + e)
                                : fixtures::putFile(exchange + "/" + e, ""));
    QTEST(N8Files::hasCompletionMarker(exchange), "finished");
    // A missing exchange folder reads as not finished rather than as an error.
    QVERIFY(!N8Files::hasCompletionMarker(tmp.path() + "/missing"));
}

// The two kinds of list share the root but not the entry layout: products use <ID> and add a width
// and height of 0, which the entries don't supply. The second entry's id is the number 2, and as
// only strings are taken over it comes out empty while the entry stays in the list.
void TestN8Files::lists_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QJsonArray>("entries");
    QTest::addColumn<QString>("document");
    const QString head = R"(<?xml version="1.0" encoding="UTF-8"?><nemovg>)";
    const QJsonArray two{QJsonObject{{"id", "1"}, {"name", "王&李"}}, QJsonObject{{"id", 2}, {"name", "张"}}};
    QTest::newRow("two persons") << int(N8DataType::Staff) << two
                                 << head +
                                        "<Staff><id>1</id><name>王&amp;李</name></Staff>"
                                        "<Staff><id></id><name>张</name></Staff></nemovg>";
    // An empty list is still a complete document with separate opening and closing root tags.
    QTest::newRow("no persons") << int(N8DataType::Staff) << QJsonArray() << head + "</nemovg>";
    QTest::newRow("two products")
        << int(N8DataType::Product) << two
        << head +
               "<product><ID>1</ID><name>王&amp;李</name><width>0</width><height>0</height></product>"
               "<product><ID></ID><name>张</name><width>0</width><height>0</height></product></nemovg>";
}

// Unlike the product list for the layout tool, these documents are a single line, so a line end
// anywhere is an error. The file name depends on the type alone.
void TestN8Files::lists() {
    QFETCH(int, type);
    QFETCH(QJsonArray, entries);
    QFETCH(QString, document);
    const QString doc = N8Files::listDocument(type, entries);
    QCOMPARE(doc, document);
    QVERIFY(!doc.contains('\n') && !doc.contains('\r'));
    QCOMPARE(N8Files::listFileName(type), type == N8DataType::Staff ? "VgStaff.xml" : "productList.xml");
}

QTEST_GUILESS_MAIN(TestN8Files)
#include "tst_n8files.moc"
