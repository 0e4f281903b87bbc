// The products panel's field edits against the stand-in: which cell opens which
// editor, what a confirmed value changes and sends, the product each editor's result
// goes to, the replies, the requirement menu and the sample studio keeping the edits.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "overlapprobe.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "products/productrequirement.h"
#include "products/settingzhangshu.h"
#include "samplesession.h"
#include "session.h"
#include "settingnumber.h"
#include "settingpage.h"
#include "standinfixture.h"

#include <QAction>
#include <QCursor>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMenu>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

#include <memory>

using standin::Reply;
using standin::Request;

// Lets a Reply travel in a QVariant, which QTest needs for the addColumn<Reply> and QFETCH(Reply,
// ...) pairs in replies and menu. The macro has to stand at global scope and before the first use
// of the type in those templates.
Q_DECLARE_METATYPE(standin::Reply)

namespace {

// Rows: 0 album (category "33"), 1 framed print with stored page values, 2 a set with
// its sub-products in rows 3 ("33") and 4, 5 an album sent to the factory.
const char* const kGoods = R"([
 {"id":"8001","goodname":"相册","goodtypeid":"33","goodpnumber":"30","p_num":"4","goodpagenumber":"15",
  "goodamount":"1","isurgent":"1","descr":"封面用全家福","sendtofactorytime":"0"},
 {"id":"8002","goodname":"框画","goodtypeid":"12","goodpnumber":"20","p_num":"2","goodpagenumber":"3",
  "goodamount":"2","isurgent":"0","descr":"木框","sendtofactorytime":"0"},
 {"id":"8003","goodname":"套装","goodtypeid":"20","isexist":"1","goodamount":"1","isurgent":"0",
  "sendtofactorytime":"0","son_good":[
   {"id":"8031","goodname":"小相册","goodtypeid":"33","goodpnumber":"10","p_num":"0","goodpagenumber":"5",
    "goodamount":"1","isurgent":"0","sendtofactorytime":"0"},
   {"id":"8032","goodname":"钱包照","goodtypeid":"16","goodamount":"4","isurgent":"0","sendtofactorytime":"0"}]},
 {"id":"8004","goodname":"大相册","goodtypeid":"33","goodpnumber":"40","goodamount":"1","isurgent":"0",
  "sendtofactorytime":"2024-05-10"}
])";

// Row numbers of the flattened table, not positions in kGoods: the set's two son_good entries take
// rows 3 and 4, so the fourth product of the JSON lands in row 5. The enumerators convert to int
// when passed to doubleClick, but test data and QCOMPARE need the exact type, hence the int(...)
// casts.
enum Row { Album = 0, Framed = 1, Set = 2, SubAlbum = 3, SubPrint = 4, Sent = 5 };

// Wraps a product list the way the panel receives it: the array sits under "ordergoods3" inside an
// "order" object. Sub-products stay nested in their set here and become rows of their own only in
// the panel.
Reply goodsReply(const QJsonArray& list) {
    return Reply::ok({{"order", QJsonObject{{"ordergoods3", list}}}});
}

// Field names of a request that concerns the order as a whole, compared as a list, so their order
// counts as well as their presence. Used for both the requirement query and the stock update.
const QStringList kOrderFields{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"};

// Builds the expected field order of a product edit. The value's key is at index 4 whichever way
// companyFirst goes, and other tests read it back with at(4). For example, fieldsAround("number",
// true) gives token, order_photo_id, shopid, id, number, companyid, uid, order_sample_infoid; with
// false, uid comes before companyid. Of the edits tested here, only the quantity request puts
// companyid first.
QStringList fieldsAround(const QString& value, bool companyFirst) {
    QStringList names{"token", "order_photo_id", "shopid", "id", value};
    names << (companyFirst ? QStringList{"companyid", "uid"} : QStringList{"uid", "companyid"});
    return names << "order_sample_infoid";
}

// The single open window of a class, or null.
template <typename T>
T* openWindow() {
    // Hidden windows are skipped, so an editor that was closed but is not yet deleted does not
    // count. A null result means either no visible window or more than one, so a QVERIFY on the
    // result also checks that the window is the only one of its class.
    T* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w)) {
            if (t->isVisible()) {
                if (found)
                    return nullptr;
                found = t;
            }
        }
    }
    return found;
}

// Counts visible editors of all four classes together, so a test can tell that exactly one opened,
// or that none did, without knowing which kind to look for.
int openEditors() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && (qobject_cast<SettingNumber*>(w) || qobject_cast<SettingPage*>(w) ||
                               qobject_cast<SettingZhangshu*>(w) || qobject_cast<ProductRequirement*>(w)))
            ++n;
    }
    return n;
}

void closeEditors() {
    // topLevelWidgets returns its list by value, so closing windows inside the loop does not
    // disturb the iteration. Visibility is not checked, as closing a hidden editor again does no
    // harm.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SettingNumber*>(w) || qobject_cast<SettingPage*>(w) ||
            qobject_cast<SettingZhangshu*>(w) || qobject_cast<ProductRequirement*>(w))
            w->close();
    }
}

// Types into a small dialog's field and confirms it.
void confirmSmall(QDialog* dialog, const QString& value) {
    // The three small dialogs name their field and button alike, so one helper serves them all.
    // The click runs the directly connected slots before it returns; afterwards the dialog may be
    // about to be deleted, so callers that look at it again hold it in a QPointer.
    QLineEdit* field = dialog->findChild<QLineEdit*>("lineEdit");
    field->clear();
    // Real key events are sent instead of calling setText, so the field treats the value as typed
    // input. An empty value sends no keys and the cleared field is confirmed as it is, which
    // emptyDialogField relies on.
    QTest::keyClicks(field, value);
    dialog->findChild<QPushButton*>("pushButton")->click();
}

}  // namespace

class TestProductFieldEdits : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void doubleClick_data();
    void doubleClick();
    void singleFieldBodies_data();
    void singleFieldBodies();
    void emptyDialogField_data();
    void emptyDialogField();
    void requirementBodies_data();
    void requirementBodies();
    void orderRequirement();
    void targets();
    void replies_data();
    void replies();
    void sameFieldOneAtATime();
    void editStandsOverOlderReload_data();
    void editStandsOverOlderReload();
    void menu_data();
    void menu();
    void editorsCloseWithPanel();
    void demoKeepsEdits();

private:
    // The default of six is the row count of kGoods once the set's sub-products are laid out; a
    // test with other goods passes its own count.
    ProductDlg* newPanel(int rows = 6);
    // A double-click on a cell, as the table reports it.
    void doubleClick(int row, int column);
    // The one open small dialog (quantity, pages or sheets).
    QDialog* smallDialog() const;
    QList<Request> requests(const QString& action) const { return m_standIn->server().requests(action); }

    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<ProductDlg> m_panel;
    QJsonArray m_goods;
};

void TestProductFieldEdits::initTestCase() {
    qRegisterMetaType<standin::Reply>();
}

// Config and ProductData hold static values that outlive a test, and doubleClick changes two of
// them, so everything a test depends on is set again here. Without this the outcome of a row would
// depend on the rows run before it.
void TestProductFieldEdits::init() {
    Config::isLocked = false;
    Config::psEditable = true;
    ProductData::m_products.clear();
    // Deliberately different from the text the getorderdescr route answers with, so
    // orderRequirement can tell whether the editor was filled from the service or from this stored
    // value.
    ProductData::m_orderDescr = "旧的总体要求";
    m_goods = QJsonDocument::fromJson(QByteArray(kGoods)).array();
    QVERIFY(openSampleSession(m_standIn, m_boxes, false));
    standin::Server& server = m_standIn->server();
    // The handler captures this and reads m_goods when the request arrives, not when the route is
    // set. A test can therefore change the list and reload the panel to get the new rows, as
    // targets does.
    server.route("order", "ordergoods", [this](const Request&) { return goodsReply(m_goods); });
    // By default every edit is accepted. A test that needs another answer either replaces the
    // route, as orderRequirement and sameFieldOneAtATime do, or scripts the next answer, after
    // which this route takes over again.
    for (const char* action :
         {"updategooddescr", "updateordergoodpnumber", "updateordergoodpnumber2", "updateordergoodnumber",
          "updateordergoodpage", "updateorderdescr", "updatestock"})
        server.route("order", action, [](const Request&) { return Reply::ok(); });
    server.route("order", "getorderdescr", [](const Request&) {
        return Reply::ok({{"orderdescr", "总体：不要液化"}});
    });
    // The small dialogs open with their corner at the pointer. Parking it at a point away from the
    // origin gives doubleClick a position that a dialog left at 0,0 would not match.
    QCursor::setPos(QPoint(321, 234));
}

void TestProductFieldEdits::cleanup() {
    closeEditors();
    delete m_panel;
    closeSampleSession(m_standIn, m_boxes);
}

ProductDlg* TestProductFieldEdits::newPanel(int rows) {
    m_panel = new ProductDlg(nullptr);
    m_panel->resize(900, 600);
    m_panel->show();
    // The QTRY macros contain a plain return, which would not compile in a function that returns a
    // pointer, so the wait sits in a void lambda. When it times out the test is marked as failed,
    // but only the lambda is left: newPanel still returns the panel and the caller goes on.
    [&]() { QTRY_COMPARE_WITH_TIMEOUT(m_panel->model()->rowCount(), rows, 5000); }();
    return m_panel;
}

// Makes the cell current first, as a real double-click does, since the tests also check the
// panel's currentRow. The signal is then emitted directly instead of sending mouse events, so the
// cell need not be scrolled into view.
void TestProductFieldEdits::doubleClick(int row, int column) {
    const QModelIndex index = m_panel->model()->index(row, column);
    m_panel->tableView()->setCurrentIndex(index);
    emit m_panel->tableView()->doubleClicked(index);
}

// Unlike openWindow this does not care which of the three classes it finds, and with several open
// it returns the last one met. Use it only where a single small dialog is open; targets, which
// keeps several editors open, asks by class instead.
QDialog* TestProductFieldEdits::smallDialog() const {
    QDialog* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w != m_panel &&
            (qobject_cast<SettingNumber*>(w) || qobject_cast<SettingPage*>(w) ||
             qobject_cast<SettingZhangshu*>(w)))
            found = qobject_cast<QDialog*>(w);
    }
    return found;
}

// ---------------------------------------------------------------- which editor opens

void TestProductFieldEdits::doubleClick_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("locked");
    QTest::addColumn<bool>("psEditable");
    QTest::addColumn<QString>("editor");  // the title of the editor opened, empty for none

    QTest::newRow("quantity") << int(Album) << 4 << false << true << "数量";
    QTest::newRow("pages") << int(Album) << 6 << false << true << "P数";
    // The same cell as the row above with only psEditable turned off. The next two rows keep it
    // off to show that it closes the pages column alone and leaves added pages and sheets open.
    QTest::newRow("pages, not editable") << int(Album) << 6 << false << false << "";
    QTest::newRow("added pages, pages not editable") << int(Album) << 7 << false << false << "加P数";
    QTest::newRow("sheets, pages not editable") << int(Album) << 8 << false << false << "张数";
    QTest::newRow("requirement") << int(Album) << 9 << false << true << "制作要求";
    for (int c : {0, 1, 2, 3, 5, 10, 11, 13, 14, 16})
        QTest::addRow("column %d", c) << int(Album) << c << false << true << "";
    // The framed print is in category "12": its quantity and requirement open as the album's do,
    // but columns 6 to 8 open nothing, even though the product has stored page values.
    QTest::newRow("other category: quantity") << int(Framed) << 4 << false << true << "数量";
    for (int c : {6, 7, 8})
        QTest::addRow("other category: column %d", c) << int(Framed) << c << false << true << "";
    QTest::newRow("other category: requirement") << int(Framed) << 9 << false << true << "制作要求";
    QTest::newRow("set: quantity") << int(Set) << 4 << false << true << "";
    QTest::newRow("set: requirement") << int(Set) << 9 << false << true << "制作要求";
    QTest::newRow("sub-row: quantity") << int(SubAlbum) << 4 << false << true << "";
    // Being a sub-product bars the quantity, as the row above shows, but not the page columns:
    // this one is in category "33", so its sheets open just as the album's do.
    QTest::newRow("sub-row 33: sheets") << int(SubAlbum) << 8 << false << true << "张数";
    QTest::newRow("sub-row: requirement") << int(SubPrint) << 9 << false << true << "制作要求";
    // The sent product is also in category "33" and nothing is locked, so its factory time is the
    // only thing that can keep these cells from opening.
    for (int c : {4, 7, 9})
        QTest::addRow("sent: column %d", c) << int(Sent) << c << false << true << "";
    for (int c : {4, 6, 9})
        QTest::addRow("locked: column %d", c) << int(Album) << c << true << true << "";
}

void TestProductFieldEdits::doubleClick() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, locked);
    QFETCH(bool, psEditable);
    QFETCH(QString, editor);
    // Both settings are in place before the panel is built, so they hold for its first load as
    // well as for the double-click.
    Config::psEditable = psEditable;
    Config::isLocked = locked;
    newPanel();
    doubleClick(row, column);
    // Checked for every row, including those where nothing opens: a double-click that is turned
    // down stays silent, whereas the menu entry shows a box for a sent product.
    QCOMPARE(m_boxes->count(), 0);
    if (editor.isEmpty()) {
        QCOMPARE(openEditors(), 0);
        return;
    }
    QCOMPARE(openEditors(), 1);
    QCOMPARE(m_panel->currentRow(), row);
    if (editor == "制作要求") {
        ProductRequirement* req = openWindow<ProductRequirement>();
        QVERIFY(req);
        QCOMPARE(req->windowTitle(), editor);
        QVERIFY(!req->parent());
        QCOMPARE(req->m_mode, int(ProductRequirement::ProductMode));
        // The index in m_products equals the table row, because sub-products are in that list as
        // well. Several tests rely on this to look up a product by the row they clicked.
        const Product& p = ProductData::m_products.at(row);
        QCOMPARE(req->findChild<QTextEdit*>("textEdit")->toPlainText(), p.descr);
        QCOMPARE(req->findChild<QLineEdit*>("lineEdit_number")->text(), p.goodamount);
        // Sets and sub-rows keep their quantity.
        QCOMPARE(req->findChild<QLineEdit*>("lineEdit_number")->isEnabled(), !p.isexist && !p.hasParent);
        QVERIFY(!m_panel->isAllReq());
        return;
    }
    // The small dialogs open empty, with their corner at the pointer.
    QDialog* dialog = smallDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), editor);
    QVERIFY(!dialog->parent());
    QVERIFY(!dialog->isModal());
    QVERIFY(dialog->findChild<QLineEdit*>("lineEdit")->text().isEmpty());
    // Compared with where the pointer is now and not with the numbers used in init, so the check
    // follows the position the platform actually reports.
    QCOMPARE(dialog->pos(), QCursor::pos());
}

// ---------------------------------------------------------------- what a value changes and sends

void TestProductFieldEdits::singleFieldBodies_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("quantity") << 4 << "12"
                              << "updateordergoodnumber" << fieldsAround("number", true);
    QTest::newRow("pages") << 6 << "40"
                           << "updateordergoodpnumber" << fieldsAround("pnumber", false);
    // Pages and added pages send their value under the same key, "pnumber"; only the action tells
    // them apart. A check of the field alone would not notice the two being swapped.
    QTest::newRow("added pages") << 7 << "6"
                                 << "updateordergoodpnumber2" << fieldsAround("pnumber", false);
    QTest::newRow("sheets") << 8 << "20"
                            << "updateordergoodpage" << fieldsAround("page", false);
}

void TestProductFieldEdits::singleFieldBodies() {
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, action);
    QFETCH(QStringList, fields);
    newPanel();
    doubleClick(Album, column);
    QDialog* dialog = smallDialog();
    QVERIFY(dialog);
    // The dialog deletes itself some time after it is confirmed. The guard turns null when that
    // happens, which the wait near the end of this test looks for.
    QPointer<QDialog> guard(dialog);
    confirmSmall(dialog, value);
    // Shown and kept before the request goes.
    QStandardItem* cell = m_panel->model()->item(Album, column);
    QCOMPARE(cell->text(), value);
    QCOMPARE(cell->textAlignment(), Qt::Alignment(Qt::AlignCenter));
    const Product& p = ProductData::m_products.at(Album);
    // Lists the product's members in column order starting at column 4, with a blank for column 5,
    // which no row of this test uses. Column 7, for instance, gives index 3, which is p_num, the
    // added pages.
    const QStringList members{p.goodamount, "", p.goodpnumber, p.p_num, p.goodpagenumber};
    QCOMPARE(members.at(column - 4), value);
    // From here on the test has to wait, as the request travels through the event loop. The checks
    // above use plain QCOMPARE on purpose: the cell and the stored product must already be changed
    // when the click returns.
    QTRY_COMPARE(requests(action).size(), 1);
    const Request r = requests(action).first();
    QCOMPARE(r.m, QString("order"));
    QCOMPARE(r.fieldNames(), fields);
    QCOMPARE(r.field("id"), QString("8001"));
    QCOMPARE(r.field(fields.at(4)), value);
    QCOMPARE(r.field("uid"), Config::managerId);
    QCOMPARE(r.field("companyid"), Config::companyId);
    QCOMPARE(r.field("order_sample_infoid"), QString("178001"));
    QTRY_VERIFY(guard.isNull());
    // The other rows are untouched.
    QCOMPARE(m_panel->model()->item(Framed, column)->text(), column == 4 ? QString("2") : QString());
}

void TestProductFieldEdits::emptyDialogField_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("box");
    QTest::newRow("quantity") << 4 << "请输入数量";
    QTest::newRow("pages") << 6 << "请输入P数";
    QTest::newRow("added pages") << 7 << "请输入加P数";
    QTest::newRow("sheets") << 8 << "请输入张数";
}

void TestProductFieldEdits::emptyDialogField() {
    QFETCH(int, column);
    newPanel();
    doubleClick(Album, column);
    QCOMPARE(openEditors(), 1);
    QDialog* dialog = smallDialog();
    QVERIFY(dialog);
    confirmSmall(dialog, "");
    // QTEST compares with the "box" column of the current data row, so each dialog must ask for
    // its own value by name.
    QTEST(m_boxes->last().text, "box");
    QCOMPARE(m_boxes->last().title, QString("提示"));
    // Gives a queued close or deletion the chance to run, so that the next check shows the dialog
    // really stays open after the message.
    QCoreApplication::processEvents();
    QCOMPARE(openEditors(), 1);
    // Nothing changed and nothing went: the next request is this reload.
    const QList<Product> before = ProductData::m_products;
    // Reloads the products only to have a known request to wait for.
    m_panel->on_newUrgency();
    QTRY_COMPARE(requests("ordergoods").size(), 2);
    // The two requests are the panel's first load and the reload just made. Had the empty
    // confirmation posted an edit, it would have been sent before the reload and the total would
    // be three.
    QCOMPARE(m_standIn->server().requests().size(), 2);
}

// A confirmed requirement editor sends five requests, whatever changed; a product
// outside "33" sends its stored page values, not the editor's emptied fields.
void TestProductFieldEdits::requirementBodies_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("pages");      // typed into the enabled page fields, empty for none
    QTest::addColumn<QStringList>("sent");   // pages, added pages, quantity, sheets
    QTest::addColumn<QStringList>("cells");  // columns 4, 6, 7, 8
    // The two lists are ordered differently. With "8" typed into the three page fields, the sent
    // values are pages 8, added pages 8, quantity 1, sheets 8, while the cells begin with the
    // quantity: 1, 8, 8, 8.
    QTest::newRow("album") << int(Album) << "8" << QStringList({"8", "8", "1", "8"})
                           << QStringList({"1", "8", "8", "8"});
    QTest::newRow("album, unchanged")
        << int(Album) << "" << QStringList({"30", "4", "1", "15"}) << QStringList({"1", "30", "4", "15"});
    // The stored 20, 2 and 3 are sent along with the quantity 2, yet columns 6 to 8 stay blank,
    // because the table shows page values only for category "33".
    QTest::newRow("other category") << int(Framed) << "" << QStringList({"20", "2", "2", "3"})
                                    << QStringList({"2", "", "", ""});
    // This sub-product has no page values in kGoods, so those requests still go out, with empty
    // values, and only the quantity 4 is filled.
    QTest::newRow("sub-row") << int(SubPrint) << "" << QStringList({"", "", "4", ""})
                             << QStringList({"4", "", "", ""});
}

void TestProductFieldEdits::requirementBodies() {
    QFETCH(int, row);
    QFETCH(QString, pages);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, cells);
    newPanel();
    doubleClick(row, 9);
    ProductRequirement* editor = openWindow<ProductRequirement>();
    QVERIFY(editor);
    // Chosen to break careless handling: & and = separate fields in a form body, + and % have a
    // meaning in its encoding, the Chinese characters need UTF-8, and the tags would disappear if
    // the text were taken as rich text.
    const QString text = "&a=b + 100% 中文 <b>粗</b>";
    editor->findChild<QTextEdit*>("textEdit")->setPlainText(text);
    if (!pages.isEmpty()) {
        for (const char* name : {"lineEdit_page", "lineEdit_addpage", "lineEdit_zhangshu"}) {
            editor->findChild<QLineEdit*>(name)->clear();
            QTest::keyClicks(editor->findChild<QLineEdit*>(name), pages);
        }
    }
    editor->findChild<QPushButton*>("pushButton")->click();

    const Product& p = ProductData::m_products.at(row);
    QCOMPARE(p.descr, text);
    QCOMPARE(QStringList({p.goodpnumber, p.p_num, p.goodamount, p.goodpagenumber}), sent);
    QStringList shown;
    for (int c : {4, 6, 7, 8})
        shown << m_panel->model()->item(row, c)->text();
    QCOMPARE(shown, cells);
    QCOMPARE(m_panel->model()->item(row, 9)->text(), text);
    // The new text shows in the default colour until the table is filled again.
    QCOMPARE(m_panel->model()->item(row, 9)->foreground(), QBrush());

    const QString id = p.id;
    const QStringList actions{"updategooddescr", "updateordergoodpnumber", "updateordergoodpnumber2",
                              "updateordergoodnumber", "updateordergoodpage"};
    const QStringList keys{"descr", "pnumber", "pnumber", "number", "page"};
    // Six is the panel's first load plus the five requests of the editor. Waiting for the total
    // also makes sure that all five have arrived before they are examined one by one.
    QTRY_COMPARE(m_standIn->server().requests().size(), 6);
    // Index 3 is the quantity request, the one with companyid ahead of uid. The sent list has no
    // entry for the text, so it runs one behind: for i = 4 the sheets are at sent.at(3), which is
    // "15" for the unchanged album.
    for (int i = 0; i < actions.size(); ++i) {
        QCOMPARE(requests(actions.at(i)).size(), 1);
        const Request r = requests(actions.at(i)).first();
        QCOMPARE(r.fieldNames(), fieldsAround(keys.at(i), i == 3));
        QCOMPARE(r.field("id"), id);
        QCOMPARE(r.field(keys.at(i)), i == 0 ? text : sent.at(i - 1));
    }
    // The text reached the service whole.
    QVERIFY(requests("updategooddescr").first().body.contains("descr=%26a%3Db%20%2B%20100%25%20"));
}

void TestProductFieldEdits::orderRequirement() {
    m_standIn->server().route("order", "updateorderdescr",
                              [](const Request&) { return Reply::ok().delayed(300); });
    newPanel();
    // Entry 1 of the menu is the order's requirement. It queries the service first and opens the
    // editor only when the answer is in, so the next line has to wait for the window.
    m_panel->requireMenu()->actions().at(1)->trigger();
    QTRY_VERIFY(openWindow<ProductRequirement>());
    const Request query = m_standIn->last("getorderdescr");
    QCOMPARE(query.fieldNames(), kOrderFields);
    QCOMPARE(query.field("order_photo_id"), QString("88001"));
    ProductRequirement* editor = openWindow<ProductRequirement>();
    QCOMPARE(editor->m_mode, int(ProductRequirement::TextOnlyMode));
    QVERIFY(m_panel->isAllReq());
    QCOMPARE(editor->findChild<QTextEdit*>("textEdit")->toPlainText(), QString("总体：不要液化"));
    // The query reads the service's text, not the panel's.
    QCOMPARE(ProductData::m_orderDescr, QString("旧的总体要求"));

    const QString text = "&a=b + 100% 中文\n第二行";
    editor->findChild<QTextEdit*>("textEdit")->setPlainText(text);
    editor->findChild<QPushButton*>("pushButton")->click();
    // Replaced before the request is answered.
    QCOMPARE(ProductData::m_orderDescr, text);
    QTRY_COMPARE(requests("updateorderdescr").size(), 1);
    const Request r = requests("updateorderdescr").first();
    // The order's requirement is addressed by order_photo_id alone: there is no product "id" among
    // the fields, unlike in the product edits built by fieldsAround.
    QCOMPARE(r.fieldNames(), QStringList({"token", "order_photo_id", "shopid", "orderdescr", "companyid",
                                          "uid", "order_sample_infoid"}));
    QCOMPARE(r.field("orderdescr"), text);
    // No product changed.
    for (const Product& p : ProductData::m_products)
        QVERIFY(p.descr != text);
    QCOMPARE(requests("updategooddescr").size(), 0);
}

// Each editor's result goes to the product it was opened for: two confirmed in
// reverse order, and one confirmed after a reload moved its product to another row.
void TestProductFieldEdits::targets() {
    newPanel();
    doubleClick(Album, 4);
    QPointer<QDialog> albumQuantity = openWindow<SettingNumber>();
    QVERIFY(albumQuantity);
    doubleClick(Framed, 9);
    QPointer<ProductRequirement> framedReq = openWindow<ProductRequirement>();
    QVERIFY(framedReq);
    doubleClick(Album, 8);
    QPointer<QDialog> albumSheets = openWindow<SettingZhangshu>();
    QVERIFY(albumSheets);
    // The album is the current row again while the framed print's editor is still open. A result
    // written to the current row would now land on the wrong product, which is what the following
    // confirmations would reveal.
    QCOMPARE(m_panel->currentRow(), int(Album));

    framedReq->findChild<QTextEdit*>("textEdit")->setPlainText("框要深色");
    framedReq->findChild<QPushButton*>("pushButton")->click();
    confirmSmall(albumQuantity, "9");
    QCOMPARE(ProductData::m_products.at(Framed).descr, QString("框要深色"));
    QCOMPARE(ProductData::m_products.at(Framed).goodamount, QString("2"));
    QCOMPARE(ProductData::m_products.at(Album).goodamount, QString("9"));
    QCOMPARE(ProductData::m_products.at(Album).descr, QString("封面用全家福"));
    QCOMPARE(m_panel->model()->item(Album, 4)->text(), QString("9"));
    QCOMPARE(m_panel->model()->item(Framed, 9)->text(), QString("框要深色"));
    QCOMPARE(m_panel->model()->item(Album, 9)->text(), QString("封面用全家福"));

    // A product added in front moves the album down one row.
    QJsonObject added = m_goods.at(1).toObject();
    // A copy of the framed print with its own id, so that the new row cannot be taken for the
    // original by the lookup that finds an editor's product.
    added.insert("id", "8100");
    // In category "33" the copied sheets value "3" is shown in the table. That gives the new first
    // row a visible value which must survive the album's edit.
    added.insert("goodtypeid", "33");
    m_goods.prepend(added);
    m_panel->on_newUrgency();
    QTRY_COMPARE(m_panel->model()->rowCount(), 7);
    // The dialog was opened when the album was row 0. The album is now row 1, so the value has to
    // find it by product, and the newcomer in row 0 must keep its "3".
    confirmSmall(albumSheets, "33");
    QCOMPARE(ProductData::m_products.at(1).id, QString("8001"));
    QCOMPARE(ProductData::m_products.at(1).goodpagenumber, QString("33"));
    QCOMPARE(m_panel->model()->item(1, 8)->text(), QString("33"));
    QCOMPARE(ProductData::m_products.at(0).goodpagenumber, QString("3"));
    QCOMPARE(m_panel->model()->item(0, 8)->text(), QString("3"));

    // Requests to different products may arrive in any order.
    const auto sent = [this]() {
        QStringList out;
        // Turns each request into a line such as "updateordergoodnumber:8001=9", taking the value
        // from field index 4, where all product edits carry it. Sorting afterwards makes the
        // comparison independent of arrival order.
        for (const QString action : {"updateordergoodnumber", "updateordergoodpage", "updategooddescr"}) {
            for (const Request& r : requests(action))
                out << action + ":" + r.field("id") + "=" + r.field(r.fieldNames().at(4));
        }
        out.sort();
        return out;
    };
    // The album's 9 and 33 come from its two small dialogs. The framed print's unchanged 2 and 3
    // are there because a confirmed requirement editor also posts the quantity and the sheets.
    QTRY_COMPARE(sent(), QStringList({"updategooddescr:8002=框要深色", "updateordergoodnumber:8001=9",
                                      "updateordergoodnumber:8002=2", "updateordergoodpage:8001=33",
                                      "updateordergoodpage:8002=3"}));
}

// ---------------------------------------------------------------- replies

void TestProductFieldEdits::replies_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("column");  // the cell double-clicked; 9 edits the requirement text
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("stockUpdates");
    QTest::addColumn<bool>("reloads");

    // A refusal shows the service's message behind a prefix naming the field and then reads the
    // products again, without a stock update.
    QTest::newRow("sheets refused") << "updateordergoodpage" << 8 << Reply::fail("张数超出上限")
                                    << QStringList{"提交张数错误：张数超出上限"} << 0 << true;
    // A transport error differs from a refusal in one more step: besides the box and the reload,
    // one updatestock request goes out.
    QTest::newRow("sheets http 500") << "updateordergoodpage" << 8 << Reply::httpError(500)
                                     << QStringList{"网络请求错误\n500"} << 1 << true;
    // An answer that is not JSON passes without a box, a stock update or a reload, and the typed
    // value stays in the cell.
    QTest::newRow("sheets not JSON") << "updateordergoodpage" << 8 << Reply::text("<html>") << QStringList{}
                                     << 0 << false;
    QTest::newRow("quantity refused") << "updateordergoodnumber" << 4 << Reply::fail("库存不足")
                                      << QStringList{"提交数量错误：库存不足"} << 0 << true;
    QTest::newRow("pages refused") << "updateordergoodpnumber" << 6 << Reply::fail("不可修改")
                                   << QStringList{"上传P数错误：不可修改"} << 0 << true;
    QTest::newRow("added pages http 502") << "updateordergoodpnumber2" << 7 << Reply::httpError(502)
                                          << QStringList{"网络请求错误\n502"} << 1 << true;
    // The requirement text reports its errors like the other fields but triggers neither a stock
    // update nor a reload, whether it is refused or the transport fails.
    QTest::newRow("requirement refused") << "updategooddescr" << 9 << Reply::fail("含有敏感词")
                                         << QStringList{"提交制作要求错误：含有敏感词"} << 0 << false;
    QTest::newRow("requirement http 500")
        << "updategooddescr" << 9 << Reply::httpError(500) << QStringList{"网络请求错误\n500"} << 0 << false;
}

void TestProductFieldEdits::replies() {
    QFETCH(QString, action);
    QFETCH(int, column);
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(int, stockUpdates);
    QFETCH(bool, reloads);
    // A slow first answer holds a second edit of the same field behind the first,
    // so the second request shows the first reply was handled.
    m_standIn->server().script("order", action, reply.delayed(200));
    newPanel();
    // Performs one complete edit through whichever editor the column opens: the requirement editor
    // for column 9, a small dialog for the others.
    const auto edit = [&](const QString& value) {
        doubleClick(Album, column);
        if (column == 9) {
            ProductRequirement* editor = openWindow<ProductRequirement>();
            editor->findChild<QTextEdit*>("textEdit")->setPlainText(value);
            editor->findChild<QPushButton*>("pushButton")->click();
        } else {
            confirmSmall(smallDialog(), value);
        }
    };
    edit("7");
    QCOMPARE(m_panel->model()->item(Album, column)->text(), QString("7"));
    edit("8");
    // The second request leaves only after the first has been answered, so once it is here the
    // boxes from the first reply can be compared without waiting.
    QTRY_COMPARE(requests(action).size(), 2);
    QCOMPARE(m_boxes->texts(), boxes);
    QTRY_COMPARE(requests("updatestock").size(), stockUpdates);
    if (stockUpdates)
        QCOMPARE(requests("updatestock").first().fieldNames(), kOrderFields);
    QTRY_COMPARE(requests("ordergoods").size(), reloads ? 2 : 1);
    if (reloads) {
        // The value typed while the refused one was out was posted after the reload
        // left: the reload's answer cannot hold it, so it stays.
        QTRY_VERIFY(m_panel->findChildren<QNetworkReply*>().isEmpty());
        QCOMPARE(m_panel->model()->item(Album, column)->text(), QString("8"));
        // A refused value with nothing typed after it gives way to the service's.
        m_standIn->server().script("order", action, reply);
        // This time no newer value is waiting when the failing answer arrives. The third product
        // request is the reload that follows, after the first load and the reload of the first
        // failure.
        edit("9");
        QTRY_COMPARE(requests("ordergoods").size(), 3);
        // Waits for the album's cell to return to what m_goods holds, for instance "15" in column
        // 8. The key list covers columns 4 to 8 only, which is enough because the rows for column
        // 9 do not reload and never get here.
        QTRY_COMPARE(
            m_panel->model()->item(Album, column)->text(),
            m_goods.at(0)
                .toObject()
                .value(
                    QStringList({"goodamount", "", "goodpnumber", "p_num", "goodpagenumber"}).at(column - 4))
                .toString());
    } else {
        QCOMPARE(m_panel->model()->item(Album, column)->text(), QString("8"));
    }
}

// Two values of one field of one product: the second waits for the first answer, and
// of values typed meanwhile only the last goes.
void TestProductFieldEdits::sameFieldOneAtATime() {
    // The album's first post is held until released.
    OverlapProbe probe(20000);
    // Replaces the plain accepting route set in init for this action only; the product loads are
    // still answered as usual.
    m_standIn->server().route("order", "updateordergoodpage", probe.handler());
    newPanel();
    const auto sheets = [this](int row, const char* value) {
        doubleClick(row, 8);
        confirmSmall(openWindow<SettingZhangshu>(), value);
    };
    // Lists the sheet posts in arrival order as "id=page". It is not sorted, because the order in
    // which they go out is what this test is about.
    const auto sent = [this]() {
        QStringList out;
        for (const Request& r : requests("updateordergoodpage"))
            out << r.field("id") + "=" + r.field("page");
        return out;
    };
    sheets(Album, "20");
    QTRY_COMPARE(sent(), QStringList{"8001=20"});
    // Both values are entered while "20" is still unanswered. The second takes the place of the
    // first in the queue, so "21" is never posted.
    sheets(Album, "21");
    sheets(Album, "22");
    // Another product's sheets go at once, the album's wait.
    sheets(SubAlbum, "6");
    // The sub-album's post arrives while the album's is held, which shows that waiting is per
    // product and not for the action as a whole.
    QTRY_COMPARE(sent(), QStringList({"8001=20", "8031=6"}));
    QCOMPARE(ProductData::m_products.at(Album).goodpagenumber, QString("22"));
    QCOMPARE(m_panel->model()->item(Album, 8)->text(), QString("22"));
    probe.release();
    // Of the values typed meanwhile only the last goes.
    QTRY_COMPARE(sent(), QStringList({"8001=20", "8031=6", "8001=22"}));
    // The reload serves as a marker: once its request has arrived, a leftover post of "21" would
    // have had time to go out too, so the count of three can be checked without a further wait.
    m_panel->on_newUrgency();
    QTRY_COMPARE(requests("ordergoods").size(), 2);
    QCOMPARE(sent().size(), 3);
}

// A reload that left before a field was edited answers with the service's older value:
// the edited value stays in the panel, whether its post was answered or is still out,
// and the requirement editor opened next posts it again.
void TestProductFieldEdits::editStandsOverOlderReload_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("postHeld");
    // Every field is paired with both states of its post, ten rows in all. The key is listed
    // beside the action because the two page counts share "pnumber".
    const struct {
        const char* name;
        int column;
        const char* action;
        const char* key;
    } fields[] = {{"quantity", 4, "updateordergoodnumber", "number"},
                  {"pages", 6, "updateordergoodpnumber", "pnumber"},
                  {"added pages", 7, "updateordergoodpnumber2", "pnumber"},
                  {"sheets", 8, "updateordergoodpage", "page"},
                  {"requirement", 9, "updategooddescr", "descr"}};
    for (const auto& f : fields) {
        for (bool held : {false, true})
            QTest::addRow("%s, post %s", f.name, held ? "held" : "answered")
                << f.column << QString(f.action) << QString(f.key) << held;
    }
}

void TestProductFieldEdits::editStandsOverOlderReload() {
    QFETCH(int, column);
    QFETCH(QString, action);
    QFETCH(QString, key);
    QFETCH(bool, postHeld);
    standin::Server& server = m_standIn->server();
    newPanel();
    // The reload's answer still holds the album's old values; the framed print's new
    // name tells when it has been applied.
    QJsonArray goods = m_goods;
    QJsonObject framed = goods.at(Framed).toObject();
    framed.insert("goodname", "新框画");
    goods.replace(Framed, framed);
    // The answer is fixed now, with the album's old values, but held back until the test releases
    // "goods". That lets an edit happen between the reload's request and its answer.
    server.script("order", "ordergoods", goodsReply(goods).heldUntil("goods"));
    if (postHeld)
        server.script("order", action, Reply::ok().heldUntil("post"));
    m_panel->on_newUrgency();
    QTRY_COMPARE(server.heldCount(), 1);

    // Neither value occurs among the album's original ones, so finding it in the cell later can
    // only mean that the edit was kept.
    const QString value = column == 9 ? QStringLiteral("新的要求 & 封面") : QStringLiteral("17");
    doubleClick(Album, column);
    if (column == 9) {
        ProductRequirement* editor = openWindow<ProductRequirement>();
        QVERIFY(editor);
        editor->findChild<QTextEdit*>("textEdit")->setPlainText(value);
        editor->findChild<QPushButton*>("pushButton")->click();
    } else {
        QDialog* dialog = smallDialog();
        QVERIFY(dialog);
        confirmSmall(dialog, value);
    }
    QTRY_VERIFY(!requests(action).isEmpty());
    QCOMPARE(requests(action).last().field(key), value);
    // The held reload and the held post make two. Only then is the reload released, so that its
    // answer is handled while the edit is still unanswered.
    if (postHeld)
        QTRY_COMPARE(server.heldCount(), 2);

    server.release("goods");
    // The new name can come only from the delayed answer, so seeing it means the table has been
    // refilled and the album's cell can be judged at once.
    QTRY_VERIFY(m_panel->model()->item(Framed, 1)->text().contains(QStringLiteral("新框画")));
    QCOMPARE(m_panel->model()->item(Album, column)->text(), value);
    const ProductField field =
        QList<ProductField>{ProductField::Quantity,   ProductField::Requirement, ProductField::Pages,
                            ProductField::AddedPages, ProductField::Sheets,      ProductField::Requirement}
            .at(column - 4);
    // The stored product is checked as well as the cell, since the next editor and its posts are
    // filled from the stored value and not from the table.
    QCOMPARE(ProductFields::value(ProductData::m_products.at(Album), field), value);
    if (postHeld) {
        server.release("post");
        QTRY_COMPARE(server.heldCount(), 0);
    }

    // The editor opened next starts from the kept value and posts it again.
    closeEditors();
    // The count is taken just before the editor is confirmed. As that editor posts all five
    // fields, the action under test must go out exactly once more, whichever field it belongs to.
    const int before = requests(action).size();
    doubleClick(Album, 9);
    ProductRequirement* editor = openWindow<ProductRequirement>();
    QVERIFY(editor);
    editor->findChild<QPushButton*>("pushButton")->click();
    QTRY_COMPARE(requests(action).size(), before + 1);
    QCOMPARE(requests(action).last().field(key), value);
}

// ---------------------------------------------------------------- the requirement menu

void TestProductFieldEdits::menu_data() {
    QTest::addColumn<int>("entry");
    QTest::addColumn<int>("row");      // -1: no current row
    QTest::addColumn<Reply>("reply");  // of the order's requirement query
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("text");  // of the editor opened; "-" for none

    const Reply ok = Reply::ok({{"orderdescr", "总体：不要液化"}});
    // The last column separates two cases that look alike: "-" means no editor opens, while an
    // empty string means one opens with no text in it.
    QTest::newRow("product: no row") << 0 << -1 << ok << QStringList{"请选择一项产品"} << "-";
    QTest::newRow("product: sent") << 0 << int(Sent) << ok << QStringList{"该产品已发件，无法添加制作要求"}
                                   << "-";
    QTest::newRow("product: album") << 0 << int(Album) << ok << QStringList{} << "封面用全家福";
    // The sub-product has no descr in kGoods, so its editor opens empty.
    QTest::newRow("product: sub-row") << 0 << int(SubPrint) << ok << QStringList{} << "";
    QTest::newRow("order") << 1 << -1 << ok << QStringList{} << "总体：不要液化";
    // A successful answer without the orderdescr field is not an error: the editor opens empty.
    // The current row is the sent product here, which bars its own requirement but not that of the
    // order.
    QTest::newRow("order: no orderdescr") << 1 << int(Sent) << Reply::ok() << QStringList{} << "";
    QTest::newRow("order: refused") << 1 << int(Album) << Reply::fail("订单不存在")
                                    << QStringList{"查询总体要求错误：订单不存在"} << "-";
    QTest::newRow("order: http 500") << 1 << int(Album) << Reply::httpError(500)
                                     << QStringList{"网络请求错误\n500"} << "-";
}

void TestProductFieldEdits::menu() {
    QFETCH(int, entry);
    QFETCH(int, row);
    QFETCH(Reply, reply);
    QFETCH(QStringList, boxes);
    QFETCH(QString, text);
    // The delay leaves time to check that nothing has opened before the answer. For the product
    // entry this scripted reply is simply not used, as that entry asks the service nothing.
    m_standIn->server().script("order", "getorderdescr", reply.delayed(200));
    newPanel();
    QCOMPARE(m_panel->requireMenu()->actions().size(), 2);
    QCOMPARE(m_panel->requireMenu()->actions().at(0)->text(), QString("该产品制作要求"));
    QCOMPARE(m_panel->requireMenu()->actions().at(1)->text(), QString("总体制作要求"));
    QVERIFY(m_panel->findChild<QPushButton*>("requireButton")->isEnabled());
    // An invalid index clears the current cell, which is how the "no row" case of the product
    // entry is set up.
    m_panel->tableView()->setCurrentIndex(row < 0 ? QModelIndex() : m_panel->model()->index(row, 0));
    m_panel->requireMenu()->actions().at(entry)->trigger();
    if (entry == 1) {
        // Nothing opens before the answer.
        QCOMPARE(openEditors(), 0);
        QTRY_COMPARE(requests("getorderdescr").size(), 1);
        // The answer ends in either an editor or a message box, and waiting for whichever comes
        // first lets one line serve the successful and the failing rows.
        QTRY_VERIFY(openEditors() == 1 || m_boxes->count() == 1);
    }
    QCOMPARE(m_boxes->texts(), boxes);
    // The product entry's boxes have an empty title, while errors from the order query are titled
    // as warnings.
    if (!boxes.isEmpty())
        QCOMPARE(m_boxes->last().title, entry == 0 ? QString() : QString("警告"));
    if (text == "-") {
        QCOMPARE(openEditors(), 0);
        return;
    }
    ProductRequirement* editor = openWindow<ProductRequirement>();
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QTextEdit*>("textEdit")->toPlainText(), text);
    QCOMPARE(editor->m_mode,
             entry == 0 ? int(ProductRequirement::ProductMode) : int(ProductRequirement::TextOnlyMode));
    QCOMPARE(m_panel->isAllReq(), entry == 1);
    // Of the rows that reach this point through the product entry, the album may change its
    // quantity and the sub-product may not, so comparing with Album is enough.
    if (entry == 0)
        QCOMPARE(editor->findChild<QLineEdit*>("lineEdit_number")->isEnabled(), row == Album);
}

// Editors left open when the order's panel goes are closed with it.
void TestProductFieldEdits::editorsCloseWithPanel() {
    // The editors are top-level windows without a parent, so Qt does not remove them along with
    // the panel; the panel has to close them itself.
    newPanel();
    doubleClick(Album, 4);
    doubleClick(Framed, 9);
    QCOMPARE(openEditors(), 2);
    delete m_panel;
    // Checked without running the event loop, so the windows must already be gone from the screen
    // when the panel's destructor returns.
    QCOMPARE(openEditors(), 0);
}

// ---------------------------------------------------------------- the sample studio

// The sample studio keeps every edit for the run, in every list that holds the
// product, and refuses a product sent to the factory.
void TestProductFieldEdits::demoKeepsEdits() {
    m_standIn.reset();
    m_standIn.reset(new StandInFixture(true));
    QVERIFY(m_standIn->isRunning());
    Config::orderPhotoId = "88001";
    newPanel(7);
    const int framed = 1;
    // Confirms that row 1 of the sample studio's goods is the product that the edits below are
    // meant for, before anything is changed.
    QCOMPARE(ProductData::m_products.at(framed).id, QString("7002"));
    doubleClick(framed, 4);
    confirmSmall(openWindow<SettingNumber>(), "3");
    doubleClick(0, 8);
    confirmSmall(openWindow<SettingZhangshu>(), "18");
    doubleClick(framed, 9);
    ProductRequirement* editor = openWindow<ProductRequirement>();
    editor->findChild<QTextEdit*>("textEdit")->setPlainText("深色 & 哑光");
    editor->findChild<QPushButton*>("pushButton")->click();
    QTRY_COMPARE(requests("updategooddescr").size(), 1);
    // One of the two sheet posts is the first product's 18; the other comes from the requirement
    // editor of the second product, which posts every field.
    QTRY_COMPARE(requests("updateordergoodpage").size(), 2);
    // The sent product is refused and the products read again.
    m_panel->postNumber("7004", "2");
    QTRY_COMPARE(m_boxes->texts(), QStringList{"提交数量错误：产品已发件，不可修改"});
    // The first load and the reload after the refusal. The checks below compare the edited values
    // after that refusal, so an unrelated rejected edit must not undo them.
    QTRY_COMPARE(requests("ordergoods").size(), 2);
    QCOMPARE(ProductData::m_products.at(framed).goodamount, QString("3"));
    QCOMPARE(ProductData::m_products.at(framed).descr, QString("深色 & 哑光"));
    QCOMPARE(ProductData::m_products.at(framed).goodpnumber, QString("20"));
    QCOMPARE(ProductData::m_products.at(0).goodpagenumber, QString("18"));
    // Every list that holds the product shows the change.
    const QJsonObject goods = m_standIn->studio()->orderGoods("88001");
    // The same product is present in both lists of the order, at index 1 in each, and the edited
    // text has to show in both.
    for (const char* list : {"ordergoods0", "ordergoods3"}) {
        const QJsonObject p = goods.value(list).toArray().at(1).toObject();
        QCOMPARE(p.value("descr").toString(), QString("深色 & 哑光"));
    }
    QCOMPARE(goods.value("ordergoods0").toArray().at(0).toObject().value("goodpagenumber").toString(),
             QString("18"));

    // The order's requirement is read back by the next query.
    m_panel->requireMenu()->actions().at(1)->trigger();
    // openWindow gives null while two windows of the class are visible, so this also waits for the
    // product's requirement editor from above to be gone.
    QTRY_VERIFY(openWindow<ProductRequirement>());
    editor = openWindow<ProductRequirement>();
    editor->findChild<QTextEdit*>("textEdit")->setPlainText("全部调亮 10%");
    editor->findChild<QPushButton*>("pushButton")->click();
    // Reads the text from the studio itself and not from the panel, so the wait ends only when the
    // edit has arrived there.
    QTRY_COMPARE(m_standIn->studio()->orderDescr("88001"), QString("全部调亮 10%"));
}

// Supplies a main that creates the application object the widgets need. The moc file is included
// after it because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestProductFieldEdits)
#include "tst_productfieldedits.moc"
