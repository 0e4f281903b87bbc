// What a sheet page may load: its own folder's files, the service's http(s) pictures
// and self-contained data, nothing else of the machine.
#include "submission/sheetaccess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

class TstSheetAccess : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_root;
    QString m_sheet;  // the sheet folder, ending in "/"

    static bool put(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }

    // "@" in a case stands for the sheet folder, "^" for the folder above it.
    QUrl expand(QString text) const {
        text.replace(QLatin1Char('@'), m_sheet);
        text.replace(QLatin1Char('^'), m_root.path() + QLatin1Char('/'));
        return QUrl(text);
    }

private slots:
    void initTestCase() {
        QVERIFY(m_root.isValid());
        m_sheet = m_root.path() + QStringLiteral("/1700000000000/");
        QVERIFY(QDir().mkpath(m_sheet + "qrcode"));
        QVERIFY(QDir().mkpath(m_sheet + "marks"));
        QVERIFY(QDir().mkpath(m_root.path() + "/1700000000000-1"));
        QVERIFY(put(m_sheet + "P1.jpg"));
        QVERIFY(put(m_sheet + "新娘 01.jpg"));
        QVERIFY(put(m_sheet + "marks/A.jpg"));
        QVERIFY(put(m_sheet + "qrcode/1700000000000.jpg"));
        QVERIFY(put(m_root.path() + "/secret.txt"));
        QVERIFY(put(m_root.path() + "/1700000000000-1/P1.jpg"));
        // A link inside the folder to a file outside it, and a linked folder.
        QVERIFY(QFile::link(m_root.path() + "/secret.txt", m_sheet + "link.jpg"));
        QVERIFY(QFile::link(m_root.path() + "/1700000000000-1", m_sheet + "other"));
    }

    void mayLoad_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("sheet thumbnail") << "file://@P1.jpg" << true;
        QTest::newRow("percent-encoded Chinese name")
            << QUrl::fromLocalFile(m_sheet + "新娘 01.jpg").toString(QUrl::FullyEncoded) << true;
        QTest::newRow("barcode, doubled slash") << "file://@qrcode//1700000000000.jpg" << true;
        QTest::newRow("marked copy") << "file://@marks/A.jpg" << true;
        QTest::newRow("localhost host") << "file://localhost@P1.jpg" << true;
        QTest::newRow("missing file in the folder") << "file://@nothing.jpg" << false;
        QTest::newRow("the folder itself") << "file://@" << false;
        QTest::newRow("file outside") << "file://^secret.txt" << false;
        QTest::newRow("system file") << "file:///etc/passwd" << false;
        QTest::newRow("dot-dot out of the folder") << "file://@../secret.txt" << false;
        QTest::newRow("encoded dot-dot") << "file://@%2E%2E/secret.txt" << false;
        QTest::newRow("sibling folder with the same prefix") << "file://^1700000000000-1/P1.jpg" << false;
        QTest::newRow("link to a file outside") << "file://@link.jpg" << false;
        QTest::newRow("through a linked folder") << "file://@other/P1.jpg" << false;
        QTest::newRow("share host") << "file://server@P1.jpg" << false;
        QTest::newRow("qrc resource") << "qrc:/Image/logo.png" << false;
        QTest::newRow("qrc short") << "qrc:///" << false;
        QTest::newRow("ftp") << "ftp://example.com/a.jpg" << false;
        QTest::newRow("no scheme") << "P1.jpg" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("service picture http") << "http://studio.example.com/uploads/qr.png" << true;
        QTest::newRow("service picture https") << "https://studio.example.com/index.php?a=getbarcodegen" << true;
        QTest::newRow("data picture") << "data:image/png;base64,iVBORw0KGgo=" << true;
        QTest::newRow("about blank") << "about:blank" << true;
    }

    void mayLoad() {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(SheetAccess::mayLoad(expand(url), m_sheet), allowed);
    }

    void noFolderNoLocalFile_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << QString();
        QTest::newRow("gone") << QStringLiteral("/nonexistent/1700000000000/");
    }

    void noFolderNoLocalFile() {
        QFETCH(QString, folder);
        QVERIFY(!SheetAccess::mayLoad(expand("file://@P1.jpg"), folder));
        QVERIFY(!SheetAccess::mayLoad(QUrl("file:///"), folder));
        QVERIFY(SheetAccess::mayLoad(QUrl("http://studio.example.com/a.png"), folder));
    }
};

QTEST_GUILESS_MAIN(TstSheetAccess)
#include "tst_sheetaccess.moc"
