// What the submit dialog sends as the order's selection result, and the checks it
// makes before sending, without widgets: the dialog reads its form into
// SubmitBody::Values and asks here. The selection submit ("提交选片结果") and the
// express submit ("快递单") post the same action with bodies that differ in a few
// fields and in where the retouch-review pair goes; both are built by build(), whose
// one field list says which fields each variant sends.
#pragma once

#include "formbody.h"
#include "products/product.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SubmitBody {

enum class Variant {
    Selection,  // the selection submit
    Express,    // the express submit of "快递单"
};

// The form and the dialog's kept values, as they are sent.
struct Values {
    // The typed counts.
    QString morephotonumber;   // 购买精修张数
    QString activenumber;      // 赠送精修张数
    QString freephotonumber1;  // 微祝福
    QString freephotonumber2;  // 证件照
    QString freephotonumber3;  // 商家赞助
    QString buynumber;         // 购买毛底张数
    QString yqnumber;          // 对比片选中张数
    QString designnum;         // 设计版

    // A locked order sends no photo counts of the album ("lastpic", "lastrepairpic").
    bool locked = false;
    int rawPhotoCount = 0;
    int finishedAndRejectedCount = 0;

    // Every product urgent: no delivery date is sent.
    bool allUrgent = false;
    QString currentDateTxt;  // delivery date, may be empty
    QString currentTimeTxt;  // its slot caption; the slot id goes only with a caption
    QString currentTimeID;
    QString movieDate;  // 微影像日期, sent only when set
    QString kanbanDateTxt, kanbanTimeID;
    QString kanjingxiuDateTxt, kanjingxiuTimeID;

    bool partSelection = false;  // 部分选片完成
    bool urgentPhotos = false;   // 是否存在加急照片
    // The codes of the three choice groups, empty when none is checked.
    QString goodType, lookEffect, kjxWay;
    bool express = false;  // 快递

    QString finishedNames;  // finished photos, joined by ","
    int finishedCount = 0;
    QString rejectedFileNames;  // files of the rejected folder no product uses, joined by ","
    int rejectedCount = 0;      // photos of the rejected album

    QString twoSales;  // 本次选片金额
    QString onePrice;  // 当消金额
    QString twoPrice;  // 复购金额

    QString selectorId;  // 选片师, "0" for none
    int finishedFileCount = 0;
};

// The body of the dialog's requests about the order (its detail, its express address,
// the removal log, the express-fee sheet): the token, then order_photo_id, shopid,
// companyid, uid and order_sample_infoid.
FormBody orderFields();

// The body of the submit, the session's fields included, in the order the service
// takes them. Every value is encoded once by FormBody.
FormBody build(const Values& values, Variant variant);

// The id of the selection consultant at a list index: "0" (请选择) when the index
// is outside the list, as before the list has been loaded.
QString selectorIdAt(const QStringList& selectorIds, int index);

// An amount field's text as the submit reads and sends it: the text when it is an
// amount (Cents::isTyped: digits, then at most two decimals), otherwise empty, so "."
// or "-" neither passes as a given amount nor goes to the service.
QString amountText(const QString& text);
// An amount text in whole cents; a text that is no amount reads as empty, which
// counts as 0.
qint64 amountCents(const QString& text);
// Whether the amount paid now and the repeat-purchase amount add up to the amount of
// this selection, compared in cents.
bool amountsAddUp(const QString& onePrice, const QString& twoPrice, const QString& twoSales);

// The names of the products whose count is "0", in list order, run together.
QString zeroCountProductNames(const QList<Product>& products);

// The shop's switches that make fields mandatory ("1" = on) and its rules.
struct Rules {
    bool needBought = false;     // showBuyJx: 购买精修张数 must be given
    bool needCompared = false;   // showDbpxz: 对比片选中张数 must be given
    bool needRaw = false;        // showBuyMd: 购买毛底张数 must be given
    bool needMovieDate = false;  // iswyx: the micro-video date must be set
    bool twoBuy = false;         // is_two_buy: the two amounts must add up
};
// The rules of the signed-in shop (Config's switches) with the order's "iswyx" and
// "is_two_buy"; each is on only when its text is "1".
Rules shopRules(const QString& isWyx, const QString& isTwoBuy);

// The entry checks that stop a submit before its own checks, each giving its warning
// or an empty text. The dialog clears a review button showing only " :00" between the
// two: first the products with count 0, then the two counts the shop asks for.
QString zeroCountRefusal(const QList<Product>& products);
QString countRefusal(const Values& values, const Rules& rules);
// The warning of the submit's own checks, or an empty text. The selection submit also
// refuses an empty 本次选片金额; the express submit does not.
QString submitRefusal(const Values& values, const Rules& rules, Variant variant);

}  // namespace SubmitBody
