// Every message box of the client goes through here, always as plain text, so a
// text from the web service or a file name never renders as HTML. Tests install a
// hook that answers instead of a real modal box and records what would have shown.
#pragma once

#include <QMap>
#include <QMessageBox>
#include <QString>

#include <functional>
#include <memory>

class MsgBox {
public:
    struct Shown {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
        bool hasParent = false;
        // Captions that replace the standard texts of some buttons ("确定同步" on Yes).
        QMap<QMessageBox::StandardButton, QString> captions;
    };
    using Captions = QMap<QMessageBox::StandardButton, QString>;
    using Hook = std::function<QMessageBox::StandardButton(const Shown&)>;

    static QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                            const QString& text,
                                            QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                            QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    static QMessageBox::StandardButton information(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
        return show(parent, QMessageBox::Information, title, text, buttons, defaultButton);
    }
    static QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                               QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
        return show(parent, QMessageBox::Warning, title, text, buttons, defaultButton);
    }
    static QMessageBox::StandardButton question(
        QWidget* parent, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) {
        return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
    }

    // A box whose buttons carry captions of their own; the answer is the standard button
    // behind the caption clicked (the escape button, No when offered, on a closed box).
    static QMessageBox::StandardButton withCaptions(QWidget* parent, QMessageBox::Icon icon,
                                                    const QString& title, const QString& text,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton,
                                                    const Captions& captions);

    // The network-error box shared by every request: "警告", "网络请求错误\n" + the HTTP
    // status (empty when no HTTP answer came), without a parent.
    static void networkError(const QString& httpStatus,
                             QMessageBox::StandardButtons buttons = QMessageBox::Yes,
                             QMessageBox::StandardButton defaultButton = QMessageBox::Yes);

    // The longest text a box shows, in characters and in lines; a longer one (a
    // service's "message" can be any size) is cut, ending in "…", so the box fits on
    // the screen and comes up at once.
    static constexpr int kMaxTextLength = 2000;
    static constexpr int kMaxLines = 40;
    static QString readableText(const QString& text);

    // The box that show() runs, built and not yet shown: wide enough for its title and,
    // when shown, centred over the window it belongs to.
    static std::unique_ptr<QMessageBox> build(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                              const QString& text, QMessageBox::StandardButtons buttons,
                                              QMessageBox::StandardButton defaultButton);

    // The window a box belongs to: its parent's window or, for a box without a parent,
    // the active window (none when there is none).
    static QWidget* ownerWindow(const QWidget* box);
    // Moves a box of its final size so that it opens centred over the owner's window and
    // within the owner's screen; without a visible owner, centred on the screen.
    static void placeOver(QWidget* box, const QWidget* owner);
    // The width a box needs so that the frame shows its whole title.
    static int widthForTitle(const QMessageBox* box);

    // Tests only: answer boxes through the hook instead of showing them (null restores).
    static void setHook(Hook hook);
};
