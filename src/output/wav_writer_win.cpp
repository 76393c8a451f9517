// The WAV file writer output: decoded, equalised PCM into a file the user picks per track.
// The save dialog runs on the engine thread, so engine commands are held back while it is open.
#include "output/wav_writer_win.h"

#include <windows.h>
// after windows.h, which it needs
#include <commdlg.h>

#include <cstring>
#include <new>
#include <vector>

#include "base/settings.h"
#include "engine/engine.h"
#include "engine/module_registry.h"
#include "output/wav_header.h"
#include "base/win_handle.h"

namespace quorbel {
namespace {

constexpr uint32_t kChunkBytes = 32768;
constexpr uint32_t kNameChars = kPathBytes;  // a path of the platform's limit in UTF-8
// The engine's command messages: thread messages with no window. A modal loop on the
// engine thread would take and drop them, so they are held while the prompt runs.
constexpr UINT kEngineCommandFirst = ENGCMD_QUIT;
constexpr UINT kEngineCommandLast = ENGCMD_SET_VOLUME;
constexpr char kFilter[] = "WAV files (*.wav)\0*.wav\0All Files (*.*)\0*.*\0";

WavFilePrompt gPrompt = showWavSaveDialog;  // set by tests before the engine runs
ActivePathSource gPathSource = nullptr;     // set at start-up

struct WriterState {
    UniqueFile file;
    uint64_t written = 0;  // PCM bytes since the header
    int paused = 0;
    unsigned char chunk[kChunkBytes];
};

WriterState* stateOf(OutputModule* out) {
    return static_cast<WriterState*>(out->state);
}

// --- holding engine commands while a modal loop runs ---------------------------------

thread_local std::vector<MSG>* tHeld = nullptr;

BOOL CALLBACK cancelDialog(HWND w, LPARAM) {
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (std::strcmp(cls, "#32770") == 0) PostMessageA(w, WM_COMMAND, IDCANCEL, 0);
    return TRUE;
}

LRESULT CALLBACK holdEngineCommands(int code, WPARAM removing, LPARAM lParam) {
    auto* m = reinterpret_cast<MSG*>(lParam);
    if (code == HC_ACTION && removing == PM_REMOVE && tHeld && !m->hwnd &&
        m->message >= kEngineCommandFirst && m->message <= kEngineCommandLast) {
        tHeld->push_back(*m);  // its heap payload travels with it
        // The engine is asked to end (the player is closing): cancel the dialog rather than
        // leave the engine to be ended forcibly while it waits for the user.
        if (m->message == ENGCMD_QUIT) EnumThreadWindows(GetCurrentThreadId(), cancelDialog, 0);
        m->message = WM_NULL;
        m->wParam = 0;
        m->lParam = 0;
    }
    return CallNextHookEx(nullptr, code, removing, lParam);
}

// Runs the prompt with engine commands held back; afterwards every held command, then
// every one still queued, is posted again in the order it came, so the engine sees
// them all, in order, once the dialog has closed.
int promptHoldingCommands(char* name, uint32_t capacity) {
    std::vector<MSG> held;
    tHeld = &held;
    int chosen;
    {
        UniqueHook hook(SetWindowsHookExA(WH_GETMESSAGE, holdEngineCommands, nullptr, GetCurrentThreadId()));
        chosen = gPrompt(name, capacity);
    }
    tHeld = nullptr;
    MSG m;
    const HWND threadOnly = reinterpret_cast<HWND>(-1);
    while (PeekMessageA(&m, threadOnly, kEngineCommandFirst, kEngineCommandLast, PM_REMOVE))
        held.push_back(m);
    for (const MSG& h : held) PostThreadMessageA(GetCurrentThreadId(), h.message, h.wParam, h.lParam);
    return chosen;
}

// --- the file ------------------------------------------------------------------------

void writeAll(HANDLE file, const void* data, uint32_t bytes) {
    DWORD done = 0;
    WriteFile(file, data, bytes, &done, nullptr);  // write errors are not reported
}

void writeAt(HANDLE file, LONG offset, uint32_t value) {
    const unsigned char le[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                 static_cast<unsigned char>(value >> 16),
                                 static_cast<unsigned char>(value >> 24)};
    SetFilePointer(file, offset, nullptr, FILE_BEGIN);
    writeAll(file, le, sizeof le);
}

// The header was written from the track's announced length; the sizes are patched to
// what was really written, so a short track or a stream still reads back correctly.
void finishFile(WriterState* st) {
    if (!st->file) return;
    const WavSizes sizes = wavSizesFor(st->written);
    if (sizes.padBytes) {
        const unsigned char pad = 0;
        writeAll(st->file.get(), &pad, 1);
    }
    writeAt(st->file.get(), kWavRiffSizeOffset, sizes.riffSize);
    writeAt(st->file.get(), kWavDataSizeOffset, sizes.dataSize);
    st->file.reset();
    st->written = 0;
}

// Asks for a file until one can be created or the user cancels; 1 with the header written.
int startFile(OutputModule* out, WriterState* st) {
    StreamInfo info{};
    out->decoder->getInfo(out->decoder, &info);
    char path[kNameChars] = "";
    if (gPathSource) gPathSource(path, sizeof path);
    path[sizeof path - 1] = '\0';
    char name[kNameChars];
    suggestWavName(path, name, sizeof name);
    for (;;) {
        if (!promptHoldingCommands(name, sizeof name)) return 0;
        st->file.reset(fileOrNull(CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                              FILE_ATTRIBUTE_NORMAL, nullptr)));
        if (st->file) break;
    }
    uint8_t header[kWavHeaderBytes];
    makeWavHeader(info, isHttpPath(path) != 0, header);
    writeAll(st->file.get(), header, sizeof header);
    st->written = 0;
    return 1;
}

// --- slots ---------------------------------------------------------------------------

int writerOpen(OutputModule* out, const StreamInfo*, EqualiserStage* stage) {
    out->state = new (std::nothrow) WriterState;
    out->wakeEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    out->stage = stage;
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    return 0;
}

void writerClose(OutputModule* out) {
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
    if (WriterState* st = stateOf(out)) finishFile(st);
    if (out->wakeEvent) CloseHandle(out->wakeEvent);
    out->wakeEvent = nullptr;
    delete stateOf(out);
    out->state = nullptr;
}

void writerPump(OutputModule* out) {
    WriterState* st = stateOf(out);
    if (!st || !out->decoder) return;
    if (!st->file && !startFile(out, st)) return;  // cancelled: wait for the next command
    uint32_t bytes = kChunkBytes;
    const int more = out->decoder->decode(out->decoder, st->chunk, &bytes);
    if (bytes > kChunkBytes) bytes = kChunkBytes;
    if (out->stage) out->stage->process(out->stage, st->chunk, bytes);
    if (bytes) {
        writeAll(st->file.get(), st->chunk, bytes);
        st->written += bytes;
    }
    if (!more) {
        out->decoder->close(out->decoder);
        out->decoder = nullptr;
        finishFile(st);  // the next track asks for a new file
    }
    if (!st->paused) SetEvent(out->wakeEvent);
}

void writerSetPause(OutputModule* out, int paused) {
    WriterState* st = stateOf(out);
    if (!st || !st->file) return;
    st->paused = paused == 1 ? 1 : 0;
    if (!st->paused) SetEvent(out->wakeEvent);
}

int writerIsDrained(OutputModule*) {
    return 1;
}
void writerFlush(OutputModule*) {}

}  // namespace

WavFilePrompt setWavFilePrompt(WavFilePrompt prompt) {
    WavFilePrompt previous = gPrompt;
    gPrompt = prompt ? prompt : showWavSaveDialog;
    return previous;
}

void setWavWriterPathSource(ActivePathSource source) {
    gPathSource = source;
}

int showWavSaveDialog(char* name, uint32_t capacity) {
    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFilter = kFilter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = name;
    ofn.nMaxFile = capacity;
    ofn.lpstrInitialDir = settings().Directory[0] ? settings().Directory : nullptr;
    ofn.Flags = OFN_ENABLESIZING | OFN_EXPLORER | OFN_HIDEREADONLY;
    return GetSaveFileNameA(&ofn) ? 1 : 0;
}

void initWavWriterOutput(OutputModule* out) {
    *out = OutputModule{.open = writerOpen,
                        .close = writerClose,
                        .pump = writerPump,
                        .setPause = writerSetPause,
                        .isDrained = writerIsDrained,
                        .flush = writerFlush,
                        .refilter = nullptr,
                        .setVolume = nullptr,
                        .isLost = nullptr,
                        .reopen = nullptr,
                        .decoder = nullptr,
                        .wakeEvent = nullptr,
                        .name = "WAV File Writer",
                        .stage = nullptr,
                        .state = nullptr};
}

}  // namespace quorbel
