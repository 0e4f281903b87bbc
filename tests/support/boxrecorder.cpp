/*
 * Hooks the message-box helper for the recorder's lifetime, so that a box becomes a record and a
 * scripted or default answer.
 */
#include "boxrecorder.h"

BoxRecorder::BoxRecorder() {
    MsgBox::setHook([this](const MsgBox::Shown& s) {
        m_shown.append(s);
        if (!m_answers.isEmpty())
            return m_answers.dequeue();
        if (s.defaultButton != QMessageBox::NoButton)
            return s.defaultButton;
        // Goes from the lowest flag up: with Ok (0x400), Cancel (0x400000) and no default, Ok is
        // returned.
        for (int bit = 0; bit < 32; ++bit) {
            const auto b = static_cast<QMessageBox::StandardButton>(1u << bit);
            if (s.buttons.testFlag(b) && b != QMessageBox::NoButton)
                return b;
        }
        return QMessageBox::NoButton;
    });
}

BoxRecorder::~BoxRecorder() {
    // The hook captured this, so it must not outlive the recorder.
    MsgBox::setHook(nullptr);
}

QStringList BoxRecorder::texts() const {
    QStringList out;
    for (const auto& s : m_shown)
        out << s.text;
    return out;
}
