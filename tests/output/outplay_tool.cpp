// outplay: plays a WAV fixture through one output module, driven directly the way the engine
// drives it or through the engine thread itself, with timed steps, for the end-to-end scripts.
//   outplay waveout|writer FILE.wav [--active PATH] [--claim-seconds N] [--post-while-dialog]
//           [MS:pause] [MS:resume] [MS:seek:NUM/DEN] [MS:volume:V] [MS:eq:BAND]
//   outplay engine FILE.wav [--output waveout|dsound] [--repeat] [--commands PATH]
//           [the same steps, posted as engine commands]
// MS counts from the start of playback. Prints each step it takes and, with
// --post-while-dialog, the engine commands it got back after the save dialog closed.
// In engine mode every state note is printed with its time; --repeat plays the file again
// each time it finishes (as the player advances); --commands names a text file whose new
// lines (play, pause, stop, quit, count) are taken as they are written, for scripts that
// act on the sound server meanwhile. "count" prints the process's handles and threads.
#include <windows.h>
// after windows.h
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/settings.h"
#include "engine/engine.h"
#include "engine/module_registry.h"
#include "output/pcm_source.h"
#include "output/wav_writer_win.h"

using namespace quorbel;
using namespace quorbel::test;

namespace {

constexpr UINT kCmdEcho = 0x8009;
constexpr int kPostedEchoes = 3;
constexpr DWORD kDialogPollMs = 50;
constexpr DWORD kDialogWaitPolls = 600;

struct Step {
    DWORD atMs;
    std::string action;
    std::string arg;
    bool done = false;
};

std::string gActive;
DWORD gMainThread = 0;

struct EngineRun {
    int output = kOutputWaveMapper;
    bool repeat = false;
    std::string commands;  // file of commands written while the tool runs
};

// Wine's GetProcessHandleCount says 0: the handle values in use are counted instead.
int handleCount() {
    constexpr uintptr_t kHandleValues = 65536;
    int n = 0;
    for (uintptr_t v = 4; v < kHandleValues; v += 4) {
        DWORD flags = 0;
        n += GetHandleInformation(reinterpret_cast<HANDLE>(v), &flags) ? 1 : 0;
    }
    return n;
}

int threadCount() {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return -1;
    THREADENTRY32 t{};
    t.dwSize = sizeof t;
    int n = 0;
    for (BOOL ok = Thread32First(snap, &t); ok; ok = Thread32Next(snap, &t)) {
        n += t.th32OwnerProcessID == GetCurrentProcessId();
    }
    CloseHandle(snap);
    return n;
}

// The lines of `path` after the first `*seen` ones; *seen counts them.
std::vector<std::string> newLines(const std::string& path, size_t* seen) {
    std::vector<std::string> out;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return out;
    char line[256];
    size_t n = 0;
    while (std::fgets(line, sizeof line, f)) {
        std::string text(line);
        if (text.empty() || text.back() != '\n') break;  // not written whole yet
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        if (++n > *seen) out.push_back(text);
    }
    std::fclose(f);
    *seen = n > *seen ? n : *seen;
    return out;
}

void activePath(char* path, uint32_t capacity) {
    lstrcpynA(path, gActive.c_str(), static_cast<int>(capacity));
}

BOOL CALLBACK findDialog(HWND w, LPARAM found) {
    char cls[16] = {};
    GetClassNameA(w, cls, sizeof cls);
    if (!std::strcmp(cls, "#32770") && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(found) = w;
        return FALSE;
    }
    return TRUE;
}

// Waits for the save dialog on the main (engine) thread, then posts commands to it.
DWORD WINAPI postWhileDialog(void*) {
    for (DWORD i = 0; i < kDialogWaitPolls; ++i) {
        HWND dialog = nullptr;
        EnumThreadWindows(gMainThread, findDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog) {
            for (int n = 1; n <= kPostedEchoes; ++n) PostThreadMessageA(gMainThread, kCmdEcho, n, 0);
            std::printf("posted %d commands while the dialog was open\n", kPostedEchoes);
            std::fflush(stdout);
            return 0;
        }
        Sleep(kDialogPollMs);
    }
    return 1;
}

bool parseStep(const char* text, Step& s) {
    char* end = nullptr;
    s.atMs = std::strtoul(text, &end, 10);
    if (!end || *end != ':') return false;
    std::string rest = end + 1;
    const size_t colon = rest.find(':');
    s.action = rest.substr(0, colon);
    s.arg = colon == std::string::npos ? "" : rest.substr(colon + 1);
    return true;
}

void apply(OutputModule& out, EqualiserStage& eq, Step& s, bool& pumpNow) {
    if (s.action == "pause") {
        out.setPause(&out, 1);
    } else if (s.action == "resume") {
        out.setPause(&out, 0);
        pumpNow = true;
    } else if (s.action == "seek") {
        const int num = std::atoi(s.arg.c_str());
        const size_t slash = s.arg.find('/');
        const int den = slash == std::string::npos ? 1 : std::atoi(s.arg.c_str() + slash + 1);
        if (out.decoder) out.decoder->seek(out.decoder, num, den);
        out.flush(&out);
        out.setPause(&out, 0);
        pumpNow = true;
    } else if (s.action == "volume") {
        if (out.setVolume) out.setVolume(&out, std::atoi(s.arg.c_str()));
    } else if (s.action == "eq") {
        EqualiserSettings settings{.active = 1, .bands = {}};
        std::memset(settings.bands, std::atoi(s.arg.c_str()), sizeof settings.bands);
        int changed = 0;
        eq.setBands(&eq, &settings, &changed);
        if (out.refilter) out.refilter(&out);
    }
    std::printf("%lu %s %s\n", static_cast<unsigned long>(s.atMs), s.action.c_str(), s.arg.c_str());
    std::fflush(stdout);
    s.done = true;
}

// The engine with the built-in modules on one output; steps become commands and the run
// ends when the track has finished and the output has played it out, or on "quit".
int playThroughEngine(const char* file, std::vector<Step>& steps, const EngineRun& run) {
    constexpr DWORD kHangGuardMs = 240000;
    settings().Outputmode = run.output;
    HWND notes =
        CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EngineHandle* engine = createEngineWith(notes, builtInModules());
    postEngineCommand(engine, ENGCMD_SET_VOLUME, 100, 0);
    postEngineOpen(engine, file);
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    const DWORD start = GetTickCount();
    bool finished = false, stopped = false, quit = false;
    // The command waiting for the state note that shows it was taken, and when it was posted.
    std::string waiting;
    int waitingState = 0;
    DWORD posted = 0;
    size_t commandsSeen = 0;
    while (!stopped && !quit && GetTickCount() - start < kHangGuardMs) {
        const DWORD now = GetTickCount() - start;
        DWORD wait = 100;
        for (const std::string& c : run.commands.empty() ? std::vector<std::string>{} : newLines(run.commands, &commandsSeen)) {
            std::printf("command %s at %lu\n", c.c_str(), static_cast<unsigned long>(now));
            const int expect = c == "pause" ? STATE_PAUSED : c == "stop" ? STATE_STOPPED : STATE_PLAYING;
            if (c == "play" || c == "pause" || c == "stop" || c == "restart") {
                waiting = c;
                waitingState = expect;
                posted = GetTickCount();
            }
            if (c == "play") {
                postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
            } else if (c == "pause") {
                postEngineCommand(engine, ENGCMD_PAUSE, 0, 0);
            } else if (c == "stop") {
                postEngineCommand(engine, ENGCMD_STOP, 0, 0);
            } else if (c == "restart") {  // what the player's Play, Next and Previous post
                postEngineCommand(engine, ENGCMD_STOP, 0, 0);
                postEngineOpen(engine, file);
                postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
            } else if (c == "count") {
                std::printf("counts handles %d threads %d\n", handleCount(), threadCount());
            } else if (c == "quit") {
                const DWORD t = GetTickCount();
                destroyEngine(engine);
                engine = nullptr;
                std::printf("quit took %lu ms\n", static_cast<unsigned long>(GetTickCount() - t));
                quit = true;
            }
            std::fflush(stdout);
        }
        if (quit) break;
        for (Step& s : steps) {
            if (s.done) continue;
            if (s.atMs > now) {
                if (s.atMs - now < wait) wait = s.atMs - now;
                continue;
            }
            if (s.action == "pause") {
                postEngineCommand(engine, ENGCMD_PAUSE, 0, 0);
            } else if (s.action == "resume") {
                postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
            } else if (s.action == "seek") {
                const size_t slash = s.arg.find('/');
                const int den = slash == std::string::npos ? 1 : std::atoi(s.arg.c_str() + slash + 1);
                postEngineCommand(engine, ENGCMD_SEEK, std::atoi(s.arg.c_str()), den);
            } else if (s.action == "volume") {
                postEngineCommand(engine, ENGCMD_SET_VOLUME, std::atoi(s.arg.c_str()), 0);
            } else if (s.action == "eq") {
                EqualiserSettings eq{.active = 1, .bands = {}};
                std::memset(eq.bands, std::atoi(s.arg.c_str()), sizeof eq.bands);
                postEngineEqualiser(engine, eq);
            }
            std::printf("%lu %s %s\n", static_cast<unsigned long>(s.atMs), s.action.c_str(), s.arg.c_str());
            s.done = true;
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.hwnd != notes) {
                DispatchMessageA(&m);
            } else if (m.message == ENGNOTE_STATE) {
                std::printf("state %llu at %lu\n", static_cast<unsigned long long>(m.wParam),
                            static_cast<unsigned long>(GetTickCount() - start));
                if (!waiting.empty() && int(m.wParam) == waitingState) {
                    std::printf("%s taken in %lu ms\n", waiting.c_str(), static_cast<unsigned long>(GetTickCount() - posted));
                    waiting.clear();
                }
                if (m.wParam == STATE_FINISHED && run.repeat) {
                    postEngineOpen(engine, file);
                    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
                } else {
                    finished = finished || m.wParam == STATE_FINISHED;
                    stopped = finished && m.wParam == STATE_STOPPED;
                }
                std::fflush(stdout);
            } else if (m.message == ENGNOTE_POSITION) {
                std::printf("position %llu at %lu\n", static_cast<unsigned long long>(m.wParam),
                            static_cast<unsigned long>(GetTickCount() - start));
            } else if (m.message == ENGNOTE_INFO || (m.message == ENGNOTE_OUTPUT_NAME && m.wParam)) {
                heapFree(reinterpret_cast<void*>(m.wParam));  // ours from the moment it was posted
            }
        }
    }
    std::printf("played %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
    if (engine) destroyEngine(engine);
    DestroyWindow(notes);
    std::printf("closed\n");
    std::fflush(stdout);
    return stopped || quit ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string kind = argv[1];
    PcmSource src;
    if (!loadWav(src, argv[2])) {
        std::printf("cannot read %s\n", argv[2]);
        return 3;
    }
    bool postWhile = false;
    std::vector<Step> steps;
    EngineRun run;
    for (int i = 3; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--output") && i + 1 < argc) {
            run.output = !std::strcmp(argv[++i], "dsound") ? kOutputDirectSound : kOutputWaveMapper;
            continue;
        }
        if (!std::strcmp(argv[i], "--repeat")) {
            run.repeat = true;
            continue;
        }
        if (!std::strcmp(argv[i], "--commands") && i + 1 < argc) {
            run.commands = argv[++i];
            continue;
        }
        if (!std::strcmp(argv[i], "--active") && i + 1 < argc) {
            gActive = argv[++i];
        } else if (!std::strcmp(argv[i], "--claim-seconds") && i + 1 < argc) {
            src.info.lengthSeconds = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--post-while-dialog")) {
            postWhile = true;
        } else {
            Step s;
            if (!parseStep(argv[i], s)) return 2;
            steps.push_back(s);
        }
    }

    if (kind == "engine") return playThroughEngine(argv[2], steps, run);
    OutputModule out{};
    if (kind == "waveout") {
        initWaveOutOutput(&out);
    } else if (kind == "writer") {
        initWavWriterOutput(&out);
        setWavWriterPathSource(activePath);
    } else {
        return 2;
    }
    MSG m;
    PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);  // the queue exists before anyone posts
    gMainThread = GetCurrentThreadId();
    HANDLE poster = postWhile ? CreateThread(nullptr, 0, postWhileDialog, nullptr, 0, nullptr) : nullptr;

    EqualiserStage eq{};
    initEqualiserStage(&eq);
    eq.setup(&eq, src.info.sampleRate, src.info.sixteenBit);
    out.decoder = &src.module;
    out.open(&out, &src.info, &eq);
    if (out.setVolume) out.setVolume(&out, 100);
    out.setPause(&out, 0);
    const DWORD start = GetTickCount();
    bool pumpNow = true;
    for (;;) {
        const DWORD now = GetTickCount() - start;
        DWORD wait = 1000;
        for (Step& s : steps) {
            if (s.done) continue;
            if (s.atMs <= now) {
                apply(out, eq, s, pumpNow);
            } else if (s.atMs - now < wait) {
                wait = s.atMs - now;
            }
        }
        if (!out.decoder && out.isDrained(&out)) break;
        if (!pumpNow && WaitForSingleObject(out.wakeEvent, wait) != WAIT_OBJECT_0) continue;
        pumpNow = false;
        if (out.decoder) out.pump(&out);
    }
    std::printf("played %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
    std::fflush(stdout);
    if (poster) {
        WaitForSingleObject(poster, INFINITE);
        CloseHandle(poster);
        while (PeekMessageA(&m, reinterpret_cast<HWND>(-1), 0x8001, 0x800F, PM_REMOVE))
            std::printf("got %#x %llu\n", m.message, static_cast<unsigned long long>(m.wParam));
    }
    out.close(&out);
    eq.release(&eq);
    std::printf("closed\n");
    std::fflush(stdout);
    return 0;
}
