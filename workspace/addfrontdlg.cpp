#include "addfrontdlg.h"

#include "config.h"
#include "fileoperation.h"
#include "formbody.h"
#include "httprequest.h"
#include "imagedata.h"
#include "imageoperation.h"
#include "logging.h"
#include "markstring.h"
#include "msgbox.h"
#include "orderpaths.h"
#include "ui_addfrontdlg.h"
#include "zkmarkedit.h"
#include "zkmarker.h"

#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkReply>
#include <QScreen>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

// The tool icons live in the application library, which is static: the resource must
// be registered by name or the linker may leave it out of the program.
static void ensureToolIcons() {
    static const bool registered = []() {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    Q_UNUSED(registered);
}

namespace {

const char* const kTitle = "调修要求";

void sortNumerically(QStringList& numbers) {
    std::sort(numbers.begin(), numbers.end(),
              [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
}

}  // namespace

addFrontDlg::addFrontDlg(QWidget* parent) : QDialog(parent), ui(new Ui::addFrontDlg) {
    ensureToolIcons();
    ui->setupUi(this);
    setWindowTitle(QString::fromUtf8(kTitle));
    ui->label->setAlignment(Qt::AlignCenter);

    // 80 % of the desktop in each direction, fixed.
    const QRect desktop = QGuiApplication::primaryScreen()->virtualGeometry();
    const QSize size(static_cast<int>(desktop.width() * 0.8), static_cast<int>(desktop.height() * 0.8));
    setMinimumSize(size);
    setMaximumSize(size);
    resize(size);

    buildToolColumn();
    setSaveEnabled();
}

addFrontDlg::~addFrontDlg() {
    delete ui;
}

void addFrontDlg::buildToolColumn() {
    m_toolBar = new QToolBar(QStringLiteral("工具"), ui->groupBox);

    m_squareAction =
        m_toolBar->addAction(QIcon(QStringLiteral(":/toolIcon/Image/toolIcons/square.png")), QString());
    m_squareAction->setObjectName(QStringLiteral("square"));
    m_ellipseAction =
        m_toolBar->addAction(QIcon(QStringLiteral(":/toolIcon/Image/toolIcons/ellipse.png")), QString());
    m_ellipseAction->setObjectName(QStringLiteral("ellipse"));
    connect(m_squareAction, &QAction::triggered, this, &addFrontDlg::createMarkerAction);
    connect(m_ellipseAction, &QAction::triggered, this, &addFrontDlg::createMarkerAction);
    m_toolBar->addSeparator();

    m_colourGroup = new QActionGroup(this);
    m_colourGroup->setExclusive(true);
    for (const char* name : {"red", "green", "blue", "yellow", "orange"}) {
        const QString colour = QString::fromLatin1(name);
        QAction* action = m_toolBar->addAction(
            QIcon(QStringLiteral(":/toolIcon/Image/toolIcons/%1.png").arg(colour)), QString());
        action->setObjectName(colour);
        action->setCheckable(true);
        action->setChecked(colour == m_colourName);
        m_colourGroup->addAction(action);
        connect(action, &QAction::triggered, this, &addFrontDlg::checkColorAction);
    }

    QSizePolicy columnPolicy = ui->groupBox->sizePolicy();
    columnPolicy.setRetainSizeWhenHidden(true);
    ui->groupBox->setSizePolicy(columnPolicy);
    m_toolLayout = new QVBoxLayout(ui->groupBox);
    m_toolLayout->addWidget(m_toolBar);
    m_line = new QFrame(ui->groupBox);
    m_line->setObjectName(QStringLiteral("line"));
    m_line->setFrameShape(QFrame::HLine);
    m_line->setFrameShadow(QFrame::Sunken);
    m_toolLayout->addWidget(m_line);
    m_toolLayout->addStretch(2);
}

void addFrontDlg::setSaveEnabled() {
    // Nothing can be made or saved before the stored marks are known, nor while a save
    // is on its way.
    const bool ready = m_marksLoaded && !m_saving;
    m_squareAction->setEnabled(m_marksLoaded);
    m_ellipseAction->setEnabled(m_marksLoaded);
    ui->pushButton->setEnabled(ready);
}

void addFrontDlg::showPicture(const QImage& image) {
    const QSize labelSize = ui->label->size();
    const QPixmap picture =
        QPixmap::fromImage(image.scaled(labelSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->label->setPixmap(picture);
    m_picRect = QRect(static_cast<int>((labelSize.width() - picture.width()) * 0.5),
                      static_cast<int>((labelSize.height() - picture.height()) * 0.5), picture.width(),
                      picture.height());
}

FormBody addFrontDlg::marksQueryBody(const QString& name) {
    FormBody body = FormBody::forOrder({OrderField::OrderPhotoId, OrderField::CompanyId});
    body.add("picname", name).add(OrderField::OrderSampleInfoId);
    return body;
}

FormBody addFrontDlg::marksSaveBody(const QString& name, const QStringList& texts) {
    QJsonArray marks;
    for (const QString& text : texts)
        marks.append(text);
    FormBody body = FormBody::forOrder({OrderField::OrderPhotoId});
    body.add("mark", QString::fromUtf8(QJsonDocument(marks).toJson(QJsonDocument::Indented)))
        .add("picname", name)
        .add(OrderField::OrderSampleInfoId);
    return body;
}

QString addFrontDlg::markedPicturePath(const QString& name) {
    return OrderPaths::marksDir() + FileOperation::fileNameLowerSuffix(name);
}

QSize addFrontDlg::pictureLabelSize() {
    addFrontDlg tool;
    tool.setAttribute(Qt::WA_DontShowOnScreen);
    tool.show();  // lays the dialog out at its fixed size
    return tool.ui->label->size();
}

QImage addFrontDlg::markedPicture(const QImage& picture, const QList<MarkString>& marks) {
    addFrontDlg tool;
    tool.setAttribute(Qt::WA_DontShowOnScreen);
    tool.show();
    tool.showPicture(picture);
    for (const MarkString& mark : marks)
        tool.addMarker(mark.number(), mark.shape(), QColor(mark.colour()), mark.rect());
    return tool.ui->label->grab(tool.m_picRect).toImage();
}

void addFrontDlg::setImage(const QImage& image, const QString& name) {
    showPicture(image);
    m_name = name;

    QNetworkReply* reply = Net::postForm(this, Config::urlGetOrderPicMark, marksQueryBody(m_name));
    // The marks answer for the photo they were asked for; a later picture's question
    // supersedes them.
    const QString asked = m_name;
    m_marksRead.send(
        reply, this, [this, asked]() { return m_name == asked; },
        [this](QNetworkReply* answer) {
            // Without an answer the tools and "保存" stay off: a save would replace marks
            // nobody has seen.
            const ReplyCheck::Reading reading = ReplyCheck::read(answer);
            if (reading.outcome == ReplyCheck::NetworkError) {
                qCDebug(lcWorkspace) << "network error:" << answer->error() << Net::errorText(answer);
                ReplyCheck::showNetworkError(answer);
                return;
            }
            if (reading.outcome == ReplyCheck::NotJson) {
                MsgBox::information(this, QStringLiteral("提示"),
                                    QStringLiteral("读取标注失败，请关闭后重新打开"));
                return;
            }
            // The answer's code is not looked at here: the service may answer a photo
            // without marks with another code, and what "mark" holds is what is stored.
            replyGetMarks(reading.object);
        });
}

QString addFrontDlg::markSummary() const {
    return m_notes.isEmpty() ? QString() : QStringLiteral("已有%1个标注").arg(m_notes.size());
}

QStringList addFrontDlg::readMarkDelLst(QStringList used) const {
    // One pass over the numbers, so thousands of stored marks load at once.
    const QSet<QString> seen(used.cbegin(), used.cend());
    QStringList free;
    for (int i = 1; i <= m_markMax; ++i) {
        const QString number = QString::number(i);
        if (!seen.contains(number))
            free.append(number);
    }
    return free;
}

ZKMarker* addFrontDlg::addMarker(int number, int type, const QColor& colour, const QRect& geometry) {
    auto* marker = new ZKMarker(number, type, colour, ui->label);
    marker->setGeometry(geometry);
    marker->show();
    connect(marker, &ZKMarker::selectedSgl, this, &addFrontDlg::selectedMarker);
    return marker;
}

ZKMarkEdit* addFrontDlg::addNote(int number, ZKMarker* marker, int layoutIndex) {
    auto* edit = new ZKMarkEdit(number, marker, ui->groupBox);
    m_toolLayout->insertWidget(layoutIndex, edit);
    m_notes.append(edit);
    return edit;
}

int addFrontDlg::noteIndexFor(int number) const {
    int index = m_toolLayout->indexOf(m_line) + 1;
    // The notes stand right after the line; skip those with a lower number.
    while (index < m_toolLayout->count()) {
        auto* edit = qobject_cast<ZKMarkEdit*>(m_toolLayout->itemAt(index)->widget());
        if (!edit || edit->number() > number)
            break;
        ++index;
    }
    return index;
}

void addFrontDlg::markChanged() {
    m_unchanged = false;
    ++m_changeCount;
}

void addFrontDlg::replyGetMarks(QJsonObject jsonInfo) {
    const QJsonArray marks = jsonInfo.value(QStringLiteral("mark")).toArray();
    m_pendingMarks.clear();
    m_pendingMarks.reserve(marks.size());
    for (const QJsonValue& value : marks) {
        const QString text = value.toString();
        if (text.isEmpty())
            continue;
        const MarkString mark = MarkString::parse(text);
        if (!mark.isValid()) {
            // Too few fields, no four numbers or an unknown shape: nothing to draw.
            qCDebug(lcWorkspace) << "skipped mark text:" << text;
            continue;
        }
        m_pendingMarks.append(mark);
    }
    m_pendingAt = 0;
    // Each note shown in a shown column lays the whole column out again; made while it
    // is hidden, the notes are laid out once, when it comes back. It keeps its place
    // meanwhile, and a load that takes one turn of the event loop, as most do, never
    // shows it hidden.
    if (!m_pendingMarks.isEmpty())
        ui->groupBox->hide();
    loadPendingMarks();
}

void addFrontDlg::loadPendingMarks() {
    // A few hundred marks per turn of the event loop: every widget made posts events of
    // its own, and Qt's handling of a long queue of them grows with its length, so
    // thousands of marks made at once would hold the client for minutes. The tools stay
    // off until the last one is in.
    const int end = qMin(m_pendingAt + kMarksPerTurn, m_pendingMarks.size());
    for (; m_pendingAt < end; ++m_pendingAt) {
        const MarkString& mark = m_pendingMarks.at(m_pendingAt);
        m_markList.append(QString::number(mark.number()));
        m_markMax = qMax(m_markMax, mark.number());

        ZKMarker* marker = addMarker(mark.number(), mark.shape(), QColor(mark.colour()), mark.rect());
        // Loaded notes keep their stored order, each after the notes already there,
        // just before the stretch that ends the column.
        ++m_loadCount;
        ZKMarkEdit* edit = addNote(mark.number(), marker, m_toolLayout->count() - 1);
        edit->setText(mark.note());
        connect(edit, &ZKMarkEdit::delEditSgl, this, &addFrontDlg::delMarkerSlot);
        connect(edit, &ZKMarkEdit::editTextChanged, this, &addFrontDlg::editTextChangedSlot);
    }
    if (m_pendingAt < m_pendingMarks.size()) {
        QTimer::singleShot(0, this, &addFrontDlg::loadPendingMarks);
        return;
    }
    m_pendingMarks.clear();
    ui->groupBox->show();
    m_markDelList.append(readMarkDelLst(m_markList));
    sortNumerically(m_markDelList);
    qCDebug(lcWorkspace) << "markList:" << m_markList;
    qCDebug(lcWorkspace) << "list:" << m_markDelList;
    m_marksLoaded = true;
    setSaveEnabled();
}

void addFrontDlg::createMarkerAction() {
    auto* action = qobject_cast<QAction*>(sender());
    if (!action || !m_marksLoaded)
        return;
    markChanged();

    int number = 0;
    if (m_markDelList.isEmpty()) {
        number = ++m_markMax;
    } else {
        number = m_markDelList.takeFirst().toInt();
    }

    const QColor colour(m_colourName);
    const int x = static_cast<int>(ui->label->width() * 0.5);
    const int y = static_cast<int>(ui->label->height() * 0.5);
    ZKMarker* marker = nullptr;
    if (action->objectName() == QLatin1String("square"))
        marker = addMarker(number, 1, colour, QRect(x, y, 140, 95));
    else
        marker = addMarker(number, 0, colour, QRect(x, y, 160, 80));

    ZKMarkEdit* edit = addNote(number, marker, noteIndexFor(number));
    edit->setGeometry(0, 0, ui->groupBox->width(), 30);
    connect(edit, &ZKMarkEdit::delEditSgl, this, &addFrontDlg::delMarkerSlot);
    connect(edit, &ZKMarkEdit::editTextChanged, this, &addFrontDlg::editTextChangedSlot);
}

void addFrontDlg::checkColorAction() {
    if (auto* action = qobject_cast<QAction*>(sender()))
        m_colourName = action->objectName();
}

void addFrontDlg::selectedMarker() {
    auto* marker = qobject_cast<ZKMarker*>(sender());
    if (!marker)
        return;
    markChanged();
    if (m_selectedMarker && m_selectedMarker != marker)
        m_selectedMarker->setSelected(false);
    marker->setSelected(true);
    m_selectedMarker = marker;
}

void addFrontDlg::delMarkerSlot(ZKMarkEdit* edit) {
    if (!m_notes.contains(edit))
        return;
    markChanged();
    m_notes.removeOne(edit);
    m_toolLayout->removeWidget(edit);
    edit->hide();
    edit->deleteLater();
    ZKMarker* marker = edit->marker();
    if (marker == m_selectedMarker)
        m_selectedMarker = nullptr;
    if (marker) {
        marker->hide();
        marker->deleteLater();
    }
    // The lowest free number is given out first.
    m_markDelList.append(QString::number(edit->number()));
    sortNumerically(m_markDelList);
}

void addFrontDlg::editTextChangedSlot() {
    markChanged();
}

QStringList addFrontDlg::markTexts() const {
    QStringList list;
    for (const ZKMarkEdit* edit : m_notes) {
        const ZKMarker* marker = edit->marker();
        const MarkString mark(marker->geometry(), marker->type(), edit->number(), marker->colour().name(),
                              edit->text());
        const int at = edit->number() - 1;
        if (at >= 0 && at < list.size())
            list.insert(at, mark.toString());
        else
            list.append(mark.toString());
    }
    return list;
}

void addFrontDlg::on_pushButton_clicked() {
    startSave(false);
}

void addFrontDlg::on_pushButton_2_clicked() {
    close();
}

void addFrontDlg::startSave(bool closeAfter) {
    if (m_saving || !m_marksLoaded)
        return;
    m_saving = true;
    // A close of the workspace or a quit waits for the save's answer.
    m_saveTicket = UnfinishedWork::begin();
    m_closeAfterSave = closeAfter;
    m_savedChangeCount = m_changeCount;
    m_savedNoteCount = m_notes.size();
    // The picture as it is now, markers included; written only once the save succeeded.
    m_savedPicture = ui->label->grab(m_picRect);
    setSaveEnabled();

    HttpRequest* request = HttpRequest::startNetRequest(Config::urlUpdateOrderPicMark,
                                                        marksSaveBody(m_name, markTexts()), true, this);
    connect(request, &HttpRequest::netSuccessInfo, this, &addFrontDlg::replyPostMarks);
    connect(request, &HttpRequest::netErrorInfo, this, [this](const QString&) {
        if (m_saving)
            saveFailed();
    });
    // A reply that is no JSON object emits nothing: the request going away unanswered
    // is a failure too.
    connect(request, &QObject::destroyed, this, [this]() {
        if (m_saving)
            saveFailed();
    });
}

bool addFrontDlg::writeMarkedPicture() {
    const QString folder = OrderPaths::marksDir();
    qCDebug(lcWorkspace) << "MarkerPath==" << folder;
    const QString path = markedPicturePath(m_name);
    if (m_savedNoteCount == 0) {
        // No marks left: no marked picture either (none there is as good as removed).
        const ShareFolder::Status removed = FileOperation::deleteInside(OrderPaths::orderBase(), path);
        return removed == ShareFolder::Ok || removed == ShareFolder::Missing;
    }
    qCDebug(lcWorkspace) << "marksImg Path:" << path;
    return writeMarkedFile(OrderPaths::orderBase(), path, m_savedPicture.toImage());
}

bool addFrontDlg::writeMarkedFile(const QString& root, const QString& path, const QImage& picture) {
    if (picture.isNull())
        return false;
    // The folder is made beneath the order's folder without following a link, the picture
    // written only through the folder once it is open.
    if (!FileOperation::makeDirInside(root, QFileInfo(path).path()))
        return false;
    return ImageOperation::saveImageInside(root, picture, path, "JPG", 100);
}

void addFrontDlg::replyPostMarks(QJsonObject jsonInfo) {
    if (!m_saving)
        return;
    if (!ReplyCheck::isSuccess(jsonInfo)) {
        saveFailed();
        return;
    }
    if (!writeMarkedPicture()) {
        // The marks reached the service, but the marked picture that the production
        // sheet prints is not on disk: the save is not complete and must be repeated.
        qCDebug(lcWorkspace) << "marked picture not written for" << m_name;
        saveFailed();
        return;
    }
    m_saving = false;
    // Held until what follows the save (its box, the summary's record) has begun.
    const UnfinishedWork::Ticket saved = std::exchange(m_saveTicket, {});
    m_savedPicture = QPixmap();
    // Changes made while the save was on its way still count as unsaved.
    m_unchanged = (m_changeCount == m_savedChangeCount);
    const QString summary =
        m_savedNoteCount == 0 ? QString() : QStringLiteral("已有%1个标注").arg(m_savedNoteCount);
    if (!m_closeAfterSave)
        MsgBox::information(this, QStringLiteral("提示"), QStringLiteral("保存成功"));
    storeSummary(summary);
    emit sendNeedMessage();
    if (m_closeAfterSave) {
        m_closeApproved = true;
        close();
        return;
    }
    setSaveEnabled();
}

void addFrontDlg::saveFailed() {
    m_saving = false;
    // Held until the failure has been told.
    const UnfinishedWork::Ticket failed = std::exchange(m_saveTicket, {});
    m_closeAfterSave = false;
    m_savedPicture = QPixmap();
    // Nothing was saved: the changes stay unsaved, so closing still asks.
    m_unchanged = false;
    setSaveEnabled();
    MsgBox::information(this, QStringLiteral("提示"), QStringLiteral("保存失败，请重新保存！"));
}

void addFrontDlg::storeSummary(const QString& summary) {
    // The photo this tool was opened for, whatever photo is current now.
    ImageData* store = ImageData::getInstance();
    for (int filter : {SeleAll, SeleUsed, SeleUnused}) {
        QList<Image>& list = store->getCurrentSubList(filter);
        for (Image& image : list) {
            if (image.getName() == m_name)
                image.setRemark(summary);
        }
        if (store->getType() != SELE)
            break;
    }
    // The photo information kept from the web service is merged again whenever the
    // albums are listed without asking the service (after the submit, in the used and
    // unused views): it carries the new summary too.
    bool found = false;
    for (Image& described : ImageData::m_orderPicDescr) {
        if (described.getName() == m_name) {
            described.setRemark(summary);
            found = true;
        }
    }
    if (!found && !summary.isEmpty()) {
        Image described = store->findImage(m_name, SeleAll);
        described.setName(m_name);
        described.setRemark(summary);
        ImageData::m_orderPicDescr.append(described);
    }
}

void addFrontDlg::reject() {
    // Closing now would drop the answer: the service would keep the marks while the
    // marked picture and the summary are never written.
    if (m_saving)
        return;
    QDialog::reject();
}

void addFrontDlg::closeEvent(QCloseEvent* event) {
    if (m_closeApproved) {
        QDialog::closeEvent(event);
        return;
    }
    if (m_saving) {
        // The running save decides; a close with saving closes once it succeeded.
        event->ignore();
        return;
    }
    if (!m_unchanged) {
        const QMessageBox::StandardButton answer = MsgBox::question(
            this, QString::fromUtf8(kTitle), QStringLiteral("标注内容已经发生变化，是否保存？"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        if (answer == QMessageBox::Yes) {
            qCDebug(lcWorkspace) << "save marks true";
            startSave(true);
            event->ignore();
            return;
        }
    }
    QDialog::closeEvent(event);
}
