// The option table and the two passes over a command line.
#include "app/command_line.h"

#include <cstddef>
#include <cstring>

#include "base/settings.h"
#include "base/text_codepage.h"
#include "base/text.h"
#include "base/url.h"

namespace quorbel {
namespace {

// Options that set one field of the settings record to 0 ("-") or 1 ("+").
struct SwitchOption {
    const char* name;
    int Settings::*field;
};
// The option loop in applyOptions takes the first name that matches, ignoring case. The pointer to
// member lets that one loop set any of these ints, so a plain on/off option needs only a row here:
// "+shuffle" stores 1 in Shuffle, "-shuffle" stores 0.
constexpr SwitchOption kSwitches[] = {
    {"top", &Settings::Ontop},
    {"exit", &Settings::Autoexit},
    {"icon", &Settings::RotateIcon},
    {"scroll", &Settings::Scrolltitle},
    {"time", &Settings::Remaining},
    {"tag", &Settings::ReadID3tag},
    {"easy", &Settings::Easymove},
    {"playlist", &Settings::Rememberpls},
    {"played", &Settings::rememberLastPlayed},
    {"eq", &Settings::Active},
    {"shuffle", &Settings::Shuffle},
    {"repeat", &Settings::Repeat},
    {"autoplay", &Settings::Autoplay},
    {"output", &Settings::Outputmode},  // wave mapper or DirectSound; never the file writer
    {"showplaylist", &Settings::ShowPlaylist},
    {"fileonce", &Settings::Fileonce},
    {"taskbar", &Settings::TaskBar},
    {"multipleinstances", &Settings::AllowMultipleInstances},
};

// The sign plays no part for these: "-play" and "+play" send the same command.
struct ButtonOption {
    const char* name;
    int command;
};
constexpr ButtonOption kButtons[] = {
    {"play", kCommandPlay}, {"pause", kCommandPause}, {"stop", kCommandStop},
    {"next", kCommandNext}, {"prev", kCommandPrevious},
};

// Do-nothing hooks, so that the code below can call through the host without testing for null.
// With them no path exists and no extension is taken, so addFileArguments lets only URLs through.
void noButton(void*, int) {}
void noPlaylistWindow(void*, int) {}
void noMinimized(void*, int) {}
void noHelp(void*, int) {}
void noExit(void*) {}
void noSkinPath(void*, const char*) {}
uint32_t noTicks(void*) { return 0; }
int noPath(void*, const char*) { return kPathMissing; }
int noExtension(void*, const char*) { return 0; }
void noClear(void*) {}
void noAdd(void*, const char*) {}
const char* noFolder(void*) { return ""; }
std::string samePath(void*, const char* path) { return path; }
void noPlay(void*) {}
void noOptions(void*, const Settings&, int) {}

constexpr CommandLineHost kNoHost = {
    .context = nullptr,
    .pressButton = noButton,
    .showPlaylistWindow = noPlaylistWindow,
    .setMinimized = noMinimized,
    .showHelp = noHelp,
    .exitNow = noExit,
    .setSkinPath = noSkinPath,
    .tickCount = noTicks,
    .pathKind = noPath,
    .takesExtension = noExtension,
    .clearList = noClear,
    .addFolder = noAdd,
    .addPath = noAdd,
    .programFolder = noFolder,
    .fullPath = samePath,
    .playFromOrder = noPlay,
    .optionsHandedOver = noOptions,
    .afterHandOff = noPlay,
    .wake = noPlay,
};

// Never null, because setCommandLineHost puts kNoHost in place of a null. Only the pointer is
// kept, so the host object has to outlive its use here.
const CommandLineHost* gHost = &kNoHost;
// Shared by both passes and the hand-off queue: addMode set while options are applied decides
// later whether addFileArguments clears the list.
CommandLineState gState;

// "help", "h" and any name beginning with "?".
bool isHelp(const char* name) { return sameNoCase(name, "help") || sameNoCase(name, "h") || name[0] == '?'; }

bool hasRoot(const std::string& path) {
    // compare from position 0 is valid even on an empty text, which simply comes out unequal.
    return (path.size() >= 2 && path[1] == ':') || path.compare(0, 2, "\\\\") == 0;
}

// Quotes the C runtime left in place: the first, and the last only when there is one.
std::string unquoted(const char* arg) {
    std::string text(arg);
    if (!text.empty() && text[0] == '"') {
        text.erase(0, 1);
        // The second empty test matters for an argument that is a single quote: after the erase
        // there is no last character to look at. A closing quote without an opening one stays.
        if (!text.empty() && text.back() == '"') text.pop_back();
    }
    return text;
}

// Whether an existing path can put anything in the list: folders, playlists and tracks do;
// a skin file or notes.txt does not, and must not clear the list as if it had.
bool canAdd(const CommandLineHost& host, const std::string& path, int kind) {
    if (kind == kPathFolder) return true;
    if (kind != kPathFile) return false;
    const char* extension = fileExtension(path.c_str());
    // Playlists are accepted here without asking the host, whose takesExtension is asked about all
    // other files.
    if (sameNoCase(extension, ".m3u") || sameNoCase(extension, ".m3u8") || sameNoCase(extension, ".pls")) return true;
    return host.takesExtension(host.context, path.c_str()) != 0;
}

}  // namespace

void setCommandLineHost(const CommandLineHost* host) { gHost = host ? host : &kNoHost; }
const CommandLineHost& commandLineHost() { return *gHost; }
CommandLineState& commandLineState() { return gState; }

int isOption(const char* arg) { return arg && (arg[0] == '-' || arg[0] == '+'); }
// Only "-skin" is followed by a value; "+skin" stands alone. applyOptions steps over the value by
// the same rule, and the two must agree, or a skin path would be added to the list as a file.
int takesValue(const char* arg) { return arg && arg[0] == '-' && sameNoCase(arg + 1, "skin"); }

int isUrlArgument(const char* text) { return text && urlRootLength(text) != 0; }

// First pass: acts on options in the order given and skips files. Index 0 is not looked at. It has
// to run before addFileArguments, which reads the addMode set here.
int applyOptions(int count, const char* const* args, void* runningWindow) {
    const CommandLineHost& host = commandLineHost();
    CommandLineState& state = commandLineState();
    Settings& s = settings();
    for (int i = 1; i < count; ++i) {
        const char* arg = args[i];
        if (!isOption(arg)) continue;
        const int on = arg[0] == '+';
        const char* name = arg + 1;
        if (sameNoCase(name, "add")) {
            state.addMode = 1;
            continue;
        }
        // "add" holds for the rest of its command line (the help text promises that it
        // does not clear the list); hand-offs close together append as well.
        if (host.tickCount(host.context) - state.lastHandOff < kHandOffWindowMs) state.addMode = 1;

        bool known = false;
        for (const SwitchOption& option : kSwitches) {
            if (!sameNoCase(name, option.name)) continue;
            s.*option.field = on;
            // The list window follows at once, besides the stored setting.
            if (option.field == &Settings::ShowPlaylist) host.showPlaylistWindow(host.context, on);
            known = true;
            break;
        }
        if (known) continue;
        for (const ButtonOption& button : kButtons) {
            if (!sameNoCase(name, button.name)) continue;
            host.pressButton(host.context, button.command);
            known = true;
            break;
        }
        if (known) continue;
        if (sameNoCase(name, "skin")) {
            // Set for either sign, with or without a value; takeInHandOff clears it beforehand and
            // passes it to optionsHandedOver.
            commandLineState().skinGiven = 1;
            if (on) {
                s.UseDefault = 1;
            } else if (i + 1 < count) {
                // Stepping i here consumes the value, so one that begins with "-" is not read as
                // an option on the next turn.
                const char* value = args[++i];
                if (sameNoCase(value, kDefaultSkinValue)) {
                    s.UseDefault = 1;
                } else {
                    host.setSkinPath(host.context, value);
                    s.UseDefault = 0;
                }
            } else {
                // "-skin" as the last argument turns the default skin off and leaves the skin path
                // alone.
                s.UseDefault = 0;
            }
        } else if (sameNoCase(name, "minimized")) {
            host.setMinimized(host.context, !on);
        } else if (isHelp(name)) {
            host.showHelp(host.context, runningWindow == nullptr);
        } else if (sameNoCase(name, "exitnow")) {
            host.exitNow(host.context);
        }
        // Anything else is unknown and ignored.
    }
    return 1;
}

// Gives an empty text for anything unusable, which callers skip or leave as typed. Length is
// checked twice, since adding the folder can push a short argument past the path limit; a URL
// returns before that second check. The folder is joined as it stands, so it must bring its own
// separator: "C:\prog\" and "a.mp3" give "C:\prog\a.mp3".
std::string cleanFileArgument(const char* arg, const char* programFolder) {
    if (!arg || pathChars(arg) >= static_cast<size_t>(kArgumentChars)) return {};
    std::string text = unquoted(arg);
    if (text.empty()) return {};
    if (isUrlArgument(text.c_str())) return text;
    if (!hasRoot(text)) text = std::string(programFolder ? programFolder : "") + text;
    if (pathChars(text.data(), text.size()) >= static_cast<size_t>(kPathChars)) return {};
    return text;
}

// Second pass: adds files, folders and URLs. The result is 1 if anything was added, not a count.
int addFileArguments(int count, const char* const* args) {
    const CommandLineHost& host = commandLineHost();
    const char* folder = host.programFolder(host.context);
    int added = 0;
    for (int i = 1; i < count; ++i) {
        if (isOption(args[i])) {
            if (takesValue(args[i])) ++i;  // the skin, not a file
            continue;
        }
        std::string path = cleanFileArgument(args[i], folder);
        if (path.empty()) continue;
        const bool url = isUrlArgument(path.c_str());
        // A URL is never looked up on disk; counting it as a file sends it to addPath.
        const int kind = url ? kPathFile : host.pathKind(host.context, path.c_str());
        if (!url && !canAdd(host, path, kind)) continue;
        // Clearing waits for the first argument that can be added, so a line of options or
        // unusable files leaves the list as it was. After that, added keeps it from being cleared
        // again.
        if (!commandLineState().addMode && !added) host.clearList(host.context);
        added = 1;
        if (kind == kPathFolder)
            host.addFolder(host.context, path.c_str());
        else
            host.addPath(host.context, path.c_str());
    }
    return added;
}

namespace {

void takeInHandOff(int count, const char* const* texts, void* ownWindow) {
    const CommandLineHost& host = commandLineHost();
    CommandLineState& state = commandLineState();
    // The shell opens several selected files as one start each, a fraction of a second
    // apart: each appends to the last instead of replacing it.
    if (host.tickCount(host.context) - state.lastHandOff < kHandOffWindowMs) state.addMode = 1;
    // A copy, because applyOptions changes the live record and the host is given the state before
    // it.
    const Settings before = settings();
    state.skinGiven = 0;
    applyOptions(count, texts, ownWindow);
    host.optionsHandedOver(host.context, before, state.skinGiven);
    // Playback starts only when the list was replaced; appended files do not interrupt.
    if (addFileArguments(count, texts) && !state.addMode) host.playFromOrder(host.context);
    host.afterHandOff(host.context);
    state.addMode = 0;
    // Timed at the end, so time spent taking this line in does not count against the window for
    // the next.
    state.lastHandOff = host.tickCount(host.context);
}

}  // namespace

// Only queues the line and wakes the host. The texts are copied, so the caller's need not outlive
// the call, and a null becomes an empty text to keep positions.
void receiveHandOff(int count, const char* const* texts) {
    std::vector<std::string> copy;
    for (int i = 0; i < count; ++i) copy.emplace_back(texts[i] ? texts[i] : "");
    commandLineState().waiting.push_back(std::move(copy));
    const CommandLineHost& host = commandLineHost();
    host.wake(host.context);
}

void takeInHandOffs(void* ownWindow) {
    CommandLineState& state = commandLineState();
    // One at a time from the front: taking one in may show a box whose loop takes the next.
    while (state.ready && !state.waiting.empty()) {
        // Moved out and erased before use, so a nested call finds the next line at the front, and
        // the pointers in texts stay valid whatever happens to the queue.
        std::vector<std::string> line = std::move(state.waiting.front());
        state.waiting.erase(state.waiting.begin());
        std::vector<const char*> texts;
        for (const std::string& t : line) texts.push_back(t.c_str());
        takeInHandOff(static_cast<int>(texts.size()), texts.data(), ownWindow);
    }
}

void startUpDone(void* ownWindow) {
    CommandLineState& state = commandLineState();
    const CommandLineHost& host = commandLineHost();
    // Until this is set takeInHandOffs does nothing, and lines received during start-up wait in
    // the queue. The time stamped below makes those that follow closely append to the list
    // start-up made.
    state.ready = 1;
    state.addMode = 0;
    state.lastHandOff = host.tickCount(host.context);
    takeInHandOffs(ownWindow);
}

// Gives one text for each argument, in the same order. Files are completed from the program
// folder, a skin value through the host's fullPath; the default-skin word, an empty value and
// unusable files stay as typed.
std::vector<std::string> absoluteArguments(int count, const char* const* args) {
    const CommandLineHost& host = commandLineHost();
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const char* arg = args[i] ? args[i] : "";
        out.emplace_back(arg);
        if (i == 0) continue;
        if (isOption(arg)) {
            if (takesValue(arg) && i + 1 < count) {
                const char* value = args[++i] ? args[i] : "";
                out.emplace_back(sameNoCase(value, kDefaultSkinValue) || !*value
                                     ? std::string(value)
                                     : host.fullPath(host.context, value));
            }
            continue;
        }
        std::string path = cleanFileArgument(arg, host.programFolder(host.context));
        if (!path.empty()) out.back() = path;
    }
    return out;
}

}  // namespace quorbel
