// The advancing rule after a track ends, over Repeat, Shuffle, Autoexit, DelayTime and
// the cases where the play order and the list order disagree.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "player/advance.h"
#include "playlist/playlist_fakes.h"

namespace quorbel::test {
namespace {

struct Hooks {
    std::string log;
    AdvanceHooks link{};
    Hooks() {
        link = {
            .context = this,
            .post = [](void* c, std::uint32_t command, std::uintptr_t w) {
                auto* self = static_cast<Hooks*>(c);
                self->say(command == ENGCMD_STOP_WHEN_DRAINED ? "DRAINED"
                          : command == ENGCMD_ECHO            ? "ECHO:" + std::to_string(w)
                                                              : "?");
                return 1;
            },
            .startDelay = [](void* c, unsigned ms) { static_cast<Hooks*>(c)->say("DELAY:" + std::to_string(ms)); },
        };
    }
    void say(const std::string& word) { log += (log.empty() ? "" : " ") + word; }
};

struct Rig {
    PlaylistRig playlist;
    Hooks hooks;
    explicit Rig(int tracks) {
        quietSettings();
        for (int i = 0; i < tracks; ++i)
            addFile(playlist.pl, (std::string(1, char('a' + i)) + ".mp3").c_str(), nullptr);
    }
    TrackRecord* at(const char* title) { return playlist.find(title); }
    void play(const char* title) { activateRecord(playlist.pl, at(title)); }
    // The end notice: what the hooks and the playlist's engine were given.
    std::string end() {
        playlist.engine.log.clear();
        hooks.log.clear();
        advanceAfterTrackEnd(playlist.pl, hooks.link);
        return said();
    }
    std::string delayFired() {
        playlist.engine.log.clear();
        hooks.log.clear();
        advanceAfterDelay(playlist.pl, hooks.link);
        return said();
    }
    std::string said() const {
        std::string both = hooks.log;
        if (!playlist.engine.log.empty()) both += (both.empty() ? "" : " ") + playlist.engine.log;
        return both;
    }
    std::string active() const {
        const TrackRecord* r = playlist.pl->active;
        return r ? r->title : "-";
    }
};

struct Case {
    const char* name;
    int repeat, shuffle, autoexit;
    const char* playing;
    const char* posted;
    const char* active;
};

const Case kCases[] = {
    {"a middle track goes on without a stop", 0, 0, 0, "a", "OPEN:b.mp3 PLAY", "b"},
    {"the last track drains", 0, 0, 0, "c", "DRAINED", "c"},
    {"the last track with Autoexit ends the program after the drain", 0, 0, 1, "c", "DRAINED ECHO:301", "c"},
    {"the last track with Repeat wraps", 1, 0, 0, "c", "OPEN:a.mp3 PLAY", "a"},
    {"Repeat in the middle", 1, 0, 1, "b", "OPEN:c.mp3 PLAY", "c"},
};

TEST(Advance, RepeatAutoexitAndTheLastTrack) {
    for (const Case& c : kCases) {
        Rig rig(3);
        settings().Repeat = c.repeat;
        settings().Shuffle = c.shuffle;
        settings().Autoexit = c.autoexit;
        rig.play(c.playing);
        EXPECT_EQ(rig.end(), c.posted) << c.name;
        EXPECT_EQ(rig.active(), c.active) << c.name;
    }
    settings() = Settings{};
}

TEST(Advance, ShuffleWithoutRepeatStopsAtTheEndOfTheOrder) {
    Rig rig(1);
    toggleShuffle(rig.playlist.pl);
    settings().Autoexit = 1;
    rig.play("a");
    // Shuffle skips the first test, but nothing follows: the engine drains, the echo follows.
    EXPECT_EQ(rig.end(), "DRAINED ECHO:301");
    EXPECT_EQ(rig.active(), "-");
    settings() = Settings{};
}

TEST(Advance, DelayTimeWaitsThenPlaysTheNext) {
    Rig rig(3);
    settings().DelayTime = 3;
    rig.play("a");
    EXPECT_EQ(rig.end(), "DELAY:5000");
    EXPECT_EQ(rig.active(), "a");
    EXPECT_EQ(rig.delayFired(), "OPEN:b.mp3 PLAY");
    EXPECT_EQ(rig.active(), "b");
    settings().DelayTime = -4;  // counts as 0: no delay at all
    EXPECT_EQ(rig.end(), "OPEN:c.mp3 PLAY");
    settings() = Settings{};
}

TEST(Advance, DelayPeriodStaysInTheTimersRange) {
    const struct {
        int delay;
        unsigned ms;
    } rows[] = {{0, 2000}, {3, 5000}, {-1, 2000}, {INT_MIN, 2000}, {2147481, 2147483000u}, {INT_MAX, 0x7FFFFFFFu}};
    for (const auto& r : rows) EXPECT_EQ(delayPeriodMs(r.delay), r.ms) << r.delay;
}

// The play order decides what follows, whatever the list order says.
TEST(Advance, TheEndIsJudgedByThePlayOrder) {
    {  // sorted so the playing track is last in the list while the order goes on
        Rig rig(3);
        rig.play("a");
        sortPlaylist(rig.playlist.pl, 1, 1);  // by title, descending: c b a
        ASSERT_EQ(rig.playlist.pl->tail, rig.at("a"));
        EXPECT_EQ(rig.end(), "OPEN:b.mp3 PLAY") << "sorted";
    }
    {  // "Play next" on an earlier track while the last one plays
        Rig rig(3);
        rig.play("c");
        playNext(rig.playlist.pl, rig.at("a"));
        EXPECT_EQ(rig.end(), "OPEN:a.mp3 PLAY") << "play next";
    }
    {  // the playing track removed: detached, without links
        Rig rig(3);
        rig.play("a");
        removeTrack(rig.playlist.pl, rig.at("a"));
        ASSERT_TRUE(rig.playlist.pl->active && rig.playlist.pl->active->detached);
        EXPECT_EQ(rig.end(), "OPEN:b.mp3 PLAY") << "removed";
    }
    {  // "Stop after this" with Autoexit: the list goes on, the order does not
        Rig rig(3);
        settings().Autoexit = 1;
        rig.play("a");
        truncateAfter(rig.playlist.pl, rig.at("a"));
        EXPECT_EQ(rig.end(), "DRAINED ECHO:301") << "stop after this";
        EXPECT_EQ(rig.active(), "-");
    }
    {  // and the same after a delay
        Rig rig(3);
        settings().DelayTime = 1;
        rig.play("a");
        truncateAfter(rig.playlist.pl, rig.at("a"));
        EXPECT_EQ(rig.end(), "DELAY:3000");
        EXPECT_EQ(rig.delayFired(), "DRAINED") << "stop after this, delayed";
    }
    settings() = Settings{};
}

}  // namespace
}  // namespace quorbel::test
