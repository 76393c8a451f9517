// Names of the engine's messages and their trace lines. Portable: the payloads are read
// as the protocol defines them, never freed here.
#include <cinttypes>
#include <cstdio>

#include "base/trace.h"
#include "engine/engine.h"

namespace quorbel {

// Turns one engine message into one trace line. The two entry points at the end check whether
// tracing is on and pass a "cmd" or "note" label to a shared formatter, which takes the name from
// this switch and then chooses a layout by message number. A number without a case gives null, so
// the caller has to supply its own text.
const char* engineMessageName(uint32_t message) {
    switch (message) {
    case ENGCMD_QUIT: return "ENGCMD_QUIT";
    case ENGCMD_OPEN: return "ENGCMD_OPEN";
    case ENGCMD_SEEK: return "ENGCMD_SEEK";
    case ENGCMD_PLAY: return "ENGCMD_PLAY";
    case ENGCMD_STOP: return "ENGCMD_STOP";
    case ENGCMD_PAUSE: return "ENGCMD_PAUSE";
    case ENGCMD_SET_POSITION_RANGE: return "ENGCMD_SET_POSITION_RANGE";
    case ENGCMD_ECHO: return "ENGCMD_ECHO";
    case ENGCMD_STOP_WHEN_DRAINED: return "ENGCMD_STOP_WHEN_DRAINED";
    case ENGCMD_LIST_OUTPUTS: return "ENGCMD_LIST_OUTPUTS";
    case ENGCMD_SET_EQUALISER: return "ENGCMD_SET_EQUALISER";
    case ENGCMD_SWITCH_OUTPUT: return "ENGCMD_SWITCH_OUTPUT";
    case ENGCMD_REGISTER_TYPES: return "ENGCMD_REGISTER_TYPES";
    case ENGCMD_SET_VOLUME: return "ENGCMD_SET_VOLUME";
    case ENGNOTE_STATE: return "ENGNOTE_STATE";
    case ENGNOTE_INFO: return "ENGNOTE_INFO";
    case ENGNOTE_POSITION: return "ENGNOTE_POSITION";
    case ENGNOTE_POSITION_SCALED: return "ENGNOTE_POSITION_SCALED";
    case ENGNOTE_ECHO: return "ENGNOTE_ECHO";
    case ENGNOTE_OUTPUT_NAME: return "ENGNOTE_OUTPUT_NAME";
    case ENGNOTE_STREAM_BUFFER: return "ENGNOTE_STREAM_BUFFER";
    case ENGNOTE_STREAM_TITLE: return "ENGNOTE_STREAM_TITLE";
    default: return nullptr;
    }
}

namespace {

void traceMessage(const char* kind, uint32_t message, uintptr_t w, intptr_t l) {
    const char* name = engineMessageName(message);
    // Declared outside the if because name may point into it until the last traceLine. The longest
    // text, 0x and eight digits, takes 11 bytes with its terminator; 0x1F becomes 0x001F.
    char unknown[16];
    if (!name) {
        std::snprintf(unknown, sizeof unknown, "0x%04" PRIX32, message);
        name = unknown;
    }
    switch (message) {
    case ENGCMD_OPEN:
    case ENGNOTE_STREAM_TITLE:
    case ENGNOTE_OUTPUT_NAME: {
        const char* text = reinterpret_cast<const char*>(w);
        // onListOutputs posts a null block for an output without a name, and %s must not be given
        // null.
        traceLine("%s %s %s %" PRIdPTR, kind, name, text ? text : "(none)", l);
        return;
    }
    case ENGCMD_SET_EQUALISER: {
        const auto* eq = reinterpret_cast<const EqualiserSettings*>(w);
        // A null block leaves the switch for the general line below, which shows w as 0.
        if (!eq) break;
        traceLine("%s %s %" PRId32 " %d %d %d %d %d %d %d %d", kind, name, eq->active, eq->bands[0], eq->bands[1],
                  eq->bands[2], eq->bands[3], eq->bands[4], eq->bands[5], eq->bands[6], eq->bands[7]);
        return;
    }
    case ENGNOTE_INFO: {
        const auto* info = reinterpret_cast<const StreamInfo*>(w);
        if (!info) break;
        traceLine("%s %s %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32 " %" PRId32, kind, name, info->lengthSeconds,
                  info->bitrateKbps, info->sampleRate, info->stereo, info->sixteenBit);
        return;
    }
    default:
        break;
    }
    // The cast matches the signed format, so a w posted as -1 reads as -1.
    traceLine("%s %s %" PRIdPTR " %" PRIdPTR, kind, name, static_cast<intptr_t>(w), l);
}

}  // namespace

// Runs before the post in postEngineCommand: afterwards the engine thread may already have freed
// the block w points to.
void traceEngineCommand(uint32_t command, uintptr_t w, intptr_t l) {
    if (traceOn()) traceMessage("cmd", command, w, l);
}

// Text and info blocks are read through w, so they must still be alive during this call.
void traceEngineNote(uint32_t note, uintptr_t w, intptr_t l) {
    if (traceOn()) traceMessage("note", note, w, l);
}

}  // namespace quorbel
