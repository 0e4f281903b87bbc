// The product tables of the products windows apart from their windows: the set-up
// with its scaled widths, and the cells they are filled with.
#include "config.h"
#include "products/product.h"
#include "products/producttable.h"

#include <QTableWidget>
#include <QtTest>

// Each test here is a pair: the _data function fills rows, and Qt Test runs the function of the
// same name once for each row, with cleanup() after every run.
class TestProductTable : public QObject {
    Q_OBJECT
private slots:
    // The scale is a global, so a row run at 1.25 would otherwise carry its scale into the next
    // test.
    void cleanup() { g_uiScale = 1.0; }

    void setUp_data() {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QList<int>>("widths");
        QTest::newRow("scale 1") << 1.0 << QList<int>{80, 150, 45};
        // 150 * 1.25 is 187.5 and must give 187; rounding to nearest would give 188.
        QTest::newRow("fractions truncated") << 1.25 << QList<int>{100, 187, 56};
        // 45 * 0.9 is 40.5 and gives 40, so narrowing drops the fraction as widening does.
        QTest::newRow("below 1") << 0.9 << QList<int>{72, 135, 40};
    }
    // Headers in order, each width scaled and truncated toward zero, the rows asked
    // for, and cells neither editable nor selectable.
    void setUp() {
        QFETCH(double, scale);
        QFETCH(QList<int>, widths);
        g_uiScale = scale;
        QTableWidget table;
        // The table starts with more rows than the 4 asked for, so the count below shows that
        // setUp() replaces it and also shrinks.
        table.setRowCount(9);
        ProductTable::setUp(&table, {{"编号", 80}, {"产品名称", 150}, {"P数", 45}}, 4);
        QCOMPARE(table.columnCount(), 3);
        QCOMPARE(table.rowCount(), 4);
        QStringList headers;
        QList<int> shown;
        for (int c = 0; c < table.columnCount(); ++c) {
            headers << table.horizontalHeaderItem(c)->text();
            shown << table.columnWidth(c);
        }
        QCOMPARE(headers, QStringList({"编号", "产品名称", "P数"}));
        QCOMPARE(shown, widths);
        QCOMPARE(table.editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(table.selectionMode(), QAbstractItemView::NoSelection);
    }

    void cells_data() {
        QTest::addColumn<bool>("child");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("product") << false << "婚纱相册 & 框" << "婚纱相册 & 框";
        QTest::newRow("sub-product") << true << "内页" << "-->内页";
        QTest::newRow("sub-product without a name") << true << "" << "-->";
    }
    void cells() {
        QFETCH(bool, child);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        Product p;
        p.goodname = name;
        p.hasParent = child;
        QCOMPARE(ProductTable::nameText(p), shown);

        // No table takes these items over, so the test owns them and frees them itself.
        std::unique_ptr<QTableWidgetItem> centred(ProductTable::centred(shown));
        QCOMPARE(centred->text(), shown);
        QCOMPARE(centred->textAlignment(), int(Qt::AlignCenter));
        std::unique_ptr<QTableWidgetItem> plain(ProductTable::plain(shown));
        QCOMPARE(plain->text(), shown);
        // Compared with a fresh item and not with a number: plain() has to leave the alignment at
        // Qt's default.
        QCOMPARE(plain->textAlignment(), QTableWidgetItem().textAlignment());
    }
};

QTEST_MAIN(TestProductTable)
#include "tst_producttable.moc"
