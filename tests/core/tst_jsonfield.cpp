// The readings of a reply field: one row per JSON type a field may arrive as, read
// through each of the three readers and by both kinds of key.
#include "jsonfield.h"

#include <QJsonDocument>
#include <QtTest>

// Checks how a JSON reply field reads as text, as number text and as a flag. Each data row names a
// key and the three expected readings, and the test body builds the reply afresh and asks every
// reader for that key. Together the rows fix the rules: text comes from strings alone, number text
// from strings and numbers, and a flag is set by the string "1" and by nothing else in the table.
class TestJsonField : public QObject {
    Q_OBJECT
private slots:
    void readings_data();
    void readings();
};

namespace {
// One reply holding a field of every kind.
QJsonObject reply() {
    // A typing slip here would make fromJson return a null document, whose object() is empty, so
    // every key would then read like the missing one.
    return QJsonDocument::fromJson(R"({
        "name": "王小明 & 李",
        "empty": "",
        "one": "1",
        "zeroText": "0",
        "integer": 12,
        "bigId": 20261213000123,
        "numberOne": 1,
        "double": 2.5,
        "negative": -0.75,
        "true": true,
        "false": false,
        "null": null,
        "nested": {"id": "7"},
        "list": ["1"]
    })")
        .object();
}
}  // namespace

void TestJsonField::readings_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("numberText");
    QTest::addColumn<bool>("flag");
    QTest::newRow("string") << "name"
                            << "王小明 & 李"
                            << "王小明 & 李" << false;
    QTest::newRow("empty string") << "empty"
                                  << ""
                                  << "" << false;
    QTest::newRow("string 1") << "one"
                              << "1"
                              << "1" << true;
    QTest::newRow("string 0") << "zeroText"
                              << "0"
                              << "0" << false;
    QTest::newRow("integer") << "integer"
                             << ""
                             << "12" << false;
    // The value is past 4294967295 but below 2^53, so a double holds it exactly. The reader must
    // write all 14 digits, not a rounded or exponent form.
    QTest::newRow("integer beyond 32 bits") << "bigId"
                                            << ""
                                            << "20261213000123" << false;
    QTest::newRow("number 1 is no flag") << "numberOne"
                                         << ""
                                         << "1" << false;
    QTest::newRow("double") << "double"
                            << ""
                            << "2.5" << false;
    QTest::newRow("negative double") << "negative"
                                     << ""
                                     << "-0.75" << false;
    QTest::newRow("true is no flag") << "true"
                                     << ""
                                     << "" << false;
    QTest::newRow("false") << "false"
                           << ""
                           << "" << false;
    QTest::newRow("null") << "null"
                          << ""
                          << "" << false;
    // The reply has no such key, so value() gives an undefined value, a different case from the
    // JSON null above.
    QTest::newRow("missing") << "absent"
                             << ""
                             << "" << false;
    QTest::newRow("nested object") << "nested"
                                   << ""
                                   << "" << false;
    // The list holds "1", the one string that sets a flag, yet the reader must not look inside it.
    QTest::newRow("array") << "list"
                           << ""
                           << "" << false;
}

void TestJsonField::readings() {
    QFETCH(QString, key);
    QFETCH(QString, text);
    QFETCH(QString, numberText);
    QFETCH(bool, flag);
    const QJsonObject obj = reply();
    // The keys are plain ASCII, so Latin-1 loses nothing. The named array keeps the bytes alive
    // for every constData() call below.
    const QByteArray latin = key.toLatin1();

    QCOMPARE(JsonField::text(obj, key), text);
    QCOMPARE(JsonField::text(obj, latin.constData()), text);
    // The third form takes the value itself, already looked up. The flag is read by key only, so
    // it has two checks instead of three.
    QCOMPARE(JsonField::text(obj.value(key)), text);
    QCOMPARE(JsonField::numberText(obj, key), numberText);
    QCOMPARE(JsonField::numberText(obj, latin.constData()), numberText);
    QCOMPARE(JsonField::numberText(obj.value(key)), numberText);
    QCOMPARE(JsonField::flag(obj, key), flag);
    QCOMPARE(JsonField::flag(obj, latin.constData()), flag);
}

QTEST_APPLESS_MAIN(TestJsonField)
#include "tst_jsonfield.moc"
