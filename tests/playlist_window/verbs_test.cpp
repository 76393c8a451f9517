// The verb table against the real playlist model: name lookup, and each verb's action as
// a row of starting state, engine commands and what the player and the list look like after.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/mixer_volume.h"
#include "player/player_link.h"
#include "player/skin.h"
#include "playlist/playlist_fakes.h"
#include "playlist/playlist_files.h"
#include "playlist_window/verbs.h"

namespace quorbel::test {
namespace {

// Verbs are looked up by name, run with fakes in place of the windows, dialogs and file writer,
// and judged by two text logs plus the state left behind. A VerbRig installs those fakes in
// program-wide hooks on construction and takes them out on destruction, so one rig at a time may
// be alive. Inside it the verbs reach a Record through gRecord, and the table of cases compares
// that log, the engine's log and then the playlist or settings. The names below must stand in the
// same order as kVerbTable, because both are read with one index.
constexpr const char* kNames[kVerbCount] = {
    "TogglePlaylistWindow", "ToggleRepeat",     "ToggleShuffle",      "ToggleEqualiser",
    "ToggleFindDialog",     "PlaylistClearSelected", "PlaylistClearAll", "Play",
    "Stop",                 "Pause",            "NextTrack",          "PrevTrack",
    "SkipForwards",         "SkipBackwards",    "VolumeUp",           "VolumeDown",
    "OpenFile",             "AddFile",          "About",              "Exit",
    "SavePlaylist",         "PlaylistShuffle",  "PlaylistOffsetUp",   "PlaylistOffsetDown",
    "AddDirectory",         "PlaylistMinimise", "PlaylistMaximise",
};

// Variant 0 gives all capitals, 1 all small letters and 2 alternates from a capital, so "Play"
// becomes "PLAY", "play" and "PlAy".
std::string caseVariant(const char* name, int variant) {
    std::string out = name;
    for (size_t i = 0; i < out.size(); ++i) {
        char& c = out[i];
        // For variant 2 the even positions count as upper and the odd ones fall to the lowering
        // branch. Exactly one of the two branches below can apply to a character.
        bool upper = variant == 0 || (variant == 2 && i % 2 == 0);
        // Capital and small letters lie 32 apart in ASCII. The range check leaves characters that
        // are already right, or are not letters, untouched.
        if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return out;
}

TEST(FindVerb, EveryNameInAnyCaseGivesItsFunction) {
    // The table holds one entry more than kVerbCount, a null that marks its end. A verb added to
    // the table must keep this last and needs its name at the same index in kNames.
    ASSERT_EQ(kVerbTable[kVerbCount], nullptr);
    for (int i = 0; i < kVerbCount; ++i) {
        EXPECT_EQ(findVerb(kNames[i]), kVerbTable[i]) << kNames[i];
        for (int variant = 0; variant < 3; ++variant)
            EXPECT_EQ(findVerb(caseVariant(kNames[i], variant).c_str()), kVerbTable[i])
                << caseVariant(kNames[i], variant);
    }
}

TEST(FindVerb, UnknownNamesGiveNone) {
    const std::string longName(300, 'P');
    // A match has to cover the whole name: "Pla" stops short of "Play", while "Play " and "PlayX"
    // run past it. The 300-letter name checks that length alone does no damage.
    for (const char* name : {"Quit", "", "Pla", "Play ", "PlayX", longName.c_str()})
        EXPECT_EQ(findVerb(name), nullptr) << name;
    EXPECT_EQ(findVerb(nullptr), nullptr);
}

// --- a recording environment --------------------------------------------------------------

struct Record {
    // Words are separated by single spaces in call order, so an expected log such as "equaliser
    // invalidate" checks the order as well as the calls.
    std::string log;  // what the verbs asked of the windows and dialogs
    int playState = STATE_STOPPED;
    int buffering = 0;
    // Zero plays a cancelled dialog and leaves the list alone; any other value makes the fake
    // dialog add two tracks.
    int addFilesResult = 0;
    std::string savePath;
    int saveFilter = 1;
    std::string folder;
    std::string written;  // the path writePlaylistFile wrote
    // Stays -1 until addFolder runs, so a folder that was never added can't be mistaken for one
    // added at depth 0.
    int updateDepthAtAdd = -1;
    // Borrowed from the rig, like the view below; the record frees neither.
    Playlist* pl = nullptr;
    FakeView* view = nullptr;
    void say(const std::string& word) { log += (log.empty() ? "" : " ") + word; }
};
// The replacement functions capture nothing, so they find the current rig's record through this
// pointer. It is null when no rig is alive, and calling one of them then would dereference null.
Record* gRecord = nullptr;

// Begins with standInVerbEnvironment(), so an entry not assigned here keeps what that function
// supplies. Each replacement either answers from the record or writes a word to its log.
VerbEnvironment recordingEnvironment() {
    VerbEnvironment e = standInVerbEnvironment();
    e.playlist = [] { return gRecord->pl; };
    e.playState = [] { return gRecord->playState; };
    e.streamBuffering = [] { return gRecord->buffering; };
    e.postSeek = [](int n, int d) { gRecord->say("seek:" + std::to_string(n) + "/" + std::to_string(d)); };
    e.invalidatePlayer = [] { gRecord->say("invalidate"); };
    e.redrawVolume = [] { gRecord->say("volumeSlider"); };
    e.setSystemVolume = [](int v) { gRecord->say("systemVolume:" + std::to_string(v)); };
    e.sendEqualiser = [] { gRecord->say("equaliser"); };
    e.destroyWindow = [](void*) { gRecord->say("destroy"); };
    // Clearing happens only once the dialog has succeeded. With clearFirst 1, "abc" becomes "de"
    // on success and stays "abc" on cancel; with 0 it becomes "abcde".
    e.addFiles = [](int clearFirst) {
        gRecord->say("addFiles:" + std::to_string(clearFirst));
        if (gRecord->addFilesResult) {
            if (clearFirst) clearPlaylist(gRecord->pl);
            addFile(gRecord->pl, "d.mp3", nullptr);
            addFile(gRecord->pl, "e.mp3", nullptr);
        }
        return gRecord->addFilesResult;
    };
    e.chooseSavePath = [](char* path, int capacity, int* filter) {
        gRecord->say("saveDialog");
        // An empty savePath stands for a cancelled dialog: path and filter are left unwritten and
        // 0 is returned.
        if (gRecord->savePath.empty()) return 0;
        // snprintf cuts the name to the capacity and always ends it with a null, so the caller's
        // buffer can't be overrun.
        std::snprintf(path, static_cast<size_t>(capacity), "%s", gRecord->savePath.c_str());
        *filter = gRecord->saveFilter;
        return 1;
    };
    e.chooseFolder = [](char* path, int capacity) {
        gRecord->say("folderDialog");
        if (gRecord->folder.empty()) return 0;
        std::snprintf(path, static_cast<size_t>(capacity), "%s", gRecord->folder.c_str());
        return 1;
    };
    e.addFolder = [](Playlist* pl, const char* folder) {
        // The suffix captures readNextInForeground at the moment of the call. Looking at the flag
        // after the verb returned would not show what it was while the folder was being added.
        gRecord->say(std::string("addFolder:") + folder + (pl->readNextInForeground ? "/foreground" : ""));
        // Taken during the call because the update bracket should be open only around the adding;
        // by the time the verb returns the depth is expected to be 0 again.
        gRecord->updateDepthAtAdd = gRecord->view->depth;
        addFile(pl, "f.mp3", nullptr);
    };
    e.about = [] { gRecord->say("about"); };
    e.toggleFindDialog = [] { gRecord->say("find"); };
    e.showPlaylistWindow = [](int show) { gRecord->say("showPlaylist:" + std::to_string(show)); };
    e.clearSelected = [] { gRecord->say("clearSelected"); };
    e.moveSelected = [](int by) { gRecord->say("moveSelected:" + std::to_string(by)); };
    e.minimisePlaylistWindow = [] { gRecord->say("minimise"); };
    e.toggleMaximisePlaylistWindow = [] { gRecord->say("maximise"); };
    return e;
}

// The slider position in pixels, shared by the link's getter and setter. A case sets it beforehand
// and reads it back to see where a skip ended.
int gScaled = 0;

// Builds on PlaylistRig, which supplies the list, view and engine. The hooks are global, so tests
// that use this rig must let it go out of scope before another is made.
struct VerbRig : PlaylistRig {
    Record record;
    FakeWorker worker;
    // Initialised before the constructor's body runs, so it holds the link as it was before the
    // rig changed it.
    PlayerWindowLink savedLink = playerWindowLink();
    // A member rather than a local because its address is handed to setPlaylistFiles; the
    // destructor withdraws it before the member dies.
    PlaylistFiles files{};

    VerbRig() {
        quietSettings();
        gRecord = &record;
        record.pl = pl;
        record.view = &view;
        VerbEnvironment e = recordingEnvironment();
        setVerbEnvironment(&e);
        // Works on a copy, so that savedLink stays as found and link entries other than the two
        // position functions keep their behaviour.
        PlayerWindowLink link = savedLink;
        link.scaledPosition = [] { return gScaled; };
        link.setScaledPosition = [](int v) { gScaled = v; };
        setPlayerWindowLink(link);
        gScaled = 0;
        // A horizontal position slider 100 pixels long.
        playerSkin().elements[kPositionSlider] = SkinElement{};
        // This length is both the upper limit for skips and the second number in a logged seek:
        // one step from 40 logs "seek:41/100".
        playerSkin().elements[kPositionSlider].width = 100;
        playerSkin().elements[kPositionSlider].height = 8;
        files = defaultPlaylistFiles();
        // Notes only the path and reports success, so saving touches no disk. The written contents
        // are not examined.
        files.writeFile = [](const char* path, const char*, size_t) {
            gRecord->written = path;
            return 1;
        };
        setPlaylistFiles(&files);
        volumePercent() = 50;
        for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) addFile(pl, name, nullptr);
    }
    // Runs before the members and the base are destroyed, so no global hook is left pointing into
    // a dead rig.
    ~VerbRig() {
        setPlaylistFiles(nullptr);
        setPlayerWindowLink(savedLink);
        setVerbEnvironment(nullptr);
        gRecord = nullptr;
    }
    // "-" means that no track is active, as expected after Next runs off the end of the order
    // without repeat.
    std::string activeName() const { return pl->active ? baseName(pl->active->path) : "-"; }
    // Follows the linked list and joins the first letter of each base name, so a.mp3, b.mp3, c.mp3
    // read as "abc". Tracks used here need distinct first letters.
    std::string listNames() const {
        std::string out;
        for (TrackRecord* r = pl->head; r; r = r->next) out += baseName(r->path).substr(0, 1);
        return out;
    }
    // Reads the play order, which shuffling changes, whereas listNames reads the list itself.
    std::string orderNames() const {
        std::string out;
        for (uint32_t i = 0; i < pl->orderCount; ++i) out += baseName(pl->order[i]->path).substr(0, 1);
        return out;
    }
};

// One row: setup prepares a fresh rig, the verb is run, both logs must match exactly, and check
// then looks at what remains. An empty log string demands that nothing was called.
struct VerbCase {
    const char* what;
    std::function<void(VerbRig&)> setup;
    const char* verb;
    bool withWindow;
    const char* engine;       // the FakeEngine's log
    const char* environment;  // the recording environment's log
    std::function<void(VerbRig&)> check;
};

// Fills a setup or check that has nothing to do. Both are called without a test for emptiness, and
// an empty std::function would throw.
void none(VerbRig&) {}
// The returned lambda keeps only the pointer, so the name must outlive the table; string literals
// do.
auto activeIs(const char* name) {
    return [name](VerbRig& rig) { EXPECT_EQ(rig.activeName(), name); };
}

// Skips go one pixel forwards but three backwards, then are clamped to the slider. From 2, back
// three would be -1 and gives 0; on the vertical slider of length 60, a start at 70 would give 71
// and ends at 60. A clamped skip still sends its seek.
const VerbCase kCases[] = {
    // Play: resume when paused, restart when playing, pick from the order otherwise.
    {"play while paused resumes", [](VerbRig& r) { setActive(r.pl, r.find("b")); r.record.playState = STATE_PAUSED; },
     "Play", false, "PLAY", "", activeIs("b.mp3")},
    {"play while playing restarts", [](VerbRig& r) { activateRecord(r.pl, r.find("b")); r.engine.log.clear(); r.record.playState = STATE_PLAYING; },
     "Play", false, "STOP OPEN:b.mp3 PLAY", "", activeIs("b.mp3")},
    {"play while stopped picks the first", none, "Play", false, "STOP OPEN:a.mp3 PLAY", "", activeIs("a.mp3")},
    // Pause while stopped would light the pause switch and leave Play dead: nothing.
    {"pause while playing", [](VerbRig& r) { r.record.playState = STATE_PLAYING; }, "Pause", false, "PAUSE", "", none},
    {"pause while paused resumes", [](VerbRig& r) { r.record.playState = STATE_PAUSED; }, "Pause", false, "PLAY", "", none},
    {"pause while stopped does nothing", none, "Pause", false, "", "", none},
    {"stop", none, "Stop", false, "STOP", "", none},
    // Next and previous at the ends of the play order.
    {"next at the end without repeat stops", [](VerbRig& r) { activateRecord(r.pl, r.find("c")); r.engine.log.clear(); },
     "NextTrack", false, "STOP", "", activeIs("-")},
    {"next in the middle", [](VerbRig& r) { activateRecord(r.pl, r.find("a")); r.engine.log.clear(); },
     "NextTrack", false, "STOP OPEN:b.mp3 PLAY", "", activeIs("b.mp3")},
    {"previous at the start with repeat plays the last",
     [](VerbRig& r) { activateRecord(r.pl, r.find("a")); r.engine.log.clear(); settings().Repeat = 1; },
     "PrevTrack", false, "STOP OPEN:c.mp3 PLAY", "", activeIs("c.mp3")},
    // Skips in slider pixels, clamped; nothing while buffering or without a slider.
    {"skip forwards at the end stays", [](VerbRig&) { gScaled = 100; }, "SkipForwards", false, "", "seek:100/100",
     [](VerbRig&) { EXPECT_EQ(gScaled, 100); }},
    {"skip forwards by one", [](VerbRig&) { gScaled = 40; }, "SkipForwards", false, "", "seek:41/100",
     [](VerbRig&) { EXPECT_EQ(gScaled, 41); }},
    {"skip backwards from 2 goes to 0", [](VerbRig&) { gScaled = 2; }, "SkipBackwards", false, "", "seek:0/100",
     [](VerbRig&) { EXPECT_EQ(gScaled, 0); }},
    {"skip backwards by three", [](VerbRig&) { gScaled = 50; }, "SkipBackwards", false, "", "seek:47/100", none},
    {"skip while buffering does nothing", [](VerbRig& r) { gScaled = 40; r.record.buffering = 1; }, "SkipForwards", false,
     "", "", [](VerbRig&) { EXPECT_EQ(gScaled, 40); }},
    {"skip without a position slider does not seek",
     [](VerbRig&) { gScaled = 0; playerSkin().elements[kPositionSlider].width = 0; }, "SkipForwards", false, "", "",
     [](VerbRig&) { EXPECT_EQ(gScaled, 0); }},
    {"a vertical slider's length is its height",
     [](VerbRig&) { gScaled = 70; playerSkin().elements[kPositionSlider].param = 1; playerSkin().elements[kPositionSlider].height = 60; },
     "SkipForwards", false, "", "seek:60/60", none},
    // Volume, clamped.
    {"volume up", none, "VolumeUp", false, "", "volumeSlider systemVolume:51", [](VerbRig&) { EXPECT_EQ(volumePercent(), 51); }},
    {"volume up at 100 stays", [](VerbRig&) { volumePercent() = 100; }, "VolumeUp", false, "", "volumeSlider systemVolume:100",
     [](VerbRig&) { EXPECT_EQ(volumePercent(), 100); }},
    {"volume down at 0 stays", [](VerbRig&) { volumePercent() = 0; }, "VolumeDown", false, "", "volumeSlider systemVolume:0",
     [](VerbRig&) { EXPECT_EQ(volumePercent(), 0); }},
    // Switches.
    {"repeat on", none, "ToggleRepeat", false, "", "invalidate", [](VerbRig&) { EXPECT_EQ(settings().Repeat, 1); }},
    {"equaliser on", none, "ToggleEqualiser", false, "", "equaliser invalidate", [](VerbRig&) { EXPECT_EQ(settings().Active, 1); }},
    {"shuffle on keeps every track in the order", [](VerbRig& r) { restackAll(r.pl); }, "ToggleShuffle", false, "", "invalidate",
     [](VerbRig& r) {
         EXPECT_EQ(settings().Shuffle, 1);
         // A shuffled order has no fixed sequence to compare with, so only the number of tracks is
         // checked.
         EXPECT_EQ(r.pl->orderCount, 3u);
     }},
    {"shuffle off restacks in list order", [](VerbRig& r) { settings().Shuffle = 1; reshuffle(r.pl, 0); }, "ToggleShuffle", false,
     "", "invalidate", [](VerbRig& r) {
         // Setup shuffled the order first; with the switch off, the exact list order is expected
         // back.
         EXPECT_EQ(settings().Shuffle, 0);
         EXPECT_EQ(r.orderNames(), "abc");
     }},
    {"playlist shuffle keeps the active track first", [](VerbRig& r) { activateRecord(r.pl, r.find("c")); r.engine.log.clear(); },
     "PlaylistShuffle", false, "", "", [](VerbRig& r) { EXPECT_EQ(r.orderNames().substr(0, 1), "c"); }},
    // Exit needs a window.
    {"exit with a window", none, "Exit", true, "", "destroy", none},
    {"exit from a verb button does nothing", none, "Exit", false, "", "", none},
    // The add-files dialog.
    {"open replaces the list and plays the first", [](VerbRig& r) { r.record.addFilesResult = 1; }, "OpenFile", false,
     "STOP OPEN:d.mp3 PLAY", "addFiles:1", [](VerbRig& r) { EXPECT_EQ(r.listNames(), "de"); }},
    {"open cancelled changes nothing", none, "OpenFile", false, "", "addFiles:1",
     [](VerbRig& r) { EXPECT_EQ(r.listNames(), "abc"); }},
    {"add appends and plays nothing", [](VerbRig& r) { r.record.addFilesResult = 1; }, "AddFile", false, "", "addFiles:0",
     [](VerbRig& r) { EXPECT_EQ(r.listNames(), "abcde"); }},
    // The save dialog: the writer takes only its own extensions.
    {"save with another extension gets the filter's",
     [](VerbRig& r) { r.record.savePath = "C:\\lists\\mine.txt"; }, "SavePlaylist", false, "", "saveDialog",
     [](VerbRig& r) { EXPECT_EQ(r.record.written, "C:\\lists\\mine.txt.m3u"); }},
    {"save without an extension, PLS filter",
     [](VerbRig& r) { r.record.savePath = "C:\\lists\\mine"; r.record.saveFilter = 2; }, "SavePlaylist", false, "", "saveDialog",
     [](VerbRig& r) { EXPECT_EQ(r.record.written, "C:\\lists\\mine.pls"); }},
    {"save keeps a known extension",
     [](VerbRig& r) { r.record.savePath = "C:\\lists\\mine.M3U"; r.record.saveFilter = 2; }, "SavePlaylist", false, "", "saveDialog",
     [](VerbRig& r) { EXPECT_EQ(r.record.written, "C:\\lists\\mine.M3U"); }},
    {"save cancelled writes nothing", none, "SavePlaylist", false, "", "saveDialog",
     [](VerbRig& r) { EXPECT_EQ(r.record.written, ""); }},
    // The folder dialog: one update bracket, read in the foreground, shuffled by the worker.
    {"add a folder", [](VerbRig& r) { r.record.folder = "C:\\music"; }, "AddDirectory", false, "",
     "folderDialog addFolder:C:\\music/foreground", [](VerbRig& r) {
         // Depth 1 during the adding and 0 afterwards shows that the update bracket was opened
         // once around it and closed again.
         EXPECT_EQ(r.record.updateDepthAtAdd, 1);
         EXPECT_EQ(r.view.depth, 0);
         EXPECT_EQ(r.listNames(), "abcf");
         // The chosen folder is also expected to be kept in the settings.
         EXPECT_STREQ(settings().Directory, "C:\\music");
         EXPECT_EQ(r.worker.shuffles, 0);
     }},
    {"add a folder with shuffle on asks the worker",
     [](VerbRig& r) { r.record.folder = "C:\\music"; settings().Shuffle = 1; setPlaylistWorker(r.pl, &r.worker.link); },
     "AddDirectory", false, "", "folderDialog addFolder:C:\\music/foreground", [](VerbRig& r) {
         EXPECT_EQ(r.worker.shuffles, 1);
         // Delivers the requested shuffle while the worker is still attached; the next line then
         // detaches it. The worker is a member of VerbRig and dies before the base that supplies
         // the playlist, so the list must not keep its link.
         r.worker.deliver(r.pl);
         setPlaylistWorker(r.pl, nullptr);
     }},
    {"add a folder with shuffle on and no worker reshuffles at once",
     [](VerbRig& r) { r.record.folder = "C:\\music"; settings().Shuffle = 1; restackAll(r.pl); }, "AddDirectory", false, "",
     "folderDialog addFolder:C:\\music/foreground", [](VerbRig& r) { EXPECT_EQ(r.pl->orderCount, 4u); }},
    {"folder dialog cancelled", none, "AddDirectory", false, "", "folderDialog",
     [](VerbRig& r) { EXPECT_EQ(r.listNames(), "abc"); }},
    // The playlist window and the dialogs of other rooms.
    {"playlist window shown", none, "TogglePlaylistWindow", false, "", "showPlaylist:1",
     [](VerbRig&) { EXPECT_EQ(settings().ShowPlaylist, 1); }},
    {"playlist window hidden", [](VerbRig&) { settings().ShowPlaylist = 1; }, "TogglePlaylistWindow", false, "",
     "showPlaylist:0", [](VerbRig&) { EXPECT_EQ(settings().ShowPlaylist, 0); }},
    {"clear all", none, "PlaylistClearAll", false, "", "", [](VerbRig& r) { EXPECT_EQ(r.listNames(), ""); }},
    {"clear selected", none, "PlaylistClearSelected", false, "", "clearSelected", none},
    {"offset up", none, "PlaylistOffsetUp", false, "", "moveSelected:-1", none},
    {"offset down", none, "PlaylistOffsetDown", false, "", "moveSelected:1", none},
    {"minimise", none, "PlaylistMinimise", false, "", "minimise", none},
    {"maximise", none, "PlaylistMaximise", false, "", "maximise", none},
    {"find", none, "ToggleFindDialog", false, "", "find", none},
    {"about", none, "About", false, "", "about", none},
};

TEST(Verbs, EachActionAsTheTableSays) {
    for (const VerbCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // Made anew for each row, so list, volume and hooks start equal and rows don't depend on
        // their order. Its destructor also runs if the ASSERT below leaves the test early.
        VerbRig rig;
        c.setup(rig);
        // Setup may itself drive the engine, for instance by activating a track. Both logs are
        // emptied here so that they hold only what the verb causes.
        rig.engine.log.clear();
        rig.record.log.clear();
        VerbFunction verb = findVerb(c.verb);
        ASSERT_NE(verb, nullptr);
        // Its address serves as a window handle that is merely not null. The recording
        // destroyWindow ignores its argument, so nothing treats it as a real window.
        int window = 0;
        verb(kVerbPerform, c.withWindow ? &window : nullptr);
        EXPECT_EQ(rig.engine.log, c.engine);
        EXPECT_EQ(rig.record.log, c.environment);
        c.check(rig);
    }
}

// Sends every verb events other than kVerbPerform. The rig is primed with a playing track, a
// succeeding add dialog and a chosen folder, so a verb that acted by mistake would have something
// to change.
TEST(Verbs, OtherEventsDoNothing) {
    VerbRig rig;
    rig.record.playState = STATE_PLAYING;
    rig.record.addFilesResult = 1;
    rig.record.folder = "C:\\music";
    activateRecord(rig.pl, rig.find("a"));
    rig.engine.log.clear();
    // A copy taken before the calls, so the switches are compared with their earlier values rather
    // than with assumed defaults.
    const Settings before = settings();
    int window = 0;
    // The window is given to every verb, including Exit, so the event value alone has to hold them
    // back.
    for (int event : {-1, 2, 3, 1000})
        for (int i = 0; i < kVerbCount; ++i) kVerbTable[i](event, &window);
    EXPECT_EQ(rig.engine.log, "");
    EXPECT_EQ(rig.record.log, "");
    EXPECT_EQ(rig.listNames(), "abc");
    EXPECT_EQ(settings().Repeat, before.Repeat);
    EXPECT_EQ(settings().Shuffle, before.Shuffle);
    EXPECT_EQ(settings().ShowPlaylist, before.ShowPlaylist);
    EXPECT_EQ(volumePercent(), 50);
}

// Runs without a rig and has no expectations of its own: it passes when every verb returns.
TEST(Verbs, WithoutAPlaylistTheyDoNoHarm) {
    setVerbEnvironment(nullptr);
    int window = 0;
    // Index 19 is "Exit" in kNames, the one verb given a window here. Reordering the table means
    // changing this number too.
    for (int i = 0; i < kVerbCount; ++i) kVerbTable[i](kVerbPerform, i == 19 ? &window : nullptr);
    // The toggles have just written to the shared settings, so they are put back to defaults for
    // the tests that follow.
    settings() = Settings{};
}

// The small-letter "stop" must reach the engine and the unknown "Quit" must be ignored, leaving a
// single STOP in the log.
TEST(Verbs, RunVerbByName) {
    VerbRig rig;
    runVerb("stop", nullptr);
    runVerb("Quit", nullptr);
    EXPECT_EQ(rig.engine.log, "STOP");
}

struct ExtensionCase {
    const char* typed;
    int filter;
    // The size told to the function, terminating null included; it can be smaller than the real
    // buffer.
    int capacity;
    const char* saved;  // nullptr: refused
};
// Filter 1 adds .m3u and 2 adds .pls, unless the name already ends in either, in any case. Other
// extensions are kept and added to, and the dot in the folder "d.m3u" doesn't count. With capacity
// 9, "abcd.m3u" takes 8 characters plus the null and just fits; "abcde.m3u" would need 10 and is
// refused.
const ExtensionCase kExtensionCases[] = {
    {"a.m3u", 1, 260, "a.m3u"},   {"a.pls", 1, 260, "a.pls"},       {"a.PLS", 1, 260, "a.PLS"},
    {"a", 1, 260, "a.m3u"},       {"a", 2, 260, "a.pls"},           {"a.txt", 2, 260, "a.txt.pls"},
    {"d.m3u\\a", 1, 260, "d.m3u\\a.m3u"}, {"abcd", 1, 9, "abcd.m3u"}, {"abcde", 1, 9, nullptr},
};

TEST(Verbs, SavedNamesGetTheFiltersExtension) {
    for (const ExtensionCase& c : kExtensionCases) {
        // Big enough for each row, so the capacity of 9 tests the function's own limit and not the
        // array's.
        char path[260];
        std::snprintf(path, sizeof path, "%s", c.typed);
        int ok = withPlaylistExtension(path, c.capacity, c.filter);
        EXPECT_EQ(ok, c.saved ? 1 : 0) << c.typed;
        // After a refusal only the return value is checked; what the buffer then holds is left
        // open.
        if (c.saved) {
            EXPECT_STREQ(path, c.saved);
        }
    }
}

}  // namespace
}  // namespace quorbel::test
