// The retouch-mark tool against the stand-in's demo answers: a mark set saved and read
// back, saves that fail (the tool stays open, nothing counts as saved), closing with
// and without saving, the numbering of new marks and the order of their notes, and the
// marker's mouse handling.
#include "boxrecorder.h"
#include "config.h"
#include "demostudio.h"
#include "fixtures.h"
#include "httprequest.h"
#include "imagedata.h"
#include "logcapture.h"
#include "markstring.h"
#include "orderpaths.h"
#include "standinfixture.h"
#include "tempfolder.h"
#include "workspace/addfrontdlg.h"
#include "workspace/markerlayout.h"
#include "workspace/zkmarkedit.h"
#include "workspace/zkmarker.h"
#include "workspace/zkshapelb.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

// kOther lies in the same album but is never opened in the tool, so its empty remark shows that a
// summary went to kPhoto alone.
const QString kPhoto = QStringLiteral("dsc_0101.jpg");
const QString kOther = QStringLiteral("dsc_0102.jpg");

// The form field "mark" holds a JSON array written as text, one string per mark; this unpacks it
// in the order sent.
QStringList markArray(const standin::Request& request) {
    QStringList out;
    const QJsonDocument doc = QJsonDocument::fromJson(request.field("mark").toUtf8());
    for (const QJsonValue& v : doc.array())
        out << v.toString();
    return out;
}

// Reads the numbers off the screen layout, top to bottom. notes() can have another order: a mark
// that takes a freed number is last there, but stands between its neighbours here.
QList<int> noteNumbersInLayout(addFrontDlg* dlg) {
    QList<int> out;
    auto* layout = qobject_cast<QVBoxLayout*>(dlg->findChild<QGroupBox*>("groupBox")->layout());
    for (int i = 0; i < layout->count(); ++i) {
        // Other widgets, and items without a widget such as spacers, make the cast give null and
        // are passed over.
        if (auto* edit = qobject_cast<ZKMarkEdit*>(layout->itemAt(i)->widget()))
            out << edit->number();
    }
    return out;
}

QJsonArray storedTexts(const QStringList& texts) {
    QJsonArray out;
    for (const QString& t : texts)
        out.append(t);
    return out;
}

// Delivers one mouse event straight to w, with pos in w's own coordinates; its effect can be
// checked on the next line, as sendEvent returns after handling. button is the one that caused the
// event, buttons those held: a drag is a move with NoButton and LeftButton, a hover has none in
// either.
void sendMouse(QWidget* w, QEvent::Type type, const QPoint& pos, Qt::MouseButton button,
               Qt::MouseButtons buttons) {
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

}  // namespace

// Each test gets its own service, order folder and box recorder from init, while ImageData,
// OrderPaths, Config and Net are shared by the whole process and must be set up again each time. A
// usual test opens the tool, waits for marksLoaded, triggers actions by object name, and then
// compares the request sent, the boxes shown, the picture under marks and the photo's remark.
class TestAddFrontDlg : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savedMarksReadBackEqual();
    void loadRequestAndToolsWaitForStoredMarks();
    void unreadableStoredMarksAreReported_data();
    void unreadableStoredMarksAreReported();
    void loadReadsMarksWhateverTheCode_data();
    void loadReadsMarksWhateverTheCode();
    void failedSaveKeepsEverythingUnsaved_data();
    void failedSaveKeepsEverythingUnsaved();
    void unwritableMarkedPictureFailsTheSave();
    void closeWithSaveWaitsForTheAnswer();
    void closeWithoutSavingAndEsc();
    void saveWithoutMarksClearsPictureAndSummary();
    void summaryOutlivesAlbumReload();
    void saveGoesOnceWhileOnItsWay();
    void numbering_data();
    void numbering();
    void coloursAndSelection();
    void invalidStoredTextsAreSkipped();
    void thousandsOfStoredMarksLoadAtOnce();
    void markerEdges_data();
    void markerEdges();
    void markerMoveAndResize();
    void markerLaysOutItsParts_data();
    void markerLaysOutItsParts();

private:
    addFrontDlg* openTool(const QString& name = kPhoto);
    void trigger(addFrontDlg* dlg, const char* action);
    void store(const QStringList& texts, const QString& name = kPhoto);

    // Made anew by init and taken down by cleanup in the order boxes, service, folder.
    std::unique_ptr<StandInFixture> m_standin;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<BoxRecorder> m_boxes;
    QString m_order;
};

void TestAddFrontDlg::init() {
    m_standin.reset(new StandInFixture(true));
    QVERIFY(m_standin->isRunning());
    m_dir.reset(new QTemporaryDir);
    // importImage lists the photos below the order base, so the folder, the base and the sort
    // order come first. The count of 2 shows that both photos were found before a test relies on
    // their records.
    const QString base = fixtures::makeOrderFolder(m_dir->path(), {{"成品", {kPhoto, kOther}}});
    QVERIFY(OrderPaths::setOrderBase(base));
    Config::photoSort = 0;
    // The summaries a test saved stay with the order's photo information otherwise.
    ImageData::m_orderPicDescr.clear();
    ImageData::getInstance()->importImage(SELE);
    QCOMPARE(ImageData::getInstance()->seleCount(), 2);
    m_order = standin::DemoStudio::demoOrderPhotoIds().value(0);
    Config::orderPhotoId = m_order;
    // The sample info and company ids differ, so a request that swaps the two fields fails the
    // comparison in savedMarksReadBackEqual.
    Config::orderSampleInfoId = "5501";
    Config::companyId = "77";
    m_boxes.reset(new BoxRecorder);
}

void TestAddFrontDlg::cleanup() {
    // Two tests shorten the timeout and may leave early at a failed check, so it is put back to 0
    // here, where a failed test also passes.
    Net::setTransferTimeout(0);
    // Deleting one window may take other top-level windows with it. A QPointer then turns null and
    // the cast skips it, where a plain pointer from the list would dangle.
    QList<QPointer<QWidget>> open;
    for (QWidget* w : QApplication::topLevelWidgets())
        open << w;
    for (const QPointer<QWidget>& w : open) {
        // Deleted and not closed: a tool with unsaved marks would ask its question on close() and
        // could stay open.
        if (qobject_cast<addFrontDlg*>(w.data()))
            delete w.data();
    }
    // The tools are gone by now, so the image data, the recorder and the service can follow. The
    // folder goes last, since picture jobs may still write into it until dropTemporaryDir has
    // waited for them.
    ImageData::getInstance()->clearAll();
    m_boxes.reset();
    m_standin.reset();
    QVERIFY(dropTemporaryDir(m_dir));
}

// Opens the tool on a plain 1200 x 800 picture painted here. It learns the photo's name, by which
// the stored marks are asked for, only from setImage, so an answer must be scripted before this
// call. Callers wait for marksLoaded before they draw, and hold a QPointer when they close the
// tool, because it deletes itself then.
addFrontDlg* TestAddFrontDlg::openTool(const QString& name) {
    auto* dlg = new addFrontDlg;
    dlg->setAttribute(Qt::WA_DeleteOnClose);
    dlg->show();
    QImage picture(1200, 800, QImage::Format_RGB32);
    picture.fill(QColor(90, 140, 200));
    dlg->setImage(picture, name);
    return dlg;
}

// Fires the action through QAction::trigger, which does nothing while the action is disabled. When
// the action is missing, QVERIFY2 marks the test as failed but leaves only this helper; the
// calling test runs on.
void TestAddFrontDlg::trigger(addFrontDlg* dlg, const char* action) {
    QAction* a = dlg->findChild<QAction*>(QString::fromLatin1(action));
    QVERIFY2(a, action);
    a->trigger();
}

// Scripts the answer to the next load, whichever photo is opened, since a script goes by service
// and action. Call it before openTool.
void TestAddFrontDlg::store(const QStringList& texts, const QString& name) {
    m_standin->server().script("order", "getorderpicmark",
                               standin::Reply::ok({{"mark", storedTexts(texts)}}));
    Q_UNUSED(name);
}

// Follows three marks through a whole round: drawn, saved, checked in the request, on disk and in
// the image data, then read back by a second tool. No answer is scripted, so the demo studio
// itself has to keep the marks and give them back.
void TestAddFrontDlg::savedMarksReadBackEqual() {
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    QCOMPARE(dlg->notes().size(), 0);

    // A colour holds for the marks made after it: the first square keeps the red the tool starts
    // with, the ellipse turns blue, the last square orange.
    trigger(dlg, "square");
    trigger(dlg, "blue");
    trigger(dlg, "ellipse");
    trigger(dlg, "orange");
    trigger(dlg, "square");
    QCOMPARE(dlg->notes().size(), 3);
    dlg->notes().at(0)->marker()->setGeometry(10, 20, 200, 150);
    dlg->notes().at(1)->marker()->setGeometry(300, 40, 90, 60);
    // The notes hold what could break on the way: '-' also parts the fields of a mark text, '&',
    // '=', '+' and '%' have a meaning in a form body, and the third note looks like markup.
    dlg->notes().at(0)->setText(QStringLiteral("眼角-修细"));
    dlg->notes().at(1)->setText(QStringLiteral("a&b=c+d 100% 去痘\n第二行"));
    dlg->notes().at(2)->setText(QStringLiteral("<b>不是</b> &amp; 标记"));
    const QStringList texts = dlg->markTexts();
    // A mark text reads x,y,width,height-shape-number-colour-note, with shape 1 for a square and 0
    // for an ellipse. The '-' inside the note belongs to the note and is not a further field.
    QCOMPARE(texts.at(0), QStringLiteral("10,20,200,150-1-1-#ff0000-眼角-修细"));
    QCOMPARE(MarkString::parse(texts.at(1)).colour(), QStringLiteral("#0000ff"));
    QCOMPARE(MarkString::parse(texts.at(1)).shape(), 0);
    QCOMPARE(MarkString::parse(texts.at(2)).colour(), QStringLiteral("#ffa500"));

    QSignalSpy need(dlg, &addFrontDlg::sendNeedMessage);
    QPointer<addFrontDlg> guard(dlg);
    dlg->findChild<QPushButton*>("pushButton")->click();
    QTRY_COMPARE(need.count(), 1);
    QCOMPARE(m_boxes->texts(), QStringList{"保存成功"});
    // A plain save leaves the tool open; only a save begun by closing ends it.
    QVERIFY(guard);
    QVERIFY(dlg->isUnchanged());

    const standin::Request saved = m_standin->last("updateorderpicmark");
    // Compared as an ordered list, so a field added, missing or moved fails here.
    QCOMPARE(saved.fieldNames(), (QStringList{"order_photo_id", "mark", "picname", "order_sample_infoid"}));
    QCOMPARE(saved.field("order_photo_id"), m_order);
    QCOMPARE(saved.field("picname"), kPhoto);
    QCOMPARE(saved.field("order_sample_infoid"), QStringLiteral("5501"));
    QCOMPARE(markArray(saved), texts);

    // The marked picture under "marks/" with the photo's key, the summary in the record.
    const QString marked = OrderPaths::marksDir() + kPhoto;
    QVERIFY(QFileInfo::exists(marked));
    // The marked picture is as large as the photo is shown in the tool, which need not be the 1200
    // x 800 of the source.
    QCOMPARE(QImageReader(marked).size(), dlg->pictureRect().size());
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QStringLiteral("已有3个标注"));
    QCOMPARE(ImageData::getInstance()->findImage(kOther).getRemark(), QString());
    dlg->close();
    // close() only queues the deletion that WA_DeleteOnClose asks for, so the guard clears once
    // the event loop has run.
    QTRY_VERIFY(!guard);

    // Opened again: the same marks, notes whole.
    addFrontDlg* again = openTool();
    QTRY_VERIFY(again->marksLoaded());
    QCOMPARE(again->markTexts(), texts);
    QCOMPARE(again->notes().at(0)->text(), QStringLiteral("眼角-修细"));
    QCOMPARE(again->notes().at(2)->text(), QStringLiteral("<b>不是</b> &amp; 标记"));
    QCOMPARE(again->notes().at(1)->marker()->geometry(), QRect(300, 40, 90, 60));
    QCOMPARE(again->notes().at(1)->marker()->colour(), QColor("blue"));
    // Putting stored marks on the picture must not count as an edit, or closing an untouched tool
    // would ask to save.
    QVERIFY(again->isUnchanged());
    const standin::Request load = m_standin->last("getorderpicmark");
    QCOMPARE(load.fieldNames(),
             (QStringList{"order_photo_id", "companyid", "picname", "order_sample_infoid"}));
    QCOMPARE(load.field("companyid"), QStringLiteral("77"));
    // The album panel's photo information carries the same texts.
    QCOMPARE(m_standin->studio()->orderPicRecord(m_order, kPhoto).value("mark").toArray(),
             storedTexts(texts));
}

// A save sends the whole list of marks, so one made before the stored marks are known would
// replace them with less. The answer is held back for 400 ms, and during that time saving and
// drawing must be off.
void TestAddFrontDlg::loadRequestAndToolsWaitForStoredMarks() {
    m_standin->server().script(
        "order", "getorderpicmark",
        standin::Reply::ok({{"mark", storedTexts({"5,5,50,50-1-1-#ff0000-a"})}}).delayed(400));
    addFrontDlg* dlg = openTool();
    QPushButton* save = dlg->findChild<QPushButton*>("pushButton");
    QAction* square = dlg->findChild<QAction*>("square");
    QVERIFY(!save->isEnabled());
    QVERIFY(!square->isEnabled());
    // Both go to disabled controls. That they did nothing shows in the missing note here and in
    // the request count of 0 at the end.
    save->click();
    square->trigger();
    QCOMPARE(dlg->notes().size(), 0);
    QTRY_VERIFY(dlg->marksLoaded());
    QVERIFY(save->isEnabled());
    QVERIFY(square->isEnabled());
    QCOMPARE(dlg->notes().size(), 1);
    QCOMPARE(m_standin->server().requests("updateorderpicmark").size(), 0);
}

void TestAddFrontDlg::unreadableStoredMarksAreReported_data() {
    // kind is an index into the replies array of the test, so the rows and that array must keep
    // the same order. A failed transfer shows the network box, with the status after the line
    // break if there is one; a reply that arrives but is no JSON object shows the tool's own text.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("http 500") << 0 << QStringList{"网络请求错误\n500"};
    QTest::newRow("not json") << 1 << QStringList{"读取标注失败，请关闭后重新打开"};
    QTest::newRow("json array") << 2 << QStringList{"读取标注失败，请关闭后重新打开"};
    QTest::newRow("never answered") << 3 << QStringList{"网络请求错误\n"};
}

void TestAddFrontDlg::unreadableStoredMarksAreReported() {
    QFETCH(int, kind);
    QFETCH(QStringList, boxes);
    const standin::Reply replies[] = {standin::Reply::httpError(500),
                                      standin::Reply::text("<html>busy</html>"),
                                      standin::Reply::json(QJsonArray{"1"}), standin::Reply::silent()};
    m_standin->server().script("order", "getorderpicmark", replies[kind]);
    // Set before openTool sends the request, so that the silent reply gives up after half a
    // second.
    Net::setTransferTimeout(500);
    LogCapture log;
    addFrontDlg* dlg = openTool();
    QTRY_COMPARE(m_boxes->texts(), boxes);
    // Once its request is released the tool has handled all it will ever hear of it.
    QTRY_VERIFY(dlg->findChildren<QNetworkReply*>().isEmpty());
    QCOMPARE(m_boxes->texts(), boxes);  // one box, never a second one
    // Marks that could not be read are never saved over.
    QVERIFY(!dlg->marksLoaded());
    QVERIFY(!dlg->findChild<QPushButton*>("pushButton")->isEnabled());
    QVERIFY(!dlg->findChild<QAction*>("square")->isEnabled());
    QVERIFY(!dlg->findChild<QAction*>("ellipse")->isEnabled());
    // A single request: the tool does not ask again by itself after a failure.
    QCOMPARE(m_standin->server().requests("getorderpicmark").size(), 1);
    QCOMPARE(m_standin->server().requests("updateorderpicmark").size(), 0);
    // The token travels in the URL, which error texts quote; no log line holds it.
    QVERIFY(!log.lines().isEmpty());
    QVERIFY2(log.linesWith(Config::token).isEmpty(), qPrintable(log.linesWith(Config::token).join('\n')));
}

// Each row pairs a reply with the number of notes it must give; a reply without "mark" counts as a
// photo without marks.
void TestAddFrontDlg::loadReadsMarksWhateverTheCode_data() {
    QTest::addColumn<QJsonObject>("reply");
    QTest::addColumn<int>("notes");
    QTest::newRow("code 0 without marks")
        << QJsonObject{{"code", "0"}, {"message", QStringLiteral("暂无标注")}} << 0;
    QTest::newRow("code 0 with marks")
        << QJsonObject{{"code", "0"}, {"mark", QJsonArray{"5,5,50,50-1-1-#ff0000-a"}}} << 1;
    QTest::newRow("no code, no marks") << QJsonObject{} << 0;
}

// An answered load shows what "mark" holds and lets the user work, whatever "code" says.
void TestAddFrontDlg::loadReadsMarksWhateverTheCode() {
    QFETCH(QJsonObject, reply);
    QFETCH(int, notes);
    m_standin->server().script("order", "getorderpicmark", standin::Reply::json(reply));
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    QCOMPARE(dlg->notes().size(), notes);
    QVERIFY(dlg->findChild<QPushButton*>("pushButton")->isEnabled());
    QVERIFY(dlg->findChild<QAction*>("square")->isEnabled());
    QCOMPARE(m_boxes->texts(), QStringList());
    trigger(dlg, "square");
    // Loaded marks keep their numbers, so the new one is 1 without a stored mark and 2 after the
    // stored mark 1.
    QCOMPARE(dlg->notes().last()->number(), notes + 1);
}

// boxes lists what one failed save shows, in order. A failed transfer shows the network box and
// then the save's own; a reply that arrives but does not confirm the save shows only the latter.
// kind again indexes the replies of the test.
void TestAddFrontDlg::failedSaveKeepsEverythingUnsaved_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("boxes");
    QTest::newRow("code 0") << 0 << QStringList{"保存失败，请重新保存！"};
    QTest::newRow("http 500") << 1 << QStringList{"网络请求错误\n500", "保存失败，请重新保存！"};
    QTest::newRow("not json") << 2 << QStringList{"保存失败，请重新保存！"};
    QTest::newRow("json array") << 3 << QStringList{"保存失败，请重新保存！"};
    // The row expects a failure: a code of 1 sent as a number does not confirm a save.
    QTest::newRow("code as number") << 4 << QStringList{"保存失败，请重新保存！"};
    // Taken and never answered: the wait ends after the transfer timeout.
    QTest::newRow("never answered") << 5 << QStringList{"网络请求错误\n", "保存失败，请重新保存！"};
}

// Puts one failure through the save button and then through closing with Yes, and ends with a
// close that succeeds. A script answers one request, so it is set again before the second try, and
// the third reaches the demo studio.
void TestAddFrontDlg::failedSaveKeepsEverythingUnsaved() {
    QFETCH(int, kind);
    QFETCH(QStringList, boxes);
    const standin::Reply replies[] = {standin::Reply::fail("出错了"),
                                      standin::Reply::httpError(500),
                                      standin::Reply::text("<html>busy</html>"),
                                      standin::Reply::json(QJsonArray{"1"}),
                                      standin::Reply::json(QJsonObject{{"code", 1}}),
                                      standin::Reply::silent()};
    Net::setTransferTimeout(800);
    LogCapture log;

    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    trigger(dlg, "square");
    dlg->notes().at(0)->setText("x");
    QSignalSpy need(dlg, &addFrontDlg::sendNeedMessage);

    // The plain save.
    m_standin->server().script("order", "updateorderpicmark", replies[kind]);
    dlg->findChild<QPushButton*>("pushButton")->click();
    // Waits for the whole list, since some rows show two boxes and the checks below describe the
    // state after the last.
    QTRY_COMPARE(m_boxes->texts(), boxes);
    QVERIFY(!dlg->isSaving());
    QVERIFY(!dlg->isUnchanged());
    QVERIFY(dlg->findChild<QPushButton*>("pushButton")->isEnabled());
    // The picture, the remark and the signal belong to a completed save, so none of them may
    // appear after a failed one.
    QVERIFY(!QFileInfo::exists(OrderPaths::marksDir() + kPhoto));
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QString());
    QCOMPARE(need.count(), 0);

    // Closing with saving: the tool stays open after the same failure.
    m_boxes->clear();
    QPointer<addFrontDlg> guard(dlg);
    m_standin->server().script("order", "updateorderpicmark", replies[kind]);
    // The answer is laid ready first, because the question comes up inside close().
    m_boxes->answer(QMessageBox::Yes);
    dlg->close();
    QTRY_COMPARE(m_boxes->texts(), QStringList{"标注内容已经发生变化，是否保存？"} + boxes);
    QVERIFY(guard);
    QVERIFY(dlg->isVisible());
    QCOMPARE(need.count(), 0);
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QString());

    // Closing again still asks; the stand-in now saves, and the tool closes.
    m_boxes->clear();
    m_boxes->answer(QMessageBox::Yes);
    // The second button leaves by the same question as close() does.
    dlg->findChild<QPushButton*>("pushButton_2")->click();
    QTRY_VERIFY(!guard);
    QCOMPARE(m_boxes->texts(), QStringList{"标注内容已经发生变化，是否保存？"});
    // One signal for three tries: only the save that went through is announced.
    QCOMPARE(need.count(), 1);
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QStringLiteral("已有1个标注"));
    QVERIFY(QFileInfo::exists(OrderPaths::marksDir() + kPhoto));
    QVERIFY2(log.linesWith(Config::token).isEmpty(), qPrintable(log.linesWith(Config::token).join('\n')));
}

// A folder standing where the marked picture goes: the service took the marks, but the
// save is reported as failed and counts as unsaved until the picture is written too.
void TestAddFrontDlg::unwritableMarkedPictureFailsTheSave() {
    // A directory under the picture's own name blocks the write even for a user whom file
    // permissions would not stop.
    const QString marked = OrderPaths::marksDir() + kPhoto;
    QVERIFY(QDir().mkpath(marked));
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    trigger(dlg, "square");
    QSignalSpy need(dlg, &addFrontDlg::sendNeedMessage);
    QPushButton* save = dlg->findChild<QPushButton*>("pushButton");
    save->click();
    QTRY_COMPARE(m_boxes->texts(), QStringList{"保存失败，请重新保存！"});
    QVERIFY(!dlg->isUnchanged());
    QVERIFY(save->isEnabled());
    QCOMPARE(need.count(), 0);
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QString());

    // With the directory gone, the same marks save without a new edit, so the failed save has left
    // the tool ready for another try.
    QVERIFY(QDir(marked).removeRecursively());
    m_boxes->clear();
    save->click();
    QTRY_COMPARE(m_boxes->texts(), QStringList{"保存成功"});
    QVERIFY(QFileInfo(marked).isFile());
    QVERIFY(dlg->isUnchanged());
    QCOMPARE(need.count(), 1);
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QStringLiteral("已有1个标注"));
}

void TestAddFrontDlg::closeWithSaveWaitsForTheAnswer() {
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    trigger(dlg, "ellipse");
    QSignalSpy need(dlg, &addFrontDlg::sendNeedMessage);
    QPointer<addFrontDlg> guard(dlg);

    // The 300 ms before the answer leave room for the second close and the Esc below, which must
    // meet a save still on its way.
    m_standin->server().script("order", "updateorderpicmark", standin::Reply::ok().delayed(300));
    m_boxes->answer(QMessageBox::Yes);
    dlg->close();
    // close() returns only after the question was answered, so the last box is that question and
    // nothing has to be waited for.
    const MsgBox::Shown question = m_boxes->last();
    QCOMPARE(question.title, QStringLiteral("调修要求"));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(question.defaultButton, QMessageBox::Yes);
    // Nothing counts as saved before the answer.
    QVERIFY(guard);
    QCOMPARE(need.count(), 0);
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QString());
    // A second close while the save is on its way neither asks nor closes, nor does Esc.
    dlg->close();
    QCOMPARE(m_boxes->count(), 1);
    QVERIFY(guard);
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(guard);

    QTRY_VERIFY(!guard);
    QVERIFY(QFileInfo::exists(OrderPaths::marksDir() + kPhoto));
    QCOMPARE(need.count(), 1);
    QCOMPARE(m_boxes->count(), 1);  // no "保存成功" on closing
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QStringLiteral("已有1个标注"));
    // The close repeated during the save sent no second request.
    QCOMPARE(m_standin->server().requests("updateorderpicmark").size(), 1);
}

// Leaves the tool three times without a save, each time with a new one, as the one before has
// deleted itself. The recorder is not cleared in between, so the box count runs on: 0, then 1 for
// the question answered No, and still 1 after Esc.
void TestAddFrontDlg::closeWithoutSavingAndEsc() {
    // No change: no question.
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    QPointer<addFrontDlg> guard(dlg);
    dlg->findChild<QPushButton*>("pushButton_2")->click();
    QTRY_VERIFY(!guard);
    QCOMPARE(m_boxes->count(), 0);

    // Answered No: closed, nothing sent.
    dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    guard = dlg;
    trigger(dlg, "square");
    m_boxes->answer(QMessageBox::No);
    dlg->close();
    QTRY_VERIFY(!guard);
    QCOMPARE(m_boxes->count(), 1);

    // Esc rejects without asking, whatever changed.
    dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    guard = dlg;
    trigger(dlg, "square");
    QTest::keyClick(dlg, Qt::Key_Escape);
    QTRY_VERIFY(!guard);
    QCOMPARE(m_boxes->count(), 1);
    QCOMPARE(m_standin->server().requests("updateorderpicmark").size(), 0);
}

void TestAddFrontDlg::saveWithoutMarksClearsPictureAndSummary() {
    // Saves one loaded mark first, so that there is a picture and a summary for the second save to
    // clear. The tool saves although nothing was changed.
    store({"100,100,140,95-1-1-#ff0000-去痘"});
    addFrontDlg* dlg = openTool();
    QTRY_COMPARE(dlg->notes().size(), 1);
    dlg->findChild<QPushButton*>("pushButton")->click();
    QTRY_VERIFY(QFileInfo::exists(OrderPaths::marksDir() + kPhoto));
    QTRY_COMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QStringLiteral("已有1个标注"));

    dlg->notes().at(0)->deleteButton()->click();
    QVERIFY(!dlg->isUnchanged());
    QCOMPARE(dlg->markSummary(), QString());
    dlg->findChild<QPushButton*>("pushButton")->click();
    // One success box from each of the two saves.
    QTRY_COMPARE(m_boxes->count(), 2);
    QCOMPARE(markArray(m_standin->last("updateorderpicmark")), QStringList());
    // markArray also gives an empty list for text it cannot read, so this checks that an empty
    // JSON array was really sent.
    QCOMPARE(QJsonDocument::fromJson(m_standin->last("updateorderpicmark").field("mark").toUtf8()).isArray(),
             true);
    QVERIFY(!QFileInfo::exists(OrderPaths::marksDir() + kPhoto));
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QString());
}

// The albums are listed again without asking the service (after the submit, in the
// used and unused views): the summary saved in this session stays, a cleared one stays
// cleared.
void TestAddFrontDlg::summaryOutlivesAlbumReload() {
    // With no photo information from the service, a remark found after the reload can only stem
    // from the save.
    ImageData::m_orderPicDescr.clear();
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    trigger(dlg, "square");
    trigger(dlg, "ellipse");
    dlg->findChild<QPushButton*>("pushButton")->click();
    QTRY_COMPARE(m_boxes->count(), 1);
    ImageData* store = ImageData::getInstance();
    // Lists the album anew, so a remark held only by the entries listed before would be gone at
    // the next line.
    store->importImage(SELE);
    QCOMPARE(store->findImage(kPhoto).getRemark(), QStringLiteral("已有2个标注"));
    QCOMPARE(store->findImage(kOther).getRemark(), QString());

    // Index 0 twice: once the first note is gone, the second has moved into its place.
    dlg->notes().at(0)->deleteButton()->click();
    dlg->notes().at(0)->deleteButton()->click();
    dlg->findChild<QPushButton*>("pushButton")->click();
    QTRY_COMPARE(m_boxes->count(), 2);
    store->importImage(SELE);
    QCOMPARE(store->findImage(kPhoto).getRemark(), QString());
}

void TestAddFrontDlg::saveGoesOnceWhileOnItsWay() {
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    trigger(dlg, "square");
    m_standin->server().script("order", "updateorderpicmark", standin::Reply::ok().delayed(300));
    QPushButton* save = dlg->findChild<QPushButton*>("pushButton");
    QPointer<addFrontDlg> guard(dlg);
    save->click();
    // The button goes off as soon as the save is sent, so the second click finds it disabled; the
    // request count of 1 below confirms it.
    QVERIFY(!save->isEnabled());
    save->click();
    // Esc does not drop the answer: the service would keep marks whose picture is never written.
    QTest::keyClick(dlg, Qt::Key_Escape);
    QVERIFY(guard);
    // An edit while the save is on its way stays unsaved.
    dlg->notes().at(0)->setText("later");
    QTRY_COMPARE(m_boxes->texts(), QStringList{"保存成功"});
    QVERIFY(QFileInfo::exists(OrderPaths::marksDir() + kPhoto));
    QCOMPARE(ImageData::getInstance()->findImage(kPhoto).getRemark(), QStringLiteral("已有1个标注"));
    QCOMPARE(m_standin->server().requests("updateorderpicmark").size(), 1);
    QVERIFY(save->isEnabled());
    // The answer confirms the marks as they were sent. The text typed since then is not among
    // them, so the tool must still ask when it is closed.
    QVERIFY(!dlg->isUnchanged());
}

void TestAddFrontDlg::numbering_data() {
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<int>("create");                // marks made first
    QTest::addColumn<QList<int>>("deleteNumbers");  // then these deleted
    QTest::addColumn<int>("add");                   // then these made
    QTest::addColumn<QList<int>>("expectedNew");    // numbers of the last ones made
    QTest::addColumn<QList<int>>("layout");         // note numbers top to bottom

    QTest::newRow("first marks") << QStringList() << 0 << QList<int>() << 2 << QList<int>{1, 2}
                                 << QList<int>{1, 2};
    // Of the marks 1, 2 and 3 the second is deleted. The next mark takes the number 2, and its
    // note goes between the other two.
    QTest::newRow("gap reused in place")
        << QStringList() << 3 << QList<int>{2} << 1 << QList<int>{2} << QList<int>{1, 2, 3};
    // Freed numbers are used by value: 2 before 10. freeNumbers gives them as strings, and sorted
    // as text "10" would come first.
    QTest::newRow("ten, lowest free first") << QStringList() << 10 << QList<int>{2, 10} << 2
                                            << QList<int>{2, 10} << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The stored 1 and 4 leave 2 and 3 free, so three new marks take 2, 3 and then 5, one past the
    // highest.
    QTest::newRow("loaded 1 and 4") << QStringList{"10,10,50,50-1-1-#ff0000-a", "60,60,50,50-0-4-#008000-b"}
                                    << 0 << QList<int>() << 3 << QList<int>{2, 3, 5}
                                    << QList<int>{1, 2, 3, 4, 5};
    // Nine of ten stored marks deleted: the new number lies far past the notes left.
    QTest::newRow("loaded ten, most deleted")
        << QStringList{"1,1,9,9-1-1-#ff0000-", "1,1,9,9-1-2-#ff0000-", "1,1,9,9-1-3-#ff0000-",
                       "1,1,9,9-1-4-#ff0000-", "1,1,9,9-1-5-#ff0000-", "1,1,9,9-1-6-#ff0000-",
                       "1,1,9,9-1-7-#ff0000-", "1,1,9,9-1-8-#ff0000-", "1,1,9,9-1-9-#ff0000-",
                       "1,1,9,9-1-10-#ff0000-"}
        << 0 << QList<int>{10, 9, 8, 7, 6, 5, 4, 3, 2} << 2 << QList<int>{2, 3} << QList<int>{1, 2, 3};
    // With 12 as the only mark, 1 to 11 are free; once it is deleted too, numbering begins at 1
    // and not at 13.
    QTest::newRow("loaded 12 only, deleted, then new")
        << QStringList{"1,1,9,9-0-12-#0000ff-z"} << 0 << QList<int>{12} << 2 << QList<int>{1, 2}
        << QList<int>{1, 2};
    // The stored 3 and 1 stay as they came. The new 2 goes before the 3, the first note with a
    // higher number, which gives 2, 3, 1.
    QTest::newRow("loaded out of order keeps stored order")
        << QStringList{"1,1,9,9-1-3-#ff0000-c", "1,1,9,9-1-1-#ff0000-a"} << 0 << QList<int>() << 1
        << QList<int>{2} << QList<int>{2, 3, 1};
}

void TestAddFrontDlg::numbering() {
    QFETCH(QStringList, stored);
    QFETCH(int, create);
    QFETCH(QList<int>, deleteNumbers);
    QFETCH(int, add);
    QFETCH(QList<int>, expectedNew);
    QFETCH(QList<int>, layout);

    // Without a script the demo studio answers, and it holds no marks for this photo.
    if (!stored.isEmpty())
        store(stored);
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    QCOMPARE(dlg->notes().size(), stored.size());
    for (int i = 0; i < create; ++i)
        trigger(dlg, "square");
    for (int number : deleteNumbers) {
        // Looked up by number for each deletion, since positions in notes() shift. The click waits
        // until the loop is over, because it changes the list that the loop walks.
        ZKMarkEdit* edit = nullptr;
        for (ZKMarkEdit* e : dlg->notes()) {
            if (e->number() == number)
                edit = e;
        }
        QVERIFY(edit);
        edit->deleteButton()->click();
    }
    QList<int> made;
    for (int i = 0; i < add; ++i) {
        trigger(dlg, i % 2 ? "ellipse" : "square");
        made << dlg->notes().last()->number();
        // A note and its marker are tied by their number, so both must carry the one just given.
        QCOMPARE(dlg->notes().last()->marker()->number(), made.last());
    }
    QCOMPARE(made, expectedNew);
    QCOMPARE(noteNumbersInLayout(dlg), layout);
    QCOMPARE(dlg->markSummary(), QStringLiteral("已有%1个标注").arg(layout.size()));
}

void TestAddFrontDlg::coloursAndSelection() {
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    trigger(dlg, "square");
    trigger(dlg, "green");
    QCOMPARE(dlg->colourName(), QStringLiteral("green"));
    trigger(dlg, "ellipse");
    QCOMPARE(dlg->notes().at(0)->marker()->colour(), QColor("red"));
    QCOMPARE(dlg->notes().at(1)->marker()->colour(), QColor("green"));
    ZKMarker* first = dlg->notes().at(0)->marker();
    ZKMarker* second = dlg->notes().at(1)->marker();
    // A new marker's top-left corner lies at the label's centre.
    QLabel* label = dlg->findChild<QLabel*>("label");
    QCOMPARE(second->geometry(), QRect(label->width() / 2, label->height() / 2, 160, 80));

    // Save so that the flag starts true, then select by pressing.
    dlg->findChild<QPushButton*>("pushButton")->click();
    QTRY_VERIFY(dlg->isUnchanged());
    // The point (50, 40) lies well inside the 160 x 80 marker, away from the edges where a press
    // would begin a resize.
    sendMouse(first, QEvent::MouseButtonPress, QPoint(50, 40), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(first->isSelected());
    QVERIFY(!dlg->isUnchanged());
    QCOMPARE(first->styleSheet(), QStringLiteral("ZKMarker {border: 1px dotted grey;}"));
    sendMouse(first, QEvent::MouseButtonRelease, QPoint(50, 40), Qt::LeftButton, Qt::NoButton);

    // Selecting another marker counts as a change. The second save brings the flag back to true,
    // and only then can the next two presses show that they leave it alone.
    dlg->findChild<QPushButton*>("pushButton")->click();
    QTRY_VERIFY(dlg->isUnchanged());
    // Pressing the selected marker again changes nothing; a right press selects nothing.
    sendMouse(first, QEvent::MouseButtonPress, QPoint(50, 40), Qt::LeftButton, Qt::LeftButton);
    sendMouse(second, QEvent::MouseButtonPress, QPoint(50, 40), Qt::RightButton, Qt::RightButton);
    QVERIFY(dlg->isUnchanged());
    sendMouse(second, QEvent::MouseButtonPress, QPoint(50, 40), Qt::LeftButton, Qt::LeftButton);
    QVERIFY(second->isSelected());
    QVERIFY(!first->isSelected());
    QCOMPARE(first->styleSheet(), QStringLiteral("ZKMarker {border: 0px;}"));

    // Deleting the selected marker's note leaves no marker selected.
    dlg->notes().at(1)->deleteButton()->click();
    QCOMPARE(dlg->notes().size(), 1);
    // Drawing goes on after the selected marker was deleted, and the number 2 that it held is
    // given out again.
    trigger(dlg, "square");
    QCOMPARE(dlg->notes().last()->number(), 2);
}

// Only the last of the six texts loads. The others are empty, have three coordinates, lack the
// note field, name the shape 5, or carry the number 2147483647.
void TestAddFrontDlg::invalidStoredTextsAreSkipped() {
    store({"", "1,2,3-1-1-#ff0000-x", "1,2,3,4-1-2-#ff0000", "1,2,3,4-5-3-#ff0000-x",
           "1,2,3,4-1-2147483647-#ff0000-x", "20,30,40,50-0-4-#ffff00-ok"});
    addFrontDlg* dlg = openTool();
    QTRY_VERIFY(dlg->marksLoaded());
    QCOMPARE(dlg->notes().size(), 1);
    QCOMPARE(dlg->notes().at(0)->number(), 4);
    // Skipped texts reserve nothing: 1, 2 and 3 stay free although rejected texts carried them, as
    // 4 is the highest number loaded.
    QCOMPARE(dlg->freeNumbers(), (QStringList{"1", "2", "3"}));
    QVERIFY(dlg->isUnchanged());
}

// The most marks a photo can hold, stored in rising order: they load in their order,
// with no free number, and the tool is ready, laid out, and closes again without
// holding up the client.
void TestAddFrontDlg::thousandsOfStoredMarksLoadAtOnce() {
    const int count = MarkString::maxNumber;
    QStringList texts;
    // Positions wrap while numbers rise, so markers overlap but each text is different: i = 501
    // gives "1,201,40,30-1-501-#ff0000-n501".
    for (int i = 1; i <= count; ++i)
        texts << QString("%1,%2,40,30-1-%3-#ff0000-n%3").arg(i % 500).arg(i % 300).arg(i);
    store(texts);
    // The GUI thread's own processor time: what the work costs, whatever else the
    // machine is running.
    const auto cpuMs = []() {
        // The clock counts for the calling thread alone, so each reading must be taken on the GUI
        // thread, and only the difference of two readings says anything.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    };
    const qint64 cpuStart = cpuMs();
    QElapsedTimer clock;
    clock.start();
    addFrontDlg* dlg = openTool();
    // The two minutes only bound a hang; the cost itself is judged by processor time at the end.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->marksLoaded(), 120000);
    // Layout work that Qt has posted may still wait when the marks count as loaded. It is run
    // here, so that it falls into the loading time.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    const qint64 loadMs = clock.restart();
    QCOMPARE(dlg->notes().size(), count);
    QCOMPARE(dlg->highestNumber(), count);
    QVERIFY(dlg->freeNumbers().isEmpty());
    const QList<int> numbers = noteNumbersInLayout(dlg);
    QCOMPARE(numbers.size(), count);
    QVERIFY(std::is_sorted(numbers.begin(), numbers.end()));
    QCOMPARE(numbers.first(), 1);
    QCOMPARE(numbers.last(), count);
    QCOMPARE(dlg->notes().last()->text(), QString("n%1").arg(count));

    // Keeps the checks above out of closeMs. The processor time runs on from cpuStart, so it does
    // include them.
    clock.restart();
    // Takes the tool down at once, so closeMs holds the whole work; close() would only queue the
    // deletion.
    delete dlg;
    const qint64 closeMs = clock.elapsed();
    const qint64 cpu = cpuMs() - cpuStart;
    // About 1 ms a mark; made all at once it was over 40 s here, and over a minute on
    // a studio's machine.
    QVERIFY2(cpu < 25000, qPrintable(QString("%1 ms of processor time (loaded in %2 ms, closed in %3 ms)")
                                         .arg(cpu)
                                         .arg(loadMs)
                                         .arg(closeMs)));
}

// The edges reach 8 pixels inwards: x = 7 is still left, while (8, 8) is inside. On the far sides
// the band begins at 140 - 8 = 132 and 95 - 8 = 87. Near a corner two edges are set together, and
// the cursor turns diagonal.
void TestAddFrontDlg::markerEdges_data() {
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("cursor");
    // A marker of 140 x 95.
    QTest::newRow("top left") << QPoint(3, 3) << int(ZKMarker::Top | ZKMarker::Left)
                              << int(Qt::SizeFDiagCursor);
    QTest::newRow("top right") << QPoint(135, 2) << int(ZKMarker::Top | ZKMarker::Right)
                               << int(Qt::SizeBDiagCursor);
    QTest::newRow("top") << QPoint(70, 7) << int(ZKMarker::Top) << int(Qt::SizeVerCursor);
    QTest::newRow("bottom left") << QPoint(0, 94) << int(ZKMarker::Bottom | ZKMarker::Left)
                                 << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom right") << QPoint(139, 90) << int(ZKMarker::Bottom | ZKMarker::Right)
                                  << int(Qt::SizeFDiagCursor);
    QTest::newRow("bottom") << QPoint(70, 87) << int(ZKMarker::Bottom) << int(Qt::SizeVerCursor);
    QTest::newRow("left") << QPoint(7, 50) << int(ZKMarker::Left) << int(Qt::SizeHorCursor);
    QTest::newRow("right") << QPoint(132, 50) << int(ZKMarker::Right) << int(Qt::SizeHorCursor);
    QTest::newRow("inside") << QPoint(8, 8) << 0 << int(Qt::ArrowCursor);
}

void TestAddFrontDlg::markerEdges() {
    QFETCH(QPoint, pos);
    QWidget parent;
    parent.resize(600, 400);
    // Declared after its parent, so it is destroyed first and leaves the parent's children; the
    // other way round the parent would delete an object on the stack.
    ZKMarker marker(1, 1, QColor("red"), &parent);
    marker.setGeometry(100, 100, 140, 95);
    parent.show();
    marker.setSelected(true);
    // A hover with no button held picks the edges and the cursor without moving the marker.
    sendMouse(&marker, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
    QTEST(marker.edges(), "edges");
    QTEST(int(marker.cursor().shape()), "cursor");
}

void TestAddFrontDlg::markerMoveAndResize() {
    QWidget parent;
    parent.resize(600, 400);
    ZKMarker marker(1, 1, QColor("red"), &parent);
    marker.setGeometry(100, 100, 140, 95);
    parent.show();
    QSignalSpy selected(&marker, &ZKMarker::selectedSgl);

    // A drag from the middle moves the marker by the cursor's way, past the edge too.
    sendMouse(&marker, QEvent::MouseButtonPress, QPoint(70, 50), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(selected.count(), 1);
    // A press only announces itself by selectedSgl; the marker does not select itself, so the test
    // does here what the tool does on that signal.
    marker.setSelected(true);
    sendMouse(&marker, QEvent::MouseMove, QPoint(-80, -90), Qt::NoButton, Qt::LeftButton);
    // The cursor went from (70, 50) to (-80, -90), a way of (-150, -140), which takes the corner
    // from (100, 100) to (-50, -40).
    QCOMPARE(marker.geometry(), QRect(-50, -40, 140, 95));
    sendMouse(&marker, QEvent::MouseButtonRelease, QPoint(-80, -90), Qt::LeftButton, Qt::NoButton);
    // The text brings negative coordinates up to 0 and keeps the size, although the widget itself
    // stays where it was dragged.
    QCOMPARE(MarkString(marker.geometry(), 1, 1, "red", "").toString(),
             QStringLiteral("0,0,140,95-1-1-#ff0000-"));

    // From the bottom-right corner a drag resizes.
    marker.setGeometry(100, 100, 140, 95);
    // The hover comes before the press, since it sets the edges that the drag then pulls.
    sendMouse(&marker, QEvent::MouseMove, QPoint(138, 93), Qt::NoButton, Qt::NoButton);
    QCOMPARE(marker.edges(), int(ZKMarker::Bottom | ZKMarker::Right));
    sendMouse(&marker, QEvent::MouseButtonPress, QPoint(138, 93), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(selected.count(), 1);  // pressing the selected marker emits nothing
    sendMouse(&marker, QEvent::MouseMove, QPoint(199, 149), Qt::NoButton, Qt::LeftButton);
    // The pixel under the cursor becomes the last one of the marker, so (199, 149) makes it 200 x
    // 150.
    QCOMPARE(marker.geometry(), QRect(100, 100, 200, 150));
    // The top-left edge moves the corner and keeps the opposite one.
    sendMouse(&marker, QEvent::MouseButtonRelease, QPoint(199, 149), Qt::LeftButton, Qt::NoButton);
    sendMouse(&marker, QEvent::MouseMove, QPoint(2, 2), Qt::NoButton, Qt::NoButton);
    sendMouse(&marker, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton, Qt::LeftButton);
    sendMouse(&marker, QEvent::MouseMove, QPoint(20, 30), Qt::NoButton, Qt::LeftButton);
    // The corner moves by (20, 30) from (100, 100) to (120, 130), and the size shrinks by as much,
    // from 200 x 150 to 180 x 120, so the opposite corner stays in place.
    QCOMPARE(marker.geometry(), QRect(120, 130, 180, 120));
}

// The rows vary the digits, on which the label's width depends, and the size, down to 40 x 30,
// where the parts have little room.
void TestAddFrontDlg::markerLaysOutItsParts_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("resized");
    QTest::newRow("new square") << 1 << QSize(140, 95) << QSize(300, 200);
    QTest::newRow("two digits") << 12 << QSize(140, 95) << QSize(400, 120);
    QTest::newRow("three digits, small") << 105 << QSize(60, 50) << QSize(600, 300);
    QTest::newRow("shrunk below its label") << 1 << QSize(300, 400) << QSize(40, 30);
}

// The marker lays its number label and outline out as a turned mark is laid out again:
// by MarkerLayout, with the number label's natural width, also after a resize.
void TestAddFrontDlg::markerLaysOutItsParts() {
    QFETCH(int, number);
    QFETCH(QSize, size);
    QFETCH(QSize, resized);
    QWidget parent;
    parent.resize(800, 600);
    ZKMarker marker(number, 1, QColor("red"), &parent);
    marker.setGeometry(QRect(QPoint(100, 100), size));
    parent.show();
    const auto* shape = marker.findChild<ZKShapeLb*>();
    QLabel* label = nullptr;
    // The outline is a label too and turns up in this list, so it is left out by its pointer; the
    // one remaining shows the number.
    for (QLabel* child : marker.findChildren<QLabel*>()) {
        if (child != shape)
            label = child;
    }
    QVERIFY(shape && label);
    QCOMPARE(label->text(), QString::number(number));
    const int width = ZKMarker::numberWidth(number);
    // numberWidth gives the width without a marker at hand, so it has to agree with what a real
    // label asks for; otherwise the two layouts would drift apart.
    QCOMPARE(width, label->sizeHint().width());
    // The first pass sets the size the marker already has and so checks the layout it was shown
    // with; the second checks it after a real resize.
    for (const QSize& now : {size, resized}) {
        marker.resize(now);
        const MarkerLayout::Parts parts = MarkerLayout::parts(now, width);
        QCOMPARE(label->geometry(), parts.number);
        QCOMPARE(shape->geometry(), parts.shape);
    }
}

// The test class is declared in a .cpp, so the moc output is included below it; without that the
// class's meta-object would be undefined at link time.
QTEST_MAIN(TestAddFrontDlg)
#include "tst_addfrontdlg.moc"
