// One note of the mark tool's column: the mark number, the text the retoucher reads and
// a "删除" button that takes the mark away.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;
class QPushButton;
class QTextEdit;
class ZKMarker;

class ZKMarkEdit : public QFrame {
    Q_OBJECT

public:
    ZKMarkEdit(int number, ZKMarker* marker, QWidget* parent = nullptr);

    ZKMarker* marker() const { return m_marker; }
    int number() const { return m_number; }
    // The note as plain text, line breaks included.
    QString text() const;
    void setText(const QString& text);
    QTextEdit* textEdit() const { return m_edit; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void delEditSgl(ZKMarkEdit* edit);
    void editTextChanged();

public slots:
    void editAdjustHgt();
    void delEditAction();

private:
    ZKMarker* m_marker;
    int m_number;
    QLabel* m_numberLabel;
    QTextEdit* m_edit;
    QPushButton* m_delete;
};
