#include "msgbox.h"
#include "logging.h"

#include <QDebug>

namespace {
MsgBox::Hook& hook() {
    static MsgBox::Hook h;
    return h;
}
}  // namespace

void MsgBox::setHook(Hook h) {
    hook() = std::move(h);
}

QMessageBox::StandardButton MsgBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) {
    qCDebug(lcCore).noquote() << "box:" << title << "|" << text;
    if (hook()) {
        Shown s;
        s.icon = icon;
        s.title = title;
        s.text = text;
        s.buttons = buttons;
        s.defaultButton = defaultButton;
        s.hasParent = parent != nullptr;
        return hook()(s);
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    const int answer = box.exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

void MsgBox::networkError(const QString& httpStatus, QMessageBox::StandardButtons buttons,
                          QMessageBox::StandardButton defaultButton) {
    show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
         QStringLiteral("网络请求错误\n") + httpStatus, buttons, defaultButton);
}
