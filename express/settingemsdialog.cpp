/*
 * Edits or creates one recipient address through a form whose province, city and district pickers
 * depend on one another. The constructor asks for the provinces; a user's choice, or fillForm for
 * an address handed in, leads to a request for the next list, and the reply refills its picker and
 * makes the entry of the stored id current. A phone number typed in starts a member lookup that
 * replaces the address, the ids and the two lower lists at once. The maps from id to name are kept
 * beside the pickers because saving turns the shown names back into ids.
 */
#include "settingemsdialog.h"

#include "config.h"
#include "expressui.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "ui_settingemsdialog.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>

namespace {

// Sits at index 0 of each picker; saveRefusal and postInfo read index 0 as "nothing chosen", so it
// must stay the first entry.
const QString kChoose = QStringLiteral("请选择");

// Adding the first entry to an empty box makes it current, so a reset also takes back the earlier
// choice.
void resetPicker(QComboBox* box) {
    box->clear();
    box->addItem(kChoose);
}

// Refills a picker with "请选择" and the list's names in order.
void fillPicker(QComboBox* box, const QList<AreaEntry>& areas) {
    resetPicker(box);
    for (const AreaEntry& e : areas)
        box->addItem(e.areaname);
}

// Makes the entry of this name current; a name the picker does not hold changes nothing.
void makeCurrent(QComboBox* box, const QString& name) {
    // The match is on the whole text and case-sensitive, and the first hit wins; findText gives -1
    // when there is none.
    const int index = box->findText(name);
    if (index >= 0)
        box->setCurrentIndex(index);
}

void warn(const QString& text) {
    MsgBox::information(nullptr, QStringLiteral("警告"), text, QMessageBox::Yes, QMessageBox::Yes);
}

}  // namespace

SettingEMSDialog::SettingEMSDialog(QWidget* parent) : QDialog(parent), ui(new Ui::SettingEMSDialog) {
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("快递信息"));
    // The reply is delivered by the event loop, after this constructor has returned, so the picker
    // reset in initForm cannot wipe the provinces it brings.
    postQueryInfo();
    connect(ui->lineEdit_photonumber, &QLineEdit::editingFinished, this,
            &SettingEMSDialog::phoneLineQEditfocusOutEvent);
    initForm();
}

SettingEMSDialog::~SettingEMSDialog() {
    // The struct is owned here; the widgets it points to are children of the dialog and go with
    // it.
    delete ui;
}

void SettingEMSDialog::initForm() {
    // The two hidden number fields are still sent by postInfo, as "mmail" and "wmail".
    ui->label_6->hide();
    ui->lineEdit_photonumber_2->hide();
    ui->label_7->hide();
    ui->lineEdit_photonumber_3->hide();
    resetPicker(ui->combProv);
    resetPicker(ui->combCity);
    resetPicker(ui->combRegi);
    // textActivated reports choices of the user, not changes made by code. With a signal such as
    // currentIndexChanged, refilling a picker or calling makeCurrent would run the slots below and
    // clear the very ids being shown.
    connect(ui->combProv, &QComboBox::textActivated, this, &SettingEMSDialog::selectProvAction);
    connect(ui->combCity, &QComboBox::textActivated, this, &SettingEMSDialog::selectCityAction);
}

void SettingEMSDialog::post(const QString& url, const FormBody& body, const char* urlLabel,
                            const char* bodyLabel, void (SettingEMSDialog::*slot)(QNetworkReply*)) {
    QNetworkReply* reply = Net::postForm(this, url, body, urlLabel, bodyLabel);
    // With the dialog as context object the connection ends when the dialog is destroyed, so the
    // slot never runs on a deleted one.
    connect(reply, &QNetworkReply::finished, this, [this, slot, reply]() { (this->*slot)(reply); });
}

void SettingEMSDialog::postQueryInfo() {
    post(Config::urlGetOrderAddress, ExpressData::orderAddressFields(),
         "req ems url:", "req ems paras:", &SettingEMSDialog::queryInfoCallBack);
}

void SettingEMSDialog::queryInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    // After a failure the province picker keeps its single entry "请选择", so saveRefusal turns down
    // any save.
    if (ReplyCheck::check(reply, QStringLiteral("查询快递信息错误："), &obj) != ReplyCheck::Ok)
        return;
    qCDebug(lcExpress).noquote() << "ems:" << QJsonDocument(obj).toJson(QJsonDocument::Indented);
    const QList<AreaEntry> provinces = ExpressData::readAreas(obj.value(QStringLiteral("provinces")));
    provinceMap = ExpressData::areaMap(provinces);
    fillPicker(ui->combProv, provinces);
    // provinceid is read when the reply arrives, not when it was asked for, so an id set after
    // construction by the caller or by a member lookup is still picked.
    if (!provinceid.isEmpty() && provinceMap.contains(provinceid))
        makeCurrent(ui->combProv, provinceMap.value(provinceid));
}

void SettingEMSDialog::fillForm() {
    // An id of "0" still fills the texts here, although postInfo then saves the address as a new
    // one.
    if (!id.isEmpty()) {
        ui->lineEdit_receiver->setText(name);
        ui->lineEdit_photonumber->setText(phone);
        ui->lineEdit_postcode->setText(postcode);
        ui->lineEdit_address->setText(address);
    }
    // With province "5" and city "12", only the cities are requested now; httpCityInfo selects
    // "12", sees the flag and requests the districts, and httpRegionInfo selects countyid. Asking
    // for both at once would let the city reply discard the districts. With a city but no province
    // there is no city reply to wait for, so the districts are requested directly.
    const bool cities = ExpressData::isAreaSet(provinceid);
    const bool districts = ExpressData::isAreaSet(cityid);
    if (cities) {
        m_districtsAfterCities = districts;
        getCitys();
    } else if (districts) {
        getDistricts();
    }
}

void SettingEMSDialog::getCitys() {
    // The number taken here travels with the callback, which lets the reply be compared with the
    // latest request when it arrives.
    const quint64 request = m_cityList.begin();
    FormBody body;
    body.add("provinceid", provinceid);
    qCDebug(lcExpress).noquote() << "query city Url:" << FormBody::masked(Config::urlGetCitys);
    qCDebug(lcExpress).noquote() << "query city Paras:" << QString::fromUtf8(body.toByteArray());
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlGetCitys, body, false, this);
    connect(req, &HttpRequest::netSuccessInfo, this, [this, request](QJsonObject obj) {
        if (m_cityList.answers(request))
            httpCityInfo(obj);
    });
}

// Reads cityid at the time of the call, so callers set it first.
void SettingEMSDialog::getDistricts() {
    const quint64 request = m_districtList.begin();
    FormBody body;
    body.add("cityid", cityid);
    qCDebug(lcExpress).noquote() << "query region Url:" << FormBody::masked(Config::urlGetCitys2);
    qCDebug(lcExpress).noquote() << "query region Paras:" << QString::fromUtf8(body.toByteArray());
    HttpRequest* req = HttpRequest::startNetRequest(Config::urlGetCitys2, body, false, this);
    connect(req, &HttpRequest::netSuccessInfo, this, [this, request](QJsonObject obj) {
        if (m_districtList.answers(request))
            httpRegionInfo(obj);
    });
}

void SettingEMSDialog::selectProvAction(QString provName) {
    provinceid = ExpressData::areaIdByName(provinceMap, provName);
    // The lower ids go before the new request: httpCityInfo selects whatever cityid holds, and an
    // id left from the previous province would be looked up in the new list.
    cityid.clear();
    countyid.clear();
    m_districtsAfterCities = false;
    // Whatever city or district list is still on its way answers another choice.
    m_cityList.drop();
    m_districtList.drop();
    // cityMap and districtMap keep their old entries until the next lists arrive. Nothing reads
    // them meanwhile, since with "请选择" current postInfo refuses the city and sends an empty
    // district.
    resetPicker(ui->combCity);
    resetPicker(ui->combRegi);
    if (!provinceid.isEmpty())
        getCitys();
}

void SettingEMSDialog::selectCityAction(QString cityName) {
    cityid = ExpressData::areaIdByName(cityMap, cityName);
    countyid.clear();
    m_districtsAfterCities = false;
    // The province is unchanged, so a city list still on its way stays valid and only the district
    // request is dropped.
    m_districtList.drop();
    resetPicker(ui->combRegi);
    if (!cityid.isEmpty())
        getDistricts();
}

void SettingEMSDialog::httpCityInfo(QJsonObject obj) {
    if (!ReplyCheck::isSuccess(obj)) {
        // Otherwise the pending flag would make a later city list ask for districts on behalf of
        // this failed one.
        m_districtsAfterCities = false;
        warn(QStringLiteral("获取城市信息失败"));
        return;
    }
    const QList<AreaEntry> cities = ExpressData::readAreas(obj.value(QStringLiteral("data")));
    cityMap = ExpressData::areaMap(cities);
    // Districts shown or still expected belong to the city list being replaced.
    districtMap.clear();
    m_districtList.drop();
    fillPicker(ui->combCity, cities);
    if (!cityid.isEmpty())
        makeCurrent(ui->combCity, cityMap.value(cityid));
    resetPicker(ui->combRegi);
    if (m_districtsAfterCities) {
        // Cleared before the request so that one edited address asks for its districts once.
        m_districtsAfterCities = false;
        getDistricts();
    }
}

void SettingEMSDialog::httpRegionInfo(QJsonObject obj) {
    // The district picker and its map stay as they were; a save remains possible because the
    // district is optional.
    if (!ReplyCheck::isSuccess(obj)) {
        warn(QStringLiteral("获取城市信息失败"));
        return;
    }
    const QList<AreaEntry> districts = ExpressData::readAreas(obj.value(QStringLiteral("data")));
    districtMap = ExpressData::areaMap(districts);
    fillPicker(ui->combRegi, districts);
    if (!countyid.isEmpty())
        makeCurrent(ui->combRegi, districtMap.value(countyid));
}

// Runs on editingFinished, which setText does not emit, so the phone number filled in by fillForm
// starts no lookup by itself.
void SettingEMSDialog::phoneLineQEditfocusOutEvent() {
    if (!ui->lineEdit_photonumber->text().isEmpty())
        getPhoneExpressInfoReq();
}

void SettingEMSDialog::getPhoneExpressInfoReq() {
    // This local hides the member of the same name, which holds the number handed in by the
    // caller; the lookup needs the one now in the field.
    const QString phone = ui->lineEdit_photonumber->text();
    FormBody body = ExpressData::orderAddressFields();
    body.add("phone", phone);
    // The member found answers the number asked; once the field holds another number
    // the reply fills nothing in, so a late answer never replaces what the user typed.
    QNetworkReply* reply = Net::postForm(this, Config::urlXpSelectMember, body,
                                         "phone expressinfo url:", "phone expressinfo paras:");
    m_memberLookup.send(
        reply, this, [this, phone]() { return ui->lineEdit_photonumber->text() == phone; },
        [this](QNetworkReply* r) { getPhoneExpressInfo(r); });
}

void SettingEMSDialog::getPhoneExpressInfo(QNetworkReply* reply) {
    // A lookup that finds nothing is no error for the user: nothing is shown.
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    if (reading.outcome == ReplyCheck::NetworkError) {
        qCDebug(lcExpress) << "error" << reply->error();
        return;
    }
    if (reading.outcome != ReplyCheck::Ok)
        return;
    const QJsonObject& obj = reading.object;
    qCDebug(lcExpress).noquote() << "phone expressinfo:"
                                 << QJsonDocument(obj).toJson(QJsonDocument::Indented);
    // A missing object reads as an empty one, so a successful reply without member data empties
    // the address and leaves the city and district pickers at "请选择".
    const QJsonObject result = obj.value(QStringLiteral("result")).toObject();
    const QJsonObject member = result.value(QStringLiteral("memberdata")).toObject();
    auto text = [&member](const char* key) { return member.value(QLatin1String(key)).toString(); };

    ui->lineEdit_address->setText(text("address"));
    provinceid = text("provinceid");
    cityid = text("cityid");
    countyid = text("areaid");
    // The member's lists replace whatever city or district list is still on its way.
    m_districtsAfterCities = false;
    m_cityList.drop();
    m_districtList.drop();

    // The province list is not part of this reply, so the name is searched among the provinces
    // already loaded. If they arrive later, queryInfoCallBack selects the entry through the
    // provinceid stored above.
    if (ExpressData::isAreaSet(provinceid))
        makeCurrent(ui->combProv, text("provincename"));
    else
        ui->combProv->setCurrentIndex(0);
    const QList<AreaEntry> cities = ExpressData::readAreas(result.value(QStringLiteral("citys")));
    cityMap = ExpressData::areaMap(cities);
    fillPicker(ui->combCity, cities);
    // The key "areaid" occurs twice: inside "memberdata" it is the district's id, here beside
    // "citys" it is the list of districts.
    const QList<AreaEntry> districts = ExpressData::readAreas(result.value(QStringLiteral("areaid")));
    districtMap = ExpressData::areaMap(districts);
    fillPicker(ui->combRegi, districts);
    if (ExpressData::isAreaSet(cityid))
        makeCurrent(ui->combCity, text("cityname"));
    if (ExpressData::isAreaSet(countyid))
        makeCurrent(ui->combRegi, text("areaname"));
}

// setupUi connects this slot through its name, so renaming the slot or the button breaks the link.
void SettingEMSDialog::on_confirmButton_clicked() {
    postInfo();
}

// The first entry that fails decides the text. District, postcode and address are not checked and
// may be sent empty.
QString SettingEMSDialog::saveRefusal() const {
    if (ui->lineEdit_receiver->text().isEmpty())
        return QStringLiteral("请填写收件人姓名!");
    if (ui->lineEdit_photonumber->text().isEmpty())
        return QStringLiteral(" 请填写收件人联系方式！");
    // Covers both index 0, "请选择", and -1, a picker without a current entry.
    if (ui->combProv->currentIndex() <= 0)
        return QStringLiteral(" 请选择省！");
    if (ui->combCity->currentIndex() <= 0)
        return QStringLiteral(" 请选择市！");
    return QString();
}

void SettingEMSDialog::postInfo() {
    const QString refusal = saveRefusal();
    if (!refusal.isEmpty()) {
        warn(refusal);
        return;
    }
    const bool edit = ExpressData::isAreaSet(id);
    FormBody body = ExpressData::orderAddressFields();
    // The area ids come from the names shown in the pickers, not from the id members, so what is
    // saved is what the user sees.
    body.add("name", ui->lineEdit_receiver->text())
        .add("phone", ui->lineEdit_photonumber->text())
        .add("postcode", ui->lineEdit_postcode->text())
        .add("address", ui->lineEdit_address->text())
        .add("mmail", ui->lineEdit_photonumber_2->text())
        .add("wmail", ui->lineEdit_photonumber_3->text())
        .add("provinceid", ExpressData::areaIdByName(provinceMap, ui->combProv->currentText()))
        .add("cityid", ExpressData::areaIdByName(cityMap, ui->combCity->currentText()))
        .add("countyid", ui->combRegi->currentIndex() > 0
                             ? ExpressData::areaIdByName(districtMap, ui->combRegi->currentText())
                             : QString());
    if (edit)
        body.add("id", id).add("datatype", "1");
    // One click, one address: the button waits for this save's reply.
    ui->confirmButton->setEnabled(false);
    post(edit ? Config::urlEditOrderAddressPost : Config::urlAddOrderAddressPost, body,
         "post ems url:", "post ems paras:", &SettingEMSDialog::queryPostInfoCallBack);
}

void SettingEMSDialog::queryPostInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("提交快递信息错误："), &obj) != ReplyCheck::Ok) {
        // Enabled again only after a failure, to allow another try; after a success the dialog
        // closes with the button still disabled.
        ui->confirmButton->setEnabled(true);
        return;
    }
    emit submitsuccess();
    MsgBox::show(nullptr, QMessageBox::NoIcon, QString(), obj.value(QStringLiteral("message")).toString(),
                 QMessageBox::Ok, QMessageBox::Ok);
    close();
}
