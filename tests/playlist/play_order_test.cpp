// The play order driven as a user drives it: clicks, Next, Previous, the stack menu and
// the shuffle switch, each row a short script with the stack column and engine commands it must leave.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>

#include "playlist_fakes.h"

namespace quorbel::test {
namespace {

// Turns short text scripts into playlist commands and compares what is left: the order, the stack
// column, the active track and the engine log. `split` cuts a script into steps and a selection
// into names, `runScript` carries the steps out on a rig, and `stackColumn` and `orderTitles` turn
// the result back into text. The table tests cover fixed outcomes; the shuffle tests repeat many
// rounds and check what must hold for any draw. Settings are shared by the whole process, so a
// test resets them before it builds its rig.
std::vector<std::string> split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);)
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// Runs "op" or "op:record" or "op:record/sel,sel" steps. The engine log holds only what
// the last step posted.
void runScript(PlaylistRig& rig, const std::string& script) {
    Playlist* pl = rig.pl;
    // A wrong name is reported but does not end the script: the null record is still returned to
    // the caller.
    auto record = [&](const std::string& name) {
        TrackRecord* r = rig.find(name);
        EXPECT_NE(r, nullptr) << name;
        return r;
    };
    for (const std::string& step : split(script, ' ')) {
        // Cleared before a step runs, so commands from earlier steps, such as the PLAY of a click,
        // do not show up in the final comparison.
        rig.engine.log.clear();
        size_t colon = step.find(':');
        std::string op = step.substr(0, colon);
        std::string arg = colon == std::string::npos ? "" : step.substr(colon + 1);
        // Without a slash `find` gives npos and the whole argument is the target. "playnext:d/d,e"
        // gives target d and the selection d, e; "unstack:a" gives target a and an empty
        // selection.
        std::string target = arg.substr(0, arg.find('/'));
        std::vector<TrackRecord*> selected;
        if (arg.find('/') != std::string::npos)
            for (const std::string& s : split(arg.substr(arg.find('/') + 1), ',')) selected.push_back(record(s));
        // Checks that the menu offers the entry before running it, so a script can't use an entry
        // the user would not see. The ASSERT returns from this lambda alone; the steps after it
        // still run.
        auto menu = [&](StackMenuEntry entry) {
            TrackRecord* r = record(target);
            ASSERT_TRUE(stackMenuEntries(pl, r) & entry) << step << " is not offered";
            runStackMenuEntry(pl, entry, r, selected.data(), static_cast<int>(selected.size()));
        };
        if (op == "add") {
            // Names the files a.mp3, b.mp3 and so on, which later steps find by the titles a and
            // b. Counts above 26 would run past the letter z.
            for (int i = 0; i < std::stoi(arg); ++i) addFile(pl, (std::string(1, static_cast<char>('a' + i)) + ".mp3").c_str(), nullptr);
        } else if (op == "repeat") {
            settings().Repeat = std::stoi(arg);
        } else if (op == "click") {
            activateRecord(pl, record(arg));
        } else if (op == "active") {
            // Moves the active mark without posting to the engine, unlike "click", which also
            // stops, opens and plays.
            setActive(pl, record(arg));
        } else if (op == "play") {
            playCommand(pl);
        } else if (op == "next") {
            nextTrackCommand(pl);
        } else if (op == "prev") {
            previousTrackCommand(pl);
        } else if (op == "remove") {
            removeTrack(pl, record(arg));
        } else if (op == "shuffle") {
            toggleShuffle(pl);
        } else if (op == "fromhere") {
            menu(kStackPlayFromHere);
        } else if (op == "playnow") {
            menu(kStackPlayNow);
        } else if (op == "playnext") {
            menu(kStackPlayNext);
        } else if (op == "unstack") {
            menu(kStackUnstack);
        } else if (op == "queue") {
            menu(kStackQueueAtEnd);
        } else if (op == "repeatafter") {
            menu(kStackRepeatAfterThis);
        } else if (op == "stopafter") {
            menu(kStackStopAfterThis);
        } else if (op == "stopoff") {
            menu(kStackStopAfterThisRepeatOff);
        } else if (op == "clear") {
            menu(kStackClear);
        } else if (op == "restack") {
            menu(kStackRestackAll);
        } else {
            ADD_FAILURE() << "unknown step " << step;
        }
    }
}

// The stack column in list order, "." for records not in the order.
std::string stackColumn(const Playlist* pl) {
    std::string out;
    for (const TrackRecord* r = pl->head; r; r = r->next) {
        if (!out.empty()) out += ' ';
        out += r->stackText[0] ? r->stackText : ".";
        // Text and offset must agree: a record has an empty stack text exactly when its offset
        // says it is not in the order.
        EXPECT_EQ(r->stackText[0] == 0, r->stackOffset == kNotInOrder) << r->title;
    }
    return out;
}

// Goes by place in the order, not by list, so a record that stands there twice is printed twice,
// as in "a a c".
std::string orderTitles(const Playlist* pl) {
    std::string out;
    for (uint32_t i = 0; i < pl->orderCount; ++i) out += (i ? " " : "") + std::string(pl->order[i]->title);
    return out;
}

// One script and the state it must leave. `order` follows the play order while `stack` follows the
// list, so the two columns can run differently.
struct Case {
    const char* name;
    const char* script;
    const char* order;
    const char* stack;
    const char* active;  // "-" for none
    const char* engine;  // what the last step posted
};

// Stack numbers are the place in the order minus the current place, with ">>>" for the current
// one. In "a d e b c" with a current, list order a to e reads ">>> 3 4 1 2". After Next at the end
// of three tracks the current place is 3, hence "-3 -2 -1". In "a a c" the current place is 0 and
// a shows 1, the later of its two places. A removed playing track stays active though it has left
// the list, and Next then takes the track that moved into its place.
const Case kCases[] = {
    {"three added", "add:3", "a b c", ">>> 1 2", "-", ""},
    {"setActive of the third", "add:3 active:c", "a b c", "-2 -1 >>>", "c", ""},
    {"double click in the order", "add:5 click:c", "a b c d e", "-2 -1 >>> 1 2", "c", "STOP OPEN:c.mp3 PLAY"},
    {"double click out of the order", "add:5 stopafter:b click:d", "a d", "-1 . . >>> .", "d", "STOP OPEN:d.mp3 PLAY"},
    {"double click after the end", "add:3 click:c next click:a", "a b c", ">>> 1 2", "a", "STOP OPEN:a.mp3 PLAY"},
    {"next at the end without repeat stops", "add:3 click:c next", "a b c", "-3 -2 -1", "-", "STOP"},
    {"next at the end with repeat wraps", "repeat:1 add:3 click:c next", "a b c", ">>> 1 2", "a", "STOP OPEN:a.mp3 PLAY"},
    {"next in the middle", "add:3 click:a next", "a b c", "-1 >>> 1", "b", "STOP OPEN:b.mp3 PLAY"},
    {"previous at the start without repeat", "add:3 click:a prev", "a b c", ">>> 1 2", "a", "STOP OPEN:a.mp3 PLAY"},
    {"previous at the start with repeat", "repeat:1 add:3 click:a prev", "a b c", "-2 -1 >>>", "c", "STOP OPEN:c.mp3 PLAY"},
    {"previous in the middle", "add:3 click:c prev", "a b c", "-1 >>> 1", "b", "STOP OPEN:b.mp3 PLAY"},
    {"play with nothing active starts at the position", "add:3 play", "a b c", ">>> 1 2", "a", "STOP OPEN:a.mp3 PLAY"},
    {"play after the end starts again", "add:2 click:b next play", "a b", ">>> 1", "a", "STOP OPEN:a.mp3 PLAY"},
    {"next after unstacking a played track", "add:4 click:b unstack:a next", "b c d", ". -1 >>> 1", "c",
     "STOP OPEN:c.mp3 PLAY"},
    {"unstack of a played track", "add:4 click:b fromhere:c unstack:b", "a c d", "-1 . >>> 1", "c", ""},
    {"unstack before the current", "add:4 click:c unstack:a", "b c d", ". -1 >>> 1", "c", ""},
    {"play next of two selected", "add:5 click:a playnext:d/d,e", "a d e b c", ">>> 3 4 1 2", "a", ""},
    {"play next of a played record", "add:4 click:c playnext:a/a", "b c a d", "1 -1 >>> 2", "c", ""},
    {"play from here", "add:5 click:a fromhere:c", "a b c d e", "-2 -1 >>> 1 2", "c", "STOP OPEN:c.mp3 PLAY"},
    {"play now appends a record already in the order", "add:4 click:a stopafter:a playnow:c/a,c", "a a c",
     "1 . 2 .", "a", "STOP OPEN:a.mp3 PLAY"},
    {"play now plays the first selected", "add:4 click:a stopafter:a playnow:c/c,d", "a c d", "-1 . >>> 1", "c",
     "STOP OPEN:c.mp3 PLAY"},
    {"queue at end", "add:4 click:a queue:b/b", "a c d b", ">>> 3 1 2", "a", ""},
    {"repeat after this", "repeat:1 add:4 click:a repeatafter:b", "a b", ">>> 1 . .", "a", ""},
    {"repeat after this wraps there", "repeat:1 add:4 click:a repeatafter:b next next", "a b", ">>> 1 . .", "a",
     "STOP OPEN:a.mp3 PLAY"},
    {"stop after this (repeat->off) then stops", "repeat:1 add:4 click:a stopoff:b next next", "a b", "-2 -1 . .",
     "-", "STOP"},
    {"clear stack then next stops", "add:3 click:b clear:b next", "", ". . .", "-", "STOP"},
    {"restack all", "add:4 click:c clear:a restack:a", "a b c d", "-2 -1 >>> 1", "c", ""},
    {"remove the playing track", "add:3 click:b remove:b", "a c", "-1 >>>", "b", ""},
    {"next after removing the playing track", "add:3 click:b remove:b next", "a c", "-1 >>>", "c",
     "STOP OPEN:c.mp3 PLAY"},
    {"shuffle on and off restacks in list order", "add:5 click:c shuffle shuffle", "a b c d e", "-2 -1 >>> 1 2", "c", ""},
};

// Lets a failing test print its script instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.script; }

class PlayOrder : public ::testing::TestWithParam<Case> {};

TEST_P(PlayOrder, LeavesStackAndEngineAsTheUserSees) {
    // Has to come before the script: a "repeat:1" from an earlier case would otherwise carry over.
    quietSettings();
    const Case& c = GetParam();
    PlaylistRig rig;
    runScript(rig, c.script);
    EXPECT_EQ(orderTitles(rig.pl), c.order);
    EXPECT_EQ(stackColumn(rig.pl), c.stack);
    // The std::string makes this a comparison of text; two char pointers would be compared by
    // address.
    EXPECT_EQ(rig.pl->active ? rig.pl->active->title : "-", std::string(c.active));
    EXPECT_EQ(rig.engine.log, c.engine);
    // Equal is allowed: current stands one past the last entry once the order has run out, and is
    // 0 in an empty order.
    EXPECT_LE(rig.pl->current, rig.pl->orderCount);
}

// Test names may hold only letters, digits and underscores, so other characters become '_'. Two
// case names must still differ after that.
INSTANTIATE_TEST_SUITE_P(Scripts, PlayOrder, ::testing::ValuesIn(kCases), [](const auto& row) {
    std::string n;
    for (const char* p = row.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

// Which stack menu entries a row offers, by where its record stands.
TEST(StackMenu, OffersEntriesByPosition) {
    quietSettings();
    struct Row {
        const char* record;
        int repeat;
        uint32_t entries;
    };
    constexpr uint32_t kAlways = kStackClear | kStackRestackAll;
    // b is current, a has played, c is to come and d is out of the order. The current track can't
    // be moved or unstacked, a played one can't be a stopping point, and Play Now is for d alone.
    // With repeat on, the plain stop entry gives way to the repeat one and the one that switches
    // repeat off.
    const Row rows[] = {
        {"a", 0, kStackPlayFromHere | kStackPlayNext | kStackUnstack | kStackQueueAtEnd | kAlways},
        {"b", 0, kStackPlayFromHere | kStackStopAfterThis | kAlways},
        {"b", 1, kStackPlayFromHere | kStackRepeatAfterThis | kStackStopAfterThisRepeatOff | kAlways},
        {"c", 0, kStackPlayFromHere | kStackPlayNext | kStackUnstack | kStackStopAfterThis | kStackQueueAtEnd | kAlways},
        {"c", 1, kStackPlayFromHere | kStackPlayNext | kStackUnstack | kStackRepeatAfterThis |
                     kStackStopAfterThisRepeatOff | kStackQueueAtEnd | kAlways},
        {"d", 0, kStackPlayNow | kStackPlayNext | kStackQueueAtEnd | kAlways},
    };
    PlaylistRig rig;
    runScript(rig, "add:4 click:b unstack:d");
    for (const Row& row : rows) {
        // One rig serves all rows because the entries are worked out at the time of the call from
        // the repeat setting.
        settings().Repeat = row.repeat;
        EXPECT_EQ(stackMenuEntries(rig.pl, rig.find(row.record)), row.entries) << row.record << row.repeat;
    }
}

TEST(StackMenu, StopAfterThisRepeatOffSwitchesRepeatOff) {
    quietSettings();
    // Needed for the script to work at all: the entry is offered only while repeat is on.
    settings().Repeat = 1;
    PlaylistRig rig;
    runScript(rig, "add:3 click:a stopoff:b");
    EXPECT_EQ(settings().Repeat, 0);
    EXPECT_EQ(rig.view.playerRedraws, 1);
}

// A multiset, so that a track lost or doubled by a shuffle changes the result even when the set of
// titles stays the same.
std::multiset<std::string> orderSet(const Playlist* pl) {
    std::multiset<std::string> s;
    for (uint32_t i = 0; i < pl->orderCount; ++i) s.insert(pl->order[i]->title);
    return s;
}

TEST(Shuffle, ReshuffleKeepsEveryTrackAndPlacesTheActiveOne) {
    quietSettings();
    PlaylistRig rig;
    runScript(rig, "add:6 click:d");
    const auto all = orderSet(rig.pl);
    std::set<std::string> firsts;
    for (int round = 0; round < 200; ++round) {
        // With 0 the active track must not come first; with 1, below, it must. Both calls start
        // the order again at place 0.
        reshuffle(rig.pl, 0);
        ASSERT_NE(rig.pl->order[0], rig.pl->active);
        ASSERT_EQ(orderSet(rig.pl), all);
        ASSERT_EQ(rig.pl->current, 0u);
        firsts.insert(rig.pl->order[0]->title);
        reshuffle(rig.pl, 1);
        ASSERT_EQ(rig.pl->order[0], rig.pl->active);
        ASSERT_STREQ(rig.pl->active->stackText, ">>>");
    }
    // Six tracks less the active one. If each comes first about one time in five, 200 rounds
    // practically never miss one.
    EXPECT_EQ(firsts.size(), 5u);  // every other track came first some time
}

// Every order equally likely: a two-track list keeps its order about half the time, and
// each track lands on each place of a four-track list about a quarter of the time (a
// draw from i instead of i + 1 would move every track, and always swap two).
TEST(Shuffle, EveryPlaceIsEquallyLikely) {
    quietSettings();
    // A fixed seed, so that std::rand gives the same sequence on each run with the same C library.
    std::srand(20261222);
    for (int tracks : {2, 4}) {
        PlaylistRig rig;
        runScript(rig, "add:" + std::to_string(tracks));
        // An active track would be steered to or from the first place and spoil the even spread.
        ASSERT_EQ(rig.pl->active, nullptr);
        // A copy of the pointers, since `reshuffle` rearranges the array itself.
        std::vector<TrackRecord*> listOrder(rig.pl->order, rig.pl->order + rig.pl->orderCount);
        std::map<std::pair<TrackRecord*, int>, int> seen;
        int kept = 0;
        const int runs = 4000;
        for (int run = 0; run < runs; ++run) {
            reshuffle(rig.pl, 0);
            bool same = true;
            for (int p = 0; p < tracks; ++p) {
                ++seen[std::make_pair(rig.pl->order[p], p)];
                same = same && rig.pl->order[p] == listOrder[size_t(p)];
            }
            kept += same;
            // Without this, shuffles would pile up over the runs and could hide a bias that a
            // single shuffle has.
            std::copy(listOrder.begin(), listOrder.end(), rig.pl->order);  // each run from the same start
        }
        // Four tracks should land 1000 times on each place, give or take 120; two tracks 2000
        // times, give or take 240.
        double expected = double(runs) / tracks;
        for (TrackRecord* t : listOrder)
            for (int p = 0; p < tracks; ++p)
                EXPECT_NEAR(seen[std::make_pair(t, p)], expected, expected * 0.12) << t->title << " at " << p;
        if (tracks == 2) {
            EXPECT_NEAR(kept, runs / 2, runs / 2 * 0.12) << "two tracks keep their order half the time";
        }
    }
}

TEST(Shuffle, RepeatAtTheEndReshufflesAwayFromTheTrackJustPlayed) {
    quietSettings();
    settings().Repeat = 1;
    PlaylistRig rig;
    runScript(rig, "add:5 shuffle");
    for (int round = 0; round < 50; ++round) {
        // Puts the active track at the end, so the next command has to wrap and shuffle again.
        setActive(rig.pl, rig.pl->order[rig.pl->orderCount - 1]);
        TrackRecord* last = rig.pl->active;
        nextTrackCommand(rig.pl);
        ASSERT_NE(rig.pl->active, last);
        ASSERT_EQ(rig.pl->active, rig.pl->order[0]);
        ASSERT_EQ(orderSet(rig.pl).size(), 5u);
    }
}

TEST(Shuffle, PlayWithNothingLeftReshufflesFirst) {
    quietSettings();
    settings().Shuffle = 1;
    PlaylistRig rig;
    // Cuts the order down to a and then plays past it, which leaves no active track and a
    // one-entry order for Play to start from.
    runScript(rig, "add:4 click:a stopafter:a next");
    ASSERT_EQ(rig.pl->active, nullptr);
    playCommand(rig.pl);
    ASSERT_NE(rig.pl->active, nullptr);
    EXPECT_EQ(rig.pl->order[rig.pl->current], rig.pl->active);
    EXPECT_EQ(rig.pl->orderCount, 1u);
}

// Looking ahead gives what Next would give, and moves nothing.
TEST(PeekNext, NamesWhatNextWouldGiveWithoutMovingCurrent) {
    const struct {
        const char* script;
        const char* next;  // "-" for none
    } rows[] = {
        {"add:3 click:a", "b"},
        {"add:3 click:c", "-"},
        {"repeat:1 add:3 click:c", "a"},
        {"add:3 click:c playnext:a/a", "a"},
        {"add:3 click:a stopafter:a", "-"},
        {"add:3 click:a remove:a", "b"},
        {"add:3 click:b", "c"},
        {"add:3", "b"},
    };
    for (const auto& r : rows) {
        quietSettings();
        PlaylistRig rig;
        runScript(rig, r.script);
        const uint32_t current = rig.pl->current;
        const std::string order = orderTitles(rig.pl);
        TrackRecord* peeked = peekNextFromOrder(rig.pl);
        EXPECT_EQ(peeked ? peeked->title : "-", std::string(r.next)) << r.script;
        EXPECT_EQ(rig.pl->current, current) << r.script;
        EXPECT_EQ(orderTitles(rig.pl), order) << r.script;
        // Comes last because this call may move current, which the checks above need untouched. It
        // compares records, not titles.
        EXPECT_EQ(nextFromOrder(rig.pl), peeked) << r.script;
    }
    // Leaves defaults behind for tests that run later in the same process.
    settings() = Settings{};
}

}  // namespace
}  // namespace quorbel::test
