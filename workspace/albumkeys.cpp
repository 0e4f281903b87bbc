/*
 * Tests the configured keys one after another against a snapshot of the panel and collects the
 * steps that match. Nothing here acts on the panel or keeps state between calls. The tests are
 * separate ifs, not a chain, so a press that matches several settings yields several steps, until
 * one of the early returns cuts the list short.
 */
#include "albumkeys.h"

#include "config.h"
#include "image.h"

#include <QKeyEvent>

namespace AlbumKeys {

namespace {

bool matches(const QKeyEvent* event, HotKeySlot slot) {
    return Config::hotKeys[slot].matches(event);
}

}  // namespace

QVector<Step> steps(const QKeyEvent* event, const State& state) {
    QVector<Step> out;
    if (event->key() == Qt::Key_Shift)
        return {Step::ShowNumbers};
    // Tested before the list keys, so while the button is checked a key shared with Previous or
    // Next asks only for the new order.
    if (state.rejectedChecked && matches(event, HotKeySlot::ToggleRejectedSort))
        return {Step::ToggleRejectedSort};

    if (state.listMode && matches(event, HotKeySlot::Previous))
        out << Step::PreviousPhoto;
    if (state.listMode && matches(event, HotKeySlot::Next))
        out << Step::NextPhoto;

    if (matches(event, HotKeySlot::Restore)) {
        // Returns what is already collected: in list mode, a key set for both Previous and Restore
        // still gives PreviousPhoto here.
        if (state.locked)
            return out;
        if (state.album == UNUSED || state.album == DESIGNDELETED) {
            if (state.listEmpty)
                return out << Step::AllRestoredTip;
            out << Step::Restore;
        }
    }

    // In the design album the panel handles no further keys.
    if (state.album == DESIGN) {
        if (matches(event, HotKeySlot::Delete) && !state.locked)
            out << Step::DeleteDesign;
        return out;
    }

    // The raw refusal is tested before the lock, so it is given for a locked order too, and the
    // keys below are still looked at. In an unlocked order, an album other than SELE adds no step
    // for this key.
    if (matches(event, HotKeySlot::Delete)) {
        // Raw photos are never deleted by key: neither while the raw album is shown nor
        // while a switch to or from it is still loading.
        if (state.pendingAlbum == RawModel || state.album == All)
            out << Step::RawDeleteRefused;
        else if (state.locked)
            return out;
        else if (state.album == SELE)
            out << Step::Reject;
    }

    if (matches(event, HotKeySlot::SwitchView))
        out << Step::SwitchView;
    if (matches(event, HotKeySlot::RawAlbum))
        out << Step::RawAlbum;
    if (matches(event, HotKeySlot::FinalAlbum))
        out << Step::FinalAlbum;
    if (matches(event, HotKeySlot::RejectedAlbum))
        out << Step::RejectedAlbum;
    if (matches(event, HotKeySlot::Produce) && state.album == SELE)
        out << Step::Produce;
    if (matches(event, HotKeySlot::ReloadThumb))
        out << Step::ReloadThumb;
    if (matches(event, HotKeySlot::DesignAlbum))
        out << Step::DesignAlbum;
    if (matches(event, HotKeySlot::CycleSort))
        out << Step::CycleSort;
    if (matches(event, HotKeySlot::ToggleNames))
        out << Step::ToggleNames;
    return out;
}

bool hidesNumbers(const QKeyEvent* event) {
    return event->key() == Qt::Key_Shift;
}

}  // namespace AlbumKeys
