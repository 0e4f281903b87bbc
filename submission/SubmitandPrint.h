// The submit dialog "提交打印": the order's dates, review and product choices, photo
// counts, amounts and delivery choice, filled from the order's details on the web
// service and locked for an order that is already locked. The capacity calendars and
// the date picker it opens change its review and delivery dates.
#pragma once

#include "Calendar/timeschedule.h"
#include "currentreply.h"
#include "submission/submitbody.h"
#include "submission/submitrun.h"

#include <QDialog>
#include <QJsonObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

class QAbstractButton;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class ScheduleDialog;

namespace Ui {
class SubmitandPrint;
}

// How far the form's submits have come.
namespace SubmitStage {
enum Value : int {
    Load = 0,         // nothing submitted yet: the order detail fills the form
    AfterSubmit = 1,  // the service took a submit; its run fetches the sheet
};
}  // namespace SubmitStage

class SubmitandPrint : public QDialog {
    Q_OBJECT

public:
    explicit SubmitandPrint(QWidget* parent = nullptr);
    ~SubmitandPrint() override;

    // The order detail: posted at construction; the reply fills the form (stage Load),
    // all but what the user has changed meanwhile: typed counts and amounts, chosen dates,
    // the consultant, ticks and choices stand as the user left them, and are what a
    // submit sends.
    void postQueryOrderInfo();
    // Fills the selection consultant list from the order-detail reply.
    void loadSelectorList(const QJsonObject& reply);
    // Disables every input but the two print options and the two bottom buttons when
    // the order is locked; does nothing otherwise.
    void lockForm();

    // The names of the order's products whose count is "0", run together.
    QString zeroCountProductNames() const;
    // The form and the kept values as the submits send them.
    SubmitBody::Values submitValues() const;
    // Checks the form and starts the selection submit (a SubmitRun); a failed check shows
    // its warning, sends nothing and ends the submit.
    void postSecondSumInfo();
    // The entry checks of a submit of an unlocked order, in order: the products with
    // count 0, then the review buttons showing only " :00" are cleared, then the counts
    // the shop asks for. A failing check shows its warning and gives false.
    bool passesEntryChecks();
    // Whether a submit is under way: from the press of 提交选片结果 or 快递单 (the address
    // query included) until the flow ends; neither button starts another meanwhile, nor
    // does any form while the run of another, closed, form is still under way.
    bool isSubmitting() const { return m_submitting; }

    // Receivers of the capacity calendars' choices and of the micro-video date picker.
    void on_newFetchDate(TimeSchedule sche);
    void selQujianSchedule(TimeSchedule sche);
    void selKanbanSchedule(TimeSchedule sche);
    void selKanjingxiuSchedule(TimeSchedule sche);
    void on_wyxDateSelected(QString date);

    // The shop rule "is_two_buy": "1" shows 当消金额 and 复购金额.
    QString isTwoBuy = QStringLiteral("0");
    int stage = SubmitStage::Load;

    // Taken once when the dialog is built.
    int rawPhotoCount = 0;             // photos of the raw album
    QString finishedNames;             // names of the finished photos, joined by ","
    QString rejectedFileNames;         // lower-cased ".jpg" names in the rejected folder that no
                                       // product uses, joined by ","
    int finishedCount = 0;             // photos of the finished album
    int rejectedCount = 0;             // photos of the rejected album
    int finishedAndRejectedCount = 0;  // finishedCount plus the ".jpg" names in the rejected folder
    int finishedFileCount = 0;         // ".jpg" files of the finished folder

    // The kept dates and slots (delivery, layout review, retouch review).
    QString currentDateTxt, currentTimeTxt, currentTimeID;
    QString kanbanDateTxt, kanbanTimeTxt, kanbanTimeID;
    QString kanjingxiuDateTxt, kanjingxiuTimeTxt, kanjingxiuTimeID;
    // Earliest and latest retouch-review day, seconds since 1970-01-01 UTC, and the
    // order's message for a day outside them.
    qint64 minKjxts = 0;
    qint64 maxKjxts = 0;
    QString kjxMsg;
    // The capacity calendar opened last; it deletes itself when closed.
    QPointer<ScheduleDialog> scheduleDialog;

    // The consultants of comboBox_xps and their ids, index for index ("请选择" is "0").
    QStringList selectorNames;
    QStringList selectorIds;
    // The shop rule "iswyx": "1" makes the micro-video date mandatory.
    QString isWyx = QStringLiteral("0");
    // The ready-made sheet HTML a submit reply may bring.
    QString samepleresulthtml;

signals:
    // A submit started from this form has locked the order (told while the form is
    // open; afterwards only its run tells it).
    void sendSetLocked();
    // Files of the rejected folder were removed after a submit: the rejected album no
    // longer holds them. Told while the form is open, as sendSetLocked().
    void rejectedPhotosRemoved();
    // A submit's request is leaving: from here its steps are run's, which finishes them
    // whether the form stays open or not. The receiver may adopt the run (setParent) so
    // it lives as long as the order's window; unadopted, it goes with the form.
    void submitStarted(SubmitRun* run);
    // The delivery setting changed products to express or self pick-up.
    void deliveryChanged();

private slots:
    void queryOrderInfoCallBack(QNetworkReply* reply);

    void on_pushButton_2_clicked();
    void postQueryEmsInfo();
    void queryInfoEmsCallBack(QNetworkReply* reply);

    void on_pushButton_fetchDate_clicked();
    void on_pushButton_checkBoardDate_clicked();
    void on_pushButton_preciseRepairDate_clicked();
    void on_pb_wyxdate_clicked();

    // The delivery choice and the "快递单" flow: the order's address, then the express
    // submit, or for a locked order the express-fee sheet alone (a SubmitRun).
    void on_radioButton_isEMS_clicked();
    void on_radioButton_clicked();
    void on_pushButtonEMS_clicked();
    void postQueryPartEmsInfo();
    void queryInfoPartEmsCallBack(QNetworkReply* reply);
    void postPrintEmsInfo();

private:
    void initSizes();
    void hideShopRows();
    void loadOrder(const QJsonObject& reply, qint64 editFahuo, qint64 editKanban, qint64 editKanjingxiu);
    void loadReviewDate(const QJsonObject& order, const char* dateKey, const char* areaKey, qint64 editFlag,
                        QString& date, QString& caption, QString& id, QPushButton* button);
    void openSchedule(const QString& monthUrl, const QString& dayUrl, const QString& date,
                      const QString& caption, const QString& id, const QString& capacityCaption,
                      void (SubmitandPrint::*receiver)(TimeSchedule), bool minimumSize);
    void closeSchedule();
    void restoreIdle();
    // Posts a body through the thread's manager (kept as manager); the reply, the
    // dialog's child, goes to the slot.
    QNetworkReply* post(const QString& url, const FormBody& body, const char* urlLabel, const char* bodyLabel,
                        void (SubmitandPrint::*slot)(QNetworkReply*));
    // The same without a receiver: the caller hands the reply on.
    QNetworkReply* send(const QString& url, const FormBody& body, const char* urlLabel,
                        const char* bodyLabel);
    // Remembers every input the user changes from now on (typing, clicking, choosing);
    // the dates chosen in the calendars and the picker are marked by their receivers.
    void trackUserEdits();
    bool userEdited(const QObject* input) const { return m_userEdited.contains(input); }
    // Fills a field from the order detail unless the user has typed in it.
    void fill(QLineEdit* field, const QString& value);
    // Whether the user has clicked any button of a group.
    bool userEditedAny(const QList<QAbstractButton*>& group) const;
    // The entry checks of a submit of an unlocked order, then postSecondSumInfo.
    void checkAndSubmit();
    // Ends the submit flow: title "提交打印", 提交选片结果 enabled again.
    void endSubmit();
    // A press while the run of another form is still under way starts nothing: a box
    // says so and true is returned.
    bool refusedWhileAnotherRuns();
    // Hands the submit over to a run of this kind with this body and follows it while
    // the form is open: its answer sets stage and samepleresulthtml, its lock locks the
    // form, its end closes the form (done) or ends the submit (failed).
    void startRun(SubmitRun::Kind kind, const FormBody& body);
    // What the sheet takes from the form now; handed to the run while it is under way
    // whenever one of them changes.
    SubmitRun::SheetOptions sheetOptions() const;
    void updateRunOptions();

    // The order-address reply of a submit: a failed reply, or an order without an
    // express address ("请输入快递信息", then the address editor opens), ends the submit;
    // true when the order has an address and the submit goes on.
    bool takeAddressReply(QNetworkReply* reply);

    Ui::SubmitandPrint* ui;
    // The manager of the latest request, the thread's: every request goes through it,
    // and each reply is the dialog's until it has been handled.
    QPointer<QNetworkAccessManager> manager;
    bool m_submitting = false;
    // The run of the latest submit, while it lives.
    QPointer<SubmitRun> m_run;
    // The order detail asked to fill the form; it answers only while the open order is
    // the one asked about.
    CurrentReply m_load;
    // The inputs the user has changed since the dialog was built.
    QSet<const QObject*> m_userEdited;
};
