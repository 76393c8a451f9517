// The verbs' environment as the program fills it: the player window's state, drawing and
// dialogs. The playlist window's slots do nothing until that window exists.
#include "playlist_window/verbs_win.h"

#include <windows.h>

#include "engine/mixer_volume.h"
#include "player/dialogs_win.h"
#include "player/player_commands_win.h"
#include "player/player_window_win.h"
#include "playlist/add_files.h"
#include "playlist_window/playlist_window_win.h"
#include "playlist_window/verb_dialogs_win.h"
#include "playlist_window/verbs.h"

namespace quorbel {
namespace {

// Small adapters fit the player's functions to the plain function pointers the verbs call, reading
// window and playback state at call time rather than keeping copies. connectVerbs installs them as
// one table, then gives the player runByName, so control passes from player to verb by name and
// back through the slots.
Playlist* currentPlaylist() { return playerWindow().playlist; }
int currentPlayState() { return playback().playState; }
int currentBuffering() { return playback().streamBuffering; }
void seek(int numerator, int denominator) {
    postToEngine(ENGCMD_SEEK, static_cast<std::uintptr_t>(numerator), denominator);
}
void invalidatePlayer() {
    // Without the check, a null handle would make InvalidateRect repaint every window on the
    // desktop.
    if (HWND w = playerWindow().hwnd) InvalidateRect(w, nullptr, FALSE);
}
// Takes no value, so the volume must be changed before this is called.
void redrawVolume() { placeSlider(kVolumeSlider, volumePercent()); }
void destroyWindow(void* window) { DestroyWindow(static_cast<HWND>(window)); }
int addFiles(int clearFirst) { return addFilesDialog(playerWindow().hwnd, clearFirst); }
int chooseFolder(char* path, int capacity) { return chooseFolderToAdd(playerWindow().hwnd, path, capacity); }

void runByName(const char* verb, void* window) { runVerb(verb, window); }

}  // namespace

void connectVerbs() {
    VerbEnvironment e = standInVerbEnvironment();
    e.playlist = currentPlaylist;
    e.playState = currentPlayState;
    e.streamBuffering = currentBuffering;
    e.postSeek = seek;
    e.invalidatePlayer = invalidatePlayer;
    e.redrawVolume = redrawVolume;
    e.setSystemVolume = setPlayerVolume;
    e.sendEqualiser = sendEqualiser;
    e.destroyWindow = destroyWindow;
    e.addFiles = addFiles;
    e.chooseSavePath = chooseSavePlaylistPath;
    e.chooseFolder = chooseFolder;
    e.addFolder = addFolder;
    e.about = showAboutDialog;
    // Must precede setVerbEnvironment, which copies the table: later changes to e would be lost.
    fillPlaylistWindowVerbs(&e);
    setVerbEnvironment(&e);
    // Static, so its address outlives this call.
    static constexpr PlayerVerbLink kLink{.run = runByName};
    setPlayerVerbLink(&kLink);
}

}  // namespace quorbel
