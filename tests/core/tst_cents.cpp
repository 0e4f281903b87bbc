// Amounts read from the service's decimal texts as whole cents, and written back with
// two decimals: exact where single or double precision is not.
#include "cents.h"

#include <QtTest>

// Checks the conversion of amounts between decimal text and whole cents, in both directions, and
// the subtraction of two such texts. Qt Test runs each test slot once per row of the slot with the
// same name plus _data, and QFETCH picks the values by column name and type, so a new case needs
// only a new row.
class TestCents : public QObject {
    Q_OBJECT
private slots:
    void fromText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");
        QTest::newRow("whole") << "1000" << qint64(100000);
        QTest::newRow("one decimal") << "250.5" << qint64(25050);
        QTest::newRow("two decimals") << "12345678.91" << qint64(1234567891);
        // A float steps by 8 at this size, so the .17 would be lost on the way.
        QTest::newRow("beyond single precision") << "98765432.17" << qint64(9876543217);
        QTest::newRow("third decimal rounds up") << "0.005" << qint64(1);
        QTest::newRow("third decimal rounds down") << "0.0049" << qint64(0);
        // 1.005 is 100.5 cents; the half goes away from zero, to -101 and not -100.
        QTest::newRow("negative rounds away from zero") << "-1.005" << qint64(-101);
        QTest::newRow("sign and spaces") << " +7.10 " << qint64(710);
        QTest::newRow("no leading digit") << ".5" << qint64(50);
        QTest::newRow("exponent") << "1e3" << qint64(100000);
        // From here on the expected result is 0, so a caller can't tell unreadable text from a
        // real zero.
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("no number") << "约五百" << qint64(0);
        QTest::newRow("lone sign") << "-" << qint64(0);
        QTest::newRow("two points") << "1.2.3" << qint64(0);
        // Times 100 this exceeds the qint64 maximum of about 9.2e18; the answer is 0, not a
        // wrapped or clamped number.
        QTest::newRow("beyond any order") << "99999999999999999999" << qint64(0);
        QTest::newRow("infinity") << "inf" << qint64(0);
    }
    void fromText() {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(Cents::fromText(text), cents);
    }

    void toText_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0.00";
        QTest::newRow("cents only") << qint64(5) << "0.05";
        // -50 / 100 is 0 in integer division, which drops the sign, so the minus has to be written
        // separately.
        QTest::newRow("negative below one") << qint64(-50) << "-0.50";
        QTest::newRow("negative") << qint64(-5050) << "-50.50";
        QTest::newRow("large") << qint64(1234567890) << "12345678.90";
    }
    void toText() {
        QFETCH(qint64, cents);
        QFETCH(QString, text);
        QCOMPARE(Cents::toText(cents), text);
    }

    void differenceText_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("text");
        QTest::newRow("ordinary") << "1000"
                                  << "250.5"
                                  << "749.50";
        QTest::newRow("both missing") << ""
                                      << ""
                                      << "0.00";
        QTest::newRow("negative debt") << "200"
                                       << "250.5"
                                       << "-50.50";
        QTest::newRow("large amounts exact") << "12345678.91"
                                             << "0.01"
                                             << "12345678.90";
        // "abc" counts as 0, and 0 - 100 cents gives -1.00.
        QTest::newRow("no number counts 0") << "abc"
                                            << "1"
                                            << "-1.00";
    }
    void differenceText() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, text);
        QCOMPARE(Cents::differenceText(a, b), text);
    }
};

QTEST_GUILESS_MAIN(TestCents)
#include "tst_cents.moc"
