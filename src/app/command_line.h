// The command line: options ("-" off, "+" on) first, then files, folders, playlists and
// URLs. The same two passes run on the program's own arguments at start-up and, in a
// running instance, on the arguments a second start handed over. Portable: what the
// options and files act on beyond the settings record comes through CommandLineHost.
//
// Threads: user-interface thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"

namespace quorbel {

inline constexpr char kHelpCaption[] = "Quorbel command line options";
inline constexpr uint32_t kHandOffWindowMs = 1000;  // hand-offs this close together append
// An argument this long could only be used cut short, and a cut path can name another
// file or folder: it is skipped.
inline constexpr int kArgumentChars = 259;
inline constexpr char kDefaultSkinValue[] = "default";

// The player commands the button options press.
inline constexpr int kCommandPlay = 40010;
inline constexpr int kCommandStop = 40011;
inline constexpr int kCommandPause = 40012;
inline constexpr int kCommandNext = 40014;
inline constexpr int kCommandPrevious = 40015;

enum PathKind { kPathMissing = 0, kPathFile = 1, kPathFolder = 2 };

// What the two passes act on. Start-up installs the program's own; tests record calls.
struct CommandLineHost {
    void* context;
    // First pass.
    void (*pressButton)(void* context, int command);  // one of the kCommand* ids
    void (*showPlaylistWindow)(void* context, int show);  // only when that window exists
    void (*setMinimized)(void* context, int minimized);    // the first show command
    // endsProgram: there is no running instance, so the program ends after its start-up.
    void (*showHelp)(void* context, int endsProgram);
    void (*exitNow)(void* context);                        // the quit message, nothing saved
    void (*setSkinPath)(void* context, const char* path);  // the player skin to load
    uint32_t (*tickCount)(void* context);                  // milliseconds since system start
    // Second pass.
    int (*pathKind)(void* context, const char* path);      // PathKind
    int (*takesExtension)(void* context, const char* path);  // addFile's extension test
    void (*clearList)(void* context);
    void (*addFolder)(void* context, const char* path);  // with its own update bracket and shuffle
    void (*addPath)(void* context, const char* pathOrUrl);  // readPlaylistFile
    const char* (*programFolder)(void* context);  // with its trailing backslash
    // A command line handed over by another start: a copy is kept and the host woken. Each is
// taken in by takeInHandOffs: options, then files; playback from the play order when
// something was added and addMode is 0.
void receiveHandOff(int count, const char* const* texts);
// Takes in the waiting hand-offs in order; nothing before startUpDone.
void takeInHandOffs(void* ownWindow);
// The program's own files are in the list: from now on hand-offs are taken in. Counts as a
// hand-off itself, so that a burst of starts from the shell appends.
void startUpDone(void* ownWindow);

// The hand-off's sender: a relative "-skin" value as a full path (current folder).
    std::string (*fullPath)(void* context, const char* path);
    // Hand-off reception.
    void (*playFromOrder)(void* context);  // setActive(pickFromOrder()), playActive(1)
    // The options of a running player's command line are in the settings record: apply
    // what changed since `before` at once, as its menu or options dialog would (skinGiven:
    // "-skin"/"+skin" was among them), before the files come.
    void (*optionsHandedOver)(void* context, const Settings& before, int skinGiven);
    void (*afterHandOff)(void* context);   // drawButtons, and the equaliser to the engine again
    // A hand-off is waiting: have takeInHandOffs run soon, from the thread's own loop, so
    // that the sender's message returns at once (even while this side shows a box).
    void (*wake)(void* context);
};

// The shell's own state (start-up resets it).
struct CommandLineState {
    int addMode = 0;            // file arguments append instead of replacing the list
    uint32_t lastHandOff = 0;   // tick count of the last command line taken in
    // Hand-offs wait until the program's own start-up has put its files in the list, so
    // that its first file argument cannot clear what they added.
    int ready = 0;
    std::vector<std::vector<std::string>> waiting;
    int skinGiven = 0;  // the last options named a skin ("-skin FILE", "+skin")
};

void setCommandLineHost(const CommandLineHost* host);  // null restores the do-nothing host
const CommandLineHost& commandLineHost();
CommandLineState& commandLineState();

// 1 for an argument that is an option ("-name" or "+name").
int isOption(const char* arg);
// 1 for "-skin", which takes the following argument as its value.
int takesValue(const char* arg);
// 1 for http://, https:// and ftp:// (ignoring case): used as they are, never as a path.
int isUrlArgument(const char* text);

// The first pass: every option after the program path. runningWindow is the window of the
// instance the options act on, or null during the program's own start-up. Returns 1.
int applyOptions(int count, const char* const* args, void* runningWindow);

// A file argument made ready to add: quotes dropped, the program's folder in front of a
// relative path. Empty when the argument is to be skipped (too long, empty, too long
// once joined). URLs come back as they are.
std::string cleanFileArgument(const char* arg, const char* programFolder);

// The second pass; 1 when at least one argument was added. An argument counts (and
// clears the list first, unless addMode) only when it can add something: a folder, a
// playlist, a URL, or a path with an extension addFile takes.
int addFileArguments(int count, const char* const* args);

// A command line handed over by another start: a copy is kept and the host woken. Each is
// taken in by takeInHandOffs: options, then files; playback from the play order when
// something was added and addMode is 0.
void receiveHandOff(int count, const char* const* texts);
// Takes in the waiting hand-offs in order; nothing before startUpDone.
void takeInHandOffs(void* ownWindow);
// The program's own files are in the list: from now on hand-offs are taken in. Counts as a
// hand-off itself, so that a burst of starts from the shell appends.
void startUpDone(void* ownWindow);

// The hand-off's sender: its relative file arguments joined to its own program folder and
// a relative "-skin" value made full, since the receiver resolves against its own.
std::vector<std::string> absoluteArguments(int count, const char* const* args);

}  // namespace quorbel
