// KESTRIMO_NEEDS_DISPLAY
// A submit out while the user closes the workspace, the way a person does it on a desktop
// with a window manager: the close box clicked (the window manager's request, once or
// twice), real message boxes answered by clicks, the service holding the submit's answer
// meanwhile. Whatever order the clicks, the boxes and the answers come in, the submit
// finishes: the order ends locked, the rejected photos are removed but for the one a
// product uses, the removal is logged once and one sheet opens; the workspace closes only
// after that.
#include "boxrecorder.h"
#include "config.h"
#include "core/x11/blockedclose.h"
#include "core/x11/modalhideguard.h"
#include "manageddisplay.h"
#include "orderpaths.h"
#include "products/productdata.h"
#include "products/productdlg.h"
#include "samplesession.h"
#include "session.h"
#include "signin/searchorder.h"
#include "standinfixture.h"
#include "submission/SubmitandPrint.h"
#include "submission/submitrun.h"
#include "submission/webviewwindow.h"
#include "workspace/photooperation.h"
#include "workspace/selectphotoview.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkReply>
#include <QPointer>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTimer>
#include <QtTest>
#include <QtX11Extras/QX11Info>

#include <xcb/xcb.h>

#include <memory>

using standin::Reply;

namespace {

QString g_noWindowManager;

const QString kUsed = QStringLiteral("DSC_0012.jpg");

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

xcb_atom_t atomNamed(const char* name) {
    xcb_connection_t* connection = QX11Info::connection();
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, quint16(strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// What the window manager sends a window whose close box is clicked.
void clickCloseBox(QWidget* window) {
    xcb_client_message_event_t event;
    memset(&event, 0, sizeof(event));
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = atomNamed("WM_PROTOCOLS");
    event.data.data32[0] = atomNamed("WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_connection_t* connection = QX11Info::connection();
    xcb_send_event(connection, 0, event.window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// Answers every real message box once it is up and active, with its default button, as
// a person would, and notes its text.
class Person : public QObject {
public:
    explicit Person(QObject* parent = nullptr) : QObject(parent) {
        connect(&m_poll, &QTimer::timeout, this, [this]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->isActiveWindow() || box == m_answered)
                return;
            m_answered = box;
            m_texts << box->text();
            box->defaultButton()->click();
        });
        m_poll.start(50);
    }
    QStringList texts() const { return m_texts; }

private:
    QTimer m_poll;
    QPointer<QMessageBox> m_answered;
    QStringList m_texts;
};

}  // namespace

class TestSubmitCloseClicks : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void closedWhileSubmitHeld_data();
    void closedWhileSubmitHeld();

private:
    standin::Server& server() { return m_service->server(); }

    std::unique_ptr<StandInFixture> m_service;
    std::unique_ptr<BoxRecorder> m_boxes;
    QPointer<SelectPhotoView> m_workspace;
};

void TestSubmitCloseClicks::init() {
    if (!g_noWindowManager.isEmpty())
        QSKIP(qPrintable(g_noWindowManager));
    Config::isLocked = false;
    QVERIFY(openSampleSession(m_service, m_boxes, true));
    m_workspace = new SelectPhotoView(nullptr);
    m_workspace->setAttribute(Qt::WA_DeleteOnClose);
    m_workspace->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(m_workspace));
    ProductDlg* products = m_workspace->productDlg();
    QTRY_VERIFY_WITH_TIMEOUT(m_workspace->photoOperation()->tableModel()->rowCount() > 0 &&
                                 products->model()->rowCount() > 0 && !OrderPaths::orderBase().isEmpty(),
                             10000);
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), 20000);
}

void TestSubmitCloseClicks::cleanup() {
    if (m_service)
        server().release("held");
    if (!m_boxes)
        m_boxes.reset(new BoxRecorder);
    for (WebViewWindow* w : topLevels<WebViewWindow>())
        delete w;
    for (SubmitandPrint* w : topLevels<SubmitandPrint>())
        delete w;
    for (SearchOrder* w : topLevels<SearchOrder>())
        delete w;
    delete m_workspace.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    closeSampleSession(m_service, m_boxes);
    ProductData::m_products.clear();
    ProductData::m_submitProducts.clear();
    Config::isLocked = false;
}

void TestSubmitCloseClicks::closedWhileSubmitHeld_data() {
    QTest::addColumn<int>("clicks");  // on the workspace's close box, back to back
    QTest::newRow("one click") << 1;
    QTest::newRow("two clicks") << 2;
}

void TestSubmitCloseClicks::closedWhileSubmitHeld() {
    QFETCH(int, clicks);
    const QString rejected = OrderPaths::rejectedDir();
    QVERIFY(filesIn(rejected).size() > 1);

    m_workspace->productDlg()->uploadSuccessedSlot();
    QCOMPARE(topLevels<SubmitandPrint>().size(), 1);
    QPointer<SubmitandPrint> form = topLevels<SubmitandPrint>().first();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QTRY_VERIFY_WITH_TIMEOUT(form->findChildren<QNetworkReply*>().isEmpty(), 10000);
    const QList<std::pair<const char*, const char*>> typed{
        {"buyBoardLineEdit", "2"},       {"yangQianLineEd", "1"},  {"originPhotoNum", "0"},
        {"bcxppirce_lineEdit", "300.5"}, {"le_dxppirce", "200.2"}, {"le_fgpirce", "100.3"}};
    for (const auto& field : typed)
        form->findChild<QLineEdit*>(field.first)->setText(field.second);
    form->findChild<QCheckBox*>("isdeletetpbtn")->setChecked(true);

    // Real boxes from here on, answered by clicks.
    m_boxes.reset();
    server().script("order", "updategetphotodate2", Reply::ok({{"message", "提交成功"}}).heldUntil("held"));
    QTest::mouseClick(form->findChild<QPushButton*>("pushButton_2"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(server().heldCount(), 1, 10000);
    clickCloseBox(form);
    QTRY_VERIFY_WITH_TIMEOUT(form.isNull(), 10000);

    Person person;
    for (int i = 0; i < clicks; ++i)
        clickCloseBox(m_workspace);
    QTRY_COMPARE_WITH_TIMEOUT(person.texts().size(), 1, 10000);
    server().release("held");
    QTRY_COMPARE_WITH_TIMEOUT(topLevels<WebViewWindow>().size(), 1, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(server().requests("postrecord").size(), 1, 10000);
    QTRY_VERIFY(Config::isLocked);
    QCOMPARE(filesIn(rejected), QStringList{kUsed});
    QCOMPARE(server().requests("updategetphotodate2").size(), 1);
    QCOMPARE(person.texts(),
             (QStringList{"正在提交选片结果，请稍候", "以下汰片已被产品使用，未删除：\n" + kUsed}));
    QVERIFY(m_workspace && m_workspace->isVisible());
    QCOMPARE(topLevels<SearchOrder>().size(), 0);

    // Once the submit has had its last answer, the close box asks and closes.
    QTRY_VERIFY_WITH_TIMEOUT(!SubmitRun::anyOut(), 10000);
    clickCloseBox(m_workspace);
    QTRY_VERIFY_WITH_TIMEOUT(m_workspace.isNull(), 10000);
    QCOMPARE(person.texts().mid(2), QStringList{"确认关闭选片系统？"});
    QCOMPARE(topLevels<SearchOrder>().size(), 1);
    QCOMPARE(server().requests("postrecord").size(), 1);
}

int main(int argc, char** argv) {
    ManagedDisplay display;
    if (!display.start())
        g_noWindowManager = display.reason();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    ModalHideGuard::install();
    BlockedClose::install();
    TestSubmitCloseClicks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_submitcloseclicks.moc"
