// The advancing rule. The end of the list is judged by the play order as well as the list
// order, because the next track comes from the play order (after a sort, a "Play next" or
// the playing track's removal the two differ).
#include "player/advance.h"

#include "base/settings.h"
#include "engine/engine.h"

namespace quorbel {
namespace {

void stopWhenDrained(const AdvanceHooks& hooks) {
    hooks.post(hooks.context, ENGCMD_STOP_WHEN_DRAINED, 0);
    if (settings().Autoexit == 1) hooks.post(hooks.context, ENGCMD_ECHO, kExitEcho);
}

}  // namespace

void advanceAfterDelay(Playlist* pl, const AdvanceHooks& hooks) {
    setActive(pl, nextFromOrder(pl));
    if (!pl->active) {
        // Nothing left to play ("Stop after this"): the engine stops once the tail has
        // played, and Autoexit still gets its echo.
        stopWhenDrained(hooks);
        return;
    }
    playActive(pl, 0);  // OPEN and PLAY without STOP: the same format follows without a gap
}

void advanceAfterTrackEnd(Playlist* pl, const AdvanceHooks& hooks) {
    const Settings& s = settings();
    if (s.Repeat == 0 && s.Shuffle == 0 && (!pl->active || !pl->active->next) && !peekNextFromOrder(pl)) {
        stopWhenDrained(hooks);
        return;
    }
    if (s.DelayTime > 0) {
        hooks.startDelay(hooks.context, delayPeriodMs(s.DelayTime));
        return;
    }
    advanceAfterDelay(pl, hooks);
}

unsigned delayPeriodMs(int delayTime) {
    const long long seconds = (delayTime < 0 ? 0LL : static_cast<long long>(delayTime)) + 2;
    const long long ms = seconds * 1000;
    return ms > kMaxTimerMs ? kMaxTimerMs : static_cast<unsigned>(ms);
}

}  // namespace quorbel
