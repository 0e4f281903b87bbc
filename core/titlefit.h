// Small dialogs under a window manager. The frame round a dialog shows its icon, its
// title and the boxes of the window manager; a dialog narrower than they need shows its
// title as "…" (a quantity editor of 125 pixels read "…" where "数量" was meant).
#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace TitleFit {

// The frame offers only the close box (the dialog asks for no minimize and maximize
// boxes, and a frame that showed them would leave the title less room), and the dialog
// is at least as wide as its title needs beside the icon and that box, now and whenever
// its title changes. A fixed width grows to that; the height stays.
void keepTitleVisible(QDialog* dialog);

// The title the frame shows for a window titled title: an empty title shows the
// program's name, and a program with a display name of its own shows it after the
// title ("添加成功 — name"), as Qt's window system layer names the window.
QString shownTitle(const QString& title);

// The width a window needs for its shown title in the frame, in the window-title font
// (bold), with room for the frame's icon and boxes.
int widthForTitle(const QWidget* window);

// Every top-level window of the program that has a title in its frame is at least as wide
// as its title needs (widthForTitle, up to the screen's width) from the moment it is
// shown, and again whenever its title changes: a window narrower than that is widened
// about its centre, and a fixed width grows to it. Windows without a title in a frame
// (frameless tips, pop-ups, tool tips) and maximized or full-screen windows are left as
// they are. Installed once on the application; later calls change nothing.
void fitEveryWindow();

}  // namespace TitleFit
