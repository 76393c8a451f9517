// The player's three dialogs: the about box, the open-URL dialog and the options dialog,
// with the options dialog's file-type registration and shortcuts.
//
// Threads: user-interface thread only.
#pragma once

#include <windows.h>

namespace quorbel {

inline constexpr int kAboutVersion = 220;
inline constexpr UINT_PTR kAboutTimer = 666;
inline constexpr UINT kAboutTimerMs = 20;
inline constexpr char kProjectWebPage[] = "https://quorbel.example.org/";
inline constexpr int kUrlChars = 260;  // the open-URL field keeps 259 characters

inline constexpr char kDialogCaption[] = "Quorbel";
inline constexpr char kRegisteredText[] =
    "Filetypes are registered.\nYou can doubleclick a supported file to run Quorbel.";
inline constexpr char kNotRegisteredText[] = "Filetypes could not be registered.";
inline constexpr char kShortcutsText[] = "An icon for Quorbel has been created in the StartMenu and Desktop.";
inline constexpr char kNoShortcutsText[] = "The shortcuts for Quorbel could not be created.";
inline constexpr char kShortcutName[] = "Quorbel.lnk";

// Modal with no owner: IDM_ABOUT, IDM_ABOUT_BOX, F1 and the verb "About".
void showAboutDialog();
// Modal, owned by the player window: IDM_OPEN_URL.
void showOpenUrlDialog(HWND player);
// Modeless, owned by the player window: IDM_OPTIONS. While one is open it is brought to
// the front instead of a second one being made. Returns the dialog.
HWND showOptionsDialog(HWND player);

// What the options dialog does when its "on top" or "taskbar" box changed; a running
// player's command line does the same.
void applyTaskbarMode(HWND player, int onTaskbar);
void applyOntop(HWND player, int onTop);

// The options dialog's two buttons, also for callers without the dialog. 1 when every
// key or link was written; each shows its confirmation or its failure message.
int registerShellTypes(HWND owner);
int createShortcuts(HWND owner);

// How the dialogs' messages reach the user; the tests record them instead. The standard
// one is a modal message box.
using DialogMessageFn = void (*)(HWND owner, const char* text, const char* caption, UINT icon);
void setDialogMessageFunction(DialogMessageFn show);  // nullptr restores the standard one

// The main loop's list of modeless dialogs; start-up installs it, nothing until then.
struct ModelessDialogHooks {
    void (*join)(HWND dialog);
    void (*leave)(HWND dialog);
};
void setModelessDialogHooks(const ModelessDialogHooks* hooks);  // nullptr: do nothing

// The about box's animation, for the tests.
struct AboutAnimation {
    double angle;
    int speedHundredths;  // the speed in steps of 0.01, so ten steps down reach 0 exactly
};
const AboutAnimation& aboutAnimation();

}  // namespace quorbel
