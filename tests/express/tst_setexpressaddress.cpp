// The order address book against the stand-in: which address is chosen and marked
// after loads and clicks, what 确定 assigns, the guard of the set-default and
// assignment requests, deletes, the title line and the load's failures.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "express/setexpressaddress.h"
#include "express/settingemsdialog.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QtTest>

using standin::Reply;

namespace {

// One address as the service sends it. ison is text while is_use is a number, the types the
// address reader accepts for them. The phone and street are built from the id, so addr("1", ...)
// has the street "路 1 号" and rows can be told apart. countyid "0" with an empty county stands for
// an address without a district.
QJsonObject addr(const QString& id, const QString& name, const QString& ison, int inUse = 0) {
    return QJsonObject{{"id", id},
                       {"order_photo_id", "88001"},
                       {"name", name},
                       {"phone", "1380000" + id},
                       {"postcode", "310000"},
                       {"address", "路 " + id + " 号"},
                       {"provinceid", "330000"},
                       {"cityid", "330100"},
                       {"countyid", "0"},
                       {"province", "浙江省"},
                       {"city", "杭州市"},
                       {"county", ""},
                       {"ison", ison},
                       {"is_use", inUse}};
}

// A successful list answer. orderaddress and provinces are sent empty, as these tests look only at
// the list.
Reply book(const QJsonArray& list) {
    return Reply::ok(
        {{"orderaddress_list", list}, {"orderaddress", QJsonObject()}, {"provinces", QJsonArray()}});
}

}  // namespace

class TestSetExpressAddress : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tableAndFirstChoice();
    void editMovesChoiceAndSubmitSendsIt();
    void deletingChosenLeavesNoStaleChoice();
    void reloadFindsChoiceById();
    void latestListWins();
    void submitGuard();
    void guardClears_data();
    void guardClears();
    void setDefaultMovesOnlyItsColumn();
    void titleShowsNamesLiterally();
    void loadFailures_data();
    void loadFailures();

private:
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;

    // An address book for products 7001 and 7002 whose first list load has been handled.
    QPointer<SetExpressAddress> open();
    // Finds the table by object name and returns null if its model is of another class.
    static QStandardItemModel* model(SetExpressAddress* w) {
        return qobject_cast<QStandardItemModel*>(w->findChild<QTableView*>("tableView")->model());
    }
    // The rows whose cell in column is checked.
    static QList<int> checkedRows(SetExpressAddress* w, int column);
    // Emits the view's clicked signal instead of moving a mouse, so the row needs no place on
    // screen. The columns are 0 for the choice, 1 for the default, 2 to 5 for the address data, 6
    // for 编辑 and 7 for 删除.
    static void click(SetExpressAddress* w, int row, int column) {
        QTableView* view = w->findChild<QTableView*>("tableView");
        emit view->clicked(view->model()->index(row, column));
    }
    static void submit(SetExpressAddress* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("pb_submit"), Qt::LeftButton);
    }
    // Replies are children of the window that asked, so none left means that each has been handled
    // and deleted. It is true at once when nothing is out, and false if a reply outlasts the wait.
    static bool settled(QWidget* w) {
        return QTest::qWaitFor([w]() { return w->findChildren<QNetworkReply*>().isEmpty(); });
    }
    // Counts what has reached the service since the test began, including the list load made by
    // open(). A request just sent may not be counted yet, hence the QTRY_ forms around it.
    int count(const QString& action) const { return m_service->server().requests(action).size(); }
};

// If this check fails, Qt Test skips the test function that would have followed.
void TestSetExpressAddress::init() {
    QVERIFY(openSampleSession(m_service, m_boxes, true, sampleOrderWithId()));
}

// The windows go before the session, so none of them outlives the service and recorder it works
// with. Editors go first and the books are looked up only afterwards, so no pointer in either list
// is left dangling by the other loop.
void TestSetExpressAddress::cleanup() {
    for (SettingEMSDialog* w : topLevels<SettingEMSDialog>())
        delete w;
    for (SetExpressAddress* w : topLevels<SetExpressAddress>())
        delete w;
    closeSampleSession(m_service, m_boxes);
}

// Gives back null when the load doesn't arrive or doesn't finish, which is why callers check the
// pointer before using it. The QPointer also turns null by itself once the window is deleted on
// close.
QPointer<SetExpressAddress> TestSetExpressAddress::open() {
    // Counted from here and not from zero, because a test may open a second book.
    const int before = count("getorderaddress");
    QPointer<SetExpressAddress> w = new SetExpressAddress(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->setModal(true);
    w->productNames = QStringList{"精修相册 30寸", "实木框画 24寸"};
    w->productIds = QStringList{"7001", "7002"};
    w->show();
    // The title is built from productNames, so it is set after the names are.
    w->setTitleText();
    // Two steps: the request has to reach the service, then its reply has to be handled, before
    // the table can be relied on.
    if (!QTest::qWaitFor([&]() { return count("getorderaddress") == before + 1; }) || !settled(w))
        return nullptr;
    return w;
}

// Rows come in ascending order. A cell without an item counts as unchecked.
QList<int> TestSetExpressAddress::checkedRows(SetExpressAddress* w, int column) {
    QList<int> rows;
    QStandardItemModel* m = model(w);
    for (int r = 0; r < m->rowCount(); ++r) {
        if (m->item(r, column) && m->item(r, column)->checkState() == Qt::Checked)
            rows << r;
    }
    return rows;
}

// Rows 1 and 2 are both marked as default. Column 1 shows both marks as sent, but only one address
// can be chosen, and the first default, row 1, gets it.
void TestSetExpressAddress::tableAndFirstChoice() {
    m_service->server().script("order", "getorderaddress",
                               book({addr("1", "甲", "0"), addr("2", "乙", "1", 1), addr("3", "丙", "1")}));
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    QStandardItemModel* m = model(w);
    QCOMPARE(m->rowCount(), 3);
    QStringList titles;
    for (int c = 0; c < m->columnCount(); ++c)
        titles << m->horizontalHeaderItem(c)->text();
    QCOMPARE(titles,
             (QStringList{"选择", "设为默认", "收件人姓名", "收件人电话", "邮编", "地址", "编辑", "删除"}));
    QCOMPARE(checkedRows(w, 0), QList<int>{1});
    QCOMPARE(checkedRows(w, 1), (QList<int>{1, 2}));
    // Province, city, county and street are joined without separators; the empty county adds
    // nothing.
    QCOMPARE(m->item(0, 5)->text(), QString("浙江省杭州市路 1 号"));
    // An address in use offers neither 编辑 nor 删除, and a click there only chooses it.
    QCOMPARE(m->item(1, 6)->text(), QString());
    QCOMPARE(m->item(2, 7)->text(), QString("删除"));
    QCOMPARE(m->item(2, 6)->foreground().color(), QColor(30, 144, 255));
    // The user can't toggle the choice box directly. The mark changes only through the window's
    // own click handling, which keeps it on a single row.
    QCOMPARE(m->item(0, 0)->flags() & Qt::ItemIsUserCheckable, Qt::ItemFlags());
    click(w, 1, 7);
    QCOMPARE(checkedRows(w, 0), QList<int>{1});
    QCOMPARE(topLevels<SettingEMSDialog>().size(), 0);
    QCOMPARE(count("del_orderaddress"), 0);
    const standin::Request r = m_service->last("getorderaddress");
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
}

// Opening the editor on a row also chooses that row. The default mark stays on row 1, so choice
// and default can differ, and 确定 goes by the choice.
void TestSetExpressAddress::editMovesChoiceAndSubmitSendsIt() {
    m_service->server().script("order", "getorderaddress",
                               book({addr("1", "甲", "0"), addr("2", "乙", "1"), addr("3", "丙", "0")}));
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    click(w, 2, 6);
    QCOMPARE(checkedRows(w, 0), QList<int>{2});
    QCOMPARE(checkedRows(w, 1), QList<int>{1});
    const QList<SettingEMSDialog*> editors = topLevels<SettingEMSDialog>();
    QCOMPARE(editors.size(), 1);
    SettingEMSDialog* editor = editors.first();
    QCOMPARE(editor->id, QString("3"));
    QCOMPARE(editor->provinceid, QString("330000"));
    QCOMPARE(editor->countyid, QString());  // "0" is no district
    QVERIFY(editor->isModal());
    QVERIFY(editor->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(editor->findChild<QLineEdit*>("lineEdit_receiver")->text(), QString("丙"));
    // Closed without saving: the choice stays on 丙. The editor deletes itself on close, so the
    // pointer must not be used after this.
    editor->close();

    submit(w);
    QTRY_COMPARE(count("add_ordergoods_address"), 1);
    const standin::Request r = m_service->last("add_ordergoods_address");
    QCOMPARE(r.fieldNames(), (QStringList{"token", "shopid", "companyid", "order_photo_id", "orderid",
                                          "order_address_id", "ordergoodsids"}));
    QCOMPARE(r.field("order_address_id"), QString("3"));
    // The ids of all products the book was opened for travel in one field, joined by commas.
    QCOMPARE(r.field("ordergoodsids"), QString("7001,7002"));
    QCOMPARE(r.field("orderid"), QString("158001"));
}

// The choice is remembered by id, so it has to be dropped when that address is gone; otherwise 确定
// would assign a deleted one.
void TestSetExpressAddress::deletingChosenLeavesNoStaleChoice() {
    m_service->server().script("order", "getorderaddress",
                               book({addr("1", "甲", "1"), addr("2", "乙", "0")}));
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
    // Deleting the chosen default address: the reload holds only 乙, not the default.
    m_service->server().script("Order", "del_orderaddress", Reply::ok({{"message", "删除成功"}}));
    m_service->server().script("order", "getorderaddress", book({addr("2", "乙", "0")}));
    click(w, 0, 7);
    // One load from open() and one that the window starts after the delete.
    QTRY_COMPARE(count("getorderaddress"), 2);
    QVERIFY(settled(w));
    const standin::Request del = m_service->last("del_orderaddress");
    QCOMPARE(del.fieldNames(), (QStringList{"token", "id", "order_photo_id", "shopid", "companyid"}));
    QCOMPARE(del.field("id"), QString("1"));
    QCOMPARE(model(w)->rowCount(), 1);
    // Id 1 is no longer listed and 乙 isn't the default, so neither rule picks a row.
    QCOMPARE(checkedRows(w, 0), QList<int>());
    QCOMPARE(m_boxes->last().text, QString("删除成功"));
    // Empties the record, so that the next check sees only what 确定 raises.
    m_boxes->clear();
    submit(w);
    // Compared without waiting: the missing choice is noticed inside the click, before any request
    // is made.
    QCOMPARE(m_boxes->texts(), QStringList{"请选择快递信息"});
    QCOMPARE(count("add_ordergoods_address"), 0);
}

// 丙 moves from row 2 to row 0 and 乙 becomes the default at row 1. A choice kept by row number
// would be lost, and one taken afresh from the default would land on 乙; following the id gives row
// 0.
void TestSetExpressAddress::reloadFindsChoiceById() {
    m_service->server().script("order", "getorderaddress",
                               book({addr("1", "甲", "1"), addr("2", "乙", "0"), addr("3", "丙", "0")}));
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    click(w, 2, 2);  // 丙 chosen
    QCOMPARE(checkedRows(w, 0), QList<int>{2});
    // The reload lists 丙 first and 甲 no more: the choice follows 丙.
    m_service->server().script("order", "getorderaddress",
                               book({addr("3", "丙", "0"), addr("2", "乙", "1")}));
    w->refreshExpData();
    QTRY_COMPARE(count("getorderaddress"), 2);
    QVERIFY(settled(w));
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
    QCOMPARE(checkedRows(w, 1), QList<int>{1});
    submit(w);
    QTRY_COMPARE(count("add_ordergoods_address"), 1);
    QCOMPARE(m_service->last("add_ordergoods_address").field("order_address_id"), QString("3"));
}

// The book asked twice (a delete's reload, then an editor's save): the answer to the
// first question comes last and must not replace the list with the address just saved.
void TestSetExpressAddress::latestListWins() {
    QPointer<SetExpressAddress> w = open();  // the sample order's book: 61, 62
    QVERIFY(w);
    // Answers are taken in the order they were scripted: the next load gets this one, with two
    // rows and held back, and the load after it gets the three-row list.
    m_service->server().script("order", "getorderaddress",
                               book({addr("61", "甲", "1"), addr("62", "乙", "0")}).heldUntil("older"));
    m_service->server().script(
        "order", "getorderaddress",
        book({addr("61", "甲", "1"), addr("62", "乙", "0"), addr("63", "新存的", "0")}));
    w->refreshExpData();
    // The first question has reached the service (and taken the held answer) before the
    // second is asked.
    QTRY_COMPARE(count("getorderaddress"), 2);
    w->refreshExpData();
    QTRY_COMPARE(count("getorderaddress"), 3);
    // Three rows can only come from the newer answer, as the older one is still held.
    QTRY_COMPARE(model(w)->rowCount(), 3);
    m_service->server().release("older");
    // Every reply of the window has ended, the older one included.
    QVERIFY(settled(w));
    // Had the late answer been applied, the table would be back at two rows.
    QCOMPARE(model(w)->rowCount(), 3);
    QCOMPARE(model(w)->item(2, 2)->text(), QString("新存的"));
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
    // The overtaken reply is dropped without telling the user anything.
    QCOMPARE(m_boxes->count(), 0);
}

// While an assignment is out, a second 确定 and a click in the table are both turned away, each with
// its own box. Once the answer is in, the book reports it, signals emit_reloadpro, loads its list
// again and stays open.
void TestSetExpressAddress::submitGuard() {
    QPointer<SetExpressAddress> w = open();  // the sample order's book: 61 (default, in use), 62
    QVERIFY(w);
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
    // The delay keeps the first request out while the next two presses are made.
    m_service->server().script("Order", "add_ordergoods_address",
                               Reply::ok({{"message", "设置快递地址成功"}}).delayed(400));
    int reloadsBefore = count("getorderaddress");
    // Set up before the submit so that the signal can't be missed.
    QSignalSpy reloadPro(w.data(), &SetExpressAddress::emit_reloadpro);
    submit(w);
    submit(w);
    click(w, 1, 2);
    // The first press raises no box. The second 确定 gives the first text and the click on row 1
    // gives the other; no event loop has to run in between.
    QCOMPARE(m_boxes->texts(), (QStringList{"提交中，请勿重复提交...", "正在提交数据，请稍后..."}));
    QCOMPARE(m_boxes->shown().at(0).title, QString("警告"));
    QCOMPARE(m_boxes->shown().at(1).title, QString("温馨提示"));
    QVERIFY(reloadPro.wait());
    // Checked after the answer, when a second request would have had time to arrive.
    QCOMPARE(count("add_ordergoods_address"), 1);
    QCOMPARE(m_boxes->last().text, QString("设置快递地址成功"));
    QCOMPARE(m_boxes->last().title, QString("温馨提示"));
    QTRY_COMPARE(count("getorderaddress"), reloadsBefore + 1);
    QVERIFY(w->isVisible());
    // 新增快递信息 is never guarded.
    QTest::mouseClick(w->findChild<QPushButton*>("pb_addexp"), Qt::LeftButton);
    QCOMPARE(topLevels<SettingEMSDialog>().size(), 1);
    // An empty id marks the editor as one for a new address, where 编辑 passes the id of its row.
    QCOMPARE(topLevels<SettingEMSDialog>().first()->id, QString());
}

// Each row is a way for the first request to end without success. An empty boxes list stands for
// an answer of the wrong JSON shape, which raises no box of its own but has to lift the guard all
// the same, or the window would refuse every later press.
void TestSetExpressAddress::guardClears_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("assign http 500") << "add_ordergoods_address" << 500 << QByteArray("boom")
                                     << QStringList{"网络请求错误\n500"};
    QTest::newRow("assign json array")
        << "add_ordergoods_address" << 200 << QByteArray("[]") << QStringList();
    QTest::newRow("assign refused") << "add_ordergoods_address" << 200
                                    << QByteArray(R"({"code":"0","message":"产品已发件"})")
                                    << QStringList{"产品已发件"};
    QTest::newRow("default json array")
        << "set_orderaddress_ison" << 200 << QByteArray("[1]") << QStringList();
    QTest::newRow("default http 500")
        << "set_orderaddress_ison" << 500 << QByteArray("boom") << QStringList{"网络请求错误\n500"};
}

void TestSetExpressAddress::guardClears() {
    QFETCH(QString, action);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, boxes);
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    // Only the first request gets this answer. The 200 answers are delayed a little, so the guard
    // is up for a while before they come.
    m_service->server().script(
        "Order", action, status == 200 ? Reply::text(body).delayed(100) : Reply::httpError(status, body));
    // Both requests share one guard, so the same steps serve for either; the default is set by a
    // click in column 1 of the second row.
    auto press = [&]() {
        if (action == "add_ordergoods_address")
            submit(w);
        else
            click(w, 1, 1);
    };
    press();
    QTRY_COMPARE(count(action), 1);
    // Once the reply has ended the request, the next press goes out again.
    QTRY_VERIFY((count(action) < 2 ? press() : void(), count(action) == 2));
    // The second request is the sample studio's and succeeds.
    const QString success = action == "add_ordergoods_address" ? "设置快递地址成功" : "设置默认地址成功";
    QTRY_VERIFY(m_boxes->texts().contains(success));
    QVERIFY(settled(w));
    QStringList shown = m_boxes->texts();
    // How many guard boxes came up depends on how often the loop above pressed, so they are taken
    // out before comparing.
    shown.removeAll("提交中，请勿重复提交...");
    shown.removeAll("正在提交数据，请稍后...");
    // The failure's box comes first and the second request's success box follows it, so only the
    // leading part is compared. For "assign refused" that is the one text 产品已发件.
    QCOMPARE(shown.mid(0, boxes.size()), boxes);
}

// Making 62 the default moves the mark in column 1 from row 0 to row 1 and leaves the choice on
// 61.
void TestSetExpressAddress::setDefaultMovesOnlyItsColumn() {
    QPointer<SetExpressAddress> w = open();  // 61 default and chosen, 62 not
    QVERIFY(w);
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
    QCOMPARE(checkedRows(w, 1), QList<int>{0});
    click(w, 1, 1);
    QTRY_COMPARE(checkedRows(w, 1), QList<int>{1});
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
    const standin::Request r = m_service->last("set_orderaddress_ison");
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "shopid", "companyid", "order_photo_id", "orderid", "id"}));
    QCOMPARE(r.field("id"), QString("62"));
    QCOMPARE(m_boxes->last().title, QString("温馨提示"));
    // Still only the load from open(): the mark is moved in the table without asking for the list
    // again.
    QCOMPARE(count("getorderaddress"), 1);
    // The studio keeps it: a new book shows 62 as the default and chooses it.
    QPointer<SetExpressAddress> again = open();
    QVERIFY(again);
    QCOMPARE(checkedRows(again, 0), QList<int>{1});
    QCOMPARE(checkedRows(again, 1), QList<int>{1});
}

// The label shows rich text, so a product name has to be escaped or its markup would be taken as
// formatting. "<b>A&B" becomes "&lt;b&gt;A&amp;B" in the source.
void TestSetExpressAddress::titleShowsNamesLiterally() {
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    w->productNames = QStringList{"<b>A&B", "相册"};
    w->setTitleText();
    QLabel* title = w->findChild<QLabel*>("lb_title");
    QVERIFY(title->wordWrap());
    QVERIFY(title->text().contains("<span style=\" color:#ff0000;\">&lt;b&gt;A&amp;B,相册</span>"));
    // Renders the source the way a rich text label would, to check that the reader sees the name
    // exactly as it was given.
    QTextDocument doc;
    doc.setHtml(title->text());
    QCOMPARE(doc.toPlainText(), QString("为 <b>A&B,相册，选择快递信息。"));
}

// An empty box means the failure is not told: a 200 answer that is no JSON object raises nothing,
// while an HTTP error and a refusal with a message do.
void TestSetExpressAddress::loadFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("box");
    QTest::newRow("http 502") << 502 << QByteArray("bad gateway") << "网络请求错误\n502";
    QTest::newRow("refused") << 200 << QByteArray(R"({"code":"0","message":"无此订单"})")
                             << "查询快递信息错误：无此订单";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << "";
    QTest::newRow("json array") << 200 << QByteArray("[]") << "";
}

// A failed reload must not cost the user the list on screen. The first load succeeds with the
// sample's two addresses, then the reload fails, and both the rows and the choice have to be as
// before.
void TestSetExpressAddress::loadFailures() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, box);
    QPointer<SetExpressAddress> w = open();
    QVERIFY(w);
    QCOMPARE(model(w)->rowCount(), 2);
    // Scripted only after open(), so that the failure meets the reload and not the first load.
    m_service->server().script("order", "getorderaddress",
                               status == 200 ? Reply::text(body) : Reply::httpError(status, body));
    w->refreshExpData();
    QTRY_COMPARE(count("getorderaddress"), 2);
    QVERIFY(settled(w));
    QCOMPARE(m_boxes->texts(), box.isEmpty() ? QStringList() : QStringList{box});
    QCOMPARE(model(w)->rowCount(), 2);
    QCOMPARE(checkedRows(w, 0), QList<int>{0});
}

// The tests create widgets, so they need the full application object that this macro sets up.
QTEST_MAIN(TestSetExpressAddress)
#include "tst_setexpressaddress.moc"
