/*
 * Builds one row with a mark's number, its note and a delete button, and passes the widgets'
 * signals on as the row's own. A click on the button only emits delEditSgl() with this row;
 * nothing is removed here, and the marker pointer is kept without being owned.
 */
#include "zkmarkedit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>

ZKMarkEdit::ZKMarkEdit(int number, ZKMarker* marker, QWidget* parent)
    : QFrame(parent), m_marker(marker), m_number(number) {
    m_numberLabel = new QLabel(QString::number(number), this);
    QFont font = m_numberLabel->font();
    font.setPointSize(15);
    m_numberLabel->setFont(font);

    m_edit = new QTextEdit(this);
    m_edit->setMinimumHeight(60);
    m_edit->setMaximumHeight(60);

    m_delete = new QPushButton(QStringLiteral("删除"), this);
    m_delete->setMaximumWidth(40);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_numberLabel);
    layout->addWidget(m_edit);
    layout->addWidget(m_delete);

    // The document also signals when setText() fills it, so loading a stored note emits
    // editTextChanged() just as typing does.
    connect(m_edit->document(), &QTextDocument::contentsChanged, this, &ZKMarkEdit::editAdjustHgt);
    connect(m_delete, &QPushButton::clicked, this, &ZKMarkEdit::delEditAction);
}

QString ZKMarkEdit::text() const {
    return m_edit->toPlainText();
}

void ZKMarkEdit::setText(const QString& text) {
    // Always as plain text: a note that looks like HTML ("<b>", "&amp;") comes back as
    // it was typed, never rendered and stripped.
    m_edit->setPlainText(text);
}

void ZKMarkEdit::editAdjustHgt() {
    emit editTextChanged();
}

void ZKMarkEdit::delEditAction() {
    emit delEditSgl(this);
}
