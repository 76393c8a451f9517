// Start-up of the player in its fixed order, the single-instance hand-off, the main loop
// and the cleanup after it.
#include "app/startup.h"

#include <commctrl.h>
#include <mmsystem.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/later_rooms_win.h"
#include "app/remembered_playlist.h"
#include "app/settings_file.h"
#include "app/shell_win.h"
#include "app/skin_list.h"
#include "base/hand_off.h"
#include "base/modeless_dialogs_win.h"
#include "base/settings.h"
#include "base/win_handle.h"
#include "engine/engine.h"
#include "engine/mixer_volume.h"
#include "engine/mixer_win.h"
#include "output/bounded_call_win.h"
#include "output/dsound_win.h"
#include "output/wav_writer_win.h"
#include "player/dialogs_win.h"
#include "player/player_commands_win.h"
#include "player/player_link.h"
#include "player/player_window_win.h"
#include "player/skin.h"
#include "player/skin_list.h"
#include "player/skin_loader.h"
#include "playlist/add_files.h"
#include "playlist/playlist_files.h"
#include "playlist/playlist_win.h"
#include "playlist/playlist_worker_win.h"
#include "playlist_window/interface_window_win.h"
#include "playlist_window/verbs_win.h"
#include "resources/resource_ids.h"
#include "tags/tag_file.h"

namespace quorbel {

namespace {

static_assert(kCommandPlay == IDM_PLAY && kCommandStop == IDM_STOP && kCommandPause == IDM_PAUSE &&
              kCommandNext == IDM_NEXT && kCommandPrevious == IDM_PREVIOUS);

// Messages of the shell's notes window.
inline constexpr UINT kTakeInHandOffs = WM_APP + 1;
inline constexpr UINT kStartPlayback = WM_APP + 2;
// If the remembered last song never becomes active (the worker dropped it), playback
// starts from the order after this long anyway.
inline constexpr UINT_PTR kAutoplayTimer = 1;
inline constexpr UINT kAutoplayFallbackMs = 10000;

// The user32 functions that may be missing (step 24); kept for the windows that use them.
struct OptionalUser32 {
    FARPROC getMonitorInfo = nullptr;
    FARPROC monitorFromWindow = nullptr;
    FARPROC trackMouseEvent = nullptr;
};
OptionalUser32 gUser32;

// What the program's own start-up still has to do once the list has its tracks.
struct StartState {
    std::vector<int> buttons;           // button options, pressed after step 30
    const TrackRecord* lastSong = nullptr;  // the worker was asked to make this active
    std::string lastSongPath;          // or to make the record of this path active
    int autoplayWaiting = 0;            // playback waits for lastSong
    int autoplayAfterLoad = 0;          // Autoplay waits for the remembered list's first track
};
StartState gStart;

HIMAGELIST gImageList = nullptr;

// The active track's path for the WAV writer, which asks on the engine thread.
CRITICAL_SECTION gActivePathLock;
char gActivePath[kPathBytes] = "";

void copyActivePath(char* path, uint32_t capacity) {
    if (!path || !capacity) return;
    EnterCriticalSection(&gActivePathLock);
    std::snprintf(path, capacity, "%s", gActivePath);
    LeaveCriticalSection(&gActivePathLock);
}

// A folder or the remembered list may still be on its way from the worker: playing waits
// for their first tracks, which a load on this thread would have added by now.
void startPlayingFromOrder() {
    Playlist* pl = shell().playlist;
    if (!pl) return;
    playWhenLoaded(pl);
}

bool isAwaitedLastSong(const TrackRecord* active) {
    if (!active) return false;
    if (active == gStart.lastSong) return true;
    return !gStart.lastSongPath.empty() && isLastSong(active->path, gStart.lastSongPath.c_str());
}

// Files given on a command line start playing; with shuffle on, from a shuffled order
// (2: no track is kept first or kept from being first), as the list would play after them.
void startPlayingGivenFiles() {
    Playlist* pl = shell().playlist;
    if (pl && settings().Shuffle) reshuffle(pl, 2);
    startPlayingFromOrder();
}

// --- the playlist's view: the player's title and switches; the list view comes later ---

void viewNothing(void*) {}
int32_t viewAppendRow(void*, TrackRecord*) { return -1; }
void viewRemoveRow(void*, int32_t) {}
void viewRemoveRows(void*, const int32_t*, int32_t) {}
void viewRefill(void*, const Playlist*) {}

void viewTitleChanged(void* view, const TrackRecord* active) {
    EnterCriticalSection(&gActivePathLock);
    std::snprintf(gActivePath, sizeof gActivePath, "%s", active && active->path ? active->path : "");
    LeaveCriticalSection(&gActivePathLock);
    playerTitleChanged(view, active);
    // The remembered last song has arrived from the worker: now autoplay may start.
    if (gStart.autoplayWaiting && isAwaitedLastSong(active)) {
        gStart.autoplayWaiting = 0;
        PostMessageA(shell().notes, kStartPlayback, 0, 0);
    }
}

const PlaylistView kShellView = {
    .view = nullptr,
    .beginUpdate = viewNothing,
    .endUpdate = viewNothing,
    .appendRow = viewAppendRow,
    .removeRow = viewRemoveRow,
    .removeRows = viewRemoveRows,
    .clearRows = viewNothing,
    .refill = viewRefill,
    .redraw = viewNothing,
    .titleChanged = viewTitleChanged,
    .playerRedraw = playerRedraw,
};

// The worker as the playlist sees it, with the last-song request noted on its way.
PlaylistWorker gRealWorker{};
int workerRead(void* w, TrackRecord* r, int32_t g) { return gRealWorker.queueRead(w, r, g); }
void workerActivate(void* w, TrackRecord* r, int32_t g) {
    gStart.lastSong = r;
    gRealWorker.queueActivate(w, r, g);
}
int workerShuffle(void* w) { return gRealWorker.queueShuffle(w); }
void workerStop(void* w) { gRealWorker.stop(w); }
PlaylistWorker gNotingWorker{};

void wrapWorker(Playlist* pl) {
    gRealWorker = *pl->worker;
    gNotingWorker = {
        .worker = gRealWorker.worker,
        .queueRead = workerRead,
        .queueActivate = workerActivate,
        .queueShuffle = workerShuffle,
        .stop = workerStop,
        .queueLoad = gRealWorker.queueLoad,
        .queueTagReads = gRealWorker.queueTagReads,
    };
    setPlaylistWorker(pl, &gNotingWorker);
}

// --- the command line's host ----------------------------------------------------------

std::string helpText() {
    HRSRC found = FindResourceA(shell().instance, MAKEINTRESOURCEA(IDR_HELP_TEXT), "TEXT");
    HGLOBAL loaded = found ? LoadResource(shell().instance, found) : nullptr;
    const char* bytes = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    if (!bytes) return {};
    return std::string(bytes, SizeofResource(shell().instance, found));
}

void hostPressButton(void*, int command) {
    if (shell().running && shell().player)
        SendMessageA(shell().player, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    else
        gStart.buttons.push_back(command);  // there is no engine yet
}
void hostShowPlaylistWindow(void*, int show) { showPlaylistWindowByOption(show); }
void hostSetMinimized(void*, int minimized) {
    if (!shell().running) shell().minimizedOption = minimized;
}
void hostShowHelp(void*, int endsProgram) {
    const std::string text = helpText();
    MessageBoxA(shell().running ? shell().player : nullptr, text.c_str(), kHelpCaption, MB_OK);
    if (endsProgram) shell().quitAfterStartUp = 1;
}
void hostExitNow(void*) {
    // During start-up the quit must wait for the main loop: a box's loop would take it.
    if (shell().running)
        PostQuitMessage(0);
    else
        shell().quitAfterStartUp = 1;
}
void hostSetSkinPath(void*, const char* path) { setCurrentSkinPath(path); }
uint32_t hostTickCount(void*) { return GetTickCount(); }
int hostPathKind(void*, const char* path) {
    const DWORD a = GetFileAttributesA(path);
    if (a == INVALID_FILE_ATTRIBUTES) return kPathMissing;
    return (a & FILE_ATTRIBUTE_DIRECTORY) ? kPathFolder : kPathFile;
}
int hostTakesExtension(void*, const char* path) {
    const Playlist* pl = shell().playlist;
    return pl && pl->engine->isSupported(pl->engine->engine, path);
}
void hostClearList(void*) {
    if (shell().playlist) clearPlaylist(shell().playlist);
}
// A folder gets the update bracket and the shuffle request that addFolder leaves to its
// callers.
void hostAddFolder(void*, const char* path) {
    Playlist* pl = shell().playlist;
    if (!pl) return;
    pl->readNextInForeground = 1;
    pl->view->beginUpdate(pl->view->view);
    addFolder(pl, path);
    pl->view->endUpdate(pl->view->view);
    if (settings().Shuffle && !pl->worker->queueShuffle(pl->worker->worker)) reshuffle(pl, 1);
}
void hostAddPath(void*, const char* path) {
    Playlist* pl = shell().playlist;
    if (!pl) return;
    // Each file's record is read at once, so that a shuffle before the first play sees them all.
    pl->readNextInForeground = 1;
    readPlaylistFile(pl, path);
}
const char* hostProgramFolder(void*) { return shell().programFolder; }
std::string hostFullPath(void*, const char* path) {
    char full[kPathBytes];
    const DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return n && n < sizeof full ? std::string(full) : std::string(path);
}
void hostPlayFromOrder(void*) { startPlayingGivenFiles(); }
// Why a track could not be played, in the playlist window's status line until a later
// try plays it (or another text takes the line). The engine's reasons: a stream's
// (input/http_stream.h: 3 is a stream that holds no audio, the others a connection that
// failed) or a local file's.
constexpr char kStatusIndicatorName[] = "status";
constexpr char kFileNotFoundText[] = "File not found";
constexpr char kNotSupportedText[] = "Not a supported format";
constexpr char kNoConnectionText[] = "Could not connect";
constexpr int kStreamNotAudioReason = 3;

const char* playFailureText(int failure) {
    if (failure == kOpenFileNotFound) return kFileNotFoundText;
    if (failure == kOpenNotSupported || failure == kStreamNotAudioReason) return kNotSupportedText;
    return kNoConnectionText;
}

void showPlayResult(int failure) {
    if (failure != 0) {
        setIndicatorText(kStatusIndicatorName, playFailureText(failure));
        return;
    }
    const char* shown = indicatorText(kStatusIndicatorName);
    for (const char* text : {kFileNotFoundText, kNotSupportedText, kNoConnectionText})
        if (shown && std::strcmp(shown, text) == 0) setIndicatorText(kStatusIndicatorName, nullptr);
}

// What a running player does with options handed over, each as its menu or the options
// dialog would do it: the settings record already holds the new values.
void hostOptionsHandedOver(void*, const Settings& before, int skinGiven) {
    const Settings& now = settings();
    HWND player = shell().player;
    Playlist* pl = shell().playlist;
    if (now.Ontop != before.Ontop) applyOntop(player, now.Ontop);
    if (now.TaskBar != before.TaskBar) applyTaskbarMode(player, now.TaskBar);
    if (now.Outputmode != before.Outputmode) postToEngine(ENGCMD_SWITCH_OUTPUT, 0, 0);
    if (!before.Fileonce && now.Fileonce && pl) removeDuplicates(pl);
    if (now.Shuffle != before.Shuffle && pl) {
        if (now.Shuffle) reshuffle(pl, 1);
        else restackAll(pl);
    }
    if (skinGiven && player) {
        SkinSelection& skin = skinSelection();
        skin.nextSkinIsDefault = now.UseDefault ? 1 : 0;
        SendMessageA(player, WM_COMMAND, IDM_SWITCH_SKIN, 0);
    }
}
void hostAfterHandOff(void*) {
    drawButtons();
    sendEqualiser();
}
void hostWake(void*) {
    if (shell().notes) PostMessageA(shell().notes, kTakeInHandOffs, 0, 0);
}

const CommandLineHost kShellHost = {
    .context = nullptr,
    .pressButton = hostPressButton,
    .showPlaylistWindow = hostShowPlaylistWindow,
    .setMinimized = hostSetMinimized,
    .showHelp = hostShowHelp,
    .exitNow = hostExitNow,
    .setSkinPath = hostSetSkinPath,
    .tickCount = hostTickCount,
    .pathKind = hostPathKind,
    .takesExtension = hostTakesExtension,
    .clearList = hostClearList,
    .addFolder = hostAddFolder,
    .addPath = hostAddPath,
    .programFolder = hostProgramFolder,
    .fullPath = hostFullPath,
    .playFromOrder = hostPlayFromOrder,
    .optionsHandedOver = hostOptionsHandedOver,
    .afterHandOff = hostAfterHandOff,
    .wake = hostWake,
};

// --- what the player window hands up: hand-offs, the destroy handler's steps, timer 666 --

// 0 once the quit came without the destroy handler ("exitnow", help at a first start):
// the window still goes, and with it the worker and the engine, but nothing is saved.
int gSaveAtExit = 1;

void appReceiveHandOff(uintptr_t count, const void* block, size_t size) { takeHandOffBlock(count, block, size); }
void appSaveRememberedPlaylist() {
    if (gSaveAtExit) saveRememberedList();
}
void appSaveSettings() {
    if (gSaveAtExit) saveSettings();
}
void appDestroyPlaylist() {
    destroyPlaylist(shell().playlist);
    shell().playlist = nullptr;
}
void appDestroyEngine() {
    destroyEngine(shell().engine);
    shell().engine = nullptr;
}

void appOptionsDialog(HWND player) { showOptionsDialog(player); }

const PlayerAppLink kAppLink = {
    .receiveHandOff = appReceiveHandOff,
    .saveRememberedPlaylist = appSaveRememberedPlaylist,
    .destroyPlaylistWindow = destroyPlaylistWindowAtShutdown,
    .saveSettings = appSaveSettings,
    .destroyPlaylist = appDestroyPlaylist,
    .destroyEngine = appDestroyEngine,
    .freeIndicatorTexts = freeIndicatorTexts,
    .trayTick = trayIconTick,
    .openUrlDialog = showOpenUrlDialog,
    .optionsDialog = appOptionsDialog,
    .skinScaleChanged = rescalePlaylistWindowForScale,
};

// The options dialog is modeless: it joins the list the main loop offers messages to.
const ModelessDialogHooks kModelessHooks = {.join = joinModelessDialogs, .leave = leaveModelessDialogs};

// --- the shell's notes window -----------------------------------------------------------

LRESULT CALLBACK notesProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case kTakeInHandOffs:
        takeInHandOffs(shell().player);
        return 0;
    case kStartPlayback:
        KillTimer(window, kAutoplayTimer);
        gStart.autoplayWaiting = 0;
        startPlayingFromOrder();
        return 0;
    case WM_TIMER:
        if (wParam == kAutoplayTimer) PostMessageA(window, kStartPlayback, 0, 0);
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND createNotesWindow(HINSTANCE instance) {
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = notesProc;
    wc.hInstance = instance;
    wc.lpszClassName = kShellNotesClass;
    RegisterClassExA(&wc);
    return CreateWindowExA(0, kShellNotesClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
}

// --- single instance --------------------------------------------------------------------

void findProgramFolder(char (&out)[kPathBytes]) {
    char exe[kPathBytes];
    const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
    out[0] = '\0';
    if (!n || n >= sizeof exe) return;
    char* slash = std::strrchr(exe, '\\');
    if (slash) slash[1] = '\0';
    std::snprintf(out, sizeof out, "%s", slash ? exe : "");
}

bool emptyCommandLine(const char* commandLine) {
    if (!commandLine) return true;
    while (*commandLine == ' ' || *commandLine == '\t') ++commandLine;
    return *commandLine == '\0';
}

// A window whose process has already ended (a killed instance, not yet cleaned up) is no
// running instance: handing over to it would lose the command line.
bool ownerRuns(HWND window) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    UniqueProcess owner(process ? OpenProcess(SYNCHRONIZE, FALSE, process) : nullptr);
    return owner && WaitForSingleObject(owner.get(), 0) == WAIT_TIMEOUT;
}

// The running instance's window. It comes only at that instance's step 15, so a start
// in between waits for it. Null when it did not come in time, or when the lock became
// ours because the other instance ended meanwhile (*ours is then set).
HWND waitForRunningWindow(HANDLE mutex, bool* ours) {
    *ours = false;
    const DWORD start = GetTickCount();
    for (;;) {
        HWND w = FindWindowA(kPlayerClassName, nullptr);
        if (w && ownerRuns(w)) return w;
        if (mutex) {
            const DWORD got = WaitForSingleObject(mutex, 0);
            if (got == WAIT_OBJECT_0 || got == WAIT_ABANDONED) {
                *ours = true;
                return nullptr;
            }
        }
        if (GetTickCount() - start >= kWindowWaitMs) return nullptr;
        Sleep(kWindowPollMs);
    }
}

// Sends the arguments, made absolute here, where they are meant. A plain send would wait
// as long as the other side takes; it takes the texts at once (a box it shows meanwhile
// still answers), so only a hung instance runs into the time-out.
bool handOver(HWND target, int argc, char** argv) {
    const std::vector<std::string> args = absoluteArguments(argc, argv);
    std::vector<const char*> texts;
    for (const std::string& a : args) texts.push_back(a.c_str());
    std::string bytes = encodeHandOff(static_cast<int>(texts.size()), texts.data());
    COPYDATASTRUCT data{};
    data.dwData = static_cast<ULONG_PTR>(texts.size());
    data.cbData = static_cast<DWORD>(bytes.size());
    data.lpData = bytes.data();
    DWORD_PTR result = 0;
    return SendMessageTimeoutA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                               kHandOffTimeoutMs, &result) != 0;
}

// --- start-up steps ---------------------------------------------------------------------

void loadImageList(HINSTANCE instance) {
    gImageList = ImageList_LoadImageA(instance, MAKEINTRESOURCEA(IDB_IMAGE_LIST), kImageListWidth, 0,
                                      kImageListKey, IMAGE_BITMAP, LR_CREATEDIBSECTION);
}

bool asksMinimised(int showCommand) {
    return showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE;
}

// "-minimized" as the first show command: minimised with a taskbar button, else hidden.
void applyMinimizedOption(Shell& s) {
    if (s.minimizedOption == 1) s.showCommand = settings().TaskBar ? SW_MINIMIZE : SW_HIDE;
    if (s.minimizedOption == 0) s.showCommand = SW_SHOWNORMAL;
}

void holdForTests() {
    char value[16];
    const DWORD n = GetEnvironmentVariableA(kHoldVariable, value, sizeof value);
    if (n && n < sizeof value) Sleep(static_cast<DWORD>(std::strtoul(value, nullptr, 10)));
}

std::string rememberedListPath() { return std::string(shell().programFolder) + kRememberedPlaylistName; }

bool pathExists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

// Step 29.
void chooseInitialList(Playlist* pl, int added) {
    const int addMode = commandLineState().addMode;
    const Settings& s = settings();
    if (added && addMode != 1) return;
    if (s.Rememberpls == 1 && (trackCount(pl) == 0 || addMode == 1)) {
        pl->readNextInForeground = 1;
        pl->findLastSong = 1;
        gStart.lastSongPath = s.RememberLastSong;
        loadRememberedPlaylist(pl, rememberedListPath().c_str(), defaultTagFiles(), pathExists);
    } else if (s.RememberLastSong[0]) {
        pl->readNextInForeground = 1;
        addFile(pl, s.RememberLastSong, nullptr);
    }
}

// Step 30. Autoplay of a remembered list waits until its last song is active, so that
// the title and the sound agree; files from the command line play at once.
void startPlaybackIfAsked(Playlist* pl, int added) {
    if (added) {
        startPlayingGivenFiles();
        return;
    }
    if (!settings().Autoplay) return;
    if (pl->loadsOut) {
        gStart.autoplayAfterLoad = 1;  // decided when the list's first track is in
        return;
    }
    if (gStart.lastSong && pl->active != gStart.lastSong) {
        gStart.autoplayWaiting = 1;
        SetTimer(shell().notes, kAutoplayTimer, kAutoplayFallbackMs, nullptr);
        return;
    }
    startPlayingFromOrder();
}

// The button options ("-play", "-stop", ...) press once the list they are meant for is in:
// a remembered list or a folder still on its way from the worker takes them when it arrives.
void pressStartButtons() {
    for (int command : gStart.buttons) PostMessageA(shell().player, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    gStart.buttons.clear();
}

// The remembered list's first track is in: Autoplay plays it, or waits for the last song
// when that is still to come, as it would have after a load on this thread.
void remembered(void*, int lastSongToCome) {
    Playlist* pl = shell().playlist;
    if (pl && !pl->loadsOut) pressStartButtons();
    if (!gStart.autoplayAfterLoad) return;
    gStart.autoplayAfterLoad = 0;
    if (lastSongToCome) {
        gStart.autoplayWaiting = 1;
        SetTimer(shell().notes, kAutoplayTimer, kAutoplayFallbackMs, nullptr);
        return;
    }
    startPlayingFromOrder();
}

// The quit came without the destroy handler ("exitnow", help at a first start): nothing
// is saved, but the worker and the engine must not outlive the entry point, so the
// window goes now with its destroy steps, their saving switched off.
void stopWithoutSaving(Shell& s) {
    gSaveAtExit = 0;
    if (s.player && IsWindow(s.player)) DestroyWindow(s.player);
    appDestroyPlaylist();
    appDestroyEngine();
    playerWindow().engine = nullptr;
    playerWindow().playlist = nullptr;
}

// Main loop: the worker's results come to their own notes window, which this loop only
// dispatches, so nested loops (menus, boxes) cannot drop them. The wide calls carry a typed
// character whole: fetched as ANSI, one outside ASCII would reach the edit fields as '?'
// under the UTF-8 code page, while the windows themselves still see ANSI messages.
int runMainLoop() {
    MSG m;
    for (;;) {
        const BOOL got = GetMessageW(&m, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(m.wParam);
        if (got == -1) return 0;
        if (isModelessDialogMessage(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// After the loop, in this order: menus, tray icon, device contexts and GDI objects, the
// image list, the playlist skin, the interface window class.
void cleanUp() {
    destroyPlayerMenu();
    destroyTrayIconAtExit();
    if (gImageList) ImageList_Destroy(gImageList);
    gImageList = nullptr;
    releasePlaylistSkinAtExit();
    unregisterInterfaceClassAtExit();
    if (shell().notes) DestroyWindow(shell().notes);
    shell().notes = nullptr;
    setCommandLineHost(nullptr);
    DeleteCriticalSection(&gActivePathLock);
}

}  // namespace

Shell& shell() {
    static Shell s;
    return s;
}

BOOL takeHandOffBlock(uint64_t count, const void* bytes, size_t size) {
    const char* texts[kHandOffMaxTexts];
    const int n = decodeHandOff(count, bytes, size, texts);
    receiveHandOff(n, texts);
    return TRUE;
}

void saveRememberedList() {
    const Shell& s = shell();
    if (settings().Rememberpls != 1 || !s.playlist) return;
    saveRememberedPlaylist(s.playlist, rememberedListPath().c_str(), defaultTagFiles());
}

int runQuorbel(HINSTANCE instance, const char* commandLine, int showCommand) {
    // 1. Without a wave output device there is nothing to play on.
    if (waveOutGetNumDevs() == 0) {
        MessageBoxA(nullptr, kNoAudioDevicesText, kAppCaption, MB_OK | MB_ICONERROR);
        return kExitStartupFailure;
    }
    Shell& s = shell();
    s.instance = instance;
    s.showCommand = showCommand;
    findProgramFolder(s.programFolder);
    InitializeCriticalSection(&gActivePathLock);
    setCommandLineHost(&kShellHost);
    const int argc = __argc;
    char** argv = __argv;

    // 2.
    loadSettings();

    // 3. One instance: hand the command line to the running one.
    HANDLE mutex = CreateMutexA(nullptr, TRUE, kInstanceMutexName);
    const DWORD mutexError = GetLastError();
    HWND running = nullptr;
    if (mutexError == ERROR_ALREADY_EXISTS || (!mutex && mutexError == ERROR_ACCESS_DENIED)) {
        bool ours = false;
        running = waitForRunningWindow(mutex, &ours);
        if (!running && !ours) {
            if (settings().AllowMultipleInstances != 1) return kExitHandOffFailed;
        } else if (running) {
            bool handed = true;
            if (emptyCommandLine(commandLine)) {
                ShowWindowAsync(running, SW_RESTORE);
                SetForegroundWindow(running);
            } else {
                handed = handOver(running, argc, argv);
            }
            if (settings().AllowMultipleInstances != 1) return handed ? 0 : kExitHandOffFailed;
        }
    }

    // 4.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // 5.
    commandLineState() = CommandLineState{};
    // Before the window exists: a second start may hand over as soon as it finds it.
    gSaveAtExit = 1;
    setPlayerAppLink(&kAppLink);
    setModelessDialogHooks(&kModelessHooks);
    gStart = StartState{};
    s.notes = createNotesWindow(instance);
    // 6.
    Playlist* pl = createPlaylist();
    s.playlist = pl;
    setPlaylistView(pl, &kShellView);
    startPlaylistWorker(pl);
    wrapWorker(pl);
    pl->onLoaded = remembered;
    // 7.
    loadPlaylistSkinAtStartUp();
    // 8.
    loadPlayerMenu(instance);
    loadImageList(instance);
    // 9.
    if (!settings().TaskBar && asksMinimised(s.showCommand)) s.showCommand = SW_HIDE;
    // 10.
    applyOptions(argc, argv, running);
    applyMinimizedOption(s);
    // 11 and 13.
    if (!startPlayerSkin()) {
        destroyPlaylist(pl);
        s.playlist = nullptr;
        return kExitStartupFailure;
    }
    // 12.
    playback().playState = STATE_STOPPED;
    playerWindowLink().setScaledPosition(0);
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // 14.
    if (!registerPlayerClass(instance)) {
        destroyPlaylist(pl);
        s.playlist = nullptr;
        return kExitStartupFailure;
    }
    // 15.
    holdForTests();
    HWND window = createPlayerWindow(instance, settings().WindowX, settings().WindowY);
    // 16.
    if (window) {
        HICON icon = LoadIconA(instance, MAKEINTRESOURCEA(IDI_QUORBEL));
        SendMessageA(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
        SendMessageA(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
    }
    // 17.
    if (window) registerHotKeys(window);
    // 18.
    if (!window) {
        destroyPlaylist(pl);
        s.playlist = nullptr;
        return kExitStartupFailure;
    }
    s.player = window;
    // 19.
    if (settings().TaskBar) {
        SetWindowLongPtrA(window, GWL_EXSTYLE, GetWindowLongPtrA(window, GWL_EXSTYLE) & ~WS_EX_TOOLWINDOW);
        SetWindowLongPtrA(window, GWL_STYLE, GetWindowLongPtrA(window, GWL_STYLE) | WS_SYSMENU);
    }
    // 20.
    playerWindow().playlist = pl;
    preparePlayerDrawing(window);
    setDirectSoundWindow(window);
    setPlaylistMessageOwner(window);
    setPlayResultHook(showPlayResult);
    setWavWriterPathSource(copyActivePath);
    s.engine = createEngine(window);
    connectPlaylistEngine(pl, s.engine);
    playerWindow().engine = s.engine;
    if (s.engine) volumePercent() = getSystemVolume(s.engine->mixer);
    connectVerbs();
    // 21.
    applyPlayerShape(window);
    ShowWindow(window, s.showCommand);
    // 22.
    setTrayTipHook(trayIconTip);
    createTrayIconAtStartUp(window);
    // 23.
    postEngineCommand(s.engine, ENGCMD_SET_POSITION_RANGE, static_cast<uintptr_t>(sliderLength(playerSkin().elements[kPositionSlider])), 0);
    // 24.
    if (HMODULE user32 = GetModuleHandleA("user32.dll")) {
        gUser32.getMonitorInfo = GetProcAddress(user32, "GetMonitorInfoA");
        gUser32.monitorFromWindow = GetProcAddress(user32, "MonitorFromWindow");
        gUser32.trackMouseEvent = GetProcAddress(user32, "TrackMouseEvent");
    }
    // 25.
    if (registerInterfaceClassAtStartUp()) createPlaylistWindowAtStartUp(window);
    // 26.
    SetWindowPos(window, settings().Ontop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    sendEqualiser();
    // 27.
    playback().playState = STATE_STOPPED;
    playback().streamBuffering = 0;
    // 28.
    const int added = addFileArguments(argc, argv);
    // 29.
    chooseInitialList(pl, added);
    // 30.
    startPlaybackIfAsked(pl, added);
    s.running = 1;
    if (!pl->loadsOut) pressStartButtons();
    // 31.
    createPlayerTooltips(window);
    startUpDone(window);
    if (s.quitAfterStartUp) PostQuitMessage(0);

    // 32.
    const int code = runMainLoop();
    // The window still there: the quit came without its destroy handler.
    if (s.player && IsWindow(s.player)) stopWithoutSaving(s);
    s.player = nullptr;
    cleanUp();
    waitForBoundedCalls();
    if (mutex) CloseHandle(mutex);
    return code;
}

}  // namespace quorbel
