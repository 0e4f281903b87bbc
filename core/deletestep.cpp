/*
 * Asks before photos are rejected or deleted and shows the tips that follow. The questions return
 * true at once when their setting is off, so a caller can treat "not asked" and "yes" alike. Each
 * tip function makes its dialog, connects the end callback before showing it and returns the
 * dialog without waiting, so whatever must follow the tip belongs in onEnd.
 */
#include "deletestep.h"

#include "config.h"
#include "image.h"
#include "movicedialog.h"
#include "msgbox.h"
#include "ownedwindow.h"
#include "tipdialog.h"

#include <QWidget>

#include <utility>

namespace DeleteStep {

// Plain char literals holding UTF-8 bytes, so each use goes through QString::fromUtf8; Latin-1
// conversion would garble them.
const char* const kRejected = "删除成功";
const char* const kRefusedUsed = "照片已指定制作，无法移至汰片";
const char* const kDesignMoved = "删除完成";

QString rejectTipText(const Image& photo) {
    return QString::fromUtf8(photo.isUsedByProduct() ? kRefusedUsed : kRejected);
}

bool animatedRejectTip() {
    return !Config::sampleDelEffect.isEmpty() && Config::sampleDelEffect != QLatin1String("0");
}

bool confirmReject(QWidget* parent) {
    if (!Config::isDelWarn)
        return true;
    // Yes is the default button; any result other than Yes stops the move.
    return MsgBox::question(parent, QStringLiteral("提示"),
                            QStringLiteral("确定要将选中的照片移至 汰片 吗？"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

bool confirmDesignDelete(QWidget* parent, DesignAsker asker) {
    if (!Config::isDelDesignPrompt)
        return true;
    const QString text = asker == DesignAsker::AlbumPanel
                             ? QStringLiteral("确定要删除吗？")
                             : QStringLiteral("确定要删除吗？\n（注意：删除后无法恢复！）");
    return MsgBox::question(parent, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::Yes) == QMessageBox::Yes;
}

QString allRestoredText(int album) {
    return album == DESIGNDELETED ? QStringLiteral("设计汰片已经全部恢复")
                                  : QStringLiteral("汰片已经全部恢复");
}

namespace {

template <class Tip>
void connectEnd(Tip* tip, QObject* receiver, std::function<void()> onEnd) {
    // The receiver is the connection's context, so Qt drops the callback when it is destroyed.
    if (receiver && onEnd)
        QObject::connect(tip, &Tip::finishTipDailog, receiver, std::move(onEnd));
}

}  // namespace

QDialog* showRejectTip(QWidget* pane, const QRect& area, const QString& text, bool animated,
                       QObject* receiver, std::function<void()> onEnd) {
    if (!animated) {
        // The text travels in a static member shared by all notices, so it is set before the
        // dialog is made.
        MoviceDialog::m_tipText = text;
        auto* notice = OwnedWindow::open(new MoviceDialog(nullptr), pane);
        // A window without a parent is placed in screen coordinates, hence mapToGlobal: a pane of
        // 1000 x 600 gives its point (390, 300).
        notice->move(pane->mapToGlobal(QPoint(pane->width() / 2 - 110, pane->height() / 2)));
        connectEnd(notice, receiver, std::move(onEnd));
        notice->setWindowModality(Qt::ApplicationModal);
        notice->show();
        return notice;
    }
    TipDialog::m_tipText = text;
    auto* tip = new TipDialog(pane);
    // A child of the pane, drawn inside it over exactly the given area.
    tip->setFixedSize(area.size());
    tip->move(area.topLeft());
    tip->setStyleSheet(QStringLiteral("background-color: #80000000"));
    connectEnd(tip, receiver, std::move(onEnd));
    tip->setAttribute(Qt::WA_DeleteOnClose);
    tip->show();
    // Raised after show() to lie above sibling widgets; with the focus, key presses go to the tip
    // and not to the pane.
    tip->raise();
    tip->setFocus();
    tip->startTimer();
    return tip;
}

QDialog* showDesignDeleted(QWidget* pane, QObject* receiver, std::function<void()> onEnd) {
    MoviceDialog::m_tipText = QString::fromUtf8(kDesignMoved);
    auto* notice = new MoviceDialog(pane);
    notice->move(pane->width() / 2 - 110, pane->height() / 2);
    connectEnd(notice, receiver, std::move(onEnd));
    notice->setWindowModality(Qt::ApplicationModal);
    notice->setAttribute(Qt::WA_DeleteOnClose);
    notice->show();
    return notice;
}

}  // namespace DeleteStep
