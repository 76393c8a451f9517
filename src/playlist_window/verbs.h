// The verb table: the 27 named user commands that playlist skins bind to buttons and that
// the player's buttons, keys, menu and hot keys run. Each verb is one function that both
// answers to its name and performs its action. Portable: what a verb needs of windows,
// dialogs and the engine comes through VerbEnvironment, which the program installs.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>

#include "playlist/playlist.h"

namespace quorbel {

inline constexpr int kVerbPerform = 0;  // parameter: a window or none
inline constexpr int kVerbAsk = 1;      // parameter: a VerbQuery

using VerbFunction = void (*)(int event, void* parameter);

// Filled by the caller with found = 0; a verb whose name matches (ignoring case) sets 1.
struct VerbQuery {
    const char* name;
    int found;
};

inline constexpr int kVerbCount = 27;
// The verbs in their fixed order, then an empty entry.
extern const VerbFunction kVerbTable[kVerbCount + 1];

// The verb answering to name, or nullptr.
VerbFunction findVerb(const char* name);

// Runs the named verb with a window (or none); an unknown name does nothing.
void runVerb(const char* name, void* window);

// What the verbs reach outside the playlist model. Every slot of the stand-in does
// nothing (or answers "stopped", "no", "cancelled").
struct VerbEnvironment {
    Playlist* (*playlist)();  // none before start-up created it or after shutdown destroyed it
    // The player's view of playback.
    int (*playState)();        // STATE_PAUSED, STATE_PLAYING or STATE_STOPPED
    int (*streamBuffering)();  // 1 while an HTTP stream buffers
    // The one engine command the playlist's link cannot post.
    void (*postSeek)(int numerator, int denominator);
    // The player window.
    void (*invalidatePlayer)();  // the switches repaint
    void (*redrawVolume)();      // the volume slider at volumePercent
    void (*setSystemVolume)(int volume);
    void (*sendEqualiser)();
    void (*destroyWindow)(void* window);
    // Dialogs. addFiles: the add-files dialog; 1 when files were chosen (and, with
    // clearFirst, the list was cleared before they were added).
    int (*addFiles)(int clearFirst);
    // The save-playlist dialog: 1 on OK with the path and the chosen filter (1 M3U, 2 PLS).
    int (*chooseSavePath)(char* path, int capacity, int* filter);
    // The folder dialog: 1 on OK with the folder.
    int (*chooseFolder)(char* path, int capacity);
    void (*addFolder)(Playlist* playlist, const char* folder);
    void (*about)();
    void (*toggleFindDialog)();
    // The playlist window.
    void (*showPlaylistWindow)(int show);
    void (*clearSelected)();
    void (*moveSelected)(int by);  // -1 up, +1 down
    void (*minimisePlaylistWindow)();
    void (*toggleMaximisePlaylistWindow)();
};

const VerbEnvironment& verbEnvironment();
// Copies the table; null restores the stand-in.
void setVerbEnvironment(const VerbEnvironment* environment);
// The stand-in, for callers that fill in only some slots.
const VerbEnvironment& standInVerbEnvironment();

// Pause and resume, as the pause button, the verb "Pause" and the pause keys do: post
// ENGCMD_PLAY when paused, ENGCMD_PAUSE when playing, and nothing while stopped.
void togglePause();

// The position slider's length in pixels: its height when vertical, else its width.
int positionSliderLength();

// The extension a saved playlist gets when the typed name has none that the writer
// knows: the chosen filter's. Returns 0 when the name would not fit capacity.
int withPlaylistExtension(char* path, int capacity, int filter);

}  // namespace quorbel
