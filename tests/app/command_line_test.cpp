// The command line's two passes and the hand-off reception against a host that records
// what they ask for.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "base/settings.h"
#include "app/skin_list.h"

namespace quorbel {
namespace {

// Most callbacks append a word to log, so a test checks which calls came, their arguments and
// their order with a single string comparison. The link holds a pointer back to this object, so an
// instance must stay where it was built: a copy's callbacks would still write into the original.
struct RecordingHost {
    std::string log;  // "press:40010 clear add:C:\q\a.mp3 folder:C:\q\dir"
    std::map<std::string, int> kinds;  // paths that exist
    // What tickCount reports. It moves when a test changes it, which lets the tests hit the edge
    // of a time window to the millisecond.
    uint32_t now = 100000;
    CommandLineHost link{};

    // The separator goes in front of a word only when the log already holds something, so expected
    // strings have no leading or trailing blank.
    void say(const std::string& word) { log += (log.empty() ? "" : " ") + word; }
    static RecordingHost& of(void* c) { return *static_cast<RecordingHost*>(c); }

    RecordingHost() {
        // The lambdas capture nothing and find their host through the context pointer.
        // optionsHandedOver logs a word only when its skin flag is set, so a hand-off without a
        // skin leaves no trace of that call in the expected logs.
        link = {
            .context = this,
            .pressButton = [](void* c, int id) { of(c).say("press:" + std::to_string(id)); },
            .showPlaylistWindow = [](void* c, int show) { of(c).say("playlist:" + std::to_string(show)); },
            .setMinimized = [](void* c, int m) { of(c).say("minimized:" + std::to_string(m)); },
            .showHelp = [](void* c, int ends) { of(c).say("help:" + std::to_string(ends)); },
            .exitNow = [](void* c) { of(c).say("exitnow"); },
            .setSkinPath = [](void* c, const char* p) { of(c).say(std::string("skin:") + p); },
            .tickCount = [](void* c) { return of(c).now; },
            .pathKind = [](void* c, const char* p) {
                auto it = of(c).kinds.find(p);
                // The lookup is by exact spelling, so a path in another case or without its folder
                // counts as missing.
                return it == of(c).kinds.end() ? static_cast<int>(kPathMissing) : it->second;
            },
            .takesExtension = [](void*, const char* p) {
                // The size test refuses a bare ".mp3" with no name before it. Playlists are not in
                // this list, yet FileArguments expects list.m3u and LIST.PLS to be added, so their
                // acceptance cannot come from this callback.
                std::string s(p);
                for (const char* ext : {".mp3", ".MP3", ".ogg", ".wav"})
                    if (s.size() > 4 && s.compare(s.size() - 4, 4, ext) == 0) return 1;
                return 0;
            },
            .clearList = [](void* c) { of(c).say("clear"); },
            .addFolder = [](void* c, const char* p) { of(c).say(std::string("folder:") + p); },
            .addPath = [](void* c, const char* p) { of(c).say(std::string("add:") + p); },
            .programFolder = [](void*) { return "C:\\q\\"; },
            .fullPath = [](void*, const char* p) { return std::string("C:\\cwd\\") + p; },
            .playFromOrder = [](void* c) { of(c).say("play"); },
            .optionsHandedOver = [](void* c, const Settings&, int skin) { if (skin) of(c).say("skin-given"); },
            .afterHandOff = [](void* c) { of(c).say("redraw"); },
            .wake = [](void* c) { of(c).say("wake"); },
        };
        // The set separates the two reasons for refusing a file: notes.txt exists but has no
        // accepted extension, while missing.mp3 in the tests has a good extension but is not
        // listed here.
        kinds = {{"C:\\q\\a.mp3", kPathFile},       {"C:\\q\\b.mp3", kPathFile},
                 {"C:\\q\\list.m3u", kPathFile},    {"C:\\q\\dir", kPathFolder},
                 {"C:\\q\\notes.txt", kPathFile},   {"C:\\q\\skin.ini", kPathFile},
                 {"D:\\x.ogg", kPathFile},          {"C:\\q\\LIST.PLS", kPathFile}};
    }
};

// The code under test keeps its settings, state, host and remembered skins in globals, so the
// fixture puts them back to a known state before each test.
class CommandLine : public ::testing::Test {
  protected:
    RecordingHost host;
    void SetUp() override {
        settings() = Settings{};
        commandLineState() = CommandLineState{};
        setCommandLineHost(&host.link);
        clearRememberedSkins();
    }
    // The host is a member of the fixture and is destroyed after this runs, so the global pointer
    // to its link has to be dropped first.
    void TearDown() override { setCommandLineHost(nullptr); }

    // Puts a program path in slot 0, as a real argument vector has it. The vector holds the
    // callers' pointers and not copies, so a string passed through c_str() must outlive its use.
    static std::vector<const char*> argv(std::initializer_list<const char*> args) {
        std::vector<const char*> v{"C:\\q\\quorbel.exe"};
        v.insert(v.end(), args);
        return v;
    }
    // A null window stands for the start-up pass, a non-null one for a line taken in by a running
    // instance.
    void options(std::initializer_list<const char*> args, void* window = nullptr) {
        auto v = argv(args);
        applyOptions(static_cast<int>(v.size()), v.data(), window);
    }
    int files(std::initializer_list<const char*> args) {
        auto v = argv(args);
        return addFileArguments(static_cast<int>(v.size()), v.data());
    }
};

TEST_F(CommandLine, EverySwitchSetsItsKeyOffAndOn) {
    struct Row {
        const char* name;
        int Settings::*field;
    } rows[] = {
        {"top", &Settings::Ontop},           {"exit", &Settings::Autoexit},
        {"icon", &Settings::RotateIcon},     {"scroll", &Settings::Scrolltitle},
        {"time", &Settings::Remaining},      {"tag", &Settings::ReadID3tag},
        {"easy", &Settings::Easymove},       {"playlist", &Settings::Rememberpls},
        {"played", &Settings::rememberLastPlayed}, {"eq", &Settings::Active},
        {"shuffle", &Settings::Shuffle},     {"repeat", &Settings::Repeat},
        {"autoplay", &Settings::Autoplay},   {"output", &Settings::Outputmode},
        {"showplaylist", &Settings::ShowPlaylist}, {"fileonce", &Settings::Fileonce},
        {"taskbar", &Settings::TaskBar},     {"multipleinstances", &Settings::AllowMultipleInstances},
    };
    for (const Row& row : rows) {
        // The field is first set to the opposite of what the switch should give, so a switch that
        // does nothing fails. For "+top", on is 1, Ontop starts at 0 and must end at 1.
        for (int on : {1, 0, 1}) {
            std::string arg = std::string(on ? "+" : "-") + row.name;
            settings().*row.field = 1 - on;
            options({arg.c_str()});
            EXPECT_EQ(settings().*row.field, on) << arg;
        }
        // Names are compared ignoring case.
        std::string upper = std::string("-") + row.name;
        // toupper is undefined for negative values other than EOF, which a plain char may hold,
        // hence the cast to unsigned char.
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        settings().*row.field = 1;
        options({upper.c_str()});
        EXPECT_EQ(settings().*row.field, 0) << upper;
    }
}

TEST_F(CommandLine, OptionsWithActions) {
    // Button options work with either sign, as "-play" and "+pause" show. The sign of minimized
    // runs against that of showplaylist: "-minimized" asks for 1, "-showplaylist" for 0. Help
    // accepts text after "?" but not after "h", so "-hx" is unknown.
    struct Row {
        std::vector<const char*> args;
        const char* log;
    } rows[] = {
        {{"-play", "+pause", "-STOP", "-next", "+prev"}, "press:40010 press:40012 press:40011 press:40014 press:40015"},
        {{"-showplaylist"}, "playlist:0"},
        {{"+showplaylist"}, "playlist:1"},
        {{"-minimized"}, "minimized:1"},
        {{"+minimized"}, "minimized:0"},
        {{"-h"}, "help:1"},
        {{"-help"}, "help:1"},
        {{"+?x"}, "help:1"},
        {{"-hx", "-top2", "-", "+", "-ext", "/top", "-mode", "1"}, ""},  // unknown or no option
        {{"-exitnow"}, "exitnow"},
        {{"-skin", "C:\\skins\\a.ini"}, "skin:C:\\skins\\a.ini"},
    };
    for (const Row& row : rows) {
        host.log.clear();
        auto v = argv({});
        v.insert(v.end(), row.args.begin(), row.args.end());
        applyOptions(static_cast<int>(v.size()), v.data(), nullptr);
        EXPECT_EQ(host.log, row.log) << row.args[0];
    }
    // In a running instance the help box does not end the program.
    host.log.clear();
    // Only the address matters here: it makes the window argument non-null.
    int window = 0;
    options({"-h"}, &window);
    EXPECT_EQ(host.log, "help:0");
}

TEST_F(CommandLine, SkinOption) {
    struct Row {
        std::vector<const char*> args;
        int useDefault;
        const char* log;
    } rows[] = {
        {{"-skin", "default"}, 1, ""},
        {{"-skin", "DEFAULT"}, 1, ""},
        {{"-skin", "x.ini"}, 0, "skin:x.ini"},
        {{"-skin"}, 0, ""},  // no value: only the default skin is turned off
        {{"+skin"}, 1, ""},
        {{"-skin", "-repeat"}, 0, "skin:-repeat"},  // the value is whatever follows
    };
    for (const Row& row : rows) {
        host.log.clear();
        // Starts from the opposite value, so a row passes only if the option really wrote
        // UseDefault.
        settings().UseDefault = 1 - row.useDefault;
        settings().Repeat = 0;
        auto v = argv({});
        v.insert(v.end(), row.args.begin(), row.args.end());
        applyOptions(static_cast<int>(v.size()), v.data(), nullptr);
        EXPECT_EQ(settings().UseDefault, row.useDefault) << row.args.back();
        EXPECT_EQ(host.log, row.log) << row.args.back();
        EXPECT_EQ(settings().Repeat, 0);
    }
}

TEST_F(CommandLine, AddHoldsForItsWholeLine) {
    // The switches after "-add" must not end the add mode. The flag is then cleared by hand to
    // show that a line without "-add" does not raise it again.
    options({"-add", "+shuffle", "-repeat"});
    EXPECT_EQ(commandLineState().addMode, 1);
    commandLineState().addMode = 0;
    options({"+shuffle"});
    EXPECT_EQ(commandLineState().addMode, 0);
}

TEST_F(CommandLine, OptionsSoonAfterAHandOffAppend) {
    // The window is under 1000 ticks: 100999 - 100000 = 999 appends, 1000 does not. The wrapped
    // rows give the same differences in unsigned 32-bit arithmetic: 0x2E7 - 0xFFFFFF00 = 0x3E7 =
    // 999, and one more is 1000.
    struct Row {
        uint32_t last, now;
        int addMode;
    } rows[] = {
        {100000, 100999, 1}, {100000, 101000, 0}, {0xFFFFFF00u, 0x000002E7u, 1},  // the tick count wrapped
        {0xFFFFFF00u, 0x000002E8u, 0},
    };
    for (const Row& row : rows) {
        commandLineState().addMode = 0;
        commandLineState().lastHandOff = row.last;
        host.now = row.now;
        // "-top" is just a harmless option. With no "-add" on the line, an addMode of 1 can come
        // only from the time since the last hand-off.
        options({"-top"});
        EXPECT_EQ(commandLineState().addMode, row.addMode) << row.now;
    }
}

TEST_F(CommandLine, CleaningFileArguments) {
    // 258 characters are the longest result accepted and 259 are refused. The limit holds for the
    // joined path: 255 characters fit on their own, but the 5 of "C:\q\" in front make 260.
    const std::string long259(259, 'a'), long258(258, 'b'), join255(255, 'c');
    struct Row {
        std::string arg;
        std::string clean;
    } rows[] = {
        {"a.mp3", "C:\\q\\a.mp3"},
        {"\"a.mp3\"", "C:\\q\\a.mp3"},
        {"\"a.mp3", "C:\\q\\a.mp3"},   // a lone quote: only the opening one goes
        {"\"", ""},
        {"\"\"", ""},
        {"", ""},
        {"D:\\x.ogg", "D:\\x.ogg"},
        {"\\\\server\\share\\x.mp3", "\\\\server\\share\\x.mp3"},
        {"sub\\y.mp3", "C:\\q\\sub\\y.mp3"},
        {"http://host:8000/stream.ogg", "http://host:8000/stream.ogg"},
        {"HTTPS://host/list.m3u", "HTTPS://host/list.m3u"},
        {"ftp://host/a.mp3", "ftp://host/a.mp3"},
        {"\"http://host/a.mp3\"", "http://host/a.mp3"},
        {"httpx.mp3", "C:\\q\\httpx.mp3"},
        {long259, ""},                  // would be cut short: skipped
        {"C:" + std::string(257, 'x'), ""},  // 259 characters with a root of its own
        {"C:" + long258.substr(2), "C:" + long258.substr(2)},
        {join255, ""},                  // too long once the folder is in front
    };
    for (const Row& row : rows) EXPECT_EQ(cleanFileArgument(row.arg.c_str(), "C:\\q\\"), row.clean) << row.arg;
}

TEST_F(CommandLine, FileArguments) {
    // The added column is a flag and not a count, so two files still give 1. The clear comes once,
    // before the first accepted entry, and not at all when nothing is accepted, so a line of
    // unusable names leaves the playlist alone.
    struct Row {
        std::vector<const char*> args;
        int addMode;
        int added;
        const char* log;
    } rows[] = {
        {{"a.mp3", "b.mp3"}, 0, 1, "clear add:C:\\q\\a.mp3 add:C:\\q\\b.mp3"},
        {{"a.mp3"}, 1, 1, "add:C:\\q\\a.mp3"},
        {{"dir", "list.m3u", "LIST.PLS"}, 0, 1, "clear folder:C:\\q\\dir add:C:\\q\\list.m3u add:C:\\q\\LIST.PLS"},
        {{"missing.mp3", "notes.txt", "", "\""}, 0, 0, ""},
        // The skin's value is no file, and neither a skin file nor notes.txt clears the list.
        {{"-skin", "skin.ini", "notes.txt", "a.mp3"}, 0, 1, "clear add:C:\\q\\a.mp3"},
        {{"-skin", "a.mp3"}, 0, 0, ""},
        {{"+repeat", "-shuffle", "a.mp3"}, 0, 1, "clear add:C:\\q\\a.mp3"},
        {{"http://h/x.ogg"}, 0, 1, "clear add:http://h/x.ogg"},
        {{"http://h/"}, 0, 1, "clear add:http://h/"},  // addFile decides about its dot
        {{"\"a.mp3\"", "D:\\x.ogg"}, 0, 1, "clear add:C:\\q\\a.mp3 add:D:\\x.ogg"},
        {{"-add", "a.mp3"}, 0, 1, "clear add:C:\\q\\a.mp3"},  // addMode is the first pass's to set
    };
    for (const Row& row : rows) {
        host.log.clear();
        // Set directly because this pass reads addMode and does not parse "-add" itself; the
        // option pass has to run before it.
        commandLineState().addMode = row.addMode;
        auto v = argv({});
        v.insert(v.end(), row.args.begin(), row.args.end());
        EXPECT_EQ(addFileArguments(static_cast<int>(v.size()), v.data()), row.added) << row.log;
        EXPECT_EQ(host.log, row.log);
    }
}

TEST_F(CommandLine, HandOffReception) {
    commandLineState().ready = 1;
    // Puts the last hand-off 5000 ticks back, outside the one-second window, so the first line
    // below replaces the list.
    commandLineState().lastHandOff = host.now - 5000;
    int window = 0;
    // Reception has two halves: receiveHandOff stores the texts and wakes the program,
    // takeInHandOffs then acts on them. The lambda checks the wake and clears the log between the
    // two, so later comparisons see only the second half. It shares the function's name, so the
    // real one needs its namespace in front.
    auto receiveHandOff = [&](int count, const char* const* texts, void* own) {
        quorbel::receiveHandOff(count, texts);
        EXPECT_EQ(host.log.substr(host.log.size() - 4), "wake");
        host.log.clear();
        takeInHandOffs(own);
    };
    auto line = argv({"+repeat", "a.mp3"});
    receiveHandOff(static_cast<int>(line.size()), line.data(), &window);
    EXPECT_EQ(host.log, "clear add:C:\\q\\a.mp3 play redraw");
    EXPECT_EQ(settings().Repeat, 1);
    // The add mode must not outlast its line, or the next hand-off would append when it should
    // replace.
    EXPECT_EQ(commandLineState().addMode, 0);
    EXPECT_EQ(commandLineState().lastHandOff, host.now);

    // A second one within the second appends and does not restart playback.
    host.log.clear();
    host.now += 300;
    line = argv({"b.mp3"});
    receiveHandOff(static_cast<int>(line.size()), line.data(), &window);
    EXPECT_EQ(host.log, "add:C:\\q\\b.mp3 redraw");

    host.log.clear();
    // Well past the window again, so appending here is due to "-add" alone. It also keeps playback
    // from restarting.
    host.now += 5000;
    line = argv({"-add", "a.mp3", "b.mp3"});
    receiveHandOff(static_cast<int>(line.size()), line.data(), &window);
    EXPECT_EQ(host.log, "add:C:\\q\\a.mp3 add:C:\\q\\b.mp3 redraw");

    // Nothing added: no playback, still the redraw.
    host.log.clear();
    // The list is not cleared either: notes.txt is refused, so no accepted file triggers the
    // clear.
    host.now += 5000;
    line = argv({"notes.txt", "-h"});
    receiveHandOff(static_cast<int>(line.size()), line.data(), &window);
    EXPECT_EQ(host.log, "help:0 redraw");
}

// The state is fresh and ready is not set, so hand-offs must be held until startUpDone, with their
// order kept.
TEST_F(CommandLine, HandOffsDuringStartUpWaitForIt) {
    int window = 0;
    auto first = argv({"a.mp3"});
    auto second = argv({"b.mp3"});
    receiveHandOff(static_cast<int>(first.size()), first.data());
    receiveHandOff(static_cast<int>(second.size()), second.data());
    // Must do nothing yet: the log checked next still holds just the two wakes from the
    // receptions.
    takeInHandOffs(&window);  // the wake came too early
    EXPECT_EQ(host.log, "wake wake");
    host.log.clear();
    startUpDone(&window);
    // Counted as one burst with the start-up's own files: every file stays.
    EXPECT_EQ(host.log, "add:C:\\q\\a.mp3 redraw add:C:\\q\\b.mp3 redraw");
    EXPECT_TRUE(commandLineState().waiting.empty());
}

TEST_F(CommandLine, SenderMakesItsArgumentsAbsolute) {
    // Covers the kinds of argument the sender treats differently. A plain file is joined to the
    // program folder, while a skin's value goes through fullPath and lands in C:\cwd. The word
    // "default", rooted paths, addresses and options stay as they are.
    auto v = argv({"a.mp3", "-skin", "my.ini", "\"b.mp3\"", "-skin", "default", "D:\\x.ogg", "http://h/a.mp3",
                   "+repeat", "\""});
    auto out = absoluteArguments(static_cast<int>(v.size()), v.data());
    // The lone quote cleans to an empty name but is passed on unchanged, so the output has as many
    // entries as the input and no option loses its value.
    std::vector<std::string> want{"C:\\q\\quorbel.exe", "C:\\q\\a.mp3", "-skin", "C:\\cwd\\my.ini",
                                  "C:\\q\\b.mp3", "-skin", "default", "D:\\x.ogg", "http://h/a.mp3",
                                  "+repeat", "\""};
    EXPECT_EQ(out, want);
}

}  // namespace
}  // namespace quorbel
