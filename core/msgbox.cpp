#include "msgbox.h"
#include "logging.h"

#include <QAbstractButton>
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

QString MsgBox::readableText(const QString& text) {
    // Where the text is cut: after kMaxTextLength - 1 characters or before the line break
    // that would start line kMaxLines + 1, whichever comes first.
    int keep = -1;
    int lineBreaks = 0;
    const int scan = qMin(text.size(), kMaxTextLength);
    for (int i = 0; i < scan; ++i) {
        if (text.at(i) == QLatin1Char('\n') && ++lineBreaks == kMaxLines && i + 1 < text.size()) {
            keep = i;
            break;
        }
    }
    if (keep < 0) {
        if (text.size() <= kMaxTextLength)
            return text;
        keep = kMaxTextLength - 1;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;  // never half a character
    }
    return text.left(keep) + QChar(0x2026);
}

std::unique_ptr<QMessageBox> MsgBox::build(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    auto box = std::make_unique<QMessageBox>(icon, title, QString(), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(readableText(text));
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    return box;
}

QMessageBox::StandardButton MsgBox::show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         QMessageBox::StandardButton defaultButton) {
    return withCaptions(parent, icon, title, text, buttons, defaultButton, Captions());
}

QMessageBox::StandardButton MsgBox::withCaptions(QWidget* parent, QMessageBox::Icon icon,
                                                 const QString& title, const QString& text,
                                                 QMessageBox::StandardButtons buttons,
                                                 QMessageBox::StandardButton defaultButton,
                                                 const Captions& captions) {
    const QString shown = readableText(text);
    qCDebug(lcCore).noquote() << "box:" << title << "|" << shown;
    if (hook()) {
        Shown s;
        s.icon = icon;
        s.title = title;
        s.text = shown;
        s.buttons = buttons;
        s.defaultButton = defaultButton;
        s.hasParent = parent != nullptr;
        s.captions = captions;
        return hook()(s);
    }
    const std::unique_ptr<QMessageBox> box = build(parent, icon, title, shown, buttons, defaultButton);
    for (auto it = captions.cbegin(); it != captions.cend(); ++it) {
        if (QAbstractButton* button = box->button(it.key()))
            button->setText(it.value());
    }
    const int answer = box->exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

void MsgBox::networkError(const QString& httpStatus, QMessageBox::StandardButtons buttons,
                          QMessageBox::StandardButton defaultButton) {
    show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
         QStringLiteral("网络请求错误\n") + httpStatus, buttons, defaultButton);
}
