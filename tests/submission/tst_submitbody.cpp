// The submit's body for both submits, field by field in order, the amounts in cents,
// the products with count 0 and the checks that stop a submit.
#include "cents.h"
#include "config.h"
#include "submission/SubmitandPrintRules.h"
#include "submission/submitbody.h"
#include "submitgolden.h"

#include <QRegularExpressionValidator>

#include <QtTest>

using SubmitBody::Variant;

namespace {

// The base form that the body and refusal rows start from: each call returns a fresh copy, so a
// change made for one row can't leak into the next. It passes the shop's checks as it stands,
// since 800.00 + 400.50 = 1200.50. The flags locked, allUrgent, express and partSelection are not
// set here, so they keep the defaults of Values. The eight counts typed as text all differ, so two
// swapped fields show up in the comparison.
SubmitBody::Values fullForm() {
    SubmitBody::Values v;
    v.morephotonumber = "8";
    v.activenumber = "10";
    v.freephotonumber1 = "1";
    v.freephotonumber2 = "2";
    v.freephotonumber3 = "3";
    v.buynumber = "5";
    v.yqnumber = "6";
    v.designnum = "4";
    v.rawPhotoCount = 40;
    v.finishedAndRejectedCount = 12;
    v.currentDateTxt = "2024-06-20";
    // The caption and the id of the delivery slot are separate values: the body sends the id, but
    // the caption decides whether it is sent at all (see the row for a slot without caption).
    v.currentTimeTxt = "13:30-17:30";
    v.currentTimeID = "12";
    v.movieDate = "2024-06-08";
    v.kanbanDateTxt = "2024-06-05";
    v.kanbanTimeID = "22";
    v.kanjingxiuDateTxt = "2024-06-07";
    v.kanjingxiuTimeID = "31";
    v.urgentPhotos = true;
    v.goodType = "3";
    v.lookEffect = "2";
    v.kjxWay = "1";
    // The "&", "+", comma and Chinese characters are here for encodedOnce(), which checks how they
    // are escaped.
    v.finishedNames = "a&b+c.jpg,婚纱.jpg";
    v.finishedCount = 2;
    v.rejectedFileNames = "c.jpg";
    v.rejectedCount = 1;
    v.twoSales = "1200.50";
    v.onePrice = "800.00";
    v.twoPrice = "400.50";
    v.selectorId = "5502";
    v.finishedFileCount = 2;
    return v;
}


// The expected express body for fullForm(), in sending order and not yet percent-encoded.
// isurgentphoto stands in it twice, and good_type, islook_effect and kjxway do not occur. isems=2
// depends on body() setting express for this variant.
const QStringList kExpress{
    "token=TK",
    "order_photo_id=9001",
    "shopid=12",
    "morephotonumber=8",
    "activenumber=10",
    "freephotonumber1=1",
    "freephotonumber2=2",
    "freephotonumber3=3",
    "buynumber=5",
    "yqnumber=6",
    "designnum=4",
    "companyid=301",
    "uid=5501",
    "order_sample_infoid=7001",
    "lastpic=40",
    "lastrepairpic=12",
    "getphotodate=2024-06-20",
    "getphotoareaid=12",
    "t_movie_time=2024-06-08",
    "CompareDate=2024-06-05",
    "kanbanareaid=22",
    "type=0",
    "isurgentphoto=1",
    "isems=2",
    "finalpicpaths=a&b+c.jpg,婚纱.jpg",
    "finalpicnum=2",
    "deletepicpaths=c.jpg",
    "deletepicnum=1",
    "twosales=1200.50",
    "one_price=800.00",
    "two_price=400.50",
    "checktruing=2024-06-07",
    "kanjingxiuareaid=31",
    "isurgentphoto=1",
    "role12=5502",
    "fwqlc_num=2",
};

// Flattens the body to "key=value" texts before any encoding. A list keeps both the order and
// repeated keys, which a map would lose: isurgentphoto occurs twice in the express body.
QStringList pairs(const FormBody& body) {
    QStringList out;
    for (const auto& field : body.fields())
        out << field.first + "=" + field.second;
    return out;
}

}  // namespace

// Mostly table-driven: a _data slot fills the rows and the slot of the same name runs once for
// each. The rows name their change as text, and the test slot turns that name into edits of
// fullForm(). Config is static state shared by all slots, so what one slot sets there stays for
// the later ones.
class TestSubmitBody : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots. The expected bodies contain these very values, for example
    // managerId as uid=5501 and orderSampleInfoId as order_sample_infoid=7001, so change them only
    // together with the lists.
    void initTestCase() {
        Config::token = "TK";
        Config::orderPhotoId = "9001";
        Config::shopId = "12";
        Config::companyId = "301";
        Config::managerId = "5501";
        Config::orderSampleInfoId = "7001";
    }

    // The text in "change" must match a branch in body(); a name without one leaves the form full.
    void body_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("change");
        // The expected body: the full body of the variant with these keys dropped and
        // these fields given new values in place.
        QTest::addColumn<QStringList>("dropped");
        QTest::addColumn<QStringList>("replaced");

        const int sel = int(Variant::Selection);
        const int ems = int(Variant::Express);
        QTest::newRow("selection, unlocked") << sel << "" << QStringList() << QStringList();
        // The form still holds the counts 40 and 12, so the lock alone takes both keys out.
        QTest::newRow("selection, locked")
            << sel << "locked" << QStringList{"lastpic", "lastrepairpic"} << QStringList();
        // The date and the slot stay filled in the form; the flag alone drops both keys.
        QTest::newRow("selection, all urgent")
            << sel << "allUrgent" << QStringList{"getphotodate", "getphotoareaid"} << QStringList();
        // Without a date the key is still sent, but empty, while the slot's key goes entirely,
        // although currentTimeID is still "12".
        QTest::newRow("selection, some urgent, no delivery date")
            << sel << "noDelivery" << QStringList{"getphotoareaid"} << QStringList{"getphotodate="};
        QTest::newRow("selection, delivery slot without caption")
            << sel << "noSlotCaption" << QStringList{"getphotoareaid"} << QStringList();
        // Only the two dates are cleared. The slot ids 22 and 31 are still in the form, yet the
        // ids go out as 0 along with their dates.
        QTest::newRow("selection, no review dates")
            << sel << "noReviews" << QStringList()
            << QStringList{"CompareDate=0", "kanbanareaid=0", "checktruing=0", "kanjingxiuareaid=0"};
        // The opposite case: with a date but no slot id the id's key is left out, not sent as 0.
        QTest::newRow("selection, review dates without slot id")
            << sel << "noReviewSlots" << QStringList{"kanbanareaid", "kanjingxiuareaid"} << QStringList();
        // Unchecked choices keep their keys with an empty value, unlike the micro-video date
        // below, whose key disappears.
        QTest::newRow("selection, no choice checked")
            << sel << "noChoices" << QStringList() << QStringList{"good_type=", "islook_effect=", "kjxway="};
        QTest::newRow("selection, no micro-video date")
            << sel << "noMovie" << QStringList{"t_movie_time"} << QStringList();
        // Sets express while the variant stays Selection, so the body keeps the selection's fields
        // and only these values change.
        QTest::newRow("selection, express chosen, part finished, no urgent photos")
            << sel << "expressPart" << QStringList() << QStringList{"isems=2", "type=1", "isurgentphoto=0"};
        // The three amounts get ".", "-" and "1e3", one kind of unreadable text each; all go out
        // as empty values, not as typed and not as 0.
        QTest::newRow("selection, texts that are no amount")
            << sel << "noAmounts" << QStringList() << QStringList{"twosales=", "one_price=", "two_price="};
        QTest::newRow("express") << ems << "" << QStringList() << QStringList();
        QTest::newRow("express, texts that are no amount")
            << ems << "noAmounts" << QStringList() << QStringList{"twosales=", "one_price=", "two_price="};
        QTest::newRow("express, no review dates")
            << ems << "noReviews" << QStringList()
            << QStringList{"CompareDate=0", "kanbanareaid=0", "checktruing=0", "kanjingxiuareaid=0"};
        // Both flags at once: each drops its own two keys, and neither hides the other's effect.
        QTest::newRow("express, all urgent, locked")
            << ems << "allUrgentLocked"
            << QStringList{"getphotodate", "getphotoareaid", "lastpic", "lastrepairpic"} << QStringList();
    }

    void body() {
        QFETCH(int, variant);
        QFETCH(QString, change);
        QFETCH(QStringList, dropped);
        QFETCH(QStringList, replaced);

        SubmitBody::Values v = fullForm();
        if (change == "locked") {
            v.locked = true;
        } else if (change == "allUrgent") {
            v.allUrgent = true;
        } else if (change == "allUrgentLocked") {
            v.allUrgent = true;
            v.locked = true;
        } else if (change == "noDelivery") {
            v.currentDateTxt.clear();
            v.currentTimeTxt.clear();
        } else if (change == "noSlotCaption") {
            v.currentTimeTxt.clear();
        } else if (change == "noReviews") {
            v.kanbanDateTxt.clear();
            v.kanjingxiuDateTxt.clear();
        } else if (change == "noReviewSlots") {
            v.kanbanTimeID.clear();
            v.kanjingxiuTimeID.clear();
        } else if (change == "noChoices") {
            v.goodType.clear();
            v.lookEffect.clear();
            v.kjxWay.clear();
        } else if (change == "noMovie") {
            v.movieDate.clear();
        } else if (change == "noAmounts") {
            v.twoSales = ".";
            v.onePrice = "-";
            v.twoPrice = "1e3";
        } else if (change == "expressPart") {
            v.express = true;
            v.partSelection = true;
            v.urgentPhotos = false;
        }
        // The express variant always runs with express set, whatever the row changes; the
        // selection variant gets it only from "expressPart".
        if (Variant(variant) == Variant::Express)
            v.express = true;

        QStringList missing;
        const QStringList expected =
            golden::edited(Variant(variant) == Variant::Selection ? golden::selectionSubmit() : kExpress,
                           replaced, dropped, &missing);
        // Stops the row before the comparison if an edit did not find its key, so a mistyped key
        // in the table is reported by name.
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));

        // Compares whole lists, so a field that is extra, missing or out of order fails the row
        // just as a wrong value does.
        QCOMPARE(pairs(SubmitBody::build(v, Variant(variant))), expected);
    }

    void encodedOnce() {
        // Names with "&", "+" and Chinese travel percent-encoded once.
        const QByteArray raw = SubmitBody::build(fullForm(), Variant::Selection).toByteArray();
        // "&" becomes %26, "+" %2B and the comma %2C; encoding a second time would turn %26 into
        // %2526. The "&" at both ends pins where the field begins and ends, so a raw "&" in a name
        // can't pass for a separator.
        QVERIFY(raw.contains("&finalpicpaths=a%26b%2Bc.jpg%2C%E5%A9%9A%E7%BA%B1.jpg&"));
        QVERIFY(raw.contains("&getphotodate=2024-06-20&"));
    }

    // The ids are "0", "5501", "5502", so 2 is the last valid index and 3 is one past the end. -1
    // is what a combo box reports when nothing is current. Both invalid indexes fall back to "0",
    // the same id as the first entry.
    void selectorId_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("expected");
        QTest::newRow("请选择") << 0 << "0";
        QTest::newRow("an entry") << 2 << "5502";
        QTest::newRow("no current entry") << -1 << "0";
        QTest::newRow("past the list") << 3 << "0";
    }
    void selectorId() {
        QFETCH(int, index);
        QFETCH(QString, expected);
        QCOMPARE(SubmitBody::selectorIdAt({"0", "5501", "5502"}, index), expected);
        // With an empty list even the indexes 0 and 2 are out of range, and the answer is still
        // "0".
        QCOMPARE(SubmitBody::selectorIdAt({}, index), QString("0"));
    }

    // One table for an amount text: what the amount fields' validator makes of it (a
    // digit first, at most two decimals, so "." can never stand in a field), what the
    // checks and the body read (a text that is no amount reads as empty) and its cents.
    void amountTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("field");  // QValidator::State
        QTest::addColumn<QString>("read");
        QTest::addColumn<qint64>("cents");
        const int ok = QValidator::Acceptable;
        const int refused = QValidator::Invalid;
        // Empty is acceptable to the field, so it can be cleared, yet it doesn't count as a typed
        // amount; the last check in amountTexts() makes that exception.
        QTest::newRow("empty") << "" << ok << "" << qint64(0);
        QTest::newRow("whole") << "150" << ok << "150" << qint64(15000);
        QTest::newRow("one decimal") << "10.1" << ok << "10.1" << qint64(1010);
        QTest::newRow("two decimals") << "30.30" << ok << "30.30" << qint64(3030);
        QTest::newRow("a cent") << "0.07" << ok << "0.07" << qint64(7);
        // The trailing point is kept in the text as typed, and the cents are still 500.
        QTest::newRow("point without decimals") << "5." << ok << "5." << qint64(500);
        // Ten whole digits is the limit, as the eleven digits in the last row are refused. The
        // value, 999999999999 cents, doesn't fit in 32 bits, hence qint64.
        QTest::newRow("largest") << "9999999999.99" << ok << "9999999999.99" << qint64(999999999999);
        // Refused means Invalid, not Intermediate: the pattern must not accept these texts even as
        // the start of an amount, or a user could leave one standing in the field.
        QTest::newRow("point alone") << "." << refused << "" << qint64(0);
        QTest::newRow("no whole part") << ".5" << refused << "" << qint64(0);
        QTest::newRow("lone minus") << "-" << refused << "" << qint64(0);
        QTest::newRow("negative") << "-2.5" << refused << "" << qint64(0);
        QTest::newRow("plus sign") << "+3" << refused << "" << qint64(0);
        QTest::newRow("blank") << " " << refused << "" << qint64(0);
        // Blanks are not trimmed: " 12 " reads as no amount, not as 12.
        QTest::newRow("blanks around") << " 12 " << refused << "" << qint64(0);
        QTest::newRow("third decimal") << "1.234" << refused << "" << qint64(0);
        QTest::newRow("trailing zero decimal") << "1.500" << refused << "" << qint64(0);
        QTest::newRow("exponent") << "1e3" << refused << "" << qint64(0);
        QTest::newRow("letters") << "abc" << refused << "" << qint64(0);
        QTest::newRow("two points") << "1.2.3" << refused << "" << qint64(0);
        QTest::newRow("thousands comma") << "1,200" << refused << "" << qint64(0);
        QTest::newRow("full-width digits") << "１２" << refused << "" << qint64(0);
        QTest::newRow("too long") << "12345678901" << refused << "" << qint64(0);
    }
    void amountTexts() {
        QFETCH(QString, text);
        QFETCH(int, field);
        QFETCH(QString, read);
        QFETCH(qint64, cents);
        QRegularExpressionValidator validator(SubmitRules::amountPattern());
        // validate() takes its text by non-const reference and may change it, so it gets a copy
        // and the later checks see the text of the row.
        QString typed = text;
        int pos = 0;
        QCOMPARE(int(validator.validate(typed, pos)), field);
        QCOMPARE(SubmitBody::amountText(text), read);
        QCOMPARE(SubmitBody::amountCents(text), cents);
        // What the field takes, the check reads as typed: no half-typed text in between.
        QCOMPARE(Cents::isTyped(text), field == QValidator::Acceptable && !text.isEmpty());
    }

    void amountsAddUp_data() {
        QTest::addColumn<QString>("one");
        QTest::addColumn<QString>("two");
        QTest::addColumn<QString>("total");
        QTest::addColumn<bool>("adds");
        QTest::newRow("10.1 + 20.2 = 30.3") << "10.1"
                                            << "20.2"
                                            << "30.3" << true;
        // In doubles 0.1 + 0.2 is not equal to 0.3; in cents it is 10 + 20 = 30, which is exact.
        QTest::newRow("0.1 + 0.2 = 0.3") << "0.1"
                                         << "0.2"
                                         << "0.3" << true;
        QTest::newRow("100 + 50 = 150") << "100"
                                        << "50"
                                        << "150" << true;
        QTest::newRow("100 + 50 != 149") << "100"
                                         << "50"
                                         << "149" << false;
        // 80000 + 40049 = 120049 against 120050: a single cent is enough to refuse.
        QTest::newRow("a cent short") << "800.00"
                                      << "400.49"
                                      << "1200.50" << false;
        QTest::newRow("empty counts 0") << ""
                                        << "150"
                                        << "150.00" << true;
        // An unreadable text and an empty one both count as 0 cents, so 0 + 0 = 0 adds up. The sum
        // alone therefore can't catch missing amounts; the refusal rows below show the separate
        // check for that.
        QTest::newRow("malformed counts 0") << "abc"
                                            << "0"
                                            << "" << true;
        QTest::newRow("a point counts 0") << "."
                                          << "."
                                          << "" << true;
    }
    void amountsAddUp() {
        QFETCH(QString, one);
        QFETCH(QString, two);
        QFETCH(QString, total);
        QFETCH(bool, adds);
        QCOMPARE(SubmitBody::amountsAddUp(one, two, total), adds);
    }

    // A and B have count "0" and are named in list order without a separator, giving "AB". C has
    // 2, and the empty amount of D is not taken for 0. The part list of only C and the empty list
    // give no refusal.
    void zeroCount() {
        QList<Product> products;
        for (const auto& [name, amount] : {std::pair{"A", "0"}, {"C", "2"}, {"B", "0"}, {"D", ""}}) {
            Product p;
            p.goodname = name;
            p.goodamount = amount;
            products << p;
        }
        QCOMPARE(SubmitBody::zeroCountProductNames(products), QString("AB"));
        QCOMPARE(SubmitBody::zeroCountRefusal(products), QString("产品 AB 数量为0，请重新设置"));
        QCOMPARE(SubmitBody::zeroCountRefusal(products.mid(1, 1)), QString());
        QCOMPARE(SubmitBody::zeroCountRefusal({}), QString());
    }

    // "change" and "rules" are comma-separated names that refusals() looks for; an empty
    // "expected" means that the submit may go on.
    void refusals_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("rules");
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("expected");
        const int sel = int(Variant::Selection);
        const int ems = int(Variant::Express);
        QTest::newRow("all given") << ""
                                   << "bought,compared,raw,movie,twoBuy" << sel << "";
        // refusals() sets two blanks here, not an empty text: blanks alone count as nothing
        // entered.
        QTest::newRow("bought blank") << "bought"
                                      << "bought" << sel << "请输入购买精修张数！";
        QTest::newRow("bought blank, not asked") << "bought"
                                                 << "" << sel << "";
        QTest::newRow("compared empty") << "compared"
                                        << "compared" << sel << "请输入对比片选中张数！";
        QTest::newRow("micro-video date") << "movie"
                                          << "movie" << sel << "请选择微影像日期";
        QTest::newRow("micro-video date, not asked") << "movie"
                                                     << "" << sel << "";
        // No rule is switched on: the selection variant asks for this amount regardless of the
        // shop's rules, while the express variant in the next row doesn't.
        QTest::newRow("selection amount empty") << "sales"
                                                << "" << sel << "请填写二销总额";
        QTest::newRow("express amount empty") << "sales"
                                              << "" << ems << "";
        QTest::newRow("selection amount a point") << "salesPoint"
                                                  << "" << sel << "请填写二销总额";
        // All three read as 0 cents and would add up, so this refusal comes from the check for an
        // empty amount, which has to come before the sum.
        QTest::newRow("every amount a point") << "salesPoint,pricesPoint"
                                              << "twoBuy" << sel << "请填写二销总额";
        // The total stays 1200.50 while both parts count as 0, so 0 is compared with 120050 cents
        // and refused.
        QTest::newRow("a point beside the amount, express")
            << "pricesPoint"
            << "twoBuy" << ems << "当消金额加复购金额必须等于本次选片金额！";
        QTest::newRow("raw count") << "raw"
                                   << "raw" << ems << "请填写购买毛底张数";
        // 80000 + 40050 = 120050, but the total is set to 1200.49, which is 120049 cents.
        QTest::newRow("amounts differ") << "149"
                                        << "twoBuy" << sel << "当消金额加复购金额必须等于本次选片金额！";
        QTest::newRow("amounts differ, express")
            << "149"
            << "twoBuy" << ems << "当消金额加复购金额必须等于本次选片金额！";
        QTest::newRow("amounts differ, not compared") << "149"
                                                      << "" << sel << "";
        // Both values are missing and only the first message is returned, so this row fixes the
        // order of the two checks.
        QTest::newRow("movie date before amount") << "movie,sales"
                                                  << "movie" << sel << "请选择微影像日期";
    }
    void refusals() {
        QFETCH(QString, change);
        QFETCH(QString, rules);
        QFETCH(int, variant);
        QFETCH(QString, expected);

        SubmitBody::Values v = fullForm();
        // Split into a list so that names match whole: "sales" must not match "salesPoint". An
        // empty text gives an empty list.
        const QStringList changes = change.split(',', Qt::SkipEmptyParts);
        if (changes.contains("bought"))
            v.morephotonumber = "  ";
        if (changes.contains("compared"))
            v.yqnumber.clear();
        if (changes.contains("movie"))
            v.movieDate.clear();
        if (changes.contains("sales"))
            v.twoSales.clear();
        if (changes.contains("raw"))
            v.buynumber.clear();
        if (changes.contains("149"))
            v.twoSales = "1200.49";
        if (changes.contains("salesPoint"))
            v.twoSales = ".";
        if (changes.contains("pricesPoint"))
            v.onePrice = v.twoPrice = ".";

        SubmitBody::Rules r;
        // The rules are searched as plain text, not as a list, so no rule name may be part of
        // another one.
        r.needBought = rules.contains("bought");
        r.needCompared = rules.contains("compared");
        r.needRaw = rules.contains("raw");
        r.needMovieDate = rules.contains("movie");
        r.twoBuy = rules.contains("twoBuy");

        // The counts are checked first, and the submit's own checks run only if those pass, so a
        // row with faults in both gets the message about the counts.
        QString refusal = SubmitBody::countRefusal(v, r);
        if (refusal.isEmpty())
            refusal = SubmitBody::submitRefusal(v, r, Variant(variant));
        QCOMPARE(refusal, expected);
    }

    // Of the three Config flags only "1" switches a rule on; "0" and an empty text leave it off.
    // The refusal rows fill their Rules by hand, so the values left in Config here don't affect
    // them.
    void shopRules() {
        Config::showBuyJx = "1";
        Config::showDbpxz = "";
        Config::showBuyMd = "0";
        const SubmitBody::Rules r = SubmitBody::shopRules("1", "2");
        QVERIFY(r.needBought);
        QVERIFY(!r.needCompared);
        QVERIFY(!r.needRaw);
        QVERIFY(r.needMovieDate);
        QVERIFY(!r.twoBuy);
    }
};

// Runs with a QCoreApplication and needs no display; the validator is used here without any
// widget.
QTEST_GUILESS_MAIN(TestSubmitBody)
#include "tst_submitbody.moc"
