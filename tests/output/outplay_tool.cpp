// outplay: plays a WAV fixture through one output module, driven directly the way the engine
// drives it or through the engine thread itself, with timed steps, for the end-to-end scripts.
//   outplay waveout|writer FILE.wav [--active PATH] [--claim-seconds N] [--post-while-dialog]
//           [MS:pause] [MS:resume] [MS:seek:NUM/DEN] [MS:volume:V] [MS:eq:BAND]
//   outplay engine FILE.wav [the same steps, posted as engine commands]
// MS counts from the start of playback. Prints each step it takes and, with
// --post-while-dialog, the engine commands it got back after the save dialog closed.
#include <windows.h>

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

// The engine with the built-in modules on the wave-out output; steps become commands and
// the run ends when the track has finished and the output has played it out.
int playThroughEngine(const char* file, std::vector<Step>& steps) {
    constexpr DWORD kHangGuardMs = 60000;
    settings().Outputmode = kOutputWaveMapper;
    HWND notes =
        CreateWindowExA(0, "STATIC", "notes", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    EngineHandle* engine = createEngineWith(notes, builtInModules());
    postEngineCommand(engine, ENGCMD_SET_VOLUME, 100, 0);
    postEngineOpen(engine, file);
    postEngineCommand(engine, ENGCMD_PLAY, 0, 0);
    const DWORD start = GetTickCount();
    bool finished = false, stopped = false;
    while (!stopped && GetTickCount() - start < kHangGuardMs) {
        const DWORD now = GetTickCount() - start;
        DWORD wait = 100;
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
                std::printf("state %llu\n", static_cast<unsigned long long>(m.wParam));
                finished = finished || m.wParam == STATE_FINISHED;
                stopped = finished && m.wParam == STATE_STOPPED;
            } else if (m.message == ENGNOTE_INFO || (m.message == ENGNOTE_OUTPUT_NAME && m.wParam)) {
                heapFree(reinterpret_cast<void*>(m.wParam));  // ours from the moment it was posted
            }
        }
    }
    std::printf("played %lu ms\n", static_cast<unsigned long>(GetTickCount() - start));
    destroyEngine(engine);
    DestroyWindow(notes);
    std::printf("closed\n");
    std::fflush(stdout);
    return stopped ? 0 : 4;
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
    for (int i = 3; i < argc; ++i) {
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

    if (kind == "engine") return playThroughEngine(argv[2], steps);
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
