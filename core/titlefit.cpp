#include "titlefit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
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

QString shownTitle(const QString& title) {
    // Without a display name of its own, the display name is the program's name.
    const QString display = QGuiApplication::applicationDisplayName();
    if (title.isEmpty())
        return display;
    if (display == QCoreApplication::applicationName() || title.endsWith(display))
        return title;
    return title + QStringLiteral(" \u2014 ") + display;
}

int widthForTitle(const QDialog* dialog) {
    const QString title = shownTitle(dialog->windowTitle());
    // The window manager draws the title in its own font; the widest of the fonts the
    // desktop names for titles and for the application stands for it.
    int widest = 0;
    for (QFont font : {QFontDatabase::systemFont(QFontDatabase::TitleFont), QApplication::font()}) {
        font.setBold(true);
        widest = qMax(widest, QFontMetrics(font).horizontalAdvance(title));
    }
    return widest + kFrameAllowance;
}

void keepTitleVisible(QDialog* dialog) {
    const Qt::WindowFlags boxes = Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint;
    dialog->setWindowFlags((dialog->windowFlags() & ~boxes) | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint);
    fit(dialog);
    dialog->installEventFilter(new TitleWatcher(dialog));
}

}  // namespace TitleFit
