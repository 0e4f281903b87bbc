/*
 * Runs a dialog in which the month page and the chosen day are each filled by a web request of
 * their own. Turning the page leads through monthChangedAction and replyMonthSchedule to the
 * counts in the cells; clicking a day leads through dayChangedAction and replyDaySchedule to a
 * table of radio buttons. The day path and both buttons share m_selected: its date is written at
 * the click, while the slot's name and id follow when a radio button is checked. An answer may
 * come after the user has moved on, so both paths check that it is still wanted before they use
 * it.
 */
#include "schedulewidget.h"

#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "logging.h"
#include "msgbox.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

ScheduleDialog::ScheduleDialog(bool wide, QString monthUrl, QString dayUrl, QString selectedDate,
                               QString selectedName, QString selectedId, QString capacityCaption,
                               QWidget* parent)
    : QDialog(parent),
      m_monthUrl(monthUrl),
      m_dayUrl(dayUrl),
      m_capacityCaption(capacityCaption),
      m_wide(wide) {
    qRegisterMetaType<TimeSchedule>("TimeSchedule");
    qRegisterMetaType<QList<TimeScheModel>>("QList<TimeScheModel>");
    setAttribute(Qt::WA_DeleteOnClose);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_model = new ScheduleModel(this);

    // The order matters: buildCalendarPanel creates the table that buildDayPanel sets up and the
    // widgets that connectSignals connects. The signals must be in place before a preset turns the
    // page below.
    buildCalendarPanel();
    buildDayPanel();
    connectSignals();
    if (m_wide)
        resize(1000, 450);
    else
        resize(500, 400);

    QDate preset;
    if (!selectedDate.isEmpty() && !selectedId.isEmpty()) {
        const QStringList parts = selectedDate.split(QLatin1Char('-'));
        // "2024-03-05" gives QDate(2024, 3, 5). A missing part reads as 0, which makes the date
        // invalid, so the dialog falls back to today.
        preset = QDate(parts.value(0).toInt(), parts.value(1).toInt(), parts.value(2).toInt());
    }
    if (preset.isValid()) {
        monthChangedAction(preset.year(), preset.month());
        dayChangedAction(preset);
        // Turning the page asks for the month once more when it differs from today's.
        m_calendar->setCurrentPage(preset.year(), preset.month());
        m_calendar->setSelectedDate(preset);
        // dayChangedAction has set the date only. The id kept here is what refreshTimeSchedule
        // looks for among the day's slots; until it is found there, keptSlotShown refuses it.
        m_selected.name = selectedName;
        m_selected.id = selectedId;
    } else {
        const QDate today = QDate::currentDate();
        monthChangedAction(today.year(), today.month());
        dayChangedAction(today);
    }
}

void ScheduleDialog::buildCalendarPanel() {
    m_calendar = new ScheCalendar(this);
    m_calendar->setObjectName(QStringLiteral("calendar"));

    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("slotTable"));
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_radioGroup = new QButtonGroup(this);
    m_radioGroup->setExclusive(true);

    m_dateLabel = new QLabel(QLocale().toString(QDate::currentDate(), QLocale::LongFormat), this);
    m_dateLabel->setObjectName(QStringLiteral("dateLabel"));
    m_dateLabel->setMinimumHeight(30);
    m_dateLabel->setAlignment(Qt::AlignCenter);
    m_dateLabel->setStyleSheet(QStringLiteral("color: red"));
    QFont font = QApplication::font();
    font.setPixelSize(17);
    m_dateLabel->setFont(font);

    m_okButton = new QPushButton(QStringLiteral("确定"), this);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_clearButton = new QPushButton(QStringLiteral("清除"), this);
    m_clearButton->setObjectName(QStringLiteral("clearButton"));

    auto* mainLayout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(m_calendar);
    // The narrow form hides the label and the table but still needs them: the day's answer fills
    // the hidden table, and clicking one of its radio buttons in code is what chooses a slot.
    if (m_wide) {
        auto* dayColumn = new QVBoxLayout;
        dayColumn->addWidget(m_dateLabel);
        dayColumn->addWidget(m_table);
        top->addLayout(dayColumn);
    } else {
        m_dateLabel->hide();
        m_table->hide();
    }
    mainLayout->addLayout(top);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_okButton);
    buttons->addWidget(m_clearButton);
    buttons->addStretch(1);
    mainLayout->addLayout(buttons);
}

void ScheduleDialog::buildDayPanel() {
    m_table->setRowCount(0);
    m_table->setColumnCount(5);
    m_table->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("时间段"),
                                        QStringLiteral("时段名称"), m_capacityCaption,
                                        QStringLiteral("今日已安排")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(0, int(40 * g_uiScale));
}

void ScheduleDialog::connectSignals() {
    // The calendar emits clicked for the user's mouse clicks, not for setSelectedDate, which is
    // why the constructor calls dayChangedAction itself.
    connect(m_calendar, &QCalendarWidget::clicked, this, &ScheduleDialog::dayChangedAction);
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &ScheduleDialog::monthChangedAction);
    connect(m_okButton, &QPushButton::clicked, this, &ScheduleDialog::didBtnAction);
    connect(m_clearButton, &QPushButton::clicked, this, &ScheduleDialog::cancelBtnAction);
}

// Empties the counts first, so the new page stays blank instead of showing the old month's numbers
// on its days. The chosen day and slot are left alone.
void ScheduleDialog::monthChangedAction(int year, int month) {
    ++m_monthRequestCount;
    // The counter keeps two requests made within the same millisecond apart: their stamps end in
    // --1 and --2. replyMonthSchedule compares the stamp in the answer with this one.
    m_monthTimestamp =
        QStringLiteral("%1--%2").arg(QDateTime::currentMSecsSinceEpoch()).arg(m_monthRequestCount);
    m_model->setDaySchedules(QList<DayScheModel>());
    m_calendar->refreshMonthSchedule(QList<DayScheModel>());

    FormBody body = FormBody::forOrder(
        {OrderField::ShopId, OrderField::OrderPhotoId, OrderField::OrderSampleInfoId, OrderField::CompanyId});
    // The month goes out without a leading zero, as 2024-3 for March, unlike the day request,
    // which sends 2024-03-05.
    body.add("timestamp", m_monthTimestamp).add("month", QStringLiteral("%1-%2").arg(year).arg(month));
    qCDebug(lcCalendar) << "monthUrl==" << FormBody::masked(m_monthUrl);
    qCDebug(lcCalendar) << "postData==" << body.debugText();
    const quint64 ticket = m_month.begin();
    HttpRequest* request = HttpRequest::startNetRequest(m_monthUrl, body, false, this);
    connect(request, &HttpRequest::netSuccessInfo, this, [this, ticket](QJsonObject jsonInfo) {
        if (m_month.answers(ticket))
            replyMonthSchedule(jsonInfo);
    });
}

void ScheduleDialog::replyMonthSchedule(QJsonObject jsonInfo) {
    const QString timestamp = jsonInfo.value(QStringLiteral("timestamp")).toString();
    if (timestamp != m_monthTimestamp)
        return;  // an answer for a month the user has already left
    qCDebug(lcCalendar) << "月份的档期数据：" << timestamp;

    QList<DayScheModel> days;
    const QJsonArray list = jsonInfo.value(QStringLiteral("android")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject obj = value.toObject();
        DayScheModel day;
        // Takes the text after the last dash, so "2024-03-05" gives 5. A missing date gives 0,
        // which matches no cell.
        day.day = obj.value(QStringLiteral("date")).toString().split(QLatin1Char('-')).last().toInt();
        // Both counts are read as JSON numbers; a count sent as text would become 0 here. The
        // day's answer is read the other way round, from text.
        day.total = obj.value(QStringLiteral("total")).toInt();
        day.num = obj.value(QStringLiteral("num")).toInt();
        days.append(day);
    }
    m_model->setDaySchedules(days);
    m_calendar->refreshMonthSchedule(days);
}

// The text made from the date serves three ends: it is sent in the request, kept as the chosen
// date, and compared when the answer arrives. The old slot's id stays in m_selected for now, but
// m_slotsDate still names the earlier day, so it cannot be confirmed for the new one.
void ScheduleDialog::dayChangedAction(QDate date) {
    m_dateLabel->setText(QLocale().toString(date, QLocale::LongFormat));
    const QString day = date.toString(QStringLiteral("yyyy-MM-dd"));
    m_selected.date = day;
    // The slots shown are another day's until this day's arrive: none of them can be
    // picked or confirmed for this date meanwhile.
    m_table->setEnabled(false);

    FormBody body = FormBody::forOrder({OrderField::ShopId});
    body.add("day", day)
        .add(OrderField::OrderPhotoId)
        .add(OrderField::CompanyId)
        .add(OrderField::OrderSampleInfoId);
    qCDebug(lcCalendar) << "dayUrl==" << FormBody::masked(m_dayUrl);
    qCDebug(lcCalendar) << "postData==" << body.debugText();

    const quint64 ticket = m_day.begin();
    const auto current = [this, ticket, day]() { return m_day.answers(ticket) && m_selected.date == day; };
    HttpRequest* request = HttpRequest::startNetRequest(m_dayUrl, body, false, this);
    // Both handlers below run after this method has returned and must see the same flag, so it
    // lives in shared memory that their copies keep alive.
    auto answered = std::make_shared<bool>(false);
    connect(request, &HttpRequest::netSuccessInfo, this, [this, current, answered](QJsonObject jsonInfo) {
        *answered = true;
        // A late answer for a day clicked earlier would put that day's daySlots under
        // the date now chosen.
        if (!current())
            return;
        replyDaySchedule(jsonInfo);
    });
    // A network error, or an answer that is no JSON object (which the request reports
    // with no signal at all): the request goes away unanswered, the daySlots of the
    // chosen day are unknown, and the table and the kept slot must not stand for them.
    connect(request, &QObject::destroyed, this, [this, current, answered]() {
        if (*answered || !current())
            return;
        showNoSlots();
    });
}

void ScheduleDialog::replyDaySchedule(QJsonObject jsonInfo) {
    qCDebug(lcCalendar) << "jsonInfo==" << QJsonDocument(jsonInfo).toJson(QJsonDocument::Compact);
    const QJsonArray levels = jsonInfo.value(QStringLiteral("levelDuty")).toArray();
    QList<TimeScheModel> daySlots;
    for (const QJsonValue& value : levels) {
        const QJsonObject obj = value.toObject();
        TimeScheModel slot;
        slot.id = obj.value(QStringLiteral("id")).toString();
        slot.levelName = obj.value(QStringLiteral("levelName")).toString();
        slot.title = obj.value(QStringLiteral("title")).toString();
        // The counts come as text in this answer; text that is not a number, or a bare JSON
        // number, ends up as 0.
        slot.number = obj.value(QStringLiteral("number")).toString().toInt();
        slot.num = obj.value(QStringLiteral("num")).toString().toInt();
        daySlots.append(slot);
    }
    if (daySlots.isEmpty()) {
        showNoSlots();
        return;
    }
    // The model has to be filled before the table: refreshTimeSchedule clicks a radio button, and
    // radioSelected looks its row up in the model.
    m_model->setTimeSchedules(daySlots);
    refreshTimeSchedule(daySlots);
}

void ScheduleDialog::showNoSlots() {
    // A day without slots: nothing of the kept slot exists on it, so "确定" must not
    // confirm it under this date.
    m_model->setTimeSchedules(QList<TimeScheModel>());
    m_table->setRowCount(0);
    m_table->clearContents();
    m_table->setEnabled(true);
    m_shownSlots.clear();
    m_slotsDate.clear();
    clearKeptSlot();
}

void ScheduleDialog::refreshTimeSchedule(QList<TimeScheModel> list) {
    // Going down to zero rows first discards the previous day's rows, so none of their radio
    // buttons is left beside the new ones.
    m_table->setRowCount(0);
    m_table->setRowCount(list.size());
    // This has to precede the clicks at the end, since click() does nothing on a button whose
    // parent is disabled.
    m_table->setEnabled(true);
    m_shownSlots = list;
    m_slotsDate = m_selected.date;
    for (int i = 0; i < list.size(); ++i) {
        const TimeScheModel& slot = list.at(i);
        auto* radio = new QRadioButton(m_table);
        // The status tip carries the row number to radioSelected: the button tipped "2" stands for
        // the third slot.
        radio->setStatusTip(QString::number(i));
        radio->setMinimumWidth(40);
        radio->setStyleSheet(QStringLiteral("margin-left:15px"));
        m_radioGroup->addButton(radio);
        connect(radio, &QRadioButton::toggled, this, &ScheduleDialog::radioSelected);
        m_table->setCellWidget(i, 0, radio);

        const QStringList texts{slot.levelName, slot.title, QString::number(slot.number),
                                QString::number(slot.num)};
        // Column 0 holds the radio button, so text c goes to column c + 1. The order of the texts
        // must match the headers set in buildDayPanel.
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts.at(c));
            item->setTextAlignment(Qt::AlignCenter);
            m_table->setItem(i, c + 1, item);
        }
    }
    if (list.isEmpty())
        return;

    // m_reselect is used up by the first filled table that meets a kept id: that id is looked for,
    // and later days drop the old slot and start on their first row. With no id kept, the first
    // row is taken and the flag stays set.
    if (!m_reselect) {
        clearKeptSlot();
        clickFirstCell();
    } else if (!m_selected.id.isEmpty()) {
        reselectSlot();
        m_reselect = false;
    } else {
        clickFirstCell();
    }
}

// Looks for the kept id among the new rows and clicks the first match, so that radioSelected also
// replaces the kept name with the one from the answer. Without a match no button is checked, and
// the user has to pick a row before confirming.
void ScheduleDialog::reselectSlot() {
    for (int i = 0; i < m_shownSlots.size(); ++i) {
        if (m_shownSlots.at(i).id != m_selected.id)
            continue;
        if (auto* radio = qobject_cast<QRadioButton*>(m_table->cellWidget(i, 0)))
            radio->click();
        return;
    }
    // The kept slot does not exist on this day.
    clearKeptSlot();
}

void ScheduleDialog::clickFirstCell() {
    if (auto* radio = qobject_cast<QRadioButton*>(m_table->cellWidget(0, 0)))
        radio->click();
}

void ScheduleDialog::clearKeptSlot() {
    m_selected.name.clear();
    m_selected.id.clear();
}

// Runs for the button being unchecked as well as for the one being checked; only the latter may
// write the slot, or the old row could overwrite the new choice.
void ScheduleDialog::radioSelected(bool checked) {
    qCDebug(lcCalendar) << "selected time period";
    if (checked) {
        auto* radio = qobject_cast<QRadioButton*>(sender());
        // A sender that is no radio button gives -1, which the range check below rejects, leaving
        // the kept slot as it was.
        const int row = radio ? radio->statusTip().toInt() : -1;
        const QList<TimeScheModel> daySlots = m_model->timeSchedules();
        if (row >= 0 && row < daySlots.size()) {
            m_selected.name = daySlots.at(row).levelName;
            m_selected.id = daySlots.at(row).id;
        }
    }
    qCDebug(lcCalendar) << "selected schedule info:" << m_selected.name << "--" << m_selected.id;
}

// Needs an id, a table filled for the chosen date, and that id among its rows. If the table still
// holds 5 March when 6 March has just been clicked, the dates differ and the answer is false, even
// if both days share the id.
bool ScheduleDialog::keptSlotShown() const {
    if (m_selected.id.isEmpty() || m_slotsDate != m_selected.date)
        return false;
    for (const TimeScheModel& slot : m_shownSlots) {
        if (slot.id == m_selected.id)
            return true;
    }
    return false;
}

void ScheduleDialog::didBtnAction() {
    // While the chosen day's slots are on their way, the slot kept is another day's (or
    // a preset not yet found on this day): it is never confirmed under this date.
    if (!keptSlotShown()) {
        MsgBox::information(this, QStringLiteral("警告"), QStringLiteral("请选择档期时间段"));
        return;
    }
    emit selectedScehduleSgnl(TimeSchedule(m_selected));
}

void ScheduleDialog::cancelBtnAction() {
    // Emptying the record also makes a day answer still under way fail its date check. The signal
    // goes out before close(), which sets off the dialog's deletion.
    m_selected = TimeSchedule();
    emit selectedScehduleSgnl(m_selected);
    close();
}
