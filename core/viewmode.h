// The view modes of the photo panes (g_viewMode 0 to 5): the name the window title
// and the view menu show, whether the 1000-pixel copy is shown at once, and which
// picture is loaded after it. The large view, the full-screen view and the window
// title all read this one table.
#pragma once

#include <QString>

class Image;

namespace ViewModes {

// The picture a mode loads in the background.
enum Background { NoBackground = 0, MediumCopy = 1, OriginalFile = 2 };

struct Mode {
    QString name;     // "缩略图+原图" ...; empty for a value outside 0 to 5
    bool thumbFirst;  // the 1000-pixel copy is shown at once
    int background;   // Background loaded after it
};

// The row of a mode; a value outside 0 to 5 still shows the 1000-pixel copy.
Mode of(int mode);
// The mode of a name ("只原图" gives 1); -1 for a name that is none.
int fromName(const QString& name);
// The file the mode's background picture is read from; "" for none.
QString backgroundPath(const Image& photo, int background);
// The window title for a mode: the program's name, with the mode's name in brackets.
QString windowTitle(int mode);

}  // namespace ViewModes
