// The dialog "快递信息": one express recipient address of the open order, new or
// edited, with the province, city and district pickers filled from the web service
// and a member lookup by phone number that pre-fills the address.
#pragma once

#include "currentreply.h"
#include "expressaddress.h"

#include <QDialog>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

namespace Ui {
class SettingEMSDialog;
}

class SettingEMSDialog : public QDialog {
    Q_OBJECT

public:
    explicit SettingEMSDialog(QWidget* parent = nullptr);
    ~SettingEMSDialog() override;

    // The address to edit, set by the caller before fillForm; a non-empty id other
    // than "0" makes the save an edit. The three area ids carry the cascade's state:
    // the ids whose child lists are asked for and the entry each list makes current.
    QString id;
    QString name;
    QString phone;
    QString postcode;
    QString provinceid;
    QString cityid;
    QString countyid;
    QString address;

    // Shows the address handed in and asks for its cities and districts.
    void fillForm();

signals:
    // The web service has accepted a save.
    void submitsuccess();

private slots:
    void queryInfoCallBack(QNetworkReply* reply);
    void queryPostInfoCallBack(QNetworkReply* reply);
    void on_confirmButton_clicked();
    void getPhoneExpressInfo(QNetworkReply* reply);
    void selectProvAction(QString provName);
    void selectCityAction(QString cityName);
    void httpCityInfo(QJsonObject obj);
    void httpRegionInfo(QJsonObject obj);
    void phoneLineQEditfocusOutEvent();
    void getCitys();
    void getDistricts();

private:
    void postQueryInfo();
    void postInfo();
    void getPhoneExpressInfoReq();
    void initForm();
    // Posts a form through the dialog's manager; the reply goes to the slot.
    void post(const QString& url, const FormBody& body, const char* urlLabel, const char* bodyLabel,
              void (SettingEMSDialog::*slot)(QNetworkReply*));
    // The save's refusal text, empty when the entries may be sent.
    QString saveRefusal() const;

    Ui::SettingEMSDialog* ui;
    AreaMap provinceMap;
    AreaMap cityMap;
    AreaMap districtMap;
    // A city or district list is applied only while it answers the latest request of
    // its kind, so a late reply of an earlier choice never replaces the list of the
    // current one.
    CurrentReply m_cityList;
    CurrentReply m_districtList;
    // The member lookup: its answer fills the form only while the field holds the
    // number asked, and a later lookup supersedes it.
    CurrentReply m_memberLookup;
    // An edited address asks for its districts once its cities are shown, since the
    // city reply empties the district picker.
    bool m_districtsAfterCities = false;
};
