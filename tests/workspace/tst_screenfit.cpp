// The windows at 1920 x 1080 (g_uiScale 1.0) against the sample studio: every column
// shows its header and texts whole, and the products panel's 打印, 缩略图 and 快递 boxes
// are on screen without scrolling. The road: sign in, search DD20240001 (the order list:
// a couple's names and two phone numbers), open it (the album table, a crop size in its
// fourth column), open the products panel and the quantity editor.
#include "boxrecorder.h"
#include "config.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "session.h"
#include "settingnumber.h"
#include "signin/login.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "tempfolder.h"
#include "tipdialog.h"
#include "workspace/photooperation.h"
#include "workspace/selectphotoview.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// What the view itself needs to show a column's cells and header whole.
int needed(QTableView* table, int column) {
    const auto* view = static_cast<const QAbstractItemView*>(table);
    return qMax(view->sizeHintForColumn(column), table->horizontalHeader()->sectionSizeHint(column));
}

int columnOf(QTableView* table, const QString& header) {
    for (int c = 0; c < table->model()->columnCount(); ++c) {
        if (table->model()->headerData(c, Qt::Horizontal).toString() == header)
            return c;
    }
    return -1;
}

// The columns named are wide enough for their texts; returns the ones that are not.
QStringList cutColumns(QTableView* table, const QStringList& headers) {
    QStringList cut;
    for (const QString& header : headers) {
        const int c = columnOf(table, header);
        if (c < 0 || table->columnWidth(c) < needed(table, c))
            cut << QString("%1 (%2 < %3)")
                       .arg(header)
                       .arg(c < 0 ? -1 : table->columnWidth(c))
                       .arg(c < 0 ? -1 : needed(table, c));
    }
    return cut;
}

// The columns named lie inside the table's viewport as it is scrolled now.
QStringList offScreen(QTableView* table, const QStringList& headers) {
    QStringList off;
    for (const QString& header : headers) {
        const int c = columnOf(table, header);
        const int x = c < 0 ? -1 : table->columnViewportPosition(c);
        if (x < 0 || x + table->columnWidth(c) > table->viewport()->width())
            off << header;
    }
    return off;
}

void showAt1920(QWidget* window) {
    window->showNormal();
    window->setGeometry(0, 0, 1920, 1080);
    QTRY_COMPARE(window->size(), QSize(1920, 1080));
    QCoreApplication::processEvents();
}

}  // namespace

class TestScreenFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void road();

private:
    QTemporaryDir m_workDir;
    QString m_previousDir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestScreenFit::initTestCase() {
    QVERIFY(m_workDir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    g_uiScale = 1.0;
    Config::isLocked = false;
    Config::photoSort = 0;
    TipDialog::m_duration = 100;
    m_boxes.reset(new BoxRecorder());
    m_standIn.reset(new StandInFixture(true, m_workDir.path() + "/studio"));
    QVERIFY(m_standIn->isRunning());
}

void TestScreenFit::cleanupTestCase() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (qobject_cast<SelectPhotoView*>(w) || qobject_cast<SearchOrder*>(w) || qobject_cast<Login*>(w) ||
            qobject_cast<SettingNumber*>(w))
            w->deleteLater();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_standIn.reset();
    m_boxes.reset();
    QDir::setCurrent(m_previousDir);
    // The closed windows' icon jobs end on their own, after the windows: the studio's
    // folder goes once they have.
    QVERIFY(removeTemporaryDir(&m_workDir));
}

void TestScreenFit::road() {
    auto* login = new Login(nullptr);
    login->show();
    login->findChild<QLineEdit*>("username")->setText("demo");
    login->findChild<QLineEdit*>("password")->setText("demo123");
    login->findChild<QCheckBox*>("checkBox")->setChecked(false);
    login->findChild<QPushButton*>("okButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<SearchOrder>().size(), 1, 10000);

    // ---- the order list ----
    QPointer<SearchOrder> search = topLevels<SearchOrder>().first();
    showAt1920(search);
    search->findChild<QComboBox*>("comboBox")->setCurrentIndex(0);
    search->findChild<QLineEdit*>("orderNumber")->setText("DD20240001");
    search->findChild<QPushButton*>("searchButton")->click();
    auto* orders = search->findChild<QTableView*>("tableView");
    QTRY_COMPARE_WITH_TIMEOUT(orders->model()->rowCount(), 1, 10000);
    search->repaint();
    const int name = columnOf(orders, "客人姓名");
    QVERIFY(orders->model()->index(0, name).data().toString().contains('-'));  // a couple
    QStringList all;
    for (int c = 0; c < orders->model()->columnCount(); ++c)
        all << orders->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(cutColumns(orders, all), QStringList());

    // ---- the album table ----
    emit orders->doubleClicked(orders->model()->index(0, 0));
    QTRY_COMPARE(topLevels<SelectPhotoView>().size(), 1);
    QPointer<SelectPhotoView> workspace = topLevels<SelectPhotoView>().first();
    showAt1920(workspace);
    PhotoOperation* album = workspace->photoOperation();
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 10, 10000);
    QTableView* photos = album->tableView();
    QTRY_VERIFY(album->tableModel()->index(1, 3).data().toString().startsWith("宽："));
    QCoreApplication::processEvents();
    const QStringList albumColumns{"照片", "产品", "调修要求", "裁剪"};
    QCOMPARE(cutColumns(photos, albumColumns), QStringList());
    QCOMPARE(offScreen(photos, albumColumns), QStringList());

    // ---- the products panel ----
    ProductDlg* products = workspace->productDlg();
    QTableView* goods = products->tableView();
    QTRY_VERIFY_WITH_TIMEOUT(goods->model()->rowCount() > 0, 10000);
    album->button("制作")->click();
    QVERIFY(products->isVisible());
    QCoreApplication::processEvents();
    QTRY_COMPARE(offScreen(goods, {"打印", "缩略图", "快递"}), QStringList());
    QCOMPARE(cutColumns(goods, {"编号", "类别", "工厂编号", "数量", "库存", "P数", "加P数", "张数", "加急",
                                "打印", "缩略图", "快递", "发件"}),
             QStringList());
    // The free texts (name, requirement, remarks): their headers whole at least.
    for (const QString& header : QStringList{"名称", "制作要求", "替换备注", "授权备注(对外)"}) {
        const int c = columnOf(goods, header);
        QVERIFY2(goods->columnWidth(c) >= goods->horizontalHeader()->sectionSizeHint(c), qPrintable(header));
    }
    // The album table is still whole beside it.
    QCOMPARE(offScreen(photos, albumColumns), QStringList());

    // ---- the quantity editor ----
    const int quantity = columnOf(goods, "数量");
    int row = 0;
    while (row < ProductData::m_products.size() &&
           (ProductData::m_products.at(row).isexist || ProductData::m_products.at(row).hasParent))
        ++row;
    QVERIFY(row < ProductData::m_products.size());
    emit goods->doubleClicked(goods->model()->index(row, quantity));
    QTRY_COMPARE(topLevels<SettingNumber>().size(), 1);
    SettingNumber* editor = topLevels<SettingNumber>().first();
    QCOMPARE(editor->windowTitle(), QString("数量"));
    QFont titleFont = QApplication::font();
    titleFont.setBold(true);
    // Beside the title a window manager's frame draws its icon and boxes: openbox about
    // 110 pixels; with less the title reads "…".
    QVERIFY2(editor->width() >= QFontMetrics(titleFont).horizontalAdvance("数量") + 110,
             qPrintable(QString::number(editor->width())));
    auto* field = editor->findChild<QLineEdit*>("lineEdit");
    QVERIFY(editor->width() >= field->width());
    QVERIFY(!(editor->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    editor->close();
}

QTEST_MAIN(TestScreenFit)
#include "tst_screenfit.moc"
