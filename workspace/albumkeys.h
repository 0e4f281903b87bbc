// The album panel's hot keys as a rule: which steps a key press asks for, in the order
// the panel carries them out, given what the panel shows. Widget-free; the keys are
// those of Config::hotKeys.
#pragma once

#include <QVector>

class QKeyEvent;

namespace AlbumKeys {

enum class Step {
    ShowNumbers,         // Shift: the large view shows the photo numbers
    ToggleRejectedSort,  // the rejected album's order changes and the album loads again
    PreviousPhoto,
    NextPhoto,
    AllRestoredTip,      // restore with nothing left to restore: the tip only
    Restore,             // the selected rejected photos go back
    DeleteDesign,        // the selected design photos go to 设计汰片
    RawDeleteRefused,    // raw photos are never deleted by key: the box says so
    Reject,              // the selected finished photos go to 汰片
    SwitchView,
    RawAlbum,
    FinalAlbum,
    RejectedAlbum,
    Produce,
    ReloadThumb,
    DesignAlbum,
    CycleSort,
    ToggleNames,
};

// What the panel shows when the key comes.
struct State {
    int album = 0;                 // the photo store's current album (PHOTOTYPE)
    int pendingAlbum = 0;          // the album last asked for (PHOTOMODEL)
    bool rejectedChecked = false;  // the 汰片 button is checked
    bool listMode = false;         // the icon list is shown
    bool locked = false;           // the order is locked
    bool listEmpty = false;        // the icon list holds no item
};

// The steps of a key press, in order. A key that a step ends (Shift, the rejected
// album's order, a locked order's restore or delete, any key in the design album)
// asks for nothing after it.
QVector<Step> steps(const QKeyEvent* event, const State& state);
// The steps of releasing a key: Shift hides the numbers again.
bool hidesNumbers(const QKeyEvent* event);

}  // namespace AlbumKeys
