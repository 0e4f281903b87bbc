// The full-screen view. Its window is built on top of this declaration; the picture
// jobs read the open flag.
#pragma once

class FullScreenView {
public:
    // True while a full-screen view is open; false at start. Set and cleared by the view
    // on the GUI thread and read only there: a picture job made for the full-screen view
    // checks it when its result is delivered, so a closed view gets nothing.
    static bool m_isOpen;
};
