// The function tables through which the engine drives decoders, outputs and the
// equaliser stage, and the records they exchange.
//
// Threads: every slot below is called on the engine thread only. The one exception is
// the extension lists, which the user-interface thread reads (never writes) once the
// engine has signalled that it is ready; they do not change after that.
//
// Ownership: the engine owns the modules; each module owns its `state` and its
// ExtensionEntry list. Slots a module does not need hold a named do-nothing function,
// except OutputModule::refilter, ::setVolume, ::isLost and ::reopen, which the engine
// tests before calling.
#pragma once

#include <cstdint>

namespace quorbel {

using NotifyWindow = void*;  // the player window (an HWND) that streams notify
using KernelEvent = void*;   // an auto-reset event HANDLE

// Describes a decoded track. Fields sampleRate, stereo and sixteenBit are the PCM
// format decode() delivers (interleaved, 16-bit signed LE or 8-bit unsigned).
struct StreamInfo {
    int32_t lengthSeconds;  // 0 when unknown (streams)
    int32_t bitrateKbps;    // for display; 0 when unknown
    int32_t sampleRate;     // Hz per channel
    int32_t stereo;         // 1 two channels, 0 one
    int32_t sixteenBit;     // 1 16-bit samples, 0 8-bit
};

// The 12-byte block carrying equaliser settings to the engine.
struct EqualiserSettings {
    int32_t active;   // nonzero = on
    int8_t bands[8];  // lowest band first
};
static_assert(sizeof(EqualiserSettings) == 12);

struct ExtensionEntry {
    char* ext;             // owned; without its dot, matched ignoring case
    uintptr_t tag;         // handed back to open(): 0 for built-ins, the plug-in record for the bridge
    ExtensionEntry* next;  // next node or nullptr
};

struct DecoderModule {
    // Frees the state and every ExtensionEntry; called once as the engine thread ends.
    void (*shutdown)(DecoderModule* module);
    // Opens a file path or URL (closing any open one first); 1 = can decode, else left closed.
    int (*open)(DecoderModule* module, const char* path, uintptr_t tag, NotifyWindow notifyWindow);
    // Releases the open file; harmless when nothing is open.
    void (*close)(DecoderModule* module);
    // Continues decoding at numerator/denominator of the track; result ignored.
    void (*seek)(DecoderModule* module, int32_t numerator, int32_t denominator);
    // Fills all five fields for the open file.
    void (*getInfo)(DecoderModule* module, StreamInfo* out);
    // *bytes: capacity in, bytes written out (0 allowed). Nonzero while more may follow;
    // 0 at the end or on error (bytes written by that call are still played).
    int (*decode)(DecoderModule* module, void* buffer, uint32_t* bytes);
    // Current playing position in whole seconds.
    int (*getPosition)(DecoderModule* module);
    void* state;                  // module-owned
    ExtensionEntry* extensions;   // module-owned, fixed after initialisation
};

struct EqualiserStage {
    // On each output open for a new format: clears history, decides whether to process.
    void (*setup)(EqualiserStage* stage, int32_t sampleRate, int32_t sixteenBit);
    // Frees the state; when the engine thread ends.
    void (*release)(EqualiserStage* stage);
    // Takes new settings; *changed = 1 when the on/off flag changed, else 0.
    void (*setBands)(EqualiserStage* stage, const EqualiserSettings* settings, int* changed);
    // Processes a block of PCM in place.
    void (*process)(EqualiserStage* stage, void* samples, uint32_t bytes);
    void* state;
};

struct OutputModule {
    // Opens the device for format fields 2-4, creates wakeEvent and state, stores stage,
    // sets the engine thread's priority. Result ignored by the engine.
    int (*open)(OutputModule* out, const StreamInfo* format, EqualiserStage* stage);
    // Stops at once, releases device and state, closes wakeEvent, normal priority again.
    void (*close)(OutputModule* out);
    // Pulls PCM from `decoder`, processes it, hands the device what it can take now.
    // When decode returns 0 it closes the decoder and clears `decoder`.
    void (*pump)(OutputModule* out);
    void (*setPause)(OutputModule* out, int paused);
    // 1 when everything handed over has played, or when no device could be opened.
    int (*isDrained)(OutputModule* out);
    // Discards audio handed over but not yet played (after a seek).
    void (*flush)(OutputModule* out);
    // Optional (may be nullptr): re-runs the stage over queued audio.
    void (*refilter)(OutputModule* out);
    // Optional (may be nullptr): device volume 0..100.
    void (*setVolume)(OutputModule* out, int percent);
    // Optional (may be nullptr: never lost): 1 when the device has stopped taking audio
    // for a while although it plays and is not paused (unplugged, its server gone), or
    // when no device could be opened at all.
    int (*isLost)(OutputModule* out);
    // Optional, given with isLost: lets go of the lost device without waiting on it, then
    // opens the current default device in the same format and queues first what had been
    // handed over but not heard, paused if the output is paused. 1 = on a device again;
    // 0 = none yet (the engine calls it again later).
    int (*reopen)(OutputModule* out);
    DecoderModule* decoder;   // written by the engine, cleared by pump at end of stream
    KernelEvent wakeEvent;    // created by open; signalled when pump should run
    const char* name;         // display name
    EqualiserStage* stage;    // given to open
    void* state;              // output-owned, created by open, freed by close
};

inline constexpr int kDecoderCount = 4;
enum DecoderIndex { kDecoderPlugin = 0, kDecoderOgg = 1, kDecoderWav = 2, kDecoderMp3 = 3 };
inline constexpr int kOutputCount = 3;
enum OutputIndex { kOutputWaveMapper = 0, kOutputDirectSound = 1, kOutputWavWriter = 2 };

// Registers an extension unless the list has it already (ignoring case); new entries go
// at the head. Returns 1 when an entry was added.
int addExtension(DecoderModule* module, const char* text, uintptr_t tag);
// Frees a module's extension list (for shutdown slots).
void freeExtensions(DecoderModule* module);
// Finds the entry matching ext (no dot, ignoring case), or nullptr.
const ExtensionEntry* findExtension(const DecoderModule* module, const char* ext);
// The text after the last '.', or nullptr when there is none.
const char* pathExtension(const char* path);

// Shared do-nothing slots.
void decoderNoClose(DecoderModule*);
void decoderNoSeek(DecoderModule*, int32_t, int32_t);
int decoderNoPosition(DecoderModule*);

}  // namespace quorbel
