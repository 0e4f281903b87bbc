// A submit of the open order from the moment its request leaves the submit form: the
// service's answer, the rejected photos removed when asked, the order locked, the
// order's sheet fetched and opened. These steps belong to the submit, not to its form:
// the form may be closed at any point meanwhile and the run still finishes them, so the
// service, the order's folder and the workspace never disagree about a submit.
//
// The form starts a run and follows it while it is open (title, buttons, its own lock);
// the products panel the form was opened from adopts the run (submitStarted) and hears
// the lock and the removal through the form while it is open, from the run itself once
// the form has closed. A run lives until it has ended and its last request has been
// answered, then deletes itself; it goes with its owner, and it acts only while the
// order it was started for is the open one. Its owner never goes while it is out: the
// workspace refuses to close until every run has had its last answer.
#pragma once

#include "formbody.h"
#include "httprequest.h"
#include "submission/submitproof.h"

#include <QJsonObject>
#include <QObject>
#include <QString>

class QNetworkReply;
class QWidget;
class WebViewWindow;

class SubmitRun : public QObject {
    Q_OBJECT

public:
    enum class Kind {
        // 提交选片结果: the submit, then the order detail and the production sheet.
        Selection,
        // 快递单: the express submit, then the express data and the express-fee sheet.
        Express,
        // 快递单 of an order locked before: the express data and its sheet, no submit.
        ExpressSheetOnly,
    };

    // What the sheet takes from the form. The form hands it over at the start and again
    // whenever it changes while the form is open; a closed form's last values stand.
    struct SheetOptions {
        bool printThumbnails = false;    // 是否打印缩略图片
        bool printFinishedArea = false;  // 是否打印成品区域
        QString urgentDate;              // the urgent date the form shows
        // 是否删除汰片: whether a selection submit of an unlocked order empties the
        // rejected folder (the express run asks instead).
        bool removeRejected = false;
    };

    // A run of this kind with this submit body (unused by ExpressSheetOnly), not yet
    // started and without owner.
    SubmitRun(Kind kind, const FormBody& body, const SheetOptions& options);
    ~SubmitRun() override;

    // Sends the first request (the order search, then the submit); an ExpressSheetOnly run
    // locks the order at once.
    void start();
    void setSheetOptions(const SheetOptions& options) { m_options = options; }

    Kind kind() const { return m_kind; }
    // Between start() and ended().
    bool isUnderWay() const { return m_started && !m_ended; }
    // Whether any run is under way now: a second submit of the order must wait for it.
    static bool anyUnderWay();
    // Whether any run is under way or still waits for its last answer (the log of a
    // removal): the workspace, whose products panel owns the runs, waits for it.
    static bool anyOut();
    // While a run is under way (or, with untilLastAnswer, out): the box
    // "正在提交选片结果，请稍候" and true; else false.
    static bool refusedWhileUnderWay(QWidget* parent, bool untilLastAnswer = false);

signals:
    // The service took the submit; html is the ready-made sheet it brought, if any.
    void submitted(const QString& samepleresulthtml);
    // The submit left whole but its answer was lost on the way back: whether the service
    // holds it is not known, and the run asks the service for the order's record.
    void outcomeUnknown();
    // The order is locked now (Config::isLocked is set).
    void sendSetLocked();
    // Files of the rejected folder were removed: the rejected album no longer holds them.
    void rejectedPhotosRemoved();
    // The run is over: done, the sheet is open (for an express order without products,
    // its notice was shown instead); otherwise a box has told why it stopped, and the
    // service may hold the submit already (submitted() said so): a new press submits again.
    void ended(bool done);

private:
    // Posts through the run's own manager; handler gets the reply while the run's order
    // is still the open one, else the reply is released and the run stops.
    QNetworkReply* post(const QString& url, const FormBody& body, const char* urlLabel, const char* bodyLabel,
                        void (SubmitRun::*handler)(QNetworkReply*));
    void replied(QNetworkReply* reply, void (SubmitRun::*handler)(QNetworkReply*));

    // The submit of this run's kind. It leaves right after the order search has told the
    // order's marks (or failed to: the submit goes all the same), or at once when a lost
    // answer could not be judged anyway (the order locked before, no order number).
    void submit();
    void marksBeforeCallBack(QNetworkReply* reply);
    // Posts the submit and notes when its body has left whole.
    void postSubmit(const char* urlLabel, const char* bodyLabel, void (SubmitRun::*handler)(QNetworkReply*));
    // A submit that left whole and got no answer (no HTTP answer, or a gateway's saying
    // the service's answer was lost): the service may hold it.
    bool answerLost(QNetworkReply* reply) const;
    // The order search by the order's number tells the order's marks now: the submit is
    // taken as done only when they show this submit (SubmitProof), never by the lock.
    void askOrderRecord(QNetworkReply* lost);
    void orderRecordCallBack(QNetworkReply* reply);
    // The service holds the submit: the rest of the run as after its answer.
    void takeSubmit(const QJsonObject& answer);
    // The selection submit's answer, then the order detail's.
    void queryPostSecondSumCallBack(QNetworkReply* reply);
    void postQueryOrderInfo();
    void queryOrderInfoCallBack(QNetworkReply* reply);
    // The express submit's answer, then the express data's.
    void queryPostEmsCallBack(QNetworkReply* reply);
    void postQueryInfo();
    void queryInfoCallBack(QNetworkReply* reply);
    // Empties the open order's rejected folder, keeping the photos its products use,
    // tells what stayed and logs a removal.
    void removeRejectedPhotos();
    void postDelImgLog();
    void queryDelImgLogCallBack(QNetworkReply* reply);

    // The reply of the sheet's data (order detail, express data), its boxes shown; once
    // the run has submitted, they say that the submit went through.
    ReplyCheck::Outcome checkSheetData(QNetworkReply* reply, const QString& prefix, QJsonObject* out);
    void lockOrder();
    void openProductionSheet(const QJsonObject& detail);
    void fillSheet(WebViewWindow* sheet, const QJsonObject& detail) const;
    void openExpressSheet(const QJsonObject& data);
    void end(bool done);
    // Deletes the run once it has ended and no request of it is left.
    void retireWhenIdle();

    const Kind m_kind;
    const FormBody m_body;
    SheetOptions m_options;
    // The order the run was started for, and its number.
    const QString m_order;
    const QString m_orderNumber;
    // The order was locked when the submit left: it counts as submitted before, so this
    // submit may leave no mark of its own to see.
    bool m_wasLocked = false;
    // The order's submit marks as the order search told them right before this submit left.
    SubmitProof::Marks m_before;
    // The submit's body has left whole.
    bool m_submitSent = false;
    QString m_samepleresulthtml;
    int m_pending = 0;
    bool m_started = false;
    bool m_ended = false;
    // Counted among the runs out, from start() until the run retires.
    bool m_out = false;
};
