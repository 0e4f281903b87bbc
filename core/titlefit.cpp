#include "titlefit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>

namespace {

// What the frame draws beside the title: its icon, the boxes (some window managers draw
// all three whatever the window asks for), borders and paddings; openbox takes about
// 110 pixels at 96 dpi.
const int kFrameAllowance = 150;

void fit(QDialog* dialog) {
    const int wanted = TitleFit::widthForTitle(dialog);
    if (dialog->minimumWidth() >= wanted)
        return;
    if (dialog->maximumWidth() < wanted)
        dialog->setMaximumWidth(wanted);
    dialog->setMinimumWidth(wanted);
    if (dialog->width() < wanted)
        dialog->resize(wanted, dialog->height());
}

class TitleWatcher : public QObject {
public:
    explicit TitleWatcher(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_dialog && event->type() == QEvent::WindowTitleChange)
            fit(m_dialog);
        return false;
    }

private:
    QDialog* m_dialog;
};

}  // namespace

namespace TitleFit {

int widthForTitle(const QDialog* dialog) {
    QFont font = QApplication::font();
    font.setBold(true);
    return QFontMetrics(font).horizontalAdvance(dialog->windowTitle()) + kFrameAllowance;
}

void keepTitleVisible(QDialog* dialog) {
    const Qt::WindowFlags boxes = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    dialog->setWindowFlags((dialog->windowFlags() & ~boxes) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    fit(dialog);
    dialog->installEventFilter(new TitleWatcher(dialog));
}

}  // namespace TitleFit
