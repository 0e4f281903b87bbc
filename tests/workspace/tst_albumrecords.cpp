// The photo information the album panel keeps: the reply read into records (only those
// that tell something are kept, the last of a name still wins), and the user's work
// after a request left standing against that request's older answer.
#include "workspace/albumrecords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Builds a record as a test expects it. The default rectangle is the one a newly made Image has,
// so a call with only a name stands for a photo with no frame of its own, no ellipse and no
// remark.
Image rec(const QString& name, const QRect& rect = Image().getRect(), bool ellipse = false,
          const QString& remark = QString()) {
    Image image;
    image.setName(name);
    image.setRect(rect, ellipse);
    image.setRemark(remark);
    return image;
}

// Turns records into text so that two lists can be compared by name, frame, shape and remark
// alone. A mismatch then prints readable values.
QString describe(const QList<Image>& records) {
    QStringList out;
    for (const Image& r : records) {
        const QRect f = r.getRect();
        out << QStringLiteral("%1 %2,%3 %4x%5 %6 %7")
                   .arg(r.getName())
                   .arg(f.x())
                   .arg(f.y())
                   .arg(f.width())
                   .arg(f.height())
                   .arg(r.getShape() ? "ellipse" : "rect")
                   .arg(r.getRemark());
    }
    // Sorting drops the order of the records but keeps repeats, so two records of b.jpg must be
    // matched by two. A test that cares about order has to check positions itself.
    out.sort();
    return out.join(" | ");
}

QByteArray body(const QJsonObject& obj) {
    return QJsonDocument(obj).toJson(QJsonDocument::Compact);
}

}  // namespace

using Records = QList<Image>;
// The lists travel through the test table as QVariant, so addColumn and QFETCH need the type
// declared.
Q_DECLARE_METATYPE(Records)

class TestAlbumRecords : public QObject {
    Q_OBJECT

private slots:
    // Each row gives a raw reply, the outcome expected and the service's message. None of the
    // replies carries photo entries, so the test can ask for an empty record list whatever the
    // outcome.
    void readOutcome_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << int(ReplyCheck::NotJson) << "";
        QTest::newRow("an array") << QByteArray("[1,2]") << int(ReplyCheck::NotJson) << "";
        QTest::newRow("refused") << body({{"code", "0"}, {"message", "订单已删除"}})
                                 << int(ReplyCheck::Refused) << "订单已删除";
        // "code" counts only as the string "1".
        QTest::newRow("code as a number")
            << body({{"code", 1}, {"message", "x"}}) << int(ReplyCheck::Refused) << "x";
        // A reply accepted without any photo entries is still Ok; it just yields no records.
        QTest::newRow("accepted") << body({{"code", "1"}}) << int(ReplyCheck::Ok) << "";
    }
    void readOutcome() {
        QFETCH(QByteArray, body);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        const AlbumRecords::PicInfo info = AlbumRecords::readPicInfo(body);
        QCOMPARE(int(info.outcome), outcome);
        // When the reply was not a refusal, the missing key gives a null string, which Qt compares
        // equal to the empty text in the row.
        QCOMPARE(info.refusal.value("message").toString(), message);
        QVERIFY(info.records.isEmpty());
    }

    // Only the records that tell something are kept; a later record of a name that told
    // something is kept too, so that the last one of a name still wins.
    void recordsKept() {
        // Two of the six entries tell nothing and are dropped: a.jpg has only a name, and c.jpg
        // has a shape but neither a frame nor a mark. d.jpg is kept for its one mark, which
        // becomes the remark "已有1个标注". The second b.jpg tells nothing either, but it is kept
        // because an earlier b.jpg was, and it has to override that one. e.jpg gives its frame as
        // numbers instead of strings and has no "pictype", which reads as an ellipse.
        const QJsonArray entries{
            QJsonObject{{"picname", "a.jpg"}},
            QJsonObject{{"picname", "b.jpg"},
                        {"picx", "12"},
                        {"picy", "30"},
                        {"picwidth", "500"},
                        {"picheight", "400"},
                        {"pictype", "1"}},
            QJsonObject{{"picname", "c.jpg"}, {"pictype", "1"}, {"mark", QJsonArray()}},
            QJsonObject{
                {"picname", "d.jpg"}, {"mark", QJsonArray{"1,2,3,4-0-1-#ff0000-a"}}, {"pictype", "0"}},
            QJsonObject{{"picname", "b.jpg"}, {"pictype", "0"}},
            QJsonObject{{"picname", "e.jpg"}, {"picx", 1}, {"picy", 2}, {"picwidth", 30}, {"picheight", 40}},
        };
        const AlbumRecords::PicInfo info = AlbumRecords::readPicInfo(
            body({{"code", "1"},
                  {"orderpicdescr", entries},
                  {"shipai", QJsonArray{QJsonObject{{"videopath", "D:\\v\\1.mp4"}},
                                        QJsonObject{{"videopath", "/v/2.mp4"}}}},
                  {"jingxiu", QJsonArray{QJsonObject{{"videopath", "/v/3.mp4"}}}}}));
        QCOMPARE(int(info.outcome), int(ReplyCheck::Ok));
        // Counts what the reply held, the dropped a.jpg and c.jpg included, while only four
        // records are kept.
        QCOMPARE(info.entries, 6);
        QCOMPARE(describe(info.records),
                 describe({rec("b.jpg", QRect(12, 30, 500, 400), true),
                           rec("d.jpg", Image().getRect(), false, "已有1个标注"),
                           rec("b.jpg", Image().getRect(), false), rec("e.jpg", QRect(1, 2, 30, 40), true)}));
        // The last record of b.jpg, the frameless one, comes last.
        QCOMPARE(info.records.at(2).getName(), QString("b.jpg"));
        // describe() sorts, so the order needs its own check: b, d, b, e puts the later b.jpg at
        // index 2, with the default frame in place of 12,30 500x400.
        QCOMPARE(info.records.at(2).getRect(), Image().getRect());
        // Paths come through as sent, backslashes included; "shipai" fills the trial list and
        // "jingxiu" the final one.
        QCOMPARE(info.trialVideos, QStringList({"D:\\v\\1.mp4", "/v/2.mp4"}));
        QCOMPARE(info.finalVideos, QStringList({"/v/3.mp4"}));
    }

    // "answered" is the service's reply, "before" the kept list when the request left, "now" that
    // list when the reply is read, and "kept" the expected merge. A record that differs between
    // before and now is the user's work and wins over the reply; for the rest the reply wins.
    void localWorkStands_data() {
        QTest::addColumn<Records>("answered");
        QTest::addColumn<Records>("before");
        QTest::addColumn<Records>("now");
        QTest::addColumn<Records>("kept");
        const QRect crop(10, 20, 300, 200);
        const QRect served(50, 60, 100, 100);
        const Records earlier{rec("a.jpg", served, true)};

        // The reply turns a.jpg from an ellipse into a rectangle. Since before and now agree, that
        // is no conflict and the reply is taken whole.
        QTest::newRow("nothing done meanwhile: the answer")
            << Records{rec("a.jpg", served, false), rec("b.jpg", served, true)} << earlier << earlier
            << Records{rec("a.jpg", served, false), rec("b.jpg", served, true)};
        QTest::newRow("a crop stored meanwhile")
            << Records{rec("a.jpg", served, true)} << Records{} << Records{rec("b.jpg", crop, false)}
            << Records{rec("a.jpg", served, true), rec("b.jpg", crop, false)};
        QTest::newRow("a crop changed meanwhile, the answer has the old one")
            << Records{rec("a.jpg", served, true)} << earlier << Records{rec("a.jpg", crop, false)}
            << Records{rec("a.jpg", crop, false)};
        // A crop taken away leaves a record with the default frame, not a missing one. That record
        // must win, or the served frame 50,60 100x100 would come back.
        QTest::newRow("a crop taken away meanwhile") << Records{rec("a.jpg", served, true)} << earlier
                                                     << Records{rec("a.jpg", Image().getRect(), false)}
                                                     << Records{rec("a.jpg", Image().getRect(), false)};
        // Frame and shape agree everywhere here; the remark alone has to count as a change.
        QTest::newRow("marks saved meanwhile")
            << Records{rec("a.jpg", served, true, "已有1个标注")} << earlier
            << Records{rec("a.jpg", served, true, "已有3个标注")}
            << Records{rec("a.jpg", served, true, "已有3个标注")};
        // a.jpg is the same before and now, c.jpg is known only to the reply and b.jpg only to the
        // local list, so the merge holds all three.
        QTest::newRow("another photo changed elsewhere: the answer for it")
            << Records{rec("a.jpg", served, true), rec("c.jpg", crop, true)} << earlier
            << Records{rec("a.jpg", served, true), rec("b.jpg", crop, false)}
            << Records{rec("a.jpg", served, true), rec("c.jpg", crop, true), rec("b.jpg", crop, false)};
    }
    void localWorkStands() {
        QFETCH(Records, answered);
        QFETCH(Records, before);
        QFETCH(Records, now);
        QFETCH(Records, kept);
        // now is what became of the kept list after the request left: unchanged when the
        // rows give the same records, a list changed in place otherwise.
        const bool same = describe(before) == describe(now);
        // Only the first row has equal lists, so there local stays an untouched copy of before, as
        // when the user did nothing.
        QList<Image> local = before;
        if (!same)
            local = now;
        QCOMPARE(AlbumRecords::unchanged(before, local), same);
        QCOMPARE(describe(AlbumRecords::withLocalWork(answered, before, local)), describe(kept));

        // An album listed from before takes the same records.
        QList<Image> album{rec("a.jpg"), rec("b.jpg"), rec("c.jpg")};
        // Gives the album the state it had when the request left, so that applyLocalWork has only
        // the later changes to bring in. In the changed crop row, a.jpg starts at 50,60 100x100
        // and must end at 10,20 300x200.
        for (Image& photo : album) {
            for (const Image& r : before) {
                if (r.getName() == photo.getName())
                    photo = r;
            }
        }
        AlbumRecords::applyLocalWork(album, before, local);
        for (const Image& r : local) {
            const Image& photo = album.at(r.getName() == "a.jpg" ? 0 : r.getName() == "b.jpg" ? 1 : 2);
            QCOMPARE(describe({photo}), describe({r}));
        }
    }

    // A copy of the kept list is unchanged until the list itself is changed.
    void unchangedCopy() {
        QList<Image> kept{rec("a.jpg")};
        const QList<Image> copy = kept;
        QVERIFY(AlbumRecords::unchanged(copy, kept));
        // Writing through the non-const index detaches kept from copy, so copy still holds the
        // empty remark and the two can be told apart.
        kept[0].setRemark("已有1个标注");
        QVERIFY(!AlbumRecords::unchanged(copy, kept));
        QCOMPARE(AlbumRecords::changedNames(copy, kept), QStringList{"a.jpg"});
    }
};

// Runs on a QCoreApplication, so these cases need no display.
QTEST_GUILESS_MAIN(TestAlbumRecords)
#include "tst_albumrecords.moc"
