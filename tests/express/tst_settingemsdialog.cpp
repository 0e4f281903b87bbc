// The address editor against the sample studio: the checks before a save, the save
// bodies for a new and an edited address, the cascade of province, city and district
// lists with late replies, the member lookup, one save per click and what follows a
// successful save.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "express/settingemsdialog.h"
#include "samplesession.h"
#include "session.h"
#include "standinfixture.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using standin::Reply;

namespace {

// Builds the answer to a city or district request: "data" holds an array of entries with an id and
// an areaname. The order given is the order in the picker, after its placeholder.
Reply areaReply(const QList<QPair<QString, QString>>& areas) {
    QJsonArray data;
    for (const auto& a : areas)
        data.append(QJsonObject{{"id", a.first}, {"areaname", a.second}});
    return Reply::ok({{"data", data}});
}

const QList<QPair<QString, QString>> kZhejiangCities = {{"330100", "杭州市"}, {"330200", "宁波市"}};

}  // namespace

// The dialogs close and delete themselves after a successful save, so the tests hold them in a
// QPointer and take its turning null as the sign that the save went through.
class TestSettingEmsDialog : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void form();
    void saveChecks_data();
    void saveChecks();
    void saveBodies_data();
    void saveBodies();
    void editKeepsDistrictWhenCitiesComeLate();
    void lateCityListOfEarlierProvinceDropped();
    void lookup_data();
    void lookup();
    void lateLookupOfEarlierNumber_data();
    void lateLookupOfEarlierNumber();
    void oneSavePerClick();
    void successSignalsThenBoxThenCloses();

private:
    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;

    // An editor whose province list has arrived.
    QPointer<SettingEMSDialog> open(const QString& id = QString(), const QString& provinceId = QString(),
                                    const QString& cityId = QString(), const QString& countyId = QString());
    // Finds the field by its object name in the form and returns null for an unknown name; the
    // tests use the result unchecked, so renaming a field there means renaming it here.
    static QComboBox* combo(QWidget* w, const char* name) { return w->findChild<QComboBox*>(name); }
    static QLineEdit* edit(QWidget* w, const char* name) { return w->findChild<QLineEdit*>(name); }
    // Picks an entry as the user does and waits for the list it asks for.
    void choose(SettingEMSDialog* w, const char* picker, const QString& name, const char* nextPicker);
    // Waits until every request the dialog sent itself has been handled.
    static bool settled(SettingEMSDialog* w) {
        return QTest::qWaitFor([w]() { return w->findChildren<QNetworkReply*>().isEmpty(); });
    }
};

void TestSettingEmsDialog::init() {
    QVERIFY(openSampleSession(m_service, m_boxes, true, sampleOrderWithId()));
}

void TestSettingEmsDialog::cleanup() {
    // Covers the tests that end with the dialog still open, on purpose or after a failed check.
    for (SettingEMSDialog* w : topLevels<SettingEMSDialog>())
        delete w;
    closeSampleSession(m_service, m_boxes);
}

QPointer<SettingEMSDialog> TestSettingEmsDialog::open(const QString& id, const QString& provinceId,
                                                      const QString& cityId, const QString& countyId) {
    QPointer<SettingEMSDialog> w = new SettingEMSDialog(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    // The ids are set before show and fillForm, since they tell the dialog which address to edit
    // and which entries to choose.
    w->id = id;
    w->provinceid = provinceId;
    w->cityid = cityId;
    w->countyid = countyId;
    w->setModal(true);
    w->show();
    // A new address has nothing to fill in. The check is for an empty id only, so "0" goes through
    // fillForm too, though its save adds an address.
    if (!id.isEmpty())
        w->fillForm();
    // Entry 0 is the placeholder, so more than one entry means the provinces have arrived. The
    // pointer is tested on each round because the dialog would delete itself if it closed. City
    // and district lists may still be on their way on return.
    if (!QTest::qWaitFor([&]() { return w && combo(w, "combProv")->count() > 1; }))
        return nullptr;
    return w;
}

void TestSettingEmsDialog::choose(SettingEMSDialog* w, const char* picker, const QString& name,
                                  const char* nextPicker) {
    QComboBox* box = combo(w, picker);
    const int index = box->findText(name);
    // A failed check here leaves only this helper, and the calling test goes on. The name is given
    // as the message so the log shows which entry was missing.
    QVERIFY2(index >= 0, qPrintable(name));
    // QComboBox emits textActivated only for a choice by the user, not for setCurrentIndex. The
    // index is set first and the signal then emitted by hand, so that a slot reading the picker
    // finds the new entry.
    box->setCurrentIndex(index);
    emit box->textActivated(name);
    // Any list longer than the placeholder ends the wait, so it proves a new list only if the next
    // picker was emptied first. A null name skips the wait, for a reply that is held back.
    if (nextPicker)
        QTRY_VERIFY(combo(w, nextPicker)->count() > 1);
}

void TestSettingEmsDialog::form() {
    // Opened without an id, so this is the empty form for a new address.
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QString("快递信息"));
    QVERIFY(!edit(w, "lineEdit_photonumber_2")->isVisible());
    QVERIFY(!edit(w, "lineEdit_photonumber_3")->isVisible());
    QCOMPARE(combo(w, "combProv")->itemText(0), QString("请选择"));
    QCOMPARE(combo(w, "combProv")->currentIndex(), 0);
    // Only the placeholder: no cities are offered before a province is chosen.
    QCOMPARE(combo(w, "combCity")->count(), 1);
    QVERIFY(combo(w, "combProv")->findText("浙江省") > 0);
    const standin::Request r = m_service->last("getorderaddress");
    // Opening the dialog already sends this request, with the order's fields and nothing about an
    // address.
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid"}));
    QCOMPARE(r.field("order_sample_infoid"), QString("178001"));
    QCOMPARE(m_boxes->count(), 0);
}

void TestSettingEmsDialog::saveChecks_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QString>("province");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("box");
    // Together the rows fix the order of the checks: name, phone, province, city. With everything
    // missing only the name is asked for. There is no row for the district, which may stay empty,
    // as saveBodies shows.
    QTest::newRow("nothing") << ""
                             << ""
                             << ""
                             << ""
                             << "请填写收件人姓名!";
    QTest::newRow("no name, all else") << ""
                                       << "138"
                                       << "浙江省"
                                       << "杭州市"
                                       << "请填写收件人姓名!";
    // Three of the texts begin with a space, and they are compared to the letter.
    QTest::newRow("no phone") << "张三"
                              << ""
                              << "浙江省"
                              << "杭州市"
                              << " 请填写收件人联系方式！";
    QTest::newRow("no province") << "张三"
                                 << "138"
                                 << ""
                                 << ""
                                 << " 请选择省！";
    QTest::newRow("no city") << "张三"
                             << "138"
                             << "浙江省"
                             << ""
                             << " 请选择市！";
}

void TestSettingEmsDialog::saveChecks() {
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QString, province);
    QFETCH(QString, city);
    QFETCH(QString, box);
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    edit(w, "lineEdit_receiver")->setText(name);
    edit(w, "lineEdit_photonumber")->setText(phone);
    // Choosing a province waits for its cities, so the city chosen next is there to be found.
    if (!province.isEmpty())
        choose(w, "combProv", province, "combCity");
    if (!city.isEmpty())
        choose(w, "combCity", city, "combRegi");
    // Drops whatever was recorded while the form was being filled, so the list below holds only
    // what the click brought up.
    m_boxes->clear();
    QTest::mouseClick(w->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    // Exactly one box, even when several entries are missing.
    QCOMPARE(m_boxes->texts(), QStringList{box});
    QCOMPARE(m_boxes->last().title, QString("警告"));
    QCOMPARE(m_boxes->last().defaultButton, QMessageBox::Yes);
    QVERIFY(w->isVisible());
    // A save stopped by a check must not leave the button disabled, or the user could not try
    // again after filling in the missing entry.
    QVERIFY(w->findChild<QPushButton*>("confirmButton")->isEnabled());
    // Waits for open replies first, so a request sent in spite of the warning would have been
    // counted by now.
    QVERIFY(settled(w));
    QCOMPARE(m_service->server().requests("add_orderaddress_post").size(), 0);
    QCOMPARE(m_service->server().requests("edit_orderaddress_post").size(), 0);
}

void TestSettingEmsDialog::saveBodies_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("county");
    // The district is left unchosen in both adding rows, hence the empty county.
    QTest::newRow("add") << ""
                         << "add_orderaddress_post"
                         << "";
    // An id of "0" counts as no address yet and must go to the adding action, without an id field.
    QTest::newRow("id 0 adds") << "0"
                               << "add_orderaddress_post"
                               << "";
    // Only the editing row names a district; it comes from the ids given to open and isn't picked
    // by hand.
    QTest::newRow("edit") << "62"
                          << "edit_orderaddress_post"
                          << "320508";
}

void TestSettingEmsDialog::saveBodies() {
    QFETCH(QString, id);
    QFETCH(QString, action);
    QFETCH(QString, county);
    const bool editing = action.startsWith("edit");
    // The sample order's address 62 lies in 江苏省 苏州市 姑苏区.
    QPointer<SettingEMSDialog> w = editing ? open(id, "320000", "320500", "320508") : open(id);
    QVERIFY(w);
    if (editing) {
        // The district is waited for first because it depends on the other two choices. The
        // provinces were already loaded in open, so province and city can then be compared without
        // waiting.
        QTRY_COMPARE(combo(w, "combRegi")->currentText(), QString("姑苏区"));
        QCOMPARE(combo(w, "combProv")->currentText(), QString("江苏省"));
        QCOMPARE(combo(w, "combCity")->currentText(), QString("苏州市"));
    } else {
        choose(w, "combProv", "江苏省", "combCity");
        choose(w, "combCity", "苏州市", "combRegi");
    }
    // The characters &, +, =, % and the space all have a meaning in a form body. Sent unescaped,
    // the & would end the field after 张 and the + would arrive as a space. The comparisons below
    // expect each text back unchanged.
    edit(w, "lineEdit_receiver")->setText("张&三+李 =%");
    edit(w, "lineEdit_photonumber")->setText("+86 138-0000");
    // An empty postcode is allowed, and its field is still sent.
    edit(w, "lineEdit_postcode")->setText("");
    edit(w, "lineEdit_address")->setText("人民路 1288号 A&B=C");
    QTest::mouseClick(w->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(m_service->server().requests(action).size(), 1);
    const standin::Request r = m_service->last(action);
    QCOMPARE(r.m, QString("Order"));
    QStringList names{"token", "order_photo_id", "shopid",   "companyid", "order_sample_infoid",
                      "name",  "phone",          "postcode", "address",   "mmail",
                      "wmail", "provinceid",     "cityid",   "countyid"};
    // Editing adds two fields at the very end, and the comparison covers their order.
    if (editing)
        names << "id"
              << "datatype";
    QCOMPARE(r.fieldNames(), names);
    QCOMPARE(r.field("order_photo_id"), QString("88001"));
    QCOMPARE(r.field("name"), QString("张&三+李 =%"));
    QCOMPARE(r.field("phone"), QString("+86 138-0000"));
    QCOMPARE(r.field("postcode"), QString(""));
    QCOMPARE(r.field("address"), QString("人民路 1288号 A&B=C"));
    QCOMPARE(r.field("mmail"), QString(""));
    QCOMPARE(r.field("wmail"), QString(""));
    QCOMPARE(r.field("provinceid"), QString("320000"));
    QCOMPARE(r.field("cityid"), QString("320500"));
    QCOMPARE(r.field("countyid"), county);
    // Looks at the raw body, where the order and the empty value can be seen. Editing gives
    // "&countyid=320508&id=62&datatype=1"; adding gives a bare "&countyid=".
    QVERIFY(r.body.contains("&countyid=" + county.toLatin1() + (editing ? "&id=62&datatype=1" : "")));
    if (!editing)
        QVERIFY(r.body.endsWith("&countyid="));
    // The demo studio keeps the address.
    QTRY_VERIFY(!w);
    // Reading the studio's own book shows that the address was stored, with the special characters
    // intact, and not merely received.
    const QJsonArray book = m_service->studio()->express().addresses("88001");
    bool found = false;
    for (const QJsonValue& v : book)
        found = found || v.toObject().value("name").toString() == QString("张&三+李 =%");
    QVERIFY(found);
}

void TestSettingEmsDialog::editKeepsDistrictWhenCitiesComeLate() {
    // The cities come well after the districts would have: the district chosen for
    // the address must still be current once both lists are shown.
    m_service->server().script("order", "get_citys",
                               areaReply({{"320100", "南京市"}, {"320500", "苏州市"}}).delayed(400));
    // Built by hand instead of through open, because the texts have to be set before fillForm and
    // open would first wait for the provinces.
    QPointer<SettingEMSDialog> w = new SettingEMSDialog(nullptr);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->id = "62";
    w->name = "李芳";
    w->phone = "13700003333";
    w->postcode = "215000";
    w->address = "人民路 1288 号 3 幢";
    w->provinceid = "320000";
    w->cityid = "320500";
    w->countyid = "320508";
    w->show();
    w->fillForm();
    // The texts are in the form as soon as fillForm returns; only the pickers need the service.
    QCOMPARE(edit(w, "lineEdit_receiver")->text(), QString("李芳"));
    QCOMPARE(edit(w, "lineEdit_address")->text(), QString("人民路 1288 号 3 幢"));
    // Passes only if the district is chosen in spite of the late cities. Were the district picker
    // reset when the cities arrive, 姑苏区 would be lost.
    QTRY_COMPARE(combo(w, "combRegi")->currentText(), QString("姑苏区"));
    QCOMPARE(combo(w, "combCity")->currentText(), QString("苏州市"));
    // The provinces come by a request of their own and may arrive in any order relative to the
    // other lists, so this one is waited for separately.
    QTRY_COMPARE(combo(w, "combProv")->currentText(), QString("江苏省"));
    // One request for each list: choosing the entries from code must not set off the requests a
    // user's choice would.
    QCOMPARE(m_service->server().requests("get_citys").size(), 1);
    QCOMPARE(m_service->server().requests("get_citys2").size(), 1);
    QCOMPARE(m_service->last("get_citys").field("provinceid"), QString("320000"));
    // The district request carries the city id given to the dialog, so it doesn't have to wait for
    // the city picker to be filled.
    QCOMPARE(m_service->last("get_citys2").field("cityid"), QString("320500"));
    QCOMPARE(m_boxes->count(), 0);
}

void TestSettingEmsDialog::lateCityListOfEarlierProvinceDropped() {
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    // 浙江省's cities come late; 江苏省 is chosen meanwhile, then one of its cities,
    // whose districts come later still than 浙江省's cities.
    m_service->server().script("order", "get_citys", areaReply(kZhejiangCities).delayed(500));
    // No next picker is named, since the cities of 浙江省 are held back and waiting for them would
    // defeat the test.
    choose(w, "combProv", "浙江省", nullptr);
    // The first request must reach the server before the second province is chosen, so that it
    // takes the delayed reply and the second gets the studio's own answer.
    QTRY_COMPARE(m_service->server().requests("get_citys").size(), 1);
    choose(w, "combProv", "江苏省", "combCity");
    QCOMPARE(combo(w, "combCity")->itemText(1), QString("南京市"));
    // At 900 ms the districts come later than the 500 ms of the earlier cities. Waiting for them
    // therefore carries the test past the moment the outdated list arrives, and the checks below
    // see its effect, if it had one.
    m_service->server().script("order", "get_citys2", areaReply({{"320102", "玄武区"}}).delayed(900));
    choose(w, "combCity", "南京市", "combRegi");
    QCOMPARE(combo(w, "combProv")->currentText(), QString("江苏省"));
    QCOMPARE(combo(w, "combCity")->currentText(), QString("南京市"));
    // No city of 浙江省 may have been added to the list of 江苏省 either.
    QVERIFY(combo(w, "combCity")->findText("杭州市") < 0);
    QCOMPARE(combo(w, "combRegi")->itemText(1), QString("玄武区"));
    // One request for each of the two provinces; dropping the outdated answer doesn't cause a new
    // one.
    QCOMPARE(m_service->server().requests("get_citys").size(), 2);
}

void TestSettingEmsDialog::lookup_data() {
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QByteArray>("scripted");  // empty: the demo's answer
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("fills");
    // The only row that is answered with a member, so the only one in which the form may change.
    QTest::newRow("member found") << QString(standin::DemoExpress::memberPhone()) << QByteArray() << 200
                                  << true;
    // Answered by the demo studio itself, as nothing is scripted for it; the three rows after it
    // use the same number with a scripted body.
    QTest::newRow("no member") << "13000000000" << QByteArray() << 200 << false;
    QTest::newRow("http 500") << "13000000000" << QByteArray("oops") << 500 << false;
    QTest::newRow("json array") << "13000000000" << QByteArray("[1,2]") << 200 << false;
    // The code is the number 1 and not the string "1", so the answer doesn't count as a success
    // even though it holds member data.
    QTest::newRow("code as number")
        << "13000000000"
        << QByteArray(R"({"code":1,"result":{"memberdata":{"address":"x","provinceid":"440000"}}})") << 200
        << false;
}

void TestSettingEmsDialog::lookup() {
    QFETCH(QString, phone);
    QFETCH(QByteArray, scripted);
    QFETCH(int, status);
    QFETCH(bool, fills);
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    // The form is given a province, a street and a name beforehand, so both an unwanted change and
    // a wanted one can be seen.
    choose(w, "combProv", "浙江省", "combCity");
    edit(w, "lineEdit_address")->setText("原地址");
    edit(w, "lineEdit_receiver")->setText("陈静");
    if (!scripted.isEmpty()) {
        Reply reply = status == 200 ? Reply::text(scripted) : Reply::httpError(status, scripted);
        m_service->server().script("order", "xpselect_member", reply);
    }
    // An empty phone asks nothing.
    emit edit(w, "lineEdit_photonumber")->editingFinished();
    // setText doesn't emit editingFinished, so the end of typing is signalled by hand. The single
    // request counted afterwards stands for this number; the empty field before it added none.
    edit(w, "lineEdit_photonumber")->setText(phone);
    emit edit(w, "lineEdit_photonumber")->editingFinished();
    QTRY_COMPARE(m_service->server().requests("xpselect_member").size(), 1);
    QVERIFY(settled(w));
    const standin::Request r = m_service->last("xpselect_member");
    QCOMPARE(r.fieldNames(),
             (QStringList{"token", "order_photo_id", "shopid", "companyid", "order_sample_infoid", "phone"}));
    QCOMPARE(r.field("phone"), phone);
    // A lookup is only a help in filling the form, so its failures stay silent, even an HTTP 500.
    QCOMPARE(m_boxes->count(), 0);
    // The name typed by the user stays in each case, also when a member is found.
    QCOMPARE(edit(w, "lineEdit_receiver")->text(), QString("陈静"));
    if (!fills) {
        QCOMPARE(edit(w, "lineEdit_address")->text(), QString("原地址"));
        QCOMPARE(combo(w, "combProv")->currentText(), QString("浙江省"));
        // The city list must still belong to 浙江省; a list emptied or exchanged by a failed lookup
        // would show here.
        QCOMPARE(combo(w, "combCity")->itemText(1), QString("杭州市"));
        return;
    }
    QCOMPARE(edit(w, "lineEdit_address")->text(), QString("科技园南路 18 号"));
    QCOMPARE(combo(w, "combProv")->currentText(), QString("广东省"));
    QCOMPARE(combo(w, "combCity")->currentText(), QString("深圳市"));
    QCOMPARE(combo(w, "combRegi")->currentText(), QString("南山区"));
    // The pickers' ids go out with the save, and the lookup asked for no list.
    QCOMPARE(m_service->server().requests("get_citys").size(), 1);
    QCOMPARE(m_service->server().requests("get_citys2").size(), 0);
    // Saves without touching a picker, so the ids sent must be those the lookup put there: 440000,
    // 440300 and 440305.
    QTest::mouseClick(w->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(m_service->server().requests("add_orderaddress_post").size(), 1);
    const standin::Request save = m_service->last("add_orderaddress_post");
    QCOMPARE(save.field("provinceid"), QString("440000"));
    QCOMPARE(save.field("cityid"), QString("440300"));
    QCOMPARE(save.field("countyid"), QString("440305"));
}

void TestSettingEmsDialog::lateLookupOfEarlierNumber_data() {
    QTest::addColumn<QString>("laterNumber");  // empty: the field keeps the number asked
    QTest::addColumn<bool>("lookedUp");        // the later number's editing has finished
    // The rows cover the three states of the field when the answer comes: another number already
    // looked up, another number half typed, and the same number. The last one shows that the held
    // answer does fill the form when it still fits.
    QTest::newRow("number changed and looked up meanwhile") << "13000000000" << true;
    QTest::newRow("number being retyped") << "1390000" << false;
    QTest::newRow("same number") << "" << false;
}

// The member found for a number fills the form only while that number is in the field:
// an answer held until the user typed another number (looked up or still being typed),
// a name and an address changes nothing, and the save sends what was typed.
void TestSettingEmsDialog::lateLookupOfEarlierNumber() {
    QFETCH(QString, laterNumber);
    QFETCH(bool, lookedUp);
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    choose(w, "combProv", "浙江省", "combCity");
    choose(w, "combCity", "杭州市", "combRegi");
    // Inside the member, areaid is the id of one district. The answer uses the same key beside the
    // member for the whole district list.
    const QJsonObject member{{"address", "科技园南路 18 号"},
                             {"provinceid", "440000"},
                             {"cityid", "440300"},
                             {"areaid", "440305"},
                             {"provincename", "广东省"},
                             {"cityname", "深圳市"},
                             {"areaname", "南山区"}};
    const QJsonArray cities{QJsonObject{{"id", "440300"}, {"areaname", "深圳市"}}};
    const QJsonArray districts{QJsonObject{{"id", "440305"}, {"areaname", "南山区"}}};
    // The reply waits for release("member") instead of a delay, so the typing below surely comes
    // before it, however slow the machine.
    m_service->server().script(
        "order", "xpselect_member",
        Reply::ok({{"result", QJsonObject{{"memberdata", member}, {"citys", cities}, {"areaid", districts}}}})
            .heldUntil("member"));
    QLineEdit* phone = edit(w, "lineEdit_photonumber");
    phone->setText("13800001111");
    emit phone->editingFinished();
    // The request has to be on its way with the first number before the field is changed.
    QTRY_COMPARE(m_service->server().requests("xpselect_member").size(), 1);
    // Only the text changes here, as while the user is typing; without editingFinished no second
    // lookup starts.
    if (!laterNumber.isEmpty())
        phone->setText(laterNumber);
    if (lookedUp) {
        // The later number is looked up with the first answer still held. No further reply is
        // scripted, and the demo studio knows no member by this number, so that lookup leaves the
        // form alone.
        emit phone->editingFinished();
        QTRY_COMPARE(m_service->server().requests("xpselect_member").size(), 2);
        QCOMPARE(m_service->last("xpselect_member").field("phone"), laterNumber);
    }
    // Typed before the release, so an outdated answer would overwrite the address and be noticed.
    edit(w, "lineEdit_receiver")->setText("陈静");
    edit(w, "lineEdit_address")->setText("文一路 1 号");
    m_service->server().release("member");
    // Waits for the held answer to be handled; comparing earlier would pass even if it were about
    // to change the form.
    QVERIFY(settled(w));

    // The answer counts only when the field still holds the number that was asked for.
    const bool applied = laterNumber.isEmpty();
    QCOMPARE(edit(w, "lineEdit_address")->text(),
             applied ? QString("科技园南路 18 号") : QString("文一路 1 号"));
    QCOMPARE(combo(w, "combProv")->currentText(), applied ? QString("广东省") : QString("浙江省"));
    QCOMPARE(combo(w, "combCity")->currentText(), applied ? QString("深圳市") : QString("杭州市"));
    QCOMPARE(edit(w, "lineEdit_receiver")->text(), QString("陈静"));
    QCOMPARE(m_boxes->count(), 0);
    // The form could look right while the ids behind the pickers are already the member's, so the
    // saved fields are checked as well.
    QTest::mouseClick(w->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_COMPARE(m_service->server().requests("add_orderaddress_post").size(), 1);
    const standin::Request save = m_service->last("add_orderaddress_post");
    // With "1390000" the half-typed number is sent as it stands; the save doesn't check the length
    // of a phone number.
    QCOMPARE(save.field("phone"), applied ? QString("13800001111") : laterNumber);
    QCOMPARE(save.field("address"), applied ? QString("科技园南路 18 号") : QString("文一路 1 号"));
    QCOMPARE(save.field("provinceid"), applied ? QString("440000") : QString("330000"));
    QCOMPARE(save.field("cityid"), applied ? QString("440300") : QString("330100"));
}

void TestSettingEmsDialog::oneSavePerClick() {
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    edit(w, "lineEdit_receiver")->setText("张三");
    edit(w, "lineEdit_photonumber")->setText("13800001111");
    choose(w, "combProv", "浙江省", "combCity");
    choose(w, "combCity", "杭州市", "combRegi");
    QPushButton* confirm = w->findChild<QPushButton*>("confirmButton");
    // A refused save gives the button back; the next click, passing twice, sends once.
    m_service->server().script("Order", "add_orderaddress_post", Reply::fail("电话格式不正确").delayed(200));
    // The refusal is delayed by 200 ms, so the button can be seen disabled and the second click
    // falls while the save is still under way.
    QTest::mouseClick(confirm, Qt::LeftButton);
    QVERIFY(!confirm->isEnabled());
    QTest::mouseClick(confirm, Qt::LeftButton);
    // The button comes back only with the answer, so this wait also covers the message checked
    // next.
    QTRY_VERIFY(confirm->isEnabled());
    QCOMPARE(m_boxes->texts(), QStringList{"提交快递信息错误：电话格式不正确"});
    QVERIFY(w->isVisible());
    // After a refusal the entries stay, so the user can correct them and save again.
    QCOMPARE(edit(w, "lineEdit_receiver")->text(), QString("张三"));
    m_service->server().script("Order", "add_orderaddress_post",
                               Reply::ok({{"message", "添加成功"}}).delayed(300));
    // Two mouse clicks and a click() from code, which a disabled button ignores as well. The delay
    // of 300 ms keeps the dialog, and with it the button, alive until all three are through.
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTest::mouseClick(confirm, Qt::LeftButton);
    confirm->click();
    QTRY_VERIFY(!w);
    // Five clicks in all make two requests: the refused save and the one that succeeded.
    QCOMPARE(m_service->server().requests("add_orderaddress_post").size(), 2);
}

void TestSettingEmsDialog::successSignalsThenBoxThenCloses() {
    QPointer<SettingEMSDialog> w = open();
    QVERIFY(w);
    QStringList events;
    // Signal and box write into the same list, so their order can be compared and not only that
    // both occurred.
    connect(w.data(), &SettingEMSDialog::submitsuccess, this, [&events]() { events << "submitsuccess"; });
    // The hook answers the box at once, so the save runs on without a user. It refers to local
    // variables, so the dialog has to finish before this test returns, which the wait for the null
    // pointer ensures.
    MsgBox::setHook([&](const MsgBox::Shown& s) {
        // Records whether the dialog was still on screen at the moment of the box; by the end of
        // the test it is gone and could not be asked.
        events << QString("box %1|%2|%3").arg(s.title, s.text).arg(w && w->isVisible() ? "open" : "closed");
        return QMessageBox::Ok;
    });
    edit(w, "lineEdit_receiver")->setText("张三");
    edit(w, "lineEdit_photonumber")->setText("13800001111");
    choose(w, "combProv", "北京市", "combCity");
    choose(w, "combCity", "北京市", "combRegi");
    QTest::mouseClick(w->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    QTRY_VERIFY(!w);
    // The empty part between "box " and the first bar is the title, which a success leaves blank.
    // "open" shows that the dialog closes only after the box has been answered.
    QCOMPARE(events, (QStringList{"submitsuccess", "box |添加成功|open"}));
}

QTEST_MAIN(TestSettingEmsDialog)
#include "tst_settingemsdialog.moc"
