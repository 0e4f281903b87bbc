// The upload list's rules without a window: the section of a path, the buttons for the
// counts, the summary line, the missing-marks warning, the escaping of form-data names
// and the verdict on an answer.
#include "submission/uploadphotolistdialog_rules.h"

#include <QtTest>

// Lets QVariant carry an UploadKind. The test table stores its cells by meta type, so addColumn
// and QFETCH in kindBySection need this declaration.
Q_DECLARE_METATYPE(UploadKind)

class TestUploadRules : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by the _data suffix and runs the slot once for each row,
    // so both names must change together. summary has no table and runs once.
    void kindBySection_data();
    void kindBySection();
    void buttons_data();
    void buttons();
    void summary();
    void missingMarks_data();
    void missingMarks();
    void escape_data();
    void escape();
    void verdict_data();
    void verdict();
};

void TestUploadRules::kindBySection_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<UploadKind>("kind");
    // Must stay equal to the base in kindBySection, which builds the section folders from it. If
    // they differ, the mark and crop rows no longer lie inside those folders.
    const QString base = "/srv/remarks/crops-2024/order/";
    QTest::newRow("finished copy") << base + "成品缩略图/A.jpg" << UploadKind::Finished;
    QTest::newRow("mark") << base + "marks/A.jpg" << UploadKind::Mark;
    QTest::newRow("crop") << base + "crops/A.jpg" << UploadKind::Crop;
    // Only the folder decides: "marks" at the start of a file name doesn't make the photo a mark.
    QTest::newRow("marks in the name only") << base + "成品缩略图/marks.jpg" << UploadKind::Finished;
    // Finished is also the fallback for a path under neither given folder, even when its own
    // parent is called marks.
    QTest::newRow("marks folder of another order") << "/srv/other/marks/A.jpg" << UploadKind::Finished;
}

void TestUploadRules::kindBySection() {
    QFETCH(QString, path);
    QFETCH(UploadKind, kind);
    const QString base = "/srv/remarks/crops-2024/order/";
    QCOMPARE(uploadKindOf(path, base + "marks/", base + "crops/"), kind);
}

// In each row succeeded, failed, missing and pending add up to items. When nothing runs, pending
// photos give 开始上传 and 取消; with none pending, failures give 重新上传, otherwise 完成, both with 关闭.
// Generate follows missing > 0 and retry follows failed > 0, but a running upload switches off
// both, and start as well.
void TestUploadRules::buttons_data() {
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("succeeded");
    QTest::addColumn<int>("failed");
    QTest::addColumn<int>("missing");
    QTest::addColumn<int>("pending");
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("startEnabled");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<bool>("generate");
    QTest::addColumn<bool>("retry");

    QTest::newRow("running") << 4 << 1 << 1 << 1 << 1 << true << "正在上传" << false << "取消上传" << false
                             << false;
    QTest::newRow("all pending") << 3 << 0 << 0 << 0 << 3 << false << "开始上传" << true << "取消" << false
                                 << false;
    QTest::newRow("all succeeded") << 3 << 3 << 0 << 0 << 0 << false << "完成" << true << "关闭" << false
                                   << false;
    QTest::newRow("only missing left")
        << 3 << 2 << 0 << 1 << 0 << false << "完成" << true << "关闭" << true << false;
    // Nothing was uploaded here, yet the start button reads 完成: missing photos count as settled,
    // not as failures to send again.
    QTest::newRow("every item missing")
        << 2 << 0 << 0 << 2 << 0 << false << "完成" << true << "关闭" << true << false;
    QTest::newRow("failures left") << 3 << 1 << 1 << 1 << 0 << false << "重新上传" << true << "关闭" << true
                                   << true;
    QTest::newRow("failures and pending")
        << 3 << 0 << 1 << 0 << 2 << false << "开始上传" << true << "取消" << false << true;
    QTest::newRow("missing and pending")
        << 3 << 0 << 0 << 1 << 2 << false << "开始上传" << true << "取消" << true << false;
}

void TestUploadRules::buttons() {
    QFETCH(int, items);
    QFETCH(int, succeeded);
    QFETCH(int, failed);
    QFETCH(int, missing);
    QFETCH(int, pending);
    QFETCH(bool, running);
    UploadCounts c;
    c.items = items;
    c.succeeded = succeeded;
    c.failed = failed;
    c.missing = missing;
    c.pending = pending;
    const UploadButtons b = uploadButtons(c, running);
    QTEST(b.startText, "start");
    QTEST(b.startEnabled, "startEnabled");
    QTEST(b.cancelText, "cancel");
    QTEST(b.generateEnabled, "generate");
    QTEST(b.retryEnabled, "retry");
}

// The finished count has no field set here; the text derives it as 10 - 3 - 2 = 5. The four states
// also cover the total: 4 + 3 + 2 + 1 = 10.
void TestUploadRules::summary() {
    UploadCounts c;
    c.items = 10;
    c.marks = 3;
    c.crops = 2;
    c.pending = 4;
    c.succeeded = 3;
    c.failed = 2;
    c.missing = 1;
    QCOMPARE(
        uploadSummaryText(c),
        QString(
            "照片总计：10 张，成品：5 张，标注：3 张，裁剪：2 张 | 待上传：4，成功：3，失败：2，不存在：1"));
}

void TestUploadRules::missingMarks_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("listed");
    QTest::addColumn<QString>("tail");
    QTest::newRow("one") << 1 << 1 << "标注：m0.jpg";
    // Twenty is the boundary: all entries are listed and no closing line follows. With 25, the
    // list stops at m19 and the closing line gives the full count, not the 5 left out.
    QTest::newRow("twenty") << 20 << 20 << "裁剪：m19.jpg";
    QTest::newRow("twenty-five") << 25 << 20 << "裁剪：m19.jpg\n... 等共 25 张";
}

void TestUploadRules::missingMarks() {
    QFETCH(int, count);
    QFETCH(int, listed);
    QFETCH(QString, tail);
    QCOMPARE(missingMarksText({}), QString());
    QStringList entries;
    // Indexes 0 to 9 become marks and the rest crops, so the longer rows mix both prefixes and the
    // last listed name shows where the list was cut.
    for (int i = 0; i < count; ++i)
        entries << QString("%1：m%2.jpg").arg(i < 10 ? "标注" : "裁剪").arg(i);
    const QString text = missingMarksText(entries);
    const QString head = "以下标注/裁剪照片不存在，不会自动生成：\n\n";
    QVERIFY(text.startsWith(head));
    QVERIFY2(text.endsWith(tail), qPrintable(text));
    // The multiline option lets ^ match after each line break; without it at most one entry would
    // be counted. The closing "..." line has neither prefix and stays out of the count.
    QCOMPARE(text.mid(head.size())
                 .count(QRegularExpression("^(标注|裁剪)：", QRegularExpression::MultilineOption)),
             listed);
}

void TestUploadRules::escape_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("plain") << "/照片/成品缩略图/A 1.jpg"
                           << "/照片/成品缩略图/A 1.jpg";
    // A raw quote would end the quoted name early and turn the rest into a second parameter.
    QTest::newRow("quote") << "a\"; name=\"x.jpg"
                           << "a%22; name=%22x.jpg";
    // CR and LF are escaped separately, since a raw line end would start a new header line inside
    // the part.
    QTest::newRow("line ends") << "a\r\nContent-Type: x.jpg"
                               << "a%0D%0AContent-Type: x.jpg";
    // Percent signs stay as they are, so the escaping can't be reversed unambiguously: a literal
    // %22 and an escaped quote look the same.
    QTest::newRow("percent and semicolon kept") << "100%;a.jpg"
                                                << "100%;a.jpg";
}

void TestUploadRules::escape() {
    QFETCH(QString, name);
    QTEST(formDataEscape(name), "escaped");
}

// An answer counts as stored only without a network error and with a JSON object whose code is
// absent or equals 1, as text or number. Error 0 is QNetworkReply::NoError.
void TestUploadRules::verdict_data() {
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty object") << 0 << QByteArray("{}") << true << "";
    QTest::newRow("code 1 text") << 0 << QByteArray(R"({"code":"1"})") << true << "";
    QTest::newRow("code 1 number") << 0 << QByteArray(R"({"code":1})") << true << "";
    QTest::newRow("refused") << 0 << QByteArray(R"({"code":"0","message":"订单已锁定"})") << false
                             << "订单已锁定";
    QTest::newRow("code 0 number") << 0 << QByteArray(R"({"code":0})") << false << "";
    // Guards against converting the code to an integer first, which would cut 1.5 down to 1 and
    // accept it.
    QTest::newRow("code 1.5") << 0 << QByteArray(R"({"code":1.5})") << false << "";
    QTest::newRow("array") << 0 << QByteArray("[]") << false << "";
    QTest::newRow("empty body") << 0 << QByteArray() << false << "";
    // A page that arrives without a network error is still no confirmation, for instance one sent
    // by a proxy.
    QTest::newRow("not JSON") << 0 << QByteArray("<html>ok</html>") << false << "";
    QTest::newRow("network error with an object")
        << int(QNetworkReply::InternalServerError) << QByteArray("{}") << false << "";
}

void TestUploadRules::verdict() {
    QFETCH(int, error);
    QFETCH(QByteArray, body);
    QString message;
    // The call has to come before the message check, because it fills message through the pointer.
    QTEST(uploadStored(QNetworkReply::NetworkError(error), body, &message), "stored");
    QTEST(message, "message");
}

// No application object is created, so the rules tested here must work without an event loop or a
// window.
QTEST_APPLESS_MAIN(TestUploadRules)
#include "tst_uploadrules.moc"
