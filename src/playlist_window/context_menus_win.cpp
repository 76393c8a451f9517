// The stack and rename menus. The entries keep one order whatever is offered; which are
// offered, and what each does, is the playlist model's (stackMenuEntries, runStackMenuEntry).
#include "playlist_window/context_menus_win.h"

#include "tags/rename.h"

namespace quorbel {

namespace {

struct StackItem {
    StackMenuEntry entry;
    const char* text;
};
// Array order is menu order, so moving a row moves the entry on screen. The entry value doubles as
// the bit tested against the offered mask and as the command id.
constexpr StackItem kStackItems[] = {
    {kStackPlayFromHere, "Play from here"},
    {kStackPlayNow, "Play now"},
    {kStackPlayNext, "Play next"},
    {kStackUnstack, "Unstack"},
    {kStackRepeatAfterThis, "Repeat after this"},
    {kStackStopAfterThis, "Stop after this"},
    {kStackStopAfterThisRepeatOff, "Stop after this (repeat->off)"},
    {kStackQueueAtEnd, "Queue at end"},
    {kStackClear, "Clear stack"},
    {kStackRestackAll, "Restack all"},
};
constexpr uint32_t kStackDefaults = kStackPlayFromHere | kStackPlayNow;
constexpr StackMenuEntry kFirstAfterSeparator = kStackClear;

// TrackPopupMenuEx is declared as returning BOOL, but with TPM_RETURNCMD in the flags the value is
// the chosen command id, hence the cast.
UINT platformTrackMenu(HMENU menu, UINT flags, int x, int y, HWND owner) {
    return static_cast<UINT>(TrackPopupMenuEx(menu, flags, x, y, owner, nullptr));
}
int platformMessageBox(HWND owner, const char* text, const char* caption, UINT type) {
    return MessageBoxA(owner, text, caption, type);
}
constexpr ContextMenuUi kPlatformUi = {.trackMenu = platformTrackMenu, .messageBox = platformMessageBox};
// The pointer is kept and the struct is not copied, so an installed ContextMenuUi must outlive its
// use here.
const ContextMenuUi* gUi = &kPlatformUi;

// The menu is destroyed before the command runs: a command may open a dialog or a box.
UINT choose(UniqueMenu menu, HWND owner, POINT screen) {
    // A menu that could not be created gives 0, the same answer as a dismissed one, so callers
    // need one test for both.
    if (!menu) return 0;
    return gUi->trackMenu(menu.get(), kContextMenuFlags, screen.x, screen.y, owner);
}

}  // namespace

void setContextMenuUi(const ContextMenuUi* ui) {
    gUi = ui ? ui : &kPlatformUi;
}

const ContextMenuUi& contextMenuUi() {
    return *gUi;
}

UniqueMenu buildStackMenu(uint32_t entries) {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return menu;
    for (const StackItem& item : kStackItems) {
        // Tested before the offered mask, so the separator appears even when the entry after it is
        // left out.
        if (item.entry == kFirstAfterSeparator) AppendMenuA(menu.get(), MF_SEPARATOR, 0, nullptr);
        if (!(entries & item.entry)) continue;
        AppendMenuA(menu.get(), MF_STRING, item.entry, item.text);
        // FALSE means the item is named by command id, not by position. A menu has one default at
        // a time, so if both default entries are offered the later row wins.
        if (item.entry & kStackDefaults) SetMenuDefaultItem(menu.get(), item.entry, FALSE);
    }
    return menu;
}

UniqueMenu buildRenameMenu() {
    UniqueMenu menu(CreatePopupMenu());
    if (!menu) return menu;
    // Ids start at 1 because 0 means dismissed; pattern 1 therefore takes text 0.
    for (int pattern = 1; pattern <= kRenamePatterns; ++pattern)
        AppendMenuA(menu.get(), MF_STRING, static_cast<UINT_PTR>(pattern), kRenameMenuTexts[pattern - 1]);
    return menu;
}

void runStackMenu(HWND owner, POINT screen, Playlist* pl, TrackRecord* record, TrackRecord* const* selected,
                  int selectedCount) {
    // The mask is taken once, so the entries shown and the check on the choice below agree. A
    // result of 0 matches no row, and nothing runs.
    uint32_t offered = stackMenuEntries(pl, record);
    UINT chosen = choose(buildStackMenu(offered), owner, screen);
    for (const StackItem& item : kStackItems)
        if (chosen == item.entry && (offered & item.entry))
            runStackMenuEntry(pl, item.entry, record, selected, selectedCount);
}

int runRenameMenu(HWND owner, POINT screen, Playlist* pl, TrackRecord* const* selected, int selectedCount,
                  TagFileSystem& files) {
    UINT pattern = choose(buildRenameMenu(), owner, screen);
    if (pattern < 1 || pattern > static_cast<UINT>(kRenamePatterns)) return 0;
    int failures = 0;
    // A failed rename is counted and the loop goes on, so one locked file does not hold back the
    // rest. The box waits until the loop is over.
    for (int i = 0; i < selectedCount; ++i)
        if (!renameTrack(pl, selected[i], static_cast<int>(pattern), files)) ++failures;
    if (failures) gUi->messageBox(owner, kRenameErrorText, kRenameErrorCaption, MB_OK | MB_ICONINFORMATION);
    return failures;
}

}  // namespace quorbel
