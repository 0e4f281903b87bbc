// The reject and design-delete step that the album panel, the large view and the
// full-screen view share: whether a photo may go, the questions asked first, the tip
// texts and the tips themselves. The windows decide which photos and when; this file
// is the one place that says what is asked and shown.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>

class Image;
class QDialog;
class QObject;
class QWidget;

namespace DeleteStep {

extern const char* const kRejected;     // "删除成功"
extern const char* const kRefusedUsed;  // "照片已指定制作，无法移至汰片"
extern const char* const kDesignMoved;  // "删除完成"

// The tip after a finished photo was asked to go to 汰片: refused when a product uses
// it, otherwise "删除成功".
QString rejectTipText(const Image& photo);

// Whether the reject tip is the animated tip over the view (TipDialog): only when the
// user's delete effect names one ("1", "2", ...); no value or "0" gives the plain notice.
bool animatedRejectTip();

// The question before finished photos go to 汰片, asked only when the user wants to be
// warned (Config::isDelWarn). True when the move goes on.
bool confirmReject(QWidget* parent);

// Who deletes design photos: the album panel moves its selection (and asks without
// the note), a photo pane moves the one photo it shows.
enum class DesignAsker { AlbumPanel, PhotoPane };
// The question before design photos go to 设计汰片, asked only when the user wants it
// (Config::isDelDesignPrompt). True when the move goes on.
bool confirmDesignDelete(QWidget* parent, DesignAsker asker);

// The text shown when the rejected or rejected-design album has no photo left.
QString allRestoredText(int album);

// Shows a reject tip for `pane`: the animated tip when `animated`, as a child laid
// exactly over `area` (pane coordinates); otherwise the plain notice without a parent,
// at (pane width / 2 - 110, pane height / 2) of the pane on the screen. The tip
// deletes itself when it closes; at its end `onEnd` runs (typically calling a slot of
// `receiver`), while `receiver` exists; nothing runs when either is null.
QDialog* showRejectTip(QWidget* pane, const QRect& area, const QString& text, bool animated,
                       QObject* receiver, std::function<void()> onEnd);

// The notice "删除完成" after design photos were moved, inside `pane` at
// (width / 2 - 110, height / 2); its end runs `onEnd` as above.
QDialog* showDesignDeleted(QWidget* pane, QObject* receiver, std::function<void()> onEnd);

}  // namespace DeleteStep
