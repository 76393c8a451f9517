// The 27 verbs in table order, findVerb and the stand-in environment.
#include "playlist_window/verbs.h"

#include <cstdio>
#include <cstring>

#include "base/settings.h"
#include "base/text_codepage.h"
#include "base/settings_values.h"
#include "base/text.h"
#include "engine/engine.h"
#include "engine/mixer_volume.h"
#include "player/player_link.h"
#include "player/skin.h"
#include "playlist/playlist_files.h"

namespace quorbel {
namespace {

// --- the stand-in -----------------------------------------------------------------------

Playlist* standNoPlaylist() { return nullptr; }
int standStopped() { return STATE_STOPPED; }
int standNo() { return 0; }
void standSeek(int, int) {}
void standNothing() {}
void standVolume(int) {}
void standWindow(void*) {}
int standNoFiles(int) { return 0; }
int standNoSavePath(char*, int, int*) { return 0; }
int standNoFolder(char*, int) { return 0; }
void standAddFolder(Playlist*, const char*) {}
void standShow(int) {}
void standMove(int) {}

// Each slot is filled, since the verbs call slots without testing them for null. The answers also
// stop a verb early: addFiles gives 0, so "OpenFile" does not go on to play, and the two choosers
// give 0 as if cancelled.
constexpr VerbEnvironment kStandIn{
    .playlist = standNoPlaylist,
    .playState = standStopped,
    .streamBuffering = standNo,
    .postSeek = standSeek,
    .invalidatePlayer = standNothing,
    .redrawVolume = standNothing,
    .setSystemVolume = standVolume,
    .sendEqualiser = standNothing,
    .destroyWindow = standWindow,
    .addFiles = standNoFiles,
    .chooseSavePath = standNoSavePath,
    .chooseFolder = standNoFolder,
    .addFolder = standAddFolder,
    .about = standNothing,
    .toggleFindDialog = standNothing,
    .showPlaylistWindow = standShow,
    .clearSelected = standNothing,
    .moveSelected = standMove,
    .minimisePlaylistWindow = standNothing,
    .toggleMaximisePlaylistWindow = standNothing,
};

VerbEnvironment gEnvironment = kStandIn;

const VerbEnvironment& env() { return gEnvironment; }

// Event 1 answers the name; true when the verb should go on to perform (event 0).
bool performs(int event, void* parameter, const char* name) {
    // Asking returns false even on a match, so a lookup never performs the action. A mismatch
    // leaves found as it was, which is why the caller must start it at 0.
    if (event == kVerbAsk) {
        auto* query = static_cast<VerbQuery*>(parameter);
        if (query && query->name && sameNoCase(query->name, name)) query->found = 1;
        return false;
    }
    // An event other than the two known ones does nothing.
    return event == kVerbPerform;
}

// The link to the engine hangs on the playlist, so without a playlist the command is dropped.
void postToEngine(uint32_t command) {
    Playlist* pl = env().playlist();
    if (pl) pl->engine->post(pl->engine->engine, command);
}

// The clamped value is stored first because redrawVolume takes no argument and draws the slider at
// volumePercent. The system then gets the stored value, not the requested one.
void setVolume(int volume) {
    volumePercent() = clampVolume(volume);
    env().redrawVolume();
    env().setSystemVolume(volumePercent());
}

// Position steps are slider pixels. A skin without a position slider has length 0, and a
// seek by a denominator of 0 would divide by zero in the decoders: no seek then.
void skipBy(int step) {
    if (env().streamBuffering() == 1) return;
    const int length = positionSliderLength();
    if (length <= 0) return;
    // With a length of 200 and the slider at 1, a step of -3 gives -2, which is clamped to 0 and
    // posted as a seek to 0 of 200.
    int position = playerWindowLink().scaledPosition() + step;
    position = position < 0 ? 0 : (position > length ? length : position);
    playerWindowLink().setScaledPosition(position);
    env().postSeek(position, length);
}

// --- the verbs, in table order ------------------------------------------------------------

void verbTogglePlaylistWindow(int event, void* parameter) {
    if (!performs(event, parameter, "TogglePlaylistWindow")) return;
    // The setting is flipped first and then passed on, so the window is shown or hidden to match
    // the new value.
    settings().ShowPlaylist = settings().ShowPlaylist ? 0 : 1;
    env().showPlaylistWindow(settings().ShowPlaylist);
}

void verbToggleRepeat(int event, void* parameter) {
    if (!performs(event, parameter, "ToggleRepeat")) return;
    settings().Repeat = settings().Repeat ? 0 : 1;
    env().invalidatePlayer();
}

void verbToggleShuffle(int event, void* parameter) {
    if (!performs(event, parameter, "ToggleShuffle")) return;
    // With a playlist the switch goes through the playlist's own function; without one only the
    // setting can change.
    if (env().playlist()) {
        toggleShuffle(env().playlist());
    } else {
        settings().Shuffle = settings().Shuffle ? 0 : 1;
    }
    env().invalidatePlayer();
}

void verbToggleEqualiser(int event, void* parameter) {
    if (!performs(event, parameter, "ToggleEqualiser")) return;
    // sendEqualiser is given no value, so the switch is flipped before the call.
    settings().Active = settings().Active ? 0 : 1;
    env().sendEqualiser();
    env().invalidatePlayer();
}

void verbToggleFindDialog(int event, void* parameter) {
    if (!performs(event, parameter, "ToggleFindDialog")) return;
    env().toggleFindDialog();
}

void verbPlaylistClearSelected(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistClearSelected")) return;
    env().clearSelected();
}

void verbPlaylistClearAll(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistClearAll")) return;
    if (env().playlist()) clearPlaylist(env().playlist());
}

void verbPlay(int event, void* parameter) {
    if (!performs(event, parameter, "Play")) return;
    // Only the paused state resumes. Stopped and playing both go to playCommand, which needs a
    // playlist.
    if (env().playState() == STATE_PAUSED) {
        postToEngine(ENGCMD_PLAY);  // resume
    } else if (env().playlist()) {
        playCommand(env().playlist());
    }
}

void verbStop(int event, void* parameter) {
    if (!performs(event, parameter, "Stop")) return;
    postToEngine(ENGCMD_STOP);
}

void verbPause(int event, void* parameter) {
    if (!performs(event, parameter, "Pause")) return;
    togglePause();
}

void verbNextTrack(int event, void* parameter) {
    if (!performs(event, parameter, "NextTrack")) return;
    if (env().playlist()) nextTrackCommand(env().playlist());
}

void verbPrevTrack(int event, void* parameter) {
    if (!performs(event, parameter, "PrevTrack")) return;
    if (env().playlist()) previousTrackCommand(env().playlist());
}

void verbSkipForwards(int event, void* parameter) {
    if (!performs(event, parameter, "SkipForwards")) return;
    // The step is one slider pixel, so its duration depends on skin and track: on a 250-pixel
    // slider and a 500-second track it is 2 seconds, and the 3 pixels of "SkipBackwards" are 6.
    skipBy(1);
}

void verbSkipBackwards(int event, void* parameter) {
    if (!performs(event, parameter, "SkipBackwards")) return;
    skipBy(-3);
}

void verbVolumeUp(int event, void* parameter) {
    if (!performs(event, parameter, "VolumeUp")) return;
    setVolume(volumePercent() + 1);
}

void verbVolumeDown(int event, void* parameter) {
    if (!performs(event, parameter, "VolumeDown")) return;
    setVolume(volumePercent() - 1);
}

void verbOpenFile(int event, void* parameter) {
    if (!performs(event, parameter, "OpenFile")) return;
    // The argument 1 clears the list before the chosen files go in. When the dialog is cancelled
    // the second test is not reached and playback is left alone.
    if (env().addFiles(1) && env().playlist()) playCommand(env().playlist());
}

void verbAddFile(int event, void* parameter) {
    if (!performs(event, parameter, "AddFile")) return;
    // The 0 keeps the present list, and playback is not started.
    env().addFiles(0);
}

void verbAbout(int event, void* parameter) {
    if (!performs(event, parameter, "About")) return;
    env().about();
}

void verbExit(int event, void* parameter) {
    if (!performs(event, parameter, "Exit")) return;
    // The window to destroy is the one handed to runVerb; without one nothing happens.
    if (parameter) env().destroyWindow(parameter);
}

void verbSavePlaylist(int event, void* parameter) {
    if (!performs(event, parameter, "SavePlaylist")) return;
    char path[kPathBytes] = "";
    // Starting at 1 makes ".m3u" the extension if the chooser leaves the filter unset.
    int filter = 1;
    if (!env().chooseSavePath(path, kPathBytes, &filter) || !env().playlist()) return;
    // The dialog hands back a typed name unchanged whatever the filter, and the writer
    // writes only ".m3u", ".m3u8" and ".pls" files: give the name the filter's extension.
    if (!withPlaylistExtension(path, kPathBytes, filter)) return;
    writePlaylistFile(env().playlist(), path);
}

void verbPlaylistShuffle(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistShuffle")) return;
    if (env().playlist()) reshuffle(env().playlist(), 1);
}

void verbPlaylistOffsetUp(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistOffsetUp")) return;
    env().moveSelected(-1);
}

void verbPlaylistOffsetDown(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistOffsetDown")) return;
    env().moveSelected(1);
}

void verbAddDirectory(int event, void* parameter) {
    if (!performs(event, parameter, "AddDirectory")) return;
    Playlist* pl = env().playlist();
    char folder[kPathBytes] = "";
    // The playlist is tested first, so no dialog opens when there is nothing to add to. An empty
    // folder name counts as cancelled.
    if (!pl || !env().chooseFolder(folder, kPathBytes) || !folder[0]) return;
    // Remembered so that the folder browser and the save dialog open here next time.
    copyTextCut(settings().Directory, kPathBytes, folder);
    // Must be paired with the endUpdate below; do not return between the two.
    pl->view->beginUpdate(pl->view->view);
    pl->readNextInForeground = 1;
    env().addFolder(pl, folder);
    pl->view->endUpdate(pl->view->view);
    // The worker still holds the folder's tracks: shuffle once they are back, as drops do.
    if (settings().Shuffle && !pl->worker->queueShuffle(pl->worker->worker)) reshuffle(pl, 1);
}

void verbPlaylistMinimise(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistMinimise")) return;
    env().minimisePlaylistWindow();
}

void verbPlaylistMaximise(int event, void* parameter) {
    if (!performs(event, parameter, "PlaylistMaximise")) return;
    env().toggleMaximisePlaylistWindow();
}

}  // namespace

// The empty last entry ends findVerb's loop. A new verb needs kVerbCount raised with it, or the
// initialisers no longer fit the array.
const VerbFunction kVerbTable[kVerbCount + 1] = {
    verbTogglePlaylistWindow, verbToggleRepeat,       verbToggleShuffle,     verbToggleEqualiser,
    verbToggleFindDialog,     verbPlaylistClearSelected, verbPlaylistClearAll, verbPlay,
    verbStop,                 verbPause,              verbNextTrack,         verbPrevTrack,
    verbSkipForwards,         verbSkipBackwards,      verbVolumeUp,          verbVolumeDown,
    verbOpenFile,             verbAddFile,            verbAbout,             verbExit,
    verbSavePlaylist,         verbPlaylistShuffle,    verbPlaylistOffsetUp,  verbPlaylistOffsetDown,
    verbAddDirectory,         verbPlaylistMinimise,   verbPlaylistMaximise,  nullptr,
};

// Names live only inside the verbs, so each is asked in turn until one answers. "play" is matched
// by the eighth entry, verbPlay, after seven have left found at 0.
VerbFunction findVerb(const char* name) {
    if (!name) return nullptr;
    VerbQuery query{name, 0};
    for (const VerbFunction* verb = kVerbTable; *verb; ++verb) {
        (*verb)(kVerbAsk, &query);
        if (query.found == 1) return *verb;
    }
    return nullptr;
}

// Of the verbs, only "Exit" uses the window when performing; the others ignore it.
void runVerb(const char* name, void* window) {
    if (VerbFunction verb = findVerb(name)) verb(kVerbPerform, window);
}

// Refers to the live table, so a reference kept by the caller shows later changes.
const VerbEnvironment& verbEnvironment() { return gEnvironment; }
// The caller's table may go away afterwards, but its functions must stay callable. Start a partial
// table from standInVerbEnvironment, because a null slot would be called unchecked.
void setVerbEnvironment(const VerbEnvironment* environment) { gEnvironment = environment ? *environment : kStandIn; }
const VerbEnvironment& standInVerbEnvironment() { return kStandIn; }

// A param of 1 marks a vertical slider: 10 wide and 120 high then gives 120, otherwise 10. The
// result is the denominator of the seeks in skipBy.
int positionSliderLength() {
    const SkinElement& slider = playerSkin().elements[kPositionSlider];
    return slider.param == 1 ? slider.height : slider.width;
}

void togglePause() {
    // While stopped the engine would still answer "paused", and Play would then only post a
    // resume that nothing loaded can follow: the toggle does nothing then.
    const int state = env().playState();
    if (state == STATE_STOPPED) return;
    // The state was read once, so the stopped test and this choice agree.
    postToEngine(state == STATE_PAUSED ? ENGCMD_PLAY : ENGCMD_PAUSE);
}

// A known extension wins over the filter: "a.pls" stays as it is under filter 1 and 1 is returned.
// An unknown one is kept and added to, so "mix.txt" under filter 2 becomes "mix.txt.pls".
int withPlaylistExtension(char* path, int capacity, int filter) {
    if (playlistType(path) != kNotPlaylist) return 1;
    const char* extension = filter == 2 ? ".pls" : filter == 3 ? ".m3u8" : ".m3u";
    const size_t length = std::strlen(path);
    // The 1 is for the terminator. With filter 3 and a capacity of 10, "list" needs 4 + 5 + 1 = 10
    // and fits; "lists" needs 11, so 0 is returned with path unchanged.
    if (length + std::strlen(extension) + 1 > static_cast<size_t>(capacity)) return 0;
    std::memcpy(path + length, extension, std::strlen(extension) + 1);
    return 1;
}

}  // namespace quorbel
