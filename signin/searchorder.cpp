#include "searchorder.h"

#include "logging.h"
#include "ownedwindow.h"
#include "ui_searchorder.h"

#include "columnfit.h"
#include "config.h"
#include "fileoperation.h"
#include "formbody.h"
#include "httprequest.h"
#include "jsonfield.h"
#include "msgbox.h"
#include "n8/n8syncbaseinfodialog.h"
#include "n8/n8thread.h"
#include "ordersearchbody.h"
#include "searchordermodel.h"
#include "searchorderreply.h"
#include "signin/workspacewindow.h"

#include <QDate>
#include <QDebug>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QtMath>

namespace {

using JsonField::flag;
using JsonField::text;

// A two-way flag that is "on" for onValue and "off" for offValue; any other value keeps it.
void setTwoWay(bool& flag, const QString& value, const char* onValue, const char* offValue) {
    if (value == QLatin1String(onValue))
        flag = true;
    else if (value == QLatin1String(offValue))
        flag = false;
}

bool isUnset(const QString& value) {
    return value.isEmpty() || value == QLatin1String("0");
}

// The Config::hotKeys slot of each number the web service gives a hot key (index 1 to 16).
constexpr HotKeySlot kSlotOfNumber[17] = {HotKeySlot::RawAlbum,
                                          HotKeySlot::RawAlbum,
                                          HotKeySlot::FinalAlbum,
                                          HotKeySlot::DesignAlbum,
                                          HotKeySlot::RejectedAlbum,
                                          HotKeySlot::SwitchView,
                                          HotKeySlot::ReloadThumb,
                                          HotKeySlot::Produce,
                                          HotKeySlot::Delete,
                                          HotKeySlot::Restore,
                                          HotKeySlot::First,
                                          HotKeySlot::Last,
                                          HotKeySlot::Previous,
                                          HotKeySlot::Next,
                                          HotKeySlot::CycleSort,
                                          HotKeySlot::ToggleNames,
                                          HotKeySlot::ToggleRejectedSort};

}  // namespace

SearchOrder::SearchOrder(QWidget* parent) : QDialog(parent), ui(new Ui::SearchOrder) {
    ui->setupUi(this);
    setFocus();
    ui->orderNumber->setFocus();

    if (!Config::originalOnlyShops.contains(QStringLiteral("3169")))
        Config::originalOnlyShops.append(QStringLiteral("3169"));

    ui->searchButton->setDefault(true);
    ui->comboBox->setCurrentIndex(2);
    ui->calendar->setStyleSheet(QStringLiteral("QCalendarWidget {background-color: red;}"));
    connect(ui->calendar, &QCalendarWidget::clicked, this, &SearchOrder::calenderAction);

    // A plain top-level window with the usual title-bar buttons.
    setWindowFlags(Qt::Window);

    m_model = new SearchOrderModel(this);
    ui->tableView->setModel(m_model);
    ui->tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui->tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Before the first search the headers alone decide what the columns need, so none of
    // them is cut in the empty table.
    m_neededWidths.fill(0, m_model->columnCount());
    measureColumns(0, ++m_widthSerial);

    connect(ui->searchButton, &QPushButton::clicked, this, &SearchOrder::clickSearch);
    // A click in the lock column locks or unlocks; a double click opens the order
    // (on_tableView_doubleClicked, connected by name).
    connect(ui->tableView, &QTableView::clicked, this, &SearchOrder::selectRowR);

    m_shopNames = Config::shopNames;
    m_shopIds = Config::shopIds;
    ui->comboBox_shops->addItems(m_shopNames);

    const int kept = Config::shopId.isEmpty() ? -1 : m_shopIds.indexOf(Config::shopId);
    if (kept >= 0 && kept < ui->comboBox_shops->count())
        ui->comboBox_shops->setCurrentIndex(kept);
    else {
        const int current = ui->comboBox_shops->currentIndex();
        Config::shopId = current >= 0 && current < m_shopIds.size() ? m_shopIds.at(current) : QString();
    }
    // A list handed over with the window was found in the shop current now.
    m_listShopId = Config::shopId;

    // What a search on its way answers goes with these; the named slots of the two
    // combo boxes stay as they are.
    connect(ui->comboBox_shops, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SearchOrder::criteriaChanged);
    connect(ui->comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SearchOrder::criteriaChanged);
    connect(ui->orderNumber, &QLineEdit::textChanged, this, &SearchOrder::criteriaChanged);
    connect(ui->calendar, &QCalendarWidget::selectionChanged, this, &SearchOrder::criteriaChanged);
}

SearchOrder::~SearchOrder() {
    // A reply still being read on a worker is read for nobody.
    if (m_readingStop)
        m_readingStop->store(true);
    // A store check still running for this window is stopped and waited for (at most
    // one folder test), so it never reports to a window that is gone.
    const QList<QThread*> threads = findChildren<QThread*>();
    for (QThread* thread : threads) {
        if (auto* check = qobject_cast<N8thread*>(thread))
            check->stop();
        thread->requestInterruption();
        thread->quit();
        thread->wait();
    }
    delete ui;
}

// ---- the shop switch ----

void SearchOrder::clickSearch() {
    const int index = ui->comboBox_shops->currentIndex();
    if (index >= 0 && index < m_shopIds.size())
        Config::shopId = m_shopIds.at(index);

    // This search supersedes any on its way; until it is done or fails, the button is
    // off, so no second switch goes out while the session of this one is not in.
    dropSearch();
    m_asked = shownCriteria();
    setSearching(true);

    const FormBody body =
        FormBody::forOrder({OrderField::Token}).add("uid", Config::uid).add(OrderField::ShopId);
    // The switch and the search it leads to are one action.
    QNetworkReply* reply = nullptr;
    {
        const Net::UserAction search;
        reply = Net::postForm(this, Config::urlSwitchShop, body, "swith Url:", "swith Paras:");
    }
    // The session is loaded only from the answer for the shop still chosen, with the
    // criteria pressed for still shown.
    const QString shop = Config::shopId;
    const Asked asked = m_asked;
    m_switch.send(
        reply, this, [this, shop, asked]() { return Config::shopId == shop && shownCriteria() == asked; },
        [this](QNetworkReply* r) { queryPersonCallBack(r); });
}

void SearchOrder::queryPersonCallBack(QNetworkReply* reply) {
    QJsonObject obj;
    const ReplyCheck::Outcome outcome = ReplyCheck::check(reply, QStringLiteral("查询订单错误："), &obj);
    if (outcome != ReplyCheck::Ok) {
        setSearching(false);
        return;
    }
    loadSession(obj);
    m_searchAction = Net::UserAction::of(reply);
    startSearch();
    m_searchAction = Net::UserAction::Tag();
}

SearchOrder::Asked SearchOrder::shownCriteria() const {
    Asked asked;
    const int shop = ui->comboBox_shops->currentIndex();
    asked.shopId = shop >= 0 && shop < m_shopIds.size() ? m_shopIds.at(shop) : Config::shopId;
    asked.mode = ui->comboBox->currentIndex();
    const bool byText = asked.mode == 0 || asked.mode == 5 || asked.mode == 6;
    asked.input = byText ? ui->orderNumber->text()
                         : ui->calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
    return asked;
}

void SearchOrder::criteriaChanged() {
    // The user has set criteria of their own: the next search is built from them, not a
    // repeat of the kept one.
    m_isRepeatSearch = false;
    if (shownCriteria() == m_asked)
        return;
    if (!m_switch.isOpen() && !m_search.isOpen() && !m_readingStop)
        return;
    // The answer would list orders for criteria no longer shown: the user searches
    // again when done changing them.
    dropSearch();
    setSearching(false);
}

void SearchOrder::dropSearch() {
    m_switch.drop();
    m_search.drop();
    dropReading();
}

void SearchOrder::dropReading() {
    m_reading.drop();
    if (m_readingStop) {
        m_readingStop->store(true);
        m_readingStop.reset();
    }
}

void SearchOrder::loadSession(const QJsonObject& reply) {
    Config::color = text(reply, "color");

    const QJsonObject user = reply.value(QLatin1String("user")).toObject();
    Config::companyId = text(user, "companyid");
    Config::managerId = text(user, "MANAGER_ID");
    Config::managerName = text(user, "MANAGER_NAME");
    Config::sampleDelEffect = text(user, "sample_del_effect");
    Config::xuanyangIsLock = text(user, "xuanyangislock");

    Config::isDelDesignPhoto = flag(user, "is_del_design_photo");
    Config::isDelDesignPrompt = flag(user, "is_del_design_prompt");

    Config::payCode = text(user, "pay_code");
    // "noeditps" is a number: 0 (or anything that is not a whole number) leaves the page
    // counts editable.
    const QJsonValue noEdit = reply.value(QLatin1String("noeditps"));
    const double noEditValue = noEdit.isDouble() ? noEdit.toDouble() : 0.0;
    Config::psEditable = noEditValue == 0.0 || noEditValue != std::floor(noEditValue);
    // Three of the two-way flags are inverted on the wire: "0" switches them on.
    setTwoWay(Config::isDelWarn, text(user, "isdelwarn"), "0", "1");
    setTwoWay(Config::isRecoverWarn, text(user, "isrecoverwarn"), "0", "1");
    setTwoWay(Config::isShowThumbName, text(user, "isshowthumbname"), "0", "1");
    setTwoWay(Config::isPrintDelWarn, text(user, "isprintdelwarn"), "1", "0");
    Config::isUpOss = flag(user, "isuposs");

    loadHotKeys(user.value(QLatin1String("shortkey")).toObject());

    Config::fullScreenPlayback = flag(user, "full_screen_playback");
    Config::photoMode = text(user, "photo_mode");
    const QString sorting = text(user, "taipian_sorting");
    if (sorting == QLatin1String("2"))
        Config::taipianSorting = QStringLiteral("编号排序");
    else if (sorting == QLatin1String("3"))
        Config::taipianSorting = QStringLiteral("固定规则乱序");
    else
        Config::taipianSorting = QStringLiteral("创建日期排序");
    Config::displayNumber = flag(user, "display_number");
    Config::showModelButton = flag(user, "showmodelbutton");
    Config::showRawButton = flag(user, "showrawbutton");
    Config::showDeleteButton = flag(user, "showdeletebutton");
    Config::showDesignButton = flag(user, "showdesignbutton");
    Config::selectedButton = flag(user, "selectedbutton");
    Config::notSelectedButton = flag(user, "notselectedbutton");
    Config::refreshButton = flag(user, "refreshbutton");
    Config::isHaveJingxiuVideo = flag(user, "ishavejingxiuvideo");
    Config::isHaveTestVideo = flag(user, "ishavetestvideo");
}

void SearchOrder::loadHotKeys(const QJsonObject& shortkey) {
    if (shortkey.isEmpty())
        return;
    for (int j = 1; j <= 16; ++j) {
        const QString first = shortkey.value(QStringLiteral("firkey%1").arg(j)).toString();
        const QString second = shortkey.value(QStringLiteral("seckey%1").arg(j)).toString();
        HotKey& slot = Config::hotKeys[kSlotOfNumber[j]];
        const bool isModifierWord = first == QLatin1String("CTRL") || first == QLatin1String("ALT");
        const int modifier = first == QLatin1String("ALT") ? int(Qt::AltModifier) : int(Qt::ControlModifier);

        if (j == 16) {
            // The rejected album's sort toggle always takes a combination: Ctrl+Z unless
            // the web service names another. A plain key name stands for that key alone.
            if (!isUnset(first) && !isModifierWord) {
                const int key = returnKeyValue(first);
                if (key != 0)
                    slot = HotKey{0, key};
            } else {
                const int key = returnKeyValue(isUnset(second) ? QStringLiteral("Z") : second);
                if (key != 0)
                    slot = HotKey{modifier, key};
            }
        } else {
            if (isUnset(first))
                continue;
            // A name that gives no key leaves the slot as it was, rather than making a hot
            // key that no key press can match.
            const int key = returnKeyValue(isModifierWord ? second : first);
            if (key != 0)
                slot = HotKey{isModifierWord ? modifier : 0, key};
        }
        if (!isUnset(first))
            qCDebug(lcSignin).noquote() << "  j==" << j << "  shortkey=" << first
                                        << "   shortkey2=" << (isModifierWord ? second : QString());
    }
}

// ---- the order search ----

void SearchOrder::startSearch() {
    if (m_isRepeatSearch) {
        setSearching(true);
        m_isRepeatSearch = false;
        postDataFunc(m_postData);
        return;
    }
    const QString date = ui->calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString input = ui->orderNumber->text().trimmed();
    const int mode = ui->comboBox->currentIndex();
    const auto refuseEmpty = [this, &input](const char* what) {
        if (!input.isEmpty())
            return false;
        setSearching(false);
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"), QString::fromUtf8(what),
                     QMessageBox::Yes, QMessageBox::Yes);
        return true;
    };
    switch (mode) {
        case 0:
            if (refuseEmpty("请输入订单号"))
                return;
            searchByOrderNumber(input);
            break;
        case 1:
            searchByShootDate(date);
            break;
        case 2:
            searchBySelectDate(date);
            break;
        case 3:
            searchByReserveDate(date);
            break;
        case 4:
            searchByDeliveryDate(date);
            break;
        case 5:
            if (refuseEmpty("请输入姓名"))
                return;
            searchByName(input);
            break;
        case 6:
            if (refuseEmpty("请输入电话"))
                return;
            searchByPhone(input);
            break;
        default:
            setSearching(false);
            return;
    }
    setSearching(true);
}

void SearchOrder::searchByOrderNumber(const QString& text) {
    QByteArray body = OrderSearch::byOrderNumber(text).toByteArray();
    postDataFunc(body);
}

void SearchOrder::searchByShootDate(const QString& date) {
    QByteArray body = FormBody::forOrder({OrderField::Token, OrderField::Uid, OrderField::ShopId})
                          .add("type", "2")
                          .add("photodate", date)
                          .add(OrderField::CompanyId)
                          .toByteArray();
    postDataFunc(body);
}

void SearchOrder::searchBySelectDate(const QString& date) {
    QByteArray body = FormBody::forOrder({OrderField::Token, OrderField::ShopId})
                          .add("type", "3")
                          .add(OrderField::Uid)
                          .add("selectphotodate", date)
                          .add(OrderField::CompanyId)
                          .toByteArray();
    postDataFunc(body);
}

void SearchOrder::searchByReserveDate(const QString& date) {
    QByteArray body = FormBody::forOrder({OrderField::Token, OrderField::ShopId})
                          .add("type", "4")
                          .add("selectphotodate", date)
                          .add(OrderField::Uid)
                          .add(OrderField::CompanyId)
                          .toByteArray();
    postDataFunc(body);
}

void SearchOrder::searchByDeliveryDate(const QString& date) {
    QByteArray body = FormBody::forOrder({OrderField::Token, OrderField::ShopId})
                          .add("type", "5")
                          .add(OrderField::Uid)
                          .add("selectphotodate", date)
                          .add(OrderField::CompanyId)
                          .toByteArray();
    postDataFunc(body);
}

void SearchOrder::searchByName(const QString& text) {
    QByteArray body = FormBody::forOrder({OrderField::Token, OrderField::Uid, OrderField::ShopId})
                          .add("type", "6")
                          .add("orderpayforkey", text.trimmed())
                          .add(OrderField::CompanyId)
                          .toByteArray();
    postDataFunc(body);
}

void SearchOrder::searchByPhone(const QString& text) {
    QByteArray body = FormBody::forOrder({OrderField::Token, OrderField::Uid, OrderField::ShopId})
                          .add("type", "7")
                          .add("orderpayforkey", text.trimmed())
                          .add(OrderField::CompanyId)
                          .toByteArray();
    postDataFunc(body);
}

void SearchOrder::postDataFunc(QByteArray& body) {
    m_postData = body;
    // A reply of an earlier search still being read is superseded by this search.
    dropReading();
    // A search may list a hundred thousand orders, tens of megabytes: the answer is kept
    // in the slices it came in and joined by the reading worker, so none of it is copied
    // whole on the GUI thread (where fresh memory costs most).
    QNetworkReply* reply = nullptr;
    {
        const Net::UserAction action(m_searchAction);
        reply = Net::post(this, Net::formRequest(Config::urlOrderMessage, body.size()), body);
    }
    qCDebug(lcSignin).noquote() << "searchOrder Url:" << FormBody::masked(Config::urlOrderMessage);
    qCDebug(lcSignin).noquote() << "searchOrder Paras:" << FormBody::masked(QString::fromUtf8(body));

    const QString shop = Config::shopId;
    m_asked = shownCriteria();
    const Asked asked = m_asked;
    m_search.send(
        reply, this, [this, shop, asked]() { return Config::shopId == shop && shownCriteria() == asked; },
        [this, shop](QNetworkReply* r) {
            m_replyShopId = shop;
            queryCallBack(r);
        });
}

void SearchOrder::repeatSearch() {
    postDataFunc(m_postData);
}

void SearchOrder::queryCallBack(QNetworkReply* reply) {
    if (!ReplyCheck::checkNetwork(reply)) {
        qCDebug(lcSignin) << "search order 返回数据报错了";
        setSearching(false);
        return;
    }
    // The reply may list a hundred thousand orders: it is parsed and turned into
    // records on a worker while the window stays responsive, and shown only if no other
    // search has started and the criteria are unchanged by the time it is read.
    QByteArrayList pieces = Net::takeAnswerSlices(reply);
    const quint64 ticket = m_reading.begin();
    auto stop = std::make_shared<std::atomic<bool>>(false);
    m_readingStop = stop;
    QPointer<SearchOrder> self(this);
    const QString shop = m_replyShopId;
    QThreadPool::globalInstance()->start([self, ticket, shop, stop, pieces]() mutable {
        std::shared_ptr<SearchOrderReply> read;
        {
            QByteArray body = pieces.size() == 1 ? pieces.first() : pieces.join();
            // The body goes as soon as it is read, not with the task.
            pieces = QByteArrayList();
            read = std::make_shared<SearchOrderReply>(SearchOrderReply::read(body, stop.get()));
        }
        if (read->cancelled)
            return;
        QMetaObject::invokeMethod(
            qApp,
            [self, ticket, shop, read]() {
                if (self)
                    self->takeSearchReply(ticket, shop, *read);
            },
            Qt::QueuedConnection);
    });
}

void SearchOrder::takeSearchReply(quint64 ticket, const QString& shopId, const SearchOrderReply& reply) {
    if (!m_reading.answers(ticket))
        return;
    m_readingStop.reset();
    if (reply.outcome == ReplyCheck::NotJson) {
        qCDebug(lcSignin) << "search reply is not a JSON object:" << reply.parseError;
        setSearching(false);
        return;
    }
    if (reply.outcome != ReplyCheck::Ok) {
        ReplyCheck::showRefusal(QStringLiteral("查询订单错误："), reply.object);
        setSearching(false);
        return;
    }

    const QJsonObject& obj = reply.object;
    m_replyJson = obj;
    Config::showFurnitureButton = text(obj, "showfurniturebutton");
    Config::showFabricationButton = text(obj, "showfabricationbutton");
    Config::showContrastButton = text(obj, "showcontrastbutton");
    Config::showKjxWay = text(obj, "showkjxway");
    Config::showGoodType = text(obj, "showgoodtype");
    Config::showIsKxg = text(obj, "showiskxg");
    Config::showBuyJx = text(obj, "showbuyjx");
    Config::showBuyMd = text(obj, "showbuymd");
    Config::showDbpxz = text(obj, "showdbpxz");
    Config::showDesign = text(obj, "showdesign");
    Config::showGiveJx = text(obj, "showgivejx");
    Config::showWzf = text(obj, "showwzf");
    Config::showSupport = text(obj, "showsupport");
    Config::showIdPhoto = text(obj, "showidphoto");
    Config::photoSort = text(obj, "photo_sort") == QLatin1String("0") ? 0 : 2;

    // The list shown so far is released on a worker: a hundred thousand records take a
    // while to free.
    QList<OrderRecord> previous = m_orderList;
    m_orderList = reply.orders;
    m_listShopId = shopId;
    fillOrderTable();
    if (previous.size() > 1000)
        QThreadPool::globalInstance()->start(
            [previous = std::move(previous)]() mutable { previous.clear(); });
    setSearching(false);
    if (m_orderList.isEmpty())
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("提示"),
                     QStringLiteral("没有查询到任何订单"), QMessageBox::Yes, QMessageBox::Yes);
}

void SearchOrder::fillOrderTable() {
    const bool comboName = text(m_replyJson, "iscomboname") == QLatin1String("1");
    const bool comboPrice = text(m_replyJson, "iscomboprice") == QLatin1String("1");
    // The rows are the records of m_orderList themselves, so row r is element r.
    m_model->setOrders(m_orderList, comboName, comboPrice);
    m_neededWidths.fill(0, m_model->columnCount());
    measureColumns(0, ++m_widthSerial);
}

void SearchOrder::measureColumns(int first, int serial) {
    // Measuring a column reads the texts of up to a thousand rows: for a long list the
    // columns are measured a few at a time, so no turn of the event loop takes long.
    constexpr int kTurnMs = 5;
    QElapsedTimer turn;
    turn.start();
    for (int c = first; c < m_neededWidths.size(); ++c) {
        m_neededWidths[c] = ColumnFit::neededWidth(ui->tableView, c);
        if (turn.elapsed() >= kTurnMs && c + 1 < m_neededWidths.size()) {
            QTimer::singleShot(0, this, [this, c, serial]() {
                if (serial == m_widthSerial)
                    measureColumns(c + 1, serial);
            });
            update();
            return;
        }
    }
    update();
}

QVector<QPair<int, int>> SearchOrder::columnWidths(int w) {
    QVector<QPair<int, int>> widths;
    const auto set = [&widths](std::initializer_list<int> columns, double width) {
        for (int c : columns)
            widths.append({c, int(width)});
    };
    if (w * 0.12 >= 130) {
        set({0, 5}, w * 0.12);
        set({2, 6}, w * 0.08);
        set({1, 3, 4}, w * 0.05);
        set({7, 8, 9, 10, 11, 12, 13, 14}, w * 0.075);
    } else {
        const double r = w - 130;
        set({0}, 130);
        set({1, 3}, r * 0.05);
        set({2, 6}, r * 0.08);
        set({4}, r * 0.12);
        set({5}, r * 0.09);
        set({7, 8, 9, 10, 11, 12, 13, 14, 15}, r * 0.084);
    }
    return widths;
}

void SearchOrder::paintEvent(QPaintEvent* event) {
    // The widths follow the table's width; a column whose header or texts need more (a
    // couple's names, two phone numbers) gets what they need, and the table scrolls.
    const auto widths = columnWidths(ui->tableView->width());
    for (const auto& cw : widths)
        ui->tableView->setColumnWidth(cw.first, qMax(cw.second, m_neededWidths.value(cw.first)));
    for (int c = 0; c < m_neededWidths.size(); ++c) {
        if (ui->tableView->columnWidth(c) < m_neededWidths.at(c))
            ui->tableView->setColumnWidth(c, m_neededWidths.at(c));
    }
    QDialog::paintEvent(event);
}

void SearchOrder::setSearching(bool searching) {
    ui->searchButton->setText(searching ? QStringLiteral("检索中...") : QStringLiteral("检索"));
    ui->searchButton->setEnabled(!searching);
}

// ---- lock and unlock ----

void SearchOrder::selectRowR(QModelIndex index) {
    if (!index.isValid() || index.column() != 1)
        return;
    const int row = index.row();
    if (row < 0 || row >= m_orderList.size())
        return;
    // One lock change at a time: the table shows the new state only after the refresh
    // that follows the reply.
    if (m_lockRequesting)
        return;
    if (!listMatchesShop())
        return;
    const bool locked = m_orderList.at(row).islock;
    const QString orderPhotoId = m_orderList.at(row).order_photo_id;
    if (Config::xuanyangIsLock == QLatin1String("0")) {
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
                     QStringLiteral("暂无操作权限"), QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    const QString question =
        locked ? QStringLiteral("当前订单已锁定，去解锁！") : QStringLiteral("当前订单未锁定，去锁定！");
    if (MsgBox::question(nullptr, QStringLiteral("修改锁定状态"), question,
                         QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) != QMessageBox::Yes)
        return;
    postQueryOrderDoLock(locked, orderPhotoId);
}

void SearchOrder::postQueryOrderDoLock(bool locked, QString orderPhotoId) {
    const FormBody body = FormBody::forOrder({OrderField::Token})
                              .add("order_photo_id", orderPhotoId)
                              .add(OrderField::ShopId)
                              .add(OrderField::SuperId)
                              .add(OrderField::Uid)
                              .add("islock", locked ? "0" : "1");
    m_lockRequesting = true;
    QNetworkReply* reply =
        Net::postForm(this, Config::urlLockChange, body, "url_query_orderstorck=", "postData=");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryLockedInfoCallBack(reply); });
}

void SearchOrder::queryLockedInfoCallBack(QNetworkReply* reply) {
    m_lockRequesting = false;
    if (reply->error() != QNetworkReply::NoError)
        qCDebug(lcSignin) << "error" << reply->error();
    if (ReplyCheck::check(reply, QString()) != ReplyCheck::Ok)
        return;
    // The shop switch and the search bring the new lock state into the table.
    clickSearch();
}

bool SearchOrder::listMatchesShop() {
    if (m_listShopId.isEmpty() || m_listShopId == Config::shopId)
        return true;
    MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("提示"),
                 QStringLiteral("订单列表不属于当前分店，请重新检索"), QMessageBox::Yes, QMessageBox::Yes);
    return false;
}

// ---- opening an order ----

void SearchOrder::applyOrder(const OrderRecord& record) {
    Config::isLocked = record.islock;
    Config::orderPhotoId = record.order_photo_id;
    Config::orderId = record.orderid;
    Config::serviceTimes = record.servicetimes;
    Config::orderPayForKey = record.orderpayforkey;
    Config::shotDate = record.shotdate;
    Config::photoType = record.phototype;
    Config::imageBookTime = record.imagebooktime;
    Config::orderSampleInfoId = record.order_sample_infoid;
    Config::role1 = record.role1;
    Config::role2 = record.role2;
    Config::role7 = record.role7;
    Config::role8 = record.role8;
    Config::role9 = record.role9;
    Config::role10 = record.role10;
    // Some shops look at originals only.
    g_viewMode = Config::originalOnlyShops.contains(Config::shopId) ? 1 : 4;
}

void SearchOrder::on_tableView_doubleClicked(const QModelIndex& index) {
    if (!index.isValid() || index.row() < 0 || index.row() >= m_orderList.size())
        return;
    if (!listMatchesShop())
        return;
    const OrderRecord record = m_orderList.at(index.row());
    if (record.awaitsQualityControl()) {
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
                     QStringLiteral("未经品管，请联系数码部！"), QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    applyOrder(record);

    // The workspace is on screen before this window goes, so the program is never
    // without a window on the way.
    QWidget* workspace = OwnedWindow::open(makeWorkspaceWindow(m_orderList, m_postData), this);
    workspace->showMaximized();
    accept();
}

// ---- the transfer to N8 ----

namespace {
const char* const kN8SyncIdle = "同步全部员工/产品到N8";
}

void SearchOrder::on_pb_n8sync_clicked() {
    req_syncToN8Path();
}

void SearchOrder::req_syncToN8Path() {
    if (ui->pb_n8sync->text() != QString::fromUtf8(kN8SyncIdle) || m_n8Requesting)
        return;
    m_n8Requesting = true;
    const FormBody body =
        FormBody().add("token", Config::token).add("shopid", Config::shopId).add("uid", Config::uid);
    QNetworkReply* reply =
        Net::postForm(this, Config::urlGetN8Set, body, "获取需要导入N8的员工和产品 url==", "postData==");
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { query_storesn8paths(reply); });
}

void SearchOrder::query_storesn8paths(QNetworkReply* reply) {
    m_n8Requesting = false;
    QJsonObject obj;
    if (ReplyCheck::check(reply, QString(), &obj) != ReplyCheck::Ok)
        return;
    qCDebug(lcSignin).noquote() << "n8的各个分店的数据===" << QJsonDocument(obj).toJson(QJsonDocument::Compact);
    ui->pb_n8sync->setText(QStringLiteral("同步全部员工/产品到N8,解析数据中,请稍后..."));
    auto* check = new N8thread(this, this);
    check->m_stores = obj.value(QStringLiteral("stores")).toArray();
    check->m_localFolders = N8thread::localFolders(check->m_stores);
    check->m_mode = QStringLiteral("stores");
    // An ended check is released; the window waits for a running one when it goes.
    connect(check, &QThread::finished, check, &QObject::deleteLater);
    check->start(QThread::InheritPriority);
}

void SearchOrder::slt_n8stores(QJsonArray storeables, QString msg) {
    ui->pb_n8sync->setText(QString::fromUtf8(kN8SyncIdle));
    if (storeables.isEmpty()) {
        MsgBox::show(nullptr, QMessageBox::Information, QStringLiteral("温馨提示"),
                     QStringLiteral("没有门店的N8服务路径在和本机在同一局域网中,不能同步到N8！"),
                     QMessageBox::Yes, QMessageBox::Yes);
        return;
    }
    if (!msg.isEmpty()) {
        const QMessageBox::StandardButton answer = MsgBox::withCaptions(
            nullptr, QMessageBox::Question, QString(),
            msg + QStringLiteral(" 的N8路径和本机不在同一局域网不能同步到N8"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
            {{QMessageBox::Yes, QStringLiteral("确定同步")}, {QMessageBox::No, QStringLiteral("取消")}});
        if (answer != QMessageBox::Yes)
            return;
    }
    auto* dialog = OwnedWindow::open(new N8SyncBaseInfoDialog(nullptr), this);
    dialog->m_stores = storeables;
    dialog->m_shopId = Config::shopId;
    dialog->setModal(true);
    dialog->show();
}

void SearchOrder::calenderAction() {
    ui->searchButton->setFocus();
}

void SearchOrder::on_comboBox_shops_currentIndexChanged(int) {}
void SearchOrder::on_comboBox_shops_activated(int) {}
void SearchOrder::on_comboBox_currentIndexChanged(int) {
    qCDebug(lcSignin) << Q_FUNC_INFO;
}
void SearchOrder::on_comboBox_activated(int) {
    qCDebug(lcSignin) << Q_FUNC_INFO;
}
void SearchOrder::on_comboBox_editTextChanged(const QString&) {
    qCDebug(lcSignin) << Q_FUNC_INFO;
}
void SearchOrder::on_comboBox_highlighted(int) {
    qCDebug(lcSignin) << Q_FUNC_INFO;
}
