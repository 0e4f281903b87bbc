// Scripts the answers of the message-box helper and records every box it was asked
// to show. While a recorder lives, no real modal box opens.
#pragma once

#include "msgbox.h"

#include <QList>
#include <QQueue>

class BoxRecorder {
public:
    BoxRecorder();
    ~BoxRecorder();

    // The next boxes are answered with these buttons, in order; when none is queued a
    // box is answered with its default button, else its first button.
    void answer(QMessageBox::StandardButton button) { m_answers.enqueue(button); }

    const QList<MsgBox::Shown>& shown() const { return m_shown; }
    int count() const { return m_shown.size(); }
    MsgBox::Shown last() const { return m_shown.isEmpty() ? MsgBox::Shown() : m_shown.last(); }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    QList<MsgBox::Shown> m_shown;
    QQueue<QMessageBox::StandardButton> m_answers;
};
