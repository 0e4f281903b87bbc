/*
 * Shows modal message boxes and returns the standard button chosen. Calls through show and
 * networkError meet in withCaptions, which cuts the text and then either asks the installed hook
 * or runs the box from build with exec. That box is a PlacedBox, which moves itself over its owner
 * when it is shown, since its size is not settled earlier. The hook is the one piece of state,
 * shared by the whole process.
 */
#include "msgbox.h"
#include "logging.h"
#include "titlefit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QLayout>
#include <QScreen>

namespace {
// Created on the first call, so a hook can be set at any point, even during static initialisation.
// It starts empty, which means real boxes.
MsgBox::Hook& hook() {
    static MsgBox::Hook h;
    return h;
}

// A box that opens over the window it belongs to once it knows its own size.
class PlacedBox : public QMessageBox {
public:
    PlacedBox(QMessageBox::Icon icon, const QString& title, QMessageBox::StandardButtons buttons,
              QWidget* parent)
        : QMessageBox(icon, title, QString(), buttons, parent) {}

protected:
    // The base call has to come first: placeOver centres by the box's current size, and an earlier
    // move would use a stale one.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);  // sizes the box to its texts
        MsgBox::placeOver(this, MsgBox::ownerWindow(this));
    }
};
}  // namespace

QWidget* MsgBox::ownerWindow(const QWidget* box) {
    if (const QWidget* parent = box->parentWidget())
        return parent->window();
    // By the time a box is shown it may be the active window itself. Counting it as its own owner
    // would centre it on itself, so that case gives null and the screen is used.
    QWidget* active = QApplication::activeWindow();
    return active != box ? active : nullptr;
}

void MsgBox::placeOver(QWidget* box, const QWidget* owner) {
    if (owner && !owner->isVisible())
        owner = nullptr;
    const QScreen* screen = owner ? owner->screen() : box->screen();
    if (!screen)
        return;
    const QRect room = screen->availableGeometry();
    QRect placed(QPoint(0, 0), box->size());
    // The box is centred first, then pushed back inside the room. QRect::right() is left + width -
    // 1, hence the + 1: in a room 1920 wide starting at 0, a box 400 wide may have its left edge
    // at 1520 at most. For a box wider than the room that limit would be negative, so qMax pins it
    // to the left edge; the top works the same way.
    placed.moveCenter(owner ? owner->geometry().center() : room.center());
    placed.moveLeft(qBound(room.left(), placed.left(), qMax(room.left(), room.right() + 1 - placed.width())));
    placed.moveTop(qBound(room.top(), placed.top(), qMax(room.top(), room.bottom() + 1 - placed.height())));
    box->move(placed.topLeft());
}

int MsgBox::widthForTitle(const QMessageBox* box) {
    return TitleFit::widthForTitle(box);
}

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
        // The count only rises on a line break, as the test for it comes first. The 40th break
        // cuts only if something follows it: 40 lines with a closing break stay whole, while a
        // 41st line is dropped along with the break before it.
        if (text.at(i) == QLatin1Char('\n') && ++lineBreaks == kMaxLines && i + 1 < text.size()) {
            keep = i;
            break;
        }
    }
    if (keep < 0) {
        if (text.size() <= kMaxTextLength)
            return text;
        // One place is left for the "…": of 2001 characters 1999 stay, so the result is 2000 long,
        // or 1999 if a surrogate pair would have been split. A cut text is within both limits, so
        // cutting it again changes nothing.
        keep = kMaxTextLength - 1;
        if (text.at(keep - 1).isHighSurrogate())
            --keep;  // never half a character
    }
    return text.left(keep) + QChar(0x2026);
}

std::unique_ptr<QMessageBox> MsgBox::build(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton) {
    std::unique_ptr<QMessageBox> box = std::make_unique<PlacedBox>(icon, title, buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setText(readableText(text));
    // With NoButton the choice of default is left to QMessageBox.
    if (defaultButton != QMessageBox::NoButton)
        box->setDefaultButton(defaultButton);
    // A message box takes its width from its text; the frame would cut a longer title
    // to "…". The button row spans the box, so a row as wide as the title needs makes
    // the box that wide, whenever the box sizes itself again.
    if (auto* row = box->findChild<QDialogButtonBox*>()) {
        // The row lies inside the layout's margins, so they come off the width wanted for the
        // whole box: 600 with margins of 11 on each side gives a row of 578. The width is capped
        // at the screen's first, so a very long title can't push the box beyond it.
        const QMargins margins = box->layout() ? box->layout()->contentsMargins() : QMargins();
        int wanted = widthForTitle(box.get());
        if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
            wanted = qMin(wanted, screen->availableGeometry().width());
        row->setMinimumWidth(wanted - margins.left() - margins.right());
    }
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
    // Cut before the log line and the hook, so both get the same text as a real box. build cuts
    // once more, without effect here, because it can also be called directly.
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
        // A caption for a button that is not among the offered ones finds no button and is
        // skipped.
        if (QAbstractButton* button = box->button(it.key()))
            button->setText(it.value());
    }
    // exec returns the value of the standard button clicked, and build adds no other kind, so the
    // cast holds for a box with new captions too.
    const int answer = box->exec();
    return static_cast<QMessageBox::StandardButton>(answer);
}

void MsgBox::networkError(const QString& httpStatus, QMessageBox::StandardButtons buttons,
                          QMessageBox::StandardButton defaultButton) {
    show(nullptr, QMessageBox::Information, QStringLiteral("警告"),
         QStringLiteral("网络请求错误\n") + httpStatus, buttons, defaultButton);
}
