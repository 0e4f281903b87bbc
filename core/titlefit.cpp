#include "titlefit.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>

namespace {

// What the frame draws beside the title: its icon, the boxes (some window managers draw
// all three whatever the window asks for), borders and paddings; openbox takes about
// 110 pixels at 96 dpi.
const int kFrameAllowance = 150;

// Widens the window to its title's width; a window not yet on screen keeps its centre.
void fit(QWidget* window) {
    int wanted = TitleFit::widthForTitle(window);
    if (const QScreen* screen = window->screen())
        wanted = qMin(wanted, screen->availableGeometry().width());
    if (window->minimumWidth() >= wanted)
        return;
    if (window->maximumWidth() < wanted)
        window->setMaximumWidth(wanted);
    window->setMinimumWidth(wanted);
    const int width = window->width();
    if (width < wanted) {
        const bool placed = window->isVisible();
        window->resize(wanted, window->height());
        if (!placed && window->isWindow())
            window->move(window->x() - (wanted - width) / 2, window->y());
    }
}

// Whether the window system draws a frame with the window's title round it.
bool hasFramedTitle(const QWidget* widget) {
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
        case Qt::SubWindow:
        case Qt::ForeignWindow:
            return false;
        default:
            break;
    }
    const Qt::WindowFlags flags = widget->windowFlags();
    if (flags & Qt::FramelessWindowHint)
        return false;
    if ((flags & Qt::CustomizeWindowHint) && !(flags & Qt::WindowTitleHint))
        return false;
    return !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen));
}

// On the application: fits each framed window when it is shown and when its title changes.
class EveryWindow : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Show || event->type() == QEvent::WindowTitleChange) &&
            watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            if (hasFramedTitle(widget))
                fit(widget);
        }
        return false;
    }
};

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

int widthForTitle(const QWidget* window) {
    const QString title = shownTitle(window->windowTitle());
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

void fitEveryWindow() {
    QCoreApplication* app = QCoreApplication::instance();
    const QString name = QStringLiteral("TitleFit::EveryWindow");
    if (!qobject_cast<QApplication*>(app) || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* filter = new EveryWindow(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}

}  // namespace TitleFit
