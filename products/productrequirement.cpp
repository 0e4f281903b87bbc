/*
 * Fills one form in two modes and hands its input back through a single signal. setProduct()
 * unpacks a product into setRequirementInfo(), which stores the mode and decides which inputs are
 * hidden, locked or cleared. The confirm slot reads that same mode and the enabled state again, so
 * one of the fill methods has to run before the user can confirm.
 */
#include "productrequirement.h"

#include "config.h"
#include "core/logging.h"
#include "msgbox.h"
#include "productrows.h"
#include "ui_productrequirement.h"

#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

ProductRequirement::ProductRequirement(QWidget* parent) : QWidget(parent), ui(new Ui::ProductRequirement) {
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("制作要求"));
    // Digits only; "0", a leading zero, one digit or none are intermediate states the
    // fields keep.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9][0-9]+$")), this);
    for (QLineEdit* field :
         {ui->lineEdit_page, ui->lineEdit_addpage, ui->lineEdit_number, ui->lineEdit_zhangshu})
        field->setValidator(digits);
}

ProductRequirement::~ProductRequirement() {
    delete ui;
}

// The names cross over here: goodpnumber fills the page field and goodpagenumber the zhangshu
// field.
void ProductRequirement::setProduct(int mode, Product product) {
    setRequirementInfo(mode, product.descr, product.goodpnumber, product.goodamount, product.goodpagenumber,
                       product.goodtypeid, product.p_num, product.isexist, product.hasParent);
}

void ProductRequirement::setRequirementInfo(int mode, QString descr, QString pnumber, QString number,
                                            QString pagenumber, QString goodtypeid, QString addpage,
                                            bool isexist, bool hasParent) {
    m_mode = mode;
    if (m_mode == TextOnlyMode) {
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui->label, ui->lineEdit_page, ui->label_5, ui->lineEdit_addpage, ui->label_2,
                 ui->lineEdit_number, ui->label_3, ui->lineEdit_zhangshu})
            w->hide();
    } else {
        ui->lineEdit_number->setText(number);
        // Locking the quantity also switches off the empty check in on_pushButton_clicked(), so a
        // product with a parent can be confirmed without one.
        ui->lineEdit_number->setEnabled(!isexist && !hasParent);
        // Only the type id matters to the test, so an otherwise blank product carries it.
        Product kind;
        kind.goodtypeid = goodtypeid;
        if (ProductRows::showsPageCounts(kind)) {
            ui->lineEdit_page->setText(pnumber);
            ui->lineEdit_page->setEnabled(Config::psEditable);
            ui->lineEdit_addpage->setText(addpage);
            ui->lineEdit_addpage->setEnabled(true);
            ui->lineEdit_zhangshu->setText(pagenumber);
            ui->lineEdit_zhangshu->setEnabled(true);
        } else {
            // Cleared fields come back as empty strings; ProductFields::requirementValue() answers
            // the product's own value for such a kind.
            for (QLineEdit* field : {ui->lineEdit_page, ui->lineEdit_addpage, ui->lineEdit_zhangshu}) {
                field->clear();
                field->setEnabled(false);
            }
        }
    }
    // Markup is rendered here, but confirming reads plain text, so formatting is not handed back.
    if (Qt::mightBeRichText(descr))
        ui->textEdit->setHtml(descr);
    else
        ui->textEdit->setPlainText(descr);
}

void ProductRequirement::on_pushButton_clicked() {
    const QString text = ui->textEdit->toPlainText();
    if (m_mode == TextOnlyMode) {
        emit productReq(text, QString(), QString(), QString(), QString());
        close();
        return;
    }
    qCDebug(lcProducts) << "要求收number" << ui->lineEdit_number->text();
    // An emptied quantity would blank the product's quantity on the service.
    if (ui->lineEdit_number->isEnabled() && ui->lineEdit_number->text().isEmpty()) {
        MsgBox::information(nullptr, QStringLiteral("提示"), QStringLiteral("请输入数量"), QMessageBox::Yes);
        return;
    }
    // The signal's order is page, number, zhangshu, added pages, unlike setRequirementInfo(); all
    // are strings, so a swap would still compile.
    emit productReq(text, ui->lineEdit_page->text(), ui->lineEdit_number->text(),
                    ui->lineEdit_zhangshu->text(), ui->lineEdit_addpage->text());
    close();
}
