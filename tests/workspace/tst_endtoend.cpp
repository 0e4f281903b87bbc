// The first whole road, in one process against the sample studio: sign in, search an
// order, open it, switch albums, reject two photos and restore one, crop one, mark one,
// crop a photo stored turned and turn the album upright, finding the frame still on the same part of
// the picture, assign two to a product and fail to reject one of them, close the workspace and find the
// search window repeating the kept search; then the same order again, submitted through the upload list with
// its rejected photos deleted, locked and its production sheet saved as PDF. At each step the files in the
// order folder and the requests the stand-in received are checked.
#include "albumlists.h"
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "orderpaths.h"
#include "products/droplistwidget.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "session.h"
#include "signin/login.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/sheetoutput.h"
#include "submission/uploadphotolistdialog.h"
#include "submission/webviewwindow.h"
#include "tipdialog.h"
#include "unfinishedwork.h"
#include "windowtitles.h"
#include "workspace/addfrontdlg.h"
#include "workspace/imageediter.h"
#include "workspace/photooperation.h"
#include "workspace/photoview.h"
#include "workspace/selectphotoview.h"
#include "workspace/trimdlg.h"
#include "workspace/turnrecords.h"
#include "workspace/zkmarkedit.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <memory>

namespace {

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Photos are keyed with a lower-case suffix; the file on disk may be "DSC_0005.JPG".
bool inFolder(const QString& folder, const QString& key) {
    for (const QString& name : filesIn(folder)) {
        if (name.compare(key, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QStringList column0(QStandardItemModel* model) {
    QStringList out;
    for (int r = 0; r < model->rowCount(); ++r)
        out << model->item(r, 0)->text();
    return out;
}

QStringList actions(const standin::Server& server, int from) {
    QStringList out;
    const QList<standin::Request> all = server.requests();
    for (int i = from; i < all.size(); ++i)
        out << all.at(i).m + "/" + all.at(i).a;
    return out;
}

// The part of a picture under a frame, small and grey, to compare with another.
QImage partUnder(const QImage& picture, const QRect& frame) {
    return picture.copy(frame)
        .scaled(QSize(48, 48), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

double difference(const QImage& a, const QImage& b) {
    double sum = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x)
            sum += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y)));
    }
    return sum / (a.width() * a.height());
}

}  // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void firstRoad();
    // Goes on from the search window the first road leaves.
    void submitRoad();

private:
    // Clicks an album button and waits until the album panel shows that many photos.
    bool showAlbum(PhotoOperation* album, const QString& button, int count);
    // Selects the photos of these names in the album panel's table.
    void select(PhotoOperation* album, const QStringList& names);
    // Makes a photo current with a click on its row and waits for the large view to show it.
    bool showPhoto(SelectPhotoView* workspace, const QString& name);

    QTemporaryDir m_workDir;
    QString m_previousDir;
    std::unique_ptr<StandInFixture> m_standIn;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestEndToEnd::initTestCase() {
    QVERIFY(m_workDir.isValid());
    m_previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_workDir.path()));
    Config::uid.clear();
    Config::shopNames.clear();
    Config::shopIds.clear();
    Config::shopId.clear();
    Config::isLocked = false;
    Config::photoSort = 0;
    Config::resetHotKeys();
    TipDialog::m_duration = 100;
    m_boxes.reset(new BoxRecorder());
    // Connections are kept idle as long as a production server keeps them, so the count of
    // the road's connections does not depend on how fast the machine runs it.
    m_standIn.reset(new StandInFixture(true, m_workDir.path() + "/studio", 300));
    QVERIFY(m_standIn->isRunning());
}

void TestEndToEnd::cleanupTestCase() {
    for (SelectPhotoView* w : topLevels<SelectPhotoView>())
        delete w;
    for (SearchOrder* w : topLevels<SearchOrder>())
        delete w;
    for (Login* w : topLevels<Login>())
        delete w;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_standIn.reset();
    m_boxes.reset();
    QDir::setCurrent(m_previousDir);
}

bool TestEndToEnd::showAlbum(PhotoOperation* album, const QString& button, int count) {
    int loads = 0;
    auto c = connect(album, &PhotoOperation::sendPhotoModel, this, [&loads]() { ++loads; });
    album->button(button)->click();
    bool ok = false;
    [&]() {
        QTRY_COMPARE_WITH_TIMEOUT(loads, 1, 10000);
        QCOMPARE(album->tableModel()->rowCount(), count);
        ok = true;
    }();
    disconnect(c);
    return ok;
}

void TestEndToEnd::select(PhotoOperation* album, const QStringList& names) {
    album->tableView()->clearSelection();
    for (const QString& name : names) {
        const int row = column0(album->tableModel()).indexOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        album->tableView()->selectionModel()->select(album->tableModel()->index(row, 0),
                                                     QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

bool TestEndToEnd::showPhoto(SelectPhotoView* workspace, const QString& name) {
    PhotoOperation* album = workspace->photoOperation();
    const int row = column0(album->tableModel()).indexOf(name);
    if (row < 0)
        return false;
    const QModelIndex index = album->tableModel()->index(row, 0);
    album->tableView()->setCurrentIndex(index);
    emit album->tableView()->clicked(index);
    bool ok = false;
    [&]() {
        QTRY_COMPARE_WITH_TIMEOUT(workspace->photoView()->currentName(), name, 10000);
        // Its own picture is painted (until it comes the one before stays).
        QTRY_COMPARE_WITH_TIMEOUT(workspace->photoView()->editor()->name(), name, 10000);
        QVERIFY(!workspace->photoView()->image().isNull());
        ok = true;
    }();
    return ok;
}

void TestEndToEnd::firstRoad() {
    standin::Server& server = m_standIn->server();
    standin::DemoStudio* studio = m_standIn->studio();
    const QString order = studio->orderFolder("88001");
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);

    // ---- sign in ----
    auto* login = new Login(nullptr);
    login->show();
    login->findChild<QLineEdit*>("username")->setText("demo");
    login->findChild<QLineEdit*>("password")->setText("demo123");
    login->findChild<QCheckBox*>("checkBox")->setChecked(false);
    login->findChild<QPushButton*>("okButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<SearchOrder>().size(), 1, 10000);
    QVERIFY(!login->isVisible());
    QCOMPARE(server.requests("do_login").size(), 1);
    QCOMPARE(server.requests("do_login").first().field("username"), QString("demo"));
    QVERIFY(QFile::exists(m_workDir.path() + "/user_select.dat"));
    QCOMPARE(Config::shopIds, QStringList({"12", "15"}));

    // ---- search by the order number ----
    QPointer<SearchOrder> search = topLevels<SearchOrder>().first();
    QVERIFY(search->isVisible());
    search->findChild<QComboBox*>("comboBox")->setCurrentIndex(0);
    search->findChild<QLineEdit*>("orderNumber")->setText("DD20240001");
    int mark = server.requestCount();
    search->findChild<QPushButton*>("searchButton")->click();
    auto* orders = search->findChild<QTableView*>("tableView");
    QTRY_COMPARE_WITH_TIMEOUT(orders->model()->rowCount(), 1, 10000);
    QCOMPARE(actions(server, mark), QStringList({"loginnew/switch_shop", "order/ordermessage"}));
    const QByteArray searchBody = server.requests("ordermessage").last().body;
    QCOMPARE(server.requests("ordermessage").last().field("orderpayforkey"), QString("DD20240001"));
    QCOMPARE(orders->model()->index(0, 0).data().toString(), QString("DD20240001"));
    QCOMPARE(orders->model()->index(0, 1).data().toString(), QString("去锁定"));

    // ---- open the order ----
    mark = server.requestCount();
    emit orders->doubleClicked(orders->model()->index(0, 0));
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    QPointer<SelectPhotoView> workspace = topLevels<SelectPhotoView>().first();
    QTRY_VERIFY_WITH_TIMEOUT(search.isNull(), 5000);
    QCOMPARE(Config::orderPhotoId, QString("88001"));
    QCOMPARE(Config::isLocked, false);
    QCOMPARE(workspace->windowTitle(), QString("Morvane软件-影楼选片系统(缩略图+中图)"));
    // No window of the workspace, its room view included, has a title the form designer left ("Form",
    // "Dialog").
    QVERIFY2(windowsWithDesignerTitle().isEmpty(), qPrintable(windowsWithDesignerTitle().join(", ")));
    PhotoOperation* album = workspace->photoOperation();
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 10, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(OrderPaths::templateBase(), studio->templateRoot(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(server.requests("getorderdescr").size() == 1, 5000);
    {
        QStringList seen = actions(server, mark);
        for (const char* expected : {"order/getorderpic", "order/getpicpath", "order/getorderdescr",
                                     "systemset/getpicpath", "systemset/getcutsize"})
            QVERIFY2(seen.contains(expected), qPrintable(expected));
        QVERIFY(!seen.contains("loginnew/switch_shop"));
    }
    QCOMPARE(OrderPaths::orderBase(), order);
    QStringList fine = filesIn(order + "成品");
    QCOMPARE(fine.size(), 10);
    // The thumbnail folders are made when the order opens.
    for (const char* folder : {"成品缩略图", "成品缩略图100", "成品缩略图2250", "thumbnail", "设计缩略图"})
        QVERIFY2(QFileInfo(order + QString::fromUtf8(folder)).isDir(), folder);
    QCOMPARE(int(ImageData::getInstance()->getType()), int(SELE));
    QTRY_COMPARE_WITH_TIMEOUT(workspace->photoView()->currentName(), column0(album->tableModel()).first(),
                              10000);

    // ---- switch albums ----
    mark = server.requestCount();
    QVERIFY(showAlbum(album, "汰片", 6));
    QVERIFY(showAlbum(album, "照片", 24));
    QVERIFY(showAlbum(album, "成品", 10));
    QCOMPARE(actions(server, mark),
             QStringList({"order/getorderpic", "order/getpicpath", "order/getorderpic", "order/getpicpath",
                          "order/getorderpic", "order/getpicpath"}));
    QCOMPARE(workspace->photoView()->m_currentType, int(FineModel));

    // ---- reject two photos, with the Delete key in the table ----
    const QStringList shown = column0(album->tableModel());
    const QStringList rejected{shown.at(2), shown.at(3)};
    select(album, rejected);
    album->tableView()->setFocus();
    m_boxes->clear();
    QTest::keyClick(album->tableView(), Qt::Key_Delete);
    // The studio asks before rejecting; the large view's tip runs, then the move.
    QCOMPARE(m_boxes->texts(), QStringList{"确定要将选中的照片移至 汰片 吗？"});
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 8, 10000);
    for (const QString& name : rejected) {
        QVERIFY(!inFolder(order + "成品", name));
        QVERIFY(inFolder(order + "汰片", name));
    }
    QTRY_COMPARE_WITH_TIMEOUT(studio->moveLog().size(), 1, 5000);
    QCOMPARE(studio->moveLog().at(0).toObject().value("type").toString(), QString("1"));
    QCOMPARE(studio->moveLog().at(0).toObject().value("picpath").toString(), rejected.join(','));
    QCOMPARE(studio->moveLog().at(0).toObject().value("uid").toString(), QString("5501"));
    // The photo that followed them is current.
    QCOMPARE(ImageData::getInstance()->getCurrentImage().getName(), shown.at(4));
    QTRY_COMPARE_WITH_TIMEOUT(workspace->photoView()->currentName(), shown.at(4), 10000);

    // ---- restore one, with the Return key ----
    QVERIFY(showAlbum(album, "汰片", 8));
    select(album, {rejected.first()});
    m_boxes->clear();
    // With the workspace the active window, as on a desk: no button of the large view
    // takes the Return key away from the album panel.
    QApplication::setActiveWindow(workspace);
    QTRY_VERIFY(workspace->isActiveWindow());
    QTest::keyClick(album->tableView(), Qt::Key_Return);
    QCOMPARE(m_boxes->texts(), QStringList{"确定要将选中的照片移至 成品 吗？"});
    // The move runs on the panel's worker; the list follows its report.
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 7, 10000);
    QVERIFY(inFolder(order + "成品", rejected.first()));
    QVERIFY(!inFolder(order + "汰片", rejected.first()));
    QVERIFY(inFolder(order + "汰片", rejected.last()));
    QTRY_COMPARE_WITH_TIMEOUT(studio->moveLog().size(), 2, 5000);
    QCOMPARE(studio->moveLog().at(1).toObject().value("type").toString(), QString("2"));
    QCOMPARE(studio->moveLog().at(1).toObject().value("picpath").toString(), rejected.first());
    QCOMPARE(filesIn(order + "成品").size(), 9);

    // ---- crop one ----
    QVERIFY(showAlbum(album, "成品", 9));
    const QString cropped = shown.at(0);
    QVERIFY(showPhoto(workspace, cropped));
    PhotoView* view = workspace->photoView();
    mark = server.requestCount();
    view->findChild<QPushButton*>("BottomButton_Clip")->click();
    TrimDlg* trim = view->trimDlg();
    QVERIFY(trim->isVisible());
    auto* sizes = trim->findChild<QListWidget*>("listWidget");
    QTRY_VERIFY_WITH_TIMEOUT(sizes->count() > 0, 5000);
    emit sizes->doubleClicked(sizes->model()->index(0, 0));
    QCOMPARE(view->editState(), int(PhotoView::ClipState));
    view->findChild<QPushButton*>("BottomButton_CommitClip")->click();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("updateorderpic").size(), 1, 5000);
    const standin::Request crop = server.requests("updateorderpic").last();
    QCOMPARE(crop.field("picname"), cropped);
    QVERIFY(crop.field("picwidth").toInt() > 0 && crop.field("picheight").toInt() > 0);
    QCOMPARE(crop.field("pictype"), QString("0"));
    QCOMPARE(studio->orderPicRecord("88001", cropped).value("picwidth").toString(), crop.field("picwidth"));
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(order + "crops/" + cropped), 10000);
    const int croppedRow = column0(album->tableModel()).indexOf(cropped);
    QCOMPARE(albumlists::cellText(album->tableModel(), croppedRow, 3),
             QString("宽：%1||高：%2").arg(crop.field("picwidth"), crop.field("picheight")));

    // ---- mark one ----
    const QString marked = shown.at(1);
    QVERIFY(showPhoto(workspace, marked));
    view->findChild<QPushButton*>("BottomButton_Remark")->click();
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<addFrontDlg>().size(), 1, 5000);
    QPointer<addFrontDlg> tool = topLevels<addFrontDlg>().first();
    QTRY_VERIFY_WITH_TIMEOUT(tool->marksLoaded(), 5000);
    tool->findChild<QAction*>("square")->trigger();
    QCOMPARE(tool->notes().size(), 1);
    tool->notes().first()->setText(QStringLiteral("眼角-提亮 & 去痘"));
    m_boxes->clear();
    tool->findChild<QPushButton*>("pushButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(m_boxes->texts(), QStringList{"保存成功"}, 5000);
    const QJsonArray marks = studio->orderPicRecord("88001", marked).value("mark").toArray();
    QCOMPARE(marks.size(), 1);
    QVERIFY(marks.at(0).toString().endsWith(QStringLiteral("-眼角-提亮 & 去痘")));
    QVERIFY(QFileInfo::exists(order + "marks/" + marked));
    // The summary reaches the photo information and the table.
    QTRY_COMPARE_WITH_TIMEOUT(studio->orderPicRecord("88001", marked).value("descr").toString(),
                              QString("已有1个标注"), 5000);
    QCOMPARE(server.requests("updateorderpic").last().field("picname"), marked);
    QCOMPARE(albumlists::cellText(album->tableModel(), column0(album->tableModel()).indexOf(marked), 2),
             QString("已有1个标注"));
    tool->findChild<QPushButton*>("pushButton_2")->click();
    QTRY_VERIFY_WITH_TIMEOUT(tool.isNull(), 5000);

    // ---- crop a photo stored turned at 宽6/高8, then "全部转正": the frame turns with it ----
    const QString sideways = rejected.first();
    QCOMPARE(sideways, QString("DSC_0003.jpg"));  // its camera tag turns it to the right
    QCOMPARE(ImageOperation::getDirection(order + "成品/" + sideways), 6);
    QVERIFY(showPhoto(workspace, sideways));
    view->findChild<QPushButton*>("BottomButton_Clip")->click();
    int sixByEight = -1;
    for (int row = 0; row < sizes->count(); ++row) {
        if (sizes->item(row)->text().endsWith(QStringLiteral("宽6/高8")))
            sixByEight = row;
    }
    QVERIFY(sixByEight >= 0);
    emit sizes->doubleClicked(sizes->model()->index(sixByEight, 0));
    const int crops = server.requests("updateorderpic").size();
    view->findChild<QPushButton*>("BottomButton_CommitClip")->click();
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("updateorderpic").size(), crops + 1, 5000);
    const QRect before = [&server]() {
        const standin::Request r = server.requests("updateorderpic").last();
        return QRect(r.field("picx").toInt(), r.field("picy").toInt(), r.field("picwidth").toInt(),
                     r.field("picheight").toInt());
    }();
    QVERIFY(before.width() > 0 && before.height() > before.width());
    const QImage storedPicture =
        ImageOperation::scaledToFit(ImageOperation::loadImage(order + "成品/" + sideways), 1000);
    m_boxes->clear();
    if (view->isNarrow()) {
        for (QAction* action : view->moreMenu()->actions()) {
            if (action->text() == QStringLiteral("全部转正"))
                action->trigger();
        }
    } else {
        view->findChild<QPushButton*>("BottomButton_AllPhotoForward")->click();
    }
    QVERIFY(view->uprightTotal() > 0);
    QTRY_COMPARE_WITH_TIMEOUT(view->uprightDone(), view->uprightTotal(), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("updateorderpic").size(), crops + 2, 10000);
    const standin::Request turnedCrop = server.requests("updateorderpic").last();
    QCOMPARE(turnedCrop.field("picname"), sideways);
    const QRect after(turnedCrop.field("picx").toInt(), turnedCrop.field("picy").toInt(),
                      turnedCrop.field("picwidth").toInt(), turnedCrop.field("picheight").toInt());
    QCOMPARE(after.size(), before.size().transposed());
    QCOMPARE(studio->orderPicRecord("88001", sideways).value("picx").toString(), turnedCrop.field("picx"));
    QTRY_COMPARE_WITH_TIMEOUT(view->turnRecords()->pending(), 0, 5000);
    QCOMPARE(m_boxes->texts(), QStringList());
    // The upright photo under the posted frame, turned back, is the part that was cropped;
    // the frame left where it was would show another part.
    const QImage uprightPicture =
        ImageOperation::scaledToFit(ImageOperation::loadImage(order + "成品/" + sideways), 1000);
    QCOMPARE(uprightPicture.size(), storedPicture.size().transposed());
    const QImage cropPart = partUnder(storedPicture, before);
    const double followed =
        difference(cropPart, partUnder(uprightPicture, after).transformed(QTransform().rotate(-90)));
    const double leftBehind = difference(
        cropPart, partUnder(uprightPicture, QRect(before.topLeft(), before.size()).intersected(uprightPicture.rect())));
    QVERIFY2(followed < 8 && followed * 3 < leftBehind, qPrintable(QString("%1 vs %2").arg(followed).arg(leftBehind)));
    QCOMPARE(ImageData::getInstance()->findImage(sideways, SeleAll).getRect(), after);

    // ---- assign two photos to the album, and fail to reject one of them ----
    album->button("制作")->click();
    ProductDlg* products = workspace->productDlg();
    QVERIFY(products->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(products->model()->rowCount(), 7, 5000);
    const QModelIndex albumRow = products->model()->index(0, 0);
    products->tableView()->setCurrentIndex(albumRow);
    emit products->tableView()->clicked(albumRow);
    QTRY_COMPARE(products->listRow(), 0);
    const QStringList assigned{rejected.first(), "DSC_0010.jpg"};
    select(album, assigned);
    mark = server.requestCount();
    {
        QWidget* viewport = products->photoList()->viewport();
        QMimeData mime;
        mime.setText("photos");
        QDragEnterEvent enter(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDropEvent drop(viewport->rect().center(), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }
    QTRY_COMPARE_WITH_TIMEOUT(actions(server, mark), QStringList{"order/updategoodpicpath"}, 5000);
    QCOMPARE(server.requests("updategoodpicpath").last().field("picpath"),
             "DSC_0001.jpg|DSC_0002.jpg|DSC_0005.JPG|DSC_0006.jpg|" + assigned.join('|'));
    for (const QString& name : assigned)
        QCOMPARE(albumlists::cellText(album->tableModel(), column0(album->tableModel()).indexOf(name), 1),
                 QString("用1"));
    select(album, {assigned.first()});
    m_boxes->clear();
    album->tableView()->setFocus();
    QTest::keyClick(album->tableView(), Qt::Key_Delete);
    QVERIFY(m_boxes->texts().contains("照片已经被使用，不能删除！"));
    QCOMPARE(album->tableModel()->rowCount(), 9);
    QVERIFY(inFolder(order + "成品", assigned.first()));
    QCOMPARE(studio->moveLog().size(), 2);

    // ---- close, and find the search again ----
    // (Once what the user did has been answered: a close would wait for it.)
    QTRY_COMPARE(UnfinishedWork::count(), 0);
    mark = server.requestCount();
    m_boxes->clear();
    QVERIFY(workspace->close());
    QCOMPARE(m_boxes->texts(), QStringList{"确认关闭选片系统？"});
    QTRY_VERIFY_WITH_TIMEOUT(workspace.isNull(), 5000);
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    search = topLevels<SearchOrder>().first();
    QVERIFY(search->isVisible());
    orders = search->findChild<QTableView*>("tableView");
    QTRY_COMPARE_WITH_TIMEOUT(orders->model()->rowCount(), 1, 10000);
    QCOMPARE(orders->model()->index(0, 0).data().toString(), QString("DD20240001"));
    QCOMPARE(actions(server, mark), QStringList{"order/ordermessage"});
    QCOMPARE(server.requests("ordermessage").last().body, searchBody);
    QCOMPARE(ImageData::getInstance()->seleCount(), 0);
    QCOMPARE(ImageData::getInstance()->allCount(), 0);

    // What was done stays on disk for the next opening.
    QCOMPARE(filesIn(order + "成品").size(), 9);
    QVERIFY(inFolder(order + "汰片", rejected.last()));
    QVERIFY(QFileInfo::exists(order + "crops/" + cropped));
    QVERIFY(QFileInfo::exists(order + "marks/" + marked));
    QCOMPARE(lastClosed.count(), 0);
}

void TestEndToEnd::submitRoad() {
    standin::Server& server = m_standIn->server();
    const QString order = m_standIn->studio()->orderFolder("88001");
    QVERIFY(!filesIn(order + "汰片").isEmpty());

    // ---- open the order again; its products keep the photos assigned ----
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    auto* orders = topLevels<SearchOrder>().first()->findChild<QTableView*>("tableView");
    QTRY_COMPARE_WITH_TIMEOUT(orders->model()->rowCount(), 1, 10000);
    emit orders->doubleClicked(orders->model()->index(0, 0));
    QCOMPARE(topLevels<SelectPhotoView>().size(), 1);
    QPointer<SelectPhotoView> workspace = topLevels<SelectPhotoView>().first();
    PhotoOperation* album = workspace->photoOperation();
    QTRY_COMPARE_WITH_TIMEOUT(album->tableModel()->rowCount(), 9, 10000);
    QVERIFY(Config::isUpOss);
    album->button("制作")->click();
    ProductDlg* products = workspace->productDlg();
    QTRY_COMPARE_WITH_TIMEOUT(products->model()->rowCount(), 7, 5000);
    QVERIFY(ProductData::m_products.first().picpath.contains("DSC_0010.jpg"));

    // ---- stock check, then the upload list ----
    m_boxes->clear();
    products->findChild<QPushButton*>("submitButton")->click();
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<UploadPhotoListDialog>().size(), 1, 10000);
    QCOMPARE(server.requests("checkstock").size(), 1);
    QCOMPARE(ProductData::m_submitProducts.size(), 7);
    QPointer<UploadPhotoListDialog> list = topLevels<UploadPhotoListDialog>().first();
    QTRY_VERIFY(list->isListLoaded());
    // The crops and the marks kept for the order, the first road's among them, are listed
    // and counted as such.
    const int crops = filesIn(order + "crops").size();
    const int marks = filesIn(order + "marks").size();
    QVERIFY(crops >= 1 && marks >= 1);
    const QString summary = list->findChild<QLabel*>("labelSummary")->text();
    QVERIFY2(summary.contains(QStringLiteral("标注：%1 张").arg(marks)) &&
                 summary.contains(QStringLiteral("裁剪：%1 张").arg(crops)),
             qPrintable(summary));
    // The 1000-pixel copies the list sends are made where they are missing.
    auto* generate = list->findChild<QPushButton*>("btnGenerateThumb");
    if (generate->isEnabled()) {
        generate->click();
        QTRY_VERIFY_WITH_TIMEOUT(!list->isGenerating(), 30000);
    }
    const int uploads = server.requests("plupload").size();
    list->findChild<QPushButton*>("btnStartUpload")->click();
    QTRY_VERIFY_WITH_TIMEOUT(list.isNull(), 60000);
    QVERIFY(server.requests("plupload").size() > uploads);

    // ---- the submit form, with the rejected photos deleted ----
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<SubmitandPrint>().size(), 1, 10000);
    QPointer<SubmitandPrint> form = topLevels<SubmitandPrint>().first();
    QTRY_VERIFY_WITH_TIMEOUT(form->findChild<QPushButton*>("pushButton_2")->isEnabled(), 10000);
    QVERIFY(form->findChild<QCheckBox*>("isdeletetpbtn")->isChecked());
    const QList<std::pair<const char*, const char*>> typed{
        {"buyBoardLineEdit", "2"},       {"yangQianLineEd", "1"},  {"originPhotoNum", "0"},
        {"bcxppirce_lineEdit", "300.5"}, {"le_dxppirce", "200.2"}, {"le_fgpirce", "100.3"}};
    for (const auto& field : typed)
        form->findChild<QLineEdit*>(field.first)->setText(field.second);
    int saved = 0;
    QTemporaryDir out;
    SheetOutput::setSaveDialogHook(
        [&](QWidget*, const QString&, const QString&, const QString&, QString* selected) {
            ++saved;
            *selected = SheetOutput::pdfFilter();
            return out.filePath("明细制作单.pdf");
        });
    int reloads = 0;
    // Counts while this test runs: the album outlives it.
    QObject reloadsListener;
    connect(album, &PhotoOperation::sendPhotoModel, &reloadsListener, [&reloads]() { ++reloads; });
    m_boxes->clear();
    const int beforeSubmit = server.requests().size();
    form->findChild<QPushButton*>("pushButton_2")->click();
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 20000);
    // The order's record is read by the order search right before the submit leaves, as
    // a lost answer would be judged by it; answered, nothing more is asked of it.
    QCOMPARE(actions(server, beforeSubmit).filter(QRegularExpression("ordermessage|updategetphotodate2")),
             QStringList({"order/ordermessage", "order/updategetphotodate2"}));
    QCOMPARE(server.requests("ordermessage").last().field("orderpayforkey"), QString("DD20240001"));
    // 实木框画 24寸 uses DSC_0012.jpg, which lies in 汰片: it stays, is named in the one box
    // and is not sent as deleted; every other rejected photo goes.
    QVERIFY(
        std::any_of(ProductData::m_products.cbegin(), ProductData::m_products.cend(), [](const Product& p) {
            return p.goodname == QStringLiteral("实木框画 24寸") && p.picpath.contains("DSC_0012.jpg");
        }));
    QCOMPARE(m_boxes->texts(), QStringList{QStringLiteral("以下汰片已被产品使用，未删除：\nDSC_0012.jpg")});
    QCOMPARE(server.requests("updategetphotodate2").size(), 1);
    const standin::Request submit = server.requests("updategetphotodate2").last();
    QCOMPARE(submit.field("twosales"), QString("300.5"));
    QVERIFY(!submit.field("deletepicpaths").split(',').contains("dsc_0012.jpg"));
    QCOMPARE(submit.field("deletepicpaths").split(',').size(), 6);
    QCOMPARE(filesIn(order + "汰片"), QStringList{"DSC_0012.jpg"});
    QTRY_COMPARE_WITH_TIMEOUT(server.requests("postrecord").size(), 1, 5000);
    // The workspace lists its albums again, so the removed photos are gone from it too.
    QTRY_VERIFY_WITH_TIMEOUT(reloads >= 1, 10000);
    QVERIFY(showAlbum(album, "汰片", 1));
    QVERIFY(showAlbum(album, "成品", 9));

    // ---- the order is locked, in the workspace too ----
    QVERIFY(Config::isLocked);
    QVERIFY(!workspace->photoView()->findChild<QPushButton*>("pb_proadd")->isEnabled());
    QVERIFY(!products->findChild<QPushButton*>("urgentButton")->isEnabled());

    // ---- the production sheet, saved as PDF ----
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 10000);
    QPointer<WebViewWindow> sheet = topLevels<WebViewWindow>().first();
    QTRY_COMPARE_WITH_TIMEOUT(sheet->windowTitle(), QString("明细制作单"), 30000);
    QVERIFY2(windowsWithDesignerTitle().isEmpty(), qPrintable(windowsWithDesignerTitle().join(", ")));
    sheet->findChild<QPushButton*>("saveButton")->click();
    // The PDF is laid out on a worker and written when it is done.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    SheetOutput::setSaveDialogHook(nullptr);
    QCOMPARE(saved, 1);
    QFile pdf(out.filePath("明细制作单.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.read(4) == "%PDF");
    sheet->close();

    // The whole road, both parts, over kept connections: the windows' requests go through
    // the GUI thread's one manager and the upload list's through its thread's own, and
    // Qt's pool keeps no more than six connections to a server for each. A connection per
    // window or per request would make dozens. (Qt now and then replaces a kept
    // connection on a busy machine, so the count over the whole road may pass six by one
    // or two; at once it never does.)
    QSet<int> windowConnections, uploadConnections;
    for (const standin::Request& r : server.requests())
        (r.a == "plupload" ? uploadConnections : windowConnections) << r.connection;
    const QString connections =
        QString("%1 connections for the windows, %2 for the uploads, %3 in all for %4 requests")
            .arg(windowConnections.size())
            .arg(uploadConnections.size())
            .arg(server.connectionCount())
            .arg(server.requestCount());
    QVERIFY2(server.peakConnectionCount() <= 12, qPrintable(connections));
    QVERIFY2(windowConnections.size() <= 8, qPrintable(connections));
    QVERIFY2(uploadConnections.size() <= 8, qPrintable(connections));
    QVERIFY(server.requestCount() > 50);
}

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
