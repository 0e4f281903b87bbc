/*
 * Lists crop sizes for the user to pick from and passes the picked one on as a signal. Rows come
 * from one successful server query and from sizes typed in by hand, and both go through the same
 * append step. The size list and the list widget run in parallel: row n of one describes row n of
 * the other, so whatever adds or removes a row must change both.
 */
#include "trimdlg.h"

#include "addtrimdlg.h"
#include "config.h"
#include "formbody.h"
#include "httprequest.h"
#include "ui_trimdlg.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkReply>
#include <QShortcut>

TrimDlg::TrimDlg(QWidget* parent) : QDialog(parent), ui(new Ui::TrimDlg) {
    // Also connects the on_<object>_<signal> slots by name, so renaming a widget in the form
    // silently disconnects its slot.
    ui->setupUi(this);
    m_returnShortcut = new QShortcut(QKeySequence(Qt::Key_Return), this);
    connect(m_returnShortcut, &QShortcut::activated, this, &TrimDlg::on_OKSELECTEBUTTON_clicked);
    getCutSize();
}

TrimDlg::~TrimDlg() {
    delete ui;
}

QString TrimDlg::rowText(const TrimSize& size) {
    return (size.type ? QStringLiteral("圆形：宽") : QStringLiteral("矩形：宽")) +
           QString::number(size.width) + QStringLiteral("/高") + QString::number(size.height);
}

// Called from the constructor and on every show. The guard keeps these to one request at a time
// and stops a second success from duplicating rows; after a failed query the next show asks again.
void TrimDlg::getCutSize() {
    if (m_sizesListed || m_asking)
        return;
    FormBody body = FormBody::forOrder({OrderField::Token, OrderField::ShopId, OrderField::SuperId});
    QNetworkReply* reply =
        Net::postForm(this, Config::urlGetCutSize, body, "url_query_cutsize=", "postData=");
    m_asking = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply]() { queryCallBack(reply); });
}

void TrimDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    getCutSize();
}

void TrimDlg::queryCallBack(QNetworkReply* reply) {
    m_asking = nullptr;
    QJsonObject obj;
    if (ReplyCheck::check(reply, QStringLiteral("查询裁剪信息错误："), &obj) != ReplyCheck::Ok)
        return;
    // Set even when the array turns out empty, so an empty answer is not asked for again.
    m_sizesListed = true;

    const QJsonArray cutSizes = obj.value(QStringLiteral("cutsizes")).toArray();
    for (const QJsonValue& value : cutSizes) {
        const QJsonObject entry = value.toObject();
        // The service sends every field as text; a value that is not a decimal number reads as 0.
        TrimSize size;
        size.width = entry.value(QStringLiteral("width")).toString().toInt(nullptr, 10);
        size.height = entry.value(QStringLiteral("height")).toString().toInt(nullptr, 10);
        // Anything but "0", a missing field included, counts as round. Width "30", height "40",
        // type "0" gives the row 矩形：宽30/高40.
        size.type = entry.value(QStringLiteral("type")).toString() != QLatin1String("0");
        appendSize(size);
    }
}

void TrimDlg::appendSize(const TrimSize& size) {
    m_sizes.append(size);
    ui->listWidget->addItem(rowText(size));
}

void TrimDlg::GetrcPara(int width, int height, bool type) {
    appendSize(TrimSize{width, height, type});
}

void TrimDlg::on_DeleteButton_clicked() {
    const int row = ui->listWidget->currentRow();
    if (row < 0 || row >= m_sizes.size())
        return;
    // takeItem gives up ownership, hence the delete. The removal stays in this dialog; no request
    // is sent.
    delete ui->listWidget->takeItem(row);
    m_sizes.removeAt(row);
}

void TrimDlg::on_AddButton_clicked() {
    AddTrimDlg dialog(this);
    connect(&dialog, &AddTrimDlg::SendrcPara, this, &TrimDlg::GetrcPara);
    dialog.exec();
}

void TrimDlg::on_CANCELBUTTON_clicked() {
    // The first signal brings the large view into its crop state (with no frame, the
    // proportions being 0), the second clears the photo's crop there.
    emit SendSelectedrcPara(0, 0, true);
    emit cancelEditPhoto();
    close();
}

// Sends no size: a click on a row has already done so.
void TrimDlg::on_OKSELECTEBUTTON_clicked() {
    close();
}

void TrimDlg::on_listWidget_clicked(QModelIndex index) {
    const int row = index.row();
    if (row < 0 || row >= m_sizes.size())
        return;
    const TrimSize size = m_sizes.at(row);
    emit SendSelectedrcPara(size.width, size.height, size.type);
}

// The first click of the pair has already sent this size through the single-click slot; it goes
// out again here before the dialog closes.
void TrimDlg::on_listWidget_doubleClicked(QModelIndex index) {
    const int row = index.row();
    if (row < 0 || row >= m_sizes.size())
        return;
    const TrimSize size = m_sizes.at(row);
    emit SendSelectedrcPara(size.width, size.height, size.type);
    close();
}
