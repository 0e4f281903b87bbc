// Small dialogs under a window manager. The frame round a dialog shows its icon, its
// title and the boxes of the window manager; a dialog narrower than they need shows its
// title as "…" (a quantity editor of 125 pixels read "…" where "数量" was meant).
#pragma once

class QDialog;

namespace TitleFit {

// The frame offers only the close box (the dialog asks for no minimize and maximize
// boxes, and a frame that showed them would leave the title less room), and the dialog
// is at least as wide as its title needs beside the icon and that box, now and whenever
// its title changes. A fixed width grows to that; the height stays.
void keepTitleVisible(QDialog* dialog);

// The width a dialog needs for its title in the frame, at the application's font.
int widthForTitle(const QDialog* dialog);

}  // namespace TitleFit
