// The production sheet and the express-fee sheet: their tables read back from the page a
// web view builds of them (JavaScript off), values that must never change the page, the
// pictures they reference, and the text a printout of them holds.
#include "fixtures.h"
#include "submission/sheethtml.h"
#include "submission/sheetoutput.h"

#include <QFontDatabase>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QUrl>
#include <QWebElement>
#include <QWebFrame>
#include <QWebPage>
#include <QWebSettings>
#include <QtTest>

namespace {

// Both sheet builders take the current time as an argument, so a fixed value makes the printed
// timestamp checkable. Every part below ten has one digit, so the expected "2024-03-05 07:08:09"
// also shows that the sheets pad with zeros.
const QDateTime kNow(QDate(2024, 3, 5), QTime(7, 8, 9));

// Builds a product that is printed, with its thumbnails, in quantity 1. Its type text is derived
// from the id, so the type cell of a row tells which product stands there: "u1" reads back as
// "类别u1". The default category "5" is not "33", so P counts and page counts stay blank in the
// tables unless a test passes "33".
Product product(const QString& id, const QString& name, const QString& urgent, const QString& typeId = "5") {
    Product p;
    p.id = id;
    p.goodname = name;
    p.goodtype = QStringLiteral("类别") + id;
    p.isurgent = urgent;
    p.goodtypeid = typeId;
    p.goodamount = QStringLiteral("1");
    p.isPrint = true;
    p.isPrintThumb = true;
    return p;
}

// One entry of a production sheet's service list. It holds product ids only. The products
// themselves must be handed over in submitProducts, or the id yields no row, as productTables()
// checks with "gone".
QJsonObject service(const QStringList& goods, const QStringList& urgentGoods, const QString& times,
                    const QString& selector) {
    QJsonArray g, u;
    for (const QString& id : goods)
        g.append(QJsonObject{{"id", id}});
    for (const QString& id : urgentGoods)
        u.append(QJsonObject{{"id", id}});
    return QJsonObject{
        {"goods", g}, {"urgentgoods", u}, {"order_sample_infoservicetimes", times}, {"role12name", selector}};
}

// A web page of the sheet, JavaScript off, as the sheet windows show it.
class SheetPage {
public:
    // Builds the page and returns the result that loadFinished reports, or false when it doesn't
    // come within the time limit. The object can be loaded again: the spy is local, so each call
    // looks only at its own signal.
    bool load(const QString& html) {
        m_page.settings()->setAttribute(QWebSettings::JavascriptEnabled, false);
        m_page.setViewportSize(QSize(1200, 900));
        // The spy has to exist before setHtml(), which may emit loadFinished before it returns.
        // For the same reason wait() is called only while nothing is recorded; after an early
        // signal it would wait for a second one until the limit.
        QSignalSpy loaded(m_page.mainFrame(), &QWebFrame::loadFinished);
        m_page.mainFrame()->setHtml(html, QUrl());
        if (loaded.isEmpty() && !loaded.wait(kHangLimitMs))
            return false;
        // Grows the viewport from its starting 1200 by 900 to the whole content, so that render()
        // draws the full sheet and element positions further down still fall inside the picture.
        m_page.setViewportSize(m_page.mainFrame()->contentsSize());
        return loaded.first().first().toBool();
    }
    QWebFrame* frame() { return m_page.mainFrame(); }
    QString text() { return frame()->toPlainText(); }
    // Draws at the viewport size that load() has set, so it needs a loaded page. The image starts
    // with undefined pixels, hence the white fill before painting.
    QImage render() {
        QImage image(m_page.viewportSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        frame()->render(&painter);
        return image;
    }

private:
    QWebPage m_page;
};

// Looks at direct children only, so elements of nested tables are not picked up. The comparison is
// exact, and tagName() gives upper case for HTML elements, so callers must pass "TR" or "TD", not
// "tr".
QList<QWebElement> childElements(const QWebElement& element, const QString& tag) {
    QList<QWebElement> found;
    for (QWebElement child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (child.tagName() == tag)
            found.append(child);
    }
    return found;
}

// The rows of a table itself (not of tables nested in it).
QList<QWebElement> rows(const QWebElement& table) {
    // Rows can sit directly under the table or in a TBODY, which the HTML parser inserts when the
    // source has none. Both places are read, direct rows first, then the bodies in document order.
    QList<QWebElement> found = childElements(table, "TR");
    for (const QWebElement& body : childElements(table, "TBODY"))
        found += childElements(body, "TR");
    return found;
}

// Reads the cells with runs of blanks and line breaks folded to one blank, so expected texts don't
// depend on how a cell is wrapped. The text of a table nested in a cell counts as that cell's
// text.
QStringList cellTexts(const QWebElement& row) {
    QStringList texts;
    for (const QWebElement& cell : childElements(row, "TD"))
        texts.append(cell.toPlainText().simplified());
    return texts;
}

// The product tables (those with a 加急件 or 普通件 heading), each as its rows' cell texts.
QList<QList<QStringList>> productTables(QWebFrame* frame) {
    QList<QList<QStringList>> tables;
    for (const QWebElement& table : frame->findAllElements("table.thinborder")) {
        const QList<QWebElement> all = rows(table);
        if (all.isEmpty())
            continue;
        // The sheet has other tables with the same class, so a product table is recognised by how
        // its first row starts. The test functions rely on the result being in document order.
        const QString heading = all.first().toPlainText();
        if (!heading.startsWith(QStringLiteral("加急件：")) &&
            !heading.startsWith(QStringLiteral("普通件：")))
            continue;
        QList<QStringList> texts;
        for (const QWebElement& row : all)
            texts.append(cellTexts(row));
        tables.append(texts);
    }
    return tables;
}

// Rows of a product table that hold a product (ten or eleven cells).
QList<QStringList> productRows(const QList<QStringList>& table) {
    QList<QStringList> found;
    // Rows 0 and 1 are the heading and the column titles. After them the cell count tells rows
    // apart: a photo row has one cell and the total row two. A product row has eleven, or ten
    // where the spacer cell of a set reaches down from the row above and takes no cell of its own.
    for (int i = 2; i < table.size(); ++i) {
        if (table.at(i).size() >= 10)
            found.append(table.at(i));
    }
    return found;
}

// Prints the page as a rich-text document to an A4 PDF and returns its text as pdftotext lays it
// out, read from standard output ("-"). A failed run gives a null string, so callers must check
// for emptiness before searching in it.
QString pdfText(const QString& html, const QString& pdfPath) {
    QTextDocument document;
    document.setHtml(html);
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setOutputFileName(pdfPath);
    document.print(&printer);
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdfPath, "-"});
    // waitForFinished() is also false when the program could not be started, so a missing tool and
    // a hanging one both end here. The output is read only after the process has ended, when it is
    // complete.
    if (!process.waitForFinished(kHangLimitMs) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

}  // namespace

// Each test builds an input, has SheetHtml turn it into a page and reads that page back through
// the helpers above. Qt Test runs the slots in the order they are declared, with initTestCase()
// first. The pictures that tests write stay in the shared folders until the object goes, so a new
// test must choose file names that no other test expects to be absent or of another size.
class TestSheetHtml : public QObject {
    Q_OBJECT

private:
    // Owns every file the tests write; the folder and its content are removed when this object is
    // destroyed.
    QTemporaryDir m_dir;
    // Both folder paths end with a slash, because file names are appended to them directly here
    // and in the expected picture addresses.
    QString m_sheetDir;
    QString m_marksDir;

    // A sheet with every order value set and nothing in its lists.
    ProductionSheetInput baseInput() const {
        ProductionSheetInput in;
        in.shopname = QStringLiteral("星光影楼");
        in.orderpayforkey = QStringLiteral("A20240501");
        // Service 2 of 3 prints as "(成长次:2/3)". The count of 2 further down is the second figure
        // of a table heading: with a service's own times of "1" it gives "选片次:1/2".
        in.servicetimes = QStringLiteral("2");
        in.count = QStringLiteral("3");
        in.bname = QStringLiteral("小明");
        in.mname = QStringLiteral("王先生");
        in.wname = QStringLiteral("李女士");
        in.getphotodate = QStringLiteral("2024-06-01 上午");
        in.urgentDate = QStringLiteral("2024-05-01");
        in.selectphotoname = QStringLiteral("赵六");
        in.count_order_sample_infoservicetimes = QStringLiteral("2");
        in.sheetDir = m_sheetDir;
        in.marksDir = m_marksDir;
        // These are only paths. Most tests leave the files out, since they compare picture
        // addresses and not pixels. The doubled slash is kept in the address and must match in the
        // expected lists too.
        in.barcodeFile = m_sheetDir + QStringLiteral("qrcode//1.jpg");
        in.qrcodeFile = m_sheetDir + QStringLiteral("qrcode//1ravtek.png");
        // With "0" the sheet leaves out the child's name, sex and birthday; switches() sets "1" to
        // get those cells.
        in.photoType = QStringLiteral("0");
        return in;
    }

private slots:
    void initTestCase();
    void chineseFontInstalled();
    void productTables();
    void subProducts_data();
    void subProducts();
    void photoStrips_data();
    void photoStrips();
    void stripPictureSize();
    void switches();
    void markedPhotos();
    void markLines_data();
    void markLines();
    void expressGroups();
    void expressDates_data();
    void expressDates();
    void valuesNeverChangeThePage();
    void printedText_data();
    void printedText();
    void printedPagesKeepTogether_data();
    void printedPagesKeepTogether();
    void printedPackagesStayTogether_data();
    void printedPackagesStayTogether();
};

void TestSheetHtml::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_sheetDir = m_dir.path() + QStringLiteral("/ravtek/1700000000000/");
    m_marksDir = m_dir.path() + QStringLiteral("/order/marks/");
    // Creating "marks" also creates the sheet folder above it, where tests write their thumbnails
    // directly.
    QVERIFY(QDir().mkpath(m_sheetDir + "marks"));
    QVERIFY(QDir().mkpath(m_marksDir));
}

void TestSheetHtml::chineseFontInstalled() {
    // Without one, every Chinese character of a printed sheet is an empty box.
    QVERIFY(!QFontDatabase().families(QFontDatabase::SimplifiedChinese).isEmpty());
}

// One service lists an urgent product among its normal goods, a child, an id no longer
// handed to submission and products of the page-count category and another; a second
// service has nothing selected yet and no urgent goods.
void TestSheetHtml::productTables() {
    // The ids cover the ways a listed product can miss the normal table. u1 is urgent and goes to
    // the urgent table, c1 has a parent and gets no row of its own, and "gone" is in products but
    // not in submitProducts. That leaves n33 and n5, numbered 1 and 2.
    ProductionSheetInput in = baseInput();
    Product urgent = product("u1", QStringLiteral("加急相册"), "1", "33");
    urgent.goodpnumber = "20";
    urgent.p_num = "2";
    urgent.goodpagenumber = "10";
    Product child = product("c1", QStringLiteral("子产品"), "0");
    child.hasParent = true;
    Product album = product("n33", QStringLiteral("水晶相册"), "0", "33");
    album.goodpnumber = "30";
    album.p_num = "4";
    album.goodpagenumber = "12";
    album.descr = QStringLiteral("要求");
    album.remarks = QStringLiteral("备注");
    album.goodremark = QStringLiteral("说明");
    album.auth_remark = QStringLiteral("授权");
    Product frame = product("n5", QStringLiteral("摆台"), "0");
    // Category "5" with P numbers and pages filled in: the row must still show those three cells
    // blank, and its 7 pages must not enter the total.
    frame.goodpnumber = "9";
    frame.p_num = "1";
    frame.goodpagenumber = "7";
    frame.goodamount = "2";
    in.submitProducts = {urgent, child, album, frame};
    in.products = in.submitProducts + QList<Product>{product("gone", QStringLiteral("已取消"), "0")};
    // The first service has times "1" and one urgent id, so it gives an urgent and a normal table.
    // The second has times "0" and no urgent id, so it gives one normal table, whose heading says
    // 未操作产品 and names no selector although 王五 is passed.
    in.serviceList = {service({"u1", "c1", "gone", "n33", "n5"}, {"u1"}, "1", QStringLiteral("李四")),
                      service({"n5"}, {}, "0", QStringLiteral("王五"))};

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    // The leading "::" is needed: inside the class the plain name means the test slot
    // productTables(), which hides the helper.
    const auto tables = ::productTables(page.frame());
    QCOMPARE(tables.size(), 3);

    QCOMPARE(tables[0].first(),
             QStringList{QStringLiteral("加急件：选片次:1/2 选片师: 李四 2024-05-01取件")});
    QCOMPARE(tables[0].at(1), (QStringList{"序号", "名称", "类别", "P数", "加P数", "张数", "数量", "制作要求",
                                           "备注", "产品说明(对内)", "授权备注(对外)"}));
    QCOMPARE(productRows(tables[0]),
             (QList<QStringList>{{"1", "加急相册", "类别u1", "20", "2", "10", "1", "", "", "", ""}}));
    QCOMPARE(tables[0].last(), (QStringList{"总计", "产品总数:1件, 选中总张数共10张"}));

    QCOMPARE(tables[1].first(),
             QStringList{QStringLiteral("普通件：选片次:1/2 选片师:李四 2024-06-01 上午取件")});
    QCOMPARE(productRows(tables[1]),
             (QList<QStringList>{
                 {"1", "水晶相册", "类别n33", "30", "4", "12", "1", "要求", "备注", "说明", "授权"},
                 {"2", "摆台", "类别n5", "", "", "", "2", "", "", "", ""}}));
    // The total counts rows, not quantities: the quantities are 1 and 2, yet it says two products.
    // The 12 pages are those of the category 33 album alone.
    QCOMPARE(tables[1].last(), (QStringList{"总计", "产品总数:2件, 选中总张数共12张"}));

    QCOMPARE(tables[2].first(), QStringList{QStringLiteral("普通件：未操作产品2024-06-01 上午取件")});
    QCOMPARE(productRows(tables[2]).size(), 1);
    QCOMPARE(tables[2].last(), (QStringList{"总计", "产品总数:1件, 选中总张数共0张"}));
    QCOMPARE(page.text().count(QStringLiteral("加急件：")), 1);
}

// A set's sub-products: refreshed from the products this service lists as urgent, or
// from the order's whole list for a normal set, under one spacer spanning their rows.
void TestSheetHtml::subProducts_data() {
    // The expected span is one row per sub-product plus one per photo row. In the urgent case both
    // sub-products have a photo row, 2 + 2 = 4; in the normal case only the one with a photo has,
    // 2 + 1 = 3. The last column holds the colspans of those photo rows, without the set's own.
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("span");
    QTest::addColumn<QList<int>>("photoRowSpans");

    QTest::newRow("urgent") << true << QStringList{"新名1", "旧名2"} << 4 << QList<int>{11, 11};
    QTest::newRow("normal") << false << QStringList{"新名1", "新名2"} << 3 << QList<int>{10};
}

void TestSheetHtml::subProducts() {
    QFETCH(bool, urgent);
    QFETCH(QStringList, names);
    QFETCH(int, span);
    QFETCH(QList<int>, photoRowSpans);

    const QString flag = urgent ? "1" : "0";
    Product set = product("s1", QStringLiteral("套装"), flag);
    set.isexist = true;
    Product old1 = product("k1", QStringLiteral("旧名1"), flag);
    Product old2 = product("k2", QStringLiteral("旧名2"), flag);
    // Set before the copies below are taken, so the refreshed versions are children as well and
    // get no numbered row of their own.
    old1.hasParent = old2.hasParent = true;
    set.children = {old1, old2};
    Product new1 = old1;
    new1.goodname = QStringLiteral("新名1");
    new1.picpath = QStringList{"x.jpg"};
    new1.isurgent = "0";  // listed for the refresh only, never as a row of its own
    Product new2 = old2;
    new2.goodname = QStringLiteral("新名2");

    ProductionSheetInput in = baseInput();
    // In the urgent case k1 is listed by the service and takes its new name. k2 is not listed, so
    // it keeps the name it has inside the set, although a newer version is in submitProducts.
    if (urgent) {
        in.submitProducts = {set, new1, new2};  // new2 is not listed by the service
        in.serviceList = {service({}, {"s1", "k1"}, "1", "")};
    } else {
        in.submitProducts = {set};
        // k1 stands twice in the order's list. The expected name is the later one, 新名1, so the
        // last entry with an id has to win over the earlier ones.
        in.products = {set, product("k1", "更早的名字", "0"), new1, new2};
        in.serviceList = {service({"s1"}, {}, "1", "")};
    }

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    const auto tables = ::productTables(page.frame());
    QCOMPARE(tables.size(), 1);
    const QList<QStringList> found = productRows(tables.first());
    QCOMPARE(found.size(), 3);
    QCOMPARE(found.at(0).at(1), QStringLiteral("套装"));
    // The first sub-product's row begins with the spacer cell, so its name is in cell 1. The
    // second row lies under the spacer and has one cell less, so its name is in cell 0.
    QCOMPARE(found.at(1).at(1), names.at(0));  // after the spacer
    QCOMPARE(found.at(2).at(0), names.at(1));

    const QWebElement spacer = page.frame()->findFirstElement("td[rowspan]");
    QCOMPARE(spacer.attribute("rowspan").toInt(), span);
    QList<int> spans;
    // A photo row is recognised as a row with a single cell that contains a table. This leaves out
    // the heading, which has one cell but no table in it.
    for (const QWebElement& row : rows(page.frame()->findFirstElement("table.thinborder"))) {
        const QList<QWebElement> cells = childElements(row, "TD");
        if (cells.size() == 1 && !cells.first().findFirst("table").isNull())
            spans.append(cells.first().attribute("colspan").toInt());
    }
    // The set's photo row comes after those of its sub-products and lies outside the spacer, so it
    // is taken off the end before comparing.
    spans.removeLast();  // the set's own photo row
    QCOMPARE(spans, photoRowSpans);
}

void TestSheetHtml::photoStrips_data() {
    // The columns are the sheet-wide switch, the product's own switch, the number of photos and
    // what the strip must look like. Strips wrap after five cells, so 7 photos give 5 + 2 and 6
    // give 5 + 1. With names only, all names share a single cell. With the product's switch off,
    // the cells are still there but empty, whatever the sheet-wide switch says.
    QTest::addColumn<bool>("printThumbnails");
    QTest::addColumn<bool>("isPrintThumb");
    QTest::addColumn<int>("photos");
    QTest::addColumn<QList<int>>("cellsPerRow");
    QTest::addColumn<QString>("firstCell");
    QTest::addColumn<int>("pictures");

    QTest::newRow("pictures, seven photos") << true << true << 7 << QList<int>{5, 2} << "p0.jpg" << 7;
    QTest::newRow("names only") << false << true << 2 << QList<int>{1} << "p0.jpg p1.jpg" << 0;
    QTest::newRow("names only, no photos") << false << true << 0 << QList<int>{} << "" << 0;
    QTest::newRow("thumbnails off for the product") << true << false << 3 << QList<int>{3} << "" << 0;
    QTest::newRow("both off") << false << false << 6 << QList<int>{5, 1} << "" << 0;
}

void TestSheetHtml::photoStrips() {
    QFETCH(bool, printThumbnails);
    QFETCH(bool, isPrintThumb);
    QFETCH(int, photos);
    QFETCH(QList<int>, cellsPerRow);
    QFETCH(QString, firstCell);
    QFETCH(int, pictures);

    Product p = product("p", "相册", "0");
    p.isPrintThumb = isPrintThumb;
    for (int i = 0; i < photos; ++i)
        p.picpath.append(QStringLiteral("p%1.jpg").arg(i));
    ProductionSheetInput in = baseInput();
    in.printThumbnails = printThumbnails;
    in.submitProducts = {p};
    in.serviceList = {service({"p"}, {}, "1", "")};

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    const QWebElement strip = page.frame()->findFirstElement("table.thinborder table");
    // The strip's table has to exist even for a product without photos; in that case it merely has
    // no rows.
    QVERIFY(!strip.isNull());
    QList<int> counts;
    QStringList first;
    for (const QWebElement& row : rows(strip)) {
        counts.append(childElements(row, "TD").size());
        first.append(cellTexts(row));
    }
    QCOMPARE(counts, cellsPerRow);
    // value(0) gives an empty string when there are no cells, so the case without photos can be
    // compared like the others instead of reading past the end.
    QCOMPARE(first.value(0), firstCell);
    QCOMPARE(strip.findAll("img").count(), pictures);
}

// An 88-pixel sheet thumbnail is printed 83 wide; a photo without one (not in the
// finished album) 83 high. Names are taken from the last path part, suffix lower-cased.
void TestSheetHtml::stripPictureSize() {
    // The four files cover the choice of side: 88 by 88 and 88 by 60 are fixed by width, 40 by 40
    // and the absent file by height. The product asks for "IMG_1.JPG" and "sub/dir/wide.jpg",
    // while the files are named "IMG_1.jpg" and "wide.jpg" directly in the sheet folder.
    QVERIFY(fixtures::writeJpeg(m_sheetDir + "IMG_1.jpg", QSize(88, 88)));
    QVERIFY(fixtures::writeJpeg(m_sheetDir + "wide.jpg", QSize(88, 60)));
    QVERIFY(fixtures::writeJpeg(m_sheetDir + "small.jpg", QSize(40, 40)));
    Product p = product("p", "相册", "0");
    p.picpath = QStringList{"IMG_1.JPG", "sub/dir/wide.jpg", "small.jpg", "missing.jpg"};
    ProductionSheetInput in = baseInput();
    in.submitProducts = {p};
    in.serviceList = {service({"p"}, {}, "1", "")};

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    const QWebElementCollection images = page.frame()->findAllElements("table.thinborder table img");
    QCOMPARE(images.count(), 4);
    const QStringList names{"IMG_1.jpg", "wide.jpg", "small.jpg", "missing.jpg"};
    const QStringList sizes{"width", "width", "height", "height"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(QUrl(images.at(i).attribute("src")).toLocalFile(), m_sheetDir + names.at(i));
        QCOMPARE(images.at(i).attribute(sizes.at(i)), QStringLiteral("83"));
        // Just the address and one size attribute. With a single side given the web view keeps the
        // picture's proportions; a second one could distort it.
        QCOMPARE(images.at(i).attributeNames().size(), 2);
        QCOMPARE(images.at(i).parent().toPlainText().simplified(), names.at(i));
    }
}

void TestSheetHtml::switches() {
    ProductionSheetInput in = baseInput();
    for (int i = 0; i < 3; ++i) {
        Image photo;
        photo.setName(QStringLiteral("f%1.jpg").arg(i));
        photo.setRemark(QStringLiteral("标记%1").arg(i));
        in.finishedAlbum.append(photo);
    }

    // A ready-made sheet is the sheet, byte for byte.
    {
        ProductionSheetInput ready = in;
        // The mixed line ends, the bare "&" and the unknown tag would not survive parsing or
        // escaping, so equality shows that the text is handed through untouched, and that none of
        // the other input matters once it is set.
        ready.samepleresulthtml = QStringLiteral("<html>\r\n<b>现成 & <制作单></b>\n");
        QCOMPARE(SheetHtml::productionSheet(ready, kNow), ready.samepleresulthtml);
    }

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    QString text = page.text();
    // Defaults: no child's details, no texts, no QR picture, the finished area with pictures.
    QVERIFY(!text.contains(QStringLiteral("宝宝姓名")));
    // Without the child's details the order number cell spans all four columns. With them, further
    // down, the same row has four cells.
    const QWebElement firstCell = page.frame()->findFirstElement("td.td_thin");
    QCOMPARE(firstCell.attribute("colspan"), QStringLiteral("4"));
    QCOMPARE(firstCell.toPlainText().simplified(), QStringLiteral("单号: A20240501(成长次:2/3)"));
    QVERIFY(!text.contains(QStringLiteral("总体要求")));
    QVERIFY(!text.contains(QStringLiteral("消费说明")));
    QVERIFY(!text.contains(QStringLiteral("调修要求")));
    QVERIFY(text.contains(QStringLiteral("已选张数 （3张）")));
    QVERIFY(text.contains(QStringLiteral("f2.jpg\n标记2")));
    QCOMPARE(text.contains(QStringLiteral("2024-03-05 07:08:09")), true);
    QStringList pictures;
    for (const QWebElement& img : page.frame()->findAllElements("img"))
        pictures.append(QUrl(img.attribute("src")).toLocalFile());
    // The list is in document order, so it also checks the place of the barcode before the
    // finished photos. The QR picture is missing because no payCode is set.
    QCOMPARE(pictures, (QStringList{in.barcodeFile, m_sheetDir + "f0.jpg", m_sheetDir + "f1.jpg",
                                    m_sheetDir + "f2.jpg"}));

    // Turns each default round: child's details, both texts and the QR code on, the finished area
    // off. The requirement has a line break, which must show as a new line on the page.
    in.photoType = "1";
    in.requirement = QStringLiteral("全部调色\n第二行");
    in.consumption_statement = QStringLiteral("消费一");
    in.payCode = QStringLiteral("http://pay.example/qr.png");
    in.printFinishedArea = false;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    text = page.text();
    QCOMPARE(cellTexts(page.frame()->findFirstElement("td.td_thin").parent()),
             (QStringList{"单号: A20240501(成长次:2/3)", "宝宝姓名: 小明", "宝宝性别:", "宝宝生日:"}));
    QVERIFY(text.contains(QStringLiteral("总体要求\n全部调色\n第二行")));
    QVERIFY(text.contains(QStringLiteral("消费说明\n消费一")));
    QVERIFY(!text.contains(QStringLiteral("已选张数 （")));
    pictures.clear();
    for (const QWebElement& img : page.frame()->findAllElements("img"))
        pictures.append(QUrl(img.attribute("src")).toLocalFile());
    // payCode only decides whether the QR code is shown. The picture itself comes from qrcodeFile,
    // not from the address in payCode.
    QCOMPARE(pictures, (QStringList{in.barcodeFile, in.qrcodeFile}));

    // Finished area with names only.
    in.printFinishedArea = true;
    in.printThumbnails = false;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    QVERIFY(page.text().contains(QStringLiteral("已选张数 （3张）")));
    // The two pictures left are the barcode and the QR code; the finished photos appear by name
    // alone.
    QCOMPARE(page.frame()->findAllElements("img").count(), 2);
}

// Three marked photos in rows of two; each picture measured in the order's marks folder
// and shown from the sheet folder's copy.
void TestSheetHtml::markedPhotos() {
    // The files are written to the order's marks folder and not to the sheet folder's copy, which
    // is where the page points. The width of wide.jpg can therefore only have been chosen from the
    // first folder.
    QVERIFY(fixtures::writeJpeg(m_marksDir + "wide.jpg", QSize(300, 200)));
    QVERIFY(fixtures::writeJpeg(m_marksDir + "tall.jpg", QSize(200, 300)));
    ProductionSheetInput in = baseInput();
    // A mark has five fields joined by dashes. The third is the number and the fifth the note, so
    // "1,2,3,4-0-2-#00ff00-瘦脸" becomes the line "2. 瘦脸". The numbers are printed as given and not
    // counted: the only mark of missing.jpg is number 4.
    in.picMarks = {{"wide.jpg", "1,2,3,4-1-1-#ff0000-去痘", "1,2,3,4-0-2-#00ff00-瘦脸"},
                   {"tall.jpg", "1,2,3,4-1-1-#ff0000-美白"},
                   {"missing.jpg", "1,2,3,4-1-4-#ff0000-x"}};

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    QVERIFY(page.text().contains(QStringLiteral("调修要求")));
    const QWebElement table = page.frame()->findFirstElement("table[frame=box]");
    QList<int> cells;
    for (const QWebElement& row : rows(table))
        cells.append(childElements(row, "TD").size());
    QCOMPARE(cells, (QList<int>{2, 1}));

    const QWebElementCollection images = table.findAll("img");
    QCOMPARE(images.count(), 3);
    const QStringList names{"wide.jpg", "tall.jpg", "missing.jpg"};
    // The longer side is fixed at 150: width for 300 by 200, height for 200 by 300. A picture that
    // can't be measured falls back to the height.
    const QStringList sizes{"width", "height", "height"};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(QUrl(images.at(i).attribute("src")).toLocalFile(), m_sheetDir + "marks/" + names.at(i));
        QCOMPARE(images.at(i).attribute(sizes.at(i)), QStringLiteral("150"));
    }
    QStringList items;
    for (const QWebElement& item : table.findAll("li"))
        items.append(item.toPlainText());
    QCOMPARE(items, (QStringList{"1. 去痘", "2. 瘦脸", "1. 美白", "4. x"}));
}

void TestSheetHtml::markLines_data() {
    // Pairs a raw mark with the line printed for it. The note runs from the fifth field to the
    // end, so later dashes belong to it. A number that can't be read prints as 0, while a mark
    // with too few fields loses both number and note and keeps just the dot.
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("line");

    QTest::newRow("note with dashes")
        << QStringLiteral("412,230,140,95-1-3-#ff0000-去掉-痘痘") << QStringLiteral("3. 去掉-痘痘");
    QTest::newRow("number not a number") << "1,2,3,4-1-x-#ff0000-note"
                                         << "0. note";
    QTest::newRow("empty note") << "1,2,3,4-1-12-#ff0000-"
                                << "12. ";
    QTest::newRow("four fields") << "1,2,3,4-1-7-#ff0000"
                                 << ". ";
    QTest::newRow("markup in the note") << "1,2,3,4-1-1-#ff0000-<b>粗</b>&amp;"
                                        << "1. <b>粗</b>&amp;";
}

void TestSheetHtml::markLines() {
    QFETCH(QString, mark);
    QFETCH(QString, line);
    ProductionSheetInput in = baseInput();
    in.picMarks = {{"a.jpg", mark}};
    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    const QWebElementCollection items = page.frame()->findAllElements("li");
    QCOMPARE(items.count(), 1);
    // Both sides are trimmed because the expected "12. " and ". " end in a blank that the page's
    // plain text need not keep.
    QCOMPARE(items.at(0).toPlainText().trimmed(), line.trimmed());
    // The <b> of the last case must have arrived as characters, so no such element may exist in
    // the line.
    QCOMPARE(items.at(0).findAll("b").count(), 0);
}

// Products grouped by delivery address id in first-seen order; sets counted but not
// numbered; sub-products named after their parent; page counts only for category 33.
void TestSheetHtml::expressGroups() {
    // Builds a product to be sent by express whose contact details all derive from the address id:
    // "10" gives the name 收件10, the phone 138000010 and the postcode 100010. A mixed-up group
    // would show in its address line.
    auto ems = [](const QString& id, const QString& name, const QString& address) {
        Product p = product(id, name, "0");
        p.isems = true;
        p.orderaddress.id = address;
        p.orderaddress.name = QStringLiteral("收件") + address;
        p.orderaddress.phone = "1380000" + address;
        p.orderaddress.postcode = "1000" + address;
        p.orderaddress.province = QStringLiteral("广东省");
        p.orderaddress.city = QStringLiteral("深圳市");
        p.orderaddress.county = QStringLiteral("南山区");
        p.orderaddress.address = QStringLiteral("科技路") + address + QStringLiteral("号");
        return p;
    };
    Product a = ems("a", QStringLiteral("相框"), "10");
    a.goodtypeid = "33";
    a.goodpnumber = "24";
    a.goodamount = "2";
    Product b = ems("b", QStringLiteral("摆台"), "20");
    b.goodpnumber = "8";
    Product set = ems("s", QStringLiteral("套装"), "10");
    set.isexist = true;
    // The set shares address id "10" with product a but has another contact name. The group line
    // is expected to show 收件10, so the id alone decides the group and its first product supplies
    // the details.
    set.orderaddress.name = QStringLiteral("不该出现");
    Product child = ems("c", QStringLiteral("相册"), "10");
    child.hasParent = true;
    child.parent_goodname = QStringLiteral("套装");
    // This product and the next use address "30", which nothing else has. If either were let
    // through, a third group would appear.
    Product notPrinted = ems("x", QStringLiteral("不打印"), "30");
    notPrinted.isPrint = false;
    Product notSent = ems("y", QStringLiteral("不快递"), "30");
    notSent.isems = false;

    ExpressSheetInput in;
    in.selectername = QStringLiteral("赵六");
    in.orderpayforkey = "A1";
    in.servicetimes = "2";
    in.info.customerNames = QStringLiteral("李女士 / 王先生");
    in.info.customerPhones = QStringLiteral("139 / 138");
    in.info.getgooddate = "2024-06-01";
    in.emsdescr = QStringLiteral("快递说明\n第二行");
    // Address 20 comes between the products of address 10, so set and child have to join the first
    // group again instead of opening a new one.
    in.products = {a, notPrinted, b, set, notSent, child};

    const QString html = SheetHtml::expressSheet(in, kNow);
    SheetPage page;
    QVERIFY(page.load(html));
    const QString text = page.text();
    QVERIFY(text.contains(QStringLiteral("选片师姓名：赵六")));
    // The tabs are how the page's plain text separates the cells of a table row. The order number
    // is the key and the service number joined by a dash, "A1" and "2".
    QVERIFY(text.contains(QStringLiteral("订单号\tA1-2\t客人姓名\t李女士 / 王先生\t客人电话\t139 / 138")));
    QVERIFY(text.contains(QStringLiteral("快递说明\n第二行")));
    QVERIFY(text.contains(QStringLiteral("费用合计：________________")));
    QVERIFY(text.contains(QStringLiteral("2024-03-05 07:08:09")));
    QVERIFY(!text.contains(QStringLiteral("不打印")));
    QVERIFY(!text.contains(QStringLiteral("不快递")));

    QList<QList<QStringList>> groups;
    for (const QWebElement& table : page.frame()->findAllElements("table[border='1']")) {
        const QList<QWebElement> all = rows(table);
        // A group table has three rows above its products, for address, date and column titles,
        // and a total below them. Shorter tables with the same border belong to other parts of the
        // sheet.
        if (all.size() < 4)
            continue;
        QList<QStringList> texts;
        for (const QWebElement& row : all)
            texts.append(cellTexts(row));
        groups.append(texts);
    }
    QCOMPARE(groups.size(), 2);
    QCOMPARE(groups[0].at(0),
             QStringList{QStringLiteral("快递信息： 联系人:收件10 联系电话:138000010 邮编:100010 "
                                        "地址：广东省深圳市南山区科技路10号")});
    QCOMPARE(groups[0].at(1), QStringList{QStringLiteral("普通件：2024-06-01取件")});
    QCOMPARE(groups[0].at(2), (QStringList{"序号", "产品名称", "类别", "数量", "P数", "发货日期"}));
    // Only the product of category 33 shows its P count; 摆台 in the other group has 8 set but must
    // print none. Three products are counted for two numbered rows because the set counts without
    // being listed. The quantity of 2 does not add to the total.
    QCOMPARE(groups[0].mid(3), (QList<QStringList>{{"1", "相框", "类别a", "2", "24", "2024-06-01"},
                                                   {"2", "套装-相册", "类别c", "1", "", "2024-06-01"},
                                                   {"总计", "产品总数:3件"}}));
    QVERIFY(groups[1].at(0).first().contains(QStringLiteral("联系人:收件20")));
    QCOMPARE(groups[1].mid(3),
             (QList<QStringList>{{"1", "摆台", "类别b", "1", "", "2024-06-01"}, {"总计", "产品总数:1件"}}));
    // One break between the two group tables.
    QVERIFY(html.contains(QStringLiteral("</table></td></tr></table><BR><table")));

    // Nothing to send: no group table, the rest of the sheet still written.
    in.products = {notPrinted, notSent};
    QVERIFY(page.load(SheetHtml::expressSheet(in, kNow)));
    QVERIFY(!page.text().contains(QStringLiteral("快递信息")));
    QVERIFY(page.text().contains(QStringLiteral("客户签字：________________")));
}

void TestSheetHtml::expressDates_data() {
    // The dates are shown as given, except that 1970-01-01 counts as no date, like an empty one.
    // The urgent date matters only if the group holds an urgent product: the "date" case sets one
    // and must not show it anywhere.
    QTest::addColumn<QString>("getgooddate");
    QTest::addColumn<QString>("urgentDate");
    QTest::addColumn<bool>("urgentGroup");
    QTest::addColumn<QString>("dateRow");
    QTest::addColumn<QStringList>("dateCells");  // of the normal product, then the urgent one
    QTest::addColumn<int>("crimson");

    QTest::newRow("no date") << ""
                             << "" << false << "普通件：" << QStringList{"", ""} << 0;
    QTest::newRow("epoch") << "1970-01-01"
                           << "" << false << "普通件：" << QStringList{"", ""} << 0;
    QTest::newRow("date") << "2024-06-01"
                          << "2024-05-01" << false << "普通件：2024-06-01取件"
                          << QStringList{"2024-06-01", "2024-06-01"} << 0;
    QTest::newRow("urgent group") << "2024-06-01"
                                  << "2024-05-01" << true << "普通件：2024-06-01取件 加急件：2024-05-01取件"
                                  << QStringList{"2024-06-01", "2024-05-01"} << 2;
    QTest::newRow("urgent group, no urgent date") << "1970-01-01"
                                                  << "" << true << "普通件：" << QStringList{"", ""} << 1;
}

void TestSheetHtml::expressDates() {
    QFETCH(QString, getgooddate);
    QFETCH(QString, urgentDate);
    QFETCH(bool, urgentGroup);
    QFETCH(QString, dateRow);
    QFETCH(QStringList, dateCells);
    QFETCH(int, crimson);

    // Neither product sets an address, so both fall into one group and one table can be compared.
    Product normal = product("n", "普通", "0");
    Product other = product("u", "另一个", urgentGroup ? "1" : "0");
    normal.isems = other.isems = true;
    ExpressSheetInput in;
    in.info.getgooddate = getgooddate;
    in.urgentDate = urgentDate;
    in.products = {normal, other};

    SheetPage page;
    QVERIFY(page.load(SheetHtml::expressSheet(in, kNow)));
    QList<QStringList> table;
    // The group table is the last bordered one. Its rows 0 to 2 are the address, the dates and the
    // column titles, so the two products are rows 3 and 4, with the delivery date in cell 5.
    for (const QWebElement& row : rows(page.frame()->findAllElements("table[border='1']").last()))
        table.append(cellTexts(row));
    QCOMPARE(table.at(1), QStringList{dateRow});
    QCOMPARE((QStringList{table.at(3).at(5), table.at(4).at(5)}), dateCells);
    int red = 0;
    for (const QWebElement& span : page.frame()->findAllElements("span")) {
        // The computed colour is compared, which is given in this rgb form however the page writes
        // crimson.
        if (span.styleProperty("color", QWebElement::ComputedStyle) == QStringLiteral("rgb(220, 20, 60)"))
            ++red;
    }
    QCOMPARE(red, crimson);
}

// Names, notes and the shop's texts show as typed and never become markup; a photo name
// full of URL and HTML specials still names its picture, which loads.
void TestSheetHtml::valuesNeverChangeThePage() {
    // Each special character would break something else if left raw: the quotes an HTML attribute,
    // "#" and "%20" the path of a URL. "%20" belongs to the name and must not turn into a blank
    // when the address is decoded.
    const QString photo = QStringLiteral("a\"b #1%20 照片'.jpg");
    QImage red(88, 88, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Saved as PNG despite the suffix. PNG keeps the colour exactly, so the pixel check below can
    // ask for pure red, which JPEG might shift a little.
    QVERIFY(red.save(m_sheetDir + photo, "PNG"));

    const QString name = QStringLiteral("<img src=x onerror=alert(1)>&");
    ProductionSheetInput in = baseInput();
    Product p = product("p", name, "0");
    p.picpath = QStringList{photo};
    p.descr = QStringLiteral("</td></tr></table>要求");
    in.submitProducts = {p};
    in.serviceList = {service({"p"}, {}, "1", QStringLiteral("<i>李四</i>"))};
    in.picMarks = {{photo, QStringLiteral("1,2,3,4-1-1-#ff0000-去掉-痘痘")}};
    in.terms_of_service = QStringLiteral("<script>document.write('x')</script>\n条款");
    in.shopname = QStringLiteral("<h1>店</h1>");
    in.requirement = QStringLiteral("1 < 2 & \"引号\"");

    SheetPage page;
    QVERIFY(page.load(SheetHtml::productionSheet(in, kNow)));
    const QString text = page.text();
    // The page's plain text holds what a reader sees, so a value is found there literally only if
    // its special characters were escaped. A value taken as markup would lose its tags.
    for (const QString& literal :
         {name, photo, QStringLiteral("1. 去掉-痘痘"), QStringLiteral("<i>李四</i>"),
          QStringLiteral("<script>document.write('x')</script>\n条款"), QStringLiteral("<h1>店</h1>"),
          QStringLiteral("1 < 2 & \"引号\""), QStringLiteral("</td></tr></table>要求")})
        QVERIFY2(text.contains(literal), qPrintable(literal));
    // The other side of the same check: none of the tags inside the values may have become an
    // element. The plain img selector can't be used here, because the sheet has pictures of its
    // own.
    for (const char* tag : {"script", "h1", "i", "img[src=x]"})
        QVERIFY2(page.frame()->findFirstElement(tag).isNull(), tag);
    QCOMPARE(productRows(::productTables(page.frame()).first()).first().at(7),
             QStringLiteral("</td></tr></table>要求"));

    // The strip picture: its address decodes back to the file, and it is drawn.
    const QWebElement img = page.frame()->findFirstElement("table.thinborder table img");
    QCOMPARE(QUrl(img.attribute("src")).toLocalFile(), m_sheetDir + photo);
    const QRect box = img.geometry();
    // The strip fixes the width at 83 for this 88 pixel picture, so a box wider than 40 leaves
    // room around the centre point sampled below.
    QVERIFY(box.width() > 40);
    const QImage shot = page.render();
    QCOMPARE(shot.pixelColor(box.center()), QColor(Qt::red));

    ExpressSheetInput ems;
    Product e = product("e", name, "0");
    e.isems = true;
    e.orderaddress.address = QStringLiteral("<b>路</b>");
    ems.products = {e};
    ems.emsdescr = QStringLiteral("<script>x</script>");
    ems.selectername = QStringLiteral("<u>赵</u>");
    QVERIFY(page.load(SheetHtml::expressSheet(ems, kNow)));
    for (const QString& literal : {name, QStringLiteral("<b>路</b>"), QStringLiteral("<script>x</script>"),
                                   QStringLiteral("<u>赵</u>")})
        QVERIFY2(page.text().contains(literal), qPrintable(literal));
    // No picture of any kind is expected on this express sheet, so here img can be looked for
    // without a condition.
    for (const char* tag : {"script", "b", "u", "img"})
        QVERIFY2(page.frame()->findFirstElement(tag).isNull(), tag);
}

// The sheets as printing lays them out (a rich-text document on a PDF printer), read
// back with pdftotext: the labels and values in order.
void TestSheetHtml::printedText_data() {
    QTest::addColumn<bool>("express");
    // Pieces of text in the order a reader meets them. They are searched one after another, so
    // adding a piece means putting it at its place in the sheet.
    QTest::addColumn<QStringList>("inOrder");

    QTest::newRow("production") << false
                                << QStringList{"星光影楼",
                                               "单号:",
                                               "A20240501",
                                               "男士:",
                                               "王先生",
                                               "女士:",
                                               "李女士",
                                               "总体要求",
                                               "全部调色",
                                               "指定制作",
                                               "普通件：",
                                               "相册",
                                               "产品总数:1件, 选中总张数共12张",
                                               "已选张数",
                                               "f0.jpg",
                                               "条款内容",
                                               "选片人：",
                                               "赵六"};
    QTest::newRow("express") << true << QStringList{"快递服务收费单",
                                                    "选片师姓名：",
                                                    "赵六",
                                                    "订单号",
                                                    "A20240501-2",
                                                    "快递信息：",
                                                    "广东省深圳市",
                                                    "普通件：2024-06-01取件",
                                                    "序号",
                                                    "产品名称",
                                                    "相册",
                                                    "产品总数:1件",
                                                    "快递说明",
                                                    "费用合计：",
                                                    "2024-03-05 07:08:09"};
}

void TestSheetHtml::printedText() {
    QFETCH(bool, express);
    QFETCH(QStringList, inOrder);
    // A missing tool is a failure and not a skip, so the run can't pass with the printed text
    // unread.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QFAIL("pdftotext (poppler-utils) is not installed");

    // One product serves both sheets: category 33 with 12 pages feeds the production sheet's
    // total, while isems and the address make it appear on the express sheet.
    Product album = product("n33", QStringLiteral("相册"), "0", "33");
    album.goodpagenumber = "12";
    album.isems = true;
    album.orderaddress.id = "1";
    album.orderaddress.province = QStringLiteral("广东省");
    album.orderaddress.city = QStringLiteral("深圳市");
    QString html;
    if (express) {
        ExpressSheetInput in;
        in.selectername = QStringLiteral("赵六");
        in.orderpayforkey = "A20240501";
        in.servicetimes = "2";
        in.info.getgooddate = "2024-06-01";
        in.emsdescr = QStringLiteral("快递说明");
        in.products = {album};
        html = SheetHtml::expressSheet(in, kNow);
    } else {
        ProductionSheetInput in = baseInput();
        in.requirement = QStringLiteral("全部调色");
        in.terms_of_service = QStringLiteral("条款内容");
        in.submitProducts = {album};
        in.serviceList = {service({"n33"}, {}, "1", "")};
        Image photo;
        photo.setName("f0.jpg");
        in.finishedAlbum.append(photo);
        html = SheetHtml::productionSheet(in, kNow);
    }
    const QString text = pdfText(html, m_dir.filePath(express ? "express.pdf" : "production.pdf"));
    QVERIFY(!text.isEmpty());
    int from = 0;
    for (const QString& piece : inOrder) {
        // Each search starts behind the previous hit, so a piece that exists only earlier in the
        // text counts as missing. This is what checks the order, and it lets a word that occurs
        // several times be matched at the right place.
        const int at = text.indexOf(piece, from);
        QVERIFY2(at >= 0, qPrintable(piece + " not found after: " + text.mid(from, 200)));
        from = at + piece.size();
    }
}

// The production sheet as the sheet windows print it (SheetOutput::render on an A4 PDF),
// read back page by page with pdftotext and pdfimages, with more and more lines above the
// part that matters, so it meets every height of the page's foot: a file name is never
// broken inside, each product-table heading and the product's name stay on one line, the
// 调修要求 heading shares its page with the first marked photo, the payment QR code never
// stands alone on the last page, and a photo's picture and its name (in a strip and in the
// finished area) are on one page, and so are the lines of a product's row. A package's row
// shares its page with its first item, and a product table continued on a new page starts
// it with the table's headings.
void TestSheetHtml::printedPagesKeepTogether_data() {
    // The part chooses what the sheet is filled with, and which check is made on every page
    // afterwards.
    QTest::addColumn<QString>("part");  // what meets the foot of a page: marks, qr, photos
    QTest::newRow("调修要求 heading") << "marks";
    QTest::newRow("QR code") << "qr";
    QTest::newRow("photo rows") << "photos";
    QTest::newRow("product rows of two lines") << "products";
    QTest::newRow("packages and their items") << "packages";
}

namespace {

// Each page's text, and the layout text of the whole file.
QStringList pdfPages(const QString& pdf, bool layout) {
    QProcess process;
    QStringList args{QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, "-"};
    // Without this option the text comes in reading order, which is enough to ask what is on a
    // page. With it the cells of a table row stay side by side on one line, which the check of the
    // headings needs. It goes in front because options must precede the file names.
    if (layout)
        args.prepend(QStringLiteral("-layout"));
    process.start(QStringLiteral("pdftotext"), args);
    if (!process.waitForFinished(kHangLimitMs) || process.exitCode() != 0)
        return {};
    // pdftotext ends each page with a form feed, so the split leaves an empty piece after the last
    // page. The loop drops it, along with blank pages at the end. A failed run returns an empty
    // list, which the caller checks.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\f'));
    while (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// How many pictures of a photo's sheet size (80 to 99 pixels wide) each page (from 1) holds.
QMap<int, int> photoPicturesByPage(const QString& pdf) {
    QProcess process;
    process.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QMap<int, int> pages;
    if (!process.waitForFinished(kHangLimitMs) || process.exitCode() != 0)
        return pages;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        const QStringList words = line.split(' ', Qt::SkipEmptyParts);
        // The columns of the list are page, number, type and width. The type test drops the title
        // lines and the masks, and the width range takes the 88 pixel photos but not the 150 pixel
        // QR code or the 400 pixel marked photo. Pages without such a picture get no entry, which
        // value() reads as 0.
        if (words.size() > 4 && words.at(2) == QLatin1String("image") && words.at(3).toInt() >= 80 &&
            words.at(3).toInt() < 100)
            ++pages[words.at(0).toInt()];
    }
    return pages;
}

}  // namespace

void TestSheetHtml::printedPagesKeepTogether() {
    QFETCH(QString, part);
    for (const char* tool : {"pdftotext", "pdfimages"}) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QFAIL("poppler-utils is not installed");
    }
    QStringList names;
    for (int i = 1; i <= 40; ++i) {
        names << QStringLiteral("DSC_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(fixtures::writeJpeg(m_sheetDir + names.last(), QSize(88, 59)));
    }
    // The marked photo is needed twice: its size is read in the order's marks folder, and the page
    // shows the copy below the sheet folder.
    QVERIFY(fixtures::writeJpeg(m_marksDir + "DSC_0001.jpg", QSize(400, 300)));
    QVERIFY(fixtures::writeJpeg(m_sheetDir + "marks/DSC_0001.jpg", QSize(400, 300)));
    QImage qr(150, 150, QImage::Format_RGB32);
    qr.fill(Qt::black);
    QVERIFY(QDir().mkpath(m_sheetDir + "qrcode"));
    // This is the file that baseInput() names as qrcodeFile, so the QR code takes its real space
    // on the page.
    QVERIFY(qr.save(m_sheetDir + "qrcode//1ravtek.png"));
    // The titles may be separated by blanks only, never by a line break, so a heading that wraps
    // inside its cell makes the match fail.
    const QRegularExpression headings(QStringLiteral(
        "序号 +名称 +类别 +P数 +加P数 +张数 +数量 +制作要求 +备注 +产品说明\\(对内\\) +授权备注\\(对外\\)"));

    QStringList separated;
    // Twenty-four layouts per part, with 0 to 46 extra lines or photos. Each step pushes the
    // content down a little, so that the page break falls at different points of the part under
    // test.
    for (int filler = 0; filler < 48; filler += 2) {
        ProductionSheetInput in = baseInput();
        in.payCode = QStringLiteral("https://pay.example.com/1");
        in.terms_of_service = QStringLiteral("条款内容");
        Product album = product("n1", QStringLiteral("实木框画"), "0", "33");
        // In the photo case 23 photos make five strip rows, the last with three; otherwise 10
        // photos make two.
        album.picpath = names.mid(0, part == QLatin1String("photos") ? 23 : 10);
        album.descr = QStringLiteral("皮肤调亮，背景换成蓝色");
        album.goodremark = QStringLiteral("内部说明");
        album.auth_remark = QStringLiteral("对外备注文字");
        in.submitProducts = {album};
        QStringList listed{"n1"};
        if (part == QLatin1String("products")) {
            // Names that take two lines in their column, each half a word of its own.
            for (int i = 1; i <= 14; ++i) {
                const QString id = QStringLiteral("p%1").arg(i);
                in.submitProducts << product(id, QStringLiteral("PXA%1 胡桃木相框 PXB%1").arg(i), "0", "33");
                listed << id;
            }
        }
        if (part == QLatin1String("packages")) {
            // Packages of two items each, the items' rows right below the package's.
            for (int i = 1; i <= 12; ++i) {
                Product package = product(QStringLiteral("s%1").arg(i), QStringLiteral("PKG%1").arg(i), "0");
                for (const char* item : {"ITA", "ITB"}) {
                    Product child = product(QStringLiteral("%1%2").arg(item).arg(i),
                                            QStringLiteral("%1%2").arg(item).arg(i), "0");
                    child.hasParent = true;
                    package.children << child;
                    // The children go into the order's whole list, from which a normal set's
                    // sub-products are refreshed. They are not among the ids of the service, which
                    // lists only the package.
                    in.products << child;
                }
                in.submitProducts << package;
                listed << package.id;
            }
        }
        in.serviceList = {service(listed, {}, "1", "")};
        QStringList lines;
        // For the QR code the lines stay at two and the number of finished photos varies instead,
        // since what has to move there is the end of the sheet.
        for (int i = 0; i < (part == QLatin1String("qr") ? 2 : filler); ++i)
            lines << QStringLiteral("要求第%1行").arg(i);
        in.requirement = lines.join('\n');
        if (part == QLatin1String("marks"))
            in.picMarks = {{"DSC_0001.jpg", "1,2,3,4-1-1-#ff0000-瘦脸"}};
        const int finished = part == QLatin1String("marks") ? 5
                             : part == QLatin1String("qr")  ? 10 + filler
                                                            : 30;
        for (int i = 0; i < finished; ++i) {
            Image photo;
            // The QR case asks for up to 10 + 46 = 56 photos from 40 names, so the names start
            // over: DSC_0001.jpg to DSC_0016.jpg then occur twice in the finished area.
            photo.setName(names.at(i % names.size()));
            in.finishedAlbum.append(photo);
        }
        const QString pdf = m_dir.filePath(QStringLiteral("layout-%1-%2.pdf").arg(part).arg(filler));
        {
            // The block ends the writer's life before the file is read, because the PDF is
            // complete only once the writer is finished. Margins are zero and the resolution is
            // 96, so a pixel of the sheet is 1/96 inch on paper.
            QPdfWriter writer(pdf);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            writer.setResolution(96);
            SheetOutput::render(SheetHtml::productionSheet(in, kNow), &writer, m_sheetDir);
        }
        const QStringList pages = pdfPages(pdf, false);
        QVERIFY(!pages.isEmpty());
        const QString all = pages.join(QLatin1Char('\n'));
        const QString where = QStringLiteral("%1 filler lines, %2 pages").arg(filler).arg(pages.size());
        // Each photo of the strip is named there, whole, and each time it is in the finished area.
        for (const QString& name : qAsConst(album.picpath)) {
            // One for the strip, plus one for each time the finished area holds the same name. A
            // name broken over two lines isn't found as a whole, so the count would come out too
            // low.
            int shown = 1;
            for (const Image& photo : qAsConst(in.finishedAlbum))
                shown += photo.getName() == name ? 1 : 0;
            QVERIFY2(all.count(name) == shown, qPrintable(name + " broken: " + where));
        }
        // The headings of the product table on one line, the product's name on one line.
        const QString layout = pdfPages(pdf, true).join(QLatin1Char('\n'));
        QVERIFY2(headings.match(layout).hasMatch(), qPrintable("headings wrapped: " + where + "\n" + layout));
        QVERIFY2(layout.contains(QStringLiteral("实木框画")), qPrintable("name wrapped: " + where));
        if (part == QLatin1String("marks")) {
            for (const QString& text : qAsConst(pages)) {
                // The heading alone on a page is the failure looked for; the line of the first
                // mark stands for the photo below it.
                if (text.contains(QStringLiteral("调修要求")) && !text.contains(QStringLiteral("1. 瘦脸")))
                    separated << where;
            }
        } else if (part == QLatin1String("products")) {
            for (int i = 1; i <= 14; ++i) {
                // The word boundary keeps PXA1 from matching inside PXA10 to PXA14.
                const QRegularExpression first(QStringLiteral("PXA%1\\b").arg(i));
                const QRegularExpression second(QStringLiteral("PXB%1\\b").arg(i));
                for (int page = 0; page < pages.size(); ++page) {
                    // A page must hold both halves of a name or neither. One half alone means the
                    // row was cut by the page break, and both pages concerned are reported.
                    if (pages.at(page).contains(first) != pages.at(page).contains(second))
                        separated << where +
                                         QStringLiteral(", product %1 split on page %2").arg(i).arg(page + 1);
                }
            }
        } else if (part == QLatin1String("packages")) {
            const QStringList laidOut = pdfPages(pdf, true);
            // The two readings are used with the same page index below, so they must agree on the
            // number of pages.
            QCOMPARE(laidOut.size(), pages.size());
            for (int page = 0; page < pages.size(); ++page) {
                for (int i = 1; i <= 12; ++i) {
                    const QRegularExpression package(QStringLiteral("PKG%1\\b").arg(i));
                    const QRegularExpression item(QStringLiteral("ITA%1\\b").arg(i));
                    if (pages.at(page).contains(package) && !pages.at(page).contains(item))
                        separated << where +
                                         QStringLiteral(", package %1 alone on page %2").arg(i).arg(page + 1);
                }
                // A page showing rows of the table shows its headings above them.
                const QRegularExpression row(QStringLiteral("\\b(PKG|ITA|ITB)\\d+\\b"));
                // Only the first table row on the page is compared: with the headings above it,
                // they are above the rest as well. A page without such rows needs no headings.
                const QRegularExpressionMatch first = row.match(laidOut.at(page));
                const QRegularExpressionMatch heading = headings.match(laidOut.at(page));
                if (first.hasMatch() &&
                    (!heading.hasMatch() || heading.capturedStart() > first.capturedStart()))
                    separated << where + QStringLiteral(", page %1 without the headings").arg(page + 1);
            }
        } else if (part == QLatin1String("qr")) {
            // The signature line has to be on the last page together with whatever stands there,
            // so a page with only the QR code fails.
            if (!pages.last().contains(QStringLiteral("客人确认签名")))
                separated << where + ", last page: " + pages.last().simplified();
        } else {
            // Every photo picture on a page has its name on that page, and the other way round.
            const QMap<int, int> pictures = photoPicturesByPage(pdf);
            for (int page = 0; page < pages.size(); ++page) {
                // Pages count from 0 in the text list and from 1 in the picture list, hence the +
                // 1. If a page break separates a picture from its name, one page has a picture too
                // many and the other a name too many.
                const int named = pages.at(page).count(QStringLiteral("DSC_"));
                if (named != pictures.value(page + 1))
                    separated << where + QStringLiteral(", page %1: %2 pictures, %3 names")
                                             .arg(page + 1)
                                             .arg(pictures.value(page + 1))
                                             .arg(named);
            }
        }
    }
    // Separations are collected over all the layouts and reported together, so a failure shows at
    // which heights the page break goes wrong and not just the first one.
    QVERIFY2(separated.isEmpty(), qPrintable(separated.join("; ")));
}

// Packages as the sheet windows print them, with more and more lines above them, so every
// row of a package (its own, its items', the items' photo strips) meets the foot of a page:
// read back page by page, a package's row and all its items are on one page, and no
// product's name is broken inside its size ("8寸"). A package taller than a page starts a
// page of its own and goes on over the next.
void TestSheetHtml::printedPackagesStayTogether_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<bool>("urgent");
    QTest::addColumn<int>("photos");  // of each item of the last package; 0: as the others
    QTest::newRow("2 items") << 2 << false << 0;
    QTest::newRow("3 items") << 3 << false << 0;
    QTest::newRow("4 items") << 4 << false << 0;
    QTest::newRow("3 items, urgent") << 3 << true << 0;
    QTest::newRow("taller than a page") << 4 << false << 20;
}

namespace {

// The text of page n (from 1) of a PDF; a null string past the last page.
QString pdfPage(const QString& pdf, int n) {
    // Reads a single page, so a blank page in the middle or at the end is still counted, unlike in
    // pdfPages(). A page past the last makes pdftotext exit with an error, and the null string
    // returned for it ends the caller's loop. A blank page still gives its form feed and so isn't
    // null.
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"), QString::number(n),
                   QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(kHangLimitMs) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The pages (from 1) on which a product's mark stands, as a word of its own.
QList<int> pagesOf(const QStringList& pages, const QString& mark) {
    // The mark must have white space or an end of the text on both sides, so PK1 isn't found in a
    // longer word that begins with it. Line breaks count as white space, which covers marks at the
    // start or end of a line.
    const QRegularExpression word(QStringLiteral("(^|\\s)") + mark + QStringLiteral("(\\s|$)"));
    QList<int> found;
    for (int page = 0; page < pages.size(); ++page) {
        if (pages.at(page).contains(word))
            found << page + 1;
    }
    return found;
}

}  // namespace

void TestSheetHtml::printedPackagesStayTogether() {
    QFETCH(int, items);
    QFETCH(bool, urgent);
    QFETCH(int, photos);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        QFAIL("pdftotext (poppler-utils) is not installed");
    QStringList names;
    for (int i = 1; i <= 20; ++i) {
        names << QStringLiteral("dsc_%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        QVERIFY(fixtures::writeJpeg(m_sheetDir + names.last(), QSize(88, 59)));
    }
    // Item names with a size, as the studio's catalogue writes them; each item's photos
    // as in the sample order: one, none, two, one.
    const QStringList itemNames{QStringLiteral("水晶摆台 8寸"), QStringLiteral("相片书 10寸"),
                                QStringLiteral("钱包照 3寸"), QStringLiteral("实木框画 24寸")};
    // Matches itemNames by position. The second item has no photo, so the cases include an item
    // row with no pictures below it.
    const QList<int> itemPhotos{1, 0, 2, 1};
    const int packages = photos > 0 ? 3 : 5;

    QStringList failures;
    // One line of the requirement moves what follows by less than the lowest row.
    for (int filler = 0; filler <= 24; ++filler) {
        ProductionSheetInput in = baseInput();
        in.printFinishedArea = false;
        QStringList lines;
        for (int i = 0; i < filler; ++i)
            lines << QStringLiteral("要求第%1行").arg(i);
        in.requirement = lines.join('\n');
        QStringList listed;
        QMap<QString, int> sizes;  // each size in the names, and how often it is printed
        for (int p = 1; p <= packages; ++p) {
            const QString flag = urgent ? "1" : "0";
            // All packages and their items repeat the same names, so each carries its own mark in
            // the requirement text: PK2 for the second package, IT2A and IT2B for its items. The
            // marks are what the pages are searched for.
            Product package = product(QStringLiteral("k%1").arg(p), QStringLiteral("亲子套装"), flag, "20");
            package.descr = QStringLiteral("PK%1").arg(p);
            for (int c = 0; c < items; ++c) {
                const QString mark = QStringLiteral("IT%1%2").arg(p).arg(QChar('A' + c));
                Product child = product(mark.toLower(), itemNames.at(c), flag, "15");
                child.descr = mark;
                child.hasParent = true;
                const int shown = photos > 0 && p == packages ? photos : itemPhotos.at(c);
                // In the tall case mid() starts at the item's index in a list of 20 names, so the
                // four items get 20, 19, 18 and 17 photos. At five to a row that is four strip
                // rows each, sixteen in all.
                child.picpath = names.mid(c, shown);
                package.children << child;
                in.products << child;
                const QString& name = itemNames.at(c);
                // Takes what follows the blank: "水晶摆台 8寸" counts one more "8寸". With five packages
                // each size is expected five times.
                ++sizes[name.mid(name.indexOf(' ') + 1)];
            }
            in.submitProducts << package;
            listed << package.id;
        }
        // The ids go into the list that fits the packages' urgent flag; the other list stays
        // empty, so one product table holds them all.
        in.serviceList = {urgent ? service({}, listed, "1", "") : service(listed, {}, "1", "")};
        const QString pdf = m_dir.filePath(QStringLiteral("packages-%1.pdf").arg(filler));
        {
            QPdfWriter writer(pdf);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            writer.setResolution(96);
            SheetOutput::render(SheetHtml::productionSheet(in, kNow), &writer, m_sheetDir);
        }
        QStringList pages;
        for (QString text = pdfPage(pdf, 1); !text.isNull(); text = pdfPage(pdf, pages.size() + 1))
            pages << text;
        // The data rows use the same file names, so the file is removed at once. A later row can't
        // read an earlier row's PDF by mistake.
        QVERIFY(QFile::remove(pdf));
        QVERIFY(!pages.isEmpty());
        const QString where = QStringLiteral("%1 filler lines, %2 pages").arg(filler).arg(pages.size());

        for (int p = 1; p <= packages; ++p) {
            // The package's own row has to be found on exactly one page. With none or several
            // there is no page to compare the items with, so the rest of the checks for this
            // package are left out.
            const QList<int> own = pagesOf(pages, QStringLiteral("PK%1").arg(p));
            if (own.size() != 1) {
                failures << where + QStringLiteral(": package %1 on pages %2").arg(p).arg(own.size());
                continue;
            }
            const bool tall = photos > 0 && p == packages;
            // For an ordinary package this stays the package's page. For the tall one it follows
            // the items from page to page, so an item printed before the one above it is noticed.
            int last = own.first();
            for (int c = 0; c < items; ++c) {
                const QString mark = QStringLiteral("IT%1%2").arg(p).arg(QChar('A' + c));
                const QList<int> at = pagesOf(pages, mark);
                if (at.size() != 1) {
                    failures << where + QStringLiteral(": %1 on %2 pages").arg(mark).arg(at.size());
                } else if (!tall && at.first() != own.first()) {
                    failures << where + QStringLiteral(": package %1 on page %2, its item %3 on page %4")
                                            .arg(p)
                                            .arg(own.first())
                                            .arg(mark)
                                            .arg(at.first());
                } else if (tall && at.first() < last) {
                    failures << where + QStringLiteral(": %1 before the item above it").arg(mark);
                } else {
                    last = at.first();
                }
            }
            // A package taller than a page starts the page: nothing of the packages above
            // it is printed there.
            if (tall) {
                // Guards the case itself: if the package fitted on one page, the checks for a tall
                // one would prove nothing.
                if (last == own.first())
                    failures << where + QStringLiteral(": the tall package fits on one page");
                for (int above = 1; above < p; ++above) {
                    // The packages above are ordinary ones, which the checks before this require
                    // to be on one page, so their own row and first item are enough to stand for
                    // them.
                    if (pagesOf(pages, QStringLiteral("PK%1").arg(above)).contains(own.first()) ||
                        pagesOf(pages, QStringLiteral("IT%1A").arg(above)).contains(own.first()))
                        failures << where +
                                        QStringLiteral(": the tall package shares page %1 with package %2")
                                            .arg(own.first())
                                            .arg(above);
                }
            }
        }
        // Every size is printed whole as often as the names hold it.
        const QString all = pages.join(QLatin1Char('\n'));
        for (auto it = sizes.cbegin(); it != sizes.cend(); ++it) {
            // A size broken over two lines isn't counted, so fewer hits than expected mean a
            // wrapped name. None of the four sizes is contained in another, which keeps the counts
            // apart; a new item name must keep it so.
            if (all.count(it.key()) != it.value())
                failures << where + QStringLiteral(": %1 printed whole %2 times of %3")
                                        .arg(it.key())
                                        .arg(all.count(it.key()))
                                        .arg(it.value());
        }
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join("; ")));
}

// Supplies the main function with the application object that web pages, fonts and printing need.
// The moc file is included below it because the class with Q_OBJECT is defined in this source file
// and not in a header.
QTEST_MAIN(TestSheetHtml)
#include "tst_sheethtml.moc"
