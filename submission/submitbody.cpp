/*
 * Turns the dialog's values into the form body of a submit and decides beforehand whether the
 * submit may go out. The refusal functions return the first warning that applies, or an empty text
 * to go on; build() calls none of them, so a caller has to ask them first. Amounts pass through
 * amountText() both when checked and when sent, so the two cannot disagree on what counts as
 * given. Nothing is kept between calls; the only outside input is the shop's switches, read from
 * Config by shopRules().
 */
#include "submitbody.h"

#include "cents.h"
#include "config.h"

namespace SubmitBody {

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A review date with its slot: the date, and the slot id only when there is one; with
// no date both keys go out as "0".
void addReview(FormBody& body, const QString& dateKey, const QString& idKey, const QString& date,
               const QString& id) {
    // A missing date drops a leftover slot id: with id "7" and no date, both keys still go out as
    // "0".
    if (date.isEmpty()) {
        body.add(dateKey, "0").add(idKey, "0");
        return;
    }
    body.add(dateKey, date);
    if (!id.isEmpty())
        body.add(idKey, id);
}

}  // namespace

FormBody orderFields() {
    return FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId,
                               OrderField::CompanyId, OrderField::Uid, OrderField::OrderSampleInfoId});
}

FormBody build(const Values& v, Variant variant) {
    const bool selection = variant == Variant::Selection;

    // The same six order fields as orderFields(), but split: the counts go between the first three
    // and the last three, so the list cannot be replaced by that call without changing the order.
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::OrderPhotoId, OrderField::ShopId});
    body.add(QStringLiteral("morephotonumber"), v.morephotonumber)
        .add(QStringLiteral("activenumber"), v.activenumber)
        .add(QStringLiteral("freephotonumber1"), v.freephotonumber1)
        .add(QStringLiteral("freephotonumber2"), v.freephotonumber2)
        .add(QStringLiteral("freephotonumber3"), v.freephotonumber3)
        .add(QStringLiteral("buynumber"), v.buynumber)
        .add(QStringLiteral("yqnumber"), v.yqnumber)
        .add(QStringLiteral("designnum"), v.designnum)
        .add(OrderField::CompanyId)
        .add(OrderField::Uid)
        .add(OrderField::OrderSampleInfoId);

    // For a locked order the two keys are absent from the body, not sent as 0.
    if (!v.locked) {
        body.add(QStringLiteral("lastpic"), v.rawPhotoCount)
            .add(QStringLiteral("lastrepairpic"), v.finishedAndRejectedCount);
    }
    // The date key goes out even when its text is empty; the slot id depends on the caption, not
    // on the id itself.
    if (!v.allUrgent) {
        body.add(QStringLiteral("getphotodate"), v.currentDateTxt);
        if (!v.currentTimeTxt.isEmpty())
            body.add(QStringLiteral("getphotoareaid"), v.currentTimeID);
    }
    if (!v.movieDate.isEmpty())
        body.add(QStringLiteral("t_movie_time"), v.movieDate);
    addReview(body, QStringLiteral("CompareDate"), QStringLiteral("kanbanareaid"), v.kanbanDateTxt,
              v.kanbanTimeID);
    if (selection) {
        addReview(body, QStringLiteral("checktruing"), QStringLiteral("kanjingxiuareaid"),
                  v.kanjingxiuDateTxt, v.kanjingxiuTimeID);
    }
    body.add(QStringLiteral("type"), flag(v.partSelection))
        .add(QStringLiteral("isurgentphoto"), flag(v.urgentPhotos));
    if (selection) {
        body.add(QStringLiteral("good_type"), v.goodType)
            .add(QStringLiteral("islook_effect"), v.lookEffect)
            .add(QStringLiteral("kjxway"), v.kjxWay);
    }
    body.add(QStringLiteral("isems"), v.express ? "2" : "0")
        .add(QStringLiteral("finalpicpaths"), v.finishedNames)
        .add(QStringLiteral("finalpicnum"), v.finishedCount)
        .add(QStringLiteral("deletepicpaths"), v.rejectedFileNames)
        .add(QStringLiteral("deletepicnum"), v.rejectedCount)
        .add(QStringLiteral("twosales"), amountText(v.twoSales))
        .add(QStringLiteral("one_price"), amountText(v.onePrice))
        .add(QStringLiteral("two_price"), amountText(v.twoPrice));
    // Exactly one of the two variant branches adds the review pair, so each body holds these keys
    // once.
    if (!selection) {
        // The express submit sends the retouch review here and the urgent-photo flag again.
        addReview(body, QStringLiteral("checktruing"), QStringLiteral("kanjingxiuareaid"),
                  v.kanjingxiuDateTxt, v.kanjingxiuTimeID);
        body.add(QStringLiteral("isurgentphoto"), flag(v.urgentPhotos));
    }
    body.add(QStringLiteral("role12"), v.selectorId).add(QStringLiteral("fwqlc_num"), v.finishedFileCount);
    return body;
}

QString selectorIdAt(const QStringList& selectorIds, int index) {
    // Also covers -1 and an empty list, which at() must not be given.
    if (index < 0 || index >= selectorIds.size())
        return QStringLiteral("0");
    return selectorIds.at(index);
}

QString amountText(const QString& text) {
    return Cents::isTyped(text) ? text : QString();
}

qint64 amountCents(const QString& text) {
    return Cents::fromText(amountText(text), Cents::Fraction::Exact);
}

bool amountsAddUp(const QString& onePrice, const QString& twoPrice, const QString& twoSales) {
    // Whole cents keep the comparison exact: "100.50" and "50" give 10050 + 5000 = 15050, which
    // matches "150.5".
    return amountCents(onePrice) + amountCents(twoPrice) == amountCents(twoSales);
}

QString zeroCountProductNames(const QList<Product>& products) {
    QString names;
    for (const Product& product : products) {
        // Compares the text, not a number, so an empty count is not reported here.
        if (product.goodamount == QLatin1String("0"))
            names += product.goodname;
    }
    return names;
}

Rules shopRules(const QString& isWyx, const QString& isTwoBuy) {
    // An exact match: an empty text or "true" leaves the rule off.
    const auto on = [](const QString& text) { return text == QLatin1String("1"); };
    Rules rules;
    rules.needBought = on(Config::showBuyJx);
    rules.needCompared = on(Config::showDbpxz);
    rules.needRaw = on(Config::showBuyMd);
    rules.needMovieDate = on(isWyx);
    rules.twoBuy = on(isTwoBuy);
    return rules;
}

QString zeroCountRefusal(const QList<Product>& products) {
    const QString names = zeroCountProductNames(products);
    if (names.isEmpty())
        return QString();
    return QStringLiteral("产品 ") + names + QStringLiteral(" 数量为0，请重新设置");
}

QString countRefusal(const Values& values, const Rules& rules) {
    // Trimmed, so a field holding only spaces counts as not given.
    if (rules.needBought && values.morephotonumber.trimmed().isEmpty())
        return QStringLiteral("请输入购买精修张数！");
    if (rules.needCompared && values.yqnumber.trimmed().isEmpty())
        return QStringLiteral("请输入对比片选中张数！");
    return QString();
}

QString submitRefusal(const Values& values, const Rules& rules, Variant variant) {
    if (rules.needMovieDate && values.movieDate.isEmpty())
        return QStringLiteral("请选择微影像日期");
    // Goes through amountText(), so a lone "-" is refused like an empty field.
    if (variant == Variant::Selection && amountText(values.twoSales).isEmpty())
        return QStringLiteral("请填写二销总额");
    if (rules.needRaw && values.buynumber.isEmpty())
        return QStringLiteral("请填写购买毛底张数");
    // Blank amounts count as 0, so an express submit with all three blank passes as 0 + 0 = 0; a
    // selection submit has already been stopped above for its blank total.
    if (rules.twoBuy && !amountsAddUp(values.onePrice, values.twoPrice, values.twoSales))
        return QStringLiteral("当消金额加复购金额必须等于本次选片金额！");
    return QString();
}

}  // namespace SubmitBody
