/*
 * Turns the data of an order into two complete HTML pages: the production sheet and the
 * express-fee sheet. The production sheet is made by a short-lived builder whose steps append to
 * one string, so the order of its calls is the order on the page; the express sheet is put
 * together in one function that first groups the products by delivery address. Both start with the
 * same document head, which leaves a style block and a centred div open for the rest of the page
 * to close. Nothing is written to disk: pictures are named by file URL, and on the production
 * sheet some picture headers are read to choose between a width and a height.
 */
#include "sheethtml.h"

#include "core/fileoperation.h"
#include "core/jsonfield.h"
#include "core/markstring.h"
#include "submission/sheetpicture.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QSize>
#include <QUrl>

namespace {

// Compared as text with a product's goodtypeid. Products of other categories get empty page cells,
// and their page number never enters the sheet total.
const QString kTypeWithPages = QStringLiteral("33");  // the only category with page counts
// hasDate() treats this text like an empty date, so the express sheet prints no pick-up date for
// it.
const QString kNoDate = QStringLiteral("1970-01-01");
// Every font list ends in a generic family, so a machine without the named fonts still
// picks an installed Chinese font.
const char kHeiFonts[] = "font-family:\"微软雅黑\",\"Tahoma\",sans-serif;";
// Used for the heading of the urgent product table only. The bytes are UTF-8, so the font lists
// have to be read with fromUtf8.
const char kBoldHeiFonts[] = "font-family:\"黑体\",\"Tahoma\",sans-serif;";
// Photos per row, in the photo strips of products and in the list of finished photos.
const int kStripColumns = 5;

// The columns of a product table: the heading and its share of the table's width. Each
// share holds its heading on one line on the printed A4 page (17 cm at 96 dots per inch),
// and the names and texts take what is left.
struct ColumnHeading {
    // UTF-8 bytes, turned into a QString when the heading row is written.
    const char* text;
    // In percent of the table's width; the eleven shares add up to 100, so widening one column
    // means narrowing another.
    int width;
};
// The order is fixed by the rows below it: the running number (or the spacer beside sub-products)
// comes first, then the ten cells in the order productCells writes them. A column moved or added
// here has to move there as well.
const ColumnHeading kColumnHeadings[] = {
    {"序号", 6},
    {"名称", 13},
    {"类别", 6},
    {"P数", 6},
    {"加P数", 6},
    {"张数", 6},
    {"数量", 6},
    {"制作要求", 11},
    {"备注", 8},
    {"产品说明(对内)", 16},
    {"授权备注(对外)", 16},
};

// Turns the HTML special characters, the double quote among them, into entities, so a value stays
// text inside a cell. Escape a value once only: a second pass would show the entities themselves
// on the sheet.
QString esc(const QString& text) {
    return text.toHtmlEscaped();
}

// A product's name as the sheet prints it: escaped, and never broken between a number and
// the unit that follows it ("8寸" would otherwise end one line with "8" and start the next
// with "寸" in a narrow column). A word joiner (U+2060, drawn as nothing, read by no one)
// holds them together in the web view and on the printed page. A Latin unit ("30cm") holds
// to its number by itself.
QString nameHtml(const QString& name) {
    QString joined;
    // Room for four joiners; a name with more of them just makes the string grow.
    joined.reserve(name.size() + 4);
    for (int i = 0; i < name.size(); ++i) {
        joined += name.at(i);
        // In "10寸" the "1" is followed by an ASCII digit and gets nothing, while the "0" is
        // followed by a letter above 0x7f and gets the joiner. The length test comes before the
        // look at the next character, so a name ending in a digit is not read past its end.
        if (name.at(i).isDigit() && i + 1 < name.size() && name.at(i + 1).unicode() > 0x7f &&
            name.at(i + 1).isLetter())
            joined += QChar(0x2060);
    }
    return esc(joined);
}

// A picture's size from its header; an invalid size when the file is missing or unreadable,
// or is no regular file (a FIFO on the share is never waited on).
QSize pictureSize(const QString& path) {
    return SheetPicture::headerSize(path);
}

// Values of the sheet's reply are read with numbers as text: strings as they are,
// numbers in decimal, anything else "".
using JsonField::numberText;

// The document start both sheets share: head, body, the centred div and the opening of
// the style block, holding the three rules both use.
void appendHead(QString& html) {
    // The style block and the div stay open on purpose. The caller adds its own rules, closes the
    // style block, and at the end of the page closes the div, the body and the document.
    html += QStringLiteral(
        "<HTML><head>"
        "<meta http-equiv=\"Content-Language\" content=\"zh-cn\">"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
        "<title></title></head>"
        "<body leftmargin=\"0\"><div align=\"center\"><style type=\"text/css\">");
    html += QStringLiteral(".style1{font-size:24px;font-weight:bold;") + QString::fromUtf8(kHeiFonts) +
            QStringLiteral("}");
}

// The table draws the left and top lines and the cells draw their right and bottom ones, so
// neighbouring cells do not double a line. Must be called while the style block is still open.
void appendBorderRules(QString& html) {
    html += QStringLiteral(
        ".thinborder{border-collapse:collapse;border-spacing:0;border-left:1px solid #888;"
        "border-top:1px solid #000;}"
        ".td_thin{border-right:1px solid #000;border-bottom:1px solid #000;padding:5px 15px;}");
}

// ---------------------------------------------------------------------------------------
// Production sheet

class ProductionSheetBuilder {
public:
    // Keeps a reference to the input, not a copy, so the input has to outlive the builder. One
    // builder makes one sheet: build() appends to m_html and never clears it.
    ProductionSheetBuilder(const ProductionSheetInput& in, const QDateTime& now) : m_in(in), m_now(now) {}

    QString build();

private:
    // The steps from here on append to m_html and return nothing. Several leave or expect open
    // tags, so they cannot be reordered freely.
    void head();
    void header();
    void orderTable();
    void textSection(const QString& heading, const QString& text);
    void headingTable(const QString& heading);
    void markedPhotos();
    void serviceTables(int index, const QJsonObject& service);
    void productTable(bool urgent, int index, const QJsonObject& service);
    // Adds the product's page number to sheetTotal when its category has page counts; the caller
    // owns the counter and prints it under the table.
    void productCells(const Product& product, int* sheetTotal);
    void photoStrip(const Product& product);
    void finishedArea();
    void footer();

    // An id that is not known gives a default-made Product instead of an error; productTable then
    // decides by its isurgent whether it gets a row.
    Product lookup(const QString& id) const { return m_lookup.value(id); }

    const ProductionSheetInput& m_in;
    const QDateTime m_now;
    // The submitted products by id. Filled in build() before the first service table is written,
    // since those tables carry only ids and take their data from here.
    QHash<QString, Product> m_lookup;
    QString m_html;
};

QString ProductionSheetBuilder::build() {
    // HTML that is already there is returned just as it stands: none of the steps below run, and
    // the time, the options and the product lists have no effect.
    if (!m_in.samepleresulthtml.isEmpty())
        return m_in.samepleresulthtml;

    // An estimate that saves regrowing the string, not a limit: 10 finished photos and 5 submitted
    // products reserve 4096 + 400 * 15 = 10096 characters.
    m_html.reserve(4096 + 400 * (m_in.finishedAlbum.size() + m_in.submitProducts.size()));
    head();
    header();
    orderTable();
    textSection(QStringLiteral("总体要求"), m_in.requirement);
    textSection(QStringLiteral("消费说明"), m_in.consumption_statement);
    markedPhotos();

    m_html += QStringLiteral("<p><span class=\"style2\">指定制作</span></p>");
    // When two submitted products share an id, the later one replaces the earlier, and the tables
    // show the later one's data wherever that id is listed.
    for (const Product& product : m_in.submitProducts)
        m_lookup.insert(product.id, product);
    // The position is passed on because it is printed as the number of the selection round. An
    // entry that is no JSON object becomes an empty one, and serviceTables writes nothing for it.
    for (int s = 0; s < m_in.serviceList.size(); ++s)
        serviceTables(s, m_in.serviceList.at(s).toObject());

    if (m_in.printFinishedArea)
        finishedArea();
    // Closes the document, so it has to stay the last step.
    footer();
    return m_html;
}

// Opens the document and completes its style block. Rules for this sheet belong before the closing
// tag at the end; text appended after it would land on the page.
void ProductionSheetBuilder::head() {
    appendHead(m_html);
    const QString hei = QString::fromUtf8(kHeiFonts);
    m_html += QStringLiteral(".style2{font-size:16px;font-weight:bold;") + hei + QStringLiteral("}");
    m_html += QStringLiteral(".style4{font-size:16px;font-weight:bold;") + QString::fromUtf8(kBoldHeiFonts) +
              QStringLiteral("}");
    m_html += QStringLiteral(".style3{font-size:12px;") + hei + QStringLiteral("}");
    m_html += QStringLiteral("body,td,th{font-size:14px;") + hei + QStringLiteral("}");
    m_html += QStringLiteral("p{margin:0px;padding:0px;}");
    appendBorderRules(m_html);
    m_html += QStringLiteral("</style>");
}

void ProductionSheetBuilder::header() {
    m_html += QStringLiteral(
        "<p><table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\"><tr bgcolor=\"#FFFFFF\">"
        "<td width=\"33%\"><div align=\"left\"><br><br><br><br>");
    // The time comes from the caller, not from the clock here. Without an AM/PM mark in the
    // format, hh counts from 00 to 23.
    m_html += m_now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_html += QStringLiteral("</div></td><td width=\"34%\"><div align=\"center\"><span class=\"style1\">");
    m_html += esc(m_in.shopname);
    m_html += QStringLiteral(
        "</span></div></td><td width=\"33%\"><div align=\"center\"><img align=\"center\" src=\"");
    m_html += SheetHtml::pictureSrc(m_in.barcodeFile);
    m_html += QStringLiteral("\"></div></td></tr></table></p><br>");
}

void ProductionSheetBuilder::orderTable() {
    // Writes one quarter-width cell. Only the value is escaped; the label goes in as it is, so it
    // has to be fixed text and never data.
    const auto cell = [this](const QString& label, const QString& value) {
        m_html += QStringLiteral("<td class=\"td_thin\" width=\"25%\"><div align=\"left\">");
        m_html += label;
        m_html += esc(value);
        m_html += QStringLiteral("</div></td>");
    };
    // Writes a full row of four cells. The values come as pointers so that a null can stand for an
    // unused place: its cell is still written, empty, and keeps the borders and the column grid
    // complete. More than four labels or values do not compile.
    const auto row = [this, &cell](const QString(&labels)[4], const QString* const(&values)[4]) {
        m_html += QStringLiteral("<tr>");
        for (int i = 0; i < 4; ++i)
            cell(labels[i], values[i] ? *values[i] : QString());
        m_html += QStringLiteral("</tr>");
    };

    m_html += QStringLiteral(
        "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"0\"><tr><td align=\"center\">"
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"1\">");

    // The parts are escaped here because the finished text is inserted below without going through
    // cell(). With key "A1", round 1 and count 2 it reads "A1(成长次:1/2)" after its label.
    const QString number = QStringLiteral("单号:   ") + esc(m_in.orderpayforkey) +
                           QStringLiteral("(成长次:") + esc(m_in.servicetimes) + QStringLiteral("/") +
                           esc(m_in.count) + QStringLiteral(")");
    // Photo type "1" shares the first row between the order number and the child's name, sex and
    // birthday. Otherwise the number takes the whole row, so both forms fill the four columns.
    if (m_in.photoType == QLatin1String("1")) {
        m_html += QStringLiteral("<tr><td class=\"td_thin\" width=\"25%\"><div align=\"left\">") + number +
                  QStringLiteral("</div></td>");
        cell(QStringLiteral("宝宝姓名:   "), m_in.bname);
        cell(QStringLiteral("宝宝性别:   "), m_in.bsex);
        cell(QStringLiteral("宝宝生日:   "), m_in.birthday);
        m_html += QStringLiteral("</tr>");
    } else {
        m_html += QStringLiteral("<tr><td class=\"td_thin\" colspan=\"4\"><div align=\"center\">") + number +
                  QStringLiteral("</div></td></tr>");
    }

    row({QStringLiteral("男士:   "), QStringLiteral("手机:   "), QStringLiteral("女士:   "),
         QStringLiteral("手机:   ")},
        {&m_in.mname, &m_in.mphone, &m_in.wname, &m_in.wphone});
    row({QStringLiteral("套系:   "), QStringLiteral("预约店:   "), QStringLiteral("服务店:   "),
         QStringLiteral("预约日期:   ")},
        {&m_in.s2_name, &m_in.mssid, &m_in.servershopid, &m_in.booktime});
    // Row 4: the date of viewing the retouched photos stands out in red.
    m_html += QStringLiteral("<tr>");
    cell(QStringLiteral("拍照日期:   "), m_in.photodate);
    cell(QStringLiteral("选片日期:   "), m_in.selectphotodate);
    // Written out by hand because cell() cannot set a colour, so the value has to be escaped here.
    m_html += QStringLiteral(
                  "<td class=\"td_thin\" width=\"25%\"><div align=\"left\" "
                  "style=\"color:#CC0000\">看精修日期:   ") +
              esc(m_in.checktruing) + QStringLiteral("</div></td>");
    cell(QStringLiteral("看版日期:   "), m_in.comparedate);
    m_html += QStringLiteral("</tr>");
    row({QStringLiteral("门市:   "), QStringLiteral("网销:   "), QStringLiteral("推广:   "),
         QStringLiteral("选片师:   ")},
        {&m_in.booksuccess, &m_in.wxname, &m_in.tuiguangname, &m_in.selectphoto});
    row({QStringLiteral("对比片选中张数:   "), QStringLiteral("相册P数:   "),
         QStringLiteral("套系约定精修:   "), QStringLiteral("已选张数:   ")},
        {&m_in.yqnumber, &m_in.goodpnumber, &m_in.vipphotonumber, &m_in.yx_number});
    row({QStringLiteral("摄影师:   "), QStringLiteral("摄像师:   "), QStringLiteral("化妆师:   "),
         QStringLiteral("男士邮箱:   ")},
        {&m_in.role1, &m_in.role17, &m_in.role2, &m_in.mmail});
    row({QStringLiteral("摄助:   "), QStringLiteral("剪辑师:   "), QStringLiteral("化助:   "),
         QStringLiteral("女士邮箱:   ")},
        {&m_in.role3, &m_in.role16, &m_in.role4, &m_in.wmail});
    row({QStringLiteral("预约金额:   "), QStringLiteral("二销总额:   "), QStringLiteral("二销欠款:   "),
         QStringLiteral("支付方式:   ")},
        {&m_in.order_price, &m_in.totaltwosales, &m_in.dept, &m_in.pay_type});
    row({QStringLiteral("样前对比片:   "), QStringLiteral("样后修片师:   "), QStringLiteral("设计师:   "),
         QStringLiteral("发货日期:   ")},
        {&m_in.tiaose, &m_in.tiaoxiu, &m_in.sheji, &m_in.getphotodate});
    // Two values only; the empty labels and null pointers fill the other half of the row.
    row({QStringLiteral("转档师:   "), QStringLiteral("精修师:   "), QString(), QString()},
        {&m_in.role6name, &m_in.role9name, nullptr, nullptr});
    row({QStringLiteral("购买毛底张数:   "), QStringLiteral("赠送精修张数:   "),
         QStringLiteral("购买精修张数:   "), QStringLiteral("设计版:   ")},
        {&m_in.buynumber, &m_in.activenumber, &m_in.morephotonumber, &m_in.designnum});
    m_html += QStringLiteral("<tr><td class=\"td_thin\" colspan=\"4\"><div align=\"left\">收件人姓名:   ") +
              esc(m_in.sjrname) + QStringLiteral("    电话: ") + esc(m_in.sjrphone) +
              QStringLiteral("    地址：") + esc(m_in.recipientAddress) + QStringLiteral("</div></td></tr>");

    m_html += QStringLiteral("</table></td></tr></table><BR>");
}

// Writes a section heading with the keep-with-next anchor in front of it. The heading is inserted
// unescaped, so callers pass fixed text. What it heads must follow directly, as the anchor ties
// the heading to the next block.
void ProductionSheetBuilder::headingTable(const QString& heading) {
    m_html +=
        QStringLiteral("<table width=\"100%\" border=\"0\"><tr><td align=\"left\"><span class=\"style2\">");
    // Printed on the page of what it heads (SheetOutput lays the sheet out so).
    m_html +=
        QStringLiteral("<a name=\"") + QLatin1String(SheetHtml::kKeepWithNext) + QStringLiteral("\"></a>");
    m_html += heading;
    m_html += QStringLiteral("</span></td></tr></table>");
}

void ProductionSheetBuilder::textSection(const QString& heading, const QString& text) {
    // An empty text drops the heading too, so no heading stands above an empty box.
    if (text.isEmpty())
        return;
    headingTable(heading);
    m_html += QStringLiteral(
        "<table class=\"thinborder\" width=\"100%\" cellspacing=\"0\" border=\"1\"><tr><td "
        "align=\"left\"><span>");
    m_html += SheetHtml::multiLine(text);
    // The hard space keeps the cell from being empty when the text holds only blanks or line
    // breaks.
    m_html += QStringLiteral("&nbsp;</span></td></tr></table><BR>");
}

// Writes the marked photos two to a row, each with the notes of its marks. An entry is a list
// whose first item is the picture's file name and whose other items are one mark each.
void ProductionSheetBuilder::markedPhotos() {
    if (m_in.picMarks.isEmpty())
        return;
    headingTable(QStringLiteral("调修要求"));
    m_html += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"10\" width=\"100%\" frame=\"box\">");
    // The page refers to the copies in the sheet's own folder, while the size below is read from
    // the picture in marksDir. Nothing here makes the copies; a copy that is not there shows as a
    // lost picture.
    const QString copies = m_in.sheetDir + QStringLiteral("marks/");
    // Counts the photos written, not the entries read. An empty entry does not move it, so the
    // opening and closing of rows stay in step.
    int i = 0;
    for (const QStringList& entry : m_in.picMarks) {
        if (entry.isEmpty())
            continue;
        const QString& name = entry.first();
        if (i % 2 == 0)
            m_html += QStringLiteral("<tr>");
        // A name from the service that is no plain file name ("../../x") names no
        // picture: the cell shows a lost picture and nothing is read.
        const bool plain = SheetPicture::isPlainName(name);
        const QSize size = plain ? pictureSize(m_in.marksDir + name) : QSize();
        m_html += QStringLiteral("<td><img style=\"margin-right: 10;\"");
        if (plain)
            m_html += QStringLiteral(" src=\"") + SheetHtml::pictureSrc(copies + name) + QLatin1Char('"');
        // The longer side is held to 150 pixels: 3000 x 2000 gets width 150 and 2000 x 3000 gets
        // height 150. A square picture, or one whose size is unknown (-1 x -1), takes the height
        // branch.
        m_html += size.width() > size.height() ? QStringLiteral(" align=\"left\" width=\"150\">")
                                               : QStringLiteral(" align=\"left\" height=\"150\">");
        m_html += QStringLiteral("<ul style=\"list-style-type: none;\">");
        // Starts at 1 because item 0 is the picture's name.
        for (int m = 1; m < entry.size(); ++m) {
            const MarkString mark = MarkString::parse(entry.at(m));
            m_html += QStringLiteral("<li>");
            // A mark that lacks fields still gets a list item with only the dot, so the number of
            // items matches the number of marks.
            if (mark.hasAllFields())
                m_html += QString::number(mark.number()) + QStringLiteral(". ") + esc(mark.note());
            else
                m_html += QStringLiteral(". ");
            m_html += QStringLiteral("</li>");
        }
        m_html += QStringLiteral("</ul></td>");
        if (i % 2 == 1)
            m_html += QStringLiteral("</tr>");
        ++i;
    }
    // An odd number of photos leaves the last row open: with three, the third opens a row and the
    // loop ends before a fourth could close it.
    if (i % 2 == 1)
        m_html += QStringLiteral("</tr>");
    m_html += QStringLiteral("</table><BR>");
}

// Writes up to two tables for one service, the urgent one first. A list that is missing, empty or
// no array gives no table.
void ProductionSheetBuilder::serviceTables(int index, const QJsonObject& service) {
    if (!service.value(QStringLiteral("urgentgoods")).toArray().isEmpty())
        productTable(true, index, service);
    if (!service.value(QStringLiteral("goods")).toArray().isEmpty())
        productTable(false, index, service);
}

// Writes one table for a service: a title row, the headings, then for each accepted product its
// own row, the rows of its sub-products and its photo row, and a closing row with the totals. The
// urgent flag picks the id list, the title, the date and the rule for accepting products.
void ProductionSheetBuilder::productTable(bool urgent, int index, const QJsonObject& service) {
    const QJsonArray ids =
        service.value(urgent ? QStringLiteral("urgentgoods") : QStringLiteral("goods")).toArray();
    // Read as text, so that 0 and "0" from the service both match the comparison with "0" below.
    const QString times = numberText(service.value(QStringLiteral("order_sample_infoservicetimes")));
    const QString selector = esc(numberText(service.value(QStringLiteral("role12name"))));

    m_html += QStringLiteral(
        "<table class=\"thinborder\" width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"1\">"
        "<tr><td colspan=\"11\">");
    m_html += urgent ? QStringLiteral("<span class=\"style4\"><font color=\"#FF0000\">加急件：")
                     : QStringLiteral("<span class=\"style2\"><font color=\"#000000\">普通件：");
    if (times == QLatin1String("0")) {
        m_html += QStringLiteral("未操作产品");
    } else {
        // The index counts from 0 and the sheet from 1: the second service of three reads "2/3".
        m_html += QStringLiteral("选片次:") + QString::number(index + 1) + QStringLiteral("/") +
                  esc(m_in.count_order_sample_infoservicetimes);
        if (urgent)
            m_html +=
                QStringLiteral("  选片师: <font color=\"#000000\">") + selector + QStringLiteral("</font>  ");
        else
            m_html += QStringLiteral("  选片师:") + selector + QStringLiteral("  ");
    }
    m_html += esc(urgent ? m_in.urgentDate : m_in.getphotodate);
    m_html += QStringLiteral("取件</font></span>&nbsp;</td></tr>");

    // Every heading stays on one line, on screen and on an A4 page (kColumnHeadings).
    m_html += QStringLiteral("<tr bgcolor=\"#CCCCCC\">");
    for (const ColumnHeading& heading : kColumnHeadings) {
        // arg() replaces only the %1; the percent sign after it stays in the text, so a width of
        // 13 becomes "13%".
        m_html += QStringLiteral("<td width=\"%1%\">").arg(heading.width);
        m_html += QStringLiteral("<div align=\"center\" style=\"white-space:nowrap\">") +
                  QString::fromUtf8(heading.text) + QStringLiteral("</div></td>");
    }
    m_html += QStringLiteral("</tr>");

    // The products this service lists as urgent: an urgent product's sub-products are
    // taken from among them.
    QList<Product> urgentListed;
    // Stays empty for the ordinary table, which looks its sub-products up in the full product list
    // instead.
    if (urgent) {
        for (const QJsonValue& entry : ids) {
            const QString id = numberText(entry.toObject().value(QStringLiteral("id")));
            if (m_lookup.contains(id))
                urgentListed.append(m_lookup.value(id));
        }
    }

    // Counts the products that have a running number of their own. Sub-products do not raise it,
    // though their pages do go into sheetTotal.
    int rows = 0;
    int sheetTotal = 0;
    for (const QJsonValue& entry : ids) {
        const Product product = lookup(numberText(entry.toObject().value(QStringLiteral("id"))));
        // In the ordinary table a product with a parent is passed over, since it is printed below
        // that parent. The urgent table asks for the flag alone, so an urgent sub-product that is
        // listed gets a numbered row. An isurgent that is neither "0" nor "1" is left out of both
        // tables.
        const bool accepted = urgent ? product.isurgent == QLatin1String("1")
                                     : product.isurgent == QLatin1String("0") && !product.hasParent;
        if (!accepted)
            continue;

        m_html +=
            QStringLiteral("<tr><td align=\"center\">") + QString::number(rows + 1) + QStringLiteral("</td>");
        productCells(product, &sheetTotal);
        m_html += QStringLiteral("</tr>");

        if (!product.children.isEmpty()) {
            // A copy, because the entries are replaced below by fuller data while product itself
            // is constant.
            QList<Product> children = product.children;
            for (Product& child : children) {
                const QList<Product>& source = urgent ? urgentListed : m_in.products;
                for (const Product& candidate : source) {
                    // A sub-product with no match in the source keeps the data its parent carries;
                    // with several matches the last one stays.
                    if (candidate.id == child.id)
                        child = candidate;
                }
            }
            // The spacer spans every row the sub-products write: their own rows and
            // the photo rows below them.
            int span = children.size();
            // Must count by the same rule as the loop below writes photo rows. Three sub-products,
            // two of them with photos, span 3 + 2 = 5 rows in the ordinary table and 3 + 3 = 6 in
            // the urgent one, where a photo row is written even without photos.
            for (const Product& child : qAsConst(children)) {
                if (urgent || !child.picpath.isEmpty())
                    ++span;
            }
            for (int c = 0; c < children.size(); ++c) {
                const Product& child = children.at(c);
                m_html += QStringLiteral("<tr>");
                // Only the first sub-product's row holds the spacer; through its rowspan it also
                // fills the first column of the rows after it.
                if (c == 0) {
                    m_html += QStringLiteral("<td rowspan=\"") + QString::number(span) +
                              QStringLiteral("\" style=\"height: 0px \"> </td>");
                }
                productCells(child, &sheetTotal);
                m_html += QStringLiteral("</tr>");
                // An urgent sub-product gets its photo row in any case, an ordinary one only when
                // it has photos. A change here has to be made in the span count above too.
                if (urgent) {
                    m_html += QStringLiteral("<tr><td colspan=\"11\">");
                    photoStrip(child);
                } else if (!child.picpath.isEmpty()) {
                    m_html += QStringLiteral("<tr><td colspan=\"10\">");
                    photoStrip(child);
                }
            }
        }

        // The product's own photos come after its sub-products. The row is written even when there
        // are none, and photoStrip closes the cell and the row opened here.
        m_html += QStringLiteral("<tr><td colspan=\"11\">");
        photoStrip(product);
        ++rows;
    }

    m_html += QStringLiteral(
                  "<tr><td><div align=\"center\">总计</div></td><td colspan=\"11\"><div "
                  "align=\"center\">产品总数:") +
              QString::number(rows) + QStringLiteral("件, 选中总张数共") + QString::number(sheetTotal) +
              QStringLiteral("张</div></td></tr></table><BR>");
}

// The ten cells of a product after its running number.
void ProductionSheetBuilder::productCells(const Product& product, int* sheetTotal) {
    m_html += QStringLiteral("<td align=\"left\" class=\"style2\">") + nameHtml(product.goodname) +
              QStringLiteral("</td><td align=\"left\">") + esc(product.goodtype) + QStringLiteral("</td>");
    // The three page cells are written in both branches, empty when the category has no page
    // counts, so the cells after them stay under their headings. The sum takes goodpagenumber, and
    // a text that is no whole number adds 0.
    if (product.goodtypeid == kTypeWithPages) {
        m_html += QStringLiteral("<td align=\"center\">") + esc(product.goodpnumber) +
                  QStringLiteral("</td><td align=\"center\">") + esc(product.p_num) +
                  QStringLiteral("</td><td align=\"center\" class=\"style2\">") +
                  esc(product.goodpagenumber) + QStringLiteral("</td>");
        *sheetTotal += product.goodpagenumber.toInt();
    } else {
        m_html +=
            QStringLiteral("<td align=\"center\"></td><td align=\"center\"></td><td align=\"center\"></td>");
    }
    m_html += QStringLiteral("<td align=\"center\" class=\"style2\">") + esc(product.goodamount) +
              QStringLiteral("</td><td align=\"left\">") + esc(product.descr) +
              QStringLiteral("</td><td align=\"left\">") + esc(product.remarks) +
              QStringLiteral("</td><td align=\"left\">") + esc(product.goodremark) +
              QStringLiteral("</td><td align=\"left\">") + esc(product.auth_remark) + QStringLiteral("</td>");
}

// The photo strip inside the open photo-row cell; closes the cell and the row.
void ProductionSheetBuilder::photoStrip(const Product& product) {
    // Written even when the product has no photos, because the caller has already opened the cell
    // and relies on this function to close it.
    m_html += QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\">");
    const QString openRow = QStringLiteral("<tr bgcolor=\"#FFFFFF\">");
    // A file name is never broken inside: its cell is as wide as the name.
    const QString openCell = QStringLiteral(
        "<td width=\"5%\"><div align=\"center\" style=\"white-space:nowrap\"><span class=\"style3\">");
    const QString closeCell = QStringLiteral("</span></div></td>");

    // There are three forms. With isPrintThumb set, printThumbnails decides between pictures with
    // names and one cell of names. Without isPrintThumb the second branch runs but writes its
    // cells empty, one for each photo.
    if (!m_in.printThumbnails && product.isPrintThumb) {
        // The names only, in one cell.
        if (!product.picpath.isEmpty()) {
            QStringList names;
            names.reserve(product.picpath.size());
            for (const QString& entry : product.picpath)
                names.append(esc(FileOperation::fileNameLowerSuffix(entry)));
            m_html += openRow + QStringLiteral("<td align=\"left\">") + names.join(QLatin1Char(' ')) +
                      QStringLiteral("</td></tr>");
        }
    } else {
        const int count = product.picpath.size();
        for (int k = 0; k < count; ++k) {
            // A row opens at every fifth photo and closes after the fifth or the last: seven
            // photos open rows at k = 0 and 5 and close them at k = 4 and 6.
            if (k % kStripColumns == 0)
                m_html += openRow;
            m_html += openCell;
            if (product.isPrintThumb) {
                // Goes through the same function as the names-only form, so a photo has the same
                // name in both; that name is also the picture's file name in the sheet folder.
                const QString name = FileOperation::fileNameLowerSuffix(product.picpath.at(k));
                const QString picture = m_in.sheetDir + name;
                // A sheet thumbnail is 88 pixels wide; a photo without one gets the height.
                const bool thumbnail = pictureSize(picture).width() == 88;
                // A picture that is missing has no valid size, so it is treated like one without a
                // thumbnail and gets the height.
                m_html +=
                    QStringLiteral("<img src=\"") + SheetHtml::pictureSrc(picture) +
                    (thumbnail ? QStringLiteral("\" width=\"83\">") : QStringLiteral("\" height=\"83\">")) +
                    QStringLiteral("<br>") + esc(name);
            }
            m_html += closeCell;
            if (k % kStripColumns == kStripColumns - 1 || k == count - 1)
                m_html += QStringLiteral("</tr>");
        }
    }
    m_html += QStringLiteral("</table></td> &nbsp; </tr>");
}

// Lists the finished photos five to a row. Names and remarks are printed in either case and the
// pictures only with printThumbnails, which also sets the space above. An empty album still prints
// its count of 0, over a table without rows.
void ProductionSheetBuilder::finishedArea() {
    const QList<Image>& album = m_in.finishedAlbum;
    m_html += m_in.printThumbnails ? QStringLiteral("<BR>") : QStringLiteral("<BR><BR>");
    m_html += QStringLiteral("<p align=\"center\"><span class=\"style2\">已选张数 （") +
              QString::number(album.size()) + QStringLiteral("张）&nbsp;</span></p>");
    m_html += QStringLiteral("<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\">");
    for (int i = 0; i < album.size(); ++i) {
        const Image& photo = album.at(i);
        if (i % kStripColumns == 0)
            m_html += QStringLiteral("<tr bgcolor=\"#FFFFFF\">");
        m_html += QStringLiteral("<td><div align=\"center\">");
        if (m_in.printThumbnails) {
            // No width or height is given, so the picture appears in the size of its file.
            m_html += QStringLiteral("<img src=\"") + SheetHtml::pictureSrc(m_in.sheetDir + photo.getName()) +
                      QStringLiteral("\"><br>");
        }
        m_html += QStringLiteral("<div style=\"white-space:nowrap\">") + esc(photo.getName()) +
                  QStringLiteral("</div>") + esc(photo.getRemark()) + QStringLiteral("&nbsp;</div></td>");
        // The second test closes a last row that is not full; without it six photos would leave
        // the second row open.
        if (i % kStripColumns == kStripColumns - 1 || i == album.size() - 1)
            m_html += QStringLiteral("</tr>");
    }
    m_html += QStringLiteral("</table><BR>");
}

// Writes the terms, the signature line and the payment code, then closes the div, the body and the
// document opened by appendHead.
void ProductionSheetBuilder::footer() {
    m_html += QStringLiteral("<table width=\"100%\" border=\"0\"><tr><td align=\"left\"><span>") +
              SheetHtml::multiLine(m_in.terms_of_service) +
              QStringLiteral("<BR></span></td></tr></table><BR>");
    m_html += QStringLiteral(
                  "<table width=\"100%\" border=\"0\" cellspacing=\"0\" cellpadding=\"1\"><tr>"
                  "<td align=\"left\" class=\"style2\" width=\"18%\">选片人：") +
              esc(m_in.selectphotoname) +
              QStringLiteral(
                  "</td>"
                  "<td align=\"left\" class=\"style2\" width=\"25%\">核单员：___________&nbsp;</td>"
                  "<td align=\"left\" class=\"style2\" width=\"25%\">收发人：___________&nbsp;</td>"
                  "<td align=\"left\" class=\"style2\" width=\"32%\">");
    // The payment QR code below is never printed alone on a page of its own.
    if (!m_in.payCode.isEmpty())
        m_html += QStringLiteral("<a name=\"") + QLatin1String(SheetHtml::kKeepWithNext) +
                  QStringLiteral("\"></a>");
    // The anchor, when there is one, stands in front of this text, which ties the signature line
    // to the table with the QR code after it.
    m_html += QStringLiteral("客人确认签名：___________&nbsp;</td></tr></table>");
    m_html += QStringLiteral("<table width=\"100%\"><tr><td>");
    // The payment code serves only as a switch here; what is shown is the picture in qrcodeFile.
    // The condition has to stay the same as the one for the anchor above.
    if (!m_in.payCode.isEmpty())
        m_html += QStringLiteral("<BR><BR><img align=\"center\" src=\"") +
                  SheetHtml::pictureSrc(m_in.qrcodeFile) + QStringLiteral("\">");
    m_html += QStringLiteral("</td></tr></table></div><BR></body></HTML>");
}

// ---------------------------------------------------------------------------------------
// Express-fee sheet

bool hasDate(const QString& date) {
    // Only an empty text or exactly the text of kNoDate counts as no date; the value is not
    // parsed.
    return !date.isEmpty() && date != kNoDate;
}

// Writes the table of one delivery address. The group must not be empty, as its first product
// supplies the address for the whole table; expressSheet creates a group only together with its
// first product.
void appendGroup(QString& html, const QList<const Product*>& group, const ExpressSheetInput& in) {
    const Product& first = *group.first();
    bool urgentGroup = false;
    // One urgent product is enough for the urgent date to appear in the table's date line.
    for (const Product* product : group)
        urgentGroup = urgentGroup || product->isurgent == QLatin1String("1");
    // Escapes its value itself, so it has to be given the plain text.
    const auto blue = [](const QString& value) {
        return QStringLiteral("<span style=\"color:#0000FF\">") + esc(value) + QStringLiteral("</span>");
    };
    const QString gap = QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;");
    // Escaped once here and inserted as it is further down, in the date line and in the ordinary
    // rows; it is empty when there is no usable date.
    const QString ordinaryDate = hasDate(in.info.getgooddate) ? esc(in.info.getgooddate) : QString();

    html += QStringLiteral(
        "<table width=\"100%\" border=\"0\"><tr><td align=\"center\">"
        "<table width=\"100%\" border=\"1\" cellspacing=\"0\">");
    html += QStringLiteral("<tr><td colspan=\"6\" class=\"style2\" style=\"color:#000000\"><a name=\"") +
            QLatin1String(SheetHtml::kKeepWithNext) + QStringLiteral("\"></a> 快递信息： 联系人:") +
            blue(first.orderaddress.name) + gap + QStringLiteral("联系电话:") +
            blue(first.orderaddress.phone) + gap + QStringLiteral("邮编:") +
            blue(first.orderaddress.postcode) + gap + QStringLiteral("地址：") +
            blue(first.orderaddress.province + first.orderaddress.city + first.orderaddress.county +
                 first.orderaddress.address) +
            QStringLiteral("</td></tr>");

    html += QStringLiteral("<tr><td colspan=\"6\">普通件：");
    if (!ordinaryDate.isEmpty())
        html += ordinaryDate + QStringLiteral("取件");
    // Needs both an urgent product in the group and a date; otherwise the line keeps only its
    // ordinary part.
    if (urgentGroup && !in.urgentDate.isEmpty())
        html += QStringLiteral("&nbsp;&nbsp;<span style=\"color:#DC143C\">加急件：") + esc(in.urgentDate) +
                QStringLiteral("取件</span>");
    html += QStringLiteral("&nbsp;</td></tr>");

    html += QStringLiteral(
        "<tr bgcolor=\"#CCCCCC\" align=\"center\">"
        "<td width=\"10%\">序号</td><td width=\"40%\">产品名称</td><td width=\"10%\">类别</td>"
        "<td width=\"10%\">数量</td><td width=\"10%\">P数</td><td width=\"20%\">发货日期</td></tr>");

    int number = 0;
    for (const Product* product : group) {
        if (product->isexist)
            continue;
        // Raised only after the isexist test, so the printed numbers run on without gaps: if the
        // second of three products is passed over, the others are 1 and 2.
        ++number;
        // A sub-product stands alone in this table, so its parent's name goes in front: "Album"
        // and "Cover" give "Album-Cover".
        const QString name = product->hasParent
                                 ? product->parent_goodname + QStringLiteral("-") + product->goodname
                                 : product->goodname;
        html += QStringLiteral("<tr><td align=\"center\">") + QString::number(number) +
                QStringLiteral("</td><td align=\"left\">") + esc(name) +
                QStringLiteral("</td><td align=\"left\">") + esc(product->goodtype) +
                QStringLiteral("</td><td align=\"center\">") + esc(product->goodamount) +
                QStringLiteral("</td><td align=\"center\">") +
                (product->goodtypeid == kTypeWithPages ? esc(product->goodpnumber) : QString()) +
                QStringLiteral("</td>");
        // The date follows the product, not the group: urgent and ordinary products can stand in
        // one table with different dates.
        if (product->isurgent == QLatin1String("1"))
            html += QStringLiteral("<td align=\"center\" class=\"style2\"><span style=\"color:#DC143C\">") +
                    esc(in.urgentDate) + QStringLiteral("</span></td>");
        else
            html += QStringLiteral("<td align=\"center\">") + ordinaryDate + QStringLiteral("</td>");
        html += QStringLiteral("</tr>");
    }
    html += QStringLiteral("<tr><td align=\"center\">总计</td><td colspan=\"5\">产品总数:") +
            QString::number(group.size()) + QStringLiteral("件</td></tr></table></td></tr></table>");
}

}  // namespace

namespace SheetHtml {

// Escapes first and adds the breaks afterwards; the other way round the break tags would be
// escaped too and printed as text.
QString multiLine(const QString& text) {
    QString html = text.toHtmlEscaped();
    html.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    return html;
}

QString pictureSrc(const QString& path) {
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded).toHtmlEscaped();
}

// The builder lives only for this statement, so the reference it holds to input stays valid
// throughout.
QString productionSheet(const ProductionSheetInput& input, const QDateTime& now) {
    return ProductionSheetBuilder(input, now).build();
}

// Writes the head and the customer line, then one table for each delivery address, then the notes,
// the signature line and the time. With no product to send, the address tables are missing and the
// rest is still printed.
QString expressSheet(const ExpressSheetInput& input, const QDateTime& now) {
    QString html;
    appendHead(html);
    appendBorderRules(html);
    // Closes the style block that appendHead left open; rules have to be added before this.
    html += QStringLiteral("</style>");

    html += QStringLiteral(
                "<p><table width=\"100%\" border=\"0\"><tr>"
                "<td width=\"27%\" align=\"center\"></td>"
                "<td width=\"46%\" align=\"center\"><span class=\"style1\">快递服务收费单</span></td>"
                "<td width=\"27%\" align=\"right\"><table border=\"1\" cellspacing=\"0\"><tr>"
                "<td class=\"style2\" align=\"left\">选片师姓名：") +
            esc(input.selectername) + QStringLiteral("</td></tr></table></td></tr></table></p><BR>");

    html += QStringLiteral(
                "<table width=\"100%\" border=\"0\"><tr><td align=\"center\">"
                "<table width=\"100%\" border=\"1\" cellspacing=\"0\"><tr>"
                "<td align=\"left\">订单号</td><td align=\"left\">") +
            esc(input.orderpayforkey) + QStringLiteral("-") + esc(input.servicetimes) +
            QStringLiteral("</td><td align=\"left\">客人姓名</td><td align=\"left\">") +
            esc(input.info.customerNames) +
            QStringLiteral("</td><td align=\"left\">客人电话</td><td align=\"left\">") +
            esc(input.info.customerPhones) + QStringLiteral("</td></tr></table></td></tr></table><BR>");

    // Groups by delivery address id, in the order the ids first occur.
    QStringList keys;
    // Holds pointers into input.products, which is not changed while they are in use, so no
    // product is copied. A QHash has no fixed order, hence the separate list of keys.
    QHash<QString, QList<const Product*>> groups;
    // Only products marked both for printing and for express delivery are taken; the others appear
    // in no table or count.
    for (const Product& product : input.products) {
        if (!product.isPrint || !product.isems)
            continue;
        // Products without an address id share the empty key and so end up in one table, under the
        // address of the first of them.
        const QString& key = product.orderaddress.id;
        auto it = groups.find(key);
        // The key is recorded only when its group is made, so it stands once in the list.
        // Addresses arriving as A, B, A give the order A, B, with two products under A.
        if (it == groups.end()) {
            keys.append(key);
            it = groups.insert(key, {});
        }
        it->append(&product);
    }
    for (int g = 0; g < keys.size(); ++g) {
        // The break stands between tables only, not before the first.
        if (g > 0)
            html += QStringLiteral("<BR>");
        appendGroup(html, groups.value(keys.at(g)), input);
    }

    html += QStringLiteral("<BR><table width=\"100%\" border=\"0\"><tr><td align=\"left\">") +
            multiLine(input.emsdescr) + QStringLiteral("<BR></td></tr></table><BR>");
    html += QStringLiteral(
        "<table width=\"100%\" border=\"0\"><tr>"
        "<td width=\"50%\" align=\"left\" class=\"style2\">费用合计：________________</td>"
        "<td width=\"50%\" align=\"left\" class=\"style2\">客户签字：________________</td></tr></table>");
    html += QStringLiteral("<div align=\"center\" style=\"font-size:12px\"><p align=\"right\">") +
            now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) + QStringLiteral("</p></div>");
    // Closes the div, the body and the document opened by appendHead, so nothing may be appended
    // after it.
    html += QStringLiteral("</div></body></HTML>");
    return html;
}

}  // namespace SheetHtml
