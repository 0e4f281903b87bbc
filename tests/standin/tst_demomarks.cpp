// The sample studio's retouch marks: saved per order and photo for the run, read back
// as saved, carried in the photo information, and malformed saves refused.
#include "config.h"
#include "demostudio.h"
#include "formbody.h"
#include "standinfixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Saves marks through the service and reads them back in two ways: through the load request and
// from the photo record inside the studio. save() returns the whole reply so that refusals can be
// examined, while load() gives only the marks. Each test, and each row of the refusal table, runs
// on a new StandInFixture and so starts without marks from another.
QJsonObject save(const QString& order, const QString& picname, const QString& markText) {
    return postAndWait(Config::urlUpdateOrderPicMark, FormBody()
                                                          .add("order_photo_id", order)
                                                          .add("mark", markText)
                                                          .add("picname", picname)
                                                          .add("order_sample_infoid", "1"));
}

// A reply without marks also reads as an empty array, so "nothing saved" and "saved as empty" look
// the same here.
QJsonArray load(const QString& order, const QString& picname) {
    return postAndWait(Config::urlGetOrderPicMark, FormBody()
                                                       .add("order_photo_id", order)
                                                       .add("companyid", "1")
                                                       .add("picname", picname)
                                                       .add("order_sample_infoid", "1"))
        .value("mark")
        .toArray();
}

}  // namespace

class TestDemoMarks : public QObject {
    Q_OBJECT

private slots:
    void keptPerOrderAndPhoto() {
        StandInFixture standin(true);
        const QStringList orders = standin::DemoStudio::demoOrderPhotoIds();
        // Two orders are needed to show that the same photo name in another order stays untouched.
        QVERIFY(orders.size() >= 2);
        // The second mark holds the characters &, = and +, which have a meaning of their own in a
        // form body and must come back unchanged.
        const QJsonArray marks{QStringLiteral("10,20,140,95-1-1-#ff0000-眼角-修细"),
                               QStringLiteral("0,0,160,80-0-2-#0000ff-a&b=c+d")};
        // toJson() writes indented text with line breaks, so the service must parse the marks and
        // not compare raw text.
        QCOMPARE(save(orders.at(0), "new.jpg", QJsonDocument(marks).toJson()).value("code").toString(),
                 QStringLiteral("1"));
        QCOMPARE(load(orders.at(0), "new.jpg"), marks);
        QCOMPARE(load(orders.at(0), "other.jpg"), QJsonArray());
        QCOMPARE(load(orders.at(1), "new.jpg"), QJsonArray());
        // The photo information carries the marks, the record's crop frame stays.
        QCOMPARE(standin.studio()->orderPicRecord(orders.at(0), "new.jpg").value("mark").toArray(), marks);
        // The record is taken before the save, so that the width afterwards can be compared with
        // the earlier one.
        const QJsonObject cropped = standin.studio()->orderPicRecord(orders.at(0), "DSC_0002.jpg");
        // An empty array is a valid save that leaves the photo without marks; it is not refused
        // like the malformed ones.
        QVERIFY(save(orders.at(0), "DSC_0002.jpg", "[]").value("code") == "1");
        const QJsonObject after = standin.studio()->orderPicRecord(orders.at(0), "DSC_0002.jpg");
        QCOMPARE(after.value("mark").toArray(), QJsonArray());
        QCOMPARE(after.value("picwidth"), cropped.value("picwidth"));
    }

    void malformedSavesRefused_data() {
        QTest::addColumn<QString>("picname");
        QTest::addColumn<QString>("mark");
        QTest::newRow("no name") << ""
                                 << "[]";
        QTest::newRow("not json") << "a.jpg"
                                  << "1,2,3,4-1-1-#ff0000-x";
        // This is valid JSON but not an array, and the next row is an array whose entries are not
        // strings; parsing alone would let both through.
        QTest::newRow("object") << "a.jpg"
                                << "{\"a\":1}";
        QTest::newRow("numbers") << "a.jpg"
                                 << "[1,2]";
    }

    void malformedSavesRefused() {
        QFETCH(QString, picname);
        QFETCH(QString, mark);
        StandInFixture standin(true);
        const QString order = standin::DemoStudio::demoOrderPhotoIds().value(0);
        const QJsonObject reply = save(order, picname, mark);
        QCOMPARE(reply.value("code").toString(), QStringLiteral("0"));
        QVERIFY(!reply.value("message").toString().isEmpty());
        // A refusal must also leave nothing stored under the name that was sent.
        QCOMPARE(load(order, picname), QJsonArray());
    }
};

QTEST_MAIN(TestDemoMarks)
#include "tst_demomarks.moc"
