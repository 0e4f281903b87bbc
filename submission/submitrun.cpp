/*
 * Carries one submit from its first request to the opened sheet, as a chain of posts whose
 * handlers each start the next step. A submit of an unlocked order is preceded by a reading of its
 * marks, and a lost answer leads to a second reading that decides whether the run goes on. All
 * replies come through replied(), which drops them when another order is open and retires the run
 * once it has ended with nothing pending. Two process-wide counters, plain integers without a
 * lock, tell whether runs are under way or out, so runs belong on the GUI thread.
 */
#include "submitrun.h"

#include "SubmitandPrintRules.h"
#include "config.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "ownedwindow.h"
#include "products/productdata.h"
#include "signin/ordersearchbody.h"
#include "submission/expresssheetdata.h"
#include "submission/printemsinfo.h"
#include "submission/rejectedremoval.h"
#include "submission/submitbody.h"
#include "submission/webviewwindow.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPair>

using SubmitRules::text;

namespace {

// The runs of the process under way (started, not ended) and out (started, not retired).
int g_underWay = 0;
// Between calls never below g_underWay: a run joins both counters in start(), but leaves this one
// only on retiring or in its destructor, not at end().
int g_out = 0;

// Shown without a parent, because the form that started the run may be closed by the time there is
// something to tell.
void warn(const QString& message) {
    MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"), message, QMessageBox::Yes,
                 QMessageBox::Yes);
}

// A submit whose answer was lost and which the order's record neither proves nor rules
// out. The lock is no sign: another machine may have set it.
QString unknownOutcomeText() {
    return QStringLiteral(
        "提交结果未知：网络请求错误\n"
        "本次提交可能已经送达服务器。请重新检索该订单，查看选片完成日期：已是本次提交的日期即提交成功，"
        "否则可以再次提交选片结果（订单是否锁定不能说明提交结果）。");
}

}  // namespace

// The order's id and number are copied here and stay fixed. replied() compares the id with Config
// at each answer, and both searches use the number, so neither follows a later change of the open
// order.
SubmitRun::SubmitRun(Kind kind, const FormBody& body, const SheetOptions& options)
    : m_kind(kind),
      m_body(body),
      m_options(options),
      m_order(Config::orderPhotoId),
      m_orderNumber(Config::orderPayForKey) {}

SubmitRun::~SubmitRun() {
    // A run that goes with its owner before it ended or retired no longer counts.
    if (isUnderWay())
        --g_underWay;
    // retireWhenIdle() clears m_out, so a retired run is not subtracted a second time when
    // deleteLater() brings it here.
    if (m_out)
        --g_out;
}

bool SubmitRun::anyUnderWay() {
    return g_underWay > 0;
}

bool SubmitRun::anyOut() {
    return g_out > 0;
}

bool SubmitRun::refusedWhileUnderWay(QWidget* parent, bool untilLastAnswer) {
    // anyOut() is the wider test: a run whose removal log is still unanswered may have ended for
    // the form, but not yet for its owner.
    if (!(untilLastAnswer ? anyOut() : anyUnderWay()))
        return false;
    MsgBox::show(parent, QMessageBox::Information, QStringLiteral("警告"),
                 QStringLiteral("正在提交选片结果，请稍候"), QMessageBox::Yes, QMessageBox::Yes);
    return true;
}

void SubmitRun::start() {
    // A second call would count the run twice and send the submit again.
    if (m_started)
        return;
    m_started = true;
    m_out = true;
    ++g_underWay;
    ++g_out;
    // Noted now because Config::isLocked is global and may change while requests are out;
    // askOrderRecord() judges by how the order stood at the start.
    m_wasLocked = Config::isLocked;
    if (m_kind == Kind::ExpressSheetOnly) {
        // Submitted before: only the sheet is fetched, and the lock told again.
        postQueryInfo();
        // Set before the answer can arrive, so queryInfoCallBack() finds the order locked and does
        // not ask about deleting rejected photos.
        lockOrder();
        return;
    }
    // A number made of blanks counts as none. An unlocked order with the number "  " is submitted
    // at once, m_before stays unknown, and a lost answer then ends with the unknown-outcome box.
    if (m_wasLocked || m_orderNumber.trimmed().isEmpty()) {
        // Nothing a lost answer could be judged by: the submit goes at once.
        submit();
        return;
    }
    // What the submit will be judged by, should its answer be lost: the order's record as
    // it is right now, read by the same search that reads it after a lost answer.
    post(Config::urlOrderMessage, OrderSearch::byOrderNumber(m_orderNumber),
         "searchOrder Url:", "searchOrder Paras:", &SubmitRun::marksBeforeCallBack);
}

// Both kinds post the same body to the same address through postSubmit(); only the handler and the
// log labels differ. ExpressSheetOnly never gets here, as start() returns before.
void SubmitRun::submit() {
    if (m_kind == Kind::Selection)
        postSubmit("submit2 sum url:", "submit2 sum  paras:", &SubmitRun::queryPostSecondSumCallBack);
    else
        postSubmit("post emsPrint Url:", "post emsPrint Paras:", &SubmitRun::queryPostEmsCallBack);
}

// Unread, the submit goes all the same; only a lost answer is then left unknown.
void SubmitRun::marksBeforeCallBack(QNetworkReply* reply) {
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    // On any other outcome m_before.known stays false, which askOrderRecord() takes as having
    // nothing to compare with.
    if (reading.outcome == ReplyCheck::Ok)
        m_before = SubmitProof::marksOf(reading.object, m_order);
    qCDebug(lcSubmission) << "submit marks before:" << m_before.known << m_before.role12
                          << m_before.role12finish;
    submit();
}

// ---------------------------------------------------------------- requests

QNetworkReply* SubmitRun::post(const QString& url, const FormBody& body, const char* urlLabel,
                               const char* bodyLabel, void (SubmitRun::*handler)(QNetworkReply*)) {
    // Each request raises m_pending here and lowers it in replied(), which is how retireWhenIdle()
    // knows that none is left. With this as the context object the connection is dropped if the
    // run is destroyed first.
    QNetworkReply* reply = Net::postForm(this, url, body, urlLabel, bodyLabel);
    ++m_pending;
    connect(reply, &QNetworkReply::finished, this, [this, reply, handler]() { replied(reply, handler); });
    return reply;
}

// Posts like the other requests, but also watches the upload, because answerLost() must know
// whether the whole body went out.
void SubmitRun::postSubmit(const char* urlLabel, const char* bodyLabel,
                           void (SubmitRun::*handler)(QNetworkReply*)) {
    QNetworkReply* reply = post(Config::urlUpdateGetPhotoDate2, m_body, urlLabel, bodyLabel, handler);
    connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64 total) {
        // Qt reports -1 for an unknown total, and 0 of 0 says nothing about a body, so neither
        // counts; 5120 of 5120 sets the flag. It is never cleared again, whatever happens to the
        // connection later.
        if (total > 0 && sent >= total)
            m_submitSent = true;
    });
}

bool SubmitRun::answerLost(QNetworkReply* reply) const {
    // Without the whole body sent, a failure is told as an ordinary error by the caller; a reply
    // without an error is judged by its content.
    if (!m_submitSent || reply->error() == QNetworkReply::NoError)
        return false;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return true;
    // Status 200 together with a network error is an answer cut off, 502 and 504 come from a
    // gateway. A 403 or 500 is an answer in its own right, so it returns false and goes to the
    // usual check.
    const int code = status.toInt();
    // An answer cut off on its way, or a gateway that lost the service's answer.
    return (code >= 200 && code < 300) || code == 502 || code == 504;
}

// Ends the run at once when a comparison is impossible. Otherwise it repeats the search made
// before the submit and leaves the decision to orderRecordCallBack(), with the run still under
// way.
void SubmitRun::askOrderRecord(QNetworkReply* lost) {
    qCDebug(lcSubmission).noquote() << "submit answer lost:" << lost->error() << Net::errorText(lost);
    // The result is ignored: what is left of a lost answer decides nothing.
    ReplyCheck::read(lost);
    if (m_wasLocked) {
        // Submitted before: this submit may change no mark, and a new one does no harm.
        warn(
            QStringLiteral("提交结果未知：网络请求错误\n"
                           "本次提交可能已经送达服务器。订单此前已锁定，可以再次提交选片结果。"));
        end(false);
        return;
    }
    // Without a reading from before, verdictOf() could answer only Unknown, so the search is
    // spared.
    if (!m_before.known || m_orderNumber.trimmed().isEmpty()) {
        warn(unknownOutcomeText());
        end(false);
        return;
    }
    emit outcomeUnknown();
    post(Config::urlOrderMessage, OrderSearch::byOrderNumber(m_orderNumber),
         "searchOrder Url:", "searchOrder Paras:", &SubmitRun::orderRecordCallBack);
}

void SubmitRun::orderRecordCallBack(QNetworkReply* reply) {
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    // A failed search gives Unknown and not NotDone, because the box for NotDone tells the user
    // that the submit has not taken effect.
    const SubmitProof::Verdict verdict = reading.outcome == ReplyCheck::Ok
                                             ? SubmitProof::verdictOf(m_before, reading.object, m_order)
                                             : SubmitProof::Verdict::Unknown;
    qCDebug(lcSubmission) << "order record after a lost submit answer:" << int(verdict);
    switch (verdict) {
        case SubmitProof::Verdict::Done:
            // The real answer never arrived, so an empty object takes its place. The run goes on
            // as after a normal success, and end() is left to the handler of the sheet's data.
            takeSubmit(QJsonObject());
            return;
        case SubmitProof::Verdict::NotDone:
            warn(
                QStringLiteral("提交未成功：网络请求错误\n"
                               "服务器上的订单仍未锁定，本次提交尚未生效，可以再次提交选片结果。"));
            break;
        case SubmitProof::Verdict::Unknown:
            warn(unknownOutcomeText());
            break;
    }
    // Only NotDone and Unknown reach this line; Done returned above with its run still open.
    end(false);
}

// Both ways to a taken submit meet here: a good answer and a proof found in the order's record.
// What it starts is the fetching of the sheet; the order is locked only when that data has come.
void SubmitRun::takeSubmit(const QJsonObject& answer) {
    // Express is left out because queryInfoCallBack() asks the user instead. The lock is tested
    // while it still shows the state before this submit, as lockOrder() runs later.
    if (m_kind == Kind::Selection && !Config::isLocked && m_options.removeRejected)
        removeRejectedPhotos();
    // Stored as well as emitted: fillSheet() needs it when the order detail arrives, after this
    // answer is gone.
    m_samepleresulthtml = text(answer, QStringLiteral("samepleresulthtml"));
    emit submitted(m_samepleresulthtml);
    if (m_kind == Kind::Selection)
        postQueryOrderInfo();
    else
        postQueryInfo();
}

void SubmitRun::replied(QNetworkReply* reply, void (SubmitRun::*handler)(QNetworkReply*)) {
    // Lowered before the handler runs, so a follow-up request counts anew. A submit answer takes 1
    // to 0; the removal's log and the sheet query then make it 2, and the run is not retired
    // below.
    --m_pending;
    if (Config::orderPhotoId != m_order) {
        // Another order is open: nothing of this run may reach it.
        ReplyCheck::read(reply);
        end(false);
    } else {
        (this->*handler)(reply);
    }
    // Tried after each reply, since the last one may be the removal's log, arriving when the run
    // has long ended.
    retireWhenIdle();
}

// Closes the run for its listeners, but does not delete it: requests may still be out.
void SubmitRun::end(bool done) {
    // A late log answer can bring replied() here again once another order is open; a second pass
    // would lower g_underWay twice and emit ended() again.
    if (m_ended)
        return;
    // Flag and counter change before the signal, so a listener that asks isUnderWay() or
    // anyUnderWay() already finds the run over.
    m_ended = true;
    --g_underWay;
    emit ended(done);
}

void SubmitRun::retireWhenIdle() {
    // Both conditions are needed: a run between two steps has not ended, and an ended run may
    // still wait for its log.
    if (!m_ended || m_pending != 0)
        return;
    if (m_out) {
        m_out = false;
        --g_out;
    }
    // Deferred, because the call comes from within this object's own handler for a finished reply.
    deleteLater();
}

// ---------------------------------------------------------------- the selection submit

void SubmitRun::queryPostSecondSumCallBack(QNetworkReply* reply) {
    // Tested before the usual check, which would report a lost answer as a plain failure although
    // the submit may have been taken.
    if (answerLost(reply)) {
        askOrderRecord(reply);
        return;
    }
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("提交打印错误："), &obj) != ReplyCheck::Ok) {
        // Nothing was submitted: nothing is deleted.
        end(false);
        return;
    }
    takeSubmit(obj);
}

void SubmitRun::postQueryOrderInfo() {
    post(Config::urlOrderDetail, SubmitBody::orderFields(),
         "print reqOrder url:", "print reqOrder paras:", &SubmitRun::queryOrderInfoCallBack);
}

void SubmitRun::queryOrderInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = checkSheetData(reply, QStringLiteral("查询订单信息错误："), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcSubmission).noquote()
            << "print reqOrder Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome != ReplyCheck::Ok) {
        // The service holds the submit; a new press submits again and opens the sheet.
        end(false);
        return;
    }
    // Locked only now that the sheet's data is here. After a failed query the lock stays as it
    // was, so an unlocked order can be submitted again to get its sheet.
    lockOrder();
    openProductionSheet(obj);
    end(true);
}

void SubmitRun::openProductionSheet(const QJsonObject& detail) {
    // Opened without a parent, so the sheet does not go with the run, which deletes itself soon
    // after end().
    auto* sheet = OwnedWindow::open(new WebViewWindow(nullptr), nullptr);
    fillSheet(sheet, detail);

    const QJsonObject order = detail.value(QStringLiteral("order")).toObject();
    // Only the text "3" becomes "1"; any other value becomes "0".
    Config::photoType = text(order, QStringLiteral("phototype")) == QLatin1String("3") ? QStringLiteral("1")
                                                                                       : QStringLiteral("0");
    qCDebug(lcSubmission) << "phototype" << Config::photoType;

    // Handed over as compact JSON text; a missing or non-array "servicetime" becomes "[]".
    sheet->setServiceTimes(QString::fromUtf8(
        QJsonDocument(detail.value(QStringLiteral("servicetime")).toArray()).toJson(QJsonDocument::Compact)));
    sheet->setProductList(ProductData::m_products);
    sheet->showMaximized();
}

void SubmitRun::fillSheet(WebViewWindow* sheet, const QJsonObject& detail) const {
    const QJsonObject order = detail.value(QStringLiteral("order")).toObject();
    const auto orderText = [&order](const char* key) { return text(order, QString::fromLatin1(key)); };

    sheet->samepleresulthtml = m_samepleresulthtml;
    // The order's keys of the same names.
    const QList<QPair<QString WebViewWindow::*, const char*>> sameNames{
        {&WebViewWindow::morephotonumber, "morephotonumber"},
        {&WebViewWindow::activenumber, "activenumber"},
        {&WebViewWindow::goodpnumber, "goodpnumber"},
        {&WebViewWindow::yqnumber, "yqnumber"},
        {&WebViewWindow::yx_number, "yx_number"},
        {&WebViewWindow::buynumber, "buynumber"},
        {&WebViewWindow::designnum, "designnum"},
        {&WebViewWindow::bname, "bname"},
        {&WebViewWindow::wname, "wname"},
        {&WebViewWindow::mname, "mname"},
        {&WebViewWindow::bsex, "bsex"},
        {&WebViewWindow::birthday, "birthday"},
        {&WebViewWindow::consumption_statement, "consumption_statement"},
        {&WebViewWindow::wphone, "wphone"},
        {&WebViewWindow::mphone, "mphone"},
        {&WebViewWindow::wmail, "wmail"},
        {&WebViewWindow::mmail, "mmail"},
        {&WebViewWindow::mssid, "mssid"},
        {&WebViewWindow::servershopid, "servershopid"},
        {&WebViewWindow::wxname, "wxname"},
        {&WebViewWindow::tuiguangname, "tuiguangname"},
        {&WebViewWindow::count, "count"},
        {&WebViewWindow::dept, "dept"},
        {&WebViewWindow::booktime, "booktime"},
        {&WebViewWindow::totaltwosales, "totaltwosales"},
        {&WebViewWindow::s2_name, "s2_name"},
        {&WebViewWindow::terms_of_service, "terms_of_service"},
        {&WebViewWindow::booksuccess, "booksuccess"},
        {&WebViewWindow::tiaose, "tiaose"},
        {&WebViewWindow::tiaoxiu, "tiaoxiu"},
        {&WebViewWindow::role9name, "role9name"},
        {&WebViewWindow::role6name, "role6name"},
        {&WebViewWindow::sheji, "sheji"},
        {&WebViewWindow::role1, "role1"},
        {&WebViewWindow::role2, "role2"},
        {&WebViewWindow::role3, "role3"},
        {&WebViewWindow::role4, "role4"},
        {&WebViewWindow::selectphoto, "selectphoto"},
        {&WebViewWindow::role16, "role16"},
        {&WebViewWindow::role17, "role17"},
        {&WebViewWindow::shopname, "shopname"},
        {&WebViewWindow::order_price, "order_price"},
        {&WebViewWindow::pay_type, "pay_type"},
        {&WebViewWindow::photodate, "photodate"},
        {&WebViewWindow::vipphotonumber, "vipphotonumber"},
        {&WebViewWindow::sjrname, "sjrname"},
        {&WebViewWindow::sjrphone, "sjrphone"},
    };
    // member.first binds before ->*, so each pass writes the field its table row points to. A
    // further field named like its key needs only a new row in the table.
    for (const auto& member : sameNames)
        sheet->*member.first = orderText(member.second);

    sheet->printThumbnails = m_options.printThumbnails;
    sheet->printFinishedArea = m_options.printFinishedArea;
    // The key "selectphoto" fills two fields: the one of its own name through the table, and this
    // one.
    sheet->selectphotoname = orderText("selectphoto");
    // Date and time range are joined by one blank, which is there even when both are empty.
    sheet->selectphotodate =
        orderText("selectphotodate") + QLatin1Char(' ') + orderText("sampledate_timearea");
    sheet->getphotodate =
        orderText("getphotodate_html") + QLatin1Char(' ') + orderText("pickuptime_timearea");
    // Config still describes this run's order here, since replied() compared the order's id before
    // calling the handler.
    sheet->orderpayforkey = Config::orderPayForKey;
    sheet->servicetimes = Config::serviceTimes;
    sheet->urgentDate = m_options.urgentDate;
    sheet->checktruing = SubmitRules::retouchReviewText(
        orderText("checktruing"), orderText("kanjingxiu_timearea"), orderText("kjxway"));
    sheet->comparedate = orderText("comparedate") + QLatin1Char(' ') + orderText("kanban_timearea");
    // This key is read from the answer itself, beside "order" and not inside it.
    sheet->count_order_sample_infoservicetimes =
        text(detail, QStringLiteral("count_order_sample_infoservicetimes"));
    sheet->recipientAddress = SubmitRules::recipientAddress(order);
}

// ---------------------------------------------------------------- the express submit

void SubmitRun::queryPostEmsCallBack(QNetworkReply* reply) {
    // As for a selection, a lost answer goes to the record search and not to the error box below.
    if (answerLost(reply)) {
        askOrderRecord(reply);
        return;
    }
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("提交打印错误："), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused) {
        qCDebug(lcSubmission).noquote()
            << "post emsPrint Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
        qCDebug(lcSubmission) << "queryPostobj" << obj;
        qCDebug(lcSubmission) << "queryPostcode" << ReplyCheck::codeText(obj);
    }
    if (outcome != ReplyCheck::Ok) {
        end(false);
        return;
    }
    takeSubmit(obj);
}

// Serves two paths: start() for an order locked before, and takeSubmit() after an express submit.
// The handler tells them apart by the lock and the run's kind.
void SubmitRun::postQueryInfo() {
    post(Config::urlPrintEms, SubmitBody::orderFields(),
         "EMSInfo Url:", "EMSInfo Paras:", &SubmitRun::queryInfoCallBack);
}

void SubmitRun::queryInfoCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = checkSheetData(reply, QStringLiteral("订单产品查询错误"), &obj);
    if (outcome == ReplyCheck::Ok || outcome == ReplyCheck::Refused)
        qCDebug(lcSubmission).noquote()
            << "emsinfo Json:" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    if (outcome != ReplyCheck::Ok) {
        // A selection submitted in this run stays submitted; a new press submits again.
        end(false);
        return;
    }

    // An ExpressSheetOnly run locked the order in start(), so the question appears only after an
    // express submit of an unlocked order. It has to come before lockOrder(), which would suppress
    // it.
    if (!Config::isLocked) {
        const QMessageBox::StandardButton answer =
            MsgBox::question(nullptr, QString(), QStringLiteral("是否删除汰片？"),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes)
            removeRejectedPhotos();
    }
    lockOrder();
    openExpressSheet(obj);
    end(true);
}

void SubmitRun::openExpressSheet(const QJsonObject& data) {
    const ExpressSheetValues values = ExpressSheetData::read(data);
    // A sheet without a product to list is no sheet: the notice alone.
    if (!values.hasGoods) {
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("提示"),
                     QStringLiteral("没有查询到任何产品"), QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    auto* sheet = OwnedWindow::open(new PrintEmsInfo(nullptr), nullptr);
    sheet->selectername = values.selectername;
    sheet->selecterphon = values.selecterphon;
    sheet->emsdescr = values.emsdescr;
    sheet->urgentDate = m_options.urgentDate;
    sheet->info = values.info;
    sheet->orderpayforkey = values.orderpayforkey;
    sheet->comboname = values.comboname;
    sheet->servicetimes = values.servicetimes;
    // A copy as the list stands now: the delivery setting refills it.
    sheet->setProducts(QList<Product>(ProductData::m_submitProducts));
    sheet->showMaximized();
    sheet->show();
}

// ---------------------------------------------------------------- shared steps

ReplyCheck::Outcome SubmitRun::checkSheetData(QNetworkReply* reply, const QString& prefix, QJsonObject* out) {
    // This kind has submitted nothing, so the text below about a submit gone through would be
    // untrue for it.
    if (m_kind == Kind::ExpressSheetOnly)
        return ReplyCheck::check(reply, prefix, out);
    // The service holds the submit: whatever kept the sheet away, the box says the
    // submit went through, and how to have the sheet.
    const ReplyCheck::Reading reading = ReplyCheck::read(reply);
    *out = reading.object;
    // Filled only for a network error or a refusal. For another failure it stays empty, and the
    // box ends its sentence with a full stop instead of a colon and a reason.
    QString why;
    if (reading.outcome == ReplyCheck::NetworkError) {
        qCDebug(lcSubmission) << "network error:" << reply->error() << Net::errorText(reply);
        why = QStringLiteral("网络请求错误\n") + Net::httpStatusText(reply);
    } else if (reading.outcome == ReplyCheck::Refused) {
        why = prefix + reading.message();
    } else if (reading.outcome == ReplyCheck::Ok) {
        return reading.outcome;
    }
    const bool express = m_kind == Kind::Express;
    // This local hides SubmitRules::text for the rest of the method.
    QString text = express ? QStringLiteral("选片结果已提交成功，快递服务收费单未能打开")
                           : QStringLiteral("选片结果已提交成功，制作单未能打开");
    text += why.isEmpty() ? QStringLiteral("。") : QStringLiteral("：") + why;
    text += express ? QStringLiteral("\n再次点击“快递单”即可打开。")
                    : QStringLiteral("\n再次点击“提交选片结果”即可打开制作单。");
    warn(text);
    return reading.outcome;
}

// The flag is set before the signal, so listeners already find Config::isLocked true. No request
// is sent from here.
void SubmitRun::lockOrder() {
    Config::isLocked = true;
    emit sendSetLocked();
}

// Only the open order's own rejected folder is emptied, and only when it is a real
// folder: an unset order never empties the working folder, a link never leads outside.
void SubmitRun::removeRejectedPhotos() {
    const QString folder = RejectedRemoval::folderToEmpty(OrderPaths::orderBase());
    if (folder.isEmpty())
        return;
    const RejectedRemoval::Result result =
        RejectedRemoval::removeFiles(folder, ProductData::useTexts(ProductData::m_products));
    const QString report = RejectedRemoval::reportText(result);
    if (!report.isEmpty())
        warn(report);
    // With nothing removed, the album still matches the folder and there is nothing to log. The
    // log request raises m_pending, so the run lives on until it is answered, even past end().
    if (!result.removed.isEmpty()) {
        postDelImgLog();
        emit rejectedPhotosRemoved();
    }
}

void SubmitRun::postDelImgLog() {
    post(Config::urlPostRecord, SubmitBody::orderFields(),
         "url==", "postData==", &SubmitRun::queryDelImgLogCallBack);
}

// The log's answer is read and changes nothing; a failure shows nothing.
void SubmitRun::queryDelImgLogCallBack(QNetworkReply* reply) {
    ReplyCheck::read(reply);
}
