// The engine thread's handle, its commands and notifications, and the decoder lookup.
// Portable header (no windows.h): kernel handles and windows travel as void*.
//
// Threads: createEngine, destroyEngine and the post helpers run on the user-interface
// thread; everything inside EngineState belongs to the engine thread, except the
// decoders' extension lists, which other threads may read once createEngine returned.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/mixer_command.h"  // ENGCMD_SET_VOLUME, kept there for the mixer code
#include "engine/modules.h"

namespace quorbel {

// Commands: thread messages to EngineHandle::threadId. A heap payload is a copy made with
// heapCopy/heapCopyText; from the moment it is posted the engine owns and frees it.
inline constexpr uint32_t ENGCMD_QUIT = 0x8001;
inline constexpr uint32_t ENGCMD_OPEN = 0x8002;                // wParam: heap text, path or URL
inline constexpr uint32_t ENGCMD_SEEK = 0x8003;                // wParam numerator, lParam denominator
inline constexpr uint32_t ENGCMD_PLAY = 0x8004;
inline constexpr uint32_t ENGCMD_STOP = 0x8005;
inline constexpr uint32_t ENGCMD_PAUSE = 0x8006;
inline constexpr uint32_t ENGCMD_SET_POSITION_RANGE = 0x8008;  // wParam: range
inline constexpr uint32_t ENGCMD_ECHO = 0x8009;                // wParam: any value
inline constexpr uint32_t ENGCMD_STOP_WHEN_DRAINED = 0x800A;
inline constexpr uint32_t ENGCMD_LIST_OUTPUTS = 0x800B;
inline constexpr uint32_t ENGCMD_SET_EQUALISER = 0x800C;       // wParam: heap EqualiserSettings
inline constexpr uint32_t ENGCMD_SWITCH_OUTPUT = 0x800D;       // index read from Outputmode
inline constexpr uint32_t ENGCMD_REGISTER_TYPES = 0x800E;
static_assert(ENGCMD_SET_VOLUME == 0x800F);  // wParam: 0..100, lParam: outputBit()s played at full

// Notifications: posted to EngineHandle::notifyWindow; lParam 0 unless stated.
inline constexpr uint32_t ENGNOTE_STATE = 0x8101;            // wParam: STATE_*
inline constexpr uint32_t ENGNOTE_INFO = 0x8102;             // wParam: heap StreamInfo, receiver frees
inline constexpr uint32_t ENGNOTE_POSITION = 0x8103;         // wParam: whole seconds
inline constexpr uint32_t ENGNOTE_POSITION_SCALED = 0x8104;  // wParam: scaled to the position range
inline constexpr uint32_t ENGNOTE_ECHO = 0x8105;             // wParam: that of ENGCMD_ECHO
inline constexpr uint32_t ENGNOTE_OUTPUT_NAME = 0x8106;      // wParam: heap text or 0, lParam: index
inline constexpr uint32_t ENGNOTE_STREAM_BUFFER = 0x8107;    // posted by the HTTP reader thread
// Posted by the HTTP reader thread: wParam heap UTF-8 text (receiver frees), lParam 1 for
// a title the station announced, 0 for the station's name.
inline constexpr uint32_t ENGNOTE_STREAM_TITLE = 0x8108;
inline constexpr uint32_t kEngineNoteFirst = ENGNOTE_STATE;
inline constexpr uint32_t kEngineNoteLast = ENGNOTE_STREAM_TITLE;

// ENGNOTE_STATE(STATE_FINISHED) carries in lParam why a track that could not be opened
// failed: 0 none given (it played to its end), a stream's failure (input/http_stream.h,
// StreamFailure), or a local file's OpenFailure.
enum EnginePlayState { STATE_FINISHED = 1, STATE_PAUSED = 2, STATE_PLAYING = 3, STATE_STOPPED = 4 };
// A local file's reasons, beyond StreamFailure's values.
enum OpenFailure { kOpenFileNotFound = 101, kOpenNotSupported = 102 };

// The default value of "Quorbel.Audio" keys written by ENGCMD_REGISTER_TYPES.
inline constexpr char kAudioFileType[] = "Quorbel.Audio";

// Lives on the engine thread's stack for the thread's whole life.
struct EngineState {
    DecoderModule decoders[kDecoderCount];  // index order = lookup order
    OutputModule outputs[kOutputCount];     // indexed as Outputmode counts them
    int currentOutputIndex;
    OutputModule* currentOutput;
    int outputOpen;     // 1 while currentOutput is open
    int outputPaused;   // 1 while setPause(1) is in force on the open output
    int outputLost;     // 1 while the open output's device is gone and being looked for
    uint32_t lostSinceMs;   // tick count when the loss was noticed (or the pause ended)
    uint32_t nextRetryMs;   // tick count of the next reopen attempt
    StreamInfo openFormat;  // sampleRate, stereo, sixteenBit the output was opened with
    EqualiserStage stage;
    int volume;         // last ENGCMD_SET_VOLUME, given to every output opened
    uint32_t volumeReached;  // its lParam: outputs the system mixer reaches, played at full
    int positionRange;  // last ENGCMD_SET_POSITION_RANGE
    int lastPosition;   // last ENGNOTE_POSITION, -1 none
    int lastScaled;     // last ENGNOTE_POSITION_SCALED, -1 none
    int quitRequested;
    int pumpNow;        // set by handlers that want pump to run without waiting
    int comReady;       // the component runtime was initialised for this thread
    NotifyWindow notifyWindow;
    // Chooses and opens the decoder of an http or https URL by what the server sends;
    // nullptr: by the URL's extension, as for files.
    DecoderModule* (*findStreamDecoder)(EngineState* engine, const char* url);
    int openFailure;  // why the last open found no decoder (0 none known)
};

struct SystemMixer;  // engine/mixer_win.h: the mixer handle and its volume control's id

// The user-interface thread's handle on the engine.
struct EngineHandle {
    void* thread;                    // HANDLE of the engine thread
    uint32_t threadId;               // target of every command
    void* readyEvent;                // only during createEngine
    NotifyWindow notifyWindow;       // the player window
    const EngineState* engineState;  // for the read-only extension test only
    SystemMixer* mixer;              // opened by createEngine; nullptr with createEngineWith
};

// The initialisers the engine thread fills its modules with; tests substitute doubles.
struct EngineModuleSet {
    void (*initDecoder[kDecoderCount])(DecoderModule*);
    void (*initOutput[kOutputCount])(OutputModule*);
    void (*initStage)(EqualiserStage*);
    DecoderModule* (*findStreamDecoder)(EngineState*, const char*);  // may be nullptr
};

// The built-in modules (Windows build).
const EngineModuleSet& builtInModules();

// Starts the engine thread, waits until it takes commands, then opens the system mixer
// (Windows build).
EngineHandle* createEngine(NotifyWindow notifyWindow);
// The same with other modules and without the system mixer (for tests).
EngineHandle* createEngineWith(NotifyWindow notifyWindow, const EngineModuleSet& modules);
// Stops playback, closes the mixer, ends the thread (forcibly after 1000 ms), frees the handle.
void destroyEngine(EngineHandle* handle);

// Posts a command; a failed post frees nothing (see the helpers below for payloads).
int postEngineCommand(const EngineHandle* handle, uint32_t command, uintptr_t wParam, intptr_t lParam);
// Post a heap copy of the path / settings; the copy is freed here when the post fails.
int postEngineOpen(const EngineHandle* handle, const char* path);
int postEngineEqualiser(const EngineHandle* handle, const EqualiserSettings& settings);

// The test trace (base/trace.h) of commands and notifications, one line each with the
// message's name and its arguments (texts and blocks shown by what they hold).
const char* engineMessageName(uint32_t message);  // "ENGCMD_OPEN"; nullptr for others
void traceEngineCommand(uint32_t command, uintptr_t wParam, intptr_t lParam);
void traceEngineNote(uint32_t note, uintptr_t wParam, intptr_t lParam);

// Process-heap copies for payloads that cross threads (Windows build).
void* heapCopy(const void* bytes, size_t size);
char* heapCopyText(const char* text);
void heapFree(void* block);
// Blocks made by heapCopy and not yet freed by heapFree (the tests' leak check).
int liveHeapCopies();

// Asks the decoders in index order; returns the one that opened path, or nullptr.
// A module whose open refuses is left (its later entries are not tried).
DecoderModule* findDecoder(EngineState* engine, const char* path);
// 1 when some decoder lists the path's extension (ignoring case). Read-only; safe from
// any thread once the engine is ready.
int isSupportedExtension(const EngineState* engine, const char* path);
// position / length * range in single precision, truncated; 0 when length or range is 0.
int scalePosition(int position, int lengthSeconds, int range);

}  // namespace quorbel
